// The block diagram element and its body on small action documents: what the definition gives (border,
// corners, labels in either direction, values, statuses without the disabled ones, link), a definition that
// appears later or changes past any fixed length, the tick's period and the suspend event, where the body
// draws labels, values and status lines, the link button's place in both sizes, the rounded border's pixels, the link
// posted as a copy the view owns; and the blocks of the shipped pages built by the schema body.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/schema/BlockDiagram.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaResources.h"
#include "platform/system/sync.h"
#include "platform/uitest/harness.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace {

using korvel::schema::IMonitorRequestTarget;
using korvel::schema::WM_MONITOR_OPEN_LINK;

// The monitor's view as the widgets see it: it records what it is posted.
class FakeMonitorView : public korvel::testing::RecordingWindow, public IMonitorRequestTarget {};

// Wraps widget markup in the single root element an XML document needs. The root is named "ui",
// which is also the name the tests use when they walk the parsed tree by hand.
std::string Document(const std::string& widgets) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">" + widgets + "</ui>";
}

// Each test builds its element through Make and reads the result from the element or, after Draw,
// from its body. The element works on the fixture's document object, so a test can parse new text
// into that document and let the element synchronise with it.
struct BlockDiagramTest : ::testing::Test {
  static void SetUpTestSuite() {
    // Named events are visible to other processes, so the process id keeps two test runs on one
    // machine from suspending each other. It is set once, before a test creates a thread or asks
    // for the event's name.
    CControllerMonitorUpdateThread::SetNameSuffixForTests(".block." + std::to_string(::getpid()));
  }
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    view.MoveWindow(0, 0, 400, 300);
    view.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // The element goes first, while its document and parent window still exist.
    element.reset();
    // A test that stops at a failed assertion while the event is set would otherwise leave it set.
    if (suspend.IsOpen()) suspend.Reset();
  }
  // The element of the document's "frame_1", created in the view at the given client size.
  CBlockDiagramElement& Make(const std::string& widgets, int width = 204, int height = 104,
                             CControllerMonitorUpdateThread* thread = nullptr) {
    // EXPECT is used here because ASSERT returns without a value, which a function returning a
    // reference cannot do. A failed parse is therefore reported and the element is built all the
    // same.
    EXPECT_TRUE(document.ParseText(CStdStr<char>(Document(widgets).c_str())));
    // The assignment destroys the element of an earlier call, so a reference returned by Make, and
    // anything taken from it, is valid just until the next call.
    element = std::make_unique<CBlockDiagramElement>(nullptr, &document, u"frame_1", 7);
    element->SetUpdateThread(thread);
    EXPECT_TRUE(element->Create(&view));
    // The border takes 2 pixels on each side, so the default 204 x 104 leaves a body of 200 x 100,
    // the width that the expected positions below count on.
    element->MoveWindow(0, 0, width, height, TRUE);
    return *element;
  }
  // The body's content drawn into a memory bitmap of its client size.
  void Draw() {
    // Drawing is what fills in the positions and texts that the tests read afterwards; the bitmap
    // itself is thrown away. The ASSERT leaves this function alone, and the calling test goes on.
    CBlockDiagramBody* body = element->GetBody();
    ASSERT_NE(body, nullptr);
    CRect client;
    body->GetClientRect(&client);
    CClientDC screen(body);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    // The bitmap is made compatible with the screen DC, not the memory DC: a new memory DC holds a
    // monochrome bitmap of one pixel, and a bitmap made to match it would be monochrome too.
    bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    body->Draw(memory, client);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // before the local bitmap is destroyed.
    memory.SelectObject(old);
  }

  // Members are destroyed in reverse order, so the view and the document, declared before the
  // element, outlive it even without the reset in TearDown.
  FakeMonitorView view;
  XML_PARSER document;
  std::unique_ptr<CBlockDiagramElement> element;
  korvel::system::NamedEvent suspend;
};

