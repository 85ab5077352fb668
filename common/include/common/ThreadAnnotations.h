#pragma once
// Lock annotations for clang's thread-safety analysis (-Wthread-safety), and the mutex and guard types
// that carry them. Members that a lock protects say so (KORVEL_GUARDED_BY), functions that take or give
// back a lock say so (KORVEL_ACQUIRE, KORVEL_TRY_ACQUIRE, KORVEL_RELEASE), and the compiler then checks
// that every access happens under the lock and every lock taken on a path is given back on it. Under
// other compilers the macros expand to nothing and the types behave as the standard ones.
#include <mutex>

#if defined(__clang__)
#define KORVEL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KORVEL_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks.
#define KORVEL_CAPABILITY(name) KORVEL_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock for their lifetime (a guard).
#define KORVEL_SCOPED_CAPABILITY KORVEL_THREAD_ANNOTATION(scoped_lockable)
// The member is read and written only under the lock.
#define KORVEL_GUARDED_BY(lock) KORVEL_THREAD_ANNOTATION(guarded_by(lock))
// What the pointer member points to is used only under the lock.
#define KORVEL_PT_GUARDED_BY(lock) KORVEL_THREAD_ANNOTATION(pt_guarded_by(lock))
// The caller must hold the lock(s).
#define KORVEL_REQUIRES(...) KORVEL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller must not hold the lock(s): the function takes them itself.
#define KORVEL_EXCLUDES(...) KORVEL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes the lock(s) and returns holding them.
#define KORVEL_ACQUIRE(...) KORVEL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function takes the lock(s) when it returns `result`.
#define KORVEL_TRY_ACQUIRE(...) KORVEL_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// The function gives back the lock(s) the caller held.
#define KORVEL_RELEASE(...) KORVEL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function returns a reference to the lock.
#define KORVEL_RETURN_CAPABILITY(lock) KORVEL_THREAD_ANNOTATION(lock_returned(lock))
// Turns the analysis off for one function; say why beside each use.
#define KORVEL_NO_THREAD_SAFETY_ANALYSIS KORVEL_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace korvel {

// std::mutex as a lock the analysis knows. Usable with the standard guards too (it is one), but only
// CLockGuard tells the analysis that the lock is held.
class KORVEL_CAPABILITY("mutex") CMutex : public std::mutex {
 public:
  void lock() KORVEL_ACQUIRE() { std::mutex::lock(); }
  void unlock() KORVEL_RELEASE() { std::mutex::unlock(); }
  bool try_lock() KORVEL_TRY_ACQUIRE(true) { return std::mutex::try_lock(); }
};

// std::recursive_mutex as a lock the analysis knows; see CMutex.
class KORVEL_CAPABILITY("mutex") CRecursiveMutex : public std::recursive_mutex {
 public:
  void lock() KORVEL_ACQUIRE() { std::recursive_mutex::lock(); }
  void unlock() KORVEL_RELEASE() { std::recursive_mutex::unlock(); }
  bool try_lock() KORVEL_TRY_ACQUIRE(true) { return std::recursive_mutex::try_lock(); }
};

// Holds `Mutex` from construction to destruction.
template <class Mutex>
class KORVEL_SCOPED_CAPABILITY CLockGuard {
 public:
  explicit CLockGuard(Mutex& mutex) KORVEL_ACQUIRE(mutex) : m_Mutex(mutex) { m_Mutex.lock(); }
  ~CLockGuard() KORVEL_RELEASE() { m_Mutex.unlock(); }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

 private:
  Mutex& m_Mutex;
};

}  // namespace korvel
