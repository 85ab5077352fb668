#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "EtherCatGatewaySteps.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::Parameter;
using gateway_parameters::Return;
using gateway_parameters::SizedBuffer;

constexpr const char16_t* kProducer = u"GatewayDrive4ToBrontal";
constexpr WORD kIdentityObject = 0x1018;
constexpr WORD kDiagnosisHistory = 0x10F3;
constexpr BYTE kFirstMessage = 6;
constexpr DWORD kMessageSize = 16;
constexpr WORD kControlword = 0x6040;
constexpr WORD kFaultReset = 0x0080;
constexpr WORD kStateMask = 0x4F;
constexpr WORD kFault = 0x08;
constexpr WORD kPreOperational = 2;
constexpr BYTE kStoreSubIndex = 1;
constexpr WORD kAlStatus = 0x0130;
constexpr WORD kAlStatusCode = 0x0134;

// The value of an octet-string parameter in a buffer of exactly `count` bytes, zeros where it is shorter.
template <std::size_t Count>
std::array<BYTE, Count> FixedOctets(const CCommandRoot& command, std::uint32_t index) {
  std::array<BYTE, Count> bytes{};
  const CParameterInfo* info = command.GetParameterInfo();
  const std::uint32_t length = std::min<std::uint32_t>(command.GetParameterLength(index), Count);
  if (info != nullptr && length > 0 && !info->GetParameterData(index, bytes.data(), length)) bytes.fill(0);
  return bytes;
}

}  // namespace

CGatewayDrive4ToBrontal::CGatewayDrive4ToBrontal() {
  CreateDiagnosisHistory();
  CGatewayDrive4ToBrontal::InitErrorHandling();
}

CGatewayDrive4ToBrontal::~CGatewayDrive4ToBrontal() = default;

bool CGatewayDrive4ToBrontal::CreateDiagnosisHistory() {
  if (m_pDiagnosisHistory != nullptr) return false;
  m_pDiagnosisHistory = std::make_unique<CDiagnosisHistory>();
  return true;
}

CGateway* CGatewayDrive4ToBrontal::Clone() {
  auto* copy = new (std::nothrow) CGatewayDrive4ToBrontal;
  if (copy == nullptr || copy == this) return copy;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayDrive4ToBrontal::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), kProducer);
  return true;
}

