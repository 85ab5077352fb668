// The CONTROLLER and AXIS gateways on a Lirak3 controller, on the real road: device command set manager,
// Lirak3 device gateway, serial V2 stack, a pseudo-terminal and the Lirak3 controller. Each id they serve
// must reach the device exactly as the DRIVE 3 gateway does for the id it stands for, every other id must
// leave the command and the device alone, and their errors must carry their own producer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <vector>

#include "ControllerAxisSupport.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/lirak3_controller/Lirak3Controller.h"
#include "testing/lirak3_controller/Lirak3Esc.h"
#include "testing/support/ByteValues.h"
#include "testing/support/ManualTime.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using namespace korvel::testing::controller_axis;
using korvel::system::ManualClock;

// What one command did: its result, status, error code and returns, the device commands the device
// gateway received and the requests on the wire.
struct Outcome : CommandOutcome {
  std::vector<Lirak3Esc::DeviceCall> calls;
};

class ControllerAxisLirak3 : public ::testing::Test {
 protected:
  void SetUp() override {
    esc_.Install();
    FreshController();
    // The stack's time-outs run on a manual clock that a silent controller moves past them.
    manager_.SetClock(&stackClock_);
    ASSERT_TRUE(terminal_.Start([this](const V2Message& request) {
      std::vector<Bytes> answer;
      {
        std::lock_guard<std::mutex> guard(controllerLock_);
        answer = controller_->Answer(request);
      }
      if (answer.empty()) korvel::testing::PassSilence(stackClock_, 60000);
      return answer;
    }));
    ASSERT_TRUE(terminal_.Open(manager_, u"LIRAK3", &handle_));
  }
  void TearDown() override { terminal_.Close(manager_); }

  // A controller in its first state, with the device services' objects filled in.
  Lirak3Controller& FreshController() {
    std::lock_guard<std::mutex> guard(controllerLock_);
    controller_ = std::make_unique<Lirak3Controller>();
    controller_->Set(0x2F03, 0, {2});
    controller_->Set(0x2F04, 2, {0x10, 0x32, 0, 0});
    controller_->Set(0x1000, 0, {0x92, 0x01, 0x02, 0x00});
    controller_->Set(0x1008, 0, {'L', '3', 0});
    controller_->Set(0x2004, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    for (BYTE sub = 1; sub <= 5; ++sub) controller_->Set(0x2003, sub, {sub, 0});
    for (BYTE sub = 1; sub <= 4; ++sub) controller_->Set(0x1018, sub, {sub, 0, 0, 0});
    return *controller_;
  }

  bool Run(CGateway& gateway, CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
  }

  // `id` run on `gateway` against a fresh controller, with a fresh clock.
  Outcome Observe(CGatewayVCStoDCS& gateway, std::uint32_t id) {
    FreshController();
    esc_.ClearCalls();
    Outcome outcome;
    static_cast<CommandOutcome&>(outcome) =
        ObserveGeneric(gateway, id, peer_, [this](CGateway& on, CCommandRoot& command) { return Run(on, command); });
    outcome.calls = esc_.Calls();
    return outcome;
  }

  korvel::testing::SerialV2Terminal terminal_;
  Lirak3Esc esc_;
  std::mutex controllerLock_;
  std::unique_ptr<Lirak3Controller> controller_;
  korvel::testing::V2StreamPeer& peer_ = terminal_.Peer();
  ManualClock stackClock_;
  CDeviceCommandSetManager manager_;
  DWORD handle_ = 0;
};

// The DRIVE 3 id whose implementation each CONTROLLER and AXIS id runs.
std::uint32_t Drive3IdOf(std::uint32_t id) {
  if (id == 0x600001) return 0x10;  // ResetDeviceAndWait
  if (id == 0x600002) return 0x15;  // WaitForDeviceReboot
  return id;
}

template <class Row>
std::vector<std::uint32_t> Keys(std::span<const Row> table) {
  std::vector<std::uint32_t> keys;
  for (const auto& row : table) keys.push_back(row.key);
  return keys;
}

TEST_F(ControllerAxisLirak3, EveryListedIdReachesTheDeviceAsDrive3Does) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> table;
    std::size_t size;
    std::function<std::unique_ptr<CGatewayVCStoDCS>()> make;
  } gateways[] = {
      {"CONTROLLER", Keys(CGatewayControllerToLirak3::DispatchTable()), 35,
       [] { return std::make_unique<CGatewayControllerToLirak3>(); }},
      {"AXIS", Keys(CGatewayAxisToLirak3::DispatchTable()), 47,
       [] { return std::make_unique<CGatewayAxisToLirak3>(); }},
  };
  for (const auto& gateway : gateways) {
    SCOPED_TRACE(gateway.name);
    EXPECT_EQ(gateway.table.size(), gateway.size);
    for (std::size_t i = 1; i < gateway.table.size(); ++i) EXPECT_LT(gateway.table[i - 1], gateway.table[i]);
    auto subject = gateway.make();
    for (const std::uint32_t id : gateway.table) {
      SCOPED_TRACE(::testing::Message() << std::hex << id);
      CGatewayDrive3ToLirak3 drive3;
      const Outcome expected = Observe(drive3, Drive3IdOf(id));
      const Outcome actual = Observe(*subject, id);
      EXPECT_FALSE(expected.calls.empty()) << "every listed id works on the device";
      EXPECT_EQ(actual.calls, expected.calls);
      EXPECT_EQ(actual.wire, expected.wire);
      EXPECT_EQ(actual.result, expected.result);
      EXPECT_EQ(actual.status, expected.status);
      EXPECT_EQ(actual.code, expected.code);
      EXPECT_EQ(actual.returns, expected.returns);
    }
  }
}

