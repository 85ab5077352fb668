/*
 * Carries out the commands of a DRIVE 3 on a Lirak 3 device through its object dictionary, its
 * EtherCAT registers and its slave information memory. DispatchTable pairs command ids with
 * handlers: member functions, fixed step lists, or general methods bound to constants. A handler
 * decodes the command's parameters, addresses the device with node 0, calls the inherited object
 * services, and then writes status and return values into the command. The handlers with bodies
 * here keep their working data in locals, so what carries over between two commands is the state
 * of the device. That makes the order of calls matter for fault reset, enabling and quick stop.
 */
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

#include "Cia402.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "Cia402MotionLists.h"
#include "Drive3Steps.h"
#include "EtherCatGatewaySteps.h"
#include "GatewayParameters.h"
#include "Lirak3GatewayRows.h"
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
using korvel::comm::gateway_parameters::SizedBuffer;

namespace {

// Sub-indices 1 to 4 hold software, hardware, application number and application version. The
// table reads sub-index 5 for the base sector version.
constexpr WORD kVersionObject = 0x2003;

}  // namespace

// Builds the table from command id to handler at compile time and returns a view of it. A new
// command needs a row here; if its handler differs from an existing one only in constants, binding
// those in the row avoids another method.
std::span<const CGatewayDrive3ToLirak3::Row> CGatewayDrive3ToLirak3::DispatchTable() {
  using Self = CGatewayDrive3ToLirak3;
  // Every command of the DRIVE 3 vocabulary and the scanning, register and state machine commands
  // built by id. Rows without a handler belong to command families this gateway does not carry yet.
  static constexpr auto kHead = std::to_array<Row>({
      {kVcsResetDevice, &Self::ResetDevice},
  });
  // Kept apart from the other rows because the shared error rows are joined in before this block
  // and the shared store and object rows after it.
  static constexpr auto kIdentity = std::to_array<Row>({
      {kVcsWaitForDeviceRestart, &Self::WaitForDeviceRestart},
      {kVcsGetVersion, &Self::GetVersion},
      {kVcsGetDeviceType, &Self::Bound<&ethercat_gateway::GetDeviceType<Self>>},
  });
  // Bound<handler, constants> turns a general method into a row by fixing its trailing arguments.
  // The row for the application number binds 3 and 10, so ReadVersionWord runs with subIndex 3 and
  // siiWord 10. kList does the same for a list of object steps. Some ids share a handler on
  // purpose: master encoder and step/direction use one pair of methods, the three analog setpoints
  // one deactivation, and position halt, velocity halt and trajectory stop one halt list. A change
  // to such a handler changes all its commands.
  static constexpr auto kOwn = std::to_array<Row>({
      {kVcsSetRecorderParameter, drive3::kList<lirak_lists::recorder::kSetRecorderParameter>},
      {kVcsGetRecorderParameter, drive3::kList<lirak_lists::recorder::kGetRecorderParameter>},
      {kVcsEnableTrigger, &Self::EnableTrigger},
      {kVcsDisableAllTrigger, drive3::kList<lirak_lists::recorder::kDisableAllTrigger>},
      {kVcsActivateChannel, drive3::kList<lirak_lists::recorder::kActivateChannel>},
      {kVcsDeactivateAllChannels, drive3::kList<lirak_lists::recorder::kDeactivateAllChannels>},
      {kVcsStartRecorder, drive3::kList<lirak_lists::recorder::kStartRecorder>},
      {kVcsStopRecorder, drive3::kList<drive3::lists::kStopRecorder>},
      {kVcsForceTrigger, drive3::kList<lirak_lists::recorder::kForceTrigger>},
      {kVcsIsRecorderRunning, drive3::kList<lirak_lists::recorder::kIsRecorderRunning>},
      {kVcsIsRecorderTriggered, drive3::kList<lirak_lists::recorder::kIsRecorderTriggered>},
      {kVcsReadChannelVectorSize, &Self::ReadChannelVectorSize},
      {kVcsReadDataBuffer, &Self::ReadDataBuffer},
      {kVcsScanReadVendorId, &Self::Bound<&ethercat_gateway::ReadIdentity<Self>, BYTE{1}, DWORD{8}>},
      {kVcsScanReadDeviceType, &Self::Bound<&ethercat_gateway::ReadDeviceType<Self>>},
      {kVcsScanReadDeviceName, &Self::Bound<&ethercat_gateway::ReadDeviceName<Self>>},
      {kVcsScanReadProductCode, &Self::Bound<&ethercat_gateway::ReadIdentity<Self>, BYTE{2}, DWORD{10}>},
      {kVcsScanReadRevisionNumber, &Self::Bound<&ethercat_gateway::ReadIdentity<Self>, BYTE{3}, DWORD{12}>},
      {kVcsScanReadSerialNumber, &Self::Bound<&ethercat_gateway::ReadIdentity<Self>, BYTE{4}, DWORD{14}>},
      {kVcsScanReadStationAddress, &Self::Bound<&ethercat_gateway::ReadStationAddress<Self>>},
      {kVcsScanWriteStationAddress, &Self::Bound<&ethercat_gateway::WriteStationAddress<Self>>},
      {kVcsEcatReadRegister, &Self::Bound<&ethercat_gateway::ReadRegister<Self>>},
      {kVcsEcatWriteRegister, &Self::Bound<&ethercat_gateway::WriteRegister<Self>>},
      {kVcsEcatInitEsm, &Self::Bound<&ethercat_gateway::InitEsm<Self>>},
      {kVcsEcatChangeEsmState, &Self::Bound<&ethercat_gateway::ChangeEsmState<Self>>},
      {kVcsEcatReadAlStatus, &Self::Bound<&Self::ReadAlRegister, ethercat_gateway::kAlStatusRegister>},
      {kVcsEcatReadAlStatusCode, &Self::Bound<&Self::ReadAlRegister, ethercat_gateway::kAlStatusCodeRegister>},
      {kVcsEcatReadSoftwareVersion, &Self::Bound<&Self::ReadVersionWord, BYTE{1}, DWORD{13}>},
      {kVcsEcatReadHardwareVersion, &Self::Bound<&Self::ReadVersionWord, BYTE{2}, DWORD{11}>},
      {kVcsEcatReadApplicationNumber, &Self::Bound<&Self::ReadVersionWord, BYTE{3}, DWORD{10}>},
      {kVcsEcatReadApplicationVersion, &Self::Bound<&Self::ReadVersionWord, BYTE{4}, DWORD{12}>},
      {kVcsDrive2SetPositionRegulatorGain, drive3::kList<drive3::lists::kSetPositionRegulatorGain>},
      {kVcsDrive2GetPositionRegulatorGain, drive3::kList<drive3::lists::kGetPositionRegulatorGain>},
      {kVcsDrive2SetPositionRegulatorFeedForward, drive3::kList<drive3::lists::kSetPositionRegulatorFeedForward>},
      {kVcsDrive2GetPositionRegulatorFeedForward, drive3::kList<drive3::lists::kGetPositionRegulatorFeedForward>},
      {kVcsDrive2SetVelocityRegulatorGain, drive3::kList<drive3::lists::kSetVelocityRegulatorGain>},
      {kVcsDrive2GetVelocityRegulatorGain, drive3::kList<drive3::lists::kGetVelocityRegulatorGain>},
      {kVcsDrive2SetVelocityRegulatorFeedForward, drive3::kList<drive3::lists::kSetVelocityRegulatorFeedForward>},
      {kVcsDrive2GetVelocityRegulatorFeedForward, drive3::kList<drive3::lists::kGetVelocityRegulatorFeedForward>},
      {kVcsDrive2SetCurrentRegulatorGain, drive3::kList<drive3::lists::kSetCurrentRegulatorGain>},
      {kVcsDrive2GetCurrentRegulatorGain, drive3::kList<drive3::lists::kGetCurrentRegulatorGain>},
      {kVcsDrive2SetMaxFollowingError, &Self::Bound<&Self::Write32, 0x6065>},
      {kVcsDrive2GetMaxFollowingError, &Self::Bound<&Self::ReadNumber<DWORD>, 0x6065, 0>},
      {kVcsDrive2SetMaxProfileVelocity, &Self::Bound<&Self::Write32, 0x607F>},
      {kVcsDrive2GetMaxProfileVelocity, &Self::Bound<&Self::ReadNumber<DWORD>, 0x607F, 0>},
      {kVcsDrive2SetMaxAcceleration, &Self::Bound<&Self::Write32, 0x60C5>},
      {kVcsDrive2GetMaxAcceleration, &Self::Bound<&Self::ReadNumber<DWORD>, 0x60C5, 0>},
      {kVcsDrive2SetVelocityUnits, &Self::SetVelocityUnits},
      {kVcsDrive2GetVelocityUnits, &Self::GetVelocityUnits},
      {kVcsDrive2GetMotorParameter, drive3::kList<drive3::lists::kGetMotorParameter>},
      {kVcsDrive2SetMotorParameter, drive3::kList<drive3::lists::kSetMotorParameter>},
      {kVcsDrive2SetMotorType, drive3::kList<drive3::lists::kSetMotorType>},
      {kVcsDrive2GetMotorType, drive3::kList<drive3::lists::kGetMotorType>},
      {kVcsDrive2SetDcMotorParameter, drive3::kList<drive3::lists::kSetDcMotorParameter>},
      {kVcsDrive2GetDcMotorParameter, drive3::kList<drive3::lists::kGetDcMotorParameter>},
      {kVcsDrive2SetEcMotorParameter, drive3::kList<drive3::lists::kSetEcMotorParameter>},
      {kVcsDrive2GetEcMotorParameter, drive3::kList<drive3::lists::kGetEcMotorParameter>},
      {kVcsDrive2SetEncoderParameter, drive3::kList<drive3::lists::kSetEncoderParameter>},
      {kVcsDrive2GetEncoderParameter, drive3::kList<drive3::lists::kGetEncoderParameter>},
      {kVcsDrive2SetSensorType, drive3::kList<drive3::lists::kSetSensorType>},
      {kVcsDrive2GetSensorType, drive3::kList<drive3::lists::kGetSensorType>},
      {kVcsDrive2SetIncEncoderParameter, drive3::kList<drive3::lists::kSetIncEncoderParameter>},
      {kVcsDrive2GetIncEncoderParameter, drive3::kList<drive3::lists::kGetIncEncoderParameter>},
      {kVcsDrive2SetEncoderPolarity, drive3::kList<drive3::lists::kSetEncoderPolarity>},  // SetEncoderParameter
      {kVcsDrive2GetEncoderPolarity, drive3::kList<drive3::lists::kGetEncoderPolarity>},  // GetEncoderParameter
      {kVcsDrive2SetSsiAbsEncoderParameter, drive3::kList<drive3::lists::kSetSsiAbsEncoderParameter>},
      {kVcsDrive2GetSsiAbsEncoderParameter, drive3::kList<drive3::lists::kGetSsiAbsEncoderParameter>},
      {kVcsDrive2GetCurrentMust, drive3::kList<cia402_lists::kGetCurrentMust>},
      {kVcsDrive2SetCurrentMust, drive3::kList<cia402_lists::kSetCurrentMust>},
      {kVcsDrive2ActivateAnalogCurrentSetpoint, &Self::Bound<&Self::ActivateAnalogSetpoint, 0, 0x2301, 2>},
      {kVcsDrive2DeactivateAnalogCurrentSetpoint, &Self::DeactivateAnalogSetpoint},
      {kVcsDrive2EnableAnalogCurrentSetpoint, &Self::EnableAnalogCurrentSetpoint},
      {kVcsDrive2DisableAnalogCurrentSetpoint, &Self::DisableAnalogCurrentSetpoint},
      {kVcsDrive2FindHome, drive3::kList<cia402_lists::kFindHome>},
      {kVcsDrive2GetHomingParameter, &Self::GetHomingParameter},
      {kVcsDrive2SetHomingParameter, &Self::SetHomingParameter},
      {kVcsDrive2StopHoming, &Self::StopHoming},
      {kVcsDrive2DefinePosition, &Self::DefinePosition},
      {kVcsDrive2DigitalInputConfiguration, &Self::DigitalInputConfiguration},
      {kVcsDrive2DigitalOutputConfiguration, &Self::DigitalOutputConfiguration},
      {kVcsDrive2AnalogInputConfiguration, &Self::AnalogInputConfiguration},
      {kVcsDrive2GetAllDigitalInputs, &Self::GetAllDigitalInputs},
      {kVcsDrive2GetAllDigitalOutputs, &Self::GetAllDigitalOutputs},
      {kVcsDrive2GetAnalogInput, &Self::GetAnalogInput},
      {kVcsDrive2SetAllDigitalOutputs, &Self::SetAllDigitalOutputs},
      {kVcsDrive2SetAnalogOutput, &Self::SetAnalogOutput},
      {kVcsDrive2SetPositionCompareParameter, &Self::SetPositionCompareParameter},
      {kVcsDrive2GetPositionCompareParameter, &Self::GetPositionCompareParameter},
      {kVcsDrive2ActivatePositionCompare, &Self::ActivatePositionCompare},
      {kVcsDrive2DeactivatePositionCompare, &Self::DeactivatePositionCompare},
      {kVcsDrive2EnablePositionCompare, &Self::EnablePositionCompare},
      {kVcsDrive2DisablePositionCompare, &Self::DisablePositionCompare},
      {kVcsDrive2SetPositionCompareReferencePosition, &Self::SetPositionCompareReferencePosition},
      {kVcsDrive2SetPositionMarkerParameter, &Self::SetPositionMarkerParameter},
      {kVcsDrive2GetPositionMarkerParameter, &Self::GetPositionMarkerParameter},
      {kVcsDrive2ActivatePositionMarker, &Self::ActivatePositionMarker},
      {kVcsDrive2DeactivatePositionMarker, &Self::DeactivatePositionMarker},
      {kVcsDrive2ReadPositionMarkerCounter, &Self::ReadPositionMarkerCounter},
      {kVcsDrive2ReadPositionMarkerCapturedPosition, &Self::ReadPositionMarkerCapturedPosition},
      {kVcsDrive2ResetPositionMarkerCounter, &Self::ResetPositionMarkerCounter},
      {kVcsDrive2GetCurrentIs, drive3::kList<cia402_lists::kGetCurrentIs>},
      {kVcsDrive2GetMovementState, &Self::GetMovementState},
      {kVcsDrive2GetPositionIs, drive3::kList<cia402_lists::kGetPositionIs>},
      {kVcsDrive2GetVelocityIs, drive3::kList<cia402_lists::kGetVelocityIs>},
      {kVcsDrive2GetPositionMust, drive3::kList<cia402_lists::kGetPositionMust>},
      {kVcsDrive2SetPositionMust, drive3::kList<cia402_lists::kSetPositionMust>},
      {kVcsDrive2ActivateAnalogPositionSetpoint, &Self::Bound<&Self::ActivateAnalogSetpoint, 2, 0x2303, 4>},
      {kVcsDrive2DeactivateAnalogPositionSetpoint, &Self::DeactivateAnalogSetpoint},
      {kVcsDrive2EnableAnalogPositionSetpoint, &Self::EnableAnalogPositionSetpoint},
      {kVcsDrive2DisableAnalogPositionSetpoint, &Self::DisableAnalogPositionSetpoint},
      {kVcsDrive2GetPositionProfile, drive3::kList<cia402_lists::kGetPositionProfile>},
      {kVcsDrive2GetTargetPosition, drive3::kList<cia402_lists::kGetTargetPosition>},
      {kVcsDrive2HaltPositionMovement, drive3::kList<cia402_lists::kHalt>},
      {kVcsDrive2MoveToPosition, &Self::MoveToPosition},
      {kVcsDrive2SetPositionProfile, drive3::kList<cia402_lists::kSetPositionProfile>},
      {kVcsDrive2EnablePositionWindow, &Self::EnablePositionWindow},
      {kVcsDrive2DisablePositionWindow, &Self::DisablePositionWindow},
      {kVcsDrive2GetTargetVelocity, &Self::GetTargetVelocity},
      {kVcsDrive2GetVelocityProfile, &Self::GetVelocityProfile},
      {kVcsDrive2HaltVelocityMovement, drive3::kList<cia402_lists::kHalt>},
      {kVcsDrive2MoveWithVelocity, &Self::MoveWithVelocity},
      {kVcsDrive2SetVelocityProfile, &Self::SetVelocityProfile},
      {kVcsDrive2EnableVelocityWindow, &Self::EnableVelocityWindow},
      {kVcsDrive2DisableVelocityWindow, &Self::DisableVelocityWindow},
      {kVcsDrive2SetIpmBufferParameter, &Self::SetIpmBufferParameter},
      {kVcsDrive2GetIpmBufferParameter, &Self::GetIpmBufferParameter},
      {kVcsDrive2ClearIpmBuffer, &Self::ClearIpmBuffer},
      {kVcsDrive2GetFreeIpmBufferSize, &Self::GetFreeIpmBufferSize},
      {kVcsDrive2AddPvtValueToIpmBuffer, &Self::AddPvtValueToIpmBuffer},
      {kVcsDrive2StartIpmTrajectory, &Self::StartIpmTrajectory},
      {kVcsDrive2StopIpmTrajectory, drive3::kList<cia402_lists::kHalt>},
      {kVcsDrive2GetIpmStatus, &Self::GetIpmStatus},
      {kVcsDrive2SetMasterEncoderParameter, &Self::SetExternalEncoderParameter},
      {kVcsDrive2GetMasterEncoderParameter, &Self::GetExternalEncoderParameter},
      {kVcsDrive2SetStepDirectionParameter, &Self::SetExternalEncoderParameter},
      {kVcsDrive2GetStepDirectionParameter, &Self::GetExternalEncoderParameter},
      {kVcsDrive2ClearFault, &Self::ClearFault},
      {kVcsDrive2GetDisableState, &Self::Bound<&Self::StateQuery, 0x4F, 0x40>},
      {kVcsDrive2GetEnableState, &Self::Bound<&Self::StateQuery, 0x6F, 0x27>},
      {kVcsDrive2GetFaultState, &Self::Bound<&Self::StateQuery, 0x4F, 0x08>},
      {kVcsDrive2GetOperationMode, &Self::Bound<&Self::ReadNumber<BYTE>, 0x6061, 0>},
      {kVcsDrive2GetQuickStopState, &Self::Bound<&Self::StateQuery, 0x6F, 0x07>},
      {kVcsDrive2SetDisableState, &Self::GotoSafeState},
      {kVcsDrive2SetEnableState, &Self::SetEnableState},
      {kVcsDrive2SetOperationMode, &Self::SetOperationMode},
      {kVcsDrive2SetQuickStopState, &Self::SetQuickStopState},
      {kVcsDrive2GetVelocityMust, &Self::GetVelocityMust},
      {kVcsDrive2SetVelocityMust, &Self::SetVelocityMust},
      {kVcsDrive2ActivateAnalogVelocitySetpoint, &Self::Bound<&Self::ActivateAnalogSetpoint, 1, 0x2302, 4>},
      {kVcsDrive2DeactivateAnalogVelocitySetpoint, &Self::DeactivateAnalogSetpoint},
      {kVcsDrive2EnableAnalogVelocitySetpoint, &Self::EnableAnalogVelocitySetpoint},
      {kVcsDrive2DisableAnalogVelocitySetpoint, &Self::DisableAnalogVelocitySetpoint},
      {kVcsDrive2GetBaseSectorVersion, &Self::Bound<&Self::ReadNumber<WORD>, kVersionObject, 5>},
      {kVcsDrive2GetSerialNumber, &Self::GetSerialNumber},
  });
  // JoinRows takes two blocks at a time, hence the nesting. The blocks follow one another as head,
  // error rows, identity, store and object rows, and own rows.
  static constexpr auto kTable =
      DispatchTableOf(JoinRows(JoinRows(JoinRows(JoinRows(kHead, lirak3_table::ErrorRows<Row>()), kIdentity),
                                        lirak3_table::StoreAndObjectRows<Row>()),
                               kOwn));
  // The view points into kTable, which is static, so it stays valid after the return.
  return kTable.Rows();
}

