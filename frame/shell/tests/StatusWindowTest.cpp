// The status window: the published errors and warnings as rows with their counts in the header, the hide
// box, the column widths, the solution strips and their clicks starting wizards on the device item, the
// shortcut menu ("Clear All Entries", "Help") and the help of rows and bars.
#include "frame/shell/StatusWindow.h"

#include <gtest/gtest.h>

#include <set>

#include "Review.h"
#include "fdt/items/NetworkItems.h"
#include "frame/shell/StatusBarPanes.h"
#include "frame/shell/ToolsBar.h"
#include "platform/ui/app.h"

namespace {

// A device item offering the wizards of `offered`, recording the functions it was asked to open.
class RecordingDevice : public CDeviceItem {
 public:
  bool HasFunction(LONG functionId) const override { return offered.count(functionId) != 0; }
  bool OpenFunctionWithValue(LONG functionId, const CStdStr<WCHAR>& text, const VARIANT&) override {
    opened.push_back(functionId);
    invokeIds.push_back(text);
    return true;
  }
  std::set<LONG> offered{kDiagnosticsWizardId, kTuningWizardId};
  std::vector<LONG> opened;
  std::vector<std::u16string> invokeIds;
};

class FakeProject : public IStatusWindowProject {
 public:
  CNetworkItem* GetFirstDeviceItem() override { return device; }
  bool ClearErrors() override {
    ++clears;
    return device != nullptr;
  }
  CNetworkItem* device = nullptr;
  int clears = 0;
};

class Sink : public CHelpSinkProvider {
 public:
  int ShowHelp(DWORD id, std::u16string, std::u16string, int, int, int, int, int, int) override {
    requests.push_back(id);
    return 1;
  }
  int ShowHelpTopic(DWORD, std::u16string, std::u16string, int, int, int, int, int) override { return 0; }
  std::vector<DWORD> requests;
};

CEddDeviceError Error(std::int32_t code, const std::u16string& label, std::vector<std::u16string> solutions = {}) {
  CLabels labels;
  labels.SetLabel(u"en", label, false);
  labels.SetDescription(u"en", label + u" description", false);
  CEddDeviceError error;
  error.Set(code, labels);
  for (const auto& solution : solutions) error.AddSolution(solution);
  return error;
}

struct Entry {
  std::int32_t kind;
  CEddDeviceError error;
};

// A status window in its bar, fed by a status manager.
struct StatusWindow {
  CWnd parent;
  CStatusControlBar bar;
  CStatusManager status;
  FakeProject project;
  RecordingDevice device;
  std::int32_t word = 0;

  StatusWindow() {
    EXPECT_TRUE(bar.SetStatusManager(&status));
    EXPECT_TRUE(bar.SetProjectManager(&project));
    EXPECT_TRUE(parent.Create(nullptr, u"Status", WS_OVERLAPPED, CRect(0, 0, 760, 220), nullptr, 0));
    EXPECT_TRUE(bar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 760, 220), &parent, 32850));
    parent.ShowWindow(SW_SHOW);
    project.device = &device;
  }
  CStatusControlBarContainer& Container() { return *bar.GetContainer(); }
  CStatusListCtrl& List() { return Container().GetList(); }
  std::u16string Text(UINT id) { return Container().GetDlgItemText(static_cast<int>(id)); }
  // Publishes the entries (each publication with new words) and waits until the window shows them (the
  // tests publish other counts each time, so the counts tell that the publication arrived).
  void Publish(const std::vector<Entry>& entries) {
    status.BeginCollection(u"en", ++word, 0);
    for (const Entry& entry : entries) status.AddEntry(entry.kind, entry.error);
    ASSERT_FALSE(status.IsUnchanged());
    ASSERT_TRUE(status.Publish());
    WORD errors = 0, warnings = 0;
    std::size_t expectedErrors = 0, expectedWarnings = 0;
    for (const Entry& entry : entries) {
      expectedErrors += entry.kind == CStatusEntry::kError;
      expectedWarnings += entry.kind == CStatusEntry::kWarning;
    }
    ASSERT_TRUE(korvel::ui::ProcessEventsUntil(
        [&] {
          List().GetCounts(errors, warnings);
          return errors == expectedErrors && warnings == expectedWarnings &&
                 Text(CStatusControlBarContainer::kErrorLabelId) != u"No Errors";
        },
        5000));
  }
  HGRIDROW Row(int index) { return List().GetRow(index); }
};

