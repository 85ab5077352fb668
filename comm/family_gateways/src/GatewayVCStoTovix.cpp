#include "comm/family_gateways/GatewayVCStoTovix.h"

#include <algorithm>

#include "DeviceSteps.h"
#include "comm/family_gateways/SegmentedTransfer.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"

using namespace korvel::comm;
using namespace korvel::comm::device_steps;

namespace {

constexpr WORD kModesOfOperationDisplay = 0x6061;
constexpr WORD kObject2030 = 0x2030;
constexpr BYTE kLastSegment = 0x80;
constexpr BYTE kCountMask = 0x7F;
// A refused abort lets the transfer go on; an aborted transfer reports the bytes moved.
constexpr SegmentRules kSegments{.segmentSize = CGatewayVCStoTovix::kMaxSegment};

std::unique_ptr<CCommandRoot> MakeTovix(std::uint32_t number) {
  return NewCommand<CCommand_DCS_Tovix>(DeviceFamily::Tovix, number);
}

}  // namespace

namespace korvel::comm {

bool GetPortNumber(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle, BYTE* portNumber,
                   CErrorInfo* error) {
  if (portNumber == nullptr) return false;
  if (command != nullptr && command->GetLayerParameterData(3, u"PortNumber", portNumber, 1, nullptr)) return true;
  if (manager == nullptr) return false;
  return manager->GetParameterData(3, deviceHandle, u"PortNumber", portNumber, 1, error);
}

bool GetNodeAndPort(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    TovixAddress* address, CErrorInfo* error) {
  if (address == nullptr) return false;
  if (!GetNodeId(command, manager, deviceHandle, &address->nodeId, error)) return false;
  BYTE port = 0;
  // A missing port is no error: the controller itself sits on port 0, its CAN nodes on port 1.
  if (!GetPortNumber(command, manager, deviceHandle, &port, nullptr)) port = address->nodeId != 0 ? 1 : 0;
  address->portNumber = port;
  return true;
}

}  // namespace korvel::comm

CGatewayVCStoTovix::CGatewayVCStoTovix() { CreateCommands(MakeTovix); }

// ---- single steps ----

namespace {

// Port, index, sub-index and node at positions 0 to 3, as the object commands of the family carry them;
// the writer takes the rest of the command.
CommandWriter PutPortObject(CCommandRoot& command, const TovixAddress& address, WORD index, BYTE subIndex) {
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.portNumber).Number(1, index).Number(2, subIndex).Number(3, address.nodeId);
  return out;
}

CommandWriter PutPort(CCommandRoot& command, const TovixAddress& address) {
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.portNumber);
  return out;
}

}  // namespace

bool CGatewayVCStoTovix::DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, BYTE* data, DWORD capacity,
                                        DWORD* stored, CErrorInfo* error) {
  if (stored != nullptr) *stored = 0;
  if (m_pReadObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadObject;
  if (!Run(command, PutPortObject(command, address, index, subIndex), address, error)) return false;
  const DWORD copied = CopyReturn(command, 1, data, capacity);
  if (stored != nullptr) *stored = copied;
  return true;
}

bool CGatewayVCStoTovix::DCS_SegmentRead(const Address& address, BYTE* data, DWORD capacity, DWORD* stored,
                                         DWORD* announced, bool* last, CErrorInfo* error) {
  if (stored != nullptr) *stored = 0;
  if (m_pSegmentRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentRead;
  if (!Run(command, PutPort(command, address), address, error)) return false;
  const std::optional<std::uint64_t> answered = GetReturnNumber(command, 1);
  if (!answered) return Fail(error, kErrorBadParameter);
  const auto control = static_cast<BYTE>(*answered);
  if (announced != nullptr) *announced = control & kCountMask;
  if (last != nullptr) *last = (control & kLastSegment) != 0;
  // Never more than the control byte announced, nor more than the caller has room for.
  const DWORD copied = CopyReturn(command, 2, data, std::min<DWORD>(capacity, control & kCountMask));
  if (stored != nullptr) *stored = copied;
  return true;
}

bool CGatewayVCStoTovix::DCS_SegmentWrite(const Address& address, const BYTE* data, DWORD length, CErrorInfo* error) {
  if (m_pSegmentWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentWrite;
  CommandWriter out = PutPort(command, address);
  out.Number(1, length & kCountMask).Bytes(2, Given(data, length));
  return Run(command, out, address, error);
}

bool CGatewayVCStoTovix::DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex) {
  if (m_pAbort == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pAbort;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, index).Number(2, subIndex).Number(3, 0xFFFFFFFFu);
  return Run(command, out, address, nullptr);
}

// ---- transfers ----

bool CGatewayVCStoTovix::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                    DWORD* bytesRead, CErrorInfo* error) {
  // A short expedited answer shows in the typed reads.
  const auto expedited = [&](DWORD* delivered) {
    return DCS_ReadObject(address, index, subIndex, buffer, count, delivered, error);
  };
  if (const std::optional<bool> ended = StartRead(count, address, buffer, bytesRead, error, expedited)) return *ended;
  DWORD objectLength = 0;
  if (!DCS_InitiateSegmentedRead(address, index, subIndex, &objectLength, error)) return false;

  auto step = [&](BYTE, BYTE* at, DWORD room, DWORD* stored, bool* last, CErrorInfo* stepError) {
    return DCS_SegmentRead(address, at, room, stored, nullptr, last, stepError);
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex); };
  return ReadSegments(kSegments, step, close, buffer, std::min(count, objectLength), bytesRead, error);
}

