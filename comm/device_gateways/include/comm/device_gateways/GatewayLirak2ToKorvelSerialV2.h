#pragma once
// The Lirak2 family's device commands over serial protocol V2: object access with segments of up to
// 63 bytes (Lirak layout of the control byte: bits 0-5 the count, bit 6 the toggle, bit 7 more
// segments follow), network management, CAN and LSS frames.
//
//   number  command                   opcode  request data (little-endian)                 answer
//   0x0E    SendNMTService            0x0E    node identifier(2), command specifier(2)     not examined
//   0x10    ReadObject                0x10    index(2), sub-index, node                    exactly 8
//   0x11    WriteObject               0x11    index(2), sub-index, node, 4 data bytes      exactly 4
//   0x12    InitiateSegmentedRead     0x12    index(2), sub-index, node                    exactly 4
//   0x13    InitiateSegmentedWrite    0x13    index(2), sub-index, node, object length(4)  exactly 4
//   0x14    SegmentRead               0x14    control byte, 0                              5 to 68
//   0x15    SegmentWrite              0x15    control byte, count data bytes               exactly 6
//   0x16    AbortSegmentedTransfer    -       ends an open transfer
//   0x20    SendCANFrame              0x20    COB id(2), length(2), 8 data bytes           at least 4
//   0x21    RequestCANFrame           0x21    COB id(2), length(2)                         4 + length
//   0x22    ReadCANFrame              0x21    as RequestCANFrame ("timeout" is not sent)   4 + length
//   0x30    SendLSSFrame              0x30    8 data bytes                                 at least 4
//   0x31    ReadLSSFrame              0x31    timeout(2)                                   4 + 8
//
// A count or length above the bytes of its data (or above 8 for a CAN frame) is refused with
// 0x1000000C without sending. The NMT resets (specifiers 0x81, 0x82) succeed when the node resets
// before it answers, but not when the request could not be sent.
#include <span>

#include "comm/device_gateways/GatewayDCStoKorvelSerialV2.h"

class CGatewayLirak2ToKorvelSerialV2 : public CGatewayOf<CGatewayLirak2ToKorvelSerialV2, CGatewayDCStoKorvelSerialV2> {
 public:
  // The family's commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol
  // stack handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayLirak2ToKorvelSerialV2", korvel::comm::SerialV2Row<CGatewayLirak2ToKorvelSerialV2>);
};
