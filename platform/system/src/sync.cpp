#include "platform/system/sync.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process/per_process.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"
#include "platform/system/shared_memory.h"
#include "posix_util.h"

namespace korvel::system {

using std::chrono::milliseconds;

// --- lock files --------------------------------------------------------------------------------------

namespace detail {

// Process-wide state of one mutex or semaphore name: the slot files, which of them this process has
// locked, and (for a mutex) the owning thread. flock alone would exclude threads of one process too, as
// long as every taker has its own open file; the table lets waiting threads sleep on a condition
// variable instead and makes the mutex re-entrant for its owner. The tables live in the process-wide
// library, so every module of the process uses the same one for a name (an owner that locks a name
// again through another module's copy of this code is still its owner).
//
// Waiting for another process: the first slot file is also mapped, and its first word counts releases.
// A process that gives a slot back bumps the count after unlocking and wakes the futex on it, so a
// waiter that read the count before trying the locks either finds a slot free or sleeps until the next
// release. A holder that dies releases its flocks but wakes nobody: waiters look again every
// kDeathCheck.
struct LockTable {
  std::mutex lock;
  std::condition_variable released;
  std::vector<int> fds;    // one open lock file per slot, opened once
  std::vector<bool> held;  // slot locked by this process
  DWORD owner = 0;         // mutex only: owning thread, 0 when free
  int recursion = 0;
  std::uint64_t releases = 0;  // slots given back by this process, so that a waiter on a clock sees them
  void* mapped = nullptr;      // the first slot file's wake word, null when it could not be mapped

  std::uint32_t* WakeWord() const { return static_cast<std::uint32_t*>(mapped); }

