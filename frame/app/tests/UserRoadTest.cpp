// What a user does with the frame once the simulated controller is online, each as the user does it: the
// tools window's entries opened by a double-click, the window commands on the control windows they open,
// the shortcut menu of the tools window with the network's commands (a scan from Saldrow's channel), going
// offline and online again from the File menu, and the controller lost when its simulator is killed, which
// the frame disconnects so that Connect brings it back.
#include <signal.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "comm/drivers/core/ZubNamedPipeHndl.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "frame/shell/ControllerWatch.h"
#include "frame/shell/ToolsTree.h"
#include "testing/frame_app/FrameRoad.h"

#include "SuiteTestControls.h"
// The scanning dialog's controls; the one text id the dialog's library and the frame both name goes to the
// frame's resources below.
constexpr int kScanDeviceList = IDC_SCAN_DEVICE_LIST, kScanStart = IDC_SCAN_START;
#undef IDS_NO_ITEM_SELECTED
#include "resource.h"

namespace {

using namespace korvel::testing::road;
using korvel::com::CComPtr;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

class UserRoad : public FrameRoad {
 protected:
  // The frame online on the simulated controller (its start-up search finds it).
  CMainFrame* StartOnline(korvel::testing::FrameAppDriver& driver) {
    WriteSettings(driver);
    EXPECT_TRUE(driver.Start());
    CMainFrame* frame = driver.MainFrame();
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) return nullptr;
    EXPECT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
    frame->ShowWindow(SW_SHOW);
    return frame;
  }
  // Whether the command is enabled, as its menu entry shows it.
  static bool Enabled(CMainFrame& frame, UINT command) {
    CCmdUI ui;
    ui.m_nID = command;
    frame.OnCmdMsg(command, static_cast<int>(korvel::ui::kUpdateCommandUi), &ui);
    return ui.m_enabled;
  }
  // The user's double-clicks in the tools window open the controller monitor and the parameters.
  static void OpenMonitorAndParameters(CMainFrame& frame);
  static void Exit(korvel::testing::FrameAppDriver& driver) {
    driver.CloseWith(57665);  // File > Exit
    EXPECT_EQ(driver.Exit(), 0);
    EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
  }

  // The frame's one simulator; 0 unless there is exactly one.
  static pid_t TheSimulator() {
    const auto children = ChildProcesses();
    return children.size() == 1u ? static_cast<pid_t>(std::stol(children[0])) : 0;
  }

  // The simulator's start and the device's first reading take seconds on a loaded machine.
  static constexpr int kSlowStepMs = 60000;
};

CToolsTreeCtrl& ToolsTreeOf(CMainFrame& frame) { return frame.GetFramework().GetToolsBar()->GetTree(); }

// The node of the tools window's entry of a device function; null when the tree shows none.
HTREEITEM NodeOfFunction(CToolsTreeCtrl& tree, LONG functionId) {
  for (HTREEITEM group = tree.GetRootItem(); group != nullptr; group = tree.GetNextSiblingItem(group)) {
    for (HTREEITEM node = tree.GetChildItem(group); node != nullptr; node = tree.GetNextSiblingItem(node)) {
      auto* tool = dynamic_cast<CItemToolBase*>(reinterpret_cast<CItemNode*>(tree.GetItemData(node)));
      if (tool != nullptr && tool->GetFunctionId() == functionId) return node;
    }
  }
  return nullptr;
}

// The user's double-click on the tools window's entry of the function; false when it shows none.
bool DoubleClickTool(CMainFrame& frame, LONG functionId) {
  CToolsTreeCtrl& tree = ToolsTreeOf(frame);
  CRect rect;
  const HTREEITEM node = NodeOfFunction(tree, functionId);
  if (node == nullptr || !tree.GetItemRect(node, &rect, TRUE)) return false;
  korvel::uitest::DoubleClick(tree, rect.CenterPoint());
  return true;
}

