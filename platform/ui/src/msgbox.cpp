#include "platform/ui/msgbox.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "handover.h"
#include "platform/process/per_process.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// Layout of the box, in pixels.
constexpr int kIconSize = 32;
constexpr int kIconMargin = 24;      // icon from the top left corner
constexpr int kTextLeft = 16;        // message from the left edge (without an icon)
constexpr int kTextTop = 32;         // message from the top (one line; more lines start level with the icon)
constexpr int kTextExtraWidth = 12;  // text rectangle beyond the measured text
constexpr int kTextExtraHeight = 29;
constexpr int kButtonGap = 6;
constexpr int kButtonPadding = 20;  // beyond the caption's width
constexpr int kButtonMinWidthDlu = 44;
constexpr int kButtonHeightDlu = 13;
constexpr int kRowAboveGap = 14;      // button row below text and icon
constexpr int kRowBelowGap = 12;      // dialog below the button row
constexpr int kRightMargin = 16;      // buttons from the right edge; dialog beyond the text without an icon
constexpr int kRightMarginIcon = 24;  // dialog beyond the text with an icon
constexpr int kRowSlack = 32;         // dialog at least this much wider than the button row
constexpr std::size_t kMaxText = 65535;
constexpr std::size_t kMaxItems = 20;

std::u16string WithoutMnemonics(std::u16string caption) {
  std::u16string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

// The buttons of a request: its own, or the standard ones of its style; the default button first
// (the style's default-button bits choose another one for standard buttons).
std::vector<MessageBoxButton> ButtonsOf(const MessageBoxRequest& request, std::size_t& defaultIndex) {
  defaultIndex = 0;
  if (!request.buttons.empty()) return request.buttons;
  std::vector<MessageBoxButton> buttons;
  switch (request.style & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}}; break;
    default: buttons = {{IDOK, u"OK"}}; break;
  }
  const std::size_t chosen = (request.style & MB_DEFMASK) >> 8;
  if (chosen < buttons.size()) defaultIndex = chosen;
  return buttons;
}

// Escape and the close box: Cancel where there is one, OK for a box with OK alone; 0 does nothing.
int EscapeAnswerOf(const std::vector<MessageBoxButton>& buttons) {
  for (const MessageBoxButton& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  return buttons.size() == 1 && buttons[0].id == IDOK ? IDOK : 0;
}

QStyle::StandardPixmap IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION: return QStyle::SP_MessageBoxWarning;
    case MB_ICONASTERISK: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;  // none
  }
}

}  // namespace

// One control of the box's template: position and size in dialog units, id, style, class and text.
struct CXDialogItem {
  resources::DialogControl control;
  CRect pixels;  // where the layout put it; the dialog units only approximate this

  CXDialogItem(const char16_t* className, const std::u16string& text, int id, DWORD style, const CRect& rect)
      : pixels(rect) {
    control.className = className;
    control.text = text;
    control.id = id;
    control.style = WS_CHILD | WS_VISIBLE | style;
    control.x = static_cast<SHORT>(rect.left * 4 / 6);
    control.y = static_cast<SHORT>(rect.top * 8 / 13);
    control.cx = static_cast<SHORT>((rect.Width() * 4 + 5) / 6);
    control.cy = static_cast<SHORT>((rect.Height() * 8 + 12) / 13);
  }
};

// The box being built: text, caption, icon, font, the message area's colour, the buttons with the
// default one, the rectangles of the layout and the controls.
class CXDialogTemplate {
 public:
  explicit CXDialogTemplate(const MessageBoxRequest& request) {
    text_ = request.text.substr(0, std::min(request.text.size(), kMaxText));
    caption_ = request.caption;
    style_ = request.style;
    buttons_ = ButtonsOf(request, defaultIndex_);
    if (buttons_.size() > kMaxItems - 2) buttons_.resize(kMaxItems - 2);  // room for icon and text
    if (defaultIndex_ >= buttons_.size()) defaultIndex_ = 0;
    font_ = DialogFont();
    iconKind_ = IconOf(style_);
    if (iconKind_ != QStyle::SP_CustomBase)
      icon_ = QApplication::style()->standardIcon(iconKind_).pixmap(kIconSize, kIconSize);
    messageArea_ = QApplication::palette().color(QPalette::Base);
    Layout();
  }

