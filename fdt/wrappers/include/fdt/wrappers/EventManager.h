#pragma once
// The frame's bookkeeping of its DTMs: the events that DTMs report asynchronously (recorded by the frame's
// FDT container and awaited by the wrappers), the lists of DTM wrappers and open user interfaces, the list
// of running DTM instances, and the context of DTM calls (user information and operation phase).
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "common/StdString.h"
#include "fdt/documents/CallContext.h"
#include "fdt/typelib/Fdt100.h"
#include "platform/system/clock.h"

class CDtmWrapper;
class CDtmGuiWrapper;

// One reported event: the system tag or invoke id it is about and whether the DTM reported success.
struct CDtmEvent {
  CStdStr<WCHAR> m_sKey;
  bool m_bResult = false;
};

class CEventManager {
 public:
  enum EventKind {
    kPreparedToRelease,
    kApplicationClosed,
    kPreparedToReleaseCommunication,
    kInvokeFunctionFinished,
    // Recorded for the frame, never awaited: one record per system tag stays until it is removed.
    kPrivateParameterChanged,
  };
  static constexpr int kEventKinds = 5;
  // The default time-out of the waits.
  static constexpr DWORD kDefaultWaitTime = 1000;

  // Waits run on `clock` (the real one unless a test gives its own).
  explicit CEventManager(korvel::system::Clock& clock = korvel::system::Clock::Real());
  virtual ~CEventManager();
  CEventManager(const CEventManager&) = delete;
  CEventManager& operator=(const CEventManager&) = delete;

  // Takes the other manager's default wait time (a project's manager cloned from the frame's template).
  void Assign(const CEventManager& other) { m_dDefaultWaitTime = other.m_dDefaultWaitTime; }

  DWORD GetDefaultWaitTime() const { return m_dDefaultWaitTime; }
  void SetDefaultWaitTime(DWORD milliseconds) { m_dDefaultWaitTime = milliseconds; }
  void SetClock(korvel::system::Clock& clock) { m_pClock = &clock; }
  korvel::system::Clock& GetClock() const { return *m_pClock; }

  // Recording, as the frame's container hears of a DTM's event (any thread). The event of a key is kept
  // until a wait takes it; a later report for the same key replaces its result. ApplicationClosed also tells
  // the open application instances of that invoke id that they ended and forgets them.
  void RaisePreparedToRelease(bool result, const CStdStr<WCHAR>& systemTag);
  void RaisePreparedToReleaseCommunication(bool result, const CStdStr<WCHAR>& systemTag);
  void RaiseApplicationClosed(bool result, const CStdStr<WCHAR>& invokeId);
  void RaiseInvokeFunctionFinished(bool result, const CStdStr<WCHAR>& invokeId);
  void RaisePrivateParameterChanged(const CStdStr<WCHAR>& systemTag);
  void RaiseEvent(EventKind kind, bool result, const CStdStr<WCHAR>& key);
  // Forgets the event of a key; true when there was one.
  bool RemoveEvent(EventKind kind, const CStdStr<WCHAR>& key);
  // Whether an event of the key is recorded.
  bool HasEvent(EventKind kind, const CStdStr<WCHAR>& key);

  // The waits: take the event of the key (compared without regard to case) and answer its result; false
  // when none came within `timeout` milliseconds (0: the default wait time). Between looks they let the
  // user-interface thread's pending events run (on that thread) and sleep 10 ms on the clock.
  bool WaitForPreparedToRelease(const CStdStr<WCHAR>& systemTag, DWORD timeout);
  bool WaitForPreparedToReleaseCommunication(const CStdStr<WCHAR>& systemTag, DWORD timeout);
  bool WaitForApplicationClosed(const CStdStr<WCHAR>& invokeId, DWORD timeout);
  bool WaitForInvokeFunctionFinished(const CStdStr<WCHAR>& invokeId, DWORD timeout);
  bool WaitForEvent(EventKind kind, const CStdStr<WCHAR>& key, DWORD timeout);
  // Lets the pending events of the user-interface thread run, once each; nothing on another thread or in a
  // process without a user interface.
  static void PumpWaitingMessages();

  // Asks the first open control of the invoke id to close; when it did, it leaves the list and the answer is
  // true. False when none is open under the invoke id or it refused (it then stays in the list).
  bool CloseActiveXControl(const CStdStr<WCHAR>& invokeId);
  // Hands a DTM's new online state to the registered wrapper of its system tag; false when none has the tag
  // or the wrapper refuses (it is not communicating).
  bool SetOnlineState(const CStdStr<WCHAR>& systemTag, bool online);

