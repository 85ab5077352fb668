#include "comm/device_gateways/GatewayVantraToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Vantra, number); }

// Node, index and sub-index from parameters 0, 1 and 2: the address every object request leads with.
std::vector<BYTE> ObjectAddress(CommandReader& in) {
  std::vector<BYTE> data;
  AppendLittleEndian(data, in.Get<BYTE>(0), 1);
  AppendLittleEndian(data, in.Get<WORD>(1), 2);
  AppendLittleEndian(data, in.Get<BYTE>(2), 1);
  return data;
}

}  // namespace

CGatewayVantraToKorvelSerialV2::CGatewayVantraToKorvelSerialV2() = default;

CGatewayVantraToKorvelSerialV2::~CGatewayVantraToKorvelSerialV2() = default;

std::span<const CGatewayVantraToKorvelSerialV2::Row> CGatewayVantraToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayVantraToKorvelSerialV2;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {Id(kDcsReadObject), &Self::ReadObject},
      {Id(kDcsWriteObject), &Self::WriteObject},
      {Id(kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
      {Id(kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
  });
  return kTable.Rows();
}

bool CGatewayVantraToKorvelSerialV2::ReadObject(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                                std::int32_t transaction) {
  // "objectLength" (parameter 3) is not sent: every object answer carries 4 bytes.
  CommandReader in(*command);
  Step step(0x60, 8, 8, 8);
  step.data = ObjectAddress(in);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnBytes(c, 1, x.Octets(4, 4, true));
  });
}

bool CGatewayVantraToKorvelSerialV2::WriteObject(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x68, 4, 4, 4);
  step.data = ObjectAddress(in);
  const DWORD length = in.Get<DWORD>(4);
  // One request carries 4 value bytes; a longer object goes in segments, never cut short.
  if (length > 4) step.refusal = kErrorBadParameter;
  AppendExpeditedValue(step.data, in.Bytes(3), length);
  step.RequireParameters(in);
  return PlainRequest(command, manager, handle, transaction, step,
                      [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayVantraToKorvelSerialV2::InitiateSegmentedRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                           std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x61, 8, 8, 8);
  step.data = ObjectAddress(in);
  step.RequireParameters(in);
  return InitiateTransfer(command, manager, handle, transaction, step, [](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    SetReturnNumber(c, 1, x.Field(4, 4));
  });
}

bool CGatewayVantraToKorvelSerialV2::InitiateSegmentedWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                            std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  Step step(0x69, 4, 4, 4);
  step.data = ObjectAddress(in);
  AppendLittleEndian(step.data, in.Get<DWORD>(3), 4);
  step.RequireParameters(in);
  return InitiateTransfer(command, manager, handle, transaction, step,
                          [](CCommandRoot& c, const Exchange& x) { SetReturnNumber(c, 0, x.DeviceCode()); });
}

bool CGatewayVantraToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  // The layer above puts the control byte (toggle in bit 0) at position 1, whatever the definition
  // calls that position; the second byte is position 2 (0 when the command has none).
  CommandReader in(*command);
  const BYTE control = in.Get<BYTE>(1);
  const BYTE second = in.GetOr<BYTE>(2, 0);
  return FlagSegmentRead(command, manager, handle, transaction, 0x62, control, second, in);
}

bool CGatewayVantraToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  return FlagSegmentWrite(command, manager, handle, transaction, 0x6A);
}
