#include "comm/device_gateways/GatewayVantraToKorvelSerialV2.h"

#include "comm/devices/DeviceCommands.h"
#include "comm/framework/CommandCatalogue.h"
#include "comm/framework/CommandRoot.h"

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

bool CGatewayVantraToKorvelSerialV2::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerDevice), u"GatewayVantraToKorvelSerialV2");
  return true;
}

bool CGatewayVantraToKorvelSerialV2::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                                    std::int32_t transactionHandle) {
  CLayerManagerBase* manager = nullptr;
  if (!AcceptCommand(command, target, &manager)) return false;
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
  // calls that position.
  const auto control = static_cast<BYTE>(ParameterNumber(*command, 1));
  Step step(0x62, 6, 262, 6);
  step.data = {control, static_cast<BYTE>(ParameterNumber(*command, 2))};
  return SegmentStep(
      command, manager, handle, transaction, step,
      [control](const Exchange& x) { return ((x.Field(5, 1) ^ control) & 0x01) == 0; },
      [](const Exchange& x) { return (x.Field(5, 1) & 0x02) != 0; },
      [](CCommandRoot& c, const Exchange& x) {
        // A segment that carries fewer bytes than its count announces is cut to the bytes received.
        const std::vector<BYTE> data = x.Octets(6, x.Field(4, 1), false);
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, static_cast<std::uint32_t>(data.size()));
        SetReturnNumber(c, 2, x.Field(5, 1));
        SetReturnOctets(c, 3, data);
      });
}

bool CGatewayVantraToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  const std::uint32_t length = ParameterNumber(*command, 0) & 0xFF;
  const auto control = static_cast<BYTE>(ParameterNumber(*command, 1));
  const std::vector<BYTE> data = ParameterOctets(*command, 2);
  Step step(0x6A, 6, 6, 6);
  if (length > data.size()) step.refusal = kErrorBadParameter;
  step.data = {static_cast<BYTE>(length), control};
  if (step.refusal == 0) AppendOctets(step.data, data, length);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [control](const Exchange& x) { return ((x.Field(5, 1) ^ control) & 0x01) == 0; },
      [control](const Exchange&) { return (control & 0x02) != 0; },
      [](CCommandRoot& c, const Exchange& x) {
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.Field(4, 1));
        SetReturnNumber(c, 2, x.Field(5, 1));
      });
}
