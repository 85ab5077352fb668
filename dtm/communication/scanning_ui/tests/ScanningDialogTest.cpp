// The scanning dialog over a scanner with scripted results, shown modally and driven by control id:
// progress and status, the status log, the rows in key order, the buttons while busy and idle, OK's node
// checks, Cancel's restored setting, Enter in the list, the device menu, and a dialog ended while a scan
// runs.
#include "ScanningDialogTest.h"

#include <gtest/gtest.h>

#include "dtm/communication/scanning_ui/NetworkScanningDlg.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "platform/text/format.h"
#include "platform/ui/frame.h"
#include "platform/ui/help.h"
#include "platform/ui/views.h"

namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using namespace scanning_ui_test;

// Takes every status notification (the scanner stores the texts only while it has a callback).
class CSilentCallback : public CScanningCallback {
 public:
  bool OnScanningStarted() override { return true; }
  bool OnScanningFinished() override { return true; }
  bool OnShowRunning() override { return true; }
  bool OnHideRunning() override { return true; }
  bool OnDeviceAdded(std::int32_t) override { return true; }
  bool OnDeviceChanged(std::int32_t) override { return true; }
  bool OnSettingChanged() override { return true; }
  bool OnStatusText(std::int32_t) override { return true; }
  bool OnProgress(std::int32_t) override { return true; }
};

// One menu as it was offered: the texts of its items ("-" for a separator) and which were enabled.
struct OfferedMenu {
  std::vector<std::u16string> items;
  std::vector<bool> enabled;
};

class ScanningDialog : public testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<CRecordingTarget>();
    target = owned.get();
    target->ports = {u"USB0", u"USB1"};
    target->currentPort = u"USB1";
    ASSERT_TRUE(manager.SetScanningTarget(std::move(owned)));
    scanner = manager.GetScanner();
    method = manager.method;
    SetShowDipSwitchWarnings(true);
  }
  void TearDown() override {
    if (scanner->IsRunning()) scanner->Stop();
  }

  INT_PTR RunDialog(int showSettings = 1) {
    dialog.SetScanningManager(&manager, u"KORVEL SERIAL V2", 0, showSettings);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.Pending(), 0u);
    return result;
  }
  // Lists the device in the scanner alone and tells the dialog, as the scanner does when it finds one.
  void Report(std::unique_ptr<CNetworkScanningDevice> device) {
    scanner->DeleteDevices();
    ASSERT_TRUE(scanner->AddDevice(*device));
    dialog.SendMessage(WM_SCANNING_DEVICE_ADDED, 1);
  }
  // Lists all devices in the scanner and reports each.
  void ListAll(std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices) {
    for (auto& device : devices) ASSERT_TRUE(scanner->AddDevice(*device));
    for (std::size_t number = 1; number <= devices.size(); ++number)
      dialog.SendMessage(WM_SCANNING_DEVICE_ADDED, number);
  }
  std::vector<std::u16string> CopyKeys() const {
    std::vector<std::u16string> keys;
    for (std::size_t i = 0; i < dialog.GetDeviceCopyCount(); ++i) keys.push_back(dialog.GetDeviceCopy(i)->GetKey());
    return keys;
  }
  // The list's rows: each row's device is the copy at its position.
  void ExpectRowsFollowCopies(Driver& d) {
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_SCAN_DEVICE_LIST));
    ASSERT_EQ(static_cast<std::size_t>(list->GetItemCount()), dialog.GetDeviceCopyCount());
    for (int row = 0; row < list->GetItemCount(); ++row)
      EXPECT_EQ(list->GetItemData(row),
                reinterpret_cast<DWORD_PTR>(dialog.GetDeviceCopy(static_cast<std::size_t>(row))));
  }
  bool Enabled(Driver& d, int id) { return d.Control(id)->IsWindowEnabled() != FALSE; }
  // A click on a button, which takes the focus as the mouse gives it.
  void Press(Driver& d, int id) {
    d.Control(id)->SetFocus();
    d.Click(id);
  }
  // Opens the context menu on a row (or, with -1, below the rows) and answers it with `command`.
  OfferedMenu ContextMenuAt(Driver& d, int row, UINT command) {
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_SCAN_DEVICE_LIST));
    CRect rect;
    CPoint point(20, 0);
    if (row >= 0 && list->GetItemRect(row, &rect)) {
      point.y = rect.CenterPoint().y;
    } else {
      list->GetClientRect(&rect);
      point.y = rect.bottom - 4;
    }
    list->ClientToScreen(&point);
    OfferedMenu offered;
    auto previous = korvel::ui::SetPopupMenuHook([&](CMenu& menu) -> UINT {
      for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const UINT id = menu.GetMenuItemID(i);
        offered.items.push_back(id == 0 ? u"-" : menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION));
        offered.enabled.push_back((menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) == 0);
      }
      return command;
    });
    dialog.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list->GetSafeHwnd()),
                       MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    korvel::ui::SetPopupMenuHook(previous);
    return offered;
  }

  CTestScanningManager manager;
  CNetworkScanner* scanner = nullptr;
  CRecordingTarget* target = nullptr;
  CScriptedMethod* method = nullptr;
  CDirectNetworkScanningDlg dialog;
  UiScript script;
};

