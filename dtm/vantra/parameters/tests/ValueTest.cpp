// Parameter values as numbers: scaling, rounding, ranges, bit widths, bit positions, 64-bit reals and
// the full unsigned range, and values that refer to other parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "dtm/vantra/parameters/ParameterValue.h"

namespace {

using namespace korvel::parameters;
using param_test::Bytes;
using param_test::Simple;
using param_test::SimpleSized;
using param_test::Typed;
using ByteList = std::vector<std::uint8_t>;

// Drives parameter values through their numeric interface and compares both the numbers and the
// stored bytes, lowest byte first. A write takes off the extra offset and multiplier, then the
// value's own scaling, rounds for integer types, checks the range and stores the raw bits; a read
// applies the same scaling in the other direction. A value that refers to another parameter hands
// the call to its target, played here by a small fake entry that counts notifications. A value
// needs a data type before it can hold a number, and a reference must be resolved before it can be
// read or written.
TEST(ParameterValue, EmptyValueFailsEveryReadAndWrite) {
  CParameterValue value;
  double d = 0;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  std::u16string text;
  EXPECT_FALSE(value.GetDouble(d));
  EXPECT_FALSE(value.GetInt64(i));
  EXPECT_FALSE(value.GetUInt64(u));
  EXPECT_FALSE(value.SetScaledDouble(1, 0, 1));
  EXPECT_FALSE(value.FormatText(kFormatDecimal, 0, text, 1, 0));
  EXPECT_FALSE(value.ParseText(1, 0, u"1", kFormatDecimal));
  // Two values that both lack data count as equal, although neither can be read.
  EXPECT_TRUE(value.HasEqualData(CParameterValue()));
  EXPECT_FALSE(value.AllocateData(0));
  EXPECT_FALSE(value.AllocateData(-5));
}

// The raw number is (x - o) / m, divided again by the own multiplier. So 61.75 / 0.5 = 123.5 is
// stored as 124, and (30 - 10) / (2 x 0.5) gives 20. Upper limits are judged after rounding:
// 32767.4 fits INTEGER16 as 32767, while 32767.6 becomes 32768 and is refused. For unsigned types
// the sign is judged before rounding, so -0.4 fails although it would round to 0.
TEST(ParameterValue, WritesWithScalingRoundingAndRanges) {
  struct Case {
    const char16_t* type;
    double multiplier;  // own
    double m;           // extra
    double o;
    double x;
    bool ok;
    ByteList stored;
  };
  const Case cases[] = {
      {u"INTEGER16", 0.5, 1, 0, 61.75, true, {124, 0}},
      {u"INTEGER16", 0.5, 1, 0, -61.75, true, {0x84, 0xFF}},
      {u"INTEGER16", 1, 1, 0, 32767.4, true, {0xFF, 0x7F}},
      {u"INTEGER16", 1, 1, 0, 32767.6, false, {}},
      {u"INTEGER8", 1, 1, 0, -128.5, false, {}},
      {u"INTEGER8", 1, 1, 0, -2.5, true, {0xFD}},  // halves away from zero
      {u"UNSIGNED8", 1, 1, 0, 2.5, true, {3}},     // halves upward
      {u"UNSIGNED8", 1, 1, 0, 255.4, true, {255}},
      {u"UNSIGNED8", 1, 1, 0, 255.5, false, {}},
      {u"UNSIGNED8", 1, 1, 0, -0.4, false, {}},  // a negative raw number has no unsigned value
      {u"UNSIGNED8", 1, 1, 0, -1, false, {}},
      {u"UNSIGNED32", 0.5, 2, 10, 30, true, {20, 0, 0, 0}},
      {u"REAL32", 1, 1, 0, 7.0e38, false, {}},
      {u"REAL32", 2, 1, 0, 3.0, true, {0, 0, 0xC0, 0x3F}},
      // A combined multiplier of 0, and numbers that are not finite, have no raw value.
      {u"INTEGER16", 0, 1, 0, 5, false, {}},
      {u"INTEGER16", 1, 0, 0, 5, false, {}},
      {u"INTEGER16", 1, std::numeric_limits<double>::infinity(), 0, 5, false, {}},
      {u"INTEGER16", 1, 1, std::numeric_limits<double>::quiet_NaN(), 5, false, {}},
      {u"REAL32", 1, 1, 0, std::numeric_limits<double>::infinity(), false, {}},
      {u"REAL64", 1, 1, 0, std::numeric_limits<double>::quiet_NaN(), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const auto type = Simple(c.type);
    CParameterValue value = Typed(type);
    value.SetScaling(c.multiplier, 0, 0);
    const ByteList before = Bytes(value);
    EXPECT_EQ(value.SetScaledDouble(c.m, c.o, c.x), c.ok);
    // A refused write must leave the old bytes in place, which is why they are saved before the
    // call.
    EXPECT_EQ(Bytes(value), c.ok ? c.stored : before);
  }
}

// The number read is o + m x own multiplier x raw, for example 10 + 2 x 0.5 x 20 = 30. Integer
// reads round the scaled result: raw 0xFB is -5, scaled to -2.5, and reads as -3.
TEST(ParameterValue, ReadsWithScalingAndBothRoundings) {
  struct Case {
    const char16_t* type;
    ByteList raw;
    double multiplier;
    double m;
    double o;
    double asDouble;
    bool signedOk;
    std::int64_t asInt64;
    bool unsignedOk;
    std::uint64_t asUInt64;
  };
  // The INTEGER64 row holds 2^53 + 1, which a double cannot represent. The double read gives 2^53,
  // but both integer reads must give the exact number, so they cannot take a detour through a
  // double. The UNSIGNED64 rows lie above the signed maximum, so there only the signed read fails.
  const Case cases[] = {
      {u"INTEGER16", {124, 0}, 0.5, 1, 0, 62, true, 62, true, 62},
      {u"INTEGER8", {0xFB}, 0.5, 1, 0, -2.5, true, -3, false, 0},
      {u"UNSIGNED8", {5}, 0.5, 1, 0, 2.5, true, 3, true, 3},
      {u"UNSIGNED32", {20, 0, 0, 0}, 0.5, 2, 10, 30, true, 30, true, 30},
      {u"REAL32", {0, 0, 0xC0, 0x3F}, 2, 1, 0, 3.0, true, 3, true, 3},
      {u"INTEGER64",
       {1, 0, 0, 0, 0, 0, 0x20, 0},
       1,
       1,
       0,
       9007199254740992.0,
       true,
       9007199254740993,
       true,
       9007199254740993},
      // The whole unsigned 64-bit range, also at and above 2^63.
      {u"UNSIGNED64",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       1,
       1,
       0,
       18446744073709551615.0,
       false,
       0,
       true,
       18446744073709551615u},
      {u"UNSIGNED64",
       {0, 0, 0, 0, 0, 0, 0, 0x80},
       1,
       1,
       0,
       9223372036854775808.0,
       false,
       0,
       true,
       9223372036854775808u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asDouble);
    const auto type = Simple(c.type);
    CParameterValue value = Typed(type);
    value.SetScaling(c.multiplier, 0, 0);
    ASSERT_TRUE(value.SetData(static_cast<int>(c.raw.size()), c.raw.data()));
    double d = 0;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    EXPECT_TRUE(value.GetScaledDouble(c.m, c.o, d));
    EXPECT_DOUBLE_EQ(d, c.asDouble);
    EXPECT_EQ(value.GetScaledInt64(c.m, c.o, i), c.signedOk);
    // The output is compared only where the read should succeed; what a failed read leaves in it
    // is not part of this test.
    if (c.signedOk) {
      EXPECT_EQ(i, c.asInt64);
    }
    EXPECT_EQ(value.GetScaledUInt64(c.m, c.o, u), c.unsignedOk);
    if (c.unsignedOk) {
      EXPECT_EQ(u, c.asUInt64);
    }
  }
}

// With multiplier 1 and offset 0 an integer write must keep all 64 bits. 2^63 + 1 shows this,
// because a double would round it to 2^63.
TEST(ParameterValue, FullUnsignedRangeIsWrittenExactly) {
  const auto type = Simple(u"UNSIGNED64");
  CParameterValue value = Typed(type);
  for (const std::uint64_t x : {std::uint64_t{1} << 63, (std::uint64_t{1} << 63) + 1, ~std::uint64_t{0}}) {
    ASSERT_TRUE(value.SetScaledUInt64(1, 0, x));
    std::uint64_t read = 0;
    ASSERT_TRUE(value.GetUInt64(read));
    EXPECT_EQ(read, x);
  }
  const auto signed64 = Simple(u"INTEGER64");
  CParameterValue s = Typed(signed64);
  // 2^63 is one more than the largest INTEGER64, so the unsigned write is refused rather than
  // wrapped to a negative number.
  EXPECT_FALSE(s.SetScaledUInt64(1, 0, std::uint64_t{1} << 63));
  EXPECT_TRUE(s.SetScaledInt64(1, 0, std::numeric_limits<std::int64_t>::min()));
  std::int64_t read = 0;
  EXPECT_TRUE(s.GetInt64(read));
  EXPECT_EQ(read, std::numeric_limits<std::int64_t>::min());
}

TEST(ParameterValue, Real64IsAnEightByteDouble) {
  const auto type = Simple(u"REAL64");
  EXPECT_EQ(type.GetStorageSize(kUnitBytes), 8);
  CParameterValue value = Typed(type);
  ASSERT_EQ(Bytes(value).size(), 8u);
  ASSERT_TRUE(value.SetScaledDouble(1, 0, 0.1));
  EXPECT_EQ(Bytes(value), (ByteList{0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}));
  double d = 0;
  EXPECT_TRUE(value.GetDouble(d));
  EXPECT_EQ(d, 0.1);
  // 1e300 is far beyond the range of a single precision number, so it survives only if all eight
  // bytes are used as a double.
  EXPECT_TRUE(value.SetScaledDouble(1, 0, 1e300));
  EXPECT_TRUE(value.GetDouble(d));
  EXPECT_EQ(d, 1e300);
  // REAL32 keeps its single precision.
  const auto single = Simple(u"REAL32");
  // 0.1 is narrowed to a float when stored, so the read gives the float's value widened again and
  // not the double 0.1.
  CParameterValue small = Typed(single);
  ASSERT_TRUE(small.SetScaledDouble(1, 0, 0.1));
  EXPECT_TRUE(small.GetDouble(d));
  EXPECT_EQ(d, static_cast<double>(0.1f));
}

// The declared width in bits, not the width of the type code, sets the limits. Bits of the storage
// above that width stay 0 even for negative numbers; the read restores the sign from the highest
// declared bit. For example, -1 in 24 bits is stored as FF FF FF 00 and reads as -1 again.
TEST(ParameterValue, BitWidthChecksAndSignExtension) {
  struct Case {
    int code;
    int bits;
    std::int64_t x;
    bool ok;
    ByteList stored;
    std::int64_t readBack;
  };
  // A signed field takes any number whose pattern fits its bits. Four bits therefore accept -8 to
  // 15: 8 is stored as 1000 and reads back as -8, while 16 needs a fifth bit and fails.
  const Case cases[] = {
      {kTypeUnsigned8, 3, 7, true, {7}, 7},
      {kTypeUnsigned8, 3, 8, false, {}, 0},
      {kTypeUnsigned8, 3, -1, false, {}, 0},
      {kTypeInteger8, 4, -8, true, {0x08}, -8},
      {kTypeInteger8, 4, 8, true, {0x08}, -8},  // the same four bits
      {kTypeInteger8, 4, 16, false, {}, 0},
      {kTypeInteger8, 4, -1, true, {0x0F}, -1},
      {kTypeInteger32, 24, -1, true, {0xFF, 0xFF, 0xFF, 0}, -1},
      {kTypeInteger32, 24, -8388608, true, {0, 0, 0x80, 0}, -8388608},
      {kTypeInteger32, 24, 8388607, true, {0xFF, 0xFF, 0x7F, 0}, 8388607},
      {kTypeInteger64, 40, -2, true, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const auto type = SimpleSized(c.code, kUnitBits, c.bits);
    CParameterValue value = Typed(type);
    const ByteList before = Bytes(value);
    EXPECT_EQ(value.SetScaledInt64(1, 0, c.x), c.ok);
    EXPECT_EQ(Bytes(value), c.ok ? c.stored : before);
    if (!c.ok) continue;
    std::int64_t read = 0;
    ASSERT_TRUE(value.GetInt64(read));
    EXPECT_EQ(read, c.readBack);
  }
}

TEST(ParameterValue, MembersAtEveryBitOffset) {
  // A structure of a k-bit pad and a 4-bit member: the member sits at bit offset k of byte 0 or 1.
  for (int offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    CParameterStructDataType type;
    const auto nibble = SimpleSized(kTypeUnsigned8, kUnitBits, 4);
    // Offset 0 uses a pad of eight bits, so the member starts at bit 0 of the second byte and the
    // structure still has three members.
    const auto pad = SimpleSized(kTypeUnsigned8, kUnitBits, offset == 0 ? 8 : offset);
    type.AddVariable(u"pad", CLabels(), &pad, u"", u"");
    type.AddVariable(u"m", CLabels(), &nibble, u"", u"");
    type.AddVariable(u"tail", CLabels(), &pad, u"", u"");
    CParameterValue value = Typed(type);
    const ByteList zero = Bytes(value);
    ASSERT_TRUE(value.SetMemberUInt64(u"m", 0xA));
    ASSERT_TRUE(value.SetMemberUInt64(u"tail", 1));
    std::uint64_t read = 0;
    ASSERT_TRUE(value.GetMemberUInt64(u"m", read));
    EXPECT_EQ(read, 0xAu);
    const int padBits = offset == 0 ? 8 : offset;
    std::uint64_t image = 0;
    const ByteList bytes = Bytes(value);
    // Joins the bytes, lowest first, into one number so that a member crossing a byte border can
    // be compared with a plain shift. At offset 5, 0xA << 5 is 0x140 and the tail adds 1 << 9,
    // giving 0x340, stored as 40 03.
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) image |= std::uint64_t{bytes[i]} << (8 * i);
    EXPECT_EQ(image, (std::uint64_t{0xA} << padBits) | (std::uint64_t{1} << (padBits + 4)));
    EXPECT_FALSE(value.SetMemberUInt64(u"m", 16));  // too wide: nothing changes
    EXPECT_EQ(Bytes(value), bytes);
    // An unknown member name is a failed write, not a new member.
    EXPECT_FALSE(value.SetMemberUInt64(u"missing", 1));
    EXPECT_NE(zero, bytes);
  }
}

// A structure read as a number gives its declared bits and ignores the value's scaling. Of 0xF234
// only the low twelve bits count, so the result is 0x234 = 564; with the scaling applied it would
// be 7 + 3 x 564 = 1699.
TEST(ParameterValue, StructureReadsItsBitsUnscaled) {
  CParameterStructDataType type;
  const auto twelve = SimpleSized(kTypeUnsigned16, kUnitBits, 12);
  type.AddVariable(u"a", CLabels(), &twelve, u"", u"");
  CParameterValue value = Typed(type);
  value.SetScaling(3.0, 7.0, 0);
  const ByteList raw = {0x34, 0xF2};
  ASSERT_TRUE(value.SetData(2, raw.data()));
  std::uint64_t read = 0;
  EXPECT_TRUE(value.GetUInt64(read));
  EXPECT_EQ(read, 0x234u);
}

TEST(ParameterValue, CopiesAndByteAssignment) {
  const auto u16 = Simple(u"UNSIGNED16");
  const auto u32 = Simple(u"UNSIGNED32");
  CParameterValue source = Typed(u16);
  // The text alone is not yet data. It is turned into bytes when the type is given in the next
  // statement.
  source.SetPlainText(u"0x1234", u"");
  ASSERT_TRUE(source.SetDataType(&u16));
  EXPECT_EQ(Bytes(source), (ByteList{0x34, 0x12}));
  CParameterValue wide = Typed(u32);
  // Bytes are not copied from a two-byte value into a four-byte one. Parsing the stored text again
  // for the target's type does work, and fills the upper bytes with 0.
  EXPECT_FALSE(source.CopyDataTo(wide));
  EXPECT_TRUE(source.ParseTextInto(wide));
  EXPECT_EQ(Bytes(wide), (ByteList{0x34, 0x12, 0, 0}));

  CParameterValue copy = source;
  EXPECT_TRUE(copy.HasEqualData(source));
  // The copy has a data type object of its own, so the comparison of data cannot depend on both
  // values sharing one pointer.
  EXPECT_NE(copy.GetDataType(), source.GetDataType());
  ASSERT_TRUE(copy.SetScaledUInt64(1, 0, 1));
  EXPECT_FALSE(copy.HasEqualData(source));
  EXPECT_TRUE(source.EqualsData(ByteList{0x34, 0x12}.data(), 2));

  ByteList out(2);
  EXPECT_TRUE(source.CopyDataOut(out.data(), 2));
  EXPECT_EQ(out, (ByteList{0x34, 0x12}));
  // The size given must suit the value: a buffer of one byte is too small for two bytes of data,
  // and three bytes are too many to assign.
  EXPECT_FALSE(source.CopyDataOut(out.data(), 1));
  EXPECT_FALSE(source.SetData(3, out.data()));
}

// A value's encoding and enumeration entry, each alone and both: copies are independent, a move takes
// them, an archive image keeps them, each setter replaces only its own text, and Clear drops them.
TEST(ParameterValue, EncodingAndEnumerationEntryFollowCopiesMovesImagesAndSetters) {
  struct Case {
    std::u16string encoding;
    std::u16string entry;
  };
  const Case cases[] = {{u"", u""}, {u"base64", u""}, {u"", u"E_on"}, {u"base64", u"E_on"}};
  // Builds a value with the two texts under test. The entry setter is skipped for an empty entry,
  // so that the value is then one on which it was never called.
  const auto make = [](const Case& c) {
    CParameterValue value;
    value.AssignReference(CParameterReference(), u"AQI=", c.encoding, u"1", u"0");
    if (!c.entry.empty()) value.SetEnumEntryReference(c.entry);
    return value;
  };
  // The image of a value with neither text, used as the yardstick for all cases below.
  CParameterValue plain = make(Case{});
  const std::vector<BYTE> plainImage = param_test::Store(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding.begin(), c.encoding.end()) + "/" + std::string(c.entry.begin(), c.entry.end()));
    CParameterValue value = make(c);
    EXPECT_EQ(value.GetEncoding(), c.encoding);
    EXPECT_EQ(value.GetEnumEntryReference(), c.entry);

    // Both texts of the copy are changed before the source is checked, so any storage shared
    // between the two would show up in the source.
    CParameterValue copy(value);
    copy.SetEnumEntryReference(u"E_other");
    copy.AssignReference(CParameterReference(), u"1", u"hex", u"1", u"0");
    EXPECT_EQ(copy.GetEncoding(), u"hex");
    EXPECT_EQ(copy.GetEnumEntryReference(), u"E_other");
    EXPECT_EQ(value.GetEncoding(), c.encoding);
    EXPECT_EQ(value.GetEnumEntryReference(), c.entry);
    CParameterValue assigned;
    assigned = value;
    EXPECT_EQ(assigned.GetEncoding(), c.encoding);
    EXPECT_EQ(assigned.GetEnumEntryReference(), c.entry);

    const std::vector<BYTE> image = param_test::Store(value);
    // The image may differ from the plain one only when there is a text to keep; a value with
    // neither text must be stored byte for byte like the plain one.
    EXPECT_EQ(image == plainImage, c.encoding.empty() && c.entry.empty());
    CParameterValue loaded;
    // Loading has to replace an entry that is already there, also when the image holds none.
    // Without this old text, a load that skips the empty case would go unnoticed.
    loaded.SetEnumEntryReference(u"stale");
    ASSERT_TRUE(param_test::Load(image, loaded));
    EXPECT_EQ(loaded.GetEncoding(), c.encoding);
    EXPECT_EQ(loaded.GetEnumEntryReference(), c.entry);
    EXPECT_EQ(param_test::Store(loaded), image);

    CParameterValue moved(std::move(value));
    EXPECT_EQ(moved.GetEncoding(), c.encoding);
    EXPECT_EQ(moved.GetEnumEntryReference(), c.entry);
    EXPECT_EQ(value.GetEncoding(), u"");  // NOLINT(bugprone-use-after-move): a moved-from value is clear
    EXPECT_EQ(value.GetEnumEntryReference(), u"");

    // Each setter keeps the other text.
    moved.SetPlainText(u"7", u"");
    EXPECT_EQ(moved.GetEncoding(), u"");
    EXPECT_EQ(moved.GetEnumEntryReference(), c.entry);
    moved.SetPlainText(u"7", u"base64");
    moved.SetEnumEntryReference(u"");
    EXPECT_EQ(moved.GetEncoding(), u"base64");
    EXPECT_EQ(moved.GetEnumEntryReference(), u"");
    ASSERT_TRUE(moved.Clear());
    EXPECT_EQ(moved.GetEncoding(), u"");
    EXPECT_EQ(moved.GetEnumEntryReference(), u"");
  }
}

