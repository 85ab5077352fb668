// The curve drawing: for every generated signal, in both modes, with each pen the recorder draws with, zoomed
// and not, the picture a series draws is the one the polyline of every point it keeps draws; single-sample
// spikes among a million samples stay visible.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <ostream>
#include <random>

#include "ChartFixture.h"

namespace korvel::chart::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Signal {
  const char* name;
  std::function<void(std::vector<double>& t, std::vector<double>& v)> make;
  bool widePens;    // drawn with the pens of two pixels too (their every-point polylines are slow to draw)
  bool fixedScale;  // a value window of -1 to 1 instead of the automatic one
};

// The signal by its name in the test listing.
void PrintTo(const Signal& signal, std::ostream* os) { *os << signal.name; }

const Signal kSignals[] = {
    {"noisy_sine",
     [](auto& t, auto& v) {
       t = Times(10000, 1e-3);
       v = NoisySine(10000, 5, 0.05, 1);
     },
     true, false},
    {"spikes",
     [](auto& t, auto& v) {
       t = Times(10000, 1e-3);
       v = Spikes(10000, {17, 4000, 4001, 9998}, 0.9);
       v[6000] = -0.9;
     },
     true, true},
    {"square",
     [](auto& t, auto& v) {
       t = Times(10000, 1e-3);
       v = Square(10000, 1500);
     },
     true, false},
    {"ramp",
     [](auto& t, auto& v) {
       t = Times(10000, 1e-3);
       v = Ramp(10000, -1, 1);
     },
     true, false},
    {"constant",
     [](auto& t, auto& v) {
       t = Times(10000, 1e-3);
       v.assign(10000, 0.5);
     },
     true, false},
    {"one_sample",
     [](auto& t, auto& v) {
       t = {3};
       v = {0.25};
     },
     true, false},
    {"not_numbers",
     [](auto& t, auto& v) {
       t = Times(10000, 1e-3);
       v = NoisySine(10000, 3, 0.02, 2);
       for (std::size_t i = 100; i < 10000; i += 997) v[i] = kNaN;
       for (std::size_t i = 300; i < 10000; i += 1999) v[i] = kInf;
       for (std::size_t i = 700; i < 10000; i += 2999) v[i] = -kInf;
       t.back() = kNaN;
     },
     true, true},
    {"stepped_walk",  // few rows, many ties: extremes met again, and chains that end on them
     [](auto& t, auto& v) {
       t = Times(10000, 1e-3);
       v.assign(10000, 0.0);
       std::mt19937 random(4);
       std::uniform_int_distribution<int> step(-1, 1);
       for (std::size_t i = 1; i < v.size(); ++i) v[i] = std::clamp(v[i - 1] + 0.004 * step(random), -0.9, 0.9);
     },
     true, true},
    {"million_noisy_sine",
     [](auto& t, auto& v) {
       t = Times(1000000, 1e-5);
       v = NoisySine(1000000, 5, 0.05, 3);
     },
     false, false},
};

struct Pen {
  int style, width;
};
const Pen kPens[] = {{PS_SOLID, 1}, {PS_SOLID, 2}, {PS_INSIDEFRAME, 1}, {PS_INSIDEFRAME, 2}, {PS_DASH, 1}};

class CurveDrawing : public ::testing::TestWithParam<Signal> {};

TEST_P(CurveDrawing, ThePictureIsThatOfThePolylineOfEveryPoint) {
  const Signal& signal = GetParam();
  ChartFixture f;
  std::vector<double> t, v;
  signal.make(t, v);
  CChartFixDivLineSerie* s = f.AddSeries(u"signal", t, v);
  if (signal.fixedScale) {
    s->ValueScale() = SChartScaleGroup{false, 0.25, 0, u"V", 2};
    s->TimeScale() = SChartScaleGroup{false, t.size() * 1e-4, 0, u"s", 3};
  }
  f.chart.Redraw();
  int drawn = 0;
  for (bool zoomed : {false, true}) {
    if (zoomed) {
      // Into the middle of the curve: the visible range is cut at both ends.
      s->ZoomToAxisRange(f.bottom, 2.3, 7.9);
      s->ZoomToAxisRange(f.left, 1.5, 6.25);
      f.chart.Redraw();
    }
    for (bool hold : {false, true}) {
      s->SetSampleAndHold(hold);
      for (const Pen& pen : kPens) {
        if (!signal.widePens && !(pen.style == PS_SOLID && pen.width == 1)) continue;
        SCOPED_TRACE(testing::Message() << (zoomed ? "zoomed" : "whole") << (hold ? ", held" : ", linear")
                                        << ", pen style " << pen.style << " width " << pen.width);
        s->SetPenStyle(pen.style);
        s->SetPenWidth(pen.width);
        const QImage reduced = DrawAlone(f.chart, *s);
        EXPECT_EQ(DifferentPixels(reduced, DrawEveryPoint(f.chart, *s)), 0);
        drawn += InkOf(reduced, reduced.rect(), s->GetColour()).isEmpty() ? 0 : 1;
      }
    }
  }
  if (std::string(signal.name) != "one_sample") {
    EXPECT_GT(drawn, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, CurveDrawing, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurveDrawing, SingleSampleSpikesAmongAMillionSamplesStayVisible) {
  ChartFixture f;
  const std::vector<std::size_t> at = {1234, 500000, 999000};
  const std::vector<double> t = Times(1000000, 1e-5);
  std::vector<double> v = Spikes(1000000, at, 1.0);
  v[700000] = -1.0;
  CChartFixDivLineSerie* s = f.AddSeries(u"spikes", t, v);
  const QImage& picture = f.Picture();
  for (std::size_t i : {at[0], at[1], at[2], std::size_t{700000}}) {
    const CPoint top = s->GetPointPixel(static_cast<std::uint32_t>(i));
    ASSERT_TRUE(f.chart.GetPlottingRect().PtInRect(top));
    EXPECT_EQ(At(picture, top.x, top.y), s->GetColour()) << i;
  }
  // The flat line runs through between them.
  const CPoint flat = s->GetPointPixel(300000);
  EXPECT_EQ(At(picture, flat.x, flat.y), s->GetColour());
  // A point that maps nowhere visible draws nothing, without error.
  CChartFixDivLineSerie* single = f.AddSeries(u"single", {0.5}, {0.5});
  EXPECT_TRUE(
      InkOf(DrawAlone(f.chart, *single), QRect(0, 0, ChartFixture::kWidth, ChartFixture::kHeight), single->GetColour())
          .isEmpty());
}

}  // namespace
}  // namespace korvel::chart::test
