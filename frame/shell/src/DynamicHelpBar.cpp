#include "frame/shell/DynamicHelpBar.h"

namespace {
constexpr UINT kBrowserId = 1;
}

BEGIN_MESSAGE_MAP(CDynamicHelpControlBar, CExtControlBarHelpProvider)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDynamicHelpControlBar::CDynamicHelpControlBar() { SetWindowHelpId(kHelpId); }

int CDynamicHelpControlBar::OnCreate(LPCREATESTRUCT create) {
  if (CExtControlBarHelpProvider::OnCreate(create) == -1) return -1;
  // Without a view the bar still exists; it shows nothing.
  m_Browser.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kBrowserId);
  return 0;
}

void CDynamicHelpControlBar::OnSize(UINT type, int cx, int cy) {
  CExtControlBarHelpProvider::OnSize(type, cx, cy);
  if (m_Browser.GetSafeHwnd() != nullptr) m_Browser.MoveWindow(0, 0, cx, cy);
}

BOOL CDynamicHelpControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr || header->code != HTMLN_LINKACTIVATED || header->hwndFrom != m_Browser.GetSafeHwnd()) {
    return CExtControlBarHelpProvider::OnNotify(wParam, lParam, result);
  }
  const auto* link = reinterpret_cast<const NMHTMLLINK*>(lParam);
  if (link->elementId == nullptr || !korvel::frame::IsNavigationElementId(link->elementId)) {
    return CExtControlBarHelpProvider::OnNotify(wParam, lParam, result);
  }
  // A navigation element: the help window shows it and the pane keeps its page.
  *result = 1;
  if (link->href != nullptr)
    m_LinkHelp.OnHelpLink(link->href, link->elementClass != nullptr ? link->elementClass : u"");
  return TRUE;
}
