// Painting a verification chart of the regulation tuning: two channels of 1024 samples each (a step of the
// demand and the first-order answer of the actual value) set up as a verification sets it up, painted whole
// (frame, ticks and labels, both curves, the legend) into an off-screen CDC of 400 x 240 pixels. The baseline,
// in the same run, is a plain QPainter polyline of the same points (mapped once beforehand) into an image of
// the same size. The program prints the ratio: what the chart's mapping, ticks and legend cost.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Measure.h"
#include "dtm/vantra/tuning/ChartModel.h"
#include "dtm/vantra/tuning/ui/GraphWnd.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"

namespace {

constexpr int kWidth = 400, kHeight = 240;
constexpr int kSamples = 1024;

// A verification chart of a step response as a verification sets it up: demand 0 then 1000 rpm after an eighth
// of the samples, the measured speed approaching it, both straight curves on the left axis, a quarter of the
// span beyond the samples, time ticks without labels, the legend shown.
void StepResponse(korvel::tuning::CGraph_Chart& chart) {
  const double upper = 1000 + 250, lower = -250;
  const std::uint32_t latest = (kSamples - 1) / 2;  // half a millisecond per sample
  chart.Clear();
  chart.Configure(false, false, latest, 0, upper, lower);
  chart.SetMinorTimeTicksOnly(true);
  chart.SetValueAxes(u"rpm", true, u"", false);
  chart.SetValueScales(1.0, 0, 0.0, 0);
  chart.SetValueRange(upper, lower, 1);
  chart.SetTimeRange(latest, 0, u"");
  chart.SetTitleSpace(false);
  chart.ShowLegend(true);
  for (int k = 0; k < kSamples; ++k) {
    const auto time = static_cast<std::uint32_t>(k / 2);
    const double demand = k < kSamples / 8 ? 0.0 : 1000.0;
    const double actual = k < kSamples / 8 ? 0.0 : 1000.0 * (1.0 - std::exp(-(k - kSamples / 8) / 60.0));
    chart.AddPoint(0, 1, u"Speed demand value", {time, demand});
    chart.AddPoint(1, 1, u"Measured speed", {time, actual});
  }
  for (std::uint16_t c = 0; c < 2; ++c) chart.SetCurveSteps(c, false);
  chart.SetCurveColour(0, 0x00FF0000);
  chart.SetCurveColour(1, 0x000000FF);
}

double g_chartNs = 0, g_baselineNs = 0;
std::size_t g_points = 0;

void PaintVerificationChart(benchmark::State& state) {
  korvel::tuning::CGraph_GraphWnd window;
  StepResponse(window.Model());
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  bitmap.CreateBitmap(kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  korvel::bench::MeasureFastest(state, &g_chartNs, [&] {
    window.Paint(dc, kWidth, kHeight);
    benchmark::DoNotOptimize(&dc);
  });
  dc.SelectObject(old);
}

void BaselinePlainPolyline(benchmark::State& state) {
  korvel::tuning::CGraph_GraphWnd window;
  StepResponse(window.Model());
  const korvel::tuning::CGraph_Chart& chart = window.Model();
  const korvel::tuning::SChartRect plot = chart.Layout(kWidth, kHeight).plot;
  const korvel::tuning::CGraph_Transformation mapping(chart.Extent(), plot);
  std::vector<std::vector<QPoint>> lines;
  for (const auto& curve : chart.Curves()) {
    std::vector<QPoint> line;
    for (const auto& point : curve->points) {
      int x = 0, y = 0;
      if (mapping.TimeToPixel(point.time, x) && mapping.ValueToPixel(point.value, curve->axis, y))
        line.emplace_back(x, y);
    }
    lines.push_back(std::move(line));
  }
  g_points = 0;
  for (const auto& line : lines) g_points += line.size();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  korvel::bench::MeasureFastest(state, &g_baselineNs, [&] {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(0, 0, 255));
    pen.setWidth(0);
    painter.setPen(pen);
    for (const auto& line : lines) painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  });
}

BENCHMARK(PaintVerificationChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselinePlainPolyline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvel::ui::InitApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_chartNs > 0 && g_baselineNs > 0) {
    std::printf(
        "verification chart, 2 channels of %d samples, %d x %d: %.1f us; plain polyline of %zu points %.1f us; "
        "ratio %.2f\n",
        kSamples, kWidth, kHeight, g_chartNs / 1e3, g_points, g_baselineNs / 1e3, g_chartNs / g_baselineNs);
  }
  return 0;
}
