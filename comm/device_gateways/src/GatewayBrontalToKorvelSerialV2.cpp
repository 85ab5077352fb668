#include "comm/device_gateways/GatewayBrontalToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Brontal, number); }

// 0 (no node), index and sub-index from parameters 0 and 1.
constexpr std::array<V2Field, 4> kObject{{{kV2ZeroField, 1}, {0, 2}, {1, 1}}};

}  // namespace

std::span<const CGatewayBrontalToKorvelSerialV2::Row> CGatewayBrontalToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayBrontalToKorvelSerialV2;
  using namespace v2_rows;
  static constexpr auto kTable = DispatchTableOf<Row>({
      // A read of the complete object at once (parameter 3) is a form the device lacks.
      {Id(kDcsReadObject), ObjectRead(0x60, kObject, 3)},
      {Id(kDcsWriteObject), ObjectWrite(0x68, kObject, 2, 3)},
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x61, kObject, 8, Length, {0}, 1, 3)},
      // The segment size the device takes (255 bytes) and 0.
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x69, kObject, 2, {255, 0}, 2)},
      // "toggle" makes the control byte: bit 0 the toggle, bit 1 (of the answer) the last segment. The
      // answer returns "more segments" (1 unless the segment is the last), the count and the data.
      {Id(kDcsSegmentRead), V2SegmentShape{.opCode = 0x62,
                                           .minSize = 5,
                                           .maxSize = 68,
                                           .fieldsSize = 6,
                                           .control = kV2FlagControl,
                                           .toggle = {0, 4},
                                           .returns = {ErrorCode, More, Count, Data}}},
      // "toggle", "moreSegments" (bit 1 of a write's control byte), "length" (at most 255) and "data";
      // the length written returns.
      {Id(kDcsSegmentWrite), V2SegmentShape{.opCode = 0x6A,
                                            .write = true,
                                            .control = {.toggle = 0x01, .more = 0x02},
                                            .toggle = {0, 4},
                                            .more = {1, 4},
                                            .length = {2, 4},
                                            .data = 3,
                                            .returns = {ErrorCode, SegmentLength}}},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
  });
  return kTable.Rows();
}
