#include "comm/protocols/ethercat/GatewayEtherCATToSocket.h"

#include <algorithm>
#include <cstring>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"
#include "comm/protocols/ethercat/EtherCATDatagram.h"
#include "common/ZubHiResTimer.h"

using namespace korvel::comm;
namespace ecat = korvel::comm::ethercat;

namespace {

// The pace of the exchange, the network's: each look at the socket lets this long pass on the port's clock
// before it takes what has arrived, and a failed write is tried again this long after on the gateway's
// clock, which measures the time-outs.
constexpr DWORD kReadPauseMs = 1;
constexpr DWORD kWritePauseMs = 20;
constexpr int kAnswersWithoutCounter = 2;

// A field of a mailbox message from its parameter into `to`: a number exactly as wide as the field, or
// at most the field's bytes of an octet string (zero behind them); a missing parameter leaves the field
// 0. False for a number of another width.
bool ReadMailboxField(const CCommandRoot& command, const ecat::MailboxField& field, BYTE* to) {
  std::memset(to, 0, field.width);
  const std::span<const BYTE> value = GetBytes(command, field.index);
  std::uint64_t number = 0;
  if (GetNumber(command, field.index, &number) && value.size() != field.width) return false;
  std::copy_n(value.begin(), std::min<std::size_t>(value.size(), field.width), to);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The dispatcher

bool CGatewayEtherCATToI::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                         std::int32_t transactionHandle) {
  return RunCommand(*this, DispatchTable(), command, target, argument, transactionHandle);
}

std::span<const CGatewayEtherCATToI::Row> CGatewayEtherCATToI::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdEcatUnlockMailbox, &CGatewayEtherCATToI::UnlockMailbox},
  });
  return kTable.Rows();
}

