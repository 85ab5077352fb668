// The recorder's window against the test device DTM, whose controller holds a recording (a ramp on channel 1,
// a square wave on channel 2): the curves and their list, the buttons by state, the scale and offset of the
// selected curve as the user types, spins and clicks, the cursor, the colour scheme the option gives, and
// pictures for review.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RecorderTestSupport.h"
#include "controls/chart/ChartCursor.h"
#include "controls/chart/ChartFixDivLineSerie.h"
#include "controls/chart/ChartLegend.h"
#include "controls/framework/FrameworkResources.h"
#include "controls/recorder/ConfigureRecorderDlg.h"
#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/DataRecorderView.h"
#include "controls/recorder/RecorderResources.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/support/ZipWriter.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/keyhook.h"
#include "platform/ui/views.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"

namespace {

using namespace recorder_test;

constexpr int kSamples = 512;

// The recorder memory of a recording of kSamples per channel starting in slot `start`.
std::u16string Recording(int start) {
  std::u16string memory(2 * kSamples * 4, u'\0');
  for (int sample = 0; sample < kSamples; ++sample) {
    const int slot = (sample + start) % kSamples;
    const int ramp = sample * 10;
    memory[slot * 4] = static_cast<char16_t>(ramp & 0xFF);
    memory[slot * 4 + 1] = static_cast<char16_t>((ramp >> 8) & 0xFF);
    memory[(kSamples + slot) * 4 + 1] = (sample / 32) % 2 != 0 ? 0x03 : 0;  // 768 or 0
  }
  return memory;
}

class RecorderWindow : public ::testing::Test {
 protected:
  // The controller's recording: kSamples per channel from slot 100, a sample each millisecond, channel 1
  // recording the profile velocity, channel 2 the maximum current.
  virtual void ScriptRecording() {
    device.Answer(Word(u"Value.", 0x2403), kSamples);
    device.Answer(Word(u"Value.", 0x2404), kSamples);
    device.Answer(Word(u"Value.", 0x2405), 100);
    device.Text(Word(u"Bytes.", 0x2400), Recording(100));
  }
  void SetUp() override {
    device.Answer(Word(u"Value.", 0x2401), 1);
    device.Answer(Word(u"Value.", 0x2410), 0x60810000);
    device.Answer(Word(u"Value.", 0x2411), 0x60730000);
    ScriptRecording();
    if (HasFatalFailure()) return;
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(keys.Install());
    ASSERT_TRUE(host.Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 700), nullptr, 0));
    ASSERT_TRUE(view.Create(IDD_DATARECORDER_VIEW, &host));
    view.MoveWindow(0, 0, 1200, 700);
    view.ShowWindow(SW_SHOW);
    view.SetImplementation(&control);
    control.SetControlInterface(device.shell);
    control.GetContinuousThread().SetClock(&clock);
    control.GetSingleTriggerThread().SetClock(&clock);
    view.InitView();
    CComBSTR call;
    ASSERT_TRUE(control.Init(u"recorder", &call, device.dtm));
    ASSERT_TRUE(control.Connect());
    ASSERT_TRUE(control.StartRefresh());
    ASSERT_TRUE(control.SetOnline());
    Drain();
    chart = view.GetChartWindow();
    ASSERT_NE(chart, nullptr);
  }
  void TearDown() override {
    control.StopAcquisition();
    control.GetConnectionManager()->DisconnectAll();
    Drain();
  }
  void Drain() {
    korvel::ui::ProcessEventsUntil([] { return false; }, 0);
  }
  CWnd* Item(int id) { return chart->GetDlgItem(id); }
  bool Enabled(int id) { return Item(id) != nullptr && Item(id)->IsWindowEnabled() != FALSE; }
  CChartFixDivLineSerie* Series(std::size_t i) {
    return dynamic_cast<CChartFixDivLineSerie*>(chart->GetActiveChart().GetSeriesAt(i));
  }
  void Review(const std::string& name) {
    const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
    if (dir == nullptr || *dir == '\0') return;
    const std::filesystem::path folder = std::filesystem::path(dir) / "recorder";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(korvel::uitest::GrabToPng(view, (folder / (name + ".png")).string()));
  }

  TestDevice device;
  korvel::system::ManualClock clock{1000};
  CWnd host;
  // The keys reach the recorder's windows first, as the controls module's pre-translation gives them.
  korvel::ui::CKeyPreTranslation keys{
      [this](MSG* message) { return CWnd::WalkPreTranslateTree(host.m_hWnd, message); }};
  CDataRecorderView view;
  CDataRecorderControlImpl control;
  CDataRecorderDlg* chart = nullptr;
};

