// The data recorder's road: the frame in this process, online on the simulated controller through Saldrow
// with DtmVantra adjusted, opens "Data Recorder" from the tools window. The recording the simulation file
// holds is read through the device DTM and drawn, channel 1's gold ramp and channel 2's red square wave;
// Start runs the continuous acquisition, which restarts the simulated recorder (0x5017 = 3, read back by the
// independent pipe client), and Stop ends it. Pictures go to ui-review/recorder/.
#include <QImage>
#include <filesystem>
#include <sstream>

#include "controls/recorder/RecorderResources.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/uitest/harness.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/pipe_reader/PipeReader.h"
#include "testing/support/ChildProcess.h"

namespace {

using namespace korvel::testing::road;

class RecorderRoad : public FrameRoad {};

std::filesystem::path ReviewFolder() {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == '\0') return {};
  const std::filesystem::path folder = std::filesystem::path(dir) / "recorder";
  std::filesystem::create_directories(folder);
  return folder;
}

// What the independent pipe client reads of an object ("0x5017 0x00 0x00000003").
std::string ReadObject(const std::string& object) {
  const std::vector<std::string> lines = korvel::testing::PipeReader({"read", object});
  return lines.empty() ? std::string() : lines.front();
}

// Pixels of the picture in this colour (COLORREF 0x00BBGGRR).
int CountColour(const QImage& picture, COLORREF colour) {
  const QRgb wanted = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += (picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF) ? 1 : 0;
  }
  return count;
}

TEST_F(RecorderRoad, TheRecordingOfTheSimulatedControllerIsDrawnAndTheContinuousModeRestartsTheRecorder) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
  korvel::testing::FrameAppDriver driver;
  WriteSettings(driver);
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(NetworkOf(*frame).connected);
  ASSERT_TRUE(WaitForAdjustment(*frame));

  ASSERT_TRUE(RunToolOfFunction(*frame, 104));
  CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
  ASSERT_EQ(windows->GetDocumentCount(), 1);
  CControlContainerDoc* document = windows->GetDocument(0);
  CWnd& view = document->GetFrame()->GetView();
  CWnd* start = view.GetDescendantWindow(IDC_RECORDER_START);
  ASSERT_NE(start, nullptr);
  CWnd* chartWindow = start->GetParent();
  ASSERT_NE(chartWindow, nullptr);
  // Online, the recording read: Start is offered.
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return start->IsWindowEnabled() != FALSE; }, 10000));

  const QImage picture = korvel::uitest::Grab(view);
  EXPECT_GT(CountColour(picture, 0x00D8FF), 200) << "channel 1's gold ramp";
  EXPECT_GT(CountColour(picture, 0x0000FF), 200) << "channel 2's red square wave";
  if (const auto folder = ReviewFolder(); !folder.empty())
    picture.save(QString::fromStdString((folder / "recorder_road.png").string()));

  korvel::uitest::Driver chart(*chartWindow);
  ASSERT_EQ(ReadObject("0x5017/0"), "0x5017 0x00 0x00000000");
  chart.Click(IDC_RECORDER_START);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return ReadObject("0x5017/0") == "0x5017 0x00 0x00000003"; }, 10000));
  CWnd* stop = chart.Control(IDC_RECORDER_STOP);
  ASSERT_NE(stop, nullptr);
  // The buttons follow the recorder's state, which the window learns by a posted message after the write.
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return stop->IsWindowEnabled() && !start->IsWindowEnabled(); }, 10000))
      << "Stop offered, Start not, while recording";
  chart.Click(IDC_RECORDER_STOP);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return start->IsWindowEnabled() && !stop->IsWindowEnabled(); }, 10000))
      << "Start offered again, Stop not, once stopped";

  document->OnCloseDocument();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
