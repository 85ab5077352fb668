/*
 * Runs the application's frame inside a test, in a home folder of the test's choice. Construction
 * points HOME and XDG_DATA_HOME at that folder and destruction puts the previous values back, so
 * the change holds for the whole process while a driver lives. The usual order is to write
 * settings into the home, call Start, let CloseWith run the message loop and then call Exit. The
 * Grab methods save pictures only when KORVEL_UI_REVIEW_DIR is set.
 */
#include "testing/frame_app/FrameAppDriver.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>

#include "frame/wizard/StartupWizard.h"
#include "platform/ui/dc.h"
#include "platform/uitest/harness.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/SettingsText.h"

namespace korvel::testing {

namespace {
constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME"};

// The picture's file KORVEL_UI_REVIEW_DIR/<below>/<name>.png (its folder made); empty when none is asked for.
std::string ReviewFile(const std::string& name, const std::string& below = "frame") {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == '\0') return {};
  const std::filesystem::path folder = std::filesystem::path(dir) / below;
  std::filesystem::create_directories(folder);
  return (folder / (name + ".png")).string();
}
}  // namespace

FrameAppDriver::FrameAppDriver() : m_Temp(std::in_place) {
  UseHome(m_Temp->Path() + "/home/me");
  std::filesystem::create_directories(m_Home);
}

// Uses the given folder as it is and creates nothing, so one home can serve several drivers in
// turn.
FrameAppDriver::FrameAppDriver(std::string home) { UseHome(std::move(home)); }

void FrameAppDriver::UseHome(std::string home) {
  korvel::uitest::EnsureApplication();
  for (const char* variable : kVariables) {
    // The value is copied before setenv replaces it. A variable that was not set gets no entry,
    // which tells the destructor to leave it unset.
    if (const char* value = std::getenv(variable)) m_Saved[variable] = value;
  }
  m_Home = std::move(home);
  setenv("HOME", m_Home.c_str(), 1);
  // XDG_DATA_HOME takes precedence over HOME for data files, so an inherited value would lead away
  // from the folder SettingsFileOf builds.
  setenv("XDG_DATA_HOME", (m_Home + "/.local/share").c_str(), 1);
}

FrameAppDriver::~FrameAppDriver() {
  for (const char* variable : kVariables) {
    unsetenv(variable);
    if (m_Saved.count(variable) != 0) setenv(variable, m_Saved[variable].c_str(), 1);
  }
}

bool FrameAppDriver::RegisterModules(const std::string& regsvr, const std::vector<std::string>& modules) {
  // A module registered in the registry KORVEL_REGISTRY_DIR names stays there for the process: a second
  // registration would only start the tool again (a tenth of a second each, several times that on a busy
  // machine). Without that variable the registry follows HOME, which the drivers change, so every call runs.
  static std::mutex lock;
  static std::set<std::string> registered;
  const char* registry = std::getenv("KORVEL_REGISTRY_DIR");
  std::lock_guard<std::mutex> guard(lock);
  for (const std::string& module : modules) {
    // A newline separates the parts so that different splits do not run together into the same
    // key. An empty key means that the result is not remembered.
    const std::string key =
        registry != nullptr && *registry != '\0' ? std::string(registry) + '\n' + regsvr + '\n' + module : "";
    if (!key.empty() && registered.count(key) != 0) continue;
    if (RunChild({regsvr, module}).exitCode != 0) return false;
    // Entered only after success, so a module whose registration failed is tried again by the next
    // call.
    if (!key.empty()) registered.insert(key);
  }
  return true;
}

bool FrameAppDriver::Start(const std::u16string& commandLine) {
  m_App.SetCommandLine(commandLine);
  return m_App.InitInstance() != FALSE;
}

void FrameAppDriver::CloseWith(UINT command) {
  if (CMainFrame* frame = MainFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr) {
    // Posted, not sent: the command waits in the queue until Run below dispatches messages.
    frame->PostMessage(WM_COMMAND, command, 0);
  }
  m_App.Run();
}

int FrameAppDriver::Exit() { return m_App.ExitInstance(); }

void FrameAppDriver::CancelStartupWizard(korvel::uitest::UiScript& script) {
  script.OnDialog([](korvel::uitest::Driver& dialog) {
    auto* sheet = dynamic_cast<CStartupWizardSheet*>(&dialog.Window());
    // A failed ASSERT leaves only this handler, so a dialog of another class is not clicked.
    ASSERT_NE(sheet, nullptr) << "the first-start wizard";
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    dialog.Click(IDCANCEL);
  });
}

namespace {
std::string SettingsFileOf(const std::string& home) {
  return home + "/.local/share/Korvel/Vantra Plandek/Settings.xml";
}
}  // namespace

std::string FrameAppDriver::SettingsFile() const { return SettingsFileOf(m_Home); }

bool FrameAppDriver::WriteSettings(const std::vector<SettingsChange>& changes) const {
  return WriteSettings(m_Home, changes);
}

// Needs no driver object, so a home can be prepared before a driver for it exists.
bool FrameAppDriver::WriteSettings(const std::string& home, const std::vector<SettingsChange>& changes) {
  return WriteChangedSettings(KORVEL_DEFAULT_SETTINGS_FILE, SettingsFileOf(home), changes);
}

bool FrameAppDriver::Grab(CWnd& window, const std::string& name) {
  const std::string file = ReviewFile(name);
  // No picture asked for counts as success, so callers can check the result in every run.
  return file.empty() || korvel::uitest::GrabToPng(window, file);
}

bool FrameAppDriver::Grab(CWnd& window, const std::string& folder, const std::string& name) {
  const std::string file = ReviewFile(name, folder);
  return file.empty() || korvel::uitest::GrabToPng(window, file);
}

bool FrameAppDriver::GrabStatusBar(CFrameWnd& frame, const std::string& name) {
  const std::string file = ReviewFile(name);
  if (file.empty()) return true;
  QMainWindow* window = frame.GetMainWindow();
  return window != nullptr && window->statusBar() != nullptr &&
         korvel::ui::SavePng(window->statusBar()->grab().toImage(), file);
}

}  // namespace korvel::testing
