// The parts of a device type: version information and FDT version, languages and icon, communication types,
// physical layers and bus categories, written (golden texts) and read back.
#include <gtest/gtest.h>

#include <sstream>

#include "FdtTestSupport.h"
#include "common/XmlReader.h"
#include "fdt/documents/BusCategory.h"
#include "fdt/documents/SupportedLanguages.h"
#include "fdt/documents/VersionInformation.h"

namespace {

using fdt_test::ExpectGolden;

// A document of parts: the root "FDT", then what `body` writes below it.
std::u16string PartsText(const std::function<bool(XML_PARSER&)>& body) {
  return fdt_test::Written([&](BSTR* out) { return korvel::fdt::WriteDocument(out, {}, body); });
}

// A parser holding `text`, with the cursor on the first element named `name` below the root.
std::unique_ptr<XML_PARSER> At(const std::u16string& text, const WCHAR* name, int index = 0) {
  auto parser = std::make_unique<XML_PARSER>();
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), parser.get()));
  parser->GotoRootElement();
  EXPECT_TRUE(parser->GotoChild(name));
  for (int i = 0; i < index; ++i) EXPECT_TRUE(parser->GotoNextSibling(name));
  return parser;
}

CVersionInformation FullVersion() {
  CVersionInformation version;
  version.Set(u"Vantra", u"Korvel", u"2.0.3.0", u"Servo <controller> & drive");
  version.SetDate(u"2011-03-07");
  version.SetNodeId(u"v1");
  return version;
}

TEST(VersionInformation, WritesItsAttributesInOrderAndReadsThemBack) {
  CVersionInformation fresh;
  CVersionInformation unnamed;
  unnamed.Set(u"", u"Korvel", u"", u"");
  const CVersionInformation full = FullVersion();
  CFdtVersion fdtVersion;
  const std::u16string text = PartsText([&](XML_PARSER& document) {
    return fresh.WriteXml(&document) && full.WriteXml(&document) && unnamed.WriteXml(&document) &&
           fdtVersion.WriteXml(&document);
  });
  ExpectGolden("version_information.xml", text);

  CVersionInformation readFresh, readFull, readUnnamed;
  readFresh.ReadXml(At(text, u"fdt:VersionInformation", 0).get());
  readFull.ReadXml(At(text, u"fdt:VersionInformation", 1).get());
  readUnnamed.ReadXml(At(text, u"fdt:VersionInformation", 2).get());
  EXPECT_TRUE(readFresh == fresh);
  EXPECT_TRUE(readFull == full);
  // An empty text is not written, so the reader keeps its default.
  EXPECT_EQ(readUnnamed.GetName(), u"Device");
  EXPECT_EQ(readUnnamed.GetVendor(), u"Korvel");
}

