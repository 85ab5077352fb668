// The serial V2 frame on the wire: the worked frames of the protocol's definition byte for byte, the
// stuffing of 0x90 wherever it falls, the CRC against an independent CRC-16/XMODEM, the refusal of
// requests Len cannot count, and the command definitions of the protocol and the byte-stream interfaces.
#include <gtest/gtest.h>

#include <random>

#include "comm/framework/core/CommandParameters.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/core/KorvelSerialV2Frame.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::testing::ToBytes;
using namespace korvel::protocols::testing;

namespace {

Bytes Build(BYTE opCode, Bytes data, BYTE* length = nullptr, WORD* crc = nullptr) {
  CKorvelSerialV2Frame frame;
  BYTE len = 0;
  WORD value = 0;
  EXPECT_TRUE(frame.BuildFrame(opCode, &len, &data, &value));
  if (length != nullptr) *length = len;
  if (crc != nullptr) *crc = value;
  return frame.GetBuffer();
}

// CRC-16/XMODEM as published (polynomial 0x1021, initial 0, no reflection, no final XOR), one byte at a
// time, over the given bytes.
WORD Xmodem(const Bytes& bytes) {
  WORD crc = 0;
  for (BYTE byte : bytes) {
    crc ^= static_cast<WORD>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) != 0 ? static_cast<WORD>((crc << 1) ^ 0x1021) : static_cast<WORD>(crc << 1);
  }
  return crc;
}

}  // namespace

