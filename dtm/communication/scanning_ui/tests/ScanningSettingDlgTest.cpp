// The scanning settings dialog on a setting tree of two interfaces: the selection cascade and its
// couplings, the rate list's clicks with and without an automatic rate, "Select All", the OK checks, the
// number of devices and the window sizes of its layout.
#include <gtest/gtest.h>

#include "ScanningDialogTest.h"
#include "dtm/communication/scanning_ui/ScanningSettingDlg.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "platform/ui/frame.h"

namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using scanning_ui_test::GrabForReview;

class ScanningSettingDialog : public testing::Test {
 protected:
  // Stack "KORVEL SERIAL V2" with "USB" (USB0, USB1) and "RS232" (COM1), each port with `rates`.
  void Build(const std::vector<std::int32_t>& rates, std::uint32_t maxDevices) {
    CCommSettingTree* tree = setting.GetTree();
    CProtocolStackSetting* stack = tree->AddProtocolStack(u"KORVEL SERIAL V2");
    for (const auto& [name, ports] : std::vector<std::pair<const char16_t*, std::vector<const char16_t*>>>{
             {u"USB", {u"USB0", u"USB1"}}, {u"RS232", {u"COM1"}}}) {
      CInterfaceSetting* anInterface = stack->AddInterface(name);
      for (const char16_t* port : ports) {
        CPortSetting* node = anInterface->AddPort(port);
        for (const std::int32_t rate : rates) node->AddTransferRate(rate, 500);
      }
    }
    setting.SetMaxNumberOfDevices(maxDevices);
    setting.SetNumberOfDevices(1);
    ASSERT_TRUE(dialog.SetScanningSetting(&setting));
  }
  CCommSettingTree& Tree() { return *const_cast<CNetworkScanningSetting&>(dialog.GetSetting()).GetTree(); }
  std::vector<bool> Checks(Driver& d) {
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_SETTINGS_RATE_LIST));
    std::vector<bool> checks;
    for (int row = 0; row < list->GetItemCount(); ++row) checks.push_back(list->GetCheck(row) != FALSE);
    return checks;
  }
  bool Checked(Driver& d, int id) { return static_cast<CButton*>(d.Control(id))->GetCheck() == BST_CHECKED; }
  // The dialog's own size (the frame around it is the window manager's).
  CSize WindowSize(CWnd& window) {
    CRect rect;
    window.GetClientRect(&rect);
    return CSize(rect.Width(), rect.Height());
  }

  CNetworkScanningSetting setting;
  CDirectNetworkScanningSettingDlg dialog;
  UiScript script;
};

