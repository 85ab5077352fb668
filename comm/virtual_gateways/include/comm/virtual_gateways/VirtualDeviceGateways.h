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
// CGatewayDrive4ToBrontal on the Brontal family base (GatewayDrive4ToBrontal.h), CGatewayControllerToLirak3
// and CGatewayAxisToLirak3 on the DRIVE 3 gateway (GatewayControllerToLirak3.h, GatewayAxisToLirak3.h),
// CGatewayControllerToBrontal and CGatewayAxisToBrontal on the DRIVE 4 gateway (GatewayControllerToBrontal.h,
// GatewayAxisToBrontal.h).
#include "comm/framework/core/Gateway.h"
#include "comm/virtual_gateways/GatewayAxisToBrontal.h"
#include "comm/virtual_gateways/GatewayAxisToLirak3.h"
#include "comm/virtual_gateways/GatewayControllerToBrontal.h"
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

namespace korvel::comm {

// The gateway of a class name ("CGatewayServoToVantra"), owned by the caller; null for another name.
CGateway* CreateVirtualDeviceGateway(const CStdStr<WCHAR>& gatewayClass);
// Lets the virtual device kinds make their gateways with CreateVirtualDeviceGateway. A process that
// opens virtual devices calls it once before it opens them.
void InstallVirtualDeviceGateways();

}  // namespace korvel::comm
