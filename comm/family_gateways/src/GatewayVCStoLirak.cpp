#include "comm/family_gateways/GatewayVCStoLirak.h"

#include "DeviceSteps.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"

using namespace korvel::comm;
using namespace korvel::comm::device_steps;

namespace {

constexpr WORD kCanBitrate = 0x2001;

std::unique_ptr<CCommandRoot> MakeLirakCommand(std::uint32_t number) {
  return NewCommand<CCommand_DCS_Lirak>(DeviceFamily::Lirak, number);
}

// The answer of an OD step: "segmentedRead"/"segmentedWrite" at 1, the count at 2, the data at 3.
bool OdAnswer(const CCommandRoot& command, BYTE* data, DWORD capacity, DWORD* stored, bool* more, CErrorInfo* error) {
  CommandReader answer = CommandReader::Returns(command);
  const bool segmented = answer.Number(1) != 0;
  const auto announced = static_cast<DWORD>(answer.Number(2));
  if (!answer.Ok(error)) return false;
  if (more != nullptr) *more = segmented;
  const DWORD copied = CopyReturn(command, 3, data, std::min(capacity, announced));
  if (stored != nullptr) *stored = copied;
  return true;
}

// The answer of an OD write: "segmentedWrite" at 1, the count taken at 2.
bool WriteAnswer(const CCommandRoot& command, DWORD* written, bool* more, CErrorInfo* error) {
  CommandReader answer = CommandReader::Returns(command);
  const bool segmented = answer.Number(1) != 0;
  const auto taken = static_cast<DWORD>(answer.Number(2));
  if (!answer.Ok(error)) return false;
  if (more != nullptr) *more = segmented;
  if (written != nullptr) *written = taken;
  return true;
}

}  // namespace

CGatewayVCStoLirak::CGatewayVCStoLirak() : CGatewayVCStoLirakFamily(&MakeLirakCommand, kStateTimeoutMs) {
  m_pWriteODObject = MakeLirakCommand(kDcsWriteODObject);
  m_pWriteODObjectNextSegment = MakeLirakCommand(kDcsWriteODObjectNextSegment);
  m_pReadODObject = MakeLirakCommand(kDcsReadODObject);
  m_pReadODObjectNextSegment = MakeLirakCommand(kDcsReadODObjectNextSegment);
}

bool CGatewayVCStoLirak::CopyLayerParameters(CCommandRoot* command) {
  if (!CGatewayVCStoLirakFamily::CopyLayerParameters(command)) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  copy.PopLayerSet(nullptr, 4);
  for (CCommandRoot* owned : {m_pWriteODObject.get(), m_pWriteODObjectNextSegment.get(), m_pReadODObject.get(),
                              m_pReadODObjectNextSegment.get()}) {
    if (owned != nullptr && owned->GetLayerParameterStack() != nullptr) owned->SetLayerParameterStack(copy);
  }
  return true;
}

// ---- OD steps ----

bool CGatewayVCStoLirak::DCS_ReadODObject(const Address& address, WORD index, BYTE subIndex, DWORD count, BYTE* data,
                                          DWORD capacity, DWORD* stored, bool* more, CErrorInfo* error) {
  if (m_pReadODObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadODObject;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, index).Number(2, subIndex).Number(3, count);
  return Run(command, out, address, error) && OdAnswer(command, data, capacity, stored, more, error);
}

bool CGatewayVCStoLirak::DCS_ReadODObjectNextSegment(const Address& address, DWORD count, BYTE* data, DWORD capacity,
                                                     DWORD* stored, bool* more, CErrorInfo* error) {
  if (m_pReadODObjectNextSegment == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadODObjectNextSegment;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, count);
  return Run(command, out, address, error) && OdAnswer(command, data, capacity, stored, more, error);
}

bool CGatewayVCStoLirak::DCS_WriteODObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                           DWORD length, bool isSigned, DWORD* written, bool* more, CErrorInfo* error) {
  if (m_pWriteODObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pWriteODObject;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, index).Number(2, subIndex).Number(3, length).Number(4, length);
  out.Bytes(5, Given(data, length)).Number(6, isSigned ? 1 : 0);
  return Run(command, out, address, error) && WriteAnswer(command, written, more, error);
}

