/*
 * Carries out serial V1 exchanges over an interface manager. A handler reads the request from the
 * command's parameters, SendFrame writes it in two parts that the device confirms one by one, and
 * ReceiveFrame lets m_Receiver take in the answer. DispatchTable ties the command ids to the
 * handlers; those that move data do so inside RunLocked. The built request stays in m_pSendFrame
 * and the reception state in m_Receiver, so both are shared by successive exchanges of one
 * gateway.
 */
#include "comm/protocols/serial/GatewayKorvelSerialV1ToI.h"

#include <algorithm>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/serial/SerialCommands.h"

using namespace korvel::comm;

namespace {

// What was sent goes back into the command's parameters.
void WriteBackRequest(CCommandRoot& command, BYTE length, const std::vector<BYTE>& data, WORD crc) {
  // The data includes the pad byte of an odd request: 3 bytes come back as 4, with Len-1 = 1.
  Set(command, kV1Len, length);
  SetBytes(command, kV1Data, data);
  Set(command, kV1Crc, crc);
}

// The opcode and the data of a request command; false (0x1000000C) for a command without an opcode.
bool ReadRequest(const CCommandRoot& command, const CErrorHandling* handling, BYTE* opCode, std::vector<BYTE>* data,
                 CErrorInfo* error) {
  // Copied rather than viewed, because BuildFrame may append a pad byte to the vector it gets.
  const std::span<const BYTE> given = GetBytes(command, kV1Data);
  data->assign(given.begin(), given.end());
  return Get(command, kV1OpCode, opCode) || RaiseGatewayError(error, handling, kErrorBadParameter);
}

}  // namespace

CGatewayKorvelSerialV1ToI::CGatewayKorvelSerialV1ToI() : m_pSendFrame(std::make_unique<CKorvelSerialV1Frame>()) {}

std::span<const CGatewayKorvelSerialV1ToI::Row> CGatewayKorvelSerialV1ToI::DispatchTable() {
  // Static, so the rows outlive the call that hands them out.
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdSerialV1Protocol, &CGatewayKorvelSerialV1ToI::ProcessProtocol},
      {kCmdSerialV1SendFrame, &CGatewayKorvelSerialV1ToI::ProcessSendFrame},
      {kCmdSerialV1AbortProtocol, &CGatewayKorvelSerialV1ToI::AbortProtocol},
  });
  return kTable.Rows();
}

bool CGatewayKorvelSerialV1ToI::ReadAck(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                        CErrorInfo* error) {
  BYTE ack = 0;
  if (!ReadByte(manager, handle, transactionHandle, &ack, error)) return false;
  // Whatever differs from kV1AckOkay is a refusal, not just kV1AckFailed.
  if (ack != kV1AckOkay) return RaiseGatewayError(error, GetErrorHandling(), kErrorSerialV1NegativeAck);
  return true;
}

bool CGatewayKorvelSerialV1ToI::SendFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transactionHandle, BYTE opCode, BYTE* length,
                                          std::vector<BYTE>* data, WORD* crc) {
  const std::vector<BYTE>* built = FrameRequest(error, manager, handle, m_pSendFrame.get(), opCode, length, data, crc);
  // Without a frame nothing has been written, so the device sees no trace of the request.
  if (built == nullptr) return false;
  const std::vector<BYTE>& frame = *built;
  // The opcode goes out alone and has to be confirmed before the rest follows. With two data bytes
  // the frame is 6 bytes long: 1 is written here and 5 after the first acknowledgement.
  if (!WriteExact(manager, handle, transactionHandle, frame.data(), 1, error)) return false;
  if (!ReadAck(manager, handle, transactionHandle, error)) return false;
  if (!WriteExact(manager, handle, transactionHandle, frame.data() + 1, static_cast<DWORD>(frame.size() - 1), error)) {
    return false;
  }
  if (!ReadAck(manager, handle, transactionHandle, error)) return false;
  // Clears a code that an earlier step may have left, so that success is not reported together
  // with an error.
  if (error != nullptr) error->Reset();
  return true;
}

bool CGatewayKorvelSerialV1ToI::ReceiveFrame(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                             BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc,
                                             DWORD timeout, CErrorInfo* error) {
  // Checked before Begin, so a refused call leaves the receiver as it was.
  if (manager == nullptr || handle == 0) return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  CErrorInfo local;
  // A caller may pass no error object; the local one then takes its place for the steps below.
  if (error == nullptr) error = &local;
  error->Reset();
  // The time-out bounds the wait for the opcode, not the whole frame. 0 sets no bound at all.
  m_Receiver.Begin(GetClock().Now(), timeout);
  // The order matters: the frame is read out only after the reception has succeeded, and the
  // outputs stay untouched otherwise.
  return ReceiveConfirmed(m_Receiver, manager, handle, transactionHandle, error) &&
         m_Receiver.GetFrameData(opCode, length, data, crc);
}

