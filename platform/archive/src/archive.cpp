#include "platform/archive/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/text/codec.h"

namespace {

// Tags of the object form, in the class library's values.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr DWORD kMaxMapCount = 0x7FFFFFFE;
constexpr UINT kNotSerialisable = 0xFFFF;
// The class library stores class names in a 64-character buffer; longer names are not valid.
constexpr WORD kMaxClassName = 64;
// Objects that load their children recursively could otherwise exhaust the stack on a hostile
// archive of a few megabytes; real object trees are a few levels deep.
constexpr int kMaxObjectDepth = 1000;
// Characters are copied between the archive and strings as they are: the stored form is UTF-16LE.
static_assert(std::endian::native == std::endian::little, "the archive copies UTF-16LE characters as they are");

// The smallest buffer an archive takes: enough for any primitive and a string's length chain.
constexpr int kMinBufferBytes = 16;

// Copies the characters of a short string. A copy whose size the compiler knows to be small becomes a
// string instruction with a high start-up cost; eight bytes at a time is faster for texts of a few words.
void CopyShort(BYTE* to, const BYTE* from, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(to + i, from + i, 8);
  for (; i < count; ++i) to[i] = from[i];
}

struct ClassRegistry {
  std::mutex mutex;
  std::map<std::string_view, const CRuntimeClass*, std::less<>> byName;
};

ClassRegistry& Registry() {
  static ClassRegistry registry;
  return registry;
}

}  // namespace

// ---- exceptions ---------------------------------------------------------------------------------

const char* CArchiveException::what() const noexcept {
  switch (m_cause) {
    case none: return "no archive error";
    case readOnly: return "archive: writing into a loading archive";
    case endOfFile: return "archive: unexpected end of the archive";
    case writeOnly: return "archive: reading from a storing archive";
    case badIndex: return "archive: invalid object or class index";
    case badClass: return "archive: unknown or unexpected class";
    case badSchema: return "archive: class schema differs";
    default: return "archive: generic error";
  }
}

// ---- runtime classes and objects ----------------------------------------------------------------

const CRuntimeClass CObject::thisClass{"CObject", kNotSerialisable, nullptr, nullptr};

CObject::~CObject() = default;
const CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::thisClass; }
void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == base) return true;
  }
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
  ClassRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.byName.find(name);
  return it != registry.byName.end() ? it->second : nullptr;
}

korvel::archive::ClassRegistration::ClassRegistration(const CRuntimeClass* runtimeClass) {
  ClassRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.byName.emplace(runtimeClass->m_lpszClassName, runtimeClass);
}

// ---- archive ------------------------------------------------------------------------------------

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_file(file),
      m_loading((mode & load) != 0),
      m_bufferSize(static_cast<std::size_t>(std::max(bufferSize, kMinBufferBytes))) {
  m_loadMap.resize(1);  // index 0: the null tag
  if (m_file != nullptr && m_loading) {
    // No larger than what there is to read: a short archive (a command) needs no block of 4 KiB.
    const ULONGLONG length = m_file->GetLength();
    const ULONGLONG position = m_file->GetPosition();
    const ULONGLONG left = position < length ? length - position : 0;
    if (left < m_bufferSize) m_bufferSize = std::max(static_cast<std::size_t>(left), std::size_t{kMinBufferBytes});
  }
  m_buffer = std::make_unique_for_overwrite<BYTE[]>(m_bufferSize);
  if (m_file != nullptr && !m_loading) {
    m_writeCur = m_buffer.get();
    m_writeEnd = m_buffer.get() + m_bufferSize;
  }
}

CArchive::~CArchive() {
  if (m_file == nullptr || m_loading) return;
  // Close reports a failure; here there is no one left to tell.
  try {
    WriteBuffer();
  } catch (...) {
  }
}

CFile& CArchive::FileForReading() const {
  if (m_file == nullptr) throw CArchiveException(CArchiveException::genericException);
  if (!m_loading) throw CArchiveException(CArchiveException::writeOnly);
  return *m_file;
}

