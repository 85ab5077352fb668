#pragma once
// The serial V2 road of the gateway tests: a pseudo-terminal named as an RS232 port, whose far side a V2
// peer serves with the test's controller, and a device of a device command set manager opened on it over
// "KORVEL SERIAL V2" (the real device gateway, stack and RS232 handle in between). A fixture holds one,
// starts it and opens its device in SetUp and closes it in TearDown.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"
#include "testing/support/PtyPair.h"
#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

class SerialV2Terminal {
 public:
  // Names the terminal as a port and starts the peer on it, answering with `responder`.
  ::testing::AssertionResult Start(V2StreamPeer::Responder responder);
  // Initialises and opens `device` on the terminal with `manager`; its handle in `handle`.
  ::testing::AssertionResult Open(CDeviceCommandSetManager& manager, const char16_t* device, DWORD* handle);
  // Closes the devices of `manager`, then Stop.
  void Close(CDeviceCommandSetManager& manager);
  // Stops the peer and forgets the port (for a fixture that closes its devices itself).
  void Stop();

  V2StreamPeer& Peer() { return peer_; }
  // The port name of the terminal, for a fixture that opens its devices itself.
  const CStdStr<WCHAR>& Path() const { return path_; }

 private:
  PtyPair pty_{true};
  V2StreamPeer peer_;
  CStdStr<WCHAR> path_;
};

// (opcode, index, sub-index) of the object requests among `requests` from the `from`th on: requests with
// one of `opCodes` whose data carries the index (low byte first) at `indexAt`, the sub-index after it.
std::vector<std::tuple<int, int, int>> ObjectRequests(const std::vector<V2Message>& requests, std::size_t from,
                                                      std::initializer_list<BYTE> opCodes, std::size_t indexAt);
// The values of the two-byte writes of object `index` among `requests` from the `from`th on: requests
// with `opCode` that carry the index (low byte first) at `indexAt` of their data and the value in its
// bytes 4 and 5.
std::vector<WORD> WordWrites(const std::vector<V2Message>& requests, std::size_t from, BYTE opCode, std::size_t indexAt,
                             WORD index);

// The fixture of a `Gateway` whose commands run on a device opened with a `Manager` on the serial V2 road:
// the test's SetUp opens the road with its controller's answers (OpenRoad, under ASSERT_TRUE); Run executes
// a command on `gateway_` (or another gateway) on the device.
template <class Gateway, class Manager = CDeviceCommandSetManager>
class GatewayOnV2Terminal : public ::testing::Test {
 protected:
  ::testing::AssertionResult OpenRoad(const char16_t* device, V2StreamPeer::Responder answer) {
    if (::testing::AssertionResult started = terminal_.Start(std::move(answer)); !started) return started;
    return terminal_.Open(manager_, device, &handle_);
  }
  void TearDown() override { terminal_.Close(manager_); }

  bool Run(CGateway& gateway, CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
  }
  bool Run(CCommandRoot& command) { return Run(gateway_, command); }
  std::size_t RequestCount() const { return peer_.Requests().size(); }

  SerialV2Terminal terminal_;
  V2StreamPeer& peer_ = terminal_.Peer();
  Manager manager_;
  DWORD handle_ = 0;
  Gateway gateway_;
};

}  // namespace korvel::testing
