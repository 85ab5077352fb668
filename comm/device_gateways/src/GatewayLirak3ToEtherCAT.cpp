#include "comm/device_gateways/GatewayLirak3ToEtherCAT.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"

using namespace korvel::comm;

CGatewayLirak3ToEtherCAT::CGatewayLirak3ToEtherCAT() = default;

CGatewayLirak3ToEtherCAT::~CGatewayLirak3ToEtherCAT() = default;

std::span<const CGatewayLirak3ToEtherCAT::Row> CGatewayLirak3ToEtherCAT::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf(EtherCatRows<CGatewayLirak3ToEtherCAT>(DeviceFamily::Lirak3));
  return kTable.Rows();
}

CGatewayDCStoEtherCAT::Counters& CGatewayLirak3ToEtherCAT::SharedCounters() {
  static Counters counters;
  return counters;
}

std::uint16_t CGatewayLirak3ToEtherCAT::MailboxAddress(std::uint16_t stationId) const { return stationId; }

std::uint16_t CGatewayLirak3ToEtherCAT::StationId(CCommandRoot& command) {
  std::uint16_t station = 0;
  CommandWord(command, u"StationId", &station);
  return station;
}

std::uint16_t CGatewayLirak3ToEtherCAT::PositionAddr(CCommandRoot& command) {
  std::uint16_t position = 0;
  CommandWord(command, u"PositionAddr", &position);
  return position;
}

std::unique_ptr<CEtherCatStateMachine> CGatewayLirak3ToEtherCAT::CreateStateMachine() const {
  return std::make_unique<CLirak3EtherCatStateMachine>();
}

// The command alone says how a register is addressed: its station address first, else its position.
bool CGatewayLirak3ToEtherCAT::SelectRegisterAddressing(CCommandRoot& command, bool read, std::uint32_t* id,
                                                        std::uint16_t* adp) {
  if (CommandWord(command, u"StationId", adp)) {
    *id = read ? kCmdEcatFprd : kCmdEcatFpwr;
    return true;
  }
  if (CommandWord(command, u"PositionAddr", adp)) {
    *id = read ? kCmdEcatAprd : kCmdEcatApwr;
    return true;
  }
  return false;
}