TEST_F(RecorderWindow, ShowsEachChannelAsACurveOfItsColourWithEverySample) {
  ASSERT_EQ(chart->GetActiveChart().GetSeriesCount(), 2U);
  const COLORREF colours[] = {0x00D8FF, 0x0000FF};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    CChartFixDivLineSerie* series = Series(i);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetColour(), colours[i]);
    ASSERT_EQ(series->GetPointCount(), static_cast<std::uint32_t>(kSamples));
    EXPECT_TRUE(series->IsVisible());
  }
  // The ring starts at slot 100: the samples come in recording order.
  EXPECT_EQ(Series(0)->GetPoints()[0].Y, 0.0);
  EXPECT_EQ(Series(0)->GetPoints()[511].X, 511.0);
  EXPECT_EQ(Series(0)->GetPoints()[511].Y, 5110.0);
  EXPECT_EQ(Series(1)->GetPoints()[31].Y, 0.0);
  EXPECT_EQ(Series(1)->GetPoints()[32].Y, 768.0);
  auto* list = static_cast<CListCtrl*>(Item(IDC_RECORDER_CURVES));
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 0), u"Profile velocity");
  EXPECT_TRUE(list->GetCheck(0));
  // Unchecking a curve hides it and leaves the other.
  korvel::ui::UserToggleListCheck(list, 1);
  EXPECT_FALSE(Series(1)->IsVisible());
  EXPECT_EQ(Series(1)->GetPointCount(), 0U);
  EXPECT_TRUE(Series(0)->IsVisible());
  EXPECT_EQ(CDataRecorderDlg::CurveColour(4), 0x000000U);
}

// A recording larger than other values may be: a million 32-bit samples on each of two channels (8 MB of
// recorder memory, as the DTM's dictionary declares it), read through the DTM and charted whole.
class MillionSampleRecording : public RecorderWindow {
 protected:
  static constexpr std::uint32_t kMillion = 1000000;
  static constexpr std::uint32_t kStart = 7;
  void ScriptRecording() override {
    CParameterDictionary dictionary;
    std::ifstream in(REFERENCE_DICTIONARY_IMAGE, std::ios::binary);
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(LoadDictionaryImage(image, dictionary));
    CParameterEntry* memory = dictionary.FindEntry(0x2400, 0);
    ASSERT_NE(memory, nullptr);
    const auto* declared = dynamic_cast<const CParameterSimpleDataType*>(memory->GetDataType());
    ASSERT_NE(declared, nullptr);
    CParameterSimpleDataType larger = *declared;
    larger.SetSize(u"byte", static_cast<int>(2 * kMillion * 4));
    ASSERT_TRUE(memory->SetDataType(larger));
    const std::vector<std::uint8_t> stored = StoreDictionaryImage(dictionary);
    const std::string path = folder.File("dictionary.image");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    device.Text(u"DictionaryFile", korvel::text::Utf8ToUtf16(path));
    device.Answer(Word(u"Value.", 0x2403), kMillion);
    device.Answer(Word(u"Value.", 0x2404), kMillion);
    device.Answer(Word(u"Value.", 0x2405), kStart);
    // Channel 1 a ramp over the whole recording, channel 2 a square wave of 1000 samples a level.
    std::u16string bytes(2 * kMillion * 4, u'\0');
    for (std::uint32_t sample = 0; sample < kMillion; ++sample) {
      const std::size_t slot = (sample + kStart) % kMillion;
      for (std::size_t i = 0; i < 4; ++i) bytes[slot * 4 + i] = static_cast<char16_t>((sample >> (8 * i)) & 0xFF);
      bytes[(kMillion + slot) * 4 + 1] = (sample / 1000) % 2 != 0 ? 0x03 : 0;  // 768 or 0
    }
    device.Text(Word(u"Bytes.", 0x2400), bytes);
  }
  korvel::testing::TempFolder folder;
};

TEST_F(MillionSampleRecording, ReachesTheChartWithEverySample) {
  ASSERT_EQ(chart->GetActiveChart().GetSeriesCount(), 2U);
  for (std::size_t i = 0; i < 2; ++i) ASSERT_EQ(Series(i)->GetPointCount(), kMillion) << i;
  std::uint32_t wrong = 0;
  for (std::uint32_t sample = 0; sample < kMillion; ++sample) {
    const auto& ramp = Series(0)->GetPoints()[sample];
    const auto& square = Series(1)->GetPoints()[sample];
    const double level = (sample / 1000) % 2 != 0 ? 768.0 : 0.0;
    if (ramp.X != sample || ramp.Y != sample || square.X != sample || square.Y != level) ++wrong;
  }
  EXPECT_EQ(wrong, 0U) << "every sample in recording order";
}

