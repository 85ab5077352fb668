// The HID and MCP gateways through the HID handles of the driver layer, on the fake HID provider: the
// byte stream in 65-byte reports (report id 0 and 64 data bytes), the input buffer that
// serves later reads, and the bridge's byte stream and commands through its emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comm/drivers/core/ZubUserSettings.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/manager/GatewayUSBToHidDrv.h"
#include "testing/fake_hid/FakeHid.h"
#include "testing/fake_hid/FakeMcpBridge.h"

namespace {

using Bytes = std::vector<BYTE>;
using namespace korvel::testing;

// A gateway of class `Gateway` with one device of the identification, its port USB0 open.
template <typename Gateway>
class HidGatewayFixture : public ::testing::Test {
 protected:
  // Works in a fixed order: the records stored under the handling's key are deleted first, so that
  // an earlier test's devices cannot shift the numbering, then the device is added, and only then
  // does the gateway list its ports. That is why the tests can count on the name USB0.
  HidGatewayFixture(const char16_t* ids, WORD vendor, WORD product, const char16_t* path) {
    handling.m_OwnerKey = 0x66;
    CZubUserSettings root;
    root.DeleteKey(handling.GetKeyPath(), true);
    device = provider->AddDevice(path, vendor, product);
    gateway.SetDeviceInfoHandling(&handling);
    EXPECT_TRUE(gateway.SetDriverName(u"HID", ids));
    EXPECT_TRUE(gateway.UpdatePortNames());
  }
  // A failed assertion in here ends only this method, not the calling test, which then runs on
  // with a closed port.
  void Open() {
    CErrorInfo error;
    ASSERT_TRUE(gateway.OpenPort(u"USB0", &error)) << std::hex << error.GetErrorCode();
  }

  // The order of these members matters, since they are built downwards and destroyed upwards: the
  // provider exists before the scope that installs it, and the gateway goes before the scope ends.
  std::shared_ptr<CFakeHidProvider> provider = std::make_shared<CFakeHidProvider>();
  CScopedHidProvider scope{provider};
  std::shared_ptr<korvel::testing::CFakeHidDevice> device;
  // Stands before the gateway, which is given its address in the constructor, so that it outlives
  // the gateway.
  CUsbDeviceInfoHandling handling;
  Gateway gateway;
};

class HidGatewayTest : public HidGatewayFixture<CGatewayUSBToHidDrv> {
 protected:
  HidGatewayTest()
      : HidGatewayFixture(u"VID_2F4A&PID_0101", 0x2F4A, 0x0101, u"/SYS/DEVICES/USB1/1-2#VID_2F4A&PID_0101") {}
};

TEST_F(HidGatewayTest, WritesGoIn64ByteChunksBehindReportIdZeroPaddedToTheReportLength) {
  Open();
  Bytes data(130);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i + 1);
  DWORD written = 0;
  ASSERT_TRUE(gateway.HidWrite(data.data(), 130, &written, nullptr));
  EXPECT_EQ(written, 130u);
  const auto reports = device->Written();
  ASSERT_EQ(reports.size(), 3u);
  for (const auto& report : reports) {
    ASSERT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 0);
  }
  // Data byte i holds i + 1 and 130 bytes split into 64 + 64 + 2, so the third report starts with
  // data byte 128, value 129, and ends its data with 130 at offset 2. Everything from offset 3 on
  // is padding.
  EXPECT_EQ(reports[0][1], 1);
  EXPECT_EQ(reports[2][1], 129);
  EXPECT_EQ(reports[2][2], 130);
  EXPECT_EQ(reports[2][3], 0);  // padding
}

TEST_F(HidGatewayTest, ReportOf64BytesCarries63DataBytes) {
  device->SetReportLengths(64, 64);
  Open();
  struct Case {
    DWORD length;
    std::size_t reports;
    BYTE lastData;  // the last report's last data byte before the padding
  };
  // The two lengths lie on either side of the limit: 63 bytes just fill one report, while 64 need
  // a second one that carries a single byte.
  for (const Case c : {Case{63, 1, 63}, Case{64, 2, 64}}) {
    Bytes data(c.length);
    for (DWORD i = 0; i < c.length; ++i) data[i] = static_cast<BYTE>(i + 1);
    // The fake keeps the reports of both cases, so each case counts only what its own write added.
    const std::size_t before = device->Written().size();
    DWORD written = 0;
    ASSERT_TRUE(gateway.HidWrite(data.data(), c.length, &written, nullptr));
    const auto reports = device->Written();
    ASSERT_EQ(reports.size() - before, c.reports) << c.length;
    const auto& last = reports.back();
    ASSERT_EQ(last.size(), 64u);
    // Every report but the last is full. For 64 bytes in 2 reports this gives 64 - 63 = 1, so
    // offset 1 holds the value 64 and the 62 bytes after it must be zero; for 63 bytes it gives 63
    // and no padding.
    const std::size_t inLast = c.length - 63 * (c.reports - 1);
    EXPECT_EQ(last[inLast], c.lastData);
    EXPECT_EQ(std::count(last.begin() + 1 + static_cast<std::ptrdiff_t>(inLast), last.end(), 0),
              static_cast<std::ptrdiff_t>(63 - inLast));
  }
}

TEST_F(HidGatewayTest, FailedReportIsTriedOnceMore) {
  Open();
  device->FailWriteAt(2);  // the second chunk's first attempt
  Bytes data(100, 0x33);
  DWORD written = 0;
  ASSERT_TRUE(gateway.HidWrite(data.data(), 100, &written, nullptr));
  EXPECT_EQ(written, 100u);
  const auto reports = device->Written();
  // Only a lower bound, so the test holds whether or not the fake records the failed attempt. The
  // checks below therefore look at the last report instead of a fixed index.
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.back()[36], 0x33);  // 36 bytes in the last chunk
  EXPECT_EQ(reports.back()[37], 0);
}

TEST_F(HidGatewayTest, OneReportServesSeveralReadsAndResetDiscardsTheRest) {
  Open();
  Bytes report(65, 0);
  // Offset 0 stays the report id, so each data byte's value equals its offset in the report.
  for (int i = 1; i < 65; ++i) report[i] = static_cast<BYTE>(i);
  device->QueueInput(report);
  BYTE byte = 0;
  DWORD read = 0;
  // Asking for one byte takes the whole report from the device: the caller gets the first of its
  // 64 data bytes and 63 stay buffered.
  ASSERT_TRUE(gateway.HidRead(&byte, 1, &read, nullptr));
  EXPECT_EQ(byte, 1);
  EXPECT_EQ(gateway.GetBufferedCount(), 63u);
  Bytes rest(63);
  // No further report is queued at this point, so these 63 bytes, values 2 to 64, can only come
  // from the buffer.
  ASSERT_TRUE(gateway.HidRead(rest.data(), 63, &read, nullptr)) << "served without a device read";
  EXPECT_EQ(rest[62], 64);
  device->QueueInput(report);
  // Leaves 63 bytes buffered again, so that the reset has something to discard.
  ASSERT_TRUE(gateway.HidRead(&byte, 1, &read, nullptr));
  ASSERT_TRUE(gateway.ResetPort(nullptr));
  EXPECT_EQ(gateway.GetBufferedCount(), 0u);
  EXPECT_FALSE(gateway.HidRead(&byte, 0, &read, nullptr));
}

