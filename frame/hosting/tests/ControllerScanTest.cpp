// The controller scan over the catalog's test communication DTM with scripted scanners on its channels:
// controllers with their names (from the firmware pool's package, else the device type) and settings, the
// wait for the scan's end on the clock, channels without a scanner, a scan that never ends, a device no DTM
// serves, a connection that fails, and one controller that two channels report (listed with each); the DTM
// is disconnected after every port and released at the end. The same
// scan then runs through the test DTM's channels themselves: their network scanning interface and, for a
// controller's settings, their private communication interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HostingTestSupport.h"
#include "frame/hosting/ControllerScan.h"
#include "platform/text/codec.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

using namespace hosting_test;
using fdt_test::SetAnswer;
using fdt_test::SetText;

namespace {

// What one channel's scanner answers; a channel without a script offers no scanner.
struct ChannelScript {
  std::vector<std::u16string> interfaces{u"USB"};
  std::vector<std::u16string> ports{u"USB0"};
  // The scan state it reaches (after two looks at "running").
  LONG finalState = 4;
  // The devices scanned on each port.
  std::map<std::u16string, std::vector<IControllerScanner::Device>> devices;
  DWORD baudrate = 115200;
};

struct ScanRecord {
  std::vector<std::string> calls;
  // Whether the driver item was connected when each port's selections were cleared.
  std::vector<bool> connectedAtClear;
};

class ScriptedScanner : public IControllerScanner {
 public:
  ScriptedScanner(const ChannelScript& script, ScanRecord& record, CNetworkDtmItem* driver)
      : script_(script), record_(record), driver_(driver) {}
  bool GetInterfaceNames(std::vector<std::u16string>& names) override {
    names = script_.interfaces;
    return true;
  }
  bool GetPortNames(std::vector<std::u16string>& names) override {
    names = script_.ports;
    return true;
  }
  bool SelectInterface(const std::u16string& name) override {
    interface_ = name;
    return true;
  }
  bool SelectPort(const std::u16string& name) override {
    port_ = name;
    record_.calls.push_back("Select " + std::string(name.begin(), name.end()));
    return true;
  }
  bool ClearInterfaceSelection() override { return true; }
  bool ClearPortSelection() override {
    record_.connectedAtClear.push_back(driver_->IsConnected());
    return true;
  }
  bool StartScan() override {
    looks_ = 0;
    return true;
  }
  bool GetScanState(LONG& state) override {
    state = ++looks_ > 2 ? script_.finalState : 2;
    return true;
  }
  bool GetScannedDeviceIds(std::vector<DWORD>& ids) override {
    ids.clear();
    const auto found = script_.devices.find(port_);
    if (found != script_.devices.end()) {
      for (DWORD id = 0; id < found->second.size(); ++id) ids.push_back(id);
    }
    return true;
  }
  bool GetScannedDevice(DWORD id, Device& device) override {
    device = script_.devices.at(port_).at(id);
    return true;
  }
  bool ReadCommunication(const std::u16string&, std::u16string& interfaceName, std::u16string& port, DWORD& baudrate,
                         DWORD& timeout) override {
    interfaceName = interface_;
    port = port_;
    baudrate = script_.baudrate;
    timeout = 500;
    return true;
  }

 private:
  const ChannelScript& script_;
  ScanRecord& record_;
  CNetworkDtmItem* driver_;
  std::u16string interface_, port_;
  int looks_ = 0;
};

IControllerScanner::Device Vantra(const std::u16string& protocol = u"Ia") {
  IControllerScanner::Device device;
  device.protocolStack = protocol;
  device.address.push_back(u'1');
  device.vendorId = 0x12;
  device.productCode = 0x00120034;
  device.revisionNumber = 0x01020003;
  return device;
}

struct ScanFrame {
  CComPtr<IUnknown> defaults = CatalogDefaults();
  HostingFrame frame;
  korvel::testing::FakeNetworkFramework framework;
  CNetworkView view;
  CNetworkTopology topology;
  std::vector<ChannelScript> channels;
  ScanRecord record;
  std::vector<std::unique_ptr<COnlineController>> controllers;
  // The firmware pool the scan names its controllers from (none: the device types name them).
  FirmwareRecordLookup firmware;

