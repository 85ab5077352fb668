// Raw and logical datagrams against a slave emulator on a UDP socket on the loopback device. The gateway
// runs its frames through the real socket gateway of the interface layer; the master's own broadcast
// comes back to it as on a wire.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/framework/CommandRoot.h"
#include "comm/framework/ErrorCodes.h"
#include "comm/interface_manager/GatewaySocketToSocketLib.h"
#include "comm/interface_manager/InterfaceManager.h"
#include "comm/protocols/EtherCATCommands.h"
#include "comm/protocols/EtherCATDatagram.h"
#include "comm/protocols/GatewayEtherCATToSocket.h"
#include "comm/protocols/ProtocolCommands.h"

namespace {

using namespace korvel::comm;
using namespace korvel::comm::ethercat;
using Bytes = std::vector<std::uint8_t>;

// Hands the frame commands straight to the socket gateway of one adapter.
class LoopbackManager : public CInterfaceManager {
 public:
  explicit LoopbackManager(CGatewaySocketToSocketLib* socket) : socket_(socket) {}
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    if (command->GetCommandId() == kCmdSocketWriteFrame && failWrites > 0) {
      --failWrites;
      CErrorInfo refused;
      refused.SetErrorCode(kErrorWritingEtherCat);
      command->SetStatus(false, &refused);
      return false;
    }
    return socket_->ExecuteCommand(command, nullptr, nullptr, transaction);
  }
  // Writes the interface refuses before it sends again.
  int failWrites = 0;

 private:
  CGatewaySocketToSocketLib* socket_;
};

// A short chain of slaves with one register space: reads fill the data area, writes store it, every
// datagram raises the working counter by the number of slaves and auto-increment datagrams count ADP up.
// A test may replace the answers to a frame (hostile answers, silence).
class SlaveEmulator {
 public:
  // Answers to one received frame (EtherCAT header included); empty for silence.
  using Program = std::function<std::vector<Bytes>(const Bytes& frame, int frameNumber)>;

  SlaveEmulator() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    ::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    ok_ = ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
    socklen_t length = sizeof(local);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    registers_.assign(0x10000, 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~SlaveEmulator() {
    stop_ = true;
    thread_.join();
    ::close(socket_);
  }
  bool Ok() const { return ok_; }
  unsigned short Port() const { return port_; }
  void SetProgram(Program program) {
    std::lock_guard guard(mutex_);
    program_ = std::move(program);
  }
  std::vector<Bytes> Frames() {
    std::lock_guard guard(mutex_);
    return frames_;
  }
  Bytes Register(std::size_t address, std::size_t count) {
    std::lock_guard guard(mutex_);
    return Bytes(registers_.begin() + static_cast<std::ptrdiff_t>(address),
                 registers_.begin() + static_cast<std::ptrdiff_t>(address + count));
  }
  void SetRegister(std::size_t address, const Bytes& bytes) {
    std::lock_guard guard(mutex_);
    std::copy(bytes.begin(), bytes.end(), registers_.begin() + static_cast<std::ptrdiff_t>(address));
  }

  // What the chain makes of a frame.
  Bytes Process(const Bytes& frame) {
    Bytes answer = frame;
    std::size_t at = 2;
    while (at + kDatagramHeader <= answer.size()) {
      std::uint8_t* d = answer.data() + at;
      const std::uint16_t lengthWord = ReadWord(d + 6);
      const std::size_t n = lengthWord & kLengthMask;
      if (at + DatagramSize(lengthWord) > answer.size()) break;
      const std::size_t address = d[0] == 10 || d[0] == 11 ? (ReadWord(d + 2) & 0xFFFF) : ReadWord(d + 4);
      std::uint8_t* data = d + kDatagramHeader;
      const bool read = d[0] == 1 || d[0] == 4 || d[0] == 7 || d[0] == 10;
      for (std::size_t i = 0; i < n && address + i < registers_.size(); ++i) {
        if (read) {
          data[i] = registers_[address + i];
        } else {
          registers_[address + i] = data[i];
        }
      }
      if (d[0] == 1 || d[0] == 2) WriteWord(d + 2, static_cast<std::uint16_t>(ReadWord(d + 2) + kSlaves));
      WriteWord(data + n, static_cast<std::uint16_t>(ReadWord(data + n) + kSlaves));
      if ((lengthWord & kMoreFollows) == 0) break;
      at += DatagramSize(lengthWord);
    }
    return answer;
  }

  static constexpr std::uint16_t kSlaves = 2;

 private:
  void Run() {
    Bytes frame(2048);
    int number = 0;
    while (!stop_) {
      pollfd wait{socket_, POLLIN, 0};
      if (::poll(&wait, 1, 20) <= 0) continue;
      const ssize_t got = ::recv(socket_, frame.data(), frame.size(), 0);
      if (got <= 0) continue;
      const Bytes received(frame.begin(), frame.begin() + got);
      std::vector<Bytes> answers;
      {
        std::lock_guard guard(mutex_);
        // The emulator hears its own broadcasts as well: those are no frames of the master.
        auto own = std::find(sent_.begin(), sent_.end(), received);
        if (own != sent_.end()) {
          sent_.erase(own);
          continue;
        }
        frames_.push_back(received);
        answers = program_ ? program_(received, number) : std::vector<Bytes>{Process(received)};
        ++number;
        sent_.insert(sent_.end(), answers.begin(), answers.end());
      }
      for (const Bytes& answer : answers) Send(answer);
    }
  }
  void Send(const Bytes& bytes) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = inet_addr("127.255.255.255");
    target.sin_port = htons(port_);
    ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
  }