QRect ChildFrame(CMainFrame& frame, CControlContainerDoc& document) {
  CRect rect;
  EXPECT_TRUE(frame.GetChildRect(document.GetFrame(), &rect));
  return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// What the control of a window says of itself; it answers E_FAIL once the control's implementation went.
korvel::com::CComPtr<IPrivateDtmActiveXControlInformation> ControlInformationOf(CControlContainerDoc& document) {
  korvel::com::CComPtr<IPrivateDtmActiveXControlInformation> information;
  IUnknown* control = document.GetFrame() ? document.GetFrame()->GetView().GetControl() : nullptr;
  if (control != nullptr) {
    control->QueryInterface(IID_IPrivateDtmActiveXControlInformation, reinterpret_cast<void**>(&information));
  }
  return information;
}

CControlContainerDocTemplate& WindowsOf(CMainFrame& frame) {
  return *frame.GetFramework().GetDocumentManager()->GetTemplate();
}

void UserRoad::OpenMonitorAndParameters(CMainFrame& frame) {
  ASSERT_TRUE(DoubleClickTool(frame, 102));
  ASSERT_TRUE(WaitFor([&] { return ControlWindowsOf(frame).size() == 1u; }, kSlowStepMs));
  ASSERT_TRUE(DoubleClickTool(frame, 101));
  ASSERT_TRUE(WaitFor([&] { return ControlWindowsOf(frame).size() == 2u; }, kSlowStepMs));
  const std::vector<ShownControlWindow> shown = ControlWindowsOf(frame);
  EXPECT_EQ(shown[0].functionId, 102);
  EXPECT_EQ(shown[1].functionId, 101);
}

// Two control windows of VantraControls opened from the tools window: cascaded, stacked, side by side and
// tabbed again by the Window menu; Close closes the active one and Close All the other, each through its
// control's close, which lets the control go from the device DTM; the commands that need a window are
// enabled only while there is one.
TEST_F(UserRoad, TheWindowCommandsArrangeAndCloseTheControlWindowsTheToolsWindowOpened) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitForAdjustment(*frame)) << "the controls open once the device DTM has adjusted";
  for (UINT command : {ID_WINDOWS_TABBED, ID_CLOSE_ALL, ID_TAB_CLOSE, ID_TAB_CLOSE_ALL_BUT_THIS})
    EXPECT_FALSE(Enabled(*frame, command)) << "no window yet: " << command;

  ASSERT_NO_FATAL_FAILURE(OpenMonitorAndParameters(*frame));
  for (UINT command : {ID_WINDOWS_TABBED, ID_CLOSE_ALL, ID_TAB_CLOSE, ID_TAB_CLOSE_ALL_BUT_THIS})
    EXPECT_TRUE(Enabled(*frame, command)) << command;
  CControlContainerDoc& first = *WindowsOf(*frame).GetDocument(0);
  CControlContainerDoc& second = *WindowsOf(*frame).GetDocument(1);
  auto* area = qobject_cast<QMdiArea*>(frame->GetMainWindow()->centralWidget());
  ASSERT_NE(area, nullptr);

  // Window > Cascade windows: windows of their own, each a step right and down of the one before.
  ASSERT_TRUE(frame->RunCommand(ID_WINDOW_CASCADE));
  EXPECT_FALSE(frame->IsMDITabbed());
  const QRect space = area->viewport()->rect();  // without the tab bar
  EXPECT_GT(ChildFrame(*frame, second).left(), ChildFrame(*frame, first).left());
  EXPECT_GT(ChildFrame(*frame, second).top(), ChildFrame(*frame, first).top());
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "windows_cascaded"));
  // Stacked: each as wide as the area, one above the other; side by side: each as high as the area.
  ASSERT_TRUE(frame->RunCommand(ID_WINDOW_TILE_HORZ));
  EXPECT_EQ(ChildFrame(*frame, first), QRect(0, 0, space.width(), space.height() / 2));
  EXPECT_EQ(ChildFrame(*frame, second).top(), space.height() / 2);
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "windows_stacked"));
  ASSERT_TRUE(frame->RunCommand(ID_WINDOW_TILE_VERT));
  EXPECT_EQ(ChildFrame(*frame, first), QRect(0, 0, space.width() / 2, space.height()));
  EXPECT_EQ(ChildFrame(*frame, second).left(), space.width() / 2);
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "windows_side_by_side"));
  // Tabbed again, the active window filling the area; the tab bar follows the windows again.
  ASSERT_TRUE(frame->RunCommand(ID_WINDOWS_TABBED));
  EXPECT_TRUE(frame->IsMDITabbed());
  ASSERT_NE(area->activeSubWindow(), nullptr);
  EXPECT_TRUE(area->activeSubWindow()->isMaximized());
  ASSERT_NE(frame->GetFramework().GetTabSwitcher()->GetTabBar(), nullptr);
  EXPECT_EQ(frame->GetFramework().GetTabSwitcher()->GetTabBar()->count(), 2);

  // The tab menu's Close (its command, as the tab's shortcut menu sends it) closes the active window: its
  // control lets the DTM go and the window goes with it; the other stays, and so do the commands.
  CComPtr<IPrivateDtmActiveXControlInformation> monitor = ControlInformationOf(first);
  CComPtr<IPrivateDtmActiveXControlInformation> parameters = ControlInformationOf(second);
  ASSERT_TRUE(monitor && parameters);
  frame->MDIActivate(second.GetFrame());
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_TAB_CLOSE, 0), 0);
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_TRUE(WaitFor([&] { return ControlWindowsOf(*frame).size() == 1u; }, kSlowStepMs));
  EXPECT_EQ(ControlWindowsOf(*frame)[0].functionId, 102);
  LONG id = 0;
  EXPECT_EQ(parameters->GetFunctionId(&id), E_FAIL) << "the closed control went from the DTM with its window";
  EXPECT_EQ(monitor->GetFunctionId(&id), S_OK);
  EXPECT_EQ(id, 102);
  for (UINT command : {ID_WINDOWS_TABBED, ID_CLOSE_ALL, ID_TAB_CLOSE}) EXPECT_TRUE(Enabled(*frame, command));
  // Window > Close All closes the rest; nothing needs a window any more.
  EXPECT_TRUE(frame->RunCommand(ID_CLOSE_ALL));
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_TRUE(WaitFor([&] { return ControlWindowsOf(*frame).empty(); }, kSlowStepMs));
  EXPECT_EQ(frame->GetChildCount(), 0);
  EXPECT_EQ(monitor->GetFunctionId(&id), E_FAIL);
  for (UINT command : {ID_WINDOWS_TABBED, ID_CLOSE_ALL, ID_TAB_CLOSE, ID_TAB_CLOSE_ALL_BUT_THIS})
    EXPECT_FALSE(Enabled(*frame, command)) << "no window left: " << command;
  EXPECT_TRUE(frame->IsConnected());
  Exit(driver);
}

