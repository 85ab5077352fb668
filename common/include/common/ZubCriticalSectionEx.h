#pragma once
// A lock that its holder may take again without counting: the first Unlock of the holder releases it,
// whatever number of Lock calls came before. So a sequence of calls that each take the lock may keep it
// across calls until the last one releases it.
#include <condition_variable>
#include <mutex>

#include "common/StdString.h"

class CZubCriticalSectionEx {
 public:
  CZubCriticalSectionEx() = default;
  virtual ~CZubCriticalSectionEx() = default;
  CZubCriticalSectionEx(const CZubCriticalSectionEx&) = delete;
  CZubCriticalSectionEx& operator=(const CZubCriticalSectionEx&) = delete;

  // The caller's name (for instance "Gateway") does not change the result.
  // True once the calling thread holds the lock; at once when it holds it already.
  bool Lock(CStdStr<WCHAR> caller = CStdStr<WCHAR>());
  // True when the calling thread held the lock and released it; false, with nothing done, otherwise.
  bool Unlock(CStdStr<WCHAR> caller = CStdStr<WCHAR>());
  bool IsLockedByCurrentThread(CStdStr<WCHAR> caller = CStdStr<WCHAR>());

  CStdStr<WCHAR> m_sName;
  BYTE m_bMode = 0;  // set by the owning gateway; does not change how the lock works

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Released;
  DWORD m_dOwner = 0;  // kernel id of the holding thread, 0 when free
};
