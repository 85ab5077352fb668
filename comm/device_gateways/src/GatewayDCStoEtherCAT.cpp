/*
 * Carries CANopen object transfers through the mailboxes of an EtherCAT slave, reads and writes
 * its registers, and moves it between its operating states. InitEsm builds the table of start-up
 * commands, and ChangeEsmState runs them and takes the mailbox addresses and lengths from it;
 * object transfers send nothing while those lengths are too small. An object command fills a
 * request and an expected answer, and SdoExchange sends the one and polls for the other. A
 * segmented transfer keeps the lock from its initiate command until the last segment, an error or
 * an abort, and m_bUploadCut remembers in between that the caller missed bytes.
 */
#include "comm/device_gateways/GatewayDCStoEtherCAT.h"

#include <algorithm>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"

using namespace korvel::comm;

namespace {

// Fills value bytes that are not used and the room made for answers, so a byte no one supplied
// shows this pattern and not a plausible zero.
constexpr BYTE kFiller = 0xBA;
// EtherCAT command codes for a write and a read at a slave's configured station address.
constexpr std::uint8_t kFpwr = 5;
constexpr std::uint8_t kFprd = 4;
// The length word keeps the length in its low 11 bits, at most 2047; the bits above are flags.
constexpr std::uint16_t kLengthMask = 0x07FF;
// The top four bits of the CoE header name the service: 2 is an SDO request, 3 an SDO response.
// Comparisons mask with 0xF1FF, which leaves out the three reserved bits below them.
constexpr std::uint16_t kCoeRequest = 0x2000;
constexpr std::uint16_t kCoeResponse = 0x3000;
constexpr std::uint8_t kTypeCoe = 3;

// Indices of the mailbox commands' header fields and of the S8 service part.
constexpr std::uint32_t kHdrCmd = 0, kHdrIdx = 1, kHdrAdp = 2, kHdrAdo = 3, kHdrLen = 4, kHdrIrq = 5;
constexpr std::uint32_t kMbxLength = 6, kMbxAddress = 7, kMbxPriority = 8, kMbxTypeCount = 9, kCoeHeader = 10;
// Data an initiate message and a segment message hold at most.
constexpr std::uint32_t kInitiateData = 1442;
// Seven bytes more than an initiate message, as a segment carries no index, sub-index or complete
// size (2 + 1 + 4).
constexpr std::uint32_t kSegmentData = 1449;
constexpr std::uint32_t kSdoCommand = 11, kSdoIndex = 12, kSdoSubIndex = 13;

std::uint32_t Code(const CErrorInfo& error) { return error.GetErrorCode(); }

// Bytes an upload initiate answer carries: an expedited one its four less those it marks unused, a normal
// one what follows its complete size in the message, never more than a size it indicates.
std::uint32_t UploadCarries(std::uint8_t command, std::uint16_t mailboxLength, std::uint32_t four) {
  // Bit 0 of the command says that a size is given, bit 1 that the transfer is expedited, and bits
  // 2 and 3 count unused bytes. Command 0x4B has both flags set and counts 2, so it carries 2
  // bytes.
  const bool sized = (command & 0x01) != 0;
  if ((command & 0x02) != 0) return sized ? 4u - ((command >> 2) & 3u) : 4u;
  // Ten bytes of the message come before the data: CoE header 2, command 1, index 2, sub-index 1,
  // size 4. A mailbox length of 30 carries 20 bytes, or 12 if the indicated size is 12.
  const std::uint32_t carried = mailboxLength > 10 ? mailboxLength - 10u : 0u;
  return sized ? std::min(carried, four) : carried;
}

}  // namespace

// Gives out datagram indices from 128 to 255 and starts again at 128: 200 is followed by 201, and
// 255 wraps to 0, which is lifted to 128. The counters may be shared between threads, so the new
// value is stored only if no one changed the old one meanwhile; otherwise the loop computes again
// from the current value.
std::uint8_t CGatewayDCStoEtherCAT::NextDatagramIndex(Counters& counters) {
  std::uint8_t current = counters.datagramIndex.load();
  std::uint8_t next = 0;
  do {
    next = static_cast<std::uint8_t>(current + 1);
    if (next < 128) next = 128;
  } while (!counters.datagramIndex.compare_exchange_weak(current, next));
  return next;
}

// Counts 1 to 7 and then starts at 1 again; 0 is left out because in a mailbox header it means
// that no counter is used. The exchange loop works as in NextDatagramIndex.
std::uint8_t CGatewayDCStoEtherCAT::NextMailboxCounter(Counters& counters) {
  std::uint8_t current = counters.mailboxCounter.load();
  std::uint8_t next = 0;
  do {
    next = static_cast<std::uint8_t>(current + 1);
    if (next == 0 || next > 7) next = 1;
  } while (!counters.mailboxCounter.compare_exchange_weak(current, next));
  return next;
}

CGatewayDCStoEtherCAT::CGatewayDCStoEtherCAT(Addressing addressing) : m_Addressing(addressing) {}
CGatewayDCStoEtherCAT::~CGatewayDCStoEtherCAT() = default;

// Creates a command at its first use and keeps it for later ones. The reference points to the
// object on the heap, so it stays good when another command is added: SdoExchange still reads its
// request after preparing the answer.
CCommand_PS_EtherCAT& CGatewayDCStoEtherCAT::Prepared(std::uint32_t id) {
  std::unique_ptr<CCommand_PS_EtherCAT>& slot = m_Commands[id];
  if (slot == nullptr) {
    slot = std::make_unique<CCommand_PS_EtherCAT>();
    slot->DefineCommand(id);
  }
  return *slot;
}

// Gives the protocol commands the caller's layer parameters without the device layer, which
// belongs to the gateway's own level. The set is popped from a copy, so the caller's command keeps
// its stack unchanged.
bool CGatewayDCStoEtherCAT::CopyLayerParameters(CCommandRoot* command) {
  if (command == nullptr || command->GetLayerParameterStack() == nullptr) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  CLayerParameterSet ownSet;
  copy.PopLayerSet(&ownSet, static_cast<std::int32_t>(kLayerDevice));
  // The unlock service keeps the stack it was created with.
  for (auto& [id, prepared] : m_Commands) {
    if (id != kCmdEcatUnlockMailbox) prepared->SetLayerParameterStack(copy);
  }
  return true;
}

// Reads a 16-bit device-layer parameter of the command. The target is written only on success, so
// callers keep their default or try the next source.
bool CGatewayDCStoEtherCAT::CommandWord(CCommandRoot& command, const char16_t* name, std::uint16_t* value) {
  std::uint16_t word = 0;
  if (!command.GetLayerParameterData(static_cast<std::int32_t>(kLayerDevice), name, &word, 2, nullptr)) return false;
  *value = word;
  return true;
}

