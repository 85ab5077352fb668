// The EtherCAT gateways of the Lirak3 and Brontal families against the scripted slave: device commands
// through the gateway, the protocol layer's EtherCAT gateway and its UDP socket on the loopback device.
// What the slave receives is compared with what the command should put on the wire.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comm/device_gateways/GatewayBrontalToEtherCAT.h"
#include "comm/device_gateways/GatewayLirak3ToEtherCAT.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/JournalEvents.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"
#include "comm/protocols/ethercat/GatewayEtherCATToSocket.h"
#include "platform/system/clock.h"
#include "testing/ethercat_slave/EtherCatSlave.h"
#include "testing/gateway_harness/EtherCatChain.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using namespace korvel::testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint16_t kMailboxOut = 0x1000;
constexpr std::uint16_t kMailboxIn = 0x1400;

// Hands the frame commands straight to the socket gateway of one adapter.
class LoopbackInterfaces : public CInterfaceManager {
 public:
  explicit LoopbackInterfaces(CGatewaySocketToSocketLib* socket) : socket_(socket) {}
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    return socket_->ExecuteCommand(command, nullptr, nullptr, transaction);
  }

 private:
  CGatewaySocketToSocketLib* socket_;
};

// The protocol stack behind one handle: the protocol layer's EtherCAT gateway on the loopback socket. It
// tells its time-out when asked and notes the time-out and id of every protocol command it runs; its
// clock is the gateway's too.
class LoopbackStack : public CProtocolStackManagerBase {
 public:
  explicit LoopbackStack(CGatewaySocketToSocketLib* socket) : interfaces_(socket) {
    m_nLayerCode = static_cast<std::int32_t>(kLayerProtocolStack);
  }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    {
      std::lock_guard guard(mutex_);
      timeouts.push_back(command->GetContextValue());
      ids.push_back(command->GetCommandId());
    }
    return gateway_.ExecuteCommand(command, &interfaces_, CGatewayPStoI::HandleArgument(1), transaction);
  }
  void SetClock(korvel::system::Clock* clock) override {
    CProtocolStackManagerBase::SetClock(clock);
    gateway_.SetClock(clock);
  }
  int PS_GetProtocolStackSettings(std::uint32_t, std::uint32_t* baudRate, std::uint32_t* timeout,
                                  CErrorInfo*) override {
    if (!stackTimeout) return 0;
    *baudRate = 0;
    *timeout = *stackTimeout;
    return 1;
  }
  std::optional<std::uint32_t> stackTimeout;
  std::vector<std::int32_t> timeouts;
  std::vector<std::uint32_t> ids;

 private:
  std::mutex mutex_;
  LoopbackInterfaces interfaces_;
  CGatewayEtherCATToSocket gateway_;
};

struct Datagram {
  std::uint8_t cmd = 0;
  std::uint8_t idx = 0;
  std::uint16_t adp = 0;
  std::uint16_t ado = 0;
  std::uint16_t length = 0;
  Bytes data;
};

// The datagrams of the master's frames, in order.
std::vector<Datagram> Datagrams(const std::vector<Bytes>& frames) {
  std::vector<Datagram> all;
  for (const Bytes& frame : frames) {
    std::size_t at = 2;
    while (at + 12 <= frame.size()) {
      const std::uint8_t* d = frame.data() + at;
      Datagram datagram;
      datagram.cmd = d[0];
      datagram.idx = d[1];
      datagram.adp = static_cast<std::uint16_t>(d[2] | d[3] << 8);
      datagram.ado = static_cast<std::uint16_t>(d[4] | d[5] << 8);
      const auto lengthWord = static_cast<std::uint16_t>(d[6] | d[7] << 8);
      datagram.length = lengthWord & 0x7FF;
      if (at + 12 + datagram.length > frame.size()) break;
      datagram.data.assign(d + 10, d + 10 + datagram.length);
      all.push_back(datagram);
      if ((lengthWord & 0x8000) == 0) break;
      at += 12 + datagram.length;
    }
  }
  return all;
}

template <class Command>
std::unique_ptr<CCommandRoot> DeviceCommand(DeviceFamily family, std::uint32_t number) {
  auto command = std::make_unique<Command>();
  command->DefineCommand(DeviceCommandId(family, number));
  return command;
}

// Device-layer addressing values a command carries.
void SetAddressing(CCommandRoot& command, std::optional<std::uint16_t> station, std::optional<std::uint16_t> position) {
  CLayerParameterSet set(static_cast<std::int32_t>(kLayerDevice));
  if (station) set.AddEntryWithValue(u"StationId", &*station, 2, kTypeUInt16);
  if (position) set.AddEntryWithValue(u"PositionAddr", &*position, 2, kTypeUInt16);
  CLayerParameterStack stack;
  stack.Push(set);
  command.SetLayerParameterStack(stack);
}

// A gateway setting with its value, as the device gives it.
void AddSetting(CGateway& gateway, const char16_t* name, std::uint16_t value) {
  gateway.AddParameter(name, &value, 2, kTypeUInt16);
  gateway.SetParameterData(name, &value, 2, nullptr);
}

std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

class EtherCatGateway : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(slave_.Ok());
    slave_.SetMailboxAreas(kMailboxOut, 0x400, kMailboxIn, 0x400);
    ASSERT_TRUE(korvel::testing::OpenLoopbackSocket(socket_, slave_.Port()));
  }
  void TearDown() override {
    socket_.ClosePort(nullptr);
    // The chain refused nothing the master sent, unless the test wanted it to.
    EXPECT_EQ(slave_.Refusals(), std::vector<std::string>{});
  }

  bool Run(CGateway& gateway, CCommandRoot& command) {
    command.SetGateway(&gateway);
    return command.Execute(&stack_, CGatewayDCStoPS::HandleArgument(1), 0) != 0;
  }
  std::unique_ptr<CCommandRoot> Lirak3(std::uint32_t number, std::int32_t timeout = 1000) {
    auto command = DeviceCommand<CCommand_DCS_Lirak3>(DeviceFamily::Lirak3, number);
    command->SetContextValue(timeout);
    return command;
  }
  std::unique_ptr<CCommandRoot> Brontal(std::uint32_t number, std::int32_t timeout = 1000) {
    auto command = DeviceCommand<CCommand_DCS_Brontal>(DeviceFamily::Brontal, number);
    command->SetContextValue(timeout);
    return command;
  }
  static void SetObjectAddress(CCommandRoot& command, std::uint16_t index, std::uint8_t subIndex) {
    command.SetParameterData(0, &index, 2);
    command.SetParameterData(1, &subIndex, 1);
  }
  // Runs the command `make` gives while the slave drops the `lost`th frame from now on, then checks that
  // another thread's commands pass both locks: the gateway's (an object read on the same gateway) and the
  // protocol stack's (a register read through another gateway).
  void LoseOneFrame(int lost, CGatewayDCStoEtherCAT& gateway,
                    const std::function<std::unique_ptr<CCommandRoot>()>& make) {
    const int base = static_cast<int>(slave_.Frames().size());
    slave_.SetProgram([this, base, lost](const Bytes& frame, int number) -> std::vector<Bytes> {
      if (number == base + lost) return {};
      return {slave_.Process(frame)};
    });
    auto command = make();
    Run(gateway, *command);
    slave_.SetProgram({});
    slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
    const bool brontal = dynamic_cast<CGatewayBrontalToEtherCAT*>(&gateway) != nullptr;
    auto next = brontal ? Brontal(kDcsReadObject) : Lirak3(kDcsReadObject);
    // A Lirak3 read goes to station 0x1001, which the chain has before and after a state change gave
    // that address to the slave at position 0xFFFF too.
    if (!brontal) SetAddressing(*next, 0x1001, std::nullopt);
    SetObjectAddress(*next, 0x1000, 0);
    EXPECT_TRUE(std::async(std::launch::async, [&] { return Run(gateway, *next); }).get()) << "lost " << lost;
    CGatewayLirak3ToEtherCAT other;
    auto registers = Lirak3(kDcsReadRegister);
    SetAddressing(*registers, 0x1001, std::nullopt);
    const std::uint16_t address = 0x0130;
    const std::uint16_t length = 2;
    registers->SetParameterData(0, &address, 2);
    registers->SetParameterData(1, &length, 2);
    EXPECT_TRUE(std::async(std::launch::async, [&] { return Run(other, *registers); }).get()) << "lost " << lost;
  }
  // The stack's time-outs on `clock`, which the slave moves on by `perFrame` ms with every frame it
  // answers (and counts in `frames`, when given).
  void TimeFramesOn(korvel::system::ManualClock& clock, std::uint64_t perFrame, int* frames = nullptr) {
    stack_.SetClock(&clock);
    slave_.SetProgram([this, &clock, perFrame, frames](const Bytes& frame, int) {
      if (frames != nullptr) ++*frames;
      clock.Advance(perFrame);
      return std::vector<Bytes>{slave_.Process(frame)};
    });
  }
  // A read that waits for an expedited answer of 4 bytes while the slave's object has 2: its answer never
  // matches, and the mailbox is polled until the time-out.
  std::unique_ptr<CCommandRoot> MismatchedRead(std::int32_t timeout) {
    slave_.SetObject(0x6040, 0, {0x34, 0x12});
    auto read = Lirak3(kDcsReadObject, timeout);
    SetObjectAddress(*read, 0x6040, 0);
    const std::uint32_t four = 4;
    read->SetParameterData(2, &four, 4);
    return read;
  }
  // The last mailbox message the slave took.
  Bytes LastRequest() {
    const std::vector<Bytes> requests = slave_.MailboxRequests();
    return requests.empty() ? Bytes{} : requests.back();
  }

  SlaveEmulator slave_;
  CGatewaySocketToSocketLib socket_;
  LoopbackStack stack_{&socket_};
  CGatewayLirak3ToEtherCAT lirak3_;
  CGatewayBrontalToEtherCAT brontal_;
};

}  // namespace

