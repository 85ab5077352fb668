#include "comm/drivers/core/ZubFtd2xxHndl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/drivers/driver_library.h"
#include "testing/fake_ftdi/FakeFtdiControl.h"

namespace {

// Each operation answers false and leaves `state` as the handle's error state.
void ExpectAllRefused(CZubFtd2xxHndl& handle, const std::vector<std::function<bool()>>& operations, LONG state) {
  for (std::size_t i = 0; i < operations.size(); ++i) {
    handle.SetErrorState(0);
    EXPECT_FALSE(operations[i]()) << "operation " << i;
    EXPECT_EQ(handle.GetErrorState(), state) << "operation " << i;
  }
}

// The operations on the open device, each with arguments it would accept.
std::vector<std::function<bool()>> DeviceOperations(CZubFtd2xxHndl& handle) {
  static BYTE byte = 0;
  static DWORD count = 0;
  return {
      [&handle] { return handle.CloseDevice(); },
      [&handle] { return handle.ApplyDefaultSettings(); },
      [&handle] { return handle.SetTimeouts(1, 1); },
      [&handle] { return handle.SetBaudRate(9600); },
      [&handle] { return handle.GetStatus(&count, &count, &count); },
      [&handle] { return handle.ReadByte(&byte, &count); },
      [&handle] { return handle.Read(&byte, 1, &count); },
      [&handle] { return handle.Write(&byte, 1, &count); },
  };
}

constexpr DWORD kId = 0x0403D0C1;  // FTDI's vendor id and a controller's product id
constexpr WORD kVendor = 0x0403;
constexpr WORD kProduct = 0xD0C1;

// The fake provider first on the loader's search path, and its control functions bound from the very
// library instance the handle binds.
class FakeFtdi : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);
    ASSERT_TRUE(control_.Load("ftd2xx.dll")) << control_.GetErrorText();
    reset_ = control_.Resolve<FakeFtdi_Reset_Fn>("FakeFtdi_Reset");
    addDevice_ = control_.Resolve<FakeFtdi_AddDevice_Fn>("FakeFtdi_AddDevice");
    detailFails_ = control_.Resolve<FakeFtdi_SetDetailFails_Fn>("FakeFtdi_SetDetailFails");
    addAnswer_ = control_.Resolve<FakeFtdi_AddAnswer_Fn>("FakeFtdi_AddAnswer");
    queueRx_ = control_.Resolve<FakeFtdi_QueueRx_Fn>("FakeFtdi_QueueRx");
    takeTx_ = control_.Resolve<FakeFtdi_TakeTx_Fn>("FakeFtdi_TakeTx");
    failAfter_ = control_.Resolve<FakeFtdi_FailAfter_Fn>("FakeFtdi_FailAfter");
    failFunction_ = control_.Resolve<FakeFtdi_FailFunction_Fn>("FakeFtdi_FailFunction");
    callCount_ = control_.Resolve<FakeFtdi_CallCount_Fn>("FakeFtdi_CallCount");
    setting_ = control_.Resolve<FakeFtdi_GetSetting_Fn>("FakeFtdi_GetSetting");
    eeprom_ = control_.Resolve<FakeFtdi_GetEeprom_Fn>("FakeFtdi_GetEeprom");
    ASSERT_TRUE(reset_ && addDevice_ && detailFails_ && addAnswer_ && queueRx_ && takeTx_ && failAfter_ &&
                failFunction_ && callCount_ && setting_ && eeprom_);
    reset_();
  }

  std::vector<BYTE> Written() {
    std::vector<BYTE> bytes(4096);
    bytes.resize(takeTx_(bytes.data(), static_cast<DWORD>(bytes.size())));
    return bytes;
  }

  static std::unique_ptr<CFtd2xxDeviceInfo> Record(DWORD location, const char16_t* serial) {
    auto info = std::make_unique<CFtd2xxDeviceInfo>();
    info->SetFtdiIdentity(location, serial, 0);
    return info;
  }

  korvel::drivers::CDriverLibrary control_;
  FakeFtdi_Reset_Fn* reset_ = nullptr;
  FakeFtdi_AddDevice_Fn* addDevice_ = nullptr;
  FakeFtdi_SetDetailFails_Fn* detailFails_ = nullptr;
  FakeFtdi_AddAnswer_Fn* addAnswer_ = nullptr;
  FakeFtdi_QueueRx_Fn* queueRx_ = nullptr;
  FakeFtdi_TakeTx_Fn* takeTx_ = nullptr;
  FakeFtdi_FailAfter_Fn* failAfter_ = nullptr;
  FakeFtdi_FailFunction_Fn* failFunction_ = nullptr;
  FakeFtdi_CallCount_Fn* callCount_ = nullptr;
  FakeFtdi_GetSetting_Fn* setting_ = nullptr;
  FakeFtdi_GetEeprom_Fn* eeprom_ = nullptr;
};

