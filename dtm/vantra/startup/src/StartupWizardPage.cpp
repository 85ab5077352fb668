/*
 * Gives the wizard pages their shared behaviour: finding the host window, filling the controls,
 * checking and storing values, and moving on or back. RefillControls hands the entries named by
 * ShownEntries to the bindings in order. Next validates, stores into the dictionary and registers
 * the entries before the host picks the following page; Back restores the snapshot taken on
 * activation. Enter or a loss of focus in an edit posts a commit to the page, so a value can reach
 * the dictionary before Next is pressed. A derived page connects its bindings before it calls
 * OnInitDialog of this class.
 */
#include "dtm/vantra/startup/StartupWizardPage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <optional>

#include "StartupPageCursor.h"
#include "StartupTexts.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"

namespace korvel::dtm_vantra {

// --- the edit ---------------------------------------------------------------------------------------------

namespace {

// Enter and the loss of the focus of one edit; the edit is found by its handle, so a watcher that outlives
// its object does nothing.
class CEditCommitWatch : public QObject {
 public:
  CEditCommitWatch(HWND edit, QObject* parent) : QObject(parent), m_hEdit(edit) {}

  // Enter is consumed, so it gets no further than this filter; the loss of the focus is passed on
  // because the edit has to handle it as well.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    auto* edit = dynamic_cast<CStartupWizardEdit*>(CWnd::FromHandlePermanent(m_hEdit));
    if (edit == nullptr) return false;
    if (event->type() == QEvent::FocusOut) {
      edit->PostCommit();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    edit->PostCommit();
    return true;
  }

 private:
  HWND m_hEdit;
};

}  // namespace

// Posted and not sent, so the page stores the value only after the edit has finished with the
// current event.
void CStartupWizardEdit::PostCommit() {
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_WIZARD_EDIT_COMMIT, 0, reinterpret_cast<LPARAM>(this));
}

void CStartupWizardEdit::PreSubclassWindow() {
  CExtEditHelpContextMenuProvider::PreSubclassWindow();
  // The widget is the watcher's parent and deletes it, so no one else has to keep or free it.
  if (QWidget* widget = GetWidget()) widget->installEventFilter(new CEditCommitWatch(m_hWnd, widget));
}

// --- the page ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardPage, CExtPropertyPageHelpProvider)
ON_MESSAGE(WM_WIZARD_EDIT_COMMIT, &CStartupWizardPage::OnEditCommit)
END_MESSAGE_MAP()

CStartupWizardPage::CStartupWizardPage(UINT templateId, bool embedded)
    : CExtPropertyPageHelpProvider(templateId), m_bEmbedded(embedded) {}

CStartupWizardPage::~CStartupWizardPage() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
}

// Walks up the parents from start, or from the page's parent if start is null, to the first window
// that is a host. inWizard is only ever set to false, so the caller must preset it to true; host
// receives null when none is found.
CPropertiesManagerBase* CStartupWizardPage::FindHost(CWnd* page, CPropertiesManagerBase** host, bool* inWizard,
                                                     CWnd* start) {
  CWnd* window = start;
  if (window == nullptr && page != nullptr && page->m_hWnd != nullptr) window = page->GetParent();
  CPropertiesManagerBase* found = nullptr;
  for (; window != nullptr; window = window->GetParent()) {
    found = dynamic_cast<CPropertiesManagerBase*>(window);
    if (found == nullptr) continue;
    if (found->IsPropertiesView() && inWizard != nullptr) *inWizard = false;
    break;
  }
  if (host != nullptr) *host = found;
  return found;
}

bool CStartupWizardPage::IsInStartupWizard(CWnd* page) {
  if (page == nullptr || page->m_hWnd == nullptr) return false;
  bool inWizard = true;
  return FindHost(page, nullptr, &inWizard, nullptr) != nullptr && inWizard;
}

