// The CANopen protocol commands and the interface layer's CAN commands, checked position by position
// against the vocabulary the CANopen gateway and its callers rely on.
#include <gtest/gtest.h>

#include <string>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/canopen/CANopenCommands.h"

namespace {

using namespace korvel::comm;

// One parameter as "name Type[count] hidden =default" (the type text names the element count of an
// array); hidden and default only where they are not the plain case (shown, zero).
std::string Describe(const CParameterBase& p, bool returnParameter) {
  // The text built here doubles as the failure message of the checks below, so name and type come
  // first and a failing check already names its parameter.
  std::string text = WideToUtf8(p.GetName()).c_str();
  text += " " + std::string(WideToUtf8(p.GetTypeText()).c_str());
  if (!p.IsVisible()) text += " hidden";
  // Hidden parameters are still filled by the caller; return parameters are never editable.
  EXPECT_EQ(p.IsEditable(), !returnParameter) << text;
  // Up to four value bytes are put together low byte first, so a UInt16 default stored as 0x64
  // 0x00 reads 100 and appears as " =100". Bytes from the fifth on do not enter the number.
  std::uint32_t first = 0;
  for (std::uint32_t i = 0; i < p.GetValueLength(); ++i) {
    if (i < 4) first |= static_cast<std::uint32_t>(p.GetValue()[i]) << (8 * i);
  }
  // A zero default adds nothing, so a row that says just "toggle Bool" asserts the default 0,
  // while "toggle Bool =1" asserts 1.
  if (p.GetElementCount() == 1 && first != 0) text += " =" + std::to_string(first);
  if (p.GetElementCount() > 1) {
    // An array shows no default in its text, so its bytes are checked here instead: one that is
    // not zero fails even when the row's text matches.
    for (std::uint32_t i = 0; i < p.GetValueLength(); ++i) EXPECT_EQ(p.GetValue()[i], 0) << text;
  }
  return text;
}

// Joins the descriptions with "; " in list order, so a swapped, missing or extra parameter changes
// the string. An empty list gives "", which is what rows without parameters or returns hold.
template <class List>
std::string DescribeList(const List& list, bool returnParameters) {
  std::string text;
  std::uint32_t position = 0;
  for (const CParameterBase* p : list) {
    // The index has to equal the place in the parameter's own list. The count starts at 0 on each
    // call, so parameters and return parameters are numbered separately.
    EXPECT_EQ(p->GetIndex(), position++);
    if (!text.empty()) text += "; ";
    text += Describe(*p, returnParameters);
  }
  return text;
}

// One expected command. Both parameter texts are in the form DescribeList produces, which lets a
// single string comparison cover names, types, visibility, defaults and order.
struct Row {
  std::uint32_t id;
  const char* name;
  const char* parameters;
  const char* returns;
};

// The order of the rows matters: the redefinition test below picks row 0 for id 0x01 and row 11
// for id 0x31, so a row inserted between them shifts the second. The texts are compared literally,
// down to "cob-Id" in the returns of 0x04 against "cobId" elsewhere.
constexpr Row kCANopenRows[] = {
    {0x01, "Initiate SDO Download",
     "cobId Client->Server UInt32; cobId Server->Client UInt32 hidden; expeditedTransfer Bool =1; sizeIndicated Bool; "
     "nonValidNbOfBytes UInt8; index UInt16; subIndex UInt8; data UInt8[4]",
     "cobId Server->Client UInt32; index UInt16 hidden; subIndex UInt8 hidden; abortCode UInt32"},
    {0x02, "Download SDO Segment",
     "cobId Client->Server UInt32; cobId Server->Client UInt32 hidden; toggle Bool =1; nonValidNbOfBytes UInt8; "
     "noMoreSegments Bool; segData UInt8[7]",
     "cobId Server->Client UInt32; toggle Bool =1; abortCode UInt32"},
    {0x03, "Initiate SDO Upload",
     "cobId Client->Server UInt32; cobId Server->Client UInt32 hidden; index UInt16; subIndex UInt8",
     "cobId Server->Client UInt32; expeditedTransfer Bool =1; sizeIndicated Bool; nonValidNbOfBytes UInt8; "
     "index UInt16 hidden; subIndex UInt8 hidden; data UInt8[4]; abortCode UInt32"},
    {0x04, "Upload SDO Segment", "cobId Client->Server UInt32; cobId Server->Client UInt32 hidden; toggle Bool =1",
     "cob-Id Server->Client UInt32; toggle Bool =1; nonValidNbOfBytes UInt8; noMoreSegments Bool; segData UInt8[7]; "
     "abortCode UInt32"},
    {0x05, "Abort SDO Transfer", "cobId Client->Server UInt32; index UInt16; subIndex UInt8; abortCode UInt32", ""},
    {0x06, "Network Indication",
     "cobId Client->Server UInt32; cobId Server->Client UInt32 hidden; targetNetworkId UInt16; targetNodeId UInt8",
     "cobId Server->Client UInt32; targetNetworkId UInt16; targetNodeId UInt8; abortCode UInt32"},
    {0x10, "Send NMT Service", "commandSpecifier UInt8; nodeId UInt8", ""},
    {0x20, "Send CAN Frame", "cobId UInt32; length UInt8; data Void", ""},
    {0x21, "Request CAN Frame", "cobId UInt32; length UInt8", "data Void"},
    {0x22, "Read CAN Frame", "cobId UInt32; length UInt8; timeout UInt32", "data Void"},
    {0x30, "Send LSS Frame", "data Void", ""},
    {0x31, "Read LSS Frame", "timeout UInt16 =100", "data Void"},
};

// Compares a freshly defined command with its row. The layer is passed in because the protocol
// rows and the interface rows share this check.
void ExpectRow(const CCommandRoot& command, const Row& row, std::uint32_t layer) {
  SCOPED_TRACE(row.name);
  EXPECT_EQ(command.GetLayerCode(), layer);
  EXPECT_EQ(command.GetCommandId(), row.id);
  // With a std::string on one side the characters are compared; two const char pointers would be
  // compared by address.
  EXPECT_EQ(std::string(WideToUtf8(command.GetName()).c_str()), row.name);
  EXPECT_EQ(DescribeList(command.GetParameterInfo()->GetParameters(), false), row.parameters);
  EXPECT_EQ(DescribeList(command.GetParameterInfo()->GetReturnParameters(), true), row.returns);
}

// The state a refused DefineCommand has to leave: id 0, no name and two empty lists, while the
// layer code stays that of the command's class.
void ExpectCleared(const CCommandRoot& command, std::uint32_t layer) {
  EXPECT_EQ(command.GetLayerCode(), layer);
  EXPECT_EQ(command.GetCommandId(), 0u);
  EXPECT_TRUE(command.GetName().empty());
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty());
  EXPECT_TRUE(command.GetParameterInfo()->GetReturnParameters().empty());
}

