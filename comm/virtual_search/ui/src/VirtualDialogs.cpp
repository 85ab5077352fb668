#include "comm/virtual_search/ui/VirtualDialogs.h"

#include "comm/virtual_search/ui/OpenDeviceDlg.h"
#include "comm/virtual_search/ui/SearchCommunicationDlg.h"

bool CVirtualDialogs::SearchCommunication(CSearchManagerAccess* manager, std::uint32_t startHandle,
                                          const CCommandRoot* probe, const CStdStr<WCHAR>& searchText,
                                          const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                                          const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                          const CStdStr<WCHAR>& port, std::uint32_t* foundHandle, std::uint32_t mode) {
  return RunSearchCommunication(manager, startHandle, probe, searchText, virtualDevice, device, stack, interfaceName,
                                port, foundHandle, mode, m_SettleWait);
}

bool CVirtualDialogs::SearchCommunicationWholeCanIdRange(CSearchManagerAccess* manager, std::uint32_t startHandle,
                                                         const CCommandRoot* probe, const CStdStr<WCHAR>& searchText,
                                                         const CStdStr<WCHAR>& virtualDevice,
                                                         const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                                         const CStdStr<WCHAR>& interfaceName,
                                                         const CStdStr<WCHAR>& port, std::uint16_t* nodeId,
                                                         std::uint32_t* foundHandle, std::uint32_t mode) {
  return RunSearchCommunicationWholeCanIdRange(manager, startHandle, probe, searchText, virtualDevice, device, stack,
                                               interfaceName, port, nodeId, foundHandle, mode, m_SettleWait);
}

std::uint32_t CVirtualDialogs::OpenDevice(const korvel::comm::NameList& virtualDevices, CErrorInfo* error,
                                          std::uint32_t* timeout, CSearchManagerAccess& manager) {
  return RunOpenDeviceDialog(virtualDevices, error, timeout, manager);
}

std::uint32_t CVirtualDialogs::OpenSubDevice(bool plc, std::uint32_t gatewayHandle, CErrorInfo* error,
                                             CSearchManagerAccess& manager, const CStdStr<WCHAR>& virtualDevice,
                                             const korvel::comm::NameList& names) {
  return plc ? RunOpenPlcDialog(gatewayHandle, error, manager, virtualDevice, names)
             : RunOpenDriveDialog(gatewayHandle, error, manager, virtualDevice, names);
}

CVirtualDialogs& VirtualDialogs() {
  static CVirtualDialogs dialogs;
  return dialogs;
}
