#pragma once
// What the four CAN board handles share: the channel names "CAN%i", the bit timing of the IXXAT
// controllers, the rates that a running channel may be switched to, the copy of received data bytes
// that the caller frees, and the time-out of a read on the handle's clock.
#include <cstddef>
#include <cstdint>

#include "common/StdString.h"
#include "platform/system/clock.h"
#include "platform/text/wintypes.h"

namespace korvel::comm {

// Bus timing registers of an SJA1000-type controller for one bit rate.
struct CanBitTiming {
  DWORD baudRate;
  BYTE btr0;
  BYTE btr1;
};

inline constexpr CanBitTiming kCanBitTimings[] = {
    {10000, 0x31, 0x1C},  {20000, 0x18, 0x1C},  {50000, 0x09, 0x1C},  {100000, 0x04, 0x1C},  {125000, 0x03, 0x1C},
    {250000, 0x01, 0x1C}, {500000, 0x00, 0x1C}, {800000, 0x00, 0x16}, {1000000, 0x00, 0x14},
};

// The rates to which VCI V2 and Vector switch an open channel (10000 and 100000 are not among them).
inline constexpr DWORD kCanSwitchableRates[] = {20000, 50000, 125000, 250000, 500000, 800000, 1000000};

// The registers of a bit rate of the table; false (registers untouched) for any other rate.
bool LookupCanBitTiming(DWORD baudRate, BYTE& btr0, BYTE& btr1);
// True for a rate of kCanSwitchableRates.
bool IsSwitchableCanRate(DWORD baudRate);

// "CAN%i" of a channel number.
CStdStr<WCHAR> FormatCanChannelName(LONG number);
// The channel number of a name: a leading "CAN" is removed and the rest read as a decimal number
// (leading digits only, as the C library reads it; 0 when there are none).
LONG ParseCanChannelNumber(const CStdStr<WCHAR>& name);

// A copy of `count` data bytes (at most 8) allocated with the C run-time allocator, for the caller to
// free; null with length 0 for no data. The outputs are only written when given.
void CopyCanFrameData(const BYTE* source, std::size_t count, BYTE** data, DWORD* length);

// The time-out of a CAN read on the handle's clock: started at construction, it runs out once the
// clock has moved on by the time-out (a deadline on its 64-bit count, so a large time-out does not wrap).
class CCanReadTimeout {
 public:
  CCanReadTimeout(korvel::system::Clock& clock, DWORD timeoutMs);
  bool Expired();
  // Milliseconds left, 0 once expired.
  DWORD RemainingMs();

 private:
  korvel::system::Clock& m_Clock;
  std::uint64_t m_Deadline;
};

}  // namespace korvel::comm
