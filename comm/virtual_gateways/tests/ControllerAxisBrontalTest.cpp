// The CONTROLLER and AXIS gateways on a Brontal controller, on the real road: device command set manager,
// Brontal device gateway (with every device command it receives logged), serial V2 stack, a
// pseudo-terminal and a three-axis Brontal controller. The ids they share with DRIVE 4 must reach the
// device exactly as DRIVE 4 does; their own error, safe-state, store and restore implementations are
// checked against the controller's objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "ControllerAxisSupport.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/device_gateways/GatewayBrontalToKorvelSerialV2.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/support/ByteValues.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using namespace korvel::testing::controller_axis;
using korvel::system::ManualClock;

// One device command as the device gateway received it: its id and each parameter's value.
struct DeviceCall {
  std::uint32_t id = 0;
  std::vector<Bytes> parameters;
  bool operator==(const DeviceCall&) const = default;
};

struct CallLog {
  std::mutex lock;
  std::vector<DeviceCall> calls;
  std::vector<DeviceCall> Take() {
    std::lock_guard<std::mutex> guard(lock);
    return std::exchange(calls, {});
  }
};

// The product's Brontal serial V2 gateway, logging what it is asked before it does it.
class LoggingGateway : public CGatewayBrontalToKorvelSerialV2 {
 public:
  explicit LoggingGateway(CallLog* log) : log_(log) {}
  CGateway* Clone() override {
    auto* copy = new (std::nothrow) LoggingGateway(log_);
    if (copy != nullptr) this->CloneInto(*copy);
    return copy;
  }
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transaction) override {
    if (command != nullptr) {
      DeviceCall call{command->GetCommandId(), {}};
      if (const CParameterInfo* info = command->GetParameterInfo(); info != nullptr) {
        for (const CParameter* parameter : info->GetParameters())
          call.parameters.emplace_back(parameter->GetValue(), parameter->GetValue() + parameter->GetValueLength());
      }
      std::lock_guard<std::mutex> guard(log_->lock);
      log_->calls.push_back(std::move(call));
    }
    return CGatewayBrontalToKorvelSerialV2::ExecuteCommand(command, target, argument, transaction);
  }

 private:
  CallLog* log_;
};

// Gives `gateway` the setting "AxisId" as the virtual device does (one byte); 0 gives it none.
void SetAxis(CGateway& gateway, BYTE axis) {
  if (axis == 0) return;
  gateway.InitParameterSet();
  gateway.AddParameter(u"AxisId", &axis, 1, kTypeInt8);
  gateway.SetParameterData(u"AxisId", &axis, 1, nullptr);
}

Bytes Word(WORD value) { return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)}; }

// What one command did: its result, status, error code and returns, the device commands the device
// gateway received, the controller's object accesses and the requests on the wire.
struct Outcome : CommandOutcome {
  std::vector<DeviceCall> calls;
  std::vector<BrontalController::Access> accesses;
};

