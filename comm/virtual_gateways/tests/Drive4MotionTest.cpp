// The DRIVE 4 gateway's axis commands and its extension commands on the real road: device command set
// manager, Brontal device gateway, serial V2 stack, a pseudo-terminal and a Brontal controller with three
// axes. What each command sends to the controller and in which order, the state machine walks, the current
// scaling at its limits, and the reset with and without the wait for the reboot.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/gateway_harness/TimeoutRecordingManager.h"
#include "testing/support/ManualTime.h"

using namespace korvel::comm;
using korvel::system::ManualClock;
using namespace korvel::testing;

namespace {

// The abort code CANopen uses for an object missing from the dictionary. The refusing responder
// sends it and the read chain test expects it back unchanged as the command's error code.
constexpr std::uint32_t kNoObject = 0x06020000;

// Negative values are given as the bit pattern of their type, so 0xFFFFFF38 in a kTypeInt32
// parameter is -200. Only the low SizeOf(type) bytes of `value` are handed to the command.
struct Param {
  std::uint32_t type;
  std::uint64_t value = 0;
};

// kTypeBool and the 32-bit types share the default of four bytes. A type added to the tests with
// another width needs its own case, or its parameter is set with the wrong length.
std::uint32_t SizeOf(std::uint32_t type) {
  switch (type) {
    case kTypeInt8:
    case kTypeUInt8: return 1;
    case kTypeInt16:
    case kTypeUInt16: return 2;
    case kTypeInt64:
    case kTypeUInt64:
    case kTypeOctets: return 8;
    default: return 4;
  }
}

// A virtual command built by id with its parameters (values set) and return types in position order, and
// "AxisId" of `axisWidth` bytes in its application-layer set (none for width 0).
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, const std::vector<Param>& parameters,
                                          const std::vector<std::uint32_t>& returns, WORD axis = 2,
                                          std::uint32_t axisWidth = 2) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    // One character makes the digit, so names stay readable for up to ten parameters (p0 to p9).
    // The gateway tests below need six at most.
    const std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    command->AddParameter(i, name.c_str(), parameters[i].type);
    // Passing the address of the 64-bit value with a shorter length picks its low bytes, which
    // holds on a little-endian host only.
    command->SetParameterData(i, &parameters[i].value, SizeOf(parameters[i].type));
  }
  for (std::uint32_t i = 0; i < returns.size(); ++i) {
    const std::u16string name = u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    command->AddReturnParameter(i, name.c_str(), returns[i]);
  }
  CLayerParameterStack stack;
  // The application set is pushed even for width 0. The command then has the layer but no "AxisId"
  // in it, which is how the tests make the gateway fall back to its own setting.
  CLayerParameterSet application(4);
  if (axisWidth != 0)
    application.AddEntryWithValue(u"AxisId", &axis, axisWidth, axisWidth == 1 ? kTypeInt8 : kTypeUInt16);
  stack.Push(application);
  command->SetLayerParameterStack(stack);
  return command;
}

// Narrow returns come out zero-extended, not sign-extended: a kTypeInt16 of -10 is compared as
// 0xFFF6. Expected values in the tables are therefore bit patterns.
std::vector<std::uint64_t> Returns(const CCommandRoot& command, std::size_t count) {
  std::vector<std::uint64_t> values;
  for (std::uint32_t i = 0; i < count; ++i) values.push_back(FromBytes<std::uint64_t>(GetReturnBytes(command, i)));
  return values;
}

std::uint32_t ErrorCode(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error.GetErrorCode();
}

// An error without a producer gives an empty string, so comparing with the gateway's class name
// also proves that a producer was set.
CStdStr<WCHAR> ErrorProducer(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error.GetProducer() != nullptr ? error.GetProducer()->GetClassName() : CStdStr<WCHAR>();
}

// Encodes the low `width` bytes, lowest first, and drops the rest: 0x1427 with width 2 becomes 27
// 14. Width must not exceed 8, since shifting a 64-bit value by 64 or more is undefined.
Bytes Number(std::uint64_t value, std::size_t width) {
  Bytes out;
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}

// An access as "R 6864/0" or "W 6840/0=000F" (a write's value as wide as the object; for an object
// wider than four bytes the segmented write shows as its initiate, without a value).
std::string Show(const BrontalController::Access& access, std::size_t width) {
  char text[32];
  if (access.write && width <= 4) {
    // The width test comes before the mask because shifting 1U by 32 bits is undefined. For width
    // 2 the mask is 0xFFFF and the value is padded to four digits, so 0x1F on a controlword shows
    // as 001F.
    std::snprintf(text, sizeof text, "W %04X/%u=%0*X", access.index, access.subIndex, static_cast<int>(2 * width),
                  static_cast<unsigned>(width >= 4 ? access.value : access.value & ((1U << (8 * width)) - 1)));
  } else {
    std::snprintf(text, sizeof text, "%c %04X/%u", access.write ? 'W' : 'R', access.index, access.subIndex);
  }
  return text;
}

