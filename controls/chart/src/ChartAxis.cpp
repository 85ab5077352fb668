/*
 * Maps a range of values onto the pixels of one side of a chart and draws that side with its
 * ticks, labels, caption, grid and scroll bar. A picture needs its calls in order: SetAxisSize and
 * ClipMargin to reserve the band, SetAxisSize again with the final plotting rectangle, then Draw.
 * The shown range is kept apart from the full one, so zooming, panning and scrolling go through
 * SetZoomRange and UndoZoom can return. The registered series supply the extremes for the
 * automatic range and the scroll bar.
 */
#include "controls/chart/ChartAxis.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ChartMath.h"
#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartSerie.h"

namespace {
// The thickness of a scroll bar at its creation (the platform's system metric).
constexpr int kScrollBarThickness = 17;
// Ticks beyond these many are not drawn: a step far too small for the range ends there, not in a hang.
constexpr int kMaxTicks = 10001;

// A whole number of a double, clamped to what an int holds (0 for NaN).
int ToInt(double v) {
  // NaN compares false with both bounds, so std::clamp would hand it through, and converting it to
  // int is undefined behaviour.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(-INT_MAX), static_cast<double>(INT_MAX)));
}
int ClampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, -INT_MAX, INT_MAX)); }
}  // namespace

// Draws dashed lines across the plotting rectangle at the positions DrawTick collected with
// AddTick. SaveDC and RestoreDC bracket the clipping and the pen, so the local pen has left the DC
// before it is destroyed.
void CChartGrid::Draw(CDC* dc) {
  if (!m_visible || !dc || !dc->GetPainter() || !m_chart) return;
  const CRect& plot = m_chart->GetPlottingRect();
  dc->SaveDC();
  dc->IntersectClipRect(&plot);
  CPen pen(PS_SOLID, 0, m_colour);
  dc->SelectObject(&pen);
  for (int p : m_ticks) {
    if (m_horizontal) {
      for (int y = plot.bottom; y > plot.top; y -= 6) {
        dc->MoveTo(p, y);
        dc->LineTo(p, y - 3);
      }
    } else {
      for (int x = plot.left; x < plot.right; x += 6) {
        dc->MoveTo(x, p);
        dc->LineTo(x + 3, p);
      }
    }
  }
  dc->RestoreDC(-1);
}

CChartAxisLabel::CChartAxisLabel() { m_font.face = kChartCaptionFace; }

void CChartAxisLabel::SetHorizontal(bool horizontal) {
  m_horizontal = horizontal;
  m_font.rotated = !horizontal;
  m_font.recreate = true;
}

CSize CChartAxisLabel::GetSize(CDC* dc) {
  if (!m_visible || m_text.empty() || !dc) return CSize(0, 0);
  m_font.Select(dc);
  const CSize extent = dc->GetTextExtent(m_text);
  m_font.Restore(dc);
  // The extent is measured along the text, so a rotated caption swaps the two: text of 80 by 12
  // takes 84 by 16 on a horizontal axis and 16 by 84 on a vertical one.
  return m_horizontal ? CSize(extent.cx + 4, extent.cy + 4) : CSize(extent.cy + 4, extent.cx + 4);
}

void CChartAxisLabel::Draw(CDC* dc) {
  if (!m_visible || m_text.empty() || !dc || !dc->GetPainter()) return;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(m_colour);
  m_font.Select(dc);
  // A rotated caption is written upwards from the bottom of where it is centred.
  if (m_horizontal)
    dc->ExtTextOut(m_rect.left, m_rect.top + 2, ETO_CLIPPED, nullptr, m_text);
  else
    dc->ExtTextOut(m_rect.left + 2, m_rect.top, ETO_CLIPPED, nullptr, m_text);
  m_font.Restore(dc);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
}

CChartAxis::CChartAxis() : m_grid(std::make_unique<CChartGrid>()), m_label(std::make_unique<CChartAxisLabel>()) {
  CChartAxis::PrependTypeName();
}

CChartAxis::~CChartAxis() = default;

void CChartAxis::SetChart(CChartCtrl* chart) {
  m_chart = chart;
  m_grid->SetChart(chart);
  m_label->SetChart(chart);
}