class ControllerAxisBrontal : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    SetDeviceGatewayFactory([this](const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack) -> CGateway* {
      if (device == CStdStr<WCHAR>(u"BRONTAL") && stack == CStdStr<WCHAR>(u"KORVEL SERIAL V2"))
        return new (std::nothrow) LoggingGateway(&log_);
      return CreateDeviceGateway(device, stack).release();
    });
    FreshController();
    ASSERT_TRUE(terminal_.Start([this](const V2Message& request) {
      std::lock_guard<std::mutex> guard(controllerLock_);
      return controller_->Answer(request);
    }));
    ASSERT_TRUE(terminal_.Open(manager_, u"BRONTAL", &handle_));
    log_.Take();
  }
  void TearDown() override {
    terminal_.Close(manager_);
    InstallDeviceGateways();
  }

  // A three-axis controller in its first state.
  BrontalController& FreshController() {
    std::lock_guard<std::mutex> guard(controllerLock_);
    controller_ = std::make_unique<BrontalController>(3);
    return *controller_;
  }
  BrontalController& Controller() {
    std::lock_guard<std::mutex> guard(controllerLock_);
    return *controller_;
  }
  void SetStatusword(WORD axis, WORD statusword) {
    Controller().Set(BrontalController::AxisObject(0x6041, axis), 0, Word(statusword));
  }

  bool Run(CGateway& gateway, CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
  }

  // `id` run on `gateway` against a fresh controller whose axes are enabled, with a fresh clock.
  Outcome Observe(CGatewayVCStoDCS& gateway, std::uint32_t id) {
    FreshController();
    for (WORD axis = 1; axis <= 3; ++axis) SetStatusword(axis, 0x0027);
    Controller().SetDiagnosisHistory(10, 9, 0, {{0xE000, 0x1111}, {0xE002, 0x2222}, {0xE002, 0x3333}});
    Controller().ClearAccesses();
    log_.Take();
    Outcome outcome;
    static_cast<CommandOutcome&>(outcome) =
        ObserveGeneric(gateway, id, peer_, [this](CGateway& on, CCommandRoot& command) { return Run(on, command); });
    outcome.calls = log_.Take();
    outcome.accesses = Controller().Accesses();
    return outcome;
  }

  CallLog log_;
  korvel::testing::SerialV2Terminal terminal_;
  std::mutex controllerLock_;
  std::unique_ptr<BrontalController> controller_;
  korvel::testing::V2StreamPeer& peer_ = terminal_.Peer();
  CDeviceCommandSetManager manager_;
  DWORD handle_ = 0;
};

TEST_F(ControllerAxisBrontal, SharedIdsReachTheDeviceAsDrive4Does) {
  // CONTROLLER and AXIS ids that run a DRIVE 4 implementation, and the DRIVE 4 id each stands for.
  const std::set<std::uint32_t> controllerOwn{0x11, 0x12, 0x13, 0x14, 0x30, 0x31, 0x32, 0x10003, 0x10004, 0x10005};
  const std::set<std::uint32_t> axisOwn{0x12, 0x13, 0x30, 0x31, 0x32, 0x10003, 0x10004, 0x10005};
  const auto drive4IdOf = [](std::uint32_t id) -> std::uint32_t {
    if (id == 0x11) return 0x200170;  // ClearFault
    if (id == 0x14) return 0x200176;  // SetDisableState
    return id;
  };
  struct Kind {
    const char* name;
    std::set<std::uint32_t> ids;
    std::size_t size;
    std::set<std::uint32_t> own;
    std::function<std::unique_ptr<CGatewayVCStoDCS>()> make;
  };
  const Kind kinds[] = {
      {"CONTROLLER", Ids(CGatewayControllerToBrontal::DispatchTable()), 36, controllerOwn,
       [] { return std::make_unique<CGatewayControllerToBrontal>(); }},
      {"AXIS", Ids(CGatewayAxisToBrontal::DispatchTable()), 52, axisOwn,
       [] { return std::make_unique<CGatewayAxisToBrontal>(); }},
  };
  EXPECT_TRUE(std::ranges::is_sorted(CGatewayControllerToBrontal::DispatchTable(), {},
                                     [](const auto& row) { return row.key; }));
  EXPECT_TRUE(
      std::ranges::is_sorted(CGatewayAxisToBrontal::DispatchTable(), {}, [](const auto& row) { return row.key; }));
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(kind.ids.size(), kind.size);
    auto subject = kind.make();
    SetAxis(*subject, 2);
    for (const std::uint32_t id : kind.ids) {
      if (kind.own.contains(id)) continue;
      SCOPED_TRACE(::testing::Message() << std::hex << id);
      CGatewayDrive4ToBrontal drive4;
      SetAxis(drive4, 2);
      const Outcome expected = Observe(drive4, drive4IdOf(id));
      const Outcome actual = Observe(*subject, id);
      EXPECT_FALSE(expected.calls.empty()) << "every listed id works on the device";
      EXPECT_EQ(actual.calls, expected.calls);
      EXPECT_EQ(actual.accesses, expected.accesses);
      EXPECT_EQ(actual.wire, expected.wire);
      EXPECT_EQ(actual.result, expected.result);
      EXPECT_EQ(actual.status, expected.status);
      EXPECT_EQ(actual.code, expected.code);
      EXPECT_EQ(actual.returns, expected.returns);
    }
  }
}

