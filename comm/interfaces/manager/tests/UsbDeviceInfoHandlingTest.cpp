// The USB device records: stable port names, the opened-by marks shared through the registry by every
// program of the user, and the identifications the drivers look for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "comm/drivers/core/ZubUserSettings.h"
#include "comm/interfaces/manager/UsbDeviceInfoHandling.h"
#include "platform/system/process.h"
#include "testing/support/ChildProcess.h"

namespace {

using korvel::comm::UsbRecordList;

std::unique_ptr<CUsbDeviceInfo> Ftdi(DWORD location, const char16_t* serial = u"") {
  auto record = std::make_unique<CFtd2xxDeviceInfo>();
  record->SetFtdiIdentity(location, serial, 0);
  return record;
}

std::unique_ptr<CUsbDeviceInfo> Hid(const char16_t* path) {
  auto record = std::make_unique<CHidDeviceInfo>();
  record->SetDevicePath(path);
  return record;
}

template <typename... Records>
UsbRecordList Found(Records... records) {
  UsbRecordList list;
  (list.push_back(std::move(records)), ...);
  return list;
}

class UsbRecordsTest : public ::testing::Test {
 protected:
  UsbRecordsTest() {
    handling.m_OwnerKey = 0x1234;
    CZubUserSettings root;
    root.DeleteKey(handling.GetKeyPath(), true);
  }
  // The names and plugged-in values as the registry holds them, as another instance would read them.
  std::vector<std::pair<CStdStr<WCHAR>, LONG>> Stored() {
    CUsbDeviceInfoHandling reader;
    EXPECT_TRUE(reader.LoadDeviceInfos());
    std::vector<std::pair<CStdStr<WCHAR>, LONG>> result;
    for (const auto& r : reader.GetRecords()) result.emplace_back(r->m_sName, r->m_lPluggedIn);
    return result;
  }
  CStdStr<WCHAR> NameOf(const CUsbDeviceInfo& probe) {
    for (const auto& r : handling.GetRecords()) {
      if (r->IsSameDevice(&probe)) return r->m_sName;
    }
    return u"<none>";
  }
  CUsbDeviceInfoHandling handling;
};

TEST_F(UsbRecordsTest, NewDevicesAreNumberedAndAnUnpluggedNameIsTakenOver) {
  auto found = Found(Ftdi(0x11), Ftdi(0x22));
  ASSERT_TRUE(handling.UpdateDeviceInfos(found));
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(NameOf(*Ftdi(0x11)), CStdStr<WCHAR>(u"USB0"));
  EXPECT_EQ(NameOf(*Ftdi(0x22)), CStdStr<WCHAR>(u"USB1"));

  auto onlySecond = Found(Ftdi(0x22));
  handling.UpdateDeviceInfos(onlySecond);
  EXPECT_EQ(Stored(), (std::vector<std::pair<CStdStr<WCHAR>, LONG>>{{u"USB0", 0}, {u"USB1", 1}}));

  auto another = Found(Ftdi(0x22), Ftdi(0x33));
  handling.UpdateDeviceInfos(another);
  EXPECT_EQ(NameOf(*Ftdi(0x33)), CStdStr<WCHAR>(u"USB0"));
  EXPECT_EQ(NameOf(*Ftdi(0x22)), CStdStr<WCHAR>(u"USB1"));
  EXPECT_EQ(handling.GetRecords().size(), 2u);
}

TEST_F(UsbRecordsTest, ReturningDeviceKeepsItsNameBySerialNumberOrDevicePath) {
  auto first = Found(Ftdi(0, u"FT01"), Hid(u"/SYS/HID/A"), Ftdi(0, u"FT02"));
  handling.UpdateDeviceInfos(first);
  auto none = Found();
  handling.UpdateDeviceInfos(none);  // nothing found: every record unplugged
  for (const auto& [name, plugged] : Stored()) EXPECT_EQ(plugged, 0) << WideToUtf8(name);

  auto back = Found(Ftdi(0, u"FT02"), Hid(u"/SYS/HID/A"));
  handling.UpdateDeviceInfos(back);
  EXPECT_EQ(NameOf(*Ftdi(0, u"FT02")), CStdStr<WCHAR>(u"USB2"));
  EXPECT_EQ(NameOf(*Hid(u"/SYS/HID/A")), CStdStr<WCHAR>(u"USB1"));
}

TEST_F(UsbRecordsTest, ScanOfOneDriverLeavesTheRecordsOfTheOthersPluggedIn) {
  auto both = Found(Ftdi(0x11), Hid(u"/SYS/HID/A"));
  handling.UpdateDeviceInfos(both);
  auto ftdiOnly = Found(Ftdi(0x22));
  handling.UpdateDeviceInfos(ftdiOnly);
  CHidDeviceInfo hidTemplate;
  korvel::comm::NameList names;
  handling.GetDeviceNameSelection(&names, &hidTemplate);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(handling.FindDeviceInfo(names[0])->m_lPluggedIn, 1);
  // The FTDI record of 0x11 went unplugged and 0x22 took over its name.
  EXPECT_EQ(NameOf(*Ftdi(0x22)), CStdStr<WCHAR>(u"USB0"));
}

TEST_F(UsbRecordsTest, NamesSortAsTextAndOnlyTheTemplatesClassIsListed) {
  UsbRecordList found;
  for (DWORD i = 1; i <= 11; ++i) found.push_back(Ftdi(i));
  found.push_back(Hid(u"/SYS/HID/B"));
  handling.UpdateDeviceInfos(found);
  CFtd2xxDeviceInfo ftdiTemplate;
  korvel::comm::NameList names;
  handling.GetDeviceNameSelection(&names, &ftdiTemplate);
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[0], CStdStr<WCHAR>(u"USB0"));
  EXPECT_EQ(names[1], CStdStr<WCHAR>(u"USB1"));
  EXPECT_EQ(names[2], CStdStr<WCHAR>(u"USB10"));
  EXPECT_EQ(names[3], CStdStr<WCHAR>(u"USB2"));
  CMcpDeviceInfo mcpTemplate;
  handling.GetDeviceNameSelection(&names, &mcpTemplate);
  EXPECT_TRUE(names.empty());
}

