#pragma once
// The gateways from the device layer to the protocol layer, one class per controller family and protocol
// stack. A device owns the gateway of the stack it runs on; the gateway's settings hold the device's node
// addressing ("NodeId" ...), which the device gives it. Each gateway accepts device commands (layer code
// 3) and runs them as protocol commands (layer code 2) on the device's protocol stack handle.
//
// The serial V2, CANopen, serial V1, infoteam and EtherCAT gateways (headers of their own) carry their
// families' device commands.
// Commands of the lower layers do not come here: the device layer passes them to the protocol stack
// manager itself.
#include <memory>

#include "comm/device_gateways/GatewayBrontalToEtherCAT.h"
#include "comm/device_gateways/GatewayBrontalToKorvelSerialV2.h"
#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/device_gateways/GatewayLirak2ToKorvelSerialV2.h"
#include "comm/device_gateways/GatewayLirak3ToEtherCAT.h"
#include "comm/device_gateways/GatewayLirak3ToKorvelSerialV2.h"
#include "comm/device_gateways/GatewayLirakToCANopen.h"
#include "comm/device_gateways/GatewayLirakToKorvelSerialV1.h"
#include "comm/device_gateways/GatewayTovix2ToCANopen.h"
#include "comm/device_gateways/GatewayTovix2ToKorvelSerialV2.h"
#include "comm/device_gateways/GatewayTovixToCANopen.h"
#include "comm/device_gateways/GatewayTovixToInfoteamSerial.h"
#include "comm/device_gateways/GatewayVantraToKorvelSerialV2.h"
#include "comm/interfaces/core/InterfaceTypes.h"

namespace korvel::comm {

// The stacks a Lirak2 device speaks: "KORVEL_RS232", "KORVEL SERIAL V2", "CANopen" (the list is emptied
// first); true.
bool GetLirak2ProtocolStackNames(NameList* names);
// The Lirak2 gateway of a stack (name without regard to case), owned by the caller; false and null for a
// stack the family does not speak.
bool CreateLirak2Gateway(const CStdStr<WCHAR>& stackName, CGatewayDCStoPS** gateway);
// The gateway of a family's device (device name as the device carries it) for a stack (without regard to
// case), owned by the caller; null for a stack the family does not speak.
std::unique_ptr<CGatewayDCStoPS> CreateDeviceGateway(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& stackName);
// Lets the device layer make its devices' gateways with CreateDeviceGateway. A process that opens devices
// calls it once before it initialises them.
void InstallDeviceGateways();

}  // namespace korvel::comm
