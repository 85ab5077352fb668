// How the frame rates a scanned device against the device identifications of a device type (which DTM
// serves it), the physical layers of bus categories, the scan list's accessors and the entry of the list of
// running DTMs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FdtTestSupport.h"
#include "fdt/documents/DtmInformation.h"
#include "fdt/documents/ScanIdentification.h"

namespace {

using fdt_test::ExpectGolden;

// A device type of one bus category "p-id" named "PROFIBUS" whose identifications are the given
// "DeviceIdentification" elements.
std::unique_ptr<CDtmDeviceType> DeviceType(const std::u16string& identifications) {
  // Built in two parses: the first document creates the bus category, the second is read straight
  // into that category's identifications. The order matters, because at(0) throws if the category
  // does not exist yet.
  auto deviceType = std::make_unique<CDtmDeviceType>();
  EXPECT_TRUE(
      ParseXmlFromText(u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType>"
                       u"<fdt:BusCategories><fdt:BusCategory busCategory=\"p-id\" busCategoryName=\"PROFIBUS\"/>"
                       u"</fdt:BusCategories></fdt:DtmDeviceType></FDT>",
                       deviceType.get()));
  CBusCategory& category = *deviceType->GetBusCategories()->GetCategories().at(0);
  const std::u16string text = u"<FDT xmlns:ident=\"x-schema:DTMIdentSchema.xml\"><DeviceIdentifications>" +
                              identifications + u"</DeviceIdentifications></FDT>";
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), category.GetDeviceIdentifications()));
  return deviceType;
}

// A scanned device from the children of its "ScanIdentification" element.
std::unique_ptr<CScanIdentification> Scan(const std::u16string& values) {
  // The scan is parsed from XML and not filled by SetScannedDevice, so a row can leave out values,
  // even the protocol.
  auto scan = std::make_unique<CScanIdentification>();
  const std::u16string text = u"<FDT xmlns:ident=\"x-schema:DTMIdentSchema.xml\"><ScanIdentification>" + values +
                              u"</ScanIdentification></FDT>";
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), scan.get()));
  return scan;
}

// Builds one fixed value, with its patterns as child elements. The texts go into the XML
// unescaped, so arguments must not contain quotes, ampersands or angle brackets.
std::u16string Value(const std::u16string& name, const std::u16string& value, const std::u16string& patterns = u"") {
  return u"<" + name + u" ident:value=\"" + value + u"\">" + patterns + u"</" + name + u">";
}
// The value must begin with match and must not begin with noMatch; an empty text switches off its
// half of the test.
std::u16string Pattern(const std::u16string& match, const std::u16string& noMatch) {
  return u"<ident:RegExpr match=\"" + match + u"\" nomatch=\"" + noMatch + u"\"/>";
}
// Used on both sides. In a device type an empty value accepts whatever the scan has under that
// name, but the name must be present.
std::u16string Generic(const std::u16string& name, const std::u16string& value) {
  return u"<IdValue ident:name=\"" + name + u"\" ident:value=\"" + value + u"\"/>";
}
std::u16string Identification(const std::u16string& values) {
  return u"<DeviceIdentification>" + values + u"</DeviceIdentification>";
}

