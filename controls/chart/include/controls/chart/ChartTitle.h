#pragma once
// The chart's title: lines of text centred above the chart, each in the title font or a font of its own.
#include <map>
#include <string>
#include <vector>

#include "controls/chart/ChartTypes.h"
#include "platform/ui/dc.h"

class CChartCtrl;

class CChartTitle {
 public:
  explicit CChartTitle(CChartCtrl* chart);
  virtual ~CChartTitle() = default;
  CChartTitle(const CChartTitle&) = delete;
  CChartTitle& operator=(const CChartTitle&) = delete;

  // The title's size (0 x 0 when invisible or without lines); its rectangle's bottom follows the height.
  CSize GetSize(CDC* dc);
  void Draw(CDC* dc);

  void AddLine(const std::u16string& line) { m_lines.push_back(line); }
  void ClearLines() { m_lines.clear(); }
  const std::vector<std::u16string>& GetLines() const { return m_lines; }
  // A font of the line's own, instead of the title font.
  void SetLineFont(std::size_t line, const SChartFont& font);
  void SetVisible(bool visible) { m_visible = visible; }
  void SetColour(COLORREF colour) { m_colour = colour; }
  SChartFont& Font() { return m_font; }
  void SetRect(const CRect& rect) { m_rect = rect; }
  const CRect& GetRect() const { return m_rect; }

 private:
  SChartFont& FontOf(std::size_t line);

  CChartCtrl* m_chart;
  std::vector<std::u16string> m_lines;
  std::map<std::size_t, SChartFont> m_lineFonts;
  bool m_visible = true;
  SChartFont m_font;
  COLORREF m_colour = RGB(0, 0, 0);
  CRect m_rect;
};
