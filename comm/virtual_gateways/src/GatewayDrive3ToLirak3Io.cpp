// Digital and analog inputs and outputs of the DRIVE 3 gateway, with position compare and position
// marker on top of them. Each digital input or output is given a functionality number; the functionality
// words hold bit k for functionality k. Chains of accesses are tables (Drive3Steps.h); only the sub-index
// of a captured position is worked out.
#include "Drive3Steps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using namespace korvel::comm;
using namespace korvel::comm::drive3;

namespace {

using namespace korvel::comm::lirak_lists::io;

constexpr WORD kCompare = 0x207A;
constexpr WORD kAnalogFunction = 0x207B;
constexpr WORD kAnalogExecution = 0x207D;
constexpr WORD kAnalogOutput = 0x207E;
constexpr WORD kCompareFunction = 1;  // of the outputs: bit 1
constexpr WORD kCompareBit = 0x0002;

constexpr Step kAnalogInputConfiguration[] = {At(Write(kAnalogFunction, 0, 2, 1), 0),
                                              NumberedBit(kAnalogExecution, 0, 1, 2)};
// The controller has one analog output: the number is not read.
constexpr Step kSetAnalogOutput[] = {Write(kAnalogOutput, 0, 2, 1)};

// The configuration word keeps bit 0 (enable) clear: new parameters leave position compare disabled.
constexpr Step kSetPositionCompareParameter[] = {PackModes(kCompare, 1, 0, 3), Write(kCompare, 3, 2, 3),
                                                 Write(kCompare, 4, 2, 4), Write(kCompare, 5, 2, 5)};
constexpr Step kGetPositionCompareParameter[] = {UnpackModes(kCompare, 1, 0, 3), Read(kCompare, 3, 2, 3),
                                                 Read(kCompare, 4, 2, 4), Read(kCompare, 5, 2, 5)};
constexpr Step kActivatePositionCompare[] = {At(WriteFixed(kOutputFunction, 2, kCompareFunction), 0),
                                             SetBit(kOutputWords, 3, kCompareBit, 1),
                                             ForceBit(kOutputWords, 2, kCompareBit, true)};
constexpr Step kDeactivatePositionCompare[] = {GiveBack(kOutputFunction, 0),
                                               ForceBit(kOutputWords, 2, kCompareBit, false)};
constexpr Step kEnablePositionCompare[] = {ForceBit(kCompare, 1, 0x0001, true)};
constexpr Step kDisablePositionCompare[] = {ForceBit(kCompare, 1, 0x0001, false)};
constexpr Step kSetPositionCompareReferencePosition[] = {Write(kCompare, 2, 4, 0)};

}  // namespace

KORVEL_DRIVE3_STEPS(DigitalInputConfiguration, kDigitalInputConfiguration)
KORVEL_DRIVE3_STEPS(DigitalOutputConfiguration, kDigitalOutputConfiguration)
KORVEL_DRIVE3_STEPS(AnalogInputConfiguration, kAnalogInputConfiguration)
KORVEL_DRIVE3_STEPS(GetAllDigitalInputs, kGetAllDigitalInputs)
KORVEL_DRIVE3_STEPS(GetAllDigitalOutputs, kGetAllDigitalOutputs)
KORVEL_DRIVE3_STEPS(GetAnalogInput, kGetAnalogInput)
KORVEL_DRIVE3_STEPS(SetAllDigitalOutputs, kSetAllDigitalOutputs)
KORVEL_DRIVE3_STEPS(SetAnalogOutput, kSetAnalogOutput)
KORVEL_DRIVE3_STEPS(SetPositionCompareParameter, kSetPositionCompareParameter)
KORVEL_DRIVE3_STEPS(GetPositionCompareParameter, kGetPositionCompareParameter)
KORVEL_DRIVE3_STEPS(ActivatePositionCompare, kActivatePositionCompare)
KORVEL_DRIVE3_STEPS(DeactivatePositionCompare, kDeactivatePositionCompare)
KORVEL_DRIVE3_STEPS(EnablePositionCompare, kEnablePositionCompare)
KORVEL_DRIVE3_STEPS(DisablePositionCompare, kDisablePositionCompare)
KORVEL_DRIVE3_STEPS(SetPositionCompareReferencePosition, kSetPositionCompareReferencePosition)
KORVEL_DRIVE3_STEPS(SetPositionMarkerParameter, kSetPositionMarkerParameter)
KORVEL_DRIVE3_STEPS(GetPositionMarkerParameter, kGetPositionMarkerParameter)
KORVEL_DRIVE3_STEPS(ActivatePositionMarker, kActivatePositionMarker)
KORVEL_DRIVE3_STEPS(DeactivatePositionMarker, kDeactivatePositionMarker)
KORVEL_DRIVE3_STEPS(ReadPositionMarkerCounter, kReadPositionMarkerCounter)
KORVEL_DRIVE3_STEPS(ResetPositionMarkerCounter, kResetPositionMarkerCounter)

bool CGatewayDrive3ToLirak3::ReadPositionMarkerCapturedPosition(CCommandRoot* command,
                                                                CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                                                std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // Index 0 is the latest capture (sub-index 1); the history starts at sub-index 5.
  const DWORD counterIndex = FromBytes<WORD>(GetBytes(*command, 0));
  const DWORD subIndex = counterIndex == 0 ? 1 : counterIndex + 4;
  if (subIndex > 0xFF) {
    CErrorInfo error;
    Fail(&error, kErrorBadParameter);
    command->SetStatus(false, &error);
    const DWORD none = 0;
    StoreReturnNumber(*command, 0, none);
    return false;
  }
  const Step steps[] = {Read(kMarker, static_cast<BYTE>(subIndex), 4, 0)};
  return RunSteps(*this, command, {manager, deviceHandle, transactionHandle, 0}, steps);
}
