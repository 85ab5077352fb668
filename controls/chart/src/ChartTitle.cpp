/*
 * Measures and draws a title of several centred lines. GetSize adds up the line heights and sets
 * the rectangle's bottom, and Draw steps through the lines with the same spacing.
 */
#include "controls/chart/ChartTitle.h"

#include <algorithm>
#include <cmath>

#include "controls/chart/ChartAxis.h"

CChartTitle::CChartTitle(CChartCtrl* chart) : m_chart(chart) { m_font.face = kChartCaptionFace; }

// The copied font must create its own GDI font and must not put back a font that was selected
// through the source.
void CChartTitle::SetLineFont(std::size_t line, const SChartFont& font) {
  SChartFont& own = m_lineFonts[line] = font;
  own.recreate = true;
  own.previous = nullptr;
}

SChartFont& CChartTitle::FontOf(std::size_t line) {
  auto it = m_lineFonts.find(line);
  return it == m_lineFonts.end() ? m_font : it->second;
}

CSize CChartTitle::GetSize(CDC* dc) {
  if (!m_visible || m_lines.empty() || !dc) return CSize(0, 0);
  int height = 4, width = 0;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    SChartFont& font = FontOf(i);
    font.Select(dc);
    const CSize e = dc->GetTextExtent(m_lines[i]);
    font.Restore(dc);
    height += e.cy + 2;
    width = std::max<int>(width, e.cx);
  }
  m_rect.bottom = m_rect.top + height;
  return CSize(width + 2, height);
}

void CChartTitle::Draw(CDC* dc) {
  if (!dc || !dc->GetPainter() || !m_visible) return;
  dc->SaveDC();
  dc->SetTextColor(m_colour);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  int y = 4;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    SChartFont& font = FontOf(i);
    font.Select(dc);
    const CSize e = dc->GetTextExtent(m_lines[i]);
    // Centred in the rectangle.
    const int x = static_cast<int>(std::fabs((m_rect.left - m_rect.right) * 0.5) + m_rect.left - e.cx / 2);
    // In a rectangle from 100 to 300, a text 60 wide starts at 100 + 100 - 30 = 170.
    dc->TextOut(x, m_rect.top + y, m_lines[i]);
    font.Restore(dc);
    y += e.cy + 2;
  }
  dc->RestoreDC(-1);
}