// The class-wide counters run through their ranges and wrap as the slaves expect, from any start.
TEST(EtherCatCounters, RangesAndWraps) {
  CGatewayDCStoEtherCAT::Counters counters;
  std::vector<int> indices;
  std::vector<int> mailbox;
  for (int i = 0; i < 130; ++i) indices.push_back(CGatewayDCStoEtherCAT::NextDatagramIndex(counters));
  for (int i = 0; i < 8; ++i) mailbox.push_back(CGatewayDCStoEtherCAT::NextMailboxCounter(counters));
  EXPECT_EQ(indices.front(), 128) << "the first index after start";
  EXPECT_EQ(indices[127], 255);
  EXPECT_EQ(indices[128], 128) << "after 255 comes 128";
  EXPECT_EQ(indices[129], 129);
  EXPECT_EQ(mailbox, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
  counters.datagramIndex = 17;  // an index the stack gave back below the range
  EXPECT_EQ(CGatewayDCStoEtherCAT::NextDatagramIndex(counters), 128);
}

// Two threads taking values of one class's counters at once: each value of the range comes equally often,
// which a lost update would break.
TEST(EtherCatCounters, TwoThreadsShareOneSequence) {
  constexpr int kRounds = 200;
  auto take = [] {
    std::map<int, int> seen;
    for (int i = 0; i < 128 * kRounds / 2; ++i)
      ++seen[CGatewayDCStoEtherCAT::NextDatagramIndex(CGatewayLirak3ToEtherCAT::SharedCounters())];
    for (int i = 0; i < 7 * kRounds / 2; ++i)
      ++seen[1000 + CGatewayDCStoEtherCAT::NextMailboxCounter(CGatewayLirak3ToEtherCAT::SharedCounters())];
    return seen;
  };
  auto first = std::async(std::launch::async, take);
  auto second = std::async(std::launch::async, take);
  std::map<int, int> seen = first.get();
  for (const auto& [value, count] : second.get()) seen[value] += count;
  ASSERT_EQ(seen.size(), 128u + 7u);
  for (const auto& [value, count] : seen) {
    if (value < 1000) {
      EXPECT_TRUE(value >= 128 && value <= 255) << value;
    } else {
      EXPECT_TRUE(value >= 1001 && value <= 1007) << value;
    }
    EXPECT_EQ(count, kRounds) << "value " << value;
  }
}

// Expedited SDO transfers: the command byte and value field on the wire and what the command returns.
TEST_F(EtherCatGateway, ExpeditedReadsAndWrites) {
  slave_.SetObject(0x6040, 0, {0x34, 0x12});
  slave_.SetObject(0x1000, 0, {1, 2, 3, 4});
  struct Case {
    std::uint16_t index;
    std::uint32_t size;
    bool ok;
    Bytes data;
  };
  const Case cases[] = {
      {0x6040, 2, true, {0x34, 0x12}},  // answer 0x4B
      {0x1000, 0, true, {}},            // answer 0x43, no data bytes
      {0x1000, 4, true, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    auto read = Lirak3(kDcsReadObject);
    SetAddressing(*read, 0x1001, std::nullopt);
    SetObjectAddress(*read, c.index, 0);
    read->SetParameterData(2, &c.size, 4);
    EXPECT_EQ(Run(lirak3_, *read), c.ok) << std::hex << c.index;
    EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), c.data) << std::hex << c.index;
    EXPECT_EQ(GetReturn<std::uint32_t>(*read, 0).value(), 0u);
    const Bytes request = LastRequest();
    ASSERT_GE(request.size(), 16u);
    EXPECT_EQ(request[8], 0x40);
    EXPECT_EQ(request[2] | request[3] << 8, 0x1001) << "the Lirak3 mailbox header carries the station";
  }

  auto write = Lirak3(kDcsWriteObject);
  SetObjectAddress(*write, 0x2000, 3);
  const Bytes value{0x12, 0x34};
  const std::uint32_t one = 1;
  write->SetParameterData(2, value.data(), 2);
  write->SetParameterData(3, &one, 4);
  ASSERT_TRUE(Run(lirak3_, *write));
  const Bytes request = LastRequest();
  ASSERT_GE(request.size(), 16u);
  EXPECT_EQ(request[8], 0x2F);
  EXPECT_EQ(Bytes(request.begin() + 12, request.begin() + 16), (Bytes{0x12, 0xBA, 0xBA, 0xBA}));
  EXPECT_EQ(slave_.Object(0x2000, 3), Bytes{0x12});
  EXPECT_EQ(GetReturn<std::uint32_t>(*write, 1).value(), 1u) << "the bytes written";
  EXPECT_EQ(stack_.ids.back(), kCmdEcatUnlockMailbox) << "every transfer ends with the unlock service";
}

// A read whose expected answer byte never comes polls until the command's time-out and fails; an abort
// ends the poll at once with its code passed through. The poll's time-out runs on the protocol stack
// manager's clock, which the slave moves on by 50 ms with every frame it answers.
TEST_F(EtherCatGateway, MismatchTimesOutAndAbortPassesThrough) {
  korvel::system::ManualClock clock;
  TimeFramesOn(clock, 50);
  auto read = MismatchedRead(200);
  EXPECT_FALSE(Run(lirak3_, *read)) << "0x4B does not match 0x43";
  EXPECT_EQ(read->GetStatus(), 2);

  auto missing = Lirak3(kDcsReadObject);
  SetObjectAddress(*missing, 0x5555, 1);
  EXPECT_FALSE(Run(lirak3_, *missing));
  EXPECT_EQ(ErrorCode(*missing), SlaveEmulator::kAbortNoObject);
  EXPECT_EQ(GetReturn<std::uint32_t>(*missing, 0).value(), SlaveEmulator::kAbortNoObject);

  // The gateway lock is free afterwards: another thread's command gets through.
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  auto after = Lirak3(kDcsReadObject);
  SetObjectAddress(*after, 0x1000, 0);
  EXPECT_TRUE(std::async(std::launch::async, [&] { return Run(lirak3_, *after); }).get());
  slave_.SetProgram({});
  stack_.SetClock(nullptr);
}

// The mailbox poll of a five-second time-out: the slave keeps its mailbox empty of the awaited answer (each
// poll comes back without working counter and goes out again), and the poll gives up once five seconds
// have passed on the stack's clock (a quarter second a frame here), not before and not a poll later,
// without any real waiting.
TEST_F(EtherCatGateway, FiveSecondMailboxPollEndsOnTheStacksClock) {
  korvel::system::ManualClock clock;
  int frames = 0;
  TimeFramesOn(clock, 250, &frames);
  auto read = MismatchedRead(5000);
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_FALSE(Run(lirak3_, *read));
  EXPECT_EQ(read->GetStatus(), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2)) << "no real waiting";
  // After the request, a poll that finds the slave's answer (not the awaited one), then one that goes out
  // again every quarter second while it comes back empty, until its five seconds have passed.
  const std::vector<Datagram> polls = [&] {
    std::vector<Datagram> found;
    for (const Datagram& d : Datagrams(slave_.Frames()))
      if (d.cmd == 0x04 && d.ado == kMailboxIn) found.push_back(d);
    return found;
  }();
  EXPECT_EQ(polls.size(), 1u + 20u);
  EXPECT_EQ(clock.Current(), static_cast<std::uint64_t>(frames) * 250);
  EXPECT_EQ(frames, 1 + 1 + 20) << "the request and the polls, nothing after the time-out";
  slave_.SetProgram({});
  stack_.SetClock(nullptr);
}

