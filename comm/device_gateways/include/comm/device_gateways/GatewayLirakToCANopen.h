#pragma once
// The Lirak and Lirak2 device commands over CANopen. Node id and toggle travel in each device command;
// an open segmented transfer is marked only by the gateway lock its thread holds.
//
//   number  command                  protocol commands
//   0x0E    SendNMTService           Send NMT Service (low bytes of specifier and node)
//   0x10    ReadObject               Initiate SDO Upload; Abort SDO Transfer 0x08000000 on a segmented answer
//   0x11    WriteObject              Initiate SDO Download, expedited, 4 data bytes, no size indicated
//   0x12    InitiateSegmentedRead    Initiate SDO Upload (an expedited answer fails), the lock kept
//   0x13    InitiateSegmentedWrite   Initiate SDO Download with the size indicated, the lock kept
//   0x14    SegmentRead              Upload SDO Segment, toggle in bit 6 of the control byte
//   0x15    SegmentWrite             Download SDO Segment: count bits 0-5, toggle bit 6, more segments bit 7
//   0x16    AbortSegmentedTransfer   Abort SDO Transfer 0x08000000, always failed, the lock given back
//   0x20    SendCANFrame             Send CAN Frame
//   0x21    RequestCANFrame          Request CAN Frame
//   0x22    ReadCANFrame             Read CAN Frame
//   0x30    SendLSSFrame             Send LSS Frame (the first 8 bytes)
//   0x31    ReadLSSFrame             Read LSS Frame
//
// Refused with 0x1000000C (this gateway's producer) and nothing sent: "WriteObject" with an object
// length above 4 (longer objects go by segmented transfer), a "SegmentWrite" count or a "SendCANFrame"
// length above the bytes the "data" parameter holds. A refused segment ends the transfer like a failed
// one. CAN frame lengths above 8 are taken as 8.
//
// A segment step that ends the transfer although the server's answer kept it open (a toggle that
// differs, a refused count) sends an SDO abort for the object of the initiating command, so that the
// server and the protocol stack end it too and the next command of any thread runs.
#include <span>

#include "comm/device_gateways/GatewayDCStoCANopen.h"
#include "comm/devices/commands/DeviceCommands.h"

class CGatewayLirakToCANopen : public CGatewayOf<CGatewayLirakToCANopen, CGatewayDCStoCANopen> {
 public:
  // The Lirak commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol stack
  // handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayLirakToCANopen", RowOf<CGatewayLirakToCANopen>);

  CGatewayLirakToCANopen();

 protected:
  // The commands of `family`'s ids.
  template <korvel::comm::DeviceFamily family>
  static std::span<const Row> FamilyTable();

 private:
  bool ReadObject(CCommandRoot* command, Road road);
  bool WriteObject(CCommandRoot* command, Road road);
  bool InitiateSegmentedRead(CCommandRoot* command, Road road);
  bool InitiateSegmentedWrite(CCommandRoot* command, Road road);
  bool SegmentRead(CCommandRoot* command, Road road);
  bool SegmentWrite(CCommandRoot* command, Road road);
  bool AbortSegmentedTransfer(CCommandRoot* command, Road road);

  // Ends the open transfer on the server and in the protocol stack (the object of the initiating step).
  void AbortOpenTransfer(Road road, BYTE nodeId, DWORD abortCode) KORVEL_REQUIRES(this);

  // The object of the last initiating step, for the abort that ends its transfer.
  WORD m_wIndex KORVEL_GUARDED_BY(this) = 0;
  BYTE m_uSubIndex KORVEL_GUARDED_BY(this) = 0;
};

// The same commands under the Lirak2 ids; "SendCANFrame" also reports "errorCode".
class CGatewayLirak2ToCANopen : public CGatewayOf<CGatewayLirak2ToCANopen, CGatewayLirakToCANopen> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayLirak2ToCANopen";
  static std::span<const Row> DispatchTable();
};
