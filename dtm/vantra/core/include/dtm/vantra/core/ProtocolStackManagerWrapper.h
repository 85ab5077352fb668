#pragma once
// The protocol stack layer of the device DTM: a protocol stack manager that serves nothing itself and
// forwards every operation to the parent communication DTM's channel through IPrivateCommunication. The
// handles it hands out and accepts are the parent's. A protocol command crosses as its command archive in
// a byte BSTR, which the parent replaces by the executed command.
//
// It derives from the in-process manager only so that the device layer, which keeps managers of that
// type, can hold it; none of that manager's prototypes is ever set up, so nothing of it runs.
//
// Without an interface the operations give their fixed answers: closing, aborting and asking whether a
// name is supported report success, everything else failure (handle 0). The interface is called from the
// thread that executes the command, so the parent channel must be safe to call from several threads.
//
// The interface may be set or released on one thread while another forwards a call (the frame's status
// reads meet the release of the parent channel): each call takes a counted reference to the interface
// under the wrapper's lock and calls it without the lock, so a release never frees the parent under a
// call, a call that starts after the release finds no interface, and no lock of the wrapper is held while
// the parent works (the parent may call back or block for its time-out).
//
// The calls in flight can be cancelled (CancelCalls): a device that closes while one of its threads waits
// in the parent for a controller that has stopped answering ends that wait at once. The cancel reaches the
// transfers of this wrapper's calling threads alone (CTransferCancel), never the exchanges other users of
// the same parent channel have in flight.
#include <map>
#include <set>

#include "comm/drivers/core/TransferCancel.h"
#include "comm/protocols/stacks/ForwardingProtocolStackManager.h"
#include "common/ThreadAnnotations.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"

class CProtocolStackManagerWrapper : public CForwardingProtocolStackManager {
 public:
  CProtocolStackManagerWrapper();
  // Releases the interface.
  ~CProtocolStackManagerWrapper() override;

  // False for null; the same pointer again changes nothing; else the new one is held (AddRef) and the old
  // released.
  bool SetCommunication(IPrivateCommunication* communication) KORVEL_EXCLUDES(m_Lock);
  // A counted reference to the held interface (empty without one), for a caller that uses it while another
  // thread may release it.
  korvel::com::CComPtr<IPrivateCommunication> Communication() const KORVEL_EXCLUDES(m_Lock);
  // Clears; the interface is released once no call uses it any more. True.
  bool ReleaseCommunication() KORVEL_EXCLUDES(m_Lock);
  // With `cancel`, the transfers of the calls in flight now on `thread` end at once with 0x1000000D, and
  // so do those of the calls it begins until the cancel is lifted (`cancel` false). Thread 0 stands for
  // every thread but the one that cancels, whose calls run as ever. A call's thread is free again once
  // that call returns.
  void CancelCalls(bool cancel, korvel::comm::CTransferCancel::ThreadId thread = 0) KORVEL_EXCLUDES(m_Lock);
  // A new wrapper on the same interface.
  CProtocolStackManagerWrapper* Clone() const;
  // This wrapper for layer code 2.
  using CForwardingProtocolStackManager::GetLayerManager;
  bool GetLayerManager(std::int32_t layerCode, CLayerManagerBase** manager);

  std::uint32_t PS_OpenProtocolStack(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                     CErrorInfo* error) override;
  int PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) override;
  int PS_CloseAllProtocolStacks(CErrorInfo* error) override;
  int PS_GetKeyHandle(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* handle,
                      CErrorInfo* error) override;
  int PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stack, CErrorInfo* error) override;
  // The two-name form is not offered (the base's failure); the parent is asked with three names.
  using CForwardingProtocolStackManager::PS_GetDefaultProtocolStackSettings;
  int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                         std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo* error);
  // The selections empty the list first and append entry by entry until the parent reports the end; a
  // failing call ends with false and keeps what was appended.
  int PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) override;
  int PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo* error) override;
  int PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo* error) override;
  int PS_GetPortNameSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CNameList* names,
                              CErrorInfo* error) override;
  int PS_GetBaudrateSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                              CBaudrateList* baudRates, CErrorInfo* error) override;
  int PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate, std::uint32_t* timeout,
                                  CErrorInfo* error) override;
  int PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate, std::uint32_t timeout, BOOL changedOnly,
                                  CErrorInfo* error) override;
  int PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) override;
  int PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) override;
  int PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  // The command crosses as its archive; the returned image replaces status, error and return parameters.
  // False at once without interface or command; false when the call fails (the command untouched), when
  // the returned image does not load (the command keeps its parameters and gets status 2 with 0x10000021)
  // or when the executed status is not 1.
  int PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) override;
  int PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) override;
  int PS_AbortCommands(std::uint32_t handle, BOOL active) override;

 private:
  using ThreadId = korvel::comm::CTransferCancel::ThreadId;
  // One call to the parent: a counted reference to it (empty without one), and the calling thread among
  // the callers for as long as the call lasts.
  class ParentCall {
   public:
    explicit ParentCall(CProtocolStackManagerWrapper& wrapper);
    ~ParentCall();
    ParentCall(const ParentCall&) = delete;
    ParentCall& operator=(const ParentCall&) = delete;
    bool operator!() const { return !m_Parent; }
    IPrivateCommunication* operator->() const { return m_Parent; }
    operator IPrivateCommunication*() const { return m_Parent; }  // NOLINT: used as the interface

   private:
    CProtocolStackManagerWrapper& m_Wrapper;
    korvel::com::CComPtr<IPrivateCommunication> m_Parent;
  };
  korvel::com::CComPtr<IPrivateCommunication> EnterCall() KORVEL_EXCLUDES(m_Lock);
  void LeaveCall() KORVEL_EXCLUDES(m_Lock);
  // Whether the calls of `caller` are to be cancelled now.
  bool IsCancelling(ThreadId caller) const KORVEL_REQUIRES(m_Lock);
  // Cancels `caller`'s transfers until its call returns (once however often asked).
  void CancelCaller(ThreadId caller) KORVEL_REQUIRES(m_Lock);

  mutable korvel::CMutex m_Lock;
  IPrivateCommunication* m_pCommunication KORVEL_GUARDED_BY(m_Lock) = nullptr;
  // The threads in a call now, each with its count of calls (a call may lead to another).
  std::map<ThreadId, int> m_Callers KORVEL_GUARDED_BY(m_Lock);
  // The callers this wrapper cancelled (each once), lifted as their calls return.
  std::set<ThreadId> m_Cancelled KORVEL_GUARDED_BY(m_Lock);
  // The cancel of every thread but m_CancellingThread, and the cancels of single threads.
  bool m_bCancelling KORVEL_GUARDED_BY(m_Lock) = false;
  ThreadId m_CancellingThread KORVEL_GUARDED_BY(m_Lock) = 0;
  std::set<ThreadId> m_CancelledThreads KORVEL_GUARDED_BY(m_Lock);
};
