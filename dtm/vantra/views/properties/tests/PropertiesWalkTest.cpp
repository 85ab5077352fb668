// Walks through the properties view of the module's table, whatever pages it holds: every page the table
// makes is made, every topic of the tree shows its own page alone when clicked (each grabbed), and the view
// leaves no page on screen but the selected one. Over controllers that make different topics apply.
#include <gtest/gtest.h>

#include "PropertiesViewRig.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace properties_tests {
namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

class PropertiesWalkTest : public PropertiesViewTest {};

TEST_F(PropertiesWalkTest, EveryTopicOfTheModulesViewShowsItsOwnPageAlone) {
  const struct {
    const char* name;
    std::string objects;
    const char* variant;
  } cases[] = {
      {"ec_motor", kMotorController, ""},
      {"dc_motor", kMotorController + "4000/00=1:01\n", "dc-motor"},
      {"stop_input", kMotorController + "3105/00=1:05\n3102/03=1:00\n", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    OpenDevice(test.objects, true, test.variant);
    if (HasFatalFailure()) return;
    view_ = std::make_unique<CPropertiesManager>(nullptr);
    view_->SelectTopic(u"motor");
    ASSERT_TRUE(view_->AttachDeviceType(&Device()));
    UiScript script;
    script.OnDialog([&](Driver& dialog) {
      for (const auto& row : korvel::dtm_vantra::PropertyPageTable()) {
        if (row.create != nullptr) {
          EXPECT_NE(view_->FindPage(row.id), nullptr) << "page " << row.id;
        }
      }
      int visited = 0;
      CTreeCtrl& tree = view_->Tree();
      for (HTREEITEM group = tree.GetRootItem(); group != nullptr; group = tree.GetNextSiblingItem(group)) {
        for (HTREEITEM item = tree.GetChildItem(group); item != nullptr; item = tree.GetNextSiblingItem(item)) {
          const std::u16string topic = tree.GetItemText(group) + u">" + tree.GetItemText(item);
          auto* page = reinterpret_cast<korvel::dtm_vantra::CPageBase*>(tree.GetItemData(item));
          ASSERT_NE(page, nullptr);
          if (tree.GetSelectedItem() != item) {
            ASSERT_TRUE(Click(topic));
          }
          EXPECT_EQ(ShownId(), page->GetPageId()) << korvel::text::Utf16ToUtf8(topic);
          EXPECT_EQ(page->GetTitle(), tree.GetItemText(item));
          for (const auto& row : korvel::dtm_vantra::PropertyPageTable()) {
            CWnd* other = view_->FindPage(row.id);
            if (other != nullptr && other != page) {
              EXPECT_FALSE(other->IsWindowVisible()) << "page " << row.id;
            }
          }
          char name[96];
          std::snprintf(name, sizeof name, "walk_%s_%02d", test.name, page->GetPageId());
          Grab(dialog.Window(), "dtm-views", name);
          ++visited;
        }
      }
      EXPECT_GE(visited, 6) << "the motor, sensor, mode and I/O topics at least";
      dialog.Click(IDCANCEL);
    });
    view_->DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace properties_tests
