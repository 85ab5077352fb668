#include "dtm/vantra/parameters/ParameterUnit.h"

#include <cstdlib>
#include <utility>

#include "ModelUtil.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using namespace korvel::parameters;
using namespace korvel::parameters::detail;

namespace {
// The C library's reading of a number text: its leading number, 0 when it has none.
std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (const char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}
double LeadingDouble(const std::u16string& text) {
  const std::string narrow = Narrow(text);
  return std::strtod(narrow.c_str(), nullptr);
}
int LeadingInt(const std::u16string& text) {
  const std::string narrow = Narrow(text);
  const long value = std::strtol(narrow.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}
}  // namespace

// ---- unit configuration -------------------------------------------------------------------------

bool CConfigurationValue::IsPresent() const {
  CParameterEntry* entry = GetReference().GetEntry();
  if (entry == nullptr) return false;
  entry->SelectCurrentUnit();
  double actual = 0;
  if (!entry->ActualValue().GetDouble(actual)) return false;
  double expected = 0;
  if (GetValue() != nullptr && GetValue()->GetDouble(expected) && actual == expected) return true;
  return GetEnumEntry() != nullptr && GetEnumEntry()->GetValue().GetDouble(expected) && actual == expected;
}

CConfiguration::CConfiguration() = default;
CConfiguration::CConfiguration(const CConfiguration& other) { *this = other; }

CConfiguration& CConfiguration::operator=(const CConfiguration& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_valid = other.m_valid;
  m_labels = other.m_labels;
  m_values = DeepCopy(other.m_values);
  return *this;
}

CConfiguration::~CConfiguration() = default;

bool CConfiguration::SetFromDescription(const std::u16string& uniqueId, const CLabels& labels) {
  m_uniqueId = uniqueId;
  m_labels = labels;
  return true;
}

bool CConfiguration::AddValue(const CConfigurationValue& value) {
  m_values.push_back(std::make_unique<CConfigurationValue>(value));
  return true;
}

bool CConfiguration::Evaluate() {
  m_valid = 1;
  for (const auto& value : m_values) {
    if (!value->IsPresent()) {
      m_valid = 0;
      return false;
    }
  }
  return true;
}

bool CConfiguration::RefersToResolvedParameter() const {
  for (const auto& value : m_values) {
    if (value->GetReference().GetEntry() != nullptr) return true;
  }
  return false;
}

void CConfiguration::Serialize(CArchive& ar) {
  const LoadNesting nesting(ar);
  SerializeString(ar, m_uniqueId);
  if (ar.IsStoring()) {
    WriteInt32(ar, m_valid);
  } else {
    m_valid = ReadInt32(ar);
  }
  m_labels.Serialize(ar);
  SerializeOwnedList(ar, m_values);
}

// ---- unit ---------------------------------------------------------------------------------------

CParameterUnit::CParameterUnit() { Reset(); }
CParameterUnit::CParameterUnit(const CParameterUnit& other) { *this = other; }

CParameterUnit& CParameterUnit::operator=(const CParameterUnit& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_memberName = other.m_memberName;
  m_labels = other.m_labels;
  m_multiplier = other.m_multiplier;
  m_offset = other.m_offset;
  m_decimalPlaces = other.m_decimalPlaces;
  m_configuration = CopyOf(other.m_configuration);
  m_support = CopyOf(other.m_support);
  m_supportReference = other.m_supportReference;
  return *this;
}

CParameterUnit::~CParameterUnit() = default;
CParameterUnit* CParameterUnit::Clone() const { return new CParameterUnit(*this); }

void CParameterUnit::Reset() {
  m_uniqueId.clear();
  m_memberName.clear();
  m_supportReference.clear();
  m_labels.Clear();
  m_multiplier = 1.0;
  m_offset = 0.0;
  m_decimalPlaces = 0;
  m_configuration.reset();
  m_support.reset();
}

bool CParameterUnit::InitFromDescription(const CLabels& labels, const std::u16string& uniqueId,
                                         const std::u16string& memberName, const std::u16string& multiplierText,
                                         const std::u16string& decimalPlacesText, const std::u16string& offsetText,
                                         const CParameterConditionalSupport& support,
                                         const std::u16string& supportReference) {
  m_uniqueId = uniqueId;
  m_memberName = memberName;
  m_labels = labels;
  m_multiplier = LeadingDouble(multiplierText);
  m_offset = LeadingDouble(offsetText);
  m_decimalPlaces =
      decimalPlacesText.empty() ? DecimalPlacesOfTexts(offsetText, multiplierText) : LeadingInt(decimalPlacesText);
  m_support.reset();
  if (!support.GetUniqueID().empty()) m_support = std::make_unique<CParameterConditionalSupport>(support);
  m_supportReference = supportReference;
  return true;
}

bool CParameterUnit::SetConfiguration(const CConfiguration& configuration) {
  m_configuration.reset();
  if (configuration.GetUniqueId().empty()) return false;
  m_configuration = std::make_unique<CConfiguration>(configuration);
  return true;
}

bool CParameterUnit::SetConditionalSupport(const CParameterConditionalSupport& support) {
  m_support.reset();
  if (support.GetUniqueID().empty()) return false;
  m_support = std::make_unique<CParameterConditionalSupport>(support);
  return true;
}

bool CParameterUnit::IsConfiguredFor(const std::u16string& member, bool evaluate) {
  if (member != m_memberName) return false;
  if (!m_configuration) return true;
  if (evaluate) m_configuration->Evaluate();
  return m_configuration->IsValid();
}

bool CParameterUnit::IsSupportedFor(const std::u16string& member, bool evaluate) {
  if (member != m_memberName) return false;
  if (!m_support) return true;
  if (evaluate) m_support->Update();
  return m_support->IsSupported();
}

void CParameterUnit::SetScaling(double multiplier, double offset, int decimalPlaces) {
  m_multiplier = multiplier;
  m_offset = offset;
  m_decimalPlaces = decimalPlaces;
}

void CParameterUnit::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) Reset();
  const LoadNesting nesting(ar);
  SerializeString(ar, m_uniqueId);
  SerializeString(ar, m_memberName);
  m_labels.Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_multiplier << m_offset;
    WriteInt32(ar, m_decimalPlaces);
  } else {
    ar >> m_multiplier >> m_offset;
    m_decimalPlaces = ReadInt32(ar);
  }
  SerializeOptional(ar, m_configuration);
  SerializeOptional(ar, m_support);
  SerializeString(ar, m_supportReference);
}

