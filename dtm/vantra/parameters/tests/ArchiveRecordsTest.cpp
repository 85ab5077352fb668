// The records of the parameter model: golden bytes of the empty records, every record written and
// read back, and damaged records (cut at each byte, hostile counts, deep nesting) failing cleanly.
#include <gtest/gtest.h>

#include <functional>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "dtm/vantra/parameters/ParameterValue.h"

namespace {

using namespace korvel::parameters;
using namespace param_test;

// Two labels but one description, so the two lists in the record differ in length.
CLabels SomeLabels() {
  CLabels labels;
  labels.SetLanguage(u"de");
  labels.SetLabel(u"de", u"Drehzahl", false);
  labels.SetLabel(u"en", u"Speed", false);
  labels.SetDescription(u"en", u"Motor speed", false);
  return labels;
}

CParameterEnumDataType SomeEnum() {
  CParameterEnumDataType type;
  type.SetNameAndSize(u"Modes", Simple(u"UNSIGNED8"));
  // The entry values start as plain text. The golden bytes of the enumeration test show that such
  // an entry is stored with the base type's code and binary data.
  for (const auto& [name, text] : {std::pair{u"off", u"0"}, std::pair{u"on", u"1"}}) {
    CParameterValue value;
    value.SetPlainText(text, u"");
    CLabels labels;
    labels.SetLabel(u"en", name, false);
    type.AddEnumEntry(name, value, labels);
  }
  return type;
}

CParameterStructDataType SomeStruct() {
  CParameterStructDataType type;
  type.SetName(u"Pair");
  const auto bits = Simple(u"BIT3");
  const auto word = Simple(u"UNSIGNED16");
  type.AddVariable(u"a", SomeLabels(), &bits, u"", u"hex");
  type.AddVariable(u"b", CLabels(), &word, u"", u"");
  // A member without a type object, known only by the name of its declared type, so the record
  // covers members both with and without a type.
  type.AddVariable(u"c", CLabels(), nullptr, u"DeclaredType", u"");
  return type;
}

CParameterArrayDataType SomeArray() {
  CParameterArrayDataType type;
  // The tests use the array after this local is gone, so they rely on SetArray keeping its own
  // copy of the element type. The other builders pass pointers to locals in the same way.
  const auto element = Simple(u"UNSIGNED16");
  type.SetArray(u"Table", 1, 4, u"U16", &element);
  return type;
}

// Fills the optional parts that the empty value in the golden test lacks: a reference with a
// member variable, texts, a scaling, a data type and an enumeration entry.
CParameterValue SomeValue() {
  CParameterValue value;
  CParameterReference reference;
  reference.SetIds(u"Param_1", u"member");
  CParameterStructVariable variable;
  const auto bits = Simple(u"BIT3");
  variable.Set(u"member", SomeLabels(), &bits, u"", u"dec");
  reference.SetMemberVariable(&variable);
  value.AssignReference(reference, u"0x10", u"", u"0.25", u"1.5");
  const auto type = SomeEnum();
  value.SetDataType(&type);
  // Names an entry of the type set just before, so the type has to be assigned first.
  value.SetEnumEntryReference(u"on");
  return value;
}

// Every record kind, with a way to compare a loaded copy with the original.
struct RecordCase {
  const char* name;
  std::function<std::vector<BYTE>()> store;
  // False both when loading fails and when the loaded copy stores to other bytes.
  std::function<bool(const std::vector<BYTE>&)> loadAndCompare;
};

// Wraps a type and its builder into functions without the type in their signature, so that
// different records fit in one vector. `make` is captured by value because the functions outlive
// this call, and each use builds a fresh object.
template <class T, class Make>
RecordCase Case(const char* name, Make make) {
  return RecordCase{name,
                    [make] {
                      T object = make();
                      return Store(object);
                    },
                    [make](const std::vector<BYTE>& bytes) {
                      T loaded;
                      if (!Load(bytes, loaded)) return false;
                      T original = make();
                      // Comparing stored bytes needs no equality operator on the record classes,
                      // and it shows any stored field that loading lost or changed.
                      return Store(loaded) == Store(original);
                    }};
}

// A record kind added to this list is covered by both the round trip and the truncation test.
std::vector<RecordCase> AllRecords() {
  return {
      Case<CLabels>("labels", SomeLabels),
      Case<CParameterCommError>("communication error",
                                [] {
                                  CParameterCommError error;
                                  error.Init(u"Err_1", 0x0504, SomeLabels());
                                  return error;
                                }),
      Case<CParameterDataTypeSize>("size", [] { return CParameterDataTypeSize(kUnitBits, 12); }),
      Case<CParameterSimpleDataType>("simple type", [] { return Simple(u"INTEGER24"); }),
      Case<CParameterEnumDataType>("enumeration", SomeEnum),
      Case<CParameterStructDataType>("structure", SomeStruct),
      Case<CParameterArrayDataType>("array", SomeArray),
      Case<CParameterValue>("value", SomeValue),
      Case<CParameterStructVariable>("struct variable",
                                     [] {
                                       CParameterStructVariable variable;
                                       const auto type = SomeArray();
                                       variable.Set(u"v", SomeLabels(), &type, u"", u"");
                                       return variable;
                                     }),
  };
}

TEST(ArchiveRecords, EveryRecordIsReadBackAsWritten) {
  for (const RecordCase& record : AllRecords()) {
    SCOPED_TRACE(record.name);
    EXPECT_TRUE(record.loadAndCompare(record.store()));
  }
}

TEST(ArchiveRecords, EveryRecordCutShortFails) {
  for (const RecordCase& record : AllRecords()) {
    SCOPED_TRACE(record.name);
    const std::vector<BYTE> bytes = record.store();
    // Covers each proper prefix, from no bytes at all up to one byte short of the full record.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      EXPECT_FALSE(record.loadAndCompare(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut))))
          << "cut at " << cut;
    }
  }
}