TEST_F(BlockDiagramTest, TheDefinitionGivesBorderCornersLabelsValuesStatusesAndLink) {
  // Colours are six hexadecimal digits, red first: 98 is 9 * 16 + 8 = 152. The corner takes its
  // width from x3 and its height from y3, each 12 when missing, so x3 = 20 alone gives 20 x 12. A
  // border without a colour gives the same default as no border at all.
  struct Case {
    const char* definition;
    COLORREF border;
    CSize corner;
  } cases[] = {
      {"<border><color>989898</color></border>", RGB(152, 152, 152), CSize(12, 12)},
      {"<border><color>5078b4</color></border>", RGB(0x50, 0x78, 0xB4), CSize(12, 12)},
      {"<border/>", CBlockDiagramElement::kDefaultBorder, CSize(12, 12)},
      {"<geometry><x3>20</x3></geometry>", CBlockDiagramElement::kDefaultBorder, CSize(20, 12)},
      {"<geometry><x3>6</x3><y3>8</y3></geometry>", CBlockDiagramElement::kDefaultBorder, CSize(6, 8)},
  };
  for (const Case& c : cases) {
    CBlockDiagramElement& e =
        Make(std::string("<widget class=\"QFrame\" name=\"frame_1\">") + c.definition + "</widget>");
    EXPECT_EQ(e.GetBorderColor(), c.border) << c.definition;
    EXPECT_EQ(e.GetCorner(), c.corner) << c.definition;
    EXPECT_TRUE(e.GetLabels().empty() && e.GetValues().empty() && e.GetStatuses().empty());
    EXPECT_EQ(e.GetBody()->GetLinkButton(), nullptr) << "no link, no button";
  }

  // The direction compares without regard to case, and whatever is not "horizontal", an unknown
  // word or a missing attribute included, means vertical.
  struct Direction {
    const char* attribute;
    int direction;
  } directions[] = {{" direction=\"horizontal\"", CDiagramLabel::kHorizontal},
                    {" direction=\"HORIZONTAL\"", CDiagramLabel::kHorizontal},
                    {" direction=\"Vertical\"", CDiagramLabel::kVertical},
                    {" direction=\"diagonal\"", CDiagramLabel::kVertical},
                    {"", CDiagramLabel::kVertical}};
  for (const Direction& d : directions) {
    CBlockDiagramElement& e = Make(std::string("<widget class=\"qframe\" name=\"FRAME_1\"><labelList") + d.attribute +
                                   "><label>A</label><label>B</label></labelList></widget>");
    ASSERT_EQ(e.GetLabels().size(), 2u) << d.attribute << " (class and name in any case)";
    // The attribute stands on the list, so the second label is checked to show that it reaches
    // more than the first one.
    EXPECT_EQ(e.GetLabels()[1]->GetDirection(), d.direction) << d.attribute;
  }

  // One definition with everything in it. The label stands directly in the widget, without a
  // labelList; the value has one default inside its bound object and one of its own; two
  // properties differ just in the case of their name.
  CBlockDiagramElement& e = Make(
      "<widget class=\"QFrame\" name=\"frame_1\"><label>Set Value</label><link>properties://controller/setValue</link>"
      "<property name=\"valueList\"><value img=\"EDiagramValue_Upright\" padding-left=\"4\" padding-bottom=\"2\" "
      "alignment=\"Qt::AlignLeft\"><bind><object type=\"write\" mode=\"active\"><index>0x4140</index>"
      "<subIndex>3</subIndex><default>0</default></object></bind><default>7</default></value></property>"
      "<property name=\"ValueList\"><value><default>ignored</default></value></property>"
      "<property name=\"statusList\"><status img=\"EDiagramStatus_Warning\" mode=\"enabled\">Shown</status>"
      "<status img=\"EDiagramStatus_Enabled\" mode=\"DISABLED\">Never</status><status>Plain</status></property>"
      "</widget>");
  ASSERT_EQ(e.GetLabels().size(), 1u);
  EXPECT_EQ(e.GetLabels()[0]->GetOwnText(), u"Set Value");
  EXPECT_EQ(e.GetLink(), u"properties://controller/setValue");
  ASSERT_NE(e.GetBody()->GetLinkButton(), nullptr);
  ASSERT_EQ(e.GetValues().size(), 1u) << "property names compare exactly";
  const CDiagramValue& value = *e.GetValues()[0];
  // The value's own default, 7, counts, not the 0 nested in the bound object.
  EXPECT_EQ(value.GetDefaultText(), u"7");
  EXPECT_EQ(value.GetImage(), EDiagramValue::Upright);
  EXPECT_EQ(value.GetAlignment(), u"Qt::AlignLeft");
  // The order is left, top, right, bottom. The document gives left 4 and bottom 2; the missing
  // ones are 0.
  EXPECT_EQ(std::vector<int>({value.paddingLeft, value.paddingTop, value.paddingRight, value.paddingBottom}),
            std::vector<int>({4, 0, 0, 2}));
  EXPECT_TRUE(value.IsWritable());
  // Three statuses go in and two come out, with "DISABLED" recognised in capitals. The list closes
  // up, so index 1 is "Plain", which has no image attribute and gets None.
  ASSERT_EQ(e.GetStatuses().size(), 2u) << "a disabled status is never shown";
  EXPECT_EQ(e.GetStatuses()[0]->text, u"Shown");
  EXPECT_EQ(e.GetStatuses()[0]->image, EDiagramStatus::Warning);
  EXPECT_EQ(e.GetStatuses()[1]->image, EDiagramStatus::None);
}

