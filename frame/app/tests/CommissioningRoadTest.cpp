// The commissioning road: a user of Vantra Plandek, online with the simulated controller through Saldrow,
// opens the device's properties view, visits every topic and changes motor and I/O settings, then runs the
// startup wizard from the tools window (the first-start wizard hands over to the device's) through every page
// that applies. A client of the simulator's pipe of its own recorded the controller's commissioning objects
// before anything changed; afterwards it finds the values the road computes from what it typed, the input
// function masks of the final configuration and every other object as recorded; a restart of the simulator
// on the same file shows them stored. A third opening of the properties view, cancelled after a change,
// leaves the controller as it was. Every page of both hosts is grabbed in the order the user saw it.
#include "DeviceWizardRoad.h"
#include "testing/frame_app/FrameRoad.h"

#include <QTreeWidget>
#include <map>
#include <set>

#include "StartupWizardResource.h"
#include "fdt/items/ItemCommands.h"
#include "frame/shell/ToolsTree.h"
#include "frame/wizard/StartupWizard.h"
#include "platform/ui/grid.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/views.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::FrameAppDriver;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

using namespace device_wizard_road;

constexpr LONG kPropertiesFunction = 10;
// The properties view's controls as the device DTM's resource script numbers them: the topic tree, the motor
// page's edits of the nominal current and the maximum permissible speed, and the I/O pages' function grid.
constexpr int IDC_PROPERTIES_TREE = 608, IDC_MOTOR_NOMINAL_CURRENT = 603, IDC_MOTOR_MAX_SPEED = 602;
constexpr int IDC_IO_FUNCTION_GRID = 461;
// The wizard's pages by their dialogs, and the controls the road drives on them: the mode of operation's
// choice and the stop input's polarity list and deceleration.
constexpr UINT IDD_STARTUP_MOTOR_TYPE = 511, IDD_STARTUP_MOTOR_DATA = 514, IDD_STARTUP_SYSTEM_DATA = 515,
               IDD_STARTUP_OPERATION_MODE = 523, IDD_STARTUP_SET_VALUE = 541, IDD_STARTUP_SPEED_SENSOR = 517,
               IDD_STARTUP_SUMMARY = 549, IDD_STARTUP_DIGITAL_IO_LIST = 550, IDD_STARTUP_ANALOG_IN_LIST = 551,
               IDD_STARTUP_ANALOG_OUT_LIST = 552, IDD_STARTUP_INPUT_POLARITY = 553, IDD_STARTUP_ENABLE = 534,
               IDD_STARTUP_CURRENT_LIMIT = 547, IDD_STARTUP_RAMP = 543, IDD_STARTUP_ANALOG_OUT_SCALING = 557,
               IDD_STARTUP_COMPARATOR = 555;
constexpr int IDC_VALUE_STATE = 452, kRowEdit3 = 440, kRowEdit4 = 441;
constexpr int IDC_CHOICE_TYPE = 450, IDC_POLARITY_COMBO = 450, IDC_POLARITY_DECELERATION = 439;
// The enable page's inputs of its two rows; the scaling page's two points (voltage and value of each); the
// comparator page's mode, polarity and sign lists, the sign's caption and the upper and lower limit.
constexpr int IDC_ENABLE_INPUT = 451, IDC_ENABLE_INPUT2 = 453;
constexpr int IDC_COMPARATOR_MODE = 450, IDC_COMPARATOR_POLARITY = 451, IDC_COMPARATOR_SIGN = 452,
              IDC_COMPARATOR_SIGN_LABEL = 434, IDC_COMPARATOR_UPPER = 438, IDC_COMPARATOR_LOWER = 439;
constexpr int IDC_POINT1_VOLTAGE = 438, IDC_POINT1_VALUE = 439, IDC_POINT2_VOLTAGE = 440, IDC_POINT2_VALUE = 441;

