#include "dtm/vantra/parameters/ParameterDictionary.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>

#include "ModelUtil.h"
#include "common/XmlReader.h"

using namespace korvel::parameters;

namespace {
constexpr std::int32_t kDictionaryVersion = 1;
const std::u16string kStructuredTag = u"CStructuredParameterEntry";
const std::u16string kEntryTag = u"CParameterEntry";
}  // namespace

// ---- iterators ----------------------------------------------------------------------------------

CParameterEntryIterator::CParameterEntryIterator(CParameterDictionary& dictionary)
    : m_list(&dictionary.GetEntryList()), m_position(m_list->end()) {}

CParameterEntryIterator::CParameterEntryIterator(CStructuredParameterEntry& structured)
    : m_members(&structured.GetMembers()) {}

CParameterEntryIterator::~CParameterEntryIterator() = default;

bool CParameterEntryIterator::SettleIn(const std::vector<std::unique_ptr<CParameterEntryBase>>& members,
                                       std::size_t& position) {
  while (position < members.size()) {
    const CParameterEntryBase* member = members[position].get();
    if (member != nullptr && member->AsParameterEntry() != nullptr && member->IsVisible()) return true;
    ++position;
  }
  return false;
}

bool CParameterEntryIterator::SettleMember() { return SettleIn(*m_members, m_memberPosition); }

// From m_position on: a visible parameter entry, or a structured entry with a visible parameter member
// (the walk then goes through its members). A slot that holds neither kind stops the settling there; the
// walk goes on past it with Next.
bool CParameterEntryIterator::SettleTop() {
  while (m_position != m_list->end()) {
    CParameterEntryBase* entry = m_position->get();
    if (entry == nullptr) return false;
    if (CStructuredParameterEntry* structured = entry->AsStructuredEntry()) {
      std::size_t first = 0;
      if (SettleIn(structured->GetMembers(), first)) {
        m_inner = &structured->GetMembers();
        m_innerPosition = first;
        return true;
      }
    } else if (entry->AsParameterEntry() != nullptr) {
      if (entry->IsVisible()) return true;
    } else {
      return false;
    }
    ++m_position;
  }
  return false;
}

bool CParameterEntryIterator::First() {
  if (m_members != nullptr) {
    m_memberPosition = 0;
    return SettleMember();
  }
  m_inner = nullptr;
  m_position = m_list->begin();
  return SettleTop();
}

bool CParameterEntryIterator::Next() {
  if (m_members != nullptr) {
    if (m_memberPosition >= m_members->size()) return false;
    ++m_memberPosition;
    return SettleMember();
  }
  if (m_position == m_list->end()) return false;
  if (m_inner != nullptr) {
    ++m_innerPosition;
    if (SettleIn(*m_inner, m_innerPosition)) return true;
    m_inner = nullptr;
  }
  ++m_position;
  return SettleTop();
}

bool CParameterEntryIterator::IsDone() const {
  if (m_members != nullptr) return m_memberPosition >= m_members->size();
  return m_position == m_list->end();
}

CParameterEntry* CParameterEntryIterator::Current() const {
  if (m_members != nullptr) {
    if (m_memberPosition >= m_members->size()) return nullptr;
    CParameterEntryBase* member = (*m_members)[m_memberPosition].get();
    return member != nullptr ? member->AsParameterEntry() : nullptr;
  }
  if (m_inner != nullptr) {
    if (m_innerPosition >= m_inner->size()) return nullptr;
    CParameterEntryBase* member = (*m_inner)[m_innerPosition].get();
    return member != nullptr ? member->AsParameterEntry() : nullptr;
  }
  if (m_position == m_list->end()) return nullptr;
  CParameterEntryBase* entry = m_position->get();
  return entry != nullptr ? entry->AsParameterEntry() : nullptr;
}

CParameterEntryListCursor::CParameterEntryListCursor(CParameterDictionary& dictionary)
    : m_list(&dictionary.GetEntryList()), m_position(m_list->end()) {}

bool CParameterEntryListCursor::First() {
  m_position = m_list->begin();
  return m_position != m_list->end();
}

