#include "comm/protocols/ethercat/EtherCATMailbox.h"

#include <algorithm>

#include "comm/protocols/ethercat/EtherCATDatagram.h"

namespace korvel::comm::ethercat {

namespace {

using F = MailboxField;

// Mailbox length, address, priority, type and counter, CoE or FoE header.
#define KORVEL_MAILBOX_HEAD \
  {6, 0, 2}, {7, 2, 2}, {8, 4, 1}, {9, 5, 1}, { 10, 6, 2 }

constexpr F kS8Fields[] = {KORVEL_MAILBOX_HEAD, {11, 8, 1}, {12, 9, 2}, {13, 11, 1}, {14, 12, 4}};
constexpr F kSNFields[] = {KORVEL_MAILBOX_HEAD, {11, 8, 1}, {12, 9, 2}, {13, 11, 1}, {14, 12, 4}};
constexpr F kSSVariableFields[] = {KORVEL_MAILBOX_HEAD, {11, 8, 1}};
constexpr F kSSFixedFields[] = {KORVEL_MAILBOX_HEAD, {11, 8, 1}, {12, 9, 7}};
constexpr F kFNFields[] = {KORVEL_MAILBOX_HEAD, {11, 8, 4}};
constexpr F kFAFields[] = {KORVEL_MAILBOX_HEAD, {11, 8, 4}};
constexpr F kFBFields[] = {KORVEL_MAILBOX_HEAD, {11, 8, 2}, {12, 10, 2}};

#undef KORVEL_MAILBOX_HEAD

}  // namespace

const MailboxLayout kMailboxS8{kS8Fields, 16, 0, 0, 15, 16};
const MailboxLayout kMailboxAbort{kS8Fields, 16, 0, 0, 15, -1};
const MailboxLayout kMailboxSN{kSNFields, 0, 15, 16, 16, 17};
const MailboxLayout kMailboxSSVariable{kSSVariableFields, 0, 12, 9, 13, 14};
const MailboxLayout kMailboxSSFixed{kSSFixedFields, 16, 0, 0, 13, 14};
const MailboxLayout kMailboxFN{kFNFields, 0, 12, 12, 13, 14};
const MailboxLayout kMailboxFA{kFAFields, 12, 0, 0, 13, 14};
const MailboxLayout kMailboxFB{kFBFields, 0, 13, 12, 14, 15};

std::size_t MailboxMessageSize(const MailboxLayout& layout, std::uint16_t mailboxLength) {
  if (!layout.Variable()) return layout.fixedSize;
  return std::max<std::size_t>(layout.stringOffset, kMailboxHeader + mailboxLength);
}

bool MailboxRequestFits(const MailboxLayout& layout, std::uint16_t lengthWord, std::uint16_t mailboxLength) {
  const std::size_t dataArea = lengthWord & kLengthMask;
  if (kMailboxHeader + mailboxLength > dataArea) return false;
  if (!layout.Variable()) return dataArea >= kMailboxFixedMinimumData;
  return kMailboxHeader + mailboxLength >= layout.stringOffset;
}

MailboxAnswer ReadMailboxAnswer(const MailboxLayout& layout, std::span<const std::uint8_t> area,
                                std::span<std::uint8_t> message) {
  MailboxAnswer answer;
  if (area.size() >= 2) answer.mailboxLength = ReadWord(area.data());
  if (!layout.Variable()) {
    std::copy_n(area.begin(), std::min(area.size(), message.size()), message.begin());
    return answer;
  }
  // The headers, then as much of the service part as the answer names, the area holds and the
  // request's message has room for.
  const std::size_t head = std::min({kMailboxServiceStart, area.size(), message.size()});
  std::copy_n(area.begin(), head, message.begin());
  const std::size_t named = kMailboxHeader + answer.mailboxLength;
  const std::size_t end = std::min({named, area.size(), message.size()});
  if (end > kMailboxServiceStart)
    std::copy(area.begin() + kMailboxServiceStart, area.begin() + static_cast<std::ptrdiff_t>(end),
              message.begin() + kMailboxServiceStart);
  answer.fits = named <= message.size() && named <= area.size();
  const std::size_t stringEnd = std::min(named, message.size());
  answer.stringLength = stringEnd > layout.stringOffset ? stringEnd - layout.stringOffset : 0;
  return answer;
}

}  // namespace korvel::comm::ethercat
