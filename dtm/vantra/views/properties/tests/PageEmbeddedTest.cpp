// The properties view's pages whose body is a wizard page (rotor position, speed sensor, mode of operation,
// enable, set value, current limit, speed ramp, minimal speed, offset) in the module's table: the panel laid out inside
// its page, its commit when the page is left, the inputs it reserves, the topic that goes with the motor type, and the
// view's queued work with the real pages.
#include <gtest/gtest.h>

#include "PropertiesViewRig.h"
#include "dtm/vantra/startup/StartupChoicePages.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupValuePages.h"
#include "dtm/vantra/startup/StartupWizardEnable.h"
#include "dtm/vantra/views/properties/PageEmbedded.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace properties_tests {
namespace {

using korvel::dtm_vantra::CPageBase;
using korvel::dtm_vantra::CPageEmbedded;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

// An EC motor with Hall sensors and an encoder; A1 gives the set value.
const std::string kSensors = kMotorController +
                             "4010/01=1:00\n4010/02=1:01\n4010/03=2:01F4\n4010/04=2:0208\n4010/05=1:00\n"
                             "4020/03=1:00\n4020/04=1:00\n4130/00=4:00000001\n";

class PageEmbeddedTest : public PropertiesViewTest {
 protected:
  CPropertiesManager& MakeRealView(const std::u16string& path) {
    view_ = std::make_unique<CPropertiesManager>(nullptr);
    view_->SelectTopic(path);
    EXPECT_TRUE(view_->AttachDeviceType(&Device()));
    return *view_;
  }
  CPageBase& Page(int id) { return *view_->FindPage(id); }
  CWnd& Panel(int id) { return *Page(id).GetEmbeddedPage(); }
  bool PanelVisible(int id) {
    CWnd* panel = Page(id).GetEmbeddedPage();
    return panel != nullptr && panel->m_hWnd != nullptr && panel->IsWindowVisible();
  }
  bool Registered(std::uint16_t index, std::uint8_t subIndex) {
    CParameterEntry* wanted = view_->GetDictionary().FindEntry(index, subIndex);
    for (CParameterEntry* entry : view_->GetRegisteredEntries()) {
      if (entry == wanted) return true;
    }
    return false;
  }
  CPoint Where(CWnd& parent, CWnd& child) {
    CRect place;
    child.GetWindowRect(&place);
    parent.ScreenToClient(&place);
    return place.TopLeft();
  }
  CParameterReference* A1() { return view_->GetInputsOutputs().GetAnalogInputs().front()->GetParameterReference(); }
};

// Each panel sits at (24, 60) in its page without the wizard's frame, its prompt at the panel's top left,
// and shows the topic from the working dictionary; leaving the page commits what it shows.
TEST_F(PageEmbeddedTest, ThePanelsShowTheirTopicInThePageAndCommitWhenThePageIsLeft) {
  OpenDevice(kSensors);
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"rotorPosition");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    EXPECT_EQ(ShownId(), 1);
    ASSERT_TRUE(PanelVisible(1));
    EXPECT_EQ(Where(Page(1), Panel(1)), CPoint(24, 60));
    EXPECT_FALSE(Panel(1).GetDlgItem(IDC_STARTUP_PICTURE)->IsWindowVisible()) << "no side picture";
    EXPECT_FALSE(Panel(1).GetDlgItem(IDC_STARTUP_GROUP)->IsWindowVisible());
    EXPECT_EQ(Where(Panel(1), *Panel(1).GetDlgItem(IDC_CHOICE_PROMPT)), CPoint(4, 8));
    EXPECT_EQ(Page(1).GetTitle(), u"Detection of Rotor Position");
    Grab(dialog.Window(), "dtm-views", "rotor_position_page");
    Driver(Panel(1)).Select(IDC_CHOICE_TYPE, 1);  // sensorless
    EXPECT_FALSE(Registered(0x4010, 1)) << "nothing registered while the page shows";
    EXPECT_TRUE(Click(u"Motor/Sensors>Speed Sensor"));
    EXPECT_TRUE(Registered(0x4010, 1)) << "committed when left";
    EXPECT_FALSE(PanelVisible(1));
    ASSERT_TRUE(PanelVisible(2));
    EXPECT_EQ(Where(Page(2), Panel(2)), CPoint(24, 60));
    Grab(dialog.Window(), "dtm-views", "speed_sensor_page");
    EXPECT_TRUE(Click(u"Controller>Mode of Operation"));
    EXPECT_TRUE(Registered(0x4010, 2));
    ASSERT_TRUE(PanelVisible(3));
    Driver(Panel(3)).Select(IDC_CHOICE_TYPE, 0);
    EXPECT_EQ(dynamic_cast<korvel::dtm_vantra::CStartupWizardChoicePage&>(Panel(3)).Picture().GetImageId(),
              IDB_LOOP_CURRENT_EC);
    Grab(dialog.Window(), "dtm-views", "mode_of_operation_page");
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// The panel of a page that no longer applies is hidden; a DC motor takes the rotor position topic out of the
// tree and its change is not written.
TEST_F(PageEmbeddedTest, TheRotorPositionGoesWithTheMotorTypeAndItsChangeIsForgotten) {
  OpenDevice(kSensors);
  if (HasFatalFailure()) return;
  CPropertiesManager* view = &MakeRealView(u"rotorPosition");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    ASSERT_TRUE(PanelVisible(1));
    SetEntry(0x4000, 0, 1);
    EXPECT_FALSE(Page(1).IsApplicable());
    EXPECT_FALSE(PanelVisible(1)) << "hidden while its page shows";
    dialog.Click(IDCANCEL);
  });
  view->DoModal();
  view = &MakeRealView(u"rotorPosition");
  script.OnDialog([&](Driver& dialog) {
    Driver(Panel(1)).Select(IDC_CHOICE_TYPE, 1);
    EXPECT_TRUE(Click(u"Motor/Sensors>Motor"));
    ASSERT_TRUE(Registered(0x4010, 1));
    Driver(Page(0)).Select(IDC_MOTOR_TYPE, 1);  // a DC motor
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(Item(u"Motor/Sensors>Detection of Rotor Position"), nullptr);
    EXPECT_FALSE(Registered(0x4010, 1)) << "the sensor's change is forgotten";
    dialog.Click(IDCANCEL);
  });
  view->DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// A full refresh reserves the tacho's input; showing the page releases it before the panel shows it anew.