bool CParameterEntryListCursor::Next() {
  if (m_position == m_list->end()) return false;
  ++m_position;
  return m_position != m_list->end();
}

CParameterEntryBase* CParameterEntryListCursor::Current() const {
  return m_position == m_list->end() ? nullptr : m_position->get();
}

bool CParameterEntryListCursor::IsDone() const { return m_position == m_list->end(); }

namespace {
// Every visible parameter entry of the dictionary, in walk order.
template <class Visit>
void ForEachVisible(CParameterDictionary& dictionary, Visit&& visit) {
  dictionary.ForEachVisibleEntry(visit);
}
}  // namespace

// ---- index ---------------------------------------------------------------------------------------

namespace {

// The entries under one key in list order. Nearly every key has one entry; the others wait in `more`,
// which exists only for keys that have them. The order comes from the places the dictionary marked in the
// entries (see CIndex::Before).
template <class T>
class Candidates {
 public:
  T* First() const { return m_first; }
  template <class Accept>
  T* FirstWhere(Accept&& accept) const {
    if (m_first != nullptr && accept(*m_first)) return m_first;
    if (m_more != nullptr) {
      for (T* entry : *m_more) {
        if (accept(*entry)) return entry;
      }
    }
    return nullptr;
  }
  template <class Before>
  void Insert(T* entry, Before&& before) {
    if (m_first == nullptr) {
      m_first = entry;
      return;
    }
    if (before(*entry, *m_first)) std::swap(entry, m_first);
    if (m_more == nullptr) m_more = std::make_unique<std::vector<T*>>();
    const auto at = std::find_if(m_more->begin(), m_more->end(), [&](T* held) { return before(*entry, *held); });
    m_more->insert(at, entry);
  }
  // Removes the entry; true when no entry is left under the key.
  bool Remove(const CParameterEntryBase* entry) {
    if (m_first == entry) {
      if (m_more == nullptr || m_more->empty()) {
        m_first = nullptr;
        m_more.reset();
        return true;
      }
      m_first = m_more->front();
      m_more->erase(m_more->begin());
      return false;
    }
    if (m_more != nullptr) {
      const auto found = std::find(m_more->begin(), m_more->end(), entry);
      if (found != m_more->end()) m_more->erase(found);
    }
    return false;
  }

 private:
  T* m_first = nullptr;
  std::unique_ptr<std::vector<T*>> m_more;
};

std::uint32_t AddressKey(std::uint16_t index, std::uint8_t subIndex) {
  return static_cast<std::uint32_t>(index) << 8 | subIndex;
}

// The candidates of each key in one array (open addressing, linear probing): no allocation per key, and
// emptying or destroying the index walks one block of memory. A cell is in use while it holds an entry. Each
// cell keeps the hash of its key, so that a probe compares texts only when the hashes agree and growing
// never hashes a key again.
template <class Key, class T>
class FlatIndex {
 public:
  struct Cell {
    Key key{};
    std::uint32_t hash = 0;
    Candidates<T> value;
  };

