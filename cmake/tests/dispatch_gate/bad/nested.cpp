// A dispatch nested in a state machine: the state machine passes, the dispatch inside it does not.
void CInterpreter::Next(int state, std::uint8_t code) {
  switch (state) {
    case kIdle:
      switch (code) {
        case kCmdReadObject: Read(); return;
        default: return;
      }
    default: return;
  }
}