  explicit ScanFrame(int channelCount) {
    ScriptThreeDtms(defaults);
    // The device DTM serves the scanned device of protocol Ia and manufacturer 0x12.
    SetText(defaults, u"DtmVantra.Identifications.Ia",
            u"<FDT xmlns:ident=\"x-schema:DTMIdentSchema.xml\"><DeviceIdentifications><DeviceIdentification>"
            u"<IdManufacturer ident:value=\"\"><ident:RegExpr match=\"0x00000012\"/></IdManufacturer>"
            u"</DeviceIdentification></DeviceIdentifications></FDT>");
    SetAnswer(defaults, u"Trennick.Channels", channelCount);
    SetText(defaults, u"Trennick.Functions",
            u"<FDT><Functions fdt:name=\"Comm\"><Function label=\"Setup\" functionId=\"61\" hasGUI=\"1\"/>"
            u"</Functions></FDT>");
    EXPECT_TRUE(frame.manager->Start());
    view.SetCatalog(frame.manager->GetCatalog());
    view.SetFramework(&framework);
    topology.SetContext({frame.manager->GetEventManager(), frame.manager->GetInstanceManager(),
                         frame.manager->GetContextManager(), nullptr, frame.manager->GetContainerWrapper()});
    topology.SetView(&view);
    channels.resize(static_cast<std::size_t>(channelCount));
  }

  // Scans the catalog's hardware communication DTM; the channels without a script offer no scanner.
  bool Scan(std::vector<bool> offered = {}) {
    offered.resize(channels.size(), true);
    return ScanWith([this, offered](CNetworkFdtChannelItem& channel) -> std::unique_ptr<IControllerScanner> {
      CNetworkItem* driver = channel.GetParent();
      const auto& siblings = driver->GetChildren();
      const auto index =
          static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), &channel) - siblings.begin());
      if (index >= channels.size() || !offered[index]) return nullptr;
      return std::make_unique<ScriptedScanner>(channels[index], record, static_cast<CNetworkDtmItem*>(driver));
    });
  }

  // Scans the catalog's hardware communication DTM through its channels' own scanning interfaces.
  bool ScanChannels() { return ScanWith(CreateChannelScanner); }

  bool ScanWith(ControllerScannerFactory scanners) {
    CControllerScan scan(topology, *frame.manager->GetCatalog(), std::move(scanners), frame.clock, firmware);
    std::vector<CDtmDeviceType*> hardware;
    EXPECT_TRUE(frame.manager->GetHardwareCommDeviceTypes(&hardware));
    EXPECT_EQ(hardware.size(), 1u);
    return !hardware.empty() && scan.ScanCommDeviceType(*hardware.front(), controllers);
  }
};

TEST(ControllerScan, EveryPortIsScannedAndTheControllersFoundCarryTheirSettings) {
  ScanFrame scan(1);
  scan.channels[0].ports = {u"USB0", u"USB1"};
  scan.channels[0].devices[u"USB0"] = {Vantra()};
  ASSERT_TRUE(scan.Scan());
  EXPECT_EQ(scan.record.calls, (std::vector<std::string>{"Select USB0", "Select USB1"}));
  ASSERT_EQ(scan.controllers.size(), 1u);
  const COnlineController& controller = *scan.controllers[0];
  EXPECT_EQ(controller.GetName(), u"vantra-a - USB0");
  EXPECT_EQ(controller.GetProtocolStack(), u"Ia");
  EXPECT_EQ(controller.GetInterface(), u"USB");
  EXPECT_EQ(controller.GetBaudrate(), 115200u);
  EXPECT_EQ(controller.GetHardwareIdentity(), 0x00120034u);
  EXPECT_EQ(controller.GetSoftwareIdentity(), 0x01020003u);
  CDtmDeviceType comm;
  controller.GetCommDeviceType(comm);
  EXPECT_EQ(comm.GetDeviceTypeId(), u"usb");
  // Disconnected after each port; the scratch network and its DTM are gone.
  EXPECT_EQ(scan.record.connectedAtClear, (std::vector<bool>{false, false}));
  EXPECT_TRUE(scan.topology.GetItems().empty());
  EXPECT_TRUE(scan.frame.manager->GetInstanceManager()->GetInstances().empty());
}

