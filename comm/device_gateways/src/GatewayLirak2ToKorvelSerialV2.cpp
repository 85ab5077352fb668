#include "comm/device_gateways/GatewayLirak2ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Lirak2, number); }

// Index, sub-index and node from parameters 0, 1 and 2.
std::vector<BYTE> ObjectAddress(CommandReader& in) {
  std::vector<BYTE> data;
  AppendLittleEndian(data, in.Get<WORD>(0), 2);
  AppendLittleEndian(data, in.Get<BYTE>(1), 1);
  AppendLittleEndian(data, in.Get<BYTE>(2), 1);
  return data;
}

}  // namespace

CGatewayLirak2ToKorvelSerialV2::CGatewayLirak2ToKorvelSerialV2() = default;

CGatewayLirak2ToKorvelSerialV2::~CGatewayLirak2ToKorvelSerialV2() = default;

std::span<const CGatewayLirak2ToKorvelSerialV2::Row> CGatewayLirak2ToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayLirak2ToKorvelSerialV2;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {Id(kDcsSendNMTService), &Self::SendNMTService},
      {Id(kDcsReadObject), &Self::ReadObject},
      {Id(kDcsWriteObject), &Self::WriteObject},
      {Id(kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
      {Id(kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      {Id(kDcsSendCANFrame), &Self::SendCANFrame},
      {Id(kDcsRequestCANFrame), &Self::RequestCANFrame},
      {Id(kDcsReadCANFrame), &Self::ReadCANFrame},
      {Id(kDcsSendLSSFrame), &Self::SendLSSFrame},
      {Id(kDcsReadLSSFrame), &Self::ReadLSSFrame},
  });
  return kTable.Rows();
}

bool CGatewayLirak2ToKorvelSerialV2::SendNMTService(CCommandRoot* command, CLayerManagerBase* manager,
                                                    std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  std::vector<BYTE> data;
  AppendLittleEndian(data, in.Get<WORD>(0), 2);
  AppendLittleEndian(data, in.Get<WORD>(1), 2);
  return NetworkManagementRequest(command, manager, handle, transaction, 0x0E, data, in.Get<WORD>(1), in);
}

bool CGatewayLirak2ToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                                std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x10, 8, 8, 8);
  step.data = ObjectAddress(in);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnBytes(c, 1, x.Octets(4, 4, true));
  });
}

bool CGatewayLirak2ToKorvelSerialV2::WriteObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x11, 4, 4, 4);
  step.data = ObjectAddress(in);
  const DWORD length = in.Get<DWORD>(4);
  if (length > 4) step.refusal = kErrorBadParameter;
  AppendExpeditedValue(step.data, in.Bytes(3), length);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayLirak2ToKorvelSerialV2::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                           std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x12, 4, 4, 4);
  step.data = ObjectAddress(in);
  step.RequireParameters(in);
  return InitiateTransfer(command, manager, handle, transaction, step,
                          [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayLirak2ToKorvelSerialV2::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x13, 4, 4, 4);
  step.data = ObjectAddress(in);
  AppendLittleEndian(step.data, in.Get<DWORD>(3), 4);
  step.RequireParameters(in);
  return InitiateTransfer(command, manager, handle, transaction, step,
                          [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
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

bool CGatewayLirak2ToKorvelSerialV2::SendCANFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const std::uint32_t length = in.Get<WORD>(1);
  const std::span<const BYTE> data = in.Bytes(2);
  Step step(0x20, 4, 0xFFFFFFFFu, 4);
  if (length > 8 || length > data.size()) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, in.Get<WORD>(0), 2);
  AppendLittleEndian(step.data, length, 2);
  AppendOctets(step.data, step.refusal == 0 ? data : std::span<const BYTE>{}, length > 8 ? 8 : length);
  step.data.resize(12, 0);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayLirak2ToKorvelSerialV2::RequestCANFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                     std::uint32_t handle, std::int32_t transaction) {
  return CanFrameRequest(command, manager, handle, transaction);
}

bool CGatewayLirak2ToKorvelSerialV2::ReadCANFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  // The same request as "RequestCANFrame"; the device has no wait of its own ("timeout" is not sent).
  return CanFrameRequest(command, manager, handle, transaction);
}

bool CGatewayLirak2ToKorvelSerialV2::SendLSSFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x30, 4, 0xFFFFFFFFu, 4);
  const std::span<const BYTE> data = in.Bytes(0);
  AppendOctets(step.data, data, std::min<std::size_t>(data.size(), 8));
  step.data.resize(8, 0);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayLirak2ToKorvelSerialV2::ReadLSSFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x31, 0, 0xFFFFFFFFu, 12);
  AppendLittleEndian(step.data, in.Get<WORD>(0), 2);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnBytes(c, 1, x.Octets(4, 8, false));
  });
}

bool CGatewayLirak2ToKorvelSerialV2::CanFrameRequest(CCommandRoot* command, CLayerManagerBase* manager,
                                                     std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const std::uint32_t length = in.Get<WORD>(1);
  Step step(0x21, 0, 0xFFFFFFFFu, 4 + length);
  if (length > 8) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, in.Get<WORD>(0), 2);
  AppendLittleEndian(step.data, length, 2);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step, [length](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnBytes(c, 1, x.Octets(4, length, false));
  });
}