bool CGatewayEtherCATToI::UnlockMailbox(CCommandRoot* command, CInterfaceManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  ReleaseKept();
  const CErrorInfo none;
  command->SetStatus(true, &none);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The gateway to the Socket interface

CGatewayEtherCATToSocket::CGatewayEtherCATToSocket() { CreateInterfaceCommands(); }

bool CGatewayEtherCATToSocket::CreateInterfaceCommands() {
  m_pWriteCommand = std::make_unique<CCommand_I_Socket>();
  m_pReadCommand = std::make_unique<CCommand_I_Socket>();
  return m_pWriteCommand->DefineCommand(kCmdSocketWriteFrame) && m_pReadCommand->DefineCommand(kCmdSocketReadFrame);
}

std::size_t CGatewayEtherCATToSocket::GetPendingCount() {
  korvel::CLockGuard guard(m_Section);
  return m_Pending.size();
}

std::size_t CGatewayEtherCATToSocket::GetAnsweredCount() {
  korvel::CLockGuard guard(m_Section);
  return m_Answered.size();
}

double CGatewayEtherCATToSocket::Enqueue(Buffer* datagram) {
  CZubHiResTimer timer;
  double sendTime = timer.Start();
  korvel::CLockGuard guard(m_Section);
  // The send time is the key: two datagrams of one microsecond keep their order.
  while (m_Pending.count(sendTime) != 0 || m_Answered.count(sendTime) != 0) sendTime += 0.001;
  m_Pending.emplace(sendTime, datagram);
  return sendTime;
}

void CGatewayEtherCATToSocket::Remove(double sendTime) {
  korvel::CLockGuard guard(m_Section);
  m_Answered.erase(sendTime);
  m_Pending.erase(sendTime);
}

std::span<const CGatewayEtherCATToSocket::Row> CGatewayEtherCATToSocket::DispatchTable() {
  using Self = CGatewayEtherCATToSocket;
  using enum LockRule;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdEcatAprd, &Self::Raw<false, false>},
      {kCmdEcatApwr, &Self::Raw<false, true>},
      {kCmdEcatFprd, &Self::Raw<false, false>},
      {kCmdEcatFpwr, &Self::Raw<false, true>},
      {kCmdEcatBrd, &Self::Raw<false, false>},
      {kCmdEcatBwr, &Self::Raw<false, true>},
      {kCmdEcatLrd, &Self::Raw<true, false>},
      {kCmdEcatLwr, &Self::Raw<true, true>},
      {kCmdEcatSdoDownloadExpeditedRequest, &Self::Mailbox<ecat::kMailboxS8, Takes, false>},
      {kCmdEcatSdoDownloadExpeditedResponse, &Self::Mailbox<ecat::kMailboxS8, MustBeHeld, false>},
      {kCmdEcatSdoUploadExpeditedRequest, &Self::Mailbox<ecat::kMailboxS8, Takes, false>},
      {kCmdEcatSdoUploadExpeditedResponse, &Self::Mailbox<ecat::kMailboxS8, MustBeHeld, false>},
      {kCmdEcatSdoDownloadNormalRequest, &Self::Mailbox<ecat::kMailboxSN, Takes, false>},
      {kCmdEcatSdoDownloadNormalResponse, &Self::Mailbox<ecat::kMailboxS8, MustBeHeld, false>},
      {kCmdEcatSdoDownloadSegmentRequest, &Self::Mailbox<ecat::kMailboxSSVariable, MustBeHeld, false>},
      {kCmdEcatSdoDownloadSegmentResponse, &Self::Mailbox<ecat::kMailboxSSFixed, MustBeHeld, false>},
      {kCmdEcatSdoUploadNormalRequest, &Self::Mailbox<ecat::kMailboxS8, Takes, false>},
      {kCmdEcatSdoUploadNormalResponse, &Self::Mailbox<ecat::kMailboxSN, MustBeHeld, true>},
      {kCmdEcatSdoUploadSegmentRequest, &Self::Mailbox<ecat::kMailboxSSFixed, MustBeHeld, false>},
      {kCmdEcatSdoUploadSegmentResponse, &Self::Mailbox<ecat::kMailboxSSVariable, MustBeHeld, false>},
      {kCmdEcatAbortSdoTransferRequest, &Self::Mailbox<ecat::kMailboxAbort, Abort, false>},
      {kCmdEcatFoeReadRequest, &Self::Mailbox<ecat::kMailboxFN, Takes, true>},
      {kCmdEcatFoeWriteRequest, &Self::Mailbox<ecat::kMailboxFN, Takes, true>},
      {kCmdEcatFoeDataRequest, &Self::Mailbox<ecat::kMailboxFN, MustBeHeld, true>},
      {kCmdEcatFoeAckRequest, &Self::Mailbox<ecat::kMailboxFA, MustBeHeld, false>},
      {kCmdEcatFoeErrorRequest, &Self::Mailbox<ecat::kMailboxFN, MustBeHeld, true>},
      {kCmdEcatFoeBusyRequest, &Self::Mailbox<ecat::kMailboxFB, MustBeHeld, true>},
      {kCmdEcatUnlockMailbox, &Self::UnlockMailbox},
  });
  return kTable.Rows();
}

