#include "comm/device_gateways/GatewayLirakToKorvelSerialV1.h"

#include <algorithm>
#include <limits>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerManagerBase.h"

using namespace korvel::comm;

namespace {

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
// The 16-bit controller codes of the older object dictionary commands.
constexpr std::uint32_t kOlderCodeBase = 0x0F000000;
// "WriteODObject" carries at most this many bytes of the object in its own request.
constexpr std::size_t kFirstSegmentBytes = 54;

std::vector<BYTE> Words(std::initializer_list<std::uint32_t> values) {
  std::vector<BYTE> data;
  for (const std::uint32_t value : values) AppendLittleEndian(data, value, 2);
  return data;
}

// Index, sub-index and node at positions 0 to 2, as the object commands put them first in the request.
std::vector<BYTE> ObjectRequest(CommandReader& in) {
  std::vector<BYTE> request;
  AppendLittleEndian(request, in.Get<WORD>(0), 2);
  AppendLittleEndian(request, in.Get<BYTE>(1), 1);
  AppendLittleEndian(request, in.Get<BYTE>(2), 1);
  return request;
}

}  // namespace

bool CGatewayLirakToKorvelSerialV1::CodedResult(Answer& answer, bool result, std::size_t minimum,
                                                std::uint32_t codeWidth) {
  if (!result || answer.data.size() < minimum) return false;
  const std::uint32_t code = answer.Field(0, codeWidth);
  if (code == 0) return true;
  answer.error.SetErrorCode(codeWidth == 2 ? kOlderCodeBase + code : code);
  return false;
}

CGatewayLirakToKorvelSerialV1::CGatewayLirakToKorvelSerialV1() : CGatewayLirakToKorvelSerialV1(DeviceFamily::Lirak) {}

CGatewayLirakToKorvelSerialV1::CGatewayLirakToKorvelSerialV1(DeviceFamily family) : m_Family(family) {
  auto request = std::make_unique<CCommand_PS_KorvelSerialV1>();
  auto send = std::make_unique<CCommand_PS_KorvelSerialV1>();
  auto abort = std::make_unique<CCommand_PS_KorvelSerialV1>();
  if (request->DefineCommand(kCmdSerialV1Protocol) && send->DefineCommand(kCmdSerialV1SendFrame) &&
      abort->DefineCommand(kCmdSerialV1AbortProtocol)) {
    // The abort only ends an exchange the journal already shows.
    abort->SetJournaling(false);
    m_pRequest = std::move(request);
    m_pSend = std::move(send);
    m_pAbort = std::move(abort);
  }
}

CGatewayLirakToKorvelSerialV1::~CGatewayLirakToKorvelSerialV1() {
  // The prepared commands go before the base members.
  m_pAbort.reset();
  m_pSend.reset();
  m_pRequest.reset();
}

bool CGatewayLirakToKorvelSerialV1::CopyLayerParameters(CCommandRoot* command) {
  return ShareLayerParameters(command, {m_pRequest.get(), m_pSend.get(), m_pAbort.get()});
}

std::span<const CGatewayLirakToKorvelSerialV1::Row> CGatewayLirakToKorvelSerialV1::DispatchTable() {
  using Self = CGatewayLirakToKorvelSerialV1;
  constexpr auto id = [](std::uint32_t number) { return DeviceCommandId(DeviceFamily::Lirak, number); };
  // The older object dictionary commands, then the shared ones; no LSS frames.
  static constexpr auto kTable =
      DispatchTableOf(JoinRows(std::array<Row, 4>{{
                                   {id(kDcsReadODObject), &Self::ReadODObject},
                                   {id(kDcsReadODObjectNextSegment), &Self::ReadODObjectNextSegment},
                                   {id(kDcsWriteODObject), &Self::WriteODObject},
                                   {id(kDcsWriteODObjectNextSegment), &Self::WriteODObjectNextSegment},
                               }},
                               SharedRows(DeviceFamily::Lirak)));
  return kTable.Rows();
}

