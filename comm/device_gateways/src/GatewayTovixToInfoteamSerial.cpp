#include "comm/device_gateways/GatewayTovixToInfoteamSerial.h"

#include <algorithm>
#include <limits>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerManagerBase.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix, number); }

// The chunk fields of a package of `size` bytes sent as one chunk.
void SetChunk(CCommandRoot& command, std::uint32_t size) {
  Set(command, kItPackageSize, size);
  Set(command, kItChunkSize, static_cast<WORD>(size));
  Set<BYTE>(command, kItLastChunkFlag, 0xFF);
  Set<DWORD>(command, kItChecksum, 0);
}

}  // namespace

CGatewayTovixToInfoteamSerial::CGatewayTovixToInfoteamSerial() {
  std::unique_ptr<CCommand_PS_InfoteamSerial> commands[5];
  const std::uint32_t ids[5] = {kCmdInfoteamProtocolRequest, kCmdInfoteamAbortProtocol, kCmdInfoteamProtocol,
                                kCmdInfoteamSendChunk, kCmdInfoteamReceiveData};
  bool defined = true;
  for (std::size_t i = 0; i < 5; ++i) {
    commands[i] = std::make_unique<CCommand_PS_InfoteamSerial>();
    defined = defined && commands[i]->DefineCommand(ids[i]);
  }
  if (defined) {
    // The abort only ends an exchange the journal already shows.
    commands[1]->SetJournaling(false);
    m_pRequest = std::move(commands[0]);
    m_pAbort = std::move(commands[1]);
    m_pPackage = std::move(commands[2]);
    m_pChunk = std::move(commands[3]);
    m_pReceive = std::move(commands[4]);
  }
}

CGatewayTovixToInfoteamSerial::~CGatewayTovixToInfoteamSerial() {
  // The prepared commands go before the base members.
  m_pReceive.reset();
  m_pChunk.reset();
  m_pPackage.reset();
  m_pAbort.reset();
  m_pRequest.reset();
}

bool CGatewayTovixToInfoteamSerial::CopyLayerParameters(CCommandRoot* command) {
  return ShareLayerParameters(command,
                              {m_pRequest.get(), m_pAbort.get(), m_pPackage.get(), m_pChunk.get(), m_pReceive.get()});
}

std::span<const CGatewayTovixToInfoteamSerial::Row> CGatewayTovixToInfoteamSerial::DispatchTable() {
  using Self = CGatewayTovixToInfoteamSerial;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {Id(kDcsSendNMTService), &Self::SendNMTService},
      {Id(kDcsReadObject), &Self::ReadObject},
      {Id(kDcsWriteObject), &Self::WriteObject},
      {Id(kDcsInitiateSegmentedRead), &Self::Bound<&Self::InitiateTransfer, false>},
      {Id(kDcsInitiateSegmentedWrite), &Self::Bound<&Self::InitiateTransfer, true>},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortOpenExchange},
      {Id(kDcsSendCANFrame), &Self::SendCANFrame},
      {Id(kDcsRequestCANFrame), &Self::RequestCANFrame},
      {Id(kDcsReadCANFrame), &Self::RequestCANFrame},
      {Id(kDcsSendLSSFrame), &Self::SendLSSFrame},
      {Id(kDcsReadLSSFrame), &Self::ReadLSSFrame},
      {Id(kDcsLogin), &Self::Login},
      {Id(kDcsLogout), &Self::Logout},
      {Id(kDcsSetState), &Self::SetState},
  });
  return kTable.Rows();
}

bool CGatewayTovixToInfoteamSerial::SendInfoteamRequest(CLayerManagerBase* manager, std::uint32_t handle,
                                                        std::int32_t transaction, BYTE opCode,
                                                        const std::vector<BYTE>& payload, BYTE keepLock,
                                                        std::vector<BYTE>* answer, CErrorInfo* error) {
  if (m_pRequest == nullptr || manager == nullptr || answer == nullptr) return false;
  answer->clear();
  // Type and opcode go in the same chunk; a payload that does not fit is never cut.
  if (payload.size() + 2 > kInfoteamMaxPayload) return RaiseError(error, kErrorBadParameter);
  CCommand_PS_InfoteamSerial& request = *m_pRequest;
  request.ClearStatus();
  SetChunk(request, static_cast<std::uint32_t>(payload.size() + 2));
  Set<BYTE>(request, kItPackageType, kInfoteamRequestType);
  Set(request, kItOpCode, opCode);
  SetBytes(request, kItRequestData, payload);
  Set(request, kItKeepLock, keepLock);
  const bool result = manager->ExecuteCommand(&request, handle, transaction);
  const std::span<const BYTE> answered = GetReturnBytes(request, kItReturnRequestData);
  answer->assign(answered.begin(), answered.end());
  if (error != nullptr && !request.GetErrorInfo(error)) error->Reset();
  return result;
}

