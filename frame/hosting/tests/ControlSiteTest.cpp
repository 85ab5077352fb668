// A DTM control in a window of the frame: the layer's control site creates the test control by class,
// activates it in place inside the parent window (the control reads its language from the parent's text),
// sizes it in HIMETRIC and ends it window first; every failing step leaves neither window nor control.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/com/atl.h"
#include "platform/text/codec.h"
#include "platform/ui/olecontrol.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

using korvel::com::CComPtr;

namespace {

// The module's default script: the test control starts with its "Control." entries.
CComPtr<IUnknown> ControlDefaults() {
  CComPtr<IUnknown> defaults;
  EXPECT_EQ(CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&defaults)),
            S_OK);
  fdt_test::RaiseEvent(defaults, u"Reset", u"");
  return defaults;
}

// A top-level window whose text is the language the control reads.
struct Parent {
  CWnd window;
  explicit Parent(const std::u16string& text) {
    EXPECT_TRUE(window.Create(nullptr, text.c_str(), WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0));
    window.ShowWindow(SW_SHOW);
  }
  int Children() const { return static_cast<int>(window.GetWidget()->findChildren<QWidget*>().size()); }
};

TEST(ControlSite, HimetricAtNinetySixPixelsPerInchRoundsToTheNearestUnit) {
  struct Case {
    LONG pixels, himetric;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 26}, Case{3, 79}, Case{96, 2540}, Case{300, 7938}, Case{-96, -2540}}) {
    EXPECT_EQ(korvel::ui::PixelsToHimetric(c.pixels), c.himetric) << c.pixels;
  }
  for (LONG pixels = -100; pixels <= 4000; ++pixels) {
    ASSERT_EQ(korvel::ui::HimetricToPixels(korvel::ui::PixelsToHimetric(pixels)), pixels);
  }
}

TEST(ControlSite, ActivatesTheControlInPlaceSizesItAndEndsItWindowFirst) {
  CComPtr<IUnknown> defaults = ControlDefaults();
  Parent parent(u"de,Lang\\%s,dll");
  CWnd control;
  ASSERT_TRUE(
      control.CreateControl(CLSID_TestControl, nullptr, WS_VISIBLE, CRect(0, 0, 200, 100), &parent.window, 5000));
  CComPtr<IUnknown> object = control.GetControlUnknown();
  ASSERT_TRUE(object);
  EXPECT_EQ(fdt_test::LogLines(object),
            (std::vector<std::u16string>{u"SetClientSite", u"DoVerb -5", u"Language de,Lang\\%s,dll"}));
  // The control's own window, a child of the parent under the id, named by the CWnd.
  const HWND window = control.m_hWnd;
  ASSERT_TRUE(IsWindow(window));
  ASSERT_NE(parent.window.GetDlgItem(5000), nullptr);
  EXPECT_EQ(parent.window.GetDlgItem(5000)->m_hWnd, window);
  EXPECT_TRUE(control.IsWindowVisible());
  CRect area;
  control.GetClientRect(&area);
  EXPECT_EQ(area.Width(), 200);
  EXPECT_EQ(area.Height(), 100);

  // The size reaches the control in HIMETRIC, and the control's window follows it.
  fdt_test::ClearLog(object);
  EXPECT_EQ(korvel::ui::SetControlExtent(object, 300, 150), S_OK);
  EXPECT_EQ(fdt_test::LogLines(object), (std::vector<std::u16string>{u"SetExtent 1 7938 3969", u"Update"}));
  control.GetClientRect(&area);
  EXPECT_EQ(area.Width(), 300);
  EXPECT_EQ(area.Height(), 150);
  EXPECT_EQ(korvel::ui::SetControlExtent(defaults, 1, 1), E_NOINTERFACE);

  // The control's window goes first, then the control closes and lets the site go.
  fdt_test::ClearLog(object);
  EXPECT_TRUE(control.DestroyWindow());
  EXPECT_EQ(fdt_test::LogLines(object),
            (std::vector<std::u16string>{u"InPlaceDeactivate", u"Close 1", u"SetClientSite null"}));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(control.m_hWnd, nullptr);
  EXPECT_EQ(control.GetControlUnknown(), nullptr);
  EXPECT_EQ(parent.Children(), 0);
  fdt_test::ClearLog(defaults);
  object.Release();
  EXPECT_EQ(fdt_test::Log(defaults), u"Control released\n");
}

TEST(ControlSite, TheLanguageIsAtMostNinetyNineCharactersOfTheParentsTextAndTheDestructorEndsTheControl) {
  CComPtr<IUnknown> defaults = ControlDefaults();
  const std::u16string language(120, u'x');
  Parent parent(language);
  CComPtr<IUnknown> object;
  {
    CWnd control;
    ASSERT_TRUE(control.CreateControl(CLSID_TestControl, u"Named", 0, CRect(5, 5, 50, 50), &parent.window, 5000));
    object = control.GetControlUnknown();
    EXPECT_FALSE(control.IsWindowVisible());  // no WS_VISIBLE
    EXPECT_EQ(control.GetWindowText(), u"Named");
    EXPECT_EQ(fdt_test::LogLines(object)[2], u"Language " + language.substr(0, 99));
    fdt_test::ClearLog(object);
  }
  EXPECT_EQ(fdt_test::LogLines(object),
            (std::vector<std::u16string>{u"InPlaceDeactivate", u"Close 1", u"SetClientSite null"}));
  EXPECT_EQ(parent.Children(), 0);
}

TEST(ControlSite, EveryRefusedStepLeavesNeitherWindowNorControl) {
  struct Case {
    const char16_t* word;
    LONG answer;
  };
  const Case cases[] = {
      {u"NoOleObject", 1}, {u"SetClientSite", -1}, {u"DoVerb", -1}, {u"NoWindow", 1}, {u"NoInPlaceObject", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(c.word));
    CComPtr<IUnknown> defaults = ControlDefaults();
    fdt_test::SetAnswer(defaults, std::u16string(u"Control.") + c.word, c.answer);
    Parent parent(u"en,,");
    CWnd control;
    EXPECT_FALSE(
        control.CreateControl(CLSID_TestControl, nullptr, WS_VISIBLE, CRect(0, 0, 20, 20), &parent.window, 5000));
    EXPECT_EQ(control.m_hWnd, nullptr);
    EXPECT_EQ(control.GetControlUnknown(), nullptr);
    EXPECT_EQ(parent.Children(), 0);
    EXPECT_EQ(fdt_test::Log(defaults), u"Control released\n");
  }
  // A class nobody registered, and no parent.
  Parent parent(u"en,,");
  CWnd control;
  EXPECT_FALSE(
      control.CreateControl(fdt_test::TestGuid(0x7F), nullptr, WS_VISIBLE, CRect(0, 0, 20, 20), &parent.window, 5000));
  EXPECT_FALSE(control.CreateControl(CLSID_TestControl, nullptr, WS_VISIBLE, CRect(0, 0, 20, 20), nullptr, 5000));
  EXPECT_EQ(parent.Children(), 0);
}

}  // namespace
