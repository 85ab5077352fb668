#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/archive/archive.h"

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

UINT CMemFile::Read(void* buffer, UINT count) {
  if (m_position >= m_data.size() || count == 0) return 0;
  const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_position);
  std::memcpy(buffer, m_data.data() + m_position, n);
  m_position += n;
  return static_cast<UINT>(n);
}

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
  LONGLONG base = 0;
  switch (from) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_position); break;
    case end: base = static_cast<LONGLONG>(m_data.size()); break;
    default: throw CFileException(CFileException::badSeek);
  }
  if (offset < 0 ? offset < -base : offset > std::numeric_limits<LONGLONG>::max() - base) {
    throw CFileException(CFileException::badSeek);
  }
  m_position = static_cast<std::size_t>(base + offset);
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
