// The search and open dialogs run headless, driven by control id as a user drives them.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "comm/virtual_search/ModelSearchOperations.h"
#include "comm/virtual_search/ui/OpenDeviceDlg.h"
#include "comm/virtual_search/ui/SearchCommunicationDlg.h"
#include "comm/virtual_search/ui/VirtualDialogs.h"
#include "platform/resources/resources.h"
#include "platform/uitest/harness.h"
#include "testing/search_fakes/FakeSearchManager.h"
#include "virtual_search_resource.h"

// Fontconfig, under the widgets, keeps its configuration for the life of the process; a leak check of a
// sanitizer build is told so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

namespace {

using korvel::test::FakeSearchManager;
using korvel::test::Setting;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

CComboBox* Combo(Driver& d, int id) { return static_cast<CComboBox*>(d.Control(id)); }

TEST(VirtualDialogTemplates, ControlsAndGeometry) {
  struct Control {
    int id;
    const char16_t* className;
    SHORT x, y, cx, cy;
  };
  struct Template {
    UINT id;
    const char16_t* caption;
    SHORT cx, cy;
    std::vector<Control> controls;
  };
  const Template templates[] = {
      {IDD_VCS_OPEN_DEVICE,
       u"Open Device",
       222,
       135,
       {{IDC_VCS_DEVICE_NAME, u"COMBOBOX", 86, 12, 121, 130},
        {IDC_VCS_PROTOCOL_STACK_NAME, u"COMBOBOX", 86, 27, 121, 130},
        {IDC_VCS_INTERFACE_NAME, u"COMBOBOX", 86, 42, 121, 130},
        {IDC_VCS_PORT_NAME, u"COMBOBOX", 86, 57, 121, 130},
        {IDC_VCS_BAUDRATE, u"COMBOBOX", 86, 72, 121, 130},
        {IDC_VCS_TIMEOUT, u"EDIT", 86, 87, 55, 12},
        {IDCANCEL, u"BUTTON", 86, 110, 50, 14},
        {IDOK, u"BUTTON", 157, 110, 50, 14}}},
      {IDD_VCS_OPEN_DRIVE,
       u"Open Drive Communication",
       171,
       74,
       {{IDC_VCS_DRIVE_NAME, u"COMBOBOX", 70, 12, 90, 130},
        {IDC_VCS_NODE_ID, u"COMBOBOX", 70, 27, 90, 126},
        {IDOK, u"BUTTON", 55, 50, 50, 14},
        {IDCANCEL, u"BUTTON", 110, 50, 50, 14}}},
      {IDD_VCS_OPEN_PLC,
       u"Open PLC Communication",
       171,
       74,
       {{IDC_VCS_PLC_NAME, u"COMBOBOX", 70, 12, 90, 130},
        {IDC_VCS_NODE_ID, u"COMBOBOX", 70, 27, 90, 126},
        {IDOK, u"BUTTON", 55, 50, 50, 14},
        {IDCANCEL, u"BUTTON", 110, 50, 50, 14}}},
      {IDD_VCS_SEARCH_COMMUNICATION,
       u"Search Communication",
       230,
       122,
       {{IDOK, u"BUTTON", 90, 101, 50, 14},
        {IDC_VCS_SEARCH_TEXT, u"STATIC", 7, 7, 216, 8},
        {IDC_VCS_SEARCH_PROGRESS, u"msctls_progress32", 7, 18, 216, 10}}},
  };
  for (const auto& t : templates) {
    const auto* dialog = korvel::resources::FindDialog(korvel::resources::ResId(static_cast<WORD>(t.id)));
    ASSERT_NE(dialog, nullptr) << t.id;
    EXPECT_EQ(dialog->caption, t.caption);
    EXPECT_EQ(dialog->cx, t.cx);
    EXPECT_EQ(dialog->cy, t.cy);
    EXPECT_EQ(dialog->fontFace, u"MS Shell Dlg 2");
    for (const auto& c : t.controls) {
      const auto it = std::find_if(dialog->controls.begin(), dialog->controls.end(),
                                   [&](const auto& control) { return control.id == c.id; });
      ASSERT_NE(it, dialog->controls.end()) << t.id << " " << c.id;
      EXPECT_EQ(it->className, c.className) << c.id;
      EXPECT_EQ((std::vector<SHORT>{it->x, it->y, it->cx, it->cy}), (std::vector<SHORT>{c.x, c.y, c.cx, c.cy}))
          << t.id << " " << c.id;
      if (it->className == u"COMBOBOX") {
        EXPECT_EQ(it->style & 0x3u, 0x3u) << "drop-down list " << c.id;  // CBS_DROPDOWNLIST
        EXPECT_EQ(it->style & 0x100u, 0u) << "not sorted " << c.id;      // CBS_SORT
      }
    }
  }
  // The six search rows, 9 dialog units apart, top to bottom.
  const auto* search = korvel::resources::FindDialog(korvel::resources::ResId(WORD{IDD_VCS_SEARCH_COMMUNICATION}));
  ASSERT_NE(search, nullptr);
  const int rows[6][3] = {{7690, 7696, 7705}, {7691, 7697, 7707}, {7692, 7698, 7706},
                          {7693, 7699, 7710}, {7694, 7700, 7711}, {7695, 7701, 7709}};
  std::optional<SHORT> previousY;
  for (const auto& row : rows) {
    std::optional<SHORT> y;
    for (int id : row) {
      const auto it = std::find_if(search->controls.begin(), search->controls.end(),
                                   [&](const auto& control) { return control.id == id; });
      ASSERT_NE(it, search->controls.end()) << id;
      if (y) {
        EXPECT_EQ(it->y, *y) << id;
      }
      y = it->y;
    }
    if (previousY) {
      EXPECT_EQ(*y - *previousY, 9);
    }
    previousY = y;
  }
}

// A manager whose second candidate (COM2) answers.
void SerialTree(FakeSearchManager& m) {
  m.lists[u""] = {u"SERVO"};
  m.lists[u"SERVO"] = {u"VANTRA"};
  m.lists[u"SERVO|VANTRA"] = {u"KORVEL SERIAL V2", u"CANopen"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2"] = {u"RS232"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232"] = {u"COM1", u"COM2"};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1"] = {115200};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2"] = {115200};
  m.defaultTimeouts[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232"] = 500;
  m.lists[u"SERVO|VANTRA|CANopen"] = {u"Board"};
  m.lists[u"SERVO|VANTRA|CANopen|Board"] = {u"CAN0"};
  m.baudrates[u"SERVO|VANTRA|CANopen|Board|CAN0"] = {1000000};
}

// Waits in the dialog's own loop until the search has ended it; notes whether it was seen then.
std::function<void(Driver&)> AwaitEnd(bool* visibleAtEnd) {
  return [visibleAtEnd](Driver& d) {
    auto& dialog = dynamic_cast<CDialog&>(d.Window());
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return dialog.IsEnding(); }, 20000));
    *visibleAtEnd = dialog.IsWindowVisible() != FALSE;
  };
}

