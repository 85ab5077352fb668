/*
 * Lays out a chart, draws it into an offscreen bitmap and answers the mouse and scroll bars of its
 * window. Redraw builds the picture and OnPaint copies it, adding the zoom rectangle and the
 * cursors on top, so moving those needs no new picture. The chart owns its axes, series, cursors,
 * legend and title, while axes and cursors refer to series by plain pointers that must be
 * unregistered before a series goes. Changes are bracketed by SuspendRedraw and ResumeRedraw to
 * end in one picture.
 */
#include "controls/chart/ChartCtrl.h"

#include <algorithm>

#include "controls/chart/ChartFixDivAxis.h"
#include "platform/text/codec.h"

BEGIN_MESSAGE_MAP(CChartCtrl, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, &CChartCtrl::OnEraseBackground)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kGridGrey = RGB(128, 128, 128);
// The order in which undoing a zoom gives the axes their ranges back.
constexpr int kUndoOrder[] = {CChartCtrl::kBottomAxis, CChartCtrl::kLeftAxis, CChartCtrl::kTopAxis,
                              CChartCtrl::kRightAxis};
}  // namespace

CChartCtrl::CChartCtrl() {
  // One registration serves every chart; a window is created with the class's name by its owner.
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, kClassName, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kClassName;
    AfxRegisterClass(&wc);
  }
  EnsureLegend();
  m_title = std::make_unique<CChartTitle>(this);
  ApplyColourScheme();
}

CChartCtrl::~CChartCtrl() {
  // The window goes first, so that no message reaches the parts below while they go.
  DestroyWindow();
  // Cursors and axes drop their pointers to a series while it still exists. The cursors go before
  // the axes because they were built with a pointer to the bottom axis.
  for (auto& [id, series] : m_series) {
    for (auto& [cursorId, cursor] : m_dragLineCursors) cursor->UnregisterListener(series.get());
    for (auto& axis : m_axes)
      if (axis) axis->UnregisterSeries(series.get());
  }
  m_series.clear();
  m_dragLineCursors.clear();
  m_triggerCursors.clear();
  for (auto& axis : m_axes) axis.reset();
  m_legend.reset();
  m_title.reset();
}

// Creates a series on the left and bottom axes; the chart owns it, and the returned pointer is
// valid until RemoveAllSeries or the chart's end. Colours repeat once the palette is used up, as
// the index is the series count modulo the palette size. Existing drag line cursors get the series
// as a listener, as AddDragLineCursor does for existing series.
CChartFixDivLineSerie* CChartCtrl::AddSeries() {
  EnsureFixDivLegend();
  SuspendRedraw();
  auto owned = std::make_unique<CChartFixDivLineSerie>(this);
  CChartFixDivLineSerie* series = owned.get();
  series->SetDrawingRect(m_plot);
  series->SetColour(kPalette[m_series.size() % kPalette.size()]);
  series->SetVerticalAxis(m_axes[kLeftAxis].get());
  series->SetHorizontalAxis(m_axes[kBottomAxis].get());
  m_series.emplace(series->GetSerieId(), std::move(owned));
  for (int slot : {kLeftAxis, kBottomAxis}) {
    if (CChartAxis* axis = m_axes[slot].get()) {
      axis->RegisterSeries(series);
      axis->RefreshAutoRange();
    }
  }
  m_redrawPending = true;
  ResumeRedraw();
  series->SetListenerTypeName(series->GetTypeName());
  for (auto& [id, cursor] : m_dragLineCursors) cursor->RegisterListener(series);
  return series;
}

CChartSerie* CChartCtrl::GetSeriesAt(std::size_t index) const {
  if (index >= m_series.size()) return nullptr;
  return std::next(m_series.begin(), static_cast<std::ptrdiff_t>(index))->second.get();
}

void CChartCtrl::RemoveAllSeries() {
  for (auto& [id, series] : m_series) {
    for (auto& [cursorId, cursor] : m_dragLineCursors) cursor->UnregisterListener(series.get());
    // The axes let go of the series too, so that none of them reaches a series that is gone.
    for (auto& axis : m_axes)
      if (axis) axis->UnregisterSeries(series.get());
  }
  m_series.clear();
  Redraw();
}

