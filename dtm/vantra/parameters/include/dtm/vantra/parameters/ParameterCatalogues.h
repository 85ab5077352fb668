#pragma once
// The catalogues beside a dictionary that parameters name by unique id: declared data types, unit sets
// and templates (allowed values, value configuration sets, conditional supports, flags). Every add takes
// a copy; every find answers the first element of that exact unique id, none for an empty one.
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterAllowedValues.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterUnit.h"

// Deletes the target's elements, then appends a clone of every source element in order.
template <class T>
bool AddClonedItems(std::vector<std::unique_ptr<T>>& target, const std::vector<std::unique_ptr<T>>& source) {
  std::vector<std::unique_ptr<T>> copies;
  copies.reserve(source.size());
  for (const auto& item : source) copies.emplace_back(static_cast<T*>(item->Clone()));
  target = std::move(copies);
  return true;
}

class CParameterDataTypes {
 public:
  CParameterDataTypes() = default;
  CParameterDataTypes(const CParameterDataTypes& other) { *this = other; }
  CParameterDataTypes& operator=(const CParameterDataTypes& other);
  CParameterDataTypes(CParameterDataTypes&&) noexcept = default;
  CParameterDataTypes& operator=(CParameterDataTypes&&) noexcept = default;
  virtual ~CParameterDataTypes() = default;

  bool AddArrayTypeCopy(const CParameterArrayDataType& type);
  bool AddStructTypeCopy(const CParameterStructDataType& type);
  bool AddEnumTypeCopy(const CParameterEnumDataType& type);
  // The same, taking the type over; false for null.
  bool AdoptEnumType(std::unique_ptr<CParameterEnumDataType> type);
  // Array types first, then enumeration types, then structure types.
  const CParameterDataType* FindType(const std::u16string& uniqueId) const;
  const CParameterStructVariable* FindStructVariable(const std::u16string& uniqueId) const;
  const CParameterEnumEntry* FindEnumEntry(const std::u16string& uniqueId) const;
  const std::vector<std::unique_ptr<CParameterArrayDataType>>& GetArrayTypes() const { return m_arrays; }
  const std::vector<std::unique_ptr<CParameterStructDataType>>& GetStructTypes() const { return m_structs; }
  const std::vector<std::unique_ptr<CParameterEnumDataType>>& GetEnumTypes() const { return m_enums; }

 private:
  std::vector<std::unique_ptr<CParameterArrayDataType>> m_arrays;
  std::vector<std::unique_ptr<CParameterStructDataType>> m_structs;
  std::vector<std::unique_ptr<CParameterEnumDataType>> m_enums;
};

class CParameterUnitsList {
 public:
  CParameterUnitsList() = default;
  CParameterUnitsList(const CParameterUnitsList& other) { AddClonedItems(m_units, other.m_units); }
  CParameterUnitsList& operator=(const CParameterUnitsList& other) {
    if (this != &other) AddClonedItems(m_units, other.m_units);
    return *this;
  }
  CParameterUnitsList(CParameterUnitsList&&) noexcept = default;
  CParameterUnitsList& operator=(CParameterUnitsList&&) noexcept = default;
  virtual ~CParameterUnitsList() = default;

  bool AddUnitsCopy(const CParameterUnits& units);
  // The same, taking the group over; false for null.
  bool AdoptUnits(std::unique_ptr<CParameterUnits> units);
  CParameterPhysicalQuantity* FindPhysicalQuantity(const std::u16string& uniqueId) const;
  CParameterUnit* FindUnit(const std::u16string& name) const;
  const std::vector<std::unique_ptr<CParameterUnits>>& GetUnits() const { return m_units; }

 private:
  std::vector<std::unique_ptr<CParameterUnits>> m_units;
};

class CParameterTemplates {
 public:
  CParameterTemplates() = default;
  CParameterTemplates(const CParameterTemplates& other) { *this = other; }
  CParameterTemplates& operator=(const CParameterTemplates& other);
  CParameterTemplates(CParameterTemplates&&) noexcept = default;
  CParameterTemplates& operator=(CParameterTemplates&&) noexcept = default;
  virtual ~CParameterTemplates() = default;

  bool AddAllowedValuesCopy(const CParameterAllowedValues& values);
  bool AddConfigurationSetCopy(const CParameterConfigurationSet& set);
  bool AddConditionalSupportCopy(const CParameterConditionalSupport& support);
  bool AddFlagsCopy(const CParameterFlags& flags);
  // The same, taking the object over; false for null.
  bool AdoptAllowedValues(std::unique_ptr<CParameterAllowedValues> values);
  bool AdoptConfigurationSet(std::unique_ptr<CParameterConfigurationSet> set);
  bool AdoptConditionalSupport(std::unique_ptr<CParameterConditionalSupport> support);
  bool AdoptFlags(std::unique_ptr<CParameterFlags> flags);
  const CParameterAllowedValues* FindAllowedValues(const std::u16string& uniqueId) const;
  const CParameterConfigurationSet* FindConfigurationSet(const std::u16string& uniqueId) const;
  const CParameterConditionalSupport* FindConditionalSupport(const std::u16string& uniqueId) const;
  const CParameterFlags* FindFlags(const std::u16string& uniqueId) const;
  bool AssignAllowedValuesList(const std::vector<std::unique_ptr<CParameterAllowedValues>>& list);
  bool AssignConfigurationSetList(const std::vector<std::unique_ptr<CParameterConfigurationSet>>& list);
  bool AssignConditionalSupportList(const std::vector<std::unique_ptr<CParameterConditionalSupport>>& list);
  const std::vector<std::unique_ptr<CParameterAllowedValues>>& GetAllowedValues() const { return m_allowedValues; }
  const std::vector<std::unique_ptr<CParameterConfigurationSet>>& GetConfigurationSets() const { return m_sets; }
  const std::vector<std::unique_ptr<CParameterConditionalSupport>>& GetConditionalSupports() const {
    return m_supports;
  }
  const std::vector<std::unique_ptr<CParameterFlags>>& GetFlags() const { return m_flags; }

 private:
  std::vector<std::unique_ptr<CParameterAllowedValues>> m_allowedValues;
  std::vector<std::unique_ptr<CParameterConfigurationSet>> m_sets;
  std::vector<std::unique_ptr<CParameterConditionalSupport>> m_supports;
  std::vector<std::unique_ptr<CParameterFlags>> m_flags;
};
