// The communication properties dialog over a scripted model: which rows show and where, the interface,
// port and protocol stack changes (defaults only on a stack change), the pass-through text, and the Info
// page.
#include <gtest/gtest.h>

#include <map>

#include "ScanningDialogTest.h"
#include "comm/framework/core/ProtocolStackCommunicationModel.h"
#include "dtm/communication/scanning_ui/CommPropertiesDlg.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"

namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using scanning_ui_test::GrabForReview;

// Two stacks; "KORVEL SERIAL V2" has "USB" (USB0 with three rates, USB1 with one) and "RS232" (COM1, USB1).
class CScriptedModel : public CProtocolStackCommunicationModel {
 public:
  std::map<std::u16string, std::pair<std::uint32_t, std::uint32_t>> defaults{{u"KORVEL SERIAL V2", {1000000, 500}},
                                                                             {u"KORVEL SERIAL V1", {57600, 200}}};

  int PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo*) override {
    *names = {u"KORVEL SERIAL V2", u"KORVEL SERIAL V1"};
    return 1;
  }
  int PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo*) override {
    *names = stack == u"KORVEL SERIAL V2" ? CNameList{u"USB", u"RS232"} : CNameList{u"RS232"};
    return 1;
  }
  int PS_GetPortNameSelection(CStdStr<WCHAR>, CStdStr<WCHAR> anInterface, CNameList* names, CErrorInfo*) override {
    *names = anInterface == u"USB" ? CNameList{u"USB0", u"USB1"} : CNameList{u"COM1", u"USB1"};
    return 1;
  }
  int PS_GetBaudrateSelection(CStdStr<WCHAR>, CStdStr<WCHAR> anInterface, CStdStr<WCHAR> port, CBaudrateList* rates,
                              CErrorInfo*) override {
    if (anInterface == u"USB" && port == u"USB0")
      *rates = {115200, 1000000, 3000000};
    else if (anInterface == u"RS232")
      *rates = {19200, 57600};
    else
      *rates = {1000000};
    return 1;
  }
  int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> stack, CStdStr<WCHAR>, std::uint32_t* rate,
                                         std::uint32_t* timeout, CErrorInfo*) override {
    const auto found = defaults.find(stack);
    if (found == defaults.end()) return 0;
    *rate = found->second.first;
    *timeout = found->second.second;
    return 1;
  }
};

struct Settings {
  CStdStr<WCHAR> stack, anInterface, port, passThrough;
  std::uint32_t baudrate = 0, timeout = 0;
};

class CommPropertiesDialog : public testing::Test {
 protected:
  void Prepare(const Settings& s, bool showStackRow = false) {
    dialog.Settings().SetCommunicationModel(&model);
    dialog.SetText(u"Trennick Properties");
    dialog.Settings().ShowReadOnlyProtocolRow(true);
    dialog.Settings().ShowProtocolStackRow(showStackRow);
    dialog.SetSettings(s.stack, s.anInterface, s.port, s.baudrate, s.timeout, s.passThrough);
    dialog.Settings().SetProtocolStack(u"KORVEL SERIAL V2");
  }
  Settings Result() {
    Settings s;
    dialog.Settings().GetSettings(&s.stack, &s.anInterface, &s.port, &s.baudrate, &s.timeout, &s.passThrough);
    return s;
  }
  // The top of a control in the page.
  int Top(Driver& page, int id) {
    CRect rect;
    page.Control(id)->GetWindowRect(&rect);
    page.Window().ScreenToClient(&rect);
    return rect.top;
  }

  CScriptedModel model;
  CCommPropertiesDlg dialog;
  UiScript script;
};

