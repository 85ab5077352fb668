#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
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

constexpr const char16_t* kProducer = u"GatewayDrive3ToLirak3";
constexpr WORD kVersionObject = 0x2003;
constexpr WORD kAlStatus = 0x0130;
constexpr WORD kAlStatusCode = 0x0134;

bool BoolParameter(const CCommandRoot& command, std::uint32_t index) { return Parameter<DWORD>(command, index) != 0; }

// The value of an octet-string parameter, at most `count` bytes.
std::vector<BYTE> Octets(const CCommandRoot& command, std::uint32_t index, std::uint32_t count) {
  const CParameterInfo* info = command.GetParameterInfo();
  const std::uint32_t length = std::min(command.GetParameterLength(index), count);
  std::vector<BYTE> bytes(length);
  if (info == nullptr || length == 0 || !info->GetParameterData(index, bytes.data(), length)) return {};
  return bytes;
}

}  // namespace

CGatewayDrive3ToLirak3::CGatewayDrive3ToLirak3() { CGatewayDrive3ToLirak3::InitErrorHandling(); }

CGatewayDrive3ToLirak3::~CGatewayDrive3ToLirak3() = default;

CGateway* CGatewayDrive3ToLirak3::Clone() { return TakeOverInto(new (std::nothrow) CGatewayDrive3ToLirak3); }

CGateway* CGatewayDrive3ToLirak3::TakeOverInto(CGatewayDrive3ToLirak3* copy) const {
  if (copy == nullptr || copy == this) return copy;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayDrive3ToLirak3::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), kProducer);
  return true;
}

