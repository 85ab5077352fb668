// The starting value of an automatic node id assignment: its range for the number of devices and the
// corrections OK makes with their messages.
#include <gtest/gtest.h>

#include "dtm/communication/scanning_ui/NodeIdDialogs.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "platform/uitest/harness.h"

namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

TEST(AutoAssignNodeIdDialog, TheStartingValueStaysWithinTheNodeIdsLeftForTheDevices) {
  struct Case {
    std::size_t devices;
    const char16_t* typed;
    int rangeTop;
    const char16_t* corrected;  // null: OK closes
    std::vector<std::u16string> message;
    int started = 0;  // the starting node id OK leaves
  };
  const Case cases[] = {
      {5, u"122", 122, nullptr, {}, 122},
      {5, u"1", 122, nullptr, {}, 1},
      {5, u"123", 122, u"122", {u"Starting node ID must be lower or equal than 122.\n5 controllers connected."}},
      {5, u"0", 122, u"1", {u"Starting node ID value is to low.\n\nEnter a value higher than 0."}},
      // More devices than node ids: the range stays at 1 instead of wrapping round to high ids.
      {130, u"1", 1, nullptr, {}, 1},
      {130, u"127", 1, u"1", {u"Starting node ID must be lower or equal than 1.\n130 controllers connected."}},
      {127, u"2", 1, u"1", {u"Starting node ID must be lower or equal than 1.\n127 controllers connected."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.devices) + " devices");
    CAutoAssignNodeIdDlg dialog;
    dialog.SetDeviceCount(c.devices);
    UiScript script;
    script.OnDialog([&](Driver& d) {
      int low = 0;
      int high = 0;
      static_cast<CSpinButtonCtrl*>(d.Control(IDC_START_NODE_ID_SPIN))->GetRange32(low, high);
      EXPECT_EQ(low, 1);
      EXPECT_EQ(high, c.rangeTop);
      EXPECT_EQ(d.Text(IDC_START_NODE_ID), u"1");
      d.Type(IDC_START_NODE_ID, c.typed);
      d.Click(IDOK);
      if (c.corrected == nullptr) return;
      EXPECT_EQ(d.Text(IDC_START_NODE_ID), c.corrected);
      d.Click(IDCANCEL);
    });
    for (const auto& text : c.message) script.OnMessageBox(IDOK, text);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.Pending(), 0u);
    if (c.corrected == nullptr) {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(dialog.GetStartNodeId(), c.started);
    } else {
      EXPECT_EQ(result, IDCANCEL);
    }
  }
}

}  // namespace
