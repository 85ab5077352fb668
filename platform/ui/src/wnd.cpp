/*
 * Maps handles, messages and message maps onto Qt widgets through a table of window records.
 * Dispatch turns a handle into its object with FromHandle and calls WindowProc, which tries the
 * class's message map and falls back to DefWindowProc, working on the record and the widget.
 * Posted messages and sends from other threads join the same path after a hop through the
 * dispatcher object on the UI thread. The record table has no lock and belongs to the UI thread,
 * while the live-handle set is guarded by a mutex. A window ends either by DestroyWindow, which
 * unregisters the handles before the widget goes, or by Qt deleting the widget, whose destroyed
 * signal unregisters it.
 */
#include "platform/ui/wnd.h"

#include "platform/ui/taborder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "handover.h"
#include "host.h"
#include "keyboard.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/image.h"
#include "platform/ui/msgbox.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// The dispatcher casts an event to PostedMessage on this value alone, so no other event sent to
// that object may use the same number.
const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x4B1);

// Made by the posting thread and handed over through Qt's queue (handover.h); deleted on the user-interface
// thread, delivered or not.
struct PostedMessage : QEvent {
  PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l)
      : QEvent(kPostedMessage), hWnd(h), message(m), wParam(w), lParam(l) {}
  // Runs for events that Qt discards unprocessed as well, so the mark set in PostMessage finds its
  // counterpart on that way too.
  ~PostedMessage() override { MarkTakenOver(this); }
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Receives posted messages on the UI thread.
class Dispatcher : public QObject {
 public:
  // The handle is resolved here, not when the message was posted. If the window went while the
  // message was queued, Dispatch finds no record and the message ends without effect.
  bool event(QEvent* e) override {
    // Marked before the type is tested, because calls queued by SendMessage and CWithdrawableSend
    // arrive here as well, as Qt's own call events that QObject::event runs below.
    MarkTakenOver(e);
    if (e->type() == kPostedMessage) {
      auto* m = static_cast<PostedMessage*>(e);
      Dispatch(m->hWnd, m->message, m->wParam, m->lParam);
      return true;
    }
    return QObject::event(e);
  }
};

// This module's shortcut to the process's state.
std::atomic<ProcessState*> g_state{nullptr};
// The state's address is stored as a number under this property of the application object. A
// module whose own g_state is still empty finds the shared state by it.
const char* const kStateProperty = "korvel.ui.state";

// A handle is a number from RegisterWindow's counter and not an address, so it is compared and
// looked up but must not be dereferenced.
std::uintptr_t Key(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// Depth of notifications in progress: a window destroyed from inside one of its controls' signals must
// not delete the widget that is still emitting.
struct NotifyScope {
  // A counter rather than a flag, because notifications nest: a command handler may change another
  // control, which notifies in turn. DestroyWindow deletes the widget at once only when the count
  // is back to zero.
  NotifyScope() { ++EnsureState().notifyDepth; }
  ~NotifyScope() { --EnsureState().notifyDepth; }
};

// Each timer is released from its unique_ptr before the map is cleared, so clear() destroys empty
// pointers only and Qt deletes the timers later from the event loop.
void DropTimers(WindowRecord* rec) {
  for (auto& [id, timer] : rec->timers) {
    timer->stop();
    timer.release()->deleteLater();  // it may be the timer whose timeout runs now
  }
  rec->timers.clear();
}

// Reached from DestroyWindow and again from the widget's destroyed signal. Whichever comes second
// finds no entry and returns, so the object is told once.
void Unregister(std::uintptr_t key) {
  ProcessState* state = State();
  if (!state) return;
  auto it = state->records.find(key);
  if (it == state->records.end()) return;
  // The record leaves the table before any code of the object runs. A lookup made from
  // PostNcDestroy already finds nothing, while this local pointer keeps the record alive until the
  // end of the function.
  std::unique_ptr<WindowRecord> rec = std::move(it->second);
  state->records.erase(it);
  {
    std::lock_guard lock(state->handleMutex);
    state->liveHandles.erase(key);
  }
  DropTimers(rec.get());
  if (state->capture == rec->handle) state->capture = nullptr;  // a window that goes gives up the mouse
  CWnd* attached = rec->wnd;
  // The wrapper dies with the record at the end of this function. With its handle cleared, ~CWnd
  // returns early instead of looking for a window.
  if (rec->permanent) rec->permanent->m_hWnd = nullptr;
  if (attached && attached != rec->permanent.get()) {
    attached->m_hWnd = nullptr;
    // This must stay the last use of the attached object, since the call may have deleted it.
    attached->PostNcDestroy();  // may delete the object (modeless windows that own themselves)
  }
}

// Searches from the most derived class's map to the base, so a derived entry hides a base entry
// for the same message. With byCode, the code must be equal and the id must lie in the entry's
// range, both ends included: an entry for ids 100 to 110 takes 110 but not 111. An entry without a
// thunk ends a table.
const MessageMapEntry* FindEntry(const MessageMap* map, UINT message, UINT code, UINT id, bool byCode) {
  for (; map; map = map->base ? map->base() : nullptr) {
    for (const MessageMapEntry* e = map->entries; e && e->thunk; ++e) {
      if (e->message != message) continue;
      if (!byCode || (e->code == code && id >= e->idFirst && id <= e->idLast)) return e;
    }
    // A map that names itself as its base ends the walk here, which would otherwise go round for
    // ever.
    if (!map->base || map->base() == map) break;
  }
  return nullptr;
}

}  // namespace

// Gives WindowProc and Default access to the message an object is handling, kept in the object as
// number, wParam and lParam.
struct WindowAccess {
  static void SetCurrent(CWnd* w, UINT m, WPARAM wp, LPARAM lp) {
    w->m_currentMessage = m;
    w->m_currentWParam = wp;
    w->m_currentLParam = lp;
  }
  static void Current(const CWnd* w, UINT* m, WPARAM* wp, LPARAM* lp) {
    *m = w->m_currentMessage;
    *wp = w->m_currentWParam;
    *lp = w->m_currentLParam;
  }
};

// The length is passed along, so the view needs no terminating zero and zeros inside the text are
// kept.
QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
std::u16string FromQ(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

// Null until EnsureState has run in some module. That answer is not cached, so a later call looks
// at the application object again. The acquire load pairs with the release stores, so a thread
// that sees the pointer also sees the finished state behind it.
ProcessState* State() {
  if (ProcessState* s = g_state.load(std::memory_order_acquire)) return s;
  QCoreApplication* app = QCoreApplication::instance();
  QVariant v = app ? app->property(kStateProperty) : QVariant();
  if (!v.isValid()) return nullptr;
  auto* s = reinterpret_cast<ProcessState*>(v.value<quintptr>());
  g_state.store(s, std::memory_order_release);
  return s;
}

ProcessState& EnsureState() {
  if (ProcessState* s = State()) return *s;
  QCoreApplication* app = InitApplication();
  // Made once per process and kept until it ends: modules may still hold the pointer while it unloads.
  auto* s = new ProcessState;
  auto* dispatcher = new Dispatcher;
  // Qt demands that parent and child live in the same thread, so the dispatcher moves to the
  // application's thread before it becomes the application's child.
  dispatcher->moveToThread(app->thread());
  dispatcher->setParent(app);
  s->dispatcher.store(dispatcher);
  // The dispatcher dies with the application object while the state lives on. From then on
  // PostMessage returns FALSE and a send from another thread returns 0, instead of using a dead
  // receiver.
  QObject::connect(dispatcher, &QObject::destroyed, [s] { s->dispatcher.store(nullptr); });
  app->setProperty(kStateProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(s)));
  // Set before the two installers run, so a State() call made inside them finds this state rather
  // than starting a second one.
  g_state.store(s, std::memory_order_release);
  InstallProcessMessagePresenter();  // also when the program made the application object itself
  InstallHelpRouting();
  return *s;
}