// Controls that do not agree to close (the suite's test controls answer no release request): Close and
// Close All leave the windows and tell the user, never a command that ends in silence.
TEST_F(UserRoad, TheCloseCommandsSayWhenAControlRefusesToClose) {
  korvel::uitest::UiScript script;
  ASSERT_TRUE(RegisterSuiteControls());
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenMonitorAndParameters(*frame));
  CControlContainerDoc& second = *WindowsOf(*frame).GetDocument(1);
  frame->MDIActivate(second.GetFrame());
  script.OnMessageBox(IDOK, u"could not be carried out");
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_TAB_CLOSE, 0), 0);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(ControlWindowsOf(*frame).size(), 2u);
  EXPECT_EQ(frame->MDIGetActive(), second.GetFrame()) << "the window whose control stayed open";
  script.OnMessageBox(IDOK, u"could not be carried out");
  frame->RunCommand(ID_CLOSE_ALL);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(frame->GetChildCount(), 2);
  for (UINT command : {ID_WINDOWS_TABBED, ID_CLOSE_ALL, ID_TAB_CLOSE}) EXPECT_TRUE(Enabled(*frame, command));
  Exit(driver);
}

// File > Disconnect takes the controller offline in every role, File > Connect back online. A killed
// simulator is a lost controller: the frame disconnects it (the simulator reaped) and Connect brings it back
// with a new one.
TEST_F(UserRoad, GoingOfflineAndALostControllerComingBack) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  CProject* project = frame->GetFramework().GetProjects()->GetProject();
  auto* device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  ASSERT_TRUE(device != nullptr && device->GetParent() != nullptr);
  // Just connected, the refresh runs and the device waits for its first pass: it is not paused. Its first
  // pass takes it online, its adjustment brings the user levels (the standard level kept).
  EXPECT_TRUE(frame->IsRefreshing());
  EXPECT_NE(device->GetItemState(), kItemPaused);
  ExpectStatusBarPanes(*frame, u"Controller Online");
  ASSERT_TRUE(WaitForAdjustment(*frame));
  EXPECT_TRUE(WaitFor([&] { return frame->GetPaneText(CWndStatusControlBar::kUserLevelPane) == u"Standard"; }, 10000));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "main_window_online"));

  // Offline and online again, from the File menu.
  ASSERT_TRUE(frame->RunCommand(ID_DISCONNECT));
  EXPECT_FALSE(frame->IsConnected());
  EXPECT_TRUE(Enabled(*frame, ID_CONNECT));
  EXPECT_FALSE(Enabled(*frame, ID_DISCONNECT));
  ExpectStatusBarPanes(*frame, u"Controller Disconnected");
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "main_window_offline"));
  ASSERT_TRUE(frame->RunCommand(ID_CONNECT));
  ASSERT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
  ExpectStatusBarPanes(*frame, u"Controller Online");

  // The simulator killed: the frame disconnects the lost controller; Connect brings it back.
  ASSERT_TRUE(WaitFor([] { return ChildProcesses().size() == 1u; }, kSlowStepMs));
  const pid_t simulator = static_cast<pid_t>(std::stol(ChildProcesses()[0]));
  ASSERT_EQ(::kill(simulator, SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return !frame->IsConnected(); }, kSlowStepMs)) << "the lost controller is disconnected";
  EXPECT_EQ(frame->GetFramework().GetControllerWatch()->GetLostCount(), 1);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000)) << "the simulator was reaped";
  EXPECT_TRUE(Enabled(*frame, ID_CONNECT));
  EXPECT_NE(frame->GetFramework().GetControllers()->GetOnlineController(), nullptr) << "still the selected one";
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "main_window_controller_lost"));
  ASSERT_TRUE(frame->RunCommand(ID_CONNECT));
  ASSERT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
  ExpectStatusBarPanes(*frame, u"Controller Online");
  EXPECT_EQ(ChildProcesses().size(), 1u) << "a simulator of its own again";
  Exit(driver);
}

