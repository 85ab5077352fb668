// The tools window's "Startup Wizard" entry on the running frame: with the simulated controller online through
// Saldrow, the user double-clicks the entry. It does not open the device DTM's wizard directly but the frame's
// first-start wizard, which knows the online controller already: its safety instructions confirmed, Next hands
// over to DtmVantra's startup wizard (function 201). That one runs remote-controlled from its introduction,
// without safety instructions of its own, over the hidden first-start wizard; the user changes the motor type,
// types the motor and system data and presses Finish, which ends the first-start wizard too. A client of the
// simulator's pipe of its own, behind the frame's back, then reads the typed values from the controller.
#include "DeviceWizardRoad.h"
#include "testing/frame_app/FrameRoad.h"

#include <QWidget>

#include "StartupWizardResource.h"
#include "frame/shell/ToolsTree.h"
#include "frame/wizard/StartupWizard.h"
#include "platform/ui/propsheet.h"
#include "testing/support/ChildProcess.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::FrameAppDriver;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

using namespace device_wizard_road;

// The motor type, the maximum speed and the speed constant.
const std::vector<std::string> kTypedObjects = {"read", "0x4000/0", "0x4001/4", "0x4001/8"};
// What the user types, in the units the pages show.
const std::vector<std::string> kTyped = {"0x4000 0x00 0x00000001",   // a DC motor
                                         "0x4001 0x04 0x00002134",   // 8500 rpm
                                         "0x4001 0x08 0x00000159"};  // 345 rpm/V

// The tools window's node of the wizard entry of `functionId` below the shown item; null when it shows none.
HTREEITEM WizardNode(CToolsTreeCtrl& tree, LONG functionId) {
  for (HTREEITEM group = tree.GetRootItem(); group != nullptr; group = tree.GetNextSiblingItem(group)) {
    for (HTREEITEM node = tree.GetChildItem(group); node != nullptr; node = tree.GetNextSiblingItem(node)) {
      auto* wizard = dynamic_cast<CItemWizardBase*>(reinterpret_cast<CItemNode*>(tree.GetItemData(node)));
      if (wizard != nullptr && wizard->GetFunctionId() == functionId) return node;
    }
  }
  return nullptr;
}

bool Enabled(Driver& sheet, int id) {
  CWnd* button = sheet.Window().GetDlgItem(id);
  return button != nullptr && button->IsWindowEnabled() && button->IsWindowVisible();
}

Driver Page(Driver& sheet) {
  CPropertyPage* page = static_cast<CPropertySheet&>(sheet.Window()).GetActivePage();
  EXPECT_NE(page, nullptr);
  return Driver(*page);
}

class ToolsWizardRoad : public FrameRoad {};

