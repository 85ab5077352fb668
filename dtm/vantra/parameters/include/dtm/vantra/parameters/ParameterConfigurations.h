#pragma once
// Ranges of allowed values and value configurations. A range is an inclusive minimum and maximum,
// optionally valid only under a conditional support. A value configuration set lists configurations that
// apply when their selector conditions hold and then define, through their target conditions, which
// enumeration entries the configured parameter may take; configurations nest and may name default values.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterConditions.h"

class CArchive;
class CParameterEntry;

class CParameterRange {
 public:
  CParameterRange();
  CParameterRange(const CParameterRange& other);
  CParameterRange& operator=(const CParameterRange& other);
  virtual ~CParameterRange();

  void Reset();
  bool SetRange(const CParameterValue& minimum, const CParameterValue& maximum,
                const CParameterConditionalSupport* support, const std::u16string& supportReference);
  // The same, taking the bounds over.
  bool SetRange(CParameterValue&& minimum, CParameterValue&& maximum, const CParameterConditionalSupport* support,
                const std::u16string& supportReference);
  bool SetConditionalSupport(const CParameterConditionalSupport* support);
  const std::u16string& GetConditionalSupportReference() const { return m_supportReference; }
  CParameterConditionalSupport* GetConditionalSupport() const { return m_support.get(); }
  CParameterValue& GetMinimum() { return m_minimum; }
  CParameterValue& GetMaximum() { return m_maximum; }
  const CParameterValue& GetMinimum() const { return m_minimum; }
  const CParameterValue& GetMaximum() const { return m_maximum; }
  bool SetValueTypes(const CParameterDataType* type);
  // The same with a held type, which the bounds share where it may be shared (as an entry's values do).
  bool SetValueTypes(const CDataTypeHandle& type);

  // Both bounds as physical numbers (factor x number + offset), moved inward onto the grid the unit can
  // show. False when a bound does not convert, and for a factor that gives no grid (0, not finite).
  bool GetBounds(double factor, double offset, double& minimum, double& maximum) const;
  bool GetBoundsInt64(double factor, double offset, std::int64_t& minimum, std::int64_t& maximum) const;
  bool GetBoundsUInt64(double factor, double offset, std::uint64_t& minimum, std::uint64_t& maximum) const;

  void Serialize(CArchive& ar);

 private:
  CParameterValue m_minimum;
  CParameterValue m_maximum;
  std::unique_ptr<CParameterConditionalSupport> m_support;
  std::u16string m_supportReference;
};

// One default of a default value configuration (and one value of a unit configuration): a parameter,
// and the value or enumeration entry it takes.
class CParameterDefaultCondition {
 public:
  CParameterDefaultCondition();
  CParameterDefaultCondition(const CParameterDefaultCondition& other);
  CParameterDefaultCondition& operator=(const CParameterDefaultCondition& other);
  virtual ~CParameterDefaultCondition();

  void Reset();
  CParameterReference& GetReference() { return m_reference; }
  const CParameterReference& GetReference() const { return m_reference; }
  bool SetReference(const CParameterReference& reference);
  bool SetValue(const CParameterValue& value);
  bool SetEnumEntryReference(const std::u16string& text);
  bool SetEnumEntry(const CParameterEnumEntry& entry);
  const CParameterValue* GetValue() const { return m_value.get(); }
  CParameterValue* GetValue() { return m_value.get(); }
  const CParameterEnumEntry* GetEnumEntry() const { return m_enumEntry.get(); }
  const std::u16string& GetEnumEntryReference() const { return m_enumEntryReference; }
  // The default in the referenced entry's unit in force (a value), or the entry's number (unscaled).
  bool GetDefaultValue(double& out) const;
  bool CollectDependencies(std::vector<CParameterEntry*>& list) const;
  template <class Visit>
  void ForEachReference(Visit&& visit) {
    visit(&m_reference);
    if (m_value) visit(m_value->GetReference());
  }

  void Serialize(CArchive& ar);

 private:
  CParameterReference m_reference;
  std::unique_ptr<CParameterValue> m_value;
  std::unique_ptr<CParameterEnumEntry> m_enumEntry;
  std::u16string m_enumEntryReference;
};

class CParameterDefaultConfiguration {
 public:
  CParameterDefaultConfiguration();
  CParameterDefaultConfiguration(const CParameterDefaultConfiguration& other);
  CParameterDefaultConfiguration& operator=(const CParameterDefaultConfiguration& other);
  virtual ~CParameterDefaultConfiguration();
  CParameterDefaultConfiguration* Clone() const { return new CParameterDefaultConfiguration(*this); }

  bool SetName(const std::u16string& uniqueId);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  bool AddDefaultCondition(const CParameterDefaultCondition& condition);
  const std::vector<std::unique_ptr<CParameterDefaultCondition>>& GetDefaultConditions() const { return m_conditions; }
  bool CollectDependencies(std::vector<CParameterEntry*>& list) const;

