// The device type: its element after Reset and after Fill, the DTM init and type request documents, reading
// back, matching, copies with the DTM's class identifier and kind, the configuration form and InitNew.
#include <gtest/gtest.h>

#include "FakeDtm.h"
#include "FdtTestSupport.h"
#include "common/XmlReader.h"
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/typelib/PrivateInterfaces.h"

namespace {

using fdt_test::ExpectGolden;
using fdt_test::Written;

std::u16string ElementText(const CDtmDeviceType& deviceType) {
  return Written([&](BSTR* out) {
    return korvel::fdt::WriteDocument(out, {}, [&](XML_PARSER& document) { return deviceType.WriteXml(&document); });
  });
}

std::unique_ptr<CDtmDeviceType> Filled() {
  auto deviceType = std::make_unique<CDtmDeviceType>();
  SDeviceTypeData data;
  data.vendor = u"Korvel";
  data.name = u"Vantra";
  data.version = u"2.0.3.0";
  data.minGuiCompatibilityVersion = 3;
  data.descriptor = u"Servo controller";
  SBusCategoryData serial;
  serial.busCategory = kBusCategorySerialV2;
  serial.busCategoryName = kBusCategoryNameSerialV2;
  serial.nodeId = u"bc1";
  serial.physicalLayers = {{u"pl-usb", u"USB"}, {u"pl-pipe", u"Named pipe"}};
  deviceType->Fill(data, {serial}, 106);
  deviceType->SetManufacturerId(u"0x1A2B");
  deviceType->SetNodeId(u"dt1");
  return deviceType;
}

// The device type a text holds, read as the document class reads it.
std::unique_ptr<CDtmDeviceType> Read(const std::u16string& text) {
  auto deviceType = std::make_unique<CDtmDeviceType>();
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), deviceType.get()));
  return deviceType;
}

TEST(DtmDeviceType, AfterReset) {
  CDtmDeviceType deviceType;
  deviceType.SetDeviceTypeId(u"17");
  deviceType.SetNodeId(u"kept");
  deviceType.Reset();
  EXPECT_TRUE(deviceType.GetDeviceTypeId().empty());
  EXPECT_EQ(deviceType.GetDeviceTypeIdValue(), 0u);
  EXPECT_EQ(deviceType.GetNodeId(), u"kept");
  const std::u16string text = ElementText(deviceType);
  ExpectGolden("device_type_reset.xml", text);

  const auto read = Read(text);
  EXPECT_EQ(read->GetReadAccess(), u"1");
  EXPECT_EQ(read->GetWriteAccess(), u"0");
  EXPECT_EQ(read->GetName(), u"Device");
  ASSERT_NE(read->GetSupportedLanguages(), nullptr);
  ASSERT_EQ(read->GetSupportedLanguages()->GetLanguages().size(), 1u);
  EXPECT_EQ(read->GetSupportedLanguages()->GetLanguages()[0]->GetLanguageName(), u"English");
  ASSERT_NE(read->GetBusCategories(), nullptr);
  EXPECT_TRUE(read->GetBusCategories()->GetCategories().empty());
  EXPECT_EQ(read->GetDeviceIcon(), nullptr);
  // "nodeId" as this library writes it is not read back: the reader takes "fdt:nodeId".
  EXPECT_TRUE(read->GetNodeId().empty());
}

TEST(DtmDeviceType, AfterFillAndInItsTwoDocuments) {
  const auto filled = Filled();
  EXPECT_EQ(filled->GetManufacturerIdValue(), 6699u);
  const std::u16string element = ElementText(*filled);
  ExpectGolden("device_type_filled.xml", element);
  // The two documents differ only in their schema and in the place of "nodeId".
  const std::u16string init = Written([&](BSTR* out) { return filled->GetInitXml(out); });
  const std::u16string request = Written([&](BSTR* out) { return filled->GetTypeRequestXml(out); });
  ExpectGolden("dtm_init.xml", init);
  ExpectGolden("type_request.xml", request);
  EXPECT_FALSE(filled->GetInitXml(nullptr));
  EXPECT_FALSE(filled->GetTypeRequestXml(nullptr));

  for (const std::u16string& text : {element, init, request}) {
    const auto read = Read(text);
    EXPECT_TRUE(CDtmDeviceType::Matches(filled.get(), read.get()));
    EXPECT_TRUE(CDtmDeviceType::Matches(read.get(), filled.get()));
    EXPECT_EQ(read->GetManufacturerId(), u"0x1A2B");
    EXPECT_EQ(read->GetManufacturerIdValue(), 6699u);
    EXPECT_EQ(read->GetMinGuiCompatibilityVersion(), 3);
    EXPECT_EQ(read->GetVersion(), u"2.0.3.0");
    ASSERT_NE(read->GetDeviceIcon(), nullptr);
    EXPECT_EQ(read->GetDeviceIcon()->GetResourceId(), u"106");
    EXPECT_TRUE(read->GetDeviceIcon()->GetPath().empty());
    ASSERT_EQ(read->GetBusCategories()->GetCategories().size(), 1u);
    EXPECT_EQ(read->GetBusCategories()->GetCategories()[0]->GetPhysicalLayers().size(), 2u);
  }
}

