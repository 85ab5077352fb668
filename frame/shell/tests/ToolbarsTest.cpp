#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <map>

#include "Review.h"
#include "frame/shell/Toolbars.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "resource.h"

namespace {

// The controller manager as the bars see it: lists set by the test, every call recorded.
struct FakeControllers : IControllerList {
  std::vector<std::u16string> GetControllerNames(int kind) const override {
    std::vector<std::u16string> names;
    if (kind != kVirtual) names.insert(names.end(), real.begin(), real.end());
    if (kind != kReal) names.insert(names.end(), virtuals.begin(), virtuals.end());
    return names;
  }
  std::u16string GetOnlineControllerName() const override { return online; }
  bool SelectControllerByName(const std::u16string& name) override {
    selected.push_back(name);
    return true;
  }
  void AddObserver(CObserver* observer) override { observers.push_back(observer); }
  void RemoveObserver(CObserver* observer) override {
    const auto it = std::find(observers.begin(), observers.end(), observer);
    ASSERT_NE(it, observers.end()) << "an observer that was never added";
    observers.erase(it);
  }
  void Notify() {
    for (CObserver* observer : std::vector<CObserver*>(observers)) observer->OnOptionChanged();
  }
  std::vector<std::u16string> real, virtuals, selected;
  std::u16string online;
  std::vector<CObserver*> observers;
};

// The framework as the bars see it: the command table's icons.
struct FakeFramework : IShellFramework {
  IControllerList* GetControllerManager() override { return controllers; }
  bool RegisterCommandIcon(UINT command, WORD icon) override {
    icons.emplace(command, icon);
    return true;
  }
  bool UnregisterCommand(UINT command) override { return icons.erase(command) == 1; }
  IControllerList* controllers = nullptr;
  std::map<UINT, WORD> icons;
};

// The main window: records the commands it receives.
class RecordingFrame : public CMDIFrameWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CMDIFrameWnd::OnCommand(wParam, lParam);
  }
  std::vector<UINT> commands;
};

std::vector<std::u16string> TopLevelTexts(QMenuBar* bar) {
  std::vector<std::u16string> texts;
  for (QAction* action : bar->actions()) texts.push_back(korvel::text::Utf8ToUtf16(action->text().toStdString()));
  return texts;
}

class ToolbarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame_.Create(reinterpret_cast<LPCWSTR>(u"Vantra Plandek"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 600),
                              IDR_MAINFRAME));
    framework_.controllers = &controllers_;
    toolbars_ = std::make_unique<CToolbars>();
    toolbars_->SetMainFrame(&frame_);
    toolbars_->SetFramework(&framework_);
    ASSERT_TRUE(toolbars_->CreateStandardToolbar());
    ASSERT_TRUE(toolbars_->CreateToolsToolbar());
    ASSERT_TRUE(toolbars_->CreateOnlineToolbar());
    ASSERT_TRUE(toolbars_->CreateHelpToolbar());
    ASSERT_TRUE(toolbars_->CreateFullScreenToolbar());
    menuBar_ = std::make_unique<CMenuControlBar>(&frame_);
    ASSERT_TRUE(menuBar_->SetFramework(&framework_));
  }
  void TearDown() override {
    toolbars_.reset();
    menuBar_.reset();
    EXPECT_TRUE(controllers_.observers.empty());
  }
  QToolBar* Bar(UINT id) { return frame_.GetMainWindow()->findChild<QToolBar*>(QStringLiteral("toolbar-%1").arg(id)); }
  std::vector<UINT> Buttons(UINT id) {
    std::vector<UINT> ids;
    for (QAction* action : Bar(id)->actions()) {
      if (action->isSeparator())
        ids.push_back(0);
      else if (action->data().toUInt() != 0)
        ids.push_back(action->data().toUInt());
    }
    return ids;
  }
  std::vector<std::pair<std::u16string, int>> BoxEntries() {
    CComboBoxControl& box = toolbars_->GetStandardToolbar()->ControllerBox();
    std::vector<std::pair<std::u16string, int>> entries;
    for (int i = 0; i < box.GetCount(); ++i) entries.emplace_back(box.GetItemText(i), box.GetItemIcon(i));
    return entries;
  }
  std::vector<std::pair<UINT, std::u16string>> SubmenuEntries() {
    CMenu* submenu = menuBar_->GetControllerMenu();
    std::vector<std::pair<UINT, std::u16string>> entries;
    for (int i = 0; i < submenu->GetMenuItemCount(); ++i)
      entries.emplace_back(submenu->GetMenuItemID(i), submenu->GetMenuString(static_cast<UINT>(i), MF_BYPOSITION));
    return entries;
  }

  RecordingFrame frame_;
  FakeControllers controllers_;
  FakeFramework framework_;
  std::unique_ptr<CToolbars> toolbars_;
  std::unique_ptr<CMenuControlBar> menuBar_;
};

