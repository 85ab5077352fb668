/*
 * Checks the UTF-8 XML document class and the reader built on top of it, from parsing through
 * cursor steps to printing. The document keeps a current node: steps such as GotoChild move it,
 * and reads of text, names and attributes answer for wherever it stands, so the order of calls
 * matters. Names and texts are stored as UTF-8 but asked for and returned as UTF-16. CXmlReader
 * adds typed reads and writes of child elements around the same cursor. Further tests feed
 * malformed, truncated and very deep documents, which must be refused without a crash.
 */
#include "common/XmlParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "common/XmlReader.h"

namespace {

using W = CStdStr<WCHAR>;

// Records the tag text current at every OnNode call.
class RecordingParser : public XML_PARSER {
 public:
  std::vector<W> visited;
  // Runs during ParseText, with the cursor already on the visited node. GetTagText therefore needs
  // no argument, and the list shows the order of the walk.
  void OnNode() override { visited.push_back(GetTagText()); }
};

TEST(XmlParser, ParseVisitsEveryNodeDepthFirst) {
  auto parser = std::make_unique<RecordingParser>();
  ASSERT_TRUE(parser->ParseText("<a><b/><c/><b/></a>"));
  EXPECT_EQ(parser->visited, (std::vector<W>{u"<a>", u"<b>", u"<c>", u"<b>"}));
  // After the walk the cursor is back on the root element. IsElementName compares the bracketed
  // form, so the bare name does not match.
  EXPECT_TRUE(parser->IsElementName(u"<a>"));
  EXPECT_FALSE(parser->IsElementName(u"a"));
  parser->visited.clear();
  ASSERT_TRUE(parser->ParseText("<?xml version=\"1.0\"?><r x=\"1\"><d>t\xC3\xA4</d></r>"));
  EXPECT_EQ(parser->visited, (std::vector<W>{u"<>", u"<r>", u"<d>", u"<>"}));  // declaration and data nodes too
  // The declaration is a top-level node as well, visited first above; this step goes past it to r,
  // where the search for d has to start.
  ASSERT_NE(parser->GotoRootElement(), nullptr);
  ASSERT_TRUE(parser->GotoChild(u"d"));
  EXPECT_EQ(parser->GetElementText(), u"t\u00E4");
}

// Element and attribute names are found by their decoded form, whatever their length and bytes: the same
// table of wanted names against a document whose names are of every kind next to each other.
TEST(XmlParser, NamesAreFoundByTheirDecodedFormAmongNamesOfEveryLength) {
  // Children (and attributes of <r>): "ab", "abc", "a\u00E9" (3 bytes), "\u00E9" (2 bytes), "abcd", "ab", and a
  // name of 70 ASCII characters.
  const std::string longName(70, 'n');
  const std::string text = "<r ab=\"1\" abc=\"2\" a\xC3\xA9=\"3\" \xC3\xA9=\"4\" abcd=\"5\" " + longName +
                           "=\"6\"><ab>1</ab><abc>2</abc><a\xC3\xA9>3</a\xC3\xA9><\xC3\xA9>4</\xC3\xA9><abcd>5</abcd>"
                           "<ab>7</ab><" +
                           longName + ">6</" + longName + "></r>";
  const W wideLong(longName.begin(), longName.end());
  struct Case {
    W wanted;
    const char16_t* firstText;   // the first child's text, null when none is found
    const char16_t* secondText;  // the next sibling of that name, null when none
    const char16_t* attribute;   // the attribute's value, null when none
  };
  const Case cases[] = {
      {u"ab", u"1", u"7", u"1"},
      {u"abc", u"2", nullptr, u"2"},
      {u"abcd", u"5", nullptr, u"5"},
      {u"a\u00E9", u"3", nullptr, u"3"},  // two units stored in three bytes
      {u"\u00E9", u"4", nullptr, u"4"},   // one unit in two bytes
      {u"a", nullptr, nullptr, nullptr},
      {u"aC", nullptr, nullptr, nullptr},             // as many units as "a\u00E9" has bytes minus one
      {u"a\u00C3\u00A9", nullptr, nullptr, nullptr},  // the bytes of "a\u00E9" read one unit each
      {u"abce", nullptr, nullptr, nullptr},
      {u"", nullptr, nullptr, nullptr},
      {wideLong, u"6", nullptr, u"6"},
      {wideLong.substr(1), nullptr, nullptr, nullptr},
  };
  XML_PARSER parser;
  ASSERT_TRUE(parser.ParseText(CStdStr<char>(text)));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wanted.begin(), c.wanted.end()));
    // The previous case may have left the cursor on a child, so each case starts again from the
    // root; attributes and children are both looked up from the current node.
    XML_PARSER::Node* root = parser.GotoRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(parser.FindAttribute(c.wanted), c.attribute != nullptr);
    if (c.attribute != nullptr) {
      EXPECT_EQ(parser.GetAttributeValue(), c.attribute);
    }
    ASSERT_EQ(parser.GotoChild(c.wanted), c.firstText != nullptr);
    if (c.firstText == nullptr) continue;
    EXPECT_EQ(parser.GetElementText(), c.firstText);
    // The search goes on from the child found above, so reading its text must not have moved the
    // cursor. For "ab" it passes over four children with other names and stops at the one holding
    // 7.
    ASSERT_EQ(parser.GotoNextSibling(c.wanted), c.secondText != nullptr);
    if (c.secondText != nullptr) {
      EXPECT_EQ(parser.GetElementText(), c.secondText);
    }
  }
}

TEST(XmlParser, SyntaxErrorsAndTruncatedTextsFailCleanly) {
  auto parser = std::make_unique<XML_PARSER>();
  EXPECT_FALSE(parser->ParseText("<a><b></a>"));
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c --><!DOCTYPE x><r a=\"1&amp;2\"><![CDATA[z]]>"
      "<e>&lt;&#x41;&#66;</e><?pi x?></r>";
  // The whole document has to parse first; otherwise the failures on its prefixes would say
  // nothing about truncation.
  ASSERT_TRUE(parser->ParseText(CStdStr<char>(document)));
  for (std::size_t length = 0; length < document.size(); ++length) {
    parser->ParseText(CStdStr<char>(document.substr(0, length)));  // must fail or succeed, never crash
  }
  // Here just the final ">" is missing. The loop above accepts either result, so this is the one
  // cut whose refusal is required.
  EXPECT_FALSE(parser->ParseText(CStdStr<char>(document.substr(0, document.size() - 1))));
  ASSERT_TRUE(parser->ParseText("<ok/>"));  // the next successful parse replaces everything
  EXPECT_EQ(parser->GetElementName(), u"ok");
}

// A character reference names a character XML allows, in element texts and attribute values of both
// readings; any other (the zero above all, which would end the text for every later reader) refuses the
// document as a syntax error does.
TEST(XmlParser, ReferencesToCharactersXmlDoesNotAllowAreRefused) {
  const struct {
    const char* reference;
    bool allowed;
    // Null in the refused rows and read only when allowed is true, since a std::u16string is built
    // from it.
    const char16_t* text;
  } rows[] = {
      {"&#0;", false, nullptr},
      {"&#x0;", false, nullptr},
      {"&#;", false, nullptr},
      {"&#x;", false, nullptr},
      {"&#1;", false, nullptr},
      {"&#x1F;", false, nullptr},
      {"&#xD800;", false, nullptr},
      {"&#xDFFF;", false, nullptr},
      {"&#xFFFE;", false, nullptr},
      {"&#xFFFF;", false, nullptr},
      {"&#x110000;", false, nullptr},
      {"&#9;", true, u"\t"},
      {"&#10;", true, u"\n"},
      {"&#xD;", true, u"\r"},
      {"&#x20;", true, u" "},
      {"&#xD7FF;", true, u"\xD7FF"},
      {"&#xE000;", true, u"\xE000"},
      {"&#xFFFD;", true, u"\xFFFD"},
      {"&#x10000;", true, u"\U00010000"},
      {"&#x10FFFF;", true, u"\U0010FFFF"},
  };
  auto parser = std::make_unique<XML_PARSER>();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reference);
    // The letters on both sides show that the text continues past the reference: a tab must give
    // "a", tab, "b". A character above U+FFFF comes back as two UTF-16 units, so &#x10000; gives
    // four units in total.
    const std::string inText = std::string("<r>a") + row.reference + "b</r>";
    const std::string inAttribute = std::string("<r v=\"a") + row.reference + "b\"/>";
    EXPECT_EQ(parser->ParseText(CStdStr<char>(inText)), row.allowed);
    if (row.allowed) {
      EXPECT_EQ(parser->GetElementText(), u"a" + std::u16string(row.text) + u"b");
    }
    // In an attribute a tab or line break written as a reference keeps its value, although the
    // same character typed literally would be normalized to a space under the XML rules.
    EXPECT_EQ(parser->ParseText(CStdStr<char>(inAttribute)), row.allowed);
    if (row.allowed) {
      ASSERT_TRUE(parser->FindAttribute(u"v"));
      EXPECT_EQ(parser->GetAttributeValue(), u"a" + std::u16string(row.text) + u"b");
    }
    // The second reading is compared by its verdict alone, and must agree with ParseText on the
    // same element text.
    EXPECT_EQ(parser->ParseString(inText), row.allowed);
  }
}

