// The status bar's user level and controller panes: their texts at set-up, the user level label option,
// the device item's state and "No Controller" without one.
#include "frame/shell/StatusBarPanes.h"

#include <gtest/gtest.h>

#include <set>

#include "fdt/items/NetworkItems.h"
#include "testing/frame_fakes/FrameFakes.h"

namespace {

class FakeProject : public IProjectAccess {
 public:
  bool LockNetwork() override { return open; }
  void UnlockNetwork() override {}
  bool ContainsItem(const CNetworkItem* item) const override { return items.count(item) != 0; }
  bool open = true;
  std::set<const CNetworkItem*> items;
};

struct Bar {
  korvel::testing::FakeApplicationAdjustment pool;
  COptionsProvider options{&pool};
  CFrameWnd frame;
  CStatusManager status;
  FakeProject project;
  CControllerManager controllers;
  CWndStatusControlBar bar{frame};

  Bar() {
    CXmlReader settings;
    settings.AddElement(u"Container");
    EXPECT_TRUE(options.GetOptionsManager().WriteOptions(settings));
    EXPECT_TRUE(options.LoadOptions(settings));
    EXPECT_TRUE(frame.Create(u"Main"));
    EXPECT_TRUE(frame.SetIndicators({0, 160, 160}));
  }
};

TEST(StatusBarPanes, UserLevelAndControllerPanes) {
  Bar b;
  EXPECT_FALSE(b.bar.Init(&b.project, &b.controllers, nullptr, &b.options));  // no status manager
  EXPECT_TRUE(b.bar.Init(nullptr, nullptr, &b.status, nullptr));
  EXPECT_TRUE(b.bar.RegisterOptionObserver());
  EXPECT_TRUE(b.bar.SetupPanes());
  EXPECT_EQ(b.frame.GetPaneText(CWndStatusControlBar::kControllerPane), u"No Controller");
  // Each pane says what it shows while the pointer rests on it (the user level's tip keeps its blanks).
  EXPECT_EQ(b.frame.GetPaneTipText(CWndStatusControlBar::kUserLevelPane), u"User Level                       ");
  EXPECT_EQ(b.frame.GetPaneTipText(CWndStatusControlBar::kControllerPane), u"Controller State");
  // Without a list of user levels the label is empty: the pane keeps its first text.
  EXPECT_EQ(b.frame.GetPaneText(CWndStatusControlBar::kUserLevelPane), u"No User Level");
  EXPECT_FALSE(b.bar.UpdateUserLevelPane());
  b.bar.OnOptionChanged();
  EXPECT_EQ(b.frame.GetPaneText(CWndStatusControlBar::kUserLevelPane), u"No User Level");

  // A device item of the project shows its state; an item outside it or no project shows nothing new.
  CDeviceItem device;
  CCommDriverItem driver;
  b.project.items = {&device, &driver};
  EXPECT_TRUE(b.bar.ShowControllerItem(&device));
  EXPECT_EQ(b.frame.GetPaneText(CWndStatusControlBar::kControllerPane), device.GetTypeName());
  EXPECT_FALSE(b.bar.ShowControllerItem(&driver));
  b.project.open = false;
  EXPECT_FALSE(b.bar.ShowControllerItem(&device));
  // No online controller: "No Controller".
  EXPECT_TRUE(b.bar.ShowControllerItem(nullptr));
  EXPECT_EQ(b.frame.GetPaneText(CWndStatusControlBar::kControllerPane), u"No Controller");
  EXPECT_EQ(b.bar.OnItemState(0, 0), 1);  // the controller manager knows no active item
}

}  // namespace
