// The properties view over stand-in pages: the topic path, the refusal to open, the call order into a page,
// the tree built, pruned and filled again as the configuration changes, the deferred updates on the view's
// timers, OK through the summary and Cancel with the masks, help, and a page that cannot be made.
#include <gtest/gtest.h>

#include "PropertiesViewRig.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"
#include "dtm/vantra/views/properties/WizardManager.h"

namespace properties_tests {
namespace {

using korvel::dtm_vantra::ParsePropertiesTopic;
using korvel::dtm_vantra::PropertiesTopic;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;
using startup_pages::Without;

const std::vector<std::u16string> kFullTree = {u"Motor/Sensors",
                                               u"Motor/Sensors>Motor",
                                               u"Motor/Sensors>Detection of Rotor Position",
                                               u"Motor/Sensors>Speed Sensor",
                                               u"Controller",
                                               u"Controller>Mode of Operation",
                                               u"Controller>Enable",
                                               u"Controller>Set Value",
                                               u"Controller>Current Limit",
                                               u"Controller>Speed Ramp",
                                               u"Controller>Minimal speed",
                                               u"Controller>Offset",
                                               u"Inputs/Outputs",
                                               u"Inputs/Outputs>Digital Inputs and Outputs",
                                               u"Inputs/Outputs>Analog Inputs",
                                               u"Inputs/Outputs>Analog Outputs"};

TEST(PropertiesTopic, KeysSelectTheTopicTheGroupAndTheRow) {
  const struct {
    std::u16string path;
    PropertiesTopic topic;
  } cases[] = {
      {u"", {0, false, -1}},
      {u"motorSensors", {0, true, -1}},
      {u"  MOTORsensors\t", {0, true, -1}},
      {u"controller", {3, true, -1}},
      {u"controller:setValue", {5, false, -1}},
      {u"controller/setValue", {5, false, -1}},
      {u"controller\r\nsetValue", {5, false, -1}},
      {u"io", {10, true, -1}},
      {u"io:digitalIo:D2", {10, false, 1}},
      {u"digitalIo:stop", {10, false, 4}},
      {u"stop:digitalIo", {10, false, -1}},
      {u"analogInputs/A2", {11, false, 1}},
      {u"pgain", {11, false, -1}},
      {u"IxRGain", {11, false, -1}},
      {u"analogOutputs:AO2", {12, false, 1}},
      {u"digitalIo:P3", {10, false, 4}},
      {u"currentLimit", {6, false, -1}},
      {u"speedRamp:offset", {9, false, -1}},
      // Nothing known: no topic beyond the start's, never a row out of the tables.
      {u"unknown", {0, false, -1}},
      {u"::/\r\n", {0, false, -1}},
      {u"io::", {10, true, -1}},
      {u"motor sensors", {0, false, -1}},
      {std::u16string(u"en\0able", 7), {0, false, -1}},
      {std::u16string(100000, u'x') + u":enable", {4, false, -1}},
      {u"\u00c9nable:D9", {0, false, -1}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.path.begin(), test.path.begin() + std::min<std::size_t>(test.path.size(), 40)));
    EXPECT_EQ(ParsePropertiesTopic(test.path), test.topic);
  }
}

// Unreachable or enabled: the view says why and ends with Cancel before it touches the controller.
TEST_F(PropertiesViewTest, ItRefusesToOpenWhileTheControllerIsUnreachableOrEnabled) {
  const struct {
    const char* name;
    bool bind;
    std::string objects;
    std::u16string message;
  } cases[] = {
      {"unreachable", false, kController, u"Controller is not connected."},
      {"enabled", true, Without(kController, "2001/00=2:0037\n") + "2001/00=2:0237\n",
       u"Controller is not in disable state."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    OpenDevice(test.objects, test.bind);
    if (HasFatalFailure()) return;
    CPropertiesManager& view = MakeView();
    RecordWrites();
    calls_.clear();
    UiScript script;
    script.OnMessageBox(IDOK, test.message);
    EXPECT_EQ(view.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Pending(), 0U);
    EXPECT_TRUE(Writes().empty()) << "neither mask nor controlword written";
    EXPECT_TRUE(calls_.empty()) << "no page made";
    EXPECT_FALSE(Device().IsModalToolOpen()) << "the update loop is the device's again";
    if (test.bind) {
      EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
      EXPECT_EQ(Controller(0x4131, 0, 1), 0x3E);
    }
    TearDown();
  }
}

// The protocol one page sees from the view's opening to its close, and what the base does itself: the tree
// shows the page's title, the page lies over the content area and its controls come right before OK.
TEST_F(PropertiesViewTest, APageIsCreatedPlacedAskedShownLeftAppliedHiddenAndDestroyed) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView();
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    EXPECT_EQ(TreeTexts(), kFullTree);
    EXPECT_EQ(Selected(), u"Motor") << "an empty path shows the motor page under its group";
    EXPECT_EQ(ShownId(), 0);
    ASSERT_TRUE(Click(u"Controller>Mode of Operation"));
    EXPECT_EQ(ShownId(), 3);
    auto* page = view.FindPage(3);
    CRect area, placed;
    dialog.Control(IDC_PROPERTIES_AREA)->GetWindowRect(&area);
    page->GetWindowRect(&placed);
    EXPECT_EQ(placed, area);
    EXPECT_EQ(Driver(*page).Text(IDC_STARTUP_TITLE), u"Mode of Operation");
    // Tab from the page's last control goes on to OK.
    page->GetDlgItem(property_pages::kStandInEdit)->SetFocus();
    korvel::uitest::PressKey(VK_TAB);
    EXPECT_EQ(korvel::uitest::FocusedId(), IDOK);
    dialog.Click(IDOK);
  });
  EXPECT_EQ(view.DoModal(), IDOK) << "nothing registered: closed without a message";
  EXPECT_EQ(CallsOf(3), (std::vector<std::string>{"Create", "Place", "Refresh", "IsApplicable", "Show", "CanLeave",
                                                  "Apply", "Hide", "Destroy"}));
  EXPECT_EQ(CallsOf(4),
            (std::vector<std::string>{"Create", "IsAvailable", "Place", "Refresh", "IsApplicable", "Destroy"}))
      << "only the pages that may be missing are asked whether they are available";
  EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"Create", "Place", "Refresh", "IsApplicable", "Show", "CanLeave",
                                                  "Hide", "Destroy"}));
}

