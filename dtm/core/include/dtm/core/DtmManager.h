#pragma once
// The DTM manager embedded in a COM "Dtm" object: it owns the DTM implementation and gives the COM methods
// one forwarder each. Without an implementation every forwarder answers false (0 for the refresh rate), so a
// DTM without implementation answers every call as one that cannot do it.
#include <iosfwd>
#include <memory>

#include "dtm/core/DtmImpl.h"

class CDtmManager {
 public:
  CDtmManager() = default;
  virtual ~CDtmManager() = default;
  CDtmManager(const CDtmManager&) = delete;
  CDtmManager& operator=(const CDtmManager&) = delete;

  // Deletes the implementation held so far and takes over the new one (null: none).
  void SetImpl(CDtmImpl* impl) { m_pImpl.reset(impl); }
  CDtmImpl* GetImpl() const { return m_pImpl.get(); }

  // Persistence.
  bool InitNewDataSet() { return m_pImpl && m_pImpl->InitNewDataSet(); }
  bool LoadFromStream(std::iostream& stream) { return m_pImpl && m_pImpl->LoadFromStream(stream); }
  bool SaveToStream(std::iostream& stream) { return m_pImpl && m_pImpl->SaveToStream(stream); }
  // IDtm, in its order.
  bool Environment(const CStdStr<WCHAR>& systemTag, IFdtContainer* container) {
    return m_pImpl && m_pImpl->Environment(systemTag, container);
  }
  bool InitNew(const WCHAR* deviceType) { return m_pImpl && m_pImpl->InitNew(deviceType); }
  bool Config(const WCHAR* userInformation) { return m_pImpl && m_pImpl->Config(userInformation); }
  bool SetCommunication(IUnknown* communication) { return m_pImpl && m_pImpl->SetCommunication(communication); }
  bool PrepareToRelease() { return m_pImpl && m_pImpl->PrepareToRelease(); }
  bool PrepareToReleaseCommunication() { return m_pImpl && m_pImpl->PrepareToReleaseCommunication(); }
  bool ReleaseCommunication() { return m_pImpl && m_pImpl->ReleaseCommunication(); }
  bool PrepareToDelete() { return m_pImpl && m_pImpl->PrepareToDelete(); }
  bool SetLanguage(LONG languageId) { return m_pImpl && m_pImpl->SetLanguage(languageId); }
  bool GetFunctions(const CStdStr<WCHAR>& operationPhase, BSTR* functions) {
    return m_pImpl && m_pImpl->GetFunctions(operationPhase, functions);
  }
  bool InvokeFunctionRequest(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall) {
    return m_pImpl && m_pImpl->InvokeFunctionRequest(invokeId, functionCall);
  }
  // True only for VARIANT_TRUE.
  bool PrivateDialogEnabled(VARIANT_BOOL enabled) {
    return m_pImpl && m_pImpl->PrivateDialogEnabled(enabled == VARIANT_TRUE);
  }
  // IDtmInformation, IDtmChannel, IDtmParameter, IDtmActiveXInformation, IDtmApplication.
  bool GetInformation(BSTR* information) { return m_pImpl && m_pImpl->GetInformation(information); }
  bool GetChannels(IFdtChannelCollection** channels) { return m_pImpl && m_pImpl->GetChannels(channels); }
  bool GetParameters(const CStdStr<WCHAR>& path, BSTR* parameters) {
    return m_pImpl && m_pImpl->GetParameters(path, parameters);
  }
  bool SetParameters(const CStdStr<WCHAR>& path, const WCHAR* parameters) {
    return m_pImpl && m_pImpl->SetParameters(path, parameters);
  }
  bool GetActiveXGuid(const WCHAR* functionCall, CStdStr<WCHAR>& classId) {
    return m_pImpl && m_pImpl->GetActiveXGuid(functionCall, classId);
  }
  bool GetActiveXProgId(const WCHAR* functionCall, CStdStr<WCHAR>& progId) {
    return m_pImpl && m_pImpl->GetActiveXProgId(functionCall, progId);
  }
  bool StartApplication(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall, const CStdStr<WCHAR>& argument) {
    return m_pImpl && m_pImpl->StartApplication(invokeId, functionCall, argument);
  }
  bool ExitApplication(const CStdStr<WCHAR>& invokeId) { return m_pImpl && m_pImpl->ExitApplication(invokeId); }
  // IPrivateDtm.
  bool RegisterActiveXControl(IPrivateDtmActiveXControl* control) {
    return m_pImpl && m_pImpl->RegisterActiveXControl(control);
  }
  bool UnregisterActiveXControl(IPrivateDtmActiveXControl* control, const CStdStr<WCHAR>& invokeId) {
    return m_pImpl && m_pImpl->UnregisterActiveXControl(control, invokeId);
  }
  bool IsOnline() { return m_pImpl && m_pImpl->IsOnline(); }
  bool IsConnected() { return m_pImpl && m_pImpl->IsConnected(); }
  // IPrivateDtmRefreshParameter.
  bool SetRefreshRate(ULONG rate) { return m_pImpl && m_pImpl->SetRefreshRate(rate); }
  ULONG GetRefreshRate() { return m_pImpl ? m_pImpl->GetRefreshRate() : 0; }
  bool StartRefresh() { return m_pImpl && m_pImpl->StartRefresh(); }
  bool StopRefresh() { return m_pImpl && m_pImpl->StopRefresh(); }
  bool IsStoppedRefresh() { return m_pImpl && m_pImpl->IsStoppedRefresh(); }
  bool SuspendRefresh(bool children) { return m_pImpl && m_pImpl->SuspendRefresh(children); }
  bool ResumeRefresh(bool children) { return m_pImpl && m_pImpl->ResumeRefresh(children); }
  bool IsSuspendedRefresh() { return m_pImpl && m_pImpl->IsSuspended(); }
  // IPrivateDtmParameter.
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
    return m_pImpl && m_pImpl->SetPrivateParameter(name, value);
  }
  bool GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
    return m_pImpl && m_pImpl->GetPrivateParameter(name, value);
  }
  // IDeviceParameter and ISafetyControl.
  bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup, bool passOn) {
    return m_pImpl && m_pImpl->SetDeviceParameter(name, value, backup, passOn);
  }
  bool RestoreDeviceParameter(const CStdStr<WCHAR>& name, bool passOn) {
    return m_pImpl && m_pImpl->RestoreDeviceParameter(name, passOn);
  }
  bool GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
    return m_pImpl && m_pImpl->GetDeviceParameter(name, value);
  }
  bool SaveDeviceParameters() { return m_pImpl && m_pImpl->SaveDeviceParameters(); }
  bool ActivateDeviceParameters() { return m_pImpl && m_pImpl->ActivateDeviceParameters(); }
  bool GotoSafeState(bool backup, bool passOn) { return m_pImpl && m_pImpl->GotoSafeState(backup, passOn); }
  bool RestoreState(bool passOn) { return m_pImpl && m_pImpl->RestoreState(passOn); }

 private:
  std::unique_ptr<CDtmImpl> m_pImpl;
};
