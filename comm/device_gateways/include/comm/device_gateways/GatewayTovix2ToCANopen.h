#pragma once
// The Tovix2 device commands over CANopen. The Tovix2 is a CANopen node that routes SDO transfers into
// other CAN networks: every SDO exchange goes to its own node, "NodeId" (the command's device layer
// parameters first, the gateway's settings second), and a command with a "networkId" other than 0 first
// sends a network indication to that network and node. NMT requests for another network become writes
// of object 0x1F82 through the Tovix2 to "RemoteNodeId"; raw CAN and LSS frames only go to the local
// network. Segment control bytes: bit 0 the toggle, bit 1 the last segment.
//
//   "ReadObject" answered segmented: with size indicated it fails with 0x0F00FFC2 and the upload stays
//   open for "SegmentRead" (the lock held); without size it fails with 0x1000000A and the upload is
//   aborted.
//   "SendNMTService" into another network: the reset services raise the stack's time-out to 600 ms for
//   the exchange and set the old one back on every path; an SDO abort of the 0x1F82 write fails the
//   command with the abort code.
//
// Refused with 0x1000000C (this gateway's producer) and nothing sent: "WriteObject" data longer than 4
// bytes, a "SegmentWrite" length above the bytes "data" holds, a "SendCANFrame" length above the bytes
// "data" holds. A refused segment ends the open transfer with an SDO abort.
#include <span>

#include "comm/device_gateways/GatewayDCStoCANopen.h"

class CGatewayTovix2ToCANopen : public CGatewayOf<CGatewayTovix2ToCANopen, CGatewayDCStoCANopen> {
 public:
  // The Tovix2 commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol
  // stack handle as `argument` (HandleArgument); a clone has no transfer.
  KORVEL_GATEWAY_TABLE(u"GatewayTovix2ToCANopen", RowOf<CGatewayTovix2ToCANopen>);

  CGatewayTovix2ToCANopen();

  // "RemoteNodeId" as GetNodeId reads "NodeId".
  bool GetRemoteNodeId(const CCommandRoot& command, BYTE* nodeId, CErrorInfo* error);
  // The 0x1F82 request of an NMT command specifier for a node: sub-index (0, all nodes, becomes 128) and
  // value; false for a node above 127 or a specifier the object does not know.
  static bool MapNmtToRequestNmt(BYTE commandSpecifier, BYTE nodeIdentifier, BYTE* subIndex, BYTE* value);

 private:
  bool SendNMTService(CCommandRoot* command, Road road);
  bool ReadObject(CCommandRoot* command, Road road);
  bool WriteObject(CCommandRoot* command, Road road);
  // "InitiateSegmentedRead", or "InitiateSegmentedWrite" when `write`.
  bool InitiateTransfer(CCommandRoot* command, Road road, bool write);
  bool SegmentRead(CCommandRoot* command, Road road);
  bool SegmentWrite(CCommandRoot* command, Road road);
  bool AbortSegmentedTransfer(CCommandRoot* command, Road road);

  // The network, the remote node, the index and the sub-index at positions 0 to 3 of an object command.
  struct RoutedObject {
    WORD network = 0;
    BYTE remote = 0;
    WORD index = 0;
    BYTE subIndex = 0;
  };
  static RoutedObject ReadObjectAddress(korvel::comm::CommandReader& in);
  // "NodeId", then the network indication when the object's network is not 0; the SDO channel.
  bool Route(const CCommandRoot& command, Road road, const RoutedObject& object, SdoChannel* channel, CErrorInfo* error)
      KORVEL_REQUIRES(this);
  // The start of a segmented transfer: the object kept for its segments and abort, then Route.
  bool RouteTransfer(const CCommandRoot& command, Road road, const RoutedObject& object, SdoChannel* channel,
                     CErrorInfo* error) KORVEL_REQUIRES(this);
  // The SDO abort of the stored object on the Tovix2's channel.
  void AbortTransfer(Road road, SdoChannel channel, DWORD abortCode) KORVEL_REQUIRES(this);

  // The object of the last initiating command, touched only under the gateway lock.
  WORD m_wIndex KORVEL_GUARDED_BY(this) = 0;
  BYTE m_uSubIndex KORVEL_GUARDED_BY(this) = 0;
};

namespace korvel::comm {

// The object through which a Tovix2 requests NMT services in another network.
inline constexpr WORD kObjectRequestNmt = 0x1F82;
// The time-out the reset services get for their exchange (ms).
inline constexpr std::uint32_t kResetServiceTimeout = 600;

}  // namespace korvel::comm
