// Mailbox answers as a slave (or anything on the network) may send them: the answered data area is read
// back into the request's message for each mailbox layout. The first byte picks the layout, the next
// two give the request's mailbox length, the rest is the answered data area. Whatever the answer's
// mailbox length says, nothing is read past the area or written past the message, and the byte string
// handed back fits what the request sized.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "comm/protocols/ethercat/EtherCATDatagram.h"
#include "comm/protocols/ethercat/EtherCATMailbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel::comm::ethercat;
  if (size < 3) return 0;
  const MailboxLayout* layouts[] = {&kMailboxS8,      &kMailboxAbort, &kMailboxSN, &kMailboxSSVariable,
                                    &kMailboxSSFixed, &kMailboxFN,    &kMailboxFA, &kMailboxFB};
  const MailboxLayout& layout = *layouts[data[0] % (sizeof(layouts) / sizeof(layouts[0]))];
  const std::uint16_t requested = ReadWord(data + 1);
  // The area copied out so that a read past it is caught, as is a write past the message.
  const std::vector<std::uint8_t> area(data + 3, data + size);
  const auto lengthWord = static_cast<std::uint16_t>(area.size() & kLengthMask);
  const bool sendable = MailboxRequestFits(layout, lengthWord, requested);
  std::vector<std::uint8_t> message(MailboxMessageSize(layout, requested), kFiller);
  if (sendable && message.size() > area.size()) std::abort();
  const MailboxAnswer answer =
      ReadMailboxAnswer(layout, std::span<const std::uint8_t>(area.data(), area.size()), message);
  if (layout.Variable()) {
    if (layout.stringOffset + answer.stringLength > message.size()) std::abort();
    if (answer.fits && kMailboxHeader + answer.mailboxLength > message.size()) std::abort();
  }
  return 0;
}
