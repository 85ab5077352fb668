// The device's own startup wizard on the running frame: the user opens DtmVantra's "Startup Wizard" from the
// device item's wizard entry (function 201) while the simulated controller is online through Saldrow. The
// wizard comes up modal over the main window with its safety instructions; the user confirms them, leaves the
// introduction (the controller's input functions are switched off from here on), changes the motor type,
// types the motor and system data and presses Finish. A client of the simulator's pipe of its own, behind the
// frame's back, then reads what the controller holds: the typed values and the input function masks computed
// from the controller's input configuration. The next start runs the simulator again on the same file: the
// values were stored. A second run cancelled after the introduction writes nothing it was given and leaves
// both masks as they were.
#include "DeviceWizardRoad.h"
#include "testing/frame_app/FrameRoad.h"

#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "dtm/vantra/startup/StartupResources.h"
#include "fdt/items/ItemCommands.h"
#include "fdt/items/NetworkDtmItem.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/views.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::FrameAppDriver;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

using namespace device_wizard_road;

// The device's properties view (function 10) and its topic tree, as the device DTM numbers them.
constexpr LONG kPropertiesView = 10;
constexpr int kPropertiesTree = 608;

// The motor type, nominal current, maximum speed, thermal time constant and speed constant.
const std::vector<std::string> kTypedObjects = {"read", "0x4000/0", "0x4001/1", "0x4001/4", "0x4001/5", "0x4001/8"};
// The digital and the analog input function mask.
const std::vector<std::string> kMasks = {"read", "0x4122/2", "0x4131/0"};

// What the user types, in the units the pages show (the description's units are the controller's).
const std::vector<std::string> kTyped = {"0x4000 0x00 0x00000001",   // a DC motor
                                         "0x4001 0x01 0x000006D6",   // 1750 mA
                                         "0x4001 0x04 0x00002134",   // 8500 rpm
                                         "0x4001 0x05 0x0000001B",   // 27 s
                                         "0x4001 0x08 0x00000159"};  // 345 rpm/V
// The input functions the road gives the controller: the analog inputs' function 2, bit 0x01 of the analog
// mask (the shipped simulator has none). The digital mask follows the simulated controller's pins: DI1
// enables (0x01), DI2 sets the direction (0x08) and DI6 enables counter-clockwise (0x04).
const std::vector<std::string> kConfiguration = {"write", "0x3040/0=2:1"};
const std::vector<std::string> kComputedMasks = {"0x4122 0x02 0x0000000D", "0x4131 0x00 0x00000001"};

