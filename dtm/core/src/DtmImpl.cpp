#include "dtm/core/DtmImpl.h"

#include <iostream>

#include "common/XmlReader.h"
#include "dtm/core/ChannelsImpl.h"
#include "platform/com/bstr.h"
#include "platform/dispatch/DispatchTable.h"

using korvel::com::CComPtr;

namespace {

// A project deeper than this is a topology that answers in a circle.
constexpr int kMaxAncestors = 256;

}  // namespace

CDtmImpl::CDtmImpl() = default;

CDtmImpl::~CDtmImpl() {
  m_pPersistenceManager.reset();
  DeleteControls();
  m_pDeviceType.reset();
  m_pContainer.reset();
  m_pInformation.reset();
  m_pSavedCommunication.Release();
}

void CDtmImpl::SetPersistenceManager(CDtmPersistenceManager* manager) {
  m_pPersistenceManager.reset(manager);
  if (manager) manager->SetOwner(this);
}

bool CDtmImpl::DeletePersistenceManager() {
  if (!m_pPersistenceManager) return false;
  m_pPersistenceManager.reset();
  return true;
}

// --- suspension -------------------------------------------------------------------------------------------

bool CDtmImpl::TakeCommunication(IUnknown** communication) {
  return m_pDeviceType && m_pDeviceType->OpenCommunication(communication);
}

void CDtmImpl::ResetSuspension() {
  m_nRefreshSuspended = 0;
  m_nRefreshStoppedBySuspension = 0;
  m_nCommunicationReleasedBySuspension = 0;
  m_pSavedCommunication.Release();
}

bool CDtmImpl::Suspend(bool disconnect, bool suspendRoot) {
  m_nRefreshSuspended = 1;
  bool stoppedHere = false;
  if (!m_pDeviceType || !m_pDeviceType->IsStoppedRefresh()) {
    if (!StopRefresh()) {
      m_nRefreshStoppedBySuspension = 0;
      m_nRefreshSuspended = 0;
      return false;
    }
    m_nRefreshStoppedBySuspension = 1;
    stoppedHere = true;
  }
  if (suspendRoot) SuspendRoot();
  if (disconnect && m_nState == kCommunicationSet) {
    // The communication is closed only once the DTM holds it, so that a suspension that fails leaves the
    // DTM connected.
    m_pSavedCommunication.Release();
    bool released = TakeCommunication(&m_pSavedCommunication) && m_pDeviceType && m_nState == kCommunicationSet &&
                    m_pDeviceType->CloseCommunication(0);
    if (released) {
      m_nState = kCommunicationNotSet;
      NotifyControls(ControlAction::kDisconnect);
      m_nCommunicationReleasedBySuspension = 1;
    } else {
      m_pSavedCommunication.Release();
      Resume(stoppedHere, suspendRoot);
      return false;
    }
  }
  m_nRefreshSuspended = 1;
  return true;
}

bool CDtmImpl::Resume(bool restartRefresh, bool resumeRoot) {
  if (m_nCommunicationReleasedBySuspension != 0) {
    if (!m_pDeviceType || m_nState != kCommunicationNotSet) return false;
    if (!m_pDeviceType->SetParentCommunication(m_pSavedCommunication, true)) return false;
    m_nState = kCommunicationSet;
    NotifyControls(ControlAction::kConnect);
    m_pSavedCommunication.Release();
    m_nCommunicationReleasedBySuspension = 0;
  }
  if (restartRefresh && m_nRefreshStoppedBySuspension != 0) {
    if (!StartRefresh()) return false;
    m_nRefreshStoppedBySuspension = 0;
  }
  if (resumeRoot) ResumeRoot();
  m_pSavedCommunication.Release();
  if (m_nRefreshStoppedBySuspension == 0) m_nRefreshSuspended = 0;
  return true;
}

bool CDtmImpl::LoadFromStream(std::iostream& stream) {
  return m_pPersistenceManager && m_pPersistenceManager->Load(stream);
}

bool CDtmImpl::SaveToStream(std::iostream& stream) {
  return m_pPersistenceManager && m_pPersistenceManager->Save(stream);
}

