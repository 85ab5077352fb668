// The SERVO catalog, the shared sets and the data recorder set against listings written down apart from
// the code, read back from the catalog XML; the gateway every catalog command runs through; the SERVO,
// data recorder and DRIVE 2 definitions by id.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/CommandGroup_VCS.h"
#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/VirtualDevices.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using korvel::testing::Narrow;

namespace {

std::vector<CXXMLFile::CElement*> Elements(CXXMLFile::CElement* parent) {
  std::vector<CXXMLFile::CElement*> elements;
  for (CXXMLFile::CElementPart* part : *parent) {
    if (part->m_nKind == 0) elements.push_back(static_cast<CXXMLFile::CElement*>(part));
  }
  return elements;
}

// " name:code" per "Parameter" or "ReturnParameter" element of a command record; a value that is not zero
// or empty is marked.
std::string Describe(CXXMLFile::CElement* command, const char* kind) {
  static const std::map<std::string, int> codes{{"Bool", 1},   {"BOOL", 1},   {"UInt8", 5},
                                                {"UInt16", 6}, {"UInt32", 7}, {"Void", 10}};
  std::string text;
  for (CXXMLFile::CElement* info : Elements(command)) {
    for (CXXMLFile::CElement* parameter : Elements(info)) {
      if (Narrow(parameter->m_sText) != kind) continue;
      const std::string type = Narrow(parameter->m_Attributes[u"Type"]);
      const auto code = codes.find(type);
      text += " " + Narrow(parameter->m_Attributes[u"Name"]) + ":" +
              (code != codes.end() ? std::to_string(code->second) : type);
      const std::string value = Narrow(parameter->m_Attributes[u"Value"]);
      const bool zero = value.empty() || value == "False" || value == "false" ||
                        value.find_first_not_of("0", value.rfind('x') + 1) == std::string::npos;
      if (!zero) text += "=" + value;
    }
  }
  return text;
}

// The listing of "CommandSet" elements.
std::string ListSets(const std::vector<CXXMLFile::CElement*>& sets) {
  std::ostringstream listing;
  for (CXXMLFile::CElement* set : sets) {
    EXPECT_EQ(Narrow(set->m_sText), "CommandSet");
    listing << "set " << Narrow(set->m_Attributes[u"Name"]) << "\n";
    for (CXXMLFile::CElement* command : Elements(set)) {
      EXPECT_EQ(Narrow(command->m_sText), "Command");
      EXPECT_EQ(Narrow(command->m_Attributes[u"Layer"]), "Application Layer");
      listing << "0x" << std::hex << std::stoul(Narrow(command->m_Attributes[u"CommandId"])) << std::dec << " "
              << Narrow(command->m_Attributes[u"Name"]) << " |" << Describe(command, "Parameter") << " |"
              << Describe(command, "ReturnParameter") << "\n";
    }
  }
  return listing.str();
}

// The listing file without its comments, each line's spaces as the listing writes them.
std::string Expected(const char* file) {
  std::ifstream in(std::string(CATALOG_DATA) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::string line;
  std::string text;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // "| |" and "|" at the end come back as "| |": normalise the separators.
    std::string normal;
    std::istringstream words(line);
    std::string word;
    bool first = true;
    while (words >> word) {
      normal += (first ? "" : " ") + word;
      first = false;
    }
    text += normal + "\n";
  }
  return text;
}

std::string Normalise(const std::string& listing) {
  std::istringstream lines(listing);
  std::string line;
  std::string text;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    std::string normal;
    while (words >> word) normal += (normal.empty() ? "" : " ") + word;
    text += normal + "\n";
  }
  return text;
}

class CountingGateway : public CGateway {
 public:
  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) override {
    ids.push_back(command->GetCommandId());
    return true;
  }
  std::vector<std::uint32_t> ids;
};

std::vector<CCommand_VCS*> AllCommands(const CCommandGroupStandard_VCS& group) {
  std::vector<CCommand_VCS*> commands;
  for (const auto& set : group.GetSets()) {
    for (const auto& command : set->GetCommands()) commands.push_back(command.get());
  }
  return commands;
}