TEST_F(UsbRecordsTest, UnknownSubkeyStopsTheLoading) {
  auto found = Found(Ftdi(0x11));
  handling.UpdateDeviceInfos(found);
  {
    CZubUserSettings key(handling.GetKeyPath(), false);
    CZubUserSettings bogus(u"Bogus 7", &key, true);
    ASSERT_TRUE(bogus.HasKey());
  }
  // "Bogus 7" sorts before "Ftd2xxDeviceInfo 0": nothing after it is read.
  EXPECT_FALSE(handling.LoadDeviceInfos());
  EXPECT_TRUE(handling.GetRecords().empty());
}

// The file of the user's registry as the registry finds it for this process; its inode changes with every
// store (written to a temporary name, then renamed).
ino_t UserRegistryFileInode() {
  std::string root;
  if (const char* dir = std::getenv("KORVEL_REGISTRY_DIR"); dir != nullptr && *dir != '\0') {
    root = dir;
  } else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    root = std::string(config) + "/korvel/registry";
  } else if (const char* home = std::getenv("HOME"); home != nullptr) {
    root = std::string(home) + "/.config/korvel/registry";
  }
  struct stat info {};
  return stat((root + "/HKCU.hive").c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(UsbRecordsTest, AScanFindingNoDeviceOverNoRecordsDoesNotStoreTheRegistryAgain) {
  UsbRecordList none;
  handling.UpdateDeviceInfos(none);  // makes the (empty) key
  const ino_t before = UserRegistryFileInode();
  ASSERT_NE(before, 0u) << "the user's registry file is found";
  handling.UpdateDeviceInfos(none);
  EXPECT_TRUE(handling.SaveDeviceInfos());
  EXPECT_EQ(UserRegistryFileInode(), before);

  // A stored record is still written over.
  auto found = Found(Ftdi(0x11));
  handling.UpdateDeviceInfos(found);
  EXPECT_NE(UserRegistryFileInode(), before);
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(UsbRecordsTest, OpenedByMarksAreWrittenAndCleared) {
  auto found = Found(Ftdi(0x11));
  handling.UpdateDeviceInfos(found);
  ASSERT_TRUE(handling.SetOpenedBy(u"USB0", true));
  const CUsbDeviceInfo* record = handling.FindDeviceInfo(u"USB0");
  EXPECT_EQ(record->m_dOpenedByProcess, GetCurrentProcessId());
  EXPECT_EQ(record->m_dOpenedByInstance, 0x1234u);
  EXPECT_FALSE(record->m_sOpenedBy.empty());
  ASSERT_TRUE(handling.SetOpenedBy(u"USB0", false));
  record = handling.FindDeviceInfo(u"USB0");
  EXPECT_EQ(record->m_dOpenedByProcess, 0u);
  EXPECT_TRUE(record->m_sOpenedBy.empty());
  EXPECT_FALSE(handling.SetOpenedBy(u"USB9", true));
}

TEST(UsbRecordKeyTest, SiblingHostStoresDirectlyBelowTheMakersKey) {
  bool sibling = false;
  EXPECT_EQ(korvel::comm::UsbRecordKeyPath(u"Trennick 1.2.0.0", &sibling),
            CStdStr<WCHAR>(u"Software\\Korvel\\Trennick 1.2.0.0\\UsbDeviceInfoHandling"));
  EXPECT_FALSE(sibling);
  EXPECT_EQ(korvel::comm::UsbRecordKeyPath(u"LirakPlandek 3.0", &sibling),
            CStdStr<WCHAR>(u"Software\\Korvel\\UsbDeviceInfoHandling"));
  EXPECT_TRUE(sibling);
  // Once seen, the short form stays.
  EXPECT_EQ(korvel::comm::UsbRecordKeyPath(u"Trennick 1.2.0.0", &sibling),
            CStdStr<WCHAR>(u"Software\\Korvel\\UsbDeviceInfoHandling"));
}

TEST(UsbIdentificationsTest, TokensAreParsedOncePerDriver) {
  CUsbDeviceInfoHandling handling;
  struct Case {
    const char16_t* text;
    std::size_t total;  // identifications of "FTD2xx" afterwards
  };
  const Case cases[] = {
      {u"  VID_0403&PID_6001 VID_04D8&PID_00DE ", 2},
      {u"VID_0403&PID_6001 VID_04D8&PID_00DE", 2},  // the same again adds none
      {u"VID_1234", 2},                             // no "&": parsing ends
      {u"VID_1234&PID_ABCD", 3},
      {u"", 3},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(handling.AddIdentifications(u"FTD2xx", c.text));
    std::vector<korvel::comm::UsbIdentification> ids;
    handling.GetIdentifications(u"FTD2xx", &ids);
    EXPECT_EQ(ids.size(), c.total) << CStdStr<char>(WideToUtf8(c.text));
  }
  std::vector<korvel::comm::UsbIdentification> ids;
  handling.GetIdentifications(u"FTD2xx", &ids);
  EXPECT_EQ(ids[0].vendorId, 0x0403);
  EXPECT_EQ(ids[0].productId, 0x6001);
  EXPECT_EQ(ids[2].productId, 0xABCD);
  ids.clear();
  handling.GetIdentifications(u"HID", &ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(handling.SetIgnoreSerialNumberFlags());
}

// Two processes share the records: a live holder keeps its marks and its slot, a holder that has ended
// loses them at the next update, and updates of both never lose a device.
class UsbRecordsTwoProcessesTest : public UsbRecordsTest {
 protected:
  // Runs `body` in a child process; returns its pid. The child waits for a byte on `release` before it
  // exits, so the parent decides how long it lives.
  template <typename Body>
  pid_t Child(Body body, int ready[2], int release[2]) {
    const pid_t pid = fork();
    if (pid == 0) {
      const bool ok = body();
      char byte = ok ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      if (read(release[0], &byte, 1) < 0) _exit(3);
      _exit(ok ? 0 : 1);
    }
    return pid;
  }
  static int WaitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(UsbRecordsTwoProcessesTest, LiveHolderKeepsItsDeviceAndAnEndedOneLosesIt) {
  auto found = Found(Ftdi(0x11));
  handling.UpdateDeviceInfos(found);
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = Child(
      [] {
        CUsbDeviceInfoHandling other;
        other.m_OwnerKey = 0x77;
        return other.SetOpenedBy(u"USB0", true);
      },
      ready, release);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  // The device of USB0 is gone and a new one appears: the slot is held by the child, so the new device
  // is left out; USB0 keeps the child's marks.
  auto replaced = Found(Ftdi(0x22));
  handling.UpdateDeviceInfos(replaced);
  ASSERT_EQ(handling.GetRecords().size(), 1u);
  const CUsbDeviceInfo* record = handling.FindDeviceInfo(u"USB0");
  EXPECT_EQ(record->m_dOpenedByProcess, static_cast<DWORD>(pid));
  EXPECT_EQ(record->m_dOpenedByInstance, 0x77u);
  EXPECT_EQ(NameOf(*Ftdi(0x22)), CStdStr<WCHAR>(u"<none>"));

  byte = 'x';
  ASSERT_EQ(write(release[1], &byte, 1), 1);
  EXPECT_EQ(WaitExit(pid), 0);

  // The holder has ended: its marks go and the waiting device takes the name.
  auto again = Found(Ftdi(0x22));
  handling.UpdateDeviceInfos(again);
  record = handling.FindDeviceInfo(u"USB0");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_dOpenedByProcess, 0u);
  EXPECT_EQ(NameOf(*Ftdi(0x22)), CStdStr<WCHAR>(u"USB0"));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

constexpr int kDevicesEach = 4;

// Adds devices one by one, one process FTDI devices and the other HID devices, so that neither scan
// unplugs the other's records; every update reloads what the other process wrote.
void AddDevices(bool hid) {
  CUsbDeviceInfoHandling mine;
  for (int i = 0; i < kDevicesEach; ++i) {
    UsbRecordList found;
    for (int j = 0; j <= i; ++j) {
      CStdStr<WCHAR> path;
      path.Format(u"/SYS/HID/%i", j);
      found.push_back(hid ? Hid(path.c_str()) : Ftdi(0x100 + j));
    }
    mine.UpdateDeviceInfos(found);
  }
}

// The other process of the test below: this program started again, so that it opens the shared lock
// itself (a forked copy would share the parent's lock files).
TEST(UsbRecordsChildProcess, AddHidDevices) {
  if (std::getenv("KORVEL_IFM_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of another test";
  AddDevices(true);
}

TEST_F(UsbRecordsTwoProcessesTest, ConcurrentUpdatesOfTwoProcessesLoseNoDevice) {
  const pid_t pid = korvel::testing::StartChild(
      {"/proc/self/exe", "--gtest_filter=UsbRecordsChildProcess.AddHidDevices"}, {"KORVEL_IFM_CHILD=1"});
  ASSERT_GT(pid, 0);
  AddDevices(false);
  EXPECT_EQ(WaitExit(pid), 0);
  ASSERT_TRUE(handling.LoadDeviceInfos());
  EXPECT_EQ(handling.GetRecords().size(), 2u * kDevicesEach);
}

}  // namespace