// Forwards to the shared EtherCAT helper under a member name. ReadVersionWord uses the answer to
// choose between slave information memory and object dictionary.
bool CGatewayDrive3ToLirak3::OverEtherCatCoe(CDeviceCommandSetManager* manager, DWORD deviceHandle) {
  return ethercat_gateway::OverEtherCatCoe(manager, deviceHandle);
}

// ---- device services ----

bool CGatewayDrive3ToLirak3::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  // Parameter 0 is read as a DWORD flag: any nonzero value asks for the reset to wait for the
  // device.
  const bool wait = FromBytes<DWORD>(GetBytes(*command, 0)) != 0;
  // The class name is needed: this method has the same name as the base class's reset, which takes
  // an address, and hides it.
  const bool result = CGatewayVCStoLirak3::ResetDevice({manager, deviceHandle, transactionHandle, 0}, wait, &error);
  command->SetStatus(result, &error);
  return result;
}

// Writes 0x0080 to the controlword 0x6040, which is bit 7, the fault reset of CiA 402. No other
// object is touched, so the entries that GetDeviceErrorCode reads are not cleared by this command.
bool CGatewayDrive3ToLirak3::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = WriteObject16({manager, deviceHandle, transactionHandle, 0}, 0x6040, 0, 0x0080, &error);
  command->SetStatus(result, &error);
  return result;
}

