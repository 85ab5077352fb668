#include "comm/interfaces/manager/InterfaceManager.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/GatewayIToDrv.h"
#include "comm/interfaces/core/PortBase.h"
#include "comm/interfaces/manager/InterfaceKinds.h"
#include "common/ZubCriticalSectionEx.h"

using korvel::comm::BaudrateList;
using korvel::comm::EqualsNoCase;
using korvel::comm::kErrorBadHandle;
using korvel::comm::kErrorBadInterfaceName;
using korvel::comm::kErrorBadParameter;
using korvel::comm::kErrorBadPortName;
using korvel::comm::kErrorDriverNotLoaded;
using korvel::comm::kErrorInternal;
using korvel::comm::kErrorNullPointer;
using korvel::comm::NameList;

namespace {

using ManagerLock = korvel::CLockGuard<korvel::CRecursiveMutex>;
using Hold = korvel::comm::CHandleHold<CHandleRegistration_I>;
using korvel::comm::HandleTake;

}  // namespace

CInterfaceManager::CInterfaceManager() : CInterfaceManager(0) {}

CInterfaceManager::CInterfaceManager(korvel::comm::OwnerKey ownerKey) : CInterfaceManagerBase(ownerKey) {
  m_nLayerCode = static_cast<std::int32_t>(korvel::comm::kLayerInterface);
  m_sClassName = u"CInterfaceManager";
  CInterfaceManager::InitErrorHandling();
  if (m_pHandleMap == nullptr) m_pHandleMap = CHandleRegistrationMap_I::Attach(m_OwnerKey, this);
  for (const WCHAR* kind : korvel::comm::kInterfaceKinds) HandlerFor(kind);
}

CInterfaceManager::~CInterfaceManager() {
  if (m_pHandleMap != nullptr) CHandleRegistrationMap_I::Detach(m_OwnerKey, this);
  m_pHandleMap = nullptr;
  // The interfaces use their kind's enumeration object until they are gone.
  m_Interfaces.clear();
  m_Handlers.clear();
}

CInterfaceManagerBase* CInterfaceManager::NewInstance() { return new (std::nothrow) CInterfaceManager(); }

bool CInterfaceManager::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(korvel::comm::kLayerInterface), u"InterfaceManager");
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

int CInterfaceManager::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return 0;
}

CDeviceInfoHandlingBase* CInterfaceManager::GetDeviceInfoHandling(const CStdStr<WCHAR>& kind) const {
  ManagerLock lock(m_ManagerLock);
  return FindHandler(kind);
}

CDeviceInfoHandlingBase* CInterfaceManager::FindHandler(const CStdStr<WCHAR>& kind) const {
  for (const auto& [key, handler] : m_Handlers) {
    if (EqualsNoCase(key, kind)) return handler.get();
  }
  return nullptr;
}