TEST_F(RecorderWindow, ButtonsFollowTheAcquisition) {
  struct State {
    const char* what;
    bool start, stop, force;
  };
  auto expect = [&](const State& state) {
    SCOPED_TRACE(state.what);
    EXPECT_EQ(Enabled(IDC_RECORDER_START), state.start);
    EXPECT_EQ(Enabled(IDC_RECORDER_STOP), state.stop);
    EXPECT_EQ(Enabled(IDC_RECORDER_FORCE_TRIGGER), state.force);
    EXPECT_TRUE(Enabled(IDC_RECORDER_HELP));
  };
  expect({"online, idle", true, false, false});
  korvel::uitest::Driver driver(*chart);
  // Help asks the DTM, through the recorder control, for the recorder's topic.
  fdt_test::ClearLog(device.dtm);
  driver.Click(IDC_RECORDER_HELP);
  EXPECT_EQ(
      device.LogOf(u"ShowHelp " + korvel::text::Utf8ToUtf16(std::to_string(CConfigureRecorderDlg::kHelpId))).size(),
      1u);
  device.Text(Word(u"Sequence.", 0x5018), u"1");
  // The recorder's control word as written: 0 stops, 1 starts on the trigger, 3 starts at once.
  device.Answer(u"LogWrittenBytes", 1);
  const auto controlWrites = [&] { return device.LogOf(u"Model.WriteValue 5017/0"); };
  fdt_test::ClearLog(device.dtm);
  driver.Click(IDC_RECORDER_START);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  expect({"continuous", false, true, false});
  // The continuous start stops the recorder first, then restarts it at once.
  const std::vector<std::u16string> writes = controlWrites();
  ASSERT_GE(writes.size(), 2U);
  EXPECT_EQ(writes[0], u"Model.WriteValue 5017/0 2 0000");
  EXPECT_EQ(writes[1], u"Model.WriteValue 5017/0 2 0300");
  driver.Click(IDC_RECORDER_STOP);
  expect({"stopped", true, false, false});
  // Single trigger (the mode the settings choose): started, the recorder waits for its trigger.
  chart->SetRecordingMode(CDataRecorderDlg::kSingleTrigger);
  fdt_test::ClearLog(device.dtm);
  driver.Click(IDC_RECORDER_START);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  Drain();
  expect({"single trigger, not triggered", false, true, true});
  EXPECT_EQ(controlWrites(), std::vector<std::u16string>{u"Model.WriteValue 5017/0 2 0100"});
  fdt_test::ClearLog(device.dtm);
  driver.Click(IDC_RECORDER_STOP);
  // Stopping the single trigger stops the recorder.
  EXPECT_EQ(controlWrites(), std::vector<std::u16string>{u"Model.WriteValue 5017/0 2 0000"});
  control.SetOffline();
  chart->UpdateButtons();
  expect({"offline", false, false, false});
}

// A recording's end (here the reload after an adjustment) reaches the window as a posted message: taken
// after the user started the next recording, it leaves that one running; taken while the recording it
// ended runs, it stops it.
TEST_F(RecorderWindow, ARecordingEndStopsOnlyTheRecordingThatRanWhenItCame) {
  struct Case {
    const char* what;
    bool endBeforeStart;
    bool running;
  };
  const Case cases[] = {{"end posted before the start", true, true}, {"end posted while recording", false, false}};
  korvel::uitest::Driver driver(*chart);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.endBeforeStart) {
      ASSERT_TRUE(control.ReloadAfterAdjustment());
    }
    driver.Click(IDC_RECORDER_START);
    ASSERT_TRUE(clock.AwaitWaiters(1));
    if (!c.endBeforeStart) {
      ASSERT_TRUE(control.ReloadAfterAdjustment());
    }
    Drain();
    EXPECT_EQ(control.IsAcquiring(), c.running);
    EXPECT_EQ(Enabled(IDC_RECORDER_STOP), c.running);
    EXPECT_EQ(Enabled(IDC_RECORDER_START), !c.running);
    control.StopAcquisition();
    chart->UpdateButtons();
  }
}

TEST_F(RecorderWindow, ScaleAndOffsetApplyToTheCurveTheyWereTypedFor) {
  auto* list = static_cast<CListCtrl*>(Item(IDC_RECORDER_CURVES));
  korvel::uitest::Driver driver(*chart);
  driver.Click(IDC_RECORDER_AUTO_SCALE);  // curve 1 selected: automatic off
  ASSERT_FALSE(Series(0)->ValueScale().automatic);
  EXPECT_TRUE(Enabled(IDC_RECORDER_SCALE));
  const double secondScale = Series(1)->ValueScale().perDivision;
  driver.Type(IDC_RECORDER_SCALE, u"123");
  korvel::ui::UserSelectListRow(list, 1);
  EXPECT_EQ(Series(0)->ValueScale().perDivision, 123.0);
  EXPECT_EQ(Series(1)->ValueScale().perDivision, secondScale);
  // Back on curve 1: a spin step changes the offset by exactly 1, Return applies a typed one at once.
  korvel::ui::UserSelectListRow(list, 0);
  driver.Type(IDC_RECORDER_OFFSET, u"5");
  Item(IDC_RECORDER_OFFSET)->SetFocus();
  driver.Key(Qt::Key_Return);
  EXPECT_EQ(Series(0)->ValueScale().origin, 5.0);
  korvel::ui::UserSpin(Item(IDC_RECORDER_OFFSET_SPIN), 1);
  EXPECT_EQ(Series(0)->ValueScale().origin, 6.0);
  korvel::ui::UserSpin(Item(IDC_RECORDER_OFFSET_SPIN), -1);
  EXPECT_EQ(Series(0)->ValueScale().origin, 5.0);
}

TEST_F(RecorderWindow, CursorAndColourSchemeWithPictures) {
  korvel::uitest::Driver driver(*chart);
  driver.Click(IDC_RECORDER_CURSOR_ON);
  EXPECT_TRUE(chart->GetLiveChart().HasDragLineCursors());
  Review("recorder_light");
  device.project.SetBooleanOption(OptionKeyTable::DataRecorder::kGroup, OptionKeyTable::DataRecorder::kBlackBackground,
                                  true);
  device.project.ChangeOption(OptionKeyTable::DataRecorder::kGroup, OptionKeyTable::DataRecorder::kBlackBackground);
  Drain();
  EXPECT_EQ(chart->GetLiveChart().GetColourScheme(), CChartCtrl::kDarkScheme);
  Review("recorder_dark");
  driver.Click(IDC_RECORDER_CURSOR_OFF);
  EXPECT_FALSE(chart->GetLiveChart().HasDragLineCursors());
}

