#pragma once
// The line series of an oscilloscope-like chart whose axes have a fixed number of divisions: each series
// carries its own time scale (time per division and the time at the grid's left edge) and value scale
// (value per division and the offset, the negated value at the grid's vertical centre), so channels of
// different units share one grid. Its windows are the spans of time and value the grid shows:
//   time   from origin to origin + n_x * time per division,
//   value  from -offset - n_y * value per division / 2 to -offset + n_y * value per division / 2,
// with n_x and n_y the divisions of its horizontal and vertical axis; a window exists only while that axis
// is a fixed-division axis with divisions.
//
// Drawing every sample: a recording holds far more samples than the plotting area has pixel columns. The
// curve is drawn from the pixel of every sample in the visible range, and the run of points that falls into
// one pixel column is drawn as its first, lowest, highest and last point in sample order: that run covers
// the same pixels of the column, and the lines between columns are the same, so the picture is the one the
// polyline of every point gives, at a fraction of the drawing. The points themselves are all kept.
#include <cstdint>
#include <memory>
#include <string>

#include "controls/chart/ChartSerie.h"

// A time or value scale: its step per division, the time at the grid's left edge or the value offset, the
// unit and the decimals its texts are written with.
struct SChartScaleGroup {
  bool automatic = true;
  double perDivision = 0;
  double origin = 0;
  std::u16string unit;
  int decimals = 0;
};

class CChartFixDivLineSerie : public CChartXYSerie {
 public:
  explicit CChartFixDivLineSerie(CChartCtrl* chart);
  void PrependTypeName() override { m_typeChain.Prepend(u"CChartFixDivLineSerie"); }

  // The time under the cursor's pixel through this series' own time window, and the value there (0 when
  // none is found); the values passed are not used.
  void OnCursorMoved(CChartCursor* cursor, double xValue, double yValue, int xPixel, int yPixel) override;
  CPoint GetPointPixel(std::uint32_t index) const override;
  // Through the series' windows into the axes' ranges and then to pixels; a coordinate without its window
  // is 0.
  CPoint ValueToPixel(double x, double y) const override;
  double PixelToValueX(int pixel) const override;
  double PixelToValueY(int pixel) const override;
  // Automatic scales follow the points: the time window spans them, the value window reaches from the
  // lowest to 5 % of the range above the highest; both rounded to two significant digits of their step.
  void RefreshAutoScale(bool redraw) override;
  // The points inside the series' window of its ordering (all when unordered), found by binary search.
  bool GetVisibleRange(std::uint32_t& first, std::uint32_t& last) const override;
  // Fills the lower half of the rectangle with the series' colour (nothing for a series without a name).
  void DrawLegendSample(CDC* dc, const CRect& rect) override;
  // The curve of the visible range and one point beyond each end, clipped to the drawing rectangle.
  void DrawAll(CDC* dc) override;

  using CChartSerieBase::SetPoints;
  // Points from two arrays, then the automatic scales; a count of 0 empties the series. False, with the
  // previous points kept, when the array cannot grow.
  bool SetPoints(const double* x, const double* y, std::uint32_t count);

  // The pen: width and style (0 solid, a cosmetic pen; another style a geometric one); both redraw.
  void SetPenWidth(int width);
  int GetPenWidth() const { return m_penWidth; }
  void SetPenStyle(int style);
  int GetPenStyle() const { return m_penStyle; }
  // Each value held until the next sample's time, then a step (only stored).
  void SetSampleAndHold(bool hold) { m_sampleAndHold = hold; }
  bool IsSampleAndHold() const { return m_sampleAndHold; }

  // The time window [min, max] (false without a time window); the value window likewise.
  bool SetTimeRange(double minimum, double maximum);
  bool SetValueRange(double minimum, double maximum);
  SChartScaleGroup& TimeScale() { return m_time; }
  const SChartScaleGroup& TimeScale() const { return m_time; }
  SChartScaleGroup& ValueScale() { return m_value; }
  const SChartScaleGroup& ValueScale() const { return m_value; }
  // The step per division and, for a scale with a unit, the unit followed by "/div" (else empty).
  void GetValueScale(double& perDivision, std::u16string& unitText) const;
  void GetTimeScale(double& perDivision, std::u16string& unitText) const;
  bool GetTimeWindow(double& low, double& high) const;
  bool GetValueWindow(double& low, double& high) const;

  void SetTriggerTime(double time) { m_triggerTime = time; }
  double GetTriggerTime() const { return m_triggerTime; }
  // The recorded parameter's range in display units, which the legend sizes its columns by; the value at
  // the chart's last drag-line cursor is looked up again.
  void SetChannelRange(double minimum, double maximum);
  double GetChannelMinimum() const { return m_channelMin; }
  double GetChannelMaximum() const { return m_channelMax; }
  double GetCursorTime() const { return m_cursorTime; }
  double GetValueAtCursor() const { return m_valueAtCursor; }

  // The value at time t: false without points or when invisible; 0 (found) before the first or from the
  // last point's time on; otherwise the held value or the straight line between the first pair of points
  // around t.
  bool ValueAt(double t, double& value) const;

  // Zooms the window of the axis's direction to the part [minimum, maximum] of the axis's own range,
  // keeping the scale as it was before the first zoom; false when the series has no such window.
  bool ZoomToAxisRange(const CChartAxis* axis, double minimum, double maximum);
  // Gives back the scale kept before the first zoom in one direction (nothing when none was kept).
  void UndoZoom(bool horizontal);
  bool HasSavedScale(bool horizontal) const { return horizontal ? m_timeSaved : m_valueSaved; }

  // Rounds a scale to two significant digits of its step: the step up and the origin down to a multiple of
  // 10^e, e one below the step's decimal exponent but not below -|decimals|. A step of 0 or one that is not
  // finite leaves both as they are.
  static void RoundScale(double& perDivision, double& origin, int decimals);

  // The lowest and highest value of a block of consecutive points and whether one is not a number: the
  // drawing takes a column's extremes from the blocks it covers instead of from every point.
  struct SValueBlock {
    double low, high;
    bool notANumber;
  };
  static constexpr std::uint32_t kBlockSize = 16;

 protected:
  // Summarises the values block by block for the drawing.
  void OnArranged() override;

 private:
  // The divisions of a fixed-division axis (0 for any other axis or none).
  static int DivisionsOf(const CChartAxis* axis);
  void DrawCurve(CDC* dc, std::uint32_t first, std::uint32_t last);

  int m_penWidth = 1;
  int m_penStyle = PS_SOLID;
  bool m_sampleAndHold = false;
  SChartScaleGroup m_time;
  SChartScaleGroup m_value;
  bool m_timeSaved = false;
  bool m_valueSaved = false;
  SChartScaleGroup m_savedTime;
  SChartScaleGroup m_savedValue;
  double m_cursorTime = 0;
  double m_valueAtCursor = 0;
  double m_triggerTime = 0;
  double m_channelMin = 0;
  double m_channelMax = 0;
  std::unique_ptr<SValueBlock[]> m_blocks;  // none when they could not be had: the drawing reads every point
  std::uint32_t m_blockCapacity = 0;
  std::uint32_t m_blockCount = 0;
};
