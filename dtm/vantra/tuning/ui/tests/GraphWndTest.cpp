// The tuning chart painted into a bitmap: frame, ticks, step and straight curves, the legend, and ranges
// without a scale painted as frame and legend only. Pictures go to build/ui-review/tuning.
#include <gtest/gtest.h>

#include <QImage>
#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dtm/vantra/tuning/TuningSteps.h"
#include "dtm/vantra/tuning/ui/GraphWnd.h"

namespace {

using korvel::tuning::CGraph_GraphWnd;
using korvel::tuning::SChartRect;

constexpr COLORREF kBlue = 0x00FF0000, kRed = 0x000000FF, kBlack = 0, kWhite = 0xFFFFFF;

struct Picture {
  QImage image;
  COLORREF At(int x, int y) const {
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  }
  int Count(const SChartRect& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == colour ? 1 : 0;
    return n;
  }
};

Picture Paint(const CGraph_GraphWnd& chart, int width, int height, const char* review) {
  CDC dc;
  CBitmap bitmap;
  EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
  EXPECT_TRUE(bitmap.CreateBitmap(width, height));
  CBitmap* previous = dc.SelectObject(&bitmap);
  chart.Paint(dc, width, height);
  dc.SelectObject(previous);
  if (const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR")) {
    const std::filesystem::path folder = std::filesystem::path(dir) / "tuning";
    std::filesystem::create_directories(folder);
    bitmap.SaveToPng((folder / (std::string(review) + ".png")).string());
  }
  return Picture{bitmap.Image().copy()};
}

// A recorded step as a verification hands it over: channel 1 a step to 200, channel 2 following it.
korvel::tuning::CVerificationDataSet StepResponse(bool flat) {
  korvel::tuning::CVerificationDataSet data;
  korvel::tuning::CVerificationDataSet::Recording recording;
  recording.buffer.assign(4096, 0);
  recording.period = 0.001;
  recording.ringLength = 200;
  recording.count = 200;
  recording.sampleType[0] = recording.sampleType[1] = 3;
  for (int n = 0; n < 200; ++n) {
    const std::uint32_t first = flat ? 7 : (n < 20 ? 0 : 200);
    const std::uint32_t second = flat ? 7 : (n < 20 ? 0 : static_cast<std::uint32_t>(200 - 200 * 20 / (n + 1)));
    for (int b = 0; b < 4; ++b) {
      recording.buffer[4 * n + b] = static_cast<std::uint8_t>(first >> (8 * b));
      recording.buffer[4 * (200 + n) + b] = static_cast<std::uint8_t>(second >> (8 * b));
    }
  }
  EXPECT_TRUE(data.Fill(recording));
  data.SetChannelNames(u"Current demand", u"Current actual");
  return data;
}

TEST(GraphWndTest, AVerificationIsDrawnWithFrameCurvesAndLegend) {
  CGraph_GraphWnd chart;
  korvel::tuning::FillChart(StepResponse(false), chart.Model());
  const Picture picture = Paint(chart, 320, 200, "verification");
  const SChartRect plot = chart.Model().Layout(320, 200).plot;
  const SChartRect legend = chart.Model().Layout(320, 200).legend;
  // The frame, black, on all four sides.
  EXPECT_EQ(picture.At(plot.left + 40, plot.bottom), kBlack);
  EXPECT_EQ(picture.At(plot.left + 40, plot.top), kBlack);
  EXPECT_EQ(picture.At(plot.right, plot.top + 40), kBlack);
  EXPECT_EQ(picture.At(plot.left, plot.top + 40), kBlack);
  // Both curves inside the plot: the step's top at 200 lies a fifth below the top (range -50 .. 250).
  const SChartRect inside{plot.left + 1, plot.top + 1, plot.right, plot.bottom};
  EXPECT_GT(picture.Count(inside, kBlue), 100);
  EXPECT_GT(picture.Count(inside, kRed), 100);
  const int topY = plot.top + static_cast<int>(korvel::tuning::Nearest((plot.bottom - plot.top) * 50.0 / 300.0));
  EXPECT_EQ(picture.At(plot.right - 20, topY), kBlue);
  // The legend's squares in the curves' colours.
  EXPECT_GT(picture.Count(legend, kBlue), 9);
  EXPECT_GT(picture.Count(legend, kRed), 9);
  // Minor time ticks only: 5 pixels high, none 10 (the value ticks aside, within 10 pixels of the sides).
  EXPECT_GT(picture.Count({plot.left + 11, plot.bottom - 3, plot.right - 10, plot.bottom - 2}, kBlack), 5);
  EXPECT_EQ(picture.Count({plot.left + 11, plot.bottom - 8, plot.right - 10, plot.bottom - 7}, kBlack), 0);
}

TEST(GraphWndTest, StepAndStraightCurvesTakeTheirPaths) {
  for (const bool steps : {true, false}) {
    SCOPED_TRACE(steps);
    CGraph_GraphWnd chart;
    auto& model = chart.Model();
    model.Configure(false, false, 20, 0, 2, -1);
    model.AddPoint(0, 1, u"c", {0, 0});
    model.AddPoint(0, 1, u"c", {10, 1});
    model.SetCurveColour(0, kBlue);
    model.SetCurveSteps(0, steps);
    const Picture picture = Paint(chart, 104, 104, steps ? "steps" : "straight");
    // Plot 2..102: (0, 0) at (2, 69), (10, 1) at (52, 35).
    EXPECT_EQ(picture.At(30, 69) == kBlue, steps);
    EXPECT_EQ(picture.At(52, 50) == kBlue, steps);
    const int diagonal = picture.Count({26, 50, 29, 55}, kBlue);
    EXPECT_EQ(diagonal > 0, !steps);
  }
}

TEST(GraphWndTest, TimeTicksAreMajorEveryFifthWithLabelsAndMinorBetween) {
  CGraph_GraphWnd chart;
  auto& model = chart.Model();
  model.Configure(false, false, 5000, 0, 10, -10);
  const Picture picture = Paint(chart, 404, 204, "time-ticks");
  const SChartRect plot = model.Layout(404, 204).plot;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont font;
  font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, u"MS Serif");
  dc.SelectObject(&font);
  const auto steps = model.TimeSteps(plot, dc.GetTextExtent(u"5000.000").cx);
  ASSERT_TRUE(steps.has_value());
  const korvel::tuning::CGraph_Transformation mapping(model.Extent(), plot);
  int major = 0, minor = 0;
  ASSERT_TRUE(mapping.TimeToPixel(steps->major, major));
  ASSERT_TRUE(mapping.TimeToPixel(steps->minor, minor));
  EXPECT_EQ(picture.At(major, plot.bottom - 8), kBlack);
  EXPECT_EQ(picture.At(minor, plot.bottom - 3), kBlack);
  EXPECT_EQ(picture.At(minor, plot.bottom - 8), kWhite);
}

