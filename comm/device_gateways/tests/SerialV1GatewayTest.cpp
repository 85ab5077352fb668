// The Lirak and Lirak2 gateways over the real serial V1 stack ("KORVEL_RS232"), opened by the protocol
// stack manager on a pseudo-terminal with a scripted V1 controller behind it (8N1). Requests are checked
// as the controller received them: opcode and data words, little-endian fields.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

#include "TestDeviceCommand.h"
#include "comm/device_gateways/GatewayLirakToKorvelSerialV1.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "testing/gateway_harness/SerialStackOnTerminal.h"
#include "testing/serial_peers/V1Peer.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

namespace {

using namespace korvel::comm;
using korvel::serial::testing::Bytes;
using korvel::serial::testing::V1Answer;
using korvel::serial::testing::V1Misbehaviour;
using korvel::serial::testing::V1Peer;
using korvel::serial::testing::V1Request;

using korvel::device_gateways::testing::Device;
using korvel::device_gateways::testing::ExpectOutcome;

}  // namespace

namespace korvel::serial::testing {
void PrintTo(const V1Request& request, std::ostream* out) {
  *out << std::hex << "op " << static_cast<int>(request.opCode) << ":";
  for (const auto byte : request.data) *out << " " << static_cast<int>(byte);
}
}  // namespace korvel::serial::testing

namespace {

V1Answer Reply(const Bytes& data) {
  Bytes even = data;
  if (even.size() % 2 != 0) even.push_back(0);
  return V1Answer{0x00, even, false};
}

class SerialV1GatewayTest
    : public korvel::testing::SerialStackOnTerminal<V1Peer, ::testing::TestWithParam<DeviceFamily>> {
 protected:
  SerialV1GatewayTest() : SerialStackOnTerminal(0x5631) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenStack(u"KORVEL_RS232"));
    if (GetParam() == DeviceFamily::Lirak) {
      gateway = std::make_unique<CGatewayLirakToKorvelSerialV1>();
    } else {
      gateway = std::make_unique<CGatewayLirak2ToKorvelSerialV1>();
    }
  }
  void TearDown() override { CloseStack("the controller refused what the host sent"); }

  Device Command(std::uint32_t number) const { return Device(GetParam(), number); }
  // Runs a command and waits for the host's verdict on every answer the controller gave: the next
  // request's port reset must not take a verdict that is still on its way.
  bool Run(const Device& command) {
    const bool result = gateway->ExecuteCommand(command.get(), &manager, CGatewayDCStoPS::HandleArgument(handle), 0);
    peer.WaitForVerdicts(*m_answered, 2000);
    return result;
  }
  // Answers the requests in order; silence once the list is used up.
  void Answers(std::vector<std::optional<V1Answer>> answers) {
    auto queue = std::make_shared<std::vector<std::optional<V1Answer>>>(std::move(answers));
    auto next = std::make_shared<std::size_t>(0);
    peer.SetResponder([queue, next, answered = m_answered](const V1Request&) -> std::optional<V1Answer> {
      if (*next >= queue->size()) return std::nullopt;
      const std::optional<V1Answer>& answer = (*queue)[(*next)++];
      if (answer) ++*answered;
      return answer;
    });
  }
  // The requests received since the last call.
  std::vector<V1Request> Requests() {
    const std::vector<V1Request> all = peer.Requests();
    std::vector<V1Request> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_seen), all.end());
    m_seen = all.size();
    return fresh;
  }
  bool InitiateRead() {
    Answers({Reply({0, 0, 0, 0})});
    Device initiate = Command(kDcsInitiateSegmentedRead);
    initiate.Set<WORD>(0, 0x2000).Set<BYTE>(1, 1).Set<BYTE>(2, 3);
    return Run(initiate);
  }
  Device SegmentRead(BYTE control) {
    Device segment = Command(kDcsSegmentRead);
    segment.Set<WORD>(0, 3).Set<BYTE>(1, control);
    Run(segment);
    return segment;
  }

  std::unique_ptr<CGatewayLirakToKorvelSerialV1> gateway;

 private:
  std::size_t m_seen = 0;
  std::shared_ptr<std::atomic<std::size_t>> m_answered = std::make_shared<std::atomic<std::size_t>>(0);
};