TEST_F(CommPropertiesDialog, RowsShowWhatTheChannelOffersAndMoveUpForHiddenOnes) {
  Prepare({u"KORVEL SERIAL V2", u"USB", u"USB0", u"", 1000000, 500});
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Trennick Properties");
    Driver page(dialog.Settings());
    EXPECT_EQ(page.Text(IDC_PROPERTIES_PROTOCOL), u"KORVEL SERIAL V2");
    EXPECT_FALSE(page.Control(IDC_PROPERTIES_STACK)->IsWindowVisible());
    EXPECT_TRUE(page.Control(IDC_PROPERTIES_BAUDRATE)->IsWindowVisible());
    // Protocol, interface, port, baud rate, timeout: 25 apart from 30 down.
    EXPECT_EQ(Top(page, IDC_PROPERTIES_PROTOCOL), 30);
    EXPECT_EQ(Top(page, IDC_PROPERTIES_INTERFACE), 55);
    EXPECT_EQ(Top(page, IDC_PROPERTIES_PORT), 80);
    EXPECT_EQ(Top(page, IDC_PROPERTIES_BAUDRATE), 105);
    EXPECT_EQ(Top(page, IDC_PROPERTIES_TIMEOUT), 130);
    EXPECT_EQ(page.Text(IDC_PROPERTIES_BAUDRATE), u"1000000");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_TIMEOUT), u"500");
    GrabForReview(d.Window(), "properties_settings");
    // A port with a single rate hides the baud rate row: the timeout row moves up by 25.
    page.Select(IDC_PROPERTIES_PORT, u"USB1");
    EXPECT_FALSE(page.Control(IDC_PROPERTIES_BAUDRATE)->IsWindowVisible());
    EXPECT_EQ(Top(page, IDC_PROPERTIES_TIMEOUT), 105);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(CommPropertiesDialog, OnlyAStackChangeResetsRateAndTimeoutToTheDefaults) {
  Prepare({u"KORVEL SERIAL V2", u"USB", u"USB1", u"Vendor.Server.1", 1000000, 777}, true);
  script.OnDialog([&](Driver& d) {
    Driver page(dialog.Settings());
    EXPECT_TRUE(page.Control(IDC_PROPERTIES_STACK)->IsWindowVisible());
    // Another interface keeps the port it offers too, and rate and timeout.
    page.Select(IDC_PROPERTIES_INTERFACE, u"RS232");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_PORT), u"USB1");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_BAUDRATE), u"19200") << "the rate it does not offer becomes its first";
    EXPECT_EQ(page.Text(IDC_PROPERTIES_TIMEOUT), u"777");
    // Another stack starts from its defaults.
    page.Select(IDC_PROPERTIES_STACK, u"KORVEL SERIAL V1");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_INTERFACE), u"RS232");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_BAUDRATE), u"57600");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_TIMEOUT), u"200");
    page.Type(IDC_PROPERTIES_TIMEOUT, u"250");
    page.Leave(IDC_PROPERTIES_TIMEOUT);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const Settings result = Result();
  EXPECT_EQ(result.stack, u"KORVEL SERIAL V1");
  EXPECT_EQ(result.anInterface, u"RS232");
  EXPECT_EQ(result.port, u"USB1");
  EXPECT_EQ(result.baudrate, 57600u);
  EXPECT_EQ(result.timeout, 250u);
  EXPECT_EQ(result.passThrough, u"Vendor.Server.1");
}

TEST_F(CommPropertiesDialog, WithoutAModelEveryListHoldsItsPlaceholder) {
  dialog.SetSettings(u"KORVEL SERIAL V2", u"USB", u"USB0", 1000000, 500, u"");
  dialog.Settings().SetProtocolStack(u"");
  script.OnDialog([&](Driver& d) {
    Driver page(dialog.Settings());
    EXPECT_EQ(page.Text(IDC_PROPERTIES_PROTOCOL), u"No ProtocolStack");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_INTERFACE), u"No Interfaces");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_PORT), u"No Ports");
    EXPECT_EQ(page.Text(IDC_PROPERTIES_TIMEOUT), u"0") << "the timeout shows 0 with the rate 0";
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const Settings result = Result();
  EXPECT_EQ(result.anInterface, u"");
  EXPECT_EQ(result.port, u"");
  EXPECT_EQ(result.baudrate, 0u);
  EXPECT_EQ(result.timeout, 500u) << "kept until the edit is left";
}

TEST_F(CommPropertiesDialog, TheInfoPageShowsTheModulesVersionRecord) {
  Prepare({u"KORVEL SERIAL V2", u"USB", u"USB0", u"", 1000000, 500});
  script.OnDialog([&](Driver& d) {
    korvel::ui::UserSelectTab(d.Control(IDC_PROPERTIES_TAB), 1);
    EXPECT_TRUE(dialog.Info().IsWindowVisible());
    EXPECT_FALSE(dialog.Settings().IsWindowVisible());
    Driver info(dialog.Info());
    // The test program has no version record of its own.
    EXPECT_EQ(info.Text(IDC_PROPERTIES_DESCRIPTION), u" Version No data");
    GrabForReview(d.Window(), "properties_info");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