TEST(CANopenCommandsTest, EveryCommandHasItsNamesTypesFlagsAndDefaults) {
  // The loop below visits just the ids in the table, so this size check is what notices a
  // catalogue entry that has no row.
  EXPECT_EQ(CANopenCommandCatalogue().size(), std::size(kCANopenRows));
  for (const Row& row : kCANopenRows) {
    CCommand_PS_CANopen command;
    ASSERT_TRUE(command.DefineCommand(row.id)) << row.name;
    ExpectRow(command, row, kLayerProtocolStack);
  }
}

TEST(CANopenCommandsTest, OtherIdsLeaveAClearedProtocolCommandAndRedefiningStartsAfresh) {
  // 0x31 (49) is "Read LSS Frame": the ids past the vocabulary are 0x49 and 0x50.
  for (const std::uint32_t id : {0x07u, 0x11u, 0x23u, 0x32u, 0x49u, 0u, 0x50u, 0x10001u}) {
    // Four of the ids follow directly on a defined one (0x07 on 0x06, 0x11 on 0x10, 0x23 on 0x22,
    // 0x32 on 0x31). 0x10001 is defined by the interface layer's CAN command, not by this one.
    CCommand_PS_CANopen command;
    // Whatever an earlier definition left goes, also when the new id defines nothing.
    ASSERT_TRUE(command.DefineCommand(0x01));
    EXPECT_FALSE(command.DefineCommand(id)) << id;
    ExpectCleared(command, kLayerProtocolStack);
  }
  CCommand_PS_CANopen command;
  ASSERT_TRUE(command.DefineCommand(0x01));
  const BYTE data[4] = {1, 2, 3, 4};
  // The bytes 1 to 4 have to be gone after the same id is defined again: ExpectRow reaches the
  // array check in Describe, which demands zeros.
  command.SetParameterData(kCoIdData, data, 4);
  command.SetContextValue(-1);
  ASSERT_TRUE(command.DefineCommand(0x01));
  ExpectRow(command, kCANopenRows[0], kLayerProtocolStack);
  // Going from eight parameters to one shows that the lists are replaced and not appended to: just
  // "timeout UInt16 =100" may remain.
  ASSERT_TRUE(command.DefineCommand(0x31));
  ExpectRow(command, kCANopenRows[11], kLayerProtocolStack);
}

// The interface layer's CAN vocabulary as the CANopen gateway builds its transmit and receive commands
// from it.
constexpr const char* kCanFrame = "cobId UInt32; rtr Bool; dlc UInt8; data UInt8[8]";
// Both filters are hidden, so the rows that use them assert the flag as well as the name and type.
constexpr const char* kCanFilter = "cobIdFilter UInt32 hidden; rtrFilter Bool hidden";
// Names repeat, so the id tells the commands apart: 0x10002 and 0x10003 are both "Receive
// CAN-Frame", but the second takes the two filters. 0x10005 and 0x10006 differ in the same way.
constexpr Row kCanRows[] = {
    {0x10001, "Transmit CAN-Frame", kCanFrame, ""},        {0x10002, "Receive CAN-Frame", "", kCanFrame},
    {0x10003, "Receive CAN-Frame", kCanFilter, kCanFrame}, {0x10004, "Transmit CAN-FrameEx", kCanFrame, ""},
    {0x10005, "Receive CAN-FrameEx", "", kCanFrame},       {0x10006, "Receive CAN-FrameEx", kCanFilter, kCanFrame},
};

TEST(CANopenCommandsTest, InterfaceCanCommandsMatchWhatTheGatewayWrites) {
  for (const Row& row : kCanRows) {
    CCommand_I_CAN command;
    ASSERT_TRUE(command.DefineCommand(row.id)) << row.name;
    ExpectRow(command, row, kLayerInterface);
  }
  // 0x10000 and 0x10007 lie directly outside the defined range 0x10001 to 0x10006. 0x01 is a valid
  // id of the protocol command, and it has to stay unknown here.
  for (const std::uint32_t id : {0x10007u, 0x10000u, 0x01u, 0x20001u}) {
    CCommand_I_CAN command;
    EXPECT_FALSE(command.DefineCommand(id)) << id;
    ExpectCleared(command, kLayerInterface);
  }
}

}  // namespace