CFile& CArchive::FileForWriting() const {
  if (m_file == nullptr) throw CArchiveException(CArchiveException::genericException);
  if (m_loading) throw CArchiveException(CArchiveException::readOnly);
  return *m_file;
}

void CArchive::WriteBuffer() {
  BYTE* const start = m_buffer.get();
  const std::size_t count = static_cast<std::size_t>(m_writeCur - start);
  // Emptied first: bytes that the file refused are not offered again.
  m_writeCur = start;
  if (count != 0) m_file->Write(start, static_cast<UINT>(count));
}

void CArchive::WriteSlow(const BYTE* data, std::size_t count) {
  CFile& file = FileForWriting();
  while (count != 0) {
    if (m_writeCur == m_writeEnd) WriteBuffer();
    if (m_writeCur == m_buffer.get() && count >= m_bufferSize) {
      // A block of at least a buffer goes to the file as it is.
      const std::size_t chunk = std::min<std::size_t>(count, 0x40000000);
      file.Write(data, static_cast<UINT>(chunk));
      data += chunk;
      count -= chunk;
      continue;
    }
    const std::size_t n = std::min(count, static_cast<std::size_t>(m_writeEnd - m_writeCur));
    std::memcpy(m_writeCur, data, n);
    m_writeCur += n;
    data += n;
    count -= n;
  }
}

bool CArchive::FillBuffer() {
  const UINT got = m_file->Read(m_buffer.get(), static_cast<UINT>(m_bufferSize));
  m_readCur = m_buffer.get();
  m_readEnd = m_buffer.get() + got;
  return got != 0;
}

std::size_t CArchive::ReadAvailable(BYTE* data, std::size_t count) {
  CFile& file = FileForReading();
  std::size_t done = 0;
  while (done < count) {
    if (m_readCur == m_readEnd) {
      if (count - done >= m_bufferSize) {
        // A block of at least a buffer comes straight from the file.
        const UINT chunk = static_cast<UINT>(std::min<std::size_t>(count - done, 0x40000000));
        const UINT got = file.Read(data + done, chunk);
        done += got;
        if (got != chunk) break;
        continue;
      }
      if (!FillBuffer()) break;
    }
    const std::size_t n = std::min(count - done, static_cast<std::size_t>(m_readEnd - m_readCur));
    std::memcpy(data + done, m_readCur, n);
    m_readCur += n;
    done += n;
  }
  return done;
}

void CArchive::ReadExactSlow(BYTE* data, std::size_t count) {
  if (ReadAvailable(data, count) != count) throw CArchiveException(CArchiveException::endOfFile);
}

CFile* CArchive::GetFile() {
  Flush();
  return m_file;
}

void CArchive::Flush() {
  if (m_file == nullptr) return;
  if (!m_loading) {
    WriteBuffer();
    return;
  }
  // Give back what was read ahead, so that the file stands where the archive does.
  const std::ptrdiff_t unread = m_readEnd - m_readCur;
  m_readCur = m_readEnd = nullptr;
  if (unread != 0) m_file->Seek(-static_cast<LONGLONG>(unread), CFile::current);
}

void CArchive::Close() {
  if (m_file == nullptr) return;
  try {
    Flush();
  } catch (...) {
    Abort();
    throw;
  }
  Abort();
}

void CArchive::Abort() {
  m_file = nullptr;
  m_writeCur = m_writeEnd = nullptr;
  m_readCur = m_readEnd = nullptr;
}

UINT CArchive::Read(void* buffer, UINT count) {
  return static_cast<UINT>(ReadAvailable(static_cast<BYTE*>(buffer), count));
}

void CArchive::Write(const void* buffer, UINT count) {
  if (count != 0 && m_writeEnd - m_writeCur >= static_cast<std::ptrdiff_t>(count)) {
    std::memcpy(m_writeCur, buffer, count);
    m_writeCur += count;
    return;
  }
  WriteSlow(static_cast<const BYTE*>(buffer), count);
}

