#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "KeptBlocks.h"

namespace {

using korvel::common::detail::KeptBlocks;

TEST(KeptBlocks, AFreedBlockServesTheNextRequestItHoldsWithoutWastingMoreThanHalf) {
  struct Case {
    std::size_t freed;
    std::size_t asked;
    bool reused;
  };
  const Case cases[] = {
      {65536, 65536, true},  {65536, 40000, true},   {65536, 32768, true},   {65536, 32767, false},
      {65536, 65537, false}, {460000, 450000, true}, {460000, 65536, false}, {64, 64, true},
  };
  for (const Case& c : cases) {
    KeptBlocks blocks(1 << 20, 8);
    void* first = blocks.Allocate(c.freed);
    blocks.Free(first);
    void* next = blocks.Allocate(c.asked);
    EXPECT_EQ(next == first, c.reused) << c.freed << " freed, " << c.asked << " asked";
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) % alignof(std::max_align_t), 0u);
    std::memset(next, 0xA5, c.asked);  // the whole request is usable
    blocks.Free(next);
  }
}

TEST(KeptBlocks, TheSmallestFittingBlockIsTakenAndTheBoundsHold) {
  KeptBlocks blocks(300, 3);
  void* large = blocks.Allocate(200);
  void* small = blocks.Allocate(100);
  blocks.Free(large);
  blocks.Free(small);
  EXPECT_EQ(blocks.KeptBytes(), 300u);
  EXPECT_EQ(blocks.Allocate(90), small);
  EXPECT_EQ(blocks.Allocate(150), large);
  EXPECT_EQ(blocks.KeptBytes(), 0u);
  blocks.Free(small);
  blocks.Free(large);

  // Beyond the byte bound a block goes back to the heap; beyond the count as well.
  void* extra = blocks.Allocate(20);  // no kept block is small enough for it
  EXPECT_NE(extra, small);
  EXPECT_NE(extra, large);
  blocks.Free(extra);
  EXPECT_EQ(blocks.KeptBytes(), 300u);
  KeptBlocks counted(1 << 20, 2);
  std::vector<void*> taken;
  for (int i = 0; i < 3; ++i) taken.push_back(counted.Allocate(10));
  for (void* block : taken) counted.Free(block);
  EXPECT_EQ(counted.KeptBytes(), 20u);

  // Keeping nothing: every block goes back at once.
  KeptBlocks none(0, 0);
  none.Free(none.Allocate(64));
  EXPECT_EQ(none.KeptBytes(), 0u);
  none.Free(nullptr);
}

}  // namespace
