#include "comm/device_gateways/GatewayDCStoEtherCAT.h"

#include <algorithm>

#include "comm/devices/DeviceCommands.h"
#include "comm/framework/CommandRoot.h"
#include "comm/framework/ErrorCodes.h"
#include "comm/framework/LayerManagerBase.h"
#include "comm/framework/ProtocolStackManagerBase.h"
#include "comm/protocols/EtherCATCommands.h"
#include "common/ZubHiResTimer.h"

using namespace korvel::comm;

namespace {

constexpr BYTE kFiller = 0xBA;
constexpr std::uint8_t kFpwr = 5;
constexpr std::uint8_t kFprd = 4;
constexpr std::uint16_t kLengthMask = 0x07FF;
constexpr std::uint16_t kCoeRequest = 0x2000;
constexpr std::uint16_t kCoeResponse = 0x3000;
constexpr std::uint8_t kTypeCoe = 3;

// Indices of the mailbox commands' header fields and of the S8 service part.
constexpr std::uint32_t kHdrCmd = 0, kHdrIdx = 1, kHdrAdp = 2, kHdrAdo = 3, kHdrLen = 4, kHdrIrq = 5;
constexpr std::uint32_t kMbxLength = 6, kMbxAddress = 7, kMbxPriority = 8, kMbxTypeCount = 9, kCoeHeader = 10;
constexpr std::uint32_t kSdoCommand = 11, kSdoIndex = 12, kSdoSubIndex = 13, kSdoFour = 14, kS8Counter = 15,
                        kS8KeepLock = 16;

template <class T>
void Set(CCommandRoot& command, std::uint32_t index, T value) {
  command.SetParameterData(index, &value, sizeof(T));
}

template <class T>
T Returned(const CCommandRoot& command, std::uint32_t index) {
  T value{};
  command.GetParameterInfo()->GetReturnParameterData(index, &value, sizeof(T));
  return value;
}

std::vector<BYTE> ReturnedOctets(const CCommandRoot& command, std::uint32_t index) {
  std::vector<BYTE> bytes(command.GetReturnParameterLength(index));
  if (!bytes.empty()) command.GetParameterInfo()->GetReturnParameterData(index, bytes.data(), bytes.size());
  return bytes;
}

std::uint32_t Code(const CErrorInfo& error) { return error.GetErrorCode(); }

}  // namespace

std::uint8_t CGatewayDCStoEtherCAT::NextDatagramIndex(Counters& counters) {
  std::uint8_t current = counters.datagramIndex.load();
  std::uint8_t next = 0;
  do {
    next = static_cast<std::uint8_t>(current + 1);
    if (next < 128) next = 128;
  } while (!counters.datagramIndex.compare_exchange_weak(current, next));
  return next;
}

std::uint8_t CGatewayDCStoEtherCAT::NextMailboxCounter(Counters& counters) {
  std::uint8_t current = counters.mailboxCounter.load();
  std::uint8_t next = 0;
  do {
    next = static_cast<std::uint8_t>(current + 1);
    if (next == 0 || next > 7) next = 1;
  } while (!counters.mailboxCounter.compare_exchange_weak(current, next));
  return next;
}

CGatewayDCStoEtherCAT::CGatewayDCStoEtherCAT() = default;
CGatewayDCStoEtherCAT::~CGatewayDCStoEtherCAT() = default;

CCommand_PS_EtherCAT& CGatewayDCStoEtherCAT::Prepared(std::uint32_t id) {
  std::unique_ptr<CCommand_PS_EtherCAT>& slot = m_Commands[id];
  if (slot == nullptr) {
    slot = std::make_unique<CCommand_PS_EtherCAT>();
    slot->DefineCommand(id);
  }
  return *slot;
}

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

bool CGatewayDCStoEtherCAT::CommandWord(CCommandRoot& command, const char16_t* name, std::uint16_t* value) {
  std::uint16_t word = 0;
  if (!command.GetLayerParameterData(static_cast<std::int32_t>(kLayerDevice), name, &word, 2, nullptr)) return false;
  *value = word;
  return true;
}

