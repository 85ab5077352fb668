#include "controls/framework/ControlShell.h"

#include "controls/framework/ControlsLanguage.h"
#include "dtm/vantra/typelib/VantraControlsLib.h"
#include "platform/com/bstr.h"
#include "platform/com/entry.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/propsheet.h"

using korvel::com::BstrText;
using korvel::com::ModuleEntry;
using korvel::com::ToResult;
using korvel::com::ToVariantBool;

namespace {

CDtmControlShell* ShellOf(COleControl* control) { return static_cast<CDtmControlShell*>(control); }
CDtmActiveXControlImpl* ImplementationOf(COleControl* control) { return ShellOf(control)->GetImplementation(); }

// An implementation call of IPrivateDtmActiveXControl: E_FAIL without an implementation or when it fails.
template <class Call>
HRESULT Forward(COleControl* control, Call&& call) {
  return ModuleEntry([&] {
    CDtmActiveXControlImpl* implementation = ImplementationOf(control);
    return ToResult(implementation != nullptr && call(*implementation));
  });
}

// A query of IPrivateDtmActiveXControl: E_FAIL without an implementation or out pointer.
template <class Query>
HRESULT Answer(COleControl* control, VARIANT_BOOL* answer, Query&& query) {
  return ModuleEntry([&]() -> HRESULT {
    CDtmActiveXControlImpl* implementation = ImplementationOf(control);
    if (implementation == nullptr || answer == nullptr) return E_FAIL;
    *answer = ToVariantBool(query(*implementation));
    return S_OK;
  });
}

}  // namespace

// --- the view ---------------------------------------------------------------------------------------------

CDtmControlView::CDtmControlView(UINT templateId) : CDialog(templateId) {
  SetResourceModule(korvel::resources::ThisModule());
}

BOOL CDtmControlView::OnInitDialog() {
  CDialog::OnInitDialog();
  if (const korvel::resources::DialogTemplate* dialog = FindTemplate()) {
    for (const korvel::resources::DialogControl& control : dialog->controls) {
      auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(control.id));
      if (combo == nullptr || control.text.empty() || combo->GetCount() != 0) continue;
      combo->AddString(control.text.c_str());
      combo->SetCurSel(0);
    }
  }
  return TRUE;
}

// --- the shell --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDtmControlShell, COleControl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDtmControlShell::CDtmControlShell(const Settings& settings) : m_Settings(settings) {
  SetInitialSize(kInitialWidth, kInitialHeight);
}

CDtmControlShell::~CDtmControlShell() {
  // The window (and with it the implementation) goes while the shell is whole.
  if (m_hWnd) DestroyWindow();
  m_pImplementation.reset();
  m_pView.reset();
}

HINSTANCE CDtmControlShell::GetControlModule() const { return korvel::resources::ThisModule(); }

void* CDtmControlShell::GetInterface(REFIID iid) {
  if (IsEqualIID(iid, IID_IDtmActiveXControl)) return static_cast<IDtmActiveXControl*>(&m_xDtmActiveXControl);
  if (IsEqualIID(iid, IID_IPrivateDtmActiveXControl)) return &m_xPrivateDtmActiveXControl;
  if (IsEqualIID(iid, IID_IPrivateDtmActiveXControlInformation)) return &m_xPrivateDtmActiveXControlInformation;
  if (void* events = GetEventsPart(iid)) return events;
  if (IsEqualIID(iid, IID_IPrivateAdjustmentClient)) return &m_xPrivateAdjustmentClient;
  return nullptr;
}

bool CDtmControlShell::IsDispatchInterface(REFIID iid) const {
  return IsEqualIID(iid, *m_Settings.dispatchInterface) || IsEqualIID(iid, *m_Settings.eventInterface);
}

HRESULT CDtmControlShell::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  using Row = korvel::DispatchRow<DISPID, HRESULT (CDtmControlShell::*)(WORD, DISPPARAMS*, VARIANT*)>;
  static constexpr auto kMembers = korvel::DispatchTableOf<Row>({
      {DISPID_ABOUTBOX, &CDtmControlShell::AboutBox},
  });
  return korvel::Dispatch(kMembers.Rows(), id, *this, flags, params, result).value_or(DISP_E_MEMBERNOTFOUND);
}

