#include "comm/drivers/core/DeviceInfo.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DriverTestSupport.h"
#include "comm/drivers/core/ZubUserSettings.h"

namespace {

using korvel::comm::CDeviceInfoKind;
using korvel::comm::testing::IsolatedEnvironment;
using korvel::comm::testing::Narrow;
using korvel::comm::testing::TempFolder;
using korvel::comm::testing::Wide;

struct KindCase {
  std::function<CDeviceInfoKind*()> make;
  const char16_t* tag;
  const char16_t* className;
};

TEST(DeviceInfoKind, TagsAndClassNamesOfEveryRecord) {
  const KindCase cases[] = {
      {[] { return new CNiDeviceInfo(); }, u"-CNiDeviceInfo-", u"CNiDeviceInfo"},
      {[] { return new CVci2DeviceInfo(); }, u"-CVci2DeviceInfo-CIxxatDeviceInfo-", u"CVci2DeviceInfo"},
      {[] { return new CVci3DeviceInfo(); }, u"-CVci3DeviceInfo-CIxxatDeviceInfo-", u"CVci3DeviceInfo"},
      {[] { return new CVectorDeviceInfo(); }, u"-CVectorDeviceInfo-", u"CVectorDeviceInfo"},
      {[] { return new CRs232DeviceInfo(); }, u"-CRs232DeviceInfo-", u"CRs232DeviceInfo"},
      {[] { return new CFtd2xxDeviceInfo(); }, u"-CFtd2xxDeviceInfo-CUsbDeviceInfo-", u"CFtd2xxDeviceInfo"},
      {[] { return new CHidDeviceInfo(); }, u"-CHidDeviceInfo-CUsbDeviceInfo-", u"CHidDeviceInfo"},
      {[] { return new CMcpDeviceInfo(); }, u"-CMcpDeviceInfo-CHidDeviceInfo-CUsbDeviceInfo-", u"CMcpDeviceInfo"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CDeviceInfoKind> record(c.make());
    EXPECT_EQ(record->GetKindTag(), c.tag);
    EXPECT_EQ(GetClassName(record.get()), c.className);
    EXPECT_TRUE(IsKindOf(record.get(), c.className));
  }
}

TEST(DeviceInfoKind, KindTestMatchesWholeClassNamesOnly) {
  CMcpDeviceInfo mcp;
  EXPECT_TRUE(IsKindOf(&mcp, u"CHidDeviceInfo"));
  EXPECT_TRUE(IsKindOf(&mcp, u"CUsbDeviceInfo"));
  EXPECT_FALSE(IsKindOf(&mcp, u""));
  EXPECT_FALSE(IsKindOf(&mcp, u"CHid"));
  EXPECT_FALSE(IsKindOf(&mcp, u"CFtd2xxDeviceInfo"));
  EXPECT_FALSE(IsKindOf(nullptr, u"CMcpDeviceInfo"));
  CHidDeviceInfo hid;
  EXPECT_FALSE(IsKindOf(&hid, u"CMcpDeviceInfo"));
  EXPECT_EQ(GetClassName(nullptr), u"");
}

TEST(DeviceInfoKind, CloneKeepsTheTagItsOwnAndCopiesTheFields) {
  CVci3DeviceInfo vci3;
  vci3.m_sName = u"IXXAT_USB";
  vci3.m_lNumber = 2;
  vci3.m_wPosition = 7;
  vci3.m_DeviceInfoBlock = {1, 2, 3, 4, 5, 6, 7, 8};
  vci3.m_ChannelNames = {u"CAN0", u"CAN1"};
  std::unique_ptr<CIxxatDeviceInfo> copy(vci3.Clone());
  EXPECT_EQ(copy->GetKindTag(), vci3.GetKindTag());
  auto* same = static_cast<CVci3DeviceInfo*>(copy.get());
  EXPECT_EQ(same->m_DeviceInfoBlock, vci3.m_DeviceInfoBlock);
  EXPECT_EQ(same->m_wPosition, 7);
  EXPECT_EQ(same->GetDisplayName(), u"IXXAT_USB 2");
  EXPECT_EQ(same->GetChannelNames(), vci3.m_ChannelNames);

  CFtd2xxDeviceInfo ftdi;
  ftdi.m_sName = u"USB3";
  ftdi.SetFtdiIdentity(0x1234, u"FT123", 2);
  ftdi.m_lPluggedIn = 1;
  ftdi.m_dOpenedByProcess = 77;
  ftdi.SetOpenedBy(u"tool");
  std::unique_ptr<CFtd2xxDeviceInfo> ftdiCopy(ftdi.Clone());
  CStdStr<WCHAR> a, b;
  ftdi.FormatText(a, 1);
  ftdiCopy->FormatText(b, 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ftdiCopy->GetFlags(), 2u);
}

TEST(DeviceInfoKind, DisplayNameCarriesTheNumberOnlyWhenSet) {
  CNiDeviceInfo ni;
  ni.SetNiNames(u"NI_PCI", u"HS", u"PCI");
  EXPECT_EQ(ni.GetDisplayName(), u"NI_PCI");
  ni.m_lNumber = 0;
  EXPECT_EQ(ni.GetDisplayName(), u"NI_PCI 0");
  EXPECT_EQ(ni.GetFormFactor(), u"PCI");
}

TEST(UsbDeviceInfo, HidAndMcpRecordsWithOnePathAreOneDevice) {
  CHidDeviceInfo hid;
  CMcpDeviceInfo mcp;
  hid.SetDevicePath(u"/SYS/DEVICES/USB1/1-2");
  mcp.SetDevicePath(u"/SYS/DEVICES/USB1/1-2");
  EXPECT_TRUE(hid.IsSameDevice(&mcp));
  EXPECT_TRUE(mcp.IsSameDevice(&hid));
  mcp.SetDevicePath(u"/sys/devices/usb1/1-2");
  EXPECT_FALSE(hid.IsSameDevice(&mcp));  // case matters
  EXPECT_TRUE(mcp.CopyHardwareFrom(&hid));
  EXPECT_EQ(mcp.GetDevicePath(), hid.GetDevicePath());

  CFtd2xxDeviceInfo ftdi;
  EXPECT_FALSE(hid.IsSameDevice(&ftdi));
  EXPECT_FALSE(hid.CopyHardwareFrom(&ftdi));
  EXPECT_FALSE(ftdi.UpdateHardwareFrom(&hid));
  EXPECT_FALSE(hid.IsSameSerialNumber(&hid));
}

TEST(UsbDeviceInfo, FtdiRecordsCompareByLocationUnlessOneIsUnknown) {
  struct Case {
    DWORD location1, location2;
    const char16_t *serial1, *serial2;
    bool same;
  } cases[] = {
      {0x1234, 0, u"A1", u"A1", true},      {0x1234, 0x5678, u"A1", u"A1", false},
      {0x1234, 0x1234, u"A1", u"B2", true}, {0, 0, u"A1", u"B2", false},
      {0, 0, u"A1", u"A1", true},
  };
  for (const auto& c : cases) {
    CFtd2xxDeviceInfo one, two;
    one.SetFtdiIdentity(c.location1, c.serial1, 0);
    two.SetFtdiIdentity(c.location2, c.serial2, 0);
    EXPECT_EQ(one.IsSameDevice(&two), c.same) << c.location1 << " " << c.location2;
  }
}

TEST(UsbDeviceInfo, UpdateKeepsKnownSerialNumberAndFlags) {
  CFtd2xxDeviceInfo stored, fresh;
  stored.SetFtdiIdentity(0x11, u"SER", 5);
  fresh.SetFtdiIdentity(0x22, u"", 9);
  EXPECT_TRUE(stored.UpdateHardwareFrom(&fresh));
  EXPECT_EQ(stored.GetLocationId(), 0x22u);
  EXPECT_EQ(stored.GetSerialNumber(), u"SER");
  EXPECT_EQ(stored.GetFlags(), 5u);
}

TEST(UsbDeviceInfo, TextForms) {
  CFtd2xxDeviceInfo ftdi;
  ftdi.m_sName = u"USB1";
  ftdi.SetFtdiIdentity(0xAB, u"FT1", 1);
  ftdi.m_lPluggedIn = 5;
  ftdi.m_dOpenedByProcess = 12;
  ftdi.m_dOpenedByInstance = 3;
  ftdi.SetOpenedBy(u"dtm");
  CStdStr<WCHAR> text;
  ftdi.FormatText(text, 0);
  EXPECT_EQ(text, u"USB1 LocId 000000AB SerNb FT1 Flags 00000001; ");
  ftdi.FormatText(text, 1);
  EXPECT_EQ(text, u"USB1 LocId 000000AB SerNb FT1 PluggedIn 1 OpenedByProcess 12 OpenedByInstance 3 OpenedBy dtm; ");
  text = u"kept";
  ftdi.FormatText(text, 2);
  EXPECT_EQ(text, u"kept");

  CMcpDeviceInfo mcp;
  mcp.m_sName = u"USB2";
  mcp.SetDevicePath(u"P");
  mcp.FormatText(text, 0);
  EXPECT_EQ(text, u"USB2 DevicePath P; ");
  mcp.m_lPluggedIn = -1;
  mcp.FormatText(text, 1);
  EXPECT_EQ(text, u"USB2 DevicePath P PluggedIn 1 OpenedByProcess 0 OpenedByInstance 0 OpenedBy ; ");
}

class UsbRecordStore : public IsolatedEnvironment {};

TEST_F(UsbRecordStore, RecordsSurviveTheRegistry) {
  {
    CZubUserSettings key(u"Software\\Korvel\\UsbDeviceInfoHandling", true);
    CZubUserSettings ftdiKey(u"Ftd2xxDeviceInfo 0", &key, true);
    CZubUserSettings mcpKey(u"McpDeviceInfo 1", &key, true);
    CFtd2xxDeviceInfo ftdi;
    ftdi.m_sName = u"USB1";
    ftdi.SetFtdiIdentity(0x01230000, u"FT77", 3);
    ftdi.m_lPluggedIn = 1;
    ftdi.m_dOpenedByProcess = 4242;
    ftdi.m_dOpenedByInstance = 9;
    ftdi.SetOpenedBy(u"Saldrow");
    EXPECT_TRUE(ftdi.SaveToSettings(&ftdiKey));
    CMcpDeviceInfo mcp;
    mcp.m_sName = u"USB2";
    mcp.SetDevicePath(u"/DEV/PATH");
    EXPECT_TRUE(mcp.SaveToSettings(&mcpKey));
  }
  CZubUserSettings key(u"Software\\Korvel\\UsbDeviceInfoHandling", false);
  auto subkeys = key.EnumerateSubkeys();
  ASSERT_EQ(subkeys.size(), 2u);
  CFtd2xxDeviceInfo ftdi;
  ASSERT_TRUE(ftdi.LoadFromSettings(subkeys[0].get()));
  CStdStr<WCHAR> text;
  ftdi.FormatText(text, 1);
  EXPECT_EQ(text,
            u"USB1 LocId 01230000 SerNb FT77 PluggedIn 1 OpenedByProcess 4242 OpenedByInstance 9 OpenedBy Saldrow; ");
  EXPECT_EQ(ftdi.GetFlags(), 0u);  // flags are not stored
  CMcpDeviceInfo mcp;
  ASSERT_TRUE(mcp.LoadFromSettings(subkeys[1].get()));
  EXPECT_EQ(mcp.GetName(), u"USB2");
  EXPECT_EQ(mcp.GetDevicePath(), u"/DEV/PATH");
}

TEST_F(UsbRecordStore, MissingValuesLoadAsEmptyAndMinusOne) {
  CZubUserSettings key(u"Software\\Korvel\\Only", true);
  ASSERT_TRUE(key.SetString(u"", u"USB4"));
  CFtd2xxDeviceInfo ftdi;
  ftdi.SetFtdiIdentity(1, u"x", 7);
  ASSERT_TRUE(ftdi.LoadFromSettings(&key));
  EXPECT_EQ(ftdi.GetName(), u"USB4");
  EXPECT_EQ(ftdi.GetOpenedBy(), u"");
  EXPECT_EQ(ftdi.m_lPluggedIn, -1);
  EXPECT_EQ(ftdi.m_dOpenedByProcess, 0xFFFFFFFFu);
  EXPECT_EQ(ftdi.m_dOpenedByInstance, 0xFFFFFFFFu);
  EXPECT_EQ(ftdi.GetLocationId(), 0xFFFFFFFFu);
  EXPECT_EQ(ftdi.GetSerialNumber(), u"");
  EXPECT_EQ(ftdi.GetFlags(), 0u);
}

TEST_F(UsbRecordStore, WithoutStoreOrKeyNothingIsSaved) {
  CHidDeviceInfo hid;
  EXPECT_FALSE(hid.SaveToSettings(nullptr));
  EXPECT_FALSE(hid.LoadFromSettings(nullptr));
  CZubUserSettings missing(u"Software\\Korvel\\Missing", false);
  EXPECT_FALSE(hid.SaveToSettings(&missing));
  CZubUserSettingsBase nothing;
  EXPECT_TRUE(hid.SaveToSettings(&nothing));
}

TEST(FindFiles, SubfoldersFirstThenTheFolderInNameOrder) {
  TempFolder temp;
  temp.Write("a.sim", "echo");
  temp.Write("B.SIM", "echo");
  temp.Write("notes.txt", "");
  temp.Write("x/b.sim", "echo");
  temp.Write("x/y/c.sim", "echo");
  temp.Write("d.sim/inner.txt", "");  // a folder whose own name matches
  const std::string root = temp.Path() + "/";

  std::vector<CStdStr<WCHAR>> list;
  FindFiles(Wide(root), u"*.sim", true, list);
  std::vector<std::string> paths;
  for (const auto& p : list) paths.push_back(Narrow(p));
  EXPECT_EQ(paths, (std::vector<std::string>{root + "x/y/c.sim", root + "x/b.sim", root + "B.SIM", root + "a.sim",
                                             root + "d.sim/"}));

  list.clear();
  FindFiles(Wide(root), u"*.sim", false, list);
  EXPECT_EQ(list.size(), 3u);

  list.clear();
  FindFiles(Wide(root + "nowhere/"), u"*.sim", true, list);
  EXPECT_TRUE(list.empty());
}

// A link back up the tree (or two of them, which would double the walk at every level) must not make the
// search list one file again and again, nor run until the system refuses the path; a linked folder that
// lies elsewhere is still searched.
TEST(FindFiles, LinkedFoldersAreSearchedOnce) {
  TempFolder temp;
  temp.Write("sims/a.sim", "echo");
  temp.Write("elsewhere/b.sim", "echo");
  const std::string root = temp.Path() + "/sims/";
  ASSERT_EQ(::symlink(".", (root + "loop").c_str()), 0);
  ASSERT_EQ(::symlink("..", (root + "up").c_str()), 0);
  ASSERT_EQ(::symlink("../elsewhere", (root + "linked").c_str()), 0);

  std::vector<CStdStr<WCHAR>> list;
  FindFiles(Wide(root), u"*.sim", true, list);
  std::vector<std::string> paths;
  for (const auto& p : list) paths.push_back(Narrow(p));
  EXPECT_EQ(paths, (std::vector<std::string>{root + "linked/b.sim", root + "a.sim"}));
}

}  // namespace
