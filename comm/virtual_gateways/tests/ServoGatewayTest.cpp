// The SERVO gateway on the real road: device command set manager, Vantra device gateway, serial V2
// stack, a pseudo-terminal and the fake controller. End to end through the virtual command set manager
// as the device user interface opens it, and on the gateway itself where the tests drive the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <future>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommConstants.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/fake_controller/FakeController.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/support/ByteValues.h"
#include "testing/support/TempFolder.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using korvel::system::ManualClock;
using namespace korvel::testing;

namespace {

// The stack used on both roads of these tests. It runs over RS232 to the pseudo-terminal in the
// fixtures and over IPC to the simulator in the last test.
constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";

using Param = korvel::testing::CommandParam;

// A command of the SERVO catalog, as the catalog makes it.
std::unique_ptr<CCommand_VCS_Servo> Servo(std::uint32_t id) {
  // The name, layer and a zero id are set first, and the lookup below then fills in the command.
  // The state machine commands are tried only when the id is not an object dictionary command, so
  // the id must belong to one of the two groups.
  auto command = std::make_unique<CCommand_VCS_Servo>();
  command->Reset();
  command->SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  if (!command->InitObjectDictionaryCommand(id)) command->InitStateMachineCommand(id);
  return command;
}

// The controller on a pseudo-terminal; the statusword follows the controlword as a sound drive's does
// unless a test says otherwise.
class ServoRig : public ::testing::Test {
 protected:
  // The gateways are installed before a derived fixture opens a device that needs them. hold_ is
  // called ahead of the controller, so a test that blocks in it delays the reply itself.
  void SetUp() override {
    InstallDeviceGateways();
    InstallVirtualDeviceGateways();
    ASSERT_TRUE(terminal_.Start([this](const V2Message& request) {
      if (hold_) hold_(request);
      return controller_.Answer(request);
    }));
    // Enabling moves the statusword to 0x0200 and disabling to 0x0100. Other controlwords, such as
    // the stop 0x0004 or the fault reset 0x0008, leave it alone. A test that needs another drive
    // puts its own handler in place of this one.
    controller_.OnControlword([](std::uint16_t control, FakeController& drive) {
      if (control == 0x0001) drive.SetNumber(0x2001, 0, 0x0200, 2);
      if (control == 0x0000) drive.SetNumber(0x2001, 0, 0x0100, 2);
    });
    // Sub-index 1 holds 0x0101, 2 holds 0x0202 and so on, so a version word taken from the wrong
    // sub-index shows in the value.
    for (BYTE sub = 1; sub <= 4; ++sub) controller_.SetNumber(0x5002, sub, 0x0101u * sub, 2);
  }
  void TearDown() override { terminal_.Stop(); }
  // Tests take this as a mark before a command and pass it to Journal or ControlwordWrites, which
  // then leave out the traffic before it.
  std::size_t RequestCount() const { return peer_.Requests().size(); }
  // (opcode, index, sub-index) of the object requests since request `before`.
  std::vector<std::tuple<int, int, int>> Journal(std::size_t before) const {
    // The opcodes are the expedited read and write, 0x60 and 0x68, and the starts of the segmented
    // ones, 0x61 and 0x69. A segmented read therefore shows as one entry, however many segments
    // follow.
    return korvel::testing::ObjectRequests(peer_.Requests(), before, {0x60, 0x68, 0x61, 0x69}, 1);
  }
  std::vector<WORD> ControlwordWrites(std::size_t before) const {
    // Looks at expedited writes (0x68) to the controlword 0x2000 and gives their values in the
    // order sent.
    return korvel::testing::WordWrites(peer_.Requests(), before, 0x68, 1, 0x2000);
  }

