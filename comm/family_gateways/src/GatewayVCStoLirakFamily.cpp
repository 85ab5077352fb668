#include "comm/family_gateways/GatewayVCStoLirakFamily.h"

#include "DeviceSteps.h"
#include "comm/family_gateways/SegmentedTransfer.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"

using namespace korvel::comm;
using namespace korvel::comm::device_steps;

namespace {

constexpr WORD kCanBitrate = 0x2001;
constexpr WORD kRs232Baudrate = 0x2002;
constexpr BYTE kMoreSegments = 0x80;
constexpr BYTE kToggle = 0x40;
constexpr BYTE kCountMask = 0x3F;
// A refused abort lets the transfer go on; an aborted transfer reports nothing moved.
constexpr SegmentRules kSegments{.segmentSize = CGatewayVCStoLirakFamily::kMaxSegment, .countsBytesOnAbort = false};

}  // namespace

CGatewayVCStoLirakFamily::CGatewayVCStoLirakFamily(CommandMaker maker, DWORD stateTimeoutMs)
    : m_MakeCommand(maker), m_StateTimeoutMs(stateTimeoutMs) {
  CreateCommands();
  CreateGeneralGatewayCommands();
  CreateNetworkManagementCommands();
  CreateLayerSettingServicesCommands();
}

CGatewayVCStoLirakFamily::~CGatewayVCStoLirakFamily() {
  DeleteCommands();
  DeleteOwned({&m_pSendNMTService, &m_pSendCANFrame, &m_pRequestCANFrame, &m_pReadCANFrame, &m_pSendLSSFrame,
               &m_pReadLSSFrame});
}

void CGatewayVCStoLirakFamily::CreateCommands() { CreateObjectCommands(m_MakeCommand); }

void CGatewayVCStoLirakFamily::CreateGeneralGatewayCommands() {
  m_pRequestCANFrame = m_MakeCommand(kDcsRequestCANFrame);
  m_pSendCANFrame = m_MakeCommand(kDcsSendCANFrame);
  m_pReadCANFrame = m_MakeCommand(kDcsReadCANFrame);
}

void CGatewayVCStoLirakFamily::CreateNetworkManagementCommands() {
  m_pSendNMTService = m_MakeCommand(kDcsSendNMTService);
}

void CGatewayVCStoLirakFamily::CreateLayerSettingServicesCommands() {
  m_pSendLSSFrame = m_MakeCommand(kDcsSendLSSFrame);
  m_pReadLSSFrame = m_MakeCommand(kDcsReadLSSFrame);
}

bool CGatewayVCStoLirakFamily::CopyLayerParameters(CCommandRoot* command) {
  return CGatewayVCStoDCS::CopyLayerParameters(command) &&
         ShareLayerParameters(command, {m_pSendCANFrame.get(), m_pRequestCANFrame.get(), m_pReadCANFrame.get(),
                                        m_pSendNMTService.get(), m_pSendLSSFrame.get(), m_pReadLSSFrame.get()});
}

// ---- single steps ----

bool CGatewayVCStoLirakFamily::DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, DWORD length,
                                              BYTE* data, DWORD* dataLength, CErrorInfo* error) {
  if (m_pReadObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadObject;
  CommandWriter out = PutObject(command, address.nodeId, index, subIndex);
  out.Number(3, length);
  const bool result = Run(command, out, address, error);
  if (result) {
    const DWORD copied = CopyReturn(command, 1, data, length);
    if (dataLength != nullptr) *dataLength = copied;
  }
  return result;
}

bool CGatewayVCStoLirakFamily::DCS_WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                               DWORD length, CErrorInfo* error) {
  if (m_pWriteObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pWriteObject;
  CommandWriter out = PutObject(command, address.nodeId, index, subIndex);
  out.Bytes(3, Given(data, length)).Number(4, length);
  return Run(command, out, address, error);
}

bool CGatewayVCStoLirakFamily::DCS_InitiateSegmentedRead(const Address& address, WORD index, BYTE subIndex,
                                                         CErrorInfo* error) {
  if (m_pInitiateSegmentedRead == nullptr || address.manager == nullptr) return false;
  const CommandWriter out = PutObject(*m_pInitiateSegmentedRead, address.nodeId, index, subIndex);
  return Run(*m_pInitiateSegmentedRead, out, address, error);
}

bool CGatewayVCStoLirakFamily::DCS_InitiateSegmentedWrite(const Address& address, WORD index, BYTE subIndex,
                                                          DWORD objectLength, CErrorInfo* error) {
  if (m_pInitiateSegmentedWrite == nullptr || address.manager == nullptr) return false;
  CommandWriter out = PutObject(*m_pInitiateSegmentedWrite, address.nodeId, index, subIndex);
  out.Number(3, objectLength);
  return Run(*m_pInitiateSegmentedWrite, out, address, error);
}

bool CGatewayVCStoLirakFamily::DCS_SegmentRead(const Address& address, BYTE controlByte, BYTE* data, DWORD capacity,
                                               DWORD* stored, BYTE* answerControl, CErrorInfo* error) {
  if (m_pSegmentRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentRead;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, controlByte).Number(2, 0);
  if (!Run(command, out, address, error)) return false;
  const std::optional<std::uint64_t> control = GetReturnNumber(command, 1);
  if (!control) return Fail(error, kErrorBadParameter);
  if (answerControl != nullptr) *answerControl = static_cast<BYTE>(*control);
  const DWORD copied = CopyReturn(command, 2, data, capacity);
  if (stored != nullptr) *stored = copied;
  return true;
}

bool CGatewayVCStoLirakFamily::DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data,
                                                DWORD length, BYTE* answerControl, CErrorInfo* error) {
  if (m_pSegmentWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentWrite;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, controlByte).Bytes(2, Given(data, length));
  if (!Run(command, out, address, error)) return false;
  const std::optional<std::uint64_t> control = GetReturnNumber(command, 1);
  if (!control) return Fail(error, kErrorBadParameter);
  if (answerControl != nullptr) *answerControl = static_cast<BYTE>(*control);
  return true;
}

