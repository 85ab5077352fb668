#pragma once
// The values an entry (or one member of its structured value) may take: value lists, enumeration
// entries, ranges and value configuration sets, optionally valid only under a conditional support. A
// change of a parameter these depend on makes the owner entry bring its value back into them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterConditions.h"
#include "dtm/vantra/parameters/ParameterConfigurations.h"

class CArchive;
class CParameterEntry;

class CParameterAllowedValues : public CParameterDependencies {
 public:
  CParameterAllowedValues();
  CParameterAllowedValues(const CParameterAllowedValues& other);
  CParameterAllowedValues& operator=(const CParameterAllowedValues& other);
  ~CParameterAllowedValues() override;
  CParameterAllowedValues* Clone() const { return new CParameterAllowedValues(*this); }
  // Brings the owner's value (or member) back into the allowed values.
  bool Update() override;

  void Reset();
  void SetOwner(CParameterEntry* owner) { m_owner = owner; }
  CParameterEntry* GetOwner() const { return m_owner; }
  bool SetFromDescription(const std::u16string& uniqueId, const std::u16string& memberReference,
                          const CParameterConditionalSupport* support, const std::u16string& supportReference);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::u16string& GetMemberReference() const { return m_memberReference; }
  bool SetStructMember(const CParameterStructVariable* member);
  const CParameterStructVariable* GetStructMember() const { return m_member.get(); }
  bool SetValueTypes(const CParameterDataType* type);
  // The same with a held type, which the values share where it may be shared (as an entry's values do).
  bool SetValueTypes(const CDataTypeHandle& type);
  bool SetConditionalSupport(const CParameterConditionalSupport* support);
  CParameterConditionalSupport* GetConditionalSupport() const { return m_support.get(); }

  bool AddRange(const CParameterRange& range);
  // The same, taking the range over.
  bool AdoptRange(std::unique_ptr<CParameterRange> range);
  bool AddValue(const CParameterValue& value);
  bool AddEnumEntry(const CParameterEnumEntry& entry);
  bool AddConfigurationSet(const CParameterConfigurationSet& set);
  bool AddEnumEntryReference(const std::u16string& reference);
  bool AddConfigurationSetReference(const std::u16string& reference);
  bool AddUserLevelReference(const std::u16string& reference);
  const std::vector<std::unique_ptr<CParameterRange>>& GetRanges() const { return m_ranges; }
  const std::vector<std::unique_ptr<CParameterValue>>& GetValues() const { return m_values; }
  const std::vector<std::unique_ptr<CParameterEnumEntry>>& GetEnumEntries() const { return m_enumEntries; }
  const std::vector<std::unique_ptr<CParameterConfigurationSet>>& GetConfigurationSets() const { return m_sets; }
  std::u16string GetConditionalSupportReference() const { return m_supportReference; }
  std::vector<std::u16string> GetEnumEntryReferences() const { return m_enumEntryReferences; }
  std::vector<std::u16string> GetConfigurationSetReferences() const { return m_setReferences; }
  std::vector<std::u16string> GetUserLevelReferences() const { return m_userLevelReferences; }

  // Bounds of the first range without support or with its support marked supported.
  bool GetRange(double factor, double offset, double& minimum, double& maximum) const;
  bool GetRangeInt64(double factor, double offset, std::int64_t& minimum, std::int64_t& maximum) const;
  bool GetRangeUInt64(double factor, double offset, std::uint64_t& minimum, std::uint64_t& maximum) const;
  // Enumeration entries, values and configuration sets united in that order, without duplicates.
  bool GetValueTexts(std::vector<std::u16string>& list, const CParameterEntry* entry, double factor, double offset,
                     int decimals, int format) const;
  bool GetValueNumbers(const CParameterEntry* entry, double factor, double offset, std::vector<double>& list) const;
  bool GetValueNumbersInt64(const CParameterEntry* entry, double factor, double offset,
                            std::vector<std::int64_t>& list) const;
  bool GetValueNumbersUInt64(const CParameterEntry* entry, double factor, double offset,
                             std::vector<std::uint64_t>& list) const;
  // Empties the list, then adds every entry these values depend on, once per index and subindex.
  bool CollectDependencies(std::vector<CParameterEntry*>& list) const;
  const CParameterDefaultConfiguration* FindDefaultConfiguration(const CParameterEntry* entry) const;
  // Re-evaluates the supports of the set and of its ranges.
  void EvaluateConditions();

  // Every parameter reference inside (bounds, values, configurations, supports).
  template <class Visit>
  void ForEachReference(Visit&& visit) {
    for (auto& range : m_ranges) {
      visit(range->GetMinimum().GetReference());
      visit(range->GetMaximum().GetReference());
      if (auto* support = range->GetConditionalSupport())
        support->ForEachCondition([&](CParameterCondition& c) { c.ForEachReference(visit); });
    }
    for (auto& entry : m_enumEntries) visit(entry->GetValue().GetReference());
    for (auto& value : m_values) visit(value->GetReference());
    for (auto& set : m_sets) set->ForEachReference(visit);
    if (m_support) m_support->ForEachCondition([&](CParameterCondition& c) { c.ForEachReference(visit); });
  }

  void Serialize(CArchive& ar);

 private:
  template <class T, class FromEnum, class FromValue, class FromSet>
  bool Unite(std::vector<T>& list, FromEnum&& fromEnum, FromValue&& fromValue, FromSet&& fromSet) const;

  CParameterEntry* m_owner = nullptr;
  std::u16string m_uniqueId;
  std::unique_ptr<CParameterStructVariable> m_member;
  std::u16string m_memberReference;
  std::vector<std::unique_ptr<CParameterRange>> m_ranges;
  std::vector<std::unique_ptr<CParameterValue>> m_values;
  std::vector<std::unique_ptr<CParameterEnumEntry>> m_enumEntries;
  std::vector<std::u16string> m_enumEntryReferences;
  std::vector<std::unique_ptr<CParameterConfigurationSet>> m_sets;
  std::vector<std::u16string> m_setReferences;
  std::vector<std::u16string> m_userLevelReferences;
  std::unique_ptr<CParameterConditionalSupport> m_support;
  std::u16string m_supportReference;
};