std::span<const CGatewayLirakToKorvelSerialV1::Row> CGatewayLirak2ToKorvelSerialV1::DispatchTable() {
  using Self = CGatewayLirak2ToKorvelSerialV1;
  constexpr auto id = [](std::uint32_t number) { return DeviceCommandId(DeviceFamily::Lirak2, number); };
  // The shared commands, then the LSS frames; no older object dictionary commands.
  static constexpr auto kTable =
      DispatchTableOf(JoinRows(SharedRows(DeviceFamily::Lirak2), std::array<Row, 2>{{
                                                                     {id(kDcsSendLSSFrame), &Self::SendLSSFrame},
                                                                     {id(kDcsReadLSSFrame), &Self::ReadLSSFrame},
                                                                 }}));
  return kTable.Rows();
}

bool CGatewayLirakToKorvelSerialV1::SendSerialV1Request(CLayerManagerBase* manager, std::uint32_t handle,
                                                        std::int32_t transaction, BYTE opCode,
                                                        const std::vector<BYTE>& data, BYTE keepLock,
                                                        std::vector<BYTE>* answer, CErrorInfo* error) {
  if (m_pRequest == nullptr || manager == nullptr || answer == nullptr) return false;
  answer->clear();
  CCommand_PS_KorvelSerialV1& request = *m_pRequest;
  request.ClearStatus();
  Set(request, kV1OpCode, opCode);
  Set<BYTE>(request, kV1Len, 0);
  SetBytes(request, kV1Data, data);
  Set<WORD>(request, kV1Crc, 0);
  Set(request, kV1KeepLock, keepLock);
  const bool result = manager->ExecuteCommand(&request, handle, transaction);
  const std::span<const BYTE> answered = GetReturnBytes(request, kV1Data);
  answer->assign(answered.begin(), answered.end());
  if (error != nullptr && !request.GetErrorInfo(error)) error->Reset();
  return result;
}

bool CGatewayLirakToKorvelSerialV1::SendSerialV1Frame(CLayerManagerBase* manager, std::uint32_t handle,
                                                      std::int32_t transaction, BYTE opCode,
                                                      const std::vector<BYTE>& data, CErrorInfo* error) {
  if (m_pSend == nullptr || manager == nullptr) return false;
  CCommand_PS_KorvelSerialV1& send = *m_pSend;
  send.ClearStatus();
  Set(send, kV1OpCode, opCode);
  Set<BYTE>(send, kV1Len, 0);
  SetBytes(send, kV1Data, data);
  Set<WORD>(send, kV1Crc, 0);
  const bool result = manager->ExecuteCommand(&send, handle, transaction);
  if (error != nullptr && !send.GetErrorInfo(error)) error->Reset();
  return result;
}

void CGatewayLirakToKorvelSerialV1::ExecuteOnProtocolStack(CLayerManagerBase* manager, std::uint32_t handle,
                                                           std::int32_t transaction) {
  RunAbort({manager, handle, transaction});
}

bool CGatewayLirakToKorvelSerialV1::Exchange(Road road, BYTE opCode, const std::vector<BYTE>& data, BYTE keepLock,
                                             std::size_t minimum, std::size_t maximum, std::uint32_t codeWidth,
                                             Answer& answer) {
  answer = Answer{};
  if (data.size() > kSerialV1MaxData) return RaiseError(&answer.error, kErrorBadParameter);
  if (!SendSerialV1Request(road.manager, road.handle, road.transaction, opCode, data, keepLock, &answer.data,
                           &answer.error)) {
    answer.data.clear();
    return false;
  }
  if (answer.data.size() < minimum || answer.data.size() > maximum) {
    answer.data.clear();
    return RaiseError(&answer.error, kErrorSerialV1BadData);
  }
  answer.exchanged = true;
  return codeWidth == 0 || CodedResult(answer, true, 0, codeWidth);
}

