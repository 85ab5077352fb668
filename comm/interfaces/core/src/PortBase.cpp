#include "comm/interfaces/core/PortBase.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/GatewayIToDrv.h"
#include "common/XXMLFile.h"

using korvel::comm::kErrorInternal;
using korvel::comm::kLayerInterface;

CPortBase::CPortBase() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {}

CPortBase::CPortBase(const CPortBase& other)
    : m_pErrorHandling(std::make_unique<CErrorHandling>()),
      m_pJournalManager(other.m_pJournalManager),
      m_sInterfaceName(other.m_sInterfaceName),
      m_sPortName(other.m_sPortName) {
  if (other.m_pGateway != nullptr) m_pGateway.reset(other.m_pGateway->Clone());
}

CPortBase::~CPortBase() {
  // The gateway goes first (it closes what it still holds), then the commands; the error handling last.
  m_pGateway.reset();
  DeleteCommands();
}

bool CPortBase::InitProducer(const WCHAR* className) {
  CPortBase::InitErrorHandling();
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(kLayerInterface), className);
  m_pErrorHandling->SetProducer(&producer);
  return true;
}

bool CPortBase::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return false;
}

void CPortBase::DeleteCommands() { m_Commands.clear(); }

void CPortBase::SetGateway(std::unique_ptr<CGatewayIToDrv> gateway) { m_pGateway = std::move(gateway); }

void CPortBase::InstallGateway(std::unique_ptr<CGatewayIToDrv> gateway) {
  if (CParameterSet* settings = gateway->GetParameterSet(); settings != nullptr) settings->DeleteAll();
  SetGateway(std::move(gateway));
}

bool CPortBase::AttachNewGateway(std::unique_ptr<CGatewayIToDrv> gateway, CDeviceInfoHandlingBase* handling,
                                 const CStdStr<WCHAR>& driverName, const CStdStr<WCHAR>& kindName) {
  if (gateway == nullptr) return false;
  // A gateway whose set-up fails goes here.
  if (!gateway->SetDeviceInfoHandling(handling) || !gateway->SetDriverName(driverName, CStdStr<WCHAR>()) ||
      !gateway->SetInterfaceName(kindName) || !gateway->UpdatePortNames())
    return false;
  InstallGateway(std::move(gateway));
  return true;
}

bool CPortBase::WriteCommandInfo(CStdStr<WCHAR>* text, bool writePartial) const {
  if (text == nullptr) return false;
  CXXMLFile document;
  CXXMLFile::CElement* root = document.GetRoot();
  CXXMLFile::CElement* info = root != nullptr ? root->AddChildElement() : nullptr;
  if (info == nullptr) return false;
  info->m_sText = u"CommandInfo";
  CXXMLFile::CElement* group = info->AddChildElement();
  group->m_sText = u"CommandGroup";
  group->SetAttribute(u"Name", m_sPortName);
  for (const auto& command : m_Commands) {
    if (command->WriteJournalXml(group, &document, true) == nullptr) {
      if (writePartial) document.Write(text);
      return false;
    }
  }
  return document.Write(text);
}

bool CPortBase::IsEqual(CStdStr<WCHAR> portName) { return portName == m_sPortName; }
bool CPortBase::InitGateway(CStdStr<WCHAR>, CGatewayIToDrv*, CErrorInfo*) { return false; }
bool CPortBase::SetDeviceInfoHandling(CDeviceInfoHandlingBase*) { return true; }

bool CPortBase::SetInterfaceName(CStdStr<WCHAR> name) {
  m_sInterfaceName = name;
  if (m_pGateway != nullptr) m_pGateway->SetInterfaceName(std::move(name));
  return true;
}

bool CPortBase::SetBaudrateSelection(korvel::comm::BaudrateList baudRates) {
  return m_pGateway != nullptr && m_pGateway->SetBaudrateSelection(std::move(baudRates));
}

bool CPortBase::InitPortSettings(DWORD baudRate, DWORD timeout) {
  return m_pGateway != nullptr && m_pGateway->InitPortSettings(baudRate, timeout);
}

bool CPortBase::ReopenPort(CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->ReopenPort(m_sPortName, error);
}

bool CPortBase::OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  if (m_pGateway == nullptr || !m_pGateway->OpenPort(portName, error)) return false;
  m_sPortName = std::move(portName);
  return true;
}

bool CPortBase::ClosePort(CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  if (!m_pGateway->ClosePort(error)) return false;
  SetGateway(nullptr);
  return true;
}

