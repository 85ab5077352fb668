// The tools tree: the last device item's wizards under "Configuration" (groups flattened) and tools under
// "Operation", the startup wizard for function 201, other additions leaving the tree as it is, and the
// shown item's removal emptying the tree so that no entry of a removed item runs; the user's double-click and
// Enter run an entry, the shortcut menu carries the commands of the shown item and of the items above it.
#include "frame/shell/ToolsTree.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <set>

#include "fdt/items/NetworkItems.h"
#include "platform/ui/app.h"
#include "platform/uitest/harness.h"

namespace {

class FakeProject : public IProjectAccess {
 public:
  bool LockNetwork() override {
    ++locks;
    return open;
  }
  void UnlockNetwork() override { ++unlocks; }
  bool ContainsItem(const CNetworkItem* item) const override { return items.count(item) != 0; }
  CItemCommandTree* GetProjectCommands() override { return open ? &commands : nullptr; }
  bool open = true;
  std::set<const CNetworkItem*> items;
  CItemCommandTree commands;
  int locks = 0, unlocks = 0;
};

// A command of an item's context menu that records its runs under its label.
class RecordingCommand : public CItemCommand {
 public:
  RecordingCommand(const char16_t* label, std::vector<std::u16string>& runs) : runs_(runs) { SetNodeName(label); }
  int Execute() override {
    runs_.push_back(GetText());
    return 1;
  }

 private:
  std::vector<std::u16string>& runs_;
};

class RecordingWizard : public CItemWizard {
 public:
  RecordingWizard(LONG id, const char16_t* name, int& runs) : runs_(runs) { SetEntry(id, name); }
  int Execute() override { return ++runs_; }

 private:
  int& runs_;
};

class RecordingTool : public CItemTool {
 public:
  RecordingTool(LONG id, const char16_t* name, int& runs) : runs_(runs) { SetEntry(id, name); }
  int Execute() override { return ++runs_; }

 private:
  int& runs_;
};

std::vector<std::u16string> Children(CTreeCtrl& tree, HTREEITEM parent) {
  std::vector<std::u16string> texts;
  for (HTREEITEM node = tree.GetChildItem(parent); node; node = tree.GetNextSiblingItem(node))
    texts.push_back(tree.GetItemText(node));
  return texts;
}

HTREEITEM Find(CTreeCtrl& tree, const std::u16string& text) {
  for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root))
    for (HTREEITEM node = tree.GetChildItem(root); node; node = tree.GetNextSiblingItem(node))
      if (tree.GetItemText(node) == text) return node;
  return nullptr;
}

struct Tools {
  CWnd parent;
  CToolsTreeCtrl tree;
  FakeProject project;
  CSyncObject lock;
  CNetworkHost host;
  CDeviceItem device;
  int wizardRuns = 0, toolRuns = 0, startupRuns = 0;

  Tools() {
    EXPECT_TRUE(parent.Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 300, 300), nullptr, 0));
    EXPECT_TRUE(tree.CreateTree(&parent, CRect(0, 0, 300, 300), 1));
    tree.SetLock(&lock);
    tree.SetProjectManager(&project);
    tree.SetStartupWizard([this] { ++startupRuns; });
    auto* wizards = new CItemWizardTree;
    wizards->AddChild(new RecordingWizard(201, u"Startup", wizardRuns));
    auto* group = new CItemWizardTree;
    group->AddChild(new RecordingWizard(205, u"Diagnostics", wizardRuns));
    group->AddChild(new RecordingWizard(202, u"Tuning", wizardRuns));
    wizards->AddChild(group);
    device.SetWizardTree(wizards);
    auto* tools = new CItemToolTree;
    tools->AddChild(new RecordingTool(101, u"Parameters", toolRuns));
    tools->AddChild(new RecordingTool(104, u"Recorder", toolRuns));
    device.SetToolTree(tools);
    project.items = {&host, &device};
  }
  void Announce() { tree.OnItemAdded(reinterpret_cast<WPARAM>(&host), reinterpret_cast<LPARAM>(&device)); }
  int Runs() const { return wizardRuns + toolRuns + startupRuns; }
  // The user's double-click on the entry's node; whether an entry ran.
  bool DoubleClick(const std::u16string& entry) {
    const HTREEITEM node = Find(tree, entry);
    if (node == nullptr) return false;
    parent.ShowWindow(SW_SHOW);
    korvel::ui::ProcessEventsUntil([] { return false; }, 0);
    CRect rect;
    if (!tree.GetItemRect(node, &rect, TRUE)) return false;
    const int before = Runs();
    korvel::uitest::DoubleClick(tree, rect.CenterPoint());
    return Runs() > before;
  }
};