void CStartupWizardPage::ReadTitle() {
  if (CWnd* title = GetDlgItem(IDC_STARTUP_TITLE)) m_sTitle = title->GetWindowText();
  ShowBitmap(IDC_STARTUP_PICTURE, IDB_STARTUP_SIDE);
}

bool CStartupWizardPage::ShowBitmap(int control, WORD bitmap) {
  auto* picture = static_cast<CStatic*>(GetDlgItem(control));
  const auto* file = korvel::resources::FindFile(korvel::resources::ResId(korvel::resources::kTypeBitmap),
                                                 korvel::resources::ResId(bitmap));
  return picture != nullptr && file != nullptr && picture->SetImageData(file->data.data(), file->data.size());
}

void CStartupWizardPage::PlaceTitle() {
  CWnd* title = GetDlgItem(IDC_STARTUP_TITLE);
  if (m_pHost == nullptr || title == nullptr) return;
  if (CFont* font = m_pHost->GetTitleFont()) title->SetFont(font);
  CRect rectangle;
  if (!m_pHost->GetTitleRect(m_sTitle, &rectangle)) return;
  title->MoveWindow(&rectangle, TRUE);
}

BOOL CStartupWizardPage::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  ReadTitle();
  RefillControls();
  PlaceTitle();
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return TRUE;
}

// Back is offered on every step but 1. In CStartupWizardSheet the first page has index 0, which
// gives step 0 + 1 = 1 and no Back; a remote run with a step offset of 3 starts at step 3 and has
// Back at once.
void CStartupWizardPage::SetStandardButtons(DWORD last) {
  if (m_pHost == nullptr) return;
  m_pHost->SetWizardButtons(static_cast<int>(last | (m_pHost->GetStepNumber() != 1 ? PSWIZB_BACK : 0)));
}

BOOL CStartupWizardPage::OnSetActive() {
  CExtPropertyPageHelpProvider::OnSetActive();
  SetStandardButtons();
  // Taken before the user can edit, so that Back has the state from before this page.
  if (m_pHost != nullptr && ChangesDictionary()) m_pHost->TakeSnapshot();
  RefillControls();
  return TRUE;
}

// Runs once per pending request, which keeps the user's input when a page is merely activated
// again. All bindings are emptied first, since fewer entries than bindings may follow.
void CStartupWizardPage::RefillControls() {
  if (!m_bRefillPending || m_pHost == nullptr) return;
  m_bRefillPending = false;
  if (m_pDictionary == nullptr) return;
  m_pDictionary->AddCallbackToAll(this);
  const std::vector<CGuiParameter*> bindings = Bindings();
  for (CGuiParameter* binding : bindings) binding->SetEntry(nullptr);
  std::size_t next = 0;
  for (const auto& [index, subIndex] : ShownEntries()) {
    CParameterEntry* entry = m_pDictionary->FindEntry(index, subIndex);
    // A missing entry uses up no binding: if the second of three entries is absent, the third
    // moves up to the second binding.
    if (entry == nullptr || next >= bindings.size()) continue;
    AddWatchedEntry(entry);
    bindings[next++]->SetEntry(entry);
  }
  for (CGuiParameter* binding : bindings) binding->UpdateControl();
}

// Only edits that have an entry are checked, and outside the wizard the answer is true without a
// check.
bool CStartupWizardPage::Validate(bool report) {
  if (!IsInStartupWizard(this)) return true;
  bool valid = true;
  for (CGuiParameter* binding : Bindings()) {
    if (dynamic_cast<CGuiParameterEdit*>(binding) == nullptr || binding->GetEntry() == nullptr ||
        binding->IsValueValid()) {
      continue;
    }
    valid = false;
    if (report) ShowMessageDialog(0, StartupText(IDS_STARTUP_RANGE_CHECK_ERROR));
  }
  return valid;
}

