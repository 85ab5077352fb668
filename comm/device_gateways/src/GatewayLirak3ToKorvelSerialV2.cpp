#include "comm/device_gateways/GatewayLirak3ToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Lirak3, number); }

// Index and sub-index from parameters 0 and 1, then 0 (no node).
constexpr std::array<V2Field, 4> kObject{{{0, 2}, {1, 1}, {kV2ZeroField, 1}}};

// The most data bytes of a Lirak segment (six bits of the control byte).
constexpr std::uint32_t kSegmentMax = 63;

}  // namespace

CGatewayLirak3ToKorvelSerialV2::CGatewayLirak3ToKorvelSerialV2() = default;

CGatewayLirak3ToKorvelSerialV2::~CGatewayLirak3ToKorvelSerialV2() = default;

std::span<const CGatewayLirak3ToKorvelSerialV2::Row> CGatewayLirak3ToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayLirak3ToKorvelSerialV2;
  using enum V2Transfer;
  using enum V2Value;
  using enum V2Answer;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {Id(kDcsReadObject), ObjectRead(0x10, kObject)},
      {Id(kDcsWriteObject), ObjectWrite(0x11, kObject, 2, 3)},
      // The device does not announce the object's length: 0 and 0.
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x12, kObject, 4, Code, {0, 0}, 2)},
      // The segment size of the Lirak layout (63 bytes) and 0.
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x13, kObject, 2, {kSegmentMax, 0}, 2)},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
  });
  return kTable.Rows();
}

bool CGatewayLirak3ToKorvelSerialV2::SegmentRead(CCommandRoot* command, CLayerManagerBase* manager,
                                                 std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const BYTE toggle = (in.Get<BOOL>(0) & 0x01) != 0 ? 0x40 : 0x00;
  // More than a segment holds is asked for as a full segment: six bits of 64 would ask for none.
  const std::uint32_t size = std::min(in.Get<DWORD>(1), kSegmentMax);
  Step step(0x14, 5, 68, 5);
  step.data = {static_cast<BYTE>(toggle | size), 0};
  step.RequireParameters(in);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(4, 1) & 0x40) == toggle; },
      [](const Exchange& x) { return (x.Field(4, 1) & 0x80) == 0; },
      [](CCommandRoot& c, const Exchange& x) {
        const std::vector<BYTE> data = x.Octets(5, x.Field(4, 1) & 0x3F, false);
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, (x.Field(4, 1) & 0x80) != 0 ? 1 : 0);
        SetReturnNumber(c, 2, static_cast<std::uint32_t>(data.size()));
        SetReturnBytes(c, 3, data);
      });
}

bool CGatewayLirak3ToKorvelSerialV2::SegmentWrite(CCommandRoot* command, CLayerManagerBase* manager,
                                                  std::uint32_t handle, std::int32_t transaction) {
  CommandReader in(*command);
  const BYTE toggle = (in.Get<BOOL>(0) & 0x01) != 0 ? 0x40 : 0x00;
  const bool more = (in.Get<BOOL>(1) & 0x01) != 0;
  const DWORD size = in.Get<DWORD>(2);
  const std::span<const BYTE> data = in.Bytes(3);
  Step step(0x15, 6, 6, 6);
  if (size > kSegmentMax || size > data.size()) step.refusal = kErrorBadParameter;
  step.data = {static_cast<BYTE>((more ? 0x80 : 0x00) | toggle | (size & 0x3F))};
  if (step.refusal == 0) AppendOctets(step.data, data, size);
  step.RequireParameters(in);
  return SegmentStep(
      command, manager, handle, transaction, step,
      [toggle](const Exchange& x) { return (x.Field(4, 1) & 0x40) == toggle; },
      [more](const Exchange&) { return !more; },
      [](CCommandRoot& c, const Exchange& x) {
        SetReturnNumber(c, 0, x.DeviceCode());
        SetReturnNumber(c, 1, x.Field(4, 1) & 0x3F);
      });
}