void CGatewayDCStoEtherCAT::FillDatagramHeader(CCommand_PS_EtherCAT& command, std::uint8_t cmd, std::uint16_t adp,
                                               std::uint16_t ado, std::uint16_t lengthWord) {
  Set<std::uint8_t>(command, kHdrCmd, cmd);
  Set<std::uint8_t>(command, kHdrIdx, NextDatagramIndex(ClassCounters()));
  Set<std::uint16_t>(command, kHdrAdp, adp);
  Set<std::uint16_t>(command, kHdrAdo, ado);
  Set<std::uint16_t>(command, kHdrLen, lengthWord);
  Set<std::uint16_t>(command, kHdrIrq, 0);
}

void CGatewayDCStoEtherCAT::FillMailboxHeader(CCommand_PS_EtherCAT& command, std::uint16_t wanted,
                                              std::uint16_t mailboxLength, std::uint16_t address, std::uint8_t type) {
  if (mailboxLength <= 6) {
    Set<std::uint16_t>(command, kMbxLength, 0);
    Set<std::uint16_t>(command, kMbxAddress, 0);
    Set<std::uint8_t>(command, kMbxPriority, 0);
    Set<std::uint8_t>(command, kMbxTypeCount, 0);
    return;
  }
  Set<std::uint16_t>(command, kMbxLength, std::min<std::uint16_t>(wanted, mailboxLength - 6));
  Set<std::uint16_t>(command, kMbxAddress, address);
  Set<std::uint8_t>(command, kMbxPriority, 0);
  Set<std::uint8_t>(command, kMbxTypeCount,
                    static_cast<std::uint8_t>((NextMailboxCounter(ClassCounters()) << 4) | (type & 0x0F)));
}

bool CGatewayDCStoEtherCAT::RunProtocolCommand(CCommand_PS_EtherCAT& protocol, CLayerManagerBase* manager,
                                               std::uint32_t handle, std::int32_t transaction, std::int32_t timeout,
                                               CErrorInfo* running) {
  protocol.ClearStatus();
  protocol.SetContextValue(timeout);
  const bool result = manager != nullptr && manager->ExecuteCommand(&protocol, handle, transaction);
  if (running != nullptr) {
    running->Reset();
    protocol.GetErrorInfo(running);
  }
  // The stack may have given the datagram another index; the class counter continues from it.
  if (protocol.GetCommandId() != kCmdEcatUnlockMailbox) {
    const auto index = Returned<std::uint8_t>(protocol, kHdrIdx);
    if (index != 0) ClassCounters().datagramIndex.store(index);
  }
  return result;
}

void CGatewayDCStoEtherCAT::Release(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction) {
  CCommand_PS_EtherCAT& unlock = Prepared(kCmdEcatUnlockMailbox);
  unlock.ClearStatus();
  if (manager != nullptr) manager->ExecuteCommand(&unlock, handle, transaction);
  Unlock();
}

bool CGatewayDCStoEtherCAT::RunEtherCatCommand(CCommandRoot* command, void* target, void* argument,
                                               std::int32_t transaction, std::uint32_t familyCode) {
  CLayerManagerBase* manager = nullptr;
  if (!AcceptCommand(command, target, &manager)) return false;
  const std::uint32_t handle = HandleFromArgument(argument);
  // A command without a time-out of its own runs with the stack's for its duration.
  const bool borrowed = command->GetContextValue() == -1;
  if (borrowed) {
    std::uint32_t baudRate = 0;
    std::uint32_t timeout = 0;
    auto* stacks = dynamic_cast<CProtocolStackManagerBase*>(manager);
    const bool known = stacks != nullptr && stacks->PS_GetProtocolStackSettings(handle, &baudRate, &timeout, nullptr);
    command->SetContextValue(known ? static_cast<std::int32_t>(timeout) : -1);
  }
  using Self = CGatewayDCStoEtherCAT;
  using Member = bool (Self::*)(CCommandRoot*, CLayerManagerBase*, std::uint32_t, std::int32_t);
  struct Row {
    std::uint32_t number;
    Member member;
  };
  static constexpr Row kRows[] = {
      {kDcsReadObject, &Self::ReadObject},
      {kDcsWriteObject, &Self::WriteObject},
      {kDcsAbortSegmentedTransfer, &Self::AbortTransfer},
      {kDcsReadRegister, &Self::ReadRegister},
      {kDcsWriteRegister, &Self::WriteRegister},
      {kDcsInitEsm, &Self::InitEsm},
      {kDcsChangeEsmState, &Self::ChangeEsmState},
  };
  bool handled = false;
  bool result = RunFamilyCommand(command, manager, handle, transaction, &handled);
  for (const Row& row : kRows) {
    if (!handled && command->GetCommandId() == ((familyCode << 16) | row.number)) {
      result = (this->*row.member)(command, manager, handle, transaction);
      break;
    }
  }
  if (borrowed) command->SetContextValue(-1);
  return result;
}

