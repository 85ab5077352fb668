#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/XmlReader.h"
#include "dtm/core/scanning/CommSettingTree.h"

namespace {

std::u16string Text(const std::string& narrow) { return std::u16string(narrow.begin(), narrow.end()); }

std::u16string Describe(const CCommSetting& s) {
  return s.GetProtocolStackName() + u"/" + s.GetInterfaceName() + u"/" + s.GetPortName() + u"/" +
         Text(std::to_string(s.GetTransferRate())) + u"/" + Text(std::to_string(s.GetTimeout()));
}

// Two stacks sharing the interface "USB" and its port "USB0"; rates with timeouts that tell the nodes apart.
void Fill(CCommSettingTree& tree) {
  CProtocolStackSetting* v2 = tree.AddProtocolStack(u"V2");
  CInterfaceSetting* usb = v2->AddInterface(u"USB");
  CPortSetting* usb0 = usb->AddPort(u"USB0");
  usb0->AddTransferRate(1000000, 10);
  usb0->AddTransferRate(500000, 11);
  usb->AddPort(u"USB1")->AddTransferRate(1000000, 12);
  CPortSetting* com1 = v2->AddInterface(u"RS232")->AddPort(u"COM1");
  com1->AddTransferRate(115200, 13);
  com1->AddTransferRate(57600, 14);
  CPortSetting* can = tree.AddProtocolStack(u"CANopen")->AddInterface(u"USB")->AddPort(u"USB0");
  can->AddTransferRate(1000000, 20);
  can->AddTransferRate(250000, 21);
  can->AddTransferRate(-1, 22);
}

std::vector<std::u16string> Walk(const CCommSettingTree& tree) {
  std::vector<std::u16string> settings;
  CCommSettingIterator iterator(&tree);
  for (iterator.First(); !iterator.IsEnd(); iterator.Next()) settings.push_back(Describe(iterator.Current()));
  return settings;
}

std::vector<std::u16string> Listed(const CCommSettingList& list) {
  std::vector<std::u16string> settings;
  for (std::size_t i = 0; i < list.GetCount(); ++i) settings.push_back(Describe(*list.GetAt(i)));
  return settings;
}

struct WalkCase {
  const char* what;
  std::function<void(CCommSettingTree&)> select;
  std::vector<std::u16string> settings;
};

TEST(CommSettingTree, TheIteratorYieldsTheConsideredPortsRates) {
  const WalkCase cases[] = {
      {"nothing selected",
       [](CCommSettingTree&) {},
       {u"V2/USB/USB0/1000000/10", u"V2/USB/USB0/500000/11", u"V2/USB/USB1/1000000/12", u"V2/RS232/COM1/115200/13",
        u"V2/RS232/COM1/57600/14", u"CANopen/USB/USB0/1000000/20", u"CANopen/USB/USB0/250000/21",
        u"CANopen/USB/USB0/-1/22"}},
      {"selected stack",
       [](CCommSettingTree& t) { ASSERT_TRUE(t.SelectProtocolStack(u"CANopen")); },
       {u"CANopen/USB/USB0/1000000/20", u"CANopen/USB/USB0/250000/21", u"CANopen/USB/USB0/-1/22"}},
      {"selected interface in the stacks that have it",
       [](CCommSettingTree& t) { t.SelectInterface(u"USB"); },
       {u"V2/USB/USB0/1000000/10", u"V2/USB/USB0/500000/11", u"V2/USB/USB1/1000000/12", u"CANopen/USB/USB0/1000000/20",
        u"CANopen/USB/USB0/250000/21", u"CANopen/USB/USB0/-1/22"}},
      {"selected port",
       [](CCommSettingTree& t) {
         t.SelectProtocolStack(u"V2");
         t.SelectPort(u"USB1");
       },
       {u"V2/USB/USB1/1000000/12", u"V2/RS232/COM1/115200/13", u"V2/RS232/COM1/57600/14"}},
      {"automatic rate: one setting for its port whatever is selected",
       [](CCommSettingTree& t) {
         t.SelectProtocolStack(u"CANopen");
         t.DeselectTransferRate(-1);
         t.SetAutoTransferRate(-1);
       },
       {u"CANopen/USB/USB0/-1/22"}},
      {"deselected rates are skipped",
       [](CCommSettingTree& t) {
         t.DeselectTransferRate(1000000);
         t.DeselectTransferRate(57600);
       },
       {u"V2/USB/USB0/500000/11", u"V2/RS232/COM1/115200/13", u"CANopen/USB/USB0/250000/21",
        u"CANopen/USB/USB0/-1/22"}},
      {"a name that differs in letter case selects nothing",
       [](CCommSettingTree& t) {
         EXPECT_FALSE(t.SelectProtocolStack(u"canopen"));
         t.SelectInterface(u"rs232");
         t.SelectPort(u"com1");
       },
       {u"V2/USB/USB0/1000000/10", u"V2/USB/USB0/500000/11", u"V2/USB/USB1/1000000/12", u"V2/RS232/COM1/115200/13",
        u"V2/RS232/COM1/57600/14", u"CANopen/USB/USB0/1000000/20", u"CANopen/USB/USB0/250000/21",
        u"CANopen/USB/USB0/-1/22"}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    CCommSettingTree tree;
    Fill(tree);
    c.select(tree);
    EXPECT_EQ(Walk(tree), c.settings);
    // A copy carries the selections by name and value.
    const std::unique_ptr<CCommSettingTree> copy = tree.Clone();
    EXPECT_EQ(Walk(*copy), c.settings);
  }
  CCommSettingTree empty;
  EXPECT_TRUE(Walk(empty).empty());
  CCommSettingIterator nothing(nullptr);
  nothing.First();
  EXPECT_TRUE(nothing.IsEnd());
}

TEST(CommSettingTree, BuildSettingListWithAnAutomaticRateKeepsOnlyThatRate) {
  CCommSettingTree tree;
  Fill(tree);
  EXPECT_EQ(tree.BuildSettingList()->GetCount(), 8u);
  // The automatic rate is set where a port has it; the other ports keep their selected rates, of which
  // only those at that rate are kept.
  tree.SetAutoTransferRate(1000000);
  std::int32_t rate = 0;
  ASSERT_TRUE(tree.GetAutoTransferRate(rate));
  EXPECT_EQ(rate, 1000000);
  EXPECT_EQ(Listed(*tree.BuildSettingList()),
            (std::vector<std::u16string>{u"V2/USB/USB0/1000000/10", u"V2/USB/USB1/1000000/12",
                                         u"CANopen/USB/USB0/1000000/20"}));
  EXPECT_TRUE(tree.ClearAutoTransferRate());
  EXPECT_FALSE(tree.GetAutoTransferRate(rate));
}

TEST(CommSettingTree, SelectionsAndLookups) {
  CCommSettingTree tree;
  Fill(tree);
  CStdStr<WCHAR> name;
  EXPECT_FALSE(tree.GetSelectedProtocolStack(name));
  EXPECT_FALSE(tree.GetSelectedInterface(name));
  EXPECT_FALSE(tree.GetSelectedPort(name));
  ASSERT_TRUE(tree.SelectProtocolStack(u"V2"));
  EXPECT_FALSE(tree.SelectProtocolStack(u"Gone"));
  ASSERT_TRUE(tree.GetSelectedProtocolStack(name));
  EXPECT_EQ(name, u"V2");

  // Building refuses names and rates a level has already; the first node keeps its timeout.
  EXPECT_EQ(tree.AddProtocolStack(u"V2"), nullptr);
  EXPECT_NE(tree.AddProtocolStack(u"v2"), nullptr);
  CPortSetting* usb0 = tree.FindProtocolStack(u"V2")->FindInterface(u"USB")->FindPort(u"USB0");
  EXPECT_EQ(usb0->AddTransferRate(1000000, 99), nullptr);
  EXPECT_EQ(usb0->FindTransferRate(1000000)->GetTimeout(), 10u);
  EXPECT_EQ(tree.FindProtocolStack(u"V2")->AddInterface(u"USB"), nullptr);

  std::vector<CStdStr<WCHAR>> names;
  tree.GetProtocolStackNames(names);
  EXPECT_EQ(names, (std::vector<CStdStr<WCHAR>>{u"V2", u"CANopen", u"v2"}));
  names.clear();
  tree.GetInterfaceNames(names);
  EXPECT_EQ(names, (std::vector<CStdStr<WCHAR>>{u"USB", u"RS232"}));
  names = {u"COM1"};
  tree.GetPortNames(names);
  EXPECT_EQ(names, (std::vector<CStdStr<WCHAR>>{u"COM1", u"USB0", u"USB1"}));

  // The interface selection goes to every stack that has one of that name; the first is reported.
  tree.SelectAllProtocolStacks();
  tree.SelectInterface(u"USB");
  ASSERT_TRUE(tree.GetSelectedInterface(name));
  EXPECT_EQ(name, u"USB");
  EXPECT_EQ(tree.FindProtocolStack(u"CANopen")->Interfaces().GetSelected()->GetName(), u"USB");
  EXPECT_EQ(tree.FindProtocolStack(u"V2")->FindInterface(u"RS232")->Ports().GetSelected(), nullptr);
  tree.SelectPort(u"USB1");
  ASSERT_TRUE(tree.GetSelectedPort(name));
  EXPECT_EQ(name, u"USB1");
  std::vector<std::int32_t> rates;
  tree.GetTransferRates(rates);
  // V2 scans its port USB1 only; CANopen has no USB1 and scans all its ports.
  EXPECT_EQ(rates, (std::vector<std::int32_t>{1000000, 250000, -1}));
  EXPECT_TRUE(tree.SelectAllPorts());
  EXPECT_FALSE(tree.GetSelectedPort(name));
  EXPECT_TRUE(tree.SelectAllInterfaces());
  EXPECT_FALSE(tree.GetSelectedInterface(name));

  EXPECT_TRUE(tree.IsTransferRateSelected(57600));
  tree.DeselectTransferRate(57600);
  EXPECT_FALSE(tree.IsTransferRateSelected(57600));
  EXPECT_FALSE(tree.IsTransferRateSelected(42));
  tree.SelectTransferRate(57600);
  EXPECT_TRUE(tree.IsTransferRateSelected(57600));
}

// The tree of a channel, a scanning setting over it, and its stored form.
struct Stored {
  CNetworkScanningSetting setting;
  Stored() { Fill(*setting.GetTree()); }

  std::string Write() {
    CXmlReader writer;
    EXPECT_TRUE(writer.AddElement(u"NetworkScanning"));
    EXPECT_TRUE(setting.WriteXml(&writer));
    CStdStr<WCHAR> text;
    writer.GetDocument()->GetXmlText(text);
    std::string narrow;
    for (char16_t c : text) narrow += static_cast<char>(c);
    return narrow;
  }
  bool Read(const std::string& xml) {
    CXmlReader reader;
    if (!reader.GetDocument()->ParseText(CStdStr<char>(xml))) return false;
    reader.GotoRootElement();
    return setting.ReadXml(&reader);
  }
};

TEST(NetworkScanningSetting, WritesAllAndTheSelectedRates) {
  Stored stored;
  stored.setting.SetNumberOfDevices(3);
  stored.setting.GetTree()->DeselectTransferRate(57600);
  const std::string xml = stored.Write();
  for (const char* part :
       {"<ProtocolStack>All</ProtocolStack>", "<Interface>All</Interface>", "<Port>All</Port>",
        "<TransferRateDetection>Standard</TransferRateDetection>", "<TransferRate>1000000</TransferRate>",
        "<TransferRate>4294967295</TransferRate>", "<NumberOfDevicesInNetwork>3</NumberOfDevicesInNetwork>"}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  }
  EXPECT_EQ(xml.find("57600"), std::string::npos) << xml;

  stored.setting.GetTree()->SelectProtocolStack(u"CANopen");
  stored.setting.GetTree()->SelectInterface(u"USB");
  stored.setting.GetTree()->SelectPort(u"USB0");
  stored.setting.GetTree()->SetAutoTransferRate(-1);
  const std::string automatic = stored.Write();
  for (const char* part :
       {"<ProtocolStack>CANopen</ProtocolStack>", "<Interface>USB</Interface>", "<Port>USB0</Port>",
        "<TransferRateDetection>Auto</TransferRateDetection>", "<TransferRate>4294967295</TransferRate>"}) {
    EXPECT_NE(automatic.find(part), std::string::npos) << part << "\n" << automatic;
  }
  EXPECT_EQ(automatic.find("<TransferRate>1000000"), std::string::npos) << automatic;
  EXPECT_FALSE(stored.setting.WriteXml(nullptr));
}

TEST(NetworkScanningSetting, WrittenSelectionsReadBackIntoAFreshTree) {
  const WalkCase cases[] = {
      {"all", [](CCommSettingTree&) {}, {}},
      {"automatic",
       [](CCommSettingTree& t) {
         t.SelectProtocolStack(u"CANopen");
         t.SetAutoTransferRate(-1);
       },
       {}},
      {"stack, interface, port and some rates",
       [](CCommSettingTree& t) {
         t.SelectProtocolStack(u"V2");
         t.SelectInterface(u"RS232");
         t.SelectPort(u"COM1");
         t.DeselectTransferRate(115200);
       },
       {}},
      {"standard without any rate",
       [](CCommSettingTree& t) {
         for (std::int32_t rate : {1000000, 500000, 115200, 57600, 250000, -1}) t.DeselectTransferRate(rate);
       },
       {}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    Stored written;
    c.select(*written.setting.GetTree());
    Stored read;
    // The reading tree starts with another stack selected, which the stored one replaces.
    read.setting.GetTree()->SelectProtocolStack(u"CANopen");
    ASSERT_TRUE(read.Read(written.Write()));
    EXPECT_EQ(Walk(*read.setting.GetTree()), Walk(*written.setting.GetTree()));
    EXPECT_EQ(read.Write(), written.Write());
  }
}

TEST(NetworkScanningSetting, StoredDataIsAppliedOnlyWhereTheTreeHasIt) {
  const std::string standard = "<TransferRateDetection>Standard</TransferRateDetection>";
  struct Case {
    const char* what;
    std::string xml;
    bool read;
    std::vector<std::u16string> settings;
  } const cases[] = {
      {"no scanning setting: nothing changes",
       "<NetworkScanning><Other/></NetworkScanning>",
       true,
       {u"V2/USB/USB0/1000000/10", u"V2/USB/USB0/500000/11", u"V2/USB/USB1/1000000/12", u"V2/RS232/COM1/115200/13",
        u"V2/RS232/COM1/57600/14", u"CANopen/USB/USB0/1000000/20", u"CANopen/USB/USB0/250000/21",
        u"CANopen/USB/USB0/-1/22"}},
      {"names that no longer exist and a rate no port has",
       "<NetworkScanning><ScanningSetting><ProtocolStack>Gone</ProtocolStack><Interface>Gone</Interface>"
       "<Port>Gone</Port><TransferRateDetection>Auto</TransferRateDetection><TransferRate>42</TransferRate>"
       "</ScanningSetting></NetworkScanning>",
       true,
       {u"V2/USB/USB0/1000000/10", u"V2/USB/USB0/500000/11", u"V2/USB/USB1/1000000/12", u"V2/RS232/COM1/115200/13",
        u"V2/RS232/COM1/57600/14", u"CANopen/USB/USB0/1000000/20", u"CANopen/USB/USB0/250000/21",
        u"CANopen/USB/USB0/-1/22"}},
      {"standard without rates: every rate deselected",
       "<NetworkScanning><ScanningSetting>" + standard + "</ScanningSetting></NetworkScanning>",
       true,
       {}},
      {"missing detection reads as standard; unknown elements, text that is no number and repeated rates",
       "<NetworkScanning><ScanningSetting><Unknown>1</Unknown><Port>COM1</Port><TransferRate>x</TransferRate>"
       "<TransferRate>57600</TransferRate><TransferRate>57600</TransferRate><TransferRate>99999999999999</TransferRate>"
       "<NumberOfDevicesInNetwork>77</NumberOfDevicesInNetwork></ScanningSetting></NetworkScanning>",
       true,
       {u"V2/RS232/COM1/57600/14"}},
      {"a rate written as a negative number",
       "<NetworkScanning><ScanningSetting><ProtocolStack>CANopen</ProtocolStack>" + standard +
           "<TransferRate>-1</TransferRate></ScanningSetting></NetworkScanning>",
       true,
       {u"CANopen/USB/USB0/-1/22"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stored stored;
    EXPECT_EQ(stored.Read(c.xml), c.read);
    EXPECT_EQ(Walk(*stored.setting.GetTree()), c.settings);
    EXPECT_EQ(stored.setting.GetNumberOfDevices(), 0u);
  }
  // Many stored rates are read in one pass.
  std::string many = "<NetworkScanning><ScanningSetting>" + standard;
  for (int i = 0; i < 20000; ++i) many += "<TransferRate>" + std::to_string(i) + "</TransferRate>";
  many += "<TransferRate>250000</TransferRate></ScanningSetting></NetworkScanning>";
  Stored stored;
  ASSERT_TRUE(stored.Read(many));
  EXPECT_EQ(Walk(*stored.setting.GetTree()), (std::vector<std::u16string>{u"CANopen/USB/USB0/250000/21"}));
  EXPECT_FALSE(stored.setting.ReadXml(nullptr));
}

TEST(NetworkScanningSetting, CopiesAreDeep) {
  Stored stored;
  stored.setting.GetRememberedSetting()->Set(u"V2", u"USB", u"USB0", 1000000, 10);
  stored.setting.SetNumberOfDevices(2);
  stored.setting.SetMaxNumberOfDevices(5);
  stored.setting.SetSelectedMethodTab(1);
  stored.setting.GetTree()->SelectProtocolStack(u"V2");
  CNetworkScanningSetting copy(stored.setting);
  CNetworkScanningSetting assigned;
  assigned = stored.setting;
  const CNetworkScanningSetting& self = assigned;
  assigned = self;  // assigning a setting to itself keeps it
  stored.setting.GetTree()->SelectProtocolStack(u"CANopen");
  stored.setting.GetRememberedSetting()->Clear();
  for (const CNetworkScanningSetting* s : {&copy, &assigned}) {
    EXPECT_EQ(s->GetProtocolStackName(), u"V2");
    EXPECT_EQ(s->GetInterfaceName(), u"USB");
    EXPECT_EQ(s->GetPortName(), u"USB0");
    EXPECT_EQ(s->GetNumberOfDevices(), 2u);
    EXPECT_EQ(s->GetMaxNumberOfDevices(), 5u);
    EXPECT_EQ(s->GetSelectedMethodTab(), 1u);
    CStdStr<WCHAR> name;
    ASSERT_TRUE(s->GetTree()->GetSelectedProtocolStack(name));
    EXPECT_EQ(name, u"V2");
  }
}

}  // namespace
