#include "dtm/vantra/parameters/ParameterConfigurations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ModelUtil.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using namespace korvel::parameters;
using namespace korvel::parameters::detail;

// ---- range --------------------------------------------------------------------------------------

CParameterRange::CParameterRange() = default;
CParameterRange::CParameterRange(const CParameterRange& other) { *this = other; }

CParameterRange& CParameterRange::operator=(const CParameterRange& other) {
  if (this == &other) return *this;
  m_minimum = other.m_minimum;
  m_maximum = other.m_maximum;
  m_support = CopyOf(other.m_support);
  m_supportReference = other.m_supportReference;
  return *this;
}

CParameterRange::~CParameterRange() = default;

void CParameterRange::Reset() {
  m_minimum.Clear();
  m_maximum.Clear();
  m_support.reset();
  m_supportReference.clear();
}

bool CParameterRange::SetRange(const CParameterValue& minimum, const CParameterValue& maximum,
                               const CParameterConditionalSupport* support, const std::u16string& supportReference) {
  m_minimum = minimum;
  m_maximum = maximum;
  SetConditionalSupport(support);
  m_supportReference = supportReference;
  return true;
}

bool CParameterRange::SetRange(CParameterValue&& minimum, CParameterValue&& maximum,
                               const CParameterConditionalSupport* support, const std::u16string& supportReference) {
  m_minimum = std::move(minimum);
  m_maximum = std::move(maximum);
  SetConditionalSupport(support);
  m_supportReference = supportReference;
  return true;
}

bool CParameterRange::SetConditionalSupport(const CParameterConditionalSupport* support) {
  if (support == nullptr || support->GetUniqueID().empty()) {
    m_support.reset();
    return false;
  }
  m_support = std::make_unique<CParameterConditionalSupport>(*support);
  return true;
}

bool CParameterRange::SetValueTypes(const CParameterDataType* type) {
  const bool a = m_minimum.SetDataType(type);
  const bool b = m_maximum.SetDataType(type);
  return a && b;
}

bool CParameterRange::SetValueTypes(const CDataTypeHandle& type) {
  const bool a = m_minimum.SetDataType(type);
  const bool b = m_maximum.SetDataType(type);
  return a && b;
}

bool CParameterRange::GetBounds(double factor, double offset, double& minimum, double& maximum) const {
  // The grid of shown numbers is offset + factor x k; a factor of 0 (a unit multiplier from a text that
  // is no number) or one that is not finite has no grid and gives no bounds.
  if (factor == 0.0 || !std::isfinite(factor) || !std::isfinite(offset)) return false;
  double low = 0;
  double high = 0;
  if (!m_minimum.GetScaledDouble(factor, offset, low) || !m_maximum.GetScaledDouble(factor, offset, high)) return false;
  const double step = std::fabs(factor);
  // A bound on the grid stays as it is; the division may miss the whole number by a rounding error.
  const auto snap = [&](double bound, bool up) {
    const double steps = (bound - offset) / step;
    const double nearest = std::round(steps);
    if (std::fabs(steps - nearest) <= 1e-9 * std::max(1.0, std::fabs(steps))) return bound;
    return offset + step * (up ? std::ceil(steps) : std::floor(steps));
  };
  const double snappedLow = snap(low, true);
  const double snappedHigh = snap(high, false);
  if (!std::isfinite(snappedLow) || !std::isfinite(snappedHigh)) return false;
  minimum = snappedLow;
  maximum = snappedHigh;
  return true;
}

namespace {
template <class T>
bool ToInteger(double x, T& out) {
  const double rounded = std::round(x);
  if (!std::isfinite(rounded)) return false;
  if (rounded < static_cast<double>(std::numeric_limits<T>::min())) return false;
  if (rounded >= std::ldexp(1.0, std::numeric_limits<T>::digits)) return false;
  out = static_cast<T>(rounded);
  return true;
}
}  // namespace

bool CParameterRange::GetBoundsInt64(double factor, double offset, std::int64_t& minimum, std::int64_t& maximum) const {
  double low = 0;
  double high = 0;
  std::int64_t a = 0;
  std::int64_t b = 0;
  if (!GetBounds(factor, offset, low, high) || !ToInteger(low, a) || !ToInteger(high, b)) return false;
  minimum = a;
  maximum = b;
  return true;
}

bool CParameterRange::GetBoundsUInt64(double factor, double offset, std::uint64_t& minimum,
                                      std::uint64_t& maximum) const {
  double low = 0;
  double high = 0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (!GetBounds(factor, offset, low, high) || !ToInteger(low, a) || !ToInteger(high, b)) return false;
  minimum = a;
  maximum = b;
  return true;
}

void CParameterRange::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) Reset();
  const LoadNesting nesting(ar);
  m_minimum.Serialize(ar);
  m_maximum.Serialize(ar);
  SerializeOptional(ar, m_support);
  SerializeString(ar, m_supportReference);
}

