#pragma once
// Every parameter of a controller as an entry, looked up by index and subindex or by unique id, walked by
// a cursor that shows what the dictionary's filter lets through, and stored as one archive image (the
// image that travels to the controls). Lookups answer as a walk of the list from the front would: the
// entry added first wins. They go through an index that every operation changing the list, and every
// change of an entry's address, id or members, keeps current (a changed entry makes the next lookup
// rebuild it). The dictionary has no lock of its own; its owner serialises access (concurrent lookups
// alone are safe).
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterFilter.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"
#include "platform/archive/archive.h"

class CParameterDictionary;

// Raised when a dictionary image has another version than this program writes.
class CParameterDictionaryVersionException : public CArchiveException {
 public:
  CParameterDictionaryVersionException() noexcept : CArchiveException(badSchema) {}
  const char16_t* GetArchiveName() const noexcept { return u"ParameterDictionary"; }
};

class CParameterDictionaryMemento {
 public:
  CParameterDictionaryMemento() = default;
  CParameterDictionaryMemento(const CParameterDictionaryMemento&) = delete;
  CParameterDictionaryMemento& operator=(const CParameterDictionaryMemento&) = delete;
  virtual ~CParameterDictionaryMemento() { Clear(); }

  bool Capture(CParameterDictionary& dictionary);
  // Writes the saved values back without callbacks; false when one could not be taken (the others are).
  bool Restore(CParameterDictionary& dictionary) const;
  bool RemoveValue(const std::u16string& uniqueId);
  bool Clear();
  const std::map<std::u16string, std::unique_ptr<CParameterValue>>& GetValues() const { return m_values; }

 private:
  std::map<std::u16string, std::unique_ptr<CParameterValue>> m_values;
};

// Depth-first cursor over the visible parameters: plain entries and the visible members of structured
// entries (never the structured entries themselves).
class CParameterEntryIterator {
 public:
  explicit CParameterEntryIterator(CParameterDictionary& dictionary);
  explicit CParameterEntryIterator(CStructuredParameterEntry& structured);
  CParameterEntryIterator(const CParameterEntryIterator&) = delete;
  CParameterEntryIterator& operator=(const CParameterEntryIterator&) = delete;
  virtual ~CParameterEntryIterator();

  bool First();
  bool IsDone() const;
  CParameterEntry* Current() const;
  bool Next();

 private:
  bool SettleTop();
  bool SettleMember();

  // The next visible parameter member of `members` from `position` on; false at their end.
  static bool SettleIn(const std::vector<std::unique_ptr<CParameterEntryBase>>& members, std::size_t& position);

  const CParameterEntryList* m_list = nullptr;
  const std::vector<std::unique_ptr<CParameterEntryBase>>* m_members = nullptr;
  std::size_t m_memberPosition = 0;
  CParameterEntryList::const_iterator m_position;
  // While a walk of the dictionary is inside the structured entry at m_position: its members and the place
  // of the current one.
  const std::vector<std::unique_ptr<CParameterEntryBase>>* m_inner = nullptr;
  std::size_t m_innerPosition = 0;
};

// Plain cursor over the top-level entries, of any class and visibility.
class CParameterEntryListCursor {
 public:
  explicit CParameterEntryListCursor(CParameterDictionary& dictionary);
  bool First();
  bool Next();
  CParameterEntryBase* Current() const;
  bool IsDone() const;

 private:
  const CParameterEntryList* m_list;
  CParameterEntryList::const_iterator m_position;
};

class CParameterDictionary {
 public:
  CParameterDictionary();
  CParameterDictionary(const CParameterDictionary& other);
  CParameterDictionary& operator=(const CParameterDictionary& other);
  virtual ~CParameterDictionary();

  // The entries in order, for callers that walk them. Only the operations below add or remove entries.
  const CParameterEntryList& GetEntryList() const { return m_entries; }
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  bool DeleteAllEntries();
  // Appends a clone of `entry` (the caller keeps it) with the dictionary's filter; false for null.
  bool AddEntryCopy(const CParameterEntryBase* entry);
  // Appends `entry` itself with the dictionary's filter; false for null.
  bool AdoptEntry(std::unique_ptr<CParameterEntryBase> entry);
  // Appends `member` itself to `parent`, a structured entry at the top of this dictionary; the member takes
  // the parent's filter. False, and the member is deleted, for a null member or a parent that this
  // dictionary does not hold at its top.
  bool AdoptMember(CStructuredParameterEntry& parent, std::unique_ptr<CParameterEntryBase> member);
  // Deletes that very entry; false when it is not at the top of this dictionary. References that entries
  // of this dictionary hold to it (or to its members) become unresolved.
  bool RemoveEntry(const CParameterEntryBase* entry);
  // Exchanges the entries with `other`. Each dictionary keeps its own filter, which the entries it
  // receives then use; resolved references keep pointing at the entries they name.
  void Swap(CParameterDictionary& other);

