// Kept apart from the rest of the RS232 handle: the kernel's termios2 declarations cannot share a
// translation unit with the C library's <termios.h>.
#include "Rs232Line.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace korvel::comm::rs232 {

namespace {

bool Read(int fd, termios2& settings) { return ::ioctl(fd, TCGETS2, &settings) == 0; }
bool Write(int fd, const termios2& settings) { return ::ioctl(fd, TCSETS2, &settings) == 0; }

}  // namespace

bool ApplyFrameMode(int fd, bool evenParity) {
  termios2 settings{};
  if (!Read(fd, settings)) return false;
  // Binary: no translation, no echo, no signals; no software flow control; no parity checking.
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // 8 data bits, 1 stop bit, no hardware flow control, modem lines ignored and not dropped on close.
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  if (evenParity) settings.c_cflag |= PARENB;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (!Write(fd, settings)) return false;
  termios2 applied{};
  if (!Read(fd, applied)) return false;
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CSTOPB;
  return (applied.c_cflag & kFrame) == (settings.c_cflag & kFrame);
}

bool ApplyBaudRate(int fd, DWORD baudRate) {
  termios2 settings{};
  if (!Read(fd, settings)) return false;
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = baudRate;
  settings.c_ospeed = baudRate;
  if (!Write(fd, settings)) return false;
  termios2 applied{};
  return Read(fd, applied) && applied.c_ospeed == baudRate;
}

}  // namespace korvel::comm::rs232
