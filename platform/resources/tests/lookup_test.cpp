// Lookups per module: two test libraries with colliding string ids, the current-module guard, the
// program's own table as the default, and a language pack that replaces one module's strings.
#include <gtest/gtest.h>

#include <thread>

#include "platform/resources/resources.h"
#include "test_support.h"

extern "C" HINSTANCE AlphaModule();
extern "C" HINSTANCE BetaModule();
extern "C" const WCHAR* AlphaText(UINT id);
extern "C" const WCHAR* BetaText(UINT id);

namespace korvel::resources {
namespace {

constexpr UINT kGreeting = 100, kEscapes = 101, kOnlyAlpha = 102;

std::u16string Load(HINSTANCE module, UINT id) {
  WCHAR buffer[128];
  const int n = LoadStringW(module, id, buffer, 128);
  return std::u16string(buffer, static_cast<std::size_t>(n));
}

TEST(ResourceLookup, EachModuleFindsItsOwnStringsByHandle) {
  ASSERT_NE(AlphaModule(), nullptr);
  ASSERT_NE(AlphaModule(), BetaModule());
  EXPECT_EQ(Load(AlphaModule(), kGreeting), u"Alpha greeting");
  EXPECT_EQ(Load(BetaModule(), kGreeting), u"Beta greeting");
  EXPECT_EQ(Load(BetaModule(), kEscapes), u"Beta escapes");
  EXPECT_EQ(Load(AlphaModule(), kOnlyAlpha), u"Only alpha \u00e4");
  EXPECT_EQ(FindString(kOnlyAlpha, BetaModule()), nullptr);
  EXPECT_STREQ(ModuleName(AlphaModule()), "res_test_alpha");
  // Code inside each module finds its own text.
  EXPECT_EQ(std::u16string(AlphaText(kGreeting)), u"Alpha greeting");
  EXPECT_EQ(std::u16string(BetaText(kGreeting)), u"Beta greeting");
}

TEST(ResourceLookup, CurrentModuleGuardsNestAndRestore) {
  // Without a guard the program's own table answers.
  EXPECT_EQ(Load(nullptr, kGreeting), u"Program greeting");
  {
    ModuleGuard beta(BetaModule());
    EXPECT_EQ(CurrentModule(), BetaModule());
    EXPECT_EQ(Load(nullptr, kGreeting), u"Beta greeting");
    {
      ModuleGuard alpha(AlphaModule());
      EXPECT_EQ(Load(nullptr, kGreeting), u"Alpha greeting");
    }
    EXPECT_EQ(Load(nullptr, kGreeting), u"Beta greeting");
    // A module's own guard inside a call leaves the caller's module in place afterwards.
    EXPECT_EQ(std::u16string(AlphaText(kGreeting)), u"Alpha greeting");
    EXPECT_EQ(CurrentModule(), BetaModule());
    // The current module is per thread.
    std::u16string other;
    std::thread([&] { other = Load(nullptr, kGreeting); }).join();
    EXPECT_EQ(other, u"Program greeting");
  }
  EXPECT_EQ(Load(nullptr, kGreeting), u"Program greeting");
}

TEST(ResourceLookup, LoadStringBufferRules) {
  WCHAR buffer[6];
  EXPECT_EQ(LoadStringW(AlphaModule(), kGreeting, buffer, 6), 5);
  EXPECT_EQ(std::u16string(buffer), u"Alpha");
  buffer[0] = u'x';
  EXPECT_EQ(LoadStringW(AlphaModule(), 9999, buffer, 6), 0);
  EXPECT_EQ(buffer[0], 0);
  const WCHAR* direct = nullptr;
  EXPECT_EQ(LoadStringW(AlphaModule(), kGreeting, reinterpret_cast<LPWSTR>(&direct), 0), 14);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::u16string(direct, 14), u"Alpha greeting");
  std::u16string text = u"kept";
  EXPECT_FALSE(LoadString(9999, text, AlphaModule()));
  EXPECT_EQ(text, u"kept");
}

TEST(ResourceLookup, DialogsMenusAcceleratorsAndFilesPerModule) {
  const DialogTemplate* dialog = FindDialog(200, AlphaModule());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->caption, u"Alpha dialog");
  EXPECT_EQ(dialog->controls.size(), 7u);
  EXPECT_EQ(FindDialog(200, BetaModule()), nullptr);

