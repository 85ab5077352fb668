#pragma once
// What the device gateway doubles of the gateway tests share: a double that serves one state with the
// test (every clone of it the same state), the values their object dictionaries hold, and the fixtures of
// a virtual device gateway and of a family base on a device whose device gateway is such a double.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/CommandCapture.h"
#include "testing/gateway_harness/DeviceOnTerminal.h"

namespace korvel::testing {

// A device setting that a handle of the double may set, zero at first: its name, width and type code.
struct DeviceSetting {
  const char16_t* name;
  std::uint32_t width;
  std::uint32_t type;
};

// The object dictionary of a device double by `Key`: the test sets and reads objects under `lock` while
// the double answers the gateway's threads from it under the same lock.
template <class Key>
struct LockedDictionary {
  std::mutex lock;
  std::map<Key, std::vector<BYTE>> objects;

  void Set(const Key& key, std::vector<BYTE> value) {
    std::lock_guard<std::mutex> guard(lock);
    objects[key] = std::move(value);
  }
  std::vector<BYTE> Get(const Key& key) {
    std::lock_guard<std::mutex> guard(lock);
    return objects[key];
  }
};

// A device gateway double of type `Self` (which takes over these constructors) answering from `State`,
// which it shares with the test and with each of its clones; a clone copies the settings' values. Each
// command is recorded for the wire capture, then answered by `Self::Answer(command, state)` under the
// state's `lock`.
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
  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) final {
    CaptureCommand("device-command", *command);
    std::lock_guard<std::mutex> guard(state_->lock);
    return static_cast<Self*>(this)->Answer(command, *state_);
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
// Objects of a double's dictionary: an index, its sub-indices and their width in bytes.
struct HeldObject {
  WORD index;
  std::initializer_list<BYTE> subs;
  std::size_t width;
};
// Calls `set(index, sub, value)` for each sub-index of `objects` with the value it holds (Held).
template <class Set>
void FillHeld(std::initializer_list<HeldObject> objects, Set set) {
  for (const HeldObject& o : objects)
    for (const BYTE sub : o.subs) set(o.index, sub, Held(o.index, sub, o.width));
}
// The number that up to 8 little-endian bytes carry (bytes past the eighth left out).
std::uint64_t Number(const std::vector<BYTE>& bytes);
// The low byte of a drive's statusword after `control` is written to it in the state `state`, as the
// CiA 402 state machine moves it (0x40 switch-on disabled, 0x21 ready to switch on, 0x27 operation enabled,
// 0x07 quick stop active, 0x23 switched on): shutdown, switch on, enable and halt; with `quickStop`, the
// quick stop from operation enabled too.
BYTE FollowControlword(BYTE state, WORD control, bool quickStop);
// Moves the statusword (0x6041/0) of the drive whose controlword (0x6040/0) `value` was written to as
// `written`, in `objects` keyed by (port or network, node, index, sub-index); other writes leave it.
template <class Key>
void FollowControlword(std::map<Key, std::vector<BYTE>>& objects, const Key& written, const std::vector<BYTE>& value,
                       bool quickStop) {
  if (std::get<2>(written) != 0x6040 || value.size() != 2) return;
  const Key status{std::get<0>(written), std::get<1>(written), 0x6041, 0};
  const BYTE state = objects[status].empty() ? 0 : objects[status][0];
  objects[status] = {FollowControlword(state, static_cast<WORD>(value[0] | (value[1] << 8)), quickStop), 0x02};
}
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