  korvel::testing::SerialV2Terminal terminal_;
  FakeController controller_;
  // Empty unless a test sets it. It runs while a request waits for its reply, so the code that
  // changes the controller here does so before that request is answered.
  std::function<void(const V2Message&)> hold_;
  // Refers into terminal_, which must therefore stay declared above it.
  korvel::testing::V2StreamPeer& peer_ = terminal_.Peer();
};

// "SERVO" opened on "VANTRA" through the virtual command set manager, as the device user interface does.
class ServoEndToEnd : public ServoRig {
 protected:
  // The order is fixed: the virtual device is set up, the stack manager is given to it, and only
  // then can the device be opened on that stack.
  void SetUp() override {
    ServoRig::SetUp();
    // An ASSERT that fails in the base SetUp leaves only that function. Without this check the
    // code below would go on to open a terminal that did not start.
    if (HasFatalFailure()) return;
    CErrorInfo error;
    ASSERT_TRUE(manager_.InitVirtualDevice(u"SERVO", u"VANTRA", u"", u"", &error));
    auto stacks = std::make_unique<CProtocolStackManager>();
    ASSERT_TRUE(stacks->InitProtocolStack(kV2, nullptr));
    // Ownership goes to the manager with release(), so the stack has to be initialised before this
    // point.
    ASSERT_TRUE(manager_.AddProtocolStackManager(u"SERVO", u"VANTRA", stacks.release()));
    handle_ = manager_.OpenDevice(u"SERVO", u"VANTRA", kV2, u"RS232", terminal_.Path(), &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
  }
  void TearDown() override {
    // The devices are closed while the terminal can still answer, then the base stops it.
    manager_.CloseAllDevices(nullptr);
    ServoRig::TearDown();
  }
  bool Run(CCommandRoot& command) { return manager_.ExecuteCommand(&command, handle_, 0); }
  // Reads sub-index 0. The count is what the caller asks for and may differ from the size of the
  // object, which several tests make use of.
  std::unique_ptr<CCommand_VCS_Servo> Get(WORD index, DWORD count) {
    auto get = Servo(kVcsServoGetObject);
    SetBytes(*get, 0, BytesOf(WORD{index}));
    SetBytes(*get, 1, BytesOf(BYTE{0}));
    SetBytes(*get, 2, BytesOf(DWORD{count}));
    return get;
  }
  // The data and the count are separate parameters, so a test can claim more bytes than it hands
  // over.
  std::unique_ptr<CCommand_VCS_Servo> Set(WORD index, const Bytes& data, DWORD count) {
    auto set = Servo(kVcsServoSetObject);
    SetBytes(*set, 0, BytesOf(WORD{index}));
    SetBytes(*set, 1, BytesOf(BYTE{0}));
    set->SetParameterData(2, data.data(), static_cast<std::uint32_t>(data.size()));
    SetBytes(*set, 3, BytesOf(DWORD{count}));
    return set;
  }

  CVirtualCommandSet_Manager manager_{OwnerKeyOf(this)};
  DWORD handle_ = 0;
};

// The gateway on the device layer alone, with a clock of the test.
class ServoGateway : public ServoRig {
 protected:
  // Opens the device through the device layer directly, so the commands run on gateway_ itself and
  // its wait clock can be set, which the road through the virtual manager does not offer here.
  void SetUp() override {
    ServoRig::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(manager_.DCS_InitDevice(u"VANTRA", kV2, u"RS232", nullptr));
    CErrorInfo error;
    handle_ = manager_.DCS_OpenDevice(u"VANTRA", kV2, u"RS232", terminal_.Path(), &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
    gateway_.SetWaitClock(&clock_);
  }
  void TearDown() override {
    // The clock is taken off and the devices are closed before the base stops the terminal, the
    // reverse of SetUp.
    gateway_.SetWaitClock(nullptr);
    manager_.DCS_CloseAllDevices(nullptr);
    ServoRig::TearDown();
  }
  bool Run(CCommandRoot& command) {
    // The handle travels as the value of a pointer. It is widened to pointer size first and is not
    // an address.
    return gateway_.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
  }

  CDeviceCommandSetManager manager_;
  DWORD handle_ = 0;
  // Starts at 0 and moves on by itself in steps of 100, so the time-outs of 2000 and 8000 ms run
  // out without the test waiting that long. Declared above gateway_, it also outlives it.
  ManualClock clock_{0, ManualClock::Stepping{100}};
  CGatewayServoToVantra gateway_;
};

TEST_F(ServoEndToEnd, ObjectsOfEveryTransferShapeRoundTrip) {
  // Up to 4 bytes go expedited, longer objects segmented (150 bytes take three segments).
  struct Row {
    DWORD size;
    int readOp, writeOp;
  };
  // 4 and 5 bytes are the two sides of the limit between the transfer kinds.
  const Row rows[] = {{2, 0x60, 0x68}, {4, 0x60, 0x68}, {5, 0x61, 0x69}, {150, 0x61, 0x69}};
  WORD index = 0x3000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    // Gives each size an object of its own, from 0x3001 to 0x3004.
    ++index;
    controller_.Set(index, 0, Pattern(row.size, 7, 1));
    std::size_t before = RequestCount();
    auto get = Get(index, row.size);
    ASSERT_TRUE(Run(*get)) << std::hex << ErrorOf(*get).GetErrorCode();
    EXPECT_EQ(get->GetStatus(), 1);
    EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), Pattern(row.size, 7, 1));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), row.size);
    ASSERT_FALSE(Journal(before).empty());
    // The first request tells which kind of transfer was chosen, so the rest of the journal is not
    // compared.
    EXPECT_EQ(Journal(before).front(), std::make_tuple(row.readOp, int{index}, 0));

    before = RequestCount();
    // The pattern written starts differently from the one stored above, so a write that did
    // nothing would fail the comparison below.
    auto set = Set(index, Pattern(row.size, 7, 9), row.size);
    ASSERT_TRUE(Run(*set)) << std::hex << ErrorOf(*set).GetErrorCode();
    EXPECT_EQ(set->GetStatus(), 1);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), row.size);
    EXPECT_EQ(controller_.Get(index, 0), Pattern(row.size, 7, 9));
    ASSERT_FALSE(Journal(before).empty());
    EXPECT_EQ(Journal(before).front(), std::make_tuple(row.writeOp, int{index}, 0));
  }
}

