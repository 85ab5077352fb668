// Drawing with GDI conventions into a memory bitmap, compared pixel by pixel; windows grabbed to PNG.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QWidget>
#include <filesystem>
#include <future>

#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"
#include "ui_test_ids.h"

namespace {

// These are COLORREF values, with red in the lowest byte, while QImage pixels are QRgb, with red
// in the third. White, black and this half-bright green have the same number in both orders; red
// and blue swap. Compare them with GetPixel, not with a raw QImage pixel.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255),
                   kGreen = RGB(0, 128, 0);

// Gives each test its own memory DC drawing into a 40 x 30 bitmap that starts out white, so a
// pixel that is still white was not touched. Valid coordinates run from 0 to 39 across and from 0
// to 29 down.
class MemoryDcTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may take the DC and the
  // bitmap as usable. The bitmap is selected before the fill because a memory DC draws into
  // whatever bitmap is selected at that moment.
  void SetUp() override {
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 40, 30));
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 30, kWhite);
  }
  // Answers a COLORREF, so results compare directly with RGB() and the colour constants above.
  COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
  CDC dc;
  CBitmap bitmap;
};

TEST_F(MemoryDcTest, ColorRefIsBlueGreenRed) {
  // Three different channel values make a swap visible: 10, 20 and 30 are 0x0A, 0x14 and 0x1E,
  // which gives 0x001E140A with red lowest. The same pixel is read through Qt as well, so both
  // views of the bitmap must agree on the channels.
  dc.SetPixel(1, 1, RGB(10, 20, 30));
  QRgb p = bitmap.Image().pixel(1, 1);
  EXPECT_EQ(qRed(p), 10);
  EXPECT_EQ(qGreen(p), 20);
  EXPECT_EQ(qBlue(p), 30);
  EXPECT_EQ(At(1, 1), 0x001E140Au);
}

TEST_F(MemoryDcTest, RectangleExcludesRightAndBottomEdges) {
  CPen pen(PS_SOLID, 1, kRed);
  CBrush brush(kBlue);
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  // The right and bottom coordinates are exclusive: (2, 2, 12, 10) covers x 2 to 11 and y 2 to 9.
  // The one-pixel pen takes the outermost pixels of that area and the brush what lies inside them.
  dc.Rectangle(2, 2, 12, 10);
  EXPECT_EQ(At(2, 2), kRed);
  EXPECT_EQ(At(11, 9), kRed);
  EXPECT_EQ(At(11, 5), kRed);
  EXPECT_EQ(At(12, 5), kWhite);
  EXPECT_EQ(At(5, 10), kWhite);
  EXPECT_EQ(At(5, 5), kBlue);

  // FillRect keeps the same rule without an outline: x 20 to 24 and y 2 to 5 are filled, so (24,
  // 5) is the last green pixel.
  CRect fill(20, 2, 25, 6);
  CBrush green(kGreen);
  dc.FillRect(&fill, &green);
  EXPECT_EQ(At(20, 2), kGreen);
  EXPECT_EQ(At(24, 5), kGreen);
  EXPECT_EQ(At(25, 5), kWhite);
  EXPECT_EQ(At(24, 6), kWhite);
}

TEST_F(MemoryDcTest, LineToStopsBeforeItsEndPointAndDotsAreThreeOnThreeOff) {
  CPen solid(PS_SOLID, 1, kBlack);
  dc.SelectObject(&solid);
  // Covers x 0 to 9. The end is left undrawn, yet it becomes the current position, which is what
  // lets a following LineTo continue the figure without drawing a pixel twice.
  dc.MoveTo(0, 20);
  dc.LineTo(10, 20);
  EXPECT_EQ(At(0, 20), kBlack);
  EXPECT_EQ(At(9, 20), kBlack);
  EXPECT_EQ(At(10, 20), kWhite);
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(10, 20));
  dc.LineTo(10, 25);  // vertical, from the current position
  EXPECT_EQ(At(10, 20), kBlack);
  EXPECT_EQ(At(10, 24), kBlack);
  EXPECT_EQ(At(10, 25), kWhite);

  // The line to x = 13 draws x 0 to 12, and the loop looks at the first twelve pixels, two whole
  // periods of six. The pattern has to start with a dash at the line's own start.
  CPen dotted(PS_DOT, 1, kRed);
  dc.SelectObject(&dotted);
  dc.MoveTo(0, 28);
  dc.LineTo(13, 28);
  const bool expected[] = {true, true, true, false, false, false, true, true, true, false, false, false};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(At(x, 28), expected[x] ? kRed : kWhite) << "x=" << x;
}