TEST_F(ControllerAxisBrontal, OtherIdsLeaveTheCommandAndTheDeviceAlone) {
  std::set<std::uint32_t> candidates = Ids(CGatewayDrive4ToBrontal::DispatchTable());
  for (const auto& row : CGatewayDrive3ToLirak3::DispatchTable()) candidates.insert(row.key);
  for (const std::uint32_t id : {0x600003u, 0x600011u, 0x200066u, 0x0u}) candidates.insert(id);
  CGatewayControllerToBrontal controller;
  CGatewayAxisToBrontal axis;
  SetAxis(controller, 1);
  SetAxis(axis, 1);
  const struct {
    const char* name;
    CGateway* gateway;
    std::set<std::uint32_t> served;
  } kinds[] = {
      {"CONTROLLER", &controller, Ids(CGatewayControllerToBrontal::DispatchTable())},
      {"AXIS", &axis, Ids(CGatewayAxisToBrontal::DispatchTable())},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::size_t refused = ExpectOtherIdsRefused(
        candidates, kind.served, peer_, [&](CCommandRoot& command) { return Run(*kind.gateway, command); },
        [this] { log_.Take(); }, [this] { return log_.Take().empty(); });
    EXPECT_GT(refused, 100u);
  }
  // No motion on the CONTROLLER, no identification or EtherCAT service on the AXIS.
  EXPECT_FALSE(Ids(CGatewayControllerToBrontal::DispatchTable()).contains(0x200133));
  EXPECT_FALSE(Ids(CGatewayAxisToBrontal::DispatchTable()).contains(0x30001));
}

TEST_F(ControllerAxisBrontal, DeviceErrorsCountAndFindTheMessagesOfTheirSource) {
  // Four unacknowledged messages: the device, axis 1, the device, axis 2.
  Controller().SetDiagnosisHistory(10, 9, 0, {{0xE000, 0x1001}, {0xE001, 0x2002}, {0xE000, 0x3003}, {0xE002, 0x4004}});
  const struct {
    const char* what;
    bool controller;
    BYTE axis;
    std::uint64_t count;
    std::vector<std::pair<BYTE, std::uint64_t>> codes;  // errorNumber, code (0: no such message)
  } rows[] = {
      {"CONTROLLER", true, 0, 2, {{1, 0x1001}, {2, 0x3003}, {3, 0}, {0, 0}}},
      {"AXIS 1", false, 1, 1, {{1, 0x2002}, {2, 0}}},
      {"AXIS 2", false, 2, 1, {{1, 0x4004}, {0, 0}}},
      {"AXIS 3", false, 3, 0, {{1, 0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::unique_ptr<CGateway> gateway;
    if (row.controller) {
      gateway = std::make_unique<CGatewayControllerToBrontal>();
    } else {
      gateway = std::make_unique<CGatewayAxisToBrontal>();
    }
    SetAxis(*gateway, row.axis);
    auto count = GenericCommand(0x12);
    ASSERT_TRUE(Run(*gateway, *count));
    EXPECT_EQ(ToBytes(GetReturnBytes(*count, 0)), Bytes{static_cast<BYTE>(row.count)});
    for (const auto& [number, code] : row.codes) {
      SCOPED_TRACE(number);
      auto find = GenericCommand(0x13);
      find->SetParameterData(0, &number, 1);
      log_.Take();
      EXPECT_EQ(Run(*gateway, *find), code != 0);
      EXPECT_TRUE(log_.Take().empty()) << "the history is not read again";
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*find, 0)), code);
      EXPECT_EQ(ErrorOf(*find).GetErrorCode(), 0u);
    }
  }

  // A CONTROLLER and an AXIS each keep the history they read: the AXIS has read nothing yet.
  CGatewayAxisToBrontal fresh;
  SetAxis(fresh, 1);
  auto find = GenericCommand(0x13);
  const BYTE one = 1;
  find->SetParameterData(0, &one, 1);
  EXPECT_FALSE(Run(fresh, *find));
}

