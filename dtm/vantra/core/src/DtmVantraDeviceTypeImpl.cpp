#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <filesystem>

#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual/ServoCatalog.h"
#include "common/MessageDialog.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/core/CoreResources.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/core/VantraChannels.h"
#include "platform/com/bstr.h"
#include "platform/resources/resources.h"
#include "platform/system/clock.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"

using korvel::comm::kLayerVirtualDevice;
using korvel::comm::kTypeUInt8;
using korvel::comm::kVcsServoFaultReset;
using korvel::comm::kVcsServoGetObject;
using korvel::comm::kVcsServoRestoreFactoryDefaultParameters;
using korvel::comm::kVcsServoSaveParameters;
using korvel::comm::kVcsServoSetObject;
using korvel::dtm_vantra::kErrorNotEnabled;
using korvel::dtm_vantra::kErrorShortTransfer;

namespace {

constexpr WORD kVersionObject = 0x5002;
constexpr WORD kStatuswordObject = 0x2001;
// How long the polling thread leaves the link to others between two version reads (milliseconds).
constexpr DWORD kLinkPause = 2;

VARIANT TextVariant(const CStdStr<WCHAR>& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = korvel::com::NewBstr(text);
  return value;
}

VARIANT UnsignedVariant(DWORD number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = number;
  return value;
}

// The device parameters' template values: their type fixes the objects' width (4 bytes).
VARIANT SignedVariant(LONG number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  return value;
}

// A command of the SERVO catalog as the catalog defines it.
std::unique_ptr<CCommand_VCS_Servo> ServoCommand(std::uint32_t id) {
  auto command = std::make_unique<CCommand_VCS_Servo>();
  command->Reset();
  command->SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  if (!command->InitObjectDictionaryCommand(id)) command->InitStateMachineCommand(id);
  return command;
}

DWORD ErrorCodeOf(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

}  // namespace

CDtmVantraDeviceTypeImpl::CDtmVantraDeviceTypeImpl()
    : m_pOwnChannels(std::make_unique<CDtmVantraChannelsImpl>()),
      m_pConnections(std::make_unique<CParameterConnectionManager>()),
      m_pAddressing(std::make_unique<CFixedDeviceAddressing>()),
      m_pApplicationAdjustment(std::make_unique<CDtmVantraApplicationAdjustment>()),
      m_pAdjustmentServices(std::make_unique<CVantraAdjustmentServices>(this, m_pApplicationAdjustment.get())) {
  m_pApplicationAdjustment->SetServices(m_pAdjustmentServices.get());
  m_pConnections->SetAdjustment(m_pApplicationAdjustment.get());
  m_pConnections->SetOwner(this);
  SetChannels(m_pOwnChannels.get());
  m_pOwnChannels->SetDeviceType(this);
  m_pDeviceOption = std::make_unique<CExchangeCommunicationAdapter>(*this);
  CreateDtmFunctions();
  m_pDownloadHost = std::make_unique<CDownloadHost>();
  m_pDownloadHost->Init();
  m_pDownloadHost->SetCommunicationModel(m_pModel.get());
  if (CDeviceServicesFactory* factory = korvel::dtm_vantra::GetDeviceServicesFactory()) UseDeviceServices(*factory);
}

CDtmVantraDeviceTypeImpl::~CDtmVantraDeviceTypeImpl() {
  // The update thread ends before the model it reads through; the model's layers close their handles while
  // the addressing still exists. A download's worker ends before the model it writes through.
  if (m_pDownloadHost) m_pDownloadHost->Release();
  m_pDownloadHost.reset();
  m_pConnections.reset();
  m_pModel.reset();
}

void CDtmVantraDeviceTypeImpl::SetDeviceAddressing(std::unique_ptr<IDeviceAddressing> addressing) {
  m_pAddressing = std::move(addressing);
  if (m_pModel) m_pModel->SetDeviceAddressing(m_pAddressing.get());
}

void CDtmVantraDeviceTypeImpl::SetDeviceParameterManager(std::unique_ptr<IDeviceParameterManager> manager) {
  m_pDeviceParameters = std::move(manager);
  if (!m_pDeviceParameters) return;
  m_pDeviceParameters->RemoveAllEntries();
  static constexpr struct {
    const WCHAR* name;
    BYTE subIndex;
  } kVersions[] = {
      {u"SoftwareVersion", 1}, {u"HardwareVersion", 2}, {u"ApplicationNumber", 3}, {u"ApplicationVersion", 4}};
  for (const auto& version : kVersions) {
    VARIANT zero = SignedVariant(0);
    m_pDeviceParameters->AddEntry(version.name, kVersionObject, version.subIndex, zero);
  }
}

// --- the DTM core's operations ---------------------------------------------------------------------------

bool CDtmVantraDeviceTypeImpl::SetDeviceType(const CDtmDeviceType* source) {
  return CDtmDeviceTypeImpl::SetDeviceType(source);
}

bool CDtmVantraDeviceTypeImpl::PostInit() {
  const bool result = CDtmDeviceTypeImpl::PostInit();
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  if (parameters == nullptr) return result;
  parameters->DeleteAll();
  const CStdStr<WCHAR> name = m_pDeviceType ? m_pDeviceType->GetName() : CStdStr<WCHAR>();
  for (const auto& [entry, text, persistent] :
       {std::tuple{u"Name", name, true}, std::tuple{u"Identifier", CStdStr<WCHAR>(), false},
        std::tuple{u"ActiveLanguage", CStdStr<WCHAR>(), false}}) {
    VARIANT value = TextVariant(text);
    parameters->Add(entry, value, persistent, false);
    VariantClear(&value);
  }
  return result;
}

bool CDtmVantraDeviceTypeImpl::ApplyDefaultSettings() {
  if (GetChannels() == nullptr) return false;
  if (m_pDeviceParameters) m_bTimingDefault = true;
  if (GetPrivateParameters() != nullptr) SetDefaultConnectionSettings(1000000, 500);
  return true;
}

bool CDtmVantraDeviceTypeImpl::CreateCommunication() { return CreateCommunicationModel(); }

bool CDtmVantraDeviceTypeImpl::ReleaseCommunication() { return ReleaseCommunicationModel(); }

bool CDtmVantraDeviceTypeImpl::SetParentCommunication(IUnknown* communication, bool keep) {
  return SetParentChannel(communication, keep);
}

bool CDtmVantraDeviceTypeImpl::OpenCommunication(IUnknown** communication) {
  return GetParentFdtCommunication(communication);
}

bool CDtmVantraDeviceTypeImpl::CloseCommunication(LONG /*value*/) { return ReleaseParentChannel(false); }

bool CDtmVantraDeviceTypeImpl::OnBeforeOnline() {
  ApplyTimingDefault();
  return true;
}

bool CDtmVantraDeviceTypeImpl::SavePrivateParameters(CXmlReader* writer) {
  if (writer == nullptr) return true;
  const bool own = CDtmDeviceTypeImpl::SavePrivateParameters(writer);
  if (m_pConfiguration && !m_pConfiguration->SaveParameterFilters(writer)) return false;
  return own;
}

bool CDtmVantraDeviceTypeImpl::LoadPrivateParameters(CXmlReader* reader) {
  if (reader == nullptr || !CDtmDeviceTypeImpl::LoadPrivateParameters(reader)) return false;
  return !m_pConfiguration || m_pConfiguration->LoadParameterFilters(reader);
}

bool CDtmVantraDeviceTypeImpl::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  if (parameters == nullptr) return false;
  if (name == u"NodeId") {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_I2))) return false;
    NameNode(converted.iVal);
    return true;
  }
  CDtmPrivateParameterEntry* entry = parameters->FindEntry(name);
  if (entry == nullptr) return false;
  const bool stored = parameters->SetValue(name, value);
  OnPrivateParameterChanged(name, value);
  NotifyFrame(name, value);
  return stored;
}

