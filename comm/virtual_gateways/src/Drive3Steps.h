#pragma once
// The object access chains of the DRIVE 3 gateway's table-driven commands (ObjectSteps.h).
#include <span>

#include "ObjectSteps.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm::drive3 {

using namespace object_steps;

// Runs `steps` on the DRIVE 3 node at `address`; a sub-index taken from a parameter that is no sub-index
// fails the command with 0x1000000C before any access.
bool RunSteps(CGatewayVCStoLirak3& gateway, CCommandRoot* command, const CGatewayVCStoLirak3::Address& address,
              std::span<const Step> steps);

}  // namespace korvel::comm::drive3
