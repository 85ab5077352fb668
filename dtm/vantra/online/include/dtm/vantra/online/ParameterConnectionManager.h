#pragma once
// The hub between the parameter dictionary and the controller: a private copy of the dictionary (the
// parameter cache), the connected parameters that bind cache entries to views, and the update thread
// that refreshes every connected parameter that has views, switches the DTM online and offline on what
// the controller answers and offers the controller's firmware version to the application adjustment.
// It also reads and writes single entries or whole dictionaries for the property pages, wizards and
// tools. A derived manager (the DTM core's) supplies the connected parameters (CreateConnectedParameter).
//
// Locks, in the order they may be taken: the update thread's cycle lock (one whole cycle), the manager
// lock (one pass, one connect or disconnect, one replacement of the cache), a connected parameter's
// lock. All are re-entrant. Views are called with all three held, on the update thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "common/ZubThread.h"
#include "dtm/vantra/online/ConnectedParameter.h"
#include "dtm/vantra/online/ConnectionCommunication.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/system/clock.h"

class CParameterConnectionManagerBase;
class CParameterVersionUpdate;

// A thread that runs its work once per period; the period and the waits run on the 32-bit tick of its
// clock. Its waits end early when the thread is told to stop.
class CPeriodicalThread : public CThreadBase {
 public:
  CPeriodicalThread() = default;
  ~CPeriodicalThread() override { Stop(); }

  void SetPeriod(std::uint32_t milliseconds) { m_period.store(milliseconds); }
  std::uint32_t GetPeriod() const { return m_period.load(); }
  bool IsPeriodElapsed() const { return m_elapsed >= m_period.load(); }
  // The clock of the period and the waits (not owned; null puts the process clock back). Set before Start.
  void SetClock(korvel::system::Clock* clock) {
    m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Process();
  }
  // Wakes a wait of the thread, then stops it as CThreadBase::Stop does.
  int Stop();
  // The kernel's id of the running thread, 0 without one.
  DWORD GetThreadId() const { return m_Thread.Id(); }

 protected:
  DWORD Run() override;
  // Waits `milliseconds` on the clock, or less when the thread is told to stop meanwhile.
  void WaitFor(std::uint32_t milliseconds);

  std::atomic<std::uint32_t> m_period{1000};
  std::uint32_t m_start = 0;
  std::uint32_t m_elapsed = 0;
  korvel::CRecursiveMutex m_cycleLock;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Process();

 private:
  std::mutex m_WaitLock;
  std::condition_variable m_Wake;
};

class CParameterUpdateThreadBase : public CPeriodicalThread {
 public:
  explicit CParameterUpdateThreadBase(CParameterConnectionManagerBase* manager);
  ~CParameterUpdateThreadBase() override { Stop(); }

  // One update cycle (probe, passes, version check, pause) under the cycle lock; the update thread runs
  // it with its own running flag. While `running` is clear, the cycle does nothing further.
  void RunCycle(const std::atomic<BOOL>& running);
  korvel::CRecursiveMutex& GetCycleLock() { return m_cycleLock; }
  // The pause inside a cycle and the step of the wait between cycles (200 ms); shorter for tests.
  void SetPause(std::uint32_t milliseconds) { m_pause.store(milliseconds); }

 protected:
  DWORD Run() override;

 private:
  // Waits for the pause, ending early once the thread is told to stop.
  void Pause();

  CParameterConnectionManagerBase* m_manager;
  std::atomic<std::uint32_t> m_pause{200};
};

class CParameterConnectionManagerBase {
 public:
  CParameterConnectionManagerBase();
  CParameterConnectionManagerBase(const CParameterConnectionManagerBase&) = delete;
  CParameterConnectionManagerBase& operator=(const CParameterConnectionManagerBase&) = delete;
  virtual ~CParameterConnectionManagerBase();

  // Slots.
  virtual bool CheckFirmwareVersion(bool lastPassFailed);
  virtual void Notify(std::uint32_t /*argument*/) {}
  virtual void OnFirstView(CConnectedParameter* /*parameter*/) {}
  virtual void OnLastView(CConnectedParameter* /*parameter*/) {}
  virtual bool OnValueWritten(CParameterEntry* entry, const std::uint8_t* data, std::uint32_t size);
  virtual bool ReadValueFromDevice(CParameterEntry* entry, int mode, std::uint32_t* errorCode,
                                   const std::atomic<BOOL>& running, bool& changed);
  virtual bool ReadValueFromCache(CParameterEntry* entry, std::uint32_t* errorCode, const std::atomic<BOOL>& running,
                                  bool& changed);
  virtual bool ContinueAfterError(std::uint32_t* /*errorCode*/) { return false; }
  virtual CConnectedParameter* CreateConnectedParameter(CParameterEntry* /*entry*/) { return nullptr; }