// An I/O grid's reports reach its page, the function change after the loop ran (it is posted) and the row
// selection at once with the page's answer; the view around the page stays as it was: the same page shown and
// Enter still pressing OK.
TEST_F(PropertiesViewTest, AGridsReportsReachItsPageAndLeaveTheViewAsItWas) {
  OpenDevice();
  if (HasFatalFailure()) return;
  StandInTable::Script(10).rowSelectedAnswer = 1;
  CPropertiesManager& view = MakeView(u"digitalIo");
  UiScript script;
  script.OnDialog([&](Driver&) {
    ASSERT_EQ(ShownId(), 10);
    auto* page = StandInTable::Page(view, 10);
    ASSERT_NE(page, nullptr);
    const DWORD pageDefault = page->GetDefID();
    calls_.clear();
    page->GridPostsFunctionChanged(2, 0x4122);
    EXPECT_TRUE(CallsOf(10).empty()) << "posted: handled when the loop runs";
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return !CallsOf(10).empty(); }));
    EXPECT_EQ(page->GridSendsRowSelected(3), 1) << "the page's answer goes back to the grid";
    EXPECT_EQ(CallsOf(10), (std::vector<std::string>{"FunctionChanged 2 16674", "RowSelected 3"}));
    EXPECT_EQ(page->GetDefID(), pageDefault) << "never taken for the page's default button";
    EXPECT_EQ(LOWORD(view.GetDefID()), IDOK);
    EXPECT_EQ(ShownId(), 10);
    EXPECT_EQ(Selected(), u"Digital Inputs and Outputs");
    page->GetDlgItem(property_pages::kStandInEdit)->SetFocus();
    korvel::uitest::PressKey(VK_RETURN);
  });
  EXPECT_EQ(view.DoModal(), IDOK) << "Enter on the page pressed the view's OK";
  EXPECT_EQ(CallsOf(10), (std::vector<std::string>{"FunctionChanged 2 16674", "RowSelected 3", "CanLeave", "Apply",
                                                   "Hide", "Destroy"}));
}

