#pragma once
// The worker that serves the controller monitor's widgets: widgets register the controller objects they
// show with their windows; the thread connects each object at the device DTM's parameter model, hears
// through the object's change callback when the DTM has a new value, reads it and posts
// kMonitorValueMessage to the object's windows. One per monitor control, made and started by the
// monitor's logic.
//
// Two named objects:
// - the mutex kObjectsMutexName, shared by every monitor of the user, guards every access to the registered objects;
// each wait for it gives up
//   after kObjectsWait milliseconds of the thread's clock (the operation then does nothing), and its
//   owner takes it again without waiting;
// - the manual-reset event kSuspendEventName, which only a thread that serves no view listens to (a
//   missing event is not signalled).
// A thread that serves a view follows that monitor's own suspension flag instead, which the view hands it:
// while it is set the display is being rebuilt, and the thread neither reads nor notifies. One monitor's
// suspension leaves every other monitor alone, whichever device it shows, and nothing of it outlives the
// monitor.
//
// Threads: registrations and the logic's calls come from the user-interface thread, the walk runs on this
// thread, the change callbacks on the DTM's. Windows are only posted to. A stop ends the walk after the
// read in progress and the thread's wait for the mutex within kStopLook milliseconds.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/framework/ParameterViewConnections.h"
#include "controls/monitor/MonitoredObject.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/system/sync.h"

class CControllerMonitorUpdateThread;

// What the thread needs of the monitor's view.
class IMonitorUpdateView {
 public:
  virtual ~IMonitorUpdateView() = default;
  // The view's parameter dictionary (null while it has none).
  virtual CParameterDictionary* GetParameterDictionary() = 0;
  // Hands the thread to every page of the view.
  virtual void AttachUpdateThread(CControllerMonitorUpdateThread* thread) = 0;
};

class CControllerMonitorUpdateThread : public CPeriodicalThread {
 public:
  static constexpr const char* kObjectsMutexName = "Global\\BFA680B3-E8F8-4F7A-8415-1D6602C840E3";
  static constexpr const char* kSuspendEventName = "4532320A-4D2E-4A40-8279-E3841295049B";
  static constexpr std::uint32_t kObjectsWait = 3000;
  static constexpr std::uint32_t kDefaultPeriod = 200;
  static constexpr std::uint32_t kStopLook = 100;

  CControllerMonitorUpdateThread();
  // Stops the thread, then deletes every record.
  ~CControllerMonitorUpdateThread() override;

  // Stores the view and hands it this thread.
  void SetView(IMonitorUpdateView* view);
  void SetConnectionManager(CParameterViewConnectionManager* manager) {
    m_pManager = manager;
    m_OwnedConnections.clear();
  }
  CParameterViewConnectionManager* GetConnectionManager() const { return m_pManager; }
  // Where the windows are posted to (null: the user-interface layer's windows).
  void SetWindowPort(CMonitorWindowPort* port);

  // The key of the object ("0x%.4X@0x%.4X" of index and subindex), registered with the windows; the empty
  // text when the thread does not run or the objects' mutex is not had.
  std::u16string RegisterObject(WORD index, WORD subIndex, const std::vector<HWND>& windows);
  // Index and subindex as texts (decimal or "0x" hexadecimal; a text that does not convert gives 0).
  std::u16string RegisterObject(const std::u16string& index, const std::u16string& subIndex,
                                const std::vector<HWND>& windows);
  std::u16string RegisterObject(HWND window, const std::u16string& index, const std::u16string& subIndex);
  // A registered key (looked up as given) takes the windows, and its entry is looked for again when it has
  // none: true when it has one. Any other key is trimmed, split at its first "@" (not the first character),
  // its halves trimmed and converted, and registered under the trimmed key.
  bool RegisterObjectKey(const std::u16string& key, const std::vector<HWND>& windows);
  bool RegisterObjectKey(const std::u16string& key, HWND window);
  // A new key gets a new record holding the windows; a registered one takes them (and looks for its entry
  // again when it has none).
  bool AddObject(WORD index, const std::u16string& key, WORD subIndex, const std::vector<HWND>& windows);
  // Refused while the display is suspended; true when the window was registered for the key.
  bool UnregisterWindow(const std::u16string& key, HWND window);
  // The entry of a connected object whose value has been read and not changed since; null otherwise (an
  // object that is not connected is marked changed).
  CParameterEntry* GetObjectEntry(const std::u16string& key);
  // The view dictionary's entry of the object; null for index 0, without view or dictionary.
  CParameterEntry* FindDictionaryEntry(WORD index, WORD subIndex);

