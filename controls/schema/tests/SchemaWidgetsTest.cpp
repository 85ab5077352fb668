// The arrow line's geometry and pixels in both orientations and directions, and the tooltips built from a
// configuration summary: the colon rule, rows with one and two cells, lines that add nothing, markup in the
// summary's texts kept as text, and the summary read from this process's mapping; the picture button's
// entry, its link posted as a copy the view owns, its tooltip on pointer moves and its greying.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "MouseClick.h"
#include "common/XmlParser.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaWidgets.h"
#include "dtm/vantra/online/ConfigurationSummary.h"
#include "platform/system/shared_memory.h"
#include "platform/uitest/harness.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace {

using korvel::schema::ArrowShape;
using korvel::schema::BuildSummaryTooltip;
using korvel::schema::ComputeArrow;
using korvel::schema::QArrowWidget;

TEST(ArrowLineTest, GeometryFollowsOrientationAndDirectionWithTruncatedHeadCorners) {
  // A wide client area gets a horizontal line along its bottom, a tall one a vertical line along
  // its right side; direction only swaps start and end. Worked example: cos 0.35 is about 0.94, so
  // the head reaches back 8.2 pixels. From a tip at x = 100 that is 91.8, cut to 91; from a tip at
  // x = 0 it is 8.2, cut to 8. Direction names must match exactly, including case, or nothing is
  // drawn.
  struct Case {
    CRect client;
    const char16_t* direction;
    bool drawn;
    CPoint start, end;
    bool head;
    CPoint back1, back2;
  } cases[] = {
      // About 8.75 pixels back from the tip at plus and minus 0.35 radian, truncated toward zero
      // (6.9999... becomes 6).
      {CRect(0, 0, 100, 10), u"Qt::RightArrow", true, {0, 10}, {100, 10}, true, {91, 13}, {91, 7}},
      {CRect(0, 0, 100, 10), u"Qt::LeftArrow", true, {100, 10}, {0, 10}, true, {8, 6}, {8, 13}},
      {CRect(0, 0, 10, 100), u"Qt::RightArrow", true, {10, 0}, {10, 100}, true, {6, 91}, {13, 91}},
      {CRect(0, 0, 10, 100), u"Qt::LeftArrow", true, {10, 100}, {10, 0}, true, {13, 8}, {6, 8}},
      {CRect(0, 0, 100, 10), u"", true, {0, 10}, {100, 10}, false, {}, {}},
      {CRect(0, 0, 10, 100), u"", true, {10, 0}, {10, 100}, false, {}, {}},
      {CRect(0, 0, 100, 10), u"qt::rightarrow", false, {}, {}, false, {}, {}},
      {CRect(0, 0, 100, 10), u"Qt::UpArrow", false, {}, {}, false, {}, {}},
  };
  for (const Case& c : cases) {
    const std::u16string direction = c.direction;
    const ArrowShape shape = ComputeArrow(c.client, direction);
    // Names the direction and the size in failure messages. Narrowing the direction unit by unit
    // works because the names are plain ASCII.
    const std::string label = std::string(direction.begin(), direction.end()) + " in " +
                              std::to_string(c.client.Width()) + "x" + std::to_string(c.client.Height());
    EXPECT_EQ(shape.drawn, c.drawn) << label;
    // For a shape that is not drawn the points are left unchecked, and likewise the triangle for a
    // line without a head below. Callers should test drawn and head before they use the other
    // fields.
    if (!c.drawn) continue;
    EXPECT_EQ(shape.start, c.start) << label;
    EXPECT_EQ(shape.end, c.end) << label;
    EXPECT_EQ(shape.head, c.head) << label;
    if (!c.head) continue;
    EXPECT_EQ(shape.triangle[0], c.end) << label << ": the tip is the end point";
    EXPECT_EQ(shape.triangle[1], c.back1) << label;
    EXPECT_EQ(shape.triangle[2], c.back2) << label;
  }
}

