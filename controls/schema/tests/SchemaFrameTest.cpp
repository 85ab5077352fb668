// The header label's states and blinking, the header's placement of its label and title, the footer's page
// buttons, and drawing through the memory device context.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "Review.h"
#include "controls/schema/SchemaFrame.h"
#include "controls/schema/SchemaResources.h"
#include "platform/uitest/harness.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace {

using korvel::testing::RecordingWindow;
using korvel::uitest::WaitFor;

// The view the strips sit in: it records what they post and the properties they ask for.
class ViewWindow : public RecordingWindow, public CMonitorPropertiesOpener {
 public:
  // Appends instead of overwriting, so a comparison with the whole vector also proves how many
  // times the opener was called.
  void OpenPropertiesAtLink(const std::u16string& link) override { links.push_back(link); }
  std::vector<std::u16string> links;
  // The pages the footer chose, in order.
  std::vector<WPARAM> Pages() const {
    // Picks the page requests out of everything posted to the view. The page number travels in
    // wParam, and the order of posting is kept, so an index into the result means "the n-th
    // choice".
    std::vector<WPARAM> pages;
    for (const Message& m : messages) {
      if (m.message == WM_MONITOR_SHOW_PAGE) pages.push_back(m.wParam);
    }
    return pages;
  }
};

// GetWindowRect answers in screen coordinates. Converting both corners into the parent's client
// area gives values that compare directly with the numbers passed to MoveWindow, wherever the view
// stands on the screen.
CRect InParent(const CWnd& parent, const CWnd& child) {
  CRect rect;
  child.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect;
}

// Each test gets a fresh view, so its recorded links and messages start empty. The view is a
// member and is therefore constructed before SetUp runs: EnsureApplication comes ahead of moving
// and showing it, not ahead of its constructor.
struct SchemaFrameTest : ::testing::Test {
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    view.MoveWindow(0, 0, 900, 600);
    view.ShowWindow(SW_SHOW);
  }
  ViewWindow view;
};

