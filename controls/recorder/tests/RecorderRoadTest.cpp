// The data recorder's road: the frame in this process, online on the simulated controller through Saldrow
// with DtmVantra adjusted, opens "Data Recorder" from the tools window. The recording the simulation file
// holds is read through the device DTM and drawn, channel 1's gold ramp and channel 2's red square wave, each
// point the sample the test decodes itself from the file's recorder memory;
// Start runs the continuous acquisition, which restarts the simulated recorder (0x5017 = 3, read back by the
// independent pipe client), and Stop ends it; Single Trigger chosen in the settings starts it once
// (0x5017 = 1). Pictures go to ui-review/recorder/.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/chart/ChartFixDivLineSerie.h"
#include "controls/recorder/DataRecorderDlg.h"
#include "controls/recorder/RecorderResources.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/frame_app/RecordingExports.h"
#include "testing/pipe_reader/PipeReader.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace {

using namespace korvel::testing::road;

class RecorderRoad : public FrameRoad {
 protected:
  // The frame started online through Saldrow with the DTM adjusted, and "Data Recorder" opened from the tools
  // window with the recording read (Start offered).
  void OpenRecorder() {
    ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
    WriteSettings(driver);
    ASSERT_TRUE(driver.Start());
    frame = driver.MainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(NetworkOf(*frame).connected);
    ASSERT_TRUE(WaitForAdjustment(*frame));
    ASSERT_TRUE(RunToolOfFunction(*frame, 104));
    windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
    ASSERT_EQ(windows->GetDocumentCount(), 1);
    document = windows->GetDocument(0);
    view = &document->GetFrame()->GetView();
    start = view->GetDescendantWindow(IDC_RECORDER_START);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return start->IsWindowEnabled() != FALSE; }, 10000));
  }
  // The recorder's window closed, then the frame with File > Exit, leaving no process behind.
  void CloseAll() {
    document->OnCloseDocument();
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
    driver.CloseWith(57665);
    EXPECT_EQ(driver.Exit(), 0);
    EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
  }

  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = nullptr;
  CControlContainerDocTemplate* windows = nullptr;
  CControlContainerDoc* document = nullptr;
  CWnd* view = nullptr;
  CWnd* start = nullptr;
};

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

