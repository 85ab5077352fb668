#pragma once
// The Tovix2 family's device commands over serial protocol V2. The device is a gateway to a network:
// "networkId" and "nodeId" lead the object requests, "networkId" the CAN and LSS requests. Segments use
// the flag layout (bit 0 the toggle, bit 1 the last segment) and carry up to 255 bytes.
//
//   number  command                   opcode  request data (little-endian)                 answer
//   0x0E    SendNMTService            0x4B    network(2), node identifier, specifier       not examined
//   0x10    ReadObject                0x40    network(2), node, index(2), sub-index        exactly 8
//   0x11    WriteObject               0x48    network(2), node, index(2), sub, 4 bytes     exactly 4
//   0x12    InitiateSegmentedRead     0x41    network(2), node, index(2), sub-index        exactly 8
//   0x13    InitiateSegmentedWrite    0x49    network(2), node, index(2), sub, length(4)   exactly 4
//   0x14    SegmentRead               0x42    control byte, dummy byte                     6 to 262
//   0x15    SegmentWrite              0x4A    length, control byte, length data bytes      exactly 6
//   0x16    AbortSegmentedTransfer    -       ends an open transfer
//   0x20    SendCANFrame              0x50    network(2), COB id(2), length(2), 8 bytes    at least 4
//   0x21    RequestCANFrame           0x51    network(2), COB id(2), length(2)             4 + length
//   0x22    ReadCANFrame              -       not carried: 0x10000010
//   0x30    SendLSSFrame              0x54    network(2), 8 data bytes                     at least 4
//   0x31    ReadLSSFrame              0x55    network(2), timeout(2)                       4 + 8
//   0x40    OpcsHistGetRange          0x80    count(2), count element ids(2 each)          4 + 4
//   0x41    OpcsHistGetRangeResult    0x81    offset(4), size(2), done                     4 + size
//
// "ReadObject" keeps the transfer's locks when the device answers 0x0F00FFC2 (the object must be read
// in segments) until the caller sends "AbortSegmentedTransfer". A history result shorter than the size
// asked for returns the bytes received and fails with 0x34000004. Counts above the bytes of their data
// are refused with 0x1000000C without sending.
#include <span>

#include "comm/device_gateways/GatewayDCStoKorvelSerialV2.h"

class CGatewayTovix2ToKorvelSerialV2 : public CGatewayOf<CGatewayTovix2ToKorvelSerialV2, CGatewayDCStoKorvelSerialV2> {
 public:
  // The family's commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol
  // stack handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayTovix2ToKorvelSerialV2", korvel::comm::SerialV2Row<CGatewayTovix2ToKorvelSerialV2>);

 private:
  bool ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool ReadCANFrame(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool OpcsHistGetRange(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                        std::int32_t transaction);
  bool OpcsHistGetRangeResult(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                              std::int32_t transaction);
};