TEST(GraphWndTest, RangesWithoutAScaleDrawFrameAndLegendOnly) {
  struct Case {
    const char* name;
    bool flat;
    bool empty;
  };
  for (const Case c : {Case{"flat-recording", true, false}, Case{"empty-recording", false, true}}) {
    SCOPED_TRACE(c.name);
    CGraph_GraphWnd chart;
    korvel::tuning::CVerificationDataSet data = c.empty ? korvel::tuning::CVerificationDataSet() : StepResponse(c.flat);
    korvel::tuning::FillChart(data, chart.Model());
    const Picture picture = Paint(chart, 320, 200, c.name);
    const SChartRect plot = chart.Model().Layout(320, 200).plot;
    EXPECT_EQ(picture.At(plot.left + 40, plot.bottom), kBlack);
    EXPECT_EQ(picture.At(plot.right, plot.top + 40), kBlack);
    EXPECT_EQ(picture.Count({plot.left + 1, plot.top + 1, plot.right, plot.bottom}, kBlue), 0);
    EXPECT_EQ(picture.Count({plot.left + 1, plot.top + 1, plot.right, plot.bottom}, kRed), 0);
    EXPECT_EQ(picture.Count(chart.Model().Layout(320, 200).legend, kBlue) > 0, !c.empty);
  }
  // A window too small for a plot paints without a fault.
  CGraph_GraphWnd tiny;
  korvel::tuning::FillChart(StepResponse(false), tiny.Model());
  Paint(tiny, 3, 3, "tiny");
}

}  // namespace
