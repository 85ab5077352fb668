// The controller monitor's road: the frame in this process with Trennick, Saldrow, DtmVantra and
// VantraControls registered from the build, online on the simulated controller through Saldrow, opens the
// controller monitor from the tools window. The monitor shows the controller's state in its header and its
// pages once they settled; a value entered through the view's write message reaches the simulator (read
// back by the independent pipe client), another operation mode written behind the DTM's back has the pages
// loaded again, and "Store Parameters" of the context menu has the DTM store the parameters, which a
// restarted simulator serves again. Pictures of the monitor at a compact and a large host height and before
// and after the mode change go to ui-review/monitor/.
#include <signal.h>
#include <QWidget>

#include <chrono>
#include <string>
#include <vector>

#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/schema/SchemaResources.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "platform/system/pipe.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/frame_app/MonitorPages.h"
#include "testing/parameter_fixture/ParameterFixture.h"
#include "testing/pipe_reader/PipeReader.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::PipeReader;
using namespace korvel::testing::monitor_road;

class MonitorRoad : public FrameRoad {};

std::string ReadObject(const std::string& object) {
  const std::vector<std::string> lines = PipeReader({"read", object});
  return lines.empty() ? std::string() : lines.front();
}

bool APageIsShown(CWnd& monitorView) {
  for (QWidget* page : Pages(monitorView)) {
    if (page->isVisible()) return true;
  }
  return false;
}
// Whether the second page (the Controller page) is the one shown.
bool TheControllerPageIsShown(CWnd& monitorView) { return PageShown(monitorView, 1); }

TEST_F(MonitorRoad, TheMonitorFollowsTheSimulatedControllerAndWritesAndStoresAValue) {
  korvel::uitest::UiScript script;  // nothing may ask the user unless scripted below
  ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
  korvel::testing::FrameAppDriver driver;
  WriteSettings(driver);
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(NetworkOf(*frame).connected);
  ASSERT_TRUE(WaitForAdjustment(*frame));

  ASSERT_TRUE(RunToolOfFunction(*frame, 102));
  CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
  ASSERT_EQ(windows->GetDocumentCount(), 1);
  CControlContainerDoc* document = windows->GetDocument(0);
  CWnd& container = document->GetFrame()->GetView();
  CWnd* state = container.GetDescendantWindow(IDC_HEADER_STATE_TEXT);
  CWnd* overview = container.GetDescendantWindow(IDC_FOOTER_OVERVIEW);
  ASSERT_NE(state, nullptr) << "the monitor's header";
  ASSERT_NE(overview, nullptr) << "the monitor's footer";
  CWnd* monitorView = overview->GetParent()->GetParent();
  ASSERT_NE(monitorView, nullptr);

  // Online: the header shows the controller's state, and the pages are shown once they settled.
  const std::vector<std::u16string> online = {u"Disabled", u"Enabled", u"Error"};
  EXPECT_TRUE(korvel::uitest::WaitFor(
      [&] {
        const std::u16string text = state->GetWindowText();
        return std::find(online.begin(), online.end(), text) != online.end();
      },
      20000))
      << korvel::text::Utf16ToUtf8(state->GetWindowText());
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return APageIsShown(*monitorView); }, 20000));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(container, "monitor", "monitor_road_compact"));

  // A value entered in a page's field: the view writes it into the controller.
  CParameterEntry edited =
      parameter_fixture::Plain(u"P_OperationModeOptions", 0x4020, 3, parameter_fixture::Simple(u"USINT"), u"5");
  EXPECT_EQ(monitorView->SendMessage(korvel::monitor::kWriteValue, 0, reinterpret_cast<LPARAM>(&edited)), 1);
  EXPECT_EQ(ReadObject("0x4020/3"), "0x4020 0x03 0x00000005");

  // The independent client chooses another operation mode: the monitor hears it from the DTM and loads its
  // pages again for that mode.
  // On the Controller page, whose groups follow the operation mode.
  korvel::uitest::Driver footer(*overview->GetParent());
  footer.Click(IDC_FOOTER_CONTROLLER);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return TheControllerPageIsShown(*monitorView); }, 20000));
  QObject* tree = PageTree(*monitorView);
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(container, "monitor", "monitor_road_mode_before"));
  ASSERT_EQ(PipeReader({"write", "0x4020/2=1:1"}), (std::vector<std::string>{"0x4020 0x02 ok"}));
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return PageTree(*monitorView) != tree; }, 20000));
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return TheControllerPageIsShown(*monitorView); }, 20000));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(container, "monitor", "monitor_road_mode_after"));

  // "Store Parameters" of the context menu: the DTM stores the controller's parameters.
  script.OnPopupMenu(korvel::monitor::kStoreParametersCommand);
  script.OnMessageBox(IDOK);
  monitorView->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(monitorView->GetSafeHwnd()), MAKELPARAM(40, 40));
  EXPECT_EQ(script.Pending(), 0u);

  // A larger frame: the pages take the larger size.
  CRect before;
  frame->GetWindowRect(&before);
  frame->MoveWindow(0, 0, 1400, 1000, TRUE);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return APageIsShown(*monitorView); }, 20000));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(container, "monitor", "monitor_road_large"));

  document->OnCloseDocument();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));

  // The stored values survive the controller's restart: a second simulator on the file serves them.
  const std::string simulationFile = temp_.Path() + "/simulation/Vantra.sim";
  const std::string pipe = "\\\\.\\pipe\\MonitorRoadStored";
  const pid_t second = korvel::testing::StartChild({VANTRASIMULATOR, "-pn:" + pipe, "-cf:" + simulationFile});
  ASSERT_GT(second, 0);
  {
    korvel::system::PipeConnection client;
    EXPECT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
  }
  EXPECT_EQ(PipeReader({"read", "0x4020/3", "0x4020/2"}),
            (std::vector<std::string>{"0x4020 0x03 0x00000005", "0x4020 0x02 0x00000001"}));
  EXPECT_EQ(::kill(second, SIGTERM), 0);
  EXPECT_EQ(korvel::testing::WaitChild(second), 0);
}

}  // namespace
