// The DRIVE catalog against a listing written down apart from the code, read back from the kind's command
// information; which commands the seventeen sets hold and that the gateway and journal reach all of them;
// the DRIVE gateway factory by device name.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/DriveCatalog.h"
#include "comm/virtual/DriveCommands.h"
#include "comm/virtual/VirtualDevices.h"
#include "testing/gateway_harness/KindOnTerminal.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

// Held by no set, so never listed.
constexpr std::uint32_t kUnheld[] = {0x100003, 0x100004, 0x100018, 0x100019, 0x100065, 0x100072, 0x100077, 0x100104,
                                     0x100105, 0x100150, 0x100151, 0x100160, 0x100161, 0x100220, 0x100221};

std::string Expected(const char* file) {
  std::ifstream in(std::string(CATALOG_DATA) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::string line;
  std::string text;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') text += line + "\n";
  }
  return text;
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

TEST(DriveCatalog, TheKindListsItsFourteenSetsAsWrittenDown) {
  CVirtualDeviceBase* made = nullptr;
  ASSERT_TRUE(CreateVirtualDevice(u"DRIVE", &made));
  std::unique_ptr<CVirtualDeviceBase> drive(made);
  CStdStr<WCHAR> info;
  ASSERT_TRUE(drive->GetCommandInfo(&info));
  CXXMLFile document;
  ASSERT_TRUE(document.Parse(info));
  const auto tops = Elements(document.GetRoot());
  ASSERT_EQ(tops.size(), 1u);
  const auto groups = Elements(tops[0]);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(Narrow(groups[0]->m_Attributes[u"Name"]), "Standard");
  std::ostringstream listing;
  for (CXXMLFile::CElement* set : Elements(groups[0])) ListSet(set, listing);
  EXPECT_EQ(listing.str(), Expected("drive_catalog.txt"));
}

TEST(DriveCatalog, SetsHoldEveryDefinedIdButTheFifteenUnheldAndMotorAndSensorTwice) {
  const CCommandGroupStandard_VCS_Drive group;
  ASSERT_EQ(group.GetSets().size(), 17u);
  std::map<std::uint32_t, int> copies;
  for (CCommand_VCS* command : EveryCommand(group)) {
    auto* drive = dynamic_cast<CCommand_VCS_Drive*>(command);
    if (drive == nullptr) continue;  // the shared sets' commands
    ++copies[drive->GetCommandId()];
    // Each copy is the definition of its id.
    CCommand_VCS_Drive byId;
    ASSERT_TRUE(byId.DefineCommand(drive->GetCommandId()));
    EXPECT_EQ(drive->GetName(), byId.GetName());
    EXPECT_EQ(drive->GetParameterInfo()->GetParameters().size(), byId.GetParameterInfo()->GetParameters().size());
    EXPECT_EQ(drive->GetParameterInfo()->GetReturnParameters().size(),
              byId.GetParameterInfo()->GetReturnParameters().size());
  }
  std::size_t defined = 0;
  for (const auto family : DriveCommandFamilies()) {
    for (const CommandDef& def : family) {
      ++defined;
      const bool unheld = std::find(std::begin(kUnheld), std::end(kUnheld), def.id) != std::end(kUnheld);
      const bool motorOrSensor = def.id >= 0x100020 && def.id <= 0x100037;
      EXPECT_EQ(copies[def.id], unheld ? 0 : motorOrSensor ? 2 : 1) << std::hex << def.id;
    }
  }
  EXPECT_EQ(defined, 91u);
}

TEST(DriveCatalog, GatewayAndJournalReachEveryCommandOfAllSeventeenSets) {
  CCommandGroupStandard_VCS_Drive group;
  const auto commands = EveryCommand(group);
  CGateway gateway;
  NoJournal journal;
  ASSERT_TRUE(group.SetGateway(&gateway));
  group.SetJournalManager(&journal);
  for (const auto& set : group.GetSets()) {
    std::vector<CCommand_VCS*> held;
    Collect(*set, &held);
    ASSERT_FALSE(held.empty()) << Narrow(set->GetName());
    for (CCommand_VCS* command : held) {
      EXPECT_EQ(command->GetGateway(), &gateway) << Narrow(set->GetName()) << " " << Narrow(command->GetName());
      EXPECT_EQ(command->GetJournalManager(), &journal) << Narrow(command->GetName());
    }
  }
  ASSERT_TRUE(group.SetGateway(nullptr));
  group.ResetJournalManager();
  for (CCommand_VCS* command : commands) {
    EXPECT_EQ(command->GetGateway(), nullptr);
    EXPECT_EQ(command->GetJournalManager(), nullptr);
  }
}

// Records the class names asked of the factory and makes a plain gateway for each.
class RecordingFactory {
 public:
  RecordingFactory() {
    SetVirtualGatewayFactory([this](const CStdStr<WCHAR>& name) -> CGateway* {
      asked.push_back(Narrow(name));
      return make ? new CGateway : nullptr;
    });
  }
  ~RecordingFactory() { SetVirtualGatewayFactory(nullptr); }
  std::vector<std::string> asked;
  bool make = true;
};

TEST(DriveGatewayFactory, DeviceNamesInAnyCaseGiveTheirGatewayAndOthersLeaveTheOutputAlone) {
  RecordingFactory factory;
  const std::pair<const char16_t*, const char*> known[] = {{u"lirak p", "CGatewayDriveToTovix"},
                                                           {u"Lirak P", "CGatewayDriveToTovix"},
                                                           {u"LIRAK P", "CGatewayDriveToTovix"},
                                                           {u"lirak", "CGatewayDriveToLirak"},
                                                           {u"LIRAK", "CGatewayDriveToLirak"}};
  for (const auto& [device, gatewayClass] : known) {
    factory.asked.clear();
    CGateway* gateway = nullptr;
    ASSERT_TRUE(CVirtualDevice_Drive::NewGateway(device, &gateway)) << Narrow(device);
    std::unique_ptr<CGateway> owned(gateway);
    EXPECT_EQ(factory.asked, std::vector<std::string>{gatewayClass});
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned->GetErrorHandling(), nullptr) << "error handling set up";
  }

  CGateway sentinel;
  factory.asked.clear();
  for (const char16_t* device : {u"LIRAK2", u"LIRAK3", u"", u"LIRAK P "}) {
    CGateway* gateway = &sentinel;
    EXPECT_FALSE(CVirtualDevice_Drive::NewGateway(device, &gateway)) << Narrow(device);
    EXPECT_EQ(gateway, &sentinel);
  }
  EXPECT_TRUE(factory.asked.empty()) << "nothing is made for an unknown device";

  // A class the installed factory does not make: refused, output untouched.
  factory.make = false;
  CGateway* gateway = &sentinel;
  EXPECT_FALSE(CVirtualDevice_Drive::NewGateway(u"LIRAK", &gateway));
  EXPECT_EQ(gateway, &sentinel);
  EXPECT_FALSE(CVirtualDevice_Drive::NewGateway(u"LIRAK", nullptr));
}

}  // namespace
