// The tuning chart painted into a bitmap: frame, ticks, step and straight curves, the legend, and ranges
// without a scale painted as frame and legend only; the chart's window worked with the mouse: cursor readout,
// markers and tooltip, the zoom band, the zoom and its steps back, the double click attaching the cursor.
// Pictures go to build/ui-review/tuning.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dtm/vantra/tuning/TuningSteps.h"
#include "dtm/vantra/tuning/ui/GraphWnd.h"
#include "platform/uitest/harness.h"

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
  // Pixels within `tolerance` of `colour` in every channel (the readout's text is smoothed).
  int CountNear(const SChartRect& r, COLORREF colour, int tolerance) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = At(x, y);
        n += std::abs(GetRValue(c) - GetRValue(colour)) <= tolerance &&
                     std::abs(GetGValue(c) - GetGValue(colour)) <= tolerance &&
                     std::abs(GetBValue(c) - GetBValue(colour)) <= tolerance
                 ? 1
                 : 0;
      }
    return n;
  }
  int Count(const SChartRect& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == colour ? 1 : 0;
    return n;
  }
};

void SaveReview(const QImage& image, const char* review) {
  if (const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR")) {
    const std::filesystem::path folder = std::filesystem::path(dir) / "tuning";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (std::string(review) + ".png")).string()));
  }
}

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

// The chart's window with a verification in it, worked with the mouse as the user's hand delivers it.
class ChartWindow : public testing::Test {
 protected:
  static constexpr int kWidth = 404, kHeight = 224;
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(host.Create(nullptr, u"Chart", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0));
    ASSERT_TRUE(chart.Create(nullptr, u"GraphWindow", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 1));
    korvel::tuning::FillChart(StepResponse(false), chart.Model());
    chart.Model().SetTitleSpace(true);  // room for the readout above the plot
    plot = chart.Model().Layout(kWidth, kHeight).plot;
  }
  void TearDown() override { host.DestroyWindow(); }
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* widget = chart.GetWidget();
    QMouseEvent event(type, QPoint(x, y), widget->mapToGlobal(QPoint(x, y)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }
  void Move(int x, int y, Qt::MouseButtons held = Qt::NoButton) { Mouse(QEvent::MouseMove, x, y, Qt::NoButton, held); }
  Picture Grab(const char* review) {
    Picture picture{korvel::uitest::Grab(chart)};
    SaveReview(picture.image, review);
    return picture;
  }
  // Above the plot, inside the window's sunken edge.
  SChartRect ReadoutArea() const { return {kWidth / 2, 3, plot.right - 2, plot.top}; }

  CWnd host;
  CGraph_GraphWnd chart;
  SChartRect plot;
};

TEST_F(ChartWindow, TheFreeCursorReadsTheMousePositionInTextMarkersAndTooltip) {
  // Below both curves (zero is at row 167), so that nothing is drawn over the marker.
  Move(150, 180);
  const Picture picture = Grab("chart-cursor");
  const auto expected = chart.Model().Cursor().Read(chart.Model().Extent(), plot, 150, 180);
  ASSERT_TRUE(expected.readout);
  EXPECT_EQ(expected.text.rfind(u"Free Cursor: ", 0), 0u);
  // The readout in black above the plot; the marker's lines to the left edge and down to the bottom.
  EXPECT_GT(picture.CountNear(ReadoutArea(), kBlack, 100), 40);
  EXPECT_EQ(picture.Count({plot.left + 12, 180, 145, 181}, kBlack), 145 - plot.left - 12);
  EXPECT_EQ(picture.At(150, plot.bottom - 5), kBlack);
  EXPECT_EQ(picture.At(150, 176), kBlack);  // the circle's top
  EXPECT_EQ(picture.At(151, 184), kBlack);
  EXPECT_EQ(picture.At(150, 180), kWhite);  // its centre
  // The tooltip carries the time and the value, on two lines.
  EXPECT_EQ(chart.TooltipText(), expected.tooltip);
  EXPECT_EQ(chart.GetWidget()->toolTip().toStdU16String(), expected.tooltip);
  EXPECT_NE(expected.tooltip.find(u" ms\n"), std::u16string::npos);
  // Outside the plot the readout shows zero; the tooltip keeps its text.
  Move(150, plot.bottom + 5);
  Grab("chart-cursor-outside");
  EXPECT_EQ(chart.TooltipText(), expected.tooltip);
  // Switched off, the cursor shows nothing.
  chart.Model().SetCursorMode(0, 0);
  Move(150, 180);
  EXPECT_EQ(Grab("chart-cursor-off").CountNear(ReadoutArea(), kBlack, 100), 0);
}

