// The DRIVE 3 gateway on the real road: device command set manager, Lirak3 device gateway, serial V2
// stack, a pseudo-terminal and a Lirak3 controller. Dispatch and its refusals, the gateway lock across
// threads, clones, and the device services end to end.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/lirak3_controller/Lirak3Controller.h"
#include "testing/lirak3_controller/Lirak3Esc.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::system::ManualClock;
using namespace korvel::testing;

namespace {

using Param = korvel::testing::CommandParam;

// Fixture that puts the gateway in front of a simulated controller. Tests prepare objects in
// controller_ or registers in esc_, run commands through the gateway, and then check the return
// parameters, the stored values and the requests the peer recorded.
class Drive3Gateway : public korvel::testing::GatewayOnV2Terminal<CGatewayDrive3ToLirak3> {
 protected:
  void SetUp() override {
    esc_.Install();
    // The callback looks at hold_ on each request, so a test can install a hook after SetUp. The
    // hook runs before the controller answers, which lets it block a command in the middle of its
    // device access. An empty hook is skipped because calling an empty std::function throws.
    ASSERT_TRUE(OpenRoad(u"LIRAK3", [this](const V2Message& request) {
      if (hold_) hold_(request);
      return controller_.Answer(request);
    }));
  }
  void TearDown() override {
    // Tests hand the gateway a pointer to a ManualClock that lives in the test body. That clock is
    // gone by the time TearDown runs, so the pointer is dropped before the base class tears down
    // the rest.
    gateway_.SetWaitClock(nullptr);
    GatewayOnV2Terminal::TearDown();
  }
  // The controlword values written since request `before`.
  std::vector<WORD> ControlwordWrites(std::size_t before) const {
    // `before` is a RequestCount() taken earlier in the test, so writes from preparation steps or
    // previous table rows do not count.
    return korvel::testing::WordWrites(peer_.Requests(), before, 0x11, 0, 0x6040);
  }

