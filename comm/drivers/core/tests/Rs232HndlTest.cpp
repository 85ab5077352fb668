#include "comm/drivers/core/ZubRs232Hndl.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "platform/system/clock.h"
#include "testing/support/ManualTime.h"
#include "testing/support/PtyPair.h"

namespace {

using korvel::comm::testing::Narrow;
using korvel::comm::testing::TempFolder;
using korvel::comm::testing::Wide;
using Clock = std::chrono::steady_clock;

// A pseudo-terminal: the handle opens the terminal side, the test plays the device on the master side.
class Rs232OverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    port_ = std::make_unique<CRs232DeviceInfo>(Wide(pty_.TerminalPath()));
  }

  void DeviceSends(const std::vector<BYTE>& bytes) { ASSERT_TRUE(pty_.Send(std::string(bytes.begin(), bytes.end()))); }
  std::vector<BYTE> DeviceReceives(std::size_t count) {
    const std::string bytes = pty_.Receive(count, std::chrono::milliseconds(5000));
    return std::vector<BYTE>(bytes.begin(), bytes.end());
  }

  korvel::testing::PtyPair pty_;
  std::unique_ptr<CRs232DeviceInfo> port_;
};

TEST_F(Rs232OverPty, ExchangesBytesWithTheGatewaysSettings) {
  CZubRs232Hndl handle;
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(115200, 500, false));
  EXPECT_TRUE(handle.IsConfigured());
  EXPECT_EQ(handle.GetBaudRate(), 115200u);
  EXPECT_EQ(handle.GetTimeout(), 500u);

  const std::vector<BYTE> request = {0x90, 0x02, 0x00, 0x0A, 0x0D, 0x11, 0x13, 0xFF};  // binary: nothing translated
  DWORD written = 0;
  ASSERT_TRUE(handle.Write(request.data(), static_cast<DWORD>(request.size()), &written));
  EXPECT_EQ(written, request.size());
  EXPECT_EQ(DeviceReceives(request.size()), request);

  const std::vector<BYTE> answer = {0x00, 0x0D, 0x0A, 0x03, 0x1C, 0x7F};
  DeviceSends(answer);
  std::vector<BYTE> buffer(answer.size());
  DWORD read = 0;
  ASSERT_TRUE(handle.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &read));
  EXPECT_EQ(buffer, answer);
}

// A purge starts a request afresh: what came in before is dropped, but what the host last sent (the
// acknowledge of the previous answer) still reaches the device.
TEST_F(Rs232OverPty, PurgeDropsWhatCameInAndKeepsWhatWasSent) {
  CZubRs232Hndl handle;
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(115200, 200, false));
  for (int round = 0; round < 20; ++round) {
    const BYTE acknowledge = static_cast<BYTE>('O' + round % 2);
    DWORD written = 0;
    ASSERT_TRUE(handle.Write(&acknowledge, 1, &written));
    ASSERT_TRUE(handle.Purge());
    EXPECT_EQ(DeviceReceives(1), std::vector<BYTE>{acknowledge}) << "round " << round;
  }
}

// The time-outs run on the handle's clock, moved on whenever the read waits (the device sends nothing
// meanwhile).
TEST_F(Rs232OverPty, ReadEndsAtTheTimeoutsWithWhatCame) {
  korvel::system::ManualClock clock;
  CZubRs232Hndl handle;
  handle.SetClock(&clock);
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(115200, 300, false));
  BYTE buffer[5] = {};
  DWORD read = 9;
  const auto timedRead = [&] {
    const std::uint64_t start = clock.Current();
    EXPECT_FALSE(korvel::testing::RunAdvancing(clock, [&] { return handle.Read(buffer, 5, &read); }));
    return clock.Current() - start;
  };

  // Nothing comes: the total time-out.
  std::uint64_t elapsed = timedRead();
  EXPECT_EQ(read, 0u);
  EXPECT_GE(elapsed, 280u);

  // 3 of 5 bytes come: the count is still reported, and the gap after them (interval time-out 200 ms)
  // ends the read before the total time-out would.
  DeviceSends({1, 2, 3});
  elapsed = timedRead();
  EXPECT_EQ(read, 3u);
  EXPECT_LT(elapsed, 2000u);
  EXPECT_EQ(elapsed, 200u) << "the interval time-out";
}