void CDtmVantraDeviceTypeImpl::NotifyFrame(const CStdStr<WCHAR>& name, const VARIANT& value) {
  if (GetContainer() != nullptr) GetContainer()->NotifyPrivateParameterChanged(GetSystemTag(), name, value);
}

bool CDtmVantraDeviceTypeImpl::SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) {
  return m_pDeviceParameters && m_pDeviceParameters->SetDeviceParameter(name, value, backup);
}

bool CDtmVantraDeviceTypeImpl::RestoreDeviceParameter(const CStdStr<WCHAR>& name) {
  return m_pDeviceParameters && m_pDeviceParameters->RestoreDeviceParameter(name);
}

bool CDtmVantraDeviceTypeImpl::GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  return m_pDeviceParameters && m_pDeviceParameters->GetDeviceParameter(name, value);
}

bool CDtmVantraDeviceTypeImpl::SaveDeviceParameters() {
  return m_pDeviceParameters && m_pDeviceParameters->SaveDeviceParameters();
}

bool CDtmVantraDeviceTypeImpl::ActivateDeviceParameters() {
  return m_pDeviceParameters && m_pDeviceParameters->ActivateDeviceParameters();
}

// --- connection to the parent communication DTM ---------------------------------------------------------------

bool CDtmVantraDeviceTypeImpl::CreateCommunicationModel() {
  ReleaseCommunicationModel();
  m_pModel = NewCommunicationModel();
  if (!m_pModel) return false;
  m_pModel->SetDeviceAddressing(m_pAddressing.get());
  m_pModel->SetDeviceType(this);
  m_pConnections->LinkDeviceType(this);
  if (m_pDownloadHost) m_pDownloadHost->SetCommunicationModel(m_pModel.get());
  return true;
}

