#pragma once
// The handler set of the drive gateways on the first Lirak generation. Both gateways of the family
// ("DRIVE" and "DRIVE 2") dispatch to these functions, each under its own ids; a handler knows its
// gateway only as the family base, so the two stay unrelated classes.
//
// Most commands are a fixed list of object accesses (Step): run in order until the first refused one,
// the status set with that access's error, then every return fed by a read stored (what was read, 0 for
// the reads not reached). Writes marked signed carry the signed-data flag of the device's object
// commands; every other write goes without it, whatever the value's type.
#include <cstdint>
#include <span>

#include "NodeCommandSteps.h"
#include "ObjectSteps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/virtual_gateways/GatewayDriveToLirak.h"

namespace korvel::comm::lirak_drive {

using Address = CGatewayVCStoLirak::Address;

using namespace object_steps;

// The address of the command's node; false with the lookup's error when none is found.
bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
            std::int32_t transactionHandle, Address* address, CErrorInfo* error);
// The lookup above for the frame of NodeCommandSteps.h, and `work(address, &error)` run on the node there.
inline auto NodeOf(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                   std::int32_t transactionHandle) {
  return [=](Address* address, CErrorInfo* error) {
    return Locate(command, manager, deviceHandle, transactionHandle, address, error);
  };
}
template <class Work, class Returns = node_command::NoReturns>
bool OnNode(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
            std::int32_t transactionHandle, Work&& work, Returns&& returns = {}) {
  return node_command::RunOn<Address>(command, NodeOf(command, manager, deviceHandle, transactionHandle), work,
                                      returns);
}
// Writes `code` with the gateway's producer into `error`; false for the caller.
bool Fail(const CGatewayVCStoLirak& gateway, CErrorInfo* error, std::uint32_t code);
// A write of 1, 2 or 4 bytes; a signed write carries the signed-data flag (reads go through the family
// base's ReadOfWidth).
bool WriteValue(CGatewayVCStoLirak& gateway, const Address& address, WORD index, BYTE subIndex, BYTE width, DWORD value,
                bool isSigned, CErrorInfo* error);

// Finds the node id, then runs `steps` as told above.
bool RunSteps(CGatewayVCStoLirak& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, std::span<const Step> steps);

// A row target for a command that is one list: finds the node id and runs `list`.
//   KORVEL_ROW(kVcsStartRecorder, RunList<lirak_lists::recorder::kStartRecorder>)
template <const auto& list>
bool RunList(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
             CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return RunSteps(gateway, command, manager, deviceHandle, transactionHandle, list);
}

#define KORVEL_LIRAK_DRIVE_HANDLER(Name)                                                      \
  bool Name(CGatewayVCStoLirak& gateway, korvel::system::Clock& clock, CCommandRoot* command, \
            CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle);

// Device services: object access, store and restore, reset and the reboot wait, identity, CAN, NMT and
// LSS frames, the identification commands of the network scan.
KORVEL_LIRAK_DRIVE_HANDLER(ResetDevice)
KORVEL_LIRAK_DRIVE_HANDLER(ResetDeviceOfScan)
KORVEL_LIRAK_DRIVE_HANDLER(WaitForReboot)
KORVEL_LIRAK_DRIVE_HANDLER(GetVersion)
KORVEL_LIRAK_DRIVE_HANDLER(GetDeviceType)
KORVEL_LIRAK_DRIVE_HANDLER(Store)
KORVEL_LIRAK_DRIVE_HANDLER(Restore)
KORVEL_LIRAK_DRIVE_HANDLER(GetObject)
KORVEL_LIRAK_DRIVE_HANDLER(SetObject)
KORVEL_LIRAK_DRIVE_HANDLER(RequestCANFrame)
KORVEL_LIRAK_DRIVE_HANDLER(SendCANFrame)
KORVEL_LIRAK_DRIVE_HANDLER(ReadCANFrame)
KORVEL_LIRAK_DRIVE_HANDLER(SendNMTService)
KORVEL_LIRAK_DRIVE_HANDLER(SendLSSFrame)
KORVEL_LIRAK_DRIVE_HANDLER(ReadLSSFrame)
KORVEL_LIRAK_DRIVE_HANDLER(ReadVendorId)
KORVEL_LIRAK_DRIVE_HANDLER(ReadDeviceName)
KORVEL_LIRAK_DRIVE_HANDLER(ReadProductCode)
KORVEL_LIRAK_DRIVE_HANDLER(ReadRevisionNumber)
KORVEL_LIRAK_DRIVE_HANDLER(ReadSerialNumber)
KORVEL_LIRAK_DRIVE_HANDLER(ReadNodeId)
KORVEL_LIRAK_DRIVE_HANDLER(WriteNodeId)
KORVEL_LIRAK_DRIVE_HANDLER(ReadTransferRate)
KORVEL_LIRAK_DRIVE_HANDLER(WriteTransferRate)
KORVEL_LIRAK_DRIVE_HANDLER(GetBaseSectorVersion)
KORVEL_LIRAK_DRIVE_HANDLER(GetSerialNumber)

// State machine and errors.
KORVEL_LIRAK_DRIVE_HANDLER(ClearFault)
KORVEL_LIRAK_DRIVE_HANDLER(GetNbOfDeviceErrors)
KORVEL_LIRAK_DRIVE_HANDLER(GetDeviceErrorCode)
KORVEL_LIRAK_DRIVE_HANDLER(GotoSafeState)
KORVEL_LIRAK_DRIVE_HANDLER(GetDisableState)
KORVEL_LIRAK_DRIVE_HANDLER(GetEnableState)
KORVEL_LIRAK_DRIVE_HANDLER(GetFaultState)
KORVEL_LIRAK_DRIVE_HANDLER(GetOperationMode)
KORVEL_LIRAK_DRIVE_HANDLER(GetQuickStopState)
KORVEL_LIRAK_DRIVE_HANDLER(SetDisableState)
KORVEL_LIRAK_DRIVE_HANDLER(SetEnableState)
KORVEL_LIRAK_DRIVE_HANDLER(SetOperationMode)
KORVEL_LIRAK_DRIVE_HANDLER(SetQuickStopState)

