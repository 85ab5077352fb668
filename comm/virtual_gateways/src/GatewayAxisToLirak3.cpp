#include "comm/virtual_gateways/GatewayAxisToLirak3.h"

#include "EtherCatGatewaySteps.h"
#include "Lirak3GatewayRows.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

#include <array>
#include <new>

using namespace korvel::comm;

CGatewayAxisToLirak3::CGatewayAxisToLirak3() = default;

CGatewayAxisToLirak3::~CGatewayAxisToLirak3() = default;

std::span<const CGatewayAxisToLirak3::Row> CGatewayAxisToLirak3::DispatchTable() {
  using Drive3 = CGatewayDrive3ToLirak3;
  static constexpr auto kOwn = std::to_array<Row>({
      {kVcsDrive2GetCurrentMust, &Drive3::GetCurrentMust},
      {kVcsDrive2SetCurrentMust, &Drive3::SetCurrentMust},
      {kVcsDrive2FindHome, &Drive3::FindHome},
      {kVcsDrive2GetHomingParameter, &Drive3::GetHomingParameter},
      {kVcsDrive2SetHomingParameter, &Drive3::SetHomingParameter},
      {kVcsDrive2StopHoming, &Drive3::StopHoming},
      {kVcsDrive2DefinePosition, &Drive3::DefinePosition},
      {kVcsDrive2GetCurrentIs, &Drive3::GetCurrentIs},
      {kVcsDrive2GetMovementState, &Drive3::GetMovementState},
      {kVcsDrive2GetPositionIs, &Drive3::GetPositionIs},
      {kVcsDrive2GetVelocityIs, &Drive3::GetVelocityIs},
      {kVcsDrive2GetPositionMust, &Drive3::GetPositionMust},
      {kVcsDrive2SetPositionMust, &Drive3::SetPositionMust},
      {kVcsDrive2GetPositionProfile, &Drive3::GetPositionProfile},
      {kVcsDrive2GetTargetPosition, &Drive3::GetTargetPosition},
      {kVcsDrive2HaltPositionMovement, &Drive3::HaltMovement},
      {kVcsDrive2MoveToPosition, &Drive3::MoveToPosition},
      {kVcsDrive2SetPositionProfile, &Drive3::SetPositionProfile},
      {kVcsDrive2GetTargetVelocity, &Drive3::GetTargetVelocity},
      {kVcsDrive2GetVelocityProfile, &Drive3::GetVelocityProfile},
      {kVcsDrive2HaltVelocityMovement, &Drive3::HaltMovement},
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