// Base of all tests here. Requests from the gateway run through the real stack to the responder
// installed in SetUp, which refuses them, passes them to `controller_` or leaves them unanswered.
// Tests preset objects with `controller_.Set`, clear the access log, run a command and compare the
// log. Axis objects lie 0x800 apart: position 0x6064 is 0x6864 on axis 2 and 0x7064 on axis 3.
class Drive4Axis
    : public korvel::testing::GatewayOnV2Terminal<CGatewayDrive4ToBrontal, korvel::testing::TimeoutRecordingManager> {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    // Op code 0x60 is a read, with the object index low byte first in data[1] and data[2] and the
    // subindex in data[3]. A refused read returns before `controller_.Answer`, so it never enters
    // the access log and Traffic() does not show it.
    ASSERT_TRUE(OpenRoad(u"BRONTAL", [this](const V2Message& request) -> std::vector<Bytes> {
      // A read of the object named by `refuse_` is answered with "object does not exist".
      if (refuse_ && request.opCode == 0x60 && request.data.size() >= 4 &&
          (request.data[1] | (request.data[2] << 8)) == refuse_->first && request.data[3] == refuse_->second)
        return {korvel::testing::EncodeV2(0x00, Number(kNoObject, 8))};
      // An empty list means the controller stays silent. Without `silenceClock_` nothing moves a
      // clock here, and the stack's time-out has to run out by itself.
      std::vector<Bytes> answer = controller_.Answer(request);
      if (answer.empty() && silenceClock_ != nullptr) korvel::testing::PassSilence(*silenceClock_, kSilenceMs);
      return answer;
    }));
  }
  // A test may have handed the gateway a clock that lived in the test body and is gone by now, so
  // the pointer is dropped before the rest of the teardown runs.
  void TearDown() override {
    gateway_.SetWaitClock(nullptr);
    GatewayOnV2Terminal::TearDown();
  }
  // The controller's accesses since the last ClearAccesses, shown with the widths of its objects.
  std::vector<std::string> Traffic() const {
    // The width is that of the object's value at the time of this call, not at the time of the
    // access. Objects the controller does not hold are shown four bytes wide.
    std::vector<std::string> shown;
    for (const auto& access : controller_.Accesses()) {
      const auto value = controller_.Get(access.index, access.subIndex);
      shown.push_back(Show(access, value ? value->size() : 4));
    }
    return shown;
  }
  // Lists the values written to one object in order and ignores reads. Asking for 0x6840 gives the
  // controlwords of axis 2, asking for 0x6040 those of axis 1.
  std::vector<WORD> Controlwords(WORD index) const {
    std::vector<WORD> values;
    for (const auto& access : controller_.Accesses())
      if (access.write && access.index == index) values.push_back(static_cast<WORD>(access.value));
    return values;
  }
  void SetStatusword(WORD axis, WORD status) {
    controller_.Set(BrontalController::AxisObject(0x6041, axis), 0, Number(status, 2));
  }

  // How far a silent controller moves the stack's clock: past every time-out of the stack.
  static constexpr std::uint64_t kSilenceMs = 60000;

  BrontalController controller_{3};
  // Index and subindex of the one object whose reads are refused. The responder looks at it on
  // every request, so a test can set it after the road is open.
  std::optional<std::pair<WORD, BYTE>> refuse_;
  // The stack's clock when its time-outs run on a manual clock (set before SetUp opens the road): the
  // controller moves it past the time-out of each request it leaves unanswered.
  ManualClock* silenceClock_ = nullptr;
};

