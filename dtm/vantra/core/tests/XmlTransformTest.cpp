// The report transformation of the device DTM: its stylesheet resource (stored as UTF-8 with its encoding
// declared) loaded with a plain declaration, a report turned into HTML, the parser ownership of the document
// objects, and reports or stylesheets that reach for files outside getting nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/XmlWinParser.h"
#include "dtm/vantra/support/XmlTransform.h"
#include "platform/resources/resources.h"

namespace vantra_core_tests {
namespace {

using W = CStdStr<WCHAR>;

bool Contains(const W& text, const std::u16string& part) { return text.find(part) != W::npos; }

// A file outside the module whose text must never reach a transformation's result.
class SecretFile {
 public:
  SecretFile(const std::string& name, const std::string& content)
      : path_(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))) {
    std::ofstream(path_) << content;
  }
  ~SecretFile() { std::filesystem::remove(path_); }
  W Uri() const { return Utf8ToWide(CStdStr<char>("file://" + path_.string())); }

 private:
  std::filesystem::path path_;
};

constexpr char16_t kReport[] =
    u"<?xml version=\"1.0\"?><ParameterExportImportReport><ReportHeader><Title>Export of axis 1</Title>"
    u"<Date><Label>Date</Label><Value>2026-12-18</Value></Date></ReportHeader></ParameterExportImportReport>";

TEST(ReportTransform, StylesheetResourceLoadsWithPlainDeclarationAndTransformsAReport) {
  CXmlWinDocumentFile source, stylesheet, result;
  CreateXmlDocumentParser(source);
  CreateXmlDocumentParser(stylesheet);
  CreateXmlDocumentParser(result);
  // The stored bytes declare their encoding; the load replaces that declaration and parses the text.
  using korvel::resources::ResId;
  const auto* resource = korvel::resources::FindFile(ResId::Named(u"XSL"), ResId(IDR_XSL_PARAMETER_REPORT));
  ASSERT_NE(resource, nullptr);
  const std::string stored(resource->data.begin(), resource->data.end());
  EXPECT_EQ(stored.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  ASSERT_TRUE(LoadXslResourceDocument(stylesheet));
  EXPECT_EQ(stylesheet.GetParser()->GetName(), u"xsl:stylesheet");

  ASSERT_TRUE(LoadXmlDocumentText(kReport, source));
  W html;
  ASSERT_TRUE(TransformXmlDocument(source, stylesheet, result, html));
  EXPECT_TRUE(Contains(html, u"<h1>Export of axis 1</h1>")) << WideToUtf8(html);
  EXPECT_TRUE(Contains(html, u"2026-12-18"));
}

TEST(ReportTransform, MissingParsersAndBadTextAnswerFalse) {
  CXmlWinDocumentFile none(nullptr, true);
  EXPECT_FALSE(LoadXmlDocumentText(kReport, none));
  EXPECT_FALSE(LoadXslResourceDocument(none));

  CXmlWinDocumentFile source, stylesheet;
  CreateXmlDocumentParser(source);
  CreateXmlDocumentParser(stylesheet);
  EXPECT_FALSE(LoadXmlDocumentText(u"<ParameterExportImportReport><ReportHeader>", source));
  ASSERT_TRUE(LoadXmlDocumentText(kReport, source));
  ASSERT_TRUE(LoadXslResourceDocument(stylesheet));

  // Source and stylesheet loaded, but the result object holds no parser: false, the text untouched.
  W out = u"kept";
  EXPECT_FALSE(TransformXmlDocument(source, stylesheet, none, out));
  EXPECT_FALSE(TransformXmlDocument(none, stylesheet, source, out));
  EXPECT_FALSE(TransformXmlDocument(source, none, source, out));
  EXPECT_EQ(out, u"kept");
}

TEST(ReportTransform, CreatingAParserLeavesABorrowedOneAlive) {
  CXmlWinParser borrowed;
  ASSERT_TRUE(borrowed.Reset());
  ASSERT_TRUE(borrowed.LoadXml(u"<r>still here</r>"));
  CXmlWinDocumentFile document(&borrowed, true);
  CreateXmlDocumentParser(document);
  ASSERT_NE(document.GetParser(), nullptr);
  EXPECT_NE(document.GetParser(), &borrowed);
  EXPECT_TRUE(Contains(borrowed.GetXml(), u"still here"));
  // The new parser is owned: replacing it again must not touch the borrowed one either (the sanitizer
  // build sees a double free or a leak here).
  CreateXmlDocumentParser(document);
  EXPECT_TRUE(Contains(borrowed.GetXml(), u"still here"));
}

// A report or stylesheet that asks for a file outside: the transformation's text never holds the file's
// content, whether the load, the transformation or neither refuses.
TEST(ReportTransform, ExternalResourcesGiveNothing) {
  const SecretFile secret("korvel_xsl_secret_", "<secret>TOPSECRET</secret>");
  // A stylesheet that would write the secret for every "secret" element, were it taken in.
  const SecretFile secretXsl("korvel_xsl_secret_sheet_",
                             "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                             "<xsl:template match=\"secret\">TOPSECRET</xsl:template></xsl:stylesheet>");
  struct Case {
    const char* name;
    W report;
    W stylesheet;  // empty: the module's stylesheet
  };
  const W copyAll =
      u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      u"<xsl:template match=\"/\"><out><xsl:copy-of select=\"/\"/></out></xsl:template></xsl:stylesheet>";
  const Case cases[] = {
      {"external entity in the report",
       u"<!DOCTYPE ParameterExportImportReport [<!ENTITY e SYSTEM \"" + secret.Uri() +
           u"\">]><ParameterExportImportReport><ReportHeader><Title>&e;</Title></ReportHeader>"
           u"</ParameterExportImportReport>",
       W()},
      {"external entity copied by a stylesheet",
       u"<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret.Uri() + u"\">]><r>&e;</r>", copyAll},
      {"document() in a stylesheet", u"<r/>",
       u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       u"<xsl:template match=\"/\"><out><xsl:copy-of select=\"document('" +
           secret.Uri() + u"')\"/></out></xsl:template></xsl:stylesheet>"},
      {"xsl:include of a file", u"<secret/>",
       u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       u"<xsl:include href=\"" +
           secretXsl.Uri() +
           u"\"/><xsl:template match=\"/\"><out><xsl:apply-templates/></out></xsl:template>"
           u"</xsl:stylesheet>"},
      {"xsl:import of a file", u"<secret/>",
       u"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       u"<xsl:import href=\"" +
           secretXsl.Uri() +
           u"\"/><xsl:template match=\"/\"><out><xsl:apply-templates/></out></xsl:template>"
           u"</xsl:stylesheet>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CXmlWinDocumentFile source, stylesheet, result;
    CreateXmlDocumentParser(source);
    CreateXmlDocumentParser(stylesheet);
    CreateXmlDocumentParser(result);
    const bool loaded =
        LoadXmlDocumentText(c.report, source) &&
        (c.stylesheet.empty() ? LoadXslResourceDocument(stylesheet) : LoadXmlDocumentText(c.stylesheet, stylesheet));
    if (!loaded) continue;
    EXPECT_FALSE(Contains(source.GetParser()->GetXml(), u"TOPSECRET"));
    W html;
    try {
      TransformXmlDocument(source, stylesheet, result, html);
    } catch (const korvel::common::XmlDomError&) {
      // A refused transformation gives nothing as well.
    }
    EXPECT_FALSE(Contains(html, u"TOPSECRET")) << WideToUtf8(html);
  }
}

}  // namespace
}  // namespace vantra_core_tests
