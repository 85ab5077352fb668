#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "platform/system/time.h"

using namespace korvel::comm;

namespace {

// The receiver's states.
enum class RxState { WaitDle, WaitStx, ReadOpCode, ReadLength, ReadDataAndCrc };

// Head bytes the receiver expects in each state: DLE STX OpCode Len, then STX OpCode Len, OpCode Len, Len.
constexpr std::uint32_t kReadHead = 4;
constexpr std::uint32_t kReadAfterDle = 3;
constexpr std::uint32_t kReadAfterStx = 2;
constexpr std::uint32_t kReadAfterOpCode = 1;

constexpr int kFtdiAttempts = 3;
constexpr auto kFtdiPause = std::chrono::milliseconds(5);

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The protocol engine

CGatewayKorvelSerialV2ToI::CGatewayKorvelSerialV2ToI()
    : m_pSendFrame(std::make_unique<CKorvelSerialV2Frame>()),
      m_pReceiveFrame(std::make_unique<CKorvelSerialV2Frame>()) {}

CGatewayKorvelSerialV2ToI::~CGatewayKorvelSerialV2ToI() = default;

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

bool CGatewayKorvelSerialV2ToI::ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE*, DWORD, DWORD* read,
                                         CErrorInfo*) {
  if (read != nullptr) *read = 0;
  return false;
}

bool CGatewayKorvelSerialV2ToI::WriteData(CInterfaceManager*, DWORD, std::int32_t, const BYTE*, DWORD, DWORD* written,
                                          CErrorInfo*) {
  if (written != nullptr) *written = 0;
  return false;
}

bool CGatewayKorvelSerialV2ToI::SendFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transactionHandle, BYTE opCode, BYTE* length,
                                          std::vector<BYTE>* data, WORD* crc) {
  if (manager == nullptr || handle == 0 || m_pSendFrame == nullptr) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  }
  if (error != nullptr) error->Reset();
  // Built before anything touches the port: a request that cannot be framed leaves the port alone.
  if (!m_pSendFrame->BuildFrame(opCode, length, data, crc))
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  // Whatever input still waits in the driver belongs to no request of ours.
  manager->I_ResetPort(handle, nullptr);
  const std::vector<BYTE>& frame = m_pSendFrame->GetBuffer();
  DWORD written = 0;
  CErrorInfo writeError;
  if (!WriteData(manager, handle, transactionHandle, frame.data(), static_cast<DWORD>(frame.size()), &written,
                 &writeError)) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2Writing);
  }
  if (written != frame.size()) return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2BadSizeWritten);
  return true;
}

bool CGatewayKorvelSerialV2ToI::ReadByte(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                         std::uint32_t readSize, BYTE* byte) {
  if (m_dReadPosition >= m_ReceiveBytes.size()) {
    m_ReceiveBytes.assign(readSize, 0x00);
    m_dReceiveLength = readSize;
    m_dReadPosition = 0;
    DWORD delivered = 0;
    CErrorInfo ignored;
    ++m_dReadCount;
    ReadData(manager, handle, transactionHandle, m_ReceiveBytes.data(), readSize, &delivered, &ignored);
    // Only what the interface delivered is answer data, whatever the read's result.
    m_ReceiveBytes.resize(std::min<std::uint32_t>(delivered, readSize));
    if (m_ReceiveBytes.empty()) return false;
  }
  *byte = m_ReceiveBytes[m_dReadPosition++];
  return true;
}

bool CGatewayKorvelSerialV2ToI::ReceiveFrame(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                             BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc,
                                             DWORD timeout, CErrorInfo* error) {
  if (manager == nullptr || handle == 0 || data == nullptr || m_pReceiveFrame == nullptr) {
    return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  }
  if (error != nullptr) error->Reset();
  const auto expected = static_cast<std::uint32_t>(data->size());
  m_ReceiveBytes.clear();
  m_dReceiveLength = 0;
  m_dReadPosition = 0;
  m_dReadCount = 0;
  const DWORD start = GetTickCount();

  RxState state = RxState::WaitDle;
  std::uint32_t readSize = kReadHead;
  bool dle = false;
  BYTE answerOpCode = 0;
  BYTE answerLength = 0;
  std::uint32_t remaining = 0;
  std::uint32_t stored = 0;

  // Inside the frame a 0x90 announces either a doubled 0x90 or a new frame start (0x90 0x02).
  enum class Escape { None, Pending, Doubled, Restart, Broken };
  auto escape = [&dle](BYTE byte) {
    if (!dle) {
      if (byte != kV2Dle) return Escape::None;
      dle = true;
      return Escape::Pending;
    }
    dle = false;
    if (byte == kV2Dle) return Escape::Doubled;
    return byte == kV2Stx ? Escape::Restart : Escape::Broken;
  };
  auto restart = [&] {
    state = RxState::ReadOpCode;
    answerOpCode = 0;
    dle = false;
    readSize = kReadAfterStx;
    stored = 0;
  };

  for (;;) {
    if (state == RxState::WaitDle && static_cast<DWORD>(GetTickCount() - start) >= timeout) {
      return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2Reading);
    }
    BYTE byte = 0;
    if (!ReadByte(manager, handle, transactionHandle, readSize, &byte)) {
      RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2Reading);
      if (state == RxState::WaitDle) continue;
      return false;
    }
    switch (state) {
      case RxState::WaitDle:
        if (byte == kV2Dle) {
          state = RxState::WaitStx;
          readSize = kReadAfterDle;
        }
        break;
      case RxState::WaitStx:
        if (byte == kV2Stx) {
          restart();
        } else if (byte != kV2Dle) {
          // No frame starts here: wait for the next DLE within the same time-out.
          state = RxState::WaitDle;
          readSize = kReadHead;
        }
        break;
      case RxState::ReadOpCode:
      case RxState::ReadLength: {
        const Escape kind = escape(byte);
        if (kind == Escape::Pending) break;
        if (kind == Escape::Restart) {
          restart();
          break;
        }
        if (kind == Escape::Broken) return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2Destuffing);
        if (state == RxState::ReadOpCode) {
          answerOpCode = byte;
          state = RxState::ReadLength;
          readSize = kReadAfterOpCode;
          break;
        }
        answerLength = byte;
        m_pReceiveFrame->PrepareReceiveFrame(answerLength, answerOpCode, expected);
        remaining = m_pReceiveFrame->GetBufferLength() - 4;
        readSize = remaining;
        stored = 0;
        state = RxState::ReadDataAndCrc;
        break;
      }
      case RxState::ReadDataAndCrc: {
        const Escape kind = escape(byte);
        if (kind == Escape::Pending) break;
        if (kind == Escape::Restart) {
          restart();
          break;
        }
        if (kind == Escape::Broken) return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2Destuffing);
        m_pReceiveFrame->GetImage()[4 + stored++] = byte;
        readSize = --remaining;
        if (remaining != 0) break;
        if (!m_pReceiveFrame->CheckCrc()) return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV2BadCrc);
        if (error != nullptr) error->Reset();
        return m_pReceiveFrame->GetFrameData(opCode, length, data, crc);
      }
    }
  }
}