TEST(StatusWindow, OneErrorAndThreeWarningsWithTheHideBox) {
  StatusWindow w;
  using C = CStatusControlBarContainer;
  // Before the first publication the header shows its first texts and the box is unchecked.
  EXPECT_EQ(w.Text(C::kErrorLabelId), u"No Errors");
  EXPECT_EQ(w.Text(C::kWarningLabelId), u"No Warnings");
  EXPECT_EQ(w.Text(C::kHideBoxId), u"Hide");
  auto* box = static_cast<CButton*>(w.Container().GetDlgItem(C::kHideBoxId));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetCheck(), BST_UNCHECKED);
  for (UINT id : {C::kErrorIconId, C::kWarningIconId, C::kFirstSeparatorId, C::kSecondSeparatorId, C::kListId})
    EXPECT_NE(w.Container().GetDlgItem(static_cast<int>(id)), nullptr) << id;

  w.Publish({{CStatusEntry::kWarning, Error(3, u"Temperature")},
             {CStatusEntry::kError, Error(7, u"Overcurrent", {u"tuning"})},
             {CStatusEntry::kWarning, Error(4, u"Fan")},
             {CStatusEntry::kWarning, Error(5, u"Supply")}});
  EXPECT_EQ(w.Text(C::kErrorLabelId), u"1 Error");
  EXPECT_EQ(w.Text(C::kWarningLabelId), u"3 Warnings");
  ASSERT_EQ(w.List().GetRowCount(), 4);
  EXPECT_EQ(w.List().GetCellText(w.Row(0), 0), u"Warning");
  EXPECT_EQ(w.List().GetCellText(w.Row(1), 0), u"Error");
  EXPECT_EQ(w.List().GetCellText(w.Row(1), 1), u"Overcurrent");
  EXPECT_EQ(w.List().GetCellText(w.Row(1), 2), u"Overcurrent description");
  // Every row carries its error's topic: type 0x60, the error number + 1 in the middle bytes.
  DWORD help = 0;
  ASSERT_TRUE(w.List().LookupHelpId(reinterpret_cast<DWORD_PTR>(w.Row(1)), help));
  EXPECT_EQ(help, 0x60000000u + 0x800u);
  GrabForReview(w.parent, "status-window");

  // Checked: one row, the same labels, the warning label disabled; unchecked again: all four.
  box->Click();
  EXPECT_EQ(box->GetCheck(), BST_CHECKED);
  EXPECT_EQ(w.List().GetRowCount(), 1);
  EXPECT_EQ(w.List().GetCellText(w.Row(0), 1), u"Overcurrent");
  EXPECT_FALSE(w.Container().GetDlgItem(C::kWarningLabelId)->IsWindowEnabled());
  WORD errors = 0, warnings = 0;
  w.List().GetCounts(errors, warnings);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(warnings, 3);
  box->Click();
  EXPECT_EQ(box->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(w.List().GetRowCount(), 4);
  EXPECT_TRUE(w.Container().GetDlgItem(C::kWarningLabelId)->IsWindowEnabled());

  // An empty publication counts 0 of each; a kind that is neither counts in neither.
  w.Publish({{CStatusEntry::kError, Error(1, u"Short")}, {9, Error(2, u"Odd")}});
  EXPECT_EQ(w.List().GetCellText(w.Row(1), 0), u"");
  EXPECT_EQ(w.Text(C::kWarningLabelId), u"0 Warnings");
  w.Publish({});
  EXPECT_EQ(w.Text(C::kErrorLabelId), u"0 Errors");
  EXPECT_EQ(w.List().GetRowCount(), 0);
}

