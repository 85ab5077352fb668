#pragma once
// A protocol stack manager that owns no protocol stacks: it forwards every request to an out-of-process
// protocol stack server named by ProgID. One worker thread talks to the server; callers on any thread put
// their request in a queue and wait until the worker has run it. The queue serves callers in arrival order,
// except that a caller whose command left the device gateway locked is served alone until its next request
// comes back without the lock (an abort request still passes).
//
// The server is created as a local server only (the class object registered in the process under that
// class), never from a module loaded for it. When the worker ends (the server is gone, it never started,
// or the wrapper is destroyed), every request still waiting is completed with failure; later requests fail
// at once.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "common/StdString.h"
#include "platform/com/interfaces.h"

struct IProtocolStackProxyServer;

namespace korvel::trennick {

// The operation codes of the queue.
enum ProxyOperation : std::int32_t {
  kProxyOpen = 1,
  kProxyClose = 2,
  kProxyCloseAll = 3,
  kProxyKeyHandle = 4,
  kProxyDefaultPortSettings = 5,
  kProxyPortSettingsVariant = 6,
  kProxyIsNameSupported = 7,
  kProxyStackSelection = 8,
  kProxyModeSelection = 9,
  kProxyInterfaceSelection = 10,
  kProxyPortSelection = 11,
  kProxyBaudrateSelection = 12,
  kProxyGetSettings = 13,
  kProxySetSettings = 14,
  kProxyGetMode = 15,
  kProxySetMode = 16,
  kProxyStackName = 17,
  kProxyInterfaceName = 18,
  kProxyPortName = 19,
  kProxyExecute = 20,
  kProxyGetCommands = 21,
  kProxyAbort = 22,
  kProxyStartJournal = 23,
  kProxyStopJournal = 24,
  kProxyStartTransaction = 25,
  kProxyStopTransaction = 26,
  kProxyStartJournalTime = 27,
  kProxyStopJournalTime = 28,
  kProxyRecordVcs = 29,
  kProxyRecordDcs = 30,
  kProxyRecordProtocolStack = 31,
  kProxyRecordInterface = 32,
  kProxyStartTracing = 40,
  kProxyStopTracing = 41,
  kProxyResume = 50,
  kProxySuspend = 51,
  kProxyIsSuspended = 52,
  kProxyControl1 = 60,
  kProxyControl2 = 61,
  kProxyControl3 = 62,
};

// A journal time record as the server keeps it: the start, the time relative to the journal, the duration.
struct ProxyJournalTime {
  LONG start = 0;
  LONG journalTime = 0;
  LONG duration = 0;
};

// One request, on the caller's stack for the length of its wait.
struct ProxyQueueEntry {
  std::thread::id caller = std::this_thread::get_id();
  std::int32_t operation = 0;
  std::uint32_t handle = 0;
  CStdStr<WCHAR> stack, interfaceName, port;
  std::uint16_t mode = 0;
  std::uint32_t baudrate = 0, timeout = 0;
  CNameList names;
  CBaudrateList baudrates;
  BOOL changeOnly = 0;
  CCommandRoot* command = nullptr;  // not owned
  std::int32_t transaction = 0;
  std::int32_t layer = 0;
  CStdStr<WCHAR> text;
  BOOL active = 0;
  std::uint32_t error = 0;
  bool result = false;
  ProxyJournalTime* time = nullptr;  // not owned
  std::int32_t journal = 0;          // the journal handle, or the value of a transaction start
  IUnknown* events = nullptr;        // not owned
  CStdStr<WCHAR> fileName;

  // Set by the worker (or by the queue when the worker ends) just before it releases `done`.
  bool completed = false;
  // The server answered as one that is gone: the worker ends after this entry.
  bool lost = false;
  std::binary_semaphore done{0};

  // True when the entry's command came back with the gateway still locked.
  bool HoldsGatewayLock() const;
  // Runs the request on the server and fills the results.
  void Execute(IProtocolStackProxyServer& server);
};

// The queue and its worker thread.
class ProxyQueue {
 public:
  ~ProxyQueue();
  bool SetClassId(const CLSID& clsid);
  // Starts the worker and waits until it holds the server; true at once when it already runs.
  bool Start();
  bool IsRunning() const { return m_bRunning.load(); }
  // Appends the entry and waits for it; false (the entry untouched) when the worker does not run. An abort
  // request clears the gateway-lock holder so that it is served at once.
  bool Run(ProxyQueueEntry& entry);
  // Fails every waiting request, then ends the worker and waits for it.
  void Stop();
  // The requests the worker has not taken yet.
  std::size_t Pending();

 private:
  void Work(std::binary_semaphore* started);
  ProxyQueueEntry* Next();
  // Completes every pending entry with failure; called with m_Lock held.
  void FailPending();

