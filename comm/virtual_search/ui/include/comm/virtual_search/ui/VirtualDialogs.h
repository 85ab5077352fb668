#pragma once
// The dialog service of the virtual device layer over the user-interface layer. A module that shows the
// layer's dialogs installs it once: SetVirtualDialogService(&VirtualDialogs()).
#include <functional>

#include "comm/virtual_search/VirtualDialogService.h"

class CVirtualDialogs : public CVirtualDialogService {
 public:
  bool SearchCommunication(CSearchManagerAccess* manager, std::uint32_t startHandle, const CCommandRoot* probe,
                           const CStdStr<WCHAR>& searchText, const CStdStr<WCHAR>& virtualDevice,
                           const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                           const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port, std::uint32_t* foundHandle,
                           std::uint32_t mode) override;
  bool SearchCommunicationWholeCanIdRange(CSearchManagerAccess* manager, std::uint32_t startHandle,
                                          const CCommandRoot* probe, const CStdStr<WCHAR>& searchText,
                                          const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                                          const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                          const CStdStr<WCHAR>& port, std::uint16_t* nodeId, std::uint32_t* foundHandle,
                                          std::uint32_t mode) override;
  std::uint32_t OpenDevice(const korvel::comm::NameList& virtualDevices, CErrorInfo* error, std::uint32_t* timeout,
                           CSearchManagerAccess& manager) override;
  std::uint32_t OpenSubDevice(bool plc, std::uint32_t gatewayHandle, CErrorInfo* error, CSearchManagerAccess& manager,
                              const CStdStr<WCHAR>& virtualDevice, const korvel::comm::NameList& names) override;

  // Replaces the searches' wait after new settings (tests); null keeps the worker's own.
  void SetSettleWait(std::function<void()> wait) { m_SettleWait = std::move(wait); }

 private:
  std::function<void()> m_SettleWait;
};

// The module's one instance.
CVirtualDialogs& VirtualDialogs();