TEST_F(ToolbarsTest, TheFiveToolbarsCarryTheirButtonsTitlesTipsAndHelpIds) {
  struct Row {
    UINT bar;
    std::u16string title;
    std::vector<UINT> buttons;
  };
  const Row rows[] = {
      {ID_STANDARD_TOOLBAR, u"Standard", {32914, 0, 32937, 32938, 32973, 32941, 32990}},
      {ID_TOOLS_TOOLBAR, u"Tools", {32953, 32954, 32955, 32951, 32956, 32957, 32906}},
      {ID_ONLINE_TOOLBAR, u"&Online", {32855, 32856, 32858, 32859}},
      {ID_HELP_TOOLBAR, u"Dynamic Help", {32874, 32975}},
      {ID_FULLSCREEN_TOOLBAR, u"FullScreen", {32923}},
  };
  for (const Row& row : rows) {
    ASSERT_NE(Bar(row.bar), nullptr) << row.bar;
    EXPECT_EQ(korvel::text::Utf8ToUtf16(Bar(row.bar)->windowTitle().toStdString()), row.title);
    EXPECT_EQ(Buttons(row.bar), row.buttons) << row.bar;
  }
  // The label and the box stand in front of the standard toolbar's buttons.
  QToolBar* standard = Bar(ID_STANDARD_TOOLBAR);
  EXPECT_EQ(standard->widgetForAction(standard->actions()[0]),
            toolbars_->GetStandardToolbar()->CaptionLabel().GetWidget());
  EXPECT_EQ(standard->widgetForAction(standard->actions()[1]),
            toolbars_->GetStandardToolbar()->ControllerBox().GetWidget());
  EXPECT_EQ(toolbars_->GetStandardToolbar()->CaptionLabel().GetWindowText(), u"Active Controller");
  // Sized once at creation: the label to its text, the still empty box to its own width plus 100 pixels.
  QWidget* label = toolbars_->GetStandardToolbar()->CaptionLabel().GetWidget();
  EXPECT_EQ(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("Active Controller")) + 4);
  EXPECT_EQ(toolbars_->GetStandardToolbar()->ControllerBox().GetWidget()->width(), 250);
  EXPECT_FALSE(menuBar_->ShowsDocumentButtons());  // documents are tabs
  EXPECT_TRUE(CMenuControlBar(nullptr).ShowsDocumentButtons());
  // The online buttons' tips are the prompts' short forms.
  EXPECT_EQ(Bar(ID_ONLINE_TOOLBAR)->actions()[0]->toolTip().toStdString(), "Connect");
  EXPECT_FALSE(Bar(ID_ONLINE_TOOLBAR)->actions()[0]->icon().isNull());

  struct Help {
    UINT bar, command;
    bool found;
    DWORD id;
  };
  const Help helps[] = {
      {ID_TOOLS_TOOLBAR, 32953, true, 0x30010000},  {ID_TOOLS_TOOLBAR, 32951, true, 0x30040000},
      {ID_TOOLS_TOOLBAR, 32957, true, 0x20010000},  {ID_TOOLS_TOOLBAR, 32906, true, 0x20030000},
      {ID_ONLINE_TOOLBAR, 32859, true, 0x40070000}, {ID_HELP_TOOLBAR, 32874, true, 0x40010000},
      {ID_HELP_TOOLBAR, 32876, true, 0x40010000},   {ID_FULLSCREEN_TOOLBAR, 32923, true, 0x40010000},
      {ID_STANDARD_TOOLBAR, 32914, false, 0},       {ID_HELP_TOOLBAR, 32975, false, 0},
  };
  for (const Help& help : helps) {
    DWORD id = 0;
    EXPECT_EQ(toolbars_->GetButtonHelpId(help.bar, help.command, id), help.found) << help.command;
    EXPECT_EQ(id, help.id) << help.command;
  }

  EXPECT_TRUE(toolbars_->ShowOnlineToolbar(false));
  EXPECT_FALSE(frame_.IsControlBarVisible(ID_ONLINE_TOOLBAR));
  EXPECT_TRUE(toolbars_->ShowOnlineToolbar(true));
  EXPECT_TRUE(frame_.IsControlBarVisible(ID_ONLINE_TOOLBAR));
  EXPECT_TRUE(toolbars_->ShowFullScreenToolbar(false));
  EXPECT_FALSE(frame_.IsControlBarVisible(ID_FULLSCREEN_TOOLBAR));
  CToolbars orphan;
  EXPECT_FALSE(orphan.CreateToolsToolbar());
  EXPECT_FALSE(orphan.ShowOnlineToolbar(true));
  EXPECT_FALSE(orphan.ShowFullScreenToolbar(true));
}

