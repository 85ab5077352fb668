#include "comm/device_gateways/GatewayLirak3ToEtherCAT.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"

using namespace korvel::comm;

// The command alone says how the slave is addressed; mailbox headers carry the station address.
CGatewayLirak3ToEtherCAT::CGatewayLirak3ToEtherCAT() : CGatewayOf(Addressing{}) {}

std::span<const CGatewayLirak3ToEtherCAT::Row> CGatewayLirak3ToEtherCAT::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf(EtherCatRows<CGatewayLirak3ToEtherCAT>(DeviceFamily::Lirak3));
  return kTable.Rows();
}

CGatewayDCStoEtherCAT::Counters& CGatewayLirak3ToEtherCAT::SharedCounters() {
  static Counters counters;
  return counters;
}

std::unique_ptr<CEtherCatStateMachine> CGatewayLirak3ToEtherCAT::CreateStateMachine() const {
  return std::make_unique<CLirak3EtherCatStateMachine>();
}
