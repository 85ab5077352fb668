// The DRIVE 2 gateway's device services on the real road: device command set manager, Lirak2 device
// gateway, serial V2 stack, a pseudo-terminal and a Lirak2 controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "common/MessageDialog.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/lirak2_controller/Lirak2Device.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::system::ManualClock;
using namespace korvel::testing;

namespace {

using Param = korvel::testing::CommandParam;

// Sends commands through the DRIVE 2 gateway to an emulated controller and compares three things:
// the command's result with its status, error and returns, the requests on the wire, and the
// objects left in device_. A test prepares objects with Set or SetNumber, notes RequestCount() as
// before, calls Run, and looks at the later requests through Journal, Writes or Trace. The device
// and the request log live through a whole test, so tables set up their objects row by row and
// count only from before on. Calls to ExecuteCommand with null pointers check what happens without
// a device manager.
std::uint32_t ErrorCodeOf(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error.GetErrorCode();
}

// The typed braces choose how many bytes each parameter gets: 2 for the index, 1 for the
// sub-index, 4 for the count. The count goes in unchecked, so the same builder serves the tests
// with impossible counts.
std::unique_ptr<CCommand_VCS> GetObjectCommand(WORD index, BYTE sub, DWORD count) {
  auto get = MakeCommand(
      0x10001, {{u"objectIndex", kTypeUInt16}, {u"objectSubIndex", kTypeUInt8}, {u"nbOfBytesToRead", kTypeUInt32}},
      {{u"data", kTypeOctets}, {u"nbOfBytesRead", kTypeUInt32}});
  SetBytes(*get, 0, BytesOf(WORD{index}));
  SetBytes(*get, 1, BytesOf(BYTE{sub}));
  SetBytes(*get, 2, BytesOf(DWORD{count}));
  return get;
}

// The data length and count are independent on purpose: {9, 8} with a count of 6 asks the gateway
// to write six bytes from two.
std::unique_ptr<CCommand_VCS> SetObjectCommand(WORD index, BYTE sub, const Bytes& data, DWORD count) {
  auto set = MakeCommand(0x10002,
                         {{u"objectIndex", kTypeUInt16},
                          {u"objectSubIndex", kTypeUInt8},
                          {u"data", kTypeOctets},
                          {u"nbOfBytesToWrite", kTypeUInt32}},
                         {{u"nbOfBytesWritten", kTypeUInt32}});
  SetBytes(*set, 0, BytesOf(WORD{index}));
  SetBytes(*set, 1, BytesOf(BYTE{sub}));
  set->SetParameterData(2, data.data(), static_cast<std::uint32_t>(data.size()));
  SetBytes(*set, 3, BytesOf(DWORD{count}));
  return set;
}

// Each test starts with a fresh device and an empty script, because googletest builds a new
// fixture per test. Between the rows of a table inside one test nothing is reset unless the loop
// does it.
class Drive2Gateway : public korvel::testing::GatewayOnV2Terminal<CGatewayDrive2ToLirak2> {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_TRUE(OpenRoad(u"LIRAK2", [this](const V2Message& request) { return device_.Answer(request); }));
  }
  // (opcode, index, sub-index) of the object requests since request `before`.
  std::vector<std::tuple<int, int, int>> Journal(std::size_t before) const {
    // 0x10 and 0x12 open reads, 0x11 and 0x13 open writes, the first of each pair for objects of
    // up to 4 bytes. Other opcodes, such as the node reset, do not appear here. Tests of long
    // transfers compare the first entry rather than the whole list.
    return korvel::testing::ObjectRequests(peer_.Requests(), before, {0x10, 0x11, 0x12, 0x13}, 0);
  }

  // (index, sub-index, value) of the expedited writes since request `before`.
  std::vector<std::tuple<int, int, std::uint32_t>> Writes(std::size_t before) const {
    const std::vector<V2Message> all = peer_.Requests();
    std::vector<std::tuple<int, int, std::uint32_t>> writes;
    for (std::size_t i = before; i < all.size(); ++i) {
      const Bytes& d = all[i].data;
      // Longer writes use opcode 0x13 and are left out, so tests of them look at the object in
      // device_. The length check makes sure that d[7] exists.
      if (all[i].opCode != 0x11 || d.size() < 8) continue;
      // The value stands in bytes 4 to 7, lowest first: 0F 01 00 00 gives 0x010F. The top byte is
      // made unsigned before the shift, because as an int a byte of 0x80 or more would be shifted
      // into the sign bit.
      const std::uint32_t value = d[4] | (d[5] << 8) | (d[6] << 16) | (std::uint32_t{d[7]} << 24);
      writes.emplace_back(d[0] | (d[1] << 8), d[2], value);
    }
    return writes;
  }

  // Every object request since request `before`: (opcode, index, sub-index, value written or 0).
  std::vector<std::tuple<int, int, int, std::uint32_t>> Trace(std::size_t before) const {
    // Unlike Writes this keeps reads in their place, so it can prove that a word was read before
    // it was written back, or that nothing was read at all.
    const std::vector<V2Message> all = peer_.Requests();
    std::vector<std::tuple<int, int, int, std::uint32_t>> trace;
    for (std::size_t i = before; i < all.size(); ++i) {
      const Bytes& d = all[i].data;
      const int op = all[i].opCode;
      if (op < 0x10 || op > 0x13 || d.size() < 3) continue;
      // Just an expedited write has a value to show. Reads and longer writes give 0, so in an
      // expected trace the 0 behind a read says nothing about what the device answered.
      const std::uint32_t value =
          op == 0x11 && d.size() >= 8 ? d[4] | (d[5] << 8) | (d[6] << 16) | (std::uint32_t{d[7]} << 24) : 0;
      trace.emplace_back(op, d[0] | (d[1] << 8), d[2], value);
    }
    return trace;
  }

  // Both the callback and the test bodies use this object. It acts as a controller does: a
  // controlword written through the gateway changes the statusword a later read sees, unless the
  // script switches that off.
  Lirak2Device device_;
};

TEST_F(Drive2Gateway, ObjectsOfEveryTransferShapeRoundTrip) {
  struct Row {
    DWORD size;
    int readOp, writeOp;
  };
  // The sizes stand on both sides of the limit of 4 bytes: 2 and 4 go in one request with 0x10 and
  // 0x11, while 5 and 150 need the segmented opcodes.
  const Row rows[] = {{2, 0x10, 0x11}, {4, 0x10, 0x11}, {5, 0x12, 0x13}, {150, 0x12, 0x13}};
  WORD index = 0x3000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    // Each row gets an object of its own, 0x3001 to 0x3004, so no size is left over from the row
    // before.
    ++index;
    device_.Set(index, 0, Pattern(row.size, 5, 2));
    std::size_t before = RequestCount();
    auto get = GetObjectCommand(index, 0, row.size);
    ASSERT_TRUE(Run(*get)) << std::hex << ErrorCodeOf(*get);
    EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), Pattern(row.size, 5, 2));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), row.size);
    ASSERT_FALSE(Journal(before).empty());
    EXPECT_EQ(Journal(before).front(), std::make_tuple(row.readOp, int{index}, 0));

    before = RequestCount();
    // The written pattern differs from the one stored for the read, so a write that never arrives
    // cannot pass.
    auto set = SetObjectCommand(index, 0, Pattern(row.size, 5, 7), row.size);
    ASSERT_TRUE(Run(*set)) << std::hex << ErrorCodeOf(*set);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), row.size);
    EXPECT_EQ(device_.Get(index, 0), Pattern(row.size, 5, 7));
    ASSERT_FALSE(Journal(before).empty());
    EXPECT_EQ(Journal(before).front(), std::make_tuple(row.writeOp, int{index}, 0));
  }

  // Fewer bytes delivered than asked: the data keeps the asked length with a zero tail.
  device_.Set(0x3010, 0, {1, 2, 3, 4, 5, 6});
  auto get = GetObjectCommand(0x3010, 0, 8);
  ASSERT_TRUE(Run(*get));
  // Asked for 8, the device gives 6: the return is 8 bytes long and ends in two zeros, and the
  // second return says 6. The count is the only way to tell padding from zeros the device sent.
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 6u);
  // Short data is written padded with zeros.
  auto set = SetObjectCommand(0x3010, 0, {9, 8}, 6);
  ASSERT_TRUE(Run(*set));
  // The count of 6 decides the length of the write, not the two bytes of data.
  EXPECT_EQ(device_.Get(0x3010, 0), (Bytes{9, 8, 0, 0, 0, 0}));
}

TEST_F(Drive2Gateway, HostileCountsFailWithoutTouchingTheDevice) {
  // The largest DWORD and the first value above the limit: one would show arithmetic that wraps,
  // the other a comparison that is off by one.
  for (const DWORD count : {0xFFFFFFFFu, kMaxValueLength + 1}) {
    SCOPED_TRACE(count);
    const std::size_t before = RequestCount();
    auto get = GetObjectCommand(0x3000, 0, count);
    // One byte of data with a huge count: the refusal has to come from the count, before any
    // padding to that length.
    auto set = SetObjectCommand(0x3000, 0, {1}, count);
    EXPECT_FALSE(Run(*get));
    EXPECT_FALSE(Run(*set));
    // The casts give both pointers the same type, which the braced list needs.
    for (const CCommandRoot* command : {static_cast<CCommandRoot*>(get.get()), static_cast<CCommandRoot*>(set.get())}) {
      EXPECT_EQ(command->GetStatus(), 2);
      EXPECT_EQ(ErrorCodeOf(*command), kErrorBadParameter);
    }
    // A refused read leaves the data empty and not filled to the asked length, unlike a read that
    // merely came up short.
    EXPECT_TRUE(ToBytes(GetReturnBytes(*get, 0)).empty());
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 0u);
    EXPECT_EQ(RequestCount(), before);
  }
}

