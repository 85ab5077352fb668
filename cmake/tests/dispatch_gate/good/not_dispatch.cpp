// Switches that do not dispatch by command, message or DISPID ids: states, widths, kinds of values, the
// toolkit's event types, and words in comments and texts ("switch (message) { case WM_CLOSE: }").
int Width(int width) {
  switch (width) {
    case 1: return 0xFF;
    case 2: return 0xFFFF;
    default: return -1;
  }
}

bool Step(State state, Op op) {
  /* switch (command) { case ID_OK: } */
  switch (state) {
    case State::kIdle: return op == Op::Read;
    case State::kRunning:
      switch (op) {
        case Op::Read: return true;
        case Op::Write: return false;
      }
      return false;
  }
  const char* text = "switch (message) { case WM_CLOSE: }";
  return text != nullptr;
}

bool eventFilter(QObject*, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress: return true;
    default: return false;
  }
}

const char16_t* TypeName(VARTYPE vt) {
  switch (vt) {
    case VT_I4: return u"long";
    case VT_BSTR: return u"text";
    default: return u"";
  }
}
