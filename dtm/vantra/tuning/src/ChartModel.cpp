/*
 * Holds the chart's curves and its extent, the time and value ranges being shown, and converts
 * between that extent and the pixels of a plot rectangle. Points enter through AddPoint, which
 * creates a curve at the first use of an id and, with automatic scaling on, refits both value
 * axes. The transformation reads extent and rectangle and answers false when a range or the plot
 * is empty, so callers must check before using a result. Sample times are taken relative to a
 * curve's first point, while rows grow downwards from the axis maximum.
 */
#include "dtm/vantra/tuning/ChartModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korvel::tuning {

namespace {

constexpr int kSideMargin = 2;
constexpr int kLegendMargin = 27;
constexpr int kPlainMargin = 2;
// Pixels far outside any window are kept at this distance instead of overflowing.
constexpr double kPixelLimit = 1 << 30;

// Converting a negative or too large double to an unsigned integer is undefined, so the ends are
// caught first. Fractions are dropped: 2.9 gives 2. Values that are not finite give 0.
std::uint32_t ToTime(double value) {
  if (!std::isfinite(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

bool ToPixel(double exact, int& pixel) {
  if (!std::isfinite(exact)) return false;
  // The limit is applied before the conversion, so the result always fits an int. On failure the
  // pixel keeps its old value.
  pixel = static_cast<int>(Nearest(std::clamp(exact, -kPixelLimit, kPixelLimit)));
  return true;
}

}  // namespace

// Rounds a non-negative number half up: 2.4 gives 2 and 2.5 gives 3.
long long Nearest(double x) {
  const double whole = std::trunc(x);
  return static_cast<long long>(whole) + (x - whole >= 0.5 ? 1 : 0);
}

// Axis 1 is the left and 2 the right; other numbers change nothing. The maximum comes before the
// minimum, as in the chart's range setters below.
void CGraph_GraphExtent::SetRange(int axis, double maximum, double minimum) {
  if (axis == 1) {
    leftMaximum = maximum;
    leftMinimum = minimum;
  } else if (axis == 2) {
    rightMaximum = maximum;
    rightMinimum = minimum;
  }
}

// ---- transformation -----------------------------------------------------------------------------------

bool CGraph_Transformation::CanMapTime() const {
  // Each of the two lengths is a divisor in one direction of the time mapping, so neither may be
  // zero.
  return m_extent.timeMaximum > m_extent.timeMinimum && m_rect.right > m_rect.left;
}

bool CGraph_Transformation::CanMapValue(int axis) const {
  const double maximum = m_extent.Maximum(axis);
  const double minimum = m_extent.Minimum(axis);
  // The difference is tested too, because two finite bounds of opposite sign can lie further apart
  // than a double can hold. A maximum below the minimum is accepted and maps upside down.
  return std::isfinite(maximum) && std::isfinite(minimum) && std::isfinite(maximum - minimum) && maximum != minimum &&
         m_rect.bottom > m_rect.top;
}

bool CGraph_Transformation::TimeToPixel(std::uint32_t time, int& x) const {
  if (!CanMapTime()) return false;
  // Subtracting as doubles lets a time before the extent give a negative offset instead of
  // wrapping. With an extent of 100 to 200 on columns 0 to 50, time 150 gives column 25 and time
  // 80 gives -10.
  const double offset = static_cast<double>(time) - static_cast<double>(m_extent.timeMinimum);
  return ToPixel(m_rect.left + offset * (m_rect.right - m_rect.left) / m_extent.TimeSpan(), x);
}

bool CGraph_Transformation::PixelToTime(int x, std::uint32_t& time) const {
  if (!CanMapTime()) return false;
  const double offset = std::trunc(static_cast<double>(m_extent.TimeSpan()) * (x - m_rect.left) /
                                   static_cast<double>(m_rect.right - m_rect.left));
  // A column left of the plot has a negative offset, which must pass through a signed integer; the
  // unsigned addition then subtracts it. Start 100 and offset -20 give 80.
  time = m_extent.timeMinimum + static_cast<std::uint32_t>(static_cast<std::int64_t>(offset));
  return true;
}

bool CGraph_Transformation::ValueToPixel(double value, int axis, int& y) const {
  if (!CanMapValue(axis) || !std::isfinite(value)) return false;
  const double maximum = m_extent.Maximum(axis);
  // The maximum lies on the top row. With rows 0 to 100 and a range of -10 to 10, the value 5
  // gives row 25.
  return ToPixel(m_rect.top + (m_rect.bottom - m_rect.top) * (maximum - value) / (maximum - m_extent.Minimum(axis)), y);
}

bool CGraph_Transformation::PixelToValue(int y, int axis, double& value) const {
  if (!CanMapValue(axis)) return false;
  const double maximum = m_extent.Maximum(axis);
  value = maximum - (y - m_rect.top) * (maximum - m_extent.Minimum(axis)) / (m_rect.bottom - m_rect.top);
  return std::isfinite(value);
}

bool CGraph_Transformation::RectToExtent(int x1, int y1, int x2, int y2, CGraph_GraphExtent& extent) const {
  // Works on a copy, so titles, scales and shown flags carry over and the caller's extent changes
  // only on success. Both value axes must be mappable, even one that is not shown.
  CGraph_GraphExtent result = m_extent;
  double values[4];
  if (!PixelToTime(x1, result.timeMinimum) || !PixelToTime(x2, result.timeMaximum) || !PixelToValue(y1, 1, values[0]) ||
      !PixelToValue(y2, 1, values[1]) || !PixelToValue(y1, 2, values[2]) || !PixelToValue(y2, 2, values[3]))
    return false;
  // The upper edge y1 gives the maximum and the lower edge y2 the minimum.
  result.SetRange(1, values[0], values[1]);
  result.SetRange(2, values[2], values[3]);
  extent = result;
  return true;
}

// ---- curve --------------------------------------------------------------------------------------------

std::size_t CGraph_Curve::StartNode(const CGraph_GraphExtent& extent) const {
  for (std::size_t n = 0; n + 1 < points.size(); ++n) {
    // Finds the last point at or before the extent's start, so that a line entering from the left
    // counts. With points at 0, 10 and 20 and a start of 15, this is the point at 10.
    if (extent.timeMinimum < points[n + 1].time - points.front().time) return n;
  }
  return points.empty() ? 0 : points.size() - 1;
}

double CGraph_Curve::Maximum(const CGraph_GraphExtent& extent) const {
  if (points.empty()) return FLT_MIN;
  double maximum = -DBL_MAX;
  // The running value is the first argument of std::max, so a sample that is not a number is
  // passed over. The scan goes on to the curve's last point, not just to the extent's end.
  for (std::size_t n = StartNode(extent); n < points.size(); ++n) maximum = std::max(maximum, points[n].value);
  return maximum;
}

double CGraph_Curve::Minimum(const CGraph_GraphExtent& extent) const {
  if (points.empty()) return FLT_MAX;
  double minimum = DBL_MAX;
  for (std::size_t n = StartNode(extent); n < points.size(); ++n) minimum = std::min(minimum, points[n].value);
  return minimum;
}

std::uint32_t TimeRoundingUnit(std::uint32_t span) {
  static constexpr struct {
    std::uint32_t below;
    std::uint32_t unit;
  } kUnits[] = {{100, 5},      {500, 10},      {1000, 50},      {5000, 100},     {10000, 500},
                {50000, 1000}, {100000, 5000}, {500000, 10000}, {1000000, 50000}};
  // The first matching row wins, so the rows must stay in ascending order. The limits are
  // exclusive: a span of 99 gives 5 and a span of 100 gives 10.
  for (const auto& row : kUnits) {
    if (span < row.below) return row.unit;
  }
  return 100000;
}

// ---- chart --------------------------------------------------------------------------------------------

void CGraph_Chart::Clear() {
  m_nCursorMode = 0;
  // The cursor may point to one of the curves, so it lets go before they are destroyed. The extent
  // is kept.
  m_Cursor.Reset();
  m_curves.clear();
  m_ids.clear();
}

void CGraph_Chart::Configure(bool gridLines, bool autoScale, double timeMaximum, double timeMinimum,
                             double valueMaximum, double valueMinimum) {
  m_bGridLines = gridLines;
  m_extent.timeMaximum = ToTime(timeMaximum);
  m_extent.timeMinimum = ToTime(timeMinimum);
  m_extent.timeUnit = u"ms";
  m_extent.SetRange(1, valueMaximum, valueMinimum);
  m_extent.SetRange(2, valueMaximum, valueMinimum);
  m_bAutoScale = autoScale;
}

void CGraph_Chart::SetValueScales(double leftScale, int leftDecimals, double rightScale, int rightDecimals) {
  m_extent.leftScale = leftScale;
  m_extent.leftDecimals = leftDecimals;
  m_extent.rightScale = rightScale;
  m_extent.rightDecimals = rightDecimals;
}

void CGraph_Chart::SetValueRange(double maximum, double minimum, int axis) {
  // With automatic scaling on, the next added point replaces this range.
  m_extent.SetRange(axis, maximum, minimum);
}

void CGraph_Chart::SetTimeRange(double timeMaximum, double timeMinimum, const std::u16string& unit) {
  m_extent.timeMaximum = ToTime(timeMaximum);
  m_extent.timeMinimum = ToTime(timeMinimum);
  m_extent.timeUnit = unit;
}

void CGraph_Chart::SetValueAxes(const std::u16string& leftTitle, bool leftShown, const std::u16string& rightTitle,
                                bool rightShown) {
  m_extent.leftTitle = leftTitle;
  m_extent.leftShown = leftShown;
  m_extent.rightTitle = rightTitle;
  m_extent.rightShown = rightShown;
}

CGraph_Curve* CGraph_Chart::FindCurve(std::uint16_t id) const {
  // Ids and curves are parallel lists: an id and its curve share one position, so both must be
  // added and removed together.
  for (std::size_t n = 0; n < m_ids.size(); ++n) {
    if (m_ids[n] == id) return m_curves[n].get();
  }
  return nullptr;
}

void CGraph_Chart::AddPoint(std::uint16_t id, std::uint8_t axis, const std::u16string& name,
                            const CGraph_DataPoint& point) {
  CGraph_Curve* curve = FindCurve(id);
  if (curve == nullptr) {
    m_curves.push_back(std::make_unique<CGraph_Curve>());
    m_ids.push_back(id);
    curve = m_curves.back().get();
  }
  // Name and axis are set with every point, so the last call decides them for the whole curve.
  curve->name = name;
  curve->axis = axis;
  if (curve->points.empty()) curve->firstPoint = point;
  curve->points.push_back(point);
  curve->lastPoint = point;
  if (m_bAutoScale) AutoScale();
}

void CGraph_Chart::SetCurveColour(std::uint16_t id, COLORREF_T colour) {
  if (CGraph_Curve* curve = FindCurve(id)) curve->colour = colour;
}

void CGraph_Chart::SetCurveVisible(std::uint16_t id, bool visible) {
  if (CGraph_Curve* curve = FindCurve(id)) curve->visible = visible;
}

void CGraph_Chart::SetCurveSteps(std::uint16_t id, bool steps) {
  if (CGraph_Curve* curve = FindCurve(id)) curve->steps = steps;
}

void CGraph_Chart::AutoScale() {
  for (int axis = 1; axis <= 2; ++axis) {
    bool any = false;
    double maximum = 0.0;
    double minimum = 0.0;
    for (const auto& curve : m_curves) {
      if (curve->axis != axis) continue;
      const double curveMaximum = curve->Maximum(m_extent);
      const double curveMinimum = curve->Minimum(m_extent);
      // The first curve sets the bounds; comparing with the initial 0 would pull zero into a range
      // of 5 to 7.
      maximum = any ? std::max(maximum, curveMaximum) : curveMaximum;
      minimum = any ? std::min(minimum, curveMinimum) : curveMinimum;
      any = true;
    }
    if (!any || maximum == minimum) {
      // A flat or empty axis gets 100 on either side, since CanMapValue refuses equal bounds. A
      // curve constantly at 5 is shown from -95 to 105.
      m_extent.SetRange(axis, maximum + 100.0, minimum - 100.0);
    } else {
      m_extent.SetRange(axis, maximum, minimum);
    }
  }
}

SChartLayout CGraph_Chart::Layout(int width, int height) const {
  SChartLayout layout;
  SChartRect& plot = layout.plot;
  const int bottomMargin = m_bLegend ? kLegendMargin : kPlainMargin;
  plot.left = kSideMargin;
  plot.right = std::max(width - kSideMargin, plot.left);
  plot.top = m_nTopMargin;
  plot.bottom = std::max(height - bottomMargin, plot.top);
  // Makes the plot height even. The legend begins at the corrected bottom and so takes in the
  // spare row.
  if ((plot.bottom - plot.top) % 2 != 0) plot.bottom -= 1;
  layout.legend = {plot.left, plot.bottom, plot.right, height};
  layout.status = {plot.left, 0, 200, plot.top};
  layout.readout = {width - 400, 0, plot.right, plot.top};
  return layout;
}

std::optional<STimeSteps> CGraph_Chart::TimeSteps(const SChartRect& plot, int labelWidth) const {
  const CGraph_Transformation mapping(m_extent, plot);
  std::uint32_t first = 0;
  // The first labelled tick must lie at least 1.4 label widths from the left edge: 70 pixels for a
  // label of 50.
  if (!mapping.PixelToTime(plot.left + labelWidth + labelWidth * 40 / 100, first)) return std::nullopt;
  const std::uint32_t unit = TimeRoundingUnit(m_extent.TimeSpan());
  STimeSteps steps;
  if (first == m_extent.timeMinimum) {
    // Here the label covers less than one unit of time. Rounding up a distance of 0 would give a
    // step of 0, so one rounding unit is used.
    steps.major = unit;
  } else {
    const std::uint64_t distance = static_cast<std::uint32_t>(first - m_extent.timeMinimum);
    // Rounds up to a multiple of the unit, in 64 bits so that the sum cannot overflow. A span of
    // 800 on 500 pixels with a label of 50 gives distance 112 and unit 50, hence a major step of
    // 150 and a minor one of 30.
    steps.major = static_cast<std::uint32_t>(std::min<std::uint64_t>((distance + unit - 1) / unit * unit, 0xFFFFFFFFu));
  }
  steps.minor = steps.major / 5;
  return steps;
}

}  // namespace korvel::tuning