bool CGatewayDCStoEtherCAT::ExpeditedExchange(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                              std::int32_t transaction, std::uint32_t requestId, const Sdo& request,
                                              std::uint8_t echoMask, std::uint32_t answerId, const Sdo& expected,
                                              std::vector<BYTE>* answerData) {
  const std::uint16_t station = StationId(*command);
  const std::uint16_t address = MailboxAddress(station);
  const std::int32_t timeout = command->GetContextValue();
  CErrorInfo running;
  std::uint32_t abortCode = 0;
  bool result = false;

  if (m_Mailbox.outLength <= 6 || m_Mailbox.inLength <= 6) {
    // A mailbox this small holds no message: nothing is sent.
    RaiseError(&running, kErrorBadParameter);
  } else {
    CCommand_PS_EtherCAT& out = Prepared(requestId);
    FillDatagramHeader(out, kFpwr, station, m_Mailbox.outStart, m_Mailbox.outLength & kLengthMask);
    FillMailboxHeader(out, 10, m_Mailbox.outLength, address);
    Set<std::uint16_t>(out, kCoeHeader, kCoeRequest);
    Set<std::uint8_t>(out, kSdoCommand, request.command);
    Set<std::uint16_t>(out, kSdoIndex, request.index);
    Set<std::uint8_t>(out, kSdoSubIndex, request.subIndex);
    out.SetParameterData(kSdoFour, request.four.data(), static_cast<std::uint32_t>(request.four.size()));
    Set<std::uint16_t>(out, kS8Counter, 0);
    Set<std::uint8_t>(out, kS8KeepLock, 1);
    const bool sent = RunProtocolCommand(out, manager, handle, transaction, timeout, &running);
    const bool echoed = sent && Returned<std::uint16_t>(out, kMbxAddress) == address &&
                        (Returned<std::uint8_t>(out, kMbxTypeCount) & 0x0F) == kTypeCoe &&
                        (Returned<std::uint16_t>(out, kCoeHeader) & 0xF1FF) == kCoeRequest &&
                        ((Returned<std::uint8_t>(out, kSdoCommand) ^ request.command) & echoMask) == 0 &&
                        Returned<std::uint16_t>(out, kSdoIndex) == request.index &&
                        Returned<std::uint8_t>(out, kSdoSubIndex) == request.subIndex;
    if (echoed && answerId == 0) {
      result = true;
    } else if (echoed) {
      CCommand_PS_EtherCAT& in = Prepared(answerId);
      CZubHiResTimer clock;
      clock.Start();
      while (true) {
        FillDatagramHeader(in, kFprd, station, m_Mailbox.inStart, m_Mailbox.inLength & kLengthMask);
        FillMailboxHeader(in, 10, m_Mailbox.inLength, address);
        Set<std::uint16_t>(in, kCoeHeader, kCoeResponse);
        Set<std::uint8_t>(in, kSdoCommand, expected.command);
        Set<std::uint16_t>(in, kSdoIndex, expected.index);
        Set<std::uint8_t>(in, kSdoSubIndex, expected.subIndex);
        in.SetParameterData(kSdoFour, expected.four.data(), static_cast<std::uint32_t>(expected.four.size()));
        Set<std::uint16_t>(in, kS8Counter, 0);
        Set<std::uint8_t>(in, kS8KeepLock, 1);
        const bool polled = RunProtocolCommand(in, manager, handle, transaction, timeout, &running);
        const bool mailbox = polled && Returned<std::uint16_t>(in, kMbxAddress) == address &&
                             (Returned<std::uint8_t>(in, kMbxPriority) & 0xC0) == 0 &&
                             (Returned<std::uint8_t>(in, kMbxTypeCount) & 0x0F) == kTypeCoe;
        const auto coe = static_cast<std::uint16_t>(Returned<std::uint16_t>(in, kCoeHeader) & 0xF1FF);
        const auto answered = Returned<std::uint8_t>(in, kSdoCommand);
        const bool sameObject = Returned<std::uint16_t>(in, kSdoIndex) == expected.index &&
                                Returned<std::uint8_t>(in, kSdoSubIndex) == expected.subIndex;
        // A slave may send its abort under either SDO service, as an abort goes both ways.
        if (mailbox && (coe == kCoeResponse || coe == kCoeRequest) && (answered & 0xE0) == 0x80) {
          abortCode = Returned<std::uint32_t>(in, kSdoFour);
          running.Reset();
          running.SetErrorCode(abortCode);
          break;
        }
        if (mailbox && coe == kCoeResponse && answered == expected.command && sameObject) {
          if (answerData != nullptr) *answerData = ReturnedOctets(in, kSdoFour);
          result = true;
          break;
        }
        if (!(clock.ElapsedMicroseconds() < static_cast<double>(timeout) * 1000.0)) break;
      }
    }
  }
  command->SetStatus(result, result ? nullptr : &running);
  SetReturnNumber(*command, 0, abortCode);
  return result;
}

