#include "dtm/vantra/core/CommunicationModel.h"

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/framework/core/JournalManager.h"
#include "comm/framework/core/JournalManagerWrapper.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "dtm/vantra/core/CoreResources.h"
#include "dtm/vantra/core/DeviceServices.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/ProtocolStackManagerWrapper.h"
#include "dtm/vantra/description/DeviceErrors.h"
#include "platform/resources/resources.h"

bool CDtmDeviceJournalCommunicationModel::SetCommunication(IPrivateCommunication* communication) {
  if (communication == nullptr) return false;
  m_pCommunication = communication;
  return true;
}

CCommunicationModel::CCommunicationModel() : m_pCommErrors(std::make_unique<CCommErrors>()) { BuildLayerManagers(); }

CCommunicationModel::~CCommunicationModel() {
  // The handles close while the journal and the wrapper still exist (the bases delete the managers).
  Close(nullptr);
  CloseAllDevices(nullptr);
}

bool CCommunicationModel::BuildLayerManagers() {
  // The layers below make their gateways through the factories of this module.
  korvel::comm::InstallDeviceGateways();
  korvel::comm::InstallVirtualDeviceGateways();
  delete m_pManager;
  m_pManager = new CVirtualCommandSet_Manager(korvel::comm::OwnerKeyOf(this));
  if (!m_pManager->InitVirtualDevice(kVirtualDevice, kDevice, u"", u"", nullptr)) return false;
  return m_pManager->AddProtocolStackManager(kVirtualDevice, kDevice, new CProtocolStackManagerWrapper());
}

bool CCommunicationModel::SetDeviceAddressing(IDeviceAddressing* addressing) {
  m_pDeviceAddressing = addressing;
  return true;
}

bool CCommunicationModel::SetDeviceType(CDtmVantraDeviceTypeImpl* deviceType) {
  m_pDeviceType = deviceType;
  return true;
}

bool CCommunicationModel::SetCommErrors(const CCommErrors* source) {
  if (source == nullptr) return false;
  korvel::CLockGuard lock(m_ErrorLock);
  m_pCommErrors->Assign(*source);
  return true;
}

bool CCommunicationModel::GetErrorText(std::uint32_t code, CStdStr<WCHAR>* text) {
  if (text == nullptr) return false;
  korvel::CLockGuard lock(m_ErrorLock);
  std::u16string found;
  if (m_pCommErrors->GetErrorText(static_cast<std::int32_t>(code), found)) {
    *text = found;
    return true;
  }
  if (GetErrorInfo(code, text)) return true;
  std::u16string unknown;
  if (!korvel::resources::LoadString(IDS_UNKNOWN_ERROR, unknown)) unknown = u"Unknown Error";
  *text = unknown;
  return false;
}

CProtocolStackManagerWrapper* CCommunicationModel::FindWrapper(const CStdStr<WCHAR>& device,
                                                               const CStdStr<WCHAR>& stack) {
  CLayerManagerBase* manager = nullptr;
  if (m_pManager == nullptr || !m_pManager->GetProtocolStackManager(kVirtualDevice, device, stack, &manager) ||
      manager == nullptr || manager->GetClassName() != u"CProtocolStackManagerWrapper") {
    return nullptr;
  }
  return static_cast<CProtocolStackManagerWrapper*>(manager);
}

bool CCommunicationModel::SetParentCommunication(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                                 IPrivateCommunication* communication) {
  CProtocolStackManagerWrapper* wrapper = FindWrapper(device, stack);
  return wrapper != nullptr && wrapper->SetCommunication(communication);
}

bool CCommunicationModel::GetParentCommunication(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                                 korvel::com::CComPtr<IPrivateCommunication>* communication) {
  CProtocolStackManagerWrapper* wrapper = FindWrapper(device, stack);
  if (wrapper == nullptr || communication == nullptr) return false;
  *communication = wrapper->Communication();
  return true;
}

bool CCommunicationModel::ReleaseParentCommunication(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack) {
  CProtocolStackManagerWrapper* wrapper = FindWrapper(device, stack);
  return wrapper != nullptr && wrapper->ReleaseCommunication();
}

bool CCommunicationModel::CancelParentCalls(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack, bool cancel,
                                            DWORD thread) {
  CProtocolStackManagerWrapper* wrapper = FindWrapper(device, stack);
  if (wrapper == nullptr) return false;
  wrapper->CancelCalls(cancel, static_cast<korvel::comm::CTransferCancel::ThreadId>(thread));
  return true;
}

bool CCommunicationModel::AddNodeIdParameter(CCommandRoot* command, DWORD mode) {
  if (m_pDeviceAddressing == nullptr || command == nullptr) return false;
  const BYTE nodeId = static_cast<BYTE>(m_pDeviceAddressing->GetNodeIdForMode(static_cast<int>(mode)) & 0xFF);
  CLayerParameterSet set(3);
  set.AddEntryWithValue(u"NodeId", &nodeId, 1, korvel::comm::kTypeUInt8);
  CLayerParameterStack stack;
  stack.Push(set);
  return command->SetLayerParameterStack(stack);
}

bool CCommunicationModel::GetDeviceAddressing(CLayerParameterStack* stack) {
  if (m_pDeviceAddressing == nullptr || stack == nullptr) return false;
  const BYTE nodeId = static_cast<BYTE>(m_pDeviceAddressing->GetNodeIdForMode(0) & 0xFF);
  CLayerParameterSet set(3);
  set.AddEntryWithValue(u"NodeId", &nodeId, 1, korvel::comm::kTypeUInt8);
  return stack->Push(set);
}

bool CCommunicationModel::ConfirmNodeId(std::uint32_t ask) {
  return m_pDeviceAddressing != nullptr && m_pDeviceAddressing->CheckNodeIdChange(ask != 0);
}

bool CCommunicationModel::PrepareCommandFor(CCommandRoot* command, bool ask) {
  return ConfirmNodeId(ask ? 1 : 0) && AddNodeIdParameter(command, 2);
}

bool CCommunicationModel::SetTimeout(std::uint32_t timeout, bool backup) {
  return m_pDeviceType != nullptr && m_pDeviceType->SetTimeoutDeviceParameter(timeout, backup);
}

bool CCommunicationModel::RestoreTimeout() {
  return m_pDeviceType != nullptr && m_pDeviceType->RestoreTimeoutDeviceParameter();
}

std::int32_t CCommunicationModel::StartJournal(IJournalEvents* sink) {
  if (sink == nullptr || m_pManager == nullptr) return 0;
  if (m_pJournalManager == nullptr) {
    auto wrapper = std::make_unique<CJournalManagerWrapper>();
    if (m_pCommunication != nullptr && wrapper->Attach(m_pCommunication) != 0) {
      m_pJournalManager = wrapper.release();
    } else {
      m_pJournalManager = new CJournalManager();
    }
  }
  SetJournalManager(m_dHandle, m_pJournalManager);
  return m_pJournalManager->StartEventJournal(static_cast<std::int32_t>(m_dHandle), sink);
}

bool CCommunicationModel::StopJournal(std::int32_t journalId) {
  if (m_pJournalManager == nullptr || m_pJournalManager->StopJournal(journalId) == 0) return false;
  return m_pManager != nullptr && m_pManager->ResetJournalManager(m_dHandle);
}
