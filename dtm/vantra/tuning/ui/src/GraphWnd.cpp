/*
 * Shows a chart model in a window and feeds it the mouse. The handlers pass pointer positions to
 * m_Chart together with the plot rectangle and ask for a repaint, in most cases only if the model
 * reports a change. Painting takes its layout from the same model and client size, so drawing and
 * hit testing agree. Each repaint is composed in a bitmap and also refreshes the cursor's tooltip
 * from the pointer position the model has kept.
 */
#include "dtm/vantra/tuning/ui/GraphWnd.h"

#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

BEGIN_MESSAGE_MAP(korvel::tuning::CGraph_GraphWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace korvel::tuning {

namespace {

constexpr COLORREF kBackground = 0xFFFFFF;
constexpr BYTE kSwissFamily = 0x20;

// The pattern must take exactly one double. Longer results are cut to 63 characters, and the copy
// widens each character singly, which suits the plain ASCII that number formats produce: 2.5 with
// "%.3f" gives "2.500".
std::u16string Format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The chart's and the legend's font: "MS Serif", 12 pixels high (the legend's 5 wide).
void MakeSerifFont(CFont& font, int width) {
  font.CreateFont(12, width, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, kSwissFamily, u"MS Serif");
}

// The cursor's readout and the status line: "MS Sans Serif", 14 pixels high.
void MakeSansFont(CFont& font) {
  font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, kSwissFamily, u"MS Sans Serif");
}

// How long the cursor's tooltip stays up.
constexpr int kTooltipShownMs = 15000;

// Where the last tooltip text was made, one position for every chart of the process (all on the
// user-interface thread): a chart that moves the tooltip elsewhere makes the others rebuild theirs.
CPoint g_LastTooltipPosition(0, 0);

// The marker's circle of radius 4: the rows above (and below) the centre for the columns -4 .. 4.
int CircleRow(int column) { return static_cast<int>(Nearest(std::sin(std::acos(column / 4.0)) * 4.0)); }

}  // namespace

int CGraph_GraphWnd::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  // The cursor follows the pointer without a button held.
  if (QWidget* widget = GetWidget()) widget->setMouseTracking(true);
  // Starts with no text; UpdateTooltip() supplies it once the cursor has a reading.
  SetToolTip(u"", {}, kTooltipShownMs);
  return 0;
}

// Worked out anew on each call from the current client size, so no stored rectangle can go stale
// after a resize.
SChartRect CGraph_GraphWnd::PlotRect() const {
  CRect client;
  GetClientRect(&client);
  return m_Chart.Layout(client.Width(), client.Height()).plot;
}

void CGraph_GraphWnd::OnMouseMove(UINT, CPoint point) {
  Default();
  if (m_Chart.MouseMove(PlotRect(), point.x, point.y)) Invalidate();
}

void CGraph_GraphWnd::OnLButtonDown(UINT, CPoint point) {
  Default();
  if (!m_Chart.LeftButtonDown(PlotRect(), point.x, point.y)) return;
  // With the capture held, the button's release arrives here even if the pointer has left the
  // window; otherwise the drag would not end.
  SetCapture();
  if (QWidget* widget = GetWidget()) widget->setCursor(Qt::CrossCursor);
}

void CGraph_GraphWnd::OnLButtonUp(UINT, CPoint point) {
  Default();
  // A release without a drag, such as after a press the chart did not accept, must not reach the
  // zoom or the capture.
  if (!m_Chart.Zooming().IsDragging()) return;
  if (GetCapture() == this) ReleaseCapture();
  if (QWidget* widget = GetWidget()) widget->unsetCursor();
  m_Chart.LeftButtonUp(PlotRect(), point.x, point.y);
  // Needed whatever the zoom did, because the band drawn during the drag has to disappear.
  Invalidate();
}

void CGraph_GraphWnd::OnRButtonDown(UINT, CPoint) {
  Default();
  if (m_Chart.RightButtonDown()) Invalidate();
}

void CGraph_GraphWnd::OnLButtonDblClk(UINT, CPoint point) {
  Default();
  if (m_Chart.DoubleClick(PlotRect(), point.x, point.y)) Invalidate();
}

void CGraph_GraphWnd::UpdateTooltip(const SChartRect& plot) {
  const CPoint mouse(m_Chart.MouseX(), m_Chart.MouseY());
  const SCursorReading reading = m_Chart.Cursor().Read(m_Chart.Extent(), plot, mouse.x, mouse.y);
  // A repaint with the pointer at rest stops here, so the tooltip is not rebuilt each time the
  // window is drawn.
  if (reading.tooltip.empty() || mouse == g_LastTooltipPosition) return;
  g_LastTooltipPosition = mouse;
  m_sTooltip = reading.tooltip;
  SetToolTip(m_sTooltip, {}, kTooltipShownMs);
  // A tooltip already up shows the new text at once; the line break gives it its second line.
  QWidget* widget = GetWidget();
  if (widget != nullptr && QToolTip::isVisible())
    QToolTip::showText(QCursor::pos(), widget->toolTip(), widget, {}, kTooltipShownMs);
}

// Composes the picture off screen and copies it in one go, which avoids flicker. CPaintDC is
// created before anything can fail, because it validates the window; without that, Windows would
// go on sending paint messages.
void CGraph_GraphWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CDC memory;
  CBitmap bitmap;
  if (!memory.CreateCompatibleDC(&paint) || !bitmap.CreateCompatibleBitmap(&paint, client.Width(), client.Height()))
    return;
  CBitmap* previous = memory.SelectObject(&bitmap);
  memory.IntersectClipRect(0, 0, client.Width(), client.Height());
  Paint(memory, client.Width(), client.Height());
  UpdateTooltip(m_Chart.Layout(client.Width(), client.Height()).plot);
  paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap is declared after the memory DC and so destroyed before it; it has to be deselected
  // by then, as GDI does not delete a bitmap that is still selected.
  memory.SelectObject(previous);
}

