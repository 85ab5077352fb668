#pragma once
// The EtherCAT road of the gateway tests: a device of the device command set manager opened on
// "EtherCAT-CoE" over the "Socket" interface, whose frames the socket gateway of the loopback adapter
// sends to the scripted slave chain (testing/ethercat_slave). A fixture holds one chain, calls Open in
// its SetUp and Close in its TearDown; Close expects the chain to have refused nothing the master sent.
//
//   korvel::testing::EtherCatChain chain_;
//   void SetUp() override { ASSERT_TRUE(chain_.Open(u"BRONTAL")); }
//   void TearDown() override { chain_.Close(); }
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "platform/system/clock.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/ethercat_slave/EtherCatSlave.h"

namespace korvel::testing {

inline constexpr const char16_t* kEtherCatStack = u"EtherCAT-CoE";
inline constexpr const char16_t* kEtherCatInterface = u"Socket";

// Opens `socket` ("ETH0") on the loopback device, its frames going to UDP `port` (the slave's).
::testing::AssertionResult OpenLoopbackSocket(CGatewaySocketToSocketLib& socket, unsigned short port);

class EtherCatChain {
 public:
  // The slave with its mailbox areas (write 0x1000, read 0x1400, 0x400 bytes each).
  EtherCatChain();
  ~EtherCatChain();
  EtherCatChain(const EtherCatChain&) = delete;
  EtherCatChain& operator=(const EtherCatChain&) = delete;

  // Loads the objects of `controller` and an SII image into the slave, as a Brontal slave that answers
  // from mailbox address 0 whatever its station address.
  void LoadBrontal(const BrontalController& controller, const std::vector<std::uint8_t>& sii);

  // Opens `device` (the family's device name) through the loopback socket, the stack's own interface
  // manager making way for the loopback one; the stack's time-outs on `stackClock` when one is given.
  ::testing::AssertionResult Open(const char16_t* device, korvel::system::Clock* stackClock = nullptr);
  // Expects no refusal of the chain, then closes every device and the socket.
  void Close();

  SlaveEmulator& Slave() { return slave_; }
  CDeviceCommandSetManager& Manager() { return manager_; }
  CGatewaySocketToSocketLib& Socket() { return socket_; }
  DWORD Handle() const { return handle_; }

 private:
  SlaveEmulator slave_;
  CGatewaySocketToSocketLib socket_;
  std::unique_ptr<CInterfaceManager> replaced_;
  CDeviceCommandSetManager manager_;
  DWORD handle_ = 0;
};

// The fixture of a `Gateway` whose commands run on the device of an EtherCAT chain: the test's SetUp opens
// the chain (on `stackClock_` where the stack's time-outs are the test's); Run executes a command on
// `gateway_` (or another gateway) on the chain's device.
template <class Gateway>
class GatewayOnEtherCatChain : public ::testing::Test {
 protected:
  void TearDown() override { chain_.Close(); }
  bool Run(CGateway& gateway, CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{chain_.Handle()}), 0);
  }
  bool Run(CCommandRoot& command) { return Run(gateway_, command); }

  korvel::system::ManualClock stackClock_;
  EtherCatChain chain_;
  SlaveEmulator& slave_ = chain_.Slave();
  CDeviceCommandSetManager& manager_ = chain_.Manager();
  Gateway gateway_;
};

}  // namespace korvel::testing
