#include "comm/drivers/can/CanHndlCommon.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>

namespace korvel::comm {

bool LookupCanBitTiming(DWORD baudRate, BYTE& btr0, BYTE& btr1) {
  for (const CanBitTiming& timing : kCanBitTimings) {
    if (timing.baudRate == baudRate) {
      btr0 = timing.btr0;
      btr1 = timing.btr1;
      return true;
    }
  }
  return false;
}

bool IsSwitchableCanRate(DWORD baudRate) {
  for (DWORD rate : kCanSwitchableRates) {
    if (rate == baudRate) return true;
  }
  return false;
}

CStdStr<WCHAR> FormatCanChannelName(LONG number) {
  CStdStr<WCHAR> name;
  name.Format(u"CAN%i", static_cast<int>(number));
  return name;
}

LONG ParseCanChannelNumber(const CStdStr<WCHAR>& name) {
  std::size_t pos = 0;
  if (name.compare(0, 3, u"CAN") == 0) pos = 3;
  LONG number = 0;
  bool negative = false;
  if (pos < name.size() && (name[pos] == u'-' || name[pos] == u'+')) {
    negative = name[pos] == u'-';
    ++pos;
  }
  // Channel numbers are small; stop before the value could overflow.
  while (pos < name.size() && name[pos] >= u'0' && name[pos] <= u'9' && number < 100000000) {
    number = number * 10 + (name[pos] - u'0');
    ++pos;
  }
  return negative ? -number : number;
}

void CopyCanFrameData(const BYTE* source, std::size_t count, BYTE** data, DWORD* length) {
  if (count > 8) count = 8;
  BYTE* copy = nullptr;
  if (count > 0 && source != nullptr && data != nullptr) {
    copy = static_cast<BYTE*>(std::malloc(count));
    if (copy != nullptr) std::memcpy(copy, source, count);
  }
  if (copy == nullptr) count = 0;
  if (data != nullptr) *data = copy;
  if (length != nullptr) *length = static_cast<DWORD>(count);
}

CCanReadTimeout::CCanReadTimeout(korvel::system::Clock& clock, DWORD timeoutMs)
    : m_Clock(clock), m_Deadline(clock.Now() + timeoutMs) {}

bool CCanReadTimeout::Expired() { return m_Clock.Now() >= m_Deadline; }

DWORD CCanReadTimeout::RemainingMs() {
  const std::uint64_t now = m_Clock.Now();
  if (now >= m_Deadline) return 0;
  return static_cast<DWORD>(std::min<std::uint64_t>(m_Deadline - now, 0xFFFFFFFEu));
}

}  // namespace korvel::comm
