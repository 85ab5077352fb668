#pragma once
// The search and dialog operations of the virtual device communication model, written once over any
// manager with the virtual command set manager's operations: the model's operations forward to these
// with its manager and its time-out holder (any object with a time-out member m_dTimeout, in ms).
// Each refuses, without a dialog, what it cannot run: no manager, no probe, no holder, or a null
// handle pointer.
#include <functional>

#include "comm/virtual_search/SearchManagerAccess.h"
#include "comm/virtual_search_ui/OpenDeviceDlg.h"
#include "comm/virtual_search_ui/SearchCommunicationDlg.h"

namespace korvel::comm {

// The in/out form: the search starts from *handle and leaves the handle it found (or re-opened) there.
// The interface and port levels are always searched.
template <typename Manager>
bool SearchCommunicationInOut(Manager* manager, std::uint32_t* handle, const CCommandRoot* probe,
                              const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                              const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack, std::uint32_t mode,
                              const std::function<void()>& settleWait = nullptr) {
  if (manager == nullptr || handle == nullptr || probe == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  std::uint32_t found = 0;
  const bool result = RunSearchCommunication(&access, *handle, probe, searchText, virtualDevice, device, stack,
                                             CStdStr<WCHAR>(), CStdStr<WCHAR>(), &found, mode, settleWait);
  *handle = found;
  return result;
}

template <typename Manager>
bool SearchCommunicationFrom(Manager* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                             const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                             const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                             const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                             std::uint32_t* foundHandle, std::uint32_t mode,
                             const std::function<void()>& settleWait = nullptr) {
  if (manager == nullptr || foundHandle == nullptr || probe == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  return RunSearchCommunication(&access, startHandle, probe, searchText, virtualDevice, device, stack, interfaceName,
                                port, foundHandle, mode, settleWait);
}

template <typename Manager>
bool SearchCommunicationWholeCanIdRangeFrom(Manager* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                                            const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                                            const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                            const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                                            std::uint16_t* nodeId, std::uint32_t* foundHandle, std::uint32_t mode,
                                            const std::function<void()>& settleWait = nullptr) {
  if (manager == nullptr || foundHandle == nullptr || probe == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  return RunSearchCommunicationWholeCanIdRange(&access, startHandle, probe, searchText, virtualDevice, device, stack,
                                               interfaceName, port, nodeId, foundHandle, mode, settleWait);
}

template <typename Manager, typename Holder>
bool ShowOpenDeviceDialogFor(Manager* manager, Holder* holder, const NameList& virtualDevices, std::uint32_t* handle,
                             CErrorInfo* error) {
  if (manager == nullptr || holder == nullptr || handle == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  *handle = RunOpenDeviceDialog(virtualDevices, error, &holder->m_dTimeout, access);
  return *handle != 0;
}

template <typename Manager, typename Holder>
bool ShowOpenSubDeviceDialogFor(bool plc, Manager* manager, Holder* holder, const CStdStr<WCHAR>& virtualDevice,
                                const NameList& names, std::uint32_t gatewayHandle, std::uint32_t* handle,
                                CErrorInfo* error) {
  if (manager == nullptr || holder == nullptr || handle == nullptr) return false;
  CSearchManagerAdapter<Manager> access(*manager);
  *handle = plc ? RunOpenPlcDialog(gatewayHandle, error, access, virtualDevice, names)
                : RunOpenDriveDialog(gatewayHandle, error, access, virtualDevice, names);
  return *handle != 0;
}

}  // namespace korvel::comm