TEST_F(Drive2Gateway, StoreAndRestoreRunTheSequenceOfTheirId) {
  // On DRIVE 2 0x10003 restores and 0x10004 stores.
  struct Row {
    std::uint32_t id;
    WORD index;
    BYTE sub;
    const char* signature;
  };
  const Row rows[] = {{0x30, 0x1010, 1, "save"},   {0x10004, 0x1010, 1, "save"}, {0x30014, 0x1010, 1, "save"},
                      {0x31, 0x1011, 1, "load"},   {0x10003, 0x1011, 1, "load"}, {0x32, 0x1011, 4, "load"},
                      {0x10005, 0x1011, 4, "load"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // Several ids write the same object, 0x1010/1 for three of them. Zeroing it first keeps the
    // signature of an earlier row from passing for this one's.
    device_.SetNumber(row.index, row.sub, 0, 4);
    auto command = MakeCommand(row.id, {}, {});
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    // Exactly the four characters in string order, without the terminating null; for "save" that
    // is 73 61 76 65.
    EXPECT_EQ(device_.Get(row.index, row.sub), Bytes(row.signature, row.signature + 4));
    // Without a device manager nothing is sent and the command fails.
    auto alone = MakeCommand(row.id, {}, {});
    const std::size_t before = RequestCount();
    // Run goes through the device manager; this call reaches the gateway directly with null in its
    // place. The request count proves that the command fails before it sends anything.
    EXPECT_FALSE(gateway_.ExecuteCommand(alone.get(), nullptr, nullptr, 0));
    EXPECT_EQ(alone->GetStatus(), 2);
    EXPECT_EQ(RequestCount(), before);
  }
}

TEST_F(Drive2Gateway, IdentificationAndVersionReads) {
  // The sub-index shows in both halves of the value: 2 gives 0x22220002. A read of the wrong
  // sub-index, or one that loses a half, is visible at once.
  for (BYTE sub = 1; sub <= 4; ++sub) device_.SetNumber(0x1018, sub, 0x11110000u * sub + sub, 4);
  for (BYTE sub = 1; sub <= 5; ++sub) device_.SetNumber(0x2003, sub, 0x0101u * sub, 2);
  device_.SetNumber(0x1000, 0, 0x00020192, 4);
  device_.SetNumber(0x2000, 0, 5, 1);
  struct Row {
    std::uint32_t id;
    std::uint32_t type;
    std::tuple<int, int, int> read;
    std::uint64_t value;
  };
  // Two ids may read the same object, as 0x22 and 0x30002 do. The last row is 8 bytes wide and
  // therefore opens with the segmented opcode 0x12; its object is not set above, so the value is
  // one the device starts with.
  const Row rows[] = {
      {0x22, kTypeUInt32, {0x10, 0x1000, 0}, 0x00020192},
      {0x30001, kTypeUInt32, {0x10, 0x1018, 1}, 0x11110001},
      {0x30002, kTypeUInt32, {0x10, 0x1000, 0}, 0x00020192},
      {0x30004, kTypeUInt32, {0x10, 0x1018, 2}, 0x22220002},
      {0x30005, kTypeUInt32, {0x10, 0x1018, 3}, 0x33330003},
      {0x30006, kTypeUInt32, {0x10, 0x1018, 4}, 0x44440004},
      {0x30010, kTypeUInt32, {0x10, 0x2000, 0}, 5},
      {0x200220, kTypeUInt16, {0x10, 0x2003, 5}, 0x0505},
      {0x200221, kTypeUInt64, {0x12, 0x2004, 0}, 0x1122334455667788ull},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    auto command = MakeCommand(row.id, {}, {{u"value", row.type}});
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.value);
    ASSERT_FALSE(Journal(before).empty());
    EXPECT_EQ(Journal(before).front(), row.read);
  }

  auto version =
      MakeCommand(0x21, {}, {{u"h", kTypeUInt16}, {u"s", kTypeUInt16}, {u"n", kTypeUInt16}, {u"v", kTypeUInt16}});
  std::size_t before = RequestCount();
  ASSERT_TRUE(Run(*version));
  // Sub-index 2 is read before 1, and the returns keep that order, so the first return is 0x0202
  // and the second 0x0101. The order matters when a read fails, since the returns before it keep
  // their values.
  EXPECT_EQ(Journal(before), (std::vector<std::tuple<int, int, int>>{
                                 {0x10, 0x2003, 2}, {0x10, 0x2003, 1}, {0x10, 0x2003, 3}, {0x10, 0x2003, 4}}));
  const WORD expected[] = {0x0202, 0x0101, 0x0303, 0x0404};
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*version, i)), expected[i]);

  // WriteNodeId takes the low byte.
  auto write = MakeCommand(0x30011, {{u"nodeId", kTypeUInt32}}, {});
  // 0x105 does not fit the one-byte object: the write succeeds all the same and leaves 0x05.
  SetBytes(*write, 0, BytesOf(DWORD{0x105}));
  ASSERT_TRUE(Run(*write)) << std::hex << ErrorCodeOf(*write);
  EXPECT_EQ(device_.Get(0x2000, 0), Bytes{0x05});

  auto name = MakeCommand(0x30003, {}, {{u"deviceName", kTypeText}});
  ASSERT_TRUE(Run(*name));
  const Bytes text = ToBytes(GetReturnBytes(*name, 0));
  // The return is raw bytes of 16-bit characters, so the byte length is divided by the size of one
  // character before the string is built.
  EXPECT_EQ(CStdStr<WCHAR>(reinterpret_cast<const WCHAR*>(text.data()), text.size() / sizeof(WCHAR)),
            CStdStr<WCHAR>(u"LIRAK2 50/5"));
}

TEST_F(Drive2Gateway, ResetSendsTheNodeResetAndWaitsWhenAsked) {
  // The controller is away for a few requests after the reset; the wait reads until it answers.
  Lirak2Device::Script script;
  script.awayAfterReset = 3;
  device_.SetScript(script);
  struct Row {
    std::uint32_t id;
    // Valid as a member because rows is built from nested braces, which keep the array behind each
    // list alive as long as rows itself. A Row copied to somewhere that outlives rows would point
    // at a dead array.
    std::initializer_list<Param> parameters;
    std::uint32_t waitIndex;  // position of waitForReboot
    bool wait;
  };
  // The flag stands at position 0 for 0x10 and at position 1 for 0x30015, where broadcast comes
  // first. The last row repeats 0x10 without the wait, so the flag alone makes the difference.
  const Row rows[] = {{0x10, {{u"waitForReboot", kTypeBool}}, 0, true},
                      {0x30015, {{u"broadcast", kTypeBool}, {u"waitForReboot", kTypeBool}}, 1, true},
                      {0x10, {{u"waitForReboot", kTypeBool}}, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << " " << row.wait);
    auto reset = MakeCommand(row.id, row.parameters, {});
    SetBytes(*reset, row.waitIndex, BytesOf(static_cast<DWORD>(row.wait ? 1 : 0)));
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*reset)) << std::hex << ErrorCodeOf(*reset);
    const std::vector<V2Message> requests = peer_.Requests();
    ASSERT_GT(requests.size(), before);
    // The reset must be the first request: a read sent before it would be answered by the
    // controller that is about to restart.
    EXPECT_EQ(requests[before].opCode, 0x0E);
    // The wait shows on the wire as reads with opcode 0x10 after the reset. Without the flag none
    // may appear, and the command ends while the controller is still away.
    const bool waited = std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                    [](const V2Message& r) { return r.opCode == 0x10; });
    EXPECT_EQ(waited, row.wait);
    // Let the controller come back before the next row.
    auto ready = MakeCommand(0x30016, {}, {});
    // 0x30016 reads until the controller answers. After a row that did not wait, this is what uses
    // up the requests the controller stays away for.
    EXPECT_TRUE(Run(*ready));
  }
}

TEST_F(Drive2Gateway, CommandsItDoesNotCarryAreLeftAlone) {
  // Status 0 means the gateway did not take the command, which is different from the 2 of a
  // command it took and failed. A caller can therefore offer the command elsewhere.
  for (const std::uint32_t id : {0x16u, 0x10014u, 0x30017u, 0x200180u, 0x2001A0u, 0x20040u}) {
    SCOPED_TRACE(id);
    auto command = MakeCommand(id, {}, {{u"value", kTypeUInt32}});
    const std::size_t before = RequestCount();
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(command->GetStatus(), 0);
    EXPECT_EQ(RequestCount(), before);
  }
  // The clone comes back as a raw pointer that the caller owns. Its errors must name the derived
  // gateway as their producer, which a copy made as the base class would not do.
  std::unique_ptr<CGateway> clone(gateway_.Clone());
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone->GetErrorHandling()->GetProducer(), nullptr);
  EXPECT_EQ(clone->GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayDrive2ToLirak2"));
}

TEST_F(Drive2Gateway, StateSequencesWriteTheControlwordsOfTheirStartingState) {
  // Every write is followed by a read of the statusword: the wait for the state it leads to.
  using Journal3 = std::vector<std::tuple<int, int, int>>;
  struct Row {
    std::uint32_t id;
    std::uint16_t statusword;
    std::vector<std::uint32_t> controlwords;
    bool result;
    std::uint16_t finalStatusword;
  };
  // The number of controlwords depends on the start. From 0x0240 enabling takes 0x06, 0x0F and
  // 0x010F, from 0x0221 the last two, from 0x0223 or 0x0207 just 0x010F, and from 0x0227 none.
  // Disabling from the fault 0x0208 succeeds without a write, while enabling from it fails. Quick
  // stop writes only from 0x0227; from 0x0240 and 0x0223 it succeeds and does nothing.
  const Row rows[] = {
      // SetEnableState
      {0x200177, 0x0240, {0x06, 0x0F, 0x010F}, true, 0x0227},
      {0x200177, 0x0221, {0x0F, 0x010F}, true, 0x0227},
      {0x200177, 0x0223, {0x010F}, true, 0x0227},
      {0x200177, 0x0207, {0x010F}, true, 0x0227},
      {0x200177, 0x0227, {}, true, 0x0227},
      {0x200177, 0x0208, {}, false, 0x0208},
      {0x200177, 0x020F, {}, false, 0x020F},
      {0x200177, 0x0200, {}, false, 0x0200},
      // SetDisableState and GotoSafeState
      {0x200176, 0x0227, {0x0000}, true, 0x0240},
      {0x200176, 0x0207, {0x0000}, true, 0x0240},
      {0x14, 0x0223, {0x0000}, true, 0x0240},
      {0x200176, 0x0208, {}, true, 0x0208},
      {0x14, 0x0240, {}, true, 0x0240},
      {0x200176, 0x020F, {}, false, 0x020F},
      // SetQuickStopState: no wait after its write
      {0x200179, 0x0227, {0x0002}, true, 0x0207},
      {0x200179, 0x0240, {}, true, 0x0240},
      {0x200179, 0x0223, {}, true, 0x0223},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << " from " << row.statusword);
    device_.SetNumber(0x6041, 0, row.statusword, 2);
    auto command = MakeCommand(row.id, {}, {});
    const std::size_t before = RequestCount();
    EXPECT_EQ(Run(*command), row.result) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(command->GetStatus(), row.result ? 1 : 2);
    // No access failed here, the state just has no way on. The command therefore fails with status
    // 2 and an error code of 0, and a caller cannot rely on the code alone.
    if (!row.result) {
      EXPECT_EQ(ErrorCodeOf(*command), 0u);
    }

    // One read finds the starting state, then each controlword adds a write and a read. From
    // 0x0240 that makes 1 + 3 * 2 = 7 requests. One read per wait is enough because the device
    // changes state at once; a second one would mean that the wait looked too often.
    Journal3 expected{{0x10, 0x6041, 0}};
    for (std::size_t i = 0; i < row.controlwords.size(); ++i) {
      expected.emplace_back(0x11, 0x6040, 0);
      if (row.id != 0x200179) expected.emplace_back(0x10, 0x6041, 0);
    }
    EXPECT_EQ(Journal(before), expected);
    // Only the values are compared, since the journal above has already fixed the object and order
    // of every write.
    std::vector<std::uint32_t> written;
    for (const auto& [index, sub, value] : Writes(before)) written.push_back(value);
    EXPECT_EQ(written, row.controlwords);
    EXPECT_EQ(device_.Number(0x6041, 0), row.finalStatusword);
  }
}

TEST_F(Drive2Gateway, AStateThatNeverComesEndsTheEnableWithATimeOut) {
  Lirak2Device::Script script;
  // The device accepts the controlword but its statusword stays at 0x0240, so the wait for the
  // next state can end in no other way than by time.
  script.followControlword = false;
  device_.SetScript(script);
  // The clock moves on by itself in steps of 500, so the whole time-out passes without real
  // waiting and in the same number of looks every time.
  ManualClock clock{0, ManualClock::Stepping{500}};
  gateway_.SetWaitClock(&clock);
  device_.SetNumber(0x6041, 0, 0x0240, 2);
  auto enable = MakeCommand(0x200177, {}, {});
  const std::size_t before = RequestCount();
  EXPECT_FALSE(Run(*enable));
  // The clock is a local of this test and the gateway holds a pointer to it, so the pointer is
  // taken back before anything else happens.
  gateway_.SetWaitClock(nullptr);
  EXPECT_EQ(enable->GetStatus(), 2);
  EXPECT_EQ(ErrorCodeOf(*enable), kErrorCommandTimeout);
  // The first write's wait ran out: nothing more was sent after it.
  EXPECT_EQ(Writes(before), (std::vector<std::tuple<int, int, std::uint32_t>>{{0x6040, 0, 0x06}}));
  // Proves that the command gave up because the time was used up, and not after the first look
  // that showed the old state.
  EXPECT_GE(static_cast<DWORD>(clock.Current()), CGatewayVCStoLirak2::kStateTimeoutMs);
}

TEST_F(Drive2Gateway, StateQueriesDecodeTheStatusword) {
  // The order of the ids is the order of the answers in each row.
  const std::uint32_t ids[] = {0x200171, 0x200172, 0x200173, 0x200175};  // disabled, enabled, fault, quick stop
  struct Row {
    std::uint16_t statusword;
    std::array<bool, 4> answers;
  };
  // 0x0207 and 0x0227 differ in bit 5 alone: it separates quick stop from enabled, but 0x0240 and
  // 0x0260 both count as disabled. 0x020F has the fault bit set and still answers false to all
  // four, and so does 0x0221, which is neither disabled nor enabled.
  const Row rows[] = {
      {0x0240, {true, false, false, false}}, {0x0260, {true, false, false, false}},  // bit 5 ignored there
      {0x0227, {false, true, false, false}}, {0x0208, {false, false, true, false}},
      {0x0228, {false, false, true, false}}, {0x020F, {false, false, false, false}},  // fault reaction
      {0x0207, {false, false, false, true}}, {0x0221, {false, false, false, false}},
  };
  for (const Row& row : rows) {
    device_.SetNumber(0x6041, 0, row.statusword, 2);
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(::testing::Message() << std::hex << ids[i] << " at " << row.statusword);
      auto query = MakeCommand(ids[i], {}, {{u"state", kTypeBool}});
      const std::size_t before = RequestCount();
      ASSERT_TRUE(Run(*query)) << std::hex << ErrorCodeOf(*query);
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*query, 0)), row.answers[i] ? 1u : 0u);
      // One read per query: each answer comes from a single look at the statusword.
      EXPECT_EQ(Journal(before), (std::vector<std::tuple<int, int, int>>{{0x10, 0x6041, 0}}));
    }
  }
  // A query that could not read still answers its Bool, false.
  device_.SetNumber(0x6041, 0, 0x0240, 2);
  auto alone = MakeCommand(0x200171, {}, {{u"state", kTypeBool}});
  // The device stands at 0x0240, where a query that reads would answer true. The false below can
  // therefore only come from the query that had no manager to read through.
  EXPECT_FALSE(gateway_.ExecuteCommand(alone.get(), nullptr, nullptr, 0));
  EXPECT_EQ(alone->GetStatus(), 2);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*alone, 0)), 0u);
  EXPECT_GT(alone->GetReturnParameterLength(0), 0u);
}

