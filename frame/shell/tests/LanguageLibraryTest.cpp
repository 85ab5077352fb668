/*
 * Loads a language pack through LoadLanguageLibrary from a temporary program folder and judges the
 * result by what ResourceString then returns and by the message boxes that come up. The fixture
 * puts the German pack into `_de`, and Load combines a language code with a folder pattern and an
 * extension pattern. A loaded pack changes the texts of the current module, which the tests share,
 * so it has to be unloaded after each of them. The refusal cases put real packs outside the
 * program folder, so that a missing check would show up as a successful load.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/about/LanguageLibrary.h"
#include "frame/shell/ShellResources.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A program folder with the German pack where the default options look for it.
class LanguageLibraryTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the folder starts out empty and copy_file,
  // which throws if its target exists, meets no older copy.
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    program_ = temp_.Path() + "/opt/korvel";
    fs::create_directories(program_ + "/_de");
    fs::copy_file(FRAME_SHELL_PACK_DE, program_ + "/_de/VantraPlandek_de.dll");
  }
  void TearDown() override { korvel::resources::UnloadLanguagePack(korvel::resources::CurrentModule()); }
  // `<langCode>` in either pattern stands for the code: with "de" the defaults lead to
  // `_de/VantraPlandek_de.dll` below the program folder.
  bool Load(const std::u16string& code, const std::u16string& folder = u"_<langCode>",
            const std::u16string& extension = u"_<langCode>.dll") {
    return LoadLanguageLibrary(korvel::resources::CurrentModule(), korvel::text::Utf8ToUtf16(program_),
                               u"VantraPlandek", code, folder, extension, ResourceString(IDS_LANGUAGE_NOT_LOADED),
                               ResourceString(IDS_LANGUAGE_FILE_NOT_FOUND));
  }

  korvel::testing::TempFolder temp_;
  std::string program_;
};

TEST_F(LanguageLibraryTest, APackInTheLanguageFolderReplacesTheTexts) {
  EXPECT_EQ(ResourceString(IDS_SKIP), u"Skip");
  EXPECT_TRUE(Load(u"de"));
  EXPECT_EQ(ResourceString(IDS_SKIP), u"\u00dcberspringen");
  EXPECT_EQ(ResourceString(IDS_NO_CONTROLLER), u"No Controller");  // not translated: the program's own
}

TEST_F(LanguageLibraryTest, AMissingPackIsReportedWithItsPattern) {
  korvel::uitest::UiScript script;
  // The answer is scripted before the load, because the box opens while Load is still running.
  script.OnMessageBox(IDOK, u"The desired language could not be loaded.");
  EXPECT_FALSE(Load(u"fr"));
  ASSERT_EQ(script.Boxes().size(), 1u);
  EXPECT_NE(script.Boxes()[0].text.find(u"File not found: VantraPlandek_fr.dll"), std::u16string::npos);
  EXPECT_EQ(ResourceString(IDS_SKIP), u"Skip");
}

TEST_F(LanguageLibraryTest, NamesLeavingTheProgramFolderAreRefusedAsMissing) {
  // A real pack lies outside the program folder: only the checks keep it out.
  fs::create_directories(temp_.Path() + "/opt/evil");
  fs::copy_file(FRAME_SHELL_PACK_DE, temp_.Path() + "/opt/evil/VantraPlandek_de.dll");
  // This copy is the target of the row whose folder is "..": the name it forms is
  // `/opt/VantraPlandek_de.dll`.
  fs::copy_file(FRAME_SHELL_PACK_DE, temp_.Path() + "/opt/VantraPlandek_de.dll");
  struct Row {
    std::u16string code, folder, extension;
  };
  // The first row, for example, forms `../evil/VantraPlandek_de.dll`, which exists, so only a
  // refusal can make Load return false.
  const Row rows[] = {
      {u"../evil", u"<langCode>", u"_de.dll"},
      {u"de/..", u"_<langCode>", u"_<langCode>.dll"},
      {u"", u"_<langCode>", u"_<langCode>.dll"},
      {u"d e", u"_<langCode>", u"_<langCode>.dll"},
      {u"de;x", u"_<langCode>", u"_<langCode>.dll"},
      {u"de", u"../evil", u"_<langCode>.dll"},
      {u"de", u"_<langCode>/../../evil", u"_<langCode>.dll"},
      {u"de", u"..\\evil", u"_<langCode>.dll"},
      {u"de", u"..", u"_<langCode>.dll"},
      {u"de", u".", u"_<langCode>.dll"},
      {korvel::text::Utf8ToUtf16("de"), korvel::text::Utf8ToUtf16(temp_.Path() + "/opt/evil"), u"_<langCode>.dll"},
      {u"de", u"C:\\evil", u"_<langCode>.dll"},
      {u"de", u"", u"_<langCode>.dll"},
      {u"de", u"_<langCode>", u"/../../evil/VantraPlandek_<langCode>.dll"},
      {u"de", u"_<langCode>", u"_<langCode>\\x.dll"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.code + u" | " + row.folder + u" | " + row.extension));
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, u"File not found: VantraPlandek");
    EXPECT_FALSE(Load(row.code, row.folder, row.extension));
    EXPECT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(ResourceString(IDS_SKIP), u"Skip");
  }
  // Deeper folders inside the program folder are fine.
  fs::create_directories(program_ + "/lang/de");
  fs::copy_file(FRAME_SHELL_PACK_DE, program_ + "/lang/de/VantraPlandek.pack");
  // The backslash counts as a separator here, so the pattern leads to `lang/de`, and without a
  // code in the extension the file name is plainly `VantraPlandek.pack`.
  EXPECT_TRUE(Load(u"de", u"lang\\<langCode>", u".pack"));
}

TEST_F(LanguageLibraryTest, AFileThatIsNoPackLeavesTheTextsAlone) {
  // The file lies where the default patterns look for "it", so the load fails on its content and
  // not on its absence. The literal is split because `\x7f` directly followed by E would be read
  // as one longer hex escape.
  temp_.Write("opt/korvel/_it/VantraPlandek_it.dll",
              "\x7f"
              "ELF not a pack at all");
  EXPECT_FALSE(Load(u"it"));
  EXPECT_EQ(ResourceString(IDS_SKIP), u"Skip");
}

}  // namespace
