// The typed access to command values: the width a read or write names is checked against the declared
// type and a mismatch is an error that leaves everything as it was; numbers at the declared width refuse
// what does not fit; byte spans reach every value; the reader and writer keep the first failure.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace {

using namespace korvel::comm;
using Bytes = std::vector<BYTE>;

// One parameter (and return parameter) of every shape at its position.
enum Position : std::uint32_t { kU8, kU16, kU32, kI16, kU64, kBool, kFloat, kOctets, kText, kArray };
constexpr ParameterDef kShapes[] = {
    {u"u8", kTypeUInt8, kParamNormal, 1, 0x12},
    {u"u16", kTypeUInt16, kParamNormal, 1, 0x1234},
    {u"u32", kTypeUInt32, kParamNormal, 1, 0x12345678},
    {u"i16", kTypeInt16, kParamNormal, 1, -2},
    {u"u64", kTypeUInt64, kParamNormal, 1, 0x0102030405060708},
    {u"bool", kTypeBool, kParamNormal, 1, 1},
    {u"float", kTypeFloat, kParamNormal, 1, 2},
    {u"octets", kTypeOctets},
    {u"text", kTypeText},
    {u"array", kTypeUInt8, kParamNormal, 4, 7},
};
constexpr CommandDef kCommand[] = {{1, u"Shapes", kShapes, kShapes}};

std::unique_ptr<CCommand_PS> Shapes() {
  auto command = std::make_unique<CCommand_PS>();
  EXPECT_TRUE(DefineCommandFromDef(*command, kLayerProtocolStack, FindCommandDef(kCommand, 1)));
  return command;
}

Bytes Stored(const CCommandRoot& command, std::uint32_t index) {
  const std::span<const BYTE> bytes = GetBytes(command, index);
  return {bytes.begin(), bytes.end()};
}

