#include "comm/device_gateways/GatewayLirak3ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Lirak3, number); }

// Index and sub-index from parameters 0 and 1, then 0 (no node).
constexpr std::array<V2Field, 4> kObject{{{0, 2}, {1, 1}, {kV2ZeroField, 1}}};

// The most data bytes of a Lirak segment (six bits of the control byte).
constexpr std::uint32_t kSegmentMax = 63;

}  // namespace

std::span<const CGatewayLirak3ToKorvelSerialV2::Row> CGatewayLirak3ToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayLirak3ToKorvelSerialV2;
  using namespace v2_rows;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {Id(kDcsReadObject), ObjectRead(0x10, kObject)},
      {Id(kDcsWriteObject), ObjectWrite(0x11, kObject, 2, 3)},
      // The device does not announce the object's length: 0 and 0.
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x12, kObject, 4, Code, {0, 0}, 2)},
      // The segment size of the Lirak layout (63 bytes) and 0.
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x13, kObject, 2, {kSegmentMax, 0}, 2)},
      // "toggle" and the size asked for make the control byte; more than a segment holds is asked for as
      // a full segment (six bits of 64 would ask for none).
      {Id(kDcsSegmentRead), V2SegmentShape{.opCode = 0x14,
                                           .minSize = 5,
                                           .maxSize = 68,
                                           .fieldsSize = 5,
                                           .control = kV2LirakControl,
                                           .toggle = {0, 4},
                                           .length = {1, 4},
                                           .returns = {ErrorCode, More, Count, Data}}},
      // "toggle", "moreSegments" and "dataSize" make the control byte; a size above 63 is refused.
      {Id(kDcsSegmentWrite), V2SegmentShape{.opCode = 0x15,
                                            .write = true,
                                            .control = kV2LirakControl,
                                            .toggle = {0, 4},
                                            .more = {1, 4},
                                            .length = {2, 4},
                                            .refuseLonger = true,
                                            .data = 3,
                                            .returns = {ErrorCode, SegmentLength}}},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
  });
  return kTable.Rows();
}