TEST_F(Drive2Gateway, ErrorHistoryAndOperationMode) {
  device_.SetNumber(0x1003, 0, 2, 1);
  device_.SetNumber(0x1003, 1, 0x00005530, 4);
  device_.SetNumber(0x1003, 2, 0x00008110, 4);
  device_.SetNumber(0x6060, 0, 1, 1);
  // The display object holds another mode than 0x6060, so a getter that reads the wrong one of the
  // two returns 1 and is found out.
  device_.SetNumber(0x6061, 0, 0xFA, 1);  // -6

  auto count = MakeCommand(0x12, {}, {{u"nbOfDeviceError", kTypeUInt8}});
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(ToBytes(GetReturnBytes(*count, 0)), Bytes{2});
  for (const auto& [entry, code] : {std::pair<BYTE, std::uint32_t>{1, 0x5530}, {2, 0x8110}}) {
    auto read = MakeCommand(0x13, {{u"errorNumber", kTypeUInt8}}, {{u"deviceErrorCode", kTypeUInt32}});
    SetBytes(*read, 0, BytesOf(BYTE{entry}));
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*read)) << std::hex << ErrorCodeOf(*read);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 0)), code);
    EXPECT_EQ(Journal(before), (std::vector<std::tuple<int, int, int>>{{0x10, 0x1003, entry}}));
  }
  // An entry the device does not have: the device's own code passes through, the code returned is 0.
  auto missing = MakeCommand(0x13, {{u"errorNumber", kTypeUInt8}}, {{u"deviceErrorCode", kTypeUInt32}});
  SetBytes(*missing, 0, BytesOf(BYTE{9}));
  EXPECT_FALSE(Run(*missing));
  EXPECT_EQ(ErrorCodeOf(*missing), 0x06020000u);
  // Four bytes and not an empty return: the width of the declared type stays even when the read
  // failed.
  EXPECT_EQ(ToBytes(GetReturnBytes(*missing, 0)), (Bytes{0, 0, 0, 0}));

  // ClearDeviceErrors only resets the fault; ClearFault also empties the history.
  using Writes3 = std::vector<std::tuple<int, int, std::uint32_t>>;
  device_.SetNumber(0x6041, 0, 0x0208, 2);
  std::size_t before = RequestCount();
  auto reset = MakeCommand(0x11, {}, {});
  ASSERT_TRUE(Run(*reset));
  EXPECT_EQ(Writes(before), (Writes3{{0x6040, 0, 0x80}}));
  EXPECT_EQ(device_.Number(0x6041, 0), 0x0240u);
  // The fault is gone but both history entries are still counted; this is the difference from
  // 0x200170 below.
  EXPECT_EQ(device_.Number(0x1003, 0), 2u);

  device_.SetNumber(0x6041, 0, 0x0208, 2);
  before = RequestCount();
  auto clear = MakeCommand(0x200170, {}, {});
  ASSERT_TRUE(Run(*clear));
  // The fault is reset first, then a 0 goes to the counter of the history, which empties it.
  EXPECT_EQ(Writes(before), (Writes3{{0x6040, 0, 0x80}, {0x1003, 0, 0}}));
  ASSERT_TRUE(Run(*count));
  EXPECT_EQ(ToBytes(GetReturnBytes(*count, 0)), Bytes{0});

  // The operation mode is written to 0x6060 and read from its display 0x6061, signed.
  auto setMode = MakeCommand(0x200178, {{u"mode", kTypeInt8}}, {});
  SetBytes(*setMode, 0, BytesOf(std::int8_t{-1}));
  before = RequestCount();
  ASSERT_TRUE(Run(*setMode));
  // -1 goes out as the single byte 0xFF. A value widened with its sign would appear here as
  // 0xFFFFFFFF.
  EXPECT_EQ(Writes(before), (Writes3{{0x6060, 0, 0xFF}}));
  auto getMode = MakeCommand(0x200174, {}, {{u"mode", kTypeInt8}});
  before = RequestCount();
  ASSERT_TRUE(Run(*getMode));
  // The one returned byte 0xFA reads as 250 when it is widened without a sign; the cast back to 8
  // bits makes it -6.
  EXPECT_EQ(static_cast<std::int8_t>(FromBytes<std::uint64_t>(GetReturnBytes(*getMode, 0))), -6);
  EXPECT_EQ(Journal(before), (std::vector<std::tuple<int, int, int>>{{0x10, 0x6061, 0}}));
}

// The position in a list of these is at once the parameter index, the return index and the place
// in the order on the wire. The width is in bytes.
struct ConfigObject {
  WORD index;
  BYTE sub;
  BYTE width;
};

// Gives an unsigned type even for objects that hold signed numbers, which is enough where tests
// compare bit patterns. Widths other than 1 and 2 count as 4.
std::uint32_t TypeOfWidth(BYTE width) { return width == 1 ? kTypeUInt8 : width == 2 ? kTypeUInt16 : kTypeUInt32; }

TEST_F(Drive2Gateway, ConfigurationCommandsWriteAndReadTheirObjectsInOrder) {
  struct Row {
    std::uint32_t setId, getId;
    std::vector<ConfigObject> objects;
  };
  const std::vector<ConfigObject> scaling{
      {0x2300, 2, 2}, {0x2300, 3, 2}, {0x2300, 4, 1}, {0x607F, 0, 4}, {0x60C5, 0, 4}};
  // The object order is part of what is checked and is not always ascending: 0x200036 ends with
  // 0x6410/5 and then 0x6410/3. It decides which objects are already written when a later one is
  // refused.
  const Row rows[] = {
      {0x200001, 0x200002, {{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}}},
      {0x200003, 0x200004, {{0x60FB, 4, 2}, {0x60FB, 5, 2}}},
      {0x200010, 0x200011, {{0x60F9, 1, 2}, {0x60F9, 2, 2}}},
      {0x200012, 0x200013, {{0x60F9, 4, 2}, {0x60F9, 5, 2}}},
      {0x200015, 0x200016, {{0x60F6, 1, 2}, {0x60F6, 2, 2}}},
      {0x200020, 0x200021, {{0x6065, 0, 4}}},
      {0x200022, 0x200023, {{0x607F, 0, 4}}},
      {0x200024, 0x200025, {{0x60C5, 0, 4}}},
      {0x200028, 0x200029, {{0x608C, 0, 1}, {0x608B, 0, 1}}},
      {0x200031, 0x200030, {{0x6402, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}}},
      {0x200032, 0x200033, {{0x6402, 0, 2}}},
      {0x200034, 0x200035, {{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}}},
      {0x200036, 0x200037, {{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}, {0x6410, 3, 1}}},
      {0x200040, 0x200041, {{0x2210, 1, 2}, {0x2210, 2, 2}}},
      {0x200042, 0x200043, {{0x2210, 2, 2}}},
      {0x200150, 0x200151, scaling},
      {0x200160, 0x200161, scaling},
  };
  int seed = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.setId);
    // The objects are created here with their exact width and the value 0, so the values checked
    // later must come from the set command.
    for (const ConfigObject& o : row.objects) device_.SetNumber(o.index, o.sub, 0, o.width);
    auto set = MakeCommand(row.setId, {}, {});
    auto get = MakeCommand(row.getId, {}, {});
    std::vector<std::tuple<int, int, std::uint32_t>> writes;
    std::vector<std::tuple<int, int, int>> reads;
    std::vector<std::uint32_t> values;
    for (std::uint32_t i = 0; i < row.objects.size(); ++i) {
      const ConfigObject& o = row.objects[i];
      set->AddParameter(i, u"p", TypeOfWidth(o.width));
      get->AddReturnParameter(i, u"r", TypeOfWidth(o.width));
      // Values that fill the object's width, so a narrowed transfer shows.
      const std::uint32_t value = o.width == 1   ? 0x80u + ++seed
                                  : o.width == 2 ? 0x8100u + ++seed
                                                 : 0x81020300u + ++seed;
      set->SetParameterData(i, &value, o.width);
      values.push_back(value);
      writes.emplace_back(o.index, o.sub, value);
      reads.emplace_back(0x10, o.index, o.sub);
    }
    std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*set)) << std::hex << ErrorCodeOf(*set);
    EXPECT_EQ(Writes(before), writes);
    before = RequestCount();
    ASSERT_TRUE(Run(*get)) << std::hex << ErrorCodeOf(*get);
    // The getter runs against what the setter has just written, so each pair has to agree on the
    // objects, their order and their widths.
    EXPECT_EQ(Journal(before), reads);
    for (std::uint32_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, i)), values[i]) << i;
      EXPECT_EQ(get->GetReturnParameterLength(i), row.objects[i].width) << i;
    }
  }

  // The step direction input and the master encoder share their objects.
  auto masterGet = MakeCommand(0x200151, {}, {});
  for (std::uint32_t i = 0; i < scaling.size(); ++i)
    masterGet->AddReturnParameter(i, u"r", TypeOfWidth(scaling[i].width));
  ASSERT_TRUE(Run(*masterGet));
  // The last table row wrote these objects through 0x200160. Reading them through 0x200151 shows
  // its values, so configuring one of the two inputs also changes the other.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*masterGet, 0)), device_.Number(0x2300, 2));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*masterGet, 4)), device_.Number(0x60C5, 0));
}

TEST_F(Drive2Gateway, AConfigurationListStopsAtItsFirstRefusal) {
  // No 0x6410/1 on this drive: the motor type before it stays written, nothing after it is touched, and
  // a getter returns zero for what it did not read.
  device_.SetNumber(0x6402, 0, 1, 2);
  device_.SetNumber(0x6410, 2, 7, 2);
  device_.SetNumber(0x6410, 3, 7, 1);
  // Sub-index 1 of 0x6410 is deliberately not created. The objects behind it hold 7, a value the
  // command does not write, so a write that went too far would show.
  device_.SetNumber(0x6410, 5, 7, 2);
  auto set = MakeCommand(0x200031, {}, {});
  const std::uint32_t widths[] = {2, 2, 2, 1, 2};
  auto get = MakeCommand(0x200030, {}, {});
  for (std::uint32_t i = 0; i < 5; ++i) {
    set->AddParameter(i, u"p", TypeOfWidth(static_cast<BYTE>(widths[i])));
    get->AddReturnParameter(i, u"r", TypeOfWidth(static_cast<BYTE>(widths[i])));
    const std::uint32_t value = 10 + i;
    set->SetParameterData(i, &value, widths[i]);
  }
  std::size_t before = RequestCount();
  EXPECT_FALSE(Run(*set));
  EXPECT_EQ(ErrorCodeOf(*set), 0x06020000u);
  // The refused write of 11 is in the list because it did go out. The parameters 12, 13 and 14
  // must not follow.
  EXPECT_EQ(Writes(before), (std::vector<std::tuple<int, int, std::uint32_t>>{{0x6402, 0, 10}, {0x6410, 1, 11}}));
  for (const BYTE sub : {2, 3, 5}) EXPECT_EQ(device_.Number(0x6410, sub), 7u);

  before = RequestCount();
  EXPECT_FALSE(Run(*get));
  EXPECT_EQ(get->GetStatus(), 2);
  EXPECT_EQ(Journal(before), (std::vector<std::tuple<int, int, int>>{{0x10, 0x6402, 0}, {0x10, 0x6410, 1}}));
  // 10 is the value the set command wrote before it was stopped, so this half of the test builds
  // on the first.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 0)), 10u);
  for (std::uint32_t i = 1; i < 5; ++i) {
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, i)), 0u) << i;
    // Unread returns keep the width of their type, so a caller can decode all five without asking
    // how far the command came.
    EXPECT_EQ(get->GetReturnParameterLength(i), widths[i]) << i;
  }
}

