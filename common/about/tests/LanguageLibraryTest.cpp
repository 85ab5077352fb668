// The one rule of the language packs: the caption a control reads split into its three parts, the longest
// code looked for, and a pack found below the program folder by its placeholders, or reported with the
// caller's texts.
#include "common/about/LanguageLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "about_test_ids.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/support/TempFolder.h"

namespace {

// Reads the string afresh on each call, so a test sees the effect of a pack loaded or unloaded in
// between.
std::u16string Greeting() {
  std::u16string text;
  korvel::resources::LoadString(IDS_GREETING, text);
  return text;
}

TEST(LanguageCaption, SplitsAtItsFirstTwoCommasWithinItsFirst99Characters) {
  struct Row {
    std::u16string caption;
    LanguageCaption parts;
  };
  // 3 characters for "de,", 93 for the x run and 3 for ",ab" make 99, so the "cdef" appended in
  // the last row falls past the limit and the extension stays "ab".
  const std::u16string long99 = u"de," + std::u16string(93, u'x') + u",ab";  // 99 characters
  // A part that is not given takes the one before it: "de" fills all three, and "de,lang" uses
  // "lang" twice. Given but empty parts stay empty, as ",," shows, and commas after the second
  // belong to the extension.
  const Row rows[] = {
      {u"de,Languages\\<langCode>,.pack", {u"de", u"Languages\\<langCode>", u".pack"}},
      {u"de", {u"de", u"de", u"de"}},
      {u"de,lang", {u"de", u"lang", u"lang"}},
      {u"de,lang,_<langCode>.dll,more", {u"de", u"lang", u"_<langCode>.dll,more"}},
      {u",,", {u"", u"", u""}},
      {u"", {u"", u"", u""}},
      {long99 + u"cdef", {u"de", std::u16string(93, u'x'), u"ab"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.caption));
    const LanguageCaption parts = SplitLanguageCaption(row.caption);
    EXPECT_EQ(parts.code, row.parts.code);
    EXPECT_EQ(parts.folderFormat, row.parts.folderFormat);
    EXPECT_EQ(parts.extension, row.parts.extension);
  }
}

TEST(LanguagePackLocation, TheCodeIsBoundInLength) {
  LanguagePackLocation location;
  // The limit is inclusive: a code of exactly kMaxLanguageCodeLength characters resolves, and one
  // character more is refused.
  const std::u16string longest(kMaxLanguageCodeLength, u'a');
  ASSERT_TRUE(ResolveLanguagePack(u"/opt/k", u"App", longest, u"<langCode>", u".pack", location));
  EXPECT_EQ(location.folder, u"/opt/k/" + longest);
  EXPECT_EQ(location.pattern, u"App.pack");
  EXPECT_FALSE(ResolveLanguagePack(u"/opt/k", u"App", longest + u"a", u"<langCode>", u".pack", location));
}

// Gives each test its own program folder containing a German pack and no other, so "de" can be
// found and "fr" cannot.
class LanguagePackLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    std::filesystem::create_directories(temp_.Path() + "/Languages/de");
    // The name must match what Load asks for: the base "App" followed by "_<langCode>.pack" with
    // the code put in, here "App_de.pack".
    std::filesystem::copy_file(COMMON_ABOUT_PACK_DE, temp_.Path() + "/Languages/de/App_de.pack");
  }
  // A loaded pack changes the strings of the module, which outlives the test, so without this step
  // a later test could start with the German greeting.
  void TearDown() override { korvel::resources::UnloadLanguagePack(korvel::resources::CurrentModule()); }
  bool Load(const std::u16string& code) {
    return LoadLanguageLibrary(korvel::resources::CurrentModule(), korvel::text::Utf8ToUtf16(temp_.Path()), u"App",
                               code, u"Languages/<langCode>", u"_<langCode>.pack", u"No language.", u"Missing: %s");
  }
  korvel::testing::TempFolder temp_;
};

TEST_F(LanguagePackLoading, APackFoundByItsPlaceholdersReplacesTheTexts) {
  EXPECT_EQ(Greeting(), u"Good morning");
  EXPECT_TRUE(Load(u"de"));
  EXPECT_EQ(Greeting(), u"Guten Morgen");
}

TEST_F(LanguagePackLoading, AMissingPackIsReportedWithTheCallersTexts) {
  korvel::uitest::UiScript script;
  // The script is set up before Load because the message box is answered while that call is still
  // running.
  script.OnMessageBox(IDOK, u"No language.");
  EXPECT_FALSE(Load(u"fr"));
  // Stops the test here unless there is exactly one box, since the next line indexes the first.
  ASSERT_EQ(script.Boxes().size(), 1u);
  // The "%s" of the caller's text is filled with the file name looked for, code included.
  EXPECT_NE(script.Boxes()[0].text.find(u"Missing: App_fr.pack"), std::u16string::npos);
  EXPECT_EQ(Greeting(), u"Good morning");
}

}  // namespace