// A read of fewer bytes than the object has delivers its first bytes, whether the slave answers expedited
// or, for an object above four bytes, with a normal upload; the transfer the slave then holds is aborted
// and the gateway is free afterwards.
TEST_F(EtherCatGateway, ShortReadsTakeTheFirstBytes) {
  slave_.SetObject(0x1000, 0, {1, 2, 3, 4});
  const Bytes large = [] {
    Bytes bytes(24);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    return bytes;
  }();
  slave_.SetObject(0x2EF3, 0, Bytes(large.begin(), large.begin() + 20));
  slave_.SetObject(0x2EF3, 1, Bytes(large.begin() + 20, large.end()));
  struct Case {
    bool brontal;
    std::uint16_t index;
    std::uint8_t subIndex;
    std::uint32_t size;
    std::uint8_t complete;
    Bytes data;
    bool aborted;
  };
  const Case cases[] = {
      {false, 0x1000, 0, 2, 0, {1, 2}, false},  // answer 0x43 where 0x4B was asked
      {false, 0x1000, 0, 1, 0, {1}, false},
      {false, 0x2EF3, 0, 4, 0, Bytes(large.begin(), large.begin() + 4), true},
      {false, 0x2EF3, 1, 2, 0, {0xB4, 0xB5}, false},
      {true, 0x2EF3, 0, 3, 1, Bytes(large.begin(), large.begin() + 3), true},  // 24 bytes by complete access
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.index << " sub " << int{c.subIndex} << std::dec << " size "
                                      << c.size << (c.complete != 0 ? " complete" : ""));
    auto read = c.brontal ? Brontal(kDcsReadObject) : Lirak3(kDcsReadObject);
    SetObjectAddress(*read, c.index, c.subIndex);
    read->SetParameterData(2, &c.size, 4);
    if (c.brontal) read->SetParameterData(3, &c.complete, 1);
    CGatewayDCStoEtherCAT& gateway = c.brontal ? static_cast<CGatewayDCStoEtherCAT&>(brontal_) : lirak3_;
    ASSERT_TRUE(Run(gateway, *read)) << std::hex << ErrorCode(*read);
    EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), c.data);
    EXPECT_EQ(GetReturn<std::uint32_t>(*read, 0).value(), 0u);
    const Bytes last = LastRequest();
    ASSERT_GE(last.size(), 12u);
    EXPECT_EQ(last[8] == 0x80, c.aborted) << "the last message to the slave";
    if (c.aborted) {
      EXPECT_EQ(last[9] | last[10] << 8, c.index);
    }
    auto after = c.brontal ? Brontal(kDcsReadObject) : Lirak3(kDcsReadObject);
    SetObjectAddress(*after, 0x1000, 0);
    const std::uint32_t four = 4;
    after->SetParameterData(2, &four, 4);
    EXPECT_TRUE(std::async(std::launch::async, [&] { return Run(gateway, *after); }).get());
    EXPECT_EQ(ToBytes(GetReturnBytes(*after, 1)), (Bytes{1, 2, 3, 4}));
  }
}

// A command without a time-out of its own runs every protocol command with the stack's and carries -1
// again afterwards.
TEST_F(EtherCatGateway, UnsetTimeOutTakesTheStacks) {
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  stack_.stackTimeout = 300;
  auto read = Lirak3(kDcsReadObject, -1);
  SetObjectAddress(*read, 0x1000, 0);
  ASSERT_TRUE(Run(lirak3_, *read));
  EXPECT_EQ(read->GetContextValue(), -1);
  ASSERT_FALSE(stack_.timeouts.empty());
  for (std::size_t i = 0; i + 1 < stack_.timeouts.size(); ++i) EXPECT_EQ(stack_.timeouts[i], 300) << i;
}

// "AbortTransfer": the abort goes out with its code; a code other than 0 ends the command failed with it.
TEST_F(EtherCatGateway, AbortTransfer) {
  for (const std::uint32_t code : {0u, 0x08000000u}) {
    auto abort = Lirak3(kDcsAbortSegmentedTransfer);
    SetObjectAddress(*abort, 0x2000, 1);
    abort->SetParameterData(2, &code, 4);
    EXPECT_EQ(Run(lirak3_, *abort), code == 0);
    EXPECT_EQ(ErrorCode(*abort), code);
    const Bytes request = LastRequest();
    ASSERT_GE(request.size(), 16u);
    EXPECT_EQ(request[8], 0x80);
    EXPECT_EQ(request[12] | request[13] << 8 | request[14] << 16 | static_cast<std::uint32_t>(request[15]) << 24, code);
  }
}

// Register access: which datagram addresses the slave, for each family's rules.
TEST_F(EtherCatGateway, RegisterAddressing) {
  using Words = std::optional<std::uint16_t>;
  struct Case {
    bool brontal;
    Words station, position;                // in the command
    Words settingStation, settingPosition;  // Brontal gateway settings
    bool ok;
    std::uint8_t cmd;
    std::uint16_t adp;
  };
  const Case cases[] = {
      {false, 0x1001, {}, {}, {}, true, 4, 0x1001},
      {false, {}, 0xFFFF, {}, {}, true, 1, 0xFFFF},
      {false, 0x1001, 0xFFFF, {}, {}, true, 4, 0x1001},
      {false, {}, {}, {}, {}, false, 0, 0},
      {true, 0, {}, 5, {}, true, 4, 0},  // the command's station wins even when 0
      {true, {}, {}, 5, {}, true, 4, 5},
      {true, {}, 2, 5, {}, true, 1, 2},
      {true, {}, {}, 0, 3, true, 1, 3},  // a station setting of 0 counts as none
      {true, {}, {}, 0, {}, false, 0, 0},
      {true, {}, {}, {}, {}, false, 0, 0},
  };
  slave_.SetRegister(0x0130, {0x08, 0x00});
  // The rows look at the address each family's rules put on the wire, some of them beyond the chain's
  // two slaves: every address reaches the device here.
  slave_.SetLeniency(SlaveEmulator::kAnyAddress);
  int row = 0;
  for (const Case& c : cases) {
    CGatewayBrontalToEtherCAT brontal;
    if (c.brontal) {
      brontal.InitParameterSet();
      if (c.settingStation) AddSetting(brontal, u"StationId", *c.settingStation);
      if (c.settingPosition) AddSetting(brontal, u"PositionAddr", *c.settingPosition);
    }
    auto read = c.brontal ? Brontal(kDcsReadRegister) : Lirak3(kDcsReadRegister);
    SetAddressing(*read, c.station, c.position);
    const std::uint16_t address = 0x0130;
    const std::uint16_t length = 2;
    read->SetParameterData(0, &address, 2);
    read->SetParameterData(1, &length, 2);
    const std::size_t before = Datagrams(slave_.Frames()).size();
    EXPECT_EQ(Run(c.brontal ? static_cast<CGateway&>(brontal) : lirak3_, *read), c.ok) << "row " << row;
    const std::vector<Datagram> sent = Datagrams(slave_.Frames());
    if (!c.ok) {
      EXPECT_EQ(sent.size(), before) << "no datagram, row " << row;
      EXPECT_EQ(ErrorCode(*read), 0u) << "row " << row;
    } else {
      ASSERT_EQ(sent.size(), before + 1) << "row " << row;
      EXPECT_EQ(sent.back().cmd, c.cmd) << "row " << row;
      EXPECT_EQ(sent.back().adp, c.adp) << "row " << row;
      EXPECT_EQ(sent.back().ado, 0x0130) << "row " << row;
      EXPECT_EQ(ToBytes(GetReturnBytes(*read, 2)), (Bytes{0x08, 0x00})) << "row " << row;
      EXPECT_EQ(GetReturn<std::uint16_t>(*read, 1).value(), 2u) << "row " << row;
    }
    ++row;
  }

  auto write = Lirak3(kDcsWriteRegister);
  SetAddressing(*write, 7, std::nullopt);
  const std::uint16_t address = 0x0120;
  const std::uint16_t length = 4;
  const Bytes data{0x02, 0x00};  // shorter than the length: the rest goes as filler
  write->SetParameterData(0, &address, 2);
  write->SetParameterData(1, &length, 2);
  write->SetParameterData(2, data.data(), 2);
  ASSERT_TRUE(Run(lirak3_, *write));
  EXPECT_EQ(slave_.Register(0x0120, 4), (Bytes{0x02, 0x00, 0xBA, 0xBA}));
  EXPECT_EQ(GetReturn<std::uint16_t>(*write, 1).value(), 4u);
}

