/*
 * Gives the pipe and process code one way to report errors, bound waits and handle Unix sockets.
 * Failed calls become a Status through StatusFromErrno, which ends in Fail, so the returned status
 * and the recorded last error agree. ConnectUnix instead leaves its reason in errno, which callers
 * must read before another call overwrites it. A descriptor it returns can go to PeerHasUid or
 * PeerPid, which ask the kernel who is at the other end.
 */
#include "posix_util.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace korvel::system::detail {

Status StatusFromErrno(int error) {
  Status status;
  switch (error) {
    case 0: status = Status::Ok; break;
    case ENOENT:
    case ENOTDIR:
    // A Unix socket file that nobody listens on refuses the connection, so it counts as not found,
    // like a missing path.
    case ECONNREFUSED:
    case ESRCH: status = Status::NotFound; break;
    case EEXIST:
    case EADDRINUSE: status = Status::AlreadyExists; break;
    case EACCES:
    case EPERM: status = Status::AccessDenied; break;
    case EINVAL:
    case ENAMETOOLONG:
    case EBADF: status = Status::InvalidArgument; break;
    case EPIPE:
    case ECONNRESET: status = Status::PeerClosed; break;
    case ETIMEDOUT:
    case EAGAIN: status = Status::TimedOut; break;
    default: status = Status::Failed; break;
  }
  return Fail(status);
}

Status Fail(Status status) {
  SetLastError(StatusToWin32Error(status));
  return status;
}

// Only kInfinite waits for ever; a negative time-out is a caller's slip and only tries once.
Deadline::Deadline(std::chrono::milliseconds timeout)
    : infinite_(timeout == kInfinite),
      when_(infinite_ ? std::chrono::steady_clock::time_point::max()
                      : std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0))) {}

// A zero time-out is expired from the start, so Process::Wait looks at the child before it asks
// here.
bool Deadline::Expired() const { return !infinite_ && std::chrono::steady_clock::now() >= when_; }

int Deadline::PollMilliseconds() const {
  if (infinite_) return -1;
  auto left = when_ - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  // Rounding down would turn the last 0.3 ms into 0, and a caller's poll loop would spin until the
  // deadline.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

void SleepWithin(const Deadline& deadline, std::chrono::milliseconds step) {
  if (deadline.IsInfinite()) {
    std::this_thread::sleep_for(step);
    return;
  }
  auto until = std::chrono::steady_clock::now() + step;
  std::this_thread::sleep_until(until < deadline.When() ? until : deadline.When());
}

UniqueFd::~UniqueFd() { CloseFd(fd_); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  // With -1 stored, a second close does nothing and cannot hit a reused descriptor number.
  fd = -1;
}

// Mode 0600 passes; 0640 leaves 040 under the mask and fails.
bool OwnedPrivately(unsigned uid, unsigned mode) { return uid == ::geteuid() && (mode & 077) == 0; }

std::string EscapeObjectName(std::string_view name) {
  char scope = 'l';
  auto strip = [&](std::string_view prefix, char letter) {
    if (name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
      scope = letter;
      return true;
    }
    return false;
  };
  // At most one prefix goes, matched case-sensitively: "Global\a b" becomes "g.a%20b", while
  // "Local\x" and "x" both become "l.x".
  if (!strip("Global\\", 'g')) strip("Local\\", 'l');
  if (name.empty()) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size() + 2);
  out += scope;
  out += '.';
  // Unsigned, because a negative char from a UTF-8 byte would index before kHex.
  for (unsigned char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                c == '{' || c == '}';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

int ConnectUnix(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An equal length is refused too, since the copy below includes the terminating NUL.
  if (path.size() >= sizeof(addr.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Non-blocking so that a server whose backlog is full answers "busy" (EAGAIN) instead of hanging us.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    // Closing may change errno, and ConnectPipe decides by it whether to retry.
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool PeerHasUid(int fd, unsigned uid) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return false;
  return cred.uid == uid;
}

pid_t PeerPid(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  // The kernel reports pid 0 for a peer outside our pid namespace, which becomes -1 here.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred) || cred.pid <= 0) return -1;
  return cred.pid;
}

}  // namespace korvel::system::detail
