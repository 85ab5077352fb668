#include "platform/ui/dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "host.h"
#include "keyboard.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"
#include "window_impl.h"

namespace korvel::ui {
ModalHook SetModalHook(ModalHook hook) { return EnsureState().modalHook.Set(std::move(hook)); }

void ModalState::End(int value, CWnd& window) {
  result = value;
  ended = true;
  if (inModal) {
    if (quitLoop) quitLoop();
  } else if (QWidget* w = window.GetWidget()) {
    w->hide();
  }
}

namespace {

// Presses Cancel of a modal window, as the user's Cancel button or Escape does.
void PressCancel(HWND window) { ::PostMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

// The modal window's loop runs while this lives.
class ModalEntry {
 public:
  explicit ModalEntry(HWND window) : window_(window) {
    ProcessState& state = EnsureState();
    state.modalWindows.push_back(window);
    if (state.cancelModals) PressCancel(window);
  }
  ~ModalEntry() {
    if (ProcessState* state = State()) std::erase(state->modalWindows, window_);
  }
  ModalEntry(const ModalEntry&) = delete;
  ModalEntry& operator=(const ModalEntry&) = delete;

 private:
  HWND window_;
};

}  // namespace

void CancelModalWindows(bool cancel) {
  ProcessState& state = EnsureState();
  state.cancelModals = cancel;
  if (!cancel) return;
  for (auto it = state.modalWindows.rbegin(); it != state.modalWindows.rend(); ++it) PressCancel(*it);
}

bool IsModalWindowOpen() {
  const ProcessState* state = State();
  return state != nullptr && !state->modalWindows.empty();
}

void ExemptFromModality(CWnd& window) {
  const ProcessState* state = State();
  if (state == nullptr || state->modalWindows.empty()) return;
  WindowRecord* modal = Record(state->modalWindows.back());
  QWidget* companion = window.GetWidget();
  if (modal == nullptr || !modal->widget || companion == nullptr || companion == modal->widget.data() ||
      !companion->isWindow()) {
    return;
  }
  // A window whose transient parent is the modal one is not blocked by it (and stays above it).
  companion->winId();
  modal->widget->winId();
  if (QWindow* handle = companion->windowHandle()) handle->setTransientParent(modal->widget->windowHandle());
}

int ModalState::Run(CWnd& window, CWnd* owner) {
  const HWND self = window.m_hWnd;
  if (!ended) {
    QWidget* w = window.GetWidget();
    w->setWindowModality(Qt::ApplicationModal);
    // A window that must not take the focus (a program's companion started beside another one's dialog)
    // shows where it placed itself, without being activated.
    const bool quiet = (window.GetExStyle() & WS_EX_NOACTIVATE) != 0;
    if (quiet) {
      w->setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
      window.CenterWindow(owner);
    }
    w->show();
    if (!quiet) w->activateWindow();
    ModalEntry entry(self);
    RunModalHook(window);
    if (!ended && IsWindow(self)) {
      QEventLoop loop;
      QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
      quitLoop = [&loop] { loop.quit(); };
      loop.exec();
      quitLoop = nullptr;
    }
  }
  inModal = false;
  if (IsWindow(self)) ::DestroyWindow(self);
  return result;
}

void RunModalHook(CWnd& dialog) {
  if (ProcessState* state = State(); state && state->modalHook) state->modalHook.Get()(dialog);
}

}  // namespace korvel::ui

using korvel::ui::Record;
using korvel::ui::WindowKind;
using korvel::ui::WindowRecord;

CDialog::CDialog() : m_module(korvel::resources::CurrentModule()) {}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_templateId(templateId),
      m_templateName(static_cast<WORD>(templateId)),
      m_pParentWnd(parent),
      m_module(korvel::resources::CurrentModule()),
      m_nIDHelp(templateId) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent)
    : m_templateName(templateName), m_pParentWnd(parent), m_module(korvel::resources::CurrentModule()) {
  if (!m_templateName.IsName()) m_templateId = m_templateName.id, m_nIDHelp = m_templateId;
}

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

const korvel::resources::DialogTemplate* CDialog::FindTemplate() const {
  if (m_indirect) return m_indirect;
  return korvel::resources::FindDialog(m_templateName, m_module);
}

