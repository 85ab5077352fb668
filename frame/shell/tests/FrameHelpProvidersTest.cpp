#include "frame/shell/FrameHelpProviders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTabBar>
#include <QToolBar>
#include <string>
#include <vector>

#include "platform/uitest/harness.h"

namespace {

using korvel::frame::PackItemHelpId;

// Records every request with its texts and numbers; answers 7 to a help request.
struct Request {
  DWORD id;
  std::u16string product;
  int number1;
  bool topic;
};
class Sink : public CHelpSinkProvider {
 public:
  int ShowHelp(DWORD id, std::u16string product, std::u16string, int number1, int, int, int, int, int) override {
    requests.push_back({id, product, number1, false});
    return 7;
  }
  int ShowHelpTopic(DWORD id, std::u16string product, std::u16string, int number1, int, int, int, int) override {
    requests.push_back({id, product, number1, true});
    return 0;
  }
  std::vector<Request> requests;
};

TEST(FrameHelpIds, TheThreePartFormPacksTypeSixteenBitTargetAndSubTarget) {
  struct Case {
    BYTE type;
    unsigned target, subTarget;
    DWORD id;
  };
  const Case cases[] = {
      {0x60, 0x0102, 0x03, 0x60010203},
      {0x60, 0x0007, 0x00, 0x60000700},
      {0x12, 0x12345, 0x1FF, 0x122345FF},  // only the low 16 and 8 bits enter
      {0x40, 0, 0, 0x40000000},
  };
  korvel::frame::FrameHelpIdDisposer disposer(nullptr);
  for (const Case& row : cases) {
    korvel::frame::SetItemHelpId(disposer, 5, row.type, row.target, row.subTarget);
    DWORD stored = 0;
    ASSERT_TRUE(disposer.LookupHelpId(5, stored));
    EXPECT_EQ(stored, row.id);
    EXPECT_EQ(PackItemHelpId(row.type, row.target, row.subTarget), row.id);
  }
}

// A combo box with a product texts' source, on a bar window.
class ProductCombo : public CExtComboBoxHelpProvider {
 public:
  void GetItemHelpInfo(DWORD_PTR data, std::u16string& product, std::u16string&, int& number1, int&, int&,
                       int&) override {
    product = u"Drive";
    number1 = static_cast<int>(data);
  }
};

class ComboHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame_.Create(reinterpret_cast<LPCWSTR>(u"Frame")));
    ASSERT_TRUE(
        bar_.Create(nullptr, reinterpret_cast<LPCWSTR>(u""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 60), &frame_, 10));
    ASSERT_TRUE(combo_.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 150, 25), &bar_, 11));
    for (CHelpIdDisposer* disposer : {static_cast<CHelpIdDisposer*>(&bar_), static_cast<CHelpIdDisposer*>(&combo_)}) {
      disposer->SetHelpSink(&sink_);
    }
    combo_.AddString(reinterpret_cast<LPCWSTR>(u"with id"));
    combo_.AddString(reinterpret_cast<LPCWSTR>(u"without id"));
    combo_.SetItemData(0, 0x21);
    combo_.SetItemData(1, 0x22);
    korvel::frame::SetItemHelpId(combo_, 0x21, 0x60, 0x0102, 3);
  }
  void TearDown() override { frame_.DestroyWindow(); }

  Sink sink_;
  CMDIFrameWndHelpProvider frame_;
  CExtControlBarHelpProvider bar_;
  ProductCombo combo_;
};

