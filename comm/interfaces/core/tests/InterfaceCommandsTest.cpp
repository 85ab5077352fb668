// The interface command catalogue: definition by id per kind, parameters in position order with their
// types and visibility, initial values, and the "CommandInfo" description of a port.
#include <gtest/gtest.h>

#include "InterfaceTestSupport.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/Port_IPC.h"
#include "comm/interfaces/core/Port_TwinCAT.h"

using namespace korvel::comm;
using namespace korvel::comm::testing;

namespace {

struct Expected {
  std::uint32_t id;
  const char16_t* name;
  // "name:type[:count][:hidden]" for each parameter, then "|" and the return parameters.
  const char* signature;
};

// The catalogue as the protocol layer relies on it.
const Expected kExpected[] = {
    {1, u"RS232 WriteData", "data:10|nbOfBytesWritten:7:hidden"},
    {2, u"RS232 ReadData", "nbOfBytesToRead:7:hidden|data:10"},
    {0x10001, u"Transmit CAN-Frame", "cobId:7 rtr:1 dlc:5 data:5:8|"},
    {0x10002, u"Receive CAN-Frame", "|cobId:7 rtr:1 dlc:5 data:5:8"},
    {0x10003, u"Receive CAN-Frame", "cobIdFilter:7:hidden rtrFilter:1:hidden|cobId:7 rtr:1 dlc:5 data:5:8"},
    {0x10004, u"Transmit CAN-FrameEx", "cobId:7 rtr:1 dlc:5 data:5:8|"},
    {0x10005, u"Receive CAN-FrameEx", "|cobId:7 rtr:1 dlc:5 data:5:8"},
    {0x10006, u"Receive CAN-FrameEx", "cobIdFilter:7:hidden rtrFilter:1:hidden|cobId:7 rtr:1 dlc:5 data:5:8"},
    {0x20001, u"USB WriteData", "data:10|nbOfBytesWritten:7:hidden"},
    {0x20002, u"USB ReadData", "nbOfBytesToRead:7:hidden|data:10"},
    {0x20010, u"USB_Rescan", "|"},
    {0x20011, u"USB_Reload", "vendorId:6 productId:6|"},
    {0x40001, u"writeSocketFrame", "length:7 data:10|lengthWritten:7"},
    {0x40002, u"readSocketFrame", "length:7|lengthRead:7 data:10"},
    {0x50001, u"writeTwinCatFrame", "address:6 index:7 subIndex:7 length:7 data:10|lengthWritten:7"},
    {0x50002, u"readTwinCatFrame", "address:6 index:7 subIndex:7 length:7|lengthRead:7 data:10"},
    {0x60001, u"IPC WriteData", "data:10|nbOfBytesWritten:7:hidden"},
    {0x60002, u"IPC ReadData", "nbOfBytesToRead:7:hidden|data:10"},
};

template <class List>
std::string Describe(const List& parameters) {
  std::string text;
  std::uint32_t position = 0;
  for (const CParameterBase* p : parameters) {
    EXPECT_EQ(p->GetIndex(), position++) << "parameters in position order";
    if (!text.empty()) text += ' ';
    text += WideToUtf8(p->GetName()) + ":" + std::to_string(p->GetType());
    if (p->GetElementCount() != 1) text += ":" + std::to_string(p->GetElementCount());
    if (!p->IsVisible()) text += ":hidden";
    // Initial values: numbers 0, octet strings empty.
    for (std::uint32_t i = 0; i < p->GetValueLength(); ++i) {
      EXPECT_EQ(p->GetValue()[i], 0) << text;
    }
    if (p->GetType() == kTypeOctets) {
      EXPECT_EQ(p->GetValueLength(), 0u) << text;
    }
  }
  return text;
}

// Defines `id` on a command of each kind; returns how many accepted it (the last one in `accepted`).
template <class... Kinds>
int DefineOnKinds(std::uint32_t id, CCommandRoot** accepted, std::vector<std::unique_ptr<CCommandRoot>>& keep) {
  int count = 0;
  auto tryKind = [&](auto* command) {
    keep.emplace_back(command);
    if (command->DefineCommand(id)) {
      ++count;
      *accepted = command;
      return;
    }
    EXPECT_EQ(command->GetLayerCode(), kLayerInterface);
    EXPECT_TRUE(command->GetName().empty());
    EXPECT_EQ(command->GetCommandId(), 0u);
    EXPECT_TRUE(command->GetParameterInfo()->GetParameters().empty());
  };
  (tryKind(new Kinds), ...);
  return count;
}

int DefineOnEveryKind(std::uint32_t id, CCommandRoot** accepted, std::vector<std::unique_ptr<CCommandRoot>>& keep) {
  return DefineOnKinds<CCommand_I_RS232, CCommand_I_CAN, CCommand_I_USB, CCommand_I_Socket, CCommand_I_TwinCAT,
                       CCommand_I_IPC>(id, accepted, keep);
}

}  // namespace