// The larger count of decimal places in the multiplier and offset texts wins: 0.001 has three and
// 1.50 has two, so the value gets three. Blanks around the multiplier do not disturb its reading.
TEST(ParameterValue, TextsDecideFormatAndDecimalPlaces) {
  CParameterReference none;
  CParameterValue value;
  value.AssignReference(none, u"0x10", u"", u" 0.001 ", u"1.50");
  EXPECT_EQ(value.GetFormat(), kFormatHex);
  EXPECT_EQ(value.GetMultiplier(), 0.001);
  EXPECT_EQ(value.GetOffset(), 1.5);
  EXPECT_EQ(value.GetDecimalPlaces(), 3);
  // The encoding decides the format here. A multiplier text that is no number yields 0, and a
  // combined multiplier of 0 makes later scaled writes fail.
  value.AssignReference(none, u"AQI=", u"base64", u"abc", u"");
  EXPECT_EQ(value.GetFormat(), kFormatBase64);
  EXPECT_EQ(value.GetMultiplier(), 0.0);
  EXPECT_FALSE(value.IsReferring());
  // Only digits written after a decimal point are counted, so the exponent in 1e-3 adds none.
  EXPECT_EQ(DecimalPlacesOfTexts(u"1", u"1e-3"), 0);
  EXPECT_EQ(DecimalPlacesOfTexts(u"0.10", u"0.25"), 2);
}

