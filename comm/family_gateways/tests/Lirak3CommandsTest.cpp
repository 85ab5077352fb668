// The device commands the Lirak3 base runs: each id defined by its own group with the names, types,
// visibility and order the device gateways read by position, and the base's owned commands defined so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/ParameterInfo.h"
#include "testing/gateway_harness/VisibleEtherCatFamily.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;

namespace {

enum class Group { ObjectDictionary, Register, Esm };

// One definition as a line: name, then parameters "name:type" (a trailing "-" marks hidden) and, after
// "->", the return parameters. Types: b Bool, u8, u16, u32, u64, o octet string.
struct Row {
  std::uint32_t id;
  Group group;
  const char* listing;
};

constexpr Row kRows[] = {
    {0x50010, Group::ObjectDictionary, "ReadObject|index:u16 subIndex:u8 dataSize:u32-|errorCode:u32 data:o"},
    {0x50011, Group::ObjectDictionary,
     "WriteObject|index:u16 subIndex:u8 data:o dataSize:u32-|errorCode:u32 dataSize:u32"},
    {0x50012, Group::ObjectDictionary,
     "InitiateSegmentedRead|index:u16 subIndex:u8 dataSize:u32|errorCode:u32 completeSize:u32 dataRead:u32 data:o"},
    {0x50013, Group::ObjectDictionary,
     "InitiateSegmentedWrite|index:u16 subIndex:u8 completeSize:u32 dataSize:u32 data:o|errorCode:u32 dataSizeMax:u32 "
     "dataWritten:u32"},
    {0x50014, Group::ObjectDictionary,
     "SegmentRead|toggle:b dataSize:u32|errorCode:u32 moreSegments:b dataRead:u32 data:o"},
    {0x50015, Group::ObjectDictionary,
     "SegmentWrite|toggle:b moreSegments:b dataSize:u32 data:o|errorCode:u32 dataWritten:u32 dataSizeMax:u32"},
    {0x50016, Group::ObjectDictionary, "AbortTransfer|index:u16 subIndex:u8 abortCode:u32|"},
    {0x50020, Group::Register, "ReadRegister|address:u16 length:u16|errorCode:u32 lengthRead:u16 data:o"},
    {0x50021, Group::Register, "WriteRegister|address:u16 length:u16 data:o|errorCode:u32 lengthWritten:u16"},
    {0x50030, Group::Esm,
     "Init ESM|vendorId:u32 productCode:u32 revisionNo:u32 sm_MBoxOut:u64 sm_MBoxIn:u64 sm_Outputs:u64 sm_Inputs:u64 "
     "fmmu_0:o fmmu_1:o|errorCode:u32"},
    {0x50031, Group::Esm, "Change ESM State|state:u16|errorCode:u32"},
};

std::string TypeName(std::uint32_t type) {
  switch (type) {
    case kTypeBool: return "b";
    case kTypeUInt8: return "u8";
    case kTypeUInt16: return "u16";
    case kTypeUInt32: return "u32";
    case kTypeUInt64: return "u64";
    case kTypeOctets: return "o";
    default: return "?" + std::to_string(type);
  }
}

// Names with blanks are listed with "_".
std::string Listed(const CStdStr<WCHAR>& name) {
  std::string text = korvel::testing::Narrow(name);
  for (char& c : text)
    if (c == ' ') c = '_';
  return text;
}

// The command as a listing of the same form; every value must start at zero (octet strings empty).
std::string Listing(const CCommandRoot& command) {
  std::string text = korvel::testing::Narrow(command.GetName()) + "|";
  const CParameterInfo* info = command.GetParameterInfo();
  bool first = true;
  for (const CParameter* p : info->GetParameters()) {
    text += (first ? "" : " ") + Listed(p->GetName()) + ":" + TypeName(p->GetType());
    if (!p->IsVisible() && !p->IsEditable()) text += "-";
    for (std::uint32_t i = 0; i < p->GetValueLength(); ++i) EXPECT_EQ(p->GetValue()[i], 0) << text;
    first = false;
  }
  text += "|";
  first = true;
  for (const CReturnParameter* p : info->GetReturnParameters()) {
    text += (first ? "" : " ") + Listed(p->GetName()) + ":" + TypeName(p->GetType());
    first = false;
  }
  return text;
}

bool Define(CCommand_DCS_Lirak3& command, Group group, std::uint32_t id) {
  switch (group) {
    case Group::ObjectDictionary: return command.InitObjectDictionaryCommand(id);
    case Group::Register: return command.InitRegisterCommand(id);
    case Group::Esm: return command.InitEsmCommand(id);
  }
  return false;
}

TEST(Lirak3DeviceCommands, EachGroupDefinesItsOwnIdsOnly) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.listing);
    for (const Group group : {Group::ObjectDictionary, Group::Register, Group::Esm}) {
      CCommand_DCS_Lirak3 command;
      command.SetCommand(u"untouched", 3, 0x1234);
      const bool known = Define(command, group, row.id);
      EXPECT_EQ(known, group == row.group);
      if (known) {
        EXPECT_EQ(command.GetCommandId(), row.id);
        EXPECT_EQ(command.GetLayerCode(), 3u);
        EXPECT_EQ(Listing(command), row.listing);
      } else {
        EXPECT_EQ(command.GetName(), CStdStr<WCHAR>(u"untouched"));
        EXPECT_EQ(command.GetCommandId(), 0x1234u);
      }
    }
    // The family's definition reaches every group.
    CCommand_DCS_Lirak3 any;
    ASSERT_TRUE(any.DefineCommand(row.id));
    EXPECT_EQ(Listing(any), row.listing);
  }
  // Ids around the groups' ranges, and the Brontal ids, are no Lirak3 commands.
  for (const std::uint32_t id : {0x50017u, 0x50022u, 0x50032u, 0x60010u, 0x10u}) {
    CCommand_DCS_Lirak3 command;
    EXPECT_FALSE(command.DefineCommand(id)) << std::hex << id;
  }
}

using VisibleLirak3 = korvel::testing::VisibleEtherCatFamily<CGatewayVCStoLirak3>;

TEST(Lirak3DeviceCommands, BaseOwnsAllElevenInMemberOrder) {
  VisibleLirak3 base;
  std::vector<std::uint32_t> ids;
  for (const CCommandRoot* command : base.Owned()) {
    ASSERT_NE(command, nullptr);
    ids.push_back(command->GetCommandId());
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x50011, 0x50013, 0x50015, 0x50010, 0x50012, 0x50014, 0x50016, 0x50021,
                                             0x50020, 0x50030, 0x50031}));
}

}  // namespace
