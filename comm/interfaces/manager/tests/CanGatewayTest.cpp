// The CAN gateways on their own: a vendor library that is missing or lacks a function leaves the gateway
// in place with its usual error codes, a send to a full transmit queue ends at the time-out in force, and
// the rules of port names and bit rates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/manager/GatewayIXXATtoVCIV3.h"
#include "comm/interfaces/manager/GatewayNItoNiCanLib.h"
#include "testing/fake_can/FakeCanControl.h"
#include "testing/support/TempFolder.h"

namespace {

// Points the driver search path at `folder` while it lives.
class ScopedDriverPath {
 public:
  explicit ScopedDriverPath(const std::string& folder) {
    if (const char* old = std::getenv("KORVEL_DRIVER_PATH")) m_Old = old;
    setenv("KORVEL_DRIVER_PATH", folder.c_str(), 1);
  }
  ~ScopedDriverPath() { setenv("KORVEL_DRIVER_PATH", m_Old.c_str(), 1); }

 private:
  std::string m_Old;
};

struct AbsentCase {
  const char* name;
  std::function<std::unique_ptr<CGatewayIToDrv>()> make;
  std::uint32_t transmitError;
};

// A "Transmit CAN-Frame" of an SDO request to node 5.
void DefineTransmit(CCommand_I_CAN& command) {
  command.DefineCommand(korvel::comm::kCmdCanTransmit);
  const DWORD id = 0x605;
  const BYTE dlc = 8;
  command.SetParameterData(0, &id, 4);
  command.SetParameterData(2, &dlc, 1);
}

class AbsentLibraryTest : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentLibraryTest, GatewayExistsAndEveryDriverOperationFailsWithItsCode) {
  const korvel::testing::TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  const std::filesystem::path empty = temp.Path();
  // No library at all, and one that lacks a function: both leave the handle without its library.
  for (const std::string& folder : {empty.string(), std::string(FAKE_CAN_INCOMPLETE_DIR)}) {
    ScopedDriverPath path(folder);
    std::unique_ptr<CGatewayIToDrv> gateway(GetParam().make());
    ASSERT_NE(gateway, nullptr);
    EXPECT_FALSE(gateway->OpenPort(u"CAN0", nullptr));
    CErrorInfo error;
    EXPECT_FALSE(gateway->SetPortSettings(1000000, 100, false, &error));
    EXPECT_EQ(error.GetErrorCode(), 0x20000008u) << folder;
    CCommand_I_CAN command;
    DefineTransmit(command);
    EXPECT_FALSE(gateway->ExecuteCommand(&command, nullptr, nullptr, 0));
    EXPECT_EQ(command.GetStatus(), korvel::comm::kStatusFailed);
    CErrorInfo commandError;
    command.GetErrorInfo(&commandError);
    EXPECT_EQ(commandError.GetErrorCode(), GetParam().transmitError) << folder;
  }
  std::filesystem::remove_all(empty);
}

INSTANTIATE_TEST_SUITE_P(Gateways, AbsentLibraryTest,
                         ::testing::Values(AbsentCase{"NiCan", korvel::comm::NewNiCanGateway, 0x1000000A},
                                           AbsentCase{"Vci2", korvel::comm::NewVci2Gateway, 0x22000002},
                                           AbsentCase{"Vci3", korvel::comm::NewVci3Gateway, 0x22000002},
                                           AbsentCase{"Vector", korvel::comm::NewVectorGateway, 0x1000000A}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanGatewayRulesTest, ExtendedFramesOnlyOnNiCan) {
  for (auto make : {korvel::comm::NewVci2Gateway, korvel::comm::NewVci3Gateway, korvel::comm::NewVectorGateway}) {
    std::unique_ptr<CGatewayIToDrv> gateway(make());
    CCommand_I_CAN command;
    command.DefineCommand(korvel::comm::kCmdCanReceiveEx);
    EXPECT_FALSE(gateway->ExecuteCommand(&command, nullptr, nullptr, 0));
    EXPECT_EQ(command.GetStatus(), korvel::comm::kStatusIdle);
  }
}

TEST(CanGatewayRulesTest, ChannelNamesAreNormalisedExceptOnNiCan) {
  std::unique_ptr<CGatewayIToDrv> ixxat(korvel::comm::NewVci2Gateway());
  std::unique_ptr<CGatewayIToDrv> ni(korvel::comm::NewNiCanGateway());
  for (auto* gateway : {ixxat.get(), ni.get()}) gateway->AddPortName(u"CAN1");
  EXPECT_TRUE(ixxat->IsPortNameValid(u"1"));
  EXPECT_TRUE(ixxat->IsPortNameValid(u"CAN1"));
  EXPECT_FALSE(ixxat->IsPortNameValid(u"2"));
  EXPECT_FALSE(ni->IsPortNameValid(u"1"));
  EXPECT_TRUE(ni->IsPortNameValid(u"can1"));
}

TEST(CanGatewayRulesTest, SingleWireNiCardOffersItsRatesOnly) {
  CGatewayNItoNiCanLib gateway;
  CNiDeviceInfo record;
  record.SetNiNames(u"NI_PCI-CAN", u"SW", u"PCI-CAN");
  ASSERT_TRUE(gateway.SelectBaudrateList(&record));
  korvel::comm::BaudrateList rates;
  gateway.GetBaudrateSelection(&rates, nullptr);
  EXPECT_EQ(rates, (korvel::comm::BaudrateList{50000, 20000}));
  CErrorInfo error;
  EXPECT_FALSE(gateway.SetPortSettings(125000, 100, false, &error));
  EXPECT_EQ(error.GetErrorCode(), 0u);
  // A receive without a context value waits the time-out in force, 500 ms for a new gateway.
  DWORD baud = 0;
  DWORD timeout = 0;
  gateway.GetPortSettings(&baud, &timeout, nullptr);
  EXPECT_EQ(timeout, 500u);
}

TEST(CanGatewayRulesTest, SendToAFullTransmitQueueEndsAtTheTimeOutInForce) {
  korvel::testing::CFakeCanControl fake("vcinpl.dll");
  ASSERT_TRUE(fake.IsValid()) << fake.GetErrorText();
  CIxxatDeviceInfoHandling handling;
  CGatewayIXXATtoVCIV3 gateway;
  gateway.SetDeviceInfoHandling(&handling);
  korvel::comm::NameList devices;
  ASSERT_TRUE(gateway.UpdateDeviceList(&devices));
  ASSERT_FALSE(devices.empty());
  gateway.SetOwnerInterfaceName(devices.front());
  ASSERT_TRUE(gateway.OpenInterface(devices.front(), nullptr));
  ASSERT_TRUE(gateway.OpenPort(u"CAN0", nullptr));
  ASSERT_TRUE(gateway.SetPortSettings(500000, 40, false, nullptr));
  fake.SetOption("txBlocked", 1);
  CCommand_I_CAN command;
  DefineTransmit(command);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(gateway.ExecuteCommand(&command, nullptr, nullptr, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  CErrorInfo error;
  command.GetErrorInfo(&error);
  EXPECT_EQ(error.GetErrorCode(), 0x22000002u);
  gateway.ClosePort(nullptr);
  gateway.CloseInterface(nullptr);
}

}  // namespace
