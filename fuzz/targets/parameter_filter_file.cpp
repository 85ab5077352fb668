// A parameter filter file (*.obf) read from arbitrary bytes. Whatever the bytes, the read ends; a file that
// is not read whole leaves the filter as it was (empty), and a filter read from a file writes a file that
// reads back to the same filter.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "dtm/vantra/views/device/ParameterFilterManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Status = CParameterFilterManager::FileStatus;
  CParameterFilter filter;
  const Status status = CParameterFilterManager::LoadFilterFile(std::span<const BYTE>(data, size), filter);
  const std::vector<BYTE> stored = CParameterFilterManager::StoreFilterFile(filter);
  if (status == Status::kDamaged && stored != CParameterFilterManager::StoreFilterFile(CParameterFilter())) {
    std::abort();
  }
  if (status == Status::kLoaded) {
    CParameterFilter again;
    if (CParameterFilterManager::LoadFilterFile(stored, again) != Status::kLoaded ||
        CParameterFilterManager::StoreFilterFile(again) != stored) {
      std::abort();
    }
  }
  return 0;
}
