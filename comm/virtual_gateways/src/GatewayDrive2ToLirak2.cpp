#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;
using korvel::comm::drive2::SizedBuffer;

namespace {

constexpr WORD kVersionObject = 0x2003;
constexpr WORD kIdentityObject = 0x1018;
constexpr WORD kNodeIdObject = 0x2000;

}  // namespace

CGatewayDrive2ToLirak2::CGatewayDrive2ToLirak2() = default;

CGatewayDrive2ToLirak2::~CGatewayDrive2ToLirak2() = default;

std::span<const CGatewayDrive2ToLirak2::Row> CGatewayDrive2ToLirak2::DispatchTable() {
  using Self = CGatewayDrive2ToLirak2;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kVcsResetDevice, &Self::ResetDevice},
      {kVcsClearDeviceErrors, &Self::ClearDeviceErrors},
      {kVcsGetNbOfDeviceErrors, &Self::GetNbOfDeviceErrors},
      {kVcsGetDeviceErrorCode, &Self::GetDeviceErrorCode},
      {kVcsGotoSafeState, &Self::SetDisableState},
      {kVcsWaitForDeviceRestart, &Self::WaitForReboot},
      {kVcsGetVersion, &Self::GetVersion},
      {kVcsGetDeviceType, &Self::Bound<&Self::Read32, 0x1000, 0>},
      {kVcsStoreParameters, &Self::Bound<&Self::StoreOrRestore, 0>},
      {kVcsRestoreParameters, &Self::Bound<&Self::StoreOrRestore, 1>},
      {kVcsRestoreFactoryParameters, &Self::Bound<&Self::StoreOrRestore, 2>},
      {kVcsGetObject, &Self::GetObject},
      {kVcsSetObject, &Self::SetObject},
      {kVcsRestore, &Self::Bound<&Self::StoreOrRestore, 1>},
      {kVcsStore, &Self::Bound<&Self::StoreOrRestore, 0>},
      {kVcsRestoreFactory, &Self::Bound<&Self::StoreOrRestore, 2>},
      {kVcsRequestCANFrame, &Self::RequestCANFrame},
      {kVcsSendCANFrame, &Self::SendCANFrame},
      {kVcsReadCANFrame, &Self::ReadCANFrame},
      {kVcsSendNMTService, &Self::SendNMTService},
      {kVcsSendLSSFrame, &Self::SendLSSFrame},
      {kVcsReadLSSFrame, &Self::ReadLSSFrame},
      {kVcsSetRecorderParameter, &Self::WriteObjects},
      {kVcsGetRecorderParameter, &Self::ReadObjects},
      {kVcsEnableTrigger, &Self::EnableTrigger},
      {kVcsDisableAllTrigger, &Self::DisableAllTrigger},
      {kVcsActivateChannel, &Self::ActivateChannel},
      {kVcsDeactivateAllChannels, &Self::DeactivateAllChannels},
      {kVcsStartRecorder, &Self::Bound<&Self::WriteWord, kRecorderControl, 1>},
      {kVcsStopRecorder, &Self::Bound<&Self::WriteWord, kRecorderControl, 0>},
      {kVcsForceTrigger, &Self::Bound<&Self::WriteWord, kRecorderControl, 2>},
      {kVcsIsRecorderRunning, &Self::Bound<&Self::RecorderStatusBit, 0x0001>},
      {kVcsIsRecorderTriggered, &Self::Bound<&Self::RecorderStatusBit, 0x0002>},
      {kVcsReadChannelVectorSize, &Self::ReadChannelVectorSize},
      {kVcsReadDataBuffer, &Self::ReadDataBuffer},
      {kVcsScanReadVendorId, &Self::Bound<&Self::Read32, kIdentityObject, 1>},
      {kVcsScanReadDeviceType, &Self::Bound<&Self::Read32, 0x1000, 0>},
      {kVcsScanReadDeviceName, &Self::ReadDeviceName},
      {kVcsScanReadProductCode, &Self::Bound<&Self::Read32, kIdentityObject, 2>},
      {kVcsScanReadRevisionNumber, &Self::Bound<&Self::Read32, kIdentityObject, 3>},
      {kVcsScanReadSerialNumber, &Self::Bound<&Self::Read32, kIdentityObject, 4>},
      {kVcsScanReadNodeId, &Self::ReadNodeId},
      {kVcsScanWriteNodeId, &Self::WriteNodeId},
      {kVcsScanReadTransferRate, &Self::ReadTransferRate},
      {kVcsScanWriteTransferRate, &Self::WriteTransferRate},
      {kVcsScanStore, &Self::Bound<&Self::StoreOrRestore, 0>},
      {kVcsScanResetDevice, &Self::ResetDeviceOfScan},
      {kVcsScanWaitForReboot, &Self::WaitForReboot},
      {kVcsDrive2SetPositionRegulatorGain, &Self::WriteObjects},
      {kVcsDrive2GetPositionRegulatorGain, &Self::ReadObjects},
      {kVcsDrive2SetPositionRegulatorFeedForward, &Self::WriteObjects},
      {kVcsDrive2GetPositionRegulatorFeedForward, &Self::ReadObjects},
      {kVcsDrive2SetVelocityRegulatorGain, &Self::WriteObjects},
      {kVcsDrive2GetVelocityRegulatorGain, &Self::ReadObjects},
      {kVcsDrive2SetVelocityRegulatorFeedForward, &Self::WriteObjects},
      {kVcsDrive2GetVelocityRegulatorFeedForward, &Self::ReadObjects},
      {kVcsDrive2SetCurrentRegulatorGain, &Self::WriteObjects},
      {kVcsDrive2GetCurrentRegulatorGain, &Self::ReadObjects},
      {kVcsDrive2SetMaxFollowingError, &Self::WriteObjects},
      {kVcsDrive2GetMaxFollowingError, &Self::ReadObjects},
      {kVcsDrive2SetMaxProfileVelocity, &Self::WriteObjects},
      {kVcsDrive2GetMaxProfileVelocity, &Self::ReadObjects},
      {kVcsDrive2SetMaxAcceleration, &Self::WriteObjects},
      {kVcsDrive2GetMaxAcceleration, &Self::ReadObjects},
      {kVcsDrive2SetVelocityUnits, &Self::WriteObjects},
      {kVcsDrive2GetVelocityUnits, &Self::ReadObjects},
      {kVcsDrive2GetMotorParameter, &Self::ReadObjects},
      {kVcsDrive2SetMotorParameter, &Self::WriteObjects},
      {kVcsDrive2SetMotorType, &Self::WriteObjects},
      {kVcsDrive2GetMotorType, &Self::ReadObjects},
      {kVcsDrive2SetDcMotorParameter, &Self::WriteObjects},
      {kVcsDrive2GetDcMotorParameter, &Self::ReadObjects},
      {kVcsDrive2SetEcMotorParameter, &Self::WriteObjects},
      {kVcsDrive2GetEcMotorParameter, &Self::ReadObjects},
      {kVcsDrive2SetEncoderParameter, &Self::WriteObjects},
      {kVcsDrive2GetEncoderParameter, &Self::ReadObjects},
      {kVcsDrive2SetSensorType, &Self::WriteObjects},
      {kVcsDrive2GetSensorType, &Self::ReadObjects},
      {kVcsDrive2SetIncEncoderParameter, &Self::SetIncEncoderParameter},
      {kVcsDrive2GetIncEncoderParameter, &Self::GetIncEncoderParameter},
      {kVcsDrive2SetEncoderPolarity, &Self::SetEncoderPolarity},  // SetEncoderParameter
      {kVcsDrive2GetEncoderPolarity, &Self::GetEncoderPolarity},  // GetEncoderParameter
      {kVcsDrive2SetSsiAbsEncoderParameter, &Self::SetSsiAbsEncoderParameter},
      {kVcsDrive2GetSsiAbsEncoderParameter, &Self::GetSsiAbsEncoderParameter},
      {kVcsDrive2GetCurrentMust, &Self::ReadObjects},
      {kVcsDrive2SetCurrentMust, &Self::WriteObjects},
      {kVcsDrive2ActivateAnalogCurrentSetpoint, &Self::Bound<&Self::ActivateAnalogSetpoint, 0, 0x2301, 2>},
      {kVcsDrive2DeactivateAnalogCurrentSetpoint, &Self::DeactivateAnalogSetpoint},
      {kVcsDrive2EnableAnalogCurrentSetpoint, &Self::RunSequence},
      {kVcsDrive2DisableAnalogCurrentSetpoint, &Self::RunSequence},
      {kVcsDrive2FindHome, &Self::FindHome},
      {kVcsDrive2GetHomingParameter, &Self::GetHomingParameter},
      {kVcsDrive2SetHomingParameter, &Self::WriteObjects},
      {kVcsDrive2StopHoming, &Self::RunSequence},
      {kVcsDrive2DefinePosition, &Self::WriteObjects},
      {kVcsDrive2GetHomingState, &Self::RunSequence},
      {kVcsDrive2DigitalInputConfiguration, &Self::DigitalInputConfiguration},
      {kVcsDrive2DigitalOutputConfiguration, &Self::DigitalOutputConfiguration},
      {kVcsDrive2AnalogInputConfiguration, &Self::AnalogInputConfiguration},
      {kVcsDrive2GetAllDigitalInputs, &Self::ReadObjects},
      {kVcsDrive2GetAllDigitalOutputs, &Self::ReadObjects},
      {kVcsDrive2GetAnalogInput, &Self::GetAnalogInput},
      {kVcsDrive2SetAllDigitalOutputs, &Self::WriteObjects},
      {kVcsDrive2SetAnalogOutput, &Self::SetAnalogOutput},
      {kVcsDrive2SetPositionCompareParameter, &Self::SetPositionCompareParameter},
      {kVcsDrive2GetPositionCompareParameter, &Self::GetPositionCompareParameter},
      {kVcsDrive2ActivatePositionCompare, &Self::ActivatePositionCompare},
      {kVcsDrive2DeactivatePositionCompare, &Self::DeactivatePositionCompare},
      {kVcsDrive2EnablePositionCompare, &Self::Bound<&Self::SwitchPositionCompare, true>},
      {kVcsDrive2DisablePositionCompare, &Self::Bound<&Self::SwitchPositionCompare, false>},
      {kVcsDrive2SetPositionCompareReferencePosition, &Self::WriteObjects},
      {kVcsDrive2SetPositionMarkerParameter, &Self::SetPositionMarkerParameter},
      {kVcsDrive2GetPositionMarkerParameter, &Self::ReadObjects},
      {kVcsDrive2ActivatePositionMarker, &Self::ActivatePositionMarker},
      {kVcsDrive2DeactivatePositionMarker, &Self::DeactivatePositionMarker},
      {kVcsDrive2ReadPositionMarkerCounter, &Self::ReadObjects},
      {kVcsDrive2ReadPositionMarkerCapturedPosition, &Self::ReadPositionMarkerCapturedPosition},
      {kVcsDrive2ResetPositionMarkerCounter, &Self::ResetPositionMarkerCounter},
      {kVcsDrive2GetCurrentIs, &Self::ReadObjects},
      {kVcsDrive2GetMovementState, &Self::RunSequence},
      {kVcsDrive2GetPositionIs, &Self::ReadObjects},
      {kVcsDrive2GetVelocityIs, &Self::ReadObjects},
      {kVcsDrive2GetVelocityIsAveraged, &Self::ReadObjects},
      {kVcsDrive2GetCurrentIsAveraged, &Self::ReadObjects},
      {kVcsDrive2GetPositionMust, &Self::ReadObjects},
      {kVcsDrive2SetPositionMust, &Self::WriteObjects},
      {kVcsDrive2ActivateAnalogPositionSetpoint, &Self::Bound<&Self::ActivateAnalogSetpoint, 2, 0x2303, 4>},
      {kVcsDrive2DeactivateAnalogPositionSetpoint, &Self::DeactivateAnalogSetpoint},
      {kVcsDrive2EnableAnalogPositionSetpoint, &Self::RunSequence},
      {kVcsDrive2DisableAnalogPositionSetpoint, &Self::RunSequence},
      {kVcsDrive2GetPositionProfile, &Self::ReadObjects},
      {kVcsDrive2GetTargetPosition, &Self::ReadObjects},
      {kVcsDrive2HaltPositionMovement, &Self::HaltMovement},
      {kVcsDrive2MoveToPosition, &Self::MoveToPosition},
      {kVcsDrive2SetPositionProfile, &Self::WriteObjects},
      {kVcsDrive2EnablePositionWindow, &Self::WriteObjects},
      {kVcsDrive2DisablePositionWindow, &Self::RunSequence},
      {kVcsDrive2GetTargetVelocity, &Self::ReadObjects},
      {kVcsDrive2GetVelocityProfile, &Self::ReadObjects},
      {kVcsDrive2HaltVelocityMovement, &Self::HaltMovement},
      {kVcsDrive2MoveWithVelocity, &Self::RunSequence},
      {kVcsDrive2SetVelocityProfile, &Self::WriteObjects},
      {kVcsDrive2EnableVelocityWindow, &Self::WriteObjects},
      {kVcsDrive2DisableVelocityWindow, &Self::RunSequence},
      {kVcsDrive2SetIpmBufferParameter, &Self::WriteObjects},
      {kVcsDrive2GetIpmBufferParameter, &Self::ReadObjects},
      {kVcsDrive2ClearIpmBuffer, &Self::ClearIpmBuffer},
      {kVcsDrive2GetFreeIpmBufferSize, &Self::ReadObjects},
      {kVcsDrive2AddPvtValueToIpmBuffer, &Self::AddPvtValueToIpmBuffer},
      {kVcsDrive2StartIpmTrajectory, &Self::StartIpmTrajectory},
      {kVcsDrive2StopIpmTrajectory, &Self::StopIpmTrajectory},
      {kVcsDrive2GetIpmStatus, &Self::GetIpmStatus},
      {kVcsDrive2SetMasterEncoderParameter, &Self::WriteObjects},
      {kVcsDrive2GetMasterEncoderParameter, &Self::ReadObjects},
      {kVcsDrive2SetStepDirectionParameter, &Self::WriteObjects},
      {kVcsDrive2GetStepDirectionParameter, &Self::ReadObjects},
      {kVcsDrive2ClearFault, &Self::ClearFault},
      {kVcsDrive2GetDisableState, &Self::Bound<&Self::StateQuery, 0x4F, 0x40>},
      {kVcsDrive2GetEnableState, &Self::Bound<&Self::StateQuery, 0x6F, 0x27>},
      {kVcsDrive2GetFaultState, &Self::Bound<&Self::StateQuery, 0x4F, 0x08>},
      {kVcsDrive2GetOperationMode, &Self::GetOperationMode},
      {kVcsDrive2GetQuickStopState, &Self::Bound<&Self::StateQuery, 0x6F, 0x07>},
      {kVcsDrive2SetDisableState, &Self::SetDisableState},
      {kVcsDrive2SetEnableState, &Self::SetEnableState},
      {kVcsDrive2SetOperationMode, &Self::SetOperationMode},
      {kVcsDrive2SetQuickStopState, &Self::SetQuickStopState},
      {kVcsDrive2GetVelocityMust, &Self::ReadObjects},
      {kVcsDrive2SetVelocityMust, &Self::WriteObjects},
      {kVcsDrive2ActivateAnalogVelocitySetpoint, &Self::Bound<&Self::ActivateAnalogSetpoint, 1, 0x2302, 4>},
      {kVcsDrive2DeactivateAnalogVelocitySetpoint, &Self::DeactivateAnalogSetpoint},
      {kVcsDrive2EnableAnalogVelocitySetpoint, &Self::RunSequence},
      {kVcsDrive2DisableAnalogVelocitySetpoint, &Self::RunSequence},
      {kVcsDrive2GetBaseSectorVersion, &Self::GetBaseSectorVersion},
      {kVcsDrive2GetSerialNumber, &Self::GetSerialNumber},
  });
  return kTable.Rows();
}

