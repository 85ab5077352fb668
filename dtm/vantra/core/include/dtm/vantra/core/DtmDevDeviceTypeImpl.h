#pragma once
// What every device DTM's device type adds to the FDT library's before it runs one of its functions: the
// check that the controller is connected (or the function usable without it), the firmware record of the
// adjusted firmware (an empty one at this layer), and the request that marks the frame's project as modified.
#include "dtm/core/DeviceTypeImpl.h"

class CFirmwareInfo;

// What a function of a device DTM tells the checks that run before it: its label for the user and whether it
// may be used while the controller is not connected. A function without it has its name for a label and is
// usable offline only when it is a control (it names the class of one), as the device DTM's controls are.
class IDeviceFunctionChecks {
 public:
  virtual ~IDeviceFunctionChecks() = default;
  virtual CStdStr<WCHAR> GetLabel() const = 0;
  virtual bool IsUsableOffline() const = 0;
};

class CDtmDevDeviceTypeImpl : public CDtmDeviceTypeImpl {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  CDtmDevDeviceTypeImpl() = default;

  // False for a null function or without the DTM implementation. True while the DTM is connected to its
  // channel, or for a function usable offline. Otherwise false, with `show` after the error message that
  // names the function's label and asks to connect the controller driver.
  virtual bool CheckConnection(CDtmFunctionBaseImpl* function, bool show);
  // Before a function runs at the frame's request: the connection check, with its message when asked.
  bool CheckFunction(CDtmFunctionBaseImpl* function, bool messages) override;
  // The record of the adjusted firmware: cleared here (no firmware); true. False for a null record.
  virtual bool GetFirmwareInfo(CFirmwareInfo* info);

  // Asks the frame's project (its IProject) to count as modified: true when the frame accepted, false without
  // container or project.
  bool SetProjectModified();
};