// Sets the datagram header fields common to all commands. Each call draws a new index, which is
// why a repeated datagram has its header filled again and not merely sent again.
void CGatewayDCStoEtherCAT::FillDatagramHeader(CCommand_PS_EtherCAT& command, std::uint8_t cmd, std::uint16_t adp,
                                               std::uint16_t ado, std::uint16_t lengthWord) {
  Set<std::uint8_t>(command, kHdrCmd, cmd);
  Set<std::uint8_t>(command, kHdrIdx, NextDatagramIndex(ClassCounters()));
  Set<std::uint16_t>(command, kHdrAdp, adp);
  Set<std::uint16_t>(command, kHdrAdo, ado);
  Set<std::uint16_t>(command, kHdrLen, lengthWord);
  Set<std::uint16_t>(command, kHdrIrq, 0);
}

// Sets the mailbox header. A mailbox of 6 bytes or less has no room beyond the header itself, so
// the fields become zero and no mailbox counter is used up.
void CGatewayDCStoEtherCAT::FillMailboxHeader(CCommand_PS_EtherCAT& command, std::uint16_t wanted,
                                              std::uint16_t mailboxLength, std::uint16_t address, std::uint8_t type) {
  if (mailboxLength <= 6) {
    Set<std::uint16_t>(command, kMbxLength, 0);
    Set<std::uint16_t>(command, kMbxAddress, 0);
    Set<std::uint8_t>(command, kMbxPriority, 0);
    Set<std::uint8_t>(command, kMbxTypeCount, 0);
    return;
  }
  // The length counts what follows the 6-byte header and may not exceed the rest of the mailbox:
  // 200 wanted in a mailbox of 128 gives 122.
  Set<std::uint16_t>(command, kMbxLength, std::min<std::uint16_t>(wanted, mailboxLength - 6));
  Set<std::uint16_t>(command, kMbxAddress, address);
  Set<std::uint8_t>(command, kMbxPriority, 0);
  // The counter goes into the upper half of the byte and the type into the lower: counter 5 with
  // type 3 gives 0x53.
  Set<std::uint8_t>(command, kMbxTypeCount,
                    static_cast<std::uint8_t>((NextMailboxCounter(ClassCounters()) << 4) | (type & 0x0F)));
}

// Runs one protocol command with the given time-out and collects its error. A null manager counts
// as a failed run. The error is taken after a success too, so a caller has to judge by the result
// and not by the error alone.
bool CGatewayDCStoEtherCAT::RunProtocolCommand(CCommand_PS_EtherCAT& protocol, CLayerManagerBase* manager,
                                               std::uint32_t handle, std::int32_t transaction, std::int32_t timeout,
                                               CErrorInfo* running) {
  protocol.ClearStatus();
  protocol.SetContextValue(timeout);
  const bool result = manager != nullptr && manager->ExecuteCommand(&protocol, handle, transaction);
  // Reset first, so that nothing of an earlier step remains when the command has no error to
  // report.
  if (running != nullptr) {
    running->Reset();
    protocol.GetErrorInfo(running);
  }
  // The stack may have given the datagram another index; the class counter continues from it.
  if (protocol.GetCommandId() != kCmdEcatUnlockMailbox) {
    // A missing index or 0 is ignored; storing it would throw the counter out of its range.
    const auto index = GetReturn<std::uint8_t>(protocol, kHdrIdx).value_or(0);
    if (index != 0) ClassCounters().datagramIndex.store(index);
  }
  return result;
}

// Common end for a command with bad parameters, once its lock has been taken. It stores the error
// and releases the stack and the lock; the constant false lets callers return it directly.
bool CGatewayDCStoEtherCAT::Refuse(CCommandLock& lock, CCommandRoot* command, CLayerManagerBase* manager,
                                   std::uint32_t handle, std::int32_t transaction) {
  CErrorInfo refused;
  RaiseError(&refused, kErrorBadParameter);
  command->SetStatus(false, &refused);
  Release(lock, manager, handle, transaction);
  return false;
}

// Ends the hold on the protocol stack and on this gateway. The outcome of the unlock service is
// ignored, so it does not alter the status the command already has. The mark for undelivered bytes
// goes too, since it concerns only an open transfer.
void CGatewayDCStoEtherCAT::Release(CCommandLock& lock, CLayerManagerBase* manager, std::uint32_t handle,
                                    std::int32_t transaction) {
  CCommand_PS_EtherCAT& unlock = Prepared(kCmdEcatUnlockMailbox);
  unlock.ClearStatus();
  if (manager != nullptr) manager->ExecuteCommand(&unlock, handle, transaction);
  m_bUploadCut = false;
  lock.Keep(false);
}

// Replaces a context value of -1, meaning no time-out of its own, with the one set for the
// protocol stack. True tells the caller that the value was -1, even if the stack's settings cannot
// be read and -1 is written back. Any other value is left alone and gives false.
bool CGatewayDCStoEtherCAT::BorrowStackTimeout(CCommandRoot& command, CLayerManagerBase* manager,
                                               std::uint32_t handle) {
  if (command.GetContextValue() != -1) return false;
  std::uint32_t baudRate = 0;
  std::uint32_t timeout = 0;
  // A null manager, or one that is no protocol stack manager, gives null here and leads to the -1
  // case.
  auto* stacks = dynamic_cast<CProtocolStackManagerBase*>(manager);
  const bool known = stacks != nullptr && stacks->PS_GetProtocolStackSettings(handle, &baudRate, &timeout, nullptr);
  command.SetContextValue(known ? static_cast<std::int32_t>(timeout) : -1);
  return true;
}

namespace {

// Where a layout keeps its fields; -1 where it has none.
struct LayoutIndex {
  int four;
  int data;
  int counter;
  int keepLock;
  // Whether the index and sub-index fields exist. Without them the data moves up to position 12,
  // directly behind the command byte.
  bool object;
};

}  // namespace

// Maps a layout to the positions of the fields behind the command byte. A caller must check for -1
// before using a position, except for the counter, which all layouts have.
static LayoutIndex Indices(int layout) {
  switch (layout) {
    case 1: return {14, 15, 16, 17, true};   // SN
    case 2: return {-1, 12, 13, 14, false};  // SS fixed
    case 3: return {-1, 12, 13, 14, false};  // SS variable
    case 4: return {14, -1, 15, -1, true};   // abort
    default: return {14, -1, 15, 16, true};  // S8
  }
}

// Writes the SDO part of a message, skipping fields its layout lacks. It serves for requests and
// for awaited answers, where data is only filler that makes room for the reply.
void CGatewayDCStoEtherCAT::FillSdo(CCommand_PS_EtherCAT& command, const SdoMessage& message) {
  const LayoutIndex at = Indices(static_cast<int>(message.layout));
  Set<std::uint8_t>(command, kSdoCommand, message.command);
  if (at.object) {
    Set<std::uint16_t>(command, kSdoIndex, message.index);
    Set<std::uint8_t>(command, kSdoSubIndex, message.subIndex);
  }
  if (at.four >= 0) SetBytes(command, static_cast<std::uint32_t>(at.four), message.four);
  if (at.data >= 0) SetBytes(command, static_cast<std::uint32_t>(at.data), message.data);
  Set<std::uint16_t>(command, static_cast<std::uint32_t>(at.counter), 0);
  // Asks the stack to stay reserved after this message. The abort layout has no such field, so an
  // abort ends the reservation, while after other messages Release has to run the unlock service.
  if (at.keepLock >= 0) Set<std::uint8_t>(command, static_cast<std::uint32_t>(at.keepLock), 1);
}

