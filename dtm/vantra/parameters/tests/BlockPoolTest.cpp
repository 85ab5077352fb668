#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "BlockPool.h"

using korvel::parameters::detail::BlockPool;

namespace {

// Fills a block with a pattern of its owner, so that a block handed out twice shows.
void Mark(void* block, std::size_t size, std::uint8_t owner) { std::memset(block, owner, size); }
bool Marked(const void* block, std::size_t size, std::uint8_t owner) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != owner) return false;
  }
  return true;
}

}  // namespace

TEST(BlockPool, BlocksAreDistinctAlignedAndTakenBackAcrossManySlabs) {
  constexpr std::size_t kKept = 2;
  BlockPool pool(1144, kKept);
  ASSERT_EQ(pool.BlockSize() % 16, 0u);
  const std::size_t perSlab = BlockPool::kSlabBytes / pool.BlockSize();
  const std::size_t count = 10 * perSlab + 3;
  std::vector<void*> blocks;
  std::set<void*> distinct;
  for (std::size_t i = 0; i < count; ++i) {
    void* block = pool.Allocate();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    Mark(block, pool.BlockSize(), static_cast<std::uint8_t>(i));
    blocks.push_back(block);
    distinct.insert(block);
  }
  EXPECT_EQ(distinct.size(), count);
  EXPECT_EQ(pool.BlocksInUse(), count);
  EXPECT_GE(pool.SlabCount(), 11u);
  // No block overlaps another: each still holds its own pattern.
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_TRUE(Marked(blocks[i], pool.BlockSize(), static_cast<std::uint8_t>(i)));

  // Every other block back, then as many again: the pool hands out what it took back before new slabs.
  const std::size_t slabs = pool.SlabCount();
  std::vector<void*> kept;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      pool.Free(blocks[i]);
    } else {
      kept.push_back(blocks[i]);
    }
  }
  for (std::size_t i = 0; i < count / 2 + 1; ++i) {
    void* block = pool.Allocate();
    EXPECT_TRUE(distinct.count(block)) << "a block from a new slab while freed ones waited";
    kept.push_back(block);
  }
  EXPECT_EQ(pool.SlabCount(), slabs);

  // All back: the pool keeps a few empty slabs and returns the others to the heap.
  for (void* block : kept) pool.Free(block);
  EXPECT_EQ(pool.BlocksInUse(), 0u);
  EXPECT_EQ(pool.SlabCount(), kKept);
  // The kept slabs serve the next blocks.
  void* again = pool.Allocate();
  EXPECT_TRUE(distinct.count(again));
  pool.Free(again);
}

TEST(BlockPool, BlocksLargerThanASlabComeFromTheHeap) {
  BlockPool pool(BlockPool::kSlabBytes);
  void* block = pool.Allocate();
  Mark(block, pool.BlockSize(), 7);
  EXPECT_TRUE(Marked(block, pool.BlockSize(), 7));
  pool.Free(block);
  EXPECT_EQ(pool.SlabCount(), 0u);
}

TEST(BlockPool, ThreadsMakingAndDeletingBlocksAtOnceNeverShareOne) {
  BlockPool pool(264, 1);
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  std::vector<int> faults(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto owner = static_cast<std::uint8_t>(t + 1);
      std::vector<void*> mine;
      for (int round = 0; round < kRounds; ++round) {
        void* block = pool.Allocate();
        Mark(block, pool.BlockSize(), owner);
        mine.push_back(block);
        // Hand back some on the way, so that slabs fill and empty while the others work.
        if (round % 3 == 2) {
          if (!Marked(mine.front(), pool.BlockSize(), owner)) ++faults[t];
          pool.Free(mine.front());
          mine.erase(mine.begin());
        }
      }
      for (void* block : mine) {
        if (!Marked(block, pool.BlockSize(), owner)) ++faults[t];
        pool.Free(block);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
  EXPECT_EQ(pool.BlocksInUse(), 0u);
  EXPECT_LE(pool.SlabCount(), 1u);
}
