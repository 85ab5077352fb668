#pragma once
// What the four device gateways over the CANopen protocol stack share. Each device command becomes one
// or more CANopen protocol commands, prepared once per gateway and reused: SDO transfers for the object
// dictionary, NMT services, raw CAN frames and LSS frames. The frames on the bus, time-outs and retries
// are the protocol stack's; the gateway chooses the protocol commands, their values and their order, and
// what the device command reports.
//
// The prepared commands are used under the gateway lock. Each protocol-command operation below returns
// false at once without its prepared command or a manager;
// otherwise it clears the prepared command's status, writes the values, executes it on the protocol
// stack handle, copies the listed returns out (buffers zero-filled first), copies the command's error into
// `error` (reset when there is none) and returns the execution result.
//
// Result rules of the SDO device commands: a false operation fails with the protocol command's error; an
// abort code other than 0 fails with that code (no producer); an answer that breaks the course fails with
// 0x10000001 (this gateway's producer). "errorCode" receives the abort code (or the one the gateway sent).
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "comm/device_gateways/GatewayDCStoPSCommands.h"
#include "comm/protocols/canopen/CANopenCommands.h"

class CGatewayDCStoCANopen : public CGatewayDCStoPSCommands {
 public:
  ~CGatewayDCStoCANopen() override;

  // Hands the command's layer parameters, without the device layer's own set, to every prepared command;
  // false, changing nothing, when the command carries no layer parameter stack.
  bool CopyLayerParameters(CCommandRoot* command) override KORVEL_REQUIRES(this);

  // The prepared command of a protocol command id; null when this gateway does not use it.
  CCommand_PS_CANopen* GetProtocolCommand(std::uint32_t id) const KORVEL_REQUIRES(this);

  struct SdoChannel {
    DWORD clientServer = 0;
    DWORD serverClient = 0;
  };
  // The SDO channel of a node: 0x600 + node and 0x580 + node.
  static SdoChannel Channel(BYTE nodeId) { return {0x600u + nodeId, 0x580u + nodeId}; }

  struct UploadAnswer {
    bool expedited = false;
    bool sizeIndicated = false;
    BYTE nonValid = 0;
    std::array<BYTE, 4> data{};
    DWORD abortCode = 0;
  };
  struct SegmentAnswer {
    bool toggle = false;
    BYTE nonValid = 0;
    bool noMoreSegments = false;
    std::array<BYTE, 7> data{};
    DWORD abortCode = 0;
  };

