#include "fdt/wrappers/DtmWrapper.h"

#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

namespace {

// Whether an FDT call succeeded and answered true (any non-zero answer).
template <class Call>
bool AnsweredTrue(Call&& call) {
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = call(&answer);
  return SUCCEEDED(hr) && answer != VARIANT_FALSE;
}

bool InRange(LONG state, LONG low, LONG high) { return state >= low && state <= high; }

}  // namespace

CDtmWrapper::CDtmWrapper()
    : m_sSystemTag([] {
        GUID guid{};
        return SUCCEEDED(CoCreateGuid(&guid)) ? CStdStr<WCHAR>(korvel::com::GuidToRpcString(guid)) : CStdStr<WCHAR>();
      }()),
      m_pDtmInformation(std::make_unique<CDtmInformation>()),
      m_pChannels(std::make_unique<CDtmChannels>()) {}

CDtmWrapper::~CDtmWrapper() {
  Disconnect();
  if (m_pChannels) m_pChannels->DeleteAll();
  if (m_nState == kDtmNewInstance) {
    if (PrepareRelease()) ReleaseDtm();
  } else if (m_nState == kDtmRunning) {
    if (PrepareToDelete() && PrepareRelease()) ReleaseDtm();
  }
  m_pDeviceType.reset();
  m_pDtmInformation.reset();
  m_pChannels.reset();
  // Whatever the DTM answered, the wrapper keeps nothing of it and no list keeps the wrapper.
  m_pAdjustmentServer.Release();
  m_pDtm.Release();
  if (m_pEventManager) m_pEventManager->UnregisterDtmWrapper(this);
  if (m_pInstanceManager) m_pInstanceManager->RemoveInstance(this);
}

void CDtmWrapper::SetUserContext(CContextManager* context) {
  m_pUserContext = context;
  if (m_pChannels) m_pChannels->SetUserContext(context);
}

void CDtmWrapper::SetView(IDtmWrapperView* view) {
  m_pView = view;
  if (m_pView) m_pView->GetControlHost(&m_pControlHost);
}

template <class I>
CComPtr<I> CDtmWrapper::Query() const {
  CComPtr<I> object;
  if (m_pDtm) m_pDtm->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&object));
  return object;
}

// --- life cycle -----------------------------------------------------------------------------------------

bool CDtmWrapper::Create() {
  if (m_pDtm) return true;
  CComPtr<IUnknown> unknown;
  if (FAILED(CoCreateInstance(m_Clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown))) ||
      !unknown || FAILED(unknown->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&m_pDtm)))) {
    m_nState = kDtmNone;
    return false;
  }
  unknown->QueryInterface(IID_IPrivateAdjustmentServer, reinterpret_cast<void**>(&m_pAdjustmentServer));
  if (m_pEventManager) m_pEventManager->RegisterDtmWrapper(this);
  if (m_pInstanceManager) m_pInstanceManager->AddInstance(this);
  m_nState = kDtmCreated;
  return true;
}

bool CDtmWrapper::SetEnvironment() {
  if (!m_pContainer || !m_pDtm) return false;
  const CComBSTR tag(m_sSystemTag);
  IFdtContainer* container = m_pContainer->GetFdtContainer();
  return AnsweredTrue([&](VARIANT_BOOL* answer) { return m_pDtm->Environment(tag, container, answer); });
}

bool CDtmWrapper::Initialize() {
  if (!m_pDtm) return false;
  bool initialised = false;
  if (m_nState == kDtmNewInstance) {
    initialised = m_pDeviceType && m_pDeviceType->InitNewDtm(m_pDtm);
  } else if (m_nState == kDtmLoaded) {
    initialised = SetEnvironment();
  }
  if (initialised) m_nState = kDtmInitialised;
  return initialised;
}

bool CDtmWrapper::Start() {
  if (m_pView) return Start(m_pView->GetActiveLanguage());
  return StartWith(nullptr);
}

bool CDtmWrapper::Start(const CStdStr<WCHAR>& language) { return StartWith(&language); }

bool CDtmWrapper::StartWith(const CStdStr<WCHAR>* language) {
  if (m_nState == kDtmInitialised && m_pUserContext && m_pUserContext->PassUserInformation(m_pDtm)) {
    m_nState = kDtmRunning;
    if (language) SetActiveLanguage(*language);
    ReadDtmInformation(m_pDtmInformation.get());
    VARIANT_BOOL answer = VARIANT_FALSE;
    m_pDtm->PrivateDialogEnabled(VARIANT_TRUE, &answer);
    return true;
  }
  m_pDeviceType.reset();
  return false;
}

