#include "comm/drivers/core/ZubSocketHndl.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using korvel::comm::CNetworkAdapter;

// An EtherCAT frame as the socket gateway sends it: the 2-byte header (length & 0x7FF | 0x1000, type 1,
// little-endian), then the datagrams; here one datagram with its working counter in the last two bytes.
std::vector<BYTE> Frame(std::size_t dataLength) {
  std::vector<BYTE> frame(2 + dataLength, 0);
  const WORD header = static_cast<WORD>((dataLength & 0x7FF) | 0x1000);
  frame[0] = static_cast<BYTE>(header & 0xFF);
  frame[1] = static_cast<BYTE>(header >> 8);
  for (std::size_t i = 2; i + 2 < frame.size(); ++i) frame[i] = static_cast<BYTE>(i);
  return frame;
}

// A UDP port nobody uses now, so that test processes running in parallel never share one.
unsigned short FreePort() {
  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof(local));
  socklen_t length = sizeof(local);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length);
  ::close(probe);
  return ntohs(local.sin_port);
}

// A socket bound to the port as a program that knows nothing of sharing binds it; -1 when the port is taken.
int PlainSocketOn(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) return fd;
  ::close(fd);
  return -1;
}

// The loopback device dressed up as an Ethernet adapter, and a slave on the same port that answers by
// broadcasting the frame back with its working counter raised, as the devices on the wire do.
class SocketOverLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    CNetworkAdapter adapter;
    adapter.friendlyName = u"Ethernet 2";
    adapter.interfaceIndex = ::if_nametoindex("lo");
    adapter.isEthernet = true;
    const BYTE mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
    std::memcpy(adapter.mac, mac, 6);
    adapter.address = htonl(INADDR_LOOPBACK);
    adapter.subnetMask = htonl(0xFF000000);
    adapters_.push_back(adapter);
    handle_.SetAdapterLister([this] { return adapters_; });
    handle_.SetPort(port_);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
  }

  void StartSlave() {
    slave_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(slave_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    ::setsockopt(slave_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    ::setsockopt(slave_, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port_);
    ASSERT_EQ(::bind(slave_, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
  }
  // The next datagram the slave sees, and the address it was sent to.
  std::vector<BYTE> SlaveReceives(in_addr* destination) {
    pollfd wait{slave_, POLLIN, 0};
    if (::poll(&wait, 1, 5000) <= 0) return {};
    std::vector<BYTE> data(2048);
    iovec io{data.data(), data.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t got = ::recvmsg(slave_, &message, 0);
    if (got < 0) return {};
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h)) {
      if (h->cmsg_type == IP_PKTINFO) *destination = reinterpret_cast<in_pktinfo*>(CMSG_DATA(h))->ipi_addr;
    }
    data.resize(static_cast<std::size_t>(got));
    return data;
  }
  void SlaveBroadcasts(const std::vector<BYTE>& data) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = inet_addr("127.255.255.255");
    target.sin_port = htons(port_);
    ASSERT_EQ(::sendto(slave_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)),
              static_cast<ssize_t>(data.size()));
  }
  // Polls the handle (as the EtherCAT gateway does) until a datagram comes or 5 s have passed.
  std::vector<BYTE> HandleReceives(DWORD size) {
    std::vector<BYTE> buffer(size);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD count = 0;
      if (!handle_.Receive(buffer.data(), size, &count)) return {};
      if (count > 0) {
        buffer.resize(count);
        return buffer;
      }
    }
    return {};
  }

  unsigned short port_ = 0;
  std::vector<CNetworkAdapter> adapters_;
  CZubSocketHndl handle_;
  int slave_ = -1;
};

