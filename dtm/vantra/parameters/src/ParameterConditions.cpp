/*
 * Decides whether something is supported by comparing the current values of referenced entries
 * with operands. A condition holds if one of its operands matches, a support case holds if all its
 * conditions hold, and a conditional support holds if one of its cases does; the outcome is kept
 * in m_supported until the next Evaluate. The same operands can also be used the other way round,
 * to list the enumeration entries of the target type that they allow. The dependency base class
 * records which entries and members an object depends on and signs off from them when it is
 * destroyed. List and string serializers shared with the other classes are here as well.
 */
#include "dtm/vantra/parameters/ParameterConditions.h"

#include <cmath>
#include <functional>

#include "ModelUtil.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using namespace korvel::parameters;
using namespace korvel::parameters::detail;

namespace korvel::parameters {
// The false result does not tell a null entry from one already present. Identity is decided by
// IsSameObject and not by comparing pointers.
bool AddEntryOnce(std::vector<CParameterEntry*>& list, CParameterEntry* entry) {
  if (entry == nullptr) return false;
  for (const CParameterEntry* present : list) {
    if (present->IsSameObject(entry)) return false;
  }
  list.push_back(entry);
  return true;
}
}  // namespace korvel::parameters

namespace korvel::parameters::detail {
void SerializeInt32List(CArchive& ar, std::vector<std::int32_t>& list) {
  if (ar.IsStoring()) {
    WriteInt32(ar, static_cast<std::int32_t>(list.size()));
    for (const std::int32_t item : list) WriteInt32(ar, item);
    return;
  }
  list.clear();
  // The 4 is the stored size of one item, which lets the count be checked against the bytes left
  // before the loop starts.
  const std::int32_t count = ReadCount(ar, 4);
  for (std::int32_t i = 0; i < count; ++i) list.push_back(ReadInt32(ar));
}

void SerializeString(CArchive& ar, std::u16string& text) {
  if (ar.IsStoring()) {
    ar.WriteWideString(text);
  } else {
    text = ar.ReadWideString();
  }
}
}  // namespace korvel::parameters::detail

namespace {
// Adds the entry a reference names, and what its units depend on.
bool AddReferenced(const CParameterReference* reference, std::vector<CParameterEntry*>& list) {
  // A plain operand (one that holds no reference) depends on nothing.
  return reference == nullptr || reference->AddReferencedEntry(&list);
}
}  // namespace

// ---- dependencies -------------------------------------------------------------------------------

CParameterDependencies::~CParameterDependencies() { DetachAll(); }

// Tells each entry and member that this object no longer depends on them.
void CParameterDependencies::DetachAll() {
  // The lists are moved to locals and the members emptied before anyone is notified. A call back
  // into ForgetEntry or ForgetMember during the loops then cannot erase from the list being
  // walked.
  const std::vector<CParameterEntry*> entries = std::move(m_entries);
  const std::vector<CParameterStructVariable*> members = std::move(m_members);
  m_entries.clear();
  m_members.clear();
  for (CParameterEntry* entry : entries) entry->RemoveDependent(this);
  for (CParameterStructVariable* member : members) member->RemoveDependent(this);
}

// Records this side of the link only; the entry is not told about it here. Adding the same entry
// again changes nothing and still succeeds, so DetachAll signs off from each entry once.
bool CParameterDependencies::AddDependencyOnEntry(CParameterEntry* entry) {
  if (entry == nullptr) return false;
  if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end()) m_entries.push_back(entry);
  return true;
}

bool CParameterDependencies::AddDependencyOnMember(CParameterStructVariable* member) {
  if (member == nullptr) return false;
  if (std::find(m_members.begin(), m_members.end(), member) == m_members.end()) m_members.push_back(member);
  return true;
}

// Drops the link without calling the entry back, in contrast to DetachAll.
void CParameterDependencies::ForgetEntry(CParameterEntry* entry) { std::erase(m_entries, entry); }
void CParameterDependencies::ForgetMember(CParameterStructVariable* member) { std::erase(m_members, member); }

// ---- condition ----------------------------------------------------------------------------------

CParameterCondition::CParameterCondition() = default;
CParameterCondition::CParameterCondition(const CParameterCondition& other) { *this = other; }

