// The bridge protocol against a small emulator of the bridge: 64-byte commands behind a report id, the
// SPI transfer settings with their transaction size, and an SPI engine that clocks a slave's bytes in.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "comm/interfaces/manager/McpBridge.h"

namespace {

using korvel::comm::CMcpBridge;
using Bytes = std::vector<BYTE>;

class FakeBridge : public korvel::comm::IHidReportDevice {
 public:
  bool IsLibraryAvailable() const override { return true; }
  bool IsOpen() const override { return open; }
  DWORD GetOutputReportLength() const override { return outLength; }
  DWORD GetInputReportLength() const override { return inLength; }

  bool WriteReport(const BYTE* report, DWORD length, DWORD* written, DWORD) override {
    *written = length;
    Bytes command(report + 1, report + length);
    command.resize(64, 0);
    requests.push_back(command);
    answers.push_back(Answer(command));
    return true;
  }
  bool ReadReport(BYTE* report, DWORD length, DWORD* received, DWORD) override {
    if (answers.empty()) return false;
    Bytes answer = answers.front();
    answers.pop_front();
    report[0] = 0;
    std::memcpy(report + 1, answer.data(), std::min<std::size_t>(length - 1, answer.size()));
    *received = length;
    return true;
  }
  bool FlushQueue() override {
    answers.clear();
    return true;
  }

  DWORD TransactionSize() const { return spi[14] | (spi[15] << 8); }
  std::vector<Bytes> RequestsOf(BYTE code) const {
    std::vector<Bytes> result;
    for (const auto& r : requests) {
      if (r[0] == code) result.push_back(r);
    }
    return result;
  }

  bool open = true;
  DWORD outLength = 65;
  DWORD inLength = 65;
  std::map<BYTE, BYTE> statusFor;  // command code -> status to answer with
  DWORD clockPerStep = 60;         // bytes the engine clocks per 0x42 command
  Bytes spi = Bytes(20, 0);
  Bytes mosi;            // every byte clocked out to the slave
  BYTE nextMiso = 0xA0;  // the slave answers A0, A1, ...
  DWORD clocked = 0;     // of the running transaction
  std::map<BYTE, Bytes> powerUp;
  Bytes chipSettings = Bytes(60, 0x11);
  std::vector<Bytes> requests;

 private:
  Bytes Answer(const Bytes& command) {
    Bytes answer(64, 0);
    answer[0] = command[0];
    if (statusFor.count(command[0]) != 0) {
      answer[1] = statusFor[command[0]];
      return answer;
    }
    switch (command[0]) {
      case korvel::comm::kMcpGetSpiSettings: std::memcpy(answer.data() + 4, spi.data(), 20); break;
      case korvel::comm::kMcpSetSpiSettings:
        std::memcpy(spi.data(), command.data() + 4, 20);
        clocked = 0;
        break;
      case korvel::comm::kMcpGetChipSettings: std::memcpy(answer.data() + 4, chipSettings.data(), 60); break;
      case korvel::comm::kMcpWritePowerUp:
        answer[2] = command[1];
        powerUp[command[1]] = Bytes(command.begin() + 4, command.end());
        break;
      case korvel::comm::kMcpReadPowerUp:
        answer[2] = command[1];
        if (powerUp.count(command[1]) != 0) std::memcpy(answer.data() + 4, powerUp[command[1]].data(), 60);
        break;
      case korvel::comm::kMcpCancelTransfer: clocked = 0; break;
      case korvel::comm::kMcpSpiTransfer: {
        const DWORD total = TransactionSize();
        const DWORD step = std::min<DWORD>({command[1], clockPerStep, total - clocked});
        for (DWORD i = 0; i < step; ++i) {
          mosi.push_back(command[4 + i]);
          answer[4 + i] = nextMiso++;
        }
        clocked += step;
        answer[2] = static_cast<BYTE>(step);
        answer[3] = clocked == total ? korvel::comm::kMcpEngineFinished : 0x20;
        if (clocked == total) clocked = 0;
        break;
      }
      default: break;
    }
    return answer;
  }
  std::deque<Bytes> answers;
};

class McpBridgeTest : public ::testing::Test {
 protected:
  FakeBridge device;
  DWORD timeout = 200;
  CMcpBridge bridge{device, [this] { return timeout; }};
};

TEST_F(McpBridgeTest, WriteRunsOneTransactionPer60ByteChunkAndSetsTheSizeOnlyWhenItChanges) {
  Bytes data(130);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  DWORD written = 0;
  ASSERT_TRUE(bridge.McpWrite(data.data(), 130, &written));
  EXPECT_EQ(written, 130u);
  EXPECT_EQ(device.mosi, data);
  // 60 is set once, kept for the second chunk, then 10.
  const auto sets = device.RequestsOf(korvel::comm::kMcpSetSpiSettings);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0][4 + 14], 60);
  EXPECT_EQ(sets[1][4 + 14], 10);
  const auto steps = device.RequestsOf(korvel::comm::kMcpSpiTransfer);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0][1], 120);  // 60 to send + 60 to receive
  EXPECT_EQ(steps[2][1], 20);
}