// ---- default condition --------------------------------------------------------------------------

CParameterDefaultCondition::CParameterDefaultCondition() = default;
CParameterDefaultCondition::CParameterDefaultCondition(const CParameterDefaultCondition& other) { *this = other; }

CParameterDefaultCondition& CParameterDefaultCondition::operator=(const CParameterDefaultCondition& other) {
  if (this == &other) return *this;
  m_reference = other.m_reference;
  m_value = CopyOf(other.m_value);
  m_enumEntry = CopyOf(other.m_enumEntry);
  m_enumEntryReference = other.m_enumEntryReference;
  return *this;
}

CParameterDefaultCondition::~CParameterDefaultCondition() = default;

void CParameterDefaultCondition::Reset() {
  m_reference.Reset();
  m_value.reset();
  m_enumEntry.reset();
  m_enumEntryReference.clear();
}

bool CParameterDefaultCondition::SetReference(const CParameterReference& reference) {
  m_reference = reference;
  return true;
}

bool CParameterDefaultCondition::SetValue(const CParameterValue& value) {
  m_value = std::make_unique<CParameterValue>(value);
  return true;
}

bool CParameterDefaultCondition::SetEnumEntryReference(const std::u16string& text) {
  m_enumEntryReference = text;
  return true;
}

bool CParameterDefaultCondition::SetEnumEntry(const CParameterEnumEntry& entry) {
  m_enumEntry = std::make_unique<CParameterEnumEntry>(entry);
  return true;
}

bool CParameterDefaultCondition::GetDefaultValue(double& out) const {
  CParameterEntry* entry = m_reference.GetEntry();
  if (entry == nullptr) return false;
  if (m_value) {
    double m = 1.0;
    double o = 0.0;
    std::u16string unitText;
    entry->GetCurrentUnitScaling(m, o, unitText);
    return m_value->GetScaledDouble(m, o, out);
  }
  if (m_enumEntry) return m_enumEntry->GetValue().GetDouble(out);
  return false;
}

bool CParameterDefaultCondition::CollectDependencies(std::vector<CParameterEntry*>& list) const {
  bool ok = m_reference.AddReferencedEntry(&list);
  if (m_value && m_value->GetReference() != nullptr) ok = m_value->GetReference()->AddReferencedEntry(&list) && ok;
  return ok;
}

void CParameterDefaultCondition::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) Reset();
  const LoadNesting nesting(ar);
  m_reference.Serialize(ar);
  SerializeOptional(ar, m_value);
  SerializeString(ar, m_enumEntryReference);
  SerializeOptional(ar, m_enumEntry);
}

// ---- default configuration ----------------------------------------------------------------------

CParameterDefaultConfiguration::CParameterDefaultConfiguration() = default;
CParameterDefaultConfiguration::CParameterDefaultConfiguration(const CParameterDefaultConfiguration& other)
    : m_uniqueId(other.m_uniqueId), m_conditions(DeepCopy(other.m_conditions)) {}
CParameterDefaultConfiguration& CParameterDefaultConfiguration::operator=(const CParameterDefaultConfiguration& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_conditions = DeepCopy(other.m_conditions);
  return *this;
}
CParameterDefaultConfiguration::~CParameterDefaultConfiguration() = default;

bool CParameterDefaultConfiguration::SetName(const std::u16string& uniqueId) {
  m_uniqueId = uniqueId;
  return true;
}

bool CParameterDefaultConfiguration::AddDefaultCondition(const CParameterDefaultCondition& condition) {
  m_conditions.push_back(std::make_unique<CParameterDefaultCondition>(condition));
  return true;
}

bool CParameterDefaultConfiguration::CollectDependencies(std::vector<CParameterEntry*>& list) const {
  bool ok = true;
  for (const auto& condition : m_conditions) ok = condition->CollectDependencies(list) && ok;
  return ok;
}

void CParameterDefaultConfiguration::Serialize(CArchive& ar) {
  const LoadNesting nesting(ar);
  SerializeString(ar, m_uniqueId);
  SerializeOwnedList(ar, m_conditions);
}

// ---- configuration ------------------------------------------------------------------------------

CParameterConfiguration::CParameterConfiguration() = default;
CParameterConfiguration::CParameterConfiguration(const CParameterConfiguration& other) { *this = other; }

CParameterConfiguration& CParameterConfiguration::operator=(const CParameterConfiguration& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_conditions = DeepCopy(other.m_conditions);
  m_nested = DeepCopy(other.m_nested);
  m_default = CopyOf(other.m_default);
  return *this;
}

CParameterConfiguration::~CParameterConfiguration() = default;

