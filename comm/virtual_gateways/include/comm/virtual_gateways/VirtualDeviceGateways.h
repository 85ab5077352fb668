#pragma once
// The gateways from the virtual device layer (layer code 4) to the device layer (layer code 3), one
// class per virtual device kind and controller family. A virtual device kind makes the gateway of the
// device it is opened on; every open handle holds its own copy, with its own settings ("AxisId" on the
// kinds that address an axis). A virtual command runs on the gateway with the device command set
// manager and the device handle of its virtual device handle.
//
// CGatewayDrive3ToLirak3 carries its commands on the Lirak3 family base (GatewayDrive3ToLirak3.h),
// CGatewayServoToVantra on the Vantra family base (GatewayServoToVantra.h), CGatewayDrive2ToLirak2
// (its device services) on the Lirak2 family base (GatewayDrive2ToLirak2.h), CGatewayPlcToTovix and
// CGatewayDriveToTovix on the Tovix family base (GatewayPlcToTovix.h, GatewayDriveToTovix.h),
// CGatewayPlc2ToTovix2 on the Tovix2 family base (GatewayPlc2ToTovix2.h), CGatewayDriveToLirak and
// CGatewayDrive2ToLirak on the Lirak family base (GatewayDriveToLirak.h, GatewayDrive2ToLirak.h),
// CGatewayDrive4ToBrontal on the Brontal family base (GatewayDrive4ToBrontal.h),
// CGatewayControllerToLirak3 and CGatewayAxisToLirak3 on the DRIVE 3 gateway (GatewayControllerToLirak3.h,
// GatewayAxisToLirak3.h). The other classes stand ready with their identity (layer 4, the class name without its "C"), settings, copies
// and lock; they carry no virtual command yet, so every command answers false there and stays as it was
// (no status, no error). Each will take the family gateway base of its controller family as its base when
// it carries commands.
#include <cstdint>

#include "comm/framework/Gateway.h"
#include "comm/virtual_gateways/GatewayAxisToLirak3.h"
#include "comm/virtual_gateways/GatewayControllerToLirak3.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"
#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"
#include "comm/virtual_gateways/GatewayDriveToLirak.h"
#include "comm/virtual_gateways/GatewayDriveToTovix.h"
#include "comm/virtual_gateways/GatewayPlc2ToTovix2.h"
#include "comm/virtual_gateways/GatewayPlcToTovix.h"
#include "comm/virtual_gateways/GatewayServoToVantra.h"

// Each Clone is a new gateway of its class with a copy of the settings.
#define KORVEL_VIRTUAL_GATEWAY(Name)                                                                             \
  class Name : public CGateway {                                                                                 \
   public:                                                                                                       \
    Name();                                                                                                      \
    ~Name() override;                                                                                            \
    CGateway* Clone() override;                                                                                  \
    bool InitErrorHandling() override;                                                                           \
    bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transaction) override; \
  };
KORVEL_VIRTUAL_GATEWAY(CGatewayControllerToBrontal)
KORVEL_VIRTUAL_GATEWAY(CGatewayAxisToBrontal)
#undef KORVEL_VIRTUAL_GATEWAY

namespace korvel::comm {

// The gateway of a class name ("CGatewayServoToVantra"), owned by the caller; null for another name.
CGateway* CreateVirtualDeviceGateway(const CStdStr<WCHAR>& gatewayClass);
// Lets the virtual device kinds make their gateways with CreateVirtualDeviceGateway. A process that
// opens virtual devices calls it once before it opens them.
void InstallVirtualDeviceGateways();

}  // namespace korvel::comm
