#include "dtm/vantra/parameters/ParameterDataType.h"

#include "dtm/vantra/parameters/ParameterConditions.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "ModelUtil.h"
#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/archive/archive.h"

using namespace std::string_view_literals;
using namespace korvel::parameters;

namespace {

struct TypeName {
  std::u16string_view name;
  int code;
  int unit;  // kUnitNone: the name sets only the code
  int count;
};

// IEC 61131 names are tried before the CANopen names.
constexpr std::array kIecNames = {
    TypeName{u"SINT", kTypeInteger8, kUnitBytes, 1},       TypeName{u"CHAR", kTypeInteger8, kUnitBytes, 1},
    TypeName{u"INT", kTypeInteger16, kUnitBytes, 2},       TypeName{u"DINT", kTypeInteger32, kUnitBytes, 4},
    TypeName{u"LINT", kTypeInteger64, kUnitBytes, 8},      TypeName{u"USINT", kTypeUnsigned8, kUnitBytes, 1},
    TypeName{u"BYTE", kTypeUnsigned8, kUnitBytes, 1},      TypeName{u"UINT", kTypeUnsigned16, kUnitBytes, 2},
    TypeName{u"WORD", kTypeUnsigned16, kUnitBytes, 2},     TypeName{u"UDINT", kTypeUnsigned32, kUnitBytes, 4},
    TypeName{u"DWORD", kTypeUnsigned32, kUnitBytes, 4},    TypeName{u"ULINT", kTypeUnsigned64, kUnitBytes, 8},
    TypeName{u"LWORD", kTypeUnsigned64, kUnitBytes, 8},    TypeName{u"FLOAT", kTypeReal, kUnitBytes, 4},
    TypeName{u"STRING", kTypeVisibleString, kUnitNone, 0}, TypeName{u"DOMAIN", kTypeOctetString, kUnitNone, 0},
};

constexpr std::array kCanOpenNames = {
    TypeName{u"INTEGER8", kTypeInteger8, kUnitBytes, 1},
    TypeName{u"INTEGER16", kTypeInteger16, kUnitBytes, 2},
    TypeName{u"INTEGER24", kTypeInteger32, kUnitBits, 24},
    TypeName{u"INTEGER32", kTypeInteger32, kUnitBytes, 4},
    TypeName{u"INTEGER40", kTypeInteger64, kUnitBits, 40},
    TypeName{u"INTEGER48", kTypeInteger64, kUnitBits, 48},
    TypeName{u"INTEGER56", kTypeInteger64, kUnitBits, 56},
    TypeName{u"INTEGER64", kTypeInteger64, kUnitBytes, 8},
    TypeName{u"UNSIGNED8", kTypeUnsigned8, kUnitBytes, 1},
    TypeName{u"BYTE", kTypeUnsigned8, kUnitBytes, 1},
    TypeName{u"IDENTITY", kTypeUnsigned8, kUnitBytes, 1},
    TypeName{u"BIT1", kTypeUnsigned8, kUnitBits, 1},
    TypeName{u"BIT2", kTypeUnsigned8, kUnitBits, 2},
    TypeName{u"BIT3", kTypeUnsigned8, kUnitBits, 3},
    TypeName{u"BIT4", kTypeUnsigned8, kUnitBits, 4},
    TypeName{u"BIT5", kTypeUnsigned8, kUnitBits, 5},
    TypeName{u"BIT6", kTypeUnsigned8, kUnitBits, 6},
    TypeName{u"BIT7", kTypeUnsigned8, kUnitBits, 7},
    TypeName{u"BIT8", kTypeUnsigned8, kUnitBits, 8},
    TypeName{u"BITARR8", kTypeUnsigned8, kUnitBits, 8},
    TypeName{u"UNSIGNED16", kTypeUnsigned16, kUnitBytes, 2},
    TypeName{u"BITARR16", kTypeUnsigned16, kUnitBits, 16},
    TypeName{u"UNSIGNED24", kTypeUnsigned32, kUnitBits, 24},
    TypeName{u"UNSIGNED32", kTypeUnsigned32, kUnitBytes, 4},
    TypeName{u"BITARR32", kTypeUnsigned32, kUnitBits, 32},
    TypeName{u"UNSIGNED40", kTypeUnsigned64, kUnitBits, 40},
    TypeName{u"UNSIGNED48", kTypeUnsigned64, kUnitBits, 48},
    TypeName{u"UNSIGNED56", kTypeUnsigned64, kUnitBits, 56},
    TypeName{u"UNSIGNED64", kTypeUnsigned64, kUnitBytes, 8},
    TypeName{u"REAL32", kTypeReal, kUnitBytes, 4},
    TypeName{u"REAL64", kTypeReal, kUnitBytes, 8},
    TypeName{u"VISIBLE_STRING", kTypeVisibleString, kUnitNone, 0},
    TypeName{u"OCTET_STRING", kTypeOctetString, kUnitNone, 0},
    TypeName{u"UNICODE_STRING", kTypeOctetString, kUnitNone, 0},
    TypeName{u"BOOLEAN", kTypeBoolean, kUnitBits, 1},
};

// A bit count as a size in the requested unit.
int BitsInUnit(std::int64_t bits, int unit) {
  if (bits <= 0 || bits > kMaxValueBits) return 0;
  if (unit == kUnitBits) return static_cast<int>(bits);
  if (unit == kUnitBytes) return BitsToBytes(bits);
  return 0;
}

std::int64_t TruncateToInt64(long double x) {
  constexpr long double kTwo63 = 9223372036854775808.0L;
  if (!(x > -kTwo63)) return std::numeric_limits<std::int64_t>::min();
  if (x >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(x);
}

template <class Number>
void AppendUnique(std::vector<Number>& list, Number value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// ---- base ---------------------------------------------------------------------------------------

CParameterDataType::CParameterDataType() : m_classTag(u"CParameterDataType") {}
CParameterDataType::~CParameterDataType() = default;
void CParameterDataType::InitClassTag() { m_classTag = u"CParameterDataType"sv; }

namespace {
// The kind of record a type code selects when a type is read back: a composite code its own class,
// every other code the elementary class.
int KindOfCode(int code) { return code == kTypeArray || code == kTypeEnum || code == kTypeStruct ? code : 0; }
}  // namespace

void CParameterDataType::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteInt32(ar, m_typeCode);
    return;
  }
  const std::int32_t code = ReadInt32(ar);
  // A record whose code names another kind than the one being read (an elementary record claiming to be
  // a structure) would be written back as that other kind, and that image could not be read again.
  if (KindOfCode(code) != KindOfCode(m_typeCode)) throw CArchiveException(CArchiveException::badSchema);
  m_typeCode = code;
}

bool CParameterDataType::IsKindOf(std::u16string_view className) const {
  return korvel::parameters::detail::EqualsNoCase(m_classTag, className);
}

CParameterDataType* CreateDataType(int code) {
  switch (code) {
    case kTypeArray: return new CParameterArrayDataType;
    case kTypeEnum: return new CParameterEnumDataType;
    case kTypeStruct: return new CParameterStructDataType;
    default: return new CParameterSimpleDataType;
  }
}

bool HasMemberVariables(const CParameterDataType* type) {
  if (type == nullptr) return false;
  if (type->GetTypeCode() == kTypeStruct) return true;
  if (type->GetTypeCode() != kTypeArray) return false;
  const auto* array = dynamic_cast<const CParameterArrayDataType*>(type);
  return array != nullptr && HasMemberVariables(array->GetElementType());
}

namespace {
// A held copy of `type`, whose class is T, made with its handle's count in one block of the heap.
template <class T>
CDataTypeHandle HeldCopy(const CParameterDataType& type) {
  return std::make_shared<T>(static_cast<const T&>(type));
}
}  // namespace

CDataTypeHandle NewDataType(int code) {
  switch (code) {
    case kTypeArray: return std::make_shared<CParameterArrayDataType>();
    case kTypeEnum: return std::make_shared<CParameterEnumDataType>();
    case kTypeStruct: return std::make_shared<CParameterStructDataType>();
    default: return std::make_shared<CParameterSimpleDataType>();
  }
}

namespace korvel::parameters::detail {
namespace {
thread_local SharedTypeLoad* t_sharedTypeLoad = nullptr;
}  // namespace

SharedTypeLoad::SharedTypeLoad() : m_outer(t_sharedTypeLoad) { t_sharedTypeLoad = this; }
SharedTypeLoad::~SharedTypeLoad() { t_sharedTypeLoad = m_outer; }

CDataTypeHandle ReadDataType(CArchive& ar, int code) {
  SharedTypeLoad* load = t_sharedTypeLoad;
  if (load == nullptr || KindOfCode(code) != 0) {
    CDataTypeHandle type = NewDataType(code);
    type->Serialize(ar);
    return type;
  }
  CParameterSimpleDataType read;
  read.Serialize(ar);
  const CParameterSimpleDataType* last = load->m_last.get();
  if (last == nullptr || last->GetTypeCode() != read.GetTypeCode() ||
      last->GetSizeRecord().GetUnit() != read.GetSizeRecord().GetUnit() ||
      last->GetSizeRecord().GetCount() != read.GetSizeRecord().GetCount()) {
    load->m_last = std::make_shared<CParameterSimpleDataType>(read);
  }
  return load->m_last;
}
}  // namespace korvel::parameters::detail

CDataTypeHandle CopyDataType(const CParameterDataType* type) {
  if (type == nullptr) return nullptr;
  const std::type_info& kind = typeid(*type);
  if (kind == typeid(CParameterSimpleDataType)) return HeldCopy<CParameterSimpleDataType>(*type);
  if (kind == typeid(CParameterEnumDataType)) return HeldCopy<CParameterEnumDataType>(*type);
  if (kind == typeid(CParameterStructDataType)) return HeldCopy<CParameterStructDataType>(*type);
  if (kind == typeid(CParameterArrayDataType)) return HeldCopy<CParameterArrayDataType>(*type);
  return CDataTypeHandle(type->Clone());
}

CDataTypeHandle ShareDataType(const CDataTypeHandle& type) {
  return HasMemberVariables(type.get()) ? CopyDataType(type.get()) : type;
}

// ---- elementary ---------------------------------------------------------------------------------

CParameterSimpleDataType::CParameterSimpleDataType() { InitClassTag(); }
void CParameterSimpleDataType::InitClassTag() { m_classTag = u"CParameterSimpleDataType"sv; }
CParameterDataType* CParameterSimpleDataType::Clone() const { return new CParameterSimpleDataType(*this); }

void CParameterSimpleDataType::Serialize(CArchive& ar) {
  CParameterDataType::Serialize(ar);
  m_size.Serialize(ar);
}

bool CParameterSimpleDataType::SetFromTypeName(const std::u16string& name) {
  for (const auto* table : {kIecNames.data(), kCanOpenNames.data()}) {
    const std::size_t count = table == kIecNames.data() ? kIecNames.size() : kCanOpenNames.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (table[i].name != name) continue;
      m_typeCode = table[i].code;
      if (table[i].unit != kUnitNone) m_size = CParameterDataTypeSize(table[i].unit, table[i].count);
      return true;
    }
  }
  return false;
}

