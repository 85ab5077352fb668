#pragma once
// Blocks of one size, cut from aligned slabs: what the dictionary entries are made of. A description of
// thousands of parameters makes and deletes thousands of entries of the same size at once; the general
// heap keeps blocks of that size in lists that it merges with their neighbours on every release, while
// the pool hands them out from one slab after the other (so entries made one after the other lie one
// after the other) and takes them back without merging anything. A slab that holds no block any more goes
// back to the heap once a few empty ones are kept. The pool is safe to use from several threads.
#include <cstddef>
#include <cstdint>

#include "common/ThreadAnnotations.h"

namespace korvel::parameters::detail {

class BlockPool {
 public:
  // Empty slabs kept for the next blocks before one goes back to the heap: enough for the entries of a
  // large description (16 MiB), so that reading the next one takes no slab from the heap again.
  static constexpr std::size_t kKeptEmptySlabs = 256;

  // `blockSize` bytes per block (rounded up to 16); at most `keptEmptySlabs` empty slabs are kept.
  explicit BlockPool(std::size_t blockSize, std::size_t keptEmptySlabs = kKeptEmptySlabs);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // Never called for the pools of the entries: they live as long as the program (see the entries'
  // allocation), so that an entry destroyed late at exit still finds its pool.
  ~BlockPool();

  std::size_t BlockSize() const { return m_blockSize; }
  // A block of BlockSize() bytes, aligned to 16; throws std::bad_alloc like operator new.
  void* Allocate();
  // Takes back a block that Allocate of this pool handed out.
  void Free(void* block);

  // Test support: slabs held (in use or kept empty) and blocks handed out.
  std::size_t SlabCount() const;
  std::size_t BlocksInUse() const;

  static constexpr std::size_t kSlabBytes = 64 * 1024;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Slab;

  Slab* NewSlab() KORVEL_REQUIRES(m_lock);
  void Unlink(Slab* slab) KORVEL_REQUIRES(m_lock);
  void PushPartial(Slab* slab) KORVEL_REQUIRES(m_lock);

  const std::size_t m_blockSize;
  const std::uint32_t m_blocksPerSlab;
  const std::size_t m_keptEmptySlabs;
  mutable korvel::CMutex m_lock;
  // Slabs with a block to hand out; the first is cut from first.
  Slab* m_partial KORVEL_GUARDED_BY(m_lock) = nullptr;
  std::size_t m_slabs KORVEL_GUARDED_BY(m_lock) = 0;
  std::size_t m_emptySlabs KORVEL_GUARDED_BY(m_lock) = 0;
  std::size_t m_inUse KORVEL_GUARDED_BY(m_lock) = 0;
};

}  // namespace korvel::parameters::detail
