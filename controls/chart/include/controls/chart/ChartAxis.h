#pragma once
// An axis of the chart maps values to pixels along one edge of the plotting rectangle, draws its line, tick
// marks, tick labels and grid, reserves its band in the layout, and keeps the zoom and scroll state of its
// direction. CChartAxis is the abstract base; its companions are the grid (dashed lines at the ticks), the
// caption and the scroll bar.
#include <memory>
#include <string>
#include <vector>

#include "controls/chart/ChartTypes.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

class CChartCtrl;
class CChartSerie;
class CChartAxis;

// The dashed grid lines at an axis's ticks: vertical lines for a horizontal axis, horizontal ones for a
// vertical axis, 3-pixel dashes every 6 pixels, clipped to the plotting rectangle.
class CChartGrid {
 public:
  virtual ~CChartGrid() = default;
  void Draw(CDC* dc);
  void SetChart(CChartCtrl* chart) { m_chart = chart; }
  void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
  void SetColour(COLORREF colour) { m_colour = colour; }
  COLORREF GetColour() const { return m_colour; }
  void SetVisible(bool visible) { m_visible = visible; }
  void ClearTicks() { m_ticks.clear(); }
  void AddTick(int pixel) { m_ticks.push_back(pixel); }
  const std::vector<int>& GetTicks() const { return m_ticks; }

 private:
  COLORREF m_colour = RGB(128, 128, 128);
  CChartCtrl* m_chart = nullptr;
  bool m_visible = true;
  std::vector<int> m_ticks;  // refilled by every drawing of the axis
  bool m_horizontal = true;
};

// The caption of an axis; a vertical axis's caption is written upwards.
class CChartAxisLabel {
 public:
  CChartAxisLabel();
  virtual ~CChartAxisLabel() = default;
  // 0 x 0 when invisible or without text; the text's extent plus 4 each way, turned for a rotated caption.
  CSize GetSize(CDC* dc);
  void Draw(CDC* dc);
  void SetChart(CChartCtrl* chart) { m_chart = chart; }
  void SetText(const std::u16string& text) { m_text = text; }
  const std::u16string& GetText() const { return m_text; }
  void SetHorizontal(bool horizontal);
  void SetRect(const CRect& rect) { m_rect = rect; }
  const CRect& GetRect() const { return m_rect; }
  void SetColour(COLORREF colour) { m_colour = colour; }
  void SetVisible(bool visible) { m_visible = visible; }
  SChartFont& Font() { return m_font; }

 private:
  CChartCtrl* m_chart = nullptr;
  bool m_visible = true;
  CRect m_rect;
  COLORREF m_colour = RGB(0, 0, 0);
  bool m_horizontal = true;
  SChartFont m_font;
  std::u16string m_text;
};

// An axis's scroll bar (control id 100 in the chart window). It follows the layout and keeps its range, but
// nothing enables it, so it stays hidden.
class CChartScrollBar : public CScrollBar {
 public:
  explicit CChartScrollBar(CChartAxis* axis) : m_axis(axis) {}
  CChartAxis* GetAxis() const { return m_axis; }
  bool IsEnabled() const { return m_enabled; }
  bool IsShownOnDemand() const { return m_shownOnDemand; }

 private:
  CChartAxis* m_axis;
  bool m_enabled = false;
  bool m_shownOnDemand = true;
};

// The font size of tick labels in tenths of a point, and the face the axis captions and title name.
inline constexpr int kChartTickFontSize = 80;
inline constexpr const char16_t* kChartCaptionFace = u"MS Shell 2 Dlg";

class CChartAxis {
 public:
  // Creates the grid and the caption; the owner sets the chart (SetChart).
  CChartAxis();
  virtual ~CChartAxis();
  CChartAxis(const CChartAxis&) = delete;
  CChartAxis& operator=(const CChartAxis&) = delete;

  virtual void PrependTypeName() { m_typeChain.Prepend(u"CChartAxis"); }
  // Discrete: values sit in the middle of their division and the first tick is a step earlier.
  virtual void SetDiscrete(bool discrete);
  // The axis value of a pixel (the minimum for an empty range).
  virtual double PixelToValue(int pixel) const;
  virtual double GetFirstTickValue() const = 0;
  virtual bool GetNextTickValue(double value, double& next) const = 0;
  virtual int GetTickPixel(double value) const = 0;
  virtual int GetDivisionCentrePixel(double value) const = 0;
  // floor((v - minimum) * L / (maximum - minimum)) pixels from the start (towards the end); an empty range
  // gives the middle of the span, and a value that is not finite or lies millions of pixels away is
  // clamped first.
  virtual int ValueToPixel(double value) const;
  virtual std::u16string GetTickLabel(double value) const = 0;
  virtual void RefreshTickStep() = 0;
  virtual void RefreshFirstTick() = 0;
  // The scroll bar's total and position for the shown range within the attached series' data.
  virtual void GetScrollState(int& total, int& position) const;
  virtual void ScrollBy(int oldPosition, int newPosition, bool mirrored);
  virtual void PanBy(int fromPixel, int toPixel);
  virtual void SetZoomRange(double low, double high);
  virtual void UndoZoom();
  // True when the label's pixel lies on the axis span.
  virtual bool IsTickLabelVisible(double value) const;

  bool IsKindOf(std::u16string_view name) const { return m_typeChain.Contains(name); }
  std::u16string GetTypeName() const { return m_typeChain.First(); }

