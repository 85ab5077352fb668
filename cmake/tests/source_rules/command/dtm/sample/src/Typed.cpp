// Typed writes, and the layer parameters' setters (a name and more arguments), keep the rule.
void Fill(CCommandRoot& command, CInterfaceManager& manager, DWORD handle, BYTE node) {
  CommandWriter(command).Set<BYTE>(1, node);
  manager.SetParameterData(3, handle, u"NodeId", &node, 1, nullptr);
  gateway->SetParameterData(u"AxisId", &node, 1, nullptr);
}
