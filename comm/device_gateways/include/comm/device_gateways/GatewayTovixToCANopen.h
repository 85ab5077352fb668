#pragma once
// The Tovix device commands over CANopen. Parameter 0 of every command but the abort is the port number,
// which CANopen does not use. The segment commands carry neither node nor toggle: the gateway keeps node,
// object and toggle of the transfer that the last initiating command started (its toggle starts at 0 and
// is inverted before each segment exchange). Control bytes hold the byte count in bits 0-6 and mark the
// last segment in bit 7. The family's LSS commands are not carried (false, untouched).
//
// Refused with 0x1000000C (this gateway's producer) and nothing sent: "WriteObject" data longer than 4
// bytes (longer objects go by segmented transfer), a "SegmentWrite" count above 7 (the caller would not
// learn that the rest was not written) or above the bytes "data" holds, a "SendCANFrame" length above
// the bytes "data" holds. A refused segment ends the open transfer with an SDO abort.
//
// A segmented answer to "ReadObject", an expedited answer to "InitiateSegmentedRead" and a segment answer
// with the other toggle are answered with an SDO abort (code 0) and fail with 0x10000001.
#include <span>

#include "comm/device_gateways/GatewayDCStoCANopen.h"

class CGatewayTovixToCANopen : public CGatewayOf<CGatewayTovixToCANopen, CGatewayDCStoCANopen> {
 public:
  // The Tovix commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol stack
  // handle as `argument` (HandleArgument); a clone has no transfer.
  KORVEL_GATEWAY_TABLE(u"GatewayTovixToCANopen", RowOf<CGatewayTovixToCANopen>);

  CGatewayTovixToCANopen();

 private:
  bool ReadObject(CCommandRoot* command, Road road);
  bool WriteObject(CCommandRoot* command, Road road);
  bool InitiateSegmentedRead(CCommandRoot* command, Road road);
  bool InitiateSegmentedWrite(CCommandRoot* command, Road road);
  bool SegmentRead(CCommandRoot* command, Road road);
  bool SegmentWrite(CCommandRoot* command, Road road);
  bool AbortSegmentedTransfer(CCommandRoot* command, Road road);

  // Stores the object of an initiating command and starts its toggle at 0; false, nothing stored, for a
  // command without index, sub-index and node at their widths.
  bool StartTransfer(const CCommandRoot& command) KORVEL_REQUIRES(this);
  // The SDO abort of the stored transfer.
  void AbortTransfer(Road road, DWORD abortCode) KORVEL_REQUIRES(this);

  // The open transfer, touched only under the gateway lock.
  BYTE m_uNodeId KORVEL_GUARDED_BY(this) = 0;
  WORD m_wIndex KORVEL_GUARDED_BY(this) = 0;
  BYTE m_uSubIndex KORVEL_GUARDED_BY(this) = 0;
  bool m_bToggle KORVEL_GUARDED_BY(this) = false;
};
