#include "comm/device_gateways/GatewayVantraToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Vantra, number); }

// Node, index and sub-index from parameters 0, 1 and 2: the address every object request leads with.
std::vector<BYTE> ObjectAddress(const CCommandRoot& command) {
  std::vector<BYTE> data;
  AppendLittleEndian(data, ParameterNumber(command, 0), 1);
  AppendLittleEndian(data, ParameterNumber(command, 1), 2);
  AppendLittleEndian(data, ParameterNumber(command, 2), 1);
  return data;
}

}  // namespace

CGatewayVantraToKorvelSerialV2::CGatewayVantraToKorvelSerialV2() {
  CGatewayVantraToKorvelSerialV2::InitErrorHandling();
}

CGatewayVantraToKorvelSerialV2::~CGatewayVantraToKorvelSerialV2() = default;

CGateway* CGatewayVantraToKorvelSerialV2::Clone() {
  auto* copy = new CGatewayVantraToKorvelSerialV2;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayVantraToKorvelSerialV2::InitErrorHandling() { return SetProducer(u"GatewayVantraToKorvelSerialV2"); }

bool CGatewayVantraToKorvelSerialV2::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                                    std::int32_t transactionHandle) {
  CLayerManagerBase* manager = nullptr;
  if (!AcceptSerialV2Command(command, target, &manager)) return false;
  using Self = CGatewayVantraToKorvelSerialV2;
  static constexpr CommandHandler<Self, CLayerManagerBase*, std::uint32_t, std::int32_t> kHandlers[] = {
      {Id(kDcsReadObject), &Self::ReadObject},
      {Id(kDcsWriteObject), &Self::WriteObject},
      {Id(kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
      {Id(kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
  };
  return DispatchCommand<Self>(kHandlers, *this, command, manager, HandleFromArgument(argument), transactionHandle);
}

bool CGatewayVantraToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                                std::int32_t transaction) {
  // "objectLength" (parameter 3) is not sent: every object answer carries 4 bytes.
  Step step(0x60, 8, 8, 8);
  step.data = ObjectAddress(*command);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnOctets(c, 1, x.Octets(4, 4, true));
  });
}

bool CGatewayVantraToKorvelSerialV2::WriteObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  Step step(0x68, 4, 4, 4);
  step.data = ObjectAddress(*command);
  const std::uint32_t length = ParameterNumber(*command, 4);
  // One request carries 4 value bytes; a longer object goes in segments, never cut short.
  if (length > 4) step.refusal = kErrorBadParameter;
  AppendExpeditedValue(step.data, ParameterOctets(*command, 3), length);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayVantraToKorvelSerialV2::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                           std::uint32_t handle, std::int32_t transaction) {
  Step step(0x61, 8, 8, 8);
  step.data = ObjectAddress(*command);
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, x.Field(4, 4));
  });
}

bool CGatewayVantraToKorvelSerialV2::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  Step step(0x69, 4, 4, 4);
  step.data = ObjectAddress(*command);
  AppendLittleEndian(step.data, ParameterNumber(*command, 3), 4);
  return InitiateTransfer(command, manager, handle, transaction, step,
                          [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayVantraToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  // The layer above puts the control byte (toggle in bit 0) at position 1, whatever the definition
  // calls that position; the second byte is position 2 (0 when the command has none).
  return FlagSegmentRead(command, manager, handle, transaction, 0x62, static_cast<BYTE>(ParameterNumber(*command, 1)),
                         static_cast<BYTE>(ParameterNumber(*command, 2)));
}

bool CGatewayVantraToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  return FlagSegmentWrite(command, manager, handle, transaction, 0x6A);
}
