#include "controls/chart/ChartFixDivLineSerie.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "ChartMath.h"
#include "CurveReducer.h"
#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivAxis.h"

using korvel::chart::AxisSpan;
using korvel::chart::AxisToWindow;
using korvel::chart::WindowScale;

namespace {

AxisSpan SpanOf(const CChartAxis& axis) {
  return AxisSpan(axis.GetMinimum(), axis.GetMaximum(), axis.GetStartPixel(), axis.GetEndPixel(), axis.IsHorizontal(),
                  axis.IsReversed());
}

WindowScale ScaleOnto(const CChartAxis& axis, double low, double high) {
  return WindowScale(low, high, axis.GetMinimum(), axis.GetMaximum());
}

// The pixels of points, prepared once per drawing from the series' windows and the axes' spans: the same
// arithmetic as ValueToPixel, without asking the axes for every point.
struct CurveMapping {
  bool hasX = false, hasY = false;
  WindowScale xWindow{0, 0, 0, 0}, yWindow{0, 0, 0, 0};
  AxisSpan xSpan{0, 0, 0, 0, true, false}, ySpan{0, 0, 0, 0, false, false};

  LONG X(double t) const { return hasX ? xSpan.Pixel(xWindow.ToAxis(t)) : 0; }
  LONG Y(double v) const { return hasY ? ySpan.Pixel(yWindow.ToAxis(v)) : 0; }
  POINT operator()(const SChartXYPoint& p) const { return POINT{X(p.X), Y(p.Y)}; }
};

// The value extremes of points [from, to] (infinities when there are none), from the block summaries where
// a range covers whole blocks.
struct ChartValueBlocks {
  const SChartXYPoint* points;
  const CChartFixDivLineSerie::SValueBlock* blocks;  // null: every point is read
  std::uint32_t size;

