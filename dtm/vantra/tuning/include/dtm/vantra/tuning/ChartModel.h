#pragma once
// The model of the tuning's time chart, without a window: the visible ranges (the extent), the mapping of data
// to pixels, the curves with their points, the auto-scale, the layout of a client area and the steps of the
// time ticks. The chart window draws from it. Times are unsigned 32-bit, in the extent's time unit.
//
// A range without a scale (a maximum equal to its minimum, a bound that is not finite) or an empty pixel
// rectangle maps nothing: the mappings answer false, and the chart then draws its frame and legend only.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::tuning {

using COLORREF_T = std::uint32_t;

struct CGraph_DataPoint {
  std::uint32_t time = 0;
  double value = 0.0;
};

struct SChartRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SChartRect&) const = default;
};

class CGraph_GraphExtent {
 public:
  virtual ~CGraph_GraphExtent() = default;
  // The bounds of value axis 1 (left) or 2 (right).
  double Maximum(int axis) const { return axis == 2 ? rightMaximum : leftMaximum; }
  double Minimum(int axis) const { return axis == 2 ? rightMinimum : leftMinimum; }
  void SetRange(int axis, double maximum, double minimum);
  std::uint32_t TimeSpan() const { return timeMaximum - timeMinimum; }
  // Widens the range of axis 1 or 2 outwards to whole steps of a tenth of its decade (0.37 .. 4873.2 becomes
  // 0 .. 4900) and marks it rounded; a bound that is not finite leaves the axis as it is.
  void RoundAxis(int axis);
  void RoundShownAxes();

  std::u16string leftTitle, rightTitle, timeUnit;
  double leftMinimum = -10.0, leftMaximum = 10.0, rightMinimum = -10.0, rightMaximum = 10.0;
  std::uint32_t timeMinimum = 0, timeMaximum = 5000;
  bool leftShown = false, rightShown = false;
  bool leftRounded = false, rightRounded = false;
  int leftExponent = 0, rightExponent = 0;
  double leftScale = 1.0, rightScale = 1.0;
  int leftDecimals = 0, rightDecimals = 0;
};

// nearest(x): the integer part of x, plus one when the fraction left is at least one half.
long long Nearest(double x);

class CGraph_Transformation {
 public:
  CGraph_Transformation(const CGraph_GraphExtent& extent, const SChartRect& rect) : m_extent(extent), m_rect(rect) {}
  virtual ~CGraph_Transformation() = default;

  // False when the time range or the pixel width is empty.
  bool TimeToPixel(std::uint32_t time, int& x) const;
  bool PixelToTime(int x, std::uint32_t& time) const;
  // False when the axis has no scale or the pixel height is empty.
  bool ValueToPixel(double value, int axis, int& y) const;
  bool PixelToValue(int y, int axis, double& value) const;
  // The extent of a pixel rectangle; false when any mapping fails.
  bool RectToExtent(int x1, int y1, int x2, int y2, CGraph_GraphExtent& extent) const;
  bool CanMapTime() const;
  bool CanMapValue(int axis) const;

 private:
  CGraph_GraphExtent m_extent;
  SChartRect m_rect;
};

// The value of a curve at a pixel column: found, the pixel row and value there, and the time of the column.
struct SCurveValue {
  bool found = false;
  int y = 0;
  double value = 0.0;
  std::uint32_t time = 0;
};

// Between two neighbouring samples drawn in the pixel rectangle (xp, yq, xq, yp): the value and row at a column,
// held at the first sample for a step curve, on the straight line between them otherwise.
class CGraph_Interpolation {
 public:
  CGraph_Interpolation(const CGraph_GraphExtent& extent, const SChartRect& rect, bool steps)
      : m_extent(extent), m_rect(rect), m_bSteps(steps) {}
  virtual ~CGraph_Interpolation() = default;
  void At(int x, double first, double second, double& value, int& y) const;

 private:
  CGraph_GraphExtent m_extent;
  SChartRect m_rect;
  bool m_bSteps = true;
};