std::unique_ptr<CCommunicationModel> CDtmVantraDeviceTypeImpl::NewCommunicationModel() {
  return std::make_unique<CCommunicationModel>();
}

bool CDtmVantraDeviceTypeImpl::ReleaseCommunicationModel() {
  // No update reads through a model that goes; one waiting for the controller is cancelled first, so the
  // stop does not wait for its answer.
  if (m_pModel) m_pModel->CancelParentCalls(m_sDevice, CCommunicationModel::kProtocolStack, true);
  m_pConnections->StopUpdate();
  if (m_pDownloadHost) m_pDownloadHost->SetCommunicationModel(nullptr);
  m_pModel.reset();
  return true;
}

bool CDtmVantraDeviceTypeImpl::StartRefresh() {
  if (IsModalToolOpen()) {
    m_bResumeUpdate = true;
    return true;
  }
  return m_pConnections->StartUpdate();
}

bool CDtmVantraDeviceTypeImpl::StopRefresh() {
  m_bResumeUpdate = false;
  // The update thread may be waiting for the controller's answer: cancelled, that read ends now and the
  // stop does not wait for a controller that has stopped answering. Only the update thread's calls are
  // cancelled, never the device's other work (an adjustment, a tool's reads) nor another user's exchange
  // on the same channel. The device stays connected, so the cancel is lifted once the thread has ended.
  const CParameterUpdateThreadBase* updater = m_pConnections->GetUpdateThread();
  const DWORD thread = updater != nullptr && !m_pConnections->IsUpdateStopped() ? updater->GetThreadId() : 0;
  const bool cancelled = m_pModel && thread != 0 &&
                         m_pModel->CancelParentCalls(m_sDevice, CCommunicationModel::kProtocolStack, true, thread);
  const bool stopped = m_pConnections->StopUpdate();
  if (cancelled) m_pModel->CancelParentCalls(m_sDevice, CCommunicationModel::kProtocolStack, false, thread);
  return stopped;
}

void CDtmVantraDeviceTypeImpl::OnModalToolOpened() {
  if (m_nModalTools.fetch_add(1) != 0) return;
  // The stop waits for a cycle under way: nothing of the loop reaches the controller after it.
  m_bResumeUpdate = m_pConnections && !m_pConnections->IsUpdateStopped();
  if (m_bResumeUpdate) m_pConnections->StopUpdate();
}

void CDtmVantraDeviceTypeImpl::OnModalToolClosed() {
  int open = m_nModalTools.load();
  while (open > 0 && !m_nModalTools.compare_exchange_weak(open, open - 1)) {
  }
  if (open != 1) return;
  if (IsConnectionIdle()) PublishConfigurationSummary();
  if (m_bResumeUpdate && m_pConnections) m_pConnections->StartUpdate();
  m_bResumeUpdate = false;
}

bool CDtmVantraDeviceTypeImpl::SetRefreshRate(ULONG rate) { return m_pConnections->SetUpdatePeriod(rate); }

ULONG CDtmVantraDeviceTypeImpl::GetRefreshRate() { return m_pConnections->GetUpdatePeriod(); }

bool CDtmVantraDeviceTypeImpl::IsStoppedRefresh() { return m_pConnections->IsUpdateStopped(); }

bool CDtmVantraDeviceTypeImpl::IsOnline() { return GetOwner() != nullptr && GetOwner()->IsOnline(); }

