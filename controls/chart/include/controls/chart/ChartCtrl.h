#pragma once
// The chart window: a child window of the class "ChartCtrl" that owns up to four axes, a title, a legend,
// line series and two kinds of cursor, lays them out and draws everything into an off-screen picture, which
// painting copies to the window before drawing the zoom rectangle and the cursors over it. The left button
// drags a zoom rectangle (or a drag-line cursor), the right button undoes the zoom, and the picture exports
// to an image file. Everything runs on the user-interface thread.
//
// The parent hears two posted messages: kZoomChangedMessage (WM_USER + 1) after a zoom or an undone zoom,
// and kContextMenuMessage (WM_USER + 58, wParam x, lParam y in the chart's client coordinates) for a right
// click on a chart that is not zoomed.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "controls/chart/ChartAxis.h"
#include "controls/chart/ChartCursor.h"
#include "controls/chart/ChartFixDivLineSerie.h"
#include "controls/chart/ChartLegend.h"
#include "controls/chart/ChartTitle.h"
#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

class CChartFixDivAxis;

class CChartCtrl : public CWnd {
 public:
  static constexpr const char16_t* kClassName = u"ChartCtrl";
  static constexpr UINT kZoomChangedMessage = WM_USER + 1;
  static constexpr UINT kContextMenuMessage = WM_USER + 58;
  // The axis slots.
  static constexpr int kLeftAxis = 0, kBottomAxis = 1, kRightAxis = 2, kTopAxis = 3;
  // The colour schemes.
  static constexpr int kLightScheme = 0, kDarkScheme = 1;

  // Registers the window class (once; an existing registration is reused) and makes the title and the
  // general legend; the owner creates the window with the class name (CWnd::Create).
  CChartCtrl();
  ~CChartCtrl() override;

  // A fixed-division line series on the left and bottom axes, coloured from the palette by how many series
  // there are, listening to every drag-line cursor; the legend becomes the fixed-division legend.
  CChartFixDivLineSerie* AddSeries();
  // The series at a position in creation order, or null.
  CChartSerie* GetSeriesAt(std::size_t index) const;
  std::size_t GetSeriesCount() const { return m_series.size(); }
  void RemoveAllSeries();

  void EnsureLegend();
  void EnsureFixDivLegend();
  CChartLegend* GetLegend() const { return m_legend.get(); }
  // The fixed-division legend, or null while the legend is the general one.
  CChartFixDivLegend* GetFixDivLegend() const;
  CChartTitle* GetTitle() const { return m_title.get(); }

  // Stores an axis into its slot, deleting the one there; the chart owns it from then on.
  void SetAxis(int slot, std::unique_ptr<CChartAxis> axis);
  CChartAxis* GetAxis(int slot) const;

  // A drag-line or trigger cursor on the bottom axis, coloured by the scheme when black or white.
  CChartXYDragLineCursor* AddDragLineCursor();
  CChartTriggerCursor* AddTriggerCursor();
  // False for an id the chart does not hold.
  bool RemoveDragLineCursor(std::uint32_t id);
  bool RemoveTriggerCursor(std::uint32_t id);
  const std::map<std::uint32_t, std::unique_ptr<CChartXYDragLineCursor>>& GetDragLineCursors() const {
    return m_dragLineCursors;
  }
  const std::map<std::uint32_t, std::unique_ptr<CChartTriggerCursor>>& GetTriggerCursors() const {
    return m_triggerCursors;
  }
  // The last drag-line cursor added, or null.
  CChartXYDragLineCursor* GetLastDragLineCursor() const;
  bool HasDragLineCursors() const { return m_dragLineCursorsPresent; }
  void SetDragLineCursorsPresent(bool present) { m_dragLineCursorsPresent = present; }
  bool IsTriggerCursorActive() const { return m_triggerCursorActive; }
  void SetTriggerCursorActive(bool active) { m_triggerCursorActive = active; }

  // Rebuilds the picture and repaints the window; while suspended, once when resumed.
  void Redraw();
  void SuspendRedraw();
  void ResumeRedraw();
  // Repaints the window from the picture as it is (the cursors move without a rebuild).
  void RepaintWindow();

