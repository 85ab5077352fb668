// The device type's functions: the list it hands to the frame and the operations the functions run.
#include "dtm/core/ContainerWrapper.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/FunctionResources.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"

namespace {

using Wizard = IWizardManager::Wizard;

// Whether a function of the group or below it runs an invocation.
bool AnyRunning(const CDtmFunctionsImpl& group) {
  for (const auto& member : group.GetMembers()) {
    if (member->IsRunning()) return true;
    const auto* subgroup = dynamic_cast<const CDtmFunctionsImpl*>(member.get());
    if (subgroup != nullptr && AnyRunning(*subgroup)) return true;
  }
  return false;
}

CDtmFunctionsImpl* Group(CDtmFunctionsImpl* root, const char16_t* name) {
  return root ? dynamic_cast<CDtmFunctionsImpl*>(root->FindGroupByName(name)) : nullptr;
}

}  // namespace

bool CDtmVantraDeviceTypeImpl::IsFunctionRunning() const { return m_pFunctionsRoot && AnyRunning(*m_pFunctionsRoot); }

bool CDtmVantraDeviceTypeImpl::CreateDtmFunctions() {
  if (IsFunctionRunning()) return false;
  BuildFunctions();
  CDtmFunctionsImpl* functions = m_pFunctionsRoot.get();
  CDtmFunctionsImpl* tools = Group(functions, u"tools");
  CDtmFunctionsImpl* wizards = Group(functions, u"wizards");
  if (tools == nullptr || wizards == nullptr) return false;

  auto* configuration = new CDtmConfigurationImpl(*m_pFunctionClock);
  configuration->SetDeviceType(this);
  functions->Add(configuration);
  using Operation = CDtmImmediateFunctionImpl::Operation;
  for (Operation operation :
       {Operation::kSaveParameters, Operation::kRestoreDefaultParameters, Operation::kRestoreFactoryDefaultParameters,
        Operation::kClearErrors, Operation::kWiringOverview, Operation::kDownloadParameters,
        Operation::kUploadParameters, Operation::kProperties}) {
    auto* function = new CDtmImmediateFunctionImpl(operation);
    function->SetTarget(this);
    functions->Add(function);
  }

  using Control = CDtmControlFunctionImpl::Control;
  static constexpr struct {
    Control control;
    LONG helpId;
  } kControls[] = {{Control::kControllerMonitor, 0x20020000},
                   {Control::kParameterDictionary, 0x20010000},
                   {Control::kDataRecorder, 0x20030000}};
  for (const auto& entry : kControls) {
    auto* function = new CDtmControlFunctionImpl(entry.control);
    function->SetHelpId(entry.helpId);
    tools->Add(function);
  }

  static constexpr struct {
    Wizard wizard;
    LONG helpId;
    int icon;
  } kWizards[] = {{Wizard::kStartup, 0x30010000, IDI_FUNCTION_STARTUP_WIZARD},
                  {Wizard::kRegulationTuning, 0x30020000, IDI_FUNCTION_REGULATION_TUNING},
                  {Wizard::kFirmwareUpdate, 0x30030000, IDI_FUNCTION_FIRMWARE_UPDATE},
                  {Wizard::kDiagnostics, 0x30040000, IDI_FUNCTION_DIAGNOSTICS}};
  for (const auto& entry : kWizards) {
    auto* function = new CDtmWizardFunctionImpl(entry.wizard, *m_pFunctionClock);
    function->SetTarget(m_pWizardManager.get());
    function->SetHelpId(entry.helpId);
    function->SetIconId(entry.icon);
    wizards->Add(function);
  }
  functions->SetContainer(m_pContainer);
  return true;
}

bool CDtmVantraDeviceTypeImpl::GetFunctions(const CStdStr<WCHAR>& operationPhase, BSTR* functions) {
  CreateDtmFunctions();
  return CDtmDeviceTypeImpl::GetFunctions(operationPhase, functions);
}

void CDtmVantraDeviceTypeImpl::SetFunctionClock(korvel::system::Clock& clock) {
  m_pFunctionClock = &clock;
  CreateDtmFunctions();
}

