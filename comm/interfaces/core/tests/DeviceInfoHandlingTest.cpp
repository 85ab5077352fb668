// Hardware enumeration: device names of the record lists, the IXXAT merge, the Ethernet adapters, the ADS
// port names and the simulator endpoints.
#include <gtest/gtest.h>

#include <cstdlib>

#include "InterfaceTestSupport.h"
#include "comm/drivers/core/ZubSocketHndl.h"
#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"

using namespace korvel::comm;
using namespace korvel::comm::testing;

namespace {

std::unique_ptr<CNiDeviceInfo> NiCard(const char16_t* name) {
  auto record = std::make_unique<CNiDeviceInfo>();
  record->m_sName = name;
  record->m_ChannelNames = {u"CAN0", u"CAN1"};
  return record;
}

std::unique_ptr<CIxxatDeviceInfo> Vci2Board(WORD board) {
  auto record = std::make_unique<CVci2DeviceInfo>();
  record->m_sName = u"USB-to-CAN";
  record->SetBoard(u"USB-to-CAN", board);
  return record;
}

std::unique_ptr<CIxxatDeviceInfo> Vci3Board(WORD position) {
  auto record = std::make_unique<CVci3DeviceInfo>();
  record->m_sName = u"USB-to-CAN";
  record->m_wPosition = position;
  return record;
}

}  // namespace

TEST(DeviceInfoHandling, ReplaceNumbersTheRecords) {
  CNiDeviceInfoHandling handling;
  CNiDeviceInfoHandling::RecordList records;
  records.push_back(NiCard(u"CAN"));
  records.push_back(NiCard(u"CAN"));
  ASSERT_TRUE(handling.UpdateDeviceInfos(records));
  NameList names;
  handling.GetDeviceNameSelection(&names);
  EXPECT_EQ(names, (NameList{u"CAN 0", u"CAN 1"}));
  EXPECT_NE(handling.FindDeviceInfo(u"CAN 1"), nullptr);
  EXPECT_EQ(handling.FindDeviceInfo(u"CAN"), nullptr);
  ASSERT_TRUE(handling.GetPortNameSelection(u"CAN 0", &names));
  EXPECT_EQ(names, (NameList{u"CAN0", u"CAN1"}));
  EXPECT_FALSE(handling.GetPortNameSelection(u"CAN 7", &names));
  EXPECT_EQ(NiCard(u"CAN")->GetDisplayName(), CStdStr<WCHAR>(u"CAN")) << "a record never numbered";

  CNiDeviceInfoHandling::RecordList none;
  handling.UpdateDeviceInfos(none);
  handling.GetDeviceNameSelection(&names);
  EXPECT_TRUE(names.empty());
}

TEST(DeviceInfoHandling, IxxatMergeKeepsTheOtherVersionAndRenumbers) {
  CIxxatDeviceInfoHandling handling;
  CIxxatDeviceInfoHandling::RecordList v3;
  v3.push_back(Vci3Board(0));
  handling.UpdateDeviceInfos(v3);
  CIxxatDeviceInfoHandling::RecordList v2;
  v2.push_back(Vci2Board(1));
  v2.push_back(Vci2Board(2));
  handling.UpdateDeviceInfos(v2);
  EXPECT_TRUE(v2.empty()) << "new records moved into the enumeration";

  const CVci2DeviceInfo vci2;
  const CVci3DeviceInfo vci3;
  NameList names;
  handling.GetDeviceNameSelection(&vci2, &names);
  EXPECT_EQ(names, (NameList{u"USB-to-CAN 1", u"USB-to-CAN 2"}));
  handling.GetDeviceNameSelection(&vci3, &names);
  EXPECT_EQ(names, (NameList{u"USB-to-CAN 0"}));
  EXPECT_EQ(handling.GetDriverName(u"USB-to-CAN 0"), CStdStr<WCHAR>(u"VCI3"));
  EXPECT_EQ(handling.GetDriverName(u"USB-to-CAN 2"), CStdStr<WCHAR>(u"VCI2"));

  // Board 1 is gone: its record is deleted and the records behind it move up.
  CIxxatDeviceInfoHandling::RecordList again;
  again.push_back(Vci2Board(2));
  handling.UpdateDeviceInfos(again);
  EXPECT_TRUE(again.empty()) << "the known record's new copy is done with";
  handling.GetDeviceNameSelection(&vci2, &names);
  EXPECT_EQ(names, (NameList{u"USB-to-CAN 1"}));

  CIxxatDeviceInfoHandling::RecordList empty;
  handling.UpdateDeviceInfos(empty);
  EXPECT_TRUE(handling.GetRecords().empty()) << "an empty list removes both versions";
}

