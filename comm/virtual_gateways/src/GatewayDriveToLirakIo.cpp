// Digital and analog inputs and outputs and the position marker of the Lirak drive handler set: the lists
// of lirak_lists::io (LirakDriveLists.h).
#include "GatewayDriveToLirakHandlers.h"
#include "LirakDriveLists.h"
#include "comm/framework/core/CommandParameters.h"

namespace korvel::comm::lirak_drive {

namespace {

using namespace korvel::comm::lirak_lists::io;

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