void CChartAxis::SetHorizontal(bool horizontal) {
  m_horizontal = horizontal;
  m_grid->SetHorizontal(horizontal);
  m_label->SetHorizontal(horizontal);
}

void CChartAxis::RedrawChart() const {
  if (m_chart) m_chart->Redraw();
}

void CChartAxis::SetDiscrete(bool discrete) {
  m_discrete = discrete;
  RedrawChart();
}

void CChartAxis::SetMinMax(double minimum, double maximum) {
  m_minimum = m_fullMinimum = minimum;
  m_maximum = m_fullMaximum = maximum;
  RefreshScrollBar();
  RedrawChart();
}

int CChartAxis::ValueToPixel(double value) const {
  return korvel::chart::AxisSpan(m_minimum, m_maximum, m_startPixel, m_endPixel, m_horizontal, m_reversed).Pixel(value);
}

// Interpolates without clamping, so a pixel beyond the span gives a value beyond the range. With
// start 50, end 250 and a range of 0 to 10, pixel 100 is 50 of 200 pixels along and gives 2.5;
// reversed, the offset is 250 - 100 = 150 and the value 7.5.
double CChartAxis::PixelToValue(int pixel) const {
  if (m_minimum == m_maximum) return m_minimum;
  const long long length = std::llabs(static_cast<long long>(m_endPixel) - m_startPixel);
  if (length == 0) return m_minimum;
  long long offset = 0;
  if (m_horizontal)
    offset = m_reversed ? static_cast<long long>(m_endPixel) - pixel : static_cast<long long>(pixel) - m_startPixel;
  else
    offset = m_reversed ? static_cast<long long>(pixel) - m_endPixel : static_cast<long long>(m_startPixel) - pixel;
  return m_minimum + static_cast<double>(offset) / static_cast<double>(length) * (m_maximum - m_minimum);
}

// Finds the place of a value's label, which on a discrete axis is the centre of its division. An
// empty range has no scale, so its one label sits in the middle of the span.
int CChartAxis::PlaceValue(double value) const {
  if (m_minimum == m_maximum)
    return korvel::chart::AxisSpan(m_minimum, m_maximum, m_startPixel, m_endPixel, m_horizontal, m_reversed).Middle();
  return m_discrete ? GetDivisionCentrePixel(value) : ValueToPixel(value);
}

bool CChartAxis::OnSpan(int pixel) const {
  return pixel >= std::min(m_startPixel, m_endPixel) && pixel <= std::max(m_startPixel, m_endPixel);
}

bool CChartAxis::IsTickLabelVisible(double value) const { return OnSpan(PlaceValue(value)); }

// A null or already registered series is ignored. The axis does not own the series: whoever
// destroys one must call UnregisterSeries first, or SeriesExtremes would follow a dangling
// pointer.
void CChartAxis::RegisterSeries(CChartSerie* series) {
  if (series && std::find(m_series.begin(), m_series.end(), series) == m_series.end()) m_series.push_back(series);
}

void CChartAxis::UnregisterSeries(CChartSerie* series) {
  m_series.erase(std::remove(m_series.begin(), m_series.end(), series), m_series.end());
}

// Joins the extremes of the registered series, X for a horizontal axis and Y for a vertical one.
// When no series reports any, the result is false and both outputs stay as they were.
bool CChartAxis::SeriesExtremes(bool visibleOnly, double& minimum, double& maximum) const {
  bool any = false;
  for (const CChartSerie* series : m_series) {
    double lo = 0, hi = 0;
    const bool found = m_horizontal
                           ? (visibleOnly ? series->GetVisibleXExtremes(lo, hi) : series->GetXExtremes(lo, hi))
                           : (visibleOnly ? series->GetVisibleYExtremes(lo, hi) : series->GetYExtremes(lo, hi));
    if (!found) continue;
    minimum = any ? std::min(minimum, lo) : lo;
    maximum = any ? std::max(maximum, hi) : hi;
    any = true;
  }
  return any;
}

