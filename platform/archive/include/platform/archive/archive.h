#pragma once
// The class library's binary archive, byte for byte: little-endian primitives, the string form with its
// length escapes, counts, and objects with class and object tags and schema numbers. Commands, errors
// and variants cross process boundaries in this form, so the bytes must match the Windows side exactly.
//
// Error reporting: a damaged, truncated or hostile archive raises CArchiveException (a memory file
// raises CFileException for a bad seek). Both derive from CException. These exceptions stay inside a
// module: every entry point that loads an archive (a COM method, an exported function, a thread's main
// function) catches CException and turns it into the system's own error value. Never let one cross a
// module boundary. korvel::archive::LoadFromBytes below is the non-throwing form for the common case.
//
// Loading is bounds-checked: every length and count that announces more bytes than remain in the file
// fails with endOfFile before anything is allocated.
#include <bit>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/wintypes.h"

class CArchive;
class CObject;
struct CRuntimeClass;

// Base of the exceptions of the archive and of files.
class CException : public std::exception {
 public:
  ~CException() override;
};

class CArchiveException : public CException {
 public:
  // The class library's cause codes, in its numbering.
  enum Cause {
    none = 0,
    genericException = 1,
    readOnly = 2,   // writing into a loading archive
    endOfFile = 3,  // the archive ends before the item (also: a length larger than what remains)
    writeOnly = 4,  // reading from a storing archive
    badIndex = 5,   // an object or class tag that names no entry of the right kind
    badClass = 6,   // unknown class name, class not serialisable, or not of the requested class
    badSchema = 7,  // the stored schema number differs from the class's
  };
  explicit CArchiveException(Cause cause = genericException) noexcept : m_cause(cause) {}
  const char* what() const noexcept override;

  Cause m_cause;
};

class CFileException : public CException {
 public:
  // The class library's cause codes, in its numbering.
  enum Cause { none = 0, genericException = 1, accessDenied = 5, badSeek = 9, hardIO = 10, diskFull = 13 };
  explicit CFileException(Cause cause = genericException) noexcept : m_cause(cause) {}
  const char* what() const noexcept override;

  Cause m_cause;
};

// Minimal file base: what an archive needs of its file.
class CFile {
 public:
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  virtual ~CFile();
  // Reads up to `count` bytes; returns how many were read (fewer at the end of the file, 0 past it).
  virtual UINT Read(void* buffer, UINT count) = 0;
  virtual void Write(const void* buffer, UINT count) = 0;
  // Moves the position; returns the new position. A position before the start raises badSeek.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from) = 0;
  virtual ULONGLONG GetLength() const = 0;
  virtual ULONGLONG GetPosition() const = 0;
  // Cuts or extends the file to `length` bytes. A file that cannot change its length raises
  // genericException (the base's answer).
  virtual void SetLength(ULONGLONG length);
  // The file's name without its folder; empty for a file that has none (a memory file).
  virtual std::u16string GetFileName() const { return {}; }

  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
};

// A growable file in memory. Writing past the end grows it (a gap left by a seek is zero-filled);
// reading stops at its length.
class CMemFile : public CFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  // A file holding a copy of `size` bytes, positioned at the start (for loading).
  CMemFile(const BYTE* data, std::size_t size);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetLength() const override { return m_data.size(); }
  ULONGLONG GetPosition() const override { return m_position; }
  void SetLength(ULONGLONG length) override;

  // Takes `bytes` as the file's content, positioned at the start.
  void Attach(std::vector<BYTE> bytes);
  // Hands out the content (exactly GetLength bytes) and leaves the file empty.
  std::vector<BYTE> Detach();
  // The content without copying; valid until the next write.
  std::span<const BYTE> GetData() const { return m_data; }
  // Room for `bytes` bytes in all before the file must grow again.
  void Reserve(std::size_t bytes) { m_data.reserve(bytes); }

 private:
  std::vector<BYTE> m_data;
  std::size_t m_position = 0;
  UINT m_growBytes;
};

// Runtime class of a serialisable class: its name as stored in archives, its schema number, how to
// create an instance when loading, and its base class.
struct CRuntimeClass {
  const char* m_lpszClassName;
  UINT m_wSchema;  // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  // A new default-constructed instance, or null when the class cannot be created.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  // The registered class of this name (exact, case-sensitive), or null. Each module keeps its own
  // registry: a class is found only in a module that links its KORVEL_IMPLEMENT_SERIAL.
  static const CRuntimeClass* FromName(std::string_view name);
};

class CObject {
 public:
  virtual ~CObject();
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual void Serialize(CArchive& ar);
  bool IsKindOf(const CRuntimeClass* runtimeClass) const;

  static const CRuntimeClass thisClass;
};

#define KORVEL_RUNTIME_CLASS(class_name) (&class_name::thisClass)

