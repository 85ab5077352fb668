#pragma once
// What the two EtherCAT gateways share: every protocol command is one EtherCAT datagram whose headers the
// gateway fills in itself. Object dictionary access runs as CoE SDO transfers through the slave's
// mailbox (the request written into mailbox-out, the answer polled from mailbox-in until it matches, an
// abort arrives or the command's time-out runs out); register access runs as plain datagrams by
// configured station address or by auto-increment position.
//
// Each gateway class keeps a datagram index (128..255, then 128 again) and a mailbox counter (1..7,
// then 1) shared by all of its instances. Gateways of one class run on several threads at once, and the
// gateway lock covers only one instance, so the counters are atomic.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "comm/device_gateways/EtherCatStateMachine.h"
#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/devices/commands/DeviceCommands.h"

class CCommand_PS_EtherCAT;
class CLayerManagerBase;

class CGatewayDCStoEtherCAT : public CGatewayDCStoPS {
 public:
  // The counters a gateway class shares between its instances.
  struct Counters {
    std::atomic<std::uint8_t> datagramIndex{0};
    std::atomic<std::uint8_t> mailboxCounter{0};
  };
  // The next value of each counter, taken atomically: an index below 128 (also the wrap from 255) becomes
  // 128, a mailbox counter of 0 or above 7 becomes 1.
  static std::uint8_t NextDatagramIndex(Counters& counters);
  static std::uint8_t NextMailboxCounter(Counters& counters);

  // The mailbox configuration: start addresses and lengths of the two mailbox sync managers.
  struct MailboxConfig {
    std::uint16_t inStart = 0x1400;
    std::uint16_t outStart = 0x1000;
    std::uint16_t inLength = 0x0400;
    std::uint16_t outLength = 0x0400;
  };
  const MailboxConfig& GetMailboxConfig() const { return m_Mailbox; }
  void SetMailboxConfig(const MailboxConfig& config) { m_Mailbox = config; }

  ~CGatewayDCStoEtherCAT() override;
  bool CopyLayerParameters(CCommandRoot* command) override KORVEL_REQUIRES(this);

 protected:
  // How a family addresses its slave.
  struct Addressing {
    // The gateway's own "StationId" and "PositionAddr" settings stand in for values the command lacks
    // (for registers a station address of 0 in the settings counts as none).
    bool settingsStandIn = false;
    // Mailbox headers carry address 0 instead of the station address.
    bool mailboxAtZero = false;
  };
  explicit CGatewayDCStoEtherCAT(Addressing addressing);
  // The counters of the concrete class.
  virtual Counters& ClassCounters() = 0;
  // A new state machine of the family's class.
  virtual std::unique_ptr<CEtherCatStateMachine> CreateStateMachine() const = 0;

  // The address written into a mailbox header: the station address, or 0.
  std::uint16_t MailboxAddress(std::uint16_t stationId) const;
  // The station address of the mailbox transfers and the state machine, and the position address of the
  // state machine: the command's value (0 too), else the gateway's setting where it stands in, else 0.
  std::uint16_t StationId(CCommandRoot& command);
  std::uint16_t PositionAddr(CCommandRoot& command);
  // Register addressing: true with the datagram command (FPRD or APRD for a read) and ADP, the command's
  // station address first, then its position, then the settings where they stand in; false when the
  // command cannot be addressed.
  bool SelectRegisterAddressing(CCommandRoot& command, bool read, std::uint32_t* id, std::uint16_t* adp);