TEST(ControllerScan, PortsThatFindNoKnownControllerAddNoneAndAreLeftDisconnected) {
  struct Case {
    const char* what;
    LONG finalState;
    IControllerScanner::Device device;
    bool offered;
    bool result;
  };
  const Case cases[] = {
      {"a scan that ends in state 5", 5, Vantra(), true, true},
      {"a scan that never ends", 2, Vantra(), true, true},
      {"a device no DTM serves", 4, Vantra(u"Iz"), true, false},
      {"a channel without scanner", 4, Vantra(), false, false},
  };
  for (const Case& test : cases) {
    ScanFrame scan(1);
    scan.channels[0].finalState = test.finalState;
    scan.channels[0].devices[u"USB0"] = {test.device};
    const std::uint64_t before = scan.frame.clock.Current();
    EXPECT_EQ(scan.Scan({test.offered}), test.result) << test.what;
    const std::size_t expected = test.finalState == 5 ? 1 : 0;
    EXPECT_EQ(scan.controllers.size(), expected) << test.what;
    if (test.offered) {
      EXPECT_EQ(scan.record.connectedAtClear, std::vector<bool>{false}) << test.what;
    }
    if (test.finalState == 2) {
      // Waited up to the bound, polling every 10 ms, and no longer.
      const std::uint64_t waited = scan.frame.clock.Current() - before;
      EXPECT_GE(waited, CControllerScan::kScanTimeout) << test.what;
      EXPECT_LT(waited, CControllerScan::kScanTimeout + 1000) << test.what;
    }
    EXPECT_TRUE(scan.topology.GetItems().empty()) << test.what;
  }
}

TEST(ControllerScan, AConnectionThatFailsSkipsThePort) {
  ScanFrame scan(1);
  SetAnswer(scan.defaults, u"Trennick.SetCommunication", 0);
  scan.channels[0].devices[u"USB0"] = {Vantra()};
  EXPECT_FALSE(scan.Scan());
  EXPECT_TRUE(scan.controllers.empty());
  EXPECT_EQ(scan.record.connectedAtClear, std::vector<bool>{false});
}

TEST(ControllerScan, AControllerThatTwoChannelsReportIsListedWithEach) {
  ScanFrame scan(2);
  for (ChannelScript& channel : scan.channels) channel.devices[u"USB0"] = {Vantra()};
  scan.channels[1].baudrate = 1000000;  // the same controller whatever the baudrate
  ASSERT_TRUE(scan.Scan());
  ASSERT_EQ(scan.controllers.size(), 2u);
  EXPECT_TRUE(scan.controllers[0]->IsSameController(*scan.controllers[1]));
  EXPECT_EQ(scan.controllers[0]->GetBaudrate(), 115200u);
  EXPECT_EQ(scan.controllers[1]->GetBaudrate(), 1000000u);
  EXPECT_EQ(scan.record.connectedAtClear, (std::vector<bool>{false, false}));
  // A second port makes a second controller.
  scan.channels[1].ports = {u"USB1"};
  scan.channels[1].devices[u"USB1"] = {Vantra()};
  scan.controllers.clear();
  ASSERT_TRUE(scan.Scan());
  EXPECT_EQ(scan.controllers.size(), 2u);
  EXPECT_FALSE(scan.controllers[0]->IsSameController(*scan.controllers[1]));
}

