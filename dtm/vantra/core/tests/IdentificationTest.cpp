// The DTM information document with its one device type, and the device type identification document the
// frame asks for per protocol: the reference record, the exact protocol match, empty lists, building twice and
// the frame's reader of the document.
#include "dtm/vantra/core/DeviceTypeIdent.h"
#include "fdt/documents/DeviceIdentification.h"
#include "fdt/documents/DtmInformation.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace vantra_core_tests {
namespace {

using namespace korvel::dtm_vantra;

std::u16string Take(BSTR text) {
  std::u16string result(text != nullptr ? text : u"", text != nullptr ? SysStringLen(text) : 0);
  SysFreeString(text);
  return result;
}

std::u16string Document(const CDtmDeviceType& deviceType, const CStdStr<WCHAR>& protocol) {
  BSTR text = nullptr;
  if (!GetDeviceTypeIdentXml(protocol, deviceType, &text)) return u"none";
  return Take(text);
}

std::size_t Count(const std::u16string& text, const std::u16string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Identification, TheInformationDocumentHasOneDeviceTypeOnTheSerialProtocol) {
  CDtmVantraImpl impl;
  BSTR text = nullptr;
  ASSERT_TRUE(impl.GetInformation(&text));
  CDtmInformation information;
  ASSERT_TRUE(ParseXmlFromText(text, &information));
  SysFreeString(text);
  ASSERT_EQ(information.GetDeviceTypes().size(), 1u);
  const CDtmDeviceType& deviceType = *information.GetDeviceTypes().front();
  EXPECT_EQ(deviceType.GetName(), u"VANTRA");
  EXPECT_EQ(deviceType.GetVersion(), u"0001h");
  EXPECT_EQ(deviceType.GetMinGuiCompatibilityVersion(), 2);
  EXPECT_EQ(deviceType.GetVersionInformation()->GetDescriptor(), u"VANTRA Servo Amplifier");
  ASSERT_NE(deviceType.GetDeviceIcon(), nullptr);
  std::vector<CBusCategory*> categories;
  ASSERT_TRUE(deviceType.GetBusCategories(&categories, false));
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0]->GetBusCategory(), kBusCategorySerialV2);
  EXPECT_EQ(categories[0]->GetBusCategoryName(), kBusCategoryNameSerialV2);
}

TEST(Identification, TheReferenceRecordGivesSixSlotsAndThreeValues) {
  CDtmDeviceType deviceType;
  FillDeviceType(deviceType);
  BuildDeviceIdentifications(deviceType, u"ProtocolStack", DeviceIdentRecord());
  const std::u16string text = Document(deviceType, kBusCategorySerialV2);
  ASSERT_NE(text, u"none");
  // Read back with the library's reader: the same values (its support level attribute has another name).
  CDeviceIdentifications read;
  ASSERT_TRUE(ParseXmlFromText(text.c_str(), &read));
  ASSERT_EQ(read.GetIdentifications().size(), 1u);
  const CDeviceIdentification& identification = *read.GetIdentifications().front();
  EXPECT_TRUE(identification.GetSupportLevel().empty());
  struct Slot {
    int index;
    const char16_t* protocolSpecificName;
    std::u16string value;
  };
  const Slot expectedSlots[] = {
      {CDeviceIdentification::kBusProtocol, u"ProtocolStack", kBusCategoryNameSerialV2},
      {CDeviceIdentification::kBusProtocolVersion, u"", u""},
      {CDeviceIdentification::kManufacturer, u"VendorId", DeviceIdentRecord().texts[1]},
      {CDeviceIdentification::kTypeId, u"DeviceType", u""},
      {CDeviceIdentification::kSoftwareRevision, u"", u""},
      {CDeviceIdentification::kHardwareRevision, u"", u""},
  };
  for (const Slot& slot : expectedSlots) {
    SCOPED_TRACE(slot.index);
    const CDeviceIdentValue* value = identification.GetFixedValue(slot.index);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetProtocolSpecificName(), slot.protocolSpecificName);
    EXPECT_EQ(value->GetValue(), slot.value);
  }
  // "0x" and eight hexadecimal digits.
  const std::u16string vendor = DeviceIdentRecord().texts[1];
  ASSERT_EQ(vendor.size(), 10u);
  EXPECT_EQ(vendor.substr(0, 2), u"0x");
  ASSERT_EQ(identification.GetIdValues()->GetValues().size(), 3u);
  const char16_t* const names[] = {u"IdDeviceName", u"IdProductCode", u"IdRevision"};
  const char16_t* const specific[] = {u"DeviceName", u"ProductCode", u"RevisionNumber"};
  for (std::size_t i = 0; i < 3; ++i) {
    const CDeviceIdentValue& value = *identification.GetIdValues()->GetValues()[i];
    EXPECT_EQ(value.GetName(), names[i]);
    EXPECT_EQ(value.GetProtocolSpecificName(), specific[i]);
  }
  EXPECT_EQ(identification.GetIdValues()->GetValues()[0]->GetValue(), u"VANTRA");
  // Six slot elements, every attribute written, no patterns, the writer's name of the support level.
  EXPECT_EQ(Count(text, u"ident:RegExpr"), 0u);
  EXPECT_EQ(Count(text, u"ident:idDTMSupportLevel=\"genericSupport\""), 1u);
  EXPECT_EQ(Count(text, u"<IdHardwareRevision ident:value=\"\" ident:protocolSpecificName=\"\""), 1u);
  EXPECT_EQ(Count(text, u"xmlns=\"x-schema:DTMDeviceTypeIdentSchema.xml\""), 1u);
}

