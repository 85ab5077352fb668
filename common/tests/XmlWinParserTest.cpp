#include "common/XmlWinParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/archive/archive.h"
#include "testing/support/TempFolder.h"

namespace {

using W = CStdStr<WCHAR>;

// Records what the walk shows at every node.
class RecordingParser : public CXmlWinParser {
 public:
  struct Visit {
    W tag, path, value;
  };
  std::vector<Visit> visits;
  void OnNode() override { visits.push_back({GetTagText(), GetTagPath(), GetValue()}); }
};

std::string Bytes(const CMemFile& file) {
  const auto data = file.GetData();
  return std::string(data.begin(), data.end());
}

void Fill(CMemFile& file, const std::string& bytes) { file.Attach(std::vector<BYTE>(bytes.begin(), bytes.end())); }

TEST(XmlWinParser, WalkFillsTheNodeInformationInDocumentOrder) {
  RecordingParser parser;
  ASSERT_TRUE(parser.LoadXml(u"<a p=\"1\" q=\"2\"><b>x</b><![CDATA[<c>]]></a>"));
  ASSERT_EQ(parser.visits.size(), 4u);
  EXPECT_EQ(parser.visits[0].tag, u"<a>");
  EXPECT_EQ(parser.visits[0].path, u"<a>");
  EXPECT_EQ(parser.visits[1].tag, u"<b>");
  EXPECT_EQ(parser.visits[1].path, u"<a><b>");
  EXPECT_EQ(parser.visits[2].tag, u"<#TEXT#>");
  EXPECT_EQ(parser.visits[2].value, u"x");
  EXPECT_EQ(parser.visits[3].tag, u"<#CDATA#>");
  EXPECT_EQ(parser.visits[3].value, u"<c>");
  // Afterwards the root is current again.
  EXPECT_EQ(parser.GetTagText(), u"<a>");
  EXPECT_EQ(parser.GetAttributeNames(), (std::vector<W>{u"p", u"q"}));
  EXPECT_EQ(parser.GetAttributeValues(), (std::vector<W>{u"1", u"2"}));
  EXPECT_EQ(parser.GetErrorText(), u"Success");
}

TEST(XmlWinParser, BadAndHostileTextsFailOrStayInert) {
  CXmlWinParser parser;
  EXPECT_FALSE(parser.LoadXml(u""));
  EXPECT_FALSE(parser.LoadXml(u"<a><b></a>"));
  const W document = u"<?xml version=\"1.0\"?><r a=\"1\"><!-- c --><s>t&amp;u</s><![CDATA[x]]></r>";
  for (int length = 0; length < document.GetLength(); ++length) {
    EXPECT_FALSE(parser.LoadXml(document.Left(length)));
  }
  // An external entity is never read.
  const korvel::testing::TempFolder temp;
  const std::filesystem::path secret = temp.Write("secret.txt", "SECRET");
  const W hostile =
      u"<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + Utf8ToWide(CStdStr<char>(secret.string())) + u"\">]><r>&e;</r>";
  RecordingParser reader;
  reader.LoadXml(hostile);
  for (const auto& visit : reader.visits) EXPECT_EQ(visit.value.find(u"SECRET"), W::npos);
  EXPECT_EQ(reader.GetXml().find(u"SECRET"), W::npos);
}

TEST(XmlWinParser, TransformsWithAStylesheet) {
  CXmlWinParser source, stylesheet, output;
  ASSERT_TRUE(source.LoadXml(u"<Configuration Version=\"1.30\"><Port>USB1</Port></Configuration>"));
  ASSERT_TRUE(
      stylesheet.LoadXml(u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         u"<xsl:output method=\"xml\" encoding=\"UTF-16\"/>"
                         u"<xsl:template match=\"/Configuration\"><Configuration Version=\"1.40\">"
                         u"<Interface><xsl:value-of select=\"Port\"/></Interface></Configuration></xsl:template>"
                         u"</xsl:stylesheet>"));
  ASSERT_TRUE(source.Transform(output, stylesheet));
  EXPECT_EQ(output.GetAttributeValues(), (std::vector<W>{u"1.40"}));
  EXPECT_NE(output.GetXml().find(u"<Interface>USB1</Interface>"), W::npos);
}

TEST(XmlWinParser, ParametersReachTheStylesheetAsPlainStrings) {
  CXmlWinParser source, stylesheet;
  ASSERT_TRUE(source.LoadXml(u"<a><x/><x/></a>"));
  ASSERT_TRUE(stylesheet.LoadXml(
      u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      u"<xsl:output method=\"text\"/><xsl:param name=\"p\"/><xsl:param name=\"unset\">none</xsl:param>"
      u"<xsl:template match=\"/\">[<xsl:value-of select=\"$p\"/>|<xsl:value-of select=\"$unset\"/>]"
      u"</xsl:template></xsl:stylesheet>"));
  const W values[] = {u"0x60", u"count(//x)", u"it's", u"say \"hi\"", u"both ' and \" and \"\"", u""};
  for (const W& value : values) {
    SCOPED_TRACE(WideToUtf8(value));
    W result;
    ASSERT_TRUE(source.TransformNode(stylesheet, {{u"p", value}}, result));
    EXPECT_EQ(result, u"[" + value + u"|none]");
  }
}

TEST(XmlWinParser, StylesheetsMayNotWriteOrReadFiles) {
  const korvel::testing::TempFolder temp;
  const std::filesystem::path folder = temp.File("xslt");  // never made: the stylesheet may not write
  const W target = Utf8ToWide(CStdStr<char>((folder / "written.xml").string()));
  CXmlWinParser source, writer, reader, output;
  ASSERT_TRUE(source.LoadXml(u"<r/>"));
  ASSERT_TRUE(
      writer.LoadXml(u"<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                     u"<xsl:template match=\"/\"><xsl:document href=\"" +
                     target +
                     u"\"><x/></xsl:document><out/></xsl:template>"
                     u"</xsl:stylesheet>"));
  EXPECT_THROW(source.Transform(output, writer), korvel::common::XmlDomError);
  EXPECT_FALSE(std::filesystem::exists(folder));
  ASSERT_TRUE(reader.LoadXml(
      u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      u"<xsl:template match=\"/\"><out><xsl:copy-of select=\"document('/etc/hostname')\"/></out></xsl:template>"
      u"</xsl:stylesheet>"));
  // Reading another file is refused: the transformation fails instead of copying the file in.
  EXPECT_THROW(source.Transform(output, reader), korvel::common::XmlDomError);
  CXmlWinParser empty;
  EXPECT_THROW(empty.Transform(output, reader), korvel::common::XmlDomError);
}

TEST(XmlWinDocumentFile, LoadReplacesTheDeclarationAndSaveIndents) {
  CMemFile file;
  Fill(file, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>\xC3\xA4</b><c><d/></c></a>");
  RecordingParser* parser = new RecordingParser;
  CXmlWinDocumentFile holder(parser, false);
  holder.AttachFile(&file, u"Config.xml");
  EXPECT_EQ(holder.GetFileName(), u"Config.xml");
  ASSERT_TRUE(holder.LoadFromFile());
  ASSERT_GE(parser->visits.size(), 3u);
  EXPECT_EQ(parser->visits[2].value, u"\u00E4");
  ASSERT_TRUE(holder.SaveToFile());
  EXPECT_EQ(Bytes(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n\t<b>\xC3\xA4</b>\n\t<c>\n\t\t<d/>\n\t</c>\n</a>\n");
  // Saving again keeps the same indentation.
  ASSERT_TRUE(holder.LoadFromFile());
  ASSERT_TRUE(holder.SaveToFile());
  EXPECT_EQ(Bytes(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n\t<b>\xC3\xA4</b>\n\t<c>\n\t\t<d/>\n\t</c>\n</a>\n");
}

TEST(XmlWinDocumentFile, TextsWithoutADeclarationLoadUnchanged) {
  CMemFile file;
  Fill(file, "<a><b/><?pi data?><c/></a>");
  CXmlWinDocumentFile holder;
  EXPECT_FALSE(holder.LoadFromFile());  // no file attached
  ASSERT_TRUE(holder.LoadFromFile(&file));
  // An instruction inside the document does not cut away what comes before it.
  EXPECT_NE(holder.GetParser()->GetXml().find(u"<b/>"), W::npos);
  CMemFile broken;
  Fill(broken, "<a><b>");
  EXPECT_FALSE(holder.LoadFromFile(&broken));
  CMemFile none;
  EXPECT_FALSE(holder.LoadFromFile(&none));
  CXmlWinDocumentFile unattached;
  EXPECT_FALSE(unattached.SaveToFile());
}

// The help table of the navigation tests, read as the help manager reads its tables.
void LoadHelpTable(CXmlWinDocumentFile& holder, CMemFile& file) {
  std::ifstream in(std::string(COMMON_TEST_DATA) + "/help_table.xml", std::ios::binary);
  ASSERT_TRUE(in.good());
  Fill(file, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  ASSERT_TRUE(holder.LoadFromFile(&file));
}

TEST(XmlWinParserNavigation, ChildSiblingAndParentStepsFollowExactNames) {
  CMemFile file;
  CXmlWinDocumentFile holder;
  LoadHelpTable(holder, file);
  CXmlWinParser& table = *holder.GetParser();
  EXPECT_EQ(table.GetName(), u"helpAssembly");

  ASSERT_TRUE(table.Goto_Child(u"helpType"));
  EXPECT_EQ(table.GetTagPath(), u"<helpAssembly>");
  ASSERT_TRUE(table.Find_Attribute(u"value"));
  EXPECT_EQ(table.Get_Attribute_Value(), u"0x40");
  // Exact names: "Value" is not "value", "topic" is not "Topic".
  EXPECT_FALSE(table.Find_Attribute(u"Value"));
  ASSERT_TRUE(table.Goto_Child(u"helpTarget"));
  EXPECT_EQ(table.GetTagPath(), u"<helpAssembly><helpType>");
  // A step selects no attribute: the value read is the error text.
  EXPECT_EQ(table.Get_Attribute_Value(), u"CXmlWinParser::Get_Attribute_Value()  : Can't Retrieve an Attribute");
  EXPECT_EQ(table.GetErrorText(), u"CXmlWinParser::Get_Attribute_Value()  : Can't Retrieve an Attribute");
  ASSERT_TRUE(table.Find_Attribute(u"value"));
  EXPECT_EQ(table.Get_Attribute_Value(), u"01");
  EXPECT_EQ(table.GetErrorText(), u"Success");

  // Siblings of the same name in document order; the last one has none after it and stays current.
  const std::vector<W> values{u"02", u"03", u"04"};
  for (const W& value : values) {
    ASSERT_TRUE(table.Goto_NextSibling(u"helpTarget"));
    ASSERT_TRUE(table.Find_Attribute(u"value"));
    EXPECT_EQ(table.Get_Attribute_Value(), value);
  }
  EXPECT_FALSE(table.Goto_NextSibling(u"helpTarget"));
  EXPECT_EQ(table.GetName(), u"helpTarget");
  ASSERT_TRUE(table.Find_Attribute(u"value"));
  EXPECT_EQ(table.Get_Attribute_Value(), u"04");

  // A missing child leaves the reader where it was, with the tag path as before.
  EXPECT_FALSE(table.Goto_Child(u"helpSubTarget"));
  EXPECT_EQ(table.GetName(), u"helpTarget");
  EXPECT_EQ(table.GetTagPath(), u"<helpAssembly><helpType>");

  // Up to the root; from there no further.
  ASSERT_TRUE(table.Goto_Parent());
  EXPECT_EQ(table.GetName(), u"helpType");
  EXPECT_EQ(table.GetTagPath(), u"<helpAssembly>");
  ASSERT_TRUE(table.Goto_Parent());
  EXPECT_EQ(table.GetName(), u"helpAssembly");
  EXPECT_FALSE(table.Goto_Parent());
  EXPECT_EQ(table.GetName(), u"helpAssembly");

  EXPECT_FALSE(table.Goto_Child(u"topic"));
  ASSERT_TRUE(table.Goto_Child(u"Topic"));
  // The next "helpType" after "Topic" is the second one.
  ASSERT_TRUE(table.Goto_NextSibling(u"helpType"));
  ASSERT_TRUE(table.Find_Attribute(u"name"));
  EXPECT_EQ(table.Get_Attribute_Value(), u"status");
}

TEST(XmlWinParserNavigation, TextValuesOfTextCdataAndMixedContent) {
  CMemFile file;
  CXmlWinDocumentFile holder;
  LoadHelpTable(holder, file);
  CXmlWinParser& table = *holder.GetParser();
  ASSERT_TRUE(table.Goto_Child(u"helpType"));
  struct Case {
    const char16_t* target;
    const char16_t* text;  // of the target's "url"; null: the target has none
  };
  const Case cases[] = {
      {u"01", u"Plandek.chm::/file_new.html"},
      {u"02", nullptr},
      {u"03", u""},       // CDATA only
      {u"04", u"first"},  // mixed: the first text child alone
  };
  ASSERT_TRUE(table.Goto_Child(u"helpTarget"));
  for (const Case& row : cases) {
    SCOPED_TRACE(WideToUtf8(W(row.target)));
    ASSERT_TRUE(table.Find_Attribute(u"value"));
    ASSERT_EQ(table.Get_Attribute_Value(), row.target);
    if (row.text == nullptr) {
      EXPECT_FALSE(table.Goto_Child(u"url"));
      EXPECT_EQ(table.Get_TextValue(), u"");  // an empty element
    } else {
      ASSERT_TRUE(table.Goto_Child(u"url"));
      EXPECT_EQ(table.Get_TextValue(), row.text);
      // Reading the text leaves the reader on the element.
      EXPECT_EQ(table.GetName(), u"url");
      ASSERT_TRUE(table.Goto_Parent());
    }
    table.Goto_NextSibling(u"helpTarget");
  }
  // On a text node itself: its value; no child steps from there.
  ASSERT_TRUE(table.Goto_Child(u"url"));
  ASSERT_TRUE(table.Goto_Child(u"#TEXT#"));
  EXPECT_EQ(table.Get_TextValue(), u"first");
  EXPECT_FALSE(table.Goto_Child(u"b"));
  EXPECT_FALSE(table.Goto_NextSibling(u"#CDATA#"));  // only elements and CDATA sections look for siblings
  ASSERT_TRUE(table.Goto_Parent());
  ASSERT_TRUE(table.Goto_Child(u"#CDATA#"));
  EXPECT_EQ(table.Get_TextValue(), u"cdata");
  ASSERT_TRUE(table.Goto_NextSibling(u"b"));
}

TEST(XmlWinParserNavigation, AFailingStepAnswersFalseWithItsReasonAndThrowsNothing) {
  // Nothing loaded: every step would act on a missing node.
  CXmlWinParser empty;
  EXPECT_NO_THROW({
    EXPECT_FALSE(empty.Goto_Child(u"a"));
    EXPECT_NE(empty.GetErrorText(), u"Success");
    EXPECT_FALSE(empty.Goto_NextSibling(u"a"));
    EXPECT_FALSE(empty.Goto_Parent());
    EXPECT_FALSE(empty.Find_Attribute(u"value"));
    EXPECT_EQ(empty.Get_TextValue(), u"");
  });
  EXPECT_EQ(empty.GetErrorText(), u"CXmlWinParser::Get_TextValue() Can't set text on NULL node");

  // A malformed table loads as nothing and the same steps fail the same way.
  CXmlWinParser broken;
  EXPECT_FALSE(broken.LoadXml(u"<helpAssembly><helpType value=\"1\"></helpAssembly>"));
  EXPECT_NO_THROW(EXPECT_FALSE(broken.Goto_Child(u"helpType")));

  // The root element's own text is its first text child.
  CXmlWinParser loaded;
  ASSERT_TRUE(loaded.LoadXml(u"<a>text<b/></a>"));
  EXPECT_EQ(loaded.Get_TextValue(), u"text");
}

}  // namespace
