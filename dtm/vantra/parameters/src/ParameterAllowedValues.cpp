/*
 * Holds what a value may be: ranges, single values, enumeration entries and configuration sets,
 * optionally tied to one structure member and to a conditional support. The lists are filled by
 * the Add, Adopt and Set methods and own copies or adopted objects. Range queries answer from the
 * first range that applies, while the value queries all run through Unite, which merges the other
 * three sources into one list without duplicates. Range conditions are recomputed by
 * EvaluateConditions, not by the queries. Update passes a change on to the owning entry, which
 * then corrects its value.
 */
#include "dtm/vantra/parameters/ParameterAllowedValues.h"

#include "ModelUtil.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using namespace korvel::parameters;
using namespace korvel::parameters::detail;

CParameterAllowedValues::CParameterAllowedValues() = default;
// The base is default-constructed on purpose: a copy starts without dependency links, because the
// entries were told only about the original object.
CParameterAllowedValues::CParameterAllowedValues(const CParameterAllowedValues& other) : CParameterDependencies() {
  *this = other;
}

// Copies the contents deeply, so neither object sees later changes to the other's lists. The
// dependency links kept in the base are left as they are too.
CParameterAllowedValues& CParameterAllowedValues::operator=(const CParameterAllowedValues& other) {
  if (this == &other) return *this;
  // The owner stays: the entry that holds these values sets it.
  m_uniqueId = other.m_uniqueId;
  m_member = CopyOf(other.m_member);
  m_memberReference = other.m_memberReference;
  m_ranges = DeepCopy(other.m_ranges);
  m_values = DeepCopy(other.m_values);
  m_enumEntries = DeepCopy(other.m_enumEntries);
  m_enumEntryReferences = other.m_enumEntryReferences;
  m_sets = DeepCopy(other.m_sets);
  m_setReferences = other.m_setReferences;
  m_userLevelReferences = other.m_userLevelReferences;
  m_support = CopyOf(other.m_support);
  m_supportReference = other.m_supportReference;
  return *this;
}

CParameterAllowedValues::~CParameterAllowedValues() = default;

// Without an owner there is no value to correct, which counts as success. An empty member
// reference means the values apply to the entry as a whole; otherwise only the named member is
// corrected.
bool CParameterAllowedValues::Update() {
  if (m_owner == nullptr) return true;
  if (m_memberReference.empty()) return m_owner->CorrectValue();
  return m_owner->CorrectStructMemberValue(m_memberReference);
}

// Clears the contents only. The owner and the dependency links survive, so an object can be
// reloaded in place while its entry still holds it.
void CParameterAllowedValues::Reset() {
  m_uniqueId.clear();
  m_member.reset();
  m_memberReference.clear();
  m_ranges.clear();
  m_values.clear();
  m_enumEntries.clear();
  m_enumEntryReferences.clear();
  m_sets.clear();
  m_setReferences.clear();
  m_userLevelReferences.clear();
  m_support.reset();
  m_supportReference.clear();
}

bool CParameterAllowedValues::SetFromDescription(const std::u16string& uniqueId, const std::u16string& memberReference,
                                                 const CParameterConditionalSupport* support,
                                                 const std::u16string& supportReference) {
  m_uniqueId = uniqueId;
  m_memberReference = memberReference;
  // The result is ignored because a description without a conditional support is valid; the call
  // then just removes the one held before.
  SetConditionalSupport(support);
  m_supportReference = supportReference;
  return true;
}

// The old member is dropped first, so a null member or one without an id leaves none set and
// returns false.
bool CParameterAllowedValues::SetStructMember(const CParameterStructVariable* member) {
  m_member.reset();
  if (member == nullptr || member->GetUniqueId().empty()) return false;
  // Gives the member's type to the ranges and values present at this moment. Ones added later are
  // not retyped by this call, so the lists have to be filled first.
  SetValueTypes(member->GetDataType());
  m_member = std::make_unique<CParameterStructVariable>(*member);
  return true;
}

bool CParameterAllowedValues::SetValueTypes(const CParameterDataType* type) {
  bool ok = true;
  // The call stands before "&& ok" so that it runs for each range even after one has failed. With
  // the operands swapped, the first failure would leave the remaining ranges and values in their
  // old type.
  for (auto& range : m_ranges) ok = range->SetValueTypes(type) && ok;
  for (auto& value : m_values) ok = value->SetDataType(type) && ok;
  return ok;
}

bool CParameterAllowedValues::SetValueTypes(const CDataTypeHandle& type) {
  bool ok = true;
  for (auto& range : m_ranges) ok = range->SetValueTypes(type) && ok;
  for (auto& value : m_values) ok = value->SetDataType(type) && ok;
  return ok;
}

// A null support, or one without an id, means "no condition": the held one is removed and the
// result is false.
bool CParameterAllowedValues::SetConditionalSupport(const CParameterConditionalSupport* support) {
  if (support == nullptr || support->GetUniqueID().empty()) {
    m_support.reset();
    return false;
  }
  m_support = std::make_unique<CParameterConditionalSupport>(*support);
  return true;
}

