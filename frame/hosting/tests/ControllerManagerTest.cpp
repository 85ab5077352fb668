// The controller manager: scans from a worker thread, selection fitting the project's network to the
// controller (settings only, or the network rebuilt), the start-up step with each of its options off, the
// corrupt-firmware check, the active controller's information and the observers.
#include "frame/hosting/ControllerManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "HostingTestSupport.h"
#include "platform/text/codec.h"

using namespace hosting_test;

namespace {

class CountingObserver : public CObserver {
 public:
  void OnOptionChanged() override { ++notifications; }
  int notifications = 0;
};

// A controller of the catalog's communication DTM "usb" and device type `device` on a port.
std::unique_ptr<COnlineController> MakeController(const CFdtContainerManager& catalog, const std::u16string& device,
                                                  const std::u16string& port) {
  auto controller = std::make_unique<COnlineController>();
  controller->SetCommunication(DeviceTypeOf(catalog, u"usb"), u"V2", u"USB", port, 115200, 1000);
  controller->SetIdentityFromDeviceType(DeviceTypeOf(catalog, device), 0x00010002, 0x00030004);
  return controller;
}

// A project whose network is a driver with one device of the type, and a manager whose scan finds the
// scripted controllers of each kind.
struct Controllers : Projects {
  CControllerManager controllers;
  CountingObserver observer;
  std::vector<std::pair<std::u16string, std::u16string>> found[3];  // kind -> (device type, port)
  int scans[3] = {};

  explicit Controllers(const std::u16string& projectDevice = u"vantra-a") {
    EXPECT_TRUE(manager.CreateProject(u"P", true));
    CNetworkDtmItem* driver = Add(Topology().GetHost(), u"usb");
    EXPECT_NE(driver, nullptr);
    if (driver) {
      EXPECT_NE(Add(Topology().FindChannelItem(u"usb/1"), projectDevice), nullptr);
    }
    controllers.SetFramework(&framework);
    controllers.SetFrameLock(&frameLock);
    controllers.SetProjectManager(&manager);
    controllers.SetScan([this](int kind, CControllerManager::Controllers& list) {
      ++scans[kind];
      for (const auto& [device, port] : found[kind]) list.push_back(MakeController(*frame.manager, device, port));
      return true;
    });
    EXPECT_TRUE(controllers.AddObserver(&observer));
  }
  ~Controllers() { controllers.RemoveObserver(&observer); }