  // The record without its presence flag (the configuration writes that).
  void Serialize(CArchive& ar);

 private:
  std::u16string m_uniqueId;
  std::vector<std::unique_ptr<CParameterDefaultCondition>> m_conditions;
};

class CParameterConfiguration {
 public:
  CParameterConfiguration();
  CParameterConfiguration(const CParameterConfiguration& other);
  CParameterConfiguration& operator=(const CParameterConfiguration& other);
  virtual ~CParameterConfiguration();

  void Reset();
  bool SetName(const std::u16string& uniqueId);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  bool AddCondition(const CParameterCondition& condition);
  bool AddNestedConfiguration(const CParameterConfiguration& configuration);
  bool SetDefaultConfiguration(const CParameterDefaultConfiguration& configuration);
  const std::vector<std::unique_ptr<CParameterCondition>>& GetConditions() const { return m_conditions; }
  const std::vector<std::unique_ptr<CParameterConfiguration>>& GetNestedConfigurations() const { return m_nested; }
  const CParameterDefaultConfiguration* GetDefaultConfiguration() const { return m_default.get(); }

  bool AllConditionsHold() const;
  // The values this configuration allows for `entry` (and `member`; empty for the whole value).
  bool GetTexts(const CParameterEntry* entry, const std::u16string& member, int format, int decimals, double factor,
                double offset, std::vector<std::u16string>& list) const;
  bool GetNumbers(const CParameterEntry* entry, const std::u16string& member, double factor, double offset,
                  std::vector<double>& list) const;
  bool GetNumbersInt64(const CParameterEntry* entry, const std::u16string& member, double factor, double offset,
                       std::vector<std::int64_t>& list) const;
  bool GetNumbersUInt64(const CParameterEntry* entry, const std::u16string& member, double factor, double offset,
                        std::vector<std::uint64_t>& list) const;
  const CParameterDefaultConfiguration* FindDefaultConfiguration(const CParameterEntry* entry,
                                                                 const std::u16string& member) const;
  bool HasTargetCondition(const CParameterEntry* entry, const std::u16string& member) const;
  bool CollectDependencies(std::vector<CParameterEntry*>& list) const;
  template <class Visit>
  void ForEachReference(Visit&& visit) {
    for (auto& condition : m_conditions) condition->ForEachReference(visit);
    for (auto& nested : m_nested) nested->ForEachReference(visit);
    if (m_default)
      for (const auto& condition : m_default->GetDefaultConditions()) condition->ForEachReference(visit);
  }

  void Serialize(CArchive& ar);

 private:
  template <class T, class Defined>
  bool Walk(const CParameterEntry* entry, const std::u16string& member, std::vector<T>& list, int depth,
            Defined&& defined) const;

  std::u16string m_uniqueId;
  std::vector<std::unique_ptr<CParameterCondition>> m_conditions;
  std::vector<std::unique_ptr<CParameterConfiguration>> m_nested;
  std::unique_ptr<CParameterDefaultConfiguration> m_default;
};

class CParameterConfigurationSet {
 public:
  CParameterConfigurationSet();
  CParameterConfigurationSet(const CParameterConfigurationSet& other);
  CParameterConfigurationSet& operator=(const CParameterConfigurationSet& other);
  virtual ~CParameterConfigurationSet();
  CParameterConfigurationSet* Clone() const { return new CParameterConfigurationSet(*this); }

  bool SetName(const std::u16string& uniqueId);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  bool AddConfiguration(const CParameterConfiguration& configuration);
  const std::vector<std::unique_ptr<CParameterConfiguration>>& GetConfigurations() const { return m_configurations; }

  bool GetTexts(const CParameterEntry* entry, const std::u16string& member, int format, int decimals, double factor,
                double offset, std::vector<std::u16string>& list) const;
  bool GetNumbers(const CParameterEntry* entry, const std::u16string& member, double factor, double offset,
                  std::vector<double>& list) const;
  bool GetNumbersInt64(const CParameterEntry* entry, const std::u16string& member, double factor, double offset,
                       std::vector<std::int64_t>& list) const;
  bool GetNumbersUInt64(const CParameterEntry* entry, const std::u16string& member, double factor, double offset,
                        std::vector<std::uint64_t>& list) const;
  const CParameterDefaultConfiguration* FindDefaultConfiguration(const CParameterEntry* entry,
                                                                 const std::u16string& member) const;
  bool CollectDependencies(std::vector<CParameterEntry*>& list) const;
  template <class Visit>
  void ForEachReference(Visit&& visit) {
    for (auto& configuration : m_configurations) configuration->ForEachReference(visit);
  }

  void Serialize(CArchive& ar);

 private:
  std::u16string m_uniqueId;
  std::vector<std::unique_ptr<CParameterConfiguration>> m_configurations;
};