TEST_F(ScanningSettingDialog, ThePortAndTheInterfaceChecksAreCoupled) {
  Build({125000, 250000, 1000000}, 1);
  script.OnDialog([&](Driver& d) {
    EXPECT_FALSE(Checked(d, IDC_SETTINGS_INTERFACE_CHECK));
    EXPECT_FALSE(d.Control(IDC_SETTINGS_INTERFACE)->IsWindowEnabled());
    EXPECT_FALSE(d.Control(IDC_SETTINGS_PORT)->IsWindowEnabled());
    // Checking the port shown checks the interface shown as well.
    d.Check(IDC_SETTINGS_PORT_CHECK, true);
    EXPECT_TRUE(Checked(d, IDC_SETTINGS_INTERFACE_CHECK));
    EXPECT_TRUE(d.Control(IDC_SETTINGS_INTERFACE)->IsWindowEnabled());
    CStdStr<WCHAR> selected;
    ASSERT_TRUE(Tree().GetSelectedInterface(selected));
    EXPECT_EQ(selected, u"USB");
    ASSERT_TRUE(Tree().GetSelectedPort(selected));
    EXPECT_EQ(selected, u"USB0");
    // Another interface lists its own ports.
    d.Select(IDC_SETTINGS_INTERFACE, u"RS232");
    ASSERT_TRUE(Tree().GetSelectedInterface(selected));
    EXPECT_EQ(selected, u"RS232");
    EXPECT_EQ(d.Text(IDC_SETTINGS_PORT), u"COM1");
    GrabForReview(d.Window(), "scanning_settings");
    // Unchecking the interface clears the port too.
    d.Check(IDC_SETTINGS_INTERFACE_CHECK, false);
    EXPECT_FALSE(Tree().GetSelectedInterface(selected));
    EXPECT_FALSE(Tree().GetSelectedPort(selected));
    EXPECT_FALSE(Checked(d, IDC_SETTINGS_PORT_CHECK));
    EXPECT_FALSE(d.Control(IDC_SETTINGS_PORT)->IsWindowEnabled());
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  bool changed = false;
  CNetworkScanningSetting result;
  ASSERT_TRUE(dialog.GetScanningSetting(&result, &changed));
  EXPECT_TRUE(changed);
}

TEST_F(ScanningSettingDialog, RateClicksToggleRatesOrMoveTheAutomaticRate) {
  Build({125000, 250000, 1000000}, 1);
  script.OnDialog([&](Driver& d) {
    CWnd* list = d.Control(IDC_SETTINGS_RATE_LIST);
    EXPECT_EQ(static_cast<CListCtrl*>(list)->GetItemText(2, 0), u"1000000 Bit/s");
    EXPECT_EQ(Checks(d), (std::vector<bool>{true, true, true}));
    // Without an automatic rate: the box toggles the rate, the text does nothing.
    korvel::ui::UserToggleListCheck(list, 0);
    EXPECT_FALSE(Tree().IsTransferRateSelected(125000));
    EXPECT_EQ(Checks(d), (std::vector<bool>{false, true, true}));
    korvel::ui::UserSelectListRow(list, 1);
    EXPECT_TRUE(Tree().IsTransferRateSelected(250000));
    EXPECT_EQ(Checks(d), (std::vector<bool>{false, true, true}));
    // "Select All" from below the rows selects every rate again.
    CRect rect;
    list->GetClientRect(&rect);
    CPoint below(rect.left + 10, rect.bottom - 4);
    list->ClientToScreen(&below);
    auto previous = korvel::ui::SetPopupMenuHook([](CMenu&) -> UINT { return ID_SETTINGS_SELECT_ALL; });
    d.Window().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list->GetSafeHwnd()),
                           MAKELPARAM(static_cast<WORD>(below.x), static_cast<WORD>(below.y)));
    korvel::ui::SetPopupMenuHook(previous);
    EXPECT_TRUE(Tree().IsTransferRateSelected(125000));
    EXPECT_EQ(Checks(d), (std::vector<bool>{true, true, true}));
    // With an automatic rate a click on a row's text moves it there, alone checked.
    Tree().SetAutoTransferRate(250000);
    korvel::ui::UserSelectListRow(list, 2);
    std::int32_t autoRate = 0;
    ASSERT_TRUE(Tree().GetAutoTransferRate(autoRate));
    EXPECT_EQ(autoRate, 1000000);
    EXPECT_EQ(Checks(d), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(d.Text(IDC_SETTINGS_RATE_CAPTION), u"Transfer Rate for Automatic Detection");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(ScanningSettingDialog, OkNeedsARateAndANumberOfDevicesWithinTheMaximum) {
  Build({125000, 250000}, 5);
  script.OnDialog([&](Driver& d) {
    CWnd* list = d.Control(IDC_SETTINGS_RATE_LIST);
    korvel::ui::UserToggleListCheck(list, 0);
    korvel::ui::UserToggleListCheck(list, 1);
    d.Click(IDOK);
    EXPECT_FALSE(static_cast<CDialog&>(d.Window()).IsEnding());
    korvel::ui::UserToggleListCheck(list, 1);
    // Above the maximum: the library's range message, then the maximum.
    d.Type(IDC_SETTINGS_DEVICES, u"9");
    d.Leave(IDC_SETTINGS_DEVICES);
    EXPECT_EQ(d.Text(IDC_SETTINGS_DEVICES), u"5");
    d.Click(IDOK);
  });
  script.OnMessageBox(IDOK, u"No transfer rate enabled");
  script.OnMessageBox(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(script.Pending(), 0u);
  CNetworkScanningSetting result;
  bool changed = false;
  ASSERT_TRUE(dialog.GetScanningSetting(&result, &changed));
  EXPECT_EQ(result.GetNumberOfDevices(), 5u);
  EXPECT_TRUE(result.GetTree()->IsTransferRateSelected(250000));
  EXPECT_FALSE(result.GetTree()->IsTransferRateSelected(125000));
}

TEST_F(ScanningSettingDialog, TheWindowSizeFollowsWhatIsShown) {
  struct Case {
    std::vector<std::int32_t> rates;
    std::uint32_t maxDevices;
    CSize size;
    bool rateList;
    bool number;
  };
  const Case cases[] = {
      {{1000000}, 1, CSize(400, 240), false, false},
      {{1000000}, 4, CSize(400, 320), false, true},
      {{125000, 1000000}, 1, CSize(670, 300), true, false},
      {{125000, 1000000}, 4, CSize(670, 320), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rates.size() << " rates, " << c.maxDevices << " devices");
    setting = CNetworkScanningSetting();
    CDirectNetworkScanningSettingDlg shown;
    CCommSettingTree* tree = setting.GetTree();
    CPortSetting* port = tree->AddProtocolStack(u"KORVEL SERIAL V2")->AddInterface(u"USB")->AddPort(u"USB0");
    for (const std::int32_t rate : c.rates) port->AddTransferRate(rate, 500);
    setting.SetMaxNumberOfDevices(c.maxDevices);
    ASSERT_TRUE(shown.SetScanningSetting(&setting));
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(WindowSize(d.Window()), c.size);
      EXPECT_EQ(d.Control(IDC_SETTINGS_RATE_LIST)->IsWindowVisible() != FALSE, c.rateList);
      EXPECT_EQ(d.Control(IDC_SETTINGS_RATE_CAPTION)->IsWindowVisible() != FALSE, c.rateList);
      EXPECT_EQ(d.Control(IDC_SETTINGS_DEVICES)->IsWindowVisible() != FALSE, c.number);
      EXPECT_EQ(d.Control(IDC_SETTINGS_DEVICES)->IsWindowEnabled() != FALSE, c.maxDevices > 1);
      EXPECT_FALSE(d.Control(IDC_SETTINGS_METHOD_TAB)->IsWindowVisible());
      EXPECT_FALSE(d.Control(IDC_SETTINGS_AUTO_RATE)->IsWindowVisible());
      // OK and Cancel sit 23 below the group box, right-aligned with it, 10 apart.
      CRect group, ok, cancel;
      d.Control(IDC_SETTINGS_GROUP)->GetWindowRect(&group);
      d.Control(IDOK)->GetWindowRect(&ok);
      d.Control(IDCANCEL)->GetWindowRect(&cancel);
      EXPECT_EQ(group.Width(), c.size.cx - 50);
      EXPECT_EQ(cancel.right, group.right);
      EXPECT_EQ(ok.right, cancel.left - 10);
      EXPECT_EQ(ok.top, group.bottom + 23);
      EXPECT_EQ(ok.Height(), 23);
      GrabForReview(d.Window(), "scanning_settings_" + std::to_string(c.size.cx) + "x" + std::to_string(c.size.cy));
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(shown.DoModal(), IDCANCEL);
  }
}

}  // namespace
