#pragma once
// The plug-in watch of a protocol stack. The stack registers the name of every interface it opens; shortly
// after a USB device, serial port or HID device is plugged in or removed, the watch calls the stack back
// once per registered name, and the stack lets its interface manager rescan that interface while the
// ports in use stay valid.
//
// Three objects: the watch (names, settle delay, listener), its worker thread, and the receiver of the
// device changes, which stands where the system has its hidden window "DevicePlugInWnd": it is made by
// the thread that starts the watch, its handler runs on the notification source's thread, and the worker
// only polls the change it marked. A burst of changes is reported once, timed from its first event. The
// receiver knows its watch before it registers for changes, so a device that comes or goes while the
// watch starts is reported like any other. The settle delay and the worker's polls run on the watch's
// clock.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/interfaces/manager/DeviceNotification.h"
#include "common/StdString.h"
#include "common/ZubThread.h"
#include "platform/system/clock.h"

class CInterfacePlugInWatch;

namespace korvel::comm {

// Whoever is told to rescan an interface after a device change (the protocol stack).
class IInterfaceRescanListener {
 public:
  virtual ~IInterfaceRescanListener() = default;
  // Rescans the named interface; the result is reported back to the watch, which ignores it.
  virtual bool RescanInterface(const CStdStr<WCHAR>& interfaceName) = 0;
};

}  // namespace korvel::comm

// The receiver of device changes.
class CInterfacePlugInWnd {
 public:
  CInterfacePlugInWnd() = default;
  ~CInterfacePlugInWnd();
  CInterfacePlugInWnd(const CInterfacePlugInWnd&) = delete;
  CInterfacePlugInWnd& operator=(const CInterfacePlugInWnd&) = delete;

  // Takes the source (owned from now on) and registers for the changes; false without a source. The
  // receiver exists also when the registration failed (OnCreate goes on; RegisterNotifications reports).
  bool Create(std::unique_ptr<korvel::comm::IDeviceNotificationSource> source);
  // Unregisters; the handler is not running when this returns.
  void DestroyWindow();
  bool IsCreated() const { return m_pSource != nullptr; }

  // 1 when all device classes are watched, else 0.
  int RegisterNotifications();
  // Marks a pending change for an arrival or a removal of a device interface or port, when the receiver
  // has an owner and no change is pending yet; everything else is ignored. Always 0.
  int OnDeviceChange(DWORD event, const korvel::comm::DeviceChangeHeader* header);

  void SetOwner(CInterfacePlugInWatch* owner) { m_pOwner.store(owner); }
  CInterfacePlugInWatch* GetOwner() const { return m_pOwner.load(); }
  // A change counts as pending once its tick is recorded.
  bool IsPending() const { return m_bPending.load() == 1; }
  DWORD GetChangeKind() const { return m_dChangeKind.load(); }
  DWORD GetTick() const { return m_dTick.load(); }
  // Clears the pending change (the worker, after it has reported it).
  void ClearPending();

 private:
  std::unique_ptr<korvel::comm::IDeviceNotificationSource> m_pSource;
  std::atomic<CInterfacePlugInWatch*> m_pOwner{nullptr};
  // The handler writes these on the source's thread, the worker reads and clears them.
  std::atomic<DWORD> m_bPending{0};
  std::atomic<DWORD> m_dChangeKind{0};  // 1 arrival, 0 removal
  std::atomic<DWORD> m_dTick{0};
};

class CInterfacePlugInThread : public CZubThread {
 public:
  explicit CInterfacePlugInThread(CInterfacePlugInWatch* owner) : m_pOwner(owner) {}
  ~CInterfacePlugInThread() override;

  // Destroys an existing receiver first, then makes a new one on a new notification source of the
  // owner, with the owner set before it registers; 1 on success, 0 otherwise (no receiver is kept then).
  int CreatePlugInWindow();
  // 0 without a receiver; else unregisters and deletes it, 1.
  int DestroyPlugInWindow();
  // Clears the running flag, wakes the worker and waits until Run has returned.
  int Stop() override;

  CInterfacePlugInWnd* GetWindow() const { return m_pWindow.get(); }

 protected:
  // Every 100 ms reports a change that has settled.
  DWORD Run() override;

 private:
  CInterfacePlugInWatch* m_pOwner;
  std::unique_ptr<CInterfacePlugInWnd> m_pWindow;
  std::mutex m_WaitLock;
  std::condition_variable m_Wake;
  bool m_bStopRequested = false;
};

class CInterfacePlugInWatch {
 public:
  // The poll period of the worker.
  static constexpr DWORD kPollMs = 100;

  // `listener` is not owned; `sourceFactory` makes the notification source at each start (the udev
  // monitor when empty); `clock` (not owned) measures the settle delay and paces the polls (the real
  // clock when null).
  explicit CInterfacePlugInWatch(korvel::comm::IInterfaceRescanListener* listener, DWORD settleDelayMs = 100,
                                 korvel::comm::NotificationSourceFactory sourceFactory = {},
                                 korvel::system::Clock* clock = nullptr);
  // Stops and deletes the thread, then forgets the names.
  ~CInterfacePlugInWatch();
  CInterfacePlugInWatch(const CInterfacePlugInWatch&) = delete;
  CInterfacePlugInWatch& operator=(const CInterfacePlugInWatch&) = delete;

  // A new idle thread: an idle old one is deleted, a running one is stopped, its receiver destroyed and
  // then deleted. 1 when a new thread was made, 0 when the old one could not be stopped.
  int CreateThread();
  // 1 when already watched; else appends it and returns Update's result.
  int AddInterfaceName(const CStdStr<WCHAR>& name);
  // 1 and the 0-based position when the name is watched (exact comparison).
  int FindInterfaceName(const CStdStr<WCHAR>& name, int* position) const;
  // 0 without thread; with no names the result of Stop; 1 when running; else makes the receiver and
  // starts the thread.
  int Update();
  // 0 without thread, 1 when it does not run; else stops it and destroys its receiver.
  int Stop();
  // Calls the listener once per name in order; the result of the last call (0 for a name when there is
  // no listener), 1 for no names.
  int NotifyListener();

  DWORD GetSettleDelay() const { return m_dSettleDelay; }
  korvel::system::Clock& GetClock() const { return *m_pClock; }
  CInterfacePlugInThread* GetThread() const { return m_pThread.get(); }
  std::unique_ptr<korvel::comm::IDeviceNotificationSource> MakeSource() const;

 private:
  int StopAndDeleteThread();

  korvel::comm::IInterfaceRescanListener* m_pListener;
  mutable std::mutex m_NamesLock;  // the worker reads the names while the stack may add one
  std::vector<CStdStr<WCHAR>> m_Names;
  std::unique_ptr<CInterfacePlugInThread> m_pThread;
  DWORD m_dSettleDelay;
  korvel::comm::NotificationSourceFactory m_SourceFactory;
  korvel::system::Clock* m_pClock;
};