bool CGatewayVCStoLirak::DCS_WriteODObjectNextSegment(const Address& address, const BYTE* data, DWORD length,
                                                      bool isSigned, DWORD* written, bool* more, CErrorInfo* error) {
  if (m_pWriteODObjectNextSegment == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pWriteODObjectNextSegment;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, address.nodeId).Number(1, length).Bytes(2, Given(data, length)).Number(3, isSigned ? 1 : 0);
  return Run(command, out, address, error) && WriteAnswer(command, written, more, error);
}

// ---- OD flavour ----

bool CGatewayVCStoLirak::ReadOd(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                DWORD* bytesRead, CErrorInfo* error) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (address.manager == nullptr || (buffer == nullptr && count > 0)) return Fail(error, kErrorInternal);
  DWORD remaining = std::min(count, kMaxOdCount);
  DWORD total = 0;
  DWORD stored = 0;
  bool more = false;
  if (!DCS_ReadODObject(address, index, subIndex, remaining, buffer, remaining, &stored, &more, error)) return false;
  bool result = true;
  for (;;) {
    // Every copy is bounded by the room left in the caller's buffer.
    total += stored;
    remaining -= stored;
    if (!more) break;
    if (remaining == 0) {
      // The caller's count is reached while the device still has segments: close the transfer.
      DCS_AbortSegmentedTransfer(address, index, subIndex);
      break;
    }
    if (stored == 0) {
      DCS_AbortSegmentedTransfer(address, index, subIndex);
      result = Fail(error, kErrorInternal);
      break;
    }
    if (IsAbortSet() && DCS_AbortSegmentedTransfer(address, index, subIndex)) {
      result = Fail(error, kErrorAbortedByUser);
      break;
    }
    if (!DCS_ReadODObjectNextSegment(address, remaining, buffer + total, remaining, &stored, &more, error)) {
      result = false;
      break;
    }
  }
  if (bytesRead != nullptr) *bytesRead = total;
  return result;
}

bool CGatewayVCStoLirak::WriteOd(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                 bool isSigned, DWORD* bytesWritten, CErrorInfo* error) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (address.manager == nullptr || (data == nullptr && count > 0)) return Fail(error, kErrorInternal);
  const DWORD whole = std::min(count, kMaxOdCount);
  DWORD sent = whole;
  DWORD taken = 0;
  bool more = false;
  if (!DCS_WriteODObject(address, index, subIndex, data, sent, isSigned, &taken, &more, error)) return false;
  DWORD total = 0;
  bool result = true;
  for (;;) {
    if (taken > sent || (taken == 0 && more)) {
      // A device that claims more than it was sent, or takes nothing and wants more, ends the transfer.
      DCS_AbortSegmentedTransfer(address, index, subIndex);
      result = Fail(error, kErrorInternal);
      break;
    }
    total += taken;
    if (!more || total >= whole) break;
    if (IsAbortSet() && DCS_AbortSegmentedTransfer(address, index, subIndex)) {
      result = Fail(error, kErrorAbortedByUser);
      break;
    }
    sent = std::min(whole - total, taken);
    if (!DCS_WriteODObjectNextSegment(address, data + total, sent, isSigned, &taken, &more, error)) {
      result = false;
      break;
    }
  }
  if (bytesWritten != nullptr) *bytesWritten = total;
  return result;
}

// ---- transfers with the fallback ----

bool CGatewayVCStoLirak::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                    DWORD* bytesRead, CErrorInfo* error) {
  CErrorInfo first;
  const bool od = m_AccessMode == kOdCommands;
  const bool ok = od ? ReadOd(count, address, index, subIndex, buffer, bytesRead, &first)
                     : ReadSegmented(count, address, index, subIndex, buffer, bytesRead, &first);
  if (ok || IsAbortSet() || address.manager == nullptr) {
    if (error != nullptr) *error = first;
    return ok;
  }
  CErrorInfo second;
  Address other = address;
  other.transactionHandle = 0;
  const bool retried = od ? ReadSegmented(count, other, index, subIndex, buffer, bytesRead, &second)
                          : ReadOd(count, other, index, subIndex, buffer, bytesRead, &second);
  if (retried) m_AccessMode = od ? kSegmentedCommands : kOdCommands;
  if (error != nullptr) *error = retried ? second : first;
  return retried;
}