  static std::uint32_t HashOf(const Key& key) {
    const std::uint64_t hash = static_cast<std::uint64_t>(std::hash<Key>()(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(hash >> 32);
  }

  Cell* Find(const Key& key) const {
    if (m_cells.empty()) return nullptr;
    const std::uint32_t hash = HashOf(key);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      Cell& cell = const_cast<Cell&>(m_cells[at]);
      if (cell.value.First() == nullptr) return nullptr;
      if (cell.hash == hash && cell.key == key) return &cell;
    }
  }

  // The cell of `key`, new with no candidates when the key is not held; the caller inserts one at once.
  Cell& FindOrAdd(const Key& key) {
    if (4 * (m_count + 1) > 3 * m_cells.size()) Resize(m_cells.empty() ? 16 : 2 * m_cells.size());
    const std::uint32_t hash = HashOf(key);
    std::size_t at = hash & Mask();
    for (; m_cells[at].value.First() != nullptr; at = (at + 1) & Mask()) {
      if (m_cells[at].hash == hash && m_cells[at].key == key) return m_cells[at];
    }
    ++m_count;
    m_cells[at].key = key;
    m_cells[at].hash = hash;
    return m_cells[at];
  }

  // Frees a cell whose candidates hold no entry any more.
  void Erase(Cell& cell) {
    std::size_t hole = static_cast<std::size_t>(&cell - m_cells.data());
    // Later cells of the same run move back into the hole unless their home lies after it.
    for (std::size_t next = (hole + 1) & Mask(); m_cells[next].value.First() != nullptr; next = (next + 1) & Mask()) {
      const std::size_t home = m_cells[next].hash & Mask();
      const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (stays) continue;
      m_cells[hole] = std::move(m_cells[next]);
      hole = next;
    }
    m_cells[hole] = Cell();
    --m_count;
  }

  // Room for `count` keys without growing.
  void Reserve(std::size_t count) {
    std::size_t size = m_cells.empty() ? 16 : m_cells.size();
    while (4 * count > 3 * size) size *= 2;
    if (size != m_cells.size()) Resize(size);
  }

  // Empties the index and gives its block back.
  void Clear() {
    std::vector<Cell>().swap(m_cells);
    m_count = 0;
  }

 private:
  std::size_t Mask() const { return m_cells.size() - 1; }
  void Resize(std::size_t size) {
    std::vector<Cell> old = std::move(m_cells);
    m_cells = std::vector<Cell>(size);
    for (Cell& cell : old) {
      if (cell.value.First() == nullptr) continue;
      std::size_t at = cell.hash & Mask();
      while (m_cells[at].value.First() != nullptr) at = (at + 1) & Mask();
      m_cells[at] = std::move(cell);
    }
  }

  std::vector<Cell> m_cells;
  std::size_t m_count = 0;
};

}  // namespace

// The lookups of a dictionary. The table by index is kept current by every operation; the tables by
// address and by unique id are built in one pass at their first lookup after the dictionary was emptied or
// rebuilt (a description is read through lookups by index alone) and kept current from then on.
class CParameterDictionary::CIndex {
 public:
  // Empties every table; the tables by address and id wait for their first lookup.
  void Clear() {
    m_byIndex.Clear();
    ClearKeys();
    m_members = 0;
  }

  bool KeysBuilt() const { return m_keysBuilt.load(std::memory_order_acquire); }

  // Whether the index knows every entry the lookups by address and id can answer (else they walk the list).
  bool IsComplete() const { return m_complete; }

  CParameterEntry* FindAddress(std::uint16_t index, std::uint16_t subIndex) const {
    if (subIndex > 0xFF) return nullptr;
    const auto* found = m_byAddress.Find(AddressKey(index, static_cast<std::uint8_t>(subIndex)));
    return found == nullptr ? nullptr : found->value.First();
  }
  CParameterEntryBase* FindIndex(std::uint16_t index) const {
    const auto* found = m_byIndex.Find(index);
    return found == nullptr ? nullptr : found->value.First();
  }
  const Candidates<CParameterEntryBase>* FindUniqueId(const std::u16string& uniqueId) const {
    const auto* found = m_byUniqueId.Find(std::u16string_view(uniqueId));
    return found == nullptr ? nullptr : &found->value;
  }

  // An entry at the top (with its members), marked with its place by the dictionary.
  void Add(CParameterEntryBase& entry) {
    m_byIndex.FindOrAdd(entry.m_index).value.Insert(&entry, Before);
    if (const auto* structured = entry.AsStructuredEntry()) m_members += structured->GetMembers().size();
    if (KeysBuilt()) AddKeys(entry);
  }

  void AddMember(CParameterEntryBase& member) {
    ++m_members;
    if (KeysBuilt()) AddMemberKeys(member);
  }

  void Remove(CParameterEntryBase& entry) {
    RemoveFrom(m_byIndex, entry.m_index, entry);
    const auto* structured = entry.AsStructuredEntry();
    if (structured != nullptr) m_members -= std::min(m_members, structured->GetMembers().size());
    if (!KeysBuilt()) return;
    RemoveUniqueId(entry);
    if (auto* plain = entry.AsParameterEntry()) {
      RemoveFrom(m_byAddress, AddressKey(plain->m_index, plain->GetSubIndex()), entry);
    } else if (structured != nullptr) {
      for (const auto& member : structured->GetMembers()) {
        if (auto* memberEntry = member->AsParameterEntry()) {
          RemoveUniqueId(*memberEntry);
          RemoveFrom(m_byAddress, AddressKey(memberEntry->m_index, memberEntry->GetSubIndex()), *memberEntry);
        }
      }
    }
  }