  // Connects every object not connected and reads every changed one (for the logic's change of the
  // configuration; waits for the mutex itself, which a caller holding it already has).
  bool ConnectAndReadAll();
  // Every connected object with a callback: updates stopped, callback cut, its connected parameter
  // disconnected (once, however many objects share it), parameter and entry forgotten.
  bool DisconnectAllObjects();
  // Every record deleted, its callback cut first so that a notification in flight changes nothing.
  void RemoveAllObjects();
  bool MarkAllChanged();
  bool MarkChanged(WORD index, WORD subIndex);

  // The suspension flag of this thread's monitor, which the view hands it when it takes the thread; until
  // then (and with null) the event under SuspendEventName() is followed.
  void SetSuspendFlag(std::shared_ptr<const std::atomic<bool>> flag);
  // Whether this monitor's display is suspended.
  bool IsDisplaySuspended() const;
  // The answer of the monitor `thread` serves, and the one of the event under SuspendEventName() for a
  // widget that serves no monitor.
  static bool IsSuspendedFor(const CControllerMonitorUpdateThread* thread);
  // Whether the event under SuspendEventName() exists and is signalled.
  static bool IsUpdateSuspended();
  // The names the process uses for the two shared objects: kSuspendEventName and kObjectsMutexName,
  // unless a test program gave them a suffix of its own (so that test programs that run side by side do
  // not share them; set before any monitor is made).
  static std::string SuspendEventName();
  static std::string ObjectsMutexName();
  static void SetNameSuffixForTests(const std::string& suffix);
  // The key of an object.
  static std::u16string MakeKey(WORD index, WORD subIndex);

  // What the logic's stop does: the thread stopped, every object disconnected and removed.
  void Shutdown();

  // For the tests: the registered keys, and the record of a key (null when not registered); neither takes
  // the mutex.
  std::vector<std::u16string> GetKeys() const;
  const CMonitoredObject* FindRecord(const std::u16string& key) const;

 protected:
  DWORD Run() override;

 private:
  // The objects' mutex for one operation: had when Owned().
  class ObjectsLock {
   public:
    ObjectsLock(CControllerMonitorUpdateThread& thread, std::uint32_t wait);
    ~ObjectsLock();
    ObjectsLock(const ObjectsLock&) = delete;
    ObjectsLock& operator=(const ObjectsLock&) = delete;
    bool Owned() const { return m_bOwned; }

   private:
    CControllerMonitorUpdateThread& m_thread;
    bool m_bOwned = false;
  };

  // The run flag: set from the start until the thread is told to stop.
  bool RunFlag() const { return m_bRunning.load() != FALSE; }
  bool ConnectObject(CMonitoredObject& object, bool force);
  bool ReadMonitoredObject(CMonitoredObject& object, bool force);
  // The manager's connected parameter of the object, made when there is none yet.
  CViewConnectedParameter* ConnectParameter(WORD index, WORD subIndex);
  // One walk of the thread (the caller holds the mutex).
  void Walk();
  // The thread's wait for the mutex: up to kObjectsWait, given up once the thread is told to stop.
  bool LockForWalk();
  void RemoveAllLocked();
  void MarkAllLocked();

  IMonitorUpdateView* m_pView = nullptr;
  CParameterViewConnectionManager* m_pManager = nullptr;
  // The connections this thread made (and alone lets go).
  std::vector<CViewConnectedParameter*> m_OwnedConnections;
  CMonitorWindowPort* m_pWindows = &CMonitorWindowPort::Windows();
  korvel::system::NamedMutex m_Mutex;
  mutable korvel::CMutex m_FlagLock;
  std::shared_ptr<const std::atomic<bool>> m_pSuspended KORVEL_GUARDED_BY(m_FlagLock);
  // Under m_Mutex.
  std::map<std::u16string, std::unique_ptr<CMonitoredObject>> m_Objects;
};
