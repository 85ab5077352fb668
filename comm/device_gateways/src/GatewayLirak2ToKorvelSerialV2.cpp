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

CGatewayLirak2ToKorvelSerialV2::CGatewayLirak2ToKorvelSerialV2() = default;

CGatewayLirak2ToKorvelSerialV2::~CGatewayLirak2ToKorvelSerialV2() = default;

std::span<const CGatewayLirak2ToKorvelSerialV2::Row> CGatewayLirak2ToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayLirak2ToKorvelSerialV2;
  using enum V2Transfer;
  using enum V2Value;
  using enum V2Answer;
  static constexpr auto kTable = DispatchTableOf<Row>({
      // Node identifier and command specifier.
      {Id(kDcsSendNMTService),
       V2RequestShape{.opCode = 0x0E, .transfer = NetworkManagement, .address = {{{0, 2}, {1, 2}}}}},
      {Id(kDcsReadObject), ObjectRead(0x10, kObject)},
      {Id(kDcsWriteObject), ObjectWrite(0x11, kObject, 3, 4)},
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x12, kObject, 4, Code)},
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x13, kObject, 3)},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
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

bool CGatewayLirak2ToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const BYTE control = in.Get<BYTE>(1);
  Step step(0x14, 5, 68, 5);
  step.data = {control, 0};
  step.RequireParameters(in);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [control](const Exchange& x) { return ((x.Field(4, 1) ^ control) & 0x40) == 0; },
      [](const Exchange& x) { return (x.Field(4, 1) & 0x80) == 0; },
      [](CCommandRoot& c, const Exchange& x) {
        // The count of the control byte is lowered to the data bytes that came.
        const auto answerControl = static_cast<BYTE>(x.Field(4, 1));
        const std::vector<BYTE> data = x.Octets(5, answerControl & 0x3F, false);
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, (answerControl & 0xC0) | static_cast<BYTE>(data.size()));
        SetReturnBytes(c, 2, data);
      });
}

bool CGatewayLirak2ToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const BYTE control = in.Get<BYTE>(1);
  const std::uint32_t count = control & 0x3F;
  const std::span<const BYTE> data = in.Bytes(2);
  Step step(0x15, 6, 6, 6);
  if (count > data.size()) step.refusal = kErrorBadParameter;
  step.data = {control};
  if (step.refusal == 0) AppendOctets(step.data, data, count);
  step.RequireParameters(in);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [control](const Exchange& x) { return ((x.Field(4, 1) ^ control) & 0x40) == 0; },
      [control](const Exchange&) { return (control & 0x80) == 0; },
      [](CCommandRoot& c, const Exchange& x) {
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.Field(4, 1));
      });
}
