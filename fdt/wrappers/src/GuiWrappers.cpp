/*
 * Runs a DTM's functions for the user through wrappers that each carry an invoke id: one hosts a
 * control in a site, one starts an application, one invokes a function and waits for its end. Open
 * takes the call document from the function object, passes it with the invoke id to the control,
 * the DTM or the access object, and takes the answer as success or refusal. An event manager keeps
 * track of open controls and applications and supplies the waits. Events from a control pass
 * through a reference-counted source to its listeners, which hold links back to the source, so
 * both sides must be updated together.
 */
#include "fdt/wrappers/GuiWrappers.h"

#include <algorithm>

#include "common/MessageDialog.h"
#include "fdt/documents/StringTokenizer.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/EventManager.h"
#include "fdt/wrappers/FunctionText.h"
#include "platform/com/bstr.h"
#include "platform/com/module_state.h"
#include "platform/registry/registry.h"
#include "platform/ui/image.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

namespace {

// The control's function interface, when it offers one.
CComPtr<IPrivateDtmActiveXControlFunction> FunctionInterfaceOf(IUnknown* control) {
  CComPtr<IPrivateDtmActiveXControlFunction> function;
  if (control) {
    // A failed query leaves the pointer null, so callers test the result instead of an HRESULT.
    control->QueryInterface(IID_IPrivateDtmActiveXControlFunction, reinterpret_cast<void**>(&function));
  }
  return function;
}

}  // namespace

// The control class's toolbox entry: "file, number" (the file possibly in double quotes) under
// HKCR\CLSID\{...}\ToolboxBitmap32 or ToolboxBitmap, the icon read from that module file as data.
HICON ToolboxIcon(const CStdStr<WCHAR>& clsidText) {
  for (const WCHAR* entry : {u"ToolboxBitmap32", u"ToolboxBitmap"}) {
    WCHAR value[260] = {};
    DWORD size = sizeof value;
    const CStdStr<WCHAR> key = u"CLSID\\" + clsidText + u"\\" + entry;
    // A missing, non-string or too long value moves on to the next entry name. Once a value has
    // been read there is no such fallback: if it is malformed, the function returns null.
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
      continue;
    value[259] = 0;
    CStringTokenizer tokens;
    tokens.SetDelimiters(u", ");
    tokens.SetText(value);
    CStdStr<WCHAR> file = tokens.NextToken();
    const CStdStr<WCHAR> number = tokens.NextToken();
    if (file.empty() || number.empty()) return nullptr;
    // Both quotes go, so "C:\a.ocx" in quotes becomes C:\a.ocx. The search for the closing quote
    // runs after the first is erased and therefore can't find the opening one again.
    if (file[0] == u'"') {
      file.erase(0, 1);
      const std::size_t last = file.rfind(u'"');
      if (last != CStdStr<WCHAR>::npos) file.erase(last);
    }
    const LONG id = korvel::fdt::CTextToLong(number);
    // Text without digits converts to 0 and is refused here. The upper bound protects the cast to
    // WORD, which would turn 0x10000 into 0.
    if (id <= 0 || id > 0xFFFF) return nullptr;
    return korvel::fdt::LoadIconFromModuleFile(file, static_cast<WORD>(id), 16, 16);
  }
  return nullptr;
}