TEST_F(FakeFtdi, ListsTheMatchingDevicesAndSkipsUnreadableOnes) {
  CZubFtd2xxHndl handle;
  ASSERT_TRUE(handle.IsLibraryAvailable());
  std::vector<std::unique_ptr<CFtd2xxDeviceInfo>> list;
  EXPECT_TRUE(handle.EnumerateDevices(list, kVendor, kProduct));
  EXPECT_TRUE(list.empty());

  addDevice_(kId, 0x1111, "FT-A", "Controller A");
  addDevice_(0x04036001, 0x2222, "FT-OTHER", "Other");
  const int unreadable = addDevice_(kId, 0x3333, "FT-B", "Controller B");
  addDevice_(kId, 0x4444, "FT-C", "Controller C");
  detailFails_(unreadable, 1);
  EXPECT_TRUE(handle.EnumerateDevices(list, kVendor, kProduct));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetLocationId(), 0x1111u);
  EXPECT_EQ(list[0]->GetSerialNumber(), u"FT-A");
  EXPECT_EQ(list[1]->GetLocationId(), 0x4444u);
  EXPECT_EQ(list[1]->GetSerialNumber(), u"FT-C");
  EXPECT_EQ(handle.GetErrorState(), 0);
}

TEST_F(FakeFtdi, OpensByLocationElseBySerialNumber) {
  addDevice_(kId, 0x1111, "FT-A", "A");
  addDevice_(kId, 0x2222, "FT-B", "B");
  CZubFtd2xxHndl handle;
  const auto byLocation = Record(0x2222, u"wrong serial");
  ASSERT_TRUE(handle.OpenDevice(byLocation.get()));
  // Opening another device first closes the one held, so no device stays claimed behind our back.
  const auto bySerial = Record(0, u"FT-A");
  ASSERT_TRUE(handle.OpenDevice(bySerial.get()));
  EXPECT_EQ(setting_(10), 1u);
  EXPECT_TRUE(handle.CloseDevice());
  EXPECT_EQ(setting_(10), 0u);

  const auto neither = Record(0, u"");
  handle.SetErrorState(7);
  EXPECT_FALSE(handle.OpenDevice(neither.get()));
  EXPECT_EQ(handle.GetErrorState(), 7);
  const auto absent = Record(0x9999, u"");
  EXPECT_FALSE(handle.OpenDevice(absent.get()));
  EXPECT_FALSE(handle.IsDeviceOpen());

  // A handle destroyed with its device open lets the device go.
  {
    CZubFtd2xxHndl forgotten;
    ASSERT_TRUE(forgotten.OpenDevice(byLocation.get()));
    EXPECT_EQ(setting_(10), 1u);
  }
  EXPECT_EQ(setting_(10), 0u);
}