// Each operand list is copied together with its operator list, because operands and operators
// belong together by index.
CParameterCondition& CParameterCondition::operator=(const CParameterCondition& other) {
  if (this == &other) return *this;
  m_reference = other.m_reference;
  m_values = DeepCopy(other.m_values);
  m_valueOperators = other.m_valueOperators;
  m_enumEntries = DeepCopy(other.m_enumEntries);
  m_enumOperators = other.m_enumOperators;
  m_enumEntryReferences = other.m_enumEntryReferences;
  m_enumReferenceOperators = other.m_enumReferenceOperators;
  return *this;
}

CParameterCondition::~CParameterCondition() = default;

// The position in the table plus one is the operator code: "greaterEqual" has index 2 and gives 3.
// The order of the texts must therefore follow the kOperator constants. Matching is exact, and an
// unknown text gives kOperatorNone.
int CParameterCondition::ParseOperator(const std::u16string& text) {
  static const std::u16string kTexts[] = {u"equal", u"greater", u"greaterEqual", u"less", u"lessEqual", u"unequal"};
  for (int i = 0; i < 6; ++i) {
    if (text == kTexts[i]) return i + 1;
  }
  return kOperatorNone;
}

// Compares without a tolerance, so a scaled value that is off in the last bit is not equal. An
// unknown operator code, which a loaded record could contain, matches nothing.
bool CParameterCondition::CompareValues(int op, double actual, double operand) {
  switch (op) {
    case kOperatorEqual: return actual == operand;
    case kOperatorGreater: return actual > operand;
    case kOperatorGreaterEqual: return actual >= operand;
    case kOperatorLess: return actual < operand;
    case kOperatorLessEqual: return actual <= operand;
    case kOperatorUnequal: return actual != operand;
    default: return false;
  }
}

void CParameterCondition::Reset() {
  m_reference.Reset();
  m_values.clear();
  m_valueOperators.clear();
  m_enumEntries.clear();
  m_enumOperators.clear();
  m_enumEntryReferences.clear();
  m_enumReferenceOperators.clear();
}

bool CParameterCondition::SetReference(const CParameterReference& reference) {
  m_reference = reference;
  return true;
}

bool CParameterCondition::AddValueOperand(const std::u16string& operatorText, const CParameterValue& value) {
  const int op = ParseOperator(operatorText);
  // An unknown operator is refused before either list grows. Pushing only one of the two would
  // shift the pairing of all later operands.
  if (op == kOperatorNone) return false;
  m_values.push_back(std::make_unique<CParameterValue>(value));
  m_valueOperators.push_back(op);
  return true;
}

bool CParameterCondition::AddEnumEntryReference(const std::u16string& operatorText, const std::u16string& reference) {
  const int op = ParseOperator(operatorText);
  if (op == kOperatorNone) return false;
  m_enumEntryReferences.push_back(reference);
  m_enumReferenceOperators.push_back(op);
  return true;
}

bool CParameterCondition::AddEnumEntryOperand(int op, const CParameterEnumEntry& entry) {
  if (op == kOperatorNone) return false;
  m_enumEntries.push_back(std::make_unique<CParameterEnumEntry>(entry));
  m_enumOperators.push_back(op);
  return true;
}

namespace {
// The type of the entry (or of its member) that a condition's reference names.
const CParameterDataType* TargetType(const CParameterReference& reference) {
  const CParameterEntry* entry = reference.GetEntry();
  if (entry == nullptr) return nullptr;
  if (!reference.HasMember()) return entry->GetDataType();
  const CParameterStructVariable* member = entry->FindStructMember(reference.GetMemberId());
  return member != nullptr ? member->GetDataType() : nullptr;
}

// A description links an operand before the dictionary resolves the entry it is compared with, so a
// plain number may hold no type of its own: it is then read in the type of that entry (of its member).
bool ReadOperand(const CParameterReference& reference, const CParameterValue& value, double& out) {
  // The value's own reading comes first. The target's type is a fallback for a plain number
  // without a type; a value that has a type or refers to an entry and still cannot be read is a
  // real failure.
  if (value.GetDouble(out)) return true;
  const CParameterDataType* type = TargetType(reference);
  if (value.GetDataType() != nullptr || value.IsReferring() || type == nullptr) return false;
  // The type is set on a temporary copy, so the stored operand stays untyped and is read in the
  // right type even if the reference resolves to another entry later.
  CParameterValue typed(value);
  return typed.SetDataType(type) && typed.GetDouble(out);
}
}  // namespace

