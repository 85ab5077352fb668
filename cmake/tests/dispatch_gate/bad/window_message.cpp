// A window procedure as a switch over the message.
LRESULT CWnd::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_GETFONT: return font;
    default: return 0;
  }
}
