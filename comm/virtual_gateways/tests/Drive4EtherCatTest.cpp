// The DRIVE 4 gateway on a Brontal device reached over "EtherCAT-CoE": device command set manager, the
// Brontal EtherCAT device gateway, the EtherCAT protocol stack and its socket gateway, and the scripted
// slave on the loopback device, loaded with the objects and the SII image of the Brontal controller of the
// tests. Identification from the SII agrees with the device's object 0x1018, complete-access reads take a
// whole object, and the safe state requests Pre-Operational.
#include <gtest/gtest.h>

#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/ethercat_slave/EtherCatSlave.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/EtherCatChain.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::testing::ErrorCode;
using korvel::testing::SlaveEmulator;
using korvel::testing::ToBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr WORD kLarge = 0x2EF2;

struct Param {
  std::uint32_t type;
  std::uint32_t width;
  std::uint64_t value = 0;
};

// A virtual command built by id for axis 1, addressed to the slave by station and by position.
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, const std::vector<Param>& parameters,
                                          const std::vector<std::uint32_t>& returns) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    command->AddParameter(i, u"p", parameters[i].type);
    command->SetParameterData(i, &parameters[i].value, parameters[i].width);
  }
  for (std::uint32_t i = 0; i < returns.size(); ++i) command->AddReturnParameter(i, u"r", returns[i]);
  command->SetLayerParameterStack(korvel::testing::SlaveAddressing(1));
  return command;
}

class Drive4EtherCat : public korvel::testing::GatewayOnEtherCatChain<CGatewayDrive4ToBrontal> {
 protected:
  void SetUp() override {
    // The SII and object 0x1018 of the controller agree.
    chain_.LoadBrontal(controller_, korvel::testing::BrontalSii(0xFB, 0x60000001, 0x00010002, 0x12345678));
    ASSERT_TRUE(chain_.Open(u"BRONTAL"));
  }

  korvel::testing::BrontalController controller_{2};
};

}  // namespace

// The identity comes from the SII without a CoE transfer, and is the same as the device's object 0x1018
// read over CoE; the version words are the halves of product code and revision as GetVersion gives them.
TEST_F(Drive4EtherCat, IdentificationFromTheSiiAgreesWithTheObjectDictionary) {
  const struct {
    std::uint32_t id;
    std::uint32_t type;
    BYTE identitySub;
    bool high;
  } rows[] = {
      {0x30001, kTypeUInt32, 1, false}, {0x30004, kTypeUInt32, 2, false}, {0x30005, kTypeUInt32, 3, false},
      {0x30006, kTypeUInt32, 4, false}, {0x40021, kTypeUInt16, 3, true},  {0x40022, kTypeUInt16, 2, true},
      {0x40023, kTypeUInt16, 2, false}, {0x40024, kTypeUInt16, 3, false},
  };
  std::vector<std::uint64_t> fromSii;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    auto command = MakeCommand(row.id, {}, {row.type});
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
    fromSii.push_back(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)));
  }
  auto name = MakeCommand(0x30003, {}, {kTypeText});
  ASSERT_TRUE(Run(*name)) << std::hex << ErrorCode(*name);
  const Bytes text = ToBytes(GetReturnBytes(*name, 0));
  EXPECT_EQ(CStdStr<WCHAR>(reinterpret_cast<const WCHAR*>(text.data()), text.size() / 2), CStdStr<WCHAR>(u"BRONTAL"));
  EXPECT_TRUE(slave_.MailboxRequests().empty()) << "no CoE transfer for identification";

  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].id);
    auto object =
        MakeCommand(0x10001, {{kTypeUInt16, 2, 0x1018}, {kTypeUInt8, 1, rows[i].identitySub}, {kTypeUInt32, 4, 4}},
                    {kTypeOctets, kTypeUInt32});
    ASSERT_TRUE(Run(*object)) << std::hex << ErrorCode(*object);
    const std::uint64_t value = FromBytes<std::uint64_t>(GetReturnBytes(*object, 0));
    EXPECT_EQ(fromSii[i], rows[i].type == kTypeUInt16 ? (rows[i].high ? value >> 16 : value & 0xFFFF) : value);
  }
  auto version = MakeCommand(0x21, {}, {kTypeUInt16, kTypeUInt16, kTypeUInt16, kTypeUInt16});
  ASSERT_TRUE(Run(*version)) << std::hex << ErrorCode(*version);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 0)), fromSii[5]);  // hardware version
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 1)), fromSii[4]);  // software version
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 2)), fromSii[6]);  // application number
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 3)), fromSii[7]);  // application version
}

