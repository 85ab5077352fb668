#include "dtm/vantra/parameters/StructuredParameterEntry.h"

#include "ModelUtil.h"
#include "common/XmlReader.h"
#include "dtm/vantra/parameters/ParameterFilter.h"

using namespace std::string_view_literals;
using namespace korvel::parameters;

CStructuredParameterEntry::CStructuredParameterEntry() { CStructuredParameterEntry::SetClassName(); }
CStructuredParameterEntry::~CStructuredParameterEntry() = default;

CStructuredParameterEntry::CStructuredParameterEntry(const CStructuredParameterEntry& other)
    : CStructuredParameterEntry() {
  *this = other;
}

CStructuredParameterEntry& CStructuredParameterEntry::operator=(const CStructuredParameterEntry& other) {
  if (this == &other) return *this;
  Reset();
  CopyFrom(other);
  for (const auto& member : other.m_members) AddMemberCopy(member.get());
  return *this;
}

void CStructuredParameterEntry::SetClassName() { m_classTag = u"CStructuredParameterEntry"sv; }

bool CStructuredParameterEntry::Reset() {
  CParameterEntryBase::Reset();
  m_members.clear();
  KeysChanged();
  return true;
}

CParameterEntryBase* CStructuredParameterEntry::Clone() const { return new CStructuredParameterEntry(*this); }

bool CStructuredParameterEntry::ClearValueData() {
  for (const auto& member : m_members) member->ClearValueData();
  return true;
}

bool CStructuredParameterEntry::ClampToRange() {
  for (const auto& member : m_members) member->ClampToRange();
  return true;
}

bool CStructuredParameterEntry::SetFilter(const CParameterFilter* filter) {
  m_filter = filter;
  for (const auto& member : m_members) member->SetFilter(filter);
  return true;
}

int CStructuredParameterEntry::GetSize(int unit) const {
  int size = 0;
  for (const auto& member : m_members) size += member->GetSize(unit);
  return size;
}

bool CStructuredParameterEntry::AddCallback(CParameterEntryCallback* callback) {
  for (const auto& member : m_members) {
    if (!member->AddCallback(callback)) return false;
  }
  return true;
}

bool CStructuredParameterEntry::RemoveCallback(CParameterEntryCallback* callback) {
  for (const auto& member : m_members) {
    if (!member->RemoveCallback(callback)) return false;
  }
  return true;
}

bool CStructuredParameterEntry::RemoveAllCallbacks() {
  for (const auto& member : m_members) {
    if (!member->RemoveAllCallbacks()) return false;
  }
  return true;
}

CParameterEntryBase* CStructuredParameterEntry::FindByUniqueId(const std::u16string& uniqueId) {
  for (const auto& member : m_members) {
    if (CParameterEntryBase* found = member->FindByUniqueId(uniqueId)) return found;
  }
  return nullptr;
}

CParameterEntry* CStructuredParameterEntry::FindByIndex(std::uint16_t index, std::uint16_t subIndex) {
  for (const auto& member : m_members) {
    if (CParameterEntry* found = member->FindByIndex(index, subIndex)) return found;
  }
  return nullptr;
}

bool CStructuredParameterEntry::IsVisible() const {
  if (m_filter == nullptr) return false;
  if (m_filter->IsStructuredIndex(m_index)) return true;
  for (const auto& member : m_members) {
    if (member->IsVisible()) return true;
  }
  return false;
}

bool CStructuredParameterEntry::AddMemberCopy(const CParameterEntryBase* entry) {
  if (entry == nullptr) return false;
  std::unique_ptr<CParameterEntryBase> copy(entry->Clone());
  if (!copy) return false;
  m_members.push_back(std::move(copy));
  KeysChanged();
  return true;
}

bool CStructuredParameterEntry::AdoptMember(std::unique_ptr<CParameterEntryBase> member) {
  if (!member) return false;
  m_members.push_back(std::move(member));
  KeysChanged();
  return true;
}

bool CStructuredParameterEntry::DeleteAllMembers() {
  m_members.clear();
  KeysChanged();
  return true;
}

bool CStructuredParameterEntry::HasUserLevel(const std::u16string& uniqueId) const {
  for (const auto& member : m_members) {
    const auto* entry = member->AsParameterEntry();
    if (entry != nullptr && entry->HasUserLevel(uniqueId)) return true;
  }
  return false;
}

void CStructuredParameterEntry::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CParameterEntryBase::Serialize(ar);
    WriteInt32(ar, static_cast<std::int32_t>(m_members.size()));
    for (const auto& member : m_members) {
      ar.WriteWideString(member->GetClassName());
      member->Serialize(ar);
    }
    return;
  }
  Reset();
  const NestingGuard nesting;
  CParameterEntryBase::Serialize(ar);
  const std::int32_t count = ReadCount(ar, 4);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::u16string className = ar.ReadWideString();
    if (CompareNoCase(className, u"CParameterEntry") != 0) throw CArchiveException(CArchiveException::badClass);
    auto member = std::make_unique<CParameterEntry>();
    member->Serialize(ar);
    // Read objects are taken as they are: moving keeps no second copy.
    m_members.push_back(std::move(member));
  }
  KeysChanged();
}