template <class Body>
bool CGatewayKorvelSerialV2ToI::RunProtocolCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                   std::int32_t transaction, Body body) {
  if (command == nullptr || manager == nullptr) return false;
  // A thread that kept the gateway from its last command goes on; any other waits for it.
  if (!IsLocked() && !Lock()) return false;
  CopyLayerParameters(command);

  Exchange exchange;
  exchange.manager = manager;
  exchange.handle = handle;
  exchange.transaction = transaction;
  BYTE keepLock = 0;
  const bool given = Get(*command, kV2OpCode, &exchange.opCode) && Get(*command, kV2KeepLock, &keepLock);
  const std::span<const BYTE> data = GetBytes(*command, kV2Data);
  exchange.data.assign(data.begin(), data.end());
  exchange.timeout = static_cast<DWORD>(command->GetContextValue());
  exchange.expected = command->GetReturnParameterLength(kV2Data);

  CErrorInfo error;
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

  if (keepLock == 0) Unlock();
  return result;
}

bool CGatewayKorvelSerialV2ToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle) {
  return RunProtocolCommand(command, manager, handle, transactionHandle, [this](Exchange& exchange, CErrorInfo* error) {
    CErrorInfo sendError;
    std::vector<BYTE> request = exchange.data;
    const bool sent = SendFrame(&sendError, exchange.manager, exchange.handle, exchange.transaction, exchange.opCode,
                                &exchange.length, &request, &exchange.crc);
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

bool CGatewayKorvelSerialV2ToI::AbortProtocol(CCommandRoot* command, CInterfaceManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  Unlock();
  CErrorInfo none;
  command->SetStatus(true, &none);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The byte stream through interface commands

CGatewayKorvelSerialV2ToStream::~CGatewayKorvelSerialV2ToStream() = default;

bool CGatewayKorvelSerialV2ToStream::ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                              BYTE* buffer, DWORD count, DWORD* read, CErrorInfo* error) {
  return m_Stream.ReadData(manager, handle, transactionHandle, buffer, count, read, error);
}

bool CGatewayKorvelSerialV2ToStream::WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                               const BYTE* bytes, DWORD count, DWORD* written, CErrorInfo* error) {
  return m_Stream.WriteData(manager, handle, transactionHandle, bytes, count, written, error);
}

bool CGatewayKorvelSerialV2ToStream::CopyLayerParameters(CCommandRoot* command) {
  return m_Stream.CopyLayerParameters(command);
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
  // The driver name is asked and kept under the gateway lock, as everything else of an exchange; the
  // exchange below finds the lock held and releases it by the KeepLock rule.
  if (!IsLocked() && !Lock()) return false;
  if (m_sDriverName.empty()) {
    CStdStr<WCHAR> name;
    CStdStr<WCHAR> version;
    if (manager->I_GetDriverInfo(handle, &name, &version, nullptr) != 0) {
      m_sDriverName = name;
      m_sDriverVersion = version;
    }
  }
  if (m_sDriverName == CStdStr<WCHAR>(u"FTD2xx")) {
    return ProcessProtocolFtd2xx(command, manager, handle, transactionHandle);
  }
  return CGatewayKorvelSerialV2ToI::ProcessProtocol(command, manager, handle, transactionHandle);
}

bool CGatewayKorvelSerialV2ToUSB::ProcessProtocolFtd2xx(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                        std::int32_t transactionHandle) {
  return RunProtocolCommand(command, manager, handle, transactionHandle, [this](Exchange& exchange, CErrorInfo* error) {
    std::atomic<bool>& retry = RetryFlag();
    bool result = false;
    for (int attempt = 0;;) {
      // An aborted handle ends the exchange; the attempts made keep their error.
      if (GetLockMode() != 0) break;
      CErrorInfo sendError;
      CErrorInfo receiveError;
      std::vector<BYTE> request = exchange.data;
      const bool sent = SendFrame(&sendError, exchange.manager, exchange.handle, exchange.transaction, exchange.opCode,
                                  &exchange.length, &request, &exchange.crc);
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
      std::this_thread::sleep_for(kFtdiPause);
      if (++attempt >= kFtdiAttempts) break;
    }
    return result;
  });
}