// The pointer holds until the window is unregistered. New windows do not move it, because the
// table stores the record behind a unique_ptr. Any dispatched message may destroy the window, so
// callers look the record up again afterwards.
WindowRecord* Record(HWND hWnd) {
  ProcessState* state = State();
  if (!state) return nullptr;
  auto it = state->records.find(Key(hWnd));
  return it == state->records.end() ? nullptr : it->second.get();
}

// The widget carries its handle as a property. A widget waiting for its deferred deletion still
// has the property, but its handle is out of the table, so the answer is null.
WindowRecord* RecordOf(const QWidget* widget) {
  if (!widget) return nullptr;
  QVariant v = widget->property("korvel.hwnd");
  return v.isValid() ? Record(reinterpret_cast<HWND>(v.value<quintptr>())) : nullptr;
}

HWND HandleOf(const QWidget* widget) {
  WindowRecord* r = RecordOf(widget);
  return r ? r->handle : nullptr;
}

// Hands out 0x10000, 0x10004, 0x10008 and so on. Numbers of destroyed windows are not put back, so
// a stale handle does not come to mean a newer window.
WindowRecord* RegisterWindow(QWidget* widget, WindowKind kind, int id, DWORD style, DWORD exStyle, HWND parent) {
  ProcessState& state = EnsureState();
  auto rec = std::make_unique<WindowRecord>();
  std::uintptr_t key;
  {
    std::lock_guard lock(state.handleMutex);
    key = state.nextHandle;
    state.nextHandle += 4;
    state.liveHandles.insert(key);
  }
  rec->handle = reinterpret_cast<HWND>(key);
  rec->widget = widget;
  rec->kind = kind;
  rec->id = id;
  rec->style = style;
  rec->exStyle = exStyle;
  rec->parent = parent;
  widget->setProperty("korvel.hwnd", QVariant::fromValue<quintptr>(key));
  // The key is captured rather than the record, because the record may have gone long before the
  // widget does; Unregister then finds nothing to do.
  QObject::connect(widget, &QObject::destroyed, [key] { Unregister(key); });
  WindowRecord* raw = rec.get();
  state.records.emplace(key, std::move(rec));
  return raw;
}

// DestroyWindow relies on this order: read backwards, the list gives children before parents.
std::vector<WindowRecord*> RecordsUnder(QWidget* root) {
  std::vector<WindowRecord*> out;
  if (!root) return out;
  if (WindowRecord* r = RecordOf(root)) out.push_back(r);
  // Breadth first, so parents come before their children.
  std::vector<QWidget*> level{root};
  while (!level.empty()) {
    std::vector<QWidget*> next;
    for (QWidget* w : level) {
      for (QObject* o : w->children()) {
        if (auto* c = qobject_cast<QWidget*>(o)) {
          if (WindowRecord* r = RecordOf(c)) out.push_back(r);
          // Widgets without a record are walked through too, so controls inside plain Qt
          // containers are found.
          next.push_back(c);
        }
      }
    }
    level.swap(next);
  }
  return out;
}

// A window without an attached object is served by the wrapper that FromHandle makes, so its
// default processing still runs. The window may be gone when this returns.
LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandle(hWnd);
  if (!w) return 0;
  return w->WindowProc(message, wParam, lParam);
}

// The control's id goes into the low word and the code into the high word: id 5 with code 0x300
// arrives as 0x03000005. Both are cut to 16 bits.
void NotifyCommand(WindowRecord* control, UINT code) {
  if (!control || control->quiet > 0 || !control->parent) return;
  NotifyScope scope;
  Dispatch(control->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->id), static_cast<WORD>(code)),
           reinterpret_cast<LPARAM>(control->handle));
}

// Sender handle and id are filled in here, so a caller provides the code and whatever fields
// follow the common header. The handler's result comes back, as some notifications ask the parent
// a question.
LRESULT NotifyParent(WindowRecord* control, NMHDR* header) {
  if (!control || control->quiet > 0 || !control->parent) return 0;
  header->hwndFrom = control->handle;
  header->idFrom = static_cast<UINT_PTR>(control->id);
  NotifyScope scope;
  return Dispatch(control->parent, WM_NOTIFY, static_cast<WPARAM>(control->id), reinterpret_cast<LPARAM>(header));
}

void NotifyScroll(WindowRecord* control, UINT scrollCode, int pos) {
  if (!control || control->quiet > 0 || !control->parent) return;
  // The two kinds have opposite defaults: a slider is horizontal unless TBS_VERT is set, while the
  // others tested here are vertical unless UDS_HORZ is set.
  bool vertical =
      control->kind == WindowKind::Slider ? (control->style & TBS_VERT) != 0 : (control->style & UDS_HORZ) == 0;
  NotifyScope scope;
  Dispatch(control->parent, vertical ? WM_VSCROLL : WM_HSCROLL,
           MAKEWPARAM(static_cast<WORD>(scrollCode), static_cast<WORD>(pos)),
           reinterpret_cast<LPARAM>(control->handle));
}

// Gives the parent's WM_CTLCOLOR handler a scratch device context and reads back what it left
// there, instead of asking again for each paint. Without such a handler the control keeps its
// looks and no context is made.
void ApplyParentColors(HWND control) {
  WindowRecord* r = Record(control);
  CWnd* parent = r ? CWnd::FromHandle(r->parent) : nullptr;
  if (!parent || !parent->HasHandler(WM_CTLCOLOR) || !r->widget) return;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // An impossible colour serves as a marker: if it is still there after the call, the parent chose
  // no text colour. The font pointer taken next does the same for the font.
  dc.SetTextColor(CLR_INVALID);
  CFont* defaultFont = dc.GetCurrentFont();
  LRESULT brush = Dispatch(r->parent, WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(control));
  // The handler may have destroyed the control, so the earlier record pointer must not be used any
  // more.
  r = Record(control);
  if (!r) return;
  // The returned brush handle is the address of a CGdiObject. The cast yields null for a null
  // answer and for an object of another kind; both leave the background unset.
  auto* b = dynamic_cast<CBrush*>(static_cast<CGdiObject*>(reinterpret_cast<void*>(brush)));
  COLORREF background = b && !b->m_null ? b->m_color : CLR_NONE;
  COLORREF text = dc.GetTextColor() == CLR_INVALID ? CLR_NONE : dc.GetTextColor();
  if (text != CLR_NONE || background != CLR_NONE) CWnd::FromHandle(control)->SetControlColors(text, background);
  if (dc.GetCurrentFont() != defaultFont && dc.GetCurrentFont()->IsValid())
    r->widget->setFont(dc.GetCurrentFont()->GetQFont());
}

UINT CtlColorKind(HWND control) {
  WindowRecord* r = Record(control);
  if (!r) return CTLCOLOR_DLG;
  switch (r->kind) {
    case WindowKind::Edit:
    case WindowKind::Combo: return (r->style & ES_READONLY) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
    case WindowKind::ListBox: return CTLCOLOR_LISTBOX;
    // Plain and default push buttons are types 0 and 1. Check boxes, radio buttons and group boxes
    // have higher numbers and count as static, as on Windows.
    case WindowKind::Button: return ((r->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) ? CTLCOLOR_BTN : CTLCOLOR_STATIC;
    case WindowKind::Static: return CTLCOLOR_STATIC;
    default: return CTLCOLOR_DLG;
  }
}

}  // namespace korvel::ui

using korvel::ui::Record;
using korvel::ui::WindowKind;
using korvel::ui::WindowRecord;

void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// The result is built in a local first, so this rectangle may itself be one of the operands.
// (0,0,10,10) and (5,5,20,20) give (5,5,10,10); without overlap the result is all zero and the
// return value FALSE.
BOOL CRect::IntersectRect(const RECT& a, const RECT& b) {
  CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return FALSE;
  }
  *this = r;
  return TRUE;
}

// An empty operand is left out instead of stretching the result to its position: (0,0,0,0) with
// (5,5,10,10) gives (5,5,10,10), not (0,0,10,10).
BOOL CRect::UnionRect(const RECT& a, const RECT& b) {
  CRect ra(a), rb(b);
  if (ra.IsRectEmpty()) {
    *this = rb;
  } else if (rb.IsRectEmpty()) {
    *this = ra;
  } else {
    SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
  }
  return !IsRectEmpty();
}