bool CDtmWrapper::ReadDtmInformation(CDtmInformation* information) {
  if (information == nullptr || !InRange(m_nState, kDtmLoaded, kDtmOnlineLast)) return false;
  auto dtmInformation = Query<IDtmInformation>();
  return dtmInformation && information->LoadFromDtm(dtmInformation);
}

bool CDtmWrapper::ReadFunctions(CDtmFunctions* functions) {
  if (functions == nullptr || !m_pDtm || !InRange(m_nState, kDtmInitialised, kDtmOnlineLast) || !m_pUserContext ||
      !m_pUserContext->GetOperationPhase())
    return false;
  CComBSTR phase;
  if (!m_pUserContext->GetOperationPhase()->GetXml(&phase)) return false;
  const bool loaded = functions->LoadFromDtm(m_pDtm, phase, m_pEventManager, this);
  if (loaded) functions->SetControlHost(m_pControlHost);
  return loaded;
}

bool CDtmWrapper::ReadChannels(CDtmChannels* channels) {
  if (channels == nullptr || !m_pDtm || !InRange(m_nState, kDtmInitialised, kDtmOnlineLast)) return false;
  channels->SetContext({m_pUserContext, m_pEventManager, m_pControlHost});
  return channels->ReadFromDtm(m_pDtm);
}

bool CDtmWrapper::Connect(IFdtCommunication* communication) {
  if (InRange(m_nState, kDtmOnline, kDtmOnlineLast)) return true;
  if (m_nState != kDtmRunning || !m_pDtm) return false;
  if (AnsweredTrue([&](VARIANT_BOOL* answer) { return m_pDtm->SetCommunication(communication, answer); })) {
    m_nState = kDtmOnline;
  }
  return m_nState == kDtmOnline;
}

bool CDtmWrapper::Disconnect() {
  if (!InRange(m_nState, kDtmOnline, kDtmOnlineLast)) return true;
  if (!m_pEventManager || !m_pDtm) return false;
  const CComBSTR none(u"");
  if (!AnsweredTrue([&](VARIANT_BOOL* answer) { return m_pDtm->PrepareToReleaseCommunication(none, answer); }))
    return false;
  if (!m_pEventManager->WaitForPreparedToReleaseCommunication(m_sSystemTag, 0) || !m_pDtm) return false;
  if (AnsweredTrue([&](VARIANT_BOOL* answer) { return m_pDtm->ReleaseCommunication(answer); })) m_nState = kDtmRunning;
  return m_nState == kDtmRunning;
}

bool CDtmWrapper::PrepareToDelete() {
  if (m_nState != kDtmRunning || !m_pEventManager || !m_pDtm) return false;
  if (AnsweredTrue([&](VARIANT_BOOL* answer) { return m_pDtm->PrepareToDelete(answer); })) {
    m_nState = kDtmPreparedToDelete;
  }
  return m_nState == kDtmPreparedToDelete;
}

bool CDtmWrapper::PrepareRelease() {
  if ((m_nState != kDtmNewInstance && m_nState != kDtmRunning && m_nState != kDtmPreparedToDelete) ||
      !m_pEventManager || !m_pDtm)
    return false;
  if (!AnsweredTrue([&](VARIANT_BOOL* answer) { return m_pDtm->PrepareToRelease(answer); })) return false;
  if (!m_pEventManager->WaitForPreparedToRelease(m_sSystemTag, 0)) return false;
  m_nState = kDtmPreparedToRelease;
  return true;
}

bool CDtmWrapper::ReleaseDtm() {
  if (m_nState != kDtmPreparedToRelease || !m_pDtm) return false;
  if (m_pEventManager) m_pEventManager->UnregisterDtmWrapper(this);
  if (m_pInstanceManager) m_pInstanceManager->RemoveInstance(this);
  m_pAdjustmentServer.Release();
  m_pDtm.Release();
  m_nState = kDtmNone;
  return true;
}

// --- the frame's sequences ------------------------------------------------------------------------------

bool CDtmWrapper::InitNewPersistence() {
  if (m_nState != kDtmCreated || !m_pDtm) return false;
  auto persist = Query<IPersistStreamInit>();
  if (!persist || FAILED(persist->InitNew())) return false;
  m_nState = kDtmPersistenceNew;
  return true;
}

