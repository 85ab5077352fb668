// The Vantra family base on the real road: device command set manager, Vantra device gateway, serial V2
// stack, a pseudo-terminal, and the fake controller on the other side. Transfers of every shape, the
// user's abort, hostile answers, store and restore, the state waits on a test clock, and the hand-over of
// layer parameters.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <numeric>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoVantra.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "platform/system/clock.h"
#include "testing/fake_controller/FakeController.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/SerialV2Family.h"

using namespace korvel::comm;
using korvel::system::ManualClock;
using namespace korvel::testing;

namespace {

constexpr WORD kLong = 0x3000;  // a long object of the tests

// The base with its device commands in view.
class VisibleVantra : public CGatewayVCStoVantra {
 public:
  // Hands out the address of the clock the base waits on, so that a test can check which clock
  // object is in use and not just how it behaves.
  korvel::system::Clock* WaitClock() const { return &Clock(); }
  // Index 0 to 6 picks one of the seven device commands the base owns; the index is used
  // unchecked. The pointer is borrowed: the command lives and dies with the gateway. A command
  // added here also needs the loop bound of 7 in the last test raised.
  CCommandRoot* Owned(int i) const {
    CCommandRoot* all[] = {m_pWriteObject.get(), m_pInitiateSegmentedWrite.get(), m_pSegmentWrite.get(),
                           m_pReadObject.get(),  m_pInitiateSegmentedRead.get(),  m_pSegmentRead.get(),
                           m_pAbort.get()};
    return all[i];
  }
};

// Starts from a default script and lets the callable change just the fields that matter, so a
// whole script fits into one table row as an expression.
template <class Change>
FakeController::Script Scripted(Change change) {
  FakeController::Script script;
  change(script);
  return script;
}

// Fixed arguments make the bytes repeatable: several tests store Pattern(150) in the controller
// and later compare with a second Pattern(150).
Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 7, 3); }

// Puts the fake controller at the far end of the road: each request that arrives there is answered
// by controller_.Answer. The tests then steer the controller through scripts, refusals and object
// values, and watch the traffic through RequestCount, peer_.Requests and the onRequest_ hook.
class VantraBase : public korvel::testing::SerialV2Family {
 protected:
  void SetUp() override {
    OpenRoad(u"VANTRA", [this](const V2Message& request) { return controller_.Answer(request); });
  }

  // The gateway still works: the statusword reads.
  bool Usable(CGatewayVCStoVantra& gateway) {
    // Holds only while the object at 0x2001 still reads 0x0100. A test that sets another
    // statusword can't use this check afterwards. It runs after failed or broken-off transfers to
    // show that nothing of them blocks the next command.
    WORD status = 0;
    return gateway.ReadObject16(address_, 0x2001, 0, &status, nullptr) && status == 0x0100;
  }

  FakeController controller_;
  VisibleVantra gateway_;
};

