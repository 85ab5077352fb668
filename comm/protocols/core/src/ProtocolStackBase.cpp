#include "comm/protocols/core/ProtocolStackBase.h"

#include <algorithm>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/interfaces/manager/InterfacePlugInWatch.h"
#include "common/XXMLFile.h"

using namespace korvel::comm;

// The watch calls back with a name; the stack refreshes that interface.
class CProtocolStackBase::CRefreshListener : public IInterfaceRescanListener {
 public:
  explicit CRefreshListener(CProtocolStackBase* stack) : m_pStack(stack) {}
  bool RescanInterface(const CStdStr<WCHAR>& interfaceName) override {
    return m_pStack->RefreshInterface(interfaceName, nullptr);
  }

 private:
  CProtocolStackBase* m_pStack;
};

CProtocolStackBase::CProtocolStackBase() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {}

CProtocolStackBase::CProtocolStackBase(const CProtocolStackBase& other)
    : m_sName(other.m_sName),
      m_dTimeout(other.m_dTimeout),
      m_OwnerKey(other.m_OwnerKey),
      m_pErrorHandling(std::make_unique<CErrorHandling>()),
      m_pJournal(other.m_pJournal),
      m_pClock(other.m_pClock) {
  if (other.m_pGateway != nullptr) {
    m_pGateway.reset(dynamic_cast<CGatewayPStoI*>(other.m_pGateway->Clone()));
  }
  if (other.m_pDeviceGateway != nullptr) m_pDeviceGateway.reset(other.m_pDeviceGateway->Clone());
}

CProtocolStackBase::~CProtocolStackBase() {
  // The watch's thread calls into the stack: it ends before anything else goes.
  m_pPlugInWatch.reset();
}

void CProtocolStackBase::CreatePlugInWatch(DWORD refreshDelayMs, NotificationSourceFactory sourceFactory,
                                           korvel::system::Clock* clock) {
  m_pPlugInWatch.reset();
  if (m_pRefreshListener == nullptr) m_pRefreshListener = std::make_unique<CRefreshListener>(this);
  m_pPlugInWatch = std::make_unique<CInterfacePlugInWatch>(m_pRefreshListener.get(), refreshDelayMs,
                                                           std::move(sourceFactory), clock);
  m_pPlugInWatch->CreateThread();
}

void CProtocolStackBase::DeletePlugInWatch() { m_pPlugInWatch.reset(); }

void CProtocolStackBase::SetClock(korvel::system::Clock* clock) {
  m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real();
  if (m_pGateway != nullptr) m_pGateway->SetClock(m_pClock);
  for (const auto& manager : m_InterfaceManagers) manager->SetClock(m_pClock);
}

void CProtocolStackBase::WatchInterface(const CStdStr<WCHAR>& interfaceName) {
  if (m_pPlugInWatch != nullptr) m_pPlugInWatch->AddInterfaceName(interfaceName);
}

bool CProtocolStackBase::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return false;
}

bool CProtocolStackBase::IsSameProtocolStack(const CProtocolStackBase* other) const {
  return other != nullptr && other->m_sName == m_sName && other->m_OwnerKey == m_OwnerKey;
}

CInterfaceManager* CProtocolStackBase::ManagerOf(const CStdStr<WCHAR>& interfaceName) const {
  CInterfaceManager* manager = nullptr;
  return FindInterfaceManager(interfaceName, &manager) ? manager : nullptr;
}

CInterfaceManager* CProtocolStackBase::ManagerOrAny(const CStdStr<WCHAR>& interfaceName) const {
  if (CInterfaceManager* manager = ManagerOf(interfaceName)) return manager;
  return m_InterfaceManagers.empty() ? nullptr : m_InterfaceManagers.back().get();
}

CInterfaceManager* CProtocolStackBase::ManagerForInit(const CStdStr<WCHAR>& interfaceName,
                                                      std::unique_ptr<CInterfaceManager>* created) {
  if (CInterfaceManager* manager = ManagerOrAny(interfaceName)) return manager;
  *created = std::make_unique<CInterfaceManager>(m_OwnerKey);
  (*created)->SetClock(m_pClock);
  return created->get();
}

bool CProtocolStackBase::InitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) {
  if (interfaceName.empty()) return true;
  std::unique_ptr<CInterfaceManager> created;
  CInterfaceManager* manager = ManagerForInit(interfaceName, &created);
  if (!IsInterfaceNameSupported(interfaceName)) return false;
  // The stacks that need it test the interface layer's answer themselves.
  manager->I_InitInterface(interfaceName, error);
  if (created != nullptr) m_InterfaceManagers.push_back(std::move(created));
  WatchInterface(interfaceName);
  return true;
}

