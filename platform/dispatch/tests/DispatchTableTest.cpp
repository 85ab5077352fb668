// The one dispatch row type: the order of a table's keys (single ids or blocks of ids) is checked while it
// is built at compile time, a lookup finds a key's row by halving, a row's target may be a member function,
// a free function or a small struct binding the arguments its handler runs with, and a dispatch answers
// what its target answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchTable.h"

namespace {

using namespace korvel;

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

// Tables keyed by blocks of ids: blocks in order never overlap, a single id is the block of itself.
using Block = IdRange<std::uint32_t>;
using BlockRow = DispatchRow<Block, int>;
constexpr BlockRow kBlocks[] = {{1, 10}, {{5, 7}, 20}, {8, 30}, {{40000, 40500}, 40}, {57665, 50}};
constexpr BlockRow kOverlapping[] = {{{5, 7}, 20}, {{7, 9}, 30}};
constexpr BlockRow kInside[] = {{{5, 9}, 20}, {6, 30}};
constexpr BlockRow kReversed[] = {{{9, 5}, 20}};
constexpr BlockRow kBlocksOutOfOrder[] = {{{8, 9}, 20}, {{5, 7}, 30}};
static_assert(KeysAscend(std::span<const BlockRow>(kBlocks)));
static_assert(!KeysAscend(std::span<const BlockRow>(kOverlapping)), "blocks sharing an id");
static_assert(!KeysAscend(std::span<const BlockRow>(kInside)), "an id inside a block");
static_assert(!KeysAscend(std::span<const BlockRow>(kReversed)), "a block that ends before it starts");
static_assert(!KeysAscend(std::span<const BlockRow>(kBlocksOutOfOrder)));
constexpr auto kBlockTable = DispatchTableOf(kBlocks);
static_assert(FindRow(kBlockTable.Rows(), std::uint32_t{6})->target == 20);

TEST(DispatchTable, ABlockRowTakesEveryIdOfItsBlockAndNoOther) {
  const struct {
    std::uint32_t id;
    std::optional<int> row;
  } cases[] = {
      {0, std::nullopt}, {1, 10},
      {2, std::nullopt}, {4, std::nullopt},
      {5, 20},           {6, 20},
      {7, 20},           {8, 30},
      {9, std::nullopt}, {39999, std::nullopt},
      {40000, 40},       {40123, 40},
      {40500, 40},       {40501, std::nullopt},
      {57665, 50},       {57666, std::nullopt},
  };
  for (const auto& c : cases) {
    const BlockRow* row = FindRow(kBlockTable.Rows(), c.id);
    ASSERT_EQ(row != nullptr, c.row.has_value()) << c.id;
    if (row != nullptr) {
      EXPECT_EQ(row->target, *c.row) << c.id;
    }
  }
}

// What a dispatch answers for targets that answer other things than yes or no.
struct Window {
  long Paint(int area) { return painted += area; }
  void Close(int) { ++closed; }
  long painted = 0;
  int closed = 0;
};

TEST(DispatchTable, ADispatchAnswersWhatItsTargetAnswersAndWhetherOneRan) {
  static constexpr auto kAnswers = DispatchTableOf<DispatchRow<std::uint32_t, long (Window::*)(int)>>({
      {0x0F, &Window::Paint},
      {0x10, nullptr},
  });
  Window window;
  EXPECT_EQ(Dispatch(kAnswers.Rows(), 0x0Fu, window, 5), std::optional<long>(5));
  EXPECT_EQ(Dispatch(kAnswers.Rows(), 0x0Fu, window, 0), std::optional<long>(5)) << "an answer of 0 is an answer";
  EXPECT_EQ(Dispatch(kAnswers.Rows(), 0x10u, window, 5), std::nullopt) << "a row without a target";
  EXPECT_EQ(Dispatch(kAnswers.Rows(), 0x11u, window, 5).value_or(-1), -1) << "no row: the caller's answer";
  EXPECT_EQ(window.painted, 5);

  static constexpr auto kActions = DispatchTableOf<DispatchRow<std::uint32_t, void (Window::*)(int)>>({
      {0x10, &Window::Close},
      {0x12, nullptr},
  });
  EXPECT_TRUE(Dispatch(kActions.Rows(), 0x10u, window, 0));
  EXPECT_FALSE(Dispatch(kActions.Rows(), 0x12u, window, 0));
  EXPECT_FALSE(Dispatch(kActions.Rows(), 0x11u, window, 0));
  EXPECT_EQ(window.closed, 1);
}

// The binding of values to a row's handler: the frame's arguments first, then the row's values.
struct Logger {
  std::vector<std::string> lines;
  void Note(std::string line) { lines.push_back(std::move(line)); }
};

struct GatewayBase : Logger, RowBinding<bool(int command, const char* road)> {
  bool Read(int command, const char* road, int object, bool wide) {
    Note("read " + std::to_string(command) + " " + road + " " + std::to_string(object) + (wide ? " wide" : ""));
    return object != 0;
  }
};
struct Gateway : GatewayBase {
  bool Store(int command, const char* road, char which) {
    Note(std::string("store ") + which + " " + std::to_string(command) + " " + road);
    return true;
  }
};
// A step written once for several gateways: the gateway first.
bool Reset(Gateway& gateway, int command, const char* road, int level) {
  gateway.Note("reset " + std::to_string(command) + " " + road + " " + std::to_string(level));
  return level > 0;
}

TEST(DispatchTable, BoundRowsRunTheirHandlerWithTheFrameThenTheRowsValues) {
  using Row = DispatchRow<int, bool (Gateway::*)(int, const char*)>;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {1, &Gateway::Bound<&Gateway::Read, 0x1018, true>},
      {2, &Gateway::Bound<&Gateway::Read, 0, false>},
      {3, &Gateway::Bound<&Gateway::Store, 'p'>},
      {4, &Gateway::Bound<&Reset, 2>},
      {5, &Gateway::Bound<&Reset, 0>},
  });
  Gateway gateway;
  const bool answers[] = {Dispatch(kTable.Rows(), 1, gateway, 11, "a"), Dispatch(kTable.Rows(), 2, gateway, 12, "b"),
                          Dispatch(kTable.Rows(), 3, gateway, 13, "c"), Dispatch(kTable.Rows(), 4, gateway, 14, "d"),
                          Dispatch(kTable.Rows(), 5, gateway, 15, "e")};
  EXPECT_EQ(std::vector<bool>(std::begin(answers), std::end(answers)),
            (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(gateway.lines, (std::vector<std::string>{"read 11 a 4120 wide", "read 12 b 0", "store p 13 c",
                                                     "reset 14 d 2", "reset 15 e 0"}));
}

// Free-function rows bind values the same way, whatever their argument list.
long Scale(Window& window, int area, long factor) { return window.Paint(area) * factor; }
long Through(Window& window, int area, long (Window::*member)(int)) { return (window.*member)(area + 1); }

TEST(DispatchTable, BoundFreeFunctionsRunWithTheArgumentsThenTheValues) {
  using Row = DispatchRow<int, long (*)(Window&, int)>;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {1, Bind<&Scale, 3L>},
      {2, Bind<&Scale, -1L>},
      {3, Bind<&Through, &Window::Paint>},
  });
  Window window;
  EXPECT_EQ(Dispatch(kTable.Rows(), 1, window, 2).value_or(0), 6);
  EXPECT_EQ(Dispatch(kTable.Rows(), 2, window, 2).value_or(0), -4);
  EXPECT_EQ(Dispatch(kTable.Rows(), 3, window, 2).value_or(0), 7);
  EXPECT_EQ(window.painted, 7);
}

}  // namespace
