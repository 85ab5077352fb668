// How fast the controller monitor follows a value written behind the DTM's back. The frame runs in this
// process as the monitor's roads run it (the suite's DTMs and the controls registered from the build,
// online on the simulated controller through Saldrow, the monitor opened from the tools window), with the
// simulator behind the pass-through tap testing/pipe_reader/simulator_tap.py, which notes every request the
// controller is sent. Over several rounds the independent pipe client writes
//  - another operation mode (0x4020/2) until the Controller page dropped the groups of the mode before, and
//    until it shows those of the new mode again,
//  - the fixed value of analog output 1 (0x4133/3) until the Overview page shows it, and
//  - the current set value (0x4140/3) until the Controller page shows it,
// and each round counts the DTM's reads of the object the simulator served between the write and the page
// following it (one read per refresh period of the DTM), and the time it took on the clock against the
// frame's configured refresh rate. Printed for each: the rounds, their minimum, median and maximum, and
// whether the monitor followed within two refresh periods in every round. The baseline of the same run is
// one raw read of the same object through the independent pipe client; the ratio of the median follow
// time to it is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "controls/schema/SchemaResources.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/frame_app/MonitorPages.h"
#include "testing/pipe_reader/PipeReader.h"
#include "testing/support/ProcessFolders.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::PipeReader;
namespace monitor = korvel::testing::monitor_road;

constexpr int kRounds = 7;
constexpr int kFollowTimeoutMs = 20000;

// While it lives, the simulator the frame starts runs behind the tap, which notes every read ("0xIIII
// 0xSS") and write ("write 0xIIII 0xSS") request the controller is sent, in their order.
class SimulatorTap {
 public:
  explicit SimulatorTap(std::string log) : log_(std::move(log)) {
    ::setenv("KORVEL_SIMULATOR_PROGRAM", SIMULATOR_TAP, 1);
    ::setenv("KORVEL_TAP_SIMULATOR", VANTRA_SIMULATOR, 1);
    ::setenv("KORVEL_TAP_LOG", log_.c_str(), 1);
  }
  ~SimulatorTap() {
    for (const char* name : {"KORVEL_SIMULATOR_PROGRAM", "KORVEL_TAP_SIMULATOR", "KORVEL_TAP_LOG"}) ::unsetenv(name);
  }
  SimulatorTap(const SimulatorTap&) = delete;
  SimulatorTap& operator=(const SimulatorTap&) = delete;

  // How often the object ("0x4020 0x02") was read since it was last written.
  int ReadsSinceWrite(const std::string& object) const {
    std::istringstream lines(ReadText(log_));
    int reads = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line == "write " + object) reads = 0;
      if (line == object) ++reads;
    }
    return reads;
  }

 private:
  const std::string log_;
};

struct Figures {
  std::vector<double> reads, periods, milliseconds;
  int missed = 0;  // rounds the page did not follow within the time-out
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Joined(const std::vector<double>& values, const char* format) {
  std::string text;
  char buffer[32];
  for (double value : values) {
    std::snprintf(buffer, sizeof buffer, format, value);
    text += (text.empty() ? "" : " ") + std::string(buffer);
  }
  return text;
}

void PrintFigures(const char* what, const Figures& figures, double rawReadMs) {
  auto line = [](const char* name, const std::vector<double>& values, const char* format) {
    if (values.empty()) return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const std::string minMedMax = Joined({*low, Median(values), *high}, format);
    std::printf("  %-34s %s   (min/median/max %s)\n", name, Joined(values, format).c_str(), minMedMax.c_str());
  };
  std::printf("%s: %zu rounds, %d not followed within %d ms\n", what, figures.reads.size(), figures.missed,
              kFollowTimeoutMs);
  line("refresh reads until followed:", figures.reads, "%.0f");
  line("refresh periods by the clock:", figures.periods, "%.1f");
  line("milliseconds (real):", figures.milliseconds, "%.1f");
  const bool within = figures.missed == 0 && !figures.reads.empty() &&
                      *std::max_element(figures.reads.begin(), figures.reads.end()) <= 2;
  std::printf("  within two refresh periods: %s\n", within ? "yes" : "no");
  std::printf("  baseline, one raw read through the pipe client: %.1f ms; ratio of the median follow time: %.2f\n",
              rawReadMs, rawReadMs > 0 ? Median(figures.milliseconds) / rawReadMs : 0.0);
}

class MonitorFollowBench : public FrameRoad {
 protected:
  // The simulation file of a configuration, in place of the shipped one the road fixture copied.
  void WriteSimulationFile(const char* values) {
    ASSERT_TRUE(korvel::testing::monitor_road::GenerateSimulationFile(MONITOR_SIMULATION_GENERATOR, values,
                                                                      temp_.Path() + "/simulation/Vantra.sim"));
  }