// (A DC motor: an EC motor's inputs give the tacho up.)
TEST_F(PageEmbeddedTest, TheSpeedSensorReservesTheTachoInputOnAFullRefreshAndReleasesItWhenShown) {
  const std::string dcTacho =
      startup_pages::Without(startup_pages::Without(kSensors, "4010/02=1:01\n"), "4000/00=1:00\n");
  OpenDevice(dcTacho + "4000/00=1:01\n4010/02=1:02\n", true, "analog-inputs-in-4130");
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"motor");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    std::int64_t function = -1;
    ASSERT_TRUE(A1()->GetValue(function));
    EXPECT_EQ(function, 3) << "the tacho on the first input";
    EXPECT_TRUE(A1()->IsFixed()) << "reserved by the full refresh";
    EXPECT_TRUE(Click(u"Motor/Sensors>Speed Sensor"));
    EXPECT_FALSE(A1()->IsFixed()) << "released, then shown";
    EXPECT_TRUE(Panel(2).GetDlgItem(IDC_CHOICE_INPUT)->IsWindowVisible());
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// Typed pulse numbers within the debounce are handled once and the focus comes back to the pulse edit.
TEST_F(PageEmbeddedTest, TypedEncoderPulsesAreHandledOnceWithTheFocusBackInTheEdit) {
  OpenDevice(kSensors);
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"sensorSpeed");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    ASSERT_TRUE(PanelVisible(2));
    CWnd* edit = Page(2).GetRefocusControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetDlgCtrlID(), IDC_ROW_EDIT1);
    Driver panel(Panel(2));
    for (const char16_t* pulses : {u"256", u"512", u"1024"}) panel.Type(IDC_ROW_EDIT1, pulses);
    dialog.Control(IDC_PROPERTIES_TREE)->SetFocus();
    Tick(CPropertiesManager::kEncoderTimer);
    EXPECT_EQ(CWnd::GetFocus(), edit);
    Tick(CPropertiesManager::kEncoderTimer);
    EXPECT_EQ(view.GetRedrawBursts(), 1) << "handled once";
    std::int64_t value = 0;
    ASSERT_TRUE(view.GetDictionary().FindEntry(0x4010, 3)->GetValue(value));
    EXPECT_EQ(value, 1024);
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// A mode chosen on the mode of operation page is applied by the view's queued work, which then re-evaluates the
// tree: current control takes the current limit and the speed ramp out, a speed control puts them back in
// their place; the mode page stays shown throughout, each change one redraw.
TEST_F(PageEmbeddedTest, AModeChosenOnItsPageReEvaluatesTheTree) {
  OpenDevice(kSensors + startup_pages::kValueObjects, true, "analog-inputs-in-4130");
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"modeOfOperation");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    ASSERT_TRUE(PanelVisible(3));
    const std::vector<std::u16string> full = TreeTexts();
    ASSERT_NE(Item(u"Controller>Current Limit"), nullptr) << testing::PrintToString(full);
    ASSERT_NE(Item(u"Controller>Speed Ramp"), nullptr);
    std::vector<std::u16string> currentControl = full;
    std::erase(currentControl, u"Controller>Current Limit");
    std::erase(currentControl, u"Controller>Speed Ramp");
    const struct {
      std::int64_t mode;
      const std::vector<std::u16string>* tree;
    } kCases[] = {{1, &currentControl}, {3, &full}, {1, &currentControl}, {2, &full}};
    int bursts = view.GetRedrawBursts();
    for (const auto& test : kCases) {
      SCOPED_TRACE(test.mode);
      const std::vector<std::u16string> before = TreeTexts();
      Driver(Panel(3)).Select(IDC_CHOICE_TYPE, static_cast<int>(test.mode) - 1);
      EXPECT_EQ(TreeTexts(), before) << "nothing before the timer";
      if (&test == &kCases[0]) {
        EXPECT_FALSE(Registered(0x4020, 2));
      }
      Tick(CPropertiesManager::kUpdateTimer);
      EXPECT_EQ(TreeTexts(), *test.tree);
      EXPECT_TRUE(Registered(0x4020, 2)) << "the mode page applied";
      std::int64_t mode = 0;
      ASSERT_TRUE(view.GetDictionary().FindEntry(0x4020, 2)->GetValue(mode));
      EXPECT_EQ(mode, test.mode);
      EXPECT_EQ(ShownId(), 3);
      EXPECT_TRUE(PanelVisible(3));
      Tick(CPropertiesManager::kUpdateTimer);
      EXPECT_EQ(view.GetRedrawBursts(), ++bursts);
    }
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// A type chosen on the set value page changes the inputs' functions; once the view's queued work has
// re-evaluated the tree the focus is back in the type combo, wherever it went meanwhile.
TEST_F(PageEmbeddedTest, AfterASetValueTypeChangeTheFocusIsBackInTheTypeCombo) {
  OpenDevice(kSensors + startup_pages::kValueObjects, true, "analog-inputs-in-4130");
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"setValue");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    ASSERT_TRUE(PanelVisible(5));
    CWnd* combo = Page(5).GetRefocusControl();
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(Item(u"Controller>Offset"), nullptr) << "A1 gives the set value";
    Driver(Panel(5)).Select(IDC_CHOICE_TYPE, 3);  // a fixed set value: A1 is free again
    std::int64_t function = -1;
    ASSERT_TRUE(A1()->GetValue(function));
    EXPECT_EQ(function, 0);
    dialog.Control(IDC_PROPERTIES_TREE)->SetFocus();
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(Item(u"Controller>Offset"), nullptr) << "no analog set value, no offset";
    EXPECT_EQ(ShownId(), 5);
    EXPECT_EQ(CWnd::GetFocus(), combo);
    EXPECT_EQ(korvel::uitest::FocusedId(), IDC_CHOICE_TYPE);
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(view.GetRedrawBursts(), 1);
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// The value topics' panels sit in their pages as the others; leaving a page commits its source. A page
// refreshed in full reserves its model's input and showing it releases it first; the minimal speed is shown as
// it is. A current limit that no longer applies hides its visible panel.
TEST_F(PageEmbeddedTest, TheValueTopicsEditTheirSourcesThroughTheWizardsPages) {
  OpenDevice(kSensors + startup_pages::kValueObjects, true, "analog-inputs-in-4130");
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"setValue");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    EXPECT_EQ(ShownId(), 5);
    ASSERT_TRUE(PanelVisible(5));
    EXPECT_EQ(Where(Page(5), Panel(5)), CPoint(24, 60));
    EXPECT_EQ(Where(Panel(5), *Panel(5).GetDlgItem(IDC_CHOICE_PROMPT)), CPoint(4, 8));
    auto& setValue = dynamic_cast<korvel::dtm_vantra::CStartupWizardSetValue&>(Panel(5));
    ASSERT_NE(Page(5).GetRefocusControl(), nullptr);
    EXPECT_EQ(Page(5).GetRefocusControl()->GetDlgCtrlID(), IDC_CHOICE_TYPE);
    EXPECT_EQ(setValue.TypeCombo().GetLBText(setValue.TypeCombo().GetCurSel()), u"Analog Set Value")
        << "A1 gives the set value";
    EXPECT_FALSE(A1()->IsFixed()) << "released while shown";
    Grab(dialog.Window(), "dtm-views", "set_value_page");
    Driver(Panel(5)).Select(IDC_CHOICE_TYPE, 3);  // a fixed set value
    Driver(Panel(5)).Type(IDC_ROW_EDIT2, u"1500");
    ASSERT_TRUE(Click(u"Controller>Current Limit"));
    EXPECT_TRUE(Registered(0x4141, 3)) << "committed when left";
    ASSERT_TRUE(PanelVisible(6));
    EXPECT_EQ(Where(Page(6), Panel(6)), CPoint(24, 60));
    Grab(dialog.Window(), "dtm-views", "current_limit_page");
    SetEntry(0x4020, 2, 1);  // current control: no current limit
    EXPECT_FALSE(Page(6).IsApplicable());
    EXPECT_FALSE(PanelVisible(6)) << "hidden while its page shows";
    SetEntry(0x4020, 2, 2);
    EXPECT_TRUE(Page(6).IsApplicable());
    ASSERT_TRUE(Click(u"Controller>Speed Ramp"));
    ASSERT_TRUE(PanelVisible(8));
    Grab(dialog.Window(), "dtm-views", "speed_ramp_page");
    ASSERT_TRUE(Click(u"Controller>Minimal Speed")) << "the panel's title";
    ASSERT_TRUE(PanelVisible(7));
    EXPECT_EQ(Where(Page(7), Panel(7)), CPoint(24, 60));
    Driver(Panel(7)).Type(IDC_ROW_EDIT1, u"150");
    Grab(dialog.Window(), "dtm-views", "minimal_speed_page");
    ASSERT_TRUE(Click(u"Controller>Offset"));
    EXPECT_TRUE(Registered(0x4111, 0));
    std::int64_t minimal = 0;
    ASSERT_TRUE(view.GetDictionary().FindEntry(0x4111, 0)->GetValue(minimal));
    EXPECT_EQ(minimal, 150);
    ASSERT_TRUE(PanelVisible(9));
    Grab(dialog.Window(), "dtm-views", "offset_page");
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// The enable topic is there only while a pin enables the controller; its panel sits in the page as the others
// and leaving it commits the pins' objects.
TEST_F(PageEmbeddedTest, TheEnableTopicNeedsAnEnablingPin) {
  OpenDevice(kSensors);
  if (HasFatalFailure()) return;
  CPropertiesManager* view = &MakeRealView(u"controller");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    EXPECT_EQ(Item(u"Controller>Enable"), nullptr) << testing::PrintToString(TreeTexts());
    dialog.Click(IDCANCEL);
  });
  view->DoModal();
  TearDown();
  SetUp();
  OpenDevice(kSensors + "3103/00=1:01\n3104/00=1:04\n");
  if (HasFatalFailure()) return;
  view = &MakeRealView(u"enable");
  script.OnDialog([&](Driver& dialog) {
    EXPECT_EQ(ShownId(), 4);
    ASSERT_TRUE(PanelVisible(4));
    EXPECT_EQ(Where(Page(4), Panel(4)), CPoint(24, 60));
    EXPECT_EQ(Where(Panel(4), *Panel(4).GetDlgItem(IDC_CHOICE_PROMPT)), CPoint(4, 8));
    EXPECT_FALSE(Panel(4).GetDlgItem(IDC_STARTUP_PICTURE)->IsWindowVisible());
    auto& enable = dynamic_cast<korvel::dtm_vantra::CStartupWizardEnable&>(Panel(4));
    EXPECT_EQ(enable.TypeCombo().GetLBText(enable.TypeCombo().GetCurSel()), u"Enable & Direction");
    Grab(dialog.Window(), "dtm-views", "enable_page");
    ASSERT_TRUE(Click(u"Controller>Set Value"));
    EXPECT_TRUE(Registered(0x4121, 0)) << "committed when left";
    dialog.Click(IDCANCEL);
  });
  view->DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

}  // namespace
}  // namespace properties_tests