TEST(DtmDeviceType, ReadingRules) {
  const auto read = Read(
      u"<FDT><fdt:DtmDeviceType fdt:nodeId=\"n\" manufacturerId=\"12\" deviceTypeId=\"0X12\" "
      u"minGuiCompatibilityVersion=\"0\" readAccess=\"0\"/></FDT>");
  EXPECT_EQ(read->GetNodeId(), u"n");
  EXPECT_EQ(read->GetManufacturerIdValue(), 12u);
  // "0X" is no prefix: the text is kept, the value is not converted.
  EXPECT_EQ(read->GetDeviceTypeId(), u"0X12");
  EXPECT_EQ(read->GetDeviceTypeIdValue(), 0u);
  EXPECT_FALSE(read->IsReadable());
  // Without their elements the parts are absent, not the defaults of a new device type.
  EXPECT_EQ(read->GetVersionInformation(), nullptr);
  EXPECT_EQ(read->GetSupportedLanguages(), nullptr);
  EXPECT_EQ(read->GetBusCategories(), nullptr);
  EXPECT_EQ(read->GetName(), u"");
  // A minimum GUI compatibility version of 0 is not written; the parts that are absent neither.
  const std::u16string text = ElementText(*read);
  EXPECT_EQ(text.find(u"minGuiCompatibilityVersion"), std::u16string::npos);
  EXPECT_EQ(text.find(u"fdt:VersionInformation"), std::u16string::npos);
  EXPECT_FALSE(read->WriteXml(nullptr));
  EXPECT_FALSE(read->ReadXml(nullptr));
}

// A device type read from the element `attributes` and `children`.
std::unique_ptr<CDtmDeviceType> Type(const std::u16string& attributes, const std::u16string& children = u"") {
  return Read(u"<FDT><fdt:DtmDeviceType " + attributes + u">" + children + u"</fdt:DtmDeviceType></FDT>");
}

