#include "frame/shell/TabSwitcher.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Review.h"
#include "fdt/items/NetworkItems.h"
#include "platform/ui/app.h"
#include "platform/uitest/harness.h"

namespace {

// The document side: records the moves asked for and refuses them when told to.
struct Owner : ITabSwitcherOwner {
  bool MoveDocument(int from, int to) override {
    moves.push_back({from, to});
    return accept;
  }
  bool TabsEnabled() const override { return tabsEnabled; }
  std::vector<std::pair<int, int>> moves;
  bool accept = true;
  bool tabsEnabled = true;
};

// A document window that records the order in which it is asked to close.
class Document : public CWnd {
 public:
  Document(std::vector<std::u16string>& closed, std::u16string title) : m_closed(closed), m_title(std::move(title)) {}
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_CLOSE) m_closed.push_back(m_title);
    return CWnd::OnWndMsg(message, wParam, lParam, result);
  }

 private:
  std::vector<std::u16string>& m_closed;
  std::u16string m_title;
};

class TabSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame_.Create(reinterpret_cast<LPCWSTR>(u"Frame"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
    frame_.ShowWindow(SW_SHOW);
  }
  void TearDown() override { frame_.DestroyWindow(); }

  void Open(const std::u16string& title) {
    auto document = std::make_unique<Document>(closed_, title);
    ASSERT_TRUE(document->Create(nullptr, reinterpret_cast<LPCWSTR>(title.c_str()), WS_CHILD | WS_VISIBLE,
                                 CRect(0, 0, 100, 100), &frame_, 100 + static_cast<UINT>(documents_.size())));
    ASSERT_TRUE(frame_.AddChild(document.get(), title));
    documents_.push_back(std::move(document));
  }
  std::vector<std::u16string> Titles() const {
    std::vector<std::u16string> titles;
    for (int index = 0; index < switcher_.GetTabBar()->count(); ++index) {
      titles.push_back(switcher_.GetTabBar()->tabText(index).toStdU16String());
    }
    return titles;
  }

  Owner owner_;
  CMDIFrameWndHelpProvider frame_;
  std::vector<std::unique_ptr<Document>> documents_;
  std::vector<std::u16string> closed_;
  CMdiTabSwitcherWnd switcher_{&owner_};
};

TEST_F(TabSwitcherTest, ScrollButtonsAreEnabledOnlyTowardsExistingTabs) {
  Open(u"Parameters");
  ASSERT_TRUE(switcher_.Attach(&frame_));
  QTabBar* bar = switcher_.GetTabBar();
  ASSERT_EQ(bar->count(), 1);
  EXPECT_FALSE(switcher_.IsPreviousEnabled());
  EXPECT_FALSE(switcher_.IsNextEnabled());
  Open(u"Monitor");
  Open(u"Recorder");
  struct Case {
    int current;
    bool previous, next;
  };
  for (const Case& row : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
    SCOPED_TRACE(row.current);
    bar->setCurrentIndex(row.current);
    EXPECT_EQ(switcher_.IsPreviousEnabled(), row.previous);
    EXPECT_EQ(switcher_.IsNextEnabled(), row.next);
  }
  // Next and previous stop at the ends.
  switcher_.SelectNext(1);
  EXPECT_EQ(bar->currentIndex(), 2);
  switcher_.SelectNext(-1);
  switcher_.SelectNext(0);
  switcher_.SelectNext(-1);
  EXPECT_EQ(bar->currentIndex(), 0);
  GrabForReview(frame_, "tab-bar");
  // Tabs the owner does not allow are hidden.
  owner_.tabsEnabled = false;
  switcher_.UpdateVisibility();
  EXPECT_FALSE(bar->isVisible());
  owner_.tabsEnabled = true;
  switcher_.UpdateVisibility();
  EXPECT_TRUE(bar->isVisible());
}

TEST_F(TabSwitcherTest, AMoveTheDocumentsCannotFollowSnapsBackOnce) {
  for (const char16_t* title : {u"Parameters", u"Monitor", u"Recorder"}) Open(title);
  ASSERT_TRUE(switcher_.Attach(&frame_));
  QTabBar* bar = switcher_.GetTabBar();

  bar->moveTab(0, 2);  // as the user's drag does
  EXPECT_EQ(owner_.moves, (std::vector<std::pair<int, int>>{{0, 2}}));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Monitor", u"Recorder", u"Parameters"}));
  EXPECT_EQ(bar->currentIndex(), 2);

  owner_.accept = false;
  owner_.moves.clear();
  bar->moveTab(2, 0);
  // One request; the undo is not asked for again.
  EXPECT_EQ(owner_.moves, (std::vector<std::pair<int, int>>{{2, 0}}));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Monitor", u"Recorder", u"Parameters"}));
  // The dragged tab stays the selected one.
  EXPECT_EQ(bar->tabText(bar->currentIndex()).toStdU16String(), u"Parameters");
  // The next move is asked for again.
  owner_.accept = true;
  bar->moveTab(1, 0);
  EXPECT_EQ(owner_.moves.size(), 2u);
}