// The level names the last value that decided: 2 for manufacturer, 3 for type, 4 for software
// revision, 5 for hardware revision, then the generic values. The length is that of the text the
// device type declared and the scan matched. Candidates are compared by level first and by length
// second, so level 4 with length 1 beats level 3 with length 6.
TEST(SupportLevel, RatesScannedDevicesByTheDeepestValueThatDecided) {
  // Shared by three rows. 1245 begins with 12 and not with 123, so it matches with length 2, the
  // length of the prefix and not of the value. 1234 hits the exclusion, and 9912 has the 12 in the
  // wrong place.
  const std::u16string twelve = Value(u"IdManufacturer", u"", Pattern(u"12", u"123"));
  // Plain values ignore case, so "ABC" accepts "abc", while patterns do not. In the row with
  // generic values, IdC is the third one and gives 5 + 3 = 8 with the length of "yz"; IdB is empty
  // and decides nothing, and the order in the scan plays no part.
  const struct {
    const char* name;
    std::u16string identifications;
    std::u16string scan;
    int level;
    int length;
  } rows[] = {
      {"a scan without protocol is compared with every category", Identification(Value(u"IdManufacturer", u"ABC")),
       Value(u"IdManufacturer", u"abc"), 2, 3},
      {"the protocol names the category without regard to case", Identification(Value(u"IdTypeID", u"7")),
       Value(u"IdBusProtocol", u"profibus") + Value(u"IdTypeID", u"7"), 3, 1},
      {"and its identifier as well", Identification(Value(u"IdTypeID", u"7")),
       Value(u"IdBusProtocol", u"P-ID") + Value(u"IdTypeID", u"7"), 3, 1},
      {"another protocol passes the category over", Identification(Value(u"IdTypeID", u"7")),
       Value(u"IdBusProtocol", u"CANopen") + Value(u"IdTypeID", u"7"), -1, 0},
      {"prefix 12 but not 123: 1245", Identification(twelve), Value(u"IdManufacturer", u"1245"), 2, 2},
      {"prefix 12 but not 123: 1234", Identification(twelve), Value(u"IdManufacturer", u"1234"), -1, 0},
      {"prefix 12 but not 123: 9912", Identification(twelve), Value(u"IdManufacturer", u"9912"), -1, 0},
      {"patterns compare with case", Identification(Value(u"IdManufacturer", u"", Pattern(u"Abc", u""))),
       Value(u"IdManufacturer", u"abc"), -1, 0},
      {"a plain value is compared whole", Identification(Value(u"IdManufacturer", u"ABC")),
       Value(u"IdManufacturer", u"ABCD"), -1, 0},
      {"a value that does not match fails the identification",
       Identification(Value(u"IdManufacturer", u"ABC") + Value(u"IdHardwareRevision", u"2")),
       Value(u"IdManufacturer", u"ABC") + Value(u"IdHardwareRevision", u"3"), -1, 0},
      {"the deepest value decides",
       Identification(Value(u"IdManufacturer", u"ABC") + Value(u"IdHardwareRevision", u"2")),
       Value(u"IdManufacturer", u"ABC") + Value(u"IdHardwareRevision", u"2"), 5, 1},
      {"two at level 3: the longer wins",
       Identification(Value(u"IdTypeID", u"", Pattern(u"12", u""))) +
           Identification(Value(u"IdTypeID", u"", Pattern(u"1234", u""))),
       Value(u"IdTypeID", u"123456"), 3, 4},
      {"and a deeper level beats a longer text",
       Identification(Value(u"IdTypeID", u"123456")) + Identification(Value(u"IdSoftwareRevision", u"1")),
       Value(u"IdTypeID", u"123456") + Value(u"IdSoftwareRevision", u"1"), 4, 1},
      {"a generic value the scan lacks fails even when all else matches",
       Identification(Value(u"IdManufacturer", u"ABC") + u"<IdValues>" + Generic(u"IdDeviceName", u"") +
                      u"</IdValues>"),
       Value(u"IdManufacturer", u"ABC"), -1, 0},
      {"generic values rank after the fixed ones, the last that decided",
       Identification(Value(u"IdManufacturer", u"ABC") + u"<IdValues>" + Generic(u"IdA", u"x") + Generic(u"IdB", u"") +
                      Generic(u"IdC", u"yz") + u"</IdValues>"),
       Value(u"IdManufacturer", u"ABC") + u"<IdValues>" + Generic(u"IdC", u"YZ") + Generic(u"IdB", u"q") +
           Generic(u"IdA", u"X") + u"</IdValues>",
       8, 2},
      {"all values empty match everything at level -1", Identification(u""),
       Value(u"IdBusProtocol", u"PROFIBUS") + Value(u"IdManufacturer", u"anything"), -1, 0},
  };
  for (const auto& row : rows) {
    // Adds the row's name to failure messages, which would otherwise not tell which row failed.
    SCOPED_TRACE(row.name);
    const auto deviceType = DeviceType(row.identifications);
    const auto scan = Scan(row.scan);
    // 99 is never an expected result, so the checks prove that both outputs are written, also on
    // failure, where they become -1 and 0.
    int level = 99, length = 99;
    // Support means a level of at least 0. An identification whose values are all empty therefore
    // excludes nothing and still counts as unsupported, at level -1.
    EXPECT_EQ(deviceType->GetSupportLevel(scan.get(), &level, &length), row.level >= 0);
    EXPECT_EQ(level, row.level);
    EXPECT_EQ(length, row.length);
  }

  const auto deviceType = DeviceType(Identification(Value(u"IdManufacturer", u"ABC")));
  int level = 99, length = 99;
  // A null scan is refused, but the outputs are still reset from 99.
  EXPECT_FALSE(deviceType->GetSupportLevel(nullptr, &level, &length));
  EXPECT_EQ(level, -1);
  EXPECT_EQ(length, 0);
  // Both outputs may be null when only the answer matters. The temporary scan lives until the end
  // of the full expression, so get() stays valid during the call.
  EXPECT_TRUE(deviceType->GetSupportLevel(Scan(Value(u"IdManufacturer", u"abc")).get(), nullptr, nullptr));
  // A device type without identifications supports nothing.
  EXPECT_FALSE(CDtmDeviceType().GetSupportLevel(Scan(u"").get(), &level, &length));
}