TEST_F(McpBridgeTest, ReadSendsNothingUntilTheEngineHasClockedEveryByte) {
  device.clockPerStep = 4;  // the engine finishes in three steps
  Bytes out(10);
  DWORD read = 0;
  ASSERT_TRUE(bridge.McpRead(out.data(), 10, &read));
  EXPECT_EQ(read, 10u);
  EXPECT_EQ(out, (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}));
  const auto steps = device.RequestsOf(korvel::comm::kMcpSpiTransfer);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0][1], 10);
  EXPECT_EQ(steps[1][1], 6);
  EXPECT_EQ(steps[2][1], 2);
  for (const auto& s : steps) EXPECT_EQ(s[4], 0);
}

TEST_F(McpBridgeTest, TransferSendsFirstAndReturnsTheBytesClockedInAfterThem) {
  const Bytes send{0x55, 0x66};
  Bytes receive(3);
  DWORD written = 0;
  DWORD read = 0;
  ASSERT_TRUE(bridge.McpTransfer(send.data(), 2, &written, receive.data(), 3, &read));
  EXPECT_EQ(device.TransactionSize(), 5u);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(receive, (Bytes{0xA2, 0xA3, 0xA4}));
  EXPECT_EQ(Bytes(device.mosi.begin(), device.mosi.begin() + 2), send);
}

TEST_F(McpBridgeTest, ErrorStatusBecomesTheErrorCodeOtherFailuresCarryNone) {
  device.statusFor[korvel::comm::kMcpGetChipSettings] = 0xF8;
  BYTE payload[60] = {};
  CErrorInfo error;
  EXPECT_FALSE(bridge.McpGetCommand(&error, korvel::comm::kMcpGetChipSettings, 0, payload));
  EXPECT_EQ(error.GetErrorCode(), 0xF8u);
  EXPECT_EQ(error.GetProducer(), nullptr);

  device.statusFor[korvel::comm::kMcpGetChipSettings] = 0x01;
  CErrorInfo none;
  EXPECT_FALSE(bridge.McpGetCommand(&none, korvel::comm::kMcpGetChipSettings, 0, payload));
  EXPECT_EQ(none.GetErrorCode(), 0u);
}

TEST_F(McpBridgeTest, TransactionThatNeverFinishesEndsAtTheTimeOut) {
  device.clockPerStep = 0;  // the engine never moves
  timeout = 30;
  Bytes data(5, 1);
  DWORD written = 99;
  EXPECT_FALSE(bridge.McpWrite(data.data(), 5, &written));
  EXPECT_EQ(written, 0u);
}

TEST_F(McpBridgeTest, ReportsOfAnotherSizeFailEveryCommand) {
  device.outLength = 33;
  BYTE payload[60] = {};
  EXPECT_FALSE(bridge.McpGetCommand(nullptr, korvel::comm::kMcpGetChipSettings, 0, payload));
  EXPECT_FALSE(bridge.McpSetTransactionSize(5));
}

TEST_F(McpBridgeTest, SubCommandMustBeRepeatedForPowerUpSettings) {
  BYTE payload[60] = {1, 2, 3};
  ASSERT_TRUE(bridge.McpSetCommand(payload, nullptr, korvel::comm::kMcpWritePowerUp, korvel::comm::kMcpPowerUpSpi));
  BYTE back[60] = {};
  ASSERT_TRUE(bridge.McpGetCommand(nullptr, korvel::comm::kMcpReadPowerUp, korvel::comm::kMcpPowerUpSpi, back));
  EXPECT_EQ(back[2], 3);
}

TEST_F(McpBridgeTest, NothingIsSentToAClosedDevice) {
  device.open = false;
  DWORD written = 0;
  BYTE byte = 1;
  EXPECT_FALSE(bridge.McpWrite(&byte, 1, &written));
  EXPECT_TRUE(device.requests.empty());
}

}  // namespace
