// The project and its manager: one project at a time, a close that an item refuses, the modified mark and
// its tracking, the refresh-rate option reaching every DTM item, the active device item's chain, a DTM's
// own requests to stop and start its item's refresh, and a device DTM's user levels reaching the options
// through the project's container.
#include "frame/hosting/Project.h"

#include <gtest/gtest.h>

#include "HostingTestSupport.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/frame_fakes/FrameFakes.h"

using korvel::com::CComPtr;
using namespace hosting_test;

namespace {

class FakeMonitor : public IStatusMonitorControl {
 public:
  bool Start(std::uint32_t value) override {
    running = true;
    startedWith = value;
    return true;
  }
  bool Stop() override {
    running = false;
    ++stops;
    return true;
  }
  bool IsRunning() override { return running; }
  void SetPeriod(std::uint32_t value) override { period = value; }
  bool running = false;
  std::uint32_t startedWith = 0, period = 0;
  int stops = 0;
};

TEST(ProjectManager, OneProjectAtATimeAndItsNetworkOfItsOwn) {
  Projects projects;
  EXPECT_FALSE(projects.manager.HasProject());
  EXPECT_FALSE(projects.manager.CloseProject());
  ASSERT_TRUE(projects.manager.CreateProject(u"First", true));
  CProject* first = projects.manager.GetProject();
  EXPECT_EQ(first->GetName(), u"First");
  ASSERT_NE(first->GetTopology()->GetHost(), nullptr);
  EXPECT_NE(first->GetContainerManager(), projects.frame.manager.get());  // a clone of the template
  EXPECT_TRUE(first->IsTracking());
  EXPECT_EQ(projects.board.log.size(), 2u);  // the project, then its host

  // A second project is refused and the first stays as it was.
  EXPECT_FALSE(projects.manager.CreateProject(u"Second", true));
  EXPECT_EQ(projects.manager.GetProject(), first);
  EXPECT_EQ(first->GetName(), u"First");

  // Without status manager or frame lock nothing is created or closed.
  CProjectManager bare;
  EXPECT_FALSE(bare.CreateProject(u"x", false));
  bare.SetStatusManager(&projects.frame.status, nullptr);
  EXPECT_FALSE(bare.CreateProject(u"x", false));
  EXPECT_FALSE(bare.SetModified());
  EXPECT_TRUE(bare.RemoveItemsNotStarted());  // nothing to remove

  ASSERT_TRUE(projects.manager.CloseProject());
  EXPECT_FALSE(projects.manager.HasProject());
  EXPECT_TRUE(projects.manager.CreateProject(u"Again", false));
  EXPECT_EQ(projects.Project().GetTopology()->GetHost(), nullptr);
}

TEST(ProjectManager, AnItemThatRefusesItsRemovalKeepsTheProjectOpen) {
  Projects projects;
  ASSERT_TRUE(projects.manager.CreateProject(u"P", true));
  CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
  ASSERT_NE(driver, nullptr);
  CNetworkItem* channel = projects.Topology().FindChannelItem(u"usb/1");
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(projects.Add(channel, u"vantra-a"), nullptr);
  // The channel refuses to let its device go.
  fdt_test::SetAnswer(projects.Dtm(driver), u"Channel1.OnRemoveChild", -1);
  EXPECT_FALSE(projects.manager.CloseProject());
  ASSERT_TRUE(projects.manager.HasProject());
  EXPECT_EQ(projects.Project().GetCommDriverItem(), driver);
  EXPECT_EQ(projects.board.Entries("Removed").size(), 1u);  // the device, not the project
  fdt_test::SetAnswer(projects.Dtm(driver), u"Channel1.OnRemoveChild", 1);
  EXPECT_TRUE(projects.manager.CloseProject());
  EXPECT_FALSE(projects.manager.HasProject());
}

TEST(Project, TheActiveDeviceItemNeedsTheWholeChain) {
  Projects projects;
  ASSERT_TRUE(projects.manager.CreateProject(u"P", false));
  CProject& project = projects.Project();
  EXPECT_EQ(project.GetActiveDeviceItem(), nullptr);  // no host
  ASSERT_TRUE(project.CreateHostItem());
  EXPECT_EQ(project.GetCommDriverItem(), nullptr);
  EXPECT_EQ(project.GetActiveDeviceItem(), nullptr);  // no driver
  CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(project.GetCommDriverItem(), driver);
  EXPECT_EQ(project.GetActiveDeviceItem(), nullptr);  // a channel without device
  CNetworkDtmItem* device = projects.Add(projects.Topology().FindChannelItem(u"usb/1"), u"vantra-a");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(project.GetActiveDeviceItem(), device);
  EXPECT_TRUE(project.ContainsItem(device));
  EXPECT_TRUE(projects.manager.ContainsItem(device));
  std::vector<CStdStr<WCHAR>> tags;
  EXPECT_TRUE(projects.manager.CollectSystemTags(tags));
  EXPECT_EQ(tags.size(), 2u);
}

TEST(Project, TheModifiedMarkOnlyWhileTracking) {
  Projects projects;
  EXPECT_FALSE(projects.manager.MarkCurrentProjectModified());  // no project
  ASSERT_TRUE(projects.manager.CreateProject(u"P", true));
  CProject& project = projects.Project();
  EXPECT_FALSE(project.IsModified());  // creating marks nothing
  // Loading: tracking off, the mark stays clear.
  project.DisableTracking();
  EXPECT_FALSE(projects.manager.SetModified());
  EXPECT_FALSE(project.IsModified());
  EXPECT_FALSE(project.ClearModified());
  project.EnableTracking();
  EXPECT_TRUE(projects.manager.MarkCurrentProjectModified());
  EXPECT_TRUE(project.IsModified());
  EXPECT_TRUE(projects.manager.ClearModified());
  EXPECT_FALSE(project.IsModified());

  // Reading a network switches tracking off for its duration and on again.
  CXmlReader empty;
  empty.AddElement(u"Container");
  EXPECT_FALSE(project.ReadNetwork(&empty));  // no "ActiveController"
  EXPECT_TRUE(project.IsTracking());
}

TEST(Project, ARefreshRateChangeReachesEveryDtmItemAndTheMonitor) {
  Projects projects;
  FakeMonitor monitor;
  projects.manager.SetStatusMonitor(&monitor);
  // Without a project the option changes nothing.
  EXPECT_TRUE(projects.options.SetRangeValue(u"Online", u"RefreshRate", 300));
  ASSERT_TRUE(projects.manager.CreateProject(u"P", true));
  CProject& project = projects.Project();
  CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
  CNetworkDtmItem* device = projects.Add(projects.Topology().FindChannelItem(u"usb/1"), u"vantra-a");
  ASSERT_TRUE(driver && device);
  // The value the options hold when the project starts observing applies at once.
  ASSERT_TRUE(project.ObserveRefreshRate());
  EXPECT_NE(fdt_test::Log(projects.Dtm(device)).find(u"SetRefreshRate 300"), std::u16string::npos);
  EXPECT_EQ(monitor.period, 300u);
  EXPECT_EQ(project.GetRefreshPeriod(), 300u);
  fdt_test::ClearLog(projects.Dtm(device));
  EXPECT_TRUE(projects.options.SetRangeValue(u"Online", u"RefreshRate", 500));
  const std::u16string log = fdt_test::Log(projects.Dtm(device));
  EXPECT_NE(log.find(u"SetRefreshRate 500"), std::u16string::npos) << korvel::text::Utf16ToUtf8(log);
  EXPECT_EQ(monitor.period, 500u);
  // The monitor runs with the refresh, at the option's period.
  EXPECT_TRUE(project.StartRefreshAll());
  EXPECT_TRUE(project.IsMonitorRunning());
  EXPECT_EQ(monitor.startedWith, 500u);
  EXPECT_TRUE(project.StopRefreshAll());
  EXPECT_FALSE(project.IsMonitorRunning());
  const int stops = monitor.stops;
  project.DisconnectAll();
  ASSERT_TRUE(projects.manager.CloseProject());
  EXPECT_EQ(monitor.stops, stops + 1);  // stopped before the project went
}

TEST(Project, WithoutAnOptionsProviderTheRefreshRateIsNotObserved) {
  Projects projects;
  ASSERT_TRUE(projects.manager.CreateProject(u"P", true));
  projects.framework.options = nullptr;
  EXPECT_FALSE(projects.Project().ObserveRefreshRate());
  projects.framework.options = &projects.options;
}

TEST(Project, AStatusPassHandsOverTheDeviceStatusOfEachOnlineDtm) {
  Projects projects;
  ASSERT_TRUE(projects.manager.CreateProject(u"P", true));
  CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
  ASSERT_NE(driver, nullptr);
  CNetworkItem* channel = projects.Topology().FindChannelItem(u"usb/1");
  CNetworkDtmItem* first = projects.Add(channel, u"vantra-a");
  CNetworkDtmItem* second = projects.Add(channel, u"vantra-a");
  ASSERT_TRUE(first && second);
  std::vector<std::pair<std::u16string, std::size_t>> pushed;  // language, errors + warnings
  const auto push = [&](const CStatusInformation& status) {
    pushed.emplace_back(status.GetLanguage(), status.GetErrors().size() + status.GetWarnings().size());
  };
  // No DTM online: nothing is handed over.
  ASSERT_TRUE(projects.Project().CollectDeviceStatus(push));
  EXPECT_TRUE(pushed.empty());
  // The first online with its status image, the second online without one: an empty record.
  const std::vector<BYTE> golden = HexFile("device_status.hex");
  fdt_test::SetBytes(projects.Dtm(first), u"StatusImage", std::vector<std::uint8_t>(golden.begin(), golden.end()));
  fdt_test::SetAnswer(projects.Dtm(first), u"IsOnline", 1);
  first->GetDtmWrapper()->SetState(kDtmOnlineReported);  // as its online report leaves it
  fdt_test::SetAnswer(projects.Dtm(second), u"IsOnline", 1);
  bool damaged = true;
  ASSERT_TRUE(projects.Project().CollectDeviceStatus(push, &damaged));
  EXPECT_FALSE(damaged);
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0], std::make_pair(std::u16string(u"de"), std::size_t{2}));
  EXPECT_EQ(pushed[1].second, 0u);
  // A damaged image (cut short, or empty) hands over nothing for its DTM and marks the pass; the other DTM's
  // record still comes.
  for (std::size_t length : {golden.size() - 1, golden.size() / 2, std::size_t{0}}) {
    pushed.clear();
    fdt_test::SetBytes(projects.Dtm(first), u"StatusImage",
                       std::vector<std::uint8_t>(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(length)));
    ASSERT_TRUE(projects.Project().CollectDeviceStatus(push, &damaged)) << length;
    EXPECT_TRUE(damaged) << length;
    ASSERT_EQ(pushed.size(), 1u) << length;
    EXPECT_EQ(pushed[0].second, 0u) << length;
  }
  CProject none;
  EXPECT_FALSE(none.CollectDeviceStatus(push));
}

