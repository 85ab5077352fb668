/*
 * Provides the chain of type names, fonts that are created on first use, and the formatting of
 * values with their units.
 */
#include "controls/chart/ChartTypes.h"

#include <algorithm>

#include "platform/text/format.h"

void CChartTypeChain::Prepend(std::u16string_view name) {
  std::u16string piece(1, u'-');
  piece += name;
  m_chain.insert(0, piece);
}

// The dashes on both sides make only whole names match: "-Axis-" is not found in "-AxisLabel-".
bool CChartTypeChain::Contains(std::u16string_view name) const {
  std::u16string key(1, u'-');
  key += name;
  key += u'-';
  return m_chain.find(key) != std::u16string::npos;
}

// Prepend inserts at the front, so this is the name added last.
std::u16string CChartTypeChain::First() const {
  const std::size_t start = m_chain.find_first_not_of(u'-');
  if (start == std::u16string::npos) return {};
  const std::size_t end = m_chain.find(u'-', start);
  return m_chain.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

void SChartFont::Select(CDC* dc) {
  if (!dc) return;
  if (recreate) {
    LOGFONT lf{};
    lf.lfHeight = size;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfEscapement = lf.lfOrientation = rotated ? 900 : 0;
    // At most 31 characters are copied, so the zero-filled name stays terminated.
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), 31), lf.lfFaceName);
    font.DeleteObject();
    font.CreatePointFontIndirect(&lf, dc);
    recreate = false;
  }
  previous = dc->SelectObject(&font);
}

void SChartFont::Restore(CDC* dc) {
  // Clearing `previous` makes a second Restore without a new Select do nothing.
  if (dc && previous) dc->SelectObject(previous);
  previous = nullptr;
}

std::u16string ChartFixedText(double value, int decimals) {
  // Decimals outside 0 to 15 are brought to the nearer limit: -2 formats as 0.
  return korvel::text::Format(u"%.*f", std::clamp(decimals, 0, 15), value);
}

std::u16string ChartValueText(double value, int decimals, const std::u16string& unit) {
  std::u16string text = ChartFixedText(value, decimals);
  if (!unit.empty()) text += u" " + unit;
  return text;
}
