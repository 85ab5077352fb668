#pragma once
// A lock that its holder may take again without counting: the first Unlock of the holder releases it,
// whatever number of Lock calls came before. So a sequence of calls that each take the lock may keep it
// across calls until the last one releases it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "common/StdString.h"

class CZubCriticalSectionEx {
 public:
  CZubCriticalSectionEx() = default;
  virtual ~CZubCriticalSectionEx() = default;
  CZubCriticalSectionEx(const CZubCriticalSectionEx&) = delete;
  CZubCriticalSectionEx& operator=(const CZubCriticalSectionEx&) = delete;

  // The caller's name (for instance "Gateway") does not change the result.
  // True once the calling thread holds the lock; at once when it holds it already.
  bool Lock(std::u16string_view caller = {});
  // True when the calling thread held the lock and released it; false, with nothing done, otherwise.
  bool Unlock(std::u16string_view caller = {});
  bool IsLockedByCurrentThread(std::u16string_view caller = {}) const;

  CStdStr<WCHAR> m_sName;
  BYTE m_bMode = 0;  // set by the owning gateway; does not change how the lock works

 private:
  // Takes the lock for `self` when it is free.
  bool TryTake(DWORD self);

  // Only for threads that wait for the lock.
  std::mutex m_Mutex;
  std::condition_variable m_Released;
  std::atomic<int> m_nWaiters{0};
  // Kernel id of the holding thread, 0 when free. Whether it equals the calling thread's id is known
  // without any ordering: no other thread can make that true or false.
  std::atomic<DWORD> m_dOwner{0};
};
