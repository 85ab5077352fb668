#include "comm/virtual/VirtualDeviceBase.h"

#include <algorithm>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceTypes.h"

using namespace korvel::comm;

namespace {

// A device layer handle travels through CCommandRoot::Execute as a pointer-sized value.
void* HandleArgument(std::uint32_t handle) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)); }

}  // namespace

CVirtualDeviceBase::CVirtualDeviceBase() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {}

CVirtualDeviceBase::CVirtualDeviceBase(const CVirtualDeviceBase& other)
    : m_sName(other.m_sName),
      m_pJournalManager(other.m_pJournalManager),
      m_InstanceKey(other.m_InstanceKey),
      m_pErrorHandling(std::make_unique<CErrorHandling>()) {
  if (other.m_pGateway != nullptr) m_pGateway.reset(other.m_pGateway->Clone());
}

CVirtualDeviceBase::~CVirtualDeviceBase() {
  m_pErrorHandling.reset();
  m_pGateway.reset();
  // Device managers close the handles opened through their devices before those go.
  for (CDeviceCommandSetManager* manager : m_DeviceManagers) delete manager;
  m_DeviceManagers.clear();
}

CVirtualDeviceBase* CVirtualDeviceBase::Clone() { return nullptr; }

bool CVirtualDeviceBase::Equals(const CVirtualDeviceBase* other) const {
  return other != nullptr && m_sName == other->m_sName && m_InstanceKey == other->m_InstanceKey;
}

template <class Init>
bool CVirtualDeviceBase::InitDeviceWith(const CStdStr<WCHAR>& device, CErrorInfo* error, Init init) {
  if (device.empty()) return true;
  CDeviceCommandSetManager* manager = nullptr;
  std::unique_ptr<CDeviceCommandSetManager> created;
  if (!FindDeviceCommandSetManager(device, &manager) || manager == nullptr) {
    if (!m_DeviceManagers.empty()) {
      manager = m_DeviceManagers.front();
    } else {
      created = std::make_unique<CDeviceCommandSetManager>(m_InstanceKey);
      manager = created.get();
    }
  }
  if (!IsDeviceNameSupported(device)) return false;
  if (!init(*manager, error)) return false;
  if (created != nullptr) m_DeviceManagers.push_back(created.release());
  return true;
}

bool CVirtualDeviceBase::InitDevice(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                    CStdStr<WCHAR> port, CErrorInfo* error) {
  return InitDeviceWith(device, error, [&](CDeviceCommandSetManager& manager, CErrorInfo* e) {
    return manager.DCS_InitDevice(device, stack, interfaceName, port, e);
  });
}

bool CVirtualDeviceBase::InitDevice(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                    CErrorInfo* error) {
  return InitDeviceWith(device, error, [&](CDeviceCommandSetManager& manager, CErrorInfo* e) {
    return manager.DCS_InitDevice(device, stack, interfaceName, e);
  });
}

bool CVirtualDeviceBase::InitDevice(CStdStr<WCHAR> device, CErrorInfo* error) {
  return InitDeviceWith(device, error, [&](CDeviceCommandSetManager& manager, CErrorInfo* e) {
    return manager.DCS_InitDevice(device, e);
  });
}

bool CVirtualDeviceBase::InitDevices(CErrorInfo*) { return false; }

bool CVirtualDeviceBase::GetDeviceNames(NameList* names, CErrorInfo* error) {
  if (names == nullptr) return Fail(error, kErrorNullPointer);
  names->clear();
  for (CDeviceCommandSetManager* manager : m_DeviceManagers) {
    NameList found;
    if (manager->DCS_GetDeviceNameSelection(&found, nullptr)) AppendNewNames(names, found);
  }
  return true;
}

template <class Call>
bool CVirtualDeviceBase::WithHoldingManager(const CStdStr<WCHAR>& device, CErrorInfo* error, Call call) {
  CDeviceCommandSetManager* manager = nullptr;
  if (!FindDeviceCommandSetManager(device, &manager) || manager == nullptr) return Fail(error, kErrorInternal);
  return call(*manager);
}

bool CVirtualDeviceBase::GetProtocolStackNames(CStdStr<WCHAR> device, NameList* names, CErrorInfo* error) {
  return WithHoldingManager(device, error, [&](CDeviceCommandSetManager& manager) {
    return manager.DCS_GetProtocolStackNameSelection(device, names, error);
  });
}

bool CVirtualDeviceBase::GetInterfaceNames(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, NameList* names,
                                           CErrorInfo* error) {
  return WithHoldingManager(device, error, [&](CDeviceCommandSetManager& manager) {
    return manager.DCS_GetInterfaceNameSelection(device, stack, names, error);
  });
}

bool CVirtualDeviceBase::GetPortNames(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                      NameList* names, CErrorInfo* error) {
  return WithHoldingManager(device, error, [&](CDeviceCommandSetManager& manager) {
    return manager.DCS_GetPortNameSelection(device, stack, interfaceName, names, error);
  });
}

bool CVirtualDeviceBase::GetBaudrates(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                      CStdStr<WCHAR> port, BaudrateList* baudRates, CErrorInfo* error) {
  return WithHoldingManager(device, error, [&](CDeviceCommandSetManager& manager) {
    return manager.DCS_GetBaudrateSelection(device, stack, interfaceName, port, baudRates, error);
  });
}

