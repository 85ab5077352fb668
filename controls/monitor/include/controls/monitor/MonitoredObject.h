#pragma once
// The registration of one controller object that widgets of the monitor show: the object, its parameter
// entry, whether a new value waits to be read and announced, its connection at the device DTM's parameter
// model with the change callback, and the windows that show it. The update thread keeps one record per
// registered key and tells the record's windows of a new value by posting kMonitorValueMessage.
//
// Threads. The DTM calls the change callback on its own thread, at any time, also while another thread
// deletes the record; the callback therefore reaches its record only through a link that both share, under
// the link's lock, and a record cuts the link (DetachCallback) before it goes. The changed flag is atomic.
// The window sets are changed and walked under one process-wide lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "controls/framework/ParameterViewConnections.h"
#include "platform/text/wintypes.h"

// What the update thread posts to a window whose object has a new value (wParam 0, lParam 0).
inline constexpr UINT kMonitorValueMessage = 0x0800;

// How the records reach their windows: the user-interface layer's windows, or a test's.
class CMonitorWindowPort {
 public:
  virtual ~CMonitorWindowPort() = default;
  virtual bool Exists(HWND window) = 0;
  // False when the window is gone (or the post fails otherwise).
  virtual bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The windows of the user-interface layer (posting from any thread).
  static CMonitorWindowPort& Windows();
};

struct CMonitoredObject;

// What a record and its change callback share: the record, until the record lets go.
class CRegistrationLink {
 public:
  explicit CRegistrationLink(CMonitoredObject* record) : m_pRecord(record) {}
  // From now on the callback changes nothing; a notification in progress has ended when this returns.
  void Detach();
  // Marks the record changed; false once detached.
  bool MarkChanged();

 private:
  korvel::CMutex m_lock;
  CMonitoredObject* m_pRecord KORVEL_GUARDED_BY(m_lock);
};

// The observer a record attaches to its connected parameter, which owns it: every new value marks the
// record changed.
class CNotifyRegisterCallback : public CViewParameterCallback {
 public:
  explicit CNotifyRegisterCallback(std::shared_ptr<CRegistrationLink> link);
  bool OnValue(const BYTE* value, ULONG size, double multiplier, double offset, const std::u16string& unit) override;

 private:
  const std::shared_ptr<CRegistrationLink> m_pLink;
};

struct CMonitoredObject {
  CMonitoredObject() = default;
  // Cuts the callback's link first.
  ~CMonitoredObject();
  CMonitoredObject(const CMonitoredObject&) = delete;
  CMonitoredObject& operator=(const CMonitoredObject&) = delete;

  WORD index = 0;
  WORD subIndex = 0;
  // The view dictionary's entry, after a read the connected parameter's own copy (not owned).
  CParameterEntry* pEntry = nullptr;
  std::atomic<bool> changed{true};
  // Not owned: the connection manager's parameter and the callback that parameter owns. The callback is
  // only ever reached through the link; the pointer tells whether one is attached.
  CViewConnectedParameter* pConnected = nullptr;
  CNotifyRegisterCallback* pCallback = nullptr;
  std::shared_ptr<CRegistrationLink> pLink;
  // Under the process-wide window lock.
  std::set<HWND> windows;
};

// A fresh record: no windows, the object and entry given, changed, nothing connected.
void InitRegistration(CMonitoredObject& record, WORD index, WORD subIndex, CParameterEntry* entry);
// Connected parameter and callback both set.
bool IsRegistrationConnected(const CMonitoredObject& record);
// A record that is not connected is marked changed; answers whether it is changed.
bool NeedsRead(CMonitoredObject& record);
// A new callback for the record, attached to (and owned by) `parameter`; the record is marked changed.
bool AttachCallback(CMonitoredObject& record, CViewConnectedParameter& parameter);
// Cuts the link to the record's callback (which stays with its parameter) and forgets it.
void DetachCallback(CMonitoredObject& record);

// Adds each window of the list that still exists.
void AddWindows(CMonitoredObject& record, const std::vector<HWND>& windows,
                CMonitorWindowPort& port = CMonitorWindowPort::Windows());
// True when the window was in the set.
bool RemoveWindow(CMonitoredObject& record, HWND window);
// Posts kMonitorValueMessage to every window of the set that still exists; the others are dropped.
void NotifyWindows(CMonitoredObject& record, CMonitorWindowPort& port = CMonitorWindowPort::Windows());
// A copy of the set (under the lock).
std::set<HWND> WindowsOf(const CMonitoredObject& record);
