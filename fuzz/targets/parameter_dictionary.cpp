// The parameter dictionary image that travels to the controls: every entry kind with its nested records
// (units with configurations, allowed values with ranges and configuration sets, conditional supports,
// structured entries). An image that loads is linked, walked, queried, written to and stored again; one
// that fails keeps what was read before the damage, which is walked the same way.
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"

namespace {

void Exercise(CParameterDictionary& dictionary) {
  CParameterEntryIterator it(dictionary);
  int visited = 0;
  for (it.First(); !it.IsDone() && visited < 64; it.Next(), ++visited) {
    CParameterEntry* entry = it.Current();
    if (entry == nullptr) continue;
    double low = 0;
    double high = 0;
    double value = 0;
    std::vector<double> allowed;
    std::vector<std::u16string> texts;
    std::u16string text;
    std::u16string unitText;
    (void)entry->GetRange(low, high);
    (void)entry->GetAllowedValuesDouble(allowed);
    (void)entry->GetAllowedValueTexts(texts, 2);
    (void)entry->GetValueText(text, unitText, 4);
    if (entry->GetValueAsDouble(value)) (void)entry->SetValueDouble(value + 1);
    (void)entry->CorrectValue();
    std::vector<CParameterEntry*> dependencies;
    (void)entry->CollectAllowedValuesDependencies(dependencies);
    (void)entry->CollectUnitDependencies(&dependencies);
  }
  const auto image = StoreDictionaryImage(dictionary);
  CParameterDictionary again;
  (void)LoadDictionaryImage(image, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CParameterDictionary dictionary;
  (void)LoadDictionaryImage(std::vector<std::uint8_t>(data, data + size), dictionary);
  Exercise(dictionary);
  return 0;
}
