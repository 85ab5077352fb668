#pragma once
// The CANopen protocol commands (layer code 2): the SDO client services (initiate and segment, for
// download and upload, and abort), the SDO network indication, the NMT service, raw CAN frames and LSS
// frames. The CANopen gateway reads the parameters and writes the return parameters by position, so the
// positions below are the contract between the device gateways that fill a command and the gateway.
//
// "cobId Client->Server" is the COB-ID of the request, the hidden "cobId Server->Client" the COB-ID of
// the answer the gateway waits for; the returned one is the COB-ID of the frame that answered (spelled
// "cob-Id Server->Client" in "Upload SDO Segment"). "expeditedTransfer", "sizeIndicated",
// "nonValidNbOfBytes", "toggle" and "noMoreSegments" are the e, s, n, t and c fields of the SDO protocol;
// "abortCode" is the server's SDO abort code, 0 when it did not abort. Bool values take 4 bytes.
#include <cstdint>
#include <span>

#include "comm/protocols/core/ProtocolCommands.h"

namespace korvel::comm {

// Command ids.
inline constexpr std::uint32_t kCmdCoInitiateSdoDownload = 0x01;
inline constexpr std::uint32_t kCmdCoDownloadSdoSegment = 0x02;
inline constexpr std::uint32_t kCmdCoInitiateSdoUpload = 0x03;
inline constexpr std::uint32_t kCmdCoUploadSdoSegment = 0x04;
inline constexpr std::uint32_t kCmdCoAbortSdoTransfer = 0x05;
inline constexpr std::uint32_t kCmdCoNetworkIndication = 0x06;
inline constexpr std::uint32_t kCmdCoSendNmtService = 0x10;
inline constexpr std::uint32_t kCmdCoSendCanFrame = 0x20;
inline constexpr std::uint32_t kCmdCoRequestCanFrame = 0x21;
inline constexpr std::uint32_t kCmdCoReadCanFrame = 0x22;
inline constexpr std::uint32_t kCmdCoSendLssFrame = 0x30;
inline constexpr std::uint32_t kCmdCoReadLssFrame = 0x31;

// Parameter positions shared by the SDO commands and the network indication.
inline constexpr std::uint32_t kCoCobIdClientServer = 0;
inline constexpr std::uint32_t kCoCobIdServerClient = 1;  // hidden; not in "Abort SDO Transfer"

// "Initiate SDO Download" (1).
inline constexpr std::uint32_t kCoIdExpedited = 2;
inline constexpr std::uint32_t kCoIdSizeIndicated = 3;
inline constexpr std::uint32_t kCoIdNonValid = 4;
inline constexpr std::uint32_t kCoIdIndex = 5;
inline constexpr std::uint32_t kCoIdSubIndex = 6;
inline constexpr std::uint32_t kCoIdData = 7;  // UInt8[4]
inline constexpr std::uint32_t kCoIdReturnCobId = 0;
inline constexpr std::uint32_t kCoIdReturnIndex = 1;     // hidden
inline constexpr std::uint32_t kCoIdReturnSubIndex = 2;  // hidden
inline constexpr std::uint32_t kCoIdReturnAbortCode = 3;

// "Download SDO Segment" (2).
inline constexpr std::uint32_t kCoDsToggle = 2;
inline constexpr std::uint32_t kCoDsNonValid = 3;
inline constexpr std::uint32_t kCoDsNoMoreSegments = 4;
inline constexpr std::uint32_t kCoDsSegData = 5;  // UInt8[7]
inline constexpr std::uint32_t kCoDsReturnCobId = 0;
inline constexpr std::uint32_t kCoDsReturnToggle = 1;
inline constexpr std::uint32_t kCoDsReturnAbortCode = 2;

// "Initiate SDO Upload" (3).
inline constexpr std::uint32_t kCoIuIndex = 2;
inline constexpr std::uint32_t kCoIuSubIndex = 3;
inline constexpr std::uint32_t kCoIuReturnCobId = 0;
inline constexpr std::uint32_t kCoIuReturnExpedited = 1;
inline constexpr std::uint32_t kCoIuReturnSizeIndicated = 2;
inline constexpr std::uint32_t kCoIuReturnNonValid = 3;
inline constexpr std::uint32_t kCoIuReturnIndex = 4;     // hidden
inline constexpr std::uint32_t kCoIuReturnSubIndex = 5;  // hidden
inline constexpr std::uint32_t kCoIuReturnData = 6;      // UInt8[4]
inline constexpr std::uint32_t kCoIuReturnAbortCode = 7;

// "Upload SDO Segment" (4).
inline constexpr std::uint32_t kCoUsToggle = 2;
inline constexpr std::uint32_t kCoUsReturnCobId = 0;
inline constexpr std::uint32_t kCoUsReturnToggle = 1;
inline constexpr std::uint32_t kCoUsReturnNonValid = 2;
inline constexpr std::uint32_t kCoUsReturnNoMoreSegments = 3;
inline constexpr std::uint32_t kCoUsReturnSegData = 4;  // UInt8[7]
inline constexpr std::uint32_t kCoUsReturnAbortCode = 5;

// "Abort SDO Transfer" (5).
inline constexpr std::uint32_t kCoAbCobId = 0;
inline constexpr std::uint32_t kCoAbIndex = 1;
inline constexpr std::uint32_t kCoAbSubIndex = 2;
inline constexpr std::uint32_t kCoAbAbortCode = 3;

// "Network Indication" (6).
inline constexpr std::uint32_t kCoNiNetworkId = 2;
inline constexpr std::uint32_t kCoNiNodeId = 3;
inline constexpr std::uint32_t kCoNiReturnCobId = 0;
inline constexpr std::uint32_t kCoNiReturnNetworkId = 1;
inline constexpr std::uint32_t kCoNiReturnNodeId = 2;
inline constexpr std::uint32_t kCoNiReturnAbortCode = 3;

// "Send NMT Service" (0x10).
inline constexpr std::uint32_t kCoNmtCommandSpecifier = 0;
inline constexpr std::uint32_t kCoNmtNodeId = 1;

// The CAN frame commands (0x20, 0x21, 0x22): "cobId", "length", then "data" (0x20) or "timeout" (0x22);
// "data" is the only return parameter of 0x21 and 0x22.
inline constexpr std::uint32_t kCoCanCobId = 0;
inline constexpr std::uint32_t kCoCanLength = 1;
inline constexpr std::uint32_t kCoCanData = 2;
inline constexpr std::uint32_t kCoCanTimeout = 2;
inline constexpr std::uint32_t kCoCanReturnData = 0;

// The LSS commands: "data" of 0x30, "timeout" of 0x31 (default 100 ms), "data" returned by 0x31.
inline constexpr std::uint32_t kCoLssData = 0;
inline constexpr std::uint32_t kCoLssTimeout = 0;
inline constexpr std::uint32_t kCoLssReturnData = 0;

// The twelve commands, in id order.
std::span<const CommandDef> CANopenCommandCatalogue();

}  // namespace korvel::comm

class CCommand_PS_CANopen : public korvel::comm::CProtocolCommand {
 public:
  // One of the twelve ids: true. Any other id: false, the command reset with layer code 2, no name, id 0
  // and no parameters.
  bool DefineCommand(std::uint32_t id);
};