// Each topic's page on screen for review, with the context help of every page answered by the device type's
// help sink on F1 and on the Help button.
TEST_F(PropertiesViewTest, EveryPagesHelpReachesTheDeviceTypesSink) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView(u"", true);
  UiScript script;
  std::vector<std::u16string> expected;
  script.OnDialog([&](Driver& dialog) {
    for (const std::u16string& line : kFullTree) {
      if (line.find(u'>') == std::u16string::npos) continue;
      ASSERT_TRUE(Click(line) || Selected() == line.substr(line.find(u'>') + 1))
          << std::string(line.begin(), line.end());
      auto* page = view.GetShownPage();
      ASSERT_NE(page, nullptr);
      const int id = page->GetPageId();
      const DWORD help = 0x30010000u | static_cast<DWORD>(id == 0 ? 5 : 100 + id) << 8;
      project_.ClearCalls();
      CWnd* control = page->GetDlgItem(id == 0 ? IDC_MOTOR_MAX_SPEED : property_pages::kStandInEdit);
      ASSERT_NE(control, nullptr);
      control->SetFocus();
      korvel::uitest::PressKey(VK_F1);
      dialog.Click(IDC_PROPERTIES_HELP);
      const auto shown = project_.Calls(u"ShowHelp ");
      ASSERT_EQ(shown.size(), 2U) << id;
      for (const auto& call : shown) {
        EXPECT_EQ(call.substr(0, call.find(u' ', 9)), u"ShowHelp " + korvel::text::Utf8ToUtf16(std::to_string(help)))
            << id;
      }
      Grab(dialog.Window(), "dtm-views", "properties_page_" + std::to_string(id));
    }
    dialog.Click(IDCANCEL);
  });
  EXPECT_EQ(view.DoModal(), IDCANCEL);
}

// Pages that are not available stay out of the tree (the I/O group goes with its last page); a path to a
// topic that is not there shows nothing.
TEST_F(PropertiesViewTest, UnavailablePagesAndGroupsAreLeftOut) {
  OpenDevice();
  if (HasFatalFailure()) return;
  StandInTable::Script(4).available = false;
  StandInTable::Script(10).available = false;
  CPropertiesManager& view = MakeView(u"io");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    auto tree = kFullTree;
    std::erase(tree, u"Controller>Enable");
    std::erase(tree, u"Inputs/Outputs>Digital Inputs and Outputs");
    EXPECT_EQ(TreeTexts(), tree);
    EXPECT_EQ(view.GetShownPage(), nullptr) << "\"io\" without the digital page selects nothing";
    EXPECT_EQ(Selected(), u"");
    dialog.Click(IDCANCEL);
  });
  view.DoModal();

  StandInTable::ResetScripts();
  for (int id : {10, 11, 12}) StandInTable::Script(id).available = false;
  CPropertiesManager& second = MakeView(u"motorSensors");
  UiScript again;
  again.OnDialog([&](Driver& dialog) {
    EXPECT_EQ(TreeTexts(), std::vector<std::u16string>(kFullTree.begin(), kFullTree.begin() + 12));
    EXPECT_EQ(Selected(), u"Motor/Sensors") << "the group item itself";
    EXPECT_EQ(ShownId(), 0);
    dialog.Click(IDCANCEL);
  });
  second.DoModal();
}

