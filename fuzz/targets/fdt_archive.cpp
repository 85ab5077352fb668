// The archive images of the FDT components as another DTM sends them (the enumerator list crosses as a
// byte BSTR): the first byte picks the loader, the rest is the image. What loads is stored again, and that
// image must load back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fdt/documents/BusCategory.h"
#include "fdt/documents/EnumeratorEntry.h"
#include "fdt/documents/Language.h"
#include "fdt/documents/SystemTagList.h"
#include "fdt_fuzz.h"

namespace {

using korvel::archive::LoadFromBytes;
using korvel::archive::StoreToBytes;

// Loads the image into a new T with `serialize`; when it loads, its stored image must reload identically.
template <class T, class Serialize>
void RoundTrip(std::span<const BYTE> bytes, Serialize serialize) {
  T loaded;
  if (!LoadFromBytes(bytes, [&](CArchive& ar) { serialize(loaded, ar); })) return;
  const std::vector<BYTE> stored = StoreToBytes([&](CArchive& ar) { serialize(loaded, ar); });
  T reloaded;
  if (!LoadFromBytes(stored, [&](CArchive& ar) { serialize(reloaded, ar); })) std::abort();
  if (StoreToBytes([&](CArchive& ar) { serialize(reloaded, ar); }) != stored) std::abort();
}

template <class T>
void Component(std::span<const BYTE> bytes) {
  RoundTrip<T>(bytes, [](T& object, CArchive& ar) { object.Serialize(ar); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel::fuzz;
  if (size == 0) return 0;
  const std::span<const BYTE> bytes(data + 1, size - 1);
  switch (data[0] % kFdtArchiveKinds) {
    case kEnumeratorList:
      RoundTrip<CEnumeratorList>(bytes,
                                 [](CEnumeratorList& list, CArchive& ar) { SerializeEnumeratorList(ar, &list); });
      break;
    case kBusCategory: Component<CBusCategory>(bytes); break;
    case kCommunicationTypeEntry: Component<CCommunicationTypeEntry>(bytes); break;
    case kLanguage: Component<CLanguage>(bytes); break;
    case kPhysicalLayer: Component<CPhysicalLayer>(bytes); break;
    case kChannelReference: Component<CChannelReference>(bytes); break;
  }
  return 0;
}
