#pragma once
// The Lirak and Lirak2 device commands over serial protocol V1 ("KORVEL_RS232"). Each device command
// becomes one V1 exchange: an opcode (the command's number) and a data block of 16-bit words, little-endian
// fields; the answer's first field is the controller's error code. Segmented transfers keep the gateway
// lock and the protocol stack's exchange (KeepLock 1) from the initiating command to the last segment;
// a failure inside or "AbortSegmentedTransfer" ends them with the prepared abort command.
//
// Answers of a size a command does not accept fail with 0x31000003 (this gateway's producer); a non-zero
// controller code fails with that code (the 16-bit codes of the older object dictionary commands as
// 0x0F000000 plus the code). Segment control byte: count in bits 0-5, toggle in bit 6, more segments in
// bit 7.
//
// Refused with 0x1000000C (this gateway's producer) and nothing sent: "WriteObject" with an object length
// above 4, counts above the bytes a "data" parameter holds ("SegmentWrite", "SendCANFrame",
// "WriteODObject", "WriteODObjectNextSegment"), and a "WriteODObjectNextSegment" segment that one V1 frame
// cannot carry (at most 510 bytes after its word count). A refusal inside a transfer ends it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <span>

#include "comm/device_gateways/GatewayDCStoPSCommands.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/protocols/serial/SerialCommands.h"

class CGatewayLirakToKorvelSerialV1 : public CGatewayOf<CGatewayLirakToKorvelSerialV1, CGatewayDCStoPSCommands> {
 public:
  // The Lirak commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol stack
  // handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayLirakToKorvelSerialV1", RowOf<CGatewayLirakToKorvelSerialV1>);

  CGatewayLirakToKorvelSerialV1();
  ~CGatewayLirakToKorvelSerialV1() override;
  // Hands the command's layer parameters, without the device layer's own set, to the three prepared
  // commands; false when the command carries none.
  bool CopyLayerParameters(CCommandRoot* command) override KORVEL_REQUIRES(this);

