// The virtual commands' definitions as a table, the command sets and groups of the kinds, and the kinds
// themselves: names in any letter case, the devices each accepts, the gateway each makes, and the copies
// an open handle holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/JournalManager.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/CommandGroup_VCS.h"
#include "comm/virtual/VirtualDevices.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using korvel::testing::Narrow;

namespace {

// "name:type:width=value" per parameter, value as the little-endian number, "" for an empty buffer.
std::string Describe(const std::list<CParameter*>& list) {
  std::string text;
  for (const CParameter* p : list) {
    std::uint64_t value = 0;
    for (std::uint32_t i = p->GetValueLength(); i-- > 0;) value = (value << 8) | p->GetValue()[i];
    text += Narrow(p->GetName()) + ":" + std::to_string(p->GetType()) + ":" + std::to_string(p->GetValueLength()) +
            "=" + (p->GetType() == kTypeOctets ? "" : std::to_string(value)) + " ";
  }
  return text;
}
std::string Describe(const std::list<CReturnParameter*>& list) {
  std::list<CParameter*> asParameters;
  for (CReturnParameter* p : list) asParameters.push_back(reinterpret_cast<CParameter*>(p));
  return Describe(asParameters);
}

enum class Group { ObjectDictionary, GeneralGateway, LayerSettingServices, Version };

bool Define(CCommandRoot& command, Group group, std::uint32_t id) {
  switch (group) {
    case Group::ObjectDictionary: return static_cast<CCommand_VCS_CanOpen&>(command).InitObjectDictionaryCommand(id);
    case Group::GeneralGateway: return static_cast<CCommand_VCS_CanOpen&>(command).InitGeneralGatewayCommand(id);
    case Group::LayerSettingServices:
      return static_cast<CCommand_VCS_CanOpen&>(command).InitLayerSettingServicesCommand(id);
    case Group::Version: return static_cast<CCommand_VCS_Common&>(command).InitVersionCommand(id);
  }
  return false;
}

std::unique_ptr<CCommandRoot> Fresh(Group group) {
  std::unique_ptr<CCommandRoot> command;
  if (group == Group::Version) {
    command = std::make_unique<CCommand_VCS_Common>();
  } else {
    command = std::make_unique<CCommand_VCS_CanOpen>();
  }
  command->Reset();
  command->SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  return command;
}

TEST(VirtualCommandDefinitions, EveryIdGetsItsNameTypesWidthsAndStartingValues) {
  struct Row {
    Group group;
    std::uint32_t id;
    const char* name;
    const char* parameters;
    const char* returns;
  };
  const Row rows[] = {
      {Group::ObjectDictionary, 0x10001, "GetObject", "objectIndex:6:2=0 objectSubIndex:5:1=0 nbOfBytesToRead:7:4=0 ",
       "data:10:0= nbOfBytesRead:7:4=0 "},
      {Group::ObjectDictionary, 0x10002, "SetObject",
       "objectIndex:6:2=0 objectSubIndex:5:1=0 data:10:0= nbOfBytesToWrite:7:4=0 ", "nbOfBytesWritten:7:4=0 "},
      {Group::ObjectDictionary, 0x10003, "Restore", "", ""},
      {Group::ObjectDictionary, 0x10004, "Store", "", ""},
      {Group::ObjectDictionary, 0x10005, "RestoreFactory", "", ""},
      {Group::GeneralGateway, 0x10010, "RequestCANFrame", "cobId:6:2=0 length:6:2=0 ", "data:10:0= "},
      {Group::GeneralGateway, 0x10011, "SendCANFrame", "cobId:6:2=0 length:6:2=0 data:10:0= ", ""},
      {Group::GeneralGateway, 0x10012, "ReadCANFrame", "cobId:6:2=0 length:6:2=0 timeout:7:4=0 ", "data:10:0= "},
      {Group::GeneralGateway, 0x10013, "SendNMTService", "nodeIdentifier:6:2=0 commandSpecifier:6:2=0 ", ""},
      {Group::LayerSettingServices, 0x10020, "SendLSSFrame", "data:10:0= ", "errorCode:7:4=0 "},
      {Group::LayerSettingServices, 0x10021, "ReadLSSFrame", "timeout:6:2=10 ", "errorCode:7:4=0 data:10:0= "},
      {Group::Version, 0x21, "GetVersion", "",
       "hardwareVersion:6:2=0 softwareVersion:6:2=0 applicationNumber:6:2=0 applicationVersion:6:2=0 "},
      {Group::Version, 0x22, "GetDeviceType", "", "deviceType:7:4=0 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto command = Fresh(row.group);
    ASSERT_TRUE(Define(*command, row.group, row.id));
    EXPECT_EQ(Narrow(command->GetName()), row.name);
    EXPECT_EQ(command->GetCommandId(), row.id);
    EXPECT_EQ(command->GetLayerCode(), kLayerVirtualDevice);
    EXPECT_EQ(Describe(command->GetParameterInfo()->GetParameters()), row.parameters);
    EXPECT_EQ(Describe(command->GetParameterInfo()->GetReturnParameters()), row.returns);
    EXPECT_EQ(Narrow(command->GetLayerName()), "Application Layer");
  }
}

TEST(VirtualCommandDefinitions, AnIdOfAnotherGroupLeavesTheCommandAsItWas) {
  const std::pair<Group, std::uint32_t> foreign[] = {{Group::ObjectDictionary, 0x10010},
                                                     {Group::GeneralGateway, 0x10001},
                                                     {Group::LayerSettingServices, 0x22},
                                                     {Group::Version, 0x10021}};
  for (const auto& [group, id] : foreign) {
    auto command = Fresh(group);
    ASSERT_TRUE(Define(*command, group == Group::Version ? Group::Version : Group::ObjectDictionary,
                       group == Group::Version ? 0x21 : 0x10001));
    EXPECT_FALSE(Define(*command, group, id)) << std::hex << id;
    EXPECT_EQ(command->GetCommandId(), group == Group::Version ? 0x21u : 0x10001u);
    EXPECT_EQ(command->GetParameterInfo()->GetReturnParameters().size(), group == Group::Version ? 4u : 2u);
  }
}

TEST(VirtualCommandDefinitions, TheJournalRecordNamesTheApplicationLayer) {
  auto command = Fresh(Group::ObjectDictionary);
  ASSERT_TRUE(Define(*command, Group::ObjectDictionary, kVcsSetObject));
  CXXMLFile document;
  ASSERT_NE(command->WriteJournalXml(document.GetRoot(), &document, false), nullptr);
  CStdStr<WCHAR> text;
  ASSERT_TRUE(document.Write(&text));
  const std::string xml = Narrow(text);
  EXPECT_NE(xml.find("Application Layer"), std::string::npos) << xml;
  for (const char* type : {"UInt8", "UInt16", "UInt32", "Void"}) EXPECT_NE(xml.find(type), std::string::npos) << type;
}

std::vector<CXXMLFile::CElement*> Elements(CXXMLFile::CElement* parent) {
  std::vector<CXXMLFile::CElement*> elements;
  for (CXXMLFile::CElementPart* part : *parent) {
    if (part->m_nKind == 0) elements.push_back(static_cast<CXXMLFile::CElement*>(part));
  }
  return elements;
}

std::vector<std::string> SetNames(const CCommandGroupStandard_VCS& group) {
  std::vector<std::string> names;
  for (const auto& set : group.GetSets()) names.push_back(Narrow(set->GetName()));
  return names;
}

TEST(VirtualCommandCatalog, SetsCreateTheirCommandsInOrderAndKindsHoldTheirSets) {
  const CCommandSetObjectDictionary_VCS_CanOpen objectDictionary;
  const CCommandSetGeneralGateway_VCS_CanOpen generalGateway;
  const CCommandSetLayerSettingServices_VCS_CanOpen layerSettingServices;
  const CCommandSetVersion_VCS_Common version;
  const std::pair<const CCommandSetBase_VCS*, std::vector<std::string>> sets[] = {
      {&objectDictionary, {"GetObject", "SetObject", "Store", "Restore"}},
      {&generalGateway, {"ReadCANFrame", "RequestCANFrame", "SendCANFrame", "SendNMTService"}},
      {&layerSettingServices, {"ReadLSSFrame", "SendLSSFrame"}},
      {&version, {"GetVersion", "GetDeviceType"}},
  };
  for (const auto& [set, expected] : sets) {
    std::vector<std::string> names;
    for (const auto& command : set->GetCommands()) names.push_back(Narrow(command->GetName()));
    EXPECT_EQ(names, expected);
  }
  EXPECT_NE(dynamic_cast<CCommand_VCS_Common*>(CCommandSetVersion_VCS_Common().GetCommands()[0].get()), nullptr);

  EXPECT_EQ(SetNames(CCommandGroupStandard_VCS_Drive()),
            (std::vector<std::string>{"Configuration", "Motor", "Sensor", "CurrentMode", "HomingMode",
                                      "Input and Outputs", "MotionInfo", "PositionMode", "ProfilePositionMode",
                                      "ProfileVelocityMode", "StateMachine", "VelocityMode", "ObjectDictionary",
                                      "CAN Commands", "LayerSettingServices", "ErrorHandling", "Version"}));
  EXPECT_EQ(SetNames(CCommandGroupStandard_VCS_Plc2()),
            (std::vector<std::string>{"CAN Commands", "LayerSettingServices", "ObjectDictionary", "ErrorHandling",
                                      "Version"}));
  const std::vector<std::string> driveLike{"Configuration",
                                           "Motor",
                                           "Sensor",
                                           "HomingMode",
                                           "Input and Outputs",
                                           "MotionInfo",
                                           "ProfilePositionMode",
                                           "InterpolatedPositionMode",
                                           "ProfileVelocityMode",
                                           "StateMachine",
                                           "ObjectDictionary",
                                           "ErrorHandling",
                                           "Version",
                                           "DataRecording"};
  EXPECT_EQ(SetNames(CCommandGroupStandard_VCS_Axis()), driveLike);
  EXPECT_EQ(SetNames(CCommandGroupStandard_VCS_Drive4()), driveLike);
  EXPECT_EQ(SetNames(CCommandGroupStandard_VCS_Servo()),
            (std::vector<std::string>{"StateMachine", "ObjectDictionary", "ErrorHandling", "Version"}));
}

// ---------------------------------------------------------------------------------------------------------
// Kinds

class VirtualKinds : public ::testing::Test {
 protected:
  void SetUp() override { InstallVirtualDeviceGateways(); }

  static std::unique_ptr<CVirtualDeviceBase> Make(const char16_t* name) {
    CVirtualDeviceBase* made = nullptr;
    if (!CreateVirtualDevice(name, &made)) return nullptr;
    return std::unique_ptr<CVirtualDeviceBase>(made);
  }
  static std::string NameOf(const CVirtualDeviceBase& device) {
    CStdStr<WCHAR> name;
    device.GetName(&name);
    return Narrow(name);
  }
  static std::string IdentityOf(CGateway* gateway) {
    std::int32_t layer = 0;
    CStdStr<WCHAR> className;
    CStdStr<WCHAR> command;
    if (gateway == nullptr || !gateway->GetErrorHandling()->GetIdentity(&layer, &className, &command)) return "";
    return std::to_string(layer) + " " + Narrow(className);
  }
};

TEST_F(VirtualKinds, NamesInAnyLetterCaseMakeTheirKind) {
  const std::pair<const char16_t*, const char*> names[] = {
      {u"drive", "DRIVE"},           {u"Drive 2", "DRIVE 2"}, {u"DRIVE 3", "DRIVE 3"}, {u"drive 4", "DRIVE 4"},
      {u"Controller", "CONTROLLER"}, {u"axis", "AXIS"},       {u"pLc", "PLC"},         {u"plc 2", "PLC 2"},
      {u"servo", "SERVO"},           {u"DRIVE2", nullptr},    {u"SERVO ", nullptr},    {u"", nullptr},
  };
  for (const auto& [given, kind] : names) {
    SCOPED_TRACE(Narrow(given));
    CVirtualDeviceBase* untouched = reinterpret_cast<CVirtualDeviceBase*>(0x1);
    const bool made = CreateVirtualDevice(given, &untouched);
    std::unique_ptr<CVirtualDeviceBase> device(made ? untouched : nullptr);
    ASSERT_EQ(made, kind != nullptr);
    if (kind == nullptr) {
      EXPECT_EQ(untouched, reinterpret_cast<CVirtualDeviceBase*>(0x1));
      continue;
    }
    EXPECT_EQ(NameOf(*device), kind);
    int layer = 0;
    CStdStr<WCHAR> producer;
    CStdStr<WCHAR> command;
    ASSERT_TRUE(device->GetErrorHandling()->GetIdentity(&layer, &producer, &command));
    EXPECT_EQ(layer, 4);
    EXPECT_EQ(Narrow(producer), kind);
  }
}

TEST_F(VirtualKinds, EachKindMakesTheGatewayOfItsDevicesAndNoOther) {
  struct Row {
    const char16_t* kind;
    const char16_t* device;
    const char* gateway;  // null: refused
    bool axisId;
  };
  const Row rows[] = {
      {u"DRIVE", u"lirak", "4 GatewayDriveToLirak", false},
      {u"DRIVE", u"LIRAK P", "4 GatewayDriveToTovix", false},
      {u"DRIVE", u"LIRAK2", nullptr, false},
      {u"DRIVE 2", u"LIRAK", "4 GatewayDrive2ToLirak", false},
      {u"DRIVE 2", u"Lirak2", "4 GatewayDrive2ToLirak2", false},
      {u"DRIVE 3", u"LIRAK3", "4 GatewayDrive3ToLirak3", false},
      {u"DRIVE 4", u"BRONTAL", "4 GatewayDrive4ToBrontal", true},
      {u"CONTROLLER", u"LIRAK3", "4 GatewayControllerToLirak3", false},
      {u"CONTROLLER", u"brontal", "4 GatewayControllerToBrontal", false},
      {u"AXIS", u"LIRAK3", "4 GatewayAxisToLirak3", true},
      {u"AXIS", u"BRONTAL", "4 GatewayAxisToBrontal", true},
      {u"PLC", u"LIRAK P", "4 GatewayPlcToTovix", false},
      {u"PLC 2", u"LIRAK2 P", "4 GatewayPlc2ToTovix2", false},
      {u"SERVO", u"vantra", "4 GatewayServoToVantra", false},
      {u"SERVO", u"LIRAK2", nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.kind) + "/" + Narrow(row.device));
    auto device = Make(row.kind);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->IsDeviceNameSupported(row.device), row.gateway != nullptr);
    // A previous gateway goes also when the new device is refused.
    ASSERT_TRUE(device->CreateGateway(NameOf(*device) == "SERVO" ? u"VANTRA" : row.device) || row.gateway == nullptr);
    EXPECT_EQ(device->CreateGateway(row.device), row.gateway != nullptr);
    EXPECT_EQ(IdentityOf(device->GetGateway()), row.gateway != nullptr ? row.gateway : "");
    BYTE axis = 0;
    EXPECT_EQ(device->GetGatewayParameter(u"AxisId", &axis, 1), row.axisId);
    EXPECT_EQ(axis, row.axisId ? 1 : 0);
  }
}