// Asks the guarded handle set and not the record table, so worker threads may call it. For them
// the answer can be out of date as soon as the lock is released.
BOOL IsWindow(HWND hWnd) {
  korvel::ui::ProcessState* state = korvel::ui::State();
  if (!state) return FALSE;
  std::lock_guard lock(state->handleMutex);
  return state->liveHandles.count(korvel::ui::Key(hWnd)) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace korvel::ui;
  ProcessState* state = State();
  if (!state) return FALSE;
  // Held until the event is queued. Unregister needs the same mutex to remove a handle, so the
  // window is still registered at the moment of posting.
  std::lock_guard lock(state->handleMutex);
  QObject* d = state->dispatcher.load();
  if (!d || !state->liveHandles.count(Key(hWnd))) return FALSE;
  auto* posted = new PostedMessage(hWnd, message, wParam, lParam);
  // Marked before posting, because the UI thread may take the event up before postEvent has
  // returned here. From postEvent on the event belongs to Qt.
  MarkHandedOver(posted);
  QCoreApplication::postEvent(d, posted);
  return TRUE;
}

// On the UI thread this is a plain nested call. From elsewhere it blocks, so the UI thread must
// not be waiting for the sender at the same time, or neither gets on; CWithdrawableSend exists for
// a wait that can be given up.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace korvel::ui;
  if (IsUiThread()) return Dispatch(hWnd, message, wParam, lParam);
  // From another thread the sender waits until the UI thread has handled the message.
  ProcessState* state = State();
  QObject* d = state ? state->dispatcher.load() : nullptr;
  if (!d || !IsWindow(hWnd)) return 0;
  LRESULT result = 0;
  // Capturing the locals by reference works because the blocking connection keeps this stack frame
  // alive until the call has run. The marks on the result pair the write on the UI thread with the
  // read here.
  QMetaObject::invokeMethod(d, HandedOverCall([&] {
                              result = Dispatch(hWnd, message, wParam, lParam);
                              MarkHandedOver(&result);
                            }),
                            Qt::BlockingQueuedConnection);
  MarkTakenOver(&result);
  return result;
}

// The message's way: queued, taken up by the window's thread, handled; or withdrawn while still queued, or
// dropped when it could not be delivered.
struct CWithdrawableSend::State {
  // The last three stages are final and let Wait return. A message that is Taken can no longer be
  // withdrawn, since its handler may already be running.
  enum Stage { Queued, Taken, Handled, Withdrawn, Dropped };
  std::mutex mutex;
  std::condition_variable ended;
  Stage stage = Queued;
  LRESULT result = 0;

  // Answer and stage change under one lock, so a waiter that sees Handled also sees the result.
  // The notification follows after unlocking, so a woken thread does not run straight into a held
  // mutex.
  void End(Stage last, LRESULT answer = 0) {
    {
      std::lock_guard lock(mutex);
      result = answer;
      stage = last;
    }
    ended.notify_all();
  }
};