  CNetworkItem* Driver() { return Project().GetCommDriverItem(); }
  CNetworkItem* Device() { return Project().GetActiveDeviceItem(); }
  std::u16string DriverLog() { return fdt_test::Log(Dtm(Driver())); }
};

TEST(ControllerManager, ScansFromAWorkerThreadAndListsByKind) {
  Controllers c;
  c.found[1] = {{u"vantra-a", u"COM1"}, {u"vantra-b", u"COM2"}};
  c.found[2] = {{u"vantra-a", u"SIM"}};
  std::vector<CStdStr<WCHAR>> names;
  bool rescanned = false;
  std::thread worker([&] {
    rescanned = c.controllers.RescanControllers(false, 0, true, false);
    c.controllers.GetControllerNames(names);
  });
  worker.join();
  EXPECT_TRUE(rescanned);
  EXPECT_EQ(c.scans[1], 1);
  EXPECT_EQ(c.scans[2], 1);
  ASSERT_EQ(names.size(), 3u);
  std::vector<CStdStr<WCHAR>> virtualNames;
  c.controllers.GetControllerNames(virtualNames, 2);
  EXPECT_EQ(virtualNames, std::vector<CStdStr<WCHAR>>{names[2]});
  // Menu counting: index 2 of kind 0 is the virtual controller.
  EXPECT_EQ(c.controllers.GetControllerAt(2), c.controllers.GetControllerAt(0, 2));
  EXPECT_EQ(c.controllers.GetControllerAt(3), nullptr);
  EXPECT_EQ(c.observer.notifications, 0);  // the wizard's rescan does not notify
  // A rescan of kind 2 empties the list of kind 1 too.
  EXPECT_TRUE(c.controllers.Rescan(true, 2, true, false));
  c.controllers.GetControllerNames(names);
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(c.observer.notifications, 1);
}

// The first-start wizard scans one kind at a time from its thread: the other list stays, and the online
// controller stays online while the scan still finds it.
TEST(ControllerManager, AScanOfOneKindKeepsTheOtherListAndTheOnlineControllerItStillFinds) {
  Controllers c;
  c.found[1] = {{u"vantra-a", u"COM1"}, {u"vantra-b", u"COM2"}};
  c.found[2] = {{u"vantra-a", u"SIM"}};
  bool scanned = false;
  std::thread worker([&] { scanned = c.controllers.ScanControllers(1) && c.controllers.ScanControllers(2); });
  worker.join();
  EXPECT_TRUE(scanned);
  std::vector<CStdStr<WCHAR>> names;
  c.controllers.GetControllerNames(names);
  ASSERT_EQ(names.size(), 3u) << "the virtual scan kept the controllers on a cable";
  EXPECT_FALSE(c.controllers.ScanControllers(0));
  EXPECT_FALSE(c.controllers.ScanControllers(3));
  EXPECT_EQ(c.observer.notifications, 0);

  ASSERT_TRUE(c.controllers.SelectControllerByName(names[2]));
  EXPECT_TRUE(c.controllers.IsOnlineControllerConnected());
  // The cable list goes; the virtual controller stays online.
  c.found[1].clear();
  EXPECT_TRUE(c.controllers.ScanControllers(1));
  c.controllers.GetControllerNames(names);
  EXPECT_EQ(names.size(), 1u);
  ASSERT_NE(c.controllers.GetOnlineController(), nullptr);
  // Scanned again, it is found again: its new entry is the online one, still connected.
  EXPECT_TRUE(c.controllers.ScanControllers(2));
  EXPECT_EQ(c.controllers.GetOnlineController(), c.controllers.GetControllerAt(0, 2));
  EXPECT_TRUE(c.controllers.IsOnlineControllerConnected());
  // Gone from the scan: disconnected and forgotten.
  c.found[2].clear();
  auto* device = dynamic_cast<CNetworkDtmItem*>(c.Device());
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->IsConnected());
  EXPECT_TRUE(c.controllers.ScanControllers(2));
  EXPECT_EQ(c.controllers.GetOnlineController(), nullptr);
  EXPECT_FALSE(c.controllers.IsOnlineControllerConnected());
  EXPECT_FALSE(device->IsConnected());

  // Dropping the online controller keeps both lists.
  c.found[1] = {{u"vantra-a", u"COM1"}};
  c.found[2] = {{u"vantra-a", u"SIM"}};
  ASSERT_TRUE(c.controllers.ScanControllers(1) && c.controllers.ScanControllers(2));
  ASSERT_TRUE(c.controllers.SelectControllerByIndex(0));
  ASSERT_TRUE(device->IsConnected());
  c.controllers.ClearOnlineController();
  EXPECT_FALSE(device->IsConnected());
  EXPECT_EQ(c.controllers.GetOnlineController(), nullptr);
  EXPECT_FALSE(c.controllers.IsOnlineControllerConnected());
  c.controllers.GetControllerNames(names);
  EXPECT_EQ(names.size(), 2u);
}

