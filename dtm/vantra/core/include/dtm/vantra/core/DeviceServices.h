#pragma once
// What the device type uses of the configuration side of the device DTM (the device addressing, the named
// device parameters, the wizards) and the factory through which it gets them: small interfaces, implemented
// where those subsystems live (the device views); the module installs their factory. Without one the device
// type works without them and answers as the operations say.
#include <cstdint>
#include <memory>

#include "common/StdString.h"
#include "dtm/vantra/support/ApplicationAdjustment.h"
#include "platform/com/oleauto.h"

class CDtmFunctionBaseImpl;
class CDtmVantraDeviceTypeImpl;
class CDeviceConfiguration;
class CInputsOutputs;
class CParameterDictionary;

// The node id to address the controller with. It takes part in the application adjustment (with no work
// of its own there).
class IDeviceAddressing : public CAdjustableClass {
 public:
  // The node id of an addressing mode in the low byte: mode 0 is the default mode (2), mode 1 the
  // controller the communication channel reaches directly (0), mode 2 and any other the DTM's private
  // parameter "NodeId" (255 when it cannot be read).
  virtual int GetNodeIdForMode(int mode) = 0;
  // Before the node id goes into the virtual device's layer parameters: true when it may (nothing to
  // change, or changed to 0 with the user's consent when `ask`); false when it cannot be read or the user
  // declines.
  virtual bool CheckNodeIdChange(bool ask) = 0;
};

// The DTM's named device parameters, each bound to an object of the controller, and the parameter file
// transfers.
class IDeviceParameterManager {
 public:
  virtual ~IDeviceParameterManager() = default;
  virtual bool RemoveAllEntries() = 0;
  // Appends an entry; false when one of that name (ignoring case) exists.
  virtual bool AddEntry(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT& value) = 0;
  // True for an unknown name.
  virtual bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) = 0;
  virtual bool RestoreDeviceParameter(const CStdStr<WCHAR>& name) = 0;
  virtual bool GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) = 0;
  virtual bool SaveDeviceParameters() = 0;
  virtual bool ActivateDeviceParameters() = 0;
  // The controller's parameters written into a file the user chooses / a file written into the controller.
  virtual bool UploadParameters() { return false; }
  virtual bool DownloadParameters() { return false; }
  // The wiring overview of the inputs and outputs (null: read from the controller); nonzero when shown.
  virtual int ShowWiringOverview(CParameterDictionary* /*dictionary*/, CInputsOutputs* /*inputsOutputs*/) { return 0; }
};

// A startup wizard run that the frame's first-start wizard hands over. The cells and the window are the
// caller's, in this process, for the length of the call: the outcome cell (2 finished, 1 cancelled, 0 left
// backwards), the four values that get the wizard's rectangle when it closes, and the window to hide while
// the wizard shows.
struct SRemoteWizardData {
  CStdStr<WCHAR> text;
  WORD stepOffset = 0;
  WORD secondStep = 0;
  LONG* result = nullptr;
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  LONG* rectangleBack = nullptr;
  ULONG_PTR windowToHide = 0;
};

// The device wizards; the startup wizard takes a run handed over by the frame's first-start wizard.
class IWizardManager {
 public:
  enum class Wizard { kStartup, kRegulationTuning, kFirmwareUpdate, kDiagnostics };
  virtual ~IWizardManager() = default;
  // Runs a wizard modally with the window title as its caption; its result.
  virtual bool RunWizard(Wizard /*wizard*/, const CStdStr<WCHAR>& /*windowTitle*/) { return false; }
  // Whether the wizard can be run at all: a wizard this DTM has no sheet for is not started.
  virtual bool HasWizard(Wizard /*wizard*/) const { return false; }
  // Kept for the next startup wizard run, which takes it; a second request replaces the first.
  virtual bool SetRemoteControlData(const SRemoteWizardData& data) = 0;
};

class CXmlReader;

// The configuration manager's part of the DTM's stored data set: its parameter filters ("ParameterFilters")
// and the selected filter ("SelectedParameterFilter"), written below and read from the device type's
// settings element after the private parameters.
class CConfigurationSettings {
 public:
  virtual ~CConfigurationSettings() = default;
  virtual bool SaveParameterFilters(CXmlReader* writer) = 0;
  virtual bool LoadParameterFilters(CXmlReader* reader) = 0;
};

// Makes the configuration side's objects of one device type, which owns them; each may answer null (the
// device type then does without).
class CDeviceServicesFactory {
 public:
  virtual ~CDeviceServicesFactory() = default;
  virtual std::unique_ptr<IDeviceAddressing> CreateDeviceAddressing(CDtmVantraDeviceTypeImpl& owner) = 0;
  virtual std::unique_ptr<CDeviceConfiguration> CreateConfigurationManager(CDtmVantraDeviceTypeImpl& owner) = 0;
  virtual std::unique_ptr<IDeviceParameterManager> CreateDeviceParameterManager(CDtmVantraDeviceTypeImpl& owner) = 0;
  virtual std::unique_ptr<IWizardManager> CreateWizardManager(CDtmVantraDeviceTypeImpl& /*owner*/) { return nullptr; }
  // The properties view over the device type, opened on the topic of `path` and run modally; true when the
  // user closed it with OK. False without the view.
  virtual bool RunPropertiesView(CDtmVantraDeviceTypeImpl& /*owner*/, const CStdStr<WCHAR>& /*path*/) { return false; }
  // The configuration function's dialog for `owner`: `path` the package in, the chosen one out; true when
  // the user confirmed it.
  virtual bool ShowFirmwareProperties(CDtmVantraDeviceTypeImpl& /*owner*/, CDtmFunctionBaseImpl* /*function*/,
                                      CStdStr<WCHAR>* /*path*/) {
    return false;
  }
};

namespace korvel::dtm_vantra {
// The factory every device type made afterwards takes its objects from (the module installs the views';
// null: none); the previous one is returned. It must outlive its installation.
CDeviceServicesFactory* SetDeviceServicesFactory(CDeviceServicesFactory* factory);
CDeviceServicesFactory* GetDeviceServicesFactory();
}  // namespace korvel::dtm_vantra