// True as soon as one operand matches. Operands "greater 2" and "less 5" in one condition
// therefore also hold for 7; to express the interval, they must be two conditions of the same
// support case, where both are required.
bool CParameterCondition::Evaluate() const {
  CParameterEntry* entry = m_reference.GetEntry();
  // Units are selected on the entry and on each referring operand before anything is read, so both
  // sides of the comparison are taken in their current units. This makes Evaluate change state
  // outside the condition although it is const.
  if (entry != nullptr) entry->SelectCurrentUnit();
  for (const auto& value : m_values) {
    if (value->IsReferring()) value->SelectReferencedUnit();
  }
  double actual = 0;
  // If the actual value cannot be read the condition does not hold, whatever the operator:
  // "unequal 5" is false too.
  if (!m_reference.GetValueDouble(1.0, 0.0, actual)) return false;
  // Operands and operators are loaded as separate lists whose counts may differ, so only complete
  // pairs are compared.
  const std::size_t valuePairs = std::min(m_values.size(), m_valueOperators.size());
  for (std::size_t i = 0; i < valuePairs; ++i) {
    double operand = 0;
    // An operand that cannot be read is skipped, and a later one can still make the condition
    // true.
    if (ReadOperand(m_reference, *m_values[i], operand) && CompareValues(m_valueOperators[i], actual, operand))
      return true;
  }
  const std::size_t entryPairs = std::min(m_enumEntries.size(), m_enumOperators.size());
  for (std::size_t i = 0; i < entryPairs; ++i) {
    double operand = 0;
    if (m_enumEntries[i]->GetValue().GetDouble(operand) && CompareValues(m_enumOperators[i], actual, operand))
      return true;
  }
  return false;
}

// The cast is valid only because the type code was checked first. A target that is unresolved or
// not an enumeration gives null.
const CParameterEnumDataType* CParameterCondition::TargetEnumType() const {
  const CParameterDataType* type = TargetType(m_reference);
  if (type == nullptr || type->GetTypeCode() != kTypeEnum) return nullptr;
  return static_cast<const CParameterEnumDataType*>(type);
}

// Calls each (entry) for every enumeration entry of the target type that an operand allows, operand by
// operand; each (nullptr) marks the end of one operand's entries.
template <class Each>
bool CParameterCondition::ForEachDefinedEntry(Each&& each) const {
  const CParameterEnumDataType* type = TargetEnumType();
  // A target that is not an enumeration has no entries to list, which is a success with an empty
  // result, not an error.
  if (type == nullptr) return true;
  bool ok = true;
  const auto walk = [&](int op, double operand) {
    for (const auto& entry : type->GetEntries()) {
      double v = 0;
      if (!entry->GetValue().GetDouble(v)) {
        ok = false;
        continue;
      }
      // The entry's value stands on the left: with entries 1 to 4 and the operand "greater 2",
      // entries 3 and 4 are reported. The callback runs before "&& ok", so one failure does not
      // end the walk.
      if (CompareValues(op, v, operand)) ok = each(entry.get()) && ok;
    }
    each(nullptr);
  };
  const std::size_t valuePairs = std::min(m_values.size(), m_valueOperators.size());
  for (std::size_t i = 0; i < valuePairs; ++i) {
    double operand = 0;
    if (!ReadOperand(m_reference, *m_values[i], operand)) {
      ok = false;
      // Skipping the operand also skips its end mark. That is harmless for CollectDefined, because
      // no entry of this operand was reported.
      continue;
    }
    walk(m_valueOperators[i], operand);
  }
  const std::size_t entryPairs = std::min(m_enumEntries.size(), m_enumOperators.size());
  for (std::size_t i = 0; i < entryPairs; ++i) {
    double operand = 0;
    if (!m_enumEntries[i]->GetValue().GetDouble(operand)) {
      ok = false;
      continue;
    }
    walk(m_enumOperators[i], operand);
  }
  return ok;
}

