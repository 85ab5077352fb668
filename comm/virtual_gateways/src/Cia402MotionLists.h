#pragma once
// The CiA 402 motion lists DRIVE 3 (Lirak3) and DRIVE 4 (one axis of a Brontal controller) answer alike:
// set values, actual values, homing start, profile position and the halt. Each gateway runs them with its
// own runner (DRIVE 4 moves the per-axis objects to the command's axis first).
#include <array>

#include "Cia402.h"
#include "ObjectSteps.h"

namespace korvel::comm::cia402_lists {

using namespace object_steps;
using namespace cia402;

inline constexpr WORD kTargetPosition = 0x607A;

constexpr Step Control(WORD controlword) { return WriteFixed(kControlword, 0, 2, controlword); }

inline constexpr Step kGetCurrentMust[] = {Read(0x2030, 0, 2, 0)};
inline constexpr Step kSetCurrentMust[] = {Write(0x2030, 0, 2, 0)};
// The homing method goes in as it is; the mode of operation is the caller's to choose.
inline constexpr Step kFindHome[] = {Write(0x6098, 0, 1, 0), Control(kEnableOperation), Control(kNewSetPoint)};
inline constexpr Step kGetCurrentIs[] = {Read(0x6078, 0, 2, 0)};
inline constexpr Step kGetPositionIs[] = {Read(0x6064, 0, 4, 0)};
inline constexpr Step kGetVelocityIs[] = {Read(0x606C, 0, 4, 0)};
inline constexpr Step kGetPositionMust[] = {Read(0x2062, 0, 4, 0)};
inline constexpr Step kSetPositionMust[] = {Write(0x2062, 0, 4, 0)};
inline constexpr Step kGetPositionProfile[] = {Read(0x6081, 0, 4, 0), Read(0x6083, 0, 4, 1), Read(0x6084, 0, 4, 2)};
inline constexpr Step kGetTargetPosition[] = {Read(kTargetPosition, 0, 4, 0)};
inline constexpr Step kSetPositionProfile[] = {Write(0x6081, 0, 4, 0), Write(0x6083, 0, 4, 1), Write(0x6084, 0, 4, 2)};
// Halting keeps the drive enabled; no parameter is read.
inline constexpr Step kHalt[] = {Control(kEnableHalted)};

// A profile position move: the target (parameter 0), then the start word from the flags "absolute"
// (parameter 1) and "immediately" (parameter 2). Bit 4 takes the new set point; bit 5 changes the set at
// once, bit 6 makes the target relative.
inline std::array<Step, 3> MoveToPosition(CCommandRoot& command) {
  const bool absolute = FromBytes<DWORD>(GetBytes(command, 1)) != 0;
  const bool immediately = FromBytes<DWORD>(GetBytes(command, 2)) != 0;
  const WORD start = static_cast<WORD>(kNewSetPoint | (immediately ? 0x0020 : 0) | (absolute ? 0 : 0x0040));
  return {Write(kTargetPosition, 0, 4, 0), Control(kEnableOperation), Control(start)};
}

}  // namespace korvel::comm::cia402_lists