TEST_F(ServoEndToEnd, ObjectAccessPadsShortDataAndReportsWhatMoved) {
  // Asking more than the object holds: the data has the asked length, its unread tail zero.
  controller_.Set(0x3010, 0, {1, 2, 3, 4, 5, 6});
  // Eight bytes are asked of an object of six. The data return has eight, and the count return
  // says that six of them were read.
  auto get = Get(0x3010, 8);
  ASSERT_TRUE(Run(*get));
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 6u);

  // Data shorter than the count is written padded with zeros.
  controller_.Set(0x3011, 0, Bytes(6, 0xFF));
  auto set = Set(0x3011, {9, 8, 7}, 6);
  ASSERT_TRUE(Run(*set));
  EXPECT_EQ(controller_.Get(0x3011, 0), (Bytes{9, 8, 7, 0, 0, 0}));

  // A refusal of the controller comes up as the device layer reported it; the returns are zero.
  controller_.Refuse(0x3012, 0, 0x06020000);
  auto refused = Get(0x3012, 4);
  EXPECT_FALSE(Run(*refused));
  EXPECT_EQ(refused->GetStatus(), 2);
  const CErrorInfo error = ErrorOf(*refused);
  EXPECT_EQ(error.GetErrorCode(), 0x06020000u);
  // An error without a producer is accepted, but if one is named it must not be layer 4, the
  // gateway's own: the refusal came from below.
  if (error.GetProducer() != nullptr) {
    EXPECT_NE(error.GetProducer()->GetLayerCode(), 4);
  }
  EXPECT_EQ(ToBytes(GetReturnBytes(*refused, 0)), Bytes(4, 0));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*refused, 1)), 0u);
}

TEST_F(ServoEndToEnd, HostileCountsFailWithoutTouchingTheDevice) {
  // The largest DWORD, and the first value above the limit. The second one pins the limit itself.
  for (const DWORD count : {0xFFFFFFFFu, kMaxValueLength + 1}) {
    SCOPED_TRACE(count);
    const std::size_t before = RequestCount();
    auto get = Get(0x3000, count);
    // Only two bytes of data stand behind the huge count, so the count has to be refused before
    // the data is padded up to it.
    auto set = Set(0x3000, {1, 2}, count);
    for (CCommandRoot* command : {static_cast<CCommandRoot*>(get.get()), static_cast<CCommandRoot*>(set.get())}) {
      EXPECT_FALSE(Run(*command));
      EXPECT_EQ(command->GetStatus(), 2);
      const CErrorInfo error = ErrorOf(*command);
      EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
      ASSERT_NE(error.GetProducer(), nullptr);
      // Here the gateway refuses by itself, so it is the producer, unlike an error that came up
      // from the device.
      EXPECT_EQ(error.GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayServoToVantra"));
      EXPECT_EQ(error.GetProducer()->GetLayerCode(), 4);
    }
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 0u);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 0u);
    // An unchanged number of requests shows that neither command got as far as the wire.
    EXPECT_EQ(RequestCount(), before);
  }
}

TEST_F(ServoEndToEnd, PowerStageAndStoreSequences) {
  // Enable from disabled writes 0x0001 and waits for the enabled state.
  std::size_t before = RequestCount();
  // Works because the controlword handler of the rig answers 0x0001 with the enabled statusword.
  // The wait would time out otherwise.
  auto enable = Servo(kVcsServoSetEnableState);
  ASSERT_TRUE(Run(*enable)) << std::hex << ErrorOf(*enable).GetErrorCode();
  EXPECT_EQ(ControlwordWrites(before), std::vector<WORD>{0x0001});
  auto enabled = Servo(kVcsServoGetEnableState);
  ASSERT_TRUE(Run(*enabled));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*enabled, 0)), 1u);

  // Enabling again writes nothing.
  before = RequestCount();
  auto again = Servo(kVcsServoSetEnableState);
  EXPECT_TRUE(Run(*again));
  EXPECT_TRUE(ControlwordWrites(before).empty());

  // Storing with the power stage on is refused before anything is written.
  before = RequestCount();
  auto refused = Servo(kVcsServoSaveParameters);
  EXPECT_FALSE(Run(*refused));
  EXPECT_EQ(refused->GetStatus(), 2);
  EXPECT_EQ(ErrorOf(*refused).GetErrorCode(), kErrorBadControllerState);
  // Reads are allowed, since the gateway has to ask for the power stage state. Expedited writes
  // are not.
  for (const auto& [op, index, sub] : Journal(before)) EXPECT_NE(op, 0x68) << std::hex << index;

  // Disabled again, the store writes "save" to 0x2005/1.
  auto disable = Servo(kVcsServoSetDisableState);
  ASSERT_TRUE(Run(*disable)) << std::hex << ErrorOf(*disable).GetErrorCode();
  before = RequestCount();
  auto save = Servo(kVcsServoSaveParameters);
  ASSERT_TRUE(Run(*save)) << std::hex << ErrorOf(*save).GetErrorCode();
  EXPECT_EQ(save->GetStatus(), 1);
  EXPECT_EQ(controller_.Get(0x2005, 1), (Bytes{'s', 'a', 'v', 'e'}));
  // The store must be the last object request, so whatever the gateway checks has to come before
  // it.
  EXPECT_EQ(Journal(before).back(), std::make_tuple(0x68, 0x2005, 1));
}

