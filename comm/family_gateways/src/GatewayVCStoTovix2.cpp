#include "comm/family_gateways/GatewayVCStoTovix2.h"

#include <algorithm>
#include <string>

#include "DeviceSteps.h"
#include "comm/family_gateways/SegmentedTransfer.h"
#include "comm/family_gateways/TransferRates.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"

using namespace korvel::comm;
using namespace korvel::comm::device_steps;

namespace {

constexpr WORD kCanBitrate = 0x2001;
constexpr WORD kRs232Baudrate = 0x2002;
constexpr DWORD kAbortNoCode = 0xFFFFFFFFu;
constexpr BYTE kNmtResetNode = 0x81;
constexpr BYTE kNmtEnterPreOperational = 0x80;
constexpr BYTE kLastSegment = 0x02;
// A refused abort lets the transfer go on; an aborted transfer reports the bytes moved.
constexpr SegmentRules kSegments{.segmentSize = CGatewayVCStoTovix2::kMaxSegment};
// The PLC's variable objects of each width, reached by the typed transfers without an index.
constexpr WORD kRead16 = 0xA540;
constexpr WORD kRead32 = 0xA640;
constexpr WORD kRead64 = 0xA880;
constexpr WORD kWrite8 = 0xA000;
constexpr WORD kWrite16 = 0xA0C0;
constexpr WORD kWrite32 = 0xA1C0;
constexpr WORD kWrite64 = 0xA400;

std::unique_ptr<CCommandRoot> MakeTovix2(std::uint32_t number) {
  return NewCommand<CCommand_DCS_Tovix2>(DeviceFamily::Tovix2, number);
}

// Network, node, index and sub-index at positions 0 to 3, as the object commands of the family carry
// them; the writer takes the rest of the command.
CommandWriter PutNodeObject(CCommandRoot& command, const Tovix2Address& address, WORD index, BYTE subIndex) {
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.networkId).Number(1, address.nodeId).Number(2, index).Number(3, subIndex);
  return out;
}

}  // namespace

namespace korvel::comm {

bool GetNodeAddress(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    Tovix2Address* address) {
  if (command == nullptr || manager == nullptr || address == nullptr) return false;
  BYTE node = 0;
  WORD network = 0;
  if (command->GetLayerParameterData(3, u"RemoteNodeId", &node, 1, nullptr)) {
    if (command->GetLayerParameterData(3, u"RemoteNetworkId", &network, 2, nullptr)) {
      address->nodeId = node;
      address->networkId = network;
      return true;
    }
  } else if (command->GetLayerParameterData(3, u"NodeId", &node, 1, nullptr)) {
    address->nodeId = node;
    address->networkId = 0;
    return true;
  }
  if (manager->GetParameterData(3, deviceHandle, u"RemoteNodeId", &node, 1, nullptr)) {
    if (!manager->GetParameterData(3, deviceHandle, u"RemoteNetworkId", &network, 2, nullptr)) return false;
    address->nodeId = node;
    address->networkId = network;
    return true;
  }
  if (!manager->GetParameterData(3, deviceHandle, u"NodeId", &node, 1, nullptr)) return false;
  address->nodeId = node;
  address->networkId = 0;
  return true;
}

bool GetRemoteNetworkId(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                        WORD* networkId) {
  if (command == nullptr || manager == nullptr || networkId == nullptr) return false;
  if (command->GetLayerParameterData(3, u"RemoteNetworkId", networkId, 2, nullptr)) return true;
  if (manager->GetParameterData(3, deviceHandle, u"RemoteNetworkId", networkId, 2, nullptr)) return true;
  *networkId = 0;
  return true;
}

WORD InterfaceTimeoutObject(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName) {
  if (Is(stack, u"CANopen")) return 0x2007;
  if (!Is(stack, u"KORVEL SERIAL V2")) return 0;
  if (Is(interfaceName, u"RS232")) return 0x2005;
  if (Is(interfaceName, u"USB")) return 0x2006;
  return 0;
}

}  // namespace korvel::comm

