// EtherCAT frames as anything on the network may send them back: the walks that match received
// datagrams to the sent ones, look for working counters and hand the answered data areas over. The first
// byte splits the input into the sent datagrams and the received ones. Whatever arrives, no walk reads
// past the received bytes and every answer handed over fits the datagram it is stored into.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "comm/protocols/ethercat/EtherCATDatagram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel::comm::ethercat;
  if (size < 1) return 0;
  const std::size_t split = std::min<std::size_t>(data[0], size - 1);
  const std::span<const std::uint8_t> sent(data + 1, split);
  const std::span<const std::uint8_t> received(data + 1 + split, size - 1 - split);
  MatchAnswer(sent, received);
  HasWorkingCounter(received);
  DistributeAnswers(sent, received, [&](const Answer& answer) {
    // The data area lies inside what arrived and is as long as the length word says.
    if (answer.data.size() != (answer.lengthWord & kLengthMask)) std::abort();
    if (answer.data.data() < received.data() ||
        answer.data.data() + answer.data.size() > received.data() + received.size())
      std::abort();
    return true;
  });
  return 0;
}
