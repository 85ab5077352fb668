#pragma once
// The screens windows are shown on: the work area (the part panels and docks leave free) of the screen
// nearest to a window, and the height of the virtual screen that all screens make together.
#include "platform/ui/types.h"
#include "platform/ui/wnd.h"

// The work area of the screen that holds the window's centre (else the window's own screen, else the
// primary one), in screen coordinates; FALSE when there is no screen or no area to give.
BOOL GetNearestWorkArea(const CWnd* window, RECT* area);
// The height of the virtual screen; 0 when there is no screen.
int GetVirtualScreenHeight();