TEST(InterfaceCommands, EveryIdIsDefinedByItsKindOnly) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(std::to_string(e.id));
    std::vector<std::unique_ptr<CCommandRoot>> keep;
    CCommandRoot* command = nullptr;
    ASSERT_EQ(DefineOnEveryKind(e.id, &command, keep), 1);
    EXPECT_EQ(command->GetName(), CStdStr<WCHAR>(e.name));
    EXPECT_EQ(command->GetLayerCode(), kLayerInterface);
    EXPECT_EQ(command->GetCommandId(), e.id);
    EXPECT_EQ(command->GetContextValue(), -1);
    EXPECT_EQ(command->GetStatus(), kStatusIdle);
    const std::string signature = Describe(command->GetParameterInfo()->GetParameters()) + "|" +
                                  Describe(command->GetParameterInfo()->GetReturnParameters());
    EXPECT_EQ(signature, e.signature);
  }
  EXPECT_EQ(InterfaceCommandCatalogue().size(), std::size(kExpected));
}

TEST(InterfaceCommands, UnknownIdsLeaveANamelessInterfaceCommand) {
  for (const std::uint32_t id : {0u, 3u, 0x10007u, 0x30001u, 0x60003u}) {
    std::vector<std::unique_ptr<CCommandRoot>> keep;
    CCommandRoot* command = nullptr;
    EXPECT_EQ(DefineOnEveryKind(id, &command, keep), 0) << std::hex << id;
  }
  // A redefinition first forgets everything of the former definition.
  CCommand_I_CAN command;
  ASSERT_TRUE(command.DefineCommand(0x10001));
  command.SetContextValue(100);
  EXPECT_FALSE(command.DefineCommand(0x10007));
  EXPECT_EQ(command.GetContextValue(), -1);
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty());
}

TEST(InterfaceCommands, ResetHelpersClearTheByteCommandValues) {
  CCommand_I_IPC write;
  write.DefineCommand(kCmdIpcWriteData);
  const BYTE data[] = {1, 2, 3};
  const DWORD count = 3;
  write.SetParameterData(0, data, sizeof(data));
  write.SetReturnParameterData(0, &count, sizeof(count));
  write.ResetWriteValues();
  EXPECT_EQ(write.GetParameterLength(0), 0u);
  EXPECT_EQ(GetReturn<DWORD>(write, 0), 0u);

  CCommand_I_IPC read;
  read.DefineCommand(kCmdIpcReadData);
  read.SetParameterData(0, &count, sizeof(count));
  read.SetReturnParameterData(0, data, sizeof(data));
  read.ResetReadValues();
  DWORD wanted = 9;
  read.GetParameterInfo()->GetParameterData(0, &wanted, sizeof(wanted));
  EXPECT_EQ(wanted, 0u);
  EXPECT_EQ(read.GetReturnParameterLength(0), 0u);
}

TEST(InterfaceCommands, PortsDescribeTheirCommandsWithoutHiddenParameters) {
  CPort_IPC port;
  port.SetPortName(u"IPC0");
  CStdStr<WCHAR> text;
  ASSERT_EQ(port.GetCommands(&text), 1);
  const std::string xml = WideToUtf8(text);
  EXPECT_NE(xml.find("<CommandInfo>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<CommandGroup Name=\"IPC0\">"), std::string::npos) << xml;
  const auto read = xml.find("IPC ReadData");
  const auto write = xml.find("IPC WriteData");
  ASSERT_NE(read, std::string::npos);
  ASSERT_NE(write, std::string::npos);
  EXPECT_LT(read, write) << "the read command first";
  EXPECT_EQ(xml.find("nbOfBytesToRead"), std::string::npos);
  EXPECT_EQ(xml.find("nbOfBytesWritten"), std::string::npos);
  EXPECT_EQ(port.GetCommands(nullptr), 0);

  CPort_TwinCAT twinCat;
  ASSERT_EQ(twinCat.GetCommands(&text), 1);
  const std::string ads = WideToUtf8(text);
  EXPECT_LT(ads.find("writeTwinCatFrame"), ads.find("readTwinCatFrame"));
  EXPECT_NE(ads.find("lengthWritten"), std::string::npos);
}