bool CProtocolStackBase::Init(CErrorInfo*) { return true; }

bool CProtocolStackBase::InitPort(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName,
                                  CErrorInfo* error) {
  if (interfaceName.empty()) return true;
  std::unique_ptr<CInterfaceManager> created;
  CInterfaceManager* manager = ManagerForInit(interfaceName, &created);
  if (!IsInterfaceNameSupported(interfaceName)) return false;
  manager->I_AddPortName(interfaceName, portName);
  manager->I_InitInterface(interfaceName, error);
  if (created != nullptr) m_InterfaceManagers.push_back(std::move(created));
  WatchInterface(interfaceName);
  return true;
}

bool CProtocolStackBase::ReinitPort(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>&, CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOrAny(interfaceName);
  if (manager == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return manager->I_InitInterface(interfaceName, error) != 0;
}

bool CProtocolStackBase::ReinitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOrAny(interfaceName);
  if (manager == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return manager->I_InitInterface(interfaceName, error) != 0;
}

bool CProtocolStackBase::RescanInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOf(interfaceName);
  if (manager == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return manager->I_RescanInterface(interfaceName, error) != 0;
}

bool CProtocolStackBase::RefreshInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOrAny(interfaceName);
  if (manager == nullptr || !IsInterfaceNameSupported(interfaceName)) return false;
  return manager->I_RescanInterface(interfaceName, error) != 0;
}

bool CProtocolStackBase::GetInterfaceNames(NameList* names, CErrorInfo* error) {
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  // Devices that came or went since the last change the watch reported are listed right.
  if (m_pPlugInWatch != nullptr) m_pPlugInWatch->NotifyListener();
  names->clear();
  for (const auto& manager : m_InterfaceManagers) {
    NameList own;
    manager->I_GetInterfaceNameSelection(&own, nullptr);
    for (const CStdStr<WCHAR>& name : own) {
      if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
    }
  }
  return true;
}