bool CParameterSimpleDataType::SetSize(const std::u16string& unitText, int count) {
  m_size.SetCount(count);
  return m_size.SetUnitFromText(unitText);
}

int CParameterSimpleDataType::GetSize(int unit) const {
  return m_size.GetSize(unit, m_typeCode == kTypeOctetString ? kMaxOctetStringBytes : kMaxValueBytes);
}

bool CParameterSimpleDataType::IsDoubleReal() const {
  return m_typeCode == kTypeReal && m_size.GetSize(kUnitBits) > 32;
}

int CParameterSimpleDataType::GetStorageSize(int unit) const {
  int bytes = 0;
  switch (m_typeCode) {
    case kTypeInteger8:
    case kTypeUnsigned8: bytes = 1; break;
    case kTypeInteger16:
    case kTypeUnsigned16: bytes = 2; break;
    case kTypeInteger32:
    case kTypeUnsigned32: bytes = 4; break;
    case kTypeReal:
      // REAL64 is held as an 8-byte double, REAL32 as a 4-byte single.
      bytes = IsDoubleReal() ? 8 : 4;
      break;
    case kTypeInteger64:
    case kTypeUnsigned64: bytes = 8; break;
    case kTypeOctetString: bytes = GetSize(kUnitBytes); break;
    case kTypeVisibleString:
    case kTypeBoolean: bytes = m_size.GetSize(kUnitBytes); break;
    default: break;
  }
  return unit == kUnitBits ? 8 * bytes : bytes;
}