TEST_F(MemoryDcTest, ClippingOriginsGradientAndBlit) {
  // The clip is changed between SaveDC and RestoreDC(-1), which returns to the state saved last.
  // The fill asks for the whole bitmap but may reach only x and y 0 to 9. Without the restore, the
  // drawing further down would be cut off too.
  dc.SaveDC();
  dc.IntersectClipRect(0, 0, 10, 10);
  dc.FillSolidRect(0, 0, 40, 30, kBlue);
  dc.RestoreDC(-1);
  EXPECT_EQ(At(9, 9), kBlue);
  EXPECT_EQ(At(10, 9), kWhite);
  EXPECT_EQ(At(9, 10), kWhite);

  // The viewport origin is added to each logical point: (1, 1) lands on (21, 11). It goes back to
  // (0, 0) before the pixel is read, so that At works in bitmap coordinates again.
  dc.SetViewportOrg(20, 10);
  dc.SetPixel(1, 1, kRed);
  dc.SetViewportOrg(0, 0);
  EXPECT_EQ(At(21, 11), kRed);

  // Vertex colours have 16 bits a channel, so 0xFF00 stands for 255. The vertices span x 0 to 15
  // and y 12 to 15, the right and bottom again being exclusive, and GRADIENT_RECT names the two
  // corners by their index in v.
  TRIVERTEX v[2] = {{0, 12, 0x0000, 0x0000, 0xFF00, 0}, {16, 16, 0xFF00, 0x0000, 0x0000, 0}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(dc.GradientFill(v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  // Blue fades into red over 16 columns, and fractions are cut off, not rounded. At x = 8 each
  // channel is 255 * 8 / 16 = 127.5, giving 127; at x = 15 red is 239 and blue 15. Pure red is
  // never reached, since it belongs to the excluded column 16.
  EXPECT_EQ(At(0, 13), RGB(0, 0, 255));
  EXPECT_EQ(At(8, 13), RGB(127, 0, 127));
  EXPECT_EQ(At(15, 13), RGB(239, 0, 15));
  EXPECT_EQ(At(16, 13), kWhite);

  // The source has a bitmap of its own, filled completely, so the copied 2 x 2 block is green
  // wherever it is taken from. It must land on x 30 to 31 and y 20 to 21 and leave the neighbours
  // white.
  CDC src;
  src.CreateCompatibleDC(&dc);
  CBitmap small;
  small.CreateCompatibleBitmap(&src, 4, 4);
  src.SelectObject(&small);
  src.FillSolidRect(0, 0, 4, 4, kGreen);
  ASSERT_TRUE(dc.BitBlt(30, 20, 2, 2, &src, 1, 1, SRCCOPY));
  EXPECT_EQ(At(30, 20), kGreen);
  EXPECT_EQ(At(31, 21), kGreen);
  EXPECT_EQ(At(32, 21), kWhite);
  EXPECT_EQ(At(31, 22), kWhite);
}

TEST_F(MemoryDcTest, FontHeightsFollowTheSignRule) {
  // A negative height asks for the character height, which is the font's pixel size itself. A
  // positive one asks for the whole cell, ascent plus descent, so the glyphs must come out smaller
  // than 20. Arial is replaced by Liberation Sans.
  CFont character, cell;
  character.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  cell.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  EXPECT_EQ(character.GetQFont().pixelSize(), 20);
  EXPECT_EQ(character.GetQFont().family(), QStringLiteral("Liberation Sans"));
  EXPECT_LT(cell.GetQFont().pixelSize(), 20);  // the cell includes the internal leading
  dc.SelectObject(&cell);
  TEXTMETRIC tm;
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  // QFont takes whole pixel sizes, so a requested cell height can be missed by a pixel; hence the
  // tolerance of 1.
  EXPECT_NEAR(tm.tmAscent + tm.tmDescent, 20, 1);
  // Advances are whole pixels and add up, so two equal letters measure exactly twice one. Layout
  // code that sums the widths of pieces depends on this.
  CSize one = dc.GetTextExtent(u"W"), two = dc.GetTextExtent(u"WW");
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(two.cx, 2 * one.cx);
}

TEST_F(MemoryDcTest, BitmapSavesAsPngAndLoadsBack) {
  // One red pixel off the diagonal shows a picture that came back shifted, transposed or with its
  // channels swapped. PNG is lossless, so exact equality can be asked for.
  dc.SetPixel(3, 4, kRed);
  const korvel::testing::TempFolder temp;
  const std::string path = temp.File("dc.png");
  ASSERT_TRUE(bitmap.SaveToPng(path));
  CBitmap back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.GetBitmapSize(), CSize(40, 30));
  EXPECT_EQ(back.Image().pixel(3, 4), bitmap.Image().pixel(3, 4));
  // A path whose folder does not exist must be reported through the return value.
  EXPECT_FALSE(bitmap.SaveToPng("/nonexistent-folder/x.png"));
}

// A line of a solid pen is drawn from its start up to but not including its end in every direction, and its
// pixels depend on its ends alone.
TEST_F(MemoryDcTest, LinesInEveryDirectionDrawTheirStartAndLeaveOutTheirEnd) {
  CPen pen(PS_SOLID, 1, kBlack);
  dc.SelectObject(&pen);
  struct Case {
    POINT from, to;
    // The last two cases are steep lines, stepping along y. From (30, 2) to (36, 28) x grows by 6
    // / 26, about 0.23 a row, so the pixel after the start is (30, 3), still in column 30. The
    // opposite direction from (38, 28) gives (38, 27) in the same way.
    POINT drawn, left;  // a pixel drawn next to the start, the end left out
  } cases[] = {{{10, 10}, {20, 10}, {11, 10}, {20, 10}}, {{20, 12}, {10, 12}, {19, 12}, {10, 12}},
               {{5, 5}, {5, 25}, {5, 6}, {5, 25}},       {{7, 25}, {7, 5}, {7, 24}, {7, 5}},
               {{30, 2}, {36, 28}, {30, 3}, {36, 28}},   {{38, 28}, {32, 2}, {38, 27}, {32, 2}}};
  for (const Case& c : cases) {
    // Each case starts on a clean bitmap; otherwise a pixel drawn by an earlier line could satisfy
    // or spoil the checks of a later one.
    dc.FillSolidRect(0, 0, 40, 30, kWhite);
    dc.MoveTo(c.from.x, c.from.y);
    dc.LineTo(c.to.x, c.to.y);
    EXPECT_EQ(At(c.from.x, c.from.y), kBlack) << c.from.x << "," << c.from.y;
    EXPECT_EQ(At(c.drawn.x, c.drawn.y), kBlack) << c.from.x << "," << c.from.y;
    EXPECT_EQ(At(c.left.x, c.left.y), kWhite) << c.from.x << "," << c.from.y;
  }
  // A two-pixel pen covers each pixel's right and lower neighbour; clipped lines stay within the clip.
  dc.FillSolidRect(0, 0, 40, 30, kWhite);
  CPen wide(PS_SOLID, 2, kRed);
  dc.SelectObject(&wide);
  // The clip is set after the fill, which has to reach the whole bitmap. Unclipped, the line would
  // run on to about x = 30, so the white pixel at (15, 4) is the clip's doing. Rows 4 and 5 carry
  // the ink; rows 3 and 6 stay clean.
  dc.IntersectClipRect(0, 0, 15, 30);
  dc.MoveTo(2, 4);
  dc.LineTo(30, 4);
  EXPECT_EQ(At(2, 4), kRed);
  EXPECT_EQ(At(2, 5), kRed);
  EXPECT_EQ(At(14, 5), kRed);
  EXPECT_EQ(At(15, 4), kWhite);
  EXPECT_EQ(At(2, 3), kWhite);
  EXPECT_EQ(At(2, 6), kWhite);
}

// A polyline of a solid pen is the union of its segments as LineTo draws them: every joint is drawn, the
// last point is left out, and a single point draws nothing.
TEST_F(MemoryDcTest, PolylineDrawsItsJointsAndLeavesOutItsLastPoint) {
  CPen pen(PS_SOLID, 1, kBlack);
  dc.SelectObject(&pen);
  // The first segment draws x 1 to 7 and leaves out (8, 1); the second starts there and supplies
  // it. Nothing follows the second segment, so its end (8, 8) stays white.
  const POINT corner[] = {{1, 1}, {8, 1}, {8, 8}};
  ASSERT_TRUE(dc.Polyline(corner, 3));
  for (int x = 1; x <= 8; ++x) EXPECT_EQ(At(x, 1), kBlack) << "x=" << x;
  for (int y = 1; y <= 7; ++y) EXPECT_EQ(At(8, y), kBlack) << "y=" << y;
  EXPECT_EQ(At(8, 8), kWhite);
  // The path turns back on itself: the first segment stops at (20, 8), and (20, 9) is drawn only
  // as the start of the segment going up to (21, 4). A polyline that dropped the joint at a sharp
  // turn would fail at y = 9.
  const POINT down[] = {{20, 1}, {20, 9}, {21, 4}};
  ASSERT_TRUE(dc.Polyline(down, 3));
  for (int y = 1; y <= 9; ++y) EXPECT_EQ(At(20, y), kBlack) << "y=" << y;
  const POINT single[] = {{30, 20}};
  EXPECT_FALSE(dc.Polyline(single, 1));
  EXPECT_EQ(At(30, 20), kWhite);
  // Polyline neither uses nor moves the current position. No MoveTo or LineTo is called in this
  // test, so it is still at the origin.
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(0, 0));
}

// Geometric pens: the ends follow the pen's cap, the dashes scale with the width, a null brush draws nothing.
TEST_F(MemoryDcTest, GeometricPensHaveTheirCapsAndDashesScaledByWidth) {
  // Counts any change from white as ink, so a partly covered pixel at the edge of a cap passes as
  // well as a fully coloured one.
  const auto ink = [&](int x, int y) { return At(x, y) != kWhite; };
  struct Case {
    int style;
    // A cap reaches half the pen's width past the end, here 3 pixels for a width of 6. The line
    // starts at x = 10, so a square or round cap covers x = 8 and a flat one does not.
    bool beforeStart;  // ink two pixels before the line's start
  } cases[] = {{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, false},
               {PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, true},
               {PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, true}};
  for (const Case& c : cases) {
    dc.FillSolidRect(0, 0, 40, 30, kWhite);
    // A geometric pen takes its colour from a LOGBRUSH instead of a plain COLORREF, and its end
    // cap is part of the style bits.
    LOGBRUSH brush{BS_SOLID, kBlue, 0};
    CPen pen(c.style, 6, &brush);
    ASSERT_TRUE(pen.IsValid());
    dc.SelectObject(&pen);
    dc.MoveTo(10, 10);
    dc.LineTo(30, 10);
    EXPECT_EQ(At(20, 10), kBlue) << c.style;
    // Half of the width lies on either side of y = 10, so two pixels above and below the centre
    // must still be covered.
    EXPECT_TRUE(ink(20, 12) && ink(20, 8)) << c.style;  // six pixels wide
    EXPECT_EQ(ink(8, 10), c.beforeStart) << c.style;
  }
  dc.FillSolidRect(0, 0, 40, 30, kWhite);
  LOGBRUSH red{BS_SOLID, kRed, 0};
  // Flat caps matter here: any other cap would lengthen every dash into the gaps. With a width of
  // 2 the period is 8, so x 0 to 5 are red, 6 and 7 white, and 8 begins the next dash.
  CPen dashed(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &red);
  dc.SelectObject(&dashed);
  dc.MoveTo(0, 20);
  dc.LineTo(40, 20);
  // Dashes of three widths, gaps of one: six pixels on, two off.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(At(x, 20) == kRed, x % 8 < 6) << "x=" << x;
  // The colour is set to red on purpose: the BS_NULL style has to win over it, and the pen remains
  // selectable although it leaves no mark.
  LOGBRUSH none{BS_NULL, kRed, 0};
  CPen nothing(PS_GEOMETRIC | PS_SOLID, 3, &none);
  dc.SelectObject(&nothing);
  dc.MoveTo(0, 26);
  dc.LineTo(40, 26);
  EXPECT_EQ(At(20, 26), kWhite);
  // Creating a pen of this style together with the caller's own dash lengths is refused, so
  // CreatePen answers false.
  const DWORD user[] = {2, 2};
  EXPECT_FALSE(CPen().CreatePen(PS_GEOMETRIC | 7, 1, &red, 2, user));
}

// The ink of the picture in a rectangle: its bounding box (empty when there is none).
QRect InkBox(const QImage& image, COLORREF background) {
  // A null QRect united with a pixel's rectangle gives that rectangle, so no special case is
  // needed for the first hit. The background is turned from COLORREF into QRgb order before
  // comparing, and the mask drops the alpha byte, which would otherwise make equal colours differ.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) !=
          (qRgb(GetRValue(background), GetGValue(background), GetBValue(background)) & 0xFFFFFF))
        box |= QRect(x, y, 1, 1);
  return box;
}

