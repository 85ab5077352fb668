#pragma once
// The order of a window among its siblings, which is the order a dialog's Tab key walks.
#include "platform/ui/wnd.h"

// Moves `window` among its siblings to the place right before `sibling`; FALSE when the two are not siblings.
BOOL MoveBeforeSibling(CWnd* window, CWnd* sibling);
