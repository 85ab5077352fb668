/*
 * Carries out gateway commands by unpacking a command's parameters, running a chain of object
 * accesses on the device, and storing status and return values back in the command. Chains stop at
 * the first failure, and a null command is refused before any access. Most commands keep nothing
 * between calls; the exception is the diagnosis history, which GetNbOfDeviceErrors fills from the
 * device and GetDeviceErrorCode later reads without any access, so the count has to come first.
 * Some commands take another path when the device is reached over EtherCAT.
 */
#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "BrontalGatewayTable.h"
#include "Cia402.h"
#include "EtherCatGatewaySteps.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::SizedBuffer;

constexpr WORD kIdentityObject = 0x1018;
constexpr WORD kDiagnosisHistory = 0x10F3;
// In the diagnosis history object the sub-indices below 6 describe the ring; the messages
// themselves start here.
constexpr BYTE kFirstMessage = 6;
// Bytes requested for each message slot; a CDiagnosisHistory::Entry must hold at least this many,
// because the read goes straight into it.
constexpr DWORD kMessageSize = 16;
using namespace korvel::comm::cia402;
// Keeps the statusword bits that tell the CiA 402 states apart, without quick stop (bit 5), and
// drops the rest. A statusword of 0x0218 gives 0x0218 & 0x4F = 0x08, the fault state, whatever the
// voltage bit says.
constexpr WORD kStateMask = 0x4F;
// The EtherCAT state machine's code for Pre-Operational.
constexpr WORD kPreOperational = 2;
// Store and Restore share this sub-index, so a restore covers the same parameter group that a
// store saved.
constexpr BYTE kStoreSubIndex = 1;

}  // namespace

// Creating the history here lets the error commands find one from the start.
CGatewayDrive4ToBrontal::CGatewayDrive4ToBrontal() { CreateDiagnosisHistory(); }

// Returns false if a history already exists and leaves it untouched, so a repeated call cannot
// discard messages already read.
bool CGatewayDrive4ToBrontal::CreateDiagnosisHistory() {
  if (m_pDiagnosisHistory != nullptr) return false;
  m_pDiagnosisHistory = std::make_unique<CDiagnosisHistory>();
  return true;
}

// Returns a view of the rows, not a copy; the table itself belongs to brontal_table.
std::span<const CGatewayDrive4ToBrontal::Row> CGatewayDrive4ToBrontal::DispatchTable() {
  return brontal_table::kDrive4.Rows();
}

// GotoSafeState and ReadVersionWord choose their path by this answer.
bool CGatewayDrive4ToBrontal::OverEtherCatCoe(CDeviceCommandSetManager* manager, DWORD deviceHandle) {
  return ethercat_gateway::OverEtherCatCoe(manager, deviceHandle);
}

// ---- diagnosis history and device errors ----

bool CGatewayDrive4ToBrontal::ReadDiagnosisHistory(const Address& address, CErrorInfo* error) {
  if (m_pDiagnosisHistory == nullptr) return false;
  // Sub-indices 1 to 3 give the size of the ring, the newest message and the newest acknowledged
  // message. All three are read before Reset, so a failure here leaves the previous history as it
  // was.
  std::array<BYTE, 3> header{};
  for (BYTE i = 0; i < header.size(); ++i) {
    if (!ReadObject10F3(address, static_cast<BYTE>(i + 1), &header[i], error)) return false;
  }
  m_pDiagnosisHistory->Reset(header[0], header[1], header[2]);
  // Message slots live at sub-indices 6 and up; a ring larger than the sub-indices left is read as far
  // as it can be addressed, never at a wrapped sub-index.
  const unsigned slots = std::min<unsigned>(header[0], 0x100u - kFirstMessage);
  // A reported size of 255 is cut to 250 slots, sub-indices 6 to 255. Uncut, slot 250 would give 6
  // + 250 = 256, which wraps to sub-index 0 in a BYTE.
  for (unsigned n = 0; n < slots; ++n) {
    CDiagnosisHistory::Entry entry{};
    DWORD read = 0;
    if (!ReadObjectData(address, kDiagnosisHistory, static_cast<BYTE>(kFirstMessage + n), entry.data(), kMessageSize,
                        &read, error)) {
      return false;
    }
    // Entries are added in slot order, starting at sub-index 6. If a later slot cannot be read,
    // those added so far stay in the history.
    m_pDiagnosisHistory->AddEntry(entry);
  }
  return true;
}

