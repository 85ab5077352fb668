// The device's properties view on the road to the simulated controller: the frame online through Saldrow,
// DtmVantra adjusted to the controller's package. The frame offers no entry for the function, so the road
// runs it as the device item's command does; the view opens on the motor page, OK writes what was typed
// (an independent pipe client reads it from the simulator, and the input function masks of the
// configuration), a second opening through the controller monitor's interface that is cancelled after a
// change leaves the controller as it was, and a topic path on that way selects the topic it names.
#include "testing/frame_app/FrameRoad.h"

#include <cstdio>
#include <sstream>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/items/ItemCommands.h"
#include "fdt/items/NetworkDtmItem.h"
#include "testing/pipe_reader/PipeReader.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::FrameAppDriver;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

constexpr LONG kPropertiesFunction = 10;
// The controls of the view the road drives, as the device DTM's resource script numbers them: the topic tree
// and the motor page's edits of the nominal current and the maximum permissible speed.
constexpr int IDC_PROPERTIES_TREE = 608, IDC_MOTOR_NOMINAL_CURRENT = 603, IDC_MOTOR_MAX_SPEED = 602;

class PropertiesRoad : public FrameRoad {
 protected:
  void WriteSettings(const FrameAppDriver& driver) {
    const std::string folder = temp_.Path() + "/firmware";
    fs::create_directories(folder);
    fs::copy_file(SIMULATOR_FIRMWARE_PACKAGE, folder + "/VantraSimulator.bin", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(driver.WriteSettings({{"ScanVirtualControllers", "false", "true"},
                                      {"ShowStartupWizard", "true", "false"},
                                      {"AutoScanPath", "&lt;app_path&gt;\\..", folder}}));
  }
  // The values the simulator's pipe answers for the objects ("0x4001/1", ...), as the independent client
  // prints them.
  static std::vector<std::string> Read(const std::vector<std::string>& objects) {
    std::vector<std::string> arguments{"read"};
    arguments.insert(arguments.end(), objects.begin(), objects.end());
    std::vector<std::string> values;
    for (const std::string& line : korvel::testing::PipeReader(arguments)) {
      std::istringstream fields(line);
      std::string index, sub, value;
      if (fields >> index >> sub >> value) values.push_back(value);
    }
    return values;
  }
  static void Grab(CWnd& window, const std::string& name) { FrameAppDriver::Grab(window, "e2e/properties", name); }
  // The view's page that holds the control: the parent of the tab stop of that id (the shown page's
  // controls are among the view's tab stops).
  static CWnd* PageWith(CWnd& view, int control) {
    CWnd* first = view.GetNextDlgTabItem(nullptr);
    CWnd* stop = first;
    for (int steps = 0; stop != nullptr && steps < 64; ++steps) {
      if (stop->GetDlgCtrlID() == control) return stop->GetParent();
      stop = view.GetNextDlgTabItem(stop);
      if (stop == first) break;
    }
    return nullptr;
  }
  korvel::uitest::LetDialogsRun adjustmentProgress_{u"Application Adjustment"};
};

// Hex of a 16-bit value as the pipe client prints it.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

TEST_F(PropertiesRoad, OkWritesTheTypedMotorDataAndACancelledOpeningLeavesTheControllerAsItWas) {
  korvel::uitest::UiScript script;
  FrameAppDriver driver;
  WriteSettings(driver);
  ASSERT_TRUE(driver.Start());
  CMainFrame& frame = *driver.MainFrame();
  ASSERT_TRUE(WaitFor([&] { return frame.IsConnected(); }, 60000));
  ASSERT_TRUE(WaitForAdjustment(frame));
  CProject* project = frame.GetFramework().GetProjects()->GetProject();
  auto* device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->GetFunctions(), nullptr);
  CNetworkDtmItemCommand command;
  command.SetFunction(device->GetFunctions()->FindByFunctionId(kPropertiesFunction));
  ASSERT_NE(command.GetFunction(), nullptr);
  const std::vector<std::string> masks{"0x4122/2", "0x4131/0"};
  const std::vector<std::string> motor{"0x4001/1", "0x4001/4"};
  const std::vector<std::string> masksBefore = Read(masks);
  ASSERT_EQ(masksBefore.size(), 2u);