// Gives a new GUID as text without braces, or an empty text if none could be created. The third
// group is in lower case and the others in upper case, so a Data3 of 0x4ABC appears as "4abc";
// compare ids as the text produced here, not as a reformatted GUID.
CStdStr<WCHAR> NewInvokeId() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid)) || IsEqualGUID(guid, GUID_NULL)) return CStdStr<WCHAR>();
  CStdStr<WCHAR> text;
  text.Format(u"%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2, guid.Data3, guid.Data4[0],
              guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

// --- CDtmGuiWrapper -------------------------------------------------------------------------------------

CDtmGuiWrapper::CDtmGuiWrapper() : m_sInvokeId(NewInvokeId()) {}
CDtmGuiWrapper::~CDtmGuiWrapper() = default;

std::unique_ptr<CDtmGuiWrapper> CDtmGuiWrapper::Clone() const { return CloneAs<CDtmGuiWrapper>(); }

// The invoke id is deliberately left out of the copy: it identifies one open instance, and two
// wrappers with the same id could not be told apart by HasInvokeId.
void CDtmGuiWrapper::Assign(const CDtmGuiWrapper& other) {
  if (this == &other) return;
  m_pEventManager = other.m_pEventManager;
  m_pDtmWrapper = other.m_pDtmWrapper;
}

// The base class refuses every operation that a derived wrapper does not override, while CanClose
// answers 1 so that a wrapper without a site does not block closing.
bool CDtmGuiWrapper::SetControlHost(IControlHost*) { return false; }
bool CDtmGuiWrapper::SaveState(IStream*) { return false; }
bool CDtmGuiWrapper::Open(LONG, CIDtmActiveXControlEvents*) { return false; }
bool CDtmGuiWrapper::Activate(LONG) { return false; }
bool CDtmGuiWrapper::Query(LONG*) { return false; }
bool CDtmGuiWrapper::Close() { return false; }
bool CDtmGuiWrapper::HasInvokeId(const CStdStr<WCHAR>& text) const { return m_sInvokeId == text; }
int CDtmGuiWrapper::HostOperation3(const VARIANT&) { return 0; }
int CDtmGuiWrapper::HostOperation4(const VARIANT&) { return 0; }
int CDtmGuiWrapper::HostOperation1() { return 0; }
int CDtmGuiWrapper::HostOperation2() { return 0; }
int CDtmGuiWrapper::CanClose() { return 1; }
HICON CDtmGuiWrapper::GetIcon() { return nullptr; }
bool CDtmGuiWrapper::CloseThroughFunction() { return false; }
int CDtmGuiWrapper::IsExemptFromLimit() { return 0; }

CStdStr<WCHAR> CDtmGuiWrapper::GetSystemTag() const {
  return m_pDtmWrapper ? m_pDtmWrapper->GetSystemTag() : CStdStr<WCHAR>();
}

// --- listeners and the events source --------------------------------------------------------------------

CIDtmActiveXControlEvents::~CIDtmActiveXControlEvents() {
  // Works on a copy because RemoveListener erases the source from m_Sources, which would
  // invalidate the iteration.
  const std::vector<CDtmActiveXControlEventsSource*> sources = m_Sources;
  for (CDtmActiveXControlEventsSource* source : sources) source->RemoveListener(this);
}

void CIDtmActiveXControlEvents::OnText(CDtmGuiWrapper*, const CStdStr<WCHAR>&) {}
void CIDtmActiveXControlEvents::OnValues(CDtmGuiWrapper*, LONG, LONG) {}
void CIDtmActiveXControlEvents::OnNotification3(CDtmGuiWrapper*) {}
void CIDtmActiveXControlEvents::OnNotification4(CDtmGuiWrapper*) {}

// Takes this source out of each remaining listener's list; otherwise the listener's destructor
// would call RemoveListener on a deleted source.
CDtmActiveXControlEventsSource::~CDtmActiveXControlEventsSource() {
  for (CIDtmActiveXControlEvents* listener : m_Listeners) {
    auto& sources = listener->m_Sources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
  }
}

CDtmActiveXControlEventsSource* CDtmActiveXControlEventsSource::Create() {
  korvel::com::CComObject<CDtmActiveXControlEventsSource>* source = nullptr;
  if (FAILED(korvel::com::CComObject<CDtmActiveXControlEventsSource>::CreateInstance(&source))) return nullptr;
  // CreateInstance hands out the object with a reference count of zero. This reference belongs to
  // the caller, and DisconnectEvents gives it back.
  source->AddRef();
  return source;
}

void CDtmActiveXControlEventsSource::SetOwner(CDtmActiveXControlWrapper* owner) {
  std::lock_guard guard(m_Lock);
  m_pOwner = owner;
}

bool CDtmActiveXControlEventsSource::Register(IPrivateDtmActiveXControlFunction* control) {
  // The control is called before the lock is taken, so it can call back into the source while
  // registering. It is remembered only after it has accepted, which keeps Unregister from
  // addressing a control that refused.
  if (control == nullptr || FAILED(control->RegisterEventsSource(this))) return false;
  std::lock_guard guard(m_Lock);
  m_pControl = control;
  return true;
}

// The pointer is moved out under the lock and the control is called after the lock is released. Of
// two competing calls, one gets the control and the other returns false, so the control is told
// once per registration.
bool CDtmActiveXControlEventsSource::Unregister() {
  CComPtr<IPrivateDtmActiveXControlFunction> control;
  {
    std::lock_guard guard(m_Lock);
    control = m_pControl;
    m_pControl.Release();
  }
  return control && SUCCEEDED(control->UnregisterEventsSource(this));
}

// Adding a listener twice has no effect, so it gets each event once and a single RemoveListener is
// enough. The link is entered on both sides for the two destructors to find.
void CDtmActiveXControlEventsSource::AddListener(CIDtmActiveXControlEvents* listener) {
  if (listener == nullptr) return;
  std::lock_guard guard(m_Lock);
  if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end()) return;
  m_Listeners.push_back(listener);
  listener->m_Sources.push_back(this);
}