  korvel::testing::Lirak3Esc esc_;
  Lirak3Controller controller_;
  // Empty unless a test sets it. A hook that blocks also keeps the controller's answer back.
  std::function<void(const V2Message&)> hold_;
};

TEST(Drive3Dispatch, TableHoldsEveryIdOnceInOrder) {
  const auto table = CGatewayDrive3ToLirak3::DispatchTable();
  // The exact size makes an added or dropped row show up here even when the order still holds.
  EXPECT_EQ(table.size(), 170u);
  // Strictly rising neighbours prove two things at once: the table is sorted and no id occurs
  // twice, since a duplicate would compare equal and fail.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].key, table[i].key) << std::hex << table[i].key;
  // Store and restore share one implementation under their two ids each.
  const auto handler = [&](std::uint32_t id) {
    for (const auto& row : table)
      if (row.key == id) return row.target;
    // An id without a row yields an empty handler, so the nullptr checks below hold for ids that
    // dispatch to nothing.
    return CGatewayDrive3ToLirak3::Handler{};
  };
  EXPECT_EQ(handler(0x30), handler(0x10004));
  EXPECT_EQ(handler(0x31), handler(0x10003));
  EXPECT_EQ(handler(0x32), handler(0x10005));
  EXPECT_EQ(handler(0x200065), nullptr);
  EXPECT_EQ(handler(0x20021), nullptr);
}

// Status 0 means the gateway never took the command up. A command that reaches its handler and
// fails ends with status 2 instead, as the other tests show.
TEST_F(Drive3Gateway, RefusalsLeaveTheCommandAndTheLockAlone) {
  // Ids outside the table change nothing.
  for (const std::uint32_t id : {0x200065u, 0x20021u, 0x200066u}) {
    SCOPED_TRACE(id);
    auto command = MakeCommand(id, {}, {{u"value", kTypeUInt16}});
    const std::size_t before = RequestCount();
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(command->GetStatus(), 0);
    EXPECT_EQ(RequestCount(), before);
  }

  // A wrong layer is refused without the lock: the calls return while another thread holds it.
  std::promise<void> locked, release;
  // The holder takes the gateway lock on its own thread, reports through `locked` and keeps the
  // lock until `release` is set. Locking on the test's own thread would not show whether a call
  // from a different thread has to wait.
  auto holder = std::async(std::launch::async, [&] {
    if (!gateway_.Lock()) {
      // The promise is set on failure too, otherwise the main thread would wait forever. The false
      // result then fails the check on holder.get().
      locked.set_value();
      return false;
    }
    locked.set_value();
    release.get_future().wait();
    gateway_.Unlock();
    return true;
  });
  locked.get_future().wait();
  // The trailing 3 puts the command itself on another layer. Below, the command is left as the
  // fixture normally builds it and the manager is on the wrong layer instead, and the last call
  // has no command at all.
  auto deviceLayer = MakeCommand(0x22, {}, {{u"deviceType", kTypeUInt32}}, 3);
  EXPECT_FALSE(Run(*deviceLayer));
  EXPECT_EQ(deviceLayer->GetStatus(), 0);
  CLayerManagerBase protocolLayer(2);
  auto command = MakeCommand(0x22, {}, {{u"deviceType", kTypeUInt32}});
  // Calling ExecuteCommand directly instead of through Run lets the test pass its own manager.
  EXPECT_FALSE(gateway_.ExecuteCommand(command.get(), &protocolLayer, nullptr, 0));
  EXPECT_FALSE(gateway_.ExecuteCommand(nullptr, &manager_, nullptr, 0));
  EXPECT_EQ(command->GetStatus(), 0);
  // The lock is released only after the refused calls have returned. If one of them waited for the
  // lock, it would be waiting for a release that comes later on this same thread.
  release.set_value();
  EXPECT_TRUE(holder.get());
}

TEST_F(Drive3Gateway, OneCommandAtATime) {
  // The first command is held inside its device read. The second thread's command never reaches the
  // device (its id has no handler), so only the gateway lock can keep it waiting.
  std::promise<void> inside, release;
  auto releaseFuture = release.get_future().share();
  bool first = true;
  // Only the first request is held. Without the flag, a further request would call set_value on
  // the same promise again, which throws.
  hold_ = [&](const V2Message&) {
    if (first) {
      first = false;
      inside.set_value();
      releaseFuture.wait();
    }
  };
  controller_.Set(0x1000, 0, {0x92, 0x01, 0x02, 0x00});
  auto a = MakeCommand(0x22, {}, {{u"deviceType", kTypeUInt32}});
  auto b = MakeCommand(0x200065, {}, {{u"homingState", kTypeUInt32}});
  auto one = std::async(std::launch::async, [&] { return Run(*a); });
  // Once this wait ends, the first command is known to be inside its device read. Starting the
  // second command earlier would leave open which of them gets the lock first.
  inside.get_future().wait();
  auto two = std::async(std::launch::async, [&] { return Run(*b); });
  // With no handler to run, the second command would return almost at once if nothing held it, so
  // still being busy after 200 ms shows that it waits for the lock.
  EXPECT_EQ(two.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  release.set_value();
  EXPECT_TRUE(one.get());
  // The object's bytes 92 01 02 00 are read low byte first, giving 0x00020192. The held command
  // therefore finishes with its proper value after the release.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*a, 0)), 0x00020192u);
  EXPECT_FALSE(two.get());
  EXPECT_EQ(b->GetStatus(), 0);
}

// A clone must carry the parameter values over but have an error handling object of its own, whose
// producer still reports the same class name and layer.
TEST_F(Drive3Gateway, CloneCarriesSettingsAndItsOwnProducer) {
  gateway_.InitParameterSet();
  const WORD axis = 3;
  ASSERT_TRUE(gateway_.AddParameter(u"AxisId", &axis, 2, kTypeUInt16));
  ASSERT_TRUE(gateway_.SetParameterData(u"AxisId", &axis, 2, nullptr));
  std::unique_ptr<CGateway> clone(gateway_.Clone());
  ASSERT_NE(clone, nullptr);
  WORD copied = 0;
  ASSERT_TRUE(clone->GetParameterData(u"AxisId", &copied, 2, nullptr));
  EXPECT_EQ(copied, 3);
  ASSERT_NE(clone->GetErrorHandling(), nullptr);
  ASSERT_NE(clone->GetErrorHandling()->GetProducer(), nullptr);
  // Different pointers with equal names: the clone's error handling is a separate object, not a
  // shared one.
  EXPECT_NE(clone->GetErrorHandling(), gateway_.GetErrorHandling());
  EXPECT_EQ(clone->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayDrive3ToLirak3"));
  EXPECT_EQ(clone->GetErrorHandling()->GetProducer()->GetLayerCode(), 4);

  // The clone works on its own: it reads the controller, and the producer names its own errors.
  auto command = MakeCommand(
      0x10001, {{u"objectIndex", kTypeUInt16}, {u"objectSubIndex", kTypeUInt8}, {u"nbOfBytesToRead", kTypeUInt32}},
      {{u"data", kTypeOctets}, {u"nbOfBytesRead", kTypeUInt32}});
  SetBytes(*command, 0, BytesOf(WORD{0x2010}));
  SetBytes(*command, 1, BytesOf(BYTE{0}));
  // A count of 4294967280 bytes. It has to be refused from the parameter alone, before a request
  // is sent, hence the request count taken just before the call.
  SetBytes(*command, 2, BytesOf(DWORD{0xFFFFFFF0u}));
  const std::size_t before = RequestCount();
  EXPECT_FALSE(clone->ExecuteCommand(command.get(), &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0));
  EXPECT_EQ(RequestCount(), before) << "no device access for a hostile count";
  CErrorInfo error;
  command->GetErrorInfo(&error);
  EXPECT_EQ(command->GetStatus(), 2);
  EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
  ASSERT_NE(error.GetProducer(), nullptr);
  EXPECT_EQ(error.GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayDrive3ToLirak3"));
}

TEST_F(Drive3Gateway, ObjectAccessThroughCommands) {
  controller_.Set(0x2010, 0, {1, 2, 3, 4, 5, 6});
  auto get = MakeCommand(
      0x10001, {{u"objectIndex", kTypeUInt16}, {u"objectSubIndex", kTypeUInt8}, {u"nbOfBytesToRead", kTypeUInt32}},
      {{u"data", kTypeOctets}, {u"nbOfBytesRead", kTypeUInt32}});
  SetBytes(*get, 0, BytesOf(WORD{0x2010}));
  SetBytes(*get, 1, BytesOf(BYTE{0}));
  // Asks for 10 bytes of a 6-byte object. The data comes back in the requested size with four
  // zeros at the end, and the second return value tells how many bytes were really read.
  SetBytes(*get, 2, BytesOf(DWORD{10}));
  ASSERT_TRUE(Run(*get));
  EXPECT_EQ(get->GetStatus(), 1);
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), (Bytes{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 6u);

  // A write takes its count from parameter 3 and pads short data with zeros.
  controller_.Set(0x2011, 0, Bytes(8, 0xFF));
  auto set = MakeCommand(0x10002,
                         {{u"objectIndex", kTypeUInt16},
                          {u"objectSubIndex", kTypeUInt8},
                          {u"data", kTypeOctets},
                          {u"nbOfBytesToWrite", kTypeUInt32}},
                         {{u"nbOfBytesWritten", kTypeUInt32}});
  SetBytes(*set, 0, BytesOf(WORD{0x2011}));
  SetBytes(*set, 1, BytesOf(BYTE{0}));
  const Bytes data{9, 8, 7};
  set->SetParameterData(2, data.data(), 3);
  SetBytes(*set, 3, BytesOf(DWORD{8}));
  ASSERT_TRUE(Run(*set));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 8u);
  EXPECT_EQ(*controller_.Get(0x2011, 0), (Bytes{9, 8, 7, 0, 0, 0, 0, 0}));

  // One byte over the limit is refused without a request. The command is the one that just
  // succeeded, so a written count of 0 also shows that the earlier result of 8 does not linger.
  SetBytes(*set, 3, BytesOf(DWORD{kMaxValueLength + 1}));
  const std::size_t before = RequestCount();
  EXPECT_FALSE(Run(*set));
  EXPECT_EQ(RequestCount(), before);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 0u);
}

TEST_F(Drive3Gateway, VersionStopsAtTheFirstFailedRead) {
  // Only subindex 2 exists at first. The hardware version is read from it before the others, so
  // that value arrives, the next read fails and the remaining three stay 0.
  controller_.Set(0x2003, 2, {0x34, 0x12});
  auto version = MakeCommand(0x21, {},
                             {{u"hardwareVersion", kTypeUInt16},
                              {u"softwareVersion", kTypeUInt16},
                              {u"applicationNumber", kTypeUInt16},
                              {u"applicationVersion", kTypeUInt16}});
  EXPECT_FALSE(Run(*version));
  EXPECT_EQ(version->GetStatus(), 2);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 0)), 0x1234u);
  for (std::uint32_t i = 1; i < 4; ++i) EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, i)), 0u) << i;

  // Each subindex holds its own number, so the returned values reveal the read order: 2, 1, 3, 4.
  // Hardware version comes from subindex 2 and software version from subindex 1.
  for (BYTE sub = 1; sub <= 4; ++sub) controller_.Set(0x2003, sub, {sub, 0});
  ASSERT_TRUE(Run(*version));
  EXPECT_EQ((std::vector<std::uint64_t>{FromBytes<std::uint64_t>(GetReturnBytes(*version, 0)),
                                        FromBytes<std::uint64_t>(GetReturnBytes(*version, 1)),
                                        FromBytes<std::uint64_t>(GetReturnBytes(*version, 2)),
                                        FromBytes<std::uint64_t>(GetReturnBytes(*version, 3))}),
            (std::vector<std::uint64_t>{2, 1, 3, 4}));

  // The version words outside EtherCAT come from the same object.
  const struct {
    std::uint32_t id;
    std::uint64_t value;
  } words[] = {{0x40021, 1}, {0x40022, 2}, {0x40023, 3}, {0x40024, 4}};
  // These ids follow the subindex directly, 0x40021 reading subindex 1 and so on, unlike the
  // combined command, which returns subindex 2 first.
  for (const auto& word : words) {
    auto command = MakeCommand(word.id, {}, {{u"value", kTypeUInt16}});
    ASSERT_TRUE(Run(*command)) << std::hex << word.id;
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), word.value);
  }
}