  const std::u16string& Text() const { return text_; }
  const std::vector<MessageBoxButton>& Buttons() const { return buttons_; }
  int DefaultId() const { return buttons_.empty() ? IDOK : buttons_[defaultIndex_].id; }
  int EscapeAnswer() const { return EscapeAnswerOf(buttons_); }
  const std::vector<CXDialogItem>& Items() const { return items_; }
  const QPixmap& Icon() const { return icon_; }
  bool HasIcon() const { return !icon_.isNull(); }
  QColor MessageAreaColor() const { return messageArea_; }
  int MessageAreaHeight() const { return messageAreaHeight_; }
  CSize Size() const { return size_; }

  MessageBoxRequest AsRequest() const {
    MessageBoxRequest r;
    r.caption = caption_;
    r.text = text_;
    r.style = style_;
    r.buttons = buttons_;
    return r;
  }

  // The template for CDialog, in dialog units; the dialog places its controls by Items()' pixels.
  const resources::DialogTemplate& Template() {
    dialog_ = {};
    dialog_.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    dialog_.caption = caption_;
    dialog_.cx = static_cast<SHORT>((size_.cx * 4 + 5) / 6);
    dialog_.cy = static_cast<SHORT>((size_.cy * 8 + 12) / 13);
    for (const CXDialogItem& item : items_) dialog_.controls.push_back(item.control);
    return dialog_;
  }

 private:
  void Layout() {
    const QFontMetrics fm(font_);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    int measureWidth = screenWidth / 2 - 10;
    if (HasIcon()) measureWidth -= kIconSize + 16;
    measureWidth = std::max(measureWidth, 40);
    const QRect measured = fm.boundingRect(QRect(0, 0, measureWidth, 1 << 20), Qt::TextWordWrap | Qt::TextExpandTabs,
                                           QString::fromStdU16String(text_));
    const bool severalLines = measured.height() > fm.lineSpacing() + fm.lineSpacing() / 2;

    CRect textRect(kTextLeft, kTextTop, kTextLeft + measured.width() + kTextExtraWidth,
                   kTextTop + measured.height() + kTextExtraHeight);
    CRect iconRect;
    if (HasIcon()) {
      iconRect = CRect(kIconMargin, kIconMargin, kIconMargin + kIconSize, kIconMargin + kIconSize);
      textRect.OffsetRect(kIconMargin + kIconSize, 0);
      if (severalLines) textRect.OffsetRect(0, iconRect.top - textRect.top);
    }

    const int buttonHeight = DluToPixelsY(kButtonHeightDlu);
    std::vector<int> widths;
    int rowWidth = 0;
    for (const MessageBoxButton& b : buttons_) {
      const int w =
          std::max(fm.horizontalAdvance(QString::fromStdU16String(WithoutMnemonics(b.caption))) + kButtonPadding,
                   DluToPixelsX(kButtonMinWidthDlu));
      widths.push_back(w);
      rowWidth += w;
    }
    if (!widths.empty()) rowWidth += kButtonGap * static_cast<int>(widths.size() - 1);

    const int rowTop = std::max(textRect.bottom, HasIcon() ? iconRect.bottom : 0) + kRowAboveGap;
    int width = textRect.right + (HasIcon() ? kRightMarginIcon : kRightMargin);
    width = std::max(width, rowWidth + kRowSlack);
    size_ = CSize(width, rowTop + buttonHeight + kRowBelowGap);
    messageAreaHeight_ = rowTop - kRowBelowGap;

    if (HasIcon()) items_.emplace_back(u"STATIC", std::u16string(), kMessageBoxIconId, SS_ICON, iconRect);
    items_.emplace_back(u"STATIC", text_, kMessageBoxTextId, SS_LEFT | SS_NOPREFIX, textRect);
    int x = width - kRightMargin - rowWidth;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const DWORD style =
          WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defaultIndex_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      items_.emplace_back(u"BUTTON", buttons_[i].caption, buttons_[i].id, style,
                          CRect(x, rowTop, x + widths[i], rowTop + buttonHeight));
      x += widths[i] + kButtonGap;
    }
  }

  std::u16string text_;
  std::u16string caption_;
  UINT style_ = 0;
  std::vector<MessageBoxButton> buttons_;
  std::size_t defaultIndex_ = 0;
  QFont font_;
  QStyle::StandardPixmap iconKind_ = QStyle::SP_CustomBase;
  QPixmap icon_;
  QColor messageArea_;
  int messageAreaHeight_ = 0;
  CSize size_;
  std::vector<CXDialogItem> items_;
  resources::DialogTemplate dialog_;
};