struct ArrowPixelsTest : ::testing::Test {
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    parent.MoveWindow(0, 0, 300, 200);
    parent.ShowWindow(SW_SHOW);
  }
  // The widget's drawing on white, at its client size.
  QImage Drawn(QArrowWidget& arrow) {
    // Renders off screen: a bitmap of the client size is selected into a memory context, and the
    // widget draws into that through Draw, without a paint message.
    CRect client;
    arrow.GetClientRect(&client);
    CClientDC screen(&arrow);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    // The pixel checks for "nothing here" compare with white, so the ground must be filled before
    // the widget draws on it.
    memory.FillSolidRect(&client, RGB(255, 255, 255));
    arrow.Draw(memory);
    // The bitmap is taken out of the context before its image is read. The copy owns its pixels,
    // so the result outlives the local bitmap.
    memory.SelectObject(old);
    return bitmap.Image().copy();
  }
  korvel::testing::RecordingWindow parent;
};

TEST_F(ArrowPixelsTest, TheLineIsGreyAlongTheEdgeAndTheHeadDarkerOrLighterWhenDisabled) {
  struct Case {
    const char16_t* direction;
    bool enabled;
    bool head;
    bool drawn;
  } cases[] = {
      {u"Qt::RightArrow", true, true, true},
      {u"Qt::RightArrow", false, true, true},
      {u"", true, false, true},
      {u"qt::RightArrow", true, false, false},
  };
  for (const Case& c : cases) {
    QArrowWidget arrow(c.direction);
    // The rectangle from (10, 10) to (110, 20) gives a client area of 100 by 10, the same size as
    // the wide rows of the geometry test, so its points can be used to choose pixels here.
    ASSERT_TRUE(arrow.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 20), &parent, 4));
    arrow.EnableWindow(c.enabled ? TRUE : FALSE);
    const QImage image = Drawn(arrow);
    ASSERT_EQ(image.size(), QSize(100, 10));
    const QColor white(Qt::white);
    const QColor line = c.drawn ? QColor(0x80, 0x80, 0x80) : white;
    // For this size ComputeArrow puts the line at y = 10, one past the last row; on the image it
    // appears in row 9.
    EXPECT_EQ(image.pixelColor(30, 9), line) << "the line along the bottom edge";
    EXPECT_EQ(image.pixelColor(30, 5), white) << "nothing above it";
    // Without a head the same pixel simply belongs to the line, or to the white ground when
    // nothing is drawn. With a head, its own grey covers the line's and depends on whether the
    // widget is enabled.
    const QColor head = !c.head ? (c.drawn ? QColor(0x80, 0x80, 0x80) : white)
                                : (c.enabled ? QColor(0x68, 0x68, 0x68) : QColor(0x9C, 0x9C, 0x9C));
    EXPECT_EQ(image.pixelColor(96, 9), head) << "inside the head, near its tip";
    // The head's upper edge runs from (91, 7) to the tip at (100, 10), so at x = 92 it lies at
    // about y = 7.3 and this pixel sits just at the corner of the triangle.
    EXPECT_EQ(image.pixelColor(92, 7), c.head ? head : white) << "the head's upper half, above the line";
    // The head starts at x = 91, so at x = 80 only the line may show, and that lies lower.
    EXPECT_EQ(image.pixelColor(80, 6), white) << "left of the head";
  }
}

// Wraps tooltip elements in the root element a summary needs. Each byte is widened to one UTF-16
// unit, so the argument must be ASCII; other characters have to be written as character
// references.
std::u16string Summary(const std::string& tooltips) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration mode=\"update\">" + tooltips + "</configuration>";
  return std::u16string(text.begin(), text.end());
}

