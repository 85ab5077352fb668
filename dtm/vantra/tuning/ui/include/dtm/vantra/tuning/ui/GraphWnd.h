#pragma once
// The tuning's time chart window: draws the chart's model (frame, ticks and labels, the curves, the legend and
// the status line) double-buffered into a bitmap of the client size and copies it in one go. A range that
// maps nothing (a flat or empty recording) leaves the frame and the legend only. The mouse works the chart's
// cursor (its readout, markers and tooltip) and its rubber-band zoom: a drag inside the plot zooms to the band,
// the right button steps back, a double click attaches the cursor to the nearest curve or frees it.
#include "dtm/vantra/tuning/ChartModel.h"
#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

namespace korvel::tuning {

class CGraph_GraphWnd : public CWnd {
 public:
  CGraph_GraphWnd() = default;
  ~CGraph_GraphWnd() override = default;

  CGraph_Chart& Model() { return m_Chart; }
  const CGraph_Chart& Model() const { return m_Chart; }
  // Draws the whole chart for a client area of width x height into `dc`.
  void Paint(CDC& dc, int width, int height) const;
  // The cursor's tooltip text as last given to the window.
  const std::u16string& TooltipText() const { return m_sTooltip; }

 protected:
  int OnCreate(LPCREATESTRUCT create);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  SChartRect PlotRect() const;
  void UpdateTooltip(const SChartRect& plot);
  void DrawStatus(CDC& dc, const SChartRect& plot) const;
  void DrawCursor(CDC& dc, const SChartLayout& layout) const;
  void DrawBand(CDC& dc) const;
  void DrawGrid(CDC& dc, const SChartRect& plot) const;
  void DrawCurve(CDC& dc, const SChartRect& plot, const CGraph_Curve& curve) const;
  void DrawLegend(CDC& dc, const SChartRect& legend) const;

  CGraph_Chart m_Chart;
  std::u16string m_sTooltip;
};

}  // namespace korvel::tuning
