#pragma once
// The requests the monitor pages' widgets make of the controller monitor's view: follow a link (posted),
// write an entry's value to the controller (sent). The view marks itself by deriving from
// IMonitorRequestTarget; a widget finds it among its ancestors.
#include <memory>
#include <string>

#include "platform/ui/wnd.h"

namespace korvel::schema {

// Follow the link: lParam an owned std::u16string, made by the poster, taken by the view's handler.
inline constexpr UINT WM_MONITOR_OPEN_LINK = WM_USER + 93;
// Write the entry's value: lParam the CParameterEntry; the result is the view's.
inline constexpr UINT WM_MONITOR_WRITE_VALUE = WM_USER + 68;

class IMonitorRequestTarget {
 public:
  virtual ~IMonitorRequestTarget() = default;
};

// The nearest ancestor of `window` (not the window itself) that is the monitor's view; null without one.
CWnd* FindMonitorView(CWnd* window);

// Posts WM_MONITOR_OPEN_LINK with a copy of `link` the receiver owns, so that the text survives the
// poster (a page rebuild queued before the message destroys the widget first). False, and nothing left
// allocated, when there is no view or the post fails.
bool PostOpenLink(CWnd* from, const std::u16string& link);
// The receiver's side: takes the text posted with WM_MONITOR_OPEN_LINK (null for a null lParam).
std::unique_ptr<std::u16string> TakeOpenLink(LPARAM lParam);

}  // namespace korvel::schema