class DeviceWizardRoad : public FrameRoad {
 protected:
  // The device item's wizard entry of `functionId`; null when the item shows none.
  static CNetworkDtmItemWizard* WizardEntry(CMainFrame& frame, LONG functionId) {
    CProject* project = frame.GetFramework().GetProjects()->GetProject();
    auto* device = project ? dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem()) : nullptr;
    if (device == nullptr || device->GetWizardTree() == nullptr) return nullptr;
    std::vector<CItemNode*> wizards;
    device->GetWizardTree()->CollectItems(&wizards);
    for (CItemNode* node : wizards) {
      auto* wizard = dynamic_cast<CNetworkDtmItemWizard*>(node);
      if (wizard != nullptr && wizard->GetFunctionId() == functionId) return wizard;
    }
    return nullptr;
  }
  static bool Enabled(Driver& sheet, int id) {
    CWnd* button = sheet.Window().GetDlgItem(id);
    return button != nullptr && button->IsWindowEnabled() && button->IsWindowVisible();
  }
  static void Press(Driver& sheet, int id) {
    ASSERT_TRUE(WaitFor([&] { return Enabled(sheet, id); })) << "button " << id;
    sheet.Click(id);
  }
  static Driver Page(Driver& sheet) {
    CPropertyPage* page = static_cast<CPropertySheet&>(sheet.Window()).GetActivePage();
    EXPECT_NE(page, nullptr);
    return Driver(*page);
  }
  // The set value page: the one whose source types begin with the analog set value.
  static bool IsSetValuePage(Driver page) {
    auto* types = dynamic_cast<CComboBox*>(page.Window().GetDlgItem(IDC_CHOICE_TYPE));
    return types != nullptr && types->FindStringExact(-1, u"Analog Set Value") == 0;
  }
  // The shown panel of the properties view whose type combo offers `type`: the parent of that tab stop.
  static CWnd* ShownPanelWith(CWnd& view, const std::u16string& type) {
    CWnd* first = view.GetNextDlgTabItem(nullptr);
    CWnd* stop = first;
    for (int steps = 0; stop != nullptr && steps < 64; ++steps) {
      auto* combo = dynamic_cast<CComboBox*>(stop);
      if (stop->GetDlgCtrlID() == IDC_CHOICE_TYPE && combo != nullptr && combo->FindStringExact(-1, type.c_str()) >= 0)
        return stop->GetParent();
      stop = view.GetNextDlgTabItem(stop);
      if (stop == first) break;
    }
    return nullptr;
  }
  // The frame started and online with the controller adjusted; null (with a failure) otherwise.
  CMainFrame* StartOnline(FrameAppDriver& driver) {
    WriteSettings(driver);
    if (!driver.Start() || driver.MainFrame() == nullptr) {
      ADD_FAILURE() << "the frame did not start";
      return nullptr;
    }
    CMainFrame* frame = driver.MainFrame();
    EXPECT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
    EXPECT_TRUE(WaitForAdjustment(*frame));
    return frame;
  }
  // From the motor type page to the set value page: a DC motor with an encoder (the controller's DC tacho would
  // hold the analog inputs' one function object); the motor data, the mode and the enable inputs as they are.
  static void ToTheSetValuePage(Driver& wizard) {
    constexpr UINT kSpeedSensorPage = 517;
    Page(wizard).Click(kMotorTypeDc);
    for (int n = 0; n < 8 && !IsSetValuePage(Page(wizard)); ++n) {
      if (static_cast<CPropertyPage&>(Page(wizard).Window()).GetTemplateId() == kSpeedSensorPage)
        Page(wizard).Select(IDC_CHOICE_TYPE, u"Digital incremental encoder");
      Press(wizard, ID_WIZNEXT);
    }
  }
  // The safety instructions confirmed and the introduction left: the controller's inputs are off now.
  static void PassSafetyAndIntroduction(Driver& wizard, const std::string& picture) {
    Driver safety = Page(wizard);
    EXPECT_FALSE(Enabled(wizard, ID_WIZNEXT)) << "Next waits for the confirmation";
    safety.Check(kSafetyConfirm, true);
    EXPECT_TRUE(Grab(wizard.Window(), picture + "_1_safety_instructions"));
    Press(wizard, ID_WIZNEXT);
    EXPECT_TRUE(Grab(wizard.Window(), picture + "_2_introduction"));
    Press(wizard, ID_WIZNEXT);
  }
};