TEST_F(VantraBase, TransfersChooseExpeditedOrSegmentedAndRoundTrip) {
  // Up to 4 bytes go out in the single request 0x68; from 5 bytes on, 0x69 opens the transfer and
  // each 0x6A carries a segment of at most 59 bytes. So 150 bytes become 59 + 59 + 32. In the
  // control byte, bit 0 is the toggle and 0x02 marks the last segment: 0x00, 0x01, then toggle 0
  // plus last gives 0x02. The 5-byte object has one segment, which is first and last at once,
  // hence 0x02 as well.
  const struct {
    DWORD size;
    std::vector<BYTE> writeOpcodes;
    std::vector<std::pair<BYTE, std::size_t>> segments;  // control byte, length offered
  } rows[] = {
      {2, {0x68}, {}},
      {4, {0x68}, {}},
      {5, {0x69, 0x6A}, {{0x02, 5}}},
      {150, {0x69, 0x6A, 0x6A, 0x6A}, {{0x00, 59}, {0x01, 59}, {0x02, 32}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    const Bytes data = Pattern(row.size);
    ASSERT_NO_FATAL_FAILURE(ExpectWritten(gateway_, controller_, kLong, data, row.writeOpcodes, row.segments));

    // The four spare bytes keep the fill value 0xEE unless the read writes past the count it was
    // given.
    Bytes back(row.size + 4, 0xEE);
    DWORD read = 0;
    CErrorInfo error;
    // The request log keeps growing over all rows and holds the write above too, so the position
    // is noted to look at this read's requests alone.
    const std::size_t readStart = RequestCount();
    ASSERT_TRUE(gateway_.ReadObject(row.size, address_, kLong, 0, back.data(), &read, &error))
        << std::hex << error.GetErrorCode();
    // The toggle reaches the wire: segment reads ask with control bytes 0, 1, 0 ...
    std::vector<BYTE> toggles;
    const auto requests = peer_.Requests();
    for (std::size_t i = readStart; i < requests.size(); ++i) {
      // An expedited read sends no 0x62, so the list stays empty and matches the rows without
      // segments.
      if (requests[i].opCode == 0x62) toggles.push_back(requests[i].data.at(0));
    }
    std::vector<BYTE> expectedToggles;
    // A read of the same size takes as many segments as the write did, but its requests carry the
    // toggle alone, without the 0x02 that marks the last written segment: 150 bytes give 0, 1, 0.
    for (std::size_t i = 0; i < row.segments.size(); ++i) expectedToggles.push_back(static_cast<BYTE>(i & 1));
    EXPECT_EQ(toggles, expectedToggles);
    EXPECT_EQ(read, row.size);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + row.size), data);
    EXPECT_EQ(Bytes(back.begin() + row.size, back.end()), Bytes(4, 0xEE)) << "nothing lands past the count";
  }
}

TEST_F(VantraBase, ExpeditedReadReportsWhatItGotAndZeroesTheRest) {
  // The controller's answer holds 4 bytes; a 3-byte read takes 3 and a 2-byte object reads as 2.
  controller_.SetNumber(kLong, 0, 0x44332211, 4);
  Bytes buffer(4, 0xEE);
  DWORD read = 0;
  ASSERT_TRUE(gateway_.ReadObject(3, address_, kLong, 0, buffer.data(), &read, nullptr));
  EXPECT_EQ(read, 3u);
  // The number arrives low byte first, so 0x44332211 gives 0x11, 0x22, 0x33; the fourth byte of
  // the answer is dropped and the buffer's last byte keeps its fill value.
  EXPECT_EQ(buffer, (Bytes{0x11, 0x22, 0x33, 0xEE}));
  EXPECT_FALSE(gateway_.ReadObjectData(address_, kLong, 0, nullptr, 3, &read, nullptr));

  // An answer shorter than the protocol's is refused below; nothing is reported as read.
  controller_.SetScript(Scripted([](auto& s) { s.shortObjectAnswer = true; }));
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  // Starts at a value no read would report, so that the 0 expected below proves the failing call
  // wrote the count itself.
  read = 0xFFFF;
  CErrorInfo error;
  EXPECT_FALSE(gateway_.ReadObject(4, address_, kLong, 0, buffer.data(), &read, &error));
  EXPECT_NE(error.GetErrorCode(), 0u);
  EXPECT_EQ(read, 0u);
  // The default script must be back before the check, because the statusword read goes through the
  // same controller.
  controller_.SetScript({});
  EXPECT_TRUE(Usable(gateway_));
}

TEST_F(VantraBase, ControllerTakingLessGetsNoMoreAfterwards) {
  // The object starts empty, so the 150 bytes compared below can only come from this write.
  controller_.Set(kLong, 0, {});
  FakeController::Script script;
  script.acceptAtMost = 20;
  controller_.SetScript(script);
  const Bytes data = Pattern(150);
  DWORD written = 0;
  ASSERT_TRUE(gateway_.WriteObject(150, address_, kLong, 0, data.data(), &written, nullptr));
  EXPECT_EQ(written, 150u);
  EXPECT_EQ(*controller_.Get(kLong, 0), data);
  const auto segments = controller_.SegmentWrites();
  // At 20 bytes a step, seven segments move 140 bytes at most, so 150 bytes need at least eight.
  // The assertion also keeps front() below from running on an empty list.
  ASSERT_GT(segments.size(), 7u);
  // The first segment is offered at full size, since the gateway learns the controller's limit
  // only from the answer to it. From then on it offers no more than was taken, and the bytes left
  // over are sent again in later segments.
  EXPECT_EQ(segments.front().second, 59u);
  for (std::size_t i = 1; i < segments.size(); ++i) EXPECT_LE(segments[i].second, 20u) << i;
}

