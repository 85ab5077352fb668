#include "comm/device_gateways/GatewayLirak3ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Lirak3, number); }

// Index and sub-index from parameters 0 and 1, then 0 (no node).
std::vector<BYTE> ObjectAddress(const CCommandRoot& command) {
  std::vector<BYTE> data;
  AppendLittleEndian(data, ParameterNumber(command, 0), 2);
  AppendLittleEndian(data, ParameterNumber(command, 1), 1);
  data.push_back(0);
  return data;
}

// The most data bytes of a Lirak segment (six bits of the control byte).
constexpr std::uint32_t kSegmentMax = 63;

}  // namespace

CGatewayLirak3ToKorvelSerialV2::CGatewayLirak3ToKorvelSerialV2() {
  CGatewayLirak3ToKorvelSerialV2::InitErrorHandling();
}

CGatewayLirak3ToKorvelSerialV2::~CGatewayLirak3ToKorvelSerialV2() = default;

CGateway* CGatewayLirak3ToKorvelSerialV2::Clone() {
  auto* copy = new CGatewayLirak3ToKorvelSerialV2;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayLirak3ToKorvelSerialV2::InitErrorHandling() { return SetProducer(u"GatewayLirak3ToKorvelSerialV2"); }

bool CGatewayLirak3ToKorvelSerialV2::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                                    std::int32_t transactionHandle) {
  CLayerManagerBase* manager = nullptr;
  if (!AcceptSerialV2Command(command, target, &manager)) return false;
  using Self = CGatewayLirak3ToKorvelSerialV2;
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

bool CGatewayLirak3ToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                                std::int32_t transaction) {
  Step step(0x10, 8, 8, 8);
  step.data = ObjectAddress(*command);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnOctets(c, 1, x.Octets(4, 4, true));
  });
}

bool CGatewayLirak3ToKorvelSerialV2::WriteObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  Step step(0x11, 4, 4, 4);
  step.data = ObjectAddress(*command);
  const std::uint32_t size = ParameterNumber(*command, 3);
  if (size > 4) step.refusal = kErrorBadParameter;
  AppendExpeditedValue(step.data, ParameterOctets(*command, 2), size);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayLirak3ToKorvelSerialV2::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                           std::uint32_t handle, std::int32_t transaction) {
  Step step(0x12, 4, 4, 4);
  step.data = ObjectAddress(*command);
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, 0);
    SetReturnNumber(c, 2, 0);
  });
}

bool CGatewayLirak3ToKorvelSerialV2::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  Step step(0x13, 4, 4, 4);
  step.data = ObjectAddress(*command);
  AppendLittleEndian(step.data, ParameterNumber(*command, 2), 4);
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, kSegmentMax);
    SetReturnNumber(c, 2, 0);
  });
}

bool CGatewayLirak3ToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  const BYTE toggle = (ParameterNumber(*command, 0) & 0x01) != 0 ? 0x40 : 0x00;
  // More than a segment holds is asked for as a full segment: six bits of 64 would ask for none.
  const std::uint32_t size = std::min(ParameterNumber(*command, 1), kSegmentMax);
  Step step(0x14, 5, 68, 5);
  step.data = {static_cast<BYTE>(toggle | size), 0};
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(4, 1) & 0x40) == toggle; },
      [](const Exchange& x) { return (x.Field(4, 1) & 0x80) == 0; },
      [](CCommandRoot& c, const Exchange& x) {
        const std::vector<BYTE> data = x.Octets(5, x.Field(4, 1) & 0x3F, false);
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, (x.Field(4, 1) & 0x80) != 0 ? 1 : 0);
        SetReturnNumber(c, 2, static_cast<std::uint32_t>(data.size()));
        SetReturnOctets(c, 3, data);
      });
}

bool CGatewayLirak3ToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  const BYTE toggle = (ParameterNumber(*command, 0) & 0x01) != 0 ? 0x40 : 0x00;
  const bool more = (ParameterNumber(*command, 1) & 0x01) != 0;
  const std::uint32_t size = ParameterNumber(*command, 2);
  const std::vector<BYTE> data = ParameterOctets(*command, 3);
  Step step(0x15, 6, 6, 6);
  if (size > kSegmentMax || size > data.size()) step.refusal = kErrorBadParameter;
  step.data = {static_cast<BYTE>((more ? 0x80 : 0x00) | toggle | (size & 0x3F))};
  if (step.refusal == 0) AppendOctets(step.data, data, size);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(4, 1) & 0x40) == toggle; },
      [more](const Exchange&) { return !more; },
      [](CCommandRoot& c, const Exchange& x) {
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.Field(4, 1) & 0x3F);
      });
}