  bool InitiateSdoDownload(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                           SdoChannel channel, bool expedited, bool sizeIndicated, WORD index, BYTE subIndex,
                           const std::array<BYTE, 4>& data, DWORD* abortCode, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool InitiateSdoUpload(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, SdoChannel channel,
                         WORD index, BYTE subIndex, UploadAnswer* answer, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool DownloadSdoSegment(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                          SdoChannel channel, bool toggle, BYTE nonValid, bool noMoreSegments,
                          const std::array<BYTE, 7>& data, bool* answerToggle, DWORD* abortCode, CErrorInfo* error)
      KORVEL_REQUIRES(this);
  bool UploadSdoSegment(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, SdoChannel channel,
                        bool toggle, SegmentAnswer* answer, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool AbortSdoTransfer(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, DWORD cobId,
                        WORD index, BYTE subIndex, DWORD abortCode, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool SendNetworkIndication(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                             SdoChannel channel, WORD networkId, BYTE nodeId, DWORD* abortCode, CErrorInfo* error)
      KORVEL_REQUIRES(this);
  bool SendNmtService(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, BYTE commandSpecifier,
                      BYTE nodeId, CErrorInfo* error) KORVEL_REQUIRES(this);
  // `data` holds the frame's bytes, at most 8.
  bool SendCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, DWORD cobId,
                    const std::vector<BYTE>& data, CErrorInfo* error) KORVEL_REQUIRES(this);
  // `data` comes back with `length` (at most 8) bytes, 0 for those not delivered.
  bool RequestCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, DWORD cobId,
                       WORD length, std::vector<BYTE>* data, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool ReadCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, DWORD cobId,
                    WORD length, DWORD timeout, std::vector<BYTE>* data, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool SendLssFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                    const std::vector<BYTE>& data, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool ReadLssFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction, WORD timeout,
                    std::array<BYTE, 8>* data, CErrorInfo* error) KORVEL_REQUIRES(this);

  // The node of a name ("NodeId", "RemoteNodeId"): the command's device layer parameters first, then
  // the gateway's settings; false with 0x1000000C (no producer) when neither holds it.
  bool GetNodeId(const CCommandRoot& command, BYTE* nodeId, CErrorInfo* error);

 protected:
  // The frame commands the families carry alike, each one protocol command: NMT service, CAN frame
  // sent, requested or read, LSS frame sent or read.
  enum class FrameStep : std::uint8_t { SendNmt, SendCan, RequestCan, ReadCan, SendLss, ReadLss };
  // What a frame command reports as "errorCode" (return parameter 0).
  enum class FrameCode : std::uint8_t {
    OnFailure,  // 0 on success, else the error's code
    Always,     // the error's code, also on success
    WhenSent,   // the error's code once the protocol command ran; 0 for a command refused before
  };
  // Where a family keeps the values of its frame commands.
  struct FrameLayout {
    // The parameter of the first value (node, COB-ID, LSS data or time-out); the others follow it.
    std::size_t first = 0;
    // Parameter 0 is a network id: only the local network (0) is served (else 0x10000010), and "NodeId"
    // must be readable (else 0x1000000C); nothing is sent otherwise.
    bool localNetwork = false;
    FrameCode code = FrameCode::Always;
  };
  // One frame command of `step` with the values where `layout` keeps them; a CAN frame length above 8 is
  // taken as 8, one above the bytes "data" holds is refused with 0x1000000C. The reads return the frame
  // (parameter 1: the length asked for, 8 bytes for LSS).
  bool RunFrameCommand(CCommandRoot* command, Road road, FrameStep step, FrameLayout layout);
  // The object steps of the device commands, result rules 1 and 2 applied: the start of an upload; an
  // expedited download of `value` (at most 4 bytes, zero-filled; a longer one is refused with 0x1000000C
  // and nothing sent); the start of a segmented download of `length` bytes with the size indicated. The
  // abort code comes back in `answer` or `code`.
  bool UploadStart(Road road, SdoChannel channel, WORD index, BYTE subIndex, UploadAnswer* answer, CErrorInfo* error)
      KORVEL_REQUIRES(this);
  // The start of a segmented upload: an expedited answer has no segments to give and fails with 0x10000001,
  // after an SDO abort (code 0) of the object where `abortExpedited`.
  bool SegmentedUploadStart(Road road, SdoChannel channel, WORD index, BYTE subIndex, bool abortExpedited,
                            UploadAnswer* answer, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool DownloadExpedited(Road road, SdoChannel channel, WORD index, BYTE subIndex, std::span<const BYTE> value,
                         DWORD* code, CErrorInfo* error) KORVEL_REQUIRES(this);
  bool StartDownload(Road road, SdoChannel channel, WORD index, BYTE subIndex, DWORD length, DWORD* code,
                     CErrorInfo* error) KORVEL_REQUIRES(this);
  bool ReadNode(const CCommandRoot& command, const char16_t* name, BYTE* nodeId, CErrorInfo* error);
  // The local frames: "NodeId" must be readable and `network` 0.
  bool LocalOnly(const CCommandRoot& command, WORD network, CErrorInfo* error);

  // Creates the prepared commands of `ids`, in that order.
  explicit CGatewayDCStoCANopen(std::initializer_list<std::uint32_t> ids);

  // Result rules 1 and 2 on `error`: false when the operation failed (its error stands) or the server
  // aborted (the abort code, no producer).
  static bool SdoResult(bool executed, DWORD abortCode, CErrorInfo* error);
  // The prepared command for `id`, status cleared and error deleted; null when it is missing.
  CCommand_PS_CANopen* Prepare(std::uint32_t id) const KORVEL_REQUIRES(this);
  // Executes a prepared command and copies its error into `error`.
  static bool Execute(CCommand_PS_CANopen& command, CLayerManagerBase* manager, std::uint32_t handle,
                      std::int32_t transaction, CErrorInfo* error);

 private:
  std::vector<std::unique_ptr<CCommand_PS_CANopen>> m_Commands KORVEL_GUARDED_BY(this);  // owned, in creation order
};

namespace korvel::comm {

// The abort code the gateways send to end a transfer.
inline constexpr DWORD kSdoAbortGeneral = 0x08000000;
// The most bytes of a CAN or LSS frame.
inline constexpr std::uint32_t kCanFrameMaxData = 8;

}  // namespace korvel::comm