TEST(ServoDispatch, TableHoldsEveryIdOnceInOrderAndSharesTheSequences) {
  const auto table = CGatewayServoToVantra::DispatchTable();
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].key, table[i].key) << std::hex << table[i].key;
  // Finds the handler of an id by a plain walk through the table. An id that is not in it gives a
  // null handler.
  const auto handler = [&](std::uint32_t id) {
    for (const auto& row : table)
      if (row.key == id) return row.target;
    return CGatewayServoToVantra::Handler{};
  };
  // On SERVO 0x10003 stores and 0x10004 restores (the other way round from the CANopen sets).
  EXPECT_EQ(handler(0x10003), &CGatewayServoToVantra::SaveParameters);
  EXPECT_EQ(handler(0x10004), &CGatewayServoToVantra::RestoreDefaultParameters);
  // These ids share one handler with their counterpart, so a change to the store or restore
  // sequence reaches all of its ids.
  for (const std::uint32_t id : {0x30u, 0x30014u}) EXPECT_EQ(handler(id), handler(0x10003));
  EXPECT_EQ(handler(0x31), handler(0x10004));
  EXPECT_EQ(handler(0x32), handler(0x10005));
  EXPECT_EQ(handler(0x15), handler(0x30016));
}

TEST_F(ServoGateway, CommandsItDoesNotCarryAreLeftAloneAndFreeTheLock) {
  for (const std::uint32_t id : {0x10u, 0x12u, 0x13u, 0x22u, 0x30010u, 0x30013u, 0x200179u, 0x10006u}) {
    SCOPED_TRACE(id);
    auto command = MakeCommand(id, {}, {{u"value", kTypeUInt32}});
    const std::size_t before = RequestCount();
    EXPECT_FALSE(Run(*command));
    // Status 0 means that the command was not run at all. A command that ran and failed has status
    // 2.
    EXPECT_EQ(command->GetStatus(), 0);
    EXPECT_EQ(RequestCount(), before);
    // The lock is tried from another thread because a lock that its owner may take twice would
    // hide one this thread had left held.
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                  if (!gateway_.Lock()) return false;
                  gateway_.Unlock();
                  return true;
                }).get());
  }
  // A device-layer command is refused outright.
  auto deviceLayer = MakeCommand(0x21, {}, {{u"v", kTypeUInt16}}, 3);
  EXPECT_FALSE(Run(*deviceLayer));
  EXPECT_EQ(deviceLayer->GetStatus(), 0);
}

TEST_F(ServoGateway, StateQueriesReadTheStatusword) {
  struct Row {
    WORD statusword;
    bool fault, disabled, enabled, stopping;
  };
  // The queries are independent of each other, and a statusword may answer yes to several or to
  // none. 0x0637 has both 0x0200 and 0x0400 set and counts as enabled and stopping, while 0x0400
  // without 0x0200 is neither.
  const Row rows[] = {
      {0x0100, false, true, false, false}, {0x0200, false, false, true, false},  {0x1000, true, false, false, false},
      {0x0637, false, false, true, true},  {0x0400, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statusword);
    controller_.SetNumber(0x2001, 0, row.statusword, 2);
    // All four queries run against the same statusword, so a bit that leaks into the wrong answer
    // is caught.
    const std::pair<std::uint32_t, bool> queries[] = {{kVcsServoGetFaultState, row.fault},
                                                      {kVcsServoGetDisableState, row.disabled},
                                                      {kVcsServoGetEnableState, row.enabled},
                                                      {kVcsServoGetStoppingState, row.stopping}};
    for (const auto& [id, expected] : queries) {
      auto query = Servo(id);
      ASSERT_TRUE(Run(*query)) << std::hex << id;
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*query, 0)), expected ? 1u : 0u) << std::hex << id;
    }
  }
  // A failing read still writes the return: false after status 2.
  controller_.Refuse(0x2001, 0, 0x06020000);
  auto query = Servo(kVcsServoGetDisableState);
  EXPECT_FALSE(Run(*query));
  EXPECT_EQ(query->GetStatus(), 2);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*query, 0)), 0u);
}

