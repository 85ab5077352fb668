/*
 * Implements a chart axis divided into a fixed number of equal steps, on which each line series
 * keeps its own time and value scale. The axis range runs from 0 to the number of divisions, and
 * zooming leaves it alone: the request is passed to the attached line series, which change their
 * own scales. Questions about the cursor or trigger are likewise answered by walking those series
 * until one fits.
 */
#include "controls/chart/ChartFixDivAxis.h"

#include <cmath>

#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivLineSerie.h"

CChartFixDivAxis::CChartFixDivAxis() { CChartFixDivAxis::PrependTypeName(); }

// A discrete axis starts one step early.
double CChartFixDivAxis::GetFirstTickValue() const { return m_discrete ? m_firstTick - m_tickStep : m_firstTick; }

bool CChartFixDivAxis::GetNextTickValue(double value, double& next) const {
  // A step of 0 would never advance, so it ends the ticks at once.
  if (m_tickStep == 0) return false;
  next = value + m_tickStep;
  return next <= m_maximum;
}

int CChartFixDivAxis::GetDivisionCentrePixel(double value) const {
  // The nudge puts a value a rounding error short of a division's end into the next division.
  const double nudged = value < 0 ? value - 1e-10 : value + 1e-10;
  // With a step of 1, 2.3 gives division 2 and its centre 2.5, while 2.99999999999 is nudged past
  // 3 and gives 3.5.
  const double k = std::trunc(nudged / m_tickStep);
  return ValueToPixel(m_tickStep * k + m_tickStep * 0.5);
}

std::u16string CChartFixDivAxis::GetTickLabel(double value) const { return ChartFixedText(value, m_tickDecimals); }

namespace {
// Digits after the point for a tick step: |floor(log10(step))| when that is negative, else 0.
int DecimalsOf(double step) {
  const double e = std::floor(std::log10(step));
  // A step of 0.05 has exponent -2 and gets 2 decimals; a step of 0 has no finite logarithm and
  // gets none.
  return std::isfinite(e) && e < 0 ? static_cast<int>(std::min(-e, 15.0)) : 0;
}
}  // namespace

void CChartFixDivAxis::RefreshTickStep() {
  // ResetDivisions turns automatic ticks off, so its step of 1 survives this call.
  if (!m_automaticTicks) return;
  if (m_minimum == m_maximum) {
    m_tickStep = 0;
    return;
  }
  const int e = m_horizontal ? 2 : 0;  // floor(log10(100)) and floor(log10(5))
  // Gives 500 on a horizontal axis and 5 on a vertical one, whatever the range.
  m_tickStep = 5 * std::pow(10.0, e);
  m_tickDecimals = e < 0 ? -e : 0;
}

void CChartFixDivAxis::RefreshFirstTick() {
  const double m = m_minimum, step = m_tickStep;
  if (step == 0 || m == 0) {
    m_firstTick = m;
    return;
  }
  // The smallest multiple of the step not below the minimum; a step that no longer moves the value ends
  // the search.
  double first = step * std::trunc(m / step);
  const auto add = [&](double& v, double d) {
    const double moved = v + d;
    // Far from zero a small step can vanish in rounding; without this test the loops below would
    // never end.
    if (moved == v) return false;
    v = moved;
    return true;
  };
  if (m > 0) {
    // Truncation rounds towards zero, which is below a positive minimum: 2.3 with step 1 starts at
    // 2 and moves up to 3.
    while (m > first && add(first, step)) {
    }
  } else {
    if (m < first)
      while (first > m && add(first, -step)) {
      }
    // For a negative minimum the loop has gone one step below it: -2.3 goes from -2 to -3, and
    // this brings it back to -2. An exact multiple such as -3 stays.
    if (first != m) add(first, step);
  }
  m_firstTick = first;
}

bool CChartFixDivAxis::ResetDivisions() {
  m_minimum = m_fullMinimum = 0;
  // One unit is one division, so 10 divisions give a range of 0 to 10 with a tick at each whole
  // number.
  m_maximum = m_fullMaximum = m_divisions;
  RefreshScrollBar();
  RedrawChart();
  m_tickStep = 1;
  m_automaticTicks = false;
  m_tickDecimals = DecimalsOf(m_tickStep);
  return true;
}