// Brontal mailbox messages carry address 0 whatever the station; the station from the gateway's setting
// addresses the datagrams.
TEST_F(EtherCatGateway, BrontalMailboxAddressing) {
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  // A station no slave of the chain has by default: it is the address on the wire that counts here. A
  // Brontal slave answers from mailbox address 0.
  slave_.SetLeniency(SlaveEmulator::kAnyAddress);
  slave_.SetAnswerMailboxAddress(0);
  brontal_.InitParameterSet();
  const std::uint16_t station = 0x1003;
  AddSetting(brontal_, u"StationId", station);
  auto read = Brontal(kDcsReadObject);
  SetObjectAddress(*read, 0x1000, 0);
  const std::uint32_t four = 4;
  read->SetParameterData(2, &four, 4);
  ASSERT_TRUE(Run(brontal_, *read));
  const Bytes request = LastRequest();
  ASSERT_GE(request.size(), 8u);
  EXPECT_EQ(request[2] | request[3] << 8, 0);
  for (const Datagram& datagram : Datagrams(slave_.Frames())) {
    EXPECT_EQ(datagram.adp, station);
    EXPECT_GE(datagram.idx, 128);
  }
}

// Complete access reads the object from sub-index 0 whatever "subIndex" says, and takes only an answer
// that carries the complete access bit.
TEST_F(EtherCatGateway, BrontalCompleteAccess) {
  slave_.SetObject(0x1C12, 0, {0x02});
  slave_.SetObject(0x1C12, 1, {0x00, 0x16});
  auto read = Brontal(kDcsReadObject);
  SetObjectAddress(*read, 0x1C12, 5);
  const std::uint32_t size = 3;
  const std::uint8_t complete = 1;
  read->SetParameterData(2, &size, 4);
  read->SetParameterData(3, &complete, 1);
  ASSERT_TRUE(Run(brontal_, *read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 1)), (Bytes{0x02, 0x00, 0x16}));
  const Bytes request = LastRequest();
  EXPECT_EQ(request[8], 0x50);
  EXPECT_EQ(request[11], 0) << "sub-index 0";
}

// A mailbox of 6 bytes or less holds no message: the command fails without sending anything.
TEST_F(EtherCatGateway, TinyMailboxSendsNothing) {
  lirak3_.SetMailboxConfig({kMailboxIn, kMailboxOut, 0x400, 6});
  auto read = Lirak3(kDcsReadObject);
  SetObjectAddress(*read, 0x1000, 0);
  EXPECT_FALSE(Run(lirak3_, *read));
  EXPECT_EQ(ErrorCode(*read), kErrorBadParameter);
  EXPECT_TRUE(slave_.MailboxRequests().empty());
}

// A transport that loses its Nth datagram leaves every lock free: the next command, from another thread,
// works.
TEST_F(EtherCatGateway, LostDatagramLeavesLocksFree) {
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  for (int lost = 0; lost < 3; ++lost) {
    LoseOneFrame(lost, lirak3_, [this] {
      auto read = Lirak3(kDcsReadObject, 200);
      SetObjectAddress(*read, 0x1000, 0);
      return read;
    });
  }
}

namespace {

Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// The FoE data messages the master wrote, by their data lengths.
std::vector<std::size_t> DataLengths(const std::vector<Bytes>& requests) {
  std::vector<std::size_t> lengths;
  for (const Bytes& m : requests) {
    if (m.size() >= 12 && (m[5] & 0x0F) == 4 && m[6] == 3) lengths.push_back(m.size() - 12);
  }
  return lengths;
}

}  // namespace

class EtherCatFiles : public EtherCatGateway {
 protected:
  std::unique_ptr<CCommandRoot> File(std::uint32_t number, const std::string& name, std::uint32_t size,
                                     const Bytes& data = {}, std::int32_t timeout = 1000) {
    auto command = Brontal(number, timeout);
    const std::uint32_t password = 0x12345678;
    command->SetParameterData(0, &password, 4);
    command->SetParameterData(1, name.data(), static_cast<std::uint32_t>(name.size()));
    command->SetParameterData(2, &size, 4);
    if (!data.empty()) command->SetParameterData(3, data.data(), static_cast<std::uint32_t>(data.size()));
    return command;
  }
};

// Files of sizes around the packet size of the default mailbox (1012 bytes) go both ways whole; a write
// whose last packet is full, or of no bytes, ends with an empty data message.
TEST_F(EtherCatFiles, ReadAndWriteAroundThePacketSize) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> packets;
  };
  const Case cases[] = {
      {0, {0}}, {1, {1}}, {1011, {1011}}, {1012, {1012, 0}}, {1013, {1012, 1}}, {2024, {1012, 1012, 0}},
  };
  for (const Case& c : cases) {
    const Bytes content = Pattern(c.size);
    const std::size_t before = slave_.MailboxRequests().size();
    auto write = File(kDcsWriteFile, "firmware.bin", static_cast<std::uint32_t>(c.size), content);
    EXPECT_TRUE(Run(brontal_, *write)) << c.size << " " << std::hex << ErrorCode(*write);
    EXPECT_EQ(GetReturn<std::uint32_t>(*write, 1).value(), c.size);
    EXPECT_EQ(slave_.File("firmware.bin"), content) << c.size;
    const std::vector<Bytes> all = slave_.MailboxRequests();
    EXPECT_EQ(DataLengths({all.begin() + static_cast<std::ptrdiff_t>(before), all.end()}), c.packets) << c.size;

    slave_.SetFile("log.txt", content);
    auto read = File(kDcsReadFile, "log.txt", static_cast<std::uint32_t>(c.size));
    EXPECT_TRUE(Run(brontal_, *read)) << c.size << " " << std::hex << ErrorCode(*read);
    EXPECT_EQ(GetReturn<std::uint32_t>(*read, 1).value(), c.size);
    EXPECT_EQ(ToBytes(GetReturnBytes(*read, 2)), content) << c.size;
    slave_.SetFile("firmware.bin", {});
  }
}

// The whole file name goes to the slave, with the password in the request's 32-bit field; a name too long
// for the mailbox is refused before anything is sent.
TEST_F(EtherCatFiles, WholeFileNameAndRefusedName) {
  slave_.SetFile("abcdefgh", {1, 2, 3});
  slave_.SetFile("abcd", {9});
  auto read = File(kDcsReadFile, "abcdefgh", 16);
  ASSERT_TRUE(Run(brontal_, *read));
  EXPECT_EQ(GetReturn<std::uint32_t>(*read, 1).value(), 3u);
  const Bytes request = slave_.MailboxRequests().front();
  EXPECT_EQ(std::string(request.begin() + 12, request.end()), "abcdefgh");
  EXPECT_EQ(request[8] | request[9] << 8 | request[10] << 16 | static_cast<std::uint32_t>(request[11]) << 24,
            0x12345678u);

  brontal_.SetMailboxConfig({kMailboxIn, kMailboxOut, 0x400, 20});
  auto longName = File(kDcsReadFile, "a-name-of-some-length", 16);
  EXPECT_FALSE(Run(brontal_, *longName));
  EXPECT_EQ(ErrorCode(*longName), kErrorBadParameter);
  EXPECT_EQ(slave_.MailboxRequests().size(), 2u) << "the request and one acknowledge: nothing more";
}

