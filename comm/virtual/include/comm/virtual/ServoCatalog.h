#pragma once
// The catalog of the virtual device "SERVO", which the device user interface of a Vantra controller uses
// for every parameter access: the state machine and object dictionary sets of its own, then the common
// error handling and version sets. SERVO reuses the object dictionary ids 0x10001-0x10005 with meanings of
// its own (0x10003 is "SaveParameters" here, "Restore" in the CANopen sets), so its commands are defined
// by CCommand_VCS_Servo alone.
#include <array>
#include <cstddef>
#include <cstdint>

#include "comm/virtual/CommandGroup_VCS.h"

namespace korvel::comm {

// State machine of SERVO.
inline constexpr std::uint32_t kVcsServoGetFaultState = 0x200171;
inline constexpr std::uint32_t kVcsServoGetDisableState = 0x200172;
inline constexpr std::uint32_t kVcsServoGetEnableState = 0x200173;
inline constexpr std::uint32_t kVcsServoGetStoppingState = 0x200174;
inline constexpr std::uint32_t kVcsServoFaultReset = 0x200175;
inline constexpr std::uint32_t kVcsServoSetDisableState = 0x200176;
inline constexpr std::uint32_t kVcsServoSetEnableState = 0x200177;
inline constexpr std::uint32_t kVcsServoSetStoppingState = 0x200178;
// Object dictionary of SERVO.
inline constexpr std::uint32_t kVcsServoGetObject = 0x10001;
inline constexpr std::uint32_t kVcsServoSetObject = 0x10002;
inline constexpr std::uint32_t kVcsServoSaveParameters = 0x10003;
inline constexpr std::uint32_t kVcsServoRestoreDefaultParameters = 0x10004;
inline constexpr std::uint32_t kVcsServoRestoreFactoryDefaultParameters = 0x10005;
// Error handling, shared by every kind.
inline constexpr std::uint32_t kVcsResetDevice = 0x10;
inline constexpr std::uint32_t kVcsClearDeviceErrors = 0x11;
inline constexpr std::uint32_t kVcsGetNbOfDeviceErrors = 0x12;
inline constexpr std::uint32_t kVcsGetDeviceErrorCode = 0x13;
inline constexpr std::uint32_t kVcsGotoSafeState = 0x14;

// Each set's commands in member (creation) order, and the members its catalog lists, in listing order.
inline constexpr std::array<std::uint32_t, 8> kServoStateMachineMembers{
    kVcsServoFaultReset,       kVcsServoGetDisableState, kVcsServoGetEnableState, kVcsServoGetFaultState,
    kVcsServoGetStoppingState, kVcsServoSetDisableState, kVcsServoSetEnableState, kVcsServoSetStoppingState};
inline constexpr std::array<std::size_t, 8> kServoStateMachineCatalog{0, 2, 1, 3, 4, 6, 5, 7};
inline constexpr std::array<std::uint32_t, 5> kServoObjectDictionaryMembers{
    kVcsServoGetObject, kVcsServoSetObject, kVcsServoSaveParameters, kVcsServoRestoreDefaultParameters,
    kVcsServoRestoreFactoryDefaultParameters};
inline constexpr std::array<std::uint32_t, 5> kErrorHandlingMembers{
    kVcsResetDevice, kVcsClearDeviceErrors, kVcsGetNbOfDeviceErrors, kVcsGetDeviceErrorCode, kVcsGotoSafeState};
// "GotoSafeState" is held and executable, but not listed.
inline constexpr std::array<std::size_t, 4> kErrorHandlingCatalog{0, 1, 2, 3};

// The definitions of SERVO's own and the error handling commands, by id.
std::span<const CommandDef> ServoStateMachineCommandDefs();
std::span<const CommandDef> ServoObjectDictionaryCommandDefs();
std::span<const CommandDef> ErrorHandlingCommandDefs();

}  // namespace korvel::comm

class CCommand_VCS_Servo : public CCommand_VCS {
 public:
  // 0x10001-0x10005 (the last three by name only); false, the command as it was, for any other id.
  bool InitObjectDictionaryCommand(std::uint32_t id);
  // 0x200171-0x200178.
  bool InitStateMachineCommand(std::uint32_t id);
};

// "StateMachine": fault reset, the four state queries and the three state changes.
class CCommandSetStateMachine_VCS_Servo : public CCommandSetBase_VCS {
 public:
  CCommandSetStateMachine_VCS_Servo();
};
// "ObjectDictionary": GetObject, SetObject, SaveParameters and the two restores.
class CCommandSetObjectDictionary_VCS_Servo : public CCommandSetBase_VCS {
 public:
  CCommandSetObjectDictionary_VCS_Servo();
};
// "ErrorHandling": reset, clear, count and read the device errors, go to the safe state.
class CCommandSetErrorHandling_VCS_Common : public CCommandSetBase_VCS {
 public:
  CCommandSetErrorHandling_VCS_Common();
};

// SERVO's group "Standard": "StateMachine", "ObjectDictionary", "ErrorHandling", "Version".
class CCommandGroupStandard_VCS_Servo : public CCommandGroupStandard_VCS {
 public:
  CCommandGroupStandard_VCS_Servo();
};