std::span<const CGatewayDrive3ToLirak3::Dispatch> CGatewayDrive3ToLirak3::DispatchTable() {
  using Self = CGatewayDrive3ToLirak3;
  // Every command of the DRIVE 3 vocabulary and the scanning, register and state machine commands
  // built by id. Rows without a handler belong to command families this gateway does not carry yet.
  static constexpr Dispatch kTable[] = {
      {0x10, &Self::ResetDevice},
      {0x11, &Self::ClearDeviceErrors},
      {0x12, &Self::GetNbOfDeviceErrors},
      {0x13, &Self::GetDeviceErrorCode},
      {0x14, &Self::GotoSafeState},
      {0x15, &Self::WaitForDeviceRestart},
      {0x21, &Self::GetVersion},
      {0x22, &Self::GetDeviceType},
      {0x30, &Self::Store},
      {0x31, &Self::Restore},
      {0x32, &Self::RestoreFactory},
      {0x10001, &Self::GetObject},
      {0x10002, &Self::SetObject},
      {0x10003, &Self::Restore},
      {0x10004, &Self::Store},
      {0x10005, &Self::RestoreFactory},
      {0x20000, &Self::SetRecorderParameter},
      {0x20001, &Self::GetRecorderParameter},
      {0x20002, &Self::EnableTrigger},
      {0x20003, &Self::DisableAllTrigger},
      {0x20004, &Self::ActivateChannel},
      {0x20005, &Self::DeactivateAllChannels},
      {0x20010, &Self::StartRecorder},
      {0x20011, &Self::StopRecorder},
      {0x20012, &Self::ForceTrigger},
      {0x20013, &Self::IsRecorderRunning},
      {0x20014, &Self::IsRecorderTriggered},
      {0x20020, &Self::ReadChannelVectorSize},
      {0x20030, &Self::ReadDataBuffer},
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
      {0x200001, &Self::SetPositionRegulatorGain},
      {0x200002, &Self::GetPositionRegulatorGain},
      {0x200003, &Self::SetPositionRegulatorFeedForward},
      {0x200004, &Self::GetPositionRegulatorFeedForward},
      {0x200010, &Self::SetVelocityRegulatorGain},
      {0x200011, &Self::GetVelocityRegulatorGain},
      {0x200012, &Self::SetVelocityRegulatorFeedForward},
      {0x200013, &Self::GetVelocityRegulatorFeedForward},
      {0x200015, &Self::SetCurrentRegulatorGain},
      {0x200016, &Self::GetCurrentRegulatorGain},
      {0x200020, &Self::SetMaxFollowingError},
      {0x200021, &Self::GetMaxFollowingError},
      {0x200022, &Self::SetMaxProfileVelocity},
      {0x200023, &Self::GetMaxProfileVelocity},
      {0x200024, &Self::SetMaxAcceleration},
      {0x200025, &Self::GetMaxAcceleration},
      {0x200028, &Self::SetVelocityUnits},
      {0x200029, &Self::GetVelocityUnits},
      {0x200030, &Self::GetMotorParameter},
      {0x200031, &Self::SetMotorParameter},
      {0x200032, &Self::SetMotorType},
      {0x200033, &Self::GetMotorType},
      {0x200034, &Self::SetDcMotorParameter},
      {0x200035, &Self::GetDcMotorParameter},
      {0x200036, &Self::SetEcMotorParameter},
      {0x200037, &Self::GetEcMotorParameter},
      {0x200040, &Self::SetEncoderParameter},
      {0x200041, &Self::GetEncoderParameter},
      {0x200042, &Self::SetSensorType},
      {0x200043, &Self::GetSensorType},
      {0x200044, &Self::SetIncEncoderParameter},
      {0x200045, &Self::GetIncEncoderParameter},
      {0x200046, &Self::SetEncoderPolarity},  // SetEncoderParameter
      {0x200047, &Self::GetEncoderPolarity},  // GetEncoderParameter
      {0x200048, &Self::SetSsiAbsEncoderParameter},
      {0x200049, &Self::GetSsiAbsEncoderParameter},
      {0x200050, &Self::GetCurrentMust},
      {0x200051, &Self::SetCurrentMust},
      {0x200052, &Self::ActivateAnalogCurrentSetpoint},
      {0x200053, &Self::DeactivateAnalogSetpoint},  // DeactivateAnalogCurrentSetpoint
      {0x200054, &Self::EnableAnalogCurrentSetpoint},
      {0x200055, &Self::DisableAnalogCurrentSetpoint},
      {0x200060, &Self::FindHome},
      {0x200061, &Self::GetHomingParameter},
      {0x200062, &Self::SetHomingParameter},
      {0x200063, &Self::StopHoming},
      {0x200064, &Self::DefinePosition},
      {0x200070, &Self::DigitalInputConfiguration},
      {0x200071, &Self::DigitalOutputConfiguration},
      {0x200072, &Self::AnalogInputConfiguration},
      {0x200073, &Self::GetAllDigitalInputs},
      {0x200074, &Self::GetAllDigitalOutputs},
      {0x200075, &Self::GetAnalogInput},
      {0x200076, &Self::SetAllDigitalOutputs},
      {0x200077, &Self::SetAnalogOutput},
      {0x200080, &Self::SetPositionCompareParameter},
      {0x200081, &Self::GetPositionCompareParameter},
      {0x200082, &Self::ActivatePositionCompare},
      {0x200083, &Self::DeactivatePositionCompare},
      {0x200084, &Self::EnablePositionCompare},
      {0x200085, &Self::DisablePositionCompare},
      {0x200086, &Self::SetPositionCompareReferencePosition},
      {0x200090, &Self::SetPositionMarkerParameter},
      {0x200091, &Self::GetPositionMarkerParameter},
      {0x200092, &Self::ActivatePositionMarker},
      {0x200093, &Self::DeactivatePositionMarker},
      {0x200094, &Self::ReadPositionMarkerCounter},
      {0x200095, &Self::ReadPositionMarkerCapturedPosition},
      {0x200096, &Self::ResetPositionMarkerCounter},
      {0x200100, &Self::GetCurrentIs},
      {0x200101, &Self::GetMovementState},
      {0x200102, &Self::GetPositionIs},
      {0x200103, &Self::GetVelocityIs},
      {0x200110, &Self::GetPositionMust},
      {0x200111, &Self::SetPositionMust},
      {0x200112, &Self::ActivateAnalogPositionSetpoint},
      {0x200113, &Self::DeactivateAnalogSetpoint},  // DeactivateAnalogPositionSetpoint
      {0x200114, &Self::EnableAnalogPositionSetpoint},
      {0x200115, &Self::DisableAnalogPositionSetpoint},
      {0x200120, &Self::GetPositionProfile},
      {0x200121, &Self::GetTargetPosition},
      {0x200122, &Self::HaltMovement},
      {0x200123, &Self::MoveToPosition},
      {0x200124, &Self::SetPositionProfile},
      {0x200125, &Self::EnablePositionWindow},
      {0x200126, &Self::DisablePositionWindow},
      {0x200130, &Self::GetTargetVelocity},
      {0x200131, &Self::GetVelocityProfile},
      {0x200132, &Self::HaltMovement},
      {0x200133, &Self::MoveWithVelocity},
      {0x200134, &Self::SetVelocityProfile},
      {0x200135, &Self::EnableVelocityWindow},
      {0x200136, &Self::DisableVelocityWindow},
      {0x200140, &Self::SetIpmBufferParameter},
      {0x200141, &Self::GetIpmBufferParameter},
      {0x200142, &Self::ClearIpmBuffer},
      {0x200143, &Self::GetFreeIpmBufferSize},
      {0x200144, &Self::AddPvtValueToIpmBuffer},
      {0x200145, &Self::StartIpmTrajectory},
      {0x200146, &Self::HaltMovement},
      {0x200147, &Self::GetIpmStatus},
      {0x200150, &Self::SetExternalEncoderParameter},  // SetMasterEncoderParameter
      {0x200151, &Self::GetExternalEncoderParameter},  // GetMasterEncoderParameter
      {0x200160, &Self::SetExternalEncoderParameter},  // SetStepDirectionParameter
      {0x200161, &Self::GetExternalEncoderParameter},  // GetStepDirectionParameter
      {0x200170, &Self::ClearFault},
      {0x200171, &Self::GetDisableState},
      {0x200172, &Self::GetEnableState},
      {0x200173, &Self::GetFaultState},
      {0x200174, &Self::GetOperationMode},
      {0x200175, &Self::GetQuickStopState},
      {0x200176, &Self::GotoSafeState},
      {0x200177, &Self::SetEnableState},
      {0x200178, &Self::SetOperationMode},
      {0x200179, &Self::SetQuickStopState},
      {0x200200, &Self::GetVelocityMust},
      {0x200201, &Self::SetVelocityMust},
      {0x200202, &Self::ActivateAnalogVelocitySetpoint},
      {0x200203, &Self::DeactivateAnalogSetpoint},  // DeactivateAnalogVelocitySetpoint
      {0x200204, &Self::EnableAnalogVelocitySetpoint},
      {0x200205, &Self::DisableAnalogVelocitySetpoint},
      {0x200220, &Self::GetBaseSectorVersion},
      {0x200221, &Self::GetSerialNumber},
  };
  return kTable;
}

