#pragma once
// The image of a serial frame, request or answer, whose opcode stands at byte `Head`, its length byte right
// after it, its data after that and its CRC (low byte first) in its last two bytes: what the V1 frame
// (Head 0) and the V2 frame (Head 2, behind DLE and STX) read from it alike. `Crc` computes the checksum
// of the bytes from the opcode on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text/wintypes.h"

template <std::size_t Head, bool (*Crc)(const BYTE* bytes, std::uint32_t count, WORD* crc)>
class CSerialFrameImage {
 public:
  // The fields of the image; every output may be null. False when no frame is held.
  bool GetFrameData(BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) const {
    if (m_Buffer.size() < kImageOverhead) return false;
    if (opCode != nullptr) *opCode = m_Buffer[Head];
    if (length != nullptr) *length = m_Buffer[Head + 1];
    if (data != nullptr) data->assign(m_Buffer.begin() + Head + 2, m_Buffer.end() - 2);
    if (crc != nullptr) *crc = StoredCrc();
    return true;
  }
  // Whether the CRC of the image from its opcode up to its last two bytes equals them.
  bool CheckCrc() const {
    if (m_Buffer.size() < kImageOverhead) return false;
    WORD value = 0;
    Crc(m_Buffer.data() + Head, static_cast<std::uint32_t>(m_Buffer.size() - Head - 2), &value);
    return value == StoredCrc();
  }

  const std::vector<BYTE>& GetBuffer() const { return m_Buffer; }
  std::uint32_t GetBufferLength() const { return static_cast<std::uint32_t>(m_Buffer.size()); }
  // The receiver stores the answer's bytes after the opcode and the length through this.
  std::vector<BYTE>& GetImage() { return m_Buffer; }

 protected:
  // What precedes the opcode, the opcode, the length byte and the two CRC bytes.
  static constexpr std::size_t kImageOverhead = Head + 4;

  std::vector<BYTE> m_Buffer;

 private:
  WORD StoredCrc() const {
    return static_cast<WORD>(m_Buffer[m_Buffer.size() - 2] | (m_Buffer[m_Buffer.size() - 1] << 8));
  }
};
