// The device status image that the device DTM's online diagnosis hands the frame: read with the archive's
// bounds checks into the frame's status record. A read never throws out of the record; whatever was read
// writes out and reads back the same, and a refused image leaves the record as it was.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/hosting/DtmDeviceStatus.h"
#include "platform/archive/archive.h"

namespace {

std::vector<BYTE> Written(CStatusInformation& record) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { record.Serialize(ar); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDtmDeviceStatus status;
  const std::vector<BYTE> before = Written(status.GetEntries());
  if (!status.LoadArchive(data, size)) {
    if (Written(status.GetEntries()) != before) std::abort();
    return 0;
  }
  const std::vector<BYTE> written = Written(status.GetEntries());
  CDtmDeviceStatus again;
  if (!again.LoadArchive(written.data(), written.size())) std::abort();
  if (Written(again.GetEntries()) != written) std::abort();
  return 0;
}