// --- the life cycle ----------------------------------------------------------------------------------------

bool CDtmImpl::InitNewDataSet() {
  if (m_nState != kCreated) return false;
  m_nState = kNewDataSet;
  return true;
}

bool CDtmImpl::Environment(const CStdStr<WCHAR>& systemTag, IFdtContainer* container) {
  if (m_nState != kCreated && m_nState != kNewDataSet && m_nState != kDataSetLoaded) return false;
  m_sSystemTag = systemTag;
  m_pContainer.reset();
  m_pContainer = std::make_unique<CFdtContainerWrapper>();
  if (!m_pContainer->Attach(container)) return false;
  switch (m_nState) {
    case kCreated: return true;
    case kNewDataSet: m_nState = kNewDataSetWithEnvironment; return true;
    default:
      if (!m_pDeviceType) return false;
      m_pDeviceType->SetEnvironment(this, m_sSystemTag, m_pContainer.get());
      m_pDeviceType->OnEnvironmentReady();
      m_pDeviceType->OnEnvironmentReady2();
      m_pDeviceType->OnEnvironmentReady3();
      m_nState = kConfigured;
      return true;
  }
}

bool CDtmImpl::InitNew(const WCHAR* deviceTypeXml) {
  if (m_nState != kNewDataSetWithEnvironment || !m_pInformation) return false;
  auto requested = std::make_unique<CDtmDeviceType>();
  if (!ParseXmlFromText(deviceTypeXml, requested.get())) return false;
  if (m_pInformation->FindMatchingDeviceType(requested.get()) == nullptr) return false;
  m_pDeviceType.reset();
  m_pDeviceType.reset(CreateDeviceTypeImpl(requested.get()));
  if (!m_pDeviceType) return false;
  m_pDeviceType->SetDeviceType(requested.get());
  m_pDeviceType->SetEnvironment(this, m_sSystemTag, m_pContainer.get());
  m_pDeviceType->OnEnvironmentReady();
  m_pDeviceType->OnEnvironmentReady2();
  m_pDeviceType->OnEnvironmentReady3();
  if (m_pDeviceType->CreateCommunication()) {
    m_pDeviceType->ApplyDefaultSettings();
    m_nNewDataSet = 1;
    m_nState = kConfigured;
  }
  return true;
}

bool CDtmImpl::Config(const WCHAR* /*userInformation*/) {
  if (m_nState != kConfigured) return false;
  if (m_nNewDataSet != 0) CreateDefaultChildren();
  m_nState = kCommunicationNotSet;
  return true;
}

void CDtmImpl::CreateDefaultChildren() {
  if (!m_pDeviceType || !m_pDeviceType->GetChannels() || !m_pContainer) return;
  for (const auto& channel : m_pDeviceType->GetChannels()->GetChannels()) {
    CStdStr<WCHAR> path;
    if (!channel->GetChannelPath(path)) continue;
    for (const auto& deviceType : channel->GetDeviceTypes()) {
      korvel::com::CComBSTR init;
      if (!deviceType->GetInitXml(&init)) continue;
      m_pContainer->CreateChild(CStdStr<WCHAR>(init), path);
    }
  }
}

bool CDtmImpl::SetCommunication(IUnknown* communication) {
  if (m_nState != kCommunicationNotSet || !m_pDeviceType) return false;
  if (!m_pDeviceType->SetParentCommunication(communication, false)) return false;
  m_nState = kCommunicationSet;
  NotifyControls(ControlAction::kConnect);
  return true;
}

bool CDtmImpl::PrepareToRelease() {
  if (m_nState != kNewDataSetWithEnvironment && m_nState != kCommunicationNotSet && m_nState != kPreparedToDelete) {
    return false;
  }
  if (!m_pContainer) return false;
  if (m_pDeviceType) {
    m_pDeviceType->PrepareToRelease();
    m_pDeviceType->ReleaseCommunication();
  }
  DeleteControls();
  if (!m_pContainer->NotifyPreparedToRelease(m_sSystemTag)) return false;
  m_nState = kPreparedToRelease;
  return true;
}

