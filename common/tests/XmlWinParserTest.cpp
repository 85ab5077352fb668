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

}  // namespace
