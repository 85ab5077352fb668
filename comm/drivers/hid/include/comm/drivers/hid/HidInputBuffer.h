#pragma once
// The input buffer of the HID gateway: the bytes of received input reports that were not handed out yet.
// It holds 1024 bytes; reports keep arriving between two resets of the port, so before a report is
// appended the unread bytes move to the front, and the buffer grows only when the unread bytes and the
// new report together do not fit (a caller asking for more bytes at once than it holds). No byte is ever
// written past the buffer.
#include <cstddef>
#include <vector>

#include "platform/text/wintypes.h"

namespace korvel::comm {

class CHidInputBuffer {
 public:
  static constexpr std::size_t kCapacity = 1024;

  CHidInputBuffer() { Reset(); }
  // Empties it and returns it to its first capacity.
  void Reset();
  std::size_t Available() const { return m_fill - m_read; }
  std::size_t Capacity() const { return m_buffer.size(); }
  // Appends `count` bytes.
  void Append(const BYTE* data, std::size_t count);
  // Copies `count` (above 0) bytes out when that many are buffered; false (nothing taken) otherwise or
  // without a destination.
  bool Take(BYTE* destination, std::size_t count);

 private:
  std::vector<BYTE> m_buffer;
  std::size_t m_fill = 0;  // bytes received
  std::size_t m_read = 0;  // bytes handed out
};

}  // namespace korvel::comm
