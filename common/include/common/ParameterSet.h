#pragma once
// Named byte values through which a layer's gateway receives its settings, and the stack of such sets
// that a command carries down the layers. Names are unique in a set without regard to case.
#include <cstddef>
#include <cstdint>
#include <list>

#include "common/StdString.h"

class CParameterSetEntry {
 public:
  CParameterSetEntry() = default;
  CParameterSetEntry(const CParameterSetEntry& other) { *this = other; }
  virtual ~CParameterSetEntry();
  virtual CParameterSetEntry& operator=(const CParameterSetEntry& other);
  // Same name (exact), same value bytes; two absent values are equal. Type and initial data are ignored.
  virtual bool Equals(const CParameterSetEntry& other) const;

  // Free the old buffer; a null pointer or a length of 0 leaves the buffer empty and returns false.
  bool SetInitialData(std::uint32_t length, const void* bytes);
  bool SetValueData(std::uint32_t length, const void* bytes);
  bool Init(CStdStr<WCHAR> name, std::uint32_t length, std::uint32_t type, const void* bytes);
  // The text's characters up to its first NUL, two bytes each.
  bool InitText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, std::uint32_t type);
  bool GetValueText(CStdStr<WCHAR>& text) const;
  bool SetValueText(CStdStr<WCHAR> text);

  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  std::uint32_t GetType() const { return m_dType; }
  const std::uint8_t* GetInitialData() const { return m_pInitialData; }
  std::uint32_t GetInitialLength() const { return m_dInitialLength; }
  const std::uint8_t* GetValueData() const { return m_pValue; }
  std::uint32_t GetValueLength() const { return m_dValueLength; }

 private:
  CStdStr<WCHAR> m_sName;
  std::uint32_t m_dType = 0;
  std::uint8_t* m_pInitialData = nullptr;
  std::uint32_t m_dInitialLength = 0;
  std::uint8_t* m_pValue = nullptr;
  std::uint32_t m_dValueLength = 0;
};

class CParameterSet {
 public:
  CParameterSet() = default;
  CParameterSet(const CParameterSet& other) { *this = other; }
  virtual ~CParameterSet();
  virtual CParameterSet& operator=(const CParameterSet& other);
  // Compares the positions both sets have: a set equals any set that begins with the same entries.
  virtual bool Equals(const CParameterSet& other) const;
  virtual CParameterSet* Clone() const;

  // First entry whose name equals `name` ignoring (ASCII) case; null when there is none.
  CParameterSetEntry* FindEntry(CStdStr<WCHAR> name) const;
  bool AddEntry(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, std::uint32_t type);
  bool AddEntryWithText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, std::uint32_t type);
  bool AddEntryWithValue(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, std::uint32_t type);
  // Copies the value only when it exists and is exactly `length` bytes long.
  bool GetEntryData(CStdStr<WCHAR> name, void* buffer, std::uint32_t length) const;
  bool GetEntryText(CStdStr<WCHAR> name, CStdStr<WCHAR>& text) const;
  bool SetEntryData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length);
  bool SetEntryText(CStdStr<WCHAR> name, CStdStr<WCHAR> text);
  // Removes the first entry of exactly that name (case-sensitive).
  bool RemoveEntry(CStdStr<WCHAR> name);
  void DeleteAll();

  const std::list<CParameterSetEntry*>& GetEntries() const { return m_Entries; }
  std::size_t GetCount() const { return m_Entries.size(); }

 protected:
  std::list<CParameterSetEntry*> m_Entries;
};

class CParameterStack {
 public:
  CParameterStack() = default;
  CParameterStack(const CParameterStack& other) { *this = other; }
  virtual ~CParameterStack();
  // Each set is copied with its own Clone, so copies keep their class.
  virtual CParameterStack& operator=(const CParameterStack& other);
  void DeleteAll();

  const std::list<CParameterSet*>& GetSets() const { return m_Sets; }
  std::size_t GetCount() const { return m_Sets.size(); }

 protected:
  std::list<CParameterSet*> m_Sets;
};

namespace korvel::common {
// Deletes every owned object of a list through its virtual destructor and empties the list.
template <typename T>
void DeleteAllOwned(std::list<T*>& owned) {
  for (T* item : owned) delete item;
  owned.clear();
}
}  // namespace korvel::common