void CDtmActiveXControlEventsSource::RemoveListener(CIDtmActiveXControlEvents* listener) {
  std::lock_guard guard(m_Lock);
  const auto found = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
  if (found == m_Listeners.end()) return;
  m_Listeners.erase(found);
  auto& sources = listener->m_Sources;
  sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
}

// Clears the back links before the list itself, so no listener later tries to leave a source that
// no longer knows it.
void CDtmActiveXControlEventsSource::RemoveAllListeners() {
  std::lock_guard guard(m_Lock);
  for (CIDtmActiveXControlEvents* listener : m_Listeners) {
    auto& sources = listener->m_Sources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
  }
  m_Listeners.clear();
}

// Returns a copy so that events are delivered without holding the lock, and a listener may add or
// remove listeners from inside its handler without disturbing the loop.
std::vector<CIDtmActiveXControlEvents*> CDtmActiveXControlEventsSource::Listeners() {
  std::lock_guard guard(m_Lock);
  return m_Listeners;
}

STDMETHODIMP CDtmActiveXControlEventsSource::Detach(VARIANT_BOOL* result) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  if (result == nullptr) return E_POINTER;
  CComPtr<IPrivateDtmActiveXControlFunctionEvents> self(this);  // alive for the whole call
  bool registered = false;
  {
    std::lock_guard guard(m_Lock);
    registered = m_pControl != nullptr;
  }
  if (registered) {
    *result = VARIANT_FALSE;
    if (Unregister()) *result = VARIANT_TRUE;
  }
  return S_OK;
}

STDMETHODIMP CDtmActiveXControlEventsSource::OnText(BSTR text) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  // A null BSTR is a valid empty string in COM, so it is passed on as an empty text.
  const CStdStr<WCHAR> title = text ? CStdStr<WCHAR>(text) : CStdStr<WCHAR>();
  for (CIDtmActiveXControlEvents* listener : Listeners()) listener->OnText(m_pOwner, title);
  return S_OK;
}

STDMETHODIMP CDtmActiveXControlEventsSource::OnValues(LONG first, LONG second) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  for (CIDtmActiveXControlEvents* listener : Listeners()) listener->OnValues(m_pOwner, first, second);
  return S_OK;
}

STDMETHODIMP CDtmActiveXControlEventsSource::OnNotification3() {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  for (CIDtmActiveXControlEvents* listener : Listeners()) listener->OnNotification3(m_pOwner);
  return S_OK;
}

STDMETHODIMP CDtmActiveXControlEventsSource::OnNotification4() {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  for (CIDtmActiveXControlEvents* listener : Listeners()) listener->OnNotification4(m_pOwner);
  return S_OK;
}

// --- CDtmActiveXControlWrapper --------------------------------------------------------------------------

CDtmActiveXControlWrapper::CDtmActiveXControlWrapper() = default;

CDtmActiveXControlWrapper::~CDtmActiveXControlWrapper() {
  // Events are cut first, so the control can't reach this half-destroyed instance through the
  // source while its site is being taken down.
  DisconnectEvents();
  // An instance deleted without closing leaves no stale entry behind, and no window: a site whose control
  // never reported its close (or that was never asked to close) goes with the instance it shows.
  if (m_pEventManager) m_pEventManager->UnregisterActiveXControl(this);
  if (m_pSite && m_pControlHost) m_pControlHost->DestroySite(&m_pSite);
  m_pControl.Release();
}