  // What the DTM core hands over.
  void SetOwner(CParameterConnectionOwner* owner) { m_owner = owner; }
  // Takes ownership; the connected parameters are handed the new communication.
  void SetCommunication(std::unique_ptr<CParameterConnectionCommunicationWrapperBase> communication);
  CParameterConnectionCommunicationWrapperBase* GetCommunication() const { return m_communication.get(); }
  void SetAdjustment(CParameterAdjustmentLink* adjustment) { m_adjustment = adjustment; }
  void SetVersionWatch(std::unique_ptr<CParameterVersionUpdate> watch);
  CParameterVersionUpdate* GetVersionWatch() const { return m_versionWatch.get(); }
  void SetOnlineSwitchLimit(std::uint32_t limit) { m_onlineSwitchLimit = limit; }

  bool CreateUpdateThread();
  CParameterUpdateThreadBase* GetUpdateThread() const { return m_updateThread.get(); }
  // The clock of the update thread's period and pauses (not owned; null puts the process clock back), for
  // this thread and those CreateUpdateThread makes later. Set while the thread is stopped.
  void SetClock(korvel::system::Clock* clock);
  // Replaces the cache by a copy of `source` (null: no cache). Connected parameters lose their entry
  // and stay until their clients disconnect.
  bool SetParameterDictionary(const CParameterDictionary* source);
  CParameterDictionary* GetParameterDictionary() const { return m_cache.get(); }

  // Connections. A null model pointer still adds the client, and answers false.
  bool ConnectParameter(const std::u16string& invokeId, IParameterDictionaryEvents* eventSink, std::uint16_t index,
                        std::uint8_t subIndex, IParameterModel** model);
  bool ConnectEntry(const std::u16string& invokeId, std::uint16_t index, std::uint8_t subIndex,
                    CConnectedParameter** out);
  bool DisconnectParameter(const std::u16string& invokeId, IParameterModel* model);
  bool DisconnectEntry(const std::u16string& invokeId, CConnectedParameter* parameter);
  bool DisconnectAllParameters(const std::u16string& invokeId);
  CConnectedParameter* FindConnectedParameter(std::uint16_t index, std::uint8_t subIndex);
  // Tells every connected client's event sink once that the parameter filters changed.
  void NotifyParameterFiltersChanged();
  std::size_t GetConnectedParameterCount();

  // The update thread.
  bool StartUpdate();
  bool StopUpdate();
  bool SetUpdatePeriod(std::uint32_t milliseconds);
  std::uint32_t GetUpdatePeriod() const;
  bool IsUpdateStopped() const;
  bool UpdateNow(CConnectedParameter* parameter);
  bool EnableVersionWatch();

  bool IsParameterSupported(std::uint16_t index, std::uint8_t subIndex);
  bool IsParameterWritable(std::uint16_t index, std::uint8_t subIndex);
  bool IsParameterReadable(std::uint16_t index, std::uint8_t subIndex);

  // Reads and writes on behalf of other parts of the DTM; `target` and `source` may belong to any
  // dictionary. Failures carry the communication's error code.
  bool ReadEntry(CParameterEntry* target, std::uint32_t* errorCode, int mode);
  bool ReadAllEntries(CParameterDictionary* dictionary, std::uint32_t* errorCode, CParameterEntry** failed, int mode);
  bool ReadFirstEntry();
  bool WriteEntry(CParameterEntry* source, std::uint32_t* errorCode, int mode);
  bool WritePersistentEntries(CParameterDictionary* dictionary, std::uint32_t* errorCode, CParameterEntry** failed,
                              int mode);
  bool WriteEntries(const std::vector<CParameterEntry*>& entries, std::uint32_t* errorCode, CParameterEntry** failed,
                    int mode);
  bool RefreshUnits(CParameterDictionary* dictionary);
  static std::u16string NewInvokeId();

  // The steps of the update cycle.
  bool CheckOnlineState();
  bool ResetRefreshDelays();
  bool CountDownRefreshDelays();
  bool UpdatePass(std::uint32_t pass, bool& more, std::uint32_t* errorCode, const std::atomic<BOOL>& running);
  bool UpdateUnitReferences(CConnectedParameter* parameter, std::uint32_t* errorCode, const std::atomic<BOOL>& running,
                            int mode);
  bool UpdateAllowedValueReferences(CConnectedParameter* parameter, std::uint32_t* errorCode,
                                    const std::atomic<BOOL>& running);
  bool UpdateConnectedValue(const std::atomic<BOOL>& running, std::uint32_t* errorCode, bool& changed,
                            CConnectedParameter* parameter, int mode);