// Fits the range to the series: mode 1 takes their full extremes, mode 2 their visible ones, other
// modes keep the range. A redraw follows just when the range changed, so repeated calls cost no
// picture.
bool CChartAxis::RefreshAutoRange() {
  RefreshScrollBar();
  if (m_automaticMode != 1 && m_automaticMode != 2) return false;
  double minimum = 0, maximum = 0;
  if (!SeriesExtremes(m_automaticMode == 2, minimum, maximum)) return false;
  if (minimum != m_minimum || maximum != m_maximum) {
    m_minimum = m_fullMinimum = minimum;
    m_maximum = m_fullMaximum = maximum;
    RefreshScrollBar();
    RedrawChart();
  }
  return false;
}

// Expresses the shown range in scroll steps of a tenth of it. Data from 0 to 100 with 20 to 40
// shown makes a step 2, so total is 50 and position 20 / 100 * 50 = 10. Without data, or when
// either range is empty, both are 1 and nothing is divided.
void CChartAxis::GetScrollState(int& total, int& position) const {
  double a = 0, b = 0;
  const double shown = m_maximum - m_minimum;
  if (!SeriesExtremes(false, a, b) || shown == 0 || b - a == 0) {
    total = position = 1;
    return;
  }
  // One scroll step is a tenth of the range shown.
  const double steps = std::ceil((b - a) / (shown / 10));
  total = ToInt(steps);
  position = ToInt(std::trunc((m_minimum - a) / (b - a) * steps));
}

// Shifts the shown range by a tenth of itself per scroll step: from 20 to 40, three steps on give
// 26 to 46. A mirrored bar runs against the values, so the shift is subtracted. RefreshAllAxes
// then lets axes with an automatic range adapt to the new view.
void CChartAxis::ScrollBy(int oldPosition, int newPosition, bool mirrored) {
  const double f = (m_maximum - m_minimum) / 10 * (static_cast<double>(newPosition) - oldPosition);
  if (mirrored)
    SetZoomRange(m_minimum - f, m_maximum - f);
  else
    SetZoomRange(m_minimum + f, m_maximum + f);
  if (m_chart) m_chart->RefreshAllAxes();
}

// Shifts the range so that the value under fromPixel comes to lie under toPixel. With 200 pixels
// for 0 to 10, a horizontal drag from 100 to 80 shows 1 to 11. Redrawing is left to the caller.
void CChartAxis::PanBy(int fromPixel, int toPixel) {
  const double d = PixelToValue(fromPixel) - PixelToValue(toPixel);
  SetZoomRange(m_minimum + d, m_maximum + d);
}

// Leaves the full range alone for UndoZoom. A span below m_minZoomSpan is widened at the upper
// end: with a minimum of 1, a request for 5 to 5.2 becomes 5 to 6. The call is ignored when
// zooming is off or the range is empty.
void CChartAxis::SetZoomRange(double low, double high) {
  if (!m_zoomEnabled || m_minimum == m_maximum) return;
  m_minimum = low;
  m_maximum = std::max(high, low + m_minZoomSpan);
  RefreshScrollBar();
}

void CChartAxis::UndoZoom() {
  m_minimum = m_fullMinimum;
  m_maximum = m_fullMaximum;
  RefreshScrollBar();
  RedrawChart();
}

// The band is the strip between plot and area on this axis's side: with area ending at y 300 and
// plot at 260, a primary horizontal axis gets 260 to 300. A vertical axis starts at the bottom so
// that values grow upwards.
void CChartAxis::SetAxisSize(const CRect& plot, const CRect& area) {
  if (m_horizontal) {
    m_startPixel = plot.left;
    m_endPixel = plot.right;
  } else {
    m_startPixel = plot.bottom;
    m_endPixel = plot.top;
  }
  m_band = area;
  if (m_horizontal) {
    if (m_secondary)
      m_band.bottom = plot.top;
    else
      m_band.top = plot.bottom;
  } else {
    if (m_secondary)
      m_band.left = plot.right;
    else
      m_band.right = plot.left;
  }
}