  // The lists (without duplicates; nothing is owned). Register answers true; Unregister true when the entry
  // was there.
  bool RegisterDtmWrapper(CDtmWrapper* wrapper);
  bool UnregisterDtmWrapper(CDtmWrapper* wrapper);
  bool IsDtmWrapperRegistered(const CDtmWrapper* wrapper);
  bool RegisterActiveXControl(CDtmGuiWrapper* wrapper);
  bool UnregisterActiveXControl(CDtmGuiWrapper* wrapper);
  bool IsActiveXControlRegistered(const CDtmGuiWrapper* wrapper);
  // The number of open controls registered.
  std::size_t CountActiveXControls();
  bool RegisterApplication(CDtmGuiWrapper* wrapper);
  bool UnregisterApplication(CDtmGuiWrapper* wrapper);
  bool IsApplicationRegistered(const CDtmGuiWrapper* wrapper);

 private:
  // The event of the key, taken out of its list; false when none is recorded.
  bool TakeEvent(EventKind kind, const CStdStr<WCHAR>& key, bool& result);

  korvel::system::Clock* m_pClock;
  DWORD m_dDefaultWaitTime = kDefaultWaitTime;
  std::mutex m_Lock;
  std::deque<CDtmEvent> m_Events[kEventKinds];
  std::vector<CDtmWrapper*> m_DtmWrappers;
  std::vector<CDtmGuiWrapper*> m_ActiveXControls;
  std::vector<CDtmGuiWrapper*> m_Applications;
};

// The running DTM instances of the frame (not owned).
class CInstanceManager {
 public:
  virtual ~CInstanceManager() = default;

  // Appends the other manager's instances (those not yet listed).
  void Assign(const CInstanceManager& other);
  // The DTM of the instance with the system tag, with a reference for the caller that the instance counts as
  // handed out; false for a null pointer, an unknown tag or an instance without DTM.
  bool GetDtm(const CStdStr<WCHAR>& systemTag, IDtm** dtm) const;
  // Gives one handed-out reference of that instance back; false for an unknown tag or an instance without
  // DTM or without a reference handed out.
  bool ReleaseDtm(const CStdStr<WCHAR>& systemTag) const;
  // The list of running DTMs: root "FDT" (the DTM information list schema), "DtmInfoList" with one "DtmInfo"
  // per instance in order. False, with *list untouched, for a null pointer or a failed print.
  bool WriteDtmInfoList(BSTR* list) const;

  // Appends the wrapper unless it is there; true.
  bool AddInstance(CDtmWrapper* wrapper);
  // True when it was there.
  bool RemoveInstance(CDtmWrapper* wrapper);
  bool Contains(const CDtmWrapper* wrapper) const;
  // The first instance with the system tag; null when none.
  CDtmWrapper* FindInstance(const CStdStr<WCHAR>& systemTag) const;
  // Empties the list and appends every instance's system tag in order; true.
  bool CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const;
  const std::vector<CDtmWrapper*>& GetInstances() const { return m_Instances; }

 private:
  std::vector<CDtmWrapper*> m_Instances;
};

// The context of DTM calls: the user information (sent when a DTM starts) and the operation phase (sent
// with every request for functions); either may be missing. The frame's values are fixed: a planning
// engineer ("UnknownUser" of "Project1") in the engineering phase.
class CContextManager {
 public:
  CContextManager();
  virtual ~CContextManager() = default;
  CContextManager(const CContextManager&) = delete;
  // Copies the user information and the phase (a part the other lacks is dropped).
  CContextManager& operator=(const CContextManager& other);

  // The user information document to the DTM's Config; true only when the call succeeds and the DTM answers
  // true. False without DTM or user information.
  bool PassUserInformation(IDtm* dtm) const;
  // The operation phase document as a new BSTR; false, with *out untouched, for a null pointer or without
  // phase.
  bool WriteOperationPhase(BSTR* out) const;

  CUserInformation* GetUserInformation() const { return m_pUserInformation.get(); }
  COperationPhase* GetOperationPhase() const { return m_pOperationPhase.get(); }
  // Takes over the object (null removes it).
  void SetUserInformation(CUserInformation* information) { m_pUserInformation.reset(information); }
  void SetOperationPhase(COperationPhase* phase) { m_pOperationPhase.reset(phase); }

 private:
  std::unique_ptr<CUserInformation> m_pUserInformation;
  std::unique_ptr<COperationPhase> m_pOperationPhase;
};