TEST_F(Drive3Gateway, DeviceErrorsAndIdentification) {
  // 0x2F03 holds the number of recorded errors, and 0x2F04 holds the codes by error number. Error
  // 2 has the bytes 10 32 00 00, which read low byte first as 0x3210.
  controller_.Set(0x2F03, 0, {2});
  controller_.Set(0x2F04, 2, {0x10, 0x32, 0, 0});
  // Subindex 2 of the identity object is left out on purpose, so that the product code read at the
  // end has nothing to find.
  controller_.Set(0x1018, 1, {0xFB, 0, 0, 0});
  controller_.Set(0x1018, 3, {1, 0, 2, 0});
  controller_.Set(0x1008, 0, {'L', '3', ' ', '5', '0', 0});
  controller_.Set(0x2004, 0, {1, 2, 3, 4, 5, 6, 7, 8});

  auto count = MakeCommand(0x12, {}, {{u"nbOfDeviceError", kTypeUInt8}});
  auto clear = MakeCommand(0x11, {}, {});
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 2u);
  ASSERT_TRUE(Run(*clear));
  // Clearing writes 0x0080, the fault reset bit of the controlword, and does not touch the error
  // count in 0x2F03.
  EXPECT_EQ(*controller_.Get(0x6040, 0), (Bytes{0x80, 0}));
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*count, 0)), 2u) << "clearing the errors leaves the history";

  auto code = MakeCommand(0x13, {{u"errorNumber", kTypeUInt8}}, {{u"deviceErrorCode", kTypeUInt32}});
  SetBytes(*code, 0, BytesOf(BYTE{2}));
  ASSERT_TRUE(Run(*code));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*code, 0)), 0x3210u);

  const struct {
    std::uint32_t id;
    std::uint64_t value;
  } identity[] = {{0x30001, 0xFB}, {0x30005, 0x00020001}, {0x200221, 0x0807060504030201ull}};
  for (const auto& row : identity) {
    // 0x200221 returns a full 8-byte value, so its return parameter must be 64 bits wide. The
    // other two ids fit in 32 bits.
    auto command = MakeCommand(row.id, {}, {{u"value", row.id == 0x200221 ? kTypeUInt64 : kTypeUInt32}});
    ASSERT_TRUE(Run(*command)) << std::hex << row.id;
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.value);
  }
  auto name = MakeCommand(0x30003, {}, {{u"deviceName", kTypeText}});
  ASSERT_TRUE(Run(*name));
  const Bytes text = ToBytes(GetReturnBytes(*name, 0));
  // The controller stores the name as single bytes, but the text parameter holds 16-bit
  // characters, so the character count is half the byte count.
  EXPECT_EQ(CStdStr<WCHAR>(reinterpret_cast<const WCHAR*>(text.data()), text.size() / 2), CStdStr<WCHAR>(u"L3 50"));

  // An object the controller lacks fails the scan read with the device's error.
  auto product = MakeCommand(0x30004, {}, {{u"productCode", kTypeUInt32}});
  EXPECT_FALSE(Run(*product));
  CErrorInfo error;
  product->GetErrorInfo(&error);
  // 0x06020000 is the CANopen abort code for an object that does not exist. It reaches the
  // command's error info unchanged.
  EXPECT_EQ(error.GetErrorCode(), 0x06020000u);
}