bool CParameterAllowedValues::AddRange(const CParameterRange& range) {
  m_ranges.push_back(std::make_unique<CParameterRange>(range));
  return true;
}

bool CParameterAllowedValues::AdoptRange(std::unique_ptr<CParameterRange> range) {
  // Null is refused because the loops over m_ranges dereference each element without a check.
  if (range == nullptr) return false;
  m_ranges.push_back(std::move(range));
  return true;
}

bool CParameterAllowedValues::AddValue(const CParameterValue& value) {
  m_values.push_back(std::make_unique<CParameterValue>(value));
  return true;
}

bool CParameterAllowedValues::AddEnumEntry(const CParameterEnumEntry& entry) {
  m_enumEntries.push_back(std::make_unique<CParameterEnumEntry>(entry));
  return true;
}

bool CParameterAllowedValues::AddConfigurationSet(const CParameterConfigurationSet& set) {
  m_sets.push_back(std::make_unique<CParameterConfigurationSet>(set));
  return true;
}

bool CParameterAllowedValues::AddEnumEntryReference(const std::u16string& reference) {
  m_enumEntryReferences.push_back(reference);
  return true;
}

bool CParameterAllowedValues::AddConfigurationSetReference(const std::u16string& reference) {
  m_setReferences.push_back(reference);
  return true;
}

bool CParameterAllowedValues::AddUserLevelReference(const std::u16string& reference) {
  m_userLevelReferences.push_back(reference);
  return true;
}

namespace {
// The order of the list decides: a range without a condition hides those behind it, so conditional
// ranges must come first to have an effect. Only IsSupported is asked here; Evaluate is not
// called, so the conditions must have been evaluated before.
const CParameterRange* FirstApplicableRange(const std::vector<std::unique_ptr<CParameterRange>>& ranges) {
  for (const auto& range : ranges) {
    const CParameterConditionalSupport* support = range->GetConditionalSupport();
    if (support == nullptr || support->IsSupported()) return range.get();
  }
  return nullptr;
}
}  // namespace

// Returns false when no range applies and also when the bounds of the chosen range cannot be read.
// It does not go on to the next range in that case.
bool CParameterAllowedValues::GetRange(double factor, double offset, double& minimum, double& maximum) const {
  const CParameterRange* range = FirstApplicableRange(m_ranges);
  return range != nullptr && range->GetBounds(factor, offset, minimum, maximum);
}

// Whole-number counterpart of GetRange: bounds such as 9007199254740993 fit the 64-bit results but
// have no exact double.
bool CParameterAllowedValues::GetRangeInt64(double factor, double offset, std::int64_t& minimum,
                                            std::int64_t& maximum) const {
  const CParameterRange* range = FirstApplicableRange(m_ranges);
  return range != nullptr && range->GetBoundsInt64(factor, offset, minimum, maximum);
}

bool CParameterAllowedValues::GetRangeUInt64(double factor, double offset, std::uint64_t& minimum,
                                             std::uint64_t& maximum) const {
  const CParameterRange* range = FirstApplicableRange(m_ranges);
  return range != nullptr && range->GetBoundsUInt64(factor, offset, minimum, maximum);
}

// Merges entries, then values, then sets, keeping the order of first appearance. Entries 1 and 2,
// values 2 and 5 and a set giving 5 and 7 yield 1, 2, 5, 7. An element that cannot be converted is
// left out and turns the result to false, but the rest is still delivered, so a false result can
// come with a usable partial list.
template <class T, class FromEnum, class FromValue, class FromSet>
bool CParameterAllowedValues::Unite(std::vector<T>& list, FromEnum&& fromEnum, FromValue&& fromValue,
                                    FromSet&& fromSet) const {
  list.clear();
  bool ok = true;
  for (const auto& entry : m_enumEntries) {
    T item{};
    if (fromEnum(*entry, item)) {
      // Duplicates are judged after conversion: two different values that format to the same text
      // with few decimals appear once.
      AppendUnique(list, item);
    } else {
      ok = false;
    }
  }
  for (const auto& value : m_values) {
    T item{};
    if (fromValue(*value, item)) {
      AppendUnique(list, item);
    } else {
      ok = false;
    }
  }
  for (const auto& set : m_sets) {
    std::vector<T> values;
    // The set is asked even if ok is already false, and whatever it delivered is merged even when
    // it reports a failure.
    ok = fromSet(*set, values) && ok;
    UniteInto(list, values);
  }
  return ok;
}

// Only the sets need the entry and the member reference, to pick what they hold for that target;
// entries and values are converted directly.
bool CParameterAllowedValues::GetValueTexts(std::vector<std::u16string>& list, const CParameterEntry* entry,
                                            double factor, double offset, int decimals, int format) const {
  return Unite(
      list,
      [&](const CParameterEnumEntry& e, std::u16string& out) {
        return ReadEntryText(e, format, decimals, factor, offset, out);
      },
      [&](const CParameterValue& v, std::u16string& out) { return ReadText(v, format, decimals, factor, offset, out); },
      [&](const CParameterConfigurationSet& set, std::vector<std::u16string>& out) {
        return set.GetTexts(entry, m_memberReference, format, decimals, factor, offset, out);
      });
}