// The pool's package of the controller's identities names it; a package gone from its place keeps the
// pool's record and names the controller by its device type; without a record the device type names it.
TEST(ControllerScan, TheFirmwarePoolNamesTheControllersItHoldsAPackageFor) {
  korvel::testing::TempFolder folder;
  const std::string package = folder.File("VantraSimulator.bin");
  korvel::testing::FirmwarePackageEntry firmware;
  firmware.descriptionText =
      "<ISO15745ProfileContainer><Profile><ProfileBody><DeviceIdentity><productFamily>Vantra</productFamily>"
      "<productName>Vantra 48</productName><productText><label lang=\"en\">Servo</label></productText>"
      "<orderNumber>V-48-01</orderNumber></DeviceIdentity></ProfileBody></Profile></ISO15745ProfileContainer>";
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(package, {firmware}));
  CFirmwareInfo record;
  record.SetPackagePath(korvel::text::Utf8ToUtf16(package));
  record.SetStoragePath(u"VantraFirmware1");

  ScanFrame scan(1);
  scan.channels[0].ports = {u"USB0", u"USB1"};
  scan.channels[0].devices[u"USB0"] = {Vantra()};
  IControllerScanner::Device other = Vantra();
  other.productCode = 0x00990001;
  scan.channels[0].devices[u"USB1"] = {other};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
  scan.firmware = [&](std::uint32_t hardware, std::uint32_t software, CFirmwareInfo& found) {
    asked.emplace_back(hardware, software);
    if (hardware != 0x00120034u || software != 0x01020003u) return false;
    found = record;
    return true;
  };
  ASSERT_TRUE(scan.Scan());
  EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x00120034u, 0x01020003u},
                                                                         {0x00990001u, 0x01020003u}}));
  ASSERT_EQ(scan.controllers.size(), 2u);
  EXPECT_EQ(scan.controllers[0]->GetName(), u"Vantra 48 - USB0");
  EXPECT_EQ(scan.controllers[0]->GetFirmware().GetPackagePath(), record.GetPackagePath());
  EXPECT_EQ(scan.controllers[1]->GetName(), u"vantra-a - USB1");
  EXPECT_TRUE(scan.controllers[1]->GetFirmware().GetPackagePath().empty());

  // The package gone: the record stays with the controller, the device type names it.
  std::filesystem::remove(package);
  scan.controllers.clear();
  ASSERT_TRUE(scan.Scan());
  ASSERT_EQ(scan.controllers.size(), 2u);
  EXPECT_EQ(scan.controllers[0]->GetName(), u"vantra-a - USB0");
  EXPECT_EQ(scan.controllers[0]->GetFirmware().GetPackagePath(), record.GetPackagePath());
}

// --- through the test communication DTM's channel interfaces ---------------------------------------------

// One device a channel's scan finds: "stack,address,vendor id,device type,name,product code,revision,serial".
constexpr char16_t kScannedVantra[] = u"Ia,1,0x12,0,Vantra,0x00120034,0x01020003,77";

// "Trennick.Channel<n>.Scan.<word>" of the catalog's test communication DTM (n a digit).
std::u16string ChannelScanWord(int channel, const std::u16string& word) {
  return u"Trennick.Channel" + std::u16string(1, static_cast<char16_t>(u'0' + channel)) + u".Scan." + word;
}

// Scripts channel n of the test communication DTM to scan on interface USB and the ports given.
void ScriptChannelScanner(IUnknown* defaults, int channel, const std::u16string& ports) {
  const std::u16string prefix = ChannelScanWord(channel, u"");
  SetText(defaults, prefix + u"Interfaces", u"USB");
  SetText(defaults, prefix + u"Ports", ports);
}