TEST_F(Drive3Gateway, ResetWaitsOnlyWhenAsked) {
  const struct {
    const char* what;
    std::size_t silence;
    bool wait;
    bool ok;
  } rows[] = {
      {"drops off, no wait", SIZE_MAX, false, true},
      {"comes back", 2, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // In the first row the controller stays silent for good after the reset, yet the command must
    // succeed because it was not asked to wait. In the second the controller returns, and the
    // waiting command must notice that.
    controller_.SetSilenceAfterReset(row.silence);
    auto reset = MakeCommand(0x10, {{u"waitForReboot", kTypeBool}}, {});
    SetBytes(*reset, 0, BytesOf(static_cast<DWORD>(row.wait ? 1 : 0)));
    EXPECT_EQ(Run(*reset), row.ok);
    EXPECT_EQ(reset->GetStatus(), row.ok ? 1 : 2);
    // The controller must answer again before the next row, or that row's reset request would meet
    // the silence left over from this one.
    controller_.SetSilenceAfterReset(0);
  }
}

TEST_F(Drive3Gateway, StoreAndRestoreUnderBothIds) {
  const struct {
    std::uint32_t id;
    WORD index;
    BYTE subIndex;
    Bytes signature;
  } rows[] = {
      {0x30, 0x2F10, 1, {'s', 'a', 'v', 'e'}}, {0x10004, 0x2F10, 1, {'s', 'a', 'v', 'e'}},
      {0x31, 0x2F11, 1, {'l', 'o', 'a', 'd'}}, {0x10003, 0x2F11, 1, {'l', 'o', 'a', 'd'}},
      {0x32, 0x2F11, 4, {'l', 'o', 'a', 'd'}}, {0x10005, 0x2F11, 4, {'l', 'o', 'a', 'd'}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    // Zeroing the object first matters because two ids write the same signature to the same place.
    // Otherwise the second of a pair would pass on the bytes left by the first.
    controller_.Set(row.index, row.subIndex, {0, 0, 0, 0});
    auto command = MakeCommand(row.id, {}, {});
    ASSERT_TRUE(Run(*command));
    EXPECT_EQ(*controller_.Get(row.index, row.subIndex), row.signature);
    // Without a manager: failed, no error code, nothing sent.
    auto alone = MakeCommand(row.id, {}, {});
    // With no manager there is no way to the device. The handler still runs, so the status becomes
    // 2 and not the 0 of an unknown id, while the error code stays 0.
    EXPECT_FALSE(gateway_.ExecuteCommand(alone.get(), nullptr, nullptr, 0));
    EXPECT_EQ(alone->GetStatus(), 2);
    CErrorInfo error;
    alone->GetErrorInfo(&error);
    EXPECT_EQ(error.GetErrorCode(), 0u);
  }
}

TEST_F(Drive3Gateway, EnableFromEachState) {
  // The clock moves on by 500 ms each time it is read, so the row with a drive that never follows
  // runs into its time-out without the test really waiting.
  ManualClock clock{0, ManualClock::Stepping{500}};
  gateway_.SetWaitClock(&clock);
  // Enabling starts from the state in the statusword and writes only the steps still missing. From
  // switch-on disabled (0x0040) that is 0x0006, 0x000F and 0x010F; from ready (0x0021) the first
  // is skipped; from switched on (0x0023) or quick stop active (0x0007) only 0x010F remains; with
  // operation enabled (0x0027) nothing is sent. The stuck drive gets 0x0006 and no more, because
  // each step waits for the state it should lead to.
  const struct {
    WORD statusword;
    bool stuck;
    bool ok;
    std::vector<WORD> writes;
    std::uint32_t code;
  } rows[] = {
      {0x0040, false, true, {0x0006, 0x000F, 0x010F}, 0},
      {0x0021, false, true, {0x000F, 0x010F}, 0},
      {0x0023, false, true, {0x010F}, 0},
      {0x0007, false, true, {0x010F}, 0},
      {0x0027, false, true, {}, 0},
      {0x0218, false, false, {}, 0},  // fault: refused without a write or a code
      {0x0000, false, false, {}, 0},
      {0x0040, true, false, {0x0006}, kErrorCommandTimeout},  // a drive that does not follow
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.statusword);
    controller_.SetStuck(row.stuck);
    // The statusword is stored low byte first, so 0x0218 becomes 18 02.
    controller_.Set(0x6041, 0, {static_cast<BYTE>(row.statusword), static_cast<BYTE>(row.statusword >> 8)});
    const std::size_t before = RequestCount();
    auto enable = MakeCommand(0x200177, {}, {});
    EXPECT_EQ(Run(*enable), row.ok);
    EXPECT_EQ(ControlwordWrites(before), row.writes);
    CErrorInfo error;
    enable->GetErrorInfo(&error);
    // Only the time-out sets an error code. A start state that cannot be enabled fails with code
    // 0, so a caller has to look at the result as well as the code.
    EXPECT_EQ(error.GetErrorCode(), row.code);
  }
  // The last row left the drive stuck, and the steps below need it to follow the controlword
  // again.
  controller_.SetStuck(false);

  // From fault: ClearFault empties the history, then the drive comes up through switch-on disabled.
  controller_.Set(0x6041, 0, {0x18, 0x02});
  controller_.Set(0x2F03, 0, {3});
  auto fault = MakeCommand(0x200173, {}, {{u"isInFault", kTypeBool}});
  ASSERT_TRUE(Run(*fault));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*fault, 0)), 1u);
  auto clear = MakeCommand(0x200170, {}, {});
  ASSERT_TRUE(Run(*clear));
  // Unlike command 0x11, which leaves the error count as it was, this command sets it to 0.
  EXPECT_EQ(*controller_.Get(0x2F03, 0), Bytes{0});
  auto enable = MakeCommand(0x200177, {}, {});
  const std::size_t before = RequestCount();
  ASSERT_TRUE(Run(*enable));
  // The full three writes show that clearing the fault left the drive in switch-on disabled and
  // not further along.
  EXPECT_EQ(ControlwordWrites(before), (std::vector<WORD>{0x0006, 0x000F, 0x010F}));
  auto enabled = MakeCommand(0x200172, {}, {{u"enabled", kTypeBool}});
  ASSERT_TRUE(Run(*enabled));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*enabled, 0)), 1u);

  // Quick stop only from operation enabled; disabling brings the drive back to switch-on disabled.
  auto quickStop = MakeCommand(0x200179, {}, {});
  ASSERT_TRUE(Run(*quickStop));
  auto stopped = MakeCommand(0x200175, {}, {{u"isQuickStoped", kTypeBool}});
  ASSERT_TRUE(Run(*stopped));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*stopped, 0)), 1u);
  auto disable = MakeCommand(0x200176, {}, {});
  ASSERT_TRUE(Run(*disable));
  const std::size_t quiet = RequestCount();
  // The same quick stop command now meets a disabled drive. It succeeds without a controlword
  // write, so a caller cannot take success to mean that a stop was sent.
  ASSERT_TRUE(Run(*quickStop));
  EXPECT_TRUE(ControlwordWrites(quiet).empty());
}

