/*
 * Holds a series' points, keeps them in the chosen order and answers their extremes, while the
 * conversions between values and pixels go to the two axes. SetPoints makes room through Reserve,
 * copies the points and calls Arrange, which sorts them if needed, stores the extremes and then
 * calls OnArranged. The extremes of all points are read from those stored values; those of the
 * visible range are computed at each call.
 */
#include "controls/chart/ChartSerie.h"

#include <algorithm>
#include <new>

#include "controls/chart/ChartAxis.h"
#include "controls/chart/ChartCtrl.h"

namespace {
// The chart keeps its series under these ids, so its order is the order of creation.
std::uint32_t NextSerieId() {
  // The count only goes up, so destroying a series does not free its id for a later one.
  static std::uint32_t next = 0;
  return next++;
}

// Point kinds' keys: ordering 1 sorts by X, 2 by Y.
template <class PointType>
double KeyOf(const PointType& point, int ordering) {
  return ordering == 2 ? point.Y : point.X;
}
}  // namespace

CChartSerie::CChartSerie(CChartCtrl* chart) : m_chart(chart), m_id(NextSerieId()) { CChartSerie::PrependTypeName(); }

CChartSerie::~CChartSerie() = default;

CPoint CChartSerie::ValueToPixel(double x, double y) const {
  // A coordinate whose axis is missing comes out as 0.
  return CPoint(m_horizontalAxis ? m_horizontalAxis->ValueToPixel(x) : 0,
                m_verticalAxis ? m_verticalAxis->ValueToPixel(y) : 0);
}

double CChartSerie::PixelToValueY(int pixel) const { return m_verticalAxis ? m_verticalAxis->PixelToValue(pixel) : 0; }

double CChartSerie::PixelToValueX(int pixel) const {
  return m_horizontalAxis ? m_horizontalAxis->PixelToValue(pixel) : 0;
}

void CChartSerie::RefreshAutoScale(bool) {
  if (m_verticalAxis) m_verticalAxis->RefreshAutoRange();
  if (m_horizontalAxis) m_horizontalAxis->RefreshAutoRange();
}

void CChartSerie::SetName(const std::u16string& name) {
  m_name = name;
  RedrawChart();
}

void CChartSerie::SetColour(COLORREF colour) {
  m_colour = colour;
  RedrawChart();
}

void CChartSerie::RedrawChart() const {
  if (m_chart) m_chart->Redraw();
}

template <class PointType>
CChartSerieBase<PointType>::CChartSerieBase(CChartCtrl* chart) : CChartSerie(chart) {
  CChartSerieBase::PrependTypeName();
  // If this allocation fails the series still exists, just without an array; Reserve tests
  // m_points as well as the capacity and so tries again.
  if ((m_points = AllocatePoints(1000))) m_capacity = 1000;
}

template <class PointType>
std::unique_ptr<PointType[]> CChartSerieBase<PointType>::AllocatePoints(std::uint32_t count) {
  // Never an exception out of the chart: an array that cannot be had is answered as null.
  return std::unique_ptr<PointType[]>(new (std::nothrow) PointType[count]());
}

template <class PointType>
bool CChartSerieBase<PointType>::GetYExtremes(double& minimum, double& maximum) const {
  // On false both outputs are left untouched. The stored extremes may be those of earlier points
  // once the count is 0, hence the test.
  if (!m_visible || m_count == 0) return false;
  minimum = m_minY, maximum = m_maxY;
  return true;
}

template <class PointType>
bool CChartSerieBase<PointType>::GetXExtremes(double& minimum, double& maximum) const {
  if (!m_visible || m_count == 0) return false;
  minimum = m_minX, maximum = m_maxX;
  return true;
}