// Each row runs one command on axis 2, MakeCommand's default, which is why the drive profile
// objects appear as 0x68xx. A row fixes the exact list of accesses, so an extra read or a swapped
// write fails as well as a wrong value.
TEST_F(Drive4Axis, EachCommandReachesTheObjectsOfItsAxisInOrder) {
  const struct Row {
    std::uint32_t id;
    // For 0x200123 these are the target and two flags that shape the second controlword, 0x001F. A
    // second parameter of 0 adds 0x40 and a third of 1 adds 0x20: flags 0 and 1 give 007F, 1 and 1
    // give 003F, 0 and 0 give 005F. The parameter of 0x200122 leaves no trace in the traffic.
    std::vector<Param> parameters;
    std::vector<std::uint32_t> returns;
    // Where 000F is followed by a word with bit 4 set, the order matters: in the CiA 402 drive
    // profile a move or homing starts on the rising edge of that bit, so it must be cleared first.
    // 010F is 000F with the halt bit, 0x0100.
    std::vector<std::string> traffic;
    // Several returns may come from one read. For 0x200065 the single statusword 0x1427 gives 1
    // for bit 12 (0x1000, set) and 0 for bit 13 (0x2000, clear).
    std::vector<std::uint64_t> values;
  } rows[] = {
      {0x200050, {}, {kTypeInt16}, {"R 2030/0"}, {0xFFF6}},
      {0x200051, {{kTypeInt16, 0xFFF0}}, {}, {"W 2030/0=FFF0"}, {}},
      {0x200060, {{kTypeInt8, 0x23}}, {}, {"W 6898/0=23", "W 6840/0=000F", "W 6840/0=001F"}, {}},
      {0x200061,
       {},
       {kTypeUInt32, kTypeUInt32, kTypeUInt32, kTypeInt32, kTypeUInt16, kTypeInt32},
       {"R 689A/0", "R 6899/1", "R 6899/2", "R 33B1/0", "R 33B2/0", "R 33B0/0"},
       {100, 200, 300, 0xFFFFFFFB, 7, 1234}},
      {0x200062,
       {{kTypeUInt32, 1}, {kTypeUInt32, 2}, {kTypeUInt32, 3}, {kTypeInt32, 4}, {kTypeUInt16, 5}, {kTypeInt32, 6}},
       {},
       {"W 689A/0=00000001", "W 6899/1=00000002", "W 6899/2=00000003", "W 33B1/0=00000004", "W 33B2/0=0005",
        "W 33B0/0=00000006"},
       {}},
      {0x200063, {}, {}, {"W 6840/0=010F"}, {}},
      {0x200132, {}, {}, {"W 6840/0=010F"}, {}},
      {0x200122, {{kTypeUInt16, 9}}, {}, {"W 6840/0=010F"}, {}},
      {0x200064, {{kTypeInt32, 0xFFFFFF38}}, {}, {"W 33B0/0=FFFFFF38"}, {}},
      {0x200065, {}, {kTypeBool, kTypeBool}, {"R 6841/0"}, {1, 0}},
      {0x200100, {}, {kTypeInt16}, {"R 6878/0"}, {0x0102}},
      {0x200101, {}, {kTypeBool}, {"R 6841/0"}, {1}},
      {0x200102, {}, {kTypeInt32}, {"R 6864/0"}, {0x11223344}},
      {0x200103, {}, {kTypeInt32}, {"R 686C/0"}, {0x55667788}},
      {0x200110, {}, {kTypeInt32}, {"R 2062/0"}, {42}},
      {0x200111, {{kTypeInt32, 43}}, {}, {"W 2062/0=0000002B"}, {}},
      {0x200120, {}, {kTypeUInt32, kTypeUInt32, kTypeUInt32}, {"R 6881/0", "R 6883/0", "R 6884/0"}, {11, 12, 13}},
      {0x200121, {}, {kTypeInt32}, {"R 687A/0"}, {99}},
      {0x200123,
       {{kTypeInt32, 500}, {kTypeBool, 0}, {kTypeBool, 1}},
       {},
       {"W 687A/0=000001F4", "W 6840/0=000F", "W 6840/0=007F"},
       {}},
      {0x200123,
       {{kTypeInt32, 1}, {kTypeBool, 1}, {kTypeBool, 1}},
       {},
       {"W 687A/0=00000001", "W 6840/0=000F", "W 6840/0=003F"},
       {}},
      {0x200123,
       {{kTypeInt32, 1}, {kTypeBool, 1}, {kTypeBool, 0}},
       {},
       {"W 687A/0=00000001", "W 6840/0=000F", "W 6840/0=001F"},
       {}},
      {0x200123,
       {{kTypeInt32, 1}, {kTypeBool, 0}, {kTypeBool, 0}},
       {},
       {"W 687A/0=00000001", "W 6840/0=000F", "W 6840/0=005F"},
       {}},
      {0x200124,
       {{kTypeUInt32, 21}, {kTypeUInt32, 22}, {kTypeUInt32, 23}},
       {},
       {"W 6881/0=00000015", "W 6883/0=00000016", "W 6884/0=00000017"},
       {}},
      {0x200130, {}, {kTypeInt32}, {"R 68FF/0"}, {77}},
      {0x200131, {}, {kTypeUInt32, kTypeUInt32}, {"R 6883/0", "R 6884/0"}, {12, 13}},
      {0x200133, {{kTypeInt32, 0xFFFFFF9C}}, {}, {"W 68FF/0=FFFFFF9C", "W 6840/0=000F"}, {}},
      {0x200134, {{kTypeUInt32, 31}, {kTypeUInt32, 32}}, {}, {"W 6883/0=0000001F", "W 6884/0=00000020"}, {}},
      {0x200171, {}, {kTypeBool}, {"R 6841/0"}, {0}},
      {0x200172, {}, {kTypeBool}, {"R 6841/0"}, {1}},
      {0x200173, {}, {kTypeBool}, {"R 6841/0"}, {0}},
      {0x200174, {}, {kTypeInt8}, {"R 6860/0"}, {0xFA}},
      {0x200175, {}, {kTypeBool}, {"R 6841/0"}, {0}},
      {0x200178, {{kTypeInt8, 0xFF}}, {}, {"W 6860/0=FF"}, {}},
      {0x200200, {}, {kTypeInt32}, {"R 206B/0"}, {66}},
      {0x200201, {{kTypeInt32, 67}}, {}, {"W 206B/0=00000043"}, {}},
      {0x600011, {{kTypeUInt16, 3000}, {kTypeUInt32, 0x01020304}}, {}, {"W 3301/1=0BB8", "W 3301/5=01020304"}, {}},
      {0x600021,
       {{kTypeUInt16, 0x0102}, {kTypeOctets, 0x0807060504030201}, {kTypeUInt32, 0x0A0B0C0D}},
       {},
       {"W 2EF0/5=0102", "W 2EF0/6", "W 2EF0/1=0A0B0C0D"},
       {}},
      {0x600031, {}, {}, {"W 6840/0=000F", "W 6840/0=001F"}, {}},
      {0x600041, {}, {}, {"W 6840/0=000F", "W 6840/0=001F"}, {}},
  };
  // The presets in the loop leave 0x2EF0 out, so its objects get their sizes here. Traffic() takes
  // the number of digits from them: two bytes make the write show as 0102.
  controller_.Set(0x2EF0, 5, Bytes(2));
  controller_.Set(0x2EF0, 1, Bytes(4));
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id);
    // Set anew for every row because the write commands change what later rows read: 0x200062, for
    // one, leaves 1 in 0x689A where the preset is 100.
    const struct {
      WORD index;
      BYTE subIndex;
      std::uint32_t value;
      std::size_t width;
    } presets[] = {
        {0x2030, 0, 0xFFF6, 2},
        {0x689A, 0, 100, 4},
        {0x6899, 1, 200, 4},
        {0x6899, 2, 300, 4},
        {0x33B1, 0, 0xFFFFFFFB, 4},
        {0x33B2, 0, 7, 2},
        {0x33B0, 0, 1234, 4},
        {0x6878, 0, 0x0102, 2},
        {0x6864, 0, 0x11223344, 4},
        {0x686C, 0, 0x55667788, 4},
        {0x2062, 0, 42, 4},
        {0x6881, 0, 11, 4},
        {0x6883, 0, 12, 4},
        {0x6884, 0, 13, 4},
        {0x687A, 0, 99, 4},
        {0x68FF, 0, 77, 4},
        {0x206B, 0, 66, 4},
        {0x6860, 0, 0xFA, 1},
        // Operation enabled, target reached and homing attained, no homing error.
        {0x6841, 0, 0x1427, 2},
    };
    for (const auto& preset : presets)
      controller_.Set(preset.index, preset.subIndex, Number(preset.value, preset.width));
    // Cleared right before the command is built and run, so the log compared below holds the
    // traffic of this row alone.
    controller_.ClearAccesses();
    auto command = MakeCommand(row.id, row.parameters, row.returns);
    EXPECT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
    // Status 1 goes with a command that succeeded. The failing cases in the other tests expect 2.
    EXPECT_EQ(command->GetStatus(), 1);
    EXPECT_EQ(Traffic(), row.traffic);
    EXPECT_EQ(Returns(*command, row.returns.size()), row.values);
  }
  // The octets are written in segments and the log shows them without a value, so the stored bytes
  // are checked here. 0x0807060504030201 arrives lowest byte first, as 1 to 8.
  EXPECT_EQ(controller_.Get(0x2EF0, 6), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// An axis in the command wins over the gateway's setting, and the setting counts only when the
// command has none. An explicit axis 0 is refused even with setting 3 and is not replaced by it.
TEST_F(Drive4Axis, AxisComesFromTheCommandOrTheSettingAndZeroReachesNothing) {
  const struct {
    const char* what;
    WORD commandAxis;
    std::uint32_t commandWidth;
    std::optional<BYTE> setting;  // one byte, as the virtual device creates it
    bool ok;
    // The expected position object, 0 where the row fails: axis 1 reads 0x6064, axis 3 reads
    // 0x6064 + 2 * 0x800 = 0x7064.
    WORD position;
  } rows[] = {
      {"command axis 3", 3, 2, std::nullopt, true, 0x7064},
      {"command axis 1, one byte", 1, 1, 3, true, 0x6064},
      {"setting axis 3", 0, 0, 3, true, 0x7064},
      {"command axis 0", 0, 2, 3, false, 0},
      {"setting axis 0", 0, 0, 0, false, 0},
      {"no axis anywhere", 0, 0, std::nullopt, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A new gateway for each row keeps one row's "AxisId" setting from reaching the next. It works
    // over the fixture's open road through `manager_` and `handle_`.
    CGatewayDrive4ToBrontal gateway;
    ASSERT_TRUE(gateway.InitParameterSet());
    if (row.setting) {
      // As the virtual device creates it: the entry, then its value.
      ASSERT_TRUE(gateway.AddParameter(u"AxisId", &*row.setting, 1, kTypeInt8));
      ASSERT_TRUE(gateway.SetParameterData(u"AxisId", &*row.setting, 1, nullptr));
    }
    // Every kind of command: a read, a state query, a state change, the current interface, the trigger.
    for (const std::uint32_t id : {0x200102u, 0x200175u, 0x200177u, 0x600012u, 0x600031u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << id);
      controller_.ClearAccesses();
      // All five ids get the same parameter and return, whether they use them or not. With a valid
      // axis only the position read is checked, the other commands have their own tests.
      auto command = MakeCommand(id, {{kTypeInt16, 10}}, {kTypeInt32}, row.commandAxis, row.commandWidth);
      const bool ok =
          gateway.ExecuteCommand(command.get(), &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
      SCOPED_TRACE(::testing::Message() << std::hex << ErrorCode(*command));
      // The refusal must come from the gateway itself, before any request leaves. The empty access
      // log shows that neither a read nor a controlword went to some default axis.
      if (!row.ok) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(command->GetStatus(), 2);
        EXPECT_EQ(ErrorCode(*command), kErrorBadParameter);
        EXPECT_EQ(ErrorProducer(*command), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
        EXPECT_TRUE(controller_.Accesses().empty());
      } else if (id == 0x200102u) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(Traffic(), std::vector<std::string>{(row.position == 0x7064 ? "R 7064/0" : "R 6064/0")});
      }
    }
  }
}

// The fifth of six reads is refused. The four values before it stay in the command, the refused
// one and the one after it read 0, so a caller must look at the status before using the returns.
TEST_F(Drive4Axis, ReadChainStopsAtTheFirstRefusalKeepingWhatWasRead) {
  for (const auto& [index, value] : {std::pair<WORD, std::uint32_t>{0x689A, 100}, {0x33B1, 0xFFFFFFFB}})
    controller_.Set(index, 0, Number(value, 4));
  controller_.Set(0x6899, 1, Number(200, 4));
  controller_.Set(0x6899, 2, Number(300, 4));
  controller_.Set(0x33B0, 0, Number(1234, 4));
  refuse_ = std::pair<WORD, BYTE>{0x33B2, 0};
  controller_.ClearAccesses();
  auto command =
      MakeCommand(0x200061, {}, {kTypeUInt32, kTypeUInt32, kTypeUInt32, kTypeInt32, kTypeUInt16, kTypeInt32});
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(command->GetStatus(), 2);
  // The controller's own code reaches the caller as it is, not replaced by a general gateway
  // error.
  EXPECT_EQ(ErrorCode(*command), kNoObject);
  EXPECT_EQ(Returns(*command, 6), (std::vector<std::uint64_t>{100, 200, 300, 0xFFFFFFFB, 0, 0}));
  // The refused read is answered before the controller sees it; the home position is never asked for.
  EXPECT_EQ(Traffic(), (std::vector<std::string>{"R 689A/0", "R 6899/1", "R 6899/2", "R 33B1/0"}));
}

TEST_F(Drive4Axis, EnableWalksTheStateMachineFromEachStateAndQuickStopOnlyStopsAMovingAxis) {
  // The gateway's waits for a state change run on this clock, so the row whose axis does not
  // follow reaches its time-out on manual time.
  ManualClock clock{0, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  const struct {
    const char* what;
    WORD status;
    bool stuck;
    // The walk starts at the step that fits the state found. 0x0040 needs 0006, then 000F, then
    // 010F; 0x0021 skips the first; 0x0023 and 0x0007 need 010F alone. An axis already at 0x0027
    // gets no write at all, so enabling it again does not disturb it.
    std::vector<WORD> writes;
    bool ok;
    // The fault row fails with code 0: only the result and status 2 report it, and no controlword
    // is written. The axis that does not follow does carry a code, the time-out.
    std::uint32_t error;
  } rows[] = {
      {"switch-on disabled", 0x0040, false, {0x0006, 0x000F, 0x010F}, true, 0},
      {"ready to switch on", 0x0021, false, {0x000F, 0x010F}, true, 0},
      {"switched on", 0x0023, false, {0x010F}, true, 0},
      {"quick stop active", 0x0007, false, {0x010F}, true, 0},
      {"already enabled", 0x0027, false, {}, true, 0},
      {"fault", 0x0008, false, {}, false, 0},
      // The first step stays done when the axis does not follow it.
      {"axis that does not follow", 0x0040, true, {0x0006}, false, kErrorCommandTimeout},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SetStatusword(2, row.status);
    controller_.SetStuck(row.stuck);
    controller_.ClearAccesses();
    auto command = MakeCommand(0x200177, {}, {});
    EXPECT_EQ(Run(*command), row.ok);
    EXPECT_EQ(command->GetStatus(), row.ok ? 1 : 2);
    EXPECT_EQ(ErrorCode(*command), row.error);
    EXPECT_EQ(Controlwords(0x6840), row.writes);
    // The controlword of axis 1 must stay untouched, which would show a missing axis offset.
    EXPECT_TRUE(Controlwords(0x6040).empty());
    if (row.ok) {
      // However many steps it took, the walk ends in 0x27, operation enabled.
      EXPECT_EQ(controller_.Get(0x6841, 0), Number(0x27, 2));
    }
  }
  controller_.SetStuck(false);

  // Quick stop writes 0002 only from 0x0027. In the other states, fault included, it writes
  // nothing and still succeeds.
  const struct {
    WORD status;
    std::vector<WORD> writes;
  } quickStops[] = {{0x0027, {0x0002}}, {0x0040, {}}, {0x0023, {}}, {0x0008, {}}};
  for (const auto& row : quickStops) {
    SCOPED_TRACE(row.status);
    SetStatusword(2, row.status);
    controller_.ClearAccesses();
    auto command = MakeCommand(0x200179, {}, {});
    EXPECT_TRUE(Run(*command));
    EXPECT_EQ(Controlwords(0x6840), row.writes);
  }
}

// Currents travel as per mille of the nominal current in 0x3301/1, both ways in 16 bits. The first
// table covers the setter 0x600012, the second the getters 0x600013 and 0x600014. Setter and
// getter differ for a nominal current below zero: the setter writes 0, while the getter multiplies
// by it.
TEST_F(Drive4Axis, CurrentScalesByTheNominalCurrentAndRefusesWhatTheTorqueCannotHold) {
  const WORD nominal = 0x3301;
  // The expected torques fit a rounding that adds 5 to ten-thousandths and divides by ten. 1500 of
  // 3000 is 5000 + 5 = 5005, giving 500; -1500 is -5000 + 5 = -4995, giving -499. At the limits,
  // 3276 of 100 gives 32760 and fits, while -3277 of 100 gives -32769, one below what 16 bits
  // hold.
  const struct {
    std::int16_t current;
    std::int16_t nominal;
    std::optional<std::int16_t> torque;  // none: refused, nothing written
  } sets[] = {
      {1500, 3000, 500},
      {-1500, 3000, -499},  // -4995 / 10 truncates toward zero
      {1, 3000, 0},
      {1500, 0, 0},  // no scale: nothing to divide by
      {1500, -3000, 0},
      {32767, 1000, 32767},
      {3276, 100, 32760},
      {3277, 100, std::nullopt},  // 32770 per mille would wrap to a negative torque
      {-3277, 100, std::nullopt},
      {-32768, 1, std::nullopt},
  };
  for (const auto& row : sets) {
    SCOPED_TRACE(::testing::Message() << row.current << " of " << row.nominal);
    controller_.Set(nominal, 1, Number(static_cast<WORD>(row.nominal), 2));
    // A value that no row expects, so a torque of 0 below proves a real write and not an object
    // left at zero.
    controller_.Set(0x6871, 0, Number(0x1234, 2));
    controller_.ClearAccesses();
    auto command = MakeCommand(0x600012, {{kTypeInt16, static_cast<WORD>(row.current)}}, {});
    EXPECT_EQ(Run(*command), row.torque.has_value());
    if (row.torque) {
      EXPECT_EQ(controller_.Get(0x6871, 0), Number(static_cast<WORD>(*row.torque), 2));
    } else {
      EXPECT_EQ(command->GetStatus(), 2);
      EXPECT_EQ(ErrorCode(*command), kErrorBadParameter);
      EXPECT_EQ(ErrorProducer(*command), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
      // A refused current has read the scale and stopped there: no torque was written, so the axis
      // keeps the one it had.
      EXPECT_EQ(Traffic(), std::vector<std::string>{"R 3301/1"});
    }
  }

  // Current is torque times nominal divided by 1000. 1000 of 32767 just fits, 1001 gives 32799 and
  // fails. -499 of 3000 reads back as -1497, so a current of -1500 does not survive setting and
  // getting unchanged.
  const struct {
    std::uint32_t id;
    WORD torqueObject;
    std::int16_t torque;
    std::int16_t nominal;
    std::optional<std::int16_t> current;  // none: fails with 0x10000001 and returns 0
  } gets[] = {
      {0x600013, 0x6871, 500, 3000, 1500},           {0x600014, 0x6877, 500, 3000, 1500},
      {0x600013, 0x6871, -499, 3000, -1497},         {0x600014, 0x6877, 1000, 0, 0},
      {0x600014, 0x6877, 100, -3000, -300},          {0x600013, 0x6871, 1000, 32767, 32767},
      {0x600013, 0x6871, 1001, 32767, std::nullopt}, {0x600014, 0x6877, -32768, 32767, std::nullopt},
  };
  for (const auto& row : gets) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << std::dec << " " << row.torque << " of " << row.nominal);
    controller_.Set(nominal, 1, Number(static_cast<WORD>(row.nominal), 2));
    controller_.Set(row.torqueObject, 0, Number(static_cast<WORD>(row.torque), 2));
    controller_.ClearAccesses();
    auto command = MakeCommand(row.id, {}, {kTypeInt16});
    EXPECT_EQ(Run(*command), row.current.has_value());
    EXPECT_EQ(ErrorCode(*command), row.current ? 0 : kErrorInternal);
    // The cast to WORD gives the bit pattern of a negative current, to match the zero-extended
    // return.
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), static_cast<WORD>(row.current.value_or(0)));
    if (!row.current) {
      EXPECT_EQ(ErrorProducer(*command), CStdStr<WCHAR>(u"GatewayDrive4ToBrontal"));
    }
    // The torque first, the scale second.
    char torque[16];
    std::snprintf(torque, sizeof torque, "R %04X/0", row.torqueObject);
    EXPECT_EQ(Traffic(), (std::vector<std::string>{torque, "R 3301/1"}));
  }
}