bool CParameterSimpleDataType::GetNaturalRange(double& min, double& max, double factor, double offset) const {
  const int n = GetSize(kUnitBits);
  switch (m_typeCode) {
    case kTypeInteger8:
    case kTypeInteger16:
    case kTypeInteger32:
    case kTypeInteger64: {
      if (n <= 0 || n > 64) return false;
      const long double half = std::ldexp(1.0L, n - 1);
      max = static_cast<double>(offset + factor * (half - 1));
      min = static_cast<double>(offset + factor * -half);
      return true;
    }
    case kTypeUnsigned8:
    case kTypeUnsigned16:
    case kTypeUnsigned32:
    case kTypeUnsigned64: {
      if (n <= 0 || n > 64) return false;
      max = static_cast<double>(offset + factor * (std::ldexp(1.0L, n) - 1));
      min = offset;
      return true;
    }
    case kTypeReal:
      max = IsDoubleReal() ? std::numeric_limits<double>::max() : kMaxReal32;
      min = -max;
      return true;
    case kTypeBoolean:
      max = 1;
      min = 0;
      return true;
    default: return false;
  }
}

bool CParameterSimpleDataType::GetNaturalRangeInt64(std::int64_t& min, std::int64_t& max, double factor,
                                                    double offset) const {
  const int n = GetSize(kUnitBits);
  long double low = 0;
  long double high = 0;
  if (m_typeCode >= kTypeInteger8 && m_typeCode <= kTypeInteger64) {
    if (n <= 0 || n > 64) return false;
    const long double half = std::ldexp(1.0L, n - 1);
    high = offset + factor * (half - 1);
    low = offset + factor * -half;
  } else if (m_typeCode >= kTypeUnsigned8 && m_typeCode <= kTypeUnsigned64) {
    if (n <= 0 || n > 64) return false;
    high = offset + factor * (std::ldexp(1.0L, n) - 1);
    low = offset;
  } else if (m_typeCode == kTypeBoolean) {
    high = 1;
    low = 0;
  } else {
    // Reals have no integer range.
    return false;
  }
  min = TruncateToInt64(low);
  max = TruncateToInt64(high);
  return true;
}