TEST(SummaryTooltipTest, LinesBecomeRowsWithOneColonAndTextsStayText) {
  const std::u16string table = u"<html><table border=\"0\">";
  const std::u16string end = u"</table></html>";
  const std::u16string labelCell = u"<td style=\"padding-right:4px;\">";
  // The colon is added only where it is missing: "Function" becomes "Function:", while "Mode:"
  // stays as it is. A line without a label becomes one cell across both columns. In the pair with
  // "tt" and "func" the id of one tooltip is the type of the other, so looking at the wrong
  // attribute would return the wrong text instead of none.
  struct Case {
    const char* tooltips;
    const char16_t* key;
    bool functional;
    std::u16string expected;
  } cases[] = {
      {"<tooltip id=\"AIF_SET_VALUE\"><line><label>Function</label><text>Set value</text></line></tooltip>",
       u"AIF_SET_VALUE", false, table + u"<tr>" + labelCell + u"Function:</td><td>Set value</td></tr>" + end},
      {"<tooltip id=\"x\"><line><label>Mode:</label><text>1</text></line></tooltip>", u"x", false,
       table + u"<tr>" + labelCell + u"Mode:</td><td>1</td></tr>" + end},
      {"<tooltip id=\"x\"><line><text>Only text</text></line><line><label>A</label><text>B</text></line></tooltip>",
       u"x", false,
       table + u"<tr><td colspan=\"2\">Only text</td></tr><tr>" + labelCell + u"A:</td><td>B</td></tr>" + end},
      // Markup in the description's texts is shown, never interpreted.
      {"<tooltip id=\"x\"><line><label>&lt;b&gt;Bold&lt;/b&gt;</label><text>a &amp; &lt;img src=\"http://h/\"&gt;"
       "</text></line></tooltip>",
       u"x", false,
       table + u"<tr>" + labelCell +
           u"&lt;b&gt;Bold&lt;/b&gt;:</td><td>a &amp; &lt;img src=&quot;http://h/&quot;&gt;</td></tr>" + end},
      // A functional tooltip is found by its type, another by its id.
      {"<tooltip id=\"tt\" type=\"func\"><line><text>by id</text></line></tooltip>"
       "<tooltip id=\"func\" type=\"tt\"><line><text>by type</text></line></tooltip>",
       u"tt", true, table + u"<tr><td colspan=\"2\">by type</td></tr>" + end},
      {"<tooltip id=\"tt\" type=\"func\"><line><text>by id</text></line></tooltip>"
       "<tooltip id=\"func\" type=\"tt\"><line><text>by type</text></line></tooltip>",
       u"tt", false, table + u"<tr><td colspan=\"2\">by id</td></tr>" + end},
      // Keys compare exactly; lines without a usable text or with an empty label add nothing.
      {"<tooltip id=\"TT\"><line><text>t</text></line></tooltip>", u"tt", false, u""},
      {"<tooltip id=\"x\"><line><label>L</label></line><line><label/><text>t</text></line><line/></tooltip>", u"x",
       false, u""},
      {"<tooltip id=\"x\"><line><label>L</label><text/></line></tooltip>", u"x", false, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildSummaryTooltip(Summary(c.tooltips), c.key, c.functional), c.expected) << c.tooltips;
  }
}

TEST(SummaryTooltipTest, UnusableSummariesGiveNoTooltip) {
  // Several of these contain a tooltip that would match "x", so a broken document is refused as a
  // whole and not used up to its error: an unclosed root, a root of another name, and a stray "<"
  // after the root. The last one starts with half a surrogate pair, which has no valid conversion.
  const std::u16string cases[] = {
      u"",
      u"<configuration><tooltip id=\"x\"><line><text>t</text></line></tooltip>",
      u"<other><tooltip id=\"x\"><line><text>t</text></line></tooltip></other>",
      u"<configuration><tooltip id=\"x\"><line><text>t</text></line></tooltip></configuration><",
      std::u16string(u"\xD800<configuration/>"),
  };
  for (const std::u16string& summary : cases) EXPECT_EQ(BuildSummaryTooltip(summary, u"x", false), u"");
}

