#pragma once
// The device DTM's wizards as its functions start them: the startup wizard, and the regulation tuning,
// diagnostics and firmware update sheets, each built for one call, attached to the device type and run
// modally. The manager keeps the run the frame's first-start wizard hands over until the next startup
// wizard takes it, and reports its step of the application adjustment (it has nothing to reload).
#include <string>

#include "dtm/vantra/core/DeviceServices.h"

namespace korvel::dtm_vantra {

// How the module runs the wizards whose sheets live in libraries of their own: a runner builds the sheet with
// the caption, attaches the device type and, when that succeeds, runs it; its answer is the attach's. A
// runner left out makes its function answer false without a window.
struct SWizardSheets {
  bool (*regulationTuning)(CDtmVantraDeviceTypeImpl& owner, const CStdStr<WCHAR>& caption) = nullptr;
  bool (*diagnostics)(CDtmVantraDeviceTypeImpl& owner, const CStdStr<WCHAR>& caption) = nullptr;
  bool (*firmwareUpdate)(CDtmVantraDeviceTypeImpl& owner, const CStdStr<WCHAR>& caption) = nullptr;
};
// The runners every manager uses from now on; the previous ones are returned.
SWizardSheets SetWizardSheets(const SWizardSheets& sheets);

class CWizardManager : public IWizardManager, public CAdjustableClass {
 public:
  explicit CWizardManager(CDtmVantraDeviceTypeImpl* owner) : m_pOwner(owner) {}

  bool RunWizard(Wizard wizard, const CStdStr<WCHAR>& windowTitle) override;
  bool HasWizard(Wizard wizard) const override;
  bool SetRemoteControlData(const SRemoteWizardData& data) override;
  // The step's texts on the progress dialog ("Adjust Wizards ...", no status, range 0 to 100 at 0); without a
  // dialog nothing is posted. Always true: the step never stops an adjustment.
  bool Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) override;

  // The startup wizard, with the pending remote run when there is one; the pending run is gone afterwards,
  // whatever the outcome. The attach's answer.
  bool RunStartupWizard(const CStdStr<WCHAR>& caption);
  bool IsRemotePending() const { return m_bRemotePending; }
  const SRemoteWizardData& GetRemoteData() const { return m_Remote; }

 private:
  bool RunSheet(bool (*runner)(CDtmVantraDeviceTypeImpl&, const CStdStr<WCHAR>&), const CStdStr<WCHAR>& caption);

  CDtmVantraDeviceTypeImpl* m_pOwner;
  bool m_bRemotePending = false;
  SRemoteWizardData m_Remote;
};

// The factory the module installs: the device views' objects and this wizard manager.
CDeviceServicesFactory& ModuleServicesFactory();

}  // namespace korvel::dtm_vantra