TEST_F(ServoGateway, IdentificationReadsAndCombinesTheVersionWords) {
  // 0x5002 holds 0x0101, 0x0202, 0x0303, 0x0404 at sub-indices 1 to 4.
  struct Row {
    std::uint32_t id;
    std::vector<std::tuple<int, int, int>> journal;
    std::uint64_t value;
  };
  // A 32-bit value is made of two version words, the first one read in the upper half: 0x0202 and
  // 0x0303 give 0x02020303. 0x30002 is answered without any request. The two serial number ids
  // read the same 8-byte object, and 0x30006 returns its lower 32 bits.
  const std::vector<Row> rows = {
      {0x30002, {}, 0x00020192},
      {0x30004, {{0x60, 0x5002, 2}, {0x60, 0x5002, 3}}, 0x02020303},
      {0x30005, {{0x60, 0x5002, 1}, {0x60, 0x5002, 4}}, 0x01010404},
      {0x30006, {{0x61, 0x5001, 0}}, 0x89ABCDEF},
      {0x500221, {{0x61, 0x5001, 0}}, 0x0123456789ABCDEFull},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // The return has to be 64 bits wide for 0x500221, whose value does not fit in 32.
    auto command = MakeCommand(row.id, {}, {{u"value", row.id == 0x500221 ? kTypeUInt64 : kTypeUInt32}});
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorOf(*command).GetErrorCode();
    EXPECT_EQ(command->GetStatus(), 1);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.value);
    // The order of the reads is compared as well as their number.
    EXPECT_EQ(Journal(before), row.journal);
  }

  // GetVersion reads hardware, software, application number and version: sub-indices 2, 1, 3, 4.
  auto version =
      MakeCommand(0x21, {}, {{u"h", kTypeUInt16}, {u"s", kTypeUInt16}, {u"n", kTypeUInt16}, {u"v", kTypeUInt16}});
  std::size_t before = RequestCount();
  ASSERT_TRUE(Run(*version));
  EXPECT_EQ(Journal(before), (std::vector<std::tuple<int, int, int>>{
                                 {0x60, 0x5002, 2}, {0x60, 0x5002, 1}, {0x60, 0x5002, 3}, {0x60, 0x5002, 4}}));
  for (std::uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, i)),
              (std::array<WORD, 4>{0x0202, 0x0101, 0x0303, 0x0404}[i]));

  auto name = MakeCommand(0x30003, {}, {{u"deviceName", kTypeText}});
  ASSERT_TRUE(Run(*name));
  const Bytes text = ToBytes(GetReturnBytes(*name, 0));
  // The text comes back as raw bytes of WCHAR, so the length in characters is the byte count
  // divided by the character size.
  EXPECT_EQ(CStdStr<WCHAR>(reinterpret_cast<const WCHAR*>(text.data()), text.size() / sizeof(WCHAR)),
            CStdStr<WCHAR>(u"VANTRA 70/10"));

  // A failing read stops the sequence and returns zeros after status 2.
  controller_.Refuse(0x5002, 3, 0x06020000);
  auto product = MakeCommand(0x30004, {}, {{u"productCode", kTypeUInt32}});
  EXPECT_FALSE(Run(*product));
  EXPECT_EQ(product->GetStatus(), 2);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*product, 0)), 0u);
  auto partial =
      MakeCommand(0x21, {}, {{u"h", kTypeUInt16}, {u"s", kTypeUInt16}, {u"n", kTypeUInt16}, {u"v", kTypeUInt16}});
  before = RequestCount();
  EXPECT_FALSE(Run(*partial));
  // Sub-indices 2, 1 and the refused 3 were asked for. The fourth request must not be sent.
  EXPECT_EQ(Journal(before).size(), 3u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*partial, 3)), 0u);
}

TEST_F(ServoGateway, EnableFromEachStateAndItsTimeOut) {
  struct Row {
    const char* name;
    WORD statusword;
    bool follows;  // the drive reaches the enabled state after the write
    bool result;
    std::uint32_t code;
    std::vector<WORD> writes;
  };
  // A drive in fault fails at once, with no write and no error code, so its status is the only
  // sign. The last row does write 0x0001, but its drive stays disabled and the wait ends in the
  // time-out.
  const Row rows[] = {
      {"disabled", 0x0100, true, true, 0, {0x0001}},
      {"enabled", 0x0200, true, true, 0, {}},
      {"in fault", 0x1000, true, false, 0, {}},
      {"never enables", 0x0100, false, false, kErrorCommandTimeout, {0x0001}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    controller_.SetNumber(0x2001, 0, row.statusword, 2);
    // The handler is set anew in each turn, so the row it refers to is the one being run.
    controller_.OnControlword([&row](std::uint16_t control, FakeController& drive) {
      if (row.follows && control == 0x0001) drive.SetNumber(0x2001, 0, 0x0200, 2);
    });
    const std::uint64_t since = clock_.Current();
    const std::size_t before = RequestCount();
    auto enable = Servo(kVcsServoSetEnableState);
    EXPECT_EQ(Run(*enable), row.result);
    EXPECT_EQ(enable->GetStatus(), row.result ? 1 : 2);
    EXPECT_EQ(ErrorOf(*enable).GetErrorCode(), row.code);
    EXPECT_EQ(ControlwordWrites(before), row.writes);
    if (row.code == kErrorCommandTimeout) {
      // Measured on the test's clock: the gateway must have waited at least 2000 ms before it gave
      // up.
      EXPECT_GE(static_cast<DWORD>(clock_.Current() - since), 2000u);
    }
  }
}

TEST_F(ServoGateway, ASecondThreadWaitsThroughTheEnableWaitAndThenRuns) {
  // The first command is held inside its wait for the enabled state; the drive enables when released.
  std::promise<void> inside, release;
  auto released = release.get_future().share();
  std::atomic<bool> written{false}, held{false};
  // Notes the write but leaves the statusword disabled, so the gateway goes on polling and stays
  // in its wait until hold_ lets the drive enable.
  controller_.OnControlword([&](std::uint16_t control, FakeController&) {
    if (control == 0x0001) written = true;
  });
  hold_ = [&](const V2Message&) {
    // Catches the first request after the controlword write, which belongs to the wait. The
    // exchange makes this happen once, so later requests pass straight through.
    if (written && !held.exchange(true)) {
      inside.set_value();
      released.wait();
      // Set after the release and before the held request is answered, so that this very reply can
      // end the wait.
      controller_.SetNumber(0x2001, 0, 0x0200, 2);
    }
  };
  auto enable = Servo(kVcsServoSetEnableState);
  auto query = Servo(kVcsServoGetEnableState);
  auto first = std::async(std::launch::async, [&] { return Run(*enable); });
  // The second command starts only when the first is known to be inside its wait. Otherwise it
  // might run first and prove nothing.
  inside.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return Run(*query); });
  // Still not finished after 200 ms of real time: the query is kept out as long as the enable
  // command runs.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  release.set_value();
  EXPECT_TRUE(first.get());
  ASSERT_TRUE(second.get());
  // Had the query slipped in earlier, it would have read the disabled statusword and returned 0.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*query, 0)), 1u) << "the query ran after the enable had ended";
}