TEST_F(SocketOverLoopback, FrameGoesToTheSubnetBroadcastAndTheAnswerComesBack) {
  ASSERT_TRUE(handle_.Open(u"Ethernet 2"));
  const BYTE expectedHeader[14] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x5E, 0x10, 0x20, 0x30, 0x88, 0xA4};
  EXPECT_EQ(std::memcmp(handle_.GetEthernetHeader(), expectedHeader, 14), 0);
  StartSlave();

  const std::vector<BYTE> frame = Frame(44);
  EXPECT_EQ(frame[0], 44);
  EXPECT_EQ(frame[1], 0x10);
  DWORD sent = 0;
  ASSERT_TRUE(handle_.Send(frame.data(), static_cast<DWORD>(frame.size()), &sent));
  EXPECT_EQ(sent, frame.size());
  in_addr destination{};
  std::vector<BYTE> seen = SlaveReceives(&destination);
  EXPECT_EQ(seen, frame);
  EXPECT_STREQ(inet_ntoa(destination), "127.255.255.255");

  // The handle's own copy of the broadcast waits ahead of the answer; it must never come out as one.
  std::vector<BYTE> answer = frame;
  answer.back() = 1;  // the working counter the slave raised
  SlaveBroadcasts(answer);
  EXPECT_EQ(HandleReceives(CZubSocketHndl::kMaxFrame), answer);
  DWORD count = 9;
  BYTE buffer[16];
  EXPECT_TRUE(handle_.Receive(buffer, sizeof(buffer), &count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(handle_.Close());
}

TEST_F(SocketOverLoopback, FullSizeFrameFitsAndAnOversizedOneIsNeverCut) {
  ASSERT_TRUE(handle_.Open(u"Ethernet 2"));
  StartSlave();
  const std::vector<BYTE> full = Frame(1470);
  SlaveBroadcasts(full);
  EXPECT_EQ(HandleReceives(CZubSocketHndl::kMaxFrame), full);

  SlaveBroadcasts(Frame(100));
  BYTE small[20];
  DWORD count = 7;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool result = true;
  while (result && count != 0 && std::chrono::steady_clock::now() < deadline) {
    count = 7;
    result = handle_.Receive(small, sizeof(small), &count);
    if (result && count == 0) count = 7;  // nothing yet
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(handle_.GetLastSocketError(), CZubSocketHndl::kErrorMessageTooLarge);
}

TEST_F(SocketOverLoopback, PayloadLimitAndMissingAddress) {
  const std::vector<BYTE> big(1486, 0xBA);
  DWORD sent = 5;
  EXPECT_FALSE(handle_.Send(big.data(), 1485, &sent));
  EXPECT_EQ(handle_.GetLastSocketError(), CZubSocketHndl::kErrorNoAddress);
  ASSERT_TRUE(handle_.Open(u"Ethernet 2"));
  EXPECT_TRUE(handle_.Send(big.data(), 1485, &sent));
  EXPECT_EQ(sent, 1485u);
  EXPECT_FALSE(handle_.Send(big.data(), 1486, &sent));
  EXPECT_EQ(handle_.GetLastSocketError(), CZubSocketHndl::kErrorPayloadTooLarge);
  EXPECT_TRUE(handle_.Send(big.data(), 10, nullptr));
}

// A send that fails closes the sockets: the connection is gone until the next Open, and a receive says so
// at once instead of reporting an adapter with nothing to say.
TEST_F(SocketOverLoopback, AFailedSendClosesTheConnectionUntilTheNextOpen) {
  ASSERT_TRUE(handle_.Open(u"Ethernet 2"));
  EXPECT_EQ(handle_.GetErrorState(), CZubErrorHndl::eErrorNone);
  const std::vector<BYTE> frame = Frame(10);
  handle_.SetPort(0);  // no datagram can go to port 0
  EXPECT_FALSE(handle_.Send(frame.data(), static_cast<DWORD>(frame.size()), nullptr));
  EXPECT_EQ(handle_.GetErrorState(), CZubErrorHndl::eErrorConnectionClosed);
  DWORD count = 9;
  BYTE buffer[16];
  EXPECT_FALSE(handle_.Receive(buffer, sizeof(buffer), &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(handle_.Send(frame.data(), static_cast<DWORD>(frame.size()), nullptr));
  EXPECT_EQ(handle_.GetErrorState(), CZubErrorHndl::eErrorConnectionClosed);

  handle_.SetPort(port_);
  ASSERT_TRUE(handle_.Open(u"Ethernet 2"));
  EXPECT_EQ(handle_.GetErrorState(), CZubErrorHndl::eErrorNone);
  EXPECT_TRUE(handle_.Receive(buffer, sizeof(buffer), &count));
  EXPECT_EQ(count, 0u);
}

TEST_F(SocketOverLoopback, OnlyAnEthernetAdapterOfExactlyThatNameOpens) {
  EXPECT_FALSE(handle_.Open(u"ethernet 2"));
  adapters_[0].isEthernet = false;
  EXPECT_FALSE(handle_.Open(u"Ethernet 2"));
  adapters_[0].isEthernet = true;
  adapters_[0].address = 0;
  EXPECT_FALSE(handle_.Open(u"Ethernet 2"));
  EXPECT_FALSE(handle_.IsOpen());
  DWORD count = 3;
  BYTE byte = 0;
  EXPECT_TRUE(handle_.Receive(&byte, 1, &count));  // no socket: true, count untouched
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(handle_.Reset());
  EXPECT_FALSE(handle_.Purge());
}

TEST_F(SocketOverLoopback, PortHeldByAnotherProgramFailsTheOpen) {
  const int other = PlainSocketOn(port_);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(handle_.Open(u"Ethernet 2"));
  EXPECT_NE(handle_.GetLastSocketError(), 0);
  EXPECT_FALSE(handle_.IsOpen());
  ::close(other);
  EXPECT_TRUE(handle_.Open(u"Ethernet 2"));
  EXPECT_TRUE(handle_.IsOpen());
  EXPECT_TRUE(handle_.Close());
  EXPECT_TRUE(handle_.Close());
}

TEST_F(SocketOverLoopback, DestroyingTheHandleFreesThePort) {
  {
    CZubSocketHndl handle;
    handle.SetAdapterLister([this] { return adapters_; });
    handle.SetPort(port_);
    ASSERT_TRUE(handle.Open(u"Ethernet 2"));
  }
  const int other = PlainSocketOn(port_);
  EXPECT_GE(other, 0);
  if (other >= 0) ::close(other);
}

// A program with many files open (windows, journals, other ports) gets socket numbers beyond the 1024 a
// select() set can hold; polling such a socket must still work and never write past anything.
TEST_F(SocketOverLoopback, SocketNumbersBeyondTheSelectLimitStillReceive) {
  constexpr int kHighFd = 1100;
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur < static_cast<rlim_t>(kHighFd + 16)) {
    if (limit.rlim_max < static_cast<rlim_t>(kHighFd + 16)) GTEST_SKIP() << "too few file descriptors allowed";
    limit.rlim_cur = kHighFd + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  // Fill the low numbers so that the handle's sockets land above the limit of a select() set.
  struct Fillers {
    std::vector<int> fds;
    ~Fillers() {
      for (const int fd : fds) ::close(fd);
    }
  } fillers;
  for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    fillers.fds.push_back(fd);
    if (fd >= kHighFd) break;
  }
  ASSERT_FALSE(fillers.fds.empty());
  ASSERT_GE(fillers.fds.back(), kHighFd);
  ASSERT_TRUE(handle_.Open(u"Ethernet 2"));
  StartSlave();
  std::vector<BYTE> answer = Frame(20);
  answer.back() = 1;
  SlaveBroadcasts(answer);
  EXPECT_EQ(HandleReceives(CZubSocketHndl::kMaxFrame), answer);
  EXPECT_TRUE(handle_.Close());
}

TEST(NetworkAdapters, LoopbackIsListedButIsNoEthernetAdapter) {
  bool found = false;
  for (const auto& adapter : korvel::comm::ListNetworkAdapters()) {
    if (adapter.friendlyName != u"lo") continue;
    found = true;
    EXPECT_FALSE(adapter.isEthernet);
    EXPECT_EQ(adapter.address, htonl(INADDR_LOOPBACK));
    EXPECT_NE(adapter.interfaceIndex, 0u);
  }
  EXPECT_TRUE(found);
  CZubSocketHndl handle;
  EXPECT_FALSE(handle.Open(u"lo"));
}

}  // namespace
