#include "comm/device_gateways/GatewayTovix2ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix2, number); }

// Network, node, index and sub-index from parameters 0 to 3.
std::vector<BYTE> ObjectAddress(const CCommandRoot& command) {
  std::vector<BYTE> data;
  AppendLittleEndian(data, ParameterNumber(command, 0), 2);
  AppendLittleEndian(data, ParameterNumber(command, 1), 1);
  AppendLittleEndian(data, ParameterNumber(command, 2), 2);
  AppendLittleEndian(data, ParameterNumber(command, 3), 1);
  return data;
}

}  // namespace

CGatewayTovix2ToKorvelSerialV2::CGatewayTovix2ToKorvelSerialV2() {
  CGatewayTovix2ToKorvelSerialV2::InitErrorHandling();
}

CGatewayTovix2ToKorvelSerialV2::~CGatewayTovix2ToKorvelSerialV2() = default;

CGateway* CGatewayTovix2ToKorvelSerialV2::Clone() {
  auto* copy = new CGatewayTovix2ToKorvelSerialV2;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayTovix2ToKorvelSerialV2::InitErrorHandling() { return SetProducer(u"GatewayTovix2ToKorvelSerialV2"); }

bool CGatewayTovix2ToKorvelSerialV2::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                                    std::int32_t transactionHandle) {
  CLayerManagerBase* manager = nullptr;
  if (!AcceptSerialV2Command(command, target, &manager)) return false;
  using Self = CGatewayTovix2ToKorvelSerialV2;
  static constexpr CommandHandler<Self, CLayerManagerBase*, std::uint32_t, std::int32_t> kHandlers[] = {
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
  };
  return DispatchCommand<Self>(kHandlers, *this, command, manager, HandleFromArgument(argument), transactionHandle);
}

bool CGatewayTovix2ToKorvelSerialV2::SendNMTService(CCommandRoot* command, CLayerManagerBase* manager,
                                                    std::uint32_t handle, std::int32_t transaction) {
  std::vector<BYTE> data;
  AppendLittleEndian(data, ParameterNumber(*command, 0), 2);
  AppendLittleEndian(data, ParameterNumber(*command, 1), 1);
  AppendLittleEndian(data, ParameterNumber(*command, 2), 1);
  return NetworkManagementRequest(command, manager, handle, transaction, 0x4B, data,
                                  ParameterNumber(*command, 2) & 0xFF);
}

bool CGatewayTovix2ToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                                std::int32_t transaction) {
  // Sent with KeepLock: an object the device can only give in segments (0x0F00FFC2) leaves the
  // transfer open for the caller's abort.
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  Step step(0x40, 8, 8, 8);
  step.data = ObjectAddress(*command);
  Exchange exchange;
  const bool result = Run(step, 1, manager, handle, transaction, exchange);
  command->SetStatus(result, &exchange.error);
  SetReturnNumber(*command, 0, exchange.DeviceCode());
  SetReturnOctets(*command, 1, exchange.Octets(4, 4, true));
  lock.Keep();
  if (!exchange.answered || exchange.DeviceCode() != kDeviceSegmentedTransferRequired) {
    EndTransfer(lock, manager, handle, transaction);
  }
  return result;
}

bool CGatewayTovix2ToKorvelSerialV2::WriteObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  Step step(0x48, 4, 4, 4);
  step.data = ObjectAddress(*command);
  const std::vector<BYTE> value = ParameterOctets(*command, 4);
  // The value's own length says how much to write; more than one request carries is refused.
  if (value.size() > 4) step.refusal = kErrorBadParameter;
  AppendExpeditedValue(step.data, value, static_cast<std::uint32_t>(value.size()));
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                           std::uint32_t handle, std::int32_t transaction) {
  Step step(0x41, 8, 8, 8);
  step.data = ObjectAddress(*command);
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, x.Field(4, 4));
  });
}