TEST(DtmDeviceType, MatchesOverPairs) {
  const std::u16string version = u"<fdt:VersionInformation name=\"A\" vendor=\"K\" version=\"1\"/>";
  const std::u16string english =
      u"<fdt:SupportedLanguages nodeId=\"l\"><fdt:LanguageId languageId=\"1033\"/>"
      u"</fdt:SupportedLanguages>";
  const std::u16string german =
      u"<fdt:SupportedLanguages nodeId=\"l\"><fdt:LanguageId languageId=\"1031\"/>"
      u"</fdt:SupportedLanguages>";
  const std::u16string germanOtherNode =
      u"<fdt:SupportedLanguages nodeId=\"x\"><fdt:LanguageId languageId=\"1031\"/>"
      u"</fdt:SupportedLanguages>";
  const std::u16string serial = u"<fdt:BusCategories><fdt:BusCategory busCategory=\"s\"/></fdt:BusCategories>";
  const std::u16string both =
      u"<fdt:BusCategories><fdt:BusCategory busCategory=\"s\"/>"
      u"<fdt:BusCategory busCategory=\"p\"/></fdt:BusCategories>";
  const struct {
    const char* what;
    std::u16string patternAttributes, patternChildren, candidateAttributes, candidateChildren;
    bool matches;
  } rows[] = {
      {"text set on one side only", u"manufacturerId=\"0x10\"", u"", u"", u"", true},
      {"equal values, different texts", u"manufacturerId=\"0x10\"", u"", u"manufacturerId=\"16\"", u"", false},
      {"different write access", u"writeAccess=\"1\"", u"", u"", u"", false},
      {"different classification", u"classificationId=\"a\"", u"", u"classificationId=\"b\"", u"", false},
      {"version information equal", u"", version, u"", version, true},
      {"version information on one side", u"", version, u"", u"", true},
      {"other version", u"", version, u"", u"<fdt:VersionInformation name=\"A\" vendor=\"K\" version=\"2\"/>", false},
      {"candidate language missing in the pattern", u"", english, u"", german, false},
      {"language lists of other node identifiers", u"", english, u"", germanOtherNode, true},
      {"candidate category missing in the pattern", u"", serial, u"", both, false},
      {"pattern category missing in the candidate", u"", both, u"", serial, true},
      {"other icons", u"", u"<fdt:DeviceIcon path=\"a\"/>", u"", u"<fdt:DeviceIcon path=\"b\"/>", false},
      {"icon on one side", u"", u"<fdt:DeviceIcon path=\"a\"/>", u"", u"", true},
      {"other minimum GUI version", u"minGuiCompatibilityVersion=\"1\"", u"", u"minGuiCompatibilityVersion=\"2\"", u"",
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto pattern = Type(row.patternAttributes, row.patternChildren);
    const auto candidate = Type(row.candidateAttributes, row.candidateChildren);
    EXPECT_EQ(CDtmDeviceType::Matches(pattern.get(), candidate.get()), row.matches);
  }

  // Texts equal but values apart (a text that did not convert kept an earlier value): they match.
  const auto earlier = Read(
      u"<FDT><fdt:DtmDeviceType deviceTypeId=\"0x20\"/><fdt:DtmDeviceType deviceTypeId=\"abc\"/>"
      u"</FDT>");
  const auto plain = Type(u"deviceTypeId=\"abc\"");
  ASSERT_EQ(earlier->GetDeviceTypeIdValue(), 32u);
  ASSERT_EQ(earlier->GetDeviceTypeId(), plain->GetDeviceTypeId());
  EXPECT_NE(earlier->GetDeviceTypeIdValue(), plain->GetDeviceTypeIdValue());
  EXPECT_TRUE(CDtmDeviceType::Matches(earlier.get(), plain.get()));

  // The DTM's class identifier and kind play no part; an object matches itself.
  const auto filled = Filled();
  const auto other = filled->Clone();
  other->SetDtmKind(CDtmDeviceType::kCommunicationDtm);
  other->SetDtmClassId(CLSID_FDTContainer);
  EXPECT_TRUE(CDtmDeviceType::Matches(filled.get(), other.get()));
  EXPECT_TRUE(CDtmDeviceType::Matches(filled.get(), filled.get()));
  EXPECT_FALSE(CDtmDeviceType::Matches(nullptr, filled.get()));
}

TEST(DtmDeviceType, CopiesCarryTheDtmAndTheParts) {
  auto source = Filled();
  source->SetDtmKind(CDtmDeviceType::kDeviceDtm);
  source->SetDtmClassId(CLSID_FDTContainer);
  const auto clone = source->Clone();
  EXPECT_EQ(clone->GetDtmKind(), CDtmDeviceType::kDeviceDtm);
  EXPECT_TRUE(IsEqualCLSID(clone->GetDtmClassId(), CLSID_FDTContainer));
  EXPECT_EQ(ElementText(*clone), ElementText(*source));
  EXPECT_NE(clone->GetBusCategories(), source->GetBusCategories());

  // A part absent in the source is absent in the copy.
  CDtmDeviceType target;
  target.SetIcon(1);
  const auto bare = Type(u"deviceTypeId=\"9\"");
  target = *bare;
  EXPECT_EQ(target.GetDeviceIcon(), nullptr);
  EXPECT_EQ(target.GetVersionInformation(), nullptr);
  EXPECT_EQ(target.GetDeviceTypeId(), u"9");
  EXPECT_EQ(target.GetDtmKind(), 0);
}

TEST(DtmDeviceType, ConfigurationForm) {
  const auto filled = Filled();
  CXmlReader writer;
  writer.GetDocument()->AddChildElement(u"Configuration");
  ASSERT_TRUE(filled->WriteConfiguration(&writer));
  CStdStr<WCHAR> text;
  ASSERT_TRUE(writer.GetDocument()->GetXmlText(text));
  EXPECT_NE(text.find(u"<DeviceType>\n\t\t<VersionInformation>\n\t\t\t<Name>Vantra</Name>"), std::u16string::npos);

  CDtmDeviceType read;
  writer.GotoRootElement();
  ASSERT_TRUE(read.ReadConfiguration(&writer));
  EXPECT_EQ(read.GetName(), u"Vantra");
  EXPECT_EQ(read.GetVersion(), u"2.0.3.0");
  EXPECT_EQ(read.GetVersionInformation()->GetVendor(), u"Korvel");

  writer.GotoChild(u"DeviceType");
  EXPECT_FALSE(read.ReadConfiguration(&writer));
  EXPECT_FALSE(read.ReadConfiguration(nullptr));
  const auto bare = Type(u"");
  EXPECT_FALSE(bare->WriteConfiguration(&writer));
}

TEST(DtmDeviceType, InitNewDtmPassesTheInitDocument) {
  const auto filled = Filled();
  fdt_test::CFakeDtm dtm;
  EXPECT_TRUE(filled->InitNewDtm(dtm.AsDtm()));
  EXPECT_EQ(dtm.initNewText, Written([&](BSTR* out) { return filled->GetInitXml(out); }));
  dtm.answer = VARIANT_FALSE;
  EXPECT_FALSE(filled->InitNewDtm(dtm.AsDtm()));
  dtm.answer = 1;  // any answer other than false counts as true
  EXPECT_TRUE(filled->InitNewDtm(dtm.AsDtm()));
  dtm.answerResult = E_FAIL;
  EXPECT_FALSE(filled->InitNewDtm(dtm.AsDtm()));
  EXPECT_FALSE(filled->InitNewDtm(nullptr));
  EXPECT_EQ(dtm.references, 1u);
}

}  // namespace