// An entry as seen by a resolved reference: its actual value and the unit in force.
class FakeEntry : public CParameterReferenceTarget {
 public:
  explicit FakeEntry(const CParameterDataType& type) : actual(Typed(type)) {}
  // Hands out a pointer into this object, so the entry has to outlive each use of a reference that
  // is resolved to it.
  CParameterValue* GetActualValue() override { return &actual; }
  CParameterValue* GetDefaultValue() override { return &actual; }
  void GetUnitScaling(double& m, double& o, int& decimals) override {
    m = unitMultiplier;
    o = unitOffset;
    decimals = 0;
  }
  bool GetRawValue(std::uint8_t* buffer, int size) override { return actual.CopyDataOut(buffer, size); }
  bool SetValueFromData(int size, const std::uint8_t* bytes) override { return actual.SetData(size, bytes); }
  // Counts the calls, which lets a test tell a write that changed the bytes from one that did not.
  bool NotifyCallbacks() override {
    ++notified;
    return true;
  }
  bool SelectUnit() override { return true; }

  CParameterValue actual;
  // The unit's own scaling, applied to the raw number before the scaling passed by the caller.
  // Tests set it directly to see whether a reference takes it into account.
  double unitMultiplier = 1.0;
  double unitOffset = 0.0;
  int notified = 0;
};

