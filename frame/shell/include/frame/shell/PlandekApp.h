#pragma once
// The program's application object: starts the in-process COM bookkeeping with the FDT container's class
// object in the process's class table, builds and starts the main window, runs the message loop until the
// main window is gone, and at the end revokes the class object. User-interface thread only.
#include <memory>
#include <string>

#include "frame/shell/MainFrame.h"
#include "platform/com/guid.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"

// Also the help sink of every help-aware window of the process: requests go to the framework's help manager.
class CVantraPlandekApp : public CWinApp, public CHelpSinkProvider {
 public:
  CVantraPlandekApp();
  ~CVantraPlandekApp() override;

  // The program's arguments after its name, joined with blanks.
  void SetCommandLine(const std::u16string& commandLine) { m_CommandLine = commandLine; }
  // The start-up; false ends the program before the message loop (ExitInstance still runs).
  BOOL InitInstance() override;
  // Processes events until the main window is destroyed.
  void Run();
  // Undoes the COM start; the exit code.
  int ExitInstance() override;

  // Registers the container's class object; false (with nothing left registered) on failure.
  bool StartComServer();
  bool IsComStarted() const { return m_bComStarted; }
  CMainFrame* GetMainFrame() const { return m_pFrame.get(); }
  // About command: the about box with the product page of the active language.
  void OnAppAbout();

  // CHelpSinkProvider: product name, version text, the four version words, the internal flag and (for a
  // request) the display command; answers 1 when the topic or page was shown, 0 without main window.
  int ShowHelp(DWORD helpId, std::u16string product, std::u16string version, int number1, int number2, int number3,
               int number4, int internal, int command) override;
  int ShowHelpTopic(DWORD helpId, std::u16string product, std::u16string version, int number1, int number2, int number3,
                    int number4, int internal) override;

 private:
  std::unique_ptr<CMainFrame> m_pFrame;
  // Fills the font database and loads the image plug-ins while the start builds its windows; waited for at
  // the end.
  std::unique_ptr<korvel::ui::StartUpLoader> m_pLoader;
  std::u16string m_CommandLine;
  bool m_bComStarted = false;
  DWORD m_dwClassCookie = 0;
};

// The program's AppID. RegisterAppId writes (or, with false, removes) its keys below HKEY_CLASSES_ROOT\AppID:
// "{AppID}" named "VantraPlandek" and "VantraPlandek.EXE" naming the AppID. They are data only: no process
// here activates a local server through them.
inline constexpr GUID kPlandekAppId = {0x3F9C2A71, 0x5D0E, 0x4B86, {0xA4, 0x17, 0x6C, 0x2B, 0x90, 0xE5, 0x3D, 0x48}};
HRESULT RegisterAppId(bool registering);

// Whether the command line names the local-server switches "Embedding" or "Automation" (after "-" or "/").
bool NamesLocalServerSwitch(const std::u16string& commandLine);