namespace {

// Paints the message area in the window colour; the rest of the dialog keeps the button face.
class MessageArea : public QWidget {
 public:
  MessageArea(QWidget* parent, QColor color) : QWidget(parent), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

class CXMessageBox : public CDialog {
 public:
  explicit CXMessageBox(CXDialogTemplate& box, CWnd* owner) : box_(box) { InitModalIndirect(&box.Template(), owner); }

  BOOL OnInitDialog() override {
    QWidget* dialog = GetWidget();
    dialog->setFixedSize(box_.Size().cx, box_.Size().cy);
    auto* area = new MessageArea(dialog, box_.MessageAreaColor());
    area->setGeometry(0, 0, box_.Size().cx, box_.MessageAreaHeight());
    area->lower();
    area->show();
    for (const CXDialogItem& item : box_.Items()) {
      CWnd* control = GetDlgItem(item.control.id);
      if (control == nullptr || control->GetWidget() == nullptr) continue;
      const CRect& r = item.pixels;
      control->GetWidget()->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    if (CWnd* icon = GetDlgItem(kMessageBoxIconId)) {
      if (auto* label = qobject_cast<QLabel*>(icon->GetWidget())) label->setPixmap(box_.Icon());
    }
    if (CWnd* text = GetDlgItem(kMessageBoxTextId)) {
      if (auto* label = qobject_cast<QLabel*>(text->GetWidget())) label->setFont(DialogFont());
    }
    // Yes and No alone cannot be escaped: the close box goes.
    if (box_.EscapeAnswer() == 0) dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* copy = new QShortcut(QKeySequence::Copy, dialog);
    copy->setContext(Qt::WindowShortcut);
    QObject::connect(copy, &QShortcut::activated, dialog, [this] {
      if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdU16String(MessageBoxClipboardText(box_.AsRequest())));
    });
    if (CWnd* def = GetDlgItem(box_.DefaultId())) GotoDlgCtrl(def);
    return FALSE;  // the focus is set
  }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      const int id = LOWORD(wParam);
      const auto& buttons = box_.Buttons();
      const bool offered = std::any_of(buttons.begin(), buttons.end(), [id](const auto& b) { return b.id == id; });
      if (offered) {
        EndDialog(id);
      } else if (id == IDCANCEL && box_.EscapeAnswer() != 0) {
        EndDialog(box_.EscapeAnswer());  // Escape or the close box
      }
      *result = 0;
      return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
  }

 private:
  CXDialogTemplate& box_;
};

// The process's presenter for boxes of other modules (and of this one's utility library).
int PresentForProcess(void*, const process::MessageBoxData& data) {
  if (QCoreApplication::instance() == nullptr) return -1;
  MessageBoxRequest request;  // no owner: the box finds its own
  request.caption = data.caption ? data.caption : u"";
  request.text = data.text ? data.text : u"";
  request.style = data.style;
  for (std::size_t i = 0; i < data.buttonCount; ++i)
    request.buttons.push_back({data.buttons[i].id, data.buttons[i].caption ? data.buttons[i].caption : u""});
  return PresentMessageBox(request);
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  return EnsureState().presenter.Set(std::move(presenter));
}

int PresentMessageBox(const MessageBoxRequest& request) {
  int answer = -1;
  // Boxes are shown by the user-interface thread; a worker thread waits for the answer.
  if (AskUserInterfaceThread([&] {
        ProcessState& state = EnsureState();
        answer = state.presenter ? state.presenter.Get()(request) : ShowPlainMessageBox(request);
      })) {
    return answer;
  }
  return -1;
}

namespace {

// The questions workers wait on, once per process: whichever module's copy of this layer asked, the
// user-interface thread answers them all.
struct Question {
  std::function<void()> work;
  bool answered = false;
};

struct Questions {
  std::mutex mutex;
  std::condition_variable answered;
  std::deque<Question*> pending;
};

Questions& TheQuestions() { return process::ProcessObject<Questions>("ui.questions.1"); }

void ServeWhenWaiting(void*) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() == app->thread()) ServePendingQuestions();
}

}  // namespace

