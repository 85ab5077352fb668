// What every document shares: loading a text (null, malformed and hostile texts), owned elements taken at
// any depth under their exact qualified names, lists that loading extends, and copies onto themselves.
#include <gtest/gtest.h>

#include <string>

#include "FdtTestSupport.h"
#include "fdt/documents/DeviceIdentification.h"
#include "fdt/documents/DtmInformation.h"
#include "fdt/documents/DtmXmlControlData.h"

namespace {

using fdt_test::DataText;

// Checks the loading and copying rules shared by the FDT documents, mostly on one DTM information
// file with mixed prefixes and nesting. LoadForeign parses that file into a new object, and the
// tests then load more text into it, read its parts or assign it to itself. A failed parse leaves
// the object as it was, while a successful one adds to the lists already there. Callers that want
// a fresh list therefore need a fresh object.
std::unique_ptr<CDtmInformation> LoadForeign() {
  auto information = std::make_unique<CDtmInformation>();
  EXPECT_TRUE(ParseXmlFromText(DataText("dtm_information_foreign.xml").c_str(), information.get()));
  return information;
}

TEST(FdtDocumentLoading, RefusesNullAndMalformedTextsAndKeepsItsData) {
  auto information = LoadForeign();
  // The count of three is the baseline: a failed load that added or dropped a device type would
  // change it.
  ASSERT_EQ(information->GetDeviceTypes().size(), 3u);
  EXPECT_FALSE(ParseXmlFromText(nullptr, information.get()));
  EXPECT_FALSE(ParseXmlFromText(u"<FDT>", nullptr));
  // The third text holds a complete device type before the error at its end. The count stays at 3,
  // so elements read before a syntax error don't reach the object.
  for (const char16_t* text : {u"<FDT><DtmInfo></FDT>", u"<fdt:DtmDeviceType deviceTypeId=\"1\">",
                               u"<FDT><fdt:DtmDeviceType deviceTypeId=\"1\"/><", u"not xml"}) {
    SCOPED_TRACE(WideToUtf8(CStdStr<WCHAR>(text)));
    EXPECT_FALSE(ParseXmlFromText(text, information.get()));
    EXPECT_EQ(information->GetDeviceTypes().size(), 3u);
    EXPECT_EQ(information->GetVersionInformation().GetName(), u"Foreign DTM");
  }
}

TEST(FdtDocumentLoading, RefusesHostileNestingAndReadsOwnedElementsDeepDown) {
  // 100 000 open elements: the parse fails like any syntax error, with no deep recursion on the way.
  std::u16string hostile;
  for (int i = 0; i < 100000; ++i) hostile += u"<a>";
  CDtmInformation information;
  EXPECT_FALSE(ParseXmlFromText(hostile.c_str(), &information));
  std::u16string closed = hostile;
  // With the end tags added the text is well formed, so its depth alone is the reason for the
  // refusal.
  for (int i = 0; i < 100000; ++i) closed += u"</a>";
  EXPECT_FALSE(ParseXmlFromText(closed.c_str(), &information));
  EXPECT_TRUE(information.GetDeviceTypes().empty());

  // Nesting that real documents never reach but the reader still allows: an owned element at the bottom
  // is found.
  std::u16string deep;
  // 900 levels are accepted where 100 000 were refused, so the reader's limit lies between them.
  // The same object is used again, and a count of 1 also shows that the failed loads left nothing
  // behind.
  for (int i = 0; i < 900; ++i) deep += u"<a>";
  deep += u"<fdt:DtmDeviceType deviceTypeId=\"deep\"/>";
  for (int i = 0; i < 900; ++i) deep += u"</a>";
  ASSERT_TRUE(ParseXmlFromText(deep.c_str(), &information));
  ASSERT_EQ(information.GetDeviceTypes().size(), 1u);
  EXPECT_EQ(information.GetDeviceTypes()[0]->GetDeviceTypeId(), u"deep");
}

TEST(FdtDocumentLoading, TakesOwnedElementsAtAnyDepthByTheirExactNames) {
  auto information = LoadForeign();
  EXPECT_EQ(information->GetFdtVersion().GetMajor(), u"1");
  EXPECT_EQ(information->GetFdtVersion().GetMinor(), u"2");
  // Device types carry version information of their own, such as "Drive A" below. The DTM's name
  // must stay "Foreign DTM" and not be overwritten by a nested one.
  const CVersionInformation& own = information->GetVersionInformation();
  EXPECT_EQ(own.GetName(), u"Foreign DTM");
  EXPECT_EQ(own.GetVendor(), u"Other Maker");
  EXPECT_EQ(own.GetDate(), u"2010-04-01");
  EXPECT_FALSE(own.IsReadable());

  // Under "DtmDeviceTypes", directly under the root, and inside elements of other names; the unprefixed
  // and otherwise prefixed "DtmDeviceType" elements are not read.
  const auto& types = information->GetDeviceTypes();
  // The order is that of the document, whatever the depth of the elements. The assertion stops the
  // test before an index could run past the end.
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0]->GetDeviceTypeId(), u"17");
  EXPECT_EQ(types[1]->GetDeviceTypeId(), u"0x10");
  EXPECT_EQ(types[2]->GetDeviceTypeId(), u"3");

  const CDtmDeviceType& first = *types[0];
  EXPECT_EQ(first.GetManufacturerId(), u"0x1A2B");
  // The value follows the prefix of the text: 0x1A2B is 4096 + 2560 + 32 + 11 = 6699, while the
  // type id "17" without prefix is decimal 17.
  EXPECT_EQ(first.GetManufacturerIdValue(), 6699u);
  EXPECT_EQ(first.GetDeviceTypeIdValue(), 17u);
  EXPECT_EQ(first.GetNodeId(), u"dt1");
  EXPECT_FALSE(first.IsReadable());
  EXPECT_TRUE(first.IsWritable());
  EXPECT_EQ(first.GetMinGuiCompatibilityVersion(), 3);
  ASSERT_NE(first.GetVersionInformation(), nullptr);
  EXPECT_EQ(first.GetName(), u"Drive A");
  // An optional part that the document lacks is a null pointer, not an empty object, so callers
  // must test it before use.
  EXPECT_EQ(first.GetSupportedLanguages(), nullptr);
  ASSERT_NE(first.GetBusCategories(), nullptr);
  EXPECT_EQ(first.GetBusCategories()->GetNodeId(), u"bc");
  ASSERT_EQ(first.GetBusCategories()->GetCategories().size(), 1u);
  const CBusCategory& category = *first.GetBusCategories()->GetCategories()[0];
  EXPECT_EQ(category.GetBusCategoryName(), u"PROFIBUS DP");
  ASSERT_EQ(category.GetPhysicalLayers().size(), 2u);
  EXPECT_EQ(category.GetPhysicalLayers()[1]->GetName(), u"Fibre");
  ASSERT_EQ(category.GetCommunicationTypes().size(), 1u);
  EXPECT_EQ(category.GetCommunicationTypes()[0]->GetCommunicationTypeValue(), CCommunicationTypeEntry::kRequired);
  ASSERT_NE(first.GetDeviceIcon(), nullptr);
  EXPECT_EQ(first.GetDeviceIcon()->GetPath(), u"icons/drive.ico");

  // A number that does not convert keeps its value; a part under another prefix is absent.
  const CDtmDeviceType& second = *types[1];
  EXPECT_EQ(second.GetManufacturerIdValue(), 0u);
  // The id "0x10" is read as hexadecimal, which gives 16 and not 10.
  EXPECT_EQ(second.GetDeviceTypeIdValue(), 16u);
  EXPECT_EQ(second.GetVersionInformation(), nullptr);
  ASSERT_NE(second.GetSupportedLanguages(), nullptr);
  ASSERT_EQ(second.GetSupportedLanguages()->GetLanguages().size(), 1u);
  EXPECT_EQ(second.GetSupportedLanguages()->GetLanguages()[0]->GetLanguageName(), u"German");

  // Missing attributes keep the defaults of a new device type.
  const CDtmDeviceType& third = *types[2];
  // The access rights are kept as text, and the two queries below interpret it: "1" is readable,
  // "0" is not writable.
  EXPECT_EQ(third.GetReadAccess(), u"1");
  EXPECT_EQ(third.GetWriteAccess(), u"0");
  EXPECT_TRUE(third.IsReadable());
  EXPECT_FALSE(third.IsWritable());
  EXPECT_TRUE(third.GetManufacturerId().empty());
}

