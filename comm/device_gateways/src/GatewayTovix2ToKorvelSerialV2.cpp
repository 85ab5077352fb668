#include "comm/device_gateways/GatewayTovix2ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix2, number); }

// Network, node, index and sub-index from parameters 0 to 3.
constexpr std::array<V2Field, 4> kObject{{{0, 2}, {1, 1}, {2, 2}, {3, 1}}};

}  // namespace

std::span<const CGatewayTovix2ToKorvelSerialV2::Row> CGatewayTovix2ToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayTovix2ToKorvelSerialV2;
  using namespace v2_rows;
  static constexpr auto kTable = DispatchTableOf<Row>({
      // Network, node identifier and command specifier.
      {Id(kDcsSendNMTService),
       V2RequestShape{.opCode = 0x4B, .transfer = NetworkManagement, .address = {{{0, 2}, {1, 1}, {2, 1}}}}},
      {Id(kDcsReadObject), &Self::ReadObject},
      // The value's own length says how much to write.
      {Id(kDcsWriteObject), ObjectWrite(0x48, kObject, 4)},
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x41, kObject, 8, Length)},
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x49, kObject, 4)},
      {Id(kDcsSegmentRead), FlagSegmentRead(0x42, 0, 1, false)},
      {Id(kDcsSegmentWrite), FlagSegmentWrite(0x4A)},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      // Network, COB id, length and 8 data bytes.
      {Id(kDcsSendCANFrame), V2RequestShape{.opCode = 0x50,
                                            .minSize = 4,
                                            .fieldsSize = 4,
                                            .address = {{{0, 2}, {1, 2}}},
                                            .value = CanFrame,
                                            .valueParameter = 3,
                                            .lengthParameter = 2}},
      {Id(kDcsRequestCANFrame), V2RequestShape{.opCode = 0x51,
                                               .fieldsSize = 4,
                                               .address = {{{0, 2}, {1, 2}}},
                                               .value = CanLength,
                                               .lengthParameter = 2,
                                               .answer = Frame}},
      {Id(kDcsReadCANFrame), &Self::ReadCANFrame},
      {Id(kDcsSendLSSFrame), V2RequestShape{.opCode = 0x54,
                                            .minSize = 4,
                                            .fieldsSize = 4,
                                            .address = {{{0, 2}}},
                                            .value = LssFrame,
                                            .valueParameter = 1}},
      // Network and time-out, then 8 frame bytes in the answer.
      {Id(kDcsReadLSSFrame),
       V2RequestShape{.opCode = 0x55, .fieldsSize = 12, .address = {{{0, 2}, {1, 2}}}, .answer = Frame}},
      {Id(kDcsOpcsHistGetRange), &Self::OpcsHistGetRange},
      {Id(kDcsOpcsHistGetRangeResult), &Self::OpcsHistGetRangeResult},
  });
  return kTable.Rows();
}

bool CGatewayTovix2ToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                                std::int32_t transaction) {
  // Sent with KeepLock: an object the device can only give in segments (0x0F00FFC2) leaves the
  // transfer open for the caller's abort.
  CommandReader in(*command);
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  Step step(0x40, 8, 8, 8);
  AppendV2Fields(step.data, kObject, in);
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
