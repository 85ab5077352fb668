#pragma once
// The entries made in (or moved into) a folder, watched from the object's construction on: for a test
// that awaits a file or socket a program makes (a simulator makes its pipe's socket when it starts to
// serve), without looking again and again.
#include <chrono>
#include <deque>
#include <map>
#include <string>

namespace korvel::testing {

class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The name of the next entry made, awaited at most `limit` (on the real clock); empty when none came.
  std::string AwaitEntry(std::chrono::milliseconds limit = std::chrono::minutes(1));
  // Whether `count` entries named `name` have been made since the construction, awaited at most `limit`.
  bool AwaitEntries(const std::string& name, int count, std::chrono::milliseconds limit = std::chrono::minutes(1));

 private:
  // Reads the events that have come, waiting for them until `deadline`; false when none came by then.
  bool Read(std::uint64_t deadline);

  int m_Descriptor;
  std::deque<std::string> m_Unseen;  // names not yet handed out by AwaitEntry
  std::map<std::string, int> m_Made;
};

}  // namespace korvel::testing
