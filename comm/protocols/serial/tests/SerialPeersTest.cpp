// The serial devices the protocol tests run against refuse what a device refuses: bytes written by hand
// on the host's side of the pseudo-terminal, and what the device gives back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/serial_peers/InfoteamPeer.h"
#include "testing/serial_peers/V1Peer.h"
#include "testing/support/PtyPair.h"

namespace {

using korvel::serial::testing::Bytes;
using korvel::serial::testing::InfoteamPeer;
using korvel::serial::testing::V1Answer;
using korvel::serial::testing::V1Peer;
using korvel::serial::testing::V1Request;

// The host's end of the pseudo-terminal, raw.
class Host {
 public:
  explicit Host(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios raw{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &raw) == 0) {
      ::cfmakeraw(&raw);
      ::tcsetattr(fd_, TCSANOW, &raw);
    }
  }
  ~Host() {
    if (fd_ >= 0) ::close(fd_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  bool Ok() const { return fd_ >= 0; }
  void Write(const Bytes& bytes) const { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // The next `count` bytes the device sends (fewer when it stays silent for five seconds).
  Bytes Read(std::size_t count) const {
    Bytes bytes;
    while (bytes.size() < count) {
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 5000) <= 0) break;
      std::uint8_t byte = 0;
      if (::read(fd_, &byte, 1) != 1) break;
      bytes.push_back(byte);
    }
    return bytes;
  }

 private:
  int fd_;
};

// The controller's CRC gives the worked frames of the protocol's description.
TEST(SerialPeers, V1CrcGivesTheWorkedFrames) {
  EXPECT_EQ(V1Peer::Encode(V1Answer{0x10, {0x01, 0x02, 0x03, 0x00}}),
            (Bytes{0x10, 0x01, 0x01, 0x02, 0x03, 0x00, 0xEE, 0x5A}));
  EXPECT_EQ(V1Peer::Encode(V1Answer{0x10, {0x01, 0x02}}), (Bytes{0x10, 0x00, 0x01, 0x02, 0xE4, 0x6D}));
  EXPECT_EQ(InfoteamPeer::Checksum({0x61, 0x62, 0x63}), 0x9DD6);
}

// A request whose CRC does not hold gets 'F' after its rest and no answer; an answer whose opcode the host
// refuses goes no further, so the host's next request is acknowledged at once.
TEST(SerialPeers, V1ControllerRefusesABadCrcAndStopsAnAnswerTheHostRefuses) {
  korvel::testing::PtyPair pair{true};
  ASSERT_TRUE(pair.Ok());
  V1Peer peer;
  peer.Start(pair.Master());
  Host host(pair.TerminalPath());
  ASSERT_TRUE(host.Ok());
  const Bytes good{0x10, 0x01, 0x01, 0x02, 0x03, 0x00, 0xEE, 0x5A};

  host.Write({good[0]});
  EXPECT_EQ(host.Read(1), Bytes{'O'});
  host.Write({0x01, 0x01, 0x02, 0x03, 0x00, 0xEE, 0x5B});
  EXPECT_EQ(host.Read(1), Bytes{'F'}) << "the rest refused";
  EXPECT_TRUE(peer.Requests().empty());

  host.Write({good[0]});
  EXPECT_EQ(host.Read(1), Bytes{'O'});
  host.Write(Bytes(good.begin() + 1, good.end()));
  EXPECT_EQ(host.Read(2), (Bytes{'O', 0x11})) << "the rest taken, then the answer's opcode";
  host.Write({'F'});
  host.Write({good[0]});
  EXPECT_EQ(host.Read(1), Bytes{'O'}) << "no rest of the refused answer before it";
  peer.Stop();
  EXPECT_EQ(peer.Requests(), (std::vector<V1Request>{{0x10, {0x01, 0x02, 0x03, 0x00}}}));
  EXPECT_EQ(peer.Refusals(),
            (std::vector<std::string>{"request with a bad CRC", "answer opcode acknowledged with 70"}));
}

// Chunks a device cannot take are asked for again with 0x0F; a sound one gets the script's answer.
TEST(SerialPeers, InfoteamDeviceAsksForABadChunkAgain) {
  const auto chunk = [](std::uint16_t chunkSize, std::uint32_t checksum, const Bytes& data) {
    Bytes bytes{0x10, 0, 0, 0, static_cast<std::uint8_t>(chunkSize), static_cast<std::uint8_t>(chunkSize >> 8), 1};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(checksum >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
  };
  const Bytes abc{0x61, 0x62, 0x63};
  const Bytes full(133, 0x5A);
  struct Case {
    const char* what;
    Bytes chunk;
    std::uint8_t ack;
  };
  const Case cases[] = {
      {"bad checksum", chunk(3, 0x9DD7, abc), 0x0F},
      {"checksum with its upper half set", chunk(3, 0x00019DD6, abc), 0x0F},
      {"no data but a checksum", chunk(0, 1, {}), 0x0F},
      {"ChunkSize 133", chunk(133, InfoteamPeer::Checksum(full), full), 0x0F},
      {"sound", chunk(3, 0x9DD6, abc), 0xF0},
  };
  korvel::testing::PtyPair pair{true};
  ASSERT_TRUE(pair.Ok());
  InfoteamPeer peer;
  peer.QueueAnswer({InfoteamPeer::AnswerFrame({0x01}), false});
  peer.Start(pair.Master());
  Host host(pair.TerminalPath());
  ASSERT_TRUE(host.Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Write(c.chunk);
    EXPECT_EQ(host.Read(1), Bytes{c.ack});
  }
  EXPECT_EQ(host.Read(9), (Bytes{1, 0, 0, 0, 0x21, 0x10, 0, 0, 0x01})) << "the answer after the sound chunk only";
  peer.Stop();
  EXPECT_EQ(peer.Refusals().size(), 4u);
}

}  // namespace
