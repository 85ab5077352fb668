#include "dtm/vantra/parameters/ParameterGroups.h"

#include "dtm/vantra/parameters/ParameterDictionary.h"

namespace {
std::uint32_t Key(std::uint16_t index, std::uint8_t subIndex) { return (std::uint32_t{index} << 16) | subIndex; }
}  // namespace

bool CParameterGroupRange::Set(const std::u16string& uniqueId, std::uint16_t startIndex, std::uint8_t startSubIndex,
                               std::uint16_t lastIndex, std::uint8_t lastSubIndex) {
  m_uniqueId = uniqueId;
  m_startIndex = startIndex;
  m_startSubIndex = startSubIndex;
  m_lastIndex = lastIndex;
  m_lastSubIndex = lastSubIndex;
  return true;
}

bool CParameterGroupRange::Contains(std::uint16_t index) const {
  // The entry's own subindex takes no part: its key is (index, 0).
  const std::uint32_t key = Key(index, 0);
  return Key(m_startIndex, m_startSubIndex) <= key && key <= Key(m_lastIndex, m_lastSubIndex);
}

void CParameterGroup::Reset() {
  m_uniqueId.clear();
  m_kind = kKindNone;
  m_fixed = false;
  m_labels.Clear();
  m_ranges.clear();
  m_memberReferences.clear();
}

void CParameterGroup::CopyFrom(const CParameterGroup& other) {
  if (this == &other) return;
  m_uniqueId = other.m_uniqueId;
  m_kind = other.m_kind;
  m_fixed = other.m_fixed;
  m_labels = other.m_labels;
  m_memberReferences = other.m_memberReferences;
  m_ranges.clear();
  for (const auto& [range, position] : other.m_ranges)
    m_ranges.emplace_back(std::make_unique<CParameterGroupRange>(*range), position);
}

bool CParameterGroup::Set(const std::u16string& uniqueId, const CLabels& labels, const std::u16string& kindText,
                          const std::u16string& orderText) {
  static const char16_t* const kKinds[] = {u"Filter", u"Controller", u"Axis", u"AxisStartup", u"AxisTuning"};
  m_uniqueId = uniqueId;
  m_labels = labels;
  for (int i = 0; i < 5; ++i) {
    if (kindText == kKinds[i]) {
      m_kind = i + 1;
      m_fixed = orderText == u"Fixed";
      return true;
    }
  }
  m_kind = kKindNone;
  return false;
}

bool CParameterGroup::AddMemberReference(const std::u16string& uniqueId, std::int32_t position) {
  m_memberReferences[uniqueId] = position;
  return true;
}

bool CParameterGroup::AddRange(const CParameterGroupRange& range, std::int32_t position) {
  m_ranges.emplace_back(std::make_unique<CParameterGroupRange>(range), position);
  return true;
}

bool CParameterGroup::IsMember(const CParameterEntryBase* entry) const {
  if (entry == nullptr) return false;
  if (m_memberReferences.contains(entry->GetUniqueId())) return true;
  for (const auto& [range, position] : m_ranges) {
    if (range->Contains(entry->GetIndex())) return true;
  }
  return false;
}

bool CParameterGroup::ResolveMembers(CParameterDictionary& dictionary) { return ResolveMembersOf({this}, dictionary); }

bool CParameterGroup::ResolveMembersOf(const std::vector<CParameterGroup*>& groups, CParameterDictionary& dictionary) {
  for (CParameterGroup* group : groups) {
    if (group != nullptr) group->m_resolved.clear();
  }
  // Each group gets the entries of the walk that belong to it, in the walk's order.
  const auto offer = [&](CParameterEntryBase* entry) {
    for (CParameterGroup* group : groups) {
      if (group != nullptr && group->IsMember(entry)) group->m_resolved.push_back(entry);
    }
  };
  CParameterEntryListCursor cursor(dictionary);
  for (cursor.First(); !cursor.IsDone(); cursor.Next()) {
    CParameterEntryBase* entry = cursor.Current();
    if (entry == nullptr) continue;
    if (entry->AsParameterEntry() != nullptr) {
      if (entry->IsVisible()) offer(entry);
      continue;
    }
    CStructuredParameterEntry* structured = entry->AsStructuredEntry();
    if (structured == nullptr) continue;
    CParameterEntryIterator members(*structured);
    if (!members.First()) continue;
    offer(entry);
    for (; !members.IsDone(); members.Next()) {
      if (CParameterEntry* member = members.Current()) offer(member);
    }
  }
  return true;
}

bool CParameterGroup::GetParameterUniqueIds(std::vector<std::u16string>& ids) const {
  ids.clear();
  if (!m_resolved.empty()) {
    for (const CParameterEntryBase* entry : m_resolved) ids.push_back(entry->GetUniqueId());
  } else {
    for (const auto& [id, position] : m_memberReferences) ids.push_back(id);
  }
  return true;
}

bool CParameterGroups::AssignCopies(const std::vector<std::unique_ptr<CParameterGroup>>& groups) {
  std::vector<std::unique_ptr<CParameterGroup>> copies;
  for (const auto& group : groups) {
    if (group) copies.push_back(std::make_unique<CParameterGroup>(*group));
  }
  m_groups = std::move(copies);
  return true;
}

bool CParameterGroups::AddGroupCopy(const CParameterGroup& group) {
  m_groups.push_back(std::make_unique<CParameterGroup>(group));
  return true;
}

bool CParameterGroups::ResolveAll(CParameterDictionary& dictionary) {
  bool ok = true;
  std::vector<CParameterGroup*> groups;
  for (const auto& group : m_groups) {
    if (!group) ok = false;
    groups.push_back(group.get());
  }
  return CParameterGroup::ResolveMembersOf(groups, dictionary) && ok;
}