// Adds two manual clocks to the axis fixture: `clock_` for the gateway's wait for the reboot and
// `stackClock_` for the time-outs of single requests. The silence after a reset moves the second,
// while the limit given by the caller is measured on the first.
class Drive4Reset : public Drive4Axis {
 protected:
  void SetUp() override {
    // The controller's silences after the reset pass on the stack's manual clock, not in real time.
    manager_.SetClock(&stackClock_);
    silenceClock_ = &stackClock_;
    Drive4Axis::SetUp();
    DWORD baud = 0;
    // The baud rate is read along with the time-out so that it can be passed back unchanged when
    // the short time-out is set.
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(handle_, &baud, &before_, nullptr));
    // Short silent answers keep the waits quick.
    ASSERT_TRUE(manager_.DCS_SetProtocolStackSettings(handle_, baud, kTimeout, false, nullptr));
    // Drops the change just made from the record, so that it holds only what a reset does to the
    // time-out.
    manager_.timeouts.clear();
    gateway_.SetWaitClock(&clock_);
  }
  // The controller must answer again before the base teardown runs, or whatever is still sent
  // while closing would meet silence.
  void TearDown() override {
    controller_.SetSilenceAfterReset(0);
    Drive4Axis::TearDown();
  }
  DWORD Timeout() {
    DWORD baud = 0, timeout = 0;
    EXPECT_TRUE(manager_.DCS_GetProtocolStackSettings(handle_, &baud, &timeout, nullptr));
    return timeout;
  }
  // Reads of 0x1001, the controller's sign of life, since request `from`.
  std::size_t Polls(std::size_t from) const {
    const std::vector<V2Message> all = peer_.Requests();
    std::size_t polls = 0;
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].opCode == 0x60 && all[i].data.size() >= 3 && all[i].data[1] == 0x01 && all[i].data[2] == 0x10) ++polls;
    return polls;
  }

  static constexpr DWORD kTimeout = 150;
  DWORD before_ = 0;
  ManualClock clock_{0, ManualClock::Stepping{1000}};
  ManualClock stackClock_;
};

