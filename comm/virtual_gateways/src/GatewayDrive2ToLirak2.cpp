#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "GatewayParameters.h"
#include "NodeCommandSteps.h"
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
using korvel::comm::node_command::OnNode;

namespace {

constexpr WORD kVersionObject = 0x2003;
constexpr WORD kIdentityObject = 0x1018;
constexpr WORD kNodeIdObject = 0x2000;

}  // namespace

std::span<const CGatewayDrive2ToLirak2::Row> CGatewayDrive2ToLirak2::DispatchTable() {
  using Self = CGatewayDrive2ToLirak2;
  static constexpr auto kHead = std::to_array<Row>({
      {kVcsResetDevice, &Self::Bound<&node_command::Reset<Self>, 0U>},
      {kVcsClearDeviceErrors, &Self::ClearDeviceErrors},
      {kVcsGetNbOfDeviceErrors, &Self::GetNbOfDeviceErrors},
      {kVcsGetDeviceErrorCode, &Self::GetDeviceErrorCode},
      {kVcsGotoSafeState, &Self::SetDisableState},
      {kVcsWaitForDeviceRestart, &Self::Bound<&node_command::WaitForReboot<Self>>},
      {kVcsGetVersion, &Self::Bound<&node_command::GetVersion<Self>, kVersionObject>},
      {kVcsGetDeviceType, &Self::Bound<&Self::Read32, 0x1000, 0>},
  });
  static constexpr auto kFramesAndScan = std::to_array<Row>({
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
      {kVcsScanReadDeviceName, &Self::Bound<&node_command::ReadDeviceName<Self>>},
      {kVcsScanReadProductCode, &Self::Bound<&Self::Read32, kIdentityObject, 2>},
      {kVcsScanReadRevisionNumber, &Self::Bound<&Self::Read32, kIdentityObject, 3>},
      {kVcsScanReadSerialNumber, &Self::Bound<&Self::Read32, kIdentityObject, 4>},
      {kVcsScanReadNodeId, &Self::ReadNodeId},
  });
  static constexpr auto kOwn = std::to_array<Row>({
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
  // Its own rows with the shared ones of NodeCommandSteps.h between them, in ascending order.
  static constexpr auto kTable = DispatchTableOf(
      JoinRows(JoinRows(JoinRows(JoinRows(kHead, node_command::NodeServiceRows<Self, 2>()), kFramesAndScan),
                        node_command::NodeScanRows<Self>()),
               kOwn));
  return kTable.Rows();
}

bool CGatewayDrive2ToLirak2::Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{manager, deviceHandle, transactionHandle, 0};
  return GetNodeId(command, manager, deviceHandle, &address->nodeId, error);
}

bool CGatewayDrive2ToLirak2::Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, WORD index, BYTE subIndex) {
  DWORD value = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject32(address, index, subIndex, &value, error); },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? value : 0); });
}

bool CGatewayDrive2ToLirak2::ReadNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  BYTE node = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject8(address, kNodeIdObject, 0, &node, error); },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? node : 0); });
}

bool CGatewayDrive2ToLirak2::WriteNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const BYTE node = static_cast<BYTE>(FromBytes<DWORD>(GetBytes(*command, 0)));
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return WriteObject8(address, kNodeIdObject, 0, node, error); });
}

bool CGatewayDrive2ToLirak2::GetBaseSectorVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  WORD value = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) {
        return ReadObject16(address, kVersionObject, 5, &value, error);
      },
      [&](bool result) { StoreReturnNumber<WORD>(*command, 0, result ? value : 0); });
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
