#pragma once
// The rows DRIVE 3 shares with the CONTROLLER and the AXIS on Lirak3, whose tables run DRIVE 3's
// handlers: the error and safe state rows, and the store, restore and object access rows. `Row` is the
// row of the table they go into.
#include <array>

#include "EtherCatGatewaySteps.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

namespace korvel::comm::lirak3_table {

using Drive3 = CGatewayDrive3ToLirak3;

template <class Row>
constexpr auto ErrorRows() {
  return std::to_array<Row>({
      {kVcsClearDeviceErrors, &Drive3::ClearDeviceErrors},
      {kVcsGetNbOfDeviceErrors, &Drive3::Bound<&Drive3::ReadNumber<BYTE>, 0x2F03, 0>},
      {kVcsGetDeviceErrorCode, &Drive3::GetDeviceErrorCode},
      {kVcsGotoSafeState, &Drive3::GotoSafeState},
  });
}

template <class Row>
constexpr auto StoreAndObjectRows() {
  return std::to_array<Row>({
      {kVcsStoreParameters, &Drive3::Store},
      {kVcsRestoreParameters, &Drive3::Restore},
      {kVcsRestoreFactoryParameters, &Drive3::RestoreFactory},
      {kVcsGetObject, &Drive3::Bound<&ethercat_gateway::GetObject<Drive3>>},
      {kVcsSetObject, &Drive3::Bound<&ethercat_gateway::SetObject<Drive3>>},
      {kVcsRestore, &Drive3::Restore},
      {kVcsStore, &Drive3::Store},
      {kVcsRestoreFactory, &Drive3::RestoreFactory},
  });
}

}  // namespace korvel::comm::lirak3_table
