#pragma once
// The conversions between series windows, axis ranges and pixels, in one place: drawing a curve point by
// point through the axes and drawing it from a mapping prepared once give the same pixels, because both
// compute each pixel with these operations in this order.
#include <cmath>
#include <cstdlib>

namespace korvel::chart {

// A pixel offset farther than this from an axis's start is taken as this far: a sample far outside the
// window still draws towards the edge without overflowing the pixel arithmetic.
inline constexpr double kPixelLimit = 1 << 22;

// An axis's range along its pixel span: floor(L * (v - minimum) / (maximum - minimum)) pixels from the start
// towards the end, the factor L / (maximum - minimum) taken once; the middle of the span for an empty range.
struct AxisSpan {
  AxisSpan(double minimum, double maximum, int start, int end, bool horizontal, bool reversed)
      : minimum(minimum),
        empty(minimum == maximum),
        scale(std::abs(static_cast<double>(end) - start) / (maximum - minimum)),
        start(start),
        end(end),
        horizontal(horizontal),
        reversed(reversed) {}

  int Middle() const {
    const int half = std::abs(end - start) / 2;
    return horizontal ? start + half : start - half;
  }
  int Pixel(double value) const {
    if (empty) return Middle();
    // floor() without the library call: the whole part, one less for a negative fraction (exact within
    // the limit); beyond it the limit, and NaN the middle.
    const double q = (value - minimum) * scale;
    int d = 0;
    if (q >= -kPixelLimit && q <= kPixelLimit) {
      const int whole = static_cast<int>(q);
      d = whole - (static_cast<double>(whole) > q ? 1 : 0);
    } else if (q > kPixelLimit) {
      d = static_cast<int>(kPixelLimit);
    } else if (q < -kPixelLimit) {
      d = -static_cast<int>(kPixelLimit);
    } else {
      return Middle();
    }
    if (horizontal) return reversed ? end - d : start + d;
    return reversed ? end + d : start - d;
  }

  double minimum;
  bool empty;
  double scale;
  int start;
  int end;
  bool horizontal;
  bool reversed;
};

// A series window [low, high] onto an axis range [a, b]: a + (w - low) * (b - a) / (high - low), the factor
// taken once; the middle of the axis range for an empty window.
struct WindowScale {
  WindowScale(double low, double high, double a, double b)
      : low(low), a(a), factor((b - a) / (high - low)), middle(a + (b - a) / 2), empty(low == high) {}
  double ToAxis(double w) const { return empty ? middle : a + (w - low) * factor; }

  double low;
  double a;
  double factor;
  double middle;
  bool empty;
};

// Axis range to window, the inverse; the middle of the window for an empty axis range.
inline double AxisToWindow(double v, double a, double b, double low, double high) {
  if (a == b) return low + (high - low) / 2;
  return low + (high - low) * (v - a) / (b - a);
}

}  // namespace korvel::chart