// The text of the simulation file's parameter `index` ("0x2400") between `open` and the next "</": its
// value as the simulator serves it.
std::string SimulationValue(const std::string& index, const std::string& open) {
  std::ifstream in(KORVEL_ROAD_SIMULATION_FILE, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  const std::string text = file.str();
  const std::size_t parameter = text.find("<index>" + index + "</index>");
  if (parameter == std::string::npos) return {};
  const std::size_t end = text.find("</parameter>", parameter);
  const std::size_t value = text.find(open, parameter);
  if (value == std::string::npos || value > end) return {};
  const std::size_t first = value + open.size();
  return text.substr(first, text.find("</", first) - first);
}

TEST_F(RecorderRoad, TheRecordingOfTheSimulatedControllerIsDrawnAndTheContinuousModeRestartsTheRecorder) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  // Online, the recording read: Start is offered.
  OpenRecorder();
  if (HasFatalFailure()) return;
  CWnd* chartWindow = start->GetParent();
  ASSERT_NE(chartWindow, nullptr);

  const QImage picture = korvel::uitest::Grab(*view);
  EXPECT_GT(CountColour(picture, 0x00D8FF), 200) << "channel 1's gold ramp";
  EXPECT_GT(CountColour(picture, 0x0000FF), 200) << "channel 2's red square wave";
  if (const auto folder = ReviewFolder(); !folder.empty())
    picture.save(QString::fromStdString((folder / "recorder_road.png").string()));

  // Every point of each curve is the sample the recorder memory of the simulation file holds for it, decoded
  // here from the file's base64: channel k's block of M 4-byte slots, sample i in slot (i + S) mod M.
  const QByteArray memory = QByteArray::fromBase64(
      QByteArray::fromStdString(SimulationValue("0x2400", "<defaultValue encoding=\"base64\">")));
  const std::size_t slotCount = std::stoul(SimulationValue("0x2403", "<actualValue>"));
  const std::size_t recorded = std::stoul(SimulationValue("0x2404", "<actualValue>"));
  const std::size_t first = std::stoul(SimulationValue("0x2405", "<actualValue>"));
  const double period = std::stod(SimulationValue("0x2401", "<defaultValue>"));
  ASSERT_EQ(static_cast<std::size_t>(memory.size()), 2 * slotCount * 4);
  auto* recorder = dynamic_cast<CDataRecorderDlg*>(chartWindow);
  ASSERT_NE(recorder, nullptr);
  const struct {
    std::size_t channel;
    int bytes;  // the recorded parameter's width: profile velocity 4, maximum current 2
  } channels[] = {{0, 4}, {1, 2}};
  for (const auto& row : channels) {
    SCOPED_TRACE(row.channel);
    auto* series = dynamic_cast<CChartFixDivLineSerie*>(recorder->GetLiveChart().GetSeriesAt(row.channel));
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->GetPointCount(), recorded);
    std::size_t mismatches = 0;
    for (std::size_t sample = 0; sample < recorded; ++sample) {
      const std::size_t offset = (row.channel * slotCount + (sample + first) % slotCount) * 4;
      std::uint32_t value = 0;
      for (int b = row.bytes - 1; b >= 0; --b) {
        value = (value << 8) | static_cast<std::uint8_t>(memory[static_cast<qsizetype>(offset) + b]);
      }
      const SChartXYPoint& point = series->GetPoints()[sample];
      if (point.Y != static_cast<double>(value) || point.X != static_cast<double>(sample) * period) {
        if (mismatches++ < 5) ADD_FAILURE() << "sample " << sample << ": " << point.X << ", " << point.Y;
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }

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
  CloseAll();
}

// Single Trigger chosen in the settings: the trigger and the level typed reach the controller, the recorder
// is started to wait for its trigger (0x5017 = 1; each read back by the independent pipe client) and, the simulated
// recorder never acquiring, the recording ends by itself with Start offered again.
TEST_F(RecorderRoad, SingleTriggerChosenInTheSettingsStartsTheRecorderOnceAndEndsByItself) {
  korvel::uitest::UiScript script;
  OpenRecorder();
  if (HasFatalFailure()) return;
  CWnd* chartWindow = start->GetParent();
  ASSERT_NE(chartWindow, nullptr);
  auto* recorder = dynamic_cast<CDataRecorderDlg*>(chartWindow);
  ASSERT_NE(recorder, nullptr);
  script.OnDialog([](korvel::uitest::Driver& dialog) {
    dialog.Click(IDC_SETTINGS_SINGLE_TRIGGER);
    // The simulated controller's trigger modes take two values (the mode's attributes in their order), its
    // last trigger has no modes.
    EXPECT_EQ(dialog.Text(IDC_SETTINGS_MAX_VALUE_LABEL), u"Band:");
    EXPECT_EQ(dialog.Text(IDC_SETTINGS_MIN_VALUE_LABEL), u"Level:");
    EXPECT_TRUE(dialog.Control(IDC_SETTINGS_MIN_VALUE)->IsWindowVisible());
    if (const auto folder = ReviewFolder(); !folder.empty()) {
      EXPECT_TRUE(korvel::uitest::GrabToPng(dialog.Window(), (folder / "settings_dialog.png").string()));
    }
    dialog.Select(IDC_SETTINGS_TRIGGER, u"Falling below");
    EXPECT_FALSE(dialog.Control(IDC_SETTINGS_MODE)->IsWindowVisible());
    EXPECT_FALSE(dialog.Control(IDC_SETTINGS_MODE_LABEL)->IsWindowVisible());
    // Back on channel 1's rising edge: its band (the first edit) and level typed.
    dialog.Select(IDC_SETTINGS_TRIGGER, u"Channel 1");
    dialog.Type(IDC_SETTINGS_MAX_VALUE, u"1234");
    dialog.Type(IDC_SETTINGS_MIN_VALUE, u"56");
    dialog.Click(IDOK);
  });
  korvel::uitest::Driver chart(*chartWindow);
  chart.Click(IDC_RECORDER_SETTINGS);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(recorder->GetRecordingMode(), CDataRecorderDlg::kSingleTrigger) << "the DTM took the settings";
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return ReadObject("0x5017/0") == "0x5017 0x00 0x00000001"; }, 10000));
  // The controller holds the trigger as chosen: the rising edge, the level typed as its high value and the
  // band as its low value.
  EXPECT_EQ(ReadObject("0x2421/0"), "0x2421 0x00 0x00000001");
  EXPECT_EQ(ReadObject("0x2422/0"), "0x2422 0x00 0x00000038");
  EXPECT_EQ(ReadObject("0x2423/0"), "0x2423 0x00 0x000004D2");
  CWnd* stop = chart.Control(IDC_RECORDER_STOP);
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return start->IsWindowEnabled() && !stop->IsWindowEnabled(); }, 10000))
      << "the single trigger ended by itself";
  EXPECT_TRUE(script.Boxes().empty());
  CloseAll();
}

