#pragma once
// The first-start wizard's view of the frame's controller manager: the lists, one kind scanned at a time,
// the online controller's connection, the firmware pool's adjusted flag (through the manager) and the
// hand-over to the project's active device DTM.
#include <functional>

#include "frame/hosting/ControllerManager.h"
#include "frame/wizard/WizardControllers.h"

class COptionsProvider;

class CWizardControllerLink final : public IWizardControllers {
 public:
  // `options` gives the framework's options provider (null while there is none).
  CWizardControllerLink(CControllerManager& controllers, std::function<COptionsProvider*()> options)
      : m_Controllers(controllers), m_Options(std::move(options)) {}

  bool GetOnlineControllerIndex(int& index) override;
  bool GetControllerNames(std::vector<std::u16string>& names, int kind) override;
  bool ScanControllers(int kind) override;
  bool SelectControllerByName(const std::u16string& name) override;
  bool IsOnlineControllerConnected() override;
  bool ConnectOnlineController() override;
  bool IsAdjustmentDone() override;
  bool HasActiveControllerVersion() override;
  bool RunDeviceWizard(const SRemoteWizardRun& run) override;
  void ClearOnlineController() override;
  void NotifyObservers() override;
  void KeepVirtualControllers() override;

 private:
  CControllerManager& m_Controllers;
  std::function<COptionsProvider*()> m_Options;
};