TEST_F(VirtualKinds, WithoutTheGatewayFactoryNoKindOpens) {
  SetVirtualGatewayFactory(nullptr);
  auto servo = Make(u"SERVO");
  EXPECT_FALSE(servo->CreateGateway(u"VANTRA"));
  EXPECT_EQ(servo->GetGateway(), nullptr);
}

TEST_F(VirtualKinds, ACloneCarriesItsOwnGatewayWithCopiedSettings) {
  auto axis = Make(u"AXIS");
  ASSERT_TRUE(axis->CreateGateway(u"BRONTAL"));
  std::unique_ptr<CVirtualDeviceBase> first(axis->Clone());
  std::unique_ptr<CVirtualDeviceBase> second(axis->Clone());
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->GetGateway(), axis->GetGateway());
  EXPECT_EQ(IdentityOf(first->GetGateway()), "4 GatewayAxisToBrontal");
  const BYTE two = 2;
  ASSERT_TRUE(first->SetGatewayParameter(u"AxisId", &two, 1));
  BYTE value = 0;
  ASSERT_TRUE(second->GetGatewayParameter(u"AxisId", &value, 1));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(first->GetGatewayParameter(u"AxisId", &value, 1));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(first->GetDeviceCommandSetManagers().empty());
  EXPECT_TRUE(first->Equals(axis.get()));

  // The clone's catalog runs through the clone's gateway.
  auto* kind = dynamic_cast<CVirtualDeviceKind*>(first.get());
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->GetCommandGroup()->GetSets()[0]->GetCommands()[0]->GetGateway(), first->GetGateway());
}