TEST_F(Drive2Gateway, SensorPolarityBitsChangeOnlyTheirOwnBit) {
  using Writes3 = std::vector<std::tuple<int, int, std::uint32_t>>;
  struct Row {
    std::uint32_t id;
    std::vector<std::pair<std::uint32_t, DWORD>> parameters;  // (type, value)
    WORD wordBefore;
    Writes3 writes;
  };
  // Each command owns one bit of 0x2210/4: 0x200044 bit 0, 0x200046 bit 1, 0x200048 bit 2.
  // Clearing bit 0 turns 0x0007 into 0x0006, setting bit 2 turns 0x0001 into 0x0005, and clearing
  // it turns 0x00FF into 0x00FB. The data bits 0x010C and 0x020D are cut to 0x0C and 0x0D before
  // they are packed into 0x0C0D.
  const Row rows[] = {
      {0x200044, {{kTypeUInt32, 0x00012345}, {kTypeBool, 0}}, 0x0007, {{0x2210, 1, 0x00012345}, {0x2210, 4, 0x0006}}},
      {0x200044, {{kTypeUInt32, 500}, {kTypeBool, 1}}, 0x0006, {{0x2210, 1, 500}, {0x2210, 4, 0x0007}}},
      {0x200046, {{kTypeBool, 1}}, 0x0000, {{0x2210, 4, 0x0002}}},
      {0x200046, {{kTypeBool, 0}}, 0x0007, {{0x2210, 4, 0x0005}}},
      // Multi-turn bits in the high byte, single-turn in the low; only the low bytes count.
      {0x200048,
       {{kTypeUInt16, 1000}, {kTypeUInt16, 0x010C}, {kTypeUInt16, 0x020D}, {kTypeBool, 1}},
       0x0001,
       {{0x2211, 1, 1000}, {0x2211, 2, 0x0C0D}, {0x2210, 4, 0x0005}}},
      {0x200048,
       {{kTypeUInt16, 250}, {kTypeUInt16, 0}, {kTypeUInt16, 25}, {kTypeBool, 0}},
       0x00FF,
       {{0x2211, 1, 250}, {0x2211, 2, 0x0019}, {0x2210, 4, 0x00FB}}},
  };
  device_.SetNumber(0x2210, 1, 0, 4);
  device_.SetNumber(0x2211, 1, 0, 2);
  device_.SetNumber(0x2211, 2, 0, 2);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << " on " << row.wordBefore);
    device_.SetNumber(0x2210, 4, row.wordBefore, 2);
    auto set = MakeCommand(row.id, {}, {});
    for (std::uint32_t i = 0; i < row.parameters.size(); ++i) {
      set->AddParameter(i, u"p", row.parameters[i].first);
      SetNumber(*set, i, row.parameters[i].second);
    }
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*set)) << std::hex << ErrorCodeOf(*set);
    EXPECT_EQ(Writes(before), row.writes);
    // The word is read right before it is written back.
    const auto journal = Journal(before);
    ASSERT_GE(journal.size(), 2u);
    // The last request is the write of the word, so the one before it must be its read. A value
    // read earlier in the command could miss a change made by its other writes.
    EXPECT_EQ(journal[journal.size() - 2], std::make_tuple(0x10, 0x2210, 4));
  }

  // The getters pick their own bit; the SSI data bits come apart into multi-turn and single-turn.
  device_.SetNumber(0x2210, 1, 0x00012345, 4);
  device_.SetNumber(0x2210, 4, 0x0005, 2);
  device_.SetNumber(0x2211, 1, 1000, 2);
  device_.SetNumber(0x2211, 2, 0x0C0D, 2);
  auto inc = MakeCommand(0x200045, {}, {{u"encoderResolution", kTypeUInt32}, {u"invertedPolarity", kTypeBool}});
  ASSERT_TRUE(Run(*inc));
  // The word 0x0005 has bits 0 and 2 set and bit 1 clear, so the three getters must answer 1, 0
  // and 1. A getter that looks at the whole word would answer 1 each time.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*inc, 0)), 0x00012345u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*inc, 1)), 1u);
  auto encoder = MakeCommand(0x200047, {}, {{u"invertedPolarity", kTypeBool}});
  ASSERT_TRUE(Run(*encoder));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*encoder, 0)), 0u);
  auto ssi = MakeCommand(0x200049, {},
                         {{u"dataRate", kTypeUInt16},
                          {u"nbOfMultiTurnDataBits", kTypeUInt16},
                          {u"nbOfSingleTurnDataBits", kTypeUInt16},
                          {u"invertedPolarity", kTypeBool}});
  const std::size_t before = RequestCount();
  ASSERT_TRUE(Run(*ssi));
  EXPECT_EQ(Journal(before),
            (std::vector<std::tuple<int, int, int>>{{0x10, 0x2211, 1}, {0x10, 0x2211, 2}, {0x10, 0x2210, 4}}));
  // 0x0C0D comes apart into 12 from the high byte and 13 from the low byte, the reverse of the
  // packing above.
  const std::uint64_t expected[] = {1000, 12, 13, 1};
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*ssi, i)), expected[i]) << i;
}

struct TypedValue {
  std::uint32_t type;
  DWORD value;
};

// Lists just the types these tables use; Bool and Int32 fall through to 4. A row with another type
// of 1 or 2 bytes needs a case here, or its parameter is sent too wide.
std::uint32_t WidthOfType(std::uint32_t type) {
  return type == kTypeUInt8 || type == kTypeInt8 ? 1 : type == kTypeUInt16 ? 2 : 4;
}

TEST_F(Drive2Gateway, InputOutputSequencesWriteTheirObjectsAndFunctionBitsInOrder) {
  using Writes3 = std::vector<std::tuple<int, int, std::uint32_t>>;
  struct Object {
    WORD index;
    BYTE sub;
    DWORD value;
    std::size_t width;
  };
  struct Row {
    const char* what;
    std::uint32_t id;
    std::vector<TypedValue> parameters;
    std::vector<Object> objects;  // the device before the command
    Writes3 writes;
  };
  const TypedValue yes{kTypeBool, 1};
  const TypedValue no{kTypeBool, 0};
  // A function number selects a bit: 3 gives 0x0008, which is set in one mask word (0 to 0x0008)
  // and cleared in another (0x000F to 0x0007). The numbers 16 and 40 lie beyond a 16-bit word, so
  // the masks are written back unchanged. The compare parameters 1, 2 and 3 pack as 1 << 1 | 2 <<
  // 3 | 3 << 5 = 0x0072, and the enable bit that was set before is gone.
  const Row rows[] = {
      {"digital input, function 3",
       0x200070,
       {{kTypeUInt16, 2}, {kTypeUInt16, 3}, yes, no, yes},
       {{0x2070, 2, 0, 2}, {0x2071, 2, 0, 2}, {0x2071, 3, 0x000F, 2}, {0x2071, 4, 0, 2}},
       {{0x2070, 2, 3}, {0x2071, 2, 0x0008}, {0x2071, 3, 0x0007}, {0x2071, 4, 0x0008}}},
      {"digital output, state set",
       0x200071,
       {{kTypeUInt16, 1}, {kTypeUInt16, 1}, yes, no, yes},
       {{0x2079, 1, 0, 2}, {0x2078, 1, 0x0004, 2}, {0x2078, 2, 0x0002, 2}, {0x2078, 3, 0, 2}},
       {{0x2079, 1, 1}, {0x2078, 1, 0x0006}, {0x2078, 2, 0x0000}, {0x2078, 3, 0x0002}}},
      {"function numbers beyond the word change no bit",
       0x200071,
       {{kTypeUInt16, 1}, {kTypeUInt16, 40}, yes, no, yes},
       {{0x2079, 1, 0, 2}, {0x2078, 1, 0x0004, 2}, {0x2078, 2, 0xFFFF, 2}, {0x2078, 3, 0, 2}},
       {{0x2079, 1, 40}, {0x2078, 1, 0x0004}, {0x2078, 2, 0xFFFF}, {0x2078, 3, 0}}},
      {"function 16",
       0x200072,
       {{kTypeUInt16, 1}, {kTypeUInt16, 16}, yes},
       {{0x207B, 1, 0, 2}, {0x207D, 0, 0x8000, 2}},
       {{0x207B, 1, 16}, {0x207D, 0, 0x8000}}},
      {"analog input",
       0x200072,
       {{kTypeUInt16, 1}, {kTypeUInt16, 5}, yes},
       {{0x207B, 1, 0, 2}, {0x207D, 0, 0, 2}},
       {{0x207B, 1, 5}, {0x207D, 0, 0x0020}}},
      {"analog output ignores its number",
       0x200077,
       {{kTypeUInt16, 9}, {kTypeUInt16, 0x1234}},
       {{0x207E, 0, 0, 2}},
       {{0x207E, 0, 0x1234}}},
      {"all outputs", 0x200076, {{kTypeUInt16, 0x00A5}}, {{0x2078, 1, 0, 2}}, {{0x2078, 1, 0x00A5}}},
      {"compare parameters packed with the enable bit clear",
       0x200080,
       {{kTypeUInt8, 1}, {kTypeUInt8, 2}, {kTypeUInt8, 3}, {kTypeUInt16, 100}, {kTypeUInt16, 5}, {kTypeUInt16, 20}},
       {{0x207A, 1, 0x0001, 2}, {0x207A, 3, 0, 2}, {0x207A, 4, 0, 2}, {0x207A, 5, 0, 2}},
       {{0x207A, 1, 0x0072}, {0x207A, 3, 100}, {0x207A, 4, 5}, {0x207A, 5, 20}}},
      {"compare activation",
       0x200082,
       {{kTypeUInt16, 2}, no},
       {{0x2079, 2, 0, 2}, {0x2078, 3, 0x0003, 2}, {0x2078, 2, 0, 2}},
       {{0x2079, 2, 1}, {0x2078, 3, 0x0001}, {0x2078, 2, 0x0002}}},
      {"compare enable", 0x200084, {}, {{0x207A, 1, 0x0072, 2}}, {{0x207A, 1, 0x0073}}},
      {"compare disable", 0x200085, {}, {{0x207A, 1, 0x0073, 2}}, {{0x207A, 1, 0x0072}}},
      {"compare reference", 0x200086, {{kTypeInt32, 0xFFFFFFFB}}, {{0x207A, 2, 0, 4}}, {{0x207A, 2, 0xFFFFFFFB}}},
      {"marker parameters ignore the number",
       0x200090,
       {{kTypeUInt16, 1}, {kTypeUInt8, 2}, {kTypeUInt8, 1}},
       {{0x2074, 2, 0, 1}, {0x2074, 3, 0, 1}},
       {{0x2074, 2, 2}, {0x2074, 3, 1}}},
      {"marker activation",
       0x200092,
       {{kTypeUInt16, 4}, no},
       {{0x2070, 4, 0, 2}, {0x2071, 2, 0, 2}, {0x2071, 3, 0x000F, 2}, {0x2071, 4, 0, 2}},
       {{0x2070, 4, 3}, {0x2071, 2, 0x0008}, {0x2071, 3, 0x0007}, {0x2071, 4, 0x0008}}},
      {"marker counter reset", 0x200096, {}, {{0x2074, 4, 7, 2}}, {{0x2074, 4, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The mask words need a known content before each row, because the command changes single bits
    // in them and the expected value includes the bits it leaves alone.
    for (const Object& o : row.objects) device_.SetNumber(o.index, o.sub, o.value, o.width);
    auto command = MakeCommand(row.id, {}, {});
    for (std::uint32_t i = 0; i < row.parameters.size(); ++i) {
      command->AddParameter(i, u"p", row.parameters[i].type);
      command->SetParameterData(i, &row.parameters[i].value, WidthOfType(row.parameters[i].type));
    }
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    // Compares the writes only. The reads that come before each change of a mask word are not part
    // of this check.
    EXPECT_EQ(Writes(before), row.writes);
  }

  // A refused first write ends the command before any function bit is touched.
  auto refused = MakeCommand(0x200070, {{u"inputNb", kTypeUInt16}, {u"configuration", kTypeUInt16}}, {});
  SetBytes(*refused, 0, BytesOf(WORD{9}));  // no 0x2070/9
  SetBytes(*refused, 1, BytesOf(WORD{3}));
  const std::size_t before = RequestCount();
  EXPECT_FALSE(Run(*refused));
  EXPECT_EQ(ErrorCodeOf(*refused), 0x06020000u);
  // A single request: after the refusal the command does not even read the mask words, so no input
  // is left half configured.
  EXPECT_EQ(Journal(before), (std::vector<std::tuple<int, int, int>>{{0x11, 0x2070, 9}}));
}

TEST_F(Drive2Gateway, InputOutputReadsReturnWhatTheDeviceHolds) {
  device_.SetNumber(0x2071, 1, 0x0109, 2);
  device_.SetNumber(0x2078, 1, 0x0042, 2);
  device_.SetNumber(0x207C, 3, 0x0FFF, 2);
  device_.SetNumber(0x2074, 1, 0xFFFFFF9C, 4);  // -100
  device_.SetNumber(0x2074, 2, 1, 1);
  device_.SetNumber(0x2074, 3, 2, 1);
  device_.SetNumber(0x2074, 4, 6, 2);
  device_.SetNumber(0x2074, 5, 500, 4);
  device_.SetNumber(0x2074, 6, 600, 4);
  device_.SetNumber(0x207A, 1, 0x0073, 2);
  for (BYTE sub = 3; sub <= 5; ++sub) device_.SetNumber(0x207A, sub, 10u * sub, 2);
  using Journal3 = std::vector<std::tuple<int, int, int>>;
  struct Row {
    std::uint32_t id;
    std::vector<TypedValue> parameters;
    std::vector<std::uint32_t> returnTypes;
    Journal3 reads;
    std::vector<std::uint64_t> values;
  };
  // 0x207A/1 holds 0x0073, which comes apart into 1 from bits 1 and 2, 2 from bits 3 and 4, and 3
  // from bits 5 and 6; the enable bit is dropped. For 0x200095 index 0 reads sub-index 1, and from
  // 1 on the sub-index is the index plus 4, so 1 reads 5 and 2 reads 6.
  const Row rows[] = {
      {0x200073, {}, {kTypeUInt16}, {{0x10, 0x2071, 1}}, {0x0109}},
      {0x200074, {}, {kTypeUInt16}, {{0x10, 0x2078, 1}}, {0x0042}},
      {0x200075, {{kTypeUInt16, 3}}, {kTypeUInt16}, {{0x10, 0x207C, 3}}, {0x0FFF}},
      {0x200081,
       {},
       {kTypeUInt8, kTypeUInt8, kTypeUInt8, kTypeUInt16, kTypeUInt16, kTypeUInt16},
       {{0x10, 0x207A, 1}, {0x10, 0x207A, 3}, {0x10, 0x207A, 4}, {0x10, 0x207A, 5}},
       {1, 2, 3, 30, 40, 50}},
      {0x200091, {}, {kTypeUInt8, kTypeUInt8}, {{0x10, 0x2074, 2}, {0x10, 0x2074, 3}}, {1, 2}},
      {0x200094, {}, {kTypeUInt16}, {{0x10, 0x2074, 4}}, {6}},
      {0x200095, {{kTypeUInt16, 0}}, {kTypeInt32}, {{0x10, 0x2074, 1}}, {0xFFFFFF9C}},
      {0x200095, {{kTypeUInt16, 1}}, {kTypeInt32}, {{0x10, 0x2074, 5}}, {500}},
      {0x200095, {{kTypeUInt16, 2}}, {kTypeInt32}, {{0x10, 0x2074, 6}}, {600}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id);
    auto command = MakeCommand(row.id, {}, {});
    for (std::uint32_t i = 0; i < row.parameters.size(); ++i) {
      command->AddParameter(i, u"p", row.parameters[i].type);
      command->SetParameterData(i, &row.parameters[i].value, WidthOfType(row.parameters[i].type));
    }
    for (std::uint32_t i = 0; i < row.returnTypes.size(); ++i) command->AddReturnParameter(i, u"r", row.returnTypes[i]);
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(Journal(before), row.reads);
    for (std::uint32_t i = 0; i < row.values.size(); ++i)
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)), row.values[i]) << i;
  }

  // A history index past the last sub-index is refused before anything is sent, not read from a wrapped one.
  auto far = MakeCommand(0x200095, {{u"counterIndex", kTypeUInt16}}, {{u"capturedPosition", kTypeInt32}});
  SetBytes(*far, 0, BytesOf(WORD{252}));  // 252 + 4 would wrap to sub-index 0
  const std::size_t before = RequestCount();
  // 252 is the smallest index whose sub-index no longer fits a byte, so the refusal is tried right
  // at its edge.
  EXPECT_FALSE(Run(*far));
  EXPECT_EQ(ErrorCodeOf(*far), kErrorBadParameter);
  EXPECT_EQ(RequestCount(), before);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*far, 0)), 0u);
}

