#pragma once
// The conversions between series windows, axis ranges and pixels, in one place, so that drawing a curve
// point by point through the axes and drawing it from a prepared mapping give the same pixels.
#include <cmath>
#include <cstdlib>

namespace korvel::chart {

// A pixel offset farther than this from an axis's start is taken as this far: a sample far outside the
// window still draws towards the right edge without overflowing the pixel arithmetic.
inline constexpr double kPixelLimit = 1 << 22;

// An axis's range along its pixel span (start and end pixels, the end exclusive of nothing).
struct AxisSpan {
  double minimum;
  double maximum;
  int start;
  int end;
  bool horizontal;
  bool reversed;

  int Middle() const {
    const int half = std::abs(end - start) / 2;
    return horizontal ? start + half : start - half;
  }
  int Pixel(double value) const {
    if (minimum == maximum) return Middle();
    const double length = std::abs(end - start);
    const double q = std::floor(length * (value - minimum) / (maximum - minimum));
    if (std::isnan(q)) return Middle();
    const int d = static_cast<int>(q < -kPixelLimit ? -kPixelLimit : q > kPixelLimit ? kPixelLimit : q);
    if (horizontal) return reversed ? end - d : start + d;
    return reversed ? end + d : start - d;
  }
};

// Window to axis range: a + (b - a) * (w - low) / (high - low); the middle of the axis range for an empty
// window.
inline double WindowToAxis(double w, double low, double high, double a, double b) {
  if (low == high) return a + (b - a) / 2;
  return a + (b - a) * (w - low) / (high - low);
}
// Axis range to window, the inverse; the middle of the window for an empty axis range.
inline double AxisToWindow(double v, double a, double b, double low, double high) {
  if (a == b) return low + (high - low) / 2;
  return low + (high - low) * (v - a) / (b - a);
}

}  // namespace korvel::chart
