#include "controls/framework/DtmActiveXControlImpl.h"

#include <memory>

#include "fdt/documents/FdtXml.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "platform/com/bstr.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

namespace {

template <class I>
CComPtr<I> Query(IUnknown* object) {
  CComPtr<I> result;
  if (object) object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result));
  return result;
}

}  // namespace

CDtmActiveXControlImpl::CDtmActiveXControlImpl() = default;
CDtmActiveXControlImpl::~CDtmActiveXControlImpl() = default;

int CDtmActiveXControlImpl::ShowHelp(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2,
                                     int value3, int value4, int value5, int /*value6*/) {
  if (!m_pHelp) return 0;
  return m_pHelp->ShowHelp(static_cast<LONG>(helpId), CComBSTR(text1), CComBSTR(text2), value1, value2, value3, value4,
                           value5);
}

int CDtmActiveXControlImpl::ShowHelpTopic(DWORD helpId, std::u16string text1, std::u16string text2, int value1,
                                          int value2, int value3, int value4, int value5) {
  if (!m_pHelp) return 0;
  return m_pHelp->ShowHelpTopic(static_cast<LONG>(helpId), CComBSTR(text1), CComBSTR(text2), value1, value2, value3,
                                value4, value5);
}

bool CDtmActiveXControlImpl::SetControlInterface(IPrivateDtmActiveXControl* control) {
  m_pControlInterface = control;
  return true;
}

bool CDtmActiveXControlImpl::SetAdjustmentClient(IPrivateAdjustmentClient* client) {
  m_pAdjustmentClient = client;
  return true;
}

bool CDtmActiveXControlImpl::Init(const std::u16string& invokeId, BSTR* functionCall, IUnknown* dtm) {
  if (dtm == nullptr) return false;
  // The function id of the call; an unreadable document or id leaves the one the control has.
  if (functionCall != nullptr && *functionCall != nullptr) {
    auto document = std::make_unique<CDtmFunctionCallImpl>();
    const std::u16string text = korvel::com::BstrText(*functionCall);
    LONG id = 0;
    if (ParseXmlFromText(text.c_str(), document.get()) && document->GetFunctionId(&id)) m_nFunctionId = id;
  }
  m_sInvokeId = invokeId;

  bool registered = false;
  if (CComPtr<IPrivateDtm> privateDtm = Query<IPrivateDtm>(dtm)) {
    registered = SUCCEEDED(privateDtm->RegisterActiveXControl(m_pControlInterface));
    if (registered) m_pPrivateDtm = privateDtm;
  }
  m_pPrivateCommand = Query<IPrivateCommand>(dtm);
  m_pHelp = Query<IHelp>(dtm);
  m_pInterfaceProvider = Query<IInterfaceProvider>(dtm);
  if (!registered || !m_pAdjustmentClient) return registered;

  CComPtr<IPrivateAdjustmentServer> server = Query<IPrivateAdjustmentServer>(dtm);
  if (!server || FAILED(server->RegisterAdjustmentClient(m_pAdjustmentClient))) return registered;
  m_pAdjustmentServer = server;
  WORD words[4] = {0, 0, 0, 0};
  if (FAILED(server->GetVersion(&words[0], &words[1], &words[2], &words[3]))) return true;
  CComBSTR path, name;
  if (FAILED(server->GetVersionFile(words[0], words[1], words[2], words[3], &path, &name))) return true;
  DoAdjustment(words[0], words[1], words[2], words[3], path.Text(), name.Text());
  return true;
}

bool CDtmActiveXControlImpl::PrepareToRelease() {
  if (m_pAdjustmentServer && SUCCEEDED(m_pAdjustmentServer->UnregisterAdjustmentClient(m_pAdjustmentClient))) {
    m_pAdjustmentServer.Release();
  }
  if (!m_pPrivateDtm) return false;
  VARIANT_BOOL released = VARIANT_FALSE;
  const CComBSTR invokeId(m_sInvokeId);
  if (FAILED(m_pPrivateDtm->UnregisterActiveXControl(m_pControlInterface, invokeId, &released)) ||
      released != VARIANT_TRUE) {
    return false;
  }
  m_pPrivateDtm.Release();
  return true;
}

void CDtmActiveXControlImpl::ChangeState(LONG state) {
  m_nPreviousState = m_nState;
  m_nState = state;
  OnStateChanged();
}

bool CDtmActiveXControlImpl::Connect() {
  if (m_nState == kControlDisconnected) ChangeState(kControlConnected);
  return m_nState == kControlConnected;
}

bool CDtmActiveXControlImpl::Disconnect() {
  if (m_nState == kControlRefreshing || m_nState == kControlOnline) return false;
  if (m_nState != kControlDisconnected) ChangeState(kControlDisconnected);
  return true;
}

bool CDtmActiveXControlImpl::IsConnected() { return m_nState != kControlDisconnected; }