void CChartCtrl::EnsureLegend() {
  if (m_legend && m_legend->GetTypeName() == u"CChartLegend") return;
  m_legend = std::make_unique<CChartLegend>(this);
  m_legend->SetBackColour(m_backColour);
  m_legend->SetTextColour(Foreground());
}

// Compares the most derived type name exactly, so a legend of another kind is destroyed and
// replaced. Pointers to the former legend are invalid afterwards; the new one starts with the
// current scheme's colours.
void CChartCtrl::EnsureFixDivLegend() {
  if (m_legend && m_legend->GetTypeName() == u"CChartFixDivLegend") return;
  m_legend = std::make_unique<CChartFixDivLegend>(this);
  m_legend->SetBackColour(m_backColour);
  m_legend->SetTextColour(Foreground());
}

CChartFixDivLegend* CChartCtrl::GetFixDivLegend() const {
  return m_legend && m_legend->IsKindOf(u"CChartFixDivLegend") ? static_cast<CChartFixDivLegend*>(m_legend.get())
                                                               : nullptr;
}

// Takes ownership of the axis; null empties the slot. Series that used the old axis are pointed at
// the new one, or at none, before the last line destroys the old axis. For a slot out of range the
// passed axis is destroyed on return.
void CChartCtrl::SetAxis(int slot, std::unique_ptr<CChartAxis> axis) {
  if (slot < 0 || slot >= static_cast<int>(m_axes.size())) return;
  CChartAxis* old = m_axes[slot].get();
  if (axis) {
    axis->SetLineColour(Foreground());
    axis->SetTextColour(Foreground());
    axis->GetGrid()->SetColour(kGridGrey);
  }
  // Series on the axis that goes move to the new one rather than keep a pointer to it.
  for (auto& [id, series] : m_series) {
    const bool vertical = series->GetVerticalAxis() == old && (slot == kLeftAxis || slot == kRightAxis);
    const bool horizontal = series->GetHorizontalAxis() == old && (slot == kBottomAxis || slot == kTopAxis);
    // Without an old axis, the comparisons above match series that have no axis at all; those must
    // not be attached here.
    if (!old || (!vertical && !horizontal)) continue;
    if (vertical) series->SetVerticalAxis(axis.get());
    if (horizontal) series->SetHorizontalAxis(axis.get());
    if (axis) axis->RegisterSeries(series.get());
  }
  m_axes[slot] = std::move(axis);
}

CChartAxis* CChartCtrl::GetAxis(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_axes.size()) ? m_axes[slot].get() : nullptr;
}

CChartXYDragLineCursor* CChartCtrl::AddDragLineCursor() {
  auto cursor = std::make_unique<CChartXYDragLineCursor>(this, m_axes[kBottomAxis].get());
  CChartXYDragLineCursor* raw = cursor.get();
  m_dragLineCursors.emplace(raw->GetId(), std::move(cursor));
  m_dragLineCursorsPresent = true;
  for (auto& [id, series] : m_series) raw->RegisterListener(series.get());
  RecolourCursor(*raw);
  return raw;
}

CChartTriggerCursor* CChartCtrl::AddTriggerCursor() {
  auto cursor = std::make_unique<CChartTriggerCursor>(this, m_axes[kBottomAxis].get());
  CChartTriggerCursor* raw = cursor.get();
  m_triggerCursors.emplace(raw->GetId(), std::move(cursor));
  RecolourCursor(*raw);
  return raw;
}

bool CChartCtrl::RemoveDragLineCursor(std::uint32_t id) {
  auto it = m_dragLineCursors.find(id);
  if (it == m_dragLineCursors.end()) return false;
  for (auto& [serieId, series] : m_series) it->second->UnregisterListener(series.get());
  m_dragLineCursors.erase(it);
  return true;
}

bool CChartCtrl::RemoveTriggerCursor(std::uint32_t id) { return m_triggerCursors.erase(id) > 0; }

CChartXYDragLineCursor* CChartCtrl::GetLastDragLineCursor() const {
  return m_dragLineCursors.empty() ? nullptr : m_dragLineCursors.rbegin()->second.get();
}

// Drawing is allowed while m_suspension is above 0. From 1, a suspension leads to 0 and Redraw
// merely sets m_redrawPending; the matching ResumeRedraw returns to 1 and draws once for the
// requests in between. Pairs may be nested, and the outermost one then draws.
void CChartCtrl::SuspendRedraw() {
  --m_suspension;
  if (m_suspension > 0 && m_redrawPending) {
    m_redrawPending = false;
    Redraw();
  }
}

