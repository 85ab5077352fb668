#include "comm/interfaces/manager/McpBridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/time.h"

namespace korvel::comm {
namespace {

bool IsErrorStatus(BYTE status) { return status >= 0xF7 && status <= 0xFD; }

// Status 0 is success; an error status becomes the error code without producer; others fail silently.
bool CheckStatus(BYTE status, CErrorInfo* error) {
  if (status == 0) return true;
  if (IsErrorStatus(status) && error != nullptr) error->SetError(status, nullptr);
  return false;
}

void SetOut(DWORD* out, DWORD value) {
  if (out != nullptr) *out = value;
}

}  // namespace

CMcpBridge::CMcpBridge(IHidReportDevice& device, std::function<DWORD()> timeoutMs, TraceWrite trace,
                       korvel::system::Clock* clock)
    : m_Device(device),
      m_Timeout(std::move(timeoutMs)),
      m_Trace(std::move(trace)),
      m_pClock(clock != nullptr ? clock : &korvel::system::Clock::Real()) {}

bool CMcpBridge::IsReady() const { return m_Device.IsLibraryAvailable() && m_Device.IsOpen(); }

bool CMcpBridge::WriteReport(const BYTE* bytes, DWORD count, DWORD* written) {
  SetOut(written, 0);
  const DWORD length = m_Device.GetOutputReportLength();
  if (!IsReady() || bytes == nullptr || count == 0 || length < 2) return false;
  const DWORD dataLength = std::min(count, length - 1);
  std::vector<BYTE> report(length, 0);
  std::memcpy(report.data() + 1, bytes, dataLength);
  DWORD done = 0;
  const bool result = m_Device.WriteReport(report.data(), length, &done, m_Timeout()) && done == length;
  const DWORD moved = result ? dataLength : 0;
  SetOut(written, moved);
  if (m_Trace) m_Trace(result, bytes, dataLength, &moved);
  return result;
}

bool CMcpBridge::ReadReport(BYTE* destination, DWORD capacity, DWORD* read) {
  SetOut(read, 0);
  const DWORD length = m_Device.GetInputReportLength();
  if (!IsReady() || destination == nullptr || length == 0) return false;
  std::vector<BYTE> report(length, 0);
  DWORD received = 0;
  if (!m_Device.ReadReport(report.data(), length, &received, m_Timeout()) || received == 0) return false;
  const DWORD n = std::min(received, length) - 1;
  if (n > capacity) return false;
  std::memcpy(destination, report.data() + 1, n);
  SetOut(read, n);
  return true;
}

bool CMcpBridge::McpExchange(const BYTE* request, BYTE* answer, DWORD* written, DWORD* read, CErrorInfo* error) {
  SetOut(written, 0);
  SetOut(read, 0);
  if (request == nullptr || answer == nullptr) return false;
  const DWORD outLength = m_Device.GetOutputReportLength();
  const DWORD inLength = m_Device.GetInputReportLength();
  const DWORD writeSize = outLength == 0 ? 0 : std::min<DWORD>(outLength - 1, kMcpCommandSize);
  const DWORD readSize = inLength == 0 ? 0 : std::min<DWORD>(inLength - 1, kMcpCommandSize);
  DWORD done = 0;
  if (!WriteReport(request, writeSize, &done) || done != writeSize) return false;
  BYTE reply[kMcpCommandSize] = {};
  if (!ReadReport(reply, readSize, &done) || done != readSize || reply[0] != request[0]) return false;
  if (!CheckStatus(reply[1], error)) return false;
  std::memcpy(answer, reply, kMcpCommandSize);
  SetOut(written, writeSize);
  SetOut(read, readSize);
  return true;
}

bool CMcpBridge::McpCommand(const BYTE* payload, CErrorInfo* error, BYTE code, BYTE subCommand, BYTE* answerPayload) {
  if (!IsReady()) return false;
  BYTE request[kMcpCommandSize] = {code, subCommand};
  if (payload != nullptr) std::memcpy(request + 4, payload, kMcpPayloadSize);
  BYTE answer[kMcpCommandSize] = {};
  DWORD written = 0;
  DWORD read = 0;
  if (!McpExchange(request, answer, &written, &read, error)) return false;
  if (written != kMcpCommandSize || read != kMcpCommandSize) return false;
  // The power-up and EEPROM commands repeat their sub-command.
  if ((code == kMcpReadEeprom || code == kMcpWritePowerUp || code == kMcpReadPowerUp) && answer[2] != subCommand) {
    return false;
  }
  if (answerPayload != nullptr) std::memcpy(answerPayload, answer + 4, kMcpPayloadSize);
  return true;
}

bool CMcpBridge::McpSetCommand(const BYTE* payload, CErrorInfo* error, BYTE code, BYTE subCommand) {
  return McpCommand(payload, error, code, subCommand, nullptr);
}

bool CMcpBridge::McpGetCommand(CErrorInfo* error, BYTE code, BYTE subCommand, BYTE* payload) {
  return McpCommand(nullptr, error, code, subCommand, payload);
}

bool CMcpBridge::McpSetTransactionSize(DWORD bytes) {
  BYTE settings[kMcpPayloadSize] = {};
  if (!McpGetCommand(nullptr, kMcpGetSpiSettings, 0, settings)) return false;
  if (bytes > 0xFFFF) return false;
  const DWORD current = settings[14] | (static_cast<DWORD>(settings[15]) << 8);
  if (current == bytes) return true;
  BYTE payload[kMcpPayloadSize] = {};
  std::memcpy(payload, settings, kMcpSpiSettingsSize);
  payload[14] = static_cast<BYTE>(bytes & 0xFF);
  payload[15] = static_cast<BYTE>(bytes >> 8);
  return McpSetCommand(payload, nullptr, kMcpSetSpiSettings, 0);
}

bool CMcpBridge::McpSpiStep(const BYTE* data, DWORD sendCount, BYTE* receive, DWORD receiveCount, DWORD* sent,
                            DWORD* received, BYTE* engineStatus, CErrorInfo* error) {
  if (error != nullptr) error->Reset();
  SetOut(sent, 0);
  SetOut(received, 0);
  if (engineStatus != nullptr) *engineStatus = 0;
  if (data == nullptr && receive == nullptr) return false;
  const DWORD n = data == nullptr ? 0 : std::min(sendCount, kMcpPayloadSize);
  BYTE request[kMcpCommandSize] = {kMcpSpiTransfer, static_cast<BYTE>((n + receiveCount) % 256)};
  if (n > 0) std::memcpy(request + 4, data, n);
  DWORD done = 0;
  if (!WriteReport(request, kMcpCommandSize, &done) || done != kMcpCommandSize) return false;
  BYTE answer[kMcpCommandSize] = {};
  if (!ReadReport(answer, kMcpCommandSize, &done) || done != kMcpCommandSize || answer[0] != kMcpSpiTransfer) {
    return false;
  }
  if (!CheckStatus(answer[1], error)) return false;
  if (engineStatus != nullptr) *engineStatus = answer[3];
  if (receive != nullptr && receiveCount > 0) {
    // Never more than the answer's payload, whatever count the bridge claims.
    const DWORD count = std::min({receiveCount, static_cast<DWORD>(answer[2]), kMcpPayloadSize});
    std::memcpy(receive, answer + 4, count);
    SetOut(received, count);
  }
  SetOut(sent, n);
  return true;
}

bool CMcpBridge::RunTransaction(const BYTE* data, DWORD sendCount, BYTE* receive, DWORD receiveCount) {
  std::vector<BYTE> scratch(receiveCount == 0 ? 1 : receiveCount, 0);
  DWORD receivePosition = 0;
  const DWORD start = m_pClock->Tick();
  const DWORD timeout = m_Timeout();
  while (korvel::system::TickDiff(m_pClock->Tick(), start) < timeout) {
    DWORD sent = 0;
    DWORD received = 0;
    BYTE engine = 0;
    CErrorInfo dropped;
    if (!McpSpiStep(sendCount > 0 ? data : nullptr, sendCount, scratch.data() + receivePosition, receiveCount, &sent,
                    &received, &engine, &dropped)) {
      continue;
    }
    if (data != nullptr) data += sent;
    sendCount -= std::min(sent, sendCount);
    received = std::min(received, receiveCount);
    receivePosition += received;
    receiveCount -= received;
    if (engine == kMcpEngineFinished) {
      if (receiveCount == 0) {
        if (receive != nullptr) std::memcpy(receive, scratch.data(), receivePosition);
        return true;
      }
      if (!McpSetTransactionSize(sendCount + receiveCount)) return false;
    }
  }
  return false;
}

bool CMcpBridge::McpWrite(const BYTE* bytes, DWORD count, DWORD* written) {
  SetOut(written, 0);
  if (!IsReady()) return false;
  DWORD done = 0;
  while (done < count) {
    const DWORD chunk = std::min(count - done, kMcpPayloadSize);
    if (!McpSetTransactionSize(chunk)) break;
    if (!RunTransaction(bytes + done, chunk, nullptr, chunk)) break;
    done += chunk;
    SetOut(written, done);
  }
  return done == count;
}

bool CMcpBridge::McpRead(BYTE* destination, DWORD count, DWORD* read) {
  SetOut(read, 0);
  if (!IsReady()) return false;
  DWORD done = 0;
  while (done < count) {
    const DWORD chunk = std::min(count - done, kMcpPayloadSize);
    if (!McpSetTransactionSize(chunk)) break;
    if (!RunTransaction(nullptr, 0, destination + done, chunk)) break;
    done += chunk;
    SetOut(read, done);
  }
  return done == count;
}

bool CMcpBridge::McpTransfer(const BYTE* data, DWORD sendCount, DWORD* written, BYTE* receive, DWORD receiveCount,
                             DWORD* read) {
  SetOut(written, 0);
  SetOut(read, 0);
  if (!IsReady()) return false;
  const DWORD total = sendCount + receiveCount;
  if (!McpSetTransactionSize(total)) return false;
  std::vector<BYTE> clocked(total == 0 ? 1 : total, 0);
  if (!RunTransaction(data, sendCount, clocked.data(), total)) return false;
  if (receive != nullptr && receiveCount > 0) std::memcpy(receive, clocked.data() + sendCount, receiveCount);
  SetOut(written, sendCount);
  SetOut(read, receiveCount);
  return true;
}

}  // namespace korvel::comm