bool CDtmImpl::PrepareToReleaseCommunication() {
  if (!m_pDeviceType || !m_pContainer) return false;
  const bool stopped = StopRefresh();
  if (stopped) m_nState = kCommunicationSet;
  ResetSuspension();
  m_pContainer->NotifyPreparedToReleaseCommunication(m_sSystemTag);
  return stopped;
}

bool CDtmImpl::ReleaseCommunication() {
  if (m_nState != kCommunicationSet || !m_pDeviceType) return false;
  if (!m_pDeviceType->CloseCommunication(0)) return false;
  m_nState = kCommunicationNotSet;
  NotifyControls(ControlAction::kDisconnect);
  return true;
}

bool CDtmImpl::PrepareToDelete() {
  if (m_nState != kCommunicationNotSet) return false;
  if (m_pDeviceType) m_pDeviceType->ReleaseCommunication();
  DeleteControls();
  m_nState = kPreparedToDelete;
  return true;
}

bool CDtmImpl::SetLanguage(LONG languageId) {
  m_nLanguage = languageId;
  return true;
}

bool CDtmImpl::GetFunctions(const CStdStr<WCHAR>& /*operationPhase*/, BSTR* functions) {
  return m_pDeviceType && m_pDeviceType->GetFunctions(CStdStr<WCHAR>(), functions);
}

bool CDtmImpl::InvokeFunctionRequest(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall) {
  return m_pDeviceType && m_pDeviceType->InvokeFunctionRequest(invokeId, functionCall);
}

bool CDtmImpl::PrivateDialogEnabled(bool enabled) {
  m_nPrivateDialogsEnabled = enabled ? 1 : 0;
  return true;
}

// --- information and parameters ----------------------------------------------------------------------------

bool CDtmImpl::GetInformation(BSTR* information) { return m_pInformation && m_pInformation->GetXml(information); }

bool CDtmImpl::GetChannels(IFdtChannelCollection** channels) {
  return m_pDeviceType && m_pDeviceType->GetChannels() && m_pDeviceType->GetChannels()->GetChannelCollection(channels);
}

bool CDtmImpl::GetParameters(const CStdStr<WCHAR>& /*parameterPath*/, BSTR* parameters) {
  return m_pDeviceType && m_pDeviceType->GetDtmParameters() && m_pDeviceType->GetDtmParameters()->WriteXml(parameters);
}

bool CDtmImpl::SetParameters(const CStdStr<WCHAR>& /*parameterPath*/, const WCHAR* /*parameters*/) {
  return m_pDeviceType != nullptr;
}

bool CDtmImpl::GetActiveXGuid(const WCHAR* functionCall, CStdStr<WCHAR>& classId) {
  if (!m_pDeviceType) return false;
  CDtmFunctionBaseImpl* function = FindByFunctionCall(m_pDeviceType->GetFunctionsRoot(), functionCall);
  return function != nullptr && function->GetActiveXGuid(&classId);
}

bool CDtmImpl::GetActiveXProgId(const WCHAR* functionCall, CStdStr<WCHAR>& progId) {
  if (!m_pDeviceType) return false;
  CDtmFunctionBaseImpl* function = FindByFunctionCall(m_pDeviceType->GetFunctionsRoot(), functionCall);
  return function != nullptr && function->GetActiveXProgId(&progId);
}

bool CDtmImpl::StartApplication(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall,
                                const CStdStr<WCHAR>& argument) {
  return m_pDeviceType && m_pDeviceType->StartApplication(invokeId, functionCall, argument);
}

bool CDtmImpl::ExitApplication(const CStdStr<WCHAR>& invokeId) {
  return m_pDeviceType && m_pDeviceType->ExitApplication(invokeId);
}

bool CDtmImpl::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  return m_pDeviceType && m_pDeviceType->SetPrivateParameter(name, value);
}

bool CDtmImpl::GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  return m_pDeviceType && m_pDeviceType->GetPrivateParameter(name, value);
}

// --- controls ------------------------------------------------------------------------------------------------