TEST_F(ToolbarsTest, TheBoxAndTheSubmenuFollowTheControllerList) {
  struct Row {
    std::vector<std::u16string> real, virtuals;
    std::u16string online;
    std::vector<std::pair<std::u16string, int>> box;
    int selected;
    std::map<UINT, WORD> icons;
  };
  const Row rows[] = {
      // Known controllers, none online: no entry is selected (the box reads "No Controller", as the
      // status bar does).
      {{u"Drive A", u"Drive B"},
       {u"Virtual"},
       u"",
       {{u"Drive A", 0}, {u"Drive B", 0}, {u"Virtual", 1}},
       -1,
       {{40000, IDI_CONTROLLER}, {40001, IDI_CONTROLLER}, {40002, IDI_VIRTUAL_CONTROLLER}}},
      {{u"Drive A", u"Drive B"},
       {u"Virtual"},
       u"Virtual",
       {{u"Drive A", 0}, {u"Drive B", 0}, {u"Virtual", 1}},
       2,
       {{40000, IDI_CONTROLLER}, {40001, IDI_CONTROLLER}, {40002, IDI_VIRTUAL_CONTROLLER}}},
      {{}, {}, u"", {{u"No Controller", -1}}, 0, {{40000, IDI_NO_CONTROLLER}}},
      // An online controller missing from the refilled list leaves the box without selection.
      {{u"Drive C"}, {}, u"Unknown", {{u"Drive C", 0}}, -1, {{40000, IDI_CONTROLLER}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.online) + " with " + std::to_string(row.real.size()));
    controllers_.real = row.real;
    controllers_.virtuals = row.virtuals;
    controllers_.online = row.online;
    controllers_.Notify();
    EXPECT_EQ(BoxEntries(), row.box);
    EXPECT_EQ(toolbars_->GetStandardToolbar()->ControllerBox().GetCurSel(), row.selected);
    EXPECT_EQ(toolbars_->GetStandardToolbar()->ControllerBox().GetNoSelectionText(), u"No Controller");
    std::vector<std::pair<UINT, std::u16string>> submenu;
    UINT command = ID_CONTROLLER_FIRST;
    for (const auto& [text, icon] : row.box) submenu.emplace_back(command++, text);
    EXPECT_EQ(SubmenuEntries(), submenu);
    EXPECT_EQ(framework_.icons, row.icons);
  }
}

