#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/drivers/driver_library.h"
#include "testing/support/TempFolder.h"

using korvel::drivers::CDriverLibrary;

namespace {

using CreateDeviceInfoList = DWORD(DWORD*);

// Each test gets its own empty folder and a driver path that it sets before loading.
class DriverLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_temp.Path().empty());
    m_emptyDir = m_temp.Path();
  }
  void TearDown() override { unsetenv("KORVEL_DRIVER_PATH"); }
  static void SetDriverPath(const std::string& path) { setenv("KORVEL_DRIVER_PATH", path.c_str(), 1); }

  korvel::testing::TempFolder m_temp;
  std::string m_emptyDir;
};

TEST_F(DriverLibraryTest, LoadsFakeProviderFromDriverPathAndCallsIt) {
  // An empty folder and an empty element come first: the search goes on to the folder that has it.
  SetDriverPath(m_emptyDir + "::" FAKE_DRIVER_DIR);
  for (const auto* name : {"ftd2xx.dll", "FTD2XX.DLL"}) {
    CDriverLibrary library;
    ASSERT_TRUE(library.Load(name)) << library.GetErrorText();
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetPath(), FAKE_DRIVER_DIR "/libftd2xx.so");
    auto* create = library.Resolve<CreateDeviceInfoList>("FT_CreateDeviceInfoList");
    ASSERT_NE(create, nullptr) << library.GetErrorText();
    DWORD count = 0;
    EXPECT_EQ(create(&count), 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(library.GetErrorText().empty());
  }
  CDriverLibrary wide;
  EXPECT_TRUE(wide.Load(u"ftd2xx.dll")) << wide.GetErrorText();
}

TEST_F(DriverLibraryTest, MissingFunctionIsReportedAndLibraryStaysLoaded) {
  SetDriverPath(FAKE_DRIVER_DIR);
  CDriverLibrary library;
  ASSERT_TRUE(library.Load("ftd2xx.dll"));
  EXPECT_EQ(library.ResolveSymbol("FT_NoSuchFunction"), nullptr);
  EXPECT_NE(library.GetErrorText().find("FT_NoSuchFunction"), std::string::npos) << library.GetErrorText();
  EXPECT_TRUE(library.IsLoaded());

  library.Free();
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.ResolveSymbol("FT_CreateDeviceInfoList"), nullptr);
  EXPECT_FALSE(library.GetErrorText().empty());
}

TEST_F(DriverLibraryTest, MissingUnknownAndBrokenLibrariesAreReportedAsValues) {
  SetDriverPath(m_emptyDir);
  CDriverLibrary library;
  EXPECT_FALSE(library.Load("NiCan.dll"));
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_NE(library.GetErrorText().find("libnican.so"), std::string::npos) << library.GetErrorText();

  EXPECT_FALSE(library.Load("nosuch.dll"));
  EXPECT_NE(library.GetErrorText().find("nosuch.dll"), std::string::npos) << library.GetErrorText();
  EXPECT_FALSE(library.Load(""));

  // A file of the right name that is no library: the report names that file, not "not found".
  const std::string broken = m_emptyDir + "/libvxlapi.so";
  std::ofstream(broken) << "not an ELF file";
  EXPECT_FALSE(library.Load("vxlapi.dll"));
  EXPECT_NE(library.GetErrorText().find(broken), std::string::npos) << library.GetErrorText();
}

TEST_F(DriverLibraryTest, NameTableAndTreeFolder) {
  EXPECT_EQ(korvel::drivers::LinuxLibraryName("ftd2xx.dll"), "libftd2xx.so");
  EXPECT_EQ(korvel::drivers::LinuxLibraryName("nican.DLL"), "libnican.so");
  EXPECT_EQ(korvel::drivers::LinuxLibraryName("vcinpl.dll"), "libvcinpl.so");
  EXPECT_EQ(korvel::drivers::LinuxLibraryName("Vci11un6.dll"), "libvci11un6.so");
  EXPECT_EQ(korvel::drivers::LinuxLibraryName("vxlapi.dll"), "libvxlapi.so");
  EXPECT_EQ(korvel::drivers::LinuxLibraryName("ftd2xx"), "");

  // The test program lives in <tree>/tests, so the tree's driver folder is <tree>/lib/drivers.
  const std::string folder = korvel::drivers::TreeDriverFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(std::filesystem::weakly_canonical(folder), std::filesystem::weakly_canonical(TREE_ROOT_DIR "/lib/drivers"));
}

}  // namespace
