/*
 * Checks what the version readers return for the running test program, for a second file named by
 * COMMON_TEST_VERSIONED, and for files that hold no version record. Paths start as UTF-8 and go
 * through Wide, because the readers take wide text. The expected texts repeat the version data of
 * those two files, so a change there has to be made here as well.
 */
#include "common/FileVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/ModuleName.h"
#include "platform/system/folders.h"
#include "testing/support/TempFolder.h"

namespace {

using W = CStdStr<WCHAR>;

W Wide(const std::string& utf8) { return Utf8ToWide(CStdStr<char>(utf8)); }

TEST(FileVersion, ProductVersionTranslationAndStrings) {
  const W program = Wide(korvel::system::ProgramPath());
  // Product version 2.1.4.0 shows with two numbers; the file version 9.8.7.6 is not used.
  EXPECT_EQ(GetFileVersionNumber(program), u"2.1");
  EXPECT_EQ(GetProcessFileVersion(), u"2.1");
  EXPECT_EQ(GetFileVersionTranslation(program), u"040704e4");
  EXPECT_EQ(GetFileProductName(program), u"Korvel Utility Tests");
  EXPECT_EQ(GetFileDescription(program), u"Utility library tests");
  EXPECT_EQ(GetFileOriginalFilename(program), u"common_tests.exe");
  EXPECT_EQ(GetFileLegalText(program), u"");

  const W versioned = Wide(COMMON_TEST_VERSIONED);
  W number;
  GetFileVersionNumber(versioned, number);
  EXPECT_EQ(number, u"2.1.4.7");
  EXPECT_EQ(GetFileVersionTranslation(versioned), u"040904B0");  // no translation table
  EXPECT_EQ(GetFileLegalText(versioned), u"(c) Korvel");
  EXPECT_EQ(GetFileProductName(versioned), u"");
}

TEST(FileVersion, FilesWithoutARecordGiveNoData) {
  const korvel::testing::TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  const std::string folder = temp.Path();
  const std::string plain = folder + "/plain.bin";
  // The literal is split because a hex escape takes in every hex digit after it, so the E of ELF
  // would become part of it. The unnamed stream closes at the end of the statement, which puts the
  // bytes on disk before a reader opens the file.
  std::ofstream(plain) << "\x7F"
                          "ELF but not really";
  EXPECT_EQ(GetFileVersionNumber(Wide(plain)), u"No data");
  EXPECT_EQ(GetFileVersionTranslation(Wide(plain)), u"040904B0");
  EXPECT_EQ(GetFileProductName(Wide(plain)), u"");
  EXPECT_EQ(GetFileVersionNumber(Wide(folder + "/missing")), u"No data");
  // A following reading of another file is not disturbed.
  EXPECT_EQ(GetFileVersionNumber(Wide(COMMON_TEST_VERSIONED)), u"2.1.4.7");
}

}  // namespace
