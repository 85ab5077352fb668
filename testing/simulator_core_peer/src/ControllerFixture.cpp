#include "testing/simulator_core_peer/ControllerFixture.h"

#include <cstdio>

#include "dtm/vantra/parameters/ParameterAccess.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace korvel::testing {

namespace {

namespace fixture = parameter_fixture;
using korvel::parameters::kAccessRead;
using korvel::parameters::kAccessReadWrite;
using korvel::parameters::kAccessWrite;

void Add(CParameterDictionary& dictionary, CParameterEntry entry, int access = kAccessReadWrite) {
  entry.SetPersistent(false);
  entry.SetAccess(access);
  dictionary.AddEntryCopy(&entry);
}

std::u16string Numbered(const std::u16string& name, std::uint8_t n) {
  return name + std::u16string(1, static_cast<char16_t>(u'0' + n));
}

CParameterEntry Signature(std::uint8_t subIndex, std::uint32_t signature) {
  const CParameterSimpleDataType type = fixture::Simple(u"UDINT");
  CParameterEntry entry = fixture::Plain(Numbered(u"StoreRestore", subIndex), 0x2005, subIndex, type, u"0");
  CParameterAllowedValues allowed;
  allowed.SetFromDescription(Numbered(u"Signature", subIndex), u"", nullptr, u"");
  allowed.AddRange(fixture::Range(type, signature, signature));
  entry.AddAllowedValues(allowed);
  return entry;
}

}  // namespace

std::string LongObjectText() {
  std::string text;
  for (int i = 0; static_cast<int>(text.size()) < kLongObjectSize; ++i) {
    char word[16];
    std::snprintf(word, sizeof(word), "<%04d>", i);
    text += word;
  }
  text.resize(kLongObjectSize);
  return text;
}

std::unique_ptr<CParameterDictionary> ControllerDictionary(bool withVersions, bool withStatus) {
  auto dictionary = std::make_unique<CParameterDictionary>();
  fixture::BuildStandard(*dictionary, 2);
  const CParameterSimpleDataType uint16 = fixture::Simple(u"UINT");
  for (std::uint8_t sub = withVersions ? 1 : 2; sub <= 4; ++sub)
    Add(*dictionary, fixture::Plain(Numbered(u"Version", sub), 0x5002, sub, uint16, u"0"), kAccessRead);
  if (withStatus) Add(*dictionary, fixture::Plain(u"Statusword", 0x2001, 0, uint16, u"0"), kAccessRead);
  Add(*dictionary, fixture::Plain(u"State", 0x2003, 1, fixture::Simple(u"USINT"), u"0"));
  Add(*dictionary, Signature(1, kSaveSignature));
  Add(*dictionary, Signature(2, kLoadSignature));
  Add(*dictionary, Signature(3, kLoadSignature));
  Add(*dictionary, fixture::Plain(u"Volatile", kVolatileObject, 0, uint16, u"5"));
  Add(*dictionary, fixture::Plain(u"WriteOnly", kWriteOnlyObject, 0, uint16, u"5"), kAccessWrite);
  CParameterSimpleDataType text = fixture::Simple(u"VISIBLE_STRING");
  text.SetSize(u"byte", kLongObjectSize);
  const std::string value = LongObjectText();
  Add(*dictionary, fixture::Plain(u"LongText", kLongObject, 0, text, std::u16string(value.begin(), value.end())),
      kAccessRead);
  dictionary->ResolveReferences();
  return dictionary;
}

PersistentValues CollectPersistentValues(CParameterDictionary& dictionary) {
  PersistentValues values;
  CParameterEntryIterator entries(dictionary);
  for (entries.First(); !entries.IsDone(); entries.Next()) {
    CParameterEntry* entry = entries.Current();
    std::int64_t value = 0;
    if (entry->IsPersistent() && entry->GetValue(value)) values[{entry->GetIndex(), entry->GetSubIndex()}] = value;
  }
  return values;
}

std::string PersistentValuesText(const PersistentValues& values) {
  std::string text;
  for (const auto& [object, value] : values) {
    char line[64];
    std::snprintf(line, sizeof(line), "%04X/%02X=%lld\n", object.first, object.second, static_cast<long long>(value));
    text += line;
  }
  return text;
}

}  // namespace korvel::testing
