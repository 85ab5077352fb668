#include "comm/device_gateways/GatewayVantraToKorvelSerialV2.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Vantra, number); }

// Node, index and sub-index from parameters 0, 1 and 2: the address every object request leads with.
constexpr std::array<V2Field, 4> kObject{{{0, 1}, {1, 2}, {2, 1}}};

}  // namespace

std::span<const CGatewayVantraToKorvelSerialV2::Row> CGatewayVantraToKorvelSerialV2::DispatchTable() {
  using Self = CGatewayVantraToKorvelSerialV2;
  using namespace v2_rows;
  static constexpr auto kTable = DispatchTableOf<Row>({
      // "objectLength" (parameter 3) is not sent: every object answer carries 4 bytes.
      {Id(kDcsReadObject), ObjectRead(0x60, kObject)},
      {Id(kDcsWriteObject), ObjectWrite(0x68, kObject, 3, 4)},
      {Id(kDcsInitiateSegmentedRead), TransferReadStart(0x61, kObject, 8, Length)},
      {Id(kDcsInitiateSegmentedWrite), TransferWriteStart(0x69, kObject, 3)},
      // The layer above puts the control byte (toggle in bit 0) at position 1, whatever the definition
      // calls that position; the second byte is position 2 (0 when the command has none).
      {Id(kDcsSegmentRead), FlagSegmentRead(0x62, 1, 2, true)},
      {Id(kDcsSegmentWrite), FlagSegmentWrite(0x6A)},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
  });
  return kTable.Rows();
}
