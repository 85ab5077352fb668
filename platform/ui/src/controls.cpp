/*
 * Builds Windows-style controls from Qt widgets and carries out the control classes' methods on
 * them. CreateControl picks a maker by the upper-cased class name; the maker creates the widget,
 * registers it for a WindowRecord with a handle, and may connect Qt signals to parent
 * notifications. Class methods go the other way: Rec finds the record from the handle, a typed
 * accessor such as Combo checks kind and widget class, and the widget is read or changed, often
 * under a Quiet guard. The User... functions act as the user would. Because a notified parent may
 * destroy the control, connected lambdas hold the handle and look the record up anew.
 */
#include "platform/ui/controls.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <mutex>

#include "host.h"
#include "keyboard.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image.h"
#include "platform/ui/views.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// The map belongs to the state EnsureState returns and is handed out by reference, so
// RegisterControlClass writes into the same map CreateControl searches. Its keys are upper-cased
// names.
std::map<std::u16string, ControlFactory>& Factories() { return EnsureState().factories; }

// Changes only ASCII a to z, which lie 32 above their capitals (u'a' is 97, u'A' is 65); other
// characters stay as they are. Registration and lookup both go through here, so
// "msctls_trackbar32" and "MSCTLS_TRACKBAR32" name one class.
std::u16string Upper(std::u16string_view s) {
  std::u16string u(s);
  for (auto& c : u)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return u;
}

// Statics show "&x" as an underlined x on Windows; here the ampersands are dropped ("&&" is one "&").
QString StripPrefix(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      // The extra ++i steps over the second ampersand, so it is not read as the start of another
      // mnemonic: "A&&&B" gives "A&" from the first pair, then the third ampersand is dropped, and
      // the result is "A&B". A single ampersand at the very end is dropped too.
      if (i + 1 < s.size() && s[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The text a static shows: "&x" marks a mnemonic unless SS_NOPREFIX asks for the text as it stands.
QString LabelText(const QString& text, DWORD style) { return (style & SS_NOPREFIX) ? text : StripPrefix(text); }

// Buttons whose check state only the program changes (BS_CHECKBOX, BS_RADIOBUTTON, BS_3STATE).
template <class Base>
class ManualButton : public Base {
 public:
  using Base::Base;
  // MakeButton sets this from the button type: true for the automatic types, false for those the
  // program checks itself.
  bool autoToggle = true;

 protected:
  // Qt calls this on a click, before it emits clicked(). Leaving the state alone here does not
  // stop the signal, so a manual button still reports BN_CLICKED and the parent can decide what to
  // check.
  void nextCheckState() override {
    if (autoToggle) Base::nextCheckState();
  }
  // The left button's press and release and the pointer's moves reach the button's window first when its
  // map handles them; the button's own behaviour follows (unless the window went meanwhile).
  bool RouteMouse(QMouseEvent* e, UINT message) {
    // Gives false only when the button was deleted while the message was handled; the callers then
    // must not touch the base class. Without a window object or a handler for the message it gives
    // true at once, and Qt's handling goes on as usual.
    CWnd* w = CWnd::FromHandle(HandleOf(this));
    if (w == nullptr || !w->HasHandler(message)) return true;
    // QPointer turns null when the widget is destroyed, which a handler may cause, for instance by
    // closing the dialog. It has to be taken before SendMessage.
    QPointer<QWidget> self(this);
    w->SendMessage(message, MouseMessageFlags(e->buttons(), e->modifiers()), MousePointParam(e->position().toPoint()));
    return !self.isNull();
  }
  void mousePressEvent(QMouseEvent* e) override {
    // The order of the test matters: for other buttons the first half is already true, so
    // RouteMouse is not called and Qt gets the event directly.
    if (e->button() != Qt::LeftButton || RouteMouse(e, WM_LBUTTONDOWN)) Base::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || RouteMouse(e, WM_LBUTTONUP)) Base::mouseReleaseEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (RouteMouse(e, WM_MOUSEMOVE)) Base::mouseMoveEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // The arrow keys move along the radio button's group (and check the button they reach).
    const int k = e->key();
    const bool arrow = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right;
    // The keypad modifier is masked out because arrow keys can arrive carrying it; Shift, Ctrl or
    // Alt with an arrow still goes to Qt. The return below keeps Qt from moving the focus a second
    // time after MoveInGroup.
    if (arrow && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && IsRadioButton(RecordOf(this))) {
      MoveInGroup(RecordOf(this), k == Qt::Key_Down || k == Qt::Key_Right);
      return;
    }
    Base::keyPressEvent(e);
  }
};

// Group box: an etched frame whose top line runs through the middle of the caption, the caption set
// in from the left with the line broken behind it, and nothing filled, as dialog templates assume.
class GroupBox : public QWidget {
 public:
  GroupBox(const QString& text, bool prefix, QWidget* parent) : QWidget(parent), prefix_(prefix) { SetText(text); }
  void SetText(const QString& text) {
    // The text is kept with its ampersands, because WindowText reads this property back; caption_
    // holds only what is drawn.
    setProperty("korvel.text", text);
    caption_ = prefix_ ? StripPrefix(text) : text;
    if (prefix_) SetMnemonic(this, text);
    update();
  }
  // The caption's left edge and the gap the frame leaves around it.
  static constexpr int kCaptionLeft = 7, kGap = 2;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    // The frame starts half a text line down so that its top edge meets the middle of the caption:
    // a 14 pixel line height gives top 7. Without a caption the frame begins at the upper edge.
    const int top = caption_.isEmpty() ? 0 : fm.height() / 2;
    const int w = width(), h = height();
    // Two rectangles offset by one pixel need at least three pixels each way; smaller boxes draw
    // nothing, their caption included.
    if (w < 3 || h - top < 3) return;
    // The caption's strip is cut out of the clip region instead of being painted over, so whatever
    // lies behind the box stays visible there. A caption 40 pixels wide leaves a gap from x = 5,
    // 44 pixels long: the text from x = 7 and two pixels on both sides.
    QRegion clip(rect());
    if (!caption_.isEmpty())
      clip -= QRegion(kCaptionLeft - kGap, 0, fm.horizontalAdvance(caption_) + 2 * kGap, fm.height());
    p.setClipRegion(clip);
    // The white rectangle goes first, one pixel right and down, and the grey one is drawn over it.
    // With a width of 100 white covers columns 1 to 99 and grey 0 to 98; where they cross grey
    // wins, which gives the etched look. Swapping the two would turn the groove into a ridge.
    p.setPen(QColor(255, 255, 255));
    p.drawRect(1, top + 1, w - 2, h - top - 2);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, top, w - 2, h - top - 2);
    // The caption lies inside the region that was clipped away, so clipping has to end before it
    // is drawn.
    p.setClipping(false);
    if (!caption_.isEmpty()) {
      p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
      p.drawText(QRect(kCaptionLeft, 0, w - kCaptionLeft, fm.height()),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
    }
  }

 private:
  bool prefix_;
  QString caption_;
};

// Keeps the edit, combo and list box focus notifications on the user's focus changes.
class FocusFilter : public QObject {
 public:
  // Runs before the widget sees the event and returns false on all paths, so the widget still
  // handles its own focus change. Objects it is installed on must be widgets, as the cast below
  // relies on that.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut) return false;
    auto* fe = static_cast<QFocusEvent*>(e);
    // A popup taking or returning the focus, such as a combo box's own list or a context menu,
    // does not count as the user entering or leaving the control.
    if (fe->reason() == Qt::PopupFocusReason) return false;
    WindowRecord* r = RecordOf(static_cast<QWidget*>(o));
    if (!r) return false;
    bool in = e->type() == QEvent::FocusIn;
    switch (r->kind) {
      case WindowKind::Edit: NotifyCommand(r, in ? EN_SETFOCUS : EN_KILLFOCUS); break;
      case WindowKind::Combo: NotifyCommand(r, in ? CBN_SETFOCUS : CBN_KILLFOCUS); break;
      case WindowKind::ListBox:
        // List boxes report focus only when created with LBS_NOTIFY; edits and combo boxes report
        // it without a style bit.
        if (r->style & LBS_NOTIFY) NotifyCommand(r, in ? LBN_SETFOCUS : LBN_KILLFOCUS);
        break;
      default: break;
    }
    return false;
  }
};

// One filter serves all the controls: it holds no state of its own and finds the record from the
// watched widget at each event.
FocusFilter* TheFocusFilter() {
  static FocusFilter* f = [] {
    auto* filter = new FocusFilter;
    if (qApp) filter->setParent(qApp);
    return filter;
  }();
  return f;
}

// Tab bar whose change the parent may refuse (TCN_SELCHANGING) before it happens.
class TabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  // A left press on another tab is not passed to QTabBar, which would switch at once.
  // UserSelectTab asks the parent first and changes the tab itself. The handle comes from
  // parentWidget(), since the TabControl around the bar is the registered window.
  void mousePressEvent(QMouseEvent* e) override {
    int index = tabAt(e->position().toPoint());
    if (index >= 0 && index != currentIndex() && e->button() == Qt::LeftButton) {
      UserSelectTab(CWnd::FromHandle(HandleOf(parentWidget())), index);
      return;
    }
    QTabBar::mousePressEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Left and right pick the neighbouring tab as a click does (the parent may refuse).
    if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && e->modifiers() == Qt::NoModifier) {
      // There is no wrap at the ends: with three tabs and the last one current, Right gives 3,
      // which fails the range test. The key is used up all the same and does not reach QTabBar.
      int index = currentIndex() + (e->key() == Qt::Key_Right ? 1 : -1);
      if (index >= 0 && index < count()) UserSelectTab(CWnd::FromHandle(HandleOf(parentWidget())), index);
      return;
    }
    QTabBar::keyPressEvent(e);
  }
  // The tab row's height can change with its tabs, so the TabControl has to place the bar again.
  // The request is posted rather than called, so it runs after the bar has finished its own
  // layout; TabControl::event answers it with Relayout.
  void tabLayoutChange() override {
    QTabBar::tabLayoutChange();
    if (parentWidget()) QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
  }
};

// Tab control: the strip of tabs over a panel framed as the platform draws it; the pages or controls
// the program puts in the display area lie over the panel.
class TabControl : public QWidget {
 public:
  explicit TabControl(QWidget* parent) : QWidget(parent), bar(new TabBar(this)) {
    // Tabs keep their own width instead of filling the row, and the bar's base line is turned off
    // because paintEvent draws the panel's edge.
    bar->setExpanding(false);
    bar->setDrawBase(false);
    // Focus given to the control goes on to the bar, where the arrow keys are handled.
    setFocusProxy(bar);
    Relayout();
  }
  TabBar* bar;
  // Height of the row of tabs (also without tabs, so that the display area does not move).
  int RowHeight() const { return bar->count() > 0 ? bar->sizeHint().height() : fontMetrics().height() + 10; }
  // Capped at the control's height so that the bar does not reach outside a control that is very
  // low.
  int BarHeight() const { return std::min(RowHeight(), height()); }
  // Space between the control's edges and its display area (left and right, bottom, below the tabs).
  static constexpr int kSide = 4, kBottom = 4, kBelowTabs = 3;
  void Relayout() { bar->setGeometry(0, 0, width(), BarHeight()); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) Relayout();
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    Relayout();
  }
  void paintEvent(QPaintEvent*) override {
    // The panel begins on the last pixel row of the tab strip, so the tabs stand on it without a
    // gap.
    const int top = BarHeight() - 1, w = width(), h = height();
    if (h - top < 3 || w < 3) return;
    QPainter p(this);
    // Raised panel: light top and left, shadow and dark shadow on the right and bottom.
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, top, w - 2, top);
    p.drawLine(0, top, 0, h - 2);
    // The shading is two pixels deep. At a height of 100 the grey line lies at y = 98 and the dark
    // one outside it at y = 99; the right edge is built the same way.
    p.setPen(QColor(160, 160, 160));
    p.drawLine(1, h - 2, w - 2, h - 2);
    p.drawLine(w - 2, top + 1, w - 2, h - 2);
    p.setPen(QColor(105, 105, 105));
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, top, w - 1, h - 1);
  }
};