TEST_F(ChartWindow, ADragZoomsToTheBandAndARightClickStepsBack) {
  const korvel::tuning::CGraph_GraphExtent before = chart.Model().Extent();
  Mouse(QEvent::MouseButtonPress, 100, 50, Qt::LeftButton, Qt::LeftButton);
  Move(200, 120, Qt::LeftButton);
  // While dragging: the mouse is the chart's, the pointer a cross, the band drawn.
  EXPECT_EQ(CWnd::GetCapture(), &chart);
  EXPECT_EQ(chart.GetWidget()->cursor().shape(), Qt::CrossCursor);
  const Picture band = Grab("chart-band");
  EXPECT_GT(band.Count({101, 50, 200, 51}, kBlack), 90);
  EXPECT_GT(band.Count({200, 51, 201, 120}, kBlack), 60);
  Mouse(QEvent::MouseButtonRelease, 200, 120, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_NE(chart.GetWidget()->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(chart.Model().Zooming().HistorySize(), 1u);
  EXPECT_TRUE(chart.Model().IsZoomed());
  EXPECT_LT(chart.Model().Extent().timeMaximum, before.timeMaximum);
  EXPECT_TRUE(chart.Model().Extent().leftRounded);
  // "Zoomed" in the status line, the curves drawn over the zoomed ranges.
  Move(300, 100);
  const SChartRect status{plot.left + 5, 5, 80, plot.top};
  const Picture zoomed = Grab("chart-zoomed");
  EXPECT_GT(zoomed.CountNear(status, kBlack, 100), 20);
  EXPECT_GT(zoomed.Count({plot.left + 1, plot.top + 1, plot.right, plot.bottom}, kRed), 100);
  // The right button gives back the ranges before the zoom and the status line empties.
  korvel::uitest::RightClick(chart, CPoint(300, 100));
  EXPECT_FALSE(chart.Model().Zooming().HasHistory());
  EXPECT_EQ(chart.Model().Extent().timeMaximum, before.timeMaximum);
  EXPECT_EQ(chart.Model().Extent().leftMaximum, before.leftMaximum);
  EXPECT_EQ(Grab("chart-unzoomed").CountNear(status, kBlack, 100), 0);
  // A press outside the plot starts no drag.
  Mouse(QEvent::MouseButtonPress, 300, plot.bottom + 3, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(chart.Model().Zooming().IsDragging());
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  Mouse(QEvent::MouseButtonRelease, 300, plot.bottom + 3, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ChartWindow, ADoubleClickAttachesTheCursorToTheNearerCurveInItsColour) {
  // Where the demand (blue) is at 200 and the actual value (red) below it: a click first, whose empty drag
  // rounds the axes, so that the rows found stay those of the double click.
  const int x = plot.left + (plot.right - plot.left) * 3 / 4;
  korvel::uitest::DoubleClick(chart, CPoint(x, 100));
  if (chart.Model().Cursor().IsAttached()) chart.Model().DoubleClick(plot, x, 100);
  ASSERT_FALSE(chart.Model().Cursor().IsAttached());
  const auto& curves = chart.Model().Curves();
  const int blueY = curves[0]->ValueAt(chart.Model().Extent(), plot, x).y;
  const int redY = curves[1]->ValueAt(chart.Model().Extent(), plot, x).y;
  ASSERT_GT(redY - blueY, 4);
  korvel::uitest::DoubleClick(chart, CPoint(x, redY - 1));
  EXPECT_EQ(chart.Model().Cursor().AttachedCurve(), curves[1].get());
  korvel::uitest::DoubleClick(chart, CPoint(x, blueY - 3));
  EXPECT_FALSE(chart.Model().Cursor().IsAttached());
  korvel::uitest::DoubleClick(chart, CPoint(x, blueY - 3));
  EXPECT_EQ(chart.Model().Cursor().AttachedCurve(), curves[0].get());
  // The attached readout in the curve's colour, its marker on the curve.
  Move(x, 150);
  const Picture picture = Grab("chart-attached");
  EXPECT_GT(picture.CountNear(ReadoutArea(), kBlue, 100), 40);
  EXPECT_EQ(picture.CountNear(ReadoutArea(), kBlack, 100), 0);
  EXPECT_EQ(picture.At(x, blueY - 4), kBlue);  // the marker's circle, above the curve
  EXPECT_EQ(chart.Model().Cursor().Read(chart.Model().Extent(), plot, x, 150).text.rfind(u"Attached Cursor: ", 0), 0u);
}

}  // namespace
