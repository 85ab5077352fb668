// The family command groups with the serial V2 gateways: the group hands the device's gateway to every
// command it holds, the catalog names the sets in the family's order, and a command taken from the
// group runs through the gateway as the device runs it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ScriptedStack.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/CommandGroup_DCS.h"

using namespace korvel::comm;
using namespace korvel::device_gateways::testing;

namespace {

struct GroupCase {
  const char16_t* device;
  std::unique_ptr<CDeviceCommandGroup> (*make)();
  std::vector<CStdStr<WCHAR>> sets;
  bool readObjectRuns;  // the catalog's ReadObject is of the gateway's own family
};

template <class G>
std::unique_ptr<CDeviceCommandGroup> Make() {
  return std::make_unique<G>();
}

CCommand_DCS* FindCommand(const CDeviceCommandGroup& group, const char16_t* name) {
  for (const auto& set : group.GetSets()) {
    for (const auto& command : set->GetCommands()) {
      if (command->GetName() == name) return command.get();
    }
  }
  return nullptr;
}

TEST(FamilyGroups, CatalogAndGatewayOfTheSerialV2Families) {
  const std::vector<CStdStr<WCHAR>> lirakSets = {u"ObjectDictionary", u"NetworkManagement", u"CAN Commands",
                                                 u"LayerSettingServices"};
  const GroupCase cases[] = {
      {u"VANTRA", Make<CCommandGroupStandard_DCS_Vantra>, {u"ObjectDictionary"}, true},
      {u"LIRAK2", Make<CCommandGroupStandard_DCS_Lirak2>, lirakSets, true},
      // The Lirak3 catalog describes the Lirak2 commands and ids; the Lirak3 gateway carries the Lirak3
      // ids only, so such a command is refused untouched.
      {u"LIRAK3", Make<CCommandGroupStandard_DCS_Lirak3>, lirakSets, false},
  };
  for (const GroupCase& row : cases) {
    SCOPED_TRACE(CStdStr<char>(WideToUtf8(row.device)));
    auto group = row.make();
    auto gateway = CreateDeviceGateway(row.device, u"korvel serial v2");
    ASSERT_NE(gateway, nullptr);
    EXPECT_TRUE(group->SetGateway(gateway.get()));

    CXXMLFile document;
    CXXMLFile::CElement* info = document.GetRoot()->AddChildElement();
    info->m_sText = u"CommandInfo";
    ASSERT_TRUE(group->WriteDescription(info, &document));
    std::vector<CStdStr<WCHAR>> names;
    for (const auto& set : group->GetSets()) {
      names.push_back(set->GetName());
      for (const auto& command : set->GetCommands()) EXPECT_EQ(command->GetGateway(), gateway.get());
    }
    EXPECT_EQ(names, row.sets);
    CStdStr<WCHAR> text;
    ASSERT_TRUE(document.Write(&text));
    EXPECT_NE(text.find(u"<CommandGroup Name=\"Standard\">"), CStdStr<WCHAR>::npos);
    EXPECT_FALSE(group->WriteDescription(nullptr, &document));
    EXPECT_FALSE(group->WriteDescription(info, nullptr));
    CStdStr<WCHAR> again;
    ASSERT_TRUE(document.Write(&again));
    EXPECT_EQ(again, text) << "a refused description leaves the document as it was";

    CCommand_DCS* readObject = FindCommand(*group, u"ReadObject");
    ASSERT_NE(readObject, nullptr);
    ScriptedStack stack;
    stack.Answer(Concat({LE(0, 4), LE(0x0637, 4)}));
    const bool ran = readObject->Execute(&stack, CGatewayDCStoPS::HandleArgument(0x20001), 0) != 0;
    EXPECT_EQ(ran, row.readObjectRuns);
    EXPECT_EQ(stack.Requests().size(), row.readObjectRuns ? 1u : 0u);
    EXPECT_EQ(readObject->GetStatus(), row.readObjectRuns ? kStatusSuccessful : kStatusIdle);
    EXPECT_FALSE(readObject->GetKeepLock());
  }
}

}  // namespace