// Calls the pattern, the single value and the identification directly, to pin down their handling
// of null and their outputs, which the rating above shows only in combination.
TEST(SupportLevel, ThePartsAnswerAloneAndWriteOnlyWhatTheyAreGiven) {
  CDeviceIdentRegExpr pattern;
  pattern.Set(u"", u"");
  // Starts at 7 so that the 0 expected below must have been written by Match.
  int length = 7;
  EXPECT_TRUE(pattern.Match(u"anything", &length));
  EXPECT_EQ(length, 0);
  pattern.Set(u"ab", u"");
  // The value is shorter than the prefix "ab", which is a mismatch.
  EXPECT_FALSE(pattern.Match(u"a", &length));
  EXPECT_EQ(length, 0);
  // Only the exclusion is active. "xy" begins with x and is rejected; "yx" holds an x further on
  // and passes, as only the beginning is compared.
  pattern.Set(u"", u"x");
  EXPECT_FALSE(pattern.Match(u"xy", nullptr));
  EXPECT_TRUE(pattern.Match(u"yx", nullptr));

  CDeviceIdentValue value;
  EXPECT_FALSE(value.Match(nullptr, &length));
  const auto deviceType =
      DeviceType(Identification(u"<IdValues>" + Generic(u"IdA", u"1") + Generic(u"IdB", u"") + u"</IdValues>"));
  const CDeviceIdentification& identification =
      *deviceType->GetBusCategories()->GetCategories()[0]->GetDeviceIdentifications()->GetIdentifications().at(0);
  const auto scan = Scan(u"<IdValues>" + Generic(u"IdA", u"1") + Generic(u"IdB", u"2") + u"</IdValues>");
  int index = 0;
  // The scan and both outputs are required here, unlike in GetSupportLevel, which accepts null
  // outputs.
  EXPECT_FALSE(identification.MatchIdValues(nullptr, &index, &length));
  EXPECT_FALSE(identification.MatchIdValues(scan.get(), nullptr, &length));
  EXPECT_FALSE(identification.MatchIdValues(scan.get(), &index, nullptr));
  ASSERT_TRUE(identification.MatchIdValues(scan.get(), &index, &length));
  // The index counts from one and belongs to the last generic value that decided: IdA, the first.
  // IdB is empty, so it matches the scan's "2" without moving index or length.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(length, 1);
  // Without generic values the outputs stay as they were.
  index = length = 5;
  const auto plain = DeviceType(Identification(u""));
  EXPECT_TRUE(
      plain->GetBusCategories()->GetCategories()[0]->GetDeviceIdentifications()->GetIdentifications()[0]->MatchIdValues(
          scan.get(), &index, &length));
  // A caller must therefore set index and length before the call, or it would read stale values
  // after a successful match.
  EXPECT_EQ(index, 5);
  EXPECT_EQ(length, 5);
  EXPECT_FALSE(identification.Match(nullptr, &index, &length));
}