INSTANTIATE_TEST_SUITE_P(Families, SerialV1GatewayTest, ::testing::Values(DeviceFamily::Lirak, DeviceFamily::Lirak2),
                         [](const auto& info) { return info.param == DeviceFamily::Lirak ? "Lirak" : "Lirak2"; });

// Request bytes, accepted answer sizes, return parameters and errors of the single commands.
TEST_P(SerialV1GatewayTest, SingleCommands) {
  const struct {
    const char* what;
    std::uint32_t number;
    std::function<void(Device&)> set;
    std::optional<V1Answer> answer;
    std::optional<V1Request> request;  // none: nothing may be sent
    bool result;
    std::uint32_t error;
    bool producer;
    std::uint32_t errorCode;
    Bytes data;  // return parameter 1, when not empty
  } rows[] = {
      {"ReadObject", kDcsReadObject, [](Device& d) { d.Set<WORD>(0, 0x6041).Set<BYTE>(1, 2).Set<BYTE>(2, 3); },
       Reply({0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}), V1Request{0x10, {0x41, 0x60, 2, 3}}, true, 0, false, 0,
       Bytes{0x11, 0x22, 0x33, 0x44}},
      {"ReadObject, 4-byte answer", kDcsReadObject, [](Device& d) { d.Set<WORD>(0, 0x6041); }, Reply({0, 0, 0, 0}),
       V1Request{0x10, {0x41, 0x60, 0, 1}}, false, kErrorSerialV1BadData, true, 0, Bytes{0, 0, 0, 0}},
      {"ReadObject, controller code",
       kDcsReadObject,
       [](Device& d) { d.Set<WORD>(0, 0x6041); },
       Reply({0x00, 0x00, 0x02, 0x06, 0, 0, 0, 0}),
       V1Request{0x10, {0x41, 0x60, 0, 1}},
       false,
       0x06020000,
       false,
       0x06020000,
       {}},
      {"WriteObject, 2 bytes padded",
       kDcsWriteObject,
       [](Device& d) {
         d.Set<WORD>(0, 0x2000).Set<BYTE>(1, 1).Set<BYTE>(2, 3).SetBytes(3, {0xAA, 0xBB, 0xCC}).Set<DWORD>(4, 2);
       },
       Reply({0, 0, 0, 0}),
       V1Request{0x11, {0x00, 0x20, 1, 3, 0xAA, 0xBB, 0, 0}},
       true,
       0,
       false,
       0,
       {}},
      {"WriteObject, 6 bytes refused",
       kDcsWriteObject,
       [](Device& d) {
         d.SetBytes(3, {1, 2, 3, 4, 5, 6}).Set<DWORD>(4, 6);
       },
       Reply({0, 0, 0, 0}),
       std::nullopt,
       false,
       kErrorBadParameter,
       true,
       0,
       {}},
      {"RequestCANFrame", kDcsRequestCANFrame, [](Device& d) { d.Set<WORD>(0, 0x181).Set<WORD>(1, 3); },
       Reply({0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), V1Request{0x21, {0x81, 0x01, 3, 0}}, true, 0, false, 0,
       Bytes{1, 2, 3}},
      {"ReadCANFrame asks as RequestCANFrame, 8 at most", kDcsReadCANFrame,
       [](Device& d) { d.Set<WORD>(0, 0x181).Set<WORD>(1, 20).Set<DWORD>(2, 1000); },
       Reply({0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), V1Request{0x21, {0x81, 0x01, 8, 0}}, true, 0, false, 0,
       Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {"ReadCANFrame, short answer", kDcsReadCANFrame, [](Device& d) { d.Set<WORD>(0, 0x181).Set<WORD>(1, 8); },
       Reply({0, 0, 0, 0, 1, 2}), V1Request{0x21, {0x81, 0x01, 8, 0}}, false, 0, false, 0,
       Bytes{1, 2, 0, 0, 0, 0, 0, 0}},
      {"SendCANFrame",
       kDcsSendCANFrame,
       [](Device& d) {
         d.Set<WORD>(0, 0x123).Set<WORD>(1, 2).SetBytes(2, {9, 8, 7});
       },
       std::nullopt,
       V1Request{0x20, {0x23, 0x01, 2, 0, 9, 8, 0, 0, 0, 0, 0, 0}},
       true,
       0,
       false,
       0,
       {}},
      {"SendCANFrame, length beyond the data",
       kDcsSendCANFrame,
       [](Device& d) {
         d.Set<WORD>(0, 0x123).Set<WORD>(1, 5).SetBytes(2, {9, 8});
       },
       std::nullopt,
       std::nullopt,
       false,
       kErrorBadParameter,
       true,
       0,
       {}},
      {"SendNMTService",
       kDcsSendNMTService,
       [](Device& d) { d.Set<WORD>(0, 3).Set<WORD>(1, 1); },
       std::nullopt,
       V1Request{0x0E, {3, 0, 1, 0}},
       true,
       0,
       false,
       0,
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Answers({row.answer});
    Device command = Command(row.number);
    row.set(command);
    ExpectOutcome(Run(command), command, row, row.number != kDcsSendCANFrame && row.number != kDcsSendNMTService);
    const std::vector<V1Request> requests = Requests();
    if (row.request) {
      EXPECT_EQ(requests, std::vector<V1Request>{*row.request});
    } else {
      EXPECT_TRUE(requests.empty());
    }
    EXPECT_FALSE(gateway->IsLocked());
  }
}

// The reset services succeed when the resetting node does not acknowledge; other services and a send
// that could not go out fail (Lirak with the stack's error, Lirak2 without a code).
TEST_P(SerialV1GatewayTest, NmtResetServices) {
  peer.SetMisbehaviour(V1Misbehaviour::NakRest);
  const auto nmt = [this](WORD specifier) {
    Device command = Command(kDcsSendNMTService);
    command.Set<WORD>(0, 3).Set<WORD>(1, specifier);
    Run(command);
    return command;
  };
  EXPECT_EQ(nmt(0x81).Status(), kStatusSuccessful);
  EXPECT_EQ(nmt(0x82).Status(), kStatusSuccessful);
  const Device start = nmt(0x01);
  EXPECT_EQ(start.Status(), kStatusFailed);
  EXPECT_EQ(start.Error() != 0, GetParam() == DeviceFamily::Lirak);
  peer.SetMisbehaviour(V1Misbehaviour::NakOpCode);
  EXPECT_EQ(nmt(0x82).Status(), kStatusSuccessful);

  // The port is gone: nothing went out, which is no success.
  peer.Stop();
  pair.CloseMaster();
  EXPECT_EQ(nmt(0x81).Status(), kStatusFailed);
  EXPECT_FALSE(gateway->IsLocked());
}

// A segmented read with alternating toggles; a segment that announces more bytes than it carries is
// reported as it came; the lock spans the transfer and is free after the last segment.
TEST_P(SerialV1GatewayTest, SegmentedRead) {
  ASSERT_TRUE(InitiateRead());
  EXPECT_TRUE(gateway->IsLocked());
  Answers({Reply({0, 0, 0, 0, 0x83, 'a', 'b', 'c'}), Reply({0, 0, 0, 0, 0x54, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})});
  const Device first = SegmentRead(0x00);
  EXPECT_EQ(first.Status(), kStatusSuccessful) << std::hex << first.Error();
  EXPECT_EQ(first.Octets(2), (Bytes{'a', 'b', 'c'}));
  EXPECT_TRUE(gateway->IsLocked());
  // 20 bytes announced, 12 (and the filler of the last word) came.
  const Device last = SegmentRead(0x40);
  EXPECT_EQ(last.Status(), kStatusSuccessful) << std::hex << last.Error();
  EXPECT_EQ(last.Number(1), 0x40u | 13u);
  EXPECT_EQ(last.Octets(2).size(), 13u);
  EXPECT_FALSE(gateway->IsLocked());
  EXPECT_EQ(Requests(),
            (std::vector<V1Request>{{0x12, {0x00, 0x20, 1, 3}}, {0x14, {0x00, 0x00}}, {0x14, {0x40, 0x00}}}));
}

// Toggle errors: an answer with the other toggle fails with "Toggle Error" and ends the transfer; a
// failed exchange reports its own error whatever toggle it was sent with.
TEST_P(SerialV1GatewayTest, SegmentReadFailures) {
  ASSERT_TRUE(InitiateRead());
  Answers({Reply({0, 0, 0, 0, 0xC1, 'x'})});
  const Device wrong = SegmentRead(0x00);
  EXPECT_EQ(wrong.Status(), kStatusFailed);
  EXPECT_EQ(wrong.Error(), kDeviceToggleError);
  EXPECT_TRUE(wrong.HasProducer());
  EXPECT_FALSE(gateway->IsLocked());

  for (const BYTE control : {BYTE{0x00}, BYTE{0x40}}) {
    SCOPED_TRACE(static_cast<int>(control));
    ASSERT_TRUE(InitiateRead());
    peer.SetMisbehaviour(V1Misbehaviour::NakRest);
    const Device failed = SegmentRead(control);
    peer.SetMisbehaviour(V1Misbehaviour::None);
    EXPECT_EQ(failed.Status(), kStatusFailed);
    EXPECT_EQ(failed.Error(), kErrorSerialV1NegativeAck);
    EXPECT_FALSE(gateway->IsLocked());
  }
  // No transfer on this thread: false, untouched.
  const Device stray = SegmentRead(0x00);
  EXPECT_EQ(stray.Status(), kStatusIdle);
}

// A segmented write: count in bits 0-5, more segments in bit 7; a count beyond the data is refused and
// ends the transfer.
TEST_P(SerialV1GatewayTest, SegmentedWrite) {
  Answers({Reply({0, 0, 0, 0})});
  Device initiate = Command(kDcsInitiateSegmentedWrite);
  initiate.Set<WORD>(0, 0x2000).Set<BYTE>(1, 1).Set<BYTE>(2, 3).Set<DWORD>(3, 8);
  ASSERT_TRUE(Run(initiate));
  const auto segment = [this](BYTE control, const Bytes& data, const Bytes& answer) {
    Answers({Reply(answer)});
    Device command = Command(kDcsSegmentWrite);
    command.Set<WORD>(0, 3).Set<BYTE>(1, control).SetBytes(2, data);
    Run(command);
    return command;
  };
  const Device first = segment(0x85, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0x05, 0});
  EXPECT_EQ(first.Status(), kStatusSuccessful) << std::hex << first.Error();
  EXPECT_EQ(first.Number(1), 0x05u);
  EXPECT_TRUE(gateway->IsLocked());
  const Device last = segment(0x43, {6, 7, 8}, {0, 0, 0, 0, 0x43, 0});
  EXPECT_EQ(last.Status(), kStatusSuccessful) << std::hex << last.Error();
  EXPECT_FALSE(gateway->IsLocked());
  EXPECT_EQ(Requests(),
            (std::vector<V1Request>{
                {0x13, {0x00, 0x20, 1, 3, 8, 0, 0, 0}}, {0x15, {0x85, 1, 2, 3, 4, 5}}, {0x15, {0x43, 6, 7, 8}}}));

  Answers({Reply({0, 0, 0, 0})});
  ASSERT_TRUE(Run(initiate));
  Requests();
  const Device refused = segment(0x85, {1, 2}, {0, 0, 0, 0, 0x05, 0});
  EXPECT_EQ(refused.Error(), kErrorBadParameter);
  EXPECT_FALSE(gateway->IsLocked());
  EXPECT_TRUE(Requests().empty());
}

// Another thread waits for the whole transfer, its abort included; the holder's abort ends it and
// leaves the command's status as it was.
TEST_P(SerialV1GatewayTest, AnotherThreadWaitsForTheTransfer) {
  ASSERT_TRUE(InitiateRead());
  auto stray = std::async(std::launch::async, [this] { return SegmentRead(0x00).Status(); });
  EXPECT_EQ(stray.get(), kStatusIdle);
  auto abort = std::async(std::launch::async, [this] {
    Device command = Command(kDcsAbortSegmentedTransfer);
    return Run(command);
  });
  Answers({Reply({0, 0, 0, 0, 0x81, 'a'}), Reply({0, 0, 0, 0, 0x41, 'b'})});
  EXPECT_EQ(SegmentRead(0x00).Status(), kStatusSuccessful);
  EXPECT_EQ(abort.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(SegmentRead(0x40).Status(), kStatusSuccessful);
  EXPECT_TRUE(abort.get());

  ASSERT_TRUE(InitiateRead());
  Device own = Command(kDcsAbortSegmentedTransfer);
  EXPECT_TRUE(Run(own));
  EXPECT_EQ(own.Status(), kStatusIdle);
  EXPECT_FALSE(gateway->IsLocked());
}

// A controller that stops answering at the Nth request of a transfer: every run ends with the locks free
// and the next command works from another thread.
TEST_P(SerialV1GatewayTest, AFailureAtEveryStepLeavesTheLocksFree) {
  // The silent controller is waited for once per run: a short protocol timeout keeps the loop quick.
  std::uint32_t baudRate = 0;
  std::uint32_t timeout = 0;
  ASSERT_EQ(manager.PS_GetProtocolStackSettings(handle, &baudRate, &timeout, nullptr), 1);
  ASSERT_EQ(manager.PS_SetProtocolStackSettings(handle, baudRate, 200, FALSE, nullptr), 1);
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    std::vector<std::optional<V1Answer>> answers{Reply({0, 0, 0, 0}), Reply({0, 0, 0, 0, 0x81, 1}),
                                                 Reply({0, 0, 0, 0, 0xC1, 2}), Reply({0, 0, 0, 0, 0x01, 3})};
    answers[n] = std::nullopt;
    Answers(answers);
    Device initiate = Command(kDcsInitiateSegmentedRead);
    if (Run(initiate)) {
      BYTE toggle = 0;
      for (int i = 0; i < 3 && gateway->IsLocked(); ++i, toggle ^= 0x40) SegmentRead(toggle);
    }
    EXPECT_FALSE(gateway->IsLocked());
    auto other = std::async(std::launch::async, [this] {
      Answers({Reply({0, 0, 0, 0, 1, 2, 3, 4})});
      Device read = Command(kDcsReadObject);
      return Run(read);
    });
    EXPECT_TRUE(other.get());
  }
}

// The older object dictionary commands of the Lirak: 16-bit fields, counts in words, the 54-byte first
// segment and the padding of an odd segment.
class SerialV1OlderCommandsTest : public SerialV1GatewayTest {};
INSTANTIATE_TEST_SUITE_P(Lirak, SerialV1OlderCommandsTest, ::testing::Values(DeviceFamily::Lirak));

TEST_P(SerialV1OlderCommandsTest, WriteODObjectSegments) {
  Bytes object(100);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(i);
  Answers({Reply({0, 0, 1, 0, 27, 0})});
  Device write = Command(kDcsWriteODObject);
  write.Set<WORD>(0, 3).Set<WORD>(1, 0x2000).Set<WORD>(2, 1).Set<WORD>(3, 100).SetBytes(5, object);
  EXPECT_TRUE(Run(write));
  EXPECT_EQ(write.Number(1), 1u);
  EXPECT_EQ(write.Number(2), 54u);
  EXPECT_TRUE(gateway->IsLocked());
  Bytes first{3, 0, 0x00, 0x20, 1, 0, 50, 0, 27, 0};
  first.insert(first.end(), object.begin(), object.begin() + 54);

  Answers({Reply({0, 0, 0, 0, 23, 0})});
  Device next = Command(kDcsWriteODObjectNextSegment);
  next.Set<WORD>(1, 46).SetBytes(2, Bytes(object.begin() + 54, object.end()));
  EXPECT_TRUE(Run(next));
  EXPECT_EQ(next.Number(2), 46u);
  EXPECT_FALSE(gateway->IsLocked());
  Bytes second{23, 0};
  second.insert(second.end(), object.begin() + 54, object.end());
  EXPECT_EQ(Requests(), (std::vector<V1Request>{{0x0C, first}, {0x0D, second}}));

  // A segment one frame cannot carry, or more bytes than given, is refused unsent.
  for (const auto& [count, size] : {std::pair<WORD, std::size_t>{600, 600}, {10, 4}}) {
    Answers({Reply({0, 0, 1, 0, 1, 0})});
    Device open = Command(kDcsWriteODObject);
    open.Set<WORD>(3, 2).SetBytes(5, {1, 2});
    ASSERT_TRUE(Run(open));
    Requests();
    Device refused = Command(kDcsWriteODObjectNextSegment);
    refused.Set<WORD>(1, count).SetBytes(2, Bytes(size, 1));
    EXPECT_FALSE(Run(refused));
    EXPECT_EQ(refused.Error(), kErrorBadParameter);
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(gateway->IsLocked());
  }
}

TEST_P(SerialV1OlderCommandsTest, OddSegmentsArePadded) {
  const struct {
    std::uint32_t number;
    std::int32_t signedType;
    Bytes data;
    BYTE pad;
  } rows[] = {
      {kDcsWriteODObject, 1, {1, 2, 0x80}, 0xFF},
      {kDcsWriteODObject, 1, {1, 2, 0x7F}, 0x00},
      {kDcsWriteODObject, 0, {1, 2, 0x80}, 0x00},
      {kDcsWriteODObjectNextSegment, 1, {1, 2, 0x7F}, 0xFF},
      {kDcsWriteODObjectNextSegment, 0, {1, 2, 0x80}, 0x00},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number * 100 + row.signedType);
    if (row.number == kDcsWriteODObjectNextSegment) {
      Answers({Reply({0, 0, 1, 0, 1, 0})});
      Device open = Command(kDcsWriteODObject);
      open.Set<WORD>(3, 2).SetBytes(5, {1, 2});
      ASSERT_TRUE(Run(open));
      Requests();
    }
    Answers({Reply({0, 0, 0, 0, 2, 0})});
    Device write = Command(row.number);
    if (row.number == kDcsWriteODObject) {
      write.Set<WORD>(3, 3).SetBytes(5, row.data).Set<std::int32_t>(6, row.signedType);
    } else {
      write.Set<WORD>(1, 3).SetBytes(2, row.data).Set<std::int32_t>(3, row.signedType);
    }
    EXPECT_TRUE(Run(write));
    EXPECT_EQ(write.Number(2), 3u);
    const std::vector<V1Request> requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].data.back(), row.pad);
    EXPECT_FALSE(gateway->IsLocked());
  }
}