  ~LockTable() {
    if (mapped != nullptr) ::munmap(mapped, kWakeBytes);
    for (int& fd : fds) CloseFd(fd);  // drops our flocks
  }
  static constexpr std::size_t kWakeBytes = 64;
};

}  // namespace detail

namespace {

// A holder in another process that dies releases its lock without waking anyone: waiters look again at
// this pace. Without a wake word (mapping failed) they poll with a back-off up to the same step.
constexpr milliseconds kDeathCheck{50};
constexpr milliseconds kFirstStep{1};

// The tables of all names the process has open, shared by every module.
struct LockTables {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<detail::LockTable>> byKey;
};

LockTables& Tables() { return process::ProcessObject<LockTables>("korvel.system.lock-tables.1"); }

long Futex(std::uint32_t* word, int op, std::uint32_t value, const timespec* timeout) {
  // Not FUTEX_PRIVATE: the word lives in memory shared with other processes.
  return ::syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

timespec Relative(milliseconds span) {
  if (span.count() < 0) span = milliseconds(0);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(span.count() / 1000);
  ts.tv_nsec = static_cast<long>(span.count() % 1000) * 1000000L;
  return ts;
}

// Maps the wake word of a lock: the first bytes of its (first) lock file. Every user grows the file to
// the word's size before mapping it and nobody shrinks it, so the mapping never reaches past the end.
void* MapWakeWord(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return nullptr;
  if (static_cast<std::size_t>(st.st_size) < detail::LockTable::kWakeBytes &&
      ::ftruncate(fd, static_cast<off_t>(detail::LockTable::kWakeBytes)) != 0)
    return nullptr;
  void* p = ::mmap(nullptr, detail::LockTable::kWakeBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

Status OpenLockFile(const std::string& path, int& fd, bool* existed) {
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (existed) *existed = false;
    return Status::Ok;
  }
  if (errno != EEXIST) return detail::StatusFromErrno(errno);
  fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return detail::StatusFromErrno(errno);
  if (existed) *existed = true;
  return Status::Ok;
}

// The maximum count of a semaphore is kept in a small file beside its slots. The first creator writes
// it to a temporary file and links that into place, which fails when another creator was faster; both
// then use the stored value.
Status SemaphoreMaximum(const std::string& base, int wanted, int& maximum, bool& existed) {
  const std::string meta = base + ".sem";
  const std::string temp = meta + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(::gettid());
  {
    detail::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) return detail::StatusFromErrno(errno);
    std::string text = std::to_string(wanted) + "\n";
    if (::write(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ::unlink(temp.c_str());
      return detail::Fail(Status::Failed);
    }
  }
  int linked = ::link(temp.c_str(), meta.c_str());
  int link_error = errno;
  ::unlink(temp.c_str());
  if (linked == 0) {
    maximum = wanted;
    existed = false;
    return Status::Ok;
  }
  if (link_error != EEXIST) return detail::StatusFromErrno(link_error);
  existed = true;
  detail::UniqueFd fd(::open(meta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) return detail::StatusFromErrno(errno);
  char text[16] = {};
  ssize_t n = ::read(fd.Get(), text, sizeof(text) - 1);
  int value = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && value <= NamedSemaphore::kMaxSlots; ++i)
    value = value * 10 + (text[i] - '0');
  // A damaged record is refused rather than guessed at.
  if (value < 1 || value > NamedSemaphore::kMaxSlots) return detail::Fail(Status::Failed);
  maximum = value;
  return Status::Ok;
}

// Finds or makes the process-wide table of a lock name. `kind` is "mutex" or "sem"; `maximum` is the
// slot count a creator asks for (1 for a mutex).
Status OpenTable(std::string_view name, const char* kind, int maximum, bool* already_existed,
                 std::shared_ptr<detail::LockTable>& table) {
  std::string escaped = detail::EscapeObjectName(name);
  if (escaped.empty()) return detail::Fail(Status::InvalidArgument);
  std::string folder;
  Status status = RuntimeSubfolder("lock", folder);
  if (status != Status::Ok) return status;
  const std::string base = folder + "/" + escaped;
  const std::string key = std::string(kind) + "/" + base;

  LockTables& tables = Tables();
  std::lock_guard<std::mutex> guard(tables.lock);
  // Forget names no object uses any more, so the table does not grow with every name ever opened.
  std::erase_if(tables.byKey, [](const auto& entry) { return entry.second.expired(); });
  if (auto existing = tables.byKey[key].lock()) {
    if (already_existed) *already_existed = true;
    table = std::move(existing);
    return Status::Ok;
  }
  // A mutex is one lock file "<name>.mutex"; a semaphore keeps its maximum in "<name>.sem" and has the
  // slots "<name>.sem.0" ... (escaped names hold no '.', so these never meet another name's files).
  auto fresh = std::make_shared<detail::LockTable>();
  const bool semaphore = std::string_view(kind) == "sem";
  bool existed = false;
  int slots = maximum;
  if (semaphore) {
    status = SemaphoreMaximum(base, maximum, slots, existed);
    if (status != Status::Ok) return status;
  }
  for (int i = 0; i < slots; ++i) {
    std::string path = base + "." + kind;
    if (semaphore) path += "." + std::to_string(i);
    int fd = -1;
    bool slot_existed = false;
    status = OpenLockFile(path, fd, &slot_existed);
    if (status != Status::Ok) return status;
    fresh->fds.push_back(fd);
    if (!semaphore) existed = slot_existed;
  }
  fresh->held.assign(fresh->fds.size(), false);
  fresh->mapped = MapWakeWord(fresh->fds[0]);
  tables.byKey[key] = fresh;
  if (already_existed) *already_existed = existed;
  table = std::move(fresh);
  return Status::Ok;
}

// Locks one free slot of the table within the deadline. The caller holds `lock` on table.lock; the wait
// releases it so that other threads can give slots back meanwhile.
// Locks one free slot of the table if one is free now: Ok, TimedOut when every slot is taken, or the
// failure of flock. The caller holds table.lock.
Status TryTakeSlot(detail::LockTable& table) {
  for (std::size_t i = 0; i < table.fds.size(); ++i) {
    if (table.held[i]) continue;
    if (::flock(table.fds[i], LOCK_EX | LOCK_NB) == 0) {
      table.held[i] = true;
      return Status::Ok;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return detail::StatusFromErrno(errno);
  }
  return Status::TimedOut;
}

Status TakeSlot(detail::LockTable& table, std::unique_lock<std::mutex>& lock, const detail::Deadline& deadline) {
  milliseconds step = kFirstStep;
  for (;;) {
    // Read before trying: a release after this changes the word, and the wait below returns at once.
    std::uint32_t* word = table.WakeWord();
    const std::uint32_t seen = word ? std::atomic_ref<std::uint32_t>(*word).load(std::memory_order_acquire) : 0;
    const Status tried = TryTakeSlot(table);
    if (tried != Status::TimedOut) return tried;
    if (deadline.Expired()) return detail::Fail(Status::TimedOut);
    milliseconds wait = word ? kDeathCheck : step;
    if (!deadline.IsInfinite()) {
      auto left = std::chrono::ceil<milliseconds>(deadline.When() - std::chrono::steady_clock::now());
      wait = std::min(wait, std::max(left, milliseconds(0)));
    }
    lock.unlock();
    if (word) {
      const timespec ts = Relative(wait);
      Futex(word, FUTEX_WAIT, seen, &ts);
    } else {
      std::this_thread::sleep_for(wait);
      step = std::min(step * 2, kDeathCheck);
    }
    lock.lock();
  }
}

void GiveSlot(detail::LockTable& table, std::size_t slot) {
  ::flock(table.fds[slot], LOCK_UN);
  table.held[slot] = false;
  ++table.releases;
  table.released.notify_all();
  // Unlocked first, counted after: see LockTable.
  if (std::uint32_t* word = table.WakeWord()) {
    std::atomic_ref<std::uint32_t>(*word).fetch_add(1, std::memory_order_acq_rel);
    Futex(word, FUTEX_WAKE, INT_MAX, nullptr);
  }
}

}  // namespace

// --- NamedMutex ---

NamedMutex::~NamedMutex() {
  if (!state_) return;
  std::lock_guard<std::mutex> guard(state_->lock);
  if (state_->owner == GetCurrentThreadId()) {
    state_->owner = 0;
    state_->recursion = 0;
    GiveSlot(*state_, 0);
  }
}

Status NamedMutex::Open(std::string_view name, bool* already_existed) {
  if (state_) return detail::Fail(Status::AlreadyExists);
  return OpenTable(name, "mutex", 1, already_existed, state_);
}

Status NamedMutex::Lock(milliseconds timeout) {
  if (!state_) return detail::Fail(Status::InvalidArgument);
  detail::LockTable& table = *state_;
  const DWORD me = GetCurrentThreadId();
  detail::Deadline deadline(timeout);
  std::unique_lock<std::mutex> lock(table.lock);
  if (table.owner == me) {
    ++table.recursion;
    return Status::Ok;
  }
  // First among the threads of this process, then against the other processes.
  auto free = [&] { return table.owner == 0; };
  if (deadline.IsInfinite()) {
    table.released.wait(lock, free);
  } else if (!table.released.wait_until(lock, deadline.When(), free)) {
    return detail::Fail(Status::TimedOut);
  }
  table.owner = me;
  Status status = TakeSlot(table, lock, deadline);
  if (status != Status::Ok) {
    table.owner = 0;
    table.released.notify_all();
    return status;
  }
  table.recursion = 1;
  return Status::Ok;
}

Status NamedMutex::Lock(Clock& clock, std::uint64_t deadline) {
  if (!state_) return detail::Fail(Status::InvalidArgument);
  if (&clock == &Clock::Real()) {
    // The real clock counts the steady clock's milliseconds: the wait sleeps on the lock's wake word and
    // sees another process's release at once.
    if (deadline == Clock::kNever) return Lock(kInfinite);
    const std::uint64_t now = clock.Now();
    return Lock(milliseconds(
        deadline > now ? static_cast<std::int64_t>(std::min<std::uint64_t>(deadline - now, INT64_MAX)) : 0));
  }
  detail::LockTable& table = *state_;
  const DWORD me = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(table.lock);
  if (table.owner == me) {
    ++table.recursion;
    return Status::Ok;
  }
  for (;;) {
    const std::uint64_t seen = table.releases;
    if (table.owner == 0) {
      const Status tried = TryTakeSlot(table);
      if (tried == Status::Ok) {
        table.owner = me;
        table.recursion = 1;
        return Status::Ok;
      }
      if (tried != Status::TimedOut) return tried;
    }
    const std::uint64_t now = clock.Now();
    if (now >= deadline) return detail::Fail(Status::TimedOut);
    // A thread of this process that lets go wakes the wait; a holder in another process is looked for
    // again after each kDeathCheck of this clock.
    const auto step = static_cast<std::uint64_t>(kDeathCheck.count());
    const std::uint64_t next = deadline - now > step ? now + step : deadline;
    clock.WaitUntil(lock, table.released, next, [&] { return table.releases != seen; });
  }
}

Status NamedMutex::Unlock() {
  if (!state_) return detail::Fail(Status::InvalidArgument);
  std::lock_guard<std::mutex> guard(state_->lock);
  if (state_->owner != GetCurrentThreadId()) return detail::Fail(Status::AccessDenied);
  if (--state_->recursion == 0) {
    state_->owner = 0;
    GiveSlot(*state_, 0);
  }
  return Status::Ok;
}

// --- NamedSemaphore ---

NamedSemaphore::~NamedSemaphore() = default;

Status NamedSemaphore::Open(std::string_view name, int maximum, bool* already_existed) {
  if (state_) return detail::Fail(Status::AlreadyExists);
  if (maximum < 1 || maximum > kMaxSlots) return detail::Fail(Status::InvalidArgument);
  return OpenTable(name, "sem", maximum, already_existed, state_);
}

int NamedSemaphore::Maximum() const { return state_ ? static_cast<int>(state_->fds.size()) : 0; }

Status NamedSemaphore::Acquire(milliseconds timeout) {
  if (!state_) return detail::Fail(Status::InvalidArgument);
  detail::Deadline deadline(timeout);
  std::unique_lock<std::mutex> lock(state_->lock);
  return TakeSlot(*state_, lock, deadline);
}

Status NamedSemaphore::Release() {
  if (!state_) return detail::Fail(Status::InvalidArgument);
  std::lock_guard<std::mutex> guard(state_->lock);
  for (std::size_t i = 0; i < state_->held.size(); ++i) {
    if (state_->held[i]) {
      GiveSlot(*state_, i);
      return Status::Ok;
    }
  }
  return detail::Fail(Status::AccessDenied);
}

// --- NamedEvent ---

// The flag object in shared memory. `magic` is written last by the creator, so an opener that sees it
// sees the rest; the creator's process id and start time let openers recognise an event whose creator
// died (its id may belong to another process by now).
struct NamedEvent::Shared {
  std::uint32_t magic;
  std::uint32_t signalled;  // futex word: 1 signalled, 0 not
  std::uint32_t manual_reset;
  std::int32_t creator_pid;
  std::uint64_t creator_start;  // 0 when the start time could not be read
};

namespace {

constexpr std::uint32_t kEventMagic = 0x4B455654;  // "KEVT"

// The start time of a running process (clock ticks after boot, from /proc/<pid>/stat); false for a
// process that is gone or has ended and waits to be reaped.
bool RunningSince(pid_t pid, std::uint64_t& start) {
  detail::UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  char text[1024];
  const ssize_t n = ::read(fd.Get(), text, sizeof(text) - 1);
  if (n <= 0) return false;
  text[n] = '\0';
  // "pid (name) state ppid ..."; the name may hold anything, so fields count from the last ')'.
  const char* p = std::strrchr(text, ')');
  if (p == nullptr || p[1] != ' ') return false;
  const char state = p[2];
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  // The start time is field 22 of the line: the 20th space after the ')' comes before it.
  for (int field = 3; field <= 22 && p != nullptr; ++field) p = std::strchr(p + 1, ' ');
  if (p == nullptr) return false;
  start = std::strtoull(p + 1, nullptr, 10);
  return true;
}

bool CreatorRuns(std::int32_t pid, std::uint64_t start) {
  if (start == 0) return IsProcessAlive(pid);
  std::uint64_t now = 0;
  return RunningSince(pid, now) && now == start;
}

// Creating, replacing and opening one event name are serialised among processes (and threads) by a
// flock on the name's lock file "<name>.event" beside the mutexes' files: a creator holds it
// exclusively until its object is complete, so an incomplete object found under the lock was left by a
// creator that died, and deciding that an object is stale and replacing it is one step that no other
// creator can interleave with. Openers hold it shared, so they never see the gap of a replacement.
// The lock is held only for these few system calls; a holder that dies releases it.
class EventNameLock {
 public:
  EventNameLock() = default;
  ~EventNameLock() { detail::CloseFd(fd_); }
  EventNameLock(const EventNameLock&) = delete;
  EventNameLock& operator=(const EventNameLock&) = delete;

  Status Take(std::string_view name, int operation) {
    std::string escaped = detail::EscapeObjectName(name);
    if (escaped.empty()) return detail::Fail(Status::InvalidArgument);
    std::string folder;
    Status status = RuntimeSubfolder("lock", folder);
    if (status != Status::Ok) return status;
    const std::string path = folder + "/" + escaped + ".event";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return detail::StatusFromErrno(errno);
    while (::flock(fd_, operation) != 0) {
      if (errno != EINTR) return detail::StatusFromErrno(errno);
    }
    return Status::Ok;
  }

 private:
  int fd_ = -1;
};

}  // namespace

// Whether a flag object is complete: its creator finished filling it in.
bool NamedEvent::Complete(const FileMapping& region) {
  if (region.Size() < sizeof(Shared)) return false;
  auto* shared = static_cast<Shared*>(region.Data());
  return std::atomic_ref<std::uint32_t>(shared->magic).load(std::memory_order_acquire) == kEventMagic;
}

// A complete flag object whose creator still runs; anything else is as good as no event.
bool NamedEvent::Usable(const FileMapping& region) {
  if (!Complete(region)) return false;
  const Shared* shared = static_cast<const Shared*>(region.Data());
  return CreatorRuns(shared->creator_pid, shared->creator_start);
}

Status NamedEvent::Create(std::string_view name, bool manual_reset, bool initially_signalled, bool* already_existed) {
  Close();
  EventNameLock guard;
  Status status = guard.Take(name, LOCK_EX);
  if (status != Status::Ok) return status;
  // Under the lock: an object found is either usable or left by a dead creator, and is then replaced.
  // Its creator may still remove it by closing it (that takes no lock) between our exclusive create and
  // our open: then there is nothing to open, and the next round creates it.
  for (int round = 0; round < 3; ++round) {
    bool existed = false;
    status = region_.Create(name, sizeof(Shared), existed);
    if (status == Status::NotFound) continue;
    if (status != Status::Ok) return status;
    if (!existed) {
      Shared* shared = Flag();
      shared->signalled = initially_signalled ? 1 : 0;
      shared->manual_reset = manual_reset ? 1 : 0;
      shared->creator_pid = static_cast<std::int32_t>(::getpid());
      std::uint64_t start = 0;
      shared->creator_start = RunningSince(::getpid(), start) ? start : 0;
      std::atomic_ref<std::uint32_t>(shared->magic).store(kEventMagic, std::memory_order_release);
      if (already_existed) *already_existed = false;
      return Status::Ok;
    }
    if (Usable(region_)) {
      if (already_existed) *already_existed = true;
      return Status::Ok;  // the last error is ERROR_ALREADY_EXISTS, as Create left it
    }
    const std::string shm_name = region_.shm_name_;
    region_.Close();
    ::shm_unlink(shm_name.c_str());
  }
  // Only a name that keeps changing this long (or a process that ignores its lock) gets here.
  return detail::Fail(Status::Failed);
}

Status NamedEvent::Open(std::string_view name) {
  Close();
  EventNameLock guard;
  Status status = guard.Take(name, LOCK_SH);
  if (status != Status::Ok) return status;
  status = region_.Open(name, FileMapping::Access::ReadWrite);
  if (status != Status::Ok) return status;
  if (!Usable(region_)) {
    region_.Close();
    return detail::Fail(Status::NotFound);
  }
  return Status::Ok;
}

Status NamedEvent::Set() {
  if (!IsOpen()) return detail::Fail(Status::InvalidArgument);
  std::atomic_ref<std::uint32_t>(Flag()->signalled).store(1, std::memory_order_release);
  // Wake every waiter: of an auto-reset event only one wins the flag, the others sleep again.
  Futex(&Flag()->signalled, FUTEX_WAKE, INT_MAX, nullptr);
  return Status::Ok;
}

Status NamedEvent::Reset() {
  if (!IsOpen()) return detail::Fail(Status::InvalidArgument);
  std::atomic_ref<std::uint32_t>(Flag()->signalled).store(0, std::memory_order_release);
  return Status::Ok;
}

Status NamedEvent::Wait(milliseconds timeout) {
  if (!IsOpen()) return detail::Fail(Status::InvalidArgument);
  std::atomic_ref<std::uint32_t> word(Flag()->signalled);
  const bool manual = Flag()->manual_reset != 0;
  detail::Deadline deadline(timeout);
  for (;;) {
    if (manual) {
      if (word.load(std::memory_order_acquire) == 1) return Status::Ok;
    } else {
      std::uint32_t expected = 1;
      if (word.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return Status::Ok;
    }
    if (deadline.Expired()) return detail::Fail(Status::TimedOut);
    timespec ts{};
    const timespec* wait_for = nullptr;
    if (!deadline.IsInfinite()) {
      auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.When() - std::chrono::steady_clock::now());
      if (left.count() < 0) left = left.zero();
      ts.tv_sec = static_cast<time_t>(left.count() / 1000000000);
      ts.tv_nsec = static_cast<long>(left.count() % 1000000000);
      wait_for = &ts;
    }
    // Sleeps only while the word is still 0; a Set in between makes this return at once.
    Futex(&Flag()->signalled, FUTEX_WAIT, 0, wait_for);
  }
}

bool NamedEvent::IsSignalled(std::string_view name) {
  NamedEvent event;
  if (event.Open(name) != Status::Ok) return false;
  return std::atomic_ref<std::uint32_t>(event.Flag()->signalled).load(std::memory_order_acquire) == 1;
}

}  // namespace korvel::system