  // The frame of the two EtherCAT families: the entry checks, then the handler of the command's id in
  // `rows`, run with the stack's time-out when the command has none of its own.
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void* target, void* argument,
                  std::int32_t transaction) {
    CLayerManagerBase* manager = nullptr;
    if (!AcceptCommand(command, target, &manager)) return false;
    const bool borrowed = BorrowStackTimeout(*command, manager, HandleFromArgument(argument));
    const bool result =
        korvel::comm::DispatchCommand(rows, self, command, manager, HandleFromArgument(argument), transaction);
    if (borrowed) command->SetContextValue(-1);
    return result;
  }
  // Gives a command without a time-out of its own (-1) the stack's for its run; true when it did.
  static bool BorrowStackTimeout(CCommandRoot& command, CLayerManagerBase* manager, std::uint32_t handle);

  // The commands both families carry (their tables name them under the family's ids).
  bool ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool WriteObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool AbortTransfer(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool ReadRegister(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool WriteRegister(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool InitEsm(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool ChangeEsmState(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                      std::int32_t transaction);
  bool InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                             std::int32_t transaction);
  bool InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                              std::int32_t transaction);
  bool SegmentRead(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);
  bool SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction);

  // The rows of the commands above under the ids of `family`, for the table of `Self`.
  template <class Self>
  static constexpr std::array<korvel::comm::DeviceRow<Self>, 11> EtherCatRows(korvel::comm::DeviceFamily family) {
    using namespace korvel::comm;
    const auto id = [family](std::uint32_t number) { return DeviceCommandId(family, number); };
    return {{
        {id(kDcsReadObject), &Self::ReadObject},
        {id(kDcsWriteObject), &Self::WriteObject},
        {id(kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
        {id(kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
        {id(kDcsSegmentRead), &Self::SegmentRead},
        {id(kDcsSegmentWrite), &Self::SegmentWrite},
        {id(kDcsAbortSegmentedTransfer), &Self::AbortTransfer},
        {id(kDcsReadRegister), &Self::ReadRegister},
        {id(kDcsWriteRegister), &Self::WriteRegister},
        {id(kDcsInitEsm), &Self::InitEsm},
        {id(kDcsChangeEsmState), &Self::ChangeEsmState},
    }};
  }

  // Reads a 16-bit layer parameter of the device layer from the command; false when it carries none.
  static bool CommandWord(CCommandRoot& command, const char16_t* name, std::uint16_t* value);

  // Building blocks of the mailbox exchanges, for the family's own services; the prepared commands are
  // used under the gateway lock.
  CCommand_PS_EtherCAT& Prepared(std::uint32_t id) KORVEL_REQUIRES(this);
  // The mailbox header for `wanted` bytes against a mailbox of `mailboxLength`, of mailbox type `type`;
  // all fields 0 for a mailbox of 6 bytes or less.
  void FillMailboxHeader(CCommand_PS_EtherCAT& command, std::uint16_t wanted, std::uint16_t mailboxLength,
                         std::uint16_t address, std::uint8_t type = 3);
  void FillDatagramHeader(CCommand_PS_EtherCAT& command, std::uint8_t cmd, std::uint16_t adp, std::uint16_t ado,
                          std::uint16_t lengthWord);
  // Runs a prepared command with the given time-out; `running` takes its error.
  bool RunProtocolCommand(CCommand_PS_EtherCAT& protocol, CLayerManagerBase* manager, std::uint32_t handle,
                          std::int32_t transaction, std::int32_t timeout, CErrorInfo* running);
  // The unlock service (its result ignored), then the command's hold gives the gateway lock back.
  void Release(CCommandLock& lock, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction)
      KORVEL_REQUIRES(this);
  // Ends a command whose values could not be read at the widths of its catalogue row: failed with
  // 0x1000000C and this gateway's producer, nothing sent, then Release; false.
  bool Refuse(CCommandLock& lock, CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
              std::int32_t transaction) KORVEL_REQUIRES(this);

 private:
  // One SDO message of the gateway's: the protocol command, its layout, its fields, and (for a message
  // awaited or echoed) which of them must come back the same.
  enum class Layout { S8, SN, SSFixed, SSVariable, Abort };
  struct SdoMessage {
    SdoMessage(std::uint32_t id_, Layout layout_, std::uint8_t command_, std::uint16_t index_ = 0,
               std::uint8_t subIndex_ = 0, std::vector<BYTE> four_ = {})
        : id(id_), layout(layout_), command(command_), index(index_), subIndex(subIndex_), four(std::move(four_)) {}
    std::uint32_t id = 0;
    Layout layout = Layout::S8;
    std::uint8_t command = 0;
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    std::vector<BYTE> four;  // the 32-bit field (S8, abort) or the complete size (SN)
    std::vector<BYTE> data;  // the data of SN and SS messages
    std::uint16_t wanted = 10;
    std::uint8_t mask = 0xFF;  // the command byte bits compared
    bool compareFour = false;
    // An awaited upload initiate that may come expedited or normal: the least bytes it must carry.
    std::optional<std::uint32_t> carriesAtLeast;
  };
  struct SdoAnswer {
    std::uint8_t command = 0;
    std::vector<BYTE> four;
    std::vector<BYTE> data;
    std::uint16_t mailboxLength = 0;
  };

  // One entry of the init command table; false when it fails its transition.
  bool RunInitCommand(const korvel::comm::esm::InitCommand& entry, CLayerManagerBase* manager, std::uint32_t handle,
                      std::int32_t transaction, std::int32_t timeout, CErrorInfo* running) KORVEL_REQUIRES(this);
  // One register datagram (APRD, APWR, FPRD, FPWR); `data` goes out (a write) and takes what came back.
  bool RunDatagram(std::uint32_t id, std::uint16_t adp, std::uint16_t ado, std::uint16_t length,
                   std::vector<BYTE>* data, std::uint16_t* returnedLength, CLayerManagerBase* manager,
                   std::uint32_t handle, std::int32_t transaction, std::int32_t timeout, CErrorInfo* running)
      KORVEL_REQUIRES(this);
  bool RegisterAccess(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                      bool read);
  // One SDO exchange: the request into mailbox-out and its echo checked, then (with `expected`) the answer
  // polled from mailbox-in until it matches, an abort arrives or the command's time-out runs out. Writes
  // no status. `abortCode` takes the code of an abort, `running` the error the command fails with.
  bool SdoExchange(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                   const SdoMessage& request, const SdoMessage* expected, SdoAnswer* answer, std::uint32_t* abortCode,
                   CErrorInfo* running) KORVEL_REQUIRES(this);
  // SdoExchange for a device command that reports it: its status from the outcome and its "abortCode"
  // (return 0), also into `abortCode` when given.
  bool SdoStep(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
               const SdoMessage& request, const SdoMessage* expected, SdoAnswer* answer,
               std::uint32_t* abortCode = nullptr) KORVEL_REQUIRES(this);
  // The abort request of an object's transfer with `code`.
  static SdoMessage AbortRequest(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code);
  void FillSdo(CCommand_PS_EtherCAT& command, const SdoMessage& message);
  // Ends the slave's side of an upload with an abort carrying `code` (the result ignored), which also
  // ends the stack's hold, then the command's hold gives the gateway lock back.
  void AbortUpload(CCommandLock& lock, CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                   std::int32_t transaction, std::uint16_t index, std::uint8_t subIndex, std::uint32_t code)
      KORVEL_REQUIRES(this);
  // The end of a transfer that stays open or not: the gateway lock kept for its next command, or the
  // unlock service and the lock given back when it closes.
  void EndTransfer(CCommandLock& lock, bool keepOpen, CLayerManagerBase* manager, std::uint32_t handle,
                   std::int32_t transaction) KORVEL_REQUIRES(this);

  std::map<std::uint32_t, std::unique_ptr<CCommand_PS_EtherCAT>> m_Commands KORVEL_GUARDED_BY(this);
  MailboxConfig m_Mailbox;
  Addressing m_Addressing;
  // None before the first "Init ESM".
  std::unique_ptr<CEtherCatStateMachine> m_pStateMachine KORVEL_GUARDED_BY(this);
  // The object of the open upload, and whether it delivered fewer bytes than the slave sent: then its
  // next segment would not follow on what the caller holds, and the transfer can only be ended.
  std::pair<std::uint16_t, std::uint8_t> m_UploadObject KORVEL_GUARDED_BY(this){};
  bool m_bUploadCut KORVEL_GUARDED_BY(this) = false;
};
