// The command archive that crosses between the DTMs: golden bytes, round trips and hostile input.
#include <gtest/gtest.h>

#include "comm/framework/core/CommandRoot.h"
#include "platform/archive/archive.h"

namespace {

using namespace korvel::comm;
using Bytes = std::vector<BYTE>;

void Append(Bytes& bytes, std::initializer_list<BYTE> more) { bytes.insert(bytes.end(), more); }
void AppendInt(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A fresh command: version, empty name, layer, id, context -1, status, keep-lock, no error, parameter
// info with no parameters, journaling 1, journal time of three zeros.
Bytes FreshCommandBytes() {
  Bytes bytes;
  AppendInt(bytes, 1);
  Append(bytes, {0xFF, 0xFE, 0xFF, 0x00});
  AppendInt(bytes, 0);
  AppendInt(bytes, 0);
  AppendInt(bytes, 0xFFFFFFFF);
  AppendInt(bytes, 0);
  AppendInt(bytes, 0);
  AppendInt(bytes, 0);  // no error
  AppendInt(bytes, 1);  // parameter info
  AppendInt(bytes, 0);
  AppendInt(bytes, 0);
  AppendInt(bytes, 1);  // journaling
  AppendInt(bytes, 1);  // journal time
  AppendInt(bytes, 0);
  AppendInt(bytes, 0);
  AppendInt(bytes, 0);
  return bytes;
}

// A command with a parameter, a return parameter, an error and journal times.
void Fill(CCommandRoot& command) {
  command.SetCommand(u"Rd", kLayerProtocolStack, 0x10001);
  command.AddParameter(0, u"N", kTypeUInt8);
  const BYTE node = 0x2A;
  command.SetParameterData(0, &node, 1);
  command.AddReturnParameter(1, u"V", kTypeUInt16, false);
  const BYTE value[2] = {0x34, 0x12};
  command.SetReturnParameterData(1, value, 2);
  CErrorInfo error;
  error.SetErrorCode(0x1000000C);
  command.SetStatus(false, &error);
  command.GetJournalTime()->m_dStartStamp = 7;
  command.GetJournalTime()->m_dDuration = 8;
  command.GetJournalTime()->m_dRunTime = 9;
}

Bytes FilledCommandBytes() {
  Bytes bytes;
  AppendInt(bytes, 1);
  Append(bytes, {0xFF, 0xFE, 0xFF, 2, 'R', 0, 'd', 0});
  AppendInt(bytes, 2);
  AppendInt(bytes, 0x10001);
  AppendInt(bytes, 0xFFFFFFFF);
  AppendInt(bytes, 2);  // failed
  AppendInt(bytes, 0);
  AppendInt(bytes, 1);  // error info
  AppendInt(bytes, 1);
  AppendInt(bytes, 0x1000000C);
  Append(bytes, {0xFF, 0xFE, 0xFF, 13});
  for (char c : std::string("Bad Parameter")) Append(bytes, {static_cast<BYTE>(c), 0});
  AppendInt(bytes, 0);  // no producer
  AppendInt(bytes, 1);  // parameter info
  AppendInt(bytes, 1);  // one parameter
  Append(bytes, {0xFF, 0xFE, 0xFF, 1, 'N', 0});
  AppendInt(bytes, 0);  // index
  AppendInt(bytes, 1);  // editable
  AppendInt(bytes, 1);  // visible
  AppendInt(bytes, kTypeUInt8);
  AppendInt(bytes, 1);  // elements
  AppendInt(bytes, 1);  // value length
  Append(bytes, {0x2A});
  AppendInt(bytes, 1);  // one return parameter
  Append(bytes, {0xFF, 0xFE, 0xFF, 1, 'V', 0});
  AppendInt(bytes, 1);
  AppendInt(bytes, 0);  // a return parameter is not editable
  AppendInt(bytes, 0);  // invisible
  AppendInt(bytes, kTypeUInt16);
  AppendInt(bytes, 1);
  AppendInt(bytes, 2);
  Append(bytes, {0x34, 0x12});
  AppendInt(bytes, 1);
  AppendInt(bytes, 1);
  AppendInt(bytes, 7);
  AppendInt(bytes, 8);
  AppendInt(bytes, 9);
  return bytes;
}

TEST(CommandArchive, FreshCommandIs64Bytes) {
  CCommandRoot command;
  const Bytes bytes = command.StoreToBytes();
  EXPECT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes, FreshCommandBytes());
}

TEST(CommandArchive, FilledCommandGoldenBytesAndRoundTrip) {
  CCommandRoot command;
  Fill(command);
  const Bytes golden = FilledCommandBytes();
  EXPECT_EQ(command.StoreToBytes(), golden);

  CCommandRoot loaded;
  loaded.SetCommand(u"Old", kLayerDevice, 3);
  loaded.AddParameter(9, u"Old", kTypeUInt32);
  ASSERT_TRUE(loaded.LoadFromBytes(golden));
  EXPECT_EQ(loaded.GetName(), u"Rd");
  EXPECT_EQ(loaded.GetLayerCode(), kLayerProtocolStack);
  EXPECT_EQ(loaded.GetCommandId(), 0x10001u);
  EXPECT_EQ(loaded.GetStatus(), kStatusFailed);
  EXPECT_EQ(loaded.GetErrorCodeText(), u"268435468");
  EXPECT_EQ(loaded.GetParameterInfo()->GetParameters().size(), 1u);  // the old parameter is gone
  BYTE value[2] = {};
  EXPECT_TRUE(loaded.GetParameterInfo()->GetReturnParameterData(1, value, 2));
  EXPECT_EQ(value[1], 0x12);
  EXPECT_EQ(loaded.GetJournalTime()->m_dRunTime, 9u);
  EXPECT_EQ(loaded.StoreToBytes(), golden);
}

TEST(CommandArchive, KeepsPresenceOfAnyNonzeroValue) {
  Bytes bytes = FreshCommandBytes();
  bytes[48] = 0x7F;  // journal time present
  CCommandRoot command;
  ASSERT_TRUE(command.LoadFromBytes(bytes));
  EXPECT_EQ(command.StoreToBytes(), FreshCommandBytes());
}

TEST(CommandArchive, OtherVersionLoadsAsResetCommand) {
  Bytes bytes = FilledCommandBytes();
  bytes[0] = 2;
  CCommandRoot command;
  Fill(command);
  EXPECT_TRUE(command.LoadFromBytes(bytes));  // no error is raised; only the reset state tells
  EXPECT_EQ(command.StoreToBytes(), FreshCommandBytes());
}

TEST(CommandArchive, TruncatedAtEveryByteIsRefusedAndLeavesAResetCommand) {
  const Bytes golden = FilledCommandBytes();
  for (std::size_t length = 0; length < golden.size(); ++length) {
    CCommandRoot command;
    Fill(command);
    CErrorInfo error;
    EXPECT_FALSE(command.LoadFromBytes(std::span<const BYTE>(golden.data(), length), &error)) << length;
    EXPECT_EQ(error.GetErrorCode(), kErrorBadFileContent) << length;
    EXPECT_EQ(command.StoreToBytes(), FreshCommandBytes()) << length;
  }
}

TEST(CommandArchive, OversizedLengthsAndCountsAreRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
  };
  // Offset of the parameter count: version and name, five integers, the error with its 13-character text.
  const std::size_t parameters = 12 + 20 + 4 + (4 + 4 + 30 + 4) + 4;
  const Case cases[] = {
      {"name length", 7, 0xFE},  // announces more characters than the archive holds
      {"parameter count", parameters, 0x7FFFFFFF},
      {"value length", parameters + 4 + 6 + 20, 0xFFFFFFF0},
      {"return parameter count", parameters + 4 + 6 + 24 + 1, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    Bytes bytes = FilledCommandBytes();
    if (c.offset == 7) {
      bytes[c.offset] = static_cast<BYTE>(c.value);
    } else {
      for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<BYTE>(c.value >> (8 * i));
    }
    CCommandRoot command;
    CErrorInfo error;
    EXPECT_FALSE(command.LoadFromBytes(bytes, &error)) << c.what;
    EXPECT_EQ(error.GetErrorCode(), kErrorBadFileContent) << c.what;
    EXPECT_EQ(command.StoreToBytes(), FreshCommandBytes()) << c.what;
  }
}

TEST(CommandArchive, EveryDamagedByteLoadsOrFailsCleanly) {
  const Bytes golden = FilledCommandBytes();
  for (std::size_t at = 0; at < golden.size(); ++at) {
    for (BYTE value : {BYTE{0x00}, BYTE{0x80}, BYTE{0xFF}}) {
      Bytes damaged = golden;
      damaged[at] = value;
      CCommandRoot command;
      if (!command.LoadFromBytes(damaged)) {
        EXPECT_EQ(command.StoreToBytes(), FreshCommandBytes()) << at;
      }
    }
  }
}

TEST(CommandArchive, SerializeRaisesTheArchiveException) {
  const Bytes bytes = {1, 0, 0};
  CMemFile file(bytes.data(), bytes.size());
  CArchive ar(&file, CArchive::load);
  CCommandRoot command;
  EXPECT_THROW(command.Serialize(ar), CArchiveException);
}

}  // namespace
