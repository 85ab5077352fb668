// The EtherCAT command vocabulary as the device gateways and the gateways below rely on it.
#include <gtest/gtest.h>

#include <string>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"

namespace {

using namespace korvel::comm;

std::u16string ParameterName(const CCommandRoot& command, std::uint32_t index, bool returnParameter = false) {
  const CParameterInfo* info = command.GetParameterInfo();
  const CParameterBase* p = returnParameter ? static_cast<const CParameterBase*>(info->FindReturnParameter(index))
                                            : info->FindParameter(index);
  return p != nullptr ? std::u16string(p->GetName().c_str()) : u"<none>";
}
std::uint32_t Count(const CCommandRoot& command) {
  return static_cast<std::uint32_t>(command.GetParameterInfo()->GetParameters().size());
}
std::uint32_t ReturnCount(const CCommandRoot& command) {
  return static_cast<std::uint32_t>(command.GetParameterInfo()->GetReturnParameters().size());
}

struct CatalogueRow {
  std::uint32_t id;
  const char16_t* name;
  std::uint32_t parameters;  // count, KeepLock included
  int keepLock;              // its index, -1 for none
};

// Every command of the vocabulary: id, name, parameter count and where the hidden KeepLock sits.
constexpr CatalogueRow kRows[] = {
    {0x40001, u"Auto increment physical read (APRD)", 8, -1},
    {0x40002, u"Auto increment physical write (APWR)", 8, -1},
    {0x40004, u"Configured address physical read (FPRD)", 8, -1},
    {0x40005, u"Configured address physical write (FPWR)", 8, -1},
    {0x40007, u"Broadcast read (BRD)", 8, -1},
    {0x40008, u"Broadcast write (BWR)", 8, -1},
    {0x4000A, u"Logical read (LRD)", 7, -1},
    {0x4000B, u"Logical write (LWR)", 7, -1},
    {0x40010, u"SDO Download Expedited Request", 17, 16},
    {0x40011, u"SDO Download Expedited Response", 17, 16},
    {0x40012, u"SDO Upload Expedited Request", 17, 16},
    {0x40013, u"SDO Upload Expedited Response", 17, 16},
    {0x40015, u"SDO Download Normal Request", 18, 17},
    {0x40016, u"SDO Download Normal Response", 17, 16},
    {0x40017, u"SDO Download Segment Request", 15, 14},
    {0x40018, u"SDO Download Segment Response", 15, 14},
    {0x40019, u"SDO Upload Normal Request", 17, 16},
    {0x40020, u"SDO Upload Normal Response", 18, 17},
    {0x40021, u"SDO Upload Segment Request", 15, 14},
    {0x40022, u"SDO Upload Segment Response", 15, 14},
    {0x40023, u"Abort SDO Transfer Request", 16, -1},
    {0x40030, u"FoE Read Request", 15, 14},
    {0x40031, u"FoE Write Request", 15, 14},
    {0x40032, u"FoE Data Request", 15, 14},
    {0x40033, u"FoE Ack Request", 14, 14},
    {0x40034, u"FoE Error Request", 15, 14},
    {0x40035, u"FoE Busy Request", 16, 15},
    {0x40100, u"EtherCAT Unlock Mailbox Service", 0, -1},
};

TEST(EtherCatCatalogueTest, EveryCommandHasItsNameParametersAndKeepLock) {
  std::size_t known = 0;
  for (const auto& group : EtherCatCommandGroups()) known += group.size();
  EXPECT_EQ(known, std::size(kRows));
  for (const CatalogueRow& row : kRows) {
    SCOPED_TRACE(std::to_string(row.id));
    CCommand_PS_EtherCAT command;
    ASSERT_TRUE(command.DefineCommand(row.id));
    EXPECT_EQ(command.GetLayerCode(), kLayerProtocolStack);
    EXPECT_EQ(command.GetCommandId(), row.id);
    EXPECT_EQ(std::u16string(command.GetName().c_str()), row.name);
    EXPECT_EQ(Count(command), row.parameters);
    const std::uint32_t returns = row.parameters - (row.keepLock >= 0 ? 1 : 0);
    EXPECT_EQ(ReturnCount(command), returns);
    if (row.keepLock >= 0) {
      const auto index = static_cast<std::uint32_t>(row.keepLock);
      EXPECT_EQ(ParameterName(command, index), u"KeepLock");
      EXPECT_EQ(ParameterName(command, index, true), u"<none>") << "KeepLock is never returned";
      EXPECT_FALSE(command.GetParameterInfo()->FindParameter(index)->IsVisible());
      EXPECT_FALSE(command.GetParameterInfo()->FindParameter(index)->IsEditable());
    }
    for (std::uint32_t i = 0; i < 20; ++i) {
      if (static_cast<int>(i) == row.keepLock) continue;
      EXPECT_EQ(ParameterName(command, i), ParameterName(command, i, true)) << "index " << i;
    }
  }
}

TEST(EtherCatCatalogueTest, LayoutsNameTheirFieldsByIndex) {
  struct Case {
    std::uint32_t id;
    std::uint32_t index;
    const char16_t* name;
    std::uint32_t type;
  };
  const Case cases[] = {
      {0x40005, 0, u"FPWR CMD", kTypeUInt8},
      {0x40005, 5, u"FPWR C, NEXT, IRQ", kTypeUInt16},
      {0x40005, 6, u"FPWR DATA", kTypeOctets},
      {0x40005, 7, u"Working counter", kTypeUInt16},
      {0x4000A, 2, u"LRD ADR", kTypeUInt32},
      {0x4000A, 6, u"Working counter", kTypeUInt16},
      {0x40010, 10, u"CoE Header", kTypeUInt16},
      {0x40010, 11, u"SDO Download Request", kTypeUInt8},
      {0x40010, 14, u"SDO Data", kTypeUInt32},
      {0x40013, 14, u"SDO Data", kTypeOctets},
      {0x40016, 11, u"SDO Download Response", kTypeUInt8},
      {0x40020, 15, u"SDO Data", kTypeOctets},
      {0x40017, 12, u"SDO Data", kTypeOctets},
      {0x40023, 14, u"SDO Abort Code", kTypeUInt32},
      {0x40032, 10, u"FoE Header", kTypeUInt16},
      {0x40032, 11, u"Password", kTypeUInt32},
      {0x40032, 12, u"Data", kTypeOctets},
      {0x40033, 11, u"Packet Number", kTypeUInt32},
      {0x40033, 13, u"Working counter", kTypeUInt16},
      {0x40035, 13, u"Busy Text", kTypeOctets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.index));
    CCommand_PS_EtherCAT command;
    ASSERT_TRUE(command.DefineCommand(c.id));
    EXPECT_EQ(ParameterName(command, c.index), c.name);
    EXPECT_EQ(command.GetParameterInfo()->FindParameter(c.index)->GetType(), c.type);
    EXPECT_EQ(command.GetParameterInfo()->FindReturnParameter(c.index)->GetType(), c.type);
  }
  CCommand_PS_EtherCAT ack;
  ack.DefineCommand(0x40033);
  EXPECT_EQ(ParameterName(ack, 12), u"<none>") << "the acknowledgement has no index 12";
  EXPECT_EQ(ack.GetParameterLength(12), 0u);
}

