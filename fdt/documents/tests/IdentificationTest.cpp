// Device identifications as a DTM reports them for a protocol: fixed and generic values with their match and
// no-match patterns, read from foreign texts and copied.
#include <gtest/gtest.h>

#include "FdtTestSupport.h"
#include "fdt/documents/DeviceIdentification.h"

namespace {

using fdt_test::DataText;

void ExpectRegExpr(const CDeviceIdentRegExpr& expression, const char16_t* match, const char16_t* noMatch) {
  EXPECT_EQ(expression.GetMatch(), match);
  EXPECT_EQ(expression.GetNoMatch(), noMatch);
}

// A parser holding `text` with the cursor on the root's first child element.
std::unique_ptr<XML_PARSER> AtFirstChild(const std::u16string& text) {
  auto parser = std::make_unique<XML_PARSER>();
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), parser.get()));
  parser->GotoRootElement();
  parser->SetCurrentNode(parser->GetCurrentNode()->first_node());
  return parser;
}

TEST(DeviceIdentifications, ReadsForeignAnswers) {
  CDeviceIdentifications document;
  ASSERT_TRUE(ParseXmlFromText(DataText("device_identifications.xml").c_str(), &document));
  const auto& identifications = document.GetIdentifications();
  ASSERT_EQ(identifications.size(), 2u);

  const CDeviceIdentification& first = *identifications[0];
  EXPECT_EQ(first.GetSupportLevel(), u"genericSupport");
  const CDeviceIdentValue* protocol = first.GetFixedValue(CDeviceIdentification::kBusProtocol);
  EXPECT_EQ(protocol->GetKind(), 0);
  EXPECT_EQ(protocol->GetName(), u"IdBusProtocol");  // a fixed value does not read "ident:name"
  EXPECT_EQ(protocol->GetValue(), u"KORVEL SERIAL V2");
  EXPECT_EQ(protocol->GetProtocolSpecificName(), u"ProtocolStack");
  // Patterns among elements of other names, each with what it carries; the second "IdManufacturer" is not read.
  const CDeviceIdentValue* manufacturer = first.GetFixedValue(CDeviceIdentification::kManufacturer);
  EXPECT_EQ(manufacturer->GetValue(), u"");
  ASSERT_EQ(manufacturer->GetRegExprs().size(), 3u);
  ExpectRegExpr(*manufacturer->GetRegExprs()[0], u"0x0000", u"0x00001");
  ExpectRegExpr(*manufacturer->GetRegExprs()[1], u"0x1", u"");
  ExpectRegExpr(*manufacturer->GetRegExprs()[2], u"", u"0x2");
  EXPECT_EQ(first.GetFixedValue(CDeviceIdentification::kTypeId)->GetValue(), u"0x00001234");
  // Values without elements keep their names and empty texts.
  const CDeviceIdentValue* hardware = first.GetFixedValue(CDeviceIdentification::kHardwareRevision);
  EXPECT_EQ(hardware->GetName(), u"IdHardwareRevision");
  EXPECT_TRUE(hardware->GetValue().empty());
  EXPECT_TRUE(hardware->GetRegExprs().empty());
  const auto& values = first.GetIdValues()->GetValues();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0]->GetName(), u"IdDeviceName");
  EXPECT_EQ(values[0]->GetValue(), u"VANTRA");
  EXPECT_EQ(values[1]->GetKind(), 1);
  EXPECT_TRUE(values[1]->GetName().empty());
  EXPECT_EQ(values[1]->GetValue(), u"without a name");

  // Nested in an element of another name; its support level under another attribute name is not read.
  const CDeviceIdentification& second = *identifications[1];
  EXPECT_TRUE(second.GetSupportLevel().empty());
  EXPECT_EQ(second.GetFixedValue(CDeviceIdentification::kSoftwareRevision)->GetValue(), u"0x0120");
}

