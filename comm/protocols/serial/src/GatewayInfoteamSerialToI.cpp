#include "comm/protocols/serial/GatewayInfoteamSerialToI.h"

#include <algorithm>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/serial/SerialCommands.h"

using namespace korvel::comm;

namespace {

constexpr int kChunkAttempts = 3;

// The header values of a chunk as the command gives them.
struct Chunk {
  std::uint32_t packageSize = 0;
  std::uint16_t chunkSize = 0;
  BYTE lastChunkFlag = 0;
  std::uint32_t checksum = 0;
};

// False (0x1000000C with the producer of `handling`) for a command without the header values.
bool ChunkOf(const CCommandRoot& command, const CErrorHandling* handling, Chunk* chunk, CErrorInfo* error) {
  return (Get(command, kItPackageSize, &chunk->packageSize) && Get(command, kItChunkSize, &chunk->chunkSize) &&
          Get(command, kItLastChunkFlag, &chunk->lastChunkFlag)) ||
         RaiseGatewayError(error, handling, kErrorBadParameter);
}

// The answer's package size, checksum and data as return parameters 0, 1 and `dataIndex`.
void ReturnAnswer(CCommandRoot& command, std::uint32_t packageSize, std::uint32_t checksum,
                  const std::vector<BYTE>& data, std::uint32_t dataIndex) {
  SetReturn(command, kItReturnPackageSize, packageSize);
  SetReturn(command, kItReturnChecksum, checksum);
  SetReturnBytes(command, dataIndex, data);
}

}  // namespace

CGatewayInfoteamSerialToI::CGatewayInfoteamSerialToI()
    : m_pSendingFrame(std::make_unique<CInfoteamSerialSendingFrame>()),
      m_pReceivingFrame(std::make_unique<CInfoteamSerialReceivingFrame>()) {}

CGatewayInfoteamSerialToI::~CGatewayInfoteamSerialToI() = default;

std::span<const CGatewayInfoteamSerialToI::Row> CGatewayInfoteamSerialToI::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdInfoteamProtocol, &CGatewayInfoteamSerialToI::ProcessProtocol},
      {kCmdInfoteamProtocolRequest, &CGatewayInfoteamSerialToI::ProcessProtocolRequest},
      {kCmdInfoteamAbortProtocol, &CGatewayInfoteamSerialToI::AbortProtocol},
      {kCmdInfoteamSendChunk, &CGatewayInfoteamSerialToI::ProcessSendChunk},
      {kCmdInfoteamReceiveData, &CGatewayInfoteamSerialToI::ProcessReceiveData},
  });
  return kTable.Rows();
}

bool CGatewayInfoteamSerialToI::ReadFully(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                          BYTE* buffer, DWORD count, CErrorInfo* error) {
  DWORD stored = 0;
  while (stored < count) {
    DWORD read = 0;
    ReadData(manager, handle, transactionHandle, buffer + stored, count - stored, &read, error);
    if (read == 0) return false;
    stored += std::min(read, count - stored);
  }
  return true;
}

bool CGatewayInfoteamSerialToI::SendChunk(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                          std::uint32_t packageSize, std::uint16_t chunkSize, BYTE lastChunkFlag,
                                          std::uint32_t* checksum, const BYTE* data, std::uint32_t length,
                                          CErrorInfo* error) {
  if (manager == nullptr || handle == 0 || m_pSendingFrame == nullptr || error == nullptr) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  }
  error->Reset();
  if (chunkSize > kInfoteamMaxChunkSize)
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInfoteamChunkTooLarge);
  // Built before the port is touched: a chunk that cannot be framed leaves the port alone.
  if (!m_pSendingFrame->BuildFrame(packageSize, chunkSize, lastChunkFlag, checksum, data, length)) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  }
  manager->I_ResetPort(handle, nullptr);
  const std::vector<BYTE>& frame = m_pSendingFrame->GetBuffer();
  if (!WriteExact(manager, handle, transactionHandle, frame.data(), static_cast<DWORD>(frame.size()), error)) {
    return false;
  }
  BYTE ack = 0;
  DWORD read = 0;
  if (!ReadData(manager, handle, transactionHandle, &ack, 1, &read, error)) {
    if (error->GetErrorCode() == 0) RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
    return false;
  }
  if (read != 1) return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  if (ack == kInfoteamAckOkay) {
    error->Reset();
    return true;
  }
  return RaiseGatewayError(error, GetErrorHandling(),
                           ack == kInfoteamAckRepeat ? kErrorInfoteamRepeatAck : kErrorInfoteamBadAck);
}

