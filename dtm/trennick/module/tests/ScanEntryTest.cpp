// The USB channel's scan entry as the frame calls it: refused with a message while nothing is connected,
// otherwise the scanning dialog runs modally (with its "&Settings" button) while the channel is switched
// in-process, and the proxy its children ask for comes back afterwards.
#include <gtest/gtest.h>

#include "dtm/communication/scanning_ui/CommPropertiesDlg.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/trennick/module/TrennickImpl.h"
#include "platform/uitest/harness.h"
#include "testing/comm_dtm_support/UsbTestSupport.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

using korvel::com::CComPtr;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}, [] { korvel::uitest::EnsureApplication(); }));

constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";
constexpr const char16_t* kOwnTag = u"Trennick1";
constexpr const char16_t* kChannelPath = u"Trennick1/0";

class ScanEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ftdi_.Ready());
    ASSERT_TRUE(controller_.Opened());
    ftdi_.Reset();
    ftdi_.AddDevice(trennick_test::kControllerFtdiId, "KV1");
    ftdi_.SetPeer(&controller_);
    korvel::trennick::FillUsbDeviceType(document_);
    ASSERT_TRUE(container_.Attach(project_.GetContainer()));
    deviceType_ = std::make_unique<korvel::trennick::CTrennickDeviceTypeImpl>();
    deviceType_->SetDeviceType(&document_);
    deviceType_->SetEnvironment(nullptr, kOwnTag, &container_);
    ASSERT_TRUE(deviceType_->CreateCommunication());
    channel_ = static_cast<korvel::trennick::CUsbChannel*>(deviceType_->GetUsbChannel());
    ASSERT_NE(channel_, nullptr);
  }
  void TearDown() override {
    deviceType_.reset();
    ftdi_.SetPeer(nullptr);
  }
  // A device DTM below the channel that asks for an out-of-process protocol stack server.
  void AddChildAskingForProxy(const std::u16string& tag, const char16_t* proxy) {
    CComPtr<IUnknown> child = fdt_test::NewDeviceDtm(tag, kBusCategorySerialV2);
    ASSERT_NE(child, nullptr);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(proxy);
    fdt_test::SetPrivateParameter(child, u"ProxyProgId", value);
    VariantClear(&value);
    project_.AddNode(tag, kOwnTag, kChannelPath, child);
    ASSERT_TRUE(channel_->OnAddChild(tag));
  }
  CStdStr<WCHAR> Proxy() const {
    CStdStr<WCHAR> progId;
    EXPECT_TRUE(channel_->GetModel()->GetProxyProgId(&progId));
    return progId;
  }

  trennick_test::FakeFtdi ftdi_;
  trennick_test::SimulatedController controller_;
  fdt_test::CFakeProject project_;
  CFdtContainerWrapper container_;
  CDtmDeviceType document_;
  std::unique_ptr<korvel::trennick::CTrennickDeviceTypeImpl> deviceType_;
  korvel::trennick::CUsbChannel* channel_ = nullptr;
};

TEST_F(ScanEntry, WithoutAnOpenStackTheUserIsToldAndNothingOpens) {
  UiScript script;
  script.OnMessageBox(IDOK, u"Device is not connected!");
  EXPECT_FALSE(channel_->Scan(kV2, u""));
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(ScanEntry, TheDialogRunsInProcessAndTheChildrensProxyComesBack) {
  AddChildAskingForProxy(u"First", u"Vendor.Server.1");
  ASSERT_EQ(Proxy(), u"Vendor.Server.1");
  ASSERT_NE(channel_->OpenProtocolStack(kV2, u"USB", u"USB0", nullptr), 0u);
  struct Case {
    int button;
    bool result;
  };
  for (const Case c : {Case{IDCANCEL, false}, Case{IDOK, true}}) {
    SCOPED_TRACE(c.button);
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), u"Scanning Devices");
      EXPECT_EQ(Proxy(), u"") << "the scan runs in-process";
      EXPECT_TRUE(d.Control(IDC_SCAN_SETTINGS)->IsWindowVisible());
      d.Control(c.button)->SetFocus();
      d.Click(c.button);
    });
    EXPECT_EQ(channel_->Scan(kV2, u""), c.result);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(Proxy(), u"Vendor.Server.1");
  }
}

// "Properties" shows the channel's settings in the properties dialog; OK applies what the user chose, and
// the Info page names the module from its own version record.
TEST_F(ScanEntry, PropertiesAppliesTheChosenSettingsAndNamesTheModule) {
  CDtmFunctionBaseImpl* properties = deviceType_->GetFunctionsRoot()->FindByName(u"Properties");
  ASSERT_NE(properties, nullptr);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* dialog = static_cast<CCommPropertiesDlg*>(&d.Window());
    Driver page(dialog->Settings());
    EXPECT_EQ(page.Text(IDC_PROPERTIES_PORT), u"USB0");
    page.Type(IDC_PROPERTIES_TIMEOUT, u"333");
    page.Leave(IDC_PROPERTIES_TIMEOUT);
    korvel::ui::UserSelectTab(d.Control(IDC_PROPERTIES_TAB), 1);
    Driver info(dialog->Info());
    EXPECT_EQ(info.Text(IDC_PROPERTIES_DESCRIPTION), u"USB Communication Driver Version 2.0");
    EXPECT_NE(info.Text(IDC_PROPERTIES_LEGAL).find(u"Copyright"), std::u16string::npos);
    d.Click(IDOK);
  });
  EXPECT_TRUE(properties->StartApplication(u"I1", u"Title"));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(channel_->GetTimeoutSetting(), 333u);
}

}  // namespace
