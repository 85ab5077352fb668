#include "comm/device_gateways/GatewayBrontalToEtherCAT.h"

#include "comm/devices/DeviceCommands.h"
#include "comm/framework/CommandRoot.h"
#include "comm/protocols/EtherCATCommands.h"

using namespace korvel::comm;

CGatewayBrontalToEtherCAT::CGatewayBrontalToEtherCAT() { CGatewayBrontalToEtherCAT::InitErrorHandling(); }

CGatewayBrontalToEtherCAT::~CGatewayBrontalToEtherCAT() = default;

CGateway* CGatewayBrontalToEtherCAT::Clone() {
  auto* copy = new CGatewayBrontalToEtherCAT;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayBrontalToEtherCAT::InitErrorHandling() {
  CGateway::InitErrorHandling();
  SetIdentity(static_cast<std::int32_t>(kLayerDevice), u"GatewayBrontalToEtherCAT");
  return true;
}

CGatewayDCStoEtherCAT::Counters& CGatewayBrontalToEtherCAT::SharedCounters() {
  static Counters counters;
  return counters;
}

bool CGatewayBrontalToEtherCAT::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                               std::int32_t transactionHandle) {
  return RunEtherCatCommand(command, target, argument, transactionHandle,
                            static_cast<std::uint32_t>(DeviceFamily::Brontal));
}

// Brontal slaves take mailbox messages addressed to 0 whatever their station address.
std::uint16_t CGatewayBrontalToEtherCAT::MailboxAddress(std::uint16_t) const { return 0; }

// The command's value (0 too), else the gateway's setting, else 0.
std::uint16_t CGatewayBrontalToEtherCAT::StationId(CCommandRoot& command) {
  std::uint16_t station = 0;
  if (!CommandWord(command, u"StationId", &station)) GetParameterData(u"StationId", &station, 2, nullptr);
  return station;
}

// The command's own addressing first (its "StationId" winning, even 0), then the gateway's settings, where
// a station address of 0 counts as none.
bool CGatewayBrontalToEtherCAT::SelectRegisterAddressing(CCommandRoot& command, bool read, std::uint32_t* id,
                                                         std::uint16_t* adp) {
  const std::uint32_t station = read ? kCmdEcatFprd : kCmdEcatFpwr;
  const std::uint32_t position = read ? kCmdEcatAprd : kCmdEcatApwr;
  std::uint16_t value = 0;
  if (CommandWord(command, u"StationId", &value)) {
    *id = station;
  } else if (CommandWord(command, u"PositionAddr", &value)) {
    *id = position;
  } else if (GetParameterData(u"StationId", &value, 2, nullptr) && value != 0) {
    *id = station;
  } else if (GetParameterData(u"PositionAddr", &value, 2, nullptr)) {
    *id = position;
  } else {
    return false;
  }
  *adp = value;
  return true;
}
