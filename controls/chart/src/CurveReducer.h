#pragma once
// The points of a curve, as the polyline of every point would draw them, reduced per pixel column: a run of
// consecutive points in one column becomes its first, lowest, highest and last point in the order they came
// (the first of equal extremes). The run's segments cover the column from its lowest to its highest pixel,
// as the reduced ones do, and the segments between columns are the same, so the picture does not change.
#include <vector>

#include "platform/ui/types.h"

namespace korvel::chart {

class CurveReducer {
 public:
  explicit CurveReducer(std::vector<POINT>& out) : m_out(out) {}
  CurveReducer(const CurveReducer&) = delete;
  CurveReducer& operator=(const CurveReducer&) = delete;

  void Add(POINT p) {
    if (m_open && p.x == m_first.x) {
      ++m_index;
      if (p.y < m_low.y) m_low = p, m_lowIndex = m_index;
      if (p.y > m_high.y) m_high = p, m_highIndex = m_index;
      m_last = p;
      return;
    }
    Flush();
    m_open = true;
    m_first = m_low = m_high = m_last = p;
    m_index = m_lowIndex = m_highIndex = 0;
  }
  // Writes the open run (call it after the last point); Add after it starts a new one.
  void Flush() {
    if (!m_open) return;
    m_open = false;
    Emit(m_first);
    if (m_lowIndex <= m_highIndex) {
      Emit(m_low);
      Emit(m_high);
    } else {
      Emit(m_high);
      Emit(m_low);
    }
    Emit(m_last);
  }

 private:
  // A point equal to the one before draws nothing more.
  void Emit(POINT p) {
    if (m_out.empty() || m_out.back().x != p.x || m_out.back().y != p.y) m_out.push_back(p);
  }

  std::vector<POINT>& m_out;
  bool m_open = false;
  POINT m_first{}, m_low{}, m_high{}, m_last{};
  long m_index = 0, m_lowIndex = 0, m_highIndex = 0;
};

}  // namespace korvel::chart