BOOL CDialog::BuildFromTemplate(const korvel::resources::DialogTemplate& t, CWnd* parent, bool modal) {
  using namespace korvel::ui;
  if (m_hWnd) return FALSE;
  InitApplication();
  QWidget* qtParent = ChildHost(parent);
  const bool child = m_asChild || ((t.style & WS_CHILD) != 0 && !modal);
  auto* dlg = new DialogHost(child ? qtParent : (qtParent ? qtParent->window() : nullptr));
  if (child) {
    dlg->setWindowFlags(Qt::Widget);
  } else {
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // In a top-level window's style these bits are the minimise and maximise boxes.
    if (t.style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
    if (t.style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
    dlg->setWindowFlags(f);
  }
  const std::u16string_view face =
      t.fontFace.empty() ? std::u16string_view(u"MS Shell Dlg") : std::u16string_view(t.fontFace);
  const int pointSize = t.fontSize ? t.fontSize : 8;
  dlg->setFont(DialogFont(face, pointSize));
  // The template's font as a font object, which WM_GETFONT gives for the dialog and its controls (so
  // that code may derive a bold or larger font from it).
  auto dialogFont = std::make_shared<CFont>();
  {
    LOGFONT lf;
    lf.lfHeight = -((pointSize * 96 + 36) / 72);
    lf.lfWeight = t.fontWeight ? t.fontWeight : FW_NORMAL;
    lf.lfItalic = t.fontItalic ? 1 : 0;
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), 31), lf.lfFaceName);
    dialogFont->CreateFontIndirect(&lf);
    dialogFont->SetQFont(dlg->font());
  }
  dlg->setWindowTitle(ToQ(t.caption));
  CRect client = DialogUnitsToPixels(RECT{t.x, t.y, t.x + t.cx, t.y + t.cy});
  if (t.style & WS_THICKFRAME)
    dlg->resize(client.Width(), client.Height());
  else
    dlg->setFixedSize(client.Width(), client.Height());
  if (child) dlg->move(client.left, client.top);

  WindowRecord* rec = RegisterWindow(dlg, WindowKind::Dialog, 0, t.style, t.exStyle, parent ? parent->m_hWnd : nullptr);
  rec->wnd = this;
  rec->ownFont = dialogFont;
  rec->font = dialogFont.get();
  rec->defId = IDOK;
  m_hWnd = rec->handle;
  const HWND self = m_hWnd;

  WindowRecord* previous = nullptr;
  QWidget* firstTabStop = nullptr;
  for (const auto& c : t.controls) {
    WindowRecord* cr = korvel::ui::CreateControl(c.className, c.text, c.id, c.style, c.exStyle, dlg, self);
    if (!cr) {
      // A template that names a class nobody registered cannot be shown, as on Windows.
      ::DestroyWindow(self);
      return FALSE;
    }
    cr->font = dialogFont.get();
    if (cr->kind == WindowKind::Button && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) rec->defId = c.id;
    CRect px = DialogUnitsToPixels(RECT{c.x, c.y, c.x + c.cx, c.y + c.cy});
    int height = px.Height();
    // A combo box's template height is the height of its open list; the box itself is one line.
    if (cr->kind == WindowKind::Combo && (c.style & 3) != CBS_SIMPLE) {
      height = cr->widget->sizeHint().height();
      SetComboListHeight(cr, px.Height() - height);
    }
    cr->widget->setGeometry(px.left, px.top, px.Width(), height);
    if (cr->kind == WindowKind::UpDown && (c.style & UDS_AUTOBUDDY) && previous) {
      cr->buddy = previous->handle;
      if ((c.style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && previous->widget) {
        QRect b = previous->widget->geometry();
        int w = px.Width();
        if (c.style & UDS_ALIGNRIGHT) {
          previous->widget->setGeometry(b.x(), b.y(), b.width() - w, b.height());
          cr->widget->setGeometry(b.x() + b.width() - w, b.y(), w, b.height());
        } else {
          previous->widget->setGeometry(b.x() + w, b.y(), b.width() - w, b.height());
          cr->widget->setGeometry(b.x(), b.y(), w, b.height());
        }
      }
    }
    if (c.textIsResource && cr->kind == WindowKind::Static) {
      const korvel::resources::FileResource* f =
          korvel::resources::FindFile(korvel::resources::kTypeIcon, c.textResource, m_module);
      if (!f) f = korvel::resources::FindFile(korvel::resources::kTypeBitmap, c.textResource, m_module);
      if (f) static_cast<CStatic*>(CWnd::FromHandle(cr->handle))->SetImageData(f->data.data(), f->data.size());
    }
    if (cr->kind == WindowKind::Static && (c.style & SS_TYPEMASK) == 0x10) cr->widget->lower();
    if (cr->kind == WindowKind::Button && (c.style & BS_TYPEMASK) == BS_GROUPBOX) cr->widget->lower();
    cr->widget->setVisible((c.style & WS_VISIBLE) != 0);
    if (!firstTabStop && (c.style & WS_TABSTOP) && !(c.style & WS_DISABLED) && (c.style & WS_VISIBLE))
      firstTabStop = cr->widget;
    previous = cr;
  }
  if (firstTabStop) firstTabStop->setFocus(Qt::TabFocusReason);
  if (child && (t.style & WS_VISIBLE)) dlg->show();

  // TRUE from WM_INITDIALOG gives the focus to the first tab stop (a radio group's checked button).
  const bool focusFirst = SendMessage(WM_INITDIALOG, 0, 0) != 0;
  if (focusFirst && !child && IsWindow(self)) FocusFirstStop(GetWidget());
  if (IsWindow(self) && HasHandler(WM_CTLCOLOR)) {
    for (WindowRecord* r : RecordsUnder(GetWidget()))
      if (r->parent == self) ApplyParentColors(r->handle);
  }
  return IsWindow(self);
}