TEST(ServoCatalog, TheKindsCatalogMatchesTheListing) {
  InstallVirtualDeviceGateways();
  CVirtualDeviceBase* made = nullptr;
  ASSERT_TRUE(CreateVirtualDevice(u"SERVO", &made));
  std::unique_ptr<CVirtualDeviceBase> servo(made);
  CStdStr<WCHAR> info;
  ASSERT_TRUE(servo->GetCommandInfo(&info));
  CXXMLFile document;
  ASSERT_TRUE(document.Parse(info));
  const auto tops = Elements(document.GetRoot());
  ASSERT_EQ(tops.size(), 1u);
  const auto groups = Elements(tops[0]);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(Narrow(groups[0]->m_sText), "CommandGroup");
  EXPECT_EQ(Narrow(groups[0]->m_Attributes[u"Name"]), "Standard");
  const std::string listing = ListSets(Elements(groups[0]));
  EXPECT_EQ(Normalise(listing), Expected("servo.txt"));
  EXPECT_EQ(listing.find("GotoSafeState"), std::string::npos);
}

TEST(ServoCatalog, SharedSetsListWhatTheirCatalogsShow) {
  const CCommandSetObjectDictionary_VCS_CanOpen objectDictionary;
  const CCommandSetGeneralGateway_VCS_CanOpen canCommands;
  const CCommandSetLayerSettingServices_VCS_CanOpen layerSettingServices;
  const CCommandSetErrorHandling_VCS_Common errorHandling;
  const CCommandSetVersion_VCS_Common version;
  CXXMLFile document;
  CXXMLFile::CElement* root = document.GetRoot()->AddChildElement();
  for (const CCommandSetBase_VCS* set : std::initializer_list<const CCommandSetBase_VCS*>{
           &objectDictionary, &canCommands, &layerSettingServices, &errorHandling, &version}) {
    ASSERT_TRUE(set->WriteCatalog(root, &document));
  }
  EXPECT_EQ(Normalise(ListSets(Elements(root))), Expected("shared_sets.txt"));
  // Held though not listed, and executable through the gateway like the rest.
  EXPECT_EQ(canCommands.GetCommands().size(), 4u);
  EXPECT_EQ(layerSettingServices.GetCommands().size(), 2u);
  ASSERT_EQ(errorHandling.GetCommands().size(), 5u);
  CCommand_VCS& gotoSafeState = *errorHandling.GetCommands()[4];
  EXPECT_EQ(Narrow(gotoSafeState.GetName()), "GotoSafeState");
  CountingGateway gateway;
  gotoSafeState.SetGateway(&gateway);
  EXPECT_EQ(gotoSafeState.Execute(nullptr, nullptr, 0), 1);
  EXPECT_EQ(gateway.ids, std::vector<std::uint32_t>{0x14});
}

TEST(ServoCatalog, ReadLssFrameStartsAtZeroInItsSetAndAtTenById) {
  // The set's copy: its first value zeroed; the command built by id: 10 ms.
  const CCommandSetLayerSettingServices_VCS_CanOpen set;
  CCommand_VCS& inSet = *set.GetCommands()[0];
  ASSERT_EQ(Narrow(inSet.GetName()), "ReadLSSFrame");
  CCommand_VCS_CanOpen byId;
  ASSERT_TRUE(byId.InitLayerSettingServicesCommand(kVcsReadLSSFrame));
  for (const auto& [command, expected] : {std::pair<CCommandRoot*, std::uint16_t>{&inSet, 0}, {&byId, 10}}) {
    std::uint16_t timeout = 0xFFFF;
    ASSERT_TRUE(command->GetParameterInfo()->GetParameterData(0, &timeout, sizeof timeout));
    EXPECT_EQ(timeout, expected);
  }
}

TEST(ServoCatalog, EveryGroupHandsTheGatewayToEveryCommand) {
  std::vector<std::unique_ptr<CCommandGroupStandard_VCS>> groups;
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Servo>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Drive>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Drive2>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Drive3>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Drive4>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Controller>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Axis>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Plc>());
  groups.push_back(std::make_unique<CCommandGroupStandard_VCS_Plc2>());
  for (const auto& group : groups) {
    const CCommandGroupStandard_VCS& kind = *group;
    SCOPED_TRACE(typeid(kind).name());
    CountingGateway gateway;
    // No set stops the hand-over early: a later set never keeps a gateway that was replaced.
    ASSERT_TRUE(group->SetGateway(&gateway));
    const auto commands = AllCommands(*group);
    for (CCommand_VCS* command : commands) EXPECT_EQ(command->GetGateway(), &gateway);
    ASSERT_TRUE(group->SetGateway(nullptr));
    for (CCommand_VCS* command : commands) EXPECT_EQ(command->GetGateway(), nullptr);
  }
}

