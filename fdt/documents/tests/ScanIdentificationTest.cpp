// Scan identifications: the documents a scan writes for its devices, and how the frame reads them back.
#include <gtest/gtest.h>

#include "FdtTestSupport.h"
#include "fdt/documents/ScanIdentification.h"

namespace {

using fdt_test::DataText;
using fdt_test::ExpectGolden;
using fdt_test::Written;

// Fills scan identifications either through SetScannedDevice or by parsing XML, then checks them
// through their getters and through the document they write. Written documents are compared with
// golden files, or parsed into a fresh object and written again. The fixed values are reached by
// index through this helper, which dereferences the pointer unchecked, so the index must be one of
// the class's constants. Parsing adds to or overwrites what the target object already holds, and
// several tests depend on that by loading into the same object twice.
const CScanIdentValue& Fixed(const CScanIdentification& identification, int index) {
  return *identification.GetFixedValue(index);
}

// Covers the state before anything is set: the fixed values are written even though they are
// empty, a null output pointer yields false, and a list without devices still gives a document.
TEST(ScanIdentification, NewDocumentHoldsNineEmptyFixedValues) {
  CScanIdentification identification;
  ExpectGolden("scan_identification_new.xml", Written([&](BSTR* out) { return identification.GetXml(out); }));
  EXPECT_FALSE(identification.GetXml(nullptr));
  CScanIdentifications list;
  ExpectGolden("scan_identifications_empty.xml", Written([&](BSTR* out) { return list.GetXml(out); }));
}

TEST(ScanIdentification, ScannedDeviceValues) {
  // Numbers become "0x" and eight upper-case hexadecimal digits, padded with zeros: 4660 is 0x1234
  // and so reads 0x00001234. Zero and the largest DWORD are the two ends of the range.
  const struct {
    DWORD number;
    const char16_t* text;
  } rows[] = {{4660, u"0x00001234"}, {0, u"0x00000000"}, {0xFFFFFFFF, u"0xFFFFFFFF"}, {0xABCDEF, u"0x00ABCDEF"}};
  for (const auto& row : rows) {
    CScanIdentification identification;
    // One number goes into all five numeric arguments, so a row checks the format of each, but it
    // would not notice two of them swapped. The golden document below uses five different numbers
    // for that.
    ASSERT_TRUE(identification.SetScannedDevice(u"KORVEL SERIAL V2", u"1", row.number, row.number, u"VANTRA", u"",
                                                row.number, row.number, row.number));
    EXPECT_EQ(Fixed(identification, CScanIdentification::kManufacturer).GetValue(), row.text);
    EXPECT_EQ(Fixed(identification, CScanIdentification::kTypeId).GetValue(), row.text);
    EXPECT_EQ(Fixed(identification, CScanIdentification::kSerialNumber).GetValue(), row.text);
    const auto& values = identification.GetIdValues()->GetValues();
    // This has to be an ASSERT, since the next lines index the vector. One call adds four generic
    // values, and the last two carry numbers.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[2]->GetValue(), row.text);
    EXPECT_EQ(values[3]->GetValue(), row.text);
  }

  CScanIdentification identification;
  identification.SetScannedDevice(u"KORVEL SERIAL V2", u"3", 4660, 0x00020001, u"VANTRA", u"Axis 1", 0x42, 0x0120,
                                  0xBEEF);
  ExpectGolden("scan_identification_filled.xml", Written([&](BSTR* out) { return identification.GetXml(out); }));
  // The three values without a setter keep their empty texts; filling twice appends the generic values again.
  EXPECT_TRUE(Fixed(identification, CScanIdentification::kDeviceTag).GetValue().empty());
  identification.SetScannedDevice(u"KORVEL SERIAL V2", u"3", 4660, 0x00020001, u"VANTRA", u"Axis 1", 0x42, 0x0120,
                                  0xBEEF);
  EXPECT_EQ(identification.GetIdValues()->GetValues().size(), 8u);

  auto filled = std::make_unique<CScanIdentification>();
  filled->SetScannedDevice(u"KORVEL SERIAL V2", u"1", 1, 2, u"A", u"", 3, 4, 5);
  auto second = std::make_unique<CScanIdentification>();
  second->SetScannedDevice(u"KORVEL SERIAL V2", u"2", 1, 2, u"B", u"", 3, 4, 6);
  CScanIdentifications list;
  list.SetBusCategory(u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6");
  // release() hands the raw pointer over, and nothing here deletes it afterwards: the list owns
  // the device from now on.
  list.Add(filled.release());
  list.Add(second.release());
  ExpectGolden("scan_identifications.xml", Written([&](BSTR* out) { return list.GetXml(out); }));
}

TEST(ScanIdentification, FrameReadsTheListDocument) {
  CScanIdentifications list;
  ASSERT_TRUE(ParseXmlFromText(DataText("scan_identifications.xml").c_str(), &list));
  EXPECT_EQ(list.GetBusCategory(), u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6");
  EXPECT_EQ(list.GetResultState(), u"final");
  // Stops the test here on a wrong count, because entries 0 and 1 are accessed below.
  ASSERT_EQ(list.GetIdentifications().size(), 2u);
  const CScanIdentification& first = *list.GetIdentifications()[0];
  EXPECT_EQ(first.GetConfiguredState(), u"configured");
  // A second "IdBusProtocol" is ignored.
  EXPECT_EQ(Fixed(first, CScanIdentification::kBusProtocol).GetValue(), u"KORVEL SERIAL V2");
  EXPECT_EQ(Fixed(first, CScanIdentification::kBusProtocol).GetProtocolSpecificName(), u"ProtocolStack");
  EXPECT_EQ(Fixed(first, CScanIdentification::kSerialNumber).GetValue(), u"0x0000BEEF");
  EXPECT_TRUE(Fixed(first, CScanIdentification::kSerialNumber).GetProtocolSpecificName().empty());
  const auto& values = first.GetIdValues()->GetValues();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1]->GetName(), u"IdProductCode");
  EXPECT_EQ(values[1]->GetValue(), u"0x00000042");
  EXPECT_TRUE(list.GetIdentifications()[1]->GetIdValues()->GetValues().empty());

  // The configured state is read but never written back.
  const std::u16string text = Written([&](BSTR* out) { return first.GetXml(out); });
  // The first device was read as "configured", as checked above, yet its document says
  // "notApplicable".
  EXPECT_NE(text.find(u"configuredState=\"notApplicable\""), std::u16string::npos);
  // The closing quote is part of the search text, so it finds the attribute value but not the
  // attribute name configuredState.
  EXPECT_EQ(text.find(u"configured\""), std::u16string::npos);

  // Loading the list again doubles it.
  ASSERT_TRUE(ParseXmlFromText(DataText("scan_identifications.xml").c_str(), &list));
  EXPECT_EQ(list.GetIdentifications().size(), 4u);
}

TEST(ScanIdentification, DocumentOfOneDeviceReadsEveryIdentification) {
  CScanIdentification written;
  written.SetScannedDevice(u"KORVEL SERIAL V2", u"7", 1, 2, u"VANTRA", u"Axis", 3, 4, 5);
  const std::u16string text = Written([&](BSTR* out) { return written.GetXml(out); });
  CScanIdentification read;
  ASSERT_TRUE(ParseXmlFromText(text.c_str(), &read));
  // Writing, reading and writing again must give the same text, so the reader loses nothing that
  // the writer puts out for one device.
  EXPECT_EQ(Written([&](BSTR* out) { return read.GetXml(out); }), text);

  // Each identification read overwrites the fixed values it carries; an empty "IdValues" empties the list.
  ASSERT_TRUE(ParseXmlFromText(DataText("scan_identifications.xml").c_str(), &read));
  // The object already holds device 7, and the file brings two identifications. They are applied
  // in turn, so the address of the second one, 2, remains.
  EXPECT_EQ(Fixed(read, CScanIdentification::kAddress).GetValue(), u"2");
  EXPECT_EQ(Fixed(read, CScanIdentification::kManufacturer).GetValue(), u"0x00001234");
  // The first identification in the file is "configured"; the state left behind is that of the
  // second.
  EXPECT_EQ(read.GetConfiguredState(), u"notApplicable");
  // Neither the generic values from the earlier parse nor the two of the file's first
  // identification survive.
  EXPECT_TRUE(read.GetIdValues()->GetValues().empty());
}

}  // namespace