TEST(ArchiveRecords, EmptyValueAndEmptyLabelsByteForByte) {
  std::vector<BYTE> value;
  AppendInt32(value, 0);  // no data type
  AppendInt32(value, 0);  // no data
  AppendInt32(value, 0);  // no reference
  // An empty value stores 1.0 and 0.0 here, so defaults of two zeros would fail the comparison.
  AppendDouble(value, 1.0);
  AppendDouble(value, 0.0);
  AppendInt32(value, 0);
  for (int i = 0; i < 3; ++i) Append(value, StringBytes(u""));
  AppendInt32(value, 0);
  CParameterValue empty;
  EXPECT_EQ(Store(empty), value);

  // An empty language, then a count of 0 labels and a count of 0 descriptions.
  std::vector<BYTE> labels = StringBytes(u"");
  AppendInt32(labels, 0);
  AppendInt32(labels, 0);
  CLabels none;
  EXPECT_EQ(Store(none), labels);
}

TEST(ArchiveRecords, CommunicationErrorAndEnumerationGoldenBytes) {
  CParameterCommError error;
  CLabels labels;
  labels.SetLabel(u"en", u"Timeout", false);
  error.Init(u"E1", 5, labels);
  std::vector<BYTE> expected = StringBytes(u"E1");
  AppendInt32(expected, 5);
  // The labels record begins here. No language was set, so it opens with an empty string; one
  // label follows as a pair of language and text, then a description count of 0.
  Append(expected, StringBytes(u""));
  AppendInt32(expected, 1);
  Append(expected, StringBytes(u"en"));
  Append(expected, StringBytes(u"Timeout"));
  AppendInt32(expected, 0);
  EXPECT_EQ(Store(error), expected);

  // An enumeration: code, name, base type record, entry count, then name, value record, labels.
  CParameterEnumDataType type;
  type.SetNameAndSize(u"E", Simple(u"UNSIGNED8"));
  CParameterValue one;
  one.SetPlainText(u"1", u"");
  type.AddEnumEntry(u"x", one, CLabels());
  std::vector<BYTE> bytes = Store(type);
  // Only the start of the record is spelled out, up to the data of the first entry. The remaining
  // bytes are not compared here.
  std::vector<BYTE> head;
  AppendInt32(head, kTypeEnum);
  Append(head, StringBytes(u"E"));
  AppendInt32(head, kTypeUnsigned8);
  AppendInt32(head, kUnitBytes);
  // The first 1 is the size of the base type in bytes, the second the number of entries.
  AppendInt32(head, 1);
  AppendInt32(head, 1);
  Append(head, StringBytes(u"x"));
  AppendInt32(head, 1);               // the entry's value has a type
  AppendInt32(head, kTypeUnsigned8);  // chosen by code
  AppendInt32(head, kTypeUnsigned8);  // the type's own record
  AppendInt32(head, kUnitBytes);
  AppendInt32(head, 1);
  AppendInt32(head, 1);  // one byte of data
  // The plain text "1" has become the binary byte 1.
  head.push_back(1);
  // Stops the test before the range below could run past the end of a shorter record.
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
}