// ---- physical quantity and unit set -------------------------------------------------------------

CParameterPhysicalQuantity::CParameterPhysicalQuantity() = default;
CParameterPhysicalQuantity::CParameterPhysicalQuantity(const CParameterPhysicalQuantity& other)
    : m_uniqueId(other.m_uniqueId), m_kind(other.m_kind), m_labels(other.m_labels), m_units(DeepCopy(other.m_units)) {}
CParameterPhysicalQuantity& CParameterPhysicalQuantity::operator=(const CParameterPhysicalQuantity& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_kind = other.m_kind;
  m_labels = other.m_labels;
  m_units = DeepCopy(other.m_units);
  return *this;
}
CParameterPhysicalQuantity::~CParameterPhysicalQuantity() = default;

bool CParameterPhysicalQuantity::SetFromDescription(const CLabels& labels, const std::u16string& uniqueId,
                                                    const std::u16string& kindText) {
  static const char16_t* const kKinds[] = {u"Current", u"Torque", u"Acceleration", u"Velocity", u"Position"};
  m_labels = labels;
  m_uniqueId = uniqueId;
  m_kind = 0;
  for (int i = 0; i < 5; ++i) {
    if (kindText == kKinds[i]) m_kind = i + 1;
  }
  return m_kind != 0;
}

bool CParameterPhysicalQuantity::AddUnit(const CParameterUnit& unit) {
  m_units.push_back(std::make_unique<CParameterUnit>(unit));
  return true;
}

bool CParameterPhysicalQuantity::AdoptUnit(std::unique_ptr<CParameterUnit> unit) {
  if (unit == nullptr) return false;
  m_units.push_back(std::move(unit));
  return true;
}

CParameterUnit* CParameterPhysicalQuantity::FindUnit(const std::u16string& name) const {
  if (name.empty()) return nullptr;
  for (const auto& unit : m_units) {
    if (unit->GetUniqueId() == name) return unit.get();
  }
  return nullptr;
}

CParameterUnits::CParameterUnits() = default;
CParameterUnits::CParameterUnits(const CParameterUnits& other)
    : m_uniqueId(other.m_uniqueId), m_kindOfAccess(other.m_kindOfAccess), m_quantities(DeepCopy(other.m_quantities)) {}
CParameterUnits& CParameterUnits::operator=(const CParameterUnits& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_kindOfAccess = other.m_kindOfAccess;
  m_quantities = DeepCopy(other.m_quantities);
  return *this;
}
CParameterUnits::~CParameterUnits() = default;

bool CParameterUnits::SetFromDescription(const std::u16string& uniqueId, const std::u16string& kindOfAccessText) {
  m_uniqueId = uniqueId;
  m_kindOfAccess = kindOfAccessText == u"Controller" ? 1 : kindOfAccessText == u"Axis" ? 2 : 0;
  return m_kindOfAccess != 0;
}

bool CParameterUnits::AddPhysicalQuantity(const CParameterPhysicalQuantity& quantity) {
  m_quantities.push_back(std::make_unique<CParameterPhysicalQuantity>(quantity));
  return true;
}

bool CParameterUnits::AdoptPhysicalQuantity(std::unique_ptr<CParameterPhysicalQuantity> quantity) {
  if (quantity == nullptr) return false;
  m_quantities.push_back(std::move(quantity));
  return true;
}

CParameterPhysicalQuantity* CParameterUnits::FindPhysicalQuantity(const std::u16string& uniqueId) const {
  if (uniqueId.empty()) return nullptr;
  for (const auto& quantity : m_quantities) {
    if (quantity->GetUniqueId() == uniqueId) return quantity.get();
  }
  return nullptr;
}

CParameterUnit* CParameterUnits::FindUnit(const std::u16string& name) const {
  for (const auto& quantity : m_quantities) {
    if (CParameterUnit* unit = quantity->FindUnit(name)) return unit;
  }
  return nullptr;
}
