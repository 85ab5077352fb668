#include "BlockPool.h"

#include <new>

namespace korvel::parameters::detail {

namespace {
// The slab's header takes the first bytes; blocks follow at this offset.
constexpr std::size_t kHeaderBytes = 64;

constexpr std::size_t RoundUp(std::size_t size) { return (size + 15) & ~std::size_t{15}; }
}  // namespace

// A slab starts with its header; its address is a multiple of kSlabBytes, so a block finds its slab by
// clearing the low bits of its own address.
struct BlockPool::Slab {
  Slab* prev = nullptr;
  Slab* next = nullptr;
  // Blocks handed back; blocks never handed out lie beyond `carved`.
  FreeBlock* free = nullptr;
  std::uint32_t carved = 0;
  std::uint32_t used = 0;
  bool partial = false;
  // Counted among the empty slabs kept (a new slab is not).
  bool kept = false;

  char* Block(std::uint32_t n, std::size_t blockSize) {
    return reinterpret_cast<char*>(this) + kHeaderBytes + n * blockSize;
  }
};

BlockPool::BlockPool(std::size_t blockSize, std::size_t keptEmptySlabs)
    : m_blockSize(RoundUp(blockSize)),
      m_blocksPerSlab(static_cast<std::uint32_t>((kSlabBytes - kHeaderBytes) / RoundUp(blockSize))),
      m_keptEmptySlabs(keptEmptySlabs) {}

BlockPool::~BlockPool() {
  korvel::CLockGuard<korvel::CMutex> lock(m_lock);
  // Only empty slabs can go: a block still in use keeps its slab.
  for (Slab* slab = m_partial; slab != nullptr;) {
    Slab* next = slab->next;
    if (slab->used == 0) ::operator delete (slab, std::align_val_t{kSlabBytes});
    slab = next;
  }
}

BlockPool::Slab* BlockPool::NewSlab() {
  void* memory = ::operator new (kSlabBytes, std::align_val_t{kSlabBytes});
  ++m_slabs;
  return new (memory) Slab();
}

void BlockPool::Unlink(Slab* slab) {
  if (slab->prev != nullptr) slab->prev->next = slab->next;
  if (slab->next != nullptr) slab->next->prev = slab->prev;
  if (m_partial == slab) m_partial = slab->next;
  slab->prev = slab->next = nullptr;
  slab->partial = false;
}

void BlockPool::PushPartial(Slab* slab) {
  slab->prev = nullptr;
  slab->next = m_partial;
  if (m_partial != nullptr) m_partial->prev = slab;
  m_partial = slab;
  slab->partial = true;
}

void* BlockPool::Allocate() {
  korvel::CLockGuard<korvel::CMutex> lock(m_lock);
  if (m_blocksPerSlab == 0) return ::operator new(m_blockSize);
  Slab* slab = m_partial;
  if (slab == nullptr) {
    slab = NewSlab();
    PushPartial(slab);
  }
  if (slab->kept) {
    slab->kept = false;
    --m_emptySlabs;
  }
  void* block;
  if (slab->free != nullptr) {
    block = slab->free;
    slab->free = slab->free->next;
  } else {
    block = slab->Block(slab->carved++, m_blockSize);
  }
  ++slab->used;
  ++m_inUse;
  if (slab->used == m_blocksPerSlab) Unlink(slab);
  return block;
}

void BlockPool::Free(void* block) {
  if (block == nullptr) return;
  korvel::CLockGuard<korvel::CMutex> lock(m_lock);
  if (m_blocksPerSlab == 0) {
    ::operator delete(block);
    return;
  }
  auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabBytes - 1));
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = slab->free;
  slab->free = freed;
  --slab->used;
  --m_inUse;
  if (!slab->partial) PushPartial(slab);
  if (slab->used != 0) return;
  if (m_emptySlabs < m_keptEmptySlabs) {
    slab->kept = true;
    ++m_emptySlabs;
    return;
  }
  Unlink(slab);
  --m_slabs;
  slab->~Slab();
  ::operator delete (slab, std::align_val_t{kSlabBytes});
}

std::size_t BlockPool::SlabCount() const {
  korvel::CLockGuard<korvel::CMutex> lock(m_lock);
  return m_slabs;
}

std::size_t BlockPool::BlocksInUse() const {
  korvel::CLockGuard<korvel::CMutex> lock(m_lock);
  return m_inUse;
}

}  // namespace korvel::parameters::detail
