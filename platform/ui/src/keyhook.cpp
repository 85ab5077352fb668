// A module's key pre-translation: Qt's key events of the loading thread offered as key messages.
#include "platform/ui/keyhook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <iterator>

#include "host.h"
#include "keyboard.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// The keys whose handled messages still reach their window: Return, Alt, F1 and F11.
constexpr WPARAM kPassedOn[] = {VK_RETURN, VK_MENU, VK_F1, VK_F11};

// The virtual key of a key event, the modifier keys included; 0 for a key without one.
UINT VirtualKeyOfEvent(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Backtab: return VK_TAB;
    default: return VirtualKeyOf(event->key());
  }
}

}  // namespace

class CKeyPreTranslation::Filter : public QObject {
 public:
  Filter(CKeyPreTranslation* owner, QThread* thread) : m_owner(owner), m_thread(thread) {}

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (QThread::currentThread() != m_thread) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    // Qt hands a key that its receiver ignores on to the receiver's parents, each time through the filters:
    // the message is offered once, for the focused widget (or the window, when nothing has the focus).
    QWidget* focus = QApplication::focusWidget();
    if (!widget || (focus ? widget != focus : !widget->isWindow())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const UINT vk = VirtualKeyOfEvent(key);
    WindowRecord* window = nullptr;
    for (QWidget* w = widget; w && !window; w = w->parentWidget()) window = RecordOf(w);
    if (!vk || !window) return false;
    const bool press = event->type() == QEvent::KeyPress;
    const bool system = (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt;
    MSG message{};
    message.hwnd = window->handle;
    message.message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    message.wParam = vk;
    DWORD flags = key->isAutoRepeat() ? 2u : 1u;
    if (system) flags |= 1u << 29;                 // the context code: Alt is down
    if (!press) flags |= (1u << 30) | (1u << 31);  // the key was down and is being released
    message.lParam = static_cast<LPARAM>(flags);
    const int qtKey = key->key() == Qt::Key_Backtab ? Qt::Key_Tab : key->key();
    Qt::KeyboardModifiers modifiers = key->modifiers();
    if (key->key() == Qt::Key_Backtab) modifiers |= Qt::ShiftModifier;
    const KeyStateScope state(qtKey, modifiers);
    return m_owner->OnMessage(message);
  }

 private:
  CKeyPreTranslation* m_owner;
  QThread* m_thread;
};

CKeyPreTranslation::CKeyPreTranslation(std::function<BOOL(MSG*)> preTranslate)
    : m_preTranslate(std::move(preTranslate)) {}

CKeyPreTranslation::~CKeyPreTranslation() { Remove(); }

bool CKeyPreTranslation::Install() {
  QCoreApplication* app = QCoreApplication::instance();
  // The application's filters see the events of its own thread only.
  if (m_filter || !app || QThread::currentThread() != app->thread()) return false;
  m_filter = std::make_unique<Filter>(this, QThread::currentThread());
  app->installEventFilter(m_filter.get());
  m_skipNext = false;
  return true;
}

void CKeyPreTranslation::Remove() {
  if (!m_filter) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(m_filter.get());
  m_filter.reset();
}

bool CKeyPreTranslation::OnMessage(MSG& message, bool removing) {
  if (!removing || message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  bool neutralised = false;
  if (m_skipNext) {
    m_skipNext = false;
  } else if (m_preTranslate && m_preTranslate(&message) &&
             std::find(std::begin(kPassedOn), std::end(kPassedOn), message.wParam) == std::end(kPassedOn)) {
    message.message = WM_NULL;
    message.wParam = 0;
    message.lParam = 0;
    neutralised = true;
  }
  // After Alt the next key goes to the host as it is: Alt and a letter are the host's menu mnemonic.
  if (message.wParam == VK_MENU) m_skipNext = true;
  return neutralised;
}

}  // namespace korvel::ui
