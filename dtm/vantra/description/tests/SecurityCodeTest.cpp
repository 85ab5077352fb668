// The security code of the profile header against digests computed apart from the product's digest code
// (a standard SHA-256 library over the UTF-16LE body text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/EddFile.h"

namespace {

// The body as it stands in the file: attributes of the opening tag, line ends, a non-ASCII label.
constexpr const char* kBodyLf = "<ProfileBody a=\"1\">\n<x>Ger\xC3\xA4t \xE2\x82\xAC</x>\n</ProfileBody>";
// Both digests belong to the same body text, once with LF and once with CR LF line ends. A change
// to kBodyLf makes both stale, and they have to be computed again outside the product code.
constexpr const char* kDigestLf = "9790fc7f054b3352bc2edb4d31f63e03d0bc2253ece3a8d1696c6a9db9a28f37";
constexpr const char* kDigestCrLf = "10a2233187991a30eecbc62d31b6e62986ad7d90db4bf423cc2f9b61754b3e4c";
constexpr const char* kDigestEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The body is spliced in unchanged because the digest covers its exact characters. The name stands
// in the header, outside the digested text, and after lands behind the closing body tag, so both
// can vary without a new code.
std::string Document(const std::string& code, const std::string& body = kBodyLf, const std::string& name = "A",
                     const std::string& after = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ProfileContainer><Profile><ProfileHeader><ProfileName>" + name +
         "</ProfileName><SecurityCode>" + code + "</SecurityCode></ProfileHeader>\n" + body + after +
         "</Profile></ProfileContainer>\n";
}

// The search resumes behind the inserted text. Turning LF into CR LF depends on this: the new text
// contains the old one, and resuming at the same place would find it again without end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// std::toupper is undefined for negative values other than EOF, which a plain char may hold, hence
// the cast.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(SecurityCode, AcceptsTheBodyDigestAndRefusesEveryChangeOfTheBody) {
  struct Case {
    const char* what;
    std::string file;
    bool expected;
  };
  const std::string crlfBody = Replace(kBodyLf, "\n", "\r\n");
  const std::vector<Case> cases = {
      {"lower-case code", Document(kDigestLf), true},
      {"upper-case code", Document(Upper(kDigestLf)), true},
      {"with a byte-order mark", "\xEF\xBB\xBF" + Document(kDigestLf), true},
      {"header field changed", Document(kDigestLf, kBodyLf, "B"), true},
      {"one label character changed", Document(kDigestLf, Replace(kBodyLf, "Ger", "Gor")), false},
      {"a blank added", Document(kDigestLf, Replace(kBodyLf, "<x>", "<x> ")), false},
      {"CR LF body with the LF code", Document(kDigestLf, crlfBody), false},
      {"CR LF body with its own code", Document(kDigestCrLf, crlfBody), true},
      {"a second closing text in a comment after the body",
       Document(kDigestLf, kBodyLf, "A", "<!-- </ProfileBody> changed -->"), true},
      {"a further character after the code", Document(std::string(kDigestLf) + " "), false},
      {"code of an empty input", Document(kDigestEmpty), false},
      // A character beyond the basic plane enters the digest as its two surrogate code units.
      {"surrogate pair in the body",
       Document("55d1cbc7405bdee16c992900e8b886a9ac86ff4e668b2291c6b07a98cb30ee8e",
                "<ProfileBody><x>\xF0\x9F\x98\x80</x></ProfileBody>"),
       true},
      {"no body: the empty digest", Document(kDigestEmpty, "<Body/>"), true},
  };
  for (const auto& c : cases) {
    CEddFile reader;
    // The raw text goes in beside the parsed document because XML parsing turns CR LF into LF, so
    // the line-end cases could not be told apart from the tree.
    ASSERT_TRUE(vantra_test::Parse(reader, c.file)) << c.what;
    EXPECT_EQ(reader.CheckProfileSecurityCode(vantra_test::FileText(c.file)), c.expected) << c.what;
  }
}

TEST(SecurityCode, FailsWithoutHeaderOrCodeAndLeavesTheCursorOnTheRoot) {
  const std::vector<std::string> files = {
      "<ProfileContainer><Profile>" + std::string(kBodyLf) + "</Profile></ProfileContainer>",
      "<ProfileContainer><Profile><ProfileHeader/>" + std::string(kBodyLf) + "</Profile></ProfileContainer>",
  };
  for (const auto& file : files) {
    CEddFile reader;
    ASSERT_TRUE(vantra_test::Parse(reader, file));
    // The cursor is moved off the root first; otherwise the name check below would hold even if
    // the call never moved it back.
    reader.GotoChild(u"Profile");
    EXPECT_FALSE(reader.CheckProfileSecurityCode(vantra_test::FileText(file))) << file;
    EXPECT_EQ(reader.GetDocument()->GetElementName(), u"ProfileContainer");
  }
}

// The cut is a plain text search that knows nothing of XML comments. Both tags belong to the
// result, text before the opening tag does not. A missing closing tag, or one standing only before
// the opening tag, gives an empty string.
TEST(SecurityCode, BodyTextIsCutAtTheFirstClosingText) {
  EXPECT_EQ(CEddFile::ExtractProfileBodyText(u"x<ProfileBody>a<!--</ProfileBody>-->b</ProfileBody>"),
            u"<ProfileBody>a<!--</ProfileBody>");
  EXPECT_EQ(CEddFile::ExtractProfileBodyText(u"<ProfileBody>a"), u"");
  EXPECT_EQ(CEddFile::ExtractProfileBodyText(u"</ProfileBody><ProfileBody>"), u"");
}

TEST(SecurityCode, TheReferenceDescriptionPasses) {
  const std::string file = vantra_test::ReadFile(VANTRA_DESCRIPTION);
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Parse(reader, file));
  EXPECT_TRUE(reader.CheckProfileSecurityCode(vantra_test::FileText(file)));
  // The replacement has the same length and changes only the case of one letter, which has to be
  // enough for the refusal. The word must occur within the body of the reference file.
  const std::string edited = Replace(file, "Controlword", "ControlWord");
  CEddFile second;
  ASSERT_TRUE(vantra_test::Parse(second, edited));
  EXPECT_FALSE(second.CheckProfileSecurityCode(vantra_test::FileText(edited)));
}

}  // namespace
