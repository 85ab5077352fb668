#pragma once
// What every device DTM's device type adds to the FDT library's before it runs one of its functions: the
// check that the controller is connected (or the function usable without it), the checks of the application
// adjustment (the function usable in its state, the adjusted firmware recent enough for it), the firmware
// record of the adjusted firmware (an empty one at this layer), the DTM's own version against the firmware's
// minimum, and the request that marks the frame's project as modified.
#include <cstdint>
#include <vector>

#include "dtm/core/DeviceTypeImpl.h"

class CDtmApplicationAdjustment;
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
  // Through the application adjustment: the function usable in its state (with the adjustment's message
  // when `show`). False without adjustment; a function that tells the adjustment nothing of itself is usable.
  virtual bool CheckUsable(CDtmFunctionBaseImpl* function, bool show);
  // Through the application adjustment: in the adjusted state the function works with the adjusted software
  // version; `minimum` (may be null) gets the lowest it needs. False without adjustment.
  virtual bool CheckVersion(CDtmFunctionBaseImpl* function, std::uint16_t* minimum, bool show);
  // Before a function runs at the frame's request: the connection check, with its message when asked.
  bool CheckFunction(CDtmFunctionBaseImpl* function, bool messages) override;
  // After the function was found again: the usable-state check, with its message when asked.
  bool PrepareFunction(CDtmFunctionBaseImpl* function, bool messages) override;
  // The device DTM's application adjustment: none at this layer.
  virtual CDtmApplicationAdjustment* GetApplicationAdjustment() const { return nullptr; }
  // The record of the adjusted firmware: cleared here (no firmware); true. False for a null record.
  virtual bool GetFirmwareInfo(CFirmwareInfo* info);

  // With a device type: whether this DTM's version word is at least the adjusted firmware's minimum
  // compatible one. False without device type or firmware record.
  bool IsSoftwareVersionCompatible();
  // The open controls whose function does not work with the adjusted firmware: their labels and the
  // versions they need are appended. True when none fails (also when none is open); false without the DTM
  // implementation or firmware record.
  bool CheckOpenControlsVersions(std::vector<std::uint16_t>* minimums, std::vector<CStdStr<WCHAR>>* labels);

  // Asks the frame's project (its IProject) to count as modified: true when the frame accepted, false without
  // container or project.
  bool SetProjectModified();
};