TEST_F(Drive3Gateway, LimitsAndUnitsStopAtTheFirstFailure) {
  // The limit objects must exist beforehand, since the controller refuses access to an object it
  // lacks.
  for (const WORD index : {0x6065, 0x607F, 0x60C5}) controller_.Set(index, 0, {0, 0, 0, 0});
  const struct {
    std::uint32_t set, get;
    WORD index;
  } limits[] = {{0x200020, 0x200021, 0x6065}, {0x200022, 0x200023, 0x607F}, {0x200024, 0x200025, 0x60C5}};
  for (const auto& row : limits) {
    SCOPED_TRACE(row.index);
    auto set = MakeCommand(row.set, {{u"value", kTypeUInt32}}, {});
    // Adding the index gives each limit its own number, for example 0x01026369 for 0x6065. A
    // getter wired to a different limit's object would return something else.
    SetBytes(*set, 0, BytesOf(DWORD{0x01020304u + row.index}));
    ASSERT_TRUE(Run(*set));
    auto get = MakeCommand(row.get, {}, {{u"value", kTypeUInt32}});
    ASSERT_TRUE(Run(*get));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 0)), 0x01020304u + row.index);
  }

  // Without 0x608C the notation index is neither written nor read.
  controller_.Set(0x608B, 0, {7});
  auto setUnits =
      MakeCommand(0x200028, {{u"velocityDimensionIndex", kTypeUInt8}, {u"velocityNotationIndex", kTypeInt8}}, {});
  SetBytes(*setUnits, 0, BytesOf(BYTE{0xA4}));
  SetBytes(*setUnits, 1, BytesOf(BYTE{0xFD}));
  EXPECT_FALSE(Run(*setUnits));
  // 0x608C is written first, and its failure ends the command. The 7 still in 0x608B proves that
  // the second write was not attempted.
  EXPECT_EQ(*controller_.Get(0x608B, 0), Bytes{7});
  controller_.Set(0x608C, 0, {0});
  ASSERT_TRUE(Run(*setUnits));
  auto getUnits = MakeCommand(0x200029, {}, {{u"velocityDimension", kTypeUInt8}, {u"velocityNotation", kTypeUInt8}});
  ASSERT_TRUE(Run(*getUnits));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*getUnits, 0)), 0xA4u);
  // The notation index goes in as the signed byte 0xFD, which is -3. It is read back as an
  // unsigned byte and therefore compares as 0xFD.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*getUnits, 1)), 0xFDu);
}