bool AskUserInterfaceThread(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return true;
  }
  Questions& questions = TheQuestions();
  Question question{work};
  {
    std::lock_guard<std::mutex> lock(questions.mutex);
    questions.pending.push_back(&question);
  }
  // The event loop answers it, and so does a user-interface thread that waits for a worker to end.
  if (!QMetaObject::invokeMethod(app, HandedOverCall([] { ServePendingQuestions(); }), Qt::QueuedConnection)) {
    std::lock_guard<std::mutex> lock(questions.mutex);
    auto& pending = questions.pending;
    pending.erase(std::remove(pending.begin(), pending.end(), &question), pending.end());
    return false;
  }
  std::unique_lock<std::mutex> lock(questions.mutex);
  questions.answered.wait(lock, [&] { return question.answered; });
  return true;
}

void ServePendingQuestions() {
  Questions& questions = TheQuestions();
  for (;;) {
    Question* question = nullptr;
    {
      std::lock_guard<std::mutex> lock(questions.mutex);
      if (questions.pending.empty()) return;
      question = questions.pending.front();
      questions.pending.pop_front();
    }
    question->work();
    {
      std::lock_guard<std::mutex> lock(questions.mutex);
      question->answered = true;
    }
    questions.answered.notify_all();
  }
}

void SetWaitCursorFromAnyThread(bool show) {
  AskUserInterfaceThread([show] {
    if (show) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (QApplication::overrideCursor() != nullptr) {
      QApplication::restoreOverrideCursor();
    }
  });
}

int ShowPlainMessageBox(const MessageBoxRequest& request) {
  InitApplication();
  std::unique_ptr<CXDialogTemplate> box;
  try {
    box = std::make_unique<CXDialogTemplate>(request);
  } catch (const std::bad_alloc&) {
    return IDCANCEL;  // no memory for the template: answered as cancelled, nothing shown
  }
  // The system's sound for the icon.
  if (request.style & MB_ICONMASK) QApplication::beep();
  HWND ownerHandle = request.owner ? request.owner : FindMessageBoxOwner();
  CXMessageBox dialog(*box, CWnd::FromHandle(ownerHandle));
  return static_cast<int>(dialog.DoModal());
}

HWND FindMessageBoxOwner() {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  if (QWidget* active = QApplication::activeWindow()) {
    if (HWND h = HandleOf(active)) return h;
  }
  // Qt keeps no stacking order of its own windows; handles grow with creation, so the first visible
  // window is the oldest one (the main window of a program).
  HWND first = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    HWND h = HandleOf(w);
    if (h && (!first || reinterpret_cast<std::uintptr_t>(h) < reinterpret_cast<std::uintptr_t>(first))) first = h;
  }
  if (first) return first;
  if (QWidget* modal = QApplication::activeModalWidget()) return HandleOf(modal);
  return nullptr;
}

std::u16string MessageBoxClipboardText(const MessageBoxRequest& request) {
  std::size_t def = 0;
  const std::u16string rule(27, u'-');
  std::u16string out =
      rule + u"\r\n" + request.caption + u"\r\n" + rule + u"\r\n" + request.text + u"\r\n" + rule + u"\r\n";
  for (const MessageBoxButton& b : ButtonsOf(request, def)) out += WithoutMnemonics(b.caption) + u"   ";
  out += u"\r\n" + rule + u"\r\n";
  return out;
}

void InstallProcessMessagePresenter() {
  process::InstallMessagePresenterIfNone({&PresentForProcess, nullptr});
  // A user-interface thread that waits for a worker still answers the worker's questions.
  process::SetWaitingService({&ServeWhenWaiting, nullptr});
}

}  // namespace korvel::ui

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  korvel::ui::MessageBoxRequest req;
  if (CWnd* main = AfxGetMainWnd()) req.owner = main->m_hWnd;
  req.text = text ? text : u"";
  req.style = type;
  return korvel::ui::PresentMessageBox(req);
}
