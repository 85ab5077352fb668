// The Tovix gateway over the real infoteam serial stack ("INFOTEAM SERIAL"), opened by the protocol stack
// manager on a pseudo-terminal with a scripted infoteam device behind it. Packages are checked as the
// device received them: the 11-byte chunk header, then type 0xF1, the opcode and the payload.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "TestDeviceCommand.h"
#include "comm/device_gateways/GatewayTovixToInfoteamSerial.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/protocols/serial/InfoteamSerialFrame.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "testing/gateway_harness/SerialStackOnTerminal.h"
#include "testing/serial_peers/InfoteamPeer.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

namespace {

using namespace korvel::comm;
using korvel::serial::testing::InfoteamPeer;
using Bytes = InfoteamPeer::Bytes;
using korvel::device_gateways::testing::ExpectOutcome;

// The answer frame of a package: length, checksum, the package (type 0xF1, then `data`).
Bytes Frame(const Bytes& data, bool typed = true) {
  Bytes package;
  if (typed) package.push_back(0xF1);
  package.insert(package.end(), data.begin(), data.end());
  return InfoteamPeer::AnswerFrame(package);
}

// A device command of the Tovix family.
class Device : public korvel::device_gateways::testing::Device {
 public:
  explicit Device(std::uint32_t number) : korvel::device_gateways::testing::Device(DeviceFamily::Tovix, number) {}
};

class InfoteamGatewayTest : public korvel::testing::SerialStackOnTerminal<InfoteamPeer> {
 protected:
  InfoteamGatewayTest() : SerialStackOnTerminal(0x4954) {}
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenStack(u"INFOTEAM SERIAL")); }
  void TearDown() override { CloseStack("the device refused a chunk the host sent"); }

  // Runs a command and waits for the host's reply to every answer given so far: the next request's port
  // reset must not take a reply that is still on its way.
  bool Run(Device& command) {
    const bool result = gateway.ExecuteCommand(command.get(), &manager, CGatewayDCStoPS::HandleArgument(handle), 0);
    peer.WaitForReplies(m_answers, 2000);
    return result;
  }
  void Answer(const Bytes& data, bool typed = true) {
    peer.QueueAnswer({Frame(data, typed)});
    ++m_answers;
  }
  // The packages received since the last call, without their chunk header.
  std::vector<Bytes> Packages() {
    const std::vector<Bytes> chunks = peer.Chunks();
    std::vector<Bytes> packages;
    for (std::size_t i = m_seen; i < chunks.size(); ++i) packages.emplace_back(chunks[i].begin() + 11, chunks[i].end());
    m_seen = chunks.size();
    return packages;
  }
  bool InitiateRead() {
    Answer({0, 0, 0, 0, 20, 0, 0, 0});
    Device initiate(kDcsInitiateSegmentedRead);
    initiate.Set<BYTE>(0, 2).Set<WORD>(1, 0x2000).Set<BYTE>(2, 1).Set<BYTE>(3, 3);
    return Run(initiate);
  }
  Device SegmentRead() {
    Device segment(kDcsSegmentRead);
    segment.Set<BYTE>(0, 2);
    Run(segment);
    return segment;
  }

  CGatewayTovixToInfoteamSerial gateway;

 private:
  std::size_t m_answers = 0;
  std::size_t m_seen = 0;
};

Bytes Package(BYTE opCode, const Bytes& payload) {
  Bytes package{0xF1, opCode};
  package.insert(package.end(), payload.begin(), payload.end());
  return package;
}