// Multi-line edit: Tab moves on and, without ES_WANTRETURN, Enter presses the dialog's button.
class MultiLineEdit : public QPlainTextEdit {
 public:
  MultiLineEdit(QWidget* parent, bool wantReturn) : QPlainTextEdit(parent), wantReturn_(wantReturn) {
    setTabChangesFocus(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Shift with Tab arrives as Key_Backtab, so both key codes are needed to catch Ctrl+Tab and
    // Ctrl+Shift+Tab.
    const bool ctrlTab =
        (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier);
    if ((enter && !wantReturn_ && e->modifiers() == Qt::NoModifier) || ctrlTab) {
      // An ignored key event travels on to the parent widget, which is how the dialog gets to see
      // it. Enter together with a modifier does not meet the test and stays with the editor.
      e->ignore();
      return;
    }
    QPlainTextEdit::keyPressEvent(e);
  }

 private:
  bool wantReturn_;
};

// Arrow pair of an up-down control.
class UpDownWidget : public QWidget {
 public:
  UpDownWidget(QWidget* parent, bool horizontal) : QWidget(parent) {
    QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    // While an arrow is held down Qt repeats its clicked signal, so UserSpin runs again for every
    // repeat.
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    // The arrows take no focus, so clicking one leaves it where it was, for instance in the edit
    // beside the control.
    up->setFocusPolicy(Qt::NoFocus);
    down->setFocusPolicy(Qt::NoFocus);
    for (QToolButton* b : {up, down}) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // In a horizontal control the decreasing arrow stands on the left, in a vertical one the
    // increasing arrow stands on top. In both cases `up` stands for a delta of +1.
    if (horizontal)
      l->addWidget(down), l->addWidget(up);
    else
      l->addWidget(up), l->addWidget(down);
  }
  QToolButton* up;
  QToolButton* down;
  int lower = 100;  // the Windows default range runs from 100 down to 0
  // May be smaller than lower, as it is at the start. UserSpin then reverses the step, and code
  // that limits a position must take the smaller of the two as the low end.
  int upper = 0;
  // The last known position. With UDS_SETBUDDYINT and a readable number in the buddy, GetPos32
  // replaces it with what the buddy shows.
  int pos = 0;
};

// Case is ignored both ways; without `exact` it is enough that the item begins with the text, so
// "Re" finds "red".
bool Matches(const QString& item, const QString& text, bool exact) {
  return exact ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive);
}

template <class GetText>
int FindIn(int count, int startAfter, const QString& text, bool exact, GetText get) {
  // The list box methods return this result as it is and compare it with LB_ERR, so CB_ERR and
  // LB_ERR have to stay the same value.
  if (count <= 0) return CB_ERR;
  // The search starts behind startAfter and runs round to include it last: with 4 items and
  // startAfter 2 it looks at 3, 0, 1, 2. A negative or too large startAfter begins at item 0, and
  // so does the last index, through the remainder below.
  int start = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
  for (int n = 0; n < count; ++n) {
    int i = (start + n) % count;
    if (Matches(get(i), text, exact)) return i;
  }
  return CB_ERR;
}

// Position of a new entry in a sorted list: after all entries that do not sort after it.
template <class GetText>
int SortedPosition(int count, const QString& text, GetText get) {
  // Counts past the entries that are less than or equal to the text: adding "Beta" to "Alpha",
  // "beta", "Gamma" gives 2, behind its equal. The count stops at the first greater entry, so the
  // result is in order only if the list already was.
  int i = 0;
  while (i < count && QString::compare(get(i), text, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

// Connects the handle, not the record, so a click that comes after the record has gone finds
// nothing and ends.
void ConnectButton(QAbstractButton* b, HWND h) {
  QObject::connect(b, &QAbstractButton::clicked, [h] {
    WindowRecord* r = Record(h);
    if (!r) return;
    // Read at the time of the click, because SetButtonStyle can change the type after the button
    // was made.
    DWORD type = r->style & BS_TYPEMASK;
    if (type == BS_AUTORADIOBUTTON && r->widget) {
      // Automatic radio buttons of one group (WS_GROUP to the next WS_GROUP) exclude each other.
      static_cast<QAbstractButton*>(r->widget.data())->setChecked(true);
      if (CWnd* parent = CWnd::FromHandle(r->parent)) {
        QWidget* pw = parent->GetWidget();
        // Only controls with the same logical parent and the same Qt parent count as siblings;
        // controls inside a nested container therefore form groups of their own.
        std::vector<WindowRecord*> siblings;
        for (WindowRecord* s : RecordsUnder(pw))
          if (s->parent == r->parent && s->widget && s->widget->parentWidget() == r->widget->parentWidget())
            siblings.push_back(s);
        auto self = std::find(siblings.begin(), siblings.end(), r);
        // Walks back to the button that opens the group, which may be the clicked one itself. With
        // A (WS_GROUP), B, C and D (WS_GROUP), a click on C goes back to A, unchecks A and B,
        // passes over C and stops at D.
        auto first = self;
        while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
        for (auto it = first; it != siblings.end(); ++it) {
          // The opening button usually carries WS_GROUP as well, so the test leaves it out;
          // otherwise the loop would end before it began.
          if (it != first && ((*it)->style & WS_GROUP)) break;
          if (*it != r && (*it)->kind == WindowKind::Button && ((*it)->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            Quiet q(*it);
            static_cast<QAbstractButton*>((*it)->widget.data())->setChecked(false);
          }
        }
      }
    }
    // Sent after the group has been settled, so a handler that asks for the check states sees the
    // new ones. The record is looked up once more because the steps above may have run other code.
    NotifyCommand(Record(h), BN_CLICKED);
  });
}

// Gives null for a missing record, another kind or another widget class. Group boxes are
// registered as buttons but are no QAbstractButton, so they give null here and the check messages
// leave them alone.
QAbstractButton* Button(WindowRecord* r) {
  return r && r->kind == WindowKind::Button ? qobject_cast<QAbstractButton*>(r->widget.data()) : nullptr;
}
// Single-line and multi-line edits share one kind and differ in widget class, so for a living edit
// one of LineEdit and MultiEdit is null. Callers try both in turn.
QLineEdit* LineEdit(WindowRecord* r) {
  return r && r->kind == WindowKind::Edit ? qobject_cast<QLineEdit*>(r->widget.data()) : nullptr;
}
QPlainTextEdit* MultiEdit(WindowRecord* r) {
  return r && r->kind == WindowKind::Edit ? qobject_cast<QPlainTextEdit*>(r->widget.data()) : nullptr;
}
QComboBox* Combo(WindowRecord* r) {
  return r && r->kind == WindowKind::Combo ? qobject_cast<QComboBox*>(r->widget.data()) : nullptr;
}
QListWidget* List(WindowRecord* r) {
  return r && r->kind == WindowKind::ListBox ? qobject_cast<QListWidget*>(r->widget.data()) : nullptr;
}
QSlider* Slider(WindowRecord* r) {
  return r && r->kind == WindowKind::Slider ? qobject_cast<QSlider*>(r->widget.data()) : nullptr;
}
QProgressBar* Progress(WindowRecord* r) {
  return r && r->kind == WindowKind::Progress ? qobject_cast<QProgressBar*>(r->widget.data()) : nullptr;
}
// UpDownWidget has no Q_OBJECT of its own, so qobject_cast cannot tell it apart and the kind is
// the only check. WindowKind::UpDown must therefore be registered with this widget class alone;
// the same holds for TabCtl and WindowKind::Tab.
UpDownWidget* UpDown(WindowRecord* r) {
  return r && r->kind == WindowKind::UpDown ? static_cast<UpDownWidget*>(r->widget.data()) : nullptr;
}
TabControl* TabCtl(WindowRecord* r) {
  return r && r->kind == WindowKind::Tab ? static_cast<TabControl*>(r->widget.data()) : nullptr;
}
QTabBar* Tabs(WindowRecord* r) {
  TabControl* t = TabCtl(r);
  return t ? t->bar : nullptr;
}
QTextEdit* Rich(WindowRecord* r) {
  return r && r->kind == WindowKind::RichEdit ? qobject_cast<QTextEdit*>(r->widget.data()) : nullptr;
}

// Looks the record up from the handle at each call and keeps nothing. The typed accessors accept
// the null it may give, so they can be nested around it without a test.
WindowRecord* Rec(const CWnd* w) { return w ? Record(w->m_hWnd) : nullptr; }

// The check state logic is split: the widget class decides how many states there are, autoToggle
// decides whether a click moves between them, and ConnectButton handles the exclusion within radio
// groups.
WindowRecord* MakeButton(const QString& text, int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  DWORD type = style & BS_TYPEMASK;
  QWidget* w = nullptr;
  if (type == BS_GROUPBOX) {
    auto* g = new GroupBox(text, true, parent);
    // A group box lies over the area of the controls it frames; letting the mouse through keeps it
    // from catching their clicks.
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    w = g;
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
    bool automatic = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
    if (style & BS_PUSHLIKE) {
      auto* b = new ManualButton<QPushButton>(text, parent);
      b->setCheckable(true);
      b->autoToggle = automatic;
      // In a dialog Qt makes push buttons auto-default, so the focused one would take over the
      // Enter key. Only BS_DEFPUSHBUTTON is to mark the default button here.
      b->setAutoDefault(false);
      w = b;
    } else {
      auto* b = new ManualButton<QCheckBox>(text, parent);
      b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      b->autoToggle = automatic;
      w = b;
    }
  } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    auto* b = new ManualButton<QRadioButton>(text, parent);
    // Qt would make all radio buttons under one parent exclude each other. That is off because
    // groups end at WS_GROUP, which ConnectButton works out.
    b->setAutoExclusive(false);
    b->autoToggle = type == BS_AUTORADIOBUTTON;
    w = b;
  } else {
    // Push buttons, and also the button types that none of the branches above names.
    auto* b = new ManualButton<QPushButton>(text, parent);
    b->setAutoDefault(false);
    b->setDefault(type == BS_DEFPUSHBUTTON);
    w = b;
  }
  WindowRecord* r = RegisterWindow(w, WindowKind::Button, id, style, exStyle, owner);
  // Group boxes fail this cast and so get neither the click connection nor the key watching.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    ConnectButton(b, r->handle);
    WatchKeys(b);
  }
  return r;
}

// The first text is set while the widget is being made, before textChanged is connected, so
// creating an edit sends no EN_CHANGE.
WindowRecord* MakeEdit(const QString& text, int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  QWidget* w;
  if (style & ES_MULTILINE) {
    auto* e = new MultiLineEdit(parent, (style & ES_WANTRETURN) != 0);
    e->setPlainText(text);
    e->setReadOnly(style & ES_READONLY);
    // Either a horizontal scroll bar or automatic horizontal scrolling means that long lines run
    // on; otherwise they wrap at the width of the widget.
    e->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    w = e;
  } else {
    auto* e = new QLineEdit(text, parent);
    e->setReadOnly(style & ES_READONLY);
    if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    // The pattern also accepts the empty text, so the field can be cleared. The validator is a
    // child of the edit and is deleted with it.
    if (style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    if (style & ES_CENTER)
      e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    else if (style & ES_RIGHT)
      e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The frame stays only when the template asks for it by WS_EX_CLIENTEDGE or WS_BORDER.
    // CreateControlWindow passes no extended style, so there only WS_BORDER keeps it.
    if (!(exStyle & WS_EX_CLIENTEDGE) && !(style & WS_BORDER)) e->setFrame(false);
    w = e;
  }
  WindowRecord* r = RegisterWindow(w, WindowKind::Edit, id, style, exStyle, owner);
  HWND h = r->handle;
  // EN_UPDATE goes before EN_CHANGE, and the record is fetched separately for both, since the
  // handler of the first may destroy the edit.
  auto changed = [h] {
    NotifyCommand(Record(h), EN_UPDATE);
    NotifyCommand(Record(h), EN_CHANGE);
  };
  if (auto* e = qobject_cast<QLineEdit*>(w)) QObject::connect(e, &QLineEdit::textChanged, changed);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) QObject::connect(e, &QPlainTextEdit::textChanged, changed);
  w->installEventFilter(TheFocusFilter());
  return r;
}

// Lines and frames become a QFrame without text; the other types, the black rectangle and picture
// types among them, become a QLabel, which SetImage and SetIcon require.
WindowRecord* MakeStatic(const QString& text, int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  DWORD type = style & SS_TYPEMASK;
  QWidget* w;
  if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME || type == SS_BLACKFRAME) {
    auto* f = new QFrame(parent);
    f->setFrameShape(type == SS_ETCHEDHORZ ? QFrame::HLine : type == SS_ETCHEDVERT ? QFrame::VLine : QFrame::Box);
    f->setFrameShadow(type == SS_BLACKFRAME ? QFrame::Plain : QFrame::Sunken);
    w = f;
  } else {
    auto* l = new QLabel(parent);
    // For icon and bitmap statics the text is not shown, only stored in the property below.
    if (type != SS_ICON && type != SS_BITMAP) {
      l->setText(LabelText(text, style));
      if (!(style & SS_NOPREFIX)) SetMnemonic(l, text);
    }
    // The label shows the text without its ampersands, so the text as given is kept here for
    // WindowText.
    l->setProperty("korvel.text", text);
    // Without this QLabel would guess the format, and a text such as "<b>x</b>" would be shown as
    // markup instead of as it stands.
    l->setTextFormat(Qt::PlainText);
    // Types other than centre and right are set left. SS_CENTERIMAGE centres vertically, and
    // without it the content sits at the top.
    Qt::Alignment a = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    l->setAlignment(a | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    if (style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (type == SS_BLACKRECT) {
      // A label does not fill its background by itself, so the black window colour would not be
      // seen without this.
      l->setAutoFillBackground(true);
      QPalette p = l->palette();
      p.setColor(QPalette::Window, Qt::black);
      l->setPalette(p);
    }
    w = l;
  }
  return RegisterWindow(w, WindowKind::Static, id, style, exStyle, owner);
}

// The look of combo boxes with the platform's drop-down: a plain list under the box, as high as asked,
// where the toolkit's own style pops a menu over the box as tall as all the items.
class ListPopupStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    // With 0 Qt also respects setMaxVisibleItems for combo boxes that cannot be edited, which
    // SetComboListHeight depends on.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QStyle* TheListPopupStyle() {
  // The style is a child of the application object and goes with it; the QPointer then reads null,
  // and the next combo box makes a new one.
  static QPointer<QStyle> style;
  if (!style) {
    // A proxy style takes ownership of the style it wraps. A fresh instance of the same name is
    // wrapped so that the application's own style keeps its owner.
    style = new ListPopupStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);
  }
  return style;
}

WindowRecord* MakeCombo(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  auto* c = new QComboBox(parent);
  c->setStyle(TheListPopupStyle());
  // The low two bits hold the combo type; the simple and drop-down types have an edit field, the
  // drop-down list has none.
  DWORD type = style & 3;
  c->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
  // Qt would otherwise add typed text to the list when Enter is pressed.
  c->setInsertPolicy(QComboBox::NoInsert);
  // A starting value for the drop-down's length, which SetComboListHeight replaces.
  c->setMaxVisibleItems(30);
  WindowRecord* r = RegisterWindow(c, WindowKind::Combo, id, style, exStyle, owner);
  HWND h = r->handle;
  // activated comes from the user's choice and not from setCurrentIndex, so selections made by the
  // program do not arrive here. UserSelectComboItem emits it itself for that reason.
  QObject::connect(c, &QComboBox::activated, [h](int) {
    NotifyCommand(Record(h), CBN_SELENDOK);
    NotifyCommand(Record(h), CBN_SELCHANGE);
  });
  // Only editable combo boxes have a line edit. textEdited reports the user's typing but not
  // setText, which is why UserTypeText emits it by hand.
  if (c->lineEdit()) {
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [h] {
      NotifyCommand(Record(h), CBN_EDITUPDATE);
      NotifyCommand(Record(h), CBN_EDITCHANGE);
    });
  }
  c->installEventFilter(TheFocusFilter());
  return r;
}