TEST_F(Drive4Reset, ResetThatLosesItsAnswerCountsAsDoneAndPutsTheTimeOutBack) {
  const struct {
    const char* what;
    // How many requests after the reset stay unanswered, the reset itself included. 1 loses only
    // the reset's own answer; 2 also loses the first poll, and the second one finds the controller
    // back.
    std::size_t silence;
    DWORD wait;
    bool ok;
  } rows[] = {
      {"answer lost, no wait", 1, 0, true},
      {"answered, no wait", 0, 0, true},
      {"back after one unanswered poll", 2, 1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_.SetSilenceAfterReset(row.silence);
    controller_.ClearAccesses();
    manager_.timeouts.clear();
    // The reset concerns the whole controller: it is sent without any axis and still succeeds. The
    // second parameter, the time limit, is 0 here, yet the last row survives an unanswered poll,
    // so 0 does not mean giving up at the first silence.
    auto command = MakeCommand(0x600001, {{kTypeUInt32, row.wait}, {kTypeUInt32, 0}}, {}, 0, 0);
    EXPECT_EQ(Run(*command), row.ok) << std::hex << ErrorCode(*command);
    EXPECT_EQ(ErrorCode(*command), 0u);
    // Exactly two changes: the reset's own time-out going in, the caller's coming back. Waiting
    // for the reboot adds none, and a lost answer does not skip the second.
    EXPECT_EQ(manager_.Timeouts(), (std::vector<DWORD>{CGatewayVCStoBrontal::kResetTimeoutMs, kTimeout}));
    EXPECT_EQ(Timeout(), kTimeout);
    // The signature must have arrived even when its answer was lost, or success would be reported
    // for a reset that never happened.
    EXPECT_EQ(controller_.Get(0x2F00, 0), Number(kResetSignature, 4));
    controller_.SetSilenceAfterReset(0);
  }
}

TEST_F(Drive4Reset, ControllerThatNeverComesBackFailsTheWaitWithinTheCallersTimeLimit) {
  std::vector<std::size_t> polls;
  for (const DWORD limit : {1000u, 3000u}) {
    SCOPED_TRACE(limit);
    controller_.SetSilenceAfterReset(SIZE_MAX);
    // Remembers where the request list stands, because it goes on growing over both limits and
    // both commands.
    const std::size_t from = peer_.Requests().size();
    auto reset = MakeCommand(0x600001, {{kTypeUInt32, 1}, {kTypeUInt32, limit}}, {}, 0, 0);
    EXPECT_FALSE(Run(*reset));
    EXPECT_EQ(reset->GetStatus(), 2);
    EXPECT_NE(ErrorCode(*reset), 0u);
    // The caller's time-out comes back after a failed wait as well, so later commands do not run
    // with that of the reset.
    EXPECT_EQ(Timeout(), kTimeout);
    polls.push_back(Polls(from));

    // The wait alone gives up the same way.
    const std::size_t waitFrom = peer_.Requests().size();
    auto wait = MakeCommand(0x600002, {{kTypeUInt32, limit}}, {}, 0, 0);
    EXPECT_FALSE(Run(*wait));
    EXPECT_NE(ErrorCode(*wait), 0u);
    EXPECT_EQ(Polls(waitFrom), polls.back());
    controller_.SetSilenceAfterReset(0);
  }
  ASSERT_EQ(polls.size(), 2u);
  // No exact number is fixed, since it depends on the step of `clock_`. What counts is that the
  // controller is polled at least once and that a limit of 3000 allows more polls than one of
  // 1000.
  EXPECT_GE(polls[0], 1u);
  EXPECT_GT(polls[1], polls[0]);

  // Once the controller answers again, the wait ends at its first poll.
  controller_.SetSilenceAfterReset(0);
  const std::size_t from = peer_.Requests().size();
  auto wait = MakeCommand(0x600002, {{kTypeUInt32, 0}}, {}, 0, 0);
  EXPECT_TRUE(Run(*wait)) << std::hex << ErrorCode(*wait);
  // One answered poll is enough: the wait neither asks for a second sign of life nor lets the time
  // limit run out.
  EXPECT_EQ(Polls(from), 1u);
}

}  // namespace