Bytes Padded(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

// Payloads, accepted answer sizes, return parameters and errors of the single commands.
TEST_F(InfoteamGatewayTest, SingleCommands) {
  const struct {
    const char* what;
    std::uint32_t number;
    std::function<void(Device&)> set;
    std::optional<Bytes> answer;
    std::optional<Bytes> package;  // none: nothing may be sent
    bool result;
    std::uint32_t error;
    bool producer;
    std::uint32_t errorCode;
    Bytes data;  // return parameter 1, when not empty
  } rows[] = {
      {"ReadObject", kDcsReadObject,
       [](Device& d) { d.Set<BYTE>(0, 2).Set<WORD>(1, 0x6041).Set<BYTE>(2, 0).Set<BYTE>(3, 3); },
       Bytes{0, 0, 0, 0, 0x37, 0x06, 0, 0}, Package(0x10, {2, 0x41, 0x60, 0, 3}), true, 0, false, 0,
       Bytes{0x37, 0x06, 0, 0}},
      {"ReadObject, 4 bytes without error code",
       kDcsReadObject,
       [](Device& d) { d.Set<WORD>(1, 0x6041); },
       Bytes{0, 0, 0, 0},
       Package(0x10, {0, 0x41, 0x60, 0, 1}),
       false,
       kErrorInfoteamBadData,
       true,
       0,
       {}},
      {"ReadObject, 4 bytes with error code",
       kDcsReadObject,
       [](Device& d) { d.Set<WORD>(1, 0x6041); },
       Bytes{0x00, 0x00, 0x02, 0x06},
       Package(0x10, {0, 0x41, 0x60, 0, 1}),
       false,
       0x06020000,
       false,
       0x06020000,
       {}},
      {"ReadObject, 6 bytes",
       kDcsReadObject,
       [](Device& d) { d.Set<WORD>(1, 0x6041); },
       Bytes{0, 0, 0, 0, 1, 2},
       Package(0x10, {0, 0x41, 0x60, 0, 1}),
       false,
       kErrorInfoteamBadData,
       true,
       0,
       {}},
      {"WriteObject",
       kDcsWriteObject,
       [](Device& d) {
         d.Set<BYTE>(0, 2).Set<WORD>(1, 0x2000).Set<BYTE>(2, 1).Set<BYTE>(3, 3).SetBytes(4, {7, 8});
       },
       Bytes{0, 0, 0, 0},
       Package(0x11, {2, 0x00, 0x20, 1, 3, 7, 8, 0, 0}),
       true,
       0,
       false,
       0,
       {}},
      {"WriteObject, 5 bytes refused",
       kDcsWriteObject,
       [](Device& d) {
         d.SetBytes(4, {1, 2, 3, 4, 5});
       },
       std::nullopt,
       std::nullopt,
       false,
       kErrorBadParameter,
       true,
       0,
       {}},
      {"SendNMTService waits for its answer",
       kDcsSendNMTService,
       [](Device& d) { d.Set<BYTE>(0, 2).Set<WORD>(1, 3).Set<WORD>(2, 0x81); },
       Bytes{0, 0, 0, 0},
       Package(0x0E, {2, 3, 0, 0x81, 0}),
       true,
       0,
       false,
       0,
       {}},
      {"SendCANFrame",
       kDcsSendCANFrame,
       [](Device& d) {
         d.Set<BYTE>(0, 2).Set<WORD>(1, 0x123).Set<WORD>(2, 2).SetBytes(3, {9, 8, 7});
       },
       Bytes{0, 0, 0, 0},
       Package(0x20, Padded({2, 0x23, 0x01, 2, 0, 9, 8}, 13)),
       true,
       0,
       false,
       0,
       {}},
      {"SendCANFrame, length beyond the data",
       kDcsSendCANFrame,
       [](Device& d) { d.Set<WORD>(1, 0x123).Set<WORD>(2, 4).SetBytes(3, {9}); },
       std::nullopt,
       std::nullopt,
       false,
       kErrorBadParameter,
       true,
       0,
       {}},
      {"RequestCANFrame", kDcsRequestCANFrame, [](Device& d) { d.Set<BYTE>(0, 2).Set<WORD>(1, 0x181).Set<WORD>(2, 3); },
       Bytes{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, Package(0x21, Padded({2, 0x81, 0x01, 3, 0}, 54)), true, 0, false, 0,
       Bytes{1, 2, 3}},
      {"ReadCANFrame asks as RequestCANFrame", kDcsReadCANFrame,
       [](Device& d) { d.Set<BYTE>(0, 2).Set<WORD>(1, 0x181).Set<WORD>(2, 3).Set<DWORD>(3, 5000); },
       Bytes{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, Package(0x21, Padded({2, 0x81, 0x01, 3, 0}, 54)), true, 0, false, 0,
       Bytes{1, 2, 3}},
      {"RequestCANFrame, 4 bytes without error code", kDcsRequestCANFrame,
       [](Device& d) { d.Set<WORD>(1, 0x181).Set<WORD>(2, 3); }, Bytes{0, 0, 0, 0},
       Package(0x21, Padded({0, 0x81, 0x01, 3, 0}, 54)), false, kErrorInfoteamBadData, true, 0, Bytes{0, 0, 0}},
      {"SendLSSFrame, the first 8 bytes",
       kDcsSendLSSFrame,
       [](Device& d) {
         d.Set<BYTE>(0, 2).SetBytes(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
       },
       Bytes{0, 0, 0, 0},
       Package(0x30, {2, 1, 2, 3, 4, 5, 6, 7, 8}),
       true,
       0,
       false,
       0,
       {}},
      {"ReadLSSFrame", kDcsReadLSSFrame, [](Device& d) { d.Set<BYTE>(0, 2).Set<WORD>(1, 100); },
       Bytes{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, Package(0x31, {2, 100, 0}), true, 0, false, 0,
       Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {"ReadLSSFrame, 4 bytes without error code", kDcsReadLSSFrame, [](Device& d) { d.Set<WORD>(1, 100); },
       Bytes{0, 0, 0, 0}, Package(0x31, {0, 100, 0}), false, kErrorInfoteamBadData, true, 0,
       Bytes{0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.answer) Answer(*row.answer);
    Device command(row.number);
    row.set(command);
    ExpectOutcome(Run(command), command, row);
    const std::vector<Bytes> packages = Packages();
    if (row.package) {
      EXPECT_EQ(packages, std::vector<Bytes>{*row.package});
    } else {
      EXPECT_TRUE(packages.empty());
    }
    EXPECT_FALSE(gateway.IsLocked());
  }
}

// "Login", "Logout" and "SetState" go as raw packages; the answer's second byte is the result.
TEST_F(InfoteamGatewayTest, DeviceControlCommands) {
  const struct {
    const char* what;
    std::uint32_t number;
    std::function<void(Device&)> set;
    Bytes answer;
    Bytes package;
    std::uint32_t error;
  } rows[] = {
      {"Login", kDcsLogin, [](Device& d) { d.Set<WORD>(0, 257); }, {0x01, 0x00}, {0x01, 0x01, 0x02, 0x01, 0x01}, 0},
      {"Login refused", kDcsLogin, [](Device& d) { d.Set<WORD>(0, 64); }, {0x01, 0x05, 0x00}, {1, 1, 2, 64, 0}, 5},
      {"Logout", kDcsLogout, [](Device&) {}, {0x01, 0x00}, {0x01, 0x01, 0x00}, 0},
      {"SetState", kDcsSetState, [](Device& d) { d.Set<BYTE>(0, 2); }, {0x01, 0x00}, {0x01, 0x07, 0x01, 0x02}, 0},
      {"SetState, 1-byte answer",
       kDcsSetState,
       [](Device& d) { d.Set<BYTE>(0, 1); },
       {0x01},
       {1, 7, 1, 1},
       kErrorInfoteamBadData},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Answer(row.answer, false);
    Device command(row.number);
    row.set(command);
    EXPECT_EQ(Run(command), row.error == 0);
    EXPECT_EQ(command.Error(), row.error);
    EXPECT_EQ(command.Number(0), row.error == kErrorInfoteamBadData ? 0 : row.error);
    EXPECT_EQ(Packages(), std::vector<Bytes>{row.package});
  }
}

// A segmented read: a segment with bit 7 clear keeps the transfer, a 4-byte answer brings no data and
// keeps it too, bit 7 set ends it.
TEST_F(InfoteamGatewayTest, SegmentedRead) {
  ASSERT_TRUE(InitiateRead());
  EXPECT_TRUE(gateway.IsLocked());
  Answer({0, 0, 0, 0, 0x05, 1, 2, 3, 4, 5});
  Device first = SegmentRead();
  EXPECT_EQ(first.Status(), kStatusSuccessful) << std::hex << first.Error();
  EXPECT_EQ(first.Octets(2), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_TRUE(gateway.IsLocked());
  Answer({0, 0, 0, 0});
  Device empty = SegmentRead();
  EXPECT_EQ(empty.Status(), kStatusSuccessful) << std::hex << empty.Error();
  EXPECT_TRUE(empty.Octets(2).empty());
  EXPECT_TRUE(gateway.IsLocked());
  // 10 bytes announced, 5 came.
  Answer({0, 0, 0, 0, 0x8A, 6, 7, 8, 9, 10});
  Device last = SegmentRead();
  EXPECT_EQ(last.Status(), kStatusSuccessful) << std::hex << last.Error();
  EXPECT_EQ(last.Number(1), 0x85u);
  EXPECT_EQ(last.Octets(2), (Bytes{6, 7, 8, 9, 10}));
  EXPECT_FALSE(gateway.IsLocked());
  EXPECT_EQ(Packages(), (std::vector<Bytes>{Package(0x12, {2, 0x00, 0x20, 1, 3}), Package(0x14, {2}),
                                            Package(0x14, {2}), Package(0x14, {2})}));
}

// A segmented write: the last segment (bit 7) may carry no data; a count beyond the data is refused and
// ends the transfer.
TEST_F(InfoteamGatewayTest, SegmentedWrite) {
  const auto initiate = [this] {
    Answer({0, 0, 0, 0});
    Device command(kDcsInitiateSegmentedWrite);
    command.Set<BYTE>(0, 2).Set<WORD>(1, 0x2000).Set<BYTE>(2, 1).Set<BYTE>(3, 3).Set<DWORD>(4, 3);
    return Run(command);
  };
  const auto segment = [this](BYTE control, const Bytes& data, bool answered) {
    if (answered) Answer({0, 0, 0, 0});
    Device command(kDcsSegmentWrite);
    command.Set<BYTE>(0, 2).Set<BYTE>(1, control).SetBytes(2, data);
    Run(command);
    return command;
  };
  ASSERT_TRUE(initiate());
  EXPECT_EQ(segment(0x03, {1, 2, 3}, true).Status(), kStatusSuccessful);
  EXPECT_TRUE(gateway.IsLocked());
  EXPECT_EQ(segment(0x80, {}, true).Status(), kStatusSuccessful);
  EXPECT_FALSE(gateway.IsLocked());
  EXPECT_EQ(Packages(), (std::vector<Bytes>{Package(0x13, {2, 0x00, 0x20, 1, 3, 3, 0, 0, 0}),
                                            Package(0x15, {2, 0x03, 1, 2, 3}), Package(0x15, {2, 0x80})}));

  ASSERT_TRUE(initiate());
  Packages();
  const Device refused = segment(0x05, {1, 2}, false);
  EXPECT_EQ(refused.Error(), kErrorBadParameter);
  EXPECT_FALSE(gateway.IsLocked());
  EXPECT_TRUE(Packages().empty());
}

// Another thread waits for the whole transfer, its abort included; a segment on a thread without the
// transfer returns false untouched.
TEST_F(InfoteamGatewayTest, AnotherThreadWaitsForTheTransfer) {
  ASSERT_TRUE(InitiateRead());
  auto stray = std::async(std::launch::async, [this] { return SegmentRead().Status(); });
  EXPECT_EQ(stray.get(), kStatusIdle);
  auto abort = std::async(std::launch::async, [this] {
    Device command(kDcsAbortSegmentedTransfer);
    return Run(command);
  });
  Answer({0, 0, 0, 0, 0x01, 1});
  EXPECT_EQ(SegmentRead().Status(), kStatusSuccessful);
  EXPECT_EQ(abort.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  Answer({0, 0, 0, 0, 0x81, 2});
  EXPECT_EQ(SegmentRead().Status(), kStatusSuccessful);
  EXPECT_TRUE(abort.get());
  EXPECT_FALSE(gateway.IsLocked());
}

// A device that stops answering at the Nth package of a transfer: every run ends with the locks free and
// the next command works from another thread.
TEST_F(InfoteamGatewayTest, AFailureAtEveryStepLeavesTheLocksFree) {
  // The silent controller is waited for once per run: a short protocol timeout keeps the loop quick.
  std::uint32_t baudRate = 0;
  std::uint32_t timeout = 0;
  ASSERT_EQ(manager.PS_GetProtocolStackSettings(handle, &baudRate, &timeout, nullptr), 1);
  ASSERT_EQ(manager.PS_SetProtocolStackSettings(handle, baudRate, 200, FALSE, nullptr), 1);
  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const std::vector<Bytes> answers{{0, 0, 0, 0, 20, 0, 0, 0}, {0, 0, 0, 0, 0x01, 1}, {0, 0, 0, 0, 0x81, 2}};
    // Each answer is given just before the package it answers: one queued ahead would leave Run waiting
    // for the host's reply to an answer the device has not sent yet.
    if (n > 0) Answer(answers[0]);
    Device initiate(kDcsInitiateSegmentedRead);
    if (Run(initiate)) {
      for (std::size_t i = 0; i < 2 && gateway.IsLocked(); ++i) {
        if (i + 1 < n) Answer(answers[i + 1]);
        SegmentRead();
      }
    }
    EXPECT_FALSE(gateway.IsLocked());
    auto other = std::async(std::launch::async, [this] {
      Answer({0, 0, 0, 0, 1, 2, 3, 4});
      Device read(kDcsReadObject);
      return Run(read);
    });
    EXPECT_TRUE(other.get());
  }
}

}  // namespace