TEST_F(BlockDiagramTest, AMissingDefinitionIsSearchedAgainAndALongOneIsComparedWhole) {
  // The document is valid but holds another name, so creation succeeds with an element that has no
  // definition yet.
  CBlockDiagramElement& e = Make("<widget class=\"QFrame\" name=\"other\"/>");
  EXPECT_FALSE(e.HasDefinition());
  e.SyncDefinition();
  EXPECT_FALSE(e.HasDefinition());
  // Page logic's document now holds it (the same document, parsed anew).
  const std::string longText(6000, 'x');
  // Parsing again replaces the tree inside the same document object, which is why the existing
  // element can find its definition at the next synchronisation.
  ASSERT_TRUE(document.ParseText(
      CStdStr<char>(Document("<widget class=\"QFrame\" name=\"frame_1\"><property name=\"statusList\"><status>" +
                             longText + "</status></property></widget>")
                        .c_str())));
  e.SyncDefinition();
  ASSERT_TRUE(e.HasDefinition());
  ASSERT_EQ(e.GetStatuses().size(), 1u);
  e.SyncDefinition();  // the printed text is stored now
  // A change at the end of a definition that prints far beyond 4,096 characters is seen and read again.
  XML_PARSER::Node* status =
      document.GetDocument().first_node("ui")->first_node("widget")->first_node("property")->first_node("status");
  // The new text has the same length and differs in its last character alone, so comparing lengths
  // or just the beginning would miss the change.
  std::string changed = longText;
  changed.back() = 'y';
  // Nodes store a pointer to their text, not a copy, so the string is allocated from the
  // document's own pool and lives as long as the tree.
  char* kept = document.GetDocument().allocate_string(changed.c_str());
  status->value(kept);
  // The text of an element is held twice, as its own value and in its data child. Both are set, so
  // that printing the node and reading its value agree.
  status->first_node()->value(kept);
  e.SyncDefinition();
  EXPECT_EQ(e.GetStatuses()[0]->text.back(), u'y');
}

TEST_F(BlockDiagramTest, TheTickPeriodFollowsTheThreadNeverBelow500AndNothingHappensWhileSuspended) {
  CControllerMonitorUpdateThread thread;
  thread.SetPeriod(200);
  CBlockDiagramElement& e = Make("<widget class=\"QFrame\" name=\"frame_1\"/>", 204, 104, &thread);
  // The thread's 200 is raised to the lower limit of 500 already at creation, before the first
  // tick.
  EXPECT_EQ(e.GetTimerPeriod(), 500u);
  // The steps build on each other. The suspended step asks for 1200 but keeps the 500 of the step
  // before it; the next one, with the same 1200 and no suspension, takes it over. The last shows
  // the limit from just below: 499 becomes 500.
  struct Step {
    std::uint32_t threadPeriod;
    bool suspended;
    UINT period;
  } steps[] = {{800, false, 800}, {200, false, 500}, {1200, true, 500}, {1200, false, 1200}, {499, false, 500}};
  for (const Step& s : steps) {
    thread.SetPeriod(s.threadPeriod);
    // Created once and kept in the fixture, so the later steps switch the same event and TearDown
    // can reset it.
    if (!suspend.IsOpen()) {
      ASSERT_EQ(suspend.Create(CControllerMonitorUpdateThread::SuspendEventName(), true, false),
                korvel::system::Status::Ok);
    }
    // A set event means suspended, a reset one running.
    ASSERT_EQ(s.suspended ? suspend.Set() : suspend.Reset(), korvel::system::Status::Ok);
    e.Tick();
    EXPECT_EQ(e.GetTimerPeriod(), s.period) << s.threadPeriod << (s.suspended ? " suspended" : "");
  }
  // The count is taken after the steps, with the event reset, so suspension cannot be the reason
  // why the next tick repaints nothing; the thread object was never started.
  const int repaints = e.GetRepaintCount();
  e.Tick();
  EXPECT_EQ(e.GetRepaintCount(), repaints) << "a thread that does not run: no check, no repaint";
}

