// Recorded points of any bit pattern with scales, divisions, a display mode and a rubber band, given to a
// chart of fixed size and drawn off-screen. Input: a flags byte (bit 0 sample-and-hold, bit 1 hand-set scales,
// bit 2 a drag-line cursor, bit 3 a zoom drag, bit 4 an undo with the right button, bit 5 a scroll step of
// the time axis), the two axes' divisions, the value decimals (signed), four doubles of the hand-set scales
// (time per division, origin, value per division, offset), four 16-bit corners of the zoom drag, then (time,
// value) pairs of doubles. Nothing may hang (the rounding of a scale), convert a number out of range to a
// pixel, or allocate beyond the points given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivAxis.h"
#include "platform/ui/app.h"

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  template <class T>
  T Take() {
    T value{};
    if (m_size >= sizeof(T)) {
      std::memcpy(&value, m_data, sizeof(T));
      m_data += sizeof(T), m_size -= sizeof(T);
    } else {
      m_size = 0;
    }
    return value;
  }
  std::size_t Left() const { return m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

struct Chart {
  Chart() {
    host.Create(nullptr, u"host", WS_POPUP, CRect(0, 0, 340, 260), nullptr, 0);
    chart.Create(CChartCtrl::kClassName, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 240), &host, 1001);
    chart.EnsureFixDivLegend();
    bottom = AddFixDivAxis(chart, true, 10);
    left = AddFixDivAxis(chart, false, 8);
  }
  CWnd host;
  CChartCtrl chart;
  CChartFixDivAxis* bottom;
  CChartFixDivAxis* left;
};

LPARAM At(std::int16_t x, std::int16_t y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvel::ui::InitApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Chart* const chart = new Chart;  // one window for the whole run
  CChartCtrl& c = chart->chart;
  Reader in(data, size);
  const auto flags = in.Take<std::uint8_t>();
  c.SuspendRedraw();
  chart->bottom->SetDivisions(in.Take<std::uint8_t>() % 65);
  chart->bottom->ResetDivisions();
  chart->left->SetDivisions(in.Take<std::uint8_t>() % 65);
  chart->left->ResetDivisions();
  c.RemoveAllSeries();
  CChartFixDivLineSerie* series = c.AddSeries();
  series->SetName(u"fuzz");
  series->SetSampleAndHold(flags & 1);
  series->ValueScale().decimals = in.Take<std::int8_t>();
  const double scales[] = {in.Take<double>(), in.Take<double>(), in.Take<double>(), in.Take<double>()};
  const std::int16_t corners[] = {in.Take<std::int16_t>(), in.Take<std::int16_t>(), in.Take<std::int16_t>(),
                                  in.Take<std::int16_t>()};
  // At most 1 << 16 points, and never more than the input holds.
  const std::size_t count = std::min<std::size_t>(in.Left() / 16, 1 << 16);
  std::vector<double> t(count), v(count);
  for (std::size_t i = 0; i < count; ++i) t[i] = in.Take<double>(), v[i] = in.Take<double>();
  if (flags & 2) {
    series->TimeScale().automatic = series->ValueScale().automatic = false;
    series->TimeScale().perDivision = scales[0], series->TimeScale().origin = scales[1];
    series->ValueScale().perDivision = scales[2], series->ValueScale().origin = scales[3];
  }
  if (!series->SetPoints(t.data(), v.data(), static_cast<std::uint32_t>(count))) std::abort();
  if (series->GetPointCount() != count) std::abort();
  CChartXYDragLineCursor* cursor = (flags & 4) ? c.AddDragLineCursor() : nullptr;
  c.ResumeRedraw();
  if (cursor) cursor->CentreInPlot();
  if (flags & 8) {
    c.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(corners[0], corners[1]));
    c.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(corners[2], corners[3]));
    c.SendMessage(WM_LBUTTONUP, 0, At(corners[2], corners[3]));
  }
  if (flags & 32 && chart->bottom->GetScrollBar())
    c.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0),
                  reinterpret_cast<LPARAM>(chart->bottom->GetScrollBar()->GetSafeHwnd()));
  if (flags & 16) c.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(corners[0], corners[1]));
  c.Redraw();
  double value = 0;
  for (double at : {scales[1], t.empty() ? 0.0 : t.front(), t.empty() ? 0.0 : t.back()}) series->ValueAt(at, value);
  if (cursor) c.RemoveDragLineCursor(cursor->GetId());
  c.SetDragLineCursorsPresent(false);
  return 0;
}
