// The layer's message box: built in memory, driven by control id as a user would, and the presenter of
// every module's boxes once the layer has started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QScreen>
#include <QWidget>
#include <atomic>
#include <thread>

#include "common/MessageDialog.h"
#include "common/ZubThread.h"
#include "platform/process/per_process.h"
#include "platform/uitest/harness.h"

extern "C" int korvel_ui_test_module_ask(const char16_t* text);

namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using W = CStdStr<WCHAR>;
constexpr int kIcon = korvel::ui::kMessageBoxIconId;
constexpr int kText = korvel::ui::kMessageBoxTextId;

QRect Geometry(Driver& d, int id) {
  CWnd* c = d.Control(id);
  return c && c->GetWidget() ? c->GetWidget()->geometry() : QRect();
}

bool IsDefault(Driver& d, int id) {
  CWnd* c = d.Control(id);
  return c && (c->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

bool HasFocus(Driver& d, int id) {
  CWnd* c = d.Control(id);
  return c && d.Window().GetWidget()->focusWidget() == c->GetWidget();
}

bool Ending(Driver& d) { return static_cast<CDialog&>(d.Window()).IsEnding(); }

void SaveGrab(Driver& d, const std::string& name) {
  QDir().mkpath(QStringLiteral(UI_TEST_GRABS));
  const std::string path = std::string(UI_TEST_GRABS) + "/" + name + ".png";
  ASSERT_TRUE(korvel::uitest::GrabToPng(d.Window(), path));
  QImage image(QString::fromStdString(path));
  EXPECT_EQ(image.size(), d.Window().GetWidget()->size());
}

TEST(MessageBox, TheLayerIsTheProcesssPresenter) {
  // Installed when the application object was made, not by this test.
  EXPECT_TRUE(korvel::process::GetMessagePresenter());
}

TEST(MessageBox, EachKindShowsItsCaptionTextIconAndButtons) {
  struct Case {
    int kind;
    bool question;
    const char16_t* caption;
    bool icon;
    std::vector<int> buttons;
    std::vector<const char16_t*> captions;
    int escape;  // 0: Escape does nothing and the close box is gone
  };
  const Case cases[] = {
      {0, false, u"Error", true, {IDOK}, {u"&OK"}, IDOK},
      {1, false, u"Warning", true, {IDOK, IDCANCEL}, {u"&OK", u"&Cancel"}, IDCANCEL},
      {1, true, u"Warning", true, {IDYES, IDNO}, {u"&Yes", u"&No"}, 0},
      {2, false, u"Warning", true, {IDYES, IDNO, IDCANCEL}, {u"&Yes", u"&No", u"&Cancel"}, IDCANCEL},
      {3, false, u"Information", true, {IDOK}, {u"&OK"}, IDOK},
      {3, true, u"Information", true, {IDYES, IDNO}, {u"&Yes", u"&No"}, 0},
      {4, false, u"Question", true, {IDOK, IDCANCEL}, {u"&OK", u"&Cancel"}, IDCANCEL},
      {5, false, u"Question", true, {IDYES, IDNO, IDCANCEL}, {u"&Yes", u"&No", u"&Cancel"}, IDCANCEL},
      {9, false, u"", false, {IDOK}, {u"&OK"}, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.question);
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), c.caption);
      EXPECT_EQ(d.Text(kText), c.question ? u"A & B\n\nGo on?" : u"A & B");  // no mnemonic processing
      EXPECT_EQ(d.Window().GetDlgItem(kIcon) != nullptr, c.icon);
      for (std::size_t i = 0; i < c.buttons.size(); ++i) EXPECT_EQ(d.Text(c.buttons[i]), c.captions[i]);
      EXPECT_TRUE(IsDefault(d, c.buttons.front()));
      EXPECT_TRUE(HasFocus(d, c.buttons.front()));
      for (std::size_t i = 1; i < c.buttons.size(); ++i) EXPECT_FALSE(IsDefault(d, c.buttons[i]));
      const bool closeBox = d.Window().GetWidget()->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      EXPECT_EQ(closeBox, c.escape != 0);
      d.Key(Qt::Key_Escape);
      if (c.escape != 0) return;
      // Neither Escape nor a close message ends a box of Yes and No: the user must choose.
      EXPECT_FALSE(Ending(d));
      d.Window().SendMessage(WM_CLOSE);
      EXPECT_FALSE(Ending(d));
      d.Click(IDNO);
    });
    EXPECT_EQ(ShowMessageDialog(c.kind, u"A & B", W(), W(), c.question ? W(u"Go on?") : W()),
              c.escape != 0 ? c.escape : IDNO);
  }
}

