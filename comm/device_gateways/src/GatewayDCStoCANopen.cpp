#include "comm/device_gateways/GatewayDCStoCANopen.h"

#include <algorithm>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerManagerBase.h"

using namespace korvel::comm;

namespace {

template <class T>
void Put(CCommandRoot& command, std::uint32_t index, T value) {
  command.SetParameterData(index, &value, sizeof(T));
}

template <class T>
T Take(const CCommandRoot& command, std::uint32_t index) {
  T value{};
  command.GetParameterInfo()->GetReturnParameterData(index, &value, sizeof(T));
  return value;
}

// At most `size` returned bytes into a zero-filled buffer.
void TakeBytes(const CCommandRoot& command, std::uint32_t index, BYTE* buffer, std::uint32_t size) {
  std::fill(buffer, buffer + size, 0);
  const std::uint32_t length = std::min(command.GetReturnParameterLength(index), size);
  if (length != 0) command.GetParameterInfo()->GetReturnParameterData(index, buffer, length);
}

}  // namespace

CGatewayDCStoCANopen::CGatewayDCStoCANopen(std::initializer_list<std::uint32_t> ids) {
  for (const std::uint32_t id : ids) {
    auto command = std::make_unique<CCommand_PS_CANopen>();
    if (!command->DefineCommand(id)) continue;
    // The abort only ends a transfer the journal already shows.
    if (id == kCmdCoAbortSdoTransfer) command->SetJournaling(false);
    m_Commands.push_back(std::move(command));
  }
}

CGatewayDCStoCANopen::~CGatewayDCStoCANopen() {
  // The prepared commands go before the base members.
  m_Commands.clear();
}

CCommand_PS_CANopen* CGatewayDCStoCANopen::GetProtocolCommand(std::uint32_t id) const {
  for (const auto& command : m_Commands) {
    if (command->GetCommandId() == id) return command.get();
  }
  return nullptr;
}

bool CGatewayDCStoCANopen::CopyLayerParameters(CCommandRoot* command) {
  if (command == nullptr || command->GetLayerParameterStack() == nullptr) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  // The device layer's own settings stay with the device layer.
  CLayerParameterSet ownSet;
  copy.PopLayerSet(&ownSet, static_cast<std::int32_t>(kLayerDevice));
  for (const auto& prepared : m_Commands) prepared->SetLayerParameterStack(copy);
  return true;
}

CCommand_PS_CANopen* CGatewayDCStoCANopen::Prepare(std::uint32_t id) const {
  CCommand_PS_CANopen* command = GetProtocolCommand(id);
  if (command != nullptr) command->ClearStatus();
  return command;
}

bool CGatewayDCStoCANopen::Execute(CCommand_PS_CANopen& command, CLayerManagerBase* manager, std::uint32_t handle,
                                   std::int32_t transaction, CErrorInfo* error) {
  const bool result = manager->ExecuteCommand(&command, handle, transaction);
  if (error != nullptr && !command.GetErrorInfo(error)) error->Reset();
  return result;
}

bool CGatewayDCStoCANopen::SdoResult(bool executed, DWORD abortCode, CErrorInfo* error) {
  if (!executed) return false;
  if (abortCode != 0) {
    if (error != nullptr) error->SetErrorCode(abortCode);
    return false;
  }
  return true;
}

bool CGatewayDCStoCANopen::InitiateSdoDownload(CLayerManagerBase* manager, std::uint32_t handle,
                                               std::int32_t transaction, SdoChannel channel, bool expedited,
                                               bool sizeIndicated, WORD index, BYTE subIndex,
                                               const std::array<BYTE, 4>& data, DWORD* abortCode, CErrorInfo* error) {
  if (abortCode != nullptr) *abortCode = 0;
  CCommand_PS_CANopen* command = Prepare(kCmdCoInitiateSdoDownload);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Put<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Put<BOOL>(*command, kCoIdExpedited, expedited ? 1 : 0);
  Put<BOOL>(*command, kCoIdSizeIndicated, sizeIndicated ? 1 : 0);
  Put<BYTE>(*command, kCoIdNonValid, 0);
  Put<WORD>(*command, kCoIdIndex, index);
  Put<BYTE>(*command, kCoIdSubIndex, subIndex);
  command->SetParameterData(kCoIdData, data.data(), 4);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (abortCode != nullptr) *abortCode = Take<DWORD>(*command, kCoIdReturnAbortCode);
  return result;
}