// Documents come from other programs: one nested deeper than any real document is refused before the
// reader's recursion could exhaust the stack; comments, sections and quoted ">" do not count as levels.
TEST(XmlParser, NestingBeyondTheLimitIsRefused) {
  const auto nested = [](int depth, const std::string& inner) {
    std::string text;
    // The quoted "/>" would look like the end of an empty element to a scan that ignores quotes,
    // and the level would then not be counted.
    for (int i = 0; i < depth; ++i) text += "<a x=\"/>\">";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  auto parser = std::make_unique<XML_PARSER>();
  EXPECT_FALSE(parser->ParseText(CStdStr<char>(nested(200000, ""))));
  // The limit lies at 1000 nested open elements. The tags named inside the comment, the section
  // and the instruction add no level, and the empty element at the innermost level is still
  // accepted, while 1001 open elements are refused below.
  EXPECT_TRUE(parser->ParseText(CStdStr<char>(nested(1000, "<!-- <b> --><![CDATA[<c>]]><?p <d>?><e/>"))));
  EXPECT_FALSE(parser->ParseText(CStdStr<char>(nested(1001, ""))));
  ASSERT_TRUE(parser->ParseText("<ok/>"));
  EXPECT_EQ(parser->GetElementName(), u"ok");
}

// The guard counts levels as the reader opens them, whatever precedes or surrounds the elements: a
// bracketed DOCTYPE part, comments, character data and instructions holding "<" or ">", quoted ">" in
// attributes and declarations. A hostile document deeper than the limit is refused without a crash; a
// real one at the limit with the same constructs is read.
TEST(XmlParser, NestingGuardSeesWhatTheReaderSees) {
  const auto repeated = [](const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
  };
  const struct {
    std::string prefix;  // before the nested elements
    std::string open;    // one level
    std::string close;
  } cases[] = {
      {"<!DOCTYPE [><!--]>", "<a>", "</a>"},
      {"<!DOCTYPE r [<!ENTITY e \"<b>\"><![ [ ] ]>]>", "<a>", "</a>"},
      {"<?xml version=\"?>\" encoding='>'?><!DOCTYPE\tr[[]]>", "<a>", "</a>"},
      {"<!-- <!-- > --><?pi <!-- > ?><!x <y>", "<a x=\">\" y='<!--'>", "</a >"},
      {"", "<a><![CDATA[<!-- ]]>", "</a>"},
      {"", "<a><?p <!-- --> ?>", "</a>"},
      {"", "<a>&lt;data > <!-- --> ", "</a>"},
      {"\xEF\xBB\xBF<!DOCTYPE [<!--]>", "<a\n>", "</a\t>"},
  };
  auto parser = std::make_unique<XML_PARSER>();
  CXmlReader reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + c.open);
    // Text without closing tags would be refused as malformed anyway; what matters here is that
    // 80000 open levels are turned down before they can exhaust the stack. The balanced variant
    // after it can fail only because of its depth.
    EXPECT_FALSE(parser->ParseText(CStdStr<char>(c.prefix + repeated(c.open, 80000))));
    EXPECT_FALSE(parser->ParseText(CStdStr<char>(c.prefix + repeated(c.open, 80000) + repeated(c.close, 80000))));
    EXPECT_FALSE(parser->ParseText(CStdStr<char>(c.prefix + repeated(c.open, 1001) + repeated(c.close, 1001))));
    // One level less than the line above is accepted, which shows that the prefix and the
    // constructs in each level are readable and that depth alone caused the refusals.
    EXPECT_TRUE(parser->ParseText(CStdStr<char>(c.prefix + repeated(c.open, 1000) + repeated(c.close, 1000))));
    std::istringstream stream(c.prefix + repeated(c.open, 80000));
    EXPECT_FALSE(reader.LoadStream(&stream));
  }
}