// A window of the user-interface thread that notes, for each message posted to it, how many status passes
// were reading from the controller while it handled the message.
class ProbeWindow : public CWnd {
 public:
  static constexpr UINT kProbe = WM_USER + 700;
  explicit ProbeWindow(CStatusMonitor& monitor) : monitor_(monitor) {
    Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0);
  }
  ~ProbeWindow() override { DestroyWindow(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kProbe) return CWnd::WindowProc(message, wParam, lParam);
    readingWhileHandled.push_back(monitor_.GetOutstandingReads());
    return 0;
  }
  std::vector<int> readingWhileHandled;

 private:
  CStatusMonitor& monitor_;
};

// A stopped simulator answers nothing, and the status passes wait for it on the monitor's thread: the
// window goes on handling what is posted to it while a pass is reading from the stopped controller, pass
// after pass. The simulator continued, the controller is online again and its status is listed.
TEST_F(UserRoad, TheWindowKeepsHandlingMessagesWhileTheStatusPassesWaitForAStoppedSimulator) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  ExpectStatusAndToolsWindowsFed(*frame);
  CStatusMonitor* monitor = frame->GetFramework().GetStatusMonitor();
  ASSERT_NE(monitor, nullptr);
  ProbeWindow probe(*monitor);
  ASSERT_EQ(ChildProcesses().size(), 1u);
  const pid_t simulator = static_cast<pid_t>(std::stol(ChildProcesses()[0]));

  ASSERT_EQ(::kill(simulator, SIGSTOP), 0);
  // Each round on a pass of its own that is reading from the stopped controller while the window handles
  // the posted message. The device DTM gives the controller up once its probes go unanswered and the frame
  // then disconnects it as a lost one: the rounds end there.
  int rounds = 0;
  for (int passes = -1; rounds < 3 && frame->IsConnected(); ++rounds) {
    if (!WaitFor(
            [&] {
              return !frame->IsConnected() || (monitor->GetPassCount() != passes && monitor->GetOutstandingReads() > 0);
            },
            kSlowStepMs) ||
        !frame->IsConnected()) {
      break;
    }
    passes = monitor->GetPassCount();
    const std::size_t handled = probe.readingWhileHandled.size();
    ASSERT_TRUE(probe.PostMessage(ProbeWindow::kProbe, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return probe.readingWhileHandled.size() > handled; }, kSlowStepMs));
    EXPECT_GT(probe.readingWhileHandled.back(), 0) << "round " << rounds << ": handled only after the pass";
  }
  EXPECT_GE(rounds, 1) << "no pass read from the stopped controller";

  // A controller that stays silent is given up as a lost one; continued, Connect brings it back.
  ASSERT_TRUE(WaitFor([&] { return !frame->IsConnected(); }, kSlowStepMs));
  ::kill(simulator, SIGCONT);
  ASSERT_TRUE(frame->RunCommand(ID_CONNECT));
  ASSERT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
  ExpectStatusBarPanes(*frame, u"Controller Online");
  ExpectStatusAndToolsWindowsFed(*frame);
  Exit(driver);
}

