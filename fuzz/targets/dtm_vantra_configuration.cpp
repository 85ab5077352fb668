// The device DTM's stored data set, loaded into a new DTM implementation as a project hands it over. Whatever
// the bytes, the load ends, and a failed load leaves the instance without a device type (nothing half
// loaded).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dtm/vantra/core/DtmVantraImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::stringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  CDtmVantraImpl impl;
  const bool loaded = impl.LoadFromStream(stream);
  if (!loaded && impl.GetDeviceTypeImpl() != nullptr) std::abort();
  return 0;
}
