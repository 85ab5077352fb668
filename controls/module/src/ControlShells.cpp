/*
 * Supplies what sets the three controls apart from the shell they share: identifiers passed to the
 * base constructor, a registration record, and factory methods for the implementation and the
 * view. The module's object map calls GetRegistration through a function pointer when classes are
 * registered or removed. Calls from the DTM enter through the event parts that GetEventsPart hands
 * out for the monitor and the dictionary, and the monitor's part passes them on to its
 * implementation object. The dictionary also carries one saved setting, which is held by the view
 * while there is one and otherwise by the control.
 */
#include "ControlShells.h"

#include "controls/framework/FrameworkResources.h"
#include "controls/monitor/pages/ControllerPageLogic.h"
#include "controls/monitor/pages/OverviewPageLogic.h"
#include "dtm/vantra/typelib/VantraControlsLib.h"
#include "platform/com/entry.h"

using korvel::com::ClassRegistration;
using korvel::com::RegistryValue;

namespace {

// What every control class registers beside its names: the toolbox picture (bitmap 305 of the module), the
// miscellaneous status of its content (0x20191: recompose on resize, cannot link inside, inside-out, activate
// when visible, set client site first) and the version of its type library.
constexpr RegistryValue kControlValues[] = {
    {.subKey = u"ToolboxBitmap32", .text = u", 305", .afterModulePath = true},
    {.subKey = u"MiscStatus", .text = u"0"},
    {.subKey = u"MiscStatus\\1", .text = u"131473"},
    {.subKey = u"Version", .text = u"1.0"},
};

}  // namespace

// --- the controller monitor -------------------------------------------------------------------------------

CControllerMonitorCtl::CControllerMonitorCtl()
    : CDtmControlShell({&CLSID_ControllerMonitorCtrl, &DIID__DControllerMonitor, &DIID__DControllerMonitorEvents,
                        IDS_CONTROLLERMONITOR_CONTROL, IDD_PROPPAGE_CONTROLLERMONITOR,
                        IDS_CONTROLLERMONITOR_PROPPAGE_CAPTION, IDD_ABOUTBOX_CONTROLLERMONITOR}) {}

// The record is built on the first call and lives until the module ends, so callers may keep the
// reference.
const ClassRegistration& CControllerMonitorCtl::GetRegistration() {
  static const ClassRegistration registration{.progId = kProgIdControllerMonitorCtrl,
                                              .description = u"Vantra ControllerMonitor Control",
                                              .programmable = false,
                                              .extraValues = kControlValues};
  return registration;
}

// OnConfigurationSummary casts the implementation back to this class. Creating an unrelated class
// here would still compile, but that callback would then answer E_FAIL.
std::unique_ptr<CDtmActiveXControlImpl> CControllerMonitorCtl::CreateImplementation() {
  return std::make_unique<CControllerMonitorControlImpl>();
}
// The view is fully equipped before the caller gets it. The lock goes in by address and stays the
// control's, so it has to live as long as the view uses it, while the page logic objects are
// handed over for good. The numbers 0 and 1 decide which page each logic serves.
std::unique_ptr<CDtmControlView> CControllerMonitorCtl::CreateView() {
  auto view = std::make_unique<CControllerMonitorView>();
  view->SetControlLock(&m_lock);
  view->SetPageLogic(0, std::make_unique<korvel::monitor::COverviewPageLogic>());
  view->SetPageLogic(1, std::make_unique<korvel::monitor::CControllerPageLogic>());
  return view;
}
// Null means that the control has no part for this interface. The address leaves as a void
// pointer, so the compiler cannot check that the part fits the identifier: a further interface
// needs its own comparison and its own part.
void* CControllerMonitorCtl::GetEventsPart(REFIID iid) {
  return IsEqualIID(iid, IID_IControllerMonitorEvents) ? &m_xControllerMonitorEvents : nullptr;
}

STDMETHODIMP CControllerMonitorCtl::XControllerMonitorEvents::OnConfigurationSummary(BSTR) {
  return korvel::com::ModuleEntry([this]() -> HRESULT {
    // The downward static_cast holds because the part is a member of CControllerMonitorCtl and is
    // constructed with that control. The dynamic_cast also covers a missing implementation, since
    // casting null gives null.
    auto* logic = dynamic_cast<CControllerMonitorControlImpl*>(
        static_cast<CControllerMonitorCtl*>(m_pControl)->GetImplementation());
    // The whole condition selects the result, as && binds tighter than the question mark. A null
    // logic ends it before the call, and a false from ConfigurationChanged gives E_FAIL too.
    return logic != nullptr && logic->ConfigurationChanged(u"") ? S_OK : E_FAIL;
  });
}

