// The module's language pack, named by the caption of a control's host window: a caption without commas, a
// hostile code or folder (refused before anything is searched, even where a pack lies) and a missing pack are
// reported by each control that tries, the module's own language looks for nothing, and the first control
// with a usable caption loads the pack for every control of the module. The module keeps its pack for the
// process: the steps run in this order in one test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ControlsContainer.h"
#include "controls/framework/FrameworkResources.h"
#include "platform/ui/propsheet.h"

using namespace controls_test;

namespace {

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new fdt_test::ComEnvironment(KORVEL_REGSVR, {CONTROLS_MODULE}, [] { korvel::uitest::EnsureApplication(); }));

// A control made inside a window whose caption is `caption`, as a host window carries the language.
struct HostedControl {
  HostedControl(CWnd& main, const CLSID& clsid, const std::u16string& caption) {
    EXPECT_TRUE(parent.Create(nullptr, caption.c_str(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &main, 0));
    EXPECT_TRUE(control.CreateControl(clsid, nullptr, WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1));
  }
  ~HostedControl() {
    control.DestroyWindow();
    parent.DestroyWindow();
  }
  // The title of the control's one property page.
  std::u16string PageTitle() {
    std::u16string title;
    korvel::uitest::UiScript script;
    script.OnDialog([&](korvel::uitest::Driver& sheet) {
      if (auto* properties = dynamic_cast<CPropertySheet*>(&sheet.Window()))
        title = properties->GetActivePage()->GetTitle();
      sheet.Click(IDOK);
    });
    CRect rect(0, 0, 1, 1);
    CComPtr<IOleObject> object = As<IOleObject>(control.GetControlUnknown());
    EXPECT_EQ(object->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, &rect), S_OK);
    return title;
  }
  CWnd parent;
  CWnd control;
};

TEST(ControlsLanguage, TheFirstControlWithAUsableCaptionLoadsThePackForAllOfThem) {
  ASSERT_TRUE(std::filesystem::exists(CONTROLS_PACK_DE)) << "the test pack beside the test program";
  CWnd main;
  ASSERT_TRUE(main.Create(nullptr, u"Host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, 0));
  struct Failure {
    const char* name;
    std::u16string caption;
    std::u16string fileLookedFor;
  };
  // The test pack lies in "controls_de" beside the test program; these captions must not reach it.
  const Failure failures[] = {
      {"no commas", u"de", u"File not found: VantraControlsde"},
      {"a code with a path", u"../tests/controls_de,controls_<langCode>,.pack", u"File not found: VantraControls.pack"},
      {"a folder leaving the program's", u"de,../tests/controls_<langCode>,.pack",
       u"File not found: VantraControls.pack"},
      {"an absolute folder",
       u"de," + korvel::text::Utf8ToUtf16(std::filesystem::path(CONTROLS_PACK_DE).parent_path().string()) + u",.pack",
       u"File not found: VantraControls.pack"},
      {"no pack in that language", u"fr,controls_<langCode>,.pack", u"File not found: VantraControls.pack"},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.name);
    // Each control that tries reports it again.
    for (const ControlClass& control : kControls) {
      korvel::uitest::UiScript script;
      script.OnMessageBox(IDOK, u"The desired language could not be loaded.");
      HostedControl hosted(main, *control.clsid, failure.caption);
      ASSERT_EQ(script.Boxes().size(), 1u);
      EXPECT_NE(script.Boxes()[0].text.find(failure.fileLookedFor), std::u16string::npos)
          << korvel::text::Utf16ToUtf8(script.Boxes()[0].text);
    }
  }
  {
    korvel::uitest::UiScript script;  // nothing may ask
    HostedControl english(main, CLSID_ControllerMonitorCtrl, u"en,controls_<langCode>,.pack");
    HostedControl empty(main, CLSID_ControllerMonitorCtrl, u"");
    HostedControl noFolder(main, CLSID_ControllerMonitorCtrl, u"de,,.pack");
    EXPECT_EQ(english.PageTitle(), u"General") << "the module's own texts";
  }
  korvel::uitest::UiScript script;  // nothing may ask from here on
  HostedControl dictionary(main, CLSID_ParameterDictionaryCtrl, u"de,controls_<langCode>,.pack");
  HostedControl monitor(main, CLSID_ControllerMonitorCtrl, u"de");  // loaded already: nothing is searched
  EXPECT_EQ(monitor.PageTitle(), u"Allgemein") << "the pack serves every control of the module";
  HostedControl recorder(main, CLSID_DataRecorderCtrl, u"fr,controls_<langCode>,.pack");
  EXPECT_EQ(recorder.PageTitle(), u"General") << "a text the pack does not translate is the module's own";
  main.DestroyWindow();
}

}  // namespace
