#pragma once
// Memory for the XML documents' pools. Documents are parsed, read and dropped one after another (a device
// description per DTM, the settings, the FDT documents), each taking blocks of the same sizes again. Freed
// blocks are kept for the next document up to a bound instead of going back to the heap: the heap would
// give its top back to the system, and the next document would fault every page of it in afresh.
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace korvel::common::detail {

class KeptBlocks {
 public:
  // At most `keptBytes` in `keptCount` blocks are kept; 0 keeps none.
  KeptBlocks(std::size_t keptBytes, std::size_t keptCount) : m_keptLimit(keptBytes), m_countLimit(keptCount) {}
  ~KeptBlocks() {
    for (Header* header : m_kept) ::operator delete(header);
  }
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;

  // A block of at least `size` bytes: the smallest kept one that holds it without leaving more than its
  // half unused, else a new one.
  void* Allocate(std::size_t size) {
    {
      std::lock_guard lock(m_mutex);
      auto best = m_kept.end();
      for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        const std::size_t held = (*it)->size;
        if (held >= size && held / 2 <= size && (best == m_kept.end() || held < (*best)->size)) best = it;
      }
      if (best != m_kept.end()) {
        Header* header = *best;
        *best = m_kept.back();
        m_kept.pop_back();
        m_keptBytes -= header->size;
        return header + 1;
      }
    }
    auto* header = static_cast<Header*>(::operator new(sizeof(Header) + size));
    header->size = size;
    return header + 1;
  }

  // Keeps the block while the bounds allow, else gives it back to the heap.
  void Free(void* block) {
    if (block == nullptr) return;
    Header* header = static_cast<Header*>(block) - 1;
    {
      std::lock_guard lock(m_mutex);
      if (m_kept.size() < m_countLimit && m_keptBytes + header->size <= m_keptLimit) {
        m_kept.push_back(header);
        m_keptBytes += header->size;
        return;
      }
    }
    ::operator delete(header);
  }

  std::size_t KeptBytes() const {
    std::lock_guard lock(m_mutex);
    return m_keptBytes;
  }

 private:
  // In front of each block: its usable size, keeping the block's alignment.
  struct alignas(std::max_align_t) Header {
    std::size_t size;
  };

  const std::size_t m_keptLimit;
  const std::size_t m_countLimit;
  mutable std::mutex m_mutex;
  std::vector<Header*> m_kept;
  std::size_t m_keptBytes = 0;
};

}  // namespace korvel::common::detail