namespace {
// Carries a queued message to the window's thread; a message whose carrier goes without having delivered it
// (the event dropped unprocessed) ends as dropped, so that its sender does not wait for ever.
class SendCarrier {
 public:
  SendCarrier(std::shared_ptr<CWithdrawableSend::State> state, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
      : m_state(std::move(state)), m_hWnd(hWnd), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
  // Covers the event being thrown away with the application's queue, for example. A carrier that
  // ran Deliver stays silent, even when it found the message withdrawn.
  ~SendCarrier() {
    if (!m_delivered) m_state->End(CWithdrawableSend::State::Dropped);
  }
  // A copy that was destroyed undelivered would report the message as dropped while the original
  // was still queued.
  SendCarrier(const SendCarrier&) = delete;
  SendCarrier& operator=(const SendCarrier&) = delete;

  // Claims the message under the lock by going from Queued to Taken, so that either this or
  // Withdraw wins. The lock is released before dispatching, because the handler may run long and
  // End locks the same mutex.
  void Deliver() {
    m_delivered = true;
    {
      std::lock_guard lock(m_state->mutex);
      if (m_state->stage != CWithdrawableSend::State::Queued) return;
      m_state->stage = CWithdrawableSend::State::Taken;
    }
    m_state->End(CWithdrawableSend::State::Handled, korvel::ui::Dispatch(m_hWnd, m_message, m_wParam, m_lParam));
  }

 private:
  std::shared_ptr<CWithdrawableSend::State> m_state;
  HWND m_hWnd;
  UINT m_message;
  WPARAM m_wParam;
  LPARAM m_lParam;
  bool m_delivered = false;
};
}  // namespace

// On the UI thread the message is handled inside the constructor, so a later Wait returns at once.
// A window that does not exist ends as Dropped, also without waiting.
CWithdrawableSend::CWithdrawableSend(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    : m_pState(std::make_shared<State>()) {
  using namespace korvel::ui;
  if (IsUiThread()) {
    m_pState->End(State::Handled, Dispatch(hWnd, message, wParam, lParam));
    return;
  }
  ProcessState* process = korvel::ui::State();
  QObject* d = process ? process->dispatcher.load() : nullptr;
  if (!d || !IsWindow(hWnd)) {
    m_pState->End(State::Dropped);
    return;
  }
  // Shared, because the queued function object must be copyable while the carrier is not. When the
  // last copy goes, the carrier's destructor decides whether the message was dropped.
  auto carrier = std::make_shared<SendCarrier>(m_pState, hWnd, message, wParam, lParam);
  QMetaObject::invokeMethod(d, HandedOverCall([carrier] { carrier->Deliver(); }), Qt::QueuedConnection);
}

// Does not withdraw the message. A queued carrier holds its own share of the state, so it is still
// delivered after the sender's object has gone.
CWithdrawableSend::~CWithdrawableSend() = default;

// Returns true only for a handled message and leaves *result untouched otherwise. While the
// handler runs the stage is Taken, and the wait goes on until it ends.
bool CWithdrawableSend::Wait(LRESULT* result) {
  std::unique_lock lock(m_pState->mutex);
  m_pState->ended.wait(lock, [this] {
    return m_pState->stage == State::Handled || m_pState->stage == State::Withdrawn ||
           m_pState->stage == State::Dropped;
  });
  if (m_pState->stage != State::Handled) return false;
  if (result != nullptr) *result = m_pState->result;
  return true;
}

// Has an effect only while the message is queued. Once the UI thread has taken it up, this returns
// without a change and Wait still lasts until the handler is done.
void CWithdrawableSend::Withdraw() {
  {
    std::lock_guard lock(m_pState->mutex);
    if (m_pState->stage != State::Queued) return;
    m_pState->stage = State::Withdrawn;
  }
  m_pState->ended.notify_all();
}

// Only a to z are folded, so names that differ in those letters' case are one class. The first
// registration stands: a second one with the same name returns TRUE and changes nothing.
BOOL AfxRegisterClass(const WNDCLASS* wndClass) {
  if (!wndClass || !wndClass->lpszClassName || !*wndClass->lpszClassName) return FALSE;
  std::u16string key(wndClass->lpszClassName);
  for (auto& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  auto [it, added] = korvel::ui::EnsureState().windowClasses.try_emplace(std::move(key), *wndClass);
  // Points the record at the table's own key, which does not move in a std::map, so the caller's
  // name string may go after the call.
  if (added) it->second.lpszClassName = it->first.c_str();
  return TRUE;
}

// Answers from the registered classes alone. With a null wndClass it just tells whether the name
// is known; the name in the returned copy points into the table.
BOOL GetClassInfo(HINSTANCE, LPCWSTR className, WNDCLASS* wndClass) {
  korvel::ui::ProcessState* state = korvel::ui::State();
  if (!state || !className) return FALSE;
  std::u16string key(className);
  for (auto& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  auto it = state->windowClasses.find(key);
  if (it == state->windowClasses.end()) return FALSE;
  if (wndClass) *wndClass = it->second;
  return TRUE;
}

CWnd* CWnd::SetCapture() {
  korvel::ui::ProcessState& state = korvel::ui::EnsureState();
  HWND previous = state.capture;
  if (previous == m_hWnd) return this;
  CWnd* old = previous ? FromHandle(previous) : nullptr;
  if (old && old->GetWidget()) old->GetWidget()->releaseMouse();
  // The new holder is recorded before the old one hears of it, so GetCapture gives the new window
  // inside a WM_CAPTURECHANGED handler. For an invisible window the capture is recorded without a
  // mouse grab.
  state.capture = m_hWnd;
  if (QWidget* w = GetWidget(); w && w->isVisible()) w->grabMouse();  // Qt grabs for visible widgets only
  if (old) old->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
  return old;
}

CWnd* CWnd::GetCapture() {
  korvel::ui::ProcessState* state = korvel::ui::State();
  return state && state->capture ? FromHandle(state->capture) : nullptr;
}

BOOL ReleaseCapture() {
  korvel::ui::ProcessState* state = korvel::ui::State();
  if (!state || !state->capture) return FALSE;
  CWnd* old = CWnd::FromHandle(state->capture);
  // Cleared before the message is sent, so a WM_CAPTURECHANGED handler that releases again gets
  // FALSE instead of starting another round.
  state->capture = nullptr;
  if (old && old->GetWidget()) old->GetWidget()->releaseMouse();
  if (old) old->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL DestroyWindow(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  // The mark stops a second destruction started from a WM_DESTROY handler, whether for this window
  // or for one of its children.
  if (!rec || rec->destroying) return FALSE;
  QPointer<QWidget> widget = rec->widget;
  // Handles are collected, not record pointers, because a handler may make any of these records
  // disappear. Each handle is looked up anew when it is used.
  std::vector<HWND> handles;
  for (WindowRecord* r : korvel::ui::RecordsUnder(widget)) handles.push_back(r->handle);
  if (handles.empty()) handles.push_back(hWnd);
  for (HWND h : handles) {
    if (WindowRecord* r = Record(h)) {
      r->destroying = true;
      // Timers stop before WM_DESTROY, so a handler that runs an event loop of its own receives no
      // WM_TIMER for a window that is going.
      korvel::ui::DropTimers(r);
    }
  }
  // WM_DESTROY goes to the window first and then to its children, while all of them still exist.
  for (HWND h : handles) korvel::ui::Dispatch(h, WM_DESTROY, 0, 0);
  // The handles die now (children first, as WM_NCDESTROY goes); the widgets follow.
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) korvel::ui::Unregister(korvel::ui::Key(*it));
  if (widget) {
    widget->hide();
    // Inside a notification or timer call the widget may still be on the call stack, so its
    // deletion waits for the event loop. Its handle is dead already in both cases.
    if (korvel::ui::EnsureState().notifyDepth > 0)
      widget->deleteLater();
    else
      delete widget.data();
  }
  return TRUE;
}

// Names that differ only in the case of a to z share one number, and registering a name again
// returns the number it already has. Zero stands for an empty name.
UINT korvel::ui::NameRegistry::Register(std::u16string_view name) {
  if (name.empty()) return 0;
  std::u16string key(name);
  for (auto& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  std::lock_guard lock(mutex_);
  if (auto it = byName_.find(key); it != byName_.end()) return it->second;
  std::uint32_t hash = 2166136261u;  // FNV-1a over the UTF-16 units
  for (char16_t c : key) hash = (hash ^ c) * 16777619u;
  // The remainder lies between 0 and 0x3FFF, which gives 0xC000 to 0xFFFF. A taken number moves to
  // the next one and wraps at the end: after 0xFFFF comes 0xC000.
  UINT number = 0xC000 + hash % 0x4000;
  while (byNumber_.count(number)) number = 0xC000 + (number - 0xC000 + 1) % 0x4000;
  byName_.emplace(key, number);
  byNumber_.emplace(number, key);
  return number;
}

std::u16string korvel::ui::NameRegistry::NameOf(UINT number) const {
  std::lock_guard lock(mutex_);
  auto it = byNumber_.find(number);
  return it == byNumber_.end() ? std::u16string() : it->second;
}

// The registry is built at the first call, so initialisers of static objects in other files can
// already register names.
UINT RegisterWindowMessage(LPCWSTR name) {
  static korvel::ui::NameRegistry messages;
  return name ? messages.Register(name) : 0;
}

// ---------------------------------------------------------------------------------------------------------
// CWnd

CWnd::CWnd() = default;

// The derived parts of the object are gone by now, so a WM_DESTROY sent from here does not reach
// handlers of the derived class. Classes that need them call DestroyWindow beforehand.
CWnd::~CWnd() {
  if (m_pCtrlSite) DestroyControl();
  if (!m_hWnd) return;
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return;
  // A wrapper made by FromHandle belongs to the record and must not take the window down with it.
  if (rec->permanent.get() == this) return;
  if (rec->wnd == this) {
    // An object that goes away takes its window with it.
    ::DestroyWindow(m_hWnd);
    // DestroyWindow refuses when the window is already being destroyed, for instance when the
    // object is deleted from its own WM_DESTROY handler. The record must then forget this object,
    // or Unregister would call PostNcDestroy on freed memory.
    if (WindowRecord* still = Record(m_hWnd); still && still->wnd == this) still->wnd = nullptr;
  }
  m_hWnd = nullptr;
}

// The root of every chain that leads here: a table with just the end mark and no base, where
// FindEntry's walk stops.
const korvel::ui::MessageMap* CWnd::GetThisMessageMap() {
  static const korvel::ui::MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
  static const korvel::ui::MessageMap map{nullptr, entries};
  return &map;
}
const korvel::ui::MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Prefers the object the program attached and otherwise makes one wrapper, kept in the record. The
// caller must not delete a wrapper or keep it longer than the window lives.
CWnd* CWnd::FromHandle(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return nullptr;
  if (rec->wnd) return rec->wnd;
  if (!rec->permanent) {
    rec->permanent = korvel::ui::MakeWrapper(rec->kind);
    rec->permanent->m_hWnd = hWnd;
  }
  return rec->permanent.get();
}

// Gives the object that was attached and makes none. The wrapper in the record's field `permanent`
// does not count here, so the answer is null for a window known only through FromHandle.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec ? rec->wnd : nullptr;
}

// One object per window and one window per object: fails if this object already has a window, if
// the handle is unknown, or if another object holds the window.
BOOL CWnd::Attach(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || m_hWnd) return FALSE;
  if (rec->wnd && rec->wnd != this) return FALSE;
  rec->wnd = this;
  m_hWnd = hWnd;
  // Called after both links are set, so an override can already use the window.
  PreSubclassWindow();
  return TRUE;
}

// The window lives on without the object, and FromHandle serves it with a wrapper from now on.
// Detaching also keeps ~CWnd from destroying the window.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (WindowRecord* rec = Record(h); rec && rec->wnd == this) rec->wnd = nullptr;
  m_hWnd = nullptr;
  return h;
}

// Just the handle is taken from the item found, which is usually a wrapper; messages for the
// control then go to this object.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
  return item ? Attach(item->m_hWnd) : FALSE;
}

QWidget* korvel::ui::ChildHost(const CWnd* parent) {
  QWidget* widget = parent != nullptr ? parent->GetWidget() : nullptr;
  if (widget == nullptr) return nullptr;
  auto* host = widget->property("korvel.childHost").value<QWidget*>();
  return host != nullptr ? host : widget;
}

void korvel::ui::SetChildHost(QWidget* window, QWidget* host) {
  window->setProperty("korvel.childHost", QVariant::fromValue(host));
}

QWidget* CWnd::GetWidget() const {
  WindowRecord* rec = Record(m_hWnd);
  return rec ? rec->widget.data() : nullptr;
}

BOOL CWnd::DestroyWindow() {
  if (m_pCtrlSite) return DestroyControl() ? TRUE : FALSE;
  return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* item = GetDlgItem(id);
  return item ? item->SendMessage(message, wParam, lParam) : 0;
}

// Handlers nest on the same object: a WM_COMMAND handler may set its own window's text. The outer
// message is saved and put back, so that Default called afterwards still continues WM_COMMAND and
// not WM_SETTEXT.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  UINT oldM;
  WPARAM oldW;
  LPARAM oldL;
  korvel::ui::WindowAccess::Current(this, &oldM, &oldW, &oldL);
  korvel::ui::WindowAccess::SetCurrent(this, message, wParam, lParam);
  // Copied because the object may be deleted during the call, after which not even m_hWnd can be
  // read.
  const HWND self = m_hWnd;
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  // A window that owns itself may be gone with its object now (a close request destroyed it): nothing of it
  // is touched then.
  if (self != nullptr && korvel::ui::Record(self) == nullptr) return result;
  korvel::ui::WindowAccess::SetCurrent(this, oldM, oldW, oldL);
  return result;
}