bool CGatewayVCStoLirak::WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                     DWORD* bytesWritten, CErrorInfo* error) {
  return WriteObject(count, address, index, subIndex, data, false, bytesWritten, error);
}

bool CGatewayVCStoLirak::WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                     bool isSigned, DWORD* bytesWritten, CErrorInfo* error) {
  CErrorInfo first;
  const bool od = m_AccessMode == kOdCommands;
  const bool ok = od ? WriteOd(count, address, index, subIndex, data, isSigned, bytesWritten, &first)
                     : WriteSegmented(count, address, index, subIndex, data, bytesWritten, &first);
  if (ok || IsAbortSet() || address.manager == nullptr) {
    if (error != nullptr) *error = first;
    return ok;
  }
  CErrorInfo second;
  Address other = address;
  other.transactionHandle = 0;
  const bool retried = od ? WriteSegmented(count, other, index, subIndex, data, bytesWritten, &second)
                          : WriteOd(count, other, index, subIndex, data, isSigned, bytesWritten, &second);
  if (retried) m_AccessMode = od ? kSegmentedCommands : kOdCommands;
  if (error != nullptr) *error = retried ? second : first;
  return retried;
}

// ---- typed operations ----

bool CGatewayVCStoLirak::ReadObject6061(const Address& address, BYTE* value, CErrorInfo* error) {
  return ReadObject8(address, 0x6061, 0, value, error);
}

bool CGatewayVCStoLirak::WriteSignedObject8(const Address& address, WORD index, std::int8_t value, CErrorInfo* error) {
  const auto byte = static_cast<BYTE>(value);
  DWORD written = 0;
  if (!WriteObject(1, address, index, 0, &byte, true, &written, error)) return false;
  return written == 1 || Fail(error, kErrorInternal);
}

bool CGatewayVCStoLirak::WriteSignedObject32(const Address& address, WORD index, std::int32_t value,
                                             CErrorInfo* error) {
  std::array<BYTE, 4> bytes{};
  ToLittleEndian(static_cast<std::uint32_t>(value), bytes.data());
  DWORD written = 0;
  if (!WriteObject(4, address, index, 0, bytes.data(), true, &written, error)) return false;
  return written == 4 || Fail(error, kErrorInternal);
}

bool CGatewayVCStoLirak::WriteObject2030(const Address& address, std::int16_t value, CErrorInfo* error) {
  std::array<BYTE, 2> bytes{};
  ToLittleEndian(static_cast<std::uint16_t>(value), bytes.data());
  DWORD written = 0;
  if (!WriteObject(2, address, 0x2030, 0, bytes.data(), true, &written, error)) return false;
  return written == 2 || Fail(error, kErrorInternal);
}

// ---- store, restore, ready ----

bool CGatewayVCStoLirak::StoreOrRestore(const Address& address, WORD index, DWORD signature, DWORD timeout,
                                        CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  StackSettings raised(address, timeout);
  return WriteObject32(address, index, 1, signature, error);
}

bool CGatewayVCStoLirak::StoreParameters(const Address& address, CErrorInfo* error) {
  return StoreOrRestore(address, kStore, kSaveSignature, kStoreTimeoutMs, error);
}

bool CGatewayVCStoLirak::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return StoreOrRestore(address, kRestore, kLoadSignature, kRestoreTimeoutMs, error);
}

bool CGatewayVCStoLirak::WaitForDeviceReady(const Address& address, CErrorInfo* error) {
  return RetryUntilReady(kReadyTimeoutMs, error, [&] { return ReadErrorRegister(address, error); });
}

bool CGatewayVCStoLirak::SupportsExtendedBitrateTable(const Address& address) {
  std::array<BYTE, 2> old{};
  DWORD count = 0;
  if (!ReadObject(2, address, kCanBitrate, 0, old.data(), &count, nullptr) || count != 2) return false;
  const std::array<BYTE, 2> seven{7, 0};
  DWORD written = 0;
  const bool taken = WriteObject(2, address, kCanBitrate, 0, seven.data(), &written, nullptr) && written == 2;
  WriteObject(2, address, kCanBitrate, 0, old.data(), &written, nullptr);
  return taken;
}
