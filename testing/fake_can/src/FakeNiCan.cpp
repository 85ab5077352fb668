// A fake NI-CAN library ("NiCan.dll" -> libnican.so) looping frames to the in-process CANopen node.
// Hardware: card 1 "PCI-CAN" with a low-speed transceiver and ports CAN0 and CAN1; card 2 "PXI-CAN" with
// the transceiver code 5 (never offered); card 3 "PCMCIA-CAN" whose transceiver the software selects,
// port CAN2. Options: "cards" (number of cards reported), "state" (object state bits), "writeStatus"
// (status of ncWrite), "starts" (counts NC_OP_START).
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "FakeCanBus.h"
#include "comm/drivers/vendor/NiCanApi.h"

using korvel::testing::CanFrame;
using korvel::testing::fakecan::Bus;

namespace {

constexpr NCTYPE_STATUS kError = -1;
constexpr NCTYPE_STATUS kTimeout = -2;
// Handles are this base plus the interface number, so CAN2 opens as 102. The functions taking a
// handle reject values below the base.
constexpr NCTYPE_OBJH kObjectBase = 100;

struct Card {
  DWORD formFactor;
  DWORD transceiver;
  DWORD ports;
  DWORD firstInterface;
  bool selectable;
};
// Indexed by the 1-based card number minus one, so the order of the rows is the order in which
// cards are reported. Adding a row also means raising the fixed limit of 3 in ncGetHardwareInfo.
constexpr Card kCards[] = {{NC_HW_FORMFACTOR_PCI, NC_HW_TRANSCEIVER_LS, 2, 0, false},
                           {NC_HW_FORMFACTOR_PXI, NC_HW_TRANSCEIVER_UNUSABLE, 1, 5, false},
                           {NC_HW_FORMFACTOR_PCMCIA, 0, 1, 2, true}};

// Keyed by the full object name, so ncOpenObject finds a rate only under exactly the spelling
// given to ncConfig.
std::map<std::string, DWORD> g_configuredRate;  // baud rate per configured object name (under the bus lock)

// Returns the number after "CAN", or -1 for a null or unmatched name. Text after the number is
// ignored, since sscanf stops there.
int InterfaceOf(const char* name) {
  int number = -1;
  if (name == nullptr || std::sscanf(name, "CAN%d", &number) != 1) return -1;
  return number;
}

// Accepts a buffer larger than a DWORD but writes just the DWORD. The copy goes through memcpy
// because `value` carries no promise of alignment.
bool PutDword(DWORD size, void* value, DWORD number) {
  if (value == nullptr || size < sizeof(DWORD)) return false;
  std::memcpy(value, &number, sizeof(number));
  return true;
}

}  // namespace