TEST_F(BlockDiagramTest, TheBodyPlacesLabelsValuesAndStatusLines) {
  // Two horizontal labels in a 200-pixel compact body, each with its read-only value below it.
  Make(
      "<widget class=\"QFrame\" name=\"frame_1\"><labelList direction=\"horizontal\"><label>Left</label>"
      "<label>Right</label></labelList><property name=\"valueList\"><value><default>1</default></value>"
      "<value><default>2</default></value></property></widget>");
  // Label, value and status positions are results of drawing, so each layout is drawn before they
  // are read.
  Draw();
  const DiagramLabels& labels = element->GetLabels();
  EXPECT_EQ(CPoint(labels[0]->x, labels[0]->y), CPoint(5, 3));
  EXPECT_EQ(CPoint(labels[1]->x, labels[1]->y), CPoint(104, 3));
  // Each value shares the x of its label and lies 18 pixels lower: 3 + 18 = 21.
  EXPECT_EQ(element->GetBody()->GetValuePositions(), (std::vector<CPoint>{CPoint(5, 21), CPoint(104, 21)}));

  // Without labels every read-only value is at the same height; the first status with a top padding starts
  // there whatever came before.
  Make(
      "<widget class=\"QFrame\" name=\"frame_1\"><property name=\"valueList\"><value><default>1</default></value>"
      "<value><default>2</default></value></property><property name=\"statusList\">"
      "<status padding-left=\"6\" padding-top=\"40\" padding-bottom=\"2\">First</status><status>Second</status>"
      "</property></widget>");
  Draw();
  EXPECT_EQ(element->GetBody()->GetValuePositions(), (std::vector<CPoint>{CPoint(7, 7), CPoint(7, 7)}));
  // The first line starts at its top padding of 40, not below the values; the second follows 18
  // pixels further down, at 58.
  EXPECT_EQ(element->GetBody()->GetStatusPositions(), (std::vector<CPoint>{CPoint(24, 40), CPoint(24, 58)}));

  // A status line running under the link button ends in "..." left of it; the ones above are whole.
  const std::string statuses =
      "<status>One</status><status>Two</status>"
      "<status>A status text far too long for the body</status>";
  // The same three statuses with and without a link, in a body of 200 x 56. The third line is the
  // one that reaches the height of the button.
  for (bool link : {true, false}) {
    Make(std::string("<widget class=\"QFrame\" name=\"frame_1\">") + (link ? "<link>properties://x</link>" : "") +
             "<property name=\"statusList\">" + statuses + "</property></widget>",
         204, 60);
    Draw();
    const std::vector<std::u16string>& texts = element->GetBody()->GetStatusTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], u"One");
    EXPECT_EQ(texts[1], u"Two");
    if (!link) {
      EXPECT_EQ(texts[2], u"A status text far too long for the body") << "never shortened without a button";
      continue;
    }
    // Four characters at least: the three dots and something of the text before them.
    ASSERT_GE(texts[2].size(), 4u);
    EXPECT_EQ(texts[2].substr(texts[2].size() - 3), u"...");
    CRect button;
    element->GetBody()->GetLinkButton()->GetWindowRect(&button);
    element->GetBody()->ScreenToClient(&button);
    EXPECT_EQ(button, CRect(184, 38, 200, 52)) << "compact: 16 x 14 at 16 and 18 from the corner";
    CClientDC dc(element->GetBody());
    // The shortened text is measured from its recorded start; it may reach at most 2 pixels past
    // the button's left edge.
    EXPECT_LE(element->GetBody()->GetStatusPositions()[2].x + dc.GetTextExtent(texts[2]).cx, button.left + 2);
  }
}