// The controller's commissioning objects: what the two hosts may change. Every one is recorded before the
// road changes anything and compared at the end. (The operation enable 0x4020/1 is none: the hosts clear it
// while they are open and the controller sets it again.)
const std::vector<std::string> kCommissioningObjects = {
    "0x4000/0", "0x4001/1", "0x4001/2", "0x4001/3", "0x4001/4", "0x4001/5", "0x4001/8", "0x4010/1", "0x4010/2",
    "0x4010/3", "0x4010/4", "0x4020/2", "0x4020/3", "0x4020/4", "0x3040/0", "0x3050/0", "0x3103/0", "0x3104/0",
    "0x3105/0", "0x3106/0", "0x310A/0", "0x310B/0", "0x4110/1", "0x4110/2", "0x4110/3", "0x4121/0", "0x4130/0",
    "0x4132/0", "0x4133/1", "0x4133/2", "0x4133/3", "0x4141/1", "0x4141/2", "0x4141/5", "0x4141/6", "0x4141/7",
    "0x4141/8", "0x4122/2", "0x4131/0", "0x4133/4", "0x4133/5", "0x4133/6", "0x4133/7", "0x4134/1", "0x4134/2",
    "0x4134/3", "0x4140/1", "0x4140/2", "0x4140/3", "0x4140/4", "0x4141/3", "0x4141/4", "0x4145/1", "0x4145/2",
    "0x4120/0", "0x4123/0", "0x4125/1", "0x4125/2", "0x4125/3", "0x4125/4", "0x4126/1", "0x4126/2", "0x4126/3",
    "0x4126/4", "0x3110/0", "0x3111/0", "0x3112/0", "0x3113/0",
    // Each pin's mask, polarity and direction (DO1's polarity the seventh).
    "0x3100/1", "0x3100/2", "0x3100/3", "0x3100/4", "0x3100/5", "0x3100/6", "0x3101/1", "0x3101/2", "0x3101/3",
    "0x3101/4", "0x3101/5", "0x3101/6", "0x3101/7", "0x3102/1", "0x3102/2", "0x3102/3", "0x3102/4", "0x3102/5",
    "0x3102/6"};
const std::vector<std::string> kMasks = {"0x4122/2", "0x4131/0"};

// What the pipe client prints for each object, by object ("0x4001/1" -> "0x000005DC"); objects the simulator
// does not have are left out.
std::map<std::string, std::string> ReadObjects(const std::vector<std::string>& objects) {
  std::vector<std::string> arguments{"read"};
  arguments.insert(arguments.end(), objects.begin(), objects.end());
  std::map<std::string, std::string> values;
  for (const std::string& line : korvel::testing::PipeReader(arguments)) {
    std::istringstream fields(line);
    std::string index, sub, value;
    if (!(fields >> index >> sub >> value) || value == "error") continue;
    values[index + "/" + std::to_string(std::stoul(sub, nullptr, 16))] = value;
  }
  return values;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

unsigned Number(const std::map<std::string, std::string>& values, const std::string& object) {
  const auto found = values.find(object);
  return found != values.end() ? static_cast<unsigned>(std::stoul(found->second, nullptr, 16)) : 0u;
}

// The input function masks the controller computes from its configuration: the input function 1 to 6 and 8
// of each pin working as an input a bit of the digital mask, the analog inputs' function a bit of the analog
// mask (the set value's by the mode of operation).
std::pair<std::string, std::string> MasksOf(const std::map<std::string, std::string>& values) {
  unsigned digital = 0;
  const char* const functions[] = {"0x3103/0", "0x3104/0", "0x3105/0", "0x3106/0", "0x310A/0", "0x310B/0"};
  for (unsigned pin = 0; pin < std::size(functions); ++pin) {
    if (Number(values, "0x3102/" + std::to_string(pin + 1)) != 0) continue;  // an output
    const unsigned function = Number(values, functions[pin]);
    if (function >= 1 && function <= 8 && function != 7) digital |= 1u << (function - 1);
  }
  const unsigned input = Number(values, "0x3040/0");
  const unsigned mode = Number(values, "0x4020/2");
  const unsigned analogBits[] = {0, mode == 1 ? 0x01u : 0x02u, 0x01, 0, 0x10, 0x100, 0x800, 0x1000, 0x4000};
  const unsigned analog = input < std::size(analogBits) ? analogBits[input] : 0;
  return {Hex(digital), Hex(analog)};
}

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

CPropertyPage* ActivePage(Driver& sheet) { return static_cast<CPropertySheet&>(sheet.Window()).GetActivePage(); }

// The grid of a page: the function grid the I/O pages and the wizard's lists show.
korvel::ui::GridWnd* GridOf(CWnd& page) {
  return static_cast<korvel::ui::GridWnd*>(page.GetDlgItem(IDC_IO_FUNCTION_GRID));
}

// The row of the grid whose first cell shows `name` ("DI3"); -1 for none.
int RowNamed(korvel::ui::GridWnd& grid, const std::u16string& name) {
  for (int row = 0; row < grid.GetRowCount(); ++row) {
    if (grid.GetCellText(grid.GetRow(row), 0) == name) return row;
  }
  return -1;
}

// The user chooses `choice` in the function cell of `row`; false when the cell does not offer it.
bool ChooseFunction(korvel::ui::GridWnd& grid, int row, const std::u16string& choice) {
  if (row < 0) return false;
  korvel::ui::UserSelectGridRow(&grid, grid.GetRow(row));
  return korvel::ui::UserEditGridCell(&grid, grid.GetRow(row), 1, choice);
}

class CommissioningRoad : public FrameRoad {
 protected:
  static void Grab(CWnd& window, const std::string& name) { FrameAppDriver::Grab(window, "e2e/commissioning", name); }
  // The view's shown page that holds `control`: the parent of the tab stop of that id (the shown page's
  // controls are among the view's tab stops).
  static CWnd* ShownPageWith(CWnd& view, int control) {
    CWnd* first = view.GetNextDlgTabItem(nullptr);
    CWnd* stop = first;
    for (int steps = 0; stop != nullptr && steps < 64; ++steps) {
      if (stop->GetDlgCtrlID() == control && stop->IsWindowVisible()) return stop->GetParent();
      stop = view.GetNextDlgTabItem(stop);
      if (stop == first) break;
    }
    return nullptr;
  }
  int step_ = 0;
  std::string Next(const std::string& name) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d_", ++step_);
    return prefix + name;
  }
};