TEST_F(Drive2Gateway, DeactivationTakesTheHighestNumberTheDeviceAcceptsThenClearsTheMaskBit) {
  using Writes3 = std::vector<std::tuple<int, int, std::uint32_t>>;
  struct Row {
    std::uint32_t id;
    WORD function, masks;
    std::uint64_t refuseFrom;  // 16: every value taken
    WORD maskBefore;
    bool result;
    Writes3 writes;
  };
  // Lists the attempts from high to low, both ends included: from 15 to 9 gives seven writes.
  auto tries = [](WORD function, BYTE sub, int from, int to) {
    Writes3 writes;
    for (int value = from; value >= to; --value) writes.emplace_back(function, sub, static_cast<std::uint32_t>(value));
    return writes;
  };
  // Takes the list by value and hands it back one entry longer, so a row of the table can be
  // written as one expression.
  auto plus = [](Writes3 writes, const std::tuple<int, int, std::uint32_t>& last) {
    writes.push_back(last);
    return writes;
  };
  // With refusal from 10 on, 15 down to 10 are turned down and 9 is taken; then bit 1 of the mask
  // goes, 0x0003 to 0x0001. A device that takes everything gets one attempt with 15, and bit 3
  // goes from 0x000A to leave 0x0002. With refusal from 0 all 16 attempts fail and no mask is
  // written.
  const Row rows[] = {
      {0x200093, 0x2070, 0x2071, 16, 0x000A, true, {{0x2070, 2, 15}, {0x2071, 2, 0x0002}}},
      {0x200083, 0x2079, 0x2078, 10, 0x0003, true, plus(tries(0x2079, 2, 15, 9), {0x2078, 2, 0x0001})},
      // Nothing taken: the command fails with the device's refusal and the mask stays.
      {0x200083, 0x2079, 0x2078, 0, 0x0003, false, tries(0x2079, 2, 15, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << " refusing from " << row.refuseFrom);
    Lirak2Device::Script script;
    script.refuseFrom = std::make_pair(row.function, row.refuseFrom);
    device_.SetScript(script);
    device_.SetNumber(row.function, 2, 1, 2);
    device_.SetNumber(row.masks, 2, row.maskBefore, 2);
    auto command = MakeCommand(row.id, {{u"number", kTypeUInt16}}, {});
    SetBytes(*command, 0, BytesOf(WORD{2}));
    const std::size_t before = RequestCount();
    EXPECT_EQ(Run(*command), row.result) << std::hex << ErrorCodeOf(*command);
    if (!row.result) {
      // The code is the one the device gave for a refused value; the gateway adds none of its own
      // for having run out of numbers.
      EXPECT_EQ(ErrorCodeOf(*command), 0x06090030u);
    }
    EXPECT_EQ(Writes(before), row.writes);
    // The bit depends on the command and not on the number that was finally accepted: bit 3 for
    // 0x200093 and bit 1 for 0x200083, the same bits their activating commands change.
    const unsigned functionBit = 1u << (row.id == 0x200093 ? 3 : 1);
    EXPECT_EQ(device_.Number(row.masks, 2), row.result ? row.maskBefore & ~functionBit : row.maskBefore);
  }
}

TEST_F(Drive2Gateway, InterpolationBufferPointsAndStatus) {
  using Writes3 = std::vector<std::tuple<int, int, std::uint32_t>>;
  device_.Set(0x20C1, 0, Bytes(8, 0));
  device_.SetNumber(0x60C4, 6, 1, 1);
  device_.SetNumber(0x6040, 0, 0x010F, 2);

  // The record: position 32 bits, the velocity's low 24 bits, the time; one 8-byte transfer.
  struct Point {
    DWORD position, velocity;
    BYTE time;
    Bytes record;
  };
  // The velocity 0x12345678 loses its top byte and goes out as 78 56 34, lowest byte first. The
  // time follows directly as the eighth byte, so a velocity written with all four bytes would
  // overwrite it.
  const Point points[] = {
      {1000, 0xFFFFFFFF, 10, {0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x0A}},
      {0xFFFFFF9C, 0x12345678, 255, {0x9C, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0xFF}},  // velocity cut to 24 bits
  };
  for (const Point& point : points) {
    auto add =
        MakeCommand(0x200144, {{u"position", kTypeUInt32}, {u"velocity", kTypeUInt32}, {u"time", kTypeUInt8}}, {});
    SetBytes(*add, 0, BytesOf(DWORD{point.position}));
    SetBytes(*add, 1, BytesOf(DWORD{point.velocity}));
    SetBytes(*add, 2, BytesOf(BYTE{point.time}));
    ASSERT_TRUE(Run(*add)) << std::hex << ErrorCodeOf(*add);
    // Looks at the object itself, because a record of 8 bytes goes out as a segmented write, which
    // Writes does not list.
    EXPECT_EQ(device_.Get(0x20C1, 0), point.record);
  }

  // Clearing writes 0 before 1; start and stop write the controlword.
  struct Row {
    std::uint32_t id;
    Writes3 writes;
  };
  // The order of the clear counts: the 0 empties the buffer and the 1 enables it again, so the
  // other way round would leave it disabled. Start sets bit 4 on top of 0x000F, and stop sets bit
  // 8 instead.
  const Row rows[] = {{0x200142, {{0x60C4, 6, 0}, {0x60C4, 6, 1}}},
                      {0x200145, {{0x6040, 0, 0x001F}}},
                      {0x200146, {{0x6040, 0, 0x010F}}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id);
    auto command = MakeCommand(row.id, {}, {});
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(Writes(before), row.writes);
  }

  // Status bits in catalog order: running, then the warnings and errors.
  device_.SetNumber(0x20C4, 1, 0x8101, 2);
  auto status = MakeCommand(0x200147, {}, {});
  for (std::uint32_t i = 0; i < 9; ++i) status->AddReturnParameter(i, u"b", kTypeBool);
  ASSERT_TRUE(Run(*status));
  // 0x8101 has bits 15, 8 and 0 set. Bit 15 is the first return; bits 0 to 3 fill returns 1 to 4
  // and bits 8 to 11 fill returns 5 to 8.
  const std::uint64_t expected[] = {1, 1, 0, 0, 0, 1, 0, 0, 0};
  for (std::uint32_t i = 0; i < 9; ++i)
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*status, i)), expected[i]) << i;
  device_.SetNumber(0x20C4, 1, 0x0E0E, 2);
  ASSERT_TRUE(Run(*status));
  // 0x0E0E sets just the bits that were clear before, so over the two words each of the nine
  // returns has been seen as both 0 and 1.
  const std::uint64_t others[] = {0, 0, 1, 1, 1, 0, 1, 1, 1};
  for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*status, i)), others[i]) << i;

  // The buffer parameters stop at the first failing read and still return all three, unread ones zero.
  device_.SetNumber(0x20C4, 2, 5, 2);
  device_.SetNumber(0x20C4, 3, 90, 2);
  auto limits = MakeCommand(0x200141, {},
                            {{u"underflowWarningLimit", kTypeUInt16},
                             {u"overflowWarningLimit", kTypeUInt16},
                             {u"maxBufferSize", kTypeUInt32}});
  const std::size_t before = RequestCount();
  EXPECT_FALSE(Run(*limits));  // no 0x60C4/1 on this drive
  EXPECT_EQ(Journal(before),
            (std::vector<std::tuple<int, int, int>>{{0x10, 0x20C4, 2}, {0x10, 0x20C4, 3}, {0x10, 0x60C4, 1}}));
  // The two values read before the failure are still returned, although the command as a whole
  // failed.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*limits, 0)), 5u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*limits, 1)), 90u);
  EXPECT_EQ(ToBytes(GetReturnBytes(*limits, 2)), (Bytes{0, 0, 0, 0}));
}