namespace {
// The 0 and 1 values of a BOOLEAN type, in turn.
template <class Visit>
bool VisitBooleans(const CParameterSimpleDataType& type, Visit&& visit) {
  if (type.GetTypeCode() != kTypeBoolean) return false;
  CParameterValue value;
  if (!value.SetDataType(&type)) {
    if (!value.AllocateData(type.GetStorageSize(kUnitBytes))) return false;
  }
  bool ok = true;
  for (const std::uint64_t raw : {std::uint64_t{0}, std::uint64_t{1}}) {
    ok = value.SetMemberUInt64({}, raw) && visit(value) && ok;
  }
  return ok;
}
}  // namespace

bool CParameterSimpleDataType::GetBooleanTexts(std::vector<std::u16string>& list, double factor, double offset) const {
  if (m_typeCode != kTypeBoolean) return false;
  list.clear();
  return VisitBooleans(*this, [&](const CParameterValue& value) {
    std::u16string text;
    if (!value.FormatText(kFormatNamed, 0, text, factor, offset)) return false;
    list.push_back(text);
    return true;
  });
}

bool CParameterSimpleDataType::GetBooleanValues(std::vector<double>& list, double factor, double offset) const {
  if (m_typeCode != kTypeBoolean) return false;
  list.clear();
  return VisitBooleans(*this, [&](const CParameterValue& value) {
    double number = 0;
    if (!value.GetScaledDouble(factor, offset, number)) return false;
    list.push_back(number);
    return true;
  });
}

bool CParameterSimpleDataType::GetBooleanValuesInt64(std::vector<std::int64_t>& list, double factor,
                                                     double offset) const {
  if (m_typeCode != kTypeBoolean) return false;
  list.clear();
  return VisitBooleans(*this, [&](const CParameterValue& value) {
    std::int64_t number = 0;
    if (!value.GetScaledInt64(factor, offset, number)) return false;
    list.push_back(number);
    return true;
  });
}

bool CParameterSimpleDataType::GetBooleanValuesUInt64(std::vector<std::uint64_t>& list, double factor,
                                                      double offset) const {
  if (m_typeCode != kTypeBoolean) return false;
  list.clear();
  return VisitBooleans(*this, [&](const CParameterValue& value) {
    std::uint64_t number = 0;
    if (!value.GetScaledUInt64(factor, offset, number)) return false;
    list.push_back(number);
    return true;
  });
}

// ---- enumeration --------------------------------------------------------------------------------

CParameterEnumEntry::CParameterEnumEntry() = default;
CParameterEnumEntry::CParameterEnumEntry(const CParameterEnumEntry& other)
    : m_name(other.m_name), m_value(other.m_value), m_labels(other.m_labels) {}

CParameterEnumEntry& CParameterEnumEntry::operator=(const CParameterEnumEntry& other) {
  if (this != &other) Set(other.m_name, other.m_value, other.m_labels);
  return *this;
}

CParameterEnumEntry::~CParameterEnumEntry() = default;

void CParameterEnumEntry::Set(const std::u16string& name, const CParameterValue& value, const CLabels& labels) {
  m_name = name;
  m_value = value;
  m_labels = labels;
}

bool CParameterEnumEntry::HasLabelText(const std::u16string& text) const {
  return std::any_of(m_labels.Labels().begin(), m_labels.Labels().end(),
                     [&](const auto& entry) { return entry.second == text; });
}

void CParameterEnumEntry::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_name);
  } else {
    m_name = ar.ReadWideString();
  }
  m_value.Serialize(ar);
  m_labels.Serialize(ar);
}

CParameterEnumDataType::CParameterEnumDataType() {
  InitClassTag();
  m_typeCode = kTypeEnum;
}

CParameterEnumDataType::CParameterEnumDataType(const CParameterEnumDataType& other)
    : CParameterDataType(other), m_name(other.m_name), m_baseType(other.m_baseType) {
  for (const auto& entry : other.m_entries) m_entries.push_back(std::make_unique<CParameterEnumEntry>(*entry));
}

CParameterEnumDataType& CParameterEnumDataType::operator=(const CParameterEnumDataType& other) {
  if (this == &other) return *this;
  CParameterDataType::operator=(other);
  m_name = other.m_name;
  m_baseType = other.m_baseType;
  DeleteEntries();
  for (const auto& entry : other.m_entries) m_entries.push_back(std::make_unique<CParameterEnumEntry>(*entry));
  return *this;
}

CParameterEnumDataType::~CParameterEnumDataType() = default;
void CParameterEnumDataType::InitClassTag() { m_classTag = u"CParameterEnumDataType"sv; }
CParameterDataType* CParameterEnumDataType::Clone() const { return new CParameterEnumDataType(*this); }