namespace {
// Collects the entries of one operand in perOperand and merges them into the list at the end mark.
// For entries 1 to 4, "greater 2" gives 3 and 4, and a following "equal 3" adds nothing, so the
// list is 3, 4. The result is the union over the operands, matching the "one is enough" rule of
// Evaluate.
template <class T, class Read>
bool CollectDefined(std::vector<T>& list, Read&& read,
                    const std::function<bool(const std::function<bool(const CParameterEnumEntry*)>&)>& walk) {
  list.clear();
  std::vector<T> perOperand;
  return walk([&](const CParameterEnumEntry* entry) {
    if (entry == nullptr) {
      UniteInto(list, perOperand);
      perOperand.clear();
      return true;
    }
    T item{};
    // The entry is left out and the false result reaches the caller through the walk, which
    // carries on with the next entry.
    if (!read(*entry, item)) return false;
    AppendUnique(perOperand, item);
    return true;
  });
}
}  // namespace

// Lists the texts of the entries that the condition allows. The three number variants below differ
// only in how an entry is converted.
bool CParameterCondition::GetDefinedTexts(int format, std::vector<std::u16string>& list, int decimals, double factor,
                                          double offset) const {
  return CollectDefined<std::u16string>(
      list,
      [&](const CParameterEnumEntry& e, std::u16string& out) {
        return ReadEntryText(e, format, decimals, factor, offset, out);
      },
      [&](const auto& each) { return ForEachDefinedEntry(each); });
}

bool CParameterCondition::GetDefinedNumbers(std::vector<double>& list, double factor, double offset) const {
  return CollectDefined<double>(
      list, [&](const CParameterEnumEntry& e, double& out) { return ReadItem(e.GetValue(), factor, offset, out); },
      [&](const auto& each) { return ForEachDefinedEntry(each); });
}

bool CParameterCondition::GetDefinedNumbersInt64(std::vector<std::int64_t>& list, double factor, double offset) const {
  return CollectDefined<std::int64_t>(
      list,
      [&](const CParameterEnumEntry& e, std::int64_t& out) { return ReadItem(e.GetValue(), factor, offset, out); },
      [&](const auto& each) { return ForEachDefinedEntry(each); });
}

bool CParameterCondition::GetDefinedNumbersUInt64(std::vector<std::uint64_t>& list, double factor,
                                                  double offset) const {
  return CollectDefined<std::uint64_t>(
      list,
      [&](const CParameterEnumEntry& e, std::uint64_t& out) { return ReadItem(e.GetValue(), factor, offset, out); },
      [&](const auto& each) { return ForEachDefinedEntry(each); });
}

// Appends without clearing, so a support can gather the entries of all its conditions in one list.
// The compared entry comes first, then those the value operands refer to.
bool CParameterCondition::CollectDependencies(std::vector<CParameterEntry*>& list) const {
  bool ok = m_reference.AddReferencedEntry(&list);
  for (const auto& value : m_values) ok = AddReferenced(value->GetReference(), list) && ok;
  return ok;
}

// The order of the calls is the record layout, with each operator list directly after its
// operands. Resetting first keeps old operands from surviving a load.
void CParameterCondition::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) Reset();
  const LoadNesting nesting(ar);
  m_reference.Serialize(ar);
  SerializeOwnedList(ar, m_values);
  SerializeInt32List(ar, m_valueOperators);
  SerializeOwnedList(ar, m_enumEntries);
  SerializeInt32List(ar, m_enumOperators);
  if (ar.IsStoring()) {
    WriteStringList(ar, m_enumEntryReferences);
  } else {
    ReadStringList(ar, m_enumEntryReferences);
  }
  SerializeInt32List(ar, m_enumReferenceOperators);
}

// ---- support case -------------------------------------------------------------------------------

CParameterConditionalSupportCase::CParameterConditionalSupportCase() = default;
CParameterConditionalSupportCase::CParameterConditionalSupportCase(const CParameterConditionalSupportCase& other)
    : m_conditions(DeepCopy(other.m_conditions)) {}