// A window of the user-interface thread that notes, when it handles the message posted to it, how many
// of the pipe's waits for bytes had run into their time-out by then.
class StampWindow : public CWnd {
 public:
  static constexpr UINT kStamp = WM_USER + 701;
  StampWindow() { Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0); }
  ~StampWindow() override { DestroyWindow(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kStamp) return CWnd::WindowProc(message, wParam, lParam);
    timedOutWhenHandled = CZubNamedPipeHndlBase::ReadsTimedOut();
    handled = true;
    return 0;
  }
  bool handled = false;
  int timedOutWhenHandled = 0;
};

// The user's Disconnect while the simulator is stopped and a status pass waits for its answer: the close
// cancels the read in flight instead of waiting for an answer that cannot come, the simulator stopped
// all along (so nothing but a time-out or the cancel could end that read), and a message posted to the
// window before the Disconnect is handled with no read having run into its time-out meanwhile (counted,
// not timed: ending the simulator takes its own while under load). Continued and connected again, the
// controller is online.
TEST_F(UserRoad, DisconnectWhileTheSimulatorIsStoppedCancelsTheReadWaitingForIt) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  ExpectStatusAndToolsWindowsFed(*frame);
  const pid_t simulator = TheSimulator();
  ASSERT_GT(simulator, 0);
  const int cancelled = CZubNamedPipeHndlBase::CancelledTransfers();

  ASSERT_EQ(::kill(simulator, SIGSTOP), 0);
  ASSERT_TRUE(WaitFor([] { return CZubNamedPipeHndlBase::ReadsAwaitingBytes() > 0; }, kSlowStepMs));
  StampWindow stamp;
  const int timedOut = CZubNamedPipeHndlBase::ReadsTimedOut();
  ASSERT_TRUE(stamp.PostMessage(StampWindow::kStamp, 0, 0));
  ASSERT_TRUE(frame->RunCommand(ID_DISCONNECT));
  ASSERT_TRUE(WaitFor([&] { return stamp.handled; }, kSlowStepMs));
  EXPECT_EQ(stamp.timedOutWhenHandled, timedOut) << "the window waited for the stopped simulator";
  EXPECT_FALSE(frame->IsConnected());
  EXPECT_TRUE(Enabled(*frame, ID_CONNECT));
  EXPECT_GT(CZubNamedPipeHndlBase::CancelledTransfers(), cancelled) << "the read was not cancelled";
  EXPECT_EQ(CZubNamedPipeHndlBase::ReadsAwaitingBytes(), 0);
  EXPECT_EQ(frame->GetFramework().GetControllerWatch()->GetLostCount(), 0) << "a cancel is no lost controller";
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000)) << "the stopped simulator was ended";

  ::kill(simulator, SIGCONT);
  ASSERT_TRUE(frame->RunCommand(ID_CONNECT));
  ASSERT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
  ExpectStatusBarPanes(*frame, u"Controller Online");
  ExpectStatusAndToolsWindowsFed(*frame);
  Exit(driver);
}

// The tools window's shortcut menu carries the network's commands: a scan started from Saldrow's channel
// item finds the simulated controller at node 0 of the pipe, the device item already there (its channel
// takes one device), which stays as it is: nothing is asked, nothing is created and it stays online.
TEST_F(UserRoad, AScanFromTheChannelsShortcutMenuFindsTheSimulatedController) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  CProject* project = frame->GetFramework().GetProjects()->GetProject();
  auto* device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  ASSERT_TRUE(device != nullptr && device->GetParent() != nullptr);
  CNetworkItem* channel = device->GetParent();
  const CStdStr<WCHAR> tag = device->GetDtmWrapper()->GetSystemTag();

  // The scan from the channel item, chosen in the shortcut menu of a tools window entry.
  CToolsTreeCtrl& tree = ToolsTreeOf(*frame);
  CRect rect;
  ASSERT_TRUE(tree.GetItemRect(NodeOfFunction(tree, 102), &rect, TRUE));
  script.OnPopupMenuEntry(u"Scanning Devices", channel->GetDisplayText());
  // Saldrow's scanning dialog: Start, the simulated controller listed, OK hands the result to the frame.
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Scanning Devices");
    auto* list = static_cast<CListCtrl*>(d.Control(kScanDeviceList));
    d.Click(kScanStart);
    ASSERT_TRUE(
        WaitFor([&] { return list->GetItemCount() == 1 && d.Control(kScanStart)->IsWindowEnabled(); }, kSlowStepMs));
    d.Control(IDOK)->SetFocus();
    d.Click(IDOK);
  });
  korvel::uitest::RightClick(tree, rect.CenterPoint());
  EXPECT_EQ(script.Pending(), 0u);
  CNetworkScanningManager* scanning = project->GetScanningManager();
  ASSERT_NE(scanning, nullptr);
  ASSERT_EQ(scanning->GetKeptDevices().GetCount(), 1) << "the scan found the simulated controller";
  EXPECT_EQ(scanning->GetCreatedDevices().GetCount(), 0);
  EXPECT_EQ(scanning->GetKeptDevices().GetAt(0)->GetBusAddress(), u"0");
  EXPECT_EQ(scanning->GetKeptDevices().GetAt(0)->GetSystemTag(), tag);
  // The same item, alone below the channel, still the online controller.
  EXPECT_EQ(project->GetActiveDeviceItem(), device);
  ASSERT_EQ(channel->GetChildren().size(), 1u);
  EXPECT_EQ(channel->GetChildren()[0], device);
  EXPECT_TRUE(frame->IsConnected());
  Exit(driver);
}