// Items of owner-drawn list boxes are drawn and measured by the list box object (CListBox::DrawItem and
// MeasureItem, which ask the parent unless a derived class draws itself).
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  OwnerDrawDelegate(QObject* parent, HWND h, bool fixed) : QStyledItemDelegate(parent), h_(h), fixed_(fixed) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Needs a CListBox object attached to the handle. When there is none the row stays empty, and
    // sizeHint falls back to Qt's measure.
    auto* box = dynamic_cast<CListBox*>(CWnd::FromHandle(h_));
    WindowRecord* r = Record(h_);
    if (!box || !r) return;
    // Paired with the restore at the end, so pens, fonts or clipping set by the list box's drawing
    // do not spill into the next row.
    painter->save();
    CDC dc;
    dc.AttachPainter(painter);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(r->id);
    item.itemID = static_cast<UINT>(index.row());
    item.itemAction = ODA_DRAWENTIRE;
    // Translates Qt's row state into flags that can occur together: a selected row with the focus
    // in an enabled list gives ODS_SELECTED | ODS_FOCUS. Qt has a flag for enabled, so
    // ODS_DISABLED is set when that one is absent.
    item.itemState = ((option.state & QStyle::State_Selected) ? ODS_SELECTED : 0) |
                     ((option.state & QStyle::State_HasFocus) ? ODS_FOCUS : 0) |
                     ((option.state & QStyle::State_Enabled) ? 0 : ODS_DISABLED);
    item.hwndItem = h_;
    item.hDC = dc.GetSafeHdc();
    const QRect& q = option.rect;
    // A RECT's right and bottom lie just outside the area, while QRect::right() is the last column
    // inside. For left 0 and width 100 the sum gives 100, where q.right() would give 99 and cost a
    // pixel.
    item.rcItem = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
    item.itemData = static_cast<ULONG_PTR>(index.data(Qt::UserRole).toULongLong());
    box->DrawItem(&item);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // With LBS_OWNERDRAWFIXED the measure is asked for once and used for all rows. A default QSize
    // is not valid, which marks the cache as empty.
    if (fixed_ && cached_.isValid()) return cached_;
    auto* box = dynamic_cast<CListBox*>(CWnd::FromHandle(h_));
    WindowRecord* r = Record(h_);
    // This fallback is not cached, so a list measured before its CListBox is attached is measured
    // properly later on.
    if (!box || !r) return QStyledItemDelegate::sizeHint(option, index);
    MEASUREITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(r->id);
    item.itemID = static_cast<UINT>(index.row());
    item.itemWidth = static_cast<UINT>(r->widget ? r->widget->width() : 0);
    // Filled in before the question is asked: a handler that leaves the height alone gets rows one
    // text line high.
    item.itemHeight = static_cast<UINT>(option.fontMetrics.height());
    item.itemData = static_cast<ULONG_PTR>(index.data(Qt::UserRole).toULongLong());
    box->MeasureItem(&item);
    QSize size(static_cast<int>(item.itemWidth), static_cast<int>(item.itemHeight));
    if (fixed_) cached_ = size;
    return size;
  }

 private:
  HWND h_;
  bool fixed_;
  mutable QSize cached_;
};

// When both multiple selection styles are given, LBS_EXTENDEDSEL wins because it is tested first.
WindowRecord* MakeListBox(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  auto* l = new QListWidget(parent);
  if (style & LBS_EXTENDEDSEL)
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  else if (style & LBS_MULTIPLESEL)
    l->setSelectionMode(QAbstractItemView::MultiSelection);
  else
    l->setSelectionMode(QAbstractItemView::SingleSelection);
  WindowRecord* r = RegisterWindow(l, WindowKind::ListBox, id, style, exStyle, owner);
  HWND h = r->handle;
  if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
    l->setItemDelegate(new OwnerDrawDelegate(l, h, (style & LBS_OWNERDRAWFIXED) != 0));
    // Tells the view that it may ask for one row's size and use it for the rest; this fits the
    // fixed style only.
    l->setUniformItemSizes((style & LBS_OWNERDRAWFIXED) != 0);
  }
  // The style is read from the record when the signal comes, so lists without LBS_NOTIFY stay
  // silent. The same goes for the double click.
  QObject::connect(l, &QListWidget::itemSelectionChanged, [h] {
    WindowRecord* rec = Record(h);
    if (rec && (rec->style & LBS_NOTIFY)) NotifyCommand(rec, LBN_SELCHANGE);
  });
  QObject::connect(l, &QListWidget::itemDoubleClicked, [h] {
    WindowRecord* rec = Record(h);
    if (rec && (rec->style & LBS_NOTIFY)) NotifyCommand(rec, LBN_DBLCLK);
  });
  l->installEventFilter(TheFocusFilter());
  return r;
}

