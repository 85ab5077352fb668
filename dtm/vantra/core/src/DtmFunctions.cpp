/*
 * Implements the functions the DTM offers to its frame: immediate operations, wizards, ActiveX
 * controls and the configuration dialog. For the first three a fixed table supplies names, labels
 * and ids, and each constructor calls Reset before it fills in its members. A start stores the
 * invoke id, which marks the function as running, does its work on the CDtmFunctionTarget and then
 * reports the end. Immediate functions report through the handling's TextHook, wizards and the
 * configuration through FinishFunction.
 */
#include "dtm/vantra/core/DtmFunctions.h"

#include <algorithm>

#include "dtm/vantra/core/FunctionResources.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/wrappers/FunctionText.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"

using namespace korvel::dtm_vantra;

namespace {

// The text of a string resource; the English text when the module carries none.
CStdStr<WCHAR> Label(UINT id, const char16_t* fallback) {
  std::u16string text;
  if (!korvel::resources::LoadString(id, text)) text = fallback;
  return CStdStr<WCHAR>(text.c_str());
}

// The frame's events with a reference for the call; false without DTM or events.
template <class Call>
bool CallFrame(IDtmFunctionHost* dtm, Call call) {
  if (dtm == nullptr) return false;
  korvel::com::CComPtr<IDtmEvents> events;
  // Attach takes over the reference that came with the pointer instead of adding one, so the smart
  // pointer's destructor gives it back after the call.
  events.Attach(dtm->GetFrameEvents());
  return events && call(events.p);
}

// Shows the target's wait cursor while it lives (when asked for).
template <class Target>
class CTargetWaitCursor {
 public:
  // A null target records that no cursor was asked for, which keeps the destructor from switching
  // off one that was not switched on here.
  CTargetWaitCursor(Target* target, bool show) : m_pTarget(show ? target : nullptr) {
    if (m_pTarget) m_pTarget->ShowWaitCursor(true);
  }
  ~CTargetWaitCursor() {
    if (m_pTarget) m_pTarget->ShowWaitCursor(false);
  }
  // A copy would switch the cursor off a second time, possibly while the work is still going on.
  CTargetWaitCursor(const CTargetWaitCursor&) = delete;
  CTargetWaitCursor& operator=(const CTargetWaitCursor&) = delete;

 private:
  Target* m_pTarget;
};

}  // namespace

// --- CAsynchronousFunctionHandling ----------------------------------------------------------------------------

bool CAsynchronousFunctionHandling::Invoke(const CStdStr<WCHAR>& invokeId) {
  return SendApplicationClosed(m_pDtm, invokeId);
}

// FinishInvokedFunction calls this to report the end of an immediate function. It returns false if
// there is no DTM, no events object or the call fails, and the function then stays marked as
// running.
bool CAsynchronousFunctionHandling::TextHook(const CStdStr<WCHAR>& invokeId) {
  return CallFrame(m_pDtm, [&](IDtmEvents* events) {
    return SUCCEEDED(events->OnInvokedFunctionFinished(korvel::com::CComBSTR(invokeId), VARIANT_FALSE));
  });
}

// --- CDtmFunctionImpl ---------------------------------------------------------------------------------------

void CDtmFunctionImpl::Reset() {
  // Puts every member back to its empty state, including the handling and the invoke id.
  // Constructors must therefore call it first; a handling set before it would be lost.
  m_sName.clear();
  m_sHelp.clear();
  m_sLabel.clear();
  m_nFunctionId = 0;
  m_nHelpId = 0;
  m_nHasGui = 0;
  m_nPrintable = 0;
  m_nResizable = 0;
  m_nOffline = 0;
  m_Icon.Clear();
  m_UsableStates.clear();
  m_Status = CStatus();
  SetFunctionHandling(nullptr);
  m_sInvokeId.clear();
}