  const Menu* menu = FindMenu(MAKEINTRESOURCE(300), AlphaModule());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->items.at(0).children.at(2).id, 40002u);
  const AcceleratorTable* acc = FindAccelerators(301, AlphaModule());
  ASSERT_NE(acc, nullptr);
  EXPECT_EQ(acc->entries.size(), 3u);

  // Types and names by id, by name in any case, and in the "#id" form.
  const FileResource* xml = FindFile(u"xml", u"Alpha_Data", AlphaModule());
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(std::string(xml->data.begin(), xml->data.end()), "<?xml version=\"1.0\"?>\n<alpha/>\n");
  EXPECT_NE(FindFile(kTypeHtml, u"#400", AlphaModule()), nullptr);
  EXPECT_NE(FindFile(kTypeIcon, 401, AlphaModule()), nullptr);
  EXPECT_EQ(FindFile(kTypeIcon, 400, AlphaModule()), nullptr);

  // A handle the runtime does not know finds nothing instead of being read.
  int stray = 0;
  EXPECT_EQ(FindString(kGreeting, &stray), nullptr);
  EXPECT_EQ(FindDialog(200, &stray), nullptr);
  EXPECT_TRUE(FindVersionBlock(&stray).empty());
}

TEST(ResourceLookup, LanguagePackReplacesOneModulesStrings) {
  std::string error;
  ASSERT_TRUE(LoadLanguagePack(AlphaModule(), RES_TEST_ALPHA_PACK, &error)) << error;
  EXPECT_EQ(Load(AlphaModule(), kGreeting), u"Alpha-Gru\u00df");
  // What the pack lacks still comes from the module.
  EXPECT_EQ(Load(AlphaModule(), kEscapes).substr(0, 3), u"Tab");
  EXPECT_NE(FindDialog(200, AlphaModule()), nullptr);
  // The other module is untouched, also through the guard.
  EXPECT_EQ(Load(BetaModule(), kGreeting), u"Beta greeting");
  {
    ModuleGuard alpha(AlphaModule());
    EXPECT_EQ(Load(nullptr, kGreeting), u"Alpha-Gru\u00df");
  }
  const std::u16string* translated = FindString(kGreeting, AlphaModule());
  UnloadLanguagePack(AlphaModule());
  EXPECT_EQ(Load(AlphaModule(), kGreeting), u"Alpha greeting");
  EXPECT_EQ(*translated, u"Alpha-Gru\u00df");  // texts handed out stay valid
}

TEST(ResourceLookup, BadLanguagePackLeavesTheModuleAlone) {
  test::TempDir dir;
  const std::string pack = test::ReadAll(RES_TEST_ALPHA_PACK);
  const std::string cases[] = {
      dir.Path("absent.pack"),
      dir.Write("garbage.pack", "not a pack at all"),
      dir.Write("truncated.pack", pack.substr(0, pack.size() - 1)),
  };
  for (const std::string& path : cases) {
    std::string error;
    EXPECT_FALSE(LoadLanguagePack(AlphaModule(), path, &error)) << path;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_EQ(Load(AlphaModule(), kGreeting), u"Alpha greeting");
  }
  int stray = 0;
  EXPECT_FALSE(LoadLanguagePack(&stray, RES_TEST_ALPHA_PACK));
}

TEST(ResourceId, TextPointersAndNames) {
  EXPECT_EQ(ResId(MAKEINTRESOURCE(5)), ResId(5));
  EXPECT_EQ(ResId(static_cast<const WCHAR*>(nullptr)), ResId(WORD{0}));
  EXPECT_EQ(ResId(u"#12"), ResId(12));
  EXPECT_EQ(ResId(u"#70000").name, u"#70000");
  EXPECT_EQ(ResId(u"zip").name, u"ZIP");
  EXPECT_TRUE(ResId(u"zip").IsName());
}

}  // namespace
}  // namespace korvel::resources
