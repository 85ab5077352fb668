// The framework's member steps as a switch, whatever the variable is called: its labels are the members.
void CPlandekFramework::Delete(FrameworkMember which) {
  switch (which) {
    case FrameworkMember::kHelpManager: m_pHelpManager.reset(); break;
    case FrameworkMember::kMenuBar: m_pMenuBar.reset(); break;
    default: break;
  }
}
