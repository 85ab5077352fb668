#pragma once
// What runs the search and open dialogs for the virtual device layer. The layer itself has no window
// code: a module that shows the dialogs installs the service of comm_virtual_search_ui, and without one
// the layer's dialog operations refuse (false, no handle).
#include <cstdint>

#include "comm/virtual_search/SearchManagerAccess.h"

class CVirtualDialogService {
 public:
  virtual ~CVirtualDialogService() = default;
  // The searches: found or not, and the handle open at the end in *foundHandle (0 when none).
  virtual bool SearchCommunication(CSearchManagerAccess* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                                   const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                                   const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                   const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                                   std::uint32_t* foundHandle, std::uint32_t mode) = 0;
  virtual bool SearchCommunicationWholeCanIdRange(CSearchManagerAccess* manager, std::uint32_t startHandle,
                                                  const CCommandRoot* probe, const CStdStr<WCHAR>& searchText,
                                                  const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                                                  const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                                  const CStdStr<WCHAR>& port, std::uint16_t* nodeId,
                                                  std::uint32_t* foundHandle, std::uint32_t mode) = 0;
  // The open dialogs: the handle opened, 0 when cancelled or failed.
  virtual std::uint32_t OpenDevice(const korvel::comm::NameList& virtualDevices, CErrorInfo* error,
                                   std::uint32_t* timeout, CSearchManagerAccess& manager) = 0;
  virtual std::uint32_t OpenSubDevice(bool plc, std::uint32_t gatewayHandle, CErrorInfo* error,
                                      CSearchManagerAccess& manager, const CStdStr<WCHAR>& virtualDevice,
                                      const korvel::comm::NameList& names) = 0;
};

// The module's service (null: none); Set returns the one it replaces. The object must outlive its
// installation.
CVirtualDialogService* SetVirtualDialogService(CVirtualDialogService* service);
CVirtualDialogService* GetVirtualDialogService();