TEST(StatusWindow, AReloadWithoutWindowOrManagerKeepsTheRows) {
  CStatusListCtrl list;
  EXPECT_FALSE(list.Reload());  // no window
  EXPECT_FALSE(list.SetStatusManager(nullptr));
  StatusWindow w;
  w.Publish({{CStatusEntry::kError, Error(1, u"Short")}});
  CStatusListCtrl& shown = w.List();
  EXPECT_TRUE(shown.Reload());
  EXPECT_EQ(shown.GetRowCount(), 1);
  EXPECT_FALSE(w.Container().SetStatusManager(nullptr));
}

TEST(StatusWindow, ColumnWidthsFollowTheListsWidth) {
  struct Case {
    int width;
    std::array<int, 4> columns;
  };
  for (const Case& c : {Case{445, {89, 289, 0, 66}}, Case{545, {100, 280, 100, 65}}, Case{446, {100, 280, 1, 65}},
                        Case{100, {20, 65, 0, 15}}, Case{0, {0, 0, 0, 0}}}) {
    EXPECT_EQ(CStatusListCtrl::ColumnWidths(c.width), c.columns) << c.width;
  }
  // The list applies them to its own data area when the window is sized.
  StatusWindow w;
  w.parent.MoveWindow(0, 0, 900, 220);
  w.bar.MoveWindow(0, 0, 900, 220);
  const std::array<int, 4> expected = CStatusListCtrl::ColumnWidths(w.List().GetDataWidth());
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(w.List().GetColumnWidth(column), expected[static_cast<std::size_t>(column)]) << column;
  EXPECT_EQ(expected[0], 100);
}

TEST(StatusWindow, SolutionStripsShowTheOfferedWizardsAndTheirClicksStartThem) {
  StatusWindow w;
  const Entry both{CStatusEntry::kError, Error(7, u"Overcurrent", {u"diagnostic", u"tuning"})};
  w.Publish({both, {CStatusEntry::kError, Error(8, u"Plain")}});
  const HGRIDROW row = w.Row(0);
  EXPECT_EQ(w.List().GetRowStrip(row), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(w.List().GetRowStripWidth(row), 34);
  EXPECT_EQ(w.List().GetRowStripWidth(w.Row(1)), 0);  // no solutions

  // x / 17 counts the icons: 20 is the second, regulation tuning; 40 lies past the strip.
  EXPECT_TRUE(w.List().ClickSolution(row, 20));
  EXPECT_FALSE(w.List().ClickSolution(row, 40));
  EXPECT_TRUE(w.List().ClickSolution(row, 3));
  EXPECT_EQ(w.device.opened, (std::vector<LONG>{kTuningWizardId, kDiagnosticsWizardId}));
  EXPECT_EQ(w.device.invokeIds, (std::vector<std::u16string>{u"", u""}));

  // The user's click on the cell, as the grid reports it.
  w.device.opened.clear();
  const RECT cell = w.List().GetCellRect(row, CStatusListCtrl::kSolutionColumn);
  ASSERT_GT(cell.right, cell.left);
  w.List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 20, cell.top + 2));
  w.List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 20, cell.top + 2 + (cell.bottom - cell.top)));
  const RECT name = w.List().GetCellRect(row, 1);
  w.List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(name.left + 20, name.top + 2));  // not the column
  EXPECT_EQ(w.device.opened, (std::vector<LONG>{kTuningWizardId}));
  EXPECT_EQ(korvel::ui::GridFocusedRow(&w.List()), row);

  // Without the diagnostics wizard the strip holds tuning alone: 16 pixels, and x = 5 starts it.
  w.device.opened.clear();
  w.device.offered = {kTuningWizardId};
  w.Publish({both});
  EXPECT_EQ(w.List().GetRowStrip(w.Row(0)), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(w.List().GetRowStripWidth(w.Row(0)), 16);
  EXPECT_TRUE(w.List().ClickSolution(w.Row(0), 5));
  EXPECT_EQ(w.device.opened, (std::vector<LONG>{kTuningWizardId}));
  // An item that stopped offering the wizard, or a project without device item, starts nothing.
  w.device.offered.clear();
  EXPECT_FALSE(w.List().ClickSolution(w.Row(0), 5));
  w.project.device = nullptr;
  EXPECT_FALSE(w.List().ClickSolution(w.Row(0), 5));
  w.Publish({both, {CStatusEntry::kWarning, Error(2, u"Other")}});
  EXPECT_EQ(w.List().GetRowStripWidth(w.Row(0)), 0);  // no wizard available: no strip
  EXPECT_EQ(w.device.opened.size(), 1u);
}

