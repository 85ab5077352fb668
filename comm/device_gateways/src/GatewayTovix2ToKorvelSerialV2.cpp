#include "comm/device_gateways/GatewayTovix2ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix2, number); }

// Network, node, index and sub-index from parameters 0 to 3.
std::vector<BYTE> ObjectAddress(CommandReader& in) {
  std::vector<BYTE> data;
  AppendLittleEndian(data, in.Get<WORD>(0), 2);
  AppendLittleEndian(data, in.Get<BYTE>(1), 1);
  AppendLittleEndian(data, in.Get<WORD>(2), 2);
  AppendLittleEndian(data, in.Get<BYTE>(3), 1);
  return data;
}

}  // namespace

CGatewayTovix2ToKorvelSerialV2::CGatewayTovix2ToKorvelSerialV2() = default;

CGatewayTovix2ToKorvelSerialV2::~CGatewayTovix2ToKorvelSerialV2() = default;

std::span<const CGatewayTovix2ToKorvelSerialV2::Row> CGatewayTovix2ToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayTovix2ToKorvelSerialV2;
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
      {Id(kDcsOpcsHistGetRange), &Self::OpcsHistGetRange},
      {Id(kDcsOpcsHistGetRangeResult), &Self::OpcsHistGetRangeResult},
  });
  return kTable.Rows();
}

bool CGatewayTovix2ToKorvelSerialV2::SendNMTService(CCommandRoot* command, CLayerManagerBase* manager,
                                                    std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  std::vector<BYTE> data;
  AppendLittleEndian(data, in.Get<WORD>(0), 2);
  AppendLittleEndian(data, in.Get<BYTE>(1), 1);
  AppendLittleEndian(data, in.Get<BYTE>(2), 1);
  return NetworkManagementRequest(command, manager, handle, transaction, 0x4B, data, in.Get<BYTE>(2), in);
}

bool CGatewayTovix2ToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                                std::int32_t transaction) {
  // Sent with KeepLock: an object the device can only give in segments (0x0F00FFC2) leaves the
  // transfer open for the caller's abort.
  CommandReader in(*command);
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  Step step(0x40, 8, 8, 8);
  step.data = ObjectAddress(in);
  step.RequireParameters(in);
  Exchange exchange;
  const bool result = Run(step, 1, manager, handle, transaction, exchange);
  command->SetStatus(result, &exchange.error);
  SetReturnNumber(*command, 0, exchange.DeviceCode());
  SetReturnBytes(*command, 1, exchange.Octets(4, 4, true));
  lock.Keep();
  if (!exchange.answered || exchange.DeviceCode() != kDeviceSegmentedTransferRequired) {
    EndTransfer(lock, manager, handle, transaction);
  }
  return result;
}

bool CGatewayTovix2ToKorvelSerialV2::WriteObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x48, 4, 4, 4);
  step.data = ObjectAddress(in);
  const std::span<const BYTE> value = in.Bytes(4);
  // The value's own length says how much to write; more than one request carries is refused.
  if (value.size() > 4) step.refusal = kErrorBadParameter;
  AppendExpeditedValue(step.data, value, static_cast<std::uint32_t>(value.size()));
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                           std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x41, 8, 8, 8);
  step.data = ObjectAddress(in);
  step.RequireParameters(in);
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, x.Field(4, 4));
  });
}

bool CGatewayTovix2ToKorvelSerialV2::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x49, 4, 4, 4);
  step.data = ObjectAddress(in);
  AppendLittleEndian(step.data, in.Get<DWORD>(4), 4);
  step.RequireParameters(in);
  return InitiateTransfer(command, manager, handle, transaction, step,
                          [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const BYTE control = in.Get<BYTE>(0);
  const BYTE second = in.Get<BYTE>(1);
  return FlagSegmentRead(command, manager, handle, transaction, 0x42, control, second, in);
}

bool CGatewayTovix2ToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  return FlagSegmentWrite(command, manager, handle, transaction, 0x4A);
}