TEST(VersionInformation, AccessTextsSetTheFlags) {
  const struct {
    const char16_t* attributes;
    bool readable;
    bool writable;
    const char16_t* readText;
  } rows[] = {
      {u"readAccess=\"0\"", false, false, u"0"},        {u"readAccess=\"No\"", true, false, u"No"},
      {u"readAccess=\"false\"", true, false, u"false"}, {u"writeAccess=\"1\"", true, true, u"1"},
      {u"writeAccess=\"true\"", true, false, u"1"},     {u"", true, false, u"1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(WideToUtf8(CStdStr<WCHAR>(row.attributes)));
    const std::u16string text = u"<FDT><fdt:VersionInformation " + std::u16string(row.attributes) + u"/></FDT>";
    // Start from the opposite flags: a missing attribute sets them back to readable and not writable.
    CVersionInformation version;
    version.ReadXml(
        At(u"<FDT><fdt:VersionInformation readAccess=\"0\" writeAccess=\"1\"/></FDT>", u"fdt:VersionInformation")
            .get());
    ASSERT_FALSE(version.IsReadable());
    ASSERT_TRUE(version.IsWritable());
    version.Reset();
    version.ReadXml(At(text, u"fdt:VersionInformation").get());
    EXPECT_EQ(version.IsReadable(), row.readable);
    EXPECT_EQ(version.IsWritable(), row.writable);
    EXPECT_EQ(version.GetReadAccess(), row.readText);
  }
}

TEST(VersionInformation, ConfigurationFormHoldsNameVendorAndVersion) {
  CXmlReader writer;
  writer.GetDocument()->AddChildElement(u"DeviceType");
  ASSERT_TRUE(FullVersion().WriteConfiguration(&writer));
  CStdStr<WCHAR> text;
  ASSERT_TRUE(writer.GetDocument()->GetXmlText(text));
  EXPECT_EQ(WideToUtf8(text), std::string("<DeviceType>\n\t<VersionInformation>\n\t\t<Name>Vantra</Name>\n"
                                          "\t\t<Vendor>Korvel</Vendor>\n\t\t<Version>2.0.3.0</Version>\n"
                                          "\t</VersionInformation>\n</DeviceType>\n\n"));
  CVersionInformation read;
  writer.GotoRootElement();
  ASSERT_TRUE(read.ReadConfiguration(&writer));
  EXPECT_EQ(read.GetName(), u"Vantra");
  EXPECT_EQ(read.GetVendor(), u"Korvel");
  EXPECT_EQ(read.GetVersion(), u"2.0.3.0");
  EXPECT_TRUE(read.GetDescriptor().empty());

  // "Name" is taken, the missing "Vendor" fails, "Version" is not read.
  auto parser = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(
      ParseXmlFromText(u"<DeviceType><VersionInformation><Name>Other</Name><Version>9</Version>"
                       u"</VersionInformation></DeviceType>",
                       parser.get()));
  CXmlReader reader(parser.get());
  reader.GotoRootElement();
  CVersionInformation partial;
  partial.Set(u"n", u"v", u"1", u"d");
  EXPECT_FALSE(partial.ReadConfiguration(&reader));
  EXPECT_EQ(partial.GetName(), u"Other");
  EXPECT_EQ(partial.GetVersion(), u"1");
  EXPECT_FALSE(read.ReadConfiguration(nullptr));
  CXmlReader empty;
  EXPECT_FALSE(read.ReadConfiguration(&empty));
}

TEST(VersionInformation, SameProductByNameAndVendor) {
  const CVersionInformation full = FullVersion();
  CVersionInformation other = full;
  other.Set(u"Vantra", u"Korvel", u"9.9", u"another descriptor");
  other.SetDate(u"2020-01-01");
  EXPECT_TRUE(full.IsSameProduct(&other));
  EXPECT_FALSE(full == other);
  other.Set(u"Vantra", u"korvel", u"2.0.3.0", u"Servo <controller> & drive");
  EXPECT_FALSE(full.IsSameProduct(&other));
  EXPECT_FALSE(full.IsSameProduct(nullptr));
}

TEST(Language, IdentifierTextsAndNames) {
  const struct {
    const char16_t* languageId;
    LONG id;
    const char16_t* name;
  } rows[] = {{u"1031", 1031, u"German"}, {u"1033", 1033, u"English"}, {u"1040", 1040, u"Unknown"}, {u"0x409", 0, u""},
              {u"abc", 0, u""},           {u"99999999999", 0, u""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(WideToUtf8(CStdStr<WCHAR>(row.languageId)));
    CLanguage language;
    language.ReadXml(
        At(u"<FDT><fdt:LanguageId nodeId=\"l\" languageId=\"" + std::u16string(row.languageId) + u"\"/></FDT>",
           u"fdt:LanguageId")
            .get());
    EXPECT_EQ(language.GetLanguageId(), row.id);
    EXPECT_EQ(language.GetLanguageName(), row.name);
    EXPECT_EQ(language.GetLanguageIdText(), row.languageId);
  }
}

TEST(Language, SupportedLanguagesWrittenAndReadBack) {
  CSupportedLanguages languages;
  languages.SetNodeId(u"langs");
  languages.Add(new CEnglishLanguage);
  auto german = std::make_unique<CLanguage>();
  german->SetLanguageIdText(u"1031");
  german->SetLanguage(1031);
  german->SetNodeId(u"de");
  languages.Add(german.release());
  const std::u16string text = PartsText([&](XML_PARSER& document) { return languages.WriteXml(&document); });
  ExpectGolden("supported_languages.xml", text);

  CSupportedLanguages read;
  read.ReadXml(At(text, u"fdt:SupportedLanguages").get());
  ASSERT_EQ(read.GetLanguages().size(), 2u);
  EXPECT_EQ(read.GetNodeId(), u"langs");
  // English read back equals a new English language: both without node identifier.
  EXPECT_TRUE(*read.GetLanguages()[0] == CEnglishLanguage());
  EXPECT_FALSE(*read.GetLanguages()[1] == CEnglishLanguage());
  EXPECT_TRUE(read.IsEqual(languages));

  // Reading appends; an element without children changes nothing.
  read.ReadXml(At(u"<FDT><fdt:SupportedLanguages/></FDT>", u"fdt:SupportedLanguages").get());
  EXPECT_EQ(read.GetLanguages().size(), 2u);
  read.ReadXml(At(text, u"fdt:SupportedLanguages").get());
  EXPECT_EQ(read.GetLanguages().size(), 4u);

  // Lists whose node identifiers differ count as equal, whatever they hold.
  CSupportedLanguages other;
  other.SetNodeId(u"other");
  auto italian = std::make_unique<CLanguage>();
  italian->SetLanguage(1040);
  other.Add(italian.release());
  EXPECT_TRUE(languages.IsEqual(other));
  other.SetNodeId(u"langs");
  EXPECT_FALSE(languages.IsEqual(other));
}

TEST(DeviceIcon, PathIsAlwaysWritten) {
  CDeviceIcon byResource;
  byResource.SetResourceId(u"106");
  CDeviceIcon empty;
  CDeviceIcon full;
  full.SetNodeId(u"icon");
  full.SetPath(u"icons/vantra.ico");
  full.SetResourceId(u"7");
  const std::u16string text = PartsText([&](XML_PARSER& document) {
    return byResource.WriteXml(&document) && empty.WriteXml(&document) && full.WriteXml(&document);
  });
  ExpectGolden("device_icons.xml", text);
  CDeviceIcon read;
  read.ReadXml(At(text, u"fdt:DeviceIcon", 2).get());
  EXPECT_TRUE(read == full);
  EXPECT_FALSE(read == empty);
}

TEST(CommunicationTypeEntry, TextGivesTheValue) {
  const struct {
    const char16_t* type;
    LONG value;
  } rows[] = {{u"required", 1},  {u"REQUIRED", 1}, {u"ReQuIrEd", 1}, {u"supported", 0},
              {u"Supported", 0}, {u"optional", 0}, {u"", 0},         {u"required ", 0}};
  for (const auto& row : rows) {
    CCommunicationTypeEntry entry;
    entry.SetCommunicationType(row.type);
    EXPECT_EQ(entry.GetCommunicationTypeValue(), row.value) << WideToUtf8(CStdStr<WCHAR>(row.type));
    EXPECT_EQ(entry.GetCommunicationType(), row.type);
  }

  CCommunicationTypeEntry required, blank, other;
  required.SetNodeId(u"n1");
  required.SetCommunicationType(u"required");
  const std::u16string text =
      PartsText([&](XML_PARSER& document) { return required.WriteXml(&document) && blank.WriteXml(&document); });
  ExpectGolden("communication_type_entries.xml", text);
  CCommunicationTypeEntry read;
  read.ReadXml(At(text, u"fdt:CommunicationTypeEntry").get());
  EXPECT_TRUE(read.IsEqual(required));
  // Without "communicationType" the entry keeps text and value.
  read.ReadXml(At(text, u"fdt:CommunicationTypeEntry", 1).get());
  EXPECT_EQ(read.GetCommunicationType(), u"required");
  EXPECT_EQ(read.GetCommunicationTypeValue(), 1);

  // Texts that differ only in case: equal values, different entries.
  other.SetNodeId(u"n1");
  other.SetCommunicationType(u"Required");
  EXPECT_EQ(other.GetCommunicationTypeValue(), required.GetCommunicationTypeValue());
  EXPECT_FALSE(other.IsEqual(required));
}

std::unique_ptr<CBusCategory> SerialCategory() {
  auto category = std::make_unique<CBusCategory>();
  category->SetNodeId(u"bc1");
  category->SetBusCategory(u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6");
  category->SetBusCategoryName(u"KORVEL SERIAL V2");
  auto entry = std::make_unique<CCommunicationTypeEntry>();
  entry->SetCommunicationType(u"supported");
  category->AddCommunicationType(entry.release());
  category->SetPhysicalLayers({{u"pl-usb", u"USB"}, {u"pl-pipe", u"Named pipe"}});
  return category;
}

TEST(BusCategories, WrittenAndReadBack) {
  CBusCategories categories;
  categories.SetNodeId(u"cats");
  categories.Add(SerialCategory().release());
  categories.Add(new CBusCategory);
  const std::u16string text = PartsText([&](XML_PARSER& document) { return categories.WriteXml(&document); });
  ExpectGolden("bus_categories.xml", text);

  CBusCategories read;
  read.ReadXml(At(text, u"fdt:BusCategories").get());
  ASSERT_EQ(read.GetCategories().size(), 2u);
  EXPECT_TRUE(read.GetCategories()[0]->IsEqual(*categories.GetCategories()[0]));
  EXPECT_EQ(read.GetCategories()[0]->GetPhysicalLayers().size(), 2u);
  EXPECT_TRUE(read.IsEqual(categories));
  EXPECT_TRUE(ParseXmlFromText(u"<FDT/>", read.GetCategories()[0]->GetDeviceIdentifications()));

  // Physical layers around a communication type entry are all read, in order.
  CBusCategory mixed;
  mixed.ReadXml(At(u"<FDT><fdt:BusCategory><fdt:PhysicalLayer physicalLayer=\"a\"/>"
                   u"<fdt:CommunicationTypeEntry communicationType=\"required\"/>"
                   u"<fdt:PhysicalLayer physicalLayer=\"b\"/></fdt:BusCategory></FDT>",
                   u"fdt:BusCategory")
                    .get());
  ASSERT_EQ(mixed.GetPhysicalLayers().size(), 2u);
  EXPECT_EQ(mixed.GetPhysicalLayers()[1]->GetId(), u"b");
  EXPECT_EQ(mixed.GetCommunicationTypes().size(), 1u);
}

TEST(BusCategories, ProtocolIdentifierMatchesExactly) {
  auto category = SerialCategory();
  EXPECT_TRUE(category->HasBusCategory(u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6"));
  EXPECT_FALSE(category->HasBusCategory(u"3F6D2B18-9C4E-4E07-A51B-62D80E9347C6"));
  EXPECT_FALSE(category->HasBusCategory(u""));
  CBusCategory unnamed;
  EXPECT_FALSE(unnamed.HasBusCategory(u""));
  EXPECT_FALSE(unnamed.HasBusCategory(u"x"));
}

TEST(BusCategories, EqualityAndCopies) {
  auto category = SerialCategory();
  CBusCategory copy = *category;
  EXPECT_TRUE(copy.IsEqual(*category));
  // Physical layers play no part; the communication types of this category must be found in the other's.
  copy.SetPhysicalLayers({});
  EXPECT_TRUE(copy.IsEqual(*category));
  auto extra = std::make_unique<CCommunicationTypeEntry>();
  extra->SetCommunicationType(u"required");
  copy.AddCommunicationType(extra.release());
  EXPECT_FALSE(copy.IsEqual(*category));
  EXPECT_TRUE(category->IsEqual(copy));

  CBusCategories categories;
  categories.Add(category.release());
  std::vector<CBusCategory*> shared = {nullptr};
  ASSERT_TRUE(categories.CopyTo(&shared, false));
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0], categories.GetCategories()[0].get());
  std::vector<CBusCategory*> owned;
  ASSERT_TRUE(categories.CopyTo(&owned, true));
  ASSERT_EQ(owned.size(), 1u);
  std::unique_ptr<CBusCategory> ownedCopy(owned[0]);
  EXPECT_NE(ownedCopy.get(), categories.GetCategories()[0].get());
  EXPECT_TRUE(ownedCopy->IsEqual(*categories.GetCategories()[0]));
  EXPECT_FALSE(categories.CopyTo(nullptr, true));
}

}  // namespace