// Makes a value that only names its target. The caller must store the value first and then resolve
// the reference inside the stored object, since a copy starts out unresolved.
CParameterValue ReferringTo(const std::u16string& id) {
  CParameterReference reference;
  reference.SetIds(id, u"");
  CParameterValue value;
  value.AssignReference(reference, u"", u"", u"1", u"0");
  return value;
}

TEST(ParameterValue, ReferringValuesReadAndWriteTheTarget) {
  const auto type = Simple(u"INTEGER16");
  FakeEntry entry(type);
  entry.unitMultiplier = 1.0;
  CParameterValue value = ReferringTo(u"P1");
  double d = 0;
  EXPECT_FALSE(value.GetDouble(d));  // unresolved
  EXPECT_FALSE(value.SetScaledDouble(1, 0, 5));
  value.GetReference()->Resolve(&entry);
  // The write goes through to the entry: its bytes change, and it is notified once.
  ASSERT_TRUE(value.SetScaledDouble(1, 0, 5));
  EXPECT_EQ(Bytes(entry.actual), (ByteList{5, 0}));
  EXPECT_EQ(entry.notified, 1);
  ASSERT_TRUE(value.SetScaledDouble(1, 0, 5));  // the same bytes: nobody is told
  EXPECT_EQ(entry.notified, 1);
  EXPECT_TRUE(value.GetDouble(d));
  EXPECT_EQ(d, 5);
  // The bytes of a referring value are those of its target.
  EXPECT_EQ(Bytes(value), (ByteList{5, 0}));
  // A copy is unresolved again.
  const CParameterValue copy = value;
  EXPECT_FALSE(copy.GetDouble(d));
}