CParameterConditionalSupportCase& CParameterConditionalSupportCase::operator=(
    const CParameterConditionalSupportCase& other) {
  if (this != &other) m_conditions = DeepCopy(other.m_conditions);
  return *this;
}
CParameterConditionalSupportCase::~CParameterConditionalSupportCase() = default;

bool CParameterConditionalSupportCase::AddCondition(const CParameterCondition& condition) {
  m_conditions.push_back(std::make_unique<CParameterCondition>(condition));
  return true;
}

// Stops at the first condition that fails, so the later ones are not evaluated and select no
// units. A case without conditions holds.
bool CParameterConditionalSupportCase::Holds() const {
  for (const auto& condition : m_conditions) {
    if (!condition->Evaluate()) return false;
  }
  return true;
}

void CParameterConditionalSupportCase::Serialize(CArchive& ar) {
  // No reset is needed before loading, since SerializeOwnedList clears the only list of the case
  // itself.
  const LoadNesting nesting(ar);
  SerializeOwnedList(ar, m_conditions);
}

// ---- conditional support ------------------------------------------------------------------------

CParameterConditionalSupport::CParameterConditionalSupport() = default;
// Default-constructs the base so that the copy has no dependency links of its own yet; the
// assignment copies the contents only.
CParameterConditionalSupport::CParameterConditionalSupport(const CParameterConditionalSupport& other)
    : CParameterDependencies() {
  *this = other;
}

CParameterConditionalSupport& CParameterConditionalSupport::operator=(const CParameterConditionalSupport& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  // The last outcome is copied along, so a copy answers like its original without being evaluated
  // first.
  m_supported = other.m_supported;
  m_cases = DeepCopy(other.m_cases);
  m_commError.reset(other.m_commError ? other.m_commError->Clone() : nullptr);
  m_commErrorReference = other.m_commErrorReference;
  return *this;
}

CParameterConditionalSupport::~CParameterConditionalSupport() = default;

// Runs when something this support depends on has changed. The return value reports that the
// update was done, not whether the support holds; that is in m_supported.
bool CParameterConditionalSupport::Update() {
  Evaluate();
  return true;
}

void CParameterConditionalSupport::Reset() {
  m_uniqueId.clear();
  m_supported = 0;
  m_cases.clear();
  m_commError.reset();
  m_commErrorReference.clear();
}

bool CParameterConditionalSupport::SetTexts(const std::u16string& uniqueId, const std::u16string& commErrorReference) {
  m_uniqueId = uniqueId;
  m_commErrorReference = commErrorReference;
  return true;
}

bool CParameterConditionalSupport::AddCase(const CParameterConditionalSupportCase& supportCase) {
  m_cases.push_back(std::make_unique<CParameterConditionalSupportCase>(supportCase));
  return true;
}

bool CParameterConditionalSupport::SetCommunicationError(const CParameterCommError& error) {
  // Clone creates the copy before reset releases the old error, and the pointer then owns it.
  m_commError.reset(error.Clone());
  return true;
}

bool CParameterConditionalSupport::Evaluate() {
  // Set to 0 first so that an earlier positive outcome does not remain when no case holds. A
  // support without cases is therefore not supported, while one with a single empty case is.
  m_supported = 0;
  for (const auto& supportCase : m_cases) {
    if (supportCase->Holds()) {
      m_supported = 1;
      return true;
    }
  }
  return false;
}

// Covers all cases, including those that Evaluate skipped after the first match, because a change
// there can alter the outcome later.
bool CParameterConditionalSupport::CollectDependencies(std::vector<CParameterEntry*>& list) const {
  bool ok = true;
  for (const auto& supportCase : m_cases)
    for (const auto& condition : supportCase->GetConditions()) ok = condition->CollectDependencies(list) && ok;
  return ok;
}

void CParameterConditionalSupport::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) Reset();
  const LoadNesting nesting(ar);
  SerializeString(ar, m_uniqueId);
  if (ar.IsStoring()) {
    // The stored outcome is the one of the last evaluation. After loading it counts as it was
    // saved until Evaluate runs again.
    WriteInt32(ar, m_supported);
  } else {
    m_supported = ReadInt32(ar);
  }
  SerializeOwnedList(ar, m_cases);
  SerializeOptional(ar, m_commError);
  SerializeString(ar, m_commErrorReference);
}