// Reads one entry of the device's own history at 0x2F04, whereas the DRIVE 2 to Lirak 2 gateway
// reads 0x1003.
bool CGatewayDrive3ToLirak3::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  DWORD code = 0;
  // The number from the command becomes the sub-index as it is. One that the device does not know
  // makes the read fail.
  const BYTE number = FromBytes<BYTE>(GetBytes(*command, 0));
  const bool result = ReadObject32({manager, deviceHandle, transactionHandle, 0}, 0x2F04, number, &code, &error);
  command->SetStatus(result, &error);
  // A failed read returns 0 instead of a half-read value, so the status has to be checked before 0
  // is taken as "no error".
  StoreReturnNumber<DWORD>(*command, 0, result ? code : 0);
  return result;
}

// Disables the drive through the base class's SetDisableState, which works on an address. The
// table also uses this handler for the DRIVE 2 style disable command, so a change here affects
// both.
bool CGatewayDrive3ToLirak3::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = SetDisableState({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  return result;
}

// Waits for a reboot without starting one. It suits a caller that has sent ResetDevice with a zero
// wait flag and wants to wait in a separate command.
bool CGatewayDrive3ToLirak3::WaitForDeviceRestart(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = WaitForReboot({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  return result;
}

// Collects the four version words with separate reads and returns them in the order the command
// expects, which is not the order of the sub-indices.
bool CGatewayDrive3ToLirak3::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // Hardware, software, application number, application version: sub-indices 2, 1, 3, 4 in that order.
  constexpr BYTE kOrder[] = {2, 1, 3, 4};
  std::array<WORD, 4> words{};
  bool result = true;
  // Stops at the first failed read. If sub-index 3 fails, hardware and software version are
  // returned and the last two words stay 0.
  for (std::size_t i = 0; i < words.size() && result; ++i) {
    WORD value = 0;
    result = ReadObject16(address, kVersionObject, kOrder[i], &value, &error);
    // The detour through `value` keeps a failed read from leaving anything in the result.
    if (result) words[i] = value;
  }
  command->SetStatus(result, &error);
  // All four return parameters are filled on failure too, so the reply keeps its layout.
  for (std::uint32_t i = 0; i < words.size(); ++i) StoreReturnNumber<WORD>(*command, i, words[i]);
  return result;
}

// Common frame for the store and restore commands, which read no parameters and return only a
// status. They differ in the base class method passed as `call`, so a further command of this kind
// needs just one more wrapper.
bool CGatewayDrive3ToLirak3::ParameterCommand(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle,
                                              bool (CGatewayVCStoLirak3::*call)(const Address&, CErrorInfo*)) {
  return node_command::Run(command, [&](CErrorInfo* error) {
    // A null manager ends the command as failed before the member pointer is called. The pointer
    // is typed on the base class and applied to this object, so an override of a virtual method
    // would still be honoured.
    return manager != nullptr && (this->*call)({manager, deviceHandle, transactionHandle, 0}, error);
  });
}

bool CGatewayDrive3ToLirak3::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle) {
  return ParameterCommand(command, manager, deviceHandle, transactionHandle, &CGatewayVCStoLirak3::StoreParameters);
}

// Differs from RestoreFactory only in the method passed on: the default parameters here, the
// factory defaults there.
bool CGatewayDrive3ToLirak3::Restore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle) {
  return ParameterCommand(command, manager, deviceHandle, transactionHandle,
                          &CGatewayVCStoLirak3::RestoreDefaultParameters);
}