bool CDtmImpl::NotifyControls(ControlAction action) {
  // Each control is asked its state first, and the action is carried out only where the state is not yet
  // the one it leads to.
  using Control = IPrivateDtmActiveXControl;
  struct Step {
    HRESULT (Control::*ask)(VARIANT_BOOL*);
    bool whenAnswerIsYes;
    HRESULT (Control::*run)();
  };
  static constexpr auto kSteps = korvel::DispatchTableOf<korvel::DispatchRow<ControlAction, Step>>({
      {ControlAction::kConnect, {&Control::IsConnected, false, &Control::Connect}},
      {ControlAction::kDisconnect, {&Control::IsConnected, true, &Control::Disconnect}},
      {ControlAction::kStartRefresh, {&Control::IsRefreshing, false, &Control::StartRefresh}},
      {ControlAction::kStopRefresh, {&Control::IsRefreshing, true, &Control::StopRefresh}},
  });
  bool result = true;
  const auto* row = korvel::FindRow(kSteps.Rows(), action);
  if (row == nullptr) return result;
  const Step& step = row->target;
  for (const auto& wrapper : m_Controls) {
    Control* control = wrapper->GetControl();
    VARIANT_BOOL answer = VARIANT_FALSE;
    if (FAILED((control->*step.ask)(&answer))) continue;
    HRESULT done = S_OK;
    if ((answer != VARIANT_FALSE) == step.whenAnswerIsYes) done = (control->*step.run)();
    result = SUCCEEDED(done);
  }
  return result;
}

bool CDtmImpl::SyncControl(CDtmControlWrapper& wrapper) {
  IPrivateDtmActiveXControl* control = wrapper.GetControl();
  control->SetRefreshRate(m_pDeviceType ? m_pDeviceType->GetRefreshRate() : 0);
  VARIANT_BOOL connected = VARIANT_FALSE;
  if (IsConnected()) {
    if (SUCCEEDED(control->IsConnected(&connected)) && connected == VARIANT_FALSE && FAILED(control->Connect())) {
      return false;
    }
    if (m_pDeviceType && m_pDeviceType->IsStoppedRefresh()) {
      control->StopRefresh();
      return true;
    }
    if (FAILED(control->StartRefresh())) return false;
    return SUCCEEDED(m_nState == kOnline ? control->SetOnline() : control->SetOffline());
  }
  control->StopRefresh();
  if (SUCCEEDED(control->IsConnected(&connected)) && connected == VARIANT_TRUE) return SUCCEEDED(control->Disconnect());
  return true;
}

bool CDtmImpl::RegisterActiveXControl(IPrivateDtmActiveXControl* control) {
  if (!m_pDeviceType || control == nullptr) return false;
  for (const auto& wrapper : m_Controls) {
    if (wrapper->GetControl() == control) return true;
  }
  auto wrapper = std::make_unique<CDtmControlWrapper>(control);
  LONG functionId = 0;
  if (!wrapper->GetFunctionId(&functionId)) return false;
  CDtmFunctionsImpl* root = m_pDeviceType->GetFunctionsRoot();
  CDtmFunctionBaseImpl* function = root ? root->FindByFunctionId(functionId) : nullptr;
  if (function == nullptr || !m_pDeviceType->PrepareFunction(function, true) ||
      !m_pDeviceType->RegisterControl(functionId, control)) {
    return false;
  }
  m_Controls.push_back(std::move(wrapper));
  SyncControl(*m_Controls.back());
  return true;
}

bool CDtmImpl::UnregisterActiveXControl(IPrivateDtmActiveXControl* control, const CStdStr<WCHAR>& invokeId) {
  for (auto it = m_Controls.begin(); it != m_Controls.end(); ++it) {
    if ((*it)->GetControl() != control || control == nullptr) continue;
    if (m_pContainer) m_pContainer->NotifyApplicationClosed(invokeId);
    control->StopRefresh();
    VARIANT_BOOL connected = VARIANT_FALSE;
    if (SUCCEEDED(control->IsConnected(&connected)) && connected == VARIANT_TRUE) control->Disconnect();
    m_Controls.erase(it);
    return true;
  }
  return false;
}