bool CDtmVantraDeviceTypeImpl::SetParentChannel(IUnknown* channel, bool keep) {
  if (!m_pModel) return false;
  korvel::com::CComPtr<IPrivateCommunication> communication;
  if (channel != nullptr) {
    if (FAILED(
            channel->QueryInterface(KORVEL_IID_OF(IPrivateCommunication), reinterpret_cast<void**>(&communication)))) {
      return false;
    }
    m_pModel->SetCommunication(communication);
  }
  return OpenVirtualDevice(CCommunicationModel::kProtocolStack, communication, keep);
}

bool CDtmVantraDeviceTypeImpl::OpenVirtualDevice(const CStdStr<WCHAR>& stack, IPrivateCommunication* communication,
                                                 bool keep) {
  if (!m_pModel) return false;
  m_sProtocolStack = stack;
  if (communication != nullptr && !m_pModel->SetParentCommunication(m_sDevice, m_sProtocolStack, communication)) {
    return false;
  }
  bool opened = false;
  if (keep) {
    opened = m_pModel->Open(m_sVirtualDevice, m_sDevice, m_sProtocolStack, m_sSavedInterface, m_sSavedPort, nullptr) &&
             m_pModel->SetProtocolStackSettings(m_dSavedTransferRate, m_dSavedTimeout, true, nullptr);
  } else {
    opened = m_pModel->Open(m_sVirtualDevice, m_sDevice, m_sProtocolStack, u"", u"", nullptr);
  }
  if (opened) return true;
  m_pModel->ReleaseParentCommunication(m_sDevice, m_sProtocolStack);
  m_sProtocolStack.clear();
  return false;
}

bool CDtmVantraDeviceTypeImpl::ReleaseParentChannel(bool keep) {
  if (!m_pModel) return false;
  // A read in flight on another thread (the refresh, a status read) keeps the device's handle until the
  // controller answers or its time-out runs out. Cancelled, it ends now, and the close does not wait for a
  // controller that has stopped answering; the cancel is lifted once the parent is let go, so that the
  // device can be bound again.
  const CStdStr<WCHAR> stack = m_sProtocolStack;
  m_pModel->CancelParentCalls(m_sDevice, stack, true);
  const bool released = ReleaseParentChannelOf(keep);
  m_pModel->CancelParentCalls(m_sDevice, stack, false);
  return released;
}

bool CDtmVantraDeviceTypeImpl::ReleaseParentChannelOf(bool keep) {
  if (keep) {
    CStdStr<WCHAR> interfaceName;
    CStdStr<WCHAR> port;
    std::uint32_t rate = 0;
    std::uint32_t timeout = 0;
    if (!m_pModel->GetInterfaceName(&interfaceName, nullptr) || !m_pModel->GetPortName(&port, nullptr) ||
        !m_pModel->GetProtocolStackSettings(&rate, &timeout, nullptr) || !m_pModel->Close(nullptr)) {
      return false;
    }
    m_sSavedInterface = interfaceName;
    m_sSavedPort = port;
    m_dSavedTransferRate = rate;
    m_dSavedTimeout = timeout;
    m_pModel->ReleaseParentCommunication(m_sDevice, m_sProtocolStack);
  } else {
    if (!m_pModel->ReleaseParentCommunication(m_sDevice, m_sProtocolStack)) return false;
    m_pModel->Close(nullptr);
  }
  m_sProtocolStack.clear();
  return true;
}

bool CDtmVantraDeviceTypeImpl::GetParentFdtCommunication(IUnknown** communication) {
  if (!m_pModel || communication == nullptr) return false;
  korvel::com::CComPtr<IPrivateCommunication> parent;
  if (!m_pModel->GetParentCommunication(m_sDevice, CCommunicationModel::kProtocolStack, std::addressof(parent)) ||
      !parent) {
    return false;
  }
  return SUCCEEDED(parent->QueryInterface(KORVEL_IID_OF(IFdtCommunication), reinterpret_cast<void**>(communication)));
}

bool CDtmVantraDeviceTypeImpl::IsVirtualDeviceOpen() const { return m_pModel && m_pModel->HasHandle(); }

// --- device access ----------------------------------------------------------------------------------------

korvel::dtm_vantra::ServoObjectAccess CDtmVantraDeviceTypeImpl::ObjectAccess(DWORD* errorCode, DWORD mode) {
  return korvel::dtm_vantra::ServoObjectAccess([this, errorCode, mode](CCommandRoot& command) {
    m_pModel->AddNodeIdParameter(&command, mode);
    const bool result = m_pModel->ExecuteCommand(&command, 0);
    if (errorCode != nullptr) *errorCode = ErrorCodeOf(command);
    return result;
  });
}

