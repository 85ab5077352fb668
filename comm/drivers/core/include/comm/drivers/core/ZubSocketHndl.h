#pragma once
// The UDP socket handle of the EtherCAT interface: finds the Ethernet adapter by its name, opens a send
// socket and a receive socket on it, broadcasts one payload per datagram on the adapter's subnet (port
// 34980 = 0x88A4) and polls for received datagrams. The EtherCAT stack builds the datagrams and the
// socket gateway puts the 2-byte EtherCAT header in front of them; this handle only moves payloads.
//
// The receive socket is bound to the port on the adapter (chosen by its interface index), not to the
// adapter's unicast address, so it sees the broadcasts that come back. The master also receives the local
// copy of its own broadcast, and real answers come back with the master's own source address and port, so
// the sender tells nothing: Receive drops a datagram that is byte for byte the payload last sent (nothing
// on the bus changed it, so it is no answer; every slave that processes a frame changes its working
// counter). Linux drops datagrams that arrive from the outside with a local source address unless the
// adapter's accept_local setting is on (see the README on setting up EtherCAT).
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "comm/drivers/core/ZubErrorHndl.h"
#include "common/StdString.h"

namespace korvel::comm {

// One network adapter with an IPv4 address, as the handle looks for it.
struct CNetworkAdapter {
  CStdStr<WCHAR> friendlyName;  // the name the user picks the adapter by (the interface name, e.g. "eth0")
  unsigned interfaceIndex = 0;
  bool isEthernet = false;  // an Ethernet adapter (the loopback device is none)
  BYTE mac[6] = {};
  DWORD address = 0;     // IPv4 address, network byte order
  DWORD subnetMask = 0;  // network byte order
};

// Lists the adapters of the system (getifaddrs): one entry per interface and IPv4 address.
std::vector<CNetworkAdapter> ListNetworkAdapters();

}  // namespace korvel::comm

class CZubSocketHndlDef {
 public:
  static constexpr unsigned short kEtherCatPort = 34980;  // 0x88A4
  static constexpr unsigned short kEtherType = 0x88A4;
  // Largest payload Send accepts.
  static constexpr DWORD kMaxPayload = 1485;
  // Largest payload the socket gateway sends and receives: the 2-byte EtherCAT header and 1470 data
  // bytes. A receive buffer must hold this many bytes.
  static constexpr DWORD kMaxFrame = 1472;
  // Own last-socket-error codes (the others are errno values).
  static constexpr LONG kErrorPayloadTooLarge = 1797;
  static constexpr LONG kErrorNoAddress = 1810;
  // A received datagram did not fit the buffer (it is dropped, not cut short).
  static constexpr LONG kErrorMessageTooLarge = 10040;

  using AdapterLister = std::function<std::vector<korvel::comm::CNetworkAdapter>()>;
};

class CZubSocketHndlBase : public CZubSocketHndlDef, public CZubErrorHndl {
 public:
  CZubSocketHndlBase();
  // Closes the sockets still open.
  virtual ~CZubSocketHndlBase();
  CZubSocketHndlBase(const CZubSocketHndlBase&) = delete;
  CZubSocketHndlBase& operator=(const CZubSocketHndlBase&) = delete;

  // Boolean results: true means the last socket error is 0.
  // Finds the Ethernet adapter whose friendly name equals `adapterName` exactly, takes its MAC address,
  // IPv4 address and subnet mask, and opens both sockets (sockets still open are closed first). False
  // when there is no such Ethernet adapter, it has no IPv4 address, or a socket cannot be opened (the
  // receive port already bound by another program: no sockets).
  virtual bool Open(const CStdStr<WCHAR>& adapterName);
  // Closes both sockets.
  virtual bool Close();
  virtual bool Reset();  // nothing to do; false
  virtual bool Purge();  // nothing to do; false
  // Broadcasts one datagram to the subnet's broadcast address and the EtherCAT port. False with 1810
  // without an adapter address, with 1797 for more than 1485 bytes; a failed send closes both sockets
  // (until the next Open) and sets the error state eErrorConnectionClosed. `bytesSent` may be null.
  virtual bool Send(const BYTE* data, DWORD length, DWORD* bytesSent);
  // Takes one waiting datagram from the adapter, if any, without waiting: true with a count of 0 when
  // nothing waits, and true without touching the count when no sockets were opened; false with a count of
  // 0 once a failed send has closed them (error state eErrorConnectionClosed). The local copy of the
  // last sent payload is dropped (see above). A datagram larger than `size` is dropped and reported
  // (false, 10040, count 0); other receive errors give false and a count of 0. `bytesReceived` may be null.
  virtual bool Receive(BYTE* buffer, DWORD size, DWORD* bytesReceived);

  LONG GetLastSocketError() const { return m_lLastSocketError; }
  DWORD GetAdapterAddress() const { return m_dAdapterAddress; }  // network byte order
  DWORD GetSubnetMask() const { return m_dSubnetMask; }
  const BYTE* GetEthernetHeader() const { return m_EthernetHeader; }
  bool IsOpen();

  // For tests: the adapter list (default ListNetworkAdapters) and the UDP port (default 34980).
  void SetAdapterLister(AdapterLister lister) { m_AdapterLister = std::move(lister); }
  void SetPort(unsigned short port) { m_wPort = port; }

 protected:
  int CreateSocket(DWORD address, unsigned short port, unsigned interfaceIndex);
  void CloseSockets();
  void CloseSocketsLocked();

  DWORD m_dAdapterAddress = 0;
  DWORD m_dSubnetMask = 0;
  unsigned m_uInterfaceIndex = 0;
  LONG m_lLastSocketError = 0;
  int m_hReceiveSocket = -1;
  int m_hSendSocket = -1;
  // Guards the two socket handles, held through each send and receive poll: Send may close the sockets
  // while another thread of the gateway polls with Receive.
  std::mutex m_SocketLock;
  BYTE m_Mac[6] = {};
  BYTE m_EthernetHeader[14] = {};
  std::vector<BYTE> m_LastSent;  // the payload of the last Send until its local copy has been dropped
  unsigned short m_wPort = kEtherCatPort;
  AdapterLister m_AdapterLister;
};

class CZubSocketHndl : public CZubSocketHndlBase {
 public:
  CZubSocketHndl() = default;
  ~CZubSocketHndl() override = default;
};