TEST(SummaryTooltipTest, ControlCharactersAreLeftOut) {
  // The literal is split after \x1f because the following "b" is a hexadecimal digit and would
  // otherwise be read as part of the escape. The tab, written as a reference, is a character XML
  // allows, so it stays.
  const std::u16string html = BuildSummaryTooltip(Summary("<tooltip id=\"x\"><line><text>a\x01\x1f"
                                                          "b&#9;c</text></line></tooltip>"),
                                                  u"x", false);
  EXPECT_EQ(html, u"<html><table border=\"0\"><tr><td colspan=\"2\">ab\tc</td></tr></table></html>");
  // The result must itself be well-formed XML, which a control character left in it would prevent.
  auto again = std::make_unique<XML_PARSER>();
  EXPECT_TRUE(again->ParseText(CStdStr<char>(std::string(html.begin(), html.end()).c_str())));
}

TEST(SummaryTooltipTest, TheSummaryIsReadFromThisProcessMappingUpToItsFirstZeroUnit) {
  // The mapping's name depends only on the process id, so the tests of this process share it. This
  // check holds only if no mapping from an earlier test is still open.
  EXPECT_EQ(korvel::schema::ReadConfigurationSummary(), u"") << "no mapping, no summary";
  korvel::system::FileMapping mapping;
  bool existed = false;
  ASSERT_EQ(mapping.Create(CConfigurationSummary::MappingName(static_cast<std::uint32_t>(::getpid())),
                           CConfigurationSummary::kMappingSize, existed),
            korvel::system::Status::Ok);
  const std::u16string written = u"<configuration>\u00e9\u20ac</configuration>";
  auto* bytes = static_cast<unsigned char*>(mapping.Data());
  // Units are stored low byte first, whatever the machine's own order: the euro sign, 0x20AC,
  // becomes the bytes AC 20.
  for (std::size_t i = 0; i < written.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(written[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(written[i] >> 8);
  }
  // With n units written, bytes 2n and 2n + 1 are the terminating zero, which a new mapping
  // already contains. The "x" goes to 2n + 2, just behind it.
  bytes[2 * written.size() + 2] = 'x';  // after the zero unit: not part of the text
  EXPECT_EQ(korvel::schema::ReadConfigurationSummary(), written);

  // A mapping filled to its end without a zero unit gives all of its units.
  std::memset(bytes, 'a', CConfigurationSummary::kMappingSize);
  // Two "a" bytes form the unit 0x6161, so no unit is zero and the reader has to stop at the end
  // of the mapping by itself.
  EXPECT_EQ(korvel::schema::ReadConfigurationSummary().size(), CConfigurationSummary::kMappingSize / 2);
}

TEST(SummaryTooltipTest, AMappingOfAnotherOwnerCountsAsMissing) {
  const std::string name = CConfigurationSummary::MappingName(static_cast<std::uint32_t>(::getpid()));
  korvel::system::FileMapping mapping;
  bool existed = false;
  ASSERT_EQ(mapping.Create(name, CConfigurationSummary::kMappingSize, existed), korvel::system::Status::Ok);
  // Four units of two bytes, low byte first. The length is given explicitly because the literal
  // contains zero bytes.
  std::memcpy(mapping.Data(), "<\0c\0/\0>\0", 8);
  // Proves that the summary is readable while this process's user owns it, so the empty result at
  // the end can only come from the change of owner.
  ASSERT_EQ(korvel::schema::ReadConfigurationSummary(), u"<c/>");
  // The object under this process's name handed to another user (which only the superuser can do).
  std::string shmName;
  // Finds the shared memory object behind the mapping's name, so that its owner can be changed
  // through a descriptor of its own while the mapping stays open.
  ASSERT_EQ(korvel::system::SharedObjectName(name, "map", shmName), korvel::system::Status::Ok);
  const int fd = ::shm_open(shmName.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  // A group of -1 leaves the group unchanged; only the user changes. The call fails without the
  // needed privilege, and the test is then skipped instead of failing.
  const bool handedOver = ::fchown(fd, 65534, static_cast<gid_t>(-1)) == 0;
  ::close(fd);
  if (!handedOver) GTEST_SKIP() << "handing the mapping to another user needs the superuser";
  EXPECT_EQ(korvel::schema::ReadConfigurationSummary(), u"") << "another owner's mapping is not read";
}

// The monitor's view as the button sees it: it records what it is posted.
class FakeMonitorView : public korvel::testing::RecordingWindow, public korvel::schema::IMonitorRequestTarget {};

// Writes `text` into this process's summary mapping as the device DTM publishes it.
struct SummaryMapping {
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // permit.
  SummaryMapping() {
    bool existed = false;
    EXPECT_EQ(mapping.Create(CConfigurationSummary::MappingName(static_cast<std::uint32_t>(::getpid())),
                             CConfigurationSummary::kMappingSize, existed),
              korvel::system::Status::Ok);
  }
  // Replaces the whole content. Clearing first supplies the terminating zero unit and keeps the
  // tail of a longer earlier text from following a shorter one. The text must have fewer than
  // kMappingSize / 2 units to leave room for that zero.
  void Write(const std::u16string& text) {
    auto* bytes = static_cast<unsigned char*>(mapping.Data());
    std::memset(bytes, 0, CConfigurationSummary::kMappingSize);
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
  }
  korvel::system::FileMapping mapping;
};

struct PictureButtonTest : ::testing::Test {
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    view.MoveWindow(0, 0, 300, 200);
    view.ShowWindow(SW_SHOW);
  }
  // The button of layout widget "pushButton_4" (with an icon) under the given action entries.
  korvel::schema::QButtonWidget& Make(const std::string& actions, const std::string& icon = "ico/inout_analog.jpg") {
    // Checks here and below use EXPECT because the function returns a reference, and the ASSERT
    // macros work only in functions returning void.
    EXPECT_TRUE(actionDocument.ParseText(CStdStr<char>(("<ui version=\"4.0\">" + actions + "</ui>").c_str())));
    const std::string layout =
        "<ui><widget class=\"QPushButton\" name=\"pushButton_4\"><property name=\"icon\">"
        "<iconset><normaloff>" +
        icon + "</normaloff></iconset></property></widget></ui>";
    EXPECT_TRUE(layoutDocument.ParseText(CStdStr<char>(layout.c_str())));
    // The new button is built before the assignment destroys the one from an earlier call, so both
    // exist for a moment. A reference returned earlier is invalid from then on. The action node is
    // the ui root, which the button searches for its entry; the layout node is the widget itself.
    button = std::make_unique<korvel::schema::QButtonWidget>(
        actionDocument.GetDocument().first_node("ui"), &body,
        layoutDocument.GetDocument().first_node("ui")->first_node("widget"));
    // The rectangle is 26 by 26 pixels, which leaves 24 by 24 for the icon.
    EXPECT_TRUE(button->Create(u"", WS_CHILD | WS_VISIBLE, CRect(6, 36, 32, 62), &view, 4));
    return *button;
  }
  FakeMonitorView view;
  CQTSchemaBody body{nullptr};
  XML_PARSER actionDocument;
  XML_PARSER layoutDocument;
  // Declared last and so destroyed first, while the view, the body and both documents it was built
  // from still exist.
  std::unique_ptr<korvel::schema::QButtonWidget> button;
};

TEST_F(PictureButtonTest, TheEntryOfTheSameNameAndClassGivesLinkAndTooltipKey) {
  // Name and class both have to match, ignoring case. The first match wins outright: in the second
  // row it has no link, and the link of the later entry is not borrowed. In the third row the name
  // fits but the class is QLabel, so the entry does not count.
  struct Case {
    const char* actions;
    const char16_t* link;
    const char16_t* key;
    bool functional;
  } cases[] = {
      {"<widget class=\"QPushButton\" name=\"pushButton_4\"><link>properties://io/analogInputs/A1</link>"
       "<tooltip func=\"TRUE\">AIF_SET_VALUE</tooltip></widget>",
       u"properties://io/analogInputs/A1", u"AIF_SET_VALUE", true},
      {"<widget class=\"qpushbutton\" name=\"PUSHBUTTON_4\"><tooltip>tt_motor</tooltip></widget>"
       "<widget class=\"QPushButton\" name=\"pushButton_4\"><link>second</link></widget>",
       u"", u"tt_motor", false},
      {"<widget class=\"QLabel\" name=\"pushButton_4\"><link>label</link></widget>", u"", u"", false},
      {"", u"", u"", false},
  };
  for (const Case& c : cases) {
    korvel::schema::QButtonWidget& b = Make(c.actions);
    EXPECT_EQ(b.GetLink(), c.link) << c.actions;
    EXPECT_EQ(b.GetTooltipKey(), c.key) << c.actions;
    EXPECT_EQ(b.IsFunctionalTooltip(), c.functional) << c.actions;
    EXPECT_FALSE(b.GetShownIcon().isNull()) << "the icon comes from the layout whatever the entry";
    EXPECT_EQ(b.GetShownIcon().size(), QSize(24, 24)) << "two pixels less than the button";
  }
}

TEST_F(PictureButtonTest, AClickPostsTheLinkAsACopyTheViewOwns) {
  Make("<widget class=\"QPushButton\" name=\"pushButton_4\"><link>properties://io/analogInputs/P1</link></widget>");
  MouseClick(*button);
  button.reset();  // a page rebuild queued before the message destroys the button first
  // The result of the wait is not used; if the message never comes, the assertion after the search
  // reports it.
  korvel::uitest::WaitFor([&] {
    return std::any_of(view.messages.begin(), view.messages.end(),
                       [](const auto& m) { return m.message == korvel::schema::WM_MONITOR_OPEN_LINK; });
  });
  const auto posted = std::find_if(view.messages.begin(), view.messages.end(),
                                   [](const auto& m) { return m.message == korvel::schema::WM_MONITOR_OPEN_LINK; });
  ASSERT_NE(posted, view.messages.end());
  // Takes ownership of the string carried in lParam, so it may be called only once for a message.
  // The button is already gone here, which means the text cannot depend on it.
  const std::unique_ptr<std::u16string> link = korvel::schema::TakeOpenLink(posted->lParam);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(*link, u"properties://io/analogInputs/P1");

  view.messages.clear();
  Make("<widget class=\"QPushButton\" name=\"pushButton_4\"/>");
  // Pending events are processed after the release, because a wrongly posted message would
  // otherwise still be waiting and the check would pass without having seen it.
  button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  QCoreApplication::processEvents();
  EXPECT_TRUE(std::none_of(view.messages.begin(), view.messages.end(), [](const auto& m) {
    return m.message == korvel::schema::WM_MONITOR_OPEN_LINK;
  })) << "no link, nothing posted";
}

TEST_F(PictureButtonTest, PointerMovesBuildTheTooltipFromTheSummaryWhenItChanged) {
  Make("<widget class=\"QPushButton\" name=\"pushButton_4\"><tooltip func=\"true\">AIF_SET_VALUE</tooltip></widget>");
  button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(button->GetTooltipText(), u"") << "no summary published";

  SummaryMapping summary;
  // The entry asks for a functional tooltip, so its key is compared with the type; the id "AI1"
  // plays no part.
  summary.Write(
      Summary("<tooltip id=\"AI1\" type=\"AIF_SET_VALUE\"><line><label>Function</label>"
              "<text>&lt;i&gt;Set value</text></line></tooltip>"));
  button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(4, 3));
  const std::u16string first =
      u"<html><table border=\"0\"><tr><td style=\"padding-right:4px;\">Function:</td>"
      u"<td>&lt;i&gt;Set value</td></tr></table></html>";
  EXPECT_EQ(button->GetTooltipText(), first);
  // The text must reach the Qt widget as well as the button's own record of it.
  EXPECT_EQ(button->GetWidget()->toolTip().toStdU16String(), first);

  summary.Write(Summary("<tooltip id=\"AI1\" type=\"OTHER\"><line><text>x</text></line></tooltip>"));
  button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 3));
  EXPECT_EQ(button->GetTooltipText(), first) << "a summary without the tooltip leaves the last one";

  // Shows that the text kept in the step before was not final: as soon as a changed summary
  // contains the key again, the next move replaces it.
  summary.Write(Summary("<tooltip type=\"AIF_SET_VALUE\"><line><text>Offset</text></line></tooltip>"));
  button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(6, 3));
  EXPECT_EQ(button->GetTooltipText(),
            u"<html><table border=\"0\"><tr><td colspan=\"2\">Offset</td></tr></table></html>");
}