// The catalog is made when first asked for: it takes the gateway and journal manager the kind has then, and
// follows the kind's later changes like a catalog made with the kind.
TEST_F(VirtualKinds, ACatalogMadeWhenFirstAskedForHoldsAndFollowsTheKindsGatewayAndJournal) {
  CJournalManager journal;
  const auto everyCommand = [](const CCommandGroupStandard_VCS& group) {
    std::vector<const CCommand_VCS*> commands;
    std::vector<const CCommandSetBase_VCS*> sets;
    for (const auto& set : group.GetSets()) sets.push_back(set.get());
    while (!sets.empty()) {
      const CCommandSetBase_VCS* set = sets.back();
      sets.pop_back();
      for (const auto& command : set->GetCommands()) commands.push_back(command.get());
      for (const auto& nested : set->GetSubSets()) sets.push_back(nested.get());
    }
    return commands;
  };
  for (const char16_t* name : {u"SERVO", u"DRIVE 2", u"AXIS"}) {
    SCOPED_TRACE(Narrow(name));
    auto device = Make(name);
    auto* kind = dynamic_cast<CVirtualDeviceKind*>(device.get());
    ASSERT_NE(kind, nullptr);
    ASSERT_TRUE(kind->CreateGateway(kind->GetKindDef().defaults[0]));
    kind->SetJournalManager(&journal);
    const CCommandGroupStandard_VCS* group = kind->GetCommandGroup();
    ASSERT_NE(group, nullptr);
    const auto commands = everyCommand(*group);
    ASSERT_FALSE(commands.empty());
    for (const CCommand_VCS* command : commands) {
      EXPECT_EQ(command->GetGateway(), kind->GetGateway()) << Narrow(command->GetName());
      EXPECT_EQ(command->GetJournalManager(), &journal) << Narrow(command->GetName());
    }
    // A device the kind does not map leaves it without gateway, then a mapped one gives it a new one.
    EXPECT_FALSE(kind->CreateGateway(u"NO SUCH DEVICE"));
    kind->ResetJournalManager();
    EXPECT_EQ(kind->GetCommandGroup(), group);
    for (const CCommand_VCS* command : commands) {
      EXPECT_EQ(command->GetGateway(), nullptr) << Narrow(command->GetName());
      EXPECT_EQ(command->GetJournalManager(), nullptr) << Narrow(command->GetName());
    }
    ASSERT_TRUE(kind->CreateGateway(kind->GetKindDef().defaults[0]));
    for (const CCommand_VCS* command : commands) {
      EXPECT_EQ(command->GetGateway(), kind->GetGateway()) << Narrow(command->GetName());
    }
    // A clone asked for its catalog gets one of its own, on the clone's gateway.
    std::unique_ptr<CVirtualDeviceBase> copy(kind->Clone());
    auto* copied = dynamic_cast<CVirtualDeviceKind*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->GetCommandGroup(), group);
    for (const CCommand_VCS* command : everyCommand(*copied->GetCommandGroup())) {
      EXPECT_EQ(command->GetGateway(), copied->GetGateway()) << Narrow(command->GetName());
    }
  }
}