TEST(StatusWindow, TheShortcutMenuClearsTheEntriesOrAsksForHelp) {
  StatusWindow w;
  Sink sink;
  w.List().SetHelpSink(&sink);
  w.Publish({{CStatusEntry::kError, Error(7, u"Overcurrent")}});
  korvel::ui::GridFocusRow(&w.List(), w.Row(0));

  std::vector<std::u16string> texts;
  UINT choice = 0;
  auto previous = korvel::ui::SetPopupMenuHook([&](CMenu& menu) {
    texts.clear();
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) texts.push_back(menu.GetMenuString(i, MF_BYPOSITION));
    return choice;
  });
  struct Case {
    UINT choice;
    int clears;
    std::size_t helpRequests;
  };
  for (const Case& c :
       {Case{CStatusContextMenu::kClearAll, 1, 0}, Case{CStatusContextMenu::kHelp, 1, 1}, Case{0, 1, 1}}) {
    choice = c.choice;
    w.List().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.List().GetSafeHwnd()), 0xFFFFFFFF);
    EXPECT_EQ(w.project.clears, c.clears) << c.choice;
    EXPECT_EQ(sink.requests.size(), c.helpRequests) << c.choice;
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Clear All Entries", u"Help\tF1"}));
  ASSERT_FALSE(sink.requests.empty());
  EXPECT_EQ(sink.requests.back(), 0x60000800u);

  // A double-click on a row asks for its topic.
  const RECT cell = w.List().GetCellRect(w.Row(0), 1);
  w.List().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(cell.left + 3, cell.top + 2));
  EXPECT_EQ(sink.requests.size(), 2u);
  EXPECT_EQ(sink.requests.back(), 0x60000800u);

  // "Clear All Entries" without a project does nothing.
  CProjectManager projects;
  CProjectStatusAccess access(&projects);
  EXPECT_EQ(access.GetFirstDeviceItem(), nullptr);
  EXPECT_FALSE(access.ClearErrors());
  CProjectStatusAccess none(nullptr);
  EXPECT_FALSE(none.ClearErrors());
  choice = CStatusContextMenu::kClearAll;
  CStatusContextMenu menu(&access);
  EXPECT_EQ(menu.Track(w.List(), CPoint(10, 10)), CStatusContextMenu::kClearAll);
  // The bar keeps its own access to the frame's project manager; the menu then clears through it.
  ASSERT_TRUE(w.bar.SetProjectManager(&projects));
  w.List().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.List().GetSafeHwnd()), 0xFFFFFFFF);
  EXPECT_EQ(w.project.clears, 1);  // the fake is no longer asked
  korvel::ui::SetPopupMenuHook(previous);
}

