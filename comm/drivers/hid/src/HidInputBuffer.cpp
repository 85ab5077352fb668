#include "comm/drivers/hid/HidInputBuffer.h"

#include <cstring>

namespace korvel::comm {

void CHidInputBuffer::Reset() {
  m_buffer.assign(kCapacity, 0);
  m_fill = 0;
  m_read = 0;
}

void CHidInputBuffer::Append(const BYTE* data, std::size_t count) {
  if (data == nullptr || count == 0) return;
  if (m_buffer.size() - m_fill < count) {
    // Move the unread bytes to the front; grow only when they and the new bytes do not fit.
    const std::size_t unread = Available();
    if (unread > 0 && m_read > 0) std::memmove(m_buffer.data(), m_buffer.data() + m_read, unread);
    m_fill = unread;
    m_read = 0;
    if (m_buffer.size() - m_fill < count) m_buffer.resize(m_fill + count);
  }
  std::memcpy(m_buffer.data() + m_fill, data, count);
  m_fill += count;
}

bool CHidInputBuffer::Take(BYTE* destination, std::size_t count) {
  if (destination == nullptr || count == 0 || Available() < count) return false;
  std::memcpy(destination, m_buffer.data() + m_read, count);
  m_read += count;
  return true;
}

}  // namespace korvel::comm