TEST(SearchCommunicationDialog, SearchModesDecideVisibilityAndResultMessage) {
  struct Case {
    std::uint32_t mode;
    bool visible;
    bool message;
  };
  for (const Case c : {Case{0, true, false}, Case{1, true, true}, Case{2, false, true}, Case{3, false, false}}) {
    FakeSearchManager m;
    SerialTree(m);
    m.answers = [](const CCommunicationSetting& s, std::uint8_t) { return s.m_strPortName == u"COM2"; };
    CCommandRoot probe;
    bool visible = false;
    UiScript script;
    script.OnDialog(AwaitEnd(&visible));
    if (c.message) script.OnMessageBox(IDOK, u"Correct communication setting found.\n\n\tPort:\t\tCOM2\n");
    std::uint32_t handle = 0;
    EXPECT_TRUE(RunSearchCommunication(&m, 0, &probe, u"", u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"",
                                       &handle, c.mode, [] {}))
        << c.mode;
    EXPECT_EQ(visible, c.visible) << c.mode;
    EXPECT_EQ(script.Pending(), 0u) << c.mode;
    EXPECT_EQ(script.Boxes().size(), c.message ? 1u : 0u) << c.mode;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(std::u16string(m.SettingOf(handle).m_strPortName), u"COM2");
  }
}

struct ShownSearch {
  std::vector<std::u16string> labels;  // empty for a hidden row
  int height = 0;
  std::u16string text;
};

