#include "comm/interfaces/core/InterfaceBase.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/GatewayIToDrv.h"
#include "comm/interfaces/core/PortBase.h"

using korvel::comm::EqualsNoCase;
using korvel::comm::kErrorBadPortName;
using korvel::comm::kErrorInternal;
using korvel::comm::kErrorNullPointer;
using korvel::comm::kLayerInterface;

namespace {

// Calls `operation` on every port even after one failed; true only when all succeeded (true without ports).
template <class Operation>
bool EachPort(const korvel::comm::OwnedPortList& ports, Operation operation) {
  bool result = true;
  for (const auto& port : ports) {
    if (!operation(port.get())) result = false;
  }
  return result;
}

}  // namespace

CInterfaceBase::CInterfaceBase()
    : m_pErrorHandling(std::make_unique<CErrorHandling>()), m_sClassName(u"CInterfaceBase") {}

CInterfaceBase::CInterfaceBase(const CInterfaceBase& other)
    : m_OwnerKey(other.m_OwnerKey),
      m_pErrorHandling(std::make_unique<CErrorHandling>()),
      m_pJournalManager(other.m_pJournalManager),
      m_sName(other.m_sName),
      m_sClassName(u"CInterfaceBase") {
  if (other.m_pGateway != nullptr) m_pGateway.reset(other.m_pGateway->Clone());
}

CInterfaceBase::~CInterfaceBase() {
  // The gateway goes first, then the ports; the error handling last.
  m_pGateway.reset();
  DeletePorts();
}

bool CInterfaceBase::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return false;
}

bool CInterfaceBase::InitProducer(const WCHAR* className) {
  CInterfaceBase::InitErrorHandling();
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(kLayerInterface), className);
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

bool CInterfaceBase::IsEqual(const CInterfaceBase* other) const {
  if (other == nullptr) return false;
  return other->m_sName == m_sName && other->m_OwnerKey == m_OwnerKey;
}

bool CInterfaceBase::SetName(CStdStr<WCHAR> name) {
  m_sName = name;
  if (m_pGateway != nullptr) m_pGateway->SetOwnerInterfaceName(std::move(name));
  return true;
}

bool CInterfaceBase::AddPort(CStdStr<WCHAR>, CErrorInfo*) { return false; }
bool CInterfaceBase::InitPorts(CErrorInfo*) { return false; }

bool CInterfaceBase::SetBaudrateSelection(korvel::comm::BaudrateList baudRates) {
  return EachPort(m_Ports, [&](CPortBase* port) { return port->SetBaudrateSelection(baudRates); });
}

bool CInterfaceBase::InitPortSettings(DWORD baudRate, DWORD timeout) {
  if (m_pGateway != nullptr) m_pGateway->InitPortSettings(baudRate, timeout);
  return EachPort(m_Ports, [&](CPortBase* port) { return port->InitPortSettings(baudRate, timeout); });
}

bool CInterfaceBase::OpenInterface(CErrorInfo* error) {
  if (m_pGateway == nullptr || !m_pGateway->OpenInterface(m_sName, error)) return WriteError(error, kErrorInternal);
  return true;
}

bool CInterfaceBase::OpenPort(CPortBase* port, CStdStr<WCHAR> portName, CErrorInfo* error) {
  if (port == nullptr || !port->OpenPort(std::move(portName), error)) return WriteError(error, kErrorNullPointer);
  return true;
}

bool CInterfaceBase::CloseInterface(CErrorInfo* error) {
  if (m_pGateway == nullptr || !m_pGateway->CloseInterface(error)) return WriteError(error, kErrorInternal);
  m_pGateway.reset();
  return true;
}

bool CInterfaceBase::ClosePort(CPortBase* port, CErrorInfo* error) {
  if (port == nullptr || !port->ClosePort(error)) return WriteError(error, kErrorNullPointer);
  return true;
}

bool CInterfaceBase::GetDefaultPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) {
  if (m_pGateway != nullptr) return m_pGateway->GetDefaultPortSettings(baudRate, timeout);
  if (m_Ports.empty()) return false;
  return m_Ports.front()->GetDefaultPortSettings(baudRate, timeout, error);
}

bool CInterfaceBase::SetDefaultPortSettings(DWORD baudRate, DWORD timeout, CErrorInfo* error) {
  if (m_pGateway != nullptr) m_pGateway->SetDefaultPortSettings(baudRate, timeout);
  return EachPort(m_Ports, [&](CPortBase* port) { return port->SetDefaultPortSettings(baudRate, timeout, error); });
}

bool CInterfaceBase::ResetPort(CPortBase* port, CErrorInfo* error) {
  if (port == nullptr || !port->ResetPort(error)) return WriteError(error, kErrorNullPointer);
  return true;
}

bool CInterfaceBase::FindPortIndex(CStdStr<WCHAR> name, int* index) {
  int position = 0;
  for (const auto& port : m_Ports) {
    if (EqualsNoCase(port->GetInterfaceNameText(), name)) {
      if (index != nullptr) *index = position;
      return true;
    }
    ++position;
  }
  if (index != nullptr) *index = -1;
  return false;
}

bool CInterfaceBase::FindPort(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, CPortBase** port) {
  for (const auto& candidate : m_Ports) {
    if (EqualsNoCase(candidate->GetInterfaceNameText(), interfaceName) && candidate->IsPortNameSupported(portName)) {
      if (port != nullptr) *port = candidate.get();
      return true;
    }
  }
  return false;
}