std::span<const CGatewayDrive4ToBrontal::Dispatch> CGatewayDrive4ToBrontal::DispatchTable() {
  using Self = CGatewayDrive4ToBrontal;
  // The DRIVE 4 vocabulary the controller carries, with the scanning, register, state machine and
  // extension commands built by id. Every other DRIVE 4 id (the data recorder, interpolated moves,
  // regulator, motor, sensor and input/output commands, the plain reset) answers false.
  static constexpr Dispatch kTable[] = {
      {0x11, &Self::ClearDeviceErrors},
      {0x12, &Self::GetNbOfDeviceErrors},
      {0x13, &Self::GetDeviceErrorCode},
      {0x14, &Self::GotoSafeState},
      {0x21, &Self::GetVersion},
      {0x22, &Self::GetDeviceType},
      {0x30, &Self::Store},    // StoreParameters
      {0x31, &Self::Restore},  // RestoreParameters
      {0x32, &Self::Restore},  // RestoreFactoryParameters
      {0x10001, &Self::GetObject},
      {0x10002, &Self::SetObject},
      {0x10003, &Self::Restore},
      {0x10004, &Self::Store},
      {0x10005, &Self::Restore},  // RestoreFactory
      {0x10030, &Self::GetObjectCompleteAccess},
      {0x30001, &Self::ReadVendorId},
      {0x30002, &Self::ReadDeviceType},
      {0x30003, &Self::ReadDeviceName},
      {0x30004, &Self::ReadProductCode},
      {0x30005, &Self::ReadRevisionNumber},
      {0x30006, &Self::ReadSerialNumber},
      {0x30017, &Self::ReadStationAddress},
      {0x30018, &Self::WriteStationAddress},
      {0x40001, &Self::ReadRegister},
      {0x40002, &Self::WriteRegister},
      {0x40011, &Self::InitEsm},
      {0x40012, &Self::ChangeEsmState},
      {0x40013, &Self::ReadAlStatus},
      {0x40014, &Self::ReadAlStatusCode},
      {0x40021, &Self::ReadSoftwareVersion},
      {0x40022, &Self::ReadHardwareVersion},
      {0x40023, &Self::ReadApplicationNumber},
      {0x40024, &Self::ReadApplicationVersion},
      {0x200050, &Self::GetCurrentMust},
      {0x200051, &Self::SetCurrentMust},
      {0x200060, &Self::FindHome},
      {0x200061, &Self::GetHomingParameter},
      {0x200062, &Self::SetHomingParameter},
      {0x200063, &Self::StopHoming},
      {0x200064, &Self::DefinePosition},
      {0x200065, &Self::GetHomingState},
      {0x200100, &Self::GetCurrentIs},
      {0x200101, &Self::GetMovementState},
      {0x200102, &Self::GetPositionIs},
      {0x200103, &Self::GetVelocityIs},
      {0x200110, &Self::GetPositionMust},
      {0x200111, &Self::SetPositionMust},
      {0x200120, &Self::GetPositionProfile},
      {0x200121, &Self::GetTargetPosition},
      {0x200122, &Self::HaltPositionMovement},
      {0x200123, &Self::MoveToPosition},
      {0x200124, &Self::SetPositionProfile},
      {0x200130, &Self::GetTargetVelocity},
      {0x200131, &Self::GetVelocityProfile},
      {0x200132, &Self::StopHoming},  // HaltVelocityMovement
      {0x200133, &Self::MoveWithVelocity},
      {0x200134, &Self::SetVelocityProfile},
      {0x200170, &Self::ClearFault},
      {0x200171, &Self::GetDisableState},
      {0x200172, &Self::GetEnableState},
      {0x200173, &Self::GetFaultState},
      {0x200174, &Self::GetOperationMode},
      {0x200175, &Self::GetQuickStopState},
      {0x200176, &Self::SetDisableState},
      {0x200177, &Self::SetEnableState},
      {0x200178, &Self::SetOperationMode},
      {0x200179, &Self::SetQuickStopState},
      {0x200200, &Self::GetVelocityMust},
      {0x200201, &Self::SetVelocityMust},
      {0x200221, &Self::GetSerialNumber},
      {0x600001, &Self::ResetDeviceAndWait},
      {0x600002, &Self::WaitForDeviceReboot},
      {0x600011, &Self::SetMotorCurrentData},
      {0x600012, &Self::SetTargetCurrent},
      {0x600013, &Self::GetTargetCurrent},
      {0x600014, &Self::GetActualCurrent},
      {0x600021, &Self::WriteBlockParameter},
      {0x600031, &Self::TriggerMotion},
      {0x600041, &Self::TriggerMotion},  // TriggerMotion2
  };
  return kTable;
}

bool CGatewayDrive4ToBrontal::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                             std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}

bool CGatewayDrive4ToBrontal::OverEtherCatCoe(CDeviceCommandSetManager* manager, DWORD deviceHandle) {
  return ethercat_gateway::OverEtherCatCoe(manager, deviceHandle);
}

// ---- diagnosis history and device errors ----