ShownSearch ShowSearch(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& port) {
  FakeSearchManager m;
  SerialTree(m);
  CCommandRoot probe;
  CSearchCommunicationDlg dialog;
  dialog.InitSearch(&m, 0, &probe, u"Looking", 0);
  dialog.SetSearchSettings(u"SERVO", device, u"KORVEL SERIAL V2", u"RS232", port);
  dialog.GetWorker().SetSettleWait([] {});
  ShownSearch shown;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    shown.text = d.Text(IDC_VCS_SEARCH_TEXT);
    const int labels[] = {IDC_VCS_ROW0_LABEL, IDC_VCS_ROW1_LABEL, IDC_VCS_ROW2_LABEL,
                          IDC_VCS_ROW3_LABEL, IDC_VCS_ROW4_LABEL, IDC_VCS_ROW5_LABEL};
    for (int id : labels) {
      shown.labels.push_back(d.Control(id)->IsWindowVisible() ? d.Text(id) : u"");
    }
    RECT r;
    d.Window().GetWindowRect(&r);
    shown.height = r.bottom - r.top;
    bool visible = false;
    AwaitEnd (&visible)(d);
  });
  dialog.DoModal();
  return shown;
}

TEST(SearchCommunicationDialog, RowsShowTheSearchedLevelsAndTheDialogShrinks) {
  const ShownSearch all = ShowSearch(u"", u"");
  const ShownSearch given = ShowSearch(u"VANTRA", u"COM1");
  EXPECT_EQ(all.text, u"Looking");
  EXPECT_EQ(all.labels,
            (std::vector<std::u16string>{u"Device", u"ProtocolStack", u"Interface", u"Port", u"Baudrate", u"Timeout"}));
  EXPECT_EQ(given.labels, (std::vector<std::u16string>{u"Baudrate", u"Timeout", u"", u"", u"", u""}));
  EXPECT_EQ(all.height - given.height, 60);
}

// A dialog whose worker can be watched for the "&Exit" request.
class WatchedWorker : public CSearchCommunicationThread {
 public:
  bool StopRequested() const { return m_bRunning.load() == FALSE; }
};
class WatchedSearchDlg : public CSearchCommunicationDlg {
 public:
  WatchedSearchDlg() : CSearchCommunicationDlg(std::make_unique<WatchedWorker>()) {}
  WatchedWorker& Watched() { return static_cast<WatchedWorker&>(GetWorker()); }
};

TEST(SearchCommunicationDialog, ExitDuringATryRestoresTheStartSetting) {
  FakeSearchManager m;
  SerialTree(m);
  const std::uint32_t start =
      m.OpenWith(Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM9", 19200, 700));
  CCommandRoot probe;
  WatchedSearchDlg dialog;
  dialog.InitSearch(&m, start, &probe, u"", 1);
  dialog.SetSearchSettings(u"SERVO", u"VANTRA", u"", u"", u"");
  std::atomic<int> tries{0};
  dialog.GetWorker().SetSettleWait([&] {
    // The second try waits until the user has pressed "&Exit".
    if (++tries == 2) {
      while (!dialog.Watched().StopRequested()) std::this_thread::yield();
    }
  });
  UiScript script;
  script.OnDialog([&](Driver& d) {
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return tries.load() == 2; }));
    d.Click(IDOK);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return dialog.IsEnding(); }));
  });
  script.OnMessageBox(IDOK, u"No communication setting found.");
  dialog.DoModal();
  EXPECT_FALSE(dialog.GetFound());
  EXPECT_EQ(tries.load(), 2);
  EXPECT_FALSE(m.IsOpen(start));
  ASSERT_NE(dialog.GetFoundHandle(), 0u);
  const CCommunicationSetting reopened = m.SettingOf(dialog.GetFoundHandle());
  EXPECT_EQ(std::u16string(reopened.m_strPortName), u"COM9");
  EXPECT_EQ(reopened.m_dBaudrate, 19200u);
}

