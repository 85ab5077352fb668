#pragma once
// Named sets of parameters of a device description: the parameters a group names by unique id and those
// whose index lies in one of its index ranges.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"

class CParameterDictionary;
class CParameterEntryBase;

class CParameterGroupRange {
 public:
  CParameterGroupRange() = default;
  CParameterGroupRange(const CParameterGroupRange&) = default;
  CParameterGroupRange& operator=(const CParameterGroupRange&) = default;
  virtual ~CParameterGroupRange() = default;

  bool Set(const std::u16string& uniqueId, std::uint16_t startIndex, std::uint8_t startSubIndex,
           std::uint16_t lastIndex, std::uint8_t lastSubIndex);
  void CopyFrom(const CParameterGroupRange& other) { *this = other; }
  // The entry's (index, 0) lies between the start and the last (index, subindex).
  bool Contains(std::uint16_t index) const;
  std::u16string GetUniqueId() const { return m_uniqueId; }
  std::uint16_t GetStartIndex() const { return m_startIndex; }
  std::uint8_t GetStartSubIndex() const { return m_startSubIndex; }
  std::uint16_t GetLastIndex() const { return m_lastIndex; }
  std::uint8_t GetLastSubIndex() const { return m_lastSubIndex; }

 private:
  std::u16string m_uniqueId;
  std::uint16_t m_startIndex = 0;
  std::uint8_t m_startSubIndex = 0;
  std::uint16_t m_lastIndex = 0;
  std::uint8_t m_lastSubIndex = 0;
};

class CParameterGroup {
 public:
  // Kinds of groups.
  static constexpr int kKindNone = 0;
  static constexpr int kKindFilter = 1;
  static constexpr int kKindController = 2;
  static constexpr int kKindAxis = 3;
  static constexpr int kKindAxisStartup = 4;
  static constexpr int kKindAxisTuning = 5;

  CParameterGroup() = default;
  CParameterGroup(const CParameterGroup& other) { CopyFrom(other); }
  CParameterGroup& operator=(const CParameterGroup& other) {
    CopyFrom(other);
    return *this;
  }
  virtual ~CParameterGroup() = default;

  void Reset();
  void CopyFrom(const CParameterGroup& other);
  bool Set(const std::u16string& uniqueId, const CLabels& labels, const std::u16string& kindText,
           const std::u16string& orderText);
  bool AddMemberReference(const std::u16string& uniqueId, std::int32_t position);
  bool AddRange(const CParameterGroupRange& range, std::int32_t position);
  bool IsMember(const CParameterEntryBase* entry) const;
  // Collects the visible entries of the dictionary that belong to the group, in list order.
  bool ResolveMembers(CParameterDictionary& dictionary);
  // ResolveMembers for several groups in one walk of the dictionary (null groups are skipped).
  static bool ResolveMembersOf(const std::vector<CParameterGroup*>& groups, CParameterDictionary& dictionary);
  bool GetParameterUniqueIds(std::vector<std::u16string>& ids) const;
  std::u16string GetLabel() const { return m_labels.GetLabel(); }
  std::u16string GetDescription() const { return m_labels.GetDescription(); }
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  int GetKind() const { return m_kind; }
  bool IsFixed() const { return m_fixed; }
  const CLabels& GetLabels() const { return m_labels; }
  const std::map<std::u16string, std::int32_t>& GetMemberReferences() const { return m_memberReferences; }
  const std::vector<std::pair<std::unique_ptr<CParameterGroupRange>, std::int32_t>>& GetRanges() const {
    return m_ranges;
  }
  const std::vector<CParameterEntryBase*>& GetResolvedEntries() const { return m_resolved; }

 private:
  std::u16string m_uniqueId;
  std::int32_t m_kind = 0;
  bool m_fixed = false;
  CLabels m_labels;
  std::map<std::u16string, std::int32_t> m_memberReferences;
  std::vector<std::pair<std::unique_ptr<CParameterGroupRange>, std::int32_t>> m_ranges;
  std::vector<CParameterEntryBase*> m_resolved;
};

class CParameterGroups {
 public:
  CParameterGroups() = default;
  CParameterGroups(const CParameterGroups& other) { AssignCopies(other.m_groups); }
  CParameterGroups& operator=(const CParameterGroups& other) {
    if (this != &other) AssignCopies(other.m_groups);
    return *this;
  }
  CParameterGroups(CParameterGroups&&) noexcept = default;
  CParameterGroups& operator=(CParameterGroups&&) noexcept = default;
  virtual ~CParameterGroups() = default;

  bool AssignCopies(const std::vector<std::unique_ptr<CParameterGroup>>& groups);
  bool AddGroupCopy(const CParameterGroup& group);
  std::vector<std::unique_ptr<CParameterGroup>>& GetEntryList() { return m_groups; }
  const std::vector<std::unique_ptr<CParameterGroup>>& GetEntryList() const { return m_groups; }
  // ResolveMembers on every group in order; false when a slot is empty or a group fails.
  bool ResolveAll(CParameterDictionary& dictionary);

 private:
  std::vector<std::unique_ptr<CParameterGroup>> m_groups;
};
