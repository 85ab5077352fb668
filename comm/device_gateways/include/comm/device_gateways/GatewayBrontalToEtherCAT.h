#pragma once
// The gateway of the Brontal family on the protocol stack "EtherCAT-CoE": object dictionary access through
// the slave's mailbox and register access by datagram (GatewayDCStoEtherCAT.h), and file transfer over
// FoE ("ReadFile", "WriteFile"). The class keeps its own pair of datagram index and mailbox counter.
//
// A file transfer holds the protocol stack for its whole length (every FoE step keeps the stack's lock,
// the unlock service ends it), so no other thread's datagram comes between its steps. The whole file name
// goes in the request's variable-length field. Write packets are sized from the mailbox the master writes
// (mailbox-out); a transfer whose last packet is full, or an empty file, ends with an empty data message,
// since only a short packet ends a file. A slave's message is taken by polling mailbox-in until the
// command's time-out, which also bounds the repetition after busy answers.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comm/device_gateways/GatewayDCStoEtherCAT.h"

class CGatewayBrontalToEtherCAT : public CGatewayOf<CGatewayBrontalToEtherCAT, CGatewayDCStoEtherCAT> {
 public:
  // The Brontal commands with the file transfers; a clone's mailbox configuration starts from the defaults.
  KORVEL_GATEWAY_TABLE(u"GatewayBrontalToEtherCAT", korvel::comm::DeviceRow<CGatewayBrontalToEtherCAT>);

  CGatewayBrontalToEtherCAT();

  // The class's counters, shared by all of its gateways.
  static Counters& SharedCounters();

 protected:
  Counters& ClassCounters() override { return SharedCounters(); }
  std::unique_ptr<CEtherCatStateMachine> CreateStateMachine() const override;

 private:
  // A message of the slave's: FoE opcode, the 32-bit field and the data.
  struct FoeMessage {
    std::uint8_t opCode = 0;
    std::uint32_t number = 0;
    std::vector<BYTE> data;
  };
  struct FoeContext;

  bool ReadFile(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool WriteFile(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  // The FoE messages, under the gateway lock.
  bool SendFoeReadRequest(FoeContext& context, std::uint32_t password, const std::vector<BYTE>& name)
      KORVEL_REQUIRES(this);
  bool SendFoeWriteRequest(FoeContext& context, std::uint32_t password, const std::vector<BYTE>& name)
      KORVEL_REQUIRES(this);
  // One message of the master's on the prepared command `id`: `opCode`, the 32-bit `field` and, where the
  // message carries any, `data`. True when the slave's answer echoes `opCode` (and `field` where
  // `echoField`).
  bool SendFoeMessage(FoeContext& context, std::uint32_t id, std::uint8_t opCode, std::uint32_t field,
                      std::optional<std::span<const BYTE>> data, bool echoField) KORVEL_REQUIRES(this);
  // The master's data message with packet `number`.
  bool TransferFoeData(FoeContext& context, std::uint32_t number, const BYTE* data, std::size_t length)
      KORVEL_REQUIRES(this);
  // The master's acknowledge of packet `number`.
  bool TransferFoeAck(FoeContext& context, std::uint32_t number) KORVEL_REQUIRES(this);
  // The end of a file command: its status, "errorCode" (the error kept only where it carries a code) and
  // the count of bytes read or written.
  static void ReportFoe(CCommandRoot& command, FoeContext& context, bool result, std::size_t moved);
  // Polls mailbox-in for the slave's next FoE message until the command's time-out.
  bool TakeFoeMessage(FoeContext& context, FoeMessage* message) KORVEL_REQUIRES(this);
};
