#pragma once
// The model of the tuning's time chart, without a window: the visible ranges (the extent), the mapping of data
// to pixels, the curves with their points, the auto-scale, the layout of a client area and the steps of the
// time ticks. The chart window draws from it. Times are unsigned 32-bit, in the extent's time unit.
//
// A range without a scale (a maximum equal to its minimum, a bound that is not finite) or an empty pixel
// rectangle maps nothing: the mappings answer false, and the chart then draws its frame and legend only.
#include <cstdint>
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

class CGraph_Curve {
 public:
  virtual ~CGraph_Curve() = default;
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
  void SetCursorMode(int mode, std::uint16_t id) {
    m_nCursorMode = mode;
    m_nCursorCurve = id;
  }
  void AutoScale();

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
};

}  // namespace korvel::tuning