// Calls tick with an index that runs 0, 1, 2, 3, 0 and so on, by which DrawTick thins out the
// labels. The walk also ends when the next value does not grow, as when a tiny step is lost in
// rounding. Callers handle an empty range themselves.
template <class Tick>
void CChartAxis::ForEachTick(Tick&& tick) const {
  double value = GetFirstTickValue();
  int index = 0;
  tick(index, value);
  double next = 0;
  for (int count = 1; count < kMaxTicks && GetNextTickValue(value, next) && next > value; ++count) {
    value = next;
    index = (index + 1) % 4;
    tick(index, value);
  }
}

CSize CChartAxis::GetMaxTickLabelSize(CDC* dc) {
  if (!dc) return CSize(0, 0);
  CFont font;
  font.CreatePointFont(m_tickFontSize, m_tickFontFace.c_str(), dc);
  CFont* oldFont = dc->SelectObject(&font);
  CSize size(0, 0);
  if (m_minimum == m_maximum) {
    size = dc->GetTextExtent(GetTickLabel(m_minimum));
  } else {
    ForEachTick([&](int, double value) {
      if (!IsTickLabelVisible(value)) return;
      const CSize extent = dc->GetTextExtent(GetTickLabel(value));
      size.cx = std::max(size.cx, extent.cx);
      size.cy = std::max(size.cy, extent.cy);
    });
  }
  dc->SelectObject(oldFont);
  return size;
}

// Narrows plot in place to make room for the band; min and max can tighten an edge but not widen
// it, so several axes can take their share in turn. Half a label plus 3 pixels stays free at the
// far end, where a label centred on the last tick would stick out. Tick labels 12 high and a
// caption 16 high give an automatic band of 12 + 16 + 6 = 34.
int CChartAxis::ClipMargin(CDC* dc, CRect& plot, const CRect& area) {
  if (!m_visible) return 0;
  RefreshTickStep();
  RefreshFirstTick();
  const CSize tick = GetMaxTickLabelSize(dc);
  const CSize caption = m_label->GetSize(dc);
  if (m_horizontal) {
    if (m_automaticBandSize) m_bandSize = tick.cy + caption.cy + 6;
    plot.right = std::min<LONG>(plot.right, area.right - tick.cx / 2 - 3);
    if (m_secondary)
      plot.top = std::max<LONG>(plot.top, area.top + m_bandSize);
    else
      plot.bottom = std::min<LONG>(plot.bottom, area.bottom - m_bandSize);
  } else {
    if (m_automaticBandSize) m_bandSize = tick.cx + caption.cx + 10;
    plot.top = std::max<LONG>(plot.top, area.top + tick.cy / 2 + 3);
    if (m_secondary)
      plot.right = std::min<LONG>(plot.right, area.right - m_bandSize);
    else
      plot.left = std::max<LONG>(plot.left, area.left + m_bandSize);
  }
  return m_bandSize;
}

void CChartAxis::Draw(CDC* dc) {
  if (!m_visible || !dc || !dc->GetPainter()) return;
  CPen pen(PS_SOLID, 0, m_lineColour);
  CFont font;
  font.CreatePointFont(m_tickFontSize, m_tickFontFace.c_str(), dc);
  CPen* oldPen = dc->SelectObject(&pen);
  CFont* oldFont = dc->SelectObject(&font);
  const COLORREF oldText = dc->SetTextColor(m_textColour);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  // The axis line, one pixel into the band.
  if (m_horizontal) {
    const int y = m_secondary ? m_band.bottom - 1 : m_band.top + 1;
    dc->MoveTo(m_startPixel, y);
    dc->LineTo(m_endPixel, y);
  } else {
    const int x = m_secondary ? m_band.left + 1 : m_band.right - 1;
    dc->MoveTo(x, m_startPixel);
    dc->LineTo(x, m_endPixel);
  }
  DrawCaption(dc);
  // Positions from the previous picture are dropped and DrawTick adds the new ones, which is why
  // the grid is drawn after the ticks.
  m_grid->ClearTicks();
  if (m_minimum == m_maximum)
    DrawTick(dc, 0, m_minimum);
  else
    ForEachTick([&](int index, double value) { DrawTick(dc, index, value); });
  m_grid->Draw(dc);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldText);
  dc->SelectObject(oldFont);
  dc->SelectObject(oldPen);
}