TEST_F(VantraBase, ReadStoppingAtTheCallersCountClosesTheTransfer) {
  controller_.Set(kLong, 0, Pattern(150));
  Bytes buffer(100);
  DWORD read = 0;
  CErrorInfo error;
  // The caller's count ends inside the second segment (59 + 41), while the controller still has 50
  // bytes to give. The call succeeds all the same, and the transfer must not stay open.
  ASSERT_TRUE(gateway_.ReadObject(100, address_, kLong, 0, buffer.data(), &read, &error));
  EXPECT_EQ(read, 100u);
  const Bytes whole = Pattern(150);
  EXPECT_EQ(buffer, Bytes(whole.begin(), whole.begin() + 100));

  // Another thread's command goes through: nothing of the transfer is held any more.
  auto other = std::async(std::launch::async, [this] {
    CGatewayVCStoVantra second;
    return Usable(second);
  });
  // The time limit turns a command that is stuck behind a held transfer into a failed assertion
  // here, ahead of the get() below.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

TEST_F(VantraBase, HostileAnswersEndWithinTheirBound) {
  // What decides the outcome is whether the byte count can be reached honestly. A missing last
  // mark does no harm, as the read ends at the caller's 150 bytes. A segment that moves nothing
  // would repeat for ever, so it ends the transfer with kErrorInternal, and so does a controller
  // that claims 200 bytes of a shorter offer. Each failing row reports 0 bytes moved.
  const struct {
    const char* what;
    FakeController::Script script;
    bool write;
    bool ok;
    DWORD moved;
    std::uint32_t code;
  } rows[] = {
      // Reports a 10-byte object, then delivers whole segments: only 10 bytes land.
      {"longer than announced", Scripted([](auto& s) { s.reportedLength = 10; }), false, true, 10, 0},
      {"empty segments", Scripted([](auto& s) { s.readSegment = 0; }), false, false, 0, kErrorInternal},
      {"length byte 0 on full segments", Scripted([](auto& s) { s.announcedLength = 0; }), false, false, 0,
       kErrorInternal},
      {"never the last segment", Scripted([](auto& s) { s.neverLast = true; }), false, true, 150, 0},
      {"claims more than it got", Scripted([](auto& s) { s.claimedWritten = 200; }), true, false, 0, kErrorInternal},
      {"takes nothing", Scripted([](auto& s) { s.acceptAtMost = 0; }), true, false, 0, kErrorInternal},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts from the same full object, whatever the row before it did.
    controller_.Set(kLong, 0, Pattern(150));
    controller_.SetScript(row.script);
    // Eight bytes beyond the 150 asked for show whether an answer spills over. In the write rows
    // the buffer is not used and the check on them holds by itself.
    Bytes buffer(150 + 8, 0xEE);
    DWORD moved = 0xFFFF;
    CErrorInfo error;
    const Bytes data = Pattern(150);
    const bool ok = row.write ? gateway_.WriteObject(150, address_, kLong, 0, data.data(), &moved, &error)
                              : gateway_.ReadObject(150, address_, kLong, 0, buffer.data(), &moved, &error);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(moved, row.moved);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    EXPECT_EQ(Bytes(buffer.begin() + 150, buffer.end()), Bytes(8, 0xEE));
    if (!row.write) {
      // Only the reported bytes are compared: the row with the 10-byte announcement checks 10
      // bytes, the failed reads none.
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + row.moved), Bytes(data.begin(), data.begin() + row.moved));
    }
    controller_.SetScript({});
    EXPECT_TRUE(Usable(gateway_));
  }
}