TEST(SearchCommunicationDialog, EscapeEndsAtOnceAndTheStoppedWorkerLeavesTheStartSettingOpen) {
  FakeSearchManager m;
  SerialTree(m);
  const std::uint32_t start =
      m.OpenWith(Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM9", 19200, 700));
  CCommandRoot probe;
  WatchedSearchDlg dialog;
  dialog.InitSearch(&m, start, &probe, u"", 1);
  dialog.SetSearchSettings(u"SERVO", u"", u"", u"", u"");
  std::atomic<int> tries{0};
  dialog.GetWorker().SetSettleWait([&] {
    ++tries;
    while (!dialog.Watched().StopRequested()) std::this_thread::yield();
  });
  // No message box step: the result is not told after Escape.
  UiScript script;
  script.OnDialog([&](Driver& d) {
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return tries.load() == 1; }));
    d.Key(Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.GetFound());
  EXPECT_EQ(tries.load(), 1);
  ASSERT_NE(dialog.GetFoundHandle(), 0u);
  EXPECT_EQ(std::u16string(m.SettingOf(dialog.GetFoundHandle()).m_strPortName), u"COM9");
  EXPECT_EQ(script.Boxes().size(), 0u);
}

TEST(SearchCommunicationDialog, WholeRangeFindsTheNodeThatAnswers) {
  FakeSearchManager m;
  SerialTree(m);
  m.answers = [](const CCommunicationSetting& s, std::uint8_t node) {
    return s.m_strProtocolStackName == u"CANopen" && node == 5;
  };
  CCommandRoot probe;
  UiScript script;
  bool visible = false;
  script.OnDialog(AwaitEnd(&visible));
  std::uint16_t node = 0;
  std::uint32_t handle = 0;
  EXPECT_TRUE(RunSearchCommunicationWholeCanIdRange(&m, 0, &probe, u"", u"SERVO", u"VANTRA", u"", u"", u"", &node,
                                                    &handle, 3, [] {}));
  EXPECT_TRUE(visible);  // the whole-range dialog is always seen
  EXPECT_EQ(node, 5);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(std::u16string(m.SettingOf(handle).m_strProtocolStackName), u"CANopen");
}

TEST(SearchCommunicationDialog, ADialogRunWithoutSearchEndsWithNothingFound) {
  CSearchCommunicationDlg dialog;
  UiScript script;
  bool visible = false;
  script.OnDialog(AwaitEnd(&visible));
  script.OnMessageBox(IDOK, u"No communication setting found.");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(dialog.GetFound());
  EXPECT_EQ(dialog.GetFoundHandle(), 0u);
  EXPECT_TRUE(dialog.GetCandidates().empty());
}

TEST(SearchCommunicationDialog, MissingPieceRunsNoDialog) {
  FakeSearchManager m;
  CCommandRoot probe;
  std::uint32_t handle = 7;
  EXPECT_FALSE(RunSearchCommunication(&m, 0, nullptr, u"", u"", u"", u"", u"", u"", &handle, 1));
  EXPECT_FALSE(RunSearchCommunication(nullptr, 0, &probe, u"", u"", u"", u"", u"", u"", &handle, 1));
  EXPECT_FALSE(RunSearchCommunication(&m, 0, &probe, u"", u"", u"", u"", u"", u"", nullptr, 1));
  EXPECT_EQ(handle, 7u);
}

void DeviceTree(FakeSearchManager& m) {
  m.lists[u"SERVO"] = {u"VANTRA"};
  m.lists[u"SERVO|VANTRA"] = {u"KORVEL SERIAL V2"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2"] = {u"RS232", u"USB"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232"] = {u"COM1"};
  m.lists[u"SERVO|VANTRA|KORVEL SERIAL V2|USB"] = {u"USB0"};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1"] = {9600};
  m.baudrates[u"SERVO|VANTRA|KORVEL SERIAL V2|USB|USB0"] = {1000000, 500000};
  m.defaultTimeouts[u"SERVO|VANTRA|KORVEL SERIAL V2|USB"] = 500;
}