// FALSE means that nobody took the message and WindowProc goes on to the default processing.
// Commands and notifications are matched by code and id, the rest by message number alone.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    return nm ? OnNotify(wParam, lParam, result) : FALSE;
  }
  const korvel::ui::MessageMapEntry* e = korvel::ui::FindEntry(GetMessageMap(), message, 0, 0, false);
  return e && e->thunk(this, message, wParam, lParam, result) ? TRUE : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Without a control the command comes from a menu (code 0) or an accelerator (code 1); both reach
  // ON_COMMAND, as in the class library.
  int code = lParam == 0 ? 0 : HIWORD(wParam);
  // A control's notification is offered to the control's own map first.
  if (CWnd* control = lParam == 0 ? nullptr : CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam));
      control != nullptr && control != this) {
    // Reflected entries are searched with id 0, as the control answers for itself. If its handler
    // declines, the command goes on to this window's map as usual.
    const korvel::ui::MessageMapEntry* reflected =
        korvel::ui::FindEntry(control->GetMessageMap(), WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, true);
    LRESULT r = 0;
    if (reflected && reflected->thunk(control, WM_COMMAND, wParam, lParam, &r)) return TRUE;
  }
  return OnCmdMsg(LOWORD(wParam), code, nullptr);
}

// For kUpdateCommandUi the thunk gets `extra` as lParam. For an ordinary command it gets id and
// code packed again with an lParam of 0, so it does not learn the sending control from its
// arguments.
BOOL CWnd::OnCmdMsg(UINT id, int code, void* extra) {
  const auto ucode = static_cast<UINT>(code);
  const korvel::ui::MessageMapEntry* e = korvel::ui::FindEntry(GetMessageMap(), WM_COMMAND, ucode, id, true);
  if (!e) return FALSE;
  LRESULT r = 0;
  if (ucode == korvel::ui::kUpdateCommandUi) {
    return e->thunk(this, WM_COMMAND, id, reinterpret_cast<LPARAM>(extra), &r) ? TRUE : FALSE;
  }
  return e->thunk(this, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0, &r) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  const korvel::ui::MessageMapEntry* e =
      korvel::ui::FindEntry(GetMessageMap(), WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom), true);
  return e && e->thunk(this, WM_NOTIFY, nm->idFrom, lParam, result) ? TRUE : FALSE;
}

bool CWnd::HasHandler(UINT message) const {
  return korvel::ui::FindEntry(GetMessageMap(), message, 0, 0, false) != nullptr;
}

// Looks for code 0, so an entry for another notification code of the same id does not count.
bool CWnd::HasCommandHandler(UINT id) const {
  return korvel::ui::FindEntry(GetMessageMap(), WM_COMMAND, 0, id, true) != nullptr;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  using korvel::ui::WindowRecord;
  // What a window does of its own with the messages its class does not take; 0 for any other.
  using Row = korvel::DispatchRow<UINT, LRESULT (*)(CWnd&, WindowRecord*, WPARAM, LPARAM)>;
  static constexpr auto kDefaults = korvel::DispatchTableOf<Row>({
      {WM_SETREDRAW,
       [](CWnd&, WindowRecord* rec, WPARAM wParam, LPARAM) -> LRESULT {
         if (rec->widget) rec->widget->setUpdatesEnabled(wParam != 0);
         return 0;
       }},
      {WM_SETTEXT,
       [](CWnd&, WindowRecord* rec, WPARAM, LPARAM lParam) -> LRESULT {
         korvel::ui::SetWindowTextOf(rec, lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : u"");
         return TRUE;
       }},
      {WM_GETTEXT,
       [](CWnd&, WindowRecord* rec, WPARAM wParam, LPARAM lParam) -> LRESULT {
         // wParam is the buffer size with the terminating zero: "hello" with wParam 4 writes "hel"
         // and the zero and returns 3.
         std::u16string t = korvel::ui::WindowText(rec);
         auto* buf = reinterpret_cast<LPWSTR>(lParam);
         if (!buf || wParam == 0) return 0;
         std::size_t n = std::min<std::size_t>(t.size(), wParam - 1);
         std::copy_n(t.data(), n, buf);
         buf[n] = 0;
         return static_cast<LRESULT>(n);
       }},
      {WM_GETTEXTLENGTH,
       [](CWnd&, WindowRecord* rec, WPARAM, LPARAM) -> LRESULT {
         return static_cast<LRESULT>(korvel::ui::WindowText(rec).size());
       }},
      {WM_CLOSE,
       [](CWnd& wnd, WindowRecord*, WPARAM, LPARAM) -> LRESULT {
         wnd.DestroyWindow();
         return 0;
       }},
      {WM_SETFONT,
       [](CWnd&, WindowRecord* rec, WPARAM wParam, LPARAM lParam) -> LRESULT {
         // The font object stands for its handle; null gives the window the dialog font back.
         auto* font = reinterpret_cast<const CFont*>(wParam);
         // Only the pointer is stored, so the font object must live as long as the window may be
         // asked for it with WM_GETFONT.
         rec->font = font;
         if (rec->widget) {
           if (font && font->IsValid())
             rec->widget->setFont(font->GetQFont());
           else
             rec->widget->setFont(QFont());
           if (LOWORD(lParam)) rec->widget->update();
         }
         return 0;
       }},
      {WM_GETFONT,
       [](CWnd&, WindowRecord* rec, WPARAM, LPARAM) -> LRESULT { return reinterpret_cast<LRESULT>(rec->font); }},
      {DM_GETDEFID,
       [](CWnd&, WindowRecord* rec, WPARAM, LPARAM) -> LRESULT {
         // The DM_ numbers lie in the range where each window class has its own messages, so they
         // mean a default id for dialogs and sheets only.
         if (rec->kind != WindowKind::Dialog && rec->kind != WindowKind::Sheet) return 0;
         return rec->defId ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(rec->defId), DC_HASDEFID)) : 0;
       }},
      {DM_SETDEFID,
       [](CWnd&, WindowRecord* rec, WPARAM wParam, LPARAM) -> LRESULT {
         if (rec->kind != WindowKind::Dialog && rec->kind != WindowKind::Sheet) return 0;
         korvel::ui::SetDefaultId(rec, static_cast<int>(wParam));
         return TRUE;
       }},
  });
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return 0;
  LRESULT result = 0;
  // The control kinds are asked before the table, so they can take any of its messages over. A
  // message that none of the three knows gives 0.
  if (korvel::ui::ControlDefProc(rec, message, wParam, lParam, &result)) return result;
  if (korvel::ui::TreeDefaultProc(rec, message, wParam, lParam, &result)) return result;
  return korvel::Dispatch(kDefaults.Rows(), message, *this, rec, wParam, lParam).value_or(0);
}

// Continues with the parameters the message arrived with. What a handler changed in its own
// arguments has no effect here.
LRESULT CWnd::Default() {
  UINT m;
  WPARAM w;
  LPARAM l;
  korvel::ui::WindowAccess::Current(this, &m, &w, &l);
  return DefWindowProc(m, w, l);
}

// These base handlers all go to Default, so a derived override that calls its base class gets the
// default processing of the current message, whatever arguments it passes.
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }

// The logical parent, which receives notifications; it can differ from the Qt parent widget.
CWnd* CWnd::GetParent() const {
  WindowRecord* rec = Record(m_hWnd);
  return rec ? FromHandle(rec->parent) : nullptr;
}

CWnd* CWnd::SetParent(CWnd* newParent) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return nullptr;
  CWnd* old = FromHandle(rec->parent);
  rec->parent = newParent ? newParent->m_hWnd : nullptr;
  // The logical parent changes in any case, but the widget moves only if it is a child widget and
  // the new parent has one to move into. Qt hides a widget whose parent changes, hence the show().
  if (rec->widget && newParent && newParent->GetWidget() && !rec->widget->isWindow()) {
    rec->widget->setParent(korvel::ui::ChildHost(newParent));
    rec->widget->show();
  }
  return old;
}

// The whole tree below is searched, because a control may sit inside container widgets, but only
// windows whose logical parent is this one count. With duplicate ids the one nearest to the top
// wins.
CWnd* CWnd::GetDlgItem(int id) const {
  WindowRecord* self = Record(m_hWnd);
  if (!self || !self->widget) return nullptr;
  for (WindowRecord* r : korvel::ui::RecordsUnder(self->widget)) {
    if (r != self && r->parent == m_hWnd && r->id == id) return FromHandle(r->handle);
  }
  return nullptr;
}

// Ignores the logical parent, so it also finds controls of dialogs nested in this window. The
// search goes level by level, so the nearest match is returned.
CWnd* CWnd::GetDescendantWindow(int id) const {
  WindowRecord* self = Record(m_hWnd);
  if (!self || !self->widget) return nullptr;
  for (WindowRecord* r : korvel::ui::RecordsUnder(self->widget)) {
    if (r != self && r->id == id) return FromHandle(r->handle);
  }
  return nullptr;
}

int CWnd::GetDlgCtrlID() const {
  WindowRecord* rec = Record(m_hWnd);
  return rec ? rec->id : 0;
}

int CWnd::SetDlgCtrlID(int id) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return 0;
  int old = rec->id;
  rec->id = id;
  return old;
}

CWnd* CWnd::GetTopLevelParent() const {
  QWidget* w = GetWidget();
  return w ? FromHandle(korvel::ui::HandleOf(w->window())) : nullptr;
}

CWnd* CWnd::GetWindow(UINT) const { return nullptr; }

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const {
  // The order Tab takes: tab stops in z-order, a radio group as one stop on its checked button.
  WindowRecord* next = korvel::ui::NextTabStop(GetWidget(), ctl ? ctl->GetWidget() : nullptr, previous != FALSE);
  return next ? FromHandle(next->handle) : nullptr;
}

// Goes by the widget tree and not by the logical parent. Qt looks within one window only, so a
// dialog owned by this window is not its child.
BOOL CWnd::IsChild(const CWnd* wnd) const {
  QWidget* me = GetWidget();
  QWidget* other = wnd ? wnd->GetWidget() : nullptr;
  return me && other && other != me && me->isAncestorOf(other) ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int cmd) {
  // By the show command; any other shows the window as it is.
  using Row = korvel::DispatchRow<int, void (*)(QWidget*)>;
  static constexpr auto kShows = korvel::DispatchTableOf<Row>({
      {SW_HIDE, [](QWidget* w) { w->hide(); }},
      {SW_SHOWNORMAL, [](QWidget* w) { w->showNormal(); }},
      {SW_SHOWMINIMIZED, [](QWidget* w) { w->showMinimized(); }},
      {SW_SHOWMAXIMIZED, [](QWidget* w) { w->showMaximized(); }},
      {SW_MINIMIZE, [](QWidget* w) { w->showMinimized(); }},
      {SW_RESTORE, [](QWidget* w) { w->showNormal(); }},
  });
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
  // A command without a row, such as SW_SHOW, falls back to show(). The function returns whether
  // the window was visible before, not whether the command worked.
  if (!korvel::Dispatch(kShows.Rows(), cmd, w)) w->show();
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  QWidget* w = GetWidget();
  return w && w->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  // The earlier state is returned in the sense of "was disabled". Qt counts a widget as disabled
  // when its parent is, even if it was not disabled itself.
  BOOL wasDisabled = w->isEnabled() ? FALSE : TRUE;
  w->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  QWidget* w = GetWidget();
  return w && w->isEnabled() ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus() {
  CWnd* old = GetFocus();
  if (QWidget* w = GetWidget()) w->setFocus(Qt::OtherFocusReason);
  return old;
}

// Climbs from the focused widget to the nearest one with a handle, since the focus may be in an
// inner widget that is no window of its own.
CWnd* CWnd::GetFocus() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (HWND h = korvel::ui::HandleOf(w)) return FromHandle(h);
  }
  return nullptr;
}

void CWnd::SetWindowText(LPCWSTR text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")); }

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  WindowRecord* rec = Record(m_hWnd);
  if (rec == nullptr) return nullptr;
  HICON& slot = bigIcon ? rec->largeIcon : rec->smallIcon;
  const HICON previous = slot;
  slot = icon;
  if (QWidget* widget = rec->widget.data()) {
    // Rebuilt from both icons at each call, so setting one size does not lose the other. When
    // neither gives an image, the empty icon clears what was shown.
    QIcon shown;
    for (HICON each : {rec->smallIcon, rec->largeIcon}) {
      const QImage image = korvel::ui::IconImage(each);
      if (!image.isNull()) shown.addPixmap(QPixmap::fromImage(image));
    }
    widget->setWindowIcon(shown);
  }
  return previous;
}

HICON CWnd::GetIcon(BOOL bigIcon) const {
  const WindowRecord* rec = Record(m_hWnd);
  return rec == nullptr ? nullptr : bigIcon ? rec->largeIcon : rec->smallIcon;
}

// Reads the text directly, without a WM_GETTEXT, so a handler for that message is not asked.
// SetWindowText, by contrast, goes through WM_SETTEXT.
std::u16string CWnd::GetWindowText() const {
  WindowRecord* rec = Record(m_hWnd);
  return rec ? korvel::ui::WindowText(rec) : std::u16string();
}

int CWnd::GetWindowText(LPWSTR buffer, int maxCount) const {
  if (!buffer || maxCount <= 0) return 0;
  std::u16string t = GetWindowText();
  std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(maxCount - 1));
  std::copy_n(t.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int CWnd::GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

void CWnd::SetDlgItemText(int id, LPCWSTR text) {
  if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

std::u16string CWnd::GetDlgItemText(int id) const {
  CWnd* c = GetDlgItem(id);
  return c ? c->GetWindowText() : std::u16string();
}

// The value 0xFFFFFFFF is written as "-1" when signed and as "4294967295" when not.
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  SetDlgItemText(id, std::u16string(s.begin(), s.end()).c_str());
}

// The whole text must be a number once blanks and tabs are cut from both ends; "12a" fails. A
// failure returns 0, so only `translated` tells it from a real zero.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  std::u16string t = GetDlgItemText(id);
  std::string s;
  // A character outside ASCII becomes a question mark, which then fails the digit test instead of
  // being cut down to some digit.
  for (char16_t c : t) s.push_back(c < 128 ? static_cast<char>(c) : '?');
  std::size_t b = s.find_first_not_of(" \t");
  s = b == std::string::npos ? std::string() : s.substr(b);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  bool ok = !s.empty();
  long long v = 0;
  std::size_t i = 0;
  bool neg = false;
  if (ok && isSigned && s[0] == '-') neg = true, i = 1;
  if (i >= s.size()) ok = false;
  for (; ok && i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9')
      ok = false;
    else
      v = v * 10 + (s[i] - '0');
    // Tested after every digit, so a long row of digits stops the loop before the 64-bit value
    // could overflow. 4294967295 still passes.
    if (v > 0xFFFFFFFFLL) ok = false;
  }
  // The signed range is not symmetrical: "-2147483648" is accepted and "2147483648" is not.
  if (ok && isSigned && (neg ? -v < INT32_MIN : v > INT32_MAX)) ok = false;
  if (translated) *translated = ok ? TRUE : FALSE;
  if (!ok) return 0;
  return static_cast<UINT>(neg ? -v : v);
}