// Lengths up to 254 fit in one byte. The value 0xFF in that byte announces a 16-bit length
// instead, which makes 255 the first length that needs the longer form.
TEST(ArchiveRecords, StringsOf254And255CharactersUseTheirLengthForms) {
  for (const std::size_t length : {std::size_t{254}, std::size_t{255}}) {
    const std::vector<std::u16string> list = {std::u16string(length, u'x')};
    const auto bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { WriteStringList(ar, list); });
    // Guards the indexing below, which goes up to byte 9.
    ASSERT_GE(bytes.size(), 10u);
    // Bytes 0 to 3 hold the list's count. The three bytes from here are the MFC archive's mark for
    // a string of two-byte characters.
    EXPECT_EQ(bytes[4], 0xFF);
    EXPECT_EQ(bytes[5], 0xFE);
    EXPECT_EQ(bytes[6], 0xFF);
    if (length == 254) {
      EXPECT_EQ(bytes[7], 254);
      // Count 4, mark 3 and length 1 make 8 bytes, then two per character: 516 in all. The longer
      // form below adds two length bytes, 10 + 510 = 520.
      EXPECT_EQ(bytes.size(), 8 + 2 * length);
    } else {
      EXPECT_EQ(bytes[7], 0xFF);
      EXPECT_EQ(bytes[8], 255);
      EXPECT_EQ(bytes[9], 0);
      EXPECT_EQ(bytes.size(), 10 + 2 * length);
    }
    // Starting with an old entry shows that reading replaces the list instead of appending to it.
    std::vector<std::u16string> read = {u"old"};
    EXPECT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { ReadStringList(ar, read); }));
    EXPECT_EQ(read, list);
  }
  // A count of 0 empties the list and reads nothing more.
  std::vector<BYTE> zero;
  AppendInt32(zero, 0);
  std::vector<std::u16string> read = {u"old"};
  EXPECT_TRUE(korvel::archive::LoadFromBytes(zero, [&](CArchive& ar) { ReadStringList(ar, read); }));
  EXPECT_TRUE(read.empty());
}

TEST(ArchiveRecords, CallbackListsCarryZerosInPlaceOfAddresses) {
  // Each shape is three counts of callbacks, and the record carries 8 zero bytes for each callback
  // counted.
  const CallbackShape shapes[] = {{2, 0, 1}, {0, 1, 0}};
  const auto bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { WriteCallbackList(ar, shapes); });
  std::vector<BYTE> expected;
  AppendInt32(expected, 2);
  // The six counts of both shapes in order. They add up to 4 callbacks, so the record is 4 + 6 * 4
  // + 4 * 8 = 60 bytes long.
  for (const int count : {2, 0, 1, 0, 1, 0}) {
    AppendInt32(expected, count);
    expected.insert(expected.end(), static_cast<std::size_t>(8 * count), 0);
  }
  EXPECT_EQ(bytes, expected);
  // Whatever a stored list holds is read and discarded.
  std::vector<BYTE> stored = expected;
  // Byte 8 follows the list count and the first shape's first count, so it is the first byte of a
  // stored address. A value other than zero there must not disturb the reading.
  stored[8] = 0x12;
  // A byte behind the list. Reading it back as the marker proves that the skip stopped exactly at
  // the end of the list, neither early nor late.
  stored.push_back(0x77);
  int marker = 0;
  EXPECT_TRUE(korvel::archive::LoadFromBytes(stored, [&](CArchive& ar) {
    SkipCallbackList(ar);
    BYTE b = 0;
    ar >> b;
    marker = b;
  }));
  EXPECT_EQ(marker, 0x77);
}

