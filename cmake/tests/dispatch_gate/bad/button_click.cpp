// The buttons of a sheet as a switch over the command word of wParam.
BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM) {
  switch (LOWORD(wParam)) {
    case 1: Finish(1); return TRUE;
    default: return FALSE;
  }
}