void CGraph_GraphWnd::OnSize(UINT, int, int) {
  Default();
  // The layout depends on the whole client size, so a newly uncovered strip is not enough to
  // redraw.
  Invalidate();
}

// The order of the calls decides what covers what: the background comes first, curves lie over
// grid, cursor and zoom band, and the legend is on top. Text is drawn transparently so that labels
// do not blank out the lines beneath.
void CGraph_GraphWnd::Paint(CDC& dc, int width, int height) const {
  const SChartLayout layout = m_Chart.Layout(width, height);
  CFont font;
  MakeSerifFont(font, 0);
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetBkColor(kBackground);
  dc.SetBkMode(TRANSPARENT);
  CRect client(0, 0, width, height);
  dc.FillSolidRect(&client, kBackground);
  dc.DrawEdge(&client, EDGE_SUNKEN, BF_RECT);
  DrawGrid(dc, layout.plot);
  DrawStatus(dc, layout.plot);
  DrawCursor(dc, layout);
  DrawBand(dc);
  for (const auto& curve : m_Chart.Curves()) DrawCurve(dc, layout.plot, *curve);
  if (m_Chart.IsLegendShown()) DrawLegend(dc, layout.legend);
  dc.SelectObject(oldFont);
}

void CGraph_GraphWnd::DrawStatus(CDC& dc, const SChartRect& plot) const {
  // The status line's own text is empty: only the zoom shows there.
  if (!m_Chart.Zooming().HasHistory()) return;
  CFont font;
  MakeSansFont(font);
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetTextColor(0);
  dc.TextOut(plot.left + 5, 5, u" Zoomed ");
  dc.SelectObject(oldFont);
}

void CGraph_GraphWnd::DrawCursor(CDC& dc, const SChartLayout& layout) const {
  const CGraph_Cursor& cursor = m_Chart.Cursor();
  const SCursorReading reading = cursor.Read(m_Chart.Extent(), layout.plot, m_Chart.MouseX(), m_Chart.MouseY());
  // The readout and the markers are independent: either can be present without the other.
  if (reading.readout) {
    CFont font;
    MakeSansFont(font);
    CFont* oldFont = dc.SelectObject(&font);
    // Saving the DC is what allows the clip region to be undone; without the restore, everything
    // drawn later would be confined to the readout.
    const int saved = dc.SaveDC();
    const SChartRect& readout = layout.readout;
    dc.IntersectClipRect(readout.left, readout.top, readout.right, readout.bottom);
    dc.SetTextColor(cursor.Colour());
    // Aligned to the right with a margin of 10: a text 80 wide in a readout ending at 400 starts
    // at 310.
    dc.TextOut(readout.right - dc.GetTextExtent(reading.text).cx - 10, readout.top + 5, reading.text);
    dc.RestoreDC(saved);
    dc.SelectObject(oldFont);
  }
  if (reading.markers.empty()) return;
  const SChartRect& plot = layout.plot;
  CPen pen(PS_SOLID, cursor.LineWidth(), cursor.Colour());
  CPen* oldPen = dc.SelectObject(&pen);
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(plot.left, plot.top, plot.right, plot.bottom);
  for (const SCursorMarker& marker : reading.markers) {
    const int x = marker.x;
    const int y = marker.y;
    dc.MoveTo(marker.towardsRight ? plot.right : plot.left, y);
    dc.LineTo(x - 4, y);
    // Starts at the bottom of the circle and runs down to the time axis.
    dc.MoveTo(x, y + 4);
    dc.LineTo(x, plot.bottom);
    // Draws the circle as two halves, the upper with -1 as y grows downwards. Each has a starting
    // point and nine columns, at indices 1 to 9. In column 0 the offset is 4, in column 2 it is
    // 3.46 rounded to 3, and in column 4 it is 0, where the halves meet.
    for (const int side : {-1, 1}) {
      POINT circle[10];
      circle[0] = {x - 4, y};
      for (int i = -4; i <= 4; ++i) circle[i + 5] = {x + i, y + side * CircleRow(i)};
      dc.Polyline(circle, 10);
    }
  }
  dc.RestoreDC(saved);
  dc.SelectObject(oldPen);
}