// The SII holds no device type: over EtherCAT-CoE the request fails before a frame goes out.
TEST_F(Drive4EtherCat, DeviceTypeIsRefusedWithoutDeviceAccess) {
  const std::size_t before = slave_.Frames().size();
  auto command = MakeCommand(0x30002, {}, {kTypeUInt32});
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(command->GetStatus(), 2);
  EXPECT_EQ(ErrorCode(*command), 0u);
  EXPECT_EQ(slave_.Frames().size(), before);
}

// A complete-access read takes the object with all its sub-indices in one transfer, as far as asked: the
// whole diagnosis history, its first bytes, and the head of an object larger than the mailbox.
TEST_F(Drive4EtherCat, CompleteAccessTakesTheWholeObject) {
  Bytes history;
  for (const auto& object : controller_.Objects())
    if (object.index == 0x10F3) history.insert(history.end(), object.value.begin(), object.value.end());
  Bytes large(3000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 13 + 1);
  slave_.SetObject(kLarge, 0, large);
  const struct {
    WORD index;
    std::uint32_t count;
    const Bytes* object;
    std::uint32_t read;
  } rows[] = {
      {0x10F3, 400, &history, static_cast<std::uint32_t>(history.size())},
      {0x10F3, 20, &history, 20},
      {0x10F3, 3, &history, 3},
      {kLarge, 2023, &large, 2023},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    auto command =
        MakeCommand(0x10030, {{kTypeUInt16, 2, row.index}, {kTypeUInt32, 4, row.count}}, {kTypeOctets, kTypeUInt32});
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
    // The data has the asked length; what the object did not fill stays 0.
    Bytes expected(row.object->begin(), row.object->begin() + row.read);
    expected.resize(row.count, 0);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, 0)), expected);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 1)), row.read);
  }
}

// Over EtherCAT the safe state first takes the slave to Pre-Operational (here from Init, after the state
// machine was set up with the slave's mailbox), then brings the axis to switch-on disabled.
TEST_F(Drive4EtherCat, SafeStateRequestsPreOperational) {
  // Sync managers 0 and 1: the mailbox areas of the slave (start, length, control, enable).
  auto init = MakeCommand(0x40011,
                          {{kTypeUInt32, 4, 0xFB},
                           {kTypeUInt32, 4, 0x60000001},
                           {kTypeUInt32, 4, 0x10002},
                           {kTypeUInt64, 8, 0x0001002604001000},
                           {kTypeUInt64, 8, 0x0001002204001400},
                           {kTypeUInt64, 8, 0},
                           {kTypeUInt64, 8, 0},
                           {kTypeOctets, 1, 0},
                           {kTypeOctets, 1, 0}},
                          {});
  ASSERT_TRUE(Run(*init)) << std::hex << ErrorCode(*init);
  const auto alState = [this] {
    auto status = MakeCommand(0x40013, {}, {kTypeUInt16});
    EXPECT_TRUE(Run(*status)) << std::hex << ErrorCode(*status);
    return FromBytes<std::uint64_t>(GetReturnBytes(*status, 0)) & 0x0F;
  };
  auto toInit = MakeCommand(0x40012, {{kTypeUInt16, 2, 1}}, {});
  ASSERT_TRUE(Run(*toInit)) << std::hex << ErrorCode(*toInit);
  ASSERT_EQ(alState(), 1u);
  auto safe = MakeCommand(0x14, {}, {});
  ASSERT_TRUE(Run(*safe)) << std::hex << ErrorCode(*safe);
  EXPECT_EQ(alState(), 2u);
  EXPECT_EQ(slave_.Object(0x6040, 0), Bytes({0, 0})) << "a disabled axis gets no controlword";
}
