// A dictionary image stored by an earlier version of the model and the archive
// (testing/data/archive/dictionary.arc, the standard fixture with 20 plain entries): the stored format
// must not drift.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace fx = parameter_fixture;

namespace {

constexpr int kStoredPlainEntries = 20;

TEST(ParameterDictionaryImage, StoredImageLoadsAndStoresToTheSameBytes) {
  std::ifstream in(ARCHIVE_DATA "/dictionary.arc", std::ios::binary);
  ASSERT_TRUE(in) << ARCHIVE_DATA "/dictionary.arc";
  const std::vector<BYTE> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  CParameterDictionary loaded;
  ASSERT_TRUE(LoadDictionaryImage(stored, loaded));
  EXPECT_EQ(loaded.GetCount(), fx::kFixedEntryCount + kStoredPlainEntries);
  EXPECT_EQ(StoreDictionaryImage(loaded), stored);

  CParameterDictionary built;
  fx::BuildStandard(built, kStoredPlainEntries);
  EXPECT_EQ(StoreDictionaryImage(built), stored);
}

}  // namespace