TEST(FdtDocumentLoading, LoadingTwiceExtendsTheLists) {
  auto information = LoadForeign();
  ASSERT_TRUE(ParseXmlFromText(DataText("dtm_information_foreign.xml").c_str(), information.get()));
  // Three types from each load. Index 3 is the first one of the second load, so its id is "17"
  // again: equal entries are neither merged nor refused.
  ASSERT_EQ(information->GetDeviceTypes().size(), 6u);
  EXPECT_EQ(information->GetDeviceTypes()[3]->GetDeviceTypeId(), u"17");

  CDeviceIdentifications identifications;
  ASSERT_TRUE(ParseXmlFromText(DataText("device_identifications.xml").c_str(), &identifications));
  ASSERT_TRUE(ParseXmlFromText(DataText("device_identifications.xml").c_str(), &identifications));
  // The file holds two identifications, and loading it twice gives four.
  EXPECT_EQ(identifications.GetIdentifications().size(), 4u);
}

TEST(FdtDocumentCopies, AnObjectCopiedOntoItselfIsUnchanged) {
  auto information = LoadForeign();
  // The assignment runs through a second reference to the same object. An assignment that emptied
  // its lists before copying would lose the source together with the target.
  CDtmInformation& alias = *information;
  *information = alias;
  ASSERT_EQ(information->GetDeviceTypes().size(), 3u);
  EXPECT_EQ(information->GetDeviceTypes()[0]->GetName(), u"Drive A");
  EXPECT_EQ(information->GetVersionInformation().GetName(), u"Foreign DTM");

  CDtmDeviceType& deviceType = *information->GetDeviceTypes()[0];
  CDtmDeviceType& sameType = deviceType;
  deviceType = sameType;
  EXPECT_EQ(deviceType.GetBusCategories()->GetCategories().size(), 1u);
  EXPECT_EQ(deviceType.GetDeviceIcon()->GetPath(), u"icons/drive.ico");

  // Fetched only after the device type was assigned, because an assignment may replace the parts
  // it owns and leave earlier references dangling. The category below is fetched in the same
  // order.
  CBusCategories& categories = *deviceType.GetBusCategories();
  CBusCategories& sameCategories = categories;
  categories = sameCategories;
  ASSERT_EQ(categories.GetCategories().size(), 1u);
  CBusCategory& category = *categories.GetCategories()[0];
  CBusCategory& sameCategory = category;
  category = sameCategory;
  EXPECT_EQ(category.GetPhysicalLayers().size(), 2u);

  CDeviceIdentifications identifications;
  ASSERT_TRUE(ParseXmlFromText(DataText("device_identifications.xml").c_str(), &identifications));
  CDeviceIdentification& identification = *identifications.GetIdentifications()[0];
  CDeviceIdentification& sameIdentification = identification;
  identification = sameIdentification;
  EXPECT_EQ(identification.GetFixedValue(CDeviceIdentification::kManufacturer)->GetRegExprs().size(), 3u);
  EXPECT_EQ(identification.GetIdValues()->GetValues().size(), 2u);
  // CopyTo returns its target, and copying onto itself must neither double nor empty the list of
  // two.
  EXPECT_EQ(identifications.CopyTo(&identifications), &identifications);
  EXPECT_EQ(identifications.GetIdentifications().size(), 2u);
}

}  // namespace