TEST_F(ServoGateway, StopFaultResetAndDisableWriteTheControlword) {
  struct Row {
    std::uint32_t id;
    WORD statusword;
    std::vector<WORD> writes;
  };
  // Stopping a disabled drive and disabling one in fault succeed without a write. The fault reset
  // first writes 0x0000 and then 0x0008, so its bit goes from 0 to 1 whatever the controlword held
  // before.
  const Row rows[] = {
      {kVcsServoSetStoppingState, 0x0200, {0x0004}},   {kVcsServoSetStoppingState, 0x0100, {}},
      {kVcsServoFaultReset, 0x1000, {0x0000, 0x0008}}, {kVcsServoSetDisableState, 0x1000, {}},
      {kVcsServoSetDisableState, 0x0200, {0x0000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << " " << row.statusword);
    controller_.SetNumber(0x2001, 0, row.statusword, 2);
    // Starts from a controlword that is not zero, left over as if from an earlier enable.
    controller_.SetNumber(0x2000, 0, 0x0001, 2);
    const std::size_t before = RequestCount();
    auto command = Servo(row.id);
    EXPECT_TRUE(Run(*command)) << std::hex << ErrorOf(*command).GetErrorCode();
    EXPECT_EQ(ControlwordWrites(before), row.writes);
  }
  // ClearDeviceErrors writes the fault reset alone.
  const std::size_t before = RequestCount();
  auto clear = MakeCommand(0x11, {}, {});
  EXPECT_TRUE(Run(*clear));
  EXPECT_EQ(ControlwordWrites(before), std::vector<WORD>{0x0008});
}

TEST_F(ServoGateway, StoreAndRestorePutTheTimeOutBackAndNeedTheManager) {
  DWORD baud = 0, timeout = 0;
  // The time-out before any command, to which the settings are compared after each run.
  ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(handle_, &baud, &timeout, nullptr));
  struct Row {
    std::uint32_t id;
    BYTE sub;
    Bytes signature;
  };
  // Sub-index 1 takes "save", while 2 and 3 take "load". The last two ids are further names for
  // the store.
  const Row rows[] = {{0x10003, 1, {'s', 'a', 'v', 'e'}},
                      {0x10004, 2, {'l', 'o', 'a', 'd'}},
                      {0x10005, 3, {'l', 'o', 'a', 'd'}},
                      {0x30, 1, {'s', 'a', 'v', 'e'}},
                      {0x30014, 1, {'s', 'a', 'v', 'e'}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // Wipes the signature of an earlier row. Three rows write the same one to sub-index 1, and a
    // command that wrote nothing could pass on the old value.
    controller_.SetNumber(0x2005, row.sub, 0, 4);
    auto command = MakeCommand(row.id, {}, {});
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorOf(*command).GetErrorCode();
    EXPECT_EQ(controller_.Get(0x2005, row.sub), row.signature);
    DWORD after = 0;
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(handle_, &baud, &after, nullptr));
    EXPECT_EQ(after, timeout);

    // A refused write fails with the device's error and still puts the time-out back.
    controller_.Refuse(0x2005, row.sub, 0x08000020);
    auto failing = MakeCommand(row.id, {}, {});
    EXPECT_FALSE(Run(*failing));
    EXPECT_EQ(failing->GetStatus(), 2);
    EXPECT_NE(ErrorOf(*failing).GetErrorCode(), 0u);
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(handle_, &baud, &after, nullptr));
    // The time-out has to be put back on the failing way out too, or the next commands on this
    // handle would run with the one meant for the store.
    EXPECT_EQ(after, timeout);
    // Setting the object lifts the refusal, which the later rows on sub-index 1 need.
    controller_.Set(0x2005, row.sub, Bytes(4, 0));

    // Without a device manager the command is not run at all.
    auto alone = MakeCommand(row.id, {}, {});
    // These commands change the stack's time-out through the manager, so without one they are left
    // alone with status 0, not failed with status 2.
    EXPECT_FALSE(gateway_.ExecuteCommand(alone.get(), nullptr, nullptr, 0));
    EXPECT_EQ(alone->GetStatus(), 0);
  }
}

