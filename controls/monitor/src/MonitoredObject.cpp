/*
 * Implements the record of one monitored object: its connection state, its changed mark and the
 * windows to notify. The callback belongs to the parameter and can outlive the record, so it
 * reaches the record through a shared link that is cut when the record detaches. A process-wide
 * lock guards the window sets, separate from the lock inside each link.
 */
#include "controls/monitor/MonitoredObject.h"

#include <utility>

#include "platform/ui/wnd.h"

namespace {

// The lock of every window set of the process.
std::mutex& WindowLock() {
  static std::mutex lock;
  return lock;
}

class LayerWindows final : public CMonitorWindowPort {
 public:
  bool Exists(HWND window) override { return ::IsWindow(window) != FALSE; }
  bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::PostMessage(window, message, wParam, lParam) != FALSE;
  }
};

}  // namespace

CMonitorWindowPort& CMonitorWindowPort::Windows() {
  static LayerWindows windows;
  return windows;
}

void CRegistrationLink::Detach() {
  // MarkChanged takes the same lock, so once Detach returns no callback can touch the record any
  // more.
  korvel::CLockGuard<korvel::CMutex> guard(m_lock);
  m_pRecord = nullptr;
}

bool CRegistrationLink::MarkChanged() {
  korvel::CLockGuard<korvel::CMutex> guard(m_lock);
  if (m_pRecord == nullptr) return false;
  m_pRecord->changed.store(true);
  return true;
}

CNotifyRegisterCallback::CNotifyRegisterCallback(std::shared_ptr<CRegistrationLink> link) : m_pLink(std::move(link)) {
  m_nKind = kBytes;
  m_bOwned = true;
}

bool CNotifyRegisterCallback::OnValue(const BYTE*, ULONG, double, double, const std::u16string&) {
  m_pLink->MarkChanged();
  return true;
}

CMonitoredObject::~CMonitoredObject() { DetachCallback(*this); }

void InitRegistration(CMonitoredObject& record, WORD index, WORD subIndex, CParameterEntry* entry) {
  DetachCallback(record);
  {
    std::lock_guard guard(WindowLock());
    record.windows.clear();
  }
  record.index = index;
  record.subIndex = subIndex;
  record.pEntry = entry;
  // A new record starts as changed, so its value is read once it is connected, without waiting for
  // an announcement.
  record.changed.store(true);
  record.pConnected = nullptr;
}

bool IsRegistrationConnected(const CMonitoredObject& record) {
  return record.pConnected != nullptr && record.pCallback != nullptr;
}

bool NeedsRead(CMonitoredObject& record) {
  if (!IsRegistrationConnected(record)) record.changed.store(true);
  return record.changed.load();
}

bool AttachCallback(CMonitoredObject& record, CViewConnectedParameter& parameter) {
  DetachCallback(record);
  auto link = std::make_shared<CRegistrationLink>(&record);
  auto callback = std::make_unique<CNotifyRegisterCallback>(link);
  // On refusal the unique_ptr deletes the callback, and the record stays without callback and
  // link.
  if (!parameter.AddCallback(callback.get())) return false;
  record.pCallback = callback.release();  // the parameter owns it now
  record.pLink = std::move(link);
  record.changed.store(true);
  return true;
}

void DetachCallback(CMonitoredObject& record) {
  // Cut before the reference is dropped, because the callback holds the link too and keeps it
  // alive.
  if (record.pLink) record.pLink->Detach();
  record.pLink.reset();
  record.pCallback = nullptr;
}

void AddWindows(CMonitoredObject& record, const std::vector<HWND>& windows, CMonitorWindowPort& port) {
  std::lock_guard guard(WindowLock());
  for (HWND window : windows) {
    if (window != nullptr && port.Exists(window)) record.windows.insert(window);
  }
}

bool RemoveWindow(CMonitoredObject& record, HWND window) {
  std::lock_guard guard(WindowLock());
  return record.windows.erase(window) != 0;
}

void NotifyWindows(CMonitoredObject& record, CMonitorWindowPort& port) {
  std::lock_guard guard(WindowLock());
  for (auto it = record.windows.begin(); it != record.windows.end();) {
    // A window that is gone or refuses the message is dropped from the set. Posting does not wait
    // for the receiver, so the lock is not held while a window handles the message.
    if (port.Exists(*it) && port.Post(*it, kMonitorValueMessage, 0, 0)) {
      ++it;
    } else {
      it = record.windows.erase(it);
    }
  }
}

std::set<HWND> WindowsOf(const CMonitoredObject& record) {
  std::lock_guard guard(WindowLock());
  // The copy is made under the lock, so the caller can go through it while the record's own set
  // changes.
  return record.windows;
}
