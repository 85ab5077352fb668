/*
 * Provides the behaviour that interface kinds share: an interface owns an optional gateway, a list
 * of ports and an error handler, and passes most calls on to them. Calls that take a port check
 * the pointer, delegate, and report a failure through WriteError; calls for the whole interface go
 * to the ports, mostly through EachPort. Results are 1 for success and 0 for failure. AddPort and
 * InitPorts do nothing here, so a derived kind has to fill the list before the port calls have any
 * effect. Port pointers handed out by FindPort are valid until DeletePorts or the destructor runs.
 */
#include "comm/interfaces/InterfaceBase.h"

#include "comm/framework/CommandRoot.h"
#include "comm/interfaces/GatewayIToDrv.h"
#include "comm/interfaces/PortBase.h"

using korvel::comm::EqualsNoCase;
using korvel::comm::kErrorBadPortName;
using korvel::comm::kErrorInternal;
using korvel::comm::kErrorNullPointer;
using korvel::comm::kLayerInterface;

namespace {

// Calls `operation` on every port even after one failed; 1 only when all succeeded (1 without ports).
template <class Operation>
int EachPort(const korvel::comm::PortList& ports, Operation operation) {
  int result = 1;
  for (CPortBase* port : ports) {
    // A later success never undoes a failure: with port results 1, 0, 1 all three ports are called
    // and the answer is 0.
    if (operation(port) == 0) result = 0;
  }
  return result;
}

}  // namespace

CInterfaceBase::CInterfaceBase() : m_sClassName(u"CInterfaceBase") {
  DeleteErrorHandling();
  m_pErrorHandling = new CErrorHandling;
}

// Ports and mode are not taken over, and the class name falls back to the base's, so a derived
// copy has to set its own. The gateway is cloned because each object deletes its own. The new
// error handler has no producer from the source until InitProducer runs.
CInterfaceBase::CInterfaceBase(const CInterfaceBase& other)
    : m_OwnerKey(other.m_OwnerKey),
      m_pJournalManager(other.m_pJournalManager),
      m_sName(other.m_sName),
      m_sClassName(u"CInterfaceBase") {
  if (other.m_pGateway != nullptr) m_pGateway = other.m_pGateway->Clone();
  m_pErrorHandling = new CErrorHandling;
}

// The journal manager is not deleted: it is only borrowed.
CInterfaceBase::~CInterfaceBase() {
  delete m_pGateway;
  DeletePorts();
  delete m_pErrorHandling;
}

// Returning 0 lets callers report and fail in one statement. A null error object is accepted and
// simply skips the report.
int CInterfaceBase::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return 0;
}

int CInterfaceBase::InitProducer(const WCHAR* className) {
  // The qualified call runs this class's version whatever a derived class defines, and guarantees
  // a fresh handler before SetProducer uses it.
  CInterfaceBase::InitErrorHandling();
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(kLayerInterface), className);
  m_pErrorHandling->SetProducer(&producer);
  return 1;
}

// Ports, gateway and mode don't count, so a clone without ports still equals its source.
int CInterfaceBase::IsEqual(const CInterfaceBase* other) const {
  if (other == nullptr) return 0;
  return other->m_sName == m_sName && other->m_OwnerKey == m_OwnerKey ? 1 : 0;
}

int CInterfaceBase::SetName(CStdStr<WCHAR> name) {
  // The copy has to come before the move below, which may leave the parameter empty. A gateway
  // attached later does not get the name from here.
  m_sName = name;
  if (m_pGateway != nullptr) m_pGateway->SetOwnerInterfaceName(std::move(name));
  return 1;
}

int CInterfaceBase::AddPort(CStdStr<WCHAR>, CErrorInfo*) { return 0; }
int CInterfaceBase::InitPorts(CErrorInfo*) { return 0; }

int CInterfaceBase::SetBaudrateSelection(korvel::comm::BaudrateList baudRates) {
  return EachPort(m_Ports, [&](CPortBase* port) { return port->SetBaudrateSelection(baudRates); });
}

int CInterfaceBase::InitPortSettings(DWORD baudRate, DWORD timeout) {
  // The gateway's outcome is not part of the result, which speaks for the ports alone.
  if (m_pGateway != nullptr) m_pGateway->InitPortSettings(baudRate, timeout);
  return EachPort(m_Ports, [&](CPortBase* port) { return port->InitPortSettings(baudRate, timeout); });
}

int CInterfaceBase::OpenInterface(CErrorInfo* error) {
  if (m_pGateway == nullptr || !m_pGateway->OpenInterface(m_sName, error)) return WriteError(error, kErrorInternal);
  return 1;
}

