// A test's peer answers by hand.
void Answer(CCommandRoot& command, DWORD count) { command.SetReturnParameterData(1, &count, 4); }