bool CGatewayVCStoTovix::WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                     DWORD* bytesWritten, CErrorInfo* error) {
  if (const std::optional<bool> ended = StartWrite(count, address, index, subIndex, data, bytesWritten, error)) {
    return *ended;
  }

  auto step = [&](BYTE, bool, const BYTE* at, DWORD length, DWORD* taken, CErrorInfo* stepError) {
    // The device answers no count: the whole segment counts as written once it is taken.
    if (!DCS_SegmentWrite(address, at, length, stepError)) return false;
    *taken = length;
    return true;
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex); };
  return WriteSegments(kSegments, step, close, data, count, bytesWritten, error);
}

bool CGatewayVCStoTovix::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                        DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) {
    if (bytesRead != nullptr) *bytesRead = 0;
    return Fail(error, kErrorInternal);
  }
  return ReadObject(count, address, index, subIndex, buffer, bytesRead, error);
}

// ---- typed operations ----

bool CGatewayVCStoTovix::ReadObject16(const Address& address, WORD index, WORD* value, CErrorInfo* error) {
  return ReadObject16(address, index, 0, value, error);
}

bool CGatewayVCStoTovix::ReadObject32(const Address& address, WORD index, DWORD* value, CErrorInfo* error) {
  return ReadObject32(address, index, 0, value, error);
}

bool CGatewayVCStoTovix::ReadObject6061(const Address& address, BYTE* value, CErrorInfo* error) {
  return ReadObject8(address, kModesOfOperationDisplay, 0, value, error);
}

bool CGatewayVCStoTovix::WriteObject8(const Address& address, WORD index, BYTE value, CErrorInfo* error) {
  return WriteObject8(address, index, 0, value, error);
}

bool CGatewayVCStoTovix::WriteObject32(const Address& address, WORD index, DWORD value, CErrorInfo* error) {
  return WriteObject32(address, index, 0, value, error);
}

bool CGatewayVCStoTovix::WriteObject2030(const Address& address, WORD value, CErrorInfo* error) {
  return WriteObject16(address, kObject2030, 0, value, error);
}

bool CGatewayVCStoTovix::ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return ReadDeviceNameText(*this, address, false, text, error);
}

// ---- CiA 402 ----

bool CGatewayVCStoTovix::WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error) {
  const DWORD start = Clock().Tick();
  for (;;) {
    WORD state = 0;
    if (!ReadDeviceState(address, &state, error)) return false;
    if (state == wanted) return true;
    if (static_cast<DWORD>(Clock().Tick() - start) > kStateTimeoutMs) return Fail(error, kErrorCommandTimeout);
  }
}

// ---- store, restore, ready ----

bool CGatewayVCStoTovix::StoreOrRestore(const Address& address, WORD index, DWORD signature, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  StackSettings raised(address, kStoreTimeoutMs);
  return WriteObject32(address, index, 1, signature, error);
}

bool CGatewayVCStoTovix::StoreParameters(const Address& address, CErrorInfo* error) {
  return StoreOrRestore(address, kStore, kSaveSignature, error);
}

bool CGatewayVCStoTovix::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return StoreOrRestore(address, kRestore, kLoadSignature, error);
}

bool CGatewayVCStoTovix::WaitForDeviceReady(const Address& address, CErrorInfo* error) {
  return RetryUntilReady(kReadyTimeoutMs, error, [&] { return ReadErrorRegister(address, error); });
}

bool CGatewayVCStoTovix::TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                      DWORD* moved, CErrorInfo* error) {
  return ReadObject(count, address, index, subIndex, buffer, moved, error);
}

bool CGatewayVCStoTovix::TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count,
                                       DWORD* moved, CErrorInfo* error) {
  return WriteObject(count, address, index, subIndex, data, moved, error);
}

korvel::comm::CommandWriter CGatewayVCStoTovix::PutObject(CCommandRoot& command, const Address& address, WORD index,
                                                          BYTE subIndex) {
  return PutPortObject(command, address, index, subIndex);
}