int CInterfaceBase::OpenPort(CPortBase* port, CStdStr<WCHAR> portName, CErrorInfo* error) {
  // A null port and a port that fails to open end in the same error code; the check order also
  // keeps the name from being moved for a null port.
  if (port == nullptr || port->OpenPort(std::move(portName), error) == 0) return WriteError(error, kErrorNullPointer);
  return 1;
}

int CInterfaceBase::CloseInterface(CErrorInfo* error) {
  if (m_pGateway == nullptr || !m_pGateway->CloseInterface(error)) return WriteError(error, kErrorInternal);
  // A successful close ends the gateway's life, so a second close or a reopening fails with
  // kErrorInternal until a new gateway is set. If closing fails, the gateway stays and the call
  // can be repeated.
  delete m_pGateway;
  m_pGateway = nullptr;
  return 1;
}

int CInterfaceBase::ClosePort(CPortBase* port, CErrorInfo* error) {
  if (port == nullptr || port->ClosePort(error) == 0) return WriteError(error, kErrorNullPointer);
  return 1;
}

int CInterfaceBase::GetDefaultPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) {
  if (m_pGateway != nullptr) return m_pGateway->GetDefaultPortSettings(baudRate, timeout) ? 1 : 0;
  // With neither gateway nor ports the answer is 0 and the error object stays untouched.
  if (m_Ports.empty()) return 0;
  return m_Ports.front()->GetDefaultPortSettings(baudRate, timeout, error);
}

int CInterfaceBase::SetDefaultPortSettings(DWORD baudRate, DWORD timeout, CErrorInfo* error) {
  if (m_pGateway != nullptr) m_pGateway->SetDefaultPortSettings(baudRate, timeout);
  return EachPort(m_Ports, [&](CPortBase* port) { return port->SetDefaultPortSettings(baudRate, timeout, error); });
}

int CInterfaceBase::ResetPort(CPortBase* port, CErrorInfo* error) {
  if (port == nullptr || port->ResetPort(error) == 0) return WriteError(error, kErrorNullPointer);
  return 1;
}

// The first match wins, ignoring case: with ports of USB0 and USB1, "usb1" gives index 1. Without
// a match the index becomes -1.
int CInterfaceBase::FindPortIndex(CStdStr<WCHAR> name, int* index) {
  int position = 0;
  for (CPortBase* port : m_Ports) {
    if (EqualsNoCase(port->GetInterfaceNameText(), name)) {
      if (index != nullptr) *index = position;
      return 1;
    }
    ++position;
  }
  if (index != nullptr) *index = -1;
  return 0;
}

// Both names must fit the same port. Without a match *port is left as it was, so callers go by the
// result.
int CInterfaceBase::FindPort(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, CPortBase** port) {
  for (CPortBase* candidate : m_Ports) {
    if (EqualsNoCase(candidate->GetInterfaceNameText(), interfaceName) &&
        candidate->IsPortNameSupported(portName) != 0) {
      if (port != nullptr) *port = candidate;
      return 1;
    }
  }
  return 0;
}

int CInterfaceBase::AddPortName(CStdStr<WCHAR>) { return 1; }
int CInterfaceBase::RemovePortName(CStdStr<WCHAR>) { return 1; }

int CInterfaceBase::UpdateDeviceInfo(CErrorInfo*) {
  for (CPortBase* port : m_Ports) {
    // Stops at the first failure, unlike EachPort, so the ports after it are not updated.
    if (port->UpdateDeviceInfo() == 0) return 0;
  }
  return 1;
}

int CInterfaceBase::RescanDevices(korvel::comm::PortList* openPorts, int) {
  return EachPort(m_Ports, [&](CPortBase* port) { return port->RescanDevices(openPorts); });
}

int CInterfaceBase::GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error) {
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (CPortBase* port : m_Ports) {
    korvel::comm::NameList portNames;
    // A port that can't list its names is skipped without an error, and the call still returns 1.
    if (port->GetPortNameSelection(&portNames, nullptr) != 0) korvel::comm::AppendNewNames(names, portNames);
  }
  return 1;
}

int CInterfaceBase::GetInterfaceModeSelection(korvel::comm::NameList* modes, CErrorInfo* error) {
  if (m_pGateway == nullptr || !m_pGateway->GetPortModeSelection(modes, error))
    return WriteError(error, kErrorInternal);
  return 1;
}

int CInterfaceBase::GetBaudrateSelection(CStdStr<WCHAR> portName, korvel::comm::BaudrateList* baudRates,
                                         CErrorInfo* error) {
  CPortBase* port = nullptr;
  if (FindPort(m_sName, std::move(portName), &port) == 0) return WriteError(error, kErrorBadPortName);
  // Once the port is found, its own result and error go back unchanged, with no code from this
  // layer on top.
  return port->GetBaudrateSelection(baudRates, error);
}