TEST(MessageBox, EnterAndClicksAnswerWithTheButtonsId) {
  UiScript script;
  script
      .OnDialog([](Driver& d) { d.Key(Qt::Key_Return); })  // the default button: the first
      .OnDialog([](Driver& d) {
        d.Key(Qt::Key_Tab);  // Enter presses the button that has the focus
        EXPECT_TRUE(HasFocus(d, IDNO));
        d.Key(Qt::Key_Return);
      })
      .OnDialog([](Driver& d) { d.Click(IDNO); })
      .OnDialog([](Driver& d) { d.Click(IDCANCEL); });
  EXPECT_EQ(ShowMessageDialog(5, u"Save the changes?"), IDYES);
  EXPECT_EQ(ShowMessageDialog(5, u"Save the changes?"), IDNO);
  EXPECT_EQ(ShowMessageDialog(5, u"Save the changes?"), IDNO);
  EXPECT_EQ(ShowMessageDialog(5, u"Save the changes?"), IDCANCEL);
}

TEST(MessageBox, ControlCCopiesTheBoxAsText) {
  UiScript script;
  script.OnDialog([](Driver& d) {
    QGuiApplication::clipboard()->clear();
    d.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(Ending(d));
    d.Click(IDOK);
  });
  ShowMessageDialog(3, u"Value is too small.");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(),
            u"---------------------------\r\nInformation\r\n---------------------------\r\nValue is too small.\r\n"
            u"---------------------------\r\nOK   \r\n---------------------------\r\n");
}

TEST(MessageBox, LayoutFollowsTheMessage) {
  const int screenHalf = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
  UiScript script;
  // One line beside the icon.
  script.OnDialog([&](Driver& d) {
    const QRect icon = Geometry(d, kIcon), text = Geometry(d, kText), ok = Geometry(d, IDOK);
    const QSize box = d.Window().GetWidget()->size();
    EXPECT_EQ(icon, QRect(24, 24, 32, 32));
    EXPECT_EQ(text.topLeft(), QPoint(16 + 24 + 32, 32));
    EXPECT_EQ(ok.top(), std::max(text.bottom(), icon.bottom()) + 1 + 14);
    EXPECT_EQ(ok.right() + 1, box.width() - 16);  // right-aligned
    EXPECT_EQ(ok.bottom() + 1 + 12, box.height());
    EXPECT_GE(ok.width(), 66);
    EXPECT_GE(box.width(), ok.width() + 32);
    SaveGrab(d, "message-box-information");
    d.Click(IDOK);
  });
  // Many lines: they start level with the icon and wrap within half the screen.
  std::u16string longText;
  for (int i = 0; i < 40; ++i) longText += u"The controller did not answer in time. ";
  script.OnDialog([&](Driver& d) {
    const QRect icon = Geometry(d, kIcon), text = Geometry(d, kText);
    EXPECT_EQ(text.top(), icon.top());
    EXPECT_GT(text.height(), 60);
    // Measured in half the screen less 10, less the icon and 16; then the margins around the text.
    const int widest = (screenHalf - 10 - 32 - 16) + 16 + 24 + 32 + 12 + 24;
    EXPECT_LE(d.Window().GetWidget()->width(), widest);
    EXPECT_GT(d.Window().GetWidget()->width(), widest - 40);  // a long text uses the width
    const QRect yes = Geometry(d, IDYES), no = Geometry(d, IDNO), cancel = Geometry(d, IDCANCEL);
    EXPECT_EQ(yes.top(), no.top());
    EXPECT_EQ(no.left(), yes.right() + 1 + 6);
    EXPECT_EQ(cancel.left(), no.right() + 1 + 6);
    SaveGrab(d, "message-box-long-question");
    d.Click(IDCANCEL);
  });
  // No icon: the text starts at the left margin.
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(Geometry(d, kText).topLeft(), QPoint(16, 32));
    SaveGrab(d, "message-box-plain");
    d.Click(IDOK);
  });
  EXPECT_EQ(ShowMessageDialog(3, u"Value is too small."), IDOK);
  EXPECT_EQ(ShowMessageDialog(5, W(longText)), IDCANCEL);
  EXPECT_EQ(ShowMessageDialog(7, u"Plain", W(), W(), W(), u"Caption"), IDOK);
}