TEST_F(DeviceWizardRoad, TheWizardWritesWhatWasTypedAndStoresItACancelledRunChangesNothing) {
  korvel::uitest::UiScript script;
  FrameAppDriver driver;
  WriteSettings(driver);
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
  ASSERT_TRUE(WaitForAdjustment(*frame));
  ASSERT_EQ(ChildProcesses().size(), 1u) << "the named-pipe driver started the simulator";

  // The controller as shipped, with the road's analog input function.
  ASSERT_EQ(PipeReader(kConfiguration), std::vector<std::string>{"0x3040 0x00 ok"});
  ASSERT_EQ(PipeReader(kMasks), (std::vector<std::string>{"0x4122 0x02 0x00000003", "0x4131 0x00 0x0000003E"}));
  const std::vector<std::string> shipped = PipeReader(kTypedObjects);
  ASSERT_EQ(shipped.size(), kTyped.size());
  for (std::size_t i = 0; i < kTyped.size(); ++i) ASSERT_NE(shipped[i], kTyped[i]) << "the road changes each";

  CNetworkDtmItemWizard* entry = WizardEntry(*frame, kStartupWizard);
  ASSERT_NE(entry, nullptr) << "the device item's wizard entry";
  ASSERT_TRUE(entry->IsEnabled());
  bool shown = false;
  script.OnDialog([&](Driver& wizard) {
    shown = true;
    EXPECT_TRUE(wizard.Window().IsWindowVisible());
    ASSERT_NE(wizard.Window().GetWidget(), nullptr);
    EXPECT_TRUE(wizard.Window().GetWidget()->isModal()) << "modal over the main window";
    PassSafetyAndIntroduction(wizard, "finished");
    EXPECT_EQ(PipeReader(kMasks), (std::vector<std::string>{"0x4122 0x02 0x00000000", "0x4131 0x00 0x00000000"}))
        << "the input functions are off while the wizard runs";
    Page(wizard).Click(kMotorTypeDc);
    EXPECT_TRUE(Grab(wizard.Window(), "finished_3_motor_type"));
    Press(wizard, ID_WIZNEXT);
    Driver motor = Page(wizard);
    motor.Type(kRowEdit1, u"345");  // speed constant
    motor.Type(kRowEdit2, u"27");   // thermal time constant
    EXPECT_TRUE(Grab(wizard.Window(), "finished_4_motor_data"));
    Press(wizard, ID_WIZNEXT);
    Driver system = Page(wizard);
    system.Type(kRowEdit1, u"8500");  // maximum permissible speed
    system.Type(kRowEdit2, u"1750");  // nominal current
    EXPECT_TRUE(Grab(wizard.Window(), "finished_5_system_data"));
    Press(wizard, ID_WIZNEXT);
    // No rotor position for a DC motor. The encoder as speed sensor: the controller's DC tacho would take the
    // analog inputs' one function object from the current limit. The mode of operation as the controller has it.
    Page(wizard).Select(IDC_CHOICE_TYPE, u"Digital incremental encoder");
    EXPECT_TRUE(Grab(wizard.Window(), "finished_5b_speed_sensor"));
    Press(wizard, ID_WIZNEXT);
    EXPECT_TRUE(Grab(wizard.Window(), "finished_5c_mode_of_operation"));
    Press(wizard, ID_WIZNEXT);
    // The enable inputs, where the set value, the ramp and the offset come from, and the minimal speed, as the
    // controller has them; the current limit from the analog inputs again (the tacho's release on the speed
    // sensor page freed their one function object).
    for (const char* page : kValuePages) {
      if (std::string(page) == "current_limit") Page(wizard).Select(IDC_CHOICE_TYPE, u"Analog Current Limit");
      EXPECT_TRUE(Grab(wizard.Window(), std::string("finished_5d_") + page));
      Press(wizard, ID_WIZNEXT);
    }
    // The function lists, and the polarity and comparator pages the controller's pin functions ask for, left
    // as they are, up to the summary.
    for (int page = 0; page < kPagesAfterTheMode && !IsSummary(Page(wizard)); ++page) Press(wizard, ID_WIZNEXT);
    Driver summary = Page(wizard);
    summary.Check(kShowWizardAtStart, false);
    summary.Check(kOpenRegulationTuning, false);
    EXPECT_TRUE(Grab(wizard.Window(), "finished_6_summary"));
    EXPECT_EQ(PipeReader(kTypedObjects), shipped) << "nothing is written before Finish";
    Press(wizard, ID_WIZFINISH);
  });
  EXPECT_EQ(entry->Execute(), 1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(script.Boxes().empty()) << "no message on the way";
  EXPECT_EQ(PipeReader(kTypedObjects), kTyped);
  EXPECT_EQ(PipeReader(kMasks), kComputedMasks);

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  ASSERT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000)) << "the simulator ended";

  // The next start runs the simulator on the same file: the values were stored.
  FrameAppDriver again(driver.Home());
  ASSERT_TRUE(again.Start());
  CMainFrame* second = again.MainFrame();
  ASSERT_TRUE(WaitFor([&] { return second->IsConnected(); }, kSlowStepMs));
  ASSERT_TRUE(WaitForAdjustment(*second));
  ASSERT_EQ(ChildProcesses().size(), 1u) << "a new simulator";
  EXPECT_EQ(PipeReader(kTypedObjects), kTyped);
  EXPECT_EQ(PipeReader(kMasks), kComputedMasks);

  // A run cancelled after the introduction: the speed constant typed is not written, the masks come back as
  // the controller had them (the digital one set aside by the pipe's client, so that a restore shows).
  const std::vector<std::string> before = {"0x4122 0x02 0x00000003", kComputedMasks[1]};
  ASSERT_EQ(PipeReader({"write", "0x4122/2=3:2"}), std::vector<std::string>{"0x4122 0x02 ok"});
  ASSERT_EQ(PipeReader(kMasks), before);
  entry = WizardEntry(*second, kStartupWizard);
  ASSERT_NE(entry, nullptr);
  script.OnDialog([&](Driver& wizard) {
    PassSafetyAndIntroduction(wizard, "cancelled");
    EXPECT_EQ(PipeReader(kMasks), (std::vector<std::string>{"0x4122 0x02 0x00000000", "0x4131 0x00 0x00000000"}))
        << "zeroed again";
    Press(wizard, ID_WIZNEXT);  // the motor type kept
    Page(wizard).Type(kRowEdit1, u"999");
    EXPECT_TRUE(Grab(wizard.Window(), "cancelled_4_motor_data"));
    wizard.Click(IDCANCEL);
  });
  entry->Execute();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(script.Boxes().empty());
  EXPECT_EQ(PipeReader(kMasks), before) << "restored";
  EXPECT_EQ(PipeReader(kTypedObjects), kTyped) << "nothing written";

  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

