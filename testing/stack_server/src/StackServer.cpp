#include "testing/stack_server/StackServer.h"

#include <iterator>

#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/OwnerKey.h"
#include "platform/com/guid.h"
#include "platform/com/oleauto.h"
#include "platform/com/runtime.h"
#include "platform/text/codec.h"

namespace korvel::testing {

namespace {

constexpr WCHAR kSerialV2[] = u"KORVEL SERIAL V2";

std::u16string Text(BSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The HRESULT of a manager's answer, its error code given to the caller.
HRESULT Answer(int result, const CErrorInfo& error, LONG* code) {
  if (code != nullptr) *code = static_cast<LONG>(error.GetErrorCode());
  return result != 0 ? S_OK : E_FAIL;
}

}  // namespace

StackServer::StackServer(const CLSID& clsid, const std::u16string& progId,
                         const std::vector<CStdStr<WCHAR>>& usbDeviceFilters)
    : m_pManager(std::make_unique<CProtocolStackManager>(korvel::comm::OwnerKeyOf(this))) {
  for (const CStdStr<WCHAR>& filter : usbDeviceFilters) {
    if (!m_pManager->AddInterfaceDevice(kSerialV2, u"USB", filter, nullptr)) return;
  }
  const std::u16string clsidText = korvel::com::GuidToString(clsid);
  const std::u16string clsidKey = progId + u"\\CLSID";
  const KorvelRegEntry entries[] = {
      {progId.c_str(), KORVEL_REG_KEY, nullptr, nullptr, 0, 0},
      {clsidKey.c_str(), KORVEL_REG_STRING, nullptr, clsidText.c_str(), 0, 0},
  };
  if (KorvelApplyRegistration(entries, std::size(entries), TRUE) != S_OK) return;
  DWORD cookie = 0;
  if (CoRegisterClassObject(clsid, static_cast<IClassFactory*>(this), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                            &cookie) == S_OK) {
    m_nCookie = cookie;
  }
}

StackServer::~StackServer() {
  if (m_nCookie != 0) CoRevokeClassObject(m_nCookie);
  m_pManager->PS_CloseAllProtocolStacks(nullptr);
}

std::vector<std::u16string> StackServer::Calls() const {
  std::lock_guard guard(m_Lock);
  return m_Calls;
}

void StackServer::ClearCalls() {
  std::lock_guard guard(m_Lock);
  m_Calls.clear();
}

void StackServer::Record(const std::u16string& call) {
  std::lock_guard guard(m_Lock);
  m_Calls.push_back(call);
}

STDMETHODIMP StackServer::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, IID_IProtocolStackProxyServer)) {
    *object = static_cast<IProtocolStackProxyServer*>(this);
  } else if (IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP StackServer::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  return QueryInterface(iid, object);
}

STDMETHODIMP StackServer::PS_OpenProtocolStack(BSTR stack, BSTR interfaceName, BSTR port, LONG* error, LONG* handle) {
  Record(u"Open " + Text(stack) + u"/" + Text(interfaceName) + u"/" + Text(port));
  CErrorInfo info;
  const std::uint32_t opened = m_pManager->PS_OpenProtocolStack(Text(stack), Text(interfaceName), Text(port), &info);
  if (handle != nullptr) *handle = static_cast<LONG>(opened);
  return Answer(opened != 0, info, error);
}

STDMETHODIMP StackServer::PS_CloseProtocolStack(LONG handle, LONG* error) {
  Record(u"Close");
  CErrorInfo info;
  return Answer(m_pManager->PS_CloseProtocolStack(static_cast<std::uint32_t>(handle), &info), info, error);
}

STDMETHODIMP StackServer::PS_CloseAllProtocolStacks(LONG* error) {
  Record(u"CloseAll");
  CErrorInfo info;
  return Answer(m_pManager->PS_CloseAllProtocolStacks(&info), info, error);
}

STDMETHODIMP StackServer::PS_GetProtocolStackSettings(LONG handle, LONG* baudrate, LONG* timeout, LONG* error) {
  Record(u"GetSettings");
  CErrorInfo info;
  std::uint32_t rate = 0, time = 0;
  const int read = m_pManager->PS_GetProtocolStackSettings(static_cast<std::uint32_t>(handle), &rate, &time, &info);
  if (baudrate != nullptr) *baudrate = static_cast<LONG>(rate);
  if (timeout != nullptr) *timeout = static_cast<LONG>(time);
  return Answer(read, info, error);
}

STDMETHODIMP StackServer::PS_SetProtocolStackSettings(LONG handle, LONG baudrate, LONG timeout, LONG changeOnly,
                                                      LONG* error) {
  Record(u"SetSettings " + korvel::text::Utf8ToUtf16(std::to_string(baudrate)) + u" " +
         korvel::text::Utf8ToUtf16(std::to_string(timeout)));
  CErrorInfo info;
  return Answer(
      m_pManager->PS_SetProtocolStackSettings(static_cast<std::uint32_t>(handle), static_cast<std::uint32_t>(baudrate),
                                              static_cast<std::uint32_t>(timeout), changeOnly, &info),
      info, error);
}

HRESULT StackServer::Name(LONG handle, BSTR* name, LONG* error,
                          int (CProtocolStackManager::*read)(std::uint32_t, CStdStr<WCHAR>*, CErrorInfo*)) {
  CErrorInfo info;
  CStdStr<WCHAR> text;
  const int answered = (m_pManager.get()->*read)(static_cast<std::uint32_t>(handle), &text, &info);
  if (answered != 0 && name != nullptr) *name = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  return Answer(answered, info, error);
}

STDMETHODIMP StackServer::PS_GetProtocolStackName(LONG handle, BSTR* name, LONG* error) {
  Record(u"GetProtocolStackName");
  return Name(handle, name, error, &CProtocolStackManager::PS_GetProtocolStackName);
}

STDMETHODIMP StackServer::PS_GetInterfaceName(LONG handle, BSTR* name, LONG* error) {
  Record(u"GetInterfaceName");
  return Name(handle, name, error, &CProtocolStackManager::PS_GetInterfaceName);
}

STDMETHODIMP StackServer::PS_GetPortName(LONG handle, BSTR* name, LONG* error) {
  Record(u"GetPortName");
  return Name(handle, name, error, &CProtocolStackManager::PS_GetPortName);
}

STDMETHODIMP StackServer::PS_ExecuteCommand(BSTR* image, LONG handle, LONG transaction) {
  Record(u"Execute");
  CCommandRoot command;
  if (image == nullptr || *image == nullptr || !korvel::comm::LoadCommandFromBstr(*image, command)) {
    return E_INVALIDARG;
  }
  m_pManager->PS_ExecuteCommand(&command, static_cast<std::uint32_t>(handle), transaction);
  BSTR answer = korvel::comm::StoreCommandToBstr(command);
  if (answer == nullptr) return E_FAIL;
  SysFreeString(*image);
  *image = answer;
  return S_OK;
}

STDMETHODIMP StackServer::PS_AbortCommands(LONG handle, VARIANT_BOOL active) {
  Record(u"Abort");
  return m_pManager->PS_AbortCommands(static_cast<std::uint32_t>(handle), active == VARIANT_TRUE ? TRUE : FALSE) != 0
             ? S_OK
             : E_FAIL;
}

}  // namespace korvel::testing