// Uses the host without a test, so callers must have made sure that there is one.
void CStartupWizardPage::StoreControls() {
  for (CGuiParameter* binding : Bindings()) {
    if (binding->GetEntry() == nullptr) continue;
    binding->StoreValue();
    m_pHost->RegisterEntry(binding->GetEntry());
  }
}

// The result is -1 on every path because the property sheet must not turn the page itself;
// NextFrom has already activated the right one.
LRESULT CStartupWizardPage::OnWizardNext() {
  if (m_pHost == nullptr || !m_bApplies) return -1;
  if (!Validate(m_bReportErrors)) return -1;
  CPageCursor cursor(m_bInWizard);
  StoreControls();
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

LRESULT CStartupWizardPage::OnWizardBack() {
  if (m_pHost == nullptr) return -1;
  CPageCursor cursor(m_bInWizard);
  m_bApplies = false;
  m_bRefillPending = true;
  // Must come before Back: activating the previous page may take a new snapshot, which would
  // replace this one.
  m_pHost->RestoreSnapshot();
  m_pHost->Back();
  return -1;
}

void CStartupWizardPage::OnCancel() {
  if (m_pHost != nullptr) m_pHost->SetResultCode(1);
  CExtPropertyPageHelpProvider::OnCancel();
}

void CStartupWizardPage::PostNcDestroy() {
  if (m_pDictionary != nullptr) {
    m_pDictionary->RemoveCallbackFromAll(this);
    m_pDictionary = nullptr;
  }
  CExtPropertyPageHelpProvider::PostNcDestroy();
  // An embedded page owns itself, so nothing may touch a member after this; a page of the sheet is
  // freed by the sheet.
  if (m_bEmbedded) delete this;
}

bool CStartupWizardPage::ValueChanged(CParameterEntry* entry) {
  if (entry == nullptr) return true;
  for (CGuiParameter* binding : Bindings()) {
    if (binding->GetEntry() == entry && dynamic_cast<CGuiParameterEdit*>(binding) != nullptr) {
      binding->UpdateControl();
      break;
    }
  }
  return true;
}

// Moves the content so that the anchor lands at x = 4 and y = top. With the anchor at (20, 50) and
// top = 4 the shift is (-16, -46), and a control at (60, 80) goes to (44, 34). It works once per
// page, as a second pass would find the controls already moved.
bool CStartupWizardPage::LayOutAsPanel(int anchorId, std::span<const int> content, int top) {
  CWnd* anchorControl = GetDlgItem(anchorId);
  if (!m_bEmbedded || m_bLaidOut || anchorControl == nullptr) return false;
  m_bLaidOut = true;
  for (int frame : {IDC_STARTUP_PICTURE, IDC_STARTUP_GROUP, IDC_STARTUP_TITLE}) {
    if (CWnd* control = GetDlgItem(frame)) control->ShowWindow(SW_HIDE);
  }
  CRect anchor;
  anchorControl->GetWindowRect(&anchor);
  ScreenToClient(&anchor);
  // Every control keeps its offset from the anchor.
  const int dx = 4 - anchor.left, dy = top - anchor.top;
  for (int id : content) {
    CWnd* child = GetDlgItem(id);
    if (child == nullptr) continue;
    CRect place;
    child->GetWindowRect(&place);
    ScreenToClient(&place);
    place.OffsetRect(dx, dy);
    child->MoveWindow(&place, FALSE);
  }
  return true;
}

LRESULT CStartupWizardPage::OnEditCommit(WPARAM, LPARAM lParam) {
  auto* edit = reinterpret_cast<CWnd*>(lParam);
  if (edit == nullptr) return 0;
  for (CGuiParameter* binding : Bindings()) {
    if (binding->IsControl(edit) && dynamic_cast<CGuiParameterEdit*>(binding) != nullptr) {
      if (binding->GetEntry() != nullptr) binding->StoreValue();
      break;
    }
  }
  return 0;
}

}  // namespace korvel::dtm_vantra