KORVEL_CAN_EXPORT NCTYPE_STATUS ncGetHardwareInfo(DWORD cardIndex, DWORD portIndex, NCTYPE_ATTRID attribute,
                                                  DWORD attributeSize, void* attributeValue) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter()) return kError;
  const DWORD cards = static_cast<DWORD>(bus.Option("cards", 3));
  // Answered before the card check, because a caller asks for the number of cards before it has a
  // card index to pass.
  if (attribute == NC_ATTR_NUM_CARDS) return PutDword(attributeSize, attributeValue, cards) ? 0 : kError;
  // The "cards" option hides cards from the end: with 2, card 3 fails. The separate test against 3
  // keeps an option value above the table size from indexing past kCards.
  if (cardIndex < 1 || cardIndex > cards || cardIndex > 3) return kError;
  const Card& card = kCards[cardIndex - 1];
  switch (attribute) {
    case NC_ATTR_HW_FORMFACTOR: return PutDword(attributeSize, attributeValue, card.formFactor) ? 0 : kError;
    case NC_ATTR_NUM_PORTS: return PutDword(attributeSize, attributeValue, card.ports) ? 0 : kError;
    case NC_ATTR_TRANSCEIVER: return PutDword(attributeSize, attributeValue, card.transceiver) ? 0 : kError;
    case NC_ATTR_INTERFACE_NUM:
      if (portIndex < 1 || portIndex > card.ports) return kError;
      // Ports count from 1, hence the minus one: card 1, port 2 gives 0 + 2 - 1 = 1, that is CAN1.
      // Card 2, port 1 gives 5, an interface that ncOpenObject refuses.
      return PutDword(attributeSize, attributeValue, card.firstInterface + portIndex - 1) ? 0 : kError;
    default: return kError;
  }
}
KORVEL_CAN_CHECK_TYPE(ncGetHardwareInfo);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncConfig(char* objectName, DWORD attributeCount, NCTYPE_ATTRID* attributeIds,
                                         DWORD* attributeValues) {
  Bus& bus = Bus::Instance();
  // Enter() stands first in the condition so that a call with bad arguments is still counted; the
  // other functions keep the same order.
  if (!bus.Enter() || InterfaceOf(objectName) < 0 || attributeIds == nullptr || attributeValues == nullptr) {
    return kError;
  }
  for (DWORD i = 0; i < attributeCount; ++i) {
    // The baud rate is the one attribute kept; others are accepted and dropped. The rate reaches
    // the channel later, in ncOpenObject.
    if (attributeIds[i] == NC_ATTR_BAUD_RATE) {
      std::lock_guard<std::mutex> lock(bus.Mutex());
      g_configuredRate[objectName] = attributeValues[i];
    }
  }
  return 0;
}
KORVEL_CAN_CHECK_TYPE(ncConfig);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncOpenObject(char* objectName, NCTYPE_OBJH* object) {
  Bus& bus = Bus::Instance();
  const int number = InterfaceOf(objectName);
  if (!bus.Enter() || number < 0 || number > 2 || object == nullptr) return kError;
  DWORD rate = 0;
  {
    std::lock_guard<std::mutex> lock(bus.Mutex());
    // A name never configured gets an entry with rate 0 here, so opening it succeeds with a
    // channel rate of 0. The block ends the lock before the Bus calls below, as std::mutex is not
    // recursive and a Bus method taking it would deadlock.
    rate = g_configuredRate[objectName];
  }
  bus.SetChannelBitRate(rate);
  bus.SetRunning(true);
  *object = kObjectBase + static_cast<DWORD>(number);
  return 0;
}
KORVEL_CAN_CHECK_TYPE(ncOpenObject);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncCloseObject(NCTYPE_OBJH object) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || object < kObjectBase) return kError;
  // The provider has one channel for all its objects, so closing any handle stops the traffic of
  // the others too.
  bus.SetRunning(false);
  return 0;
}
KORVEL_CAN_CHECK_TYPE(ncCloseObject);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncAction(NCTYPE_OBJH object, NCTYPE_OPCODE opcode, DWORD) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || object < kObjectBase) return kError;
  // A start also clears the "state" option, so error bits set by a test last until the next
  // NC_OP_START. Opcodes other than start and stop succeed without effect.
  if (opcode == NC_OP_START) {
    bus.SetRunning(true);
    bus.SetOption("state", 0);
    bus.CountOption("starts");
  } else if (opcode == NC_OP_STOP) {
    bus.SetRunning(false);
  }
  return 0;
}
KORVEL_CAN_CHECK_TYPE(ncAction);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncGetAttribute(NCTYPE_OBJH object, NCTYPE_ATTRID attribute, DWORD size, void* value) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || object < kObjectBase) return kError;
  if (attribute == NC_ATTR_STATE) return PutDword(size, value, static_cast<DWORD>(bus.Option("state", 0))) ? 0 : kError;
  if (attribute == NC_ATTR_BAUD_RATE) return PutDword(size, value, bus.ChannelBitRate()) ? 0 : kError;
  return kError;
}
KORVEL_CAN_CHECK_TYPE(ncGetAttribute);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncSetAttribute(NCTYPE_OBJH object, NCTYPE_ATTRID attribute, DWORD size, void* value) {
  Bus& bus = Bus::Instance();
  // The size and null checks must precede the memcpy, which reads a whole DWORD from `value`.
  if (!bus.Enter() || object < kObjectBase || value == nullptr || size < sizeof(DWORD)) return kError;
  DWORD number = 0;
  std::memcpy(&number, value, sizeof(number));
  if (attribute == NC_ATTR_BAUD_RATE) {
    bus.SetChannelBitRate(number);
    return 0;
  }
  // Only the interface of the card with a software-selectable transceiver takes the selection.
  if (attribute == NC_ATTR_TRANSCEIVER) return object == kObjectBase + 2 ? 0 : kError;
  return kError;
}
KORVEL_CAN_CHECK_TYPE(ncSetAttribute);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncWrite(NCTYPE_OBJH object, DWORD size, void* data) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || object < kObjectBase || data == nullptr || size != sizeof(NCTYPE_CAN_FRAME)) return kError;
  NCTYPE_CAN_FRAME record{};
  std::memcpy(&record, data, sizeof(record));
  CanFrame frame;
  frame.id = record.ArbitrationId;
  frame.rtr = record.IsRemote != 0;
  frame.dlc = record.DataLength;
  std::memcpy(frame.data, record.Data, sizeof(frame.data));
  bus.Transmit(frame);
  // The status is read after the frame went to the bus, so a test that sets "writeStatus" gets an
  // error code for a frame that was still passed to Transmit.
  return static_cast<NCTYPE_STATUS>(bus.Option("writeStatus", 0));
}
KORVEL_CAN_CHECK_TYPE(ncWrite);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncWriteMult(NCTYPE_OBJH, DWORD, void*) { return Bus::Instance().Enter() ? 0 : kError; }
KORVEL_CAN_CHECK_TYPE(ncWriteMult);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncRead(NCTYPE_OBJH object, DWORD size, void* data) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || object < kObjectBase || data == nullptr || size != sizeof(NCTYPE_CAN_STRUCT)) return kError;
  CanFrame frame;
  // A wait of 0 makes this a poll: an empty queue returns kError at once. Callers that want to
  // wait use ncWaitForState first.
  if (!bus.Receive(frame, 0)) return kError;
  NCTYPE_CAN_STRUCT record{};
  record.ArbitrationId = frame.id;
  record.FrameType = frame.rtr ? 1 : NC_FRMTYPE_DATA;
  record.DataLength = frame.dlc;
  std::memcpy(record.Data, frame.data, sizeof(record.Data));
  std::memcpy(data, &record, sizeof(record));
  return 0;
}
KORVEL_CAN_CHECK_TYPE(ncRead);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncReadMult(NCTYPE_OBJH object, DWORD size, void* data, DWORD* actualSize) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || object < kObjectBase || data == nullptr || actualSize == nullptr) return kError;
  DWORD count = 0;
  CanFrame frame;
  // Room is tested before Receive, because Receive removes the frame and one taken without room
  // would be lost. A buffer of two and a half records takes two frames and leaves the third
  // queued. An empty queue gives status 0 and an actual size of 0.
  while ((count + 1) * sizeof(NCTYPE_CAN_STRUCT) <= size && bus.Receive(frame, 0)) {
    NCTYPE_CAN_STRUCT record{};
    record.ArbitrationId = frame.id;
    record.FrameType = frame.rtr ? 1 : NC_FRMTYPE_DATA;
    record.DataLength = frame.dlc;
    std::memcpy(record.Data, frame.data, sizeof(record.Data));
    std::memcpy(static_cast<BYTE*>(data) + count * sizeof(record), &record, sizeof(record));
    ++count;
  }
  *actualSize = count * static_cast<DWORD>(sizeof(NCTYPE_CAN_STRUCT));
  return 0;
}
KORVEL_CAN_CHECK_TYPE(ncReadMult);

