// The dictionary: lookups, iteration under a filter, the archive image, mementos and callbacks to all.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "parameter_fixture/ParameterFixture.h"

using namespace korvel::parameters;
namespace fx = parameter_fixture;

namespace {

std::vector<std::u16string> VisitedIds(CParameterDictionary& dictionary) {
  std::vector<std::u16string> ids;
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    if (CParameterEntry* entry = it.Current()) ids.push_back(entry->GetUniqueId());
  }
  return ids;
}

// Everything a stored dictionary must keep, entry by entry, as text.
std::vector<std::string> Describe(CParameterDictionary& dictionary) {
  std::vector<std::string> lines;
  for (const auto& base : dictionary.GetEntryList()) {
    const std::u16string tag = base->GetClassName();
    lines.push_back(std::string(tag.begin(), tag.end()) + " " + std::to_string(base->GetIndex()) + " " +
                    std::to_string(base->GetMemberCount()));
  }
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    if (entry == nullptr) continue;
    const auto bytes = param_test::Bytes(entry->ActualValue());
    const auto defaults = param_test::Bytes(entry->DefaultValue());
    const std::u16string id = entry->GetUniqueId();
    std::string line(id.begin(), id.end());
    line += " " + std::to_string(entry->GetSubIndex()) + " " + std::to_string(entry->GetAccess()) + " " +
            std::to_string(entry->GetSize(kUnitBits)) + " " + std::to_string(entry->GetUnits().size()) + " " +
            std::to_string(entry->GetAllowedValueSets().size()) + " " + std::to_string(entry->IsPersistent());
    for (const auto b : bytes) line += " " + std::to_string(b);
    line += " |";
    for (const auto b : defaults) line += " " + std::to_string(b);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(ParameterDictionary, FixtureSurvivesArchiveAndReadBack) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 300);
  ASSERT_EQ(dictionary.GetCount(), fx::kFixedEntryCount + 300);
  const std::vector<BYTE> image = StoreDictionaryImage(dictionary);

  CParameterDictionary loaded;
  ASSERT_TRUE(LoadDictionaryImage(image, loaded));
  EXPECT_EQ(Describe(loaded), Describe(dictionary));
  EXPECT_EQ(StoreDictionaryImage(loaded), image);
  // References are linked again after reading: the option's choices still follow the mode.
  std::vector<double> options;
  ASSERT_TRUE(loaded.FindParameterEntry(u"Option")->GetAllowedValuesDouble(options));
  EXPECT_EQ(options, (std::vector<double>{1, 2}));
}

TEST(ParameterDictionary, EmptyImageVersionAndClassNames) {
  CParameterDictionary empty;
  EXPECT_EQ(StoreDictionaryImage(empty), (std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0, 0}));

  // Another version is refused with the bad-schema cause, and the dictionary stays empty.
  CParameterDictionary dictionary;
  fx::BuildPlain(dictionary, 2);
  CArchiveException::Cause cause = CArchiveException::none;
  EXPECT_FALSE(korvel::archive::LoadFromBytes(
      std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0}, [&](CArchive& ar) { dictionary.Serialize(ar); }, &cause));
  EXPECT_EQ(cause, CArchiveException::badSchema);
  EXPECT_EQ(dictionary.GetCount(), 0);
}
