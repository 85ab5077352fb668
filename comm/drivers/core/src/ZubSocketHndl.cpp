#include "comm/drivers/core/ZubSocketHndl.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace korvel::comm {

std::vector<CNetworkAdapter> ListNetworkAdapters() {
  std::vector<CNetworkAdapter> adapters;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return adapters;
  // Hardware addresses and types come with the AF_PACKET entries, IPv4 addresses with the AF_INET ones.
  struct Link {
    bool ethernet = false;
    BYTE mac[6] = {};
  };
  std::map<std::string, Link> links;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    Link& info = links[entry->ifa_name];
    info.ethernet = link->sll_hatype == ARPHRD_ETHER && link->sll_halen == 6;
    if (info.ethernet) std::memcpy(info.mac, link->sll_addr, 6);
  }
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    CNetworkAdapter adapter;
    adapter.friendlyName = Utf8ToWide(CStdStr<char>(entry->ifa_name));
    adapter.interfaceIndex = ::if_nametoindex(entry->ifa_name);
    adapter.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    if (entry->ifa_netmask != nullptr) {
      adapter.subnetMask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
    }
    const auto link = links.find(entry->ifa_name);
    if (link != links.end()) {
      adapter.isEthernet = link->second.ethernet;
      std::memcpy(adapter.mac, link->second.mac, 6);
    }
    adapters.push_back(adapter);
  }
  ::freeifaddrs(list);
  return adapters;
}

}  // namespace korvel::comm

CZubSocketHndlBase::CZubSocketHndlBase() : m_AdapterLister(korvel::comm::ListNetworkAdapters) {}

CZubSocketHndlBase::~CZubSocketHndlBase() { CloseSockets(); }

bool CZubSocketHndlBase::IsOpen() {
  std::lock_guard<std::mutex> guard(m_SocketLock);
  return m_hReceiveSocket >= 0 && m_hSendSocket >= 0;
}

void CZubSocketHndlBase::CloseSockets() {
  std::lock_guard<std::mutex> guard(m_SocketLock);
  CloseSocketsLocked();
}

void CZubSocketHndlBase::CloseSocketsLocked() {
  if (m_hSendSocket >= 0) ::close(m_hSendSocket);
  if (m_hReceiveSocket >= 0) {
    ::shutdown(m_hReceiveSocket, SHUT_RDWR);
    ::close(m_hReceiveSocket);
  }
  m_hSendSocket = -1;
  m_hReceiveSocket = -1;
}

int CZubSocketHndlBase::CreateSocket(DWORD address, unsigned short port, unsigned interfaceIndex) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    m_lLastSocketError = errno;
    return -1;
  }
  if (interfaceIndex != 0) {
    // The receive socket: bound to the port on the adapter, so it sees the broadcasts on it. Binding to a
    // device may need privileges on older kernels; the adapter is then told apart by the packet
    // information of each datagram (see Receive).
    const int index = static_cast<int>(interfaceIndex);
    ::setsockopt(fd, SOL_SOCKET, SO_BINDTOIFINDEX, &index, sizeof(index));
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
    // Other programs that listen to the EtherCAT traffic on purpose (monitors, test peers) may share the
    // port; a program that binds it plainly still keeps us out, and Open fails.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = address;
  local.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    m_lLastSocketError = errno;
    ::close(fd);
    return -1;
  }
  // Each datagram goes out at once; broadcasts allowed. A refused option is recorded, the socket kept.
  const int noBuffer = 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &noBuffer, sizeof(noBuffer)) != 0) m_lLastSocketError = errno;
  const int broadcast = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof(broadcast)) != 0) m_lLastSocketError = errno;
  return fd;
}

bool CZubSocketHndlBase::Open(const CStdStr<WCHAR>& adapterName) {
  CloseSockets();
  m_lErrorState = eErrorNone;
  const std::vector<korvel::comm::CNetworkAdapter> adapters =
      m_AdapterLister ? m_AdapterLister() : std::vector<korvel::comm::CNetworkAdapter>();
  const korvel::comm::CNetworkAdapter* found = nullptr;
  for (const auto& adapter : adapters) {
    if (adapter.friendlyName == adapterName && adapter.isEthernet) {
      found = &adapter;
      break;
    }
  }
  if (found == nullptr) return false;
  std::memcpy(m_Mac, found->mac, sizeof(m_Mac));
  std::memset(m_EthernetHeader, 0xFF, 6);
  std::memcpy(m_EthernetHeader + 6, m_Mac, 6);
  m_EthernetHeader[12] = static_cast<BYTE>(kEtherType >> 8);
  m_EthernetHeader[13] = static_cast<BYTE>(kEtherType & 0xFF);
  m_lLastSocketError = 0;
  m_dAdapterAddress = found->address;
  m_dSubnetMask = found->subnetMask;
  m_uInterfaceIndex = found->interfaceIndex;
  if (m_dAdapterAddress == 0) return false;

  const int sendSocket = CreateSocket(m_dAdapterAddress, 0, 0);
  const int receiveSocket = sendSocket >= 0 ? CreateSocket(htonl(INADDR_ANY), m_wPort, m_uInterfaceIndex) : -1;
  if (sendSocket >= 0 && receiveSocket >= 0) {
    std::lock_guard<std::mutex> guard(m_SocketLock);
    m_hSendSocket = sendSocket;
    m_hReceiveSocket = receiveSocket;
  } else if (sendSocket >= 0) {
    ::close(sendSocket);
  }
  return m_lLastSocketError == 0;
}