TEST(ControllerManager, SelectionFitsTheProjectToTheController) {
  Controllers c;
  c.found[1] = {{u"vantra-a", u"COM1"}, {u"vantra-a", u"COM2"}, {u"vantra-b", u"COM3"}};
  ASSERT_TRUE(c.controllers.Rescan(false, 1, true, false));
  CNetworkItem* driver = c.Driver();
  CNetworkItem* device = c.Device();
  ASSERT_TRUE(driver && device);

  // The first: the device types fit, the settings are written.
  fdt_test::ClearLog(c.Dtm(driver));
  EXPECT_TRUE(c.controllers.SelectControllerByIndex(0));
  EXPECT_EQ(c.controllers.GetOnlineController(), c.controllers.GetControllerAt(0));
  EXPECT_EQ(c.Driver(), driver);
  EXPECT_EQ(c.Device(), device);
  for (const char16_t* written :
       {u"SetPrivateParameter ProtocolStack=V2", u"SetPrivateParameter Interface=USB", u"SetPrivateParameter Port=COM1",
        u"SetPrivateParameter Baudrate=115200", u"SetPrivateParameter Timeout=1000"}) {
    EXPECT_NE(c.DriverLog().find(written), std::u16string::npos) << korvel::text::Utf16ToUtf8(written);
  }
  EXPECT_EQ(c.observer.notifications, 1);

  // Again: already online, nothing disconnected, fitted or notified.
  fdt_test::ClearLog(c.Dtm(driver));
  EXPECT_TRUE(c.controllers.SelectControllerByIndex(0));
  EXPECT_EQ(c.DriverLog().find(u"SetPrivateParameter Port"), std::u16string::npos);
  EXPECT_EQ(c.DriverLog().find(u"ReleaseCommunication"), std::u16string::npos);
  EXPECT_EQ(c.observer.notifications, 1);

  // Another port: the same items, only the settings written.
  fdt_test::ClearLog(c.Dtm(driver));
  EXPECT_TRUE(c.controllers.SelectControllerByName(c.controllers.GetControllerAt(1)->GetName()));
  EXPECT_EQ(c.Driver(), driver);
  EXPECT_EQ(c.Device(), device);
  EXPECT_NE(c.DriverLog().find(u"SetPrivateParameter Port=COM2"), std::u16string::npos);
  // A project that fits already is left as it is.
  fdt_test::ClearLog(c.Dtm(driver));
  EXPECT_TRUE(c.controllers.ApplyControllerToProject(*c.controllers.GetControllerAt(1)));
  EXPECT_EQ(c.DriverLog().find(u"SetPrivateParameter Port"), std::u16string::npos);

  // Another device type: the network is rebuilt.
  EXPECT_TRUE(c.controllers.SelectControllerByIndex(2));
  EXPECT_NE(c.Device(), nullptr);
  auto* rebuilt = dynamic_cast<CNetworkDtmItem*>(c.Device());
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->GetDtmWrapper()->GetDeviceType()->GetDeviceTypeId(), u"vantra-b");

  // An unknown name selects the first controller.
  EXPECT_TRUE(c.controllers.SelectControllerByName(u"nobody"));
  EXPECT_EQ(c.controllers.GetOnlineController(), c.controllers.GetControllerAt(0));
  int index = -1;
  EXPECT_TRUE(c.controllers.GetOnlineControllerIndex(index));
  EXPECT_EQ(index, 0);

  // No controller at all: nothing online, and the selection reports false (connecting on select is on).
  c.found[1].clear();
  EXPECT_TRUE(c.controllers.Rescan(true, 0, true, false));
  EXPECT_FALSE(c.controllers.SelectControllerByIndex(0));
  EXPECT_EQ(c.controllers.GetOnlineController(), nullptr);
  EXPECT_FALSE(c.controllers.GetOnlineControllerIndex(index));
}

TEST(ControllerManager, TheStartUpStepWithEachOptionOff) {
  struct Case {
    const char16_t* group;
    const char16_t* option;  // switched off; null: the defaults
    bool result;
    int hardwareScans, virtualScans;
    bool connected;
  };
  const Case cases[] = {
      // The defaults scan no virtual controllers, which the step reports as a failure.
      {nullptr, nullptr, false, 1, 0, true},
      {u"ProgramStart", u"ScanControllersAtStart", true, 0, 0, false},
      {u"Controller", u"ScanControllers", false, 0, 0, false},  // nothing found: nothing online
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? korvel::text::Utf16ToUtf8(c.option) : "defaults");
    Controllers controllers;
    controllers.found[1] = {{u"vantra-a", u"COM1"}};
    if (c.option) {
      ASSERT_TRUE(controllers.options.SetBooleanOption(c.group, c.option, false));
      bool value = true;
      ASSERT_TRUE(controllers.options.GetBooleanOption(c.group, c.option, value));
      ASSERT_FALSE(value);
    }
    // The project stands for the controller the scan finds.
    ASSERT_TRUE(controllers.controllers.ApplyControllerToProject(
        *MakeController(*controllers.frame.manager, u"vantra-a", u"COM1")));
    fdt_test::ClearLog(controllers.Dtm(controllers.Device()));
    EXPECT_EQ(controllers.controllers.ConnectAtStart(true), c.result);
    EXPECT_EQ(controllers.scans[1], c.hardwareScans);
    EXPECT_EQ(controllers.scans[2], c.virtualScans);
    EXPECT_EQ(controllers.observer.notifications, 1);
    const bool connected =
        fdt_test::Log(controllers.Dtm(controllers.Device())).find(u"SetCommunication") != std::u16string::npos;
    EXPECT_EQ(connected, c.connected) << korvel::text::Utf16ToUtf8(
        fdt_test::Log(controllers.Dtm(controllers.Device())));
  }
}

