#include "comm/device_gateways/GatewayLirak2ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Lirak2, number); }

// Index, sub-index and node from parameters 0, 1 and 2.
constexpr std::array<V2Field, 4> kObject{{{0, 2}, {1, 1}, {2, 1}}};

// COB id and length; the answer carries that many frame bytes.
constexpr V2RequestShape kCanFrameRequest{.opCode = 0x21,
                                          .fieldsSize = 4,
                                          .address = {{{0, 2}}},
                                          .value = V2Value::CanLength,
                                          .lengthParameter = 1,
                                          .answer = V2Answer::Frame};

}  // namespace

std::span<const CGatewayLirak2ToKorvelSerialV2::Row> CGatewayLirak2ToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayLirak2ToKorvelSerialV2;
  using namespace v2_rows;
  static constexpr auto kTable = DispatchTableOf<Row>({
      // Node identifier and command specifier.
      {Id(kDcsSendNMTService),
       V2RequestShape{.opCode = 0x0E, .transfer = NetworkManagement, .address = {{{0, 2}, {1, 2}}}}},
      {Id(kDcsReadObject), ObjectRead(0x10, kObject)},
      {Id(kDcsWriteObject), ObjectWrite(0x11, kObject, 3, 4)},
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x12, kObject, 4, Code)},
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x13, kObject, 3)},
      // The control byte as given (position 1); the answer's control byte returns with the count of the
      // data bytes that came.
      {Id(kDcsSegmentRead), V2SegmentShape{.opCode = 0x14,
                                           .minSize = 5,
                                           .maxSize = 68,
                                           .fieldsSize = 5,
                                           .control = kV2LirakControl,
                                           .controlByte = {1, 1},
                                           .returns = {ErrorCode, ControlWithCount, Data}}},
      // The control byte (position 1) carries the length of the data (position 2).
      {Id(kDcsSegmentWrite), V2SegmentShape{.opCode = 0x15,
                                            .write = true,
                                            .control = kV2LirakControl,
                                            .controlByte = {1, 1},
                                            .data = 2,
                                            .returns = {ErrorCode, SegmentControl}}},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      // COB id, length and 8 data bytes.
      {Id(kDcsSendCANFrame), V2RequestShape{.opCode = 0x20,
                                            .minSize = 4,
                                            .fieldsSize = 4,
                                            .address = {{{0, 2}}},
                                            .value = CanFrame,
                                            .valueParameter = 2,
                                            .lengthParameter = 1}},
      {Id(kDcsRequestCANFrame), kCanFrameRequest},
      // The same request; the device has no wait of its own ("timeout" is not sent).
      {Id(kDcsReadCANFrame), kCanFrameRequest},
      {Id(kDcsSendLSSFrame),
       V2RequestShape{.opCode = 0x30, .minSize = 4, .fieldsSize = 4, .value = LssFrame, .valueParameter = 0}},
      // The time-out, then 8 frame bytes in the answer.
      {Id(kDcsReadLSSFrame), V2RequestShape{.opCode = 0x31, .fieldsSize = 12, .address = {{{0, 2}}}, .answer = Frame}},
  });
  return kTable.Rows();
}