// The texts of the message boxes shown since `from`, each box's text.
std::vector<std::u16string> BoxTexts(const korvel::uitest::UiScript& script) {
  std::vector<std::u16string> texts;
  for (const auto& box : script.Boxes()) texts.push_back(box.text);
  return texts;
}

bool Contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

TEST_F(RecorderWindow, ExportsTellTheUserByTheDtmsResultCodeAndNamesGetTheirExtension) {
  korvel::testing::TempFolder folder;
  const std::u16string base = korvel::text::Utf8ToUtf16(folder.Path()) + u"/";
  const std::u16string saved = u"Recorded data saved to csv file.";
  const std::u16string failed = u"Failed saving recorded data";
  const std::u16string inUse = u"File is used by another application.";
  const std::u16string closeFile = u"Close file before exporting recorded data.";
  struct Case {
    std::u16string name;
    bool fails;
    LONG code;
    std::u16string written;              // the path the DTM was given
    std::vector<std::u16string> texts;   // in the one box shown; none: no box
    std::vector<std::u16string> absent;  // texts the box must not hold
  };
  const Case cases[] = {
      {u"rec", false, 0, u"rec.csv", {saved}, {}},
      {u"REC.CSV", false, 0, u"REC.CSV", {saved}, {}},
      {u"rec", true, 2, u"rec.csv", {failed, inUse, closeFile}, {}},
      {u"rec", true, 3, u"rec.csv", {}, {}},
      {u"rec", true, 1, u"rec.csv", {failed}, {inUse}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(c.name) + " " + std::to_string(c.code));
    device.Answer(u"ExportRecordedData", c.fails ? -1 : 1);
    device.Answer(u"ExportResult", c.code);
    korvel::uitest::UiScript script;
    if (!c.texts.empty()) script.OnMessageBox(IDOK, c.texts.front());
    const std::size_t before = device.LogOf(u"ExportRecordedData ").size();
    EXPECT_EQ(view.ExportCsv(base + c.name), !c.fails);
    EXPECT_EQ(script.Pending(), 0u);
    const std::vector<std::u16string> calls = device.LogOf(u"ExportRecordedData ");
    ASSERT_EQ(calls.size(), before + 1);
    // The path, the dictionary's image (not empty) and no read from the controller.
    EXPECT_EQ(calls.back().rfind(u"ExportRecordedData " + base + c.written + u" ", 0), 0u);
    EXPECT_NE(calls.back().rfind(u" 0"), std::u16string::npos);
    EXPECT_FALSE(Contains(calls.back(), u" 0 0"));
    const std::vector<std::u16string> boxes = BoxTexts(script);
    ASSERT_EQ(boxes.size(), c.texts.empty() ? 0u : 1u);
    for (const std::u16string& text : c.texts) EXPECT_TRUE(Contains(boxes.front(), text));
    for (const std::u16string& text : c.absent) EXPECT_FALSE(Contains(boxes.front(), text));
  }

  // A picture only counts as saved when it was written.
  const std::u16string png = u"Recorded data saved as picture (png file).";
  for (const auto& [name, written] : {std::pair{u"missing/pic", false}, std::pair{u"pic", true}}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(name));
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, written ? png : failed);
    EXPECT_EQ(view.ExportPng(base + name), written);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(std::filesystem::exists(folder.File(korvel::text::Utf16ToUtf8(name) + ".png")), written);
  }

  // From the context menu: the save dialog's CSV filter.
  device.Answer(u"ExportRecordedData", 1);
  device.Answer(u"ExportResult", 0);
  korvel::uitest::UiScript script;
  script.OnPopupMenuEntry(u"Export Recorded Data");
  script.OnFileDialog({base + u"menu"}, [](korvel::ui::FileDialogRequest& request) {
    ASSERT_EQ(request.filters.size(), 3u);
    request.filterIndex = 1;  // the CSV file
  });
  script.OnMessageBox(IDOK, saved);
  view.ShowContextMenu(CPoint(20, 20));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(device.LogOf(u"ExportRecordedData " + base + u"menu.csv ").size(), 1u);
}