TEST_F(ComboHelpTest, F1GivesTheSelectedItemThenTheBoxThenTheWindowAround) {
  struct Case {
    int selection;
    DWORD comboId, barId;
    DWORD shown;  // 0: nobody answers
    const char16_t* product;
  };
  const Case cases[] = {
      {0, 0x60000000, 0x40030000, 0x60010203, u"Drive"},  // the item's id with its product texts
      {1, 0x60000000, 0x40030000, 0x60000000, u""},       // an item without id: the box's own
      {-1, 0x60000000, 0x40030000, 0x60000000, u""},      // no selection: CB_ERR has no entry
      {1, 0, 0x40030000, 0x40030000, u""},                // both 0: the window around answers
      {1, 0, 0, 0, u""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.shown);
    sink_.requests.clear();
    combo_.SetCurSel(row.selection);
    combo_.SetWindowHelpId(row.comboId);
    bar_.SetWindowHelpId(row.barId);
    EXPECT_EQ(korvel::frame::SendCommandHelpOutwards(&combo_), row.shown != 0 ? 7 : 0);
    if (row.shown == 0) {
      EXPECT_TRUE(sink_.requests.empty());
      continue;
    }
    ASSERT_EQ(sink_.requests.size(), 1u);
    EXPECT_EQ(sink_.requests[0].id, row.shown);
    EXPECT_EQ(sink_.requests[0].product, row.product);
    EXPECT_FALSE(sink_.requests[0].topic);
  }
  // The main window's F1 (ID_HELP) starts at the focused control.
  combo_.SetCurSel(0);
  combo_.SetWindowHelpId(0x60000000);
  frame_.ShowWindow(SW_SHOW);
  QApplication::setActiveWindow(frame_.GetWidget());
  combo_.SetFocus();
  ASSERT_EQ(CWnd::GetFocus(), &combo_);
  sink_.requests.clear();
  frame_.SendMessage(WM_COMMAND, ID_HELP, 0);
  ASSERT_EQ(sink_.requests.size(), 1u);
  EXPECT_EQ(sink_.requests[0].id, 0x60010203u);
  EXPECT_EQ(sink_.requests[0].number1, 0x21);
  // The help mode asks the same as F1.
  sink_.requests.clear();
  EXPECT_EQ(combo_.SendMessage(WM_HELPHITTEST, 0, 0), 7);
  ASSERT_EQ(sink_.requests.size(), 1u);
  EXPECT_EQ(sink_.requests[0].id, 0x60010203u);
  // Emptying the box removes the items' ids.
  combo_.ResetContent();
  DWORD id = 0;
  EXPECT_FALSE(combo_.LookupHelpId(0x21, id));
}

TEST_F(ComboHelpTest, WmHelpOnTheMainWindowDoesNothingAndBarsShowTheirTopicOnFocus) {
  sink_.requests.clear();
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 11, combo_.GetSafeHwnd(), 0, POINT{0, 0}};
  EXPECT_EQ(frame_.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
  EXPECT_TRUE(sink_.requests.empty());
  // A bar's dynamic help: its own id as a topic.
  bar_.SetWindowHelpId(0x40030000);
  bar_.ShowDynamicHelp();
  ASSERT_EQ(sink_.requests.size(), 1u);
  EXPECT_TRUE(sink_.requests[0].topic);
  EXPECT_EQ(sink_.requests[0].id, 0x40030000u);
  bar_.SetWindowHelpId(0);
  bar_.ShowDynamicHelp();
  EXPECT_EQ(sink_.requests.size(), 1u);
}

// A main window that counts the commands of its toolbar buttons.
class CountingFrame : public CMDIFrameWndHelpProvider {
 public:
  BOOL OnCmdMsg(UINT id, int code, void* extra) override {
    if (id == 900 || id == 901) ++commands;
    return CMDIFrameWndHelpProvider::OnCmdMsg(id, code, extra);
  }
  int commands = 0;
};