bool CInterfaceBase::AddPortName(CStdStr<WCHAR>) { return true; }
bool CInterfaceBase::RemovePortName(CStdStr<WCHAR>) { return true; }

bool CInterfaceBase::UpdateDeviceInfo(CErrorInfo*) {
  for (const auto& port : m_Ports) {
    if (!port->UpdateDeviceInfo()) return false;
  }
  return true;
}

bool CInterfaceBase::RescanDevices(korvel::comm::PortList* openPorts, int) {
  return EachPort(m_Ports, [&](CPortBase* port) { return port->RescanDevices(openPorts); });
}

bool CInterfaceBase::GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error) {
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& port : m_Ports) {
    korvel::comm::NameList portNames;
    if (port->GetPortNameSelection(&portNames, nullptr)) korvel::comm::AppendNewNames(names, portNames);
  }
  return true;
}

bool CInterfaceBase::GetInterfaceModeSelection(korvel::comm::NameList* modes, CErrorInfo* error) {
  if (m_pGateway == nullptr || !m_pGateway->GetPortModeSelection(modes, error))
    return WriteError(error, kErrorInternal);
  return true;
}

bool CInterfaceBase::GetBaudrateSelection(CStdStr<WCHAR> portName, korvel::comm::BaudrateList* baudRates,
                                          CErrorInfo* error) {
  CPortBase* port = nullptr;
  if (!FindPort(m_sName, std::move(portName), &port)) return WriteError(error, kErrorBadPortName);
  return port->GetBaudrateSelection(baudRates, error);
}

bool CInterfaceBase::GetPortSettings(CPortBase* port, DWORD* baudRate, DWORD* timeout, CErrorInfo* error) {
  if (port == nullptr || !port->GetPortSettings(baudRate, timeout, error)) return WriteError(error, kErrorNullPointer);
  return true;
}

bool CInterfaceBase::SetPortSettings(CPortBase* port, DWORD baudRate, DWORD timeout, bool changedOnly,
                                     CErrorInfo* error) {
  if (port == nullptr || !port->SetPortSettings(baudRate, timeout, changedOnly, error)) {
    return WriteError(error, kErrorNullPointer);
  }
  return true;
}

bool CInterfaceBase::GetMode(WORD* mode) {
  if (mode != nullptr) *mode = m_wModeIndex;
  return true;
}

bool CInterfaceBase::SetMode(WORD mode) {
  m_wModeIndex = mode;
  return true;
}

bool CInterfaceBase::GetName(CStdStr<WCHAR>* name) {
  if (name == nullptr) return false;
  *name = m_sName;
  return true;
}

bool CInterfaceBase::GetPortName(CPortBase* port, CStdStr<WCHAR>* name) {
  return port != nullptr ? port->GetPortName(name) : 0;
}

bool CInterfaceBase::ExecuteCommand(CCommandRoot* command, CPortBase* port, std::int32_t transactionHandle) {
  return port != nullptr ? port->ExecuteCommand(command, transactionHandle) : 0;
}

bool CInterfaceBase::SetLockMode(std::int32_t mode) { return m_pGateway != nullptr && m_pGateway->SetLockMode(mode); }

bool CInterfaceBase::StartDataTrace(CPortBase* port, CStdStr<WCHAR> fileName, CErrorInfo* error) {
  if (port == nullptr || !port->StartDataTrace(std::move(fileName), error)) return WriteError(error, kErrorNullPointer);
  return true;
}

bool CInterfaceBase::StopDataTrace(CPortBase* port, CErrorInfo* error) {
  if (port == nullptr || !port->StopDataTrace(error)) return WriteError(error, kErrorNullPointer);
  return true;
}

bool CInterfaceBase::InitErrorHandling() {
  DeleteErrorHandling();
  m_pErrorHandling = std::make_unique<CErrorHandling>();
  return true;
}

bool CInterfaceBase::DeleteErrorHandling() {
  m_pErrorHandling.reset();
  return true;
}

bool CInterfaceBase::SetOwnerKey(korvel::comm::OwnerKey key) {
  m_OwnerKey = key;
  return true;
}

bool CInterfaceBase::SetDeviceInfoHandling(CDeviceInfoHandlingBase*) { return true; }

bool CInterfaceBase::GetInterfaceNames(CStdStr<WCHAR>, korvel::comm::NameList* names) {
  if (names == nullptr) return false;
  names->push_back(m_sName);
  return true;
}

bool CInterfaceBase::GetInterfaceNames(korvel::comm::NameList* names) {
  if (names == nullptr) return false;
  names->push_back(m_sName);
  return true;
}

bool CInterfaceBase::InitJournalManager(CJournalManagerBase* journal) {
  m_pJournalManager = journal;
  for (const auto& port : m_Ports) port->InitJournalManager(journal);
  return true;
}

bool CInterfaceBase::ResetJournalManager() {
  m_pJournalManager = nullptr;
  for (const auto& port : m_Ports) port->ResetJournalManager();
  return true;
}

bool CInterfaceBase::DeletePorts() {
  m_Ports.clear();
  return true;
}

bool CInterfaceBase::SetParameterData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterData(name, bytes, length, error);
}

bool CInterfaceBase::SetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterText(name, text, error);
}

bool CInterfaceBase::GetParameterData(CStdStr<WCHAR> name, void* buffer, std::uint32_t length, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->GetParameterData(name, buffer, length, error);
}

bool CInterfaceBase::GetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return m_pGateway != nullptr && text != nullptr && m_pGateway->GetParameterText(name, *text, error);
}