  // The frame online with the monitor open on `page`; `rounds` runs while it is.
  void WithMonitorOn(std::size_t page, const std::function<void(CWnd& monitorView)>& rounds) {
    ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
    korvel::uitest::UiScript script;
    korvel::testing::FrameAppDriver driver;
    WriteSettings(driver);
    ASSERT_TRUE(driver.Start());
    CMainFrame* frame = driver.MainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(NetworkOf(*frame).connected);
    ASSERT_TRUE(WaitForAdjustment(*frame));
    COptionsProvider* options = nullptr;
    ASSERT_TRUE(frame->GetFramework().GetOptionsProvider(options));
    ASSERT_TRUE(
        options->GetRangeValue(OptionKeyTable::Online::kGroup, OptionKeyTable::Online::kRefreshRate, refreshRateMs_));
    ASSERT_GT(refreshRateMs_, 0);
    ASSERT_TRUE(RunToolOfFunction(*frame, 102));
    CControlContainerDocTemplate* windows = frame->GetFramework().GetDocumentManager()->GetTemplate();
    ASSERT_EQ(windows->GetDocumentCount(), 1);
    CControlContainerDoc* document = windows->GetDocument(0);
    CWnd* overview = document->GetFrame()->GetView().GetDescendantWindow(IDC_FOOTER_OVERVIEW);
    ASSERT_NE(overview, nullptr);
    CWnd* monitorView = overview->GetParent()->GetParent();
    ASSERT_NE(monitorView, nullptr);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor::PageShown(*monitorView, 0); }, kFollowTimeoutMs));
    korvel::uitest::Driver(*overview->GetParent()).Click(page == 0 ? IDC_FOOTER_OVERVIEW : IDC_FOOTER_CONTROLLER);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor::PageShown(*monitorView, page); }, kFollowTimeoutMs));
    rounds(*monitorView);
    document->OnCloseDocument();
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
    driver.CloseWith(57665);  // File > Exit
    EXPECT_EQ(driver.Exit(), 0);
    EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
  }

  // One round: the client writes `assignment` ("0x4020/2=1:1"), then the page is awaited until `followed`;
  // the refresh reads of `object` ("0x4020 0x02") the simulator served meanwhile are counted. With `heard`,
  // the same figures go to `heardFigures` at the first moment it holds (the page started to follow).
  void Round(const SimulatorTap& tap, const std::string& assignment, const std::string& object,
             const std::function<bool()>& followed, Figures& figures, const std::function<bool()>& heard = nullptr,
             Figures* heardFigures = nullptr) {
    const std::string written = object + " ok";
    ASSERT_EQ(PipeReader({"write", assignment}), std::vector<std::string>{written});
    const auto start = std::chrono::steady_clock::now();
    auto note = [&](Figures& into) {
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      into.reads.push_back(tap.ReadsSinceWrite(object));
      into.milliseconds.push_back(ms);
      // The DTM's periods run on the process clock, which runs faster than the real one.
      into.periods.push_back(ms * FastTime().Factor() / static_cast<double>(refreshRateMs_));
    };
    bool heardNoted = heard == nullptr;
    const bool done = korvel::uitest::WaitFor(
        [&] {
          if (!heardNoted && heard()) {
            note(*heardFigures);
            heardNoted = true;
          }
          return followed();
        },
        kFollowTimeoutMs);
    if (!heardNoted) ++heardFigures->missed;
    if (!done) {
      ++figures.missed;
      return;
    }
    note(figures);
  }

  // The median time of one raw read of `object` ("0x4020/2") through the independent pipe client.
  static double RawReadMs(const std::string& object) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(PipeReader({"read", object}).size(), 1u);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(times);
  }

  std::int64_t refreshRateMs_ = 0;
};

TEST_F(MonitorFollowBench, TheMonitorFollowsIndependentWrites) {
  // The shipped configuration, as the monitor's road runs it: another operation mode has the Controller page
  // load the groups of that mode.
  {
    const SimulatorTap tap(temp_.Path() + "/requests_mode.log");
    Figures dropped, shown;
    double rawRead = 0;
    WithMonitorOn(1, [&](CWnd& view) {
      for (int round = 0; round < kRounds; ++round) {
        QObject* tree = monitor::PageTree(view);
        const std::string assignment = round % 2 == 0 ? "0x4020/2=1:1" : "0x4020/2=2:1";
        Round(
            tap, assignment, "0x4020 0x02",
            [&] { return monitor::PageTree(view) != tree && monitor::PageShown(view, 1); }, shown,
            [&] { return monitor::PageTree(view) != tree; }, &dropped);
      }
      rawRead = RawReadMs("0x4020/2");
    });
    PrintFigures("operation mode 0x4020/2, the Controller page drops the groups of the mode before", dropped, rawRead);
    PrintFigures("operation mode 0x4020/2, the Controller page shows the groups of the new mode", shown, rawRead);
  }
  // Configuration a: analog output 1 set to its fixed value, which the Overview page shows.
  WriteSimulationFile(MONITOR_VARIANT_A);
  {
    const SimulatorTap tap(temp_.Path() + "/requests_a.log");
    Figures fixedOutput;
    double rawRead = 0;
    WithMonitorOn(0, [&](CWnd& view) {
      for (int round = 0; round < kRounds; ++round) {
        const std::string value = std::to_string(2345 + round);
        Round(
            tap, "0x4133/3=" + value + ":2", "0x4133 0x03", [&] { return monitor::ShowsValue(view, 0, value); },
            fixedOutput);
      }
      rawRead = RawReadMs("0x4133/3");
    });
    PrintFigures("fixed output value 0x4133/3, shown by the Overview page", fixedOutput, rawRead);
  }
  // Configuration b: no analog input carries the set value, so the Controller page shows it.
  WriteSimulationFile(MONITOR_VARIANT_B);
  {
    const SimulatorTap tap(temp_.Path() + "/requests_b.log");
    Figures setValue;
    double rawRead = 0;
    WithMonitorOn(1, [&](CWnd& view) {
      for (int round = 0; round < kRounds; ++round) {
        const std::string value = std::to_string(1234 + round);
        Round(
            tap, "0x4140/3=" + value + ":2", "0x4140 0x03", [&] { return monitor::ShowsValue(view, 1, value); },
            setValue);
      }
      rawRead = RawReadMs("0x4140/3");
    });
    PrintFigures("current set value 0x4140/3, shown by the Controller page", setValue, rawRead);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The process's own registry and runtime folder, as every test program has them.
  korvel::testing::IsolateProcess();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