  korvel::CRecursiveMutex& GetLock() { return m_lock; }
  std::uint32_t GetVersionCheckCounter() const { return m_versionCheckCounter; }
  bool IsVersionWatchEnabled() const { return m_versionWatchEnabled; }

 protected:
  // For a derived CreateConnectedParameter: takes the parameter into the list (under the manager lock).
  CConnectedParameter* AddConnectedParameter(std::unique_ptr<CConnectedParameter> parameter);
  // Stops and deletes the update thread; a derived destructor calls it before its own members go.
  void DestroyUpdateThread();

 private:
  bool DeleteUnusedParameter(CConnectedParameter* parameter);
  bool ReadEntryDirect(CParameterEntry* entry, std::uint32_t* errorCode, const std::atomic<BOOL>& running, int mode);

  std::uint32_t m_onlineSwitchLimit = 1;
  CParameterConnectionOwner* m_owner = nullptr;
  std::unique_ptr<CParameterConnectionCommunicationWrapperBase> m_communication;
  std::unique_ptr<CParameterVersionUpdate> m_versionWatch;
  std::unique_ptr<CParameterUpdateThreadBase> m_updateThread;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Process();
  std::vector<std::unique_ptr<CConnectedParameter>> m_parameters;
  std::unique_ptr<CParameterDictionary> m_cache;
  korvel::CRecursiveMutex m_lock;
  CParameterAdjustmentLink* m_adjustment = nullptr;
  std::atomic<bool> m_versionWatchEnabled{false};
  std::uint32_t m_versionCheckCounter = 0;
  std::uint32_t m_onlineSwitchCounter = 0;
};

// The firmware version watch: connects the controller's four version words (software version, hardware
// version, application number, application version) under its own owner id with internal views, and keeps
// the last words they delivered. Nothing is watched until the owner names the entries (index 0: not
// configured, never connected).
class CParameterVersionUpdate {
 public:
  explicit CParameterVersionUpdate(CParameterConnectionManagerBase* manager = nullptr);
  CParameterVersionUpdate(const CParameterVersionUpdate&) = delete;
  CParameterVersionUpdate& operator=(const CParameterVersionUpdate&) = delete;
  virtual ~CParameterVersionUpdate();

  // The manager through which entries are connected (not owned); set once by the owning manager.
  void SetManager(CParameterConnectionManagerBase* manager) { m_manager = manager; }
  // Always true.
  bool SetSoftwareVersionEntry(std::uint16_t index, std::uint8_t subIndex) { return SetEntry(0, index, subIndex); }
  bool SetHardwareVersionEntry(std::uint16_t index, std::uint8_t subIndex) { return SetEntry(1, index, subIndex); }
  bool SetApplicationNumberEntry(std::uint16_t index, std::uint8_t subIndex) { return SetEntry(2, index, subIndex); }
  bool SetApplicationVersionEntry(std::uint16_t index, std::uint8_t subIndex) { return SetEntry(3, index, subIndex); }

  // Disconnects, then connects every configured entry with an internal view and reads it once from the
  // device. False without a manager or when any step of any entry failed (the other entries go on).
  bool Connect();
  // Removes the views and releases every connected entry; an entry the manager does not release stays
  // connected (false then). The words received stay. False without a manager.
  bool Disconnect();
  // The four words, only when all four entries are connected and each delivered a word since the last
  // connect; the outs are untouched otherwise.
  bool GetVersion(std::uint16_t& w1, std::uint16_t& w2, std::uint16_t& w3, std::uint16_t& w4) const;
  // The name of this watcher at the manager and at each connected parameter: a GUID text, or empty when
  // none could be made.
  const std::u16string& GetOwnerId() const { return m_invokeId; }
  bool IsConnected(int entry) const { return entry >= 0 && entry < 4 && m_entries[entry].connected.load() != nullptr; }

 private:
  class Callback;
  struct Entry {
    // Written by Connect and Disconnect, read by the update thread's GetVersion.
    std::atomic<CConnectedParameter*> connected{nullptr};
    std::unique_ptr<Callback> callback;
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
  };
  bool SetEntry(int entry, std::uint16_t index, std::uint8_t subIndex);

  CParameterConnectionManagerBase* m_manager;
  std::u16string m_invokeId;
  Entry m_entries[4];
  mutable korvel::CMutex m_wordsLock;
  std::uint16_t m_words[4] KORVEL_GUARDED_BY(m_wordsLock) = {0, 0, 0, 0};
  bool m_received[4] KORVEL_GUARDED_BY(m_wordsLock) = {false, false, false, false};
};