  // Calls `visit` with every visible parameter entry in the order of a CParameterEntryIterator: the
  // visible parameter entries at the top and the visible parameter members of structured entries.
  template <class Visit>
  void ForEachVisibleEntry(Visit&& visit) {
    for (const auto& top : m_entries) {
      CParameterEntryBase* entry = top.get();
      if (entry == nullptr) continue;
      if (CStructuredParameterEntry* structured = entry->AsStructuredEntry()) {
        for (const auto& member : structured->GetMembers()) {
          CParameterEntry* parameter = member != nullptr ? member->AsParameterEntry() : nullptr;
          if (parameter != nullptr && parameter->IsVisible()) visit(*parameter);
        }
      } else if (CParameterEntry* parameter = entry->AsParameterEntry()) {
        if (parameter->IsVisible()) visit(*parameter);
      }
    }
  }

  CParameterEntry* FindEntry(std::uint16_t index, std::uint16_t subIndex) const;
  CParameterEntryBase* FindEntryByIndex(std::uint16_t index) const;
  CParameterEntryBase* FindEntryByUniqueId(const std::u16string& uniqueId) const;
  CParameterEntry* FindParameterEntry(const std::u16string& uniqueId) const;

  // Links every reference of the visible entries to the entries they name, and wires the objects that
  // depend on an entry to it. True when every reference was resolved.
  bool ResolveReferences();
  // One reference: an empty id needs nothing; else the entry must exist. With an owner, the owner is
  // registered as a dependent of the entry (or of the named member).
  bool ResolveReference(CParameterReference* reference, CParameterDependencies* owner) const;
  bool ClampAllValues();
  bool SetCheckWritesToAll(std::int32_t value);
  bool AddCallbackToAll(CParameterEntryCallback* callback);
  bool RemoveCallbackFromAll(CParameterEntryCallback* callback);
  bool RemoveAllCallbacksFromAll();
  bool SetFilter(const CParameterFilter& filter);
  bool ShowAllParameters();
  const CParameterFilter& GetFilter() const { return *m_filter; }

  // Writing stores version 1, the count and each entry with its class tag. Reading raises
  // CParameterDictionaryVersionException for another version (the dictionary stays empty); a damaged
  // record or an unknown class keeps the entries read before it, resolves their references and then
  // raises the archive exception, so that a shortened dictionary is never taken for a whole one.
  void Serialize(CArchive& ar);
  std::unique_ptr<CParameterDictionaryMemento> CreateMemento();
  bool RestoreFromMemento(const CParameterDictionaryMemento* memento);

 private:
  friend class CParameterEntryBase;
  class CIndex;

  // An entry this dictionary holds changed its address, unique id or members: the next lookup rebuilds
  // the index.
  void EntryKeysChanged() { m_indexStale.store(true, std::memory_order_release); }
  // The index, rebuilt first when an entry changed: its table by index, or (KeyLookups) all its tables.
  const CIndex& Lookups() const;
  const CIndex& KeyLookups() const;
  void RebuildIndex() const;
  // Marks `entry` (and its members) as held by this dictionary at `sequence`.
  void Hold(CParameterEntryBase& entry, std::uint64_t sequence) const;
  // The entry and its members are held no more: their destruction and later changes tell nobody.
  static void Release(CParameterEntryBase& entry);
  // The lookups as a walk of the list, for a dictionary whose structured entries hold members that are
  // no parameter entries (the index knows parameter members only).
  CParameterEntry* WalkForEntry(std::uint16_t index, std::uint16_t subIndex) const;
  CParameterEntryBase* WalkForUniqueId(const std::u16string& uniqueId) const;
  CParameterEntry* WalkForParameterEntry(const std::u16string& uniqueId) const;

  CParameterEntryList m_entries;
  // Entries point at the filter; it keeps its address when the dictionary is moved or assigned.
  std::unique_ptr<CParameterFilter> m_filter;
  std::unique_ptr<CIndex> m_index;
  mutable std::atomic<bool> m_indexStale{false};
  // Taken only to rebuild the index, so that two threads looking up at once do not both rebuild it.
  mutable korvel::CMutex m_rebuild;
  // The place of the next entry appended; list order is the order of these numbers.
  mutable std::uint64_t m_nextSequence = 0;
  // Whether a reference was ever resolved to an entry of this dictionary: until then a removal has no
  // reference to unlink.
  mutable std::atomic<bool> m_referencesResolved{false};
};

// The dictionary's archive image, and the non-throwing reading of one: false (with the entries read so
// far kept) for an image that is damaged, cut short or of another version.
std::vector<std::uint8_t> StoreDictionaryImage(CParameterDictionary& dictionary);
bool LoadDictionaryImage(const std::vector<std::uint8_t>& image, CParameterDictionary& dictionary);