TEST(MessageBox, AnotherModulesBoxReachesTheUser) {
  // The module has its own copy of the utility library and of this layer; its box comes up here.
  UiScript script;
  script.OnDialog([](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Module");
    EXPECT_EQ(d.Text(kText), u"Asked by the module.");
    d.Key(Qt::Key_Escape);
  });
  EXPECT_EQ(korvel_ui_test_module_ask(u"Asked by the module."), IDCANCEL);
}

TEST(MessageBox, AWorkerThreadsBoxIsShownByTheUserInterfaceThread) {
  UiScript script;
  script.OnMessageBox(IDYES, u"From a worker");
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = ShowMessageDialog(4, u"From a worker", W(), W(), u"Go on?"); });
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer.load(), IDYES);
}

// A user-interface thread that waits in a worker's Stop still answers the worker's box: the wait serves
// the worker's questions instead of blocking the event loop they need.
TEST(MessageBox, AWaitingUserInterfaceThreadAnswersTheWorker) {
  UiScript script;
  script.OnMessageBox(IDNO, u"Asked while stopping");
  class Asker : public CZubThread {
   public:
    ~Asker() override { Stop(); }
    std::atomic<int> answer{0};
    std::atomic<bool> cursorShown{false};

   protected:
    DWORD Run() override {
      answer = ShowMessageDialog(4, u"Asked while stopping", W(), W(), u"Go on?");
      korvel::ui::SetWaitCursorFromAnyThread(true);
      cursorShown = QApplication::overrideCursor() != nullptr;
      korvel::ui::SetWaitCursorFromAnyThread(false);
      return 0;
    }
  } asker;
  ASSERT_EQ(asker.Start(), 1);
  EXPECT_EQ(asker.Stop(), 1);
  EXPECT_EQ(asker.answer.load(), IDNO);
  EXPECT_TRUE(asker.cursorShown.load());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MessageBox, TheOwnerIsTheActiveWindowElseTheFirstVisibleOne) {
  CWnd hidden, first, second;
  ASSERT_TRUE(hidden.Create(nullptr, u"hidden", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  ASSERT_TRUE(first.Create(nullptr, u"first", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
  ASSERT_TRUE(second.Create(nullptr, u"second", WS_POPUP | WS_VISIBLE, CRect(60, 0, 110, 50), nullptr, 0));
  QApplication::setActiveWindow(second.GetWidget());
  EXPECT_EQ(korvel::ui::FindMessageBoxOwner(), second.m_hWnd);
  QApplication::setActiveWindow(nullptr);
  EXPECT_EQ(korvel::ui::FindMessageBoxOwner(), first.m_hWnd);
  first.ShowWindow(SW_HIDE);
  EXPECT_EQ(korvel::ui::FindMessageBoxOwner(), second.m_hWnd);
  second.ShowWindow(SW_HIDE);
  EXPECT_EQ(korvel::ui::FindMessageBoxOwner(), nullptr);
}

}  // namespace
