#include "dtm/core/DeviceTypeImpl.h"

#include "common/XmlReader.h"
#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/DtmImpl.h"

const CRuntimeClass CDtmDeviceTypeImpl::thisClass{"CDtmDeviceTypeImpl", 0xFFFF, nullptr, nullptr};
const CRuntimeClass* CDtmDeviceTypeImpl::GetRuntimeClass() const { return &thisClass; }

CDtmDeviceTypeImpl::CDtmDeviceTypeImpl()
    : m_pDtmParameters(std::make_unique<CDtmParametersImpl>()),
      m_pPrivateParameters(std::make_unique<CDtmPrivateParameterManager>()) {
  BuildFunctions();
}

CDtmDeviceTypeImpl::~CDtmDeviceTypeImpl() {
  m_pDeviceType.reset();
  m_pFunctionsRoot.reset();
  m_pDtmParameters.reset();
  m_pPrivateParameters.reset();
  m_sSystemTag.clear();
}

void CDtmDeviceTypeImpl::BuildFunctions() {
  m_pFunctionsRoot = std::make_unique<CDtmFunctionsImpl>();
  m_pFunctionsRoot->SetTexts(u"functions", u"Functions", CStdStr<WCHAR>());
  for (const auto& [name, label] : {std::pair{u"tools", u"Tools"}, std::pair{u"wizards", u"Wizards"}}) {
    auto group = std::make_unique<CDtmFunctionsImpl>();
    group->SetTexts(name, label, CStdStr<WCHAR>());
    m_pFunctionsRoot->Add(group.release());
  }
}

void CDtmDeviceTypeImpl::SetEnvironment(CDtmImpl* owner, const CStdStr<WCHAR>& systemTag,
                                        CFdtContainerWrapper* container) {
  m_pOwner = owner;
  m_sSystemTag = systemTag;
  m_pContainer = container;
  if (m_pChannels) m_pChannels->SetEnvironment(systemTag, container);
  if (m_pFunctionsRoot) m_pFunctionsRoot->SetContainer(container);
}

void CDtmDeviceTypeImpl::SetOffline() {
  if (m_pOwner) m_pOwner->GoOffline();
}

void CDtmDeviceTypeImpl::SetOnline() {
  if (m_pOwner == nullptr) return;
  if (!m_pOwner->IsOnline()) OnBeforeOnline();
  m_pOwner->GoOnline();
}

bool CDtmDeviceTypeImpl::SetDeviceType(const CDtmDeviceType* source) {
  m_pDeviceType = source ? source->Clone() : nullptr;
  if (m_pDeviceType && m_pDtmParameters) {
    m_pDtmParameters->Set(m_pDeviceType->GetName(), m_pDeviceType.get(), m_pChannels);
  }
  return PostInit();
}

bool CDtmDeviceTypeImpl::PostInit() {
  if (!m_pPrivateParameters || !m_pDeviceType) return false;
  m_pDtmParameters->Set(m_pDeviceType->GetName(), m_pDeviceType.get(), m_pChannels);
  return true;
}

bool CDtmDeviceTypeImpl::GetFunctions(const CStdStr<WCHAR>& /*operationPhase*/, BSTR* functions) {
  return m_pFunctionsRoot && WriteFunctionsDocument(m_pFunctionsRoot.get(), functions);
}

bool CDtmDeviceTypeImpl::CreateCommunication() { return m_pChannels && m_pChannels->CreateCommunication(); }

bool CDtmDeviceTypeImpl::ReleaseCommunication() { return m_pChannels && m_pChannels->ReleaseCommunication(); }

bool CDtmDeviceTypeImpl::SetParentCommunication(IUnknown* communication, bool /*restoring*/) {
  return m_pChannels && m_pChannels->SetParentCommunication(communication);
}

bool CDtmDeviceTypeImpl::CloseCommunication(LONG /*value*/) { return m_pChannels && m_pChannels->CloseCommunication(); }

bool CDtmDeviceTypeImpl::IsCommunicationOpen() { return m_pChannels && m_pChannels->IsCommunicationOpen(); }

