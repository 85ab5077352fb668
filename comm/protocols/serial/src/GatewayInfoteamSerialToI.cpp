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

// The header values and data of a chunk as the command gives them.
struct Chunk {
  std::uint32_t packageSize = 0;
  std::uint16_t chunkSize = 0;
  BYTE lastChunkFlag = 0;
  std::uint32_t checksum = 0;
  std::vector<BYTE> data;
  BYTE keepLock = 0;
};

// The chunk of a command: its header values and "Data" (0x20001, 0x20004), or for a `request` (0x20002)
// PackageType, OpCode and "Data" with KeepLock. False (0x1000000C with the producer of `handling`) for a
// command without the values.
bool ChunkOf(const CCommandRoot& command, bool request, const CErrorHandling* handling, Chunk* chunk,
             CErrorInfo* error) {
  bool given = Get(command, kItPackageSize, &chunk->packageSize) && Get(command, kItChunkSize, &chunk->chunkSize) &&
               Get(command, kItLastChunkFlag, &chunk->lastChunkFlag);
  std::span<const BYTE> data = GetBytes(command, kItData);
  if (request) {
    BYTE packageType = 0;
    BYTE opCode = 0;
    given = given && Get(command, kItPackageType, &packageType) && Get(command, kItOpCode, &opCode) &&
            Get(command, kItKeepLock, &chunk->keepLock);
    chunk->data = {packageType, opCode};
    data = GetBytes(command, kItRequestData);
  }
  chunk->data.insert(chunk->data.end(), data.begin(), data.end());
  return given || RaiseGatewayError(error, handling, kErrorBadParameter);
}

// The answer's package size, checksum and data as return parameters 0, 1 and 2.
void ReturnAnswer(CCommandRoot& command, std::uint32_t packageSize, std::uint32_t checksum,
                  const std::vector<BYTE>& data) {
  SetReturn(command, kItReturnPackageSize, packageSize);
  SetReturn(command, kItReturnChecksum, checksum);
  SetReturnBytes(command, kItReturnData, data);
}

}  // namespace

CGatewayInfoteamSerialToI::CGatewayInfoteamSerialToI()
    : m_pSendingFrame(std::make_unique<CInfoteamSerialSendingFrame>()) {}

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
  if (!ReadByte(manager, handle, transactionHandle, &ack, error)) return false;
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
  if (manager == nullptr || handle == 0 || error == nullptr) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  }
  error->Reset();
  // Whatever this reception takes is the answer asked for, a late one included.
  ForgetLateAnswer();
  m_Receiver.Begin(GetClock().Now(), timeout, largest);
  return ReceiveConfirmed(m_Receiver, manager, handle, transactionHandle, error) &&
         m_Receiver.GetFrameData(packageSize, checksum, data);
}

void CGatewayInfoteamSerialToI::DrainLateAnswer(CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle) {
  CErrorInfo ignored;
  m_Receiver.Begin(GetClock().Now(), 0, kInfoteamMaxAnswerBytes, true);
  ReceiveConfirmed(m_Receiver, manager, handle, transactionHandle, &ignored);
}

template <class Returns>
bool CGatewayInfoteamSerialToI::RunChunkCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle, bool request, std::uint32_t largest,
                                                Returns returns) {
  return RunLocked(
      command, manager, handle, transactionHandle, true, [&](CErrorInfo& error, bool& keep) KORVEL_REQUIRES(this) {
        Chunk chunk;
        const bool given = ChunkOf(*command, request, GetErrorHandling(), &chunk, &error);
        std::uint32_t packageSize = 0;
        std::uint32_t checksum = 0;
        std::vector<BYTE> answer;
        bool result =
            given && SendChunkWithRetry(manager, handle, transactionHandle, chunk.packageSize, chunk.chunkSize,
                                        chunk.lastChunkFlag, &chunk.checksum, chunk.data.data(),
                                        static_cast<std::uint32_t>(chunk.data.size()), &error);
        if (result && largest != 0) {
          result = ReceiveData(manager, handle, transactionHandle, largest, &packageSize, &checksum, &answer,
                               static_cast<DWORD>(command->GetContextValue()), &error);
        }
        command->SetStatus(result, &error);
        Set(*command, kItChecksum, chunk.checksum);
        if (!result) {
          packageSize = 0;
          checksum = 0;
          answer.clear();
        }
        returns(packageSize, checksum, answer);
        keep = chunk.keepLock != 0;
        return result;
      });
}

bool CGatewayInfoteamSerialToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle) {
  return RunChunkCommand(command, manager, handle, transactionHandle, false, kInfoteamMaxAnswerBytes,
                         [&](std::uint32_t packageSize, std::uint32_t checksum, const std::vector<BYTE>& answer) {
                           ReturnAnswer(*command, packageSize, checksum, answer);
                         });
}

bool CGatewayInfoteamSerialToI::ProcessProtocolRequest(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                       std::int32_t transactionHandle) {
  return RunChunkCommand(command, manager, handle, transactionHandle, true, kInfoteamMaxRequestAnswerBytes,
                         [&](std::uint32_t packageSize, std::uint32_t checksum, const std::vector<BYTE>& answer) {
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
                         });
}

bool CGatewayInfoteamSerialToI::ProcessSendChunk(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                 std::int32_t transactionHandle) {
  return RunChunkCommand(command, manager, handle, transactionHandle, false, 0,
                         [](std::uint32_t, std::uint32_t, const std::vector<BYTE>&) {});
}

bool CGatewayInfoteamSerialToI::ProcessReceiveData(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                   std::int32_t transactionHandle) {
  return RunLocked(
      command, manager, handle, transactionHandle, false, [&](CErrorInfo& error, bool&) KORVEL_REQUIRES(this) {
        std::uint32_t packageSize = 0;
        std::uint32_t checksum = 0;
        std::vector<BYTE> answer;
        const bool result = ReceiveData(manager, handle, transactionHandle, kInfoteamMaxAnswerBytes, &packageSize,
                                        &checksum, &answer, static_cast<DWORD>(command->GetContextValue()), &error);
        command->SetStatus(result, &error);
        if (!result) {
          packageSize = 0;
          checksum = 0;
          answer.clear();
        }
        ReturnAnswer(*command, packageSize, checksum, answer);
        return result;
      });
}

// ---------------------------------------------------------------------------------------------------------

CGatewayInfoteamSerialToRS232::CGatewayInfoteamSerialToRS232() {
  m_Stream.Create<CCommand_I_RS232>(kCmdRs232WriteData, kCmdRs232ReadData);
}
