// The commands only the Brontal gateways carry: the reset with its wait for the reboot, the current
// interface on the torque objects, the block writer and the motion trigger. No catalog defines them; a
// client builds them by id with their parameters by position.
#include <cstdint>
#include <limits>
#include <optional>

#include "Cia402.h"
#include "EtherCatGatewaySteps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"

using namespace korvel::comm;

namespace {

constexpr WORD kMotorData = 0x3001;
constexpr BYTE kNominalCurrent = 1;
constexpr BYTE kMotorDataSub5 = 5;
using namespace korvel::comm::cia402;
constexpr WORD kBlockObject = 0x2EF0;

// A current in the unit of the motor data as a torque in per mille of the nominal current `nominal`: the
// quotient in tenths of a per mille, plus 5, with the last digit dropped (every division truncates toward
// zero); nothing when it does not fit the 16-bit torque object.
// A nominal current of 0 or less gives no scale: the torque is 0.
std::optional<std::int16_t> TorqueFromCurrent(std::int16_t current, std::int16_t nominal) {
  if (nominal <= 0) return 0;
  const std::int32_t torque = (static_cast<std::int32_t>(current) * 10000 / nominal + 5) / 10;
  if (torque < std::numeric_limits<std::int16_t>::min() || torque > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(torque);
}

// A torque in per mille of `nominal` as a current; nothing when the current does not fit 16 bits.
std::optional<std::int16_t> CurrentFromTorque(std::int16_t torque, std::int16_t nominal) {
  const std::int32_t current = static_cast<std::int32_t>(torque) * nominal / 1000;
  if (current < std::numeric_limits<std::int16_t>::min() || current > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(current);
}

}  // namespace

bool CGatewayDrive4ToBrontal::ResetDeviceAndWait(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool wait = FromBytes<DWORD>(GetBytes(*command, 0)) != 0;
  DWORD timeout = FromBytes<DWORD>(GetBytes(*command, 1));
  if (timeout == 0) timeout = kRebootTimeoutMs;
  // A controller that does not come back in time fails the command with the wait's error.
  bool result = ResetDevice(address, false, &error);
  if (result && wait) result = WaitForReboot(address, timeout, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::WaitForDeviceReboot(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  DWORD timeout = FromBytes<DWORD>(GetBytes(*command, 0));
  if (timeout == 0) timeout = kRebootTimeoutMs;
  const bool result = WaitForReboot({manager, deviceHandle, transactionHandle, 0}, timeout, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::SetMotorCurrentData(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  const bool result = GetAxisId(command, &axis, &error) &&
                      WriteObject16(address, GetAxisObjectIndex(kMotorData, axis), kNominalCurrent,
                                    FromBytes<WORD>(GetBytes(*command, 0)), &error) &&
                      WriteObject32(address, GetAxisObjectIndex(kMotorData, axis), kMotorDataSub5,
                                    FromBytes<DWORD>(GetBytes(*command, 1)), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::SetTargetCurrent(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  WORD nominal = 0;
  bool result = GetAxisId(command, &axis, &error) &&
                ReadObject16(address, GetAxisObjectIndex(kMotorData, axis), kNominalCurrent, &nominal, &error);
  if (result) {
    // A torque cut to 16 bits would command another torque, possibly of the other sign: refused unwritten.
    const auto torque =
        TorqueFromCurrent(FromBytes<std::int16_t>(GetBytes(*command, 0)), static_cast<std::int16_t>(nominal));
    result = torque.has_value() ? WriteObject16(address, GetAxisObjectIndex(kTargetTorque, axis), 0,
                                                static_cast<WORD>(*torque), &error)
                                : ethercat_gateway::GatewayError(*this, &error, kErrorBadParameter);
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::TorqueAsCurrent(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle, WORD torqueObject) {
  const Address address{manager, deviceHandle, transactionHandle, 0};
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD axis = 0;
  WORD torque = 0;
  WORD nominal = 0;
  bool result = GetAxisId(command, &axis, &error) &&
                ReadObject16(address, GetAxisObjectIndex(torqueObject, axis), 0, &torque, &error) &&
                ReadObject16(address, GetAxisObjectIndex(kMotorData, axis), kNominalCurrent, &nominal, &error);
  std::int16_t current = 0;
  if (result) {
    const auto converted = CurrentFromTorque(static_cast<std::int16_t>(torque), static_cast<std::int16_t>(nominal));
    if (converted.has_value())
      current = *converted;
    else
      result = ethercat_gateway::GatewayError(*this, &error, kErrorInternal);
  }
  command->SetStatus(result, &error);
  StoreReturnNumber<std::int16_t>(*command, 0, current);
  return result;
}

bool CGatewayDrive4ToBrontal::WriteBlockParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // The block object belongs to the controller as a whole: no axis.
  const bool result = WriteObject16(address, kBlockObject, 5, FromBytes<WORD>(GetBytes(*command, 0)), &error) &&
                      WriteObject2EF0Sub6(address, FromBytes<std::uint64_t>(GetBytes(*command, 1)), &error) &&
                      WriteObject32(address, kBlockObject, 1, FromBytes<DWORD>(GetBytes(*command, 2)), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::TriggerMotion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  bool result = GetAxisId(command, &axis, &error);
  const WORD controlword = GetAxisObjectIndex(kControlword, axis);
  // Enabled, then the new set point: the move prepared in the profile objects starts.
  result = result && WriteObject16(address, controlword, 0, 0x000F, &error) &&
           WriteObject16(address, controlword, 0, 0x001F, &error);
  command->SetStatus(result, &error);
  return result;
}