// A DTM asks the frame to stop its item's refresh (its adjustment found firmware it cannot serve) and later
// to start it again: the item's refresh stops and the status passes leave the item out; the start brings the
// monitor back when it had stopped and the item's refresh and passes with it; the user's start of the whole
// refresh also ends the stop.
TEST(Project, ADtmsRequestsStopAndStartItsItemsRefreshAndItsStatusPasses) {
  FakeMonitor monitor;  // outlives the project, which stops it when it closes
  Projects projects;
  projects.manager.SetStatusMonitor(&monitor);
  ASSERT_TRUE(projects.manager.CreateProject(u"P", true));
  CProject& project = projects.Project();
  CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
  CNetworkDtmItem* device = projects.Add(projects.Topology().FindChannelItem(u"usb/1"), u"vantra-a");
  ASSERT_TRUE(driver && device);
  ASSERT_TRUE(project.ConnectAll());
  const std::vector<BYTE> golden = HexFile("device_status.hex");
  fdt_test::SetBytes(projects.Dtm(device), u"StatusImage", std::vector<std::uint8_t>(golden.begin(), golden.end()));
  fdt_test::SetAnswer(projects.Dtm(device), u"IsOnline", 1);
  device->GetDtmWrapper()->SetState(kDtmOnlineReported);
  std::size_t pushed = 0;
  const auto push = [&](const CStatusInformation&) { ++pushed; };
  ASSERT_TRUE(project.StartRefreshAll());
  ASSERT_TRUE(device->IsRefreshing());
  ASSERT_TRUE(project.CollectDeviceStatus(push));
  ASSERT_EQ(pushed, 1u);
  const std::u16string tag = device->GetDtmWrapper()->GetSystemTag();

  fdt_test::ClearLog(projects.Dtm(device));
  EXPECT_TRUE(project.StopItemRefresh(device));
  EXPECT_NE(fdt_test::Log(projects.Dtm(device)).find(u"StopRefresh"), std::u16string::npos);
  EXPECT_FALSE(device->IsRefreshing());
  EXPECT_TRUE(project.IsItemRefreshStopped(tag));
  EXPECT_TRUE(monitor.running) << "the other items' passes go on";
  pushed = 0;
  ASSERT_TRUE(project.CollectDeviceStatus(push));
  EXPECT_EQ(pushed, 0u) << "the stopped item is left out of the pass";

  // The start: the monitor back at the refresh period when it had stopped, then the item's refresh.
  monitor.Stop();
  fdt_test::ClearLog(projects.Dtm(device));
  EXPECT_TRUE(project.StartItemRefresh(device));
  EXPECT_TRUE(monitor.running);
  EXPECT_EQ(monitor.startedWith, project.GetRefreshPeriod());
  EXPECT_NE(fdt_test::Log(projects.Dtm(device)).find(u"StartRefresh"), std::u16string::npos);
  EXPECT_TRUE(device->IsRefreshing());
  EXPECT_FALSE(project.IsItemRefreshStopped(tag));
  ASSERT_TRUE(project.CollectDeviceStatus(push));
  EXPECT_EQ(pushed, 1u);

  // Stopped again, then the user starts the whole refresh: the item is in the passes again.
  ASSERT_TRUE(project.StopItemRefresh(device));
  ASSERT_TRUE(project.StartRefreshAll());
  EXPECT_FALSE(project.IsItemRefreshStopped(tag));
  // Only items of the network are asked.
  EXPECT_FALSE(project.StopItemRefresh(nullptr));
  CDeviceItem outside;
  EXPECT_FALSE(project.StartItemRefresh(&outside));
  EXPECT_FALSE(project.StopItemRefresh(&outside));
}