TEST_F(ControllerAxisLirak3, OtherIdsLeaveTheCommandAndTheDeviceAlone) {
  // Candidates: everything DRIVE 3 serves, the CONTROLLER's own ids, and ids no table lists.
  std::set<std::uint32_t> candidates = Ids(CGatewayDrive3ToLirak3::DispatchTable());
  for (const std::uint32_t id : {0x600001u, 0x600002u, 0x600021u, 0x600031u, 0x200065u, 0x20021u, 0x0u})
    candidates.insert(id);
  CGatewayControllerToLirak3 controller;
  CGatewayAxisToLirak3 axis;
  const struct {
    const char* name;
    CGateway* gateway;
    std::set<std::uint32_t> served;
  } gateways[] = {
      {"CONTROLLER", &controller, Ids(CGatewayControllerToLirak3::DispatchTable())},
      {"AXIS", &axis, Ids(CGatewayAxisToLirak3::DispatchTable())},
  };
  for (const auto& gateway : gateways) {
    SCOPED_TRACE(gateway.name);
    const std::size_t refused = ExpectOtherIdsRefused(
        candidates, gateway.served, peer_, [&](CCommandRoot& command) { return Run(*gateway.gateway, command); },
        [this] { esc_.ClearCalls(); }, [this] { return esc_.Calls().empty(); });
    EXPECT_GT(refused, 100u);
  }
  // The two named in the description of the kinds: no version on the AXIS, no motion on the CONTROLLER.
  EXPECT_FALSE(Ids(CGatewayAxisToLirak3::DispatchTable()).contains(0x21));
  EXPECT_FALSE(Ids(CGatewayControllerToLirak3::DispatchTable()).contains(0x200133));
}

