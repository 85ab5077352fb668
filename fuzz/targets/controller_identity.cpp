// What a controller reads from outside: the device description of its firmware package (its identity
// texts) and the bus addresses a scan reports, which become node ids. A description is read or refused
// without reading past its bytes; an address accepted as a number formats back to a text that reads as the
// same number.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fdt/items/NetworkItems.h"
#include "frame/hosting/Controller.h"
#include "platform/text/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  COnlineController controller;
  controller.ReadDeviceDescription(bytes);
  if (controller.GetProductName().size() > size) std::abort();

  const CStdStr<WCHAR> address = korvel::text::Utf8ToUtf16(bytes);
  for (const bool withHex : {false, true}) {
    LONG value = 0;
    if (!NumberFromText(address, withHex, value)) continue;
    CStdStr<WCHAR> again;
    again.Format(u"%i", value);
    LONG reread = 0;
    if (!NumberFromText(again, false, reread) || reread != value) std::abort();
  }
  return 0;
}
