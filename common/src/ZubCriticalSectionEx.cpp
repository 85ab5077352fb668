#include "common/ZubCriticalSectionEx.h"

#include "platform/system/process.h"

bool CZubCriticalSectionEx::Lock(CStdStr<WCHAR>) {
  const DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(m_Mutex);
  if (m_dOwner == self) return true;
  m_Released.wait(lock, [this] { return m_dOwner == 0; });
  m_dOwner = self;
  return true;
}

bool CZubCriticalSectionEx::Unlock(CStdStr<WCHAR>) {
  const DWORD self = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_dOwner != self) return false;
    m_dOwner = 0;
  }
  m_Released.notify_one();
  return true;
}

bool CZubCriticalSectionEx::IsLockedByCurrentThread(CStdStr<WCHAR>) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_dOwner == GetCurrentThreadId();
}
