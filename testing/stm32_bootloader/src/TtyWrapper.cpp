/*
 * Carries the serial port calls over a real terminal device opened by path. The descriptor is
 * non-blocking, so reads and writes try first and then wait in m_Clock for the device, up to
 * m_dwTimeout. A failed open leaves m_nFd negative, which makes every later transfer return 0.
 */
#include "testing/stm32_bootloader/TtyWrapper.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace korvel::testing::stm32 {

TtyWrapper::TtyWrapper(const std::string& path, DWORD timeoutMs, korvel::system::Clock& clock)
    : m_dwTimeout(timeoutMs), m_Clock(clock) {
  // O_NOCTTY keeps the device from becoming the process's controlling terminal.
  m_nFd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m_nFd < 0) return;
  termios mode{};
  tcgetattr(m_nFd, &mode);
  // Raw mode turns off echo, line buffering and character translation, which would alter or hold
  // back binary bytes.
  cfmakeraw(&mode);
  tcsetattr(m_nFd, TCSANOW, &mode);
}

TtyWrapper::~TtyWrapper() {
  if (m_nFd >= 0) close(m_nFd);
}

int TtyWrapper::GetInterfaceName(std::u16string& name) {
  name = u"RS232";
  return 1;
}

int TtyWrapper::GetPortMode(WORD* mode) {
  if (mode == nullptr) return 0;
  *mode = m_wMode;
  return 1;
}

// A pseudo-terminal keeps 8N1 whatever is asked: the mode is remembered only.
int TtyWrapper::SetPortMode(WORD mode) {
  m_wMode = mode;
  return 1;
}

int TtyWrapper::ReadByte(char* byte, int* errorCode) { return ReadData(byte, 1, errorCode); }

int TtyWrapper::ReadData(void* buffer, DWORD count, int* errorCode) {
  if (buffer == nullptr || m_nFd < 0) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD got = 0;
  // One deadline covers the whole transfer, not each piece: with a time-out of 1000 ms, a first
  // piece after 700 ms leaves 300 ms for the rest.
  const std::uint64_t deadline = m_Clock.DeadlineAfter(m_dwTimeout);
  while (got < count) {
    const ssize_t n = read(m_nFd, bytes + got, count - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      continue;
    }
    const int ready = m_Clock.PollUntil(m_nFd, POLLIN, deadline);
    if (ready <= 0) break;
  }
  // On a time-out the pieces already read stay in the buffer, but only the full count is a
  // success.
  if (errorCode != nullptr) *errorCode = got == count ? 0 : 1;
  return got == count ? 1 : 0;
}

int TtyWrapper::WriteByte(char byte, int* errorCode) { return WriteData(&byte, 1, errorCode); }

int TtyWrapper::WriteData(const void* data, DWORD count, int* errorCode) {
  if (data == nullptr || m_nFd < 0) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  DWORD sent = 0;
  const std::uint64_t deadline = m_Clock.DeadlineAfter(m_dwTimeout);
  while (sent < count) {
    const ssize_t n = write(m_nFd, bytes + sent, count - sent);
    if (n > 0) {
      sent += static_cast<DWORD>(n);
      continue;
    }
    if (m_Clock.PollUntil(m_nFd, POLLOUT, deadline) <= 0) break;
  }
  if (errorCode != nullptr) *errorCode = sent == count ? 0 : 1;
  return sent == count ? 1 : 0;
}

}  // namespace korvel::testing::stm32