TEST_F(RecorderWindow, AZipExportHoldsTheCsvAndThePictureAndLeavesTheUsersFoldersAlone) {
  korvel::testing::TempFolder folder;
  // A folder of the user's named as the archive without its extension, with a file in it.
  folder.Write("rec/mine.txt", "mine");
  const std::string csv = "Date:;2026-12-20 06:00:00\r\n";
  device.Text(u"ExportedData", Chars(csv));
  device.Answer(u"ExportRecordedData", 1);
  device.Answer(u"ExportResult", 0);
  const std::filesystem::path current = std::filesystem::current_path();
  {
    korvel::uitest::UiScript script;
    script.OnPopupMenuEntry(u"Export Recorded Data");
    // The save dialog's first filter is the ZIP archive.
    script.OnFileDialog({korvel::text::Utf8ToUtf16(folder.File("rec"))});
    script.OnMessageBox(IDOK, u"Recorded data and picture saved to zip file.");
    view.ShowContextMenu(CPoint(20, 20));
    EXPECT_EQ(script.Pending(), 0u);
  }
  std::vector<ZipWriterEntry> entries;
  ASSERT_TRUE(ReadZipEntries(korvel::text::Utf8ToUtf16(folder.File("rec.zip")), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"rec\\rec.csv");
  EXPECT_EQ(entries[0].data, csv);
  EXPECT_EQ(entries[1].name, u"rec\\rec.png");
  EXPECT_EQ(entries[1].data.substr(1, 3), "PNG");
  EXPECT_EQ(korvel::testing::ReadFile(folder.File("rec/mine.txt")), "mine");
  EXPECT_EQ(std::filesystem::current_path(), current);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"rec", "rec.zip"}));

  // The CSV step failing: no archive and the failure told.
  device.Answer(u"ExportRecordedData", -1);
  device.Answer(u"ExportResult", 2);
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"File is used by another application.");
  EXPECT_FALSE(view.ExportZip(korvel::text::Utf8ToUtf16(folder.File("second.ZIP"))));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.File("second.ZIP")));
}

TEST_F(RecorderWindow, ImportsShowTheImportChartOrKeepTheLiveDataWithTheReason) {
  const std::u16string failed = u"Data Recorder data import failed.";
  const std::u16string inUse = u"File is used by another application.";
  const std::u16string closeFile = u"Close file before exporting recorded data.";
  const std::u16string corrupt = u"File contents is corrupt.";
  struct Case {
    LONG code;
    std::vector<std::u16string> texts;
    std::vector<std::u16string> absent;
  };
  for (const Case& c : {Case{2, {failed, inUse, closeFile}, {corrupt}}, Case{4, {failed, corrupt}, {inUse}},
                        Case{1, {failed}, {inUse, corrupt}}}) {
    SCOPED_TRACE(c.code);
    device.Answer(u"ImportResult", c.code);
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, c.texts.front());
    EXPECT_FALSE(view.ImportRecording(u"/no/such/recording.csv"));
    EXPECT_EQ(script.Pending(), 0u);
    ASSERT_EQ(script.Boxes().size(), 1u);
    for (const std::u16string& text : c.texts) EXPECT_TRUE(Contains(script.Boxes().front().text, text));
    for (const std::u16string& text : c.absent) EXPECT_FALSE(Contains(script.Boxes().front().text, text));
    EXPECT_FALSE(view.IsImportedDataShown());
    EXPECT_EQ(&chart->GetActiveChart(), &chart->GetLiveChart());
    EXPECT_EQ(Series(0)->GetPointCount(), static_cast<std::uint32_t>(kSamples));
  }

  // The DTM's dictionary after the import: shown on the import chart, and nothing read from the controller.
  device.Answer(u"ImportResult", 0);
  device.Text(u"ImportedData", Chars(ReadFile(REFERENCE_DICTIONARY_IMAGE)));
  const std::size_t reads = device.LogOf(u"Model.ReadValue").size();
  ASSERT_GT(reads, 0u);
  korvel::uitest::UiScript script;
  script.OnPopupMenuEntry(u"Load Recorded Data");
  script.OnFileDialog({u"/recordings/rec.csv"});
  script.OnMessageBox(IDOK, u"Data Recorder data imported.");
  view.ShowContextMenu(CPoint(20, 20));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(device.LogOf(u"ImportRecordedData /recordings/rec.csv").size(), 1u);
  EXPECT_TRUE(view.IsImportedDataShown());
  EXPECT_NE(&chart->GetActiveChart(), &chart->GetLiveChart());
  EXPECT_EQ(device.LogOf(u"Model.ReadValue").size(), reads);
}

