#pragma once
// The fixture of a family base on the serial V2 road: the test's controller answers every request the
// peer takes, after `onRequest_` (when set) has seen it, and the device is opened on node 1 through a
// manager that notes the protocol time-outs. `address_` addresses the device.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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
  // The segment writes a device took: control byte, length offered.
  using Segments = std::vector<std::pair<std::uint8_t, std::size_t>>;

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

  // Writes `data` to object `index`/0 (made to hold as many zeros first) through `gateway` and checks the
  // write: all of it written, the opcodes of its requests, the segments `device` took and what the object holds
  // afterwards (call under ASSERT_NO_FATAL_FAILURE).
  template <class Gateway, class Device>
  void ExpectWritten(Gateway& gateway, Device& device, WORD index, const Bytes& data, const std::vector<BYTE>& opcodes,
                     const Segments& segments) {
    const auto size = static_cast<DWORD>(data.size());
    device.Set(index, 0, Bytes(size, 0));
    const std::size_t before = RequestCount();
    const std::size_t segmentsBefore = device.SegmentWrites().size();
    DWORD written = 0;
    CErrorInfo error;
    ASSERT_TRUE(gateway.WriteObject(size, address_, index, 0, data.data(), &written, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_EQ(written, size);
    EXPECT_EQ(OpcodesSince(before), opcodes);
    const auto taken = device.SegmentWrites();
    EXPECT_EQ(Segments(taken.begin() + static_cast<std::ptrdiff_t>(segmentsBefore), taken.end()), segments);
    Bytes stored = *device.Get(index, 0);
    stored.resize(size);
    EXPECT_EQ(stored, data);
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
