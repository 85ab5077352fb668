#pragma once
// What the five device gateways over serial protocol V2 share. Each device command becomes one V2
// request (an opcode and a data block) on a prepared "Korvel Serial V2 Protocol" command; the protocol
// stack frames it, sends it and returns the data block of the answer. Every answer begins with the
// device's 32-bit error code (little-endian, 0 = no error).
//
// Segmented transfers: the initiating step takes the gateway lock and sends with KeepLock 1, so the
// protocol stack keeps its own lock and the protocol stack handle for the calling thread too; the
// segment steps only test that the calling thread holds the gateway lock and send with KeepLock 1. A
// failed step, the last segment or "AbortSegmentedTransfer" ends the transfer: the prepared abort
// command ("Korvel Serial V2 Abort Protocol") releases the stack's kept lock, then the gateway lock is
// given back. Another thread's command waits at the gateway lock for the whole transfer. The prepared
// commands are used under the gateway lock.
//
// Before each request the returned "Data" of the prepared command is set to what the step expects
// (empty unless a size is given): the stack reads an answer whose Len is 0 with that many bytes, and an
// earlier answer's size must never decide how the next one is read.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "platform/dispatch/DispatchTable.h"

namespace korvel::comm {

// The request shapes of the serial V2 families: most of their device commands are one V2 request each
// and differ only in data (opcode, answer sizes, where the command's parameters go in the request and
// what the answer returns). A family lists them as rows of its dispatch table; one handler of the base
// (RunRequestShape) runs them all.

// One field of a request: the command's parameter `parameter` as `width` little-endian bytes (read as a
// value of that width), or `width` zero bytes for kV2ZeroField. A width of 0 ends the address.
struct V2Field {
  BYTE parameter = 0;
  BYTE width = 0;
};
inline constexpr BYTE kV2ZeroField = 0xFF;
inline constexpr BYTE kV2NoParameter = 0xFF;

// How the request runs: a plain request; the initiating step of a segmented transfer (KeepLock, the
// transfer stays open after a success); network management (the last address field is the service's
// specifier, and a node that resets may go away before it answers).
enum class V2Transfer : BYTE { Plain, Initiate, NetworkManagement };

// What follows the address fields:
//   None          nothing;
//   Expedited     the 4 value bytes of an object write: the octets of `valueParameter`, as many as the
//                 32-bit `lengthParameter` says (kV2NoParameter: as many as the octets hold); more than 4
//                 is refused with 0x1000000C;
//   ObjectLength  the 32-bit `valueParameter` (the length of a segmented write);
//   CanFrame      the 16-bit length `lengthParameter` (2 bytes), then that many octets of `valueParameter`
//                 filled with 0 to 8; a length above 8 or above the octets is refused with 0x1000000C;
//   CanLength     the 16-bit length `lengthParameter` (2 bytes); above 8 is refused with 0x1000000C, and
//                 the answer carries that many frame bytes after the error code;
//   LssFrame      up to 8 octets of `valueParameter`, filled with 0 to 8.
enum class V2Value : BYTE { None, Expedited, ObjectLength, CanFrame, CanLength, LssFrame };

// What the answer returns, from return parameter 0 on: the device's error code, then
//   Code          nothing more;
//   Value         the 4 value bytes of an object (0 where the answer has none);
//   Length        the 32-bit object length at answer offset 4;
//   Frame         the frame bytes the answer holds (as many as the CanLength asked for, 8 for LSS);
// then the row's `constants` (values the family returns for positions its device does not answer).
enum class V2Answer : BYTE { Code, Value, Length, Frame };

struct V2RequestShape {
  BYTE opCode = 0;
  // The answer sizes accepted and the bytes taken apart (see CGatewayDCStoKorvelSerialV2::Exchange).
  std::uint32_t minSize = 0;
  std::uint32_t maxSize = 0xFFFFFFFFu;
  std::uint32_t fieldsSize = 0;
  V2Transfer transfer = V2Transfer::Plain;
  std::array<V2Field, 4> address{};
  V2Value value = V2Value::None;
  BYTE valueParameter = kV2NoParameter;
  BYTE lengthParameter = kV2NoParameter;
  // A truth value that, when set, refuses the command with 0x10000010 (a form the device lacks).
  BYTE unsupportedIf = kV2NoParameter;
  V2Answer answer = V2Answer::Code;
  std::array<std::uint32_t, 2> constants{};
  BYTE constantCount = 0;
};

// The object requests every family carries, by their data: the opcode, the address fields and where
// the command keeps the rest. Their answers: a read 8 bytes (error code and 4 value bytes), a write 4.
constexpr V2RequestShape ObjectRead(BYTE opCode, const std::array<V2Field, 4>& address,
                                    BYTE unsupportedIf = kV2NoParameter) {
  return {.opCode = opCode,
          .minSize = 8,
          .maxSize = 8,
          .fieldsSize = 8,
          .address = address,
          .unsupportedIf = unsupportedIf,
          .answer = V2Answer::Value};
}
// `lengthParameter` kV2NoParameter: the value's own length.
constexpr V2RequestShape ObjectWrite(BYTE opCode, const std::array<V2Field, 4>& address, BYTE valueParameter,
                                     BYTE lengthParameter = kV2NoParameter) {
  return {.opCode = opCode,
          .minSize = 4,
          .maxSize = 4,
          .fieldsSize = 4,
          .address = address,
          .value = V2Value::Expedited,
          .valueParameter = valueParameter,
          .lengthParameter = lengthParameter};
}
// The initiating steps of a transfer: `answerSize` 8 with the object length in the answer, 4 without;
// `constants` follow the answer's returns.
constexpr V2RequestShape TransferReadStart(BYTE opCode, const std::array<V2Field, 4>& address, std::uint32_t answerSize,
                                           V2Answer answer, std::array<std::uint32_t, 2> constants = {},
                                           BYTE constantCount = 0, BYTE unsupportedIf = kV2NoParameter) {
  return {.opCode = opCode,
          .minSize = answerSize,
          .maxSize = answerSize,
          .fieldsSize = answerSize,
          .transfer = V2Transfer::Initiate,
          .address = address,
          .unsupportedIf = unsupportedIf,
          .answer = answer,
          .constants = constants,
          .constantCount = constantCount};
}
constexpr V2RequestShape TransferWriteStart(BYTE opCode, const std::array<V2Field, 4>& address, BYTE lengthParameter,
                                            std::array<std::uint32_t, 2> constants = {}, BYTE constantCount = 0) {
  return {.opCode = opCode,
          .minSize = 4,
          .maxSize = 4,
          .fieldsSize = 4,
          .transfer = V2Transfer::Initiate,
          .address = address,
          .value = V2Value::ObjectLength,
          .valueParameter = lengthParameter,
          .constants = constants,
          .constantCount = constantCount};
}

// The segment steps of a transfer, by their data. Two control layouts are on the wire: a length byte,
// then a control byte (Vantra, Brontal, Tovix2: a read's answer is the error code, the length, the
// control byte and the data), or one control byte whose low bits carry the length (the Lirak layout of
// Lirak2 and Lirak3: a read's answer is the error code, the control byte and the data). A read's request
// is the control byte and a second byte; a write's the length byte (when it has one), the control byte
// and the data.
struct V2SegmentControl {
  BYTE toggle = 0;  // the toggle bit
  BYTE last = 0;    // the bit that marks the last segment; 0: a clear `more` bit marks it
  BYTE more = 0;    // the bit that marks more segments to come
  BYTE length = 0;  // the bits of the length; 0: the length has a byte of its own before the control byte
};
inline constexpr V2SegmentControl kV2FlagControl{.toggle = 0x01, .last = 0x02};
inline constexpr V2SegmentControl kV2LirakControl{.toggle = 0x40, .more = 0x80, .length = 0x3F};

// What a segment step returns, position by position from 0:
//   ErrorCode         the device's error code;
//   SegmentLength     the length of the answer (its length byte, or the control byte's length bits);
//   SegmentControl    the answer's control byte;
//   Count             the data bytes that came (a segment that carries fewer bytes than its length
//                     announces is cut to the bytes received);
//   More              1 when the answer holds a control byte that does not mark the last segment;
//   ControlWithCount  the answer's control byte with the count in its length bits;
//   Data              the data bytes that came;
//   End               nothing more.
enum class V2SegmentReturn : BYTE {
  End,
  ErrorCode,
  SegmentLength,
  SegmentControl,
  Count,
  More,
  ControlWithCount,
  Data
};

// One segment step. Where the command keeps what the request is built of (a field of width 0: the
// command has no such parameter): either the control byte as it goes out (`controlByte`), or truth values
// (`toggle`; for a write `more`) from which the step builds it. `length`: the length of a write, or the
// size a read asks for in the control byte's length bits; above the most the layout carries it is cut to
// that most, or refused with 0x1000000C (`refuseLonger`). A write with neither takes the control byte's
// length bits; a write whose length is above the bytes of its data (`data`) is refused with 0x1000000C.
// A read's second request byte is `second` (0 without; `optionalSecond`: 0 when the command leaves it
// out). `minSize`, `maxSize` and `fieldsSize` are the answer rules of the exchange.
struct V2SegmentShape {
  BYTE opCode = 0;
  bool write = false;
  // A write's answer: exactly 6 bytes (the error code, the length written and the control byte).
  std::uint32_t minSize = 6;
  std::uint32_t maxSize = 6;
  std::uint32_t fieldsSize = 6;
  V2SegmentControl control{};
  V2Field controlByte{};
  V2Field toggle{};
  V2Field more{};
  V2Field length{};
  bool refuseLonger = false;
  V2Field second{};
  bool optionalSecond = false;
  BYTE data = kV2NoParameter;
  std::array<V2SegmentReturn, 4> returns{};
};

// The segment steps of the flag layout (Vantra, Tovix2): a read sends the control byte (parameter
// `control`) and the byte of parameter `second` and returns the error code, the count, the control byte
// and the data; a write takes the length, the control byte and the data (parameters 0 to 2) and returns
// the error code, the length and the control byte.
constexpr V2SegmentShape FlagSegmentRead(BYTE opCode, BYTE control, BYTE second, bool optionalSecond) {
  using enum V2SegmentReturn;
  return {.opCode = opCode,
          .minSize = 6,
          .maxSize = 262,
          .fieldsSize = 6,
          .control = kV2FlagControl,
          .controlByte = {control, 1},
          .second = {second, 1},
          .optionalSecond = optionalSecond,
          .returns = {ErrorCode, Count, SegmentControl, Data}};
}
constexpr V2SegmentShape FlagSegmentWrite(BYTE opCode) {
  using enum V2SegmentReturn;
  return {.opCode = opCode,
          .write = true,
          .control = kV2FlagControl,
          .controlByte = {1, 1},
          .length = {0, 1},
          .data = 2,
          .returns = {ErrorCode, SegmentLength, SegmentControl}};
}

// The names of the shapes' choices, for a family's table: `using namespace korvel::comm::v2_rows;` where the
// table is defined.
namespace v2_rows {
using enum V2Transfer;
using enum V2Value;
using enum V2Answer;
using enum V2SegmentReturn;
}  // namespace v2_rows

// Appends the fields of `fields` (up to the first of width 0) read through `in`; the value of the last
// one (0 for none or a zero field).
std::uint32_t AppendV2Fields(std::vector<BYTE>& data, const std::array<V2Field, 4>& fields, CommandReader& in);

}  // namespace korvel::comm