bool CGatewayTovix2ToKorvelSerialV2::SendCANFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const std::uint32_t length = in.Get<WORD>(2);
  const std::span<const BYTE> data = in.Bytes(3);
  Step step(0x50, 4, 0xFFFFFFFFu, 4);
  if (length > 8 || length > data.size()) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, in.Get<WORD>(0), 2);
  AppendLittleEndian(step.data, in.Get<WORD>(1), 2);
  AppendLittleEndian(step.data, length, 2);
  AppendOctets(step.data, step.refusal == 0 ? data : std::span<const BYTE>{}, length > 8 ? 8 : length);
  step.data.resize(14, 0);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::RequestCANFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                     std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const std::uint32_t length = in.Get<WORD>(2);
  Step step(0x51, 0, 0xFFFFFFFFu, 4 + length);
  if (length > 8) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, in.Get<WORD>(0), 2);
  AppendLittleEndian(step.data, in.Get<WORD>(1), 2);
  AppendLittleEndian(step.data, length, 2);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step, [length](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnBytes(c, 1, x.Octets(4, length, false));
  });
}

bool CGatewayTovix2ToKorvelSerialV2::ReadCANFrame(CCommandRoot* command, CLayerManagerBase*, std::uint32_t,
                                                  std::int32_t) {
  // The device has no request for it.
  if (!BeginCommand(command)) return false;
  CErrorInfo error;
  error.SetErrorCode(kErrorFunctionNotSupported);
  command->SetStatus(false, &error);
  SetReturnNumber(*command, 0, kErrorFunctionNotSupported);
  Unlock();
  return false;
}

bool CGatewayTovix2ToKorvelSerialV2::SendLSSFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x54, 4, 0xFFFFFFFFu, 4);
  AppendLittleEndian(step.data, in.Get<WORD>(0), 2);
  const std::span<const BYTE> data = in.Bytes(1);
  AppendOctets(step.data, data, std::min<std::size_t>(data.size(), 8));
  step.data.resize(10, 0);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::ReadLSSFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x55, 0, 0xFFFFFFFFu, 12);
  AppendLittleEndian(step.data, in.Get<WORD>(0), 2);
  AppendLittleEndian(step.data, in.Get<WORD>(1), 2);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnBytes(c, 1, x.Octets(4, 8, false));
  });
}

bool CGatewayTovix2ToKorvelSerialV2::OpcsHistGetRange(CCommandRoot* command, CLayerManagerBase* manager,
                                                      std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const std::uint32_t count = in.Get<WORD>(0);
  const std::span<const BYTE> ids = in.Bytes(1);
  Step step(0x80, 0, 0xFFFFFFFFu, 8);
  if (2 * count > ids.size()) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, count, 2);
  if (step.refusal == 0) AppendOctets(step.data, ids, 2 * count);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, x.Field(4, 4));
  });
}

bool CGatewayTovix2ToKorvelSerialV2::OpcsHistGetRangeResult(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const std::uint32_t size = in.Get<WORD>(1);
  Step step(0x81, 0, 0xFFFFFFFFu, 4);
  AppendLittleEndian(step.data, in.Get<DWORD>(0), 4);
  AppendLittleEndian(step.data, size, 2);
  AppendLittleEndian(step.data, in.Get<BYTE>(2), 1);
  // The answer is read into a buffer of the size asked for and the error code.
  step.preset = size + 4;
  step.RequireParameters(in);
  Exchange exchange;
  bool result = Run(step, 0, manager, handle, transaction, exchange);
  // Fewer history bytes than asked for: the bytes that came are returned, and the step fails.
  if (result && exchange.answer.size() < step.preset) {
    result = RaiseError(&exchange.error, kErrorSerialV2BadSizeReceived);
  }
  command->SetStatus(result, &exchange.error);
  SetReturnNumber(*command, 0, exchange.DeviceCode());
  SetReturnBytes(*command, 1, exchange.Octets(4, size, false));
  return result;
}
