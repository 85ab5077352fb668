#include "comm/protocols/core/GatewaySerialToI.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"

using namespace korvel::comm;

bool CGatewaySerialToI::ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE*, DWORD, DWORD* read, CErrorInfo*) {
  if (read != nullptr) *read = 0;
  return false;
}

bool CGatewaySerialToI::WriteData(CInterfaceManager*, DWORD, std::int32_t, const BYTE*, DWORD, DWORD* written,
                                  CErrorInfo*) {
  if (written != nullptr) *written = 0;
  return false;
}

bool CGatewaySerialToI::AbortProtocol(CCommandRoot* command, CInterfaceManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  ReleaseKept();
  CErrorInfo none;
  command->SetStatus(true, &none);
  return true;
}

bool CGatewaySerialToI::WriteExact(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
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

bool CGatewaySerialToI::ReadByte(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* byte,
                                 CErrorInfo* error) {
  DWORD read = 0;
  if (!ReadData(manager, handle, transactionHandle, byte, 1, &read, error)) {
    if (error != nullptr && error->GetErrorCode() == 0) RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
    return false;
  }
  if (read != 1) return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  return true;
}

void CGatewaySerialToI::TakeLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle) {
  if (!m_bAnswerMayFollow) return;
  m_bAnswerMayFollow = false;
  if (manager != nullptr && handle != 0) DrainLateAnswer(manager, handle, transactionHandle);
  // Whatever the drain found, what comes next answers the request that follows.
  m_bAnswerMayFollow = false;
}

void CGatewaySerialToI::DrainLateAnswer(CInterfaceManager*, DWORD, std::int32_t) {}

bool CGatewaySerialToI::ReadWhatHasCome(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                        BYTE* buffer, DWORD count, DWORD* read, CErrorInfo* error) {
  DWORD baudRate = 0;
  DWORD timeout = 0;
  const bool lowered = manager != nullptr && manager->I_GetPortSettings(handle, &baudRate, &timeout, nullptr) != 0 &&
                       timeout != 0 && manager->I_SetPortSettings(handle, baudRate, 0, true, nullptr) != 0;
  const bool result = ReadData(manager, handle, transactionHandle, buffer, count, read, error);
  if (lowered) manager->I_SetPortSettings(handle, baudRate, timeout, true, nullptr);
  return result;
}

void CGatewaySerialToI::PurgePort(CInterfaceManager* manager, DWORD handle) {
  if (manager != nullptr) manager->I_ResetPort(handle, nullptr);
}
