// Error infos as values and in the archive, and the texts of the error codes.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ErrorInfo.h"
#include "platform/archive/archive.h"

namespace {

std::vector<BYTE> Store(CErrorInfo& info) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { info.Serialize(ar); });
}

TEST(ErrorTexts, ByCode) {
  struct Case {
    std::uint32_t code;
    const char16_t* text;
    bool known;
  };
  const Case cases[] = {
      {0, u"", true},
      {0x1000000C, u"Bad Parameter", true},  // string resource 7707
      {0x10000022, u"The system cannot find the path specified.", true},
      {0x1000001A, u"Unknown Error", false},  // the gap after 0x10000019
      {0x20000009, u"Error configuring port mode", true},
      {0x24000002, u"Error reading data", true},
      {0x33000005, u"Infoteam Serial Protocol - Chunk Size too hihg", true},
      {0x34000003, u"Korvel Serial V2 Protocol - Bad CRC received", true},
      {0x08000020, u"Error transfering or storing data", true},
      {0x0F00FFB9, u"Wrong CAN Id", true},  // the first device table wins the overlap
      {0x0F00FFC0, u"Wrong NMT State", true},
      {0x0F00FFC1, u"Unknown Error", false},
      {0x0FFFFFFF, u"Communication Timeout", true},
      {0x51000001, u"Bad Data Size received", true},
      {0x51000006, u"Parameter Restore Error", true},
      {0xFFFFFFFF, u"Unknown Error", false},
  };
  for (const Case& c : cases) {
    CStdStr<WCHAR> text(u"x");
    EXPECT_EQ(CErrorHandling::GetErrorText(c.code, &text), c.known) << std::hex << c.code;
    EXPECT_EQ(text, c.text) << std::hex << c.code;
  }
  EXPECT_FALSE(CErrorHandling::GetErrorText(0x1000000C, nullptr));
}

// The one table of codes: a code or a name listed twice would make the lookup answer with whichever row
// comes first, and a layer could write a code under two names.
TEST(ErrorCodes, EachCodeAndNameOnce) {
  std::set<std::uint32_t> codes;
  std::set<std::string_view> names;
  for (const korvel::comm::ErrorCodeInfo& row : korvel::comm::kErrorCodes) {
    EXPECT_TRUE(codes.insert(row.code).second) << std::hex << row.code;
    if (!row.name.empty()) {
      EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
    EXPECT_FALSE(row.textId != 0 && !row.text.empty()) << std::hex << row.code;
  }
}

// Codes that the layers write but that have no text of their own read as unknown, as before the table
// listed them.
TEST(ErrorCodes, ListedCodesWithoutTextReadAsUnknown) {
  for (std::uint32_t code : {korvel::comm::kErrorEtherCatLengthZero, korvel::comm::kErrorEtherCatTooLong,
                             korvel::comm::kErrorWritingPipe, korvel::comm::kErrorReadingPipe}) {
    CStdStr<WCHAR> text;
    EXPECT_FALSE(CErrorHandling::GetErrorText(code, &text)) << std::hex << code;
    EXPECT_EQ(text, u"Unknown Error");
    EXPECT_NE(korvel::comm::FindErrorCode(code), nullptr);
  }
}

TEST(ErrorInfo, FreshArchivesAsTwoZeros) {
  CErrorInfo info;
  EXPECT_EQ(info.GetErrorCode(), 0u);
  EXPECT_EQ(Store(info), (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ErrorInfo, SetErrorCopiesTheProducer) {
  CErrorProducer producer;
  producer.Init(3, u"DeviceCommandSetManager");
  CErrorInfo info;
  info.SetError(0x1000000C, &producer);
  producer.Init(1, u"Changed");
  EXPECT_EQ(info.GetErrorCode(), 0x1000000Cu);
  EXPECT_EQ(info.GetErrorText(), u"Bad Parameter");
  ASSERT_NE(info.GetProducer(), nullptr);
  EXPECT_EQ(info.GetProducer()->GetLayerCode(), 3);
  EXPECT_EQ(info.GetProducer()->GetClassName(), u"DeviceCommandSetManager");

  CErrorInfo withoutProducer;
  withoutProducer.SetErrorCode(0x10000001);
  EXPECT_FALSE(withoutProducer.SetCommandName(u"Read"));

  info = *&info;  // onto itself
  EXPECT_EQ(info.GetErrorCode(), 0x1000000Cu);
  ASSERT_NE(info.GetProducer(), nullptr);
}

TEST(ErrorInfo, ArchiveGoldenBytesAndRoundTrip) {
  CErrorProducer producer;
  producer.Init(2, u"GW");
  CErrorInfo info;
  info.SetError(0x0A000001, &producer);
  info.SetCommandName(u"C");
  // clang-format off
  const std::vector<BYTE> golden = {
      1, 0, 0, 0,                                   // error present
      0x01, 0x00, 0x00, 0x0A,                       // code
      0xFF, 0xFE, 0xFF, 21,                         // wide text of 21 characters
      'N', 0, 'e', 0, 't', 0, 'w', 0, 'o', 0, 'r', 0, 'k', 0, ' ', 0, 'I', 0, 'd', 0, ' ', 0, 'i', 0, 's', 0,
      ' ', 0, 'u', 0, 'n', 0, 'k', 0, 'n', 0, 'o', 0, 'w', 0, 'n', 0,
      1, 0, 0, 0,                                   // producer present
      2, 0, 0, 0,                                   // layer
      0xFF, 0xFE, 0xFF, 2, 'G', 0, 'W', 0,          // class name
      0xFF, 0xFE, 0xFF, 1, 'C', 0,                  // command name
  };
  // clang-format on
  EXPECT_EQ(Store(info), golden);

  CErrorInfo loaded;
  loaded.SetErrorCode(0x10000001);
  ASSERT_TRUE(korvel::archive::LoadFromBytes(golden, [&](CArchive& ar) { loaded.Serialize(ar); }));
  EXPECT_EQ(loaded.GetErrorCode(), 0x0A000001u);
  EXPECT_EQ(loaded.GetErrorText(), u"Network Id is unknown");
  ASSERT_NE(loaded.GetProducer(), nullptr);
  EXPECT_EQ(loaded.GetProducer()->GetCommandName(), u"C");
}

TEST(ErrorHandling, IdentityOnlyOnceSet) {
  CErrorHandling handling;
  std::int32_t layer = 7;
  CStdStr<WCHAR> name(u"keep");
  EXPECT_FALSE(handling.GetIdentity(&layer, &name, nullptr));
  EXPECT_EQ(layer, 7);
  EXPECT_EQ(name, u"keep");
  CErrorProducer producer;
  producer.Init(1, u"InterfaceManager");
  handling.SetProducer(&producer);
  EXPECT_TRUE(handling.GetIdentity(&layer, &name, nullptr));
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(name, u"InterfaceManager");
}

}  // namespace
