/*
 * Watches one folder through inotify and lets a test wait until entries appear in it. Both waits
 * loop over one shared step that drains pending events into two records: a queue of names not yet
 * handed out and a running count per name. Taking a name from the queue leaves its count alone, so
 * the two waits can be mixed.
 */
#include "testing/support/FolderWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/system/clock.h"

namespace korvel::testing {
namespace {

std::uint64_t DeadlineAfter(std::chrono::milliseconds limit) {
  return korvel::system::Clock::Real().DeadlineAfter(static_cast<std::uint64_t>(limit.count()));
}

}  // namespace

FolderWatch::FolderWatch(const std::string& folder) : m_Descriptor(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  // A failed watch leaves the descriptor at -1, and every wait then fails at once instead of
  // running to its limit.
  if (m_Descriptor >= 0 && ::inotify_add_watch(m_Descriptor, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    ::close(m_Descriptor);
    m_Descriptor = -1;
  }
}

FolderWatch::~FolderWatch() {
  if (m_Descriptor >= 0) ::close(m_Descriptor);
}

bool FolderWatch::Read(std::uint64_t deadline) {
  if (m_Descriptor < 0 || korvel::system::Clock::Real().PollUntil(m_Descriptor, POLLIN, deadline) <= 0) return false;
  alignas(inotify_event) char events[4096];
  const ssize_t length = ::read(m_Descriptor, events, sizeof events);
  // The casts keep the comparison signed: a failed read gives -1 and skips the loop.
  for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    if (event->len > 0) {
      m_Unseen.emplace_back(event->name);
      ++m_Made[event->name];
    }
    // Records vary in length, since the padded name follows the fixed part.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return true;
}

std::string FolderWatch::AwaitEntry(std::chrono::milliseconds limit) {
  const std::uint64_t deadline = DeadlineAfter(limit);
  while (m_Unseen.empty()) {
    if (!Read(deadline)) return {};
  }
  std::string name = std::move(m_Unseen.front());
  m_Unseen.pop_front();
  return name;
}

bool FolderWatch::AwaitEntries(const std::string& name, int count, std::chrono::milliseconds limit) {
  // One absolute deadline covers the whole loop, so unrelated entries do not extend the limit.
  const std::uint64_t deadline = DeadlineAfter(limit);
  while (m_Made[name] < count) {
    if (!Read(deadline)) return false;
  }
  return true;
}

}  // namespace korvel::testing
