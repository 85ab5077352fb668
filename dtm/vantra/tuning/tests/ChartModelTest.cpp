// The chart's model: mappings, tick steps, layout, curves, auto-scale, and the verification's fill with
// degenerate ranges mapping nothing.
#include <cfloat>
#include <cmath>

#include "TuningTestSupport.h"
#include "dtm/vantra/tuning/ChartModel.h"

namespace tuning_test {
namespace {

using korvel::tuning::CGraph_Chart;
using korvel::tuning::CGraph_GraphExtent;
using korvel::tuning::CGraph_Transformation;
using korvel::tuning::SChartRect;

// The expected pixels follow from 400 columns over 5000 ms, 12.5 ms a column, and 200 rows over 20
// units, 0.1 a row, both offset by the plot's origin of 2. Rows grow downward, so the maximum 10
// lies on row 2 and the minimum -10 on row 202.
TEST(ChartModelTest, MappingsFollowTheExtentWithNearestRounding) {
  CGraph_GraphExtent extent;  // 0 .. 5000 ms, -10 .. 10
  const SChartRect plot{2, 2, 402, 202};
  const CGraph_Transformation mapping(extent, plot);
  struct TimeCase {
    std::uint32_t time;
    int x;
  };
  // Times 6 and 7 stand on either side of a rounding border: 6 / 12.5 = 0.48 stays in column 2,
  // while 7 / 12.5 = 0.56 moves on to column 3.
  for (const TimeCase c : {TimeCase{0, 2}, {5000, 402}, {2500, 202}, {6, 2}, {7, 3}, {1000, 82}}) {
    // Starts outside the plot, so a mapping that returned true without writing a pixel would fail
    // the comparison.
    int x = -1;
    ASSERT_TRUE(mapping.TimeToPixel(c.time, x));
    EXPECT_EQ(x, c.x) << c.time;
  }
  struct ValueCase {
    double value;
    int y;
  };
  // 9.95 is half a row below the maximum and rounds away to row 3; 9.96 is 0.4 of a row below it
  // and stays on row 2.
  for (const ValueCase c : {ValueCase{10, 2}, {-10, 202}, {0, 102}, {9.95, 3}, {9.96, 2}}) {
    int y = -1;
    ASSERT_TRUE(mapping.ValueToPixel(c.value, 1, y));
    EXPECT_EQ(y, c.y) << c.value;
  }
  std::uint32_t time = 0;
  // The way back takes off the origin first: (58 - 2) * 12.5 = 700.
  ASSERT_TRUE(mapping.PixelToTime(58, time));
  EXPECT_EQ(time, 700u);
  double value = 0;
  ASSERT_TRUE(mapping.PixelToValue(52, 1, value));
  EXPECT_DOUBLE_EQ(value, 5.0);
  CGraph_GraphExtent zoomed;
  // Columns 82 and 162 are 80 and 160 into the plot, hence 1000 and 2000 ms; rows 52 and 152 give
  // 5 and -5. Both value axes are converted, the right one from its default range.
  ASSERT_TRUE(mapping.RectToExtent(82, 52, 162, 152, zoomed));
  EXPECT_EQ(zoomed.timeMinimum, 1000u);
  EXPECT_EQ(zoomed.timeMaximum, 2000u);
  EXPECT_DOUBLE_EQ(zoomed.leftMaximum, 5.0);
  EXPECT_DOUBLE_EQ(zoomed.rightMinimum, -5.0);
  EXPECT_EQ(korvel::tuning::Nearest(2.5), 3);
  EXPECT_EQ(korvel::tuning::Nearest(2.49), 2);
}

// Time and value are judged apart: a range or plot side that is unusable for one direction must
// leave the other working. Reversed times need a comparison and not just a difference, as 0 -
// 0xFFFFFFFF wraps to a span of 1 in unsigned arithmetic. DBL_MAX - -DBL_MAX overflows to infinity
// although both bounds are finite.
TEST(ChartModelTest, DegenerateRangesAndRectanglesMapNothing) {
  struct Case {
    const char* name;
    std::uint32_t timeMinimum, timeMaximum;
    double maximum, minimum;
    SChartRect plot;
    bool time, value;
  };
  const Case cases[] = {
      {"flat values", 0, 100, 5, 5, {2, 2, 102, 102}, true, false},
      {"a single time", 7, 7, 10, 0, {2, 2, 102, 102}, false, true},
      {"times reversed", 0xFFFFFFFF, 0, 10, 0, {2, 2, 102, 102}, false, true},
      {"values of an empty set", 0, 100, -INFINITY, INFINITY, {2, 2, 102, 102}, true, false},
      {"bounds too far apart", 0, 100, DBL_MAX, -DBL_MAX, {2, 2, 102, 102}, true, false},
      {"not a number", 0, 100, NAN, 0, {2, 2, 102, 102}, true, false},
      {"no width", 0, 100, 10, 0, {2, 2, 2, 102}, false, true},
      {"no height", 0, 100, 10, 0, {2, 2, 102, 2}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGraph_GraphExtent extent;
    extent.timeMinimum = c.timeMinimum;
    extent.timeMaximum = c.timeMaximum;
    extent.SetRange(1, c.maximum, c.minimum);
    const CGraph_Transformation mapping(extent, c.plot);
    int pixel = 0;
    std::uint32_t time = 0;
    double value = 0;
    EXPECT_EQ(mapping.TimeToPixel(50, pixel), c.time);
    EXPECT_EQ(mapping.PixelToTime(50, time), c.time);
    EXPECT_EQ(mapping.ValueToPixel(1.0, 1, pixel), c.value);
    EXPECT_EQ(mapping.PixelToValue(50, 1, value), c.value);
    CGraph_GraphExtent zoomed;
    // A rectangle needs both directions. Every row above breaks one of them, so the conversion has
    // to fail throughout.
    EXPECT_FALSE(mapping.RectToExtent(10, 10, 50, 50, zoomed) && !(c.time && c.value));
  }
  // A value that is no number never becomes a pixel.
  const CGraph_Transformation plain(CGraph_GraphExtent{}, {0, 0, 100, 100});
  int y = 0;
  EXPECT_FALSE(plain.ValueToPixel(NAN, 1, y));
  // A finite value far above the maximum still maps, to a row above the plot. The exact row is
  // left open, since the true one is far outside the range of an int.
  EXPECT_TRUE(plain.ValueToPixel(1e300, 1, y));
  EXPECT_LT(y, 0);
}

// t1 is the time 56 pixels into the plot for a label 40 wide: 56 * 12.5 = 700 in the first row.
// Its distance from the minimum is rounded up to a multiple of the unit, so 700 gives 1000 and
// 1140 - 1000 = 140 gives 200. The minor step is a fifth of the major one.
TEST(ChartModelTest, TimeStepsFollowTheSpanAndTheLabelWidth) {
  struct Case {
    std::uint32_t minimum, maximum;
    int width, labelWidth;
    std::uint32_t major, minor;
  };
  const Case cases[] = {
      {0, 5000, 400, 40, 1000, 200},   // t1 = 700, unit 500
      {0, 99, 400, 40, 15, 3},         // t1 = 13, unit 5
      {0, 1000, 100, 0, 100, 20},      // t1 at the minimum: one unit
      {1000, 2000, 400, 40, 200, 40},  // t1 = 1140, unit 100
      {0, 2000000, 400, 40, 300000, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    CGraph_Chart chart;
    chart.SetTimeRange(c.maximum, c.minimum, u"ms");
    const auto steps = chart.TimeSteps({0, 0, c.width, 100}, c.labelWidth);
    // Stops here when there is no step, because the lines below dereference the optional.
    ASSERT_TRUE(steps.has_value());
    EXPECT_EQ(steps->major, c.major);
    EXPECT_EQ(steps->minor, c.minor);
  }
  CGraph_Chart flat;
  flat.SetTimeRange(10, 10, u"ms");
  // A span of zero gives no step at all, so a caller has to test the result before using it.
  EXPECT_FALSE(flat.TimeSteps({0, 0, 400, 100}, 40).has_value());
  struct Unit {
    std::uint32_t span, unit;
  };
  // The pairs sit at the borders where the unit changes: a tenth of the span's decade, times five
  // once the leading digit reaches 5. So 499 gives 10 and 500 gives 50.
  for (const Unit u : {Unit{99, 5},
                       {100, 10},
                       {499, 10},
                       {500, 50},
                       {4999, 100},
                       {5000, 500},
                       {10000, 1000},
                       {99999, 5000},
                       {100000, 10000},
                       {999999, 50000},
                       {1000000, 100000}})
    EXPECT_EQ(korvel::tuning::TimeRoundingUnit(u.span), u.unit) << u.span;
}

// The height is evened by moving the bottom edge, never the title's top edge: with a title 171 -
// 20 = 151 is odd too, and the bottom again becomes 172. In a 3 x 3 window the right edge would be
// 1, left of the plot's start, and is held at 2, which leaves an empty plot.
TEST(ChartModelTest, LayoutLeavesRoomForTitleAndLegendAndKeepsAnEvenPlotHeight) {
  struct Case {
    bool legend, title;
    int width, height;
    SChartRect plot;
  };
  const Case cases[] = {
      {false, false, 300, 200, {2, 2, 298, 198}},
      {true, false, 300, 200, {2, 2, 298, 172}},  // 171 - 2 is odd: one pixel lower
      {true, true, 300, 200, {2, 20, 298, 172}},
      {false, false, 3, 3, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    CGraph_Chart chart;
    chart.ShowLegend(c.legend);
    chart.SetTitleSpace(c.title);
    const auto layout = chart.Layout(c.width, c.height);
    EXPECT_EQ(layout.plot, c.plot);
    EXPECT_EQ(layout.legend, (SChartRect{c.plot.left, c.plot.bottom, c.plot.right, c.height}));
    // The left edge is not clamped: a window 300 wide puts it at -100.
    EXPECT_EQ(layout.readout, (SChartRect{c.width - 400, 0, c.plot.right, c.plot.top}));
  }
}

TEST(ChartModelTest, CurvesAreMadeByIdentifierAndAutoScaleCoversTheirValues) {
  CGraph_Chart chart;
  chart.AddPoint(0, 1, u"first", {0, 1.0});
  chart.AddPoint(1, 1, u"second", {0, 2.0});
  chart.AddPoint(0, 1, u"first", {10, 3.0});
  chart.SetCurveColour(1, 0x0000FF);
  // No curve has identifier 7; setting its colour must not create one, which the count of two
  // below confirms.
  chart.SetCurveColour(7, 0x00FF00);
  ASSERT_EQ(chart.Curves().size(), 2u);
  EXPECT_EQ(chart.CurveIds(), (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(chart.Curves()[1]->colour, 0x0000FFu);
  EXPECT_EQ(chart.Curves()[0]->colour, 0xFFFFFFu);
  EXPECT_EQ(chart.Curves()[0]->firstPoint.value, 1.0);
  EXPECT_EQ(chart.Curves()[0]->lastPoint.value, 3.0);
  struct Case {
    const char* name;
    std::vector<double> values;
    double maximum, minimum;
  };
  // Without a spread the range would be flat and map nothing, so it is opened by 100 to both
  // sides: 5 becomes -95 .. 105. Values that differ are taken as they are, without a margin.
  const Case cases[] = {
      {"no curve", {}, 100, -100},
      {"all equal", {5, 5, 5}, 105, -95},
      {"spread", {-3, 7, 2}, 7, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGraph_Chart scaled;
    scaled.Configure(false, true, 1000, 0, 1, 0);
    std::uint32_t time = 0;
    for (const double v : c.values) scaled.AddPoint(3, 1, u"c", {time += 10, v});
    scaled.AutoScale();
    EXPECT_EQ(scaled.Extent().leftMaximum, c.maximum);
    EXPECT_EQ(scaled.Extent().leftMinimum, c.minimum);
    EXPECT_EQ(scaled.Extent().rightMaximum, 100);
  }
  chart.Clear();
  EXPECT_TRUE(chart.Curves().empty());
  EXPECT_TRUE(chart.CurveIds().empty());
}

class ChartFillTest : public TuningTest {};

TEST_F(ChartFillTest, AVerificationFillsTheChartWithBothChannels) {
  controller->ScriptQuery(0x0213, 0x0C00);
  ASSERT_TRUE(manager->BuildStepList(1));
  auto* verification = manager->GetSteps()[0]->GetVerification();
  ASSERT_NE(verification, nullptr);
  controller->SetRecording({0, 100, 200, 200}, {10, 20, 30, 40}, 0.001, 4, 4, 0, {0x3020, 2}, {0x3000, 0});
  ASSERT_TRUE(verification->ReadRecording());
  CGraph_Chart chart;
  // A curve left from earlier use, which drawing has to remove: identifier 9 is absent from the
  // list checked below.
  chart.AddPoint(9, 2, u"old", {0, 1});
  verification->DrawChart(chart);
  ASSERT_EQ(chart.CurveIds(), (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(chart.Curves()[0]->points.size(), 4u);
  EXPECT_EQ(chart.Curves()[0]->name, u"Current demand");
  EXPECT_EQ(chart.Curves()[0]->colour, 0x00FF0000u);
  EXPECT_EQ(chart.Curves()[1]->colour, 0x000000FFu);
  EXPECT_FALSE(chart.Curves()[0]->steps);
  EXPECT_TRUE(chart.IsMinorTicksOnly());
  EXPECT_TRUE(chart.IsLegendShown());
  EXPECT_EQ(chart.GetCursorMode(), 1);
  EXPECT_EQ(chart.Extent().timeMinimum, 0u);
  // Four samples span three intervals, so the time axis ends at 3.
  EXPECT_EQ(chart.Extent().timeMaximum, 3u);
  // The samples of both channels together run from 0 to 200; the axis extends 50 beyond either
  // end.
  EXPECT_DOUBLE_EQ(chart.Extent().leftMaximum, 250.0);
  EXPECT_DOUBLE_EQ(chart.Extent().leftMinimum, -50.0);
  EXPECT_TRUE(chart.Extent().leftShown);
  EXPECT_FALSE(chart.Extent().rightShown);
  // A recording refused (or empty) leaves no curves and ranges that map nothing.
  controller->SetRecording({}, {}, 0.001, 4, 5, 0, {0x3020, 2}, {0x3000, 0});
  EXPECT_FALSE(verification->ReadRecording());
  // Drawn into the chart that still holds the two curves of the good recording, so these must go
  // even though nothing replaces them.
  verification->DrawChart(chart);
  // A 300 x 200 window leaves a plot with rows and columns, so a refusal to map comes from the
  // ranges and not from the rectangle.
  const CGraph_Transformation mapping(chart.Extent(), chart.Layout(300, 200).plot);
  EXPECT_FALSE(mapping.CanMapTime());
  EXPECT_FALSE(mapping.CanMapValue(1));
  EXPECT_TRUE(chart.Curves().empty());
}

}  // namespace
}  // namespace tuning_test
