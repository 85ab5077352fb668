#include "comm/virtual_gateways/GatewayDriveToLirak.h"

#include <new>

#include "GatewayDriveToLirakHandlers.h"
#include "GatewayDriveToLirakRows.h"
#include "LirakDriveLists.h"
#include "comm/virtual/DriveCommands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;
namespace handlers = korvel::comm::lirak_drive;

std::span<const CGatewayDriveToLirak::Row> CGatewayDriveToLirak::DispatchTable() {
  using Self = CGatewayDriveToLirak;
#define KORVEL_ROW(id, handler) \
  { id, &Self::Run<&handlers::handler> }
  static constexpr auto kTable = DispatchTableOf<Row>(
      {KORVEL_LIRAK_DRIVE_DEVICE_ROWS(GotoSafeState, Store, Restore) KORVEL_ROW(kVcsScanReadVendorId, ReadVendorId),
       KORVEL_ROW(kVcsScanReadDeviceType, GetDeviceType), KORVEL_ROW(kVcsScanReadDeviceName, ReadDeviceName),
       KORVEL_ROW(kVcsScanReadProductCode, ReadProductCode), KORVEL_ROW(kVcsScanReadRevisionNumber, ReadRevisionNumber),
       KORVEL_ROW(kVcsScanReadSerialNumber, ReadSerialNumber), KORVEL_ROW(kVcsScanReadNodeId, ReadNodeId),
       KORVEL_ROW(kVcsScanWriteNodeId, WriteNodeId), KORVEL_ROW(kVcsScanReadTransferRate, ReadTransferRate),
       KORVEL_ROW(kVcsScanWriteTransferRate, WriteTransferRate), KORVEL_ROW(kVcsScanStore, Store),
       KORVEL_ROW(kVcsScanResetDevice, ResetDeviceOfScan), KORVEL_ROW(kVcsScanWaitForReboot, WaitForReboot),
       KORVEL_LIRAK_DRIVE_ROWS(kVcsDrive)});
#undef KORVEL_ROW
  return kTable.Rows();
}