// In the class body of a serialisable class (derived from CObject, default-constructible).
#define KORVEL_DECLARE_SERIAL(class_name)                                               \
 public:                                                                                \
  static const CRuntimeClass thisClass;                                                 \
  static CObject* CreateObject();                                                       \
  const CRuntimeClass* GetRuntimeClass() const override;                                \
  [[maybe_unused]] friend CArchive& operator>>(CArchive& ar, class_name*& object) {     \
    object = static_cast<class_name*>(ar.ReadObject(KORVEL_RUNTIME_CLASS(class_name))); \
    return ar;                                                                          \
  }

// In one source file, in the namespace of the class, with the unqualified class name. It also
// registers the class by name for loading. Put KORVEL_DECLARE_SERIAL first in the class body: its
// GetRuntimeClass is then the class's first virtual function, so the class's vtable, and with it the
// registration, is linked from a static library wherever the class is used.
#define KORVEL_IMPLEMENT_SERIAL(class_name, base_name, schema)                                          \
  const CRuntimeClass class_name::thisClass{#class_name, (schema), &class_name::CreateObject,           \
                                            KORVEL_RUNTIME_CLASS(base_name)};                           \
  CObject* class_name::CreateObject() { return new class_name; }                                        \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return KORVEL_RUNTIME_CLASS(class_name); } \
  static const ::korvel::archive::ClassRegistration korvelClassRegistration_##class_name(               \
      KORVEL_RUNTIME_CLASS(class_name));

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // The archive holds up to `bufferSize` bytes of its file in a buffer of its own (at least 16): a
  // storing archive collects what is written and hands it to the file when the buffer is full and on
  // Flush, Close and GetFile; a loading archive reads the file ahead in blocks. The file is not used
  // by anyone else while the archive is open. A storing archive destroyed without Close writes its
  // buffer out but cannot report a failure then: call Close to learn whether everything was written.
  CArchive(CFile* file, UINT mode, int bufferSize = 4096);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_loading; }
  bool IsStoring() const { return !m_loading; }
  // The file, positioned where the archive stands: a storing archive writes its buffer to it first
  // (Flush), a loading archive gives back what it read ahead. Null once the archive is closed.
  CFile* GetFile();
  // Storing: writes the buffer to the file; the file's exception (a file that cannot grow) leaves
  // Flush, and the bytes that were not written are dropped. Loading: moves the file back to the next
  // byte the archive would read.
  void Flush();
  // Flushes and ends the archive; any later read or write raises genericException. A failed flush
  // raises the file's exception, and the archive is ended all the same.
  void Close();
  // Ends the archive without writing what the buffer still holds.
  void Abort();

  // Raw bytes. Read returns how many bytes were read (fewer at the end, no exception).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Bytes left between the position and the end of the file (loading).
  ULONGLONG GetBytesLeft() const;
  // Raises endOfFile unless at least `count` bytes remain: call it before allocating for a stored
  // length or count.
  void EnsureAvailable(ULONGLONG count) const {
    if (count > static_cast<ULONGLONG>(m_readEnd - m_readCur)) EnsureInFile(count);
  }
  // Exactly `count` bytes, checked before allocating.
  std::vector<BYTE> ReadBytes(ULONGLONG count);

  // The 16-bit count with 0xFFFF escape to 32 bits.
  void WriteCount(DWORD count);
  DWORD ReadCount();

  // The string form: 0xFF, 0xFFFE (wide marker), length escape chain, UTF-16LE characters. Loading
  // also accepts the narrow form (no marker, Windows-1252 bytes).
  void WriteWideString(std::u16string_view text);
  std::u16string ReadWideString();
  // The same into `text`, whose storage is reused (what it held is replaced; on an error its content is
  // unspecified).
  void ReadWideString(std::u16string& text);

  // Objects: a null tag, an object tag for an object already in this archive, or the class (new-class
  // tag with schema and name, or class tag) followed by the object's Serialize.
  void WriteObject(const CObject* object);
  // Loads an object written by WriteObject. A new object belongs to the caller (an object read again
  // through its object tag is the same pointer as before). `requested` (or null) is the class the
  // object must be derived from. An object whose Serialize fails is deleted before the exception
  // leaves ReadObject. A tag must name an entry of its own kind (an object tag an object, a class tag
  // a class: badIndex otherwise), and objects nest at most 1000 deep (genericException beyond), so
  // that a hostile archive cannot exhaust the stack.
  CObject* ReadObject(const CRuntimeClass* requested);

  // Primitives, little-endian, in the class library's widths: char and bool one byte (bool as 0/1;
  // BOOL is an int and takes four), short/WORD/WCHAR two, int/LONG/DWORD/float four, LONGLONG/
  // ULONGLONG/double eight. LONGLONG is `long` here: a Windows `long` field must be held as LONG, or
  // it would be stored in eight bytes.
  CArchive& operator<<(BYTE value) { return WriteLe(value); }
  CArchive& operator<<(char value) { return WriteLe(static_cast<BYTE>(value)); }
  CArchive& operator<<(bool value) { return WriteLe(static_cast<BYTE>(value ? 1 : 0)); }
  CArchive& operator<<(WORD value) { return WriteLe(value); }
  CArchive& operator<<(short value) { return WriteLe(static_cast<WORD>(value)); }
  CArchive& operator<<(WCHAR value) { return WriteLe(static_cast<WORD>(value)); }
  CArchive& operator<<(DWORD value) { return WriteLe(value); }
  CArchive& operator<<(LONG value) { return WriteLe(static_cast<DWORD>(value)); }  // also int, BOOL
  CArchive& operator<<(ULONGLONG value) { return WriteLe(value); }
  CArchive& operator<<(LONGLONG value) { return WriteLe(static_cast<ULONGLONG>(value)); }
  CArchive& operator<<(float value) { return WriteLe(std::bit_cast<DWORD>(value)); }
  CArchive& operator<<(double value) { return WriteLe(std::bit_cast<ULONGLONG>(value)); }
  CArchive& operator<<(std::u16string_view text) {
    WriteWideString(text);
    return *this;
  }
  CArchive& operator<<(const std::u16string& text) {
    WriteWideString(text);
    return *this;
  }
  CArchive& operator<<(const WCHAR* text);          // null writes the empty string
  CArchive& operator<<(const char* text) = delete;  // narrow text has no stored form here; would be a bool
  CArchive& operator<<(const CObject* object) {
    WriteObject(object);
    return *this;
  }

  CArchive& operator>>(BYTE& value) { return ReadLe(value); }
  CArchive& operator>>(char& value) { return ReadAs<BYTE>(value); }
  CArchive& operator>>(bool& value) { return ReadAs<BYTE>(value); }  // any nonzero byte is true
  CArchive& operator>>(WORD& value) { return ReadLe(value); }
  CArchive& operator>>(short& value) { return ReadAs<WORD>(value); }
  CArchive& operator>>(WCHAR& value) { return ReadAs<WORD>(value); }
  CArchive& operator>>(DWORD& value) { return ReadLe(value); }
  CArchive& operator>>(LONG& value) { return ReadAs<DWORD>(value); }
  CArchive& operator>>(ULONGLONG& value) { return ReadLe(value); }
  CArchive& operator>>(LONGLONG& value) { return ReadAs<ULONGLONG>(value); }
  CArchive& operator>>(float& value) { return ReadAs<DWORD>(value); }
  CArchive& operator>>(double& value) { return ReadAs<ULONGLONG>(value); }
  CArchive& operator>>(std::u16string& text) {
    text = ReadWideString();
    return *this;
  }
  CArchive& operator>>(CObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }

 private:
  // The primitives' common case is a few instructions inline: the item fits in the buffer. Everything
  // else (buffer full or empty, wrong direction, closed archive) goes through the slow paths.
  // The little-endian bytes of an unsigned value: one move on a little-endian host.
  template <class T>
  static void StoreLe(BYTE* bytes, T value) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes, &value, sizeof(T));
    } else {
      for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
    }
  }
  template <class T>
  static T LoadLe(const BYTE* bytes) {
    T v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, bytes, sizeof(T));
    } else {
      for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(bytes[i]) << (8 * i)));
    }
    return v;
  }
  template <class T>
  CArchive& WriteLe(T value) {
    if (m_writeEnd - m_writeCur >= static_cast<std::ptrdiff_t>(sizeof(T))) [[likely]] {
      StoreLe(m_writeCur, value);
      m_writeCur += sizeof(T);
    } else {
      BYTE bytes[sizeof(T)];
      StoreLe(bytes, value);
      WriteSlow(bytes, sizeof(T));
    }
    return *this;
  }
  template <class T>
  CArchive& ReadLe(T& value) {
    if (m_readEnd - m_readCur >= static_cast<std::ptrdiff_t>(sizeof(T))) [[likely]] {
      value = LoadLe<T>(m_readCur);
      m_readCur += sizeof(T);
    } else {
      BYTE slow[sizeof(T)];
      ReadExactSlow(slow, sizeof(T));
      value = LoadLe<T>(slow);
    }
    return *this;
  }
  // Reads the stored unsigned form and gives it the value's type (bit pattern for floating point).
  template <class Stored, class T>
  CArchive& ReadAs(T& value) {
    Stored stored;
    ReadLe(stored);
    if constexpr (std::is_floating_point_v<T>) {
      value = std::bit_cast<T>(stored);
    } else if constexpr (std::is_same_v<T, bool>) {
      value = stored != 0;
    } else {
      value = static_cast<T>(stored);
    }
    return *this;
  }
  CFile& FileForReading() const;
  CFile& FileForWriting() const;
  // Copies into the buffer, writing full buffers to the file.
  void WriteSlow(const BYTE* data, std::size_t count);
  // Exactly `count` bytes (endOfFile otherwise), refilling the buffer from the file.
  void ReadExactSlow(BYTE* data, std::size_t count);
  // EnsureAvailable beyond the buffered bytes.
  void EnsureInFile(ULONGLONG count) const;
  // Up to `count` bytes; fewer only at the end of the file.
  std::size_t ReadAvailable(BYTE* data, std::size_t count);
  // Reads the next block of the file into the (empty) buffer; false at the end of the file.
  bool FillBuffer();
  // Writes the buffer's bytes to the file and empties it.
  void WriteBuffer();
  void WriteTag(DWORD index, bool isClass);
  const CRuntimeClass* ReadClass(const CRuntimeClass* requested, DWORD* objectTag);
  ULONGLONG ReadStringLength(bool* wide);

  // One entry per class and per object, in the order they first appear; index 0 is the null tag.
  struct LoadEntry {
    const CRuntimeClass* runtimeClass = nullptr;
    CObject* object = nullptr;
  };

  CFile* m_file;
  bool m_loading;
  std::unique_ptr<BYTE[]> m_buffer;
  std::size_t m_bufferSize;
  // Storing: the free part of the buffer (both null when loading or closed).
  BYTE* m_writeCur = nullptr;
  BYTE* m_writeEnd = nullptr;
  // Loading: the unread part of the buffer (both null when storing or closed).
  const BYTE* m_readCur = nullptr;
  const BYTE* m_readEnd = nullptr;
  DWORD m_mapCount = 1;
  int m_depth = 0;                                    // nesting of ReadObject (loading)
  std::unordered_map<const void*, DWORD> m_storeMap;  // class or object -> index (storing)
  std::vector<LoadEntry> m_loadMap;                   // index -> class or object (loading)
};