HRESULT CDtmControlShell::AboutBox(WORD flags, DISPPARAMS* params, VARIANT* result) {
  if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params != nullptr && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  if (result != nullptr) VariantInit(result);
  CDialog about(m_Settings.aboutDialog, m_hWnd ? this : nullptr);
  about.SetResourceModule(korvel::resources::ThisModule());
  return about.DoModal() == -1 ? E_FAIL : S_OK;
}

std::vector<std::unique_ptr<CPropertyPage>> CDtmControlShell::CreatePropertyPages() {
  std::vector<std::unique_ptr<CPropertyPage>> pages;
  auto page = std::make_unique<CPropertyPage>(m_Settings.propertyPageDialog, m_Settings.propertyPageCaption);
  page->SetResourceModule(korvel::resources::ThisModule());
  pages.push_back(std::move(page));
  return pages;
}

std::u16string CDtmControlShell::GetPropertiesCaption() const {
  std::u16string caption;
  korvel::resources::LoadString(m_Settings.userTypeName, caption, korvel::resources::ThisModule());
  return caption;
}

int CDtmControlShell::OnCreate(LPCREATESTRUCT) {
  // The host window's caption names the module's language (the first control with one loads it).
  if (!korvel::controls::IsControlsLanguageLoaded()) {
    WCHAR caption[100] = {};
    if (CWnd* parent = GetParent(); parent != nullptr && parent->GetWindowText(caption, 100) > 0) {
      korvel::controls::LoadControlsLanguageLibrary(caption);
    }
  }
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  if (!m_pView) {
    std::unique_ptr<CDtmControlView> view = CreateView();
    if (!view || !view->Create(view->GetTemplateId(), this)) return -1;
    m_pView = std::move(view);
  }
  m_pImplementation.reset();
  m_pImplementation = CreateImplementation();
  if (!m_pImplementation) return -1;
  m_pImplementation->SetView(m_pView.get());
  m_pImplementation->SetControlInterface(&m_xPrivateDtmActiveXControl);
  m_pImplementation->SetAdjustmentClient(&m_xPrivateAdjustmentClient);
  m_pView->SetImplementation(m_pImplementation.get());
  m_pView->InitView();
  CRect client;
  GetClientRect(&client);
  m_pView->MoveWindow(0, 0, client.Width(), client.Height(), FALSE);
  m_pView->ShowWindow(SW_SHOW);
  return 0;
}

void CDtmControlShell::OnDestroy() {
  if (m_pView) m_pView->SetImplementation(nullptr);
  if (m_pImplementation && m_pImplementation->IsRegistered()) m_pImplementation->PrepareToRelease();
  m_pImplementation.reset();
  if (m_pView && m_pView->m_hWnd) m_pView->DestroyWindow();
  CWnd::OnDestroy();
}

void CDtmControlShell::OnSize(UINT, int cx, int cy) {
  if (m_pView && m_pView->m_hWnd) m_pView->MoveWindow(0, 0, cx, cy, TRUE);
}

// --- IDtmActiveXControl -----------------------------------------------------------------------------------

STDMETHODIMP CDtmControlShell::XDtmActiveXControl::Init(BSTR invokeId, BSTR functionCall, IDtm* dtm,
                                                        VARIANT_BOOL* result) {
  return ModuleEntry([&]() -> HRESULT {
    if (result == nullptr) return E_POINTER;
    CDtmActiveXControlImpl* implementation = ImplementationOf(m_pControl);
    // Before the window exists there is nothing to bind.
    *result = implementation == nullptr || implementation->Init(BstrText(invokeId), &functionCall, dtm) ? VARIANT_TRUE
                                                                                                        : VARIANT_FALSE;
    return S_OK;
  });
}

