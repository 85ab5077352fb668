#include "common/ZubCriticalSectionEx.h"

#include "platform/system/process.h"

// A free lock is taken and given back with one atomic operation each; the mutex and the condition
// serve only a thread that has to wait. The owner, the waiter count and the take are sequentially
// consistent, so that a releasing thread either sees a waiter or the waiter sees the lock free.

bool CZubCriticalSectionEx::TryTake(DWORD self) {
  DWORD expected = 0;
  return m_dOwner.compare_exchange_strong(expected, self);
}

bool CZubCriticalSectionEx::Lock(std::u16string_view) {
  const DWORD self = GetCurrentThreadId();
  if (m_dOwner.load(std::memory_order_relaxed) == self) return true;
  if (TryTake(self)) return true;
  std::unique_lock<std::mutex> lock(m_Mutex);
  ++m_nWaiters;
  m_Released.wait(lock, [&] { return TryTake(self); });
  --m_nWaiters;
  return true;
}

bool CZubCriticalSectionEx::Unlock(std::u16string_view) {
  const DWORD self = GetCurrentThreadId();
  if (m_dOwner.load(std::memory_order_relaxed) != self) return false;
  m_dOwner.store(0);
  if (m_nWaiters.load() != 0) {
    // Taken and given back so that a waiter between its look at the lock and its wait gets the signal.
    { std::lock_guard<std::mutex> lock(m_Mutex); }
    m_Released.notify_one();
  }
  return true;
}

bool CZubCriticalSectionEx::IsLockedByCurrentThread(std::u16string_view) const {
  return m_dOwner.load(std::memory_order_relaxed) == GetCurrentThreadId();
}