TEST(PhysicalLayers, TheFirstCategoryOfTheProtocolDecides) {
  CDtmDeviceType deviceType;
  ASSERT_TRUE(ParseXmlFromText(
      u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType><fdt:BusCategories>"
      u"<fdt:BusCategory busCategory=\"p1\"><fdt:PhysicalLayer physicalLayer=\"RS485\" physicalLayerName=\"RS 485\"/>"
      u"<fdt:PhysicalLayer physicalLayer=\"USB\" physicalLayerName=\"Universal\"/></fdt:BusCategory>"
      u"<fdt:BusCategory busCategory=\"p1\"><fdt:PhysicalLayer physicalLayer=\"CAN\"/></fdt:BusCategory>"
      u"<fdt:BusCategory busCategory=\"p2\"/></fdt:BusCategories></fdt:DtmDeviceType></FDT>",
      &deviceType));
  EXPECT_TRUE(deviceType.SupportsPhysicalLayer(u"p1", u"USB"));
  EXPECT_TRUE(deviceType.SupportsPhysicalLayer(u"p1", u"RS485"));
  EXPECT_FALSE(deviceType.SupportsPhysicalLayer(u"p1", u"CAN"));  // only in the second category of p1
  // Both the layer and the category are compared with case, unlike the protocol in the rating
  // above, where "profibus" finds "PROFIBUS".
  EXPECT_FALSE(deviceType.SupportsPhysicalLayer(u"p1", u"usb"));
  EXPECT_FALSE(deviceType.SupportsPhysicalLayer(u"P1", u"USB"));
  // The category p2 has no layers, and an empty layer name does not count as a match.
  EXPECT_FALSE(deviceType.SupportsPhysicalLayer(u"p2", u""));
  EXPECT_FALSE(deviceType.SupportsPhysicalLayer(u"p3", u"USB"));

  const CBusCategory& first = *deviceType.GetBusCategories()->GetCategories()[0];
  // The vector starts with a stale pair; a size of 2 and not 3 below shows that the call replaces
  // the contents.
  std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> layers{{u"old", u"old"}};
  ASSERT_TRUE(first.GetPhysicalLayers(&layers));
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0], std::make_pair(CStdStr<WCHAR>(u"RS485"), CStdStr<WCHAR>(u"RS 485")));
  EXPECT_EQ(layers[1], std::make_pair(CStdStr<WCHAR>(u"USB"), CStdStr<WCHAR>(u"Universal")));
  EXPECT_FALSE(first.GetPhysicalLayers(nullptr));

  // The null entry must vanish too: three categories, not four. With false the pointers are the
  // device type's own objects, so the caller must not delete them.
  std::vector<CBusCategory*> shallow{nullptr};
  ASSERT_TRUE(deviceType.GetBusCategories(&shallow, false));
  ASSERT_EQ(shallow.size(), 3u);
  EXPECT_EQ(shallow[0], &first);
  // With true the caller receives copies, with their physical layers, and has to delete them, as
  // the loop below does.
  std::vector<CBusCategory*> deep;
  ASSERT_TRUE(deviceType.GetBusCategories(&deep, true));
  EXPECT_NE(deep[0], &first);
  EXPECT_TRUE(deep[0]->HasPhysicalLayer(u"USB"));
  for (CBusCategory* category : deep) delete category;
  EXPECT_FALSE(deviceType.GetBusCategories(nullptr, false));
}

TEST(ScanIdentifications, TheFramesAccessorsToAScanResult) {
  CScanIdentifications list;
  ASSERT_TRUE(ParseXmlFromText(fdt_test::DataText("scan_identifications.xml").c_str(), &list));
  ASSERT_EQ(list.GetCount(), 2);
  // Indexes on either side of the valid range 0 to 1 give null and not an error.
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(2), nullptr);
  // The reference points into the list, so it must not be used after DeleteAll below.
  const CScanIdentification& first = *list.GetAt(0);
  EXPECT_EQ(first.GetIdBusProtocol(), u"KORVEL SERIAL V2");
  EXPECT_EQ(first.GetIdAddress(), u"1");
  ASSERT_NE(first.FindIdValue(u"IdProductCode"), nullptr);
  EXPECT_EQ(first.FindIdValue(u"IdProductCode")->GetValue(), u"0x00000042");
  // Names of generic values are looked up with case, and an unknown name gives null.
  EXPECT_EQ(first.FindIdValue(u"idproductcode"), nullptr);
  EXPECT_EQ(first.FindIdValue(u"not a value"), nullptr);
  EXPECT_EQ(list.GetAt(1)->GetIdAddress(), u"2");
  EXPECT_EQ(list.GetAt(1)->FindIdValue(u"IdDeviceName"), nullptr);
  list.DeleteAll();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(DtmInformationEntry, OneDtmInfoElementUnderTheTargetsCurrentElement) {
  CDtmInformation information;
  ASSERT_TRUE(ParseXmlFromText(fdt_test::DataText("dtm_information_foreign.xml").c_str(), &information));
  // Without at least one device type the loop at the end would check nothing and still pass.
  ASSERT_FALSE(information.GetDeviceTypes().empty());
  XML_PARSER list;
  ASSERT_TRUE(list.ParseString("<FDT><DtmInfoList/></FDT>"));
  list.GotoRootElement();
  // The parser's current element decides where entries go, so it has to stand on DtmInfoList
  // before the first write.
  ASSERT_TRUE(list.GotoChild(u"DtmInfoList"));
  EXPECT_FALSE(information.WriteDtmInfo(nullptr));
  ASSERT_TRUE(information.WriteDtmInfo(&list));
  // The second write must produce a sibling of the first entry, not a child of it.
  ASSERT_TRUE(information.WriteDtmInfo(&list));
  // The target stands where it stood: the next element goes beside the entries.
  list.AddChildElement(u"After");
  CStdStr<WCHAR> text;
  ASSERT_TRUE(list.GetXmlText(text));
  ExpectGolden("dtm_info_list_two_entries.xml", text);

  const CLSID clsid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Class identifier and kind are set on the information but read back from each device type in
  // the loop below, so the setters must pass them on.
  EXPECT_TRUE(information.SetDtmClassId(clsid));
  EXPECT_TRUE(information.SetDtmKind(CDtmDeviceType::kCommunicationDtm));
  // The null entry stays at index 0, because this call appends where GetBusCategories replaces.
  // Hence the loop starts at 1 and compares with index i - 1.
  std::vector<CDtmDeviceType*> deviceTypes{nullptr};
  ASSERT_TRUE(information.GetDeviceTypes(&deviceTypes));
  ASSERT_EQ(deviceTypes.size(), information.GetDeviceTypes().size() + 1);  // appended
  for (std::size_t i = 1; i < deviceTypes.size(); ++i) {
    // The pointers are the information's own objects, not copies, so nothing is deleted here.
    EXPECT_EQ(deviceTypes[i], information.GetDeviceTypes()[i - 1].get());
    EXPECT_TRUE(IsEqualGUID(deviceTypes[i]->GetDtmClassId(), clsid));
    EXPECT_EQ(deviceTypes[i]->GetDtmKind(), 1);
  }
  EXPECT_FALSE(information.GetDeviceTypes(nullptr));
}

}  // namespace
