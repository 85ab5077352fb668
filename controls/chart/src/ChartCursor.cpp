/*
 * Draws the draggable cursor lines and trigger marks of a chart. A press close to the line starts
 * a drag and holds off the zoom rectangle, moves update one pixel coordinate along the cursor's
 * axis, and the release allows zooming again. The drag-line cursor also reports its moves to
 * listeners; a line series among them turns the pixel into a time and a value, which Draw uses
 * again to put a marker on the curve.
 */
#include "controls/chart/ChartCursor.h"

#include <algorithm>

#include "controls/chart/ChartAxis.h"
#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivLineSerie.h"

namespace {
// One counter for both kinds of cursor; the chart keeps its cursors under these ids.
std::uint32_t NextCursorId() {
  static std::uint32_t next = 0;
  return next++;
}
}  // namespace

void CChartCursorListener::SetListenerTypeName(std::u16string_view name) {
  // The chain is rebuilt from the base name each time, so a second call replaces the earlier name.
  // Draw picks out line series by this kind of name before it casts.
  std::u16string chain = u"-CChartCursorListener-";
  chain += name;
  m_listenerChain = CChartTypeChain(std::move(chain));
}

CChartCursor::CChartCursor(CChartCtrl* chart) : m_chart(chart), m_id(NextCursorId()) {}

// Listeners are borrowed pointers: the list is emptied, the objects are not deleted.
CChartCursor::~CChartCursor() { m_listeners.clear(); }

