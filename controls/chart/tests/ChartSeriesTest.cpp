// Series: their points and extremes, the automatic scales and their rounding, values between points, the
// visible range, sample-and-hold corners and several units on one grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ChartFixture.h"

namespace korvel::chart::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SeriesPoints, TheArrayGrowsToTheCountKeepsItsCapacityAndSortsByTime) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.chart.AddSeries();
  EXPECT_EQ(s->GetCapacity(), 1000u);
  EXPECT_EQ(s->GetPointCount(), 0u);
  double lo = 0, hi = 0;
  EXPECT_FALSE(s->GetXExtremes(lo, hi));
  std::vector<double> t = Times(1500, 0.5), v = Ramp(1500, -3, 12);
  std::reverse(t.begin(), t.end());  // given backwards: sorted by time again
  ASSERT_TRUE(s->SetPoints(t.data(), v.data(), 1500));
  EXPECT_EQ(s->GetCapacity(), 1500u);
  EXPECT_EQ(s->GetPointCount(), 1500u);
  EXPECT_EQ(s->GetPoints()[0].X, 0);
  EXPECT_EQ(s->GetPoints()[0].Y, 12);
  EXPECT_EQ(s->GetPoints()[1499].X, 749.5);
  ASSERT_TRUE(s->GetXExtremes(lo, hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 749.5);
  ASSERT_TRUE(s->GetYExtremes(lo, hi));
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 12);
  const double x[] = {3, kNaN, 1, 2}, y[] = {30, 5, kNaN, 20};
  ASSERT_TRUE(s->SetPoints(x, y, 4));
  EXPECT_EQ(s->GetCapacity(), 1500u);
  EXPECT_EQ(s->GetPointCount(), 4u);
  // A sample without a time sorts last; extremes leave what is not a number out.
  EXPECT_TRUE(std::isnan(s->GetPoints()[3].X));
  EXPECT_EQ(s->GetPoints()[0].X, 1);
  ASSERT_TRUE(s->GetXExtremes(lo, hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  ASSERT_TRUE(s->GetYExtremes(lo, hi));
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 30);
  s->SetVisible(false);
  EXPECT_FALSE(s->GetYExtremes(lo, hi));
  s->SetVisible(true);
  ASSERT_TRUE(s->SetPoints(x, y, 0));
  EXPECT_EQ(s->GetPointCount(), 0u);
  EXPECT_FALSE(s->GetYExtremes(lo, hi));
}

// A series whose array cannot grow past its first 1000 points.
class StarvedSerie : public CChartFixDivLineSerie {
 public:
  using CChartFixDivLineSerie::CChartFixDivLineSerie;

 protected:
  std::unique_ptr<SChartXYPoint[]> AllocatePoints(std::uint32_t count) override {
    return count > 1000 ? nullptr : CChartFixDivLineSerie::AllocatePoints(count);
  }
};

TEST(SeriesPoints, AnArrayThatCannotGrowKeepsThePreviousPointsAndAnswersFalse) {
  ChartFixture f;
  StarvedSerie s(&f.chart);
  const std::vector<double> t = Times(1500, 1), v = Ramp(1500, 0, 1);
  ASSERT_TRUE(s.SetPoints(t.data(), v.data(), 800));
  EXPECT_FALSE(s.SetPoints(t.data(), v.data(), 1500));
  std::vector<SChartXYPoint> points(1500);
  EXPECT_FALSE(s.SetPoints(points.data(), 1500));
  EXPECT_EQ(s.GetPointCount(), 800u);
  EXPECT_EQ(s.GetCapacity(), 1000u);
  EXPECT_EQ(s.GetPoints()[799].X, 799);
  double lo = 0, hi = 0;
  ASSERT_TRUE(s.GetXExtremes(lo, hi));
  EXPECT_EQ(hi, 799);
}

// The automatic scales on the recorder's axes: the time window spans the points; the value window reaches
// from the lowest value to 5 % of the range above the highest, both rounded to two significant digits.
TEST(AutoScale, ValueAndTimeWindowsFollowThePointsRounded) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int decimals;
    double perDivision, offset, timePerDivision, timeOrigin;
  } cases[] = {
      {"0 to 100 on 8 divisions: 13.125 up to 14, -52.5 down to -53", Ramp(11, 0, 100), 0, 14, -53, 1, 0},
      {"a constant gets the smallest step", std::vector<double>(11, 5.0), 0, 1, -5, 1, 0},
      {"the smallest step of two decimals", std::vector<double>(11, 5.0), 2, 0.01, -5, 1, 0},
      {"one sample, one time: the time step stays 0", {7.0}, 0, 1, -7, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartFixture f;
    CChartFixDivLineSerie* s = f.chart.AddSeries();
    s->ValueScale().decimals = c.decimals;
    const std::vector<double> t = Times(c.values.size(), 1);
    ASSERT_TRUE(s->SetPoints(t.data(), c.values.data(), static_cast<std::uint32_t>(t.size())));
    EXPECT_DOUBLE_EQ(s->ValueScale().perDivision, c.perDivision);
    EXPECT_DOUBLE_EQ(s->ValueScale().origin, c.offset);
    EXPECT_DOUBLE_EQ(s->TimeScale().perDivision, c.timePerDivision);
    EXPECT_DOUBLE_EQ(s->TimeScale().origin, c.timeOrigin);
  }
}