WindowRecord* MakeSlider(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  auto* s = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
  s->setRange(0, 100);
  s->setPageStep(20);  // the Windows page size is a fifth of the default range
  if (style & TBS_NOTICKS)
    s->setTickPosition(QSlider::NoTicks);
  else if (style & TBS_BOTH)
    s->setTickPosition(QSlider::TicksBothSides);
  else if (style & TBS_TOP)
    s->setTickPosition(QSlider::TicksAbove);
  else
    s->setTickPosition(QSlider::TicksBelow);
  // With 0 Qt picks the spacing of the marks from the slider's step sizes, until SetTicFreq gives
  // another one.
  s->setTickInterval((style & TBS_AUTOTICKS) ? 1 : 0);
  WindowRecord* r = RegisterWindow(s, WindowKind::Slider, id, style, exStyle, owner);
  HWND h = r->handle;
  QObject::connect(s, &QSlider::valueChanged, [h, s](int v) {
    // While the handle is dragged only tracking codes are sent. Changes by key or click, and those
    // by UserMoveSlider, have no release to follow, so they send the position and the end of
    // tracking at once.
    if (s->isSliderDown()) {
      NotifyScroll(Record(h), TB_THUMBTRACK, v);
    } else {
      NotifyScroll(Record(h), TB_THUMBPOSITION, v);
      NotifyScroll(Record(h), TB_ENDTRACK, v);
    }
  });
  // Releasing the handle does not change the value, so valueChanged stays silent and the end has
  // to be reported here. A drag from 10 to 12 may send track 11, track 12, position 12 and end 12.
  QObject::connect(s, &QSlider::sliderReleased, [h, s] {
    NotifyScroll(Record(h), TB_THUMBPOSITION, s->value());
    NotifyScroll(Record(h), TB_ENDTRACK, s->value());
  });
  return r;
}

WindowRecord* MakeUpDown(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  auto* u = new UpDownWidget(parent, style & UDS_HORZ);
  WindowRecord* r = RegisterWindow(u, WindowKind::UpDown, id, style, exStyle, owner);
  HWND h = r->handle;
  // Both arrows go through UserSpin, so a click and a simulated spin follow the same path, the
  // parent's right to refuse included.
  QObject::connect(u->up, &QToolButton::clicked, [h] { UserSpin(CWnd::FromHandle(h), 1); });
  QObject::connect(u->down, &QToolButton::clicked, [h] { UserSpin(CWnd::FromHandle(h), -1); });
  return r;
}

WindowRecord* MakeTab(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  // No signals are connected here: tab changes are reported by UserSelectTab, which the TabBar
  // calls for clicks and arrow keys.
  return RegisterWindow(new TabControl(parent), WindowKind::Tab, id, style, exStyle, owner);
}

WindowRecord* MakeRich(const QString& text, int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  auto* t = new QTextEdit(parent);
  t->setPlainText(text);
  t->setReadOnly(style & ES_READONLY);
  return RegisterWindow(t, WindowKind::RichEdit, id, style, exStyle, owner);
}

}  // namespace

// Registering a name again replaces the earlier factory. CreateControl asks the factories last, so
// one registered under a built-in name or a registered window class is not reached.
void RegisterControlClass(std::u16string_view className, ControlFactory factory) {
  Factories()[Upper(className)] = std::move(factory);
}

// The two parents serve different ends: qtParent holds the widget, while logicalParent is the
// window recorded as its owner. Returns null for an unknown class name or when a factory gives no
// widget.
WindowRecord* CreateControl(const std::u16string& className, const std::u16string& text, int id, DWORD style,
                            DWORD exStyle, QWidget* qtParent, HWND logicalParent) {
  // Names are compared in upper case from here on. Rich edits match by prefix, so the
  // "RichEdit20W" that CRichEditCtrl passes becomes "RICHEDIT20W" and is found.
  std::u16string cls = Upper(className);
  QString t = ToQ(text);
  WindowRecord* r = nullptr;
  if (cls == u"BUTTON")
    r = MakeButton(t, id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"EDIT")
    r = MakeEdit(t, id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"STATIC")
    r = MakeStatic(t, id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"COMBOBOX")
    r = MakeCombo(id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"LISTBOX")
    r = MakeListBox(id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"MSCTLS_TRACKBAR32")
    r = MakeSlider(id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"MSCTLS_UPDOWN32")
    r = MakeUpDown(id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"SYSTABCONTROL32")
    r = MakeTab(id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"SYSTREEVIEW32")
    r = CreateTreeControl(id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"SYSLISTVIEW32")
    r = CreateListControl(id, style, exStyle, qtParent, logicalParent);
  else if (cls.rfind(u"RICHEDIT", 0) == 0)
    r = MakeRich(t, id, style, exStyle, qtParent, logicalParent);
  else if (cls == u"MSCTLS_PROGRESS32") {
    auto* p = new QProgressBar(qtParent);
    p->setRange(0, 100);
    // A new QProgressBar stands below its minimum until a value is set; with this GetPos starts at
    // 0.
    p->setValue(0);
    p->setTextVisible(false);
    if (style & PBS_VERTICAL) p->setOrientation(Qt::Vertical);
    r = RegisterWindow(p, WindowKind::Progress, id, style, exStyle, logicalParent);
  } else if (cls == u"SCROLLBAR") {
    auto* s = new QScrollBar((style & 1) ? Qt::Vertical : Qt::Horizontal, qtParent);
    // Registered as Generic, so the Bar helper further down identifies a scroll bar by its widget
    // class and not by its kind.
    r = RegisterWindow(s, WindowKind::Generic, id, style, exStyle, logicalParent);
  } else if (EnsureState().windowClasses.count(cls)) {
    // A registered window class: a plain window whose object paints it and takes its messages.
    r = RegisterWindow(new Host<QWidget>(qtParent), WindowKind::Generic, id, style, exStyle, logicalParent);
  } else if (auto it = Factories().find(cls); it != Factories().end()) {
    QWidget* w = it->second(qtParent, style);
    if (w) r = RegisterWindow(w, WindowKind::Custom, id, style, exStyle, logicalParent);
  }
  if (r && r->widget) {
    // Applied here once for the kinds from all makers, those of the tree, list and factories
    // included.
    r->widget->setEnabled(!(style & WS_DISABLED));
    // WS_TABSTOP, or being an edit, makes the control reachable by Tab and click. Without it the
    // widget keeps the toolkit's own policy, so a missing WS_TABSTOP does not take focus away.
    r->widget->setFocusPolicy((style & WS_TABSTOP) || r->kind == WindowKind::Edit ? Qt::StrongFocus
                                                                                  : r->widget->focusPolicy());
  }
  return r;
}

// The class has to fit the kind, because other code casts on that basis: UserSpin treats the
// window of an up-down record as a CSpinButtonCtrl, and OwnerDrawDelegate looks for a CListBox.
// Generic and Custom windows, scroll bars among them, get a plain CWnd.
std::unique_ptr<CWnd> MakeWrapper(WindowKind kind) {
  switch (kind) {
    case WindowKind::Button: return std::make_unique<CButton>();
    case WindowKind::Edit: return std::make_unique<CEdit>();
    case WindowKind::Static: return std::make_unique<CStatic>();
    case WindowKind::Combo: return std::make_unique<CComboBox>();
    case WindowKind::ListBox: return std::make_unique<CListBox>();
    case WindowKind::Slider: return std::make_unique<CSliderCtrl>();
    case WindowKind::Progress: return std::make_unique<CProgressCtrl>();
    case WindowKind::UpDown: return std::make_unique<CSpinButtonCtrl>();
    case WindowKind::Tab: return std::make_unique<CTabCtrl>();
    case WindowKind::RichEdit: return std::make_unique<CRichEditCtrl>();
    case WindowKind::Tree: return std::make_unique<CTreeCtrl>();
    case WindowKind::List: return std::make_unique<CListCtrl>();
    default: return std::make_unique<CWnd>();
  }
}

// The widget classes that hold their own text are asked first. Labels and group boxes come to the
// property below, which still has the ampersands that their display leaves out; the window title
// is the last resort.
std::u16string WindowText(WindowRecord* r) {
  QWidget* w = r->widget;
  if (!w) return {};
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQ(b->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->text());
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return FromQ(e->toPlainText());
  if (auto* e = qobject_cast<QTextEdit*>(w)) return FromQ(e->toPlainText());
  if (auto* c = qobject_cast<QComboBox*>(w)) return FromQ(c->currentText());
  if (w->property("korvel.text").isValid()) return FromQ(w->property("korvel.text").toString());
  return FromQ(w->windowTitle());
}

// Counterpart of WindowText. The test for an edit's unchanged text has to come before the branches
// that set it, because QLineEdit emits no textChanged for equal text and the two notifications
// must then be sent by hand.
void SetWindowTextOf(WindowRecord* r, const std::u16string& text) {
  QWidget* w = r->widget;
  if (!w) return;
  QString t = ToQ(text);
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(t);
  else if (auto* g = dynamic_cast<GroupBox*>(w))
    g->SetText(t);
  else if (r->kind == WindowKind::Edit && WindowText(r) == text) {
    // Windows notifies EN_CHANGE for every WM_SETTEXT of an edit, the same text included.
    NotifyCommand(r, EN_UPDATE);
    NotifyCommand(r, EN_CHANGE);
  } else if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(t);  // EN_CHANGE follows, as on Windows
  else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
    e->setPlainText(t);
  else if (auto* e = qobject_cast<QTextEdit*>(w))
    e->setPlainText(QString(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));  // CR LF is one break
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Only a combo box with an edit field takes the text; for a drop-down list the call changes
    // nothing.
    if (c->lineEdit()) c->lineEdit()->setText(t);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    // The property must follow the label's text, since WindowText reads the property and not the
    // label.
    l->setProperty("korvel.text", t);
    l->setText(LabelText(t, r->style));
    if (!(r->style & SS_NOPREFIX)) SetMnemonic(l, t);
  } else {
    w->setProperty("korvel.text", t);
    w->setWindowTitle(t);
  }
}

// Returns true when the control answered the message and false when it is left to the caller.
bool ControlDefProc(WindowRecord* r, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  // The messages a control answers of its own: each answers only for the control it belongs to (a check
  // message for a button, a selection message for a combo box or a list), false otherwise.
  using Row = korvel::DispatchRow<UINT, bool (*)(WindowRecord*, WPARAM, LRESULT*)>;
  // The handlers capture nothing, so they convert to plain function pointers and the table can be
  // a compile-time constant. What they need comes in through their parameters.
  static constexpr auto kControlMessages = korvel::DispatchTableOf<Row>({
      {BM_GETCHECK,
       [](WindowRecord* r, WPARAM, LRESULT* result) {
         auto* b = Button(r);
         if (!b) return false;
         // Only a QCheckBox can be half checked; radio buttons and check boxes that look like push
         // buttons are on or off.
         auto* cb = qobject_cast<QCheckBox*>(b);
         *result = cb && cb->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                   : b->isChecked()                               ? BST_CHECKED
                                                                  : BST_UNCHECKED;
         return true;
       }},
      {BM_SETCHECK,
       [](WindowRecord* r, WPARAM wParam, LRESULT* result) {
         auto* b = Button(r);
         if (!b) return false;
         Quiet q(r);
         // BST_INDETERMINATE sent to a button that is no QCheckBox falls to the other branch and,
         // not being BST_CHECKED, unchecks it.
         if (auto* cb = qobject_cast<QCheckBox*>(b); cb && wParam == BST_INDETERMINATE) {
           cb->setCheckState(Qt::PartiallyChecked);
         } else {
           b->setChecked(wParam == BST_CHECKED);
         }
         *result = 0;
         return true;
       }},
      {BM_CLICK,
       [](WindowRecord* r, WPARAM, LRESULT*) {
         auto* b = Button(r);
         if (!b) return false;
         // Acts like a user's click: the state moves if the button toggles by itself, and
         // ConnectButton sends BN_CLICKED. Qt ignores the call on a disabled button.
         b->click();
         return true;
       }},
      {CB_GETCURSEL,
       [](WindowRecord* r, WPARAM, LRESULT* result) {
         auto* c = Combo(r);
         if (!c) return false;
         *result = c->currentIndex();
         return true;
       }},
      {CB_SETCURSEL,
       [](WindowRecord* r, WPARAM wParam, LRESULT* result) {
         auto* c = Combo(r);
         if (!c) return false;
         Quiet q(r);
         // An index of -1 arrives as a large unsigned number; the cast to int brings the -1 back,
         // so the range test sees it.
         int i = static_cast<int>(wParam);
         bool ok = i >= 0 && i < c->count();
         // An index outside the list, the deliberate -1 included, clears the selection and answers
         // CB_ERR.
         c->setCurrentIndex(ok ? i : -1);
         *result = ok ? i : CB_ERR;
         return true;
       }},
      {LB_SETCURSEL,
       [](WindowRecord* r, WPARAM wParam, LRESULT* result) {
         auto* l = List(r);
         if (!l) return false;
         Quiet q(r);
         int i = static_cast<int>(wParam);
         bool ok = i >= 0 && i < l->count();
         // Cleared even when the index is bad, so -1 leaves nothing selected. The list may still
         // have a current row afterwards, which is why LB_GETCURSEL also asks whether that row is
         // selected.
         l->clearSelection();
         if (ok) l->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
         *result = ok ? i : LB_ERR;
         return true;
       }},
      {LB_GETCURSEL,
       [](WindowRecord* r, WPARAM, LRESULT* result) {
         auto* l = List(r);
         if (!l) return false;
         *result =
             l->currentRow() >= 0 && l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : LB_ERR;
         return true;
       }},
  });
  return korvel::Dispatch(kControlMessages.Rows(), message, r, wParam, result);
}