TEST(ParameterValue, ReferencesScaleByTheUnitInForceUnlessTheyNameAMember) {
  CParameterStructDataType record;
  const auto byte = Simple(u"UNSIGNED8");
  record.AddVariable(u"lo", CLabels(), &byte, u"", u"");
  record.AddVariable(u"hi", CLabels(), &byte, u"", u"");
  // Both entries have the same unit scaling, so the different results below come from the
  // reference naming a member or not.
  FakeEntry entry(record);
  entry.unitMultiplier = 0.5;
  entry.unitOffset = 1.0;
  const auto plain = Simple(u"INTEGER16");
  FakeEntry scalar(plain);
  scalar.unitMultiplier = 0.5;
  scalar.unitOffset = 1.0;

  CParameterReference whole;
  whole.SetIds(u"P", u"");
  whole.Resolve(&scalar);
  // number = o + m x (unit offset + unit multiplier x raw): raw 8 reads 2 x (1 + 4) + 10 = 20.
  ASSERT_TRUE(scalar.actual.SetScaledInt64(1, 0, 8));
  double d = 0;
  EXPECT_TRUE(whole.GetValueDouble(2.0, 10.0, d));
  EXPECT_EQ(d, 20.0);
  // The reverse of the read: (24 - 10) / 2 = 7 takes off the caller's scaling, and (7 - 1) / 0.5 =
  // 12 takes off the unit's.
  EXPECT_TRUE(whole.SetValueDoubleScaled(2.0, 10.0, 24.0));
  EXPECT_EQ(Bytes(scalar.actual), (ByteList{12, 0}));
  std::u16string text;
  EXPECT_TRUE(whole.FormatValueText(2.0, 10.0, 1, text, kFormatFixed));
  EXPECT_EQ(text, u"24.0");

  CParameterReference member;
  member.SetIds(u"R", u"hi");
  EXPECT_FALSE(member.SetValueDoubleScaled(2.0, 10.0, 3.0));  // unresolved
  member.Resolve(&entry);
  EXPECT_TRUE(member.SetValueDoubleScaled(2.0, 10.0, 3.0));  // a member is written unscaled
  EXPECT_EQ(Bytes(entry.actual), (ByteList{0, 3}));
  EXPECT_EQ(entry.notified, 1);
  // The read is unscaled as well. Scaled by the unit and the caller, raw 3 would give 2 x (1 + 0.5
  // x 3) + 10 = 15.
  EXPECT_TRUE(member.GetValueDouble(2.0, 10.0, d));
  EXPECT_EQ(d, 3.0);
  // The name passed in chooses the member, so lo is read although the reference itself names hi.
  EXPECT_TRUE(member.GetMemberValueText(u"lo", text, kFormatDecimal));
  EXPECT_EQ(text, u"0");
}

