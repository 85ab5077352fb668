#include "comm/device_gateways/GatewayBrontalToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Brontal, number); }

// 0 (no node), index and sub-index from parameters 0 and 1.
std::vector<BYTE> ObjectAddress(const CCommandRoot& command) {
  std::vector<BYTE> data{0};
  AppendLittleEndian(data, ParameterNumber(command, 0), 2);
  AppendLittleEndian(data, ParameterNumber(command, 1), 1);
  return data;
}

}  // namespace

CGatewayBrontalToKorvelSerialV2::CGatewayBrontalToKorvelSerialV2() {
  CGatewayBrontalToKorvelSerialV2::InitErrorHandling();
}

CGatewayBrontalToKorvelSerialV2::~CGatewayBrontalToKorvelSerialV2() = default;

CGateway* CGatewayBrontalToKorvelSerialV2::Clone() {
  auto* copy = new CGatewayBrontalToKorvelSerialV2;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayBrontalToKorvelSerialV2::InitErrorHandling() { return SetProducer(u"GatewayBrontalToKorvelSerialV2"); }

bool CGatewayBrontalToKorvelSerialV2::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                                     std::int32_t transactionHandle) {
  CLayerManagerBase* manager = nullptr;
  if (!AcceptSerialV2Command(command, target, &manager)) return false;
  using Self = CGatewayBrontalToKorvelSerialV2;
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

bool CGatewayBrontalToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  Step step(0x60, 8, 8, 8);
  step.data = ObjectAddress(*command);
  if ((ParameterNumber(*command, 3) & 0xFF) != 0) step.refusal = kErrorFunctionNotSupported;
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnOctets(c, 1, x.Octets(4, 4, true));
  });
}

bool CGatewayBrontalToKorvelSerialV2::WriteObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  Step step(0x68, 4, 4, 4);
  step.data = ObjectAddress(*command);
  const std::uint32_t size = ParameterNumber(*command, 3);
  if (size > 4) step.refusal = kErrorBadParameter;
  AppendExpeditedValue(step.data, ParameterOctets(*command, 2), size);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayBrontalToKorvelSerialV2::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  Step step(0x61, 8, 8, 8);
  step.data = ObjectAddress(*command);
  if ((ParameterNumber(*command, 3) & 0xFF) != 0) step.refusal = kErrorFunctionNotSupported;
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, x.Field(4, 4));
    SetReturnNumber(c, 2, 0);
  });
}

bool CGatewayBrontalToKorvelSerialV2::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                             std::uint32_t handle, std::int32_t transaction) {
  Step step(0x69, 4, 4, 4);
  step.data = ObjectAddress(*command);
  AppendLittleEndian(step.data, ParameterNumber(*command, 2), 4);
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, 255);
    SetReturnNumber(c, 2, 0);
  });
}

bool CGatewayBrontalToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  const auto toggle = static_cast<BYTE>(ParameterNumber(*command, 0) & 0x01);
  Step step(0x62, 5, 68, 6);
  step.data = {toggle, 0};
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(5, 1) & 0x01) == toggle; },
      [](const Exchange& x) { return (x.Field(5, 1) & 0x02) != 0; },
      [](CCommandRoot& c, const Exchange& x) {
        const std::vector<BYTE> data = x.Octets(6, x.Field(4, 1), false);
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.answer.size() >= 6 && (x.Field(5, 1) & 0x02) == 0 ? 1 : 0);
        SetReturnNumber(c, 2, static_cast<std::uint32_t>(data.size()));
        SetReturnOctets(c, 3, data);
      });
}

bool CGatewayBrontalToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                   std::uint32_t handle, std::int32_t transaction) {
  const auto toggle = static_cast<BYTE>(ParameterNumber(*command, 0) & 0x01);
  const bool more = (ParameterNumber(*command, 1) & 0x01) != 0;
  const std::uint32_t count = std::min<std::uint32_t>(ParameterNumber(*command, 2), 255);
  const std::vector<BYTE> data = ParameterOctets(*command, 3);
  Step step(0x6A, 6, 6, 6);
  if (count > data.size()) step.refusal = kErrorBadParameter;
  step.data = {static_cast<BYTE>(count), static_cast<BYTE>(toggle | (more ? 0x02 : 0x00))};
  if (step.refusal == 0) AppendOctets(step.data, data, count);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(5, 1) & 0x01) == toggle; },
      [more](const Exchange&) { return !more; },
      [](CCommandRoot& c, const Exchange& x) {
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.Field(4, 1));
      });
}