// Pages that no longer apply leave the tree; a mode change puts them back after their nearest predecessor
// still in the tree, in id order; a page whose chain ends at -1 (the mode of operation) never comes back.
TEST_F(PropertiesViewTest, TopicsLeaveAndComeBackAfterTheirNearestPredecessor) {
  OpenDevice();
  if (HasFatalFailure()) return;
  for (int id : {3, 5, 6}) StandInTable::Script(id).applicable = false;
  CPropertiesManager& view = MakeView(u"controller:offset");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    auto tree = kFullTree;
    for (const auto* gone : {u"Controller>Mode of Operation", u"Controller>Set Value", u"Controller>Current Limit"}) {
      std::erase(tree, gone);
    }
    EXPECT_EQ(TreeTexts(), tree);
    EXPECT_EQ(ShownId(), 9);
    for (int id : {3, 5, 6}) StandInTable::Page(view, id)->script.applicable = true;
    StandInTable::Page(view, 9)->script.applicable = false;
    calls_.clear();
    SetEntry(0x4020, 2, 3);  // the mode of operation changes
    EXPECT_TRUE(CallsOf(6).empty()) << "nothing before the timer";
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(CallsOf(3), (std::vector<std::string>{"Apply"})) << "the mode page applies, out of the tree";
    tree = kFullTree;
    std::erase(tree, u"Controller>Mode of Operation");
    std::erase(tree, u"Controller>Offset");
    EXPECT_EQ(TreeTexts(), tree);
    EXPECT_EQ(view.GetShownPage(), nullptr) << "the shown page left the tree";
    EXPECT_EQ(CallsOf(9), (std::vector<std::string>{"IsApplicable", "Hide", "Removed"}));
    EXPECT_EQ(view.GetRedrawBursts(), 1);
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(view.GetRedrawBursts(), 1) << "redraw resumed once the queue is empty";
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
}

// The motor group's item never asks the shown page and never changes it; a page that may not be left keeps
// the selection.
TEST_F(PropertiesViewTest, TheGroupItemNeverAsksThePageAndARefusalKeepsTheSelection) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView(u"setValue");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    EXPECT_EQ(ShownId(), 5);
    calls_.clear();
    Click(u"Motor/Sensors");
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(ShownId(), 5);
    StandInTable::Page(view, 5)->script.canLeave = false;
    EXPECT_FALSE(Click(u"Controller>Offset"));
    EXPECT_EQ(ShownId(), 5);
    EXPECT_EQ(CallsOf(5), (std::vector<std::string>{"CanLeave"}));
    StandInTable::Page(view, 5)->script.canLeave = true;
    EXPECT_TRUE(Click(u"Controller>Offset"));
    EXPECT_EQ(ShownId(), 9);
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
}

// The arrow keys move the tree's selection, but not while Shift or Ctrl is held.
TEST_F(PropertiesViewTest, KeysWithShiftOrCtrlHeldLeaveTheTreesSelection) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView(u"motor");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    dialog.Control(IDC_PROPERTIES_TREE)->SetFocus();
    for (auto mods : {korvel::uitest::kShift, korvel::uitest::kCtrl}) {
      korvel::uitest::PressKey(VK_DOWN, mods);
      EXPECT_EQ(Selected(), u"Motor") << mods;
    }
    korvel::uitest::PressKey(VK_DOWN);
    EXPECT_EQ(Selected(), u"Detection of Rotor Position");
    EXPECT_EQ(ShownId(), 1);
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
}

// A burst of encoder pulse changes is handled once, on the encoder timer: one pass over the tree, one redraw,
// the focus back in the speed sensor page's edit.
TEST_F(PropertiesViewTest, EncoderChangesWithinTheDebounceAreHandledOnce) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView(u"sensorSpeed");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    dialog.Control(IDC_PROPERTIES_TREE)->SetFocus();
    calls_.clear();
    for (int pulses : {256, 512, 1024}) SetEntry(0x4010, 3, pulses);
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_TRUE(calls_.empty()) << "the update timer waits for the encoder's";
    Tick(CPropertiesManager::kEncoderTimer);
    for (int id : {0, 1, 2, 3, 12}) EXPECT_EQ(CallsOf(id), (std::vector<std::string>{"IsApplicable"})) << id;
    EXPECT_EQ(korvel::uitest::FocusedId(), static_cast<int>(property_pages::kStandInEdit));
    EXPECT_EQ(view.FindPage(2)->GetRefocusControl(), CWnd::GetFocus());
    Tick(CPropertiesManager::kEncoderTimer);
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(CallsOf(2).size(), 1U) << "handled once";
    EXPECT_EQ(view.GetRedrawBursts(), 1);
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
}

