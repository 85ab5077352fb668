#pragma once
// The CiA 402 drive profile as the drive gateways of every family use it: the controlword and statusword
// objects, the controlword commands, the drive states as the family bases' ReadDeviceState gives them,
// and the two sequences of the state machine that every family runs alike over its own accesses: the
// enable sequence and the quick stop.
#include <cstddef>
#include <iterator>

#include "platform/text/wintypes.h"

namespace korvel::comm::cia402 {

inline constexpr WORD kControlword = 0x6040;
inline constexpr WORD kStatusword = 0x6041;

// Controlwords: shutdown, operation enabled, a new set point taken, enabled with the halt bit set, quick
// stop and fault reset.
inline constexpr WORD kShutdown = 0x0006;
inline constexpr WORD kEnableOperation = 0x000F;
inline constexpr WORD kNewSetPoint = 0x001F;
inline constexpr WORD kEnableHalted = 0x010F;
inline constexpr WORD kQuickStop = 0x0002;
inline constexpr WORD kFaultReset = 0x0080;

// Drive states.
inline constexpr WORD kSwitchOnDisabled = 0x40;
inline constexpr WORD kReadyToSwitchOn = 0x21;
inline constexpr WORD kSwitchedOn = 0x23;
inline constexpr WORD kOperationEnabled = 0x27;
inline constexpr WORD kQuickStopActive = 0x07;
inline constexpr WORD kFault = 0x08;

// Statusword bit: the target is reached.
inline constexpr WORD kTargetReached = 0x0400;

// Enables a drive in `state`: from switch-on disabled through ready to switch on, each controlword
// written (`write(controlword)`) and then its state waited for (`wait(state)`); the drive ends enabled
// with the halt bit set, standing until a motion command clears it. An enabled drive is left as it is.
// False at the first refused write or wait, and with nothing written for any other state (not ready,
// fault reaction, fault): only a fault reset leads on from there.
template <class Write, class Wait>
bool Enable(WORD state, Write write, Wait wait) {
  struct Step {
    WORD controlword;
    WORD wanted;
  };
  static constexpr Step kFromDisabled[] = {
      {kShutdown, kReadyToSwitchOn}, {kEnableOperation, kOperationEnabled}, {kEnableHalted, kOperationEnabled}};
  std::size_t first = 0;
  switch (state) {
    case kSwitchOnDisabled: first = 0; break;
    case kReadyToSwitchOn: first = 1; break;
    case kSwitchedOn:
    case kQuickStopActive: first = 2; break;
    case kOperationEnabled: return true;
    default: return false;
  }
  for (std::size_t i = first; i < std::size(kFromDisabled); ++i) {
    if (!write(kFromDisabled[i].controlword) || !wait(kFromDisabled[i].wanted)) return false;
  }
  return true;
}

// The quick stop of a drive in `state`: only an enabled drive gets the controlword (`write`), and no wait
// follows; a drive in any other state already stands, which is success.
template <class Write>
bool QuickStop(WORD state, Write write) {
  return (state & kOperationEnabled) != kOperationEnabled || write(kQuickStop);
}

}  // namespace korvel::comm::cia402
