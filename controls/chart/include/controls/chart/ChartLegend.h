#pragma once
// The legend names the chart's curves beside a sample of each colour. CChartLegend is the general legend, a
// box docked at a side of the chart; CChartFixDivLegend, the one the recorder's charts use, is the reading
// panel of an oscilloscope screen under the plotting area: per channel its scale per division, its offset
// and its value at the measuring cursor, and at its right end the timebase block and the trigger block.
// Both list the chart's named, visible series in the chart's order.
#include <string>
#include <vector>

#include "controls/chart/ChartTypes.h"
#include "platform/ui/dc.h"

class CChartCtrl;
class CChartSerie;

class CChartLegend {
 public:
  explicit CChartLegend(CChartCtrl* chart);
  virtual ~CChartLegend() = default;
  CChartLegend(const CChartLegend&) = delete;
  CChartLegend& operator=(const CChartLegend&) = delete;

  virtual void PrependTypeName() { m_typeChain.Prepend(u"CChartLegend"); }
  virtual void Draw(CDC* dc);
  // Lays the box out in the chart area and, when docked, takes its room from the area.
  virtual void ClipArea(CRect& area, CDC* dc);
  // Computes the box (empty when invisible or without series to list).
  virtual void UpdateLayout(CDC* dc, const CRect& area);

  bool IsKindOf(std::u16string_view name) const { return m_typeChain.Contains(name); }
  std::u16string GetTypeName() const { return m_typeChain.First(); }
  const CRect& GetRect() const { return m_rect; }
  void SetVisible(bool visible) { m_visible = visible; }
  bool IsVisible() const { return m_visible; }
  // 0 right, 1 left, 2 top, 3 bottom of the chart area.
  void SetDocked(int side) { m_docked = true, m_dockSide = side; }
  void SetPosition(int x, int y) { m_docked = false, m_x = x, m_y = y; }
  void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
  void SetTransparent(bool transparent) { m_transparent = transparent; }
  // Both redraw the chart.
  void SetBackColour(COLORREF colour);
  void SetTextColour(COLORREF colour);
  COLORREF GetBackColour() const { return m_backColour; }
  COLORREF GetTextColour() const { return m_textColour; }
  COLORREF GetShadowColour() const { return m_shadowColour; }
  const std::u16string& GetFontFace() const { return m_fontFace; }
  int GetFontHeight() const { return m_fontHeight; }

 protected:
  // The series the legend lists: named and visible, in the chart's order.
  std::vector<CChartSerie*> ListedSeries() const;
  // The legend face at its height in pixels, bold or normal.
  void MakeFont(CFont& font, bool bold) const;
  // Takes the docked box's room from the chart area, leaving `bottomGap` pixels above a box at the bottom.
  void TakeRoom(CRect& area, int bottomGap) const;
  // The shadow (when on) and the background (unless transparent) of the box.
  void FillBox(CDC* dc) const;

  CChartTypeChain m_typeChain;
  CChartCtrl* m_chart;
  CRect m_rect;
  std::u16string m_fontFace = u"MS Shell Dlg 2";
  int m_fontHeight = 12;
  bool m_docked = true;
  int m_dockSide = 0;
  int m_x = 0;
  int m_y = 0;
  bool m_visible = false;
  bool m_transparent = false;
  bool m_horizontal = false;
  bool m_shadow = true;
  int m_shadowDepth = 3;
  bool m_border = false;
  COLORREF m_backColour = RGB(255, 255, 255);
  // Nothing draws the shadow of a legend that is shown; it is the series' shadow grey.
  COLORREF m_shadowColour;
  COLORREF m_textColour = RGB(0, 0, 0);
  int m_sampleWidth = 8;
  int m_sampleHeight = 8;
};

// Where the fixed-division legend put its table at its last drawing, for the views that align with it:
// the right edges of the scale, offset and cursor columns, the top of each row, and the left edges of the
// timebase and trigger blocks (-1 when a block was not drawn).
struct SChartLegendTable {
  int scaleRight = 0;
  int offsetRight = 0;
  int cursorRight = 0;
  std::vector<int> rowTops;
  int timebaseLeft = -1;
  int triggerLeft = -1;
};

class CChartFixDivLegend : public CChartLegend {
 public:
  // Visible, docked at the bottom, without a shadow.
  explicit CChartFixDivLegend(CChartCtrl* chart);
  void PrependTypeName() override { m_typeChain.Prepend(u"CChartFixDivLegend"); }
  void Draw(CDC* dc) override;
  void ClipArea(CRect& area, CDC* dc) override;
  void UpdateLayout(CDC* dc, const CRect& area) override;

  // The trigger texts; none redraws by itself.
  void SetTriggerDescription(const std::u16string& text) { m_triggerDescription = text; }
  void SetTriggerVariableDescription(const std::u16string& text) { m_triggerVariable = text; }
  void ClearTriggerConditions() { m_triggerConditions.clear(); }
  void AddTriggerCondition(const std::u16string& line) { m_triggerConditions.push_back(line); }
  void SetTriggerTimeText(const std::u16string& text) { m_triggerTimeText = text; }
  const std::u16string& GetTriggerDescription() const { return m_triggerDescription; }
  const std::u16string& GetTriggerVariableDescription() const { return m_triggerVariable; }
  const std::vector<std::u16string>& GetTriggerConditions() const { return m_triggerConditions; }
  const std::u16string& GetTriggerTimeText() const { return m_triggerTimeText; }
  const SChartLegendTable& GetTable() const { return m_table; }

 private:
  std::u16string m_triggerDescription;
  std::u16string m_triggerVariable;
  std::vector<std::u16string> m_triggerConditions;
  std::u16string m_triggerTimeText;
  SChartLegendTable m_table;
};