TEST(OpenDeviceDialog, ChoosingInterfaceAndTimeoutOpensThem) {
  FakeSearchManager m;
  DeviceTree(m);
  UiScript script;
  script.OnDialog([](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Open Device");
    EXPECT_EQ(Combo(d, IDC_VCS_DEVICE_NAME)->GetLBText(0), u"VANTRA");
    EXPECT_EQ(Combo(d, IDC_VCS_INTERFACE_NAME)->GetCount(), 2);
    EXPECT_EQ(d.Text(IDC_VCS_TIMEOUT), u"300");
    d.Select(IDC_VCS_INTERFACE_NAME, 1);
    EXPECT_EQ(Combo(d, IDC_VCS_PORT_NAME)->GetLBText(0), u"USB0");
    EXPECT_EQ(Combo(d, IDC_VCS_BAUDRATE)->GetCount(), 2);
    EXPECT_EQ(d.Text(IDC_VCS_TIMEOUT), u"500");  // back to the new combination's default
    d.Select(IDC_VCS_BAUDRATE, 1);
    d.Type(IDC_VCS_TIMEOUT, u"1234");
    d.Leave(IDC_VCS_TIMEOUT);
    d.Click(IDOK);
  });
  std::uint32_t holder = 300;
  const std::uint32_t handle = RunOpenDeviceDialog({u"SERVO"}, nullptr, &holder, m);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(std::u16string(m.SettingOf(handle).m_strPortName), u"USB0");
  EXPECT_EQ(m.SettingOf(handle).m_dBaudrate, 500000u);
  EXPECT_EQ(m.SettingOf(handle).m_dTimeout, 1234u);
  EXPECT_EQ(holder, 1234u);
}

TEST(OpenDeviceDialog, RefusedSettingsCloseTheDeviceAgain) {
  FakeSearchManager m;
  DeviceTree(m);
  m.refuseSettings = true;
  UiScript script;
  script.OnDialog([](Driver& d) { d.Click(IDOK); });
  std::uint32_t holder = 0;
  EXPECT_EQ(RunOpenDeviceDialog({u"SERVO"}, nullptr, &holder, m), 0u);
  EXPECT_EQ(m.Log(),
            (std::vector<std::string>{"open 262145 SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1", "close 262145"}));
}

TEST(OpenSubDeviceDialog, DriveAndPlcOpenBehindTheGatewayWithTheNodeId) {
  struct Case {
    bool plc;
    int nameList;
    const char16_t* caption;
  };
  for (const Case c : {Case{false, IDC_VCS_DRIVE_NAME, u"Open Drive Communication"},
                       Case{true, IDC_VCS_PLC_NAME, u"Open PLC Communication"}}) {
    FakeSearchManager m;
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), c.caption);
      EXPECT_EQ(Combo(d, c.nameList)->GetCount(), 2);
      EXPECT_EQ(Combo(d, c.nameList)->GetCurSel(), 1);
      EXPECT_EQ(Combo(d, IDC_VCS_NODE_ID)->GetCount(), 127);
      d.Select(c.nameList, 0);
      d.Select(IDC_VCS_NODE_ID, 9);
      d.Click(IDOK);
    });
    const std::uint32_t handle = c.plc ? RunOpenPlcDialog(0x40009, nullptr, m, u"PLC", {u"One", u"Two"})
                                       : RunOpenDriveDialog(0x40009, nullptr, m, u"SERVO", {u"One", u"Two"});
    EXPECT_EQ(handle, 262145u);
    const std::string owner = c.plc ? "PLC" : "SERVO";
    EXPECT_EQ(m.Log(),
              (std::vector<std::string>{"sub 262145 " + owner + "|One on 262153", "param 3 262145 NodeId 10"}));
  }
}

}  // namespace

namespace {

struct Holder {
  virtual ~Holder() = default;
  std::uint32_t m_dTimeout = 0;
};

// The module's dialog service, installed for one test, with searches that do not wait.
class InstalledDialogs {
 public:
  InstalledDialogs() : previous_(SetVirtualDialogService(&VirtualDialogs())) {
    VirtualDialogs().SetSettleWait([] {});
  }
  ~InstalledDialogs() {
    VirtualDialogs().SetSettleWait(nullptr);
    SetVirtualDialogService(previous_);
  }