void CDtmVantraDeviceTypeImpl::SetWizardManager(std::unique_ptr<IWizardManager> manager) {
  m_pWizardManager = std::move(manager);
  CDtmFunctionsImpl* wizards = Group(m_pFunctionsRoot.get(), u"wizards");
  if (wizards == nullptr) return;
  for (const auto& member : wizards->GetMembers()) {
    if (auto* wizard = dynamic_cast<CDtmWizardFunctionImpl*>(member.get())) wizard->SetTarget(m_pWizardManager.get());
  }
}

// --- the functions' operations ---------------------------------------------------------------------------------

// The functions ask the user (the messages shown) and pass the device's error code to the failure's text.
bool CDtmVantraDeviceTypeImpl::SaveAllParameters(bool ask) {
  DWORD errorCode = 0;
  return SaveAllParameters(ask, &errorCode);
}

bool CDtmVantraDeviceTypeImpl::RestoreDefaultParameters(bool ask) {
  DWORD errorCode = 0;
  return RestoreDefaultParameters(ask, &errorCode);
}

bool CDtmVantraDeviceTypeImpl::RestoreFactoryDefaultParameters(bool ask) {
  DWORD errorCode = 0;
  return RestoreFactoryDefaultParameters(ask, &errorCode);
}

bool CDtmVantraDeviceTypeImpl::ClearErrors() {
  DWORD errorCode = 0;
  return FaultReset(&errorCode);
}

// The device parameter manager shows the wiring overview; the model reads the inputs and outputs itself.
bool CDtmVantraDeviceTypeImpl::ShowWiringOverview() {
  return m_pDeviceParameters && m_pDeviceParameters->ShowWiringOverview(nullptr, nullptr) != 0;
}

// The properties view belongs to the configuration side's views, which the module's factory makes.
bool CDtmVantraDeviceTypeImpl::ShowPropertiesDialog(const CStdStr<WCHAR>& page) {
  CDeviceServicesFactory* factory = korvel::dtm_vantra::GetDeviceServicesFactory();
  return factory != nullptr && factory->RunPropertiesView(*this, page);
}

void CDtmVantraDeviceTypeImpl::ShowWaitCursor(bool show) {
  if (m_WaitCursor) {
    m_WaitCursor(show);
  } else if (korvel::ui::IsUiThread()) {
    // Only where a user interface runs (a headless host has no cursor to show).
    korvel::ui::SetWaitCursorFromAnyThread(show);
  }
}

// The configuration function: the package of the adjusted firmware, the dialog of the views (through the
// module's factory), and the chosen package registered for its firmware's words here and with the frame.
bool CDtmVantraDeviceTypeImpl::GetFirmwareFilePath(CStdStr<WCHAR>* path) {
  CFirmwareInfo current;
  if (path == nullptr || !m_pApplicationAdjustment || !m_pApplicationAdjustment->GetAdjustedFirmwareInfo(&current)) {
    return false;
  }
  *path = current.GetPackagePath();
  return true;
}

bool CDtmVantraDeviceTypeImpl::ShowFirmwareProperties(CDtmFunctionBaseImpl* function, CStdStr<WCHAR>* path) {
  CDeviceServicesFactory* factory = korvel::dtm_vantra::GetDeviceServicesFactory();
  return factory != nullptr && path != nullptr && factory->ShowFirmwareProperties(*this, function, path);
}

bool CDtmVantraDeviceTypeImpl::RegisterFirmwarePackage(const CStdStr<WCHAR>& path) {
  if (!m_pApplicationAdjustment) return false;
  WORD words[4] = {0, 0, 0, 0};
  if (!m_pApplicationAdjustment->GetPackageVersion(path, &words[0], &words[1], &words[2], &words[3]) ||
      !m_pApplicationAdjustment->AddVersionFile(words[0], words[1], words[2], words[3], path)) {
    return false;
  }
  CFirmwareInfo record = CFirmwareInfo::OfVersions(words[0], words[1], words[2], words[3]);
  record.SetPackagePath(path);
  if (m_pAdjustmentServices) m_pAdjustmentServices->AddPoolVersionFile(record);
  return true;
}