TEST(ToolsTree, ImagesByFunctionId) {
  const std::pair<LONG, int> wizards[] = {{201, 6}, {202, 7}, {203, 4}, {204, 5}, {205, 8}, {206, 0}, {101, 0}};
  for (const auto& [id, image] : wizards) EXPECT_EQ(WizardImage(id), image) << id;
  const std::pair<LONG, int> tools[] = {{101, 1}, {102, 2}, {104, 3}, {103, 0}, {201, 0}};
  for (const auto& [id, image] : tools) EXPECT_EQ(ToolImage(id), image) << id;
}

TEST(ToolsTree, TheLastDeviceItemsWizardsAndToolsWithGroupsFlattened) {
  Tools tools;
  tools.Announce();
  EXPECT_EQ(tools.tree.GetCurrentItem(), &tools.device);
  EXPECT_EQ(Children(tools.tree, TVI_ROOT), (std::vector<std::u16string>{u"Configuration", u"Operation"}));
  const HTREEITEM configuration = tools.tree.GetRootItem();
  EXPECT_EQ(Children(tools.tree, configuration), (std::vector<std::u16string>{u"Startup", u"Diagnostics", u"Tuning"}));
  EXPECT_EQ(Children(tools.tree, tools.tree.GetNextSiblingItem(configuration)),
            (std::vector<std::u16string>{u"Parameters", u"Recorder"}));
  EXPECT_EQ(tools.project.locks, tools.project.unlocks);

  // The startup wizard is the framework's; the others run their entries.
  EXPECT_TRUE(tools.DoubleClick(u"Startup"));
  EXPECT_EQ(tools.startupRuns, 1);
  EXPECT_EQ(tools.wizardRuns, 0);
  EXPECT_TRUE(tools.DoubleClick(u"Tuning"));
  EXPECT_TRUE(tools.DoubleClick(u"Recorder"));
  EXPECT_EQ(tools.wizardRuns, 1);
  EXPECT_EQ(tools.toolRuns, 1);
  EXPECT_FALSE(tools.tree.SelectItem(configuration) && tools.tree.RunSelected());  // a root runs nothing

  // The project itself, a driver item, or an item outside the project leave the tree as it is.
  CCommDriverItem driver;
  tools.project.items.insert(&driver);
  tools.tree.OnItemAdded(0, reinterpret_cast<LPARAM>(&tools.device));
  tools.tree.OnItemAdded(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&driver));
  CDeviceItem stranger;
  tools.tree.OnItemAdded(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&stranger));
  EXPECT_EQ(tools.tree.GetCurrentItem(), &tools.device);
  EXPECT_EQ(tools.tree.GetCount(), 7u);
  // Without a project nothing changes either.
  tools.project.open = false;
  tools.tree.OnItemAdded(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&tools.device));
  EXPECT_EQ(tools.tree.GetCount(), 7u);
}

TEST(ToolsTree, TheShownItemsRemovalEmptiesTheTreeAndItsEntriesNeverRunAfterIt) {
  Tools tools;
  tools.Announce();
  // Removed from the project before the message arrives: a double-click runs nothing and empties the tree.
  tools.project.items.erase(&tools.device);
  EXPECT_FALSE(tools.DoubleClick(u"Tuning"));
  EXPECT_EQ(tools.wizardRuns, 0);
  EXPECT_EQ(tools.tree.GetCount(), 0u);
  EXPECT_EQ(tools.tree.GetCurrentItem(), nullptr);

  // The message naming the shown item empties it too; another item's removal does not.
  tools.project.items.insert(&tools.device);
  tools.Announce();
  CDeviceItem other;
  tools.tree.OnItemRemoved(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(tools.tree.GetCount(), 7u);
  tools.tree.OnItemRemoved(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&tools.device));
  EXPECT_EQ(tools.tree.GetCount(), 0u);
  EXPECT_EQ(tools.tree.GetCurrentItem(), nullptr);
  EXPECT_FALSE(tools.tree.RunSelected());
}

TEST(ToolsTree, TheStatusManagersMessagesReachTheTree) {
  Tools tools;
  CStatusManager status;
  ASSERT_TRUE(tools.tree.SetStatusManager(&status));
  status.PostItemAdded(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&tools.device));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return tools.tree.GetCurrentItem() != nullptr; }, 5000));
  status.PostToClients(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&tools.device));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return tools.tree.GetCurrentItem() == nullptr; }, 5000));
  EXPECT_EQ(tools.tree.GetCount(), 0u);
}