TEST(Identification, TheProtocolMustMatchExactlyAndEachBuildAddsOne) {
  CDtmDeviceType deviceType;
  FillDeviceType(deviceType);
  // No identification yet: an empty list, still a document.
  const std::u16string empty = Document(deviceType, kBusCategorySerialV2);
  EXPECT_NE(empty, u"none");
  EXPECT_EQ(Count(empty, u"<DeviceIdentification "), 0u);
  EXPECT_EQ(Count(empty, u"DeviceIdentifications"), 1u);

  std::u16string upper = kBusCategorySerialV2;
  for (auto& c : upper) c = (c >= u'a' && c <= u'f') ? static_cast<char16_t>(c - 32) : c;
  EXPECT_EQ(Document(deviceType, upper), u"none");
  EXPECT_EQ(Document(deviceType, u""), u"none");
  EXPECT_EQ(Document(deviceType, u"7f3c2a10-5d4e-4b8a-9c61-2e0f8b1d4a04"), u"none");

  BuildDeviceIdentifications(deviceType, u"ProtocolStack", DeviceIdentRecord());
  BuildDeviceIdentifications(deviceType, u"ProtocolStack", DeviceIdentRecord());
  EXPECT_EQ(Count(Document(deviceType, kBusCategorySerialV2), u"<DeviceIdentification "), 2u);

  // A pattern with one text is written with both attributes; two empty ones add none.
  CDeviceIdentValue value;
  AddRegExpr(value, u"", u"");
  EXPECT_TRUE(value.GetRegExprs().empty());
  AddRegExpr(value, u"VAN", u"");
  ASSERT_EQ(value.GetRegExprs().size(), 1u);
  SDeviceIdentRecord record = DeviceIdentRecord();
  record.texts[2] = u"0x00";
  CDtmDeviceType patterned;
  FillDeviceType(patterned);
  BuildDeviceIdentifications(patterned, u"ProtocolStack", record);
  EXPECT_EQ(Count(Document(patterned, kBusCategorySerialV2), u"<ident:RegExpr match=\"0x00\" nomatch=\"\""), 1u);
  BSTR untouched = reinterpret_cast<BSTR>(1);
  EXPECT_FALSE(GetDeviceTypeIdentXml(u"none", deviceType, &untouched));
  EXPECT_EQ(untouched, reinterpret_cast<BSTR>(1));
}

TEST(Identification, TheDtmAnswersATypeRequestOfItsDeviceType) {
  CDtmVantraImpl impl;
  CDtmDeviceType request;
  FillDeviceType(request);
  BSTR requestText = nullptr;
  ASSERT_TRUE(request.GetTypeRequestXml(&requestText));
  BSTR out = nullptr;
  EXPECT_TRUE(impl.GetDeviceIdentificationInformation(requestText, kBusCategorySerialV2, &out));
  EXPECT_EQ(Count(Take(out), u"<DeviceIdentification "), 1u);
  EXPECT_FALSE(impl.GetDeviceIdentificationInformation(requestText, u"other", &out));
  EXPECT_FALSE(impl.GetDeviceIdentificationInformation(u"<not xml", kBusCategorySerialV2, &out));
  SysFreeString(requestText);
}

}  // namespace
}  // namespace vantra_core_tests