bool CGatewayVCStoLirakFamily::DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex) {
  if (m_pAbort == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pAbort;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, index).Number(2, subIndex).Number(3, 0xFFFFFFFFu);
  return Run(command, out, address, nullptr);
}

bool CGatewayVCStoLirakFamily::DCS_SendCANFrame(const Address& address, WORD cobId, WORD length, const BYTE* data,
                                                CErrorInfo* error) {
  if (m_pSendCANFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSendCANFrame;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, cobId).Number(1, length).Bytes(2, Given(data, length));
  return Run(command, out, address, error);
}

bool CGatewayVCStoLirakFamily::DCS_RequestCANFrame(const Address& address, WORD cobId, WORD length, BYTE* data,
                                                   DWORD capacity, CErrorInfo* error) {
  if (m_pRequestCANFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pRequestCANFrame;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, cobId).Number(1, length);
  const bool result = Run(command, out, address, error);
  if (result) CopyReturn(command, 1, data, capacity);
  return result;
}

bool CGatewayVCStoLirakFamily::DCS_ReadCANFrame(const Address& address, WORD cobId, WORD length, DWORD timeout,
                                                BYTE* data, DWORD capacity, CErrorInfo* error) {
  if (m_pReadCANFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadCANFrame;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, cobId).Number(1, length).Number(2, timeout);
  const bool result = Run(command, out, address, error);
  if (result) CopyReturn(command, 1, data, capacity);
  return result;
}

bool CGatewayVCStoLirakFamily::DCS_SendNMTService(const Address& address, WORD nodeIdentifier, WORD commandSpecifier,
                                                  CErrorInfo* error) {
  if (m_pSendNMTService == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSendNMTService;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, nodeIdentifier).Number(1, commandSpecifier);
  return Run(command, out, address, error);
}

bool CGatewayVCStoLirakFamily::DCS_SendLSSFrame(const Address& address, const BYTE* data, DWORD length,
                                                CErrorInfo* error) {
  if (m_pSendLSSFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSendLSSFrame;
  command.ClearStatus();
  CommandWriter out(command);
  out.Bytes(0, Given(data, length));
  return Run(command, out, address, error);
}

bool CGatewayVCStoLirakFamily::DCS_ReadLSSFrame(const Address& address, WORD timeout, std::array<BYTE, 8>* data,
                                                CErrorInfo* error) {
  if (m_pReadLSSFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadLSSFrame;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, timeout);
  const bool result = Run(command, out, address, error);
  if (result && data != nullptr) {
    data->fill(0);
    CopyReturn(command, 1, data->data(), 8);
  }
  return result;
}

// ---- transfers ----

bool CGatewayVCStoLirakFamily::ReadSegmented(DWORD count, const Address& address, WORD index, BYTE subIndex,
                                             BYTE* buffer, DWORD* bytesRead, CErrorInfo* error) {
  const auto expedited = [&](DWORD* delivered) {
    return DCS_ReadObject(address, index, subIndex, count, buffer, delivered, error);
  };
  if (const std::optional<bool> ended = StartRead(count, address, buffer, bytesRead, error, expedited)) return *ended;
  if (!DCS_InitiateSegmentedRead(address, index, subIndex, error)) return false;

  auto step = [&](BYTE toggle, BYTE* at, DWORD room, DWORD* stored, bool* last, CErrorInfo* stepError) {
    BYTE control = 0;
    if (!DCS_SegmentRead(address, static_cast<BYTE>(toggle << 6), at, room, stored, &control, stepError)) return false;
    *last = (control & kMoreSegments) == 0;
    return true;
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex); };
  return ReadSegments(kSegments, step, close, buffer, count, bytesRead, error);
}

bool CGatewayVCStoLirakFamily::WriteSegmented(DWORD count, const Address& address, WORD index, BYTE subIndex,
                                              const BYTE* data, DWORD* bytesWritten, CErrorInfo* error) {
  if (const std::optional<bool> ended = StartWrite(count, address, index, subIndex, data, bytesWritten, error)) {
    return *ended;
  }

  auto step = [&](BYTE toggle, bool last, const BYTE* at, DWORD length, DWORD* taken, CErrorInfo* stepError) {
    // The control byte carries the segment's length beside the flags.
    const auto control = static_cast<BYTE>((last ? 0 : kMoreSegments) | (toggle ? kToggle : 0) | length);
    BYTE answer = 0;
    if (!DCS_SegmentWrite(address, control, at, length, &answer, stepError)) return false;
    *taken = answer & kCountMask;
    return true;
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex); };
  return WriteSegments(kSegments, step, close, data, count, bytesWritten, error);
}

