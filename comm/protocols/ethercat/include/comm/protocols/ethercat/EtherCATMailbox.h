#pragma once
// The mailbox message that a mailbox datagram carries in its data area: the six-byte mailbox header
// (length of what follows it, address, channel and priority, type and counter), the two-byte CoE or FoE
// header, then the service part of one of seven layouts. Offsets below count from the start of the data
// area. The fixed layouts (S8, SS fixed, FA) end at a fixed offset; the variable ones (SN, SS variable,
// FN, FB) end with a byte string that runs to the end of the message, whose size the mailbox length gives
// (six bytes of mailbox header plus the mailbox length).
//
// Bytes the caller leaves out of a byte string are sent as the datagram filler 0xBA, never as whatever
// the memory held. Answers are bounded twice: by the answered data area and by the buffers the request
// sized, so a mailbox length from the wire never drives a copy past either.
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvel::comm::ethercat {

inline constexpr std::size_t kMailboxHeader = 6;
// Mailbox header plus CoE or FoE header: where every service part starts.
inline constexpr std::size_t kMailboxServiceStart = 8;
// Fixed layouts may write up to this many bytes of the data area.
inline constexpr std::size_t kMailboxFixedMinimumData = 16;

// One fixed-width field: parameter index, offset in the data area, width in bytes.
struct MailboxField {
  std::uint32_t index;
  std::uint8_t offset;
  std::uint8_t width;
};

struct MailboxLayout {
  std::span<const MailboxField> fields;  // the header fields and the layout's fixed service fields
  std::size_t fixedSize;                 // message bytes of a fixed layout; 0 for a variable one
  std::uint32_t stringIndex;             // variable layouts: parameter index of the byte string
  std::size_t stringOffset;              // variable layouts: where the byte string starts
  std::uint32_t workingCounterIndex;
  std::int32_t keepLockIndex;  // -1 where the command has no "KeepLock"

  bool Variable() const { return fixedSize == 0; }
};

// S8: service byte, index, subindex, four bytes. The abort has the same layout without "KeepLock".
extern const MailboxLayout kMailboxS8;
extern const MailboxLayout kMailboxAbort;
// SN: service byte, index, subindex, complete size, data.
extern const MailboxLayout kMailboxSN;
// SS: service byte followed by a data string (variable) or by seven bytes (fixed).
extern const MailboxLayout kMailboxSSVariable;
extern const MailboxLayout kMailboxSSFixed;
// FN: four bytes (password, packet number, error code), then a byte string.
extern const MailboxLayout kMailboxFN;
// FA: packet number.
extern const MailboxLayout kMailboxFA;
// FB: done, entire, busy text.
extern const MailboxLayout kMailboxFB;

// Bytes of the message a request with `mailboxLength` occupies; for a variable layout never less than its
// fixed part, whatever the mailbox length says.
std::size_t MailboxMessageSize(const MailboxLayout& layout, std::uint16_t mailboxLength);
// Whether a request keeps the limits that let its message be written into the datagram: the message
// fits the data area (mailbox length + 6 <= LEN & 0x7FF), a fixed layout has at least 16 bytes of data
// area and a variable one a mailbox length that covers its fixed part.
bool MailboxRequestFits(const MailboxLayout& layout, std::uint16_t lengthWord, std::uint16_t mailboxLength);

// What an answered data area gives back into the request's message.
struct MailboxAnswer {
  bool fits = true;              // false when the answer's mailbox length exceeds the request's buffers
  std::size_t stringLength = 0;  // bytes of the byte string the answer supplies, at most the request's
  std::uint16_t mailboxLength = 0;
};
// Overlays the answer in `area` onto `message` (the request's message, as MailboxMessageSize sized it).
// A fixed layout takes its whole message from the answer; a variable one the headers and the answer's
// mailbox length - 2 bytes of service part, never more than the message holds; the rest keeps the
// request's bytes. No byte outside `area` or `message` is touched.
MailboxAnswer ReadMailboxAnswer(const MailboxLayout& layout, std::span<const std::uint8_t> area,
                                std::span<std::uint8_t> message);

}  // namespace korvel::comm::ethercat