class CGatewayDCStoKorvelSerialV2 : public CGatewayDCStoPS {
 public:
  ~CGatewayDCStoKorvelSerialV2() override;

  // Hands the command's layer parameters, without the device layer's own set, to both prepared
  // commands; false, changing nothing, when the command carries no layer parameter stack.
  bool CopyLayerParameters(CCommandRoot* command) override KORVEL_REQUIRES(this);

  // One V2 request on the prepared request command. `answer` comes in with the bytes expected after a
  // Len of 0 (usually none) and goes out with the returned "Data", at most as many bytes as came in
  // when it came in non-empty. Request data that one V2 frame cannot carry is refused with 0x1000000C
  // (this gateway's producer) without sending. Otherwise the exchange's result and error; false
  // without a request command, a manager or an answer buffer.
  bool SendSerialV2Request(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transactionHandle,
                           BYTE opCode, const std::vector<BYTE>& data, BYTE keepLock, std::vector<BYTE>* answer,
                           CErrorInfo* error) KORVEL_REQUIRES(this);
  // Releases what the protocol stack keeps for an open transfer (the prepared abort command); its
  // result is not used.
  void ExecuteOnProtocolStack(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transactionHandle)
      KORVEL_REQUIRES(this);

  // The one handler of every request shape: reads the command's parameters as `shape` says, refuses
  // what the shape refuses without sending, runs the request (plain, initiating a transfer or network
  // management) and writes the returns, also after a failure.
  bool RunRequestShape(const korvel::comm::V2RequestShape& shape, CCommandRoot* command, CLayerManagerBase* manager,
                       std::uint32_t handle, std::int32_t transaction);
  // The one handler of every segment step: builds the request from the command's parameters as `shape`
  // says and runs it as a segment step (toggle checked, the last segment ends the transfer).
  bool RunSegmentShape(const korvel::comm::V2SegmentShape& shape, CCommandRoot* command, CLayerManagerBase* manager,
                       std::uint32_t handle, std::int32_t transaction);

