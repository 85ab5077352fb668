#include "comm/virtual_gateways/GatewayDrive2ToLirak.h"

#include <new>

#include "GatewayDriveToLirakHandlers.h"
#include "GatewayDriveToLirakRows.h"
#include "LirakDriveLists.h"
#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;
namespace handlers = korvel::comm::lirak_drive;

namespace korvel::comm::lirak_drive {

namespace {

constexpr WORD kRestoreObject = 0x1011;
constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"

}  // namespace

bool StoreWithManager(CGatewayVCStoLirak& gateway, korvel::system::Clock& clock, CCommandRoot* command,
                      CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (manager == nullptr) return false;
  return Store(gateway, clock, command, manager, deviceHandle, transactionHandle);
}

bool RestoreWithManager(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                        CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  // The shorter time-out holds from before the node lookup until after the status.
  DWORD baudRate = 0;
  DWORD timeout = 0;
  const bool saved = manager->DCS_GetProtocolStackSettings(deviceHandle, &baudRate, &timeout, nullptr);
  manager->DCS_SetProtocolStackSettings(deviceHandle, baudRate, CGatewayVCStoLirak::kRestoreTimeoutMs, true, nullptr);
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.WriteObject32(address, kRestoreObject, 1, kLoadSignature, &error);
  command->SetStatus(result, &error);
  if (saved) manager->DCS_SetProtocolStackSettings(deviceHandle, baudRate, timeout, true, nullptr);
  return result;
}

}  // namespace korvel::comm::lirak_drive

std::span<const CGatewayDrive2ToLirak::Row> CGatewayDrive2ToLirak::DispatchTable() {
  using Self = CGatewayDrive2ToLirak;
#define KORVEL_ROW(id, handler) \
  { id, &Self::Run<&handlers::handler> }
  static constexpr auto kTable = DispatchTableOf<Row>(
      {KORVEL_LIRAK_DRIVE_DEVICE_ROWS(GotoSafeStateDisabled, StoreWithManager, RestoreWithManager)
           KORVEL_ROW(kVcsSetRecorderParameter, RunList<lirak_lists::recorder::kSetRecorderParameter>),
       KORVEL_ROW(kVcsGetRecorderParameter, RunList<lirak_lists::recorder::kGetRecorderParameter>),
       KORVEL_ROW(kVcsEnableTrigger, EnableTrigger),
       KORVEL_ROW(kVcsDisableAllTrigger, RunList<lirak_lists::recorder::kDisableAllTrigger>),
       KORVEL_ROW(kVcsActivateChannel, RunList<lirak_lists::recorder::kActivateChannel>),
       KORVEL_ROW(kVcsDeactivateAllChannels, RunList<lirak_lists::recorder::kDeactivateAllChannels>),
       KORVEL_ROW(kVcsStartRecorder, RunList<lirak_lists::recorder::kStartRecorder>),
       KORVEL_ROW(kVcsStopRecorder, StopRecorder),
       KORVEL_ROW(kVcsForceTrigger, RunList<lirak_lists::recorder::kForceTrigger>),
       KORVEL_ROW(kVcsIsRecorderRunning, RunList<lirak_lists::recorder::kIsRecorderRunning>),
       KORVEL_ROW(kVcsIsRecorderTriggered, RunList<lirak_lists::recorder::kIsRecorderTriggered>),
       KORVEL_ROW(kVcsReadChannelVectorSize, ReadChannelVectorSize), KORVEL_ROW(kVcsReadDataBuffer, ReadDataBuffer),
       KORVEL_LIRAK_DRIVE_ROWS(kVcsDrive2)});
#undef KORVEL_ROW
  return kTable.Rows();
}