// The device DTM hands its user levels to the frame through the container's options server with its system
// tag: the network finds its item, the options take the levels, and a change to a protected level asks for
// its password; a wrong one is reported and, cancelled, leaves the level that was in force (the first).
TEST(Project, ADeviceDtmsUserLevelsReachTheOptionsThroughTheContainer) {
  using korvel::uitest::Driver;
  Projects projects;
  ASSERT_TRUE(projects.manager.CreateProject(u"P", true));
  CNetworkDtmItem* driver = projects.Add(projects.Topology().GetHost(), u"usb");
  CNetworkDtmItem* device = projects.Add(projects.Topology().FindChannelItem(u"usb/1"), u"vantra-a");
  ASSERT_TRUE(driver && device);
  fdt_test::SetBytes(projects.Dtm(device), u"UserLevels",
                     korvel::testing::MakeUserLevelsImage({{u"USR_Standard", u"Standard", u"operator", "", false},
                                                           {u"USR_Expert", u"Expert", u"engineer", "expert!", true}}));
  CComPtr<IOptionsServer> server;
  ASSERT_EQ(projects.Project().GetContainerManager()->GetContainerWrapper()->GetFdtContainer()->QueryInterface(
                IID_IOptionsServer, reinterpret_cast<void**>(&server)),
            S_OK);
  const korvel::com::CComBSTR group(u"Advanced"), name(u"SetUserLevel");
  const korvel::com::CComBSTR deviceTag(device->GetDtmWrapper()->GetSystemTag());
  const korvel::com::CComBSTR driverTag(driver->GetDtmWrapper()->GetSystemTag());
  // A tag no item has, and a DTM that defines no user levels, give none.
  EXPECT_EQ(server->ImportDtmUserLevels(group, name, korvel::com::CComBSTR(u"no-such-tag")), E_FAIL);
  EXPECT_EQ(server->ImportDtmUserLevels(group, name, driverTag), E_FAIL);
  ASSERT_EQ(server->ImportDtmUserLevels(group, name, deviceTag), S_OK);
  std::vector<std::u16string> entries;
  ASSERT_TRUE(projects.options.GetOptionEntries(u"Advanced", u"SetUserLevel", entries));
  EXPECT_EQ(entries, (std::vector<std::u16string>{u"USR_Standard", u"USR_Expert"}));
  std::u16string label;
  ASSERT_TRUE(projects.options.GetStringOption(u"Advanced", u"SetUserLevelLabel", label));
  EXPECT_EQ(label, u"Standard");

  const auto level = [&] {
    std::u16string value;
    EXPECT_TRUE(projects.options.GetStringOption(u"Advanced", u"SetUserLevel", value));
    return value;
  };
  {
    korvel::uitest::UiScript script;
    script
        .OnDialog([](Driver& password) {
          EXPECT_EQ(password.Text(IDC_USER_LEVEL), u"Expert");
          password.Type(IDC_PASSWORD, u"wrong");
          password.Click(IDOK);
          password.Click(IDCANCEL);
        })
        .OnMessageBox(IDOK, u"The password is incorrect.");
    projects.options.SetStringOption(u"Advanced", u"SetUserLevel", u"USR_Expert");
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(level(), u"USR_Standard");
  }
  {
    korvel::uitest::UiScript script;
    script.OnDialog([](Driver& password) {
      password.Type(IDC_PASSWORD, u"expert!");
      password.Click(IDOK);
    });
    ASSERT_TRUE(projects.options.SetStringOption(u"Advanced", u"SetUserLevel", u"USR_Expert"));
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(level(), u"USR_Expert");
  }

  // The options' view of the item finds it by its tag: once the item is gone it answers no levels.
  INetworkDtmItem* view = projects.Topology().FindNetworkDtmItem(device->GetDtmWrapper()->GetSystemTag());
  ASSERT_NE(view, nullptr);
  const std::u16string tag = device->GetDtmWrapper()->GetSystemTag();
  ASSERT_TRUE(projects.Topology().RemoveItem(device));
  CUserLevels levels;
  EXPECT_FALSE(view->GetUserLevels(levels));
  EXPECT_EQ(projects.Topology().FindNetworkDtmItem(tag), nullptr);
}

}  // namespace