  // The prepared commands, owned by the gateway (null when their creation failed). Test support: read
  // when no command runs.
  CCommand_PS_KorvelSerialV2* GetRequestCommand() const KORVEL_NO_THREAD_SAFETY_ANALYSIS { return m_pRequest.get(); }
  CCommand_PS_KorvelSerialV2* GetAbortCommand() const KORVEL_NO_THREAD_SAFETY_ANALYSIS { return m_pAbort.get(); }

 protected:
  CGatewayDCStoKorvelSerialV2();

  // The entry checks of ExecuteCommand: a device command and a protocol stack manager (none only for
  // "AbortSegmentedTransfer", which still gives the gateway lock back); otherwise the command stays
  // untouched.
  bool AcceptSerialV2Command(CCommandRoot* command, void* target, CLayerManagerBase** manager) const;
  // The frame of the five gateways: the entry checks, then the handler of the command's id in `rows` with
  // the manager, the protocol stack handle (`argument`) and the transaction.
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void* target, void* argument,
                  std::int32_t transactionHandle) {
    CLayerManagerBase* manager = nullptr;
    return AcceptSerialV2Command(command, target, &manager) &&
           korvel::comm::DispatchCommand(rows, self, command, manager, HandleFromArgument(argument), transactionHandle);
  }

  // Deletes the prepared commands, then creates both anew; false when one could not be defined.
  bool CreateProtocolCommands() KORVEL_REQUIRES(this);

  // The one "AbortSegmentedTransfer" of the five gateways: waits for the gateway lock (at once for the
  // thread that holds the transfer), runs the abort command and gives the lock back. The device
  // command's parameters are not read and nothing is written into it; the abort's result is returned
  // (false when nothing could be run).
  bool AbortSegmentedTransfer(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                              std::int32_t transactionHandle);

  // The answer rules of one request. `minSize` and `maxSize` are the answer sizes accepted (another
  // size after a successful exchange fails with 0x34000004 and this gateway's producer), `fieldsSize`
  // the bytes the step takes apart (fewer: failure without error code); then a device error code other
  // than 0 fails with that code and no producer. `preset` is the answer size expected after a Len of 0.
  struct Exchange {
    std::vector<BYTE> answer;
    CErrorInfo error;
    bool answered = false;  // the exchange succeeded with an accepted size
    // A field of the answer; 0 when the answer does not hold all its bytes.
    std::uint32_t Field(std::size_t offset, std::uint32_t width) const {
      return offset + width <= answer.size() ? korvel::comm::ReadLittleEndian(answer, offset, width) : 0;
    }
    // The device's error code, once the answer was accepted.
    std::uint32_t DeviceCode() const { return Field(0, 4); }
    // `count` bytes from `offset`: those the answer holds, or (fixed) exactly `count`, 0 where missing.
    std::vector<BYTE> Octets(std::size_t offset, std::size_t count, bool fixed) const;
  };

  // One request of a command table: opcode, request data, the answer sizes accepted and the bytes
  // taken apart, the size expected after a Len of 0; a refusal code of this gateway fails the step
  // without sending.
  struct Step {
    Step(BYTE op, std::uint32_t minimum, std::uint32_t maximum, std::uint32_t fields)
        : opCode(op), minSize(minimum), maxSize(maximum), fieldsSize(fields) {}
    BYTE opCode = 0;
    std::vector<BYTE> data;
    std::uint32_t minSize = 0;
    std::uint32_t maxSize = 0xFFFFFFFFu;
    std::uint32_t fieldsSize = 0;
    std::uint32_t refusal = 0;
    std::uint32_t preset = 0;
    // Refuses the step with 0x1000000C when `parameters` could not read every value the step is built of.
    void RequireParameters(const korvel::comm::CommandReader& parameters) {
      if (!parameters.Ok()) refusal = korvel::comm::kErrorBadParameter;
    }
  };
  // Writes a command's return parameters from the exchange, also after a failure.
  using Returns = std::function<void(CCommandRoot& command, const Exchange& exchange)>;
  using Check = std::function<bool(const Exchange& exchange)>;

  // The refusal, or the request with the answer rules.
  bool Run(const Step& step, BYTE keepLock, CLayerManagerBase* manager, std::uint32_t handle,
           std::int32_t transactionHandle, Exchange& exchange) KORVEL_REQUIRES(this);
  // A plain request: lock, layer parameters, request, status, return parameters, unlock.
  bool PlainRequest(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                    std::int32_t transactionHandle, const Step& step, const Returns& returns);
  // The initiating step of a transfer: as a plain request with KeepLock 1; a success keeps the locks,
  // a failure ends the transfer.
  bool InitiateTransfer(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                        std::int32_t transactionHandle, const Step& step, const Returns& returns);
  // A segment step: only on the thread that holds the transfer; a toggle that `toggleMatches` refuses
  // fails a step that succeeded so far with 0x05030000 (this gateway's producer); a failed step or the
  // last one (`isLast`) ends the transfer.
  bool SegmentStep(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                   std::int32_t transactionHandle, const Step& step, const Check& toggleMatches, const Check& isLast,
                   const Returns& returns);
  bool Request(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transactionHandle, BYTE opCode,
               const std::vector<BYTE>& data, BYTE keepLock, std::uint32_t minSize, std::uint32_t maxSize,
               std::uint32_t fieldsSize, Exchange& exchange, std::uint32_t preset = 0) KORVEL_REQUIRES(this);
  // Ends an open transfer: the abort command, then the command's hold gives the gateway lock back.
  void EndTransfer(CCommandLock& lock, CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transactionHandle)
      KORVEL_REQUIRES(this);

  // "SendNMTService": the answer is not examined. A reset of the node (specifier 0x81) or of its
  // communication (0x82) succeeds when the node went away before its answer came, but a request that
  // could not be sent fails with the exchange's error; any other specifier follows the exchange and
  // fails without error code.
  // A command whose values `parameters` could not read fails with 0x1000000C without sending.
  bool NetworkManagementRequest(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                std::int32_t transaction, BYTE opCode, const std::vector<BYTE>& data,
                                std::uint32_t specifier, const korvel::comm::CommandReader& parameters);

  std::unique_ptr<CCommand_PS_KorvelSerialV2> m_pRequest KORVEL_GUARDED_BY(this);  // reused by every device command
  std::unique_ptr<CCommand_PS_KorvelSerialV2> m_pAbort KORVEL_GUARDED_BY(this);
};