bool CGatewayVCStoLirakFamily::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                              DWORD count, DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) {
    if (bytesRead != nullptr) *bytesRead = 0;
    return Fail(error, kErrorInternal);
  }
  return ReadObject(count, address, index, subIndex, buffer, bytesRead, error);
}

bool CGatewayVCStoLirakFamily::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                          DWORD* bytesRead, CErrorInfo* error) {
  return ReadSegmented(count, address, index, subIndex, buffer, bytesRead, error);
}

bool CGatewayVCStoLirakFamily::WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex,
                                           const BYTE* data, DWORD* bytesWritten, CErrorInfo* error) {
  return WriteSegmented(count, address, index, subIndex, data, bytesWritten, error);
}

// ---- typed operations ----

bool CGatewayVCStoLirakFamily::ReadObject8Sub0(const Address& address, WORD index, BYTE* value, CErrorInfo* error) {
  return ReadObject8(address, index, 0, value, error);
}

bool CGatewayVCStoLirakFamily::ReadObject16Sub0(const Address& address, WORD index, WORD* value, CErrorInfo* error) {
  return ReadObject16(address, index, 0, value, error);
}

bool CGatewayVCStoLirakFamily::ReadObject2004(const Address& address, std::array<BYTE, 8>* value, CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  return ReadExactly(address, 0x2004, 0, value->data(), 8, error);
}

bool CGatewayVCStoLirakFamily::WriteObject20C1(const Address& address, const std::array<BYTE, 8>& value,
                                               CErrorInfo* error) {
  return WriteExactly(address, 0x20C1, 0, value.data(), 8, error);
}

bool CGatewayVCStoLirakFamily::ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return ReadDeviceNameText(*this, address, true, text, error);
}

// ---- CiA 402 ----

bool CGatewayVCStoLirakFamily::WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error) {
  WORD remembered = 0;
  const DWORD start = Clock().Tick();
  for (;;) {
    if (remembered == wanted) return true;
    WORD state = 0;
    if (!ReadDeviceState(address, &state, error)) return false;
    remembered = state;
    if (remembered == wanted) return true;
    if (static_cast<DWORD>(Clock().Tick() - start) > m_StateTimeoutMs) return Fail(error, kErrorCommandTimeout);
  }
}

// ---- transfer rate ----

bool CGatewayVCStoLirakFamily::SupportsExtendedBitrateTable(const Address& address) {
  if (m_pReadObject == nullptr) return false;
  std::array<BYTE, 2> old{};
  if (!DCS_ReadObject(address, kCanBitrate, 0, 2, old.data(), nullptr, nullptr)) return false;
  const std::array<BYTE, 2> seven{7, 0};
  const bool taken = DCS_WriteObject(address, kCanBitrate, 0, seven.data(), 2, nullptr);
  DCS_WriteObject(address, kCanBitrate, 0, old.data(), 2, nullptr);
  return taken;
}

bool CGatewayVCStoLirakFamily::GetBaudrate(const Address& address, std::int32_t* rate, CErrorInfo* error) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  WORD index = 0;
  if (Is(stack, u"CANopen")) {
    if (!ReadObject16(address, kCanBitrate, 0, &index, error)) return false;
    const bool extended = index <= 4 || SupportsExtendedBitrateTable(address);
    if (rate != nullptr) *rate = extended ? BitrateIndexToRate(index) : LegacyBitrateIndexToRate(index);
    return true;
  }
  if (!Is(interfaceName, u"RS232")) return false;
  if (!ReadObject16(address, kRs232Baudrate, 0, &index, error)) return false;
  if (rate != nullptr) *rate = RS232IndexToBaudrate(index);
  return true;
}

bool CGatewayVCStoLirakFamily::SetBaudrate(const Address& address, std::int32_t rate, CErrorInfo* error) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  if (Is(stack, u"CANopen")) {
    const bool extended = IsHighBitrate(rate) || SupportsExtendedBitrateTable(address);
    const WORD index = extended ? RateToBitrateIndex(rate) : LegacyRateToBitrateIndex(rate);
    return WriteObject16(address, kCanBitrate, 0, index, error);
  }
  if (!Is(interfaceName, u"RS232")) return false;
  return WriteObject16(address, kRs232Baudrate, 0, RS232BaudrateToIndex(rate), error);
}

bool CGatewayVCStoLirakFamily::TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                            DWORD count, DWORD* moved, CErrorInfo* error) {
  return ReadObject(count, address, index, subIndex, buffer, moved, error);
}

bool CGatewayVCStoLirakFamily::TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                             DWORD count, DWORD* moved, CErrorInfo* error) {
  return WriteObject(count, address, index, subIndex, data, moved, error);
}