TEST_F(Drive2Gateway, ARefusedBufferClearDoesNotEnableTheBuffer) {
  Lirak2Device::Script script;
  // A limit of 0 makes the device refuse every value for 0x60C4, and so the first write of the
  // clear already fails.
  script.refuseFrom = std::make_pair(WORD{0x60C4}, std::uint64_t{0});
  device_.SetScript(script);
  device_.SetNumber(0x60C4, 6, 1, 1);
  auto clear = MakeCommand(0x200142, {}, {});
  const std::size_t before = RequestCount();
  EXPECT_FALSE(Run(*clear));
  // The 1 must not follow a refused 0, because it would enable a buffer that still holds its old
  // points.
  EXPECT_EQ(Writes(before), (std::vector<std::tuple<int, int, std::uint32_t>>{{0x60C4, 6, 0}}));
}

TEST_F(Drive2Gateway, RecorderSequencesWriteTheirObjectsInOrder) {
  using Writes3 = std::vector<std::tuple<int, int, std::uint32_t>>;
  for (const WORD index : {0x2010, 0x2011, 0x2012, 0x2013, 0x2014}) device_.SetNumber(index, 0, 0, 2);
  for (BYTE channel = 1; channel <= 4; ++channel) {
    device_.SetNumber(0x2015, channel, 0x6064, 2);
    device_.SetNumber(0x2016, channel, 1, 2);
  }
  struct Row {
    const char* what;
    std::uint32_t id;
    std::vector<TypedValue> parameters;
    std::vector<std::pair<WORD, WORD>> wordsBefore;  // sub-index 0
    Writes3 writes;
  };
  // Trigger type 4 is added to the word, 0x0001 to 0x0005, while type 3 leaves it as it was but
  // still writes it. Switching all off clears the low four bits and keeps bit 4, 0x001F to 0x0010.
  // For channel 3 the fourth parameter, 4, appears in no write. Switching all channels off writes
  // 0x2014 first and then clears the channels one by one.
  const Row rows[] = {
      {"parameters", 0x20000, {{kTypeUInt16, 10}, {kTypeUInt16, 64}}, {}, {{0x2012, 0, 10}, {0x2013, 0, 64}}},
      {"trigger type 4", 0x20002, {{kTypeUInt8, 4}}, {{0x2011, 0x0001}}, {{0x2011, 0, 0x0005}}},
      {"trigger type 3 writes the word back", 0x20002, {{kTypeUInt8, 3}}, {{0x2011, 0x0001}}, {{0x2011, 0, 0x0001}}},
      {"all triggers off",
       0x20003,
       {},
       {{0x2011, 0x001F}, {0x2010, 0x0003}},
       {{0x2011, 0, 0x0010}, {0x2010, 0, 0x0001}}},
      {"channel 3",
       0x20004,
       {{kTypeUInt8, 3}, {kTypeUInt16, 0x6064}, {kTypeUInt8, 0}, {kTypeUInt8, 4}},
       {},
       {{0x2015, 3, 0x6064}, {0x2016, 3, 0}, {0x2014, 0, 3}}},
      {"all channels off",
       0x20005,
       {},
       {},
       {{0x2014, 0, 0},
        {0x2015, 1, 0},
        {0x2016, 1, 0},
        {0x2015, 2, 0},
        {0x2016, 2, 0},
        {0x2015, 3, 0},
        {0x2016, 3, 0},
        {0x2015, 4, 0},
        {0x2016, 4, 0}}},
      {"start", 0x20010, {}, {}, {{0x2010, 0, 1}}},
      {"stop", 0x20011, {}, {}, {{0x2010, 0, 0}}},
      {"force trigger", 0x20012, {}, {}, {{0x2010, 0, 2}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Just the rows that change single bits need a starting word. The others write whole values
    // and take the objects as the previous row left them.
    for (const auto& [index, word] : row.wordsBefore) device_.SetNumber(index, 0, word, 2);
    auto command = MakeCommand(row.id, {}, {});
    for (std::uint32_t i = 0; i < row.parameters.size(); ++i) {
      command->AddParameter(i, u"p", row.parameters[i].type);
      command->SetParameterData(i, &row.parameters[i].value, WidthOfType(row.parameters[i].type));
    }
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(Writes(before), row.writes);
  }

  // Status bits: running is bit 0, triggered bit 1.
  device_.SetNumber(0x2017, 0, 0x0002, 2);
  auto running = MakeCommand(0x20013, {}, {{u"running", kTypeBool}});
  auto triggered = MakeCommand(0x20014, {}, {{u"triggered", kTypeBool}});
  ASSERT_TRUE(Run(*running));
  ASSERT_TRUE(Run(*triggered));
  // Only bit 1 is set, so the two queries must disagree; if both looked at the same bit, one of
  // these two checks would fail.
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*running, 0)), 0u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*triggered, 0)), 1u);
}

TEST_F(Drive2Gateway, RecorderBufferKeepsTheAskedLengthWhenLessIsRecorded) {
  device_.Set(0x201B, 0, Pattern(70, 5, 3));
  device_.SetNumber(0x201A, 0, 12, 2);
  device_.SetNumber(0x2018, 0, 256, 2);
  device_.SetNumber(0x2019, 0, 35, 2);
  auto size = MakeCommand(0x20020, {}, {{u"vectorSize", kTypeUInt32}});
  ASSERT_TRUE(Run(*size));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*size, 0)), 256u);

  auto read = [](DWORD count) {
    auto command = MakeCommand(0x20030, {{u"bufferSizeToRead", kTypeUInt32}},
                               {{u"dataBuffer", kTypeOctets},
                                {u"bufferSizeRead", kTypeUInt32},
                                {u"vectorStartOffset", kTypeUInt16},
                                {u"maxNbOfSamples", kTypeUInt16},
                                {u"nbOfRecordedSamples", kTypeUInt16}});
    SetBytes(*command, 0, BytesOf(DWORD{count}));
    return command;
  };
  auto buffer = read(100);
  std::size_t before = RequestCount();
  ASSERT_TRUE(Run(*buffer)) << std::hex << ErrorCodeOf(*buffer);
  Bytes expected = Pattern(70, 5, 3);
  // 70 recorded bytes and 30 zeros. The second return says 70, and without it the zeros could not
  // be told from recorded data.
  expected.resize(100, 0);
  EXPECT_EQ(ToBytes(GetReturnBytes(*buffer, 0)), expected);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*buffer, 1)), 70u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*buffer, 2)), 12u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*buffer, 3)), 256u);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*buffer, 4)), 35u);
  const auto journal = Journal(before);
  // Makes sure that end() - 3 stays inside the list and that the buffer read before it is not one
  // of those three.
  ASSERT_GE(journal.size(), 4u);
  EXPECT_EQ(journal.front(), std::make_tuple(0x12, 0x201B, 0));
  // Compares the beginning and the end only; how many requests the buffer itself takes in between
  // is left open.
  EXPECT_EQ(std::vector(journal.end() - 3, journal.end()),
            (std::vector<std::tuple<int, int, int>>{{0x10, 0x201A, 0}, {0x10, 0x2018, 0}, {0x10, 0x2019, 0}}));

  // A count beyond any buffer is refused before anything is allocated or sent.
  for (const DWORD count : {0xFFFFFFFFu, kMaxValueLength + 1}) {
    auto hostile = read(count);
    before = RequestCount();
    EXPECT_FALSE(Run(*hostile));
    EXPECT_EQ(ErrorCodeOf(*hostile), kErrorBadParameter);
    EXPECT_TRUE(ToBytes(GetReturnBytes(*hostile, 0)).empty());
    EXPECT_EQ(RequestCount(), before);
  }
}

TEST_F(Drive2Gateway, SetValuesProfilesAndWindowsAreObjectListsInOrder) {
  struct Row {
    std::uint32_t id;
    bool write;
    std::vector<ConfigObject> objects;
  };
  const Row rows[] = {
      {0x200050, false, {{0x2030, 0, 2}}},
      {0x200051, true, {{0x2030, 0, 2}}},
      {0x200062,
       true,
       {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x607C, 0, 4}, {0x2080, 0, 2}, {0x2081, 0, 4}}},
      {0x200064, true, {{0x2081, 0, 4}}},
      {0x200100, false, {{0x6078, 0, 2}}},
      {0x200102, false, {{0x6064, 0, 4}}},
      {0x200103, false, {{0x606C, 0, 4}}},
      {0x200104, false, {{0x2028, 0, 4}}},
      {0x200105, false, {{0x2027, 0, 2}}},
      {0x200110, false, {{0x2062, 0, 4}}},
      {0x200111, true, {{0x2062, 0, 4}}},
      {0x200120, false, {{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}}},
      {0x200121, false, {{0x607A, 0, 4}}},
      {0x200124, true, {{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}}},
      {0x200125, true, {{0x6067, 0, 4}, {0x6068, 0, 2}}},
      {0x200130, false, {{0x60FF, 0, 4}}},
      {0x200131, false, {{0x6083, 0, 4}, {0x6084, 0, 4}}},
      {0x200134, true, {{0x6083, 0, 4}, {0x6084, 0, 4}}},
      {0x200135, true, {{0x606D, 0, 4}, {0x606E, 0, 2}}},
      {0x200200, false, {{0x206B, 0, 4}}},
      {0x200201, true, {{0x206B, 0, 4}}},
  };
  int seed = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id);
    auto command = MakeCommand(row.id, {}, {});
    std::vector<std::tuple<int, int, std::uint32_t>> writes;
    std::vector<std::tuple<int, int, int>> reads;
    std::vector<std::uint32_t> values;
    for (std::uint32_t i = 0; i < row.objects.size(); ++i) {
      const ConfigObject& o = row.objects[i];
      // The high bits are set on purpose. A 2-byte value such as 0xFF01 must come back as exactly
      // that, and a gateway that extended the sign would return a wider number.
      const std::uint32_t value = o.width == 2 ? 0xFF00u + ++seed : 0xFFFFFF00u + ++seed;  // negative when signed
      // A write starts from 0 and a read from the expected value, so neither can succeed by
      // finding what was already there.
      device_.SetNumber(o.index, o.sub, row.write ? 0 : value, o.width);
      if (row.write) {
        command->AddParameter(i, u"p", TypeOfWidth(o.width));
        command->SetParameterData(i, &value, o.width);
      } else {
        command->AddReturnParameter(i, u"r", TypeOfWidth(o.width));
      }
      values.push_back(value);
      writes.emplace_back(o.index, o.sub, value);
      reads.emplace_back(0x10, o.index, o.sub);
    }
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    if (row.write) {
      EXPECT_EQ(Writes(before), writes);
    } else {
      EXPECT_EQ(Journal(before), reads);
      for (std::uint32_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)), values[i]) << i;
    }
  }

  // Both halts write the halt controlword, whatever node the position halt names.
  for (const std::uint32_t id : {0x200122u, 0x200132u}) {
    auto halt = MakeCommand(id, {{u"nodeID", kTypeUInt16}}, {});
    // A node number that does not belong to this device: the halt must reach it all the same and
    // write the same controlword.
    SetBytes(*halt, 0, BytesOf(WORD{99}));
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*halt));
    EXPECT_EQ(Writes(before), (std::vector<std::tuple<int, int, std::uint32_t>>{{0x6040, 0, 0x010F}}));
  }
}

using Trace4 = std::vector<std::tuple<int, int, int, std::uint32_t>>;
// Opcodes of the expedited read and write, the first element of each entry in a Trace4.
constexpr int kR = 0x10;
constexpr int kW = 0x11;