TEST_F(FakeFtdi, ConfiguresReadsAndWrites) {
  addDevice_(kId, 0x1111, "FT-A", "A");
  const BYTE request[] = {0x90, 0x02, 0x10, 0x01};
  const BYTE answer[] = {0x00, 0x02, 0xAA, 0xBB, 0xCC};
  addAnswer_(request, sizeof(request), answer, sizeof(answer));
  CZubFtd2xxHndl handle;
  const auto info = Record(0x1111, u"");
  ASSERT_TRUE(handle.OpenDevice(info.get()));
  EXPECT_TRUE(handle.SetTimeouts(500, 200));
  EXPECT_TRUE(handle.ApplyDefaultSettings());
  EXPECT_TRUE(handle.SetBaudRate(1000000));
  EXPECT_EQ(setting_(0), 1000000u);
  EXPECT_EQ(setting_(1), FT_BITS_8);
  EXPECT_EQ(setting_(2), FT_STOP_BITS_1);
  EXPECT_EQ(setting_(3), FT_PARITY_NONE);
  EXPECT_EQ(setting_(4), FT_FLOW_NONE);
  EXPECT_EQ(setting_(5), 1u);
  EXPECT_EQ(setting_(6), 4096u);
  EXPECT_EQ(setting_(7), 4096u);
  EXPECT_EQ(setting_(8), 500u);
  EXPECT_EQ(setting_(9), 200u);

  DWORD written = 0;
  ASSERT_TRUE(handle.Write(request, sizeof(request), &written));
  EXPECT_EQ(written, sizeof(request));
  EXPECT_EQ(Written(), std::vector<BYTE>(request, request + sizeof(request)));
  BYTE buffer[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(handle.Read(buffer, 2, &read));  // fewer than waiting: exactly as asked
  EXPECT_EQ(read, 2u);
  ASSERT_TRUE(handle.Read(buffer, sizeof(buffer), &read));  // fewer than asked, but some: true
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 3), (std::vector<BYTE>{0xAA, 0xBB, 0xCC}));
  EXPECT_FALSE(handle.Read(buffer, sizeof(buffer), &read));  // the read time-out ran out: nothing
  EXPECT_EQ(read, 0u);

  // Emptying the receive queue the gateway's way.
  const BYTE stale[] = {1, 2, 3};
  queueRx_(stale, sizeof(stale));
  DWORD rx = 0, tx = 0, events = 0;
  int rounds = 0;
  while (handle.GetStatus(&rx, &tx, &events) && rx > 0 && rounds++ < 10) {
    EXPECT_TRUE(handle.ReadByte(buffer, &read));
  }
  EXPECT_EQ(rx, 0u);
  EXPECT_TRUE(handle.ReadByte(buffer, &read));  // FT_OK whatever the count
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(handle.GetQueueStatus(&rx));
  EXPECT_TRUE(handle.ReloadAllDrivers());
  EXPECT_TRUE(handle.RescanDevices());
}

TEST_F(FakeFtdi, RefusedDefaultSettingStillAppliesTheRest) {
  addDevice_(kId, 0x1111, "FT-A", "A");
  CZubFtd2xxHndl handle;
  const auto info = Record(0x1111, u"");
  ASSERT_TRUE(handle.OpenDevice(info.get()));
  failFunction_("FT_SetLatencyTimer");
  EXPECT_FALSE(handle.ApplyDefaultSettings());
  EXPECT_EQ(handle.GetErrorState(), CZubFtd2xxHndl::eErrorDefaultSettings);
  EXPECT_EQ(setting_(6), 4096u);
}