INT_PTR CDialog::DoModal() {
  const korvel::resources::DialogTemplate* t = FindTemplate();
  if (!t) return -1;
  m_modal.Begin();
  if (!BuildFromTemplate(*t, m_pParentWnd, true)) {
    m_modal.inModal = false;
    return m_modal.ended ? m_modal.result : -1;
  }
  return m_modal.Run(*this, m_pParentWnd);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_templateId = templateId;
  m_templateName = korvel::resources::ResId(static_cast<WORD>(templateId));
  if (!m_nIDHelp) m_nIDHelp = templateId;
  m_pParentWnd = parent;
  const korvel::resources::DialogTemplate* t = FindTemplate();
  return t ? BuildFromTemplate(*t, parent, false) : FALSE;
}

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
  korvel::resources::ResId id(templateName);
  if (!id.IsName()) return Create(id.id, parent);
  m_templateName = id;
  m_pParentWnd = parent;
  const korvel::resources::DialogTemplate* t = FindTemplate();
  return t ? BuildFromTemplate(*t, parent, false) : FALSE;
}

BOOL CDialog::CreateIndirect(const korvel::resources::DialogTemplate& dialogTemplate, CWnd* parent) {
  m_pParentWnd = parent;
  return BuildFromTemplate(dialogTemplate, parent, false);
}

BOOL CDialog::InitModalIndirect(const korvel::resources::DialogTemplate* dialogTemplate, CWnd* parent) {
  m_indirect = dialogTemplate;
  m_pParentWnd = parent;
  return dialogTemplate ? TRUE : FALSE;
}

void CDialog::EndDialog(int result) { m_modal.End(result, *this); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* message) {
  using namespace korvel::ui;
  QWidget* self = GetWidget();
  if (!message || message->message != WM_KEYDOWN || !self) return FALSE;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return FALSE;
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !self->isAncestorOf(focus)) return FALSE;
  if (message->wParam == VK_TAB) return MoveTabFocus(self, GetKeyState(VK_SHIFT) >= 0) ? TRUE : FALSE;
  const bool forward = message->wParam == VK_RIGHT || message->wParam == VK_DOWN;
  if (!forward && message->wParam != VK_LEFT && message->wParam != VK_UP) return FALSE;
  WindowRecord* control = nullptr;
  for (QWidget* w = focus; w && w != self && !control; w = w->parentWidget()) control = RecordOf(w);
  // Edits, lists and combo boxes keep their arrow keys.
  if (!control || control->kind != WindowKind::Button || (control->style & BS_TYPEMASK) == BS_GROUPBOX) return FALSE;
  return MoveInGroup(control, forward) ? TRUE : FALSE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // What a dialog does of its own with the messages its class does not take: the clicks of OK and Cancel,
  // and closing it is pressing Cancel.
  static constexpr auto kButtons = korvel::DispatchTableOf<korvel::DispatchRow<UINT, void (CDialog::*)()>>({
      {IDOK, &CDialog::OnOK},
      {IDCANCEL, &CDialog::OnCancel},
  });
  using Row = korvel::DispatchRow<UINT, bool (*)(CDialog&, WPARAM, LRESULT*)>;
  static constexpr auto kMessages = korvel::DispatchTableOf<Row>({
      {WM_CLOSE,
       [](CDialog& dialog, WPARAM, LRESULT*) {
         dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
         return true;
       }},
      {WM_INITDIALOG,
       [](CDialog& dialog, WPARAM, LRESULT* answer) {
         *answer = dialog.OnInitDialog();
         return true;
       }},
      {WM_COMMAND,
       [](CDialog& dialog, WPARAM command, LRESULT*) {
         return HIWORD(command) == BN_CLICKED && korvel::Dispatch(kButtons.Rows(), UINT{LOWORD(command)}, dialog);
       }},
  });
  if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  return korvel::Dispatch(kMessages.Rows(), message, *this, wParam, result) ? TRUE : FALSE;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (!control) return;
  control->SetFocus();
  if (auto* e = qobject_cast<QLineEdit*>(control->GetWidget())) e->selectAll();
}

void CDialog::NextDlgCtrl() const {
  if (CWnd* f = GetFocus()) {
    if (CWnd* n = GetNextDlgTabItem(f, FALSE)) n->SetFocus();
  }
}

void CDialog::PrevDlgCtrl() const {
  if (CWnd* f = GetFocus()) {
    if (CWnd* n = GetNextDlgTabItem(f, TRUE)) n->SetFocus();
  }
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(const_cast<CDialog*>(this)->SendMessage(DM_GETDEFID)); }
