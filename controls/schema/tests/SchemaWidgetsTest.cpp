// The arrow line's geometry and pixels in both orientations and directions, and the tooltips built from a
// configuration summary: the colon rule, rows with one and two cells, lines that add nothing, markup in the
// summary's texts kept as text, and the summary read from this process's mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <cstring>
#include <memory>
#include <string>

#include "common/XmlParser.h"
#include "controls/schema/SchemaBody.h"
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
    const std::string label = std::string(direction.begin(), direction.end()) + " in " +
                              std::to_string(c.client.Width()) + "x" + std::to_string(c.client.Height());
    EXPECT_EQ(shape.drawn, c.drawn) << label;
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
    CRect client;
    arrow.GetClientRect(&client);
    CClientDC screen(&arrow);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, RGB(255, 255, 255));
    arrow.Draw(memory);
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
    ASSERT_TRUE(arrow.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 20), &parent, 4));
    arrow.EnableWindow(c.enabled ? TRUE : FALSE);
    const QImage image = Drawn(arrow);
    ASSERT_EQ(image.size(), QSize(100, 10));
    const QColor white(Qt::white);
    const QColor line = c.drawn ? QColor(0x80, 0x80, 0x80) : white;
    EXPECT_EQ(image.pixelColor(30, 9), line) << "the line along the bottom edge";
    EXPECT_EQ(image.pixelColor(30, 5), white) << "nothing above it";
    const QColor head = !c.head ? (c.drawn ? QColor(0x80, 0x80, 0x80) : white)
                                : (c.enabled ? QColor(0x68, 0x68, 0x68) : QColor(0x9C, 0x9C, 0x9C));
    EXPECT_EQ(image.pixelColor(96, 9), head) << "inside the head, near its tip";
    EXPECT_EQ(image.pixelColor(92, 7), c.head ? head : white) << "the head's upper half, above the line";
    EXPECT_EQ(image.pixelColor(80, 6), white) << "left of the head";
  }
}

std::u16string Summary(const std::string& tooltips) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration mode=\"update\">" + tooltips + "</configuration>";
  return std::u16string(text.begin(), text.end());
}

TEST(SummaryTooltipTest, LinesBecomeRowsWithOneColonAndTextsStayText) {
  const std::u16string table = u"<html><table border=\"0\">";
  const std::u16string end = u"</table></html>";
  const std::u16string labelCell = u"<td style=\"padding-right:4px;\">";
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
  const std::u16string html = BuildSummaryTooltip(Summary("<tooltip id=\"x\"><line><text>a\x01\x1f"
                                                          "b&#9;c</text></line></tooltip>"),
                                                  u"x", false);
  EXPECT_EQ(html, u"<html><table border=\"0\"><tr><td colspan=\"2\">ab\tc</td></tr></table></html>");
  auto again = std::make_unique<XML_PARSER>();
  EXPECT_TRUE(again->ParseText(CStdStr<char>(std::string(html.begin(), html.end()).c_str())));
}

TEST(SummaryTooltipTest, TheSummaryIsReadFromThisProcessMappingUpToItsFirstZeroUnit) {
  EXPECT_EQ(korvel::schema::ReadConfigurationSummary(), u"") << "no mapping, no summary";
  korvel::system::FileMapping mapping;
  bool existed = false;
  ASSERT_EQ(mapping.Create(CConfigurationSummary::MappingName(static_cast<std::uint32_t>(::getpid())),
                           CConfigurationSummary::kMappingSize, existed),
            korvel::system::Status::Ok);
  const std::u16string written = u"<configuration>\u00e9\u20ac</configuration>";
  auto* bytes = static_cast<unsigned char*>(mapping.Data());
  for (std::size_t i = 0; i < written.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(written[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(written[i] >> 8);
  }
  bytes[2 * written.size() + 2] = 'x';  // after the zero unit: not part of the text
  EXPECT_EQ(korvel::schema::ReadConfigurationSummary(), written);

  // A mapping filled to its end without a zero unit gives all of its units.
  std::memset(bytes, 'a', CConfigurationSummary::kMappingSize);
  EXPECT_EQ(korvel::schema::ReadConfigurationSummary().size(), CConfigurationSummary::kMappingSize / 2);
}

}  // namespace
