#pragma once
// The serial V2 road of the gateway tests: a pseudo-terminal named as an RS232 port, whose far side a V2
// peer serves with the test's controller, and a device of a device command set manager opened on it over
// "KORVEL SERIAL V2" (the real device gateway, stack and RS232 handle in between). A fixture holds one,
// starts it and opens its device in SetUp and closes it in TearDown.
#include <gtest/gtest.h>

#include "comm/devices/core/DeviceCommandSetManager.h"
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

}  // namespace korvel::testing