// The device's end goes away: a read hands over what came before and then ends at once, saying the
// connection is closed, instead of waiting for its time-out; so does every later read and write.
TEST_F(Rs232OverPty, PeerThatHangsUpEndsTheTransferAtOnce) {
  korvel::system::ManualClock clock;
  CZubRs232Hndl handle;
  handle.SetClock(&clock);
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(115200, 5000, false));
  DeviceSends({7, 8});
  pty_.CloseMaster();
  BYTE buffer[5] = {};
  DWORD read = 9;
  EXPECT_FALSE(korvel::testing::RunAdvancing(clock, [&] { return handle.Read(buffer, 5, &read); }));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorConnectionClosed);
  EXPECT_EQ(clock.Current(), 0u) << "no time-out was waited for";
  read = 9;
  EXPECT_FALSE(korvel::testing::RunAdvancing(clock, [&] { return handle.Read(buffer, 5, &read); }));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorConnectionClosed);
  DWORD written = 9;
  EXPECT_FALSE(korvel::testing::RunAdvancing(clock, [&] { return handle.Write(buffer, 2, &written); }));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorConnectionClosed);
  EXPECT_EQ(clock.Current(), 0u);
}

TEST_F(Rs232OverPty, RatesOutsideTheTableBecome115200AndOthersAreSetExactly) {
  CZubRs232Hndl handle;
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(250000, 500, false));
  EXPECT_EQ(handle.GetBaudRate(), 115200u);
  ASSERT_TRUE(handle.Configure(14400, 500, true));  // no B-constant for this one
  EXPECT_EQ(handle.GetBaudRate(), 14400u);
  ASSERT_TRUE(handle.Configure(9600, 100, true));
  EXPECT_EQ(handle.GetBaudRate(), 9600u);
  EXPECT_EQ(handle.GetTimeout(), 100u);
}

// Sees the port handle, to show that a quick Configure without changes makes no system call at all.
class PeekingRs232Hndl : public CZubRs232Hndl {
 public:
  int SwapPort(int fd) {
    const int old = m_hPort;
    m_hPort = fd;
    return old;
  }
};

TEST_F(Rs232OverPty, QuickConfigureAppliesOnlyWhatChanged) {
  PeekingRs232Hndl handle;
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(57600, 500, false));
  const int real = handle.SwapPort(0x7FFF);  // no such descriptor: any call on it would fail
  EXPECT_TRUE(handle.Configure(57600, 500, true));
  EXPECT_FALSE(handle.Configure(38400, 500, true));
  handle.SwapPort(real);
  EXPECT_TRUE(handle.Configure(38400, 500, true));
}

TEST_F(Rs232OverPty, EvenParityRefusedByThePortIsReported) {
  CZubRs232Hndl handle;
  ASSERT_TRUE(handle.Open(port_.get()));
  // A pseudo-terminal keeps no parity setting; the handle reads the line back and refuses.
  EXPECT_FALSE(handle.SetFrameMode(CZubRs232Hndl::eFrameEvenParity));
  EXPECT_FALSE(handle.Configure(115200, 500, false));
  EXPECT_TRUE(handle.SetFrameMode(CZubRs232Hndl::eFrameStandard));
  EXPECT_TRUE(handle.Configure(115200, 500, false));
}

TEST_F(Rs232OverPty, FrameModeOfAClosedPortIsKeptForTheNextConfigure) {
  CZubRs232Hndl handle;
  EXPECT_FALSE(handle.SetFrameMode(CZubRs232Hndl::eFrameEvenParity));
  EXPECT_EQ(handle.GetFrameMode(), CZubRs232Hndl::eFrameEvenParity);
  ASSERT_TRUE(handle.Open(port_.get()));
  EXPECT_FALSE(handle.Configure(115200, 500, false));  // applies even parity, which the pty refuses
}