TEST(ControllerManager, AProjectWithoutItsDeviceIsFittedToTheFirstControllerAtStart) {
  // The settings' network lost its device item (its DTM did not start): the start-up step still selects
  // the first controller, the network built anew for it.
  Controllers controllers;
  controllers.found[1] = {{u"vantra-b", u"COM3"}};
  ASSERT_TRUE(controllers.Project().GetTopology()->RemoveItem(controllers.Device()));
  ASSERT_EQ(controllers.Device(), nullptr);
  EXPECT_TRUE(controllers.controllers.Rescan(false, 1, true, true));
  ASSERT_NE(controllers.controllers.GetOnlineController(), nullptr);
  auto* device = dynamic_cast<CNetworkDtmItem*>(controllers.Device());
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(CDtmDeviceType::Matches(&DeviceTypeOf(*controllers.frame.manager, u"vantra-b"),
                                      device->GetDtmWrapper()->GetDeviceType()));
  // Without a project nothing is fitted.
  CControllerManager alone;
  EXPECT_FALSE(alone.ApplyControllerToProject(*controllers.controllers.GetOnlineController()));
}

// The help pane follows the online controller: choosing it from the project tells the framework whatever
// the choice: a project that tells no controller, the project's own controller, the first one fitted to a
// project that lost its device, or no project at all.
TEST(ControllerManager, ChoosingTheOnlineControllerFromTheProjectTellsTheFrameworkInEveryCase) {
  Controllers controllers;
  const auto select = [&] {
    const int before = controllers.framework.controllerChanges;
    const bool selected = controllers.controllers.SelectOnlineFromProject();
    EXPECT_EQ(controllers.framework.controllerChanges, before + 1);
    return selected;
  };
  // The driver's DTM holds no communication settings yet: the project tells no controller.
  EXPECT_FALSE(select());
  EXPECT_EQ(controllers.controllers.GetOnlineController(), nullptr);
  // The project stands for the second controller the scan finds: that one.
  controllers.found[1] = {{u"vantra-b", u"COM3"}, {u"vantra-a", u"COM1"}};
  ASSERT_TRUE(controllers.controllers.Rescan(false, 1, true, false));
  ASSERT_TRUE(controllers.controllers.ApplyControllerToProject(*controllers.controllers.GetControllerAt(1)));
  EXPECT_TRUE(select());
  EXPECT_EQ(controllers.controllers.GetOnlineController(), controllers.controllers.GetControllerAt(1));
  // The network lost its device: the first known controller, the project fitted to it.
  ASSERT_TRUE(controllers.Project().GetTopology()->RemoveItem(controllers.Device()));
  EXPECT_TRUE(select());
  EXPECT_EQ(controllers.controllers.GetOnlineController(), controllers.controllers.GetControllerAt(0));
  // No project: false, and told all the same.
  controllers.controllers.DisconnectOnline();
  ASSERT_TRUE(controllers.manager.CloseProject());
  EXPECT_FALSE(select());
}

