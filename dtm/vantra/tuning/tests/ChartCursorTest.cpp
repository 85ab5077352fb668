// The chart's cursor and zoom without a window: the outward rounding of the value axes, a curve's value at a
// pixel column, the cursor modes, the readout and tooltip texts, the band with its history, and the double
// click that attaches the cursor to the nearer curve.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "dtm/vantra/tuning/ChartModel.h"

namespace {

using korvel::tuning::CGraph_Chart;
using korvel::tuning::CGraph_Curve;
using korvel::tuning::CGraph_GraphExtent;
using korvel::tuning::SChartRect;
using korvel::tuning::SCursorMarker;

TEST(ChartCursorTest, RoundingWidensTheAxisToWholeStepsOfItsDecade) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double minimum, maximum;
    double roundedMinimum, roundedMaximum;
    bool rounded;
    int exponent;
  };
  for (const Case c : {Case{0.37, 4873.2, 0, 4900, true, 2},
                       {1, 6, 1, 6, true, -1},
                       {0, 5000, 0, 5000, true, 2},
                       {-123.4, 56.7, -130, 60, true, 1},
                       {5, 5, 5, 5, true, -1},
                       {2.25, 2.75, 2.2, 2.8, true, -1},
                       // The float range's ends are no bounds to round; the span beyond it gives step 0.1.
                       {-FLT_MAX, 10.04, -FLT_MAX, 10.1, true, -1},
                       {1, kInf, 1, kInf, false, 0},
                       {std::nan(""), 3, std::nan(""), 3, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.minimum << " .. " << c.maximum);
    for (const int axis : {1, 2}) {
      CGraph_GraphExtent extent;
      extent.SetRange(axis, c.maximum, c.minimum);
      extent.RoundAxis(axis);
      // Equal, both not a number, or within the error of the decade steps.
      const auto same = [](double a, double b) {
        return a == b || (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
      };
      EXPECT_PRED2(same, extent.Minimum(axis), c.roundedMinimum);
      EXPECT_PRED2(same, extent.Maximum(axis), c.roundedMaximum);
      EXPECT_EQ(axis == 1 ? extent.leftRounded : extent.rightRounded, c.rounded);
      EXPECT_EQ(axis == 1 ? extent.leftExponent : extent.rightExponent, c.exponent);
      // The other axis keeps its range.
      EXPECT_EQ(extent.Maximum(3 - axis), 10.0);
    }
  }
  // Another axis number does nothing; only the shown axes are rounded.
  CGraph_GraphExtent extent;
  extent.SetRange(1, 4873.2, 0.37);
  extent.SetRange(2, 4873.2, 0.37);
  extent.RoundAxis(3);
  EXPECT_FALSE(extent.leftRounded || extent.rightRounded);
  extent.rightShown = true;
  extent.RoundShownAxes();
  EXPECT_EQ(extent.leftMaximum, 4873.2);
  EXPECT_EQ(extent.rightMaximum, 4900.0);
}

// A curve drawn from its first sample at time 1000: 0 ms .. 400 ms on 400 columns, -10 .. 30 on 400 rows.
struct CurveFixture {
  CGraph_GraphExtent extent;
  SChartRect plot{0, 0, 400, 400};
  CGraph_Curve curve;
  CurveFixture() {
    extent.timeMaximum = 400;
    extent.SetRange(1, 30, -10);
    curve.points = {{1000, 0}, {1100, 10}, {1200, 20}};
  }
};

TEST(ChartCursorTest, ACurvesValueAtAColumnHoldsOrInterpolatesBetweenItsSamples) {
  struct Case {
    bool steps;
    int x;
    bool found;
    double value;
    int y;
  };
  // Rows: 10 per unit below 30 (0 at row 300, 10 at row 200).
  for (const Case c : {Case{true, 50, true, 0, 300},
                       {false, 50, true, 5, 250},
                       {false, 0, true, 0, 300},
                       {false, 130, true, 13, 170},
                       {true, 199, true, 10, 200},
                       {false, 200, false, 0, 0},  // the last sample has no successor
                       {false, 250, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "steps " << c.steps << " x " << c.x);
    CurveFixture f;
    f.curve.steps = c.steps;
    const auto at = f.curve.ValueAt(f.extent, f.plot, c.x);
    EXPECT_EQ(at.found, c.found);
    EXPECT_EQ(at.time, static_cast<std::uint32_t>(c.x));
    if (!c.found) continue;
    EXPECT_DOUBLE_EQ(at.value, c.value);
    EXPECT_EQ(at.y, c.y);
  }
  // Nothing to find on an empty curve or where the extent maps nothing.
  CurveFixture empty;
  empty.curve.points.clear();
  EXPECT_FALSE(empty.curve.ValueAt(empty.extent, empty.plot, 50).found);
  CurveFixture flat;
  flat.extent.SetRange(1, 5, 5);
  EXPECT_FALSE(flat.curve.ValueAt(flat.extent, flat.plot, 50).found);
  CurveFixture noRows;
  noRows.plot.bottom = noRows.plot.top;
  EXPECT_FALSE(noRows.curve.ValueAt(noRows.extent, noRows.plot, 50).found);
}

TEST(ChartCursorTest, CursorModesSwitchAndAttachOnlyToAVisibleCurve) {
  struct Case {
    int mode;
    std::uint16_t id;
    bool active, attached;
  };
  for (const Case c : {Case{0, 0, false, false},
                       {1, 0, true, false},
                       {2, 0, true, true},
                       {2, 1, false, false},  // invisible
                       {2, 9, false, false},  // no such curve
                       {3, 0, false, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " id " << c.id);
    CGraph_Chart chart;
    chart.AddPoint(0, 1, u"a", {0, 1});
    chart.AddPoint(1, 1, u"b", {0, 2});
    chart.SetCurveColour(0, 0x00FF0000);
    chart.SetCurveVisible(1, false);
    chart.SetCursorMode(2, 0);  // attached before, so that every mode shows what it leaves
    chart.SetCursorMode(c.mode, c.id);
    EXPECT_EQ(chart.Cursor().IsActive(), c.active);
    EXPECT_EQ(chart.Cursor().IsAttached(), c.attached);
    EXPECT_EQ(chart.Cursor().Colour(), c.attached ? 0x00FF0000u : 0u);
  }
  // Deleting the curves switches the cursor off and lets go of the curve.
  CGraph_Chart chart;
  chart.AddPoint(0, 1, u"a", {0, 1});
  chart.SetCursorMode(2, 0);
  chart.Clear();
  EXPECT_FALSE(chart.Cursor().IsActive());
  EXPECT_EQ(chart.Cursor().AttachedCurve(), nullptr);
}

TEST(ChartCursorTest, ReadoutAndTooltipShowTimeAndValuesOfTheMousePosition) {
  // 0 .. 5000 on 500 columns (10 per column), rows 0 .. 400: column 250 is time 2500.
  const SChartRect plot{0, 0, 500, 400};
  struct Case {
    const char* name;
    std::u16string timeUnit;
    bool leftShown, rightShown;
    double leftMaximum;  // the left axis runs from -maximum to maximum
    int y;
    std::u16string readout;
    std::u16string tooltip;
    std::vector<SCursorMarker> markers;
  };
  const Case cases[] = {
      {"seconds", u"ms", true, false, 10, 170, u"Free Cursor: 2.500 s; 1.500 A", u"2 ms\n1.50 A", {{250, 170, false}}},
      {"milliseconds",
       u"",
       true,
       false,
       10,
       170,
       u"Free Cursor: 2.500 ms; 1.500 A",
       u"2 ms\n1.50 A",
       {{250, 170, false}}},
      {"wide",
       u"ms",
       true,
       false,
       200000,
       50,
       u"Free Cursor: 2.5 s; 1.5e+05 A",
       u"2 ms\n150000.00 A",
       {{250, 50, false}}},
      {"wide negative",
       u"ms",
       true,
       false,
       200000,
       350,
       u"Free Cursor: 2.500 s; -150000.000 A",
       u"2 ms\n-150000.00 A",
       {{250, 350, false}}},
      {"right only",
       u"ms",
       false,
       true,
       10,
       170,
       u"Free Cursor: 2.500 s; 11.500 V",
       u"2 ms\n11.5 V",
       {{250, 170, true}}},
      {"both",
       u"ms",
       true,
       true,
       10,
       170,
       u"Free Cursor: 2.500 s; 1.500 A ; 11.500 V",
       u"2 ms\nValue:\t1.50 A;11.5 V",
       {{250, 170, false}, {250, 170, true}}},
      {"none shown", u"ms", false, false, 10, 170, u"", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGraph_Chart chart;
    chart.SetTimeRange(5000, 0, c.timeUnit);
    chart.SetValueRange(c.leftMaximum, -c.leftMaximum, 1);
    chart.SetValueRange(20, 0, 2);
    chart.SetValueAxes(u"A", c.leftShown, u"V", c.rightShown);
    chart.SetValueScales(1.0, 2, 1.0, 1);
    chart.SetCursorMode(1, 0);
    const auto reading = chart.Cursor().Read(chart.Extent(), plot, 250, c.y);
    EXPECT_EQ(reading.readout, !c.readout.empty());
    EXPECT_EQ(reading.text, c.readout);
    EXPECT_EQ(reading.tooltip, c.tooltip);
    EXPECT_EQ(reading.markers, c.markers);
  }

  // Attached: the curve's value at the column, scaled in the tooltip; beyond its samples both axes.
  CGraph_Chart chart;
  chart.SetTimeRange(5000, 0, u"ms");
  chart.SetValueRange(10, -10, 1);
  chart.SetValueAxes(u"A", true, u"V", false);
  chart.SetValueScales(1000.0, 0, 1.0, 0);
  chart.AddPoint(0, 1, u"current", {0, 2});
  chart.AddPoint(0, 1, u"current", {3000, 4});
  chart.SetCursorMode(2, 0);
  auto reading = chart.Cursor().Read(chart.Extent(), plot, 250, 10);
  EXPECT_EQ(reading.text, u"Attached Cursor: 2.500 s; 2.000 A");
  EXPECT_EQ(reading.tooltip, u"2 ms\n2000 A");
  EXPECT_EQ(reading.markers, (std::vector<SCursorMarker>{{250, 160, false}}));
  reading = chart.Cursor().Read(chart.Extent(), plot, 400, 200);
  EXPECT_EQ(reading.text, u"Attached Cursor: 4.000 s; 0.000 A ; 0.000 V");
  EXPECT_EQ(reading.markers.size(), 2u);
  // Outside the plot a cursor that is on reads zero without a unit and leaves the tooltip; one that is off
  // shows nothing.
  reading = chart.Cursor().Read(chart.Extent(), plot, 250, 400);
  EXPECT_TRUE(reading.readout);
  EXPECT_EQ(reading.text, u"Attached Cursor: 0.000 s; 0.000 ");
  EXPECT_TRUE(reading.tooltip.empty());
  EXPECT_TRUE(reading.markers.empty());
  chart.SetCursorMode(0, 0);
  reading = chart.Cursor().Read(chart.Extent(), plot, 250, 10);
  EXPECT_FALSE(reading.readout);
  EXPECT_TRUE(reading.tooltip.empty());
  // Decimals beyond what a number shows are held to twenty.
  chart.SetValueScales(1.0, 400, 1.0, 0);
  chart.SetCursorMode(1, 0);
  reading = chart.Cursor().Read(chart.Extent(), plot, 250, 170);
  EXPECT_EQ(reading.tooltip, u"2 ms\n1.50000000000000000000 A");
}

// The chart of the zoom cases: 0 .. 5000 ms and -10 .. 10 on the left axis, plot 0 .. 400 x 0 .. 200.
struct ZoomFixture {
  CGraph_Chart chart;
  SChartRect plot{0, 0, 400, 200};
  ZoomFixture() {
    chart.SetTimeRange(5000, 0, u"ms");
    chart.SetValueRange(10, -10, 1);
    chart.SetValueRange(100, 0, 2);
    chart.SetValueAxes(u"A", true, u"", false);
  }
  void Drag(int x1, int y1, int x2, int y2) {
    ASSERT_TRUE(chart.LeftButtonDown(plot, x1, y1));
    EXPECT_TRUE(chart.MouseMove(plot, (x1 + x2) / 2, (y1 + y2) / 2));
    EXPECT_TRUE(chart.MouseMove(plot, x2, y2));
    EXPECT_TRUE(chart.LeftButtonUp(plot, x2, y2));
  }
};

TEST(ChartCursorTest, ADraggedBandZoomsAndTheRightButtonStepsBack) {
  ZoomFixture f;
  f.Drag(100, 50, 200, 120);
  // Times at columns 100 and 200; left values at rows 50 and 120 (5 and -2), rounded to steps of 1.
  EXPECT_EQ(f.chart.Zooming().HistorySize(), 1u);
  EXPECT_TRUE(f.chart.IsZoomed());
  EXPECT_EQ(f.chart.Extent().timeMinimum, 1250u);
  EXPECT_EQ(f.chart.Extent().timeMaximum, 2500u);
  EXPECT_DOUBLE_EQ(f.chart.Extent().leftMaximum, 5.0);
  EXPECT_DOUBLE_EQ(f.chart.Extent().leftMinimum, -2.0);
  EXPECT_TRUE(f.chart.Extent().leftRounded);
  // The right axis zoomed along (not rounded: not shown).
  EXPECT_DOUBLE_EQ(f.chart.Extent().rightMaximum, 75.0);
  EXPECT_DOUBLE_EQ(f.chart.Extent().rightMinimum, 40.0);
  // A second zoom, dragged from the lower right to the upper left, and beyond the plot.
  f.Drag(300, 150, -40, -40);
  EXPECT_EQ(f.chart.Zooming().Band(), (SChartRect{0, 0, 300, 150}));
  EXPECT_EQ(f.chart.Zooming().HistorySize(), 2u);
  EXPECT_EQ(f.chart.Extent().timeMinimum, 1250u);
  EXPECT_EQ(f.chart.Extent().timeMaximum, 2187u);
  // Each right click gives back the ranges before the newest zoom.
  EXPECT_TRUE(f.chart.RightButtonDown());
  EXPECT_EQ(f.chart.Extent().timeMaximum, 2500u);
  EXPECT_DOUBLE_EQ(f.chart.Extent().leftMinimum, -2.0);
  EXPECT_TRUE(f.chart.RightButtonDown());
  EXPECT_EQ(f.chart.Extent().timeMinimum, 0u);
  EXPECT_EQ(f.chart.Extent().timeMaximum, 5000u);
  EXPECT_DOUBLE_EQ(f.chart.Extent().leftMaximum, 10.0);
  EXPECT_DOUBLE_EQ(f.chart.Extent().rightMaximum, 100.0);
  EXPECT_TRUE(f.chart.IsZoomed());
  // With the history empty a right click changes no range and clears the zoomed flag.
  EXPECT_FALSE(f.chart.RightButtonDown());
  EXPECT_FALSE(f.chart.IsZoomed());
  EXPECT_EQ(f.chart.Extent().timeMaximum, 5000u);
  EXPECT_DOUBLE_EQ(f.chart.Extent().leftMinimum, -10.0);
}

TEST(ChartCursorTest, ABandThatGivesNoRangeZoomsNothingButTheShownAxesAreRounded) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
  };
  for (const Case c : {Case{"zero height", 100, 50, 200, 50},
                       {"zero width", 100, 50, 100, 120},
                       {"one column of time", 100, 50, 101, 120}}) {
    SCOPED_TRACE(c.name);
    ZoomFixture f;
    f.chart.SetValueRange(4873.2, 0.37, 1);
    f.chart.SetTimeRange(100, 0, u"ms");  // 4 columns per time unit: one column holds no time span
    f.Drag(c.x1, c.y1, c.x2, c.y2);
    EXPECT_FALSE(f.chart.Zooming().HasHistory());
    EXPECT_EQ(f.chart.Extent().timeMaximum, 100u);
    EXPECT_DOUBLE_EQ(f.chart.Extent().leftMinimum, 0.0);
    EXPECT_DOUBLE_EQ(f.chart.Extent().leftMaximum, 4900.0);
    EXPECT_DOUBLE_EQ(f.chart.Extent().rightMaximum, 100.0);
  }
  // A press outside the plot starts no drag; a flat range (no scale) zooms nothing and rounds unchanged.
  ZoomFixture outside;
  EXPECT_FALSE(outside.chart.LeftButtonDown(outside.plot, 400, 50));
  EXPECT_FALSE(outside.chart.LeftButtonUp(outside.plot, 200, 120));
  EXPECT_FALSE(outside.chart.Zooming().IsDragging());
  ZoomFixture flat;
  flat.chart.SetValueRange(7, 7, 1);
  flat.Drag(100, 50, 200, 120);
  EXPECT_FALSE(flat.chart.Zooming().HasHistory());
  EXPECT_DOUBLE_EQ(flat.chart.Extent().leftMaximum, 7.0);
  // An empty plot rectangle maps nothing.
  ZoomFixture empty;
  empty.plot = {2, 2, 2, 2};
  empty.chart.Zooming().Start(2, 2);
  EXPECT_FALSE(empty.chart.Zooming().Apply(empty.chart.Extent(), empty.plot));
}

TEST(ChartCursorTest, ADoubleClickAttachesTheCursorToTheNearerCurveAndAnotherFreesIt) {
  // Two flat curves: value 0 (row 100) and value 5 (row 50) on plot rows 0 .. 200; a third beyond the click.
  struct Case {
    int y;
    std::size_t curve;  // index of the curve attached
  };
  for (const Case c : {Case{90, 0}, {70, 1}, {10, 1}, {190, 0}, {75, 0}}) {
    SCOPED_TRACE(c.y);
    ZoomFixture f;
    for (const std::uint16_t id : {0, 1}) {
      f.chart.AddPoint(id, 1, u"c", {0, id * 5.0});
      f.chart.AddPoint(id, 1, u"c", {4000, id * 5.0});
      f.chart.SetCurveColour(id, 0x10 + id);
    }
    f.chart.AddPoint(2, 1, u"short", {0, 1.0});
    f.chart.AddPoint(2, 1, u"short", {100, 1.0});
    f.chart.SetCursorMode(1, 0);
    EXPECT_TRUE(f.chart.DoubleClick(f.plot, 200, c.y));
    EXPECT_EQ(f.chart.Cursor().AttachedCurve(), f.chart.Curves()[c.curve].get());
    EXPECT_EQ(f.chart.Cursor().Colour(), 0x10u + c.curve);
    EXPECT_TRUE(f.chart.DoubleClick(f.plot, 200, c.y));
    EXPECT_FALSE(f.chart.Cursor().IsAttached());
    EXPECT_TRUE(f.chart.Cursor().IsActive());
  }
  // Where no curve has samples nothing changes.
  ZoomFixture f;
  f.chart.AddPoint(0, 1, u"c", {0, 0.0});
  f.chart.AddPoint(0, 1, u"c", {100, 0.0});
  f.chart.SetCursorMode(1, 0);
  EXPECT_FALSE(f.chart.DoubleClick(f.plot, 300, 100));
  EXPECT_FALSE(f.chart.Cursor().IsAttached());
  EXPECT_FALSE(ZoomFixture().chart.DoubleClick(f.plot, 300, 100));
}

}  // namespace