void CParameterEnumDataType::Serialize(CArchive& ar) {
  CParameterDataType::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteWideString(m_name);
    m_baseType.Serialize(ar);
    WriteInt32(ar, static_cast<std::int32_t>(m_entries.size()));
    for (const auto& entry : m_entries) entry->Serialize(ar);
    return;
  }
  const NestingGuard nesting;
  DeleteEntries();
  m_name = ar.ReadWideString();
  m_baseType.Serialize(ar);
  // An entry is at least a name (1 byte), a value record (39) and a labels record (9).
  const std::int32_t count = ReadCount(ar, 1 + 39 + 9);
  for (std::int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<CParameterEnumEntry>();
    entry->Serialize(ar);
    m_entries.push_back(std::move(entry));
  }
}

bool CParameterEnumDataType::SetNameAndSize(const std::u16string& name, const CParameterSimpleDataType& baseType) {
  m_name = name;
  m_baseType.SetTypeCode(baseType.GetTypeCode());
  m_baseType.SetSizeRecord(baseType.GetSizeRecord());
  return true;
}

bool CParameterEnumDataType::AddEnumEntry(const std::u16string& name, const CParameterValue& value,
                                          const CLabels& labels) {
  auto entry = std::make_unique<CParameterEnumEntry>();
  entry->Set(name, value, labels);
  CParameterValue& stored = entry->GetValue();
  if (stored.GetFormat() == 0) stored.SetFormat(kFormatNamed);
  const bool typed = stored.SetDataType(&m_baseType);
  m_entries.push_back(std::move(entry));
  return typed;
}

void CParameterEnumDataType::DeleteEntries() { m_entries.clear(); }

const CParameterEnumEntry* CParameterEnumDataType::FindEntry(const std::u16string& name) const {
  for (const auto& entry : m_entries) {
    if (entry->GetName() == name) return entry.get();
  }
  return nullptr;
}

bool CParameterEnumDataType::GetTextForValue(double number, std::u16string& text) const {
  for (const auto& entry : m_entries) {
    double value = 0;
    if (entry->GetValue().GetDouble(value) && value == number) {
      text = entry->GetLabelText();
      return true;
    }
  }
  return false;
}

bool CParameterEnumDataType::GetValueForText(const std::u16string& text, double& number) const {
  for (const auto& entry : m_entries) {
    if (entry->GetLabelText() == text) return entry->GetValue().GetDouble(number);
  }
  return false;
}

bool CParameterEnumDataType::GetEntryTexts(std::vector<std::u16string>& list, double factor, double offset,
                                           int decimals, int format) const {
  list.clear();
  bool ok = true;
  for (const auto& entry : m_entries) {
    if (format == kFormatOwn || format == kFormatNamed) {
      list.push_back(entry->GetLabelText());
      continue;
    }
    std::u16string text;
    if (!entry->GetValue().FormatText(format, decimals, text, factor, offset)) {
      ok = false;
      continue;
    }
    AppendUnique(list, text);
  }
  return ok;
}

bool CParameterEnumDataType::GetEntryValues(std::vector<double>& list, double factor, double offset) const {
  list.clear();
  bool ok = true;
  for (const auto& entry : m_entries) {
    double number = 0;
    if (entry->GetValue().GetScaledDouble(factor, offset, number)) {
      AppendUnique(list, number);
    } else {
      ok = false;
    }
  }
  return ok;
}

bool CParameterEnumDataType::GetEntryValuesInt64(std::vector<std::int64_t>& list, double factor, double offset) const {
  list.clear();
  bool ok = true;
  for (const auto& entry : m_entries) {
    std::int64_t number = 0;
    if (entry->GetValue().GetScaledInt64(factor, offset, number)) {
      AppendUnique(list, number);
    } else {
      ok = false;
    }
  }
  return ok;
}

bool CParameterEnumDataType::GetEntryValuesUInt64(std::vector<std::uint64_t>& list, double factor,
                                                  double offset) const {
  list.clear();
  bool ok = true;
  for (const auto& entry : m_entries) {
    std::uint64_t number = 0;
    if (entry->GetValue().GetScaledUInt64(factor, offset, number)) {
      AppendUnique(list, number);
    } else {
      ok = false;
    }
  }
  return ok;
}

// ---- structure variables ------------------------------------------------------------------------

CParameterStructVariable::CParameterStructVariable() = default;
CParameterStructVariable::CParameterStructVariable(const CParameterStructVariable& other) { *this = other; }

CParameterStructVariable& CParameterStructVariable::operator=(const CParameterStructVariable& other) {
  if (this == &other) return *this;
  Reset();
  m_uniqueId = other.m_uniqueId;
  m_labels = other.m_labels;
  m_displayFormat = other.m_displayFormat;
  if (other.m_dataType) m_dataType.reset(other.m_dataType->Clone());
  m_typeReference = other.m_typeReference;
  // The copy is observed by the same callbacks; registering tells them, so that a callback that goes
  // away before the copy unregisters from it too.
  for (CParameterEntryCallback* callback : other.m_callbacks) AddCallback(callback);
  return *this;
}

CParameterStructVariable::~CParameterStructVariable() { DetachObservers(); }