bool CGatewayDrive3ToLirak3::RestoreFactory(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return ParameterCommand(command, manager, deviceHandle, transactionHandle,
                          &CGatewayVCStoLirak3::RestoreFactoryDefaultParameters);
}

// Returns the 64-bit serial number from the device's own object. The scan command for a serial
// number takes another way, through ReadIdentity.
bool CGatewayDrive3ToLirak3::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::uint64_t serial = 0;
  const bool result = ReadObject2004({manager, deviceHandle, transactionHandle, 0}, &serial, &error);
  command->SetStatus(result, &error);
  // Eight bytes are stored whether or not the read worked, with 0 after a failure.
  StoreReturnNumber<std::uint64_t>(*command, 0, result ? serial : 0);
  return result;
}

// ---- EtherCAT slave services ----

bool CGatewayDrive3ToLirak3::ReadAlRegister(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle, WORD registerAddress) {
  if (command == nullptr) return false;
  CErrorInfo error;
  // Zeroed first, so the buffer has defined contents even if the read delivers fewer than two
  // bytes.
  std::array<BYTE, 2> bytes{};
  WORD read = 0;
  // The return value is dropped and no error object is passed, so `read` is the only evidence of
  // success. It starts at 0, and a call that delivers nothing therefore counts as failed.
  DCS_ReadRegister({manager, deviceHandle, transactionHandle, 0}, registerAddress, 2, bytes.data(), &read, nullptr);
  // Anything but the two bytes of the register is a failure of this gateway's own.
  const bool result = read == 2;
  // The device command was given nowhere to report an error, so one is set here. Without it the
  // command would be marked as failed with no cause.
  if (!result) {
    error.Reset();
    Fail(&error, kErrorInternal);
  }
  command->SetStatus(result, &error);
  // EtherCAT registers are little-endian, so the low byte comes first: the bytes 0x34, 0x12 give
  // 0x1234. The shift yields an int, hence the cast back to WORD.
  StoreReturnNumber<WORD>(*command, 0, result ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0);
  return result;
}

