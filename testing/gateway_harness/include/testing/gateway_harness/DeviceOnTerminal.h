#pragma once
// A device of the device command set manager whose device gateway is a test double: the double's
// factory is installed for the device's name, and the device is opened over "RS232" on a fresh
// pseudo-terminal (no bytes cross it; the double answers in place of the protocol layers). A fixture
// holds one, calls Open in its SetUp and Close in its TearDown, which puts the real device gateways back.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "testing/support/PtyPair.h"

namespace korvel::testing {

class DeviceOnTerminal {
 public:
  // `makeGateway` makes a new double for each device gateway the device layer asks for `device`.
  ::testing::AssertionResult Open(const char16_t* device, const char16_t* stack,
                                  std::function<CGateway*()> makeGateway);
  void Close();

  CDeviceCommandSetManager& Manager() { return manager_; }
  DWORD Handle() const { return handle_; }

 private:
  PtyPair pty_{true};
  CStdStr<WCHAR> path_;
  CDeviceCommandSetManager manager_;
  DWORD handle_ = 0;
};

// A virtual device kind opened through the virtual command set manager on a device whose device gateway
// is a test double, as DeviceOnTerminal opens the device: the double's factory is installed for the
// device's name, and the kind is opened on the device over `stack` on "RS232" on a fresh pseudo-terminal.
// The test calls Close at its end, which puts the real device gateways back.
class KindOnDoubleTerminal {
 public:
  ::testing::AssertionResult Open(const char16_t* kind, const char16_t* device, const char16_t* stack,
                                  std::function<CGateway*()> makeGateway);
  void Close();

  CVirtualCommandSet_Manager& Manager() { return manager_; }
  std::uint32_t Handle() const { return handle_; }

 private:
  PtyPair pty_{true};
  CStdStr<WCHAR> path_;
  CVirtualCommandSet_Manager manager_{korvel::comm::OwnerKeyOf(this)};
  std::uint32_t handle_ = 0;
};

// The outcome a double writes into a command it answers: success, or failure with `code`; the result.
bool Succeed(CCommandRoot& command);
bool Refuse(CCommandRoot& command, std::uint32_t code);
// The answer of a segment read of the serial V2 families' segmented transfer: the control byte carries the
// request's toggle (0x40), the piece's length and, while more follows, 0x80; the piece is the data.
bool AnswerSegmentRead(CCommandRoot& command, const std::vector<BYTE>& piece, bool more);

}  // namespace korvel::testing