bool CGatewayDCStoEtherCAT::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                       std::int32_t transaction) {
  if (!BeginCommand(command)) return false;
  const auto index = static_cast<std::uint16_t>(ParameterNumber(*command, 0));
  const auto subIndex = static_cast<std::uint8_t>(ParameterNumber(*command, 1));
  const std::uint32_t size = std::min<std::uint32_t>(ParameterNumber(*command, 2), 4);
  const Sdo request{0x40, index, subIndex, {0, 0, 0, 0}};
  const Sdo expected{
      static_cast<std::uint8_t>(0x43 | (((4 - size) & 3) << 2)), index, subIndex, {kFiller, kFiller, kFiller, kFiller}};
  std::vector<BYTE> data;
  const bool result = ExpeditedExchange(command, manager, handle, transaction, kCmdEcatSdoUploadExpeditedRequest,
                                        request, 0xF0, kCmdEcatSdoUploadExpeditedResponse, expected, &data);
  data.resize(std::min<std::size_t>(data.size(), size));
  if (result) SetReturnOctets(*command, 1, data);
  Release(manager, handle, transaction);
  return result;
}

bool CGatewayDCStoEtherCAT::WriteObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                        std::int32_t transaction) {
  if (!BeginCommand(command)) return false;
  const auto index = static_cast<std::uint16_t>(ParameterNumber(*command, 0));
  const auto subIndex = static_cast<std::uint8_t>(ParameterNumber(*command, 1));
  const std::vector<BYTE> value = ParameterOctets(*command, 2);
  const std::uint32_t size =
      std::min<std::uint32_t>({ParameterNumber(*command, 3), 4, static_cast<std::uint32_t>(value.size())});
  Sdo request{static_cast<std::uint8_t>(0x23 | (((4 - size) & 3) << 2)), index, subIndex, {}};
  request.four.assign(value.begin(), value.begin() + size);
  request.four.resize(4, kFiller);
  const Sdo expected{0x60, index, subIndex, {0, 0, 0, 0}};
  const bool result = ExpeditedExchange(command, manager, handle, transaction, kCmdEcatSdoDownloadExpeditedRequest,
                                        request, 0xFF, kCmdEcatSdoDownloadExpeditedResponse, expected, nullptr);
  // The bytes written, so that a caller sees a value cut to the four bytes an expedited write carries.
  SetReturnNumber(*command, 1, result ? size : 0);
  Release(manager, handle, transaction);
  return result;
}