bool CGatewayInfoteamSerialToI::SendChunkWithRetry(CInterfaceManager* manager, DWORD handle,
                                                   std::int32_t transactionHandle, std::uint32_t packageSize,
                                                   std::uint16_t chunkSize, BYTE lastChunkFlag, std::uint32_t* checksum,
                                                   const BYTE* data, std::uint32_t length, CErrorInfo* error) {
  CErrorInfo attempt;
  for (int i = 0; i < kChunkAttempts; ++i) {
    if (SendChunk(manager, handle, transactionHandle, packageSize, chunkSize, lastChunkFlag, checksum, data, length,
                  &attempt)) {
      return true;
    }
    if (attempt.GetErrorCode() != kErrorInfoteamRepeatAck) break;
  }
  if (error != nullptr) *error = attempt;
  return false;
}

bool CGatewayInfoteamSerialToI::ReceiveData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                            std::uint32_t largest, std::uint32_t* packageSize, std::uint32_t* checksum,
                                            std::vector<BYTE>* data, DWORD timeout, CErrorInfo* error) {
  if (manager == nullptr || handle == 0 || m_pReceivingFrame == nullptr || error == nullptr) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  }
  error->Reset();
  // Whatever this reception takes is the answer asked for, a late one included.
  ForgetLateAnswer();

  // The 4-byte length, within the time-out (0: no bound); pieces of it are kept until all four came.
  BYTE head[4] = {};
  DWORD stored = 0;
  const bool started = AwaitAnswerStart(timeout, error, [&](DWORD* got) {
    ReadData(manager, handle, transactionHandle, head + stored, sizeof(head) - stored, got, error);
    stored += std::min<DWORD>(*got, sizeof(head) - stored);
    return stored == sizeof(head);
  });
  if (!started) return false;
  const std::uint32_t length = static_cast<std::uint32_t>(head[0]) | (static_cast<std::uint32_t>(head[1]) << 8) |
                               (static_cast<std::uint32_t>(head[2]) << 16) |
                               (static_cast<std::uint32_t>(head[3]) << 24);
  // Checked before anything is allocated for it.
  if (!m_pReceivingFrame->PrepareReceiveFrame(length, largest))
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);

  std::vector<BYTE>& image = m_pReceivingFrame->GetImage();
  CErrorInfo readError;
  const bool complete =
      ReadFully(manager, handle, transactionHandle, image.data() + 4, static_cast<DWORD>(image.size() - 4), &readError);
  const bool good = complete && m_pReceivingFrame->CheckCrc();
  // A frame to be sent again must not meet what is left of this one.
  if (!good) manager->I_ResetPort(handle, nullptr);
  const BYTE reply = good ? kInfoteamAckOkay : kInfoteamAckRepeat;
  if (!WriteExact(manager, handle, transactionHandle, &reply, 1, error)) return false;
  if (!complete) return RaiseGatewayError(error, GetErrorHandling(), kErrorInfoteamBadData);
  if (!good) return RaiseGatewayError(error, GetErrorHandling(), kErrorInfoteamBadCrc);
  error->Reset();
  return m_pReceivingFrame->GetFrameData(packageSize, checksum, data);
}

void CGatewayInfoteamSerialToI::DropLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                               DWORD bound) {
  std::uint32_t packageSize = 0;
  std::uint32_t checksum = 0;
  std::vector<BYTE> data;
  CErrorInfo ignored;
  ReceiveData(manager, handle, transactionHandle, kInfoteamMaxAnswerBytes, &packageSize, &checksum, &data, bound,
              &ignored);
}

bool CGatewayInfoteamSerialToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  TakeLateAnswer(manager, handle, transactionHandle, static_cast<DWORD>(command->GetContextValue()));
  CErrorInfo error;
  Chunk chunk;
  const std::span<const BYTE> given = GetBytes(*command, kItData);
  const std::vector<BYTE> data(given.begin(), given.end());
  std::uint32_t packageSize = 0;
  std::uint32_t checksum = 0;
  std::vector<BYTE> answer;
  bool result =
      ChunkOf(*command, GetErrorHandling(), &chunk, &error) &&
      SendChunkWithRetry(manager, handle, transactionHandle, chunk.packageSize, chunk.chunkSize, chunk.lastChunkFlag,
                         &chunk.checksum, data.data(), static_cast<std::uint32_t>(data.size()), &error);
  if (result) {
    result = ReceiveData(manager, handle, transactionHandle, kInfoteamMaxAnswerBytes, &packageSize, &checksum, &answer,
                         static_cast<DWORD>(command->GetContextValue()), &error);
  }
  command->SetStatus(result, &error);
  Set(*command, kItChecksum, chunk.checksum);
  if (!result) {
    packageSize = 0;
    checksum = 0;
    answer.clear();
  }
  ReturnAnswer(*command, packageSize, checksum, answer, kItReturnData);
  return result;
}