bool CDtmWrapper::ReadInformationOnce(CDtmInformation* information) {
  if (information == nullptr) return false;
  if (!Create() || !InitNewPersistence() || m_nState != kDtmPersistenceNew || !SetEnvironment()) return false;
  m_nState = kDtmNewInstance;
  ReadDtmInformation(information);
  if (PrepareRelease()) ReleaseDtm();
  return true;
}

bool CDtmWrapper::CreateNew(const CDtmDeviceType& deviceType) {
  if (&deviceType != m_pDeviceType.get()) {
    auto copy = std::make_unique<CDtmDeviceType>();
    *copy = deviceType;
    m_pDeviceType = std::move(copy);
  }
  if (Create() && InitNewPersistence() && m_nState == kDtmPersistenceNew && SetEnvironment()) {
    m_nState = kDtmNewInstance;
    if (Initialize()) return true;
  }
  m_pDeviceType.reset();
  return false;
}

bool CDtmWrapper::LoadInstance(IStream* stream) {
  if (!Create() || m_nState != kDtmCreated || !SetEnvironment() || !LoadDtmState(m_pDtm, stream)) return false;
  m_nState = kDtmLoaded;
  return Initialize();
}

bool CDtmWrapper::SetOnlineState(bool online) {
  if (!IsCommunicationSet()) return false;
  m_nState = online ? kDtmOnlineReported : kDtmOnline;
  return true;
}

bool CDtmWrapper::ReadParameters(XML_PARSER* document) {
  if (document == nullptr || !IsStarted()) return false;
  auto parameters = Query<IDtmParameter>();
  if (!parameters) return false;
  const CComBSTR path(u"");
  CComBSTR text;
  const HRESULT hr = parameters->GetParameters(path, &text);
  return SUCCEEDED(hr) && ParseXmlFromText(!text ? u"" : static_cast<BSTR>(text), document);
}

bool CDtmWrapper::WriteInstanceList(XML_PARSER* document) const {
  return m_pDtmInformation && m_pDtmInformation->WriteDtmInfo(document);
}

bool CDtmWrapper::GetDtm(IDtm** dtm) {
  if (dtm == nullptr || !m_pDtm) return false;
  *dtm = m_pDtm;
  m_pDtm->AddRef();
  ++m_nHandedOut;
  return true;
}

bool CDtmWrapper::PutDtm() {
  if (!m_pDtm || m_nHandedOut <= 0) return false;
  --m_nHandedOut;
  m_pDtm->Release();
  return true;
}

// --- identity and persistence ---------------------------------------------------------------------------

CStdStr<WCHAR> BracedClsidText(const CStdStr<WCHAR>& text) {
  const std::size_t first = text.find_first_not_of(u'{');
  if (first == CStdStr<WCHAR>::npos) return {};
  const std::size_t last = text.find_last_not_of(u'}');
  if (last == CStdStr<WCHAR>::npos || last < first) return {};
  return u"{" + text.substr(first, last - first + 1) + u"}";
}

bool CDtmWrapper::SetClsidText(const CStdStr<WCHAR>& text) {
  const CStdStr<WCHAR> braced = BracedClsidText(text);
  CLSID clsid{};
  if (braced.empty() || FAILED(CLSIDFromString(braced.c_str(), &clsid))) return false;
  m_Clsid = clsid;
  return true;
}

CStdStr<WCHAR> CDtmWrapper::GetClsidText() const { return korvel::com::GuidToString(m_Clsid); }

bool CDtmWrapper::SetSystemTag(const CStdStr<WCHAR>& systemTag) {
  if (!m_pInstanceManager) return false;
  m_pInstanceManager->AddInstance(this);
  m_sSystemTag = systemTag;
  return true;
}

bool CDtmWrapper::HasSystemTag(const CStdStr<WCHAR>& text) const {
  return !m_sSystemTag.empty() && !text.empty() && CompareNoCase(m_sSystemTag, text) == 0;
}