bool CGatewayDCStoEtherCAT::AbortTransfer(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                          std::int32_t transaction) {
  if (!BeginCommand(command)) return false;
  const auto index = static_cast<std::uint16_t>(ParameterNumber(*command, 0));
  const auto subIndex = static_cast<std::uint8_t>(ParameterNumber(*command, 1));
  const std::uint32_t code = ParameterNumber(*command, 2);
  Sdo request{0x80, index, subIndex, {}};
  AppendLittleEndian(request.four, code, 4);
  bool result = ExpeditedExchange(command, manager, handle, transaction, kCmdEcatAbortSdoTransferRequest, request, 0xEF,
                                  0, {}, nullptr);
  if (result && code != 0) {
    CErrorInfo error;
    error.SetErrorCode(code);
    command->SetStatus(false, &error);
    result = false;
  }
  Release(manager, handle, transaction);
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

bool CGatewayDCStoEtherCAT::RegisterAccess(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                           std::int32_t transaction, bool read) {
  if (!BeginCommand(command)) return false;
  std::uint32_t id = 0;
  std::uint16_t adp = 0;
  if (!SelectRegisterAddressing(*command, read, &id, &adp)) {
    command->SetStatus(false, nullptr);
    SetReturnNumber(*command, 0, 0);
    SetReturnNumber(*command, 1, 0);
    if (read) SetReturnOctets(*command, 2, std::vector<BYTE>(ParameterNumber(*command, 1) & 0xFFFF, kFiller));
    Unlock();
    return false;
  }
  const auto address = static_cast<std::uint16_t>(ParameterNumber(*command, 0));
  const auto length = static_cast<std::uint16_t>(ParameterNumber(*command, 1));
  std::vector<BYTE> buffer(length & kLengthMask, kFiller);
  if (!read) {
    const std::vector<BYTE> data = ParameterOctets(*command, 2);
    std::copy_n(data.begin(), std::min(data.size(), buffer.size()), buffer.begin());
  }
  CErrorInfo running;
  std::uint16_t returned = 0;
  const bool result = RunDatagram(id, adp, address, length, &buffer, &returned, manager, handle, transaction,
                                  command->GetContextValue(), &running);
  command->SetStatus(result, &running);
  SetReturnNumber(*command, 0, Code(running));
  SetReturnNumber(*command, 1, returned);
  if (read) SetReturnOctets(*command, 2, buffer);
  Unlock();
  return result;
}

bool CGatewayDCStoEtherCAT::RunDatagram(std::uint32_t id, std::uint16_t adp, std::uint16_t ado, std::uint16_t length,
                                        std::vector<BYTE>* data, std::uint16_t* returnedLength,
                                        CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        std::int32_t timeout, CErrorInfo* running) {
  CCommand_PS_EtherCAT& datagram = Prepared(id);
  FillDatagramHeader(datagram, static_cast<std::uint8_t>(id & 0xFF), adp, ado, length);
  const std::size_t size = data->size();
  datagram.SetParameterData(kEcatRawData, data->data(), static_cast<std::uint32_t>(size));
  Set<std::uint16_t>(datagram, kEcatRawWorkingCounter, 0);
  const bool result = RunProtocolCommand(datagram, manager, handle, transaction, timeout, running);
  *returnedLength = Returned<std::uint16_t>(datagram, kEcatRawLen);
  if (result) {
    *data = ReturnedOctets(datagram, kEcatRawData);
    data->resize(size, kFiller);
  }
  return result;
}

bool CGatewayDCStoEtherCAT::InitEsm(CCommandRoot* command, CLayerManagerBase*, std::uint32_t, std::int32_t) {
  if (!BeginCommand(command)) return false;
  const std::uint16_t position = PositionAddr(*command);
  const std::uint16_t station = StationId(*command);
  auto record = [&](std::uint32_t index, auto* out) {
    const std::vector<BYTE> bytes = ParameterOctets(*command, index);
    out->fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), out->size()), out->begin());
  };
  esm::SyncManagerRecord mailboxOut, mailboxIn, outputs, inputs;
  esm::FmmuRecord fmmu0, fmmu1;
  record(3, &mailboxOut);
  record(4, &mailboxIn);
  record(5, &outputs);
  record(6, &inputs);
  record(7, &fmmu0);
  record(8, &fmmu1);
  if (m_pStateMachine == nullptr) m_pStateMachine = CreateStateMachine();
  const bool result = m_pStateMachine->BuildInitCommands(position, station, ParameterNumber(*command, 0),
                                                         ParameterNumber(*command, 1), ParameterNumber(*command, 2),
                                                         mailboxOut, mailboxIn, outputs, inputs, fmmu0, fmmu1);
  // Nothing went to the slave: the table stands ready.
  command->SetStatus(result, nullptr);
  SetReturnNumber(*command, 0, 0);
  Unlock();
  return result;
}

