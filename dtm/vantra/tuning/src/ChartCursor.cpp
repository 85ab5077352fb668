// The chart's measuring cursor, its rubber-band zoom with the history of zoomed extents, the outward rounding
// of the value axes after a zoom, and the curve's value at a pixel column that the cursor and the double click
// rely on.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "dtm/vantra/tuning/ChartModel.h"

namespace korvel::tuning {

namespace {

// Rows computed from far-off values are kept within this distance instead of overflowing.
constexpr long long kRowLimit = 1LL << 30;
// Value at and above which the readout switches to the exponent form.
constexpr double kWideValue = 100000.0;
// The tooltip's decimals are held to what a number can show.
constexpr int kMostDecimals = 20;

// Each char becomes one UTF-16 unit, which is right for ASCII only. Units and titles are therefore
// appended outside Print and do not pass through it.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

template <class... Values>
std::u16string Print(const char* pattern, Values... values) {
  // Longer text is cut to the buffer. The longest number the tooltip can ask for, a double near
  // its maximum with 20 decimals, takes about 330 characters and fits.
  char text[512];
  std::snprintf(text, sizeof text, pattern, values...);
  return Widen(text);
}

// Divides (or, for a negative count, multiplies) by ten `count` times, one step after the other.
double ShiftDecades(double value, int count) {
  // Only one of the two loops runs. A count of 2 turns 1230 into 12.3 and a count of -2 turns 12.3
  // back into 1230; RoundAxis uses the pair to go to whole steps and back.
  for (int n = 0; n < count; ++n) value /= 10.0;
  for (int n = 0; n > count; --n) value *= 10.0;
  return value;
}

// A value with the display settings of its axis. The readout prints the value as it is; scale and
// decimals act in the tooltip alone.
struct SShownValue {
  double value = 0.0;
  std::u16string unit;
  double scale = 1.0;
  int decimals = 0;
};

std::u16string ReadoutText(bool attached, const std::u16string& timeUnit, std::uint32_t time, const SShownValue& first,
                           const SShownValue* second) {
  const bool seconds = timeUnit == u"ms";
  const bool wide = first.value >= kWideValue;
  // The size of the first value also picks the precision of the time. With the unit "ms", time
  // 1500 and value 2.5 give "1.500 s; 2.500", while value 120000 gives "1.5 s; 1.2e+05". The
  // second value chooses its form for itself.
  const char* pattern = seconds ? (wide ? "%.1f s; %.1e" : "%.3f s; %.3f") : (wide ? "%.1f ms; %.1e" : "%.3f ms; %.3f");
  std::u16string text = attached ? u"Attached Cursor: " : u"Free Cursor: ";
  text += Print(pattern, static_cast<double>(time) / 1000.0, first.value) + u" " + first.unit;
  if (second != nullptr)
    text += Print(second->value < kWideValue ? " ; %.3f" : " ; %.1e", second->value) + u" " + second->unit;
  return text;
}

std::u16string TooltipValue(const SShownValue& shown) {
  // printf takes a negative precision as none given and would print six decimals, hence the lower
  // bound of 0.
  return Print("%.*f ", std::clamp(shown.decimals, 0, kMostDecimals), shown.value * shown.scale) + shown.unit;
}

std::u16string TooltipText(std::uint32_t time, const SShownValue& first, const SShownValue* second) {
  std::u16string text = Print("%.0f ms", static_cast<double>(time) / 1000.0) + u"\n";
  if (second == nullptr) return text + TooltipValue(first);
  return text + u"Value:\t" + TooltipValue(first) + u";" + TooltipValue(*second);
}

// Every axis number other than 2 reads as the left axis, so Read checks a curve's axis before it
// comes here.
SShownValue AxisValue(const CGraph_GraphExtent& extent, int axis, double value) {
  if (axis == 2) return {value, extent.rightTitle, extent.rightScale, extent.rightDecimals};
  return {value, extent.leftTitle, extent.leftScale, extent.leftDecimals};
}

}  // namespace

// The right and bottom edges are outside: a rectangle from 0 to 10 holds the pixels 0 to 9.
bool Contains(const SChartRect& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// ---- axis rounding ------------------------------------------------------------------------------------

void CGraph_GraphExtent::RoundAxis(int axis) {
  if (axis != 1 && axis != 2) return;
  double minimum = Minimum(axis);
  double maximum = Maximum(axis);
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;
  const double span = maximum - minimum;
  int decades = 0;
  // Counts how often the span can be divided by ten with a whole part left: 250 gives 2, 7 gives
  // 0. A span that is zero, negative or beyond the float range keeps the count at 0.
  if (span > 0.0 && span < FLT_MAX) {
    for (double rest = span; std::trunc(rest / 10.0) > 0.0; rest /= 10.0) ++decades;
  }
  // The rounding step is ten to this exponent, one decade finer than the span's leading digit. A
  // range of 12 to 262 has span 250, exponent 1 and step 10, and becomes 10 to 270; a span of 7
  // has exponent -1 and step 0.1.
  const int exponent = decades - 1;
  // The minimum goes down and the maximum up, so the rounded range still covers what was shown. A
  // bound at or beyond the float range stays as it is.
  if (minimum > -FLT_MAX) minimum = ShiftDecades(std::floor(ShiftDecades(minimum, exponent)), -exponent);
  if (maximum < FLT_MAX) maximum = ShiftDecades(std::ceil(ShiftDecades(maximum, exponent)), -exponent);
  SetRange(axis, maximum, minimum);
  if (axis == 1) {
    leftRounded = true;
    leftExponent = exponent;
  } else {
    rightRounded = true;
    rightExponent = exponent;
  }
}

void CGraph_GraphExtent::RoundShownAxes() {
  if (leftShown) RoundAxis(1);
  if (rightShown) RoundAxis(2);
}

// ---- value at a column --------------------------------------------------------------------------------

void CGraph_Interpolation::At(int x, double first, double second, double& value, int& y) const {
  // The rectangle holds two samples rather than an ordered area: left and bottom are the first
  // sample's pixel, right and top the second's. On a falling curve top is therefore the larger
  // number.
  const int xp = m_rect.left;
  const int yq = m_rect.top;
  const int xq = m_rect.right;
  const int yp = m_rect.bottom;
  // A step curve holds the first sample's value up to the next one. Two samples in one pixel
  // column take the same path, which also keeps the division below from a zero width.
  if (m_bSteps || xp == xq) {
    value = first;
    y = yp;
    return;
  }
  const double columns = static_cast<double>(xq) - xp;
  value = first + (second - first) / columns * (x - xp);
  // Pixel rows grow downwards, so the rise is subtracted. From column 10, row 100 to column 20,
  // row 60, column 15 has a rise of 20 and lands on row 80.
  const long long rise = Nearest((static_cast<double>(yp) - yq) / columns * (x - xp));
  y = static_cast<int>(std::clamp(yp - rise, -kRowLimit, kRowLimit));
}

// Turns the column into a time, finds the pair of samples around it and interpolates between them.
// Needs the samples in ascending time order. The time is filled in even when found stays false.
SCurveValue CGraph_Curve::ValueAt(const CGraph_GraphExtent& extent, const SChartRect& plot, int x) const {
  SCurveValue result;
  if (points.empty()) return result;
  const CGraph_Transformation mapping(extent, plot);
  if (!mapping.PixelToTime(x, result.time)) return result;
  const std::uint32_t origin = points.front().time;
  // The extent counts time from the curve's first sample, while the samples keep their own times,
  // so the first sample's time is added for the search and taken off again for the pixels.
  const std::uint32_t target = result.time + origin;
  for (std::size_t n = 0; n + 1 < points.size(); ++n) {
    const CGraph_DataPoint& p = points[n];
    const CGraph_DataPoint& q = points[n + 1];
    // Takes the first pair that ends after the target. With samples at 100, 110 and 120 and a
    // target of 110, that is the pair 110 to 120. A target at or after the last sample finds no
    // pair.
    if (q.time <= target) continue;
    int xp = 0, xq = 0, yp = 0, yq = 0;
    if (!mapping.TimeToPixel(p.time - origin, xp) || !mapping.TimeToPixel(q.time - origin, xq) ||
        !mapping.ValueToPixel(p.value, axis, yp) || !mapping.ValueToPixel(q.value, axis, yq))
      return result;
    CGraph_Interpolation(extent, {xp, yq, xq, yp}, steps).At(x, p.value, q.value, result.value, result.y);
    result.found = true;
    return result;
  }
  return result;
}

// ---- cursor -------------------------------------------------------------------------------------------

void CGraph_Cursor::Attach(const CGraph_Curve* curve) {
  if (curve == nullptr) return Detach();
  // The cursor keeps a bare pointer to a curve that the chart owns, so it must be detached before
  // that curve is destroyed. Attaching does not activate the cursor.
  m_pCurve = curve;
  m_Colour = curve->colour;
}

void CGraph_Cursor::Detach() {
  m_pCurve = nullptr;
  m_Colour = kDefaultColour;
}

void CGraph_Cursor::SetActive(bool active) {
  m_bActive = active;
  // Switching off also drops the curve; switching on leaves an attachment as it is, so
  // SetCursorMode detaches first for a free cursor.
  if (!active) Detach();
}

void CGraph_Cursor::Reset() { SetActive(false); }

SCursorReading CGraph_Cursor::Read(const CGraph_GraphExtent& extent, const SChartRect& plot, int x, int y) const {
  SCursorReading reading;
  if (!m_bActive) return reading;
  // Outside the plot an active cursor still gives a readout, with time and value zero, but adds no
  // tooltip text and no marker.
  if (!Contains(plot, x, y)) {
    reading.readout = true;
    reading.text = ReadoutText(IsAttached(), extent.timeUnit, 0, {}, nullptr);
    return reading;
  }
  if (m_pCurve != nullptr) {
    const SCurveValue at = m_pCurve->ValueAt(extent, plot, x);
    if (at.found && (m_pCurve->axis == 1 || m_pCurve->axis == 2)) {
      const SShownValue shown = AxisValue(extent, m_pCurve->axis, at.value);
      reading.readout = true;
      reading.text = ReadoutText(true, extent.timeUnit, at.time, shown, nullptr);
      reading.tooltip = TooltipText(at.time, shown, nullptr);
      // The marker sits on the curve at the mouse column, whatever the mouse row; the free cursor
      // below marks the mouse position itself.
      reading.markers.push_back({x, at.y, m_pCurve->axis == 2});
      return reading;
    }
  }
  const CGraph_Transformation mapping(extent, plot);
  std::uint32_t time = 0;
  if (!mapping.PixelToTime(x, time)) return reading;
  // A cursor whose curve has no sample here reads both axes, as a free cursor over two shown axes.
  const bool both = m_pCurve != nullptr || (extent.leftShown && extent.rightShown);
  // A free cursor with no shown axis has no value to report.
  if (!both && !extent.leftShown && !extent.rightShown) return reading;
  if (!both) {
    const int axis = extent.leftShown ? 1 : 2;
    double value = 0.0;
    if (!mapping.PixelToValue(y, axis, value)) return reading;
    const SShownValue shown = AxisValue(extent, axis, value);
    reading.readout = true;
    reading.text = ReadoutText(false, extent.timeUnit, time, shown, nullptr);
    reading.tooltip = TooltipText(time, shown, nullptr);
    reading.markers.push_back({x, y, axis == 2});
    return reading;
  }
  double left = 0.0, right = 0.0;
  if (!mapping.PixelToValue(y, 1, left) || !mapping.PixelToValue(y, 2, right)) return reading;
  const SShownValue first = AxisValue(extent, 1, left);
  const SShownValue second = AxisValue(extent, 2, right);
  reading.readout = true;
  reading.text = ReadoutText(IsAttached(), extent.timeUnit, time, first, &second);
  reading.tooltip = TooltipText(time, first, &second);
  reading.markers.push_back({x, y, false});
  reading.markers.push_back({x, y, true});
  return reading;
}

// ---- zoom ---------------------------------------------------------------------------------------------

void CGraph_Zooming::Start(int x, int y) {
  m_bDragging = true;
  m_nAnchorX = x;
  m_nAnchorY = y;
  // The band starts empty at the anchor, so a press and release on one pixel leaves nothing for
  // Apply to zoom.
  m_Band = {x, y, x, y};
}

void CGraph_Zooming::UpdateBand(const SChartRect& plot, int x, int y) {
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
  // not allow. The pointer may leave the plot during a drag; the band may not.
  x = std::clamp(x, plot.left, std::max(plot.left, plot.right));
  y = std::clamp(y, plot.top, std::max(plot.top, plot.bottom));
  (m_nAnchorX < x ? m_Band.right : m_Band.left) = x;
  (m_nAnchorY < y ? m_Band.bottom : m_Band.top) = y;
}

bool CGraph_Zooming::Apply(CGraph_GraphExtent& extent, const SChartRect& plot) {
  if (plot.right - plot.left < 1 || plot.bottom - plot.top < 1) return false;
  if (m_Band.right - m_Band.left < 1 || m_Band.bottom - m_Band.top < 1) return false;
  CGraph_GraphExtent zoomed;
  const CGraph_Transformation mapping(extent, plot);
  if (!mapping.RectToExtent(m_Band.left, m_Band.top, m_Band.right, m_Band.bottom, zoomed)) return false;
  // Times are cut to whole units, so a narrow band can start and end at the same time. With a span
  // of 10 over 100 pixels, offsets 20 and 25 both give 2, and the zoom is refused.
  if (zoomed.timeMinimum >= zoomed.timeMaximum) return false;
  if (zoomed.leftShown && !(zoomed.leftMinimum < zoomed.leftMaximum)) return false;
  if (zoomed.rightShown && !(zoomed.rightMinimum < zoomed.rightMaximum)) return false;
  // The old extent must be saved before it is overwritten. Every refusal above returns before
  // this, so a failed zoom leaves both extent and history unchanged.
  m_History.push_front(extent);
  extent = zoomed;
  return true;
}

bool CGraph_Zooming::Back(CGraph_GraphExtent& extent) {
  if (m_History.empty()) return false;
  const CGraph_GraphExtent& previous = m_History.front();
  // Only the ranges are restored; titles, units, scales and shown axes keep their present
  // settings. The entry is removed last because previous refers into the history.
  extent.timeMinimum = previous.timeMinimum;
  extent.timeMaximum = previous.timeMaximum;
  extent.SetRange(1, previous.leftMaximum, previous.leftMinimum);
  extent.SetRange(2, previous.rightMaximum, previous.rightMinimum);
  m_History.pop_front();
  return true;
}

// ---- the chart's cursor modes and mouse ---------------------------------------------------------------

void CGraph_Chart::SetCursorMode(int mode, std::uint16_t id) {
  m_nCursorMode = mode;
  m_nCursorCurve = id;
  // Mode 2 needs a known, visible curve. If there is none, the cursor is reset as for any mode
  // other than 1, though mode and id stay stored.
  const CGraph_Curve* curve = mode == 2 ? FindCurve(id) : nullptr;
  if (mode == 1) {
    m_Cursor.Detach();
    m_Cursor.SetActive(true);
  } else if (curve != nullptr && curve->visible) {
    m_Cursor.Attach(curve);
    m_Cursor.SetActive(true);
  } else {
    m_Cursor.Reset();
  }
}

bool CGraph_Chart::MouseMove(const SChartRect& plot, int x, int y) {
  m_nMouseX = x;
  m_nMouseY = y;
  if (m_Zooming.IsDragging()) m_Zooming.UpdateBand(plot, x, y);
  return m_Cursor.IsActive() || m_Zooming.IsDragging();
}

bool CGraph_Chart::LeftButtonDown(const SChartRect& plot, int x, int y) {
  if (!Contains(plot, x, y)) return false;
  m_Zooming.Start(x, y);
  return true;
}

bool CGraph_Chart::LeftButtonUp(const SChartRect& plot, int x, int y) {
  if (!m_Zooming.IsDragging()) return false;
  // UpdateBand does not depend on the drag flag, so the release position still counts after Stop.
  m_Zooming.Stop();
  m_Zooming.UpdateBand(plot, x, y);
  m_Zooming.Apply(m_extent, plot);
  // Also after a band that zoomed nothing: the shown axes end on whole steps.
  m_extent.RoundShownAxes();
  m_bZoomed = true;
  return true;
}

bool CGraph_Chart::RightButtonDown() {
  // Each click goes back one extent. The click that finds the history empty clears the zoomed flag
  // and answers false.
  if (m_Zooming.Back(m_extent)) return true;
  m_bZoomed = false;
  return false;
}

bool CGraph_Chart::DoubleClick(const SChartRect& plot, int x, int y) {
  if (m_Cursor.IsAttached()) {
    m_Cursor.Detach();
    return true;
  }
  const CGraph_Curve* nearest = nullptr;
  // A curve has to pass less than 32767 rows from the mouse to be chosen. At equal distance the
  // earlier curve stays, as the comparison is strict.
  std::uint16_t best = 0x7FFF;
  for (const auto& curve : m_curves) {
    const SCurveValue at = curve->ValueAt(m_extent, plot, x);
    if (!at.found) continue;
    const long long distance = std::llabs(static_cast<long long>(at.y) - y);
    // Limited before narrowing: a distance of 65537 would otherwise become 1 and win.
    const auto distance16 = static_cast<std::uint16_t>(std::min<long long>(distance, 0xFFFF));
    if (distance16 < best) {
      best = distance16;
      nearest = curve.get();
    }
  }
  if (nearest == nullptr) return false;
  m_Cursor.Attach(nearest);
  return true;
}

}  // namespace korvel::tuning
