#include "comm/devices/core/DeviceBase.h"

#include <algorithm>
#include <mutex>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"

using namespace korvel::comm;

namespace {

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}
DeviceGatewayFactory& Factory() {
  static DeviceGatewayFactory factory;
  return factory;
}

}  // namespace

namespace korvel::comm {

void SetDeviceGatewayFactory(DeviceGatewayFactory factory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  Factory() = std::move(factory);
}

CGateway* NewDeviceGateway(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& stackName) {
  DeviceGatewayFactory factory;
  {
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = Factory();
  }
  return factory ? factory(deviceName, stackName) : nullptr;
}

}  // namespace korvel::comm

CDeviceBase::CDeviceBase() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {}

CDeviceBase::CDeviceBase(const CDeviceBase& other, int)
    : m_sName(other.m_sName),
      m_pJournal(other.m_pJournal),
      m_pGateway(other.m_pGateway != nullptr ? other.m_pGateway->Clone() : nullptr),
      m_OwnerKey(other.m_OwnerKey),
      m_pErrorHandling(std::make_unique<CErrorHandling>()) {}

CDeviceBase::~CDeviceBase() {
  m_pErrorHandling.reset();
  m_pGateway.reset();
  m_Managers.clear();
}

bool CDeviceBase::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr && m_pErrorHandling != nullptr) error->SetError(code, m_pErrorHandling->GetProducer());
  return false;
}

bool CDeviceBase::IsEqual(const CDeviceBase* other) const {
  return other != nullptr && other->m_sName == m_sName && other->m_OwnerKey == m_OwnerKey;
}

bool CDeviceBase::GetName(CStdStr<WCHAR>* name) const {
  if (name == nullptr) return false;
  *name = m_sName;
  return true;
}

bool CDeviceBase::GetProtocolStackNameSelection(NameList* names, CErrorInfo* error) {
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& manager : m_Managers) {
    NameList own;
    manager->PS_GetProtocolStackNameSelection(&own, nullptr);
    for (const CStdStr<WCHAR>& name : own) {
      const bool known = std::any_of(names->begin(), names->end(),
                                     [&](const CStdStr<WCHAR>& listed) { return EqualsNoCase(listed, name); });
      if (!known) names->push_back(name);
    }
  }
  return true;
}

bool CDeviceBase::GetInterfaceNameSelection(CStdStr<WCHAR> stackName, NameList* names, CErrorInfo* error) {
  CProtocolStackManager* manager = nullptr;
  if (!FindProtocolStackManager(stackName, &manager)) return WriteError(error, kErrorBadProtocolStackName);
  return manager->PS_GetInterfaceNameSelection(stackName, names, error) != 0;
}

bool CDeviceBase::GetPortNameSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, NameList* names,
                                       CErrorInfo* error) {
  CProtocolStackManager* manager = nullptr;
  if (!FindProtocolStackManager(stackName, &manager)) return WriteError(error, kErrorBadProtocolStackName);
  return manager->PS_GetPortNameSelection(stackName, interfaceName, names, error) != 0;
}

bool CDeviceBase::GetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                       BaudrateList* baudRates, CErrorInfo* error) {
  CProtocolStackManager* manager = nullptr;
  if (!FindProtocolStackManager(stackName, &manager)) return WriteError(error, kErrorBadProtocolStackName);
  return manager->PS_GetBaudrateSelection(stackName, interfaceName, portName, baudRates, error) != 0;
}

bool CDeviceBase::RescanProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                               CErrorInfo* error) {
  CProtocolStackManager* manager = nullptr;
  if (!FindProtocolStackManager(stackName, &manager)) return WriteError(error, kErrorBadProtocolStackName);
  return manager->RescanProtocolStackInterface(stackName, interfaceName, error);
}

bool CDeviceBase::AddProtocolStackManager(CProtocolStackManager* manager) {
  return korvel::comm::AddLowerManager(m_Managers, manager);
}

bool CDeviceBase::RemoveProtocolStackManager(CProtocolStackManager* manager) {
  return korvel::comm::TakeBackLowerManager(m_Managers, manager);
}

bool CDeviceBase::FindProtocolStackManagerByHandle(DWORD protocolStackHandle, CProtocolStackManager** manager) {
  if (manager == nullptr) return false;
  for (const auto& candidate : m_Managers) {
    CStdStr<WCHAR> stackName;
    if (candidate->PS_GetProtocolStackName(protocolStackHandle, &stackName, nullptr) != 0 &&
        candidate->PS_IsProtocolStackNameSupported(stackName, nullptr) != 0) {
      *manager = candidate.get();
      return true;
    }
  }
  return LookUpProtocolStackManagerByHandle(protocolStackHandle, manager);
}

bool CDeviceBase::FindProtocolStackManager(CStdStr<WCHAR> stackName, CProtocolStackManager** manager) {
  if (manager == nullptr) return false;
  for (const auto& candidate : m_Managers) {
    if (candidate->PS_IsProtocolStackNameSupported(stackName, nullptr) != 0) {
      *manager = candidate.get();
      return true;
    }
  }
  return LookUpProtocolStackManager(stackName, manager);
}

bool CDeviceBase::LookUpProtocolStackManagerByHandle(DWORD, CProtocolStackManager** manager) {
  if (manager != nullptr) *manager = nullptr;
  return false;
}

bool CDeviceBase::LookUpProtocolStackManager(CStdStr<WCHAR>, CProtocolStackManager** manager) {
  if (manager != nullptr) *manager = nullptr;
  return false;
}