// Turns a height in pixels into a number of rows: with a font 13 pixels high, a height of 100
// gives 100 / 14 = 7 rows. A height below one row still gives 1.
void SetComboListHeight(WindowRecord* r, int listHeight) {
  QComboBox* c = Combo(r);
  if (!c) return;
  // The list's items are a text line high with a pixel between them.
  c->setMaxVisibleItems(std::max(1, listHeight / (c->fontMetrics().height() + 1)));
}

void UserSelectComboItem(CWnd* combo, int index) {
  WindowRecord* r = Rec(combo);
  QComboBox* c = Combo(r);
  if (!c || index < 0 || index >= c->count()) return;
  c->setCurrentIndex(index);
  // setCurrentIndex alone does not emit activated, so the parent would not be told. Emitted after
  // the change so that handlers read the new selection.
  emit c->activated(index);
}

void UserSelectListItem(CWnd* listBox, int index) {
  QListWidget* l = List(Rec(listBox));
  if (!l || index < 0 || index >= l->count()) return;
  // The selection signal of the list leads to LBN_SELCHANGE where LBS_NOTIFY is set. Choosing the
  // row that is already the only selected one changes nothing and sends nothing.
  l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void UserTypeText(CWnd* edit, const std::u16string& text) {
  WindowRecord* r = Rec(edit);
  if (auto* e = LineEdit(r)) {
    e->setFocus();
    // Selecting everything first makes insert replace the whole text. Unlike setText, insert
    // checks the result against the validator, so an ES_NUMBER edit refuses letters here as it
    // does from the keyboard.
    e->selectAll();
    e->insert(ToQ(text));
  } else if (auto* m = MultiEdit(r)) {
    m->setPlainText(ToQ(text));
  } else if (auto* c = Combo(r); c && c->lineEdit()) {
    c->lineEdit()->setText(ToQ(text));
    // The edit notifications of the combo box hang on textEdited, which setText does not emit.
    emit c->lineEdit()->textEdited(ToQ(text));
  }
}

void UserLeaveControl(CWnd* control) {
  WindowRecord* r = Rec(control);
  if (!r || !r->widget) return;
  if (r->widget->hasFocus()) {
    r->widget->clearFocus();
  } else {
    // A control that does not have the focus gets no focus-out from clearFocus, so one is sent to
    // it directly and FocusFilter reports it. The reason must not be the popup one, which the
    // filter drops.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(r->widget, &out);
  }
}

void UserMoveSlider(CWnd* slider, int pos) {
  // The handle is not held down here, so valueChanged reports a position and an end of tracking.
  // Setting the value the slider already has sends nothing.
  if (QSlider* s = Slider(Rec(slider))) s->setValue(pos);
}

// Takes one step as an arrow click does: ask the parent with UDN_DELTAPOS, limit or wrap the new
// position, write it to the buddy, then report it as a scroll.
void UserSpin(CWnd* spin, int delta) {
  WindowRecord* r = Rec(spin);
  UpDownWidget* u = UpDown(r);
  if (!u) return;
  HWND h = r->handle;
  auto* sc = static_cast<CSpinButtonCtrl*>(spin);
  // Asked through GetPos32 rather than read from u->pos, so a number typed into the buddy is the
  // one that is stepped from.
  int pos = sc->GetPos32();
  // With the starting range of 100 down to 0, `upper` is the smaller end, so the up arrow steps by
  // -1 and 5 becomes 4.
  bool rising = u->upper >= u->lower;
  NMUPDOWN nm{{}, pos, rising ? delta : -delta};
  nm.hdr.code = UDN_DELTAPOS;
  if (NotifyParent(r, &nm.hdr) != 0) return;  // the parent refused the change
  // The parent's handler has run and may have destroyed the control; only a record found again
  // shows that `u` can still be used.
  r = Record(h);
  if (!r) return;
  int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
  // Reads the step back from the structure, so a handler that changed iDelta decides how far it
  // goes.
  int next = pos + nm.iDelta;
  if (next < lo || next > hi) {
    // Wrapping goes to the opposite end and drops the overshoot: in 0 to 10, position 9 with a
    // step of 5 becomes 0. Without UDS_WRAP it stops at 10.
    if (r->style & UDS_WRAP)
      next = next < lo ? hi : lo;
    else
      next = std::clamp(next, lo, hi);
  }
  // The buddy is rewritten only when the position changed, so an edit at the limit keeps its text.
  // The scroll notice below is sent either way.
  bool moved = next != u->pos;
  u->pos = next;
  if (moved && (r->style & UDS_SETBUDDYINT) && r->buddy) {
    if (CWnd* buddy = CWnd::FromHandle(r->buddy)) buddy->SetWindowText(FromQ(QString::number(next)));
  }
  NotifyScroll(Record(h), SB_THUMBPOSITION, next);
}

// The user's way to change tabs, which the parent may refuse; SetCurSel changes them without
// asking. Choosing the current tab again sends nothing.
void UserSelectTab(CWnd* tab, int index) {
  WindowRecord* r = Rec(tab);
  QTabBar* t = Tabs(r);
  if (!t || index < 0 || index >= t->count() || index == t->currentIndex()) return;
  HWND h = r->handle;
  NMHDR nm{};
  nm.code = TCN_SELCHANGING;
  if (NotifyParent(r, &nm) != 0) return;  // refused
  // Looked up again because the TCN_SELCHANGING handler may have closed the window.
  r = Record(h);
  if (!r) return;
  {
    // The inner block ends the Quiet guard before TCN_SELCHANGE is sent. The tab is already
    // changed by then, so the handler can ask for the new selection.
    Quiet q(r);
    t->setCurrentIndex(index);
  }
  NMHDR done{};
  done.code = TCN_SELCHANGE;
  NotifyParent(r, &done);
}

}  // namespace korvel::ui

using korvel::ui::FromQ;
using korvel::ui::Quiet;
using korvel::ui::ToQ;
using korvel::ui::WindowRecord;
namespace korvel::ui {
// Shared by the Create methods: makes the control, places it, sets its visibility and attaches it
// to `self`. The extended style is passed as 0.
BOOL CreateControlWindow(CWnd* self, const char16_t* className, LPCWSTR text, DWORD style, const RECT& rect,
                         CWnd* parent, UINT id) {
  QWidget* pw = ChildHost(parent);
  // A window object that already has a handle is refused, so calling Create twice does not replace
  // the first control.
  if (!pw || self->m_hWnd) return FALSE;
  WindowRecord* r =
      korvel::ui::CreateControl(className, text ? text : u"", static_cast<int>(id), style, 0, pw, parent->m_hWnd);
  if (!r) return FALSE;
  // RECT holds edges and Qt wants sizes: {10, 20, 110, 45} becomes 100 by 25 at (10, 20).
  r->widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // A control without WS_VISIBLE stays hidden when its parent is shown, as on Windows.
  r->widget->setVisible((style & WS_VISIBLE) != 0);
  if (!self->Attach(r->handle)) return FALSE;
  // A control whose own map follows the pointer hears its moves without a button held.
  if (self->HasHandler(WM_MOUSEMOVE)) r->widget->setMouseTracking(true);
  return TRUE;
}
}  // namespace korvel::ui

using namespace korvel::ui;

