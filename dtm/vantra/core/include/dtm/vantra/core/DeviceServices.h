#pragma once
// What the device type uses of the configuration side of the device DTM (the device addressing, the named
// device parameters, the wizards): small interfaces, implemented where those subsystems live. Until they
// are given, the device type works without them and answers as the operations say.
#include <cstdint>

#include "common/StdString.h"
#include "platform/com/oleauto.h"

// The node id to address the controller with.
class CDeviceAddressing {
 public:
  virtual ~CDeviceAddressing() = default;
  // The one-byte node id for an addressing mode (0: the addressing's stored mode).
  virtual BYTE GetNodeId(DWORD mode) = 0;
  // The node-id check before a command: false when the addressing is not set up or the user declines a
  // newly detected node id (asked only with `ask`).
  virtual bool CheckNodeId(bool ask) = 0;
  // Re-reads its settings.
  virtual bool Update() = 0;
};

// The DTM's named device parameters, each bound to an object of the controller.
class CDeviceParameterManager {
 public:
  virtual ~CDeviceParameterManager() = default;
  virtual void Clear() = 0;
  // Adds an entry when the name is new.
  virtual bool Register(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT& initial) = 0;
  // True for an unknown name.
  virtual bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) = 0;
  virtual bool RestoreDeviceParameter(const CStdStr<WCHAR>& name) = 0;
  virtual bool GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) = 0;
  virtual bool SaveDeviceParameters() = 0;
  virtual bool ActivateDeviceParameters() = 0;
  // The user's parameter file written to the controller / the controller's parameters read into the DTM.
  virtual bool DownloadParameters() { return false; }
  virtual bool UploadParameters() { return false; }
};

// The device wizards; the startup wizard takes a preset handed over by the frame's first-start wizard.
class CWizardManager {
 public:
  enum class Wizard { kStartup, kRegulationTuning, kFirmwareUpdate, kDiagnostics };
  virtual ~CWizardManager() = default;
  // Runs a wizard modally with the window title as its caption; its result.
  virtual bool RunWizard(Wizard /*wizard*/, const CStdStr<WCHAR>& /*windowTitle*/) { return false; }
  virtual bool SetRemoteControlData(const CStdStr<WCHAR>& text, WORD value1, WORD value2,
                                    const std::uint32_t (&values)[7]) = 0;
};

class CXmlReader;

// The configuration manager's part of the DTM's stored data set: its parameter filters ("ParameterFilters")
// and the selected filter ("SelectedParameterFilter"), written into and read from the device type's
// settings element after the private parameters.
class CConfigurationSettings {
 public:
  virtual ~CConfigurationSettings() = default;
  virtual bool WriteSettings(CXmlReader* writer) = 0;
  virtual bool ReadSettings(CXmlReader* reader) = 0;
};
