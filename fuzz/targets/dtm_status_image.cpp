// The device status image of the device DTM (its two error words, errors and warnings with their labels and
// solutions), as a frame or a control reads it: a read never throws out of the status and never allocates from
// a count; a refused image leaves the status as it was, and whatever was read writes out and reads back the
// same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dtm/vantra/core/VantraStatus.h"

namespace {

std::vector<std::uint8_t> Image(const CVantraStatus& status) {
  BSTR image = nullptr;
  if (!status.GetImage(&image)) std::abort();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image);
  std::vector<std::uint8_t> copy(bytes, bytes + SysStringByteLen(image));
  SysFreeString(image);
  return copy;
}

bool Load(CVantraStatus& status, const std::uint8_t* data, std::size_t size) {
  BSTR image = SysAllocStringByteLen(reinterpret_cast<const char*>(data), static_cast<UINT>(size));
  const bool loaded = status.LoadImage(image);
  SysFreeString(image);
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVantraStatus status;
  const std::vector<std::uint8_t> before = Image(status);
  if (!Load(status, data, size)) {
    if (Image(status) != before) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> written = Image(status);
  CVantraStatus again;
  if (!Load(again, written.data(), written.size()) || Image(again) != written) std::abort();
  return 0;
}
