#pragma once
// A device played byte by byte behind a serial gateway's byte-stream seam: what the host writes is
// recorded; what the device sends is queued and handed over in pieces of at most `piece` bytes; an
// exhausted queue reads as a silent port, which answers at once. A device that confirms what it is sent
// and never answers queues `confirmEachWrite` after every write. The gateway's waits run on a stepping
// manual clock, so a silent port's time-out passes without real time going by.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "platform/system/clock.h"

namespace korvel::serial::testing {

template <class Gateway>
class ScriptedStream : public Gateway {
 public:
  ScriptedStream() { this->SetClock(&clock); }

  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  std::size_t piece = 1 << 20;
  std::vector<std::uint8_t> incoming;
  std::vector<std::uint8_t> written;
  std::vector<std::uint8_t> confirmEachWrite;
  std::size_t reads = 0;
  std::size_t largestRead = 0;

  bool ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE* buffer, DWORD count, DWORD* read, CErrorInfo*) override {
    ++reads;
    largestRead = std::max<std::size_t>(largestRead, count);
    const std::size_t n = std::min({static_cast<std::size_t>(count), incoming.size() - position_, piece});
    std::copy_n(incoming.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    *read = static_cast<DWORD>(n);
    return n == count;
  }
  bool WriteData(CInterfaceManager*, DWORD, std::int32_t, const BYTE* bytes, DWORD count, DWORD* done,
                 CErrorInfo*) override {
    written.insert(written.end(), bytes, bytes + count);
    incoming.insert(incoming.end(), confirmEachWrite.begin(), confirmEachWrite.end());
    *done = count;
    return true;
  }

 private:
  std::size_t position_ = 0;
};

}  // namespace korvel::serial::testing