// The mark and grid line go to t, the label to l; the two can differ on a discrete axis. Mark and
// label are tested against the span separately, so one may appear without the other.
void CChartAxis::DrawTick(CDC* dc, int index, double value) {
  const int t = GetTickPixel(value);
  const int l = PlaceValue(value);
  const std::u16string label = GetTickLabel(value);
  const CSize extent = dc->GetTextExtent(label);
  const int w = extent.cx, h = extent.cy;
  if (OnSpan(t)) {  // a mark 3 pixels long, one to four pixels into the band
    if (m_horizontal) {
      const int from = m_secondary ? m_band.bottom - 1 : m_band.top + 1;
      dc->MoveTo(t, from);
      dc->LineTo(t, m_secondary ? from - 3 : from + 3);
    } else {
      const int from = m_secondary ? m_band.left + 1 : m_band.right - 1;
      dc->MoveTo(from, t);
      dc->LineTo(m_secondary ? from + 3 : from - 3, t);
    }
  }
  if (IsTickLabelVisible(value)) {
    CPoint at(0, 0);
    bool draw = true;
    if (m_horizontal) {
      draw = m_secondary || index == 0;  // below the chart every fourth tick, starting with the first
      at = CPoint(l - w / 2, m_secondary ? m_band.bottom - h - 5 : m_band.top + 5);
    } else {
      at = CPoint(m_secondary ? m_band.left + 6 : m_band.left + m_label->GetSize(dc).cx + 4, l - h / 2);
    }
    if (draw) {
      const CRect cell(at.x, at.y, at.x + w, at.y + h);
      dc->ExtTextOut(at.x, at.y, ETO_OPAQUE | ETO_CLIPPED, &cell, label);
    }
  }
  m_grid->AddTick(t);
}

void CChartAxis::DrawCaption(CDC* dc) {
  const CSize size = m_label->GetSize(dc);
  const int m = static_cast<int>(std::llabs(static_cast<long long>(m_startPixel) + m_endPixel) / 2);
  int left = 0, top = 0;
  if (m_horizontal) {
    left = m - size.cx / 2;
    top = m_secondary ? m_band.top : m_band.top + GetMaxTickLabelSize(dc).cy + 2;
  } else {
    top = m + size.cy / 2;  // the upward text starts at the bottom
    left = m_secondary ? m_band.right - size.cx - 2 : m_band.left;
  }
  m_label->SetRect(CRect(left, top, left + size.cx, top + size.cy));
  m_label->Draw(dc);
}

// Makes the bar once, as a hidden child inside the plotting rectangle; the chart's window must
// exist by then. If Create fails, the local pointer frees the bar and m_scrollBar stays null.
void CChartAxis::CreateScrollBar() {
  if (m_scrollBar || !m_chart || !m_chart->GetSafeHwnd()) return;
  auto bar = std::make_unique<CChartScrollBar>(this);
  const CRect& plot = m_chart->GetPlottingRect();
  CRect r(plot.left + 1, plot.top + 1, std::max(plot.left + 1, plot.right), std::max(plot.top + 1, plot.bottom));
  if (m_horizontal) {
    if (m_secondary)
      r.bottom = r.top + kScrollBarThickness;
    else
      r.top = r.bottom - kScrollBarThickness;
  } else {
    if (m_secondary)
      r.left = r.right - kScrollBarThickness;
    else
      r.right = r.left + kScrollBarThickness;
  }
  if (!bar->Create(WS_CHILD | (m_horizontal ? SBS_HORZ : SBS_VERT), r, m_chart, 100)) return;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 1, 1, 1, 1, 0};
  bar->SetScrollInfo(&info);
  m_scrollBar = std::move(bar);
}

void CChartAxis::PositionScrollBar() {
  if (!m_scrollBar || !m_scrollBar->GetSafeHwnd() || !m_chart) return;
  const CRect& plot = m_chart->GetPlottingRect();
  CRect r(plot.left + 1, plot.top + 1, plot.right, plot.bottom);
  CRect window;
  m_scrollBar->GetWindowRect(&window);
  if (m_horizontal) {
    if (m_secondary)
      r.bottom = r.top + window.Height();
    else
      r.top = r.bottom - window.Height();
  } else {
    if (m_secondary)
      r.left = r.right - window.Width();
    else
      r.right = r.left + window.Width();
  }
  m_scrollBar->MoveWindow(&r, TRUE);
}