TEST(ControllerManager, AnIdentifiedDeviceGivesTheControllersThePoolsRecords) {
  Controllers c;
  c.found[1] = {{u"vantra-a", u"COM1"}, {u"vantra-b", u"COM3"}};
  c.found[2] = {{u"vantra-a", u"SIM"}};
  ASSERT_TRUE(c.controllers.Rescan(false, 0, true, false));
  EXPECT_FALSE(c.controllers.IsFirmwareAdjusted());  // no pool
  auto* device = dynamic_cast<CNetworkDtmItem*>(c.Device());
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(c.controllers.UpdateFirmwareInfo(device));  // no pool: nothing changes
  ASSERT_TRUE(c.controllers.SelectControllerByIndex(0));
  COnlineController* online = c.controllers.GetOnlineController();
  const std::uint32_t otherHardware = c.controllers.GetControllerAt(1)->GetHardwareIdentity();
  const std::uint32_t otherSoftware = c.controllers.GetControllerAt(1)->GetSoftwareIdentity();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
  bool adjusted = false, found = false;
  c.controllers.SetFirmwarePool({[&](std::uint32_t hardware, std::uint32_t software, CFirmwareInfo& record) {
                                   asked.emplace_back(hardware, software);
                                   record.SetPackagePath(u"/no/such/package.bin");
                                   return found;
                                 },
                                 [&] { return adjusted; }, nullptr});
  EXPECT_FALSE(c.controllers.IsFirmwareAdjusted());
  adjusted = true;
  EXPECT_TRUE(c.controllers.IsFirmwareAdjusted());
  // The device reported software 0x0102, hardware 0x0304, application 0x0506 version 0x0708.
  device->SetVersionRecord(0x0102, 0x0304, 0x0506, 0x0708, 1);
  EXPECT_FALSE(CControllerManager::MatchesDeviceItem(*online, *device));
  // The pool knows none: every controller of both lists is asked in order, the online one with the identity
  // the device's words form, the others with their own; nobody changes.
  const int before = c.observer.notifications;
  EXPECT_TRUE(c.controllers.UpdateFirmwareInfo(device));
  EXPECT_EQ(c.observer.notifications, before + 1);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], std::make_pair(0x03040506u, 0x01020708u));
  EXPECT_EQ(asked[1], std::make_pair(otherHardware, otherSoftware));
  EXPECT_FALSE(CControllerManager::MatchesDeviceItem(*online, *device));
  // A record whose package cannot be read: the online controller takes the identity values, refuses the
  // record, and the controllers after it are not updated.
  asked.clear();
  found = true;
  EXPECT_FALSE(c.controllers.UpdateFirmwareInfo(device));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(online->GetHardwareIdentity(), 0x03040506u);
  EXPECT_EQ(online->GetSoftwareIdentity(), 0x01020708u);
  EXPECT_TRUE(CControllerManager::MatchesDeviceItem(*online, *device));
  EXPECT_EQ(c.controllers.GetControllerAt(1)->GetHardwareIdentity(), otherHardware);
  EXPECT_TRUE(c.controllers.UpdateFirmwareInfo(nullptr));

  // Fitting the project to a controller the device item does not stand for clears the adjusted flag; the
  // controller it stands for leaves it.
  int clears = 0;
  c.controllers.SetFirmwarePool({[&](std::uint32_t, std::uint32_t, CFirmwareInfo&) { return false; },
                                 [&] { return adjusted; }, [&] { ++clears; }});
  EXPECT_TRUE(c.controllers.ApplyControllerToProject(*online));
  EXPECT_EQ(clears, 0);
  EXPECT_TRUE(c.controllers.ApplyControllerToProject(*c.controllers.GetControllerAt(0, 2)));
  EXPECT_EQ(clears, 1);
}

TEST(ControllerManager, ARescanScansAKindWhoseOptionIsOffOnlyWhenForced) {
  struct Case {
    bool virtualOn, force;
    int kind;
    bool result;
    int hardwareScans, virtualScans;
  };
  const Case cases[] = {
      // The defaults: real controllers scanned, virtual ones not (a failure unless forced).
      {false, false, 0, false, 1, 0}, {false, true, 0, true, 1, 1}, {false, false, 1, true, 1, 0},
      {false, false, 2, false, 0, 0}, {true, false, 0, true, 1, 1}, {true, false, 2, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "virtual " << c.virtualOn << " force " << c.force << " kind " << c.kind);
    Controllers controllers;
    controllers.found[1] = {{u"vantra-a", u"COM1"}};
    controllers.found[2] = {{u"vantra-a", u"SIM"}};
    ASSERT_TRUE(controllers.options.SetBooleanOption(u"VirtualController", u"ScanVirtualControllers", c.virtualOn));
    EXPECT_EQ(controllers.controllers.Rescan(false, c.kind, c.force, false), c.result);
    EXPECT_EQ(controllers.scans[1], c.hardwareScans);
    EXPECT_EQ(controllers.scans[2], c.virtualScans);
    std::vector<CStdStr<WCHAR>> names;
    controllers.controllers.GetControllerNames(names);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(c.hardwareScans + c.virtualScans));
  }
}