 private:
  CVirtualDialogService* previous_;
};

TEST(ModelSearchOperations, RefuseWithoutDialogWhatCannotRun) {
  FakeSearchManager m;
  SerialTree(m);
  CCommandRoot probe;
  Holder holder;
  std::uint32_t handle = 5;
  // No service in the module: nothing runs.
  EXPECT_FALSE(korvel::comm::SearchCommunicationInOut(&m, &handle, &probe, u"", u"SERVO", u"", u"", 1));
  EXPECT_FALSE(korvel::comm::ShowOpenDeviceDialogFor(&m, &holder, {u"SERVO"}, &handle, nullptr));
  InstalledDialogs installed;
  // No script step: a dialog coming up would fail the test.
  UiScript script;
  EXPECT_FALSE(korvel::comm::SearchCommunicationInOut(&m, nullptr, &probe, u"", u"SERVO", u"", u"", 1));
  EXPECT_FALSE(
      korvel::comm::SearchCommunicationInOut<FakeSearchManager>(nullptr, &handle, &probe, u"", u"", u"", u"", 1));
  EXPECT_FALSE(korvel::comm::SearchCommunicationFrom(&m, 0, &probe, u"", u"", u"", u"", u"", u"", nullptr, 1));
  EXPECT_FALSE(korvel::comm::SearchCommunicationWholeCanIdRangeFrom(&m, 0, nullptr, u"", u"", u"", u"", u"", u"",
                                                                    nullptr, &handle, 1));
  EXPECT_FALSE(korvel::comm::ShowOpenDeviceDialogFor(&m, static_cast<Holder*>(nullptr), {u"SERVO"}, &handle, nullptr));
  EXPECT_FALSE(korvel::comm::ShowOpenDeviceDialogFor(&m, &holder, {u"SERVO"}, nullptr, nullptr));
  EXPECT_FALSE(korvel::comm::ShowOpenSubDeviceDialogFor(true, &m, static_cast<Holder*>(nullptr), u"PLC", {u"A"},
                                                        0x40001, &handle, nullptr));
  EXPECT_EQ(handle, 5u);
  EXPECT_TRUE(m.Log().empty());
}

TEST(ModelSearchOperations, InOutHandleSearchesInterfaceAndPortAndReplacesTheHandle) {
  FakeSearchManager m;
  SerialTree(m);
  m.answers = [](const CCommunicationSetting& s, std::uint8_t) { return s.m_strPortName == u"COM2"; };
  std::uint32_t handle =
      m.OpenWith(korvel::test::Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM1", 115200, 500));
  const std::uint32_t start = handle;
  CCommandRoot probe;
  UiScript script;
  script.OnDialog([](Driver& d) {
    // Interface and port are always searched here, the device and stack given.
    EXPECT_EQ(d.Text(IDC_VCS_ROW0_LABEL), u"Interface");
    EXPECT_EQ(d.Text(IDC_VCS_ROW1_LABEL), u"Port");
    bool visible = false;
    AwaitEnd (&visible)(d);
  });
  script.OnMessageBox(IDOK, u"\tInterface:\tRS232\n\tPort:\t\tCOM2\n");
  InstalledDialogs installed;
  EXPECT_TRUE(
      korvel::comm::SearchCommunicationInOut(&m, &handle, &probe, u"", u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", 1));
  EXPECT_NE(handle, start);
  EXPECT_FALSE(m.IsOpen(start));
  EXPECT_EQ(std::u16string(m.SettingOf(handle).m_strPortName), u"COM2");
}

TEST(ModelSearchOperations, OpenDialogsThroughTheServiceUseTheHolder) {
  FakeSearchManager m;
  DeviceTree(m);
  Holder holder;
  holder.m_dTimeout = 250;
  InstalledDialogs installed;
  UiScript script;
  script.OnDialog([](Driver& d) {
    EXPECT_EQ(d.Text(IDC_VCS_TIMEOUT), u"250");
    d.Type(IDC_VCS_TIMEOUT, u"600");
    d.Click(IDOK);
  });
  script.OnDialog([](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Open Drive Communication");
    d.Click(IDOK);
  });
  std::uint32_t handle = 0;
  EXPECT_TRUE(korvel::comm::ShowOpenDeviceDialogFor(&m, &holder, {u"SERVO"}, &handle, nullptr));
  EXPECT_EQ(holder.m_dTimeout, 600u);
  EXPECT_EQ(m.SettingOf(handle).m_dTimeout, 600u);
  std::uint32_t drive = 0;
  EXPECT_TRUE(
      korvel::comm::ShowOpenSubDeviceDialogFor(false, &m, &holder, u"SERVO", {u"Drive"}, handle, &drive, nullptr));
  EXPECT_EQ(m.Log().back(), "param 3 " + std::to_string(drive) + " NodeId 1");
  EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace
