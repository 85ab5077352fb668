#pragma once
// What the chart's tests share: a chart window of fixed size in a host that records what the chart posts to
// it, set up as the recorder sets up its charts (a bottom axis of 10 and a left axis of 8 divisions and the
// fixed-division legend); the generated signals; drawing a series on its own and as the polyline of every
// point; pixels; pictures for review.
#include <QImage>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivAxis.h"
#include "controls/chart/ChartFixDivLineSerie.h"

namespace korvel::chart::test {

// Records the chart's messages to its parent.
class ChartHost : public CWnd {
 public:
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> messages;
  int Count(UINT message) const;

 protected:
  LRESULT OnZoomChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class ChartFixture {
 public:
  // The recorder's chart size: its plotting area in the recorder's window.
  static constexpr int kWidth = 772, kHeight = 552;
  explicit ChartFixture(int width = kWidth, int height = kHeight, bool axes = true);

  // A named series with points and its automatic scales.
  CChartFixDivLineSerie* AddSeries(const std::u16string& name, const std::vector<double>& t,
                                   const std::vector<double>& v);
  // Left button down, moves, up, as the user's mouse gives them to the chart.
  void Press(CPoint point);
  void Move(CPoint point);
  void Release(CPoint point);
  void RightClick(CPoint point);
  // Handles what was posted (the chart's messages to the host).
  void Drain();
  const QImage& Picture() const;

  ChartHost host;
  CChartCtrl chart;
  CChartFixDivAxis* bottom = nullptr;
  CChartFixDivAxis* left = nullptr;
};

// Signals of n samples at times 0, dt, 2 dt, ...
std::vector<double> Times(std::size_t n, double dt);
std::vector<double> NoisySine(std::size_t n, double periods, double noise, unsigned seed);
// A flat 0 with single samples of `height` at the given indexes.
std::vector<double> Spikes(std::size_t n, const std::vector<std::size_t>& at, double height);
std::vector<double> Square(std::size_t n, std::size_t period);
std::vector<double> Ramp(std::size_t n, double from, double to);

// A white picture of the chart's size with a DC drawing into it.
class Canvas {
 public:
  explicit Canvas(int width = ChartFixture::kWidth, int height = ChartFixture::kHeight);
  explicit Canvas(const CChartCtrl& chart);
  const QImage& Image() const { return bitmap.Image(); }
  CDC dc;

 private:
  CBitmap bitmap;
};

// The pixel of a picture as a COLORREF (CLR_INVALID outside).
COLORREF At(const QImage& image, int x, int y);
// A picture of the chart's size with only the series drawn (DrawAll) on white.
QImage DrawAlone(CChartCtrl& chart, CChartFixDivLineSerie& series);
// The same picture with the polyline of every point the series' visible range keeps, each pixel computed
// through the axes one by one, with the series' pen: the drawing as it would be without any reduction.
QImage DrawEveryPoint(CChartCtrl& chart, CChartFixDivLineSerie& series);
// The number of pixels in which two pictures differ.
int DifferentPixels(const QImage& a, const QImage& b);
// The bounding box of the pixels of a colour within a rectangle (empty when there are none).
QRect InkOf(const QImage& image, const QRect& within, COLORREF colour);
// The bounding box of the pixels that differ from a colour within a rectangle.
QRect InkOtherThan(const QImage& image, const QRect& within, COLORREF background);
// Writes a picture into the review folder's chart/ folder (when the tests run with one).
void Review(const QImage& image, const std::string& name);

}  // namespace korvel::chart::test