// The controller's functions that DtmVantra does not serve yet never end in silence: each is disabled or
// tells the user that it could not be carried out.
TEST_F(UserRoad, TheControllersFunctionsAreDisabledOrSayWhyTheyDidNotRun) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  // The wiring overview and About Vantra Controller are served (WiringRoadTest.cpp), the firmware update below.
  for (UINT command : {ID_REGULATION_TUNING, ID_DIAGNOSTICS}) {
    SCOPED_TRACE(command);
    if (!Enabled(*frame, command)) continue;  // the function is not offered: its entry is disabled
    const std::size_t windows = ControlWindowsOf(*frame).size();
    script.OnMessageBox(IDOK, u"could not be carried out");
    ASSERT_TRUE(frame->RunCommand(command));
    EXPECT_EQ(script.Pending(), 0u) << "told why nothing opened";
    EXPECT_EQ(ControlWindowsOf(*frame).size(), windows);
  }
  Exit(driver);
}

// Firmware Update opens DtmVantra's firmware update wizard on the online controller, on its warning page; Cancel
// closes it and the controller stays online.
TEST_F(UserRoad, FirmwareUpdateOpensTheWizardOnTheOnlineController) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(Enabled(*frame, ID_FIRMWARE_UPDATE));
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Firmware Update");
    CWnd* confirm = d.Window().GetDescendantWindow(258);
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->IsWindowVisible());
    d.Click(IDCANCEL);
  });
  ASSERT_TRUE(frame->RunCommand(ID_FIRMWARE_UPDATE));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(frame->IsConnected());
  Exit(driver);
}

// Search Controllers with the default options (no search for virtual controllers) and no controller on a
// cable: the user is told that nothing was found and may search for the simulator too, which finds it and
// keeps the search on for the next starts.
TEST_F(UserRoad, SearchControllersThatFindsNothingSaysSoAndOffersTheVirtualController) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  ASSERT_TRUE(driver.WriteSettings({{"ShowStartupWizard", "true", "false"}}));
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  CControllerManager* controllers = frame->GetFramework().GetControllers();
  std::vector<CStdStr<WCHAR>> names;
  controllers->GetControllerNames(names, 0);
  ASSERT_TRUE(names.empty()) << "the start-up search found nothing";

  // Declined: nothing more happens.
  script.OnMessageBox(IDNO, u"No controller was found.");
  EXPECT_TRUE(frame->RunCommand(ID_SEARCH_CONTROLLERS));
  EXPECT_EQ(script.Pending(), 0u);
  controllers->GetControllerNames(names, 0);
  EXPECT_TRUE(names.empty());
  // Accepted: the simulator is searched and found.
  script.OnMessageBox(IDYES, u"No controller was found.");
  EXPECT_TRUE(frame->RunCommand(ID_SEARCH_CONTROLLERS));
  EXPECT_EQ(script.Pending(), 0u);
  controllers->GetControllerNames(names, 0);
  EXPECT_EQ(names.size(), 1u);
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(frame->GetFramework().GetOptionsProvider(options));
  bool virtualOn = false;
  options->GetBooleanOption(OptionKeyTable::VirtualController::kGroup,
                            OptionKeyTable::VirtualController::kScanVirtualControllers, virtualOn);
  EXPECT_TRUE(virtualOn);
  Exit(driver);
}

}  // namespace
