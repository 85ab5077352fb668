#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/archive/archive.h"

namespace {

// The position `offset` away from `from` in a file of `length` bytes standing at `position`.
std::size_t PositionAfterSeek(LONGLONG offset, UINT from, std::size_t position, std::size_t length) {
  LONGLONG base = 0;
  switch (from) {
    case CFile::begin: base = 0; break;
    case CFile::current: base = static_cast<LONGLONG>(position); break;
    case CFile::end: base = static_cast<LONGLONG>(length); break;
    default: throw CFileException(CFileException::badSeek);
  }
  if (offset < 0 ? offset < -base : offset > std::numeric_limits<LONGLONG>::max() - base) {
    throw CFileException(CFileException::badSeek);
  }
  return static_cast<std::size_t>(base + offset);
}

// Up to `count` bytes of `bytes` from `position` into `buffer`; advances the position.
UINT ReadAt(std::span<const BYTE> bytes, std::size_t& position, void* buffer, UINT count) {
  if (position >= bytes.size() || count == 0) return 0;
  const std::size_t n = std::min<std::size_t>(count, bytes.size() - position);
  std::memcpy(buffer, bytes.data() + position, n);
  position += n;
  return static_cast<UINT>(n);
}

}  // namespace

CException::~CException() = default;
CFile::~CFile() = default;

const char* CFileException::what() const noexcept {
  switch (m_cause) {
    case none: return "no file error";
    case badSeek: return "seek before the start of the file";
    default: return "file error";
  }
}

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes == 0 ? 1024 : growBytes) {}

CMemFile::CMemFile(const BYTE* data, std::size_t size) : m_growBytes(1024) {
  if (size != 0) m_data.assign(data, data + size);
}

UINT CMemFile::Read(void* buffer, UINT count) { return ReadAt(m_data, m_position, buffer, count); }

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  const std::size_t endPos = m_position + count;
  // Grow in steps of the grow size, as the class library's memory file does, so that a long series of
  // small writes does not reallocate each time.
  if (endPos > m_data.capacity()) {
    m_data.reserve(std::max<std::size_t>(endPos + m_growBytes - endPos % m_growBytes, m_data.capacity() * 2));
  }
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  if (m_position == m_data.size()) {
    // Appending, the common case: no zero-fill before the copy.
    m_data.insert(m_data.end(), bytes, bytes + count);
  } else {
    if (endPos > m_data.size()) m_data.resize(endPos);
    std::memcpy(m_data.data() + m_position, bytes, count);
  }
  m_position = endPos;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  m_position = PositionAfterSeek(offset, from, m_position, m_data.size());
  return m_position;
}

void CMemFile::SetLength(ULONGLONG length) {
  m_data.resize(static_cast<std::size_t>(length));
  m_position = std::min<std::size_t>(m_position, m_data.size());
}

void CMemFile::Attach(std::vector<BYTE> bytes) {
  m_data = std::move(bytes);
  m_position = 0;
}

std::vector<BYTE> CMemFile::Detach() {
  std::vector<BYTE> out = std::move(m_data);
  m_data.clear();
  m_position = 0;
  return out;
}

namespace korvel::archive {

UINT ByteViewFile::Read(void* buffer, UINT count) { return ReadAt(m_bytes, m_position, buffer, count); }

void ByteViewFile::Write(const void*, UINT) { throw CFileException(CFileException::genericException); }

ULONGLONG ByteViewFile::Seek(LONGLONG offset, UINT from) {
  m_position = PositionAfterSeek(offset, from, m_position, m_bytes.size());
  return m_position;
}

}  // namespace korvel::archive
