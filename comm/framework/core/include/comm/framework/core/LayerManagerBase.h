#pragma once
// The base of every layer manager (interfaces, protocol stacks, devices, virtual devices): each opens and
// closes its layer's objects by handle and executes commands on them. The base answers every operation
// with its failure value; each manager overrides the operations of its layer.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/OwnerKey.h"
#include "common/StdString.h"
#include "common/ThreadAnnotations.h"
#include "platform/system/clock.h"

class CCommandRoot;
class CJournalManagerBase;

class CLayerManagerBase {
 public:
  CLayerManagerBase() : CLayerManagerBase(0) {}
  // Managers made for the same owner key share their handle maps.
  explicit CLayerManagerBase(korvel::comm::OwnerKey ownerKey);
  CLayerManagerBase(const CLayerManagerBase&) = delete;
  CLayerManagerBase& operator=(const CLayerManagerBase&) = delete;
  virtual ~CLayerManagerBase();

  virtual void InitJournalManager(CJournalManagerBase*) {}
  virtual bool InitJournalManager(std::uint32_t, CJournalManagerBase*) { return false; }
  virtual void ResetJournalManager() {}
  virtual bool ResetJournalManager(std::uint32_t) { return false; }
  virtual bool ExecuteCommand(CCommandRoot*, std::uint32_t, std::int32_t) { return false; }
  virtual bool GetCommands(std::uint32_t, std::int32_t, CStdStr<WCHAR>*) { return false; }
  virtual bool AbortCommands(std::uint32_t, bool) { return true; }
  // A new error handling without producer; managers override it to set their identity too.
  virtual bool InitErrorHandling();
  virtual bool DeleteErrorHandling();
  virtual bool SetParameterText(std::int32_t, std::uint32_t, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) {
    return false;
  }
  virtual bool SetParameterData(std::int32_t, std::uint32_t, CStdStr<WCHAR>, const void*, std::uint32_t, CErrorInfo*) {
    return false;
  }
  virtual bool GetParameterText(std::int32_t, std::uint32_t, CStdStr<WCHAR>, CStdStr<WCHAR>*, CErrorInfo*) {
    return false;
  }
  virtual bool GetParameterData(std::int32_t, std::uint32_t, CStdStr<WCHAR>, void*, std::uint32_t, CErrorInfo*) {
    return false;
  }
  virtual bool GetLayerManager(std::uint32_t, std::int32_t, CLayerManagerBase**, std::uint32_t*) { return false; }
  // The clock of every wait and time-out below this manager (not owned; null puts the real clock back).
  // Each manager hands it on to what it holds and creates: the protocol stacks and their gateways, the
  // interface managers, the ports opened afterwards and their driver handles.
  virtual void SetClock(korvel::system::Clock* clock) {
    m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real();
  }
  korvel::system::Clock* GetClock() const { return m_pClock; }

  // The manager keeps ownership; null between DeleteErrorHandling and InitErrorHandling.
  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  korvel::comm::OwnerKey GetOwnerKey() const { return m_OwnerKey; }
  std::int32_t GetLayerCode() const { return m_nLayerCode; }
  const CStdStr<WCHAR>& GetClassName() const { return m_sClassName; }

 protected:
  // Gives the manager its identity: an error handling made when there is none, with the producer of
  // `layer` and `name`; true.
  bool InitIdentity(std::int32_t layer, const char16_t* name);
  // Writes `code` with the manager's producer into `error` when one is given; false, for the caller.
  bool WriteError(CErrorInfo* error, std::uint32_t code) const;

  std::unique_ptr<CErrorHandling> m_pErrorHandling;  // owned
  // The managers' own operations take it; the base takes it nowhere. A Windows critical section may be
  // entered again by its holder. What a manager keeps under it (its prototypes and master objects) is
  // GUARDED_BY it.
  mutable korvel::CRecursiveMutex m_ManagerLock;
  korvel::comm::OwnerKey m_OwnerKey = 0;
  std::int32_t m_nLayerCode = 0;
  CStdStr<WCHAR> m_sClassName;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
};

namespace korvel::comm {

// The lower managers a layer object keeps (a device its protocol stack managers, a protocol stack its
// interface managers): the list takes over a manager it is given and deletes those it still holds with
// itself. False for null.
template <class Manager>
bool AddLowerManager(std::list<std::unique_ptr<Manager>>& managers, Manager* manager) {
  if (manager == nullptr) return false;
  managers.emplace_back(manager);
  return true;
}

// Takes every occurrence of `manager` out of the list without deleting it: ownership goes back to the
// caller. False for null.
template <class Manager>
bool TakeBackLowerManager(std::list<std::unique_ptr<Manager>>& managers, Manager* manager) {
  if (manager == nullptr) return false;
  for (auto it = managers.begin(); it != managers.end();) {
    if (it->get() == manager) {
      (void)it->release();
      it = managers.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

}  // namespace korvel::comm