CGatewayVCStoTovix2::CGatewayVCStoTovix2() { CreateCommands(MakeTovix2); }

// ---- single steps ----

bool CGatewayVCStoTovix2::DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, std::vector<BYTE>* data,
                                         CErrorInfo* error) {
  if (m_pReadObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadObject;
  const bool result = Run(command, PutNodeObject(command, address, index, subIndex), address, error);
  // The data is handed out on failure too: a "Segmented Transfer Required" answer carries the length in it.
  const std::span<const BYTE> answer = GetReturnBytes(command, 1);
  if (data != nullptr) data->assign(answer.begin(), answer.end());
  return result;
}

bool CGatewayVCStoTovix2::DCS_SegmentRead(const Address& address, BYTE toggle, std::vector<BYTE>* data, bool* last,
                                          CErrorInfo* error) {
  if (m_pSegmentRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentRead;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, toggle & 1).Number(1, 0);
  if (!Run(command, out, address, error)) return false;
  CommandReader answer = CommandReader::Returns(command);
  const std::uint64_t announced = answer.Number(1);
  const std::uint64_t control = answer.Number(2);
  const std::span<const BYTE> bytes = answer.Bytes(3);
  if (!answer.Ok(error)) return false;
  // Never more than the segment's own length field announces.
  if (data != nullptr) data->assign(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), announced));
  if (last != nullptr) *last = (control & kLastSegment) != 0;
  return true;
}

bool CGatewayVCStoTovix2::DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data, DWORD length,
                                           DWORD* lengthWritten, CErrorInfo* error) {
  if (m_pSegmentWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentWrite;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, length).Number(1, controlByte).Bytes(2, Given(data, length));
  if (!Run(command, out, address, error)) return false;
  const std::optional<std::uint64_t> written = GetReturnNumber(command, 1);
  if (!written) return Fail(error, kErrorBadParameter);
  if (lengthWritten != nullptr) *lengthWritten = static_cast<DWORD>(*written);
  return true;
}

bool CGatewayVCStoTovix2::DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex,
                                                     DWORD abortCode) {
  if (m_pAbort == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pAbort;
  CommandWriter out = PutNodeObject(command, address, index, subIndex);
  out.Number(4, abortCode);
  return Run(command, out, address, nullptr);
}

// ---- transfers ----

bool CGatewayVCStoTovix2::Read(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD length,
                               std::vector<BYTE>* allocated, DWORD* bytesRead, CErrorInfo* error) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (address.manager == nullptr || (allocated == nullptr && buffer == nullptr && length > 0))
    return Fail(error, kErrorInternal);
  if (allocated != nullptr) allocated->clear();

  auto hand = [&](const std::vector<BYTE>& bytes) {
    DWORD count = static_cast<DWORD>(bytes.size());
    if (allocated != nullptr) {
      *allocated = bytes;
    } else {
      count = std::min(count, length);
      std::copy_n(bytes.begin(), count, buffer);
    }
    if (bytesRead != nullptr) *bytesRead = count;
  };

  if (allocated == nullptr && length >= 1 && length <= 4) {
    CErrorInfo local;
    std::vector<BYTE> bytes;
    if (DCS_ReadObject(address, index, subIndex, &bytes, &local)) {
      hand(bytes);
      return true;
    }
    if (local.GetErrorCode() == kDeviceSegmentedTransferRequired) {
      // A longer object than asked for: the device's transfer is closed, the caller learns the mismatch.
      DCS_AbortSegmentedTransfer(address, index, subIndex, kErrorBadDataSizeReceived);
      return Fail(error, kErrorBadDataSizeReceived);
    }
    if (error != nullptr) *error = local;
    return false;
  }
  if (IsAbortSet()) return Fail(error, kErrorAbortedByUser);

  // The probe: short objects come whole, longer ones are announced with their length.
  DWORD objectLength = 0;
  {
    CErrorInfo local;
    std::vector<BYTE> bytes;
    if (DCS_ReadObject(address, index, subIndex, &bytes, &local)) {
      hand(bytes);
      return true;
    }
    if (local.GetErrorCode() == kDeviceSegmentedTransferRequired) {
      if (bytes.size() < 4) {
        DCS_AbortSegmentedTransfer(address, index, subIndex, kAbortNoCode);
        return Fail(error, kErrorInternal);
      }
      objectLength = FromLittleEndian<DWORD>(bytes.data());
    } else {
      if (!DCS_InitiateSegmentedRead(address, index, subIndex, &objectLength, error)) return false;
      if (objectLength == 0) objectLength = length;
      if (objectLength == 0) {
        DCS_AbortSegmentedTransfer(address, index, subIndex, kAbortNoCode);
        return Fail(error, kErrorInternal);
      }
    }
  }
  if (allocated != nullptr) {
    // The device chooses the length: never allocate more than an object of this family can hold.
    if (objectLength > kMaxObjectLength) {
      DCS_AbortSegmentedTransfer(address, index, subIndex, kErrorBadDataSizeReceived);
      return Fail(error, kErrorBadDataSizeReceived);
    }
    allocated->assign(objectLength, 0);
    buffer = allocated->data();
    length = objectLength;
  }

  auto step = [&](BYTE toggle, BYTE* at, DWORD room, DWORD* stored, bool* last, CErrorInfo* stepError) {
    std::vector<BYTE> segment;
    if (!DCS_SegmentRead(address, toggle, &segment, last, stepError)) return false;
    *stored = std::min(static_cast<DWORD>(segment.size()), room);
    std::copy_n(segment.begin(), *stored, at);
    return true;
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex, kAbortNoCode); };
  DWORD total = 0;
  const bool result = ReadSegments(kSegments, step, close, buffer, std::min(objectLength, length), &total, error);
  if (allocated != nullptr) allocated->resize(total);
  if (bytesRead != nullptr) *bytesRead = total;
  return result;
}