void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check, 0); }
UINT CWnd::IsDlgButtonChecked(int id) const {
  CWnd* c = GetDlgItem(id);
  return c ? static_cast<UINT>(c->SendMessage(BM_GETCHECK)) : 0;
}

// Every button in the range is set, so a checkId outside it leaves the whole group unchecked. Ids
// without a control are passed over.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
  for (int id = firstId; id <= lastId; ++id)
    if (IsDlgButtonChecked(id)) return id;
  return 0;
}

DWORD CWnd::GetStyle() const {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return 0;
  // ShowWindow and EnableWindow change the widget and not the stored style, so these two bits are
  // taken from the widget. A control in a hidden parent therefore reports no WS_VISIBLE.
  DWORD s = rec->style & ~(WS_VISIBLE | WS_DISABLED);
  if (rec->widget && rec->widget->isVisible()) s |= WS_VISIBLE;
  if (rec->widget && !rec->widget->isEnabled()) s |= WS_DISABLED;
  return s;
}

DWORD CWnd::GetExStyle() const {
  WindowRecord* rec = Record(m_hWnd);
  return rec ? rec->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return FALSE;
  DWORD old = rec->style;
  // Bits are removed first and added second, so a bit named in both ends up set. Of all the bits,
  // only WS_VISIBLE and WS_DISABLED are carried over to the widget here.
  rec->style = (rec->style & ~remove) | add;
  if (rec->widget) {
    if (remove & WS_VISIBLE) rec->widget->hide();
    if (add & WS_VISIBLE) rec->widget->show();
    if (remove & WS_DISABLED) rec->widget->setEnabled(true);
    if (add & WS_DISABLED) rec->widget->setEnabled(false);
  }
  return old != rec->style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return FALSE;
  DWORD old = rec->exStyle;
  rec->exStyle = (rec->exStyle & ~remove) | add;
  return old != rec->exStyle;
}

void CWnd::GetWindowRect(LPRECT rect) const {
  QWidget* w = GetWidget();
  if (!w || !rect) {
    if (rect) *rect = RECT{0, 0, 0, 0};
    return;
  }
  // Right and bottom are computed because RECT excludes its far edge while QRect::right() is one
  // less: left 10 and width 100 give 110, where Qt would say 109. A top-level window is measured
  // with its frame.
  QRect g = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void CWnd::GetClientRect(LPRECT rect) const {
  QWidget* w = GetWidget();
  if (!rect) return;
  *rect = w ? RECT{0, 0, w->width(), w->height()} : RECT{0, 0, 0, 0};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  if (QWidget* w = GetWidget()) {
    if (w->isWindow()) {
      // A window of fixed size (a dialog) keeps it fixed at the new size.
      const QSize client(std::max(0, width), std::max(0, height));
      w->move(x, y);
      // Equal minimum and maximum is how a fixed size shows itself; a plain resize would be held
      // at the old size.
      if (w->minimumSize() == w->maximumSize())
        w->setFixedSize(client);
      else
        w->resize(client);
    } else {
      // A child of fixed size (a dialog that fills another window) takes the new size as its fixed one.
      if (w->minimumSize() == w->maximumSize()) w->setFixedSize(std::max(0, width), std::max(0, height));
      w->setGeometry(x, y, width, height);
    }
  }
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// Changes the place among siblings, and with it the order in which RecordsUnder lists them. Both
// widgets must have the same parent widget.
BOOL MoveBeforeSibling(CWnd* window, CWnd* sibling) {
  QWidget* w = window != nullptr ? window->GetWidget() : nullptr;
  QWidget* s = sibling != nullptr ? sibling->GetWidget() : nullptr;
  if (w == nullptr || s == nullptr || w == s || w->parentWidget() == nullptr || w->parentWidget() != s->parentWidget())
    return FALSE;
  // The stacking order is the order of the parent's children, which the dialog keyboard walks.
  w->stackUnder(s);
  return TRUE;
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
  constexpr UINT SWP_NOSIZE = 1, SWP_NOMOVE = 2, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80;
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  // The flags are negative: 0 both moves and resizes. The first parameter is ignored, so the
  // stacking order stays, and with both show and hide set the window ends hidden.
  if (!(flags & SWP_NOMOVE)) w->move(x, y);
  if (!(flags & SWP_NOSIZE)) w->resize(cx, cy);
  if (flags & SWP_SHOWWINDOW) w->show();
  if (flags & SWP_HIDEWINDOW) w->hide();
  return TRUE;
}

void CWnd::ClientToScreen(LPPOINT p) const {
  if (QWidget* w = GetWidget(); w && p) {
    QPoint g = w->mapToGlobal(QPoint(p->x, p->y));
    *p = POINT{g.x(), g.y()};
  }
}
namespace {
// Maps both corners of a rectangle with a point mapping.
template <class MapPoint>
void MapCorners(LPRECT r, MapPoint map) {
  // The corners are mapped one by one, so the point versions do all the work; when the window has
  // no widget they leave the points as they are.
  if (!r) return;
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  map(&a);
  map(&b);
  *r = RECT{a.x, a.y, b.x, b.y};
}
}  // namespace

void CWnd::ClientToScreen(LPRECT r) const {
  MapCorners(r, [this](LPPOINT p) { ClientToScreen(p); });
}
void CWnd::ScreenToClient(LPPOINT p) const {
  if (QWidget* w = GetWidget(); w && p) {
    QPoint l = w->mapFromGlobal(QPoint(p->x, p->y));
    *p = POINT{l.x(), l.y()};
  }
}
void CWnd::ScreenToClient(LPRECT r) const {
  MapCorners(r, [this](LPPOINT p) { ScreenToClient(p); });
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  QWidget* w = GetWidget();
  if (!w) return;
  // The area comes from the given owner, else from the logical parent, else from the free part of
  // the screen.
  QWidget* owner = alternateOwner ? alternateOwner->GetWidget() : nullptr;
  if (!owner) {
    if (CWnd* p = GetParent()) owner = p->GetWidget();
  }
  QRect area = owner ? QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size())
                     : (w->screen() ? w->screen()->availableGeometry() : QRect(0, 0, 1024, 768));
  QSize s = w->frameGeometry().size();
  // QRect's centre is rounded down: an area from 0 with width 1000 has its centre at 499, so a
  // window 200 wide is placed at 399.
  w->move(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2);
}

BOOL CWnd::GetNormalPosition(LPRECT rect) const {
  QWidget* w = GetWidget();
  if (!w || !rect) return FALSE;
  QRect g = w->normalGeometry();
  // Qt knows a normal geometry for top-level windows only, so a child falls back to its current
  // one. Neither includes the frame, which matches the setGeometry in SetWindowPlacement.
  if (!g.isValid()) g = w->geometry();
  *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return TRUE;
}

void CWnd::Invalidate(BOOL) {
  korvel::ui::ApplyParentColors(m_hWnd);  // the parent may choose other colours now
  // The widget is fetched after the parent's handler has run, since that handler may have
  // destroyed the window.
  if (QWidget* w = GetWidget()) w->update();
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL) {
  if (QWidget* w = GetWidget()) {
    if (rect)
      w->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else
      w->update();
  }
}
void CWnd::UpdateWindow() {
  if (QWidget* w = GetWidget(); w && w->updatesEnabled()) w->repaint();
}
void CWnd::RedrawWindow() { UpdateWindow(); }
void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, redraw ? 1 : 0, 0); }