TEST(EtherCatCatalogueTest, UnknownIdsLeaveAResetCommand) {
  for (const std::uint32_t id : {0x40003u, 0x40006u, 0x40009u, 0x40014u, 0x40024u, 0x40036u, 0x30001u, 0u}) {
    CCommand_PS_EtherCAT command;
    command.DefineCommand(0x40020);
    EXPECT_FALSE(command.DefineCommand(id)) << std::hex << id;
    EXPECT_EQ(command.GetLayerCode(), kLayerProtocolStack);
    EXPECT_EQ(command.GetCommandId(), 0u);
    EXPECT_TRUE(command.GetName().empty());
    EXPECT_EQ(Count(command), 0u);
    EXPECT_EQ(ReturnCount(command), 0u);
  }
}

TEST(EtherCatCatalogueTest, RedefinitionDiscardsStatusErrorAndValues) {
  CCommand_PS_EtherCAT command;
  ASSERT_TRUE(command.DefineCommand(0x40001));
  const std::uint16_t len = 7;
  command.SetParameterData(kEcatRawLen, &len, 2);
  command.SetReturnParameterData(kEcatRawData, "abc", 3);
  CErrorInfo error;
  error.SetErrorCode(0x35000003);
  command.SetStatus(false, &error);
  ASSERT_TRUE(command.DefineCommand(0x40001));
  EXPECT_EQ(command.GetParameterLength(kEcatRawData), 0u);
  EXPECT_EQ(command.GetReturnParameterLength(kEcatRawData), 0u);
  std::uint16_t value = 1;
  command.GetParameterInfo()->GetParameterData(kEcatRawLen, &value, 2);
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(command.GetError() == nullptr || command.GetError()->GetErrorCode() == 0u);
}

// The frame commands the gateway runs on the Socket and TwinCAT interfaces.
TEST(EtherCatCatalogueTest, InterfaceFrameCommands) {
  struct Case {
    std::uint32_t id;
    const char16_t* name;
    std::u16string parameters;
    std::u16string returns;
  };
  const Case cases[] = {
      {0x40001, u"writeSocketFrame", u"length,data,", u"lengthWritten,"},
      {0x40002, u"readSocketFrame", u"length,", u"lengthRead,data,"},
      {0x50001, u"writeTwinCatFrame", u"address,index,subIndex,length,data,", u"lengthWritten,"},
      {0x50002, u"readTwinCatFrame", u"address,index,subIndex,length,", u"lengthRead,data,"},
  };
  for (const Case& c : cases) {
    CCommand_I_Socket socket;
    CCommand_I_TwinCAT twinCat;
    CCommandRoot& command = (c.id >> 16) == 4 ? static_cast<CCommandRoot&>(socket) : twinCat;
    ASSERT_TRUE((c.id >> 16) == 4 ? socket.DefineCommand(c.id) : twinCat.DefineCommand(c.id));
    EXPECT_EQ(command.GetLayerCode(), kLayerInterface);
    EXPECT_EQ(std::u16string(command.GetName().c_str()), c.name);
    std::u16string parameters;
    std::u16string returns;
    for (std::uint32_t i = 0; i < Count(command); ++i) parameters += ParameterName(command, i) + u",";
    for (std::uint32_t i = 0; i < ReturnCount(command); ++i) returns += ParameterName(command, i, true) + u",";
    EXPECT_EQ(parameters, c.parameters);
    EXPECT_EQ(returns, c.returns);
  }
  CCommand_I_Socket socket;
  EXPECT_FALSE(socket.DefineCommand(0x50001));
  EXPECT_EQ(socket.GetLayerCode(), kLayerInterface);
  EXPECT_EQ(Count(socket), 0u);
}

}  // namespace