TEST_F(ToolbarsTest, AnUnchangedListLeavesTheBoxAlone) {
  controllers_.real = {u"Drive A", u"Drive B"};
  controllers_.online = u"Drive B";
  controllers_.Notify();
  CComboBoxControl& box = toolbars_->GetStandardToolbar()->ControllerBox();
  box.SetItemData(0, 42);
  box.SetCurSel(0);  // not the online controller: the selection is set again, the entries stay
  controllers_.Notify();
  EXPECT_EQ(box.GetItemData(0), 42u);
  EXPECT_EQ(box.GetCurSel(), 1);
  controllers_.Notify();
  EXPECT_EQ(box.GetItemData(0), 42u);
  EXPECT_TRUE(controllers_.selected.empty());  // programmatic selections select no controller
}

TEST_F(ToolbarsTest, ChoosingAControllerSelectsItByNameOrByCommand) {
  controllers_.real = {u"Drive A", u"Drive B"};
  controllers_.virtuals = {u"Virtual"};
  controllers_.Notify();
  // The box sits in the toolbar; its notifications go to the standard toolbar's window.
  korvel::ui::UserSelectComboItem(&toolbars_->GetStandardToolbar()->ControllerBox(), 2);
  EXPECT_EQ(controllers_.selected, std::vector<std::u16string>{u"Virtual"});

  // The submenu's entries reach the main window as commands 40000 + position.
  menuBar_->GetControllerMenu()->GetQMenu()->actions()[1]->trigger();
  EXPECT_EQ(frame_.commands, std::vector<UINT>{40001});
}

TEST_F(ToolbarsTest, TheOnlineMenuGoesBetweenToolsAndWindowOnce) {
  QMenuBar* bar = frame_.GetMainWindow()->menuBar();
  const std::vector<std::u16string> plain = {u"&File", u"&View", u"&Tools", u"&Window", u"&Help"};
  EXPECT_EQ(TopLevelTexts(bar), plain);
  CMenu* toolbars = frame_.GetMenu()->GetSubMenu(1)->GetSubMenu(5);
  ASSERT_NE(toolbars, nullptr);
  EXPECT_EQ(toolbars->GetMenuItemCount(), 3);

  EXPECT_TRUE(menuBar_->ShowOnlineMenu(true));
  EXPECT_TRUE(menuBar_->ShowOnlineMenu(true));
  const std::vector<std::u16string> withOnline = {u"&File", u"&View", u"&Tools", u"&Online", u"&Window", u"&Help"};
  EXPECT_EQ(TopLevelTexts(bar), withOnline);
  EXPECT_EQ(toolbars->GetMenuItemCount(), 4);
  EXPECT_EQ(toolbars->GetMenuString(ID_ONLINE_TOOLBAR, MF_BYCOMMAND), u"&Online");
  CMenu* online = frame_.GetMenu()->GetSubMenu(3);
  ASSERT_NE(online, nullptr);
  std::vector<UINT> commands;
  for (int i = 0; i < online->GetMenuItemCount(); ++i) commands.push_back(online->GetMenuItemID(i));
  EXPECT_EQ(commands, (std::vector<UINT>{32855, 32856, 32858, 32859}));
  online->GetQMenu()->actions()[0]->trigger();
  EXPECT_EQ(frame_.commands, std::vector<UINT>{32855});
  GrabForReview(frame_, "main-window");

  EXPECT_TRUE(menuBar_->ShowOnlineMenu(false));
  EXPECT_EQ(TopLevelTexts(bar), plain);
  EXPECT_EQ(toolbars->GetMenuItemCount(), 3);
  // Hiding it again: the Toolbars entry is not there to remove, and position 3 stays the Window menu.
  EXPECT_FALSE(menuBar_->ShowOnlineMenu(false));
  EXPECT_EQ(TopLevelTexts(bar), plain);
}