// Sends one SDO message and, if an answer is expected, polls mailbox-in until it arrives. It
// returns false for a protocol error, an echo that does not match, an abort by the slave or a
// time-out. A nonzero abortCode comes only from the slave's abort. The caller holds the lock and
// sets the command's status itself.
bool CGatewayDCStoEtherCAT::SdoExchange(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                        std::int32_t transaction, const SdoMessage& request, const SdoMessage* expected,
                                        SdoAnswer* answer, std::uint32_t* abortCode, CErrorInfo* running) {
  const std::uint16_t station = StationId(*command);
  const std::uint16_t address = MailboxAddress(station);
  const std::int32_t timeout = command->GetContextValue();
  *abortCode = 0;
  if (m_Mailbox.outLength <= 6 || m_Mailbox.inLength <= 6) {
    // A mailbox this small holds no message: nothing is sent.
    RaiseError(running, kErrorBadParameter);
    return false;
  }
  CCommand_PS_EtherCAT& out = Prepared(request.id);
  // The whole mailbox is written, not just the message: the slave takes a mailbox as full only
  // when its last byte has been written.
  FillDatagramHeader(out, kFpwr, station, m_Mailbox.outStart, m_Mailbox.outLength & kLengthMask);
  FillMailboxHeader(out, request.wanted, m_Mailbox.outLength, address);
  Set<std::uint16_t>(out, kCoeHeader, kCoeRequest);
  FillSdo(out, request);
  if (!RunProtocolCommand(out, manager, handle, transaction, timeout, running)) return false;
  const LayoutIndex sent = Indices(static_cast<int>(request.layout));
  CommandReader echo = CommandReader::Returns(out);
  // The datagram comes back with the message it carried, and it must still be the one that was
  // sent. The command byte is compared only in the bits of the mask, so a mask of 0xF0 leaves out
  // the lower four.
  const bool echoed =
      echo.Get<std::uint16_t>(kMbxAddress) == address && (echo.Get<std::uint8_t>(kMbxTypeCount) & 0x0F) == kTypeCoe &&
      (echo.Get<std::uint16_t>(kCoeHeader) & 0xF1FF) == kCoeRequest &&
      ((echo.Get<std::uint8_t>(kSdoCommand) ^ request.command) & request.mask) == 0 &&
      (!sent.object || (echo.Get<std::uint16_t>(kSdoIndex) == request.index &&
                        echo.Get<std::uint8_t>(kSdoSubIndex) == request.subIndex)) &&
      (!request.compareFour || std::ranges::equal(echo.Bytes(static_cast<std::uint32_t>(sent.four)), request.four));
  if (!echoed) return false;
  // An abort gets no reply from the slave, so the echo is all there is; its four bytes go back to
  // the caller.
  if (expected == nullptr) {
    if (answer != nullptr && sent.four >= 0) {
      const std::span<const BYTE> four = echo.Bytes(static_cast<std::uint32_t>(sent.four));
      answer->four.assign(four.begin(), four.end());
    }
    return true;
  }

  const LayoutIndex at = Indices(static_cast<int>(expected->layout));
  CCommand_PS_EtherCAT& in = Prepared(expected->id);
  // The poll ends at the command's time-out on the protocol stack manager's clock.
  korvel::system::Clock& clock = manager != nullptr ? *manager->GetClock() : korvel::system::Clock::Real();
  const std::uint64_t start = clock.Now();
  // The clock is looked at only after a poll, so one attempt is made even with a time-out of 0 or
  // -1. The fields are filled again in each round, which gives each datagram a new index and
  // mailbox counter.
  while (true) {
    FillDatagramHeader(in, kFprd, station, m_Mailbox.inStart, m_Mailbox.inLength & kLengthMask);
    FillMailboxHeader(in, expected->wanted, m_Mailbox.inLength, address);
    Set<std::uint16_t>(in, kCoeHeader, kCoeResponse);
    FillSdo(in, *expected);
    // An answer longer than the room made for it comes back cut to that room: the caller asked for no
    // more, so it stands as an answer.
    const bool polled = RunProtocolCommand(in, manager, handle, transaction, timeout, running) ||
                        running->GetErrorCode() == kErrorBufferTooSmall;
    CommandReader reply = CommandReader::Returns(in);
    // Tells whether the poll brought a CoE message for this address with the two top bits of the
    // priority byte clear. An empty mailbox or another protocol's message fails this, and polling
    // goes on.
    const bool mailbox = polled && reply.Get<std::uint16_t>(kMbxAddress) == address &&
                         (reply.Get<std::uint8_t>(kMbxPriority) & 0xC0) == 0 &&
                         (reply.Get<std::uint8_t>(kMbxTypeCount) & 0x0F) == kTypeCoe;
    const auto coe = static_cast<std::uint16_t>(reply.Get<std::uint16_t>(kCoeHeader) & 0xF1FF);
    const auto answered = reply.Get<std::uint8_t>(kSdoCommand);
    // A slave may send its abort under either SDO service, as an abort goes both ways.
    if (mailbox && (coe == kCoeResponse || coe == kCoeRequest) && (answered & 0xE0) == 0x80) {
      if (at.four >= 0) {
        *abortCode = reply.Get<std::uint32_t>(static_cast<std::uint32_t>(at.four));
      } else {
        // Index, subindex, then the code: bytes 3 to 6 of the data that follows the command byte.
        const std::span<const BYTE> rest = reply.Bytes(static_cast<std::uint32_t>(at.data));
        *abortCode = ReadLittleEndian(rest, 3, 4);
      }
      // A cut answer may have left a buffer error here; the slave's own code has to replace it.
      running->Reset();
      running->SetErrorCode(*abortCode);
      return false;
    }
    // An answer for another object, such as a late one from an earlier transfer, is passed over.
    // Segment layouts name no object, so they cannot be checked this way.
    const bool sameObject = !at.object || (reply.Get<std::uint16_t>(kSdoIndex) == expected->index &&
                                           reply.Get<std::uint8_t>(kSdoSubIndex) == expected->subIndex);
    // Used only with a layout that has the four-byte field, as it is read here: an expedited
    // answer keeps its value there, a normal one its complete size.
    const bool carries =
        !expected->carriesAtLeast ||
        UploadCarries(answered, reply.Get<std::uint16_t>(kMbxLength),
                      reply.Get<std::uint32_t>(static_cast<std::uint32_t>(at.four))) >= *expected->carriesAtLeast;
    // What does not match in service, command bits, object and amount is dropped and the next poll
    // follows, so a stray message costs time but does not end the transfer.
    if (mailbox && coe == kCoeResponse && ((answered ^ expected->command) & expected->mask) == 0 && sameObject &&
        carries) {
      if (answer != nullptr) {
        answer->command = answered;
        answer->mailboxLength = reply.Get<std::uint16_t>(kMbxLength);
        if (at.four >= 0) {
          const std::span<const BYTE> four = reply.Bytes(static_cast<std::uint32_t>(at.four));
          answer->four.assign(four.begin(), four.end());
        }
        if (at.data >= 0) {
          const std::span<const BYTE> data = reply.Bytes(static_cast<std::uint32_t>(at.data));
          answer->data.assign(data.begin(), data.end());
        }
      }
      return true;
    }
    // A negative time-out counts as 0. With a start of 1000 and a time-out of 500, polling goes on
    // at 1499 and ends at 1500. Comparing the difference and not an end time keeps this right if
    // the clock wraps.
    if (!(clock.Now() - start < static_cast<std::uint64_t>(std::max<std::int32_t>(timeout, 0)))) return false;
  }
}