bool CParameterAllowedValues::GetValueNumbers(const CParameterEntry* entry, double factor, double offset,
                                              std::vector<double>& list) const {
  return Unite(
      list, [&](const CParameterEnumEntry& e, double& out) { return ReadItem(e.GetValue(), factor, offset, out); },
      [&](const CParameterValue& v, double& out) { return ReadItem(v, factor, offset, out); },
      [&](const CParameterConfigurationSet& set, std::vector<double>& out) {
        return set.GetNumbers(entry, m_memberReference, factor, offset, out);
      });
}

bool CParameterAllowedValues::GetValueNumbersInt64(const CParameterEntry* entry, double factor, double offset,
                                                   std::vector<std::int64_t>& list) const {
  return Unite(
      list,
      [&](const CParameterEnumEntry& e, std::int64_t& out) { return ReadItem(e.GetValue(), factor, offset, out); },
      [&](const CParameterValue& v, std::int64_t& out) { return ReadItem(v, factor, offset, out); },
      [&](const CParameterConfigurationSet& set, std::vector<std::int64_t>& out) {
        return set.GetNumbersInt64(entry, m_memberReference, factor, offset, out);
      });
}

bool CParameterAllowedValues::GetValueNumbersUInt64(const CParameterEntry* entry, double factor, double offset,
                                                    std::vector<std::uint64_t>& list) const {
  return Unite(
      list,
      [&](const CParameterEnumEntry& e, std::uint64_t& out) { return ReadItem(e.GetValue(), factor, offset, out); },
      [&](const CParameterValue& v, std::uint64_t& out) { return ReadItem(v, factor, offset, out); },
      [&](const CParameterConfigurationSet& set, std::vector<std::uint64_t>& out) {
        return set.GetNumbersUInt64(entry, m_memberReference, factor, offset, out);
      });
}

// Starts from an empty list and gathers the entries that the bounds, values, sets and conditions
// refer to. Ranges whose condition does not hold at present are included, since a change of an
// entry they depend on can make them apply.
bool CParameterAllowedValues::CollectDependencies(std::vector<CParameterEntry*>& list) const {
  list.clear();
  bool ok = true;
  // A plain bound or value (one that holds no reference) depends on nothing.
  const auto add = [&](const CParameterReference* reference) {
    if (reference != nullptr) ok = reference->AddReferencedEntry(&list) && ok;
  };
  for (const auto& range : m_ranges) {
    // The support appends to the list without clearing it, so what earlier ranges contributed is
    // kept.
    if (const CParameterConditionalSupport* support = range->GetConditionalSupport())
      ok = support->CollectDependencies(list) && ok;
    add(range->GetMinimum().GetReference());
    add(range->GetMaximum().GetReference());
  }
  for (const auto& entry : m_enumEntries) add(entry->GetValue().GetReference());
  for (const auto& value : m_values) add(value->GetReference());
  for (const auto& set : m_sets) ok = set->CollectDependencies(list) && ok;
  if (m_support) ok = m_support->CollectDependencies(list) && ok;
  return ok;
}

// The first set with a match wins. The result still belongs to that set, and null means that no
// set has one.
const CParameterDefaultConfiguration* CParameterAllowedValues::FindDefaultConfiguration(
    const CParameterEntry* entry) const {
  for (const auto& set : m_sets) {
    if (const auto* found = set->FindDefaultConfiguration(entry, m_memberReference)) return found;
  }
  return nullptr;
}

// Refreshes the supports of this object and of its ranges. Conditions inside the configuration
// sets are not touched here.
void CParameterAllowedValues::EvaluateConditions() {
  if (m_support) m_support->Evaluate();
  for (auto& range : m_ranges) {
    if (CParameterConditionalSupport* support = range->GetConditionalSupport()) support->Evaluate();
  }
}

// The sequence of calls is the record layout and serves both directions, so a field moved or
// inserted here makes existing records unreadable. The owner is not part of the record.
void CParameterAllowedValues::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) Reset();
  const LoadNesting nesting(ar);
  SerializeString(ar, m_uniqueId);
  SerializeOptional(ar, m_member);
  SerializeString(ar, m_memberReference);
  SerializeOwnedList(ar, m_ranges);
  SerializeOwnedList(ar, m_values);
  SerializeOwnedList(ar, m_enumEntries);
  const auto strings = [&](std::vector<std::u16string>& list) {
    if (ar.IsStoring()) {
      WriteStringList(ar, list);
    } else {
      ReadStringList(ar, list);
    }
  };
  strings(m_enumEntryReferences);
  SerializeOwnedList(ar, m_sets);
  strings(m_setReferences);
  strings(m_userLevelReferences);
  SerializeOptional(ar, m_support);
  SerializeString(ar, m_supportReference);
}
