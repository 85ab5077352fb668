// The command tables of the five serial V2 gateways, one row per case: the parameters of a device
// command, the answer the stack gives, and what must come of it: the request on the wire (opcode, data,
// KeepLock), the result with its error and producer, the return parameters (also after a failure) and
// whether the transfer's locks are still held afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedStack.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/framework/core/CommandParameters.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::testing::ToBytes;
using namespace korvel::device_gateways::testing;

namespace {

constexpr std::uint32_t kTimeout = kErrorSerialV2Reading;
constexpr std::uint32_t kNoError = 0;

struct Case {
  const char* what;
  DeviceFamily family;
  std::uint32_t number;
  std::vector<std::pair<std::uint32_t, Bytes>> parameters;
  std::optional<ScriptedStack::Reply> reply;  // none: the stack's default answer
  bool transferOpen;                          // a segment step of a transfer this thread opened
  // Expected.
  std::optional<BYTE> opCode;  // none: nothing is sent
  Bytes request;
  BYTE keepLock;
  bool result;
  std::uint32_t error;
  bool gatewayProducer;
  std::vector<std::pair<std::uint32_t, Bytes>> returns;
  bool lockedAfter;
};

const char16_t* DeviceName(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::Lirak2: return u"LIRAK2";
    case DeviceFamily::Lirak3: return u"LIRAK3";
    case DeviceFamily::Tovix2: return u"LIRAK2 P";
    case DeviceFamily::Vantra: return u"VANTRA";
    case DeviceFamily::Brontal: return u"BRONTAL";
    default: return u"";
  }
}

// Gives back a lock the case left with this thread.
void ReleaseHeld(CGateway& gateway) { gateway.ReleaseKept(); }

ScriptedStack::Reply Ok(Bytes data) { return {true, std::move(data), 0}; }
ScriptedStack::Reply Failed(std::uint32_t error) { return {false, {}, error}; }
Bytes Zeros(std::size_t count) { return Bytes(count, 0); }
Bytes Run(std::size_t count, BYTE first = 1) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(first + i);
  return bytes;
}

constexpr auto V = DeviceFamily::Vantra;
constexpr auto B = DeviceFamily::Brontal;
constexpr auto L2 = DeviceFamily::Lirak2;
constexpr auto L3 = DeviceFamily::Lirak3;
constexpr auto T2 = DeviceFamily::Tovix2;

// Vantra and Tovix2 object address parameters.
std::vector<std::pair<std::uint32_t, Bytes>> VantraAddress(BYTE node, std::uint16_t index, BYTE sub) {
  return {{0, {node}}, {1, LE(index, 2)}, {2, {sub}}};
}

