/*
 * Keeps the dictionary's shared definitions (data types, units and templates) in owning lists and
 * finds them again by id or name. Elements enter as copies through the Add methods or without
 * copying through the Adopt methods, and neither way checks here whether the id is already taken.
 * Searches run through the lists from the front, so the earlier of two equal ids is found. The
 * pointers returned belong to the catalogue and stay valid only as long as the element stays in
 * its list.
 */
#include "dtm/vantra/parameters/ParameterCatalogues.h"

#include <utility>

#include "ModelUtil.h"
#include "dtm/vantra/parameters/OwnedLists.h"

using namespace korvel::parameters::detail;

namespace {
// An empty id finds nothing, which keeps an unset reference from matching an element that has no
// id itself. The id parameter is a function that reads the id, since the element classes name
// their getters differently (GetName, GetUniqueId, GetUniqueID).
template <class T, class Id>
T* FindById(const std::vector<std::unique_ptr<T>>& list, const std::u16string& uniqueId, Id&& id) {
  if (uniqueId.empty()) return nullptr;
  for (const auto& item : list) {
    if (id(*item) == uniqueId) return item.get();
  }
  return nullptr;
}
}  // namespace

// Replaces all three lists with deep copies. Pointers obtained earlier from the Find methods of
// this object dangle afterwards and have to be looked up again.
CParameterDataTypes& CParameterDataTypes::operator=(const CParameterDataTypes& other) {
  if (this == &other) return *this;
  m_arrays = DeepCopy(other.m_arrays);
  m_structs = DeepCopy(other.m_structs);
  m_enums = DeepCopy(other.m_enums);
  return *this;
}

bool CParameterDataTypes::AddArrayTypeCopy(const CParameterArrayDataType& type) {
  // The list holds pointers, so when it grows the elements stay where they are and pointers handed
  // out earlier remain valid.
  m_arrays.push_back(std::make_unique<CParameterArrayDataType>(type));
  return true;
}

bool CParameterDataTypes::AddStructTypeCopy(const CParameterStructDataType& type) {
  m_structs.push_back(std::make_unique<CParameterStructDataType>(type));
  return true;
}

bool CParameterDataTypes::AddEnumTypeCopy(const CParameterEnumDataType& type) {
  m_enums.push_back(std::make_unique<CParameterEnumDataType>(type));
  return true;
}

// A type's name serves as its id. The kinds share one search with a fixed precedence: if an array
// type and a structure type have the same name, the array type is returned.
const CParameterDataType* CParameterDataTypes::FindType(const std::u16string& uniqueId) const {
  const auto name = [](const auto& type) -> const std::u16string& { return type.GetName(); };
  if (const CParameterDataType* found = FindById(m_arrays, uniqueId, name)) return found;
  if (const CParameterDataType* found = FindById(m_enums, uniqueId, name)) return found;
  return FindById(m_structs, uniqueId, name);
}

// Searches the variables of each structure type in turn, so the caller needs no type name. An id
// used in two structures gives the variable of the structure added first.
const CParameterStructVariable* CParameterDataTypes::FindStructVariable(const std::u16string& uniqueId) const {
  for (const auto& type : m_structs) {
    if (const CParameterStructVariable* found = type->FindVariable(uniqueId)) return found;
  }
  return nullptr;
}

// Works like FindStructVariable, over the entries of the enumeration types.
const CParameterEnumEntry* CParameterDataTypes::FindEnumEntry(const std::u16string& uniqueId) const {
  for (const auto& type : m_enums) {
    if (const CParameterEnumEntry* found = type->FindEntry(uniqueId)) return found;
  }
  return nullptr;
}

bool CParameterUnitsList::AddUnitsCopy(const CParameterUnits& units) {
  m_units.push_back(std::make_unique<CParameterUnits>(units));
  return true;
}

// The method is const, yet the pointer allows changes: it leads to the catalogue's own object, so
// a change made through it is seen by everyone who looks up the same quantity.
CParameterPhysicalQuantity* CParameterUnitsList::FindPhysicalQuantity(const std::u16string& uniqueId) const {
  for (const auto& units : m_units) {
    if (CParameterPhysicalQuantity* found = units->FindPhysicalQuantity(uniqueId)) return found;
  }
  return nullptr;
}

