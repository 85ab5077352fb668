// The command groups of the seven families: their descriptions against the expected documents in data/,
// read back by the XML reader, and the journal manager and gateway reaching every command object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/devices/commands/CommandGroup_DCS.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"

namespace {

using korvel::comm::CDeviceCommandGroup;
using korvel::comm::CDeviceCommandSet;

struct GroupCase {
  const char* family;  // also the name of the expected document
  std::unique_ptr<CDeviceCommandGroup> (*make)();
  std::vector<std::size_t> heldPerSet;
};

template <class G>
std::unique_ptr<CDeviceCommandGroup> Make() {
  return std::make_unique<G>();
}

const std::vector<GroupCase>& Groups() {
  static const std::vector<GroupCase> groups = {
      {"Lirak", Make<CCommandGroupStandard_DCS_Lirak>, {11, 1, 3, 2}},
      {"Lirak2", Make<CCommandGroupStandard_DCS_Lirak2>, {7, 1, 3, 2}},
      {"Lirak3", Make<CCommandGroupStandard_DCS_Lirak3>, {7, 1, 3, 2}},
      {"Tovix", Make<CCommandGroupStandard_DCS_Tovix>, {7, 1, 3, 2, 3}},
      {"Tovix2", Make<CCommandGroupStandard_DCS_Tovix2>, {7, 1, 3, 2}},
      {"Vantra", Make<CCommandGroupStandard_DCS_Vantra>, {7}},
      {"Brontal", Make<CCommandGroupStandard_DCS_Brontal>, {7}},
  };
  return groups;
}

// The device's command information: "CommandInfo" under the root, the group's description in it.
std::string Describe(const CDeviceCommandGroup& group) {
  CXXMLFile document;
  CXXMLFile::CElement* info = document.GetRoot()->AddChildElement();
  info->m_sText = u"CommandInfo";
  EXPECT_TRUE(group.WriteDescription(info, &document));
  CStdStr<WCHAR> text;
  EXPECT_TRUE(document.Write(&text));
  std::string narrow;
  for (char16_t c : text) {
    EXPECT_LT(c, 0x80);
    narrow.push_back(static_cast<char>(c));
  }
  return narrow;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// An element as the XML reader sees it: name, attributes in name order, child elements in order.
std::string Canonical(const XML_PARSER::Node* node, int depth = 0) {
  std::string text(static_cast<std::size_t>(depth), ' ');
  text += std::string(node->name(), node->name_size());
  std::map<std::string, std::string> attributes;
  for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
    attributes[std::string(a->name(), a->name_size())] = std::string(a->value(), a->value_size());
  }
  for (const auto& [name, value] : attributes) text += " " + name + "=\"" + value + "\"";
  text += "\n";
  for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_element) text += Canonical(child, depth + 1);
  }
  return text;
}

std::string CanonicalDocument(const std::string& text) {
  XML_PARSER parser;
  EXPECT_TRUE(parser.ParseString(text));
  const XML_PARSER::Node* root = parser.GetDocument().first_node();
  return root != nullptr ? Canonical(root) : std::string();
}

TEST(DeviceCommandGroup, DescriptionOfEachFamilyIsTheExpectedDocument) {
  for (const GroupCase& c : Groups()) {
    const auto group = c.make();
    const std::string expected =
        CanonicalDocument(ReadFile(std::string(DEVICE_DESCRIPTIONS_DIR) + "/" + c.family + ".xml"));
    ASSERT_FALSE(expected.empty()) << c.family;
    EXPECT_EQ(CanonicalDocument(Describe(*group)), expected) << c.family;
  }
}

// Reads the description of `group` back with the XML reader: per set its name and the names and ids of
// its commands in order.
struct DescribedSet {
  std::u16string name;
  std::vector<std::pair<std::u16string, std::u16string>> commands;  // name, id
};
std::vector<DescribedSet> ReadBack(const CDeviceCommandGroup& group) {
  const std::string text = Describe(group);
  CXmlReader reader;
  EXPECT_TRUE(reader.LoadFromMemory(text.c_str(), static_cast<int>(text.size())));
  EXPECT_TRUE(reader.GotoRootElement());
  CStdStr<WCHAR> value;
  EXPECT_TRUE(reader.GotoChild(u"CommandGroup"));
  EXPECT_TRUE(reader.ReadAttribute(u"Name", value));
  EXPECT_EQ(value, u"Standard");
  std::vector<DescribedSet> sets;
  for (int s = 0; reader.GotoChild(u"CommandSet", s); ++s) {
    DescribedSet set;
    reader.ReadAttribute(u"Name", value);
    set.name = value;
    for (int i = 0; reader.GotoChild(u"Command", i); ++i) {
      CStdStr<WCHAR> id;
      reader.ReadAttribute(u"Name", value);
      reader.ReadAttribute(u"CommandId", id);
      set.commands.emplace_back(value, id);
      reader.GotoParent();
    }
    sets.push_back(set);
    reader.GotoParent();
  }
  return sets;
}