// The set value from analog input A1 with a two-point scaling, a fixed current limit, a fixed ramp and a minimal
// speed: the user picks "Analog Set Value", keeps A1 and types the two points, then types the fixed values on
// the pages that follow; on Finish the controller holds the points, the gain and offset of the line through
// them, A1's function and the fixed values. The shipped controller runs closed-loop speed control, so the
// scaling is 0x4141's. The properties view then shows the current limit just written on its topic, and a
// change there made with OK reaches the controller.
TEST_F(DeviceWizardRoad, AnAnalogSetValueOnA1AndFixedLimitRampAndMinimalSpeedAreWrittenAndTheViewEditsTheLimit) {
  korvel::uitest::UiScript script;
  FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  if (HasFatalFailure()) return;

  const std::vector<std::string> objects = {"read",     "0x4141/1", "0x4141/2", "0x4141/5", "0x4141/6", "0x4141/7",
                                            "0x4141/8", "0x3040/0", "0x4140/3", "0x4110/1", "0x4110/2", "0x4111/0"};
  ASSERT_EQ(PipeReader({"read", "0x4020/2", "0x3040/0"}),
            (std::vector<std::string>{"0x4020 0x02 0x00000002", "0x3040 0x00 0x00000000"}))
      << "closed-loop speed control, no analog input with a function";
  // The points as typed: millivolts of the input, rpm of the speed.
  const double x1 = 500, y1 = 1500, x2 = 5500, y2 = 11500;
  // The line through them, in the controller's steps (whole numbers: the gain has no unit, the offset's unit
  // counts whole rpm).
  const double gain = std::floor((y2 - y1) / (x2 - x1) + 0.5);
  const double offset = std::floor(y1 - x1 * gain + 0.5);
  // The fixed values as typed, in the units the pages show and the controller counts (mA, rpm/s, rpm).
  const int limit = 1200, acceleration = 3000, deceleration = 2000, minimal = 40;
  const auto line = [](const char* object, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%s 0x%08X", object, static_cast<unsigned>(static_cast<long>(value)));
    return std::string(text);
  };
  const std::vector<std::string> expected = {line("0x4141 0x01", gain),
                                             line("0x4141 0x02", offset),
                                             line("0x4141 0x05", x1),
                                             line("0x4141 0x06", y1),
                                             line("0x4141 0x07", x2),
                                             line("0x4141 0x08", y2),
                                             line("0x3040 0x00", 1),
                                             line("0x4140 0x03", limit),
                                             line("0x4110 0x01", acceleration),
                                             line("0x4110 0x02", deceleration),
                                             line("0x4111 0x00", minimal)};
  const std::vector<std::string> before = PipeReader(objects);
  ASSERT_EQ(before.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NE(before[i], expected[i]) << "the road changes each";

  CNetworkDtmItemWizard* entry = WizardEntry(*frame, kStartupWizard);
  ASSERT_NE(entry, nullptr);
  bool reached = false;
  std::vector<std::u16string> titles;
  script.OnDialog([&](Driver& wizard) {
    PassSafetyAndIntroduction(wizard, "set_value");
    ToTheSetValuePage(wizard);
    Driver page = Page(wizard);
    ASSERT_TRUE(IsSetValuePage(page));
    page.Select(IDC_CHOICE_TYPE, u"Analog Set Value");
    ASSERT_TRUE(page.Window().GetDlgItem(IDC_VALUE_STATE)->IsWindowVisible()) << "the analog input's combo";
    EXPECT_EQ(page.Text(IDC_VALUE_STATE), u"A1");
    EXPECT_EQ(page.Text(IDC_ROW_LABEL2), u"Speed at");
    page.Type(IDC_ROW_EDIT1, u"500");
    page.Type(IDC_ROW_EDIT2, u"1500");
    page.Type(IDC_ROW_EDIT3, u"5500");
    page.Type(IDC_ROW_EDIT4, u"11500");
    EXPECT_TRUE(Grab(wizard.Window(), "set_value_analog_two_points"));
    Press(wizard, ID_WIZNEXT);
    reached = &Page(wizard).Window() != &page.Window();
    // The pages up to the summary, each known by its title.
    for (int n = 0; n < kPagesAfterTheMode + 6 && !IsSummary(Page(wizard)); ++n) {
      Driver next = Page(wizard);
      const std::u16string title = next.Text(IDC_STARTUP_TITLE);
      titles.push_back(title);
      if (title == u"Current Limit") {
        next.Select(IDC_CHOICE_TYPE, u"Fixed Current Limit");
        next.Type(IDC_ROW_EDIT2, std::u16string(u"1200"));
        EXPECT_TRUE(Grab(wizard.Window(), "set_value_fixed_current_limit"));
      } else if (title == u"Speed Ramp") {
        next.Select(IDC_CHOICE_TYPE, u"Fixed Ramp");
        next.Type(IDC_ROW_EDIT2, u"3000");
        EXPECT_EQ(next.Text(IDC_ROW_EDIT4).substr(0, 4), u"3000") << "the deceleration follows the acceleration";
        next.Type(IDC_ROW_EDIT4, u"2000");
        EXPECT_EQ(next.Text(IDC_ROW_EDIT2).substr(0, 4), u"3000") << "and not the other way";
        EXPECT_TRUE(Grab(wizard.Window(), "set_value_fixed_ramp"));
      } else if (title == u"Minimal Speed") {
        next.Type(IDC_ROW_EDIT1, u"40");
        EXPECT_TRUE(Grab(wizard.Window(), "set_value_minimal_speed"));
      }
      Press(wizard, ID_WIZNEXT);
    }
    ASSERT_TRUE(IsSummary(Page(wizard)));
    Driver summary = Page(wizard);
    summary.Check(kShowWizardAtStart, false);
    summary.Check(kOpenRegulationTuning, false);
    EXPECT_EQ(PipeReader(objects), before) << "nothing is written before Finish";
    Press(wizard, ID_WIZFINISH);
  });
  EXPECT_EQ(entry->Execute(), 1);
  EXPECT_TRUE(reached) << "Next left the set value page";
  for (const char16_t* title : {u"Current Limit", u"Speed Ramp", u"Minimal Speed"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << "a page titled so was shown";
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(script.Boxes().empty()) << "no scaling to confirm";
  EXPECT_EQ(PipeReader(objects), expected);
  // A1 is member 0 of the analog input functionalities, four bits wide: the set value (1).
  const std::vector<std::string> functionalities = PipeReader({"read", "0x4130/0"});
  ASSERT_EQ(functionalities.size(), 1u);
  EXPECT_EQ(std::stoul(functionalities[0].substr(12), nullptr, 16) & 0xFu, 1u) << functionalities[0];

  // The properties view on the device item's command (the tools window has no entry for it): each topic's page
  // is grabbed, the current limit topic shows the fixed value written, its change is written with OK.
  auto* device =
      dynamic_cast<CNetworkDtmItem*>(frame->GetFramework().GetProjects()->GetProject()->GetActiveDeviceItem());
  ASSERT_NE(device, nullptr);
  CNetworkDtmItemCommand command;
  command.SetFunction(device->GetFunctions()->FindByFunctionId(kPropertiesView));
  ASSERT_NE(command.GetFunction(), nullptr);
  script.OnDialog([&](Driver& view) {
    auto* tree = static_cast<CTreeCtrl*>(view.Control(kPropertiesTree));
    ASSERT_NE(tree, nullptr);
    HTREEITEM limitItem = nullptr;
    for (HTREEITEM root = tree->GetRootItem(); root != nullptr; root = tree->GetNextSiblingItem(root)) {
      for (HTREEITEM item = tree->GetChildItem(root); item != nullptr; item = tree->GetNextSiblingItem(item)) {
        const std::u16string text = tree->GetItemText(item);
        if (text == u"Current Limit") limitItem = item;
        ASSERT_TRUE(korvel::ui::UserSelectTreeItem(tree, item)) << std::string(text.begin(), text.end());
        std::string name;
        for (char16_t c : tree->GetItemText(root) + u"_" + text) name += std::isalnum(c) ? char(c) : '_';
        FrameAppDriver::Grab(view.Window(), "e2e/properties", "topic_" + name);
      }
    }
    ASSERT_NE(limitItem, nullptr) << "the current limit topic";
    ASSERT_TRUE(korvel::ui::UserSelectTreeItem(tree, limitItem));
    CWnd* panel = ShownPanelWith(view.Window(), u"Fixed Current Limit");
    ASSERT_NE(panel, nullptr) << "the current limit's page shows";
    Driver limitPage(*panel);
    EXPECT_EQ(limitPage.Text(IDC_CHOICE_TYPE), u"Fixed Current Limit");
    EXPECT_EQ(limitPage.Text(IDC_ROW_EDIT2).substr(0, 4), u"1200") << "the fixed value just written";
    limitPage.Type(IDC_ROW_EDIT2, u"1400");
    FrameAppDriver::Grab(view.Window(), "e2e/properties", "current_limit_changed");
    view.Click(IDOK);
  });
  EXPECT_EQ(command.Execute(), 1);
  ASSERT_TRUE(WaitFor([&] { return script.Pending() == 0u; }, 20000));
  EXPECT_TRUE(script.Boxes().empty()) << "written without a message";
  EXPECT_TRUE(WaitFor(
      [&] {
        return PipeReader({"read", "0x4140/3"}) == std::vector{line("0x4140 0x03", 1400)};
      },
      20000))
      << PipeReader({"read", "0x4140/3"})[0];
  EXPECT_EQ(PipeReader({"read", "0x4110/1", "0x4110/2", "0x4111/0"}),
            (std::vector<std::string>{expected[8], expected[9], expected[10]}))
      << "the other topics as the wizard left them";

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

// Two fixed set values switched by a pin: the user picks "2 Fixed Set Values", keeps the free pin offered and
// types both values; on Finish the controller holds them and the pin's function is the switch (6), which the
// controller takes from a digital input.
TEST_F(DeviceWizardRoad, TwoFixedSetValuesAreWrittenWithTheirSwitchingPin) {
  korvel::uitest::UiScript script;
  FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  if (HasFatalFailure()) return;

  // The pins' function objects by the pins' labels.
  const std::vector<std::pair<std::u16string, std::string>> pins = {{u"DI1", "0x3103/0"}, {u"DI2", "0x3104/0"},
                                                                    {u"DI3", "0x3105/0"}, {u"DI4", "0x3106/0"},
                                                                    {u"DI5", "0x310A/0"}, {u"DI6", "0x310B/0"}};
  ASSERT_EQ(PipeReader({"read", "0x4141/3", "0x4141/4"}),
            (std::vector<std::string>{"0x4141 0x03 0x00000000", "0x4141 0x04 0x00000000"}));
  std::string pinObject;
  std::vector<std::string> pinsBefore{"read"};
  for (const auto& [label, object] : pins) pinsBefore.push_back(object);
  pinsBefore = PipeReader(pinsBefore);
  CNetworkDtmItemWizard* entry = WizardEntry(*frame, kStartupWizard);
  ASSERT_NE(entry, nullptr);
  script.OnDialog([&](Driver& wizard) {
    PassSafetyAndIntroduction(wizard, "two_fixed");
    ToTheSetValuePage(wizard);
    Driver page = Page(wizard);
    ASSERT_TRUE(IsSetValuePage(page));
    page.Select(IDC_CHOICE_TYPE, u"2 Fixed Set Values");
    ASSERT_TRUE(page.Window().GetDlgItem(IDC_VALUE_INPUT)->IsWindowVisible()) << "the switching pin";
    const std::u16string pin = page.Text(IDC_VALUE_INPUT);
    for (const auto& [label, object] : pins) {
      if (label == pin) pinObject = object;
    }
    ASSERT_FALSE(pinObject.empty()) << "a pin of the controller";
    page.Type(IDC_ROW_EDIT2, u"1000");
    page.Type(IDC_ROW_EDIT4, u"4000");
    EXPECT_TRUE(Grab(wizard.Window(), "two_fixed_set_values"));
    Press(wizard, ID_WIZNEXT);
    for (int n = 0; n < kPagesAfterTheMode + 6 && !IsSummary(Page(wizard)); ++n) Press(wizard, ID_WIZNEXT);
    ASSERT_TRUE(IsSummary(Page(wizard)));
    Driver summary = Page(wizard);
    summary.Check(kShowWizardAtStart, false);
    summary.Check(kOpenRegulationTuning, false);
    Press(wizard, ID_WIZFINISH);
  });
  EXPECT_EQ(entry->Execute(), 1);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(script.Boxes().empty());
  ASSERT_FALSE(pinObject.empty());
  EXPECT_EQ(PipeReader({"read", "0x4141/3", "0x4141/4", pinObject}),
            (std::vector<std::string>{"0x4141 0x03 0x000003E8", "0x4141 0x04 0x00000FA0",
                                      pinObject.substr(0, 6) + " 0x00 0x00000006"}));
  // The other pins keep their functions.
  std::vector<std::string> others{"read"};
  std::vector<std::string> othersBefore;
  for (std::size_t n = 0; n < pins.size(); ++n) {
    if (pins[n].second == pinObject) continue;
    others.push_back(pins[n].second);
    othersBefore.push_back(pinsBefore[n]);
  }
  EXPECT_EQ(PipeReader(others), othersBefore);

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
