#pragma once
// What the first-start wizard asks of the frame's controller manager: the known controllers of a kind
// (0 both lists, 1 controllers on a cable, 2 virtual controllers), a scan, the online controller's
// connection, its version words and the firmware pool's adjustment, and the hand-over to the active device
// DTM's own startup wizard. The framework gives an implementation over its controller manager.
//
// ScanControllers, GetControllerNames and IsAdjustmentDone are called from the wizard's worker threads
// beside the user-interface thread; an implementation makes them safe for that. Everything else is called
// on the user-interface thread.
#include <string>
#include <vector>

#include "frame/hosting/DeviceDtmCalls.h"

class IWizardControllers {
 public:
  // The index of the online controller; false when no controller is online.
  virtual bool GetOnlineControllerIndex(int& index) = 0;
  // The names of a kind in the manager's order, controllers on a cable first for kind 0.
  virtual bool GetControllerNames(std::vector<std::u16string>& names, int kind) = 0;
  // Scans for the controllers of kind 1 or 2 and refreshes that list; false when the scan failed.
  virtual bool ScanControllers(int kind) = 0;
  // Makes the named controller the online one (the project is fitted to it); false when that fails.
  virtual bool SelectControllerByName(const std::u16string& name) = 0;
  // Whether the online controller's device DTM is online.
  virtual bool IsOnlineControllerConnected() = 0;
  // Takes the online controller's device DTM online, without any message to the user.
  virtual bool ConnectOnlineController() = 0;
  // Whether the firmware pool has finished the application adjustment of the connected controller.
  virtual bool IsAdjustmentDone() = 0;
  // Whether the online controller reported non-zero software and hardware version words.
  virtual bool HasActiveControllerVersion() = 0;
  // Calls the startup wizard of the project's active device DTM (IWizardRemoteControl) and returns when
  // it ends; false without active device item or when the call fails.
  virtual bool RunDeviceWizard(const SRemoteWizardRun& run) = 0;
  // Drops the online controller.
  virtual void ClearOnlineController() = 0;
  // Tells the manager's observers that the lists or the online controller changed.
  virtual void NotifyObservers() = 0;
  // The user took a virtual controller online: the starts to come search for virtual controllers too (the
  // option VirtualController/ScanVirtualControllers), so that they find the same controller again.
  virtual void KeepVirtualControllers() {}

 protected:
  ~IWizardControllers() = default;
};
