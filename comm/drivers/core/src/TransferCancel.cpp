/*
 * Lets one thread cancel the transfer of another, by thread id. Cancel counts a mark for the
 * thread and wakes its wait if a Waiting object has registered an eventfd; Lift takes one mark
 * back. The maps are guarded by one lock.
 */
#include "comm/drivers/core/TransferCancel.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/process/per_process.h"

namespace korvel::comm {
namespace {

struct Marks {
  std::mutex lock;
  std::unordered_map<CTransferCancel::ThreadId, int> cancels;  // thread: cancels not lifted yet
  std::unordered_map<CTransferCancel::ThreadId, int> waits;    // thread: the eventfd its transfer waits on
  std::atomic<int> total{0};                                   // all cancels not lifted (the fast path)
};

Marks& TheMarks() { return korvel::process::ProcessObject<Marks>("korvel.comm.transfer-cancel.1"); }

// An eventfd takes writes of exactly eight bytes. The result can be ignored: a write is refused
// only when the counter is full, and then the descriptor is readable anyway.
void Wake(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

}  // namespace

CTransferCancel::ThreadId CTransferCancel::CurrentThread() { return static_cast<ThreadId>(::gettid()); }

void CTransferCancel::Cancel(ThreadId thread) {
  Marks& marks = TheMarks();
  std::lock_guard<std::mutex> lock(marks.lock);
  ++marks.cancels[thread];
  marks.total.fetch_add(1);
  const auto waiting = marks.waits.find(thread);
  // Waking under the lock keeps ~Waiting from finishing, and the descriptor from being closed
  // after it, in mid-write.
  if (waiting != marks.waits.end()) Wake(waiting->second);
}

void CTransferCancel::Lift(ThreadId thread) {
  Marks& marks = TheMarks();
  std::lock_guard<std::mutex> lock(marks.lock);
  const auto found = marks.cancels.find(thread);
  if (found == marks.cancels.end()) return;
  marks.total.fetch_sub(1);
  // IsCancelled tests for presence, so a count of zero must be erased.
  if (--found->second == 0) marks.cancels.erase(found);
}

bool CTransferCancel::IsCancelled() {
  Marks& marks = TheMarks();
  if (marks.total.load() == 0) return false;
  std::lock_guard<std::mutex> lock(marks.lock);
  return marks.cancels.count(CurrentThread()) != 0;
}

// A cancel made earlier wrote nothing to this descriptor; only IsCancelled shows it.
CTransferCancel::Waiting::Waiting(int wake) : m_Thread(CurrentThread()) {
  Marks& marks = TheMarks();
  std::lock_guard<std::mutex> lock(marks.lock);
  marks.waits[m_Thread] = wake;
}

CTransferCancel::Waiting::~Waiting() {
  Marks& marks = TheMarks();
  std::lock_guard<std::mutex> lock(marks.lock);
  marks.waits.erase(m_Thread);
}

}  // namespace korvel::comm