TEST_F(ToolbarsTest, FullScreenFloatsItsOwnToolbarAndDocksTheOthers) {
  frame_.ShowWindow(SW_SHOW);
  QMainWindow* window = frame_.GetMainWindow();
  ASSERT_TRUE(toolbars_->ArrangeForFullScreen(true));
  QToolBar* full = Bar(ID_FULLSCREEN_TOOLBAR);
  EXPECT_TRUE(full->isFloating());
  EXPECT_TRUE(full->isVisible());
  EXPECT_EQ(full->pos(), QPoint(400, 50));
  for (UINT id : {ID_STANDARD_TOOLBAR, ID_ONLINE_TOOLBAR, ID_TOOLS_TOOLBAR, ID_HELP_TOOLBAR}) {
    EXPECT_FALSE(Bar(id)->isVisible()) << id;
    EXPECT_FALSE(Bar(id)->isFloating()) << id;
    EXPECT_EQ(window->toolBarArea(Bar(id)), Qt::TopToolBarArea) << id;
  }

  ASSERT_TRUE(toolbars_->ArrangeForFullScreen(false));
  EXPECT_FALSE(full->isFloating());
  EXPECT_FALSE(full->isVisible());
  EXPECT_EQ(window->toolBarArea(full), Qt::TopToolBarArea);
  // Side by side at the top: standard, online, tools, help (shown again here as the bar state would).
  int left = -1;
  for (UINT id : {ID_STANDARD_TOOLBAR, ID_ONLINE_TOOLBAR, ID_TOOLS_TOOLBAR, ID_HELP_TOOLBAR}) {
    Bar(id)->show();
  }
  korvel::uitest::WaitFor([] { return false; }, 0);
  for (UINT id : {ID_STANDARD_TOOLBAR, ID_ONLINE_TOOLBAR, ID_TOOLS_TOOLBAR, ID_HELP_TOOLBAR}) {
    EXPECT_EQ(window->toolBarArea(Bar(id)), Qt::TopToolBarArea) << id;
    EXPECT_GT(Bar(id)->geometry().left(), left) << id;
    left = Bar(id)->geometry().left();
  }
  EXPECT_FALSE(CToolbars().ArrangeForFullScreen(true));
}

TEST(MenuMerge, MergesIntoAPopupOfTheSameNameAndAppendsTheRest) {
  korvel::uitest::EnsureApplication();
  QMenu target, source, targetFile, sourceFile, sourceExtra;
  targetFile.setTitle(QStringLiteral("&File"));
  targetFile.addAction(QStringLiteral("Open"))->setData(1);
  target.addMenu(&targetFile);
  target.addAction(QStringLiteral("Last"))->setData(2);
  sourceFile.setTitle(QStringLiteral("Fi&le"));
  sourceFile.addAction(QStringLiteral("Close"))->setData(3);
  source.addMenu(&sourceFile);
  sourceExtra.setTitle(QStringLiteral("Extra"));
  sourceExtra.addAction(QStringLiteral("Run"))->setData(4);
  source.addMenu(&sourceExtra);
  std::vector<UINT> added;
  ASSERT_TRUE(CMenuControlBar::MergeMenu(&target, &source, true,
                                         [&](QAction* action) { added.push_back(action->data().toUInt()); }));
  // "Fi&le" matches "&File" without the ampersands: its entries go below a separator.
  ASSERT_EQ(targetFile.actions().size(), 3);
  EXPECT_TRUE(targetFile.actions()[1]->isSeparator());
  EXPECT_EQ(targetFile.actions()[2]->data().toUInt(), 3u);
  // The new popup goes before the last two entries.
  ASSERT_EQ(target.actions().size(), 3);
  EXPECT_EQ(target.actions()[0]->text().toStdString(), "Extra");
  EXPECT_EQ(added, (std::vector<UINT>{3, 4}));
  QMenu empty;
  EXPECT_TRUE(CMenuControlBar::MergeMenu(&target, &empty, true, nullptr));
}

TEST_F(ToolbarsTest, ObserversLeaveWhileTheControllerManagerIsThere) {
  EXPECT_EQ(controllers_.observers.size(), 2u);
  toolbars_.reset();
  EXPECT_EQ(controllers_.observers.size(), 1u);
  // Without controller manager nothing is asked of it any more.
  framework_.controllers = nullptr;
  menuBar_.reset();
  EXPECT_EQ(controllers_.observers.size(), 1u);
  controllers_.observers.clear();
  EXPECT_TRUE(menuBar_ == nullptr);
  EXPECT_FALSE(CMenuControlBar(&frame_).SetFramework(nullptr));
}

}  // namespace