TEST(ArchiveRecords, HostileCountsAndSizesFailBeforeAllocating) {
  // Each record with one count or size replaced by a huge or negative number.
  struct Hostile {
    const char* name;
    std::vector<BYTE> bytes;
    std::function<bool(const std::vector<BYTE>&)> load;
  };
  // Turns a builder into a load function that starts from a fresh object on each call, so the
  // record classes can share one signature with the plain list functions.
  const auto loadInto = [](auto make) {
    return [make](const std::vector<BYTE>& bytes) {
      auto object = make();
      return Load(bytes, object);
    };
  };
  std::vector<Hostile> cases;
  // The largest positive count, a negative one that becomes huge when taken as unsigned, and 2^28,
  // which multiplied by an element size of 16 gives 2^32 and wraps to 0 in 32-bit arithmetic.
  for (const std::int32_t count : {0x7FFFFFFF, -1, 0x10000000}) {
    std::vector<BYTE> labels = StringBytes(u"en");
    AppendInt32(labels, count);
    cases.push_back({"labels count", labels, loadInto([] { return CLabels(); })});

    std::vector<BYTE> value;
    AppendInt32(value, 0);
    // As in the cases around it, the record ends right after the bad number, so no data stands
    // behind the size it claims.
    AppendInt32(value, count);  // data size
    cases.push_back({"value data size", value, loadInto([] { return CParameterValue(); })});

    std::vector<BYTE> enumType;
    AppendInt32(enumType, kTypeEnum);
    Append(enumType, StringBytes(u""));
    // The base type's own record: code, unit and a size of 1. The bad entry count comes directly
    // after it.
    for (const int field : {kTypeUnsigned8, kUnitBytes, 1}) AppendInt32(enumType, field);
    AppendInt32(enumType, count);
    cases.push_back({"enumeration entries", enumType, loadInto([] { return CParameterEnumDataType(); })});

    std::vector<BYTE> structType;
    AppendInt32(structType, kTypeStruct);
    Append(structType, StringBytes(u""));
    AppendInt32(structType, count);
    cases.push_back({"structure variables", structType, loadInto([] { return CParameterStructDataType(); })});

    std::vector<BYTE> callbacks;
    // One shape, whose first callback count is the bad number.
    AppendInt32(callbacks, 1);
    AppendInt32(callbacks, count);
    cases.push_back({"callback list", callbacks, [](const std::vector<BYTE>& bytes) {
                       return korvel::archive::LoadFromBytes(bytes, [](CArchive& ar) { SkipCallbackList(ar); });
                     }});

    std::vector<BYTE> strings;
    AppendInt32(strings, count);
    cases.push_back({"string list", strings, [](const std::vector<BYTE>& bytes) {
                       std::vector<std::u16string> list;
                       return korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { ReadStringList(ar, list); });
                     }});
  }
  for (const Hostile& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    EXPECT_FALSE(hostile.load(hostile.bytes));
  }
}