// Runs an exchange and stores its outcome in the command: the status with the error of a failure,
// and the abort code, or 0, as return value 0. Callers with rules of their own for the result use
// SdoExchange directly.
bool CGatewayDCStoEtherCAT::SdoStep(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                    std::int32_t transaction, const SdoMessage& request, const SdoMessage* expected,
                                    SdoAnswer* answer, std::uint32_t* abortCode) {
  std::uint32_t code = 0;
  CErrorInfo running;
  const bool result = SdoExchange(command, manager, handle, transaction, request, expected, answer, &code, &running);
  command->SetStatus(result, result ? nullptr : &running);
  SetReturnNumber(*command, 0, code);
  if (abortCode != nullptr) *abortCode = code;
  return result;
}

// Builds an abort for one object, with the code in the four-byte field, low byte first. The mask
// leaves out bit 4 when the echo is compared.
CGatewayDCStoEtherCAT::SdoMessage CGatewayDCStoEtherCAT::AbortRequest(std::uint16_t index, std::uint8_t subIndex,
                                                                      std::uint32_t code) {
  SdoMessage abort{kCmdEcatAbortSdoTransferRequest, Layout::Abort, 0x80, index, subIndex};
  AppendLittleEndian(abort.four, code, 4);
  abort.mask = 0xEF;
  return abort;
}

// Either leaves the transfer open, with the lock kept for the segment command that resumes it, or
// gives up stack and lock.
void CGatewayDCStoEtherCAT::EndTransfer(CCommandLock& lock, bool keepOpen, CLayerManagerBase* manager,
                                        std::uint32_t handle, std::int32_t transaction) {
  if (keepOpen) {
    lock.Keep();
  } else {
    Release(lock, manager, handle, transaction);
  }
}

// Reads up to four bytes of an object in one exchange. The slave may answer expedited or normally;
// both are accepted, and a normal answer is followed by an abort, because the slave would
// otherwise wait for segment requests.
bool CGatewayDCStoEtherCAT::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                       std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  // Complete access (a family whose reads carry "completeAccess"): the whole object from sub-index 0.
  const std::uint8_t complete = in.GetOr<BOOL>(3, 0) != 0 ? 0x10 : 0x00;
  const BYTE given = in.Get<BYTE>(1);
  const auto subIndex = static_cast<std::uint8_t>(complete != 0 ? 0 : given);
  const std::uint32_t size = std::min<std::uint32_t>(in.Get<DWORD>(2), 4);
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  SdoMessage request{kCmdEcatSdoUploadExpeditedRequest,
                     Layout::S8,
                     static_cast<std::uint8_t>(0x40 | complete),
                     index,
                     subIndex,
                     {0, 0, 0, 0}};
  // Compares the service and the complete-access bit only; the lower four bits hold the size
  // flags, in which the two kinds of answer differ.
  request.mask = 0xF0;
  // The slave answers an object larger than four bytes with a normal upload whatever was asked, so the
  // answer is awaited in the layout that holds either kind, with room for the bytes wanted: any answer
  // that carries at least those is taken, and only its first bytes are kept.
  SdoMessage expected{
      kCmdEcatSdoUploadNormalResponse,     Layout::SN, static_cast<std::uint8_t>(0x40 | complete), index, subIndex,
      {kFiller, kFiller, kFiller, kFiller}};
  // The room is exactly what the caller wants, and the mailbox length adds the ten bytes before
  // the data: 4 bytes wanted make 14.
  expected.data.assign(size, kFiller);
  expected.wanted = static_cast<std::uint16_t>(size + 10);
  expected.mask = 0xF0;
  expected.carriesAtLeast = size;
  SdoAnswer answer;
  const bool result = SdoStep(command, manager, handle, transaction, request, &expected, &answer);
  // Bit 1 clear means a normal answer, whose value is in the data field; there the four-byte field
  // holds the size. An expedited answer has its value in the four bytes.
  const bool normal = result && (answer.command & 0x02) == 0;
  std::vector<BYTE> data = normal ? answer.data : answer.four;
  // An expedited answer always brings four bytes, so a caller that asked for 2 gets the first 2.
  data.resize(std::min<std::size_t>(data.size(), size));
  if (result) SetReturnBytes(*command, 1, data);
  if (normal) {
    // The slave took this for a segmented transfer and may hold the rest: it is ended here.
    AbortUpload(lock, command, manager, handle, transaction, index, subIndex, 0);
    // The value has been delivered, so the read succeeds whatever became of the abort.
    return true;
  }
  Release(lock, manager, handle, transaction);
  return result;
}

// Tells the slave that a transfer is over and drops the lock. The abort's own result is discarded,
// so the status and returns already stored stay as they are. The unlock service is not needed,
// because an abort does not ask the stack to stay reserved.
void CGatewayDCStoEtherCAT::AbortUpload(CCommandLock& lock, CCommandRoot* command, CLayerManagerBase* manager,
                                        std::uint32_t handle, std::int32_t transaction, std::uint16_t index,
                                        std::uint8_t subIndex, std::uint32_t code) {
  std::uint32_t ignored = 0;
  CErrorInfo dropped;
  SdoExchange(command, manager, handle, transaction, AbortRequest(index, subIndex, code), nullptr, nullptr, &ignored,
              &dropped);
  m_bUploadCut = false;
  lock.Keep(false);
}