bool CGatewayDrive3ToLirak3::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                            std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}

bool CGatewayDrive3ToLirak3::OverEtherCatCoe(CDeviceCommandSetManager* manager, DWORD deviceHandle) {
  return ethercat_gateway::OverEtherCatCoe(manager, deviceHandle);
}

// ---- device services ----

bool CGatewayDrive3ToLirak3::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool wait = BoolParameter(*command, 0);
  const bool result = CGatewayVCStoLirak3::ResetDevice({manager, deviceHandle, transactionHandle, 0}, wait, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = WriteObject16({manager, deviceHandle, transactionHandle, 0}, 0x6040, 0, 0x0080, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  BYTE count = 0;
  const bool result = ReadObject8({manager, deviceHandle, transactionHandle, 0}, 0x2F03, 0, &count, &error);
  command->SetStatus(result, &error);
  Return<BYTE>(*command, 0, result ? count : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  DWORD code = 0;
  const BYTE number = Parameter<BYTE>(*command, 0);
  const bool result = ReadObject32({manager, deviceHandle, transactionHandle, 0}, 0x2F04, number, &code, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? code : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = SetDisableState({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::WaitForDeviceRestart(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = WaitForReboot({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // Hardware, software, application number, application version: sub-indices 2, 1, 3, 4 in that order.
  constexpr BYTE kOrder[] = {2, 1, 3, 4};
  std::array<WORD, 4> words{};
  bool result = true;
  for (std::size_t i = 0; i < words.size() && result; ++i) {
    WORD value = 0;
    result = ReadObject16(address, kVersionObject, kOrder[i], &value, &error);
    if (result) words[i] = value;
  }
  command->SetStatus(result, &error);
  for (std::uint32_t i = 0; i < words.size(); ++i) Return<WORD>(*command, i, words[i]);
  return result;
}

bool CGatewayDrive3ToLirak3::ReadWord(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle, WORD index, BYTE subIndex) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD value = 0;
  const bool result = ReadObject16({manager, deviceHandle, transactionHandle, 0}, index, subIndex, &value, &error);
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, result ? value : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::GetDeviceType(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return ethercat_gateway::GetDeviceType(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive3ToLirak3::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = manager != nullptr && StoreParameters({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::Restore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      manager != nullptr && RestoreDefaultParameters({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::RestoreFactory(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      manager != nullptr && RestoreFactoryDefaultParameters({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::GetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 2);
  // A count beyond any object of the family is a damaged or hostile command: refused before anything
  // is allocated or sent.
  std::vector<BYTE> buffer;
  bool result = count <= kMaxValueLength;
  if (result) {
    try {
      buffer.assign(count, 0);
    } catch (const std::bad_alloc&) {
      result = false;
    }
  }
  DWORD read = 0;
  if (!result) {
    Fail(&error, kErrorBadParameter);
  } else {
    result = ReadObjectData({manager, deviceHandle, transactionHandle, 0}, index, subIndex, buffer.data(), count, &read,
                            &error);
  }
  command->SetStatus(result, &error);
  command->SetReturnParameterData(0, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  Return<DWORD>(*command, 1, read);
  return result;
}

bool CGatewayDrive3ToLirak3::SetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 3);
  std::vector<BYTE> buffer;
  bool result = count <= kMaxValueLength;
  if (result) {
    try {
      buffer.assign(count, 0);
      const std::vector<BYTE> data = Octets(*command, 2, count);
      std::copy(data.begin(), data.end(), buffer.begin());
    } catch (const std::bad_alloc&) {
      result = false;
    }
  }
  DWORD written = 0;
  if (!result) {
    Fail(&error, kErrorBadParameter);
  } else {
    result = WriteObject(buffer.data(), {manager, deviceHandle, transactionHandle, 0}, index, subIndex, count, &written,
                         &error);
  }
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, written);
  return result;
}

bool CGatewayDrive3ToLirak3::GetBaseSectorVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadWord(command, manager, deviceHandle, transactionHandle, kVersionObject, 5);
}

bool CGatewayDrive3ToLirak3::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::uint64_t serial = 0;
  const bool result = ReadObject2004({manager, deviceHandle, transactionHandle, 0}, &serial, &error);
  command->SetStatus(result, &error);
  Return<std::uint64_t>(*command, 0, result ? serial : 0);
  return result;
}

// ---- identification ----

bool CGatewayDrive3ToLirak3::ReadIdentity(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle, BYTE subIndex, DWORD siiWord) {
  return ethercat_gateway::ReadIdentity(*this, command, manager, deviceHandle, transactionHandle, subIndex, siiWord);
}

bool CGatewayDrive3ToLirak3::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 1, 8);
}

bool CGatewayDrive3ToLirak3::ReadProductCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 2, 10);
}

bool CGatewayDrive3ToLirak3::ReadRevisionNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 3, 12);
}

bool CGatewayDrive3ToLirak3::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadIdentity(command, manager, deviceHandle, transactionHandle, 4, 14);
}

bool CGatewayDrive3ToLirak3::ReadDeviceType(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ReadDeviceType(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive3ToLirak3::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ReadDeviceName(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive3ToLirak3::ReadStationAddress(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ReadStationAddress(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive3ToLirak3::WriteStationAddress(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::WriteStationAddress(*this, command, manager, deviceHandle, transactionHandle);
}

// ---- EtherCAT slave services ----

bool CGatewayDrive3ToLirak3::ReadRegister(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  return ethercat_gateway::ReadRegister(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive3ToLirak3::WriteRegister(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD address = Parameter<WORD>(*command, 0);
  const WORD length = Parameter<WORD>(*command, 1);
  // Data shorter than the length is padded with zeros.
  std::vector<BYTE> buffer(length, 0);
  const std::vector<BYTE> data = Octets(*command, 2, length);
  std::copy(data.begin(), data.end(), buffer.begin());
  WORD written = 0;
  const bool result = DCS_WriteRegister({manager, deviceHandle, transactionHandle, 0}, address, length,
                                        buffer.empty() ? nullptr : buffer.data(), &written, &error);
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, written);
  return result;
}

bool CGatewayDrive3ToLirak3::InitEsm(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  EsmInitValues values;
  values.vendorId = Parameter<DWORD>(*command, 0);
  values.productCode = Parameter<DWORD>(*command, 1);
  values.revisionNo = Parameter<DWORD>(*command, 2);
  // The sync manager and FMMU settings have fixed sizes; a shorter value leaves the rest 0.
  const auto fill = [&](std::uint32_t index, std::span<BYTE> bytes) {
    const std::vector<BYTE> data = Octets(*command, index, static_cast<std::uint32_t>(bytes.size()));
    std::copy(data.begin(), data.end(), bytes.begin());
  };
  fill(3, values.smMBoxOut);
  fill(4, values.smMBoxIn);
  fill(5, values.smOutputs);
  fill(6, values.smInputs);
  fill(7, values.fmmu0);
  fill(8, values.fmmu1);
  const bool result = DCS_InitEsm({manager, deviceHandle, transactionHandle, 0}, values, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::ChangeEsmState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return ethercat_gateway::ChangeEsmState(*this, command, manager, deviceHandle, transactionHandle);
}

bool CGatewayDrive3ToLirak3::ReadAlRegister(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle, WORD registerAddress) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<BYTE, 2> bytes{};
  WORD read = 0;
  DCS_ReadRegister({manager, deviceHandle, transactionHandle, 0}, registerAddress, 2, bytes.data(), &read, nullptr);
  // Anything but the two bytes of the register is a failure of this gateway's own.
  const bool result = read == 2;
  if (!result) {
    error.Reset();
    Fail(&error, kErrorInternal);
  }
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, result ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::ReadAlStatus(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  return ReadAlRegister(command, manager, deviceHandle, transactionHandle, kAlStatus);
}

bool CGatewayDrive3ToLirak3::ReadAlStatusCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadAlRegister(command, manager, deviceHandle, transactionHandle, kAlStatusCode);
}

bool CGatewayDrive3ToLirak3::ReadVersionWord(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle, BYTE subIndex,
                                             DWORD siiWord) {
  if (command == nullptr || manager == nullptr) return false;
  if (!OverEtherCatCoe(manager, deviceHandle)) {
    return ReadWord(command, manager, deviceHandle, transactionHandle, kVersionObject, subIndex);
  }
  CErrorInfo error;
  std::array<BYTE, 2> bytes{};
  const bool result = ReadSii({manager, deviceHandle, transactionHandle, 0}, siiWord, bytes.data(), 2, &error);
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, result ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::ReadSoftwareVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 1, 13);
}

bool CGatewayDrive3ToLirak3::ReadHardwareVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 2, 11);
}

bool CGatewayDrive3ToLirak3::ReadApplicationNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                   DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 3, 10);
}

bool CGatewayDrive3ToLirak3::ReadApplicationVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionWord(command, manager, deviceHandle, transactionHandle, 4, 12);
}

// ---- state machine, operation mode and motion limits ----

namespace {

constexpr WORD kControlword = 0x6040;
constexpr WORD kShutdown = 0x0006;
constexpr WORD kEnableOperation = 0x000F;
constexpr WORD kEnableHalted = 0x010F;
constexpr WORD kQuickStop = 0x0002;
constexpr WORD kFaultReset = 0x0080;

}  // namespace

bool CGatewayDrive3ToLirak3::ClearFault(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // Unlike ClearDeviceErrors, the device's error history is emptied as well.
  const bool result =
      WriteObject16(address, kControlword, 0, kFaultReset, &error) && WriteObject8(address, 0x2F03, 0, 0, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle, WORD mask, WORD wanted) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD state = 0;
  const bool result = ReadDeviceState({manager, deviceHandle, transactionHandle, 0}, &state, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result && (state & mask) == wanted ? 1 : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::GetDisableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, 0x4F, 0x40);
}

bool CGatewayDrive3ToLirak3::GetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, 0x6F, 0x27);
}

bool CGatewayDrive3ToLirak3::GetFaultState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, 0x4F, 0x08);
}