  int socket_ = -1;
  bool ok_ = false;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Program program_;
  std::vector<Bytes> frames_;
  std::vector<Bytes> sent_;
  Bytes registers_;
  std::thread thread_;
};

class EtherCatExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(slave_.Ok());
    CNetworkAdapter adapter;
    adapter.friendlyName = u"ethloop";
    adapter.interfaceIndex = ::if_nametoindex("lo");
    adapter.isEthernet = true;
    adapter.address = htonl(INADDR_LOOPBACK);
    adapter.subnetMask = htonl(0xFF000000);
    socket_.GetDriverHandle().SetAdapterLister([adapter] { return std::vector{adapter}; });
    socket_.GetDriverHandle().SetPort(slave_.Port());
    socket_.SetOwnerInterfaceName(u"ethloop");
    ASSERT_TRUE(socket_.OpenPort(u"ETH0", nullptr));
  }
  void TearDown() override { socket_.ClosePort(nullptr); }

  bool Run(CCommandRoot& command) {
    return gateway_.ExecuteCommand(&command, &manager_, CGatewayPStoI::HandleArgument(1), 0);
  }

  static std::unique_ptr<CCommand_PS_EtherCAT> Raw(std::uint32_t id, std::uint16_t adp, std::uint16_t ado,
                                                   std::uint16_t lengthWord, const Bytes& data,
                                                   std::int32_t timeout = 2000, std::uint16_t counter = 0,
                                                   std::uint8_t idx = 0x21) {
    auto command = std::make_unique<CCommand_PS_EtherCAT>();
    command->DefineCommand(id);
    const auto cmd = static_cast<std::uint8_t>(id & 0xFF);
    command->SetParameterData(kEcatRawCmd, &cmd, 1);
    command->SetParameterData(kEcatRawIdx, &idx, 1);
    command->SetParameterData(kEcatRawAdp, &adp, 2);
    command->SetParameterData(kEcatRawAdo, &ado, 2);
    command->SetParameterData(kEcatRawLen, &lengthWord, 2);
    command->SetParameterData(kEcatRawData, data.data(), static_cast<std::uint32_t>(data.size()));
    command->SetParameterData(kEcatRawWorkingCounter, &counter, 2);
    command->SetContextValue(timeout);
    return command;
  }
  template <class T>
  static T Return(const CCommandRoot& command, std::uint32_t index) {
    T value{};
    command.GetParameterInfo()->GetReturnParameterData(index, &value, sizeof(T));
    return value;
  }
  static Bytes ReturnBytes(const CCommandRoot& command, std::uint32_t index) {
    Bytes bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty()) command.GetParameterInfo()->GetReturnParameterData(index, bytes.data(), bytes.size());
    return bytes;
  }
  static std::uint32_t ErrorCode(const CCommandRoot& command) {
    return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
  }

  SlaveEmulator slave_;
  CGatewaySocketToSocketLib socket_;
  LoopbackManager manager_{&socket_};
  CGatewayEtherCATToSocket gateway_;
};

