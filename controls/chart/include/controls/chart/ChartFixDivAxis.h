#pragma once
// The oscilloscope-style axis: its range is a fixed number of divisions, 0 to n, with a tick at every
// division and no tick labels. The values on the grid are each line series' own scale (ChartFixDivLineSerie.h),
// and the fixed-division legend shows the readings per division. Zooming such an axis zooms the windows of
// its line series; the axis keeps its 0-to-n range.
#include <string>

#include "controls/chart/ChartAxis.h"

class CChartFixDivAxis : public CChartAxis {
 public:
  CChartFixDivAxis();
  void PrependTypeName() override { m_typeChain.Prepend(u"CChartFixDivAxis"); }

  // The first tick, a step earlier when discrete.
  double GetFirstTickValue() const override;
  // value + step while it is not above the maximum; false for a step of 0.
  bool GetNextTickValue(double value, double& next) const override;
  int GetTickPixel(double value) const override { return ValueToPixel(value); }
  // The middle of the division the value lies in (nudged by 1e-10 away from zero first).
  int GetDivisionCentrePixel(double value) const override;
  std::u16string GetTickLabel(double value) const override;
  void RefreshTickStep() override;
  void RefreshFirstTick() override;
  // Zooms the windows of the attached line series to [low, high] of the axis range.
  void SetZoomRange(double low, double high) override;
  // Gives the attached line series back their scale from before the first zoom; redraws nothing.
  void UndoZoom() override;
  bool IsTickLabelVisible(double) const override { return false; }

  // The number of divisions; ResetDivisions then makes the range 0 to n with a step of 1 and fixed ticks.
  void SetDivisions(int divisions) { m_divisions = divisions; }
  int GetDivisions() const { return m_divisions; }
  bool ResetDivisions();
  double GetTickStep() const { return m_tickStep; }
  double GetFirstTick() const { return m_firstTick; }
  int GetTickDecimals() const { return m_tickDecimals; }

  // The cursor and trigger times of the attached line series, for placing the cursors: in view means
  // origin <= t <= origin + 10 * time per division (over visible series for the cursor, all for the
  // trigger). The pixels are those of (t, 0) through the first line series (Find: the first whose time is
  // past its origin).
  bool IsCursorTimeInView() const;
  bool IsTriggerTimeInView() const;
  bool FindCursorPixel(CPoint& pixel) const;
  bool FindTriggerPixel(CPoint& pixel) const;
  bool GetCursorPixel(CPoint& pixel) const;
  bool GetTriggerPixel(CPoint& pixel) const;

 private:
  double m_firstTick = 0;
  double m_tickStep = 1.0;
  int m_tickDecimals = 0;
  int m_divisions = 1;
};

// Sets up an axis as the recorder's charts have it: `divisions` divisions, its orientation, the scroll bar,
// stored into the chart's bottom (horizontal) or left (vertical) slot. Answers the axis.
CChartFixDivAxis* AddFixDivAxis(CChartCtrl& chart, bool horizontal, int divisions);
