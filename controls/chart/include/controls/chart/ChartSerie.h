#pragma once
// A series is one curve of the chart: a sorted array of points, its colour and name, and the drawing of its
// points. CChartSerie is what the chart and its axes see of any series, CChartSerieBase keeps the points
// with their extremes, and CChartXYSerie names the point kind; the chart makes only the fixed-division
// line series (ChartFixDivLineSerie.h).
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/chart/ChartCursor.h"
#include "controls/chart/ChartTypes.h"
#include "platform/ui/dc.h"

class CChartCtrl;
class CChartAxis;

class CChartSerie : public CChartCursorListener {
 public:
  // Takes the next id of the series counter (the key under which the chart keeps the series, so that the
  // chart's order is the order of creation).
  explicit CChartSerie(CChartCtrl* chart);
  ~CChartSerie() override;
  CChartSerie(const CChartSerie&) = delete;
  CChartSerie& operator=(const CChartSerie&) = delete;

  bool IsKindOf(std::u16string_view name) const override { return m_typeChain.Contains(name); }
  std::u16string GetTypeName() const override { return m_typeChain.First(); }
  void OnCursorMoved(CChartCursor*, double, double, int, int) override {}

  virtual std::uint32_t GetPointCount() const = 0;
  // The pixel of a point through ValueToPixel.
  virtual CPoint GetPointPixel(std::uint32_t index) const = 0;
  // False when the series is invisible or has no points.
  virtual bool GetYExtremes(double& minimum, double& maximum) const = 0;
  virtual bool GetXExtremes(double& minimum, double& maximum) const = 0;
  virtual bool GetVisibleXExtremes(double& minimum, double& maximum) const = 0;
  virtual bool GetVisibleYExtremes(double& minimum, double& maximum) const = 0;
  // Through the axes' own conversions.
  virtual CPoint ValueToPixel(double x, double y) const;
  virtual double PixelToValueY(int pixel) const;
  virtual double PixelToValueX(int pixel) const;
  // Puts the class's name in front of the type chain (each constructor does it for its own class).
  virtual void PrependTypeName() { m_typeChain.Prepend(u"CChartSerie"); }
  // Lets both axes re-evaluate their automatic range.
  virtual void RefreshAutoScale(bool redraw);
  // The index range a drawing covers; false without points.
  virtual bool GetVisibleRange(std::uint32_t& first, std::uint32_t& last) const = 0;
  virtual void DrawLegendSample(CDC* dc, const CRect& rect) = 0;
  virtual void DrawAll(CDC* dc) = 0;
  // 0 unordered, 1 ascending X, 2 ascending Y (other values are only stored); sorts at once.
  virtual void SetOrdering(int ordering) = 0;

  CChartCtrl* GetChart() const { return m_chart; }
  std::uint32_t GetSerieId() const { return m_id; }
  void SetVerticalAxis(CChartAxis* axis) { m_verticalAxis = axis; }
  void SetHorizontalAxis(CChartAxis* axis) { m_horizontalAxis = axis; }
  CChartAxis* GetVerticalAxis() const { return m_verticalAxis; }
  CChartAxis* GetHorizontalAxis() const { return m_horizontalAxis; }
  // The name and the colour redraw the chart.
  void SetName(const std::u16string& name);
  const std::u16string& GetName() const { return m_name; }
  void SetColour(COLORREF colour);
  COLORREF GetColour() const { return m_colour; }
  // Only stored.
  void SetVisible(bool visible) { m_visible = visible; }
  bool IsVisible() const { return m_visible; }
  // The grey of a series' shadow, which nothing switches on.
  static constexpr COLORREF kShadowColour = RGB(150, 150, 150);
  // The chart's plotting rectangle widened by one pixel to the right and the bottom, set before drawing.
  void SetDrawingRect(const CRect& rect) { m_drawingRect = rect; }
  const CRect& GetDrawingRect() const { return m_drawingRect; }

 protected:
  // Redraws the chart when there is one.
  void RedrawChart() const;

  CChartTypeChain m_typeChain;
  CChartCtrl* m_chart;
  CChartAxis* m_verticalAxis = nullptr;
  CChartAxis* m_horizontalAxis = nullptr;
  std::u16string m_name;
  bool m_visible = true;
  COLORREF m_colour = RGB(0, 0, 0);
  CRect m_drawingRect;
  std::uint32_t m_id;
};

// Sorts points with NaN keys after every number, so that a sort or search never meets an inconsistent order.
inline bool ChartKeyLess(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

template <class PointType>
class CChartSerieBase : public CChartSerie {
 public:
  // Allocates the first 1000 points.
  explicit CChartSerieBase(CChartCtrl* chart);
  void PrependTypeName() override { m_typeChain.Prepend(u"CChartSerieBase"); }

  std::uint32_t GetPointCount() const override { return m_count; }
  bool GetYExtremes(double& minimum, double& maximum) const override;
  bool GetXExtremes(double& minimum, double& maximum) const override;
  // Over the visible range, only when sorted by the other coordinate.
  bool GetVisibleXExtremes(double& minimum, double& maximum) const override;
  bool GetVisibleYExtremes(double& minimum, double& maximum) const override;
  void SetOrdering(int ordering) override;
  int GetOrdering() const { return m_ordering; }

  // Copies `count` points (growing the array to exactly `count` when it is smaller; it never shrinks), sorts
  // them by the ordering (equal keys in any order) and recomputes the extremes (NaN coordinates left out).
  // False, with the previous points kept, when the array cannot grow.
  bool SetPoints(const PointType* points, std::uint32_t count);
  const PointType* GetPoints() const { return m_points.get(); }
  std::uint32_t GetCapacity() const { return m_capacity; }

 protected:
  // A new array of `count` points, null when it cannot be allocated.
  virtual std::unique_ptr<PointType[]> AllocatePoints(std::uint32_t count);
  // Makes room for `count` points (keeping the array when it is large enough); false when it cannot grow.
  bool Reserve(std::uint32_t count);
  // Sorts the points now held and recomputes the extremes, then tells OnArranged.
  void Arrange();
  // The points were set or sorted anew.
  virtual void OnArranged() {}

  double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
  std::unique_ptr<PointType[]> m_points;
  std::uint32_t m_capacity = 0;
  std::uint32_t m_count = 0;
  int m_ordering = 1;
  std::uint32_t m_lastDrawn = 0;  // the last index the drawing covered
};

extern template class CChartSerieBase<SChartXYPoint>;

class CChartXYSerie : public CChartSerieBase<SChartXYPoint> {
 public:
  explicit CChartXYSerie(CChartCtrl* chart);
  void PrependTypeName() override { m_typeChain.Prepend(u"CChartXYSerie"); }
};
