// The frame's context for a DTM: the operation phase and user information documents over their values, and
// the user information handed to a DTM.
#include <gtest/gtest.h>

#include "FakeDtm.h"
#include "FdtTestSupport.h"
#include "fdt/documents/CallContext.h"

namespace {

using fdt_test::ExpectGolden;
using fdt_test::Written;

// Checks the operation phase and user information documents by comparing each written text with a
// reference text in which one value has been swapped. A new object's text is first held against a
// golden file, and Replaced then derives the other expected texts from it. Replaced changes the
// first match only, and a search text that isn't there fails the test instead of passing an
// unchanged text on. The last test hands the user document to a fake DTM and looks at what
// arrived.
std::u16string Replaced(std::u16string text, const std::u16string& from, const std::u16string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::u16string::npos);
  if (at != std::u16string::npos) text.replace(at, from.size(), to);
  return text;
}

// A new phase object stands at engineering, so the golden text holds that word and Replaced can
// swap it. Numbers 0 to 3 have a name; 7 and -1 stand for those outside the range and give an
// empty text.
TEST(OperationPhase, DocumentOverThePhases) {
  COperationPhase phase;
  const std::u16string engineering = Written([&](BSTR* out) { return phase.GetXml(out); });
  ExpectGolden("operation_phase.xml", engineering);
  const struct {
    LONG phase;
    const char16_t* text;
  } rows[] = {{0, u"notSupported"}, {1, u"engineering"}, {2, u"commissioning"}, {3, u"runtime"}, {7, u""}, {-1, u""}};
  for (const auto& row : rows) {
    phase.SetPhase(row.phase);
    EXPECT_EQ(phase.GetPhaseText(), row.text);
    // The attribute is written also when its text is empty.
    EXPECT_EQ(Written([&](BSTR* out) { return phase.GetXml(out); }),
              Replaced(engineering, u"\"engineering\"", u"\"" + std::u16string(row.text) + u"\""))
        << row.phase;
  }
  EXPECT_FALSE(phase.GetXml(nullptr));
}

TEST(UserInformation, DocumentOverTheLevels) {
  CUserInformation user;
  const std::u16string planning = Written([&](BSTR* out) { return user.GetXml(out); });
  ExpectGolden("user_information.xml", planning);
  const struct {
    LONG level;
    const char16_t* text;
  } rows[] = {{1, u"observer"}, {2, u"operator"}, {3, u"maintenance"}, {4, u"planningEngineer"}, {0, u""}, {9, u""}};
  // Unlike the operation phase, a level without a name drops its whole attribute: 9 gives no
  // userLevel at all, not userLevel="".
  for (const auto& row : rows) {
    user.SetUserLevel(row.level);
    EXPECT_EQ(user.GetUserLevelText(), row.text);
    const std::u16string expected =
        *row.text != 0 ? Replaced(planning, u"\"planningEngineer\"", u"\"" + std::u16string(row.text) + u"\"")
                       : Replaced(planning, u" userLevel=\"planningEngineer\"", u"");
    EXPECT_EQ(Written([&](BSTR* out) { return user.GetXml(out); }), expected) << row.level;
  }
  // The loop leaves the level at 9, so it must go back to the default before the text is compared
  // with planning again.
  user.SetUserLevel(CUserInformation::kPlanningEngineer);
  user.SetProjectName(u"");
  EXPECT_EQ(Written([&](BSTR* out) { return user.GetXml(out); }),
            Replaced(planning, u"projectName=\"Project1\" ", u""));
  user.SetUserName(u"");
  user.SetUserLevel(0);
  // With project name, user name and level all without text, no attribute is left and the element
  // closes itself.
  const std::u16string bare = Written([&](BSTR* out) { return user.GetXml(out); });
  EXPECT_NE(bare.find(u"<FDTUserInformation/>"), std::u16string::npos);
  EXPECT_TRUE(fdt_test::ParsesWithDom(bare));
}

TEST(UserInformation, SentToTheDtm) {
  CUserInformation user;
  fdt_test::CFakeDtm dtm;
  EXPECT_TRUE(CUserInformation::SendToDtm(&user, dtm.AsDtm()));
  EXPECT_EQ(dtm.configText, Written([&](BSTR* out) { return user.GetXml(out); }));

  // A level without name is still sent.
  user.SetUserLevel(9);
  dtm.configText.clear();
  EXPECT_TRUE(CUserInformation::SendToDtm(&user, dtm.AsDtm()));
  EXPECT_EQ(dtm.configText.find(u"userLevel"), std::u16string::npos);
  // Needed beside the search above, which would also find nothing in an empty text.
  EXPECT_FALSE(dtm.configText.empty());

  dtm.answer = VARIANT_FALSE;
  EXPECT_FALSE(CUserInformation::SendToDtm(&user, dtm.AsDtm()));
  // The answer is set back so that the refusal below can only come from the null user.
  dtm.answer = VARIANT_TRUE;
  dtm.configText.clear();
  EXPECT_FALSE(CUserInformation::SendToDtm(nullptr, dtm.AsDtm()));
  EXPECT_TRUE(dtm.configText.empty());
  EXPECT_FALSE(CUserInformation::SendToDtm(&user, nullptr));
}

}  // namespace
