// A fake IXXAT VCI V2 library ("Vci11un6.dll" -> libvci11un6.so) looping frames to the in-process
// CANopen node. Every board has "canCount" controllers (2). Options: "canStatus" (status byte of
// VCI_ReadCanStatus, cleared by a controller reset), "starts" (counts VCI_StartCan), "preparedIndex"
// (board index of the last VCI2_PrepareBoard), "prepareFails".
#include <cstring>

#include "FakeCanBus.h"
#include "comm/drivers/vendor/Vci2Api.h"

using korvel::testing::CanFrame;
using korvel::testing::fakecan::Bus;

namespace {
constexpr int kError = -1;
// Fixed queue handles: VCI_ConfigQueue gives them out and the queue functions compare against
// them, so a receive handle passed to a transmit call is refused, and the reverse.
constexpr WORD kTxQueue = 1;
constexpr WORD kRxQueue = 2;

bool Enter() { return Bus::Instance().Enter(); }
}  // namespace

KORVEL_CAN_EXPORT int VCI2_PrepareBoard(const WCHAR* boardType, WORD boardIndex, char*, WORD, void*, void*, void*) {
  Bus& bus = Bus::Instance();
  // The "prepareFails" test comes before "preparedIndex" is set, so a failed prepare leaves the
  // last successful index in place.
  if (!bus.Enter() || boardType == nullptr || bus.Option("prepareFails", 0) != 0) return kError;
  bus.SetOption("preparedIndex", boardIndex);
  // The board index doubles as the board handle, so the first board's handle is 0 and only a
  // negative result means failure.
  return boardIndex;
}
KORVEL_CAN_CHECK_TYPE(VCI2_PrepareBoard);

KORVEL_CAN_EXPORT int VCI_CancelBoard(WORD) { return Enter() ? VCI_OK : kError; }
KORVEL_CAN_CHECK_TYPE(VCI_CancelBoard);

// The identifier filter is ignored: frames reach the receive queue whether or not their id was
// assigned. Only the queue handle is checked.
KORVEL_CAN_EXPORT int VCI_AssignRxQueObj(WORD, WORD queue, BYTE, DWORD, DWORD) {
  return Enter() && queue == kRxQueue ? VCI_OK : kError;
}
KORVEL_CAN_CHECK_TYPE(VCI_AssignRxQueObj);

// Sizes and limits are ignored, and no queue is created. Any type other than VCI_RX_QUE gets the
// transmit handle.
KORVEL_CAN_EXPORT int VCI_ConfigQueue(WORD, BYTE, BYTE type, WORD, WORD, WORD, WORD, WORD* queue) {
  if (!Enter() || queue == nullptr) return kError;
  *queue = type == VCI_RX_QUE ? kRxQueue : kTxQueue;
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_ConfigQueue);

KORVEL_CAN_EXPORT int VCI_InitCan(WORD, BYTE can, BYTE btr0, BYTE btr1, BYTE) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || can >= bus.Option("canCount", 2)) return kError;
  // Initialising stops the channel, so VCI_StartCan has to follow before it takes part in traffic
  // again. A timing pair outside the table sets rate 0 and still returns VCI_OK; the effect shows
  // in the channel rate, not in the result.
  bus.SetRunning(false);
  bus.SetChannelBitRate(Bus::RateOfBitTiming(btr0, btr1));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_InitCan);

KORVEL_CAN_EXPORT int VCI_ReadBoardInfo(WORD, VCI_BOARD_INFO* info) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || info == nullptr) return kError;
  std::memset(info, 0, sizeof(*info));
  info->can_num = static_cast<BYTE>(bus.Option("canCount", 2));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_ReadBoardInfo);

KORVEL_CAN_EXPORT int VCI_ReadBoardStatus(WORD, VCI_BRD_STS* status) {
  if (!Enter() || status == nullptr) return kError;
  std::memset(status, 0, sizeof(*status));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_ReadBoardStatus);

