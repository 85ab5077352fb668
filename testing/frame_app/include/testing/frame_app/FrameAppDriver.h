#pragma once
// Runs the frame's application object in this process, headless: on a temporary home (the settings file
// goes below it), with a command line, through its start, its message loop and its end. The DTM modules
// are registered in the process's registry (which programs the test starts share).
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "frame/shell/PlandekApp.h"
#include "platform/uitest/harness.h"
#include "testing/support/SettingsText.h"
#include "testing/support/TempFolder.h"

namespace korvel::testing {

class FrameAppDriver {
 public:
  FrameAppDriver();
  // On the existing home `home`, which the caller keeps (and may have given a settings file before).
  explicit FrameAppDriver(std::string home);
  ~FrameAppDriver();
  FrameAppDriver(const FrameAppDriver&) = delete;
  FrameAppDriver& operator=(const FrameAppDriver&) = delete;

  // Registers each module with the registration program; false at the first failure.
  static bool RegisterModules(const std::string& regsvr, const std::vector<std::string>& modules);

  // The application's start with `commandLine`; its InitInstance answer.
  bool Start(const std::u16string& commandLine = {});
  // Sends `command` to the main window (File > Exit by default) and runs the message loop until the main
  // window is gone.
  void CloseWith(UINT command = 57665);
  // The application's end: its exit code.
  int Exit();

  CVantraPlandekApp& App() { return m_App; }
  CMainFrame* MainFrame() const { return m_App.GetMainFrame(); }
  std::string SettingsFile() const;
  // The user's home the program runs with.
  const std::string& Home() const { return m_Home; }
  // Writes the shipped default settings as this user's settings file, each named option's value replaced
  // (name, old value, new value); false when an option with that old value is not found.
  bool WriteSettings(const std::vector<SettingsChange>& changes) const;
  // The same for the user whose home is `home`.
  static bool WriteSettings(const std::string& home, const std::vector<SettingsChange>& changes);
  // The first-start wizard that a start with the default settings shows is ended with Cancel on its
  // first page (the next dialog of `script`).
  static void CancelStartupWizard(korvel::uitest::UiScript& script);
  // A picture of the window in KORVEL_UI_REVIEW_DIR/frame/<name>.png; true when none is asked for.
  static bool Grab(CWnd& window, const std::string& name);
  // The same in KORVEL_UI_REVIEW_DIR/<folder>/<name>.png (`folder` relative, e.g. "e2e/startup").
  static bool Grab(CWnd& window, const std::string& folder, const std::string& name);
  // The same of the frame's status bar alone.
  static bool GrabStatusBar(CFrameWnd& frame, const std::string& name);

 private:
  void UseHome(std::string home);

  std::optional<TempFolder> m_Temp;
  std::string m_Home;
  std::map<std::string, std::string> m_Saved;
  CVantraPlandekApp m_App;
};

}  // namespace korvel::testing