TEST(DeviceIdentifications, ValueReadingReplacesPatterns) {
  CDeviceIdentValue value;
  value.SetKindAndName(0, u"IdManufacturer");
  value.ReadXml(AtFirstChild(u"<r><IdManufacturer ident:value=\"a\"><ident:RegExpr match=\"1\"/>"
                             u"<ident:RegExpr match=\"2\"/></IdManufacturer></r>")
                    .get());
  ASSERT_EQ(value.GetRegExprs().size(), 2u);
  value.ReadXml(AtFirstChild(u"<r><IdManufacturer><ident:RegExpr nomatch=\"3\"/></IdManufacturer></r>").get());
  ASSERT_EQ(value.GetRegExprs().size(), 1u);
  ExpectRegExpr(*value.GetRegExprs()[0], u"", u"3");
  EXPECT_EQ(value.GetValue(), u"a");  // a missing attribute keeps the text
  value.ReadXml(AtFirstChild(u"<r><IdManufacturer/></r>").get());
  EXPECT_TRUE(value.GetRegExprs().empty());

  // An "IdValues" element with no "IdValue" empties the list.
  CDeviceIdentification identification;
  identification.ReadXml(AtFirstChild(u"<r><DeviceIdentification><IdValues><IdValue ident:name=\"n\"/></IdValues>"
                                      u"</DeviceIdentification></r>")
                             .get());
  ASSERT_EQ(identification.GetIdValues()->GetValues().size(), 1u);
  identification.ReadXml(AtFirstChild(u"<r><DeviceIdentification><IdValues/></DeviceIdentification></r>").get());
  EXPECT_TRUE(identification.GetIdValues()->GetValues().empty());
}

TEST(DeviceIdentifications, CopiesReplaceWhatTheTargetHeld) {
  CDeviceIdentValue source;
  source.SetKindAndName(0, u"IdTypeID");
  source.ReadXml(AtFirstChild(u"<r><IdTypeID ident:value=\"7\"><ident:RegExpr match=\"a\"/><ident:RegExpr match=\"b\"/>"
                              u"<ident:RegExpr match=\"c\"/></IdTypeID></r>")
                     .get());
  CDeviceIdentValue target;
  target.ReadXml(AtFirstChild(u"<r><IdValue ident:name=\"x\"><ident:RegExpr match=\"y\"/><ident:RegExpr match=\"z\"/>"
                              u"</IdValue></r>")
                     .get());
  target.Assign(source);
  EXPECT_EQ(target.GetKind(), 0);
  EXPECT_EQ(target.GetName(), u"IdTypeID");
  EXPECT_EQ(target.GetValue(), u"7");
  ASSERT_EQ(target.GetRegExprs().size(), 3u);
  ExpectRegExpr(*target.GetRegExprs()[2], u"c", u"");

  CDeviceIdentifications sourceDocument, targetDocument;
  ASSERT_TRUE(ParseXmlFromText(DataText("device_identifications.xml").c_str(), &sourceDocument));
  ASSERT_TRUE(ParseXmlFromText(DataText("device_identifications.xml").c_str(), &targetDocument));
  ASSERT_TRUE(ParseXmlFromText(DataText("device_identifications.xml").c_str(), &targetDocument));
  ASSERT_EQ(targetDocument.GetIdentifications().size(), 4u);
  EXPECT_EQ(sourceDocument.CopyTo(&targetDocument), &targetDocument);
  ASSERT_EQ(targetDocument.GetIdentifications().size(), 2u);
  EXPECT_NE(targetDocument.GetIdentifications()[0].get(), sourceDocument.GetIdentifications()[0].get());
  EXPECT_EQ(
      targetDocument.GetIdentifications()[0]->GetFixedValue(CDeviceIdentification::kManufacturer)->GetRegExprs().size(),
      3u);
  EXPECT_EQ(targetDocument.GetIdentifications()[0]->GetIdValues()->GetValues().size(), 2u);
  EXPECT_EQ(sourceDocument.CopyTo(nullptr), nullptr);
}

}  // namespace