bool CGatewayDrive4ToBrontal::ReadDiagnosisHistory(const Address& address, CErrorInfo* error) {
  if (m_pDiagnosisHistory == nullptr) return false;
  std::array<BYTE, 3> header{};
  for (BYTE i = 0; i < header.size(); ++i) {
    if (!ReadObject10F3(address, static_cast<BYTE>(i + 1), &header[i], error)) return false;
  }
  m_pDiagnosisHistory->Reset(header[0], header[1], header[2]);
  // Message slots live at sub-indices 6 and up; a ring larger than the sub-indices left is read as far
  // as it can be addressed, never at a wrapped sub-index.
  const unsigned slots = std::min<unsigned>(header[0], 0x100u - kFirstMessage);
  for (unsigned n = 0; n < slots; ++n) {
    CDiagnosisHistory::Entry entry{};
    DWORD read = 0;
    if (!ReadObjectData(address, kDiagnosisHistory, static_cast<BYTE>(kFirstMessage + n), entry.data(), kMessageSize,
                        &read, error)) {
      return false;
    }
    m_pDiagnosisHistory->AddEntry(entry);
  }
  return true;
}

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
    result = WriteObject16(address, controlword, 0, 0x0000, &error) &&
             WriteObject16(address, controlword, 0, kFaultReset, &error);
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = ReadDiagnosisHistory({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  Return<BYTE>(*command, 0, result ? m_pDiagnosisHistory->GetNewMessageCount() : 0);
  return result;
}

bool CGatewayDrive4ToBrontal::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager*, DWORD,
                                                 std::int32_t) {
  if (command == nullptr) return false;
  // The history as the last count left it; nothing is read from the device.
  CErrorInfo none;
  CDiagnosisHistory::Entry entry{};
  const BYTE number = Parameter<BYTE>(*command, 0);
  // Only the new messages are errors: a number past them would hand out an old or empty slot of the ring.
  const bool result = m_pDiagnosisHistory != nullptr && number <= m_pDiagnosisHistory->GetNewMessageCount() &&
                      m_pDiagnosisHistory->GetEntry(number, &entry);
  command->SetStatus(result, &none);
  Return<DWORD>(*command, 0, result ? static_cast<DWORD>(entry[2] | (entry[3] << 8)) : 0);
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
  result = result && SetDisableState(address, axis, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::ClearFault(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  WORD state = 0;
  bool result = GetAxisId(command, &axis, &error) && ReadDeviceState(address, axis, &state, &error);
  if (result) {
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
  const bool first = ReadObject32(address, kIdentityObject, 2, &product, &error);
  const bool result = first && ReadObject32(address, kIdentityObject, 3, &revision, &error);
  if (!first) product = 0;
  if (!result) revision = 0;
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, static_cast<WORD>(product >> 16));
  Return<WORD>(*command, 1, static_cast<WORD>(revision >> 16));
  Return<WORD>(*command, 2, static_cast<WORD>(product));
  Return<WORD>(*command, 3, static_cast<WORD>(revision));
  return result;
}

bool CGatewayDrive4ToBrontal::GetDeviceType(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::GetDeviceType(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive4ToBrontal::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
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

bool CGatewayDrive4ToBrontal::ReadObjectInto(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle, bool completeAccess) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // GetObject: index, sub-index, count; the complete-access read: index, count (sub-index 0).
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = completeAccess ? 0 : Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, completeAccess ? 1 : 2);
  // A count beyond any object value is a damaged or hostile command: refused before anything is
  // allocated or sent.
  std::vector<BYTE> buffer;
  DWORD read = 0;
  bool result = SizedBuffer(count, &buffer);
  if (!result) {
    Fail(&error, kErrorBadParameter);
  } else if (completeAccess) {
    result = ReadObjectCompleteAccess(address, index, subIndex, buffer.data(), count, &read, &error);
  } else {
    result = ReadObjectData(address, index, subIndex, buffer.data(), count, &read, &error);
  }
  command->SetStatus(result, &error);
  command->SetReturnParameterData(0, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  Return<DWORD>(*command, 1, read);
  return result;
}

bool CGatewayDrive4ToBrontal::GetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  return ReadObjectInto(command, manager, deviceHandle, transactionHandle, false);
}

bool CGatewayDrive4ToBrontal::GetObjectCompleteAccess(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                      DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadObjectInto(command, manager, deviceHandle, transactionHandle, true);
}

bool CGatewayDrive4ToBrontal::SetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 3);
  std::vector<BYTE> buffer;
  DWORD written = 0;
  bool result = SizedBuffer(count, &buffer);
  if (!result) {
    Fail(&error, kErrorBadParameter);
  } else {
    // The data parameter fills at most the count; a shorter one leaves zeros behind it.
    const CParameterInfo* info = command->GetParameterInfo();
    const std::uint32_t length = std::min<std::uint32_t>(command->GetParameterLength(2), count);
    if (info != nullptr && length > 0 && !info->GetParameterData(2, buffer.data(), length))
      std::fill(buffer.begin(), buffer.end(), BYTE{0});
    result = WriteObject(buffer.data(), {manager, deviceHandle, transactionHandle, 0}, index, subIndex, count, &written,
                         &error);
  }
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, written);
  return result;
}

bool CGatewayDrive4ToBrontal::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::uint64_t serial = 0;
  const bool result = ReadObject2100({manager, deviceHandle, transactionHandle, 0}, &serial, &error);
  command->SetStatus(result, &error);
  Return<std::uint64_t>(*command, 0, result ? serial : 0);
  return result;
}

// ---- identification ----

bool CGatewayDrive4ToBrontal::ReadIdentity(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle, BYTE subIndex, DWORD siiWord) {
  return ethercat_gateway::ReadIdentity(*this, command, manager, deviceHandle, transactionHandle, subIndex, siiWord);
}

