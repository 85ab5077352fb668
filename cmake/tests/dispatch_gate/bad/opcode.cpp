// The simulator's requests as a switch over the frame's operation code, read in place.
void CCommandInterpreter::Interpret(FrameWorkArea& area, CTransferState& state) {
  switch (area[2]) {
    case kOpReadObject: AnswerReadObject(area, state); return;
    case kOpWriteObject: AnswerWriteObject(area, state); return;
    default: Answer(area, 2, kDeviceIllegalCommand); return;
  }
}