TEST_F(ServoGateway, ReadDeviceTypeAndRebootWaitOnAnAbsentDevice) {
  auto type = MakeCommand(0x30002, {}, {{u"deviceType", kTypeUInt32}});
  // The device type and the vendor id below are constants of the gateway, so they succeed with no
  // manager and no handle.
  EXPECT_TRUE(gateway_.ExecuteCommand(type.get(), nullptr, nullptr, 0));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*type, 0)), 0x00020192u);

  // The vendor id is the one the USB device list looks for in the maker's hardware ids.
  auto vendor = MakeCommand(0x30001, {}, {{u"vendorId", kTypeUInt32}});
  EXPECT_TRUE(gateway_.ExecuteCommand(vendor.get(), nullptr, nullptr, 0));
  EXPECT_EQ(vendor->GetStatus(), 1);
  char hex[16];
  // For 0x2F4A this prints "VID_2F4A&", which is nine characters, the length compared with the
  // start of the hardware ids below.
  std::snprintf(hex, sizeof hex, "VID_%04X&",
                static_cast<unsigned>(FromBytes<std::uint64_t>(GetReturnBytes(*vendor, 0))));
  const std::u16string wanted(hex, hex + std::strlen(hex));
  for (const std::u16string_view id : {kHardwareIdHid, kHardwareIdMcp}) EXPECT_EQ(id.substr(0, 9), wanted);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*vendor, 0)), 0x2F4Au);
  EXPECT_EQ(kUsbIdentification, std::u16string_view(u"0x00002F4A"));
  EXPECT_EQ(kUsbPhysicalLayers[1]->description, std::u16string_view(u"USB HID VID_2F4A&PID_1C01"));

  // A controller that never answers: the wait gives up after 8000 ms with the last read's error.
  controller_.Refuse(0x2003, 1, 0x06020000);
  const std::uint64_t since = clock_.Current();
  auto wait = MakeCommand(0x15, {}, {});
  EXPECT_FALSE(Run(*wait));
  EXPECT_EQ(wait->GetStatus(), 2);
  EXPECT_NE(ErrorOf(*wait).GetErrorCode(), 0u);
  // The difference is taken on the test's clock, which moves on while the gateway keeps trying.
  EXPECT_GE(static_cast<DWORD>(clock_.Current() - since), 8000u);
  // Gives the object a value again, so the same wait, now under its other id 0x30016, ends with
  // success.
  controller_.Set(0x2003, 1, {1});
  auto ready = MakeCommand(0x30016, {}, {});
  EXPECT_TRUE(Run(*ready));
}

TEST_F(ServoGateway, CloneKeepsSettingsWithItsOwnProducer) {
  // The parameter set has to be there before a setting can be added to it.
  gateway_.InitParameterSet();
  const WORD axis = 3;
  ASSERT_TRUE(gateway_.AddParameter(u"AxisId", &axis, 2, kTypeUInt16));
  ASSERT_TRUE(gateway_.SetParameterData(u"AxisId", &axis, 2, nullptr));
  std::unique_ptr<CGateway> clone(gateway_.Clone());
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(dynamic_cast<CGatewayServoToVantra*>(clone.get()), nullptr);
  WORD copied = 0;
  ASSERT_TRUE(clone->GetParameterData(u"AxisId", &copied, 2, nullptr));
  EXPECT_EQ(copied, 3);
  ASSERT_NE(clone->GetErrorHandling(), nullptr);
  // The clone needs error handling of its own. If it shared that of the source, the two gateways
  // would report through one object, and one would be left with a dead pointer when the other went
  // away.
  EXPECT_NE(clone->GetErrorHandling(), gateway_.GetErrorHandling());
  ASSERT_NE(clone->GetErrorHandling()->GetProducer(), nullptr);
  EXPECT_EQ(clone->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayServoToVantra"));
  EXPECT_EQ(clone->GetErrorHandling()->GetProducer()->GetLayerCode(), 4);
  // It reads the controller on its own.
  auto query = Servo(kVcsServoGetDisableState);
  // Run on the clone with the manager and handle of the fixture. The controller starts out
  // disabled, hence the 1.
  ASSERT_TRUE(clone->ExecuteCommand(query.get(), &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*query, 0)), 1u);
}