TEST(TabSwitcherDocumentOrder, TheDocumentsFollowEveryMoveOfTheTabs) {
  korvel::uitest::EnsureApplication();
  // The document manager's rule: the moved document goes behind the document that stood at `to` - 1
  // before the move, or first for 0.
  auto documentMove = [](std::vector<int>& documents, int from, int to) {
    const int moved = documents[static_cast<std::size_t>(from)];
    const int behind = to == 0 ? -1 : documents[static_cast<std::size_t>(to - 1)];
    documents.erase(documents.begin() + from);
    const auto at = behind < 0 ? documents.begin() : std::find(documents.begin(), documents.end(), behind) + 1;
    documents.insert(at, moved);
  };
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      if (from == to) continue;
      SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
      QTabBar bar;
      std::vector<int> documents;
      for (int i = 0; i < 4; ++i) {
        bar.addTab(QString::number(i));
        documents.push_back(i);
      }
      bar.moveTab(from, to);
      documentMove(documents, from, DocumentMoveTarget(from, to));
      std::vector<int> tabs;
      for (int i = 0; i < bar.count(); ++i) tabs.push_back(bar.tabText(i).toInt());
      EXPECT_EQ(documents, tabs);
    }
  }
}

TEST_F(TabSwitcherTest, CloseAllButThisClosesFromTheLastTabToTheFirst) {
  for (const char16_t* title : {u"Parameters", u"Monitor", u"Recorder"}) Open(title);
  ASSERT_TRUE(switcher_.Attach(&frame_));
  QTabBar* bar = switcher_.GetTabBar();
  bar->setCurrentIndex(1);
  switcher_.CloseAllButSelected();
  EXPECT_EQ(closed_, (std::vector<std::u16string>{u"Recorder", u"Parameters"}));
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return bar->count() == 1; }));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Monitor"}));
}

}  // namespace

namespace {

// A tool whose function carries a help id.
class HelpedTool : public CItemTool {
 public:
  HelpedTool(const char16_t* name, LONG helpId) : m_helpId(helpId) { SetEntry(101, name); }
  LONG GetHelpId() const override { return m_helpId; }

 private:
  LONG m_helpId;
};

class Project : public IProjectAccess {
 public:
  bool LockNetwork() override {
    ++locks;
    return open;
  }
  void UnlockNetwork() override { ++unlocks; }
  bool ContainsItem(const CNetworkItem* item) const override { return items.count(item) != 0; }
  bool open = true;
  std::set<const CNetworkItem*> items;
  int locks = 0, unlocks = 0;
};

TEST(TabSwitcherToolHelp, ADeviceItemOfTheProjectGivesItsToolsWindowTitlesTheirHelpIds) {
  CNetworkHost host;
  CCommDriverItem driver;
  CDeviceItem device, stranger;
  for (CDeviceItem* item : {&device, &stranger}) {
    auto* tools = new CItemToolTree;
    tools->AddChild(new HelpedTool(item == &device ? u"Parameters" : u"Stranger", 0x20010000));
    auto* group = new CItemToolTree;
    group->AddChild(new HelpedTool(u"Recorder", 0x20030000));
    group->AddChild(new HelpedTool(u"Without help", 0));
    tools->AddChild(group);
    item->SetToolTree(tools);
  }
  Project project;
  project.items = {&host, &driver, &device};
  CSyncObject lock;
  Owner owner;
  CMdiTabSwitcherWnd tabs(&owner);
  tabs.SetLock(&lock);
  tabs.SetProjectManager(&project);
  tabs.SetTabHelpId(u"Without help", 0x20090000);

  struct Case {
    const char* what;
    CNetworkItem* item;
    bool open;
    DWORD parameters, stranger;
  };
  // Items outside the project, items that are no device items and a closed project change nothing.
  for (const Case& c : {Case{"outside the project", &stranger, true, 0, 0}, Case{"a driver", &driver, true, 0, 0},
                        Case{"no item", nullptr, true, 0, 0}, Case{"no project", &device, false, 0, 0},
                        Case{"the device", &device, true, 0x20010000, 0}}) {
    project.open = c.open;
    EXPECT_EQ(tabs.OnItemAdded(reinterpret_cast<WPARAM>(&host), reinterpret_cast<LPARAM>(c.item)), 0) << c.what;
    EXPECT_EQ(tabs.GetTabHelpId(u"Parameters"), c.parameters) << c.what;
    EXPECT_EQ(tabs.GetTabHelpId(u"Stranger"), c.stranger) << c.what;
    EXPECT_EQ(project.unlocks, project.locks - (c.open ? 0 : 1)) << c.what;
    project.unlocks = project.locks;
  }
  // A group's tools count too; an id of 0 leaves the title's entry.
  EXPECT_EQ(tabs.GetTabHelpId(u"Recorder"), 0x20030000u);
  EXPECT_EQ(tabs.GetTabHelpId(u"Without help"), 0x20090000u);

  // Removals and state changes leave the ids; the status manager's messages arrive through the hidden window.
  EXPECT_EQ(tabs.OnItemRemovedOrState(), 0);
  EXPECT_EQ(tabs.GetTabHelpId(u"Parameters"), 0x20010000u);
  EXPECT_FALSE(tabs.SetStatusManager(nullptr));
  CStatusManager status;
  ASSERT_TRUE(tabs.SetStatusManager(&status));
  project.items.insert(&stranger);
  status.PostItemAdded(reinterpret_cast<WPARAM>(&host), reinterpret_cast<LPARAM>(&stranger));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return tabs.GetTabHelpId(u"Stranger") == 0x20010000u; }, 5000));
}

}  // namespace