  // The first opening: the motor page, two values typed, OK.
  script.OnDialog([&](Driver& view) {
    CWnd* page = PageWith(view.Window(), IDC_MOTOR_NOMINAL_CURRENT);
    ASSERT_NE(page, nullptr) << "the view opens on the motor page";
    EXPECT_TRUE(page->IsWindowVisible());
    Grab(view.Window(), "1_opened");
    Driver(*page).Type(IDC_MOTOR_NOMINAL_CURRENT, u"1500");
    Driver(*page).Type(IDC_MOTOR_MAX_SPEED, u"6000");
    Grab(view.Window(), "2_typed");
    view.Click(IDOK);
  });
  EXPECT_EQ(command.Execute(), 1);
  ASSERT_TRUE(WaitFor([&] { return script.Pending() == 0u; }, 20000));
  EXPECT_TRUE(WaitFor([&] { return Read(motor) == std::vector<std::string>{Hex(1500), Hex(6000)}; }, 20000));
  EXPECT_TRUE(script.Boxes().empty()) << "written without a message";
  // The masks of the controller's input configuration: DI1 to DI6's functions (1 to 6 and 8 one bit each of
  // the digital mask) and the analog input's (1 the set value, of the current or the speed by the mode of
  // operation, 2 the current limit, 4 the offset, 5 the ramp, 6 to 8 the fixed values).
  const std::vector<std::string> configuration =
      Read({"0x3103/0", "0x3104/0", "0x3105/0", "0x3106/0", "0x310A/0", "0x310B/0", "0x3040/0", "0x4020/2"});
  ASSERT_EQ(configuration.size(), 8u);
  unsigned digital = 0, analog = 0;
  for (std::size_t pin = 0; pin < 6; ++pin) {
    const unsigned function = std::stoul(configuration[pin], nullptr, 16);
    ASSERT_NE(function, 7u) << "no PWM input in the shipped configuration";
    ASSERT_NE(function, 9u) << "no RC servo input in the shipped configuration";
    if (function >= 1 && function <= 8 && function != 7) digital |= 1u << (function - 1);
  }
  const unsigned input = std::stoul(configuration[6], nullptr, 16);
  const unsigned mode = std::stoul(configuration[7], nullptr, 16);
  const unsigned analogBits[] = {0, mode == 1 ? 0x01u : 0x02u, 0x01, 0, 0x10, 0x100, 0x800, 0x1000, 0x4000};
  if (input < std::size(analogBits)) analog = analogBits[input];
  EXPECT_TRUE(WaitFor(
      [&] {
        return Read(masks) == std::vector<std::string>{Hex(digital), Hex(analog)};
      },
      20000))
      << Read(masks)[0] << " " << Read(masks)[1];
  const std::vector<std::string> masksAfter = Read(masks);

  // The second opening: a change, then Cancel.
  script.OnDialog([&](Driver& view) {
    CWnd* page = PageWith(view.Window(), IDC_MOTOR_NOMINAL_CURRENT);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Driver(*page).Text(IDC_MOTOR_NOMINAL_CURRENT).substr(0, 4), u"1500");
    EXPECT_EQ(Read(masks), (std::vector<std::string>{Hex(0), Hex(0)})) << "no input acts while the view is open";
    Driver(*page).Type(IDC_MOTOR_NOMINAL_CURRENT, u"1700");
    Grab(view.Window(), "3_changed");
    view.Click(IDCANCEL);
  });
  // The controller monitor's way in: an empty path opens the view on the motor page too.
  korvel::com::CComPtr<IControllerMonitor> monitor;
  ASSERT_TRUE(SUCCEEDED(
      device->GetDtmWrapper()->GetDtm()->QueryInterface(IID_IControllerMonitor, reinterpret_cast<void**>(&monitor))));
  EXPECT_EQ(monitor->ShowPropertiesDialog(korvel::com::CComBSTR(u"")), E_FAIL) << "cancelled";
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(Read(masks), masksAfter) << "the masks back as before";
  EXPECT_EQ(Read(motor), (std::vector<std::string>{Hex(1500), Hex(6000)}));

  // On a topic path.
  script.OnDialog([&](Driver& view) {
    auto* tree = static_cast<CTreeCtrl*>(view.Control(IDC_PROPERTIES_TREE));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), u"Motor/Sensors") << "the group item itself";
    Grab(view.Window(), "4_motor_sensors");
    view.Click(IDCANCEL);
  });
  EXPECT_EQ(monitor->ShowPropertiesDialog(korvel::com::CComBSTR(u"motorSensors")), E_FAIL) << "cancelled";
  EXPECT_EQ(script.Pending(), 0u);
  monitor.Release();
  driver.CloseWith(57665);
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