TEST_P(SerialV1OlderCommandsTest, ReadODObject) {
  Answers({Reply({0, 0, 1, 0, 3, 0, 'a', 'b', 'c', 'd', 'e', 'f'})});
  Device read = Command(kDcsReadODObject);
  read.Set<WORD>(0, 3).Set<WORD>(1, 0x1008).Set<WORD>(2, 0).Set<WORD>(3, 4);
  EXPECT_TRUE(Run(read));
  EXPECT_EQ(read.Number(2), 4u);
  EXPECT_EQ(read.Octets(3), (Bytes{'a', 'b', 'c', 'd'}));
  EXPECT_TRUE(gateway->IsLocked());
  Answers({Reply({5, 0, 0, 0, 0, 0})});
  Device next = Command(kDcsReadODObjectNextSegment);
  next.Set<WORD>(1, 10);
  EXPECT_FALSE(Run(next));
  EXPECT_EQ(next.Error(), 0x0F000005u);
  EXPECT_EQ(next.Number(0), 5u);
  EXPECT_FALSE(gateway->IsLocked());
  EXPECT_EQ(Requests(), (std::vector<V1Request>{{0x0A, {3, 0, 0x08, 0x10, 0, 0}}, {0x0B, {0, 0}}}));
}

// Each family carries only its own commands.
TEST(SerialV1GatewayFamilies, RefusedIds) {
  CGatewayLirakToKorvelSerialV1 lirak;
  CCommand_DCS_Lirak lss;
  ASSERT_TRUE(lss.DefineCommand(DeviceCommandId(DeviceFamily::Lirak, kDcsSendLSSFrame)));
  EXPECT_FALSE(lirak.ExecuteCommand(&lss, nullptr, nullptr, 0));
  EXPECT_EQ(lss.GetStatus(), kStatusIdle);
  CGatewayLirak2ToKorvelSerialV1 lirak2;
  for (const std::uint32_t number : {kDcsReadODObject, kDcsWriteODObjectNextSegment}) {
    CCommand_DCS_Lirak older;
    ASSERT_TRUE(older.DefineCommand(DeviceCommandId(DeviceFamily::Lirak, number)));
    EXPECT_FALSE(lirak2.ExecuteCommand(&older, nullptr, nullptr, 0));
    EXPECT_EQ(older.GetStatus(), kStatusIdle);
  }
}

}  // namespace