KORVEL_CAN_EXPORT int VCI_ReadCanStatus(WORD, BYTE, VCI_CAN_STS* status) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || status == nullptr) return kError;
  std::memset(status, 0, sizeof(*status));
  // The record is zeroed first, so `sts` is the only field that can be nonzero.
  status->sts = static_cast<BYTE>(bus.Option("canStatus", 0));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_ReadCanStatus);

KORVEL_CAN_EXPORT int VCI_ReadQueObj(WORD, WORD queue, WORD count, VCI_CAN_OBJ* objects) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || queue != kRxQueue || objects == nullptr) return kError;
  int read = 0;
  CanFrame frame;
  // The count is tested before Receive so that no frame is removed without a slot for it. The
  // result is the number of objects filled, 0 for an empty queue, which is not an error.
  while (read < count && bus.Receive(frame, 0)) {
    VCI_CAN_OBJ& object = objects[read++];
    std::memset(&object, 0, sizeof(object));
    object.id = frame.id;
    // Length and remote flag share one byte: a remote frame of length 4 becomes 4 |
    // VCI_FORMAT_RTR.
    object.format = static_cast<BYTE>((frame.dlc & VCI_FORMAT_DLC_MASK) | (frame.rtr ? VCI_FORMAT_RTR : 0));
    std::memcpy(object.a_data, frame.data, sizeof(object.a_data));
  }
  return read;
}
KORVEL_CAN_CHECK_TYPE(VCI_ReadQueObj);

KORVEL_CAN_EXPORT int VCI_ReadQueStatus(WORD, WORD queue) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || queue != kRxQueue) return kError;
  // Reports how many frames wait without removing any; VCI_ReadQueObj takes them.
  return static_cast<int>(bus.Pending());
}
KORVEL_CAN_CHECK_TYPE(VCI_ReadQueStatus);

KORVEL_CAN_EXPORT int VCI_ResetBoard(WORD) { return Enter() ? VCI_OK : kError; }
KORVEL_CAN_CHECK_TYPE(VCI_ResetBoard);

KORVEL_CAN_EXPORT int VCI_ResetCan(WORD, BYTE) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter()) return kError;
  bus.SetRunning(false);
  // Only this call clears a "canStatus" set by a test; VCI_InitCan and VCI_StartCan leave it, so
  // recovery from an error status needs the reset. The bit rate is not touched here.
  bus.SetOption("canStatus", 0);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_ResetCan);

KORVEL_CAN_EXPORT int VCI_SetAccMask(WORD, BYTE, DWORD, DWORD) { return Enter() ? VCI_OK : kError; }
KORVEL_CAN_CHECK_TYPE(VCI_SetAccMask);

KORVEL_CAN_EXPORT int VCI_StartCan(WORD, BYTE) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter()) return kError;
  bus.SetRunning(true);
  bus.CountOption("starts");
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_StartCan);

KORVEL_CAN_EXPORT int VCI_TransmitObj(WORD, WORD queue, DWORD id, BYTE length, BYTE* data) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || queue != kTxQueue || data == nullptr) return kError;
  CanFrame frame;
  frame.id = id;
  frame.dlc = length;
  // Copies no more than 8 bytes whatever `length` says: 3 copies 3 bytes, 8 copies 8.
  std::memcpy(frame.data, data, length < 8 ? length : 8);
  bus.Transmit(frame);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_TransmitObj);

#ifndef FAKECAN_INCOMPLETE
// Sends a remote frame: `dlc` carries the requested length and no data is copied. Defining
// FAKECAN_INCOMPLETE removes the export, so a lookup by name fails.
KORVEL_CAN_EXPORT int VCI_RequestObj(WORD, WORD queue, DWORD id, BYTE length) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || queue != kTxQueue) return kError;
  CanFrame frame;
  frame.id = id;
  frame.rtr = true;
  frame.dlc = length;
  bus.Transmit(frame);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(VCI_RequestObj);
#endif