// The slave's refusals: its FoE error code becomes the command's, a file larger than the room given fails
// without writing past it, busy answers are waited out, and busy without end fails at the time-out.
TEST_F(EtherCatFiles, SlaveRefusalsAndBusy) {
  auto missing = File(kDcsReadFile, "nofile", 16);
  EXPECT_FALSE(Run(brontal_, *missing));
  EXPECT_EQ(ErrorCode(*missing), SlaveEmulator::kFoeNotFound);
  EXPECT_EQ(GetReturn<std::uint32_t>(*missing, 0).value(), SlaveEmulator::kFoeNotFound);

  slave_.SetFile("big", Pattern(40));
  auto small = File(kDcsReadFile, "big", 8);
  EXPECT_FALSE(Run(brontal_, *small));
  EXPECT_EQ(ErrorCode(*small), kErrorBufferTooSmall);
  EXPECT_EQ(ToBytes(GetReturnBytes(*small, 2)).size(), 8u);

  slave_.SetFoeBusyAnswers(2);
  slave_.SetFoeBusyData(2);
  const Bytes content = Pattern(1500);
  auto busy = File(kDcsWriteFile, "cfg", 1500, content);
  EXPECT_TRUE(Run(brontal_, *busy)) << std::hex << ErrorCode(*busy);
  EXPECT_EQ(slave_.File("cfg"), content);

  slave_.SetFoeBusyData(1000000);
  auto endless = File(kDcsWriteFile, "cfg2", 10, Pattern(10), 200);
  EXPECT_FALSE(Run(brontal_, *endless));
  EXPECT_EQ(ErrorCode(*endless), kErrorCommandTimeout);
  EXPECT_EQ(GetReturn<std::uint32_t>(*endless, 1).value(), 0u) << "nothing was acknowledged";
}

// A read's size beyond the transfer limit is refused before anything is allocated or sent; at the limit
// the file comes in as it arrives and "data" has the size asked for.
TEST_F(EtherCatFiles, ReadSizeBeyondTheTransferLimitIsRefusedUnsent) {
  slave_.SetFile("log.txt", {1, 2, 3});
  for (const std::uint32_t hostile : {0xF0000000u, kMaxValueLength + 1}) {
    SCOPED_TRACE(hostile);
    auto read = File(kDcsReadFile, "log.txt", hostile);
    EXPECT_FALSE(Run(brontal_, *read));
    EXPECT_EQ(ErrorCode(*read), kErrorBadParameter);
    EXPECT_EQ(GetReturn<std::uint32_t>(*read, 0).value(), kErrorBadParameter);
    EXPECT_EQ(GetReturn<std::uint32_t>(*read, 1).value(), 0u);
    EXPECT_TRUE(ToBytes(GetReturnBytes(*read, 2)).empty());
    EXPECT_TRUE(slave_.MailboxRequests().empty()) << "nothing sent";
  }
  auto read = File(kDcsReadFile, "log.txt", kMaxValueLength);
  ASSERT_TRUE(Run(brontal_, *read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(GetReturn<std::uint32_t>(*read, 1).value(), 3u);
  Bytes expected(kMaxValueLength, 0);
  std::copy_n(Bytes{1, 2, 3}.begin(), 3, expected.begin());
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, 2)), expected);
}

// With a mailbox-out shorter than mailbox-in the write packets fit the mailbox the master writes.
TEST_F(EtherCatFiles, ShortMailboxOutSizesWritePackets) {
  slave_.SetMailboxAreas(kMailboxOut, 0x80, kMailboxIn, 0x400);
  brontal_.SetMailboxConfig({kMailboxIn, kMailboxOut, 0x400, 0x80});
  const Bytes content = Pattern(300);
  auto write = File(kDcsWriteFile, "part", 300, content);
  ASSERT_TRUE(Run(brontal_, *write)) << std::hex << ErrorCode(*write);
  EXPECT_EQ(slave_.File("part"), content);
  EXPECT_EQ(DataLengths(slave_.MailboxRequests()), (std::vector<std::size_t>{116, 116, 68}));
}

// A file transfer holds the protocol stack throughout: a register read started by another thread once the
// transfer is under way reaches the slave only after the transfer's last message.
TEST_F(EtherCatFiles, StackHeldThroughTheTransfer) {
  const Bytes content = Pattern(3000);
  std::promise<void> started;
  std::future<bool> other;
  CGatewayLirak3ToEtherCAT registers;
  auto read = Lirak3(kDcsReadRegister);
  SetAddressing(*read, 0x1001, std::nullopt);
  const std::uint16_t address = 0x0130;
  const std::uint16_t length = 2;
  read->SetParameterData(0, &address, 2);
  read->SetParameterData(1, &length, 2);
  bool launched = false;
  slave_.SetProgram([&](const Bytes& frame, int) -> std::vector<Bytes> {
    if (!launched && frame.size() > 12 && frame[2] == 5) {  // the first mailbox write
      launched = true;
      other = std::async(std::launch::async, [&] { return Run(registers, *read); });
    }
    return {slave_.Process(frame)};
  });
  auto write = File(kDcsWriteFile, "held", 3000, content);
  ASSERT_TRUE(Run(brontal_, *write));
  ASSERT_TRUE(launched);
  EXPECT_TRUE(other.get());
  slave_.SetProgram({});
  const std::vector<Datagram> sent = Datagrams(slave_.Frames());
  std::size_t lastMailbox = 0;
  std::size_t registerRead = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].ado == kMailboxOut || sent[i].ado == kMailboxIn) lastMailbox = i;
    if (sent[i].ado == 0x0130) registerRead = i;
  }
  EXPECT_GT(registerRead, lastMailbox);
}

namespace {

constexpr std::uint16_t kPosition = 0xFFFF;
constexpr std::uint16_t kStation = 0x1001;
constexpr std::uint32_t kVendor = 0x00000ABC;
constexpr std::uint32_t kProduct = 0x12345678;
constexpr std::uint32_t kRevision = 0x00020001;

// What identifies an entry of the init command table on the wire.
struct EntryShape {
  std::uint8_t cmd;
  std::uint16_t reg;
  std::uint16_t length;
};
const std::map<int, EntryShape> kEntryShapes = {
    {5, {2, 0x0120, 2}},   {6, {1, 0x0130, 2}},   {7, {2, 0x0500, 1}},   {8, {2, 0x0502, 6}},   {9, {1, 0x0508, 4}},
    {10, {2, 0x0502, 6}},  {11, {1, 0x0508, 4}},  {12, {2, 0x0502, 6}},  {13, {1, 0x0508, 4}},  {14, {2, 0x0010, 2}},
    {15, {5, 0x0800, 16}}, {17, {5, 0x0800, 8}},  {18, {5, 0x0808, 8}},  {19, {5, 0x09A0, 8}},  {20, {5, 0x0990, 8}},
    {21, {5, 0x0980, 2}},  {22, {5, 0x09A8, 2}},  {23, {5, 0x0980, 2}},  {25, {5, 0x0810, 16}}, {26, {5, 0x0810, 8}},
    {27, {5, 0x0818, 8}},  {28, {5, 0x0600, 16}}, {29, {5, 0x0610, 16}}, {35, {5, 0x0500, 1}},  {37, {5, 0x0120, 2}},
    {38, {4, 0x0130, 2}},  {39, {2, 0x0500, 1}},  {40, {5, 0x0120, 2}},  {41, {4, 0x0130, 2}},  {42, {5, 0x0120, 2}},
    {43, {4, 0x0130, 2}},  {45, {5, 0x0120, 2}},  {46, {4, 0x0130, 2}},  {24, {5, 0x0120, 2}},  {31, {5, 0x0600, 16}},
    {32, {5, 0x0610, 16}}, {33, {5, 0x0980, 2}},  {34, {4, 0x0130, 2}},
};
// The AL control values the state-changing entries write.
const std::map<int, std::uint16_t> kAlControl = {{5, 0x11}, {24, 0x12}, {37, 0x12}, {40, 0x13}, {42, 0x14}, {45, 0x08}};

const std::vector<int> kInitToPreOp = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 23, 25, 35, 37, 38, 39};
const std::vector<int> kPreOpToSafeOp = {19, 20, 21, 22, 26, 27, 28, 29, 42, 43};
const std::vector<int> kSafeOpToOp = {45, 46};
const std::vector<int> kInitToBoot = {5, 6, 14, 15, 17, 18, 35, 40, 41};
const std::vector<int> kDownToPreOp = {24, 25, 31, 32, 33, 34};

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

