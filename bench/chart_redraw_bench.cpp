// A full redraw of a chart of the recorder's size (10 x 8 divisions, the reading panel and a drag-line cursor)
// with 1,000,000 recorded samples: background, grid, axes, panel, border and curves into the off-screen
// picture, and the paint that copies it to the window and draws the cursor. One series of 1,000,000 samples
// and four of 250,000, in line and in sample-and-hold mode. The baseline, in the same run, is the literal
// drawing of the same samples: QPainter::drawPolyline of their pixels, a pixel equal to the one before left
// out (sample-and-hold with its corners), on an image of the same size. Both goals are checked in the
// summary: a redraw under 50 ms and at most 0.1 times the baseline. The channels have two decimals, so the
// automatic scale fits the sine and nearly every sample lands on a pixel of its own. Setting 1,000,000 points
// (copy, the check of data already in order, extremes) is printed for information.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Measure.h"
#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivAxis.h"
#include "platform/ui/app.h"

namespace {

constexpr int kWidth = 772, kHeight = 552;
constexpr std::size_t kSamples = 1000000;

// A noisy sine of n samples over 10 s, phase-shifted per channel.
void Channel(std::size_t n, int channel, std::vector<double>& t, std::vector<double>& v) {
  std::mt19937 random(static_cast<unsigned>(channel + 1));
  std::normal_distribution<double> noise(0, 0.05);
  t.resize(n);
  v.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = 10.0 * static_cast<double>(i) / static_cast<double>(n);
    v[i] = std::sin(2 * M_PI * 5 * static_cast<double>(i) / static_cast<double>(n) + channel) + noise(random);
  }
}

// The recorder's chart with `channels` series sharing the samples.
struct Chart {
  Chart(int channels, bool hold) {
    host.Create(nullptr, u"host", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    chart.Create(CChartCtrl::kClassName, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 1001);
    chart.EnsureFixDivLegend();
    AddFixDivAxis(chart, true, 10);
    AddFixDivAxis(chart, false, 8);
    for (int c = 0; c < channels; ++c) {
      std::vector<double> t, v;
      Channel(kSamples / static_cast<std::size_t>(channels), c, t, v);
      CChartFixDivLineSerie* s = chart.AddSeries();
      s->SetName(u"Channel " + std::u16string(1, static_cast<char16_t>(u'1' + c)));
      s->ValueScale().decimals = 2;  // the automatic scale fits the sine, as for a channel of two decimals
      s->SetPoints(t.data(), v.data(), static_cast<std::uint32_t>(t.size()));
      s->SetSampleAndHold(hold);
    }
    chart.AddDragLineCursor()->CentreInPlot();
    chart.Redraw();
  }
  // The literal polylines of every series, as the chart lays them out.
  std::vector<std::vector<QPoint>> Polylines() const {
    std::vector<std::vector<QPoint>> lines;
    for (std::size_t i = 0; i < chart.GetSeriesCount(); ++i) {
      const auto* s = static_cast<const CChartFixDivLineSerie*>(chart.GetSeriesAt(i));
      std::vector<QPoint> line;
      CPoint previous(0, 0);
      for (std::uint32_t k = 0; k < s->GetPointCount(); ++k) {
        const CPoint p = s->GetPointPixel(k);
        if (p == previous) continue;
        if (s->IsSampleAndHold() && k != 0) line.emplace_back(p.x, previous.y);
        line.emplace_back(p.x, p.y);
        previous = p;
      }
      lines.push_back(std::move(line));
    }
    return lines;
  }
  CWnd host;
  CChartCtrl chart;
};

struct Result {
  double redrawNs = 0, baselineNs = 0;
  std::size_t baselinePoints = 0;  // the points of the literal polylines
};
Result g_results[4];  // one series or four, line or sample-and-hold
double g_setPointsNs = 0;
const char* const kCases[] = {"1 series of 1,000,000, line", "1 series of 1,000,000, sample-and-hold",
                              "4 series of 250,000, line", "4 series of 250,000, sample-and-hold"};

int Channels(int index) { return index < 2 ? 1 : 4; }
bool Hold(int index) { return index % 2 == 1; }

void Redraw(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  Chart chart(Channels(index), Hold(index));
  QImage window(kWidth, kHeight, QImage::Format_RGB32);
  QWidget* widget = chart.chart.GetWidget();
  korvel::bench::MeasureFastest(state, &g_results[index].redrawNs, [&] {
    chart.chart.Redraw();
    widget->render(&window);  // the paint: the picture copied, the cursor drawn over it
    benchmark::DoNotOptimize(window.constBits());
  });
  state.SetLabel(kCases[index]);
}

void BaselineLiteralPolyline(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  Chart chart(Channels(index), Hold(index));
  const std::vector<std::vector<QPoint>> lines = chart.Polylines();
  g_results[index].baselinePoints = 0;
  for (const auto& line : lines) g_results[index].baselinePoints += line.size();
  const CRect plot = chart.chart.GetPlottingRect();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  korvel::bench::MeasureFastest(state, &g_results[index].baselineNs, [&] {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(QRect(plot.left, plot.top, plot.Width() + 1, plot.Height() + 1));
    QPen pen(QColor(255, 0, 0));
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const auto& line : lines) painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  });
  state.SetLabel(kCases[index]);
}

void SetPointsOfAMillion(benchmark::State& state) {
  Chart chart(0, false);
  std::vector<double> t, v;
  Channel(kSamples, 0, t, v);
  std::vector<SChartXYPoint> points(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i) points[i] = SChartXYPoint{t[i], v[i], 0};
  CChartFixDivLineSerie series(&chart.chart);
  korvel::bench::MeasureFastest(state, &g_setPointsNs, [&] {
    if (!series.SetPoints(points.data(), static_cast<std::uint32_t>(kSamples))) state.SkipWithError("not set");
  });
}

BENCHMARK(Redraw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineLiteralPolyline)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(SetPointsOfAMillion)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvel::ui::InitApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bool met = true;
  for (int i = 0; i < 4; ++i) {
    const Result& r = g_results[i];
    if (r.redrawNs <= 0 || r.baselineNs <= 0) continue;
    const double redrawMs = r.redrawNs / 1e6, baselineMs = r.baselineNs / 1e6, ratio = r.redrawNs / r.baselineNs;
    const bool ok = redrawMs < 50 && ratio <= 0.1;
    met = met && ok;
    std::printf(
        "chart redraw, %s: %.1f ms, literal polyline of %zu points %.1f ms, ratio %.3f (goals: under 50 ms, at most "
        "0.1: %s)\n",
        kCases[i], redrawMs, r.baselinePoints, baselineMs, ratio, ok ? "met" : "MISSED");
  }
  if (g_setPointsNs > 0) std::printf("SetPoints of 1,000,000 samples: %.1f ms\n", g_setPointsNs / 1e6);
  return met ? 0 : 1;
}
