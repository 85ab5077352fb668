void Answer(CCommandRoot* command, DWORD count) { command->SetReturnParameterData(1, &count, Width(count, 4)); }