TEST_F(ScanningDialog, ProgressShowsWholePercentsAndIgnoresValuesOutOfRange) {
  struct Case {
    std::int64_t value;
    const char16_t* status;  // null: ignored
    int position;
  };
  const Case cases[] = {
      {0, u"Status  : 0%", 0},
      {999, u"Status  : 99%", 999},
      {1000, u"Status  : 100%", 1000},
      {1001, u"Status  : 100%", 1001},
      {32766, u"Status  : 100%", 32766},
      {500, u"Status  : 50%", 500},
      {32767, nullptr, 500},
      {40000, nullptr, 500},
      {-1, nullptr, 500},
      {-1000, nullptr, 500},
  };
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_SCAN_STATUS_TEXT), u"Status  : 0%");
    auto* progress = static_cast<CProgressCtrl*>(d.Control(IDC_SCAN_PROGRESS));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.value);
      const std::u16string before = d.Text(IDC_SCAN_STATUS_TEXT);
      const LRESULT result =
          dialog.SendMessage(WM_SCANNING_PROGRESS, static_cast<WPARAM>(static_cast<std::uint32_t>(c.value)));
      EXPECT_EQ(result, c.status == nullptr ? -1 : 0);
      EXPECT_EQ(d.Text(IDC_SCAN_STATUS_TEXT), c.status == nullptr ? before : std::u16string(c.status));
      EXPECT_EQ(progress->GetPos(), std::min(c.position, 1000));
    }
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, TheStatusLogBreaksLinesAndKeepsTheNewestInView) {
  CSilentCallback callback;
  scanner->SetCallback(&callback);
  for (int i = 1; i <= 40; ++i) scanner->PostStatusText(korvel::text::Format(u"line %i", i));
  scanner->SetCallback(nullptr);
  script.OnDialog([&](Driver& d) {
    dialog.SendMessage(WM_SCANNING_STATUS_TEXT, 1);
    EXPECT_EQ(dialog.GetStatusLog(), u"line 1");
    dialog.SendMessage(WM_SCANNING_STATUS_TEXT, 2);
    dialog.SendMessage(WM_SCANNING_STATUS_TEXT, 0x10001);  // a key the scanner does not know
    dialog.SendMessage(WM_SCANNING_STATUS_TEXT, 99);
    EXPECT_EQ(dialog.GetStatusLog(), u"line 1\r\nline 2");
    auto* log = static_cast<CRichEditCtrl*>(d.Control(IDC_SCAN_STATUS_LOG));
    EXPECT_EQ(log->GetLineCount(), 2);
    EXPECT_EQ(log->GetFirstVisibleLine(), 0);
    for (WPARAM key = 3; key <= 40; ++key) dialog.SendMessage(WM_SCANNING_STATUS_TEXT, key);
    EXPECT_EQ(log->GetLineCount(), 40);
    // Scrolled down so that the newest lines are shown (the view holds fewer than 40 lines).
    EXPECT_GE(log->GetFirstVisibleLine(), 25);
    GrabForReview(dialog, "scanning_log");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, RowsStayInKeyOrderAndEmptyOrEqualKeysCountAsListed) {
  script.OnDialog([&](Driver& d) {
    for (const int key : {7, 3, 9, 5}) Report(CanOpenDevice(key, key, 100u + static_cast<std::uint32_t>(key)));
    EXPECT_EQ(CopyKeys(), (std::vector<std::u16string>{u"3", u"5", u"7", u"9"}));
    ExpectRowsFollowCopies(d);
    // An equal key is not added; its change updates the first row of that key.
    Report(CanOpenDevice(5, 5, 555));
    EXPECT_EQ(CopyKeys(), (std::vector<std::u16string>{u"3", u"5", u"7", u"9"}));
    dialog.SendMessage(WM_SCANNING_DEVICE_CHANGED, 1);
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_SCAN_DEVICE_LIST));
    EXPECT_EQ(static_cast<CNetworkScanningCANopenDevice*>(dialog.GetDeviceCopy(1))->GetValues().m_ulSerialNumber, 555u);
    EXPECT_EQ(list->GetItemText(1, 4), dialog.GetDeviceCopy(1)->GetText(kTextSerialNumber));
    // A device without a key counts as listed once any device is.
    Report(std::make_unique<CNetworkScanningCANopenDevice>());
    EXPECT_EQ(dialog.GetDeviceCopyCount(), 4u);
    // A device number the scanner does not know is ignored.
    dialog.SendMessage(WM_SCANNING_DEVICE_ADDED, 17);
    EXPECT_EQ(dialog.GetDeviceCopyCount(), 4u);
    ExpectRowsFollowCopies(d);
    GrabForReview(dialog, "scanning_rows");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, OnceADeviceWithoutKeyIsListedNoFurtherDeviceIsAdded) {
  script.OnDialog([&](Driver& d) {
    Report(std::make_unique<CNetworkScanningCANopenDevice>());
    Report(CanOpenDevice(4, 4, 104));
    EXPECT_EQ(CopyKeys(), (std::vector<std::u16string>{u""}));
    ExpectRowsFollowCopies(d);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, ButtonsFollowTheScanAndTheFoundDevicesAreListed) {
  method->found.push_back(CanOpenDevice(9, 9, 109));
  method->found.push_back(CanOpenDevice(2, 2, 102));
  method->holdUntilStopped = true;
  script.OnDialog([&](Driver& d) {
    const int buttons[] = {IDC_SCAN_START, IDC_SCAN_STOP, IDC_SCAN_SETTINGS, IDOK, IDCANCEL};
    auto states = [&] {
      std::vector<bool> enabled;
      for (const int id : buttons) enabled.push_back(Enabled(d, id));
      return enabled;
    };
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, true, true}));
    EXPECT_TRUE(d.Control(IDC_SCAN_SETTINGS)->IsWindowVisible());
    d.Click(IDC_SCAN_START);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return method->entered.load() && dialog.GetDeviceCopyCount() == 2; }));
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(CopyKeys(), (std::vector<std::u16string>{u"2", u"9"}));
    GrabForReview(dialog, "scanning_busy");
    d.Click(IDC_SCAN_STOP);
    EXPECT_FALSE(scanner->IsRunning());
    // The scanner's last messages: the stop's status line and the end.
    ASSERT_TRUE(korvel::uitest::WaitFor([&] {
      return d.Text(IDC_SCAN_STATUS_TEXT) == u"Status  : 100%" &&
             dialog.GetStatusLog().find(u"Scanning stopped manually") != std::u16string::npos;
    }));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, true, true}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, WithoutTheSettingsFlagTheSettingsButtonStaysHidden) {
  method->holdUntilStopped = true;
  script.OnDialog([&](Driver& d) {
    EXPECT_FALSE(d.Control(IDC_SCAN_SETTINGS)->IsWindowVisible());
    d.Click(IDC_SCAN_START);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return method->entered.load() && Enabled(d, IDC_SCAN_STOP); }));
    EXPECT_FALSE(d.Control(IDC_SCAN_SETTINGS)->IsWindowVisible());
    d.Click(IDC_SCAN_STOP);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return Enabled(d, IDC_SCAN_START); }));
    EXPECT_FALSE(d.Control(IDC_SCAN_SETTINGS)->IsWindowVisible());
    GrabForReview(dialog, "scanning_without_settings");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(0), IDCANCEL);
}