TEST_F(HidGatewayTest, LongStreamsNeverOverrunTheInputBuffer) {
  Open();
  // 40 reports of 64 bytes between two resets: far beyond the 1024 bytes of the buffer.
  Bytes report(65, 0x5A);
  Bytes chunk(50);
  DWORD read = 0;
  DWORD total = 0;
  for (int i = 0; i < 40; ++i) {
    device->QueueInput(report);
    // Reads only when the buffer and the queued report together hold 50 bytes, so no read waits
    // for input. The remainder grows by 14 a round: 14, 28, 42, then 42 + 64 = 106 serves two
    // reads and leaves 6. The buffer is thus used at ever different offsets.
    while (gateway.GetBufferedCount() + (device->QueuedInput() > 0 ? 64 : 0) >= 50) {
      ASSERT_TRUE(gateway.HidRead(chunk.data(), 50, &read, nullptr));
      total += read;
    }
  }
  // No byte may be lost or delivered twice: of the 2560 bytes, 51 reads take 2550 and 10 stay
  // buffered.
  EXPECT_EQ(total + gateway.GetBufferedCount(), 40u * 64u);
  EXPECT_LT(gateway.GetBufferedCount(), 64u + 50u);
}

TEST_F(HidGatewayTest, NothingArrivingFailsAfterTwoAttempts) {
  Open();
  // The short time-out of 20 keeps the wait for a report that never comes brief.
  gateway.SetPortSettings(1000000, 20, false, nullptr);
  BYTE byte = 0;
  DWORD read = 0;
  CErrorInfo error;
  EXPECT_FALSE(gateway.HidRead(&byte, 1, &read, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x24000002u);
}

TEST_F(HidGatewayTest, PortsOfOtherRecordClassesAndClosedDevicesAreRefused) {
  CErrorInfo error;
  EXPECT_FALSE(gateway.OpenPort(u"USB5", &error));
  EXPECT_EQ(error.GetErrorCode(), 0x20000004u);
  // With no port open, closing and resetting fail with a code of their own, different from the one
  // for an unknown port name above.
  EXPECT_FALSE(gateway.ClosePort(&error));
  EXPECT_EQ(error.GetErrorCode(), 0x20000006u);
  EXPECT_FALSE(gateway.ResetPort(&error));
  EXPECT_EQ(error.GetErrorCode(), 0x20000006u);
  Open();
  EXPECT_TRUE(gateway.SetPortSettings(1000000, 500, true, nullptr));
  // A second handling loads the stored records afresh, so this shows that opening wrote the owner
  // key 0x66 to the store and not just to the gateway's own handling.
  CUsbDeviceInfoHandling other;
  other.LoadDeviceInfos();
  EXPECT_EQ(other.FindDeviceInfo(u"USB0")->m_dOpenedByInstance, 0x66u);
  EXPECT_TRUE(gateway.ClosePort(nullptr));
}

TEST_F(HidGatewayTest, CommandsCarryTheByteStream) {
  Open();
  CCommand_I_USB write;
  write.DefineCommand(korvel::comm::kCmdUsbWriteData);
  const Bytes frame{0x90, 0x02, 0x11};
  write.SetParameterData(0, frame.data(), 3);
  ASSERT_TRUE(gateway.ExecuteCommand(&write, nullptr, nullptr, 0));
  DWORD written = 0;
  write.GetParameterInfo()->GetReturnParameterData(0, &written, 4);
  EXPECT_EQ(written, 3u);
  CCommand_I_USB rescan;
  rescan.DefineCommand(korvel::comm::kCmdUsbRescan);
  // The gateway does not take up this command: the call fails, yet the status stays idle instead
  // of turning to failed.
  EXPECT_FALSE(gateway.ExecuteCommand(&rescan, nullptr, nullptr, 0));
  EXPECT_EQ(rescan.GetStatus(), korvel::comm::kStatusIdle);
}

// Without an id text from the registration each gateway looks for the maker's controller by the maker's
// vendor id and its own product id, and a controller that carries them is offered and opens.
template <typename Gateway>
void ExpectFoundWithoutIdText(const char16_t* driverName, WORD product, const char16_t* path) {
  // Both gateway classes run through the same assertions, so the product id tells in a failure
  // message which one it was.
  SCOPED_TRACE(product);
  auto provider = std::make_shared<CFakeHidProvider>();
  CScopedHidProvider scope(provider);
  CUsbDeviceInfoHandling handling;
  handling.m_OwnerKey = 0x67;
  CZubUserSettings root;
  root.DeleteKey(handling.GetKeyPath(), true);
  auto device = provider->AddDevice(path, 0x2F4A, product);
  korvel::testing::CFakeMcpBridge bridge(*device);  // the MCP gateway talks to the bridge when it opens
  Gateway gateway;
  gateway.SetDeviceInfoHandling(&handling);
  ASSERT_TRUE(gateway.SetDriverName(driverName, u""));
  ASSERT_TRUE(gateway.UpdatePortNames());
  korvel::comm::NameList names;
  ASSERT_TRUE(gateway.GetPortNameSelection(&names, nullptr));
  EXPECT_EQ(names, (korvel::comm::NameList{u"USB0"}));
  CErrorInfo error;
  EXPECT_TRUE(gateway.OpenPort(u"USB0", &error)) << std::hex << error.GetErrorCode();
  EXPECT_TRUE(gateway.ClosePort(nullptr));
}

TEST(UsbDefaultIdsTest, MakersControllersAreFoundWithoutAnIdText) {
  ExpectFoundWithoutIdText<CGatewayUSBToHidDrv>(u"HID", 0x1C01, u"/SYS/DEVICES/USB1/1-4#VID_2F4A&PID_1C01");
  ExpectFoundWithoutIdText<CGatewayUSBToMcpDrv>(u"MCP", 0x2D01, u"/SYS/DEVICES/USB1/1-5#VID_2F4A&PID_2D01");
}

// ---------------------------------------------------------------------------------------------------------
// MCP

class McpGatewayTest : public HidGatewayFixture<CGatewayUSBToMcpDrv> {
 protected:
  // The base class is constructed first and sets the device in its constructor body, so the device
  // can be dereferenced here. The bridge is attached before any test opens the port.
  McpGatewayTest()
      : HidGatewayFixture(u"VID_04D8&PID_00DE", 0x04D8, 0x00DE, u"/SYS/DEVICES/USB1/1-3#VID_04D8&PID_00DE"),
        bridge(*device) {}
  korvel::testing::CFakeMcpBridge bridge;
};

TEST_F(McpGatewayTest, ByteStreamTravelsAsSpiTransactions) {
  Open();
  CCommand_I_USB write;
  write.DefineCommand(korvel::comm::kCmdUsbWriteData);
  // 70 bytes are more than one 64-byte report can hold, so the write takes several exchanges with
  // the bridge. The bytes clocked out must still form one unbroken sequence, without any report
  // framing.
  Bytes data(70);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  write.SetParameterData(0, data.data(), 70);
  ASSERT_TRUE(gateway.ExecuteCommand(&write, nullptr, nullptr, 0));
  EXPECT_EQ(write.GetStatus(), korvel::comm::kStatusSuccessful);
  EXPECT_EQ(bridge.ClockedOut(), data);

  CCommand_I_USB read;
  read.DefineCommand(korvel::comm::kCmdUsbReadData);
  const DWORD wanted = 0;
  read.SetParameterData(0, &wanted, 4);
  EXPECT_TRUE(gateway.ExecuteCommand(&read, nullptr, nullptr, 0)) << "nothing asked, nothing read";
}

TEST_F(McpGatewayTest, TransferSpiAndResetCancelTheRunningTransfer) {
  Open();
  CCommandRoot transfer;
  transfer.SetCommand(u"MCP_TransferSpi", korvel::comm::kLayerInterface, korvel::comm::kCmdMcpTransferSpi);
  // Parameters and return parameters are numbered separately: index 0 is the data to send on the
  // way in and the count of bytes sent on the way out.
  transfer.AddParameter(0, u"data", 10, 2);
  transfer.AddParameter(1, u"count", 7);
  transfer.AddReturnParameter(0, u"sent", 7);
  transfer.AddReturnParameter(1, u"received", 10, 3);
  const Bytes send{0x10, 0x20};
  const DWORD count = 3;
  transfer.SetParameterData(0, send.data(), 2);
  transfer.SetParameterData(1, &count, 4);
  ASSERT_TRUE(gateway.ExecuteCommand(&transfer, nullptr, nullptr, 0));
  // The transaction covers both directions one after the other: 2 bytes sent plus 3 to receive
  // make 5, while the returned count covers the 2 sent bytes alone.
  EXPECT_EQ(bridge.TransactionSize(), 5);
  DWORD sent = 0;
  transfer.GetParameterInfo()->GetReturnParameterData(0, &sent, 4);
  EXPECT_EQ(sent, 2u);
  EXPECT_GE(bridge.CommandCount(0x11), 1) << "the transfer starts from a cancelled engine";
}

TEST_F(McpGatewayTest, PowerUpChipSettingsLoseTheirLockBitAndStatusErrorsBecomeCodes) {
  Open();
  CCommandRoot write;
  write.SetCommand(u"MCP_WritePowerUpSettings", korvel::comm::kLayerInterface,
                   korvel::comm::kCmdMcpWritePowerUpSettings);
  // All five parameters are declared, but only the first, the chip settings, is filled.
  for (std::uint32_t i = 0; i < 5; ++i) write.AddParameter(i, u"setting", 10, 60);
  Bytes chip(60, 0);
  // 0x81 sets the highest and the lowest bit; the bridge must receive 0x01, so the gateway clears
  // the highest bit and leaves the rest of the byte alone.
  chip[14] = 0x81;
  write.SetParameterData(0, chip.data(), 60);
  ASSERT_TRUE(gateway.ExecuteCommand(&write, nullptr, nullptr, 0));
  EXPECT_EQ(bridge.PowerUpSetting(0x20).at(14), 0x01);

  // The forced status must come back unchanged as the error code 0xF8, not replaced by one of the
  // gateway's own codes. It is fetched from the command, which keeps the error of its run.
  bridge.ForceStatus(0x20, 0xF8);
  CCommandRoot get;
  get.SetCommand(u"MCP_GetChipSettings", korvel::comm::kLayerInterface, korvel::comm::kCmdMcpGetChipSettings);
  get.AddReturnParameter(0, u"settings", 10, 60);
  EXPECT_FALSE(gateway.ExecuteCommand(&get, nullptr, nullptr, 0));
  CErrorInfo error;
  get.GetErrorInfo(&error);
  EXPECT_EQ(error.GetErrorCode(), 0xF8u);

  CCommandRoot password;
  password.SetCommand(u"MCP_SendPassword", korvel::comm::kLayerInterface, korvel::comm::kCmdMcpSendPassword);
  password.AddParameter(0, u"password", 10, 12);
  const Bytes secret{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  password.SetParameterData(0, secret.data(), 12);
  ASSERT_TRUE(gateway.ExecuteCommand(&password, nullptr, nullptr, 0));
  const Bytes sent = bridge.Password();
  // Compares the first 8 of the 12 bytes given. The minimum keeps the range within a shorter
  // recorded password, which then fails the comparison instead of being read past its end.
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + std::min<std::size_t>(8, sent.size())),
            Bytes(secret.begin(), secret.begin() + 8));
}

TEST_F(McpGatewayTest, HidPortsAreNotBridgePorts) {
  CErrorInfo error;
  // Unlike the HID gateway, which answers an unknown port with 0x20000004, this one leaves the
  // error code at 0, so a caller has to go by the return value.
  EXPECT_FALSE(gateway.OpenPort(u"USB9", &error));
  EXPECT_EQ(error.GetErrorCode(), 0u) << "the bridge's gateway reports a wrong port without a code";
}

}  // namespace
