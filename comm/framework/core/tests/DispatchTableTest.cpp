// The one dispatch row type: the order of a table's keys is checked while it is built at compile time, a
// lookup finds a key's row by halving, and a row's target may be a member function, a free function or
// a small struct binding the arguments its handler runs with.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "comm/framework/core/DispatchTable.h"

namespace {

using namespace korvel::comm;

struct Device {
  bool Start(int speed) {
    log += "start " + std::to_string(speed) + ";";
    return true;
  }
  bool Stop(int) {
    log += "stop;";
    return false;
  }
  std::string log;
};

// A target that binds the argument its handler runs with.
struct Bound {
  bool (Device::*handler)(int);
  int speed;
  bool operator()(Device& device, int) const { return (device.*handler)(speed); }
};

using MemberRow = DispatchRow<std::uint32_t, bool (Device::*)(int)>;
using FreeRow = DispatchRow<std::uint32_t, bool (*)(Device&, int)>;
using BoundRow = DispatchRow<std::uint32_t, Bound>;

// The check the table builder makes: keys strictly ascending.
constexpr MemberRow kSorted[] = {{1, &Device::Start}, {2, &Device::Stop}, {10, nullptr}};
constexpr MemberRow kUnsorted[] = {{2, &Device::Start}, {1, &Device::Stop}};
constexpr MemberRow kTwice[] = {{1, &Device::Start}, {1, &Device::Stop}};
static_assert(KeysAscend(std::span<const MemberRow>(kSorted)));
static_assert(!KeysAscend(std::span<const MemberRow>(kUnsorted)));
static_assert(!KeysAscend(std::span<const MemberRow>(kTwice)));
static_assert(KeysAscend(std::span<const MemberRow>()));

constexpr auto kMembers = DispatchTableOf<MemberRow>({{1, &Device::Start}, {2, &Device::Stop}, {10, nullptr}});
// A built table is a constant: its rows are found at compile time too.
static_assert(FindRow(kMembers.Rows(), std::uint32_t{2})->target == &Device::Stop);
static_assert(FindRow(kMembers.Rows(), std::uint32_t{3}) == nullptr);

TEST(DispatchTable, FindRowHalvesToTheKeyOrNothing) {
  std::array<MemberRow, 64> rows{};
  for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = {3 * i + 1, &Device::Start};
  const std::span<const MemberRow> all(rows);
  for (std::uint32_t key = 0; key < 3 * rows.size() + 2; ++key) {
    const MemberRow* row = FindRow(all, key);
    if (key % 3 == 1 && key < 3 * rows.size()) {
      ASSERT_NE(row, nullptr) << key;
      EXPECT_EQ(row->key, key);
    } else {
      EXPECT_EQ(row, nullptr) << key;
    }
  }
}

TEST(DispatchTable, EveryKindOfTargetRunsWithTheObjectAndTheArguments) {
  Device device;
  EXPECT_TRUE(Dispatch(kMembers.Rows(), 1u, device, 7));
  EXPECT_FALSE(Dispatch(kMembers.Rows(), 2u, device, 7)) << "the handler's own answer";
  EXPECT_FALSE(Dispatch(kMembers.Rows(), 10u, device, 7)) << "a row without a target";
  EXPECT_FALSE(Dispatch(kMembers.Rows(), 4u, device, 7)) << "no row";
  EXPECT_EQ(device.log, "start 7;stop;");

  static constexpr auto kFree = DispatchTableOf<FreeRow>({
      {5, [](Device& d, int speed) { return d.Start(speed * 2); }},
      {6, nullptr},
  });
  device.log.clear();
  EXPECT_TRUE(Dispatch(kFree.Rows(), 5u, device, 4));
  EXPECT_FALSE(Dispatch(kFree.Rows(), 6u, device, 4));
  EXPECT_EQ(device.log, "start 8;");

  static constexpr auto kBound = DispatchTableOf<BoundRow>({
      {0x21, {&Device::Start, 100}},
      {0x22, {&Device::Start, 200}},
      {0x24, {&Device::Stop, 0}},
  });
  device.log.clear();
  EXPECT_TRUE(Dispatch(kBound.Rows(), 0x22u, device, 0));
  EXPECT_TRUE(Dispatch(kBound.Rows(), 0x21u, device, 0));
  EXPECT_FALSE(Dispatch(kBound.Rows(), 0x24u, device, 0));
  EXPECT_FALSE(Dispatch(kBound.Rows(), 0x23u, device, 0));
  EXPECT_EQ(device.log, "start 200;start 100;stop;");
}

}  // namespace