std::vector<std::u16string> LogLines(IUnknown* defaults) {
  std::vector<std::u16string> lines;
  const std::u16string log = fdt_test::Log(defaults);
  std::size_t start = 0;
  for (std::size_t end; (end = log.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
    lines.push_back(log.substr(start, end - start));
  }
  return lines;
}

TEST(ControllerScanThroughChannels, EveryPortIsScannedAndTheSettingsComeFromTheProtocolStack) {
  ScanFrame scan(1);
  ScriptChannelScanner(scan.defaults, 1, u"USB0|USB1");
  SetText(scan.defaults, u"Trennick.Channel1.Scan.Devices.USB0", kScannedVantra);
  SetAnswer(scan.defaults, u"Trennick.Channel1.Scan.Baudrate", 115200);
  ASSERT_TRUE(scan.ScanChannels());
  // Selected, scanned as the frame scans (stack "-", no callback, false) while connected (the channel
  // refuses a scan otherwise), the device's stack asked for, and disconnected before the selections go.
  EXPECT_EQ(LogLines(scan.defaults), (std::vector<std::u16string>{
                                         u"Channel1.SelectInterface USB",
                                         u"Channel1.SelectPort USB0",
                                         u"Channel1.StartScanning - none false",
                                         u"Channel1.GetDevice 100",
                                         u"Channel1.PS_GetProtocolStack Ia",
                                         u"Channel1.SelectAllInterfaces disconnected",
                                         u"Channel1.SelectAllPorts disconnected",
                                         u"Channel1.SelectInterface USB",
                                         u"Channel1.SelectPort USB1",
                                         u"Channel1.StartScanning - none false",
                                         u"Channel1.SelectAllInterfaces disconnected",
                                         u"Channel1.SelectAllPorts disconnected",
                                     }));
  ASSERT_EQ(scan.controllers.size(), 1u);
  const COnlineController& controller = *scan.controllers[0];
  EXPECT_EQ(controller.GetName(), u"vantra-a - USB0");
  EXPECT_EQ(controller.GetProtocolStack(), u"Ia");
  EXPECT_EQ(controller.GetInterface(), u"USB");
  EXPECT_EQ(controller.GetPort(), u"USB0");
  EXPECT_EQ(controller.GetBaudrate(), 115200u);
  EXPECT_EQ(controller.GetHardwareIdentity(), 0x00120034u);
  EXPECT_EQ(controller.GetSoftwareIdentity(), 0x01020003u);
  EXPECT_TRUE(scan.topology.GetItems().empty());
  EXPECT_TRUE(scan.frame.manager->GetInstanceManager()->GetInstances().empty());
}

TEST(ControllerScanThroughChannels, PortsWithoutAKnownControllerAddNoneAndAreLeftDisconnected) {
  struct Case {
    const char* what;
    bool offered;
    LONG endState;
    const char16_t* devices;
    LONG malformed;
    bool result;
    std::size_t controllers;
    LONG noCommunication = 0;
  };
  const Case cases[] = {
      {"a scan that ends in state 5", true, 5, kScannedVantra, 0, true, 1},
      {"a channel without network scanning", false, 4, kScannedVantra, 0, false, 0},
      {"a scan that never ends", true, 3, kScannedVantra, 0, true, 0},
      {"an empty id list", true, 4, u"", 0, true, 0},
      {"a device no DTM serves", true, 4, u"Iz,1,0x12,0,Other,1,2,3", 0, false, 0},
      {"a device description that cannot be read", true, 4, u"Ia,1", 0, false, 0},
      {"names and ids that are no arrays", true, 4, kScannedVantra, 1, false, 0},
      {"a channel whose settings cannot be read", true, 4, kScannedVantra, 0, false, 0, 1},
  };
  for (const Case& test : cases) {
    ScanFrame scan(1);
    if (test.offered) ScriptChannelScanner(scan.defaults, 1, u"USB0");
    SetAnswer(scan.defaults, u"Trennick.Channel1.Scan.EndState", test.endState);
    SetText(scan.defaults, u"Trennick.Channel1.Scan.Devices.USB0", test.devices);
    SetAnswer(scan.defaults, u"Trennick.Channel1.Scan.Malformed", test.malformed);
    SetAnswer(scan.defaults, u"Trennick.Channel1.Scan.NoCommunication", test.noCommunication);
    const std::uint64_t before = scan.frame.clock.Current();
    EXPECT_EQ(scan.ScanChannels(), test.result) << test.what;
    EXPECT_EQ(scan.controllers.size(), test.controllers) << test.what;
    const std::vector<std::u16string> lines = LogLines(scan.defaults);
    if (test.offered && !test.malformed) {
      // Scanned, and disconnected before the selections were cleared.
      EXPECT_NE(std::find(lines.begin(), lines.end(), u"Channel1.StartScanning - none false"), lines.end())
          << test.what;
      ASSERT_GE(lines.size(), 2u) << test.what;
      EXPECT_EQ(lines.back(), u"Channel1.SelectAllPorts disconnected") << test.what;
    } else {
      EXPECT_TRUE(lines.empty()) << test.what;
    }
    if (test.endState == 3) {
      // Waited up to the bound on the clock, and no longer.
      const std::uint64_t waited = scan.frame.clock.Current() - before;
      EXPECT_GE(waited, CControllerScan::kScanTimeout) << test.what;
      EXPECT_LT(waited, CControllerScan::kScanTimeout + 1000) << test.what;
    }
    EXPECT_TRUE(scan.topology.GetItems().empty()) << test.what;
    EXPECT_TRUE(scan.frame.manager->GetInstanceManager()->GetInstances().empty()) << test.what;
  }
}

TEST(ControllerScanThroughChannels, AControllerThatTwoChannelsReportIsListedWithEach) {
  ScanFrame scan(2);
  for (int channel : {1, 2}) {
    ScriptChannelScanner(scan.defaults, channel, u"USB0");
    SetText(scan.defaults, ChannelScanWord(channel, u"Devices.USB0"), kScannedVantra);
  }
  SetAnswer(scan.defaults, u"Trennick.Channel2.Scan.Baudrate", 115200);  // the same controller at any rate
  ASSERT_TRUE(scan.ScanChannels());
  ASSERT_EQ(scan.controllers.size(), 2u);
  EXPECT_EQ(scan.controllers[0]->GetBaudrate(), 1000000u);
  EXPECT_EQ(scan.controllers[1]->GetBaudrate(), 115200u);
  const std::vector<std::u16string> lines = LogLines(scan.defaults);
  for (const char16_t* clear : {u"Channel1.SelectAllPorts disconnected", u"Channel2.SelectAllPorts disconnected"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), clear), lines.end());
  }
}

TEST(ControllerScanOfAKind, RunsOverTheTemplateContainersOwnNetworkThroughTheChannelsScanners) {
  ScanFrame scan(1);
  ScriptChannelScanner(scan.defaults, 1, u"USB0");
  SetText(scan.defaults, u"Trennick.Channel1.Scan.Devices.USB0", kScannedVantra);
  std::vector<std::unique_ptr<COnlineController>> found;
  // Kind 1: the catalog's hardware communication DTM, scanned on its own channel.
  ASSERT_TRUE(ScanControllersOfKind(*scan.frame.manager, &scan.framework, 1, found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetName(), u"vantra-a - USB0");
  EXPECT_EQ(found[0]->GetPort(), u"USB0");
  EXPECT_TRUE(scan.frame.manager->GetInstanceManager()->GetInstances().empty());
  // A kind the manager does not know scans nothing.
  EXPECT_FALSE(ScanControllersOfKind(*scan.frame.manager, &scan.framework, 3, found));
  EXPECT_EQ(found.size(), 1u);
}

}  // namespace