TEST(DeviceInfoHandling, OnlyEthernetAdaptersAreListedOncePerIndex) {
  CNetworkAdapterInfoHandling handling;
  auto adapter = [](const char16_t* name, unsigned index, bool ethernet) {
    CNetworkAdapter a;
    a.friendlyName = name;
    a.interfaceIndex = index;
    a.isEthernet = ethernet;
    return a;
  };
  handling.SetAdapterLister([&] {
    return std::vector<CNetworkAdapter>{adapter(u"eth1", 3, true), adapter(u"lo", 1, false), adapter(u"eth0", 2, true),
                                        adapter(u"eth0", 2, true)};
  });
  ASSERT_TRUE(handling.UpdateDeviceInfos());
  NameList names{u"kept"};
  handling.GetDeviceNameSelection(&names);
  EXPECT_EQ(names, (NameList{u"kept", u"eth0", u"eth1"}));
  NameList ethernet;
  handling.GetEthernetNameSelection(u"eth1", &ethernet);
  handling.GetEthernetNameSelection(u"wlan0", &ethernet);
  EXPECT_EQ(ethernet, (NameList{u"ETH0"}));

  handling.SetAdapterLister([&] { return std::vector<CNetworkAdapter>{adapter(u"lo", 1, false)}; });
  EXPECT_FALSE(handling.UpdateDeviceInfos());
  EXPECT_FALSE(handling.FindDeviceInfo(u"eth0", nullptr));
}

TEST(TwinCatAdsHandling, PortNamesComeFromTheEntryCount) {
  CTwinCatAdsHandling handling;
  NameList names;
  EXPECT_FALSE(handling.GetDeviceNameSelection(&names));
  EXPECT_EQ(handling.GetNewPortName(), CStdStr<WCHAR>(u"ETH0"));
  EXPECT_EQ(handling.GetNewPortName(), CStdStr<WCHAR>(u"ETH1"));
  EXPECT_TRUE(handling.RemovePortEntry(u"ETH0"));
  // One entry left, so key 1 is asked for again and is taken.
  EXPECT_TRUE(handling.AddPortEntry());
  EXPECT_EQ(handling.GetNewPortName(), CStdStr<WCHAR>());
  EXPECT_TRUE(handling.GetDeviceNameSelection(&names));
  EXPECT_EQ(names, (NameList{u"ETH1"}));
}

class IpcInfoHandlingTest : public IsolatedTest {};

TEST_F(IpcInfoHandlingTest, EndpointsKeepTheirNamesAcrossRescans) {
  temp_.Write("sims/a.sim", "echo\n");
  temp_.Write("sims/sub/b.sim", "echo\n");
  temp_.Write("sims/readme.txt", "");
  std::filesystem::create_directories(temp_.File("sims/folder.sim"));
  CIpcInfoHandling handling;
  handling.SetSimulationFolder(Wide(temp_.File("sims/")));
  ASSERT_TRUE(handling.UpdateDeviceInfos());
  NameList names;
  handling.GetDeviceNameSelection(&names);
  EXPECT_EQ(names, (NameList{u"IPC0", u"IPC1"}));
  CStdStr<WCHAR> file;
  ASSERT_TRUE(handling.GetSimulationFile(u"IPC1", &file));
  EXPECT_EQ(file, Wide(temp_.File("sims/a.sim"))) << "subfolders are searched first";

  temp_.Write("sims/c.sim", "echo\n");
  ASSERT_TRUE(handling.UpdateDeviceInfos());
  handling.GetDeviceNameSelection(&names);
  EXPECT_EQ(names, (NameList{u"IPC0", u"IPC1", u"IPC2"})) << "a rescan names only new files";
  ASSERT_TRUE(handling.GetSimulationFile(u"IPC1", &file));
  EXPECT_EQ(file, Wide(temp_.File("sims/a.sim")));
  EXPECT_FALSE(handling.GetSimulationFile(u"IPC3", &file));
}

TEST_F(IpcInfoHandlingTest, DefaultsLieBesideTheModule) {
  CIpcInfoHandling handling;
  const std::string folder = WideToUtf8(handling.GetSimulationFolder());
  ASSERT_GE(folder.size(), 4u);
  EXPECT_EQ(folder.substr(folder.size() - 4), "/../");
  EXPECT_FALSE(handling.GetSimulatorPath().empty());

  handling.SetSimulationFolder(Wide(temp_.File("nothing/")));
  EXPECT_FALSE(handling.UpdateDeviceInfos());
}

// The build tree is shared by every test: a test names its own folder of simulation files instead.
TEST_F(IpcInfoHandlingTest, TheSimulationDirVariableReplacesTheDefaultFolderAndIsSearchedRecursively) {
  temp_.Write("own/deep/x.sim", "echo\n");
  ASSERT_EQ(::setenv("KORVEL_SIMULATION_DIR", temp_.File("own").c_str(), 1), 0);
  CIpcInfoHandling handling;
  handling.SetSimulationFolder(CStdStr<WCHAR>());
  EXPECT_EQ(WideToUtf8(handling.GetSimulationFolder()), temp_.File("own"));
  ASSERT_TRUE(handling.UpdateDeviceInfos());
  NameList names;
  handling.GetDeviceNameSelection(&names);
  EXPECT_EQ(names, (NameList{u"IPC0"}));
  // An explicit folder still wins, and an empty variable is no folder.
  handling.SetSimulationFolder(Wide(temp_.File("nothing/")));
  EXPECT_EQ(WideToUtf8(handling.GetSimulationFolder()), temp_.File("nothing/"));
  ASSERT_EQ(::setenv("KORVEL_SIMULATION_DIR", "", 1), 0);
  CIpcInfoHandling fallback;
  const std::string folder = WideToUtf8(fallback.GetSimulationFolder());
  ASSERT_GE(folder.size(), 4u);
  EXPECT_EQ(folder.substr(folder.size() - 4), "/../");
  ::unsetenv("KORVEL_SIMULATION_DIR");
}
