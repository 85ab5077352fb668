// The journal clock apart from the COM headers: both declare the Windows 64-bit integer union.
#include <cstdint>

#include "platform/system/time.h"

namespace korvel::comm {

std::uint32_t JournalClockMicroseconds() {
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  if (frequency.QuadPart <= 0) return 0;
  // Wide enough that ticks x 1,000,000 cannot overflow.
  const unsigned __int128 micros =
      static_cast<unsigned __int128>(counter.QuadPart) * 1000000u / static_cast<unsigned __int128>(frequency.QuadPart);
  return static_cast<std::uint32_t>(micros);
}

}  // namespace korvel::comm