  // The tables by address and id from the entries in list order, sized for them at once.
  void BuildKeys(const CParameterEntryList& entries) {
    ClearKeys();
    m_byAddress.Reserve(entries.size() + m_members);
    m_byUniqueId.Reserve(entries.size() + m_members);
    for (const auto& entry : entries) AddKeys(*entry);
    m_keysBuilt.store(true, std::memory_order_release);
  }

 private:
  // List order: the place of the entry at the top (or of its parent), then 0 for the entry at the top and n
  // for the parent's n-th member.
  static bool Before(const CParameterEntryBase& a, const CParameterEntryBase& b) {
    return a.m_holderSequence != b.m_holderSequence ? a.m_holderSequence < b.m_holderSequence
                                                    : a.m_holderPosition < b.m_holderPosition;
  }

  void ClearKeys() {
    m_byAddress.Clear();
    m_byUniqueId.Clear();
    m_complete = true;
    m_keysBuilt.store(false, std::memory_order_release);
  }

  void AddKeys(CParameterEntryBase& entry) {
    if (auto* structured = entry.AsStructuredEntry()) {
      AddUniqueId(entry);
      for (const auto& member : structured->GetMembers()) AddMemberKeys(*member);
    } else if (auto* plain = entry.AsParameterEntry()) {
      AddParameter(*plain);
    } else {
      m_complete = false;
    }
  }

  void AddMemberKeys(CParameterEntryBase& member) {
    if (auto* plain = member.AsParameterEntry()) {
      AddParameter(*plain);
    } else {
      m_complete = false;
    }
  }

  void AddParameter(CParameterEntry& entry) {
    AddUniqueId(entry);
    m_byAddress.FindOrAdd(AddressKey(entry.m_index, entry.GetSubIndex())).value.Insert(&entry, Before);
  }

  // The key views the unique id of the first entry under it; entries are not moved while held, and
  // every change of an id marks the index for rebuilding.
  using IdCell = FlatIndex<std::u16string_view, CParameterEntryBase>::Cell;

  void AddUniqueId(CParameterEntryBase& entry) {
    IdCell& cell = m_byUniqueId.FindOrAdd(std::u16string_view(entry.m_uniqueId));
    cell.value.Insert(&entry, Before);
    Rekey(cell);
  }

  void RemoveUniqueId(CParameterEntryBase& entry) {
    IdCell* found = m_byUniqueId.Find(std::u16string_view(entry.m_uniqueId));
    if (found == nullptr) return;
    if (found->value.Remove(&entry)) {
      m_byUniqueId.Erase(*found);
    } else {
      Rekey(*found);
    }
  }

  // Makes the key view the id of the entry now first under it (an equal text: the cell stays where it is).
  static void Rekey(IdCell& cell) { cell.key = std::u16string_view(cell.value.First()->m_uniqueId); }

  template <class Map, class Key>
  static void RemoveFrom(Map& map, const Key& key, const CParameterEntryBase& entry) {
    auto* found = map.Find(key);
    if (found != nullptr && found->value.Remove(&entry)) map.Erase(*found);
  }

