#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "Review.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "frame/hosting/FdtContainerManager.h"
#include "frame/shell/PlandekApp.h"
#include "frame/shell/SettingsCleanUp.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The DTM modules of the catalog, registered once for the process's registry (which the program started
// by a test shares).
class DtmModules : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* module : {DTM_TRENNICK, DTM_VANTRA_MODULE}) {
      ASSERT_EQ(korvel::testing::RunChild({KORVEL_REGSVR, module}).exitCode, 0) << module;
    }
  }
};
const auto* const kModules = ::testing::AddGlobalTestEnvironment(new DtmModules);

// The container's class object in the process's class table.
bool ContainerClassRegistered() {
  IUnknown* factory = nullptr;
  const HRESULT hr = CoGetClassObject(CLSID_FDTContainer, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown,
                                      reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr) && factory != nullptr) factory->Release();
  return SUCCEEDED(hr);
}

class PlandekAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    for (const char* variable : {"HOME", "XDG_DATA_HOME"}) {
      if (const char* value = std::getenv(variable)) saved_[variable] = value;
    }
    home_ = temp_.Path() + "/home/me";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
  }
  void TearDown() override {
    for (const char* variable : {"HOME", "XDG_DATA_HOME"}) {
      unsetenv(variable);
      if (saved_.count(variable) != 0) setenv(variable, saved_[variable].c_str(), 1);
    }
  }
  std::string SettingsFile() const { return home_ + "/.local/share/Korvel/Vantra Plandek/Settings.xml"; }

  korvel::testing::TempFolder temp_;
  std::string home_;
  std::map<std::string, std::string> saved_;
};

TEST_F(PlandekAppTest, AFirstStartShowsTheMaximisedWindowAndExitEndsCleanly) {
  korvel::uitest::UiScript script;  // nothing may ask the user: a headless start must not wait
  CVantraPlandekApp app;
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(app.IsComStarted());
  EXPECT_TRUE(ContainerClassRegistered());
  EXPECT_TRUE(fs::exists(SettingsFile())) << "the defaults are written at the first start";
  CMainFrame* frame = app.GetMainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(app.m_pMainWnd, frame);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(app.m_pszRegistryKey, u"Korvel");
  EXPECT_EQ(app.m_pszProfileName, ProgramProfileName());
  CFdtContainerManager* container = nullptr;
  ASSERT_TRUE(frame->GetFramework().GetFdtContainerManager(container));
  ASSERT_NE(container->GetCatalog(), nullptr);
  const CDtmCatalog& catalog = *container->GetCatalog();
  EXPECT_FALSE(catalog.GetList(CDtmCatalog::kDevice).empty()) << "the device DTM is in the catalog";
  GrabForReview(*frame, "app_main_window");
  frame->PostMessage(WM_COMMAND, 57665, 0);  // File > Exit
  app.Run();
  EXPECT_EQ(frame->ClosedCount(), 1);
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_FALSE(ContainerClassRegistered()) << "the class object is revoked at the end";
}

TEST_F(PlandekAppTest, ACommandLineWithoutShowGuiEndsWithoutAWindow) {
  for (const std::u16string line : {u"-cleanup", u"settings.xml"}) {
    CVantraPlandekApp app;
    app.SetCommandLine(line);
    EXPECT_FALSE(app.InitInstance());
    ASSERT_NE(app.GetMainFrame(), nullptr);
    EXPECT_FALSE(app.GetMainFrame()->IsWindowVisible());
    EXPECT_FALSE(fs::exists(SettingsFile())) << "with a command line the settings are not loaded";
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(ContainerClassRegistered());
  }
}

TEST_F(PlandekAppTest, AsALocalServerItEndsAtOnceThroughItsCloseSequence) {
  korvel::uitest::UiScript script;  // nothing may ask the user: a headless start must not wait
  CVantraPlandekApp app;
  app.SetCommandLine(u"-showGui /Embedding");
  EXPECT_FALSE(app.InitInstance());
  ASSERT_NE(app.GetMainFrame(), nullptr);
  EXPECT_EQ(app.GetMainFrame()->ClosedCount(), 1);
  EXPECT_EQ(app.GetMainFrame()->GetSafeHwnd(), nullptr);
  EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(PlandekAppTest, TheProgramCleansUpWithoutAWindowAndEndsWithZero) {
  const std::u16string profile = u"software\\Korvel\\" + ProgramProfileName() + u"\\Settings";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(profile.c_str()), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const korvel::testing::ChildResult result =
      korvel::testing::RunChild({VANTRAPLANDEK, "-cleanup"}, {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(MakerSubkeys().empty()) << "the program's profile key is gone";
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST(LocalServerSwitch, IsAWholeWordAfterADashOrSlash) {
  const struct {
    std::u16string line;
    bool named;
  } rows[] = {{u"/Embedding", true},    {u"-Embedding", true},          {u"-showGui /automation", true},
              {u"Embedding", false},    {u"/Embeddingx", false},        {u"", false},
              {u"-cleanup all", false}, {u"-showGui -AUTOMATION", true}};
  for (const auto& row : rows) {
    EXPECT_EQ(NamesLocalServerSwitch(row.line), row.named) << std::string(row.line.begin(), row.line.end());
  }
}

}  // namespace