// ---- single commands ----

bool CGatewayLirakToKorvelSerialV1::ReadObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> request = ObjectRequest(in);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  const bool result = Exchange(road, 0x10, request, 0, 8, 8, 4, answer);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  std::vector<BYTE> value;
  AppendLittleEndian(value, answer.Field(4, 4), 4);
  SetReturnBytes(*command, 1, value);
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayLirakToKorvelSerialV1::WriteObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> request = ObjectRequest(in);
  const std::span<const BYTE> value = in.Bytes(3);
  const DWORD length = in.Get<DWORD>(4);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  bool result = false;
  if (length > 4) {
    // One request carries 4 value bytes; a longer object goes in segments, never cut short.
    result = RaiseError(&answer.error, kErrorBadParameter);
  } else {
    AppendExpeditedValue(request, value, length);
    result = Exchange(road, 0x11, request, 0, 4, 4, 4, answer);
  }
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayLirakToKorvelSerialV1::SendNMTService(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD node = in.Get<WORD>(0);
  const WORD specifier = in.Get<WORD>(1);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  bool result = SendSerialV1Frame(road.manager, road.handle, road.transaction, 0x0E, Words({node, specifier}), &error);
  // A node that resets does not acknowledge: a missing or negative acknowledge is its success. A send
  // that did not go out is no success.
  const std::uint32_t code = error.GetErrorCode();
  if (!result && (specifier == 0x81 || specifier == 0x82) &&
      (code == kErrorSerialV1NegativeAck || code == kErrorInternal)) {
    result = true;
  }
  if (result || m_Family != DeviceFamily::Lirak) error.Reset();
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToKorvelSerialV1::SendCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD cobId = in.Get<WORD>(0);
  const std::uint32_t length = std::min<std::uint32_t>(in.Get<WORD>(1), 8);
  const std::span<const BYTE> data = in.Bytes(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  bool result = false;
  if (length > data.size()) {
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    std::vector<BYTE> request = Words({cobId, length});
    AppendOctets(request, data, length);
    request.resize(12, 0);
    result = SendSerialV1Frame(road.manager, road.handle, road.transaction, 0x20, request, &error);
  }
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToKorvelSerialV1::RequestCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  // "ReadCANFrame" asks the same way; its time-out is the stack's.
  CommandReader in(*command);
  const WORD cobId = in.Get<WORD>(0);
  const std::uint32_t length = std::min<std::uint32_t>(in.Get<WORD>(1), 8);
  if (!in.Ok()) return FinishRefused(lock, command);
  return AskFrame(lock, command, road, 0x21, Words({cobId, length}), length);
}

bool CGatewayLirakToKorvelSerialV1::AskFrame(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode,
                                             const std::vector<BYTE>& request, std::size_t length) {
  Answer answer;
  const bool result = CodedResult(answer, Exchange(road, opCode, request, 0, 0, kAny, 0, answer), 4 + length, 4);
  ReturnFrame(*command, answer, length);
  return Finish(lock, command, result, answer.error, true);
}

bool CGatewayLirakToKorvelSerialV1::SendLSSFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const std::span<const BYTE> given = in.Bytes(0);
  if (!in.Ok()) return FinishRefused(lock, command);
  std::vector<BYTE> request(given.begin(), given.end());
  request.resize(8, 0);
  CErrorInfo error;
  const bool result = SendSerialV1Frame(road.manager, road.handle, road.transaction, 0x30, request, &error);
  // The Lirak2 reports a failed LSS send without an error code.
  error.Reset();
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToKorvelSerialV1::ReadLSSFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD timeout = in.Get<WORD>(0);
  if (!in.Ok()) return FinishRefused(lock, command);
  return AskFrame(lock, command, road, 0x31, Words({timeout}), 8);
}

// ---- segmented transfers ----