TEST(DrawingText, TextAtAnEscapementTurnsAboutItsReferencePoint) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 120, 120));
  dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, 120, 120, kWhite);
  // With an opaque background mode the text would also paint its cell; transparent leaves the
  // glyphs as the only marks that InkBox can find.
  dc.SetBkMode(TRANSPARENT);
  LOGFONT lf;
  // CreatePointFontIndirect reads the height in tenths of a point: 100 is 10 pt, and 10 * 96 / 72
  // = 13.33 gives 13 pixels. Escapement is in tenths of a degree, so 900 is a quarter turn
  // counter-clockwise.
  lf.lfHeight = 100;
  lf.lfEscapement = lf.lfOrientation = 900;
  std::u16string_view face = u"MS Shell 2 Dlg";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  CFont rotated;
  ASSERT_TRUE(rotated.CreatePointFontIndirect(&lf));
  EXPECT_EQ(rotated.GetQFont().pixelSize(), 13);  // 10 pt at 96 dots per inch
  EXPECT_EQ(rotated.GetEscapement(), 900);
  dc.SelectObject(&rotated);
  // The extent ignores the rotation: cx is the length of the text and cy its line height. The
  // bounds below therefore use cx for the vertical reach and cy for the horizontal one. The ASSERT
  // makes sure that the text is longer than it is high, without which the comparison of height and
  // width would prove nothing.
  const CSize extent = dc.GetTextExtent(u"Wide text");  // measured along the text
  ASSERT_GT(extent.cx, extent.cy);
  dc.TextOut(40, 100, u"Wide text");
  const QRect box = InkBox(bitmap.Image(), kWhite);
  // Upwards from (40, 100), the glyphs' tops to the left: the ink stands in a column right of x = 40.
  EXPECT_GT(box.height(), box.width());
  // The reference point is the top left of the unrotated text. After the turn its top edge lies on
  // x = 40, its line height extends right to 40 + cy, and its length runs up from y = 100 to 100 -
  // cx.
  EXPECT_GE(box.left(), 40);
  EXPECT_LE(box.right(), 40 + extent.cy);
  EXPECT_LE(box.bottom(), 100);
  EXPECT_GE(box.top(), 100 - extent.cx - 1);  // a glyph may reach a pixel past its advance
}