TEST_F(Rs232OverPty, PortIsHeldExclusivelyAndClosedWithTheHandle) {
  {
    CZubRs232Hndl first;
    ASSERT_TRUE(first.Open(port_.get()));
    CZubRs232Hndl second;
    EXPECT_FALSE(second.Open(port_.get()));
    ASSERT_TRUE(first.Open(port_.get()));  // reopening closes first, so the port is not in its own way
  }
  CZubRs232Hndl later;
  EXPECT_TRUE(later.Open(port_.get()));
  EXPECT_TRUE(later.Close());
  EXPECT_FALSE(later.Close());
}

// The device never takes the bytes (its side never reads, as with flow control held): a write gives up
// instead of keeping the caller, and the gateway lock it holds, for good. A write that hangs anyway is
// released by closing the device side, so the test fails instead of hanging.
// A device that never reads: the write bounds run on the handle's manual clock, which moves on whenever
// the write waits for room (nothing else would ever make room).
class Rs232DeviceNeverReads : public Rs232OverPty {
 protected:
  struct Outcome {
    bool result = true;
    DWORD written = 0;
    std::uint64_t elapsed = 0;  // on the clock, ms
  };
  Outcome TimedWrite(CZubRs232Hndl& handle, const std::vector<BYTE>& data) {
    handle.SetClock(&clock_);
    Outcome outcome;
    const std::uint64_t start = clock_.Current();
    outcome.result = korvel::testing::RunAdvancing(
        clock_, [&] { return handle.Write(data.data(), static_cast<DWORD>(data.size()), &outcome.written); });
    outcome.elapsed = clock_.Current() - start;
    return outcome;
  }
  korvel::system::ManualClock clock_;
};

TEST_F(Rs232DeviceNeverReads, WriteFailsAtTheConfiguredWriteTimeoutWithTheCountSent) {
  CZubRs232Hndl handle;
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(115200, 500, false));
  handle.SetWriteTimeout(200);
  EXPECT_EQ(handle.GetWriteTimeout(), 200u);
  const std::vector<BYTE> data(1024 * 1024, 0x55);  // far more than the terminal's buffers hold
  const Outcome outcome = TimedWrite(handle, data);
  EXPECT_FALSE(outcome.result);
  EXPECT_GE(outcome.elapsed, 190u);
  EXPECT_GT(outcome.written, 0u);
  EXPECT_LT(outcome.written, data.size());
  EXPECT_TRUE(handle.IsOpen());
}

TEST_F(Rs232DeviceNeverReads, WithoutWriteTimeoutTheBoundFollowsCountAndBaudRate) {
  CZubRs232Hndl handle;
  ASSERT_TRUE(handle.Open(port_.get()));
  ASSERT_TRUE(handle.Configure(115200, 500, false));
  // Fill the terminal's buffers first, with a short bound, until they take nothing more (the kernel moves
  // a last part on to the device side's line buffer after a write).
  handle.SetWriteTimeout(100);
  const std::vector<BYTE> flood(256 * 1024, 0x55);
  for (int round = 0; round < 20 && TimedWrite(handle, flood).written > 0; ++round) {
  }
  handle.SetWriteTimeout(0);
  const std::vector<BYTE> frame(8, 0x90);
  const DWORD bound = CZubRs232Hndl::WriteTimeoutFor(static_cast<DWORD>(frame.size()), 115200);
  // The kernel may still move a part on after the flood and make room for a frame or more: such frames go
  // through at once, and the first that finds no room is the one measured.
  Outcome outcome;
  for (int attempt = 0; attempt < 16384 && (outcome = TimedWrite(handle, frame)).result; ++attempt) {
  }
  EXPECT_FALSE(outcome.result);
  EXPECT_LT(outcome.written, frame.size());
  EXPECT_GE(outcome.elapsed, bound - 10u);
  EXPECT_LT(outcome.elapsed, bound + 5000u);
}