bool CGatewayEtherCATToSocket::RawDatagram(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                           std::int32_t transaction, bool logical, bool write) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const auto timeout = static_cast<std::uint32_t>(command->GetContextValue());

  // Raw and logical layouts differ only in ADP/ADO against one four-byte ADR.
  const std::uint32_t lenIndex = logical ? kEcatLogLen : kEcatRawLen;
  const std::uint32_t irqIndex = logical ? kEcatLogIrq : kEcatRawIrq;
  const std::uint32_t dataIndex = logical ? kEcatLogData : kEcatRawData;
  const std::uint32_t counterIndex = logical ? kEcatLogWorkingCounter : kEcatRawWorkingCounter;
  BYTE cmd = 0;
  BYTE idx = 0;
  WORD adp = 0;
  WORD ado = 0;
  DWORD adr = 0;
  WORD lengthWord = 0;
  WORD irq = 0;
  WORD workingCounter = 0;
  const bool given = Get(*command, kEcatRawCmd, &cmd) && Get(*command, kEcatRawIdx, &idx) &&
                     (logical ? Get(*command, kEcatLogAdr, &adr)
                              : Get(*command, kEcatRawAdp, &adp) && Get(*command, kEcatRawAdo, &ado)) &&
                     Get(*command, lenIndex, &lengthWord) && Get(*command, irqIndex, &irq) &&
                     Get(*command, counterIndex, &workingCounter);
  const std::size_t dataLength = lengthWord & ecat::kLengthMask;

  Buffer data(dataLength, ecat::kFiller);
  const std::span<const BYTE> bytes = GetBytes(*command, dataIndex);
  std::copy_n(bytes.begin(), std::min(bytes.size(), dataLength), data.begin());

  Buffer datagram(ecat::DatagramSize(lengthWord), ecat::kFiller);
  datagram[0] = cmd;
  datagram[1] = idx;
  if (logical) {
    std::memcpy(datagram.data() + 2, &adr, 4);
  } else {
    ecat::WriteWord(datagram.data() + 2, adp);
    ecat::WriteWord(datagram.data() + 4, ado);
  }
  ecat::WriteWord(datagram.data() + 6, lengthWord);
  ecat::WriteWord(datagram.data() + 8, irq);
  if (write) std::copy(data.begin(), data.end(), datagram.begin() + ecat::kDatagramHeader);
  ecat::WriteWord(datagram.data() + ecat::kDatagramHeader + dataLength, workingCounter);

  CErrorInfo error;
  bool result = false;
  if (!given || datagram.size() > kEtherCatMaxData) {
    // A command without its header values, or a frame the interface refuses on every attempt: fail now,
    // with nothing queued or sent.
    error.SetError(kErrorBadParameter, GetErrorHandling() != nullptr ? GetErrorHandling()->GetProducer() : nullptr);
  } else {
    const double sendTime = Enqueue(&datagram);
    result = Transceive(&error, manager, handle, transaction, timeout);
    Remove(sendTime);
  }
  command->SetStatus(result, &error);
  if (result) {
    std::copy_n(datagram.begin() + ecat::kDatagramHeader, dataLength, data.begin());
    workingCounter = ecat::ReadWord(datagram.data() + ecat::kDatagramHeader + dataLength);
  }

  SetReturn(*command, kEcatRawCmd, cmd);
  SetReturn(*command, kEcatRawIdx, idx);
  if (logical) {
    SetReturn(*command, kEcatLogAdr, adr);
  } else {
    SetReturn(*command, kEcatRawAdp, adp);
    SetReturn(*command, kEcatRawAdo, ado);
  }
  SetReturn(*command, lenIndex, lengthWord);
  SetReturn(*command, irqIndex, irq);
  SetReturnBytes(*command, dataIndex, data);
  SetReturn(*command, counterIndex, workingCounter);
  return result;
}