// The values the road gives the controller, as the pipe client prints them: what the user types, in the
// units the pages show (the description's units are the controller's).
const std::map<std::string, std::string> kGiven = {
    // The properties view: the stop input on DI3; the motor data typed there the wizard types anew.
    {"0x3105/0", Hex(5)},
    // The wizard: a DC motor, its data and the stop input's deceleration (the mode of operation chosen there,
    // closed-loop speed control, is the one the simulator has).
    {"0x4000/0", Hex(1)},
    {"0x4001/8", Hex(345)},   // rpm/V
    {"0x4001/5", Hex(27)},    // s
    {"0x4001/4", Hex(8500)},  // rpm
    {"0x4001/1", Hex(1750)},  // mA
    {"0x4110/3", Hex(5000)},  // rpm/s
    // The speed set value from A1 through the points 500 mV : 1500 rpm and 5500 mV : 11500 rpm: the gain
    // (11500 - 1500) / (5500 - 500) = 2 rpm/mV and the offset 1500 - 500 x 2 = 500 rpm with them.
    {"0x3040/0", Hex(1)},
    {"0x4141/1", Hex(2)},
    {"0x4141/2", Hex(500)},
    {"0x4141/5", Hex(500)},
    {"0x4141/6", Hex(1500)},
    {"0x4141/7", Hex(5500)},
    {"0x4141/8", Hex(11500)},
    // DI2 the enable input and DI1 the direction input, the other way round than before.
    {"0x3103/0", Hex(4)},
    {"0x3104/0", Hex(1)},
    {"0x3100/1", Hex(1)},  // a pin given a function is in use
    {"0x3100/2", Hex(1)},
    // A fixed current limit, a fixed ramp, the stop input inverted.
    {"0x4140/3", Hex(2500)},  // mA
    {"0x4110/1", Hex(3000)},  // rpm/s
    {"0x4110/2", Hex(2500)},  // rpm/s
    {"0x3100/3", Hex(1)},
    {"0x3101/3", Hex(1)},  // the stop input inverted
    // AO1 puts out the actual speed through the points 1500 mV : 250 rpm and 9500 mV : 4250 rpm: the slope
    // (9500 - 1500) / (4250 - 250) = 2 mV/rpm and the offset 1500 - 250 x 2 = 1000 mV with them. The two
    // outputs share their function object; the second output's page keeps its slope and offset.
    {"0x3050/0", Hex(4)},
    {"0x4133/1", Hex(2)},
    {"0x4133/2", Hex(1000)},
    {"0x4133/4", Hex(1500)},
    {"0x4133/5", Hex(250)},
    {"0x4133/6", Hex(9500)},
    {"0x4133/7", Hex(4250)},
    // DI4 an output, the speed comparator, low while the speed lies within its range: in range mode (2) for
    // one direction, the range typed as 1000 to 3000 rpm clockwise stored as -3000 (lower) to -1000 rpm
    // (upper), 16 bits each.
    {"0x3102/4", Hex(1)},
    {"0x3113/0", Hex(2)},
    {"0x3100/4", Hex(1)},
    {"0x3101/4", Hex(1)},
    {"0x4125/4", Hex(2)},
    {"0x4125/1", Hex(0x10000 - 3000)},
    {"0x4125/2", Hex(0x10000 - 1000)},
};

