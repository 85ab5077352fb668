// The wiring overview of the simulated controller, online through Saldrow,
// as the user reaches them: the main window's "Wiring Overview" shows the sample template for the
// simulated controller's hardware, filled from its values, and saves the page with the template's pictures.
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>

#include "dtm/vantra/views/device/ViewsResources.h"
#include "dtm/vantra/views/device/WiringOverviewViewer.h"
#include "platform/text/codec.h"
#include "testing/frame_app/FrameRoad.h"

#include "SuiteTestControls.h"
#include "resource.h"

namespace {

using namespace korvel::testing::road;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/e2e/wiring";
  fs::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

std::u16string PageText(Driver& d) {
  CWnd* page = d.Control(static_cast<int>(kWiringPageId));
  auto* browser = page != nullptr ? qobject_cast<QTextBrowser*>(page->GetWidget()) : nullptr;
  return browser != nullptr ? browser->toPlainText().toStdU16String() : std::u16string();
}

class WiringRoad : public FrameRoad {
 protected:
  // The frame started on the simulated controller, adjusted to its package.
  CMainFrame* StartOnline(korvel::testing::FrameAppDriver& driver) {
    EXPECT_TRUE(RegisterSuiteControls());
    WriteSettings(driver);
    EXPECT_TRUE(driver.Start());
    CMainFrame* frame = driver.MainFrame();
    if (frame == nullptr || !WaitForAdjustment(*frame)) return nullptr;
    return frame;
  }
};

TEST_F(WiringRoad, TheWiringOverviewShowsTheSimulatedControllersPinsAndSavesThePage) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  const std::string saved = temp_.File("saved/overview.html");
  fs::create_directories(temp_.File("saved"));
  script.OnDialog([&](Driver& d) {
    ASSERT_TRUE(WaitFor([&] { return PageText(d).find(u"DI1") != std::u16string::npos; }));
    const std::u16string text = PageText(d);
    // The simulated controller's pins in their sockets, none left as a placeholder.
    for (const char16_t* part : {u"DI1", u"DI6", u"A1", u"AO2", u"P4", u"Cabel shield"}) {
      EXPECT_NE(text.find(part), std::u16string::npos) << korvel::text::Utf16ToUtf8(part);
    }
    EXPECT_EQ(text.find(u"_PURPOSE"), std::u16string::npos);
    EXPECT_EQ(text.find(u"_SIGNAL"), std::u16string::npos);
    GrabForReview(d.Window(), "viewer");
    korvel::uitest::UiScript save;
    save.OnFileDialog({korvel::text::Utf8ToUtf16(saved)});
    d.Window().SendMessage(WM_WIRING_SAVE);
    EXPECT_EQ(save.Pending(), 0u);
    d.Window().SendMessage(WM_WIRING_CLOSE);
  });
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIRING_OVERVIEW, 0), 0);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_NE(korvel::testing::ReadFile(saved).find("DI1"), std::string::npos);
  EXPECT_TRUE(fs::exists(temp_.File("saved/pictures/j5.png")));
  EXPECT_TRUE(fs::exists(temp_.File("saved/wiring.css")));
  EXPECT_FALSE(fs::exists(temp_.File("saved/Vantra_0003h.htm")));
}

}  // namespace
