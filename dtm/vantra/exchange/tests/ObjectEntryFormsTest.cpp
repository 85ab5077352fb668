// The XML element and archive forms of object entries: round trips, the elements a document gives a
// dictionary, golden record bytes of a plain and a structured entry, and every cut and hostile record
// failing with the entry's text.
#include <gtest/gtest.h>

#include <memory>

#include "ExchangeFileTestSupport.h"
#include "common/XmlParser.h"
#include "dtm/vantra/exchange/ObjectEntryForms.h"

using namespace korvel::exchange;
using korvel::testing::Narrow;

namespace {

// The caller owns the returned entry. Object flags and user levels stay empty here, so a test that
// needs them sets them itself. The unit "mA" and the multiplier 0.5 are the starting values that
// later checks compare against.
std::unique_ptr<CObjectEntry> Plain(std::uint16_t index, std::uint8_t sub, const char16_t* name) {
  auto entry = std::make_unique<CObjectEntry>();
  entry->SetIndex(index);
  entry->SetSubIndex(sub);
  entry->SetName(name);
  entry->SetObjectType(7);
  entry->SetDataTypeFromCode(kTypeInt16);
  entry->SetAccessType(kAccessRW);
  entry->SetPdoMapping(1);
  entry->SetLowLimit(u"0");
  entry->SetHighLimit(u"10");
  entry->SetDefaultValue(u"5");
  entry->SetUnit(0.5f, u"mA");
  return entry;
}

// Writes one entry below a fresh root and gives back the whole document as text. The parser must
// stand on the root first, because the writer adds to the parser's current element. A failed
// EXPECT does not end the function, so some text is returned in any case.
std::string Document(CObjectEntryBase& entry) {
  XML_PARSER parser;
  EXPECT_TRUE(parser.ParseText("<Entries/>"));
  parser.GotoRootElement();
  EXPECT_TRUE(WriteObjectEntryXml(entry, &parser));
  CStdStr<WCHAR> text;
  parser.GetXmlText(text);
  return Narrow(text);
}

}  // namespace

TEST(ObjectEntryXml, APlainEntryComesBackFromItsElement) {
  // The name holds the characters that XML has to escape, so the comparison after reading fails if
  // either direction skips the escaping.
  auto entry = Plain(0x2100, 3, u"Peak <current> & \"more\"");
  entry->SetObjFlags(u"1");
  entry->SetUserLevels(u"Expert");
  XML_PARSER parser;
  ASSERT_TRUE(parser.ParseText("<Entries/>"));
  parser.GotoRootElement();
  ASSERT_TRUE(WriteObjectEntryXml(*entry, &parser));
  // Writing leaves the parser on the parent, not on the new element. That is why GotoChild works
  // next, and why several entries can be written one after another as siblings.
  EXPECT_EQ(Narrow(parser.GetElementName()), "Entries");
  ASSERT_TRUE(parser.GotoChild(u"ObjectEntry"));
  CObjectEntry back;
  ReadObjectEntryXml(back, &parser);
  EXPECT_EQ(back.GetIndex(), 0x2100);
  EXPECT_EQ(back.GetSubIndex(), 3);
  EXPECT_EQ(Narrow(back.GetName()), "Peak <current> & \"more\"");
  EXPECT_EQ(back.GetObjectType(), 7);
  EXPECT_EQ(back.GetDataType(), kTypeInt16);
  EXPECT_EQ(back.GetAccessType(), kAccessRW);
  EXPECT_EQ(back.GetPdoMapping(), 1);
  EXPECT_EQ(Narrow(back.GetLowLimit()), "0");
  EXPECT_EQ(Narrow(back.GetHighLimit()), "10");
  EXPECT_EQ(Narrow(back.GetDefaultValue()), "5");
  EXPECT_EQ(Narrow(back.GetObjFlags()), "1");
  EXPECT_EQ(Narrow(back.GetUserLevels()), "Expert");
  EXPECT_EQ(Narrow(back.GetUnit()), "mA");
  EXPECT_FLOAT_EQ(back.GetMultiplier(), 0.5f);
  // Without a parser nothing is written or read.
  EXPECT_FALSE(WriteObjectEntryXml(*entry, nullptr));
  // There is no result to check: the call has to return without touching the missing parser.
  ReadObjectEntryXml(back, nullptr);
}