ULONGLONG CArchive::GetBytesLeft() const {
  const CFile& file = FileForReading();
  const ULONGLONG length = file.GetLength();
  const ULONGLONG position = file.GetPosition();
  return static_cast<ULONGLONG>(m_readEnd - m_readCur) + (position < length ? length - position : 0);
}

void CArchive::EnsureInFile(ULONGLONG count) const {
  if (count > GetBytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
}

std::vector<BYTE> CArchive::ReadBytes(ULONGLONG count) {
  EnsureAvailable(count);
  std::vector<BYTE> bytes(static_cast<std::size_t>(count));
  if (count != 0) ReadExactSlow(bytes.data(), bytes.size());
  return bytes;
}

CArchive& CArchive::operator<<(const WCHAR* text) {
  WriteWideString(text != nullptr ? std::u16string_view(text) : std::u16string_view());
  return *this;
}

// ---- counts and strings -------------------------------------------------------------------------

void CArchive::WriteCount(DWORD count) {
  if (count < 0xFFFF) {
    WriteLe(static_cast<WORD>(count));
  } else {
    WriteLe(static_cast<WORD>(0xFFFF));
    WriteLe(count);
  }
}

DWORD CArchive::ReadCount() {
  WORD w;
  ReadLe(w);
  if (w != 0xFFFF) return w;
  DWORD d;
  ReadLe(d);
  return d;
}

void CArchive::WriteWideString(std::u16string_view text) {
  const ULONGLONG length = text.size();
  // Nearly every string is shorter than 255 characters and fits the buffer: marker, length and
  // characters in one step.
  if (length < 0xFF && static_cast<ULONGLONG>(m_writeEnd - m_writeCur) >= 4 + 2 * length) {
    m_writeCur[0] = 0xFF;
    m_writeCur[1] = 0xFE;
    m_writeCur[2] = 0xFF;
    m_writeCur[3] = static_cast<BYTE>(length);
    CopyShort(m_writeCur + 4, reinterpret_cast<const BYTE*>(text.data()), 2 * length);
    m_writeCur += 4 + 2 * length;
    return;
  }
  WriteLe(static_cast<BYTE>(0xFF));
  WriteLe(static_cast<WORD>(0xFFFE));
  // Each step escapes to the next wider length with the all-ones value of its own width; 0xFFFE is
  // escaped too, so that a 16-bit length is never mistaken for the wide marker.
  if (length < 0xFF) {
    WriteLe(static_cast<BYTE>(length));
  } else {
    WriteLe(static_cast<BYTE>(0xFF));
    if (length < 0xFFFE) {
      WriteLe(static_cast<WORD>(length));
    } else {
      WriteLe(static_cast<WORD>(0xFFFF));
      if (length < 0xFFFFFFFF) {
        WriteLe(static_cast<DWORD>(length));
      } else {
        WriteLe(static_cast<DWORD>(0xFFFFFFFF));
        WriteLe(length);
      }
    }
  }
  // The characters are stored as they are held in memory (UTF-16, little-endian).
  const std::size_t bytes = 2 * text.size();
  if (bytes == 0) return;
  const BYTE* data = reinterpret_cast<const BYTE*>(text.data());
  if (static_cast<std::size_t>(m_writeEnd - m_writeCur) >= bytes) {
    std::memcpy(m_writeCur, data, bytes);
    m_writeCur += bytes;
  } else {
    WriteSlow(data, bytes);
  }
}

ULONGLONG CArchive::ReadStringLength(bool* wide) {
  // Nearly every string is wide and shorter than 255 characters: marker and length in four buffered bytes.
  if (m_readEnd - m_readCur >= 4 && m_readCur[0] == 0xFF && m_readCur[1] == 0xFE && m_readCur[2] == 0xFF &&
      m_readCur[3] < 0xFF) {
    *wide = true;
    const BYTE length = m_readCur[3];
    m_readCur += 4;
    return length;
  }
  *wide = false;
  BYTE b;
  ReadLe(b);
  if (b < 0xFF) return b;
  WORD w;
  ReadLe(w);
  if (w == 0xFFFE) {
    // Wide marker: the length chain starts again with one byte.
    *wide = true;
    ReadLe(b);
    if (b < 0xFF) return b;
    ReadLe(w);
  }
  if (w < 0xFFFF) return w;
  DWORD d;
  ReadLe(d);
  if (d < 0xFFFFFFFF) return d;
  ULONGLONG q;
  ReadLe(q);
  return q;
}

std::u16string CArchive::ReadWideString() {
  std::u16string text;
  ReadWideString(text);
  return text;
}

void CArchive::ReadWideString(std::u16string& text) {
  // Nearly every string is wide, shorter than 255 characters and buffered whole: marker, length and
  // characters are taken at once.
  const std::ptrdiff_t inBuffer = m_readEnd - m_readCur;
  if (inBuffer >= 4 && m_readCur[0] == 0xFF && m_readCur[1] == 0xFE && m_readCur[2] == 0xFF && m_readCur[3] < 0xFF &&
      inBuffer >= 4 + 2 * static_cast<std::ptrdiff_t>(m_readCur[3])) {
    const std::size_t length = m_readCur[3];
    text.resize(length);
    CopyShort(reinterpret_cast<BYTE*>(text.data()), m_readCur + 4, 2 * length);
    m_readCur += 4 + 2 * length;
    return;
  }
  bool wide = false;
  const ULONGLONG length = ReadStringLength(&wide);
  // Checked before allocating: against the buffer first, the file only for a string beyond it.
  const ULONGLONG buffered = static_cast<ULONGLONG>(m_readEnd - m_readCur);
  if (wide ? length > buffered / 2 : length > buffered) {
    const ULONGLONG left = GetBytesLeft();
    if (wide ? length > left / 2 : length > left) throw CArchiveException(CArchiveException::endOfFile);
  }
  text.clear();
  if (!wide) {
    // Windows-1252 holds one character in each byte.
    text.reserve(static_cast<std::size_t>(length));
    for (std::size_t left = static_cast<std::size_t>(length); left != 0;) {
      if (m_readCur == m_readEnd && !FillBuffer()) throw CArchiveException(CArchiveException::endOfFile);
      const std::size_t n = std::min(left, static_cast<std::size_t>(m_readEnd - m_readCur));
      text += korvel::text::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(m_readCur), n));
      m_readCur += n;
      left -= n;
    }
    return;
  }
  text.resize(static_cast<std::size_t>(length));
  const std::size_t bytes = 2 * text.size();
  if (bytes == 0) return;
  BYTE* data = reinterpret_cast<BYTE*>(text.data());
  if (static_cast<std::size_t>(m_readEnd - m_readCur) >= bytes) {
    std::memcpy(data, m_readCur, bytes);
    m_readCur += bytes;
  } else {
    ReadExactSlow(data, bytes);
  }
}

