// The machine's hives of an installation: HKCR and HKLM in the installation's folder, HKCU in the user's,
// and a user who may not write the installation's folder refused before anything is written.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "registry_fixture.h"

namespace korvel::registry::testing {
namespace {

namespace fs = std::filesystem;

// The files of a folder with their contents.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files[entry.path().filename().string()] = text.str();
  }
  return files;
}

// Makes this process an ordinary user of the files: without the rights to pass over their permissions
// (for root: the capabilities that do so, dropped from the effective and the permitted sets).
bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    data[cap / 32].permitted &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

class MachineHivesTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    machine_ = folder_ / "installation";
    user_ = folder_ / "config";
    ASSERT_TRUE(fs::create_directories(machine_));
    ASSERT_TRUE(fs::create_directories(user_));
    // What the installation registered, written as at install time (the variable names the folder).
    UseFolder(machine_);
    CRegKey clsid;
    ASSERT_EQ(kOk, clsid.Create(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32"));
    ASSERT_EQ(kOk, clsid.SetStringValue(nullptr, u"/opt/suite/lib/module.so"));
    CRegKey software;
    ASSERT_EQ(kOk, software.Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvel"));
    ASSERT_EQ(kOk, software.SetStringValue(u"Installed", u"yes"));
    clsid.Close();
    software.Close();
    fs::remove(machine_ / "HKCR.hive.lock");
    fs::remove(machine_ / "HKLM.hive.lock");
    // Then the installed suite as a user runs it: no variable, the user's configuration folder.
    unsetenv("KORVEL_REGISTRY_DIR");
    setenv("XDG_CONFIG_HOME", user_.c_str(), 1);
    UseMachineFolderForTests(machine_.string());
    ResetForTests();
  }

  void TearDown() override {
    chmod(machine_.c_str(), 0755);
    UseMachineFolderForTests("");
    unsetenv("XDG_CONFIG_HOME");
    RegistryTest::TearDown();
  }

  static std::u16string ReadString(HKEY root, const WCHAR* path, const WCHAR* name) {
    CRegKey key;
    if (key.Open(root, path, KEY_READ) != kOk) return u"(missing)";
    WCHAR text[200];
    ULONG chars = 200;
    if (key.QueryStringValue(name, text, &chars) != kOk) return u"(no value)";
    return text;
  }

  fs::path UserRegistry() const { return user_ / "korvel" / "registry"; }

  fs::path machine_;
  fs::path user_;
};

TEST_F(MachineHivesTest, MachineHivesComeFromTheInstallationAndTheUserHiveFromTheUsersFolder) {
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32", nullptr), u"/opt/suite/lib/module.so");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvel", u"Installed"), u"yes");
  CRegKey settings;
  ASSERT_EQ(kOk, settings.Create(HKEY_CURRENT_USER, u"Software\\Korvel\\Settings"));
  ASSERT_EQ(kOk, settings.SetDWORDValue(u"Level", 3));
  EXPECT_EQ(RootDirectory(), UserRegistry().string());
  EXPECT_TRUE(fs::exists(UserRegistry() / "HKCU.hive"));
  EXPECT_FALSE(fs::exists(UserRegistry() / "HKCR.hive"));
  EXPECT_FALSE(fs::exists(UserRegistry() / "HKLM.hive"));
  EXPECT_FALSE(fs::exists(machine_ / "HKCU.hive")) << "the user's settings never go to the installation";
}

TEST_F(MachineHivesTest, WhoMayWriteTheInstallationChangesItsHives) {
  CRegKey key;
  ASSERT_EQ(kOk, key.Create(HKEY_CLASSES_ROOT, u"CLSID\\{0002}"));
  ASSERT_EQ(kOk, key.SetStringValue(nullptr, u"second"));
  EXPECT_NE(ReadFile(machine_ / "HKCR.hive").find("{0002}"), std::string::npos);
  EXPECT_FALSE(fs::exists(UserRegistry() / "HKCR.hive"));
}

TEST_F(MachineHivesTest, AUserWithoutWriteAccessIsDeniedAndNothingIsWritten) {
  ASSERT_EQ(0, chmod(machine_.c_str(), 0555));
  const auto before = FolderContents(machine_);
  ASSERT_EQ(before.size(), 2u);
  // Every kind of change of a machine hive, each on a handle opened with full access.
  const std::vector<std::pair<const char*, std::function<LONG()>>> changes = {
      {"new key",
       [] {
         CRegKey key;
         return key.Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvel\\New");
       }},
      {"set value",
       [] {
         CRegKey key;
         const LONG rc = key.Open(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32", KEY_ALL_ACCESS);
         return rc != kOk ? rc : key.SetStringValue(nullptr, u"/elsewhere/module.so");
       }},
      {"delete value",
       [] {
         CRegKey key;
         const LONG rc = key.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Korvel", KEY_ALL_ACCESS);
         return rc != kOk ? rc : key.DeleteValue(u"Installed");
       }},
      {"delete tree", [] { return RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID"); }},
      {"volatile key",
       [] {
         CRegKey key;
         return key.Create(HKEY_CLASSES_ROOT, u"Volatile", nullptr, REG_OPTION_VOLATILE);
       }},
  };
  const pid_t child = StartChild([&] {
    if (!BecomeOrdinaryUser()) return false;
    bool ok = true;
    for (const auto& [what, change] : changes) {
      const LONG rc = change();
      if (rc != kDenied) {
        std::fprintf(stderr, "%s: %ld instead of ERROR_ACCESS_DENIED\n", what, static_cast<long>(rc));
        ok = false;
      }
    }
    // Reading the machine's hives and writing the user's own still work.
    CRegKey mine;
    ok = ok && ReadString(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32", nullptr) == u"/opt/suite/lib/module.so";
    ok = ok && mine.Create(HKEY_CURRENT_USER, u"Software\\Korvel") == kOk && mine.SetDWORDValue(u"Level", 1) == kOk;
    return ok;
  });
  EXPECT_TRUE(ChildSucceeded(child));
  EXPECT_EQ(FolderContents(machine_), before) << "no hive, lock or temporary file written in the installation";
  EXPECT_TRUE(fs::exists(UserRegistry() / "HKCU.hive"));
}

TEST_F(MachineHivesTest, WithTheVariableSetAllThreeHivesLiveInItsFolder) {
  const fs::path own = folder_ / "own";
  setenv("KORVEL_REGISTRY_DIR", own.c_str(), 1);
  ResetForTests();
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32", nullptr), u"(missing)");
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    CRegKey key;
    ASSERT_EQ(kOk, key.Create(root, u"Written"));
    ASSERT_EQ(kOk, key.SetDWORDValue(u"Here", 1));
  }
  for (const char* hive : {"HKCR.hive", "HKCU.hive", "HKLM.hive"}) EXPECT_TRUE(fs::exists(own / hive)) << hive;
  EXPECT_EQ(FolderContents(machine_).count("HKCU.hive"), 0u);
  EXPECT_EQ(ReadFile(machine_ / "HKCR.hive").find("Written"), std::string::npos);
}

}  // namespace
}  // namespace korvel::registry::testing
