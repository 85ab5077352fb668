#pragma once
// The Brontal family's device commands over serial protocol V2: the Vantra opcodes and answers, with
// the Brontal parameters (no node: the first request byte is 0; "toggle" and "moreSegments" instead
// of a control byte). Segments carry up to 255 bytes written and 62 read.
//
//   number  command                   opcode  request data (little-endian)                 answer
//   0x10    ReadObject                0x60    0, index(2), sub-index                       exactly 8
//   0x11    WriteObject               0x68    0, index(2), sub-index, 4 data bytes         exactly 4
//   0x12    InitiateSegmentedRead     0x61    0, index(2), sub-index                       exactly 8
//   0x13    InitiateSegmentedWrite    0x69    0, index(2), sub-index, complete size(4)     exactly 4
//   0x14    SegmentRead               0x62    toggle, 0                                    5 to 68
//   0x15    SegmentWrite              0x6A    count, toggle | moreSegments << 1, data      exactly 6
//   0x16    AbortTransfer             -       ends an open transfer
//
// Complete access is not carried: "ReadObject" and "InitiateSegmentedRead" with "completeAccess" set
// fail with 0x10000010 without sending. "WriteObject" refuses a data size above 4 and "SegmentWrite" a
// count above the bytes its data holds, with 0x1000000C; the register and file commands are not carried
// over this protocol (false, untouched).
#include <span>

#include "comm/device_gateways/GatewayDCStoKorvelSerialV2.h"

class CGatewayBrontalToKorvelSerialV2
    : public CGatewayOf<CGatewayBrontalToKorvelSerialV2, CGatewayDCStoKorvelSerialV2> {
 public:
  // The family's commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol
  // stack handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayBrontalToKorvelSerialV2", korvel::comm::SerialV2Row<CGatewayBrontalToKorvelSerialV2>);
};
