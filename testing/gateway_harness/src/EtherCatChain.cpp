/*
 * Runs the EtherCAT stack of a device against a slave double over a loopback socket. Open brings
 * the chain up from the bottom: socket first, then the initialised device, then the exchange of
 * the stack's interface manager for one that hands each command to the socket gateway, and last
 * the device itself. LoadBrontal fills the slave's objects and EEPROM. Close takes the chain down
 * from the top, after checking that the slave refused nothing.
 */
#include "testing/gateway_harness/EtherCatChain.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>

#include "comm/device_gateways/DeviceGateways.h"

namespace korvel::testing {

namespace {

// The "Socket" interface of the EtherCAT stack: one port, whose frames go straight to the socket gateway
// of the loopback adapter.
class LoopbackInterfaces : public CInterfaceManager {
 public:
  // The socket gateway is borrowed, not owned, so it has to outlive the stack that holds this
  // manager.
  explicit LoopbackInterfaces(CGatewaySocketToSocketLib* socket) : socket_(socket) {}
  int I_IsInterfaceNameSupported(CStdStr<WCHAR> name) override {
    return name == CStdStr<WCHAR>(kEtherCatInterface) ? 1 : 0;
  }
  // Any names are accepted and give handle 1; with a single port, the other methods ignore the
  // handle they receive.
  DWORD I_OpenInterfacePort(CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) override { return 1; }
  int I_CloseInterfacePort(DWORD, CErrorInfo*) override { return 1; }
  int I_CloseAllInterfacePorts(CErrorInfo*) override { return 1; }
  int I_AreAllInterfacePortsClosed() override { return 1; }
  // The port starts with a frame time-out that a loaded machine keeps: only frames the slave leaves
  // unanswered wait it out.
  int I_GetPortSettings(DWORD, DWORD* baudRate, DWORD* timeout, CErrorInfo*) override {
    // Either output pointer may be null when the caller wants just one of the two settings.
    if (baudRate != nullptr) *baudRate = 0;
    if (timeout != nullptr) *timeout = timeout_;
    return 1;
  }
  int I_SetPortSettings(DWORD, DWORD, DWORD timeout, bool, CErrorInfo*) override {
    timeout_ = timeout;
    return 1;
  }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    return socket_->ExecuteCommand(command, nullptr, nullptr, transaction);
  }

 private:
  CGatewaySocketToSocketLib* socket_;
  std::atomic<DWORD> timeout_{500};
};

}  // namespace

::testing::AssertionResult OpenLoopbackSocket(CGatewaySocketToSocketLib& socket, unsigned short port) {
  korvel::comm::CNetworkAdapter adapter;
  adapter.friendlyName = u"ethloop";
  adapter.interfaceIndex = ::if_nametoindex("lo");
  adapter.isEthernet = true;
  adapter.address = htonl(INADDR_LOOPBACK);
  adapter.subnetMask = htonl(0xFF000000);
  // The lister holds its own copy of the adapter, since the local one is gone once this function
  // returns.
  socket.GetDriverHandle().SetAdapterLister([adapter] { return std::vector{adapter}; });
  socket.GetDriverHandle().SetPort(port);
  socket.SetOwnerInterfaceName(u"ethloop");
  if (!socket.OpenPort(u"ETH0", nullptr)) return ::testing::AssertionFailure() << "the socket does not open";
  return ::testing::AssertionSuccess();
}

// The second area begins where the first ends: 0x1000 + 0x400 = 0x1400.
EtherCatChain::EtherCatChain() { slave_.SetMailboxAreas(0x1000, 0x400, 0x1400, 0x400); }

EtherCatChain::~EtherCatChain() = default;

void EtherCatChain::LoadBrontal(const BrontalController& controller, const std::vector<std::uint8_t>& sii) {
  slave_.SetAnswerMailboxAddress(0);
  for (const auto& object : controller.Objects()) slave_.SetObject(object.index, object.subIndex, object.value);
  // Joins the image's bytes into words, low byte first: 0x34, 0x12 become 0x1234. The bound asks
  // for both bytes of a word, so a 5-byte image gives words 0 and 1 and its last byte is dropped.
  for (std::size_t word = 0; 2 * word + 1 < sii.size(); ++word) {
    slave_.SetEepromWord(static_cast<std::uint16_t>(word),
                         static_cast<std::uint16_t>(sii[2 * word] | sii[2 * word + 1] << 8));
  }
}

::testing::AssertionResult EtherCatChain::Open(const char16_t* device, korvel::system::Clock* stackClock) {
  korvel::comm::InstallDeviceGateways();
  if (!slave_.Ok()) return ::testing::AssertionFailure() << "the slave has no socket";
  if (auto opened = OpenLoopbackSocket(socket_, slave_.Port()); !opened) return opened;

  // The clock is handed over before the device is initialised; null leaves the manager with the
  // one it has.
  if (stackClock != nullptr) manager_.SetClock(stackClock);
  if (!manager_.DCS_InitDevice(device, kEtherCatStack, kEtherCatInterface, nullptr)) {
    return ::testing::AssertionFailure() << "the device does not initialise";
  }
  // The stack's own interface manager makes way for the loopback one (which the stack then owns).
  CInterfaceManager* own = nullptr;
  // The call can succeed and still leave `own` null, in which case there is nothing to remove.
  if (manager_.DCS_GetInterfaceManager(device, kEtherCatStack, kEtherCatInterface, &own) && own != nullptr) {
    if (!manager_.DCS_RemoveInterfaceManager(device, kEtherCatStack, own)) {
      return ::testing::AssertionFailure() << "the stack keeps its interface manager";
    }
    // A removed manager no longer belongs to the stack, so the harness takes ownership of it here.
    replaced_.reset(own);
  }
  // The exchange has to come before the open below, which looks for its port through the interface
  // manager.
  if (!manager_.DCS_AddInterfaceManager(device, kEtherCatStack, new LoopbackInterfaces(&socket_))) {
    return ::testing::AssertionFailure() << "the loopback interface manager is refused";
  }
  CErrorInfo error;
  handle_ = manager_.DCS_OpenDevice(device, kEtherCatStack, kEtherCatInterface, u"ETH0", &error);
  if (handle_ == 0)
    return ::testing::AssertionFailure() << "the device does not open: " << std::hex << error.GetErrorCode();
  return ::testing::AssertionSuccess();
}

void EtherCatChain::Close() {
  // Checked before closing, so frames sent during shutdown do not count. A failed expectation does
  // not stop the function, and the chain is still closed.
  EXPECT_TRUE(slave_.Refusals().empty()) << "the chain refused what the master sent";
  // The device goes first because the loopback manager sends its commands through `socket_`.
  manager_.DCS_CloseAllDevices(nullptr);
  socket_.ClosePort(nullptr);
}

}  // namespace korvel::testing