TEST_F(PictureButtonTest, TheIconIsGreyedOnceWhileAlwaysActiveAndDisabled) {
  // Greying needs both: active set to "always" and enabled set to "false", with names and values
  // compared without regard to case. When a property is repeated the last one counts, so false
  // followed by true is not greyed. Disabled without "always" keeps its colours.
  struct Case {
    const char* properties;
    bool greyed;
  } cases[] = {
      {"<property name=\"active\">ALWAYS</property><property name=\"Enabled\">False</property>", true},
      {"<property name=\"active\">always</property><property name=\"enabled\">true</property>", false},
      {"<property name=\"active\">always</property><property name=\"enabled\">false</property>"
       "<property name=\"enabled\">true</property>",
       false},
      {"<property name=\"enabled\">false</property>", false},
  };
  for (const Case& c : cases) {
    korvel::schema::QButtonWidget& b =
        Make(std::string("<widget class=\"QPushButton\" name=\"pushButton_4\">") + c.properties + "</widget>");
    // Two ticks, because greying an already greyed icon would lighten it again; the counter must
    // stay at 1 after the second.
    b.Tick();
    b.Tick();
    EXPECT_EQ(b.IsGreyed(), c.greyed) << c.properties;
    EXPECT_EQ(b.GetGreyingCount(), c.greyed ? 1 : 0) << c.properties << ": greyed once, not on every tick";
    const QImage shown = b.GetShownIcon();
    ASSERT_FALSE(shown.isNull());
    const QColor pixel = shown.pixelColor(12, 12);
    if (c.greyed) {
      EXPECT_TRUE(pixel.red() == pixel.green() && pixel.green() == pixel.blue()) << "grey";
      // Halfway to white maps even black to (0 + 255) / 2 = 127, so no greyed pixel can be darker
      // than that.
      EXPECT_GE(pixel.red(), 127) << "lightened halfway to white";
    }
  }
}

TEST(GreyAndLightenTest, ColoursBecomeLightGreyAndTransparencyStays) {
  QImage image(2, 1, QImage::Format_ARGB32);
  // Opaque black gives 127 in each channel, the half being dropped from 127.5, and keeps its alpha
  // of 255.
  image.setPixelColor(0, 0, QColor(0, 0, 0, 255));
  // A fully transparent pixel with a colour: only its alpha is checked afterwards, since what
  // matters is that it does not become visible.
  image.setPixelColor(1, 0, QColor(255, 0, 0, 0));
  const QImage grey = korvel::schema::GreyAndLighten(image);
  EXPECT_EQ(grey.pixelColor(0, 0), QColor(127, 127, 127, 255));
  EXPECT_EQ(grey.pixelColor(1, 0).alpha(), 0);
}

}  // namespace
