#pragma once
// The simulator program's windows: the main dialog, which owns the simulated controller for as long as
// it runs and shows what it plays (product, pipe, file, picture) and, in its status line, why the file did
// not load, and the about box.
#include <memory>
#include <string>

#include "common/about/StaticLink.h"
#include "dtm/vantra/support_ui/Pictures.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "simulator/core/SimulationFile.h"
#include "simulator/core/Simulator.h"

namespace korvel::simulator {

// The system-menu command of the about box (16 to 31 open it).
inline constexpr UINT kAboutCommand = 0x0010;
// The product page behind the about box's link.
inline constexpr char16_t kProductPageUrl[] = u"https://vantra.korvel.example/";

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

 private:
  CStaticLink m_Link;
};

class CVantraSimulatorDlg : public CDialog {
 public:
  explicit CVantraSimulatorDlg(CWnd* parent = nullptr);
  // Ends the simulated controller: no more requests, the queued stores carried out.
  ~CVantraSimulatorDlg() override;

  // The pipe ("\\.\pipe\NAME") and the simulation file, before the dialog runs.
  void SetConnection(std::string pipePath, std::string simulationFile);
  // Shows the dialog minimised when it opens, as the companion of the program that started it: it takes no
  // focus (a dialog of that program keeps the keyboard) and lies at the top right corner of the screen, out
  // of the way of a dialog centred on it, where a window system shows it all the same.
  void SetStartMinimised(bool minimised) { m_StartMinimised = minimised; }
  BOOL OnInitDialog() override;
  // Ends the dialog as a close request does.
  void RequestClose();

  // The controller; null before the dialog initialised.
  CSimulator* GetSimulator() { return m_Simulator.get(); }
  bool IsServing() const { return m_Serving; }
  const SimulatedIdentity& GetIdentity() const { return m_Identity; }

 protected:
  LRESULT OnSysCommand(WPARAM command, LPARAM);
  // The window systems here offer no system menu: the dialog's context menu carries its "About" item.
  void OnContextMenu(CWnd* window, CPoint point);
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowDeviceInfo();
  void SetProgramIcon();

  CFont m_BoldFont;
  std::unique_ptr<CSimulationFile> m_File;
  std::unique_ptr<CSimulator> m_Simulator;
  std::string m_PipePath;
  std::string m_SimulationFile;
  std::u16string m_Language = u"en";
  SimulatedIdentity m_Identity;
  bool m_Serving = false;
  bool m_StartMinimised = false;
  CZubExtPicture m_Picture;
};

// The program: parses the command line, serves the pipe while the dialog runs (started minimised), and
// ends when the dialog closes or SIGTERM arrives, after the queued stores. Returns the exit code.
int RunSimulatorProgram(int argc, char** argv);

}  // namespace korvel::simulator