  static void Scan(const SChartXYPoint* points, std::uint32_t from, std::uint32_t to, double& low, double& high,
                   bool& nan) {
    for (std::uint32_t i = from; i <= to; ++i) {
      const double v = points[i].Y;
      nan |= v != v;
      low = v < low ? v : low;
      high = v > high ? v : high;
    }
  }
  void Extremes(std::uint32_t from, std::uint32_t to, double& low, double& high, bool& notANumber) const {
    low = std::numeric_limits<double>::infinity(), high = -low;
    bool nan = false;
    const std::uint32_t firstBlock = from / size + (from % size != 0 ? 1 : 0), endBlock = (to + 1) / size;
    if (!blocks || firstBlock >= endBlock) {
      Scan(points, from, to, low, high, nan);
    } else {
      if (from < firstBlock * size) Scan(points, from, firstBlock * size - 1, low, high, nan);
      for (std::uint32_t b = firstBlock; b < endBlock; ++b) {
        nan |= blocks[b].notANumber;
        low = blocks[b].low < low ? blocks[b].low : low;
        high = blocks[b].high > high ? blocks[b].high : high;
      }
      if (endBlock * size <= to) Scan(points, endBlock * size, to, low, high, nan);
    }
    notANumber = nan;
  }
};

// The reduced polyline column by column without converting every point: the time's pixel is monotonic, so a
// column's points are found by binary search, and the value's pixel is monotonic, so a column's extreme rows
// are those of its extreme values. Gives the columns to the reducer as the point by point trace would (a
// column with a value that is not a number goes point by point); false, with nothing given, where that trace
// differs from the raw chain of every point: a first pixel at (0, 0), or a time that is not a number.
bool TraceColumns(const SChartXYPoint* points, std::uint32_t first, std::uint32_t last, const CurveMapping& map,
                  bool hold, const ChartValueBlocks& values, korvel::chart::CurveReducer& reducer) {
  const POINT start = map(points[first]);
  if ((start.x == 0 && start.y == 0) || std::isnan(points[last].X)) return false;
  LONG previousRow = 0;     // the last row of the column before: a held value's corner
  std::uint32_t guess = 1;  // the length of the column before
  for (std::uint32_t s = first; s <= last;) {
    const LONG x = map.X(points[s].X);
    // The column's end: first where the column before ended as long, then doubling the step while still in
    // the column, then a binary search between the last point in it and the first beyond.
    std::uint32_t low = s, high = last;
    const std::uint32_t expected = s + std::min(guess - 1, last - s);
    if (map.X(points[expected].X) != x) {
      high = expected - 1;
    } else {
      low = expected;
      for (std::uint32_t step = 1; low < last;) {
        const std::uint32_t probe = low + std::min(step, last - low);
        if (map.X(points[probe].X) != x) {
          high = probe - 1;
          break;
        }
        low = probe;
        step = step > (std::numeric_limits<std::uint32_t>::max() >> 1) ? last - low : step * 2;
      }
    }
    while (low < high) {
      const std::uint32_t mid = low + (high - low + 1) / 2;
      if (map.X(points[mid].X) == x)
        low = mid;
      else
        high = mid - 1;
    }
    const std::uint32_t e = low;
    guess = e - s + 1;
    const bool corner = hold && s != first;  // the chain starts at the corner with the previous row
    double vLow = 0, vHigh = 0;
    bool nan = false;
    values.Extremes(s, e, vLow, vHigh, nan);
    if (nan) {
      if (corner) reducer.Add(POINT{x, previousRow});
      for (std::uint32_t i = s; i <= e; ++i) reducer.Add(map(points[i]));
      previousRow = map.Y(points[e].Y);
      s = e + 1;
      continue;
    }
    reducer.Flush();
    const LONG firstRow = corner ? previousRow : map.Y(points[s].Y), lastRow = map.Y(points[e].Y);
    const LONG a = map.Y(vLow), b = map.Y(vHigh);
    const LONG lowRow = std::min({a, b, firstRow}), highRow = std::max({a, b, firstRow});
    // An extreme the chain ends at counts as left only where it comes before the chain's last stretch on it.
    const auto leftBefore = [&](LONG row) {
      if (lastRow != row) return true;
      std::uint32_t t = e;
      while (t > s && map.Y(points[t - 1].Y) == row) --t;
      if (t == s) return false;  // only the corner comes before; on the row, the column would be one row
      double pLow = 0, pHigh = 0;
      bool unused = false;
      values.Extremes(s, t - 1, pLow, pHigh, unused);
      return (corner && firstRow == row) || map.Y(pLow) == row || map.Y(pHigh) == row;
    };
    reducer.Column(x, firstRow, lastRow, lowRow, highRow, leftBefore(lowRow), leftBefore(highRow), !corner && s == e);
    previousRow = lastRow;
    s = e + 1;
  }
  return true;
}

// The polyline of the points from `first` to `last` as the series draws it: in line mode every pixel that
// differs from the one kept before (the comparison starts from (0, 0)); in sample-and-hold mode each new
// pixel preceded, from the second index on, by the corner at its x and the previous y.
template <class Sink>
void TracePolyline(const SChartXYPoint* points, std::uint32_t first, std::uint32_t last, const CurveMapping& map,
                   bool hold, Sink&& sink) {
  POINT previous{0, 0};
  for (std::uint32_t i = first; i <= last; ++i) {
    const POINT p = map(points[i]);
    if (p.x == previous.x && p.y == previous.y) continue;
    if (hold && i != first) sink(POINT{p.x, previous.y});
    sink(p);
    previous = p;
  }
}

}  // namespace

CChartFixDivLineSerie::CChartFixDivLineSerie(CChartCtrl* chart) : CChartXYSerie(chart) {
  CChartFixDivLineSerie::PrependTypeName();
}

