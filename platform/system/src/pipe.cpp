#include "platform/system/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "posix_util.h"

namespace korvel::system {
namespace {

constexpr std::size_t kSocketPathMax = sizeof(sockaddr_un::sun_path) - 1;
constexpr int kBacklog = 16;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Polls one descriptor until it reports `events` (POLLIN: readable; POLLOUT: room for more bytes) or an
// error or hang-up, which the following recv or send reports; TimedOut when the deadline of `clock`
// passes first.
Status WaitFor(int fd, short events, Clock& clock, std::uint64_t deadline) {
  const int r = clock.PollUntil(fd, events, deadline);
  if (r > 0) return Status::Ok;
  if (r == 0) return detail::Fail(Status::TimedOut);
  return detail::StatusFromErrno(errno);
}

std::uint64_t DeadlineOf(Clock& clock, std::chrono::milliseconds timeout) {
  if (timeout == kInfinite) return Clock::kNever;
  return clock.DeadlineAfter(timeout.count() > 0 ? static_cast<std::uint64_t>(timeout.count()) : 0);
}

// The lock of one pipe name among processes and threads, held while Listen looks at what is there under
// the name, removes a dead server's socket and binds its own: two servers that find the same dead socket
// then take turns, and the second finds the first alive. flock, so a holder that dies lets go.
// The lock file lives in a folder of its own (any file name may be a pipe name) and is removed by its
// holder when done, so lock files never pile up; whoever then wakes on the removed file takes the lock
// again on the file now at that path.
class PipeNameLock {
 public:
  PipeNameLock() = default;
  PipeNameLock(const PipeNameLock&) = delete;
  PipeNameLock& operator=(const PipeNameLock&) = delete;
  ~PipeNameLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // still held: nobody else has it, and the next holder makes a new file
    detail::CloseFd(fd_);
  }

