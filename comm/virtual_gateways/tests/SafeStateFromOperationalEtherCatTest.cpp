// The safe state of the CONTROLLER and DRIVE 4 gateways on a Brontal device reached over "EtherCAT-CoE",
// with the slave running: the state machine is brought up through the gateway to Safe-Operational or
// Operational, and the safe state then takes the slave back down to Pre-Operational, its process data
// mapping and cyclic unit switched off. The real device layer and EtherCAT stack, the loopback socket and
// the scripted slave loaded with the objects and SII image of the Brontal controller of the tests.
#include <gtest/gtest.h>

#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/ethercat_slave/EtherCatSlave.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/EtherCatChain.h"

using namespace korvel::comm;
using korvel::testing::ErrorCode;
using korvel::testing::SlaveEmulator;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A virtual command built by id for axis 1, addressed to the slave by station and by position; every
// parameter is given as its bytes.
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, const std::vector<std::pair<std::uint32_t, Bytes>>& params,
                                          const std::vector<std::uint32_t>& returns = {}) {
  auto command = korvel::testing::MakeCommandOfValues(id, params, returns);
  command->SetLayerParameterStack(korvel::testing::SlaveAddressing(1));
  return command;
}

Bytes Le(std::uint64_t value, std::size_t width) {
  Bytes bytes;
  for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

class SafeStateFromOperational : public ::testing::Test {
 protected:
  void SetUp() override {
    // The SII and object 0x1018 of the controller agree.
    chain_.LoadBrontal(controller_, korvel::testing::BrontalSii(0xFB, 0x60000001, 0x00010002, 0x12345678));
    ASSERT_TRUE(chain_.Open(u"BRONTAL"));
  }
  void TearDown() override { chain_.Close(); }
  bool Run(CGatewayDrive4ToBrontal& gateway, CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{chain_.Handle()}), 0);
  }
  std::uint16_t AlStatus(CGatewayDrive4ToBrontal& gateway) {
    auto status = MakeCommand(0x40013, {}, {kTypeUInt16});
    EXPECT_TRUE(Run(gateway, *status)) << std::hex << ErrorCode(*status);
    Bytes bytes(2);
    status->GetParameterInfo()->GetReturnParameterData(0, bytes.data(), bytes.size());
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  }

  korvel::testing::BrontalController controller_{2};
  korvel::testing::EtherCatChain chain_;
  SlaveEmulator& slave_ = chain_.Slave();
  CDeviceCommandSetManager& manager_ = chain_.Manager();
  CGatewayDrive4ToBrontal drive4_;
  CGatewayControllerToBrontal controller4_;
};

}  // namespace

// From Operational and from Safe-Operational the safe state ends in Pre-Operational with success: FMMUs,
// process data sync managers and the cyclic unit are cleared on the way. A slave that will not leave its
// running state fails the command and keeps showing that state with its error indication.
TEST_F(SafeStateFromOperational, DropsToPreOperational) {
  const struct {
    const char* what;
    bool controller;
    std::uint16_t running;
    bool refused;
  } rows[] = {
      {"CONTROLLER from OP", true, 8, false},       {"CONTROLLER from SAFEOP", true, 4, false},
      {"DRIVE 4 from OP", false, 8, false},         {"DRIVE 4 from SAFEOP", false, 4, false},
      {"CONTROLLER, slave refuses", true, 8, true}, {"DRIVE 4, slave refuses", false, 8, true},
  };
  const Bytes fmmu0{0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x07, 0x00, 0x11, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00};
  const Bytes fmmu1{0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x07, 0x00, 0x12, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CGatewayDrive4ToBrontal& gateway = row.controller ? controller4_ : drive4_;
    slave_.RefuseState(0);
    slave_.SetRegister(0x0130, {1, 0});
    // Identity as in the SII; mailbox, process data sync managers and FMMUs as a master configures them.
    auto init = MakeCommand(0x40011, {{kTypeUInt32, Le(0xFB, 4)},
                                      {kTypeUInt32, Le(0x60000001, 4)},
                                      {kTypeUInt32, Le(0x10002, 4)},
                                      {kTypeUInt64, Le(0x0001002604001000, 8)},
                                      {kTypeUInt64, Le(0x0001002204001400, 8)},
                                      {kTypeUInt64, Le(0x0001006400021100, 8)},
                                      {kTypeUInt64, Le(0x0001002000021200, 8)},
                                      {kTypeOctets, fmmu0},
                                      {kTypeOctets, fmmu1}});
    ASSERT_TRUE(Run(gateway, *init)) << std::hex << ErrorCode(*init);
    auto up = MakeCommand(0x40012, {{kTypeUInt16, Le(row.running, 2)}});
    ASSERT_TRUE(Run(gateway, *up)) << std::hex << ErrorCode(*up);
    ASSERT_EQ(AlStatus(gateway), row.running);
    ASSERT_EQ(slave_.Register(0x0600, 16), fmmu0) << "the running slave has its process data mapped";
    ASSERT_EQ(slave_.Register(0x0980, 2), (Bytes{0x00, 0x03}));

    if (row.refused) slave_.RefuseState(2);
    auto safe = MakeCommand(0x14, {});
    const bool ok = Run(gateway, *safe);
    if (row.refused) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(safe->GetStatus(), 2);
      EXPECT_NE(ErrorCode(*safe), 0u);
      EXPECT_EQ(slave_.Register(0x0130, 2), (Bytes{static_cast<std::uint8_t>(row.running | 0x10), 0}));
      continue;
    }
    EXPECT_TRUE(ok) << std::hex << ErrorCode(*safe);
    EXPECT_EQ(safe->GetStatus(), 1);
    EXPECT_EQ(AlStatus(gateway), 2u);
    EXPECT_EQ(slave_.Register(0x0600, 32), Bytes(32, 0)) << "FMMUs 0 and 1 cleared";
    EXPECT_EQ(slave_.Register(0x0810, 16), Bytes(16, 0)) << "sync managers 2 and 3 cleared";
    EXPECT_EQ(slave_.Register(0x0980, 2), Bytes(2, 0)) << "cyclic unit off";
  }
}