// Writes up to four bytes of an object in a single expedited message and waits for the
// confirmation.
bool CGatewayDCStoEtherCAT::WriteObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                        std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const BYTE subIndex = in.Get<BYTE>(1);
  const std::span<const BYTE> value = in.Bytes(2);
  // The smallest of the size asked for, the four bytes that fit and the bytes given, so the copy
  // below cannot run past the value.
  const std::uint32_t size = std::min<std::uint32_t>({in.Get<DWORD>(3), 4, static_cast<std::uint32_t>(value.size())});
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  // Bits 2 and 3 hold the number of unused bytes: size 4 gives 0x23, size 2 gives 0x2B and size 1
  // gives 0x2F.
  SdoMessage request{kCmdEcatSdoDownloadExpeditedRequest, Layout::S8,
                     static_cast<std::uint8_t>(0x23 | (((4 - size) & 3) << 2)), index, subIndex};
  request.four.assign(value.begin(), value.begin() + size);
  request.four.resize(4, kFiller);
  const SdoMessage expected{kCmdEcatSdoDownloadExpeditedResponse, Layout::S8, 0x60, index, subIndex, {0, 0, 0, 0}};
  const bool result = SdoStep(command, manager, handle, transaction, request, &expected, nullptr);
  // The bytes written, so that a caller sees a value cut to the four bytes an expedited write carries.
  SetReturnNumber(*command, 1, result ? size : 0);
  Release(lock, manager, handle, transaction);
  return result;
}

// Sends an abort on the caller's behalf. The code read back from the echo becomes the command's
// error, so an abort sent with a nonzero code ends with a failed status that carries this code,
// and one sent with 0 ends as a success.
bool CGatewayDCStoEtherCAT::AbortTransfer(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                          std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const BYTE subIndex = in.Get<BYTE>(1);
  const DWORD code = in.Get<DWORD>(2);
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  const SdoMessage request = AbortRequest(index, subIndex, code);
  SdoAnswer echo;
  std::uint32_t abortCode = 0;
  CErrorInfo running;
  bool result = SdoExchange(command, manager, handle, transaction, request, nullptr, &echo, &abortCode, &running);
  const std::uint32_t echoed = ReadLittleEndian(echo.four, 0, 4);
  if (result && echoed != 0) {
    running.Reset();
    running.SetErrorCode(echoed);
    result = false;
  }
  command->SetStatus(result, result ? nullptr : &running);
  SetReturnNumber(*command, 0, result ? 0 : running.GetErrorCode());
  Release(lock, manager, handle, transaction);
  return result;
}

// Starts a read that may go on in segments and delivers the first part at once. Returns 1 to 3 are
// the complete size, the number of bytes delivered and the bytes. The transfer stays open only if
// the object is larger than what was delivered.
bool CGatewayDCStoEtherCAT::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const std::uint8_t complete = in.GetOr<BOOL>(3, 0) != 0 ? 0x10 : 0x00;
  const BYTE given = in.Get<BYTE>(1);
  const auto subIndex = static_cast<std::uint8_t>(complete != 0 ? 0 : given);
  // Never more than an initiate message holds, nor than mailbox-in carries.
  const std::size_t room = m_Mailbox.inLength > 16 ? m_Mailbox.inLength - 16u : 0u;
  // The 16 bytes taken off are the mailbox header and the ten bytes before the data, so a mailbox
  // of 128 leaves room for 112.
  const std::uint32_t size =
      std::min<std::uint32_t>({in.Get<DWORD>(2), kInitiateData, static_cast<std::uint32_t>(room)});
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  SdoMessage request{kCmdEcatSdoUploadNormalRequest,
                     Layout::S8,
                     static_cast<std::uint8_t>(0x40 | complete),
                     index,
                     subIndex,
                     {0, 0, 0, 0}};
  request.mask = 0xF0;
  SdoMessage expected{kCmdEcatSdoUploadNormalResponse,
                      Layout::SN,
                      static_cast<std::uint8_t>(0x41 | complete),
                      index,
                      subIndex,
                      {0, 0, 0, 0}};
  expected.data.assign(size, kFiller);
  expected.wanted = static_cast<std::uint16_t>(size + 10);
  SdoAnswer answer;
  std::uint32_t abortCode = 0;
  const bool result = SdoStep(command, manager, handle, transaction, request, &expected, &answer, &abortCode);
  // The four-byte field of a normal answer is the size of the whole object, not of the part in
  // this message.
  const std::uint32_t completeSize = ReadLittleEndian(answer.four, 0, 4);
  // Counted from the slave's message length and not from the buffer, so it still shows what the
  // slave sent when the answer was cut to the caller's room.
  const std::uint32_t carried = answer.mailboxLength < 11 ? 0u : answer.mailboxLength - 10u;
  const std::uint32_t read = std::min(carried, size);
  answer.data.resize(std::min<std::size_t>(answer.data.size(), read));
  SetReturnNumber(*command, 1, completeSize);
  SetReturnNumber(*command, 2, static_cast<std::uint32_t>(answer.data.size()));
  SetReturnBytes(*command, 3, answer.data);
  if (!result) {
    // Tell the slave the transfer is over; the abort also ends the stack's hold.
    AbortUpload(lock, command, manager, handle, transaction, index, subIndex, abortCode);
    return false;
  }
  const bool open = completeSize > answer.data.size();
  // Set while the lock is held: a transfer that closes here clears the mark again.
  m_UploadObject = {index, subIndex};
  // If the slave sent 112 bytes and the caller had room for 50, the other 62 are lost. The mark
  // makes the next SegmentRead refuse instead of going on behind the gap.
  m_bUploadCut = carried > answer.data.size();
  EndTransfer(lock, open, manager, handle, transaction);
  return true;
}

// Starts a write of a known complete size and sends the first part of the data with it. Only as
// much as fits is taken; the returns tell the caller how much that was, so it knows where the
// segments must begin.
bool CGatewayDCStoEtherCAT::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                   std::uint32_t handle, std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const BYTE subIndex = in.Get<BYTE>(1);
  const DWORD complete = in.Get<DWORD>(2);
  const DWORD wanted = in.Get<DWORD>(3);
  const std::span<const BYTE> given = in.Bytes(4);
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  // The data rides in mailbox-out; the answer comes through mailbox-in: the smaller one bounds it.
  const std::uint16_t mailbox = std::min(m_Mailbox.inLength, m_Mailbox.outLength);
  const std::uint32_t most = mailbox > 16 ? std::min<std::uint32_t>(mailbox - 16u, kInitiateData) : 0u;
  std::vector<BYTE> data(given.begin(), given.end());
  // Cut to the length asked for and to the mailbox room; nothing is added if fewer bytes were
  // given.
  data.resize(std::min<std::size_t>({data.size(), wanted, most}));
  SdoMessage request{kCmdEcatSdoDownloadNormalRequest, Layout::SN, 0x21, index, subIndex};
  AppendLittleEndian(request.four, complete, 4);
  request.data = data;
  request.wanted = static_cast<std::uint16_t>(data.size() + 10);
  // The echo must also show the complete size as sent, since the slave judges the end of the
  // transfer by it.
  request.compareFour = true;
  const SdoMessage expected{kCmdEcatSdoDownloadExpeditedResponse, Layout::S8, 0x60, index, subIndex, {0, 0, 0, 0}};
  const bool result = SdoStep(command, manager, handle, transaction, request, &expected, nullptr);
  // Set whatever the result, so the caller learns the limit of the mailbox even from a failed
  // start.
  SetReturnNumber(*command, 1, most);
  SetReturnNumber(*command, 2, static_cast<std::uint32_t>(data.size()));
  m_bUploadCut = false;  // a download is what stays open now
  // Stays open only while bytes are missing: 300 announced with 112 sent waits for segments, while
  // 40 announced with 40 sent is complete and released.
  EndTransfer(lock, result && complete > data.size(), manager, handle, transaction);
  return result;
}