void CChartFixDivAxis::SetZoomRange(double low, double high) {
  // An inverted range is ignored, though the scroll bar is still refreshed.
  if (m_zoomEnabled && m_minimum != m_maximum && !(low > high)) {
    for (CChartSerie* series : m_series)
      if (series->IsKindOf(u"CChartFixDivLineSerie"))
        static_cast<CChartFixDivLineSerie*>(series)->ZoomToAxisRange(this, low, high);
  }
  RefreshScrollBar();
}

void CChartFixDivAxis::UndoZoom() {
  if (!m_zoomEnabled) return;
  // Each series restores the time or value scale it saved at its first zoom; one with nothing
  // saved is unchanged. No redraw is requested here.
  for (CChartSerie* series : m_series)
    if (series->IsKindOf(u"CChartFixDivLineSerie")) static_cast<CChartFixDivLineSerie*>(series)->UndoZoom(m_horizontal);
}

namespace {
// The line series among an axis's series, in the order attached.
template <class Visit>
bool AnyLineSeries(const std::vector<CChartSerie*>& series, Visit&& visit) {
  for (CChartSerie* s : series)
    if (s->IsKindOf(u"CChartFixDivLineSerie") && visit(*static_cast<CChartFixDivLineSerie*>(s))) return true;
  return false;
}
bool TimeInView(const CChartFixDivLineSerie& s, double t) {
  const double origin = s.TimeScale().origin;
  return origin <= t && t <= origin + 10 * s.TimeScale().perDivision;  // 10, whatever the divisions
}
}  // namespace

bool CChartFixDivAxis::IsCursorTimeInView() const {
  // Hidden series do not count here, whereas the trigger test below includes them.
  return AnyLineSeries(m_series, [](const auto& s) { return s.IsVisible() && TimeInView(s, s.GetCursorTime()); });
}

bool CChartFixDivAxis::IsTriggerTimeInView() const {
  return AnyLineSeries(m_series, [](const auto& s) { return TimeInView(s, s.GetTriggerTime()); });
}

bool CChartFixDivAxis::FindCursorPixel(CPoint& pixel) const {
  return AnyLineSeries(m_series, [&](const auto& s) {
    // A time exactly at the origin is refused, and there is no upper limit, so the pixel may lie
    // beyond the plot. On false the caller's pixel is untouched.
    if (!(s.GetCursorTime() > s.TimeScale().origin)) return false;
    pixel = s.ValueToPixel(s.GetCursorTime(), 0);
    return true;
  });
}

bool CChartFixDivAxis::FindTriggerPixel(CPoint& pixel) const {
  return AnyLineSeries(m_series, [&](const auto& s) {
    if (!(s.GetTriggerTime() > s.TimeScale().origin)) return false;
    pixel = s.ValueToPixel(s.GetTriggerTime(), 0);
    return true;
  });
}

bool CChartFixDivAxis::GetCursorPixel(CPoint& pixel) const {
  return AnyLineSeries(m_series, [&](const auto& s) {
    // Takes the first line series whatever its cursor time; false means there is none.
    pixel = s.ValueToPixel(s.GetCursorTime(), 0);
    return true;
  });
}

bool CChartFixDivAxis::GetTriggerPixel(CPoint& pixel) const {
  return AnyLineSeries(m_series, [&](const auto& s) {
    pixel = s.ValueToPixel(s.GetTriggerTime(), 0);
    return true;
  });
}

CChartFixDivAxis* AddFixDivAxis(CChartCtrl& chart, bool horizontal, int divisions) {
  auto axis = std::make_unique<CChartFixDivAxis>();
  axis->SetDivisions(divisions);
  // Must follow SetDivisions, since the range is taken from the division count.
  axis->ResetDivisions();
  axis->SetChart(&chart);
  axis->SetHorizontal(horizontal);
  axis->CreateScrollBar();
  CChartFixDivAxis* raw = axis.get();
  // Ownership moves to the chart here, so the returned pointer is only borrowed and must not be
  // deleted.
  chart.SetAxis(horizontal ? CChartCtrl::kBottomAxis : CChartCtrl::kLeftAxis, std::move(axis));
  return raw;
}