// --- refresh -------------------------------------------------------------------------------------------------

bool CDtmImpl::SetRefreshRate(ULONG rate) {
  if (!m_pDeviceType || !m_pDeviceType->SetRefreshRate(rate)) return false;
  bool result = true;
  for (const auto& wrapper : m_Controls) result = SUCCEEDED(wrapper->GetControl()->SetRefreshRate(rate));
  return result;
}

ULONG CDtmImpl::GetRefreshRate() { return m_pDeviceType ? m_pDeviceType->GetRefreshRate() : 0; }

bool CDtmImpl::StartRefresh() {
  if (!m_pDeviceType || !IsConnected()) return false;
  const bool started = !m_pDeviceType->IsStoppedRefresh() || m_pDeviceType->StartRefresh();
  if (started) NotifyControls(ControlAction::kStartRefresh);
  return started;
}

bool CDtmImpl::StopRefresh() {
  if (!m_pDeviceType || !IsConnected()) return false;
  m_pDeviceType->SetStopping(true);
  bool stopped = NotifyControls(ControlAction::kStopRefresh);
  if (stopped && !m_pDeviceType->IsStoppedRefresh()) stopped = m_pDeviceType->StopRefresh();
  GoOffline();
  m_pDeviceType->SetStopping(false);
  return stopped;
}

bool CDtmImpl::IsStoppedRefresh() { return m_pDeviceType && m_pDeviceType->IsStoppedRefresh(); }

bool CDtmImpl::SuspendRefresh(bool children) {
  if (children && !SuspendChildren()) return false;
  return Suspend(false, false);
}

bool CDtmImpl::ResumeRefresh(bool children) {
  if (children && !ResumeChildren()) return false;
  return Resume(true, false);
}

// --- the topology ------------------------------------------------------------------------------------------

bool CDtmImpl::FindRootTag(const CStdStr<WCHAR>& systemTag, CStdStr<WCHAR>& rootTag) {
  if (!m_pContainer) return false;
  CStdStr<WCHAR> current = systemTag;
  for (int depth = 0; depth < kMaxAncestors; ++depth) {
    CStdStr<WCHAR> parent;
    if (!m_pContainer->GetParentTag(current, parent) || parent.empty()) {
      rootTag = current;
      return true;
    }
    current = parent;
  }
  return false;
}

bool CDtmImpl::RefreshRoot(bool suspend) {
  CStdStr<WCHAR> root;
  CComPtr<IDtm> dtm;
  if (!FindRootTag(m_sSystemTag, root) || !m_pContainer->GetDtm(root, &dtm)) return false;
  CComPtr<IPrivateDtmRefreshParameter> refresh;
  dtm->QueryInterface(IID_IPrivateDtmRefreshParameter, reinterpret_cast<void**>(&refresh));
  const bool done =
      refresh && SUCCEEDED(suspend ? refresh->SuspendRefresh(VARIANT_TRUE) : refresh->ResumeRefresh(VARIANT_TRUE));
  refresh.Release();
  dtm.Release();
  m_pContainer->ReleaseDtm(root);
  return done;
}

bool CDtmImpl::SuspendRoot() { return RefreshRoot(true); }
bool CDtmImpl::ResumeRoot() { return RefreshRoot(false); }

template <class Interface, class Call>
bool CDtmImpl::PassOnToChildren(Call call) {
  std::vector<CStdStr<WCHAR>> paths;
  if (!m_pContainer || !m_pContainer->GetChannelPaths(m_sSystemTag, paths)) return false;
  bool passed = true;
  for (const CStdStr<WCHAR>& path : paths) {
    std::vector<CStdStr<WCHAR>> children;
    if (!m_pContainer->GetChildTags(m_sSystemTag, path, children)) continue;
    for (const CStdStr<WCHAR>& child : children) {
      CComPtr<IDtm> dtm;
      if (!m_pContainer->GetDtm(child, &dtm)) continue;
      CComPtr<Interface> target;
      dtm->QueryInterface(KORVEL_IID_OF(Interface), reinterpret_cast<void**>(&target));
      if (!target || FAILED(call(target.p))) passed = false;
      target.Release();
      dtm.Release();
      m_pContainer->ReleaseDtm(child);
    }
  }
  return passed;
}