TEST_F(ScanningDialog, EscapeWhileAScanRunsStopsItAndJoinsTheThreadBeforeTheCallbackGoes) {
  method->holdUntilStopped = true;
  script.OnDialog([&](Driver& d) {
    d.Click(IDC_SCAN_START);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return method->entered.load() && !Enabled(d, IDCANCEL); }));
    d.Key(Qt::Key_Escape);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
  EXPECT_FALSE(scanner->IsRunning());
  EXPECT_EQ(scanner->GetCallback(), nullptr);
}

TEST_F(ScanningDialog, OkWithAnInvalidOrADoubledNodeAnsweredNoKeepsTheDialogOpen) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> keysAndNodes;
    const char16_t* message;
  };
  const Case cases[] = {
      {"invalid", {{3, 3}, {4, 255}}, u"Invalid node(s)."},
      {"doubled", {{3, 6}, {4, 6}}, u"Redundant node(s)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scanner->DeleteDevices();
    CDirectNetworkScanningDlg second;
    script.OnDialog([&](Driver& d) {
      std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
      for (const auto& [key, node] : c.keysAndNodes)
        devices.push_back(CanOpenDevice(key, node, 100u + static_cast<std::uint32_t>(key)));
      for (auto& device : devices) ASSERT_TRUE(scanner->AddDevice(*device));
      second.SendMessage(WM_SCANNING_DEVICE_ADDED, 1);
      second.SendMessage(WM_SCANNING_DEVICE_ADDED, 2);
      Press(d, IDOK);
      EXPECT_FALSE(second.IsEnding());
      EXPECT_TRUE(target->Calls("SendScanResult").empty());
      d.Click(IDCANCEL);
    });
    script.OnMessageBox(IDNO, c.message);
    second.SetScanningManager(&manager, u"KORVEL SERIAL V2", 0, 1);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Pending(), 0u);
    ASSERT_FALSE(script.Boxes().empty());
    EXPECT_NE(script.Boxes().back().text.find(u"Do you want to assign new Node ID(s)?"), std::u16string::npos);
  }
}

