/*
 * Opens a pseudo-terminal and plays the device end of a serial line: tests send and receive on the
 * master while the code under test opens the terminal by its path. The members are filled in only
 * as the steps succeed, so a failed setup leaves the path empty.
 */
#include "testing/support/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

namespace korvel::testing {

PtyPair::PtyPair(bool holdTerminal) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return;
  const char* name = nullptr;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
    ::close(master);
    return;
  }
  path_ = name;
  if (holdTerminal) {
    // With the terminal side held open, reads on the master do not fail with EIO when another user
    // closes it.
    terminal_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) {
      ::close(master);
      path_.clear();
      return;
    }
  }
  master_ = master;
}

PtyPair::~PtyPair() {
  if (terminal_ >= 0) ::close(terminal_);
  if (master_ >= 0) ::close(master_);
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool PtyPair::Send(std::string_view bytes) const {
  while (!bytes.empty()) {
    // A write may take only part of the bytes, so the rest is sent again.
    const ssize_t sent = ::write(master_, bytes.data(), bytes.size());
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string PtyPair::Receive(std::size_t count, std::chrono::milliseconds quiet) const {
  std::string bytes;
  while (bytes.size() < count) {
    pollfd wait{master_, POLLIN, 0};
    // The quiet time restarts with each chunk; it limits the gap, not the total.
    if (::poll(&wait, 1, static_cast<int>(quiet.count())) <= 0) break;
    char buffer[64];
    const ssize_t got = ::read(master_, buffer, std::min(sizeof(buffer), count - bytes.size()));
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace korvel::testing