void CDtmActiveXControlWrapper::Init(const CStdStr<WCHAR>& controlId, IDtm* dtm, CDtmFunctionBase* function) {
  // The DTM may name its control with or without braces (the device DTM gives the registry's form).
  m_sClsidText = BracedClsidText(controlId);
  // The placeholder can't be parsed as a class id, so m_Clsid becomes GUID_NULL. It also means
  // that the text is empty only in a wrapper that was not initialised, which is what Open tests.
  if (m_sClsidText.empty()) m_sClsidText = u"{}";
  if (FAILED(CLSIDFromString(m_sClsidText.c_str(), &m_Clsid))) m_Clsid = GUID_NULL;
  m_pDtm = dtm;
  m_pFunction = function;
}

// Copies what is needed to open the control again, but not the live control, its site or its
// events source. A copy of an open wrapper therefore starts closed. If the other wrapper is of
// another kind, only the base part is taken.
void CDtmActiveXControlWrapper::Assign(const CDtmGuiWrapper& other) {
  if (this == &other) return;
  CDtmGuiWrapper::Assign(other);
  if (const auto* source = dynamic_cast<const CDtmActiveXControlWrapper*>(&other)) {
    m_sClsidText = source->m_sClsidText;
    m_Clsid = source->m_Clsid;
    m_pFunction = source->m_pFunction;
    m_pDtm = source->m_pDtm;
    m_pControlHost = source->m_pControlHost;
  }
}

bool CDtmActiveXControlWrapper::SetControlHost(IControlHost* host) {
  m_pControlHost = host;
  return true;
}