bool CGatewayVCStoTovix2::ReadObject(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD length,
                                     DWORD* bytesRead, CErrorInfo* error) {
  return Read(address, index, subIndex, buffer, length, nullptr, bytesRead, error);
}

bool CGatewayVCStoTovix2::ReadObject(const Address& address, WORD index, BYTE subIndex, std::vector<BYTE>* object,
                                     CErrorInfo* error) {
  if (object == nullptr) return Fail(error, kErrorInternal);
  return Read(address, index, subIndex, nullptr, 0, object, nullptr, error);
}

bool CGatewayVCStoTovix2::WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                                      DWORD* bytesWritten, CErrorInfo* error) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (address.manager == nullptr || (data == nullptr && length > 0)) return Fail(error, kErrorInternal);
  if (length <= 4) {
    if (!DCS_WriteObject(address, index, subIndex, data, length, error)) return false;
    if (bytesWritten != nullptr) *bytesWritten = length;
    return true;
  }
  if (IsAbortSet()) return Fail(error, kErrorAbortedByUser);
  if (!DCS_InitiateSegmentedWrite(address, index, subIndex, length, error)) return false;

  auto step = [&](BYTE toggle, bool last, const BYTE* at, DWORD segment, DWORD* taken, CErrorInfo* stepError) {
    const auto control = static_cast<BYTE>((last ? kLastSegment : 0) | toggle);
    return DCS_SegmentWrite(address, control, at, segment, taken, stepError);
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex, kAbortNoCode); };
  return WriteSegments(kSegments, step, close, data, length, bytesWritten, error);
}

bool CGatewayVCStoTovix2::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD length,
                                         DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) {
    if (bytesRead != nullptr) *bytesRead = 0;
    return Fail(error, kErrorInternal);
  }
  return ReadObject(address, index, subIndex, buffer, length, bytesRead, error);
}

bool CGatewayVCStoTovix2::WriteObjectData(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                          DWORD length, DWORD* bytesWritten, CErrorInfo* error) {
  return WriteObject(address, index, subIndex, data, length, bytesWritten, error);
}

// ---- typed operations ----