// CButton
BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CreateControlWindow(this, u"BUTTON", caption, style, rect, parent, id)) return FALSE;
  // Only push buttons can be flat; for check boxes, radio buttons and group boxes the cast gives
  // null and the style bit has no effect on the widget.
  if (auto* p = qobject_cast<QPushButton*>(Button(Rec(this)))) p->setFlat((style & BS_FLAT) != 0);
  return TRUE;
}
int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const {
  auto* b = Button(Rec(this));
  // Joins the pressed bit 0x4 with the check state: a checked button held down gives 5.
  return (b && b->isDown() ? 0x4 : 0) | static_cast<UINT>(GetCheck());
}
void CButton::SetButtonStyle(UINT style, BOOL) {
  WindowRecord* r = Rec(this);
  if (!r) return;
  // Replaces the low 16 bits, where the button's own styles are, and keeps the window styles
  // above: 0x50010001 with a new style of 0 becomes 0x50010000, so WS_GROUP survives. The widget
  // remains of the class MakeButton chose.
  r->style = (r->style & ~0xFFFFu) | (style & 0xFFFF);
  if (auto* p = qobject_cast<QPushButton*>(Button(r))) {
    p->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    p->setFlat((style & BS_FLAT) != 0);
  }
}
void CButton::Click() { SendMessage(BM_CLICK); }
namespace {
// The icon a button or static was given, kept on its widget.
HICON ExchangeIcon(QWidget* widget, HICON icon) {
  if (widget == nullptr) return nullptr;
  auto* previous = reinterpret_cast<HICON>(widget->property("korvel.icon").value<quintptr>());
  widget->setProperty("korvel.icon", QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
  return previous;
}
HICON IconOf(const QWidget* widget) {
  return widget ? reinterpret_cast<HICON>(widget->property("korvel.icon").value<quintptr>()) : nullptr;
}
}  // namespace
HICON CButton::SetIcon(HICON icon) {
  WindowRecord* r = Rec(this);
  QAbstractButton* button = r ? Button(r) : nullptr;
  if (button == nullptr) return nullptr;
  // Must be read before the new icon is stored, since the caller gets the old one back.
  const HICON previous = r->buttonIcon;
  r->buttonIcon = icon;
  const QImage image = korvel::ui::IconImage(icon);
  button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  // Qt draws a button's icon no larger than its icon size, so that size has to follow the image
  // for it to appear in full.
  if (!image.isNull()) button->setIconSize(image.size());
  return previous;
}
HICON CButton::GetIcon() const {
  WindowRecord* r = Rec(this);
  return r ? r->buttonIcon : nullptr;
}

// CEdit
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"EDIT", u"", style, rect, parent, id);
}
void CEdit::SetSel(int start, int end, BOOL) {
  WindowRecord* r = Rec(this);
  if (auto* e = LineEdit(r)) {
    int len = static_cast<int>(e->text().size());
    // A negative start only removes the selection.
    if (start < 0) {
      e->deselect();
      return;
    }
    // A negative or too large end means the end of the text, so (0, -1) selects everything. Qt
    // takes a length instead of an end: (1, 3) in "hello" becomes setSelection(1, 2), which is
    // "el".
    if (end < 0 || end > len) end = len;
    e->setSelection(start, end - start);
  } else if (auto* m = MultiEdit(r)) {
    // textCursor() gives a copy; nothing shows until it is handed back by setTextCursor.
    QTextCursor c = m->textCursor();
    int len = static_cast<int>(m->toPlainText().size());
    if (start < 0) {
      c.clearSelection();
    } else {
      c.setPosition(std::min(start, len));
      // The first setPosition put both ends at the start; KeepAnchor moves only the other end, and
      // that makes the selection.
      c.setPosition(end < 0 || end > len ? len : end, QTextCursor::KeepAnchor);
    }
    m->setTextCursor(c);
  }
}
void CEdit::GetSel(int& start, int& end) const {
  WindowRecord* r = Rec(this);
  // Both stay 0 when there is no edit behind the object.
  start = end = 0;
  if (auto* e = LineEdit(r)) {
    if (e->hasSelectedText()) {
      start = e->selectionStart();
      end = e->selectionEnd();
    } else {
      // QLineEdit gives -1 for the selection's start when nothing is selected, so the caret's
      // place is returned for both ends.
      start = end = e->cursorPosition();
    }
  } else if (auto* m = MultiEdit(r)) {
    start = m->textCursor().selectionStart();
    end = m->textCursor().selectionEnd();
  }
}
void CEdit::ReplaceSel(LPCWSTR text, BOOL) {
  WindowRecord* r = Rec(this);
  // A null text counts as empty, which deletes the selection. Without a selection the text goes in
  // at the caret.
  QString t = ToQ(text ? text : u"");
  if (auto* e = LineEdit(r))
    e->insert(t);
  else if (auto* m = MultiEdit(r))
    m->insertPlainText(t);
}
void CEdit::SetReadOnly(BOOL readOnly) {
  WindowRecord* r = Rec(this);
  if (!r) return;
  // The style bit in the record is kept in step with the widget, so code that reads the style sees
  // the present state.
  r->style = readOnly ? (r->style | ES_READONLY) : (r->style & ~ES_READONLY);
  if (auto* e = LineEdit(r))
    e->setReadOnly(readOnly);
  else if (auto* m = MultiEdit(r))
    m->setReadOnly(readOnly);
}
// Reaches single-line edits only. A limit of 0 restores 32767, and large values are cut to
// 0x7FFFFFFE so that the conversion to int does not turn negative.
void CEdit::SetLimitText(UINT max) {
  if (auto* e = LineEdit(Rec(this)))
    e->setMaxLength(max == 0 ? 32767 : static_cast<int>(std::min<UINT>(max, 0x7FFFFFFE)));
}
int CEdit::GetLineCount() const {
  WindowRecord* r = Rec(this);
  // Counts paragraphs, not the lines that wrapping makes of them. A single-line edit counts as 1,
  // and an object without a window as 0.
  if (auto* m = MultiEdit(r)) return m->document()->blockCount();
  return r ? 1 : 0;
}
// Removes the selected text, not the whole content; CRichEditCtrl::Clear, by contrast, empties the
// control.
void CEdit::Clear() { ReplaceSel(u""); }

// CStatic
BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"STATIC", text, style, rect, parent, id);
}
// Decodes an image file held in memory and passes one of its frames on to SetImage. Data that
// yields no frame ends in a null image, which SetImage answers with FALSE.
BOOL CStatic::SetImageData(const BYTE* data, std::size_t size) {
  WindowRecord* r = Rec(this);
  auto* l = r ? qobject_cast<QLabel*>(r->widget.data()) : nullptr;
  if (!l || !data) return FALSE;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  const DWORD type = r->style & SS_TYPEMASK;
  // An icon file holds several sizes: a static shows the standard 32 x 32 one when there is one.
  QImage img, first;
  do {
    QImage frame = reader.read();
    if (frame.isNull()) break;
    // The first frame is the fallback. An icon file with 16, 32 and 48 pixel frames stops at the
    // second for an SS_ICON static; without a 32 x 32 frame, or for another type, the first is
    // used.
    if (first.isNull()) first = frame;
    if (type == SS_ICON && frame.size() == QSize(32, 32)) img = frame;
  } while (img.isNull() && reader.jumpToNextImage());
  if (img.isNull()) img = first;
  return SetImage(img);
}

BOOL CStatic::SetImage(const QImage& image) {
  WindowRecord* r = Rec(this);
  auto* l = r ? qobject_cast<QLabel*>(r->widget.data()) : nullptr;
  // A null image is refused and the old picture stays, so SetIcon clears the label itself.
  if (!l || image.isNull()) return FALSE;
  l->setPixmap(QPixmap::fromImage(image));
  // Icon and bitmap statics take the size of their image, as the platform sizes them.
  const DWORD type = r->style & SS_TYPEMASK;
  if ((type == SS_ICON || type == SS_BITMAP) && !(r->style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)))
    l->resize(image.size());
  return TRUE;
}

// Returns the icon set before, through ExchangeIcon. An icon that gives no image empties the label
// but is still remembered as the current one.
HICON CStatic::SetIcon(HICON icon) {
  WindowRecord* r = Rec(this);
  auto* l = r ? qobject_cast<QLabel*>(r->widget.data()) : nullptr;
  if (l == nullptr) return nullptr;
  const QImage image = korvel::ui::IconImage(icon);
  if (image.isNull())
    l->setPixmap(QPixmap());
  else
    SetImage(image);
  return ExchangeIcon(l, icon);
}
HICON CStatic::GetIcon() const {
  WindowRecord* r = Rec(this);
  return r ? IconOf(r->widget.data()) : nullptr;
}

// CComboBox
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"COMBOBOX", u"", style, rect, parent, id);
}
int CComboBox::AddString(LPCWSTR text) {
  WindowRecord* r = Rec(this);
  QComboBox* c = Combo(r);
  if (!c) return CB_ERR;
  QString t = ToQ(text ? text : u"");
  // With CBS_SORT the text's place comes from the entries already there, otherwise it goes to the
  // end. The returned index is the only sure way to find the new entry.
  int at = (r->style & CBS_SORT) ? SortedPosition(c->count(), t, [c](int i) { return c->itemText(i); }) : c->count();
  Quiet q(r);
  c->insertItem(at, t);
  // Qt selects the first item put into an empty combo box that cannot be edited, so that choice is
  // taken back.
  if (c->count() == 1 && !c->isEditable()) c->setCurrentIndex(-1);  // no selection until one is made
  return at;
}
int CComboBox::InsertString(int index, LPCWSTR text) {
  WindowRecord* r = Rec(this);
  QComboBox* c = Combo(r);
  if (!c || index > c->count()) return CB_ERR;
  // A negative index appends, and CBS_SORT is not looked at here. An index equal to the count is
  // still allowed and appends too.
  int at = index < 0 ? c->count() : index;
  Quiet q(r);
  // Remembered before inserting, because Qt may select something by itself; only the state of
  // having no selection has to be restored.
  int cur = c->currentIndex();
  c->insertItem(at, ToQ(text ? text : u""));
  if (cur < 0) c->setCurrentIndex(-1);
  return at;
}
int CComboBox::DeleteString(UINT index) {
  WindowRecord* r = Rec(this);
  QComboBox* c = Combo(r);
  // The index is unsigned, so a negative number passed by a caller becomes very large and fails
  // this test. On success the number of entries left is returned, not the index.
  if (!c || index >= static_cast<UINT>(c->count())) return CB_ERR;
  Quiet q(r);
  c->removeItem(static_cast<int>(index));
  return c->count();
}
void CComboBox::ResetContent() {
  WindowRecord* r = Rec(this);
  if (QComboBox* c = Combo(r)) {
    Quiet q(r);
    c->clear();
    // The edit field is emptied as well, so no text of a removed entry is left in it.
    if (c->lineEdit()) c->lineEdit()->clear();
  }
}
int CComboBox::GetCount() const {
  QComboBox* c = Combo(Rec(this));
  return c ? c->count() : CB_ERR;
}
int CComboBox::GetCurSel() const {
  QComboBox* c = Combo(Rec(this));
  return c && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
// The buffer has no length to check against: it must have room for GetLBTextLen() characters and
// the closing zero. With a null buffer only the length is returned.
int CComboBox::GetLBText(int index, LPWSTR buffer) const {
  std::u16string t = GetLBText(index);
  QComboBox* c = Combo(Rec(this));
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  if (buffer) {
    std::copy(t.begin(), t.end(), buffer);
    buffer[t.size()] = 0;
  }
  return static_cast<int>(t.size());
}
void CComboBox::GetLBText(int index, std::u16string& text) const { text = GetLBText(index); }
std::u16string CComboBox::GetLBText(int index) const {
  QComboBox* c = Combo(Rec(this));
  // An index outside the list gives an empty string, the same as an entry without text;
  // GetLBTextLen tells the two apart by CB_ERR.
  return c && index >= 0 && index < c->count() ? FromQ(c->itemText(index)) : std::u16string();
}
int CComboBox::GetLBTextLen(int index) const {
  QComboBox* c = Combo(Rec(this));
  return c && index >= 0 && index < c->count() ? static_cast<int>(c->itemText(index).size()) : CB_ERR;
}
DWORD_PTR CComboBox::GetItemData(int index) const {
  QComboBox* c = Combo(Rec(this));
  // 0 stands for an entry without data, for a bad index and for a missing control alike.
  return c && index >= 0 && index < c->count() ? static_cast<DWORD_PTR>(c->itemData(index).toULongLong()) : 0;
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  QComboBox* c = Combo(Rec(this));
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  c->setItemData(index, QVariant::fromValue<qulonglong>(data));
  return 0;
}
int CComboBox::FindString(int startAfter, LPCWSTR text) const {
  QComboBox* c = Combo(Rec(this));
  return c ? FindIn(c->count(), startAfter, ToQ(text ? text : u""), false, [c](int i) { return c->itemText(i); })
           : CB_ERR;
}
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const {
  QComboBox* c = Combo(Rec(this));
  return c ? FindIn(c->count(), startAfter, ToQ(text ? text : u""), true, [c](int i) { return c->itemText(i); })
           : CB_ERR;
}
int CComboBox::SelectString(int startAfter, LPCWSTR text) {
  // Takes the first entry that begins with the text, ignoring case. When there is none the present
  // selection is kept.
  int i = FindString(startAfter, text);
  if (i != CB_ERR) SetCurSel(i);
  return i;
}
BOOL CComboBox::GetDroppedState() const {
  QComboBox* c = Combo(Rec(this));
  return c && c->view() && c->view()->isVisible() ? TRUE : FALSE;
}
void CComboBox::ShowDropDown(BOOL show) {
  if (QComboBox* c = Combo(Rec(this))) show ? c->showPopup() : c->hidePopup();
}

// CListBox
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"LISTBOX", u"", style, rect, parent, id);
}
int CListBox::AddString(LPCWSTR text) {
  WindowRecord* r = Rec(this);
  QListWidget* l = List(r);
  if (!l) return LB_ERR;
  QString t = ToQ(text ? text : u"");
  // Works like the combo box: the sorted place with LBS_SORT, otherwise the end.
  int at =
      (r->style & LBS_SORT) ? SortedPosition(l->count(), t, [l](int i) { return l->item(i)->text(); }) : l->count();
  Quiet q(r);
  l->insertItem(at, t);
  return at;
}
int CListBox::InsertString(int index, LPCWSTR text) {
  WindowRecord* r = Rec(this);
  QListWidget* l = List(r);
  if (!l || index > l->count()) return LB_ERR;
  // A negative index appends; LBS_SORT plays no part here.
  int at = index < 0 ? l->count() : index;
  Quiet q(r);
  l->insertItem(at, ToQ(text ? text : u""));
  return at;
}
int CListBox::DeleteString(UINT index) {
  WindowRecord* r = Rec(this);
  QListWidget* l = List(r);
  if (!l || index >= static_cast<UINT>(l->count())) return LB_ERR;
  Quiet q(r);
  // takeItem removes the row and hands the item over to the caller, so it has to be deleted here.
  delete l->takeItem(static_cast<int>(index));
  return l->count();
}
void CListBox::ResetContent() {
  WindowRecord* r = Rec(this);
  if (QListWidget* l = List(r)) {
    Quiet q(r);
    l->clear();
  }
}
int CListBox::GetCount() const {
  QListWidget* l = List(Rec(this));
  return l ? l->count() : LB_ERR;
}
// Goes through ControlDefProc, which answers LB_ERR when the current row is not selected.
int CListBox::GetCurSel() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
int CListBox::GetSel(int index) const {
  QListWidget* l = List(Rec(this));
  return l && index >= 0 && index < l->count() ? (l->item(index)->isSelected() ? 1 : 0) : LB_ERR;
}
int CListBox::SetSel(int index, BOOL select) {
  WindowRecord* r = Rec(this);
  QListWidget* l = List(r);
  if (!l || index >= l->count()) return LB_ERR;
  Quiet q(r);
  // A negative index selects or deselects all rows. An index past the end has been refused above,
  // so the other branch has a valid row.
  if (index < 0) {
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
  } else {
    l->item(index)->setSelected(select);
  }
  return 0;
}
int CListBox::GetSelCount() const {
  QListWidget* l = List(Rec(this));
  return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}