  void SetChart(CChartCtrl* chart);
  CChartCtrl* GetChart() const { return m_chart; }
  // A horizontal axis's grid draws vertical lines; a vertical axis's caption is written upwards.
  void SetHorizontal(bool horizontal);
  bool IsHorizontal() const { return m_horizontal; }
  void SetReversed(bool reversed) { m_reversed = reversed; }
  bool IsReversed() const { return m_reversed; }
  // A secondary horizontal axis lies above the plotting rectangle, a secondary vertical one to its right.
  void SetSecondary(bool secondary) { m_secondary = secondary; }
  bool IsSecondary() const { return m_secondary; }
  void SetVisible(bool visible) { m_visible = visible; }
  bool IsVisible() const { return m_visible; }
  // 0 a fixed range, 1 the range of the attached series' data, 2 of their visible data.
  void SetAutomaticMode(int mode) { m_automaticMode = mode; }
  int GetAutomaticMode() const { return m_automaticMode; }
  // The range shown, which is also the range before any zoom.
  void SetMinMax(double minimum, double maximum);
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  void SetZoomEnabled(bool enabled) { m_zoomEnabled = enabled; }
  void SetAutomaticTicks(bool automatic) { m_automaticTicks = automatic; }
  bool IsDiscrete() const { return m_discrete; }

  // Once each.
  void RegisterSeries(CChartSerie* series);
  void UnregisterSeries(CChartSerie* series);
  const std::vector<CChartSerie*>& GetSeries() const { return m_series; }
  // Re-evaluates the automatic range (modes 1 and 2) and redraws when it changed; answers false.
  bool RefreshAutoRange();

  // The pixel span and the band from the plotting rectangle and the chart area.
  void SetAxisSize(const CRect& plot, const CRect& area);
  // Pushes the plotting rectangle inwards by the room the axis needs and answers its band size.
  int ClipMargin(CDC* dc, CRect& plot, const CRect& area);
  void Draw(CDC* dc);
  int GetStartPixel() const { return m_startPixel; }
  int GetEndPixel() const { return m_endPixel; }
  const CRect& GetBand() const { return m_band; }
  // The pixel at which a value's tick label is placed: the middle of the span for an empty range, else the
  // division centre (discrete) or ValueToPixel.
  int PlaceValue(double value) const;
  // With the tick label font: the largest label shown (the minimum's label for an empty range).
  CSize GetMaxTickLabelSize(CDC* dc);

  void SetLineColour(COLORREF colour) { m_lineColour = colour; }
  COLORREF GetLineColour() const { return m_lineColour; }
  void SetTextColour(COLORREF colour) { m_textColour = colour; }
  COLORREF GetTextColour() const { return m_textColour; }
  CChartGrid* GetGrid() const { return m_grid.get(); }
  CChartAxisLabel* GetLabel() const { return m_label.get(); }
  void SetAutomaticBandSize(bool automatic) { m_automaticBandSize = automatic; }
  void SetBandSize(int size) { m_bandSize = size; }
  int GetBandSize() const { return m_bandSize; }

  // The scroll bar in the chart window (none while the chart has no window).
  void CreateScrollBar();
  void PositionScrollBar();
  void RefreshScrollBar();
  // A scroll code of the axis's bar: the new position is set and the axis scrolls by the steps moved.
  void HandleScroll(UINT code, int trackPosition);
  CChartScrollBar* GetScrollBar() const { return m_scrollBar.get(); }
  // A vertical axis that is not reversed, or a horizontal one that is: the bar runs against the values.
  bool IsScrollMirrored() const { return m_horizontal == m_reversed; }

  // The chart's background gradient: kind 0 left to right, 1 top to bottom, 2 and 3 out from the middle and
  // back (horizontally, vertically).
  static void DrawGradient(CDC* dc, const CRect& rect, COLORREF colour1, COLORREF colour2, int kind);

 protected:
  // Calls `tick(index, value)` for each tick; the index runs 0, 1, 2, 3, 0, ... A step that no longer moves
  // the value, or more ticks than any span shows, ends the ticks.
  template <class Tick>
  void ForEachTick(Tick&& tick) const;
  void DrawTick(CDC* dc, int index, double value);
  void DrawCaption(CDC* dc);
  // The union of the attached series' extremes in this axis's direction (full or visible); false for none.
  bool SeriesExtremes(bool visibleOnly, double& minimum, double& maximum) const;
  bool OnSpan(int pixel) const;
  void RedrawChart() const;

  double m_maximum = 0;
  double m_minimum = 0;
  bool m_discrete = false;
  CChartTypeChain m_typeChain;
  CChartCtrl* m_chart = nullptr;
  bool m_horizontal = true;
  bool m_reversed = false;
  int m_automaticMode = 0;
  bool m_visible = true;
  bool m_secondary = false;
  double m_fullMinimum = 0;
  double m_fullMaximum = 0;
  bool m_automaticTicks = true;
  int m_startPixel = 0;
  int m_endPixel = 0;
  CRect m_band;
  bool m_zoomEnabled = true;
  double m_minZoomSpan = 0.001;
  std::vector<CChartSerie*> m_series;
  int m_tickFontSize = kChartTickFontSize;
  std::u16string m_tickFontFace = kChartCaptionFace;
  COLORREF m_textColour = RGB(0, 0, 0);
  COLORREF m_lineColour = RGB(0, 0, 0);
  std::unique_ptr<CChartGrid> m_grid;
  std::unique_ptr<CChartAxisLabel> m_label;
  bool m_automaticBandSize = true;
  int m_bandSize = 0;
  std::unique_ptr<CChartScrollBar> m_scrollBar;
};