bool CGatewayVCStoTovix2::ReadObject16(const Address& address, BYTE subIndex, WORD* value, CErrorInfo* error) {
  return ReadObject16(address, kRead16, subIndex, value, error);
}

bool CGatewayVCStoTovix2::ReadObject32(const Address& address, BYTE subIndex, DWORD* value, CErrorInfo* error) {
  return ReadObject32(address, kRead32, subIndex, value, error);
}

bool CGatewayVCStoTovix2::ReadObject64(const Address& address, BYTE subIndex, std::uint64_t* value, CErrorInfo* error) {
  return ReadObject64(address, kRead64, subIndex, value, error);
}

bool CGatewayVCStoTovix2::WriteObject8(const Address& address, BYTE subIndex, BYTE value, CErrorInfo* error) {
  return WriteObject8(address, kWrite8, subIndex, value, error);
}

bool CGatewayVCStoTovix2::WriteObject16(const Address& address, BYTE subIndex, WORD value, CErrorInfo* error) {
  return WriteObject16(address, kWrite16, subIndex, value, error);
}

bool CGatewayVCStoTovix2::WriteObject32(const Address& address, BYTE subIndex, DWORD value, CErrorInfo* error) {
  return WriteObject32(address, kWrite32, subIndex, value, error);
}

bool CGatewayVCStoTovix2::WriteObject64(const Address& address, BYTE subIndex, std::uint64_t value, CErrorInfo* error) {
  return WriteObject64(address, kWrite64, subIndex, value, error);
}

bool CGatewayVCStoTovix2::ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (text == nullptr) return false;
  std::vector<BYTE> name;
  if (!ReadObject(address, kDeviceName, 0, &name, error)) {
    // Devices that cannot say the length of their name: the first 99 bytes.
    name.assign(100, 0);
    DWORD read = 0;
    if (!ReadObject(address, kDeviceName, 0, name.data(), 99, &read, error)) return false;
    name.resize(read);
  }
  const auto end = std::find(name.begin(), name.end(), BYTE{0});
  text->AssignNarrow(std::string(name.begin(), end).c_str());
  return true;
}

// ---- store and restore ----

WORD CGatewayVCStoTovix2::InterfaceTimeoutObject(const Address& address) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return 0;
  return korvel::comm::InterfaceTimeoutObject(stack, interfaceName);
}

bool CGatewayVCStoTovix2::ReadInterfaceTimeout(const Address& address, WORD* value) {
  const WORD object = InterfaceTimeoutObject(address);
  if (object == 0) return false;
  std::array<BYTE, 2> bytes{};
  DWORD read = 0;
  if (!ReadObject(address, object, 0, bytes.data(), 2, &read, nullptr) || read != 2) return false;
  if (value != nullptr) *value = FromLittleEndian<WORD>(bytes.data());
  return true;
}

bool CGatewayVCStoTovix2::WriteInterfaceTimeout(const Address& address, WORD value) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  const WORD object = korvel::comm::InterfaceTimeoutObject(stack, interfaceName);
  if (object == 0) return false;
  if (Is(stack, u"CANopen")) {
    std::array<BYTE, 2> bytes{};
    ToLittleEndian(value, bytes.data());
    return DCS_WriteObject(address, object, 0, bytes.data(), 2, nullptr);
  }
  return WriteObject16(address, object, 0, value, nullptr);
}

bool CGatewayVCStoTovix2::StoreParameters(const Address& address, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  StackSettings raised(address, kStoreTimeoutMs);
  return WriteObject32(address, kStore, 1, kSaveSignature, error);
}

bool CGatewayVCStoTovix2::Restore(const Address& address, BYTE subIndex, bool putTimeoutBack, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  WORD oldTimeout = 0;
  // A time-out that could not be read is never written back (it would be a guess).
  const bool known = ReadInterfaceTimeout(address, &oldTimeout);
  bool result = false;
  {
    StackSettings raised(address, kStoreTimeoutMs);
    WriteInterfaceTimeout(address, kRestoreInterfaceTimeout);
    result = WriteObject32(address, kRestore, subIndex, kLoadSignature, error);
  }
  if (putTimeoutBack && known) WriteInterfaceTimeout(address, oldTimeout);
  return result;
}