TEST(ControllerManager, CorruptFirmwareNeedsTheThreeWordsSetAndAHardwareVersion) {
  struct Case {
    const char16_t* software;
    const char16_t* hardware;
    const char16_t* number;
    const char16_t* version;
    bool corrupt;
  };
  const Case cases[] = {
      {u"65535", u"0", u"65535", u"65535", false},     {u"65535", u"1", u"65535", u"65535", true},
      {u"65535", u"65535", u"65535", u"65535", false}, {u"1", u"1", u"65535", u"65535", false},
      {u"65535", u"1", u"65535", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(c.hardware));
    Controllers controllers;
    controllers.found[1] = {{u"vantra-a", u"COM1"}};
    ASSERT_TRUE(controllers.controllers.Rescan(false, 1, true, false));
    EXPECT_FALSE(controllers.controllers.HasCorruptFirmware());  // nothing online
    controllers.controllers.SelectControllerByIndex(0);
    IUnknown* dtm = controllers.Dtm(controllers.Device());
    fdt_test::SetText(dtm, u"DeviceParameter.SoftwareVersion", c.software);
    fdt_test::SetText(dtm, u"DeviceParameter.HardwareVersion", c.hardware);
    fdt_test::SetText(dtm, u"DeviceParameter.ApplicationNumber", c.number);
    if (c.version) fdt_test::SetText(dtm, u"DeviceParameter.ApplicationVersion", c.version);
    EXPECT_EQ(controllers.controllers.HasCorruptFirmware(), c.corrupt);
  }
}

TEST(ControllerManager, TheActiveControllersInformationAndTheFrameworkToldOfEverySelection) {
  Controllers controllers;
  controllers.found[1] = {{u"vantra-a", u"COM1"}};
  ASSERT_TRUE(controllers.controllers.Rescan(false, 1, true, false));
  CStdStr<WCHAR> name = u"kept", version = u"kept";
  WORD words[4] = {9, 9, 9, 9};
  EXPECT_FALSE(controllers.controllers.GetActiveControllerInfo(name, version, words));  // nothing online
  EXPECT_EQ(name, u"kept");
  EXPECT_EQ(words[0], 9);
  // Every selection tells the framework, also one that keeps the online controller.
  EXPECT_EQ(controllers.framework.controllerChanges, 0);
  controllers.controllers.SelectControllerByIndex(0);
  controllers.controllers.SelectControllerByIndex(0);
  EXPECT_EQ(controllers.framework.controllerChanges, 2);

  IUnknown* dtm = controllers.Dtm(controllers.Device());
  const std::pair<const char16_t*, LONG> answers[] = {
      {u"SoftwareVersion", 0x5002}, {u"HardwareVersion", 1}, {u"ApplicationNumber", 2}, {u"ApplicationVersion", 3}};
  for (const auto& [word, value] : answers) fdt_test::SetAnswer(dtm, word, value);
  fdt_test::SetText(dtm, u"Parameters",
                    u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"vantra-a\">"
                    u"<fdt:VersionInformation name=\"Vantra A\" vendor=\"Korvel\" version=\"2.1\"/>"
                    u"</fdt:DtmDeviceType></FDT>");
  ASSERT_TRUE(controllers.controllers.GetActiveControllerInfo(name, version, words));
  EXPECT_EQ(name, u"Vantra A");
  EXPECT_EQ(version, u"2.1");
  EXPECT_EQ((std::vector<WORD>{words, words + 4}), (std::vector<WORD>{0x5002, 1, 2, 3}));
  // A DTM that names no device type: the words only.
  fdt_test::SetText(dtm, u"Parameters", u"<FDT/>");
  name = u"kept";
  EXPECT_TRUE(controllers.controllers.GetActiveControllerInfo(name, version, words));
  EXPECT_EQ(name, u"kept");
  // A DTM that cannot tell its words: 0 for each.
  fdt_test::SetAnswer(dtm, u"GetVersion", -1);
  ASSERT_TRUE(controllers.controllers.GetActiveControllerInfo(name, version, words));
  EXPECT_EQ((std::vector<WORD>{words, words + 4}), (std::vector<WORD>{0, 0, 0, 0}));
}

TEST(ControllerManager, ObserversOnceEach) {
  CControllerManager manager;
  CountingObserver first, second;
  EXPECT_TRUE(manager.AddObserver(&first));
  EXPECT_FALSE(manager.AddObserver(&first));
  EXPECT_FALSE(manager.AddObserver(nullptr));
  EXPECT_TRUE(manager.AddObserver(&second));
  manager.NotifyObservers();
  EXPECT_EQ(first.notifications, 1);
  EXPECT_EQ(second.notifications, 1);
  EXPECT_TRUE(manager.RemoveObserver(&first));
  EXPECT_FALSE(manager.RemoveObserver(&first));
  manager.NotifyObservers();
  EXPECT_EQ(first.notifications, 1);
  EXPECT_EQ(second.notifications, 2);
  // Without framework or lock the scans do nothing and report true.
  EXPECT_TRUE(manager.RescanControllers(true, 0, false, true));
  EXPECT_TRUE(manager.ConnectAtStart(true));
}

}  // namespace