TEST_F(CommissioningRoad, TheControllerHoldsWhatThePropertiesViewAndTheStartupWizardGaveIt) {
  korvel::uitest::UiScript script;
  FrameAppDriver driver;
  WriteSettings(driver);
  ASSERT_TRUE(driver.Start());
  CMainFrame& frame = *driver.MainFrame();
  ASSERT_TRUE(WaitFor([&] { return frame.IsConnected(); }, kSlowStepMs));
  ASSERT_TRUE(WaitForAdjustment(frame));
  frame.ShowWindow(SW_SHOW);
  Grab(frame, Next("main_window_online"));
  const std::map<std::string, std::string> recorded = ReadObjects(kCommissioningObjects);
  for (const auto& [object, value] : kGiven) {
    ASSERT_EQ(recorded.count(object), 1u) << object << " is one of the simulator's objects";
    ASSERT_NE(recorded.at(object), value) << "the road changes " << object;
  }

  // 1. The properties view: every topic visited, the motor data, the fixed current limit and DI3's function
  // changed, OK.
  CProject* project = frame.GetFramework().GetProjects()->GetProject();
  auto* device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  ASSERT_NE(device, nullptr);
  CNetworkDtmItemCommand command;
  command.SetFunction(device->GetFunctions()->FindByFunctionId(kPropertiesFunction));
  ASSERT_NE(command.GetFunction(), nullptr);
  std::set<std::u16string> topics;
  script.OnDialog([&](Driver& view) {
    auto* tree = static_cast<CTreeCtrl*>(view.Control(IDC_PROPERTIES_TREE));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(ShownPageWith(view.Window(), IDC_MOTOR_NOMINAL_CURRENT), nullptr) << "the view opens on the motor page";
    for (HTREEITEM group = tree->GetRootItem(); group != nullptr; group = tree->GetNextSiblingItem(group)) {
      for (HTREEITEM item = tree->GetChildItem(group); item != nullptr; item = tree->GetNextSiblingItem(item)) {
        const std::u16string topic = tree->GetItemText(item);
        topics.insert(topic);
        ASSERT_TRUE(korvel::ui::UserSelectTreeItem(tree, item)) << korvel::text::Utf16ToUtf8(topic);
        Grab(view.Window(), Next("properties_" + korvel::text::Utf16ToUtf8(topic)));
        if (CWnd* motor = ShownPageWith(view.Window(), IDC_MOTOR_NOMINAL_CURRENT)) {
          Driver(*motor).Type(IDC_MOTOR_NOMINAL_CURRENT, u"1500");
          Driver(*motor).Type(IDC_MOTOR_MAX_SPEED, u"6000");
          Grab(view.Window(), Next("properties_motor_typed"));
        }
        CWnd* io = ShownPageWith(view.Window(), IDC_IO_FUNCTION_GRID);
        if (io != nullptr && topic == u"Digital Inputs and Outputs") {
          korvel::ui::GridWnd* grid = GridOf(*io);
          ASSERT_NE(grid, nullptr);
          EXPECT_TRUE(ChooseFunction(*grid, RowNamed(*grid, u"DI3"), u"5")) << "DI3 becomes the stop input";
          // The stop input's polarity panel under the grid, once the grid's report is through.
          EXPECT_TRUE(WaitFor([&] { return ShownPageWith(view.Window(), IDC_POLARITY_COMBO) != nullptr; }, 5000));
          Grab(view.Window(), Next("properties_di3_stop_input"));
        }
        if (topic == u"Current Limit") {
          CWnd* limit = ShownPageWith(view.Window(), IDC_CHOICE_TYPE);
          ASSERT_NE(limit, nullptr) << "the current limit's page shows";
          Driver(*limit).Select(IDC_CHOICE_TYPE, u"Fixed Current Limit");
          Driver(*limit).Type(kRowEdit2, u"1800");
          Grab(view.Window(), Next("properties_fixed_current_limit_typed"));
        }
      }
    }
    view.Click(IDOK);
  });
  EXPECT_EQ(command.Execute(), 1);
  ASSERT_TRUE(WaitFor([&] { return script.Pending() == 0u; }, 20000));
  EXPECT_TRUE(script.Boxes().empty()) << "written without a message";
  for (const std::u16string topic : {u"Motor", u"Speed Sensor", u"Mode of Operation", u"Digital Inputs and Outputs",
                                     u"Analog Inputs", u"Analog Outputs"}) {
    EXPECT_EQ(topics.count(topic), 1u) << korvel::text::Utf16ToUtf8(topic);
  }
  const std::map<std::string, std::string> afterProperties = ReadObjects(kCommissioningObjects);
  EXPECT_EQ(afterProperties.at("0x4001/1"), Hex(1500));
  EXPECT_EQ(afterProperties.at("0x4001/4"), Hex(6000));
  EXPECT_EQ(afterProperties.at("0x3105/0"), Hex(5));
  EXPECT_EQ(afterProperties.at("0x4140/3"), Hex(1800)) << "the fixed current limit";
  Grab(frame, Next("main_window_after_properties"));

  // 2. The startup wizard from the tools window: the first-start wizard hands over to the device's, which
  // runs remote-controlled from its introduction through every page that applies.
  CToolsTreeCtrl& tools = frame.GetFramework().GetToolsBar()->GetTree();
  ASSERT_TRUE(WaitFor([&] { return WizardNode(tools, kStartupWizard) != nullptr; }, kSlowStepMs));
  CStartupWizardSheet* firstStart = nullptr;
  script.OnDialog([&](Driver& d) {
    firstStart = dynamic_cast<CStartupWizardSheet*>(&d.Window());
    ASSERT_NE(firstStart, nullptr) << "the entry opens the first-start wizard";
    Grab(*firstStart, Next("first_start_safety_instructions"));
    Driver(firstStart->SafetyPage()).Check(IDC_CONFIRM_READ, true);
    d.Click(ID_WIZNEXT);
    EXPECT_TRUE(WaitFor([&] { return firstStart->IsEnding(); }, kSlowStepMs)) << "the device's Finish ends it";
  });
  std::vector<UINT> seen;
  int scalingPages = 0;
  bool comparator = false;
  script.OnDialog([&](Driver& wizard) {
    const auto press = [&](int id) {
      ASSERT_TRUE(WaitFor([&] { return Enabled(wizard, id); })) << "button " << id;
      wizard.Click(id);
    };
    for (int pages = 0; pages < 30; ++pages) {
      CPropertyPage* active = ActivePage(wizard);
      ASSERT_NE(active, nullptr);
      const UINT dialog = active->GetTemplateId();
      seen.push_back(dialog);
      Driver page(*active);
      switch (dialog) {
        case IDD_STARTUP_MOTOR_TYPE: page.Click(kMotorTypeDc); break;
        case IDD_STARTUP_MOTOR_DATA:
          page.Type(kRowEdit1, u"345");  // speed constant
          page.Type(kRowEdit2, u"27");   // thermal time constant
          break;
        case IDD_STARTUP_SYSTEM_DATA:
          page.Type(kRowEdit1, u"8500");  // maximum permissible speed
          page.Type(kRowEdit2, u"1750");  // nominal current
          break;
        case IDD_STARTUP_OPERATION_MODE:
          page.Select(IDC_CHOICE_TYPE, 1);  // closed-loop speed control
          break;
        case IDD_STARTUP_SPEED_SENSOR:
          // The encoder: a DC tacho would hold the analog inputs' one function object.
          page.Select(IDC_CHOICE_TYPE, u"Digital incremental encoder");
          page.Type(kRowEdit1, u"500");  // its pulses per turn, as the controller holds them
          break;
        case IDD_STARTUP_SET_VALUE:
          page.Select(IDC_CHOICE_TYPE, u"Analog Set Value");
          EXPECT_EQ(page.Text(IDC_VALUE_STATE), u"A1");
          page.Type(kRowEdit1, u"500");
          page.Type(kRowEdit2, u"1500");
          page.Type(kRowEdit3, u"5500");
          page.Type(kRowEdit4, u"11500");
          break;
        case IDD_STARTUP_DIGITAL_IO_LIST: {
          korvel::ui::GridWnd* grid = GridOf(*active);
          ASSERT_NE(grid, nullptr);
          ASSERT_GE(RowNamed(*grid, u"DI4"), 0) << "DI4 has no function: its row is named by its pin";
          EXPECT_EQ(grid->GetCellText(grid->GetRow(RowNamed(*grid, u"DI4")), 1), u"0");
          EXPECT_EQ(RowNamed(*grid, u"DI3"), -1) << "DI3 is a stop input now: its row is named by its function";
          EXPECT_TRUE(ChooseFunction(*grid, RowNamed(*grid, u"DI4"), u"2")) << "DI4 the speed comparator";
          EXPECT_EQ(RowNamed(*grid, u"DI4"), -1) << "DI4 works as an output now: its row is named by that side";
          break;
        }
        case IDD_STARTUP_INPUT_POLARITY:
          EXPECT_TRUE(active->GetDlgItem(IDC_POLARITY_DECELERATION)->IsWindowVisible());
          page.Select(IDC_POLARITY_COMBO, u"Inverted");
          page.Type(IDC_POLARITY_DECELERATION, u"5000");
          break;
        case IDD_STARTUP_ENABLE:
          // The two rows swap their pins.
          page.Select(IDC_CHOICE_TYPE, u"Enable & Direction");
          page.Select(IDC_ENABLE_INPUT, u"DI2");
          page.Select(IDC_ENABLE_INPUT2, u"DI1");
          break;
        case IDD_STARTUP_CURRENT_LIMIT:
          page.Select(IDC_CHOICE_TYPE, u"Fixed Current Limit");
          page.Type(kRowEdit2, u"2500");
          break;
        case IDD_STARTUP_RAMP:
          page.Select(IDC_CHOICE_TYPE, u"Fixed Ramp");
          page.Type(kRowEdit2, u"3000");  // acceleration; the deceleration follows it until typed
          page.Type(kRowEdit4, u"2500");
          break;
        case IDD_STARTUP_ANALOG_OUT_LIST: {
          korvel::ui::GridWnd* grid = GridOf(*active);
          ASSERT_NE(grid, nullptr);
          EXPECT_TRUE(ChooseFunction(*grid, RowNamed(*grid, u"AO1"), u"Speed actual value"));
          break;
        }
        case IDD_STARTUP_COMPARATOR:
          // DI4's speed comparator: within a range of clockwise speeds, low when inside.
          comparator = true;
          EXPECT_EQ(page.Text(IDC_COMPARATOR_SIGN_LABEL), u"Direction:");
          page.Select(IDC_COMPARATOR_MODE, u"In range");
          page.Select(IDC_COMPARATOR_POLARITY, u"Low - In Range");
          page.Select(IDC_COMPARATOR_SIGN, u"CW");
          page.Type(IDC_COMPARATOR_UPPER, u"3000");
          page.Type(IDC_COMPARATOR_LOWER, u"1000");
          break;
        case IDD_STARTUP_ANALOG_OUT_SCALING:
          // The first output's page edits its two points; the second's (slope and offset only) is passed.
          if (++scalingPages == 1) {
            page.Type(IDC_POINT1_VOLTAGE, u"1500");
            page.Type(IDC_POINT1_VALUE, u"250");
            page.Type(IDC_POINT2_VOLTAGE, u"9500");
            page.Type(IDC_POINT2_VALUE, u"4250");
          }
          break;
        default: break;
      }
      Grab(wizard.Window(), Next("wizard_" + std::to_string(dialog)));
      if (dialog == IDD_STARTUP_SUMMARY) {
        page.Check(kShowWizardAtStart, false);
        page.Check(kOpenRegulationTuning, false);
        press(ID_WIZFINISH);
        return;
      }
      press(ID_WIZNEXT);
    }
    ADD_FAILURE() << "no summary";
  });
  CRect rect;
  const HTREEITEM node = WizardNode(tools, kStartupWizard);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(tools.GetItemRect(node, &rect, TRUE));
  korvel::uitest::DoubleClick(tools, rect.CenterPoint());
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(script.Boxes().empty()) << "no message on the way";
  EXPECT_EQ(scalingPages, 2) << "both outputs put out the actual speed";
  EXPECT_TRUE(comparator);
  for (UINT dialog :
       {IDD_STARTUP_MOTOR_TYPE, IDD_STARTUP_MOTOR_DATA, IDD_STARTUP_SYSTEM_DATA, IDD_STARTUP_OPERATION_MODE,
        IDD_STARTUP_ENABLE, IDD_STARTUP_SET_VALUE, IDD_STARTUP_CURRENT_LIMIT, IDD_STARTUP_RAMP,
        IDD_STARTUP_DIGITAL_IO_LIST, IDD_STARTUP_ANALOG_IN_LIST, IDD_STARTUP_ANALOG_OUT_LIST,
        IDD_STARTUP_INPUT_POLARITY, IDD_STARTUP_COMPARATOR, IDD_STARTUP_ANALOG_OUT_SCALING, IDD_STARTUP_SUMMARY}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), dialog), seen.end()) << "page " << dialog;
  }
  Grab(frame, Next("main_window_after_wizard"));

  // 3. The independent check: what the road gave, both masks from the final configuration, the rest as
  // recorded. The speed sensor the wizard's user chose is the encoder.
  const auto expectFinal = [&](const std::map<std::string, std::string>& values) {
    std::map<std::string, std::string> expected = recorded;
    for (const auto& [object, value] : kGiven) expected[object] = value;
    EXPECT_EQ(values.at("0x4020/2"), Hex(2)) << "closed-loop speed control";
    expected["0x4010/2"] = Hex(1);
    const auto [digital, analog] = MasksOf(values);
    expected["0x4122/2"] = digital;
    expected["0x4131/0"] = analog;
    EXPECT_EQ(digital, Hex(0x01 | 0x08 | 0x10 | 0x04)) << "DI2 enable, DI1 direction, DI3 stop, DI6 ccw";
    for (const auto& [object, value] : expected) EXPECT_EQ(values.at(object), value) << object;
  };
  const std::map<std::string, std::string> final = ReadObjects(kCommissioningObjects);
  expectFinal(final);

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  ASSERT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000)) << "the simulator ended";

  // The simulator again on the same file: the values were stored.
  FrameAppDriver again(driver.Home());
  ASSERT_TRUE(again.Start());
  CMainFrame& second = *again.MainFrame();
  ASSERT_TRUE(WaitFor([&] { return second.IsConnected(); }, kSlowStepMs));
  ASSERT_TRUE(WaitForAdjustment(second));
  ASSERT_EQ(ChildProcesses().size(), 1u) << "a new simulator";
  EXPECT_EQ(ReadObjects(kCommissioningObjects), final);

  // 4. The properties view once more, cancelled after a change: nothing changes, the masks come back.
  project = second.GetFramework().GetProjects()->GetProject();
  device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  ASSERT_NE(device, nullptr);
  CNetworkDtmItemCommand cancelled;
  cancelled.SetFunction(device->GetFunctions()->FindByFunctionId(kPropertiesFunction));
  script.OnDialog([&](Driver& view) {
    CWnd* motor = ShownPageWith(view.Window(), IDC_MOTOR_NOMINAL_CURRENT);
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(korvel::testing::PipeReader({"read", "0x4122/2", "0x4131/0"}),
              (std::vector<std::string>{"0x4122 0x02 0x00000000", "0x4131 0x00 0x00000000"}))
        << "no input acts while the view is open";
    Driver(*motor).Type(IDC_MOTOR_NOMINAL_CURRENT, u"1700");
    Grab(view.Window(), Next("properties_cancelled_after_a_change"));
    view.Click(IDCANCEL);
  });
  cancelled.Execute();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(ReadObjects(kCommissioningObjects), final) << "nothing changed, both masks as before";
  Grab(second, Next("main_window_after_cancel"));

  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