const std::vector<Case>& Cases() {
  // clang-format off
  static const std::vector<Case> cases = {
      // ---- Vantra
      {"Vantra ReadObject", V, kDcsReadObject, VantraAddress(1, 0x6041, 0), Ok(Concat({LE(0, 4), LE(0x0637, 4)})),
       false, 0x60, {0x01, 0x41, 0x60, 0x00}, 0, true, kNoError, false, {{0, LE(0, 4)}, {1, {0x37, 0x06, 0, 0}}},
       false},
      {"Vantra ReadObject answer of 6 bytes", V, kDcsReadObject, VantraAddress(1, 0x6041, 0), Ok(Zeros(6)), false, 0x60,
       {0x01, 0x41, 0x60, 0x00}, 0, false, kErrorSerialV2BadSizeReceived, true, {{0, LE(0, 4)}, {1, Zeros(4)}}, false},
      {"Vantra ReadObject device error", V, kDcsReadObject, VantraAddress(1, 0x6041, 0),
       Ok(Concat({LE(0x06020000, 4), Zeros(4)})), false, 0x60, {0x01, 0x41, 0x60, 0x00}, 0, false, 0x06020000, false,
       {{0, LE(0x06020000, 4)}, {1, Zeros(4)}}, false},
      {"Vantra ReadObject time-out", V, kDcsReadObject, VantraAddress(1, 0x6041, 0), Failed(kTimeout), false, 0x60,
       {0x01, 0x41, 0x60, 0x00}, 0, false, kTimeout, false, {{0, LE(0, 4)}, {1, Zeros(4)}}, false},
      {"Vantra WriteObject of 2 bytes", V, kDcsWriteObject,
       {{0, {1}}, {1, LE(0x6041, 2)}, {2, {0}}, {3, {0x34, 0x12}}, {4, LE(2, 4)}}, Ok(Zeros(4)), false, 0x68,
       {0x01, 0x41, 0x60, 0x00, 0x34, 0x12, 0x00, 0x00}, 0, true, kNoError, false, {{0, LE(0, 4)}}, false},
      {"Vantra WriteObject of 6 bytes is refused", V, kDcsWriteObject,
       {{0, {1}}, {1, LE(0x2000, 2)}, {2, {0}}, {3, Run(6)}, {4, LE(6, 4)}}, std::nullopt, false, std::nullopt, {}, 0,
       false, kErrorBadParameter, true, {{0, LE(0, 4)}}, false},
      {"Vantra InitiateSegmentedRead opens the transfer", V, kDcsInitiateSegmentedRead, VantraAddress(1, 0x2100, 3),
       Ok(Concat({LE(0, 4), LE(300, 4)})), false, 0x61, {0x01, 0x00, 0x21, 0x03}, 1, true, kNoError, false,
       {{0, LE(0, 4)}, {1, LE(300, 4)}}, true},
      {"Vantra InitiateSegmentedRead answer of 4 bytes ends it", V, kDcsInitiateSegmentedRead,
       VantraAddress(1, 0x2100, 3), Ok(Zeros(4)), false, 0x61, {0x01, 0x00, 0x21, 0x03}, 1, false,
       kErrorSerialV2BadSizeReceived, true, {{0, LE(0, 4)}, {1, LE(0, 4)}}, false},
      {"Vantra InitiateSegmentedWrite", V, kDcsInitiateSegmentedWrite,
       {{0, {1}}, {1, LE(0x2100, 2)}, {2, {3}}, {3, LE(700, 4)}}, Ok(Zeros(4)), false, 0x69,
       Concat({{0x01, 0x00, 0x21, 0x03}, LE(700, 4)}), 1, true, kNoError, false, {{0, LE(0, 4)}}, true},
      {"Vantra SegmentRead cut to the bytes received", V, kDcsSegmentRead, {{0, {0}}, {1, {0x01}}},
       Ok(Concat({LE(0, 4), {10, 0x01}, Run(7)})), true, 0x62, {0x01, 0x00}, 1, true, kNoError, false,
       {{0, LE(0, 4)}, {1, {7}}, {2, {0x01}}, {3, Run(7)}}, true},
      {"Vantra SegmentRead last segment", V, kDcsSegmentRead, {{0, {0}}, {1, {0x00}}},
       Ok(Concat({LE(0, 4), {2, 0x02}, {0xAA, 0xBB}})), true, 0x62, {0x00, 0x00}, 1, true, kNoError, false,
       {{1, {2}}, {2, {0x02}}, {3, {0xAA, 0xBB}}}, false},
      {"Vantra SegmentRead with toggle 1 that times out reports the time-out", V, kDcsSegmentRead,
       {{0, {0}}, {1, {0x01}}}, Failed(kTimeout), true, 0x62, {0x01, 0x00}, 1, false, kTimeout, false,
       {{0, LE(0, 4)}, {1, {0}}, {2, {0}}, {3, {}}}, false},
      {"Vantra SegmentRead toggle mismatch", V, kDcsSegmentRead, {{0, {0}}, {1, {0x01}}},
       Ok(Concat({LE(0, 4), {1, 0x00}, {0x55}})), true, 0x62, {0x01, 0x00}, 1, false, kDeviceToggleError, true,
       {{1, {1}}, {2, {0x00}}, {3, {0x55}}}, false},
      {"Vantra SegmentRead answer of 5 bytes", V, kDcsSegmentRead, {{0, {0}}, {1, {0x00}}}, Ok(Zeros(5)), true, 0x62,
       {0x00, 0x00}, 1, false, kErrorSerialV2BadSizeReceived, true, {{0, LE(0, 4)}, {3, {}}}, false},
      {"Vantra SegmentWrite last segment", V, kDcsSegmentWrite, {{0, {5}}, {1, {0x03}}, {2, Run(5)}},
       Ok(Concat({LE(0, 4), {5, 0x01}})), true, 0x6A, Concat({{5, 0x03}, Run(5)}), 1, true, kNoError, false,
       {{0, LE(0, 4)}, {1, {5}}, {2, {0x01}}}, false},
      {"Vantra SegmentWrite more to come", V, kDcsSegmentWrite, {{0, {2}}, {1, {0x00}}, {2, Run(2)}},
       Ok(Concat({LE(0, 4), {2, 0x00}})), true, 0x6A, Concat({{2, 0x00}, Run(2)}), 1, true, kNoError, false, {{1, {2}}},
       true},
      {"Vantra SegmentWrite toggle mismatch", V, kDcsSegmentWrite, {{0, {5}}, {1, {0x03}}, {2, Run(5)}},
       Ok(Concat({LE(0, 4), {5, 0x00}})), true, 0x6A, Concat({{5, 0x03}, Run(5)}), 1, false, kDeviceToggleError, true,
       {{0, LE(0, 4)}, {1, {5}}, {2, {0x00}}}, false},
      {"Vantra SegmentWrite longer than its data is refused", V, kDcsSegmentWrite, {{0, {9}}, {1, {0x00}}, {2, Run(5)}},
       std::nullopt, true, std::nullopt, {}, 0, false, kErrorBadParameter, true, {{0, LE(0, 4)}, {1, {0}}}, false},

      // ---- Brontal
      {"Brontal ReadObject", B, kDcsReadObject, {{0, LE(0x1018, 2)}, {1, {1}}}, Ok(Concat({LE(0, 4), LE(0x1234, 4)})),
       false, 0x60, {0x00, 0x18, 0x10, 0x01}, 0, true, kNoError, false, {{1, LE(0x1234, 4)}}, false},
      {"Brontal ReadObject with complete access", B, kDcsReadObject, {{0, LE(0x1018, 2)}, {1, {1}}, {3, LE(1, 4)}},
       std::nullopt, false, std::nullopt, {}, 0, false, kErrorFunctionNotSupported, true,
       {{0, LE(0, 4)}, {1, Zeros(4)}}, false},
      {"Brontal InitiateSegmentedRead with complete access", B, kDcsInitiateSegmentedRead,
       {{0, LE(0x1018, 2)}, {3, LE(1, 4)}}, std::nullopt, false, std::nullopt, {}, 0, false, kErrorFunctionNotSupported,
       true, {{1, LE(0, 4)}, {2, LE(0, 4)}}, false},
      {"Brontal WriteObject", B, kDcsWriteObject, {{0, LE(0x6060, 2)}, {1, {0}}, {2, {0x08}}, {3, LE(1, 4)}},
       Ok(Zeros(4)), false, 0x68, {0x00, 0x60, 0x60, 0x00, 0x08, 0, 0, 0}, 0, true, kNoError, false, {}, false},
      {"Brontal InitiateSegmentedWrite", B, kDcsInitiateSegmentedWrite,
       {{0, LE(0x2200, 2)}, {1, {2}}, {2, LE(1000, 4)}}, Ok(Zeros(4)), false, 0x69,
       Concat({{0x00, 0x00, 0x22, 0x02}, LE(1000, 4)}), 1, true, kNoError, false,
       {{0, LE(0, 4)}, {1, LE(255, 4)}, {2, LE(0, 4)}}, true},
      {"Brontal SegmentWrite of 300 bytes sends 255", B, kDcsSegmentWrite,
       {{0, LE(1, 4)}, {1, LE(1, 4)}, {2, LE(300, 4)}, {3, Bytes(300, 0x5A)}}, Ok(Concat({LE(0, 4), {255, 0x01}})),
       true, 0x6A, Concat({{255, 0x03}, Bytes(255, 0x5A)}), 1, true, kNoError, false, {{1, LE(255, 4)}}, true},
      {"Brontal SegmentRead last segment", B, kDcsSegmentRead, {{0, LE(1, 4)}, {1, LE(62, 4)}},
       Ok(Concat({LE(0, 4), {2, 0x03}, {0x10, 0x20}})), true, 0x62, {0x01, 0x00}, 1, true, kNoError, false,
       {{1, LE(0, 4)}, {2, LE(2, 4)}, {3, {0x10, 0x20}}}, false},
      {"Brontal SegmentRead more to come", B, kDcsSegmentRead, {{0, LE(0, 4)}},
       Ok(Concat({LE(0, 4), {1, 0x00}, {0x10}})), true, 0x62, {0x00, 0x00}, 1, true, kNoError, false,
       {{1, LE(1, 4)}, {2, LE(1, 4)}}, true},

      // ---- Lirak2
      {"Lirak2 ReadObject", L2, kDcsReadObject, {{0, LE(0x1018, 2)}, {1, {1}}, {2, {2}}},
       Ok(Concat({LE(0, 4), LE(7, 4)})), false, 0x10, {0x18, 0x10, 0x01, 0x02}, 0, true, kNoError, false,
       {{1, LE(7, 4)}}, false},
      {"Lirak2 WriteObject of 5 bytes is refused", L2, kDcsWriteObject,
       {{0, LE(0x2000, 2)}, {3, Run(5)}, {4, LE(5, 4)}}, std::nullopt, false, std::nullopt, {}, 0, false,
       kErrorBadParameter, true, {{0, LE(0, 4)}}, false},
      {"Lirak2 InitiateSegmentedRead", L2, kDcsInitiateSegmentedRead, {{0, LE(0x1008, 2)}, {2, {2}}}, Ok(Zeros(4)),
       false, 0x12, {0x08, 0x10, 0x00, 0x02}, 1, true, kNoError, false, {}, true},
      {"Lirak2 SegmentWrite last segment", L2, kDcsSegmentWrite, {{1, {0x45}}, {2, Run(5)}},
       Ok(Concat({LE(0, 4), {0x40, 0x00}})), true, 0x15, Concat({{0x45}, Run(5)}), 1, true, kNoError, false,
       {{1, {0x40}}}, false},
      {"Lirak2 SegmentWrite toggle mismatch", L2, kDcsSegmentWrite, {{1, {0x45}}, {2, Run(5)}},
       Ok(Concat({LE(0, 4), {0x00, 0x00}})), true, 0x15, Concat({{0x45}, Run(5)}), 1, false, kDeviceToggleError, true,
       {{1, {0x00}}}, false},
      {"Lirak2 SegmentWrite count beyond its data is refused", L2, kDcsSegmentWrite, {{1, {0x8A}}, {2, Run(4)}},
       std::nullopt, true, std::nullopt, {}, 0, false, kErrorBadParameter, true, {{1, {0}}}, false},
      {"Lirak2 SegmentRead cut to the bytes received", L2, kDcsSegmentRead, {{1, {0x40}}},
       Ok(Concat({LE(0, 4), {0xD4}, Run(12)})), true, 0x14, {0x40, 0x00}, 1, true, kNoError, false,
       {{1, {0xCC}}, {2, Run(12)}}, true},
      {"Lirak2 ReadCANFrame", L2, kDcsReadCANFrame, {{0, LE(0x181, 2)}, {1, LE(8, 2)}, {2, LE(500, 4)}},
       Ok(Concat({LE(0, 4), Run(8)})), false, 0x21, {0x81, 0x01, 0x08, 0x00}, 0, true, kNoError, false, {{1, Run(8)}},
       false},
      {"Lirak2 RequestCANFrame short answer", L2, kDcsRequestCANFrame, {{0, LE(0x181, 2)}, {1, LE(8, 2)}},
       Ok(Concat({LE(0, 4), Run(3)})), false, 0x21, {0x81, 0x01, 0x08, 0x00}, 0, false, kNoError, false,
       {{0, LE(0, 4)}, {1, Run(3)}}, false},
      {"Lirak2 SendCANFrame", L2, kDcsSendCANFrame, {{0, LE(0x201, 2)}, {1, LE(3, 2)}, {2, Run(3)}}, Ok(Zeros(4)),
       false, 0x20, Concat({{0x01, 0x02, 0x03, 0x00}, Run(3), Zeros(5)}), 0, true, kNoError, false, {}, false},
      {"Lirak2 SendCANFrame longer than its data is refused", L2, kDcsSendCANFrame,
       {{0, LE(0x201, 2)}, {1, LE(6, 2)}, {2, Run(3)}}, std::nullopt, false, std::nullopt, {}, 0, false,
       kErrorBadParameter, true, {}, false},
      {"Lirak2 SendLSSFrame", L2, kDcsSendLSSFrame, {{0, {0x4C, 0x01}}}, Ok(Zeros(4)), false, 0x30,
       Concat({{0x4C, 0x01}, Zeros(6)}), 0, true, kNoError, false, {}, false},
      {"Lirak2 ReadLSSFrame", L2, kDcsReadLSSFrame, {{0, LE(100, 2)}}, Ok(Concat({LE(0, 4), Run(8)})), false, 0x31,
       {100, 0}, 0, true, kNoError, false, {{1, Run(8)}}, false},
      {"Lirak2 NMT reset succeeds when the node goes away", L2, kDcsSendNMTService, {{0, LE(2, 2)}, {1, LE(0x81, 2)}},
       Failed(kTimeout), false, 0x0E, {0x02, 0x00, 0x81, 0x00}, 0, true, kNoError, false, {}, false},
      {"Lirak2 NMT reset that cannot be sent fails", L2, kDcsSendNMTService, {{0, LE(2, 2)}, {1, LE(0x82, 2)}},
       Failed(kErrorSerialV2Writing), false, 0x0E, {0x02, 0x00, 0x82, 0x00}, 0, false, kErrorSerialV2Writing, false, {},
       false},
      {"Lirak2 NMT start that times out fails without code", L2, kDcsSendNMTService, {{0, LE(2, 2)}, {1, LE(0x01, 2)}},
       Failed(kTimeout), false, 0x0E, {0x02, 0x00, 0x01, 0x00}, 0, false, kNoError, false, {}, false},

      {"Lirak2 SegmentRead last segment", L2, kDcsSegmentRead, {{1, {0x00}}}, Ok(Concat({LE(0, 4), {0x03}, {7, 8, 9}})),
       true, 0x14, {0x00, 0x00}, 1, true, kNoError, false, {{1, {0x03}}, {2, {7, 8, 9}}}, false},
      {"Lirak2 SegmentRead toggle mismatch", L2, kDcsSegmentRead, {{1, {0x40}}}, Ok(Concat({LE(0, 4), {0x81}, {7}})),
       true, 0x14, {0x40, 0x00}, 1, false, kDeviceToggleError, true, {{1, {0x81}}, {2, {7}}}, false},
      {"Lirak2 SegmentWrite more to come", L2, kDcsSegmentWrite, {{1, {0x82}}, {2, Run(2)}},
       Ok(Concat({LE(0, 4), {0x00, 0x00}})), true, 0x15, Concat({{0x82}, Run(2)}), 1, true, kNoError, false, {}, true},
      // ---- Lirak3
      {"Lirak3 ReadObject", L3, kDcsReadObject, {{0, LE(0x6041, 2)}, {1, {0}}}, Ok(Concat({LE(0, 4), LE(9, 4)})), false,
       0x10, {0x41, 0x60, 0x00, 0x00}, 0, true, kNoError, false, {{1, LE(9, 4)}}, false},
      {"Lirak3 InitiateSegmentedRead", L3, kDcsInitiateSegmentedRead, {{0, LE(0x1008, 2)}}, Ok(Zeros(4)), false, 0x12,
       {0x08, 0x10, 0x00, 0x00}, 1, true, kNoError, false, {{1, LE(0, 4)}, {2, LE(0, 4)}}, true},
      {"Lirak3 InitiateSegmentedWrite", L3, kDcsInitiateSegmentedWrite, {{0, LE(0x1F50, 2)}, {1, {1}}, {2, LE(200, 4)}},
       Ok(Zeros(4)), false, 0x13, Concat({{0x50, 0x1F, 0x01, 0x00}, LE(200, 4)}), 1, true, kNoError, false,
       {{1, LE(63, 4)}, {2, LE(0, 4)}}, true},
      {"Lirak3 SegmentWrite last of 6 bytes", L3, kDcsSegmentWrite,
       {{0, LE(1, 4)}, {1, LE(0, 4)}, {2, LE(6, 4)}, {3, Run(6)}}, Ok(Concat({LE(0, 4), {0x46, 0}})), true, 0x15,
       Concat({{0x46}, Run(6)}), 1, true, kNoError, false, {{1, LE(6, 4)}}, false},
      {"Lirak3 SegmentWrite of 70 bytes is refused", L3, kDcsSegmentWrite,
       {{0, LE(1, 4)}, {1, LE(0, 4)}, {2, LE(70, 4)}, {3, Run(70)}}, std::nullopt, true, std::nullopt, {}, 0, false,
       kErrorBadParameter, true, {{1, LE(0, 4)}}, false},
      {"Lirak3 SegmentRead asks for at most 63 bytes", L3, kDcsSegmentRead, {{0, LE(0, 4)}, {1, LE(64, 4)}},
       Ok(Concat({LE(0, 4), {0x82}, {1, 2}})), true, 0x14, {0x3F, 0x00}, 1, true, kNoError, false,
       {{1, LE(1, 4)}, {2, LE(2, 4)}, {3, {1, 2}}}, true},
      {"Lirak3 SegmentRead last segment", L3, kDcsSegmentRead, {{0, LE(1, 4)}, {1, LE(63, 4)}},
       Ok(Concat({LE(0, 4), {0x42}, {5, 6}})), true, 0x14, {0x7F, 0x00}, 1, true, kNoError, false,
       {{1, LE(0, 4)}, {2, LE(2, 4)}, {3, {5, 6}}}, false},
      {"Lirak3 SegmentRead toggle mismatch", L3, kDcsSegmentRead, {{0, LE(1, 4)}, {1, LE(10, 4)}},
       Ok(Concat({LE(0, 4), {0x01}, {1}})), true, 0x14, {0x4A, 0x00}, 1, false, kDeviceToggleError, true,
       {{1, LE(0, 4)}, {2, LE(1, 4)}}, false},

      // ---- Tovix2
      {"Tovix2 ReadObject ends its kept request", T2, kDcsReadObject,
       {{0, LE(1, 2)}, {1, {2}}, {2, LE(0x6041, 2)}, {3, {0}}}, Ok(Concat({LE(0, 4), LE(5, 4)})), false, 0x40,
       {0x01, 0x00, 0x02, 0x41, 0x60, 0x00}, 1, true, kNoError, false, {{1, LE(5, 4)}}, false},
      {"Tovix2 ReadObject of a segmented object keeps the transfer", T2, kDcsReadObject,
       {{0, LE(1, 2)}, {1, {2}}, {2, LE(0x1008, 2)}}, Ok(Concat({LE(kDeviceSegmentedTransferRequired, 4), Zeros(4)})),
       false, 0x40, {0x01, 0x00, 0x02, 0x08, 0x10, 0x00}, 1, false, kDeviceSegmentedTransferRequired, false,
       {{0, LE(kDeviceSegmentedTransferRequired, 4)}}, true},
      {"Tovix2 WriteObject", T2, kDcsWriteObject, {{0, LE(1, 2)}, {1, {2}}, {2, LE(0x6040, 2)}, {4, {0x0F, 0x00}}},
       Ok(Zeros(4)), false, 0x48, {0x01, 0x00, 0x02, 0x40, 0x60, 0x00, 0x0F, 0x00, 0x00, 0x00}, 0, true, kNoError,
       false, {}, false},
      {"Tovix2 InitiateSegmentedRead", T2, kDcsInitiateSegmentedRead, {{0, LE(1, 2)}, {1, {2}}, {2, LE(0x1008, 2)}},
       Ok(Concat({LE(0, 4), LE(40, 4)})), false, 0x41, {0x01, 0x00, 0x02, 0x08, 0x10, 0x00}, 1, true, kNoError, false,
       {{1, LE(40, 4)}}, true},
      {"Tovix2 SegmentRead", T2, kDcsSegmentRead, {{0, {0x01}}, {1, {0x00}}}, Ok(Concat({LE(0, 4), {2, 0x03}, {7, 8}})),
       true, 0x42, {0x01, 0x00}, 1, true, kNoError, false, {{1, {2}}, {2, {0x03}}, {3, {7, 8}}}, false},
      {"Tovix2 ReadCANFrame is not carried", T2, kDcsReadCANFrame, {{0, LE(1, 2)}}, std::nullopt, false, std::nullopt,
       {}, 0, false, kErrorFunctionNotSupported, false, {{0, LE(kErrorFunctionNotSupported, 4)}}, false},
      {"Tovix2 SendCANFrame", T2, kDcsSendCANFrame, {{0, LE(1, 2)}, {1, LE(0x201, 2)}, {2, LE(2, 2)}, {3, {9, 9}}},
       Ok(Zeros(4)), false, 0x50, Concat({{0x01, 0x00, 0x01, 0x02, 0x02, 0x00, 9, 9}, Zeros(6)}), 0, true, kNoError,
       false, {}, false},
      {"Tovix2 NMT reset succeeds when the node goes away", T2, kDcsSendNMTService,
       {{0, LE(1, 2)}, {1, {3}}, {2, {0x81}}}, Failed(kTimeout), false, 0x4B, {0x01, 0x00, 0x03, 0x81}, 0, true,
       kNoError, false, {}, false},
      {"Tovix2 WriteObject of 6 bytes is refused", T2, kDcsWriteObject, {{0, LE(1, 2)}, {4, Run(6)}}, std::nullopt,
       false, std::nullopt, {}, 0, false, kErrorBadParameter, true, {{0, LE(0, 4)}}, false},
      {"Tovix2 InitiateSegmentedWrite", T2, kDcsInitiateSegmentedWrite,
       {{0, LE(1, 2)}, {1, {2}}, {2, LE(0x1F50, 2)}, {3, {1}}, {4, LE(90, 4)}}, Ok(Zeros(4)), false, 0x49,
       Concat({{0x01, 0x00, 0x02, 0x50, 0x1F, 0x01}, LE(90, 4)}), 1, true, kNoError, false, {}, true},
      {"Tovix2 SegmentWrite last segment", T2, kDcsSegmentWrite, {{0, {3}}, {1, {0x02}}, {2, Run(3)}},
       Ok(Concat({LE(0, 4), {3, 0x00}})), true, 0x4A, Concat({{3, 0x02}, Run(3)}), 1, true, kNoError, false,
       {{1, {3}}, {2, {0x00}}}, false},
      {"Tovix2 RequestCANFrame", T2, kDcsRequestCANFrame, {{0, LE(2, 2)}, {1, LE(0x701, 2)}, {2, LE(1, 2)}},
       Ok(Concat({LE(0, 4), {0x05}})), false, 0x51, {0x02, 0x00, 0x01, 0x07, 0x01, 0x00}, 0, true, kNoError, false,
       {{1, {0x05}}}, false},
      {"Tovix2 SendLSSFrame", T2, kDcsSendLSSFrame, {{0, LE(2, 2)}, {1, {0x04, 0x01}}}, Ok(Zeros(4)), false, 0x54,
       Concat({{0x02, 0x00, 0x04, 0x01}, Zeros(6)}), 0, true, kNoError, false, {}, false},
      {"Tovix2 ReadLSSFrame", T2, kDcsReadLSSFrame, {{0, LE(2, 2)}, {1, LE(300, 2)}}, Ok(Concat({LE(0, 4), Run(8)})),
       false, 0x55, {0x02, 0x00, 0x2C, 0x01}, 0, true, kNoError, false, {{1, Run(8)}}, false},
      {"Tovix2 NMT stop that fails carries no code", T2, kDcsSendNMTService, {{0, LE(1, 2)}, {1, {3}}, {2, {0x02}}},
       Failed(kTimeout), false, 0x4B, {0x01, 0x00, 0x03, 0x02}, 0, false, kNoError, false, {}, false},
      {"Lirak2 SendCANFrame of 9 bytes is refused", L2, kDcsSendCANFrame,
       {{0, LE(0x201, 2)}, {1, LE(9, 2)}, {2, Run(9)}}, std::nullopt, false, std::nullopt, {}, 0, false,
       kErrorBadParameter, true, {}, false},
      {"Lirak2 InitiateSegmentedWrite", L2, kDcsInitiateSegmentedWrite,
       {{0, LE(0x1F50, 2)}, {1, {1}}, {2, {3}}, {3, LE(128, 4)}}, Ok(Zeros(4)), false, 0x13,
       Concat({{0x50, 0x1F, 0x01, 0x03}, LE(128, 4)}), 1, true, kNoError, false, {}, true},
      {"Brontal WriteObject of 5 bytes is refused", B, kDcsWriteObject, {{2, Run(5)}, {3, LE(5, 4)}}, std::nullopt,
       false, std::nullopt, {}, 0, false, kErrorBadParameter, true, {{0, LE(0, 4)}}, false},
      {"Tovix2 OpcsHistGetRange", T2, kDcsOpcsHistGetRange, {{0, LE(3, 2)}, {1, Run(6)}},
       Ok(Concat({LE(0, 4), LE(96, 4)})), false, 0x80, Concat({{3, 0}, Run(6)}), 0, true, kNoError, false,
       {{1, LE(96, 4)}}, false},
      {"Tovix2 OpcsHistGetRange with fewer ids than counted is refused", T2, kDcsOpcsHistGetRange,
       {{0, LE(3, 2)}, {1, Run(4)}}, std::nullopt, false, std::nullopt, {}, 0, false, kErrorBadParameter, true,
       {{1, LE(0, 4)}}, false},
      {"Tovix2 OpcsHistGetRange beyond one frame is refused", T2, kDcsOpcsHistGetRange,
       {{0, LE(300, 2)}, {1, Bytes(600, 1)}}, std::nullopt, false, std::nullopt, {}, 0, false, kErrorBadParameter, true,
       {}, false},
      {"Tovix2 OpcsHistGetRangeResult short of the size asked for", T2, kDcsOpcsHistGetRangeResult,
       {{0, LE(16, 4)}, {1, LE(6, 2)}, {2, {1}}}, Ok(Concat({LE(0, 4), Run(4)})), false, 0x81,
       Concat({LE(16, 4), {6, 0, 1}}), 0, false, kErrorSerialV2BadSizeReceived, true, {{1, Run(4)}}, false},
      {"Tovix2 OpcsHistGetRangeResult", T2, kDcsOpcsHistGetRangeResult, {{0, LE(0, 4)}, {1, LE(3, 2)}},
       Ok(Concat({LE(0, 4), Run(3)})), false, 0x81, Concat({LE(0, 4), {3, 0, 0}}), 0, true, kNoError, false,
       {{1, Run(3)}}, false},
  };
  // clang-format on
  return cases;
}

