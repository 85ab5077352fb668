#include "dtm/vantra/parameters/ParameterReference.h"

#include <algorithm>
#include <utility>

#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/archive/archive.h"

using namespace korvel::parameters;

CParameterReference::CParameterReference() = default;
CParameterReference::CParameterReference(const CParameterReference& other) { CopyFrom(other); }

CParameterReference& CParameterReference::operator=(const CParameterReference& other) {
  CopyFrom(other);
  return *this;
}

CParameterReference::CParameterReference(CParameterReference&& other) noexcept
    : m_uniqueId(std::move(other.m_uniqueId)),
      m_memberId(std::move(other.m_memberId)),
      m_memberVariable(std::move(other.m_memberVariable)) {
  other.Reset();
}

CParameterReference& CParameterReference::operator=(CParameterReference&& other) noexcept {
  if (this == &other) return *this;
  m_uniqueId = std::move(other.m_uniqueId);
  m_memberId = std::move(other.m_memberId);
  m_memberVariable = std::move(other.m_memberVariable);
  m_target = nullptr;
  other.Reset();
  return *this;
}

CParameterReference::~CParameterReference() { Reset(); }

void CParameterReference::Reset() {
  m_uniqueId.clear();
  m_memberId.clear();
  m_target = nullptr;
  m_memberVariable.reset();
}

void CParameterReference::CopyFrom(const CParameterReference& other) {
  if (this == &other) return;
  Reset();
  m_uniqueId = other.m_uniqueId;
  m_memberId = other.m_memberId;
  if (other.m_memberVariable) m_memberVariable.reset(other.m_memberVariable->Clone());
}

CParameterReference* CParameterReference::Clone() const { return new CParameterReference(*this); }

bool CParameterReference::SetIds(std::u16string uniqueId, std::u16string memberId) {
  m_uniqueId = std::move(uniqueId);
  m_memberId = std::move(memberId);
  return true;
}

bool CParameterReference::SetMemberVariable(const CParameterStructVariable* variable) {
  m_memberVariable.reset();
  if (variable == nullptr) return false;
  m_memberVariable.reset(variable->Clone());
  return true;
}

void CParameterReference::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_uniqueId);
    ar.WriteWideString(m_memberId);
    WriteInt32(ar, m_memberVariable ? 1 : 0);
    if (m_memberVariable) m_memberVariable->Serialize(ar);
    return;
  }
  Reset();
  const NestingGuard nesting;
  m_uniqueId = ar.ReadWideString();
  m_memberId = ar.ReadWideString();
  if (ReadInt32(ar) != 0) {
    m_memberVariable = std::make_unique<CParameterStructVariable>();
    m_memberVariable->Serialize(ar);
  }
}

namespace {
// The unit in force combined with the caller's scaling: number = o + m x (unit offset + unit
// multiplier x value).
struct UnitScaling {
  double m;
  double o;
  int decimals;
};
UnitScaling WithUnit(CParameterReferenceTarget& target, double m, double o) {
  double unitMultiplier = 1.0;
  double unitOffset = 0.0;
  int decimals = 0;
  target.GetUnitScaling(unitMultiplier, unitOffset, decimals);
  return UnitScaling{m * unitMultiplier, m * unitOffset + o, decimals};
}
}  // namespace

