// A context menu's chosen command, whatever the variable is called: its labels are command ids.
void CPage::OnContextMenu(CWnd*, CPoint point) {
  const UINT chosen = menu.TrackPopupMenuCommand(TPM_LEFTALIGN, point.x, point.y, this);
  switch (chosen) {
    case ID_FIRMWARE_ADD: AddFirmwareFiles(); break;
    case ID_HELP: OnContextHelp(); break;
    default: break;
  }
}