TEST_F(ScanningDialog, OkWithSoundNodesHandsTheResultToTheTarget) {
  script.OnDialog([&](Driver& d) {
    std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
    devices.push_back(CanOpenDevice(3, 3, 103));
    devices.push_back(CanOpenDevice(4, 4, 104));
    ListAll(std::move(devices));
    Press(d, IDOK);
  });
  EXPECT_EQ(RunDialog(), IDOK);
  EXPECT_EQ(target->Calls("SendScanResult").size(), 1u);
}

TEST_F(ScanningDialog, CancelRestoresTheSettingReadAtInitialisation) {
  script.OnDialog([&](Driver& d) {
    // As a scan leaves the channel elsewhere.
    target->currentPort = u"USB0";
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
  EXPECT_EQ(target->currentPort, u"USB1");
}

TEST_F(ScanningDialog, EnterInTheListChangesTheNodeIdOfTheSelectedRowAndNeverCloses) {
  script.OnDialog([&](Driver& d) {
    std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
    devices.push_back(CanOpenDevice(3, 3, 103));
    devices.push_back(CanOpenDevice(4, 4, 104));
    ListAll(std::move(devices));
    CWnd* list = d.Control(IDC_SCAN_DEVICE_LIST);
    list->SetFocus();
    // Nothing selected: nothing opens.
    korvel::uitest::PressKey(VK_RETURN);
    EXPECT_FALSE(dialog.IsEnding());
    korvel::ui::UserSelectListRow(list, 1);
    list->SetFocus();
    korvel::uitest::PressKey(VK_RETURN);
    EXPECT_FALSE(dialog.IsEnding());
    EXPECT_EQ(static_cast<CNetworkScanningCANopenDevice*>(dialog.GetDeviceCopy(1))->GetNodeId(), 9);
    d.Click(IDCANCEL);
  });
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Window().GetDlgItemText(IDC_NODE_ID_LIST), u"Node 4");
    d.Select(IDC_NODE_ID_LIST, u"Node 9");
    d.Click(IDOK);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, TheDeviceMenuOffersWhatTheDeviceAndTheStateAllow) {
  method->holdUntilStopped = true;
  method->found.push_back(CanOpenDevice(3, 3, 103));
  script.OnDialog([&](Driver& d) {
    std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
    devices.push_back(CanOpenDevice(3, 3, 103));
    ListAll(std::move(devices));
    auto direct = std::make_unique<CNetworkScanningDirectDevice>();
    direct->SetScanResult({}, kMethodName);
    scanner->DeleteDevices();
    ASSERT_TRUE(scanner->AddDevice(*direct));
    dialog.SendMessage(WM_SCANNING_DEVICE_ADDED, 1);
    ASSERT_EQ(CopyKeys(), (std::vector<std::u16string>{u"0", u"3"}));
    // The tree offers one transfer rate: no rate column, no rate item.
    const OfferedMenu canopen = ContextMenuAt(d, 1, 0);
    EXPECT_EQ(canopen.items,
              (std::vector<std::u16string>{u"Automatically Assign Node IDs", u"Change Node ID", u"-", u"Help\tF1"}));
    EXPECT_EQ(canopen.enabled, (std::vector<bool>{true, true, true, true}));
    const OfferedMenu plain = ContextMenuAt(d, 0, 0);
    EXPECT_EQ(plain.items, (std::vector<std::u16string>{u"Help\tF1"}));
    // Below the rows the help menu of the dialog comes.
    const OfferedMenu empty = ContextMenuAt(d, -1, 0);
    EXPECT_EQ(empty.items, (std::vector<std::u16string>{u"Help\tF1"}));
    d.Click(IDC_SCAN_START);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return method->entered.load(); }));
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return dialog.GetDeviceCopyCount() == 1; }));
    const OfferedMenu busy = ContextMenuAt(d, 0, 0);
    EXPECT_EQ(busy.items, canopen.items);
    EXPECT_EQ(busy.enabled, (std::vector<bool>{false, false, true, true}));
    d.Click(IDC_SCAN_STOP);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, WithSeveralRatesTheMenuChangesTheNetworksRateToOneOfThePorts) {
  target->rates = {125000, 250000, 1000000};
  target->ports = {u"USB0"};
  target->currentPort = u"USB0";
  script.OnDialog([&](Driver& d) {
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_SCAN_DEVICE_LIST));
    EXPECT_EQ(list->GetColumnCount(), 7);
    std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
    devices.push_back(CanOpenDevice(3, 3, 103, 250000));
    ListAll(std::move(devices));
    const OfferedMenu menu = ContextMenuAt(d, 0, ID_SCAN_CHANGE_TRANSFER_RATE);
    EXPECT_EQ(menu.items, (std::vector<std::u16string>{u"Automatically Assign Node IDs", u"-", u"Change Node ID",
                                                       u"Change Transfer Rate", u"-", u"Help\tF1"}));
    EXPECT_EQ(method->rateChanges, (std::vector<int>{1000000}));
    GrabForReview(dialog, "scanning_rates");
    d.Click(IDCANCEL);
  });
  script.OnDialog([&](Driver& d) {
    auto* rates = static_cast<CComboBox*>(d.Control(IDC_TRANSFER_RATE_LIST));
    ASSERT_EQ(rates->GetCount(), 3);
    EXPECT_EQ(rates->GetLBText(0), u"125000 Bit/s");
    EXPECT_EQ(rates->GetLBText(1), u"250000 Bit/s");
    EXPECT_EQ(rates->GetLBText(2), u"1000000 Bit/s");
    EXPECT_EQ(rates->GetCurSel(), 1);
    GrabForReview(d.Window(), "change_transfer_rate");
    d.Select(IDC_TRANSFER_RATE_LIST, 2);
    d.Click(IDOK);
  });
  // The scanner asks for the power reset after the change.
  script.OnMessageBox(IDOK, u"Power reset all controllers.");
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, TheRunningWindowComesAndGoesWithTheScannersTexts) {
  script.OnDialog([&](Driver& d) {
    CSilentCallback callback;
    scanner->SetCallback(&callback);
    scanner->SetRunningTexts(u"Automatic Transfer Rate Detection", u"125000 Bit/s");
    scanner->SetCallback(nullptr);
    dialog.SendMessage(WM_SCANNING_SHOW_RUNNING);
    ASSERT_TRUE(dialog.IsRunningWindowShown());
    Driver running(dialog.GetRunningWindow());
    EXPECT_EQ(running.Text(IDC_RUNNING_DETAIL), u"125000 Bit/s");
    EXPECT_EQ(running.Text(IDC_RUNNING_TITLE), u"Automatic Transfer Rate Detection");
    GrabForReview(dialog.GetRunningWindow(), "running");
    dialog.SendMessage(WM_SCANNING_HIDE_RUNNING);
    EXPECT_FALSE(dialog.IsRunningWindowShown());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

}  // namespace

namespace {

TEST_F(ScanningDialog, ChangeNodeIdOffersFreeIdsAndTheOwnOneAndRefusesInvalid) {
  script.OnDialog([&](Driver& d) {
    std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
    devices.push_back(CanOpenDevice(3, 3, 103));
    devices.push_back(CanOpenDevice(4, 255, 104));
    devices.push_back(CanOpenDevice(5, 5, 105));
    devices.push_back(CanOpenDevice(6, 5, 106));
    ListAll(std::move(devices));
    ASSERT_EQ(CopyKeys(), (std::vector<std::u16string>{u"3", u"4", u"5", u"6"}));
    ContextMenuAt(d, 1, ID_SCAN_CHANGE_NODE_ID);
    EXPECT_EQ(static_cast<CNetworkScanningCANopenDevice*>(dialog.GetDeviceCopy(1))->GetNodeId(), 4);
    ContextMenuAt(d, 3, ID_SCAN_CHANGE_NODE_ID);
    d.Click(IDCANCEL);
  });
  script.OnDialog([&](Driver& d) {
    auto* ids = static_cast<CComboBox*>(d.Control(IDC_NODE_ID_LIST));
    std::vector<std::u16string> offered;
    for (int i = 0; i < ids->GetCount(); ++i) offered.push_back(ids->GetLBText(i));
    ASSERT_EQ(offered.size(), 1u + 127u - 2u);
    EXPECT_EQ(offered[0], u"Invalid");
    EXPECT_EQ(offered[1], u"Node 1");
    EXPECT_EQ(offered[3], u"Node 4");
    EXPECT_EQ(offered.back(), u"Node 127");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), u"Node 3"), 0);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), u"Node 5"), 0);
    EXPECT_EQ(ids->GetCurSel(), 0);
    GrabForReview(d.Window(), "change_node_id");
    d.Click(IDOK);
    EXPECT_FALSE(static_cast<CDialog&>(d.Window()).IsEnding());
    d.Select(IDC_NODE_ID_LIST, u"Node 4");
    d.Click(IDOK);
  });
  script.OnMessageBox(IDOK, u"Select valid node ID (1..127).");
  script.OnDialog([&](Driver& d) {
    // The own node id is offered although another device has it too.
    auto* ids = static_cast<CComboBox*>(d.Control(IDC_NODE_ID_LIST));
    EXPECT_EQ(ids->GetLBText(ids->GetCurSel()), u"Node 5");
    EXPECT_EQ(ids->GetCount(), 127 - 2);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
  ASSERT_EQ(script.Boxes().size(), 1u);
  EXPECT_EQ(script.Boxes()[0].caption, u"Scanning");
}

TEST_F(ScanningDialog, AFailedNodeIdChangeWarnsWithoutTheCheckBox) {
  method->failingNodeIds = {3};
  script.OnDialog([&](Driver& d) {
    std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
    devices.push_back(CanOpenDevice(3, 3, 103));
    ListAll(std::move(devices));
    ContextMenuAt(d, 0, ID_SCAN_CHANGE_NODE_ID);
    d.Click(IDCANCEL);
  });
  script.OnDialog([&](Driver& d) {
    d.Select(IDC_NODE_ID_LIST, u"Node 8");
    d.Click(IDOK);
  });
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_WARNING_TEXT), u"The Node ID of device 3 must be changed by DIP Switch!");
    EXPECT_FALSE(d.Control(IDC_WARNING_DONT_SHOW)->IsWindowVisible());
    GrabForReview(d.Window(), "node_id_warning");
    d.Click(IDOK);
  });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

