#include "dtm/vantra/parameters/ParameterDictionary.h"

#include <algorithm>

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

CParameterEntryIterator::~CParameterEntryIterator() { m_nested.reset(); }

bool CParameterEntryIterator::SettleMember() {
  while (m_memberPosition < m_members->size()) {
    const CParameterEntryBase* member = (*m_members)[m_memberPosition].get();
    if (member != nullptr && member->IsKindOf(kEntryTag) && member->IsVisible()) return true;
    ++m_memberPosition;
  }
  return false;
}

bool CParameterEntryIterator::SettleTop() {
  while (m_position != m_list->end()) {
    CParameterEntryBase* entry = m_position->get();
    if (entry == nullptr) return false;
    if (entry->IsKindOf(kStructuredTag)) {
      auto nested = std::make_unique<CParameterEntryIterator>(static_cast<CStructuredParameterEntry&>(*entry));
      if (nested->First()) {
        m_nested = std::move(nested);
        return true;
      }
    } else if (entry->IsKindOf(kEntryTag)) {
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
  m_nested.reset();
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
  if (m_nested) {
    if (m_nested->Next()) return true;
    m_nested.reset();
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
    return member != nullptr && member->IsKindOf(kEntryTag) ? static_cast<CParameterEntry*>(member) : nullptr;
  }
  if (m_nested) return m_nested->Current();
  if (m_position == m_list->end()) return nullptr;
  CParameterEntryBase* entry = m_position->get();
  return entry != nullptr && entry->IsKindOf(kEntryTag) ? static_cast<CParameterEntry*>(entry) : nullptr;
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
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    if (CParameterEntry* entry = it.Current()) visit(*entry);
  }
}
}  // namespace

// ---- dictionary ---------------------------------------------------------------------------------

CParameterDictionary::CParameterDictionary() : m_filter(std::make_unique<CParameterFilter>()) {}

CParameterDictionary::CParameterDictionary(const CParameterDictionary& other)
    : m_filter(std::make_unique<CParameterFilter>(*other.m_filter)) {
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

bool CParameterDictionary::DeleteAllEntries() {
  m_entries.clear();
  return true;
}

bool CParameterDictionary::AddEntryCopy(const CParameterEntryBase* entry) {
  if (entry == nullptr) return false;
  std::unique_ptr<CParameterEntryBase> copy(entry->Clone());
  if (!copy) return false;
  copy->SetFilter(m_filter.get());
  m_entries.push_back(std::move(copy));
  return true;
}

bool CParameterDictionary::RemoveEntry(const CParameterEntryBase* entry) {
  const auto found =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& held) { return held.get() == entry; });
  if (found == m_entries.end()) return false;
  // The references that other entries hold to the entry (or to its members) become unresolved, so that
  // none of them points at what is deleted.
  std::vector<const CParameterEntryBase*> removed = {entry};
  if (const auto* structured = dynamic_cast<const CStructuredParameterEntry*>(entry)) {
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
    if (auto* plain = dynamic_cast<CParameterEntry*>(held.get())) unlink(*plain);
    if (auto* structured = dynamic_cast<CStructuredParameterEntry*>(held.get())) {
      for (const auto& member : structured->GetMembers()) {
        if (auto* plain = dynamic_cast<CParameterEntry*>(member.get())) unlink(*plain);
      }
    }
  }
  m_entries.erase(found);
  return true;
}

CParameterEntry* CParameterDictionary::FindEntry(std::uint16_t index, std::uint16_t subIndex) const {
  for (const auto& entry : m_entries) {
    if (CParameterEntry* found = entry->FindByIndex(index, subIndex)) return found;
  }
  return nullptr;
}

CParameterEntryBase* CParameterDictionary::FindEntryByIndex(std::uint16_t index) const {
  for (const auto& entry : m_entries) {
    if (entry->GetIndex() == index) return entry.get();
  }
  return nullptr;
}

CParameterEntryBase* CParameterDictionary::FindEntryByUniqueId(const std::u16string& uniqueId) const {
  for (const auto& entry : m_entries) {
    if (entry->GetUniqueId() == uniqueId) return entry.get();
    if (CParameterEntryBase* found = entry->FindByUniqueId(uniqueId)) return found;
  }
  return nullptr;
}

CParameterEntry* CParameterDictionary::FindParameterEntry(const std::u16string& uniqueId) const {
  for (const auto& entry : m_entries) {
    if (CParameterEntryBase* found = entry->FindByUniqueId(uniqueId))
      return found->IsKindOf(kEntryTag) ? static_cast<CParameterEntry*>(found) : nullptr;
  }
  return nullptr;
}

bool CParameterDictionary::ResolveReference(CParameterReference* reference, CParameterDependencies* owner) const {
  if (reference == nullptr) return false;
  if (reference->GetUniqueId().empty()) return true;
  CParameterEntryBase* found = FindEntryByUniqueId(reference->GetUniqueId());
  auto* entry = found != nullptr && found->IsKindOf(kEntryTag) ? static_cast<CParameterEntry*>(found) : nullptr;
  // A reference that names no entry (any more) keeps no pointer to one.
  reference->Resolve(entry);
  if (entry == nullptr) return false;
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
    for (const auto& entry : m_entries) {
      ar.WriteWideString(entry->GetClassName());
      entry->Serialize(ar);
    }
    return;
  }
  DeleteAllEntries();
  if (ReadInt32(ar) != kDictionaryVersion) throw CParameterDictionaryVersionException();
  try {
    const std::int32_t count = ReadCount(ar, 4);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::u16string className = ar.ReadWideString();
      std::unique_ptr<CParameterEntryBase> entry;
      if (CompareNoCase(className, kStructuredTag) == 0) {
        entry = std::make_unique<CStructuredParameterEntry>();
      } else if (CompareNoCase(className, kEntryTag) == 0) {
        entry = std::make_unique<CParameterEntry>();
      } else {
        throw CArchiveException(CArchiveException::badClass);
      }
      entry->Serialize(ar);
      entry->SetFilter(m_filter.get());
      m_entries.push_back(std::move(entry));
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
    actual.SetDataType(entry.GetDataType());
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

std::vector<std::uint8_t> StoreDictionaryImage(CParameterDictionary& dictionary) {
  return korvel::archive::StoreToBytes([&](CArchive& ar) { dictionary.Serialize(ar); });
}

bool LoadDictionaryImage(const std::vector<std::uint8_t>& image, CParameterDictionary& dictionary) {
  return korvel::archive::LoadFromBytes(image, [&](CArchive& ar) { dictionary.Serialize(ar); });
}