TEST(CommandParameters, ATypedReadNamesTheDeclaredWidthOrFailsLeavingItsTargetAlone) {
  const auto shapes = Shapes();
  CCommand_PS& command = *shapes;
  struct Case {
    const char* what;
    std::uint32_t index;
    int width;  // the width the read names
    bool found;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"u8 as a byte", kU8, 1, true, 0x12},
      {"u8 as a word", kU8, 2, false, 0},
      {"u16 as a word", kU16, 2, true, 0x1234},
      {"u16 as a byte: never cut", kU16, 1, false, 0},
      {"u16 as four bytes: never widened", kU16, 4, false, 0},
      {"u32 as four bytes", kU32, 4, true, 0x12345678},
      {"i16 as two bytes", kI16, 2, true, 0xFFFE},
      {"u64 as eight bytes", kU64, 8, true, 0x0102030405060708},
      {"bool holds four bytes", kBool, 4, true, 1},
      {"bool as a byte", kBool, 1, false, 0},
      {"octets have no width", kOctets, 1, false, 0},
      {"text has no width", kText, 2, false, 0},
      {"an array is no single value", kArray, 1, false, 0},
      {"a position the command lacks", 17, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CErrorInfo error;
    bool found = false;
    std::uint64_t value = 0;
    switch (c.width) {
      case 1: {
        BYTE v = 0xAA;
        found = Get(command, c.index, &v, &error);
        value = found ? v : (v == 0xAA ? 0 : 1);
        break;
      }
      case 2: {
        WORD v = 0xAAAA;
        found = Get(command, c.index, &v, &error);
        value = found ? v : (v == 0xAAAA ? 0 : 1);
        break;
      }
      case 4: {
        DWORD v = 0xAAAAAAAA;
        found = Get(command, c.index, &v, &error);
        value = found ? v : (v == 0xAAAAAAAA ? 0 : 1);
        break;
      }
      default: {
        std::uint64_t v = 0xAAAAAAAAAAAAAAAA;
        found = Get(command, c.index, &v, &error);
        value = found ? v : (v == 0xAAAAAAAAAAAAAAAA ? 0 : 1);
        break;
      }
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(value, c.value) << "a failed read leaves its target as it was";
    EXPECT_EQ(error.GetErrorCode(), c.found ? 0u : kErrorBadParameter);
  }
  EXPECT_EQ(Get<float>(command, kFloat), 2.0f);
  EXPECT_EQ(Get<std::int16_t>(command, kI16), -2);
  EXPECT_FALSE(Get<std::int32_t>(command, kI16).has_value());
  EXPECT_EQ(GetReturn<WORD>(command, kU16), 0x1234) << "return parameters the same way";
  EXPECT_FALSE(GetReturn<BYTE>(command, kU16).has_value());
}

TEST(CommandParameters, ATypedWriteOfAnotherWidthChangesNothing) {
  const auto shapes = Shapes();
  CCommand_PS& command = *shapes;
  CErrorInfo error;
  EXPECT_FALSE(Set<BYTE>(command, kU16, 0x99, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
  EXPECT_EQ(Stored(command, kU16), (Bytes{0x34, 0x12}));
  EXPECT_FALSE(Set<DWORD>(command, kU16, 0x99));
  EXPECT_EQ(Stored(command, kU16), (Bytes{0x34, 0x12}));
  EXPECT_FALSE(Set<BYTE>(command, kOctets, 1));
  EXPECT_TRUE(Stored(command, kOctets).empty());
  EXPECT_FALSE(Set<BYTE>(command, kArray, 1));
  EXPECT_EQ(Stored(command, kArray), (Bytes{7, 7, 7, 7}));

  EXPECT_TRUE(Set<WORD>(command, kU16, 0xBEEF));
  EXPECT_EQ(Stored(command, kU16), (Bytes{0xEF, 0xBE}));
  EXPECT_TRUE(Set<std::int16_t>(command, kI16, -300));
  EXPECT_EQ(Get<std::int16_t>(command, kI16), -300);
  EXPECT_TRUE(SetReturn<BOOL>(command, kBool, 0));
  EXPECT_EQ(GetReturn<BOOL>(command, kBool), 0);
}

TEST(CommandParameters, NumbersTakeTheDeclaredWidthAndRefuseWhatDoesNotFit) {
  const auto shapes = Shapes();
  CCommand_PS& command = *shapes;
  EXPECT_EQ(GetNumber(command, kU8), 0x12u);
  EXPECT_EQ(GetNumber(command, kU32), 0x12345678u);
  EXPECT_EQ(GetNumber(command, kI16), 0xFFFEu) << "the unsigned bit pattern";
  EXPECT_EQ(GetNumber(command, kBool), 1u);
  EXPECT_FALSE(GetNumber(command, kFloat).has_value());
  EXPECT_FALSE(GetNumber(command, kOctets).has_value());
  EXPECT_FALSE(GetNumber(command, kArray).has_value());

  struct Case {
    std::uint32_t index;
    std::uint64_t value;
    bool taken;
    Bytes stored;  // the value afterwards
  };
  const Case cases[] = {
      {kU8, 0xFF, true, {0xFF}},
      {kU8, 0x100, false, {0xFF}},
      {kU16, 0xFFFF, true, {0xFF, 0xFF}},
      {kU16, 0x10000, false, {0xFF, 0xFF}},
      {kI16, static_cast<std::uint64_t>(std::int64_t{-3}), true, {0xFD, 0xFF}},
      {kI16, static_cast<std::uint64_t>(std::int64_t{-40000}), false, {0xFD, 0xFF}},
      // A sign extension needs the sign bit it extends.
      {kU16, 0xFFFFFFFFFFFF7FFF, false, {0xFF, 0xFF}},
      {kU64, std::numeric_limits<std::uint64_t>::max(), true, Bytes(8, 0xFF)},
      {kBool, 0, true, {0, 0, 0, 0}},
      {kFloat, 1, false, {0, 0, 0, 0x40}},
      {kOctets, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << " <- " << std::hex << c.value);
    CErrorInfo error;
    EXPECT_EQ(SetNumber(command, c.index, c.value, &error), c.taken);
    EXPECT_EQ(error.GetErrorCode(), c.taken ? 0u : kErrorBadParameter);
    EXPECT_EQ(Stored(command, c.index), c.stored);
  }
  EXPECT_TRUE(SetReturnNumber(command, kU32, 7));
  EXPECT_EQ(GetReturnNumber(command, kU32), 7u);
  EXPECT_FALSE(SetReturnNumber(command, kU8, 256));
}

TEST(CommandParameters, BytesReachEveryValueAndFixedTypesTakeTheirLengthOnly) {
  const auto shapes = Shapes();
  CCommand_PS& command = *shapes;
  EXPECT_EQ(Stored(command, kU32), (Bytes{0x78, 0x56, 0x34, 0x12}));
  EXPECT_TRUE(GetBytes(command, 17).empty());
  const Bytes long_(300, 0x5A);
  EXPECT_TRUE(SetBytes(command, kOctets, long_));
  EXPECT_EQ(Stored(command, kOctets), long_);
  EXPECT_TRUE(SetBytes(command, kOctets, {}));
  EXPECT_TRUE(Stored(command, kOctets).empty());
  EXPECT_TRUE(SetBytes(command, kArray, Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Stored(command, kArray), (Bytes{1, 2, 3, 4}));
  CErrorInfo error;
  EXPECT_FALSE(SetBytes(command, kArray, Bytes{1, 2, 3}, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
  EXPECT_FALSE(SetBytes(command, kU16, Bytes{1, 2, 3}));
  EXPECT_EQ(Stored(command, kArray), (Bytes{1, 2, 3, 4}));
  EXPECT_FALSE(SetBytes(command, 17, Bytes{1}));
  const DWORD four = 0x0A0B0C0D;
  EXPECT_TRUE(SetReturnBytes(command, kOctets, BytesOf(four)));
  EXPECT_EQ(GetReturnBytes(command, kOctets).size(), 4u);
  EXPECT_EQ(GetReturnBytes(command, kOctets)[0], 0x0D) << "little-endian";

  EXPECT_TRUE(SetReturnText(command, kText, u"Ab"));
  EXPECT_EQ(Bytes(GetReturnBytes(command, kText).begin(), GetReturnBytes(command, kText).end()),
            (Bytes{'A', 0, 'b', 0}));
  EXPECT_EQ(GetReturnText(command, kText), CStdStr<WCHAR>(u"Ab"));
  EXPECT_TRUE(SetText(command, kText, u"x"));
  EXPECT_TRUE(SetBytes(command, kText, Bytes{'x', 0, 0, 0, 'y', 0}));
  EXPECT_EQ(GetText(command, kText), CStdStr<WCHAR>(u"x")) << "up to the first zero character";
}

TEST(CommandParameters, PositionalNumbersForTheVocabulariesThatTakeThemByPosition) {
  const Bytes three{0x01, 0x02, 0x03};
  EXPECT_EQ(FromBytes<BYTE>(three), 0x01);
  EXPECT_EQ(FromBytes<WORD>(three), 0x0201);
  EXPECT_EQ(FromBytes<DWORD>(three), 0x030201u) << "missing bytes count as 0";
  EXPECT_EQ(FromBytes<DWORD>({}), 0u);

  const auto shapes = Shapes();
  CCommand_PS& command = *shapes;
  EXPECT_TRUE(StoreReturnNumber<WORD>(command, kOctets, 0x0102));
  EXPECT_EQ(Bytes(GetReturnBytes(command, kOctets).begin(), GetReturnBytes(command, kOctets).end()),
            (Bytes{0x02, 0x01}))
      << "an octet string takes the value's own width";
  EXPECT_TRUE(StoreReturnNumber<BYTE>(command, kU32, 9));
  EXPECT_EQ(GetReturnNumber(command, kU32), 9u) << "an integer type its declared width";
  EXPECT_TRUE(StoreReturnNumber<std::int8_t>(command, kI16, -1));
  EXPECT_EQ(GetReturn<std::int16_t>(command, kI16), -1);
  EXPECT_FALSE(StoreReturnNumber<DWORD>(command, kU8, 0x100));
  EXPECT_FALSE(StoreReturnNumber<DWORD>(command, kFloat, 1));

  std::array<BYTE, 4> into{9, 9, 9, 9};
  EXPECT_EQ(CopyFront(three, into), 3u);
  EXPECT_EQ(into, (std::array<BYTE, 4>{1, 2, 3, 9}));
  EXPECT_EQ(CopyFront(Bytes(6, 7), into), 4u);
  EXPECT_EQ(into, (std::array<BYTE, 4>{7, 7, 7, 7}));
}

TEST(CommandParameters, ReaderAndWriterKeepTheFirstFailure) {
  const auto shapes = Shapes();
  CCommand_PS& command = *shapes;
  CommandReader in(command);
  EXPECT_EQ(in.Get<WORD>(kU16), 0x1234);
  EXPECT_EQ(in.Number(kBool), 1u);
  EXPECT_EQ(in.Bytes(kU8).size(), 1u);
  EXPECT_EQ(in.GetOr<WORD>(17, 5), 5) << "a position the command leaves out";
  EXPECT_TRUE(in.Has(kText));
  EXPECT_FALSE(in.Has(17));
  EXPECT_TRUE(in.Ok());
  EXPECT_EQ(in.Get<BYTE>(kU16), 0) << "a failed read gives 0";
  EXPECT_EQ(in.Get<WORD>(kU16), 0x1234) << "later reads still give their values";
  CErrorInfo error;
  EXPECT_FALSE(in.Ok(&error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
  CommandReader missing(command);
  EXPECT_TRUE(missing.Bytes(17).empty());
  EXPECT_FALSE(missing.Ok()) << "a byte read fails only for a missing parameter";
  CommandReader returns = CommandReader::Returns(command);
  EXPECT_EQ(returns.Get<DWORD>(kU32), 0x12345678u);
  EXPECT_TRUE(returns.Ok());

  CommandWriter out(command);
  out.Set<WORD>(kU16, 1).Number(kU8, 0x100).Number(kU32, 2).Bytes(kOctets, Bytes{3});
  EXPECT_FALSE(out.Ok());
  EXPECT_EQ(GetNumber(command, kU16), 1u);
  EXPECT_EQ(GetNumber(command, kU8), 0x12u) << "the refused value leaves its parameter";
  EXPECT_EQ(GetNumber(command, kU32), 2u) << "later writes still land";
  EXPECT_EQ(Stored(command, kOctets), Bytes{3});
  CommandWriter results = CommandWriter::Returns(command);
  EXPECT_TRUE(results.Number(kU8, 4).Set<BOOL>(kBool, 0).Ok());
  EXPECT_EQ(GetReturnNumber(command, kU8), 4u);
}

}  // namespace