template <class Call>
bool CDtmImpl::PassOnToAncestors(Call call) {
  if (!m_pContainer) return false;
  bool passed = true;
  CStdStr<WCHAR> current = m_sSystemTag;
  for (int depth = 0;; ++depth) {
    CStdStr<WCHAR> parent;
    if (!m_pContainer->GetParentTag(current, parent) || parent.empty()) break;
    if (depth == kMaxAncestors) return false;
    CComPtr<IDtm> dtm;
    if (!m_pContainer->GetDtm(parent, &dtm)) {
      passed = false;
    } else {
      CComPtr<IDeviceParameter> target;
      dtm->QueryInterface(IID_IDeviceParameter, reinterpret_cast<void**>(&target));
      if (!target || FAILED(call(target.p))) passed = false;
      target.Release();
      dtm.Release();
      m_pContainer->ReleaseDtm(parent);
    }
    current = parent;
  }
  return passed;
}

bool CDtmImpl::SuspendChildren() {
  return PassOnToChildren<IPrivateDtmRefreshParameter>(
      [](IPrivateDtmRefreshParameter* child) { return child->SuspendRefresh(VARIANT_TRUE); });
}

bool CDtmImpl::ResumeChildren() {
  return PassOnToChildren<IPrivateDtmRefreshParameter>(
      [](IPrivateDtmRefreshParameter* child) { return child->ResumeRefresh(VARIANT_TRUE); });
}

// --- device parameters and safe state ----------------------------------------------------------------------

bool CDtmImpl::SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup, bool passOn) {
  if (!m_pDeviceType || !m_pDeviceType->SetDeviceParameter(name, value, backup)) return false;
  if (!passOn) return true;
  const VARIANT_BOOL backupFlag = backup ? VARIANT_TRUE : VARIANT_FALSE;
  if (!PassOnToAncestors([&](IDeviceParameter* ancestor) {
        return ancestor->SetDeviceParameter(korvel::com::CComBSTR(name), value, backupFlag, VARIANT_FALSE);
      })) {
    return false;
  }
  CDtmChannelsImpl* channels = m_pDeviceType->GetChannels();
  if (!channels) return false;
  for (const auto& channel : channels->GetChannels()) channel->SetChildDeviceParameter(backup, name, value);
  return true;
}

bool CDtmImpl::RestoreDeviceParameter(const CStdStr<WCHAR>& name, bool passOn) {
  if (!m_pDeviceType || !m_pDeviceType->RestoreDeviceParameter(name)) return false;
  if (!passOn) return true;
  if (!PassOnToAncestors([&](IDeviceParameter* ancestor) {
        return ancestor->RestoreDeviceParameter(korvel::com::CComBSTR(name), VARIANT_FALSE);
      })) {
    return false;
  }
  CDtmChannelsImpl* channels = m_pDeviceType->GetChannels();
  if (!channels) return false;
  for (const auto& channel : channels->GetChannels()) channel->RestoreChildDeviceParameter(name);
  return true;
}

bool CDtmImpl::GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  return m_pDeviceType && m_pDeviceType->GetDeviceParameter(name, value);
}

bool CDtmImpl::SaveDeviceParameters() { return m_pDeviceType && m_pDeviceType->SaveDeviceParameters(); }

bool CDtmImpl::ActivateDeviceParameters() { return m_pDeviceType && m_pDeviceType->ActivateDeviceParameters(); }

bool CDtmImpl::GotoSafeState(bool backup, bool passOn) {
  if (!m_pDeviceType || !m_pDeviceType->GotoSafeState(backup)) return false;
  if (!passOn) return true;
  const VARIANT_BOOL backupFlag = backup ? VARIANT_TRUE : VARIANT_FALSE;
  return PassOnToChildren<ISafetyControl>(
      [backupFlag](ISafetyControl* child) { return child->GotoSaveState(backupFlag, VARIANT_TRUE); });
}

