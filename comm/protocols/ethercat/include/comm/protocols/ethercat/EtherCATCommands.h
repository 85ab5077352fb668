#pragma once
// The EtherCAT protocol commands (layer code 2). Each command describes one EtherCAT datagram: a raw
// datagram (auto-increment, configured-address, broadcast and logical reads and writes) or a datagram
// whose data area carries one mailbox message with a CoE SDO or FoE service; one more command releases
// the gateway lock a mailbox sequence holds. Parameter indices are keys, not positions: "FoE Ack Request"
// has no index 12. Every command returns its parameters under the same indices, except the hidden
// "KeepLock" (not visible, not editable; not 0 keeps the gateway lock after the command).
//
// The frame commands through which the EtherCAT gateways reach their interface are the interface
// layer's CCommand_I_Socket and CCommand_I_TwinCAT.
#include <cstdint>
#include <span>

#include "comm/protocols/core/ProtocolCommands.h"

namespace korvel::comm {

// Raw and logical datagrams; the low byte of each id is the datagram's command code on the wire.
inline constexpr std::uint32_t kCmdEcatAprd = 0x40001;
inline constexpr std::uint32_t kCmdEcatApwr = 0x40002;
inline constexpr std::uint32_t kCmdEcatFprd = 0x40004;
inline constexpr std::uint32_t kCmdEcatFpwr = 0x40005;
inline constexpr std::uint32_t kCmdEcatBrd = 0x40007;
inline constexpr std::uint32_t kCmdEcatBwr = 0x40008;
inline constexpr std::uint32_t kCmdEcatLrd = 0x4000A;
inline constexpr std::uint32_t kCmdEcatLwr = 0x4000B;
// CoE SDO services.
inline constexpr std::uint32_t kCmdEcatSdoDownloadExpeditedRequest = 0x40010;
inline constexpr std::uint32_t kCmdEcatSdoDownloadExpeditedResponse = 0x40011;
inline constexpr std::uint32_t kCmdEcatSdoUploadExpeditedRequest = 0x40012;
inline constexpr std::uint32_t kCmdEcatSdoUploadExpeditedResponse = 0x40013;
inline constexpr std::uint32_t kCmdEcatSdoDownloadNormalRequest = 0x40015;
inline constexpr std::uint32_t kCmdEcatSdoDownloadNormalResponse = 0x40016;
inline constexpr std::uint32_t kCmdEcatSdoDownloadSegmentRequest = 0x40017;
inline constexpr std::uint32_t kCmdEcatSdoDownloadSegmentResponse = 0x40018;
inline constexpr std::uint32_t kCmdEcatSdoUploadNormalRequest = 0x40019;
inline constexpr std::uint32_t kCmdEcatSdoUploadNormalResponse = 0x40020;
inline constexpr std::uint32_t kCmdEcatSdoUploadSegmentRequest = 0x40021;
inline constexpr std::uint32_t kCmdEcatSdoUploadSegmentResponse = 0x40022;
inline constexpr std::uint32_t kCmdEcatAbortSdoTransferRequest = 0x40023;
// FoE services.
inline constexpr std::uint32_t kCmdEcatFoeReadRequest = 0x40030;
inline constexpr std::uint32_t kCmdEcatFoeWriteRequest = 0x40031;
inline constexpr std::uint32_t kCmdEcatFoeDataRequest = 0x40032;
inline constexpr std::uint32_t kCmdEcatFoeAckRequest = 0x40033;
inline constexpr std::uint32_t kCmdEcatFoeErrorRequest = 0x40034;
inline constexpr std::uint32_t kCmdEcatFoeBusyRequest = 0x40035;
inline constexpr std::uint32_t kCmdEcatUnlockMailbox = 0x40100;

// Indices of the raw datagram layout (APRD ... BWR).
inline constexpr std::uint32_t kEcatRawCmd = 0;
inline constexpr std::uint32_t kEcatRawIdx = 1;
inline constexpr std::uint32_t kEcatRawAdp = 2;
inline constexpr std::uint32_t kEcatRawAdo = 3;
inline constexpr std::uint32_t kEcatRawLen = 4;
inline constexpr std::uint32_t kEcatRawIrq = 5;
inline constexpr std::uint32_t kEcatRawData = 6;
inline constexpr std::uint32_t kEcatRawWorkingCounter = 7;
// Indices of the logical datagram layout (LRD, LWR).
inline constexpr std::uint32_t kEcatLogCmd = 0;
inline constexpr std::uint32_t kEcatLogIdx = 1;
inline constexpr std::uint32_t kEcatLogAdr = 2;
inline constexpr std::uint32_t kEcatLogLen = 3;
inline constexpr std::uint32_t kEcatLogIrq = 4;
inline constexpr std::uint32_t kEcatLogData = 5;
inline constexpr std::uint32_t kEcatLogWorkingCounter = 6;
// The mailbox layouts begin with the raw datagram header (indices 0 to 5), then the mailbox length.
inline constexpr std::uint32_t kEcatMailboxLength = 6;

// One parameter of an EtherCAT command under its index.
struct EtherCatParameterDef {
  std::uint32_t index;
  const char16_t* name;
  std::uint32_t type;
  bool keepLock = false;  // the hidden "KeepLock": no return parameter
  bool secret = false;    // journalled masked (a password)
};

// One command of the EtherCAT vocabulary.
struct EtherCatCommandDef {
  std::uint32_t id;
  const char16_t* name;
  std::span<const EtherCatParameterDef> parameters;
};

// The six groups of the vocabulary, in the order a definition consults them: raw datagrams, SDO
// download, SDO upload, SDO abort, FoE, mailbox unlock.
std::span<const std::span<const EtherCatCommandDef>> EtherCatCommandGroups();
// The entry of `id` from the first group that knows it; null when none does.
const EtherCatCommandDef* FindEtherCatCommand(std::uint32_t id);

}  // namespace korvel::comm

class CCommand_PS_EtherCAT : public korvel::comm::CProtocolCommand {
 public:
  // Reset, layer code 2, then the catalogue entry of `id` with every value 0 or empty: true. An id of no
  // group: false, the command reset with layer code 2, no name and no parameters.
  bool DefineCommand(std::uint32_t id);
};
