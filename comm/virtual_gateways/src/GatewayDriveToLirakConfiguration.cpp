// The following-error and velocity limits of the Lirak drive handler set; the gains, the motor data and
// the position sensor are rows over the lists both Lirak generations share (LirakDriveLists.h). No value
// goes with the signed-data flag.
#include "GatewayDriveToLirakHandlers.h"

namespace korvel::comm::lirak_drive {

namespace {

constexpr Step kSetMaxFollowingError[] = {Write(0x6065, 0, 4, 0)};
constexpr Step kGetMaxFollowingError[] = {Read(0x6065, 0, 4, 0)};
constexpr Step kSetMaxProfileVelocity[] = {Write(0x607F, 0, 4, 0)};
constexpr Step kGetMaxProfileVelocity[] = {Read(0x607F, 0, 4, 0)};

}  // namespace

KORVEL_LIRAK_DRIVE_STEPS(SetMaxFollowingError, kSetMaxFollowingError)
KORVEL_LIRAK_DRIVE_STEPS(GetMaxFollowingError, kGetMaxFollowingError)
KORVEL_LIRAK_DRIVE_STEPS(SetMaxProfileVelocity, kSetMaxProfileVelocity)
KORVEL_LIRAK_DRIVE_STEPS(GetMaxProfileVelocity, kGetMaxProfileVelocity)

}  // namespace korvel::comm::lirak_drive
