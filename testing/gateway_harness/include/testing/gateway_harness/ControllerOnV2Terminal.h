#pragma once
// The fixture of a family base on the serial V2 road to a controller double, with the stack's time-outs
// on a manual clock: a request the controller leaves unanswered moves that clock past every time-out of
// the stack, so a silent controller costs no real time. The test's SetUp installs what its family needs
// and opens the road (OpenRoad, under ASSERT_TRUE); `address_` addresses the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/gateway_harness/UsableFromAnotherThread.h"
#include "testing/support/ManualTime.h"
#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

template <class Gateway, class Controller, class Manager = CDeviceCommandSetManager>
class ControllerOnV2Terminal : public ::testing::Test {
 protected:
  // How long a silent controller keeps the stack waiting: past every time-out of the stack.
  static constexpr std::uint64_t kSilenceMs = 60000;

  template <class... ControllerArgs>
  explicit ControllerOnV2Terminal(ControllerArgs&&... args) : controller_(std::forward<ControllerArgs>(args)...) {}

  ::testing::AssertionResult OpenRoad(const char16_t* device) {
    manager_.SetClock(&stackClock_);
    if (::testing::AssertionResult started = terminal_.Start([this](const V2Message& request) {
          std::vector<Bytes> answer = controller_.Answer(request);
          if (answer.empty()) PassSilence(stackClock_, kSilenceMs);
          return answer;
        });
        !started)
      return started;
    address_.manager = &manager_;
    return terminal_.Open(manager_, device, &address_.deviceHandle);
  }
  void TearDown() override {
    gateway_.SetWaitClock(nullptr);
    terminal_.Close(manager_);
  }

  // Another gateway on another thread still reaches the controller.
  bool UsableFromAnotherThread() { return korvel::testing::UsableFromAnotherThread<Gateway>(address_); }

  SerialV2Terminal terminal_;
  Controller controller_;
  V2StreamPeer& peer_ = terminal_.Peer();
  korvel::system::ManualClock stackClock_;
  Manager manager_;
  korvel::comm::DeviceAddress address_;
  Gateway gateway_;
};

}  // namespace korvel::testing
