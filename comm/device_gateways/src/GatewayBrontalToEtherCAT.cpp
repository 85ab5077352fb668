#include "comm/device_gateways/GatewayBrontalToEtherCAT.h"

#include <algorithm>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"

using namespace korvel::comm;

// The gateway's settings stand in for the addresses a command lacks; Brontal slaves take mailbox messages
// addressed to 0 whatever their station address.
CGatewayBrontalToEtherCAT::CGatewayBrontalToEtherCAT()
    : CGatewayOf(Addressing{.settingsStandIn = true, .mailboxAtZero = true}) {}

std::span<const CGatewayBrontalToEtherCAT::Row> CGatewayBrontalToEtherCAT::DispatchTable() {
  using Self = CGatewayBrontalToEtherCAT;
  // The shared commands, then the file transfers.
  static constexpr auto kTable = DispatchTableOf(
      JoinRows(EtherCatRows<Self>(DeviceFamily::Brontal),
               std::array<Row, 2>{{{DeviceCommandId(DeviceFamily::Brontal, kDcsReadFile), &Self::ReadFile},
                                   {DeviceCommandId(DeviceFamily::Brontal, kDcsWriteFile), &Self::WriteFile}}}));
  return kTable.Rows();
}

CGatewayDCStoEtherCAT::Counters& CGatewayBrontalToEtherCAT::SharedCounters() {
  static Counters counters;
  return counters;
}

std::unique_ptr<CEtherCatStateMachine> CGatewayBrontalToEtherCAT::CreateStateMachine() const {
  return std::make_unique<CBrontalEtherCatStateMachine>();
}

// ---- File transfer over FoE --------------------------------------------------------------------------

namespace {

constexpr std::uint8_t kTypeFoe = 4;
constexpr std::uint8_t kFoeRead = 1;
constexpr std::uint8_t kFoeWrite = 2;
constexpr std::uint8_t kFoeData = 3;
constexpr std::uint8_t kFoeAck = 4;
constexpr std::uint8_t kFoeError = 5;
constexpr std::uint8_t kFoeBusy = 6;
// Mailbox header, FoE header and the 32-bit field before the data of a FoE message.
constexpr std::uint16_t kFoeHeaderBytes = 12;
constexpr std::size_t kFoeMaxPacket = 1024;
constexpr std::size_t kFileNameMax = 260;
constexpr std::uint8_t kFpwr = 5;
constexpr std::uint8_t kFprd = 4;
constexpr std::uint16_t kLengthMask = 0x07FF;

// Fields of the FoE layouts.
constexpr std::uint32_t kMbxLength = 6, kMbxAddress = 7, kMbxPriority = 8, kMbxTypeCount = 9, kFoeHeader = 10;
constexpr std::uint32_t kFoeField = 11, kFoeString = 12, kFoeCounter = 13, kFoeKeepLock = 14;

// The file name as the command gives it: up to its first NUL byte, at most 260 bytes.
std::vector<BYTE> FileName(std::span<const BYTE> given) {
  const auto end = std::find(given.begin(), given.end(), BYTE{0});
  std::vector<BYTE> name(given.begin(), end);
  if (name.size() > kFileNameMax) name.resize(kFileNameMax);
  return name;
}

// The password and the name of a file, at positions 0 and 1 of both file commands.
struct FoeFile {
  std::uint32_t password = 0;
  std::vector<BYTE> name;
};

FoeFile ReadFoeFile(CommandReader& in) {
  FoeFile file;
  file.password = in.Get<std::uint32_t>(0);
  file.name = FileName(in.Bytes(1));
  return file;
}

// Whether mailbox-out holds the request with its name, and both mailboxes a data packet.
bool FoeFits(const CGatewayDCStoEtherCAT::MailboxConfig& mailbox, const FoeFile& file) {
  return mailbox.outLength > kFoeHeaderBytes && mailbox.inLength > kFoeHeaderBytes &&
         kFoeHeaderBytes + file.name.size() <= mailbox.outLength;
}

}  // namespace

struct CGatewayBrontalToEtherCAT::FoeContext {
  CLayerManagerBase* manager = nullptr;
  std::uint32_t handle = 0;
  std::int32_t transaction = 0;
  std::int32_t timeout = 0;
  std::uint16_t station = 0;
  CErrorInfo error;    // the error the command ends with
  bool coded = false;  // the error carries a code (an exchange failure or the slave's FoE error)
};

bool CGatewayBrontalToEtherCAT::SendFoeMessage(FoeContext& context, std::uint32_t id, std::uint8_t opCode,
                                               std::uint32_t field, std::optional<std::span<const BYTE>> data,
                                               bool echoField) {
  const MailboxConfig& mailbox = GetMailboxConfig();
  CCommand_PS_EtherCAT& message = Prepared(id);
  const auto wanted = static_cast<std::uint16_t>(6 + (data ? data->size() : 0));
  FillDatagramHeader(message, kFpwr, context.station, mailbox.outStart, mailbox.outLength & kLengthMask);
  FillMailboxHeader(message, wanted, mailbox.outLength, MailboxAddress(context.station), kTypeFoe);
  Set<std::uint16_t>(message, kFoeHeader, opCode);
  Set<std::uint32_t>(message, kFoeField, field);
  if (data) SetBytes(message, kFoeString, *data);
  Set<std::uint16_t>(message, kFoeCounter, 0);
  Set<std::uint8_t>(message, kFoeKeepLock, 1);
  if (!RunProtocolCommand(message, context.manager, context.handle, context.transaction, context.timeout,
                          &context.error)) {
    context.coded = true;
    return false;
  }
  CommandReader answer = CommandReader::Returns(message);
  return answer.Get<std::uint16_t>(kMbxAddress) == MailboxAddress(context.station) &&
         (answer.Get<std::uint8_t>(kMbxTypeCount) & 0x0F) == kTypeFoe &&
         (answer.Get<std::uint16_t>(kFoeHeader) & 0xFF) == opCode &&
         (!echoField || answer.Get<std::uint32_t>(kFoeField) == field);
}

bool CGatewayBrontalToEtherCAT::SendFoeReadRequest(FoeContext& context, std::uint32_t password,
                                                   const std::vector<BYTE>& name) {
  return SendFoeMessage(context, kCmdEcatFoeReadRequest, kFoeRead, password, name, false);
}

bool CGatewayBrontalToEtherCAT::SendFoeWriteRequest(FoeContext& context, std::uint32_t password,
                                                    const std::vector<BYTE>& name) {
  return SendFoeMessage(context, kCmdEcatFoeWriteRequest, kFoeWrite, password, name, false);
}

bool CGatewayBrontalToEtherCAT::TransferFoeData(FoeContext& context, std::uint32_t number, const BYTE* data,
                                                std::size_t length) {
  return SendFoeMessage(context, kCmdEcatFoeDataRequest, kFoeData, number, std::span<const BYTE>(data, length), true);
}

bool CGatewayBrontalToEtherCAT::TransferFoeAck(FoeContext& context, std::uint32_t number) {
  return SendFoeMessage(context, kCmdEcatFoeAckRequest, kFoeAck, number, std::nullopt, true);
}

bool CGatewayBrontalToEtherCAT::TakeFoeMessage(FoeContext& context, FoeMessage* message) {
  const MailboxConfig& mailbox = GetMailboxConfig();
  CCommand_PS_EtherCAT& poll = Prepared(kCmdEcatFoeDataRequest);
  // The poll ends at the command's time-out on the protocol stack manager's clock.
  korvel::system::Clock& clock =
      context.manager != nullptr ? *context.manager->GetClock() : korvel::system::Clock::Real();
  const std::uint64_t start = clock.Now();
  do {
    FillDatagramHeader(poll, kFprd, context.station, mailbox.inStart, mailbox.inLength & kLengthMask);
    FillMailboxHeader(poll, static_cast<std::uint16_t>(mailbox.inLength - 6), mailbox.inLength,
                      MailboxAddress(context.station), kTypeFoe);
    Set<std::uint16_t>(poll, kFoeHeader, 0);
    Set<std::uint32_t>(poll, kFoeField, 0);
    SetBytes(poll, kFoeString, {});
    Set<std::uint16_t>(poll, kFoeCounter, 0);
    Set<std::uint8_t>(poll, kFoeKeepLock, 1);
    const bool polled =
        RunProtocolCommand(poll, context.manager, context.handle, context.transaction, context.timeout, &context.error);
    if (!polled) {
      // A slave that sends more than mailbox-in holds: the stack refuses the answer, nothing is taken.
      if (context.error.GetErrorCode() == kErrorBufferTooSmall) break;
      continue;
    }
    CommandReader answer = CommandReader::Returns(poll);
    if (answer.Get<std::uint16_t>(kFoeCounter) == 0) continue;
    const bool ours = answer.Get<std::uint16_t>(kMbxAddress) == MailboxAddress(context.station) &&
                      (answer.Get<std::uint8_t>(kMbxPriority) & 0xC0) == 0 &&
                      (answer.Get<std::uint8_t>(kMbxTypeCount) & 0x0F) == kTypeFoe;
    if (!ours) {
      context.error.Reset();
      context.coded = false;
      return false;
    }
    message->opCode = static_cast<std::uint8_t>(answer.Get<std::uint16_t>(kFoeHeader) & 0xFF);
    message->number = answer.Get<std::uint32_t>(kFoeField);
    const std::uint16_t length = answer.Get<std::uint16_t>(kMbxLength);
    const std::span<const BYTE> carried = GetReturnBytes(poll, kFoeString);
    std::vector<BYTE> data(carried.begin(), carried.end());
    data.resize(std::min<std::size_t>(data.size(), length > 6 ? length - 6 : 0));
    message->data = std::move(data);
    context.error.Reset();
    if (message->opCode == kFoeError) {
      context.error.SetErrorCode(message->number);
      context.coded = true;
      return false;
    }
    context.coded = false;
    return true;
  } while (clock.Now() - start < static_cast<std::uint64_t>(std::max<std::int32_t>(context.timeout, 0)));
  context.coded = true;
  return false;
}

void CGatewayBrontalToEtherCAT::ReportFoe(CCommandRoot& command, FoeContext& context, bool result, std::size_t moved) {
  if (!result && !context.coded) context.error.Reset();
  command.SetStatus(result, &context.error);
  SetReturn<std::uint32_t>(command, 0, result ? 0 : context.error.GetErrorCode());
  SetReturn<std::uint32_t>(command, 1, static_cast<std::uint32_t>(moved));
}

bool CGatewayBrontalToEtherCAT::ReadFile(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                         std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  FoeContext context{manager, handle, transaction, command->GetContextValue(), StationId(*command), {}, false};
  CommandReader in(*command);
  const FoeFile file = ReadFoeFile(in);
  const auto size = in.Get<std::uint32_t>(2);
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  const MailboxConfig& mailbox = GetMailboxConfig();
  // The file grows with the packets that arrive; the caller's size only bounds it.
  std::vector<BYTE> buffer;
  bool result = false;

  if (size > kMaxValueLength) {
    // More than any transfer a command may ask for: a damaged or hostile command, refused unsent.
    RaiseError(&context.error, kErrorBadParameter);
    context.coded = true;
  } else if (!FoeFits(mailbox, file)) {
    // No room for the request with its name, or for a data packet.
    RaiseError(&context.error, kErrorBadParameter);
    context.coded = true;
  } else if (SendFoeReadRequest(context, file.password, file.name)) {
    const std::size_t packet = std::min<std::size_t>(mailbox.inLength - kFoeHeaderBytes, kFoeMaxPacket);
    for (std::uint32_t number = 1;; ++number) {
      FoeMessage message;
      if (!TakeFoeMessage(context, &message)) break;
      if (message.opCode != kFoeData || message.number != number) break;
      if (message.data.size() > size - buffer.size()) {
        // More than the caller made room for: nothing beyond its size is taken.
        RaiseError(&context.error, kErrorBufferTooSmall);
        context.coded = true;
        break;
      }
      buffer.insert(buffer.end(), message.data.begin(), message.data.end());
      if (!TransferFoeAck(context, number)) break;
      if (message.data.size() < packet) {
        result = true;
        break;
      }
    }
  }
  ReportFoe(*command, context, result, buffer.size());
  // "data" has the size asked for (at most the transfer limit), zero bytes behind what arrived.
  buffer.resize(size <= kMaxValueLength ? size : 0, 0);
  SetReturnBytes(*command, 2, buffer);
  Release(lock, manager, handle, transaction);
  return result;
}

bool CGatewayBrontalToEtherCAT::WriteFile(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                          std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  FoeContext context{manager, handle, transaction, command->GetContextValue(), StationId(*command), {}, false};
  CommandReader in(*command);
  const FoeFile file = ReadFoeFile(in);
  const std::span<const BYTE> given = in.Bytes(3);
  const auto size = in.Get<std::uint32_t>(2);
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  const std::vector<BYTE> data(given.begin(), given.begin() + std::min<std::size_t>(given.size(), size));
  const MailboxConfig& mailbox = GetMailboxConfig();
  std::size_t written = 0;
  bool result = false;

  korvel::system::Clock& clock =
      context.manager != nullptr ? *context.manager->GetClock() : korvel::system::Clock::Real();
  const std::uint64_t start = clock.Now();
  const auto inTime = [&] {
    return clock.Now() - start < static_cast<std::uint64_t>(std::max<std::int32_t>(context.timeout, 0));
  };
  if (!FoeFits(mailbox, file)) {
    RaiseError(&context.error, kErrorBadParameter);
    context.coded = true;
  } else {
    // The request, repeated while the slave answers busy and the time-out allows.
    bool accepted = false;
    while (SendFoeWriteRequest(context, file.password, file.name)) {
      FoeMessage answer;
      if (!TakeFoeMessage(context, &answer)) break;
      if (answer.opCode == kFoeAck && answer.number == 0) {
        accepted = true;
        break;
      }
      if (answer.opCode != kFoeBusy) break;
      if (!inTime()) {
        RaiseError(&context.error, kErrorCommandTimeout);
        context.coded = true;
        break;
      }
    }
    // The master writes its data into mailbox-out: its length sizes the packets.
    const std::size_t packet = std::min<std::size_t>(mailbox.outLength - kFoeHeaderBytes, kFoeMaxPacket);
    for (std::uint32_t number = 1; accepted;) {
      const std::size_t chunk = std::min(packet, data.size() - written);
      if (!TransferFoeData(context, number, data.data() + written, chunk)) break;
      FoeMessage answer;
      if (!TakeFoeMessage(context, &answer)) break;
      if (answer.opCode == kFoeBusy) {
        if (!inTime()) {
          RaiseError(&context.error, kErrorCommandTimeout);
          context.coded = true;
          break;
        }
        continue;  // the same packet again
      }
      if (answer.opCode != kFoeAck || answer.number != number) break;
      written += chunk;
      ++number;
      // Only a short packet ends the file: a full last one is followed by an empty one.
      if (chunk < packet) {
        result = true;
        break;
      }
    }
  }
  ReportFoe(*command, context, result, written);
  Release(lock, manager, handle, transaction);
  return result;
}
