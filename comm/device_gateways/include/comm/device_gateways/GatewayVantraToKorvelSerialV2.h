#pragma once
// The Vantra family's device commands over serial protocol V2: object reads and writes of up to 4
// bytes, and segmented transfers of up to 255 data bytes a segment (flag layout of the segment control
// byte: bit 0 the toggle, bit 1 the last segment). Every parameter the device user interface reads or
// writes comes through here.
//
//   number  command                   opcode  request data (little-endian)                 answer
//   0x10    ReadObject                0x60    node, index(2), sub-index                    exactly 8
//   0x11    WriteObject               0x68    node, index(2), sub-index, 4 data bytes      exactly 4
//   0x12    InitiateSegmentedRead     0x61    node, index(2), sub-index                    exactly 8
//   0x13    InitiateSegmentedWrite    0x69    node, index(2), sub-index, object length(4)  exactly 4
//   0x14    SegmentRead               0x62    control byte (parameter 1), parameter 2 or 0 6 to 262
//   0x15    SegmentWrite              0x6A    length, control byte, length data bytes      exactly 6
//   0x16    AbortSegmentedTransfer    -       ends an open transfer
//
// "WriteObject" refuses an object length above 4 and "SegmentWrite" a length above the bytes its data
// holds, each with 0x1000000C and this gateway's producer, without sending.
#include <span>

#include "comm/device_gateways/GatewayDCStoKorvelSerialV2.h"

class CGatewayVantraToKorvelSerialV2 : public CGatewayOf<CGatewayVantraToKorvelSerialV2, CGatewayDCStoKorvelSerialV2> {
 public:
  // The family's commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol
  // stack handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayVantraToKorvelSerialV2", korvel::comm::SerialV2Row<CGatewayVantraToKorvelSerialV2>);
};