TEST_F(SchemaFrameTest, TheHeaderLabelShowsEachStateOfItsTable) {
  CQTSchemaHeader header(&view);
  ASSERT_TRUE(header.Create(IDD_SCHEMA_HEADER, &view));
  header.ShowWindow(SW_SHOW);
  header.MoveWindow(4, 4, 860, 42);
  CQTHeaderLabel* label = header.GetHeaderLabel();
  ASSERT_NE(label, nullptr);
  auto* icon = static_cast<CStatic*>(label->GetDlgItem(IDC_HEADER_STATE_ICON));
  ASSERT_NE(icon, nullptr);
  // A new label is in state 7 but looks like state 0: same text, same idle lamp. Only GetState
  // tells the two apart.
  EXPECT_EQ(label->GetState(), 7);
  EXPECT_EQ(label->GetDlgItemText(IDC_HEADER_STATE_TEXT), u"Disconnected");
  EXPECT_EQ(icon->GetIcon(), label->SmallImage(IDI_STATE_IDLE));
  EXPECT_EQ(label->GetDlgItemText(IDC_HEADER_PRODUCT), u"Vantra");
  // Lamps are shared: 0 to 2 use the idle one and 3 to 5 the running one, so within a group only
  // the text and the blinking distinguish the states. State 3 alone blinks, and it shows the
  // running lamp at once, before a tick.
  struct Case {
    int state;
    const char16_t* text;
    WORD smallImage;
    bool blinks;
  } cases[] = {
      {0, u"Disconnected", IDI_STATE_IDLE, false}, {1, u"Paused", IDI_STATE_IDLE, false},
      {2, u"Offline", IDI_STATE_IDLE, false},      {3, u"Disabled", IDI_STATE_RUNNING, true},
      {4, u"Enabled", IDI_STATE_RUNNING, false},   {5, u"Stopped", IDI_STATE_RUNNING, false},
      {6, u"Error", IDI_STATE_FAULT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    label->SetState(c.state);
    EXPECT_EQ(label->GetState(), c.state);
    EXPECT_EQ(label->GetDlgItemText(IDC_HEADER_STATE_TEXT), c.text);
    // Compares icon handles, not pixels: the control has to hold the very handle that SmallImage
    // returns.
    EXPECT_EQ(icon->GetIcon(), label->SmallImage(c.smallImage));
    EXPECT_EQ(label->IsBlinking(), c.blinks);
    GrabForReview(header, "header_state_" + std::to_string(c.state));
  }
  // Without this check the icon comparisons above would also pass if both sides were null.
  for (WORD id : {IDI_STATE_IDLE, IDI_STATE_RUNNING, IDI_STATE_FAULT}) EXPECT_NE(label->SmallImage(id), nullptr) << id;
  for (WORD id : {IDI_STATE_ONLINE, IDI_STATE_DISCONNECTED, IDI_STATE_PAUSED, IDI_STATE_OFFLINE, IDI_HEADER_BAND}) {
    EXPECT_NE(label->LargeIcon(id), nullptr) << id;
  }
}

// The lamp in state 3 goes running (on SetState), running (tick 1), idle (tick 2), running (tick
// 3), idle (tick 4), so the first visible change comes with the second tick.
TEST_F(SchemaFrameTest, TheDisabledStateBlinksUntilAnotherStateAndState7KeepsWhatIsShown) {
  CQTSchemaHeader header(&view);
  ASSERT_TRUE(header.Create(IDD_SCHEMA_HEADER, &view));
  header.ShowWindow(SW_SHOW);
  CQTHeaderLabel& label = *header.GetHeaderLabel();
  auto* icon = static_cast<CStatic*>(label.GetDlgItem(IDC_HEADER_STATE_ICON));
  const HICON idle = label.SmallImage(IDI_STATE_IDLE), running = label.SmallImage(IDI_STATE_RUNNING);
  // Sends the timer message straight to the label, so the blinking is stepped by hand and the test
  // does not depend on elapsed time.
  const auto tick = [&] { label.SendMessage(WM_TIMER, CQTHeaderLabel::kBlinkTimer); };

  label.SetState(3);
  EXPECT_EQ(icon->GetIcon(), running);
  tick();
  EXPECT_EQ(icon->GetIcon(), running) << "the first tick shows the running lamp";
  tick();
  EXPECT_EQ(icon->GetIcon(), idle);
  label.SetState(3);  // again: the blinking goes on
  EXPECT_TRUE(label.IsBlinking());
  tick();
  EXPECT_EQ(icon->GetIcon(), running);
  tick();
  EXPECT_EQ(icon->GetIcon(), idle);

  // Entered while the idle lamp is showing. If blinking still went on, the tick below would bring
  // back the running lamp, which makes the check after it meaningful.
  label.SetState(7);
  EXPECT_FALSE(label.IsBlinking());
  EXPECT_EQ(icon->GetIcon(), idle) << "state 7 shows nothing of its own";
  EXPECT_EQ(label.GetDlgItemText(IDC_HEADER_STATE_TEXT), u"Disabled");
  tick();
  EXPECT_EQ(icon->GetIcon(), idle) << "no blinking outside state 3";
  // State 7 leaves the old text only until a state with its own row is set; the next one replaces
  // it as usual.
  label.SetState(4);
  EXPECT_EQ(label.GetDlgItemText(IDC_HEADER_STATE_TEXT), u"Enabled");
}

TEST_F(SchemaFrameTest, TheHeaderPlacesItsLabelAtTheRightAndWidensItsTitle) {
  CQTSchemaHeader header(&view);
  ASSERT_TRUE(header.Create(IDD_SCHEMA_HEADER, &view));
  header.ShowWindow(SW_SHOW);
  CQTHeaderLabel& label = *header.GetHeaderLabel();
  CRect labelClient;
  label.GetClientRect(&labelClient);
  // The right edge of the label stays 4 pixels inside the header: at width 860 it ends at 856, and
  // at width 200 at 196 even if the left edge then falls below zero. The top is clamped at 0
  // instead, so a header lower than the label cuts it off at the bottom.
  struct Case {
    int width, height;
  } cases[] = {{860, 42}, {200, 42}, {860, 20}};
  for (const Case& c : cases) {
    // Packs both sizes into one number for the failure message: 860 by 42 reads 860042.
    SCOPED_TRACE(c.width * 1000 + c.height);
    header.MoveWindow(4, 4, c.width, c.height);
    const CRect placed = InParent(header, label);
    EXPECT_EQ(placed.left, c.width - labelClient.Width() - 4) << "negative when the header is narrower";
    EXPECT_EQ(placed.top, std::max<int>(0, (c.height - labelClient.Height()) / 2));
    EXPECT_EQ(placed.Size(), labelClient.Size());
  }
  // A title wider than its label widens it to its text and 4 pixels more.
  CWnd* title = header.GetDlgItem(IDC_HEADER_TITLE);
  ASSERT_NE(title, nullptr);
  const std::u16string longTitle = u"Controller Monitor of a controller with a rather long name";
  title->SetWindowText(longTitle);
  // The loop left the header 20 pixels high, so this is a real change of size. It comes after the
  // new text is set, because the title's width is expected to follow that text.
  header.MoveWindow(4, 4, 860, 42);
  CClientDC dc(&header);
  // Measures with the title's own font; the default font of the device context could give another
  // width.
  dc.SelectObject(title->GetFont());
  const CSize text = dc.GetTextExtent(longTitle);
  const CRect placed = InParent(header, *title);
  EXPECT_EQ(placed.left, 16);
  EXPECT_EQ(placed.Width(), text.cx + 4);
  // Centred by the height of the text, not of the control: a text 16 high in a header of 42 starts
  // at 13.
  EXPECT_EQ(placed.top, std::max<int>(0, (42 - text.cy) / 2));
}

TEST_F(SchemaFrameTest, TheFooterChoosesPagesAndOpensThePropertiesWithoutLeavingThePage) {
  CQTSchemaFooter footer(&view);
  ASSERT_TRUE(footer.Create(IDD_SCHEMA_FOOTER, &view));
  footer.ShowWindow(SW_SHOW);
  footer.MoveWindow(4, 548, 860, 48);
  korvel::uitest::Driver driver(footer);
  const auto checked = [&](int id) { return footer.IsDlgButtonChecked(id) == BST_CHECKED; };
  // Page 0 is already chosen by setting the footer up, before a click and while its buttons are
  // still disabled. The request arrives as a message, hence the wait. Later counts include this
  // first entry.
  ASSERT_TRUE(WaitFor([&] { return view.Pages().size() == 1; }));
  EXPECT_EQ(view.Pages()[0], 0u);
  EXPECT_EQ(footer.GetPage(), 0);
  EXPECT_TRUE(checked(IDC_FOOTER_OVERVIEW));
  for (int id : {IDC_FOOTER_OVERVIEW, IDC_FOOTER_CONTROLLER, IDC_FOOTER_PROPERTIES}) {
    EXPECT_FALSE(footer.GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_NE(static_cast<CButton*>(footer.GetDlgItem(id))->GetIcon(), nullptr) << id;
  }

  footer.SetEnabled(true);
  for (int id : {IDC_FOOTER_OVERVIEW, IDC_FOOTER_CONTROLLER, IDC_FOOTER_PROPERTIES}) {
    EXPECT_TRUE(footer.GetDlgItem(id)->IsWindowEnabled()) << id;
  }
  GrabForReview(footer, "footer");

  driver.Click(IDC_FOOTER_CONTROLLER);
  ASSERT_TRUE(WaitFor([&] { return view.Pages().size() == 2; }));
  EXPECT_EQ(view.Pages()[1], 1u);
  EXPECT_EQ(footer.GetPage(), 1);
  EXPECT_TRUE(checked(IDC_FOOTER_CONTROLLER));
  EXPECT_FALSE(checked(IDC_FOOTER_OVERVIEW));

  driver.Click(IDC_FOOTER_PROPERTIES);
  // Checked without waiting, unlike the pages: the opener has to be called during the click itself
  // and not through a message handled later.
  ASSERT_EQ(view.links, std::vector<std::u16string>{u""});
  EXPECT_EQ(footer.GetPage(), 1) << "the page stays";
  EXPECT_TRUE(checked(IDC_FOOTER_CONTROLLER));
  EXPECT_FALSE(checked(IDC_FOOTER_PROPERTIES));

  driver.Click(IDC_FOOTER_OVERVIEW);
  // The second click changes neither the page nor the checked button, yet it must be reported, so
  // the count goes from 2 to 4 and not to 3.
  driver.Click(IDC_FOOTER_OVERVIEW);  // already the page: chosen again
  ASSERT_TRUE(WaitFor([&] { return view.Pages().size() == 4; }));
  EXPECT_EQ(view.Pages()[2], 0u);
  EXPECT_EQ(view.Pages()[3], 0u);
  EXPECT_TRUE(checked(IDC_FOOTER_OVERVIEW));
  EXPECT_FALSE(checked(IDC_FOOTER_CONTROLLER));

  footer.SetEnabled(false);
  EXPECT_FALSE(footer.GetDlgItem(IDC_FOOTER_CONTROLLER)->IsWindowEnabled());
  EXPECT_FALSE(footer.IsEnabled());
}

// The memory context collects the drawing and hands it to the target in its destructor. The inner
// blocks exist to run that destructor at a known point, so that the target can be examined before
// and after.
TEST(ZubMemDC, DrawingReachesTheTargetsClipBoxWhenItGoesAndAPrinterIsDrawnOnDirectly) {
  korvel::uitest::EnsureApplication();
  CDC target;
  target.CreateCompatibleDC(nullptr);
  CBitmap picture;
  ASSERT_TRUE(picture.CreateBitmap(100, 100));
  target.SelectObject(&picture);
  target.FillSolidRect(0, 0, 100, 100, RGB(255, 255, 255));
  // Set before the memory context is created, which takes its clip box from the target at that
  // time.
  target.IntersectClipRect(10, 10, 60, 40);
  {
    CZubMemDC memory(&target);
    EXPECT_TRUE(memory.IsMemory());
    EXPECT_EQ(memory.ClipBox(), CRect(10, 10, 60, 40));
    // Fills far more than the clip box, so the white pixels checked at the end prove that the
    // transfer itself is limited to the box.
    memory.FillSolidRect(0, 0, 100, 100, RGB(255, 0, 0));
    EXPECT_EQ(target.GetPixel(20, 20), RGB(255, 255, 255)) << "nothing shows before the end";
  }
  EXPECT_EQ(target.GetPixel(20, 20), RGB(255, 0, 0));
  // The last pixel inside: right and bottom of the box (60 and 40) are exclusive.
  EXPECT_EQ(target.GetPixel(59, 39), RGB(255, 0, 0));
  EXPECT_EQ(target.GetPixel(5, 5), RGB(255, 255, 255)) << "outside the clip box";
  EXPECT_EQ(target.GetPixel(70, 70), RGB(255, 255, 255));

  QTemporaryDir dir;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  QPainter painter(&printer);
  CDC printerDc;
  printerDc.AttachPainter(&painter);
  {
    CZubMemDC direct(&printerDc);
    EXPECT_FALSE(direct.IsMemory());
    // The printer's own painter is used, so output goes to the page directly and not by way of a
    // bitmap.
    EXPECT_EQ(direct.GetPainter(), &painter);
  }
  EXPECT_TRUE(painter.isActive()) << "the printer's painter stays the printer's";
  // Detached before the painter ends, so the device context does not keep a painter that is
  // finished. Ending it here completes the PDF while the printer and the temporary directory still
  // exist.
  printerDc.AttachPainter(nullptr);
  painter.end();
}

}  // namespace