TEST(ObjectEntryXml, AttributesByTheirConditions) {
  struct Row {
    const char* name;
    std::string element;
    const char* expectedUnit;
    float expectedMultiplier;
  };
  // A multiplier is read only with a unit beside it as a pair; a unit alone changes nothing.
  const Row rows[] = {
      {"pair", "<ObjectEntry Multiplier=\"2.500\" Unit=\"V\"/>", "V", 2.5f},
      {"multiplier alone keeps the unit", "<ObjectEntry Multiplier=\"4\"/>", "mA", 4.0f},
      {"unit alone", "<ObjectEntry Unit=\"V\"/>", "mA", 0.5f},
      {"neither", "<ObjectEntry/>", "mA", 0.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a new entry with "mA" and 0.5, so an attribute that is ignored shows up
    // as these old values and no row inherits the result of another.
    auto entry = Plain(1, 1, u"x");
    XML_PARSER parser;
    ASSERT_TRUE(parser.ParseText(row.element.c_str()));
    parser.GotoRootElement();
    // The reader takes the element the parser stands on, here the root itself, and does not look
    // for a child.
    ReadObjectEntryXml(*entry, &parser);
    EXPECT_EQ(Narrow(entry->GetUnit()), row.expectedUnit);
    EXPECT_FLOAT_EQ(entry->GetMultiplier(), row.expectedMultiplier);
  }
  // Empty limits, default value and flags are not written; the access types that write as "RW" read back
  // as read-write.
  CObjectEntry bare;
  const std::string text = Document(bare);
  EXPECT_EQ(text.find("ObjFlags"), std::string::npos);
  EXPECT_EQ(text.find("LowLimit"), std::string::npos);
  // Unlike the empty texts, a multiplier of 0 is still written, with three decimals.
  EXPECT_NE(text.find("Multiplier=\"0.000\""), std::string::npos);
  for (std::int32_t access : {kAccessRW, kAccessRWR, kAccessRWW}) {
    auto entry = Plain(1, 1, u"x");
    entry->SetAccessType(access);
    EXPECT_NE(Document(*entry).find("AccessType=\"RW\""), std::string::npos) << access;
  }
}

TEST(ObjectEntryXml, ADocumentGivesItsTopLevelEntriesOnly) {
  CStructuredObjectEntry structured;
  structured.SetIndex(0x1018);
  structured.SetName(u"Identity");
  structured.SetObjectType(9);
  // The temporary entry is destroyed at the end of each statement, so this works only if
  // AddSubEntry keeps a copy of its own and not the pointer.
  for (std::uint8_t sub = 0; sub < 3; ++sub) structured.AddSubEntry(Plain(0x1018, sub, u"member").get());
  XML_PARSER parser;
  ASSERT_TRUE(parser.ParseText("<Entries><Group/></Entries>"));
  parser.GotoRootElement();
  // The parser is still on the root, where Group already stands, so this element is appended
  // behind Group although it is written first.
  ASSERT_TRUE(WriteObjectEntryXml(*Plain(0x2000, 0, u"first"), &parser));
  ASSERT_TRUE(parser.GotoChild(u"Group"));
  ASSERT_TRUE(WriteObjectEntryXml(structured, &parser));
  EXPECT_EQ(Narrow(parser.GetElementName()), "Group");
  CObjectDictionary dictionary;
  // The document holds five entries: the plain one, the structured one and its three members. The
  // result counts two, since members are reached through their parent. The parser still stands on
  // Group here, yet the plain entry outside it is found, so reading does not depend on the current
  // position.
  EXPECT_EQ(ReadObjectEntriesFromXml(dictionary, parser), 2);
  ASSERT_EQ(dictionary.GetCount(), 2u);
  // In document order: the group (written first) holds the structured entry, the plain one follows it.
  const auto& entries = dictionary.GetEntries();
  EXPECT_EQ(entries.back()->GetIndex(), 0x2000);
  // This has to be an ASSERT: the static_cast below is valid only for an entry of this class.
  ASSERT_TRUE(entries.front()->IsClass(u"CStructuredObjectEntry"));
  const auto* back = static_cast<const CStructuredObjectEntry*>(entries.front().get());
  EXPECT_EQ(Narrow(back->GetName()), "Identity");
  ASSERT_EQ(back->GetSubEntries().size(), 3u);
  std::uint8_t expected = 0;
  for (const auto& sub : back->GetSubEntries()) {
    EXPECT_EQ(static_cast<const CObjectEntry&>(*sub).GetSubIndex(), expected++);
  }
}

TEST(ObjectEntryArchive, GoldenRecordsOfAPlainAndAStructuredEntry) {
  auto entry = Plain(0x2100, 1, u"Ab");
  // A text is stored as the marker FF FE FF, a count of characters and two bytes per character,
  // low byte first. "Ab" gives the count 2 and four bytes; an empty text still takes the four
  // bytes of marker and count. Numbers are little-endian too, so index 0x2100 appears as 00 21.
  const std::vector<std::uint8_t> plain = {
      0x02, 0x00, 0x00, 0x00, 0x00, 0x21,              // version 2, index 0x2100
      0xFF, 0xFE, 0xFF, 0x02, 'A',  0x00, 'b',  0x00,  // name
      0x07,                                            // object type
      0xFF, 0xFE, 0xFF, 0x00,                          // user levels
      0x02, 0x00, 0x00, 0x00, 0x01,                    // version 2, subindex 1
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // data type Int16, access read-write
      0x01, 0x00, 0x00, 0x00,                          // PDO mapping
      0xFF, 0xFE, 0xFF, 0x01, '0',  0x00,              // low limit
      0xFF, 0xFE, 0xFF, 0x02, '1',  0x00, '0',  0x00,  // high limit
      0xFF, 0xFE, 0xFF, 0x01, '5',  0x00,              // default value
      0xFF, 0xFE, 0xFF, 0x00,                          // object flags
      0xFF, 0xFE, 0xFF, 0x02, 'm',  0x00, 'A',  0x00,  // unit
      0x00, 0x00, 0x00, 0x3F};                         // multiplier 0.5
  EXPECT_EQ(StoreObjectEntry(*entry), plain);
  CStructuredObjectEntry structured;
  structured.SetIndex(0x2100);
  structured.SetName(u"Ab");
  structured.SetObjectType(7);
  structured.AddSubEntry(entry.get());
  // The base record is 6 bytes of version and index, 8 of name, 1 of object type and 4 of empty
  // user levels, 19 in all. It can be taken from the plain record because both entries share
  // index, name and type.
  std::vector<std::uint8_t> expected(plain.begin(), plain.begin() + 19);                          // the base record
  for (std::uint8_t b : {0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}) expected.push_back(b);  // version, count
  // Each sub-entry is preceded by its class name in the same text form; 0x0C is the 12 characters
  // of "CObjectEntry". The sub-entry's complete record, with a base part of its own, follows.
  for (std::uint8_t b : {0xFF, 0xFE, 0xFF, 0x0C}) expected.push_back(b);
  for (char c : std::string("CObjectEntry")) {
    expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0);
  }
  expected.insert(expected.end(), plain.begin(), plain.end());
  EXPECT_EQ(StoreObjectEntry(structured), expected);
  // Both load back.
  CObjectEntry back;
  CStdStr<WCHAR> failure;
  ASSERT_TRUE(LoadObjectEntry(back, plain, failure));
  // Storing the loaded entry again compares all stored fields at once, without a getter for each.
  EXPECT_EQ(StoreObjectEntry(back), plain);
  CStructuredObjectEntry structuredBack;
  ASSERT_TRUE(LoadObjectEntry(structuredBack, expected, failure));
  EXPECT_EQ(StoreObjectEntry(structuredBack), expected);
}

