/*
 * Builds a real chart window for the tests, feeds it generated samples and mouse messages, and
 * turns what it paints into pixels that can be compared. A series can be drawn on a white canvas
 * in two ways, by its own DrawAll or as a polyline computed point by point through GetPointPixel,
 * and DifferentPixels sets the two pictures against each other. Both canvases take the chart's
 * client size, so a pixel means the same place in either. Mouse input is sent and handled at once,
 * while messages the chart posts reach the host's list only when the queue is processed by Drain.
 */
#include "ChartFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/ui/app.h"

namespace korvel::chart::test {

BEGIN_MESSAGE_MAP(ChartHost, CWnd)
ON_MESSAGE(CChartCtrl::kZoomChangedMessage, &ChartHost::OnZoomChanged)
ON_MESSAGE(CChartCtrl::kContextMenuMessage, &ChartHost::OnContextMenu)
END_MESSAGE_MAP()

int ChartHost::Count(UINT message) const {
  int n = 0;
  for (const auto& m : messages) n += std::get<0>(m) == message ? 1 : 0;
  return n;
}

LRESULT ChartHost::OnZoomChanged(WPARAM wParam, LPARAM lParam) {
  messages.emplace_back(CChartCtrl::kZoomChangedMessage, wParam, lParam);
  return 0;
}

LRESULT ChartHost::OnContextMenu(WPARAM wParam, LPARAM lParam) {
  messages.emplace_back(CChartCtrl::kContextMenuMessage, wParam, lParam);
  return 0;
}

ChartFixture::ChartFixture(int width, int height, bool axes) {
  // The host must exist before the chart, which is created as its child. It is a popup without
  // WS_VISIBLE, 20 pixels larger than the chart each way.
  EXPECT_TRUE(host.Create(nullptr, u"host", WS_POPUP, CRect(0, 0, width + 20, height + 20), nullptr, 0));
  EXPECT_TRUE(chart.Create(CChartCtrl::kClassName, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP,
                           CRect(0, 0, width, height), &host, 1001));
  chart.EnsureFixDivLegend();
  // With axes false, bottom and left stay null, and a test must not go through them.
  if (axes) {
    bottom = AddFixDivAxis(chart, true, 10);
    left = AddFixDivAxis(chart, false, 8);
  }
  chart.Redraw();
}

CChartFixDivLineSerie* ChartFixture::AddSeries(const std::u16string& name, const std::vector<double>& t,
                                               const std::vector<double>& v) {
  CChartFixDivLineSerie* series = chart.AddSeries();
  series->SetName(name);
  // Only t gives the count, so v must hold at least as many values.
  EXPECT_TRUE(series->SetPoints(t.data(), v.data(), static_cast<std::uint32_t>(t.size())));
  return series;
}

namespace {
LPARAM PointParam(CPoint p) {
  // Going through SHORT keeps negative positions: x = -5 becomes the word 0xFFFB, which a handler
  // reading signed words gets back as -5, as in a drag that leaves the window.
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}
}  // namespace

void ChartFixture::Press(CPoint point) { chart.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(point)); }
void ChartFixture::Move(CPoint point) { chart.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, PointParam(point)); }
// No MK_LBUTTON here, since the button is already up when this message comes.
void ChartFixture::Release(CPoint point) { chart.SendMessage(WM_LBUTTONUP, 0, PointParam(point)); }
void ChartFixture::RightClick(CPoint point) {
  chart.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, PointParam(point));
  chart.SendMessage(WM_RBUTTONUP, 0, PointParam(point));
}

void ChartFixture::Drain() {
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
}

const QImage& ChartFixture::Picture() const {
  // Static because a reference is returned; At gives CLR_INVALID for every pixel of this empty
  // image.
  static const QImage none;
  const QImage* picture = chart.GetPicture();
  return picture ? *picture : none;
}

std::vector<double> Times(std::size_t n, double dt) {
  std::vector<double> t(n);
  // Multiplying instead of adding dt repeatedly keeps rounding errors from piling up over a
  // million samples.
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i) * dt;
  return t;
}

std::vector<double> NoisySine(std::size_t n, double periods, double noise, unsigned seed) {
  std::mt19937 random(seed);
  // The engine repeats its sequence for a seed, but the standard leaves the distribution's
  // algorithm open, so exact samples may differ between libraries.
  std::normal_distribution<double> gauss(0, noise);
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = std::sin(2 * M_PI * periods * static_cast<double>(i) / static_cast<double>(n)) + gauss(random);
  return v;
}

std::vector<double> Spikes(std::size_t n, const std::vector<std::size_t>& at, double height) {
  std::vector<double> v(n, 0.0);
  // The indexes are not checked; each must be below n.
  for (std::size_t i : at) v[i] = height;
  return v;
}