void CDeviceBase::SetClock(korvel::system::Clock* clock) {
  m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real();
  for (const auto& manager : m_Managers) manager->SetClock(m_pClock);
}

CProtocolStackManager* CDeviceBase::ManagerForInit(const CStdStr<WCHAR>& stackName,
                                                   std::unique_ptr<CProtocolStackManager>* created) {
  CProtocolStackManager* manager = nullptr;
  if (FindProtocolStackManager(stackName, &manager)) return manager;
  if (!m_Managers.empty()) return m_Managers.front().get();
  *created = std::make_unique<CProtocolStackManager>(m_OwnerKey);
  (*created)->SetClock(m_pClock);
  return created->get();
}

template <class Init, class Defaults>
bool CDeviceBase::InitWith(const CStdStr<WCHAR>& stackName, CErrorInfo*, Init init, Defaults defaults) {
  if (stackName.empty()) return true;
  std::unique_ptr<CProtocolStackManager> created;
  CProtocolStackManager* manager = ManagerForInit(stackName, &created);
  if (!IsProtocolStackAllowed(stackName)) return false;
  if (!init(*manager)) return false;
  defaults(*manager);
  if (created != nullptr) m_Managers.push_back(std::move(created));
  return true;
}

bool CDeviceBase::InitDevice(CStdStr<WCHAR> stackName, CErrorInfo* error) {
  return InitWith(
      stackName, error, [&](CProtocolStackManager& manager) { return manager.InitProtocolStack(stackName, error); },
      [&](CProtocolStackManager& manager) {
        NameList interfaces;
        manager.PS_GetInterfaceNameSelection(stackName, &interfaces, nullptr);
        for (const CStdStr<WCHAR>& interfaceName : interfaces)
          SetFamilyDefaultSettings(&manager, stackName, interfaceName);
      });
}

bool CDeviceBase::InitDevice(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error) {
  return InitWith(
      stackName, error,
      [&](CProtocolStackManager& manager) {
        return manager.InitProtocolStackInterface(stackName, interfaceName, error);
      },
      [&](CProtocolStackManager& manager) { SetFamilyDefaultSettings(&manager, stackName, interfaceName); });
}

bool CDeviceBase::InitDevice(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                             CErrorInfo* error) {
  return InitWith(
      stackName, error,
      [&](CProtocolStackManager& manager) {
        return manager.InitProtocolStackPort(stackName, interfaceName, portName, error);
      },
      [&](CProtocolStackManager& manager) { SetFamilyDefaultSettings(&manager, stackName, interfaceName); });
}

bool CDeviceBase::InitDevice(CErrorInfo*) { return false; }

bool CDeviceBase::CreateGateway(CStdStr<WCHAR>) { return false; }

bool CDeviceBase::SetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                       const BaudrateList& baudRates) {
  bool result = true;
  for (const auto& manager : m_Managers) {
    result = manager->SetBaudrateSelection(stackName, interfaceName, baudRates, nullptr) && result;
  }
  return result;
}

bool CDeviceBase::SetFamilyDefaultSettings(CProtocolStackManager*, CStdStr<WCHAR>, CStdStr<WCHAR>) { return false; }

bool CDeviceBase::SetDefaultSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, DWORD baudRate,
                                     DWORD timeout) {
  bool result = true;
  for (const auto& manager : m_Managers) {
    result = manager->SetDefaultSettings(stackName, interfaceName, baudRate, timeout, nullptr) && result;
  }
  return result;
}

void CDeviceBase::SetJournal(CJournalManagerBase* journal) {
  m_pJournal = journal;
  for (const auto& manager : m_Managers) manager->SetJournal(journal);
}

void CDeviceBase::ResetJournal() {
  m_pJournal = nullptr;
  for (const auto& manager : m_Managers) manager->ResetJournal();
}

bool CDeviceBase::Execute(CCommandRoot* command, CProtocolStackManager* manager, DWORD protocolStackHandle,
                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  command->SetGateway(m_pGateway.get());
  command->SetJournalManager(m_pJournal);
  const bool result =
      command->Execute(manager, reinterpret_cast<void*>(static_cast<std::uintptr_t>(protocolStackHandle)),
                       transactionHandle) != 0;
  command->SetGateway(nullptr);
  command->SetJournalManager(nullptr);
  return result;
}

bool CDeviceBase::GetCommandInfo(CStdStr<WCHAR>*) { return false; }

bool CDeviceBase::SetLockMode(std::int32_t mode) { return m_pGateway == nullptr || m_pGateway->SetLockMode(mode); }

bool CDeviceBase::InitErrorHandling() {
  DeleteErrorHandling();
  m_pErrorHandling = std::make_unique<CErrorHandling>();
  return true;
}

bool CDeviceBase::DeleteErrorHandling() {
  m_pErrorHandling.reset();
  return true;
}

bool CDeviceBase::SetInstanceKey(OwnerKey key) {
  m_OwnerKey = key;
  return true;
}

bool CDeviceBase::IsProtocolStackAllowed(CStdStr<WCHAR>) const { return false; }

bool CDeviceBase::SetGatewayParameter(CStdStr<WCHAR> name, const void* data, std::uint32_t size, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterData(name, data, size, error);
}

bool CDeviceBase::SetGatewayParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterText(name, text, error);
}

bool CDeviceBase::GetGatewayParameter(CStdStr<WCHAR> name, void* data, std::uint32_t size, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->GetParameterData(name, data, size, error);
}

bool CDeviceBase::GetGatewayParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return m_pGateway != nullptr && text != nullptr && m_pGateway->GetParameterText(name, *text, error);
}
