// The CONTROLLER gateway on a Brontal device reached over "EtherCAT-CoE": device command set manager, the
// Brontal EtherCAT device gateway, the EtherCAT protocol stack and its socket gateway, and the scripted
// slave on the loopback device. Its safe state there is the slave dropped to Pre-Operational.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/ethercat_slave/EtherCatSlave.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/EtherCatChain.h"

using namespace korvel::comm;
using namespace korvel::testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

class ControllerBrontalEtherCat : public korvel::testing::GatewayOnEtherCatChain<CGatewayControllerToBrontal> {
 protected:
  void SetUp() override {
    // A Brontal slave answers from mailbox address 0, whatever its station address.
    slave_.SetAnswerMailboxAddress(0);
    ASSERT_TRUE(chain_.Open(u"BRONTAL"));
  }
};

}  // namespace

// The slave goes to Pre-Operational; no axis object is written over the mailbox. A slave that cannot
// reach Pre-Operational fails the command.
TEST_F(ControllerBrontalEtherCat, SafeStateIsPreOperational) {
  const struct {
    const char* what;
    bool refused;
    bool ok;
    std::uint8_t state;
  } rows[] = {
      {"reaches Pre-Operational", false, true, 2},
      {"refuses it", true, false, 0x11},
  };
  // The slave's identity in its SII, and the state machine brought up through the CONTROLLER with the
  // same identity and the mailbox the slave uses.
  constexpr DWORD kVendor = 0x00000ABC, kProduct = 0x12345678, kRevision = 0x00020001;
  for (const auto& [word, value] : {std::pair{0x08, kVendor}, {0x0A, kProduct}, {0x0C, kRevision}}) {
    slave_.SetEepromWord(static_cast<std::uint16_t>(word), static_cast<std::uint16_t>(value));
    slave_.SetEepromWord(static_cast<std::uint16_t>(word + 1), static_cast<std::uint16_t>(value >> 16));
  }
  auto init = MakeSlaveCommand(0x40011,
                               {{u"vendorId", kTypeUInt32},
                                {u"productCode", kTypeUInt32},
                                {u"revisionNo", kTypeUInt32},
                                {u"smMBoxOut", kTypeOctets},
                                {u"smMBoxIn", kTypeOctets}},
                               {});
  init->SetParameterData(0, &kVendor, 4);
  init->SetParameterData(1, &kProduct, 4);
  init->SetParameterData(2, &kRevision, 4);
  const Bytes out{0x00, 0x10, 0x00, 0x04, 0x26, 0, 1, 0};
  const Bytes in{0x00, 0x14, 0x00, 0x04, 0x22, 0, 1, 0};
  init->SetParameterData(3, out.data(), 8);
  init->SetParameterData(4, in.data(), 8);
  ASSERT_TRUE(Run(*init)) << std::hex << ErrorCode(*init);

  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    slave_.SetRegister(0x0130, {1, 0});
    if (row.refused) slave_.RefuseState(2);
    auto command = MakeSlaveCommand(0x14, {}, {});
    EXPECT_EQ(Run(*command), row.ok) << std::hex << ErrorCode(*command);
    EXPECT_EQ(command->GetStatus(), row.ok ? 1 : 2);
    if (!row.ok) {
      EXPECT_NE(ErrorCode(*command), 0u);
    }
    EXPECT_EQ(slave_.Register(0x0130, 1), Bytes{row.state});
    EXPECT_TRUE(slave_.MailboxRequests().empty()) << "no CoE access";
  }
}