bool CGatewayLirakToKorvelSerialV1::InitiateTransfer(CCommandRoot* command, Road road, bool write) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  std::vector<BYTE> request = ObjectRequest(in);
  // A write announces the object's length.
  if (write) AppendLittleEndian(request, in.Get<DWORD>(3), 4);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  const bool result = Exchange(road, write ? 0x13 : 0x12, request, 1, 4, 4, 4, answer);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  if (!result) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}

bool CGatewayLirakToKorvelSerialV1::SegmentRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const BYTE control = in.Get<BYTE>(1);
  if (!in.Ok()) return FinishRefused(lock, command);
  Answer answer;
  bool result = Exchange(road, 0x14, {control, 0x00}, 1, 5, 68, 4, answer);
  // The toggle is judged on an answer that was taken apart; a failed exchange reports its own error.
  auto answered = static_cast<BYTE>(answer.Field(4, 1));
  if (answer.exchanged && ((answered ^ control) & 0x40) != 0) {
    answer.error = CErrorInfo{};
    result = RaiseError(&answer.error, kDeviceToggleError);
  }
  // A segment that carries fewer bytes than its control byte announces is reported as it came.
  const std::size_t received = answer.data.size() > 5 ? answer.data.size() - 5 : 0;
  if ((answered & 0x3F) > received) answered = static_cast<BYTE>((answered & 0xC0) | received);
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  SetReturnNumber(*command, 1, answered);
  std::vector<BYTE> data;
  if (received != 0) data.assign(answer.data.begin() + 5, answer.data.begin() + 5 + (answered & 0x3F));
  SetReturnBytes(*command, 2, data);
  if (!result || (answered & 0x80) == 0) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}

bool CGatewayLirakToKorvelSerialV1::SegmentWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const BYTE control = in.Get<BYTE>(1);
  const std::span<const BYTE> data = in.Bytes(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  const std::size_t count = control & 0x3F;
  Answer answer;
  bool result = false;
  if (count > data.size()) {
    result = RaiseError(&answer.error, kErrorBadParameter);
  } else {
    std::vector<BYTE> request{control};
    AppendOctets(request, data, count);
    result = Exchange(road, 0x15, request, 1, 6, 6, 4, answer);
    if (result && ((answer.Field(4, 1) ^ control) & 0x40) != 0) result = RaiseError(&answer.error, kDeviceToggleError);
  }
  SetReturnNumber(*command, 0, answer.Field(0, 4));
  SetReturnNumber(*command, 1, answer.Field(4, 1));
  if (!result || (control & 0x80) == 0) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}

// ---- the older object dictionary commands of the Lirak ----

bool CGatewayLirakToKorvelSerialV1::ReadODAnswer(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode,
                                                 const std::vector<BYTE>& request, std::uint32_t wanted) {
  Answer answer;
  const bool result = CodedResult(answer, Exchange(road, opCode, request, 1, 0, kAny, 0, answer), 6, 2);
  const std::size_t received = answer.data.size() > 6 ? answer.data.size() - 6 : 0;
  const std::size_t count = std::min<std::size_t>(
      {2 * static_cast<std::size_t>(answer.Field(4, 2)), received, static_cast<std::size_t>(wanted)});
  SetReturnNumber(*command, 0, answer.Field(0, 2));
  SetReturnNumber(*command, 1, answer.Field(2, 2));
  SetReturnNumber(*command, 2, static_cast<std::uint32_t>(count));
  std::vector<BYTE> data;
  if (count != 0) data.assign(answer.data.begin() + 6, answer.data.begin() + 6 + static_cast<std::ptrdiff_t>(count));
  SetReturnBytes(*command, 3, data);
  if (!result || answer.Field(2, 2) == 0) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}

bool CGatewayLirakToKorvelSerialV1::ReadODObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const std::vector<BYTE> request = Words({in.Get<WORD>(0), in.Get<WORD>(1), in.Get<WORD>(2)});
  const WORD wanted = in.Get<WORD>(3);
  if (!in.Ok()) return FinishRefused(lock, command);
  return ReadODAnswer(lock, command, road, 0x0A, request, wanted);
}

