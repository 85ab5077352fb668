// The records and XML elements of object dictionary entries: the bytes as a plain and as a structured
// record (bounded by the bytes given; what loads must store and load again to the same bytes), and as a
// document whose entry elements a dictionary collects.
#include <cstdint>
#include <string>
#include <vector>

#include "common/XmlParser.h"
#include "dtm/vantra/exchange/ObjectEntryForms.h"

using namespace korvel::exchange;

namespace {

template <class Entry>
void Records(const std::vector<std::uint8_t>& bytes) {
  Entry entry;
  CStdStr<WCHAR> failure;
  if (!LoadObjectEntry(entry, bytes, failure)) {
    if (failure.empty()) __builtin_trap();
    return;
  }
  const std::vector<std::uint8_t> stored = StoreObjectEntry(entry);
  Entry again;
  if (!LoadObjectEntry(again, stored, failure)) __builtin_trap();
  if (StoreObjectEntry(again) != stored) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  Records<CObjectEntry>(bytes);
  Records<CStructuredObjectEntry>(bytes);
  XML_PARSER document;
  if (document.ParseText(CStdStr<char>(reinterpret_cast<const char*>(data), size))) {
    CObjectDictionary dictionary;
    ReadObjectEntriesFromXml(dictionary, document);
    XML_PARSER out;
    if (out.ParseText("<Entries/>")) {
      out.GotoRootElement();
      for (const auto& entry : dictionary.GetEntries()) WriteObjectEntryXml(*entry, &out);
    }
  }
  return 0;
}