TEST(ToolbarHelp, TheHelpModeGivesTheButtonsIdOrTheBarsAndNeverPressesTheButton) {
  korvel::uitest::EnsureApplication();
  Sink sink;
  CountingFrame frame;
  ASSERT_TRUE(frame.Create(reinterpret_cast<LPCWSTR>(u"Frame"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
  frame.SetHelpSink(&sink);
  ASSERT_TRUE(frame.AddToolBar(77, {{900, QIcon(), u"Connect"}, {901, QIcon(), u"Disconnect"}}, u"Online"));
  frame.ShowWindow(SW_SHOW);
  CExtToolControlBarHelpProvider toolbar(&frame, 77);
  toolbar.SetHelpSink(&sink);
  toolbar.SetKeyHelpId(900, 0x40040000);
  toolbar.SetWindowHelpId(0x40000000);
  frame.AddToolbarHelpProvider(&toolbar);

  QToolBar* bar = frame.GetMainWindow()->findChild<QToolBar*>(QStringLiteral("toolbar-77"));
  ASSERT_NE(bar, nullptr);
  const auto clientPointOf = [&](QWidget* widget, QPoint local) {
    const QPoint at = widget->mapTo(frame.GetMainWindow(), local);
    return CPoint(at.x(), at.y());
  };
  QWidget* connect = bar->widgetForAction(bar->actions().value(0));
  QWidget* disconnect = bar->widgetForAction(bar->actions().value(1));
  ASSERT_NE(connect, nullptr);
  ASSERT_NE(disconnect, nullptr);
  struct Case {
    CPoint at;
    DWORD shown;
  };
  const Case cases[] = {
      {clientPointOf(connect, connect->rect().center()), 0x40040000},        // the button's id
      {clientPointOf(disconnect, disconnect->rect().center()), 0x40000000},  // a button without id: the bar's
      {clientPointOf(bar, QPoint(1, bar->height() / 2)), 0x40000000},        // no button: the bar's
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.shown);
    sink.requests.clear();
    frame.SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);  // Shift+F1
    ASSERT_TRUE(korvel::ui::IsInHelpMode());
    korvel::ui::UserHelpModeClick(&frame, row.at);
    EXPECT_FALSE(korvel::ui::IsInHelpMode());
    ASSERT_EQ(sink.requests.size(), 1u);
    EXPECT_EQ(sink.requests[0].id, row.shown);
  }
  EXPECT_EQ(frame.commands, 0);
  // Outside the toolbar the frame answers nothing.
  sink.requests.clear();
  const POINT outside{-5000, -5000};
  EXPECT_EQ(
      frame.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(static_cast<WORD>(outside.x), static_cast<WORD>(outside.y))), 0);
  EXPECT_TRUE(sink.requests.empty());
  frame.RemoveToolbarHelpProvider(&toolbar);
  frame.DestroyWindow();
}

TEST(TabHelp, SelectingATabShowsItsTopicOrTheTabAreasOwn) {
  korvel::uitest::EnsureApplication();
  Sink sink;
  CMDIFrameWndHelpProvider frame;
  ASSERT_TRUE(frame.Create(reinterpret_cast<LPCWSTR>(u"Frame"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
  CWnd children[3];
  const char16_t* titles[] = {u"Parameters", u"Monitor", u"Recorder"};
  for (int index = 0; index < 3; ++index) {
    ASSERT_TRUE(children[index].Create(nullptr, reinterpret_cast<LPCWSTR>(titles[index]), WS_CHILD | WS_VISIBLE,
                                       CRect(0, 0, 100, 100), &frame, 100 + index));
    ASSERT_TRUE(frame.AddChild(&children[index], titles[index]));
  }
  CExtTabMdiWndHelpProvider tabs;
  tabs.SetHelpSink(&sink);
  ASSERT_TRUE(tabs.Attach(&frame));
  tabs.SetTabHelpId(u"Parameters", 0x20010000);
  tabs.SetTabHelpId(u"Monitor", 0x20020000);
  tabs.SetTabHelpId(u"Ignored", 0);
  tabs.SetWindowHelpId(0x40000000);
  QTabBar* bar = tabs.GetTabBar();
  ASSERT_EQ(bar->count(), 3);

  struct Case {
    int select;
    std::vector<DWORD> topics;
  };
  const Case cases[] = {
      {0, {0x20010000}},
      {1, {0x20020000}},
      {2, {0x40000000}},  // no entry: the tab area's own id
      {2, {}},            // the same tab again: no change, no request
  };
  if (bar->currentIndex() == 0) bar->setCurrentIndex(2);  // so that the first case is a change
  for (const Case& row : cases) {
    SCOPED_TRACE(row.select);
    sink.requests.clear();
    bar->setCurrentIndex(row.select);
    std::vector<DWORD> topics;
    for (const Request& request : sink.requests) {
      EXPECT_TRUE(request.topic);
      topics.push_back(request.id);
    }
    EXPECT_EQ(topics, row.topics);
  }
  // A click on the selected tab asks again (the help manager skips the unchanged page).
  sink.requests.clear();
  emit bar->tabBarClicked(2);
  ASSERT_EQ(sink.requests.size(), 1u);
  EXPECT_EQ(sink.requests[0].id, 0x40000000u);
  frame.DestroyWindow();
}

}  // namespace