namespace korvel::comm {

// The target of a serial V2 gateway's row: a request shape run by RunRequestShape, a segment step run by
// RunSegmentShape, or a handler of the family's own for a command that is more than one shaped request.
template <class Gateway>
struct SerialV2Target {
  using Handler = bool (Gateway::*)(CCommandRoot*, CLayerManagerBase*, std::uint32_t, std::int32_t);
  enum class Kind : BYTE { Handler, Request, Segment };
  constexpr SerialV2Target() = default;
  constexpr SerialV2Target(Handler own) : handler(own) {}                                           // NOLINT: rows name
  constexpr SerialV2Target(const V2RequestShape& request) : shape(request), kind(Kind::Request) {}  // NOLINT: any
  constexpr SerialV2Target(const V2SegmentShape& step) : segment(step), kind(Kind::Segment) {}      // NOLINT: of three

  bool operator()(Gateway& gateway, CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                  std::int32_t transaction) const {
    switch (kind) {
      case Kind::Request: return gateway.RunRequestShape(shape, command, manager, handle, transaction);
      case Kind::Segment: return gateway.RunSegmentShape(segment, command, manager, handle, transaction);
      case Kind::Handler: break;
    }
    return handler != nullptr && (gateway.*handler)(command, manager, handle, transaction);
  }

  Handler handler = nullptr;
  V2RequestShape shape{};
  V2SegmentShape segment{};
  Kind kind = Kind::Handler;
};

template <class Gateway>
using SerialV2Row = DispatchRow<std::uint32_t, SerialV2Target<Gateway>>;

// The most data bytes one V2 frame carries (its Len counts 16-bit words in one byte).
inline constexpr std::uint32_t kSerialV2MaxRequestData = 510;

}  // namespace korvel::comm
