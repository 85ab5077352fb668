#pragma once
// The base of every gateway that carries a command from one layer to the next (virtual device to device,
// device to protocol stack, protocol stack to interface, interface to driver). Each command
// implementation holds the gateway's re-entrant lock while it runs; a thread may keep the lock after a
// command returns (the "KeepLock" parameter of a protocol command) and run further commands on the same
// gateway before another thread gets in.
#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/framework/core/ErrorInfo.h"
#include "common/ParameterSet.h"
#include "common/StdString.h"
#include "common/ThreadAnnotations.h"
#include "common/ZubCriticalSectionEx.h"

class CCommandRoot;

// For the lock analysis the gateway itself is the lock: Lock and BeginCommand take it, Unlock gives it
// back, so a command implementation that returns without Unlock on some path is reported. A command that
// may keep the lock for the next command of its thread holds it through a CCommandLock (below); the
// state of a transfer that such commands carry on is GUARDED_BY the gateway.
class KORVEL_CAPABILITY("gateway lock") CGateway {
 public:
  CGateway();
  CGateway(const CGateway&) = delete;
  CGateway& operator=(const CGateway&) = delete;
  virtual ~CGateway();

  // A new gateway of the same class that the caller owns, holding what CloneInto hands on; null when
  // the class makes no clones (the base) or memory is short. The concrete classes get it from CGatewayOf.
  virtual CGateway* Clone() { return nullptr; }
  // Runs `command` on `target`; the base does nothing and answers true.
  virtual bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle);
  virtual bool SetLockMode(std::int32_t mode);
  virtual bool InitErrorHandling();
  virtual bool InitParameterSet();
  // False, keeping the existing lock, when there is one.
  virtual bool InitLock();
  virtual bool DeleteErrorHandling();
  virtual bool DeleteParameterSet();
  // False when there is no lock.
  virtual bool DeleteLock();
  // Gateways that build commands for the next layer copy the command's layer parameter stack into them.
  virtual bool CopyLayerParameters(CCommandRoot* command);

  // The lock for the calling thread: true at once when the thread holds it, else waits without time-out.
  bool Lock() KORVEL_TRY_ACQUIRE(true);
  // One Unlock releases the lock however many Lock calls came before; false when the thread holds none.
  bool Unlock() KORVEL_RELEASE();
  bool IsLocked();
  // "Gateway", or the producer's class name (then true).
  bool GetLockName(CStdStr<WCHAR>& name) const;
  // Lock, then CopyLayerParameters.
  bool BeginCommand(CCommandRoot* command) KORVEL_TRY_ACQUIRE(true);
  // Only on the thread that already holds the lock; then CopyLayerParameters.
  bool ResumeCommand(CCommandRoot* command);
  // Gives back a lock that the calling thread kept from an earlier command (the end of its transfer,
  // an abort); false when it holds none. To the analysis a kept lock belongs to the transfer, not to
  // this call, so it sees nothing given back here.
  bool ReleaseKept();

  // Settings; each false when the gateway has no settings. A refusal of the set writes 0x1000000C.
  bool AddParameter(const CStdStr<WCHAR>& name, const void* bytes, std::uint32_t length, std::uint32_t type);
  bool AddParameterText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text, std::uint32_t type);
  bool SetParameterData(const CStdStr<WCHAR>& name, const void* bytes, std::uint32_t length, CErrorInfo* error);
  bool SetParameterText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text, CErrorInfo* error);
  bool GetParameterData(const CStdStr<WCHAR>& name, void* buffer, std::uint32_t length, CErrorInfo* error);
  bool GetParameterText(const CStdStr<WCHAR>& name, CStdStr<WCHAR>& text, CErrorInfo* error);

  // Sets the identity that names the gateway in errors and names its lock.
  void SetIdentity(std::int32_t layerCode, const CStdStr<WCHAR>& className);
  // The gateway keeps ownership of what these return; null when it has none.
  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  CParameterSet* GetParameterSet() const { return m_pParameterSet.get(); }
  std::int32_t GetLockMode() const { return m_nLockMode; }
  CZubCriticalSectionEx* GetLockObject() const { return m_pLock.get(); }

 protected:
  // What a clone takes over from its original: the layer codes and a copy of the settings. A layer base
  // with more to hand over overrides it and calls its base's first; `copy` is always a fresh gateway of
  // this gateway's own class. The error identity, the lock and any command objects stay the clone's own.
  virtual void CloneInto(CGateway& copy) const;

  // Owned by the gateway: its error identity, its settings and its lock (each may be absent between a
  // Delete... and the next Init...).
  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  std::unique_ptr<CParameterSet> m_pParameterSet;
  std::int32_t m_nLayerCode = 0;
  std::int32_t m_nTargetLayerCode = 0;
  // Written by an abort from another thread while a command runs.
  std::atomic<std::int32_t> m_nLockMode{0};
  std::unique_ptr<CZubCriticalSectionEx> m_pLock;

 private:
  friend class CCommandLock;
  // The lock's work without the analysis' bookkeeping, for the annotated operations and CCommandLock.
  bool TakeLock();
  bool GiveLockBack();
};

// One command's hold on a gateway's lock. A command implementation makes one at its start and opens it
// with Begin (takes the lock; at once when its thread kept it from the last command of its sequence) or
// Resume (only when its thread holds the lock already: a later step of a transfer). From then to the end
// of the scope the analysis counts the gateway as held, so what is GUARDED_BY the gateway may be used
// and what REQUIRES it may be called. At the end of the scope the lock goes back, unless the command
// kept it (Keep): it then passes on to the thread's next command on the gateway, which opens its own
// hold with Resume or Begin. So the analysis follows the lock within each command, and the runtime check
// of Resume carries it from one command to the next.
class KORVEL_SCOPED_CAPABILITY CCommandLock {
 public:
  explicit CCommandLock(CGateway& gateway) KORVEL_EXCLUDES(gateway) : m_Gateway(gateway) {}
  CCommandLock(const CCommandLock&) = delete;
  CCommandLock& operator=(const CCommandLock&) = delete;
  ~CCommandLock() KORVEL_RELEASE();

  // As CGateway::BeginCommand: false for a missing command or lock.
  bool Begin(CCommandRoot* command) KORVEL_TRY_ACQUIRE(true);
  // As CGateway::ResumeCommand: false unless the calling thread holds the lock already.
  bool Resume(CCommandRoot* command) KORVEL_TRY_ACQUIRE(true);
  // Resume when `resume`, else Begin.
  bool Open(CCommandRoot* command, bool resume) KORVEL_TRY_ACQUIRE(true);
  // The lock without a command (CGateway::Lock).
  bool Take() KORVEL_TRY_ACQUIRE(true);
  // At the end of the scope the lock stays with the thread when `keep`, and goes back otherwise.
  void Keep(bool keep = true) { m_bKeep = keep; }
  bool IsKept() const { return m_bHeld && m_bKeep; }

 private:
  CGateway& m_Gateway;
  bool m_bHeld = false;
  bool m_bKeep = false;
};