TEST(ServoCatalog, ServoCommandsRunThroughTheAttachedGatewayOnly) {
  CCommandGroupStandard_VCS_Servo group;
  const auto commands = AllCommands(group);
  ASSERT_EQ(commands.size(), 20u);
  for (CCommand_VCS* command : commands) EXPECT_EQ(command->Execute(nullptr, nullptr, 0), 0) << "no gateway";
  CountingGateway gateway;
  ASSERT_TRUE(group.SetGateway(&gateway));
  std::vector<std::uint32_t> expected;
  for (CCommand_VCS* command : commands) {
    EXPECT_EQ(command->Execute(nullptr, nullptr, 0), 1);
    expected.push_back(command->GetCommandId());
  }
  EXPECT_EQ(gateway.ids, expected);
}

TEST(ServoCatalog, ServoDefinitionsAreItsOwn) {
  const struct {
    std::uint32_t id;
    bool known;
    const char* name;
  } rows[] = {
      {0x10001, true, "GetObject"},
      {0x10003, true, "SaveParameters"},
      {0x10004, true, "RestoreDefaultParameters"},
      {0x10005, true, "RestoreFactoryDefaultParameters"},
      {0x10006, false, "GetObject"},
      {0x10000, false, "GetObject"},
      {0x200171, false, "GetObject"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    CCommand_VCS_Servo command;
    ASSERT_TRUE(command.InitObjectDictionaryCommand(0x10001));
    EXPECT_EQ(command.InitObjectDictionaryCommand(row.id), row.known);
    EXPECT_EQ(Narrow(command.GetName()), row.name);
    EXPECT_EQ(command.GetCommandId(), row.known ? row.id : 0x10001u) << "a refused id leaves the command as it was";
  }
  // The CANopen sets mean something else by the same id.
  CCommand_VCS_CanOpen canOpen;
  ASSERT_TRUE(canOpen.InitObjectDictionaryCommand(0x10003));
  EXPECT_EQ(Narrow(canOpen.GetName()), "Restore");
  CCommand_VCS_Servo state;
  EXPECT_TRUE(state.InitStateMachineCommand(0x200178));
  EXPECT_FALSE(state.InitStateMachineCommand(0x200179));
  EXPECT_FALSE(state.InitStateMachineCommand(0x200170));
}

TEST(DataRecorderCatalog, SetAndDefinitionsMatchTheListing) {
  CXXMLFile document;
  CXXMLFile::CElement* root = document.GetRoot()->AddChildElement();
  const CCommandSetDataRecording_VCS_DataRecorder set;
  ASSERT_TRUE(set.WriteCatalog(root, &document));
  // Every definition by id, as a set of its own.
  CXXMLFile::CElement* definitions = root->AddChildElement();
  definitions->m_sText = u"CommandSet";
  definitions->SetAttribute(u"Name", u"definitions");
  for (std::uint32_t id = 0x1FFFF; id <= 0x20031; ++id) {
    CCommand_VCS_DataRecorder command;
    command.Reset();
    if (command.DefineCommand(id)) {
      ASSERT_NE(command.WriteJournalXml(definitions, &document, false), nullptr);
    } else {
      EXPECT_TRUE(command.GetName().empty()) << std::hex << id;
      EXPECT_EQ(command.GetCommandId(), 0u);
    }
  }
  EXPECT_EQ(Normalise(ListSets(Elements(root))), Expected("data_recorder.txt"));

  CountingGateway gateway;
  CCommandSetDataRecording_VCS_DataRecorder attached;
  ASSERT_TRUE(attached.SetGateway(&gateway));
  ASSERT_EQ(attached.GetCommands().size(), 13u);
  for (const auto& command : attached.GetCommands()) EXPECT_EQ(command->GetGateway(), &gateway);
}

TEST(DataRecorderCatalog, ASecondDefinitionReplacesTheFirst) {
  CCommand_VCS_DataRecorder command;
  ASSERT_TRUE(command.DefineCommand(kVcsReadDataBuffer));
  ASSERT_TRUE(command.DefineCommand(kVcsSetRecorderParameter));
  EXPECT_EQ(Narrow(command.GetName()), "SetRecorderParameter");
  EXPECT_EQ(command.GetParameterInfo()->GetParameters().size(), 2u);
  EXPECT_TRUE(command.GetParameterInfo()->GetReturnParameters().empty());
  EXPECT_FALSE(command.DefineCommand(0x20006));
  EXPECT_EQ(command.GetCommandId(), kVcsSetRecorderParameter) << "a refused id leaves the command as it was";
}

// " name:type[:hidden]=bytes" per parameter, the starting bytes in hexadecimal as stored.
template <class List>
std::string DescribeValues(const List& list) {
  std::string text;
  for (const auto* p : list) {
    text += " " + Narrow(p->GetName()) + ":" + std::to_string(p->GetType()) +
            (p->IsVisible() || p->IsEditable() ? "" : ":hidden") + "=";
    char hex[3];
    for (std::uint32_t i = 0; i < p->GetValueLength(); ++i) {
      std::snprintf(hex, sizeof hex, "%02X", p->GetValue()[i]);
      text += hex;
    }
  }
  return text;
}

TEST(Drive2Definitions, EveryIdMatchesTheListingAndNoOtherIsKnown) {
  std::ostringstream listing;
  int known = 0;
  for (std::uint32_t id = 0x1FFFF0; id <= 0x200230; ++id) {
    CCommand_VCS_Drive2 command;
    if (!command.DefineCommand(id)) {
      ASSERT_TRUE(command.GetName().empty()) << std::hex << id;
      ASSERT_EQ(command.GetCommandId(), 0u);
      ASSERT_EQ(command.GetLayerCode(), kLayerVirtualDevice);
      ASSERT_TRUE(command.GetParameterInfo()->GetParameters().empty());
      continue;
    }
    ++known;
    const CParameterInfo* info = command.GetParameterInfo();
    for (const CReturnParameter* p : info->GetReturnParameters()) EXPECT_FALSE(p->IsEditable()) << std::hex << id;
    listing << "0x" << std::hex << std::uppercase << id << std::dec << " " << Narrow(command.GetName()) << " |"
            << DescribeValues(info->GetParameters()) << " |" << DescribeValues(info->GetReturnParameters()) << "\n";
  }
  EXPECT_EQ(known, 126);
  EXPECT_EQ(Normalise(listing.str()), Expected("drive2_definitions.txt"));
}

TEST(Drive2Definitions, ASecondDefinitionReplacesTheFirstAndFamiliesKeepToTheirIds) {
  CCommand_VCS_Drive2 command;
  CountingGateway gateway;
  ASSERT_TRUE(command.DefineCommand(0x200062));
  command.SetGateway(&gateway);
  ASSERT_TRUE(command.DefineCommand(0x200046));
  EXPECT_EQ(Narrow(command.GetName()), "SetEncoderParameter");
  EXPECT_EQ(command.GetParameterInfo()->GetParameters().size(), 1u);
  EXPECT_EQ(command.GetGateway(), nullptr) << "the definition starts from a reset command";
  EXPECT_FALSE(command.DefineCommand(0x200006));
  EXPECT_TRUE(command.GetName().empty());

  // An initialiser refuses the ids of other families and leaves the command as it was.
  ASSERT_TRUE(command.InitConfigurationSensorCommand(0x200040));
  EXPECT_FALSE(command.InitVersionCommand(0x200040));
  EXPECT_FALSE(command.InitConfigurationCommand(0x200030));
  EXPECT_EQ(command.GetCommandId(), 0x200040u);
  EXPECT_EQ(command.GetParameterInfo()->GetParameters().size(), 2u);
  EXPECT_TRUE(command.InitStepDirectionModeCommand(0x200161));
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty());
  EXPECT_EQ(command.GetParameterInfo()->GetReturnParameters().size(), 5u);
}

}  // namespace