// The three worked frames of the serial V2 definition (opcode 0x10 with odd data, a 0x90 inside the
// data, an empty request).
TEST(SerialV2Frame, WorkedFramesByteForByte) {
  struct Case {
    BYTE opCode;
    Bytes data;
    WORD crc;
    Bytes wire;
  };
  const Case cases[] = {
      {0x10, {0x01, 0x02, 0x03}, 0x6521, {0x90, 0x02, 0x10, 0x02, 0x01, 0x02, 0x03, 0x00, 0x21, 0x65}},
      {0x60, {0x01, 0x90, 0x20, 0x00}, 0x4751, {0x90, 0x02, 0x60, 0x02, 0x01, 0x90, 0x90, 0x20, 0x00, 0x51, 0x47}},
      {0x00, {}, 0x0000, {0x90, 0x02, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    BYTE length = 0;
    WORD crc = 0;
    EXPECT_EQ(Build(c.opCode, c.data, &length, &crc), c.wire) << int(c.opCode);
    EXPECT_EQ(crc, c.crc);
    EXPECT_EQ(length, (c.data.size() + 1) / 2);
    // The test peer's encoder, written from the definition apart from the product, agrees.
    EXPECT_EQ(korvel::testing::EncodeV2(c.opCode, c.data), c.wire);
  }
  // One data byte b goes out as Len 1 with the data b 00; the caller's data is padded in place.
  CKorvelSerialV2Frame frame;
  Bytes data{0x7F};
  BYTE length = 0;
  WORD crc = 0;
  ASSERT_TRUE(frame.BuildFrame(0x22, &length, &data, &crc));
  EXPECT_EQ(data, (Bytes{0x7F, 0x00}));
  EXPECT_EQ(length, 1);
}

// 0x90 is doubled wherever it falls after STX: as opcode, as Len, in the data and as either CRC byte;
// DLE and STX are never doubled.
TEST(SerialV2Frame, StuffingDoublesEvery0x90AfterStx) {
  // Finds data whose CRC has 0x90 in the given byte (0 low, 1 high).
  auto dataWithCrcByte = [](int which) {
    for (unsigned seed = 0; seed < 0x10000; ++seed) {
      Bytes data{static_cast<BYTE>(seed & 0xFF), static_cast<BYTE>(seed >> 8)};
      Bytes image{0x11, 0x01, data[0], data[1]};
      WORD crc = 0;
      CKorvelSerialV2Frame::CalcCrc(4, image.data(), &crc);
      if (((crc >> (8 * which)) & 0xFF) == 0x90 && data[0] != 0x90 && data[1] != 0x90) return data;
    }
    ADD_FAILURE() << "no data found";
    return Bytes{};
  };
  struct Case {
    const char* where;
    BYTE opCode;
    Bytes data;
  };
  const Case cases[] = {
      {"opcode", 0x90, {0x01, 0x02}},           {"Len", 0x11, Bytes(0x120, 0x33)},  // 0x90 words
      {"data", 0x11, {0x90, 0x90, 0x01, 0x90}}, {"CRC low", 0x11, dataWithCrcByte(0)},
      {"CRC high", 0x11, dataWithCrcByte(1)},
  };
  for (const Case& c : cases) {
    const Bytes wire = Build(c.opCode, c.data);
    ASSERT_GE(wire.size(), 6u) << c.where;
    EXPECT_EQ(wire[0], 0x90) << c.where;
    EXPECT_EQ(wire[1], 0x02) << c.where;
    // Undo the stuffing by hand: every 0x90 after STX must come as a pair.
    Bytes image;
    for (std::size_t i = 2; i < wire.size(); ++i) {
      image.push_back(wire[i]);
      if (wire[i] == 0x90) {
        ASSERT_LT(i + 1, wire.size()) << c.where;
        ASSERT_EQ(wire[i + 1], 0x90) << c.where << " at " << i;
        ++i;
      }
    }
    Bytes padded = c.data;
    if (padded.size() % 2 != 0) padded.push_back(0);
    ASSERT_EQ(image.size(), padded.size() + 4) << c.where;
    EXPECT_EQ(image[0], c.opCode) << c.where;
    EXPECT_EQ(image[1], padded.size() / 2) << c.where;
    EXPECT_TRUE(std::equal(padded.begin(), padded.end(), image.begin() + 2)) << c.where;
    EXPECT_NE(std::count(image.begin(), image.end(), BYTE{0x90}), 0) << c.where << ": the case holds a 0x90";
    EXPECT_EQ(korvel::testing::EncodeV2(c.opCode, c.data), wire) << c.where;
  }
}

// The bit-serial CRC over little-endian words equals CRC-16/XMODEM over the bytes with each pair swapped.
TEST(SerialV2Frame, CrcOfRandomRequestsMatchesXmodemOverSwappedPairs) {
  std::mt19937 random(20261217);
  for (int round = 0; round < 500; ++round) {
    const BYTE opCode = static_cast<BYTE>(random());
    Bytes data(random() % 40);
    for (BYTE& byte : data) byte = static_cast<BYTE>(random());
    WORD crc = 0;
    BYTE length = 0;
    Build(opCode, data, &length, &crc);
    if (data.size() % 2 != 0) data.push_back(0);
    Bytes swapped{length, opCode};
    for (std::size_t i = 0; i < data.size(); i += 2) {
      swapped.push_back(data[i + 1]);
      swapped.push_back(data[i]);
    }
    ASSERT_EQ(crc, Xmodem(swapped)) << "round " << round;
  }
  EXPECT_FALSE(CKorvelSerialV2Frame::CalcCrc(2, nullptr, nullptr));
}

// Len is one byte: 510 data bytes still go out (255 words), 511 (512 after padding) are refused before
// anything is built.
TEST(SerialV2Frame, RequestsLongerThan510BytesAreRefused) {
  CKorvelSerialV2Frame frame;
  BYTE length = 0;
  WORD crc = 0;
  Bytes data(510, 0x11);
  ASSERT_TRUE(frame.BuildFrame(0x68, &length, &data, &crc));
  EXPECT_EQ(length, 255);
  data.assign(511, 0x11);
  EXPECT_FALSE(frame.BuildFrame(0x68, &length, &data, &crc));
  EXPECT_EQ(frame.GetBufferLength(), 0u);
  EXPECT_EQ(data.size(), 511u) << "the caller's data stays as it was";
  EXPECT_FALSE(frame.BuildFrame(0x68, nullptr, &data, &crc));
}

// An answer image: Len 0 takes the expected size, the fields come back out, a changed byte fails the CRC.
TEST(SerialV2Frame, AnswerImageAndCrcCheck) {
  CKorvelSerialV2Frame frame;
  ASSERT_TRUE(frame.PrepareReceiveFrame(0, 0x00, 4));
  EXPECT_EQ(frame.GetBufferLength(), 10u);
  ASSERT_TRUE(frame.PrepareReceiveFrame(2, 0x00, 100));
  ASSERT_EQ(frame.GetBufferLength(), 10u);
  const Bytes image{0x90, 0x02, 0x00, 0x02, 0x37, 0x06, 0x00, 0x00};
  std::copy(image.begin(), image.end(), frame.GetImage().begin());
  WORD crc = 0;
  CKorvelSerialV2Frame::CalcCrc(6, image.data() + 2, &crc);
  frame.GetImage()[8] = static_cast<BYTE>(crc & 0xFF);
  frame.GetImage()[9] = static_cast<BYTE>(crc >> 8);
  EXPECT_TRUE(frame.CheckCrc());
  BYTE opCode = 0xFF;
  BYTE length = 0;
  Bytes data;
  WORD got = 0;
  ASSERT_TRUE(frame.GetFrameData(&opCode, &length, &data, &got));
  EXPECT_EQ(opCode, 0x00);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(data, (Bytes{0x37, 0x06, 0x00, 0x00}));
  EXPECT_EQ(got, crc);
  frame.GetImage()[5] ^= 0x01;
  EXPECT_FALSE(frame.CheckCrc());
}

// The two protocol commands, as the stack and the device gateways define them.
TEST(SerialV2Commands, DefinitionsByIdWithZeroValues) {
  CCommand_PS_KorvelSerialV2 command;
  ASSERT_TRUE(command.DefineCommand(kCmdSerialV2Protocol));
  EXPECT_EQ(command.GetName(), CStdStr<WCHAR>(u"Korvel Serial V2 Protocol"));
  EXPECT_EQ(command.GetLayerCode(), kLayerProtocolStack);
  const CParameterInfo& info = *command.GetParameterInfo();
  struct Expected {
    const char16_t* name;
    std::uint32_t type;
    bool visible;
    bool editable;
    std::uint32_t length;
  };
  const Expected parameters[] = {{u"OpCode", 5, true, true, 1},
                                 {u"Len", 5, true, true, 1},
                                 {u"Data", 10, true, true, 0},
                                 {u"Crc", 6, true, false, 2},
                                 {u"KeepLock", 5, false, false, 1}};
  for (std::uint32_t i = 0; i < 5; ++i) {
    const CParameter* p = info.FindParameter(i);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->GetName(), CStdStr<WCHAR>(parameters[i].name));
    EXPECT_EQ(p->GetType(), parameters[i].type) << i;
    EXPECT_EQ(p->IsVisible(), parameters[i].visible) << i;
    EXPECT_EQ(p->IsEditable(), parameters[i].editable) << i;
    EXPECT_EQ(command.GetParameterLength(i), parameters[i].length) << i;
    EXPECT_EQ(ToBytes(GetBytes(command, i)), Bytes(parameters[i].length, 0)) << i;
  }
  for (std::uint32_t i = 0; i < 4; ++i) {
    const CParameterBase* p = info.FindReturnParameter(i);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->GetName(), CStdStr<WCHAR>(parameters[i].name));
    EXPECT_TRUE(p->IsVisible());
    EXPECT_FALSE(p->IsEditable());
    EXPECT_EQ(ToBytes(GetReturnBytes(command, i)), Bytes(parameters[i].length, 0)) << i;
  }
  ASSERT_TRUE(command.DefineCommand(kCmdSerialV2AbortProtocol));
  EXPECT_EQ(command.GetName(), CStdStr<WCHAR>(u"Korvel Serial V2 Abort Protocol"));
  EXPECT_EQ(info.FindParameter(0), nullptr);
  EXPECT_FALSE(command.DefineCommand(0x30003));
  EXPECT_EQ(command.GetLayerCode(), kLayerProtocolStack);
  EXPECT_EQ(command.GetCommandId(), 0u);
}