// Acknowledges the diagnosis messages first and then looks at the axis. An axis that is not in
// fault is no failure here, unlike in ClearFault.
bool CGatewayDrive4ToBrontal::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  WORD state = 0;
  bool result = GetAxisId(command, &axis, &error) && AcknowledgeDiagnosisMessages(address, 0, &error) &&
                ReadDeviceState(address, axis, &state, &error);
  // Only an axis in fault gets the fault reset; there is no wait for the fault to clear.
  if (result && (state & kStateMask) == kFault) {
    const WORD controlword = GetAxisObjectIndex(kControlword, axis);
    // CiA 402 resets a fault on the rising edge of its controlword bit. Writing 0 first guarantees
    // that edge; if the bit were still set from an earlier reset, writing it again would change
    // nothing.
    result = WriteObject16(address, controlword, 0, 0x0000, &error) &&
             WriteObject16(address, controlword, 0, kFaultReset, &error);
  }
  command->SetStatus(result, &error);
  return result;
}

// Reads the whole history anew and returns the number of new messages. The entries stay in the
// member for the GetDeviceErrorCode calls that follow.
bool CGatewayDrive4ToBrontal::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = ReadDiagnosisHistory({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  // The history is touched only when result is true, which also proves that the pointer is not
  // null. After a failure the count is 0.
  StoreReturnNumber<BYTE>(*command, 0, result ? m_pDiagnosisHistory->GetNewMessageCount() : 0);
  return result;
}

// The device arguments are unnamed because the answer comes from memory. Errors raised since the
// last GetNbOfDeviceErrors do not show up until it runs again.
bool CGatewayDrive4ToBrontal::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager*, DWORD,
                                                 std::int32_t) {
  if (command == nullptr) return false;
  // The history as the last count left it; nothing is read from the device.
  CErrorInfo none;
  CDiagnosisHistory::Entry entry{};
  const BYTE number = FromBytes<BYTE>(GetBytes(*command, 0));
  // Only the new messages are errors: a number past them would hand out an old or empty slot of the ring.
  const bool result = m_pDiagnosisHistory != nullptr && number <= m_pDiagnosisHistory->GetNewMessageCount() &&
                      m_pDiagnosisHistory->GetEntry(number, &entry);
  // A refused number fails the command, but none was never filled, so no specific error code goes
  // with it.
  command->SetStatus(result, &none);
  // Bytes 2 and 3 are the upper half of the 32-bit diagnosis code at the start of a message, low
  // byte first: 0x20 and 0x73 give 0x7320.
  StoreReturnNumber<DWORD>(*command, 0, result ? static_cast<DWORD>(entry[2] | (entry[3] << 8)) : 0);
  return result;
}

bool CGatewayDrive4ToBrontal::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  bool result = GetAxisId(command, &axis, &error);
  // On EtherCAT the slave first drops to Pre-Operational, so its process data no longer drive the axis.
  if (result && OverEtherCatCoe(manager, deviceHandle)) result = DCS_ChangeEsmState(address, kPreOperational, &error);
  // Reached on EtherCAT only after the state change succeeded; on other connections this is the
  // first access to the device.
  result = result && SetDisableState(address, axis, &error);
  command->SetStatus(result, &error);
  return result;
}

// Resets the fault of one axis without acknowledging any diagnosis messages. Success means that
// both controlword writes went through, not that the drive has left the fault state.
bool CGatewayDrive4ToBrontal::ClearFault(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  WORD state = 0;
  bool result = GetAxisId(command, &axis, &error) && ReadDeviceState(address, axis, &state, &error);
  if (result) {
    // The test is for the fault state alone. An axis still in its fault reaction has 0x0F under
    // the mask and takes the other branch.
    if ((state & kStateMask) == kFault) {
      const WORD controlword = GetAxisObjectIndex(kControlword, axis);
      result = WriteObject16(address, controlword, 0, 0x0000, &error) &&
               WriteObject16(address, controlword, 0, kFaultReset, &error);
    } else {
      // Nothing to clear: a failure of its own, with no error code.
      result = false;
    }
  }
  command->SetStatus(result, &error);
  return result;
}

// Command form of the overload that takes an address and an axis; GotoSafeState calls that
// overload directly, so both disable the axis the same way.
bool CGatewayDrive4ToBrontal::SetDisableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD axis = 0;
  const bool result =
      GetAxisId(command, &axis, &error) && SetDisableState({manager, deviceHandle, transactionHandle, 0}, axis, &error);
  command->SetStatus(result, &error);
  return result;
}

