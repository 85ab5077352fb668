#pragma once
// The port classes of the CAN, RS232, USB and socket interfaces. A port is made by its interface for one
// driver name, owns the driver gateway for it and two or three command objects that describe it
// ("CommandInfo") and carry its journal manager. A copy (Clone) takes the port name, the driver gateway's
// copy and the enumeration object, makes its own command objects and leaves the port it was made from
// without a name.
#include <cstdint>
#include <initializer_list>

#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/GatewayIToDrv.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/KindPort.h"
#include "comm/interfaces/core/PortBase.h"
#include "comm/interfaces/manager/UsbDeviceInfoHandling.h"

class CPort_NI : public korvel::comm::CKindPort<CPort_NI, CNiDeviceInfoHandling, CCommand_I_CAN> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_NI";
  static constexpr const WCHAR* kKind = u"NI";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdCanTransmit, korvel::comm::kCmdCanReceiveFiltered,
                                                  korvel::comm::kCmdCanReceiveFiltered};
  CPort_NI() = default;
  CPort_NI(CPort_NI& other) : CKindPort(other) {}
  // "NI CAN" (exact) or a copy of the interface's gateway.
  bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo* error) override;
  bool GetCommands(CStdStr<WCHAR>* text) override;
};

class CPort_IXXAT : public korvel::comm::CKindPort<CPort_IXXAT, CIxxatDeviceInfoHandling, CCommand_I_CAN> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_IXXAT";
  static constexpr const WCHAR* kKind = u"IXXAT";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdCanTransmit, korvel::comm::kCmdCanReceiveFiltered,
                                                  korvel::comm::kCmdCanReceiveFiltered};
  CPort_IXXAT() = default;
  CPort_IXXAT(CPort_IXXAT& other) : CKindPort(other) {}
  // "VCI2" or "VCI3" (exact) or a copy of the interface's gateway.
  bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo* error) override;
  bool GetCommands(CStdStr<WCHAR>* text) override;
};

class CPort_Vector : public korvel::comm::CKindPort<CPort_Vector, CVectorDeviceInfoHandling, CCommand_I_CAN> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_Vector";
  static constexpr const WCHAR* kKind = u"Vector";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdCanTransmit, korvel::comm::kCmdCanReceiveFiltered,
                                                  korvel::comm::kCmdCanReceiveFiltered};
  CPort_Vector() = default;
  CPort_Vector(CPort_Vector& other) : CKindPort(other) {}
  // "XLIB" (exact) or a copy of the interface's gateway.
  bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo* error) override;
  bool GetCommands(CStdStr<WCHAR>* text) override;
};

class CPort_RS232 : public korvel::comm::CKindPort<CPort_RS232, CRs232DeviceInfoHandling, CCommand_I_RS232> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_RS232";
  static constexpr const WCHAR* kKind = u"RS232";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdRs232ReadData, korvel::comm::kCmdRs232WriteData};
  CPort_RS232() = default;
  CPort_RS232(CPort_RS232& other) : CKindPort(other) {}
  // "RS232" (exact).
  bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo* error) override;
  bool GetCommands(CStdStr<WCHAR>* text) override;
};

class CPort_USB : public korvel::comm::CKindPort<CPort_USB, CUsbDeviceInfoHandling, CCommand_I_USB> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_USB";
  static constexpr const WCHAR* kKind = u"USB";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdUsbReadData, korvel::comm::kCmdUsbWriteData};
  CPort_USB() = default;
  CPort_USB(CPort_USB& other) : CKindPort(other) {}
  // The driver text is the driver name ("FTD2xx", "HID", "MCP", letter case ignored), optionally followed by
  // a blank and the USB identifications to look for. An empty text changes nothing (false); otherwise the
  // old gateway goes first.
  bool InitGateway(CStdStr<WCHAR> driverText, CGatewayIToDrv* templ, CErrorInfo* error) override;
  // Rescans the devices of the port's driver.
  bool UpdateDeviceInfo() override;
  bool GetCommands(CStdStr<WCHAR>* text) override;
};

class CPort_Socket : public korvel::comm::CKindPort<CPort_Socket, CNetworkAdapterInfoHandling, CCommand_I_Socket> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_Socket";
  static constexpr const WCHAR* kKind = u"Socket";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdSocketWriteFrame,
                                                  korvel::comm::kCmdSocketReadFrame};
  CPort_Socket() = default;
  CPort_Socket(CPort_Socket& other) : CKindPort(other) {}
  // "SocketLib" (exact) or a copy of the interface's gateway; the gateway gets the text setting "NetId".
  bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo* error) override;
  // Written also when a command element fails (with the elements made so far).
  bool GetCommands(CStdStr<WCHAR>* text) override;
};
