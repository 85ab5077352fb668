// The filter document the device DTM answers to the parameter dictionary (outside text), parsed as the
// dictionary control parses it and applied to a dictionary. Whatever the text, the parse ends; a filter
// that parsed shows no object it does not list, and "All Parameters" (showing everything) shows every one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/dictionary/ParameterDictionaryControl.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/text/codec.h"
#include "testing/parameter_fixture/ParameterFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CParameterDictionary* const dictionary = [] {
    auto* made = new CParameterDictionary;
    parameter_fixture::BuildStandard(*made, 8);
    return made;
  }();
  const std::u16string text = korvel::text::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  CParameterFilter filter;
  if (ParseParameterFilterXml(text, filter)) {
    dictionary->SetFilter(filter);
    CParameterEntryIterator entries(*dictionary);
    for (entries.First(); !entries.IsDone(); entries.Next()) {
      const CParameterEntry* entry = entries.Current();
      if (entry->IsVisible() && !filter.IsVisible(entry->GetIndex(), entry->GetSubIndex()) &&
          !filter.IsStructuredIndex(entry->GetIndex())) {
        std::abort();
      }
    }
  }
  dictionary->ShowAllParameters();
  CParameterEntryIterator entries(*dictionary);
  for (entries.First(); !entries.IsDone(); entries.Next()) {
    if (!entries.Current()->IsVisible()) std::abort();
  }
  return 0;
}