bool CDtmVantraDeviceTypeImpl::ReadObject(WORD index, BYTE subIndex, BYTE* data, DWORD size, DWORD* read,
                                          DWORD* errorCode, DWORD mode) {
  if (!m_pModel || data == nullptr) return false;
  auto command = ServoCommand(kVcsServoGetObject);
  // The device may return fewer bytes than asked (an empty data parameter is possible): the buffer takes
  // the device's count of them and zeros. The reported count stays the device's, beyond the buffer too.
  const auto answer = ObjectAccess(errorCode, mode).Read(*command, index, subIndex, size);
  answer.CopyTo({data, size});
  if (read != nullptr) *read = answer.count;
  return answer.done;
}

bool CDtmVantraDeviceTypeImpl::WriteObject(WORD index, BYTE subIndex, const BYTE* data, DWORD size, DWORD* written,
                                           DWORD* errorCode, DWORD mode) {
  if (!m_pModel || data == nullptr) return false;
  auto command = ServoCommand(kVcsServoSetObject);
  const auto answer = ObjectAccess(errorCode, mode).Write(*command, index, subIndex, {data, size});
  if (written != nullptr) *written = answer.count;
  return answer.done;
}

bool CDtmVantraDeviceTypeImpl::ReadObjectChecked(WORD index, BYTE subIndex, BYTE* data, DWORD size, DWORD* errorCode,
                                                 DWORD mode) {
  DWORD read = 0;
  if (!ReadObject(index, subIndex, data, size, &read, errorCode, mode)) return false;
  if (read == size) return true;
  if (errorCode != nullptr) *errorCode = kErrorShortTransfer;
  return false;
}

bool CDtmVantraDeviceTypeImpl::WriteObjectChecked(WORD index, BYTE subIndex, const BYTE* data, DWORD size,
                                                  DWORD* errorCode, DWORD mode) {
  DWORD written = 0;
  if (!WriteObject(index, subIndex, data, size, &written, errorCode, mode)) return false;
  if (written == size) return true;
  if (errorCode != nullptr) *errorCode = kErrorShortTransfer;
  return false;
}