bool CGatewayDCStoCANopen::InitiateSdoUpload(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                             SdoChannel channel, WORD index, BYTE subIndex, UploadAnswer* answer,
                                             CErrorInfo* error) {
  UploadAnswer local;
  UploadAnswer& out = answer != nullptr ? *answer : local;
  out = UploadAnswer{};
  CCommand_PS_CANopen* command = Prepare(kCmdCoInitiateSdoUpload);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Put<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Put<WORD>(*command, kCoIuIndex, index);
  Put<BYTE>(*command, kCoIuSubIndex, subIndex);
  const bool result = Execute(*command, manager, handle, transaction, error);
  out.expedited = Take<BOOL>(*command, kCoIuReturnExpedited) != 0;
  out.sizeIndicated = Take<BOOL>(*command, kCoIuReturnSizeIndicated) != 0;
  out.nonValid = Take<BYTE>(*command, kCoIuReturnNonValid);
  TakeBytes(*command, kCoIuReturnData, out.data.data(), 4);
  out.abortCode = Take<DWORD>(*command, kCoIuReturnAbortCode);
  return result;
}

bool CGatewayDCStoCANopen::DownloadSdoSegment(CLayerManagerBase* manager, std::uint32_t handle,
                                              std::int32_t transaction, SdoChannel channel, bool toggle, BYTE nonValid,
                                              bool noMoreSegments, const std::array<BYTE, 7>& data, bool* answerToggle,
                                              DWORD* abortCode, CErrorInfo* error) {
  if (answerToggle != nullptr) *answerToggle = false;
  if (abortCode != nullptr) *abortCode = 0;
  CCommand_PS_CANopen* command = Prepare(kCmdCoDownloadSdoSegment);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Put<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Put<BOOL>(*command, kCoDsToggle, toggle ? 1 : 0);
  Put<BYTE>(*command, kCoDsNonValid, nonValid);
  Put<BOOL>(*command, kCoDsNoMoreSegments, noMoreSegments ? 1 : 0);
  command->SetParameterData(kCoDsSegData, data.data(), 7);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (answerToggle != nullptr) *answerToggle = Take<BOOL>(*command, kCoDsReturnToggle) != 0;
  if (abortCode != nullptr) *abortCode = Take<DWORD>(*command, kCoDsReturnAbortCode);
  return result;
}

bool CGatewayDCStoCANopen::UploadSdoSegment(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                            SdoChannel channel, bool toggle, SegmentAnswer* answer, CErrorInfo* error) {
  SegmentAnswer local;
  SegmentAnswer& out = answer != nullptr ? *answer : local;
  out = SegmentAnswer{};
  CCommand_PS_CANopen* command = Prepare(kCmdCoUploadSdoSegment);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Put<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Put<BOOL>(*command, kCoUsToggle, toggle ? 1 : 0);
  const bool result = Execute(*command, manager, handle, transaction, error);
  out.toggle = Take<BOOL>(*command, kCoUsReturnToggle) != 0;
  out.nonValid = Take<BYTE>(*command, kCoUsReturnNonValid);
  out.noMoreSegments = Take<BOOL>(*command, kCoUsReturnNoMoreSegments) != 0;
  TakeBytes(*command, kCoUsReturnSegData, out.data.data(), 7);
  out.abortCode = Take<DWORD>(*command, kCoUsReturnAbortCode);
  return result;
}

bool CGatewayDCStoCANopen::AbortSdoTransfer(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                            DWORD cobId, WORD index, BYTE subIndex, DWORD abortCode,
                                            CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoAbortSdoTransfer);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoAbCobId, cobId);
  Put<WORD>(*command, kCoAbIndex, index);
  Put<BYTE>(*command, kCoAbSubIndex, subIndex);
  Put<DWORD>(*command, kCoAbAbortCode, abortCode);
  return Execute(*command, manager, handle, transaction, error);
}