TEST(AutoScale, RoundingKeepsTwoDigitsNoFinerThanTheDecimalsAndLeavesAStepOf0OrNotFiniteAlone) {
  struct Case {
    double perDivision, origin;
    int decimals;
    double roundedStep, roundedOrigin;
  } cases[] = {
      {13.125, -52.5, 0, 14, -53},
      {0.0123, -0.0456, 5, 0.013, -0.046},
      {0.0123, -0.0456, 1, 0.0123, -0.0456},  // finer than a tenth: below one step, kept
      {2500, 12345, 0, 2500, 12300},
      {0, -52.5, 0, 0, -52.5},  // a step of 0 has no exponent: unchanged, and no hang
      {kInf, 3.5, 0, kInf, 3.5},
      {-kInf, 3.5, 2, -kInf, 3.5},
  };
  for (const Case& c : cases) {
    double step = c.perDivision, origin = c.origin;
    CChartFixDivLineSerie::RoundScale(step, origin, c.decimals);
    EXPECT_DOUBLE_EQ(step, c.roundedStep) << c.perDivision;
    EXPECT_DOUBLE_EQ(origin, c.roundedOrigin) << c.perDivision;
  }
  double step = kNaN, origin = 1.25;
  CChartFixDivLineSerie::RoundScale(step, origin, 0);
  EXPECT_TRUE(std::isnan(step));
  EXPECT_EQ(origin, 1.25);
}

TEST(SeriesValues, ValueAtInterpolatesOrHoldsBetweenPointsAndIsZeroOutside) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.chart.AddSeries();
  const double t[] = {0, 1, 2}, v[] = {1, 2, 0};
  ASSERT_TRUE(s->SetPoints(t, v, 3));
  struct Case {
    double t;
    bool hold;
    bool found;
    double value;
  } cases[] = {
      {0, false, true, 1}, {0.5, false, true, 1.5}, {1.5, false, true, 1}, {2, false, true, 0}, {-1, false, true, 0},
      {7, false, true, 0}, {0.5, true, true, 1},    {1.5, true, true, 2},  {1, true, true, 1},  {kNaN, false, false, 0},
  };
  for (const Case& c : cases) {
    s->SetSampleAndHold(c.hold);
    double value = -99;
    EXPECT_EQ(s->ValueAt(c.t, value), c.found) << c.t;
    if (c.found) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.t << (c.hold ? " held" : "");
    }
  }
  // At the last point's time the answer is 0, whatever the last value; at the first, the first value.
  const double ends[] = {4, 5, 6};
  ASSERT_TRUE(s->SetPoints(t, ends, 3));
  for (bool hold : {false, true}) {
    s->SetSampleAndHold(hold);
    double value = -99;
    ASSERT_TRUE(s->ValueAt(2, value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(s->ValueAt(0, value));
    EXPECT_EQ(value, 4);
  }
  // Two points at one time: the first one's value, not 0 / 0.
  const double same[] = {1, 1, 2}, values[] = {3, 4, 0};
  ASSERT_TRUE(s->SetPoints(same, values, 3));
  s->SetSampleAndHold(false);
  double at = 0;
  ASSERT_TRUE(s->ValueAt(1, at));
  EXPECT_EQ(at, 3);
  s->SetVisible(false);
  double value = 0;
  EXPECT_FALSE(s->ValueAt(0.5, value));
  CChartFixDivLineSerie empty(&f.chart);
  EXPECT_FALSE(empty.ValueAt(0.5, value));
}

TEST(SeriesValues, TheVisibleRangeIsFoundByBinarySearchAndReachesPastBothWindowEdges) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.chart.AddSeries();
  const std::vector<double> t = Times(100, 1), v = Ramp(100, 0, 1);
  ASSERT_TRUE(s->SetPoints(t.data(), v.data(), 100));
  s->TimeScale().automatic = false;
  struct Case {
    const char* what;
    double origin, perDivision;
  } cases[] = {
      {"cut inside the data at both ends", 20.5, 1},
      {"window edges on samples", 20, 1},
      {"wholly before the data", -50, 1},
      {"wholly after it", 200, 1},
      {"around all of it", -10, 100},
      {"a short window", 50.25, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s->TimeScale().origin = c.origin;
    s->TimeScale().perDivision = c.perDivision;
    const double low = c.origin, high = c.origin + 10 * c.perDivision;
    std::uint32_t first = 0, last = 0;
    ASSERT_TRUE(s->GetVisibleRange(first, last));
    if (first > 0) --first;
    if (last < 99) ++last;
    // Widened by a point, the range reaches the samples at or past both edges, and at most one more.
    const double lowSample = std::clamp(std::floor(low), 0.0, 99.0),
                 highSample = std::clamp(std::ceil(high), 0.0, 99.0);
    EXPECT_LE(first, lowSample);
    EXPECT_GE(first + 1.0, lowSample);
    EXPECT_GE(last, highSample);
    EXPECT_LE(last, highSample + 2);
  }
  // A reversed window gives what the search gives, within the data.
  s->TimeScale().perDivision = -1;
  std::uint32_t first = 0, last = 0;
  ASSERT_TRUE(s->GetVisibleRange(first, last));
  EXPECT_LE(first, last);
  EXPECT_LT(last, 100u);
  s->SetOrdering(0);
  ASSERT_TRUE(s->GetVisibleRange(first, last));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 99u);
}