bool CDtmDeviceTypeImpl::StartRefresh() { return m_pChannels && m_pChannels->StartRefresh(); }

bool CDtmDeviceTypeImpl::StopRefresh() { return m_pChannels && m_pChannels->StopRefresh(); }

bool CDtmDeviceTypeImpl::SuspendOwner(bool disconnect, bool suspendRoot) {
  return m_pOwner && m_pOwner->Suspend(disconnect, suspendRoot);
}

bool CDtmDeviceTypeImpl::ResumeOwner(bool reconnect, bool resumeRoot) {
  return m_pOwner && m_pOwner->Resume(reconnect, resumeRoot);
}

bool CDtmDeviceTypeImpl::IsOwnerSuspended() { return m_pOwner && m_pOwner->IsSuspended(); }

bool CDtmDeviceTypeImpl::SetStopping(bool stopping) { return m_pChannels && m_pChannels->SetStopping(stopping); }

bool CDtmDeviceTypeImpl::SetRefreshRate(ULONG rate) { return m_pChannels && m_pChannels->SetRefreshRate(rate); }

ULONG CDtmDeviceTypeImpl::GetRefreshRate() {
  if (!m_pChannels || m_pChannels->GetChannels().empty()) return 0;
  return m_pChannels->GetChannels().front()->GetRefreshRate();
}

bool CDtmDeviceTypeImpl::IsStoppedRefresh() { return !m_pChannels || m_pChannels->IsStoppedRefresh(); }

bool CDtmDeviceTypeImpl::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CDtmPrivateParameterEntry* entry = m_pPrivateParameters ? m_pPrivateParameters->FindEntry(name) : nullptr;
  if (entry == nullptr) return false;
  const bool stored = entry->SetValue(value);
  // The frame hears of every value set on a parameter the DTM has, also of one the DTM could not keep: what
  // it shows for the parameter is then the frame's to mend, the answer tells the caller.
  if (m_pContainer) m_pContainer->NotifyPrivateParameterChanged(m_sSystemTag, name, value);
  return stored;
}

bool CDtmDeviceTypeImpl::GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  const VARIANT* stored = m_pPrivateParameters ? m_pPrivateParameters->FindValue(name) : nullptr;
  if (stored == nullptr || value == nullptr) return false;
  VariantInit(value);
  return SUCCEEDED(VariantCopy(value, stored));
}

bool CDtmDeviceTypeImpl::AskParentChannelAttached() {
  return m_pContainer && m_pContainer->GetParentChannelAttachedObject(m_sSystemTag);
}

bool CDtmDeviceTypeImpl::AskParentChannelFlag() {
  return m_pContainer && m_pContainer->QueryParentChannelFlag(m_sSystemTag);
}

bool CDtmDeviceTypeImpl::IsParentCommunicationChannel() {
  return m_pContainer && m_pContainer->IsParentChannelCommunication(m_sSystemTag);
}

bool CDtmDeviceTypeImpl::SetIdentification(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                           WORD applicationVersion) {
  return m_pContainer && m_pContainer->SetItemIdentification(m_sSystemTag, softwareVersion, hardwareVersion,
                                                             applicationNumber, applicationVersion);
}

bool CDtmDeviceTypeImpl::SavePrivateParameters(CXmlReader* writer) {
  if (writer == nullptr) return false;
  return !m_pPrivateParameters || m_pPrivateParameters->Save(writer);
}

bool CDtmDeviceTypeImpl::LoadPrivateParameters(CXmlReader* reader) {
  if (reader == nullptr) return false;
  if (!m_pPrivateParameters) return true;
  const bool loaded = m_pPrivateParameters->Load(reader);
  OnPrivateParametersLoaded();
  return loaded;
}

bool CDtmDeviceTypeImpl::OnPrivateParametersLoaded() {
  return !m_pChannels || m_pChannels->OnPrivateParametersLoaded();
}