TEST_F(EtherCatExchangeTest, WriteThenReadCarryTheBytesOfTheFrame) {
  auto write = Raw(kCmdEcatApwr, 0xFFFF, 0x0120, 4, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(Run(*write)) << std::hex << ErrorCode(*write);
  // Header (length 16, type 1), CMD, IDX, ADP, ADO, LEN, IRQ, the first LEN bytes of DATA, counter 0.
  const Bytes wire{0x10, 0x10, 0x02, 0x21, 0xFF, 0xFF, 0x20, 0x01, 0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4, 0, 0};
  ASSERT_EQ(slave_.Frames().size(), 1u);
  EXPECT_EQ(slave_.Frames()[0], wire);
  EXPECT_EQ(slave_.Register(0x120, 5), (Bytes{1, 2, 3, 4, 0}));
  EXPECT_EQ(Return<std::uint16_t>(*write, kEcatRawWorkingCounter), SlaveEmulator::kSlaves);
  EXPECT_EQ(Return<std::uint16_t>(*write, kEcatRawAdp), 0xFFFF) << "the header as sent, not as answered";

  // A read sends 0xBA in its data area, not its DATA parameter.
  auto read = Raw(kCmdEcatFprd, 0x1001, 0x0120, 6, {9, 9});
  ASSERT_TRUE(Run(*read));
  const Bytes readWire{0x12, 0x10, 0x04, 0x21, 0x01, 0x10, 0x20, 0x01, 0x06, 0x00,
                       0x00, 0x00, 0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0,    0};
  EXPECT_EQ(slave_.Frames().back(), readWire);
  EXPECT_EQ(ReturnBytes(*read, kEcatRawData), (Bytes{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(read->GetStatus(), 1);
  EXPECT_EQ(gateway_.GetPendingCount() + gateway_.GetAnsweredCount(), 0u);
}

TEST_F(EtherCatExchangeTest, LogicalDatagramsCarryTheFourByteAddress) {
  auto write = std::make_unique<CCommand_PS_EtherCAT>();
  write->DefineCommand(kCmdEcatLwr);
  const std::uint8_t cmd = 11;
  const std::uint32_t adr = 0x00000200;
  const std::uint16_t length = 0x0003;
  const std::uint16_t irq = 0x1234;
  const Bytes data{7, 8};
  write->SetParameterData(kEcatLogCmd, &cmd, 1);
  write->SetParameterData(kEcatLogAdr, &adr, 4);
  write->SetParameterData(kEcatLogLen, &length, 2);
  write->SetParameterData(kEcatLogIrq, &irq, 2);
  write->SetParameterData(kEcatLogData, data.data(), 2);
  write->SetContextValue(2000);
  ASSERT_TRUE(Run(*write));
  const Bytes wire{0x0F, 0x10, 0x0B, 0x00, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x34, 0x12, 7, 8, 0xBA, 0, 0};
  EXPECT_EQ(slave_.Frames().at(0), wire) << "DATA shorter than LEN is padded with 0xBA";
  EXPECT_EQ(Return<std::uint32_t>(*write, kEcatLogAdr), adr);
  EXPECT_EQ(Return<std::uint16_t>(*write, kEcatLogIrq), irq);
  EXPECT_EQ(ReturnBytes(*write, kEcatLogData), (Bytes{7, 8, 0xBA}));
}

// Answers that the master must not take, each followed by the right one.
TEST_F(EtherCatExchangeTest, OnlyMatchingAnswersCompleteTheCommand) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  const Case cases[] = {
      {"other CMD", [](Bytes& f) { f[2] = 4; }},
      {"other IDX", [](Bytes& f) { f[3] ^= 1; }},
      {"other ADO", [](Bytes& f) { f[6] ^= 1; }},
      {"short frame", [](Bytes& f) { f.resize(f.size() - 3), f[0] = static_cast<std::uint8_t>(f.size() - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slave_.SetProgram([&](const Bytes& frame, int) {
      Bytes bad = slave_.Process(frame);
      c.spoil(bad);
      return std::vector<Bytes>{bad, slave_.Process(frame)};
    });
    slave_.SetRegister(0x300, {0x55, 0x66});
    auto read = Raw(kCmdEcatAprd, 0, 0x0300, 2, {});
    ASSERT_TRUE(Run(*read)) << std::hex << ErrorCode(*read);
    EXPECT_EQ(ReturnBytes(*read, kEcatRawData), (Bytes{0x55, 0x66}));
    EXPECT_EQ(gateway_.GetWriteCount(), static_cast<std::uint32_t>(&c - cases + 1)) << "one frame per command";
  }
}

TEST_F(EtherCatExchangeTest, TwoAnswersWithoutWorkingCounterSendTheFrameAgain) {
  slave_.SetProgram([this](const Bytes& frame, int number) {
    if (number > 0) return std::vector<Bytes>{slave_.Process(frame)};
    // No slave took the datagram, but it passed them: ADP counted up, working counter still 0.
    Bytes untaken = frame;
    untaken[4] = static_cast<std::uint8_t>(untaken[4] + 1);
    Bytes again = untaken;
    again[4] = static_cast<std::uint8_t>(again[4] + 1);
    return std::vector<Bytes>{untaken, again};
  });
  auto read = Raw(kCmdEcatAprd, 0, 0x0010, 2, {});
  ASSERT_TRUE(Run(*read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(gateway_.GetWriteCount(), 2u);
  EXPECT_EQ(Return<std::uint16_t>(*read, kEcatRawWorkingCounter), SlaveEmulator::kSlaves);
}

// The master hears its own broadcast. It is no answer, even when the request carries a working counter,
// and it does not count as an answer without one.
TEST_F(EtherCatExchangeTest, OwnBroadcastIsNeitherAnAnswerNorCounted) {
  slave_.SetProgram([](const Bytes&, int) { return std::vector<Bytes>{}; });
  for (const std::uint16_t counter : {std::uint16_t{0}, std::uint16_t{3}}) {
    SCOPED_TRACE(counter);
    const std::uint32_t writes = gateway_.GetWriteCount();
    auto read = Raw(kCmdEcatBrd, 0, 0x0130, 2, {0x44}, 150, counter);
    EXPECT_FALSE(Run(*read));
    EXPECT_EQ(ErrorCode(*read), kErrorEtherCatFrameMissing);
    EXPECT_EQ(gateway_.GetWriteCount() - writes, 1u) << "no resend for the echo";
    // A failed read returns the request's data buffer and working counter.
    EXPECT_EQ(ReturnBytes(*read, kEcatRawData), (Bytes{0x44, 0xBA}));
    EXPECT_EQ(Return<std::uint16_t>(*read, kEcatRawWorkingCounter), counter);
  }
}

TEST_F(EtherCatExchangeTest, TimeOutZeroWritesOnceAndReadsAtMostOnce) {
  slave_.SetProgram([](const Bytes&, int) { return std::vector<Bytes>{}; });
  auto read = Raw(kCmdEcatAprd, 0, 0, 2, {}, 0);
  EXPECT_FALSE(Run(*read));
  EXPECT_EQ(ErrorCode(*read), kErrorEtherCatFrameMissing);
  EXPECT_EQ(read->GetStatus(), 2);
  EXPECT_EQ(gateway_.GetWriteCount(), 1u);
  EXPECT_LE(gateway_.GetReadCount(), 1u);
  ASSERT_NE(read->GetError()->GetProducer(), nullptr);
  EXPECT_EQ(read->GetError()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayEtherCATToSocket"));
  EXPECT_EQ(read->GetError()->GetProducer()->GetLayerCode(), 2);
  EXPECT_EQ(gateway_.GetPendingCount() + gateway_.GetAnsweredCount(), 0u);
}

TEST_F(EtherCatExchangeTest, RefusedWriteIsTriedAgainWithinTheTimeOut) {
  manager_.failWrites = 1;
  slave_.SetRegister(0x600, {0x5A});
  auto read = Raw(kCmdEcatAprd, 0, 0x0600, 1, {});
  ASSERT_TRUE(Run(*read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(ErrorCode(*read), 0u) << "the refusal of the first attempt is not reported";
  EXPECT_EQ(ReturnBytes(*read, kEcatRawData), Bytes{0x5A});
  EXPECT_EQ(gateway_.GetWriteCount(), 2u);
  EXPECT_EQ(slave_.Frames().size(), 1u);
}

// Commands of several threads are serialised by the gateway lock: each gets the answer to its own datagram.
TEST_F(EtherCatExchangeTest, ThreadsGetTheAnswersToTheirOwnDatagrams) {
  slave_.SetRegister(0x700, {1, 2, 3, 4});
  auto worker = [this](std::uint16_t ado, std::uint8_t idx, int* good) {
    for (int i = 0; i < 10; ++i) {
      auto read = Raw(kCmdEcatFprd, 0x1001, ado, 2, {}, 2000, 0, idx);
      if (Run(*read) && ReturnBytes(*read, kEcatRawData) == slave_.Register(ado, 2)) ++*good;
    }
  };
  int first = 0;
  int second = 0;
  std::thread a(worker, std::uint16_t{0x700}, std::uint8_t{1}, &first);
  std::thread b(worker, std::uint16_t{0x702}, std::uint8_t{2}, &second);
  a.join();
  b.join();
  EXPECT_EQ(first, 10);
  EXPECT_EQ(second, 10);
  EXPECT_EQ(gateway_.GetPendingCount() + gateway_.GetAnsweredCount(), 0u);
}

TEST_F(EtherCatExchangeTest, CloneCarriesTheSameDatagrams) {
  std::unique_ptr<CGateway> clone(gateway_.Clone());
  slave_.SetRegister(0x500, {0xAB});
  auto read = Raw(kCmdEcatAprd, 0, 0x0500, 1, {});
  ASSERT_TRUE(clone->ExecuteCommand(read.get(), &manager_, CGatewayPStoI::HandleArgument(1), 0));
  EXPECT_EQ(ReturnBytes(*read, kEcatRawData), Bytes{0xAB});
}

TEST_F(EtherCatExchangeTest, DatagramBeyondTheFrameLimitFailsAtOnce) {
  // 1458 + 12 = 1470 bytes still fit; one more does not.
  auto fits = Raw(kCmdEcatApwr, 0, 0, 1458, {});
  EXPECT_TRUE(Run(*fits)) << std::hex << ErrorCode(*fits);
  const std::uint32_t writes = gateway_.GetWriteCount();
  auto oversized = Raw(kCmdEcatApwr, 0, 0, 1459, {}, -1);
  EXPECT_FALSE(Run(*oversized));
  EXPECT_EQ(ErrorCode(*oversized), kErrorBadParameter);
  EXPECT_EQ(oversized->GetStatus(), 2);
  EXPECT_EQ(gateway_.GetWriteCount(), writes) << "nothing sent";
  EXPECT_EQ(gateway_.GetPendingCount(), 0u);
  EXPECT_EQ(ReturnBytes(*oversized, kEcatRawData).size(), 1459u);
}

TEST_F(EtherCatExchangeTest, CommandsTheGatewayDoesNotCarryAreLeftUntouched) {
  CCommand_PS_KorvelSerialV2 foreign;
  foreign.DefineCommand(kCmdSerialV2Protocol);
  EXPECT_FALSE(Run(foreign));
  EXPECT_EQ(foreign.GetStatus(), 0);

  auto read = Raw(kCmdEcatAprd, 0, 0, 2, {});
  EXPECT_FALSE(gateway_.ExecuteCommand(read.get(), nullptr, nullptr, 0));
  CCommand_I_Socket wrongLayer;
  wrongLayer.DefineCommand(kCmdSocketReadFrame);
  EXPECT_FALSE(Run(wrongLayer));
  EXPECT_EQ(gateway_.GetWriteCount(), 0u);
}

}  // namespace
