// The catalogs of DRIVE 2, the drive-like kinds and the PLC kinds against a listing written down apart from
// the code, read back from the catalog XML with nested sets; the gateway and journal reaching every command,
// nested and standalone copies alike; the DRIVE 2 gateway factory.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/framework/core/JournalManagerBase.h"
#include "comm/virtual/CommandGroup_VCS.h"
#include "comm/virtual/Drive2Catalog.h"
#include "comm/virtual/VirtualDevices.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/gateway_harness/KindOnTerminal.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

// The group's catalog as the listing file writes it.
std::string Listing(const CCommandGroupStandard_VCS& group) {
  CXXMLFile document;
  CXXMLFile::CElement* root = document.GetRoot()->AddChildElement();
  root->m_sText = u"CommandInfo";
  EXPECT_TRUE(group.WriteCatalog(root, &document));
  std::ostringstream listing;
  const auto groups = Elements(root);
  EXPECT_EQ(groups.size(), 1u);
  if (groups.empty()) return "";
  EXPECT_EQ(Narrow(groups[0]->m_sText), "CommandGroup");
  EXPECT_EQ(Narrow(groups[0]->m_Attributes[u"Name"]), "Standard");
  for (CXXMLFile::CElement* set : Elements(groups[0])) ListSet(set, listing);
  return listing.str();
}

// The sections of the listing file by their "group" line.
std::vector<std::pair<std::string, std::string>> Expected() {
  std::ifstream in(std::string(CATALOG_DATA) + "/drive_kinds.txt");
  EXPECT_TRUE(in.good());
  std::vector<std::pair<std::string, std::string>> sections;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("group ", 0) == 0) {
      sections.emplace_back(line.substr(6), "");
    } else if (!sections.empty()) {
      sections.back().second += line + "\n";
    }
  }
  return sections;
}

void Collect(const CCommandSetBase_VCS& set, std::vector<CCommand_VCS*>* commands) {
  for (const auto& command : set.GetCommands()) commands->push_back(command.get());
  for (const auto& nested : set.GetSubSets()) Collect(*nested, commands);
}

std::vector<CCommand_VCS*> EveryCommand(const CCommandGroupStandard_VCS& group) {
  std::vector<CCommand_VCS*> commands;
  for (const auto& set : group.GetSets()) Collect(*set, &commands);
  return commands;
}

class NoJournal : public CJournalManagerBase {
 public:
  int StopJournal(std::int32_t) override { return 1; }
  std::int32_t StartEventJournal(std::int32_t, IJournalEvents*) override { return 1; }
  std::int32_t StartFileJournal(std::int32_t, CStdStr<WCHAR>) override { return 1; }
  std::int32_t StartCallbackJournal(std::int32_t, JournalCallback) override { return 1; }
};

struct Kind {
  const char* section;
  std::unique_ptr<CCommandGroupStandard_VCS> (*make)();
};

template <class Group>
std::unique_ptr<CCommandGroupStandard_VCS> Make() {
  return std::make_unique<Group>();
}

const Kind kKinds[] = {
    {"DRIVE 2", &Make<CCommandGroupStandard_VCS_Drive2>},
    {"DRIVE 3, DRIVE 4, CONTROLLER, AXIS", &Make<CCommandGroupStandard_VCS_Drive3>},
    {"DRIVE 3, DRIVE 4, CONTROLLER, AXIS", &Make<CCommandGroupStandard_VCS_Drive4>},
    {"DRIVE 3, DRIVE 4, CONTROLLER, AXIS", &Make<CCommandGroupStandard_VCS_Controller>},
    {"DRIVE 3, DRIVE 4, CONTROLLER, AXIS", &Make<CCommandGroupStandard_VCS_Axis>},
    {"PLC, PLC 2", &Make<CCommandGroupStandard_VCS_Plc>},
    {"PLC, PLC 2", &Make<CCommandGroupStandard_VCS_Plc2>},
};

TEST(DriveKindsCatalog, EveryGroupListsItsSetsAsWrittenDown) {
  const auto sections = Expected();
  ASSERT_EQ(sections.size(), 3u);
  for (const Kind& kind : kKinds) {
    const auto group = kind.make();
    const CCommandGroupStandard_VCS& held = *group;
    SCOPED_TRACE(typeid(held).name());
    std::string expected;
    for (const auto& [name, text] : sections) {
      if (name == kind.section) expected = text;
    }
    const std::string listing = Listing(*group);
    EXPECT_EQ(listing, expected);
    EXPECT_EQ(listing.find("0x200221"), std::string::npos) << "commands outside every set stay unlisted";
    EXPECT_EQ(listing.find("LayerSettingServices"), std::string::npos);
  }
}

TEST(DriveKindsCatalog, GatewayAndJournalReachNestedAndStandaloneCopies) {
  for (const Kind& kind : kKinds) {
    const auto group = kind.make();
    const CCommandGroupStandard_VCS& held = *group;
    SCOPED_TRACE(typeid(held).name());
    const auto commands = EveryCommand(*group);
    CGateway gateway;
    NoJournal journal;
    ASSERT_TRUE(group->SetGateway(&gateway));
    group->SetJournalManager(&journal);
    std::size_t motorCopies = 0;
    for (CCommand_VCS* command : commands) {
      EXPECT_EQ(command->GetGateway(), &gateway) << Narrow(command->GetName());
      EXPECT_EQ(command->GetJournalManager(), &journal) << Narrow(command->GetName());
      if (command->GetCommandId() == 0x200030) ++motorCopies;  // GetMotorParameter
    }
    const bool drive = std::string(kind.section).find("DRIVE") != std::string::npos;
    EXPECT_EQ(motorCopies, drive ? 2u : 0u) << "the standalone and the nested motor set";
    group->ResetJournalManager();
    for (CCommand_VCS* command : commands) EXPECT_EQ(command->GetJournalManager(), nullptr);
  }
}

TEST(DriveKindsCatalog, WritingNeedsAParentAndADocument) {
  CCommandGroupStandard_VCS_Drive2 group;
  CXXMLFile document;
  CXXMLFile::CElement* root = document.GetRoot()->AddChildElement();
  EXPECT_FALSE(group.WriteCatalog(nullptr, &document));
  EXPECT_FALSE(group.WriteCatalog(root, nullptr));
  EXPECT_TRUE(Elements(root).empty());
}

TEST(DriveKindsCatalog, Drive2FactoryMatchesNamesInAnyCaseAndLeavesRefusalsAlone) {
  InstallVirtualDeviceGateways();
  for (const char16_t* name : {u"lirak2", u"Lirak", u"LIRAK2"}) {
    CGateway* gateway = nullptr;
    ASSERT_TRUE(CreateDrive2Gateway(name, &gateway)) << Narrow(name);
    EXPECT_NE(gateway, nullptr);
    delete gateway;
  }
  CGateway sentinel;
  for (const char16_t* name : {u"LIRAK P", u"LIRAK3", u""}) {
    CGateway* gateway = &sentinel;
    EXPECT_FALSE(CreateDrive2Gateway(name, &gateway)) << Narrow(name);
    EXPECT_EQ(gateway, &sentinel);
  }
}

}  // namespace
