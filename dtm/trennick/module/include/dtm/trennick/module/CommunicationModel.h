#pragma once
// Trennick's communication model: it builds the in-process protocol stack manager from the DTM's device
// type document (every physical layer of every bus category declared on its stack), falling back to the
// three built-in USB devices of "KORVEL SERIAL V2" when the document declares nothing usable, and answers
// the device, default-setting and selection questions from that manager.
//
// A proxy ProgID (a child DTM asks for it) names an out-of-process protocol stack server: each opening of a
// stack then runs on the proxy wrapper of that server when the ProgID names a registered local server class
// that starts, and on the in-process manager otherwise (reported once). The device and selection questions
// are answered in-process in either case.
#include <functional>
#include <memory>
#include <vector>

#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "dtm/core/communication/CommCommunicationModel.h"
#include "dtm/trennick/proxy/ProxyWrapper.h"

namespace korvel::trennick {

// "KORVEL SERIAL V2", the stack of the built-in devices.
inline constexpr WCHAR kUsbProtocolStack[] = u"KORVEL SERIAL V2";
inline constexpr WCHAR kUsbInterface[] = u"USB";

class CCommunicationModel : public CDtmCommCommunicationModel {
 public:
  explicit CCommunicationModel(const CDtmDeviceType* deviceType);
  ~CCommunicationModel() override;

  // Chooses the manager for the stack first (SelectManager), then opens on it.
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

  // The manager of the next opening, by the proxy ProgID: none, the in-process manager; one whose proxy
  // wrapper already serves, that wrapper; any other, a new wrapper of it when its server class is registered
  // as a local server and the server starts, else the in-process manager, and a ProgID that reaches no server
  // is reported once (again only after another ProgID was reported or a server was reached). Always true.
  bool SelectManager(const CStdStr<WCHAR>& protocolStack);
  // Where the model reports a ProgID that reaches no server (the device type tells the frame).
  using UnreachableProxyReport = std::function<void(const CStdStr<WCHAR>& progId)>;
  void SetUnreachableProxyReport(UnreachableProxyReport report) { m_Report = std::move(report); }
  // The proxy wrapper that is the active manager, or null.
  CProtocolStackManagerProxyWrapper* GetProxyManager() const { return m_pProxy; }

  // The three built-in device filters ("FTD2xx VID_0403&PID_....", "HID VID_....&PID_1C01",
  // "MCP VID_....&PID_2D01"), from the USB physical layers the interface layer knows.
  static CStdStr<WCHAR> BuiltInDeviceFilter(std::size_t index);

 private:
  // The manager the device type document declares, or null.
  std::unique_ptr<CProtocolStackManager> CreateManagerFromBusCategories();
  // The manager with the three built-in devices, or null.
  std::unique_ptr<CProtocolStackManager> CreateManagerWithBuiltInDevices();

  // A new wrapper of the ProgID's server becomes the active manager; false (the in-process manager still
  // active) when the ProgID names no class or its server does not start.
  bool CreateProxyManager(const CStdStr<WCHAR>& progId, const CStdStr<WCHAR>& protocolStack);
  // The in-process manager becomes the active one again; the proxy wrapper ends its worker (a waiting caller
  // fails) and is kept until the model ends, since a command of another thread may still be on its way out.
  void EndProxyManager();

  // The base owns the active manager. This pointer stays valid for the model's life: the in-process manager
  // is the base's while it is active and parked here while the proxy wrapper is.
  CProtocolStackManager* m_pInProcessManager = nullptr;
  std::unique_ptr<CProtocolStackManagerBase> m_pParkedManager;
  // The active proxy wrapper (the base's) and the ProgID it serves.
  CProtocolStackManagerProxyWrapper* m_pProxy = nullptr;
  CStdStr<WCHAR> m_sProxyProgId;
  std::vector<std::unique_ptr<CProtocolStackManagerBase>> m_EndedProxies;
  // The last ProgID reported as reaching no server.
  CStdStr<WCHAR> m_sReportedProgId;
  UnreachableProxyReport m_Report;
};

}  // namespace korvel::trennick