void CChartCtrl::ResumeRedraw() {
  ++m_suspension;
  if (m_suspension > 0 && m_redrawPending) {
    m_redrawPending = false;
    Redraw();
  }
}

// Builds the picture in the offscreen bitmap and invalidates the window, leaving the copying to
// OnPaint. Without a window or with an empty client area nothing happens. The bitmap is made on
// first use and again after OnSize has dropped it; if that fails, both members stay null and a
// later call tries again.
void CChartCtrl::Redraw() {
  if (!GetSafeHwnd()) return;
  if (m_suspension <= 0) {
    m_redrawPending = true;
    return;
  }
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  if (!m_offscreen) {
    auto dc = std::make_unique<CDC>();
    auto bitmap = std::make_unique<CBitmap>();
    if (!dc->CreateCompatibleDC(nullptr) || !bitmap->CreateCompatibleBitmap(dc.get(), client.Width(), client.Height()))
      return;
    dc->SelectObject(bitmap.get());
    m_offscreenBitmap = std::move(bitmap);
    m_offscreen = std::move(dc);
  }
  DrawBackground(m_offscreen.get(), client);
  CRect inner = client;
  inner.DeflateRect(3, 3);
  DrawChart(m_offscreen.get(), inner);
  for (auto& axis : m_axes)
    if (axis) axis->PositionScrollBar();
  m_pictureBuilt = true;
  ++m_redrawCount;
  Invalidate(TRUE);
}

// Has OnPaint copy the existing picture again with fresh overlays, which is enough, and much
// cheaper than Redraw, while a cursor or the zoom rectangle moves.
void CChartCtrl::RepaintWindow() {
  ++m_repaintCount;
  Invalidate(TRUE);
}

const QImage* CChartCtrl::GetPicture() const { return m_offscreenBitmap ? &m_offscreenBitmap->Image() : nullptr; }

void CChartCtrl::SetBackGradient(bool on, COLORREF colour1, COLORREF colour2, int kind) {
  m_gradient = on;
  m_gradientColour1 = colour1;
  m_gradientColour2 = colour2;
  m_gradientKind = kind;
  Redraw();
}

void CChartCtrl::DrawBackground(CDC* dc, const CRect& rect) {
  if (m_gradient) {
    CChartAxis::DrawGradient(dc, rect, m_gradientColour1, m_gradientColour2, m_gradientKind);
  } else {
    dc->SetBkColor(m_backColour);
    CBrush brush(m_backColour);
    dc->FillRect(&rect, &brush);
  }
  CRect edge = rect;
  dc->DrawEdge(&edge, m_edgeKind, BF_RECT);
}

// Space is handed out from the outside in: title, legend, axis bands, and what is left is the
// plotting rectangle. The axes need two passes because a later axis can still narrow m_plot after
// an earlier one has reserved its band; just the second pass sees the final rectangle. The series
// follow the axes, and the legend is drawn last so that it lies on top.
void CChartCtrl::DrawChart(CDC* dc, const CRect& rect) {
  m_plot = rect;
  CRect area = rect;
  // The rectangle starts with no height, and GetSize moves its bottom to fit the lines. A title 20
  // high moves area.top down by 26.
  m_title->SetRect(CRect(rect.left, rect.top, rect.right, rect.top));
  area.top += m_title->GetSize(dc).cy + 6;
  m_title->Draw(dc);
  m_legend->ClipArea(area, dc);
  // Each axis takes its band from the plotting rectangle, then draws itself along the rectangle that is left.
  for (auto& axis : m_axes) {
    if (!axis) continue;
    axis->SetAxisSize(m_plot, area);
    axis->ClipMargin(dc, m_plot, area);
  }
  for (auto& axis : m_axes) {
    if (!axis) continue;
    axis->SetAxisSize(m_plot, area);
    axis->Draw(dc);
  }
  CPen border(PS_SOLID, 1, m_borderColour);
  CPen* oldPen = dc->SelectObject(&border);
  dc->MoveTo(m_plot.left, m_plot.top);
  dc->LineTo(m_plot.right, m_plot.top);
  dc->LineTo(m_plot.right, m_plot.bottom);
  dc->LineTo(m_plot.left, m_plot.bottom);
  dc->LineTo(m_plot.left, m_plot.top);
  dc->SelectObject(oldPen);
  // A rectangle's right and bottom edges are exclusive, so one pixel more lets the series reach
  // the border line itself.
  const CRect drawing(m_plot.left, m_plot.top, m_plot.right + 1, m_plot.bottom + 1);
  for (auto& [id, series] : m_series) {
    series->SetDrawingRect(drawing);
    series->DrawAll(dc);
  }
  m_legend->Draw(dc);
}