TEST_F(BlockDiagramTest, TheLinkButtonSitsInTheLowerRightCornerInBothSizes) {
  // A block alone and one on a page of a large frame: the button's place from the body's lower right corner
  // (x and y from the right and bottom edges) and its size.
  const std::string block = "<widget class=\"QFrame\" name=\"frame_1\"><link>properties://x</link></widget>";
  CQTSchemaBody page;
  // A host frame 800 high is what gives the block on this page the large size; the block from Make
  // has no such page and is compact.
  page.SetHostFrameHeightSource([] { return 800; });
  // Stands in for the document files. The page gives the block's place and size but no link; any
  // other name asked for gets the block's own definition, which has the link.
  page.SetDocumentTextSource([&](std::u16string_view name, int) -> std::string {
    return name == u"Test.ui" ? Document(
                                    "<widget class=\"QDialog\" name=\"root\"><widget class=\"QFrame\" "
                                    "name=\"frame_1\"><property name=\"geometry\"><rect><x>0</x><y>0</y>"
                                    "<width>204</width><height>60</height></rect></property></widget></widget>")
                              : Document(block);
  });
  ASSERT_TRUE(page.Create(IDD_SCHEMA_BODY, &view));
  page.SetDocument(u"Test.ui", true);
  // The cast gives null both for a window that is not there and for one of another type, so the
  // check below covers both.
  auto* large = dynamic_cast<CBlockDiagramElement*>(page.FindWidgetWindow(u"QFrame", u"frame_1"));
  ASSERT_NE(large, nullptr);
  // Make is called once, inside the table, so its element stays alive for the whole loop; the
  // large one belongs to the page.
  struct Case {
    const char* what;
    CBlockDiagramElement* element;
    int x, y, width, height;
  } cases[] = {{"compact", &Make(block, 204, 60), 16, 18, 16, 14}, {"large", large, 18, 22, 18, 18}};
  for (const Case& c : cases) {
    CRect client;
    c.element->GetBody()->GetClientRect(&client);
    ASSERT_NE(c.element->GetBody()->GetLinkButton(), nullptr) << c.what;
    CRect button;
    c.element->GetBody()->GetLinkButton()->GetWindowRect(&button);
    c.element->GetBody()->ScreenToClient(&button);
    // For the compact body of 200 x 56 this is (200 - 16, 56 - 18) = (184, 38). In both sizes the
    // button touches the right edge and leaves 4 pixels below it: 18 - 14 and 22 - 18.
    const CPoint at(client.Width() - c.x, client.Height() - c.y);
    EXPECT_EQ(button, CRect(at, CSize(c.width, c.height))) << c.what;
  }
  // The page is a child of the fixture's view and is taken down while that view still exists.
  page.DestroyWindow();
}

TEST_F(BlockDiagramTest, TheBorderIsABandOfItsColourWithRoundedCorners) {
  Make("<widget class=\"QFrame\" name=\"frame_1\"><border><color>989898</color></border></widget>", 100, 60);
  QWidget* widget = element->GetWidget();
  const QRegion mask = widget->mask();
  // The corner of 12 x 12 is the whole ellipse, so the rounding ends after 6 pixels: (6, 0) is
  // already inside, while a radius of 12 would still cut it off. The four outermost pixels are
  // outside the mask.
  struct Pixel {
    int x, y;
    bool inside;
  } corners[] = {{0, 0, false}, {99, 0, false}, {0, 59, false}, {99, 59, false}, {6, 0, true}, {0, 30, true}};
  for (const Pixel& p : corners) EXPECT_EQ(mask.contains(QPoint(p.x, p.y)), p.inside) << p.x << "," << p.y;
  const QImage image = widget->grab().toImage();
  // The band is 2 pixels wide, so x = 1 is its inner column and y = 1 below its inner row.
  EXPECT_EQ(image.pixelColor(1, 30), QColor(152, 152, 152)) << "the band left of the body";
  EXPECT_EQ(image.pixelColor(50, 1), QColor(152, 152, 152)) << "above it";
  EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::white)) << "the body";
  CRect body;
  element->GetBody()->GetWindowRect(&body);
  element->ScreenToClient(&body);
  // 100 x 60 less 2 pixels on each side: the right edge is at 98 and the bottom at 58.
  EXPECT_EQ(body, CRect(2, 2, 98, 58));
}

