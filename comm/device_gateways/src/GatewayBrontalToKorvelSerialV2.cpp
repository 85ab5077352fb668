#include "comm/device_gateways/GatewayBrontalToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Brontal, number); }

// 0 (no node), index and sub-index from parameters 0 and 1.
constexpr std::array<V2Field, 4> kObject{{{kV2ZeroField, 1}, {0, 2}, {1, 1}}};

}  // namespace

CGatewayBrontalToKorvelSerialV2::CGatewayBrontalToKorvelSerialV2() = default;

CGatewayBrontalToKorvelSerialV2::~CGatewayBrontalToKorvelSerialV2() = default;

std::span<const CGatewayBrontalToKorvelSerialV2::Row> CGatewayBrontalToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayBrontalToKorvelSerialV2;
  using enum V2Transfer;
  using enum V2Value;
  using enum V2Answer;
  static constexpr auto kTable = DispatchTableOf<Row>({
      // A read of the complete object at once (parameter 3) is a form the device lacks.
      {Id(kDcsReadObject), ObjectRead(0x60, kObject, 3)},
      {Id(kDcsWriteObject), ObjectWrite(0x68, kObject, 2, 3)},
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x61, kObject, 8, Length, {0}, 1, 3)},
      // The segment size the device takes (255 bytes) and 0.
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x69, kObject, 2, {255, 0}, 2)},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
  });
  return kTable.Rows();
}

bool CGatewayBrontalToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const auto toggle = static_cast<BYTE>(in.Get<BOOL>(0) & 0x01);
  Step step(0x62, 5, 68, 6);
  step.data = {toggle, 0};
  step.RequireParameters(in);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(5, 1) & 0x01) == toggle; },
      [](const Exchange& x) { return (x.Field(5, 1) & 0x02) != 0; },
      [](CCommandRoot& c, const Exchange& x) {
        const std::vector<BYTE> data = x.Octets(6, x.Field(4, 1), false);
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.answer.size() >= 6 && (x.Field(5, 1) & 0x02) == 0 ? 1 : 0);
        SetReturnNumber(c, 2, static_cast<std::uint32_t>(data.size()));
        SetReturnBytes(c, 3, data);
      });
}

bool CGatewayBrontalToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                   std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const auto toggle = static_cast<BYTE>(in.Get<BOOL>(0) & 0x01);
  const bool more = (in.Get<BOOL>(1) & 0x01) != 0;
  const std::uint32_t count = std::min<std::uint32_t>(in.Get<DWORD>(2), 255);
  const std::span<const BYTE> data = in.Bytes(3);
  Step step(0x6A, 6, 6, 6);
  if (count > data.size()) step.refusal = kErrorBadParameter;
  step.data = {static_cast<BYTE>(count), static_cast<BYTE>(toggle | (more ? 0x02 : 0x00))};
  if (step.refusal == 0) AppendOctets(step.data, data, count);
  step.RequireParameters(in);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(5, 1) & 0x01) == toggle; },
      [more](const Exchange&) { return !more; },
      [](CCommandRoot& c, const Exchange& x) {
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.Field(4, 1));
      });
}