bool CDtmVantraDeviceTypeImpl::ReadWord(WORD index, BYTE subIndex, WORD* value, DWORD* errorCode) {
  if (value == nullptr) return false;
  BYTE bytes[2] = {};
  if (!ReadObjectChecked(index, subIndex, bytes, 2, errorCode, 0)) return false;
  *value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool CDtmVantraDeviceTypeImpl::ReadVersions(WORD* software, WORD* hardware, WORD* applicationNumber,
                                            WORD* applicationVersion, DWORD* errorCode) {
  WORD* const words[] = {software, hardware, applicationNumber, applicationVersion};
  for (BYTE subIndex = 1; subIndex <= 4; ++subIndex) {
    WORD scratch = 0;
    WORD* target = words[subIndex - 1] != nullptr ? words[subIndex - 1] : &scratch;
    const bool read = ReadWord(kVersionObject, subIndex, target, errorCode);
    // The polling thread leaves the link to others between the reads.
    korvel::system::Clock::Process().Sleep(kLinkPause);
    if (!read) return false;
  }
  return true;
}

bool CDtmVantraDeviceTypeImpl::ReadHardwareVersion(WORD* value, DWORD* errorCode) {
  return ReadWord(kVersionObject, 2, value, errorCode);
}

bool CDtmVantraDeviceTypeImpl::ReadApplicationNumber(WORD* value, DWORD* errorCode) {
  return ReadWord(kVersionObject, 3, value, errorCode);
}

bool CDtmVantraDeviceTypeImpl::ReadStatusword(WORD* value, DWORD* errorCode) {
  return ReadWord(kStatuswordObject, 0, value, errorCode);
}

bool CDtmVantraDeviceTypeImpl::ReadStatuswordHighByte(DWORD* value, DWORD* errorCode) {
  WORD statusword = 0;
  if (value == nullptr || !ReadStatusword(&statusword, errorCode)) return false;
  *value = statusword & 0xFF00u;
  return true;
}

bool CDtmVantraDeviceTypeImpl::IsNotDisabled(DWORD* errorCode) {
  if (errorCode == nullptr) return false;
  WORD statusword = 0;
  if (!ReadStatusword(&statusword, errorCode)) return false;
  if ((statusword & 0x0200) != 0) return true;
  *errorCode = kErrorNotEnabled;
  return false;
}

bool CDtmVantraDeviceTypeImpl::RunSimpleCommand(std::uint32_t id, DWORD* errorCode) {
  if (!m_pModel) return false;
  auto command = ServoCommand(id);
  WORD nodeId = korvel::dtm_vantra::kNoNodeId;
  GetNodeId(&nodeId);
  const BYTE node = static_cast<BYTE>(nodeId);
  CLayerParameterSet set(3);
  set.AddEntryWithValue(u"NodeId", &node, 1, kTypeUInt8);
  CLayerParameterStack stack;
  stack.Push(set);
  command->SetLayerParameterStack(stack);
  const bool result = m_pModel->ExecuteCommand(command.get(), 0);
  if (errorCode != nullptr) *errorCode = ErrorCodeOf(*command);
  return result;
}

bool CDtmVantraDeviceTypeImpl::SaveParameters(DWORD* errorCode) {
  return RunSimpleCommand(kVcsServoSaveParameters, errorCode);
}

bool CDtmVantraDeviceTypeImpl::RestoreFactoryDefaults(DWORD* errorCode) {
  return RunSimpleCommand(kVcsServoRestoreFactoryDefaultParameters, errorCode);
}

bool CDtmVantraDeviceTypeImpl::FaultReset(DWORD* errorCode) { return RunSimpleCommand(kVcsServoFaultReset, errorCode); }

bool CDtmVantraDeviceTypeImpl::ExecuteCommand(CCommandRoot* command, CErrorInfo* error) {
  if (!m_pModel || command == nullptr) return false;
  const bool result = m_pModel->ExecuteCommand(command, 0);
  if (error != nullptr) command->GetErrorInfo(error);
  return result;
}

bool CDtmVantraDeviceTypeImpl::ExecuteCommand(CCommandRoot* command, std::int32_t journalHandle) {
  if (!m_pModel || command == nullptr) return false;
  m_pModel->AddNodeIdParameter(command, 0);
  // A journal records the command with the lower layers' commands it caused; without one it simply runs.
  if (m_pModel->GetJournal() != nullptr) return m_pModel->ExecuteCommandInTransaction(command, journalHandle);
  return m_pModel->ExecuteCommand(command, 0);
}

bool CDtmVantraDeviceTypeImpl::InvokeCommandImage(BSTR* image, std::int32_t journalHandle) {
  if (image == nullptr) return false;
  CCommand_VCS command;
  CErrorInfo error;
  bool executed = false;
  // An archive of another version loads as a reset command: only a command of the virtual device layer is one
  // this DTM can run.
  if (korvel::comm::LoadCommandFromBstr(*image, command, &error) &&
      command.GetLayerCode() == korvel::comm::kLayerVirtualDevice) {
    executed = ExecuteCommand(&command, journalHandle);
  } else {
    command.Reset();
    error.SetErrorCode(korvel::comm::kErrorBadFileContent);
    command.SetStatus(false, &error);
  }
  BSTR result = korvel::comm::StoreCommandToBstr(command);
  if (result == nullptr) return false;
  korvel::com::ReplaceBstr(*image, result);
  return executed;
}

bool CDtmVantraDeviceTypeImpl::GetCommandCatalog(std::int32_t layer, CStdStr<WCHAR>* text) {
  return m_pModel && m_pModel->GetCommands(layer, text);
}

bool CDtmVantraDeviceTypeImpl::GetErrorText(std::uint32_t code, CStdStr<WCHAR>* text) {
  return m_pModel && m_pModel->GetErrorText(code, text);
}

bool CDtmVantraDeviceTypeImpl::GetConnectionNames(CStdStr<WCHAR>* device, CStdStr<WCHAR>* stack,
                                                  CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port, DWORD /*mode*/) {
  if (!m_pModel) return false;
  return (device == nullptr || m_pModel->GetDeviceName(device, nullptr)) &&
         (stack == nullptr || m_pModel->GetProtocolStackName(stack, nullptr)) &&
         (interfaceName == nullptr || m_pModel->GetInterfaceName(interfaceName, nullptr)) &&
         (port == nullptr || m_pModel->GetPortName(port, nullptr));
}

std::int32_t CDtmVantraDeviceTypeImpl::StartJournal(IJournalEvents* sink) {
  return m_pModel ? m_pModel->StartJournal(sink) : 0;
}

bool CDtmVantraDeviceTypeImpl::StopJournal(std::int32_t journalId) {
  return m_pModel && m_pModel->StopJournal(journalId);
}

bool CDtmVantraDeviceTypeImpl::GetNodeId(WORD* nodeId) {
  if (nodeId == nullptr) return false;
  *nodeId =
      m_pAddressing ? static_cast<WORD>(m_pAddressing->GetNodeIdForMode(2) & 0xFF) : korvel::dtm_vantra::kNoNodeId;
  return true;
}

// --- device status --------------------------------------------------------------------------------------------

bool CDtmVantraDeviceTypeImpl::ReadDeviceStatus(CVantraStatus* status) {
  if (!m_pModel || status == nullptr) return false;
  status->Clear();
  BYTE words[2][4] = {};
  if (!ReadObjectChecked(0x2003, 1, words[0], 4, nullptr, 0)) return false;
  // The polling thread leaves the link to others between the reads.
  std::this_thread::yield();
  if (!ReadObjectChecked(0x2003, 2, words[1], 4, nullptr, 0)) return false;
  auto number = [](const BYTE* bytes) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24));
  };
  const std::int32_t errorWord = number(words[0]);
  const std::int32_t warningMask = number(words[1]);
  CVantraStatus::ErrorList errors;
  CVantraStatus::ErrorList warnings;
  if (!m_ErrorManager.TranslateErrors(errorWord, warningMask, errors, warnings)) return false;
  CStdStr<WCHAR> language;
  if (!GetPrivateParameterText(&language)) return false;
  return status->Set(language, errorWord, warningMask, std::move(errors), std::move(warnings));
}