bool CGatewayEtherCATToSocket::MailboxDatagram(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                               std::int32_t transaction, const ecat::MailboxLayout& layout,
                                               LockRule lockRule, bool stringFollowsAnswer) {
  if (command == nullptr || manager == nullptr) return false;
  // A continuing command belongs to the sequence of the thread that holds the lock; the others wait for
  // it (at once when their thread holds it).
  CCommandLock lock(*this);
  if (!lock.Open(command, lockRule == LockRule::MustBeHeld)) return false;
  const auto timeout = static_cast<std::uint32_t>(command->GetContextValue());

  // The datagram header, as in the raw layout.
  BYTE cmd = 0;
  BYTE idx = 0;
  WORD adp = 0;
  WORD ado = 0;
  WORD lengthWord = 0;
  WORD irq = 0;
  WORD mailboxLength = 0;
  BYTE keepLockValue = 0;
  WORD workingCounter = 0;
  bool given =
      Get(*command, kEcatRawCmd, &cmd) && Get(*command, kEcatRawIdx, &idx) && Get(*command, kEcatRawAdp, &adp) &&
      Get(*command, kEcatRawAdo, &ado) && Get(*command, kEcatRawLen, &lengthWord) && Get(*command, kEcatRawIrq, &irq) &&
      Get(*command, kEcatMailboxLength, &mailboxLength) && Get(*command, layout.workingCounterIndex, &workingCounter) &&
      (layout.keepLockIndex < 0 || Get(*command, static_cast<std::uint32_t>(layout.keepLockIndex), &keepLockValue));
  const bool keepLock = keepLockValue != 0;
  const std::size_t dataLength = lengthWord & ecat::kLengthMask;

  // The request's message: fixed fields at their widths, the byte string from the parameter and 0xBA
  // where the parameter ends early.
  Buffer message(ecat::MailboxMessageSize(layout, mailboxLength), ecat::kFiller);
  for (const ecat::MailboxField& field : layout.fields) {
    given = ReadMailboxField(*command, field, message.data() + field.offset) && given;
  }
  const std::size_t requestString = layout.Variable() ? message.size() - layout.stringOffset : 0;
  if (layout.Variable()) {
    const std::span<const BYTE> bytes = GetBytes(*command, layout.stringIndex);
    std::copy_n(bytes.begin(), std::min(bytes.size(), requestString),
                message.begin() + static_cast<std::ptrdiff_t>(layout.stringOffset));
  }
  std::size_t returnedString = requestString;

  CErrorInfo error;
  bool result = false;
  const CErrorHandling* handling = GetErrorHandling();
  if (!given || !ecat::MailboxRequestFits(layout, lengthWord, mailboxLength) ||
      ecat::DatagramSize(lengthWord) > kEtherCatMaxData) {
    // A command without its header values, or a message that would not fit the datagram (or the
    // datagram the frame): nothing is queued or sent.
    RaiseGatewayError(&error, handling, kErrorBadParameter);
  } else {
    Buffer datagram(ecat::DatagramSize(lengthWord), ecat::kFiller);
    datagram[0] = cmd;
    datagram[1] = idx;
    ecat::WriteWord(datagram.data() + 2, adp);
    ecat::WriteWord(datagram.data() + 4, ado);
    ecat::WriteWord(datagram.data() + 6, lengthWord);
    ecat::WriteWord(datagram.data() + 8, irq);
    std::copy(message.begin(), message.end(), datagram.begin() + ecat::kDatagramHeader);
    ecat::WriteWord(datagram.data() + ecat::kDatagramHeader + dataLength, workingCounter);

    const double sendTime = Enqueue(&datagram);
    result = Transceive(&error, manager, handle, transaction, timeout);
    Remove(sendTime);
    if (result) {
      const std::span<const BYTE> area(datagram.data() + ecat::kDatagramHeader, dataLength);
      const ecat::MailboxAnswer answer = ecat::ReadMailboxAnswer(layout, area, message);
      workingCounter = ecat::ReadWord(datagram.data() + ecat::kDatagramHeader + dataLength);
      if (stringFollowsAnswer) returnedString = answer.stringLength;
      if (!answer.fits) {
        // More than the request made room for: what fits is returned, the command fails.
        RaiseGatewayError(&error, handling, kErrorBufferTooSmall);
        result = false;
      }
    }
  }
  command->SetStatus(result, &error);

  SetReturn(*command, kEcatRawCmd, cmd);
  SetReturn(*command, kEcatRawIdx, idx);
  SetReturn(*command, kEcatRawAdp, adp);
  SetReturn(*command, kEcatRawAdo, ado);
  SetReturn(*command, kEcatRawLen, lengthWord);
  SetReturn(*command, kEcatRawIrq, irq);
  for (const ecat::MailboxField& field : layout.fields)
    SetReturnBytes(*command, field.index, {message.data() + field.offset, field.width});
  if (layout.Variable())
    SetReturnBytes(*command, layout.stringIndex, {message.data() + layout.stringOffset, returnedString});
  SetReturn(*command, layout.workingCounterIndex, workingCounter);

  lock.Keep(lockRule != LockRule::Abort && keepLock);
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// The exchange of one frame

bool CGatewayEtherCATToSocket::PrepareFrame() {
  m_SendBuffer.clear();
  m_ReceiveBuffer.clear();
  m_dSendLength = 0;
  m_dReceiveLength = 0;
  if (!ConcatenatePendingDatagrams()) return false;
  m_dReceiveLength = m_dSendLength;
  m_ReceiveBuffer.assign(m_dReceiveLength, 0);
  return true;
}

bool CGatewayEtherCATToSocket::ConcatenatePendingDatagrams() {
  korvel::CLockGuard guard(m_Section);
  bool appended = false;
  for (const auto& [sendTime, datagram] : m_Pending) {
    if (datagram == nullptr || datagram->size() < ecat::kDatagramHeader) break;
    const std::size_t size = ecat::DatagramSize(ecat::ReadWord(datagram->data() + 6));
    m_SendBuffer.insert(m_SendBuffer.end(), datagram->begin(), datagram->begin() + static_cast<std::ptrdiff_t>(size));
    appended = true;
  }
  m_dSendLength = static_cast<std::uint32_t>(m_SendBuffer.size());
  return appended;
}

bool CGatewayEtherCATToSocket::WriteFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transaction, DWORD* written) {
  *written = 0;
  m_pWriteCommand->ClearStatus();
  Set<DWORD>(*m_pWriteCommand, 0, m_dSendLength);
  SetBytes(*m_pWriteCommand, 1, {m_SendBuffer.data(), m_dSendLength});
  const bool result = manager->ExecuteCommand(m_pWriteCommand.get(), handle, transaction);
  ++m_dWriteCount;
  GetReturn(*m_pWriteCommand, 0, written);
  m_pWriteCommand->GetErrorInfo(error);
  return result;
}

