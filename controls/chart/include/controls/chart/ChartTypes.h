#pragma once
// What the chart's classes share: the chain of class names by which they tell each other's kind, the point
// of a line series, the font record of axis captions and the title, and the fixed-notation text of a number.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/dc.h"

// The class names of a chart object, most derived first, each after a "-" and closed by a "-", such as
// "-CChartFixDivAxis-CChartAxis-". Each constructor puts its own name in front; the kind test looks for
// "-" + name + "-", so the chart needs no run-time type information.
class CChartTypeChain {
 public:
  CChartTypeChain() = default;
  explicit CChartTypeChain(std::u16string chain) : m_chain(std::move(chain)) {}
  void Prepend(std::u16string_view name);
  bool Contains(std::u16string_view name) const;
  // The first (most derived) name without its dashes; empty for an empty chain.
  std::u16string First() const;
  const std::u16string& Text() const { return m_chain; }

 private:
  std::u16string m_chain = u"-";
};

struct SChartXYPoint {
  double X = 0;            // the time
  double Y = 0;            // the value
  std::uint32_t word = 0;  // set to 0, never read
};

// The font of an axis caption or of the title: made anew when marked for it, selected into a DC, and the
// font it replaced given back by Restore.
struct SChartFont {
  std::u16string face;
  int size = 100;  // tenths of a point
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool rotated = false;  // drawn upwards, 90 degrees counter-clockwise
  CFont font;
  bool recreate = true;
  CFont* previous = nullptr;  // held between Select and Restore

  void Select(CDC* dc);
  void Restore(CDC* dc);
};

// The number in fixed notation with `decimals` digits after the point (none for 0 or fewer).
std::u16string ChartFixedText(double value, int decimals);
// The number as ChartFixedText writes it, followed by " " and the unit when there is one.
std::u16string ChartValueText(double value, int decimals, const std::u16string& unit);
