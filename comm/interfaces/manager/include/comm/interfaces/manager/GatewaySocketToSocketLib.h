#pragma once
// The gateway of the EtherCAT interface: EtherCAT frames in UDP datagrams on one network adapter. Each
// datagram carries the 2-byte EtherCAT frame header (bits 0-10 the length of what follows, 1 to 1470,
// bits 12-15 the type 1) and the datagrams the protocol layer built. Reads never wait: the EtherCAT stack
// polls within its own time-out.
#include <cstdint>
#include <span>

#include "comm/drivers/core/ZubSocketHndl.h"
#include "comm/framework/core/GatewayOf.h"
#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/GatewayIToDrv.h"

namespace korvel::comm {

// Bytes after the header in one datagram.
inline constexpr DWORD kEtherCatMaxData = 1470;
// One whole datagram: the header and the most data bytes. The socket handle takes datagrams of this size.
inline constexpr DWORD kEtherCatMaxFrame = kEtherCatMaxData + 2;
static_assert(kEtherCatMaxFrame <= CZubSocketHndl::kMaxFrame);

}  // namespace korvel::comm

class CGatewaySocketToSocketLib : public CGatewayOf<CGatewaySocketToSocketLib, CGatewayIToDrv> {
 public:
  // 0x40001 "writeSocketFrame", 0x40002 "readSocketFrame" (a read takes what has arrived; one whose
  // command's context value is above 0 first lets that many ms pass on the port's clock).
  KORVEL_GATEWAY_TABLE(u"GatewaySocketToSocketLib",
                       korvel::comm::DispatchRow<std::uint32_t, bool (CGatewaySocketToSocketLib::*)(CCommandRoot*)>);

  // No bit rates (default 0), 100 ms.
  CGatewaySocketToSocketLib();
  bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
  // The Ethernet name of the adapter the gateway belongs to ("ETH0"); false when there is none.
  bool UpdatePortNames() override;
  bool IsPortNameValid(CStdStr<WCHAR> portName) override;
  // Opens the adapter named by the owner interface name; the port name is not used.
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;  // the socket has no reset: false
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;  // true
  bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;
  bool UpdateDeviceList(void* names) override;

  CZubSocketHndl& GetDriverHandle() { return m_Handle; }

 private:
  bool WriteFrame(CCommandRoot* command);
  bool ReadFrame(CCommandRoot* command);

  CZubSocketHndl m_Handle;
  CNetworkAdapterInfoHandling* m_pHandling = nullptr;
};