bool CGatewayEtherCATToSocket::ReadFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle,
                                         std::int32_t transaction, DWORD pause, DWORD* read) {
  *read = 0;
  m_pReadCommand->ClearStatus();
  m_pReadCommand->SetContextValue(static_cast<std::int32_t>(pause));
  Set<DWORD>(*m_pReadCommand, 0, m_dReceiveLength);
  const bool result = manager->ExecuteCommand(m_pReadCommand.get(), handle, transaction);
  ++m_dReadCount;
  GetReturn(*m_pReadCommand, 0, read);
  // Never more than the buffer holds, whatever the interface claims.
  const std::span<const BYTE> received = GetReturnBytes(*m_pReadCommand, 1);
  const auto copied = static_cast<std::uint32_t>(std::min<std::size_t>(m_dReceiveLength, received.size()));
  std::copy_n(received.begin(), copied, m_ReceiveBuffer.data());
  if (*read > copied) *read = copied;
  m_pReadCommand->GetErrorInfo(error);
  return result;
}

bool CGatewayEtherCATToSocket::StoreAnswer(BYTE cmd, BYTE idx, WORD lengthWord, const BYTE* data, WORD workingCounter) {
  korvel::CLockGuard guard(m_Section);
  for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it) {
    Buffer* datagram = it->second;
    if (datagram == nullptr || datagram->size() < ecat::kDatagramHeader) continue;
    if ((*datagram)[0] != cmd || (*datagram)[1] != idx) continue;
    // The answer matched this datagram's length, so its data area fits; checked all the same.
    const std::size_t dataLength = lengthWord & ecat::kLengthMask;
    if (ecat::DatagramSize(lengthWord) > datagram->size()) return false;
    std::copy_n(data, dataLength, datagram->begin() + ecat::kDatagramHeader);
    ecat::WriteWord(datagram->data() + ecat::kDatagramHeader + dataLength, workingCounter);
    m_Answered.emplace(it->first, datagram);
    m_Pending.erase(it);
    return true;
  }
  return false;
}

