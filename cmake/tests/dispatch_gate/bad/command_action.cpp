// The main window's command actions as a switch over the row's action.
bool CMainFrame::RunCommandAction(const CommandRow& row, UINT command) {
  switch (row.action) {
    case CommandAction::Exit: SendMessage(WM_CLOSE); return true;
    case CommandAction::About: ShowAbout(); return true;
    default: return false;
  }
}
