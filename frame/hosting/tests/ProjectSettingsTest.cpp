// The project as the settings file holds it: the network below "ActiveController" and each DTM's part
// (its "Dtm" element and the state it writes into its stream) read back into a new project whose DTMs
// start with that state; parts that name another instance or hold a damaged state are refused.
#include "frame/hosting/ProjectSettings.h"

#include <gtest/gtest.h>

#include "HostingTestSupport.h"
#include "frame/project_file/XmlProjectFile.h"

using namespace hosting_test;

namespace {

struct SavedProject {
  CXmlReader container;
  std::vector<std::u16string> tags;
  std::vector<CXmlDtmProjectData> parts;
};

// A project of a driver with one device below its first channel, each DTM with a state of its own, saved
// as the persistence manager saves it; the project is closed afterwards.
void SaveProject(Projects& projects, CProjectSettings& settings, SavedProject& saved) {
  EXPECT_TRUE(projects.manager.CreateProject(u"P", true));
  CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
  CNetworkDtmItem* device = driver ? projects.Add(projects.Topology().FindChannelItem(u"usb/1"), u"vantra-a") : nullptr;
  EXPECT_NE(device, nullptr);
  if (device == nullptr) return;
  fdt_test::SetText(projects.Dtm(driver), u"State", u"driver state");
  fdt_test::SetText(projects.Dtm(device), u"State", u"device state");
  saved.container.AddElement(u"Container");
  saved.container.AddElement(u"ActiveController");
  EXPECT_TRUE(settings.WriteNetwork(saved.container));
  saved.container.GotoRootElement();
  EXPECT_TRUE(settings.WriteContainerContent(saved.container));  // no control windows: nothing written
  EXPECT_FALSE(saved.container.HasChild(u"WindowInformation"));
  EXPECT_TRUE(settings.GetDtmList(saved.tags));
  EXPECT_EQ(saved.tags.size(), 2u);
  for (const std::u16string& tag : saved.tags) {
    CXmlDtmProjectData part;
    EXPECT_TRUE(settings.SaveDtmData(tag, part));
    EXPECT_EQ(part.GetSystemTag(), tag);
    saved.parts.push_back(part);
  }
  projects.manager.GetProject()->DisconnectAll();
  EXPECT_TRUE(settings.CloseProject());
}

TEST(ProjectSettings, TheNetworkAndEachDtmsStateComeBackInANewProject) {
  Projects projects;
  CProjectSettings settings(projects.manager, nullptr);
  EXPECT_FALSE(settings.HasProject());
  std::vector<std::u16string> none;
  EXPECT_FALSE(settings.GetDtmList(none));
  SavedProject saved;
  SaveProject(projects, settings, saved);
  ASSERT_EQ(saved.parts.size(), 2u);
  // The part holds the "Dtm" element naming the instance and the DTM's own state.
  EXPECT_NE(saved.parts[0].GetDtmElement().str().find(korvel::text::Utf16ToUtf8(saved.tags[0])), std::string::npos);
  EXPECT_FALSE(saved.parts[0].GetConfiguration().str().empty());

  // The started DTMs report their device types.
  fdt_test::SetText(
      projects.defaults, u"Trennick.Parameters",
      u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"usb\"/></FDT>");
  fdt_test::SetText(
      projects.defaults, u"DtmVantra.Parameters",
      u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"vantra-a\"/></FDT>");
  saved.container.GotoRootElement();
  ASSERT_TRUE(settings.OpenProject(saved.container));
  for (std::size_t i = 0; i < saved.tags.size(); ++i) EXPECT_TRUE(settings.LoadDtmData(saved.tags[i], saved.parts[i]));
  saved.container.GotoRootElement();
  EXPECT_TRUE(settings.FinishLoading(saved.container));
  std::vector<std::u16string> tags;
  ASSERT_TRUE(settings.GetDtmList(tags));
  EXPECT_EQ(tags, saved.tags);
  CNetworkDtmItem* device = projects.Topology().FindDtmItem(saved.tags[1]);
  ASSERT_NE(device, nullptr);
  EXPECT_NE(fdt_test::Log(projects.Dtm(device)).find(u"Load device state"), std::u16string::npos);
  EXPECT_TRUE(device->GetDtmWrapper()->GetState() >= kDtmLoaded);
  // Each wrapper knows its catalog device type again, as one created for it does (the controller manager
  // compares the network with a controller by these).
  for (const std::u16string& tag : saved.tags) {
    CNetworkDtmItem* item = projects.Topology().FindDtmItem(tag);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetDtmWrapper()->GetDeviceType(), nullptr) << korvel::text::Utf16ToUtf8(tag);
    EXPECT_TRUE(item->MatchesDeviceType(item->GetDtmWrapper()->GetDeviceType()));
  }