class EtherCatStates : public EtherCatGateway {
 protected:
  void SetUp() override {
    EtherCatGateway::SetUp();
    // Where the mailbox of the "Init ESM" below lies.
    slave_.SetMailboxAreas(0x1800, 0x200, 0x1C00, 0x200);
    for (const auto& [word, value] : {std::pair{0x08, kVendor}, {0x0A, kProduct}, {0x0C, kRevision}}) {
      slave_.SetEepromWord(static_cast<std::uint16_t>(word), static_cast<std::uint16_t>(value));
      slave_.SetEepromWord(static_cast<std::uint16_t>(word + 1), static_cast<std::uint16_t>(value >> 16));
    }
  }
  void InitEsm(std::uint32_t vendor = kVendor) {
    const std::size_t frames = slave_.Frames().size();
    auto init = Lirak3(kDcsInitEsm);
    SetAddressing(*init, kStation, kPosition);
    init->SetParameterData(0, &vendor, 4);
    init->SetParameterData(1, &kProduct, 4);
    init->SetParameterData(2, &kRevision, 4);
    const Bytes out{0x00, 0x18, 0x00, 0x02, 0x26, 0, 1, 0};
    const Bytes in{0x00, 0x1C, 0x00, 0x02, 0x22, 0, 1, 0};
    init->SetParameterData(3, out.data(), 8);
    init->SetParameterData(4, in.data(), 8);
    const Bytes fmmu0{1, 2, 3, 4, 5, 6, 7, 8};  // shorter than a record: the rest is zeros
    init->SetParameterData(7, fmmu0.data(), 8);
    ASSERT_TRUE(Run(lirak3_, *init));
    EXPECT_EQ(init->GetStatus(), 1);
    EXPECT_EQ(GetReturn<std::uint32_t>(*init, 0).value(), 0u);
    EXPECT_EQ(slave_.Frames().size(), frames) << "the table is built, nothing sent";
  }
  std::unique_ptr<CCommandRoot> Change(std::uint16_t state, std::int32_t timeout = 1000) {
    auto change = Lirak3(kDcsChangeEsmState, timeout);
    SetAddressing(*change, kStation, kPosition);
    change->SetParameterData(0, &state, 2);
    return change;
  }
  void SetState(std::uint16_t status) {
    slave_.SetRegister(0x0130, {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(status >> 8)});
  }
  std::uint16_t State() {
    const Bytes status = slave_.Register(0x0130, 2);
    return static_cast<std::uint16_t>(status[0] | status[1] << 8);
  }
};

// The datagrams of a state change, entry by entry: the AL status read, the entries of each transition of
// the path, the AL status read that confirms the state.
TEST_F(EtherCatStates, DatagramSequenceByEntry) {
  struct Case {
    const char* name;
    std::uint16_t from, to;
    std::vector<int> entries;
  };
  const Case cases[] = {
      {"OP to PREOP", 8, 2, kDownToPreOp},
      {"SAFEOP to PREOP", 4, 2, kDownToPreOp},
      {"INIT to OP", 1, 8, Join({kInitToPreOp, kPreOpToSafeOp, kSafeOpToOp})},
      {"SAFEOP to OP", 4, 8, kSafeOpToOp},
      {"INIT to BOOT", 1, 3, kInitToBoot},
  };
  InitEsm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetState(c.from);
    const std::size_t before = Datagrams(slave_.Frames()).size();
    auto change = Change(c.to);
    ASSERT_TRUE(Run(lirak3_, *change)) << std::hex << ErrorCode(*change);
    EXPECT_EQ(GetReturn<std::uint32_t>(*change, 0).value(), 0u);
    EXPECT_EQ(State(), c.to);
    const std::vector<Datagram> all = Datagrams(slave_.Frames());
    const std::vector<Datagram> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ASSERT_EQ(sent.size(), c.entries.size() + 2);
    for (const Datagram& status : {sent.front(), sent.back()}) {
      EXPECT_EQ(status.cmd, 1);
      EXPECT_EQ(status.ado, 0x0130);
      EXPECT_EQ(status.adp, kPosition);
    }
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      const int entry = c.entries[i];
      const EntryShape& shape = kEntryShapes.at(entry);
      const Datagram& d = sent[i + 1];
      EXPECT_EQ(d.cmd, shape.cmd) << "entry " << entry;
      EXPECT_EQ(d.ado, shape.reg) << "entry " << entry;
      EXPECT_EQ(d.length, shape.length) << "entry " << entry;
      EXPECT_EQ(d.adp, shape.cmd >= 4 ? kStation : kPosition) << "entry " << entry;
      if (kAlControl.count(entry) != 0) {
        EXPECT_EQ(d.data[0] | d.data[1] << 8, kAlControl.at(entry)) << entry;
      }
    }
  }
  // The slave's registers as the table left them: the station address, the mailbox sync managers, an
  // FMMU record filled up with zeros.
  EXPECT_EQ(slave_.Register(0x0010, 2), (Bytes{0x01, 0x10}));
  EXPECT_EQ(slave_.Register(0x0808, 4), (Bytes{0x00, 0x1C, 0x00, 0x02}));
  EXPECT_EQ(slave_.Register(0x0600, 16), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(lirak3_.GetMailboxConfig().outStart, 0x1800) << "the mailbox of the last Init ESM";
  EXPECT_EQ(lirak3_.GetMailboxConfig().inLength, 0x0200);
}

// A state change succeeds only when the slave gets there without an error indication; otherwise it fails
// with a code that says why.
TEST_F(EtherCatStates, FailuresAreReported) {
  struct Case {
    const char* name;
    std::uint16_t from, to;
    std::uint32_t vendor;
    std::uint8_t refused;
    std::uint32_t error;
    std::size_t datagrams;  // 0: not counted
  };
  const Case cases[] = {
      {"state outside the table", 1, 5, kVendor, 0, kErrorBadParameter, 1},
      {"no way to BOOT from OP", 8, 3, kVendor, 0, kErrorFunctionNotSupported, 1},
      {"error indication stays", 0x12, 2, kVendor, 0, kErrorBadControllerState, 2},
      // The status read, entries 5 to 8, then entry 9 three times.
      {"identity mismatch", 1, 2, 0x0BADBAD0, 0, kErrorBadControllerState, 1 + 4 + 3},
      {"state never reached", 1, 8, kVendor, 4, kErrorBadControllerState, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitEsm(c.vendor);
    slave_.RefuseState(c.refused);
    SetState(c.from);
    const std::size_t before = Datagrams(slave_.Frames()).size();
    auto change = Change(c.to);
    EXPECT_FALSE(Run(lirak3_, *change));
    EXPECT_EQ(change->GetStatus(), 2);
    EXPECT_EQ(ErrorCode(*change), c.error);
    EXPECT_EQ(GetReturn<std::uint32_t>(*change, 0).value(), c.error);
    if (c.datagrams != 0) {
      EXPECT_EQ(Datagrams(slave_.Frames()).size() - before, c.datagrams);
    }
  }
}

// Before any "Init ESM" a state change does nothing; a write entry that fails on every attempt ends the
// command with the protocol's error.
TEST_F(EtherCatStates, NoTableAndFailingWrite) {
  auto early = Change(8);
  EXPECT_FALSE(Run(lirak3_, *early));
  EXPECT_EQ(early->GetStatus(), 0) << "nothing written";
  EXPECT_TRUE(slave_.Frames().empty());

  InitEsm();
  slave_.SetProgram([this](const Bytes& frame, int) -> std::vector<Bytes> {
    if (frame.size() > 8 && frame[2] == 2 && frame[6] == 0x20 && frame[7] == 0x01) return {};  // APWR AL control
    return {slave_.Process(frame)};
  });
  auto change = Change(2, 50);
  EXPECT_FALSE(Run(lirak3_, *change));
  slave_.SetProgram({});
  EXPECT_NE(ErrorCode(*change), 0u);
  int controlWrites = 0;
  for (const Datagram& d : Datagrams(slave_.Frames())) {
    if (d.cmd == 2 && d.ado == 0x0120) ++controlWrites;
    EXPECT_NE(d.ado, 0x0500) << "no entry after the failing one";
  }
  EXPECT_EQ(controlWrites, 3) << "entry 5's retries";
}

class EtherCatSegments : public EtherCatGateway {
 protected:
  void SetUp() override {
    EtherCatGateway::SetUp();
    // A small mailbox, so that an object takes several segments.
    slave_.SetMailboxAreas(kMailboxOut, 0x80, kMailboxIn, 0x80);
    lirak3_.SetMailboxConfig({kMailboxIn, kMailboxOut, 0x80, 0x80});
  }
  std::unique_ptr<CCommandRoot> Segment(std::uint32_t number, bool toggle) {
    auto command = Lirak3(number);
    const std::uint8_t flag = toggle ? 1 : 0;
    command->SetParameterData(0, &flag, 1);
    return command;
  }
};

// An upload across several device commands: the initiate opens the transfer, the segments alternate the
// toggle and the last one closes it. Meanwhile another thread's "SegmentRead" returns false untouched and
// its "ReadObject" waits until the transfer is over.
TEST_F(EtherCatSegments, UploadAcrossCommands) {
  const Bytes value = Pattern(300);
  slave_.SetObject(0x2100, 1, value);
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  auto initiate = Lirak3(kDcsInitiateSegmentedRead);
  SetObjectAddress(*initiate, 0x2100, 1);
  const std::uint32_t most = 1442;
  initiate->SetParameterData(2, &most, 4);
  ASSERT_TRUE(Run(lirak3_, *initiate)) << std::hex << ErrorCode(*initiate);
  EXPECT_EQ(GetReturn<std::uint32_t>(*initiate, 1).value(), 300u);
  EXPECT_EQ(GetReturn<std::uint32_t>(*initiate, 2).value(), 112u) << "mailbox-in less 16";
  Bytes collected = ToBytes(GetReturnBytes(*initiate, 3));

  auto intruder = Segment(kDcsSegmentRead, false);
  EXPECT_FALSE(std::async(std::launch::async, [&] { return Run(lirak3_, *intruder); }).get());
  EXPECT_EQ(intruder->GetStatus(), 0) << "nothing written";
  auto other = Lirak3(kDcsReadObject);
  SetObjectAddress(*other, 0x1000, 0);
  auto waiting = std::async(std::launch::async, [&] { return Run(lirak3_, *other); });

  bool toggle = false;
  std::vector<std::uint32_t> sizes;
  for (bool more = true; more; toggle = !toggle) {
    auto segment = Segment(kDcsSegmentRead, toggle);
    const std::uint32_t size = 1449;
    segment->SetParameterData(1, &size, 4);
    ASSERT_TRUE(Run(lirak3_, *segment)) << std::hex << ErrorCode(*segment);
    more = GetReturn<BOOL>(*segment, 1).value() != 0;
    sizes.push_back(GetReturn<std::uint32_t>(*segment, 2).value());
    const Bytes data = ToBytes(GetReturnBytes(*segment, 3));
    collected.insert(collected.end(), data.begin(), data.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{119, 69}));
  EXPECT_EQ(collected, value);
  EXPECT_TRUE(waiting.get());
  // The other thread's request reached the slave only after the last segment.
  const std::vector<Bytes> requests = slave_.MailboxRequests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests.back()[8], 0x40);
  EXPECT_EQ(requests.back()[9] | requests.back()[10] << 8, 0x1000);
  EXPECT_EQ(requests[requests.size() - 2][8] & 0xE0, 0x60) << "the last segment request came before it";
}