TEST(ToolsTree, TheRightButtonSelectsTheNodeUnderIt) {
  Tools tools;
  tools.parent.ShowWindow(SW_SHOW);
  tools.Announce();
  const HTREEITEM recorder = Find(tools.tree, u"Recorder");
  ASSERT_NE(recorder, nullptr);
  tools.tree.SelectItem(Find(tools.tree, u"Startup"));
  // The first point whose node is "Recorder", as the tree's mouse messages give it.
  CPoint point(-1, -1);
  for (int y = 0; y < 300 && point.y < 0; ++y)
    if (tools.tree.HitTest(CPoint(40, y)) == recorder) point = CPoint(40, y);
  ASSERT_GE(point.y, 0);
  tools.tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y));
  EXPECT_EQ(tools.tree.GetSelectedItem(), recorder);
  // Below the last node nothing is hit and the selection stays.
  EXPECT_EQ(tools.tree.HitTest(CPoint(40, 299)), nullptr);
  tools.tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 299));
  EXPECT_EQ(tools.tree.GetSelectedItem(), recorder);

  // A node's help request carries the shown DTM item's version words (0 when its DTM cannot tell them) and
  // the names of its device type (none here); without a shown item nothing is given.
  struct Case {
    bool shown;
    int value;
  };
  for (const Case& c : {Case{true, 0}, Case{false, 7}}) {
    if (!c.shown)
      tools.tree.OnItemRemoved(reinterpret_cast<WPARAM>(&tools.host), reinterpret_cast<LPARAM>(&tools.device));
    std::u16string name = u"x", version = u"y";
    int values[5] = {7, 7, 7, 7, 7};
    tools.tree.GetItemHelpInfo(0, name, version, values[0], values[1], values[2], values[3], values[4]);
    EXPECT_EQ(name, u"x");
    EXPECT_EQ(version, u"y");
    for (int value : values) EXPECT_EQ(value, c.value) << c.shown;
  }
}

TEST(ToolsTree, EnterRunsTheSelectedEntry) {
  Tools tools;
  tools.parent.ShowWindow(SW_SHOW);
  tools.Announce();
  ASSERT_TRUE(tools.tree.SelectItem(Find(tools.tree, u"Recorder")));
  tools.tree.SetFocus();
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return CWnd::GetFocus() == &tools.tree; }));
  korvel::uitest::PressKey(VK_RETURN);
  EXPECT_EQ(tools.toolRuns, 1);
  EXPECT_EQ(tools.wizardRuns + tools.startupRuns, 0);
}

// The command of a menu entry by its text, in the menu or one of its submenus.
UINT CommandOf(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (QMenu* sub = action->menu()) {
      if (UINT found = CommandOf(sub, text)) return found;
    } else if (action->text() == text) {
      return action->data().toUInt();
    }
  }
  return 0;
}

TEST(ToolsTree, TheShortcutMenuCarriesTheShownItemsCommandsThoseAboveItAndHelp) {
  Tools tools;
  std::vector<std::u16string> runs;
  CNetworkItem channel;  // the item above the device (as its parent, not as the owner of its children)
  auto* deviceCommands = new CItemCommandTree;
  deviceCommands->AddChild(new RecordingCommand(u"Disconnect", runs));
  tools.device.SetCommandTree(deviceCommands);
  auto* channelCommands = new CItemCommandTree;
  channelCommands->AddChild(new RecordingCommand(u"Scanning Devices", runs));
  channel.SetCommandTree(channelCommands);
  channel.SetText(u"Channel");
  tools.project.commands.AddChild(new RecordingCommand(u"Rename Project", runs));
  tools.project.commands.AddChild(new RecordingCommand(u"Delete", runs));
  tools.device.SetParent(&channel);
  tools.project.items.insert(&channel);
  tools.parent.ShowWindow(SW_SHOW);
  tools.Announce();
  CRect rect;
  ASSERT_TRUE(tools.tree.GetItemRect(Find(tools.tree, u"Recorder"), &rect, TRUE));

  // The item's own command, one of the channel above it and one of the project, each chosen as the user
  // does; "Help" is there as before.
  korvel::uitest::UiScript script;
  script.OnPopupMenuEntry(u"Disconnect")
      .OnPopupMenuEntry(u"Scanning Devices", u"Channel")
      .OnPopupMenuEntry(u"Delete", u"Project")
      .OnPopupMenuEntry(u"Help");
  for (int i = 0; i < 4; ++i) korvel::uitest::RightClick(tools.tree, rect.CenterPoint());
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(runs, (std::vector<std::u16string>{u"Disconnect", u"Scanning Devices", u"Delete"}));
  EXPECT_EQ(tools.tree.GetSelectedItem(), Find(tools.tree, u"Recorder")) << "the right button selected the node";

  // An item that left the project while its menu was open runs nothing.
  runs.clear();
  const korvel::ui::PopupMenuHook previous = korvel::ui::SetPopupMenuHook([&](CMenu& menu) {
    tools.project.items.erase(&tools.device);
    return CommandOf(menu.GetQMenu(), QStringLiteral("Disconnect"));
  });
  korvel::uitest::RightClick(tools.tree, rect.CenterPoint());
  korvel::ui::SetPopupMenuHook(previous);
  EXPECT_TRUE(runs.empty());
}

}  // namespace