int CWnd::SetWindowRgn(const CRgn* region, BOOL redraw) {
  QWidget* w = GetWidget();
  if (!w) return 0;
  if (region && region->IsValid())
    w->setMask(region->Region());
  else
    w->clearMask();
  if (redraw) w->update();
  return 1;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
  QWidget* w = GetWidget();
  if (!w || !placement) return FALSE;
  *placement = WINDOWPLACEMENT{sizeof(WINDOWPLACEMENT), 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1}, {}};
  // Qt can hold the minimized and maximized states together, so minimized is asked first. SW_HIDE
  // is reported only for a hidden window in neither state.
  if (w->isMinimized())
    placement->showCmd = SW_SHOWMINIMIZED;
  else if (w->isMaximized())
    placement->showCmd = SW_SHOWMAXIMIZED;
  else if (!w->isVisible())
    placement->showCmd = SW_HIDE;
  return GetNormalPosition(&placement->rcNormalPosition);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) {
  QWidget* w = GetWidget();
  if (!w || !placement) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  // The rectangle is set before the show command, so a window that is then maximized has it as the
  // size to return to. An empty rectangle leaves the geometry alone.
  if (r.right > r.left && r.bottom > r.top) w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  ShowWindow(static_cast<int>(placement->showCmd));
  return TRUE;
}

void CWnd::SetFont(const CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), MAKELPARAM(redraw ? 1 : 0, 0));
}

CFont* CWnd::GetFont() const { return reinterpret_cast<CFont*>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT)); }

void CWnd::SetControlColors(COLORREF text, COLORREF background) {
  QWidget* w = GetWidget();
  if (!w) return;
  QPalette p = w->palette();
  // A COLORREF keeps red in its lowest byte, so 0x0000FF is red; the parts are taken out one by
  // one instead of passing the number on.
  auto qc = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
  if (text != CLR_NONE) {
    // Kinds of widgets draw their text with different palette roles: labels use WindowText, edits
    // Text and buttons ButtonText. Setting all three spares a choice by kind, and the background
    // below does likewise.
    p.setColor(QPalette::WindowText, qc(text));
    p.setColor(QPalette::Text, qc(text));
    p.setColor(QPalette::ButtonText, qc(text));
  }
  if (background != CLR_NONE) {
    p.setColor(QPalette::Window, qc(background));
    p.setColor(QPalette::Base, qc(background));
    p.setColor(QPalette::Button, qc(background));
    // Widgets such as labels paint no background of their own, so the colour would not show
    // without this.
    w->setAutoFillBackground(true);
  }
  w->setPalette(p);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return 0;
  // Setting an id that is already running reuses its timer and restarts it with the new interval,
  // so the signal is connected once.
  auto& timer = rec->timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // The callback holds the handle and not the object, because another object may be attached by
    // the time it fires. The scope inside it makes a window destroyed from WM_TIMER wait for its
    // deletion.
    HWND h = m_hWnd;
    QObject::connect(timer.get(), &QTimer::timeout, [h, id] {
      korvel::ui::NotifyScope scope;
      korvel::ui::Dispatch(h, WM_TIMER, id, 0);
    });
  }
  timer->start(static_cast<int>(std::max(elapse, USER_TIMER_MINIMUM)));
  return id == 0 ? 1 : id;
}

UINT CWnd::GetTimerInterval(UINT_PTR id) const {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return 0;
  const auto it = rec->timers.find(id);
  // Gives the interval in force, which is at least USER_TIMER_MINIMUM even if a shorter one was
  // asked for; 0 means no such timer.
  return it != rec->timers.end() && it->second->isActive() ? static_cast<UINT>(it->second->interval()) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return FALSE;
  auto it = rec->timers.find(id);
  if (it == rec->timers.end()) return FALSE;
  // The timer may be the one whose timeout is running right now.
  it->second->stop();
  it->second.release()->deleteLater();
  rec->timers.erase(it);
  return TRUE;
}

void CWnd::SetToolTip(const std::u16string& text, const std::u16string& title, int durationMs) {
  QWidget* w = GetWidget();
  if (!w) return;
  // With a title the tip becomes rich text, so both parts are escaped: "A<B" is shown as written.
  // Both are put in by one arg() call, so a "%2" within the title is not replaced.
  QString tip = title.empty() ? korvel::ui::ToQ(text)
                              : QStringLiteral("<b>%1</b><br>%2")
                                    .arg(korvel::ui::ToQ(title).toHtmlEscaped(), korvel::ui::ToQ(text).toHtmlEscaped());
  w->setToolTip(tip);
  w->setToolTipDuration(durationMs);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
  korvel::ui::MessageBoxRequest req;
  req.owner = m_hWnd;
  req.text = text ? text : u"";
  req.caption = caption ? caption : u"";
  req.style = type;
  return korvel::ui::PresentMessageBox(req);
}

// The answer depends on the moment: the active window first, else the first visible top-level
// widget that has a handle. It is null when no such window is shown.
CWnd* AfxGetMainWnd() {
  QWidget* w = QApplication::activeWindow();
  if (HWND h = korvel::ui::HandleOf(w)) return CWnd::FromHandle(h);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible()) {
      if (HWND h = korvel::ui::HandleOf(top)) return CWnd::FromHandle(h);
    }
  }
  return nullptr;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  using namespace korvel::ui;
  if (m_hWnd) return FALSE;
  InitApplication();
  QWidget* qtParent = korvel::ui::ChildHost(parent);
  const bool child = (style & WS_CHILD) != 0;
  if (child && !qtParent) return FALSE;
  std::u16string text = windowName ? windowName : u"";
  WindowRecord* rec = nullptr;
  // Only a child with a class name becomes a control, and an unknown class fails. Everything else
  // becomes a plain host widget.
  if (className && *className && child) {
    rec = korvel::ui::CreateControl(className, text, static_cast<int>(id), style, 0, qtParent, parent->m_hWnd);
    if (!rec) return FALSE;
  } else {
    // A top-level window gets no Qt parent even when `parent` is given; that one becomes the
    // logical parent only.
    auto* w = new Host<QWidget>(child ? qtParent : nullptr);
    if (!child) w->setWindowFlags(Qt::Window);
    rec = RegisterWindow(w, WindowKind::Generic, child ? static_cast<int>(id) : 0, style, 0,
                         parent ? parent->m_hWnd : nullptr);
    w->setProperty("korvel.text", ToQ(text));
    w->setWindowTitle(ToQ(text));
  }
  rec->widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // Attached before WM_CREATE is sent, so that the message reaches this object's handlers and not
  // a wrapper.
  if (!Attach(rec->handle)) return FALSE;
  // The fields follow the Windows layout, in which height comes before width and y before x.
  CREATESTRUCT cs{nullptr,
                  nullptr,
                  nullptr,
                  parent ? parent->m_hWnd : nullptr,
                  rect.bottom - rect.top,
                  rect.right - rect.left,
                  rect.top,
                  rect.left,
                  static_cast<LONG>(style),
                  windowName,
                  className,
                  0};
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // OnCreate refused: the window goes again, as CreateWindow fails on Windows.
    DestroyWindow();
    return FALSE;
  }
  // Shown only after WM_CREATE was accepted, so children made in OnCreate appear together with the
  // window.
  if (style & WS_VISIBLE)
    rec->widget->show();
  else if (child && className && *className)
    rec->widget->hide();  // a child of a class without WS_VISIBLE stays hidden when its parent is shown
  return IsWindow(rec->handle);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the attached objects from its own window up to `stop`, both included, and
// ends at the first that takes it. A window outside the tree of `stop` gives FALSE.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* message) {
  using namespace korvel::ui;
  WindowRecord* top = Record(stop);
  WindowRecord* start = message ? Record(message->hwnd) : nullptr;
  if (!top || !top->widget || !start || !start->widget) return FALSE;
  if (start != top && !top->widget->isAncestorOf(start->widget)) return FALSE;
  // The windows on the way, taken first: a window may go while it handles the message.
  std::vector<HWND> way;
  for (QWidget* w = start->widget; w; w = w->parentWidget()) {
    if (WindowRecord* r = RecordOf(w)) way.push_back(r->handle);
    if (w == top->widget.data()) break;
  }
  for (HWND handle : way) {
    // An earlier PreTranslateMessage may have destroyed this window, so each handle is tested
    // again before use.
    if (!Record(handle)) continue;
    if (CWnd* object = FromHandlePermanent(handle); object && object->PreTranslateMessage(message)) return TRUE;
  }
  return FALSE;
}
