#pragma once
// The Tovix device commands over the infoteam serial protocol ("INFOTEAM SERIAL"). Each device command
// becomes one package: the type byte 0xF1, the command's number as opcode and a payload whose first byte
// is the command's "portNumber"; the answer's first 32-bit field is the controller's error code. The
// device control commands ("Login", "Logout", "SetState") go as raw packages with the command's own
// time-out; their answer's second byte is the result. Segmented transfers keep the gateway lock and the
// protocol stack's exchange (KeepLock 1) from the initiating command to the last segment; the segment
// control byte holds the count in bits 0-6 and marks the last segment in bit 7.
//
// Answers of a size a command does not accept fail with 0x33000004 (this gateway's producer), among them
// a 4-byte answer without error code to "ReadObject", "RequestCANFrame", "ReadCANFrame" and
// "ReadLSSFrame", which would bring no value. "ReadCANFrame" asks as "RequestCANFrame" does (opcode
// 0x21, the same payload; the time-out is the stack's).
//
// Refused with 0x1000000C (this gateway's producer) and nothing sent: "WriteObject" data longer than 4
// bytes, a "SegmentWrite" count or a "SendCANFrame" length above the bytes "data" holds. A refusal inside
// a transfer ends it.
#include <cstdint>
#include <memory>
#include <vector>

#include <span>

#include "comm/device_gateways/GatewayDCStoPSCommands.h"
#include "comm/protocols/serial/SerialCommands.h"

class CGatewayTovixToInfoteamSerial : public CGatewayOf<CGatewayTovixToInfoteamSerial, CGatewayDCStoPSCommands> {
 public:
  // The Tovix commands. ExecuteCommand takes the protocol stack manager as `target` and the protocol stack
  // handle as `argument` (HandleArgument).
  KORVEL_GATEWAY_TABLE(u"GatewayTovixToInfoteamSerial", RowOf<CGatewayTovixToInfoteamSerial>);

  CGatewayTovixToInfoteamSerial();
  ~CGatewayTovixToInfoteamSerial() override;
  // Hands the command's layer parameters, without the device layer's own set, to the five prepared
  // commands; false when the command carries none.
  bool CopyLayerParameters(CCommandRoot* command) override KORVEL_REQUIRES(this);

  // These three run under the gateway lock, on the prepared commands.
  // One package of type 0xF1 with `opCode` and `payload` on the prepared request command; `answer`
  // receives the answer after its type byte. False without the command, a manager or an answer buffer,
  // and with 0x1000000C for a payload one chunk cannot carry; else the exchange's result and error.
  bool SendInfoteamRequest(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, BYTE opCode,
                           const std::vector<BYTE>& payload, BYTE keepLock, std::vector<BYTE>* answer,
                           CErrorInfo* error) KORVEL_REQUIRES(this);
  // One raw package on the prepared package command, waiting `timeout` ms for the answer (0: no limit).
  bool SendInfoteamPackage(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                           const std::vector<BYTE>& payload, std::int32_t timeout, std::vector<BYTE>* answer,
                           CErrorInfo* error) KORVEL_REQUIRES(this);
  // Ends the exchange the protocol stack keeps for an open transfer; its result is not used.
  void ExecuteOnProtocolStack(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction)
      KORVEL_REQUIRES(this);
  CCommandRoot* PreparedAbort() override KORVEL_REQUIRES(this) { return m_pAbort.get(); }

 private:
  using Answer = SerialAnswer;
  // A request whose answer size must be one of `sizes` ({minimum, maximum} when `range`), else
  // 0x33000004; a 4-byte answer is taken only where `codeOnly` allows it, and its code must not be 0
  // where it is refused as a value.
  bool Exchange(Road road, BYTE opCode, const std::vector<BYTE>& payload, BYTE keepLock, std::size_t minimum,
                std::size_t maximum, bool codeOnly, bool codeOnlyNeedsCode, Answer& answer) KORVEL_REQUIRES(this);
  // A frame read ("RequestCANFrame", "ReadLSSFrame"): a 12-byte answer, the code and 8 frame bytes, of
  // which `length` are returned.
  bool AskFrame(CCommandLock& lock, CCommandRoot* command, Road road, BYTE opCode, const std::vector<BYTE>& payload,
                std::size_t length) KORVEL_REQUIRES(this);
  // The port number, index, sub-index and node of the object commands.
  static std::vector<BYTE> ObjectPayload(korvel::comm::CommandReader& in);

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
  bool Login(CCommandRoot* command, Road road);
  bool Logout(CCommandRoot* command, Road road);
  bool SetState(CCommandRoot* command, Road road);
  // Refused with 0x1000000C when `parameters` could not read the values the payload is made of.
  bool DeviceControl(CCommandRoot* command, Road road, const std::vector<BYTE>& payload,
                     const korvel::comm::CommandReader& parameters);

  // Owned, reused under the gateway lock.
  std::unique_ptr<CCommand_PS_InfoteamSerial> m_pRequest KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_PS_InfoteamSerial> m_pAbort KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_PS_InfoteamSerial> m_pPackage KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_PS_InfoteamSerial> m_pChunk KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_PS_InfoteamSerial> m_pReceive KORVEL_GUARDED_BY(this);
};

namespace korvel::comm {

// The package type of a device request.
inline constexpr BYTE kInfoteamRequestType = 0xF1;
// The most payload bytes one chunk carries.
inline constexpr std::size_t kInfoteamMaxPayload = 132;

}  // namespace korvel::comm