TEST(SeriesDrawing, SampleAndHoldStepsThroughTheFiveCorners) {
  ChartFixture f;
  CChartFixDivLineSerie* s = f.chart.AddSeries();
  s->SetName(u"held");
  const double t[] = {0, 1, 2}, v[] = {1, 2, 0};
  ASSERT_TRUE(s->SetPoints(t, v, 3));
  s->SetSampleAndHold(true);
  f.chart.Redraw();
  const auto at = [&](double time, double value) { return POINT(s->ValueToPixel(time, value)); };
  const POINT corners[] = {at(0, 1), at(1, 1), at(1, 2), at(2, 2), at(2, 0)};
  Canvas canvas;
  CDC& dc = canvas.dc;
  dc.IntersectClipRect(&s->GetDrawingRect());
  CPen pen(PS_SOLID, 1, s->GetColour());
  dc.SelectObject(&pen);
  dc.Polyline(corners, 5);
  dc.SelectStockObject(BLACK_PEN);
  const QImage held = DrawAlone(f.chart, *s);
  EXPECT_EQ(DifferentPixels(held, canvas.Image()), 0);
  EXPECT_FALSE(InkOf(held, held.rect(), s->GetColour()).isEmpty());
}

// Two channels of different units on one grid: each maps its own window; zooming takes the same share of
// both windows.
TEST(SeriesScales, TwoUnitsShareOneGridAndZoomByTheSameFractions) {
  ChartFixture f;
  CChartFixDivLineSerie* volts = f.chart.AddSeries();
  CChartFixDivLineSerie* amps = f.chart.AddSeries();
  for (auto [series, perDivision] : {std::pair{volts, 1.0}, std::pair{amps, 100.0}}) {
    series->ValueScale() = SChartScaleGroup{false, perDivision, -4 * perDivision, u"", 0};
    series->TimeScale() = SChartScaleGroup{false, 1, 0, u"s", 0};
  }
  volts->ValueScale().unit = u"V";
  amps->ValueScale().unit = u"mA";
  f.chart.Redraw();
  EXPECT_EQ(volts->ValueToPixel(3, 2).y, amps->ValueToPixel(3, 200).y);
  EXPECT_EQ(volts->ValueToPixel(3, 2), CPoint(f.bottom->ValueToPixel(3), f.left->ValueToPixel(2)));
  f.left->SetZoomRange(2, 6);  // the middle half of the axis
  double low = 0, high = 0;
  ASSERT_TRUE(volts->GetValueWindow(low, high));
  EXPECT_DOUBLE_EQ(low, 2);
  EXPECT_DOUBLE_EQ(high, 6);
  ASSERT_TRUE(amps->GetValueWindow(low, high));
  EXPECT_DOUBLE_EQ(low, 200);
  EXPECT_DOUBLE_EQ(high, 600);
  EXPECT_EQ(volts->ValueToPixel(0, 5).y, amps->ValueToPixel(0, 500).y);
  f.left->UndoZoom();
  EXPECT_DOUBLE_EQ(amps->ValueScale().perDivision, 100);
  EXPECT_DOUBLE_EQ(amps->ValueScale().origin, -400);
  EXPECT_FALSE(amps->HasSavedScale(false));
}

}  // namespace
}  // namespace korvel::chart::test