void CParameterStructVariable::DetachObservers() {
  const std::vector<CParameterDependencies*> dependents = std::move(m_dependents);
  m_dependents.clear();
  for (CParameterDependencies* dependency : dependents) dependency->ForgetMember(this);
  const std::vector<CParameterEntryCallback*> callbacks = std::move(m_callbacks);
  m_callbacks.clear();
  for (CParameterEntryCallback* callback : callbacks) callback->RemoveObservedMember(this);
}

bool CParameterStructVariable::AddDependent(CParameterDependencies* dependency) {
  if (dependency == nullptr) return false;
  if (std::find(m_dependents.begin(), m_dependents.end(), dependency) != m_dependents.end()) return true;
  dependency->AddDependencyOnMember(this);
  m_dependents.push_back(dependency);
  return true;
}

void CParameterStructVariable::RemoveDependent(CParameterDependencies* dependency) {
  std::erase(m_dependents, dependency);
}

bool CParameterStructVariable::NotifyDependents() {
  bool ok = true;
  // A dependent may detach while it is told; walk a copy.
  const std::vector<CParameterDependencies*> dependents = m_dependents;
  for (CParameterDependencies* dependency : dependents) ok = dependency->Update() && ok;
  return ok;
}

bool CParameterStructVariable::AddCallback(CParameterEntryCallback* callback) {
  if (callback == nullptr) return false;
  if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end()) return true;
  callback->AddObservedMember(this);
  m_callbacks.push_back(callback);
  return true;
}

bool CParameterStructVariable::RemoveCallback(CParameterEntryCallback* callback) {
  // The callback forgets the member too, so that neither side keeps a pointer the other may outlive.
  if (std::erase(m_callbacks, callback) != 0 && callback != nullptr) callback->RemoveObservedMember(this);
  return true;
}

bool CParameterStructVariable::NotifyCallbacks(CParameterEntry* entry) {
  bool ok = true;
  const std::vector<CParameterEntryCallback*> callbacks = m_callbacks;
  for (CParameterEntryCallback* callback : callbacks) {
    if (callback->IsExcluded(entry)) continue;
    ok = callback->MemberValueChanged(entry, this) && ok;
  }
  return ok;
}

void CParameterStructVariable::Reset() {
  m_uniqueId.clear();
  m_labels.Clear();
  m_displayFormat = 0;
  m_dataType.reset();
  m_typeReference.clear();
  m_fixed = 0;
}

bool CParameterStructVariable::Set(const std::u16string& uniqueId, const CLabels& labels,
                                   const CParameterDataType* dataType, const std::u16string& typeReference,
                                   const std::u16string& displayFormatText) {
  m_uniqueId = uniqueId;
  m_labels = labels;
  SetDisplayFormatText(displayFormatText);
  if (dataType != nullptr && dataType->GetTypeCode() != 0) {
    m_dataType.reset(dataType->Clone());
    ApplyDefaultDisplayFormat();
  }
  m_typeReference = typeReference;
  return true;
}

bool CParameterStructVariable::SetDisplayFormatText(const std::u16string& text) {
  if (m_displayFormat != 0 || text.empty()) return false;
  if (text == u"hex") {
    m_displayFormat = kFormatHex;
  } else if (text == u"dec") {
    m_displayFormat = kFormatDecimal;
  } else {
    return false;
  }
  return true;
}

bool CParameterStructVariable::SetDataType(const CParameterDataType* dataType) {
  m_dataType.reset();
  if (dataType == nullptr || dataType->GetTypeCode() == 0) return false;
  m_dataType.reset(dataType->Clone());
  ApplyDefaultDisplayFormat();
  return true;
}

void CParameterStructVariable::ApplyDefaultDisplayFormat() {
  if (m_displayFormat != 0) return;
  m_displayFormat = kFormatHex;
  const int code = m_dataType ? m_dataType->GetTypeCode() : 0;
  if (code >= kTypeInteger8 && code <= kTypeReal) {
    m_displayFormat = kFormatFixed;
  } else if (code == kTypeVisibleString) {
    m_displayFormat = kFormatString;
  } else if (code == kTypeArray) {
    m_displayFormat = kFormatDecimal;
  } else if (code == kTypeEnum || code == kTypeBoolean) {
    m_displayFormat = kFormatNamed;
  }
}

void CParameterStructVariable::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_uniqueId);
    m_labels.Serialize(ar);
    WriteInt32(ar, m_displayFormat);
    WriteInt32(ar, m_dataType ? 1 : 0);
    if (m_dataType) {
      WriteInt32(ar, m_dataType->GetTypeCode());
      m_dataType->Serialize(ar);
    }
    ar.WriteWideString(m_typeReference);
    // Observers are not part of a stored variable.
    WriteCallbackList(ar, {});
    return;
  }
  Reset();
  const NestingGuard nesting;
  m_uniqueId = ar.ReadWideString();
  m_labels.Serialize(ar);
  m_displayFormat = ReadInt32(ar);
  if (ReadInt32(ar) != 0) {
    m_dataType.reset(CreateDataType(ReadInt32(ar)));
    m_dataType->Serialize(ar);
  }
  m_typeReference = ar.ReadWideString();
  SkipCallbackList(ar);
}