// --- the data recorder ------------------------------------------------------------------------------------

CDataRecorderCtl::CDataRecorderCtl()
    : CDtmControlShell({&CLSID_DataRecorderCtrl, &DIID__DDataRecorder, &DIID__DDataRecorderEvents,
                        IDS_DATARECORDER_CONTROL, IDD_PROPPAGE_DATARECORDER, IDS_DATARECORDER_PROPPAGE_CAPTION,
                        IDD_ABOUTBOX_DATARECORDER}) {}

const ClassRegistration& CDataRecorderCtl::GetRegistration() {
  static const ClassRegistration registration{.progId = kProgIdDataRecorderCtrl,
                                              .description = u"Vantra DataRecorder Control",
                                              .programmable = false,
                                              .extraValues = kControlValues};
  return registration;
}

std::unique_ptr<CDtmActiveXControlImpl> CDataRecorderCtl::CreateImplementation() {
  return std::make_unique<CDataRecorderControlImpl>();
}
// This view needs neither a lock nor page logic from its control, unlike the monitor's.
std::unique_ptr<CDtmControlView> CDataRecorderCtl::CreateView() { return std::make_unique<CDataRecorderView>(); }

// --- the parameter dictionary -----------------------------------------------------------------------------

CParameterDictionaryCtrl::CParameterDictionaryCtrl()
    : CDtmControlShell({&CLSID_ParameterDictionaryCtrl, &DIID__DParameterDictionary, &DIID__DParameterDictionaryEvents,
                        IDS_PARAMETERDICTIONARY_CONTROL, IDD_PROPPAGE_PARAMETERDICTIONARY,
                        IDS_PARAMETERDICTIONARY_PROPPAGE_CAPTION, IDD_ABOUTBOX_PARAMETERDICTIONARY}) {}

const ClassRegistration& CParameterDictionaryCtrl::GetRegistration() {
  // All three records point to the same extra values, so a change to that array reaches every
  // control class.
  static const ClassRegistration registration{.progId = kProgIdParameterDictionaryCtrl,
                                              .description = u"Vantra ParameterDictionary Control",
                                              .programmable = false,
                                              .extraValues = kControlValues};
  return registration;
}

std::unique_ptr<CDtmActiveXControlImpl> CParameterDictionaryCtrl::CreateImplementation() {
  return std::make_unique<CParameterDictionaryControlImpl>();
}
// A setting loaded before the view existed is held only in the member. Without this hand-over the
// new view would start with its own default.
std::unique_ptr<CDtmControlView> CParameterDictionaryCtrl::CreateView() {
  auto view = std::make_unique<CParameterDictionaryView>();
  view->SetShowActiveUpdate(m_bShowActiveUpdate);
  return view;
}

// The view's value goes first because the member is written only when properties are loaded and
// may lag behind it.
bool CParameterDictionaryCtrl::GetShowActiveUpdate() const {
  const auto* view = dynamic_cast<const CParameterDictionaryView*>(GetView());
  return view != nullptr ? view->GetShowActiveUpdate() : m_bShowActiveUpdate;
}

// The shell's own properties come first, when saving and when loading alike. The order is part of
// the stored format: moving this value ahead of them would misread data already saved.
void CParameterDictionaryCtrl::DoPropExchange(CPropExchange* exchange) {
  CDtmControlShell::DoPropExchange(exchange);
  DWORD value = GetShowActiveUpdate() ? 1 : 0;
  // Saving is finished once the bytes are written. A failed load also leaves here, with the
  // setting unchanged.
  if (!exchange->ExchangeBytes(&value, sizeof value) || !exchange->IsLoading()) return;
  // Any bit in the low byte means true and the higher bytes are ignored: 0x00000002 gives true,
  // 0x00000100 gives false.
  m_bShowActiveUpdate = (value & 0xFF) != 0;
  if (auto* view = dynamic_cast<CParameterDictionaryView*>(GetView())) view->SetShowActiveUpdate(m_bShowActiveUpdate);
}
void* CParameterDictionaryCtrl::GetEventsPart(REFIID iid) {
  return IsEqualIID(iid, IID_IParameterDictionaryEvents) ? &m_xParameterDictionaryEvents : nullptr;
}

// The model is neither used nor released here, so the caller's references stay as they were.
STDMETHODIMP CParameterDictionaryCtrl::XParameterDictionaryEvents::ReleaseParameterModel(IParameterModel*) {
  return korvel::com::ModuleEntry([] { return S_OK; });
}
