// The FTDI gateway against the fake FTDI provider, loaded by name through the driver loader: port names
// from the USB records, opening with the settings applied, transfers in 62-byte driver calls with three
// tries, and the bounded drain of the receive queue.
#include <gtest/gtest.h>

#include <vector>

#include "comm/drivers/core/ZubUserSettings.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/manager/GatewayUSBToFtd2xxDrv.h"
#include "platform/system/clock.h"
#include "testing/fake_ftdi/FakeFtdi.h"

using korvel::testing::FakeFtdi;

namespace {

using Bytes = std::vector<BYTE>;
constexpr DWORD kFtdiId = 0x04036001;

class FtdiGatewayTest : public ::testing::Test {
 protected:
  FtdiGatewayTest() {
    handling.m_OwnerKey = 0x55;
    CZubUserSettings root;
    root.DeleteKey(handling.GetKeyPath(), true);
    fake.AddDevice(kFtdiId, 0x11, "FT01", "controller");
    gateway.SetDeviceInfoHandling(&handling);
    EXPECT_TRUE(gateway.SetDriverName(u"FTD2xx", u""));
    gateway.SetInterfaceName(u"USB");
    EXPECT_TRUE(gateway.UpdatePortNames());
  }
  void Open() {
    CErrorInfo error;
    ASSERT_TRUE(gateway.OpenPort(u"USB0", &error)) << std::hex << error.GetErrorCode();
  }
  Bytes Sent() {
    Bytes bytes(4096);
    bytes.resize(fake.TakeTx(bytes.data(), static_cast<DWORD>(bytes.size())));
    return bytes;
  }

