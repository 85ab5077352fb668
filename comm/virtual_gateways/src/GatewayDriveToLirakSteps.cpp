// The step runner and the shared helpers of the Lirak drive handler set.
#include <algorithm>
#include <array>

#include "GatewayDriveToLirakHandlers.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::lirak_drive {

bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
            std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{manager, deviceHandle, transactionHandle, 0};
  return GetNodeId(command, manager, deviceHandle, &address->nodeId, error);
}

bool Fail(const CGatewayVCStoLirak& gateway, CErrorInfo* error, std::uint32_t code) {
  if (error != nullptr) {
    const CErrorHandling* handling = gateway.GetErrorHandling();
    error->SetError(code, handling != nullptr ? handling->GetProducer() : nullptr);
  }
  return false;
}

bool WriteValue(CGatewayVCStoLirak& gateway, const Address& address, WORD index, BYTE subIndex, BYTE width, DWORD value,
                bool isSigned, CErrorInfo* error) {
  const std::array<BYTE, 4> bytes{static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  const DWORD count = std::min<DWORD>(width, 4);
  DWORD written = 0;
  if (!gateway.WriteObject(count, address, index, subIndex, bytes.data(), isSigned, &written, error)) return false;
  return written == count || Fail(gateway, error, kErrorInternal);
}

bool RunSteps(CGatewayVCStoLirak& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, std::span<const Step> steps) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool located = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  return RunStepList(gateway, *command, address, steps, located, error,
                     [&](WORD index, BYTE subIndex, BYTE width, DWORD value, bool isSigned, CErrorInfo* failure) {
                       return WriteValue(gateway, address, index, subIndex, width, value, isSigned, failure);
                     });
}

}  // namespace korvel::comm::lirak_drive