void CChartCtrl::DrawCursors(CDC* dc) {
  for (auto& [id, cursor] : m_dragLineCursors) cursor->Draw(dc);
  for (auto& [id, cursor] : m_triggerCursors) cursor->Draw(dc);
}

void CChartCtrl::OnPaint() {
  CPaintDC dc(this);
  if (!m_pictureBuilt) Redraw();
  CRect client;
  GetClientRect(&client);
  if (m_offscreen) dc.BitBlt(0, 0, client.Width(), client.Height(), m_offscreen.get(), 0, 0, SRCCOPY);
  if (m_zoomDragging) {
    CPen pen(PS_SOLID, 1, m_zoomColour);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.MoveTo(m_zoomRect.left, m_zoomRect.top);
    dc.LineTo(m_zoomRect.right, m_zoomRect.top);
    dc.LineTo(m_zoomRect.right, m_zoomRect.bottom);
    dc.LineTo(m_zoomRect.left, m_zoomRect.bottom);
    dc.LineTo(m_zoomRect.left, m_zoomRect.top);
    dc.SelectObject(oldPen);
  }
  DrawCursors(&dc);
}

LRESULT CChartCtrl::OnEraseBackground(WPARAM, LPARAM) { return FALSE; }  // the picture covers everything

void CChartCtrl::OnSize(UINT, int, int) {
  Default();
  // The next picture is made at the new size.
  m_offscreen.reset();
  // The DC has to go before the bitmap, which is still selected into it.
  m_offscreenBitmap.reset();
  Redraw();
  for (auto& axis : m_axes)
    if (axis) axis->PositionScrollBar();
  // The cursors keep their times on the new span.
  MoveCursorsToTimes(m_dragLineCursorsPresent, m_triggerCursorActive);
}

// A strip of 10 pixels above the plotting rectangle counts too: with its top at 30, a point at y
// 20 is tested as 30 and lies inside.
bool CChartCtrl::ReachesCursors(CPoint point) const {
  if (m_plot.PtInRect(point)) return true;
  return m_plot.PtInRect(CPoint(point.x, point.y + 10));
}

// Clearing the rectangle first means that a press outside the plot leaves OnLButtonUp nothing to
// zoom to. The capture brings the release here even if the pointer has left the window.
void CChartCtrl::OnLButtonDown(UINT, CPoint point) {
  m_zoomRect.SetRectEmpty();
  if (m_plot.PtInRect(point)) {
    m_zoomDragging = true;
    m_zoomRect = CRect(point.x, point.y, point.x, point.y);
  }
  if (ReachesCursors(point)) {
    SetCapture();
    for (auto& [id, cursor] : m_dragLineCursors) cursor->OnLButtonDown(point.x, point.y);
    RepaintWindow();
  }
  Default();
}

void CChartCtrl::OnMouseMove(UINT, CPoint point) {
  if (m_zoomDragging && m_zoomRectangleAllowed && m_plot.PtInRect(point)) {
    m_zoomRect.right = point.x;
    m_zoomRect.bottom = point.y;
    RepaintWindow();
  }
  // A scroll bar that is enabled and shown on demand appears under the pointer only; none is enabled.
  for (auto& axis : m_axes) {
    CChartScrollBar* bar = axis ? axis->GetScrollBar() : nullptr;
    if (!bar || !bar->IsEnabled() || !bar->IsShownOnDemand()) continue;
    CRect window;
    bar->GetWindowRect(&window);
    ScreenToClient(&window);
    bar->ShowWindow(window.PtInRect(point) ? SW_SHOW : SW_HIDE);
  }
  if (ReachesCursors(point))
    for (auto& [id, cursor] : m_dragLineCursors) cursor->OnMouseMove(point.x, point.y);
}

