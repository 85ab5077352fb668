#pragma once
// The gateway of the Lirak3 family on the protocol stack "EtherCAT-CoE": object dictionary access through
// the slave's mailbox and register access by datagram (GatewayDCStoEtherCAT.h). The class keeps its own
// pair of datagram index and mailbox counter.
#include <span>

#include "comm/device_gateways/GatewayDCStoEtherCAT.h"

class CGatewayLirak3ToEtherCAT : public CGatewayOf<CGatewayLirak3ToEtherCAT, CGatewayDCStoEtherCAT> {
 public:
  // The Lirak3 commands; a clone's mailbox configuration starts from the defaults.
  KORVEL_GATEWAY_TABLE(u"GatewayLirak3ToEtherCAT", korvel::comm::DeviceRow<CGatewayLirak3ToEtherCAT>);

  CGatewayLirak3ToEtherCAT();

  // The class's counters, shared by all of its gateways.
  static Counters& SharedCounters();

 protected:
  Counters& ClassCounters() override { return SharedCounters(); }
  std::unique_ptr<CEtherCatStateMachine> CreateStateMachine() const override;
};
