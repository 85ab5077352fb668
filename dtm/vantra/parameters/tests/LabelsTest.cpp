// Label lookup with its language fallbacks, pruning, and what a stored label set keeps when read.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "dtm/vantra/parameters/Labels.h"

namespace {

using param_test::Load;
using param_test::Store;

TEST(Labels, LookupFallsBackToEnThenEnTT) {
  struct Case {
    const char16_t* selected;
    std::vector<std::pair<std::u16string, std::u16string>> labels;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"de", {{u"de", u""}, {u"en", u"Speed"}, {u"en-TT", u"Velocity"}}, u"Speed"},
      {u"de", {{u"de", u"Drehzahl"}, {u"en", u"Speed"}}, u"Drehzahl"},
      {u"", {{u"en-TT", u"X"}}, u"X"},
      {u"", {}, u""},
      {u"fr", {{u"de", u"Drehzahl"}}, u""},
  };
  for (const Case& c : cases) {
    CLabels labels;
    labels.SetLanguage(c.selected);
    for (const auto& [language, text] : c.labels) {
      labels.SetLabel(language, text, false);
      labels.SetDescription(language, text, false);
    }
    EXPECT_EQ(labels.GetLabel(), c.expected);
    EXPECT_EQ(labels.GetDescription(), c.expected);
  }
}

TEST(Labels, OnlyKnownLanguagesAreStoredWhenAsked) {
  CLabels labels;
  labels.SetLanguage(u"de");
  labels.SetLabel(u"it", u"Velocità", true);
  EXPECT_EQ(labels.GetLabelForLanguage(u"it"), u"");
  labels.SetLabel(u"en-TT", u"Velocity", true);
  EXPECT_EQ(labels.GetLabelForLanguage(u"en-TT"), u"Velocity");
  labels.SetLabel(u"it", u"Velocità", false);
  EXPECT_EQ(labels.GetLabelForLanguage(u"it"), u"Velocità");
  labels.SetLabel(u"it", u"Rapidità", false);
  EXPECT_EQ(labels.GetLabelForLanguage(u"it"), u"Rapidità");
}

TEST(Labels, PruneFallbacksKeepsTheBestLanguage) {
  struct Case {
    const char16_t* language;
    std::vector<std::u16string> stored;
    std::vector<std::u16string> kept;
    bool result;
  };
  const Case cases[] = {
      {u"de", {u"de", u"en", u"en-TT"}, {u"de"}, true}, {u"de", {u"en", u"en-TT"}, {u"en"}, true},
      {u"en", {u"en", u"en-TT"}, {u"en"}, true},        {u"de", {u"en-TT"}, {u"en-TT"}, false},
      {u"en-TT", {u"en", u"en-TT"}, {u"en-TT"}, true},
  };
  for (const Case& c : cases) {
    CLabels labels;
    for (const auto& language : c.stored) labels.SetLabel(language, u"t", false);
    EXPECT_EQ(labels.PruneFallbacks(c.language), c.result);
    std::vector<std::u16string> kept;
    for (const auto& entry : labels.Labels()) kept.push_back(entry.first);
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(Labels, ReadingKeepsTheSelectedLanguageAndTheDefaults) {
  CLabels labels;
  labels.SetLanguage(u"fr");
  for (const char16_t* language : {u"de", u"en", u"fr"}) labels.SetLabel(language, language, false);
  labels.SetDescription(u"de", u"d", false);
  labels.AppendToAllLabels(u"!");
  CLabels read;
  read.SetLabel(u"xx", u"old", false);
  ASSERT_TRUE(Load(Store(labels), read));
  EXPECT_EQ(read.GetLanguage(), u"fr");
  EXPECT_EQ(read.GetLabelForLanguage(u"fr"), u"fr!");
  EXPECT_EQ(read.GetLabelForLanguage(u"en"), u"en!");
  EXPECT_EQ(read.GetLabelForLanguage(u"de"), u"");
  EXPECT_EQ(read.GetLabelForLanguage(u"xx"), u"");
  EXPECT_TRUE(read.Descriptions().empty());
}

TEST(Labels, NarrowStringsOfOlderFilesAreRead) {
  // The shortest records that a count must still admit: strings in the narrow form.
  const std::vector<BYTE> bytes = {0x00, 1, 0, 0, 0, 2, 'e', 'n', 1, 'X', 0, 0, 0, 0};
  CLabels labels;
  ASSERT_TRUE(Load(bytes, labels));
  EXPECT_EQ(labels.GetLabel(), u"X");
}

}  // namespace
