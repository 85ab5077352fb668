#pragma once
// Small helpers of the frame: the sub-keys of a key of the user's registry, the version information of a
// file, and a memory COM stream through which settings and DTM data move between COM persistence and
// text streams.
#include <iosfwd>
#include <string>
#include <vector>

#include "common/about/ApplicationInformation.h"
#include "platform/com/interfaces.h"

// Appends the names of the sub-keys of `keyPath` below HKEY_CURRENT_USER in enumeration order; the
// Windows status of opening the key when that fails (the list unchanged), else of closing it.
LONG ListUserRegistrySubkeys(const std::u16string& keyPath, std::vector<std::u16string>& names);

// The version block of one file, held by the object. "Vantra Plandek.exe" and the like name the running
// program when it is that program (see CApplicationInformation).
class CFileVersionInformation {
 public:
  explicit CFileVersionInformation(const std::u16string& fileName);
  virtual ~CFileVersionInformation();

  // "%04x%04x" of the first language and code page; "040904B0" without block or translation.
  std::u16string GetTranslation() const;
  // The value of the string table under the translation; empty when missing.
  std::u16string GetStringValue(const std::u16string& name) const;
  std::u16string GetOriginalFilename() const;
  // The file version: all four numbers when both halves of its least significant word are not 0, else
  // major.minor; "No data" without block.
  std::u16string GetFileVersion() const;

 private:
  CApplicationInformation m_Information;
};

// Writes the whole content of `source` into `target` from the target's beginning; false when either is
// missing or the source cannot be read.
bool CopyTextStream(std::iostream* target, std::iostream* source);

// One memory COM stream (owned) and an optional text stream its content can be copied to (not owned).
class CMemoryStreamHolder {
 public:
  CMemoryStreamHolder() = default;
  ~CMemoryStreamHolder();
  CMemoryStreamHolder(const CMemoryStreamHolder&) = delete;
  CMemoryStreamHolder& operator=(const CMemoryStreamHolder&) = delete;

  // A new empty stream in place of the held one.
  bool Create();
  // A new stream holding the whole content of `source`; false when the source is in a failed state (it
  // gives no length) or cannot be read whole.
  bool CreateFromStream(std::istream& source);
  // The object saves its state into the held stream, or loads it from there, through IPersistStreamInit.
  bool SaveObject(IUnknown* object);
  bool LoadObject(IUnknown* object);
  void SetTextTarget(std::ostream* target) { m_pTarget = target; }
  // Appends the stream's content to the text target in reads of 100 bytes, then releases the stream;
  // false (and the stream kept) without stream or target.
  bool CopyToTarget();
  void Release();
  IStream* GetStream() const { return m_pStream; }

 private:
  IStream* m_pStream = nullptr;
  std::ostream* m_pTarget = nullptr;
};