// A download across commands: the initiate carries what the mailbox holds, the segments the rest with
// their toggles; the slave ends with the whole object.
TEST_F(EtherCatSegments, DownloadAcrossCommands) {
  const Bytes value = Pattern(300);
  auto initiate = Lirak3(kDcsInitiateSegmentedWrite);
  SetObjectAddress(*initiate, 0x2200, 2);
  const std::uint32_t complete = 300;
  initiate->SetParameterData(2, &complete, 4);
  initiate->SetParameterData(3, &complete, 4);
  initiate->SetParameterData(4, value.data(), 300);
  ASSERT_TRUE(Run(lirak3_, *initiate)) << std::hex << ErrorCode(*initiate);
  std::size_t written = GetReturn<std::uint32_t>(*initiate, 2).value();
  EXPECT_EQ(written, 112u);
  EXPECT_EQ(GetReturn<std::uint32_t>(*initiate, 1).value(), 112u);
  bool toggle = false;
  while (written < value.size()) {
    auto segment = Segment(kDcsSegmentWrite, toggle);
    const std::uint32_t rest = static_cast<std::uint32_t>(value.size() - written);
    const std::uint8_t more = rest > 119 ? 1 : 0;
    segment->SetParameterData(1, &more, 1);
    segment->SetParameterData(2, &rest, 4);
    segment->SetParameterData(3, value.data() + written, rest);
    ASSERT_TRUE(Run(lirak3_, *segment)) << std::hex << ErrorCode(*segment);
    written += GetReturn<std::uint32_t>(*segment, 1).value();
    toggle = !toggle;
  }
  EXPECT_EQ(slave_.Object(0x2200, 2), value);
  const Bytes last = LastRequest();
  EXPECT_EQ(last[8], 0x11) << "toggle 1, last segment";
  // The gateway lock is free: another thread's command runs.
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  auto after = Lirak3(kDcsReadObject);
  SetObjectAddress(*after, 0x1000, 0);
  EXPECT_TRUE(std::async(std::launch::async, [&] { return Run(lirak3_, *after); }).get());
}

