/*
 * Drives CStaticLink on the controls of a real dialog and checks what a click opens and how the
 * link looks afterwards. FakeDesktop takes the place of the process-wide opener, so targets are
 * recorded and no program starts. A click travels as a Qt mouse event through the link's event
 * filter to OpenWithShell, which rejects unsuitable targets before the opener is asked. The last
 * tests call OpenWithShell directly, without a dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "about_test_ids.h"
#include "common/about/StaticLink.h"
#include "platform/ui/dialog.h"
#include "platform/uitest/harness.h"

namespace {

// The desktop as the links see it: records what they open and answers `succeeds`.
struct FakeDesktop {
  FakeDesktop() {
    // The opener captures this object's address, so a FakeDesktop has to stay where it was built
    // until its destructor puts the previous opener back.
    previous = CStaticLink::SetOpener([this](const std::u16string& target) {
      // The target is recorded before the answer is given, so a failed open still counts as an
      // attempt.
      opened.push_back(target);
      return succeeds;
    });
  }
  ~FakeDesktop() { CStaticLink::SetOpener(std::move(previous)); }
  std::vector<std::u16string> opened;
  bool succeeds = true;
  CStaticLink::Opener previous;
};

// Sends a left press straight to the widget. sendEvent returns after the event is handled, so
// callers can check the results at once; a press is enough, as the link does not wait for the
// release.
void ClickWidget(CWnd& control) {
  QWidget* widget = control.GetWidget();
  ASSERT_NE(widget, nullptr);
  const QPointF inside(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, inside, widget->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// The fake desktop is a member and is therefore in place before SetUp creates the dialog. Links
// declared inside a test body are destroyed before TearDown, while their widgets still exist, so
// they can remove their event filters.
class StaticLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(dialog.Create(IDD_LINKS));
  }
  void TearDown() override { dialog.DestroyWindow(); }
  CDialog dialog;
  FakeDesktop desktop;
};

TEST_F(StaticLinkTest, AClickOpensTheTargetOrTheTextAndMarksTheLinkVisited) {
  CStaticLink byText;
  ASSERT_TRUE(byText.SubclassDlgItem(IDC_ADDRESS_TEXT, &dialog));
  EXPECT_EQ(byText.GetLinkColor(), kLinkColor);
  EXPECT_TRUE(byText.GetWidget()->font().underline());
  EXPECT_EQ(byText.GetWidget()->cursor().shape(), Qt::PointingHandCursor);

  ClickWidget(byText);
  ClickWidget(byText);  // opens again; the colour stays
  EXPECT_EQ(desktop.opened,
            (std::vector<std::u16string>{u"https://example.invalid/vantra", u"https://example.invalid/vantra"}));
  EXPECT_EQ(byText.GetLinkColor(), kVisitedLinkColor);
  EXPECT_EQ(byText.GetWidget()->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));

  // A target given to the constructor takes precedence over the control's own text.
  CStaticLink named(reinterpret_cast<LPCWSTR>(u"https://example.invalid/product"));
  ASSERT_TRUE(named.SubclassDlgItem(IDC_NAMED_LINK, &dialog));
  EXPECT_EQ(named.GetWidget()->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
  ClickWidget(named);
  EXPECT_EQ(desktop.opened.back(), u"https://example.invalid/product");
}

TEST_F(StaticLinkTest, NothingToOpenOrAFailedOpenLeavesTheColour) {
  CStaticLink empty;
  ASSERT_TRUE(empty.SubclassDlgItem(IDC_EMPTY_TEXT, &dialog));
  ClickWidget(empty);
  // With neither a target nor a window text the click ends before the opener is reached.
  EXPECT_TRUE(desktop.opened.empty());

  desktop.succeeds = false;
  CStaticLink failing;
  ASSERT_TRUE(failing.SubclassDlgItem(IDC_ADDRESS_TEXT, &dialog));
  ClickWidget(failing);
  // One recorded target shows that the open was tried and that its failure is what kept the
  // colour.
  EXPECT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(failing.GetLinkColor(), kLinkColor);
}

TEST_F(StaticLinkTest, AStaticThatIsNoTextKeepsItsLookButStillOpens) {
  CStaticLink rect;
  ASSERT_TRUE(rect.SubclassDlgItem(IDC_FRAME_RECT, &dialog));
  EXPECT_FALSE(rect.GetWidget()->font().underline());
  EXPECT_NE(rect.GetWidget()->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
  ClickWidget(rect);
  EXPECT_EQ(desktop.opened, (std::vector<std::u16string>{u"https://example.invalid/rect"}));
}

TEST_F(StaticLinkTest, AnAutoDeletingLinkGoesWithItsWindow) {
  // Created with new because the link deletes itself in PostNcDestroy; a local object or a delete
  // here would destroy it twice. The null target makes it fall back to the control's text.
  auto* link = new CStaticLink(nullptr, true);
  ASSERT_TRUE(link->SubclassDlgItem(IDC_ADDRESS_TEXT, &dialog));
  dialog.DestroyWindow();  // the sanitizer build reports the link if it outlived its window
}

TEST(OpenWithShell, EmptyTextOpensNothing) {
  FakeDesktop desktop;
  EXPECT_FALSE(OpenWithShell(u""));
  EXPECT_TRUE(OpenWithShell(u"https://example.invalid/"));
  // One entry after two calls: the empty text was turned away before the opener saw it.
  EXPECT_EQ(desktop.opened.size(), 1u);
}

TEST(OpenWithShell, OnlyWebAddressesFilesAndPathsReachTheDesktop) {
  struct Row {
    std::u16string target;
    bool opened;
  };
  const Row rows[] = {
      {u"https://example.invalid/product", true},
      {u"HTTP://example.invalid/", true},
      {u"http://example.invalid/a b;rm -rf ~", true},  // one argument: nothing in it is ever run
      {u"file:///usr/share/doc/manual.pdf", true},
      {u"/usr/share/doc/manual.pdf", true},
      {u"javascript:alert(1)", false},
      {u"mailto:support@example.invalid", false},
      {u"smb://host/share", false},
      {u"ftp://example.invalid/", false},
      {u"http:relative", false},
      {u"manual.pdf", false},
      {u"../manual.pdf", false},
      {u"example.invalid", false},
  };
  for (const Row& row : rows) {
    // A new desktop per row starts with an empty list, so a refused target must leave it empty and
    // an accepted one must appear exactly once, unchanged.
    FakeDesktop desktop;
    EXPECT_EQ(OpenWithShell(row.target), row.opened) << std::string(row.target.begin(), row.target.end());
    EXPECT_EQ(desktop.opened, row.opened ? std::vector<std::u16string>{row.target} : std::vector<std::u16string>{});
  }
}

}  // namespace