int CChartFixDivLineSerie::DivisionsOf(const CChartAxis* axis) {
  if (!axis || !axis->IsKindOf(u"CChartFixDivAxis")) return 0;
  return std::max(0, static_cast<const CChartFixDivAxis*>(axis)->GetDivisions());
}

bool CChartFixDivLineSerie::GetTimeWindow(double& low, double& high) const {
  const int n = DivisionsOf(m_horizontalAxis);
  if (n <= 0) return false;
  low = m_time.origin;
  high = m_time.origin + n * m_time.perDivision;
  return true;
}

bool CChartFixDivLineSerie::GetValueWindow(double& low, double& high) const {
  const int n = DivisionsOf(m_verticalAxis);
  if (n <= 0) return false;
  low = -m_value.origin - n * m_value.perDivision / 2;
  high = -m_value.origin + n * m_value.perDivision / 2;
  return true;
}

CPoint CChartFixDivLineSerie::ValueToPixel(double x, double y) const {
  CPoint pixel(0, 0);
  double low = 0, high = 0;
  if (GetTimeWindow(low, high)) {
    pixel.x = m_horizontalAxis->ValueToPixel(ScaleOnto(*m_horizontalAxis, low, high).ToAxis(x));
  }
  if (GetValueWindow(low, high)) {
    pixel.y = m_verticalAxis->ValueToPixel(ScaleOnto(*m_verticalAxis, low, high).ToAxis(y));
  }
  return pixel;
}

double CChartFixDivLineSerie::PixelToValueX(int pixel) const {
  double low = 0, high = 0;
  if (!GetTimeWindow(low, high)) return 0;
  return AxisToWindow(m_horizontalAxis->PixelToValue(pixel), m_horizontalAxis->GetMinimum(),
                      m_horizontalAxis->GetMaximum(), low, high);
}

double CChartFixDivLineSerie::PixelToValueY(int pixel) const {
  double low = 0, high = 0;
  if (!GetValueWindow(low, high)) return 0;
  return AxisToWindow(m_verticalAxis->PixelToValue(pixel), m_verticalAxis->GetMinimum(), m_verticalAxis->GetMaximum(),
                      low, high);
}

CPoint CChartFixDivLineSerie::GetPointPixel(std::uint32_t index) const {
  if (index >= m_count) return CPoint(0, 0);
  return ValueToPixel(m_points[index].X, m_points[index].Y);
}

bool CChartFixDivLineSerie::SetTimeRange(double minimum, double maximum) {
  const int n = DivisionsOf(m_horizontalAxis);
  if (n <= 0) return false;
  m_time.origin = minimum;
  m_time.perDivision = (maximum - minimum) / n;
  return true;
}

bool CChartFixDivLineSerie::SetValueRange(double minimum, double maximum) {
  const int n = DivisionsOf(m_verticalAxis);
  if (n <= 0) return false;
  m_value.origin = -(minimum + (maximum - minimum) / 2);
  m_value.perDivision = (maximum - minimum) / n;
  return true;
}

void CChartFixDivLineSerie::RoundScale(double& perDivision, double& origin, int decimals) {
  // A step of 0 (points that share one time or value) or one that is not finite has no decimal exponent:
  // the scale stays as it is rather than searching for one for ever.
  if (perDivision == 0 || !std::isfinite(perDivision)) return;
  double q = std::fabs(perDivision);
  int exponent = 0;
  if (q >= 1) {
    while (std::trunc(q / 10) > 0) q /= 10, ++exponent;
  } else {
    int multiplications = 0;
    while (std::trunc(q / 10) == 0) q *= 10, ++multiplications;
    exponent = 1 - multiplications;
  }
  const long long finest = -std::llabs(static_cast<long long>(decimals));
  const long long e = std::max<long long>(exponent - 1, finest);
  const double factor = std::pow(10.0, static_cast<double>(e >= 0 ? e : -e));
  if (factor == 0 || !std::isfinite(factor)) return;
  const auto round = [&](double v, bool up) {
    if (!std::isfinite(v) || std::fabs(v) >= 3.4028235e38) return v;
    const double scaled = e >= 0 ? v / factor : v * factor;
    if (std::fabs(scaled) < 1 || std::fabs(scaled) > INT_MAX) return v;
    const double steps = up ? std::ceil(scaled) : std::floor(scaled);
    return e >= 0 ? steps * factor : steps / factor;
  };
  perDivision = round(perDivision, true);
  origin = round(origin, false);
}