void CChartAxis::RefreshScrollBar() {
  if (!m_scrollBar || !m_scrollBar->GetSafeHwnd()) return;
  int total = 1, position = 1;
  GetScrollState(total, position);
  // A mirrored bar counts from the other end: with 50 steps and position 10 the thumb goes to 50 -
  // 10 - 9 = 31. The page of 10 stands for the ten steps that fill the shown range.
  const long long shown = IsScrollMirrored() ? static_cast<long long>(total) - position - 9 : position;
  SCROLLINFO info{sizeof(SCROLLINFO),
                  SIF_ALL | SIF_DISABLENOSCROLL,
                  0,
                  ClampToInt(static_cast<long long>(total) - 1),
                  10,
                  ClampToInt(shown),
                  0};
  m_scrollBar->SetScrollInfo(&info);
}

// Works out the new position from the scroll code, moves the thumb and passes the difference to
// ScrollBy. With 50 steps, high is 49 and lastFull 40, and line and page steps down are refused
// from 40 on.
void CChartAxis::HandleScroll(UINT code, int trackPosition) {
  if (!m_scrollBar || !m_scrollBar->GetSafeHwnd()) return;
  const int current = m_scrollBar->GetScrollPos();
  int low = 0, high = 0;
  m_scrollBar->GetScrollRange(&low, &high);
  const long long lastFull = static_cast<long long>(high) - 9;  // the last position that shows a whole page
  long long next = current;
  if (code == SB_ENDSCROLL) return;
  if (code == SB_LINEUP) {
    if (current > low) next = current - 1;
  } else if (code == SB_LINEDOWN) {
    if (current < lastFull) next = current + 1;
  } else if (code == SB_PAGEUP) {
    if (current > low) next = std::max<long long>(static_cast<long long>(current) - 10, low);
  } else if (code == SB_PAGEDOWN) {
    if (current < lastFull) next = std::min<long long>(static_cast<long long>(current) + 10, high);
  } else if (code == SB_TOP) {
    next = 0;
  } else if (code == SB_BOTTOM) {
    next = high;
  } else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
    next = trackPosition;
  }
  m_scrollBar->SetScrollPos(ClampToInt(next), TRUE);
  ScrollBy(current, ClampToInt(next), IsScrollMirrored());
}

void CChartAxis::DrawGradient(CDC* dc, const CRect& rect, COLORREF colour1, COLORREF colour2, int kind) {
  if (!dc) return;
  const auto vertex = [](LONG x, LONG y, COLORREF c) {
    // TRIVERTEX channels have 16 bits, so an 8-bit channel moves into the high byte: 128 becomes
    // 32768.
    return TRIVERTEX{x,
                     y,
                     static_cast<COLOR16>(GetRValue(c) << 8),
                     static_cast<COLOR16>(GetGValue(c) << 8),
                     static_cast<COLOR16>(GetBValue(c) << 8),
                     0};
  };
  const auto fill = [&](const CRect& part, COLORREF from, COLORREF to, bool horizontal) {
    TRIVERTEX vertices[2] = {vertex(part.left, part.top, from), vertex(part.right, part.bottom, to)};
    GRADIENT_RECT mesh{0, 1};
    dc->GradientFill(vertices, 2, &mesh, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
  };
  if (kind <= 0) {
    fill(rect, colour1, colour2, true);
  } else if (kind == 1) {
    fill(rect, colour1, colour2, false);
  } else if (kind == 2) {
    const int middle = rect.left + rect.Width() / 2;
    fill(CRect(rect.left, rect.top, middle, rect.bottom), colour1, colour2, true);
    fill(CRect(middle, rect.top, rect.right, rect.bottom), colour2, colour1, true);
  } else {
    const int middle = rect.top + rect.Height() / 2;
    fill(CRect(rect.left, rect.top, rect.right, middle), colour1, colour2, false);
    fill(CRect(rect.left, middle, rect.right, rect.bottom), colour2, colour1, false);
  }
}