// Exchanges run one at a time under the gateway lock, so whatever waits in the socket before the first
// send belongs to an earlier exchange: the second answer to a frame sent twice, or a frame that came back
// after its exchange gave up. Its datagrams look exactly like those of a repeated request and would be
// taken for this exchange's answer, so they are thrown away unread.
void CGatewayEtherCATToSocket::DiscardStaleFrames(CInterfaceManager* manager, DWORD handle, std::int32_t transaction) {
  constexpr int kMostStaleFrames = 64;
  const std::uint32_t reads = m_dReadCount;
  for (int i = 0; i < kMostStaleFrames; ++i) {
    CErrorInfo ignored;
    DWORD read = 0;
    const bool result = ReadFrame(&ignored, manager, handle, transaction, 0, &read);
    if (result && read == 0) break;
  }
  m_dReadCount = reads;
}

bool CGatewayEtherCATToSocket::Transceive(CErrorInfo* error, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transaction, std::uint32_t timeout) {
  const CErrorProducer* producer = GetErrorHandling() != nullptr ? GetErrorHandling()->GetProducer() : nullptr;
  if (!PrepareFrame()) {
    if (timeout == 0 && error != nullptr) error->SetError(kErrorEtherCatFrameMissing, producer);
    return false;
  }
  DiscardStaleFrames(manager, handle, transaction);
  // The time-outs run on the gateway's clock, each counted from before its write: whatever the time does
  // while the frame is on its way belongs to the wait for its answer.
  korvel::system::Clock& clock = GetClock();
  const auto inTime = [&](std::uint64_t since) { return clock.Now() - since < timeout; };
  // A port whose connection has gone ends the exchange at once with its own error.
  const auto closed = [&](const CErrorInfo& attempt) {
    if (attempt.GetErrorCode() != kErrorConnectionClosed) return false;
    if (error != nullptr) *error = attempt;
    return true;
  };
  const std::uint64_t overall = clock.Now();
  do {
    if (error != nullptr) error->Reset();
    CErrorInfo attempt;
    DWORD written = 0;
    const std::uint64_t sent = clock.Now();
    const bool wrote = WriteFrame(&attempt, manager, handle, transaction, &written);
    if (closed(attempt)) return false;
    if (wrote && written == m_dSendLength) {
      int withoutCounter = 0;
      bool answered = false;
      do {
        attempt.Reset();
        DWORD read = 0;
        if (ReadFrame(&attempt, manager, handle, transaction, kReadPauseMs, &read) && read == m_dReceiveLength) {
          const std::span<const BYTE> sentFrame(m_SendBuffer.data(), m_dSendLength);
          const std::span<const BYTE> received(m_ReceiveBuffer.data(), read);
          if (!ecat::MatchAnswer(sentFrame, received)) continue;
          if (ecat::HasWorkingCounter(received)) {
            answered = true;
            break;
          }
          // A frame that returns exactly as it went out passed every slave untouched (an empty mailbox,
          // say): with the master's own copy gone from the count, it stands for both answers without
          // working counter that send the frame again.
          const bool unchanged = std::equal(received.begin(), received.end(), sentFrame.begin(), sentFrame.end());
          withoutCounter += unchanged ? kAnswersWithoutCounter : 1;
          if (withoutCounter >= kAnswersWithoutCounter) break;
        } else if (closed(attempt)) {
          return false;
        }
      } while (inTime(sent));
      if (answered) {
        const std::span<const BYTE> sentFrame(m_SendBuffer.data(), m_dSendLength);
        const std::span<const BYTE> received(m_ReceiveBuffer.data(), m_dReceiveLength);
        return ecat::DistributeAnswers(sentFrame, received, [this](const ecat::Answer& answer) {
          return StoreAnswer(answer.cmd, answer.idx, answer.lengthWord, answer.data.data(), answer.workingCounter);
        });
      }
    } else {
      clock.Sleep(kWritePauseMs);
    }
  } while (inTime(overall));
  if (error != nullptr) error->SetError(kErrorEtherCatFrameMissing, producer);
  return false;
}