KORVEL_CAN_EXPORT NCTYPE_STATUS ncWaitForState(NCTYPE_OBJH object, NCTYPE_STATE desired, DWORD timeoutMs,
                                               NCTYPE_STATE* current) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || object < kObjectBase || current == nullptr) return kError;
  // A request without the read-available bit returns the time-out code at once, without waiting.
  // Otherwise the frame stays queued for ncRead or ncReadMult, and `current` is written on success
  // alone.
  if ((desired & NC_ST_READ_AVAIL) == 0 || !bus.WaitForFrame(timeoutMs)) return kTimeout;
  *current = NC_ST_READ_AVAIL;
  return 0;
}
KORVEL_CAN_CHECK_TYPE(ncWaitForState);

#ifndef FAKECAN_INCOMPLETE
// Does not go through Enter(), so turning a status into text neither shifts the call count nor
// uses up the countdown. With FAKECAN_INCOMPLETE defined the export is absent, and looking it up
// by name fails.
KORVEL_CAN_EXPORT void ncStatusToString(NCTYPE_STATUS status, DWORD size, char* text) {
  if (text != nullptr && size > 0) std::snprintf(text, size, "fake NI-CAN status %d", static_cast<int>(status));
}
KORVEL_CAN_CHECK_TYPE(ncStatusToString);
#endif