TEST(DrawingText, ExtTextOutFillsAndClipsToItsRectangle) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 100, 40));
  dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, 100, 40, kWhite);
  dc.SetBkColor(kGreen);
  dc.SetBkMode(TRANSPARENT);
  // The text starts at x = 10, outside the rectangle, and twelve wide letters are meant to overrun
  // its right side as well, so clipping is put to work on both sides.
  const CRect rect(30, 5, 60, 35);
  ASSERT_TRUE(dc.ExtTextOut(10, 10, ETO_OPAQUE | ETO_CLIPPED, &rect, u"WWWWWWWWWWWW"));
  // ETO_OPAQUE fills the rectangle with the background colour even though the background mode is
  // TRANSPARENT. The fill covers x 30 to 59 and y 5 to 34, hence the expected box of 30 x 30; ink
  // from the text outside it would make that box larger.
  EXPECT_EQ(dc.GetPixel(30, 5), kGreen);
  EXPECT_EQ(dc.GetPixel(59, 34), kGreen);
  EXPECT_EQ(dc.GetPixel(60, 34), kWhite);
  const QRect box = InkBox(bitmap.Image(), kWhite);
  EXPECT_EQ(box, QRect(30, 5, 30, 30));  // text and fill inside the rectangle only
  // Clipped only: the text without the fill, cut at the rectangle.
  dc.FillSolidRect(0, 0, 100, 40, kWhite);
  ASSERT_TRUE(dc.ExtTextOut(10, 10, ETO_CLIPPED, &rect, u"WWWWWWWWWWWW"));
  const QRect text = InkBox(bitmap.Image(), kWhite);
  EXPECT_GE(text.left(), 30);
  // QRect::right() is the last column inside the box, so it must stay below 60, the rectangle's
  // exclusive edge.
  EXPECT_LT(text.right(), 60);
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(dc.GetPixel(31, 34), kWhite);
  // Without a rectangle it is TextOut.
  dc.FillSolidRect(0, 0, 100, 40, kWhite);
  // The two flags have nothing to act on without a rectangle, so the text that begins at x = 10
  // leaves ink to the left of 30, where the earlier calls could not.
  ASSERT_TRUE(dc.ExtTextOut(10, 10, ETO_OPAQUE | ETO_CLIPPED, nullptr, u"WW"));
  EXPECT_LT(InkBox(bitmap.Image(), kWhite).left(), 30);
}