bool CVirtualDeviceBase::GetName(CStdStr<WCHAR>* name) const {
  if (name == nullptr) return false;
  *name = m_sName;
  return true;
}

bool CVirtualDeviceBase::RefreshPorts(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                      CErrorInfo* error) {
  return WithHoldingManager(device, error, [&](CDeviceCommandSetManager& manager) {
    return manager.DCS_RescanProtocolStackInterface(device, stack, interfaceName, error);
  });
}

bool CVirtualDeviceBase::AddDeviceCommandSetManager(CDeviceCommandSetManager* manager) {
  if (manager == nullptr) return false;
  m_DeviceManagers.push_back(manager);
  return true;
}

bool CVirtualDeviceBase::RemoveDeviceCommandSetManager(CDeviceCommandSetManager* manager) {
  if (manager == nullptr) return false;
  m_DeviceManagers.remove(manager);
  return true;
}

bool CVirtualDeviceBase::FindDeviceCommandSetManager(CStdStr<WCHAR> device, CDeviceCommandSetManager** manager) {
  if (manager == nullptr) return false;
  for (CDeviceCommandSetManager* candidate : m_DeviceManagers) {
    if (candidate->DCS_HasDevice(device)) {
      *manager = candidate;
      return true;
    }
  }
  return FindDeviceCommandSetManagerHook(device, manager);
}

bool CVirtualDeviceBase::FindDeviceCommandSetManagerHook(CStdStr<WCHAR>, CDeviceCommandSetManager** manager) {
  if (manager != nullptr) *manager = nullptr;
  return false;
}

bool CVirtualDeviceBase::CreateGateway(CStdStr<WCHAR>) { return false; }

bool CVirtualDeviceBase::SetBaudrateSelection(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                              const BaudrateList* baudRates) {
  bool all = true;
  const BaudrateList empty;
  for (CDeviceCommandSetManager* manager : m_DeviceManagers) {
    if (!manager->DCS_SetBaudrateSelection(device, stack, interfaceName, baudRates != nullptr ? *baudRates : empty,
                                           nullptr))
      all = false;
  }
  return all;
}

bool CVirtualDeviceBase::SetDefaultProtocolStackSettings(CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                                         CStdStr<WCHAR> interfaceName, std::uint32_t baudRate,
                                                         std::uint32_t timeout) {
  bool all = true;
  for (CDeviceCommandSetManager* manager : m_DeviceManagers) {
    if (!manager->DCS_SetDefaultSettings(device, stack, interfaceName, baudRate, timeout, nullptr)) all = false;
  }
  return all;
}

bool CVirtualDeviceBase::ExecuteCommand(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                        std::uint32_t deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  command->SetGateway(m_pGateway.get());
  command->SetJournalManager(m_pJournalManager);
  const bool result = command->Execute(manager, HandleArgument(deviceHandle), transactionHandle) != 0;
  command->SetGateway(nullptr);
  command->SetJournalManager(nullptr);
  return result;
}

bool CVirtualDeviceBase::GetCommandInfo(CStdStr<WCHAR>*) { return false; }

bool CVirtualDeviceBase::AbortCommands(bool active) {
  return m_pGateway == nullptr || m_pGateway->SetLockMode(active ? 1 : 0);
}

void CVirtualDeviceBase::SetJournalManager(CJournalManagerBase* journal) {
  m_pJournalManager = journal;
  for (CDeviceCommandSetManager* manager : m_DeviceManagers) manager->InitJournalManager(journal);
}

void CVirtualDeviceBase::ResetJournalManager() {
  m_pJournalManager = nullptr;
  for (CDeviceCommandSetManager* manager : m_DeviceManagers) manager->ResetJournalManager();
}

bool CVirtualDeviceBase::InitErrorHandling() {
  m_pErrorHandling = std::make_unique<CErrorHandling>();
  return true;
}

bool CVirtualDeviceBase::DeleteErrorHandling() {
  m_pErrorHandling.reset();
  return true;
}

bool CVirtualDeviceBase::SetInstanceKey(OwnerKey key) {
  m_InstanceKey = key;
  return true;
}

bool CVirtualDeviceBase::IsDeviceNameSupported(CStdStr<WCHAR>) const { return false; }

bool CVirtualDeviceBase::SetGatewayParameterText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text) {
  return m_pGateway != nullptr && m_pGateway->SetParameterText(name, text, nullptr);
}

bool CVirtualDeviceBase::SetGatewayParameter(const CStdStr<WCHAR>& name, const void* data, std::uint32_t length) {
  return m_pGateway != nullptr && m_pGateway->SetParameterData(name, data, length, nullptr);
}

bool CVirtualDeviceBase::GetGatewayParameterText(const CStdStr<WCHAR>& name, CStdStr<WCHAR>* text) {
  return m_pGateway != nullptr && text != nullptr && m_pGateway->GetParameterText(name, *text, nullptr);
}

bool CVirtualDeviceBase::GetGatewayParameter(const CStdStr<WCHAR>& name, void* data, std::uint32_t length) {
  return m_pGateway != nullptr && m_pGateway->GetParameterData(name, data, length, nullptr);
}