int CDtmDeviceTypeImpl::PassHelpRequest(bool topic, DWORD helpId, std::u16string text1, std::u16string text2,
                                        int number1, int number2, int number3, int number4) {
  if (!m_pContainer) return 0;
  LONG numbers[4] = {number1, number2, number3, number4};
  AdjustHelpRequest(&numbers[0], &numbers[1], &numbers[2], &numbers[3]);
  if (text1.empty()) text1 = GetDeviceTypeName();
  if (text2.empty() && m_pDeviceType && m_pDeviceType->GetVersionInformation()) {
    text2 = m_pDeviceType->GetVersionInformation()->GetDescriptor();
  }
  CStdStr<WCHAR> identifier;
  const LONG internal =
      m_pPrivateParameters && m_pPrivateParameters->GetTextValue(u"Identifier", identifier) && identifier == u"Internal"
          ? 1
          : 0;
  const LONG id = static_cast<LONG>(helpId);
  return topic ? m_pContainer->ShowHelpTopic(id, text1, text2, numbers[0], numbers[1], internal, numbers[2], numbers[3])
               : m_pContainer->ShowHelp(id, text1, text2, numbers[0], numbers[1], internal, numbers[2], numbers[3]);
}

int CDtmDeviceTypeImpl::ShowHelp(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2,
                                 int value3, int value4, int /*value5*/, int /*value6*/) {
  return PassHelpRequest(false, helpId, std::move(text1), std::move(text2), value1, value2, value3, value4);
}

int CDtmDeviceTypeImpl::ShowHelpTopic(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2,
                                      int value3, int value4, int /*value5*/) {
  return PassHelpRequest(true, helpId, std::move(text1), std::move(text2), value1, value2, value3, value4);
}

bool CDtmDeviceTypeImpl::StartApplication(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall,
                                          const CStdStr<WCHAR>& argument) {
  CDtmFunctionBaseImpl* function = FindByFunctionCall(m_pFunctionsRoot.get(), functionCall);
  if (function == nullptr || !CheckFunction(function, true)) return false;
  function = FindByFunctionCall(m_pFunctionsRoot.get(), functionCall);
  if (function == nullptr || !PrepareFunction(function, true)) return false;
  return m_pFunctionsRoot->StartApplicationByCall(invokeId, functionCall, argument);
}

bool CDtmDeviceTypeImpl::InvokeFunctionRequest(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall) {
  CDtmFunctionBaseImpl* function = FindByFunctionCall(m_pFunctionsRoot.get(), functionCall);
  if (function == nullptr || !CheckFunction(function, true)) return false;
  function = FindByFunctionCall(m_pFunctionsRoot.get(), functionCall);
  if (function == nullptr || !PrepareFunction(function, true)) return false;
  return m_pFunctionsRoot->InvokeFunctionByCall(invokeId, functionCall);
}

bool CDtmDeviceTypeImpl::ExitApplication(const CStdStr<WCHAR>& invokeId) {
  return m_pFunctionsRoot && m_pFunctionsRoot->ExitApplicationByInvokeId(invokeId);
}

bool CDtmDeviceTypeImpl::RegisterControl(LONG functionId, IPrivateDtmActiveXControl* control) {
  CDtmFunctionBaseImpl* function = m_pFunctionsRoot ? m_pFunctionsRoot->FindByFunctionId(functionId) : nullptr;
  return function != nullptr && PrepareControlFunction(function, control, true);
}

CStdStr<WCHAR> CDtmDeviceTypeImpl::GetDeviceTypeName() const {
  return m_pDeviceType ? m_pDeviceType->GetName() : CStdStr<WCHAR>();
}

bool CDtmDeviceTypeImpl::AddChannel(CFdtChannelImpl* channel) {
  if (!m_pChannels || channel == nullptr) return false;
  channel->SetSystemTag(m_sSystemTag);
  channel->SetContainer(m_pContainer);
  return m_pChannels->AddChannel(channel);
}

bool CDtmDeviceTypeImpl::AddFunction(CDtmFunctionBaseImpl* function) {
  if (!m_pFunctionsRoot || function == nullptr) return false;
  auto* group = dynamic_cast<CDtmFunctionsImpl*>(m_pFunctionsRoot->FindGroupByName(u"functions"));
  if (group == nullptr) return false;
  function->SetContainer(m_pContainer);
  group->Add(function);
  return true;
}