TEST_F(VirtualKinds, TheCatalogIsOneCommandGroupInCommandInfo) {
  auto servo = Make(u"SERVO");
  CStdStr<WCHAR> info;
  ASSERT_TRUE(servo->GetCommandInfo(&info));
  CXXMLFile document;
  ASSERT_TRUE(document.Parse(info));
  const auto tops = Elements(document.GetRoot());
  ASSERT_EQ(tops.size(), 1u);
  EXPECT_EQ(Narrow(tops[0]->m_sText), "CommandInfo");
  const auto groups = Elements(tops[0]);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(Narrow(groups[0]->m_sText), "CommandGroup");
  EXPECT_EQ(Narrow(groups[0]->m_Attributes[u"Name"]), "Standard");
  EXPECT_FALSE(servo->GetCommandInfo(nullptr));
}

TEST_F(VirtualKinds, AnUnsupportedDeviceLeavesNoDeviceManagerBehind) {
  auto servo = Make(u"SERVO");
  CErrorInfo error;
  EXPECT_FALSE(servo->InitDevice(u"LIRAK", &error));
  EXPECT_EQ(error.GetErrorCode(), 0u);
  EXPECT_TRUE(servo->GetDeviceCommandSetManagers().empty());
  EXPECT_TRUE(servo->InitDevice(u"", &error)) << "an empty device name is nothing to do";
}

TEST(VirtualDriveFactories, TheFirstTwoDriveKindsMakeGatewaysByDeviceName) {
  InstallVirtualDeviceGateways();
  CGateway* gateway = nullptr;
  ASSERT_TRUE(CreateDriveGateway(u"lirak p", &gateway));
  delete gateway;
  EXPECT_FALSE(CreateDriveGateway(u"LIRAK2", &gateway));
  EXPECT_EQ(gateway, nullptr);
  ASSERT_TRUE(CreateDrive2Gateway(u"LIRAK2", &gateway));
  delete gateway;
  NameList names;
  ASSERT_TRUE(GetDrive2DeviceNames(&names));
  EXPECT_EQ(names, (NameList{u"LIRAK", u"LIRAK2"}));
}

}  // namespace
