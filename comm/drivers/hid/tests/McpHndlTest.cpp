/*
 * Tests CZubMcpHndl by talking to an emulated bridge behind a fake HID device. SetUp finds and
 * opens the device; after that each step is one call of Exchange, which writes a command report
 * and reads the answer to it. The tests compare the answers with the state the emulated bridge
 * keeps, such as its transaction size and the bytes it clocked out.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "comm/drivers/hid/ZubHidHndl.h"
#include "testing/fake_hid/FakeHid.h"
#include "testing/fake_hid/FakeMcpBridge.h"

namespace korvel::comm {
namespace {

using namespace korvel::testing;

// An answer report without its report id: four leading bytes and 60 of payload. The status starts
// as 0xFF so that an answer never filled in cannot pass for success, which is 0.
struct Answer {
  BYTE command = 0;
  BYTE status = 0xFF;
  BYTE byte2 = 0;
  BYTE byte3 = 0;
  std::array<BYTE, 60> payload{};
};

// The MCP handle over an emulated bridge, exchanging one command report for one answer report.
class McpHndlTest : public ::testing::Test {
 protected:
  // The bridge attaches to the device by reference, so m_device has to be declared, and thus
  // built, before m_bridge.
  McpHndlTest()
      : m_provider(std::make_shared<CFakeHidProvider>()),
        m_scope(m_provider),
        m_device(m_provider->AddDevice(u"/sys/devices/usb1/1-5/1-5:1.0#VID_04D8&PID_00DE", 0x04D8, 0x00DE)),
        m_bridge(*m_device) {}

  // Opening is done here and not in the constructor because a failed ASSERT in SetUp skips the
  // test body. Exchange relies on the 65 checked last: its fixed payload array has room for
  // exactly 65 - 5 bytes.
  void SetUp() override {
    CZubHidHndl::HidDeviceList list;
    ASSERT_TRUE(m_handle.EnumerateDevices(list, 0x04D8, 0x00DE));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(m_handle.OpenDevice(list[0].get()));
    ASSERT_EQ(m_handle.m_Caps.OutputReportByteLength, 65);
  }

  // The command goes to byte 1, the sub-command to byte 2 and the payload from byte 5 on, leaving
  // bytes 0, 3 and 4 zero. The payload may have at most 60 bytes, since the copy does not check
  // its length.
  Answer Exchange(BYTE command, BYTE sub, const std::vector<BYTE>& payload = {}) {
    HidReport request(m_handle.m_Caps.OutputReportByteLength, 0);
    request[1] = command;
    request[2] = sub;
    std::copy(payload.begin(), payload.end(), request.begin() + 5);
    DWORD moved = 0;
    EXPECT_TRUE(m_handle.Write(request.data(), static_cast<DWORD>(request.size()), &moved));
    HidReport reply(m_handle.m_Caps.InputReportByteLength, 0);
    EXPECT_TRUE(m_handle.Read(reply.data(), static_cast<DWORD>(reply.size()), &moved));
    EXPECT_EQ(moved, 65u);
    Answer answer;
    answer.command = reply[1];
    answer.status = reply[2];
    answer.byte2 = reply[3];
    answer.byte3 = reply[4];
    std::copy(reply.begin() + 5, reply.end(), answer.payload.begin());
    return answer;
  }

  // Reads the settings, changes only the size and writes all 20 bytes back, so the other settings
  // survive. The size is stored low byte first: 300 is 0x012C, giving 0x2C in byte 14 and 0x01 in
  // byte 15.
  void SetTransactionSize(WORD size) {
    Answer current = Exchange(0x41, 0);
    std::vector<BYTE> settings(current.payload.begin(), current.payload.begin() + 20);
    settings[14] = static_cast<BYTE>(size);
    settings[15] = static_cast<BYTE>(size >> 8);
    ASSERT_EQ(Exchange(0x40, 0, settings).status, 0);
  }

  std::shared_ptr<CFakeHidProvider> m_provider;
  CScopedHidProvider m_scope;
  std::shared_ptr<CFakeHidDevice> m_device;
  CFakeMcpBridge m_bridge;
  CZubMcpHndl m_handle;
};

TEST_F(McpHndlTest, SettingsCommandsRoundTrip) {
  Answer spi = Exchange(0x41, 0);
  EXPECT_EQ(spi.command, 0x41);
  EXPECT_EQ(spi.status, 0);
  EXPECT_EQ(spi.payload[14], 4);  // the transaction size the chip starts with
  SetTransactionSize(300);
  EXPECT_EQ(m_bridge.TransactionSize(), 300);

  std::vector<BYTE> chip(60, 0x5A);
  Answer stored = Exchange(0x60, 0x20, chip);
  EXPECT_EQ(stored.byte2, 0x20);  // the sub-command comes back
  Answer read = Exchange(0x61, 0x20);
  EXPECT_EQ(read.byte2, 0x20);
  EXPECT_EQ(read.payload[59], 0x5A);

  // Ten bytes are sent but the bridge keeps the first eight as the password.
  Exchange(0x70, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(m_bridge.Password(), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
  Exchange(0x32, 0, {0xF0});
  EXPECT_EQ(Exchange(0x33, 0).payload[0], 0xF0);
}

TEST_F(McpHndlTest, OneStepTransactionSendsAndReceives) {
  SetTransactionSize(5);
  // The transaction size of 5 decides how many bytes are clocked, not the 7 given with the
  // command.
  Answer answer = Exchange(0x42, 7, {0xA1, 0xA2});  // two bytes out, then three clocked in
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.byte2, 5);
  EXPECT_EQ(answer.byte3, CFakeMcpBridge::kEngineFinished);
  EXPECT_EQ(m_bridge.ClockedOut(), (std::vector<BYTE>{0xA1, 0xA2, 0, 0, 0}));
  // The received bytes checked here are one more than the byte sent in the same place: 0xA1 gives
  // 0xA2, and the filling 0 gives 0x01.
  EXPECT_EQ(answer.payload[0], 0xA2);
  EXPECT_EQ(answer.payload[4], 0x01);
}

TEST_F(McpHndlTest, AStepwiseTransactionKeepsTheEngineBusyUntilItEnds) {
  SetTransactionSize(5);
  m_bridge.SetBytesPerStep(2);
  EXPECT_EQ(Exchange(0x42, 5, {1, 2, 3, 4, 5}).byte3, CFakeMcpBridge::kEngineBusy);
  // Settings cannot change in the middle of a transaction; a cancel ends it.
  EXPECT_EQ(Exchange(0x40, 0, std::vector<BYTE>(20, 0)).status, CFakeMcpBridge::kStatusBusy);
  EXPECT_EQ(Exchange(0x11, 0).status, 0);
  std::vector<BYTE> received;
  Answer answer;
  // After the cancel a new transaction starts from its beginning. With two bytes per step, five
  // bytes take three exchanges of 2, 2 and 1; byte2 tells how much of each payload counts.
  for (int step = 0; step < 3; ++step) {
    answer = Exchange(0x42, 5);
    received.insert(received.end(), answer.payload.begin(), answer.payload.begin() + answer.byte2);
  }
  EXPECT_EQ(answer.byte3, CFakeMcpBridge::kEngineFinished);
  EXPECT_EQ(received.size(), 5u);
}

TEST_F(McpHndlTest, ForcedAndUnknownStatusesReachTheHandle) {
  // The forced status holds for one answer only; the same command succeeds the next time.
  m_bridge.ForceStatus(0x20, 0xF8);
  EXPECT_EQ(Exchange(0x20, 0).status, 0xF8);
  EXPECT_EQ(Exchange(0x20, 0).status, 0);
  EXPECT_EQ(Exchange(0x99, 0).status, CFakeMcpBridge::kStatusUnknown);
}

}  // namespace
}  // namespace korvel::comm