bool CPortBase::GetDefaultPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->GetDefaultPortSettings(baudRate, timeout);
}

bool CPortBase::ResetPort(CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->ResetPort(error);
}

bool CPortBase::IsPortNameSupported(CStdStr<WCHAR> portName) {
  return m_pGateway != nullptr && m_pGateway->IsPortNameValid(std::move(portName));
}

bool CPortBase::SetDefaultPortSettings(DWORD baudRate, DWORD timeout, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->SetDefaultPortSettings(baudRate, timeout);
}

bool CPortBase::UpdateDeviceInfo() { return false; }

bool CPortBase::RescanDevices(korvel::comm::PortList* openPorts) {
  return m_pGateway != nullptr && m_pGateway->UpdatePortNamesWithPorts(openPorts);
}

bool CPortBase::GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->GetPortNameSelection(names, error);
}

bool CPortBase::GetBaudrateSelection(korvel::comm::BaudrateList* baudRates, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->GetBaudrateSelection(baudRates, error);
}

bool CPortBase::GetPortModeSelection(korvel::comm::NameList* modes, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->GetPortModeSelection(modes, error);
}

bool CPortBase::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->GetPortSettings(baudRate, timeout, error);
}

bool CPortBase::SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->SetPortSettings(baudRate, timeout, changedOnly, error);
}

bool CPortBase::GetPortMode(WORD* mode, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->GetPortMode(mode, error);
}

bool CPortBase::SetPortMode(WORD mode, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->SetPortMode(mode, error);
}

bool CPortBase::SetPortName(CStdStr<WCHAR> name) {
  m_sPortName = std::move(name);
  return true;
}

bool CPortBase::GetPortName(CStdStr<WCHAR>* name) {
  if (name == nullptr) return false;
  *name = m_sPortName;
  return true;
}

bool CPortBase::GetInterfaceName(CStdStr<WCHAR>* name) {
  if (name == nullptr) return false;
  *name = m_sInterfaceName;
  return true;
}

bool CPortBase::GetDriverInfo(CStdStr<WCHAR>* driverName, CStdStr<WCHAR>* driverOption) {
  return m_pGateway != nullptr && m_pGateway->GetDriverInfo(driverName, driverOption);
}

bool CPortBase::ExecuteCommand(CCommandRoot* command, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  command->SetGateway(m_pGateway.get());
  command->SetJournalManager(m_pJournalManager);
  const int result = command->Execute(nullptr, nullptr, transactionHandle);
  command->SetGateway(nullptr);
  command->SetJournalManager(nullptr);
  return result;
}

bool CPortBase::GetCommands(CStdStr<WCHAR>*) { return false; }

bool CPortBase::InitJournalManager(CJournalManagerBase* journal) {
  m_pJournalManager = journal;
  for (const auto& command : m_Commands) command->SetJournalManager(journal);
  return true;
}

bool CPortBase::InitJournalManager(std::uint32_t, CJournalManagerBase* journal) {
  m_pJournalManager = journal;
  return false;
}

bool CPortBase::ResetJournalManager() {
  m_pJournalManager = nullptr;
  for (const auto& command : m_Commands) command->SetJournalManager(nullptr);
  return true;
}

bool CPortBase::ResetJournalManager(std::uint32_t) {
  m_pJournalManager = nullptr;
  return false;
}

bool CPortBase::StartDataTrace(CStdStr<WCHAR> fileName, CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->StartDataTrace(std::move(fileName), error);
}

bool CPortBase::StopDataTrace(CErrorInfo* error) {
  if (m_pGateway == nullptr) return WriteError(error, kErrorInternal);
  return m_pGateway->StopDataTrace(error);
}

bool CPortBase::InitErrorHandling() {
  DeleteErrorHandling();
  m_pErrorHandling = std::make_unique<CErrorHandling>();
  return true;
}

bool CPortBase::DeleteErrorHandling() {
  m_pErrorHandling.reset();
  return true;
}

bool CPortBase::SetParameterData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterData(name, bytes, length, error);
}

bool CPortBase::SetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterText(name, text, error);
}

bool CPortBase::GetParameterData(CStdStr<WCHAR> name, void* buffer, std::uint32_t length, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->GetParameterData(name, buffer, length, error);
}

bool CPortBase::GetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return m_pGateway != nullptr && text != nullptr && m_pGateway->GetParameterText(name, *text, error);
}
