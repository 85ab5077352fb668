#include "dtm/vantra/views/properties/WizardManager.h"

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/startup/StartupWizardSheet.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "dtm/vantra/views/device/DeviceViewsFactory.h"
#include "dtm/vantra/views/host/HostResources.h"
#include "dtm/vantra/views/properties/PropertiesManager.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"

namespace korvel::dtm_vantra {

namespace {

SWizardSheets& Sheets() {
  static SWizardSheets sheets;
  return sheets;
}

// The device views' objects with the wizard manager.
class CModuleServicesFactory : public CDeviceViewsFactory {
 public:
  std::unique_ptr<IWizardManager> CreateWizardManager(CDtmVantraDeviceTypeImpl& owner) override {
    return std::make_unique<CWizardManager>(&owner);
  }
  bool RunPropertiesView(CDtmVantraDeviceTypeImpl& owner, const CStdStr<WCHAR>& path) override {
    return korvel::dtm_vantra::RunPropertiesView(owner, std::u16string(path.c_str()));
  }
};

}  // namespace

SWizardSheets SetWizardSheets(const SWizardSheets& sheets) {
  const SWizardSheets previous = Sheets();
  Sheets() = sheets;
  return previous;
}

CDeviceServicesFactory& ModuleServicesFactory() {
  static CModuleServicesFactory factory;
  return factory;
}

bool CWizardManager::RunWizard(Wizard wizard, const CStdStr<WCHAR>& windowTitle) {
  using Row = korvel::DispatchRow<Wizard, bool (*)(CWizardManager&, const CStdStr<WCHAR>&)>;
  static constexpr auto kWizards = korvel::DispatchTableOf<Row>({
      {Wizard::kStartup,
       [](CWizardManager& manager, const CStdStr<WCHAR>& caption) { return manager.RunStartupWizard(caption); }},
      {Wizard::kRegulationTuning,
       [](CWizardManager& manager, const CStdStr<WCHAR>& caption) {
         return manager.RunSheet(Sheets().regulationTuning, caption);
       }},
      {Wizard::kFirmwareUpdate,
       [](CWizardManager& manager, const CStdStr<WCHAR>& caption) {
         return manager.RunSheet(Sheets().firmwareUpdate, caption);
       }},
      {Wizard::kDiagnostics,
       [](CWizardManager& manager, const CStdStr<WCHAR>& caption) {
         return manager.RunSheet(Sheets().diagnostics, caption);
       }},
  });
  return korvel::Dispatch(kWizards.Rows(), wizard, *this, windowTitle);
}

bool CWizardManager::HasWizard(Wizard wizard) const {
  switch (wizard) {
    case Wizard::kStartup: return true;
    case Wizard::kRegulationTuning: return Sheets().regulationTuning != nullptr;
    case Wizard::kFirmwareUpdate: return Sheets().firmwareUpdate != nullptr;
    case Wizard::kDiagnostics: return Sheets().diagnostics != nullptr;
  }
  return false;
}

bool CWizardManager::RunSheet(bool (*runner)(CDtmVantraDeviceTypeImpl&, const CStdStr<WCHAR>&),
                              const CStdStr<WCHAR>& caption) {
  return runner != nullptr && m_pOwner != nullptr && runner(*m_pOwner, caption);
}

bool CWizardManager::SetRemoteControlData(const SRemoteWizardData& data) {
  m_Remote = data;
  m_bRemotePending = true;
  return true;
}

bool CWizardManager::RunStartupWizard(const CStdStr<WCHAR>& caption) {
  CStartupWizardSheet sheet(std::u16string(caption.c_str()));
  if (m_bRemotePending) {
    StartupRemoteRun run;
    run.stepOffset = m_Remote.stepOffset;
    run.secondStep = m_Remote.secondStep;
    run.result = m_Remote.result;
    run.rectangle = RECT{m_Remote.left, m_Remote.top, m_Remote.right, m_Remote.bottom};
    run.rectangleBack = m_Remote.rectangleBack;
    run.windowToHide = reinterpret_cast<HWND>(m_Remote.windowToHide);
    sheet.SetRemoteControlData(run);
  }
  const bool attached = sheet.AttachDeviceType(m_pOwner);
  if (attached) {
    sheet.SetWizardMode();
    sheet.DoModal();
  }
  // The run's cells belong to the call that handed them over: none outlives this run.
  m_bRemotePending = false;
  const LONG left = m_Remote.left, top = m_Remote.top, right = m_Remote.right, bottom = m_Remote.bottom;
  m_Remote = SRemoteWizardData();
  m_Remote.left = left;
  m_Remote.top = top;
  m_Remote.right = right;
  m_Remote.bottom = bottom;
  return attached;
}

bool CWizardManager::Adjust(const CFirmwareInfo& /*firmware*/, CProgressDlg* progress) {
  // An adjustment without a dialog (a quiet one) has nothing to be told; a false here would stop it.
  if (progress == nullptr) return true;
  std::u16string text;
  korvel::resources::LoadString(IDS_WIZARDS_ADJUST, text);
  progress->SetStepText(text);
  const HWND window = progress->GetSafeHwnd();
  ::PostMessage(window, WM_PROGRESS_HEADING, 0, 0);
  progress->SetProcessingText(std::u16string());
  ::PostMessage(window, WM_PROGRESS_STATUS, 0, 0);
  ::PostMessage(window, WM_PROGRESS_RANGE, 0, 100);
  ::PostMessage(window, WM_PROGRESS_POS, 0, 0);
  return true;
}

}  // namespace korvel::dtm_vantra