namespace {
// The extremes of one coordinate over [first, last], NaN left out (NaN both when every value is NaN).
template <class PointType, class Coordinate>
void Extremes(const PointType* points, std::uint32_t first, std::uint32_t last, Coordinate coordinate, double& minimum,
              double& maximum) {
  // `last` is inclusive. Comparisons with NaN are false, so without `any` the first number could
  // not replace the starting NaN; the values NaN, 3, 1 give 1 and 3.
  minimum = maximum = std::nan("");
  bool any = false;
  for (std::uint32_t i = first; i <= last; ++i) {
    const double v = coordinate(points[i]);
    if (std::isnan(v)) continue;
    if (!any || v < minimum) minimum = v;
    if (!any || v > maximum) maximum = v;
    any = true;
  }
}
}  // namespace

template <class PointType>
bool CChartSerieBase<PointType>::GetVisibleXExtremes(double& minimum, double& maximum) const {
  std::uint32_t first = 0, last = 0;
  // Sorted by Y, the points inside a Y window form one run of indices, which is what Extremes
  // walks. True can still come with NaN in both outputs.
  if (m_ordering != 2 || !GetVisibleRange(first, last)) return false;
  Extremes(
      m_points.get(), first, last, [](const PointType& p) { return p.X; }, minimum, maximum);
  return true;
}

template <class PointType>
bool CChartSerieBase<PointType>::GetVisibleYExtremes(double& minimum, double& maximum) const {
  std::uint32_t first = 0, last = 0;
  if (m_ordering != 1 || !GetVisibleRange(first, last)) return false;
  Extremes(
      m_points.get(), first, last, [](const PointType& p) { return p.Y; }, minimum, maximum);
  return true;
}

template <class PointType>
void CChartSerieBase<PointType>::SetOrdering(int ordering) {
  // The sort works in place, so going back to another ordering value does not bring back the order
  // in which the points were given.
  m_ordering = ordering;
  Arrange();
}

template <class PointType>
bool CChartSerieBase<PointType>::Reserve(std::uint32_t count) {
  // A grown array starts without the old points, which suits SetPoints because it overwrites them.
  // On failure the old array and its points stay in use.
  if (count <= m_capacity && m_points) return true;
  std::unique_ptr<PointType[]> grown = AllocatePoints(count);
  if (!grown) return false;
  m_points = std::move(grown);
  m_capacity = count;
  return true;
}

template <class PointType>
bool CChartSerieBase<PointType>::SetPoints(const PointType* points, std::uint32_t count) {
  // A null pointer is accepted with a count of 0, which empties the series.
  if (count > 0 && !points) return false;
  if (!Reserve(count)) return false;
  std::copy_n(points, count, m_points.get());
  m_count = count;
  Arrange();
  return true;
}

template <class PointType>
void CChartSerieBase<PointType>::Arrange() {
  PointType* begin = m_points.get();
  PointType* end = begin + m_count;
  if (m_ordering == 1 || m_ordering == 2) {
    const int ordering = m_ordering;
    // A plain < would not be the strict weak ordering std::sort requires once a key is NaN.
    const auto less = [ordering](const PointType& a, const PointType& b) {
      return ChartKeyLess(KeyOf(a, ordering), KeyOf(b, ordering));
    };
    // A recording comes in time order: the check spares it the sort.
    if (!std::is_sorted(begin, end, less)) std::sort(begin, end, less);
  }
  // With no points, m_count - 1 would become 4294967295 as the last index.
  if (m_count > 0) {
    Extremes(
        begin, 0, m_count - 1, [](const PointType& p) { return p.X; }, m_minX, m_maxX);
    Extremes(
        begin, 0, m_count - 1, [](const PointType& p) { return p.Y; }, m_minY, m_maxY);
  }
  OnArranged();
}

// The template's members are defined in this source file, so a further point type needs its own
// instantiation here to link.
template class CChartSerieBase<SChartXYPoint>;

CChartXYSerie::CChartXYSerie(CChartCtrl* chart) : CChartSerieBase<SChartXYPoint>(chart) {
  CChartXYSerie::PrependTypeName();
}