// The simulated controller's firmware (0x0102) is older than the recorder needs: opening the recorder does not
// check it, but an adjustment while the recorder is open tells the user so.
TEST_F(RecorderRoad, AnAdjustmentWhileTheRecorderIsOpenSaysTheFirmwareIsNotCompatibleWithIt) {
  korvel::uitest::UiScript script;
  OpenRecorder();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(script.Boxes().empty()) << "opening asks nothing";
  CNetworkDtmItem* device = nullptr;
  ASSERT_TRUE(frame->GetFramework().GetControllers()->GetActiveDeviceItem(device));
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->GetDtmWrapper(), nullptr);
  script.OnMessageBox(IDOK, u"Firmware version is not compatible with Data Recorder (Required version >= 0x0120)");
  EXPECT_TRUE(device->GetDtmWrapper()->DoAdjustment(VARIANT_FALSE));
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_EQ(script.Boxes().size(), 1u);
  EXPECT_NE(std::u16string(script.Boxes()[0].text.c_str()).find(u"Please update firmware."), std::u16string::npos);
  CloseAll();
}

TEST_F(RecorderRoad, TheRecordingIsExportedAsCsvPictureAndArchiveAndTheCsvImportsOntoTheImportChart) {
  korvel::testing::TempFolder folder;
  korvel::uitest::UiScript script;
  OpenRecorder();
  if (HasFatalFailure()) return;
  CWnd* recorderView = start->GetParent() != nullptr ? start->GetParent()->GetParent() : nullptr;
  ASSERT_NE(recorderView, nullptr);

  // The user right-clicks the window, chooses "Export Recorded Data" and a file type, names the file.
  const QImage png = ExpectRecordingExports(script, *recorderView, folder, RECORDED_DATA_FIXTURES "/recording.csv");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "a white background";

  // "Load Recorded Data" of the exported file: the import chart shows it.
  script.OnPopupMenuEntry(u"Load Recorded Data");
  script.OnFileDialog({korvel::text::Utf8ToUtf16(folder.File("rec.csv"))});
  script.OnMessageBox(IDOK, u"Data Recorder data imported.");
  ::SendMessage(recorderView->GetSafeHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(recorderView->GetSafeHwnd()),
                MAKELPARAM(40, 40));
  EXPECT_EQ(script.Pending(), 0u);
  CWnd* importChart = view->GetDescendantWindow(IDC_RECORDER_IMPORT_CHART);
  CWnd* liveChart = view->GetDescendantWindow(IDC_RECORDER_LIVE_CHART);
  ASSERT_TRUE(importChart != nullptr && liveChart != nullptr);
  EXPECT_TRUE(importChart->IsWindowVisible());
  EXPECT_FALSE(liveChart->IsWindowVisible());
  const QImage imported = korvel::uitest::Grab(*view);
  EXPECT_GT(CountColour(imported, 0x00D8FF), 200) << "channel 1's gold ramp on the import chart";
  EXPECT_GT(CountColour(imported, 0x0000FF), 200) << "channel 2's red square wave on the import chart";
  CloseAll();
}

}  // namespace
