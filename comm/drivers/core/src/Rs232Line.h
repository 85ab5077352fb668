#pragma once
// The line settings of a serial port through termios2, so that rates without a B-constant (14400) are set
// as they are. Each call reads the port's settings, changes its part, writes them and reads them back: a
// port that silently keeps other settings than asked (a pseudo-terminal drops parity) is refused.
#include "platform/text/wintypes.h"

namespace korvel::comm::rs232 {

// Raw binary line without flow control: 8 data bits, 1 stop bit, even parity or none.
bool ApplyFrameMode(int fd, bool evenParity);
// The same rate for input and output.
bool ApplyBaudRate(int fd, DWORD baudRate);

}  // namespace korvel::comm::rs232