CInterfaceBase* CInterfaceManager::FindInterface(const CStdStr<WCHAR>& name) const {
  for (const auto& iface : m_Interfaces) {
    if (EqualsNoCase(iface->GetNameText(), name)) return iface.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Patterns

bool CInterfaceManager::LookupCopies(DWORD handle, CInterfaceBase** iface, CPortBase** port) const {
  *iface = nullptr;
  *port = nullptr;
  return m_pHandleMap != nullptr && m_pHandleMap->Lookup(handle, iface, port) != 0 && *iface != nullptr &&
         *port != nullptr;
}

int CInterfaceManager::WithHandle(DWORD handle, CErrorInfo* error, const HandleOperation& operation,
                                  const korvel::comm::HandleAccess& access) {
  if (m_pHandleMap == nullptr) return 0;
  // A thread that holds the handle (a command kept it) may go on and leaves it held. A handle closed by
  // another thread while this one waited for its lock counts as unknown.
  Hold hold(*m_pHandleMap, handle, access.goOnWhenHeld ? HandleTake::UnlessHeld : HandleTake::Always);
  switch (hold.GetOutcome()) {
    case Hold::Outcome::Unknown:
    case Hold::Outcome::Closed: return access.reportUnknown ? WriteError(error, kErrorBadHandle) : 0;
    case Hold::Outcome::LockFailed: return WriteError(error, kErrorInternal);
    case Hold::Outcome::Held: break;
  }
  // Every close lets go of the copies under the handle's lock, so the copies stay valid while it is held.
  CInterfaceBase* iface = nullptr;
  CPortBase* port = nullptr;
  if (!LookupCopies(handle, &iface, &port)) return WriteError(error, kErrorInternal);
  const int result = operation(iface, port);
  if (result == 0 && access.failureCode != 0) WriteError(error, access.failureCode);
  return result;
}

bool CInterfaceManager::WithCopies(DWORD handle, const CopiesCall& call) const {
  if (m_pHandleMap == nullptr) return false;
  // A close takes the interface's and the port's gateways apart under the map lock (and lets go of the
  // copies under it), so under that lock the call finds the copies whole; a reference to the copies
  // alone would keep them alive, but not their gateways.
  korvel::CLockGuard mapLock(m_pHandleMap->GetMapLock());
  CInterfaceBase* iface = nullptr;
  CPortBase* port = nullptr;
  if (m_pHandleMap->Lookup(handle, &iface, &port) == 0) return false;
  return call(iface, port);
}

int CInterfaceManager::WithInterface(const CStdStr<WCHAR>& name, CErrorInfo* error, const NameOperation& operation) {
  ManagerLock lock(m_ManagerLock);
  CInterfaceBase* iface = FindInterface(name);
  if (iface == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return operation(iface);
}

// ---------------------------------------------------------------------------------------------------------
// Journal, commands, layer parameters

void CInterfaceManager::InitJournalManager(CJournalManagerBase* journal) {
  ManagerLock lock(m_ManagerLock);
  for (const auto& iface : m_Interfaces) iface->InitJournalManager(journal);
}

bool CInterfaceManager::InitJournalManager(std::uint32_t handle, CJournalManagerBase* journal) {
  return WithCopies(handle, [&](CInterfaceBase* iface, CPortBase* port) {
    if (iface != nullptr) iface->InitJournalManager(journal);
    if (port != nullptr) port->InitJournalManager(handle, journal);
    return true;
  });
}

void CInterfaceManager::ResetJournalManager() {
  ManagerLock lock(m_ManagerLock);
  for (const auto& iface : m_Interfaces) iface->ResetJournalManager();
}

bool CInterfaceManager::ResetJournalManager(std::uint32_t handle) {
  return WithCopies(handle, [&](CInterfaceBase* iface, CPortBase* port) {
    if (iface != nullptr) iface->ResetJournalManager();
    if (port != nullptr) port->ResetJournalManager(handle);
    return true;
  });
}

bool CInterfaceManager::ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) {
  if (m_pHandleMap == nullptr || command == nullptr || command->GetLayerCode() != korvel::comm::kLayerInterface) {
    return false;
  }
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  if (!hold.Held()) return false;
  CInterfaceBase* iface = nullptr;
  CPortBase* port = nullptr;
  bool result = false;
  if (LookupCopies(handle, &iface, &port)) result = iface->ExecuteCommand(command, port, transactionHandle) != 0;
  // A command that kept its gateway locked keeps the handle for this thread as well.
  hold.KeepIf((iface != nullptr && iface->GetGateway() != nullptr && iface->GetGateway()->IsLocked()) ||
              (port != nullptr && port->GetGateway() != nullptr && port->GetGateway()->IsLocked()));
  return result;
}

bool CInterfaceManager::GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) {
  return WithCopies(handle, [&](CInterfaceBase* iface, CPortBase* port) {
    if (iface == nullptr || port == nullptr) return false;
    if (layer != static_cast<std::int32_t>(korvel::comm::kLayerInterface)) return true;
    return port->GetCommands(info) != 0;
  });
}

bool CInterfaceManager::AbortCommands(std::uint32_t handle, bool active) {
  if (m_pHandleMap == nullptr) return false;
  // Without the handle's lock: a running command holds it, and an abort is what ends the command.
  const auto registration = m_pHandleMap->Find(handle);
  if (registration == nullptr) return false;
  return WithCopies(handle, [&](CInterfaceBase* iface, CPortBase* port) {
    if (iface == nullptr || port == nullptr || iface->SetLockMode(active ? 1 : 0) == 0) return false;
    registration->SetAbortFlag(active);
    return true;
  });
}

int CInterfaceManager::ParameterAccess(std::int32_t target, std::uint32_t handle, bool set, CErrorInfo* error,
                                       const std::function<int(CInterfaceBase*, CPortBase*)>& access) {
  if (target != 0 && target != 1) return 0;
  return WithHandle(handle, error,
                    [&](CInterfaceBase* iface, CPortBase* port) {
                      return access(target == 1 ? iface : nullptr, target == 0 ? port : nullptr);
                    },
                    {.failureCode = kErrorBadParameter, .reportUnknown = false, .goOnWhenHeld = !set});
}

bool CInterfaceManager::SetParameterText(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name,
                                         CStdStr<WCHAR> text, CErrorInfo* error) {
  return ParameterAccess(target, handle, true, error, [&](CInterfaceBase* iface, CPortBase* port) {
           return iface != nullptr ? iface->SetParameterText(name, text, nullptr)
                                   : port->SetParameterText(name, text, nullptr);
         }) != 0;
}

bool CInterfaceManager::SetParameterData(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name,
                                         const void* data, std::uint32_t size, CErrorInfo* error) {
  return ParameterAccess(target, handle, true, error, [&](CInterfaceBase* iface, CPortBase* port) {
           return iface != nullptr ? iface->SetParameterData(name, data, size, nullptr)
                                   : port->SetParameterData(name, data, size, nullptr);
         }) != 0;
}

bool CInterfaceManager::GetParameterText(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name,
                                         CStdStr<WCHAR>* text, CErrorInfo* error) {
  return ParameterAccess(target, handle, false, error, [&](CInterfaceBase* iface, CPortBase* port) {
           return iface != nullptr ? iface->GetParameterText(name, text, nullptr)
                                   : port->GetParameterText(name, text, nullptr);
         }) != 0;
}

bool CInterfaceManager::GetParameterData(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name, void* buffer,
                                         std::uint32_t size, CErrorInfo* error) {
  return ParameterAccess(target, handle, false, error, [&](CInterfaceBase* iface, CPortBase* port) {
           return iface != nullptr ? iface->GetParameterData(name, buffer, size, nullptr)
                                   : port->GetParameterData(name, buffer, size, nullptr);
         }) != 0;
}

bool CInterfaceManager::GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                                        std::uint32_t* handleOut) {
  if (layer != static_cast<std::int32_t>(korvel::comm::kLayerInterface)) return false;
  if (manager != nullptr) *manager = this;
  if (handleOut != nullptr) *handleOut = handle;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Interfaces of a kind

CDeviceInfoHandlingBase* CInterfaceManager::HandlerFor(const CStdStr<WCHAR>& kind) {
  if (CDeviceInfoHandlingBase* handler = FindHandler(kind)) return handler;
  std::unique_ptr<CDeviceInfoHandlingBase> handler = korvel::comm::CreateDeviceInfoHandling(kind);
  if (handler == nullptr) return nullptr;
  handler->m_OwnerKey = m_OwnerKey;
  return (m_Handlers[kind] = std::move(handler)).get();
}

CInterfaceBase* CInterfaceManager::GetOrCreateInterface(const CStdStr<WCHAR>& kind, const CStdStr<WCHAR>& name,
                                                        std::unique_ptr<CInterfaceBase>* created, CErrorInfo* error) {
  CInterfaceBase* iface = FindInterface(name);
  if (iface == nullptr) {
    *created = korvel::comm::CreateInterface(kind);
    iface = created->get();
    if (iface == nullptr) {
      WriteError(error, kErrorBadInterfaceName);
      return nullptr;
    }
  }
  // The handler of the kind: an interface bound to a device name keeps its kind's enumeration object.
  iface->SetDeviceInfoHandling(HandlerFor(kind));
  iface->SetName(name);
  iface->SetOwnerKey(m_OwnerKey);
  return iface;
}

bool CInterfaceManager::GetKindNames(const CStdStr<WCHAR>& kind, const CStdStr<WCHAR>* driverName, NameList* names) {
  const std::unique_ptr<CInterfaceBase> temporary = korvel::comm::CreateInterface(kind);
  if (!temporary) return false;
  temporary->SetDeviceInfoHandling(HandlerFor(kind));
  const int result =
      driverName != nullptr ? temporary->GetInterfaceNames(*driverName, names) : temporary->GetInterfaceNames(names);
  return result != 0;
}

int CInterfaceManager::InitKind(const CStdStr<WCHAR>& kind, const CStdStr<WCHAR>* driverName, bool exclusive,
                                CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  // A kind that has nothing to offer says why when its vendor library is what is missing.
  const auto failed = [&] {
    return korvel::comm::IsVendorLibraryLoaded(kind) ? 0 : WriteError(error, kErrorDriverNotLoaded);
  };
  NameList names;
  if (!GetKindNames(kind, driverName, &names)) return failed();
  int result = 0;
  for (const auto& name : names) {
    // A new interface that adds no port goes with `created`.
    std::unique_ptr<CInterfaceBase> created;
    CInterfaceBase* iface = GetOrCreateInterface(kind, name, &created, error);
    if (iface == nullptr) continue;
    const int done = driverName != nullptr ? iface->AddPort(*driverName, error) : iface->InitPorts(error);
    if (done != 0) {
      if (created != nullptr) m_Interfaces.push_back(std::move(created));
      result = 1;
    }
  }
  if (!exclusive) return result != 0 ? result : failed();
  // Only the kind's interfaces stay.
  std::vector<CStdStr<WCHAR>> stale;
  for (const auto& iface : m_Interfaces) {
    if (std::find(names.begin(), names.end(), iface->GetNameText()) == names.end())
      stale.push_back(iface->GetNameText());
  }
  for (const auto& name : stale) {
    m_Interfaces.remove_if([&](const auto& iface) { return EqualsNoCase(iface->GetNameText(), name); });
  }
  return 1;
}

int CInterfaceManager::I_InitAllInterfaces(CErrorInfo* error) {
  {
    ManagerLock lock(m_ManagerLock);
    m_Interfaces.clear();
  }
  int result = 0;
  for (const WCHAR* kind : korvel::comm::kInterfaceKinds) {
    // A kind whose vendor library is not installed has nothing to offer; when it cannot be initialised
    // it is passed over without an error, so that the kinds after it are still created. Any other kind
    // that fails ends the walk.
    if (!korvel::comm::IsVendorLibraryLoaded(kind)) {
      CErrorInfo ignored;
      if (I_InitInterface(kind, &ignored) != 0) result = 1;
      continue;
    }
    result = I_InitInterface(kind, error);
    if (result == 0) break;
  }
  return result;
}

int CInterfaceManager::I_InitInterfaceDriver(CStdStr<WCHAR> kind, CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return InitKind(kind, &driverName, false, error);
}

int CInterfaceManager::I_InitInterface(CStdStr<WCHAR> kind, CErrorInfo* error) {
  return InitKind(kind, nullptr, false, error);
}

int CInterfaceManager::I_InitInterfaceDriverExclusive(CStdStr<WCHAR> kind, CStdStr<WCHAR> driverName,
                                                      CErrorInfo* error) {
  return InitKind(kind, &driverName, true, error);
}

int CInterfaceManager::I_InitInterfaceExclusive(CStdStr<WCHAR> kind, CErrorInfo* error) {
  return InitKind(kind, nullptr, true, error);
}

int CInterfaceManager::I_AddPortName(CStdStr<WCHAR> kind, CStdStr<WCHAR> portName) {
  ManagerLock lock(m_ManagerLock);
  const std::unique_ptr<CInterfaceBase> iface = korvel::comm::CreateInterface(kind);
  if (!iface) return 0;
  iface->SetDeviceInfoHandling(HandlerFor(kind));
  return iface->AddPortName(portName);
}

int CInterfaceManager::I_RemovePortName(CStdStr<WCHAR> kind, CStdStr<WCHAR> portName) {
  ManagerLock lock(m_ManagerLock);
  const std::unique_ptr<CInterfaceBase> iface = korvel::comm::CreateInterface(kind);
  if (!iface) return 0;
  iface->SetDeviceInfoHandling(HandlerFor(kind));
  return iface->RemovePortName(portName);
}

int CInterfaceManager::I_IsInterfaceNameSupported(CStdStr<WCHAR> interfaceName) {
  ManagerLock lock(m_ManagerLock);
  return FindInterface(interfaceName) != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Settings and selections by name

int CInterfaceManager::I_SetBaudrateSelection(CStdStr<WCHAR> interfaceName, BaudrateList baudRates, CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  CInterfaceBase* iface = FindInterface(interfaceName);
  if (iface == nullptr) return 1;
  return iface->SetBaudrateSelection(std::move(baudRates)) != 0 ? 1 : WriteError(error, kErrorInternal);
}

int CInterfaceManager::I_InitPortSettings(CStdStr<WCHAR> interfaceName, DWORD baudRate, DWORD timeout,
                                          CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  CInterfaceBase* iface = FindInterface(interfaceName);
  if (iface == nullptr) return 1;
  return iface->InitPortSettings(baudRate, timeout) != 0 ? 1 : WriteError(error, kErrorInternal);
}

int CInterfaceManager::I_GetDefaultPortSettings(CStdStr<WCHAR> interfaceName, DWORD* baudRate, DWORD* timeout,
                                                CErrorInfo* error) {
  return WithInterface(interfaceName, error,
                       [&](CInterfaceBase* iface) { return iface->GetDefaultPortSettings(baudRate, timeout, error); });
}

int CInterfaceManager::I_SetDefaultPortSettings(CStdStr<WCHAR> interfaceName, DWORD baudRate, DWORD timeout,
                                                CErrorInfo* error) {
  return WithInterface(interfaceName, error,
                       [&](CInterfaceBase* iface) { return iface->SetDefaultPortSettings(baudRate, timeout, error); });
}

int CInterfaceManager::I_UpdateDeviceInfo(CStdStr<WCHAR> interfaceName, CErrorInfo* error) {
  return WithInterface(interfaceName, error, [&](CInterfaceBase* iface) { return iface->UpdateDeviceInfo(error); });
}

int CInterfaceManager::I_GetInterfaceNameSelection(NameList* names, CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& iface : m_Interfaces) names->push_back(iface->GetNameText());
  return 1;
}

int CInterfaceManager::I_GetPortNameSelection(CStdStr<WCHAR> interfaceName, NameList* names, CErrorInfo* error) {
  return WithInterface(interfaceName, error,
                       [&](CInterfaceBase* iface) { return iface->GetPortNameSelection(names, error); });
}

int CInterfaceManager::I_GetBaudrateSelection(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                              BaudrateList* baudRates, CErrorInfo* error) {
  return WithInterface(interfaceName, error,
                       [&](CInterfaceBase* iface) { return iface->GetBaudrateSelection(portName, baudRates, error); });
}

int CInterfaceManager::I_GetInterfaceModeSelection(CStdStr<WCHAR> interfaceName, NameList* modes, CErrorInfo* error) {
  return WithInterface(interfaceName, error,
                       [&](CInterfaceBase* iface) { return iface->GetInterfaceModeSelection(modes, error); });
}

int CInterfaceManager::I_GetPortModeSelection(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, NameList* modes,
                                              CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  CInterfaceBase* iface = FindInterface(interfaceName);
  CPortBase* port = nullptr;
  if (iface == nullptr || iface->FindPort(interfaceName, portName, &port) == 0 || port == nullptr) {
    return WriteError(error, kErrorBadPortName);
  }
  return port->GetPortModeSelection(modes, error);
}

// ---------------------------------------------------------------------------------------------------------
// Open and close

DWORD CInterfaceManager::I_OpenInterfacePort(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  if (m_pHandleMap == nullptr) return 0;
  CInterfaceBase* master = FindInterface(interfaceName);
  if (master == nullptr) return WriteError(error, kErrorBadInterfaceName);
  CPortBase* masterPort = nullptr;
  if (master->FindPort(master->GetNameText(), portName, &masterPort) == 0 || masterPort == nullptr) {
    return WriteError(error, kErrorBadPortName);
  }
  // Register, look up and open as one step for every manager of the owner key.
  korvel::CLockGuard mapLock(m_pHandleMap->GetMapLock());
  if (const DWORD open = m_pHandleMap->FindHandle(master, portName); open != 0) return open;
  CInterfaceBase* openInterface = nullptr;
  CPortBase* ignored = nullptr;
  const DWORD sibling = m_pHandleMap->FindInterfaceHandle(master);
  if (sibling != 0) m_pHandleMap->Lookup(sibling, &openInterface, &ignored);
  const DWORD handle = m_pHandleMap->Register(masterPort, sibling != 0 ? openInterface : master);
  CInterfaceBase* iface = nullptr;
  CPortBase* port = nullptr;
  if (handle == 0 || !LookupCopies(handle, &iface, &port)) {
    if (handle != 0) m_pHandleMap->Withdraw(handle);
    return WriteError(error, kErrorInternal);
  }
  // The port's driver waits on this manager's clock.
  if (port->GetGateway() != nullptr) port->GetGateway()->SetClock(GetClock());
  // A second port of an open interface opens only the port.
  if ((sibling == 0 && iface->OpenInterface(error) == 0) || iface->OpenPort(port, portName, error) == 0) {
    m_pHandleMap->Withdraw(handle);
    return 0;
  }
  return handle;
}

int CInterfaceManager::I_CloseInterfacePort(DWORD handle, CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  return WithHandle(handle, error, [&](CInterfaceBase* iface, CPortBase* port) {
    korvel::CLockGuard mapLock(m_pHandleMap->GetMapLock());
    const int users = m_pHandleMap->CountInterfaceUsers(iface);
    // A failed port close keeps the handle.
    if (iface->ClosePort(port, error) == 0) return 0;
    if (users == 1) {
      // The last user of the interface closes it too; the handle goes either way.
      const int closed = iface->CloseInterface(error);
      m_pHandleMap->Release(handle);
      return closed;
    }
    return m_pHandleMap->Release(handle) != 0 ? 1 : WriteError(error, kErrorInternal);
  });
}

int CInterfaceManager::I_CloseAllInterfacePorts(CErrorInfo* error) {
  ManagerLock lock(m_ManagerLock);
  if (m_pHandleMap == nullptr) return 0;
  for (const DWORD handle : m_pHandleMap->GetHandles()) {
    if (I_CloseInterfacePort(handle, error) == 0) return 0;
  }
  while (m_pHandleMap->RemoveFirst(false)) {
  }
  return 1;
}

int CInterfaceManager::I_AreAllInterfacePortsClosed() {
  if (m_pHandleMap == nullptr) return 0;
  return m_pHandleMap->GetHandles().empty() ? 1 : 0;
}

int CInterfaceManager::I_GetKeyHandle(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, DWORD* handle,
                                      CErrorInfo* error) {
  if (handle != nullptr) *handle = 0;
  if (m_pHandleMap == nullptr) return WriteError(error, kErrorBadInterfaceName);
  bool interfaceFound = false;
  DWORD found = 0;
  for (const DWORD candidate : m_pHandleMap->GetHandles()) {
    WithCopies(candidate, [&](CInterfaceBase* iface, CPortBase* port) {
      if (iface == nullptr || port == nullptr || !EqualsNoCase(iface->GetNameText(), interfaceName)) return false;
      interfaceFound = true;
      if (EqualsNoCase(port->GetPortNameText(), portName)) found = candidate;
      return true;
    });
  }
  if (handle != nullptr) *handle = found;
  if (found != 0) return 1;
  return WriteError(error, interfaceFound ? kErrorBadPortName : kErrorBadInterfaceName);
}

int CInterfaceManager::I_RescanInterface(CStdStr<WCHAR> name, CErrorInfo*) {
  ManagerLock lock(m_ManagerLock);
  if (m_pHandleMap == nullptr) return 0;
  for (const WCHAR* kind : korvel::comm::kInterfaceKinds) {
    if (name != kind) continue;
    CInterfaceBase* master = FindInterface(name);
    if (master == nullptr) continue;
    // The rescan runs without the map lock and without the handles' locks: a device scan takes a while,
    // and under the map lock it would stall every call on every handle of the key (a running command
    // holds its handle's lock). A close through any manager of the key may therefore come meanwhile; it
    // only lets go of the map's reference to the handle's copies, and the references taken here keep
    // the open ports valid until the rescan is through. The close clears the device's open mark under
    // the USB lock, so the scan does not reopen that port.
    korvel::comm::PortList openPorts;
    std::vector<HandleCopiesRef_I> inUse;
    m_pHandleMap->GetOpenPorts(master, &openPorts, &inUse);
    if (master->RescanDevices(&openPorts, 0) == 0) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Operations by handle

int CInterfaceManager::I_ResetPort(DWORD handle, CErrorInfo* error) {
  return WithHandle(handle, error,
                    [&](CInterfaceBase* iface, CPortBase* port) { return iface->ResetPort(port, error); });
}

int CInterfaceManager::I_GetPortSettings(DWORD handle, DWORD* baudRate, DWORD* timeout, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase* iface, CPortBase* port) {
    return iface->GetPortSettings(port, baudRate, timeout, error);
  });
}

int CInterfaceManager::I_SetPortSettings(DWORD handle, DWORD baudRate, DWORD timeout, bool changedOnly,
                                         CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase* iface, CPortBase* port) {
    return iface->SetPortSettings(port, baudRate, timeout, changedOnly, error);
  });
}

