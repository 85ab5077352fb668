// The device DTM's stored data set, loaded into a new DTM implementation as a project hands it over. Whatever
// the bytes, the load ends, and a failed load leaves the instance without a device type (nothing half
// loaded). The device type takes the module's configuration side, so that the filters are read too.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/views/device/DeviceViewsFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CDeviceServicesFactory* const previous = korvel::dtm_vantra::SetDeviceServicesFactory(&DeviceViewsFactory());
  (void)previous;
  std::stringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  CDtmVantraImpl impl;
  const bool loaded = impl.LoadFromStream(stream);
  if (!loaded && impl.GetDeviceTypeImpl() != nullptr) std::abort();
  return 0;
}
