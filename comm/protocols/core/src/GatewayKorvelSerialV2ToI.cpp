#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/ProtocolCommands.h"

using namespace korvel::comm;

namespace {

constexpr int kFtdiAttempts = 3;
constexpr DWORD kFtdiPauseMs = 5;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The protocol engine

CGatewayKorvelSerialV2ToI::CGatewayKorvelSerialV2ToI()
    : m_pSendFrame(std::make_unique<CKorvelSerialV2Frame>()),
      m_pReceiver(std::make_unique<CKorvelSerialV2Receiver>()) {}

bool CGatewayKorvelSerialV2ToI::CreateForInterface(const CStdStr<WCHAR>& interfaceName,
                                                   CGatewayKorvelSerialV2ToI** gateway) {
  if (gateway == nullptr) return false;
  if (EqualsNoCase(interfaceName, u"RS232")) {
    *gateway = new CGatewayKorvelSerialV2ToRS232;
  } else if (EqualsNoCase(interfaceName, u"USB")) {
    *gateway = new CGatewayKorvelSerialV2ToUSB;
  } else if (EqualsNoCase(interfaceName, u"IPC")) {
    *gateway = new CGatewayKorvelSerialV2ToIPC;
  } else {
    return false;
  }
  return true;
}

std::span<const CGatewayKorvelSerialV2ToI::Row> CGatewayKorvelSerialV2ToI::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdSerialV2Protocol, &CGatewayKorvelSerialV2ToI::ProcessProtocol},
      {kCmdSerialV2AbortProtocol, &CGatewayKorvelSerialV2ToI::AbortProtocol},
  });
  return kTable.Rows();
}

bool CGatewayKorvelSerialV2ToI::SendFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transactionHandle, BYTE opCode, BYTE* length,
                                          std::vector<BYTE>* data, WORD* crc) {
  const std::vector<BYTE>* built = FrameRequest(error, manager, handle, m_pSendFrame.get(), opCode, length, data, crc);
  if (built == nullptr) return false;
  const std::vector<BYTE>& frame = *built;
  DWORD written = 0;
  CErrorInfo writeError;
  if (!WriteData(manager, handle, transactionHandle, frame.data(), static_cast<DWORD>(frame.size()), &written,
                 &writeError)) {
    // The port's own report of a vanished peer or an aborted transfer goes up unchanged.
    if (CAnswerWait::EndsTheWait(writeError.GetErrorCode())) {
      if (error != nullptr) *error = writeError;
      return false;
    }
    return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2Writing);
  }
  if (written != frame.size()) return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2BadSizeWritten);
  return true;
}

bool CGatewayKorvelSerialV2ToI::ReceiveFrame(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                             BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc,
                                             DWORD timeout, CErrorInfo* error) {
  if (manager == nullptr || handle == 0 || data == nullptr || m_pReceiver == nullptr) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  }
  if (error != nullptr) error->Reset();
  CKorvelSerialV2Receiver& receiver = *m_pReceiver;
  receiver.Begin(GetClock().Now(), timeout, static_cast<std::uint32_t>(data->size()));
  CErrorInfo readError;
  if (Receive(receiver, manager, handle, transactionHandle, &readError)) {
    if (error != nullptr) error->Reset();
    return receiver.GetFrameData(opCode, length, data, crc);
  }
  // The port's own report of a vanished peer or an aborted read goes up unchanged.
  if (CAnswerWait::EndsTheWait(receiver.Error()) && readError.GetErrorCode() == receiver.Error()) {
    if (error != nullptr) *error = readError;
    return false;
  }
  return RaiseGatewayError(error, GetErrorHandling(), receiver.Error());
}

template <class Body>
bool CGatewayKorvelSerialV2ToI::RunProtocolCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                   std::int32_t transaction, Body body) {
  return RunLocked(
      command, manager, handle, transaction, false, [&](CErrorInfo& error, bool& keep) KORVEL_REQUIRES(this) {
        // The gateway's own exchange, under its lock: its buffers keep their storage from one exchange to the next.
        Exchange& exchange = m_Exchange;
        exchange.manager = manager;
        exchange.handle = handle;
        exchange.transaction = transaction;
        BYTE keepLock = 0;
        const bool given = Get(*command, kV2OpCode, &exchange.opCode) && Get(*command, kV2KeepLock, &keepLock);
        const std::span<const BYTE> data = GetBytes(*command, kV2Data);
        exchange.data.assign(data.begin(), data.end());
        exchange.length = 0;
        exchange.crc = 0;
        exchange.built = false;
        exchange.timeout = static_cast<DWORD>(command->GetContextValue());
        exchange.expected = command->GetReturnParameterLength(kV2Data);
        exchange.answerOpCode = 0;
        exchange.answerLength = 0;
        exchange.answerData.clear();
        exchange.answerCrc = 0;

        bool result = false;
        if (!given) {
          RaiseGatewayError(&error, GetErrorHandling(), kErrorBadParameter);
        } else if (exchange.data.size() + (exchange.data.size() % 2) > kV2MaxDataBytes) {
          // Len could not count the words: nothing goes out, nothing is awaited.
          RaiseGatewayError(&error, GetErrorHandling(), kErrorInternal);
        } else {
          result = body(exchange, &error);
        }
        command->SetStatus(result, &error);

        if (exchange.built) {
          Set(*command, kV2Len, exchange.length);
          SetBytes(*command, kV2Data, exchange.data);
          Set(*command, kV2Crc, exchange.crc);
        }
        if (!result) {
          exchange.answerOpCode = 0;
          exchange.answerLength = 0;
          exchange.answerCrc = 0;
          exchange.answerData.clear();
        }
        SetReturn(*command, kV2OpCode, exchange.answerOpCode);
        SetReturn(*command, kV2Len, exchange.answerLength);
        SetReturnBytes(*command, kV2Data, exchange.answerData);
        SetReturn(*command, kV2Crc, exchange.answerCrc);
        keep = keepLock != 0;
        return result;
      });
}