// An upload step that asks for fewer bytes than the slave's message carries delivers those and keeps the
// transfer open for the caller to abort; continuing it instead would leave a gap in the caller's data, so
// the next segment read fails, aborts the transfer and frees the gateway.
TEST_F(EtherCatSegments, CutUploadOnlyEnds) {
  const Bytes value = Pattern(300);
  slave_.SetObject(0x2100, 1, value);
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  struct Case {
    const char* what;
    std::uint32_t initiateSize;
    std::uint32_t segmentSize;  // 0: no segment before the refused one
    std::size_t delivered;
  };
  const Case cases[] = {
      {"initiate cut", 50, 0, 50},
      {"segment cut", 1442, 20, 112 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto initiate = Lirak3(kDcsInitiateSegmentedRead);
    SetObjectAddress(*initiate, 0x2100, 1);
    initiate->SetParameterData(2, &c.initiateSize, 4);
    ASSERT_TRUE(Run(lirak3_, *initiate)) << std::hex << ErrorCode(*initiate);
    EXPECT_EQ(GetReturn<std::uint32_t>(*initiate, 1).value(), 300u);
    Bytes collected = ToBytes(GetReturnBytes(*initiate, 3));
    EXPECT_EQ(GetReturn<std::uint32_t>(*initiate, 2).value(), collected.size());
    bool toggle = false;
    if (c.segmentSize != 0) {
      auto segment = Segment(kDcsSegmentRead, toggle);
      segment->SetParameterData(1, &c.segmentSize, 4);
      ASSERT_TRUE(Run(lirak3_, *segment)) << std::hex << ErrorCode(*segment);
      EXPECT_EQ(GetReturn<std::uint32_t>(*segment, 2).value(), c.segmentSize);
      EXPECT_EQ(GetReturn<BOOL>(*segment, 1).value(), 1) << "the slave has more";
      const Bytes data = ToBytes(GetReturnBytes(*segment, 3));
      collected.insert(collected.end(), data.begin(), data.end());
      toggle = !toggle;
    }
    EXPECT_EQ(collected, Bytes(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(c.delivered)));

    const std::size_t requests = slave_.MailboxRequests().size();
    auto refused = Segment(kDcsSegmentRead, toggle);
    const std::uint32_t most = 1449;
    refused->SetParameterData(1, &most, 4);
    EXPECT_FALSE(Run(lirak3_, *refused));
    EXPECT_EQ(ErrorCode(*refused), kErrorBufferTooSmall);
    EXPECT_EQ(GetReturn<std::uint32_t>(*refused, 2).value(), 0u);
    EXPECT_TRUE(ToBytes(GetReturnBytes(*refused, 3)).empty());
    ASSERT_EQ(slave_.MailboxRequests().size(), requests + 1) << "only the abort went out";
    const Bytes abort = LastRequest();
    EXPECT_EQ(abort[8], 0x80);
    EXPECT_EQ(abort[9] | abort[10] << 8, 0x2100);
    EXPECT_EQ(abort[11], 1);

    auto other = Lirak3(kDcsReadObject);
    SetObjectAddress(*other, 0x1000, 0);
    EXPECT_TRUE(std::async(std::launch::async, [&] { return Run(lirak3_, *other); }).get());
  }
}

// An initiate the slave aborts sends no further segment and leaves the gateway free.
TEST_F(EtherCatSegments, AbortedInitiateFreesTheGateway) {
  auto initiate = Lirak3(kDcsInitiateSegmentedRead);
  SetObjectAddress(*initiate, 0x7777, 0);
  EXPECT_FALSE(Run(lirak3_, *initiate));
  EXPECT_EQ(ErrorCode(*initiate), SlaveEmulator::kAbortNoObject);
  ASSERT_FALSE(LastRequest().empty());
  EXPECT_EQ(LastRequest()[8], 0x80) << "the gateway's abort";
  auto segment = Segment(kDcsSegmentRead, false);
  EXPECT_FALSE(Run(lirak3_, *segment)) << "no transfer is open";
  EXPECT_EQ(segment->GetStatus(), 0);
}

// Two gateways of one class on two threads at once: every datagram carries an index of the class's range
// and every mailbox message a counter of 1..7.
TEST_F(EtherCatGateway, TwoGatewaysOnTwoThreads) {
  slave_.SetObject(0x1000, 0, {1, 0, 0, 0});
  auto work = [this](CGatewayLirak3ToEtherCAT& gateway) {
    int ok = 0;
    for (int i = 0; i < 20; ++i) {
      auto read = Lirak3(kDcsReadObject);
      SetObjectAddress(*read, 0x1000, 0);
      ok += Run(gateway, *read) ? 1 : 0;
    }
    return ok;
  };
  CGatewayLirak3ToEtherCAT first;
  CGatewayLirak3ToEtherCAT second;
  auto a = std::async(std::launch::async, work, std::ref(first));
  auto b = std::async(std::launch::async, work, std::ref(second));
  EXPECT_EQ(a.get() + b.get(), 40);
  for (const Datagram& d : Datagrams(slave_.Frames())) EXPECT_GE(d.idx, 128);
  for (const Bytes& m : slave_.MailboxRequests()) {
    const int counter = (m[5] >> 4) & 0x07;
    EXPECT_TRUE(counter >= 1 && counter <= 7) << counter;
  }
}

// The same for the longer exchanges: a file write, a segmented upload and a state change, losing each of
// their first datagrams in turn.
TEST_F(EtherCatFiles, LostDatagramLeavesLocksFree) {
  for (int lost = 0; lost < 5; ++lost) {
    LoseOneFrame(lost, brontal_, [this] { return File(kDcsWriteFile, "lost", 20, Pattern(20), 200); });
  }
}

TEST_F(EtherCatSegments, LostDatagramLeavesLocksFree) {
  // An object the initiate carries whole, so that a transfer that goes through closes at once.
  slave_.SetObject(0x2100, 1, Pattern(50));
  for (int lost = 0; lost < 4; ++lost) {
    LoseOneFrame(lost, lirak3_, [this] {
      auto initiate = Lirak3(kDcsInitiateSegmentedRead, 200);
      SetObjectAddress(*initiate, 0x2100, 1);
      const std::uint32_t most = 1442;
      initiate->SetParameterData(2, &most, 4);
      return initiate;
    });
  }
}

TEST_F(EtherCatStates, LostDatagramLeavesLocksFree) {
  InitEsm();
  for (int lost = 0; lost < 4; ++lost) {
    SetState(1);
    LoseOneFrame(lost, lirak3_, [this] { return Change(2, 200); });
  }
}

// The password of a file command and of the FoE request it sends reaches the journal masked; the wire
// carries it as FoE defines it.
TEST_F(EtherCatFiles, PasswordsAreJournalledMasked) {
  slave_.SetFile("secret.bin", {1, 2, 3});
  auto read = File(kDcsReadFile, "secret.bin", 8);
  ASSERT_TRUE(Run(brontal_, *read));
  const Bytes request = slave_.MailboxRequests().front();
  EXPECT_EQ(Bytes(request.begin() + 8, request.begin() + 12), (Bytes{0x78, 0x56, 0x34, 0x12})) << "on the wire";

  auto foe = std::make_unique<CCommand_PS_EtherCAT>();
  foe->DefineCommand(kCmdEcatFoeWriteRequest);
  const std::uint32_t password = 0x12345678;
  foe->SetParameterData(11, &password, 4);
  foe->SetReturnParameterData(11, &password, 4);
  for (const CCommandRoot* command :
       {static_cast<const CCommandRoot*>(read.get()), static_cast<const CCommandRoot*>(foe.get())}) {
    CTransactionEventData_DCS event;
    event.AttachCommand(command);
    CXXMLFile document;
    ASSERT_NE(event.WriteJournalRecord(&document, document.GetRoot()), nullptr);
    CStdStr<WCHAR> text;
    document.Write(&text);
    EXPECT_EQ(text.find(u"12345678"), CStdStr<WCHAR>::npos) << "the password in the clear";
    EXPECT_NE(text.find(u"2A2A2A2A"), CStdStr<WCHAR>::npos) << "the masked password";
  }
  EXPECT_EQ(GetReturn<std::uint32_t>(*read, 0).value(), 0u);
  std::uint32_t kept = 0;
  read->GetParameterInfo()->GetParameterData(0, &kept, 4);
  EXPECT_EQ(kept, 0x12345678u) << "the command keeps its value";
}

// Segment sizes on the default mailbox: what the messages carry and what the commands report.
TEST_F(EtherCatGateway, SegmentSizesOnTheDefaultMailbox) {
  const Bytes value = Pattern(2000);
  auto initiate = Lirak3(kDcsInitiateSegmentedWrite);
  SetObjectAddress(*initiate, 0x2300, 0);
  const std::uint32_t complete = 2000;
  initiate->SetParameterData(2, &complete, 4);
  initiate->SetParameterData(3, &complete, 4);
  initiate->SetParameterData(4, value.data(), 2000);
  ASSERT_TRUE(Run(lirak3_, *initiate));
  EXPECT_EQ(GetReturn<std::uint32_t>(*initiate, 1).value(), 1008u) << "dataSizeMax";
  EXPECT_EQ(GetReturn<std::uint32_t>(*initiate, 2).value(), 1008u) << "dataWritten";
  EXPECT_EQ(LastRequest().size(), 16u + 1008u);

  struct Step {
    std::size_t size;
    bool more;
    std::uint8_t commandByte;
    std::uint16_t mailboxLength;
  };
  const Step steps[] = {
      {5, true, 0x04, 10},      // two unused bytes, filled with 0xBA
      {100, true, 0x10, 103},   // toggle 1
      {887, false, 0x01, 890},  // the last
  };
  std::size_t written = 1008;
  bool toggle = false;
  for (const Step& step : steps) {
    auto segment = Lirak3(kDcsSegmentWrite);
    const std::uint8_t flag = toggle ? 1 : 0;
    const std::uint8_t more = step.more ? 1 : 0;
    const auto size = static_cast<std::uint32_t>(step.size);
    segment->SetParameterData(0, &flag, 1);
    segment->SetParameterData(1, &more, 1);
    segment->SetParameterData(2, &size, 4);
    segment->SetParameterData(3, value.data() + written, size);
    ASSERT_TRUE(Run(lirak3_, *segment)) << step.size;
    const Bytes request = LastRequest();
    EXPECT_EQ(request[8], step.commandByte) << step.size;
    EXPECT_EQ(request[0] | request[1] << 8, step.mailboxLength) << step.size;
    if (step.size == 5) {
      EXPECT_EQ(Bytes(request.begin() + 14, request.end()), (Bytes{0xBA, 0xBA}));
    }
    EXPECT_EQ(GetReturn<std::uint32_t>(*segment, 1).value(), step.size);
    EXPECT_EQ(GetReturn<std::uint32_t>(*segment, 2).value(), 1015u) << "dataSizeMax: mailbox-in less 9";
    written += step.size;
    toggle = !toggle;
  }
  EXPECT_EQ(slave_.Object(0x2300, 0), value);

  // A last segment of 4 bytes comes in a message of Length 10 with 3 unused bytes; one of 47 in Length 50.
  for (const std::size_t rest : {std::size_t{4}, std::size_t{47}}) {
    const Bytes object = Pattern(1008 + rest);
    slave_.SetObject(0x2400, 0, object);
    auto read = Lirak3(kDcsInitiateSegmentedRead);
    SetObjectAddress(*read, 0x2400, 0);
    const std::uint32_t most = 1442;
    read->SetParameterData(2, &most, 4);
    ASSERT_TRUE(Run(lirak3_, *read));
    EXPECT_EQ(GetReturn<std::uint32_t>(*read, 2).value(), 1008u);
    auto segment = Lirak3(kDcsSegmentRead);
    const std::uint8_t flag = 0;
    const std::uint32_t size = 1449;
    segment->SetParameterData(0, &flag, 1);
    segment->SetParameterData(1, &size, 4);
    ASSERT_TRUE(Run(lirak3_, *segment));
    EXPECT_EQ(GetReturn<std::uint32_t>(*segment, 2).value(), rest);
    EXPECT_EQ(GetReturn<BOOL>(*segment, 1).value(), 0) << "no more segments";
    EXPECT_EQ(ToBytes(GetReturnBytes(*segment, 3)), Bytes(object.begin() + 1008, object.end()));
  }
}