// Ends a drag and, if it spanned a rectangle, zooms the axes to it. A plain click leaves width and
// height 0 and zooms nothing. NormalizeRect allows dragging in any direction, and min and max put
// the two values in order for reversed axes. The cursors are placed right after the bottom axis
// changes, since their pixels depend on its range.
void CChartCtrl::OnLButtonUp(UINT, CPoint point) {
  m_zoomDragging = false;
  CRect zoom = m_zoomRect;
  zoom.NormalizeRect();
  if (m_zoomRectangleAllowed && zoom.Width() > 0 && zoom.Height() > 0) {
    m_zoomed = true;
    for (int slot = 0; slot < static_cast<int>(m_axes.size()); ++slot) {
      CChartAxis* axis = m_axes[slot].get();
      if (!axis) continue;
      const double a = axis->PixelToValue(axis->IsHorizontal() ? zoom.left : zoom.bottom);
      const double b = axis->PixelToValue(axis->IsHorizontal() ? zoom.right : zoom.top);
      axis->SetZoomRange(std::min(a, b), std::max(a, b));
      if (slot == kBottomAxis) PlaceCursorsAfterZoom();
    }
    Redraw();
    PostToParent(kZoomChangedMessage, 0, 0);
  }
  if (GetCapture() == this) ReleaseCapture();
  for (auto& [id, cursor] : m_dragLineCursors) cursor->OnLButtonUp(point.x, point.y);
}

void CChartCtrl::OnRButtonDown(UINT, CPoint point) {
  if (m_zoomed) {
    UndoZoom();
    MoveCursorsToTimes(true, true);
    m_zoomed = false;
    Redraw();
  } else {
    PostToParent(kContextMenuMessage, static_cast<WPARAM>(point.x), static_cast<LPARAM>(point.y));
  }
}

void CChartCtrl::Scroll(UINT code, UINT position, CScrollBar* bar) {
  for (auto& axis : m_axes) {
    if (axis && bar && axis->GetScrollBar() == bar) axis->HandleScroll(code, static_cast<int>(position));
  }
  Default();
  Redraw();
}

void CChartCtrl::OnHScroll(UINT code, UINT position, CScrollBar* bar) { Scroll(code, position, bar); }
void CChartCtrl::OnVScroll(UINT code, UINT position, CScrollBar* bar) { Scroll(code, position, bar); }

const CChartFixDivAxis* CChartCtrl::FixDivBottomAxis() const {
  const CChartAxis* axis = m_axes[kBottomAxis].get();
  return axis && axis->IsKindOf(u"CChartFixDivAxis") ? static_cast<const CChartFixDivAxis*>(axis) : nullptr;
}

// Works just with a CChartFixDivAxis at the bottom, as that holds the times. If the axis yields no
// pixel for a time, the cursors concerned stay where they are.
void CChartCtrl::MoveCursorsToTimes(bool dragLines, bool triggers) {
  const CChartFixDivAxis* bottom = FixDivBottomAxis();
  if (!bottom) return;
  CPoint pixel;
  if (dragLines && bottom->GetCursorPixel(pixel))
    for (auto& [id, cursor] : m_dragLineCursors) cursor->SetPosition(pixel.x, pixel.y);
  if (triggers && bottom->GetTriggerPixel(pixel))
    for (auto& [id, cursor] : m_triggerCursors) cursor->SetPosition(pixel.x, pixel.y);
}

// Drag line cursors whose time has left the view are centred so that they remain within reach.
// Trigger cursors are hidden instead, and shown again when a later zoom brings their time back.
void CChartCtrl::PlaceCursorsAfterZoom() {
  const CChartFixDivAxis* bottom = FixDivBottomAxis();
  if (!bottom) return;
  CPoint pixel;
  if (bottom->IsCursorTimeInView()) {
    if (bottom->FindCursorPixel(pixel))
      for (auto& [id, cursor] : m_dragLineCursors) cursor->SetPosition(pixel.x, pixel.y);
  } else {
    for (auto& [id, cursor] : m_dragLineCursors) cursor->CentreInPlot();
  }
  const bool triggerInView = bottom->IsTriggerTimeInView() && bottom->FindTriggerPixel(pixel);
  for (auto& [id, cursor] : m_triggerCursors) {
    if (triggerInView) cursor->SetPosition(pixel.x, pixel.y);
    cursor->SetVisible(triggerInView);
  }
}