TEST_F(MemoryDcTest, SunkenEdgeIsShadowOverDarkShadowAndAdjustsItsRectangle) {
  constexpr COLORREF kShadow = RGB(160, 160, 160), kHighlight = RGB(255, 255, 255), kDark = RGB(105, 105, 105),
                     kLight = RGB(227, 227, 227);
  // Blue occurs nowhere in the edge, so pixels the edge did not touch can be told apart, including
  // from the white highlight. The red background colour is a marker: DrawEdge has to leave the
  // DC's background colour as it found it.
  dc.FillSolidRect(0, 0, 40, 30, kBlue);
  dc.SetBkColor(kRed);
  CRect rect(2, 2, 22, 12);
  // Two one-pixel rings are drawn, and BF_ADJUST moves each side in by 2: (2, 2, 22, 12) becomes
  // (4, 4, 20, 10), the area left for the content.
  ASSERT_TRUE(dc.DrawEdge(&rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
  EXPECT_EQ(rect, CRect(4, 4, 20, 10));
  EXPECT_EQ(dc.GetBkColor(), kRed);
  // Top and left are dark, bottom and right light, in both rings. The corners (2, 11) and (21, 2),
  // where a dark and a light side meet, belong to the light side, so the order in which the sides
  // are painted matters.
  struct Probe {
    int x, y;
    COLORREF colour;
  } probes[] = {{10, 2, kShadow},    {2, 6, kShadow},     {21, 6, kHighlight}, {10, 11, kHighlight},
                {2, 11, kHighlight}, {21, 2, kHighlight}, {10, 3, kDark},      {3, 6, kDark},
                {20, 6, kLight},     {10, 10, kLight},    {10, 6, kBlue},      {1, 1, kBlue}};
  for (const Probe& p : probes) EXPECT_EQ(At(p.x, p.y), p.colour) << p.x << "," << p.y;
  // Only the sides asked for, without adjusting.
  CRect top(2, 20, 22, 28);
  // Only rows 20 and 21 change. Without BF_ADJUST the rectangle comes back unaltered, and (2, 24)
  // and (10, 27) show that the left and bottom sides were not drawn.
  ASSERT_TRUE(dc.DrawEdge(&top, EDGE_SUNKEN, BF_TOP));
  EXPECT_EQ(top, CRect(2, 20, 22, 28));
  EXPECT_EQ(At(10, 20), kShadow);
  EXPECT_EQ(At(10, 21), kDark);
  EXPECT_EQ(At(2, 24), kBlue);
  EXPECT_EQ(At(10, 27), kBlue);
}

TEST(Images, SavedInTheFormatItsExtensionNames) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(QColor(200, 10, 10));
  const korvel::testing::TempFolder temp;
  // The extension decides, whatever its case, and only the last one counts: i.png.tmp is a .tmp
  // file and is refused. A name without an extension is refused too, with no default format.
  struct Case {
    const char* name;
    const char* format;  // null: refused, nothing written
  } cases[] = {{"a.png", "png"},   {"b.PNG", "png"},   {"c.jpg", "jpeg"}, {"d.JPEG", "jpeg"},    {"e.bmp", "bmp"},
               {"f.gif", nullptr}, {"g.txt", nullptr}, {"h", nullptr},    {"i.png.tmp", nullptr}};
  for (const Case& c : cases) {
    const std::string path = temp.File(c.name);
    EXPECT_EQ(korvel::ui::SaveImage(image, path), c.format != nullptr) << c.name;
    EXPECT_EQ(std::filesystem::exists(path), c.format != nullptr) << c.name;
    if (c.format) {
      // The format is read back from the saved file, which catches a picture written in one format
      // under the name of another.
      EXPECT_EQ(QImageReader(QString::fromStdString(path)).format(), QByteArray(c.format)) << c.name;
    }
  }
  EXPECT_FALSE(korvel::ui::SaveImage(image, "/nonexistent-folder/x.png"));
  // Five of the nine names are accepted, so exactly five entries may remain. A leftover from a
  // refused or a finished save would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 5);  // no temporary left
}

TEST(Fonts, TheDialogFacesMapToTheFixedFont) {
  for (const char16_t* face : {u"MS Shell Dlg 2", u"MS Shell 2 Dlg", u"MS Shell Dlg", u""})
    EXPECT_EQ(korvel::ui::MapFontFace(face), QStringLiteral("Liberation Sans"));
  // The size is in tenths of a point, 80 being 8 pt. Whole QFont objects are compared, so the two
  // spellings must agree in size and attributes as well as in family.
  CFont caption, dialog;
  caption.CreatePointFont(80, u"MS Shell 2 Dlg");
  dialog.CreatePointFont(80, u"MS Shell Dlg 2");
  EXPECT_EQ(caption.GetQFont(), dialog.GetQFont());
}

TEST(Images, PicturesDecodedOnAnotherThreadAreTheOnesABitmapLoads) {
  // Builds a small PNG in memory. Only the ARGB32 variant gets a half-transparent fill, so it
  // alone needs an alpha channel. The marked pixel at (2, 1) is opaque in both, so premultiplying
  // leaves its colour unchanged and it can be compared exactly at the end.
  const auto pngOf = [](QImage::Format format) {
    QImage image(6, 4, format);
    image.fill(QColor(10, 20, 30, format == QImage::Format_ARGB32 ? 128 : 255));
    image.setPixel(2, 1, qRgba(200, 100, 50, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
    QImage::Format kept;  // Format_Invalid: nothing can be read
  };
  // Twenty bytes of a PNG end inside its header chunk, before the height is known, so that case
  // cannot yield a picture at all. The other two fix which pixel format a decoded picture has with
  // and without transparency.
  const Case cases[] = {
      {"opaque", pngOf(QImage::Format_RGB32), QImage::Format_RGB32},
      {"with alpha", pngOf(QImage::Format_ARGB32), QImage::Format_ARGB32_Premultiplied},
      {"cut short", pngOf(QImage::Format_RGB32).left(20), QImage::Format_Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* data = reinterpret_cast<const BYTE*>(c.bytes.constData());
    const auto size = static_cast<std::size_t>(c.bytes.size());
    // launch::async forces a separate thread instead of a deferred call on this one. get() waits
    // for the result, so the references to data and size stay valid while the decoder uses them.
    const QImage decoded = std::async(std::launch::async, [&] { return CBitmap::DecodeData(data, size); }).get();
    CBitmap loaded, taken;
    // The bitmap already holds a 3 x 3 picture, so a refused SetImage can be seen to leave the old
    // content in place, and an accepted one to replace it.
    ASSERT_TRUE(taken.CreateBitmap(3, 3));
    if (c.kept == QImage::Format_Invalid) {
      EXPECT_TRUE(decoded.isNull());
      EXPECT_FALSE(loaded.LoadFromData(data, size));
      EXPECT_FALSE(taken.SetImage(decoded));
      EXPECT_EQ(taken.GetBitmapSize(), CSize(3, 3));  // kept what it had
      continue;
    }
    ASSERT_TRUE(loaded.LoadFromData(data, size));
    ASSERT_TRUE(taken.SetImage(decoded));
    EXPECT_EQ(decoded.format(), c.kept);
    // Decoding elsewhere and handing the image over must end in the same pixels as LoadFromData
    // does in one step.
    EXPECT_EQ(taken.Image(), loaded.Image());
    EXPECT_EQ(taken.GetBitmapSize(), CSize(6, 4));
    EXPECT_EQ(taken.Image().pixel(2, 1), qRgb(200, 100, 50));
  }
}

TEST(Fonts, TextMeasuredWhileTheDatabaseIsFilledElsewhereIsMeasuredAsAfterwards) {
  // Qt needs its application object before fonts can be used, and this test opens no dialog or
  // window that could bring one about.
  korvel::uitest::EnsureApplication();
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, reinterpret_cast<LPCWSTR>(u"MS Shell Dlg 2")));
  dc.SelectObject(&font);
  // Declared outside the block, because it is compared after the loader has been destroyed.
  CSize during;
  {
    korvel::ui::StartUpLoader filler;
    // Measured after the loader is created and before anything waits for it. A text measured with
    // a half-filled font database could get another font and another width, and a layout computed
    // from it would be wrong from then on.
    during = dc.GetTextExtent(u"Connect Controller");
    filler.Wait();
    filler.Wait();  // a second wait returns at once
  }
  EXPECT_GT(during.cx, 0);
  EXPECT_EQ(dc.GetTextExtent(u"Connect Controller"), during);
}

TEST(Images, AnimatedGifGivesEveryFrameWithItsDelay) {
  // Two 1x1 frames, black then white, 100 ms each, looping forever.
  const BYTE gif[] = {
      'G', 'I', 'F',  '8',  '9', 'a', 1,   0,   1,   0,   0x80, 0, 0, 0, 0,    0,    0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0x0B,
      'N', 'E', 'T',  'S',  'C', 'A', 'P', 'E', '2', '.', '0',  3, 1, 0, 0,    0,    0x21, 0xF9, 4,    0,    10,   0,
      0,   0,   0x2C, 0,    0,   0,   0,   1,   0,   1,   0,    0, 2, 2, 0x44, 0x01, 0,    0x21, 0xF9, 4,    0,    10,
      0,   0,   0,    0x2C, 0,   0,   0,   0,   1,   0,   1,    0, 0, 2, 2,    0x4C, 0x01, 0,    0x3B};
  korvel::ui::AnimatedImage image;
  ASSERT_TRUE(image.LoadFromData(gif, sizeof(gif)));
  // Fatal, because Frame(0) and Frame(1) below need both frames to be there.
  ASSERT_EQ(image.FrameCount(), 2);
  EXPECT_EQ(image.Frame(0).pixel(0, 0) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(image.Frame(1).pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  // GIF counts delays in hundredths of a second while Delay answers milliseconds. A loop count of
  // 0 means that the animation repeats without end.
  EXPECT_EQ(image.Delay(0), 100);
  EXPECT_EQ(image.LoopCount(), 0);
  // The same object is used again after a good load. A failed load gives a reason and drops the
  // frames of the earlier picture, so the caller must check the result before asking for a frame.
  EXPECT_FALSE(image.LoadFromData(gif, 10));  // cut short
  EXPECT_FALSE(image.Refusal().empty());
  EXPECT_FALSE(image.LoadFromData(gif, 0));
  EXPECT_EQ(image.FrameCount(), 0);
  EXPECT_EQ(image.Refusal(), u"The picture holds no data.");
}

// A GIF animation of `frames` frames of one pixel each on a screen of `width` x `height`: a kilobyte for
// 40 frames, whatever the screen's size.
std::vector<BYTE> AnimatedGif(int width, int height, int frames) {
  // The screen size is written low byte first: 4000 is 0x0FA0 and becomes 0xA0, 0x0F. Two bytes
  // hold each dimension, so it must not exceed 65535.
  std::vector<BYTE> gif = {'G', 'I', 'F', '8', '9', 'a', static_cast<BYTE>(width & 0xFF), static_cast<BYTE>(width >> 8),
                           static_cast<BYTE>(height & 0xFF), static_cast<BYTE>(height >> 8), 0x80, 0, 0,
                           // the colour table: black and white
                           0, 0, 0, 0xFF, 0xFF, 0xFF,
                           // endless repetition
                           0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  for (int i = 0; i < frames; ++i) {
    // Every frame adds 23 bytes and declares itself 1 x 1, whatever the screen. That is how a tiny
    // file can ask for a huge amount of decoded memory.
    const BYTE frame[] = {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
    gif.insert(gif.end(), std::begin(frame), std::end(frame));
  }
  gif.push_back(0x3B);
  return gif;
}

// Pictures come from firmware packages and device descriptions: one whose frames, each decoded onto the
// whole screen, would pass the limit of all frames together, or that has more frames than the limit, is
// refused with the reason, before the frames beyond are decoded.
TEST(Images, AnAnimationBeyondTheDecodedSizeOrFrameCountIsRefused) {
  // At four bytes a pixel, a 5000 x 5000 frame takes 100,000,000 bytes: two fit into 256 MB, the
  // third does not, so it is the sum that counts. 1000 and 1001 frames of one pixel lie on either
  // side of the count limit while using hardly any memory. A null refusal means that the picture
  // must load.
  const struct {
    int width, height, frames;
    const char16_t* refusal;
  } rows[] = {
      {4000, 4000, 40, u"The picture needs more than 256 MB when decoded."},
      {5000, 5000, 3, u"The picture needs more than 256 MB when decoded."},
      {1, 1, 1001, u"The picture has more than 1000 frames."},
      {100, 100, 40, nullptr},
      {1, 1, 1000, nullptr},
      {2000, 2000, 4, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << ", " << row.frames << " frames");
    const std::vector<BYTE> gif = AnimatedGif(row.width, row.height, row.frames);
    // 38 bytes before the frames, 40 * 23 for them and 1 at the end make 959 bytes, so the file's
    // size gives no hint of the decoded size.
    if (row.frames == 40) {
      EXPECT_LT(gif.size(), 1100u);
    }
    korvel::ui::AnimatedImage image;
    EXPECT_EQ(image.LoadFromData(gif.data(), gif.size()), row.refusal == nullptr);
    if (row.refusal != nullptr) {
      EXPECT_EQ(image.Refusal(), row.refusal);
      EXPECT_EQ(image.FrameCount(), 0);
    } else {
      EXPECT_TRUE(image.Refusal().empty());
      EXPECT_EQ(image.FrameCount(), row.frames);
      // A frame comes back at the size of the whole screen, although the file stores only one
      // pixel for it.
      EXPECT_EQ(image.Frame(0).size(), QSize(row.width, row.height));
    }
  }
}

// An icon file of one image: a 32 x 32 square, red on the left half and blue on the right.
std::vector<BYTE> TwoColourIcon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) image.setPixel(x, y, x < 16 ? 0xFFFF0000u : 0xFF0000FFu);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return one. The 32-bit literals in the loop are alpha, red, green, blue, all opaque.
  EXPECT_TRUE(image.save(&buffer, "ico"));
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

TEST(Icons, SharedIconsAtTheirSizeAndDamagedFilesGiveNone) {
  const std::vector<BYTE> ico = TwoColourIcon();
  ASSERT_TRUE(korvel::ui::IsSoundIconFile(ico));
  // The name and the size together identify a shared icon: the same name at 16 and 32 pixels gives
  // two handles, and asking again for either gives the one already made.
  HICON large = korvel::ui::SharedIconFromBytes("test:two-colour", ico, 32, 32);
  HICON small = korvel::ui::SharedIconFromBytes("test:two-colour", ico, 16, 16);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(large, small);
  // Shared: the same request gives the same handle.
  EXPECT_EQ(korvel::ui::SharedIconFromBytes("test:two-colour", ico, 16, 16), small);
  EXPECT_EQ(korvel::ui::IconImage(large).size(), QSize(32, 32));
  const QImage scaled = korvel::ui::IconImage(small);
  ASSERT_EQ(scaled.size(), QSize(16, 16));
  // Both samples keep well away from the middle at x = 8, where scaling from 32 to 16 may mix the
  // two colours.
  EXPECT_EQ(scaled.pixel(2, 8) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(scaled.pixel(13, 8) & 0xFFFFFF, 0x0000FFu);
  EXPECT_TRUE(korvel::ui::IconImage(nullptr).isNull());

  // Header, directory and image bounds are checked before anything is decoded.
  struct Case {
    const char* what;
    std::size_t at;
    BYTE value;
  } damaged[] = {{"not an icon file", 2, 2}, {"no image", 4, 0}, {"image beyond the file", 6 + 14, 0x7F}};
  for (const Case& c : damaged) {
    std::vector<BYTE> bad = ico;
    bad[c.at] = c.value;
    EXPECT_FALSE(korvel::ui::IsSoundIconFile(bad)) << c.what;
    // Every damaged file gets its own name, since icons are shared by name and an earlier entry
    // could otherwise answer for it.
    EXPECT_EQ(korvel::ui::SharedIconFromBytes(std::string("test:bad:") + c.what, bad, 16, 16), nullptr) << c.what;
  }
  // The header takes 6 bytes and one directory entry 16. Any shorter prefix, the empty one
  // included, must be refused without reading past its end.
  for (std::size_t n = 0; n < 22; ++n) {
    EXPECT_FALSE(korvel::ui::IsSoundIconFile(std::span<const BYTE>(ico.data(), n))) << n;
  }
  EXPECT_EQ(korvel::ui::LoadSharedIcon(nullptr, 65000, 16, 16), nullptr);
}

// Draws each item in the colour its item data holds, 20 pixels high.
class SwatchList : public CListBox {
 public:
  // The item data is read as a COLORREF, so whoever adds an item must store a colour there before
  // the list is painted. FromHandle gives access to the DC that the list supplies for the item.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CDC* dc = CDC::FromHandle(item->hDC);
    dc->FillSolidRect(&item->rcItem, static_cast<COLORREF>(item->itemData));
  }
  // The fixed height of 20 is what the painting test counts on when it looks for the boundary
  // between two items.
  void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = 20; }
};

// A top-level window shows the small and the large icon it was given, a push button its icon at the icon's
// size; each call answers the icon it replaced, and a null icon takes it away.
TEST(Icons, AWindowAndAButtonShowTheIconsTheyAreGiven) {
  const std::vector<BYTE> ico = TwoColourIcon();
  HICON large = korvel::ui::SharedIconFromBytes("test:window-icon", ico, 32, 32);
  HICON small = korvel::ui::SharedIconFromBytes("test:window-icon", ico, 16, 16);
  HICON button24 = korvel::ui::SharedIconFromBytes("test:window-icon", ico, 24, 24);
  CWnd window;
  ASSERT_TRUE(window.Create(nullptr, u"window", WS_POPUP, CRect(0, 0, 80, 60), nullptr, 0));
  // The second argument selects the slot, FALSE for the small icon and TRUE for the large one. The
  // slots are independent: setting the large icon answers null although a small one is already
  // there.
  EXPECT_EQ(window.SetIcon(small, FALSE), nullptr);
  EXPECT_EQ(window.SetIcon(large, TRUE), nullptr);
  EXPECT_EQ(window.GetIcon(FALSE), small);
  EXPECT_EQ(window.GetIcon(TRUE), large);
  const QList<QSize> sizes = window.GetWidget()->windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));
  // Taking the large icon away must leave the small one showing, so the window's Qt icon is left
  // with the single size of 16 x 16.
  EXPECT_EQ(window.SetIcon(nullptr, TRUE), large);
  EXPECT_EQ(window.GetWidget()->windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});

  CButton button;
  ASSERT_TRUE(button.Create(u"Wiring", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 60, 30), &window, 100));
  // The cast gives null if the control is not backed by a Qt button, and the ASSERT stops the test
  // before it is used.
  auto* widget = qobject_cast<QAbstractButton*>(button.GetWidget());
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(button.SetIcon(button24), nullptr);
  EXPECT_FALSE(widget->icon().isNull());
  // The widget's icon size has to follow the icon, or Qt would draw the picture at its style's
  // default size.
  EXPECT_EQ(widget->iconSize(), QSize(24, 24));
  EXPECT_EQ(button.SetIcon(nullptr), button24);
  EXPECT_TRUE(widget->icon().isNull());
  window.DestroyWindow();
}