bool CParameterReference::GetValueDouble(double m, double o, double& out) const {
  if (HasMember()) return GetMemberValueDouble(m_memberId, out);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  if (value == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return value->GetScaledDouble(s.m, s.o, out);
}

bool CParameterReference::GetValueInt64Scaled(std::int64_t& out, double m, double o) const {
  if (HasMember()) return GetMemberValue(m_memberId, out);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  if (value == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return value->GetScaledInt64(s.m, s.o, out);
}

bool CParameterReference::GetValueUInt64Scaled(std::uint64_t& out, double m, double o) const {
  if (HasMember()) return GetMemberValueUInt64(m_memberId, out);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  if (value == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return value->GetScaledUInt64(s.m, s.o, out);
}

bool CParameterReference::FormatValueText(double m, double o, int minDecimals, std::u16string& text, int format) const {
  if (HasMember()) return GetMemberValueText(m_memberId, text, format);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  if (value == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return value->FormatText(format, std::max(minDecimals, s.decimals), text, s.m, s.o);
}

template <class Write>
bool CParameterReference::WriteThrough(Write&& write) {
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  if (value == nullptr) return false;
  const CParameterValue old(*value);
  if (!write(*value)) return false;
  NotifyIfChanged(old, *value);
  return true;
}

bool CParameterReference::NotifyIfChanged(const CParameterValue& oldValue, const CParameterValue& newValue) {
  // A value that refers further is written, and its observers told, by the entry it refers to.
  if (m_target == nullptr || newValue.IsReferring() || newValue.HasEqualData(oldValue)) return false;
  if (HasMember()) {
    if (CParameterEntry* entry = GetEntry()) {
      if (CParameterStructVariable* member = entry->FindStructMember(m_memberId)) member->NotifyCallbacks(entry);
    }
  }
  return m_target->NotifyCallbacks();
}

CParameterEntry* CParameterReference::GetEntry() const { return dynamic_cast<CParameterEntry*>(m_target); }

bool CParameterReference::GetDefaultValueInt64Scaled(std::int64_t& out, double m, double o) const {
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetDefaultValue();
  if (value == nullptr) return false;
  if (HasMember()) return value->GetMemberInt64(m_memberId, out);
  const UnitScaling s = WithUnit(*m_target, m, o);
  return value->GetScaledInt64(s.m, s.o, out);
}

bool CParameterReference::SetFixed() {
  CParameterEntry* entry = GetEntry();
  if (entry == nullptr) return true;
  if (!HasMember()) {
    entry->SetFixed(true);
    return true;
  }
  CParameterStructVariable* member = entry->FindStructMember(m_memberId);
  if (member == nullptr) return false;
  member->SetFixed(true);
  return true;
}

bool CParameterReference::ClearFixed() {
  CParameterEntry* entry = GetEntry();
  if (entry == nullptr) return true;
  if (!HasMember()) {
    entry->SetFixed(false);
    return true;
  }
  CParameterStructVariable* member = entry->FindStructMember(m_memberId);
  if (member == nullptr) return false;
  member->SetFixed(false);
  return true;
}

bool CParameterReference::IsFixed() const {
  const CParameterEntry* entry = GetEntry();
  if (entry == nullptr) return false;
  if (!HasMember()) return entry->IsFixed();
  const CParameterStructVariable* member = entry->FindStructMember(m_memberId);
  return member != nullptr && member->IsFixed();
}

bool CParameterReference::CorrectValue() {
  CParameterEntry* entry = GetEntry();
  if (entry == nullptr) return true;
  return HasMember() ? entry->CorrectStructMemberValue(m_memberId) : entry->CorrectValue();
}

bool CParameterReference::AddReferencedEntry(std::vector<CParameterEntry*>* list) const {
  if (list == nullptr) return false;
  CParameterEntry* entry = GetEntry();
  if (entry == nullptr) return true;
  for (const CParameterEntry* present : *list) {
    if (present->IsSameObject(entry)) return true;
  }
  list->push_back(entry);
  entry->CollectUnitDependencies(list);
  return true;
}

bool CParameterReference::SetValueDoubleScaled(double m, double o, double x) {
  if (HasMember()) return WriteThrough([&](CParameterValue& value) { return value.SetMemberDouble(m_memberId, x); });
  if (m_target == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return WriteThrough([&](CParameterValue& value) { return value.SetScaledDouble(s.m, s.o, x); });
}

bool CParameterReference::SetValueInt64Scaled(std::int64_t x, double m, double o) {
  if (HasMember()) return WriteThrough([&](CParameterValue& value) { return value.SetMemberInt64(m_memberId, x); });
  if (m_target == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return WriteThrough([&](CParameterValue& value) { return value.SetScaledInt64(s.m, s.o, x); });
}

bool CParameterReference::SetValueUInt64Scaled(std::uint64_t x, double m, double o) {
  if (HasMember()) return WriteThrough([&](CParameterValue& value) { return value.SetMemberUInt64(m_memberId, x); });
  if (m_target == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return WriteThrough([&](CParameterValue& value) { return value.SetScaledUInt64(s.m, s.o, x); });
}

bool CParameterReference::SetValueTextScaled(double m, double o, const std::u16string& text, int format) {
  if (HasMember()) {
    return WriteThrough([&](CParameterValue& value) { return value.ParseMemberText(m_memberId, text, format); });
  }
  if (m_target == nullptr) return false;
  const UnitScaling s = WithUnit(*m_target, m, o);
  return WriteThrough([&](CParameterValue& value) { return value.ParseText(s.m, s.o, text, format); });
}

bool CParameterReference::GetMemberValueDouble(const std::u16string& member, double& out) const {
  if (CParameterEntry* entry = GetEntry()) return entry->GetStructMemberValueDouble(member, out);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  return value != nullptr && value->GetMemberDouble(member, out);
}

bool CParameterReference::GetMemberValue(const std::u16string& member, std::int64_t& out) const {
  if (CParameterEntry* entry = GetEntry()) return entry->GetStructMemberValue(member, out);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  return value != nullptr && value->GetMemberInt64(member, out);
}

bool CParameterReference::GetMemberValueUInt64(const std::u16string& member, std::uint64_t& out) const {
  if (CParameterEntry* entry = GetEntry()) return entry->GetStructMemberValueUInt64(member, out);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  return value != nullptr && value->GetMemberUInt64(member, out);
}

bool CParameterReference::GetMemberValueText(const std::u16string& member, std::u16string& text, int format) const {
  if (CParameterEntry* entry = GetEntry()) return entry->GetStructMemberValueText(member, text, format);
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  return value != nullptr && value->FormatMemberText(member, text, format);
}

bool CParameterReference::SetMemberValueDouble(const std::u16string& member, double x) {
  if (CParameterEntry* entry = GetEntry()) return entry->SetStructMemberValueDouble(member, x);
  return WriteThrough([&](CParameterValue& value) { return value.SetMemberDouble(member, x); });
}

bool CParameterReference::SetMemberValue(const std::u16string& member, std::int64_t x) {
  if (CParameterEntry* entry = GetEntry()) return entry->SetStructMemberValue(member, x);
  return WriteThrough([&](CParameterValue& value) { return value.SetMemberInt64(member, x); });
}

bool CParameterReference::SetMemberValueUInt64(const std::u16string& member, std::uint64_t x) {
  if (CParameterEntry* entry = GetEntry()) return entry->SetStructMemberValueUInt64(member, x);
  return WriteThrough([&](CParameterValue& value) { return value.SetMemberUInt64(member, x); });
}

bool CParameterReference::SetMemberValueText(const std::u16string& member, const std::u16string& text, int format) {
  if (CParameterEntry* entry = GetEntry()) return entry->SetStructMemberValueFromText(member, text, format);
  return WriteThrough([&](CParameterValue& value) { return value.ParseMemberText(member, text, format); });
}

bool CParameterReference::GetValueData(const std::uint8_t*& data, int& size) const {
  CParameterValue* value = m_target == nullptr ? nullptr : m_target->GetActualValue();
  return value != nullptr && value->GetData(data, size);
}

bool CParameterReference::GetRawValue(std::uint8_t* buffer, int size) const {
  return m_target != nullptr && m_target->GetRawValue(buffer, size);
}

bool CParameterReference::SetValueFromData(int size, const std::uint8_t* bytes) {
  return m_target != nullptr && m_target->SetValueFromData(size, bytes);
}

bool CParameterReference::SelectUnit() { return m_target != nullptr && m_target->SelectUnit(); }