bool CGatewayDCStoEtherCAT::RunInitCommand(const esm::InitCommand& entry, CLayerManagerBase* manager,
                                           std::uint32_t handle, std::int32_t transaction, std::int32_t timeout,
                                           CErrorInfo* running) {
  const bool read = entry.command == 1 || entry.command == 4;
  const bool write = entry.command == 2 || entry.command == 5;
  if (!(read || write) || entry.retries == 0) return true;
  const std::uint32_t id = 0x40000 | entry.command;
  const std::size_t count = std::min<std::size_t>(entry.length, esm::kEntryBytes);
  bool outcome = false;
  for (std::uint16_t attempt = 0; attempt < entry.retries; ++attempt) {
    std::vector<BYTE> data(entry.data.begin(), entry.data.begin() + static_cast<std::ptrdiff_t>(count));
    data.resize(entry.length, 0);
    std::uint16_t returned = 0;
    outcome = RunDatagram(id, entry.address, entry.reg, entry.length, &data, &returned, manager, handle, transaction,
                          timeout, running) &&
              returned == entry.length;
    if (write && outcome) return true;
    if (read && outcome && entry.compare != 0) {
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
  return outcome;
}

bool CGatewayDCStoEtherCAT::ChangeEsmState(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                           std::int32_t transaction) {
  if (m_pStateMachine == nullptr) return false;
  if (!BeginCommand(command)) return false;
  const std::uint16_t position = PositionAddr(*command);
  const auto state = static_cast<std::uint16_t>(ParameterNumber(*command, 0));
  const std::int32_t timeout = command->GetContextValue();
  const esm::SyncManagerRecord& out = m_pStateMachine->GetMailboxOut();
  const esm::SyncManagerRecord& in = m_pStateMachine->GetMailboxIn();
  m_Mailbox.outStart = static_cast<std::uint16_t>(out[0] | out[1] << 8);
  m_Mailbox.outLength = static_cast<std::uint16_t>(out[2] | out[3] << 8);
  m_Mailbox.inStart = static_cast<std::uint16_t>(in[0] | in[1] << 8);
  m_Mailbox.inLength = static_cast<std::uint16_t>(in[2] | in[3] << 8);

  CErrorInfo running;
  auto readStatus = [&](std::uint16_t* status) {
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
    result = true;
  } else if (!CEtherCatStateMachine::GetTransitionPath(state, status & 0x0F, &path)) {
    RaiseError(&running, kErrorBadParameter);
  } else if (path.empty() && (status & 0x0F) != state) {
    // No way down from here in this table.
    RaiseError(&running, kErrorFunctionNotSupported);
  } else {
    result = true;
    std::vector<esm::InitCommand> entries;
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
  if (result) running.Reset();
  command->SetStatus(result, &running);
  SetReturnNumber(*command, 0, result ? 0 : running.GetErrorCode());
  Unlock();
  return result;
}