class PaintDialog : public CDialog {
 public:
  // The brush is a member because OnCtlColor hands out its handle and the control is painted after
  // that call has returned; a local brush would be gone by then.
  PaintDialog() : CDialog(IDD_PAINT) { m_yellow.CreateSolidBrush(RGB(255, 255, 0)); }
  SwatchList list;
  // Binding the control to a SwatchList is what routes its drawing to that class's DrawItem and
  // MeasureItem.
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_OWNER_LIST, list); }

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    // Answers a brush for one edit control only and null for everything else. The text colour is
    // set on the DC, whereas the background colour travels through the returned brush.
    if (wnd->GetDlgCtrlID() != IDC_COLORED || kind != CTLCOLOR_EDIT) return nullptr;
    dc->SetTextColor(RGB(255, 0, 0));
    return m_yellow;
  }
  CBrush m_yellow;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintDialog, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(ControlPainting, OwnerDrawnItemsAndParentChosenColours) {
  PaintDialog dlg;
  korvel::uitest::UiScript script;
  // The function runs while DoModal is on the stack, so the controls exist and are bound by then.
  // It has to close the dialog itself, or DoModal would not return.
  script.OnDialog([&dlg](korvel::uitest::Driver& d) {
    dlg.list.AddString(u"green");
    dlg.list.SetItemData(0, RGB(0, 128, 0));
    dlg.list.AddString(u"blue");
    dlg.list.SetItemData(1, RGB(0, 0, 255));
    QWidget* listWidget = d.Control(IDC_OWNER_LIST)->GetWidget();
    QImage shot = listWidget->grab().toImage();
    // Items start inside the frame; sample the middle of each 20-pixel row.
    QPoint first(listWidget->width() / 2, 0);
    // Searches down the middle column for the first green row, so the thickness of the list's
    // frame need not be known. It stays -1 if nothing green was drawn.
    int top = -1;
    for (int y = 0; y < shot.height() && top < 0; ++y)
      if ((shot.pixel(first.x(), y) & 0xFFFFFF) == 0x008000u) top = y;
    ASSERT_GE(top, 0) << "no green item drawn";
    // The first item covers rows top to top + 19, and the next one starts right below it without a
    // gap.
    EXPECT_EQ(shot.pixel(first.x(), top + 19) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(shot.pixel(first.x(), top + 20) & 0xFFFFFF, 0x0000FFu);

    QPalette p = d.Control(IDC_COLORED)->GetWidget()->palette();
    // The answers given in OnCtlColor must arrive in the widget's palette: the brush as Base, the
    // text colour as Text.
    EXPECT_EQ(p.color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(p.color(QPalette::Text), QColor(255, 0, 0));
    d.Click(IDCANCEL);
  });
  dlg.DoModal();
}

// A drawn view: paints a frame and a filled square, remembers clicks, may refuse its creation.
class ChartView : public CWnd {
 public:
  // Set it before Create: OnCreate reads it while the window is being made.
  bool refuse = false;
  std::vector<CPoint> clicks;

 protected:
  // Answering -1 aborts the creation, so Create fails and no handle remains. A width of zero or
  // less is refused as well.
  int OnCreate(LPCREATESTRUCT cs) { return refuse || cs->cx <= 0 ? -1 : 0; }
  void OnPaint() {
    // The background is filled first, because everything after it is drawn on top. The square
    // covers pixels 10 to 29 in both directions, with a black outline and a blue interior.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush brush(RGB(0, 0, 255));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.Rectangle(10, 10, 30, 30);
  }
  void OnLButtonDown(UINT flags, CPoint point) {
    // Records a press only when the flags say that the left button is down, so the translation
    // from Qt has to deliver the button state and not just the position.
    if (flags & MK_LBUTTON) clicks.push_back(point);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChartView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST(ViewWindow, PaintsThroughOnPaintAndHearsTheMouse) {
  ChartView view;
  ASSERT_TRUE(view.Create(nullptr, u"chart", WS_POPUP, CRect(0, 0, 60, 40), nullptr, 0));
  QImage shot = korvel::uitest::Grab(view);
  ASSERT_EQ(shot.size(), QSize(60, 40));
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
  // (10, 10) and (29, 29) are the outline's opposite corners, and (30, 30) is already outside.
  // Grabbed pixels are in QRgb order, hence 0x0000FF for blue.
  EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shot.pixel(29, 29) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shot.pixel(30, 30) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shot.pixel(20, 20) & 0xFFFFFF, 0x0000FFu);

  // The left button is given both as the one that changed and among those held down. sendEvent
  // delivers at once, so the click can be checked without running an event loop.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), QPointF(12, 7), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(view.GetWidget(), &press);
  EXPECT_EQ(view.clicks, std::vector<CPoint>{CPoint(12, 7)});

  ChartView refused;
  // Creation is turned down from inside OnCreate; the caller must see both the false result and an
  // empty handle.
  refused.refuse = true;
  EXPECT_FALSE(refused.Create(nullptr, u"chart", WS_POPUP, CRect(0, 0, 60, 40), nullptr, 0));
  EXPECT_EQ(refused.m_hWnd, nullptr);
}

TEST(WindowGrab, DialogGrabbedToPng) {
  CDialog dlg(IDD_CONTROLS);
  korvel::uitest::UiScript script;
  const korvel::testing::TempFolder temp;
  const std::string path = temp.File("grab.png");
  script.OnDialog([&](korvel::uitest::Driver& d) {
    // The picture has to be taken while the dialog is open, since its window no longer exists once
    // DoModal returns. Only the file outlives it and is examined afterwards.
    ASSERT_TRUE(korvel::uitest::GrabToPng(d.Window(), path));
    d.Click(IDCANCEL);
  });
  dlg.DoModal();
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  // This is the dialog's client area alone, without a title bar or border.
  EXPECT_EQ(image.size(), QSize(333, 193));
}

}  // namespace

namespace {

// A rounded rectangle region: the straight edges are whole, each corner is cut by its quarter ellipse, and
// corners larger than the rectangle are clamped to it.
TEST(RoundRectRegion, CornersFollowTheEllipseAndEdgesStayWhole) {
  // Ellipses 12 wide and 12 high leave a corner radius of 6. Measured from pixel centres, (1, 1)
  // is about 6.4 from the corner's centre at (6, 6) and falls outside, while (3, 3) is about 3.5
  // away and inside.
  CRgn region;
  ASSERT_TRUE(region.CreateRoundRectRgn(0, 0, 100, 60, 12, 12));
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {
      {0, 0, false}, {99, 0, false}, {0, 59, false},   {99, 59, false},  // the four corner pixels
      {1, 1, false}, {6, 0, true},   {0, 6, true},     {93, 0, true},    // the edges just past the corners
      {50, 0, true}, {0, 30, true},  {99, 30, true},   {50, 59, true},   // the middle of each edge
      {3, 3, true},  {96, 56, true}, {100, 30, false}, {50, 60, false},  // inside a corner; past the right and bottom
  };
  for (const Case& c : cases) EXPECT_EQ(region.PtInRegion(c.x, c.y) != FALSE, c.inside) << c.x << "," << c.y;

  CRgn whole;
  // Corners of size zero leave a plain rectangle, whose outermost pixels (0, 0) and (19, 9) belong
  // to the region.
  ASSERT_TRUE(whole.CreateRoundRectRgn(0, 0, 20, 10, 0, 0));
  EXPECT_TRUE(whole.PtInRegion(0, 0));
  EXPECT_TRUE(whole.PtInRegion(19, 9));
  CRgn pill;
  // The corners shrink to 40 x 20, an ellipse around (20, 10) with half axes of 20 and 10. (20, 2)
  // lies inside near its top. For (3, 3) the squared distances add up to about 0.68 + 0.42 = 1.1,
  // more than 1, so it is outside.
  ASSERT_TRUE(pill.CreateRoundRectRgn(0, 0, 40, 20, 400, 400));  // clamped: an ellipse of the rectangle
  EXPECT_FALSE(pill.PtInRegion(0, 0));
  EXPECT_TRUE(pill.PtInRegion(20, 10));
  EXPECT_TRUE(pill.PtInRegion(20, 2));
  EXPECT_FALSE(pill.PtInRegion(3, 3));
}

}  // namespace