bool CDtmImpl::RestoreState(bool passOn) {
  if (!m_pDeviceType || !m_pDeviceType->RestoreState()) return false;
  if (!passOn) return true;
  return PassOnToChildren<ISafetyControl>([](ISafetyControl* child) { return child->RestoreState(VARIANT_TRUE); });
}

// --- for the device type and the persistence manager -----------------------------------------------------

void CDtmImpl::GoOnline() {
  if (m_nState != kCommunicationSet) return;
  m_nState = kOnline;
  for (const auto& wrapper : m_Controls) wrapper->SetOnline();
  if (m_pContainer) m_pContainer->NotifyOnlineState(m_sSystemTag, true);
}

void CDtmImpl::GoOffline() {
  if (m_nState != kOnline) return;
  m_nState = kCommunicationSet;
  for (const auto& wrapper : m_Controls) wrapper->SetOffline();
  if (m_pContainer) m_pContainer->NotifyOnlineState(m_sSystemTag, false);
}

bool CDtmImpl::LoadDeviceType(CXmlReader* reader) {
  auto stored = std::make_unique<CDtmDeviceType>();
  if (!stored->ReadConfiguration(reader) || !m_pInformation) return false;
  const CDtmDeviceType* listed = m_pInformation->FindDeviceType(stored.get());
  if (listed == nullptr || !m_pContainer) return false;
  // The frame's catalog answers the device type it keeps for the DTM init document; without an answer the
  // DTM's own listed device type stands in.
  std::unique_ptr<CDtmDeviceType> catalog;
  korvel::com::CComBSTR init;
  CStdStr<WCHAR> answer;
  if (listed->GetInitXml(&init) && m_pContainer->GetCatalogDtmInfo(CStdStr<WCHAR>(init), answer)) {
    catalog = std::make_unique<CDtmDeviceType>();
    if (!ParseXmlFromText(answer.c_str(), catalog.get()) || CDtmDeviceType::Matches(listed, catalog.get()) == false) {
      catalog.reset();
    }
  }
  if (!catalog) catalog = listed->Clone();
  m_pDeviceType.reset();
  m_pDeviceType.reset(CreateDeviceTypeImpl(catalog.get()));
  if (!m_pDeviceType) return false;
  m_pDeviceType->SetDeviceType(catalog.get());
  m_pDeviceType->SetEnvironment(this, m_sSystemTag, m_pContainer.get());
  m_pDeviceType->OnConfigurationLoaded();
  if (!m_pDeviceType->CreateCommunication()) return false;
  m_nState = kDataSetLoaded;
  return true;
}

bool CDtmImpl::SaveDeviceTypeSettings(CXmlReader* writer) {
  if (!m_pDeviceType || writer == nullptr || !writer->AddElement(u"DeviceTypeSettings")) return false;
  const bool own = m_pDeviceType->SavePrivateParameters(writer);
  CDtmChannelsImpl* channels = m_pDeviceType->GetChannels();
  const bool ofChannels = channels == nullptr || channels->SavePrivateParameters(writer);
  writer->LeaveElement();
  return own && ofChannels;
}

bool CDtmImpl::LoadDeviceTypeSettings(CXmlReader* reader) {
  if (!m_pDeviceType || reader == nullptr || !reader->GotoChild(u"DeviceTypeSettings")) return false;
  const bool own = m_pDeviceType->LoadPrivateParameters(reader);
  CDtmChannelsImpl* channels = m_pDeviceType->GetChannels();
  const bool ofChannels = channels == nullptr || channels->LoadChannels(reader);
  reader->GotoParent();
  return own && ofChannels;
}

bool CDtmImpl::GetControlInvokeIds(std::vector<CStdStr<WCHAR>>& invokeIds) {
  invokeIds.clear();
  for (const auto& wrapper : m_Controls) {
    CStdStr<WCHAR> invokeId;
    if (wrapper->GetInvokeId(invokeId)) invokeIds.push_back(invokeId);
  }
  return true;
}