STDMETHODIMP CDtmControlShell::XDtmActiveXControl::PrepareToRelease(VARIANT_BOOL* result) {
  return ModuleEntry([&]() -> HRESULT {
    CDtmActiveXControlImpl* implementation = ImplementationOf(m_pControl);
    if (result == nullptr || implementation == nullptr) return E_POINTER;
    *result = ToVariantBool(implementation->PrepareToRelease());
    return S_OK;
  });
}

// --- IPrivateDtmActiveXControl ----------------------------------------------------------------------------

STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::Connect() {
  return Forward(m_pControl, [](CDtmActiveXControlImpl& i) { return i.Connect(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::Disconnect() {
  return Forward(m_pControl, [](CDtmActiveXControlImpl& i) { return i.Disconnect(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::IsConnected(VARIANT_BOOL* poConnected) {
  return Answer(m_pControl, poConnected, [](CDtmActiveXControlImpl& i) { return i.IsConnected(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::StartRefresh() {
  return Forward(m_pControl, [](CDtmActiveXControlImpl& i) { return i.StartRefresh(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::SetRefreshRate(ULONG dRefreshRate) {
  return Forward(m_pControl, [&](CDtmActiveXControlImpl& i) { return i.SetRefreshRate(dRefreshRate); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::GetRefreshRate(ULONG* pdRefreshRate) {
  return Forward(m_pControl, [&](CDtmActiveXControlImpl& i) {
    return pdRefreshRate != nullptr && i.GetRefreshRate(pdRefreshRate);
  });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::IsRefreshing(VARIANT_BOOL* poRefreshing) {
  return Answer(m_pControl, poRefreshing, [](CDtmActiveXControlImpl& i) { return i.IsRefreshing(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::StopRefresh() {
  return Forward(m_pControl, [](CDtmActiveXControlImpl& i) { return i.StopRefresh(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::SetOnline() {
  return Forward(m_pControl, [](CDtmActiveXControlImpl& i) { return i.SetOnline(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::SetOffline() {
  return Forward(m_pControl, [](CDtmActiveXControlImpl& i) { return i.SetOffline(); });
}
STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControl::IsOnline(VARIANT_BOOL* poOnline) {
  return Answer(m_pControl, poOnline, [](CDtmActiveXControlImpl& i) { return i.IsOnline(); });
}

// --- IPrivateDtmActiveXControlInformation -----------------------------------------------------------------

STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControlInformation::GetFunctionId(LONG* functionId) {
  return ModuleEntry([&]() -> HRESULT {
    CDtmActiveXControlImpl* implementation = ImplementationOf(m_pControl);
    if (implementation == nullptr || functionId == nullptr) return E_FAIL;
    *functionId = implementation->GetFunctionId();
    return S_OK;
  });
}

STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControlInformation::GetClassId(BSTR* classId) {
  return ModuleEntry([&]() -> HRESULT {
    if (classId == nullptr) return E_FAIL;
    *classId = korvel::com::NewBstr(korvel::com::GuidToString(m_pControl->GetClassId()));
    return *classId != nullptr ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControlInformation::GetCoClassId(BSTR* classId) {
  return GetClassId(classId);
}

STDMETHODIMP CDtmControlShell::XPrivateDtmActiveXControlInformation::GetInvokeId(BSTR* invokeId) {
  return ModuleEntry([&]() -> HRESULT {
    CDtmActiveXControlImpl* implementation = ImplementationOf(m_pControl);
    std::u16string text;
    if (implementation == nullptr || !implementation->CopyInvokeId(invokeId != nullptr ? &text : nullptr)) {
      return E_FAIL;
    }
    *invokeId = korvel::com::NewBstr(text);
    return S_OK;
  });
}

// --- IPrivateAdjustmentClient -----------------------------------------------------------------------------

STDMETHODIMP CDtmControlShell::XPrivateAdjustmentClient::DoAdjustment(WORD softwareVersion, WORD hardwareVersion,
                                                                      WORD applicationNumber, WORD applicationVersion,
                                                                      BSTR filePath, BSTR firmwareName) {
  return Forward(m_pControl, [&](CDtmActiveXControlImpl& i) {
    return i.DoAdjustment(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, BstrText(filePath),
                          BstrText(firmwareName));
  });
}