bool CProtocolStackBase::GetPortNames(const CStdStr<WCHAR>& interfaceName, NameList* names, CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOf(interfaceName);
  if (manager == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return manager->I_GetPortNameSelection(interfaceName, names, error) != 0;
}

bool CProtocolStackBase::GetBaudrates(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName,
                                      BaudrateList* baudRates, CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOf(interfaceName);
  if (manager == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return manager->I_GetBaudrateSelection(interfaceName, portName, baudRates, error) != 0;
}

bool CProtocolStackBase::GetModeNames(NameList*, CErrorInfo*) { return false; }
bool CProtocolStackBase::GetMode(WORD*, CErrorInfo*) { return false; }
bool CProtocolStackBase::SetMode(WORD, CErrorInfo*) { return false; }

bool CProtocolStackBase::GetDefaultSettings(const CStdStr<WCHAR>& interfaceName, DWORD* baudRate, DWORD* timeout,
                                            CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOf(interfaceName);
  if (manager == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return manager->I_GetDefaultPortSettings(interfaceName, baudRate, timeout, error) != 0;
}

bool CProtocolStackBase::ChangeDefaultSettings(const CStdStr<WCHAR>& interfaceName, DWORD baudRate, DWORD timeout,
                                               CErrorInfo* error) {
  CInterfaceManager* manager = ManagerOf(interfaceName);
  if (manager == nullptr) return WriteError(error, kErrorBadInterfaceName);
  return manager->I_SetDefaultPortSettings(interfaceName, baudRate, timeout, error) != 0;
}

bool CProtocolStackBase::GetName(CStdStr<WCHAR>* name) const {
  if (name == nullptr) return false;
  *name = m_sName;
  return true;
}

bool CProtocolStackBase::AddInterfaceManager(CInterfaceManager* manager) {
  return korvel::comm::AddLowerManager(m_InterfaceManagers, manager);
}

bool CProtocolStackBase::RemoveInterfaceManager(CInterfaceManager* manager) {
  return korvel::comm::TakeBackLowerManager(m_InterfaceManagers, manager);
}

bool CProtocolStackBase::FindInterfaceManager(const CStdStr<WCHAR>& interfaceName, CInterfaceManager** manager) const {
  if (manager == nullptr) return false;
  for (const auto& candidate : m_InterfaceManagers) {
    if (candidate->I_IsInterfaceNameSupported(interfaceName) != 0) {
      *manager = candidate.get();
      return true;
    }
  }
  return LookUpInterfaceManager(interfaceName, manager);
}

bool CProtocolStackBase::LookUpInterfaceManager(const CStdStr<WCHAR>&, CInterfaceManager** manager) const {
  if (manager != nullptr) *manager = nullptr;
  return false;
}

bool CProtocolStackBase::AddPortName(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName, CErrorInfo*) {
  for (const auto& manager : m_InterfaceManagers) {
    if (manager->I_IsInterfaceNameSupported(interfaceName) == 0) continue;
    if (!IsInterfaceNameSupported(interfaceName)) return true;
    return manager->I_AddPortName(interfaceName, portName) != 0;
  }
  return false;
}

bool CProtocolStackBase::RemovePortName(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName,
                                        CErrorInfo*) {
  for (const auto& manager : m_InterfaceManagers) {
    if (manager->I_IsInterfaceNameSupported(interfaceName) == 0) continue;
    if (!IsInterfaceNameSupported(interfaceName)) return true;
    return manager->I_RemovePortName(interfaceName, portName) != 0;
  }
  return false;
}

void CProtocolStackBase::AttachCommands() {
  for (CCommandRoot* command : GetCommandObjects()) command->SetGateway(m_pGateway.get());
}

bool CProtocolStackBase::CreateGateway(const CStdStr<WCHAR>& interfaceName) {
  m_pGateway.reset(NewGateway(interfaceName));
  if (m_pGateway == nullptr) return false;
  m_pGateway->SetClock(m_pClock);
  if (m_pGateway->GetParameterSet() != nullptr) m_pGateway->GetParameterSet()->DeleteAll();
  AttachCommands();
  return true;
}

bool CProtocolStackBase::SetBaudrateSelection(const CStdStr<WCHAR>& interfaceName, const BaudrateList& baudRates) {
  bool result = true;
  for (const auto& manager : m_InterfaceManagers) {
    result = manager->I_SetBaudrateSelection(interfaceName, baudRates, nullptr) != 0 && result;
  }
  return result;
}

bool CProtocolStackBase::SetDefaultSettings(const CStdStr<WCHAR>& interfaceName, DWORD baudRate, DWORD timeout) {
  bool result = true;
  for (const auto& manager : m_InterfaceManagers) {
    result = manager->I_InitPortSettings(interfaceName, baudRate, timeout, nullptr) != 0 && result;
  }
  return result;
}

bool CProtocolStackBase::ExecuteCommand(CCommandRoot* command, CLayerManagerBase* lowerManager, DWORD lowerHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  command->SetGateway(GetGateway());
  command->SetJournalManager(m_pJournal);
  const bool ownTimeout = command->GetContextValue() != -1;
  if (!ownTimeout) command->SetContextValue(static_cast<std::int32_t>(m_dTimeout));
  const bool result =
      command->Execute(lowerManager, CGatewayPStoI::HandleArgument(lowerHandle), transactionHandle) != 0;
  if (!ownTimeout) command->SetContextValue(-1);
  command->SetGateway(nullptr);
  command->SetJournalManager(nullptr);
  return result;
}

bool CProtocolStackBase::GetCommandInfo(CStdStr<WCHAR>* info) {
  return korvel::comm::WriteCommandInfo(info, [this](CXXMLFile::CElement& element, CXXMLFile& document) {
    CXXMLFile::CElement* group = element.AddChildElement();
    group->m_sText = u"CommandGroup";
    group->SetAttribute(u"Name", m_sName);
    for (const CCommandRoot* command : GetCommandObjects()) {
      if (command->WriteJournalXml(group, &document, true) == nullptr) return false;
    }
    return true;
  });
}

bool CProtocolStackBase::AbortCommands(bool active) {
  const std::int32_t mode = active ? 1 : 0;
  if (m_pDeviceGateway != nullptr && !m_pDeviceGateway->SetLockMode(mode)) return false;
  return m_pGateway == nullptr || m_pGateway->SetLockMode(mode);
}

bool CProtocolStackBase::SetJournal(CJournalManagerBase* journal) {
  m_pJournal = journal;
  for (const auto& manager : m_InterfaceManagers) manager->InitJournalManager(journal);
  return true;
}

bool CProtocolStackBase::ResetJournal() {
  m_pJournal = nullptr;
  for (const auto& manager : m_InterfaceManagers) manager->ResetJournalManager();
  return true;
}

bool CProtocolStackBase::InitErrorHandling() {
  DeleteErrorHandling();
  m_pErrorHandling = std::make_unique<CErrorHandling>();
  return true;
}

bool CProtocolStackBase::DeleteErrorHandling() {
  m_pErrorHandling.reset();
  return true;
}

bool CProtocolStackBase::SetOwnerKey(OwnerKey key) {
  m_OwnerKey = key;
  return true;
}