  // These three run under the gateway lock, on the prepared commands.
  // One exchange on the prepared exchange command; `answer` receives the answer's data. False without
  // the command, a manager or an answer buffer; else the exchange's result and error.
  bool SendSerialV1Request(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, BYTE opCode,
                           const std::vector<BYTE>& data, BYTE keepLock, std::vector<BYTE>* answer, CErrorInfo* error)
      KORVEL_REQUIRES(this);
  // A request the controller does not answer, on the prepared send command.
  bool SendSerialV1Frame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, BYTE opCode,
                         const std::vector<BYTE>& data, CErrorInfo* error) KORVEL_REQUIRES(this);
  // Ends the exchange the protocol stack keeps for an open transfer; its result is not used.
  void ExecuteOnProtocolStack(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction)
      KORVEL_REQUIRES(this);
  CCommandRoot* PreparedAbort() override KORVEL_REQUIRES(this) { return m_pAbort.get(); }

 protected:
  explicit CGatewayLirakToKorvelSerialV1(korvel::comm::DeviceFamily family);

  // The handlers, which the Lirak2 gateway's table names as well.
  using Answer = SerialAnswer;
  // An exchange whose answer must hold `minimum` to `maximum` bytes (else 0x31000003), and whose first
  // 32-bit field, when `codeWidth` is 4 (2: a 16-bit code turned into 0x0F000000 + code), must be 0.
  bool Exchange(Road road, BYTE opCode, const std::vector<BYTE>& data, BYTE keepLock, std::size_t minimum,
                std::size_t maximum, std::uint32_t codeWidth, Answer& answer) KORVEL_REQUIRES(this);
  // The result of an exchange (`result`) whose answer must hold `minimum` bytes (a shorter one fails without
  // a code) and start with a code of `codeWidth` bytes that must be 0, as Exchange judges it.
  static bool CodedResult(Answer& answer, bool result, std::size_t minimum, std::uint32_t codeWidth);

  bool ReadODObject(CCommandRoot* command, Road road);
  bool ReadODObjectNextSegment(CCommandRoot* command, Road road);
  bool WriteODObject(CCommandRoot* command, Road road);
  bool WriteODObjectNextSegment(CCommandRoot* command, Road road);
  bool SendNMTService(CCommandRoot* command, Road road);
  bool ReadObject(CCommandRoot* command, Road road);
  bool WriteObject(CCommandRoot* command, Road road);
  // "InitiateSegmentedRead", or "InitiateSegmentedWrite" when `write`.
  bool InitiateTransfer(CCommandRoot* command, Road road, bool write);
  bool SegmentRead(CCommandRoot* command, Road road);
  bool SegmentWrite(CCommandRoot* command, Road road);
  bool SendCANFrame(CCommandRoot* command, Road road);
  bool RequestCANFrame(CCommandRoot* command, Road road);
  bool SendLSSFrame(CCommandRoot* command, Road road);
  bool ReadLSSFrame(CCommandRoot* command, Road road);
  // The rows both families carry, under the ids of `family`.
  static constexpr std::array<Row, 11> SharedRows(korvel::comm::DeviceFamily family) {
    using namespace korvel::comm;
    using Self = CGatewayLirakToKorvelSerialV1;
    const auto id = [family](std::uint32_t number) { return DeviceCommandId(family, number); };
    // "ReadCANFrame" asks as "RequestCANFrame" does.
    return {{
        {id(kDcsSendNMTService), &Self::SendNMTService},
        {id(kDcsReadObject), &Self::ReadObject},
        {id(kDcsWriteObject), &Self::WriteObject},
        {id(kDcsInitiateSegmentedRead), &Self::Bound<&Self::InitiateTransfer, false>},
        {id(kDcsInitiateSegmentedWrite), &Self::Bound<&Self::InitiateTransfer, true>},
        {id(kDcsSegmentRead), &Self::SegmentRead},
        {id(kDcsSegmentWrite), &Self::SegmentWrite},
        {id(kDcsAbortSegmentedTransfer), &Self::AbortOpenExchange},
        {id(kDcsSendCANFrame), &Self::SendCANFrame},
        {id(kDcsRequestCANFrame), &Self::RequestCANFrame},
        {id(kDcsReadCANFrame), &Self::RequestCANFrame},
    }};
  }

  // A frame read ("RequestCANFrame", "ReadLSSFrame"): the answer must hold the code and `length` frame
  // bytes, and the code must be 0.
  bool AskFrame(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode, const std::vector<BYTE>& request,
                std::size_t length) KORVEL_REQUIRES(this);
  // The read answer of the older object dictionary commands into the return parameters.
  bool ReadODAnswer(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode, const std::vector<BYTE>& request,
                    std::uint32_t wanted) KORVEL_REQUIRES(this);
  // The write answer of the older object dictionary commands into the return parameters.
  bool WriteODSegment(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode,
                      const std::vector<BYTE>& request, bool padded) KORVEL_REQUIRES(this);

 private:
  korvel::comm::DeviceFamily m_Family;
  // Owned, reused under the gateway lock.
  std::unique_ptr<CCommand_PS_KorvelSerialV1> m_pRequest KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_PS_KorvelSerialV1> m_pSend KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_PS_KorvelSerialV1> m_pAbort KORVEL_GUARDED_BY(this);
};

// The same commands under the Lirak2 ids, without the older object dictionary commands and with the LSS
// frames; its failed "SendNMTService" and "SendLSSFrame" report no error code.
class CGatewayLirak2ToKorvelSerialV1
    : public CGatewayOf<CGatewayLirak2ToKorvelSerialV1, CGatewayLirakToKorvelSerialV1> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayLirak2ToKorvelSerialV1";
  static std::span<const Row> DispatchTable();

  CGatewayLirak2ToKorvelSerialV1();
};

namespace korvel::comm {

// The most data bytes one V1 frame carries (Len-1 counts 16-bit words in one byte).
inline constexpr std::size_t kSerialV1MaxData = 512;

}  // namespace korvel::comm