TEST(XmlParser, BuildAndPrint) {
  auto parser = std::make_unique<XML_PARSER>();
  // Adding an element also moves the cursor onto it, so the attributes set below belong to Root
  // without a further step.
  ASSERT_TRUE(parser->AddChildElement(u"Root"));
  W text;
  ASSERT_TRUE(parser->GetXmlText(text));
  EXPECT_EQ(text, u"<Root/>\n\n");  // the printer ends the document with an empty line
  parser->SetAttribute(u"a", u"1");
  // Setting an existing name replaces the value and keeps its place, so the printed element has a
  // single a with the value 2, ahead of b.
  parser->SetAttribute(u"a", u"2");
  parser->SetAttribute(u"b", u"<&>");
  parser->AddChildElement(u"Child");
  parser->SetText(u"x\u00E4");
  parser->SetText(u"");  // keeps the text
  parser->GotoParent();
  // Inserts in front of the existing children, where AddChildElement appends, and moves the cursor
  // to the new element too.
  parser->InsertChildElement(u"First");
  ASSERT_TRUE(parser->GetXmlText(text));
  EXPECT_EQ(text, u"<Root a=\"2\" b=\"&lt;&amp;&gt;\">\n\t<First/>\n\t<Child>x\u00E4</Child>\n</Root>\n\n");
  EXPECT_TRUE(parser->FindAttribute(u"b") == false);  // First has no attributes
  parser->GotoParent();
  ASSERT_TRUE(parser->FindAttribute(u"b"));
  EXPECT_EQ(parser->GetAttributeValue(), u"<&>");
  EXPECT_FALSE(parser->FindAttribute(u"B"));
  // A failed search drops the earlier selection: the value is empty and not the one of b that was
  // read just before.
  EXPECT_EQ(parser->GetAttributeValue(), u"");
}