std::uint32_t FloatBits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST_F(Drive2Gateway, MotionSequencesAccessTheirObjectsInOrder) {
  struct Preset {
    WORD index;
    BYTE sub;
    std::uint64_t value;
    std::size_t width;
  };
  struct Row {
    const char* name;
    std::uint32_t id;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parameters;  // (type, value)
    std::vector<Preset> presets;
    Trace4 trace;
  };
  // In the analog mask the current owns bit 0, the velocity bit 1 and the position bit 2: enabling
  // the position turns 0x0000 into 0x0004, disabling it turns 0xFFFF into 0xFFFB. A move starts
  // from 0x000F and adds 0x10 to start, 0x20 for immediately and 0x40 for relative, so a relative
  // move at once writes 0x007F. The target must be written first, because the controlword sets the
  // move off.
  const Row rows[] = {
      // The analog execution mask: read, one bit changed, written back.
      {"EnableAnalogCurrent", 0x200054, {}, {{0x207D, 0, 0x0002, 2}}, {{kR, 0x207D, 0, 0}, {kW, 0x207D, 0, 0x0003}}},
      {"DisableAnalogCurrent", 0x200055, {}, {{0x207D, 0, 0x0007, 2}}, {{kR, 0x207D, 0, 0}, {kW, 0x207D, 0, 0x0006}}},
      {"EnableAnalogPosition", 0x200114, {}, {{0x207D, 0, 0x0000, 2}}, {{kR, 0x207D, 0, 0}, {kW, 0x207D, 0, 0x0004}}},
      {"DisableAnalogPosition", 0x200115, {}, {{0x207D, 0, 0xFFFF, 2}}, {{kR, 0x207D, 0, 0}, {kW, 0x207D, 0, 0xFFFB}}},
      {"EnableAnalogVelocity", 0x200204, {}, {{0x207D, 0, 0x0001, 2}}, {{kR, 0x207D, 0, 0}, {kW, 0x207D, 0, 0x0003}}},
      {"DisableAnalogVelocity", 0x200205, {}, {{0x207D, 0, 0x0007, 2}}, {{kR, 0x207D, 0, 0}, {kW, 0x207D, 0, 0x0005}}},
      {"StopHoming", 0x200063, {}, {}, {{kW, 0x6040, 0, 0x001F}, {kW, 0x6040, 0, 0x000F}}},
      {"DisablePositionWindow",
       0x200126,
       {},
       {{0x6067, 0, 5, 4}, {0x6068, 0, 5, 2}},
       {{kW, 0x6067, 0, 0xFFFFFFFF}, {kW, 0x6068, 0, 0}}},
      {"DisableVelocityWindow",
       0x200136,
       {},
       {{0x606D, 0, 5, 4}, {0x606E, 0, 5, 2}},
       {{kW, 0x606D, 0, 0xFFFFFFFF}, {kW, 0x606E, 0, 0}}},
      {"MoveWithVelocity",
       0x200133,
       {{kTypeInt32, 0xFFFFFF9C}},
       {{0x60FF, 0, 0, 4}},
       {{kW, 0x60FF, 0, 0xFFFFFF9C}, {kW, 0x6040, 0, 0x000F}}},
      // MoveToPosition: the target, then bit 4 with bit 5 for "immediately" and bit 6 for "relative".
      {"MoveAbsolute",
       0x200123,
       {{kTypeInt32, 0xFFFFFC18}, {kTypeBool, 1}, {kTypeBool, 0}},
       {{0x607A, 0, 0, 4}},
       {{kW, 0x607A, 0, 0xFFFFFC18}, {kW, 0x6040, 0, 0x001F}}},
      {"MoveAbsoluteAtOnce",
       0x200123,
       {{kTypeInt32, 7}, {kTypeBool, 1}, {kTypeBool, 1}},
       {{0x607A, 0, 0, 4}},
       {{kW, 0x607A, 0, 7}, {kW, 0x6040, 0, 0x003F}}},
      {"MoveRelative",
       0x200123,
       {{kTypeInt32, 7}, {kTypeBool, 0}, {kTypeBool, 0}},
       {{0x607A, 0, 0, 4}},
       {{kW, 0x607A, 0, 7}, {kW, 0x6040, 0, 0x005F}}},
      {"MoveRelativeAtOnce",
       0x200123,
       {{kTypeInt32, 7}, {kTypeBool, 0}, {kTypeBool, 1}},
       {{0x607A, 0, 0, 4}},
       {{kW, 0x607A, 0, 7}, {kW, 0x6040, 0, 0x007F}}},
      // FindHome: the method, enable operation, the one look at the controlword, then the start edge.
      {"FindHome",
       0x200060,
       {{kTypeInt8, 0xFD}},
       {{0x6098, 0, 0, 1}},
       {{kW, 0x6098, 0, 0xFD}, {kW, 0x6040, 0, 0x000F}, {kR, 0x6040, 0, 0}, {kW, 0x6040, 0, 0x001F}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const Preset& p : row.presets) device_.SetNumber(p.index, p.sub, p.value, p.width);
    auto command = MakeCommand(row.id, {}, {});
    for (std::uint32_t i = 0; i < row.parameters.size(); ++i) {
      command->AddParameter(i, u"p", row.parameters[i].first);
      // The homing method is one byte. Sent with 4 bytes, 0xFD would no longer be a negative
      // method number but 253.
      const std::uint32_t width = row.parameters[i].first == kTypeInt8 ? 1 : 4;
      command->SetParameterData(i, &row.parameters[i].second, width);
    }
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    // Compares reads and writes together, which proves that each mask is read before it is changed
    // and that the move commands read nothing.
    EXPECT_EQ(Trace(before), row.trace);
  }
  // Holds because FindHome is the last row: the device kept the method as the byte 0xFD, which is
  // -3.
  EXPECT_EQ(device_.Number(0x6098, 0), 0xFDu);

  // FindHome and the pass-through need the device manager: without one nothing is sent.
  auto alone = MakeCommand(0x200060, {{u"homingMethod", kTypeInt8}}, {});
  const std::size_t before = RequestCount();
  EXPECT_FALSE(gateway_.ExecuteCommand(alone.get(), nullptr, nullptr, 0));
  EXPECT_EQ(alone->GetStatus(), 2);
  EXPECT_EQ(RequestCount(), before);
}

TEST_F(Drive2Gateway, StatuswordBitsAnswerHomingAndMovementStateFromOneRead) {
  struct Row {
    std::uint32_t id;
    std::uint16_t statusword;
    std::vector<std::uint64_t> answers;
  };
  // 0x200065 answers from bit 12 and bit 13: 0x1027 gives 1 and 0, 0x2027 gives 0 and 1. 0x200101
  // answers from bit 10, which is set in 0x0427.
  const Row rows[] = {
      {0x200065, 0x3027, {1, 1}}, {0x200065, 0x1027, {1, 0}}, {0x200065, 0x2027, {0, 1}},
      {0x200065, 0x0027, {0, 0}}, {0x200101, 0x0427, {1}},    {0x200101, 0x0027, {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << " at " << row.statusword);
    device_.SetNumber(0x6041, 0, row.statusword, 2);
    // Both ids get two Bool returns, although 0x200101 fills only the first; the loop below checks
    // as many as the row has answers.
    auto command = MakeCommand(row.id, {}, {{u"a", kTypeBool}, {u"b", kTypeBool}});
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    // A single read for both answers, so they describe the same moment. With two reads the state
    // could change in between.
    EXPECT_EQ(Trace(before), (Trace4{{kR, 0x6041, 0, 0}}));
    for (std::uint32_t i = 0; i < row.answers.size(); ++i) {
      EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, i)), row.answers[i]) << i;
      EXPECT_EQ(command->GetReturnParameterLength(i), 4u) << i;
    }
  }
}

TEST_F(Drive2Gateway, HomingParametersReadOnPastAMissingCurrentThreshold) {
  // Builds a new command for each run, so a return that holds 0 was not simply left over, and one
  // that holds a value was filled by this run.
  auto get = [] {
    return MakeCommand(0x200061, {},
                       {{u"homingAcceleration", kTypeUInt32},
                        {u"speedSwitch", kTypeUInt32},
                        {u"speedIndex", kTypeUInt32},
                        {u"homeOffset", kTypeInt32},
                        {u"currentThreshold", kTypeUInt16},
                        {u"homePosition", kTypeInt32}});
  };
  const Trace4 all{{kR, 0x609A, 0, 0}, {kR, 0x6099, 1, 0}, {kR, 0x6099, 2, 0},
                   {kR, 0x607C, 0, 0}, {kR, 0x2080, 0, 0}, {kR, 0x2081, 0, 0}};
  // No homing acceleration: the first refusal ends the command, every return is 0.
  auto first = get();
  std::size_t before = RequestCount();
  EXPECT_FALSE(Run(*first));
  EXPECT_EQ(ErrorCodeOf(*first), 0x06020000u);
  // The first read is refused and the list ends there. The tolerance for a missing object applies
  // to the threshold alone.
  EXPECT_EQ(Trace(before), Trace4(all.begin(), all.begin() + 1));
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*first, i)), 0u) << i;

  device_.SetNumber(0x609A, 0, 1000, 4);
  device_.SetNumber(0x6099, 1, 200, 4);
  device_.SetNumber(0x6099, 2, 20, 4);
  device_.SetNumber(0x607C, 0, 0xFFFFFFF6, 4);
  // No current threshold and no home position: the threshold's refusal does not end the reads, the
  // home position's is the command's.
  auto noHome = get();
  before = RequestCount();
  EXPECT_FALSE(Run(*noHome));
  // All six reads went out even though the fifth was refused. The sixth was refused as well, and
  // this one does fail the command.
  EXPECT_EQ(Trace(before), all);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*noHome, 3)), 0xFFFFFFF6u);

  device_.SetNumber(0x2081, 0, 0x12345678, 4);
  auto noThreshold = get();
  before = RequestCount();
  ASSERT_TRUE(Run(*noThreshold)) << std::hex << ErrorCodeOf(*noThreshold);
  EXPECT_EQ(noThreshold->GetStatus(), 1);
  // The passed-over refusal leaves no trace: the status is 1 and the error code is 0, so a caller
  // sees the missing threshold just as a 0 in return 4.
  EXPECT_EQ(ErrorCodeOf(*noThreshold), 0u);
  EXPECT_EQ(Trace(before), all);
  const std::uint64_t expected[] = {1000, 200, 20, 0xFFFFFFF6, 0, 0x12345678};
  for (std::uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*noThreshold, i)), expected[i]) << i;

  device_.SetNumber(0x2080, 0, 0x0456, 2);
  auto whole = get();
  ASSERT_TRUE(Run(*whole));
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*whole, 4)), 0x0456u);
  EXPECT_EQ(whole->GetReturnParameterLength(4), 2u);
}

TEST_F(Drive2Gateway, AnalogSetpointActivationWritesTheScalingAsADecimalFraction) {
  // Collects the messages the gateway wants to show, so no dialog waits for a user. It has to
  // exist before the first command runs.
  korvel::common::ScriptedMessagePresenter presenter;
  struct Row {
    std::uint32_t id;
    WORD object;
    std::uint32_t function;
    std::uint32_t offsetWidth;
    float scaling;
    Trace4 tail;              // after the write of the function
    const char16_t* message;  // null: accepted
  };
  // The scaling becomes a whole number and a power of ten: 1.5 is 15 with exponent -1 (0xFF),
  // 0.125 is 125 with -3 (0xFD), and 2.0 is 2 with 0. 65.535 gives 65535, the largest number that
  // fits 16 bits, and 70000 is beyond it. The exponent is written first, then the number, then the
  // offset.
  const Row rows[] = {
      {0x200202,
       0x2302,
       1,
       4,
       1.5F,
       {{kW, 0x2302, 3, 0xFF}, {kW, 0x2302, 1, 15}, {kW, 0x2302, 2, 0xFFFFFFFE}},
       nullptr},
      {0x200202, 0x2302, 1, 4, 2.0F, {{kW, 0x2302, 3, 0}, {kW, 0x2302, 1, 2}, {kW, 0x2302, 2, 0xFFFFFFFE}}, nullptr},
      {0x200202,
       0x2302,
       1,
       4,
       0.125F,
       {{kW, 0x2302, 3, 0xFD}, {kW, 0x2302, 1, 125}, {kW, 0x2302, 2, 0xFFFFFFFE}},
       nullptr},
      // The current offset is 16 bits wide.
      {0x200052, 0x2301, 0, 2, 1.5F, {{kW, 0x2301, 3, 0xFF}, {kW, 0x2301, 1, 15}, {kW, 0x2301, 2, 0xFFFE}}, nullptr},
      {0x200112,
       0x2303,
       2,
       4,
       65.535F,
       {{kW, 0x2303, 3, 0xFD}, {kW, 0x2303, 1, 65535}, {kW, 0x2303, 2, 0xFFFFFFFE}},
       nullptr},
      // Refused: the input stays a current set value, no scaling is written and there is no error code.
      {0x200052, 0x2301, 0, 2, -1.0F, {}, u"Negative value is not allowed."},
      {0x200202, 0x2302, 1, 4, 70000.0F, {}, u"Value is too large or has too many decimal places."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.id << " " << row.scaling);
    // The input starts at 15, so the write of the function number, 0, 1 or 2, is a real change of
    // its configuration.
    device_.SetNumber(0x207B, 2, 15, 2);
    device_.SetNumber(row.object, 1, 0, 2);
    device_.SetNumber(row.object, 2, 0, row.offsetWidth);
    device_.SetNumber(row.object, 3, 0, 1);
    auto command = MakeCommand(
        row.id, {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}, {u"offset", kTypeInt32}}, {});
    SetBytes(*command, 0, BytesOf(WORD{2}));
    SetBytes(*command, 1, BytesOf(std::uint32_t{FloatBits(row.scaling)}));
    const std::uint32_t offset = 0xFFFFFFFE;
    // Takes the low bytes of -2: two of them give 0xFFFE for the current, four give 0xFFFFFFFE for
    // the others.
    command->SetParameterData(2, &offset, row.offsetWidth);
    const std::size_t messages = presenter.Requests().size();
    const std::size_t before = RequestCount();
    EXPECT_EQ(Run(*command), row.message == nullptr);
    // The function number is written before the scaling is examined, so this one write is expected
    // even in the refused rows.
    Trace4 expected{{kW, 0x207B, 2, row.function}};
    expected.insert(expected.end(), row.tail.begin(), row.tail.end());
    EXPECT_EQ(Trace(before), expected);
    // The code is 0 in the refused rows too. There a caller learns of the refusal by status 2 and
    // the message, not by a code.
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
    const auto requests = presenter.Requests();
    if (row.message == nullptr) {
      EXPECT_EQ(command->GetStatus(), 1);
      EXPECT_EQ(requests.size(), messages);
    } else {
      EXPECT_EQ(command->GetStatus(), 2);
      // Exactly one message per refusal. The assertion also guards the call of back() below
      // against an empty list.
      ASSERT_EQ(requests.size(), messages + 1);
      EXPECT_NE(requests.back().text.find(row.message), CStdStr<WCHAR>::npos);
    }
  }

  // An input number that is no sub-index is refused before anything is sent, for every activation and
  // deactivation.
  for (const std::uint32_t id : {0x200052u, 0x200053u, 0x200112u, 0x200113u, 0x200202u, 0x200203u}) {
    SCOPED_TRACE(id);
    auto command = MakeCommand(id, {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}}, {});
    // Cut to a byte, 0x102 would be 2, the number of a real input. The command has to refuse it
    // and not configure that input by mistake.
    SetBytes(*command, 0, BytesOf(WORD{0x102}));
    SetBytes(*command, 1, BytesOf(std::uint32_t{FloatBits(1.0F)}));
    const std::size_t before = RequestCount();
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(ErrorCodeOf(*command), kErrorBadParameter);
    EXPECT_EQ(RequestCount(), before);
  }
}