bool CGatewayTovixToInfoteamSerial::SendInfoteamPackage(CLayerManagerBase* manager, std::uint32_t handle,
                                                        std::int32_t transaction, const std::vector<BYTE>& payload,
                                                        std::int32_t timeout, std::vector<BYTE>* answer,
                                                        CErrorInfo* error) {
  if (m_pPackage == nullptr || manager == nullptr || answer == nullptr) return false;
  answer->clear();
  if (payload.size() > kInfoteamMaxPayload) return RaiseError(error, kErrorBadParameter);
  CCommand_PS_InfoteamSerial& package = *m_pPackage;
  package.ClearStatus();
  SetChunk(package, static_cast<std::uint32_t>(payload.size()));
  SetBytes(package, kItData, payload);
  package.SetContextValue(timeout);
  const bool result = manager->ExecuteCommand(&package, handle, transaction);
  const std::span<const BYTE> answered = GetReturnBytes(package, kItReturnData);
  answer->assign(answered.begin(), answered.end());
  if (error != nullptr && !package.GetErrorInfo(error)) error->Reset();
  return result;
}

void CGatewayTovixToInfoteamSerial::ExecuteOnProtocolStack(CLayerManagerBase* manager, std::uint32_t handle,
                                                           std::int32_t transaction) {
  RunAbort({manager, handle, transaction});
}

bool CGatewayTovixToInfoteamSerial::Exchange(Road road, BYTE opCode, const std::vector<BYTE>& payload, BYTE keepLock,
                                             std::size_t minimum, std::size_t maximum, bool codeOnly,
                                             bool codeOnlyNeedsCode, Answer& answer) {
  answer = Answer{};
  if (!SendInfoteamRequest(road.manager, road.handle, road.transaction, opCode, payload, keepLock, &answer.data,
                           &answer.error)) {
    answer.data.clear();
    return false;
  }
  const bool onlyCode = codeOnly && answer.data.size() == 4;
  if (!onlyCode && (answer.data.size() < minimum || answer.data.size() > maximum)) {
    answer.data.clear();
    return RaiseError(&answer.error, kErrorInfoteamBadData);
  }
  answer.exchanged = true;
  const std::uint32_t code = answer.Field(0, 4);
  if (code != 0) {
    answer.error.SetErrorCode(code);
    return false;
  }
  // A 4-byte answer without error code to a read brings no value: no zeros are made up for it.
  if (onlyCode && codeOnlyNeedsCode) return RaiseError(&answer.error, kErrorInfoteamBadData);
  return true;
}

std::vector<BYTE> CGatewayTovixToInfoteamSerial::ObjectPayload(CommandReader& in) {
  std::vector<BYTE> payload;
  AppendLittleEndian(payload, in.Get<BYTE>(0), 1);
  AppendLittleEndian(payload, in.Get<WORD>(1), 2);
  AppendLittleEndian(payload, in.Get<BYTE>(2), 1);
  AppendLittleEndian(payload, in.Get<BYTE>(3), 1);
  return payload;
}

// ---- single commands ----

bool CGatewayTovixToInfoteamSerial::ReadObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const std::vector<BYTE> payload = ObjectPayload(in);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  const bool result = Exchange(road, 0x10, payload, 0, 8, 8, true, true, answer);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  std::vector<BYTE> value;
  AppendLittleEndian(value, answer.Field(4, 4), 4);
  SetReturnBytes(*command, 1, value);
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayTovixToInfoteamSerial::WriteObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> payload = ObjectPayload(in);
  const std::span<const BYTE> value = in.Bytes(4);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  bool result = false;
  if (value.size() > 4) {
    // One request carries 4 value bytes; a longer object goes in segments, never cut short.
    result = RaiseError(&answer.error, kErrorBadParameter);
  } else {
    AppendOctets(payload, value, 4);
    result = Exchange(road, 0x11, payload, 0, 4, 4, false, false, answer);
  }
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayTovixToInfoteamSerial::SendNMTService(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> payload{in.Get<BYTE>(0)};
  AppendLittleEndian(payload, in.Get<WORD>(1), 2);
  AppendLittleEndian(payload, in.Get<WORD>(2), 2);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  const bool result = Exchange(road, 0x0E, payload, 0, 4, 4, false, false, answer);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayTovixToInfoteamSerial::SendCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const BYTE port = in.Get<BYTE>(0);
  const WORD cobId = in.Get<WORD>(1);
  const std::uint32_t length = std::min<std::uint32_t>(in.Get<WORD>(2), 8);
  const std::span<const BYTE> data = in.Bytes(3);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  bool result = false;
  if (length > data.size()) {
    result = RaiseError(&answer.error, kErrorBadParameter);
  } else {
    std::vector<BYTE> payload{port};
    AppendLittleEndian(payload, cobId, 2);
    AppendLittleEndian(payload, length, 2);
    AppendOctets(payload, data, length);
    payload.resize(13, 0);
    result = Exchange(road, 0x20, payload, 0, 4, 4, false, false, answer);
  }
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayTovixToInfoteamSerial::RequestCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  // "ReadCANFrame" asks the same way; its time-out is the stack's.
  CommandReader in(*command);
  std::vector<BYTE> payload{in.Get<BYTE>(0)};
  AppendLittleEndian(payload, in.Get<WORD>(1), 2);
  const std::uint32_t length = std::min<std::uint32_t>(in.Get<WORD>(2), 8);
  if (!in.Ok()) return FinishRefused(lock, command);
  AppendLittleEndian(payload, length, 2);
  payload.resize(54, 0);
  return AskFrame(lock, command, road, 0x21, payload, length);
}