// Reads one version word from one of two places, depending on how the device is connected. The
// table binds both positions together: for the software version, sub-index 1 of the version object
// or word 13 of the slave information memory. The two constants of a row have to name the same
// quantity, or the answer would change with the connection.
bool CGatewayDrive3ToLirak3::ReadVersionWord(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle, BYTE subIndex,
                                             DWORD siiWord) {
  // The manager is needed for the connection check below, so a null one is refused here. This exit
  // leaves the command's status untouched.
  if (command == nullptr || manager == nullptr) return false;
  // Without CoE over EtherCAT the version comes from the object dictionary. Status and return
  // value of this path are left to ReadNumber, which is why its result is returned directly.
  if (!OverEtherCatCoe(manager, deviceHandle)) {
    return ReadNumber<WORD>(command, manager, deviceHandle, transactionHandle, kVersionObject, subIndex);
  }
  CErrorInfo error;
  std::array<BYTE, 2> bytes{};
  // siiWord counts 16-bit words, while the size passed with the buffer counts bytes: 2 bytes are
  // one word.
  const bool result = ReadSii({manager, deviceHandle, transactionHandle, 0}, siiWord, bytes.data(), 2, &error);
  command->SetStatus(result, &error);
  // Low byte first, as in ReadAlRegister, so both connections give the caller the same number
  // format.
  StoreReturnNumber<WORD>(*command, 0, result ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0);
  return result;
}

