// Device documents: loaded with declaration, comments, CDATA and entities, walked by paths and names, read
// as typed values and written back byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/XmlReader.h"

namespace {

const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- parameter set -->\n"
    "<A version=\"2\">\n"
    "\t<B id=\"FF\" hex=\"0xFF\" on=\"True\" off=\"yes\" empty=\"\" small=\"-5\">1</B>\n"
    "\t<B>  12  </B>\n"
    "\t<C><![CDATA[hidden]]>x &lt;&amp;&gt; &#65;</C>\n"
    "\t<List><E/><E><S/><S/></E><E/></List>\n"
    "</A>\n";

// Records every node the load hands to the document class.
class CRecordingDocument : public XML_PARSER {
 public:
  void OnNodeParsed() override { m_sNames += GetElementName() + u","; }
  CStdStr<WCHAR> m_sNames;
};

TEST(XmlDocument, LoadsAndWalks) {
  auto* document = new CRecordingDocument;
  CXmlReader reader;
  reader.AttachParser(document);  // borrowed: deleted below
  ASSERT_TRUE(document->ParseBuffer(kDocument, static_cast<int>(sizeof kDocument)));
  EXPECT_EQ(document->m_sNames, u",,A,B,B,C,List,E,E,S,S,E,");  // declaration and comment have no name
  EXPECT_EQ(document->GetCurrentNode()->type(), rapidxml::node_declaration);

  reader.GotoRootElement();
  EXPECT_EQ(document->GetElementTag(), u"<A>");
  EXPECT_TRUE(document->IsElementName(u"<A>"));
  CStdStr<WCHAR> text;
  ASSERT_TRUE(reader.ReadElementText(u"B", 1, text));
  EXPECT_EQ(text, u"  12  ");
  std::int32_t number = 0;
  ASSERT_TRUE(reader.ReadElementInt32(u"B", 1, number));
  EXPECT_EQ(number, 12);
  ASSERT_TRUE(reader.ReadElementText(u"C", 0, text));
  EXPECT_EQ(text, u"x <&> A");  // CDATA contributes nothing
  EXPECT_FALSE(reader.ReadElementText(u"B", 2, text));

  ASSERT_TRUE(reader.GotoChild(u"B", 0));
  struct Case {
    const char16_t* name;
    std::int8_t int8;
    std::uint8_t hex8;
  };
  for (const Case& c : {Case{u"id", 0, 255}, Case{u"hex", -1, 255}, Case{u"small", -5, 0xFB}}) {
    std::int8_t int8 = 99;
    std::uint8_t hex8 = 0;
    EXPECT_TRUE(reader.ReadAttributeInt8(c.name, int8));
    EXPECT_TRUE(reader.ReadAttributeHex8(c.name, hex8));
    EXPECT_EQ(int8, c.int8);
    EXPECT_EQ(hex8, c.hex8);
  }
  bool flag = false;
  EXPECT_TRUE(reader.ReadAttributeBool(u"on", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(reader.ReadAttributeBool(u"off", flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(reader.ReadAttributeBool(u"empty", flag));
  std::int16_t untouched = 7;
  EXPECT_FALSE(reader.ReadAttributeInt16(u"missing", untouched));
  EXPECT_EQ(untouched, 7);
  reader.GotoParent();

  ASSERT_TRUE(reader.GotoChild(u"List", 0));
  EXPECT_EQ(reader.CountChildEntries(u"E", u"S"), 4);
  EXPECT_EQ(reader.CountNestedChildren(u"E", u"S"), 4);
  EXPECT_EQ(document->GetElementName(), u"List");

  EXPECT_TRUE(document->SelectPath(u"//A/B", 1));
  EXPECT_EQ(document->GetText(), u"  12  ");
  EXPECT_TRUE(document->SelectPath(u"A/List/E", 2));
  EXPECT_FALSE(document->SelectPath(u"//B", 0));  // the root element is not B
  EXPECT_EQ(document->GetElementName(), u"E");
  delete document;
}

TEST(XmlDocument, WritesBackByteForByte) {
  CXmlReader reader;
  std::istringstream unused;
  ASSERT_TRUE(reader.LoadFromMemory(kDocument, static_cast<int>(sizeof kDocument)));
  CXmlDocumentWriter writer;
  ASSERT_TRUE(writer.AttachParser(reader.GetDocument()));
  std::ostringstream out;
  writer.SetOutputStream(&out);
  ASSERT_TRUE(writer.WriteToStream());
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<!-- parameter set -->\n"
            "<A version=\"2\">\n"
            "\t<B id=\"FF\" hex=\"0xFF\" on=\"True\" off=\"yes\" empty=\"\" small=\"-5\">1</B>\n"
            "\t<B>  12  </B>\n"
            "\t<C>x &lt;&amp;&gt; A</C>\n"
            "\t<List>\n\t\t<E/>\n\t\t<E>\n\t\t\t<S/>\n\t\t\t<S/>\n\t\t</E>\n\t\t<E/>\n\t</List>\n"
            "</A>\n\n");
}

TEST(XmlDocument, BuildsDocuments) {
  CXmlDocumentWriter writer;
  std::ostringstream out;
  writer.SetOutputStream(&out);
  ASSERT_TRUE(writer.AddElement(u"Old"));
  ASSERT_TRUE(writer.AddDeclaration());  // leaves only the declaration
  ASSERT_TRUE(writer.AddElement(u"Config"));
  ASSERT_TRUE(writer.SetAttributeBool(u"enabled", true));
  ASSERT_TRUE(writer.SetAttributeNumber8(u"n8", 255, true));
  ASSERT_TRUE(writer.SetAttributeSigned32(u"s32", -2, false));
  ASSERT_TRUE(writer.AddElementWithNumber(u"Hex", 26, true));
  ASSERT_TRUE(writer.AddElementWithSigned(u"Signed", -1, true));
  ASSERT_TRUE(writer.AddElementWithReal(u"Real", 1.5));
  ASSERT_TRUE(writer.AddElementWithText(u"Text", u"a<b"));
  ASSERT_TRUE(writer.SetElementText(u""));  // an empty text keeps nothing away
  ASSERT_TRUE(writer.LeaveElement());       // a top-level element stays current
  ASSERT_TRUE(writer.AddElementWithText(u"Last", u"\u00E4"));
  ASSERT_TRUE(writer.WriteToStream());
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Config enabled=\"TRUE\" n8=\"0x000000FF\" s32=\"-2\">\n"
            "\t<Hex>0x0000001A</Hex>\n\t<Signed>0xFFFFFFFF</Signed>\n\t<Real>1.500000</Real>\n"
            "\t<Text>a&lt;b</Text>\n\t<Last>\xC3\xA4</Last>\n"
            "</Config>\n\n");

  // Imported from another document, under the root and at the top level.
  CXmlReader source;
  ASSERT_TRUE(source.LoadFromMemory(kDocument, static_cast<int>(sizeof kDocument)));
  ASSERT_TRUE(writer.ImportNodeAtPath(source, u"//A/List", 0, u"//Config"));
  ASSERT_TRUE(writer.RemoveNodeAtPath(u"//Config/Hex"));
  EXPECT_FALSE(writer.ImportNodeAtPath(source, u"//A/Missing", 0, u"/"));
  EXPECT_TRUE(writer.GetParser()->SelectPath(u"//Config/List/E", 1));
  EXPECT_EQ(writer.GetParser()->GetElementName(), u"E");
  EXPECT_FALSE(writer.AttachParser(nullptr));
  EXPECT_FALSE(writer.WriteToStream());
}

TEST(XmlDocument, MalformedInputFailsCleanly) {
  const char* texts[] = {"",
                         "<",
                         "<A>",
                         "<A></B>",
                         "<A x=\"1></A>",
                         "<?xml version=\"1.0\"?><A><B></A>",
                         "<A><!-- unterminated </A>",
                         "\xEF\xBB\xBF<A/>"};
  for (const char* text : texts) {
    XML_PARSER* document = new XML_PARSER;
    const bool ok = document->ParseString(text);
    EXPECT_EQ(ok, std::string(text) == "\xEF\xBB\xBF<A/>") << text;  // the byte-order mark is skipped
    delete document;
  }
  XML_PARSER document;
  EXPECT_FALSE(document.ParseBuffer(nullptr, 5));
  EXPECT_FALSE(document.ParseBuffer("<A/>", 0));
}

TEST(XmlDocument, NumberTextsAndComparisons) {
  struct Case {
    const char16_t* text;
    std::int32_t value;
  };
  const Case cases[] = {{u"#X1A", 26},
                        {u"0X1A", 26},
                        {u"0x1A", 26},
                        {u"#x1a", 26},
                        {u"1A", 1},
                        {u"-5", -5},
                        {u"", 0},
                        {u" 7", 7},
                        {u"+8", 8},
                        {u"abc", 0},
                        {u"99999999999", INT32_MAX},
                        {u"-99999999999", INT32_MIN},
                        {u"0xFFFFFFFF", INT32_MAX}};
  for (const Case& c : cases) {
    std::int32_t value32 = -99;
    std::int64_t value64 = -99;
    EXPECT_TRUE(ParseInt32(c.text, value32));
    EXPECT_TRUE(ParseInt64(c.text, value64));
    EXPECT_EQ(value32, c.value) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(value64, c.value);
  }
  std::int8_t value8 = 0;
  ParseInt8(u"-5", value8);
  EXPECT_EQ(static_cast<std::uint8_t>(value8), 0xFB);

  bool flag = true;
  EXPECT_TRUE(ParseBool(u"TRUE", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(ParseBool(u"yes", flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(ParseBool(u"", flag));
  EXPECT_FALSE(flag);

  EXPECT_EQ(CompareNoCase(u"Version", u"vERSION"), 0);
  EXPECT_LT(CompareNoCase(u"abc", u"abd"), 0);
  EXPECT_GT(CompareNoCase(u"abcd", u"ABC"), 0);
  EXPECT_NE(CompareNoCase(u"\u00C4", u"\u00E4"), 0);  // only A-Z fold
  EXPECT_TRUE(WStringEquals(u"a", u"a"));
  EXPECT_FALSE(WStringEquals(u"a", u"A"));
}

}  // namespace