// Configuration.
KORVEL_LIRAK_DRIVE_HANDLER(SetMaxFollowingError)
KORVEL_LIRAK_DRIVE_HANDLER(GetMaxFollowingError)
KORVEL_LIRAK_DRIVE_HANDLER(SetMaxProfileVelocity)
KORVEL_LIRAK_DRIVE_HANDLER(GetMaxProfileVelocity)

// Set values, actual values, profile motion and homing.
KORVEL_LIRAK_DRIVE_HANDLER(GetCurrentMust)
KORVEL_LIRAK_DRIVE_HANDLER(SetCurrentMust)
KORVEL_LIRAK_DRIVE_HANDLER(GetPositionMust)
KORVEL_LIRAK_DRIVE_HANDLER(SetPositionMust)
KORVEL_LIRAK_DRIVE_HANDLER(GetVelocityMust)
KORVEL_LIRAK_DRIVE_HANDLER(SetVelocityMust)
KORVEL_LIRAK_DRIVE_HANDLER(GetCurrentIs)
KORVEL_LIRAK_DRIVE_HANDLER(GetMovementState)
KORVEL_LIRAK_DRIVE_HANDLER(GetPositionIs)
KORVEL_LIRAK_DRIVE_HANDLER(GetVelocityIs)
KORVEL_LIRAK_DRIVE_HANDLER(GetVelocityIsAveraged)
KORVEL_LIRAK_DRIVE_HANDLER(GetCurrentIsAveraged)
KORVEL_LIRAK_DRIVE_HANDLER(GetPositionProfile)
KORVEL_LIRAK_DRIVE_HANDLER(GetTargetPosition)
KORVEL_LIRAK_DRIVE_HANDLER(HaltMovement)
KORVEL_LIRAK_DRIVE_HANDLER(MoveToPosition)
KORVEL_LIRAK_DRIVE_HANDLER(SetPositionProfile)
KORVEL_LIRAK_DRIVE_HANDLER(EnablePositionWindow)
KORVEL_LIRAK_DRIVE_HANDLER(DisablePositionWindow)
KORVEL_LIRAK_DRIVE_HANDLER(GetTargetVelocity)
KORVEL_LIRAK_DRIVE_HANDLER(GetVelocityProfile)
KORVEL_LIRAK_DRIVE_HANDLER(MoveWithVelocity)
KORVEL_LIRAK_DRIVE_HANDLER(SetVelocityProfile)
KORVEL_LIRAK_DRIVE_HANDLER(FindHome)
KORVEL_LIRAK_DRIVE_HANDLER(GetHomingParameter)
KORVEL_LIRAK_DRIVE_HANDLER(SetHomingParameter)
KORVEL_LIRAK_DRIVE_HANDLER(StopHoming)
KORVEL_LIRAK_DRIVE_HANDLER(DefinePosition)
KORVEL_LIRAK_DRIVE_HANDLER(GetHomingState)

// Inputs, outputs and the position marker.
KORVEL_LIRAK_DRIVE_HANDLER(DigitalInputConfiguration)
KORVEL_LIRAK_DRIVE_HANDLER(DigitalOutputConfiguration)
KORVEL_LIRAK_DRIVE_HANDLER(GetAllDigitalInputs)
KORVEL_LIRAK_DRIVE_HANDLER(GetAllDigitalOutputs)
KORVEL_LIRAK_DRIVE_HANDLER(GetAnalogInput)
KORVEL_LIRAK_DRIVE_HANDLER(SetAllDigitalOutputs)
KORVEL_LIRAK_DRIVE_HANDLER(SetPositionMarkerParameter)
KORVEL_LIRAK_DRIVE_HANDLER(GetPositionMarkerParameter)
KORVEL_LIRAK_DRIVE_HANDLER(ActivatePositionMarker)
KORVEL_LIRAK_DRIVE_HANDLER(DeactivatePositionMarker)
KORVEL_LIRAK_DRIVE_HANDLER(ReadPositionMarkerCounter)
KORVEL_LIRAK_DRIVE_HANDLER(ReadPositionMarkerCapturedPosition)
KORVEL_LIRAK_DRIVE_HANDLER(ResetPositionMarkerCounter)

// The DRIVE 2 gateway's own: the safe state disables, store and restore need the manager; the recorder.
KORVEL_LIRAK_DRIVE_HANDLER(GotoSafeStateDisabled)
KORVEL_LIRAK_DRIVE_HANDLER(StoreWithManager)
KORVEL_LIRAK_DRIVE_HANDLER(RestoreWithManager)
KORVEL_LIRAK_DRIVE_HANDLER(EnableTrigger)
KORVEL_LIRAK_DRIVE_HANDLER(StopRecorder)
KORVEL_LIRAK_DRIVE_HANDLER(ReadChannelVectorSize)
KORVEL_LIRAK_DRIVE_HANDLER(ReadDataBuffer)

#undef KORVEL_LIRAK_DRIVE_HANDLER

// Defines a handler that finds the node id and runs the step list `table`.
#define KORVEL_LIRAK_DRIVE_STEPS(Name, table)                                                        \
  bool Name(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,              \
            CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) { \
    return RunSteps(gateway, command, manager, deviceHandle, transactionHandle, table);              \
  }

}  // namespace korvel::comm::lirak_drive