  FakeFtdi fake;
  CUsbDeviceInfoHandling handling;
  CGatewayUSBToFtd2xxDrv gateway;
};

TEST_F(FtdiGatewayTest, AttachedDeviceBecomesAPortOpenedWithTheSettingsInForceAndMarkedAsOpened) {
  ASSERT_EQ(gateway.GetPortNames(), (korvel::comm::NameList{u"USB0"}));
  Open();
  EXPECT_EQ(fake.GetSetting(0), 1000000u);  // baud
  EXPECT_EQ(fake.GetSetting(5), 1u);        // latency
  EXPECT_EQ(fake.GetSetting(6), 4096u);     // USB in size
  EXPECT_EQ(fake.GetSetting(8), 100u);      // read time-out
  EXPECT_EQ(fake.GetSetting(9), 200u);      // write time-out
  EXPECT_TRUE(gateway.IsConfigured());
  CUsbDeviceInfoHandling other;
  other.LoadDeviceInfos();
  EXPECT_EQ(other.FindDeviceInfo(u"USB0")->m_dOpenedByInstance, 0x55u);

  ASSERT_TRUE(gateway.ClosePort(nullptr));
  other.LoadDeviceInfos();
  EXPECT_EQ(other.FindDeviceInfo(u"USB0")->m_dOpenedByProcess, 0u);
  CErrorInfo error;
  EXPECT_FALSE(gateway.ClosePort(&error));
  EXPECT_EQ(error.GetErrorCode(), 0x20000005u);
}

TEST_F(FtdiGatewayTest, UnknownPortAndDeviceThatDoesNotOpenFailWithOpeningPort) {
  CErrorInfo error;
  EXPECT_FALSE(gateway.OpenPort(u"USB7", &error));
  EXPECT_EQ(error.GetErrorCode(), 0x20000004u);
  fake.FailFunction("FT_OpenEx");
  EXPECT_FALSE(gateway.OpenPort(u"USB0", &error));
  EXPECT_EQ(error.GetErrorCode(), 0x20000004u);
  EXPECT_FALSE(gateway.GetDriverHandle().IsDeviceOpen());
}

TEST_F(FtdiGatewayTest, WritesGoInDriverCallsOf62Bytes) {
  Open();
  struct Case {
    DWORD length;
    int calls;
  };
  for (const Case c : {Case{62, 1}, Case{63, 2}, Case{130, 3}}) {
    Bytes data(c.length);
    for (DWORD i = 0; i < c.length; ++i) data[i] = static_cast<BYTE>(i);
    const int before = fake.CallCount();
    DWORD written = 0;
    ASSERT_TRUE(gateway.WriteData(data.data(), c.length, &written, nullptr));
    EXPECT_EQ(fake.CallCount() - before, c.calls) << c.length;
    EXPECT_EQ(written, c.length);
    EXPECT_EQ(Sent(), data);
  }
}

TEST_F(FtdiGatewayTest, ThreeFailedCallsInARowEndATransferAndOneSuccessResetsTheCount) {
  Open();
  Bytes data(10, 0x5A);
  DWORD written = 0;
  fake.FailAfter(0);  // one failed call, then the write goes through
  EXPECT_TRUE(gateway.WriteData(data.data(), 10, &written, nullptr));
  EXPECT_EQ(written, 10u);

  fake.FailFunction("FT_Write");
  CErrorInfo error;
  const int before = fake.CallCount();
  EXPECT_FALSE(gateway.WriteData(data.data(), 10, &written, &error));
  EXPECT_EQ(fake.CallCount() - before, 3);
  EXPECT_EQ(error.GetErrorCode(), 0x23000001u);
  fake.FailFunction(nullptr);

  // Nothing arrives: the read fails only after the third empty call.
  Bytes in(4);
  DWORD read = 0;
  const int beforeRead = fake.CallCount();
  EXPECT_FALSE(gateway.ReadData(in.data(), 4, &read, &error));
  EXPECT_EQ(fake.CallCount() - beforeRead, 3);
  EXPECT_EQ(error.GetErrorCode(), 0x23000002u);

  const Bytes answer{1, 2, 3, 4};
  fake.QueueRx(answer.data(), 4);
  EXPECT_TRUE(gateway.ReadData(in.data(), 4, &read, &error));
  EXPECT_EQ(in, answer);
  EXPECT_FALSE(gateway.WriteData(nullptr, 4, &written, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x10000002u);
}

TEST_F(FtdiGatewayTest, ByteCommandsCarryTheirDataAndCounts) {
  Open();
  CCommand_I_USB write;
  ASSERT_TRUE(write.DefineCommand(korvel::comm::kCmdUsbWriteData));
  const Bytes frame{0x90, 0x02, 0x11, 0x22};
  write.SetParameterData(0, frame.data(), 4);
  ASSERT_TRUE(gateway.ExecuteCommand(&write, nullptr, nullptr, 0));
  EXPECT_EQ(write.GetStatus(), korvel::comm::kStatusSuccessful);
  DWORD written = 0;
  write.GetParameterInfo()->GetReturnParameterData(0, &written, 4);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(Sent(), frame);

  const Bytes answer{7, 8, 9};
  fake.QueueRx(answer.data(), 3);
  CCommand_I_USB read;
  ASSERT_TRUE(read.DefineCommand(korvel::comm::kCmdUsbReadData));
  const DWORD wanted = 3;
  read.SetParameterData(0, &wanted, 4);
  ASSERT_TRUE(gateway.ExecuteCommand(&read, nullptr, nullptr, 0));
  Bytes got(read.GetReturnParameterLength(0));
  read.GetParameterInfo()->GetReturnParameterData(0, got.data(), static_cast<DWORD>(got.size()));
  EXPECT_EQ(got, answer);

  CCommandRoot otherLayer;
  otherLayer.SetCommand(u"x", korvel::comm::kLayerProtocolStack, korvel::comm::kCmdUsbReadData);
  EXPECT_FALSE(gateway.ExecuteCommand(&otherLayer, nullptr, nullptr, 0));
  EXPECT_EQ(otherLayer.GetStatus(), korvel::comm::kStatusIdle);
}

TEST_F(FtdiGatewayTest, UnchangedSettingsSendNothingModesAreNotStored) {
  Open();
  const int before = fake.CallCount();
  EXPECT_TRUE(gateway.SetPortSettings(1000000, 100, true, nullptr));
  EXPECT_EQ(fake.CallCount(), before);
  EXPECT_TRUE(gateway.SetPortSettings(1000000, 250, true, nullptr));
  EXPECT_EQ(fake.GetSetting(8), 250u);
  EXPECT_TRUE(gateway.SetPortMode(3, nullptr));
  WORD mode = 9;
  EXPECT_TRUE(gateway.GetPortMode(&mode, nullptr));
  EXPECT_EQ(mode, 0);
  fake.FailFunction("FT_SetBaudRate");
  CErrorInfo error;
  EXPECT_FALSE(gateway.SetPortSettings(500000, 250, true, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x20000008u);
}

TEST_F(FtdiGatewayTest, ReopenKeepsTheOpenedByMarks) {
  Open();
  ASSERT_TRUE(gateway.ReopenPort(u"USB0", nullptr));
  CUsbDeviceInfoHandling other;
  other.LoadDeviceInfos();
  EXPECT_EQ(other.FindDeviceInfo(u"USB0")->m_dOpenedByInstance, 0x55u);
}

TEST(FtdiDrainTest, DeviceThatNeverDeliversWhatItReportsEndsTheDrainAtTheTimeOut) {
  // The drain's time-out and its pauses between empty reads pass on a stepping clock.
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  int reads = 0;
  const bool drained = korvel::comm::DrainReceiveQueue(
      [](DWORD* waiting) {
        *waiting = 5;
        return true;
      },
      [&](BYTE*, DWORD* got) {
        ++reads;
        *got = 0;
        return true;
      },
      20, clock);
  EXPECT_FALSE(drained);
  EXPECT_GT(reads, 1);
  EXPECT_EQ(reads, 21) << "a millisecond apart, not in a tight loop";
  EXPECT_EQ(clock.Current(), 20u);

  DWORD queued = 3;
  EXPECT_TRUE(korvel::comm::DrainReceiveQueue(
      [&](DWORD* waiting) {
        *waiting = queued;
        return true;
      },
      [&](BYTE*, DWORD* got) {
        *got = queued > 0 ? 1 : 0;
        queued -= *got;
        return true;
      },
      20, clock));
}

}  // namespace