bool CGatewayTovixToInfoteamSerial::AskFrame(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode,
                                             const std::vector<BYTE>& payload, std::size_t length) {
  Answer answer;
  const bool result = Exchange(road, opCode, payload, 0, 12, 12, true, true, answer);
  ReturnFrame(*command, answer, length);
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayTovixToInfoteamSerial::SendLSSFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> payload{in.Get<BYTE>(0)};
  AppendOctets(payload, in.Bytes(1), 8);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  const bool result = Exchange(road, 0x30, payload, 0, 4, 4, false, false, answer);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayTovixToInfoteamSerial::ReadLSSFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> payload{in.Get<BYTE>(0)};
  AppendLittleEndian(payload, in.Get<WORD>(1), 2);
  if (!in.Ok()) return FinishRefused(lock, command);
  return AskFrame(lock, command, road, 0x31, payload, 8);
}

// ---- device control ----

bool CGatewayTovixToInfoteamSerial::DeviceControl(CCommandRoot* command, Road road, const std::vector<BYTE>& payload,
                                                  const CommandReader& parameters) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (!parameters.Ok()) return FinishRefused(lock, command);
  std::vector<BYTE> answer;
  CErrorInfo error;
  bool result = SendInfoteamPackage(road.manager, road.handle, road.transaction, payload, command->GetContextValue(),
                                    &answer, &error);
  if (result && answer.size() < 2) {
    answer.clear();
    result = RaiseError(&error, kErrorInfoteamBadData);
  }
  const BYTE outcome = answer.size() >= 2 ? answer[1] : 0;
  if (result && outcome != 0) {
    error.SetErrorCode(outcome);
    result = false;
  }
  SetReturnNumber(*command, 0, outcome);
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToInfoteamSerial::Login(CCommandRoot* command, Road road) {
  CommandReader in(*command);
  std::vector<BYTE> payload{0x01, 0x01, 0x02};
  AppendLittleEndian(payload, in.Get<WORD>(0), 2);
  return DeviceControl(command, road, payload, in);
}

bool CGatewayTovixToInfoteamSerial::Logout(CCommandRoot* command, Road road) {
  return DeviceControl(command, road, {0x01, 0x01, 0x00}, CommandReader(*command));
}

bool CGatewayTovixToInfoteamSerial::SetState(CCommandRoot* command, Road road) {
  CommandReader in(*command);
  const BYTE run = in.Get<BYTE>(0);
  return DeviceControl(command, road, {0x01, 0x07, 0x01, run}, in);
}

// ---- segmented transfers ----

bool CGatewayTovixToInfoteamSerial::InitiateTransfer(CCommandRoot* command, Road road, bool write) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> payload = ObjectPayload(in);
  // A write announces the object's length; a read's answer brings it.
  if (write) AppendLittleEndian(payload, in.Get<DWORD>(4), 4);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  const bool result = write ? Exchange(road, 0x13, payload, 1, 4, 4, false, false, answer)
                            : Exchange(road, 0x12, payload, 1, 8, 8, true, false, answer);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  if (!write) SetReturnNumber(*command, 1, answer.Field(4, 4));
  if (!result) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}

bool CGatewayTovixToInfoteamSerial::SegmentRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const BYTE port = in.Get<BYTE>(0);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  // A 4-byte answer: no data in this segment, the transfer still open.
  const bool result = Exchange(road, 0x14, {port}, 1, 5, 132, true, false, answer);
  auto control = static_cast<BYTE>(answer.Field(4, 1));
  const std::size_t received = answer.data.size() > 5 ? answer.data.size() - 5 : 0;
  // A segment that carries fewer bytes than its control byte announces is reported as it came.
  if ((control & 0x7F) > received) control = static_cast<BYTE>((control & 0x80) | received);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  SetReturnNumber(*command, 1, control);
  std::vector<BYTE> data;
  if ((control & 0x7F) != 0) data.assign(answer.data.begin() + 5, answer.data.begin() + 5 + (control & 0x7F));
  SetReturnBytes(*command, 2, data);
  if (!result || (control & 0x80) != 0) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}

bool CGatewayTovixToInfoteamSerial::SegmentWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const BYTE port = in.Get<BYTE>(0);
  const BYTE control = in.Get<BYTE>(1);
  const std::span<const BYTE> data = in.Bytes(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  const std::size_t count = control & 0x7F;
  Answer answer;
  bool result = false;
  if (count > data.size()) {
    result = RaiseError(&answer.error, kErrorBadParameter);
  } else {
    std::vector<BYTE> payload{port, control};
    AppendOctets(payload, data, count);
    result = Exchange(road, 0x15, payload, 1, 4, 4, false, false, answer);
  }
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  if (!result || (control & 0x80) != 0) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}
