#pragma once
// Cursors: marks the chart draws over its picture. The drag-line cursor is the measuring line the user drags
// across the plotting area, telling every listening series the time under it; the trigger cursor marks the
// trigger instant with a small triangle under the plotting area. The chart owns both and draws them on the
// window after copying its picture, so a cursor moves without rebuilding the picture.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/chart/ChartTypes.h"
#include "platform/ui/dc.h"

class CChartCtrl;
class CChartAxis;
class CChartCursor;

// What a cursor tells of its moves; the series are listeners.
class CChartCursorListener {
 public:
  virtual ~CChartCursorListener() = default;
  // The listener chain becomes "-CChartCursorListener-" followed by the name.
  virtual void SetListenerTypeName(std::u16string_view name);
  virtual bool IsKindOf(std::u16string_view name) const { return m_listenerChain.Contains(name); }
  virtual std::u16string GetTypeName() const { return m_listenerChain.First(); }
  // The pixels are the cursor's; the values are 0 and unused by the series.
  virtual void OnCursorMoved(CChartCursor* cursor, double xValue, double yValue, int xPixel, int yPixel) = 0;

 protected:
  CChartTypeChain m_listenerChain{std::u16string()};
};

class CChartCursor {
 public:
  // Takes the next id of the counter both kinds of cursor share.
  explicit CChartCursor(CChartCtrl* chart);
  // Empties the listener list without touching the listeners.
  virtual ~CChartCursor();
  CChartCursor(const CChartCursor&) = delete;
  CChartCursor& operator=(const CChartCursor&) = delete;

  virtual COLORREF GetColour() const { return m_colour; }
  virtual void CentreInPlot() {}
  virtual void SetTriggerPosition(double /*time*/, double /*low*/, double /*high*/) {}
  virtual void SetPosition(int /*x*/, int /*y*/) {}
  virtual void SetPositionValue(double /*value*/) {}
  virtual int GetPosition() const { return m_position; }
  virtual void OnMouseMove(int x, int y) = 0;
  virtual void OnLButtonDown(int /*x*/, int /*y*/) {}
  virtual void OnLButtonUp(int /*x*/, int /*y*/) {}
  virtual void Draw(CDC* dc) = 0;

  void SetColour(COLORREF colour) { m_colour = colour; }
  std::uint32_t GetId() const { return m_id; }
  bool IsVisible() const { return m_visible; }
  void SetVisible(bool visible) { m_visible = visible; }
  CChartCtrl* GetChart() const { return m_chart; }

  // Once each; a null listener is ignored.
  void RegisterListener(CChartCursorListener* listener);
  void UnregisterListener(CChartCursorListener* listener);
  void NotifyListeners(double xValue, double yValue, int xPixel, int yPixel);
  const std::vector<CChartCursorListener*>& GetListeners() const { return m_listeners; }

 protected:
  COLORREF m_colour = RGB(0, 0, 0);
  CChartCtrl* m_chart;
  std::uint32_t m_id;
  int m_position = 0;  // the x pixel on a horizontal axis, the y pixel on a vertical one
  bool m_visible = true;
  std::vector<CChartCursorListener*> m_listeners;
};

// What both kinds of cursor keep of their axis and of a drag: a press within 5 pixels of the line grabs it
// (and keeps the chart from starting a zoom rectangle), every release lets go and redraws the chart.
class CChartAxisCursor : public CChartCursor {
 public:
  CChartAxisCursor(CChartCtrl* chart, CChartAxis* axis) : CChartCursor(chart), m_axis(axis) {}
  void SetPosition(int x, int y) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  CChartAxis* GetAxis() const { return m_axis; }
  bool IsDragging() const { return m_dragging; }

 protected:
  bool OnHorizontalAxis() const;
  // Counts a move of the drag; true on every tenth, which rebuilds the chart's picture.
  bool CountMove();

  CChartAxis* m_axis;
  bool m_dragging = false;
  int m_moveCounter = 0;
};

class CChartXYDragLineCursor : public CChartAxisCursor {
 public:
  using CChartAxisCursor::CChartAxisCursor;
  // Into the middle of the plotting rectangle along the axis, telling the listeners.
  void CentreInPlot() override;
  // To the pixel at which the axis places the value (horizontal axis only), telling nobody.
  void SetPositionValue(double value) override;
  void OnMouseMove(int x, int y) override;
  // The line across the plotting area, its handle above it and a marker where each series has a value.
  void Draw(CDC* dc) override;
};

class CChartTriggerCursor : public CChartAxisCursor {
 public:
  using CChartAxisCursor::CChartAxisCursor;
  // At the time's share of [low, high] along the axis's own range (the middle when low equals high), so
  // the mark stays where the trigger was whatever the series' zoom.
  void SetTriggerPosition(double time, double low, double high) override;
  void OnMouseMove(int x, int y) override;
  // The triangle under the plotting rectangle pointing up at the instant.
  void Draw(CDC* dc) override;
};