int CInterfaceManager::I_GetInterfaceMode(DWORD handle, WORD* mode, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase* iface, CPortBase*) { return iface->GetMode(mode); });
}

int CInterfaceManager::I_SetInterfaceMode(DWORD handle, WORD mode, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase* iface, CPortBase*) { return iface->SetMode(mode); });
}

int CInterfaceManager::I_GetPortMode(DWORD handle, WORD* mode, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase*, CPortBase* port) { return port->GetPortMode(mode, error); });
}

int CInterfaceManager::I_SetPortMode(DWORD handle, WORD mode, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase*, CPortBase* port) { return port->SetPortMode(mode, error); });
}

int CInterfaceManager::I_GetInterfaceName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase* iface, CPortBase*) { return iface->GetName(name); },
                    {.failureCode = kErrorInternal});
}

int CInterfaceManager::I_GetPortName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase*, CPortBase* port) { return port->GetPortName(name); },
                    {.failureCode = kErrorInternal});
}

int CInterfaceManager::I_GetDriverInfo(DWORD handle, CStdStr<WCHAR>* driverName, CStdStr<WCHAR>* driverVersion,
                                       CErrorInfo* error) {
  return WithHandle(handle, error,
                    [&](CInterfaceBase*, CPortBase* port) { return port->GetDriverInfo(driverName, driverVersion); },
                    {.failureCode = kErrorInternal});
}

int CInterfaceManager::I_StartDataTrace(DWORD handle, CStdStr<WCHAR> fileName, CErrorInfo* error) {
  return WithHandle(handle, error, [&](CInterfaceBase* iface, CPortBase* port) {
    return iface->StartDataTrace(port, fileName, error);
  });
}

int CInterfaceManager::I_StopDataTrace(DWORD handle, CErrorInfo* error) {
  return WithHandle(handle, error,
                    [&](CInterfaceBase* iface, CPortBase* port) { return iface->StopDataTrace(port, error); });
}
