#pragma once
// The search and dialog operations of the virtual device communication model, written once over any
// manager with the virtual command set manager's operations: the model's operations forward to these
// with its manager and its time-out holder (any object with a time-out member m_dTimeout, in ms).
// Each refuses, without a dialog, what it cannot run: no manager, no probe, no holder, a null handle
// pointer, or no dialog service in the module.
#include "comm/virtual_search/SearchManagerAccess.h"
#include "comm/virtual_search/VirtualDialogService.h"

namespace korvel::comm {

// The in/out form: the search starts from *handle and leaves the handle it found (or re-opened) there.
// The interface and port levels are always searched.
template <typename Manager>
bool SearchCommunicationInOut(Manager* manager, std::uint32_t* handle, const CCommandRoot* probe,
                              const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                              const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack, std::uint32_t mode) {
  CVirtualDialogService* dialogs = GetVirtualDialogService();
  if (manager == nullptr || handle == nullptr || probe == nullptr || dialogs == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  std::uint32_t found = 0;
  const bool result = dialogs->SearchCommunication(&access, *handle, probe, searchText, virtualDevice, device, stack,
                                                   CStdStr<WCHAR>(), CStdStr<WCHAR>(), &found, mode);
  *handle = found;
  return result;
}

template <typename Manager>
bool SearchCommunicationFrom(Manager* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                             const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                             const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                             const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                             std::uint32_t* foundHandle, std::uint32_t mode) {
  CVirtualDialogService* dialogs = GetVirtualDialogService();
  if (manager == nullptr || foundHandle == nullptr || probe == nullptr || dialogs == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  return dialogs->SearchCommunication(&access, startHandle, probe, searchText, virtualDevice, device, stack,
                                      interfaceName, port, foundHandle, mode);
}

template <typename Manager>
bool SearchCommunicationWholeCanIdRangeFrom(Manager* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                                            const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                                            const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                            const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                                            std::uint16_t* nodeId, std::uint32_t* foundHandle, std::uint32_t mode) {
  CVirtualDialogService* dialogs = GetVirtualDialogService();
  if (manager == nullptr || foundHandle == nullptr || probe == nullptr || dialogs == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  return dialogs->SearchCommunicationWholeCanIdRange(&access, startHandle, probe, searchText, virtualDevice, device,
                                                     stack, interfaceName, port, nodeId, foundHandle, mode);
}

template <typename Manager, typename Holder>
bool ShowOpenDeviceDialogFor(Manager* manager, Holder* holder, const NameList& virtualDevices, std::uint32_t* handle,
                             CErrorInfo* error) {
  CVirtualDialogService* dialogs = GetVirtualDialogService();
  if (manager == nullptr || holder == nullptr || handle == nullptr || dialogs == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  *handle = dialogs->OpenDevice(virtualDevices, error, &holder->m_dTimeout, access);
  return *handle != 0;
}

template <typename Manager, typename Holder>
bool ShowOpenSubDeviceDialogFor(bool plc, Manager* manager, Holder* holder, const CStdStr<WCHAR>& virtualDevice,
                                const NameList& names, std::uint32_t gatewayHandle, std::uint32_t* handle,
                                CErrorInfo* error) {
  CVirtualDialogService* dialogs = GetVirtualDialogService();
  if (manager == nullptr || holder == nullptr || handle == nullptr || dialogs == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  *handle = dialogs->OpenSubDevice(plc, gatewayHandle, error, access, virtualDevice, names);
  return *handle != 0;
}

}  // namespace korvel::comm