TEST(XmlParser, PathsCopiesAndImports) {
  auto source = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(source->ParseText("<a><b n=\"1\"><x>1</x></b><c/><b n=\"2\"/></a>"));
  // The index counts from zero among the nodes matching the path, so 1 is the b with n="2"; the c
  // between them is not counted.
  XML_PARSER::Node* second = source->FindNodeAtPath(u"/a/b", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(source->FindNodeAtPath(u"a//b/", 0), source->FindNodeAtPath(u"/a/b", 0));
  EXPECT_EQ(source->FindNodeAtPath(u"/a/b", 2), nullptr);
  // The bare slash names no node in a search, yet AppendNodeAtPath below takes it as the document
  // itself.
  EXPECT_EQ(source->FindNodeAtPath(u"/", 0), nullptr);
  EXPECT_EQ(source->FindNodeAtPath(u"/a/z", 0), nullptr);

  auto target = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(target->ParseText("<t/>"));
  ASSERT_TRUE(target->ImportNode(*source, u"/a/b", 0, u"/t"));
  EXPECT_FALSE(target->ImportNode(*source, u"/a/q", 0, u"/t"));
  source.reset();  // the copy owns its texts
  W text;
  ASSERT_TRUE(target->GetXmlText(text));
  EXPECT_EQ(text, u"<t>\n\t<b n=\"1\">\n\t\t<x>1</x>\n\t</b>\n</t>\n\n");

  XML_PARSER::Node* top = target->FindNodeAtPath(u"/t/b", 0);
  // Removing only unlinks the node. The pointer taken beforehand stays usable and the children
  // stay attached, which is how /b/x is found after the node is linked again at the top. The
  // failed append in between leaves the node usable as well.
  ASSERT_TRUE(target->RemoveNodeAtPath(u"/t/b"));
  EXPECT_FALSE(target->AppendNodeAtPath(top, u"/missing"));
  ASSERT_TRUE(target->AppendNodeAtPath(top, u"/"));
  EXPECT_FALSE(target->AppendNodeAtPath(top, u"/t"));  // already linked
  EXPECT_FALSE(target->AppendNodeAtPath(nullptr, u"/"));
  EXPECT_NE(target->FindNodeAtPath(u"/b/x", 0), nullptr);
  EXPECT_FALSE(target->RemoveNodeAtPath(u"/nothing"));
}

TEST(XmlReader, NumbersAndTextsRoundTrip) {
  CXmlReader reader;
  ASSERT_TRUE(reader.AddDeclaration());
  ASSERT_TRUE(reader.AddElement(u"Config"));
  EXPECT_TRUE(reader.AddElementWithNumber(u"Hex", 255, true));
  EXPECT_TRUE(reader.AddElementWithNumber(u"Dec", 255));
  EXPECT_TRUE(reader.AddElementWithInt(u"Neg", -1, true));
  EXPECT_TRUE(reader.AddElementWithInt(u"Int", -7));
  EXPECT_TRUE(reader.AddElementWithReal(u"Real", 1.5f));
  EXPECT_TRUE(reader.AddElementWithText(u"Text", u"\u00E4"));
  // The typed adders leave the cursor on Config, unlike AddElement, so this attribute lands there
  // and not on Text. Its value reads back as 1 * 16 + 15 = 31.
  EXPECT_TRUE(reader.SetAttribute(u"n", u"#x1F"));
  W text;
  EXPECT_TRUE(reader.ReadElementText(u"Hex", 0, text));
  EXPECT_EQ(text, u"0x000000FF");
  EXPECT_TRUE(reader.ReadElementText(u"Real", 0, text));
  EXPECT_EQ(text, u"1.500000");
  std::uint32_t value = 0;
  EXPECT_TRUE(reader.ReadElementValue(u"Neg", 0, value));
  // The value is returned as 32 unsigned bits: -1 arrives as 0xFFFFFFFF, and a caller who wants
  // the sign casts it, as is done for Int below.
  EXPECT_EQ(value, 0xFFFFFFFFu);
  EXPECT_TRUE(reader.ReadElementValue(u"Int", 0, value));
  EXPECT_EQ(static_cast<std::int32_t>(value), -7);
  float real = 0;
  EXPECT_TRUE(reader.ReadElementReal(u"Real", 0, real));
  EXPECT_EQ(real, 1.5f);
  std::int64_t number = 0;
  EXPECT_TRUE(reader.ReadAttributeNumber(u"n", number));
  EXPECT_EQ(number, 31);
  EXPECT_FALSE(reader.ReadElementText(u"Missing", 0, text));

  CXmlDocumentFile file;
  file.m_pDocument = reader.GetDocument();
  // The reader and the file point at the same document here, and this flag marks the file's
  // pointer as borrowed.
  file.m_bBorrowed = true;
  std::ostringstream out;
  file.m_pOutput = &out;
  ASSERT_TRUE(file.WriteXmlDocumentToStream());
  // Searching backwards from position 0 can match only at the start, so this tests a prefix:
  // nothing may come before the declaration.
  EXPECT_EQ(out.str().rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
  EXPECT_NE(out.str().find("<Text>\xC3\xA4</Text>"), std::string::npos);

  CXmlReader again;
  std::istringstream in(out.str());
  ASSERT_TRUE(again.LoadStream(&in));
  again.GetDocument()->GotoRootElement();
  EXPECT_TRUE(again.ReadElementValue(u"Dec", 0, value));
  EXPECT_EQ(value, 255u);
  std::istringstream empty;
  EXPECT_FALSE(again.LoadStream(&empty));
  EXPECT_FALSE(again.LoadStream(nullptr));
}

TEST(XmlReader, NumberRule) {
  struct Case {
    const char16_t* text;
    std::int64_t value;
  };
  // A prefix of 0x or #x in either case selects hexadecimal. Otherwise the leading decimal digits
  // count: "  -12x" skips the blanks and stops at x, "abc" has no digits and gives 0, and a number
  // too large for 64 bits stays at the maximum.
  for (const Case& c :
       {Case{u"0x000000FF", 255}, Case{u"#xFF", 255}, Case{u"255", 255}, Case{u"0XfF", 255}, Case{u"abc", 0},
        Case{u"  -12x", -12}, Case{u"4294967295", 4294967295}, Case{u"99999999999999999999999", INT64_MAX}}) {
    EXPECT_EQ(korvel::common::ParseXmlNumber(c.text), c.value);
  }
  auto* document = new XML_PARSER;
  CXmlReader reader(document, false);
  ASSERT_TRUE(document->ParseText("<r a=\"99999999999\" b=\"-99999999999\"><v>abc</v></r>"));
  std::uint32_t value = 9;
  EXPECT_TRUE(reader.ReadElementValue(u"v", 0, value));
  // True means that the element was found, not that it held a number; the starting 9 shows that
  // the 0 was really stored.
  EXPECT_EQ(value, 0u);
  std::int64_t number = 0;
  EXPECT_TRUE(reader.ReadAttributeNumber(u"a", number));
  // Attributes are limited to the 32-bit range although the result is 64 bits wide: 99999999999
  // becomes 2147483647, and its negative becomes -2147483648.
  EXPECT_EQ(number, INT32_MAX);
  EXPECT_TRUE(reader.ReadAttributeNumber(u"b", number));
  EXPECT_EQ(number, INT32_MIN);
}

// The readers of long lists take numbers straight from the document's UTF-8 bytes: every text reads as
// its decoded form does, characters beyond ASCII included.
TEST(XmlReader, NumberRuleOnUtf8TextsAnswersAsOnTheirDecodedForm) {
  // The digits after the multibyte characters are written as escapes, because a plain digit would
  // be taken as part of the hexadecimal escape before it.
  const char* const texts[] = {"",
                               "0",
                               "#",
                               "0x",
                               "#x",
                               "#x1#2",
                               "#X1f",
                               "0x#1",
                               "  -0x10",
                               " +7",
                               "\t\n5",
                               "12\xC3\xA9\x33",
                               "\xC3\xA9\x31\x32",
                               "0x1\xE2\x82\xAC\x32",
                               "-",
                               "9223372036854775807",
                               "9223372036854775808",
                               "-9223372036854775809",
                               "0x8000000000000000",
                               "#x##",
                               "1#2",
                               "0009",
                               "0b1"};
  for (const char* text : texts) {
    const std::string utf8(text);
    // The decoded text serves as the reference, so this proves agreement of the two overloads and
    // not particular values; those are fixed in the test above.
    EXPECT_EQ(korvel::common::ParseXmlNumber(std::string_view(utf8)),
              korvel::common::ParseXmlNumber(Utf8ToWide(CStdStr<char>(utf8))))
        << utf8;
  }
}

TEST(XmlReader, CursorMoves) {
  CXmlReader reader;
  ASSERT_TRUE(reader.GetDocument()->ParseText("<r><x>1</x><y/><x>2</x></r>"));
  reader.GetDocument()->GotoRootElement();
  EXPECT_EQ(reader.CountChildElements(), 3);
  EXPECT_EQ(reader.CountChildren(u"x"), 2);
  EXPECT_EQ(reader.CountChildren(u"z"), 0);
  W name;
  // Here the index counts children of any name, so 1 is y. HasChild and GotoChild count only
  // children with the given name, so 1 means the second x.
  EXPECT_TRUE(reader.GetChildNameAt(1, name));
  EXPECT_EQ(name, u"y");
  EXPECT_FALSE(reader.GetChildNameAt(3, name));
  EXPECT_TRUE(reader.HasChild(u"x", 1));
  EXPECT_FALSE(reader.HasChild(u"x", 2));
  EXPECT_FALSE(reader.GotoChild(u"x", 2));
  // The failed GotoChild must not have moved the cursor, or the next step would search from the
  // wrong element.
  EXPECT_TRUE(reader.GetDocument()->IsElementName(u"<r>"));
  ASSERT_TRUE(reader.GotoChild(u"x", 1));
  W text;
  EXPECT_TRUE(reader.GetCurrentText(text));
  EXPECT_EQ(text, u"2");
  EXPECT_TRUE(reader.LeaveElement());
  // The result is true even though there is nowhere to go, so it cannot tell a caller that the top
  // has been reached.
  EXPECT_TRUE(reader.LeaveElement());  // a top-level element stays current
  EXPECT_TRUE(reader.GetDocument()->IsElementName(u"<r>"));
  ASSERT_TRUE(reader.AddDeclaration());  // removes what was there
  EXPECT_EQ(reader.GetDocument()->FindNodeAtPath(u"/r", 0), nullptr);
}

TEST(XmlReader, BooleansAndWideNumbersOfTheFrame) {
  CXmlReader reader;
  ASSERT_TRUE(reader.AddElement(u"r"));
  struct Number {
    std::int64_t value;
    bool hex;
    const char16_t* text;
  };
  // Both forms keep only the low 32 bits. Decimal shows them as a signed number, so 3000000000
  // becomes 3000000000 - 4294967296 = -1294967296; hexadecimal pads them with zeros to 16 digits,
  // even for -1.
  const Number numbers[] = {{-5, false, u"-5"},
                            {(std::int64_t{1} << 32) + 5, false, u"5"},
                            {4294967295, false, u"-1"},
                            {4294967296, false, u"0"},
                            {3000000000, false, u"-1294967296"},
                            {255, true, u"0x00000000000000FF"},
                            {-1, true, u"0x00000000FFFFFFFF"}};
  for (const Number& n : numbers) {
    ASSERT_TRUE(reader.WriteNumber64(u"n", n.value, n.hex));
    W text;
    // Each pass appends one more n to the same parent, so the element just written is the last, at
    // count minus one.
    ASSERT_TRUE(reader.ReadElementText(u"n", reader.CountChildren(u"n") - 1, text));
    EXPECT_EQ(text, n.text) << n.value;
  }

  ASSERT_TRUE(reader.WriteBool(u"b", true));
  ASSERT_TRUE(reader.WriteBool(u"b", false));
  bool value = false;
  EXPECT_TRUE(reader.ReadBool(u"b", 0, value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(reader.ReadBool(u"b", 1, value));
  EXPECT_FALSE(value);

  struct Text {
    const char16_t* text;
    bool read;
    bool value;
  };
  // Letter case is ignored, but the whole text has to match: blanks around the word and other
  // spellings such as 1 or yes are not accepted.
  const Text texts[] = {{u"TRUE", true, true},    {u"False", true, false}, {u"tRuE", true, true},
                        {u"1", false, false},     {u"yes", false, false},  {u" true", false, false},
                        {u"true ", false, false}, {u"", false, false}};
  for (const Text& t : texts) {
    ASSERT_TRUE(reader.AddElementWithText(u"t", t.text));
    const int index = reader.CountChildren(u"t") - 1;
    // Tries both starting values, because a failed read that stored false would go unnoticed if
    // the variable already held false.
    for (const bool before : {false, true}) {
      bool read = before;
      EXPECT_EQ(reader.ReadBool(u"t", index, read), t.read) << WideToUtf8(W(t.text));
      EXPECT_EQ(read, t.read ? t.value : before) << WideToUtf8(W(t.text));  // untouched on failure
    }
  }
  // A missing element fails and leaves the cursor where it was.
  const XML_PARSER::Node* current = reader.GetDocument()->GetCurrentNode();
  EXPECT_FALSE(reader.ReadBool(u"missing", 0, value));
  EXPECT_FALSE(reader.ReadBool(u"b", 2, value));
  EXPECT_EQ(reader.GetDocument()->GetCurrentNode(), current);
}

TEST(XmlReader, HandlesWithoutADocumentAnswerFalse) {
  CXmlReader reader(nullptr, true);
  W text(u"kept");
  EXPECT_FALSE(reader.GotoChild(u"a"));
  EXPECT_FALSE(reader.AddElement(u"a"));
  EXPECT_TRUE(reader.LeaveElement());
  // Without a document some calls still answer true. This one leaves the text as it was, so a
  // caller relying on the result alone would go on with its old content.
  EXPECT_TRUE(reader.GetCurrentText(text));
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(reader.CountChildElements(), 0);
  CXmlDocumentFile file;
  EXPECT_FALSE(file.WriteXmlDocumentToStream());
  EXPECT_FALSE(file.ClearDocument());
  EXPECT_FALSE(file.RemoveNodeAtPath(u"/a"));
}

}  // namespace