TEST_F(VantraBase, ControllerErrorsReachTheCaller) {
  controller_.Set(kLong, 0, Pattern(150));
  controller_.Refuse(0x3001, 0, 0x06090011);
  // failRequest counts requests from the moment it is set, starting at 1; 0 means the row sets
  // none. With 3, the opening request and the first segment succeed and the second segment fails.
  // In both rows the caller gets the controller's own code unchanged, not one of the gateway's.
  const struct {
    const char* what;
    WORD index;
    std::size_t failRequest;
    std::uint32_t code;
  } rows[] = {{"refused object", 0x3001, 0, 0x06090011}, {"second segment fails", kLong, 3, 0x08000020}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.failRequest != 0) controller_.FailRequest(row.failRequest, row.code);
    Bytes buffer(150);
    DWORD read = 0;
    CErrorInfo error;
    EXPECT_FALSE(gateway_.ReadObject(150, address_, row.index, 0, buffer.data(), &read, &error));
    EXPECT_EQ(error.GetErrorCode(), row.code);
    EXPECT_TRUE(Usable(gateway_));
  }
}

TEST_F(VantraBase, AbortModeStopsSegmentedTransfersOnly) {
  controller_.Set(kLong, 0, Pattern(150));
  // The mode is set before the calls here. Both 8-byte transfers then fail before their opening
  // request, while the 2-byte read, being expedited, does not look at the mode.
  gateway_.SetLockMode(1);
  const std::size_t before = RequestCount();
  Bytes buffer(8);
  DWORD read = 0;
  CErrorInfo error;
  EXPECT_TRUE(gateway_.ReadObject(2, address_, kLong, 0, buffer.data(), &read, &error));
  EXPECT_FALSE(gateway_.ReadObject(8, address_, kLong, 0, buffer.data(), &read, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorAbortedByUser);
  EXPECT_FALSE(gateway_.WriteObject(8, address_, kLong, 0, buffer.data(), &read, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorAbortedByUser);
  EXPECT_EQ(RequestCount(), before + 1) << "only the expedited read was sent";
  gateway_.SetLockMode(0);

  // Set from the controller's thread while the first segment is on its way.
  onRequest_ = [this](const V2Message& request) {
    // The mode changes when the segment is already on the wire. That segment is still finished and
    // counted, and the transfer stops before the next one, which is why both directions report 59
    // bytes moved.
    if (request.opCode == 0x62 || request.opCode == 0x6A) gateway_.SetLockMode(1);
  };
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write);
    Bytes big = Pattern(150);
    DWORD moved = 0;
    const bool ok = write ? gateway_.WriteObject(150, address_, kLong, 0, big.data(), &moved, &error)
                          : gateway_.ReadObject(150, address_, kLong, 0, big.data(), &moved, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.GetErrorCode(), kErrorAbortedByUser);
    EXPECT_EQ(moved, 59u);
    // The mode stays set until it is taken back; without this the write in the second round would
    // stop before its first segment and report no 59 bytes.
    gateway_.SetLockMode(0);
  }
  onRequest_ = nullptr;
  EXPECT_TRUE(Usable(gateway_));
}

