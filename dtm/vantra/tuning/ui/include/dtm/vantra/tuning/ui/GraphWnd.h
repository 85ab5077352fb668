#pragma once
// The tuning's time chart window: draws the chart's model (frame, ticks and labels, the curves, the legend and
// the status line) double-buffered into a bitmap of the client size and copies it in one go. A range that
// maps nothing (a flat or empty recording) leaves the frame and the legend only.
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

 protected:
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawGrid(CDC& dc, const SChartRect& plot) const;
  void DrawCurve(CDC& dc, const SChartRect& plot, const CGraph_Curve& curve) const;
  void DrawLegend(CDC& dc, const SChartRect& legend) const;

  CGraph_Chart m_Chart;
};

}  // namespace korvel::tuning
