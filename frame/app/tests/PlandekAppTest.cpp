/*
 * Takes whole runs of the application through start and end and checks what each leaves behind:
 * window state, settings file, registry keys, the COM class object, threads and the exit code.
 * Runs inside this process go through FrameAppDriver: script answers are prepared first, then
 * Start, a look at the frame, and Exit for the code. Start gives true when the program stays up
 * and false when it is to end at once. Two tests launch the executable as a child instead, and
 * there the driver lends just its home. The last two tests call the registration and command-line
 * helpers directly.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QThreadPool>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/about/ApplicationInformation.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "frame/hosting/FdtContainerManager.h"
#include "frame/shell/PlandekApp.h"
#include "frame/shell/SettingsCleanUp.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/frame_app/FrameAppDriver.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/FolderWatch.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The DTM modules of the catalog, registered once for the process's registry (which the program started
// by a test shares).
class DtmModules : public ::testing::Environment {
 public:
  void SetUp() override {
    // A fatal failure here makes googletest skip the tests, so none of them runs against an empty
    // catalog.
    ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(KORVEL_REGSVR,
                                                                 {DTM_TRENNICK, DTM_SALDROW, DTM_VANTRA_MODULE}));
  }
};
// The variable exists for its initializer, which runs before main and so before the tests start.
// googletest takes ownership of the environment, so nothing here deletes it.
const auto* const kModules = ::testing::AddGlobalTestEnvironment(new DtmModules);

// The container's class object in the process's class table.
bool ContainerClassRegistered() {
  IUnknown* factory = nullptr;
  const HRESULT hr = CoGetClassObject(CLSID_FDTContainer, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown,
                                      reinterpret_cast<void**>(&factory));
  // The reference the lookup handed out is given back, so that asking does not itself keep the
  // class object alive.
  if (SUCCEEDED(hr) && factory != nullptr) factory->Release();
  return SUCCEEDED(hr);
}

// The threads of this process.
std::size_t ThreadCount() {
  std::size_t count = 0;
  // The kernel lists one directory per thread here, the calling thread included, so the count is
  // at least 1.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}
// Their names, for a failure message.
std::string ThreadNames() {
  std::string names;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    // A thread may end between the listing and this open. The read then fails, name stays empty
    // and just a space is added.
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += name + " ";
  }
  return names;
}

// A text value below HKEY_CLASSES_ROOT; nullopt when the key or the value is missing.
std::optional<std::u16string> ClassesText(const std::u16string& key, const char16_t* name) {
  WCHAR text[256] = {};
  // The size is in bytes, not characters. Any result but ERROR_SUCCESS becomes nullopt, a value
  // that is not REG_SZ included, so a missing text cannot be mistaken for an empty one. A null
  // name reads the key's default value.
  DWORD size = sizeof(text);
  if (RegGetValueW(HKEY_CLASSES_ROOT, reinterpret_cast<LPCWSTR>(key.c_str()), reinterpret_cast<LPCWSTR>(name),
                   RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

const std::u16string kAppIdKey = u"AppID\\" + korvel::com::GuidToString(kPlandekAppId);

TEST(PlandekAppTest, AFirstStartShowsTheMaximisedWindowAndExitEndsCleanly) {
  korvel::uitest::UiScript script;  // nothing but the first-start wizard may ask the user
  korvel::testing::FrameAppDriver::CancelStartupWizard(script);
  korvel::testing::FrameAppDriver driver;
  CVantraPlandekApp& app = driver.App();
  // Counted after the driver is built and before Start: threads the driver itself needs belong to
  // the baseline, and what Start adds must be gone again at the end.
  const std::size_t threads = ThreadCount();
  const std::string before = ThreadNames();
  ASSERT_TRUE(driver.Start());
  EXPECT_TRUE(app.IsComStarted());
  EXPECT_TRUE(ContainerClassRegistered());
  EXPECT_TRUE(fs::exists(driver.SettingsFile())) << "the defaults are written at the first start";
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(app.m_pMainWnd, frame);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(app.m_pszRegistryKey, u"Korvel");
  EXPECT_EQ(app.m_pszProfileName, ProgramProfileName());
  CFdtContainerManager* container = nullptr;
  ASSERT_TRUE(frame->GetFramework().GetFdtContainerManager(container));
  // The catalog is dereferenced next, so a null one has to stop the test here. The three lists
  // below can be filled because DtmModules registered the modules beforehand.
  ASSERT_NE(container->GetCatalog(), nullptr);
  const CDtmCatalog& catalog = *container->GetCatalog();
  EXPECT_FALSE(catalog.GetList(CDtmCatalog::kDevice).empty()) << "the device DTM is in the catalog";
  EXPECT_FALSE(catalog.GetList(CDtmCatalog::kHardwareComm).empty()) << "Trennick, the USB DTM, is in the catalog";
  EXPECT_FALSE(catalog.GetList(CDtmCatalog::kSimulationComm).empty()) << "Saldrow, the IPC DTM, is in the catalog";
  EXPECT_EQ(ClassesText(kAppIdKey, nullptr), u"VantraPlandek") << "the AppID is written at the start";
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "app_main_window"));
  driver.CloseWith(57665);  // File > Exit
  // Exactly one close is expected; running through the close sequence a second time would show as
  // 2. The frame is read here, before Exit.
  EXPECT_EQ(frame->ClosedCount(), 1);
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_FALSE(ContainerClassRegistered()) << "the class object is revoked at the end";
  // The toolkit's own pool keeps idle workers for a while; they are let go first.
  QThreadPool::globalInstance()->waitForDone(5000);
  // Threads end asynchronously, hence the polling. The comparison is exact, so ending with fewer
  // threads than at the baseline fails as well.
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return ThreadCount() == threads; }, 5000))
      << "no thread is left: " << ThreadNames() << " (before: " << before << ")";
}

TEST(PlandekAppTest, TheNextStartRestoresTheBarLayoutAndThePlacement) {
  korvel::uitest::UiScript script;
  bool toolsShown = false;
  WINDOWPLACEMENT placement{};
  {
    // The inner scope destroys the first driver before the second is built, so the two runs follow
    // each other and the second can find just what the first one saved.
    korvel::testing::FrameAppDriver driver;
    korvel::testing::FrameAppDriver::CancelStartupWizard(script);
    ASSERT_TRUE(driver.Start());
    CMainFrame* frame = driver.MainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->RunCommand(kToolsBarId));  // View > Tools: the user's own layout
    // The state after the command is recorded rather than assumed, so the test holds whether the
    // bar was shown or hidden by default.
    toolsShown = frame->IsControlBarVisible(kToolsBarId) != FALSE;
    // The first start shows the window maximised. It is brought to normal first, so that the move
    // sets the normal rectangle (900 wide from 30, 650 high from 40) and the saved show state is
    // SW_SHOWNORMAL.
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(30, 40, 900, 650);
    ASSERT_TRUE(frame->GetWindowPlacement(&placement));
    driver.CloseWith(57665);
    EXPECT_EQ(driver.Exit(), 0);
  }
  korvel::testing::FrameAppDriver driver;
  korvel::testing::FrameAppDriver::CancelStartupWizard(script);  // the option stays until the device's wizard
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->IsControlBarVisible(kToolsBarId) != FALSE, toolsShown);
  WINDOWPLACEMENT restored{};
  ASSERT_TRUE(frame->GetWindowPlacement(&restored));
  EXPECT_EQ(restored.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  // RECT has no comparison of its own, so both sides are wrapped in CRect. The expected side is
  // what the first run reported, not the numbers passed to MoveWindow.
  EXPECT_EQ(CRect(restored.rcNormalPosition), CRect(placement.rcNormalPosition));
  driver.CloseWith(57665);
  EXPECT_EQ(driver.Exit(), 0);
}

TEST(PlandekAppTest, ACommandLineWithoutShowGuiEndsWithoutAWindow) {
  // One switch and one plain file name, each with a fresh driver. Neither line holds -showGui, so
  // Start gives false although the frame object exists.
  for (const std::u16string line : {u"-cleanup", u"settings.xml"}) {
    korvel::testing::FrameAppDriver driver;
    EXPECT_FALSE(driver.Start(line));
    ASSERT_NE(driver.MainFrame(), nullptr);
    EXPECT_FALSE(driver.MainFrame()->IsWindowVisible());
    EXPECT_FALSE(fs::exists(driver.SettingsFile())) << "with a command line the settings are not loaded";
    EXPECT_EQ(driver.Exit(), 0);
    EXPECT_FALSE(ContainerClassRegistered());
  }
  // Nor is any DTM module loaded ahead for a catalog that never comes (their static objects would run).
  for (const char* module : {DTM_TRENNICK, DTM_SALDROW, DTM_VANTRA_MODULE}) {
    // RTLD_NOLOAD loads nothing: it gives a handle just when the module is already in the process,
    // whichever code brought it in. Such a handle counts as a reference, which the dlclose below
    // returns.
    void* handle = dlopen(module, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(handle, nullptr) << module;
    if (handle != nullptr) dlclose(handle);
  }
}

TEST(PlandekAppTest, AsALocalServerItEndsAtOnceThroughItsCloseSequence) {
  korvel::uitest::UiScript script;  // nothing may ask the user: a headless start must not wait
  korvel::testing::FrameAppDriver driver;
  EXPECT_FALSE(driver.Start(u"-showGui /Embedding"));
  ASSERT_NE(driver.MainFrame(), nullptr);
  // The count of 1 shows that the window went through its close sequence instead of being skipped.
  // The frame object outlives its window, so it can still be asked, while its handle is already
  // null.
  EXPECT_EQ(driver.MainFrame()->ClosedCount(), 1);
  EXPECT_EQ(driver.MainFrame()->GetSafeHwnd(), nullptr);
  EXPECT_EQ(driver.Exit(), 0);
}

// The end of the session while the first-start wizard is open: the wizard is cancelled as its Cancel button
// would (its safety page removes the folder it unpacked its instructions into), and the program ends as
// File > Exit does, with 0 and the settings saved.
TEST(PlandekAppTest, SigtermWhileTheFirstStartWizardIsOpenCancelsItAndEndsAsFileExit) {
  korvel::testing::FrameAppDriver driver;  // a fresh home, which the program started here shares
  korvel::testing::TempFolder temp;
  const std::string folder = temp.Path() + "/tmp";
  fs::create_directories(folder);
  // The watch is set on the existing folder before the child starts; set later, it could miss the
  // entry the wizard makes.
  korvel::testing::FolderWatch made(folder);
  const std::string errors = temp.Path() + "/errors.txt";
  const pid_t pid = korvel::testing::StartChildWritingErrorsTo(errors, {VANTRAPLANDEK},
                                                               {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + folder});
  // Needed before any kill: a pid of 0 or -1 would address a whole group of processes instead of
  // one child.
  ASSERT_GT(pid, 0);
  // The safety page unpacks its instructions into a folder of its own there: the wizard is up.
  const std::string instructions = made.AwaitEntry();
  if (!instructions.starts_with("VantraSafetyInstructions")) {
    ::kill(pid, SIGKILL);
    // FAIL returns from the test, so the child is killed and reaped before it; otherwise it would
    // run on after the test.
    korvel::testing::WaitChild(pid);
    FAIL() << "no wizard came up (" << instructions << "); the program wrote:\n" << korvel::testing::ReadFile(errors);
  }
  struct stat written {};
  // Taken while the wizard is still open, so this is the file of the first start and not the one
  // saved at the end.
  ASSERT_EQ(::stat(driver.SettingsFile().c_str(), &written), 0) << "the first start wrote its settings";

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(korvel::testing::WaitChild(pid), 0) << korvel::testing::ReadFile(errors);
  EXPECT_FALSE(fs::exists(folder + "/" + instructions)) << "the wizard was cancelled and its page closed";
  struct stat saved {};
  ASSERT_EQ(::stat(driver.SettingsFile().c_str(), &saved), 0);
  // Writing in place would keep the inode number. A new file exists beside the old one until the
  // rename, so the two cannot share a number.
  EXPECT_NE(saved.st_ino, written.st_ino) << "saved again at the end (a new file renamed over the old)";
}

TEST(PlandekAppTest, TheProgramCleansUpWithoutAWindowAndEndsWithZero) {
  korvel::testing::FrameAppDriver driver;  // for its temporary home
  // The program's profile is named by its own version block.
  const std::u16string name = ProfileNameOf(CApplicationInformation(korvel::text::Utf8ToUtf16(VANTRAPLANDEK)));
  EXPECT_EQ(name, u"Vantra Plandek 1.0");
  const std::u16string profile = u"software\\Korvel\\" + name + u"\\Settings";
  HKEY key = nullptr;
  // Gives the clean-up something to remove; without this key the check for no subkeys could pass
  // with nothing done. Missing parent keys are created along the way.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(profile.c_str()), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const korvel::testing::ChildResult result =
      korvel::testing::RunChild({VANTRAPLANDEK, "-cleanup"}, {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(MakerSubkeys().empty()) << "the program's profile key is gone";
  EXPECT_FALSE(fs::exists(driver.SettingsFile()));
}

TEST(AppIdRegistration, KeysAreWrittenAndRemovedAgainLeavingTheSharedKey) {
  ASSERT_EQ(RegisterAppId(true), S_OK);
  EXPECT_EQ(ClassesText(kAppIdKey, nullptr), u"VantraPlandek");
  EXPECT_EQ(ClassesText(u"AppID\\VantraPlandek.EXE", u"AppID"), korvel::com::GuidToString(kPlandekAppId));
  // A start finding a value changed writes it again.
  HKEY key = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<LPCWSTR>(u"AppID\\VantraPlandek.EXE"), 0, KEY_WRITE, &key),
      ERROR_SUCCESS);
  const char16_t other[] = u"{00000000-0000-0000-0000-000000000000}";
  ASSERT_EQ(RegSetValueExW(key, reinterpret_cast<LPCWSTR>(u"AppID"), 0, REG_SZ, reinterpret_cast<const BYTE*>(other),
                           sizeof(other)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegisterAppId(true), S_OK);
  EXPECT_EQ(ClassesText(u"AppID\\VantraPlandek.EXE", u"AppID"), korvel::com::GuidToString(kPlandekAppId));

  ASSERT_EQ(RegisterAppId(false), S_OK);
  // The open is expected to fail, so there is no handle to close on this path. The shared parent
  // key opened further down does need closing.
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<LPCWSTR>(kAppIdKey.c_str()), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(ClassesText(u"AppID\\VantraPlandek.EXE", u"AppID"), std::nullopt);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<LPCWSTR>(u"AppID"), 0, KEY_READ, &key), ERROR_SUCCESS)
      << "the shared AppID key stays";
  RegCloseKey(key);
}

TEST(LocalServerSwitch, IsAWholeWordAfterADashOrSlash) {
  const struct {
    std::u16string line;
    bool named;
  } rows[] = {{u"/Embedding", true},    {u"-Embedding", true},          {u"-showGui /automation", true},
              {u"Embedding", false},    {u"/Embeddingx", false},        {u"", false},
              {u"-cleanup all", false}, {u"-showGui -AUTOMATION", true}};
  // The rows fix the rule: the prefix is required, the name must end the word ("/Embeddingx"
  // fails), case does not matter, and later words count too, as in "-showGui /automation". The
  // failure message narrows each character, which suits these ASCII lines.
  for (const auto& row : rows) {
    EXPECT_EQ(NamesLocalServerSwitch(row.line), row.named) << std::string(row.line.begin(), row.line.end());
  }
}

}  // namespace