  void SetColourScheme(int scheme) { m_colourScheme = scheme; }
  int GetColourScheme() const { return m_colourScheme; }
  void ApplyColourScheme();
  // Each axis's scroll bar, and its automatic range when it has one.
  void RefreshAllAxes();
  void UndoZoom();
  bool IsZoomed() const { return m_zoomed; }
  // Writes the rectangle's picture (the client area for an empty one) in the light scheme to an image file
  // of the format its extension names (.png, .jpg, .jpeg, .bmp). False, with no file written, for another
  // extension or a failed save; the window keeps its scheme.
  bool ExportImage(const RECT& rect, const std::u16string& fileName);

  const CRect& GetPlottingRect() const { return m_plot; }
  // While false, the left button neither drags nor zooms a rectangle (a grabbed drag-line cursor clears it,
  // every release sets it again).
  void SetZoomRectangleAllowed(bool allowed) { m_zoomRectangleAllowed = allowed; }
  bool IsZoomRectangleAllowed() const { return m_zoomRectangleAllowed; }
  COLORREF GetBackColour() const { return m_backColour; }
  COLORREF GetBorderColour() const { return m_borderColour; }
  void SetBackGradient(bool on, COLORREF colour1, COLORREF colour2, int kind);

  // The off-screen picture (null before the first drawing).
  const QImage* GetPicture() const;
  // How often the picture was rebuilt, and how often the window was repainted without a rebuild.
  int GetRedrawCount() const { return m_redrawCount; }
  int GetRepaintCount() const { return m_repaintCount; }

  // The palette of new series, by the number of series already there modulo its size.
  static constexpr std::array<COLORREF, 10> kPalette = {
      RGB(255, 0, 0),   RGB(0, 150, 0),   RGB(0, 0, 255),   RGB(255, 255, 0), RGB(0, 255, 255),
      RGB(255, 128, 0), RGB(128, 0, 128), RGB(128, 128, 0), RGB(255, 0, 255), RGB(64, 128, 128)};

 protected:
  void OnPaint();
  LRESULT OnEraseBackground(WPARAM, LPARAM);
  void OnSize(UINT type, int cx, int cy);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawBackground(CDC* dc, const CRect& rect);
  void DrawChart(CDC* dc, const CRect& rect);
  void DrawCursors(CDC* dc);
  void Scroll(UINT code, UINT position, CScrollBar* bar);
  // The point itself when inside the plotting rectangle, else 10 pixels lower (a press on a cursor's handle).
  bool ReachesCursors(CPoint point) const;
  // The bottom axis when it is a fixed-division axis, through which the cursors find their pixels.
  const CChartFixDivAxis* FixDivBottomAxis() const;
  // The cursors to the pixels of their times.
  void MoveCursorsToTimes(bool dragLines, bool triggers);
  // After a zoom: a drag-line cursor whose time left the view is centred, a trigger mark out of view hidden.
  void PlaceCursorsAfterZoom();
  void RecolourCursor(CChartCursor& cursor) const;
  COLORREF Foreground() const;
  void PostToParent(UINT message, WPARAM wParam, LPARAM lParam);

  int m_suspension = 1;
  bool m_redrawPending = false;
  bool m_zoomed = false;
  bool m_zoomRectangleAllowed = true;
  std::unique_ptr<CDC> m_offscreen;
  std::unique_ptr<CBitmap> m_offscreenBitmap;
  bool m_pictureBuilt = false;
  bool m_gradient = false;
  COLORREF m_gradientColour1 = RGB(255, 255, 255);
  COLORREF m_gradientColour2 = RGB(255, 255, 255);
  int m_gradientKind = 1;
  COLORREF m_backColour = RGB(255, 255, 255);
  COLORREF m_borderColour = RGB(0, 0, 0);
  UINT m_edgeKind = EDGE_SUNKEN;
  CRect m_plot;
  std::map<std::uint32_t, std::unique_ptr<CChartSerie>> m_series;
  std::array<std::unique_ptr<CChartAxis>, 4> m_axes;
  std::unique_ptr<CChartLegend> m_legend;
  std::unique_ptr<CChartTitle> m_title;
  bool m_zoomDragging = false;
  CRect m_zoomRect;  // the two corners as they were dragged
  COLORREF m_zoomColour = RGB(0, 0, 0);
  std::map<std::uint32_t, std::unique_ptr<CChartXYDragLineCursor>> m_dragLineCursors;
  std::map<std::uint32_t, std::unique_ptr<CChartTriggerCursor>> m_triggerCursors;
  bool m_dragLineCursorsPresent = false;
  bool m_triggerCursorActive = false;
  int m_colourScheme = kLightScheme;
  int m_redrawCount = 0;
  int m_repaintCount = 0;
};