bool CDtmActiveXControlImpl::StartRefresh() {
  switch (m_nState) {
    case kControlConnected:
      if (!OnStartRefresh()) return false;
      ChangeState(kControlRefreshing);
      break;
    case kControlRefreshStopped:
      // Back to the state the refresh was stopped in.
      if (!OnStartRefresh()) return false;
      ChangeState(m_nPreviousState);
      break;
    case kControlRefreshing: break;
    default: return false;
  }
  m_bRefreshRequested = true;
  return true;
}

bool CDtmActiveXControlImpl::StopRefresh() {
  switch (m_nState) {
    case kControlDisconnected: ChangeState(kControlRefreshStopped); break;
    case kControlRefreshing:
    case kControlOnline:
      if (!OnStopRefresh(false)) return false;
      ChangeState(kControlRefreshStopped);
      break;
    default: break;
  }
  m_bRefreshRequested = false;
  return true;
}

bool CDtmActiveXControlImpl::SetRefreshRate(ULONG milliseconds) { return OnSetRefreshRate(milliseconds); }
bool CDtmActiveXControlImpl::GetRefreshRate(ULONG* milliseconds) { return OnGetRefreshRate(milliseconds); }
bool CDtmActiveXControlImpl::IsRefreshing() { return m_nState == kControlRefreshing || m_nState == kControlOnline; }

bool CDtmActiveXControlImpl::SetOnline() {
  if (m_nState == kControlOnline) return true;
  if (m_nState != kControlRefreshStopped && m_nState != kControlRefreshing) return false;
  OnSetOnline();
  m_nPreviousState = m_nState;
  m_nState = kControlOnline;
  OnOnline();
  OnStateChanged();
  return true;
}

bool CDtmActiveXControlImpl::SetOffline() {
  if (m_nState == kControlOnline) {
    OnSetOffline();
    ChangeState(kControlRefreshing);
    return true;
  }
  return m_nState == kControlRefreshStopped || m_nState == kControlRefreshing;
}

bool CDtmActiveXControlImpl::IsOnline() { return m_nState == kControlOnline; }

bool CDtmActiveXControlImpl::InvokePrivateCommand(bool flag) {
  return m_pPrivateCommand && SUCCEEDED(m_pPrivateCommand->InvokePrivateCommand(flag ? VARIANT_TRUE : VARIANT_FALSE));
}

bool CDtmActiveXControlImpl::DoAdjustment(WORD, WORD, WORD, WORD, const std::u16string&, const std::u16string&) {
  return true;
}

IOptionsServer* CDtmActiveXControlImpl::OptionsServer() const {
  IOptionsServer* server = nullptr;
  if (!m_pInterfaceProvider || FAILED(m_pInterfaceProvider->GetInterface(&server))) return nullptr;
  return server;
}

bool CDtmActiveXControlImpl::RegisterOptionsClient(IOptionsClient* client, const std::u16string& group,
                                                   const std::u16string& name) {
  IOptionsServer* server = OptionsServer();
  return server && SUCCEEDED(server->RegisterOptionsClient(CComBSTR(group), CComBSTR(name), client));
}

bool CDtmActiveXControlImpl::UnregisterOptionsClient(IOptionsClient* client, const std::u16string& group,
                                                     const std::u16string& name) {
  IOptionsServer* server = OptionsServer();
  return server && SUCCEEDED(server->UnregisterOptionsClient(CComBSTR(group), CComBSTR(name), client));
}

bool CDtmActiveXControlImpl::GetBooleanOption(const std::u16string& group, const std::u16string& name, bool& value) {
  IOptionsServer* server = OptionsServer();
  VARIANT_BOOL answer = VARIANT_FALSE;
  if (!server || FAILED(server->GetBooleanOption(CComBSTR(group), CComBSTR(name), &answer))) return false;
  value = answer == VARIANT_TRUE;
  return true;
}

bool CDtmActiveXControlImpl::GetStringOption(const std::u16string& group, const std::u16string& name,
                                             std::u16string& text) {
  IOptionsServer* server = OptionsServer();
  CComBSTR answer;
  if (!server || FAILED(server->GetStringOption(CComBSTR(group), CComBSTR(name), &answer))) return false;
  text = answer.Text();
  return true;
}

bool CDtmActiveXControlImpl::SetBooleanOption(const std::u16string& group, const std::u16string& name, bool value) {
  IOptionsServer* server = OptionsServer();
  return server &&
         SUCCEEDED(server->SetBooleanOption(CComBSTR(group), CComBSTR(name), value ? VARIANT_TRUE : VARIANT_FALSE));
}

bool CDtmActiveXControlImpl::CopyInvokeId(std::u16string* destination) const {
  if (destination == nullptr) return false;
  *destination = m_sInvokeId;
  return true;
}