// Takes an answer off the line that has already arrived, confirming it like an expected one. Begin
// gets drain = true, which turns the time-out of 0 from "no bound" into "only what has come".
// Finding nothing is a normal outcome, so result and error are dropped.
void CGatewayKorvelSerialV1ToI::DrainLateAnswer(CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle) {
  CErrorInfo ignored;
  m_Receiver.Begin(GetClock().Now(), 0, true);
  ReceiveConfirmed(m_Receiver, manager, handle, transactionHandle, &ignored);
}

bool CGatewayKorvelSerialV1ToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                std::int32_t transactionHandle) {
  return RunLocked(
      command, manager, handle, transactionHandle, true, [&](CErrorInfo& error, bool& keep) KORVEL_REQUIRES(this) {
        BYTE opCode = 0;
        std::vector<BYTE> data;
        BYTE keepLock = 0;
        BYTE length = 0;
        WORD crc = 0;
        BYTE answerOpCode = 0;
        BYTE answerLength = 0;
        std::vector<BYTE> answerData;
        WORD answerCrc = 0;
        // Short-circuits at the first missing parameter. If the opcode is missing, KeepLock is not
        // read and stays 0.
        const bool given = ReadRequest(*command, GetErrorHandling(), &opCode, &data, &error) &&
                           (Get(*command, kV1KeepLock, &keepLock) ||
                            RaiseGatewayError(&error, GetErrorHandling(), kErrorBadParameter));
        bool result = given && SendFrame(&error, manager, handle, transactionHandle, opCode, &length, &data, &crc);
        // BuildFrame empties the buffer before it checks its input, so a refused request leaves
        // length 0. The test of given is needed as well: without a call of SendFrame the buffer
        // may still hold the frame of an earlier command.
        const bool built = given && m_pSendFrame->GetBufferLength() != 0;
        if (result) {
          // The command's context value serves as the answer time-out.
          result = ReceiveFrame(manager, handle, transactionHandle, &answerOpCode, &answerLength, &answerData,
                                &answerCrc, static_cast<DWORD>(command->GetContextValue()), &error);
        }
        command->SetStatus(result, &error);
        // Done for a failed exchange too, as long as a frame was built: the command then shows the
        // padded data and the CRC that belong to the failure.
        if (built) WriteBackRequest(*command, length, data, crc);
        if (!result) {
          // A failed exchange returns no answer.
          answerOpCode = 0;
          answerLength = 0;
          answerData.clear();
          answerCrc = 0;
        }
        // Set on failure as well, with the zeros from above, so that a reused command does not
        // keep the answer of its previous run.
        SetReturn(*command, kV1OpCode, answerOpCode);
        SetReturn(*command, kV1Len, answerLength);
        SetReturnBytes(*command, kV1Data, answerData);
        SetReturn(*command, kV1Crc, answerCrc);
        // Follows the parameter whether or not the exchange succeeded.
        keep = keepLock != 0;
        return result;
      });
}

bool CGatewayKorvelSerialV1ToI::ProcessSendFrame(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                                 std::int32_t transactionHandle) {
  // Ends after the second acknowledgement without reading an answer, so success means only that
  // the device confirmed both parts. The second lambda argument is left alone, as this command has
  // no KeepLock.
  return RunLocked(command, manager, handle, transactionHandle, true,
                   [&](CErrorInfo& error, bool&) KORVEL_REQUIRES(this) {
                     BYTE opCode = 0;
                     std::vector<BYTE> data;
                     BYTE length = 0;
                     WORD crc = 0;
                     const bool given = ReadRequest(*command, GetErrorHandling(), &opCode, &data, &error);
                     const bool result =
                         given && SendFrame(&error, manager, handle, transactionHandle, opCode, &length, &data, &crc);
                     command->SetStatus(result, &error);
                     if (given && m_pSendFrame->GetBufferLength() != 0) WriteBackRequest(*command, length, data, crc);
                     return result;
                   });
}

// ---------------------------------------------------------------------------------------------------------

CGatewayKorvelSerialV1ToRS232::CGatewayKorvelSerialV1ToRS232() {
  m_Stream.Create<CCommand_I_RS232>(kCmdRs232WriteData, kCmdRs232ReadData);
}
