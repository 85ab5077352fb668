// Data types: the type name table, sizes and storage sizes with bit-field packing, member positions,
// natural ranges, enumeration and boolean lists, and sizes that must not drive allocations.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/archive/archive.h"

#include "TestUtil.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterValue.h"

namespace {

using namespace korvel::parameters;
using param_test::Simple;
using param_test::SimpleSized;

// Bytes are the bits rounded up, while storage takes the next of 8, 16, 32 or 64 bits: INTEGER24
// has 3 bytes and is stored in 32 bits. Its code is the one of DINT, so the width must come from
// the size and not from the code.
TEST(DataTypes, TypeNamesGiveCodeAndSize) {
  struct Case {
    const char16_t* name;
    int code;
    int bits;
    int bytes;
    int storageBits;
  };
  const Case cases[] = {
      {u"SINT", 1, 8, 1, 8},         {u"CHAR", 1, 8, 1, 8},         {u"INT", 2, 16, 2, 16},
      {u"DINT", 3, 32, 4, 32},       {u"LINT", 4, 64, 8, 64},       {u"USINT", 5, 8, 1, 8},
      {u"BYTE", 5, 8, 1, 8},         {u"UINT", 6, 16, 2, 16},       {u"WORD", 6, 16, 2, 16},
      {u"UDINT", 7, 32, 4, 32},      {u"DWORD", 7, 32, 4, 32},      {u"ULINT", 8, 64, 8, 64},
      {u"LWORD", 8, 64, 8, 64},      {u"FLOAT", 9, 32, 4, 32},      {u"INTEGER8", 1, 8, 1, 8},
      {u"INTEGER16", 2, 16, 2, 16},  {u"INTEGER24", 3, 24, 3, 32},  {u"INTEGER32", 3, 32, 4, 32},
      {u"INTEGER40", 4, 40, 5, 64},  {u"INTEGER48", 4, 48, 6, 64},  {u"INTEGER56", 4, 56, 7, 64},
      {u"INTEGER64", 4, 64, 8, 64},  {u"UNSIGNED8", 5, 8, 1, 8},    {u"IDENTITY", 5, 8, 1, 8},
      {u"BIT1", 5, 1, 1, 8},         {u"BIT3", 5, 3, 1, 8},         {u"BIT8", 5, 8, 1, 8},
      {u"BITARR8", 5, 8, 1, 8},      {u"UNSIGNED16", 6, 16, 2, 16}, {u"BITARR16", 6, 16, 2, 16},
      {u"UNSIGNED24", 7, 24, 3, 32}, {u"UNSIGNED32", 7, 32, 4, 32}, {u"BITARR32", 7, 32, 4, 32},
      {u"UNSIGNED40", 8, 40, 5, 64}, {u"UNSIGNED48", 8, 48, 6, 64}, {u"UNSIGNED56", 8, 56, 7, 64},
      {u"UNSIGNED64", 8, 64, 8, 64}, {u"REAL32", 9, 32, 4, 32},     {u"REAL64", 9, 64, 8, 64},
      {u"BOOLEAN", 15, 1, 1, 8},
  };
  for (const Case& c : cases) {
    // The names are plain ASCII, so narrowing them character by character keeps them readable in a
    // failure message.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    CParameterSimpleDataType type;
    ASSERT_TRUE(type.SetFromTypeName(c.name));
    EXPECT_EQ(type.GetTypeCode(), c.code);
    EXPECT_EQ(type.GetSize(kUnitBits), c.bits);
    EXPECT_EQ(type.GetSize(kUnitBytes), c.bytes);
    EXPECT_EQ(type.GetStorageSize(kUnitBits), c.storageBits);
    // 3 is neither the unit of bits nor that of bytes, and such a unit gives size 0.
    EXPECT_EQ(type.GetSize(3), 0);
  }
}

TEST(DataTypes, TextTypesSetOnlyTheCodeAndUnknownNamesChangeNothing) {
  for (const auto& [name, code] : {std::pair{u"STRING", 10}, std::pair{u"DOMAIN", 11}, std::pair{u"VISIBLE_STRING", 10},
                                   std::pair{u"OCTET_STRING", 11}, std::pair{u"UNICODE_STRING", 11}}) {
    // Starts as an unsigned type with 6 bytes, so that the test can tell the replaced code from
    // the kept size. The name of a text type says nothing about its length, which has to come from
    // elsewhere.
    CParameterSimpleDataType type = SimpleSized(kTypeUnsigned8, kUnitBytes, 6);
    ASSERT_TRUE(type.SetFromTypeName(name));
    EXPECT_EQ(type.GetTypeCode(), code);
    EXPECT_EQ(type.GetSize(kUnitBytes), 6);
  }
  for (const char16_t* name : {u"integer8", u"Real32", u"BIT9", u""}) {
    CParameterSimpleDataType type = Simple(u"INTEGER16");
    // Names match with exact case, and BIT9 lies beyond the largest bit field. The type keeps its
    // former code and size, so a caller has to look at the result.
    EXPECT_FALSE(type.SetFromTypeName(name));
    EXPECT_EQ(type.GetTypeCode(), kTypeInteger16);
    EXPECT_EQ(type.GetSize(kUnitBits), 16);
  }
}

TEST(DataTypes, SizeRecords) {
  struct Case {
    int unit;
    int count;
    int bits;
    int bytes;
  };
  // 12 bits need 2 bytes, as a started byte counts whole. The largest int as a count of bytes
  // would overflow when turned into bits, so it gives 0 in both units.
  const Case cases[] = {
      {kUnitBits, 12, 12, 2},
      {kUnitBytes, 3, 24, 3},
      {kUnitBits, 1, 1, 1},
      {kUnitNone, 5, 0, 0},
      // Invalid counts give no size at all (nothing may be allocated for them).
      {kUnitBits, 0, 0, 0},
      {kUnitBits, -8, 0, 0},
      {kUnitBytes, -1, 0, 0},
      {kUnitBytes, 0x7FFFFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    const CParameterDataTypeSize size(c.unit, c.count);
    EXPECT_EQ(size.GetSize(kUnitBits), c.bits) << c.unit << " " << c.count;
    EXPECT_EQ(size.GetSize(kUnitBytes), c.bytes) << c.unit << " " << c.count;
  }
  // Only an octet string (a device's memory) may be declared beyond a mebibyte; its value is allocated whole.
  struct Declared {
    int code;
    int bytes;
    int size;
  };
  const int mebibyte = static_cast<int>(kMaxValueBytes);
  const int largest = static_cast<int>(kMaxOctetStringBytes);
  // The rows stand at the limits themselves and one byte beyond. A mebibyte plus one is kept for
  // an octet string but gives 0 for a visible string or a number.
  const Declared declared[] = {
      {kTypeOctetString, largest, largest},           {kTypeOctetString, largest + 1, 0},
      {kTypeOctetString, mebibyte + 1, mebibyte + 1}, {kTypeVisibleString, mebibyte, mebibyte},
      {kTypeVisibleString, mebibyte + 1, 0},          {kTypeUnsigned32, mebibyte + 1, 0},
  };
  for (const Declared& d : declared) {
    const CParameterSimpleDataType type = SimpleSized(d.code, kUnitBytes, d.bytes);
    EXPECT_EQ(type.GetSize(kUnitBytes), d.size) << d.code << " " << d.bytes;
    EXPECT_EQ(type.GetSize(kUnitBits), 8 * d.size) << d.code << " " << d.bytes;
    // The checks on storage and on a value's buffer are made for the text kinds alone.
    if (d.code == kTypeUnsigned32) continue;
    EXPECT_EQ(type.GetStorageSize(kUnitBytes), d.size) << d.code << " " << d.bytes;
    CParameterValue value;
    // A type whose declared size was refused cannot be set on a value, so no buffer is made for
    // it; GetData then fails too and reports a length of 0.
    EXPECT_EQ(value.SetDataType(&type), d.size > 0);
    const std::uint8_t* data = nullptr;
    int held = 0;
    EXPECT_EQ(value.GetData(data, held), d.size > 0);
    EXPECT_EQ(held, d.size);
  }
  CParameterDataTypeSize size(kUnitBits, 7);
  // The refused text resets the unit to none but leaves the count. The next call relies on that: 7
  // bytes give 56 bits.
  EXPECT_FALSE(size.SetUnitFromText(u"Byte"));
  EXPECT_EQ(size.GetUnit(), kUnitNone);
  EXPECT_EQ(size.GetCount(), 7);
  EXPECT_TRUE(size.SetUnitFromText(u"byte"));
  EXPECT_EQ(size.GetSize(kUnitBits), 56);
}

// Builds a record whose members are named a, b, c and so on in the order given, which lets tests
// look them up by name.
CParameterStructDataType Record(std::initializer_list<const char16_t*> members) {
  CParameterStructDataType type;
  int i = 0;
  for (const char16_t* name : members) {
    // This object lives for one round, so the record cannot depend on its address after
    // AddVariable returns.
    const auto member = Simple(name);
    type.AddVariable(std::u16string(1, static_cast<char16_t>(u'a' + i++)), CLabels(), &member, u"", u"");
  }
  return type;
}

TEST(DataTypes, RecordsPackBitFieldsIntoStorageUnits) {
  struct Case {
    std::initializer_list<const char16_t*> members;
    int bits;
    int storageBits;
    int bytes;
  };
  // A bit field before a word is first filled up to its byte: BIT3 and UNSIGNED16 give 8 + 16 = 24
  // bits. At the end it is not filled up in the bit size, 16 + 3 = 19, but it is in the storage
  // size, 24. Three single bits share one byte, and the ninth bit opens a second one.
  const Case cases[] = {
      {{u"BIT3", u"UNSIGNED16"}, 24, 24, 3},     {{u"UNSIGNED16", u"BIT3"}, 19, 24, 3},
      {{u"BIT1", u"BIT1", u"BIT1"}, 3, 8, 1},    {{u"BIT4", u"BIT4", u"BIT1"}, 9, 16, 2},
      {{u"UNSIGNED8", u"UNSIGNED8"}, 16, 16, 2}, {{}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const CParameterStructDataType type = Record(c.members);
    EXPECT_EQ(type.GetSize(kUnitBits), c.bits);
    EXPECT_EQ(type.GetStorageSize(kUnitBits), c.storageBits);
    EXPECT_EQ(type.GetSize(kUnitBytes), c.bytes);
  }
}

// Positions are the sums of the bit sizes before a member, without the filling that GetSize
// applies to records: y starts at bit 3, directly after x.
TEST(DataTypes, MemberPositionsAddPlainBitSizes) {
  CParameterStructDataType inner = Record({u"BIT2", u"BIT2"});  // members a, b
  CParameterStructDataType outer;
  const auto bit3 = Simple(u"BIT3");
  const auto word = Simple(u"UNSIGNED16");
  outer.AddVariable(u"x", CLabels(), &bit3, u"", u"");
  outer.AddVariable(u"y", CLabels(), &word, u"", u"");
  outer.AddVariable(u"in", CLabels(), &inner, u"", u"");
  struct Case {
    const char16_t* name;
    bool found;
    int byte;
    int bit;
    int size;
  };
  // "in" starts at 3 + 16 = 19 bits, which is byte 2, bit 3. Its members are found by their own
  // names through the outer record: a starts at the same place, and b two bits later at bit 5.
  const Case cases[] = {{u"x", true, 0, 0, 3}, {u"y", true, 0, 3, 16}, {u"a", true, 2, 3, 2},
                        {u"b", true, 2, 5, 2}, {u"in", true, 2, 3, 4}, {u"zz", false, 0, 0, 0}};
  for (const Case& c : cases) {
    int byte = 0;
    int bit = 0;
    int size = 0;
    EXPECT_EQ(outer.GetMemberPosition(c.name, byte, bit, size), c.found);
    // After a failed lookup the outputs are not compared.
    if (!c.found) continue;
    EXPECT_EQ(byte, c.byte);
    EXPECT_EQ(bit, c.bit);
    EXPECT_EQ(size, c.size);
  }
}

TEST(DataTypes, ArraySizesRefuseOverflowingLimits) {
  struct Case {
    int lower;
    int upper;
    bool element;
    int bytes;
  };
  // Both limits count as elements, so 1..4 gives 4 x 2 = 8 bytes and 0..0 gives 2. No element type
  // or an upper limit below the lower one gives 0. The full int range has 2^32 elements, more than
  // an int can count, and 100000001 elements of 2 bytes are refused as too large.
  const Case cases[] = {{1, 4, true, 8},
                        {1, 4, false, 0},
                        {5, 4, true, 0},
                        {0, 0, true, 2},
                        {-2147483647 - 1, 2147483647, true, 0},
                        {0, 100000000, true, 0}};
  for (const Case& c : cases) {
    CParameterArrayDataType type;
    const auto element = Simple(u"UNSIGNED16");
    type.SetArray(u"A", c.lower, c.upper, u"", c.element ? &element : nullptr);
    EXPECT_EQ(type.GetSize(kUnitBytes), c.bytes) << c.lower << ".." << c.upper;
    EXPECT_EQ(type.GetStorageSize(kUnitBytes), c.bytes);
  }
  CParameterArrayDataType type;
  CParameterSimpleDataType none;
  // A type without a kind is refused as an element just as a null pointer is.
  EXPECT_FALSE(type.SetElementType(&none));
  EXPECT_FALSE(type.SetElementType(nullptr));
}

TEST(DataTypes, NaturalRanges) {
  struct Case {
    CParameterSimpleDataType type;
    double factor;
    double offset;
    double min;
    double max;
  };
  // Integers are scaled by factor and offset: UNSIGNED8 with offset 5 gives 0 + 5 and 255 + 5.
  // INTEGER24 uses its 24 bits, not its 32 bits of storage. Real and boolean ranges ignore both
  // numbers, so REAL32 does not leave its own range and BOOLEAN stays 0 to 1.
  const Case cases[] = {
      {Simple(u"INTEGER16"), 0.1, 0, -3276.8, 3276.7},
      {Simple(u"UNSIGNED8"), 1, 5, 5, 260},
      {Simple(u"INTEGER24"), 1, 0, -8388608, 8388607},
      {Simple(u"UNSIGNED64"), 1, 0, 0, 18446744073709551615.0},
      {Simple(u"REAL32"), 2, 7, -kMaxReal32, kMaxReal32},
      {Simple(u"REAL64"), 1, 0, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
      {Simple(u"BOOLEAN"), 3, 3, 0, 1},
  };
  for (const Case& c : cases) {
    double min = 0;
    double max = 0;
    ASSERT_TRUE(c.type.GetNaturalRange(min, max, c.factor, c.offset));
    EXPECT_DOUBLE_EQ(min, c.min);
    EXPECT_DOUBLE_EQ(max, c.max);
  }
  std::int64_t min = 0;
  std::int64_t max = 0;
  EXPECT_TRUE(Simple(u"INTEGER16").GetNaturalRangeInt64(min, max, 0.1, 0));
  // The scaled bounds -3276.8 and 3276.7 lose their fraction towards zero, so both integers lie
  // inside the real range.
  EXPECT_EQ(min, -3276);
  EXPECT_EQ(max, 3276);
  EXPECT_TRUE(Simple(u"UNSIGNED64").GetNaturalRangeInt64(min, max, 1, 0));
  // The largest unsigned value does not fit a signed 64-bit integer, so the bound is capped
  // instead of wrapping to a negative number.
  EXPECT_EQ(max, std::numeric_limits<std::int64_t>::max());
  // Real types have no integer range, and the query fails instead of giving a capped one.
  EXPECT_FALSE(Simple(u"REAL32").GetNaturalRangeInt64(min, max, 1, 0));
  double dmin = 0;
  double dmax = 0;
  EXPECT_FALSE(Simple(u"VISIBLE_STRING").GetNaturalRange(dmin, dmax, 1, 0));
  // The record is taken as one field of 4 + 4 = 8 bits with the raw range 0 to 255, so the bounds
  // are 2 x 0 + 1 = 1 and 2 x 255 + 1 = 511.
  EXPECT_TRUE(Record({u"BIT4", u"BIT4"}).GetBitFieldRange(dmin, dmax, 2, 1));
  EXPECT_DOUBLE_EQ(dmax, 511);
  EXPECT_DOUBLE_EQ(dmin, 1);
}

// Entries are named a, b, c in order, apart from their label. Repeated values and repeated labels
// are both accepted, which the lookups below depend on.
CParameterEnumDataType Enumeration(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
  CParameterEnumDataType type;
  type.SetNameAndSize(u"E", Simple(u"UNSIGNED8"));
  int i = 0;
  for (const auto& [value, label] : entries) {
    CParameterValue number;
    number.SetPlainText(value, u"");
    CLabels labels;
    labels.SetLabel(u"en", label, false);
    EXPECT_TRUE(type.AddEnumEntry(std::u16string(1, static_cast<char16_t>(u'a' + i++)), number, labels));
  }
  return type;
}

TEST(DataTypes, EnumerationLookupsAndLists) {
  // Entries a and b share the value 1, and a and c share the label "One", so that lookups have to
  // choose and lists have to deal with repeats.
  const CParameterEnumDataType type = Enumeration({{u"1", u"One"}, {u"1", u"Uno"}, {u"2", u"One"}});
  // The value went in as plain text; as part of an enumeration entry it has the named format.
  EXPECT_EQ(type.GetEntries().front()->GetValue().GetFormat(), kFormatNamed);
  std::u16string text;
  EXPECT_TRUE(type.GetTextForValue(1, text));
  // Of the two entries with the value 1 the first one gives the text.
  EXPECT_EQ(text, u"One");
  EXPECT_FALSE(type.GetTextForValue(3, text));
  double number = 0;
  EXPECT_TRUE(type.GetValueForText(u"Uno", number));
  EXPECT_EQ(number, 1);
  // Labels are compared with exact case.
  EXPECT_FALSE(type.GetValueForText(u"uno", number));
  EXPECT_TRUE(type.FindEntry(u"c")->HasLabelText(u"One"));

  std::vector<std::u16string> texts;
  EXPECT_TRUE(type.GetEntryTexts(texts, 1, 0, 0, kFormatNamed));
  // The named list has one text per entry, including the repeated "One". The decimal list and the
  // number lists below drop the repeated value.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"One", u"Uno", u"One"}));
  EXPECT_TRUE(type.GetEntryTexts(texts, 1, 0, 0, kFormatDecimal));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"1", u"2"}));
  std::vector<double> values;
  EXPECT_TRUE(type.GetEntryValues(values, 10, 5));
  // 1 x 10 + 5 = 15 and 2 x 10 + 5 = 25.
  EXPECT_EQ(values, (std::vector<double>{15, 25}));
  std::vector<std::int64_t> signedValues;
  EXPECT_TRUE(type.GetEntryValuesInt64(signedValues, -1, 0));
  EXPECT_EQ(signedValues, (std::vector<std::int64_t>{-1, -2}));
  std::vector<std::uint64_t> unsignedValues;
  EXPECT_TRUE(type.GetEntryValuesUInt64(unsignedValues, 1, 0));
  EXPECT_EQ(unsignedValues, (std::vector<std::uint64_t>{1, 2}));
}

TEST(DataTypes, BooleanLists) {
  const auto boolean = Simple(u"BOOLEAN");
  std::vector<std::u16string> texts;
  EXPECT_TRUE(boolean.GetBooleanTexts(texts, 1, 0));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"False", u"True"}));
  std::vector<double> values;
  EXPECT_TRUE(boolean.GetBooleanValues(values, 2, 1));
  // The two values are scaled, 0 x 2 + 1 and 1 x 2 + 1, although the natural range of a boolean
  // ignores factor and offset.
  EXPECT_EQ(values, (std::vector<double>{1, 3}));
  std::vector<std::uint64_t> unsignedValues;
  EXPECT_TRUE(boolean.GetBooleanValuesUInt64(unsignedValues, 1, 0));
  EXPECT_EQ(unsignedValues, (std::vector<std::uint64_t>{0, 1}));
  std::vector<double> untouched = {9};
  // A type that is not boolean is refused before the caller's list is touched.
  EXPECT_FALSE(Simple(u"UNSIGNED8").GetBooleanValues(untouched, 1, 0));
  EXPECT_EQ(untouched, (std::vector<double>{9}));
}

