// The DTM information document: new and cleared texts, a DTM's own document read back, the device type
// searches, copies, and the load from a DTM with and without its identification interface.
#include <gtest/gtest.h>

#include "FakeDtm.h"
#include "FdtTestSupport.h"
#include "fdt/documents/DtmInformation.h"
#include "fdt/typelib/PrivateInterfaces.h"

namespace {

using fdt_test::DataText;
using fdt_test::ExpectGolden;
using fdt_test::Written;

CDtmDeviceType* NewDeviceType(const char16_t* name, const char16_t* vendor, const char16_t* version,
                              std::vector<SBusCategoryData> categories = {}) {
  auto deviceType = std::make_unique<CDtmDeviceType>();
  SDeviceTypeData data;
  data.name = name;
  data.vendor = vendor;
  data.version = version;
  deviceType->Fill(data, categories, 106);
  return deviceType.release();
}

SBusCategoryData Category(const char16_t* protocolId, const char16_t* name) {
  SBusCategoryData data;
  data.busCategory = protocolId;
  data.busCategoryName = name;
  return data;
}

// A DTM's own document: two device types with their protocols.
std::unique_ptr<CDtmInformation> OwnDocument() {
  auto information = std::make_unique<CDtmInformation>();
  information->Clear();
  information->GetVersionInformation().Set(u"DtmVantra", u"Korvel", u"2.0.3.0", u"Device DTM");
  EXPECT_EQ(information->AddDeviceType(NewDeviceType(u"Vantra", u"Korvel", u"2.0",
                                                     {Category(kBusCategorySerialV2, kBusCategoryNameSerialV2)})),
            1);
  information->AddDeviceType(NewDeviceType(u"Vantra XL", u"Korvel", u"1.0",
                                           {Category(kBusCategorySerialV2, kBusCategoryNameSerialV2),
                                            Category(u"a2f0e4c0-6d1b-4c77-9e35-0f1d2c3b4a59", u"PROFIBUS DP")}));
  return information;
}

TEST(DtmInformation, NewAndClearedDocuments) {
  CDtmInformation information;
  ExpectGolden("dtm_information_new.xml", Written([&](BSTR* out) { return information.GetXml(out); }));
  information.AddDeviceType(new CDtmDeviceType);
  information.GetVersionInformation().Set(u"changed", u"", u"", u"");
  information.Clear();
  EXPECT_EQ(information.GetDeviceTypes().size(), 1u);
  EXPECT_EQ(information.GetVersionInformation().GetName(), u"Device");
  ExpectGolden("dtm_information_cleared.xml", Written([&](BSTR* out) { return information.GetXml(out); }));
  EXPECT_FALSE(information.GetXml(nullptr));
}

TEST(DtmInformation, OwnDocumentReadBack) {
  const auto own = OwnDocument();
  const std::u16string text = Written([&](BSTR* out) { return own->GetXml(out); });
  ExpectGolden("dtm_information_own.xml", text);

  CDtmInformation read;
  ASSERT_TRUE(ParseXmlFromText(text.c_str(), &read));
  EXPECT_EQ(read.GetFdtVersion().GetMajor(), u"1");
  EXPECT_EQ(read.GetFdtVersion().GetMinor(), u"2");
  EXPECT_TRUE(read.GetVersionInformation() == own->GetVersionInformation());
  ASSERT_EQ(read.GetDeviceTypes().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(CDtmDeviceType::Matches(own->GetDeviceTypes()[i].get(), read.GetDeviceTypes()[i].get()));
  }
  // Loading into a document that holds device types appends the new ones after the old.
  ASSERT_TRUE(ParseXmlFromText(DataText("dtm_information_foreign.xml").c_str(), &read));
  ASSERT_EQ(read.GetDeviceTypes().size(), 5u);
  EXPECT_EQ(read.GetDeviceTypes()[1]->GetName(), u"Vantra XL");
  EXPECT_EQ(read.GetDeviceTypes()[2]->GetName(), u"Drive A");
}

TEST(DtmInformation, FindsDeviceTypes) {
  const auto own = OwnDocument();
  const CDtmDeviceType* vantra = own->GetDeviceTypes()[0].get();
  const CDtmDeviceType* vantraXl = own->GetDeviceTypes()[1].get();
  const struct {
    const char* what;
    std::unique_ptr<CDtmDeviceType> pattern;
    const CDtmDeviceType* byProduct;   // FindDeviceType
    const CDtmDeviceType* byMatching;  // FindMatchingDeviceType
  } rows[] = {
      {"same name and vendor, other version",
       std::unique_ptr<CDtmDeviceType>(NewDeviceType(u"Vantra XL", u"Korvel", u"9.9")), vantraXl, nullptr},
      {"same product, version and protocols",
       std::unique_ptr<CDtmDeviceType>(
           NewDeviceType(u"Vantra", u"Korvel", u"2.0", {Category(kBusCategorySerialV2, kBusCategoryNameSerialV2)})),
       vantra, vantra},
      {"same product and version, no protocols",
       std::unique_ptr<CDtmDeviceType>(NewDeviceType(u"Vantra", u"Korvel", u"2.0")), vantra, nullptr},
      {"other vendor", std::unique_ptr<CDtmDeviceType>(NewDeviceType(u"Vantra", u"korvel", u"2.0")), nullptr, nullptr},
      {"unknown name", std::unique_ptr<CDtmDeviceType>(NewDeviceType(u"Brontal", u"Korvel", u"2.0")), nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(own->FindDeviceType(row.pattern.get()), row.byProduct);
    EXPECT_EQ(own->FindMatchingDeviceType(row.pattern.get()), row.byMatching);
  }
  // A pattern without parts finds nothing by product, but matches: the parts it lacks are not compared.
  auto bare = std::make_unique<CDtmDeviceType>();
  ASSERT_TRUE(ParseXmlFromText(u"<fdt:DtmDeviceType readAccess=\"1\"/>", bare.get()));
  EXPECT_EQ(own->FindDeviceType(bare.get()), nullptr);
  EXPECT_EQ(own->FindMatchingDeviceType(bare.get()), vantra);
  EXPECT_EQ(own->FindDeviceType(nullptr), nullptr);
  EXPECT_EQ(own->FindMatchingDeviceType(nullptr), nullptr);

  // Device types without version information are passed over.
  CDtmInformation foreign;
  ASSERT_TRUE(ParseXmlFromText(DataText("dtm_information_foreign.xml").c_str(), &foreign));
  const auto driveA = std::unique_ptr<CDtmDeviceType>(NewDeviceType(u"Drive A", u"Other Maker", u""));
  EXPECT_EQ(foreign.FindDeviceType(driveA.get()), foreign.GetDeviceTypes()[0].get());
}

TEST(DtmInformation, AssignmentCopiesDeviceTypesAndTexts) {
  const auto own = OwnDocument();
  own->GetDeviceTypes()[0]->SetDtmKind(CDtmDeviceType::kDeviceDtm);
  CDtmInformation copy;
  copy.AddDeviceType(new CDtmDeviceType);
  copy = *own;
  ASSERT_EQ(copy.GetDeviceTypes().size(), 2u);
  EXPECT_NE(copy.GetDeviceTypes()[0].get(), own->GetDeviceTypes()[0].get());
  EXPECT_EQ(copy.GetDeviceTypes()[0]->GetDtmKind(), CDtmDeviceType::kDeviceDtm);
  EXPECT_EQ(Written([&](BSTR* out) { return copy.GetXml(out); }), Written([&](BSTR* out) { return own->GetXml(out); }));
}

const char16_t kIdentification[] =
    u"<FDT><DeviceIdentification ident:DTMSupportLevel=\"genericSupport\">"
    u"<IdBusProtocol ident:value=\"KORVEL SERIAL V2\"/></DeviceIdentification></FDT>";

TEST(DtmInformation, LoadFromDtmAsksForTheIdentificationsOfEveryProtocol) {
  const auto own = OwnDocument();
  fdt_test::CFakeDtm dtm;
  dtm.information = Written([&](BSTR* out) { return own->GetXml(out); });
  dtm.identifications[kBusCategorySerialV2] = kIdentification;  // PROFIBUS DP fails its query

  CDtmInformation loaded;
  ASSERT_TRUE(loaded.LoadFromDtm(dtm.AsInformation()));
  ASSERT_EQ(loaded.GetDeviceTypes().size(), 2u);
  // One request per bus category, with the device type's type request.
  ASSERT_EQ(dtm.identificationRequests.size(), 3u);
  EXPECT_EQ(dtm.identificationRequests[0].first,
            Written([&](BSTR* out) { return loaded.GetDeviceTypes()[0]->GetTypeRequestXml(out); }));
  EXPECT_EQ(dtm.identificationRequests[0].second, kBusCategorySerialV2);
  EXPECT_EQ(dtm.identificationRequests[2].second, u"a2f0e4c0-6d1b-4c77-9e35-0f1d2c3b4a59");
  const auto& categories = loaded.GetDeviceTypes()[1]->GetBusCategories()->GetCategories();
  ASSERT_EQ(categories[0]->GetDeviceIdentifications()->GetIdentifications().size(), 1u);
  EXPECT_EQ(categories[0]->GetDeviceIdentifications()->GetIdentifications()[0]->GetSupportLevel(), u"genericSupport");
  // The failed query leaves its category's identifications as they were.
  EXPECT_TRUE(categories[1]->GetDeviceIdentifications()->GetIdentifications().empty());
  EXPECT_EQ(dtm.references, 1u);
}

TEST(DtmInformation, LoadFromDtmWithoutIdentificationsOrInformation) {
  const auto own = OwnDocument();
  fdt_test::CFakeDtm dtm;
  dtm.information = Written([&](BSTR* out) { return own->GetXml(out); });
  dtm.offersIdentifications = false;
  dtm.identifications[kBusCategorySerialV2] = kIdentification;
  CDtmInformation loaded;
  ASSERT_TRUE(loaded.LoadFromDtm(dtm.AsInformation()));
  EXPECT_TRUE(dtm.identificationRequests.empty());
  for (const auto& deviceType : loaded.GetDeviceTypes()) {
    for (const auto& category : deviceType->GetBusCategories()->GetCategories()) {
      EXPECT_TRUE(category->GetDeviceIdentifications()->GetIdentifications().empty());
    }
  }

  dtm.informationFails = true;
  CDtmInformation failed;
  EXPECT_FALSE(failed.LoadFromDtm(dtm.AsInformation()));
  dtm.informationFails = false;
  dtm.information = u"<FDT><DtmInfo>";
  EXPECT_FALSE(failed.LoadFromDtm(dtm.AsInformation()));
  EXPECT_TRUE(failed.GetDeviceTypes().empty());
  EXPECT_FALSE(failed.LoadFromDtm(nullptr));
  EXPECT_EQ(dtm.references, 1u);
}

}  // namespace