// The settings dialog on the reference recorder (two channels, both recording): the channel rows, the order
// in which channels go on and off, the preceding share, the trigger controls by acquisition mode; OK takes
// effect only when the DTM takes the new configuration.
TEST_F(RecorderWindow, SettingsKeepTheChannelOrderAndEnableTheTriggerBySingleTrigger) {
  korvel::uitest::UiScript script;
  bool shown = false;
  script.OnDialog([&](korvel::uitest::Driver& dialog) {
    shown = true;
    auto* settings = dynamic_cast<CConfigureRecorderDlg*>(&dialog.Window());
    ASSERT_NE(settings, nullptr);
    auto visible = [&](int id) { return dialog.Control(id)->IsWindowVisible() != FALSE; };
    auto enabled = [&](int id) { return dialog.Control(id)->IsWindowEnabled() != FALSE; };
    EXPECT_TRUE(visible(IDC_SETTINGS_CHANNEL_ACTIVE + 1));
    EXPECT_FALSE(visible(IDC_SETTINGS_CHANNEL_ACTIVE + 2)) << "two channels, two rows";
    EXPECT_EQ(dialog.Text(IDC_SETTINGS_CHANNEL_ACTIVE), u"Channel 1\nActive");
    // Channel 1 cannot go while channel 2 records; channel 2 can, and then channel 1.
    script.OnMessageBox(IDOK, u"Channel 2 has to be deactivated first !");
    dialog.Click(IDC_SETTINGS_CHANNEL_ACTIVE);
    EXPECT_EQ(static_cast<CButton*>(dialog.Control(IDC_SETTINGS_CHANNEL_ACTIVE))->GetCheck(), 1);
    dialog.Click(IDC_SETTINGS_CHANNEL_ACTIVE + 1);
    EXPECT_EQ(dialog.Text(IDC_SETTINGS_CHANNEL_ACTIVE + 1), u"Channel 2\nUnactive");
    EXPECT_FALSE(enabled(IDC_SETTINGS_CHANNEL_VARIABLE + 1));
    dialog.Click(IDC_SETTINGS_CHANNEL_ACTIVE);
    // With none recording, channel 2 cannot come before channel 1.
    script.OnMessageBox(IDOK, u"Channel 1 has to be activated first !");
    dialog.Click(IDC_SETTINGS_CHANNEL_ACTIVE + 1);
    EXPECT_EQ(static_cast<CButton*>(dialog.Control(IDC_SETTINGS_CHANNEL_ACTIVE + 1))->GetCheck(), 0);
    EXPECT_FALSE(enabled(IDC_SETTINGS_TOTAL_TIME)) << "nothing to sample";
    dialog.Click(IDC_SETTINGS_CHANNEL_ACTIVE);
    dialog.Click(IDC_SETTINGS_CHANNEL_ACTIVE + 1);
    EXPECT_EQ(settings->GetRecorder()->CountSelectedChannels(), 2);
    EXPECT_EQ(script.Pending(), 0u);

    // The percentage buttons set the slider and show the model's time to the trigger.
    dialog.Click(IDC_SETTINGS_SINGLE_TRIGGER);
    for (const auto& [button, percent] : {std::pair{IDC_SETTINGS_PERCENT_50, 50}, std::pair{IDC_SETTINGS_PERCENT_0, 0},
                                          std::pair{IDC_SETTINGS_PERCENT_75, 75}}) {
      SCOPED_TRACE(percent);
      dialog.Click(button);
      EXPECT_EQ(static_cast<CSliderCtrl*>(dialog.Control(IDC_SETTINGS_SLIDER))->GetPos(), percent);
      double delay = -1;
      std::u16string unit;
      ASSERT_TRUE(settings->GetRecorder()->GetBuffer()->GetTimeDelay(delay, unit));
      std::int32_t ratio = -1;
      settings->GetRecorder()->GetBuffer()->GetPrecedingRatio(ratio);
      EXPECT_EQ(ratio, percent);
      EXPECT_EQ(std::stod(korvel::text::Utf16ToUtf8(dialog.Text(IDC_SETTINGS_TIME_DELAY))), delay);
    }
    // Continuous acquisition disables every trigger control, single trigger enables them again.
    const int triggerControls[] = {IDC_SETTINGS_TYPE,     IDC_SETTINGS_TRIGGER,   IDC_SETTINGS_MODE,
                                   IDC_SETTINGS_SLIDER,   IDC_SETTINGS_PERCENT_0, IDC_SETTINGS_PERCENT_100,
                                   IDC_SETTINGS_MAX_VALUE};
    for (const auto& [radio, on] :
         {std::pair{IDC_SETTINGS_CONTINUOUS, false}, std::pair{IDC_SETTINGS_SINGLE_TRIGGER, true}}) {
      dialog.Click(radio);
      for (int id : triggerControls) EXPECT_EQ(enabled(id), on) << id;
    }
    dialog.Click(IDOK);
  });
  for (LONG answer : {0, 1}) {
    SCOPED_TRACE(answer);
    device.Answer(u"ParameterDictionary2", answer);
    if (answer == 1) {
      script.OnDialog([](korvel::uitest::Driver& dialog) {
        dialog.Click(IDC_SETTINGS_SINGLE_TRIGGER);
        dialog.Click(IDOK);
      });
    }
    fdt_test::ClearLog(device.dtm);
    korvel::uitest::Driver(*chart).Click(IDC_RECORDER_SETTINGS);
    EXPECT_EQ(script.Pending(), 0u);
    // The channels' selectors are written with the rest, and the DTM asked to take them.
    EXPECT_EQ(device.LogOf(u"Model.WriteValue 2410/0").size(), 1U);
    EXPECT_EQ(device.LogOf(u"Model.WriteValue 2411/0").size(), 1U);
    EXPECT_EQ(device.LogOf(u"ParameterDictionary2Request").size(), 1U);
    // Refused, the window keeps its mode; taken, it records in the mode chosen.
    EXPECT_EQ(chart->GetRecordingMode(),
              answer == 1 ? CDataRecorderDlg::kSingleTrigger : CDataRecorderDlg::kContinuous);
    control.StopAcquisition();
    Drain();
  }
  EXPECT_TRUE(shown);
  EXPECT_FALSE(chart->GetTrigger().empty());
}

