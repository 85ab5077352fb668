#pragma once
// The gateway of the virtual device "DRIVE 4" on a Brontal controller, a positioning controller with
// several axes. Every virtual command (layer 4) comes through ExecuteCommand and runs in the frame of
// the virtual layer base (CGatewayVCStoDCS::RunCommand); the CONTROLLER and AXIS gateways of the family derive
// from this class and run its handlers under their own tables.
//
// A command that touches a drive object takes its axis from the command's "AxisId", else from the
// gateway setting "AxisId" (axis 0 is refused before any device access), and moves the object to that
// axis (GetAxisObjectIndex). Commands on the device as a whole ignore the axis.
//
// A handler reads its numbers by position through the typed access (the low bytes it needs; one the command lacks is
// 0), does its device work step by step until the first failure, sets the status with the error of the failing step,
// and then stores every return value, 0 for those it did not get to.
#include <cstdint>
#include <memory>
#include <span>

#include "comm/family_gateways/DiagnosisHistory.h"
#include "comm/family_gateways/GatewayVCStoBrontal.h"
#include "comm/framework/core/GatewayOf.h"

class CGatewayDrive4ToBrontal : public CGatewayOf<CGatewayDrive4ToBrontal, CGatewayVCStoBrontal> {
 public:
  CGatewayDrive4ToBrontal();

  // A new gateway of this class with the source's layer codes and settings and an empty history.

  // Every id the gateway knows, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayDrive4ToBrontal", korvel::comm::VirtualRow<CGatewayDrive4ToBrontal>);
  using Handler = decltype(Row::target);

  // The gateway's copy of the device's diagnosis history, as the last refill left it.
  const CDiagnosisHistory* DiagnosisHistory() const { return m_pDiagnosisHistory.get(); }
  // Refills the history from the device: the three header bytes of 0x10F3, then one 16-byte message per
  // slot. Messages read before a failed read stay in the history.
  bool ReadDiagnosisHistory(const Address& address, CErrorInfo* error);

  // The family base's operations that handlers below share a name with.
  using CGatewayVCStoBrontal::SetDisableState;

  // Device services: errors, diagnosis history, version, parameters and object dictionary.
  korvel::comm::VirtualHandler ClearDeviceErrors, GetNbOfDeviceErrors, GetDeviceErrorCode, GotoSafeState, GetVersion;
  // Store and the restores, all with sub-index 1 of the store and restore objects.
  korvel::comm::VirtualHandler Store, Restore, GetSerialNumber;

  // Identification for the network scan: the SII over "EtherCAT-CoE", the object dictionary otherwise.
  // One word of 0x1018 sub-index `subIndex` (the high one when `high`), or of the SII from `siiWord` (a
  // row target with the three bound).
  bool ReadVersionWord(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                       std::int32_t transactionHandle, BYTE subIndex, bool high, DWORD siiWord);

  // EtherCAT slave controller services: registers, station address and the EtherCAT state machine.
  // The two bytes of an EtherCAT state machine register (a row target with the register bound).
  bool ReadAlRegister(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle, WORD registerAddress);

  // Fault reset and disabling of the addressed axis (the AXIS gateway runs them for its error clearing
  // and safe state as well). ClearFault writes only to an axis in fault and fails, with no error code,
  // on any other.
  korvel::comm::VirtualHandler ClearFault, SetDisableState;

  // Set values, homing, motion information, profile moves and the CiA 402 state machine of the axis.
  korvel::comm::VirtualHandler GetCurrentMust, SetCurrentMust, FindHome, GetHomingParameter, SetHomingParameter;
  // Also the halt of a velocity move: both set the halt bit on an enabled axis.
  korvel::comm::VirtualHandler StopHoming, DefinePosition, GetHomingState, GetCurrentIs, GetMovementState,
      GetPositionIs, GetVelocityIs, GetPositionMust, SetPositionMust, GetPositionProfile, GetTargetPosition,
      HaltPositionMovement, MoveToPosition, SetPositionProfile, GetTargetVelocity, GetVelocityProfile, MoveWithVelocity,
      SetVelocityProfile;
  // The state of the command's axis: (state AND `mask`) == `wanted` as the Bool return.
  bool StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, WORD mask, WORD wanted);
  korvel::comm::VirtualHandler GetOperationMode, SetEnableState, SetOperationMode, SetQuickStopState, GetVelocityMust,
      SetVelocityMust;

  // The extension group: reset with the wait for the reboot, the current interface on the torque
  // objects, the block writer and the motion trigger (also under its second id).
  korvel::comm::VirtualHandler ResetDeviceAndWait, WaitForDeviceReboot, SetMotorCurrentData, SetTargetCurrent;
  // Reads the torque object `torqueObject` of the command's axis, then the nominal current, and returns
  // the torque as a current; a current beyond 16 bits fails with 0x10000001 and returns 0.
  bool TorqueAsCurrent(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                       std::int32_t transactionHandle, WORD torqueObject);
  static constexpr WORD kTargetTorque = 0x6071;
  static constexpr WORD kActualTorque = 0x6077;
  korvel::comm::VirtualHandler WriteBlockParameter, TriggerMotion;

 protected:
  // Creates the empty history unless there is one; false when there was one.
  bool CreateDiagnosisHistory();
  // True when the device under the handle is reached over "EtherCAT-CoE" (the whole name, case as it is).
  static bool OverEtherCatCoe(CDeviceCommandSetManager* manager, DWORD deviceHandle);
  // The gateway's history; the CONTROLLER and AXIS gateways count and look up their messages in it.
  CDiagnosisHistory* History() { return m_pDiagnosisHistory.get(); }

 private:
  std::unique_ptr<CDiagnosisHistory> m_pDiagnosisHistory;
};
