// The device status image of the device DTM (its two error words, errors and warnings with their labels and
// solutions), through the codec the device DTM writes and a frame or a control reads it with: a read never
// throws out of the record and never allocates from a count; a refused image leaves the record as it was,
// and whatever was read writes out and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dtm/vantra/description/DeviceStatusImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDeviceStatusImage status;
  const std::vector<BYTE> before = status.StoreToBytes();
  if (!status.LoadFromBytes({data, size})) {
    if (status.StoreToBytes() != before) std::abort();
    return 0;
  }
  const std::vector<BYTE> written = status.StoreToBytes();
  CDeviceStatusImage again;
  if (!again.LoadFromBytes(written) || again.StoreToBytes() != written) std::abort();
  return 0;
}