std::vector<double> Square(std::size_t n, std::size_t period) {
  std::vector<double> v(n);
  // The period must be at least 2. With 1500, samples 0 to 749 are 1 and 750 to 1499 are -1; an
  // odd period is cut, so 5 repeats every 4 samples.
  for (std::size_t i = 0; i < n; ++i) v[i] = (i / (period / 2)) % 2 == 0 ? 1.0 : -1.0;
  return v;
}

std::vector<double> Ramp(std::size_t n, double from, double to) {
  std::vector<double> v(n);
  // Dividing by n - 1 puts the last sample at the end value, so n must be at least 2. Ramp(11,
  // -10, 10) climbs by 2 a sample: v[3] = -10 + 20 * 3 / 10 = -4.
  for (std::size_t i = 0; i < n; ++i) v[i] = from + (to - from) * static_cast<double>(i) / static_cast<double>(n - 1);
  return v;
}

COLORREF At(const QImage& image, int x, int y) {
  if (!image.valid(x, y)) return CLR_INVALID;
  const QRgb p = image.pixel(x, y);
  // QRgb holds red in its high colour byte and COLORREF in its lowest, so the channels are
  // repacked: 0xFFFF0000 becomes 0x000000FF. Alpha is dropped.
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

Canvas::Canvas(int width, int height) {
  dc.CreateCompatibleDC(nullptr);
  bitmap.CreateBitmap(width, height);
  dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
}

namespace {
CSize ClientSize(const CChartCtrl& chart) {
  CRect client;
  chart.GetClientRect(&client);
  return client.Size();
}
}  // namespace

Canvas::Canvas(const CChartCtrl& chart) : Canvas(ClientSize(chart).cx, ClientSize(chart).cy) {}

QImage DrawAlone(CChartCtrl& chart, CChartFixDivLineSerie& series) {
  Canvas canvas(chart);
  series.DrawAll(&canvas.dc);
  // A deep copy, because the canvas and its bitmap end with this function.
  return canvas.Image().copy();
}

QImage DrawEveryPoint(CChartCtrl& chart, CChartFixDivLineSerie& series) {
  Canvas canvas(chart);
  std::uint32_t first = 0, last = 0;
  if (!series.GetVisibleRange(first, last)) return canvas.Image().copy();
  // One neighbour on each side is added so that the segments crossing the window's edges are drawn
  // too: 20 to 30 becomes 19 to 31.
  if (first > 0) --first;
  if (last < series.GetPointCount() - 1) ++last;
  if (first == last) return canvas.Image().copy();
  std::vector<POINT> polyline;
  CPoint previous(0, 0);
  for (std::uint32_t i = first; i <= last; ++i) {
    const CPoint p = series.GetPointPixel(i);
    if (p == previous) continue;
    // A held value runs level to the new time before it jumps: from (10, 50) to (14, 30) the
    // corner (14, 50) goes in first. The first point has nothing before it to hold.
    if (series.IsSampleAndHold() && i != first) polyline.push_back(POINT{p.x, previous.y});
    polyline.push_back(p);
    previous = p;
  }
  CPen pen;
  if (series.GetPenStyle() == PS_SOLID) {
    pen.CreatePen(PS_SOLID, series.GetPenWidth(), series.GetColour());
  } else {
    const LOGBRUSH brush{BS_SOLID, series.GetColour(), 0};
    pen.CreatePen(PS_GEOMETRIC | series.GetPenStyle(), series.GetPenWidth(), &brush);
  }
  // The added neighbours can lie outside the drawing area, so the clip cuts their segments at its
  // edge.
  canvas.dc.IntersectClipRect(&series.GetDrawingRect());
  canvas.dc.SelectObject(&pen);
  canvas.dc.Polyline(polyline.data(), static_cast<int>(polyline.size()));
  // The pen is destroyed before the canvas, so it must be out of the DC by then.
  canvas.dc.SelectStockObject(BLACK_PEN);
  return canvas.Image().copy();
}

int DifferentPixels(const QImage& a, const QImage& b) {
  // One more than the picture has pixels, so a size mismatch is never 0, even for an empty image,
  // nor mistaken for a real count.
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    // Four bytes are read per pixel, so both pictures must be in a 32-bit format; the mask leaves
    // alpha out of the comparison.
    for (int x = 0; x < a.width(); ++x) n += (pa[x] & 0xFFFFFF) != (pb[x] & 0xFFFFFF) ? 1 : 0;
  }
  return n;
}

QRect InkOf(const QImage& image, const QRect& within, COLORREF colour) {
  QRect box;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (At(image, x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

QRect InkOtherThan(const QImage& image, const QRect& within, COLORREF background) {
  QRect box;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (const COLORREF c = At(image, x, y); c != background && c != CLR_INVALID) box |= QRect(x, y, 1, 1);
  return box;
}

void Review(const QImage& image, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (!dir || !*dir) return;
  const QString folder = QString::fromUtf8(dir) + QStringLiteral("/chart");
  // The result is not looked at: a folder that could not be made shows as a failed save below.
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + QStringLiteral("/") + QString::fromStdString(name) + QStringLiteral(".png")));
}

}  // namespace korvel::chart::test