TEST_F(ScanningDialog, TickingDontShowAgainSuppressesTheOtherWarningsOfTheProcess) {
  method->failingNodeIds = {7, 8, 9};
  script.OnDialog([&](Driver& d) {
    std::vector<std::unique_ptr<CNetworkScanningCANopenDevice>> devices;
    for (const int node : {7, 8, 9})
      devices.push_back(CanOpenDevice(node, node, 100u + static_cast<std::uint32_t>(node)));
    ListAll(std::move(devices));
    ContextMenuAt(d, 0, ID_SCAN_AUTO_ASSIGN_NODE_IDS);
    EXPECT_FALSE(ShowDipSwitchWarnings());
    // Later assignments warn no more either.
    ContextMenuAt(d, 0, ID_SCAN_AUTO_ASSIGN_NODE_IDS);
    d.Click(IDCANCEL);
  });
  script.OnDialog([&](Driver& d) {
    GrabForReview(d.Window(), "assign_node_ids");
    d.Click(IDOK);
  });
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_WARNING_TEXT), u"The Node ID of device 7 must be changed by DIP Switch!");
    EXPECT_TRUE(d.Control(IDC_WARNING_DONT_SHOW)->IsWindowVisible());
    d.Check(IDC_WARNING_DONT_SHOW, true);
    d.Click(IDOK);
  });
  script.OnDialog([&](Driver& d) { d.Click(IDOK); });
  EXPECT_EQ(RunDialog(), IDCANCEL);
}

}  // namespace

namespace {

TEST_F(ScanningDialog, TheSettingsButtonEditsACopyThatOkHandsToTheScanner) {
  target->rates = {125000, 1000000};
  for (const int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button);
    CDirectNetworkScanningDlg shown;
    bool before = false;
    script.OnDialog([&](Driver& d) {
      before = scanner->GetScanningSetting()->GetTree()->IsTransferRateSelected(125000);
      d.Click(IDC_SCAN_SETTINGS);
      d.Click(IDCANCEL);
    });
    script.OnDialog([&](Driver& d) {
      korvel::ui::UserToggleListCheck(d.Control(IDC_SETTINGS_RATE_LIST), 0);
      d.Click(button);
    });
    shown.SetScanningManager(&manager, u"KORVEL SERIAL V2", 0, 1);
    EXPECT_EQ(shown.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Pending(), 0u);
    // The scanner's setting changes only on OK.
    EXPECT_EQ(scanner->GetScanningSetting()->GetTree()->IsTransferRateSelected(125000),
              button == IDCANCEL ? before : !before);
    EXPECT_EQ(target->Calls("NotifySettingsChanged").size(), button == IDOK ? 1u : 0u);
  }
}

}  // namespace