bool CGatewayDCStoEtherCAT::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                        std::int32_t transaction) {
  // Only the thread whose transfer is open continues it.
  CCommandLock lock(*this);
  // Resumes the lock the initiate command kept; a fresh Begin would not show that a transfer is
  // open.
  if (!lock.Resume(command)) return false;
  if (m_bUploadCut) {
    // Bytes the slave sent were not delivered: a further segment would leave a gap in the caller's data.
    CErrorInfo refused;
    RaiseError(&refused, kErrorBufferTooSmall);
    command->SetStatus(false, &refused);
    SetReturnNumber(*command, 0, 0);
    SetReturnNumber(*command, 1, 0);
    SetReturnNumber(*command, 2, 0);
    SetReturnBytes(*command, 3, {});
    AbortUpload(lock, command, manager, handle, transaction, m_UploadObject.first, m_UploadObject.second, 0);
    return false;
  }
  CommandReader in(*command);
  const auto toggle = static_cast<std::uint8_t>(in.Get<BOOL>(0) != 0 ? 1 : 0);
  // A segment has 9 bytes before its data: the mailbox header of 6, the CoE header of 2 and the
  // command byte.
  const std::size_t room = m_Mailbox.inLength > 9 ? m_Mailbox.inLength - 9u : 0u;
  const std::uint32_t size =
      std::min<std::uint32_t>({in.Get<DWORD>(1), kSegmentData, static_cast<std::uint32_t>(room)});
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  // The request is 0x60 or 0x70 by the toggle. It carries no data, but this layout has a fixed
  // seven bytes, so they are filled.
  SdoMessage request{kCmdEcatSdoUploadSegmentRequest, Layout::SSFixed, static_cast<std::uint8_t>(0x60 | toggle << 4)};
  request.data.assign(7, kFiller);
  request.mask = 0xF0;
  // The answer must bear the same toggle in bit 4. The lower bits, which hold the unused count and
  // the last-segment flag, are outside the mask because they are not known beforehand.
  SdoMessage expected{kCmdEcatSdoUploadSegmentResponse, Layout::SSVariable, static_cast<std::uint8_t>(toggle << 4)};
  expected.data.assign(size, kFiller);
  expected.wanted = static_cast<std::uint16_t>(size + 3);
  expected.mask = 0xF0;
  SdoAnswer answer;
  std::uint32_t abortCode = 0;
  CErrorInfo running;
  bool result = SdoExchange(command, manager, handle, transaction, request, &expected, &answer, &abortCode, &running);
  std::uint32_t carried = 0;
  // The smallest segment message is 10 bytes long, 3 before the data and 7 of data, so a shorter
  // one is not accepted.
  if (result && answer.mailboxLength < 10) {
    result = false;
  } else if (result) {
    // At the minimum length the command byte counts the unused bytes: 0x05 marks 2 of the 7 as
    // unused and gives 5. A longer message is full, so a length of 103 carries 100.
    carried = answer.mailboxLength == 10 ? 7u - ((answer.command >> 1) & 7u) : answer.mailboxLength - 3u;
  }
  const std::uint32_t read = std::min<std::uint32_t>(carried, static_cast<std::uint32_t>(answer.data.size()));
  answer.data.resize(read);
  // Bit 0 set marks the last segment. It counts only after a success, so the returns and the end
  // of the transfer below combine it with the result.
  const bool more = (answer.command & 0x01) == 0;
  command->SetStatus(result, result ? nullptr : &running);
  SetReturnNumber(*command, 0, abortCode);
  SetReturnNumber(*command, 1, result && more ? 1 : 0);
  SetReturnNumber(*command, 2, read);
  SetReturnBytes(*command, 3, answer.data);
  // Has to come before EndTransfer, which clears the mark again when it closes the transfer.
  m_bUploadCut = carried > read;
  EndTransfer(lock, result && more, manager, handle, transaction);
  return result;
}

// Sends the next segment of an open write. The caller supplies the toggle and says whether more
// follows; the transfer stays open only if it does and the slave confirmed this segment.
bool CGatewayDCStoEtherCAT::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                         std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const auto toggle = static_cast<std::uint8_t>(in.Get<BOOL>(0) != 0 ? 1 : 0);
  const bool more = in.Get<BOOL>(1) != 0;
  const DWORD wanted = in.Get<DWORD>(2);
  const std::span<const BYTE> given = in.Bytes(3);
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  const std::uint16_t mailbox = std::min(m_Mailbox.inLength, m_Mailbox.outLength);
  // The answer passes through mailbox-in, so the smaller of the two mailboxes sets the limit, less
  // the 9 bytes before the data.
  const std::uint32_t most = mailbox > 9 ? std::min<std::uint32_t>(mailbox - 9u, kSegmentData) : 0u;
  std::vector<BYTE> data(given.begin(), given.end());
  data.resize(std::min<std::size_t>({data.size(), wanted, most}));
  const std::size_t d = data.size();
  // Only segments of less than seven bytes count unused ones. Three bytes leave 4, so the command
  // byte of a last segment with toggle 1 is 0x10 + 0x08 + 0x01 = 0x19.
  const auto unused = static_cast<std::uint8_t>(d < 7 ? 7 - d : 0);
  SdoMessage request{kCmdEcatSdoDownloadSegmentRequest, Layout::SSVariable,
                     static_cast<std::uint8_t>(toggle << 4 | unused << 1 | (more ? 0 : 1))};
  request.data = data;
  // A segment message has at least seven data bytes; the filler behind a short one is covered by
  // the unused count.
  if (request.data.size() < 7) request.data.resize(7, kFiller);
  // Three bytes of data still make a message of 10, while 20 bytes make 23.
  request.wanted = static_cast<std::uint16_t>(std::max<std::size_t>(10, d + 3));
  SdoMessage expected{kCmdEcatSdoDownloadSegmentResponse, Layout::SSFixed,
                      static_cast<std::uint8_t>(0x20 | toggle << 4)};
  expected.data.assign(7, kFiller);
  expected.mask = 0xF0;
  const bool result = SdoStep(command, manager, handle, transaction, request, &expected, nullptr);
  // The number of bytes taken from the caller without the filler, set also when the segment
  // failed.
  SetReturnNumber(*command, 1, static_cast<std::uint32_t>(d));
  SetReturnNumber(*command, 2, most);
  EndTransfer(lock, result && more, manager, handle, transaction);
  return result;
}

bool CGatewayDCStoEtherCAT::ReadRegister(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                         std::int32_t transaction) {
  return RegisterAccess(command, manager, handle, transaction, true);
}

bool CGatewayDCStoEtherCAT::WriteRegister(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                          std::int32_t transaction) {
  return RegisterAccess(command, manager, handle, transaction, false);
}

// Some families expect 0 in the mailbox header's address field instead of their station address.
// Echoes and answers are compared with the same value.
std::uint16_t CGatewayDCStoEtherCAT::MailboxAddress(std::uint16_t stationId) const {
  return m_Addressing.mailboxAtZero ? 0 : stationId;
}

// The command's own station address wins, even if it is 0. The gateway's setting is used only
// where the addressing permits it, and without either the result is 0.
std::uint16_t CGatewayDCStoEtherCAT::StationId(CCommandRoot& command) {
  std::uint16_t station = 0;
  if (!CommandWord(command, u"StationId", &station) && m_Addressing.settingsStandIn) {
    GetParameterData(u"StationId", &station, 2, nullptr);
  }
  return station;
}

std::uint16_t CGatewayDCStoEtherCAT::PositionAddr(CCommandRoot& command) {
  std::uint16_t position = 0;
  if (!CommandWord(command, u"PositionAddr", &position) && m_Addressing.settingsStandIn) {
    GetParameterData(u"PositionAddr", &position, 2, nullptr);
  }
  return position;
}

// Chooses between addressing by station and by position. The command is asked first for both, then
// the settings if they may stand in. A station of 0 in the settings counts as not set, so that the
// position gets its turn, while a 0 in the command is taken as given. If nothing is found, the
// outputs stay untouched.
bool CGatewayDCStoEtherCAT::SelectRegisterAddressing(CCommandRoot& command, bool read, std::uint32_t* id,
                                                     std::uint16_t* adp) {
  const std::uint32_t station = read ? kCmdEcatFprd : kCmdEcatFpwr;
  const std::uint32_t position = read ? kCmdEcatAprd : kCmdEcatApwr;
  const bool standIn = m_Addressing.settingsStandIn;
  std::uint16_t value = 0;
  if (CommandWord(command, u"StationId", &value)) {
    *id = station;
  } else if (CommandWord(command, u"PositionAddr", &value)) {
    *id = position;
  } else if (standIn && GetParameterData(u"StationId", &value, 2, nullptr) && value != 0) {
    *id = station;
  } else if (standIn && GetParameterData(u"PositionAddr", &value, 2, nullptr)) {
    *id = position;
  } else {
    return false;
  }
  *adp = value;
  return true;
}

// Common body of the register read and write. These are plain datagrams without a mailbox, so they
// work before ChangeEsmState has set up the mailbox lengths.
bool CGatewayDCStoEtherCAT::RegisterAccess(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                           std::int32_t transaction, bool read) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD address = in.Get<WORD>(0);
  const WORD length = in.Get<WORD>(1);
  const std::span<const BYTE> given = read ? std::span<const BYTE>{} : in.Bytes(2);
  if (!in.Ok()) return Refuse(lock, command, manager, handle, transaction);
  std::uint32_t id = 0;
  std::uint16_t adp = 0;
  if (!SelectRegisterAddressing(*command, read, &id, &adp)) {
    // No address is known, so nothing is sent. A read still returns data of the requested length,
    // all filler.
    command->SetStatus(false, nullptr);
    SetReturnNumber(*command, 0, 0);
    SetReturnNumber(*command, 1, 0);
    if (read) SetReturnBytes(*command, 2, std::vector<BYTE>(length, kFiller));
    return false;
  }
  // The buffer follows the low 11 bits, while the full word goes into the header: 0x8004 makes a
  // buffer of 4 bytes and keeps its top bit in the datagram.
  std::vector<BYTE> buffer(length & kLengthMask, kFiller);
  // If fewer bytes were given than the length says, the rest of the write is filler; surplus bytes
  // are left out.
  if (!read) std::copy_n(given.begin(), std::min(given.size(), buffer.size()), buffer.begin());
  CErrorInfo running;
  std::uint16_t returned = 0;
  const bool result = RunDatagram(id, adp, address, length, &buffer, &returned, manager, handle, transaction,
                                  command->GetContextValue(), &running);
  command->SetStatus(result, &running);
  SetReturnNumber(*command, 0, Code(running));
  SetReturnNumber(*command, 1, returned);
  if (read) SetReturnBytes(*command, 2, buffer);
  return result;
}

// Runs one raw datagram. On success data takes the returned bytes at its old size, cut or padded
// with filler; on failure it keeps what it held. The returned length is set in both cases, so a
// caller can tell a short transfer from a full one.
bool CGatewayDCStoEtherCAT::RunDatagram(std::uint32_t id, std::uint16_t adp, std::uint16_t ado, std::uint16_t length,
                                        std::vector<BYTE>* data, std::uint16_t* returnedLength,
                                        CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        std::int32_t timeout, CErrorInfo* running) {
  CCommand_PS_EtherCAT& datagram = Prepared(id);
  // The low byte of the command id is the EtherCAT command code: id 0x40004 gives 4, a read by
  // station address.
  FillDatagramHeader(datagram, static_cast<std::uint8_t>(id & 0xFF), adp, ado, length);
  const std::size_t size = data->size();
  SetBytes(datagram, kEcatRawData, *data);
  Set<std::uint16_t>(datagram, kEcatRawWorkingCounter, 0);
  const bool result = RunProtocolCommand(datagram, manager, handle, transaction, timeout, running);
  *returnedLength = GetReturn<std::uint16_t>(datagram, kEcatRawLen).value_or(0);
  if (result) {
    const std::span<const BYTE> read = GetReturnBytes(datagram, kEcatRawData);
    data->assign(read.begin(), read.end());
    data->resize(size, kFiller);
  }
  return result;
}

// Builds the slave's start-up commands from its identity, its sync manager records and its FMMU
// records. It has to run before ChangeEsmState, which does nothing without a state machine. It
// needs no manager, as it sends nothing.
bool CGatewayDCStoEtherCAT::InitEsm(CCommandRoot* command, CLayerManagerBase*, std::uint32_t, std::int32_t) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const std::uint16_t position = PositionAddr(*command);
  const std::uint16_t station = StationId(*command);
  CommandReader in(*command);
  // Brings a byte parameter to the fixed size of its record: a shorter one is filled up with
  // zeros, a longer one is cut.
  auto record = [&](std::uint32_t index, auto* out) {
    const std::span<const BYTE> bytes = in.Bytes(index);
    out->fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), out->size()), out->begin());
  };
  const DWORD vendorId = in.Get<DWORD>(0);
  const DWORD productCode = in.Get<DWORD>(1);
  const DWORD revision = in.Get<DWORD>(2);
  esm::SyncManagerRecord mailboxOut, mailboxIn, outputs, inputs;
  esm::FmmuRecord fmmu0, fmmu1;
  record(3, &mailboxOut);
  record(4, &mailboxIn);
  record(5, &outputs);
  record(6, &inputs);
  record(7, &fmmu0);
  record(8, &fmmu1);
  // Checked before the state machine is touched, so a bad parameter leaves an earlier table as it
  // was. No stack was used, so none has to be released.
  if (!in.Ok()) {
    CErrorInfo refused;
    RaiseError(&refused, kErrorBadParameter);
    command->SetStatus(false, &refused);
    return false;
  }
  // Created once; a later call builds its commands in the same object.
  if (m_pStateMachine == nullptr) m_pStateMachine = CreateStateMachine();
  const bool result = m_pStateMachine->BuildInitCommands(position, station, vendorId, productCode, revision, mailboxOut,
                                                         mailboxIn, outputs, inputs, fmmu0, fmmu1);
  // Nothing went to the slave: the table stands ready.
  command->SetStatus(result, nullptr);
  SetReturnNumber(*command, 0, 0);
  return result;
}

// Runs one entry of the table with its retries. A write succeeds at the first attempt that returns
// the full length. A read with a comparison is repeated until the expected value shows, which is
// how a transition waits for the slave.
bool CGatewayDCStoEtherCAT::RunInitCommand(const esm::InitCommand& entry, CLayerManagerBase* manager,
                                           std::uint32_t handle, std::int32_t transaction, std::int32_t timeout,
                                           CErrorInfo* running) {
  // Codes 1 and 4 read by position and by station address; 2 and 5 are the writes.
  const bool read = entry.command == 1 || entry.command == 4;
  const bool write = entry.command == 2 || entry.command == 5;
  // Other command codes, and entries without attempts, count as done so that they do not stop the
  // transition.
  if (!(read || write) || entry.retries == 0) return true;
  const std::uint32_t id = 0x40000 | entry.command;
  const std::size_t count = std::min<std::size_t>(entry.length, esm::kEntryBytes);
  bool outcome = false;
  for (std::uint16_t attempt = 0; attempt < entry.retries; ++attempt) {
    // Copied afresh for each attempt, because a read overwrites the buffer. An entry longer than
    // its stored bytes is filled up with zeros.
    std::vector<BYTE> data(entry.data.begin(), entry.data.begin() + static_cast<std::ptrdiff_t>(count));
    data.resize(entry.length, 0);
    std::uint16_t returned = 0;
    outcome = RunDatagram(id, entry.address, entry.reg, entry.length, &data, &returned, manager, handle, transaction,
                          timeout, running) &&
              returned == entry.length;
    if (write && outcome) return true;
    if (read && outcome && entry.compare != 0) {
      // The mask applies to the first byte only; the other stored bytes must match exactly.
      if (!data.empty()) data[0] &= entry.mask[0];
      if (std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count), entry.expected.begin()))
        return true;
    }
  }
  if (read && entry.compare != 0) {
    // The slave never showed the value the transition needs (its identity, or the state it should be in).
    running->Reset();
    RaiseError(running, kErrorBadControllerState);
    return false;
  }
  // Reached by a write that never succeeded, or by a read without comparison, where the last
  // attempt decides.
  return outcome;
}

// Brings the slave from its present state to the requested one: it reads the status, finds the
// transitions between the two, runs their commands in order and reads the status again. Mailbox
// addresses and lengths are taken over here, so object transfers depend on this command having
// run.
bool CGatewayDCStoEtherCAT::ChangeEsmState(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                           std::int32_t transaction) {
  // Without a state machine the command does nothing and leaves the lock as it found it.
  const bool heldBefore = IsLocked();
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pStateMachine == nullptr) {
    lock.Keep(heldBefore);
    return false;
  }
  const std::uint16_t position = PositionAddr(*command);
  WORD state = 0;
  if (!Get(*command, 0, &state)) return Refuse(lock, command, manager, handle, transaction);
  const std::int32_t timeout = command->GetContextValue();
  const esm::SyncManagerRecord& out = m_pStateMachine->GetMailboxOut();
  const esm::SyncManagerRecord& in = m_pStateMachine->GetMailboxIn();
  // The first four bytes of a record are start address and length, low byte first: 00 10 80 00
  // means a mailbox at 0x1000 with 128 bytes. They are taken over before any traffic, so they hold
  // even if the change fails.
  m_Mailbox.outStart = static_cast<std::uint16_t>(out[0] | out[1] << 8);
  m_Mailbox.outLength = static_cast<std::uint16_t>(out[2] | out[3] << 8);
  m_Mailbox.inStart = static_cast<std::uint16_t>(in[0] | in[1] << 8);
  m_Mailbox.inLength = static_cast<std::uint16_t>(in[2] | in[3] << 8);

  CErrorInfo running;
  // Reads the slave's two-byte status register by position, which works before the slave has a
  // station address. The target is written only on success.
  auto readStatus = [&](std::uint16_t* status) KORVEL_REQUIRES(this) {
    std::vector<BYTE> data(2, kFiller);
    std::uint16_t returned = 0;
    if (!RunDatagram(kCmdEcatAprd, position, 0x0130, 2, &data, &returned, manager, handle, transaction, timeout,
                     &running))
      return false;
    *status = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    return true;
  };
  bool result = false;
  std::uint16_t status = 0;
  std::vector<std::uint16_t> path;
  if (!readStatus(&status)) {
    // the protocol error stands
  } else if (status == state) {
    // The whole status word was compared. A slave in the requested state with a further bit set
    // does not end here: it has no transition to run, and the last check below looks at its error
    // indication.
    result = true;
  } else if (!CEtherCatStateMachine::GetTransitionPath(state, status & 0x0F, &path)) {
    RaiseError(&running, kErrorBadParameter);
  } else if (path.empty() && (status & 0x0F) != state) {
    // The table has no way from this state to the requested one (BOOT only from INIT, INIT only from PREOP).
    RaiseError(&running, kErrorFunctionNotSupported);
  } else {
    result = true;
    std::vector<esm::InitCommand> entries;
    // Transitions run in path order and stop at the first entry that fails, since a later one
    // relies on what the earlier ones set up.
    for (std::size_t t = 0; result && t < path.size(); ++t) {
      m_pStateMachine->SelectTransitions(&entries, path[t]);
      for (const esm::InitCommand& entry : entries) {
        if (!RunInitCommand(entry, manager, handle, transaction, timeout, &running)) {
          result = false;
          break;
        }
      }
    }
    // Done only when the slave shows the requested state without an error indication.
    if (result) {
      result = readStatus(&status);
      if (result && ((status & 0x0F) != state || (status & esm::kErrorIndication) != 0)) {
        running.Reset();
        RaiseError(&running, kErrorBadControllerState);
        result = false;
      }
    }
  }
  // A successful run may have left error details of a single step; they must not appear beside a
  // good status.
  if (result) running.Reset();
  command->SetStatus(result, &running);
  SetReturnNumber(*command, 0, result ? 0 : running.GetErrorCode());
  return result;
}
