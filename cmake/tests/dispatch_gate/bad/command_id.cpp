// A gateway's commands as a switch over the command id.
bool CGatewayExample::ExecuteCommand(CCommandRoot* command) {
  switch (command->GetCommandId()) {
    case 0x1001: return GetObject(command);
    default: return false;
  }
}