bool CDtmFunctionImpl::WriteXml(XML_PARSER* parser) const {
  // Adds one Function element below the parser's current element. The numeric ids are written as
  // decimal text and the flags through FlagText.
  if (parser == nullptr || !parser->AddChildElement(u"Function")) return false;
  using korvel::fdt::FlagText;
  CStdStr<WCHAR> helpId;
  helpId.Format(u"%i", m_nHelpId);
  CStdStr<WCHAR> functionId;
  functionId.Format(u"%i", m_nFunctionId);
  parser->SetAttribute(u"label", m_sLabel);
  parser->SetAttribute(u"fdt:name", m_sName);
  parser->SetAttribute(u"help", m_sHelp);
  parser->SetAttribute(u"helpId", helpId);
  parser->SetAttribute(u"functionId", functionId);
  parser->SetAttribute(u"hasGUI", FlagText(m_nHasGui));
  parser->SetAttribute(u"printable", FlagText(m_nPrintable));
  parser->SetAttribute(u"resizable", FlagText(m_nResizable));
  if (!m_Status.WriteXml(parser) || !m_Icon.WriteXml(parser)) return false;
  // Brings the parser back to the element it started from, so that the next function is written
  // beside this one and not inside it.
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CDtmFunctionImpl::Show() {
  m_Status.m_nHidden = 0;
  return true;
}

bool CDtmFunctionImpl::Hide() {
  m_Status.m_nHidden = 1;
  return true;
}

bool CDtmFunctionImpl::Disable() {
  m_Status.m_nEnabled = 0;
  return true;
}

bool CDtmFunctionImpl::Enable() {
  m_Status.m_nEnabled = 1;
  return true;
}

bool CDtmFunctionImpl::GetKind(LONG* kind) const {
  if (kind == nullptr) return false;
  *kind = 1;
  return true;
}

bool CDtmFunctionImpl::GetFunctionId(LONG* id) const {
  if (id == nullptr) return false;
  *id = m_nFunctionId;
  return true;
}

// The state must be listed exactly; with an empty list no state is supported.
bool CDtmFunctionImpl::IsSupported(LONG state) const {
  return std::find(m_UsableStates.begin(), m_UsableStates.end(), state) != m_UsableStates.end();
}

// An icon is given either by path or by resource, so the path is emptied. The id is kept as
// decimal text: 101 becomes "101".
void CDtmFunctionImpl::SetIconId(int id) {
  m_Icon.m_sPath.clear();
  m_Icon.m_sResourceId.Format(u"%i", id);
}

// States already present are skipped, also those repeated within the argument: adding {2, 3} to
// {1, 2} gives {1, 2, 3}.
void CDtmFunctionImpl::AddUsableStates(const std::vector<LONG>& states) {
  for (LONG state : states) {
    if (!IsSupported(state)) m_UsableStates.push_back(state);
  }
}

// The id is cleared only after a successful report, because the report needs it and because it
// keeps the function marked as running until then.
bool CDtmFunctionImpl::FinishInvokedFunction() {
  if (!m_pFunctionHandling || !m_pFunctionHandling->TextHook(m_sInvokeId)) return false;
  m_sInvokeId.clear();
  return true;
}

// Runs the operation and reports its end within the same call. Without a target nothing runs and
// the result is false, but the end is still reported, so the function does not stay running.
template <class Target, class Operation>
bool CDtmFunctionImpl::RunAtOnce(const CStdStr<WCHAR>& invokeId, Target* target, bool waitCursor, Operation operation) {
  if (IsRunning()) return false;
  m_sInvokeId = invokeId;
  bool result = false;
  if (target != nullptr) {
    // The inner block ends the wait cursor before the end of the function is reported.
    CTargetWaitCursor<Target> cursor(target, waitCursor);
    result = operation(*target);
  }
  // A failed report keeps the invoke id: the function stays running until an end is reported.
  FinishInvokedFunction();
  return result;
}

// True means that the function was started, not that it succeeded: the operation's own result is
// dropped. False means that an earlier start is still running.
template <class Operation>
bool CDtmFunctionImpl::RunModal(const CStdStr<WCHAR>& invokeId, Operation operation) {
  if (IsRunning()) return false;
  m_sInvokeId = invokeId;
  operation();
  FinishFunction();
  return true;
}

// --- CDtmImmediateFunctionImpl ------------------------------------------------------------------------------

namespace {

// What each immediate function is called and does: the operation's target step runs at once.
struct SImmediateDefinition {
  const char16_t* name;
  UINT label;
  // Shown when the module has no string resource for the label.
  const char16_t* fallback;
  LONG functionId;
  bool waitCursor;
  // A plain function pointer, so a row can hold a Bind instance or a lambda without captures, but
  // no lambda that captures.
  bool (*run)(CDtmFunctionTarget& target);
};

using Operation = CDtmImmediateFunctionImpl::Operation;
using korvel::Bind;
// The rows with Bind<..., true> call their target method with that fixed argument. The two restore
// operations share label and fallback text and differ in name, id and target method, so the label
// does not tell them apart.
constexpr auto kImmediateFunctions = korvel::DispatchTableOf<korvel::DispatchRow<Operation, SImmediateDefinition>>({
    {Operation::kSaveParameters,
     {u"saveParameters", IDS_FUNCTION_STORE_PARAMETERS, u"Store Parameters", kFunctionSaveParameters, true,
      Bind<&CDtmFunctionTarget::SaveAllParameters, true>}},
    {Operation::kRestoreDefaultParameters,
     {u"restoreDefaultParameters", IDS_FUNCTION_RESTORE_DEFAULT_PARAMETERS, u"Restore Default Parameters",
      kFunctionRestoreDefaultParameters, true, Bind<&CDtmFunctionTarget::RestoreDefaultParameters, true>}},
    {Operation::kRestoreFactoryDefaultParameters,
     {u"restoreFactoryDefaultParameters", IDS_FUNCTION_RESTORE_DEFAULT_PARAMETERS, u"Restore Default Parameters",
      kFunctionRestoreFactoryDefaultParameters, true,
      Bind<&CDtmFunctionTarget::RestoreFactoryDefaultParameters, true>}},
    {Operation::kClearErrors,
     {u"clearErrors", IDS_FUNCTION_CLEAR_ERRORS, u"Clear Errors", kFunctionClearErrors, true,
      Bind<&CDtmFunctionTarget::ClearErrors>}},
    {Operation::kWiringOverview,
     {u"wiringOverview", IDS_FUNCTION_WIRING_OVERVIEW, u"Wiring Overview", kFunctionWiringOverview, true,
      Bind<&CDtmFunctionTarget::ShowWiringOverview>}},
    {Operation::kDownloadParameters,
     {u"downloadParameters", IDS_FUNCTION_DOWNLOAD_PARAMETERS, u"Download Parameters", kFunctionDownloadParameters,
      false, Bind<&CDtmFunctionTarget::DownloadParameters>}},
    {Operation::kUploadParameters,
     {u"uploadParameters", IDS_FUNCTION_UPLOAD_PARAMETERS, u"Upload Parameters", kFunctionUploadParameters, false,
      Bind<&CDtmFunctionTarget::UploadParameters>}},
    {Operation::kProperties,
     {u"properties", IDS_FUNCTION_PROPERTIES, u"Vantra Properties", kFunctionProperties, true,
      [](CDtmFunctionTarget& target) { return target.ShowPropertiesDialog(CStdStr<WCHAR>()); }}},
});

// The row is used without a test for a miss, so every Operation value that reaches this point
// needs an entry in the table.
const SImmediateDefinition& ImmediateDefinition(Operation operation) {
  return korvel::FindRow(kImmediateFunctions.Rows(), operation)->target;
}

}  // namespace

// The handling is created last, since Reset drops it. TextHook reports through it, and without a
// handling no end could be reported.
CDtmImmediateFunctionImpl::CDtmImmediateFunctionImpl(Operation operation) : m_Operation(operation) {
  Reset();
  const SImmediateDefinition& definition = ImmediateDefinition(operation);
  SetName(definition.name);
  SetLabel(Label(definition.label, definition.fallback));
  AddUsableStates({kStateAdjusted});
  SetFunctionId(definition.functionId);
  SetFunctionHandling(new CAsynchronousFunctionHandling());
}

// The result is that of the target's operation; it is also false when the function is still
// running or has no target.
bool CDtmImmediateFunctionImpl::InvokeFunction(const CStdStr<WCHAR>& invokeId) {
  const bool waitCursor = ImmediateDefinition(m_Operation).waitCursor;
  return RunAtOnce(invokeId, m_pTarget, waitCursor, ImmediateDefinition(m_Operation).run);
}

// --- CDtmWizardFunctionImpl ---------------------------------------------------------------------------------

namespace {

struct SWizardDefinition {
  IWizardManager::Wizard wizard;
  const char16_t* name;
  UINT label;
  const char16_t* fallback;
  const char16_t* help;
  LONG functionId;
  // The firmware update lists the not adjusted and pending states as well, so it can be offered
  // before the device is adjusted; the other wizards need the adjusted state.
  std::vector<LONG> usableStates;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The search result is dereferenced without a test, so a new wizard value needs a row
// here.
const SWizardDefinition& WizardDefinition(IWizardManager::Wizard wizard) {
  using Wizard = IWizardManager::Wizard;
  static const SWizardDefinition kWizards[] = {
      {Wizard::kStartup,
       u"startupWizard",
       IDS_FUNCTION_STARTUP_WIZARD,
       u"Startup Wizard",
       u"",
       kFunctionStartupWizard,
       {kStateAdjusted}},
      {Wizard::kRegulationTuning,
       u"regulationTuning",
       IDS_FUNCTION_REGULATION_TUNING,
       u"Regulation Tuning",
       u"Regulation Tuning Access",
       kFunctionRegulationTuning,
       {kStateAdjusted}},
      {Wizard::kFirmwareUpdate,
       u"firmwareUpdateWizard",
       IDS_FUNCTION_FIRMWARE_UPDATE,
       u"Firmware Update",
       u"",
       kFunctionFirmwareUpdate,
       {kStateNotAdjusted, kStateAdjustmentPending, kStateAdjusted}},
      {Wizard::kDiagnostics,
       u"diagnostics",
       IDS_FUNCTION_DIAGNOSTICS,
       u"Diagnostics",
       u"",
       kFunctionDiagnostics,
       {kStateAdjusted}},
  };
  return *std::find_if(std::begin(kWizards), std::end(kWizards),
                       [&](const SWizardDefinition& definition) { return definition.wizard == wizard; });
}

}  // namespace

// The synchronous handling comes after Reset, which would otherwise remove it again. SetHasGui
// marks the function as one that opens a window.
CDtmWizardFunctionImpl::CDtmWizardFunctionImpl(IWizardManager::Wizard wizard, korvel::system::Clock& clock)
    : m_Wizard(wizard) {
  Reset();
  const SWizardDefinition& definition = WizardDefinition(wizard);
  SetName(definition.name);
  SetLabel(Label(definition.label, definition.fallback));
  SetHelp(definition.help);
  AddUsableStates(definition.usableStates);
  SetFunctionId(definition.functionId);
  SetHasGui(true);
  CreateSynchronousHandling(clock);
}

bool CDtmWizardFunctionImpl::StartApplication(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& windowTitle) {
  // A wizard without its sheet does not start, so that the frame tells the user it could not be carried
  // out instead of taking it for one that ran.
  if (m_pTarget == nullptr || !m_pTarget->HasWizard(m_Wizard)) return false;
  // A second start during a run is refused by RunModal. The wizard's own result does not reach the
  // caller.
  return RunModal(invokeId, [&] { return m_pTarget->RunWizard(m_Wizard, windowTitle); });
}

// The test avoids reporting an end for a function that is not running, for instance when the frame
// closes one that has already finished. The answer is true in both cases.
bool CDtmWizardFunctionImpl::ExitApplication(bool /*flag*/) {
  if (IsRunning()) FinishFunction();
  return true;
}

// --- CDtmControlFunctionImpl --------------------------------------------------------------------------------

namespace {

struct SControlDefinition {
  CDtmControlFunctionImpl::Control control;
  const char16_t* name;
  UINT label;
  const char16_t* fallback;
  const char16_t* help;
  LONG functionId;
  // Points to a CLSID defined elsewhere; the constructor turns it into text.
  const CLSID* clsid;
  const char16_t* progId;
};

// As with the wizards, a control value without a row must not be passed in, since the search
// result is used untested.
const SControlDefinition& ControlDefinition(CDtmControlFunctionImpl::Control control) {
  using Control = CDtmControlFunctionImpl::Control;
  static const SControlDefinition kControls[] = {
      {Control::kControllerMonitor, u"controllerMonitor", IDS_FUNCTION_CONTROLLER_MONITOR, u"Controller Monitor",
       u"Controller Monitor Access", kFunctionControllerMonitor, &CLSID_ControllerMonitorCtrl,
       kProgIdControllerMonitorCtrl},
      {Control::kParameterDictionary, u"parameterDictionary", IDS_FUNCTION_PARAMETERS, u"Parameters",
       u"Parameter Dictionary Access", kFunctionParameterDictionary, &CLSID_ParameterDictionaryCtrl,
       kProgIdParameterDictionaryCtrl},
      {Control::kDataRecorder, u"dataRecorder", IDS_FUNCTION_DATA_RECORDER, u"Data Recorder", u"Data Recorder Access",
       kFunctionDataRecorder, &CLSID_DataRecorderCtrl, kProgIdDataRecorderCtrl},
  };
  return *std::find_if(std::begin(kControls), std::end(kControls),
                       [&](const SControlDefinition& definition) { return definition.control == control; });
}

}  // namespace

// The control is described by its CLSID and ProgID, which are kept as text for the two getters
// below.
CDtmControlFunctionImpl::CDtmControlFunctionImpl(Control control) : m_Control(control) {
  Reset();
  const SControlDefinition& definition = ControlDefinition(control);
  SetName(definition.name);
  SetLabel(Label(definition.label, definition.fallback));
  SetHelp(definition.help);
  // The pending state is left out, so the controls are not supported while an adjustment is
  // waiting.
  AddUsableStates({kStateNotAdjusted, kStateSoftwareNotCompatible, kStateAdjusted});
  SetFunctionId(definition.functionId);
  SetOffline(true);
  SetHasGui(true);
  m_sClsid = CStdStr<WCHAR>(korvel::com::GuidToString(*definition.clsid).c_str());
  m_sProgId = definition.progId;
}

bool CDtmControlFunctionImpl::GetActiveXGuid(CStdStr<WCHAR>* guid) const {
  if (guid == nullptr) return false;
  *guid = m_sClsid;
  return true;
}

bool CDtmControlFunctionImpl::GetActiveXProgId(CStdStr<WCHAR>* progId) const {
  if (progId == nullptr) return false;
  *progId = m_sProgId;
  return true;
}

// Only the data recorder has a minimum; a version equal to it is accepted. For the other controls
// *minimum is not written, so the caller should preset it.
bool CDtmControlFunctionImpl::IsVersionSupported(WORD version, WORD* minimum) const {
  if (m_Control != Control::kDataRecorder) return true;
  if (minimum != nullptr) *minimum = kDataRecorderMinimumVersion;
  return version >= kDataRecorderMinimumVersion;
}

// --- CDtmConfigurationImpl ----------------------------------------------------------------------------------

CDtmConfigurationImpl::CDtmConfigurationImpl(korvel::system::Clock& clock) {
  // Runs before the definition, the id and the handling are set, all of which it would wipe.
  Reset();
  SStandardFunctionDefinition definition;
  definition.name = Label(IDS_FUNCTION_ABOUT, u"About Vantra Controller");
  definition.help = Label(IDS_FUNCTION_PROPERTIES, u"Vantra Properties");
  SetDefinition(definition);
  FillSupportedValues();
  SetFunctionId(kFunctionConfiguration);
  CreateSynchronousHandling(clock);
}

// The path is fetched at once, so it is known before the dialog is first opened.
void CDtmConfigurationImpl::SetDeviceType(CDtmFunctionTarget* target) {
  m_pTarget = target;
  RefreshFirmwareFile();
}

// If there is no target or it has no path to give, the last known path stays.
void CDtmConfigurationImpl::RefreshFirmwareFile() {
  CStdStr<WCHAR> path;
  if (m_pTarget != nullptr && m_pTarget->GetFirmwareFilePath(&path)) m_sFirmwareFile = path;
}

// Returns true even if the user changes nothing; false means there is no target or the function is
// already running.
bool CDtmConfigurationImpl::StartApplication(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& /*windowTitle*/) {
  if (m_pTarget == nullptr || IsRunning()) return false;
  m_sInvokeId = invokeId;
  // Renews the path before the dialog, so that the comparison below measures the choice against
  // the target's current file and not an old one.
  RefreshFirmwareFile();
  CStdStr<WCHAR> chosen = m_sFirmwareFile;
  // The package is registered only if the dialog was accepted and the path changed; confirming the
  // same file does nothing. m_sFirmwareFile is not set here but picks up the target's path at the
  // next refresh.
  if (m_pTarget->ShowFirmwareProperties(this, &chosen) && chosen != m_sFirmwareFile) {
    m_pTarget->RegisterFirmwarePackage(chosen);
  }
  FinishFunction();
  return true;
}

// Finishing only while running keeps the end from being reported twice when the dialog has already
// closed.
bool CDtmConfigurationImpl::ExitApplication(bool /*flag*/) {
  if (IsRunning()) FinishFunction();
  return true;
}