bool CGatewayDrive4ToBrontal::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 1, 8);
}

bool CGatewayDrive4ToBrontal::ReadProductCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 2, 10);
}

bool CGatewayDrive4ToBrontal::ReadRevisionNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 3, 12);
}

bool CGatewayDrive4ToBrontal::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 4, 14);
}

bool CGatewayDrive4ToBrontal::ReadDeviceType(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ReadDeviceType(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive4ToBrontal::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ReadDeviceName(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive4ToBrontal::ReadVersionWord(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle, BYTE subIndex,
                                              bool high, DWORD siiWord) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD word = 0;
  bool result = false;
  if (OverEtherCatCoe(manager, deviceHandle)) {
    std::array<BYTE, 2> bytes{};
    result = ReadSii(address, siiWord, bytes.data(), 2, &error);
    if (result) word = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  } else {
    DWORD value = 0;
    result = ReadObject32(address, kIdentityObject, subIndex, &value, &error);
    if (result) word = static_cast<WORD>(high ? value >> 16 : value);
  }
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, word);
  return result;
}

// The words agree with GetVersion: hardware version and application number from the product code (SII
// words 11 and 10), software version and application version from the revision number (13 and 12).
bool CGatewayDrive4ToBrontal::ReadSoftwareVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 3, true, 13);
}

bool CGatewayDrive4ToBrontal::ReadHardwareVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 2, true, 11);
}

bool CGatewayDrive4ToBrontal::ReadApplicationNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 2, false, 10);
}

bool CGatewayDrive4ToBrontal::ReadApplicationVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                     DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 3, false, 12);
}

// ---- EtherCAT slave controller services ----

bool CGatewayDrive4ToBrontal::ReadStationAddress(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ReadStationAddress(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive4ToBrontal::WriteStationAddress(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::WriteStationAddress(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive4ToBrontal::ReadRegister(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return ethercat_gateway::ReadRegister(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive4ToBrontal::WriteRegister(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD address = Parameter<WORD>(*command, 0);
  const WORD length = Parameter<WORD>(*command, 1);
  // Data shorter than the length is padded with zeros.
  std::vector<BYTE> buffer(length, 0);
  const CParameterInfo* info = command->GetParameterInfo();
  const std::uint32_t given = std::min<std::uint32_t>(command->GetParameterLength(2), length);
  if (info != nullptr && given > 0 && !info->GetParameterData(2, buffer.data(), given))
    std::fill(buffer.begin(), buffer.end(), BYTE{0});
  WORD written = 0;
  const bool result = DCS_WriteRegister({manager, deviceHandle, transactionHandle, 0}, address, length,
                                        buffer.empty() ? nullptr : buffer.data(), &written, &error);
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, written);
  return result;
}

bool CGatewayDrive4ToBrontal::InitEsm(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  EsmInitValues values;
  values.vendorId = Parameter<DWORD>(*command, 0);
  values.productCode = Parameter<DWORD>(*command, 1);
  values.revisionNo = Parameter<DWORD>(*command, 2);
  values.smMBoxOut = FixedOctets<8>(*command, 3);
  values.smMBoxIn = FixedOctets<8>(*command, 4);
  values.smOutputs = FixedOctets<8>(*command, 5);
  values.smInputs = FixedOctets<8>(*command, 6);
  values.fmmu0 = FixedOctets<16>(*command, 7);
  values.fmmu1 = FixedOctets<16>(*command, 8);
  const bool result = DCS_InitEsm({manager, deviceHandle, transactionHandle, 0}, values, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::ChangeEsmState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ChangeEsmState(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive4ToBrontal::ReadAlRegister(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle, WORD registerAddress) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<BYTE, 2> bytes{};
  WORD read = 0;
  bool result =
      DCS_ReadRegister({manager, deviceHandle, transactionHandle, 0}, registerAddress, 2, bytes.data(), &read, &error);
  // A read that delivers anything but the register's two bytes is a failure of this gateway's own.
  if (result && read != 2) result = Fail(&error, kErrorInternal);
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, result ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0);
  return result;
}

bool CGatewayDrive4ToBrontal::ReadAlStatus(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return ReadAlRegister(command, manager, deviceHandle, transactionHandle, kAlStatus);
}

bool CGatewayDrive4ToBrontal::ReadAlStatusCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadAlRegister(command, manager, deviceHandle, transactionHandle, kAlStatusCode);
}