bool CGatewayDCStoCANopen::SendNetworkIndication(CLayerManagerBase* manager, std::uint32_t handle,
                                                 std::int32_t transaction, SdoChannel channel, WORD networkId,
                                                 BYTE nodeId, DWORD* abortCode, CErrorInfo* error) {
  if (abortCode != nullptr) *abortCode = 0;
  CCommand_PS_CANopen* command = Prepare(kCmdCoNetworkIndication);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Put<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Put<WORD>(*command, kCoNiNetworkId, networkId);
  Put<BYTE>(*command, kCoNiNodeId, nodeId);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (abortCode != nullptr) *abortCode = Take<DWORD>(*command, kCoNiReturnAbortCode);
  return result;
}

bool CGatewayDCStoCANopen::SendNmtService(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                          BYTE commandSpecifier, BYTE nodeId, CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoSendNmtService);
  if (command == nullptr || manager == nullptr) return false;
  Put<BYTE>(*command, kCoNmtCommandSpecifier, commandSpecifier);
  Put<BYTE>(*command, kCoNmtNodeId, nodeId);
  return Execute(*command, manager, handle, transaction, error);
}

bool CGatewayDCStoCANopen::SendCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        DWORD cobId, const std::vector<BYTE>& data, CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoSendCanFrame);
  if (command == nullptr || manager == nullptr) return false;
  const auto length = static_cast<WORD>(std::min<std::size_t>(data.size(), kCanFrameMaxData));
  Put<DWORD>(*command, kCoCanCobId, cobId);
  Put<BYTE>(*command, kCoCanLength, static_cast<BYTE>(length));
  command->SetParameterData(kCoCanData, data.data(), length);
  return Execute(*command, manager, handle, transaction, error);
}

bool CGatewayDCStoCANopen::RequestCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                           DWORD cobId, WORD length, std::vector<BYTE>* data, CErrorInfo* error) {
  length = static_cast<WORD>(std::min<std::uint32_t>(length, kCanFrameMaxData));
  if (data != nullptr) data->assign(length, 0);
  CCommand_PS_CANopen* command = Prepare(kCmdCoRequestCanFrame);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoCanCobId, cobId);
  Put<BYTE>(*command, kCoCanLength, static_cast<BYTE>(length));
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (data != nullptr) TakeBytes(*command, kCoCanReturnData, data->data(), length);
  return result;
}

bool CGatewayDCStoCANopen::ReadCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        DWORD cobId, WORD length, DWORD timeout, std::vector<BYTE>* data,
                                        CErrorInfo* error) {
  length = static_cast<WORD>(std::min<std::uint32_t>(length, kCanFrameMaxData));
  if (data != nullptr) data->assign(length, 0);
  CCommand_PS_CANopen* command = Prepare(kCmdCoReadCanFrame);
  if (command == nullptr || manager == nullptr) return false;
  Put<DWORD>(*command, kCoCanCobId, cobId);
  Put<BYTE>(*command, kCoCanLength, static_cast<BYTE>(length));
  Put<DWORD>(*command, kCoCanTimeout, timeout);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (data != nullptr) TakeBytes(*command, kCoCanReturnData, data->data(), length);
  return result;
}

bool CGatewayDCStoCANopen::SendLssFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        const std::vector<BYTE>& data, CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoSendLssFrame);
  if (command == nullptr || manager == nullptr) return false;
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), kCanFrameMaxData));
  command->SetParameterData(kCoLssData, data.data(), length);
  return Execute(*command, manager, handle, transaction, error);
}

bool CGatewayDCStoCANopen::ReadLssFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        WORD timeout, std::array<BYTE, 8>* data, CErrorInfo* error) {
  if (data != nullptr) data->fill(0);
  CCommand_PS_CANopen* command = Prepare(kCmdCoReadLssFrame);
  if (command == nullptr || manager == nullptr) return false;
  Put<WORD>(*command, kCoLssTimeout, timeout);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (data != nullptr) TakeBytes(*command, kCoLssReturnData, data->data(), 8);
  return result;
}