// ---- objects ------------------------------------------------------------------------------------

void CArchive::WriteTag(DWORD index, bool isClass) {
  if (index < kBigObjectTag) {
    WriteLe(static_cast<WORD>(isClass ? (kClassTag | index) : index));
  } else {
    WriteLe(kBigObjectTag);
    WriteLe(isClass ? (kBigClassTag | index) : index);
  }
}

void CArchive::WriteObject(const CObject* object) {
  FileForWriting();
  if (object == nullptr) {
    WriteLe(kNullTag);
    return;
  }
  if (const auto seen = m_storeMap.find(object); seen != m_storeMap.end()) {
    WriteTag(seen->second, false);
    return;
  }
  const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
  if (runtimeClass->m_pfnCreateObject == nullptr || runtimeClass->m_wSchema == kNotSerialisable) {
    throw CArchiveException(CArchiveException::badClass);
  }
  if (m_mapCount + 2 > kMaxMapCount) throw CArchiveException(CArchiveException::badIndex);
  if (const auto seen = m_storeMap.find(runtimeClass); seen != m_storeMap.end()) {
    WriteTag(seen->second, true);
  } else {
    const std::size_t nameLength = std::strlen(runtimeClass->m_lpszClassName);
    if (nameLength >= kMaxClassName) throw CArchiveException(CArchiveException::badClass);
    WriteLe(kNewClassTag);
    WriteLe(static_cast<WORD>(runtimeClass->m_wSchema));
    WriteLe(static_cast<WORD>(nameLength));
    Write(runtimeClass->m_lpszClassName, static_cast<UINT>(nameLength));
    m_storeMap.emplace(runtimeClass, m_mapCount++);
  }
  m_storeMap.emplace(object, m_mapCount++);
  const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, DWORD* objectTag) {
  WORD tag;
  ReadLe(tag);
  DWORD fullTag;
  if (tag == kBigObjectTag) {
    ReadLe(fullTag);
  } else {
    fullTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag & 0xFFFF);
  }
  if ((fullTag & kBigClassTag) == 0) {
    *objectTag = fullTag;
    return nullptr;
  }
  const CRuntimeClass* runtimeClass = nullptr;
  if (tag == kNewClassTag) {
    WORD schema;
    WORD nameLength;
    ReadLe(schema);
    ReadLe(nameLength);
    if (nameLength >= kMaxClassName) throw CArchiveException(CArchiveException::badClass);
    char name[kMaxClassName];
    if (Read(name, nameLength) != nameLength) throw CArchiveException(CArchiveException::endOfFile);
    runtimeClass = CRuntimeClass::FromName(std::string_view(name, nameLength));
    if (runtimeClass == nullptr || runtimeClass->m_pfnCreateObject == nullptr) {
      throw CArchiveException(CArchiveException::badClass);
    }
    if (runtimeClass->m_wSchema != schema) throw CArchiveException(CArchiveException::badSchema);
    if (m_loadMap.size() > kMaxMapCount) throw CArchiveException(CArchiveException::badIndex);
    m_loadMap.push_back(LoadEntry{runtimeClass, nullptr});
  } else {
    // A class tag must name an entry that is a class; the class library would take any entry.
    const DWORD classIndex = fullTag & ~kBigClassTag;
    if (classIndex == 0 || classIndex >= m_loadMap.size() || m_loadMap[classIndex].runtimeClass == nullptr) {
      throw CArchiveException(CArchiveException::badIndex);
    }
    runtimeClass = m_loadMap[classIndex].runtimeClass;
  }
  if (requested != nullptr && !runtimeClass->IsDerivedFrom(requested)) {
    throw CArchiveException(CArchiveException::badClass);
  }
  return runtimeClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
  FileForReading();
  DWORD objectTag = 0;
  const CRuntimeClass* runtimeClass = ReadClass(requested, &objectTag);
  if (runtimeClass == nullptr) {
    if (objectTag == kNullTag) return nullptr;
    // An object tag must name an entry that is an object; the class library would hand out a class
    // entry as an object.
    if (objectTag >= m_loadMap.size() || m_loadMap[objectTag].object == nullptr) {
      throw CArchiveException(CArchiveException::badIndex);
    }
    CObject* object = m_loadMap[objectTag].object;
    if (requested != nullptr && !object->IsKindOf(requested)) throw CArchiveException(CArchiveException::badClass);
    return object;
  }
  if (m_depth >= kMaxObjectDepth) throw CArchiveException(CArchiveException::genericException);
  if (m_loadMap.size() > kMaxMapCount) throw CArchiveException(CArchiveException::badIndex);
  CObject* object = runtimeClass->CreateObject();
  if (object == nullptr) throw CArchiveException(CArchiveException::badClass);
  // Entered before the object loads, so that the object's children can refer back to it.
  const std::size_t index = m_loadMap.size();
  m_loadMap.push_back(LoadEntry{nullptr, object});
  ++m_depth;
  try {
    object->Serialize(*this);
  } catch (...) {
    --m_depth;
    m_loadMap[index].object = nullptr;
    delete object;
    throw;
  }
  --m_depth;
  return object;
}