bool CZubSocketHndlBase::Close() {
  CloseSockets();
  m_LastSent.clear();
  m_lErrorState = eErrorNone;
  return true;
}

bool CZubSocketHndlBase::Reset() { return false; }
bool CZubSocketHndlBase::Purge() { return false; }

bool CZubSocketHndlBase::Send(const BYTE* data, DWORD length, DWORD* bytesSent) {
  m_lLastSocketError = 0;
  if (bytesSent != nullptr) *bytesSent = 0;
  if (m_dAdapterAddress == 0) {
    m_lLastSocketError = kErrorNoAddress;
    return false;
  }
  if (length > kMaxPayload) {
    m_lLastSocketError = kErrorPayloadTooLarge;
    return false;
  }
  if (data == nullptr && length > 0) {
    m_lLastSocketError = EINVAL;
    return false;
  }
  // The send and the receive poll run under the socket lock (neither waits), so a socket that a failed
  // send closes is never used afterwards by a receive on another thread, nor its number reused meanwhile.
  std::lock_guard<std::mutex> guard(m_SocketLock);
  const int fd = m_hSendSocket;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = (m_dAdapterAddress & m_dSubnetMask) | ~m_dSubnetMask;
  target.sin_port = htons(m_wPort);
  // Recorded before sending: the local copy may be waiting before sendto returns.
  m_LastSent.assign(data, data + length);
  const ssize_t sent =
      fd >= 0 ? ::sendto(fd, data, length, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) : -1;
  if (sent < 0) {
    m_lLastSocketError = fd >= 0 ? errno : EBADF;
    m_LastSent.clear();
    CloseSocketsLocked();
    // Until the next Open nothing goes out or comes in: the callers learn it at once.
    m_lErrorState = eErrorConnectionClosed;
    return false;
  }
  if (bytesSent != nullptr) *bytesSent = static_cast<DWORD>(sent);
  return true;
}

bool CZubSocketHndlBase::Receive(BYTE* buffer, DWORD size, DWORD* bytesReceived) {
  m_lLastSocketError = 0;
  std::lock_guard<std::mutex> guard(m_SocketLock);
  const int fd = m_hReceiveSocket;
  if (fd < 0) {
    // Sockets that a failed send closed are a connection gone, not an adapter with nothing to say.
    if (m_lErrorState != eErrorConnectionClosed) return true;
    if (bytesReceived != nullptr) *bytesReceived = 0;
    return false;
  }
  for (;;) {
    // A look without waiting; poll() and not select(), whose set holds no socket numbered 1024 or above.
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0) {
      if (bytesReceived != nullptr) *bytesReceived = 0;
      return true;
    }
    iovec data{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT);
    if (got < 0) {
      // An earlier datagram that nobody took comes back as a refused connection: not this receive's fault.
      if (errno == ECONNREFUSED || errno == EAGAIN || errno == EINTR) continue;
      m_lLastSocketError = errno;
      if (bytesReceived != nullptr) *bytesReceived = 0;
      return false;
    }
    if ((message.msg_flags & MSG_TRUNC) != 0) {
      // A cut datagram would pass for a whole frame; drop it and say so.
      m_lLastSocketError = kErrorMessageTooLarge;
      if (bytesReceived != nullptr) *bytesReceived = 0;
      return false;
    }
    bool otherAdapter = false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(header), sizeof(info));
        otherAdapter = m_uInterfaceIndex != 0 && info.ipi_ifindex != static_cast<int>(m_uInterfaceIndex);
      }
    }
    const bool ownCopy = !m_LastSent.empty() && static_cast<std::size_t>(got) == m_LastSent.size() &&
                         std::memcmp(buffer, m_LastSent.data(), m_LastSent.size()) == 0;
    if (otherAdapter) continue;
    if (ownCopy) {
      // The system hands back one copy of each broadcast, ahead of any answer. A frame that the network
      // returns unchanged later is an answer (no slave took it) and must come through.
      m_LastSent.clear();
      continue;
    }
    if (bytesReceived != nullptr) *bytesReceived = static_cast<DWORD>(got);
    return true;
  }
}
