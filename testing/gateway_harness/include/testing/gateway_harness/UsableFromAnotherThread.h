#pragma once
// Whether a family gateway made on another thread still reaches the device at `address`: nothing of an
// earlier transfer is held further down. It reads the statusword (0x6041), waiting 20 s at most.
#include <chrono>
#include <future>

#include "comm/framework/core/ErrorInfo.h"
#include "platform/text/wintypes.h"

namespace korvel::testing {

// A family whose statusword read names the object without a sub-index (the axis picks the object).
template <class Gateway>
concept ReadsObjectsWithoutSubIndex = requires(Gateway gateway, const typename Gateway::Address& address, WORD value) {
  gateway.ReadObject16(address, WORD{0x6041}, &value, nullptr);
};

template <class Gateway>
bool UsableFromAnotherThread(const typename Gateway::Address& address) {
  auto other = std::async(std::launch::async, [&address] {
    Gateway second;
    WORD status = 0;
    if constexpr (ReadsObjectsWithoutSubIndex<Gateway>)
      return second.ReadObject16(address, 0x6041, &status, nullptr);
    else
      return second.ReadObject16(address, 0x6041, 0, &status, nullptr);
  });
  if (other.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return false;
  return other.get();
}

}  // namespace korvel::testing