TEST(DataTypes, ClonesAreDeepAndKindsAreTold) {
  const CParameterEnumDataType type = Enumeration({{u"1", u"One"}});
  std::unique_ptr<CParameterDataType> clone(type.Clone());
  // The class name is compared without regard to case.
  EXPECT_TRUE(clone->IsKindOf(u"cparameterenumdatatype"));
  EXPECT_FALSE(clone->IsKindOf(u"CParameterStructDataType"));
  const auto* copy = dynamic_cast<const CParameterEnumDataType*>(clone.get());
  ASSERT_NE(copy, nullptr);
  // Different addresses show that the clone has entries of its own; with shared entries a change
  // to one type would reach the other.
  EXPECT_NE(&copy->GetEntries().front()->GetValue(), &type.GetEntries().front()->GetValue());
  // 12, 13 and 14 are the composite kinds. The other codes, 0 included, give the elementary class.
  for (const int code : {0, 1, 9, 12, 13, 14, 15}) {
    std::unique_ptr<CParameterDataType> created(CreateDataType(code));
    const char16_t* expected = code == 12   ? u"CParameterArrayDataType"
                               : code == 13 ? u"CParameterEnumDataType"
                               : code == 14 ? u"CParameterStructDataType"
                                            : u"CParameterSimpleDataType";
    EXPECT_EQ(created->GetClassTag(), expected);
    // A type made to be held is of the same kind as one the caller owns.
    EXPECT_EQ(NewDataType(code)->GetClassTag(), expected);
  }
  // A held copy keeps the kind and the contents, and is an object of its own.
  const CDataTypeHandle held = CopyDataType(&type);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->IsKindOf(u"CParameterEnumDataType"));
  const auto* heldEnum = dynamic_cast<const CParameterEnumDataType*>(held.get());
  ASSERT_NE(heldEnum, nullptr);
  ASSERT_EQ(heldEnum->GetEntries().size(), 1u);
  EXPECT_NE(&heldEnum->GetEntries().front()->GetValue(), &type.GetEntries().front()->GetValue());
  CParameterEnumDataType stored = type;
  // Equal bytes show that the held copy carries everything that the record of the type contains.
  EXPECT_EQ(korvel::archive::StoreToBytes([&](CArchive& ar) { held->Serialize(ar); }),
            korvel::archive::StoreToBytes([&](CArchive& ar) { stored.Serialize(ar); }));
  for (const int code : {1, 9, 12, 14}) {
    std::unique_ptr<CParameterDataType> original(CreateDataType(code));
    // Sets the code explicitly, so that the comparison below does not rest on what CreateDataType
    // leaves in a new object.
    original->SetTypeCode(code);
    const CDataTypeHandle copy = CopyDataType(original.get());
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(copy->GetClassTag(), original->GetClassTag());
    EXPECT_EQ(copy->GetTypeCode(), code);
  }
  // Copying no type gives an empty handle and is not an error.
  EXPECT_EQ(CopyDataType(nullptr), nullptr);
}

}  // namespace