// ---- structure ----------------------------------------------------------------------------------

CParameterStructDataType::CParameterStructDataType() {
  InitClassTag();
  m_typeCode = kTypeStruct;
}

CParameterStructDataType::CParameterStructDataType(const CParameterStructDataType& other)
    : CParameterDataType(other), m_name(other.m_name) {
  for (const auto& variable : other.m_variables) {
    m_variables.push_back(std::make_unique<CParameterStructVariable>(*variable));
  }
}

CParameterStructDataType& CParameterStructDataType::operator=(const CParameterStructDataType& other) {
  if (this == &other) return *this;
  CParameterDataType::operator=(other);
  m_name = other.m_name;
  DeleteVariables();
  for (const auto& variable : other.m_variables) {
    m_variables.push_back(std::make_unique<CParameterStructVariable>(*variable));
  }
  return *this;
}

CParameterStructDataType::~CParameterStructDataType() = default;
void CParameterStructDataType::InitClassTag() { m_classTag = u"CParameterStructDataType"sv; }
CParameterDataType* CParameterStructDataType::Clone() const { return new CParameterStructDataType(*this); }

void CParameterStructDataType::Serialize(CArchive& ar) {
  CParameterDataType::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteWideString(m_name);
    WriteInt32(ar, static_cast<std::int32_t>(m_variables.size()));
    for (const auto& variable : m_variables) variable->Serialize(ar);
    return;
  }
  const NestingGuard nesting;
  DeleteVariables();
  m_name = ar.ReadWideString();
  // A variable is at least its id (1 byte), labels (9), two int32 fields, a type reference (1) and a
  // callback count.
  const std::int32_t count = ReadCount(ar, 1 + 9 + 8 + 1 + 4);
  for (std::int32_t i = 0; i < count; ++i) {
    auto variable = std::make_unique<CParameterStructVariable>();
    variable->Serialize(ar);
    m_variables.push_back(std::move(variable));
  }
}

bool CParameterStructDataType::AddVariable(const std::u16string& uniqueId, const CLabels& labels,
                                           const CParameterDataType* dataType, const std::u16string& typeReference,
                                           const std::u16string& displayFormatText) {
  auto variable = std::make_unique<CParameterStructVariable>();
  const bool accepted = variable->Set(uniqueId, labels, dataType, typeReference, displayFormatText);
  m_variables.push_back(std::move(variable));
  return accepted;
}

void CParameterStructDataType::DeleteVariables() { m_variables.clear(); }

const CParameterStructVariable* CParameterStructDataType::FindVariable(const std::u16string& name) const {
  for (const auto& variable : m_variables) {
    if (variable->GetUniqueId() == name) return variable.get();
  }
  return nullptr;
}

CParameterStructVariable* CParameterStructDataType::FindVariable(const std::u16string& name) {
  for (const auto& variable : m_variables) {
    if (variable->GetUniqueId() == name) return variable.get();
  }
  return nullptr;
}

std::int64_t CParameterStructDataType::PackedBits(bool withFreeTail) const {
  // Members are packed into storage units as a C compiler packs bit fields.
  std::int64_t total = 0;
  std::int64_t unitSize = 0;
  std::int64_t freeBits = 0;
  for (const auto& variable : m_variables) {
    const CParameterDataType* type = variable->GetDataType();
    if (type == nullptr) continue;
    const std::int64_t b = type->GetSize(kUnitBits);
    const std::int64_t s = type->GetStorageSize(kUnitBits);
    if (s != unitSize || freeBits < b) {
      total += freeBits;
      unitSize = s;
      freeBits = s;
    }
    total += b;
    freeBits = b > freeBits ? 0 : freeBits - b;
    if (total > kMaxValueBits) return 0;
  }
  return withFreeTail ? total + freeBits : total;
}

int CParameterStructDataType::GetSize(int unit) const { return BitsInUnit(PackedBits(false), unit); }
int CParameterStructDataType::GetStorageSize(int unit) const { return BitsInUnit(PackedBits(true), unit); }

bool CParameterStructDataType::FindPosition(const std::u16string& name, std::int64_t& byteOffset,
                                            std::int64_t& bitOffset, int& bitSize) const {
  for (const auto& variable : m_variables) {
    const CParameterDataType* type = variable->GetDataType();
    if (type == nullptr) return false;
    if (variable->GetUniqueId() == name) {
      bitSize = type->GetSize(kUnitBits);
      return true;
    }
    if (const auto* inner = dynamic_cast<const CParameterStructDataType*>(type)) {
      if (inner->FindPosition(name, byteOffset, bitOffset, bitSize)) return true;
      continue;
    }
    bitOffset += type->GetSize(kUnitBits);
    if (bitOffset > 7) {
      byteOffset += bitOffset / 8;
      bitOffset %= 8;
    }
  }
  return false;
}