// Outlines the rectangle only during a drag; the fifth point returns to the first corner to close
// it.
void CGraph_GraphWnd::DrawBand(CDC& dc) const {
  if (!m_Chart.Zooming().IsDragging()) return;
  const SChartRect& band = m_Chart.Zooming().Band();
  CPen pen(PS_SOLID, 1, COLORREF(0));
  CPen* oldPen = dc.SelectObject(&pen);
  dc.MoveTo(band.left, band.top);
  dc.LineTo(band.right, band.top);
  dc.LineTo(band.right, band.bottom);
  dc.LineTo(band.left, band.bottom);
  dc.LineTo(band.left, band.top);
  dc.SelectObject(oldPen);
}

void CGraph_GraphWnd::DrawGrid(CDC& dc, const SChartRect& plot) const {
  CPen solid(PS_SOLID, 1, COLORREF(0));
  CPen dotted(PS_DOT, 1, COLORREF(0));
  CPen* oldPen = dc.SelectObject(&solid);
  dc.SetTextColor(0);
  dc.MoveTo(plot.left, plot.bottom);
  dc.LineTo(plot.right, plot.bottom);
  dc.LineTo(plot.right, plot.top);
  dc.LineTo(plot.left, plot.top);
  dc.LineTo(plot.left, plot.bottom);
  const CGraph_GraphExtent& extent = m_Chart.Extent();
  const CGraph_Transformation mapping(extent, plot);
  // Time ticks, only where the time range has a scale.
  const int labelWidth = dc.GetTextExtent(Format("%.3f", extent.timeMaximum)).cx;
  const auto steps = m_Chart.TimeSteps(plot, labelWidth);
  // A step of 0 would keep the loop below from ever advancing.
  if (steps && steps->minor > 0) {
    int i = 0;
    // The counter has 64 bits so that adding a step close to the 32-bit limit cannot wrap round
    // and restart the loop.
    for (std::uint64_t t = extent.timeMinimum; t <= extent.timeMaximum; t += steps->minor, ++i) {
      int x = 0;
      if (!mapping.TimeToPixel(static_cast<std::uint32_t>(t), x)) break;
      // Ticks 0, 5, 10 and so on are long and may carry a grid line and a label; the others end
      // here, as all do when only minor ticks are wanted.
      if (i % 5 != 0 || m_Chart.IsMinorTicksOnly()) {
        dc.MoveTo(x, plot.bottom);
        dc.LineTo(x, plot.bottom - 5);
        continue;
      }
      dc.MoveTo(x, plot.bottom);
      dc.LineTo(x, plot.bottom - 10);
      if (m_Chart.IsGridLines()) {
        // The dotted line continues from the end of the tick, where the pen still stands.
        dc.SelectObject(&dotted);
        dc.LineTo(x, plot.top);
        dc.SelectObject(&solid);
      }
      // Ticks at the ends of the range stay without a label. For 0 to 1000 with a step of 20, long
      // ticks lie 100 apart and those from 100 to 900 are labelled.
      if (extent.timeMinimum < t && t + steps->minor < extent.timeMaximum) {
        // Labels are divided by 1000, so the caption names the next larger unit: 2500 with the
        // unit ms reads "2.500" under [s].
        const std::u16string caption = extent.timeUnit == u"ms" ? u"TimeBase: [s]" : u"TimeBase: [ms]";
        dc.TextOut(plot.right - dc.GetTextExtent(caption).cx - 2, plot.bottom + 20, caption);
        const std::u16string label = Format("%.3f", static_cast<double>(t) / 1000.0);
        dc.TextOut(x - dc.GetTextExtent(label).cx / 2, plot.bottom + 2, label);
      }
    }
  }
  // Value ticks and labels, only where both axes have a scale.
  if (mapping.CanMapValue(1) && mapping.CanMapValue(2)) {
    // Divides the height into 50 parts with a long tick at every fifth. In a plot 200 high, tick 5
    // lies 20 below the top.
    for (int i = 0; i <= 50; ++i) {
      const int y = plot.top + static_cast<int>(Nearest((plot.bottom - plot.top) * i / 50.0));
      const int length = i % 5 != 0 ? 5 : 10;
      dc.MoveTo(plot.left, y);
      dc.LineTo(plot.left + length, y);
      // The right tick must come second, because the grid line below starts where it ends and runs
      // to the left edge.
      dc.MoveTo(plot.right, y);
      dc.LineTo(plot.right - length, y);
      if (i % 5 != 0) continue;
      if (m_Chart.IsGridLines()) {
        dc.SelectObject(&dotted);
        dc.LineTo(plot.left, y);
        dc.SelectObject(&solid);
      }
      double value = 0;
      // The value is computed back from the rounded pixel row, so the label states what the tick's
      // actual position means. Only axis 1 is labelled.
      if (extent.leftShown && mapping.PixelToValue(y, 1, value)) {
        // From 100000 in either direction the axis changes to exponents, which keeps labels short:
        // 250000 becomes "2.5e+05".
        const bool wide = extent.leftMaximum >= 100000 || extent.leftMinimum <= -100000;
        const std::u16string label = Format(wide ? "%.1e" : "%.1f", value);
        const CSize size = dc.GetTextExtent(label);
        dc.TextOut(plot.left - size.cx - 10, y - size.cy / 2, label);
      }
    }
  }
  dc.SelectObject(oldPen);
}