int CInterfaceBase::GetPortSettings(CPortBase* port, DWORD* baudRate, DWORD* timeout, CErrorInfo* error) {
  if (port == nullptr || port->GetPortSettings(baudRate, timeout, error) == 0)
    return WriteError(error, kErrorNullPointer);
  return 1;
}

int CInterfaceBase::SetPortSettings(CPortBase* port, DWORD baudRate, DWORD timeout, bool changedOnly,
                                    CErrorInfo* error) {
  if (port == nullptr || port->SetPortSettings(baudRate, timeout, changedOnly, error) == 0) {
    return WriteError(error, kErrorNullPointer);
  }
  return 1;
}

int CInterfaceBase::GetMode(WORD* mode) {
  if (mode != nullptr) *mode = m_wModeIndex;
  return 1;
}

int CInterfaceBase::SetMode(WORD mode) {
  // Only remembered for GetMode; neither the gateway nor the ports are told.
  m_wModeIndex = mode;
  return 1;
}

int CInterfaceBase::GetName(CStdStr<WCHAR>* name) {
  if (name == nullptr) return 0;
  *name = m_sName;
  return 1;
}

int CInterfaceBase::GetPortName(CPortBase* port, CStdStr<WCHAR>* name) {
  return port != nullptr ? port->GetPortName(name) : 0;
}

int CInterfaceBase::ExecuteCommand(CCommandRoot* command, CPortBase* port, std::int32_t transactionHandle) {
  return port != nullptr ? port->ExecuteCommand(command, transactionHandle) : 0;
}

int CInterfaceBase::SetLockMode(std::int32_t mode) {
  return m_pGateway != nullptr && m_pGateway->SetLockMode(mode) ? 1 : 0;
}

int CInterfaceBase::StartDataTrace(CPortBase* port, CStdStr<WCHAR> fileName, CErrorInfo* error) {
  if (port == nullptr || port->StartDataTrace(std::move(fileName), error) == 0)
    return WriteError(error, kErrorNullPointer);
  return 1;
}

int CInterfaceBase::StopDataTrace(CPortBase* port, CErrorInfo* error) {
  if (port == nullptr || port->StopDataTrace(error) == 0) return WriteError(error, kErrorNullPointer);
  return 1;
}

int CInterfaceBase::InitErrorHandling() {
  // Any producer set earlier is lost with the old handler, so InitProducer has to follow if errors
  // are to name their source.
  DeleteErrorHandling();
  m_pErrorHandling = new CErrorHandling;
  return 1;
}

int CInterfaceBase::DeleteErrorHandling() {
  delete m_pErrorHandling;
  // Clearing the pointer lets WriteError detect the missing handler and makes a repeated delete
  // harmless.
  m_pErrorHandling = nullptr;
  return 1;
}

int CInterfaceBase::SetOwnerKey(korvel::comm::OwnerKey key) {
  m_OwnerKey = key;
  return 1;
}

int CInterfaceBase::SetDeviceInfoHandling(CDeviceInfoHandlingBase*) { return 1; }

int CInterfaceBase::GetInterfaceNames(CStdStr<WCHAR>, korvel::comm::NameList* names) {
  if (names == nullptr) return 0;
  // Appends without clearing, unlike GetPortNameSelection, so one list can collect the names of
  // several interfaces.
  names->push_back(m_sName);
  return 1;
}

int CInterfaceBase::GetInterfaceNames(korvel::comm::NameList* names) {
  if (names == nullptr) return 0;
  names->push_back(m_sName);
  return 1;
}

int CInterfaceBase::InitJournalManager(CJournalManagerBase* journal) {
  m_pJournalManager = journal;
  // Reaches only the ports present now; one added later does not get the journal from here.
  for (CPortBase* port : m_Ports) port->InitJournalManager(journal);
  return 1;
}

int CInterfaceBase::ResetJournalManager() {
  // Copies made earlier hold the same raw pointer and are not reached by this reset.
  m_pJournalManager = nullptr;
  for (CPortBase* port : m_Ports) port->ResetJournalManager();
  return 1;
}

int CInterfaceBase::DeletePorts() {
  for (CPortBase* port : m_Ports) delete port;
  // Without the clear, the destructor would delete the same ports again after an explicit call.
  m_Ports.clear();
  return 1;
}

int CInterfaceBase::SetParameterData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterData(name, bytes, length, error) ? 1 : 0;
}

int CInterfaceBase::SetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterText(name, text, error) ? 1 : 0;
}

int CInterfaceBase::GetParameterData(CStdStr<WCHAR> name, void* buffer, std::uint32_t length, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->GetParameterData(name, buffer, length, error) ? 1 : 0;
}

int CInterfaceBase::GetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR>* text, CErrorInfo* error) {
  // The null check on text has to come before the dereference, since the gateway takes the output
  // by reference.
  return m_pGateway != nullptr && text != nullptr && m_pGateway->GetParameterText(name, *text, error) ? 1 : 0;
}