bool CParameterStructDataType::GetMemberPosition(const std::u16string& name, int& byteOffset, int& bitOffset,
                                                 int& bitSize) const {
  std::int64_t bytes = 0;
  std::int64_t bits = 0;
  int size = 0;
  if (!FindPosition(name, bytes, bits, size) || bytes > kMaxValueBytes) return false;
  byteOffset = static_cast<int>(bytes);
  bitOffset = static_cast<int>(bits);
  bitSize = size;
  return true;
}

bool CParameterStructDataType::GetBitFieldRange(double& min, double& max, double factor, double offset) const {
  const int n = GetSize(kUnitBits);
  if (n > 64) return false;
  max = static_cast<double>((std::ldexp(1.0L, n) - 1) * factor + offset);
  min = offset;
  return true;
}

bool CParameterStructDataType::GetBitFieldRangeInt64(std::int64_t& min, std::int64_t& max, double factor,
                                                     double offset) const {
  const int n = GetSize(kUnitBits);
  if (n > 64) return false;
  max = TruncateToInt64((std::ldexp(1.0L, n) - 1) * factor + offset);
  min = TruncateToInt64(offset);
  return true;
}

// ---- array --------------------------------------------------------------------------------------

CParameterArrayDataType::CParameterArrayDataType() {
  InitClassTag();
  m_typeCode = kTypeArray;
}

CParameterArrayDataType::CParameterArrayDataType(const CParameterArrayDataType& other)
    : CParameterDataType(other),
      m_name(other.m_name),
      m_lower(other.m_lower),
      m_upper(other.m_upper),
      m_elementType(other.m_elementType ? other.m_elementType->Clone() : nullptr),
      m_elementTypeReference(other.m_elementTypeReference) {}

CParameterArrayDataType& CParameterArrayDataType::operator=(const CParameterArrayDataType& other) {
  if (this == &other) return *this;
  CParameterDataType::operator=(other);
  m_name = other.m_name;
  m_lower = other.m_lower;
  m_upper = other.m_upper;
  m_elementType.reset(other.m_elementType ? other.m_elementType->Clone() : nullptr);
  m_elementTypeReference = other.m_elementTypeReference;
  return *this;
}

CParameterArrayDataType::~CParameterArrayDataType() = default;
void CParameterArrayDataType::InitClassTag() { m_classTag = u"CParameterArrayDataType"sv; }
CParameterDataType* CParameterArrayDataType::Clone() const { return new CParameterArrayDataType(*this); }

void CParameterArrayDataType::Serialize(CArchive& ar) {
  CParameterDataType::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteWideString(m_name);
    WriteInt32(ar, m_lower);
    WriteInt32(ar, m_upper);
    WriteInt32(ar, m_elementType ? 1 : 0);
    if (m_elementType) {
      WriteInt32(ar, m_elementType->GetTypeCode());
      m_elementType->Serialize(ar);
    }
    ar.WriteWideString(m_elementTypeReference);
    return;
  }
  const NestingGuard nesting;
  m_elementType.reset();
  m_name = ar.ReadWideString();
  m_lower = ReadInt32(ar);
  m_upper = ReadInt32(ar);
  if (ReadInt32(ar) != 0) {
    m_elementType.reset(CreateDataType(ReadInt32(ar)));
    m_elementType->Serialize(ar);
  }
  m_elementTypeReference = ar.ReadWideString();
}

int CParameterArrayDataType::Multiplied(int elementSize, int unit) const {
  const std::int64_t count = static_cast<std::int64_t>(m_upper) - m_lower + 1;
  if (elementSize <= 0 || count <= 0) return 0;
  const std::int64_t total = count * elementSize;
  const std::int64_t limit = unit == kUnitBits ? kMaxValueBits : kMaxValueBytes;
  return total > limit ? 0 : static_cast<int>(total);
}

int CParameterArrayDataType::GetSize(int unit) const {
  return m_elementType ? Multiplied(m_elementType->GetSize(unit), unit) : 0;
}

int CParameterArrayDataType::GetStorageSize(int unit) const {
  return m_elementType ? Multiplied(m_elementType->GetStorageSize(unit), unit) : 0;
}

bool CParameterArrayDataType::SetArray(const std::u16string& name, int lower, int upper,
                                       const std::u16string& elementTypeReference,
                                       const CParameterDataType* elementType) {
  m_name = name;
  m_lower = lower;
  m_upper = upper;
  m_elementTypeReference = elementTypeReference;
  if (elementType != nullptr && elementType->GetTypeCode() != 0) m_elementType.reset(elementType->Clone());
  return true;
}

bool CParameterArrayDataType::SetElementType(const CParameterDataType* elementType) {
  if (elementType == nullptr || elementType->GetTypeCode() == 0) return false;
  m_elementType.reset(elementType->Clone());
  return true;
}

void CParameterArrayDataType::Reset() {
  m_name.clear();
  m_lower = 0;
  m_upper = 0;
  m_elementType.reset();
  m_elementTypeReference.clear();
}
