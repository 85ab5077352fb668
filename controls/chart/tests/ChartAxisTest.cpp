// Axes: value and pixel conversions (empty ranges and values that are not numbers included), the division
// centre, ticks and steps, the bands the recorder's axes take, the grid they draw, and scrolling.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "ChartFixture.h"

namespace korvel::chart::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr COLORREF kWhiteColour = RGB(255, 255, 255);

// A fixed-division axis of its own, laid along a plotting rectangle from (100, 50) to (600, 450).
std::unique_ptr<CChartFixDivAxis> AxisAlong(bool horizontal, int divisions, bool reversed) {
  auto axis = std::make_unique<CChartFixDivAxis>();
  axis->SetDivisions(divisions);
  axis->ResetDivisions();
  axis->SetHorizontal(horizontal);
  axis->SetReversed(reversed);
  axis->SetAxisSize(CRect(100, 50, 600, 450), CRect(90, 40, 610, 460));
  return axis;
}

TEST(AxisConversions, ValuesToPixelsAndBackAlongEachKindOfAxis) {
  struct Case {
    const char* what;
    bool horizontal;
    int divisions;
    bool reversed;
    double value;
    int pixel;
  } cases[] = {
      {"10 divisions on 500 pixels: every 50", true, 10, false, 0, 100},
      {"", true, 10, false, 1, 150},
      {"", true, 10, false, 7, 450},
      {"", true, 10, false, 10, 600},
      {"8 divisions on 400 pixels: 0 at the bottom", false, 8, false, 0, 450},
      {"4 at 200 above the bottom", false, 8, false, 4, 250},
      {"8 at the top", false, 8, false, 8, 50},
      {"reversed horizontal: the minimum at the right", true, 10, true, 0, 600},
      {"", true, 10, true, 10, 100},
      {"reversed vertical: the minimum at the top", false, 8, true, 0, 50},
      {"", false, 8, true, 2, 150},
      {"an empty range: the middle", true, 0, false, 123, 350},
      {"", false, 0, false, -5, 250},
      {"not a number: the middle", true, 10, false, kNaN, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto axis = AxisAlong(c.horizontal, c.divisions, c.reversed);
    EXPECT_EQ(axis->ValueToPixel(c.value), c.pixel) << c.value;
    EXPECT_EQ(axis->GetTickPixel(c.value), c.pixel) << c.value;
    if (c.divisions > 0 && !std::isnan(c.value)) {
      EXPECT_DOUBLE_EQ(axis->PixelToValue(c.pixel), c.value);
    }
  }
  EXPECT_EQ(AxisAlong(true, 0, false)->PixelToValue(417), 0);
  // Infinities and values millions of pixels away are clamped, on their side.
  const auto axis = AxisAlong(true, 10, false);
  for (double far : {kInf, 1e300, 4e7}) {
    EXPECT_GT(axis->ValueToPixel(far), 600);
    EXPECT_LT(axis->ValueToPixel(-far), 100);
    EXPECT_LT(axis->ValueToPixel(far), INT_MAX / 2);
    EXPECT_GT(axis->ValueToPixel(-far), INT_MIN / 2);
  }
}

TEST(AxisConversions, TheDivisionCentreIsNudgedIntoTheNextDivision) {
  const auto axis = AxisAlong(true, 10, false);
  struct Case {
    double value, centre;
  } cases[] = {{2.99999999995, 3.5}, {2.0, 2.5}, {2.6, 2.5}, {-0.5, 0.5}, {9.999, 9.5}};
  for (const Case& c : cases) EXPECT_EQ(axis->GetDivisionCentrePixel(c.value), axis->ValueToPixel(c.centre)) << c.value;
  axis->SetDiscrete(true);
  EXPECT_EQ(axis->PlaceValue(2.0), axis->ValueToPixel(2.5));
  EXPECT_EQ(axis->GetFirstTickValue(), -1);  // a step earlier
}

TEST(AxisTicks, FirstTicksAndStepsForFixedAndAutomaticTicks) {
  struct Case {
    bool horizontal;
    double minimum, maximum;
    double step, first;
  } cases[] = {
      {false, -12, 40, 5, -10}, {true, 1234, 5000, 500, 1500}, {true, -1250, 0, 500, -1000}, {false, 10, 20, 5, 10},
      {false, 7, 7, 0, 7},      {false, -15, 3, 5, -15},       {true, 0.25, 9000, 500, 500},
  };
  for (const Case& c : cases) {
    CChartFixDivAxis axis;
    axis.SetHorizontal(c.horizontal);
    axis.SetMinMax(c.minimum, c.maximum);
    axis.SetAutomaticTicks(true);
    axis.RefreshTickStep();
    axis.RefreshFirstTick();
    EXPECT_EQ(axis.GetTickStep(), c.step) << c.minimum;
    EXPECT_EQ(axis.GetFirstTick(), c.first) << c.minimum;
  }
  // The recorder's axes: 0 to n by 1, fixed, no decimals; n + 1 ticks with both ends.
  const auto axis = AxisAlong(true, 10, false);
  axis->RefreshTickStep();
  axis->RefreshFirstTick();
  EXPECT_EQ(axis->GetTickStep(), 1);
  EXPECT_EQ(axis->GetTickDecimals(), 0);
  double value = axis->GetFirstTickValue(), next = 0;
  int ticks = 1;
  while (axis->GetNextTickValue(value, next)) value = next, ++ticks;
  EXPECT_EQ(ticks, 11);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(axis->GetTickLabel(3), u"3");
  EXPECT_FALSE(axis->IsTickLabelVisible(3));
}

// A 519 x 421 chart without series: its plotting rectangle is 500 x 400 pixels from (13, 12).
TEST(AxisDrawing, TenDivisionsOn500PixelsTickEvery50PixelsUnderElevenDashedGridLines) {
  ChartFixture f(519, 421);
  const CRect plot = f.chart.GetPlottingRect();
  ASSERT_EQ(plot, CRect(13, 12, 513, 412));
  const QImage& picture = f.Picture();
  const COLORREF grey = RGB(128, 128, 128), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  std::vector<int> ticks;
  for (int k = 0; k <= 10; ++k) ticks.push_back(plot.left + 50 * k);
  EXPECT_EQ(f.bottom->GetGrid()->GetTicks(), ticks);
  for (int k = 0; k <= 10; ++k) {
    const int x = plot.left + 50 * k;
    // The mark below the axis line, one to three pixels under the rectangle, and no label beneath it.
    EXPECT_EQ(At(picture, x, plot.bottom + 3), black) << k;
    if (k < 10) {
      EXPECT_EQ(At(picture, x + 25, plot.bottom + 3), white) << k;
    }
    EXPECT_EQ(At(picture, x, plot.bottom + 5), white) << k;
    if (k == 0 || k == 10) {
      EXPECT_EQ(At(picture, x, plot.bottom - 2), black) << k;  // the outermost lines are the border
      continue;
    }
    // Dashes of 3 pixels every 6, from the bottom up, clipped to the rectangle.
    for (int y = plot.bottom - 1; y > plot.top; --y) {
      if ((plot.bottom - y) % 50 == 0) continue;  // where the value grid crosses
      const bool dash = (plot.bottom - y) % 6 < 3;
      EXPECT_EQ(At(picture, x, y), dash ? grey : white) << k << " at y " << y;
    }
    EXPECT_EQ(At(picture, x + 1, plot.bottom - 1), white);
  }
  // The vertical axis: 8 divisions of 50 pixels, horizontal dashes from the left.
  for (int k = 1; k < 8; ++k) {
    const int y = plot.bottom - 50 * k;
    EXPECT_EQ(At(picture, plot.left + 1, y), grey) << k;
    EXPECT_EQ(At(picture, plot.left + 4, y), white) << k;
    EXPECT_EQ(At(picture, plot.left - 3, y), black) << k;  // its mark left of the axis line
  }
}

// An axis that shows its tick labels, as the base axis does.
class LabelledAxis : public CChartFixDivAxis {
 public:
  bool IsTickLabelVisible(double value) const override { return CChartAxis::IsTickLabelVisible(value); }
};

TEST(AxisDrawing, LabelsBelowTheChartStandUnderEveryFourthTickFromTheFirst) {
  ChartFixture f(519, 421, false);
  auto owned = std::make_unique<LabelledAxis>();
  LabelledAxis* axis = owned.get();
  axis->SetDivisions(10);
  axis->ResetDivisions();
  axis->SetChart(&f.chart);
  axis->SetHorizontal(true);
  f.chart.SetAxis(CChartCtrl::kBottomAxis, std::move(owned));
  f.chart.Redraw();
  const CRect plot = f.chart.GetPlottingRect();
  const QImage& picture = f.Picture();
  EXPECT_LT(plot.bottom, 421 - 3 - 6 - 8);  // the band makes room for the labels
  for (int k = 0; k <= 10; ++k) {
    // Under the tick mark, 5 pixels into the band: the label's ink or nothing.
    const int x = axis->ValueToPixel(k);
    const QRect label = InkOtherThan(picture, QRect(x - 8, plot.bottom + 5, 17, 14), kWhiteColour);
    EXPECT_EQ(!label.isEmpty(), k % 4 == 0) << k;
  }
}

TEST(AxisLayout, TheRecordersAxesTakeBandsOf6BelowAnd10ToTheLeftAndACaptionWidensThem) {
  ChartFixture f;
  const CRect plot = f.chart.GetPlottingRect();
  EXPECT_EQ(f.bottom->GetBandSize(), 6);
  EXPECT_EQ(f.left->GetBandSize(), 10);
  EXPECT_EQ(plot.left, 3 + 10);
  EXPECT_EQ(plot.right, ChartFixture::kWidth - 3 - 3);
  EXPECT_EQ(plot.bottom, ChartFixture::kHeight - 3 - 6);
  EXPECT_EQ(plot.top, 3 + 6 + 3);
  // A caption adds its text's height (horizontal) or its rotated width (vertical) and 4 pixels.
  f.bottom->GetLabel()->SetText(u"Time");
  f.left->GetLabel()->SetText(u"Speed");
  f.chart.Redraw();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont caption;
  caption.CreatePointFont(100, u"MS Shell 2 Dlg");
  dc.SelectObject(&caption);
  const int height = dc.GetTextExtent(u"Time").cy;
  EXPECT_EQ(f.bottom->GetBandSize(), 6 + height + 4);
  EXPECT_EQ(f.left->GetBandSize(), 10 + dc.GetTextExtent(u"Speed").cy + 4);
  // The upright caption is centred under the plotting area; the vertical one is written upwards.
  const CRect newPlot = f.chart.GetPlottingRect();
  const QRect below =
      InkOtherThan(f.Picture(), QRect(newPlot.left, newPlot.bottom + 4, newPlot.Width(), height), RGB(255, 255, 255));
  ASSERT_FALSE(below.isEmpty());
  EXPECT_NEAR(below.center().x(), (newPlot.left + newPlot.right) / 2, 3);
  const QRect beside =
      InkOtherThan(f.Picture(), QRect(4, newPlot.top, newPlot.left - 6, newPlot.Height()), RGB(255, 255, 255));
  ASSERT_FALSE(beside.isEmpty());
  EXPECT_GT(beside.height(), beside.width());
}

// The hidden scroll bar of the time axis over a series of 100 s shown 10 s at a time: 100 steps of a tenth of
// the screen, a page of 10.
TEST(AxisScrolling, ScrollCodesAtTheRangeEndsMoveTheWindowBySteps) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.AddSeries(u"speed", Times(101, 1), Ramp(101, 0, 1));
  s->TimeScale() = SChartScaleGroup{false, 1, 0, u"s", 0};
  CChartScrollBar* bar = f.bottom->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
  f.bottom->RefreshScrollBar();
  int low = -1, high = -1;
  bar->GetScrollRange(&low, &high);
  EXPECT_EQ(low, 0);
  ASSERT_EQ(high, 99);
  struct Case {
    const char* what;
    UINT code;
    int at, track;
    double divisions;  // how far the time window moves
  } cases[] = {
      {"page down short of the end: bounded by the range end only", SB_PAGEDOWN, high - 12, 0, 10},
      {"line down at the last full page: no step", SB_LINEDOWN, high - 9, 0, 0},
      {"line down before it", SB_LINEDOWN, 50, 0, 1},
      {"line up at the start: no step", SB_LINEUP, 0, 0, 0},
      {"page up near the start: to the start", SB_PAGEUP, 4, 0, -4},
      {"thumb track", SB_THUMBTRACK, 20, 30, 10},
      {"top", SB_TOP, 40, 0, -40},
      {"end of scrolling: nothing", SB_ENDSCROLL, 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.chart.UndoZoom();
    bar->SetScrollPos(c.at);
    ASSERT_EQ(bar->GetScrollPos(), c.at);
    f.bottom->HandleScroll(c.code, c.track);
    EXPECT_DOUBLE_EQ(s->TimeScale().origin, c.divisions);
    EXPECT_DOUBLE_EQ(s->TimeScale().perDivision, 1);
  }
  // The chart passes its scroll messages to the axis whose bar sent them, then redraws.
  f.chart.UndoZoom();
  bar->SetScrollPos(10);
  const int redraws = f.chart.GetRedrawCount();
  f.chart.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(bar->GetSafeHwnd()));
  EXPECT_DOUBLE_EQ(s->TimeScale().origin, 1);
  EXPECT_GT(f.chart.GetRedrawCount(), redraws);
}

}  // namespace
}  // namespace korvel::chart::test