TEST(DeviceCommandGroup, DescriptionsReadBackWithTheirSetsAndIds) {
  {
    // Vantra: one set with seven commands, "ReadObject" 0x40010 first.
    const auto sets = ReadBack(CCommandGroupStandard_DCS_Vantra());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, u"ObjectDictionary");
    ASSERT_EQ(sets[0].commands.size(), 7u);
    EXPECT_EQ(sets[0].commands[0].first, u"ReadObject");
    EXPECT_EQ(sets[0].commands[0].second, u"262160");
  }
  {
    // Lirak: seven of the eleven object dictionary commands held, the older 0x0A-0x0D not listed.
    CCommandGroupStandard_DCS_Lirak lirak;
    EXPECT_EQ(lirak.GetSets()[0]->GetCommands().size(), 11u);
    const auto sets = ReadBack(lirak);
    ASSERT_EQ(sets.size(), 4u);
    ASSERT_EQ(sets[0].commands.size(), 7u);
    const std::vector<std::u16string> listed = {
        u"ReadObject",   u"WriteObject",           u"InitiateSegmentedRead", u"SegmentRead", u"InitiateSegmentedWrite",
        u"SegmentWrite", u"AbortSegmentedTransfer"};
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(sets[0].commands[i].first, listed[i]);
    EXPECT_EQ(sets[2].name, u"CAN Commands");
  }
  {
    // Lirak3 shows the Lirak2 sets with the Lirak2 ids (0x20010 ...).
    const auto lirak3 = ReadBack(CCommandGroupStandard_DCS_Lirak3());
    const auto lirak2 = ReadBack(CCommandGroupStandard_DCS_Lirak2());
    ASSERT_EQ(lirak3.size(), 4u);
    EXPECT_EQ(lirak3[0].commands[0].second, u"131088");
    for (std::size_t s = 0; s < lirak3.size(); ++s) {
      EXPECT_EQ(lirak3[s].name, lirak2[s].name);
      EXPECT_EQ(lirak3[s].commands, lirak2[s].commands);
    }
  }
  {
    // Tovix: "SendLSSFrame" 0x10030 and "ReadLSSFrame" 0x10031 in "LayerSettingServices".
    const auto sets = ReadBack(CCommandGroupStandard_DCS_Tovix());
    ASSERT_EQ(sets.size(), 5u);
    EXPECT_EQ(sets[3].name, u"LayerSettingServices");
    const std::vector<std::pair<std::u16string, std::u16string>> lss = {{u"SendLSSFrame", u"65584"},
                                                                        {u"ReadLSSFrame", u"65585"}};
    EXPECT_EQ(sets[3].commands, lss);
    EXPECT_EQ(sets[4].name, u"DeviceControl");
  }
}

TEST(DeviceCommandGroup, SetsHoldTheirCommandsInCreationOrder) {
  const CCommandSetObjectDictionary_DCS_Lirak lirak;
  const std::vector<std::uint32_t> lirakHeld = {0x0C, 0x0A, 0x0D, 0x0B, 0x11, 0x10, 0x13, 0x12, 0x15, 0x14, 0x16};
  const CCommandSetGeneralGateway_DCS_Tovix2 tovix2;
  const std::vector<std::uint32_t> tovix2Held = {0x30021, 0x30020, 0x30022};
  const std::pair<const CDeviceCommandSet*, const std::vector<std::uint32_t>*> cases[] = {{&lirak, &lirakHeld},
                                                                                          {&tovix2, &tovix2Held}};
  for (const auto& [set, held] : cases) {
    std::vector<std::uint32_t> ids;
    for (const auto& command : set->GetCommands()) ids.push_back(command->GetCommandId());
    EXPECT_EQ(ids, *held) << std::string(set->GetName().begin(), set->GetName().end());
  }
}

class NullJournal : public CJournalManagerBase {
 public:
  int StopJournal(std::int32_t) override { return 0; }
  std::int32_t StartEventJournal(std::int32_t, IJournalEvents*) override { return 0; }
  std::int32_t StartFileJournal(std::int32_t, CStdStr<WCHAR>) override { return 0; }
  std::int32_t StartCallbackJournal(std::int32_t, JournalCallback) override { return 0; }
};

TEST(DeviceCommandGroup, JournalAndGatewayReachEveryCommandObject) {
  CGateway gateway;
  CGateway other;
  NullJournal journal;
  for (const GroupCase& c : Groups()) {
    const auto group = c.make();
    EXPECT_EQ(group->GetName(), u"Standard");
    std::vector<const CCommand_DCS*> commands;
    std::vector<std::size_t> held;
    for (const auto& set : group->GetSets()) {
      held.push_back(set->GetCommands().size());
      for (const auto& command : set->GetCommands()) commands.push_back(command.get());
    }
    EXPECT_EQ(held, c.heldPerSet) << c.family;
    const auto all = [&](auto predicate) { return std::all_of(commands.begin(), commands.end(), predicate); };

    EXPECT_TRUE(group->SetGateway(&gateway));
    group->SetJournal(&journal);
    EXPECT_TRUE(all([&](const CCommand_DCS* command) {
      return command->GetGateway() == &gateway && command->GetJournalManager() == &journal;
    })) << c.family;
    // The last gateway wins; resetting the journal leaves the gateway.
    EXPECT_TRUE(group->SetGateway(&other));
    group->ResetJournal();
    EXPECT_TRUE(all([&](const CCommand_DCS* command) {
      return command->GetGateway() == &other && command->GetJournalManager() == nullptr;
    })) << c.family;
  }
}

TEST(DeviceCommandGroup, WritingNeedsParentAndDocument) {
  CCommandGroupStandard_DCS_Tovix group;
  CXXMLFile document;
  EXPECT_FALSE(group.WriteDescription(nullptr, &document));
  EXPECT_FALSE(group.WriteDescription(document.GetRoot(), nullptr));
  EXPECT_FALSE(group.GetSets()[0]->WriteDescription(nullptr, &document));
  EXPECT_FALSE(group.GetSets()[0]->WriteDescription(document.GetRoot(), nullptr));
  EXPECT_TRUE(document.GetRoot()->empty());
}

}  // namespace