TEST_F(Drive2Gateway, AnalogSetpointDeactivationTakesTheHighestNumberTheDeviceAccepts) {
  // This drive takes no function number above 12 on its analog inputs.
  Lirak2Device::Script script;
  script.refuseFrom = std::make_pair(std::uint16_t{0x207B}, std::uint64_t{13});
  device_.SetScript(script);
  for (const std::uint32_t id : {0x200053u, 0x200113u, 0x200203u}) {
    SCOPED_TRACE(id);
    device_.SetNumber(0x207B, 1, 0, 2);
    device_.SetNumber(0x207D, 0, 0x0007, 2);
    auto command = MakeCommand(id, {{u"analogInputNumber", kTypeUInt16}}, {});
    SetBytes(*command, 0, BytesOf(WORD{1}));
    const std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    // Attempts go down from 15 until 12 is accepted, and then they stop. The trace also holds
    // reads, so it shows that the execution mask is not even looked at.
    EXPECT_EQ(Trace(before),
              (Trace4{{kW, 0x207B, 1, 15}, {kW, 0x207B, 1, 14}, {kW, 0x207B, 1, 13}, {kW, 0x207B, 1, 12}}));
    EXPECT_EQ(device_.Number(0x207B, 1), 12u);
    EXPECT_EQ(device_.Number(0x207D, 0), 0x0007u);  // the execution mask is the Disable commands' business
  }
}

TEST_F(Drive2Gateway, CanNmtAndLssPassThroughWithoutANodeLookup) {
  Lirak2Device::Script script;
  script.canFrame = {1, 2, 3, 4, 5};
  script.lssFrame = {0x5E, 0, 0, 0, 0, 0, 0, 9};
  device_.SetScript(script);
  // (opcode, request data) of the non-object requests since `before`.
  const auto frames = [this](std::size_t before) {
    std::vector<std::pair<int, Bytes>> out;
    const std::vector<V2Message> all = peer_.Requests();
    // Nothing is filtered out here. A size of 1 therefore also proves that no object was read to
    // find the node before the frame went out.
    for (std::size_t i = before; i < all.size(); ++i) out.emplace_back(all[i].opCode, all[i].data);
    return out;
  };

  // A short frame is padded with zeros to its length.
  auto send = MakeCommand(0x10011, {{u"cobId", kTypeUInt16}, {u"length", kTypeUInt16}, {u"data", kTypeOctets}}, {});
  SetBytes(*send, 0, BytesOf(WORD{0x601}));
  SetBytes(*send, 1, BytesOf(WORD{5}));
  const Bytes three{0xAA, 0xBB, 0xCC};
  send->SetParameterData(2, three.data(), 3);
  std::size_t before = RequestCount();
  ASSERT_TRUE(Run(*send)) << std::hex << ErrorCodeOf(*send);
  const auto sent = frames(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 0x20);
  ASSERT_GE(sent[0].second.size(), 9u);
  // The identifier 0x0601 goes out low byte first, then the length 5 as a 16-bit number, then the
  // data. Three bytes were given for a length of 5, so two zeros follow.
  EXPECT_EQ(Bytes(sent[0].second.begin(), sent[0].second.begin() + 9),
            (Bytes{0x01, 0x06, 5, 0, 0xAA, 0xBB, 0xCC, 0, 0}));

  // Requested and read frames come back with the asked length.
  for (const std::uint32_t id : {0x10010u, 0x10012u}) {
    SCOPED_TRACE(id);
    auto request = MakeCommand(id, {{u"cobId", kTypeUInt16}, {u"length", kTypeUInt16}, {u"timeout", kTypeUInt32}},
                               {{u"data", kTypeOctets}});
    SetBytes(*request, 0, BytesOf(WORD{0x581}));
    SetBytes(*request, 1, BytesOf(WORD{6}));
    SetBytes(*request, 2, BytesOf(DWORD{100}));
    before = RequestCount();
    ASSERT_TRUE(Run(*request)) << std::hex << ErrorCodeOf(*request);
    // The device delivers five bytes and six were asked for, so the last one is a zero. This
    // command has no return for the delivered count, so the caller cannot see the padding.
    EXPECT_EQ(ToBytes(GetReturnBytes(*request, 0)), (Bytes{1, 2, 3, 4, 5, 0}));
    ASSERT_EQ(frames(before).size(), 1u);
    EXPECT_EQ(frames(before)[0].first, 0x21);
  }

  auto nmt = MakeCommand(0x10013, {{u"nodeIdentifier", kTypeUInt16}, {u"commandSpecifier", kTypeUInt16}}, {});
  SetBytes(*nmt, 0, BytesOf(WORD{7}));
  SetBytes(*nmt, 1, BytesOf(WORD{0x01}));
  before = RequestCount();
  ASSERT_TRUE(Run(*nmt)) << std::hex << ErrorCodeOf(*nmt);
  ASSERT_EQ(frames(before).size(), 1u);
  // The node comes first and the command second, each as 16 bits with the low byte first: 7 and 1
  // become 07 00 01 00.
  EXPECT_EQ(frames(before)[0], std::make_pair(0x0E, Bytes{7, 0, 1, 0}));

  // An LSS frame is at most 8 bytes: of 10 the first 8 go out.
  for (const std::size_t size : {10U, 3U}) {
    SCOPED_TRACE(size);
    auto lss = MakeCommand(0x10020, {{u"data", kTypeOctets}}, {{u"errorCode", kTypeUInt32}});
    const Bytes data = Pattern(size, 5, 1);
    lss->SetParameterData(0, data.data(), static_cast<std::uint32_t>(size));
    before = RequestCount();
    ASSERT_TRUE(Run(*lss)) << std::hex << ErrorCodeOf(*lss);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*lss, 0)), 0u);
    ASSERT_EQ(frames(before).size(), 1u);
    // The expected frame is 8 bytes long in both cases: of 10 bytes the last two are cut off, and
    // 3 bytes are followed by five zeros.
    Bytes sent = Pattern(std::min<std::size_t>(size, 8), 5, 1);
    sent.resize(8, 0);
    EXPECT_EQ(frames(before)[0], std::make_pair(0x30, sent));
  }
  auto readLss =
      MakeCommand(0x10021, {{u"timeout", kTypeUInt16}}, {{u"errorCode", kTypeUInt32}, {u"data", kTypeOctets}});
  SetBytes(*readLss, 0, BytesOf(WORD{50}));
  ASSERT_TRUE(Run(*readLss)) << std::hex << ErrorCodeOf(*readLss);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*readLss, 0)), 0u);
  EXPECT_EQ(ToBytes(GetReturnBytes(*readLss, 1)), script.lssFrame);

  // Without a device manager none of them sends anything.
  for (const std::uint32_t id : {0x10010u, 0x10011u, 0x10012u, 0x10013u, 0x10020u, 0x10021u, 0x30012u, 0x30013u}) {
    SCOPED_TRACE(id);
    // One shape of returns serves all eight ids. The commands carry no parameters, and none is
    // needed to see that they fail before sending.
    auto alone = MakeCommand(id, {}, {{u"r", kTypeUInt32}, {u"d", kTypeOctets}});
    before = RequestCount();
    EXPECT_FALSE(gateway_.ExecuteCommand(alone.get(), nullptr, nullptr, 0));
    EXPECT_EQ(alone->GetStatus(), 2);
    EXPECT_EQ(RequestCount(), before);
  }
}

TEST_F(Drive2Gateway, TransferRateOfTheSerialInterfaceBothWays) {
  // Over RS232 the rate is the baud-rate index of 0x2002.
  struct Row {
    WORD index;
    DWORD rate;
  };
  for (const Row& row : {Row{0, 9600}, Row{2, 19200}, Row{4, 57600}, Row{5, 115200}}) {
    SCOPED_TRACE(row.rate);
    device_.SetNumber(0x2002, 0, row.index, 2);
    auto read = MakeCommand(0x30012, {}, {{u"transferRate", kTypeUInt32}});
    std::size_t before = RequestCount();
    ASSERT_TRUE(Run(*read)) << std::hex << ErrorCodeOf(*read);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*read, 0)), row.rate);
    // One access and no more: the rate is worked out from the index without a second read.
    EXPECT_EQ(Trace(before), (Trace4{{kR, 0x2002, 0, 0}}));

    // Index 3 belongs to none of the rates in this loop, so a write that did not happen cannot
    // look like a success.
    device_.SetNumber(0x2002, 0, 3, 2);
    auto write = MakeCommand(0x30013, {{u"transferRate", kTypeUInt32}}, {});
    SetBytes(*write, 0, BytesOf(DWORD{row.rate}));
    before = RequestCount();
    ASSERT_TRUE(Run(*write)) << std::hex << ErrorCodeOf(*write);
    EXPECT_EQ(Trace(before), (Trace4{{kW, 0x2002, 0, row.index}}));
  }
}

TEST(Drive2Dispatch, TableHoldsEveryIdOnceInOrderAndSharesItsHandlers) {
  // The table is searched by halving: one id out of order hides its neighbours.
  const auto table = CGatewayDrive2ToLirak2::DispatchTable();
  // The strict comparison catches both faults at once: a key out of order and a key that appears
  // twice.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].key, table[i].key) << std::hex << table[i].key;
  // Goes through the table from front to back on purpose, so it finds a row even if the order is
  // broken. An id without a row gives a null handler.
  const auto handler = [&](std::uint32_t id) {
    for (const auto& row : table)
      if (row.key == id) return row.target;
    return CGatewayDrive2ToLirak2::Handler{};
  };
  const std::vector<std::vector<std::uint32_t>> shared{
      {0x30, 0x10004, 0x30014},        // store
      {0x31, 0x10003},                 // restore
      {0x32, 0x10005},                 // restore factory
      {0x15, 0x30016},                 // reboot wait
      {0x200053, 0x200113, 0x200203},  // analog set point deactivation
      {0x200122, 0x200132},            // halts
  };
  for (const auto& ids : shared) {
    // Needed before the comparison below: two ids that are both missing from the table would each
    // give null and count as equal.
    ASSERT_NE(handler(ids[0]), nullptr) << std::hex << ids[0];
    for (const std::uint32_t id : ids) EXPECT_EQ(handler(id), handler(ids[0])) << std::hex << id;
  }
}

}  // namespace