void CChartCursor::RegisterListener(CChartCursorListener* listener) {
  // Null and repeated registrations are ignored, so a listener hears of each move once.
  if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CChartCursor::UnregisterListener(CChartCursorListener* listener) {
  if (listener) m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CChartCursor::NotifyListeners(double xValue, double yValue, int xPixel, int yPixel) {
  // The loop walks the live list, so OnCursorMoved must not register or unregister listeners on
  // this cursor.
  for (CChartCursorListener* listener : m_listeners) listener->OnCursorMoved(this, xValue, yValue, xPixel, yPixel);
}

bool CChartAxisCursor::OnHorizontalAxis() const { return m_axis && m_axis->IsHorizontal(); }

void CChartAxisCursor::SetPosition(int x, int y) { m_position = OnHorizontalAxis() ? x : y; }

void CChartAxisCursor::OnLButtonDown(int x, int y) {
  if (!m_chart || !m_axis) return;
  const int p = OnHorizontalAxis() ? x : y;
  // Five pixels either side count as a hit: with the line at 200, presses from 195 to 205 start a
  // drag.
  if (p >= m_position - 5 && p <= m_position + 5) {
    m_dragging = true;
    m_chart->SetZoomRectangleAllowed(false);  // the press moves the cursor, not a zoom rectangle
  }
}

void CChartAxisCursor::OnLButtonUp(int, int) {
  if (m_chart) {
    m_chart->SetZoomRectangleAllowed(true);
    // A full redraw brings the picture up to date after moves that CountMove held back.
    m_chart->Redraw();
  }
  m_dragging = false;
}

bool CChartAxisCursor::CountMove() {
  // True on the tenth call, then the count starts again; a release does not reset it, so it
  // carries over into the next drag.
  if (++m_moveCounter < 10) return false;
  m_moveCounter = 0;
  return true;
}

void CChartXYDragLineCursor::CentreInPlot() {
  if (!m_chart || !m_axis) return;
  const CRect& plot = m_chart->GetPlottingRect();
  m_position = OnHorizontalAxis() ? plot.left + (plot.right - plot.left) / 2 : plot.top + (plot.bottom - plot.top) / 2;
  // The values are passed as 0 because the line series works out its time from the pixel alone.
  NotifyListeners(0, 0, m_position, 0);
}

void CChartXYDragLineCursor::SetPositionValue(double value) {
  // Moves the line without notifying listeners; with no axis or a vertical one the position stays.
  if (OnHorizontalAxis()) m_position = m_axis->PlaceValue(value);
}

void CChartXYDragLineCursor::OnMouseMove(int x, int y) {
  if (!m_dragging) return;
  m_position = OnHorizontalAxis() ? x : y;
  // Listeners are told before the redraw, so the new picture is built from their updated readings.
  NotifyListeners(0, 0, x, y);
  if (!m_chart) return;
  // Every tenth move rebuilds the picture (the legend's readings follow); the others only repaint it with
  // the line at its new place.
  if (CountMove())
    m_chart->Redraw();
  else
    m_chart->RepaintWindow();
}

void CChartXYDragLineCursor::Draw(CDC* dc) {
  if (!m_visible || !dc || !m_chart) return;
  CPen pen(PS_SOLID, 1, m_colour);
  CPen* oldPen = dc->SelectObject(&pen);
  const CRect& plot = m_chart->GetPlottingRect();
  if (OnHorizontalAxis()) {
    dc->MoveTo(m_position, plot.top);
    dc->LineTo(m_position, plot.bottom);
    for (int i = -4; i <= 4; ++i) {  // the handle: a triangle above the plotting area pointing at the line
      dc->MoveTo(m_position - i, plot.top - 7);
      dc->LineTo(m_position, plot.top);
    }
    for (CChartCursorListener* listener : m_listeners) {
      // The kind test must come first, as it is what makes the static_cast below valid.
      if (!listener->IsKindOf(u"CChartFixDivLineSerie")) continue;
      const auto* series = static_cast<const CChartFixDivLineSerie*>(listener);
      const double t = series->PixelToValueX(m_position);
      double value = 0;
      // No marker for a series that is hidden, has no points or has no value at this time.
      if (!series->ValueAt(t, value)) continue;
      const int y = series->ValueToPixel(t, value).y;
      if (!plot.PtInRect(CPoint(m_position, y))) continue;
      CBrush brush(series->GetColour());
      // FillRect leaves out the right and bottom edges, so this fills 7 by 7 pixels centred on the
      // curve.
      const CRect marker(m_position - 3, y - 3, m_position + 4, y + 4);
      dc->FillRect(&marker, &brush);
    }
  } else {
    dc->MoveTo(plot.left, m_position);
    dc->LineTo(plot.right, m_position);
  }
  // The local pen must be out of the device context before it is destroyed.
  dc->SelectObject(oldPen);
}

void CChartTriggerCursor::SetTriggerPosition(double time, double low, double high) {
  if (!OnHorizontalAxis()) return;
  const double a = m_axis->GetMinimum(), b = m_axis->GetMaximum();
  // Maps low..high linearly onto the axis range: on an axis from 0 to 10, time 3 between 2 and 6
  // lands at 2.5. An empty range would divide by zero, so it takes the middle.
  const double v = low == high ? a + (b - a) * 0.5 : a + (b - a) * (time - low) / (high - low);
  m_position = m_axis->PlaceValue(v);
}

void CChartTriggerCursor::OnMouseMove(int x, int y) {
  if (!m_dragging) return;
  m_position = OnHorizontalAxis() ? x : y;
  // Unlike the drag line, this cursor tells no listeners and shows its new place only on every
  // tenth move.
  if (CountMove() && m_chart) m_chart->Redraw();
}

void CChartTriggerCursor::Draw(CDC* dc) {
  if (!m_visible || !dc || !m_chart) return;
  CPen pen(PS_SOLID, 1, m_colour);
  CPen* oldPen = dc->SelectObject(&pen);
  const CRect& plot = m_chart->GetPlottingRect();
  if (OnHorizontalAxis()) {
    for (int i = -4; i <= 4; ++i) {
      dc->MoveTo(m_position - i, plot.bottom + 8);
      dc->LineTo(m_position, plot.bottom + 1);
    }
  } else {
    dc->MoveTo(plot.left, m_position);
    dc->LineTo(plot.right, m_position);
  }
  dc->SelectObject(oldPen);
}