// Each axis asks for a redraw as it returns to its full range; the suspension gathers these
// requests into one picture.
void CChartCtrl::UndoZoom() {
  SuspendRedraw();
  for (int slot : kUndoOrder)
    if (m_axes[slot]) m_axes[slot]->UndoZoom();
  // Not zoomed any more, whoever asked: the next right click opens the parent's menu again.
  m_zoomed = false;
  Redraw();
  ResumeRedraw();
  PostToParent(kZoomChangedMessage, 0, 0);
}

// ScrollBy calls this after moving one axis, so that axes in an automatic mode can follow what is
// now visible.
void CChartCtrl::RefreshAllAxes() {
  for (auto& axis : m_axes) {
    if (!axis) continue;
    axis->RefreshScrollBar();
    if (axis->GetAutomaticMode() != 0) axis->RefreshAutoRange();
  }
}

COLORREF CChartCtrl::Foreground() const { return m_colourScheme == kDarkScheme ? kWhite : kBlack; }

void CChartCtrl::RecolourCursor(CChartCursor& cursor) const {
  // Only the uncoloured defaults follow the scheme; a cursor given a channel's colour keeps it.
  if (cursor.GetColour() == kBlack || cursor.GetColour() == kWhite) cursor.SetColour(Foreground());
}

void CChartCtrl::ApplyColourScheme() {
  const COLORREF background = m_colourScheme == kDarkScheme ? kBlack : kWhite, foreground = Foreground();
  SuspendRedraw();
  m_borderColour = m_zoomColour = foreground;
  m_backColour = background;
  if (m_legend) {
    m_legend->SetBackColour(background);
    m_legend->SetTextColour(foreground);
  }
  if (m_title) m_title->SetColour(foreground);
  for (auto& axis : m_axes) {
    if (!axis) continue;
    axis->SetLineColour(foreground);
    axis->SetTextColour(foreground);
    axis->GetGrid()->SetColour(kGridGrey);
  }
  for (auto& [id, cursor] : m_dragLineCursors) RecolourCursor(*cursor);
  for (auto& [id, cursor] : m_triggerCursors) RecolourCursor(*cursor);
  m_redrawPending = true;
  ResumeRedraw();
}

// An empty rect stands for the whole client area. The result is false when that is empty too, when
// the DC or bitmap cannot be made, or when saving fails.
bool CChartCtrl::ExportImage(const RECT& rect, const std::u16string& fileName) {
  CRect area(rect);
  if (area.IsRectEmpty()) GetClientRect(&area);
  if (area.IsRectEmpty()) return false;
  // The picture is made in the light scheme; the window is drawn once more, in its own, at the end.
  SuspendRedraw();
  const int scheme = m_colourScheme;
  m_colourScheme = kLightScheme;
  // This suspends and resumes once more inside the outer suspension: from 1 the count goes 0, -1,
  // 0, so the window is not drawn in the light scheme in passing.
  ApplyColourScheme();
  CDC dc;
  CBitmap image;
  bool written = false;
  if (dc.CreateCompatibleDC(nullptr) && image.CreateBitmap(area.Width(), area.Height())) {
    dc.SelectObject(&image);
    // Shifts the area's top left corner to pixel 0, 0 of the image: for a rect starting at 40, 30
    // the origin becomes -40, -30.
    dc.SetViewportOrg(-area.left, -area.top);
    DrawBackground(&dc, area);
    CRect inner = area;
    inner.DeflateRect(3, 3);
    DrawChart(&dc, inner);
    DrawCursors(&dc);
    dc.SetViewportOrg(0, 0);
    written = korvel::ui::SaveImage(image.Image(), korvel::text::Utf16ToUtf8(fileName));
  }
  m_colourScheme = scheme;
  ApplyColourScheme();
  // Needed for more than the colours: DrawChart has left m_plot and the axes laid out for the
  // image, and the redraw gives them the window's layout again.
  m_redrawPending = true;
  ResumeRedraw();
  return written;
}

// Posted rather than sent, so the parent reacts after the current handler has finished. Without a
// parent window the message is dropped.
void CChartCtrl::PostToParent(UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* parent = GetParent();
  if (parent && parent->GetSafeHwnd()) parent->PostMessage(message, wParam, lParam);
}