bool CDtmWrapper::LoadDtmState(IDtm* dtm, IStream* stream) {
  if (dtm == nullptr || stream == nullptr) return false;
  CComPtr<IPersistStreamInit> persist;
  if (FAILED(dtm->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) return false;
  return SUCCEEDED(persist->Load(stream));
}

bool CDtmWrapper::SaveDtmState(IDtm* dtm, IStream* stream) {
  if (dtm == nullptr || stream == nullptr) return false;
  CComPtr<IPersistStreamInit> persist;
  if (FAILED(dtm->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) return false;
  return SUCCEEDED(persist->Save(stream, TRUE));
}

bool CDtmWrapper::SaveToXml(CXmlReader* reader) {
  if (reader == nullptr) return false;
  CStdStr<WCHAR> name;
  GetDtmName(name);
  return reader->AddElement(u"Dtm") && reader->AddElementWithText(u"Name", name) &&
         reader->AddElementWithText(u"SystemTag", m_sSystemTag) && reader->LeaveElement();
}

bool CDtmWrapper::CheckXml(CXmlReader* reader) {
  return reader != nullptr && reader->HasChild(u"Name") && reader->HasChild(u"SystemTag");
}

// --- private interfaces ---------------------------------------------------------------------------------

bool CDtmWrapper::IsOnline() {
  auto dtm = Query<IPrivateDtm>();
  VARIANT_BOOL answer = VARIANT_FALSE;
  return dtm && SUCCEEDED(dtm->IsOnline(&answer)) && answer == VARIANT_TRUE;
}

bool CDtmWrapper::IsNotConnected() {
  auto dtm = Query<IPrivateDtm>();
  VARIANT_BOOL answer = VARIANT_FALSE;
  return !(dtm && SUCCEEDED(dtm->IsConnected(&answer)) && answer == VARIANT_TRUE);
}

bool CDtmWrapper::SetRefreshRate(LONG rate) {
  auto refresh = Query<IPrivateDtmRefreshParameter>();
  return refresh && SUCCEEDED(refresh->SetRefreshRate(static_cast<ULONG>(rate)));
}

bool CDtmWrapper::StartRefresh() {
  auto refresh = Query<IPrivateDtmRefreshParameter>();
  return refresh && SUCCEEDED(refresh->StartRefresh());
}

bool CDtmWrapper::StopRefresh() {
  auto refresh = Query<IPrivateDtmRefreshParameter>();
  return refresh && SUCCEEDED(refresh->StopRefresh());
}

bool CDtmWrapper::IsRefreshStopped() {
  auto refresh = Query<IPrivateDtmRefreshParameter>();
  VARIANT_BOOL answer = VARIANT_FALSE;
  return refresh && SUCCEEDED(refresh->IsStoppedRefresh(&answer)) && answer == VARIANT_TRUE;
}

bool CDtmWrapper::GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  auto parameters = Query<IPrivateDtmParameter>();
  if (!parameters || value == nullptr) return false;
  const CComBSTR argument(name);
  return SUCCEEDED(parameters->GetPrivateParameter(argument, value));
}

bool CDtmWrapper::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  auto parameters = Query<IPrivateDtmParameter>();
  if (!parameters) return false;
  const CComBSTR argument(name);
  return SUCCEEDED(parameters->SetPrivateParameter(argument, value));
}

bool CDtmWrapper::UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                    WORD applicationVersion, const CStdStr<WCHAR>& path) {
  // A DTM without an adjustment server keeps no version files: it cannot take the path.
  if (!m_pAdjustmentServer) return false;
  if (path.empty()) return true;
  const CComBSTR file(path);
  return SUCCEEDED(m_pAdjustmentServer->UpdateVersionFile(softwareVersion, hardwareVersion, applicationNumber,
                                                          applicationVersion, file));
}

bool CDtmWrapper::GetModulePath(CStdStr<WCHAR>& path) {
  auto specific = Query<IControllerSpecific>();
  CComBSTR text;
  if (!specific || FAILED(specific->GetModulePath(&text))) return false;
  path = CStdStr<WCHAR>(text);
  return true;
}

bool CDtmWrapper::Int32Parameter(const WCHAR* name, LONG value) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = value;
  return SetPrivateParameter(name, variant);
}

bool CDtmWrapper::SetVendorId(LONG value) { return Int32Parameter(u"VendorId", value); }

bool CDtmWrapper::SetDtmName(const CStdStr<WCHAR>& name) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_BSTR;
  variant.bstrVal = korvel::com::NewBstr(name);
  const bool set = SetPrivateParameter(u"Name", variant);
  VariantClear(&variant);
  return set;
}

bool CDtmWrapper::SetDtmIdentifier(const CStdStr<WCHAR>& identifier) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_BSTR;
  variant.bstrVal = korvel::com::NewBstr(identifier);
  const bool set = SetPrivateParameter(u"Identifier", variant);
  VariantClear(&variant);
  return set;
}