// ---- version, parameters and object dictionary ----

bool CGatewayDrive4ToBrontal::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // The product code carries hardware version and application number, the revision number the software
  // version and the application version (high word first each time).
  DWORD product = 0;
  DWORD revision = 0;
  // The outcome of the first read is kept apart from the overall result, so a product code that
  // was read is still returned when the revision number fails.
  const bool first = ReadObject32(address, kIdentityObject, 2, &product, &error);
  const bool result = first && ReadObject32(address, kIdentityObject, 3, &revision, &error);
  // A value counts only if its own read succeeded; whatever a failed read left in the variable is
  // cleared.
  if (!first) product = 0;
  if (!result) revision = 0;
  command->SetStatus(result, &error);
  // The two numbers are interleaved in the return values: both high words first, then both low
  // words. A product code of 0x12340005 puts 0x1234 at position 0 and 0x0005 at position 2.
  StoreReturnNumber<WORD>(*command, 0, static_cast<WORD>(product >> 16));
  StoreReturnNumber<WORD>(*command, 1, static_cast<WORD>(revision >> 16));
  StoreReturnNumber<WORD>(*command, 2, static_cast<WORD>(product));
  StoreReturnNumber<WORD>(*command, 3, static_cast<WORD>(revision));
  return result;
}

bool CGatewayDrive4ToBrontal::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  // Saves for the whole device: no axis is taken from the command, and the same holds for Restore.
  const bool result = StoreParameters({manager, deviceHandle, transactionHandle, 0}, kStoreSubIndex, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::Restore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = RestoreParameters({manager, deviceHandle, transactionHandle, 0}, kStoreSubIndex, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::uint64_t serial = 0;
  const bool result = ReadObject2100({manager, deviceHandle, transactionHandle, 0}, &serial, &error);
  command->SetStatus(result, &error);
  // The serial number goes back as one 64-bit value, so the client must read eight bytes at
  // position 0; it is 0 if the read failed.
  StoreReturnNumber<std::uint64_t>(*command, 0, result ? serial : 0);
  return result;
}

// ---- identification ----

bool CGatewayDrive4ToBrontal::ReadVersionWord(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle, BYTE subIndex,
                                              bool high, DWORD siiWord) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD word = 0;
  bool result = false;
  // Over EtherCAT the word comes from the slave information memory and only siiWord matters.
  // Otherwise it is half of an identity object entry, chosen by subIndex and high. A caller must
  // pass all three, as the connection decides which are used.
  if (OverEtherCatCoe(manager, deviceHandle)) {
    std::array<BYTE, 2> bytes{};
    result = ReadSii(address, siiWord, bytes.data(), 2, &error);
    // The memory delivers the low byte first: 0x34, 0x12 becomes 0x1234.
    if (result) word = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  } else {
    DWORD value = 0;
    result = ReadObject32(address, kIdentityObject, subIndex, &value, &error);
    // With a value of 0x12345678, high selects 0x1234; without it the cast keeps 0x5678.
    if (result) word = static_cast<WORD>(high ? value >> 16 : value);
  }
  command->SetStatus(result, &error);
  // The word stays 0 unless a read succeeded, so no partial value reaches the client.
  StoreReturnNumber<WORD>(*command, 0, word);
  return result;
}

// ---- EtherCAT slave controller services ----

bool CGatewayDrive4ToBrontal::ReadAlRegister(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle, WORD registerAddress) {
  if (command == nullptr) return false;
  CErrorInfo error;
  // Both bytes start at zero and read reports how many were delivered. Success of the call alone
  // is not enough, since a short read would leave half a register value.
  std::array<BYTE, 2> bytes{};
  WORD read = 0;
  bool result =
      DCS_ReadRegister({manager, deviceHandle, transactionHandle, 0}, registerAddress, 2, bytes.data(), &read, &error);
  // A read that delivers anything but the register's two bytes is a failure of this gateway's own.
  if (result && read != 2) result = Fail(&error, kErrorInternal);
  command->SetStatus(result, &error);
  // Registers are little-endian, low byte first. On failure the return value is 0, which may also
  // be a real register content, so the client has to check the status.
  StoreReturnNumber<WORD>(*command, 0, result ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0);
  return result;
}