TEST_F(FakeFtdi, DeviceOperationsWithoutDeviceAnswerNotOpen) {
  CZubFtd2xxHndl handle;
  std::vector<std::function<bool()>> operations = DeviceOperations(handle);
  operations.push_back([&] {
    return handle.ReadEeprom(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  operations.push_back([&] { return handle.ProgramEeprom(1, 2, u"", 1, u"", 1, u"", 1, TRUE); });
  ExpectAllRefused(handle, operations, CZubErrorHndl::eErrorNotOpen);
}

TEST_F(FakeFtdi, EepromTextsOfSixtyFourCharactersStayAsTheChipHasThem) {
  const int device = addDevice_(kId, 0x1111, "FT-A", "Old description");
  CZubFtd2xxHndl handle;
  const auto info = Record(0x1111, u"");
  ASSERT_TRUE(handle.OpenDevice(info.get()));
  const CStdStr<WCHAR> longText(64, u'd');
  ASSERT_TRUE(handle.ProgramEeprom(0x0403, 0xBEEF, u"Maker", 6, longText, 65, u"SN42", 5, TRUE));
  WORD vendor = 0, product = 0;
  char manufacturer[64], description[64], serial[64];
  BYTE isD2xx = 9;
  eeprom_(device, &vendor, &product, manufacturer, description, serial, &isD2xx);
  EXPECT_EQ(product, 0xBEEF);
  EXPECT_STREQ(manufacturer, "Maker");
  EXPECT_STREQ(description, "Old description");
  EXPECT_STREQ(serial, "SN42");
  EXPECT_EQ(isD2xx, 0);  // virtual COM port

  CStdStr<WCHAR> readManufacturer, readDescription, readSerial;
  DWORD manufacturerLength = 0, descriptionLength = 0, serialLength = 0;
  BYTE virtualComPort = 0;
  ASSERT_TRUE(handle.ReadEeprom(&vendor, &product, &readManufacturer, &manufacturerLength, &readDescription,
                                &descriptionLength, &readSerial, &serialLength, &virtualComPort));
  EXPECT_EQ(vendor, 0x0403);
  EXPECT_EQ(readManufacturer, u"Maker");
  EXPECT_EQ(manufacturerLength, 6u);
  EXPECT_EQ(readDescription, u"Old description");
  EXPECT_EQ(readSerial, u"SN42");
  EXPECT_EQ(virtualComPort, 1);

  failFunction_("FT_EE_Read");
  EXPECT_FALSE(handle.ReadEeprom(&vendor, &product, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(handle.GetErrorState(), CZubFtd2xxHndl::eErrorEepromRead);
  failFunction_("FT_EE_Program");
  EXPECT_FALSE(handle.ProgramEeprom(0x0403, 0xBEEF, u"M", 2, u"D", 2, u"S", 2, FALSE));
  EXPECT_EQ(handle.GetErrorState(), CZubFtd2xxHndl::eErrorEepromProgram);
}

// The gateway's whole road, with the n-th driver call failing, for every n: each failure is reported as
// false, and after it the same handle lists, opens and exchanges again.
TEST_F(FakeFtdi, EveryInjectedFailureIsReportedAndTheHandleStaysUsable) {
  const BYTE request[] = {0x90, 0x02, 0x12, 0x00};
  const BYTE answer[] = {0x00, 0x00, 0x5A};
  CZubFtd2xxHndl handle;
  auto road = [&]() -> bool {
    std::vector<std::unique_ptr<CFtd2xxDeviceInfo>> list;
    if (!handle.EnumerateDevices(list, kVendor, kProduct) || list.size() != 1) return false;
    if (!handle.OpenDevice(list[0].get())) return false;
    bool ok = handle.SetTimeouts(100, 200) && handle.ApplyDefaultSettings() && handle.SetBaudRate(115200);
    DWORD count = 0;
    BYTE buffer[8] = {};
    ok = ok && handle.Write(request, sizeof(request), &count) && handle.Read(buffer, sizeof(buffer), &count) &&
         count == sizeof(answer) && buffer[2] == 0x5A;
    return handle.CloseDevice() && ok;
  };
  for (int n = 0;; ++n) {
    reset_();
    addDevice_(kId, 0x1111, "FT-A", "A");
    addAnswer_(request, sizeof(request), answer, sizeof(answer));
    failAfter_(n);
    const bool passed = road();
    const bool injected = callCount_() > n;
    EXPECT_EQ(passed, !injected) << "failing call " << n;
    if (handle.IsDeviceOpen()) handle.CloseDevice();
    failAfter_(-1);
    EXPECT_TRUE(road()) << "after failing call " << n;
    if (!injected) break;
    ASSERT_LT(n, 100);
  }
}

TEST(Ftd2xxStatusText, NamesTheCodes) {
  CZubFtd2xxHndl handle;  // the texts need no library
  EXPECT_EQ(handle.GetStatusText(0), u"FT_OK");
  EXPECT_EQ(handle.GetStatusText(4), u"FT_IO_ERROR");
  EXPECT_EQ(handle.GetStatusText(18), u"FT_OTHER_ERROR");
  EXPECT_EQ(handle.GetStatusText(19), u"Unknown");
  EXPECT_EQ(handle.GetStatusText(-1), u"Unknown");
}

// A provider without one of the required functions is no provider: every operation answers "not
// available" (the EEPROM ones "not open"), and stays so once a complete provider is on the path.
TEST(Ftd2xxMissingProvider, EveryOperationReportsTheLibraryMissing) {
  ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_PARTIAL_DIR, 1);
  CZubFtd2xxHndl handle;
  ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);
  EXPECT_FALSE(handle.IsLibraryAvailable());
  std::vector<std::unique_ptr<CFtd2xxDeviceInfo>> list;
  CFtd2xxDeviceInfo info;
  info.SetFtdiIdentity(1, u"", 0);
  DWORD count = 0;
  std::vector<std::function<bool()>> operations = DeviceOperations(handle);
  operations.push_back([&] { return handle.EnumerateDevices(list, kVendor, kProduct); });
  operations.push_back([&] { return handle.OpenDevice(&info); });
  operations.push_back([&] { return handle.ReloadDriver(kVendor, kProduct); });
  operations.push_back([&] { return handle.ReloadAllDrivers(); });
  operations.push_back([&] { return handle.RescanDevices(); });
  operations.push_back([&] { return handle.GetQueueStatus(&count); });
  ExpectAllRefused(handle, operations, CZubErrorHndl::eErrorNotAvailable);
  EXPECT_FALSE(handle.ReadEeprom(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotOpen);
  EXPECT_EQ(handle.GetStatusText(3), u"FT_DEVICE_NOT_OPENED");
}

}  // namespace