void CChartFixDivLineSerie::RefreshAutoScale(bool redraw) {
  if (m_chart) m_chart->SuspendRedraw();
  double low = 0, high = 0;
  if (m_time.automatic && GetXExtremes(low, high) && SetTimeRange(low, high))
    RoundScale(m_time.perDivision, m_time.origin, m_time.decimals);
  if (m_value.automatic && GetYExtremes(low, high) && SetValueRange(low, high)) {
    // 5 % of the range above the highest value (the factor in single precision, as the scale always had it).
    const int n = DivisionsOf(m_verticalAxis);
    const double d = static_cast<double>(0.05f) * m_value.perDivision;
    m_value.origin -= 0.5 * n * d;
    const double finest = m_value.decimals < 0 ? 1.0 : std::pow(10.0, -m_value.decimals);
    m_value.perDivision = std::max(finest, m_value.perDivision + d);
    RoundScale(m_value.perDivision, m_value.origin, m_value.decimals);
  }
  if (m_chart && m_chart->HasDragLineCursors()) {
    double value = 0;
    if (ValueAt(m_cursorTime, value)) m_valueAtCursor = value;
  }
  if (m_chart) {
    if (redraw) m_chart->Redraw();
    m_chart->ResumeRedraw();
  }
}

bool CChartFixDivLineSerie::SetPoints(const double* x, const double* y, std::uint32_t count) {
  if (count > 0 && (!x || !y)) return false;
  if (!Reserve(count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) m_points[i] = SChartXYPoint{x[i], y[i], 0};
  m_count = count;
  Arrange();
  RefreshAutoScale(true);
  return true;
}

void CChartFixDivLineSerie::SetPenWidth(int width) {
  m_penWidth = width;
  RedrawChart();
}

void CChartFixDivLineSerie::SetPenStyle(int style) {
  m_penStyle = style;
  RedrawChart();
}

void CChartFixDivLineSerie::GetValueScale(double& perDivision, std::u16string& unitText) const {
  perDivision = m_value.perDivision;
  unitText = m_value.unit.empty() ? std::u16string() : m_value.unit + u"/div";
}

void CChartFixDivLineSerie::GetTimeScale(double& perDivision, std::u16string& unitText) const {
  perDivision = m_time.perDivision;
  unitText = m_time.unit.empty() ? std::u16string() : m_time.unit + u"/div";
}

void CChartFixDivLineSerie::SetChannelRange(double minimum, double maximum) {
  m_channelMin = minimum;
  m_channelMax = maximum;
  if (CChartXYDragLineCursor* cursor = m_chart ? m_chart->GetLastDragLineCursor() : nullptr)
    OnCursorMoved(cursor, 0, 0, cursor->GetPosition(), 0);
}

void CChartFixDivLineSerie::OnCursorMoved(CChartCursor*, double, double, int xPixel, int) {
  m_cursorTime = PixelToValueX(xPixel);
  double value = 0;
  m_valueAtCursor = ValueAt(m_cursorTime, value) ? value : 0;
}

bool CChartFixDivLineSerie::ValueAt(double t, double& value) const {
  if (m_count == 0 || !m_visible) return false;
  const SChartXYPoint* p = m_points.get();
  if (t < p[0].X || t >= p[m_count - 1].X) {
    value = 0;
    return true;
  }
  std::uint32_t i = 0;
  if (m_ordering == 1) {
    // Sorted by time: the first pair around t starts before the first point at or after t.
    const SChartXYPoint* at =
        std::partition_point(p + 1, p + m_count, [t](const SChartXYPoint& q) { return ChartKeyLess(q.X, t); });
    i = static_cast<std::uint32_t>(at - p) - 1;
  } else {
    while (i + 1 < m_count && !(p[i].X <= t && t <= p[i + 1].X)) ++i;
  }
  if (i + 1 >= m_count || !(p[i].X <= t && t <= p[i + 1].X)) return false;
  const SChartXYPoint& a = p[i];
  const SChartXYPoint& b = p[i + 1];
  if (m_sampleAndHold || a.X == b.X)
    value = a.Y;
  else
    value = a.Y + (b.Y - a.Y) * (t - a.X) / (b.X - a.X);
  return true;
}

bool CChartFixDivLineSerie::GetVisibleRange(std::uint32_t& first, std::uint32_t& last) const {
  if (m_count == 0) return false;
  if (m_ordering != 1 && m_ordering != 2) {
    first = 0;
    last = m_count - 1;
    return true;
  }
  double low = 0, high = 0;
  const bool byTime = m_ordering == 1;
  if (!(byTime ? GetTimeWindow(low, high) : GetValueWindow(low, high))) low = high = 0;
  const SChartXYPoint* p = m_points.get();
  // A binary search whose answer lies next to v: the last key not above v or the first above it, as the
  // path goes; the one-point widening of the drawing reaches past both window edges either way.
  const auto upperBound = [&](double v, std::uint32_t from, std::uint32_t to) {
    long long lo = from, hi = to;
    for (;;) {
      const long long mid = lo + (hi - lo) / 2;
      if (ChartKeyLess(v, byTime ? p[mid].X : p[mid].Y)) {
        if (lo >= mid) return static_cast<std::uint32_t>(lo);
        hi = mid - 1;
      } else {
        if (mid >= hi) return static_cast<std::uint32_t>(hi);
        lo = mid + 1;
      }
    }
  };
  first = upperBound(low, 0, m_count - 1);
  last = upperBound(high, first, m_count - 1);
  return true;
}

bool CChartFixDivLineSerie::ZoomToAxisRange(const CChartAxis* axis, double minimum, double maximum) {
  if (!axis) return false;
  double low = 0, high = 0;
  const double a = axis->GetMinimum(), b = axis->GetMaximum();
  if (axis == m_horizontalAxis && GetTimeWindow(low, high)) {
    if (!m_timeSaved) m_savedTime = m_time, m_timeSaved = true;
    const double from = AxisToWindow(minimum, a, b, low, high), to = AxisToWindow(maximum, a, b, low, high);
    m_time.origin = from;
    m_time.perDivision = (to - from) / DivisionsOf(m_horizontalAxis);
    return true;
  }
  if (axis == m_verticalAxis && GetValueWindow(low, high)) {
    if (!m_valueSaved) m_savedValue = m_value, m_valueSaved = true;
    const double from = AxisToWindow(minimum, a, b, low, high), to = AxisToWindow(maximum, a, b, low, high);
    m_value.origin = -(from + (to - from) / 2);
    m_value.perDivision = (to - from) / DivisionsOf(m_verticalAxis);
    return true;
  }
  return false;
}

void CChartFixDivLineSerie::UndoZoom(bool horizontal) {
  bool& saved = horizontal ? m_timeSaved : m_valueSaved;
  if (!saved) return;
  SChartScaleGroup& group = horizontal ? m_time : m_value;
  const SChartScaleGroup& before = horizontal ? m_savedTime : m_savedValue;
  group.perDivision = before.perDivision;
  group.origin = before.origin;
  saved = false;
}

void CChartFixDivLineSerie::OnArranged() {
  m_blockCount = (m_count + kBlockSize - 1) / kBlockSize;
  if (m_blockCount > m_blockCapacity || !m_blocks) {
    m_blocks.reset(new (std::nothrow) SValueBlock[m_blockCount]);
    m_blockCapacity = m_blocks ? m_blockCount : 0;
  }
  if (!m_blocks) return;
  for (std::uint32_t b = 0; b < m_blockCount; ++b) {
    SValueBlock& block = m_blocks[b];
    block.low = std::numeric_limits<double>::infinity(), block.high = -block.low;
    block.notANumber = false;
    ChartValueBlocks::Scan(m_points.get(), b * kBlockSize, std::min(m_count, (b + 1) * kBlockSize) - 1, block.low,
                           block.high, block.notANumber);
  }
}

void CChartFixDivLineSerie::DrawLegendSample(CDC* dc, const CRect& rect) {
  if (!dc || m_name.empty()) return;
  CBrush brush(m_colour);
  const int top = rect.top + rect.Height() / 2;
  const CRect sample(rect.left, top, rect.right, top + rect.Height());
  dc->FillRect(&sample, &brush);
}

void CChartFixDivLineSerie::DrawAll(CDC* dc) {
  if (!m_visible || !dc || !dc->GetPainter()) return;
  std::uint32_t first = 0, last = 0;
  if (!GetVisibleRange(first, last)) return;
  if (first > 0) --first;
  if (last < m_count - 1) ++last;
  if (first == last) return;
  DrawCurve(dc, first, last);
  m_lastDrawn = last;
}

void CChartFixDivLineSerie::DrawCurve(CDC* dc, std::uint32_t first, std::uint32_t last) {
  CPen pen;
  if (m_penStyle == PS_SOLID) {
    pen.CreatePen(PS_SOLID, m_penWidth, m_colour);
  } else {
    const LOGBRUSH brush{BS_SOLID, m_colour, 0};
    pen.CreatePen(PS_GEOMETRIC | m_penStyle, m_penWidth, &brush);
  }
  CurveMapping map;
  double low = 0, high = 0;
  if ((map.hasX = GetTimeWindow(low, high))) {
    map.xWindow = ScaleOnto(*m_horizontalAxis, low, high);
    map.xSpan = SpanOf(*m_horizontalAxis);
  }
  if ((map.hasY = GetValueWindow(low, high))) {
    map.yWindow = ScaleOnto(*m_verticalAxis, low, high);
    map.ySpan = SpanOf(*m_verticalAxis);
  }
  // Solid pens of one or two pixels draw the same pixels from the reduced curve; a dashed pen's pattern
  // would move, so it draws the polyline of every point.
  const int style = m_penStyle & PS_STYLE_MASK;
  const bool reduce = (style == PS_SOLID || style == PS_INSIDEFRAME) && m_penWidth <= 2;
  std::vector<POINT> polyline;
  try {
    if (reduce) {
      korvel::chart::CurveReducer reducer(polyline);
      const ChartValueBlocks values{m_points.get(), m_blocks.get(), kBlockSize};
      if (!TraceColumns(m_points.get(), first, last, map, m_sampleAndHold, values, reducer))
        TracePolyline(m_points.get(), first, last, map, m_sampleAndHold, [&](POINT p) { reducer.Add(p); });
      reducer.Flush();
    } else {
      TracePolyline(m_points.get(), first, last, map, m_sampleAndHold, [&](POINT p) { polyline.push_back(p); });
    }
  } catch (const std::bad_alloc&) {
    return;  // a curve too long for memory is left out of this picture; the points stay
  }
  if (polyline.size() > static_cast<std::size_t>(INT_MAX)) return;
  dc->SaveDC();
  dc->SetBkMode(TRANSPARENT);
  dc->IntersectClipRect(&m_drawingRect);
  dc->SelectObject(&pen);
  try {
    dc->Polyline(polyline.data(), static_cast<int>(polyline.size()));
  } catch (const std::bad_alloc&) {
  }
  dc->RestoreDC(-1);
}
