void Fill(CCommandRoot& command, BYTE sub) { command.GetParameterInfo()->SetParameterData(1, &sub, 1); }
