#pragma once
// The polyline of a curve reduced per pixel column, drawing the same pixels: the platform draws each segment
// from its start up to but not including its end, its pixels a function of its ends alone, so a polyline's
// picture is the union of its segments. Within one column the chain of points y_0 ... y_k covers every row
// between its lowest and highest row, and an extreme row itself only where the chain leaves it again (a row
// reached only at the chain's end is left out). The reduced chain keeps the first and the last point and
// both extremes, in an order that leaves each extreme out or in exactly as the whole chain does; the
// segments between columns keep their ends, so they do not change either.
#include <vector>

#include "platform/ui/types.h"

namespace korvel::chart {

class CurveReducer {
 public:
  explicit CurveReducer(std::vector<POINT>& out) : m_out(out) {}
  CurveReducer(const CurveReducer&) = delete;
  CurveReducer& operator=(const CurveReducer&) = delete;

  // The next point of the polyline; consecutive points in one column form that column's chain.
  void Add(POINT p) {
    if (m_open && p.x == m_x) {
      // Whether an extreme is left for another row, as it stands now (a new extreme has not been left yet).
      if (m_previous == m_high && p.y != m_high) m_highLeft = true;
      if (m_previous == m_low && p.y != m_low) m_lowLeft = true;
      if (p.y > m_high) m_high = p.y, m_highLeft = false;
      if (p.y < m_low) m_low = p.y, m_lowLeft = false;
      m_previous = p.y;
      m_single = false;
      return;
    }
    Flush();
    m_open = true;
    m_x = p.x;
    m_first = m_low = m_high = m_previous = p.y;
    m_lowLeft = m_highLeft = false;
    m_single = true;
  }
  // Writes the open column (call it after the last point).
  void Flush() {
    if (!m_open) return;
    m_open = false;
    Column(m_x, m_first, m_previous, m_low, m_high, m_lowLeft, m_highLeft, m_single);
  }
  // A whole column at once: its chain from `first` to `last`, spanning rows `low` to `high`, each extreme
  // left for another row somewhere (`lowLeft`, `highLeft`), or a chain of one point (`single`).
  void Column(LONG x, LONG first, LONG last, LONG low, LONG high, bool lowLeft, bool highLeft, bool single) {
    if (single || low == high) {
      Emit(x, first);
      return;
    }
    // An extreme that the chain leaves goes before the other one, which then leads on; one that the chain
    // only ends at goes last, next to the end.
    LONG a = low, b = high;
    if (last == high)
      highLeft ? (a = high, b = low) : (a = low, b = high);
    else if (last == low)
      lowLeft ? (a = low, b = high) : (a = high, b = low);
    Emit(x, first);
    Emit(x, a);
    Emit(x, b);
    Emit(x, last);
  }

 private:
  // A point equal to the one before draws nothing more.
  void Emit(LONG x, LONG y) {
    if (m_out.empty() || m_out.back().x != x || m_out.back().y != y) m_out.push_back(POINT{x, y});
  }

  std::vector<POINT>& m_out;
  bool m_open = false;
  LONG m_x = 0, m_first = 0, m_low = 0, m_high = 0, m_previous = 0;
  bool m_lowLeft = false, m_highLeft = false, m_single = true;
};

}  // namespace korvel::chart
