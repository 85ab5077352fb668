#pragma once
// A pseudo-terminal pair: the code under test opens the terminal side by its path, as it opens a serial
// port; the test plays the device on the master side.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::testing {

class PtyPair {
 public:
  // Opens the pair; Ok() tells whether it worked. With `holdTerminal` the pair keeps the terminal side open
  // as well, so it stays usable while the code under test closes and reopens it.
  explicit PtyPair(bool holdTerminal = false);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master_ >= 0; }
  int Master() const { return master_; }
  // The terminal side's path, e.g. "/dev/pts/7".
  const std::string& TerminalPath() const { return path_; }

  // Closes the master side: the terminal side hangs up.
  void CloseMaster();

  // The device sends: all of `bytes` written to the master side.
  bool Send(std::string_view bytes) const;
  // The device receives: reads until `count` bytes came or nothing came for `quiet`.
  std::string Receive(std::size_t count, std::chrono::milliseconds quiet = std::chrono::milliseconds(5000)) const;

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::string path_;
};

}  // namespace korvel::testing