// Skips curves that are hidden, empty or without a usable scale. Lines that run beyond the plot,
// as happens after zooming, are cut off by the clip region.
void CGraph_GraphWnd::DrawCurve(CDC& dc, const SChartRect& plot, const CGraph_Curve& curve) const {
  if (!curve.visible || curve.points.empty()) return;
  const CGraph_Transformation mapping(m_Chart.Extent(), plot);
  if (!mapping.CanMapTime() || !mapping.CanMapValue(curve.axis)) return;
  CPen pen(PS_SOLID, curve.lineWidth, curve.colour);
  CPen* oldPen = dc.SelectObject(&pen);
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(plot.left, plot.top, plot.right, plot.bottom);
  // Times count from the curve's first point, so a curve recorded from 5000 to 5200 is drawn from
  // 0 to 200.
  const std::uint32_t origin = curve.points.front().time;
  int lastY = 0;
  bool started = false;
  for (const CGraph_DataPoint& point : curve.points) {
    int x = 0;
    int y = 0;
    // A point that cannot be mapped is left out, and the line joins its neighbours directly.
    if (!mapping.TimeToPixel(point.time - origin, x) || !mapping.ValueToPixel(point.value, curve.axis, y)) continue;
    if (!started) {
      dc.MoveTo(x, y);
      started = true;
    } else if (curve.steps) {
      // A step holds the old value up to the new time and then jumps: from (10, 50) to (20, 30)
      // the line goes through (20, 50).
      dc.LineTo(x, lastY);
      dc.LineTo(x, y);
    } else {
      dc.LineTo(x, y);
    }
    lastY = y;
  }
  dc.RestoreDC(saved);
  dc.SelectObject(oldPen);
}

void CGraph_GraphWnd::DrawLegend(CDC& dc, const SChartRect& legend) const {
  CFont font;
  MakeSerifFont(font, 5);
  CFont* oldFont = dc.SelectObject(&font);
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(legend.left, legend.top, legend.right, legend.bottom);
  dc.SetTextColor(0);
  // A first estimate of the line height; each name drawn replaces it with its own measured height.
  int h = dc.GetTextExtent(u"TestString").cy;
  int x = legend.left;
  const auto& curves = m_Chart.Curves();
  // Places two curves above each other in each column; an odd count leaves the last column with
  // one.
  for (std::size_t n = 0; n < curves.size(); n += 2) {
    int widest = 0;
    for (std::size_t k = n; k < std::min(n + 2, curves.size()); ++k) {
      // With a line height of 12 and the legend's bottom at 100, the upper entry starts at 71 and
      // the lower at 85.
      const int y = k == n ? legend.bottom - 2 * h - 5 : legend.bottom - h - 3;
      CRect square(x + 3, y + 3, x + h - 3, y + h - 3);
      dc.FillSolidRect(&square, curves[k]->colour);
      dc.TextOut(x + h, y, curves[k]->name);
      const CSize size = dc.GetTextExtent(curves[k]->name);
      widest = std::max(widest, static_cast<int>(size.cx));
      // An entry without height keeps the last good value, as 0 would collapse the next square.
      h = size.cy > 0 ? size.cy : h;
    }
    // The wider name sets the column's width. With names 40 wide and a height of 12, text ends at
    // x + 52 and the next column starts at x + 55.
    x += widest + 15;
  }
  dc.RestoreDC(saved);
  dc.SelectObject(oldFont);
}

}  // namespace korvel::tuning
