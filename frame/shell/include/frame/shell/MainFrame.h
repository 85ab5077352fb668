#pragma once
// The program's MDI main window. It embeds the framework object and the command line, runs the start
// sequence and the close sequence, enables and runs the commands of its command table and takes the
// private messages of the frame's other parts. User-interface thread only.
#include <string>

#include "fdt/option_keys/Observer.h"
#include "frame/shell/CommandLine.h"
#include "frame/shell/CommandTable.h"
#include "frame/shell/FrameHelpProviders.h"
#include "frame/shell/PlandekFramework.h"
#include "frame/shell/PrivateMessages.h"
#include "platform/ui/frame.h"

class CNetworkDtmItem;

// The system commands of a main window.
inline constexpr UINT kSysSize = 0xF000, kSysMove = 0xF010, kSysMinimize = 0xF020, kSysMaximize = 0xF030,
                      kSysClose = 0xF060, kSysRestore = 0xF120;

class CMainFrame : public CMDIFrameWndHelpProvider, public CObserver, public ICommandLineOwner, public ICommandState {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the window from menu and accelerators `resourceId`: overlapped and maximised, titled with the
  // framework's product name (the caption never shows a document name, whatever `style` asks).
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW);

  // The command line (see CCommandLine): true when the program is to end after it.
  void SetCommandLine(const std::u16string& text) { m_CommandLine.Set(this, text); }
  bool ProcessCommandLine(bool* endProgram) { return m_CommandLine.Process(endProgram); }
  void HideMainWindow() override;
  bool CleanUp(const std::u16string& argument) override;

  bool SettingsFileExists() const { return m_Framework.SettingsFileExists(); }
  bool LoadSettings(bool report) { return m_Framework.LoadSettings(report); }
  bool RunPostStartActions() { return m_Framework.RunPostStartActions(); }

  // Splash, bars, framework start, user role; the result is that of creating the bars.
  bool Start();
  // Reads the user role option and passes the developer role on; false when it cannot be read.
  bool ApplyUserRoleFromOptions();
  bool IsDeveloperRole() const { return m_bDeveloperRole; }
  CPlandekFramework& GetFramework() { return m_Framework; }
  // The about box with the product page of the active language, modal.
  void ShowAbout();
  // The control windows as tabs again, the active one filling the area (Window > Show windows tabbed).
  bool ShowTabs();
  // File > Search Controllers: the controller manager's search; one that finds nothing says so and, while
  // the search for virtual controllers is off, offers to switch it on and search again.
  bool SearchControllers();
  // The user level changed: the role is read again.
  void OnOptionChanged() override;
  // How often the close sequence ran to its end (0 or 1 for a window).
  int ClosedCount() const { return m_nClosed; }
  bool IsCloseGuardSet() const { return m_bCloseGuard; }

  BOOL DestroyWindow() override;
  BOOL OnCmdMsg(UINT id, int code, void* extra) override;
  // Private messages go to the framework, WM_SYSCOMMAND to OnSysCommand.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A system command (kSysSize ... kSysRestore; the low four bits are ignored). While full-screen mode is
  // on, sizing, moving and maximising are refused with an information message naming the command; the
  // others, and all outside full-screen mode, are carried out (sizing and moving by the user have no
  // counterpart here and do nothing).
  void OnSysCommand(UINT id);

  // ICommandState: the rules of the command table.
  bool IsConnected() const override;
  bool IsVersionKnown() const override;
  bool OffersFunction(int function) const override;
  bool HasOnlineController() const override;
  bool IsRefreshing() const override;
  bool HasDocuments() const override;
  bool HasBar(UINT command) const override;

  DECLARE_MESSAGE_MAP()

 protected:
  int OnCreate(LPCREATESTRUCT create);
  void OnClose();
  // A close deferred while a modal window ran is carried out once none runs any more.
  void OnTimer(UINT_PTR id);
  // Saves the settings at the end; `answer` 2 keeps the program running.
  virtual bool SaveSettingsOnExit(int* answer) { return m_Framework.SaveSettingsOnExit(answer, true); }
  // Runs the row's action; false when there was nothing to do.
  bool RunCommandAction(const CommandRow& row, UINT command);
  // The open project's active device item; null without one.
  CNetworkDtmItem* ActiveDeviceItem() const;
  bool IsChecked(const CommandRow& row, UINT command) const;
  // A command of the controller's functions could not be carried out: the user is told which.
  void ReportNotDone(UINT command);
  LRESULT OnPrivateMessage(const PrivateMessage& message, WPARAM wParam, LPARAM lParam);

 private:
  bool ToggleBar(UINT barId);

  CPlandekFramework m_Framework;
  CCommandLine m_CommandLine;
  std::u16string m_Title;
  bool m_bCloseGuard = false;
  bool m_bDeveloperRole = false;
  bool m_bObserving = false;
  int m_nClosed = 0;
};
