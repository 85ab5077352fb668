// HID report descriptors, as a device (or anything that claims to be one) hands them over hidraw.
#include <cstdint>

#include "comm/drivers/hid/HidProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvel::comm::HidReportLengths lengths;
  (void)korvel::comm::ParseHidReportDescriptor(data, size, lengths);
  return 0;
}
