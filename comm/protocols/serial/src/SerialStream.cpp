#include "comm/protocols/serial/SerialStream.h"

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ErrorInfo.h"

using namespace korvel::comm;

bool CGatewaySerialStreamToI::ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE*, DWORD, DWORD* read,
                                       CErrorInfo*) {
  if (read != nullptr) *read = 0;
  return false;
}

bool CGatewaySerialStreamToI::WriteData(CInterfaceManager*, DWORD, std::int32_t, const BYTE*, DWORD, DWORD* written,
                                        CErrorInfo*) {
  if (written != nullptr) *written = 0;
  return false;
}

bool CGatewaySerialStreamToI::WriteExact(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                         const BYTE* bytes, DWORD count, CErrorInfo* error) {
  DWORD written = 0;
  if (!WriteData(manager, handle, transactionHandle, bytes, count, &written, error)) {
    // A failed write that reported nothing still fails with a code.
    if (error != nullptr && error->GetErrorCode() == 0) RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
    return false;
  }
  if (written != count) return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  return true;
}