// The same road ending at the simulator's interpreter, which the interface layer starts on the
// named-pipe port.
TEST(ServoOnTheSimulator, ObjectAccessVersionAndStore) {
  InstallDeviceGateways();
  InstallVirtualDeviceGateways();
  korvel::testing::TempFolder temp;
  // The folder is given to the IPC interface further down, so its content has to be in place
  // before that interface is started.
  temp.Write("simulation/controller.sim", "0\n");
  CVirtualCommandSet_Manager manager(OwnerKeyOf(&temp));
  CErrorInfo error;
  ASSERT_TRUE(manager.InitVirtualDevice(u"SERVO", u"VANTRA", u"", u"", &error));
  auto stacks = std::make_unique<CProtocolStackManager>(OwnerKeyOf(&temp));
  ASSERT_TRUE(stacks->InitProtocolStack(kV2, nullptr));
  CInterfaceManager* interfaces = nullptr;
  // The IPC interface may not belong to the stack yet. It is added only when the first lookup
  // fails, and then looked up again.
  if (!stacks->GetInterfaceManager(kV2, u"IPC", &interfaces)) {
    ASSERT_TRUE(stacks->AddInterfaceToOpenStack(kV2, u"IPC", nullptr));
    ASSERT_TRUE(stacks->GetInterfaceManager(kV2, u"IPC", &interfaces));
  }
  auto* ipc = static_cast<CIpcInfoHandling*>(interfaces->GetDeviceInfoHandling(u"IPC"));
  ASSERT_NE(ipc, nullptr);
  // The folder and the program path must both be set before the interface is initialised again
  // below, which is when they are put to use.
  ipc->SetSimulationFolder(korvel::testing::Wide(temp.Path() + "/simulation/"));
  ipc->SetSimulatorPath(korvel::testing::Wide(SIMULATOR_CORE_PROGRAM));
  ASSERT_TRUE(stacks->ReinitProtocolStackInterface(kV2, u"IPC", nullptr));
  // The stack manager is handed over last, after all settings on its interface have been made
  // through the pointers taken from it.
  ASSERT_TRUE(manager.AddProtocolStackManager(u"SERVO", u"VANTRA", stacks.release()));
  const DWORD handle = manager.OpenDevice(u"SERVO", u"VANTRA", kV2, u"IPC", u"IPC0", &error);
  ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
  const auto run = [&](CCommandRoot& command) { return manager.ExecuteCommand(&command, handle, 0); };

  auto version =
      MakeCommand(0x21, {}, {{u"h", kTypeUInt16}, {u"s", kTypeUInt16}, {u"n", kTypeUInt16}, {u"v", kTypeUInt16}});
  ASSERT_TRUE(run(*version)) << std::hex << ErrorOf(*version).GetErrorCode();
  // Hardware version first, software version second, the same order as on the pseudo-terminal.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 0)), 0x0304u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, 1)), 0x0102u);

  auto set = Servo(kVcsServoSetObject);
  SetBytes(*set, 0, BytesOf(WORD{0x3000}));
  SetBytes(*set, 1, BytesOf(BYTE{0}));
  const Bytes value{0x90, 0x01};
  set->SetParameterData(2, value.data(), 2);
  SetBytes(*set, 3, BytesOf(DWORD{2}));
  ASSERT_TRUE(run(*set)) << std::hex << ErrorOf(*set).GetErrorCode();
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 2u);

  auto get = Servo(kVcsServoGetObject);
  SetBytes(*get, 0, BytesOf(WORD{0x3000}));
  SetBytes(*get, 1, BytesOf(BYTE{0}));
  SetBytes(*get, 2, BytesOf(DWORD{2}));
  ASSERT_TRUE(run(*get)) << std::hex << ErrorOf(*get).GetErrorCode();
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), value);

  // The statusword is read-only: the device's refusal comes up unchanged.
  SetBytes(*set, 0, BytesOf(WORD{0x2001}));
  EXPECT_FALSE(run(*set));
  EXPECT_EQ(set->GetStatus(), 2);
  EXPECT_EQ(ErrorOf(*set).GetErrorCode(), 0x06010002u);

  // A 4-byte object goes both ways in one expedited transfer each.
  const Bytes wide{0x78, 0x56, 0x34, 0x12};
  auto setWide = Servo(kVcsServoSetObject);
  SetBytes(*setWide, 0, BytesOf(WORD{0x3001}));
  SetBytes(*setWide, 1, BytesOf(BYTE{0}));
  setWide->SetParameterData(2, wide.data(), 4);
  SetBytes(*setWide, 3, BytesOf(DWORD{4}));
  ASSERT_TRUE(run(*setWide)) << std::hex << ErrorOf(*setWide).GetErrorCode();
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*setWide, 0)), 4u);
  // The read command is reused too, with its sub-index still 0.
  SetBytes(*get, 0, BytesOf(WORD{0x3001}));
  SetBytes(*get, 2, BytesOf(DWORD{4}));
  ASSERT_TRUE(run(*get)) << std::hex << ErrorOf(*get).GetErrorCode();
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), wide);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 4u);

  // 150 bytes asked of that object: a segmented read that delivers its 4, the rest of the data zero.
  SetBytes(*get, 2, BytesOf(DWORD{150}));
  ASSERT_TRUE(run(*get)) << std::hex << ErrorOf(*get).GetErrorCode();
  Bytes padded = wide;
  padded.resize(150, 0);
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), padded);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 4u);
  // The simulated controller takes no segmented write: its refusal comes up unchanged and nothing was
  // written.
  const Bytes long150 = Bytes(150, 0x5A);
  // The write that has just succeeded is repeated with 150 bytes, so the transfer kind is the one
  // thing that can make it fail.
  setWide->SetParameterData(2, long150.data(), 150);
  SetBytes(*setWide, 3, BytesOf(DWORD{150}));
  EXPECT_FALSE(run(*setWide));
  EXPECT_EQ(setWide->GetStatus(), 2);
  EXPECT_EQ(ErrorOf(*setWide).GetErrorCode(), kDeviceIllegalCommand);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*setWide, 0)), 0u);
  // Its refusal leaves it expecting segments: the next request is answered short and not carried out,
  // and the one after that finds the object unchanged.
  SetBytes(*get, 2, BytesOf(DWORD{4}));
  // This failure is expected and necessary: it brings the simulated controller back in step.
  // Without it the read below would be the one that gets the short answer.
  EXPECT_FALSE(run(*get));
  ASSERT_TRUE(run(*get)) << std::hex << ErrorOf(*get).GetErrorCode();
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), wide);

  // Accepted without a disable before it, since nothing in this test has enabled the power stage.
  auto save = Servo(kVcsServoSaveParameters);
  EXPECT_TRUE(run(*save)) << std::hex << ErrorOf(*save).GetErrorCode();
  EXPECT_TRUE(manager.CloseAllDevices(nullptr));
}

}  // namespace