  FlatIndex<std::uint32_t, CParameterEntry> m_byAddress;
  FlatIndex<std::uint16_t, CParameterEntryBase> m_byIndex;
  FlatIndex<std::u16string_view, CParameterEntryBase> m_byUniqueId;
  // Members of the structured entries held: with the entries, what the tables by address and id will hold.
  std::size_t m_members = 0;
  bool m_complete = true;
  std::atomic<bool> m_keysBuilt{false};
};

// ---- dictionary ---------------------------------------------------------------------------------

CParameterDictionary::CParameterDictionary()
    : m_filter(std::make_unique<CParameterFilter>()), m_index(std::make_unique<CIndex>()) {}

CParameterDictionary::CParameterDictionary(const CParameterDictionary& other)
    : m_filter(std::make_unique<CParameterFilter>(*other.m_filter)), m_index(std::make_unique<CIndex>()) {
  for (const auto& entry : other.m_entries) AddEntryCopy(entry.get());
  ResolveReferences();
}

CParameterDictionary& CParameterDictionary::operator=(const CParameterDictionary& other) {
  if (this == &other) return *this;
  DeleteAllEntries();
  for (const auto& entry : other.m_entries) AddEntryCopy(entry.get());
  ResolveReferences();
  return *this;
}

CParameterDictionary::~CParameterDictionary() { DeleteAllEntries(); }

void CParameterDictionary::Hold(CParameterEntryBase& entry, std::uint64_t sequence) const {
  auto* self = const_cast<CParameterDictionary*>(this);
  entry.m_holder = self;
  entry.m_holderSequence = sequence;
  entry.m_holderPosition = 0;
  if (auto* structured = entry.AsStructuredEntry()) {
    std::uint32_t position = 0;
    for (const auto& member : structured->GetMembers()) {
      member->m_holder = self;
      member->m_holderSequence = sequence;
      member->m_holderPosition = ++position;
    }
  }
}

void CParameterDictionary::RebuildIndex() const {
  m_index->Clear();
  m_nextSequence = 0;
  auto& entries = const_cast<CParameterEntryList&>(m_entries);
  for (auto place = entries.begin(); place != entries.end(); ++place) {
    Hold(**place, m_nextSequence++);
    (*place)->m_holderPlace = place;
    m_index->Add(**place);
  }
}

const CParameterDictionary::CIndex& CParameterDictionary::Lookups() const {
  if (m_indexStale.load(std::memory_order_acquire)) {
    korvel::CLockGuard<korvel::CMutex> lock(m_rebuild);
    if (m_indexStale.load(std::memory_order_relaxed)) {
      RebuildIndex();
      m_indexStale.store(false, std::memory_order_release);
    }
  }
  return *m_index;
}

const CParameterDictionary::CIndex& CParameterDictionary::KeyLookups() const {
  const CIndex& index = Lookups();
  if (!index.KeysBuilt()) {
    korvel::CLockGuard<korvel::CMutex> lock(m_rebuild);
    if (!m_index->KeysBuilt()) m_index->BuildKeys(m_entries);
  }
  return index;
}

bool CParameterDictionary::DeleteAllEntries() {
  // The index goes first: its tables are large blocks, and the heap, when such a block comes back, first
  // merges every small block freed before it. Emptied first, the index leaves the entries' blocks to be
  // taken again as they are by what is made next. Then one pass: each entry leaves the dictionary and goes
  // before the next is touched (the list stays whole at every step).
  m_index->Clear();
  while (!m_entries.empty()) {
    Release(*m_entries.front());
    m_entries.pop_front();
  }
  m_nextSequence = 0;
  m_indexStale.store(false, std::memory_order_release);
  m_referencesResolved.store(false, std::memory_order_relaxed);
  return true;
}

bool CParameterDictionary::AddEntryCopy(const CParameterEntryBase* entry) {
  if (entry == nullptr) return false;
  std::unique_ptr<CParameterEntryBase> copy(entry->Clone());
  return AdoptEntry(std::move(copy));
}

bool CParameterDictionary::AdoptEntry(std::unique_ptr<CParameterEntryBase> entry) {
  if (!entry) return false;
  entry->SetFilter(m_filter.get());
  Hold(*entry, m_nextSequence++);
  CParameterEntryBase& added = *entry;
  m_entries.push_back(std::move(entry));
  added.m_holderPlace = std::prev(m_entries.end());
  if (!m_indexStale.load(std::memory_order_acquire)) m_index->Add(added);
  return true;
}

bool CParameterDictionary::AdoptMember(CStructuredParameterEntry& parent, std::unique_ptr<CParameterEntryBase> member) {
  if (!member || parent.m_holder != this || parent.m_holderPosition != 0) return false;
  member->SetFilter(parent.GetFilter());
  member->m_holder = this;
  member->m_holderSequence = parent.m_holderSequence;
  member->m_holderPosition = static_cast<std::uint32_t>(parent.m_members.size()) + 1;
  CParameterEntryBase& added = *member;
  parent.m_members.push_back(std::move(member));
  if (!m_indexStale.load(std::memory_order_acquire)) m_index->AddMember(added);
  return true;
}

bool CParameterDictionary::RemoveEntry(const CParameterEntryBase* entry) {
  if (entry == nullptr || entry->m_holder != this || entry->m_holderPosition != 0) return false;
  const auto found = entry->m_holderPlace;
  // The references that other entries hold to the entry (or to its members) become unresolved, so that
  // none of them points at what is deleted. Only a resolution by this dictionary points one at it.
  if (m_referencesResolved.load(std::memory_order_relaxed)) {
    std::vector<const CParameterEntryBase*> removed = {entry};
    if (const auto* structured = entry->AsStructuredEntry()) {
      for (const auto& member : structured->GetMembers()) removed.push_back(member.get());
    }
    const auto unlink = [&](CParameterEntry& holder) {
      holder.ForEachReference([&](CParameterReference* reference, CParameterDependencies*) {
        if (reference == nullptr) return;
        const CParameterEntryBase* target = reference->GetEntry();
        if (target != nullptr && std::find(removed.begin(), removed.end(), target) != removed.end())
          reference->Resolve(nullptr);
      });
    };
    for (const auto& held : m_entries) {
      if (held.get() == entry) continue;
      if (auto* plain = held->AsParameterEntry()) unlink(*plain);
      if (auto* structured = held->AsStructuredEntry()) {
        for (const auto& member : structured->GetMembers()) {
          if (auto* plain = member->AsParameterEntry()) unlink(*plain);
        }
      }
    }
  }
  if (!m_indexStale.load(std::memory_order_acquire)) m_index->Remove(**found);
  Release(**found);
  m_entries.erase(found);
  return true;
}

void CParameterDictionary::Swap(CParameterDictionary& other) {
  if (this == &other) return;
  m_entries.swap(other.m_entries);
  m_index.swap(other.m_index);
  std::swap(m_nextSequence, other.m_nextSequence);
  const bool stale = m_indexStale.exchange(other.m_indexStale.load());
  other.m_indexStale.store(stale);
  const bool resolved = m_referencesResolved.exchange(other.m_referencesResolved.load());
  other.m_referencesResolved.store(resolved);
  for (CParameterDictionary* dictionary : {this, &other}) {
    for (const auto& entry : dictionary->m_entries) {
      entry->SetFilter(dictionary->m_filter.get());
      dictionary->Hold(*entry, entry->m_holderSequence);
    }
  }
}

void CParameterDictionary::Release(CParameterEntryBase& entry) {
  entry.m_holder = nullptr;
  if (auto* structured = entry.AsStructuredEntry()) {
    for (const auto& member : structured->GetMembers()) member->m_holder = nullptr;
  }
}

CParameterEntry* CParameterDictionary::FindEntry(std::uint16_t index, std::uint16_t subIndex) const {
  const CIndex& lookups = KeyLookups();
  if (!lookups.IsComplete()) return WalkForEntry(index, subIndex);
  return lookups.FindAddress(index, subIndex);
}

CParameterEntryBase* CParameterDictionary::FindEntryByIndex(std::uint16_t index) const {
  return Lookups().FindIndex(index);
}

CParameterEntryBase* CParameterDictionary::FindEntryByUniqueId(const std::u16string& uniqueId) const {
  const CIndex& index = KeyLookups();
  if (!index.IsComplete()) return WalkForUniqueId(uniqueId);
  const auto* candidates = index.FindUniqueId(uniqueId);
  return candidates == nullptr ? nullptr : candidates->First();
}

CParameterEntry* CParameterDictionary::FindParameterEntry(const std::u16string& uniqueId) const {
  const CIndex& index = KeyLookups();
  if (!index.IsComplete()) return WalkForParameterEntry(uniqueId);
  const auto* candidates = index.FindUniqueId(uniqueId);
  if (candidates == nullptr) return nullptr;
  CParameterEntryBase* found =
      candidates->FirstWhere([](CParameterEntryBase& entry) { return entry.AsParameterEntry() != nullptr; });
  return found != nullptr ? found->AsParameterEntry() : nullptr;
}

CParameterEntry* CParameterDictionary::WalkForEntry(std::uint16_t index, std::uint16_t subIndex) const {
  for (const auto& entry : m_entries) {
    if (CParameterEntry* found = entry->FindByIndex(index, subIndex)) return found;
  }
  return nullptr;
}

CParameterEntryBase* CParameterDictionary::WalkForUniqueId(const std::u16string& uniqueId) const {
  for (const auto& entry : m_entries) {
    if (entry->GetUniqueId() == uniqueId) return entry.get();
    if (CParameterEntryBase* found = entry->FindByUniqueId(uniqueId)) return found;
  }
  return nullptr;
}

CParameterEntry* CParameterDictionary::WalkForParameterEntry(const std::u16string& uniqueId) const {
  for (const auto& entry : m_entries) {
    if (CParameterEntryBase* found = entry->FindByUniqueId(uniqueId)) return found->AsParameterEntry();
  }
  return nullptr;
}

bool CParameterDictionary::ResolveReference(CParameterReference* reference, CParameterDependencies* owner) const {
  if (reference == nullptr) return false;
  if (reference->GetUniqueId().empty()) return true;
  CParameterEntryBase* found = FindEntryByUniqueId(reference->GetUniqueId());
  CParameterEntry* entry = found != nullptr ? found->AsParameterEntry() : nullptr;
  // A reference that names no entry (any more) keeps no pointer to one.
  reference->Resolve(entry);
  if (entry == nullptr) return false;
  m_referencesResolved.store(true, std::memory_order_relaxed);
  if (owner == nullptr) return true;
  if (reference->HasMember()) return entry->AddStructMemberDependent(reference->GetMemberId(), owner);
  return entry->AddDependent(owner);
}

bool CParameterDictionary::ResolveReferences() {
  bool ok = true;
  ForEachVisible(*this, [&](CParameterEntry& entry) {
    entry.ForEachReference([&](CParameterReference* reference, CParameterDependencies* owner) {
      // A plain value holds no reference object; there is nothing to link for it.
      if (reference != nullptr) ok = ResolveReference(reference, owner) && ok;
    });
  });
  return ok;
}

bool CParameterDictionary::ClampAllValues() {
  ForEachVisible(*this, [](CParameterEntry& entry) { entry.ClampToRange(); });
  return true;
}

bool CParameterDictionary::SetCheckWritesToAll(std::int32_t value) {
  ForEachVisible(*this, [&](CParameterEntry& entry) { entry.SetValueCheck(value); });
  return true;
}

bool CParameterDictionary::AddCallbackToAll(CParameterEntryCallback* callback) {
  RemoveCallbackFromAll(callback);
  bool result = false;
  for (const auto& entry : m_entries) {
    result = entry->AddCallback(callback);
    if (!result) break;
  }
  return result;
}

bool CParameterDictionary::RemoveCallbackFromAll(CParameterEntryCallback* callback) {
  for (const auto& entry : m_entries) {
    if (!entry->RemoveCallback(callback)) return false;
  }
  return true;
}

bool CParameterDictionary::RemoveAllCallbacksFromAll() {
  for (const auto& entry : m_entries) {
    if (!entry->RemoveAllCallbacks()) return false;
  }
  return true;
}

bool CParameterDictionary::SetFilter(const CParameterFilter& filter) {
  *m_filter = filter;
  return true;
}

bool CParameterDictionary::ShowAllParameters() {
  m_filter->ShowAll();
  return true;
}

void CParameterDictionary::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteInt32(ar, kDictionaryVersion);
    WriteInt32(ar, static_cast<std::int32_t>(m_entries.size()));
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      // An entry's data type lies apart from it on the heap: the next entry's is fetched into the cache
      // while this one is written.
      if (const auto next = std::next(it); next != m_entries.end()) {
        if (const CParameterEntry* following = (*next)->AsParameterEntry())
          __builtin_prefetch(following->GetDataType());
      }
      ar.WriteWideString((*it)->m_classTag);
      (*it)->Serialize(ar);
    }
    return;
  }
  DeleteAllEntries();
  if (ReadInt32(ar) != kDictionaryVersion) throw CParameterDictionaryVersionException();
  try {
    const std::int32_t count = ReadCount(ar, 4);
    const korvel::parameters::detail::SharedTypeLoad sharedTypes;
    std::u16string className;
    for (std::int32_t i = 0; i < count; ++i) {
      ar.ReadWideString(className);
      std::unique_ptr<CParameterEntryBase> entry;
      // Images name the classes as this program writes them; other cases are taken too.
      if (className == kEntryTag) {
        entry = std::make_unique<CParameterEntry>();
      } else if (className == kStructuredTag || CompareNoCase(className, kStructuredTag) == 0) {
        entry = std::make_unique<CStructuredParameterEntry>();
      } else if (CompareNoCase(className, kEntryTag) == 0) {
        entry = std::make_unique<CParameterEntry>();
      } else {
        throw CArchiveException(CArchiveException::badClass);
      }
      entry->Serialize(ar);
      AdoptEntry(std::move(entry));
    }
  } catch (const CException&) {
    // The entries read before the damage stay usable, but the caller must learn that the image was
    // not read whole.
    ResolveReferences();
    throw;
  }
  ResolveReferences();
}

