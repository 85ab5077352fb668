#pragma once
// What the device gateway doubles of the gateway tests share: a double that serves one state with the
// test (every clone of it the same state), the values their object dictionaries hold, and the fixtures of
// a virtual device gateway and of a family base on a device whose device gateway is such a double.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/DeviceOnTerminal.h"

namespace korvel::testing {

// A device setting that a handle of the double may set, zero at first: its name, width and type code.
struct DeviceSetting {
  const char16_t* name;
  std::uint32_t width;
  std::uint32_t type;
};

// A device gateway double of type `Self` (which takes over these constructors) answering from `State`,
// which it shares with the test and with each of its clones; a clone copies the settings' values.
template <class Self, class State>
class SharedStateDouble : public CGateway {
 public:
  explicit SharedStateDouble(std::shared_ptr<State> state, std::vector<DeviceSetting> settings = {})
      : state_(std::move(state)), settings_(std::move(settings)) {
    if (settings_.empty()) return;
    InitParameterSet();
    const std::uint64_t zero = 0;
    for (const DeviceSetting& setting : settings_) AddParameter(setting.name, &zero, setting.width, setting.type);
  }
  CGateway* Clone() override {
    auto* copy = new Self(state_, settings_);
    if (!settings_.empty()) *copy->GetParameterSet() = *GetParameterSet();
    return copy;
  }

 protected:
  std::shared_ptr<State> state_;

 private:
  std::vector<DeviceSetting> settings_;
};

// The width in bytes of a number parameter of `type`: 1, 2 and 8 for those widths, 4 for Bool and the
// 32-bit numbers.
std::uint32_t WidthOf(std::uint32_t type);
// The value a double holds in an object of `width` bytes: distinct for every object.
std::vector<BYTE> Held(WORD index, BYTE sub, std::size_t width);
// The number that up to 8 little-endian bytes carry (bytes past the eighth left out).
std::uint64_t Number(const std::vector<BYTE>& bytes);
// `size` bytes counting from `first` in steps of `step` (modulo 256): data that shows a shifted or lost byte.
std::vector<BYTE> Pattern(std::size_t size, unsigned step, unsigned first);

// The fixture of a `Gateway` whose commands run on a device of `road_`, the device gateway of which is a
// double; the test's SetUp opens the road and notes its handle in `handle_`. The waits of a gateway that
// takes a clock run on `clock_`.
template <class Gateway>
class GatewayOnDouble : public ::testing::Test {
 protected:
  bool Run(CGateway& gateway, CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
  }
  bool Run(CCommandRoot& command) { return Run(gateway_, command); }

  DeviceOnTerminal road_;
  CDeviceCommandSetManager& manager_ = road_.Manager();
  DWORD handle_ = 0;
  korvel::system::ManualClock clock_{0, korvel::system::ManualClock::Stepping{100}};
  Gateway gateway_;
};

// The fixture of a family base `Gateway` on a device whose device gateway is a double: the test's SetUp
// opens the road with OpenRoad, which addresses the device with `address_` (its node is the test's).
template <class Gateway, class Address = korvel::comm::DeviceAddress>
class FamilyOnDouble : public ::testing::Test {
 protected:
  ::testing::AssertionResult OpenRoad(const char16_t* device, const char16_t* stack,
                                      std::function<CGateway*()> makeGateway) {
    ::testing::AssertionResult opened = road_.Open(device, stack, std::move(makeGateway));
    address_.manager = &manager_;
    address_.deviceHandle = road_.Handle();
    return opened;
  }
  void TearDown() override { road_.Close(); }

  DeviceOnTerminal road_;
  CDeviceCommandSetManager& manager_ = road_.Manager();
  Address address_;
  Gateway gateway_;
};

}  // namespace korvel::testing