TEST_F(BlockDiagramTest, TheLinkIsPostedAsACopyTheViewOwns) {
  Make("<widget class=\"QFrame\" name=\"frame_1\"><link>properties://controller/currentLimit</link></widget>");
  ASSERT_NE(element->GetBody()->GetLinkButton(), nullptr);
  // The view has recorded messages since it was created; the wait looks just at those that come
  // after the click.
  const std::size_t before = view.messages.size();
  element->GetBody()->GetLinkButton()->Click();
  element.reset();  // a rebuild of the page takes the block before the view reads the message
  // A posted message arrives through the event loop, so the test has to wait for it instead of
  // looking right after the click.
  korvel::uitest::WaitFor([&] {
    return std::any_of(view.messages.begin() + static_cast<std::ptrdiff_t>(before), view.messages.end(),
                       [](const auto& m) { return m.message == WM_MONITOR_OPEN_LINK; });
  });
  const auto posted = std::find_if(view.messages.begin(), view.messages.end(),
                                   [](const auto& m) { return m.message == WM_MONITOR_OPEN_LINK; });
  ASSERT_NE(posted, view.messages.end());
  EXPECT_EQ(posted->wParam, 0u);
  // Takes the string out of the message into a unique_ptr, which frees it. Its text is still whole
  // although the element that posted it is gone.
  std::unique_ptr<std::u16string> link = korvel::schema::TakeOpenLink(posted->lParam);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(*link, u"properties://controller/currentLimit");
}

TEST_F(BlockDiagramTest, TheSchemaBodyBuildsTheShippedPagesBlocks) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, u"monitor", WS_OVERLAPPED, CRect(0, 0, 1300, 900), nullptr, 0));
  CQTSchemaBody body;
  // No document text source is set in this test, so the pages are the shipped ones and the
  // expected values below are tied to their content.
  body.SetHostFrameHeightSource([] { return 600; });
  ASSERT_TRUE(body.Create(IDD_SCHEMA_BODY, &host));
  body.SetDocument(u"ControllerMonitorView.ui", true);
  auto* controller = dynamic_cast<CBlockDiagramElement*>(body.FindWidgetWindow(u"QFrame", u"frame_11"));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetBorderColor(), RGB(0x50, 0x78, 0xB4));
  ASSERT_EQ(controller->GetLabels().size(), 1u);
  EXPECT_EQ(controller->GetLabels()[0]->GetOwnText(), u"Controller");
  // Checks that one text is absent and leaves the number of statuses open. The loop passes on an
  // empty list as well.
  for (const auto& status : controller->GetStatuses()) {
    EXPECT_NE(status->text, u"Current limitation active") << "disabled in the document";
  }
  CRect placed;
  controller->GetWindowRect(&placed);
  EXPECT_EQ(placed.Width(), 170);
  EXPECT_EQ(placed.Height(), 286);

  // The same body now builds another page, so the pointer to the first page's block is not used
  // from here on.
  body.SetDocument(u"Overview.ui", true);
  auto* block = dynamic_cast<CBlockDiagramElement*>(body.FindWidgetWindow(u"QFrame", u"frame_6"));
  ASSERT_NE(block, nullptr);
  CWnd* nested = body.FindWidgetWindow(u"QLabel", u"label_3");
  ASSERT_NE(nested, nullptr);
  // The parent is the block's inner body, not the block element that FindWidgetWindow returns.
  EXPECT_EQ(nested->GetParent(), block->GetBody()) << "the widgets nested in a block live in its body";
  // The child window goes before its host, and both before the local objects end.
  body.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