  // Loading again closes the open project first: one project, the same network.
  saved.container.GotoRootElement();
  ASSERT_TRUE(settings.OpenProject(saved.container));
  EXPECT_TRUE(settings.FinishLoading(saved.container));  // no DTM started: every item is dropped
  ASSERT_TRUE(settings.GetDtmList(tags));
  EXPECT_TRUE(tags.empty());
}

TEST(ProjectSettings, PartsOfAnotherInstanceAreRefusedAndADtmRefusingItsStateLosesOnlyItsItem) {
  Projects projects;
  CProjectSettings settings(projects.manager, nullptr);
  SavedProject saved;
  SaveProject(projects, settings, saved);
  ASSERT_EQ(saved.parts.size(), 2u);
  struct Case {
    const char* what;
    std::string element;
    std::string configuration;
    bool accepted;  // the part belongs to the instance; its DTM may still refuse the state
  };
  const std::string element = saved.parts[1].GetDtmElement().str();
  const std::string configuration = saved.parts[1].GetConfiguration().str();
  const Case cases[] = {
      {"the element of the other instance", saved.parts[0].GetDtmElement().str(), configuration, false},
      {"an element that is no Dtm", "<Other><SystemTag>x</SystemTag></Other>", configuration, false},
      {"an element that does not parse", "<Dtm><SystemTag>", configuration, false},
      {"an element without system tag", "<Dtm><Name>n</Name></Dtm>", configuration, false},
      {"no state", element, "", true},
      {"a state cut short", element, configuration.substr(0, configuration.size() - 3), true},
  };
  for (const Case& test : cases) {
    saved.container.GotoRootElement();
    ASSERT_TRUE(settings.OpenProject(saved.container)) << test.what;
    EXPECT_TRUE(settings.LoadDtmData(saved.tags[0], saved.parts[0])) << test.what;
    CXmlDtmProjectData part;
    part.SetSystemTag(saved.tags[1]);
    part.GetDtmElement().str(test.element);
    part.GetConfiguration().str(test.configuration);
    EXPECT_EQ(settings.LoadDtmData(saved.tags[1], part), test.accepted) << test.what;
    // The device did not start: its item goes, the driver stays.
    EXPECT_TRUE(settings.FinishLoading(saved.container)) << test.what;
    std::vector<std::u16string> tags;
    ASSERT_TRUE(settings.GetDtmList(tags)) << test.what;
    EXPECT_EQ(tags, std::vector<std::u16string>{saved.tags[0]}) << test.what;
    EXPECT_EQ(projects.Topology().FindDtmItem(saved.tags[1]), nullptr) << test.what;
    projects.manager.GetProject()->DisconnectAll();
  }
  saved.container.GotoRootElement();
  ASSERT_TRUE(settings.OpenProject(saved.container));
  // A part filed under another tag than the one asked for.
  CXmlDtmProjectData misfiled = saved.parts[1];
  misfiled.SetSystemTag(saved.tags[0]);
  EXPECT_FALSE(settings.LoadDtmData(saved.tags[1], misfiled));
  // An instance the project does not hold.
  EXPECT_FALSE(settings.LoadDtmData(u"no such tag", saved.parts[1]));
}

}  // namespace