  CLSID m_Clsid{};
  bool m_bClassId = false;
  std::thread m_Worker;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bServer{false};
  IProtocolStackProxyServer* m_pServer = nullptr;  // the worker's only reference
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  std::list<ProxyQueueEntry*> m_Pending;  // guarded by m_Lock
  // The caller whose command kept the gateway locked; no id: nobody.
  std::atomic<std::thread::id> m_LockHolder{};
};

class CProtocolStackManagerProxyWrapper : public CProtocolStackManagerBase {
 public:
  CProtocolStackManagerProxyWrapper();
  ~CProtocolStackManagerProxyWrapper() override;

  // The server's class from its ProgID (CLSIDFromProgID only); false for a ProgID that names no class.
  bool SetProgId(const CStdStr<WCHAR>& progId);
  // Start the worker and create the server; 0x10000001 ("Internal Error") in `error` when that fails.
  bool InitProtocolStack(const CStdStr<WCHAR>& stack, CErrorInfo* error);
  bool InitProtocolStacks(CErrorInfo* error);
  // Ends the worker as destruction does: every waiting caller fails first, then the worker is waited for.
  void Shutdown();
  // The worker runs and holds the server.
  bool IsRunning() const { return m_pQueue && m_pQueue->IsRunning(); }
  // The requests still waiting for the worker (for tests).
  std::size_t PendingRequests() const;
  // A new wrapper without queue: every request on it fails.
  virtual CProtocolStackManagerProxyWrapper* CreateInstance() const;
  bool InitErrorHandling() override;
  bool GetLayerManager(std::uint32_t layer, std::int32_t, CLayerManagerBase** manager, std::uint32_t*) override;

  std::uint32_t PS_OpenProtocolStack(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                     CErrorInfo* error) override;
  int PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) override;
  int PS_CloseAllProtocolStacks(CErrorInfo* error) override;
  int PS_GetKeyHandle(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* handle,
                      CErrorInfo* error) override;
  int PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stack, CErrorInfo* error) override;
  int PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) override;
  int PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo* error) override;
  int PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo* error) override;
  int PS_GetPortNameSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CNameList* names,
                              CErrorInfo* error) override;
  int PS_GetBaudrateSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                              CBaudrateList* baudrates, CErrorInfo* error) override;
  int PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate, std::uint32_t* timeout,
                                  CErrorInfo* error) override;
  int PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate, std::uint32_t timeout, BOOL changeOnly,
                                  CErrorInfo* error) override;
  int PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) override;
  int PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) override;
  int PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) override;
  int PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text) override;
  int PS_AbortCommands(std::uint32_t handle, BOOL active) override;
  std::int32_t PS_StartTransaction(std::int32_t handle, std::int32_t value) override;
  int PS_StopTransaction(std::int32_t transaction) override;
  int PS_RecordCommand_VCS(std::int32_t transaction, CCommandRoot* command) override;
  int PS_RecordCommand_DCS(std::int32_t transaction, CCommandRoot* command) override;
  int PS_RecordCommand_ProtocolStack(std::int32_t transaction, CCommandRoot* command) override;
  int PS_RecordCommand_Interface(std::int32_t transaction, CCommandRoot* command) override;

  std::int32_t StartJournal(std::uint32_t handle, IUnknown* events);
  bool StopJournal(std::uint32_t handle, std::int32_t journal);
  bool StartJournalTime(ProxyJournalTime* time);
  bool StopJournalTime(ProxyJournalTime* time);
  bool StartTracing(std::uint32_t handle, const CStdStr<WCHAR>& fileName, CErrorInfo* error);
  bool StopTracing(std::uint32_t handle, CErrorInfo* error);
  bool ResumeCommunication();
  bool SuspendCommunication();
  bool IsCommunicationSuspended();

  virtual bool GetDefaultPortSettings(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                      std::uint32_t* baudrate, std::uint32_t* timeout, CErrorInfo* error);
  virtual bool GetPortSettingsVariant(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                      std::uint32_t* first, std::uint32_t* second, CErrorInfo* error);
  virtual bool ControlOperation1();
  virtual bool ControlOperation2();
  virtual bool ControlOperation3();

 private:
  explicit CProtocolStackManagerProxyWrapper(bool withQueue);
  // Queues the entry and waits; false without queue or worker.
  bool Run(ProxyQueueEntry& entry);
  // Queues the entry and gives the server's error code to `error`.
  bool RunWithError(ProxyQueueEntry& entry, CErrorInfo* error);
  bool Record(std::int32_t operation, std::int32_t transaction, CCommandRoot* command);
  int RunSelection(ProxyQueueEntry& entry, CNameList* names, CErrorInfo* error);
  int RunName(std::int32_t operation, std::uint32_t handle, CStdStr<WCHAR> ProxyQueueEntry::*field,
              CStdStr<WCHAR>* name, CErrorInfo* error);
  // Queues the entry and gives back its two values (transfer rate and time-out, or a settings pair).
  bool RunPair(ProxyQueueEntry& entry, std::uint32_t* first, std::uint32_t* second, CErrorInfo* error);
  bool RunPlain(std::int32_t operation);

  std::unique_ptr<ProxyQueue> m_pQueue;
};

}  // namespace korvel::trennick