bool CGatewayInfoteamSerialToI::ProcessProtocolRequest(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                       std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  // A thread that kept the gateway from its last command goes on; any other waits for it.
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  TakeLateAnswer(manager, handle, transactionHandle, static_cast<DWORD>(command->GetContextValue()));
  CErrorInfo error;
  Chunk chunk;
  BYTE packageType = 0;
  BYTE opCode = 0;
  BYTE keepLock = 0;
  const bool given = ChunkOf(*command, GetErrorHandling(), &chunk, &error) &&
                     ((Get(*command, kItPackageType, &packageType) && Get(*command, kItOpCode, &opCode) &&
                       Get(*command, kItKeepLock, &keepLock)) ||
                      RaiseGatewayError(&error, GetErrorHandling(), kErrorBadParameter));
  std::vector<BYTE> data{packageType, opCode};
  const std::span<const BYTE> rest = GetBytes(*command, kItRequestData);
  data.insert(data.end(), rest.begin(), rest.end());

  std::uint32_t packageSize = 0;
  std::uint32_t checksum = 0;
  std::vector<BYTE> answer;
  bool result = given && SendChunkWithRetry(manager, handle, transactionHandle, chunk.packageSize, chunk.chunkSize,
                                            chunk.lastChunkFlag, &chunk.checksum, data.data(),
                                            static_cast<std::uint32_t>(data.size()), &error);
  if (result) {
    result = ReceiveData(manager, handle, transactionHandle, kInfoteamMaxRequestAnswerBytes, &packageSize, &checksum,
                         &answer, static_cast<DWORD>(command->GetContextValue()), &error);
  }
  command->SetStatus(result, &error);
  Set(*command, kItChecksum, chunk.checksum);
  if (!result) {
    packageSize = 0;
    checksum = 0;
    answer.clear();
  }
  BYTE answerType = 0;
  std::vector<BYTE> answerData;
  if (!answer.empty()) {
    answerType = answer.front();
    answerData.assign(answer.begin() + 1, answer.end());
  }
  SetReturn(*command, kItReturnPackageSize, packageSize);
  SetReturn(*command, kItReturnChecksum, checksum);
  SetReturn(*command, kItReturnPackageType, answerType);
  SetReturnBytes(*command, kItReturnRequestData, answerData);
  lock.Keep(keepLock != 0);
  return result;
}

bool CGatewayInfoteamSerialToI::AbortProtocol(CCommandRoot* command, CInterfaceManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  ReleaseKept();
  CErrorInfo none;
  command->SetStatus(true, &none);
  return true;
}

bool CGatewayInfoteamSerialToI::ProcessSendChunk(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                 std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  TakeLateAnswer(manager, handle, transactionHandle, static_cast<DWORD>(command->GetContextValue()));
  CErrorInfo error;
  Chunk chunk;
  const std::span<const BYTE> given = GetBytes(*command, kItData);
  const std::vector<BYTE> data(given.begin(), given.end());
  const bool result =
      ChunkOf(*command, GetErrorHandling(), &chunk, &error) &&
      SendChunkWithRetry(manager, handle, transactionHandle, chunk.packageSize, chunk.chunkSize, chunk.lastChunkFlag,
                         &chunk.checksum, data.data(), static_cast<std::uint32_t>(data.size()), &error);
  command->SetStatus(result, &error);
  Set(*command, kItChecksum, chunk.checksum);
  return result;
}

bool CGatewayInfoteamSerialToI::ProcessReceiveData(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                   std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  std::uint32_t packageSize = 0;
  std::uint32_t checksum = 0;
  std::vector<BYTE> answer;
  const bool result = ReceiveData(manager, handle, transactionHandle, kInfoteamMaxAnswerBytes, &packageSize, &checksum,
                                  &answer, static_cast<DWORD>(command->GetContextValue()), &error);
  command->SetStatus(result, &error);
  if (!result) {
    packageSize = 0;
    checksum = 0;
    answer.clear();
  }
  ReturnAnswer(*command, packageSize, checksum, answer, kItReturnData);
  return result;
}

// ---------------------------------------------------------------------------------------------------------

CGatewayInfoteamSerialToRS232::CGatewayInfoteamSerialToRS232() = default;

CGatewayInfoteamSerialToRS232::~CGatewayInfoteamSerialToRS232() = default;

bool CGatewayInfoteamSerialToRS232::CopyLayerParameters(CCommandRoot* command) {
  return m_Stream.CopyLayerParameters(command);
}

bool CGatewayInfoteamSerialToRS232::ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                             BYTE* buffer, DWORD count, DWORD* read, CErrorInfo* error) {
  return m_Stream.ReadData(manager, handle, transactionHandle, buffer, count, read, error);
}

bool CGatewayInfoteamSerialToRS232::WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                              const BYTE* bytes, DWORD count, DWORD* written, CErrorInfo* error) {
  return m_Stream.WriteData(manager, handle, transactionHandle, bytes, count, written, error);
}