bool CGatewayDrive3ToLirak3::GetQuickStopState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, 0x6F, 0x07);
}

bool CGatewayDrive3ToLirak3::GetOperationMode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  BYTE mode = 0;
  const bool result = ReadObject8({manager, deviceHandle, transactionHandle, 0}, 0x6061, 0, &mode, &error);
  command->SetStatus(result, &error);
  Return<BYTE>(*command, 0, result ? mode : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::SetOperationMode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      WriteObject8({manager, deviceHandle, transactionHandle, 0}, 0x6060, 0, Parameter<BYTE>(*command, 0), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD state = 0;
  bool result = ReadDeviceState(address, &state, &error);
  const auto step = [&](WORD controlword, WORD wanted) {
    result = result && WriteObject16(address, kControlword, 0, controlword, &error) &&
             WaitForDeviceState(address, wanted, &error);
  };
  if (result) {
    switch (state) {
      case 0x27: break;
      // From switch-on disabled through ready to switch on; the drive ends enabled with the halt bit set,
      // standing until a motion command clears it.
      case 0x40: step(kShutdown, 0x21); [[fallthrough]];
      case 0x21: step(kEnableOperation, 0x27); [[fallthrough]];
      case 0x07:
      case 0x23: step(kEnableHalted, 0x27); break;
      default: result = false;  // fault and the rest: no write, no error code
    }
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::SetQuickStopState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD state = 0;
  bool result = ReadDeviceState(address, &state, &error);
  if (result && (state & 0x27) == 0x27) result = WriteObject16(address, kControlword, 0, kQuickStop, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::Write32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle, WORD index) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      WriteObject32({manager, deviceHandle, transactionHandle, 0}, index, 0, Parameter<DWORD>(*command, 0), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, WORD index) {
  if (command == nullptr) return false;
  CErrorInfo error;
  DWORD value = 0;
  const bool result = ReadObject32({manager, deviceHandle, transactionHandle, 0}, index, 0, &value, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? value : 0);
  return result;
}

bool CGatewayDrive3ToLirak3::SetMaxFollowingError(CCommandRoot* c, CDeviceCommandSetManager* m, DWORD h,
                                                  std::int32_t t) {
  return Write32(c, m, h, t, 0x6065);
}
bool CGatewayDrive3ToLirak3::GetMaxFollowingError(CCommandRoot* c, CDeviceCommandSetManager* m, DWORD h,
                                                  std::int32_t t) {
  return Read32(c, m, h, t, 0x6065);
}
bool CGatewayDrive3ToLirak3::SetMaxProfileVelocity(CCommandRoot* c, CDeviceCommandSetManager* m, DWORD h,
                                                   std::int32_t t) {
  return Write32(c, m, h, t, 0x607F);
}
bool CGatewayDrive3ToLirak3::GetMaxProfileVelocity(CCommandRoot* c, CDeviceCommandSetManager* m, DWORD h,
                                                   std::int32_t t) {
  return Read32(c, m, h, t, 0x607F);
}
bool CGatewayDrive3ToLirak3::SetMaxAcceleration(CCommandRoot* c, CDeviceCommandSetManager* m, DWORD h, std::int32_t t) {
  return Write32(c, m, h, t, 0x60C5);
}
bool CGatewayDrive3ToLirak3::GetMaxAcceleration(CCommandRoot* c, CDeviceCommandSetManager* m, DWORD h, std::int32_t t) {
  return Read32(c, m, h, t, 0x60C5);
}

bool CGatewayDrive3ToLirak3::SetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool result = WriteObject8(address, 0x608C, 0, Parameter<BYTE>(*command, 0), &error) &&
                      WriteObject8(address, 0x608B, 0, Parameter<BYTE>(*command, 1), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::GetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  BYTE dimension = 0;
  BYTE notation = 0;
  const bool first = ReadObject8(address, 0x608C, 0, &dimension, &error);
  const bool result = first && ReadObject8(address, 0x608B, 0, &notation, &error);
  command->SetStatus(result, &error);
  Return<BYTE>(*command, 0, first ? dimension : 0);
  Return<BYTE>(*command, 1, result ? notation : 0);
  return result;
}