int CListBox::GetText(int index, LPWSTR buffer) const {
  QListWidget* l = List(Rec(this));
  // The buffer must have room for GetTextLen() characters and a closing zero; a null buffer asks
  // only for the length.
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  std::u16string t = FromQ(l->item(index)->text());
  if (buffer) {
    std::copy(t.begin(), t.end(), buffer);
    buffer[t.size()] = 0;
  }
  return static_cast<int>(t.size());
}
void CListBox::GetText(int index, std::u16string& text) const {
  QListWidget* l = List(Rec(this));
  text = l && index >= 0 && index < l->count() ? FromQ(l->item(index)->text()) : std::u16string();
}
int CListBox::GetTextLen(int index) const {
  QListWidget* l = List(Rec(this));
  return l && index >= 0 && index < l->count() ? static_cast<int>(l->item(index)->text().size()) : LB_ERR;
}
DWORD_PTR CListBox::GetItemData(int index) const {
  QListWidget* l = List(Rec(this));
  return l && index >= 0 && index < l->count()
             ? static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong())
             : 0;
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
  QListWidget* l = List(Rec(this));
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  // The same role that OwnerDrawDelegate reads, so this number reaches DrawItem and MeasureItem as
  // itemData.
  l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
  return 0;
}
int CListBox::FindString(int startAfter, LPCWSTR text) const {
  QListWidget* l = List(Rec(this));
  return l ? FindIn(l->count(), startAfter, ToQ(text ? text : u""), false, [l](int i) { return l->item(i)->text(); })
           : LB_ERR;
}
int CListBox::FindStringExact(int startAfter, LPCWSTR text) const {
  QListWidget* l = List(Rec(this));
  return l ? FindIn(l->count(), startAfter, ToQ(text ? text : u""), true, [l](int i) { return l->item(i)->text(); })
           : LB_ERR;
}
int CListBox::SelectString(int startAfter, LPCWSTR text) {
  // Picks by beginning, not by whole text: "Re" selects the first entry after startAfter that
  // starts so. Nothing changes when none is found.
  int i = FindString(startAfter, text);
  if (i != LB_ERR) SetCurSel(i);
  return i;
}
int CListBox::GetTopIndex() const {
  QListWidget* l = List(Rec(this));
  if (!l) return LB_ERR;
  // Asks for the item in the upper left corner of the visible area. An empty list has none there
  // and gives 0, while a missing control gives LB_ERR.
  QListWidgetItem* it = l->itemAt(0, 0);
  return it ? l->row(it) : 0;
}
int CListBox::SetTopIndex(int index) {
  QListWidget* l = List(Rec(this));
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
  return 0;
}

// The default passes the work to the parent, with the control's id as wParam and the structure's
// address as lParam. A derived class overrides this to draw the rows itself.
void CListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_DRAWITEM, item->CtlID, reinterpret_cast<LPARAM>(item));
}
// The parent writes its answer into the same structure. Whatever it leaves alone keeps the width
// and line height that sizeHint filled in.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MEASUREITEM, item->CtlID, reinterpret_cast<LPARAM>(item));
}

// CScrollBar: the Windows range end and page live beside the Qt bar, whose own range is the positions.
namespace {
// Scroll bars are registered as Generic, so the widget's class is the test here.
QScrollBar* Bar(const CWnd* w) {
  WindowRecord* r = Rec(w);
  return r ? qobject_cast<QScrollBar*>(r->widget.data()) : nullptr;
}
// The range as Windows counts it: max is the last unit of the content and page the part shown at
// once, so the thumb cannot reach max when page is more than 1.
struct ScrollState {
  int min, max, page;
};
ScrollState StateOf(const QScrollBar* b) {
  const QVariant max = b->property("korvel.scrollMax"), page = b->property("korvel.scrollPage");
  // Before SetScrollInfo has stored its numbers they are worked out from the Qt bar. With
  // positions 0 to 99 and a page step of 10 that gives max 108, and LastPosition leads back to 108
  // - 9 = 99.
  if (!max.isValid()) return {b->minimum(), b->maximum() + std::max(b->pageStep() - 1, 0), b->pageStep()};
  return {b->minimum(), max.toInt(), page.toInt()};
}
// The last position at which a full page is still shown: 0 to 99 with page 10 ends at 90. A page
// of 0 or 1 takes nothing off, and the result does not fall below min.
int LastPosition(const ScrollState& s) { return std::max(s.min, s.max - std::max(s.page - 1, 0)); }
}  // namespace

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"SCROLLBAR", u"", style, rect, parent, id);
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
  QScrollBar* b = Bar(this);
  if (!b || !info) return FALSE;
  // Starts from the present state, so the parts that fMask does not name keep their values.
  ScrollState s = StateOf(b);
  if (info->fMask & SIF_RANGE) {
    // Checked before anything is stored, so a refused range leaves the bar as it was.
    if (info->nMin > info->nMax) return FALSE;
    s.min = info->nMin;
    s.max = info->nMax;
  }
  // Counted in 64 bits because a range across all ints has 4294967296 units, more than an int
  // holds.
  const long long size = static_cast<long long>(s.max) - s.min + 1;
  if (info->fMask & SIF_PAGE) s.page = static_cast<int>(std::min<long long>(info->nPage, size));
  // Needed even if no page was passed: when the range shrinks to 0 to 9, an old page of 50 has to
  // come down to 10.
  s.page = static_cast<int>(std::clamp<long long>(s.page, 0, size));
  // Taken before setRange, which may move the value by itself.
  const int pos = (info->fMask & SIF_POS) ? info->nPos : b->value();
  // These two hold what the Qt bar cannot, since its own maximum is the last position. They have
  // to be written together with the range, because StateOf trusts them over the bar once they
  // exist.
  b->setProperty("korvel.scrollMax", s.max);
  b->setProperty("korvel.scrollPage", s.page);
  b->setRange(s.min, LastPosition(s));
  b->setPageStep(s.page);
  b->setValue(std::clamp(pos, s.min, LastPosition(s)));
  // Only with this flag is the enabled state touched, in both directions: the bar is greyed when
  // the page covers the whole range and works again when it no longer does.
  if (info->fMask & SIF_DISABLENOSCROLL) b->setEnabled(size > s.page && s.max > s.min);
  if (redraw) b->update();
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const {
  QScrollBar* b = Bar(this);
  if (!b || !info) return FALSE;
  const ScrollState s = StateOf(b);
  // Overwrites the caller's mask with the fields asked for. Fields outside the mask are not
  // written.
  info->fMask = mask;
  if (mask & SIF_RANGE) info->nMin = s.min, info->nMax = s.max;
  if (mask & SIF_PAGE) info->nPage = static_cast<UINT>(s.page);
  if (mask & SIF_POS) info->nPos = b->value();
  // The place of the handle while it is dragged, which can run ahead of the value when tracking is
  // off.
  if (mask & SIF_TRACKPOS) info->nTrackPos = b->sliderPosition();
  return TRUE;
}
int CScrollBar::SetScrollPos(int pos, BOOL redraw) {
  QScrollBar* b = Bar(this);
  if (!b) return 0;
  const int old = b->value();
  // The Qt range already leaves out the page, so its maximum is the right limit here.
  b->setValue(std::clamp(pos, b->minimum(), b->maximum()));
  if (redraw) b->update();
  return old;
}
int CScrollBar::GetScrollPos() const {
  QScrollBar* b = Bar(this);
  return b ? b->value() : 0;
}
void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
  QScrollBar* b = Bar(this);
  // Without a bar both ends are reported as 0. The end given is the Windows one, not the last
  // position.
  const ScrollState s = b ? StateOf(b) : ScrollState{0, 0, 0};
  if (minPos) *minPos = s.min;
  if (maxPos) *maxPos = s.max;
}

