/*
 * Builds version blocks in memory, hands them to CApplicationInformation and compares the version
 * text, translation and string values it reports. Block turns a few numbers and names into the
 * bytes of a version resource, so most cases need no file on disk. The last test passes a name
 * instead of bytes and so depends on the version record attached to the test program itself. In
 * each case the second constructor argument is the text expected back when no version block is
 * found.
 */
#include <gtest/gtest.h>

#include "common/about/ApplicationInformation.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/version/version.h"

namespace {

// The defaults give one string table under "040904b0" and a translation that names it: 1200 is
// 0x04B0, so language 0x0409 and that code page print as the same eight digits. Passing other
// translations leaves the table's key alone, which lets a test make the two disagree.
std::vector<BYTE> Block(std::initializer_list<WORD> version, std::u16string internalName, bool withName = true,
                        std::vector<std::pair<WORD, WORD>> translations = {{0x0409, 1200}}) {
  korvel::version::VersionInfo info;
  std::copy(version.begin(), version.end(), info.fileVersion);
  korvel::version::VersionInfo::StringTable table;
  table.key = u"040904b0";
  // With withName false the entry is absent from the table, which is a different block from one
  // holding an empty InternalName.
  if (withName) table.values.emplace_back(u"InternalName", std::move(internalName));
  table.values.emplace_back(u"CompanyName", u"Korvel");
  info.stringTables.push_back(table);
  info.translations = std::move(translations);
  return korvel::version::BuildVersionBlock(info);
}

TEST(ApplicationInformation, VersionTextFollowsTheFileVersion) {
  struct Row {
    std::initializer_list<WORD> version;
    bool withRevision, allFour;
    std::u16string expected;
  };
  const Row rows[] = {
      {{1, 0, 0, 0}, true, false, u"Tool 1.0 Revision 0"},
      {{2, 10, 3, 0}, false, false, u"Tool 2.10"},
      {{2, 10, 3, 0}, true, false, u"Tool 2.10 Revision 3"},
      {{2, 2, 4, 0}, false, false, u"Tool 2.2"},
      {{2, 2, 4, 0}, false, true, u"Tool 2.2.4.0"},
      {{2, 2, 4, 1}, false, false, u"Tool 2.2.4.1"},
      {{2, 2, 4, 1}, true, false, u"Tool 2.2.4.1"},
      {{2, 5, 0, 0}, false, false, u"Tool 2.5"},
      {{12, 99, 65535, 0}, true, false, u"Tool 12.99 Revision 65535"},
  };
  for (const Row& row : rows) {
    CApplicationInformation info(Block(row.version, u"Tool"), u"Default");
    EXPECT_EQ(info.GetVersionText(row.withRevision, row.allFour), row.expected)
        << korvel::text::Utf16ToUtf8(row.expected);
  }
}

TEST(ApplicationInformation, MissingPartsFallBack) {
  // An empty internal name leaves the blank before the major number.
  EXPECT_EQ(CApplicationInformation(Block({1, 0, 0, 0}, u""), u"Default").GetVersionText(false, false), u" 1.0");
  EXPECT_EQ(CApplicationInformation(Block({1, 0, 0, 0}, u"", false), u"Default").GetVersionText(false, false), u" 1.0");

  // An empty byte vector holds no block, so the default name replaces the whole version text and
  // both flags lose their effect.
  CApplicationInformation none(std::vector<BYTE>{}, u"Vantra Plandek");
  EXPECT_FALSE(none.HasVersionBlock());
  EXPECT_EQ(none.GetVersionText(true, true), u"Vantra Plandek");
  EXPECT_EQ(none.GetTranslation(), u"040904B0");
  EXPECT_EQ(none.GetStringValue(u"CompanyName"), u"");

  // Without a translation table the default translation still finds the string table.
  CApplicationInformation untranslated(Block({1, 0, 0, 0}, u"Tool", true, {}), u"Default");
  // The fallback is spelled with a capital B while the table's key has a small one, so the lookup
  // that follows also shows that this difference does not hide the table.
  EXPECT_EQ(untranslated.GetTranslation(), u"040904B0");
  EXPECT_EQ(untranslated.GetStringValue(u"CompanyName"), u"Korvel");
  EXPECT_EQ(untranslated.GetStringValue(u"Missing"), u"");

  // The digits come from the translation entry, 0x0407 then 0x04E4, and are printed in lower case,
  // unlike the fixed fallback.
  CApplicationInformation german(Block({1, 0, 0, 0}, u"Tool", true, {{0x0407, 0x04E4}}), u"Default");
  EXPECT_EQ(german.GetTranslation(), u"040704e4");
  EXPECT_EQ(german.GetStringValue(u"CompanyName"), u"");  // the block has no table under that translation
}

TEST(ApplicationInformation, ReadsTheRunningProgramByItsWindowsName) {
  const std::u16string program = korvel::text::Utf8ToUtf16(korvel::system::ProgramPath());
  const std::u16string base = program.substr(program.find_last_of(u'/') + 1);
  // All three spellings must lead to the running program: its base name with either case of the
  // Windows extension, and the bare name.
  for (const std::u16string& name : {base + u".exe", base + u".EXE", base}) {
    CApplicationInformation info(name, u"Default");
    ASSERT_TRUE(info.HasVersionBlock()) << korvel::text::Utf16ToUtf8(name);
    // These texts come from the test executable's own version record, so changing that record
    // means changing them here too.
    EXPECT_EQ(info.GetVersionText(true, false), u"Shell Test 3.4 Revision 5");
    EXPECT_EQ(info.GetStringValue(u"LegalCopyright") + u" " + info.GetStringValue(u"CompanyName"), u"(c) 2026 Korvel");
  }
  // Any other name is a path: a file without a block gives the default name.
  CApplicationInformation missing(u"/nonexistent/Other.exe", u"Vantra Simulator");
  EXPECT_FALSE(missing.HasVersionBlock());
  EXPECT_EQ(missing.GetVersionText(true, false), u"Vantra Simulator");
}

}  // namespace