bool CGatewayDrive2ToLirak2::Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{manager, deviceHandle, transactionHandle, 0};
  return GetNodeId(command, manager, deviceHandle, &address->nodeId, error);
}

bool CGatewayDrive2ToLirak2::Reset(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle, bool wait) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = manager != nullptr &&
                      Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      CGatewayVCStoLirak2::ResetDevice(address, wait, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  return command != nullptr &&
         Reset(command, manager, deviceHandle, transactionHandle, FromBytes<DWORD>(GetBytes(*command, 0)) != 0);
}

bool CGatewayDrive2ToLirak2::ResetDeviceOfScan(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  // The broadcast flag (parameter 0) is not used: the reset goes to the node.
  return command != nullptr &&
         Reset(command, manager, deviceHandle, transactionHandle, FromBytes<DWORD>(GetBytes(*command, 1)) != 0);
}

bool CGatewayDrive2ToLirak2::WaitForReboot(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WaitForDeviceReady(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  // Hardware, software, application number, application version: sub-indices 2, 1, 3, 4 in that order.
  constexpr BYTE kOrder[] = {2, 1, 3, 4};
  std::array<WORD, 4> words{};
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (std::size_t i = 0; i < words.size() && result; ++i) {
    WORD value = 0;
    result = ReadObject16(address, kVersionObject, kOrder[i], &value, &error);
    if (result) words[i] = value;
  }
  command->SetStatus(result, &error);
  for (std::uint32_t i = 0; i < words.size(); ++i) StoreReturnNumber<WORD>(*command, i, words[i]);
  return result;
}

bool CGatewayDrive2ToLirak2::Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, WORD index, BYTE subIndex) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  DWORD value = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject32(address, index, subIndex, &value, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? value : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  CStdStr<WCHAR> name;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject1008Text(address, &name, &error);
  if (!result) name.clear();
  command->SetStatus(result, &error);
  command->SetReturnParameterText(name);
  return result;
}