TEST(StatusWindow, ClearingRunsTheClearErrorsFunctionOfEveryItemThatOffersIt) {
  CNetworkHost host;
  auto* driver = new CCommDriverItem;
  auto* first = new RecordingDevice;
  auto* second = new RecordingDevice;
  auto* without = new RecordingDevice;
  first->offered = {6};
  second->offered = {6, kTuningWizardId};
  ASSERT_TRUE(host.InsertChild(driver, -1, false));
  for (RecordingDevice* device : {first, without, second}) ASSERT_TRUE(driver->InsertChild(device, -1, false));
  EXPECT_EQ(ClearItemErrors(&host), 2);
  EXPECT_EQ(first->opened, std::vector<LONG>{6});
  EXPECT_EQ(second->opened, std::vector<LONG>{6});
  EXPECT_TRUE(without->opened.empty());
  EXPECT_EQ(first->invokeIds, std::vector<std::u16string>{u""});
  EXPECT_EQ(ClearItemErrors(nullptr), 0);
}

TEST(StatusAndToolsBars, EachBarAnswersHelpWithItsOwnId) {
  Sink sink;
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(u"Main"));
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  CStatusControlBar status;
  CToolsControlBar tools;
  CWndStatusControlBar statusBar(frame);
  ASSERT_TRUE(status.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &parent, 1));
  ASSERT_TRUE(tools.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 100, 300, 200), &parent, 2));
  struct Case {
    CExtControlBarHelpProvider* bar;
    DWORD id;
  };
  for (const Case& c : {Case{&status, 0x60000000}, Case{&tools, 0x20000000}, Case{&statusBar, 0x50000000}}) {
    c.bar->SetHelpSink(&sink);
    EXPECT_EQ(c.bar->SendMessage(WM_COMMANDHELP), 1);
    EXPECT_EQ(c.bar->SendMessage(WM_HELPHITTEST), 1);
    ASSERT_EQ(sink.requests.size(), 2u);
    EXPECT_EQ(sink.requests[0], c.id);
    EXPECT_EQ(sink.requests[1], c.id);
    sink.requests.clear();
  }
  // The container answers with the status window's id as well.
  EXPECT_EQ(status.GetContainer()->GetWindowHelpId(), 0x60000000u);
}

TEST(ToolsBar, TheTreeFillsTheBarAndHearsTheStatusManagerWhicheverCameFirst) {
  class Project : public IProjectAccess {
   public:
    bool LockNetwork() override { return true; }
    void UnlockNetwork() override {}
    bool ContainsItem(const CNetworkItem* item) const override { return item == device || item == host; }
    const CNetworkItem* device = nullptr;
    const CNetworkItem* host = nullptr;
  };
  CNetworkHost host;
  CDeviceItem device;
  auto* wizards = new CItemWizardTree;
  auto* wizard = new CItemWizard;
  wizard->SetEntry(205, u"Diagnostics");
  wizards->AddChild(wizard);
  device.SetWizardTree(wizards);
  Project project;
  project.device = &device;
  project.host = &host;
  CSyncObject lock;
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 200, 300), nullptr, 0));
  parent.ShowWindow(SW_SHOW);

  for (bool managerFirst : {true, false}) {
    CStatusManager status;
    CToolsControlBar bar;
    bar.SetLock(&lock);
    bar.SetProjectManager(&project);
    if (managerFirst) {
      EXPECT_TRUE(bar.SetStatusManager(&status));
    }
    ASSERT_TRUE(bar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &parent, 32921));
    if (!managerFirst) {
      EXPECT_TRUE(bar.SetStatusManager(&status));
    }
    ASSERT_NE(bar.GetTree().GetSafeHwnd(), nullptr);
    EXPECT_NE(bar.GetTree().GetParent(), &bar);  // inside its thin frame
    EXPECT_EQ(bar.GetTree().GetParent()->GetParent(), &bar);
    CRect tree;
    bar.GetTree().GetClientRect(&tree);
    EXPECT_GT(tree.Width(), 150) << managerFirst;

    status.PostItemAdded(reinterpret_cast<WPARAM>(&host), reinterpret_cast<LPARAM>(&device));
    ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return bar.GetTree().GetCurrentItem() == &device; }, 5000))
        << managerFirst;
    if (managerFirst) GrabForReview(parent, "tools-window");
  }
}

}  // namespace
