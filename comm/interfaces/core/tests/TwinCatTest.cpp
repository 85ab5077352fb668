// The TwinCAT ADS port and gateway: listed and created, but without an ADS library opening, closing and
// resetting fail without an error code and the transfers fail with the ADS error codes.
#include <gtest/gtest.h>

#include "InterfaceTestSupport.h"
#include "comm/interfaces/core/GatewayTwinCATToTwinCatAdsLib.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/Port_TwinCAT.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"

using namespace korvel::comm;
using namespace korvel::comm::testing;

namespace {

class TwinCatPort : public ::testing::Test {
 protected:
  void SetUp() override {
    handling_.AddPortEntry();
    port_.SetDeviceInfoHandling(&handling_);
    ASSERT_EQ(port_.InitGateway(u"TwinCAT ADS", nullptr, nullptr), 1);
  }
  CGatewayTwinCATToTwinCatAdsLib* Gateway() { return static_cast<CGatewayTwinCATToTwinCatAdsLib*>(port_.GetGateway()); }

  void Fill(CCommand_I_TwinCAT& command, std::uint32_t id, DWORD length) {
    command.DefineCommand(id);
    const WORD address = 1001;
    const DWORD index = 0x6041, subIndex = 0;
    command.SetParameterData(0, &address, sizeof(address));
    command.SetParameterData(1, &index, sizeof(index));
    command.SetParameterData(2, &subIndex, sizeof(subIndex));
    command.SetParameterData(3, &length, sizeof(length));
  }

  CTwinCatAdsHandling handling_;
  CPort_TwinCAT port_;
};

}  // namespace

TEST_F(TwinCatPort, GatewayHoldsAnEmptyNetIdAndTheAdsPortNames) {
  CStdStr<WCHAR> netId = u"x";
  EXPECT_EQ(port_.GetParameterText(u"NetId", &netId, nullptr), 1);
  EXPECT_TRUE(netId.empty());
  EXPECT_TRUE(Gateway()->IsPortNameValid(u"ETH0"));
  EXPECT_TRUE(Gateway()->AddAdsPort(u"ignored"));
  NameList names;
  ASSERT_TRUE(Gateway()->GetPortNameSelection(&names, nullptr));
  EXPECT_EQ(names, (NameList{u"ETH0", u"ETH1"}));
  CErrorInfo error;
  EXPECT_FALSE(Gateway()->GetPortNameSelection(nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_TRUE(Gateway()->RemoveAdsPort(u"ETH1"));
  EXPECT_EQ(port_.InitGateway(u"TwinCAT", nullptr, nullptr), 0);
  EXPECT_EQ(static_cast<DWORD>(CGatewayTwinCATToTwinCatAdsLib::IndexOffset(0x6041, 0x1FF)), 0x604100FFu);
}

TEST_F(TwinCatPort, PortOperationsFailWithoutErrorCode) {
  CErrorInfo error;
  EXPECT_EQ(port_.OpenPort(u"ETH0", &error), 0);
  EXPECT_EQ(port_.ResetPort(&error), 0);
  EXPECT_EQ(error.GetErrorCode(), 0u);
  EXPECT_TRUE(port_.GetPortNameText().empty());
  EXPECT_EQ(port_.SetPortSettings(0, 300, false, nullptr), 1);
  DWORD timeout = 0;
  port_.GetPortSettings(nullptr, &timeout, nullptr);
  EXPECT_EQ(timeout, 300u);
}

TEST_F(TwinCatPort, TransfersFailWithTheAdsCodes) {
  CCommand_I_TwinCAT read;
  Fill(read, kCmdTwinCatReadFrame, 4);
  EXPECT_EQ(port_.ExecuteCommand(&read, 0), 0);
  EXPECT_EQ(read.GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(read), kErrorReadingTwinCat);
  EXPECT_EQ(GetReturn<DWORD>(read, 0), 0u);
  EXPECT_EQ(Text(GetReturnBytes(read, 1)), std::string(4, '\0'));

  CCommand_I_TwinCAT write;
  Fill(write, kCmdTwinCatWriteFrame, 2);
  write.SetParameterData(4, "\x01\x02", 2);
  EXPECT_EQ(port_.ExecuteCommand(&write, 0), 0);
  EXPECT_EQ(ErrorCode(write), kErrorWritingTwinCat);
  EXPECT_EQ(GetReturn<DWORD>(write, 0), 0u);

  CCommand_I_TwinCAT empty;
  Fill(empty, kCmdTwinCatWriteFrame, 0);
  EXPECT_EQ(port_.ExecuteCommand(&empty, 0), 0);
  EXPECT_EQ(empty.GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(empty), 0u);
}

// Frame lengths come from the command: one beyond the largest transfer fails with the bad-parameter code
// before anything is allocated for it, in both directions.
TEST_F(TwinCatPort, FrameLengthsBeyondTheLargestTransferAreRefused) {
  for (const DWORD length : {DWORD{0xF0000000}, DWORD{0xFFFFFFFF}, kMaxValueLength + 1}) {
    CCommand_I_TwinCAT write;
    Fill(write, kCmdTwinCatWriteFrame, length);
    write.SetParameterData(4, "\x01\x02", 2);
    EXPECT_EQ(port_.ExecuteCommand(&write, 0), 0);
    EXPECT_EQ(write.GetStatus(), kStatusFailed);
    EXPECT_EQ(ErrorCode(write), kErrorBadParameter) << std::hex << length;

    CCommand_I_TwinCAT read;
    Fill(read, kCmdTwinCatReadFrame, length);
    EXPECT_EQ(port_.ExecuteCommand(&read, 0), 0);
    EXPECT_EQ(ErrorCode(read), kErrorBadParameter) << std::hex << length;
    EXPECT_EQ(GetReturn<DWORD>(read, 0), 0u);
    EXPECT_EQ(read.GetReturnParameterLength(1), 0u);
  }
  // Within the bound the missing library is what fails the transfer.
  CCommand_I_TwinCAT write;
  Fill(write, kCmdTwinCatWriteFrame, kMaxValueLength);
  EXPECT_EQ(port_.ExecuteCommand(&write, 0), 0);
  EXPECT_EQ(ErrorCode(write), kErrorWritingTwinCat);
}
