// Digital and analog inputs and outputs and the position marker of the Lirak drive handler set. The
// controller gives each pin a function number and keeps one bit per function in several 16-bit words, so
// a configuration writes the pin's function and then sets or clears that function's bit in each word. A
// pin number is used as a sub-index by its low byte.
#include "GatewayDriveToLirakHandlers.h"
#include "comm/framework/core/CommandParameters.h"

namespace korvel::comm::lirak_drive {

namespace {

constexpr WORD kInputFunction = 0x2070;
constexpr WORD kInputWords = 0x2071;
constexpr WORD kMarker = 0x2074;
constexpr WORD kOutputWords = 0x2078;
constexpr WORD kOutputFunction = 0x2079;
constexpr WORD kAnalogInput = 0x207C;
// The position marker is input function 3.
constexpr WORD kMarkerBit = 1U << 3;
constexpr DWORD kMarkerFunction = 3;

// Parameters: pin (0), function number (1), then the three flags (2 to 4).
constexpr Step kDigitalInputConfiguration[] = {At(Write(kInputFunction, 0, 2, 1), 0), NumberedBit(kInputWords, 2, 1, 2),
                                               NumberedBit(kInputWords, 3, 1, 3), NumberedBit(kInputWords, 4, 1, 4)};
constexpr Step kDigitalOutputConfiguration[] = {At(Write(kOutputFunction, 0, 2, 1), 0),
                                                NumberedBit(kOutputWords, 1, 1, 2), NumberedBit(kOutputWords, 2, 1, 3),
                                                NumberedBit(kOutputWords, 3, 1, 4)};
constexpr Step kGetAllDigitalInputs[] = {Read(kInputWords, 1, 2, 0)};
constexpr Step kGetAllDigitalOutputs[] = {Read(kOutputWords, 1, 2, 0)};
constexpr Step kGetAnalogInput[] = {At(Read(kAnalogInput, 0, 2, 0), 0)};
constexpr Step kSetAllDigitalOutputs[] = {Write(kOutputWords, 1, 2, 0)};
// The marker's number (parameter 0) is not used: the controller has one.
constexpr Step kSetPositionMarkerParameter[] = {Write(kMarker, 2, 1, 1), Write(kMarker, 3, 1, 2)};
constexpr Step kGetPositionMarkerParameter[] = {Read(kMarker, 2, 1, 0), Read(kMarker, 3, 1, 1)};
constexpr Step kActivatePositionMarker[] = {
    At(WriteFixed(kInputFunction, 0, 2, kMarkerFunction), 0), ForceBit(kInputWords, 2, kMarkerBit, true),
    SetBit(kInputWords, 3, kMarkerBit, 1), ForceBit(kInputWords, 4, kMarkerBit, true)};
// The polarity and execution mask stay as they are.
constexpr Step kDeactivatePositionMarker[] = {GiveBack(kInputFunction, 0), ForceBit(kInputWords, 2, kMarkerBit, false)};
constexpr Step kReadPositionMarkerCounter[] = {Read(kMarker, 4, 2, 0)};
constexpr Step kResetPositionMarkerCounter[] = {WriteFixed(kMarker, 4, 2, 0)};

}  // namespace

KORVEL_LIRAK_DRIVE_STEPS(DigitalInputConfiguration, kDigitalInputConfiguration)
KORVEL_LIRAK_DRIVE_STEPS(DigitalOutputConfiguration, kDigitalOutputConfiguration)
KORVEL_LIRAK_DRIVE_STEPS(GetAllDigitalInputs, kGetAllDigitalInputs)
KORVEL_LIRAK_DRIVE_STEPS(GetAllDigitalOutputs, kGetAllDigitalOutputs)
KORVEL_LIRAK_DRIVE_STEPS(GetAnalogInput, kGetAnalogInput)
KORVEL_LIRAK_DRIVE_STEPS(SetAllDigitalOutputs, kSetAllDigitalOutputs)
KORVEL_LIRAK_DRIVE_STEPS(SetPositionMarkerParameter, kSetPositionMarkerParameter)
KORVEL_LIRAK_DRIVE_STEPS(GetPositionMarkerParameter, kGetPositionMarkerParameter)
KORVEL_LIRAK_DRIVE_STEPS(ActivatePositionMarker, kActivatePositionMarker)
KORVEL_LIRAK_DRIVE_STEPS(DeactivatePositionMarker, kDeactivatePositionMarker)
KORVEL_LIRAK_DRIVE_STEPS(ReadPositionMarkerCounter, kReadPositionMarkerCounter)
KORVEL_LIRAK_DRIVE_STEPS(ResetPositionMarkerCounter, kResetPositionMarkerCounter)

bool ReadPositionMarkerCapturedPosition(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                                        CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // Index 0 is the last capture (sub-index 1); the history entry k sits at sub-index k + 4.
  const DWORD counterIndex = FromBytes<WORD>(GetBytes(*command, 0));
  const auto subIndex = static_cast<BYTE>(counterIndex == 0 ? 1 : counterIndex + 4);
  const Step steps[] = {Read(kMarker, subIndex, 4, 0)};
  return RunSteps(gateway, command, manager, deviceHandle, transactionHandle, steps);
}

}  // namespace korvel::comm::lirak_drive
