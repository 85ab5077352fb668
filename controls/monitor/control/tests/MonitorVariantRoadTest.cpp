// The controller monitor on two configurations of the simulated controller, each written into the road's
// own simulation folder by the simulation file's generator from a values table: the frame goes online
// through Saldrow and opens the monitor; the Overview page shows the inputs and outputs the configuration
// uses, both pages show live values, and values the independent pipe client writes behind the DTMs' back
// appear on the pages. Pictures of both pages in both sizes, before and after that write, go to
// ui-review/monitor/.
#include <algorithm>
#include <string>
#include <vector>

#include "controls/schema/SchemaResources.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/frame_app/MonitorPages.h"
#include "testing/pipe_reader/PipeReader.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::PipeReader;
using namespace korvel::testing::monitor_road;

class MonitorVariantRoad : public FrameRoad {
 protected:
  // The simulation file of the configuration, in place of the shipped one this road copied.
  void WriteSimulationFile(const char* values) {
    ASSERT_TRUE(korvel::testing::monitor_road::GenerateSimulationFile(MONITOR_SIMULATION_GENERATOR, values,
                                                                      temp_.Path() + "/simulation/Vantra.sim"));
  }
};

bool Shows(CWnd& monitorView, std::size_t page, const std::string& text) {
  const std::vector<std::string> texts = ShownTexts(monitorView, page);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += "[" + text + "]";
  return joined;
}

struct Variant {
  const char* name;
  const char* values;
  // Texts the Overview page shows and does not show for the configuration.
  std::vector<std::string> shown;
  std::vector<std::string> absent;
  // Whether analog output 1 shows its fixed value 0x4133/3 (the Overview page: analog output 1 set to it)
  // and whether a block shows the current set value 0x4140/3 (the Controller page: no analog input carries
  // the set value).
  bool fixedOutputShown;
  bool currentSetValueShown;
};

TEST_F(MonitorVariantRoad, TheOverviewFollowsTheControllersConfigurationAndBothPagesShowWrittenValues) {
  const Variant variants[] = {
      {"a", MONITOR_VARIANT_A, {"AI1", "P1", "DI1", "DO4"}, {"DI4"}, true, false},
      {"b", MONITOR_VARIANT_B, {"AI1", "DI1", "DI4", "not used"}, {"DO4"}, false, true},
  };
  ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(Regsvr(), {CONTROLS_MODULE}));
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    WriteSimulationFile(variant.values);
    korvel::uitest::UiScript script;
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
    CWnd* overview = container.GetDescendantWindow(IDC_FOOTER_OVERVIEW);
    ASSERT_NE(overview, nullptr);
    CWnd* monitorView = overview->GetParent()->GetParent();
    ASSERT_NE(monitorView, nullptr);
    korvel::uitest::Driver footer(*overview->GetParent());
    const std::string prefix = std::string("monitor_variant_") + variant.name + "_";
    auto grab = [&](const std::string& name) {
      EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(container, "monitor", prefix + name));
    };
    auto showPage = [&](std::size_t page) {
      footer.Click(page == 0 ? IDC_FOOTER_OVERVIEW : IDC_FOOTER_CONTROLLER);
      EXPECT_TRUE(korvel::uitest::WaitFor([&] { return PageShown(*monitorView, page); }, 20000));
    };

    // The Overview page shows what the configuration uses.
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return PageShown(*monitorView, 0); }, 20000));
    for (const std::string& text : variant.shown) {
      EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Shows(*monitorView, 0, text); }, 20000))
          << text << " in " << Joined(ShownTexts(*monitorView, 0));
    }
    for (const std::string& text : variant.absent) {
      EXPECT_FALSE(Shows(*monitorView, 0, text)) << text << " in " << Joined(ShownTexts(*monitorView, 0));
    }
    grab("overview_compact_before");
    showPage(1);
    grab("controller_compact_before");
    // Nothing shows the values the client is about to write.
    EXPECT_FALSE(ShowsValue(*monitorView, 1, "1234")) << Joined(ShownTexts(*monitorView, 1));
    CRect compact;
    frame->GetWindowRect(&compact);
    frame->MoveWindow(0, 0, 1400, 1000, TRUE);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return PageShown(*monitorView, 1); }, 20000));
    grab("controller_large_before");
    showPage(0);
    grab("overview_large_before");
    EXPECT_FALSE(ShowsValue(*monitorView, 0, "2345")) << Joined(ShownTexts(*monitorView, 0));

    // The independent client writes the output's fixed value and the current set value.
    ASSERT_EQ(PipeReader({"write", "0x4133/3=2345:2", "0x4140/3=1234:2"}),
              (std::vector<std::string>{"0x4133 0x03 ok", "0x4140 0x03 ok"}));
    if (variant.fixedOutputShown) {
      EXPECT_TRUE(korvel::uitest::WaitFor([&] { return ShowsValue(*monitorView, 0, "2345"); }, 20000))
          << Joined(ShownTexts(*monitorView, 0));
    }
    grab("overview_large_after");
    showPage(1);
    if (variant.currentSetValueShown) {
      EXPECT_TRUE(korvel::uitest::WaitFor([&] { return ShowsValue(*monitorView, 1, "1234"); }, 20000))
          << Joined(ShownTexts(*monitorView, 1));
    }
    grab("controller_large_after");
    frame->MoveWindow(compact.left, compact.top, compact.Width(), compact.Height(), TRUE);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return PageShown(*monitorView, 1); }, 20000));
    grab("controller_compact_after");
    showPage(0);
    grab("overview_compact_after");

    document->OnCloseDocument();
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return windows->GetDocumentCount() == 0; }, 10000));
    driver.CloseWith(57665);  // File > Exit
    EXPECT_EQ(driver.Exit(), 0);
    EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
  }
}

}  // namespace