class CGraph_Curve {
 public:
  virtual ~CGraph_Curve() = default;
  // The curve's value at pixel column x of the plot; not found on an empty curve, beyond its last sample or
  // where the extent maps nothing.
  SCurveValue ValueAt(const CGraph_GraphExtent& extent, const SChartRect& plot, int x) const;
  // The largest and smallest value from the start node of the extent's time range to the last point
  // (FLT_MIN and FLT_MAX without points).
  double Maximum(const CGraph_GraphExtent& extent) const;
  double Minimum(const CGraph_GraphExtent& extent) const;

  std::uint8_t axis = 1;
  CGraph_DataPoint firstPoint, lastPoint;
  std::vector<CGraph_DataPoint> points;
  std::u16string name;
  bool visible = true;
  bool steps = true;
  int lineWidth = 1;
  COLORREF_T colour = 0xFFFFFF;

 private:
  std::size_t StartNode(const CGraph_GraphExtent& extent) const;
};

// The time tick steps of a plot: major and minor step in time units.
struct STimeSteps {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};
// The rounding unit of a time span.
std::uint32_t TimeRoundingUnit(std::uint32_t span);

struct SChartLayout {
  SChartRect plot, legend, status, readout;
};

// A marker of the cursor: a small circle at (x, y) with a line down to the plot's bottom and one across to the
// left or right edge of the plot.
struct SCursorMarker {
  int x = 0, y = 0;
  bool towardsRight = false;
  bool operator==(const SCursorMarker&) const = default;
};

// What the cursor shows for one mouse position: the readout text above the plot (when `readout`), the tooltip's
// text (empty: left as it is) and the markers.
struct SCursorReading {
  bool readout = false;
  std::u16string text;
  std::u16string tooltip;
  std::vector<SCursorMarker> markers;
};

// The measuring cursor: off or on, free or attached to one curve, whose colour it then takes.
class CGraph_Cursor {
 public:
  virtual ~CGraph_Cursor() = default;
  void Attach(const CGraph_Curve* curve);
  void Detach();
  // Off also detaches.
  void SetActive(bool active);
  void Reset();
  bool IsAttached() const { return m_pCurve != nullptr; }
  bool IsActive() const { return m_bActive; }
  const CGraph_Curve* AttachedCurve() const { return m_pCurve; }
  COLORREF_T Colour() const { return m_Colour; }
  int LineWidth() const { return m_nLineWidth; }
  SCursorReading Read(const CGraph_GraphExtent& extent, const SChartRect& plot, int x, int y) const;

 private:
  static constexpr COLORREF_T kDefaultColour = 0;
  bool m_bActive = false;
  const CGraph_Curve* m_pCurve = nullptr;
  COLORREF_T m_Colour = kDefaultColour;
  int m_nLineWidth = 1;
};

// The rubber-band zoom: a band dragged inside the plot, the extents zoomed from (newest first).
class CGraph_Zooming {
 public:
  virtual ~CGraph_Zooming() = default;
  void Start(int x, int y);
  // Moves the band's edge on the pointer's side to (x, y), held inside the plot.
  void UpdateBand(const SChartRect& plot, int x, int y);
  void Stop() { m_bDragging = false; }
  bool IsDragging() const { return m_bDragging; }
  // Zooms `extent` to the band; false (nothing changed) for a band or plot under a pixel, or a band that
  // would leave the time range or a shown axis empty or inverted.
  bool Apply(CGraph_GraphExtent& extent, const SChartRect& plot);
  // Gives `extent` the times and ranges it had before the newest zoom; false without history.
  bool Back(CGraph_GraphExtent& extent);
  bool HasHistory() const { return !m_History.empty(); }
  std::size_t HistorySize() const { return m_History.size(); }
  const SChartRect& Band() const { return m_Band; }

 private:
  bool m_bDragging = false;
  int m_nAnchorX = 0, m_nAnchorY = 0;
  SChartRect m_Band;
  std::deque<CGraph_GraphExtent> m_History;
};

class CGraph_Chart {
 public:
  virtual ~CGraph_Chart() = default;

