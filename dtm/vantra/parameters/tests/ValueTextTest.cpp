// Text forms of values per type code and format, with their fallbacks; structures as storage-unit
// tokens; base64; and a round trip of random raw values through the decimal, hexadecimal and base64
// forms.
#include <gtest/gtest.h>

#include <random>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ParameterAllowedValues.h"
#include "dtm/vantra/parameters/ParameterValue.h"

namespace {

using namespace korvel::parameters;
using param_test::Bytes;
using param_test::Simple;
using param_test::SimpleSized;
using param_test::Typed;
using ByteList = std::vector<std::uint8_t>;

// Checks the text side of parameter values: raw bytes are loaded into a typed value and formatted,
// or a text is parsed and the resulting bytes are compared. The outcome depends on the type code,
// the format asked for and the value's own format, which steps in when the requested one does not
// suit the type. Tables cover single numbers, truth values and strings; later tests turn to
// structures, arrays, enumerations and the choice of a format. The last test closes the circle by
// formatting random bytes and parsing them back.
CParameterValue WithBytes(const CParameterDataType& type, const ByteList& raw, int ownFormat = 0) {
  CParameterValue value = Typed(type, ownFormat);
  EXPECT_TRUE(value.SetData(static_cast<int>(raw.size()), raw.data()));
  return value;
}

// Fixes the length in bytes. For strings this bounds both the text shown and the bytes written.
CParameterSimpleDataType Sized(const char16_t* name, int bytes) {
  CParameterSimpleDataType type = Simple(name);
  type.SetSize(u"byte", bytes);
  return type;
}

TEST(ValueText, FormatsPerCodeAndFormat) {
  // The format columns hold 1 for the value's own format, 2 decimal, 3 hexadecimal, 4 fixed point,
  // 5 string, 6 named and 7 base64. The multiplier is the extra one handed to the formatting call,
  // not one stored in the value.
  struct Case {
    CParameterSimpleDataType type;
    ByteList raw;
    int ownFormat;
    double multiplier;
    int format;
    int decimals;
    bool ok;
    const char16_t* text;
  };
  // Hexadecimal shows the raw bits at the type's width, so -1 in INTEGER16 is 0xFFFF. Base64
  // encodes the bytes in storage order: 34 12 becomes NBI=. A scaled result must still fit the
  // type: 200 x 2 = 400 fails for UNSIGNED8 even in fixed point, while 200 x 0.5 gives 100.0. A
  // visible string ends at its first zero byte and ignores a request for decimal; an octet string
  // lists its bytes in order.
  const Case cases[] = {
      {Simple(u"UNSIGNED16"), {0x34, 0x12}, 2, 1, 2, 0, true, u"4660"},
      {Simple(u"UNSIGNED16"), {0x34, 0x12}, 2, 1, 3, 0, true, u"0x1234"},
      {Simple(u"UNSIGNED16"), {0x34, 0x12}, 2, 1, 4, 2, true, u"4660.00"},
      {Simple(u"UNSIGNED16"), {0x34, 0x12}, 2, 1, 7, 0, true, u"NBI="},
      {Simple(u"UNSIGNED16"), {0x34, 0x12}, 3, 1, 5, 0, true, u"0x1234"},  // falls back to its own format
      {Simple(u"UNSIGNED16"), {0x34, 0x12}, 3, 1, 1, 0, true, u"0x1234"},
      {Simple(u"INTEGER16"), {0xFF, 0xFF}, 2, 1, 3, 0, true, u"0xFFFF"},
      {Simple(u"INTEGER16"), {0xFF, 0xFF}, 2, 1, 2, 0, true, u"-1"},
      {Simple(u"INTEGER32"), {0xFF, 0xFF, 0xFF, 0xFF}, 2, 1, 3, 0, true, u"0xFFFFFFFF"},
      {Simple(u"INTEGER8"), {0xFF}, 2, 1, 6, 0, true, u"-1"},
      {Simple(u"INTEGER8"), {0xFF}, 2, 1, 3, 0, true, u"0xFF"},
      {Simple(u"INTEGER64"), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2, 1, 3, 0, true, u"0xFFFFFFFFFFFFFFFE"},
      {Simple(u"UNSIGNED64"),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       2,
       1,
       2,
       0,
       true,
       u"18446744073709551615"},
      {Simple(u"UNSIGNED8"), {200}, 2, 2, 2, 0, false, u""},
      {Simple(u"UNSIGNED8"), {200}, 2, 2, 4, 1, false, u""},
      {Simple(u"UNSIGNED8"), {200}, 2, 0.5, 4, 1, true, u"100.0"},
      {Simple(u"REAL32"), {0xCD, 0xCC, 0xCC, 0x3D}, 4, 1, 4, 10, true, u"0.1000000015"},
      {Simple(u"REAL32"), {0xCD, 0xCC, 0xCC, 0x3D}, 4, 1, 2, 3, true, u"0.100"},
      {Simple(u"REAL64"), {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, 4, 1, 4, 10, true, u"0.1000000000"},
      {Simple(u"REAL64"), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 4, 1, 7, 0, true, u"AAAAAAAA8D8="},
      {Simple(u"BOOLEAN"), {1}, 6, 1, 6, 0, true, u"True"},
      {Simple(u"BOOLEAN"), {0}, 6, 1, 6, 0, true, u"False"},
      {Simple(u"BOOLEAN"), {1}, 6, 1, 2, 0, true, u"1"},
      {Simple(u"BOOLEAN"), {1}, 6, 1, 3, 0, true, u"0x0000000000000001"},
      // A boolean has no other text form.
      {Simple(u"BOOLEAN"), {1}, 6, 1, 4, 0, false, u""},
      {Simple(u"BOOLEAN"), {1}, 6, 1, 7, 0, false, u""},
      {Sized(u"VISIBLE_STRING", 8), {'A', 'B', 0, 0, 0, 0, 0, 0}, 5, 1, 5, 0, true, u"AB"},
      {Sized(u"VISIBLE_STRING", 3), {'A', 0xE9, 'C'}, 5, 1, 2, 0, true, u"A\u00E9C"},
      {Sized(u"OCTET_STRING", 3), {1, 2, 0xFF}, 7, 1, 2, 0, true, u"1 2 255"},
      {Sized(u"OCTET_STRING", 3), {1, 2, 0xFF}, 7, 1, 3, 0, true, u"0x01 0x02 0xFF"},
      {Sized(u"OCTET_STRING", 3), {1, 2, 0xFF}, 7, 1, 7, 0, true, u"AQL/"},
      {Sized(u"OCTET_STRING", 3), {1, 2, 0xFF}, 7, 1, 5, 0, true, u"AQL/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.type.GetTypeCode() << " format " << c.format);
    const CParameterValue value = WithBytes(c.type, c.raw, c.ownFormat);
    // Starts with a foreign text, so a call that returns true without writing its result is
    // caught.
    std::u16string text = u"old";
    EXPECT_EQ(value.FormatText(c.format, c.decimals, text, c.multiplier, 0), c.ok);
    if (c.ok) {
      EXPECT_EQ(text, c.text);
    }
  }
}

// Numbers are rounded and range checked like numeric writes, so 2.5 is stored as 3 and 256 is
// refused for one byte. A 0x prefix is understood under the decimal format too, but a leading
// blank or an exponent is not accepted. Strings longer than the type are cut to its length.
TEST(ValueText, ParsesPerCode) {
  struct Case {
    CParameterSimpleDataType type;
    // Matters for the visible string rows: the same text AB is taken when the own format is the
    // string form and refused when it is decimal.
    int ownFormat;
    const char16_t* text;
    int format;
    bool ok;
    ByteList stored;
  };
  const Case cases[] = {
      {Simple(u"UNSIGNED8"), 2, u"2.5", 2, true, {3}},
      {Simple(u"UNSIGNED8"), 2, u"0x7F", 2, true, {0x7F}},
      {Simple(u"UNSIGNED8"), 2, u"256", 2, false, {}},
      {Simple(u"UNSIGNED8"), 2, u" 5", 2, false, {}},
      {Simple(u"INTEGER16"), 2, u"-2", 2, true, {0xFE, 0xFF}},
      {Simple(u"UNSIGNED16"), 2, u"NBI=", 7, true, {0x34, 0x12}},
      {Simple(u"UNSIGNED32"), 2, u"NBI=", 7, false, {}},    // fewer bytes than the type's width
      {Simple(u"UNSIGNED8"), 2, u"NBI=", 7, true, {0x34}},  // extra bytes are ignored
      {Simple(u"UNSIGNED64"), 2, u"18446744073709551615", 2, true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {Simple(u"REAL32"), 4, u"1.5", 4, true, {0, 0, 0xC0, 0x3F}},
      {Simple(u"REAL64"), 4, u"0.1", 4, true, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
      {Simple(u"REAL64"), 4, u"1e5", 4, false, {}},
      // A BOOLEAN writes its one declared bit; the other bits of the byte stay.
      {Simple(u"BOOLEAN"), 6, u"True", 6, true, {0x59}},
      {Simple(u"BOOLEAN"), 6, u"False", 6, true, {0x58}},
      {Simple(u"BOOLEAN"), 6, u"true", 6, false, {}},
      {Simple(u"BOOLEAN"), 6, u"1", 2, true, {0x59}},
      {Simple(u"BOOLEAN"), 6, u"2", 2, false, {}},
      {Sized(u"VISIBLE_STRING", 3), 5, u"AB", 5, true, {'A', 'B', 0}},  // no old tail stays behind
      {Sized(u"VISIBLE_STRING", 3), 5, u"ABCD", 5, true, {'A', 'B', 'C'}},
      {Sized(u"VISIBLE_STRING", 3), 5, u"", 5, false, {}},
      {Sized(u"VISIBLE_STRING", 3), 2, u"AB", 5, false, {}},  // not a string-form value
      {Sized(u"VISIBLE_STRING", 3), 5, u"QUJD", 7, true, {'A', 'B', 'C'}},
      {Sized(u"OCTET_STRING", 3), 7, u"AQL/", 7, true, {1, 2, 0xFF}},
      {Sized(u"OCTET_STRING", 3), 7, u"AQL/", 0, true, {1, 2, 0xFF}},
      {Sized(u"OCTET_STRING", 3), 7, u"AQL/", 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.type.GetTypeCode() << " format " << c.format);
    // Each byte starts as 0x58, so bytes and bits that a parse leaves alone can be told from those
    // it sets to 0. Bit 0 of 0x58 is clear, which is why True gives 0x59 and False keeps 0x58.
    CParameterValue value =
        WithBytes(c.type, ByteList(static_cast<std::size_t>(c.type.GetStorageSize(kUnitBytes)), 0x58), c.ownFormat);
    const ByteList before = Bytes(value);
    EXPECT_EQ(value.ParseText(1, 0, c.text, c.format), c.ok);
    // A text that is refused must not leave a partly written value behind.
    EXPECT_EQ(Bytes(value), c.ok ? c.stored : before);
  }
}

// A described number or truth value without a text (an actual value typed before it has one) is 0 for
// every integer, floating and boolean code, and the value takes its type with true, also in the allowed
// values, which give all their values the entry's type and answer whether every one took it.
TEST(ValueText, AnEmptyStoredTextIsZeroForEveryNumberAndTruthValue) {
  const char16_t* const codes[] = {u"INTEGER8",  u"INTEGER16",  u"INTEGER32",  u"INTEGER64",
                                   u"UNSIGNED8", u"UNSIGNED16", u"UNSIGNED32", u"UNSIGNED64",
                                   u"REAL32",    u"REAL64",     u"BOOLEAN"};
  // A value with a text and no type yet, the state in which the type has to make sense of the
  // text.
  const auto plain = [](const char16_t* text) {
    CParameterValue value;
    value.SetPlainText(text, u"");
    return value;
  };
  for (const char16_t* code : codes) {
    SCOPED_TRACE(testing::Message() << std::string(code, code + std::char_traits<char16_t>::length(code)));
    const CParameterSimpleDataType type = Simple(code);
    const auto zeros = ByteList(static_cast<std::size_t>(type.GetStorageSize(kUnitBytes)), 0);
    CParameterValue value = plain(u"");
    // First way to the bytes: the text is already stored and is parsed when the type arrives.
    EXPECT_TRUE(value.SetDataType(&type));
    EXPECT_EQ(Bytes(value), zeros);
    CParameterValue target = Typed(type);
    // Second way: the text of an untyped value is parsed into a target that already has its type.
    // Both ways have to agree on 0.
    EXPECT_TRUE(plain(u"").ParseTextInto(target));
    EXPECT_EQ(Bytes(target), zeros);

    CParameterAllowedValues allowed;
    CParameterRange range;
    // The empty text is the lower limit here, so the range must come out as 0 to 1 once the type
    // is known.
    ASSERT_TRUE(range.SetRange(plain(u""), plain(u"1"), nullptr, u""));
    allowed.AddRange(range);
    allowed.AddValue(plain(u""));
    allowed.AddValue(plain(u"1"));
    EXPECT_TRUE(allowed.SetValueTypes(&type));
    EXPECT_EQ(Bytes(*allowed.GetValues()[0]), zeros);
    EXPECT_EQ(Bytes(allowed.GetRanges()[0]->GetMinimum()), zeros);
    // A text that is no number still fails.
    allowed.AddValue(plain(u"x"));
    // One value that cannot take the type is enough to make the answer for the whole set false.
    EXPECT_FALSE(allowed.SetValueTypes(&type));
  }
}

TEST(ValueText, VisibleStringWithoutBitsIsAnEmptyText) {
  CParameterSimpleDataType type = Simple(u"VISIBLE_STRING");
  type.SetSize(u"bit", 0);
  CParameterValue value;
  value.SetDataType(&type);
  // A byte is allocated by hand although the type declares no bits. The empty result below
  // therefore comes from the declared width and not from missing data.
  ASSERT_TRUE(value.AllocateData(1));
  std::u16string text = u"old";
  EXPECT_TRUE(value.FormatText(kFormatString, 0, text, 1, 0));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(value.ParseText(1, 0, u"A", kFormatString));  // and nothing to write into
  // The same for the byte string forms: no bytes to show, none read.
  CParameterSimpleDataType octets = Simple(u"OCTET_STRING");
  octets.SetSize(u"bit", 0);
  CParameterValue empty;
  empty.SetDataType(&octets);
  ASSERT_TRUE(empty.AllocateData(1));
  // Base64 has no form for zero bytes and fails, while the hexadecimal list of zero bytes is
  // simply an empty text and succeeds.
  EXPECT_FALSE(empty.FormatText(kFormatBase64, 0, text, 1, 0));
  EXPECT_TRUE(empty.FormatText(kFormatHex, 0, text, 1, 0));
  EXPECT_EQ(text, u"");
}

// Adds the members in the order given. That order fixes the layout, with the first member in the
// lowest bits.
CParameterStructDataType Record(std::initializer_list<std::pair<const char16_t*, CParameterSimpleDataType>> members) {
  CParameterStructDataType type;
  for (const auto& [name, member] : members) type.AddVariable(name, CLabels(), &member, u"", u"");
  return type;
}

TEST(ValueText, StructuresAsStorageUnitTokens) {
  struct Case {
    CParameterStructDataType type;
    ByteList raw;
    int format;
    const char16_t* text;
  };
  // Tokens run from the highest storage unit down, so the last member comes first: bytes 01 34 12
  // with an UNSIGNED16 in second place read 0x1234 0x01. Members that share a byte share a token,
  // as the two BIT4 members do in 0x21. The named format does not suit a structure, and
  // hexadecimal is used instead.
  const Case cases[] = {
      {Record({{u"a", Simple(u"UNSIGNED8")}, {u"b", Simple(u"UNSIGNED8")}}), {1, 2}, 3, u"0x02 0x01"},
      {Record({{u"a", Simple(u"UNSIGNED8")}, {u"b", Simple(u"UNSIGNED8")}}), {1, 2}, 2, u"2 1"},
      {Record({{u"a", Simple(u"UNSIGNED8")}, {u"b", Simple(u"UNSIGNED8")}}), {1, 2}, 6, u"0x02 0x01"},
      {Record({{u"a", Simple(u"BIT4")}, {u"b", Simple(u"BIT4")}}), {0x21}, 3, u"0x21"},
      {Record({{u"a", Simple(u"UNSIGNED8")}, {u"b", Simple(u"UNSIGNED16")}}), {1, 0x34, 0x12}, 3, u"0x1234 0x01"},
  };
  for (const Case& c : cases) {
    const CParameterValue value = WithBytes(c.type, c.raw);
    std::u16string text;
    ASSERT_TRUE(value.FormatText(c.format, 0, text, 1, 0));
    EXPECT_EQ(text, c.text);
    // Only the hexadecimal texts are parsed back here; the decimal forms have their own checks
    // below.
    if (c.format != kFormatHex) continue;
    // The text, and the same bits as one hexadecimal token, parse back to the same bytes.
    CParameterValue parsed = Typed(c.type);
    EXPECT_TRUE(parsed.ParseText(1, 0, text, kFormatHex));
    EXPECT_EQ(Bytes(parsed), c.raw);
  }
  const auto pair = Record({{u"a", Simple(u"UNSIGNED8")}, {u"b", Simple(u"UNSIGNED8")}});
  CParameterValue value = Typed(pair);
  // The single token is spread over the members from its low end: 0x01 goes to a and 0x02 to b.
  EXPECT_TRUE(value.ParseText(1, 0, u"0x0201", kFormatHex));
  EXPECT_EQ(Bytes(value), (ByteList{1, 2}));
  EXPECT_TRUE(value.ParseText(1, 0, u"0x05", kFormatHex));  // too few bits for b: it reads 0x00
  EXPECT_EQ(Bytes(value), (ByteList{5, 0}));
  EXPECT_TRUE(value.ParseText(1, 0, u"0x0G01", kFormatHex));  // not hexadecimal: every member reads 0x00
  EXPECT_EQ(Bytes(value), (ByteList{0, 0}));
  EXPECT_TRUE(value.ParseText(1, 0, u"7", kFormatDecimal));  // one plain token: the first member
  EXPECT_EQ(Bytes(value), (ByteList{7, 0}));
  // 300 does not fit a member of eight bits. The whole text is refused and neither member changes,
  // although the 1 alone would fit.
  EXPECT_FALSE(value.ParseText(1, 0, u"1 300", kFormatDecimal));
  EXPECT_EQ(Bytes(value), (ByteList{7, 0}));
  std::u16string member;
  EXPECT_TRUE(value.FormatMemberText(u"a", member, kFormatDecimal));
  EXPECT_EQ(member, u"7");
  // Writes b alone; the 7 in a stays as it was.
  EXPECT_TRUE(value.ParseMemberText(u"b", u"0x09", kFormatHex));
  EXPECT_EQ(Bytes(value), (ByteList{7, 9}));
}

TEST(ValueText, OwnAndMemberFormats) {
  // The value's own scaling and decimals, and each member's own display format for format 1.
  const auto word = Simple(u"UNSIGNED16");
  CParameterValue value = WithBytes(word, {0xE8, 0x03}, kFormatFixed);
  value.SetScaling(0.001, 0, 3);
  std::u16string text;
  // The raw number is 0x03E8 = 1000, and 1000 x 0.001 = 1 is shown with the value's three decimal
  // places.
  EXPECT_TRUE(value.FormatOwnText(kFormatOwn, text));
  EXPECT_EQ(text, u"1.000");
  // The extra scaling comes on top of the own one: 0.5 + 2 x 1 = 2.5. One decimal place is asked
  // for, but the value's own three are used.
  EXPECT_TRUE(value.FormatText(kFormatOwn, 1, text, 2.0, 0.5));  // more decimals of its own win
  EXPECT_EQ(text, u"2.500");
  // Parsing goes the other way: (4.5 - 0.5) / 2 = 2, and 2 / 0.001 = 2000, which is 0x07D0.
  EXPECT_TRUE(value.ParseText(2.0, 0.5, u"4.5", kFormatFixed));
  EXPECT_EQ(Bytes(value), (ByteList{0xD0, 0x07}));

  CParameterStructDataType record;
  const auto byte = Simple(u"UNSIGNED8");
  record.AddVariable(u"h", CLabels(), &byte, u"", u"hex");
  record.AddVariable(u"d", CLabels(), &byte, u"", u"dec");
  CParameterValue pair = WithBytes(record, {10, 20});
  EXPECT_EQ(pair.ResolveMemberFormat(kFormatOwn, u"h"), kFormatHex);
  // With no such member there is no display format to look up, so the request comes back
  // unchanged.
  EXPECT_EQ(pair.ResolveMemberFormat(kFormatOwn, u"x"), kFormatOwn);
  // An explicit format has priority over the member's own display format, which is hexadecimal for
  // h.
  EXPECT_EQ(pair.ResolveMemberFormat(kFormatDecimal, u"h"), kFormatDecimal);
  EXPECT_TRUE(pair.FormatMemberText(u"h", text, kFormatOwn));
  EXPECT_EQ(text, u"0x0A");
  EXPECT_TRUE(pair.FormatMemberText(u"d", text, kFormatOwn));
  EXPECT_EQ(text, u"20");
  EXPECT_TRUE(pair.ParseMemberText(u"h", u"0x0B", kFormatOwn));
  EXPECT_EQ(Bytes(pair), (ByteList{11, 20}));
  EXPECT_FALSE(pair.FormatMemberText(u"x", text, kFormatOwn));
}

TEST(ValueText, ArraysStopAtTheEndOfTheData) {
  // The limits 0 and 2 are both included, so the array has three elements. Unlike structure
  // members, they are shown in storage order with the first one in front.
  CParameterArrayDataType type;
  const auto element = Simple(u"UNSIGNED8");
  type.SetArray(u"A", 0, 2, u"", &element);
  CParameterValue value = WithBytes(type, {1, 2, 3});
  std::u16string text;
  EXPECT_TRUE(value.FormatText(kFormatDecimal, 0, text, 1, 0));
  EXPECT_EQ(text, u"1 2 3");
  EXPECT_TRUE(value.FormatText(kFormatHex, 0, text, 1, 0));
  EXPECT_EQ(text, u"0x01 0x02 0x03");
  // Data shorter than the limits declare: the formatting fails instead of reading past it.
  CParameterValue shortValue;
  shortValue.SetDataType(&type);
  // Two bytes for three declared elements. Formatting has to compare the declared limits with the
  // real size of the data before it reads the third.
  ASSERT_TRUE(shortValue.AllocateData(2));
  EXPECT_FALSE(shortValue.FormatText(kFormatDecimal, 0, text, 1, 0));
  double d = 0;
  // Reading the short data as a number fails as well.
  EXPECT_FALSE(shortValue.GetDouble(d));
  // Arrays take base64 texts only.
  EXPECT_TRUE(value.ParseText(1, 0, u"BAUG", kFormatBase64));
  EXPECT_EQ(Bytes(value), (ByteList{4, 5, 6}));
  EXPECT_FALSE(value.ParseText(1, 0, u"1 2 3", kFormatDecimal));
}

TEST(ValueText, EnumerationsByLabelOrNumber) {
  CParameterEnumDataType type;
  type.SetNameAndSize(u"E", Simple(u"UNSIGNED8"));
  for (const auto& [value, label] : {std::pair{u"1", u"Slow"}, std::pair{u"2", u"Fast"}}) {
    CParameterValue number;
    number.SetPlainText(value, u"");
    CLabels labels;
    labels.SetLabel(u"en", label, false);
    // The same text serves as entry name and as label, so this test does not tell which of the two
    // a parse matches.
    type.AddEnumEntry(label, number, labels);
  }
  CParameterValue value = Typed(type);
  // No format was passed in: a value of an enumeration type uses the named form by itself.
  EXPECT_EQ(value.GetFormat(), kFormatNamed);
  EXPECT_TRUE(value.ParseText(1, 0, u"Fast", kFormatNamed));
  EXPECT_EQ(Bytes(value), (ByteList{2}));
  std::u16string text;
  EXPECT_TRUE(value.FormatText(kFormatOwn, 0, text, 1, 0));
  EXPECT_EQ(text, u"Fast");
  // A number is accepted even if no entry has it. The stored 7 then has no label, so the named
  // format fails below while hexadecimal still works.
  EXPECT_TRUE(value.ParseText(1, 0, u"7", kFormatNamed));
  EXPECT_EQ(Bytes(value), (ByteList{7}));
  EXPECT_FALSE(value.FormatText(kFormatNamed, 0, text, 1, 0));
  EXPECT_TRUE(value.FormatText(kFormatHex, 0, text, 1, 0));
  EXPECT_EQ(text, u"0x07");
  // Selects an entry by name and stores its number, here 1 for Slow. A name without an entry is
  // reported with false.
  EXPECT_TRUE(ApplyEnumEntryReference(value, u"Slow"));
  EXPECT_EQ(Bytes(value), (ByteList{1}));
  EXPECT_FALSE(ApplyEnumEntryReference(value, u"Missing"));
}

TEST(ValueText, FormatDecisionsAndDisplayFormat) {
  struct Case {
    const char16_t* encoding;
    int code;
    int format;
  };
  // The encoding is looked at before the type: UNSIGNED8 gets base64 with that encoding and fixed
  // point without it. The other rows have no encoding and depend on the type code alone.
  const Case cases[] = {{u"base64", kTypeUnsigned8, 7}, {u"", kTypeUnsigned8, 4},   {u"", kTypeReal, 4},
                        {u"", kTypeVisibleString, 5},   {u"", kTypeOctetString, 3}, {u"", kTypeStruct, 3},
                        {u"", kTypeArray, 2},           {u"", kTypeEnum, 6},        {u"", kTypeBoolean, 6}};
  for (const Case& c : cases) {
    CParameterValue value;
    // The created type belongs to the caller, so a smart pointer frees it at the end of each
    // round.
    std::unique_ptr<CParameterDataType> type(CreateDataType(c.code));
    type->SetTypeCode(c.code);
    DecideFormat(value, c.encoding, type.get());
    EXPECT_EQ(value.GetFormat(), c.format) << c.code;
    DecideFormat(value, u"base64", type.get());  // only an undecided format is filled
    EXPECT_EQ(value.GetFormat(), c.format);
  }
  CParameterValue value;
  // With neither an encoding nor a type to go by, hexadecimal is chosen.
  DecideFormat(value, u"", nullptr);
  EXPECT_EQ(value.GetFormat(), kFormatHex);
  CParameterValue display;
  // Format names are case sensitive. The failed call leaves the format undecided, so dec is still
  // accepted next, and hex is then refused because a format is already set.
  EXPECT_FALSE(display.SetDisplayFormat(u"Hex"));
  EXPECT_TRUE(display.SetDisplayFormat(u"dec"));
  EXPECT_FALSE(display.SetDisplayFormat(u"hex"));
  EXPECT_EQ(display.GetFormat(), kFormatDecimal);
}

TEST(ValueText, Base64Helpers) {
  std::u16string text;
  const ByteList bytes = {1, 2, 0xFF};
  EXPECT_TRUE(EncodeBase64Text(bytes.data(), 3, text));
  EXPECT_EQ(text, u"AQL/");
  // Zero bytes are an error and do not yield an empty text.
  EXPECT_FALSE(EncodeBase64Text(bytes.data(), 0, text));
  ByteList out = {9, 9, 9, 9};
  // The text holds three bytes and four are wanted. The call fails before it touches the buffer,
  // whose old bytes are all still there.
  EXPECT_FALSE(DecodeBase64Value(u"AQL/", out.data(), 4));
  EXPECT_EQ(out, (ByteList{9, 9, 9, 9}));
  // More bytes than wanted are no error: the first two are written and the third is dropped.
  EXPECT_TRUE(DecodeBase64Value(u"AQL/", out.data(), 2));
  EXPECT_EQ(out, (ByteList{1, 2, 9, 9}));
  EXPECT_FALSE(DecodeBase64Value(u"", out.data(), 1));
}

TEST(ValueText, RandomRawValuesSurviveDecimalHexAndBase64) {
  // The fixed seed makes every run use the same numbers, so a failure can be repeated.
  std::mt19937_64 random(20261217);
  const char16_t* names[] = {u"INTEGER8",   u"INTEGER16",  u"INTEGER24",  u"INTEGER32",  u"INTEGER40",
                             u"INTEGER64",  u"UNSIGNED8",  u"UNSIGNED16", u"UNSIGNED24", u"UNSIGNED32",
                             u"UNSIGNED56", u"UNSIGNED64", u"BIT3",       u"BOOLEAN"};
  for (const char16_t* name : names) {
    const auto type = Simple(name);
    const int bits = type.GetSize(kUnitBits);
    // Used only in the failure message. It relies on the codes of the signed integers not being
    // greater than kTypeInteger64.
    const bool isSigned = type.GetTypeCode() <= kTypeInteger64;
    for (int round = 0; round < 200; ++round) {
      std::uint64_t raw = random();
      // Clears the bits above the declared width, because a parsed value has them as 0 and the
      // bytes are compared whole. For BIT3 the mask is 7. A width of 64 is left out since shifting
      // a 64-bit number by 64 is undefined.
      if (bits < 64) raw &= (std::uint64_t{1} << bits) - 1;
      CParameterValue value = Typed(type);
      ByteList bytes(static_cast<std::size_t>(type.GetStorageSize(kUnitBytes)), 0);
      // Lays the number out lowest byte first, the order in which values store it.
      for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
      ASSERT_TRUE(value.SetData(static_cast<int>(bytes.size()), bytes.data()));
      for (const int format : {kFormatDecimal, kFormatHex, kFormatBase64}) {
        // A BOOLEAN has no base64 text, so the formatting below would fail.
        if (type.GetTypeCode() == kTypeBoolean && format == kFormatBase64) continue;
        std::u16string text;
        ASSERT_TRUE(value.FormatText(format, 0, text, 1, 0)) << raw;
        // Parses into a fresh value, so the bytes compared can only come from the text and not
        // from the original.
        CParameterValue parsed = Typed(type);
        ASSERT_TRUE(parsed.ParseText(1, 0, text, format))
            << std::string(text.begin(), text.end()) << " signed " << isSigned;
        EXPECT_EQ(Bytes(parsed), bytes) << std::string(text.begin(), text.end());
      }
    }
  }
}

}  // namespace