// --- going online ----------------------------------------------------------------------------------------------

bool CDtmVantraDeviceTypeImpl::ApplyTimingDefault() {
  if (!m_bTimingDefault) return true;
  std::uint32_t rate = 0;
  std::uint32_t timeout = 0;
  if (!m_pModel || !m_pModel->GetProtocolStackSettings(&rate, &timeout, nullptr)) return false;
  // 0.95 as a single-precision value, multiplied in double precision: 500 gives 474, not 475.
  const double factor = static_cast<double>(0.95f);
  DWORD applied = static_cast<DWORD>(static_cast<double>(timeout) * factor);
  if (applied < 50) applied = 50;
  CDtmImpl* owner = GetOwner();
  if (owner == nullptr) return false;
  VARIANT value = UnsignedVariant(applied);
  return owner->SetDeviceParameter(u"Timeout", value, false, false);
}

// --- DTM parameters ----------------------------------------------------------------------------------------------

bool CDtmVantraDeviceTypeImpl::NameNode(SHORT nodeId) {
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  if (parameters == nullptr) return false;
  bool named = false;
  if (parameters->FindEntry(u"Identifier") != nullptr) {
    VARIANT text = TextVariant(korvel::text::Format(u"%s %d", u"Node", static_cast<int>(nodeId)));
    parameters->SetValue(u"Identifier", text);
    NotifyFrame(u"Identifier", text);
    VariantClear(&text);
    named = true;
  }
  if (parameters->FindEntry(u"NodeId") != nullptr) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = nodeId;
    parameters->SetValue(u"NodeId", number);
    NotifyFrame(u"NodeId", number);
    named = true;
  }
  return named;
}

bool CDtmVantraDeviceTypeImpl::SetDefaultConnectionSettings(DWORD transferRate, DWORD timeout) {
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  if (parameters == nullptr) return false;
  for (const auto& [name, number] :
       {std::pair{u"DefaultTransferRate", transferRate}, std::pair{u"DefaultTimeout", timeout}}) {
    VARIANT value = UnsignedVariant(number);
    if (parameters->FindEntry(name) != nullptr) {
      parameters->SetValue(name, value);
    } else {
      parameters->Add(name, value, false, false);
    }
  }
  return true;
}

bool CDtmVantraDeviceTypeImpl::OnPrivateParameterChanged(const CStdStr<WCHAR>& name, const VARIANT& value) {
  if (name != u"ActiveLanguage" || value.vt != VT_BSTR) return true;
  const CStdStr<WCHAR> code(korvel::com::BstrText(value.bstrVal));
  return LoadLanguage(code);
}

