#include "comm/drivers/core/ZubRs232Hndl.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <set>

#include "Rs232Line.h"

namespace {

// Port names added by hand, listed by every enumeration of the process.
struct AddedPorts {
  std::mutex lock;
  std::set<CStdStr<WCHAR>> names;
};
AddedPorts& TheAddedPorts() {
  static AddedPorts ports;
  return ports;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// An 8250-type port that the kernel created without finding a UART behind it reports type 0.
bool IsPlaceholderPort(const std::string& classFolder) {
  std::ifstream type(classFolder + "/type");
  int value = -1;
  return type >> value && value == 0;
}

std::string DevicePath(const CStdStr<WCHAR>& portName) {
  const std::string name = WideToUtf8(portName);
  return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

// A peer that has gone for good: the other side of a pseudo-terminal closed, a USB adapter unplugged.
bool IsGone(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE; }

}  // namespace

DWORD CZubRs232HndlDef::IntervalTimeout(DWORD timeoutMs) {
  if (timeoutMs <= 200) return timeoutMs;
  return std::max<DWORD>(timeoutMs / 10, 200);
}

DWORD CZubRs232HndlDef::WriteTimeoutFor(DWORD length, DWORD baudRate) {
  // No write time-out is configured for a serial port, yet a write must not wait forever for a device
  // that never drains. The bound is generous so that no healthy port ever hits it: the bytes may queue
  // behind what the driver still holds (up to a page for the common UART drivers), each byte takes at
  // most 11 bits on the wire (start, 8 data, parity, stop), the whole is doubled for adapters that pace
  // in bursts, and a second is added for scheduling and USB latency.
  constexpr std::uint64_t kBitsPerByte = 11;
  constexpr std::uint64_t kDriverQueueAhead = 4096;
  constexpr std::uint64_t kSlackMs = 1000;
  const std::uint64_t baud = baudRate != 0 ? baudRate : kBaudRates[0];
  const std::uint64_t wireMs = ((length + kDriverQueueAhead) * kBitsPerByte * 1000 + baud - 1) / baud;
  return static_cast<DWORD>(std::min<std::uint64_t>(kSlackMs + 2 * wireMs, 0xFFFFFFFFu));
}

DWORD CZubRs232HndlDef::SupportedBaudRate(DWORD baudRate) {
  return std::find(std::begin(kBaudRates), std::end(kBaudRates), baudRate) != std::end(kBaudRates) ? baudRate
                                                                                                   : kFallbackBaudRate;
}

CZubRs232HndlBase::~CZubRs232HndlBase() {
  // A port left open would stay locked for every other program.
  Close();
}

void CZubRs232HndlBase::AddPortName(const CStdStr<WCHAR>& portName) {
  if (portName.empty()) return;
  AddedPorts& ports = TheAddedPorts();
  std::lock_guard<std::mutex> guard(ports.lock);
  ports.names.insert(portName);
}

void CZubRs232HndlBase::RemovePortName(const CStdStr<WCHAR>& portName) {
  AddedPorts& ports = TheAddedPorts();
  std::lock_guard<std::mutex> guard(ports.lock);
  ports.names.erase(portName);
}

bool CZubRs232HndlBase::EnumeratePorts(std::vector<std::unique_ptr<CRs232DeviceInfo>>& list) {
  std::set<CStdStr<WCHAR>> names;
  if (DIR* dir = ::opendir(m_sTtyClassFolder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string folder = m_sTtyClassFolder + "/" + name;
      // Only ttys with a device behind them are serial ports (consoles and ptys have none).
      if (!Exists(folder + "/device") || IsPlaceholderPort(folder)) continue;
      names.insert(Utf8ToWide(CStdStr<char>("/dev/" + name)));
    }
    ::closedir(dir);
  }
  {
    AddedPorts& ports = TheAddedPorts();
    std::lock_guard<std::mutex> guard(ports.lock);
    names.insert(ports.names.begin(), ports.names.end());
  }
  for (const auto& name : names) list.push_back(std::make_unique<CRs232DeviceInfo>(name));
  return true;
}

bool CZubRs232HndlBase::Open(const CRs232DeviceInfo* info) {
  if (IsOpen()) Close();
  if (info == nullptr || info->m_sName.empty() || info->m_sName.GetLength() >= kMaxPortNameLength) return false;
  const int fd = ::open(DevicePath(info->m_sName).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Without sharing: no second open of the tty (TIOCEXCL) and no second program holding the lock.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return false;
  }
  m_hPort = fd;
  return true;
}

bool CZubRs232HndlBase::Close() {
  if (!IsOpen()) return false;
  ::ioctl(m_hPort, TIOCNXCL);
  const bool closed = ::close(m_hPort) == 0;
  m_hPort = -1;
  return closed;
}

bool CZubRs232HndlBase::Configure(DWORD baudRate, DWORD timeoutMs, bool quick) {
  const bool full = !quick || !m_bConfigured;
  // The driver's queue sizes (1200 bytes) are fixed by the tty layer here; the port only has to be open.
  if (full && !IsOpen()) return false;
  if (!quick || timeoutMs != m_dTimeout) {
    if (!SetTimeouts(timeoutMs)) return false;
  }
  if (full && !SetFrameMode(m_wFrameMode)) return false;
  if (!quick || baudRate != m_dBaudRate) {
    if (!ApplyBaudRate(baudRate)) return false;
  }
  if (full) {
    // The transmit-empty event mask has no counterpart here: writes complete synchronously.
    if (!Purge()) return false;
    m_bConfigured = true;
  }
  return true;
}

bool CZubRs232HndlBase::ApplyBaudRate(DWORD baudRate) {
  if (!IsOpen()) return false;
  const DWORD applied = SupportedBaudRate(baudRate);
  if (!korvel::comm::rs232::ApplyBaudRate(m_hPort, applied)) return false;
  m_dBaudRate = applied;
  return true;
}

bool CZubRs232HndlBase::SetFrameMode(WORD frameMode) {
  m_wFrameMode = frameMode;
  if (!IsOpen()) return false;
  return korvel::comm::rs232::ApplyFrameMode(m_hPort, frameMode == eFrameEvenParity);
}

bool CZubRs232HndlBase::SetTimeouts(DWORD timeoutMs) {
  if (!IsOpen()) return false;
  m_dTimeout = timeoutMs;
  m_dInterval = IntervalTimeout(timeoutMs);
  return true;
}

// A purge starts each request afresh. What the port received before is dropped. What the host sent last
// (the acknowledge that ends the previous exchange) may still be on its way out: it is given time to
// leave instead of being discarded, and only output that stays stuck (a peer holding the line) is cut.
bool CZubRs232HndlBase::Purge() {
  if (!IsOpen()) return false;
  constexpr DWORD kOutputGraceMs = 100;
  constexpr DWORD kOutputPollMs = 1;
  const std::uint64_t until = m_pClock->DeadlineAfter(kOutputGraceMs);
  int queued = 0;
  while (::ioctl(m_hPort, TIOCOUTQ, &queued) == 0 && queued > 0 && m_pClock->Now() < until) {
    m_pClock->Sleep(kOutputPollMs);
  }
  return ::tcflush(m_hPort, queued > 0 ? TCIOFLUSH : TCIFLUSH) == 0;
}

bool CZubRs232HndlBase::Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten) {
  if (!IsOpen()) {
    m_lErrorState = eErrorNotOpen;
    return false;
  }
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (buffer == nullptr && length > 0) return false;
  // The state tells about this transfer.
  if (m_lErrorState == eErrorConnectionClosed) m_lErrorState = eErrorNone;
  // The caller holds the gateway lock meanwhile, so a device that never drains must not keep it here.
  const DWORD timeoutMs = m_dWriteTimeout != 0 ? m_dWriteTimeout : WriteTimeoutFor(length, m_dBaudRate);
  const std::uint64_t deadline = m_pClock->DeadlineAfter(timeoutMs);
  DWORD count = 0;
  while (count < length) {
    const ssize_t written = ::write(m_hPort, buffer + count, length - count);
    if (written > 0) {
      count += static_cast<DWORD>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      if (IsGone(errno)) m_lErrorState = eErrorConnectionClosed;
      break;
    }
    // Wait until the driver takes more, but not beyond the deadline.
    const int ready = m_pClock->PollUntil(m_hPort, POLLOUT, deadline);
    if (ready <= 0) break;
    if ((ready & (POLLHUP | POLLERR)) != 0 && (ready & POLLOUT) == 0) {
      m_lErrorState = eErrorConnectionClosed;
      break;
    }
  }
  if (bytesWritten != nullptr) *bytesWritten = count;
  return count == length;
}

bool CZubRs232HndlBase::Read(BYTE* buffer, DWORD length, DWORD* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (!IsOpen() || (buffer == nullptr && length > 0)) return false;
  if (m_lErrorState == eErrorConnectionClosed) m_lErrorState = eErrorNone;
  // The read ends when all bytes have come, when the total time-out has run out, or when no further byte
  // follows a received one within the interval time-out. A time-out of 0 returns what has already come.
  // A peer that has gone ends it at once: what came before is handed over, and the error state says why
  // no more will come.
  const std::uint64_t deadline = m_pClock->DeadlineAfter(m_dTimeout);
  DWORD count = 0;
  bool failed = false;
  bool hungUp = false;
  while (count < length) {
    const ssize_t got = ::read(m_hPort, buffer + count, length - count);
    if (got > 0) {
      count += static_cast<DWORD>(got);
      continue;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      if (IsGone(errno)) m_lErrorState = eErrorConnectionClosed;
      failed = true;
      break;
    }
    if (hungUp) {
      // Nothing is left to read after the hang-up.
      m_lErrorState = eErrorConnectionClosed;
      break;
    }
    std::uint64_t until = deadline;
    if (count > 0 && m_dInterval > 0) until = std::min(until, m_pClock->DeadlineAfter(m_dInterval));
    if (m_pClock->Now() >= until) break;
    const int ready = m_pClock->PollUntil(m_hPort, POLLIN, until);
    if (ready == 0) break;  // total or interval time-out
    if (ready < 0 || (ready & POLLNVAL) != 0) {
      failed = true;
      break;
    }
    // The other side has hung up: what it sent before is read first.
    if ((ready & POLLHUP) != 0) hungUp = true;
    if ((ready & (POLLIN | POLLHUP)) != 0) continue;
    failed = true;  // POLLERR alone
    break;
  }
  if (bytesRead != nullptr) *bytesRead = count;
  return !failed && count == length;
}
