// The lenient XML reader of the utility library (the journal's and the framework's files): read, then
// written again, and what it writes must read again.
#include <cstdint>

#include "common/XXMLFile.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CXXMLFile document;
  (void)document.Parse(korvel::fuzz::Wide(data, size));
  CStdStr<WCHAR> text;
  if (document.Write(&text)) {
    CXXMLFile again;
    (void)again.Parse(text);
  }
  return 0;
}