TEST(ObjectEntryArchive, EveryCutAndHostileRecordFailsWithTheEntrysText) {
  CStructuredObjectEntry structured;
  structured.SetIndex(0x1018);
  structured.SetName(u"Identity");
  for (std::uint8_t sub = 0; sub < 3; ++sub) structured.AddSubEntry(Plain(0x1018, sub, u"member").get());
  const std::vector<std::uint8_t> whole = StoreObjectEntry(structured);
  CStdStr<WCHAR> failure;
  CStructuredObjectEntry back;
  ASSERT_TRUE(LoadObjectEntry(back, whole, failure));
  ASSERT_EQ(back.GetSubEntries().size(), 3u);
  // The loop covers every proper prefix, the empty record included, so no field at the end of a
  // record may be treated as optional.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    CStructuredObjectEntry cut;
    failure.clear();
    EXPECT_FALSE(LoadObjectEntry(cut, std::vector<std::uint8_t>(whole.begin(), whole.begin() + n), failure)) << n;
    // A result of 0 from rfind with position 0 means that the text starts with "Object '". The
    // rest is left open because name and index depend on how much was read before the cut.
    EXPECT_EQ(Narrow(failure).rfind("Object '", 0), 0u) << n;
  }
  struct Row {
    const char* name;
    std::size_t at;  // the byte to change
    std::vector<std::uint8_t> bytes;
    const char* failure;
  };
  // This adds up to 31, the offset of the structured entry's own version. "Identity" takes 16
  // bytes after its 4-byte marker and count. A longer name or any user levels in the test entry
  // would shift every offset below.
  const std::size_t base = 4 + 2 + 4 + 2 * 8 + 1 + 4;  // version, index, name "Identity", type, user levels
  // The expected texts show how far loading got: a bad base version fails before name and index
  // are read, the later rows after. Index 4120 is 0x1018. The class row skips the 4-byte text
  // header and the first character, turning "CObjectEntry" into "CXbjectEntry". The last row
  // passes 24 bytes of class name and the 27 bytes of the member's base record, reaching offset
  // 94, the member's second version.
  const Row rows[] = {
      {"base version 3", 0, {0x03}, "Object '' (Index 0)"},
      {"structured version 3", base, {0x03}, "Object 'Identity' (Index 4120)"},
      {"count beyond the bytes", base + 4, {0xFF, 0xFF, 0xFF, 0x7F}, "Object 'Identity' (Index 4120)"},
      {"sub-entry of another class", base + 8 + 4 + 2, {'X'}, "Object 'Identity' (Index 4120)"},
      {"sub-entry version 3",
       base + 8 + 4 + 24 + 4 + 2 + 4 + 12 + 1 + 4,
       {0x03},
       "Object 'member' (Index 4120, SubIndex 0)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint8_t> bytes = whole;
    // The bytes are overwritten in place and the record keeps its length, so the failure comes
    // from the changed value and not from missing data.
    std::copy(row.bytes.begin(), row.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(row.at));
    CStructuredObjectEntry hostile;
    failure.clear();
    EXPECT_FALSE(LoadObjectEntry(hostile, bytes, failure));
    EXPECT_EQ(Narrow(failure), row.failure);
  }
  // A count of 0 or below loads no sub-entry.
  std::vector<std::uint8_t> negative = whole;
  // The record ends right after the count, whose four FF bytes read as -1. Loading has to succeed
  // although no sub-entry bytes follow.
  negative.resize(base + 8);
  negative[base + 4] = 0xFF;
  negative[base + 5] = 0xFF;
  negative[base + 6] = 0xFF;
  negative[base + 7] = 0xFF;
  CStructuredObjectEntry none;
  EXPECT_TRUE(LoadObjectEntry(none, negative, failure));
  EXPECT_TRUE(none.GetSubEntries().empty());
}