TEST_F(ControllerAxisLirak3, ErrorsAndClonesCarryTheGatewaysOwnProducer) {
  const struct {
    const char16_t* className;
    const char16_t* producer;
  } kinds[] = {
      {u"CGatewayControllerToLirak3", u"GatewayControllerToLirak3"},
      {u"CGatewayAxisToLirak3", u"GatewayAxisToLirak3"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(korvel::testing::Narrow(kind.producer));
    std::unique_ptr<CGateway> made(CreateVirtualDeviceGateway(kind.className));
    ASSERT_NE(made, nullptr);
    made->InitParameterSet();
    const BYTE axisId = 1;
    ASSERT_TRUE(made->AddParameter(u"AxisId", &axisId, 1, kTypeInt8));
    ASSERT_TRUE(made->SetParameterData(u"AxisId", &axisId, 1, nullptr));
    std::unique_ptr<CGateway> clone(made->Clone());
    ASSERT_NE(clone, nullptr);
    BYTE copied = 0;
    EXPECT_TRUE(clone->GetParameterData(u"AxisId", &copied, 1, nullptr));
    EXPECT_EQ(copied, 1);
    ASSERT_NE(clone->GetErrorHandling(), nullptr);
    EXPECT_NE(clone->GetErrorHandling(), made->GetErrorHandling());
    for (CGateway* gateway : {made.get(), clone.get()}) {
      ASSERT_NE(gateway->GetErrorHandling()->GetProducer(), nullptr);
      EXPECT_EQ(gateway->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(kind.producer));
      EXPECT_EQ(gateway->GetErrorHandling()->GetProducer()->GetLayerCode(), 4);
      CStdStr<WCHAR> lockName;
      gateway->GetLockName(lockName);
      EXPECT_EQ(lockName, CStdStr<WCHAR>(kind.producer));

      // An object read with a count no object has: refused by the gateway itself, without device access.
      auto get = GenericCommand(0x10001);
      const DWORD hostile = kMaxValueLength + 1;
      get->SetParameterData(2, &hostile, 4);
      esc_.ClearCalls();
      EXPECT_FALSE(Run(*gateway, *get));
      EXPECT_TRUE(esc_.Calls().empty());
      const CErrorInfo error = ErrorOf(*get);
      EXPECT_EQ(get->GetStatus(), 2);
      EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
      EXPECT_EQ(ProducerOf(error), CStdStr<WCHAR>(kind.producer));
    }
  }

  // A failure the CONTROLLER's own code finds: an AL status register read that comes back short.
  esc_.ShortenReads(0x0130, 1);
  CGatewayControllerToLirak3 controller;
  auto al = GenericCommand(0x40013);
  EXPECT_FALSE(Run(controller, *al));
  const CErrorInfo error = ErrorOf(*al);
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_EQ(ProducerOf(error), CStdStr<WCHAR>(u"GatewayControllerToLirak3"));
}

TEST_F(ControllerAxisLirak3, InitEsmHandsItsNineValuesToTheLirak3DeviceCommand) {
  // Values shorter and longer than their fixed sizes: the short ones are padded with zeros, the long ones
  // cut, and nothing else changes on the way.
  auto command = GenericCommand(0x40011);
  const Bytes vendor{0x11, 0x22, 0x33, 0x44, 0x55};
  const Bytes shortBox{0xA1, 0xA2, 0xA3};
  const Bytes longFmmu(20, 0xF7);
  command->SetParameterData(0, vendor.data(), 5);
  command->SetParameterData(3, shortBox.data(), 3);
  command->SetParameterData(8, longFmmu.data(), 20);
  CGatewayControllerToLirak3 controller;
  esc_.ClearCalls();
  Run(controller, *command);
  const auto calls = esc_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 0x50030u) << "the Lirak3 family's own command";
  Bytes pattern4(8), pattern5(8), pattern6(8), pattern7(16);
  for (std::size_t j = 0; j < 16; ++j) {
    if (j < 8) {
      pattern4[j] = static_cast<BYTE>(0x40 + j + 1);
      pattern5[j] = static_cast<BYTE>(0x50 + j + 1);
      pattern6[j] = static_cast<BYTE>(0x60 + j + 1);
    }
    pattern7[j] = static_cast<BYTE>(0x70 + j + 1);
  }
  const std::vector<Bytes> expected{{0x11, 0x22, 0x33, 0x44},
                                    {2, 0, 0, 0},
                                    {2, 0, 0, 0},
                                    {0xA1, 0xA2, 0xA3, 0, 0, 0, 0, 0},
                                    pattern4,
                                    pattern5,
                                    pattern6,
                                    pattern7,
                                    Bytes(16, 0xF7)};
  EXPECT_EQ(calls[0].parameters, expected);
}

TEST_F(ControllerAxisLirak3, ResetAndWaitFailsWhenTheControllerDoesNotComeBack) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::size_t silence;
    DWORD wait;
    bool ok;
  } rows[] = {
      {"drops off, no wait asked", 0x600001, SIZE_MAX, 0, true},
      {"comes back", 0x600001, 3, 1, true},
      {"never comes back", 0x600001, SIZE_MAX, 1, false},
      {"the wait alone, never back", 0x600002, SIZE_MAX, 0, false},
  };
  CGatewayControllerToLirak3 controller;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FreshController().SetSilenceAfterReset(row.silence);
    if (row.id == 0x600002) {
      // The controller is silent from the start: a reset through the DRIVE 3 gateway, not waited for.
      CGatewayDrive3ToLirak3 drive3;
      auto reset = GenericCommand(0x10);
      const DWORD no = 0;
      reset->SetParameterData(0, &no, 4);
      ASSERT_TRUE(Run(drive3, *reset));
    }
    // Long steps: a silent controller costs the serial time-out per look.
    ManualClock clock{0, ManualClock::Stepping{3000}};
    controller.SetWaitClock(&clock);
    auto command = GenericCommand(row.id);
    command->SetParameterData(0, &row.wait, 4);
    // A second parameter is not read: a value that would mean "wait" changes nothing.
    const DWORD yes = 1;
    command->SetParameterData(1, &yes, 4);
    EXPECT_EQ(Run(controller, *command), row.ok);
    controller.SetWaitClock(nullptr);
    EXPECT_EQ(command->GetStatus(), row.ok ? 1 : 2);
    const CErrorInfo error = ErrorOf(*command);
    if (row.ok) {
      EXPECT_EQ(error.GetErrorCode(), 0u);
    } else {
      EXPECT_NE(error.GetErrorCode(), 0u) << "the wait's failure is the command's";
    }
  }
}

}  // namespace