// ---- state machine, operation mode and motion limits ----

using namespace korvel::comm::cia402;

// Resets the fault and then empties the history by writing 0 to 0x2F03. If the reset is refused,
// the second write is skipped and the history can still be read. If only the second write fails,
// the command reports failure although the reset has already been sent.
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

// Answers the state questions with a mask and a pattern bound in the table. Bit 5 tells an enabled
// drive, 0x27, from one in quick stop, 0x07, so those rows use mask 0x6F, which keeps it. The
// fault and disable rows use 0x4F, which drops it, because CiA 402 leaves the bit open in those
// states. A state of 0x0237 masked with 0x6F gives 0x27: enabled.
bool CGatewayDrive3ToLirak3::StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle, WORD mask, WORD wanted) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD state = 0;
  const bool result = ReadDeviceState({manager, deviceHandle, transactionHandle, 0}, &state, &error);
  command->SetStatus(result, &error);
  // Stored as a DWORD, while the DRIVE 2 to Lirak 2 gateway stores the same answer as a BYTE. The
  // width is part of the reply and cannot be changed on one side alone.
  StoreReturnNumber<DWORD>(*command, 0, result && (state & mask) == wanted ? 1 : 0);
  return result;
}

// Writes the requested mode to 0x6060. The matching query in the table reads 0x6061, the mode in
// effect, so a query sent straight afterwards may still show the old mode.
bool CGatewayDrive3ToLirak3::SetOperationMode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = WriteObject8({manager, deviceHandle, transactionHandle, 0}, 0x6060, 0,
                                   FromBytes<BYTE>(GetBytes(*command, 0)), &error);
  command->SetStatus(result, &error);
  return result;
}

