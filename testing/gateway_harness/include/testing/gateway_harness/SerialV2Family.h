#pragma once
// The fixture of a family base on the serial V2 road: the test's controller answers every request the
// peer takes, after `onRequest_` (when set) has seen it, and the device is opened on node 1 through a
// manager that notes the protocol time-outs. `address_` addresses the device.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/gateway_harness/TimeoutRecordingManager.h"
#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

class SerialV2Family : public ::testing::Test {
 protected:
  using Answer = std::function<std::vector<Bytes>(const V2Message& request)>;

  // Starts the road with `answer` and opens `device` on it (call from SetUp, under ASSERT_NO_FATAL_FAILURE).
  void OpenRoad(const char16_t* device, Answer answer) {
    korvel::comm::InstallDeviceGateways();
    answer_ = std::move(answer);
    ASSERT_TRUE(terminal_.Start([this](const V2Message& request) {
      if (onRequest_) onRequest_(request);
      return answer_(request);
    }));
    address_.manager = &manager_;
    ASSERT_TRUE(terminal_.Open(manager_, device, &address_.deviceHandle));
    address_.nodeId = 1;
  }
  void TearDown() override { terminal_.Close(manager_); }

  std::size_t RequestCount() const { return peer_.Requests().size(); }
  // The opcodes of the requests from the `from`th on.
  std::vector<BYTE> OpcodesSince(std::size_t from) const {
    std::vector<BYTE> codes;
    const std::vector<V2Message> requests = peer_.Requests();
    for (std::size_t i = from; i < requests.size(); ++i) codes.push_back(requests[i].opCode);
    return codes;
  }

  SerialV2Terminal terminal_;
  std::function<void(const V2Message&)> onRequest_;
  V2StreamPeer& peer_ = terminal_.Peer();
  TimeoutRecordingManager manager_;
  korvel::comm::DeviceAddress address_;

 private:
  Answer answer_;
};

}  // namespace korvel::testing