bool CGatewayTovix2ToKorvelSerialV2::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  Step step(0x49, 4, 4, 4);
  step.data = ObjectAddress(*command);
  AppendLittleEndian(step.data, ParameterNumber(*command, 4), 4);
  return InitiateTransfer(command, manager, handle, transaction, step,
                          [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  return FlagSegmentRead(command, manager, handle, transaction, 0x42, static_cast<BYTE>(ParameterNumber(*command, 0)),
                         static_cast<BYTE>(ParameterNumber(*command, 1)));
}

bool CGatewayTovix2ToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  return FlagSegmentWrite(command, manager, handle, transaction, 0x4A);
}

bool CGatewayTovix2ToKorvelSerialV2::SendCANFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  const std::uint32_t length = ParameterNumber(*command, 2) & 0xFFFF;
  const std::vector<BYTE> data = ParameterOctets(*command, 3);
  Step step(0x50, 4, 0xFFFFFFFFu, 4);
  if (length > 8 || length > data.size()) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, ParameterNumber(*command, 0), 2);
  AppendLittleEndian(step.data, ParameterNumber(*command, 1), 2);
  AppendLittleEndian(step.data, length, 2);
  AppendOctets(step.data, step.refusal == 0 ? data : std::vector<BYTE>{}, length > 8 ? 8 : length);
  step.data.resize(14, 0);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::RequestCANFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                     std::uint32_t handle, std::int32_t transaction) {
  const std::uint32_t length = ParameterNumber(*command, 2) & 0xFFFF;
  Step step(0x51, 0, 0xFFFFFFFFu, 4 + length);
  if (length > 8) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, ParameterNumber(*command, 0), 2);
  AppendLittleEndian(step.data, ParameterNumber(*command, 1), 2);
  AppendLittleEndian(step.data, length, 2);
  return PlainRequest(command, manager, handle, transaction, step, [length](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnOctets(c, 1, x.Octets(4, length, false));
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
  Step step(0x54, 4, 0xFFFFFFFFu, 4);
  AppendLittleEndian(step.data, ParameterNumber(*command, 0), 2);
  const std::vector<BYTE> data = ParameterOctets(*command, 1);
  AppendOctets(step.data, data, std::min<std::size_t>(data.size(), 8));
  step.data.resize(10, 0);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayTovix2ToKorvelSerialV2::ReadLSSFrame(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  Step step(0x55, 0, 0xFFFFFFFFu, 12);
  AppendLittleEndian(step.data, ParameterNumber(*command, 0), 2);
  AppendLittleEndian(step.data, ParameterNumber(*command, 1), 2);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnOctets(c, 1, x.Octets(4, 8, false));
  });
}

bool CGatewayTovix2ToKorvelSerialV2::OpcsHistGetRange(CCommandRoot* command, CLayerManagerBase* manager,
                                                      std::uint32_t handle, std::int32_t transaction) {
  const std::uint32_t count = ParameterNumber(*command, 0) & 0xFFFF;
  const std::vector<BYTE> ids = ParameterOctets(*command, 1);
  Step step(0x80, 0, 0xFFFFFFFFu, 8);
  if (2 * count > ids.size()) step.refusal = kErrorBadParameter;
  AppendLittleEndian(step.data, count, 2);
  if (step.refusal == 0) AppendOctets(step.data, ids, 2 * count);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, x.Field(4, 4));
  });
}

bool CGatewayTovix2ToKorvelSerialV2::OpcsHistGetRangeResult(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const std::uint32_t size = ParameterNumber(*command, 1) & 0xFFFF;
  Step step(0x81, 0, 0xFFFFFFFFu, 4);
  AppendLittleEndian(step.data, ParameterNumber(*command, 0), 4);
  AppendLittleEndian(step.data, size, 2);
  AppendLittleEndian(step.data, ParameterNumber(*command, 2), 1);
  // The answer is read into a buffer of the size asked for and the error code.
  step.preset = size + 4;
  Exchange exchange;
  bool result = Run(step, 0, manager, handle, transaction, exchange);
  // Fewer history bytes than asked for: the bytes that came are returned, and the step fails.
  if (result && exchange.answer.size() < step.preset) {
    result = RaiseError(&exchange.error, kErrorSerialV2BadSizeReceived);
  }
  command->SetStatus(result, &exchange.error);
  SetReturnNumber(*command, 0, exchange.DeviceCode());
  SetReturnOctets(*command, 1, exchange.Octets(4, size, false));
  return result;
}