bool CGatewayLirakToKorvelSerialV1::ReadODObjectNextSegment(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const WORD wanted = in.Get<WORD>(1);
  if (!in.Ok()) return FinishRefused(lock, command);
  return ReadODAnswer(lock, command, road, 0x0B, Words({0}), wanted);
}

bool CGatewayLirakToKorvelSerialV1::WriteODSegment(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode,
                                                   const std::vector<BYTE>& request, bool padded) {
  Answer answer;
  const bool result = CodedResult(answer, Exchange(road, opCode, request, 1, 0, kAny, 0, answer), 6, 2);
  const std::uint32_t written = 2 * answer.Field(4, 2);
  SetReturnNumber(*command, 0, answer.Field(0, 2));
  SetReturnNumber(*command, 1, answer.Field(2, 2));
  SetReturnNumber(*command, 2, padded && written != 0 ? written - 1 : written);
  if (!result || answer.Field(2, 2) == 0) return EndTransfer(lock, command, road, result, answer.error);
  return Finish(lock, command, result, answer.error, false);
}

bool CGatewayLirakToKorvelSerialV1::WriteODObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD node = in.Get<WORD>(0);
  const WORD index = in.Get<WORD>(1);
  const WORD subIndex = in.Get<WORD>(2);
  const std::size_t total = in.Get<WORD>(3);
  const std::span<const BYTE> given = in.Bytes(5);
  const bool signedType = in.Get<std::int32_t>(6) != 0;
  if (!in.Ok()) return FinishRefused(lock, command);
  std::vector<BYTE> segment(given.begin(), given.end());
  if (total > segment.size()) {
    CErrorInfo error;
    RaiseError(&error, kErrorBadParameter);
    return EndTransfer(lock, command, road, false, error);
  }
  segment.resize(std::min(total, kFirstSegmentBytes));
  const bool padded = segment.size() % 2 != 0;
  // A signed value keeps its sign in the byte that fills the last word.
  if (padded) {
    const bool negative = signedType && (segment.back() & 0x80) != 0;
    segment.push_back(negative ? 0xFF : 0x00);
  }
  std::vector<BYTE> request = Words({node, index, subIndex, static_cast<std::uint32_t>((total + 1) / 2),
                                     static_cast<std::uint32_t>(segment.size() / 2)});
  request.insert(request.end(), segment.begin(), segment.end());
  return WriteODSegment(lock, command, road, 0x0C, request, padded);
}

bool CGatewayLirakToKorvelSerialV1::WriteODObjectNextSegment(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const std::size_t count = in.Get<WORD>(1);
  const std::span<const BYTE> given = in.Bytes(2);
  const bool signedType = in.Get<std::int32_t>(3) != 0;
  if (!in.Ok()) return FinishRefused(lock, command);
  std::vector<BYTE> segment(given.begin(), given.end());
  // Never more bytes than the parameter holds, and never a frame whose word count would wrap.
  if (count > segment.size() || count > kSerialV1MaxData - 2) {
    CErrorInfo error;
    RaiseError(&error, kErrorBadParameter);
    return EndTransfer(lock, command, road, false, error);
  }
  segment.resize(count);
  const bool padded = segment.size() % 2 != 0;
  if (padded) segment.push_back(signedType ? 0xFF : 0x00);
  std::vector<BYTE> request = Words({static_cast<std::uint32_t>(segment.size() / 2)});
  request.insert(request.end(), segment.begin(), segment.end());
  return WriteODSegment(lock, command, road, 0x0D, request, padded);
}

CGatewayLirak2ToKorvelSerialV1::CGatewayLirak2ToKorvelSerialV1() : CGatewayOf(DeviceFamily::Lirak2) {}