TEST(SerialV2Tables, RequestsAnswersAndReturns) {
  for (const Case& row : Cases()) {
    SCOPED_TRACE(row.what);
    auto gateway = CreateDeviceGateway(DeviceName(row.family), u"KORVEL SERIAL V2");
    ASSERT_NE(gateway, nullptr);
    auto command = MakeDeviceCommand(row.family, row.number);
    ASSERT_NE(command, nullptr);
    for (const auto& [index, bytes] : row.parameters) {
      ASSERT_TRUE(command->GetParameterInfo()->FindParameter(index) != nullptr) << "parameter " << index;
      command->SetParameterData(index, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    ScriptedStack stack;
    if (row.reply) {
      if (row.reply->ok) {
        stack.Answer(row.reply->data);
      } else {
        stack.Fail(row.reply->error);
      }
    }
    if (row.transferOpen) {
      ASSERT_TRUE(gateway->Lock());
    }

    const bool result = gateway->ExecuteCommand(command.get(), &stack, CGatewayDCStoPS::HandleArgument(0x20001), 7);

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(command->GetStatus(), row.result ? kStatusSuccessful : kStatusFailed);
    EXPECT_EQ(ErrorCode(*command), row.error);
    if (row.error != 0 && row.gatewayProducer) {
      EXPECT_EQ(ProducerClass(*command), gateway->GetErrorHandling()->GetProducer()->GetClassName());
      EXPECT_EQ(command->GetError()->GetProducer()->GetCommandName(), command->GetName());
    } else if (row.error != 0 && row.reply && row.reply->ok) {
      EXPECT_EQ(command->GetError()->GetProducer(), nullptr) << "a device's code carries no producer";
    }
    const auto requests = stack.Requests();
    if (row.opCode) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].opCode, *row.opCode);
      EXPECT_EQ(requests[0].data, row.request);
      EXPECT_EQ(requests[0].keepLock, row.keepLock);
      EXPECT_EQ(requests[0].handle, 0x20001u);
      EXPECT_EQ(requests[0].transaction, 7) << "the request is journalled with the device command";
    } else {
      EXPECT_TRUE(requests.empty());
    }
    for (const auto& [index, bytes] : row.returns) {
      EXPECT_EQ(ToBytes(GetReturnBytes(*command, index)), bytes) << "return " << index;
    }
    EXPECT_EQ(gateway->IsLocked(), row.lockedAfter);
    EXPECT_EQ(stack.Kept(), row.lockedAfter) << "the stack keeps its lock exactly while the transfer is open";
    // A step of a transfer that ends releases what the stack keeps with the abort command.
    const bool transferStep = (row.number >= kDcsInitiateSegmentedRead && row.number <= kDcsSegmentWrite) ||
                              (row.family == T2 && row.number == kDcsReadObject);
    EXPECT_EQ(stack.Aborts(), transferStep && !row.lockedAfter ? 1 : 0);
    ReleaseHeld(*gateway);
  }
}

}  // namespace