bool CGatewayVCStoTovix2::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 1, true, error);
}

bool CGatewayVCStoTovix2::RestoreParametersSub4(const Address& address, CErrorInfo* error) {
  return Restore(address, 4, false, error);
}

// ---- NMT and waiting ----

bool CGatewayVCStoTovix2::ResetNode(const Address& address, bool wait, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  bool sent = false;
  {
    StackSettings quick(address, kResetTimeoutMs);
    sent = DCS_SendNMTService(address, address.nodeId, kNmtResetNode, error);
    Clock().Sleep(kResetTimeoutMs);
  }
  if (!sent) return false;
  // A reset the caller wants to wait for has failed when the device does not come back.
  return !wait || WaitForDeviceReady(address, error);
}

bool CGatewayVCStoTovix2::WaitForDeviceReady(const Address& address, CErrorInfo* error) {
  const DWORD start = Clock().Tick();
  for (;;) {
    if (error != nullptr) error->Reset();
    BYTE value = 0;
    DWORD read = 0;
    if (ReadObject(address, kErrorRegister, 0, &value, 1, &read, error)) {
      if (read == 1) return true;
      Fail(error, kErrorInternal);
    }
    DCS_SendNMTService(address, address.nodeId, kNmtEnterPreOperational, nullptr);
    Clock().Sleep(10);
    if (static_cast<DWORD>(Clock().Tick() - start) >= kReadyTimeoutMs) return false;
  }
}

bool CGatewayVCStoTovix2::WaitForDevice(const Address& address, DWORD limitMs, CErrorInfo* error) {
  if (limitMs == 0) return false;
  const DWORD start = Clock().Tick();
  for (;;) {
    Clock().Sleep(500);
    BYTE value = 0;
    DWORD read = 0;
    if (ReadObject(address, kErrorRegister, 0, &value, 1, &read, error)) {
      if (read == 1) {
        Clock().Sleep(500);
        return true;
      }
      Fail(error, kErrorInternal);
    }
    if (static_cast<DWORD>(Clock().Tick() - start) >= limitMs) return false;
  }
}

// ---- transfer rate ----

bool CGatewayVCStoTovix2::GetBaudrate(const Address& address, std::int32_t* rate, CErrorInfo* error) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  WORD index = 0;
  if (Is(stack, u"CANopen")) {
    if (!ReadObject16(address, kCanBitrate, 0, &index, error)) return false;
    if (rate != nullptr) *rate = BitrateIndexToRate(index);
    return true;
  }
  if (!Is(stack, u"KORVEL SERIAL V2") || !Is(interfaceName, u"RS232")) return false;
  if (!ReadObject16(address, kRs232Baudrate, 0, &index, error)) return false;
  if (rate != nullptr) *rate = RS232IndexToBaudrate(index);
  return true;
}

bool CGatewayVCStoTovix2::SetBaudrate(const Address& address, std::int32_t rate, CErrorInfo* error) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  if (Is(stack, u"CANopen")) return WriteObject16(address, kCanBitrate, 0, RateToBitrateIndex(rate), error);
  if (!Is(stack, u"KORVEL SERIAL V2") || !Is(interfaceName, u"RS232")) return false;
  return WriteObject16(address, kRs232Baudrate, 0, RS232BaudrateToIndex(rate), error);
}

bool CGatewayVCStoTovix2::TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                       DWORD* moved, CErrorInfo* error) {
  return ReadObject(address, index, subIndex, buffer, count, moved, error);
}

bool CGatewayVCStoTovix2::TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                        DWORD count, DWORD* moved, CErrorInfo* error) {
  return WriteObject(address, index, subIndex, data, count, moved, error);
}

korvel::comm::CommandWriter CGatewayVCStoTovix2::PutObject(CCommandRoot& command, const Address& address, WORD index,
                                                           BYTE subIndex) {
  return PutNodeObject(command, address, index, subIndex);
}