// The class library's CString image of a text, as the document components archive their texts: the wide
// marker and length escapes that a wide CString writes, then the UTF-16 characters. ReadStdStr also takes
// the narrow form. Both raise CArchiveException like the string operations they stand on.
inline void WriteStdStr(CArchive& ar, std::u16string_view text) { ar.WriteWideString(text); }
inline void ReadStdStr(CArchive& ar, std::u16string& text) { text = ar.ReadWideString(); }

namespace korvel::archive {

// Registers a runtime class by name for loading; KORVEL_IMPLEMENT_SERIAL creates one per class.
class ClassRegistration {
 public:
  explicit ClassRegistration(const CRuntimeClass* runtimeClass);
};

// Runs `body(CArchive&)` with a storing archive over a memory file; returns the bytes written. A
// failure to store (an object of a class that is not serialisable, a file that cannot grow) propagates
// as its exception.
//
// `expectedBytes` (when given) is room that the bytes take at once: a store that knows about how much it
// writes saves the file's steps of growth (each a new block, the bytes so far copied into it). The bytes
// may come out longer or shorter; what is handed out holds exactly them.
template <class Body>
std::vector<BYTE> StoreToBytes(Body&& body, std::size_t expectedBytes = 0) {
  CMemFile file;
  file.Reserve(expectedBytes);
  {
    CArchive ar(&file, CArchive::store);
    std::forward<Body>(body)(ar);
    ar.Close();
  }
  return file.Detach();
}

// A file that reads bytes it does not own (they must outlive it); it cannot be written (genericException).
class ByteViewFile final : public CFile {
 public:
  explicit ByteViewFile(std::span<const BYTE> bytes) : m_bytes(bytes) {}
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetLength() const override { return m_bytes.size(); }
  ULONGLONG GetPosition() const override { return m_position; }

 private:
  std::span<const BYTE> m_bytes;
  std::size_t m_position = 0;
};

// Runs `body(CArchive&)` with a loading archive over `bytes` (read in place, not copied). False instead of
// an exception when the archive is damaged; `cause` (when given) receives the cause (none on success).
template <class Body>
bool LoadFromBytes(std::span<const BYTE> bytes, Body&& body, CArchiveException::Cause* cause = nullptr) {
  if (cause != nullptr) *cause = CArchiveException::none;
  ByteViewFile file(bytes);
  try {
    CArchive ar(&file, CArchive::load);
    std::forward<Body>(body)(ar);
    return true;
  } catch (const CArchiveException& e) {
    if (cause != nullptr) *cause = e.m_cause;
  } catch (const CFileException&) {
    if (cause != nullptr) *cause = CArchiveException::genericException;
  }
  return false;
}

}  // namespace korvel::archive