// A page whose window cannot be made ends the view with Cancel; the masks zeroed at the start go back.
TEST_F(PropertiesViewTest, APageThatCannotBeMadeEndsTheViewAndTheMasksGoBack) {
  OpenDevice();
  if (HasFatalFailure()) return;
  StandInTable::Script(6).create = false;
  CPropertiesManager& view = MakeView();
  RecordWrites();
  EXPECT_EQ(view.DoModal(), IDCANCEL);
  EXPECT_EQ(CallsOf(6), (std::vector<std::string>{"Create"}));
  EXPECT_TRUE(CallsOf(9).empty()) << "creation stopped at the page";
  EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"Create", "Destroy"}));
  EXPECT_FALSE(Device().IsModalToolOpen());
  using Write = std::pair<std::uint16_t, std::uint8_t>;
  const auto writes = Writes();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), Write{0x4122, 2}), 2) << "zeroed, then restored";
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0x3E);
}

// Cancel writes the saved masks back, but not while the controller's inputs would enable it with the
// configuration it had; the user's Cancel on the warning keeps the view open.
TEST_F(PropertiesViewTest, CancelWaitsForSafeInputsAndRestoresTheMasks) {
  OpenDevice(Without(kController, "3012/00=1:00\n") + "3012/00=1:01\n3103/00=1:01\n");
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView();
  UiScript script;
  script
      .OnDialog([&](Driver& dialog) {
        EXPECT_EQ(Controller(0x4122, 2, 2), 0) << "zeroed while the view is open";
        dialog.Click(IDCANCEL);
        EXPECT_NE(view.GetSafeHwnd(), nullptr) << "still open";
        BYTE off = 0;
        DWORD error = 0;
        ASSERT_TRUE(Device().WriteObjectChecked(0x3012, 0, &off, 1, &error, 0));
        dialog.Click(IDCANCEL);
      })
      .OnMessageBox(IDCANCEL, u"Actual digital inputs states will cause the controller to enable.");
  EXPECT_EQ(view.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0U);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0x3E);
}

// The module's factory runs the view for the device type's properties: the function's empty path opens it
// on the motor page, and it answers whether the user closed it with OK.
TEST_F(PropertiesViewTest, TheDeviceTypeOpensTheViewThroughTheModulesFactory) {
  CDeviceServicesFactory* previous =
      korvel::dtm_vantra::SetDeviceServicesFactory(&korvel::dtm_vantra::ModuleServicesFactory());
  OpenDevice(kMotorController);
  if (!HasFatalFailure()) {
    UiScript script;
    script
        .OnDialog([&](Driver& dialog) {
          EXPECT_EQ(Driver(*dialog.Window().GetDlgItem(IDC_PROPERTIES_TREE)).Window().GetDlgCtrlID(),
                    IDC_PROPERTIES_TREE);
          EXPECT_EQ(dialog.Window().GetWindowText(), u"Properties");
          dialog.Click(IDOK);
        })
        .OnDialog([&](Driver& dialog) { dialog.Click(IDCANCEL); });
    EXPECT_TRUE(Device().ShowPropertiesDialog(CStdStr<WCHAR>(u"motorSensors")));
    EXPECT_FALSE(Device().ShowPropertiesDialog(CStdStr<WCHAR>()));
    EXPECT_EQ(script.Pending(), 0U);
  }
  korvel::dtm_vantra::SetDeviceServicesFactory(previous);
}

}  // namespace
}  // namespace properties_tests