CParameterUnit* CParameterUnitsList::FindUnit(const std::u16string& name) const {
  // An empty name means that no unit is given, so the search is skipped rather than left to each
  // units object.
  if (name.empty()) return nullptr;
  for (const auto& units : m_units) {
    if (CParameterUnit* found = units->FindUnit(name)) return found;
  }
  return nullptr;
}

// Pointers from earlier Find calls on this object are invalid after the assignment, as the old
// templates are destroyed.
CParameterTemplates& CParameterTemplates::operator=(const CParameterTemplates& other) {
  if (this == &other) return *this;
  m_allowedValues = DeepCopy(other.m_allowedValues);
  m_sets = DeepCopy(other.m_sets);
  m_supports = DeepCopy(other.m_supports);
  m_flags = DeepCopy(other.m_flags);
  return *this;
}

bool CParameterTemplates::AddAllowedValuesCopy(const CParameterAllowedValues& values) {
  m_allowedValues.push_back(std::make_unique<CParameterAllowedValues>(values));
  return true;
}

bool CParameterTemplates::AddConfigurationSetCopy(const CParameterConfigurationSet& set) {
  m_sets.push_back(std::make_unique<CParameterConfigurationSet>(set));
  return true;
}

bool CParameterTemplates::AddConditionalSupportCopy(const CParameterConditionalSupport& support) {
  m_supports.push_back(std::make_unique<CParameterConditionalSupport>(support));
  return true;
}

bool CParameterTemplates::AddFlagsCopy(const CParameterFlags& flags) {
  m_flags.push_back(std::make_unique<CParameterFlags>(flags));
  return true;
}

const CParameterAllowedValues* CParameterTemplates::FindAllowedValues(const std::u16string& uniqueId) const {
  return FindById(m_allowedValues, uniqueId,
                  [](const auto& item) -> const std::u16string& { return item.GetUniqueId(); });
}

const CParameterConfigurationSet* CParameterTemplates::FindConfigurationSet(const std::u16string& uniqueId) const {
  return FindById(m_sets, uniqueId, [](const auto& item) -> const std::u16string& { return item.GetUniqueId(); });
}

const CParameterConditionalSupport* CParameterTemplates::FindConditionalSupport(const std::u16string& uniqueId) const {
  return FindById(m_supports, uniqueId, [](const auto& item) -> const std::u16string& { return item.GetUniqueID(); });
}

const CParameterFlags* CParameterTemplates::FindFlags(const std::u16string& uniqueId) const {
  return FindById(m_flags, uniqueId, [](const auto& item) -> const std::u16string& { return item.GetUniqueId(); });
}

// Replaces the whole list instead of adding to it. The copy is complete before the old list is
// released, so even this object's own list may be passed.
bool CParameterTemplates::AssignAllowedValuesList(const std::vector<std::unique_ptr<CParameterAllowedValues>>& list) {
  m_allowedValues = DeepCopy(list);
  return true;
}

bool CParameterTemplates::AssignConfigurationSetList(
    const std::vector<std::unique_ptr<CParameterConfigurationSet>>& list) {
  m_sets = DeepCopy(list);
  return true;
}

bool CParameterTemplates::AssignConditionalSupportList(
    const std::vector<std::unique_ptr<CParameterConditionalSupport>>& list) {
  m_supports = DeepCopy(list);
  return true;
}

using korvel::parameters::AdoptInto;

// Takes ownership from the caller without a deep copy, unlike AddEnumTypeCopy; the other Adopt
// methods work the same way.
bool CParameterDataTypes::AdoptEnumType(std::unique_ptr<CParameterEnumDataType> type) {
  return AdoptInto(m_enums, std::move(type));
}

bool CParameterUnitsList::AdoptUnits(std::unique_ptr<CParameterUnits> units) {
  return AdoptInto(m_units, std::move(units));
}

bool CParameterTemplates::AdoptAllowedValues(std::unique_ptr<CParameterAllowedValues> values) {
  return AdoptInto(m_allowedValues, std::move(values));
}

bool CParameterTemplates::AdoptConfigurationSet(std::unique_ptr<CParameterConfigurationSet> set) {
  return AdoptInto(m_sets, std::move(set));
}

bool CParameterTemplates::AdoptConditionalSupport(std::unique_ptr<CParameterConditionalSupport> support) {
  return AdoptInto(m_supports, std::move(support));
}

bool CParameterTemplates::AdoptFlags(std::unique_ptr<CParameterFlags> flags) {
  return AdoptInto(m_flags, std::move(flags));
}