void CParameterConfiguration::Reset() {
  m_uniqueId.clear();
  m_conditions.clear();
  m_nested.clear();
  m_default.reset();
}

bool CParameterConfiguration::SetName(const std::u16string& uniqueId) {
  m_uniqueId = uniqueId;
  return true;
}

bool CParameterConfiguration::AddCondition(const CParameterCondition& condition) {
  m_conditions.push_back(std::make_unique<CParameterCondition>(condition));
  return true;
}

bool CParameterConfiguration::AddNestedConfiguration(const CParameterConfiguration& configuration) {
  m_nested.push_back(std::make_unique<CParameterConfiguration>(configuration));
  return true;
}

bool CParameterConfiguration::SetDefaultConfiguration(const CParameterDefaultConfiguration& configuration) {
  m_default = std::make_unique<CParameterDefaultConfiguration>(configuration);
  return true;
}

bool CParameterConfiguration::AllConditionsHold() const {
  for (const auto& condition : m_conditions) {
    if (!condition->Evaluate()) return false;
  }
  return true;
}

namespace {
// A condition whose reference is resolved to the configured parameter (and member).
bool IsTarget(const CParameterCondition& condition, const CParameterEntry* entry, const std::u16string& member) {
  const CParameterEntry* referenced = condition.GetReference().GetEntry();
  if (referenced == nullptr || entry == nullptr) return false;
  return referenced->IsSameObject(entry) && condition.GetReference().GetMemberId() == member;
}
// Nested configurations are bounded by the records they were read from; a built one is bounded here.
constexpr int kMaxConfigurationDepth = kMaxRecordNesting;
}  // namespace

bool CParameterConfiguration::HasTargetCondition(const CParameterEntry* entry, const std::u16string& member) const {
  for (const auto& condition : m_conditions) {
    if (IsTarget(*condition, entry, member)) return true;
  }
  return false;
}

template <class T, class Defined>
bool CParameterConfiguration::Walk(const CParameterEntry* entry, const std::u16string& member, std::vector<T>& list,
                                   int depth, Defined&& defined) const {
  list.clear();
  if (depth > kMaxConfigurationDepth) return false;
  bool ok = true;
  bool targetMet = false;
  for (const auto& condition : m_conditions) {
    if (condition->GetReference().GetEntry() == nullptr) continue;
    if (IsTarget(*condition, entry, member)) {
      std::vector<T> values;
      ok = defined(*condition, values) && ok;
      if (!targetMet) {
        list = std::move(values);
      } else {
        IntersectWith(list, values);
      }
      targetMet = true;
      continue;
    }
    if (targetMet) return ok;  // a selector after the targets ends the walk
    if (!condition->Evaluate()) {
      list.clear();
      return ok;
    }
  }
  std::vector<T> nestedUnion;
  for (const auto& nested : m_nested) {
    std::vector<T> values;
    if (nested->Walk(entry, member, values, depth + 1, defined)) {
      UniteInto(nestedUnion, values);
    } else {
      ok = false;
    }
  }
  if (!targetMet) {
    list = std::move(nestedUnion);
  } else if (!nestedUnion.empty()) {
    IntersectWith(list, nestedUnion);
  }
  return ok;
}

bool CParameterConfiguration::GetTexts(const CParameterEntry* entry, const std::u16string& member, int format,
                                       int decimals, double factor, double offset,
                                       std::vector<std::u16string>& list) const {
  return Walk(entry, member, list, 0, [&](const CParameterCondition& c, std::vector<std::u16string>& values) {
    return c.GetDefinedTexts(format, values, decimals, factor, offset);
  });
}

bool CParameterConfiguration::GetNumbers(const CParameterEntry* entry, const std::u16string& member, double factor,
                                         double offset, std::vector<double>& list) const {
  return Walk(entry, member, list, 0, [&](const CParameterCondition& c, std::vector<double>& values) {
    return c.GetDefinedNumbers(values, factor, offset);
  });
}

bool CParameterConfiguration::GetNumbersInt64(const CParameterEntry* entry, const std::u16string& member, double factor,
                                              double offset, std::vector<std::int64_t>& list) const {
  return Walk(entry, member, list, 0, [&](const CParameterCondition& c, std::vector<std::int64_t>& values) {
    return c.GetDefinedNumbersInt64(values, factor, offset);
  });
}

bool CParameterConfiguration::GetNumbersUInt64(const CParameterEntry* entry, const std::u16string& member,
                                               double factor, double offset, std::vector<std::uint64_t>& list) const {
  return Walk(entry, member, list, 0, [&](const CParameterCondition& c, std::vector<std::uint64_t>& values) {
    return c.GetDefinedNumbersUInt64(values, factor, offset);
  });
}

