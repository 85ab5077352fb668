#pragma once
// Trennick's communication model: it builds the in-process protocol stack manager from the DTM's device
// type document (every physical layer of every bus category declared on its stack), falling back to the
// three built-in USB devices of "KORVEL SERIAL V2" when the document declares nothing usable, and answers
// the device, default-setting and selection questions from that manager.
//
// A proxy ProgID (from a child DTM) asks for an out-of-process protocol stack server. Such a server is
// not available in this suite: the model then stays in-process, as it does for a ProgID that names no
// server (see README).
#include <memory>

#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "dtm/core/communication/CommCommunicationModel.h"

namespace korvel::trennick {

// "KORVEL SERIAL V2", the stack of the built-in devices.
inline constexpr WCHAR kUsbProtocolStack[] = u"KORVEL SERIAL V2";
inline constexpr WCHAR kUsbInterface[] = u"USB";

class CCommunicationModel : public CDtmCommCommunicationModel {
 public:
  explicit CCommunicationModel(const CDtmDeviceType* deviceType);
  ~CCommunicationModel() override;

  // Chooses the manager for the stack first (the in-process one here), then opens.
  int PS_OpenProtocolStack(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                           std::uint32_t* handle, CErrorInfo* error) override;
  // On the in-process manager (false without one).
  int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                         std::uint32_t* baudrate, std::uint32_t* timeout, CErrorInfo* error) override;
  bool SetDefaultProtocolStackSettings(const CStdStr<WCHAR>& protocolStack, const CStdStr<WCHAR>& interfaceName,
                                       std::uint32_t baudrate, std::uint32_t timeout, CErrorInfo* error);
  int PS_IsProtocolStackNameSupported(CStdStr<WCHAR> protocolStack, CErrorInfo* error) override;
  int PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) override;
  int PS_GetProtocolStackModeSelection(CStdStr<WCHAR> protocolStack, CNameList* names, CErrorInfo* error) override;
  int PS_GetInterfaceNameSelection(CStdStr<WCHAR> protocolStack, CNameList* names, CErrorInfo* error) override;
  int PS_GetPortNameSelection(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CNameList* names,
                              CErrorInfo* error) override;
  int PS_GetBaudrateSelection(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                              CBaudrateList* baudrates, CErrorInfo* error) override;
  // The product name and version of the module this code runs in, when its original file name is
  // "Trennick.dll" (letter case aside): "Trennick" and "2.0". False for a null out or no name.
  int PS_GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version) override;
  // The physical layers on the active manager's stacks, else the three built-in devices.
  bool RegisterDevices() override;
  CProtocolStackManager* GetInProcessManager() const override { return m_pInProcessManager; }

  // The in-process manager becomes the active one (the proxy server is not available here); true.
  bool SelectManager(const CStdStr<WCHAR>& protocolStack);

  // The three built-in device filters ("FTD2xx VID_0403&PID_....", "HID VID_....&PID_1C01",
  // "MCP VID_....&PID_2D01"), from the USB physical layers the interface layer knows.
  static CStdStr<WCHAR> BuiltInDeviceFilter(std::size_t index);

 private:
  // The manager the device type document declares, or null.
  std::unique_ptr<CProtocolStackManager> CreateManagerFromBusCategories();
  // The manager with the three built-in devices, or null.
  std::unique_ptr<CProtocolStackManager> CreateManagerWithBuiltInDevices();

  // Owned by the base as its active manager while it is the active one; this pointer stays valid for the
  // model's life (the base deletes it at the end).
  CProtocolStackManager* m_pInProcessManager = nullptr;
};

}  // namespace korvel::trennick
