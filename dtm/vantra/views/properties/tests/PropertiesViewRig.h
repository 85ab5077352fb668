#pragma once
// What the properties view's tests share: the rig with the reference description, a view over a table of
// stand-in pages (the motor's real page on request) whose calls are recorded, the tree as texts, the view's
// timers delivered by id, and pictures for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/views/properties/PropertiesManager.h"
#include "platform/uitest/harness.h"
#include "testing/property_pages/StandInPage.h"
#include "testing/startup_pages/StartupRig.h"

namespace properties_tests {

using korvel::dtm_vantra::CPropertiesManager;
using property_pages::StandInTable;

// The host's controller with the motor page's seven objects (EC motor, 1200 mA, 3000 mA, 1 pole pair, 8000
// rpm, 100, 200).
inline const std::string kMotorController = std::string(startup_pages::kController) +
                                            "4000/00=1:00\n4001/01=2:04B0\n4001/02=2:0BB8\n4001/03=1:01\n"
                                            "4001/04=2:1F40\n4001/05=2:0064\n4001/08=2:00C8\n";

class PropertiesViewTest : public startup_pages::StartupRig {
 protected:
  void SetUp() override {
    property_pages::SetStandInLog(&calls_);
    StandInTable::ResetScripts();
  }
  void TearDown() override {
    view_.reset();
    property_pages::SetStandInLog(nullptr);
    StandInTable::ResetScripts();
    StartupRig::TearDown();
  }
  // A view on `path` over stand-ins (the real motor page with `realMotor`), attached to the device.
  CPropertiesManager& MakeView(const std::u16string& path = std::u16string(), bool realMotor = false) {
    view_.reset();
    table_ = std::make_unique<StandInTable>(realMotor);
    view_ = std::make_unique<CPropertiesManager>(nullptr, table_->Rows());
    view_->SelectTopic(path);
    EXPECT_TRUE(view_->AttachDeviceType(&Device()));
    return *view_;
  }
  // The tree as "Group" and "Group>Child" lines in tree order.
  std::vector<std::u16string> TreeTexts() {
    std::vector<std::u16string> texts;
    CTreeCtrl& tree = view_->Tree();
    for (HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root)) {
      texts.push_back(tree.GetItemText(root));
      for (HTREEITEM child = tree.GetChildItem(root); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        texts.push_back(tree.GetItemText(root) + u">" + tree.GetItemText(child));
      }
    }
    return texts;
  }
  // The item of "Group" or "Group>Child"; null when the tree has none.
  HTREEITEM Item(const std::u16string& text) {
    CTreeCtrl& tree = view_->Tree();
    for (HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root)) {
      if (tree.GetItemText(root) == text) return root;
      for (HTREEITEM child = tree.GetChildItem(root); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        if (tree.GetItemText(root) + u">" + tree.GetItemText(child) == text) return child;
      }
    }
    return nullptr;
  }
  bool Click(const std::u16string& text) { return korvel::ui::UserSelectTreeItem(&view_->Tree(), Item(text)); }
  std::u16string Selected() {
    CTreeCtrl& tree = view_->Tree();
    const HTREEITEM item = tree.GetSelectedItem();
    return item != nullptr ? tree.GetItemText(item) : std::u16string();
  }
  int ShownId() {
    auto* page = view_->GetShownPage();
    return page != nullptr && page->IsWindowVisible() ? page->GetPageId() : -1;
  }
  void Tick(UINT_PTR id) { view_->SendMessage(WM_TIMER, id); }
  // The calls recorded for one page, without its id.
  std::vector<std::string> CallsOf(int id) {
    std::vector<std::string> calls;
    const std::string prefix = std::to_string(id) + ":";
    for (const std::string& call : calls_) {
      if (call.rfind(prefix, 0) == 0) calls.push_back(call.substr(prefix.size()));
    }
    return calls;
  }
  void SetEntry(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
    CParameterEntry* entry = view_->GetDictionary().FindEntry(index, subIndex);
    ASSERT_NE(entry, nullptr) << std::hex << index << "/" << int{subIndex};
    ASSERT_TRUE(entry->SetValue(value));
  }
  static void Grab(CWnd& window, const std::string& folder, const std::string& name) {
    const char* root = std::getenv("KORVEL_UI_REVIEW_DIR");
    if (root == nullptr) return;
    const std::filesystem::path path = std::filesystem::path(root) / folder;
    std::filesystem::create_directories(path);
    korvel::uitest::GrabToPng(window, (path / (name + ".png")).string());
  }

  std::vector<std::string> calls_;
  std::unique_ptr<StandInTable> table_;
  std::unique_ptr<CPropertiesManager> view_;
};

}  // namespace properties_tests