bool CDtmWrapper::IsSilentMode() {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = 1;
  const bool read = GetPrivateParameter(u"SilentMode", &variant);
  const bool silent = read && variant.vt == VT_I4 && variant.lVal >= 1;
  VariantClear(&variant);
  return silent;
}

bool CDtmWrapper::EnableSilentMode() { return Int32Parameter(u"SilentMode", 1); }
bool CDtmWrapper::DisableSilentMode() { return Int32Parameter(u"SilentMode", 0); }

bool CDtmWrapper::TextParameter(const WCHAR* name, CStdStr<WCHAR>& text) {
  text.clear();
  VARIANT variant;
  VariantInit(&variant);
  const bool read = GetPrivateParameter(name, &variant);
  if (read && variant.vt == VT_BSTR && variant.bstrVal) text = CStdStr<WCHAR>(variant.bstrVal);
  VariantClear(&variant);
  return read;
}

bool CDtmWrapper::GetDtmName(CStdStr<WCHAR>& text) { return TextParameter(u"Name", text); }
bool CDtmWrapper::GetInterfaceName(CStdStr<WCHAR>& text) { return TextParameter(u"Interface", text); }
bool CDtmWrapper::GetPortName(CStdStr<WCHAR>& text) { return TextParameter(u"Port", text); }
bool CDtmWrapper::GetDtmIdentifier(CStdStr<WCHAR>& text) { return TextParameter(u"Identifier", text); }

bool CDtmWrapper::SendActiveLanguage() { return m_pView && SetActiveLanguage(m_pView->GetActiveLanguage()); }

bool CDtmWrapper::SetActiveLanguage(const CStdStr<WCHAR>& language) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_BSTR;
  variant.bstrVal = korvel::com::NewBstr(language);
  const bool set = SetPrivateParameter(u"ActiveLanguage", variant);
  VariantClear(&variant);
  return set;
}

bool CDtmWrapper::GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  auto parameters = Query<IDeviceParameter>();
  if (!parameters || value == nullptr) return false;
  const CComBSTR argument(name);
  return SUCCEEDED(parameters->GetDeviceParameter(argument, value));
}

bool CDtmWrapper::DoAdjustment(VARIANT_BOOL adjustConditionally) {
  return !m_pAdjustmentServer || SUCCEEDED(m_pAdjustmentServer->DoAdjustment(adjustConditionally));
}

bool CDtmWrapper::CloseAllNonValidControls() {
  return !m_pAdjustmentServer || SUCCEEDED(m_pAdjustmentServer->CloseAllNonValidControls());
}

bool CDtmWrapper::DeleteAllVersionFiles() {
  return !m_pAdjustmentServer || SUCCEEDED(m_pAdjustmentServer->DeleteAllVersionFiles());
}

bool CDtmWrapper::DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                    WORD applicationVersion) {
  return !m_pAdjustmentServer || SUCCEEDED(m_pAdjustmentServer->DeleteVersionFile(
                                     softwareVersion, hardwareVersion, applicationNumber, applicationVersion));
}

bool CDtmWrapper::GetVersion(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber,
                             WORD* applicationVersion) {
  if (!m_pAdjustmentServer || !softwareVersion || !hardwareVersion || !applicationNumber || !applicationVersion)
    return false;
  return SUCCEEDED(
      m_pAdjustmentServer->GetVersion(softwareVersion, hardwareVersion, applicationNumber, applicationVersion));
}

bool CDtmWrapper::GetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                 WORD applicationVersion, CStdStr<WCHAR>& path, CStdStr<WCHAR>& firmwareName) {
  if (!m_pAdjustmentServer) return false;
  CComBSTR file;
  CComBSTR name;
  const bool got = SUCCEEDED(m_pAdjustmentServer->GetVersionFile(softwareVersion, hardwareVersion, applicationNumber,
                                                                 applicationVersion, &file, &name));
  if (got) {
    path = CStdStr<WCHAR>(file);
    firmwareName = CStdStr<WCHAR>(name);
  }
  return got;
}

bool CDtmWrapper::AddVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                 WORD applicationVersion, const CStdStr<WCHAR>& path) {
  if (!m_pAdjustmentServer || path.empty()) return false;
  const CComBSTR file(path);
  return SUCCEEDED(m_pAdjustmentServer->AddVersionFile(softwareVersion, hardwareVersion, applicationNumber,
                                                       applicationVersion, file));
}
