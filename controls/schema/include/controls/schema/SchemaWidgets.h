#pragma once
// The drawn and the informative widgets of the monitor pages: the arrow line between blocks, and the
// tooltip a picture button builds from the configuration summary the device DTM publishes for this
// process.
#include <array>
#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

namespace korvel::schema {

// What an arrow line draws in its client rectangle: nothing, a line, or a line with a filled head.
struct ArrowShape {
  bool drawn = false;
  CPoint start;
  CPoint end;
  bool head = false;
  // The tip (the end point) and the two back corners, truncated toward zero.
  std::array<CPoint, 3> triangle{};
};

// The line of a "Line" element: vertical when taller than wide, along the right or the bottom edge. An
// empty direction gives a plain line, "Qt::RightArrow" and "Qt::LeftArrow" (exactly) one with a head at
// its end, any other text nothing.
ArrowShape ComputeArrow(const CRect& client, std::u16string_view direction);

class QArrowWidget : public CWnd {
 public:
  static constexpr COLORREF kLineColor = RGB(0x80, 0x80, 0x80);
  static constexpr COLORREF kHeadColor = RGB(0x68, 0x68, 0x68);
  static constexpr COLORREF kDisabledHeadColor = RGB(0x9C, 0x9C, 0x9C);

  explicit QArrowWidget(std::u16string direction) : m_direction(std::move(direction)) {}

  const std::u16string& GetDirection() const { return m_direction; }
  // Draws the line into `dc` as the window's paint does, for the window's current client rectangle.
  void Draw(CDC& dc);

  int OnCreate(LPCREATESTRUCT create);
  void OnPaint();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::u16string m_direction;
};

// The tooltip of the summary's "tooltip" child whose "type" (functional) or "id" attribute is `key`: an
// HTML table of its lines, labels and texts held as text (markup characters in them are escaped, never
// interpreted). Empty when the summary does not parse, has no such tooltip, or the tooltip no usable line.
std::u16string BuildSummaryTooltip(std::u16string_view summary, std::u16string_view key, bool functional);

// The configuration summary of this process as the device DTM published it: the mapping's text up to
// its first zero unit; empty when there is no mapping (or one that is not ours).
std::u16string ReadConfigurationSummary();
// The same text taken from the mapping's bytes (UTF-16LE, at most the mapping's size).
std::u16string SummaryFromBytes(const unsigned char* data, std::size_t size);

}  // namespace korvel::schema