// A trigger without modes offers no Mode choice.
TEST_F(RecorderWindow, ATriggerWithoutModesHidesTheModeChoice) {
  CConfigureRecorderDlg dialog(chart, &control, &chart->GetLiveChart());
  {
    korvel::CLockGuard guard(view.DataLock());
    CDataRecorder recorder(*view.GetCurrentRecorder());
    CTriggerGroup group;
    auto* plain = new CTrigger;
    plain->Set(u"T_Now", CLabels());
    group.AddTrigger(plain);
    recorder.AddTriggerGroup(group);
    ASSERT_TRUE(dialog.SetDictionary(*view.GetCurrentDictionary()));
    ASSERT_TRUE(dialog.SetRecorder(recorder));
  }
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& driver) {
    auto visible = [&](int id) { return driver.Control(id)->IsWindowVisible() != FALSE; };
    EXPECT_TRUE(visible(IDC_SETTINGS_MODE)) << "the reference triggers have modes";
    driver.Click(IDC_SETTINGS_SINGLE_TRIGGER);
    auto* types = static_cast<CComboBox*>(driver.Control(IDC_SETTINGS_TYPE));
    ASSERT_EQ(types->GetCount(), 2);
    driver.Select(IDC_SETTINGS_TYPE, 1);
    EXPECT_FALSE(visible(IDC_SETTINGS_MODE));
    EXPECT_FALSE(visible(IDC_SETTINGS_MODE_LABEL));
    EXPECT_FALSE(visible(IDC_SETTINGS_MAX_VALUE));
    driver.Select(IDC_SETTINGS_TYPE, 0);
    EXPECT_TRUE(visible(IDC_SETTINGS_MODE));
    driver.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace

// The settings' numbers are numeric edits bound to the model's entries: a value outside the entry's range or
// not a number leaves the model as it was (leaving the edit and Return alike), one within it is taken; Help
// asks the device DTM for the recorder's topic.
TEST_F(RecorderWindow, SettingsTakeOnlyNumbersWithinTheirRangesAndHelpAsksTheDtm) {
  korvel::uitest::UiScript script;
  bool shown = false;
  script.OnDialog([&](korvel::uitest::Driver& dialog) {
    shown = true;
    auto* settings = dynamic_cast<CConfigureRecorderDlg*>(&dialog.Window());
    ASSERT_NE(settings, nullptr);
    dialog.Click(IDC_SETTINGS_SINGLE_TRIGGER);
    CRecorderBuffer* buffer = settings->GetRecorder()->GetBuffer();
    CTriggerGroup* group = settings->GetRecorder()->GetTriggerGroups().front().get();
    ASSERT_NE(group->GetSelectedMode(), nullptr);
    CParameterEntry* limit = group->GetSelectedMode()->GetConfiguration()->GetAttributes().front()->GetValueHolder();
    CParameterEntry* period = buffer->Get(CRecorderBuffer::kSamplingPeriod).GetEntry();
    ASSERT_NE(limit, nullptr);
    ASSERT_NE(period, nullptr);
    struct Case {
      int edit;
      CParameterEntry* entry;
      bool byReturn;
    };
    for (const Case& c : {Case{IDC_SETTINGS_SAMPLING_TIME, period, false}, Case{IDC_SETTINGS_MAX_VALUE, limit, false},
                          Case{IDC_SETTINGS_MAX_VALUE, limit, true}}) {
      SCOPED_TRACE(c.edit);
      auto* edit = dynamic_cast<CZubExtEdit*>(dialog.Control(c.edit));
      ASSERT_NE(edit, nullptr) << "a numeric edit";
      double minimum = 0;
      double maximum = 0;
      ASSERT_TRUE(c.entry->GetRange(minimum, maximum));
      double before = 0;
      ASSERT_TRUE(c.entry->GetValueAsDouble(before));
      auto enter = [&](double value) {
        dialog.Type(c.edit, korvel::text::Utf8ToUtf16(std::to_string(static_cast<long long>(value))));
        if (c.byReturn) {
          dialog.Control(c.edit)->SetFocus();
          dialog.Key(Qt::Key_Return);
        } else {
          dialog.Leave(c.edit);
        }
      };
      enter(maximum + 1);
      EXPECT_FALSE(edit->IsValueValid()) << "above the range";
      double after = 0;
      ASSERT_TRUE(c.entry->GetValueAsDouble(after));
      EXPECT_EQ(after, before) << "nothing stored";
      const double inside = std::floor((minimum + maximum) / 2);
      enter(inside);
      EXPECT_TRUE(edit->IsValueValid());
      ASSERT_TRUE(c.entry->GetValueAsDouble(after));
      EXPECT_EQ(after, inside);
      EXPECT_TRUE(settings->GetSafeHwnd() != nullptr && settings->IsWindowVisible()) << "Return keeps the dialog";
    }
    // A total time beyond what the sampling period allows changes nothing.
    double lowest = 0;
    double highest = 0;
    ASSERT_TRUE(buffer->GetTotalTimeRange(lowest, highest));
    double periodBefore = 0;
    period->GetValueAsDouble(periodBefore);
    dialog.Type(IDC_SETTINGS_TOTAL_TIME,
                korvel::text::Utf8ToUtf16(std::to_string(static_cast<long long>(highest) + 1)));
    dialog.Leave(IDC_SETTINGS_TOTAL_TIME);
    EXPECT_FALSE(dynamic_cast<CZubExtEdit*>(dialog.Control(IDC_SETTINGS_TOTAL_TIME))->IsValueValid());
    double periodAfter = 0;
    period->GetValueAsDouble(periodAfter);
    EXPECT_EQ(periodAfter, periodBefore);

    fdt_test::ClearLog(device.dtm);
    dialog.Click(IDC_SETTINGS_HELP);
    EXPECT_EQ(
        device.LogOf(u"ShowHelp " + korvel::text::Utf8ToUtf16(std::to_string(CConfigureRecorderDlg::kHelpId))).size(),
        1u);
    dialog.Click(IDCANCEL);
  });
  korvel::uitest::Driver(*chart).Click(IDC_RECORDER_SETTINGS);
  EXPECT_TRUE(shown);
  EXPECT_EQ(script.Pending(), 0u);
}

// After Settings a single-trigger recording marks its trigger instant on the live chart: at the preceding
// share of the recording's span, every curve knowing the time, in the colour of the first shown channel the
// trigger watches; a continuous recording has no mark, and each accepted Settings replaces the mark.
TEST_F(RecorderWindow, SettingsShowTheTriggerInstantWhileASingleTriggerRecordingRuns) {
  device.Answer(u"ParameterDictionary2", 1);
  CChartCtrl& live = chart->GetLiveChart();
  for (const auto& [radio, marked] :
       {std::pair{IDC_SETTINGS_SINGLE_TRIGGER, true}, std::pair{IDC_SETTINGS_SINGLE_TRIGGER, true},
        std::pair{IDC_SETTINGS_CONTINUOUS, false}}) {
    SCOPED_TRACE(marked);
    korvel::uitest::UiScript script;
    script.OnDialog([radio = radio](korvel::uitest::Driver& dialog) {
      dialog.Click(radio);
      if (radio == IDC_SETTINGS_SINGLE_TRIGGER) dialog.Click(IDC_SETTINGS_PERCENT_25);
      dialog.Click(IDOK);
    });
    korvel::uitest::Driver(*chart).Click(IDC_RECORDER_SETTINGS);
    EXPECT_EQ(script.Pending(), 0u);
    ASSERT_EQ(live.GetTriggerCursors().size(), marked ? 1u : 0u) << "one mark at a time";
    if (!marked) break;
    double delay = 0;
    double total = 0;
    {
      korvel::CLockGuard guard(view.DataLock());
      std::u16string unit;
      CRecorderBuffer* buffer = view.GetCurrentRecorder()->GetBuffer();
      ASSERT_TRUE(buffer->GetTimeDelay(delay, unit));
      ASSERT_TRUE(buffer->GetTotalTime(total, unit));
    }
    ASSERT_GT(delay, 0);
    ASSERT_GT(total, delay);
    const CChartTriggerCursor& cursor = *live.GetTriggerCursors().begin()->second;
    const CChartAxis* axis = live.GetAxis(CChartCtrl::kBottomAxis);
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(cursor.GetPosition(),
              axis->ValueToPixel(axis->GetMinimum() + (axis->GetMaximum() - axis->GetMinimum()) * delay / total));
    EXPECT_EQ(cursor.GetColour(), CDataRecorderDlg::CurveColour(0)) << "the watched channel's gold";
    for (std::size_t i = 0; i < live.GetSeriesCount(); ++i) EXPECT_EQ(Series(i)->GetTriggerTime(), delay);
    control.StopAcquisition();
    Drain();
  }
}

// After Settings the legend names the trigger chosen, the variable it watches, one line per limit the user
// gives its conditions (as the controller holds it), and the time to the trigger.
TEST_F(RecorderWindow, SettingsWriteTheChosenTriggerIntoTheLegend) {
  device.Answer(u"ParameterDictionary2", 1);
  CChartFixDivLegend* legend = chart->GetLiveChart().GetFixDivLegend();
  ASSERT_NE(legend, nullptr);
  legend->AddTriggerCondition(u"stale");
  korvel::uitest::UiScript script;
  script.OnDialog([](korvel::uitest::Driver& dialog) {
    dialog.Click(IDC_SETTINGS_SINGLE_TRIGGER);
    dialog.Select(IDC_SETTINGS_TRIGGER, 1);
    dialog.Type(IDC_SETTINGS_MAX_VALUE, u"7");
    dialog.Leave(IDC_SETTINGS_MAX_VALUE);
    dialog.Type(IDC_SETTINGS_MIN_VALUE, u"3");
    dialog.Leave(IDC_SETTINGS_MIN_VALUE);
    dialog.Click(IDC_SETTINGS_PERCENT_25);
    dialog.Click(IDOK);
  });
  korvel::uitest::Driver(*chart).Click(IDC_RECORDER_SETTINGS);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(chart->GetTrigger(), u"Channel 2");
  EXPECT_EQ(legend->GetTriggerDescription(), u"Channel 2");
  EXPECT_EQ(legend->GetTriggerVariableDescription(), u"Maximum current") << "the variable channel 2 records";
  // Band and level, the earlier lines gone; the mask is no limit of the user's.
  EXPECT_EQ(legend->GetTriggerConditions(), (std::vector<std::u16string>{u"7", u"3"}))
      << "the limits typed, as the trigger's condition entries now hold them";
  double delay = 0;
  std::u16string unit;
  {
    korvel::CLockGuard guard(view.DataLock());
    ASSERT_TRUE(view.GetCurrentRecorder()->GetBuffer()->GetTimeDelay(delay, unit));
  }
  ASSERT_FALSE(unit.empty());
  EXPECT_EQ(legend->GetTriggerTimeText(), korvel::text::Utf8ToUtf16(std::to_string(std::lround(delay))) + u" " + unit);
}
