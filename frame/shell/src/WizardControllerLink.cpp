/*
 * Gives the wizards access to the controller manager, mostly by passing calls straight on. Where a
 * plain call would not be enough, it adds checks: selecting and connecting succeed only if the
 * manager afterwards reports the expected state. It also starts a device wizard on the active
 * device and switches on an option.
 */
#include "WizardControllerLink.h"

#include "fdt/items/NetworkDtmItem.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "frame/options/OptionsProvider.h"

bool CWizardControllerLink::GetOnlineControllerIndex(int& index) {
  return m_Controllers.GetOnlineControllerIndex(index);
}

bool CWizardControllerLink::GetControllerNames(std::vector<std::u16string>& names, int kind) {
  std::vector<CStdStr<WCHAR>> found;
  const bool listed = m_Controllers.GetControllerNames(found, kind);
  // The names are converted into the caller's string type. The caller's list is replaced even when
  // the result is false.
  names.assign(found.begin(), found.end());
  return listed;
}

bool CWizardControllerLink::ScanControllers(int kind) { return m_Controllers.ScanControllers(kind); }

bool CWizardControllerLink::SelectControllerByName(const std::u16string& name) {
  // Only a known name: the manager would otherwise fall back to its first controller.
  return m_Controllers.FindController(name) != nullptr && m_Controllers.SelectControllerByName(name) &&
         m_Controllers.GetOnlineController() != nullptr;
}

bool CWizardControllerLink::IsOnlineControllerConnected() { return m_Controllers.IsOnlineControllerConnected(); }

bool CWizardControllerLink::ConnectOnlineController() {
  // A successful Connect alone is not enough; the controller must also report itself connected.
  return m_Controllers.Connect() && m_Controllers.IsOnlineControllerConnected();
}

bool CWizardControllerLink::IsAdjustmentDone() { return m_Controllers.IsFirmwareAdjusted(); }

bool CWizardControllerLink::HasActiveControllerVersion() { return m_Controllers.HasActiveControllerVersion(); }

bool CWizardControllerLink::RunDeviceWizard(const SRemoteWizardRun& run) {
  CNetworkDtmItem* device = nullptr;
  // The wrapper is tested after the device is found, as a device may lack one; either case gives
  // false.
  if (!m_Controllers.GetActiveDeviceItem(device) || device->GetDtmWrapper() == nullptr) return false;
  return RemoteControlWizard(*device->GetDtmWrapper(), run);
}

void CWizardControllerLink::ClearOnlineController() { m_Controllers.ClearOnlineController(); }

void CWizardControllerLink::NotifyObservers() { m_Controllers.NotifyObservers(); }

void CWizardControllerLink::KeepVirtualControllers() {
  // The provider is fetched at each call. With no getter set, or a null provider, the option stays
  // unchanged.
  COptionsProvider* options = m_Options ? m_Options() : nullptr;
  if (options != nullptr) {
    options->SetBooleanOption(OptionKeyTable::VirtualController::kGroup,
                              OptionKeyTable::VirtualController::kScanVirtualControllers, true);
  }
}