const CParameterDefaultConfiguration* CParameterConfiguration::FindDefaultConfiguration(
    const CParameterEntry* entry, const std::u16string& member) const {
  if (!AllConditionsHold()) return nullptr;
  for (const auto& nested : m_nested) {
    if (nested->HasTargetCondition(entry, member)) {
      if (m_default) return m_default.get();
      break;
    }
  }
  for (const auto& nested : m_nested) {
    if (const CParameterDefaultConfiguration* found = nested->FindDefaultConfiguration(entry, member)) return found;
  }
  return nullptr;
}

bool CParameterConfiguration::CollectDependencies(std::vector<CParameterEntry*>& list) const {
  bool ok = true;
  for (const auto& condition : m_conditions) ok = condition->CollectDependencies(list) && ok;
  for (const auto& nested : m_nested) ok = nested->CollectDependencies(list) && ok;
  if (m_default) ok = m_default->CollectDependencies(list) && ok;
  return ok;
}

void CParameterConfiguration::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) Reset();
  const LoadNesting nesting(ar);
  SerializeString(ar, m_uniqueId);
  SerializeOwnedList(ar, m_conditions);
  SerializeOwnedList(ar, m_nested);
  SerializeOptional(ar, m_default);
}

// ---- configuration set --------------------------------------------------------------------------

CParameterConfigurationSet::CParameterConfigurationSet() = default;
CParameterConfigurationSet::CParameterConfigurationSet(const CParameterConfigurationSet& other)
    : m_uniqueId(other.m_uniqueId), m_configurations(DeepCopy(other.m_configurations)) {}
CParameterConfigurationSet& CParameterConfigurationSet::operator=(const CParameterConfigurationSet& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_configurations = DeepCopy(other.m_configurations);
  return *this;
}
CParameterConfigurationSet::~CParameterConfigurationSet() = default;

bool CParameterConfigurationSet::SetName(const std::u16string& uniqueId) {
  m_uniqueId = uniqueId;
  return true;
}

bool CParameterConfigurationSet::AddConfiguration(const CParameterConfiguration& configuration) {
  m_configurations.push_back(std::make_unique<CParameterConfiguration>(configuration));
  return true;
}

namespace {
template <class T, class Get>
bool UniteConfigurations(const std::vector<std::unique_ptr<CParameterConfiguration>>& configurations,
                         std::vector<T>& list, Get&& get) {
  list.clear();
  bool ok = true;
  for (const auto& configuration : configurations) {
    std::vector<T> values;
    ok = get(*configuration, values) && ok;
    UniteInto(list, values);
  }
  return ok;
}
}  // namespace

bool CParameterConfigurationSet::GetTexts(const CParameterEntry* entry, const std::u16string& member, int format,
                                          int decimals, double factor, double offset,
                                          std::vector<std::u16string>& list) const {
  return UniteConfigurations(m_configurations, list, [&](const CParameterConfiguration& c, auto& values) {
    return c.GetTexts(entry, member, format, decimals, factor, offset, values);
  });
}

bool CParameterConfigurationSet::GetNumbers(const CParameterEntry* entry, const std::u16string& member, double factor,
                                            double offset, std::vector<double>& list) const {
  return UniteConfigurations(m_configurations, list, [&](const CParameterConfiguration& c, auto& values) {
    return c.GetNumbers(entry, member, factor, offset, values);
  });
}

bool CParameterConfigurationSet::GetNumbersInt64(const CParameterEntry* entry, const std::u16string& member,
                                                 double factor, double offset, std::vector<std::int64_t>& list) const {
  return UniteConfigurations(m_configurations, list, [&](const CParameterConfiguration& c, auto& values) {
    return c.GetNumbersInt64(entry, member, factor, offset, values);
  });
}

bool CParameterConfigurationSet::GetNumbersUInt64(const CParameterEntry* entry, const std::u16string& member,
                                                  double factor, double offset,
                                                  std::vector<std::uint64_t>& list) const {
  return UniteConfigurations(m_configurations, list, [&](const CParameterConfiguration& c, auto& values) {
    return c.GetNumbersUInt64(entry, member, factor, offset, values);
  });
}

const CParameterDefaultConfiguration* CParameterConfigurationSet::FindDefaultConfiguration(
    const CParameterEntry* entry, const std::u16string& member) const {
  for (const auto& configuration : m_configurations) {
    if (const auto* found = configuration->FindDefaultConfiguration(entry, member)) return found;
  }
  return nullptr;
}

bool CParameterConfigurationSet::CollectDependencies(std::vector<CParameterEntry*>& list) const {
  bool ok = true;
  for (const auto& configuration : m_configurations) ok = configuration->CollectDependencies(list) && ok;
  return ok;
}

void CParameterConfigurationSet::Serialize(CArchive& ar) {
  const LoadNesting nesting(ar);
  SerializeString(ar, m_uniqueId);
  SerializeOwnedList(ar, m_configurations);
}