bool CGatewayKorvelSerialV2ToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle) {
  return RunProtocolCommand(
      command, manager, handle, transactionHandle, [this](Exchange& exchange, CErrorInfo* error) KORVEL_REQUIRES(this) {
        CErrorInfo sendError;
        std::vector<BYTE>& request = m_Request;
        request = exchange.data;
        const bool sent = SendFrame(&sendError, exchange.manager, exchange.handle, exchange.transaction,
                                    exchange.opCode, &exchange.length, &request, &exchange.crc);
        exchange.built = HasBuiltRequest();
        if (exchange.built) exchange.data = request;
        if (!sent) {
          *error = sendError;
          return false;
        }
        exchange.answerData.assign(exchange.expected, 0x00);
        return ReceiveFrame(exchange.manager, exchange.handle, exchange.transaction, &exchange.answerOpCode,
                            &exchange.answerLength, &exchange.answerData, &exchange.answerCrc, exchange.timeout, error);
      });
}

// ---------------------------------------------------------------------------------------------------------
// The three interfaces

CGatewayKorvelSerialV2ToRS232::CGatewayKorvelSerialV2ToRS232() { CreateInterfaceCommands(); }

bool CGatewayKorvelSerialV2ToRS232::CreateInterfaceCommands() {
  return m_Stream.Create<CCommand_I_RS232>(kCmdRs232WriteData, kCmdRs232ReadData);
}

CGatewayKorvelSerialV2ToIPC::CGatewayKorvelSerialV2ToIPC() { CreateInterfaceCommands(); }

bool CGatewayKorvelSerialV2ToIPC::CreateInterfaceCommands() {
  return m_Stream.Create<CCommand_I_IPC>(kCmdIpcWriteData, kCmdIpcReadData);
}

CGatewayKorvelSerialV2ToUSB::CGatewayKorvelSerialV2ToUSB() { CreateInterfaceCommands(); }

bool CGatewayKorvelSerialV2ToUSB::CreateInterfaceCommands() {
  return m_Stream.Create<CCommand_I_USB>(kCmdUsbWriteData, kCmdUsbReadData);
}

std::atomic<bool>& CGatewayKorvelSerialV2ToUSB::RetryFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

bool CGatewayKorvelSerialV2ToUSB::ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                  std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  bool ftd2xx = false;
  {
    // The driver name is asked and kept under the gateway lock, as everything else of an exchange; the
    // lock passes on to the exchange below, which releases it by the KeepLock rule.
    CCommandLock lock(*this);
    if (!lock.Take()) return false;
    lock.Keep();
    if (m_sDriverName.empty()) {
      CStdStr<WCHAR> name;
      CStdStr<WCHAR> version;
      if (manager->I_GetDriverInfo(handle, &name, &version, nullptr) != 0) {
        m_sDriverName = name;
        m_sDriverVersion = version;
      }
    }
    ftd2xx = m_sDriverName == CStdStr<WCHAR>(u"FTD2xx");
  }
  if (ftd2xx) return ProcessProtocolFtd2xx(command, manager, handle, transactionHandle);
  return CGatewayKorvelSerialV2ToI::ProcessProtocol(command, manager, handle, transactionHandle);
}

bool CGatewayKorvelSerialV2ToUSB::ProcessProtocolFtd2xx(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                        std::int32_t transactionHandle) {
  return RunProtocolCommand(
      command, manager, handle, transactionHandle, [this](Exchange& exchange, CErrorInfo* error) KORVEL_REQUIRES(this) {
        std::atomic<bool>& retry = RetryFlag();
        bool result = false;
        for (int attempt = 0;;) {
          // An aborted handle ends the exchange; the attempts made keep their error.
          if (GetLockMode() != 0) break;
          CErrorInfo sendError;
          CErrorInfo receiveError;
          std::vector<BYTE>& request = m_Request;
          request = exchange.data;
          const bool sent = SendFrame(&sendError, exchange.manager, exchange.handle, exchange.transaction,
                                      exchange.opCode, &exchange.length, &request, &exchange.crc);
          if (HasBuiltRequest()) {
            exchange.built = true;
            exchange.data = request;
          }
          // The answer is awaited even after a failed write: the device may have got the request all the same.
          exchange.answerData.assign(exchange.expected, 0x00);
          const bool received = ReceiveFrame(exchange.manager, exchange.handle, exchange.transaction,
                                             &exchange.answerOpCode, &exchange.answerLength, &exchange.answerData,
                                             &exchange.answerCrc, exchange.timeout, &receiveError);
          bool repeat = false;
          if (sent && received) {
            result = true;
            retry = false;
            *error = receiveError;
          } else if (sent) {
            result = false;
            repeat = retry.load();
            *error = receiveError;
          } else if (received) {
            result = true;
            retry = true;
            *error = receiveError;
          } else {
            result = false;
            repeat = true;
            *error = sendError;
          }
          if (!repeat) break;
          GetClock().Sleep(kFtdiPauseMs);
          if (++attempt >= kFtdiAttempts) break;
        }
        return result;
      });
}
