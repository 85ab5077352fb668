// The frame's operations on the user levels of the device description: lookups by exact name (the first
// of equal names), roles and labels, the password check against digests computed here by an independent
// SHA-256, and the comparison of two lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtm/vantra/description/UserLevels.h"
#include "platform/text/codec.h"
#include "testing/frame_fakes/FrameFakes.h"

namespace {

using korvel::testing::MakeUserLevels;
using korvel::testing::TestUserLevel;

TEST(UserLevels, LookupsByExactNameTakeTheFirst) {
  const CUserLevels levels = MakeUserLevels({
      {u"Standard", u"Standard user", u"operator", "", false, false, u"Operates the drive"},
      {u"Expert", u"Expert user", u"engineer", "secret", true},
      {u"Expert", u"Second expert", u"developer", "", false},
  });
  // The entry already in the vector shows that GetLevelNames replaces the content instead of
  // appending to it. Both "Expert" names come back: the list keeps duplicates, and only the
  // lookups settle on one of them.
  std::vector<std::u16string> names{u"stale"};
  EXPECT_TRUE(levels.GetLevelNames(names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Standard", u"Expert", u"Expert"}));

  EXPECT_EQ(levels.GetLabel(u"Expert"), u"Expert user");
  EXPECT_EQ(levels.GetRole(u"Expert"), u"engineer");
  EXPECT_TRUE(levels.HasPassword(u"Expert"));
  // The second "Expert" stores no digest and would accept any input, so a refusal here can come
  // only from the first.
  EXPECT_FALSE(levels.CheckPassword(u"Expert", u""));  // the first level's digest decides
  EXPECT_EQ(levels.GetDescription(u"Standard"), u"Operates the drive");
  EXPECT_FALSE(levels.HasPassword(u"Standard"));

  // Names are case-sensitive.
  EXPECT_EQ(levels.GetLabel(u"expert"), u"");
  EXPECT_EQ(levels.GetRole(u"expert"), u"");
  EXPECT_EQ(levels.GetDescription(u"expert"), u"");
  EXPECT_FALSE(levels.HasPassword(u"expert"));
  // An unknown name is refused even with the password that fits the other spelling; it is not
  // treated like a level without a digest, which opens with anything.
  EXPECT_FALSE(levels.CheckPassword(u"expert", u"secret"));
  CUserLevel level;
  // Set beforehand to show that a failed FindLevel leaves the caller's object as it was.
  level.role = u"untouched";
  EXPECT_FALSE(levels.FindLevel(u"expert", level));
  EXPECT_EQ(level.role, u"untouched");
  EXPECT_TRUE(levels.FindLevel(u"Expert", level));
  EXPECT_EQ(level.labels.GetLabel(), u"Expert user");
  // The level holds the hexadecimal digest as UTF-16 text, not the password itself.
  EXPECT_EQ(level.password, korvel::text::Utf8ToUtf16(korvel::testing::Sha256Hex("secret")));
}

// Each case puts one level "L" in a list. The password in the level is given as raw bytes and the
// entered one as UTF-16, so a case passes only when the check turns the entered text into exactly
// those bytes before hashing.
TEST(UserLevels, PasswordCheckAgainstIndependentDigests) {
  struct Case {
    const char* what;
    TestUserLevel level;
    std::u16string entered;
    bool opens;
  };
  // The boolean after the password says whether a digest is stored at all: "" with false is a
  // level without a password, "" with true is a level whose digest is that of zero bytes. The
  // second boolean, where given, stores the digest in upper case.
  const Case cases[] = {
      {"no stored digest opens with anything", {u"L", u"", u"", "", false}, u"whatever", true},
      {"no stored digest opens with nothing", {u"L", u"", u"", "", false}, u"", true},
      {"the right password", {u"L", u"", u"", "Vantra-2024", true}, u"Vantra-2024", true},
      {"letter case of the password counts", {u"L", u"", u"", "Vantra-2024", true}, u"vantra-2024", false},
      {"a wrong password", {u"L", u"", u"", "Vantra-2024", true}, u"Vantra-2025", false},
      {"empty input is the digest of no bytes", {u"L", u"", u"", "", true}, u"", true},
      {"empty input against a real digest", {u"L", u"", u"", "x", true}, u"", false},
      {"an upper-case stored digest", {u"L", u"", u"", "Kennwort", true, true}, u"Kennwort", true},
      {"e acute is one Windows-1252 byte", {u"L", u"", u"", "caf\xE9", true}, u"caf\u00E9", true},
      {"the euro sign is byte 0x80",
       {u"L", u"", u"",
        "\x80"
        "100",
        true},
       u"\u20AC"
       u"100",
       true},
      {"the euro sign is not its UTF-8 form", {u"L", u"", u"", "\xE2\x82\xAC", true}, u"\u20AC", false},
      {"a character outside Windows-1252 hashes as '?'", {u"L", u"", u"", "a?b", true}, u"a\u0141b", true},
      {"a surrogate pair hashes as two '?'", {u"L", u"", u"", "??", true}, u"\U0001F600", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CUserLevels levels = MakeUserLevels({c.level});
    EXPECT_EQ(levels.CheckPassword(u"L", c.entered), c.opens);
  }
  // With no level to find the answer is false, although an existing level without a digest would
  // accept the same empty input.
  EXPECT_FALSE(MakeUserLevels({}).CheckPassword(u"L", u""));
}

TEST(UserLevels, ListsCompareByNamesRolesAndDigests) {
  const std::vector<TestUserLevel> base{{u"A", u"Label A", u"operator", "", false},
                                        {u"B", u"Label B", u"engineer", "pw", true}};
  const CUserLevels list = MakeUserLevels(base);
  // Another order and other labels compare equal.
  EXPECT_TRUE(list == MakeUserLevels({{u"B", u"Other", u"engineer", "pw", true}, {u"A", u"", u"operator", "", false}}));
  EXPECT_FALSE(list != MakeUserLevels(base));
  // Each list departs from the base in one respect: a level missing, a level added, another role,
  // another digest, another letter case in a name. A comparison that skipped one of these would
  // fail on its entry.
  const std::vector<std::vector<TestUserLevel>> different{
      {{u"A", u"", u"operator", "", false}},
      {{u"A", u"", u"operator", "", false}, {u"B", u"", u"engineer", "pw", true}, {u"C", u"", u"", "", false}},
      {{u"A", u"", u"developer", "", false}, {u"B", u"", u"engineer", "pw", true}},
      {{u"A", u"", u"operator", "", false}, {u"B", u"", u"engineer", "other", true}},
      {{u"A", u"", u"operator", "", false}, {u"b", u"", u"engineer", "pw", true}},
  };
  for (const auto& other : different) EXPECT_TRUE(list != MakeUserLevels(other));

  CUserLevels copy;
  copy = list;
  EXPECT_TRUE(copy == list);
  // A second name for the same object makes the next line a self-assignment, which must keep both
  // levels and not clear them before copying.
  const CUserLevels& same = copy;
  copy = same;
  EXPECT_EQ(copy.GetLevels().size(), 2u);
}

}  // namespace
