// The widgets' requests of the controller monitor's view.
#include "controls/schema/MonitorRequests.h"

namespace korvel::schema {

// The search starts at the window's parent, so the window itself is never the answer; a null
// window gives null.
CWnd* FindMonitorView(CWnd* window) {
  for (CWnd* parent = window != nullptr ? window->GetParent() : nullptr; parent != nullptr;
       parent = parent->GetParent()) {
    if (dynamic_cast<IMonitorRequestTarget*>(parent) != nullptr) return parent;
  }
  return nullptr;
}

bool PostOpenLink(CWnd* from, const std::u16string& link) {
  CWnd* view = FindMonitorView(from);
  if (view == nullptr || view->m_hWnd == nullptr) return false;
  auto copy = std::make_unique<std::u16string>(link);
  // A posted message is handled after this function has returned, so the text needs its own heap
  // copy. If posting fails, the unique_ptr still owns that copy and frees it.
  if (!view->PostMessage(WM_MONITOR_OPEN_LINK, 0, reinterpret_cast<LPARAM>(copy.get()))) return false;
  copy.release();  // the view's handler owns it now
  return true;
}

// Call it once per message: a second call would give the same string a second owner.
std::unique_ptr<std::u16string> TakeOpenLink(LPARAM lParam) {
  return std::unique_ptr<std::u16string>(reinterpret_cast<std::u16string*>(lParam));
}

}  // namespace korvel::schema