bool CDtmActiveXControlWrapper::SaveState(IStream* stream) {
  if (!m_pControl || stream == nullptr) return false;
  CComPtr<IPersistStreamInit> persist;
  if (FAILED(m_pControl->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) return false;
  // TRUE asks the control to clear its dirty flag once it has saved.
  return SUCCEEDED(persist->Save(stream, TRUE));
}

// Undoes a partly completed Open. It uses the event manager and the host without testing them,
// since Open has already done so. If the host can't destroy the site, m_pSite stays set and the
// destructor tries again.
void CDtmActiveXControlWrapper::Discard() {
  DisconnectEvents();
  m_pEventManager->UnregisterActiveXControl(this);
  if (m_pSite && m_pControlHost->DestroySite(&m_pSite)) m_pSite = nullptr;
  m_pControl.Release();
}

// Opens the control in a new site and returns true only if its Init succeeds and its answer is not
// VARIANT_FALSE. A non-zero first argument stands in for the function id during this call: with an
// own id of 3 and first 5, the call document is written while the id is 5, and 3 is put back at
// the end whether or not the control opened. Don't add an early return after the id has been
// switched.
bool CDtmActiveXControlWrapper::Open(LONG first, CIDtmActiveXControlEvents* second) {
  if (!m_pEventManager || !m_pControlHost || !m_pFunction) return false;
  const LONG ownId = m_pFunction->GetFunctionId();
  if (first != 0) m_pFunction->SetFunctionId(first);
  bool opened = false;
  m_pSite = m_pControlHost->CreateSite(this);
  if (m_pSite == nullptr) {
    ShowMessageDialog(0, CStdStr<WCHAR>(IDS_FAILED_CREATING_CONTROL));
    m_sInvokeId.clear();
  } else {
    // Registered before Init, so the event manager already knows the instance if the control
    // reports something during that call. Discard takes the entry out again on failure.
    m_pEventManager->RegisterActiveXControl(this);
    CComPtr<IUnknown> unknown;
    // Attach takes over the reference returned by GetControl without adding another.
    unknown.Attach(m_pSite->GetControl());
    if (unknown) unknown->QueryInterface(IID_IDtmActiveXControl, reinterpret_cast<void**>(&m_pControl));
    CComBSTR call;
    if (m_pControl && m_pDtm && !m_sClsidText.empty() && m_pFunction->WriteFunctionCall(&call)) {
      const CComBSTR invokeId(m_sInvokeId);
      VARIANT_BOOL answer = VARIANT_FALSE;
      opened = SUCCEEDED(m_pControl->Init(invokeId, call, m_pDtm, &answer)) && answer != VARIANT_FALSE;
    }
    if (opened) {
      ConnectEvents();
      if (second && m_pEventsSource) m_pEventsSource->AddListener(second);
      CanClose();
    } else {
      Discard();
    }
  }
  if (first != 0) m_pFunction->SetFunctionId(ownId);
  return opened;
}

// A control without the function interface has no place for the value, so activating the site
// alone counts as success.
bool CDtmActiveXControlWrapper::Activate(LONG value) {
  if (!m_pControl || !m_pSite) return false;
  m_pSite->Activate();
  if (auto function = FunctionInterfaceOf(m_pControl)) return SUCCEEDED(function->SetValue(value));
  return true;
}

bool CDtmActiveXControlWrapper::Query(LONG* value) {
  auto function = FunctionInterfaceOf(m_pControl);
  LONG answer = 0;
  if (!function || FAILED(function->Query(&answer))) return false;
  // The caller's variable changes only on success, and a null pointer merely asks whether the
  // query works.
  if (value) *value = answer;
  return true;
}

// Asks the control to prepare, waits until the closing of this invoke id is reported, and only
// then takes things down. A refusal or a failed wait returns before any member changes, so the
// instance stays open and Close can be tried again.
bool CDtmActiveXControlWrapper::Close() {
  if (!m_pEventManager || !m_pControlHost || !m_pControl) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  if (FAILED(m_pControl->PrepareToRelease(&answer)) || answer == VARIANT_FALSE) return false;
  if (!m_pEventManager->WaitForApplicationClosed(m_sInvokeId, 0)) return false;
  DisconnectEvents();
  m_pControl.Release();
  m_pEventManager->UnregisterActiveXControl(this);
  // At this point the control is already released and unregistered. On failure m_pSite keeps its
  // value, which leaves the site to the destructor.
  if (!m_pControlHost->DestroySite(&m_pSite)) return false;
  m_pSite = nullptr;
  return true;
}

int CDtmActiveXControlWrapper::HostOperation3(const VARIANT& value) {
  return m_pControlHost ? m_pControlHost->HostOperation3(this, value) : 0;
}
int CDtmActiveXControlWrapper::HostOperation4(const VARIANT& value) {
  return m_pControlHost ? m_pControlHost->HostOperation4(this, value) : 0;
}
int CDtmActiveXControlWrapper::HostOperation1() { return m_pControlHost ? m_pControlHost->HostOperation1(this) : 0; }
int CDtmActiveXControlWrapper::HostOperation2() { return m_pControlHost ? m_pControlHost->HostOperation2(this) : 0; }
int CDtmActiveXControlWrapper::CanClose() { return m_pSite ? m_pSite->CanClose() : 1; }
int CDtmActiveXControlWrapper::IsExemptFromLimit() { return m_pSite ? m_pSite->IsExemptFromLimit() : 0; }

HICON CDtmActiveXControlWrapper::GetIcon() {
  if (HICON icon = ToolboxIcon(m_sClsidText)) return icon;
  // The toolbox icon has priority. Without one, function id 0x2000000 selects the configuration
  // icon; other ids, or no function at all, get the default icon.
  const bool configuration = m_pFunction && m_pFunction->GetFunctionId() == 0x2000000;
  return korvel::ui::LoadSharedIcon(nullptr, configuration ? IDI_CONTROL_CONFIGURATION : IDI_CONTROL_DEFAULT, 16, 16);
}

// Unlike Close, this goes through the function object, which looks the instance up by invoke id.
// After a true result the caller must not touch this wrapper again.
bool CDtmActiveXControlWrapper::CloseThroughFunction() {
  // A successful close deletes this instance.
  return m_pFunction && m_pFunction->CloseInstance(m_sInvokeId);
}

// Prefers the name the control reports and falls back to the function's display text when the
// interface is missing, the call fails or the name is empty.
CStdStr<WCHAR> CDtmActiveXControlWrapper::GetTitle() {
  if (!m_pFunction) return CStdStr<WCHAR>();
  if (auto function = FunctionInterfaceOf(m_pControl)) {
    CComBSTR name;
    if (SUCCEEDED(function->GetName(&name)) && name.Length() > 0) return CStdStr<WCHAR>(name);
  }
  return m_pFunction->GetDisplayText();
}

CStdStr<WCHAR> CDtmActiveXControlWrapper::GetSiteText1() { return m_pSite ? m_pSite->GetText1() : CStdStr<WCHAR>(); }
CStdStr<WCHAR> CDtmActiveXControlWrapper::GetSiteText2() { return m_pSite ? m_pSite->GetText2() : CStdStr<WCHAR>(); }
CStdStr<WCHAR> CDtmActiveXControlWrapper::GetSiteText3() { return m_pSite ? m_pSite->GetText3() : CStdStr<WCHAR>(); }

// Compares the DTM pointer and the class id but not the function or invoke id, so two instances of
// one control opened for different functions count as the same. A null or differently typed
// wrapper gives false.
bool CDtmActiveXControlWrapper::IsSameControl(const IControlWrapper* other) const {
  const auto* wrapper = dynamic_cast<const CDtmActiveXControlWrapper*>(other);
  return wrapper && wrapper->m_pDtm == m_pDtm && IsEqualCLSID(wrapper->m_Clsid, m_Clsid);
}

LONG CDtmActiveXControlWrapper::GetFunctionId() const { return m_pFunction ? m_pFunction->GetFunctionId() : 0; }

// Sends the fourth notification to the listeners as if the control had raised it. This wrapper is
// one of them, because ConnectEvents adds it.
bool CDtmActiveXControlWrapper::NotifySource() {
  return m_pEventsSource && SUCCEEDED(m_pEventsSource->OnNotification4());
}

bool CDtmActiveXControlWrapper::SetControlValue(LONG value) {
  auto function = FunctionInterfaceOf(m_pControl);
  return function && SUCCEEDED(function->SetSetting(value));
}

// The wrapper listens to its own source, which is how a text sent by the control ends up as the
// title of its site.
void CDtmActiveXControlWrapper::OnText(CDtmGuiWrapper*, const CStdStr<WCHAR>& text) {
  if (m_pSite) m_pSite->SetTitle(text);
}

void CDtmActiveXControlWrapper::ConnectEvents() {
  // Drops an earlier source first, since overwriting the pointer would leak its reference and
  // leave its listeners linked.
  DisconnectEvents();
  auto function = FunctionInterfaceOf(m_pControl);
  if (!function) return;
  m_pEventsSource = CDtmActiveXControlEventsSource::Create();
  if (!m_pEventsSource) return;
  m_pEventsSource->SetOwner(this);
  // The owner is set before the control learns of the source, so events find it in place. The
  // result is not tested: even if the control refuses, the source stays and NotifySource can still
  // use it.
  m_pEventsSource->Register(function);
  m_pEventsSource->AddListener(this);
}

void CDtmActiveXControlWrapper::DisconnectEvents() {
  if (!m_pEventsSource) return;
  CDtmActiveXControlEventsSource* source = m_pEventsSource;
  // Clearing the member first makes a nested or repeated call return at once. The local pointer
  // keeps the reference until Release, which must come last because the steps before it still use
  // the source.
  m_pEventsSource = nullptr;
  // Every listener leaves: a control that still holds the source reaches nobody through it.
  source->RemoveAllListeners();
  source->Unregister();
  source->SetOwner(nullptr);
  source->Release();
}

// --- CDtmApplicationWrapper -----------------------------------------------------------------------------

CDtmApplicationWrapper::~CDtmApplicationWrapper() {
  // Removes the entry so the event manager keeps no pointer to a deleted wrapper. The application
  // itself is not asked to exit.
  if (m_pEventManager) m_pEventManager->UnregisterApplication(this);
}

void CDtmApplicationWrapper::Init(CDtmFunctionBase* function, IDtmApplication* application,
                                  IFdtFunctionAccess* access) {
  m_pFunction = function;
  m_pApplication = application;
  m_pAccess = access;
}

// The running state is not copied, so a copy of a wrapper with a running application can start its
// own.
void CDtmApplicationWrapper::Assign(const CDtmGuiWrapper& other) {
  if (this == &other) return;
  CDtmGuiWrapper::Assign(other);
  if (const auto* source = dynamic_cast<const CDtmApplicationWrapper*>(&other)) {
    m_pFunction = source->m_pFunction;
    m_pApplication = source->m_pApplication;
    m_pAccess = source->m_pAccess;
  }
}

// One wrapper runs one application at a time; a second Open is refused until Close succeeds or
// OnApplicationClosed resets the state.
bool CDtmApplicationWrapper::Open(LONG, CIDtmActiveXControlEvents*) {
  if (m_nRunning != 0 || !Start()) return false;
  m_nRunning = 1;
  return true;
}

bool CDtmApplicationWrapper::Start() {
  if ((!m_pApplication && !m_pAccess) || !m_pFunction || !m_pEventManager) return false;
  const CStdStr<WCHAR> title = m_pFunction->GetDisplayText();
  CComBSTR call;
  const bool written = m_pFunction->WriteFunctionCall(&call);
  // Registration comes before the start request, so that a report arriving while the application
  // starts finds its wrapper. Each path that does not end in a start removes it again.
  m_pEventManager->RegisterApplication(this);
  VARIANT_BOOL answer = VARIANT_FALSE;
  if (written) {
    // Without the DTM's application interface, the access object starts it (as it exits it).
    const CComBSTR invokeId(m_sInvokeId), windowTitle(title);
    const HRESULT hr = m_pApplication ? m_pApplication->StartApplication(invokeId, call, windowTitle, &answer)
                                      : m_pAccess->StartApplication(invokeId, call, windowTitle, &answer);
    if (FAILED(hr)) answer = VARIANT_FALSE;
  }
  // Stricter than the control wrapper's test: an answer of 1 would open a control, but here only
  // VARIANT_TRUE, which is -1, counts.
  if (answer == VARIANT_TRUE) return true;
  m_pEventManager->UnregisterApplication(this);
  return false;
}

bool CDtmApplicationWrapper::Exit() {
  const CComBSTR invokeId(m_sInvokeId);
  VARIANT_BOOL answer = VARIANT_FALSE;
  // Stays in place when there is neither an application interface nor an access object, so Exit
  // then returns false.
  HRESULT hr = E_FAIL;
  if (m_pApplication) {
    hr = m_pApplication->ExitApplication(invokeId, &answer);
  } else if (m_pAccess) {
    hr = m_pAccess->ExitApplication(invokeId, &answer);
  }
  return SUCCEEDED(hr) && answer == VARIANT_TRUE;
}

bool CDtmApplicationWrapper::Close() {
  // A refused exit leaves the state at running, so the call can be repeated.
  if (m_nRunning == 0 || !Exit()) return false;
  m_nRunning = 0;
  return true;
}

// The application has ended by itself, so just the state is reset. A later Close then returns
// false without sending an exit request for something that is gone.
bool CDtmApplicationWrapper::OnApplicationClosed() {
  m_nRunning = 0;
  return true;
}

// --- CDtmFunctionWrapper --------------------------------------------------------------------------------

void CDtmFunctionWrapper::Init(CDtmFunctionBase* function, IDtm* dtm, IFdtFunctionAccess* access) {
  m_pFunction = function;
  m_pDtm = dtm;
  m_pAccess = access;
}

void CDtmFunctionWrapper::Assign(const CDtmGuiWrapper& other) {
  if (this == &other) return;
  CDtmGuiWrapper::Assign(other);
  if (const auto* source = dynamic_cast<const CDtmFunctionWrapper*>(&other)) {
    m_pFunction = source->m_pFunction;
    m_pDtm = source->m_pDtm;
    m_pAccess = source->m_pAccess;
  }
}

// Unlike the other wrappers, this one blocks: it returns after the wait for the function's end, so
// true means finished and not merely started.
bool CDtmFunctionWrapper::Open(LONG, CIDtmActiveXControlEvents*) {
  if (m_nRunning != 0 || (!m_pDtm && !m_pAccess) || !m_pFunction || !m_pEventManager) return false;
  CComBSTR call;
  if (!m_pFunction->WriteFunctionCall(&call)) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  {
    // Without the DTM, the access object invokes it.
    const CComBSTR invokeId(m_sInvokeId);
    const HRESULT hr = m_pDtm ? m_pDtm->InvokeFunctionRequest(invokeId, call, &answer)
                              : m_pAccess->InvokeFunction(invokeId, call, &answer);
    if (FAILED(hr)) answer = VARIANT_FALSE;
  }
  if (answer != VARIANT_TRUE) return false;
  // Set before the wait, so an Open that arrives on this wrapper during the wait is refused.
  m_nRunning = 1;
  const bool finished = m_pEventManager->WaitForInvokeFunctionFinished(m_sInvokeId, 0);
  // Resets the state whether or not the wait succeeded, so the wrapper can be opened again.
  Close();
  return finished;
}

// Changes local state only; neither the DTM nor the access object is told, so this does not cancel
// a running function.
bool CDtmFunctionWrapper::Close() {
  if (m_nRunning == 0) return false;
  m_nRunning = 0;
  return true;
}