TEST_F(ControllerAxisBrontal, ClearingErrorsAndTheSafeState) {
  ManualClock clock{0, ManualClock::Stepping{500}};
  const struct {
    const char* what;
    bool controller;
    std::uint32_t id;
    WORD statusword;  // of the axis the command works on
    bool stuck;
    bool ok;
    std::uint32_t code;
    std::vector<BrontalController::Access> writes;
  } rows[] = {
      {"CONTROLLER clears, axis 1 not in fault", true, 0x11, 0x0027, false, true, 0, {{true, 0x10F3, 3, 0}}},
      {"CONTROLLER clears, axis 1 in fault",
       true,
       0x11,
       0x0008,
       false,
       true,
       0,
       {{true, 0x10F3, 3, 0}, {true, 0x6040, 0, 0x0000}, {true, 0x6040, 0, 0x0080}}},
      {"AXIS clears, not in fault", false, 0x11, 0x0027, false, false, 0, {}},
      {"AXIS clears, in fault", false, 0x11, 0x0008, false, true, 0, {{true, 0x7040, 0, 0}, {true, 0x7040, 0, 0x80}}},
      // Over serial V2 the CONTROLLER's safe state is axis 1 disabled, never success with nothing done.
      {"CONTROLLER safe state", true, 0x14, 0x0027, false, true, 0, {{true, 0x6040, 0, 0x0000}}},
      {"CONTROLLER safe state, axis stuck", true, 0x14, 0x0027, true, false, kErrorCommandTimeout, {}},
      {"AXIS safe state", false, 0x14, 0x0027, false, true, 0, {{true, 0x7040, 0, 0x0000}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FreshController();
    const WORD axis = row.controller ? 1 : 3;
    SetStatusword(axis, row.statusword);
    Controller().SetStuck(row.stuck);
    Controller().ClearAccesses();
    std::unique_ptr<CGatewayVCStoDCS> gateway;
    if (row.controller) {
      gateway = std::make_unique<CGatewayControllerToBrontal>();
    } else {
      gateway = std::make_unique<CGatewayAxisToBrontal>();
    }
    SetAxis(*gateway, 3);  // only the AXIS reads it
    gateway->SetWaitClock(&clock);
    auto command = GenericCommand(row.id);
    EXPECT_EQ(Run(*gateway, *command), row.ok);
    gateway->SetWaitClock(nullptr);
    EXPECT_EQ(ErrorOf(*command).GetErrorCode(), row.code);
    std::vector<BrontalController::Access> writes;
    for (const auto& access : Controller().Accesses())
      if (access.write) writes.push_back(access);
    if (row.stuck) {
      EXPECT_FALSE(writes.empty());
    } else {
      EXPECT_EQ(writes, row.writes);
    }
    if (row.id == 0x14 && row.ok) {
      EXPECT_EQ(*Controller().Get(BrontalController::AxisObject(0x6041, axis), 0), Word(0x0040))
          << "switch-on disabled";
    }
  }

  // An AXIS without an axis number refuses before it touches the device, with the axis query's error.
  for (const std::uint32_t id : {0x11u, 0x14u, 0x30u, 0x31u, 0x200176u}) {
    SCOPED_TRACE(id);
    CGatewayAxisToBrontal axis;
    auto command = GenericCommand(id);
    log_.Take();
    EXPECT_FALSE(Run(axis, *command));
    EXPECT_TRUE(log_.Take().empty());
    const CErrorInfo error = ErrorOf(*command);
    EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
    EXPECT_EQ(ProducerOf(error), CStdStr<WCHAR>(u"GatewayAxisToBrontal"));
  }
}

TEST_F(ControllerAxisBrontal, StoreAndRestoreAtTheirOwnSubIndex) {
  const struct {
    bool controller;
    BYTE axis;
    std::uint32_t id;
    WORD index;
    BYTE subIndex;
    DWORD signature;
  } rows[] = {
      {true, 0, 0x10004, 0x2110, 2, 0x65766173},  {true, 0, 0x30, 0x2110, 2, 0x65766173},
      {true, 0, 0x10003, 0x2111, 2, 0x64616F6C},  {true, 0, 0x32, 0x2111, 2, 0x64616F6C},
      {false, 3, 0x10004, 0x2110, 8, 0x65766173}, {false, 1, 0x30, 0x2110, 6, 0x65766173},
      {false, 2, 0x10005, 0x2111, 7, 0x64616F6C}, {false, 1, 0x31, 0x2111, 6, 0x64616F6C},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << (row.controller ? "CONTROLLER " : "AXIS ") << std::hex << row.id);
    FreshController();
    std::unique_ptr<CGateway> gateway;
    if (row.controller) {
      gateway = std::make_unique<CGatewayControllerToBrontal>();
    } else {
      gateway = std::make_unique<CGatewayAxisToBrontal>();
    }
    SetAxis(*gateway, row.axis);
    auto command = GenericCommand(row.id);
    ASSERT_TRUE(Run(*gateway, *command));
    const auto accesses = Controller().Accesses();
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(accesses.front(), (BrontalController::Access{true, row.index, row.subIndex, row.signature}));

    // Without a device command set manager: failed, no error code, nothing sent.
    auto alone = GenericCommand(row.id);
    log_.Take();
    EXPECT_FALSE(gateway->ExecuteCommand(alone.get(), nullptr, nullptr, 0));
    EXPECT_EQ(alone->GetStatus(), 2);
    EXPECT_EQ(ErrorOf(*alone).GetErrorCode(), 0u);
    EXPECT_TRUE(log_.Take().empty());
  }
}

TEST_F(ControllerAxisBrontal, ErrorsAndClonesCarryTheGatewaysOwnProducer) {
  const struct {
    const char16_t* className;
    const char16_t* producer;
  } kinds[] = {
      {u"CGatewayControllerToBrontal", u"GatewayControllerToBrontal"},
      {u"CGatewayAxisToBrontal", u"GatewayAxisToBrontal"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(korvel::testing::Narrow(kind.producer));
    std::unique_ptr<CGateway> made(CreateVirtualDeviceGateway(kind.className));
    ASSERT_NE(made, nullptr);
    SetAxis(*made, 2);
    std::unique_ptr<CGateway> clone(made->Clone());
    ASSERT_NE(clone, nullptr);
    BYTE copied = 0;
    EXPECT_TRUE(clone->GetParameterData(u"AxisId", &copied, 1, nullptr));
    EXPECT_EQ(copied, 2);
    EXPECT_NE(clone->GetErrorHandling(), made->GetErrorHandling());
    for (CGateway* gateway : {made.get(), clone.get()}) {
      ASSERT_NE(gateway->GetErrorHandling()->GetProducer(), nullptr);
      EXPECT_EQ(gateway->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(kind.producer));
      EXPECT_EQ(gateway->GetErrorHandling()->GetProducer()->GetLayerCode(), 4);
      // An object read with a count no object has: refused by the gateway itself, without device access.
      auto get = GenericCommand(0x10001);
      const DWORD hostile = kMaxValueLength + 1;
      get->SetParameterData(2, &hostile, 4);
      log_.Take();
      EXPECT_FALSE(Run(*gateway, *get));
      EXPECT_TRUE(log_.Take().empty());
      const CErrorInfo error = ErrorOf(*get);
      EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
      EXPECT_EQ(ProducerOf(error), CStdStr<WCHAR>(kind.producer));
    }
  }
}

}  // namespace