  Status Acquire(std::string_view name) {
    std::string folder;
    Status status = RuntimeSubfolder("pipe-lock", folder);
    if (status != Status::Ok) return status;
    path_ = folder + "/" + std::string(name);
    for (;;) {
      detail::UniqueFd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (fd.Get() < 0) return detail::StatusFromErrno(errno);
      int rc;
      while ((rc = ::flock(fd.Get(), LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (rc != 0) return detail::StatusFromErrno(errno);
      struct stat held {
      }, named{};
      if (::fstat(fd.Get(), &held) != 0) return detail::StatusFromErrno(errno);
      if (::lstat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        fd_ = fd.Release();
        return Status::Ok;
      }
      // The holder before us removed this file when it was done; lock the one at the path now.
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

Status PipeSocketPathForName(std::string_view name, std::string& socket_path) {
  if (name.empty() || name == "." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || name.find("..") != std::string_view::npos)
    return detail::Fail(Status::InvalidArgument);
  std::string folder;
  Status status = RuntimeSubfolder("pipe", folder);
  if (status != Status::Ok) return status;
  std::string path = folder + "/" + std::string(name);
  if (path.size() > kSocketPathMax) return detail::Fail(Status::InvalidArgument);
  socket_path = std::move(path);
  return Status::Ok;
}

Status PipeSocketPath(std::string_view pipe_path, std::string& socket_path) {
  constexpr std::string_view kHost = "\\\\.\\";
  constexpr std::string_view kPipe = "pipe\\";
  if (pipe_path.substr(0, kHost.size()) != kHost || !EqualsNoCase(pipe_path.substr(kHost.size(), kPipe.size()), kPipe))
    return detail::Fail(Status::InvalidArgument);
  return PipeSocketPathForName(pipe_path.substr(kHost.size() + kPipe.size()), socket_path);
}

Status PipeSocketPath(std::u16string_view pipe_path, std::string& socket_path) {
  return PipeSocketPath(text::Utf16ToUtf8(pipe_path), socket_path);
}

// --- PipeConnection ---

PipeConnection::~PipeConnection() { Close(); }

PipeConnection::PipeConnection(PipeConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void PipeConnection::Close() { detail::CloseFd(fd_); }

pid_t PipeConnection::PeerProcess() const { return fd_ >= 0 ? detail::PeerPid(fd_) : -1; }

Status PipeConnection::Read(void* buffer, std::size_t length, std::size_t& received, std::chrono::milliseconds timeout,
                            Clock& clock) {
  received = 0;
  if (fd_ < 0 || buffer == nullptr || length == 0) return detail::Fail(Status::InvalidArgument);
  const std::uint64_t deadline = DeadlineOf(clock, timeout);
  for (;;) {
    Status status = WaitFor(fd_, POLLIN, clock, deadline);
    if (status != Status::Ok) return status;
    ssize_t n = ::recv(fd_, buffer, length, MSG_DONTWAIT);
    if (n > 0) {
      received = static_cast<std::size_t>(n);
      return Status::Ok;
    }
    if (n == 0) return detail::Fail(Status::PeerClosed);
    if (errno == EAGAIN || errno == EINTR) continue;
    return detail::StatusFromErrno(errno);
  }
}

Status PipeConnection::Write(const void* buffer, std::size_t length) { return Write(buffer, length, kInfinite); }

Status PipeConnection::Write(const void* buffer, std::size_t length, std::chrono::milliseconds timeout,
                             std::size_t* sent, Clock& clock) {
  if (sent != nullptr) *sent = 0;
  if (fd_ < 0 || (buffer == nullptr && length != 0)) return detail::Fail(Status::InvalidArgument);
  const std::uint64_t deadline = DeadlineOf(clock, timeout);
  const char* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    // Never block inside send: a peer that stops reading would keep us there for good. Wait for room
    // with poll instead, which the deadline bounds.
    ssize_t n = ::send(fd_, bytes + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      if (sent != nullptr) *sent = done;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return detail::StatusFromErrno(errno);
    Status status = WaitFor(fd_, POLLOUT, clock, deadline);
    if (status != Status::Ok) return status;
  }
  return Status::Ok;
}

// --- client ---

Status ConnectPipe(std::string_view pipe_path, PipeConnection& connection, int attempts,
                   std::chrono::milliseconds delay, Clock& clock) {
  std::string socket_path;
  Status status = PipeSocketPath(pipe_path, socket_path);
  if (status != Status::Ok) return status;
  int error = 0;
  for (int attempt = 0; attempt < (attempts < 1 ? 1 : attempts); ++attempt) {
    if (attempt > 0) clock.Sleep(static_cast<DWORD>(delay.count() > 0 ? delay.count() : 0));
    int fd = detail::ConnectUnix(socket_path);
    if (fd >= 0) {
      if (!detail::PeerHasUid(fd, ::geteuid())) {
        ::close(fd);
        return detail::Fail(Status::AccessDenied);
      }
      connection = PipeConnection(fd);
      return Status::Ok;
    }
    error = errno;
    // Only "not there yet" and "busy" are worth another attempt.
    if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN) break;
  }
  return detail::StatusFromErrno(error);
}

// --- PipeServer ---

PipeServer::~PipeServer() { Close(); }

PipeServer::PipeServer(PipeServer&& other) noexcept
    : fd_(other.fd_),
      socket_path_(std::move(other.socket_path_)),
      bound_dev_(other.bound_dev_),
      bound_ino_(other.bound_ino_) {
  other.fd_ = -1;
  other.socket_path_.clear();
}

PipeServer& PipeServer::operator=(PipeServer&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    socket_path_ = std::move(other.socket_path_);
    bound_dev_ = other.bound_dev_;
    bound_ino_ = other.bound_ino_;
    other.fd_ = -1;
    other.socket_path_.clear();
  }
  return *this;
}

Status PipeServer::Listen(std::string_view pipe_path) {
  if (fd_ >= 0) return detail::Fail(Status::AlreadyExists);
  std::string path;
  Status status = PipeSocketPath(pipe_path, path);
  if (status != Status::Ok) return status;
  PipeNameLock lock;
  status = lock.Acquire(std::string_view(path).substr(path.rfind('/') + 1));
  if (status != Status::Ok) return status;

  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return detail::Fail(Status::AlreadyExists);
    int probe = detail::ConnectUnix(path);
    if (probe >= 0 || errno == EAGAIN) {  // a live server answers (or is merely busy)
      if (probe >= 0) ::close(probe);
      return detail::Fail(Status::AlreadyExists);
    }
    // Left behind by a server that died: nobody listens on it any more.
    ::unlink(path.c_str());
  }

  detail::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.Get() < 0) return detail::StatusFromErrno(errno);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
    return detail::StatusFromErrno(errno);
  if (::listen(fd.Get(), kBacklog) != 0) {
    int error = errno;
    ::unlink(path.c_str());
    return detail::StatusFromErrno(error);
  }
  struct stat bound {};
  if (::lstat(path.c_str(), &bound) == 0) {
    bound_dev_ = bound.st_dev;
    bound_ino_ = bound.st_ino;
  }
  fd_ = fd.Release();
  socket_path_ = std::move(path);
  return Status::Ok;
}

Status PipeServer::Accept(PipeConnection& connection, std::chrono::milliseconds timeout, Clock& clock) {
  if (fd_ < 0) return detail::Fail(Status::InvalidArgument);
  const std::uint64_t deadline = DeadlineOf(clock, timeout);
  for (;;) {
    Status status = WaitFor(fd_, POLLIN, clock, deadline);
    if (status != Status::Ok) return status;
    // The listener is non-blocking (a client may vanish between poll and accept); the accepted socket
    // does not inherit that on Linux, so its reads and writes block as the pipe's callers expect.
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
      return detail::StatusFromErrno(errno);
    }
    if (!detail::PeerHasUid(fd, ::geteuid())) {
      ::close(fd);  // another user: refused, keep waiting for ours
      continue;
    }
    connection = PipeConnection(fd);
    return Status::Ok;
  }
}

void PipeServer::Close() {
  if (fd_ < 0) return;
  // Remove the name only while it is still the socket we bound, never a successor's.
  struct stat named {};
  if (::lstat(socket_path_.c_str(), &named) == 0 && named.st_ino == bound_ino_ && named.st_dev == bound_dev_)
    ::unlink(socket_path_.c_str());
  detail::CloseFd(fd_);
  socket_path_.clear();
}

}  // namespace korvel::system