// The value leads to the first entry, that one to the second, and the second back to the first.
// Every access must notice the loop and return false, since following it would never reach a value
// with data.
TEST(ParameterValue, ReferenceChainThatComesBackFails) {
  const auto type = Simple(u"INTEGER16");
  FakeEntry first(type);
  FakeEntry second(type);
  first.actual = ReferringTo(u"B");
  second.actual = ReferringTo(u"A");
  // The links are made by these calls and not by the ids. They come after the assignments above
  // because they act on the references now stored in the entries.
  first.actual.GetReference()->Resolve(&second);
  second.actual.GetReference()->Resolve(&first);
  CParameterValue value = ReferringTo(u"A");
  value.GetReference()->Resolve(&first);
  double d = 0;
  const std::uint8_t* data = nullptr;
  int size = 0;
  std::u16string text;
  EXPECT_FALSE(value.GetDouble(d));
  EXPECT_FALSE(value.GetData(data, size));
  EXPECT_FALSE(value.SetScaledDouble(1, 0, 1));
  EXPECT_FALSE(value.FormatText(kFormatDecimal, 0, text, 1, 0));
  EXPECT_FALSE(value.ParseText(1, 0, u"1", kFormatDecimal));
  // A chain that ends is followed to its end.
  FakeEntry last(type);
  ASSERT_TRUE(last.actual.SetScaledDouble(1, 0, 7));
  // Resolving again replaces the old target, which opens the loop: the value now leads over the
  // first and second entries to the last one and reads its 7.
  second.actual.GetReference()->Resolve(&last);
  EXPECT_TRUE(value.GetDouble(d));
  EXPECT_EQ(d, 7);
}

}  // namespace