// Brings the drive into the enabled state, beginning with the state it is in now. The command
// returns after the sequence has finished or failed, so it can block for as long as the waits
// take.
bool CGatewayDrive3ToLirak3::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD state = 0;
  // The state is read first because the sequence depends on it; if that fails, no controlword is
  // written. The callbacks use `address` and `error` by reference, which works because
  // cia402::Enable is finished with them before this method returns.
  const bool result =
      ReadDeviceState(address, &state, &error) &&
      cia402::Enable(
          state, [&](WORD controlword) { return WriteObject16(address, kControlword, 0, controlword, &error); },
          [&](WORD wanted) { return WaitForDeviceState(address, wanted, &error); });
  command->SetStatus(result, &error);
  return result;
}

// Starts a quick stop from the state just read. There is no wait callback as in SetEnableState:
// success says that the sequence was sent. Whether the drive has reached the state is for the
// quick-stop query to tell.
bool CGatewayDrive3ToLirak3::SetQuickStopState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD state = 0;
  // A failed state read skips QuickStop altogether, so no controlword is chosen from the initial 0
  // in `state`.
  const bool result = ReadDeviceState(address, &state, &error) && cia402::QuickStop(state, [&](WORD controlword) {
                        return WriteObject16(address, kControlword, 0, controlword, &error);
                      });
  command->SetStatus(result, &error);
  return result;
}