TEST(Rs232Hndl, DerivedWriteBoundCoversTheTransmissionGenerously) {
  // Twice the time on the wire of the bytes and of a full driver queue ahead of them, plus a second.
  EXPECT_EQ(CZubRs232Hndl::WriteTimeoutFor(0, 115200), 1000u + 2 * (4096u * 11 * 1000 + 115199) / 115200);
  EXPECT_GT(CZubRs232Hndl::WriteTimeoutFor(1200, 9600), 2 * 1200u * 10 * 1000 / 9600);
  EXPECT_GT(CZubRs232Hndl::WriteTimeoutFor(100, 9600), CZubRs232Hndl::WriteTimeoutFor(100, 115200));
  // Not configured yet: the slowest rate the port may run at.
  EXPECT_EQ(CZubRs232Hndl::WriteTimeoutFor(100, 0), CZubRs232Hndl::WriteTimeoutFor(100, 9600));
  // No overflow for the largest counts.
  EXPECT_GT(CZubRs232Hndl::WriteTimeoutFor(0xFFFFFFFFu, 9600), CZubRs232Hndl::WriteTimeoutFor(1000000, 9600));
}

TEST(Rs232Hndl, WithoutPortNothingMoves) {
  CZubRs232Hndl handle;
  BYTE byte = 0;
  DWORD count = 5;
  EXPECT_FALSE(handle.Write(&byte, 1, &count));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotOpen);
  EXPECT_FALSE(handle.Read(&byte, 1, &count));
  EXPECT_FALSE(handle.Configure(115200, 500, false));
  EXPECT_FALSE(handle.Purge());
  const CRs232DeviceInfo absent(u"/dev/korvel-no-such-port");
  EXPECT_FALSE(handle.Open(&absent));
  const CRs232DeviceInfo tooLong(CStdStr<WCHAR>(255, u'x'));
  EXPECT_FALSE(handle.Open(&tooLong));
}

TEST(Rs232Hndl, IntervalTimeoutFollowsTheReadTimeout) {
  const std::pair<DWORD, DWORD> cases[] = {{100, 100}, {200, 200}, {500, 200}, {2000, 200}, {5000, 500}};
  for (const auto& [timeout, interval] : cases) EXPECT_EQ(CZubRs232Hndl::IntervalTimeout(timeout), interval) << timeout;
}

TEST(Rs232Hndl, ListsSystemPortsAndAddedNamesSortedOnce) {
  TempFolder sys;
  sys.Write("ttyUSB0/device/uevent", "");
  sys.Write("ttyS0/device/uevent", "");
  sys.Write("ttyS0/type", "0\n");  // no UART behind it
  sys.Write("ttyS1/device/uevent", "");
  sys.Write("ttyS1/type", "4\n");
  sys.Write("tty0/dev", "4:0\n");  // a console, no device
  CZubRs232Hndl handle;
  handle.SetTtyClassFolder(sys.Path());
  CZubRs232Hndl::AddPortName(u"/dev/ttyUSB0");
  CZubRs232Hndl::AddPortName(u"/dev/pts/7");
  std::vector<std::unique_ptr<CRs232DeviceInfo>> list;
  EXPECT_TRUE(handle.EnumeratePorts(list));
  CZubRs232Hndl::RemovePortName(u"/dev/ttyUSB0");
  CZubRs232Hndl::RemovePortName(u"/dev/pts/7");
  std::vector<std::string> names;
  for (const auto& record : list) names.push_back(Narrow(record->GetName()));
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/pts/7", "/dev/ttyS1", "/dev/ttyUSB0"}));

  handle.SetTtyClassFolder(sys.File("missing"));
  list.clear();
  EXPECT_TRUE(handle.EnumeratePorts(list));
  EXPECT_TRUE(list.empty());
}

}  // namespace
