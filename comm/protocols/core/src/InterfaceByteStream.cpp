#include "comm/protocols/core/InterfaceByteStream.h"

#include <algorithm>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/interfaces/manager/InterfaceManager.h"

namespace korvel::comm {

CInterfaceByteStream::CInterfaceByteStream() = default;

bool CInterfaceByteStream::ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                    BYTE* buffer, DWORD count, DWORD* read, CErrorInfo* error) {
  if (read != nullptr) *read = 0;
  if (m_pReadCommand == nullptr || manager == nullptr) return false;
  m_pReadCommand->ClearStatus();
  Set(*m_pReadCommand, 0, count);
  const bool result = manager->ExecuteCommand(m_pReadCommand.get(), handle, transactionHandle);
  // A read that failed part way still hands over what it got.
  const std::span<const BYTE> got = GetReturnBytes(*m_pReadCommand, 0);
  const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(got.size()));
  if (n > 0 && buffer != nullptr) std::copy_n(got.begin(), n, buffer);
  if (read != nullptr) *read = buffer != nullptr ? n : 0;
  m_pReadCommand->GetErrorInfo(error);
  return result;
}

bool CInterfaceByteStream::WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                     const BYTE* bytes, DWORD count, DWORD* written, CErrorInfo* error) {
  if (written != nullptr) *written = 0;
  if (m_pWriteCommand == nullptr || manager == nullptr) return false;
  m_pWriteCommand->ClearStatus();
  SetBytes(*m_pWriteCommand, 0, {bytes, count});
  const bool result = manager->ExecuteCommand(m_pWriteCommand.get(), handle, transactionHandle);
  if (written != nullptr) GetReturn(*m_pWriteCommand, 0, written);
  m_pWriteCommand->GetErrorInfo(error);
  return result;
}

bool CInterfaceByteStream::CopyLayerParameters(CCommandRoot* command) {
  if (command == nullptr || command->GetLayerParameterStack() == nullptr) return false;
  CLayerParameterStack stack(*command->GetLayerParameterStack());
  // The protocol layer's own set is meant for this layer; the interface layer sees the rest.
  CLayerParameterSet own;
  stack.PopLayerSet(&own, static_cast<std::int32_t>(kLayerProtocolStack));
  if (m_pWriteCommand != nullptr) m_pWriteCommand->SetLayerParameterStack(stack);
  if (m_pReadCommand != nullptr) m_pReadCommand->SetLayerParameterStack(stack);
  return true;
}

}  // namespace korvel::comm