// General setter for a 32-bit object at sub-index 0, with the index bound in the table. The row
// for the maximum acceleration binds 0x60C5, and its getter reads the same index through
// ReadNumber<DWORD>. The value is passed on without a range check, so a limit is enforced by the
// device or not at all.
bool CGatewayDrive3ToLirak3::Write32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle, WORD index) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = WriteObject32({manager, deviceHandle, transactionHandle, 0}, index, 0,
                                    FromBytes<DWORD>(GetBytes(*command, 0)), &error);
  command->SetStatus(result, &error);
  return result;
}

// Parameter 0 goes to 0x608C and parameter 1 to 0x608B, the same assignment that GetVelocityUnits
// uses for its return values. Both have to change together.
bool CGatewayDrive3ToLirak3::SetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // Two separate writes with no way back: if the second fails, the first value stays in the
  // device. A caller that sees a failure should read the units again.
  const bool result = WriteObject8(address, 0x608C, 0, FromBytes<BYTE>(GetBytes(*command, 0)), &error) &&
                      WriteObject8(address, 0x608B, 0, FromBytes<BYTE>(GetBytes(*command, 1)), &error);
  command->SetStatus(result, &error);
  return result;
}

// Reads both halves of the unit and keeps what was read, even if the second read fails.
bool CGatewayDrive3ToLirak3::GetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  BYTE dimension = 0;
  BYTE notation = 0;
  // The first result is kept on its own so that the dimension can be returned when only the
  // notation failed. The command as a whole still counts as failed.
  const bool first = ReadObject8(address, 0x608C, 0, &dimension, &error);
  const bool result = first && ReadObject8(address, 0x608B, 0, &notation, &error);
  command->SetStatus(result, &error);
  // A dimension of 5 with a failed notation read returns 5 and 0 with a failed status; if the
  // first read fails, both are 0.
  StoreReturnNumber<BYTE>(*command, 0, first ? dimension : 0);
  StoreReturnNumber<BYTE>(*command, 1, result ? notation : 0);
  return result;
}
