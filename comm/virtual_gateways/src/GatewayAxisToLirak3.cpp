#include "comm/virtual_gateways/GatewayAxisToLirak3.h"

#include "Cia402MotionLists.h"
#include "Drive3Steps.h"
#include "EtherCatGatewaySteps.h"
#include "Lirak3GatewayRows.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

#include <array>
#include <new>

using namespace korvel::comm;

std::span<const CGatewayAxisToLirak3::Row> CGatewayAxisToLirak3::DispatchTable() {
  using Drive3 = CGatewayDrive3ToLirak3;
  static constexpr auto kOwn = std::to_array<Row>({
      {kVcsDrive2GetCurrentMust, drive3::kList<cia402_lists::kGetCurrentMust, CGatewayAxisToLirak3>},
      {kVcsDrive2SetCurrentMust, drive3::kList<cia402_lists::kSetCurrentMust, CGatewayAxisToLirak3>},
      {kVcsDrive2FindHome, drive3::kList<cia402_lists::kFindHome, CGatewayAxisToLirak3>},
      {kVcsDrive2GetHomingParameter, &Drive3::GetHomingParameter},
      {kVcsDrive2SetHomingParameter, &Drive3::SetHomingParameter},
      {kVcsDrive2StopHoming, &Drive3::StopHoming},
      {kVcsDrive2DefinePosition, &Drive3::DefinePosition},
      {kVcsDrive2GetCurrentIs, drive3::kList<cia402_lists::kGetCurrentIs, CGatewayAxisToLirak3>},
      {kVcsDrive2GetMovementState, &Drive3::GetMovementState},
      {kVcsDrive2GetPositionIs, drive3::kList<cia402_lists::kGetPositionIs, CGatewayAxisToLirak3>},
      {kVcsDrive2GetVelocityIs, drive3::kList<cia402_lists::kGetVelocityIs, CGatewayAxisToLirak3>},
      {kVcsDrive2GetPositionMust, drive3::kList<cia402_lists::kGetPositionMust, CGatewayAxisToLirak3>},
      {kVcsDrive2SetPositionMust, drive3::kList<cia402_lists::kSetPositionMust, CGatewayAxisToLirak3>},
      {kVcsDrive2GetPositionProfile, drive3::kList<cia402_lists::kGetPositionProfile, CGatewayAxisToLirak3>},
      {kVcsDrive2GetTargetPosition, drive3::kList<cia402_lists::kGetTargetPosition, CGatewayAxisToLirak3>},
      {kVcsDrive2HaltPositionMovement, drive3::kList<cia402_lists::kHalt, CGatewayAxisToLirak3>},
      {kVcsDrive2MoveToPosition, &Drive3::MoveToPosition},
      {kVcsDrive2SetPositionProfile, drive3::kList<cia402_lists::kSetPositionProfile, CGatewayAxisToLirak3>},
      {kVcsDrive2GetTargetVelocity, &Drive3::GetTargetVelocity},
      {kVcsDrive2GetVelocityProfile, &Drive3::GetVelocityProfile},
      {kVcsDrive2HaltVelocityMovement, drive3::kList<cia402_lists::kHalt, CGatewayAxisToLirak3>},
      {kVcsDrive2MoveWithVelocity, &Drive3::MoveWithVelocity},
      {kVcsDrive2SetVelocityProfile, &Drive3::SetVelocityProfile},
      {kVcsDrive2ClearFault, &Drive3::ClearFault},
      {kVcsDrive2GetDisableState, &Drive3::Bound<&Drive3::StateQuery, 0x4F, 0x40>},
      {kVcsDrive2GetEnableState, &Drive3::Bound<&Drive3::StateQuery, 0x6F, 0x27>},
      {kVcsDrive2GetFaultState, &Drive3::Bound<&Drive3::StateQuery, 0x4F, 0x08>},
      {kVcsDrive2GetOperationMode, &Drive3::Bound<&Drive3::ReadNumber<BYTE>, 0x6061, 0>},
      {kVcsDrive2GetQuickStopState, &Drive3::Bound<&Drive3::StateQuery, 0x6F, 0x07>},
      {kVcsDrive2SetDisableState, &Drive3::GotoSafeState},
      {kVcsDrive2SetEnableState, &Drive3::SetEnableState},
      {kVcsDrive2SetOperationMode, &Drive3::SetOperationMode},
      {kVcsDrive2SetQuickStopState, &Drive3::SetQuickStopState},
      {kVcsDrive2GetVelocityMust, &Drive3::GetVelocityMust},
      {kVcsDrive2SetVelocityMust, &Drive3::SetVelocityMust},
  });
  static constexpr auto kTable = DispatchTableOf(
      JoinRows(JoinRows(lirak3_table::ErrorRows<Row>(), lirak3_table::StoreAndObjectRows<Row>()), kOwn));
  return kTable.Rows();
}
