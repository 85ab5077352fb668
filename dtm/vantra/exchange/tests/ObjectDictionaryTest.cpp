// The object dictionary model: the data type and access tables row by row, value texts in every type,
// visibility, the walker, and copy and clone ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "testing/exchange/ControllerImages.h"
#include "testing/exchange/DictionaryPrinter.h"

using namespace korvel::exchange;
using korvel::testing::MakeEntry;

namespace {

std::string Narrow(const CStdStr<WCHAR>& text) { return std::string(text.begin(), text.end()); }

std::vector<std::uint8_t> Bytes(const CObjectEntry& e) {
  return std::vector<std::uint8_t>(e.GetValue(), e.GetValue() + e.GetValueSize());
}

void Type(CObjectEntry& e, std::int32_t type, std::int32_t format = kNumberFormatHex) {
  e.SetDataTypeFromCode(type);
  e.SetNumberFormat(format);
}

}  // namespace

TEST(ObjectDataTypes, NameSizeAndCodeTextPerRow) {
  struct Row {
    std::int32_t code;
    const char* name;
    std::uint32_t size;
    const char* decimalCode;
    const char* hexCode;
  };
  const Row rows[] = {{0, "Unknown", 0, "0", "0x00"},
                      {1, "Boolean", 1, "1", "0x01"},
                      {2, "Int8", 1, "2", "0x02"},
                      {3, "Int16", 2, "3", "0x03"},
                      {4, "Int32", 4, "4", "0x04"},
                      {5, "UInt8", 1, "5", "0x05"},
                      {6, "UInt16", 2, "6", "0x06"},
                      {7, "UInt32", 4, "7", "0x07"},
                      {8, "Float", 4, "8", "0x08"},
                      {9, "String", 0, "9", "0x09"},
                      {15, "Domain", 0, "15", "0x0F"},
                      {21, "Int64", 8, "21", "0x15"},
                      {27, "UInt64", 8, "27", "0x1B"},
                      // Every other basic type of CANopen keeps its code too.
                      {10, "OctetString", 0, "10", "0x0A"},
                      {11, "UnicodeString", 0, "11", "0x0B"},
                      {12, "TimeOfDay", 6, "12", "0x0C"},
                      {13, "TimeDifference", 6, "13", "0x0D"},
                      {16, "Int24", 3, "16", "0x10"},
                      {17, "Double", 8, "17", "0x11"},
                      {18, "Int40", 5, "18", "0x12"},
                      {19, "Int48", 6, "19", "0x13"},
                      {20, "Int56", 7, "20", "0x14"},
                      {22, "UInt24", 3, "22", "0x16"},
                      {24, "UInt40", 5, "24", "0x18"},
                      {25, "UInt48", 6, "25", "0x19"},
                      {26, "UInt56", 7, "26", "0x1A"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CObjectEntry e;
    Type(e, row.code, kNumberFormatDecimal);
    EXPECT_EQ(e.GetDataType(), row.code);
    CStdStr<WCHAR> text;
    e.GetDataTypeName(text);
    EXPECT_EQ(Narrow(text), row.name);
    EXPECT_EQ(e.GetDataTypeSize(), row.size);
    e.GetDataTypeCodeText(text);
    EXPECT_EQ(Narrow(text), row.decimalCode);
    e.SetNumberFormat(kNumberFormatHex);
    e.GetDataTypeCodeText(text);
    EXPECT_EQ(Narrow(text), row.hexCode);
    // Reading back the written name gives the code again.
    CObjectEntry back;
    back.SetDataTypeFromName(CStdStr<WCHAR>(row.name, row.name + std::strlen(row.name)));
    EXPECT_EQ(back.GetDataType(), row.code);
  }
  // A code the table does not list gives 0: the reserved ones, the complex types and those of makers and
  // profiles, each of which a user's message names.
  const std::pair<std::int32_t, const char*> unlisted[] = {{14, "reserved"},
                                                           {23, "reserved"},
                                                           {0x20, "PDO_COMMUNICATION_PARAMETER"},
                                                           {0x23, "IDENTITY"},
                                                           {0x24, "reserved"},
                                                           {0x40, "manufacturer-specific"},
                                                           {0x60, "device profile specific"},
                                                           {0x260, "reserved"},
                                                           {-1, "reserved"}};
  for (const auto& [code, name] : unlisted) {
    CObjectEntry entry;
    EXPECT_FALSE(entry.SetDataTypeFromCode(code));
    EXPECT_EQ(entry.GetDataType(), 0);
    EXPECT_EQ(Narrow(korvel::exchange::ForeignDataTypeName(code)), name);
  }
}

TEST(ObjectDataTypes, NamesAcceptedWhenReading) {
  const std::pair<const char16_t*, std::int32_t> names[] = {
      {u"SINT", 2},  {u"INT", 3},    {u"DINT", 4},           {u"LINT", 21},       {u"USINT", 5},   {u"UINT", 6},
      {u"UDINT", 7}, {u"ULINT", 27}, {u"VISIBLE_STRING", 9}, {u"domain", 15},     {u"DOMAIN", 15}, {u"int8", 0},
      {u"BOOL", 0},  {u"REAL", 0},   {u"string", 0},         {u"OCTET_STRING", 9}};
  for (const auto& [name, code] : names) {
    CObjectEntry e;
    EXPECT_TRUE(e.SetDataTypeFromName(name));
    EXPECT_EQ(e.GetDataType(), code) << Narrow(name);
  }
}

TEST(ObjectAccessTypes, TextsPerRowAndParsing) {
  struct Row {
    std::int32_t code;
    const char* text;
    const char* lower;
    const char* dcf;
  };
  const Row rows[] = {{0, "RW", "rw", "rw"}, {1, "RW", "rw", "rwr"}, {2, "RW", "rw", "rww"},
                      {3, "WO", "wo", "wo"}, {4, "RO", "ro", "ro"},  {5, "Const", "const", "const"}};
  for (const Row& row : rows) {
    CObjectEntry e;
    e.SetAccessType(row.code);
    CStdStr<WCHAR> text;
    EXPECT_TRUE(e.GetAccessTypeText(text, false));
    EXPECT_EQ(Narrow(text), row.text);
    EXPECT_TRUE(e.GetAccessTypeText(text, true));
    EXPECT_EQ(Narrow(text), row.lower);
    EXPECT_TRUE(e.GetDcfAccessTypeText(text));
    EXPECT_EQ(Narrow(text), row.dcf);
    CObjectEntry back;
    EXPECT_TRUE(back.SetAccessTypeFromText(CStdStr<WCHAR>(row.dcf, row.dcf + std::strlen(row.dcf))));
    EXPECT_EQ(back.GetAccessType(), row.code);
  }
  CObjectEntry e;
  e.SetAccessType(6);
  CStdStr<WCHAR> text = u"x";
  EXPECT_FALSE(e.GetAccessTypeText(text, false));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(e.GetDcfAccessTypeText(text));
  e.SetAccessType(0);
  EXPECT_FALSE(e.SetAccessTypeFromText(u"readOnly"));
  EXPECT_EQ(e.GetAccessType(), kAccessRO);
}

TEST(ObjectValueText, RoundTripsInEveryType) {
  struct Case {
    std::int32_t type;
    std::int32_t format;
    const char16_t* text;
    std::vector<std::uint8_t> bytes;
    const char16_t* written;
  };
  const Case cases[] = {
      {kTypeInt8, kNumberFormatDecimal, u"-1", {0xFF}, u"-1"},
      {kTypeInt8, kNumberFormatHex, u"0x80", {0x80}, u"0x80"},
      {kTypeUInt8, kNumberFormatDecimal, u"200", {200}, u"200"},
      {kTypeInt16, kNumberFormatHex, u"-1", {0xFF, 0xFF}, u"0xFFFF"},
      {kTypeInt16, kNumberFormatDecimal, u"-1", {0xFF, 0xFF}, u"-1"},
      {kTypeUInt16, kNumberFormatDecimal, u"0xABCD", {0xCD, 0xAB}, u"43981"},
      {kTypeInt32, kNumberFormatDecimal, u"-100000", {0x60, 0x79, 0xFE, 0xFF}, u"-100000"},
      {kTypeUInt32, kNumberFormatHex, u"10", {10, 0, 0, 0}, u"0x0000000A"},
      {kTypeUInt32, kNumberFormatDecimal, u"10", {10, 0, 0, 0}, u"10"},
      {kTypeInt64, kNumberFormatDecimal, u"-2", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, u"-2"},
      {kTypeUInt64,
       kNumberFormatHex,
       u"0x1122334455667788",
       {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11},
       u"0x1122334455667788"},
      {kTypeFloat, kNumberFormatHex, u"1.5", {0, 0, 0xC0, 0x3F}, u"1.500"},
      {kTypeBoolean, kNumberFormatHex, u"true", {1, 0}, u"TRUE"},
      {kTypeBoolean, kNumberFormatHex, u"no", {0, 0}, u"FALSE"},
      {kTypeString, kNumberFormatHex, u"AB", {0x41, 0x42}, u"AB"},
      // The forms other tools write: negative hexadecimal, REAL bits, Booleans as numbers, every width,
      // bytes in hexadecimal, UTF-16 strings and "days milliseconds".
      {kTypeInt8, kNumberFormatDecimal, u"-0x7f", {0x81}, u"-127"},
      {kTypeInt8, kNumberFormatDecimal, u"-0x80", {0x80}, u"-128"},
      {kTypeInt32, kNumberFormatHex, u"-0x7fffffff", {0x01, 0, 0, 0x80}, u"0x80000001"},
      {kTypeInt64, kNumberFormatDecimal, u"-0x7fffffffffffffff", {1, 0, 0, 0, 0, 0, 0, 0x80}, u"-9223372036854775807"},
      {kTypeFloat, kNumberFormatHex, u"0x40490FDB", {0xDB, 0x0F, 0x49, 0x40}, u"3.1415927"},
      {kTypeDouble,
       kNumberFormatHex,
       u"0x400921FB54442D18",
       {0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40},
       u"3.141592653589793"},
      {kTypeDouble, kNumberFormatDecimal, u"-1.6e-3", {0x2D, 0x43, 0x1C, 0xEB, 0xE2, 0x36, 0x5A, 0xBF}, u"-0.0016"},
      {kTypeBoolean, kNumberFormatHex, u"1", {1, 0}, u"TRUE"},
      {kTypeBoolean, kNumberFormatHex, u"0", {0, 0}, u"FALSE"},
      {kTypeInt24, kNumberFormatDecimal, u"-0x7fffff", {0x01, 0x00, 0x80}, u"-8388607"},
      {kTypeInt24, kNumberFormatHex, u"-1", {0xFF, 0xFF, 0xFF}, u"0xFFFFFF"},
      {kTypeInt40, kNumberFormatDecimal, u"-40", {0xD8, 0xFF, 0xFF, 0xFF, 0xFF}, u"-40"},
      {kTypeInt48, kNumberFormatHex, u"0x800000000000", {0, 0, 0, 0, 0, 0x80}, u"0x800000000000"},
      {kTypeInt56,
       kNumberFormatDecimal,
       u"36028797018963967",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       u"36028797018963967"},
      {kTypeUInt24, kNumberFormatHex, u"0x7fffff", {0xFF, 0xFF, 0x7F}, u"0x7FFFFF"},
      {kTypeUInt40, kNumberFormatDecimal, u"1099511627775", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, u"1099511627775"},
      {kTypeUInt48, kNumberFormatDecimal, u"48", {48, 0, 0, 0, 0, 0}, u"48"},
      {kTypeUInt56,
       kNumberFormatHex,
       u"0x7fffffffffffff",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       u"0x7FFFFFFFFFFFFF"},
      {kTypeOctetString,
       kNumberFormatHex,
       u"0123456789abcdef",
       {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
       u"0123456789ABCDEF"},
      {kTypeOctetString, kNumberFormatHex, u"01 ff", {0x01, 0xFF}, u"01FF"},
      {kTypeDomain, kNumberFormatHex, u"CAFE", {0xCA, 0xFE}, u"CAFE"},
      {kTypeUnicodeString, kNumberFormatHex, u"H\u20AC\u2713", {0x48, 0, 0xAC, 0x20, 0x13, 0x27}, u"H\u20AC\u2713"},
      {kTypeTimeOfDay, kNumberFormatHex, u"365 43200000", {0x00, 0x2E, 0x93, 0x02, 0x6D, 0x01}, u"365 43200000"},
      {kTypeTimeDifference, kNumberFormatDecimal, u"0  268435455", {0xFF, 0xFF, 0xFF, 0x0F, 0, 0}, u"0 268435455"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    CObjectEntry e;
    Type(e, c.type, c.format);
    ASSERT_TRUE(e.SetValueFromText(c.text));
    EXPECT_EQ(Bytes(e), c.bytes);
    CStdStr<WCHAR> text;
    ASSERT_TRUE(e.GetValueText(text));
    EXPECT_EQ(text, CStdStr<WCHAR>(c.written));
    CObjectEntry back;
    Type(back, c.type, c.format);
    ASSERT_TRUE(back.SetValueFromText(text));
    EXPECT_TRUE(back.IsSameValue(e));
  }
}

TEST(ObjectValueText, RefusalsLeaveADefinedValue) {
  CObjectEntry number;
  Type(number, kTypeUInt8);
  EXPECT_FALSE(number.SetValueFromText(u"256"));
  EXPECT_EQ(Bytes(number), std::vector<std::uint8_t>{0});
  CObjectEntry text;
  Type(text, kTypeString);
  EXPECT_FALSE(text.SetValueFromText(u""));
  EXPECT_FALSE(text.HasValue());
  for (std::int32_t type : {kTypeUnknown, kTypeDomain}) {
    CObjectEntry e;
    Type(e, type);
    EXPECT_FALSE(e.SetValueFromText(u"1"));
    EXPECT_FALSE(e.HasValue());
  }
  // Texts beyond a type's forms or range: refused.
  const std::pair<std::int32_t, const char16_t*> refused[] = {{kTypeUInt8, u"-0x1"},
                                                              {kTypeInt8, u"-0x81"},
                                                              {kTypeInt24, u"8388608"},
                                                              {kTypeInt24, u"-8388609"},
                                                              {kTypeUInt24, u"0x1000000"},
                                                              {kTypeUInt40, u"-1"},
                                                              {kTypeDouble, u"1.5x"},
                                                              {kTypeDouble, u"0x1.5"},
                                                              {kTypeOctetString, u"123"},
                                                              {kTypeOctetString, u"1 23"},
                                                              {kTypeOctetString, u"zz"},
                                                              {kTypeTimeOfDay, u"1"},
                                                              {kTypeTimeOfDay, u"1 268435456"},
                                                              {kTypeTimeDifference, u"65536 0"},
                                                              {kTypeTimeOfDay, u"1 2 3"},
                                                              {kTypeUnicodeString, u""}};
  for (const auto& [type, value] : refused) {
    SCOPED_TRACE(Narrow(value));
    CObjectEntry e;
    Type(e, type);
    EXPECT_FALSE(e.SetValueFromText(value));
  }
  CObjectEntry none;
  Type(none, kTypeUInt16);
  CStdStr<WCHAR> out = u"untouched";
  EXPECT_FALSE(none.GetValueText(out));
  EXPECT_EQ(out, CStdStr<WCHAR>(u"untouched"));
  const std::uint8_t three[3] = {1, 2, 3};
  none.SetValueData(3, three);
  EXPECT_FALSE(none.GetValueText(out));
}

// A Boolean holds two bytes when set from text or read from a controller and one when set byte-wise;
// both reach a file.
TEST(ObjectValueText, BooleansOfOneAndTwoBytes) {
  CObjectEntry fromText;
  Type(fromText, kTypeBoolean);
  ASSERT_TRUE(fromText.SetValueFromText(u"TRUE"));
  CStdStr<WCHAR> text;
  EXPECT_TRUE(fromText.GetValueText(text));
  EXPECT_EQ(text, CStdStr<WCHAR>(u"TRUE"));
  std::uint8_t one = 0;
  EXPECT_FALSE(fromText.GetValueData(1, &one));
  std::uint16_t two = 0;
  EXPECT_TRUE(fromText.GetValueData(2, &two));
  EXPECT_EQ(two, 1);
  CObjectEntry byteWise;
  Type(byteWise, kTypeBoolean);
  const std::uint8_t set = 7;
  byteWise.SetValueData(1, &set);
  EXPECT_TRUE(byteWise.GetValueText(text));
  EXPECT_EQ(text, CStdStr<WCHAR>(u"TRUE"));
}

// A float that "%.3f" cannot hold comes back from its text unchanged.
TEST(ObjectValueText, FloatsKeepTheirValue) {
  for (float value : {0.0001f, 1.0f / 3.0f, -123456.789f, 1.0e-20f, 3.0e10f, 0.5f}) {
    CObjectEntry e;
    Type(e, kTypeFloat);
    e.SetValueData(4, &value);
    CStdStr<WCHAR> text;
    ASSERT_TRUE(e.GetValueText(text));
    CObjectEntry back;
    Type(back, kTypeFloat);
    ASSERT_TRUE(back.SetValueFromText(text)) << Narrow(text);
    float read = 0;
    back.GetValueData(4, &read);
    EXPECT_EQ(std::memcmp(&read, &value, 4), 0) << Narrow(text);
  }
  CObjectEntry half;
  Type(half, kTypeFloat);
  half.SetValueFromText(u"0.5");
  CStdStr<WCHAR> text;
  half.GetValueText(text);
  EXPECT_EQ(text, CStdStr<WCHAR>(u"0.500"));
}

// Every byte of a string survives a round trip; a character without a byte is refused.
TEST(ObjectValueText, StringsWithBytesAboveSeventyF) {
  std::vector<std::uint8_t> all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  CObjectEntry e;
  Type(e, kTypeString);
  e.SetValueData(static_cast<std::uint32_t>(all.size()), all.data());
  CStdStr<WCHAR> text;
  ASSERT_TRUE(e.GetValueText(text));
  EXPECT_EQ(text[0xE4 - 1], u'\u00E4');
  EXPECT_EQ(text[0x80 - 1], u'\u20AC');
  EXPECT_EQ(text[0x81 - 1], u'\u0081');
  CObjectEntry back;
  Type(back, kTypeString);
  ASSERT_TRUE(back.SetValueFromText(text));
  EXPECT_EQ(Bytes(back), all);
  EXPECT_FALSE(back.SetValueFromText(u"\u4E2D"));
}

TEST(ObjectValueText, WriteOnlyValuesAreNotShown) {
  CObjectEntry e;
  Type(e, kTypeUInt16);
  e.SetAccessType(kAccessWO);
  e.SetValueFromText(u"5");
  CStdStr<WCHAR> text;
  EXPECT_TRUE(e.GetValueText(text));
  EXPECT_EQ(text, CStdStr<WCHAR>(u"Can't be read!"));
  std::uint16_t value = 0;
  EXPECT_FALSE(e.GetValueData(2, &value));
}

TEST(ObjectEntryTexts, NumberFormatPdoAndFlags) {
  const std::tuple<const char16_t*, std::int32_t, bool> formats[] = {{u"$NODEID+0x180", kNumberFormatHex, true},
                                                                     {u"384", kNumberFormatDecimal, true},
                                                                     {u"abc", kNumberFormatHex, true},
                                                                     {u"xyz", kNumberFormatDecimal, false}};
  for (const auto& [text, format, ok] : formats) {
    CObjectEntry e;
    EXPECT_EQ(e.SetNumberFormatFromText(text), ok) << Narrow(text);
    EXPECT_EQ(e.GetNumberFormat(), format) << Narrow(text);
  }
  const std::tuple<const char16_t*, std::int32_t, bool> pdo[] = {{u"TR", 1, true},   {u"t", 1, true},
                                                                 {u"TPDO", 1, true}, {u"optional", 1, true},
                                                                 {u"no", 0, true},   {u"yes", 0, false}};
  for (const auto& [text, mapping, ok] : pdo) {
    CObjectEntry e;
    EXPECT_EQ(e.SetPdoMappingFromText(text), ok) << Narrow(text);
    EXPECT_EQ(e.GetPdoMapping(), mapping) << Narrow(text);
  }
  const std::pair<std::int32_t, const char*> pdoTexts[] = {{0, "optional"}, {3, "RPDO"}, {4, "TPDO"}, {5, "no"}};
  for (const auto& [access, text] : pdoTexts) {
    CObjectEntry e;
    e.SetPdoMapping(1);
    e.SetAccessType(access);
    CStdStr<WCHAR> out;
    e.GetPdoMappingText(out);
    EXPECT_EQ(Narrow(out), text);
  }
  CObjectEntry flags;
  flags.SetObjFlags(u"0x0001");
  EXPECT_EQ(flags.GetObjFlagsValue(), 0u);
  flags.SetObjFlags(u"3");
  EXPECT_EQ(flags.GetObjFlagsValue(), 3u);
  CObjectEntry index;
  EXPECT_FALSE(index.SetIndexFromText(u"0xZZ"));
  EXPECT_EQ(index.GetIndex(), 0);
  EXPECT_TRUE(index.SetIndexFromText(u"0x1A00"));
  EXPECT_EQ(index.GetIndex(), 0x1A00);
  EXPECT_TRUE(index.SetSubIndexFromText(u"1F"));
  EXPECT_EQ(index.GetSubIndex(), 0x1F);
}

TEST(ObjectFilter, InternalNamesOnlyWhenAllowed) {
  CObjectFilter filter;
  EXPECT_FALSE(filter.IsNameAllowed(u"InternalCounter"));
  EXPECT_FALSE(filter.IsNameAllowed(u"internal_x"));
  EXPECT_TRUE(filter.IsNameAllowed(u"Intern"));
  EXPECT_TRUE(filter.IsNameAllowed(u"Position"));
  filter.allowInternal = 1;
  EXPECT_TRUE(filter.IsNameAllowed(u"InternalCounter"));
  CObjectEntry orphan;
  orphan.SetName(u"Position");
  EXPECT_FALSE(orphan.IsVisible());
}

TEST(ObjectDictionary, WalkerVisitsVisibleEntriesOfNestedRecords) {
  CObjectDictionary dictionary;
  CStructuredObjectEntry record;
  record.SetIndex(0x1600);
  for (std::uint8_t sub : {0, 1}) {
    CObjectEntry member;
    member.SetIndex(0x1600);
    member.SetSubIndex(sub);
    member.SetName(sub == 0 ? u"Count" : u"Mapped");
    record.AddSubEntry(&member);
  }
  CObjectEntry hiddenMember;
  hiddenMember.SetIndex(0x1600);
  hiddenMember.SetSubIndex(2);
  hiddenMember.SetName(u"InternalMapped");
  record.AddSubEntry(&hiddenMember);
  CStructuredObjectEntry emptyRecord;
  emptyRecord.SetIndex(0x1700);
  CObjectEntry plain;
  plain.SetIndex(0x2000);
  plain.SetName(u"Plain");
  CObjectEntry internal;
  internal.SetIndex(0x2001);
  internal.SetName(u"Internal1");
  ASSERT_TRUE(dictionary.AddEntry(&record));
  ASSERT_TRUE(dictionary.AddEntry(&emptyRecord));
  ASSERT_TRUE(dictionary.AddEntry(&internal));
  ASSERT_TRUE(dictionary.AddEntry(&plain));
  EXPECT_FALSE(dictionary.AddEntry(nullptr));
  auto walk = [&dictionary] {
    std::vector<std::pair<int, int>> seen;
    std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
    for (bool more = walker->First(); more; more = walker->Next()) {
      seen.emplace_back(walker->Current()->GetIndex(), walker->Current()->GetSubIndex());
    }
    EXPECT_EQ(walker->Current(), nullptr);
    return seen;
  };
  EXPECT_EQ(walk(), (std::vector<std::pair<int, int>>{{0x1600, 0}, {0x1600, 1}, {0x2000, 0}}));
  dictionary.filter.allowInternal = 1;
  EXPECT_EQ(walk(),
            (std::vector<std::pair<int, int>>{{0x1600, 0}, {0x1600, 1}, {0x1600, 2}, {0x2001, 0}, {0x2000, 0}}));
  // A structured entry is searched through its members and is never the result itself.
  EXPECT_EQ(dictionary.FindEntry(0x1600, 1)->GetName(), CStdStr<WCHAR>(u"Mapped"));
  EXPECT_EQ(dictionary.FindEntry(0x1700, 0), nullptr);
  CStdStr<WCHAR> name = u"x";
  EXPECT_TRUE(dictionary.GetEntryName(0x9999, 0, name).empty());
}

TEST(ObjectDictionary, CopiesAndClonesOwnTheirValues) {
  auto original = MakeEntry({0x2000, 1, kTypeUInt32, kAccessRW, "0x11223344", "Value"});
  original->SetLowLimit(u"0");
  original->SetHighLimit(u"100");
  original->SetDefaultValue(u"7");
  original->SetUnit(0.5f, u"mm");
  std::unique_ptr<CObjectEntryBase> clone(original->Clone());
  auto* copy = static_cast<CObjectEntry*>(clone.get());
  EXPECT_EQ(korvel::testing::PrintEntry(*copy), korvel::testing::PrintEntry(*original));
  EXPECT_NE(copy->GetValue(), original->GetValue());
  original->SetValueFromText(u"1");
  EXPECT_FALSE(copy->IsSameValue(*original));
  EXPECT_EQ(copy->GetUnit(), CStdStr<WCHAR>(u"mm"));
  // The dictionary keeps a clone that sees through its own filter; the caller keeps its entry.
  CObjectDictionary dictionary;
  dictionary.AddEntry(original.get());
  CObjectEntry* kept = dictionary.FindEntry(0x2000, 1);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, original.get());
  EXPECT_EQ(kept->GetOwner(), &dictionary.filter);
  EXPECT_EQ(original->GetOwner(), nullptr);
  kept->CopyFrom(*kept);
  EXPECT_TRUE(kept->IsSameValue(*original));
  CStructuredObjectEntry record;
  record.AddSubEntry(original.get());
  std::unique_ptr<CObjectEntryBase> recordClone(record.Clone());
  EXPECT_EQ(recordClone->GetEntryCount(), 1);
  record.Reset();
  EXPECT_EQ(record.GetEntryCount(), 0);
  EXPECT_EQ(recordClone->FindEntry(0x2000, 1)->GetValueSize(), 4u);
  CObjectEntry reset;
  reset.Reset();
  EXPECT_EQ(reset.GetObjFlags(), CStdStr<WCHAR>(u"0"));
  EXPECT_EQ(reset.GetNumberFormat(), kNumberFormatHex);
}
