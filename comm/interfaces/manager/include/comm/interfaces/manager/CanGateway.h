#pragma once
// The gateways of the three CAN interface kinds: NI-CAN, IXXAT (VCI V2 and V3) and Vector XL. Each embeds
// the driver handle of its vendor library (loaded by name when the gateway is made; a missing library
// leaves the gateway in place and makes every driver operation fail with the codes below), offers the
// bit rates of its adapter, opens, closes and resets the port, lists the hardware's port names, and
// carries out "Transmit CAN-Frame" and the two "Receive CAN-Frame" forms (NI-CAN also their 29-bit "Ex"
// forms). A receive waits for the command's context value in milliseconds, or for the time-out in force
// when that is -1; a transmit waits at most the time-out in force for room to send.
#include <cstdint>
#include <mutex>
#include <span>

#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/DriverGatewayOf.h"

namespace korvel::comm {

// The bit-rate lists offered.
inline constexpr DWORD kNiHighSpeedRates[] = {1000000, 800000, 500000, 250000, 125000, 50000};
inline constexpr DWORD kNiLowSpeedRates[] = {125000, 50000, 20000};
inline constexpr DWORD kNiSingleWireRates[] = {50000, 20000};
inline constexpr DWORD kIxxatVectorRates[] = {1000000, 800000, 500000, 250000, 125000, 50000, 20000};

// What the four gateways share: the command handlers and the frame layout of the CAN commands.
class CCanGateway : public CGatewayIToDrv {
 public:
  using Row = DispatchRow<std::uint32_t, bool (*)(CCanGateway&, CCommandRoot*)>;
  // The three CAN commands, and their "Ex" forms where the gateway takes extended frames.
  static std::span<const Row> DispatchTable();
  // The common form: the pair in force.
  bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;
  // Whether the handle found its vendor library with every function it needs.
  virtual bool IsLibraryLoaded() const = 0;

 protected:
  struct ErrorCodes {
    std::uint32_t transmit;
    std::uint32_t receive;
  };
  CCanGateway(ErrorCodes codes, bool extendedFrames);

  // One frame out; `extended` only for the "Ex" commands.
  virtual bool SendFrame(bool extended, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) = 0;
  // One frame in, filtered when asked; the data is allocated by the handle and freed here.
  virtual bool ReceiveFrame(bool extended, bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id,
                            BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) = 0;
  // The pair in force (Vector keeps its own).
  virtual DWORD TimeoutInForce() const { return m_dCurrentTimeout; }

  // "CAN" in front of the name without a leading "CAN" (CAN0 and 0 both give CAN0), compared ignoring
  // case with the listed names.
  bool IsChannelNameListed(const CStdStr<WCHAR>& name) const;
  bool AddPortNames(const NameList& names);

 private:
  bool Transmit(CCommandRoot* command, bool extended);
  bool Receive(CCommandRoot* command, bool extended, bool filtered);

  ErrorCodes m_Codes;
  bool m_bExtendedFrames;
};

// New gateways of the four kinds. The IXXAT libraries of the two VCI versions declare the same names, so
// each gateway lives in a unit of its own and the code that only makes them goes through these.
std::unique_ptr<CGatewayIToDrv> NewNiCanGateway();
std::unique_ptr<CGatewayIToDrv> NewVci2Gateway();
std::unique_ptr<CGatewayIToDrv> NewVci3Gateway();
std::unique_ptr<CGatewayIToDrv> NewVectorGateway();

}  // namespace korvel::comm