  void Clear();
  void Configure(bool gridLines, bool autoScale, double timeMaximum, double timeMinimum, double valueMaximum,
                 double valueMinimum);
  void SetMinorTimeTicksOnly(bool flag) { m_bMinorTicksOnly = flag; }
  void ShowLegend(bool flag) { m_bLegend = flag; }
  void SetTitleSpace(bool space) { m_nTopMargin = space ? 20 : 2; }
  void SetValueScales(double leftScale, int leftDecimals, double rightScale, int rightDecimals);
  void SetValueRange(double maximum, double minimum, int axis);
  void SetTimeRange(double timeMaximum, double timeMinimum, const std::u16string& unit);
  void SetValueAxes(const std::u16string& leftTitle, bool leftShown, const std::u16string& rightTitle, bool rightShown);
  void AddPoint(std::uint16_t id, std::uint8_t axis, const std::u16string& name, const CGraph_DataPoint& point);
  void SetCurveColour(std::uint16_t id, COLORREF_T colour);
  void SetCurveVisible(std::uint16_t id, bool visible);
  void SetCurveSteps(std::uint16_t id, bool steps);
  // 0 switches the cursor off, 1 on and free, 2 on and attached to the visible curve `id` (off without one).
  void SetCursorMode(int mode, std::uint16_t id);
  void AutoScale();

  // The mouse over the chart, in client coordinates with the plot rectangle of the client area. Each answers
  // whether the chart must be painted again (LeftButtonDown: whether a zoom drag began).
  bool MouseMove(const SChartRect& plot, int x, int y);
  bool LeftButtonDown(const SChartRect& plot, int x, int y);
  bool LeftButtonUp(const SChartRect& plot, int x, int y);
  bool RightButtonDown();
  // Frees an attached cursor, or attaches it to the curve whose line passes nearest above or below (x, y).
  bool DoubleClick(const SChartRect& plot, int x, int y);
  int MouseX() const { return m_nMouseX; }
  int MouseY() const { return m_nMouseY; }
  CGraph_Cursor& Cursor() { return m_Cursor; }
  const CGraph_Cursor& Cursor() const { return m_Cursor; }
  CGraph_Zooming& Zooming() { return m_Zooming; }
  const CGraph_Zooming& Zooming() const { return m_Zooming; }
  bool IsZoomed() const { return m_bZoomed; }

  // The rectangles of a client area w x h.
  SChartLayout Layout(int width, int height) const;
  // The time tick steps for the plot, with the width of the time maximum's label; none when the time range
  // cannot be mapped.
  std::optional<STimeSteps> TimeSteps(const SChartRect& plot, int labelWidth) const;

  CGraph_GraphExtent& Extent() { return m_extent; }
  const CGraph_GraphExtent& Extent() const { return m_extent; }
  const std::vector<std::unique_ptr<CGraph_Curve>>& Curves() const { return m_curves; }
  const std::vector<std::uint16_t>& CurveIds() const { return m_ids; }
  CGraph_Curve* FindCurve(std::uint16_t id) const;
  bool IsGridLines() const { return m_bGridLines; }
  bool IsAutoScale() const { return m_bAutoScale; }
  bool IsMinorTicksOnly() const { return m_bMinorTicksOnly; }
  bool IsLegendShown() const { return m_bLegend; }
  int GetCursorMode() const { return m_nCursorMode; }
  std::uint16_t GetCursorCurve() const { return m_nCursorCurve; }

 private:
  CGraph_GraphExtent m_extent;
  std::vector<std::unique_ptr<CGraph_Curve>> m_curves;
  std::vector<std::uint16_t> m_ids;
  bool m_bGridLines = false;
  bool m_bAutoScale = false;
  bool m_bMinorTicksOnly = false;
  bool m_bLegend = false;
  int m_nTopMargin = 2;
  int m_nCursorMode = 0;
  std::uint16_t m_nCursorCurve = 0;
  CGraph_Cursor m_Cursor;
  CGraph_Zooming m_Zooming;
  bool m_bZoomed = false;
  int m_nMouseX = 0, m_nMouseY = 0;
};

// Whether (x, y) lies in the rectangle (right and bottom edges outside).
bool Contains(const SChartRect& rect, int x, int y);

}  // namespace korvel::tuning