namespace {

// A type record read back must keep its kind: an elementary record that claims a composite code, or a
// composite one that claims another code, is refused instead of being written out as a kind its bytes
// are not.
TEST(DataTypes, RecordsClaimingAnotherKindAreRefused) {
  using korvel::parameters::kTypeArray;
  using korvel::parameters::kTypeEnum;
  using korvel::parameters::kTypeStruct;
  struct Case {
    int readerCode;  // the kind the reader was created for
    int claimed;     // the code the record carries
    bool accepted;
  };
  // An elementary reader may take another elementary code, as 7 does with 5. A composite reader
  // takes its own code alone, and an elementary one takes no composite code.
  const Case cases[] = {{7, 5, true},
                        {7, kTypeStruct, false},
                        {7, kTypeArray, false},
                        {kTypeStruct, kTypeStruct, true},
                        {kTypeStruct, 7, false},
                        {kTypeEnum, kTypeArray, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.readerCode << " reading " << c.claimed);
    // The record consists of the type code and nothing more.
    const std::vector<std::uint8_t> record =
        korvel::archive::StoreToBytes([&](CArchive& ar) { ar << static_cast<LONG>(c.claimed); });
    std::unique_ptr<CParameterDataType> reader(CreateDataType(c.readerCode));
    // The qualified call bypasses the override of the derived class and reads the base part alone,
    // which is what the record holds. Through the virtual call a composite reader could fail for
    // want of further bytes, and the result would not show the check of the kind.
    const bool read =
        korvel::archive::LoadFromBytes(record, [&](CArchive& ar) { reader->CParameterDataType::Serialize(ar); });
    EXPECT_EQ(read, c.accepted);
  }
}

}  // namespace
