#pragma once
// The object access chains of the DRIVE 3 gateway's table-driven commands (ObjectSteps.h).
#include <span>

#include "LirakDriveLists.h"
#include "ObjectSteps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

namespace korvel::comm::drive3 {

using namespace object_steps;

// Runs `steps` on the DRIVE 3 node at `address`; a sub-index taken from a parameter that is no sub-index
// fails the command with 0x1000000C before any access.
bool RunSteps(CGatewayVCStoLirak3& gateway, CCommandRoot* command, const CGatewayVCStoLirak3::Address& address,
              std::span<const Step> steps);

// The handler of the DRIVE 3 gateway `Name` that runs one list (`table`) on the DRIVE 3 node, defined in the
// unit that holds the list.
#define KORVEL_DRIVE3_STEPS(Name, table)                                                                    \
  bool CGatewayDrive3ToLirak3::Name(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD handle, \
                                    std::int32_t transaction) {                                             \
    return RunSteps(*this, command, {manager, handle, transaction, 0}, table);                              \
  }

// A row target for a command that is one list: `list` run on the DRIVE 3 node.
//   {kVcsStartRecorder, &Self::Bound<&drive3::RunList<lirak_lists::recorder::kStartRecorder>>},
template <const auto& list>
bool RunList(CGatewayVCStoLirak3& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
             std::int32_t transactionHandle) {
  return RunSteps(gateway, command, {manager, deviceHandle, transactionHandle, 0}, list);
}

// The row target of a command that is one object list, in the DRIVE 3 table or (`Self`) a table that
// borrows its rows.
template <const auto& list, class Self = CGatewayDrive3ToLirak3>
inline constexpr decltype(Self::Row::target) kList = &Self::template Bound<&RunList<list>>;

// The lists of DRIVE 3's own beside the shared ones: the velocity feed-forward, the SSI encoder (its
// polarity bit in the shared sensor word) and the recorder stop.
namespace lists {

using namespace lirak_lists::configuration;

inline constexpr WORD kSsiEncoder = 0x2211;
inline constexpr WORD kSsiEncoderInverted = 0x0004;

inline constexpr Step kSetVelocityRegulatorFeedForward[] = {Write(kVelocityRegulator, 4, 2, 0),
                                                            Write(kVelocityRegulator, 5, 2, 1)};
inline constexpr Step kGetVelocityRegulatorFeedForward[] = {Read(kVelocityRegulator, 4, 2, 0),
                                                            Read(kVelocityRegulator, 5, 2, 1)};
inline constexpr Step kSetSsiAbsEncoderParameter[] = {Write(kSsiEncoder, 1, 2, 0), WritePair(kSsiEncoder, 2, 1),
                                                      SetBit(kSensor, kPolarity, kSsiEncoderInverted, 3)};
inline constexpr Step kGetSsiAbsEncoderParameter[] = {Read(kSsiEncoder, 1, 2, 0), ReadPair(kSsiEncoder, 2, 1),
                                                      GetBit(kSensor, kPolarity, kSsiEncoderInverted, 3)};
// A plain write: whatever the control word held.
inline constexpr Step kStopRecorder[] = {WriteFixed(lirak_lists::recorder::kControl, 2, 0xFFFE)};

}  // namespace lists

}  // namespace korvel::comm::drive3
