#include "platform/archive/archive.h"

#include <algorithm>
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
// Chunk for converting stored characters, so that no byte copy of a whole long string is needed.
constexpr std::size_t kChunkBytes = 8192;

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

CArchive::CArchive(CFile* file, UINT mode, int /*bufferSize*/) : m_file(file), m_loading((mode & load) != 0) {
  m_loadMap.resize(1);  // index 0: the null tag
}

CArchive::~CArchive() = default;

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

UINT CArchive::Read(void* buffer, UINT count) { return FileForReading().Read(buffer, count); }

void CArchive::Write(const void* buffer, UINT count) { FileForWriting().Write(buffer, count); }

ULONGLONG CArchive::GetBytesLeft() const {
  const CFile& file = FileForReading();
  const ULONGLONG length = file.GetLength();
  const ULONGLONG position = file.GetPosition();
  return position < length ? length - position : 0;
}

void CArchive::EnsureAvailable(ULONGLONG count) const {
  if (count > GetBytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
}

std::vector<BYTE> CArchive::ReadBytes(ULONGLONG count) {
  EnsureAvailable(count);
  std::vector<BYTE> bytes(static_cast<std::size_t>(count));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const UINT chunk = static_cast<UINT>(std::min<std::size_t>(bytes.size() - done, 0x40000000));
    if (Read(bytes.data() + done, chunk) != chunk) throw CArchiveException(CArchiveException::endOfFile);
    done += chunk;
  }
  return bytes;
}

template <class T>
CArchive& CArchive::WriteLe(T value) {
  BYTE bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  FileForWriting().Write(bytes, sizeof(T));
  return *this;
}

template <class T>
CArchive& CArchive::ReadLe(T& value) {
  BYTE bytes[sizeof(T)];
  if (FileForReading().Read(bytes, sizeof(T)) != sizeof(T)) {
    throw CArchiveException(CArchiveException::endOfFile);
  }
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(bytes[i]) << (8 * i)));
  value = v;
  return *this;
}

template CArchive& CArchive::WriteLe<BYTE>(BYTE);
template CArchive& CArchive::WriteLe<WORD>(WORD);
template CArchive& CArchive::WriteLe<DWORD>(DWORD);
template CArchive& CArchive::WriteLe<ULONGLONG>(ULONGLONG);
template CArchive& CArchive::ReadLe<BYTE>(BYTE&);
template CArchive& CArchive::ReadLe<WORD>(WORD&);
template CArchive& CArchive::ReadLe<DWORD>(DWORD&);
template CArchive& CArchive::ReadLe<ULONGLONG>(ULONGLONG&);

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
  BYTE chunk[kChunkBytes];
  for (std::size_t done = 0; done < text.size();) {
    const std::size_t n = std::min(text.size() - done, kChunkBytes / 2);
    for (std::size_t i = 0; i < n; ++i) {
      chunk[2 * i] = static_cast<BYTE>(text[done + i]);
      chunk[2 * i + 1] = static_cast<BYTE>(text[done + i] >> 8);
    }
    FileForWriting().Write(chunk, static_cast<UINT>(2 * n));
    done += n;
  }
}

ULONGLONG CArchive::ReadStringLength(bool* wide) {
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
  bool wide = false;
  const ULONGLONG length = ReadStringLength(&wide);
  const ULONGLONG left = GetBytesLeft();
  if (wide ? length > left / 2 : length > left) throw CArchiveException(CArchiveException::endOfFile);
  if (!wide) {
    const std::vector<BYTE> bytes = ReadBytes(length);
    return korvel::text::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  BYTE chunk[kChunkBytes];
  for (std::size_t done = 0; done < text.size();) {
    const std::size_t n = std::min(text.size() - done, kChunkBytes / 2);
    if (Read(chunk, static_cast<UINT>(2 * n)) != 2 * n) throw CArchiveException(CArchiveException::endOfFile);
    for (std::size_t i = 0; i < n; ++i) {
      text[done + i] = static_cast<WCHAR>(chunk[2 * i] | (chunk[2 * i + 1] << 8));
    }
    done += n;
  }
  return text;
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
    FileForWriting().Write(runtimeClass->m_lpszClassName, static_cast<UINT>(nameLength));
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