// CSliderCtrl
BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"msctls_trackbar32", u"", style, rect, parent, id);
}
int CSliderCtrl::GetPos() const {
  QSlider* s = Slider(Rec(this));
  return s ? s->value() : 0;
}
void CSliderCtrl::SetPos(int pos) {
  WindowRecord* r = Rec(this);
  if (QSlider* s = Slider(r)) {
    // valueChanged is connected to the parent's scroll notices, so the program's own change is
    // made under the guard. UserMoveSlider sets the value without it.
    Quiet q(r);
    s->setValue(pos);
  }
}
void CSliderCtrl::SetRange(int minVal, int maxVal, BOOL) {
  WindowRecord* r = Rec(this);
  if (QSlider* s = Slider(r)) {
    // Narrowing the range can push the value to a new limit and so fire valueChanged; the guard
    // therefore belongs here too.
    Quiet q(r);
    s->setRange(minVal, maxVal);
  }
}
void CSliderCtrl::GetRange(int& minVal, int& maxVal) const {
  QSlider* s = Slider(Rec(this));
  minVal = s ? s->minimum() : 0;
  maxVal = s ? s->maximum() : 0;
}
int CSliderCtrl::GetRangeMin() const {
  QSlider* s = Slider(Rec(this));
  return s ? s->minimum() : 0;
}
int CSliderCtrl::GetRangeMax() const {
  QSlider* s = Slider(Rec(this));
  return s ? s->maximum() : 0;
}
void CSliderCtrl::SetTicFreq(int freq) {
  if (QSlider* s = Slider(Rec(this))) s->setTickInterval(freq);
}
int CSliderCtrl::SetPageSize(int size) {
  QSlider* s = Slider(Rec(this));
  if (!s) return 0;
  // Read before the change, as the method returns the former size. SetLineSize does the same for
  // the single step.
  int old = s->pageStep();
  s->setPageStep(size);
  return old;
}
int CSliderCtrl::SetLineSize(int size) {
  QSlider* s = Slider(Rec(this));
  if (!s) return 0;
  int old = s->singleStep();
  s->setSingleStep(size);
  return old;
}

// CProgressCtrl
BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"msctls_progress32", u"", style, rect, parent, id);
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  if (QProgressBar* p = Progress(Rec(this))) p->setRange(lower, upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  QProgressBar* p = Progress(Rec(this));
  lower = p ? p->minimum() : 0;
  upper = p ? p->maximum() : 0;
}
int CProgressCtrl::SetPos(int pos) {
  QProgressBar* p = Progress(Rec(this));
  if (!p) return 0;
  int old = p->value();
  // QProgressBar ignores a value outside its range and would keep the old one, so the position is
  // brought to the nearest end first.
  p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
  return old;
}
int CProgressCtrl::GetPos() const {
  QProgressBar* p = Progress(Rec(this));
  return p ? p->value() : 0;
}
// Returns the position before the move, as SetPos does; the sum is limited there.
int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }
int CProgressCtrl::SetStep(int step) {
  WindowRecord* r = Rec(this);
  if (!r || !r->widget) return 0;
  // QProgressBar has no step of its own, so it is kept as a property of the widget. Until one is
  // set it counts as 10, and StepIt must use the same number.
  int old = r->widget->property("korvel.step").isValid() ? r->widget->property("korvel.step").toInt() : 10;
  r->widget->setProperty("korvel.step", step);
  return old;
}
int CProgressCtrl::StepIt() {
  WindowRecord* r = Rec(this);
  QProgressBar* p = Progress(r);
  if (!p) return 0;
  int step = p->property("korvel.step").isValid() ? p->property("korvel.step").toInt() : 10;
  int old = p->value();
  // In a range of 0 to 100, position 95 with a step of 10 gives 105 and starts again at 5.
  // Reaching 100 exactly does not wrap. A negative step is stopped at the minimum by the clamp
  // below.
  int next = old + step;
  // Stepping past the end starts again at the beginning, as on Windows.
  if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
  p->setValue(std::clamp(next, p->minimum(), p->maximum()));
  return old;
}

// CSpinButtonCtrl
BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"msctls_updown32", u"", style, rect, parent, id);
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  WindowRecord* r = Rec(this);
  if (!r) return nullptr;
  // The buddy is kept as a handle and turned back into a window at each use. Setting it does not
  // write the position into it; SetPos32 or a spin does.
  CWnd* old = CWnd::FromHandle(r->buddy);
  r->buddy = buddy ? buddy->m_hWnd : nullptr;
  return old;
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  WindowRecord* r = Rec(this);
  return r ? CWnd::FromHandle(r->buddy) : nullptr;
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  // Either end may be the larger. The position is not moved into the new range here but the next
  // time it is set, spun or read from the buddy.
  if (UpDownWidget* u = UpDown(Rec(this))) u->lower = lower, u->upper = upper;
}
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  UpDownWidget* u = UpDown(Rec(this));
  lower = u ? u->lower : 0;
  upper = u ? u->upper : 0;
}
int CSpinButtonCtrl::SetPos32(int pos) {
  WindowRecord* r = Rec(this);
  UpDownWidget* u = UpDown(r);
  if (!u) return 0;
  int old = u->pos;
  // std::clamp needs its limits in order, so they are sorted first: with the starting range of 100
  // to 0, a position of 150 becomes 100.
  u->pos = std::clamp(pos, std::min(u->lower, u->upper), std::max(u->lower, u->upper));
  // Written even if the position stays the same, so text typed into the buddy is replaced by the
  // number.
  if ((r->style & UDS_SETBUDDYINT) && r->buddy) {
    if (CWnd* buddy = CWnd::FromHandle(r->buddy)) buddy->SetWindowText(FromQ(QString::number(u->pos)));
  }
  return old;
}
// Although const, it can update the stored position from the buddy. `error` reports a missing
// control or a buddy whose text is no number.
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
  WindowRecord* r = Rec(this);
  UpDownWidget* u = UpDown(r);
  if (error) *error = u ? FALSE : TRUE;
  if (!u) return 0;
  if ((r->style & UDS_SETBUDDYINT) && r->buddy) {
    // The position is what the buddy shows, as the user may have typed there.
    if (CWnd* buddy = CWnd::FromHandle(r->buddy)) {
      bool ok = false;
      // Spaces around the number and thousands commas are taken off first, so " 1,250 " reads as
      // 1250.
      int v = ToQ(buddy->GetWindowText()).trimmed().remove(u',').toInt(&ok);
      // The typed number is limited to the range, but the buddy's text is not corrected. If it
      // cannot be read, the last known position is returned.
      if (ok) u->pos = std::clamp(v, std::min(u->lower, u->upper), std::max(u->lower, u->upper));
      if (error && !ok) *error = TRUE;
    }
  }
  return u->pos;
}

// CTabCtrl
BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"SysTabControl32", u"", style, rect, parent, id);
}
int CTabCtrl::InsertItem(int index, LPCWSTR text) {
  WindowRecord* r = Rec(this);
  QTabBar* t = Tabs(r);
  if (!t) return -1;
  Quiet q(r);
  // An index past the end appends and a negative one goes to the front, so the returned index can
  // differ from the one asked for.
  return t->insertTab(std::clamp(index, 0, t->count()), ToQ(text ? text : u""));
}
BOOL CTabCtrl::DeleteItem(int index) {
  WindowRecord* r = Rec(this);
  QTabBar* t = Tabs(r);
  if (!t || index < 0 || index >= t->count()) return FALSE;
  // Removing the current tab makes Qt choose another, so the change is made under the guard.
  Quiet q(r);
  t->removeTab(index);
  return TRUE;
}
BOOL CTabCtrl::DeleteAllItems() {
  WindowRecord* r = Rec(this);
  QTabBar* t = Tabs(r);
  if (!t) return FALSE;
  Quiet q(r);
  while (t->count()) t->removeTab(0);
  return TRUE;
}
int CTabCtrl::GetItemCount() const {
  QTabBar* t = Tabs(Rec(this));
  return t ? t->count() : 0;
}
int CTabCtrl::GetCurSel() const {
  QTabBar* t = Tabs(Rec(this));
  return t ? t->currentIndex() : -1;
}
// Changes the tab without TCN_SELCHANGING, so the parent cannot refuse. Returns the former index,
// or -1 if the control is missing or the index is bad.
int CTabCtrl::SetCurSel(int index) {
  WindowRecord* r = Rec(this);
  QTabBar* t = Tabs(r);
  if (!t || index < 0 || index >= t->count()) return -1;
  int old = t->currentIndex();
  Quiet q(r);
  t->setCurrentIndex(index);
  return old;
}
std::u16string CTabCtrl::GetItemText(int index) const {
  QTabBar* t = Tabs(Rec(this));
  return t && index >= 0 && index < t->count() ? FromQ(t->tabText(index)) : std::u16string();
}
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const {
  TabControl* t = TabCtl(Rec(this));
  if (!t || !rect) return;
  // With a tab row of 23 pixels `top` is 26, so {0, 0, 200, 150} shrinks to the display area {4,
  // 26, 196, 146}. With `larger` the same amounts go the other way, from a display area to the
  // control around it.
  const int top = t->RowHeight() + TabControl::kBelowTabs, side = TabControl::kSide, bottom = TabControl::kBottom;
  if (larger)
    rect->top -= top, rect->left -= side, rect->right += side, rect->bottom += bottom;
  else
    rect->top += top, rect->left += side, rect->right -= side, rect->bottom -= bottom;
}

// CRichEditCtrl
BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(this, u"RichEdit20W", u"", style, rect, parent, id);
}
void CRichEditCtrl::AppendLine(const std::u16string& text, COLORREF color, bool bold) {
  QTextEdit* t = Rich(Rec(this));
  if (!t) return;
  // A cursor of its own is used, so the user's caret and selection are not used for writing.
  QTextCursor c(t->document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setForeground(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  // The break goes before the new line and not behind it, so the first line has no empty one above
  // it and the text does not end in one.
  if (!t->document()->isEmpty()) c.insertBlock();
  c.insertText(ToQ(text), f);
  // Scrolls to the widget's own caret, not to `c`. That caret moves along with added text while it
  // stands at the end.
  t->ensureCursorVisible();
}
void CRichEditCtrl::SetReadOnly(BOOL readOnly) {
  if (QTextEdit* t = Rich(Rec(this))) t->setReadOnly(readOnly);
}
int CRichEditCtrl::GetLineCount() const {
  QTextEdit* t = Rich(Rec(this));
  // Counts paragraphs. An empty document still has one, so 0 is only given when the control is
  // missing.
  return t ? t->document()->blockCount() : 0;
}
int CRichEditCtrl::GetFirstVisibleLine() const {
  QTextEdit* t = Rich(Rec(this));
  // The paragraph under the upper left corner of the visible area, counted from 0.
  return t ? t->cursorForPosition(QPoint(0, 0)).blockNumber() : 0;
}
BOOL CRichEditCtrl::LineScroll(int lines) {
  QTextEdit* t = Rich(Rec(this));
  if (!t) return FALSE;
  // Moves by paragraphs and stops at the ends: with 10 of them, 8 at the top and 5 to go, the
  // target is 9. Negative numbers scroll back.
  const int target = std::clamp(GetFirstVisibleLine() + lines, 0, std::max(0, t->document()->blockCount() - 1));
  const QTextBlock block = t->document()->findBlockByNumber(target);
  const qreal top = t->document()->documentLayout()->blockBoundingRect(block).top();
  // The vertical bar of a QTextEdit counts pixels of the document, so the top edge of the
  // paragraph can serve as its value; the bar limits it to its own range.
  t->verticalScrollBar()->setValue(static_cast<int>(top));
  return TRUE;
}
void CRichEditCtrl::Clear() {
  if (QTextEdit* t = Rich(Rec(this))) t->clear();
}