bool CGatewayDrive2ToLirak2::ReadNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  BYTE node = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject8(address, kNodeIdObject, 0, &node, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? node : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::WriteNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const BYTE node = static_cast<BYTE>(FromBytes<DWORD>(GetBytes(*command, 0)));
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject8(address, kNodeIdObject, 0, node, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetBaseSectorVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD value = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject16(address, kVersionObject, 5, &value, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<WORD>(*command, 0, result ? value : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::array<BYTE, 8> bytes{};
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject2004(address, &bytes, &error);
  std::uint64_t serial = 0;
  for (std::size_t i = 0; result && i < bytes.size(); ++i) serial |= std::uint64_t{bytes[i]} << (8 * i);
  command->SetStatus(result, &error);
  StoreReturnNumber<std::uint64_t>(*command, 0, serial);
  return result;
}

bool CGatewayDrive2ToLirak2::StoreOrRestore(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle, int which) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = manager != nullptr && Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  if (result) {
    if (which == 0) {
      result = StoreParameters(address, &error);
    } else if (which == 1) {
      result = RestoreDefaultParameters(address, &error);
    } else {
      result = RestoreFactoryParameters(address, &error);
    }
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = FromBytes<WORD>(GetBytes(*command, 0));
  const BYTE subIndex = FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 2));
  std::vector<BYTE> buffer;
  DWORD read = 0;
  bool located = false;
  bool result = false;
  Address address;
  if (!SizedBuffer(count, &buffer)) {
    Fail(&error, kErrorBadParameter);
  } else {
    located = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
    result = located && ReadObjectData(address, index, subIndex, buffer.data(), count, &read, &error);
  }
  command->SetStatus(result, &error);
  // The data is the asked length (its unread tail zero) once the device was addressed, else empty.
  if (!located) buffer.clear();
  SetReturnBytes(*command, 0, buffer);
  StoreReturnNumber<DWORD>(*command, 1, read);
  return result;
}

bool CGatewayDrive2ToLirak2::SetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = FromBytes<WORD>(GetBytes(*command, 0));
  const BYTE subIndex = FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 3));
  std::vector<BYTE> buffer;
  DWORD written = 0;
  bool result = false;
  if (!SizedBuffer(count, &buffer)) {
    Fail(&error, kErrorBadParameter);
  } else {
    // At most the asked count of the data; a shorter data leaves the rest zero.
    CopyFront(GetBytes(*command, 2), buffer);
    Address address;
    result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
             WriteObject(count, address, index, subIndex, buffer.data(), &written, &error);
  }
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, written);
  return result;
}