TEST(ArchiveRecords, DeeplyNestedTypesFailInsteadOfExhaustingTheStack) {
  // An array whose element is an array whose element is ... ten thousand levels deep.
  std::vector<BYTE> bytes;
  for (int level = 0; level < 10000; ++level) {
    AppendInt32(bytes, kTypeArray);  // the element's code that chooses the class ...
    AppendInt32(bytes, kTypeArray);  // ... and its own record's code
    Append(bytes, StringBytes(u""));
    AppendInt32(bytes, 0);
    AppendInt32(bytes, 0);
    AppendInt32(bytes, 1);
  }
  // The first code only chooses the class of an element. The outermost array is loaded directly,
  // so its record starts with its own code and those 4 bytes are dropped.
  std::vector<BYTE> record(bytes.begin() + 4, bytes.end());
  CParameterArrayDataType type;
  // The load has to come back with false; recursion without a limit could overflow the stack and
  // end the whole test run.
  EXPECT_FALSE(Load(record, type));
}

TEST(ArchiveRecords, ValueWithLessDataThanItsTypeIsWidenedWhenRead) {
  // A stored INTEGER32 value with only one data byte: later reads and writes must stay inside the data.
  std::vector<BYTE> bytes;
  // The layout is: a type is present, the code that chooses its class, the type's own record
  // (code, unit, size 4), then a data size of only 1.
  AppendInt32(bytes, 1);
  AppendInt32(bytes, kTypeInteger32);
  AppendInt32(bytes, kTypeInteger32);
  AppendInt32(bytes, kUnitBytes);
  AppendInt32(bytes, 4);
  AppendInt32(bytes, 1);
  bytes.push_back(0x7F);
  AppendInt32(bytes, 0);
  AppendDouble(bytes, 1.0);
  AppendDouble(bytes, 0.0);
  AppendInt32(bytes, 0);
  for (int i = 0; i < 3; ++i) Append(bytes, StringBytes(u""));
  AppendInt32(bytes, 0);
  CParameterValue value;
  ASSERT_TRUE(Load(bytes, value));
  // The zeros go behind the stored byte. With the low byte first they are the high bytes, so the
  // number stays 127.
  EXPECT_EQ(Bytes(value), (std::vector<std::uint8_t>{0x7F, 0, 0, 0}));
  std::int64_t number = 0;
  EXPECT_TRUE(value.GetInt64(number));
  EXPECT_EQ(number, 0x7F);
  // Writes all four bytes, three of which exist only because the data was widened on loading.
  EXPECT_TRUE(value.SetScaledInt64(1.0, 0.0, -2));
  EXPECT_EQ(Bytes(value), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

// A stored OCTET_STRING value: its type's size and the data bytes stored (0xA0, 0xA1, ...).
std::vector<BYTE> OctetStringRecord(int typeBytes, int storedBytes) {
  std::vector<BYTE> bytes;
  // The same layout as the INTEGER32 record above, with the type's size and the stored size chosen
  // separately so that a test can make them disagree.
  AppendInt32(bytes, 1);
  AppendInt32(bytes, kTypeOctetString);
  AppendInt32(bytes, kTypeOctetString);
  AppendInt32(bytes, kUnitBytes);
  AppendInt32(bytes, typeBytes);
  AppendInt32(bytes, storedBytes);
  // The cast keeps the low byte, so the pattern wraps: index 96 gives 0x100 and is stored as 0.
  // Checks against long records have to wrap in the same way.
  for (int i = 0; i < storedBytes; ++i) bytes.push_back(static_cast<BYTE>(0xA0 + i));
  AppendInt32(bytes, 0);
  AppendDouble(bytes, 1.0);
  AppendDouble(bytes, 0.0);
  AppendInt32(bytes, 0);
  for (int i = 0; i < 3; ++i) Append(bytes, StringBytes(u""));
  AppendInt32(bytes, 0);
  return bytes;
}

// Raw images on both sides of the 8 bytes a value holds in place: a record with less data than its
// OCTET_STRING type is widened with zeros, copies in either direction between sizes are whole and
// independent, and the image stores and loads back byte for byte.
TEST(ArchiveRecords, ImagesAroundTheInPlaceLimitAreWidenedCopiedAndStoredWhole) {
  struct Case {
    int typeBytes;
    int storedBytes;
  };
  // Sizes 8 and 9 lie directly on either side of the limit. In 9/8 the stored bytes alone would
  // fit in place, but the type's size does not.
  const Case cases[] = {{1, 1}, {8, 1}, {8, 8}, {9, 8}, {9, 9}, {16, 4}, {16, 16}, {40, 9}, {40, 40}};
  std::vector<CParameterValue> values;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typeBytes << "/" << c.storedBytes);
    CParameterValue value;
    ASSERT_TRUE(Load(OctetStringRecord(c.typeBytes, c.storedBytes), value));
    // Zeros for the full size of the type, with the stored bytes then laid over the front.
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(c.typeBytes), 0);
    for (int i = 0; i < c.storedBytes; ++i) expected[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_EQ(Bytes(value), expected);
    CParameterValue loaded;
    ASSERT_TRUE(Load(Store(value), loaded));
    EXPECT_EQ(Bytes(loaded), expected);
    values.push_back(value);
  }
  // Each image is assigned onto each, 81 ordered pairs, which covers growing, shrinking and equal
  // sizes across the limit.
  for (std::size_t from = 0; from < values.size(); ++from) {
    for (std::size_t to = 0; to < values.size(); ++to) {
      // The target first holds an image of its own, so the assignment has to replace existing data
      // and not merely fill an empty value.
      CParameterValue copy = values[to];
      copy = values[from];
      EXPECT_EQ(Bytes(copy), Bytes(values[from])) << from << " onto " << to;
      std::vector<std::uint8_t> changed = Bytes(copy);
      // Changes the last byte, the one a copy that is too short would miss. If copy and source
      // shared storage, the change would show in the source as well.
      changed.back() ^= 0xFF;
      ASSERT_TRUE(copy.SetData(static_cast<int>(changed.size()), changed.data()));
      EXPECT_EQ(Bytes(copy), changed);
      EXPECT_NE(Bytes(values[from]), changed);
    }
  }
}