// The byte-stream interface commands the V2 gateways run are the interface layer's own: ids, names,
// flags and zero values as the protocol gateways rely on them, and ids of another kind refused.
TEST(SerialV2Commands, ByteStreamInterfaceCommandsMatchWhatTheGatewaysUse) {
  struct Row {
    std::uint32_t id;
    const char16_t* name;
    bool write;
  };
  const Row rows[] = {{1, u"RS232 WriteData", true},     {2, u"RS232 ReadData", false},
                      {0x20001, u"USB WriteData", true}, {0x20002, u"USB ReadData", false},
                      {0x60001, u"IPC WriteData", true}, {0x60002, u"IPC ReadData", false}};
  for (const Row& row : rows) {
    CCommand_I_RS232 rs232;
    CCommand_I_USB usb;
    CCommand_I_IPC ipc;
    const std::uint32_t kind = row.id >> 16;
    CCommandRoot* command = kind == 0   ? static_cast<CCommandRoot*>(&rs232)
                            : kind == 2 ? static_cast<CCommandRoot*>(&usb)
                                        : &ipc;
    const bool defined = kind == 0   ? rs232.DefineCommand(row.id)
                         : kind == 2 ? usb.DefineCommand(row.id)
                                     : ipc.DefineCommand(row.id);
    ASSERT_TRUE(defined) << row.id;
    EXPECT_EQ(command->GetName(), CStdStr<WCHAR>(row.name));
    EXPECT_EQ(command->GetLayerCode(), kLayerInterface);
    const CParameter* parameter = command->GetParameterInfo()->FindParameter(0);
    const CParameterBase* result = command->GetParameterInfo()->FindReturnParameter(0);
    ASSERT_NE(parameter, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(parameter->GetName(), CStdStr<WCHAR>(row.write ? u"data" : u"nbOfBytesToRead"));
    EXPECT_EQ(parameter->GetType(), row.write ? 10u : 7u);
    EXPECT_EQ(parameter->IsVisible(), row.write);
    EXPECT_TRUE(parameter->IsEditable());
    EXPECT_EQ(result->GetName(), CStdStr<WCHAR>(row.write ? u"nbOfBytesWritten" : u"data"));
    EXPECT_EQ(result->GetType(), row.write ? 7u : 10u);
    EXPECT_EQ(result->IsVisible(), !row.write);
    EXPECT_EQ(command->GetParameterLength(0), row.write ? 0u : 4u);
    EXPECT_EQ(command->GetReturnParameterLength(0), row.write ? 4u : 0u);
  }
  CCommand_I_USB usb;
  EXPECT_FALSE(usb.DefineCommand(0x20003));
  ASSERT_TRUE(usb.DefineCommand(0x20010));
  EXPECT_EQ(usb.GetName(), CStdStr<WCHAR>(u"USB_Rescan"));
  EXPECT_EQ(usb.GetParameterInfo()->FindParameter(0), nullptr);
  CCommand_I_RS232 rs232;
  EXPECT_FALSE(rs232.DefineCommand(0x20001));
  EXPECT_EQ(rs232.GetLayerCode(), kLayerInterface);
}