// The segment's length field holds one byte: a longer segment was sent with the length cut to its low
// byte and all of its data. Now the step is refused before the wire, and the gateway stays usable.
TEST_F(VantraBase, ASegmentLongerThanItsLengthFieldIsRefusedBeforeTheWire) {
  const Bytes data = Pattern(300);
  const std::size_t before = RequestCount();
  CErrorInfo error;
  DWORD written = 0;
  // The step is called directly, because WriteObject cuts its data into segments of 59 bytes and
  // would not offer one this long. 300 is 0x12C, and its low byte alone would announce 44 bytes.
  EXPECT_FALSE(gateway_.DCS_SegmentWrite(address_, 0x00, data.data(), 300, &written, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(RequestCount(), before);
  EXPECT_TRUE(Usable(gateway_));
}

TEST_F(VantraBase, TypedReadsAndTheIdentityText) {
  std::uint64_t serial = 0;
  ASSERT_TRUE(gateway_.ReadObject5001(address_, &serial, nullptr));
  EXPECT_EQ(serial, 0x0123456789ABCDEFull);
  CErrorInfo error;
  // A missing output pointer is reported as an internal error and not written through.
  EXPECT_FALSE(gateway_.ReadObject16(address_, 0x2001, 0, nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);

  // The text is first read in its long form. If that is refused, a 4-byte read takes its place, so
  // "VANTRA" comes back as "VANT". The text ends at the first zero or at the first byte that is no
  // text: 'A', 'B', 0xFF gives "AB", and the 'C' behind it is not picked up again.
  const struct {
    const char* what;
    Bytes object;
    std::size_t failRequest;
    const char16_t* text;
  } rows[] = {
      {"whole text", {'V', 'A', 'N', 'T', 'R', 'A', ' ', '7', '0'}, 0, u"VANTRA 70"},
      {"long read refused, short form", {'V', 'A', 'N', 'T', 'R', 'A'}, 1, u"VANT"},
      {"bytes that are no text", {'A', 'B', 0xFF, 0xFE, 'C', 0x80}, 0, u"AB"},
      {"ends at the first zero", {'X', 0, 'Y', 'Z', 'W'}, 0, u"X"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_.Set(0x5000, 0, row.object);
    if (row.failRequest != 0) controller_.FailRequest(row.failRequest, 0x08000020);
    CStdStr<WCHAR> text;
    CErrorInfo textError;
    ASSERT_TRUE(gateway_.ReadObject5000Text(address_, &text, &textError));
    EXPECT_EQ(text, CStdStr<WCHAR>(row.text));
    // The refused long read leaves no error behind once the short form has succeeded.
    EXPECT_EQ(textError.GetErrorCode(), 0u);
  }
  // The node id of a command without layer values comes from the device's setting.
  BYTE node = 0;
  // With no command given, the node id can only come from the manager.
  EXPECT_TRUE(GetNodeId(nullptr, &manager_, address_.deviceHandle, &node, nullptr));
  EXPECT_EQ(node, 1);
}

TEST_F(VantraBase, StoreAndRestoreRaiseTheTimeoutOnlyForTheWrite) {
  DWORD baudRate = 0;
  DWORD timeout = 0;
  ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baudRate, &timeout, nullptr));
  // If the normal timeout were already 5000, raising it and putting it back could not be told
  // apart.
  ASSERT_NE(timeout, 5000u);
  // Written on the controller's side while the operation runs and read by the test afterwards,
  // hence atomic.
  std::atomic<DWORD> seenAtWrite{0};
  onRequest_ = [&](const V2Message& request) {
    // Picks out the expedited write to 0x2005, whose index travels low byte first as 0x05, 0x20.
    // The timeout in force is sampled at that moment, so the test sees that it was raised before
    // the write and not merely at some point during the call.
    if (request.opCode == 0x68 && request.data.size() > 3 && request.data[1] == 0x05 && request.data[2] == 0x20) {
      seenAtWrite = manager_.current.load();
    }
  };
  using Operation = bool (CGatewayVCStoVantra::*)(const DeviceAddress&, CErrorInfo*);
  const struct {
    const char* what;
    // A pointer to member lets one loop run all three operations through the same checks.
    Operation operation;
    BYTE subIndex;
    // The four characters the operation writes to 0x2005 at the row's subindex. Empty in the
    // refused row, where the object is not compared.
    Bytes signature;
    bool refused;
  } rows[] = {
      {"store", &CGatewayVCStoVantra::StoreParameters, 1, {'s', 'a', 'v', 'e'}, false},
      {"restore defaults", &CGatewayVCStoVantra::RestoreDefaultParameters, 2, {'l', 'o', 'a', 'd'}, false},
      {"restore factory", &CGatewayVCStoVantra::RestoreFactoryDefaultParameters, 3, {'l', 'o', 'a', 'd'}, false},
      {"write refused", &CGatewayVCStoVantra::StoreParameters, 1, {}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The refusal is not taken back in this test, so the row that needs it stands last.
    if (row.refused) controller_.Refuse(0x2005, row.subIndex, 0x08000022);
    {
      // The lock is given back at the closing brace, before the operation makes the manager record
      // new timeouts.
      std::lock_guard<std::mutex> guard(manager_.lock);
      manager_.timeouts.clear();
    }
    seenAtWrite = 0;
    CErrorInfo error;
    EXPECT_EQ((gateway_.*row.operation)(address_, &error), !row.refused);
    EXPECT_EQ(seenAtWrite.load(), 5000u);
    {
      std::lock_guard<std::mutex> guard(manager_.lock);
      // Exactly two changes, up and back, in the refused row too: a failed write must not leave
      // the device with the long timeout.
      EXPECT_EQ(manager_.timeouts, (std::vector<DWORD>{5000, timeout}));
    }
    DWORD after = 0;
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baudRate, &after, nullptr));
    EXPECT_EQ(after, timeout);
    if (!row.refused) {
      EXPECT_EQ(*controller_.Get(0x2005, row.subIndex), row.signature);
    }
    if (row.refused) {
      EXPECT_EQ(error.GetErrorCode(), 0x08000022u);
    }
  }
  onRequest_ = nullptr;

  // Enabled: refused before anything is written or changed.
  controller_.SetNumber(0x2001, 0, 0x0237, 2);
  const std::size_t before = RequestCount();
  {
    std::lock_guard<std::mutex> guard(manager_.lock);
    manager_.timeouts.clear();
  }
  CErrorInfo error;
  EXPECT_FALSE(gateway_.StoreParameters(address_, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadControllerState);
  EXPECT_EQ(error.GetProducer(), nullptr);
  EXPECT_EQ(RequestCount(), before + 1) << "only the statusword was read";
  std::lock_guard<std::mutex> guard(manager_.lock);
  EXPECT_TRUE(manager_.timeouts.empty());
}

TEST_F(VantraBase, DisableWaitsUntilTheDriveReportsDisabled) {
  // The clock starts 256 before the 32-bit limit and moves in steps of 100, so the tick count
  // wraps early in the wait. A limit worked out as a plain end time instead of a difference would
  // fail here.
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  controller_.SetNumber(0x2000, 0, 0x000F, 2);
  // A controlword is written only when the statusword shows an enabled drive. Disabled and in
  // fault both count as done without a write. A statusword that fits neither gives false with no
  // error code, unlike the wait that runs out, which reports kErrorCommandTimeout.
  const struct {
    const char* what;
    WORD status;
    int readsUntilDisabled;  // statusword reads after the controlword write before it shows disabled; -1 never
    bool ok;
    std::uint32_t code;
    bool writes;
  } rows[] = {
      {"already disabled", 0x0100, 0, true, 0, false},
      {"in fault", 0x1000, 0, true, 0, false},
      {"enabled, disables after some reads", 0x0237, 3, true, 0, true},
      {"enabled, never disables", 0x0237, -1, false, kErrorCommandTimeout, true},
      {"neither state", 0x0000, 0, false, 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_.SetNumber(0x2001, 0, row.status, 2);
    controller_.SetNumber(0x2000, 0, 0x000F, 2);
    std::atomic<int> countdown{-1};
    controller_.OnControlword([&](std::uint16_t control, FakeController&) {
      // Counting begins only when a controlword with bit 0 clear arrives; until then -1 keeps the
      // hook below idle.
      if ((control & 1) == 0) countdown = row.readsUntilDisabled;
    });
    onRequest_ = [&](const V2Message& request) {
      // Counts the reads of 0x2001, told by the low index byte 0x01. Starting at 3, three reads
      // take it down to 0 and the fourth finds 0 and switches the statusword to 0x0100. The
      // decrement then leaves -1, so the switch happens once. A start of -1 never gets there.
      if (request.opCode == 0x60 && request.data.size() > 2 && request.data[1] == 0x01 && countdown >= 0 &&
          countdown-- == 0) {
        controller_.SetNumber(0x2001, 0, 0x0100, 2);
      }
    };
    CErrorInfo error;
    EXPECT_EQ(gateway_.SetDisableState(address_, &error), row.ok);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    // 0x000F with bit 0 cleared is 0x000E, stored low byte first. Where no write is expected, the
    // 0x000F set above must still be there.
    EXPECT_EQ(*controller_.Get(0x2000, 0), row.writes ? (Bytes{0x0E, 0x00}) : (Bytes{0x0F, 0x00}));
    // The hook refers to this row's countdown, which ends with the loop body.
    onRequest_ = nullptr;
  }
  controller_.OnControlword(nullptr);
}

TEST_F(VantraBase, StateAndReadyWaitsEndAtTheirLimits) {
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  CErrorInfo error;
  const DWORD start = static_cast<DWORD>(clock.Current());
  // The statusword stays at 0x0100, so the state 0x0200 is never reached and the wait runs to its
  // limit.
  EXPECT_FALSE(gateway_.WaitForDeviceState(address_, 0x0200, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorCommandTimeout);
  // The subtraction is cut to 32 bits and so stays right across the wrap: from 0xFFFFFF00 to
  // 0x000006D0 is 2000. The upper bound leaves room for a few clock steps past the limit.
  EXPECT_GE(static_cast<DWORD>(clock.Current() - start), 2000u);
  EXPECT_LT(static_cast<DWORD>(clock.Current() - start), 2500u);
  EXPECT_TRUE(gateway_.WaitForDeviceState(address_, 0x0100, &error));

  EXPECT_TRUE(gateway_.WaitForDeviceReady(address_, &error));
  // A refused read does not end the wait at once. It goes on for at least 8000 and then reports
  // the controller's own code, where the state wait above reports a timeout.
  controller_.Refuse(0x2003, 1, 0x06060000);
  const DWORD readyStart = static_cast<DWORD>(clock.Current());
  EXPECT_FALSE(gateway_.WaitForDeviceReady(address_, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x06060000u);
  EXPECT_GE(static_cast<DWORD>(clock.Current() - readyStart), 8000u);
}

// Without a clock of the test's the base waits on the platform's real one, and a clock handed in and
// taken back again leaves the real one in place (the manual-clock test above shows the two-second limit).
TEST_F(VantraBase, WaitsRunOnTheRealClockByDefault) {
  EXPECT_EQ(gateway_.WaitClock(), &korvel::system::Clock::Real());
  ManualClock clock{0};
  gateway_.SetWaitClock(&clock);
  EXPECT_EQ(gateway_.WaitClock(), &clock);
  gateway_.SetWaitClock(nullptr);
  EXPECT_EQ(gateway_.WaitClock(), &korvel::system::Clock::Real());
}

// Runs without the fixture: no road, no controller and no manager, so everything seen here comes
// from the gateway and the command alone.
TEST(VantraBaseAlone, HookHandsDownLayerValuesWithoutTheApplicationSet) {
  VisibleVantra gateway;
  EXPECT_FALSE(gateway.CopyLayerParameters(nullptr));
  CCommandRoot command;
  command.SetLayerParameterStack(korvel::testing::ModeAndDevice());
  ASSERT_TRUE(gateway.CopyLayerParameters(&command));
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    BYTE value = 0;
    ASSERT_NE(gateway.Owned(i), nullptr);
    // The value starts at 0, so the 5 can only come from the layer values copied down. The "Mode"
    // entry of layer 4 must not arrive, as the owned commands are to carry just the layers below
    // it.
    EXPECT_TRUE(gateway.Owned(i)->GetLayerParameterData(3, u"NodeId", &value, 1, nullptr));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(gateway.Owned(i)->GetLayerParameterData(4, u"Mode", &value, 1, nullptr));
  }
  BYTE found = 0;
  // The command's own layer value is enough and no manager is needed. With neither of them, as in
  // the next call, there is no source for the node id and the result is false.
  EXPECT_TRUE(GetNodeId(&command, nullptr, 0, &found, nullptr));
  EXPECT_EQ(found, 5);
  EXPECT_FALSE(GetNodeId(nullptr, nullptr, 0, &found, nullptr));

  // Without a manager every operation that reaches the device fails at once.
  CErrorInfo error;
  DWORD read = 0;
  BYTE buffer[8] = {};
  EXPECT_FALSE(gateway.ReadObject(8, DeviceAddress{}, 0x2001, 0, buffer, &read, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_FALSE(gateway.WaitForDeviceReady(DeviceAddress{}, &error));
  // The error object is optional; the failure still comes back as the return value.
  EXPECT_FALSE(gateway.StoreParameters(DeviceAddress{}, nullptr));
}

}  // namespace
