#pragma once
// The Lirak3 family's device commands over serial protocol V2: the Lirak2 object opcodes with the
// Lirak3 parameters (no node: the fourth address byte is 0; "toggle", "moreSegments" and "dataSize"
// make the Lirak control byte). A segment carries at most 63 bytes.
//
//   number  command                   opcode  request data (little-endian)                 answer
//   0x10    ReadObject                0x10    index(2), sub-index, 0                       exactly 8
//   0x11    WriteObject               0x11    index(2), sub-index, 0, 4 data bytes         exactly 4
//   0x12    InitiateSegmentedRead     0x12    index(2), sub-index, 0                       exactly 4
//   0x13    InitiateSegmentedWrite    0x13    index(2), sub-index, 0, complete size(4)     exactly 4
//   0x14    SegmentRead               0x14    toggle << 6 | size asked (at most 63), 0     5 to 68
//   0x15    SegmentWrite              0x15    more << 7 | toggle << 6 | size, size bytes   exactly 6
//   0x16    AbortTransfer             -       ends an open transfer
//
// "SegmentWrite" refuses a size above 63 or above the bytes its data holds, "WriteObject" a size above
// 4, with 0x1000000C without sending: a masked size would lose the rest of the data.
#include <span>

#include "comm/device_gateways/GatewayDCStoKorvelSerialV2.h"

class CGatewayLirak3ToKorvelSerialV2 : public CGatewayOf<CGatewayLirak3ToKorvelSerialV2, CGatewayDCStoKorvelSerialV2> {
 public:
  // The family's commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol
  // stack handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayLirak3ToKorvelSerialV2", korvel::comm::SerialV2Row<CGatewayLirak3ToKorvelSerialV2>);
};