TEST_F(ToolsWizardRoad, TheToolsWindowsEntryHandsOverFromTheFirstStartWizardAndTheDeviceWizardWrites) {
  korvel::uitest::UiScript script;
  FrameAppDriver driver;
  WriteSettings(driver);  // no wizard at the start
  ASSERT_TRUE(driver.Start());
  EXPECT_EQ(script.Pending(), 0u);
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
  ASSERT_TRUE(WaitForAdjustment(*frame));
  ASSERT_EQ(ChildProcesses().size(), 1u) << "the named-pipe driver started the simulator";
  frame->ShowWindow(SW_SHOW);
  const std::vector<std::string> shipped = PipeReader(kTypedObjects);
  ASSERT_EQ(shipped.size(), kTyped.size());
  for (std::size_t i = 0; i < kTyped.size(); ++i) ASSERT_NE(shipped[i], kTyped[i]) << "the road changes each";

  CToolsTreeCtrl& tree = frame->GetFramework().GetToolsBar()->GetTree();
  ASSERT_TRUE(WaitFor([&] { return WizardNode(tree, kStartupWizard) != nullptr; }, kSlowStepMs))
      << "the tools window shows the device's startup wizard";

  CStartupWizardSheet* firstStart = nullptr;
  bool deviceShown = false;
  script.OnDialog([&](Driver& d) {
    firstStart = dynamic_cast<CStartupWizardSheet*>(&d.Window());
    ASSERT_NE(firstStart, nullptr) << "the entry opens the first-start wizard";
    EXPECT_TRUE(firstStart->IsWindowVisible());
    EXPECT_TRUE(Grab(*firstStart, "tools_1_first_start_safety_instructions"));
    ASSERT_EQ(firstStart->GetActiveIndex(), 0);
    EXPECT_FALSE(d.Control(ID_WIZNEXT)->IsWindowEnabled()) << "Next waits for the confirmation";
    Driver(firstStart->SafetyPage()).Check(IDC_CONFIRM_READ, true);
    // The controller is online and adjusted: no search, Next hands over to the device's wizard (the next step
    // of the script), whose Finish ends this wizard too.
    d.Click(ID_WIZNEXT);
    EXPECT_TRUE(deviceShown) << "handed over";
    EXPECT_TRUE(firstStart->IsWindowVisible()) << "shown again after the device's wizard";
    EXPECT_TRUE(WaitFor([&] { return firstStart->IsEnding(); }, kSlowStepMs)) << "the device's Finish ends it";
  });
  script.OnDialog([&](Driver& device) {
    deviceShown = true;
    EXPECT_EQ(dynamic_cast<CStartupWizardSheet*>(&device.Window()), nullptr) << "the device DTM's own wizard";
    EXPECT_TRUE(device.Window().IsWindowVisible());
    ASSERT_NE(firstStart, nullptr);
    EXPECT_FALSE(firstStart->IsWindowVisible()) << "the first-start wizard hidden meanwhile";
    const auto press = [&](int id) {
      ASSERT_TRUE(WaitFor([&] { return Enabled(device, id); })) << "button " << id;
      device.Click(id);
    };
    // Remote-controlled: the introduction comes first, no safety instructions of its own.
    EXPECT_TRUE(Enabled(device, ID_WIZNEXT));
    EXPECT_EQ(Page(device).Window().GetDlgItem(425), nullptr) << "no safety confirmation";
    EXPECT_TRUE(Grab(device.Window(), "tools_2_device_introduction"));
    press(ID_WIZNEXT);
    Page(device).Click(kMotorTypeDc);
    EXPECT_TRUE(Grab(device.Window(), "tools_3_device_motor_type"));
    press(ID_WIZNEXT);
    Driver motor = Page(device);
    motor.Type(kRowEdit1, u"345");  // speed constant
    motor.Type(kRowEdit2, u"27");   // thermal time constant
    EXPECT_TRUE(Grab(device.Window(), "tools_4_device_motor_data"));
    press(ID_WIZNEXT);
    Driver system = Page(device);
    system.Type(kRowEdit1, u"8500");  // maximum permissible speed
    system.Type(kRowEdit2, u"1750");  // nominal current
    EXPECT_TRUE(Grab(device.Window(), "tools_5_device_system_data"));
    press(ID_WIZNEXT);
    // No rotor position for a DC motor: the speed sensor and the mode of operation as the controller has them.
    EXPECT_TRUE(Grab(device.Window(), "tools_5b_device_speed_sensor"));
    press(ID_WIZNEXT);
    EXPECT_TRUE(Grab(device.Window(), "tools_5c_device_mode_of_operation"));
    press(ID_WIZNEXT);
    // The enable inputs, where the set value, the current limit, the ramp and the offset come from, and the
    // minimal speed, as the controller has them.
    for (const char* page : kValuePages) {
      EXPECT_TRUE(Grab(device.Window(), std::string("tools_5d_device_") + page));
      press(ID_WIZNEXT);
    }
    // The function lists, and the polarity and comparator pages the controller's pin functions ask for, left
    // as they are, up to the summary.
    for (int page = 0; page < kPagesAfterTheMode && !IsSummary(Page(device)); ++page) press(ID_WIZNEXT);
    Driver summary = Page(device);
    summary.Check(kShowWizardAtStart, false);
    summary.Check(kOpenRegulationTuning, false);
    EXPECT_TRUE(Grab(device.Window(), "tools_6_device_summary"));
    EXPECT_EQ(PipeReader(kTypedObjects), shipped) << "nothing is written before Finish";
    press(ID_WIZFINISH);
  });

  // The user's double-click on the entry; it comes back once both wizards are over.
  CRect rect;
  const HTREEITEM node = WizardNode(tree, kStartupWizard);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(tree.GetItemRect(node, &rect, TRUE));
  korvel::uitest::DoubleClick(tree, rect.CenterPoint());
  EXPECT_TRUE(deviceShown);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(script.Boxes().empty()) << "no message on the way";
  EXPECT_EQ(PipeReader(kTypedObjects), kTyped);
  EXPECT_TRUE(frame->IsConnected()) << "the controller stays online";
  EXPECT_TRUE(Grab(*frame, "tools_7_main_window_after_wizard"));

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000)) << "the simulator ended";
}

}  // namespace