TEST_F(Drive3Gateway, RegisterServices) {
  // A write shorter than its length is padded with zeros.
  auto write = MakeCommand(0x40002, {{u"address", kTypeUInt16}, {u"length", kTypeUInt16}, {u"data", kTypeOctets}},
                           {{u"count", kTypeUInt16}});
  // Filled with 0xEE so that the two zeros expected after the write can only come from the
  // padding.
  esc_.SetRegisters(0x0F80, Bytes(4, 0xEE));
  SetBytes(*write, 0, BytesOf(WORD{0x0F80}));
  SetBytes(*write, 1, BytesOf(WORD{4}));
  const Bytes two{0x12, 0x34};
  write->SetParameterData(2, two.data(), 2);
  ASSERT_TRUE(Run(*write));
  // The count reports the requested length of 4, padding included, not the two bytes the caller
  // supplied.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*write, 0)), 4u);
  EXPECT_EQ(esc_.Registers(0x0F80, 4), (Bytes{0x12, 0x34, 0, 0}));

  auto read = MakeCommand(0x40001, {{u"address", kTypeUInt16}, {u"length", kTypeUInt16}},
                          {{u"count", kTypeUInt16}, {u"data", kTypeOctets}});
  SetBytes(*read, 0, BytesOf(WORD{0x0F80}));
  SetBytes(*read, 1, BytesOf(WORD{3}));
  ASSERT_TRUE(Run(*read));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 0)), 3u);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), (Bytes{0x12, 0x34, 0}));
  // A length of 0 is valid: the read succeeds and the data is empty, even though the same command
  // returned three bytes just before.
  SetBytes(*read, 1, BytesOf(WORD{0}));
  ASSERT_TRUE(Run(*read));
  EXPECT_TRUE(ToBytes(GetReturnBytes(*read, 1)).empty());

  // The station address, and the AL status words: anything but two bytes is an internal error.
  auto station = MakeCommand(0x30018, {{u"stationAddress", kTypeUInt16}}, {});
  SetBytes(*station, 0, BytesOf(WORD{0x1001}));
  ASSERT_TRUE(Run(*station));
  // The address 0x1001 lies in the register low byte first, as 01 10.
  EXPECT_EQ(esc_.Registers(0x0010, 2), (Bytes{0x01, 0x10}));
  auto readStation = MakeCommand(0x30017, {}, {{u"stationAddress", kTypeUInt16}});
  ASSERT_TRUE(Run(*readStation));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*readStation, 0)), 0x1001u);
  // 0x0130 is the EtherCAT AL status register and 0x0134 the AL status code. The different values
  // make a mix-up of the two ids visible.
  esc_.SetRegisters(0x0130, {0x04, 0x00});
  esc_.SetRegisters(0x0134, {0x1B, 0x00});
  const struct {
    std::uint32_t id;
    std::uint64_t value;
  } words[] = {{0x40013, 0x04}, {0x40014, 0x1B}};
  for (const auto& row : words) {
    auto command = MakeCommand(row.id, {}, {{u"value", kTypeUInt16}});
    ASSERT_TRUE(Run(*command));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.value);
  }
  // From here a read of 0x0130 yields a single byte. The command must fail and return 0 instead of
  // passing on half a word.
  esc_.ShortenReads(0x0130, 1);
  auto al = MakeCommand(0x40013, {}, {{u"value", kTypeUInt16}});
  EXPECT_FALSE(Run(*al));
  CErrorInfo error;
  al->GetErrorInfo(&error);
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*al, 0)), 0u);
}

}  // namespace