namespace {

// A language tag as the language options name them ("de", "en-US", "zh_Hans").
bool IsLanguageTag(const CStdStr<WCHAR>& code) {
  if (code.empty() || code.size() > 35) return false;
  return std::all_of(code.begin(), code.end(), [](WCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
  });
}

std::u16string ReplaceCode(std::u16string text, const std::u16string& code) {
  static constexpr std::u16string_view kPlaceholder = u"<langCode>";
  for (std::size_t at = text.find(kPlaceholder); at != std::u16string::npos;
       at = text.find(kPlaceholder, at + code.size())) {
    text.replace(at, kPlaceholder.size(), code);
  }
  std::replace(text.begin(), text.end(), u'\\', u'/');
  return text;
}

std::u16string LoadText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

}  // namespace

bool CDtmVantraDeviceTypeImpl::LoadLanguage(const CStdStr<WCHAR>& code) {
  // The code comes from a private parameter anyone may set: it names nothing but a language.
  if (!IsLanguageTag(code) || GetContainer() == nullptr) return false;
  // The module's own texts are English: that language needs no pack, and none is searched (a missing one
  // would be reported at every start of the frame).
  if (code == u"en") {
    korvel::resources::UnloadLanguagePack(korvel::resources::ThisModule());
    return true;
  }
  CStdStr<WCHAR> folderFormat;
  if (!GetContainer()->GetStringOption(u"Language", u"LanguageFolderFormat", folderFormat)) return false;
  CStdStr<WCHAR> extension;
  GetContainer()->GetStringOption(u"Language", u"LanguageResourceExtension", extension);
  namespace fs = std::filesystem;
  const fs::path module(korvel::system::OwnModulePath());
  std::string application = module.filename().string();
  application.erase(std::min(application.find('.'), application.size()));
  if (application.rfind("lib", 0) == 0) application.erase(0, 3);
  const std::u16string fileName = korvel::text::Utf8ToUtf16(application) + ReplaceCode(extension, code);
  const fs::path moduleFolder = fs::weakly_canonical(module.parent_path());
  const fs::path file = fs::weakly_canonical(moduleFolder / korvel::text::Utf16ToUtf8(ReplaceCode(folderFormat, code)) /
                                             korvel::text::Utf16ToUtf8(fileName));
  // The options may lead anywhere: only a pack below the module's own folder is loaded.
  const std::string inside = moduleFolder.string() + "/";
  if (file.string().rfind(inside, 0) != 0) return false;
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    ShowMessageDialog(0, LoadText(IDS_LANGUAGE_NOT_LOADED),
                      korvel::text::Format(LoadText(IDS_FILE_NOT_FOUND).c_str(), fileName.c_str()));
    return false;
  }
  return korvel::resources::LoadLanguagePack(korvel::resources::ThisModule(), file.string());
}

bool CDtmVantraDeviceTypeImpl::GetPrivateParameterText(CStdStr<WCHAR>* text) {
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  return text != nullptr && parameters != nullptr && parameters->GetTextValue(u"ActiveLanguage", *text);
}

bool CDtmVantraDeviceTypeImpl::SetTimeoutDeviceParameter(DWORD value, bool backup) {
  CDtmImpl* owner = GetOwner();
  if (owner == nullptr) return false;
  VARIANT number = UnsignedVariant(value);
  return owner->SetDeviceParameter(u"Timeout", number, backup, true);
}

bool CDtmVantraDeviceTypeImpl::RestoreTimeoutDeviceParameter() {
  CDtmImpl* owner = GetOwner();
  return owner != nullptr && owner->RestoreDeviceParameter(u"Timeout", true);
}

bool CDtmVantraDeviceTypeImpl::RunRemoteStartupWizard(const SRemoteWizardData& data, const CStdStr<WCHAR>& title) {
  if (!m_pWizardManager || !m_pWizardManager->SetRemoteControlData(data)) return false;
  return m_pWizardManager->RunWizard(IWizardManager::Wizard::kStartup, title);
}

bool CDtmVantraDeviceTypeImpl::GetFirmwareInfo(CFirmwareInfo* info) {
  if (info == nullptr) return false;
  if (m_pApplicationAdjustment == nullptr) return CDtmDevDeviceTypeImpl::GetFirmwareInfo(info);
  return m_pApplicationAdjustment->GetAdjustedFirmwareInfo(info);
}
