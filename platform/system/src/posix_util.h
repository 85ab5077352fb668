#pragma once
// Small helpers the system services share: errno to Status, a deadline for waits with a time-out, and a
// file descriptor owner.
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "platform/system/error.h"
#include "platform/system/process.h"

namespace korvel::system::detail {

// Maps an errno value to our status (and records the matching last error for Win32-style callers).
Status StatusFromErrno(int error);
// Records the last error of `status` and returns it, so that failures read `return Fail(Status::X);`.
Status Fail(Status status);

// A point in time by which a wait must end. kInfinite never expires.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout);
  bool IsInfinite() const { return infinite_; }
  bool Expired() const;
  // Remaining time in milliseconds for poll(): -1 when infinite, 0 when expired, rounded up otherwise.
  int PollMilliseconds() const;
  std::chrono::steady_clock::time_point When() const { return when_; }

 private:
  bool infinite_;
  std::chrono::steady_clock::time_point when_;
};

// Sleeps for `step` but not beyond the deadline; the backoff of our polling loops.
void SleepWithin(const Deadline& deadline, std::chrono::milliseconds step);

// Closes `fd` (ignoring EINTR, which on Linux still closes it) and sets it to -1.
void CloseFd(int& fd);

// Closes a descriptor when it goes out of scope unless released.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    CloseFd(fd_);
    fd_ = fd;
  }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Whether the stat of an object we are about to trust shows us as owner and no group/other access.
bool OwnedPrivately(unsigned uid, unsigned mode);

// Escapes a Windows object name for use as a file or shared-memory name: letters, digits and "-_{}"
// stay, every other byte becomes %XX. "Global\" and "Local\" prefixes select the scope letter.
// Empty result for an empty name.
std::string EscapeObjectName(std::string_view windows_name);

// Connects a Unix stream socket to `path`; returns the descriptor or -1 with errno set. Non-blocking
// connect is not needed: a Unix socket connect either succeeds, is refused or fails at once.
int ConnectUnix(const std::string& path);

// Checks SO_PEERCRED of a connected socket: the peer must run with `uid`.
bool PeerHasUid(int fd, unsigned uid);
// The process at the other end of a connected socket (SO_PEERCRED): for a client, the server process that
// listens. -1 when it cannot be told.
pid_t PeerPid(int fd);

}  // namespace korvel::system::detail

namespace korvel::system::detail {

// Opens (and with `create`, creates with mode 0600 or grows to `size`) the shared-memory object
// `shm_name`, checks that it is ours and private, and maps all of it. `created` tells whether this call
// made it. NotFound for an object that does not exist or has no size yet.
Status MapSharedObject(const std::string& shm_name, bool create, bool writable, std::size_t size, void*& data,
                       std::size_t& mapped_size, bool& created);

}  // namespace korvel::system::detail