std::unique_ptr<CParameterDictionaryMemento> CParameterDictionary::CreateMemento() {
  auto memento = std::make_unique<CParameterDictionaryMemento>();
  memento->Capture(*this);
  return memento;
}

bool CParameterDictionary::RestoreFromMemento(const CParameterDictionaryMemento* memento) {
  return memento != nullptr && memento->Restore(*this);
}

// ---- memento ------------------------------------------------------------------------------------

bool CParameterDictionaryMemento::Capture(CParameterDictionary& dictionary) {
  Clear();
  ForEachVisible(dictionary, [&](CParameterEntry& entry) {
    const std::u16string id = entry.GetUniqueId();
    if (id.empty()) return;
    RemoveValue(id);
    m_values[id] = std::make_unique<CParameterValue>(entry.ActualValue());
  });
  return true;
}

bool CParameterDictionaryMemento::Restore(CParameterDictionary& dictionary) const {
  bool ok = true;
  ForEachVisible(dictionary, [&](CParameterEntry& entry) {
    const std::u16string id = entry.GetUniqueId();
    if (id.empty()) return;
    const auto found = m_values.find(id);
    if (found == m_values.end()) return;
    const CParameterValue& saved = *found->second;
    CParameterValue& actual = *entry.GetActualValue();
    if (entry.GetDataType() == nullptr) {
      actual = saved;
      return;
    }
    actual.SetDataType(entry.GetDataTypeHandle());
    if (!saved.CopyDataTo(actual) && !saved.ParseTextInto(actual)) ok = false;
  });
  return ok;
}

bool CParameterDictionaryMemento::RemoveValue(const std::u16string& uniqueId) { return m_values.erase(uniqueId) != 0; }

bool CParameterDictionaryMemento::Clear() {
  m_values.clear();
  return true;
}

// ---- image --------------------------------------------------------------------------------------

namespace {
// About what an entry of a device description takes in an image (most take 300 to 450 bytes): the image
// of a large dictionary is made in a block of about its size instead of growing into it step by step.
constexpr std::size_t kExpectedImageBytesPerEntry = 512;
}  // namespace

std::vector<std::uint8_t> StoreDictionaryImage(CParameterDictionary& dictionary) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { dictionary.Serialize(ar); },
                                       64 + kExpectedImageBytesPerEntry * dictionary.GetEntryList().size());
}

bool LoadDictionaryImage(const std::vector<std::uint8_t>& image, CParameterDictionary& dictionary) {
  return korvel::archive::LoadFromBytes(image, [&](CArchive& ar) { dictionary.Serialize(ar); });
}