// A device's memory (an OCTET_STRING) may be larger than other values, up to kMaxOctetStringBytes: such a
// record is loaded and stored whole, but one that carries fewer bytes than a type beyond kMaxValueBytes
// declares is refused rather than widened, and no stored size beyond the limit is taken.
TEST(ArchiveRecords, LargeOctetStringsAreHeldWholeAndNeverWidenedFromAShortRecord) {
  constexpr int kLargest = static_cast<int>(kMaxOctetStringBytes);
  constexpr int kMebibyte = static_cast<int>(kMaxValueBytes);
  struct Case {
    const char* what;
    int typeBytes;
    int storedBytes;
    bool loads;
  };
  // The pairs sit on the limits themselves: a type of exactly kMaxValueBytes is still widened from
  // one byte, one byte more is refused unless the record is whole, and a complete record passes up
  // to kMaxOctetStringBytes.
  const Case cases[] = {
      {"the largest, whole", kLargest, kLargest, true},
      {"just beyond a mebibyte, whole", kMebibyte + 1, kMebibyte + 1, true},
      {"a mebibyte widened from one byte", kMebibyte, 1, true},
      {"beyond a mebibyte from one byte", kMebibyte + 1, 1, false},
      {"the largest from nothing", kLargest, 0, false},
      {"more bytes than any value holds", kLargest + 1, kLargest + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CParameterValue value;
    ASSERT_EQ(Load(OctetStringRecord(c.typeBytes, c.storedBytes), value), c.loads);
    // A refused record has no contents to compare.
    if (!c.loads) continue;
    const std::vector<std::uint8_t> bytes = Bytes(value);
    // Has to stop the test on a mismatch, because the next line indexes into the bytes.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.typeBytes));
    // Looks at the last stored byte, where a shortened load would show. For the widened case this
    // is index 0 with the value 0xA0.
    EXPECT_EQ(bytes[c.storedBytes - 1], static_cast<std::uint8_t>(0xA0 + c.storedBytes - 1));
    CParameterValue loaded;
    ASSERT_TRUE(Load(Store(value), loaded));
    EXPECT_EQ(Bytes(loaded), bytes);
  }
}

}  // namespace
