#include "dtm/vantra/exchange/ObjectDictionary.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "common/ZubDataConversion.h"
#include "platform/text/codec.h"

namespace korvel::exchange {
namespace {

// Names written, type sizes and the bytes a value set from text holds. A Boolean's type size is 1 while
// a value set from text (or read from a controller) holds 2 bytes; both sizes are Boolean values.
constexpr ObjectDataTypeInfo kDataTypes[] = {
    {kTypeUnknown, u"Unknown", 0, 0}, {kTypeBoolean, u"Boolean", 1, 2}, {kTypeInt8, u"Int8", 1, 1},
    {kTypeInt16, u"Int16", 2, 2},     {kTypeInt32, u"Int32", 4, 4},     {kTypeUInt8, u"UInt8", 1, 1},
    {kTypeUInt16, u"UInt16", 2, 2},   {kTypeUInt32, u"UInt32", 4, 4},   {kTypeFloat, u"Float", 4, 4},
    {kTypeString, u"String", 0, 0},   {kTypeDomain, u"Domain", 0, 0},   {kTypeInt64, u"Int64", 8, 8},
    {kTypeUInt64, u"UInt64", 8, 8},
};

// Names accepted when reading, in the order they are tried (exact comparison unless noted).
struct DataTypeName {
  const char16_t* name;
  std::int32_t code;
};
constexpr DataTypeName kExactNames[] = {
    {u"Unknown", kTypeUnknown}, {u"Boolean", kTypeBoolean}, {u"Int8", kTypeInt8},   {u"Int16", kTypeInt16},
    {u"Int32", kTypeInt32},     {u"Int64", kTypeInt64},     {u"UInt8", kTypeUInt8}, {u"UInt16", kTypeUInt16},
    {u"UInt32", kTypeUInt32},   {u"UInt64", kTypeUInt64},   {u"Float", kTypeFloat}, {u"String", kTypeString},
};
constexpr DataTypeName kIecNames[] = {
    {u"SINT", kTypeInt8},   {u"INT", kTypeInt16},   {u"DINT", kTypeInt32},   {u"LINT", kTypeInt64},
    {u"USINT", kTypeUInt8}, {u"UINT", kTypeUInt16}, {u"UDINT", kTypeUInt32}, {u"ULINT", kTypeUInt64},
};

// Access texts by code: the written form, the DCF form, and the form accepted when reading.
struct AccessText {
  std::int32_t code;
  const char16_t* text;
  const char16_t* dcf;
};
constexpr AccessText kAccessTexts[] = {
    {kAccessRW, u"RW", u"rw"}, {kAccessRWR, u"RW", u"rwr"}, {kAccessRWW, u"RW", u"rww"},
    {kAccessWO, u"WO", u"wo"}, {kAccessRO, u"RO", u"ro"},   {kAccessConst, u"Const", u"const"},
};
// The order in which SetAccessTypeFromText compares.
constexpr DataTypeName kAccessNames[] = {{u"RW", kAccessRW}, {u"RWW", kAccessRWW}, {u"RWR", kAccessRWR},
                                         {u"WO", kAccessWO}, {u"RO", kAccessRO},   {u"Const", kAccessConst}};

bool EqualsNoCase(const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) {
  CStdStr<WCHAR> la(a);
  CStdStr<WCHAR> lb(b);
  return la.MakeLower() == lb.MakeLower();
}

const AccessText* FindAccess(std::int32_t code) {
  for (const AccessText& row : kAccessTexts) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

template <typename T>
T ReadLittle(const std::uint8_t* bytes) {
  T value{};
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

const ObjectDataTypeInfo* FindObjectDataType(std::int32_t code) {
  for (const ObjectDataTypeInfo& row : kDataTypes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

bool TextToAnsiBytes(const CStdStr<WCHAR>& text, std::string& bytes) {
  bytes = korvel::text::Utf16ToCp1252(text, '?');
  // A character without a byte came out as the replacement: the round trip tells it.
  return korvel::text::Cp1252ToUtf16(bytes) == static_cast<const std::u16string&>(text);
}

CStdStr<WCHAR> AnsiBytesToText(const std::uint8_t* bytes, std::size_t count) {
  return CStdStr<WCHAR>(korvel::text::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), count)));
}

CStdStr<WCHAR> FloatValueText(float value) {
  CStdStr<WCHAR> text;
  text.Format(u"%.3f", static_cast<double>(value));
  float back = 0.0f;
  CZubDataConversion conversion;
  if (conversion.DecTextToFloat(text, &back, false) && std::memcmp(&back, &value, sizeof(float)) == 0) return text;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
  CStdStr<WCHAR> shortest;
  for (const char* p = buffer; p != result.ptr; ++p) shortest.push_back(static_cast<WCHAR>(*p));
  return shortest;
}

}  // namespace korvel::exchange

using namespace korvel::exchange;

// ---- CObjectEntryBase --------------------------------------------------------------------------------

CObjectEntryBase::CObjectEntryBase() : m_className(u"CObjectEntryBase") {}
CObjectEntryBase::~CObjectEntryBase() = default;

bool CObjectEntryBase::HasUserLevel(const CStdStr<WCHAR>& level) const { return m_userLevels.Find(level.c_str()) >= 0; }

bool CObjectEntryBase::SetOwner(CObjectFilter* owner) {
  m_owner = owner;
  return true;
}

bool CObjectEntryBase::GetIndexText(CStdStr<WCHAR>& text) const {
  text.Format(u"0x%.4X", static_cast<unsigned>(m_index));
  return true;
}

CObjectEntry* CObjectEntryBase::FindEntry(std::uint16_t, std::uint8_t) { return nullptr; }

bool CObjectEntryBase::IsVisible() const { return m_owner != nullptr && m_owner->IsIndexVisible(m_name, m_index); }

void CObjectEntryBase::CopyBase(const CObjectEntryBase& other) {
  if (&other == this) return;
  m_owner = other.m_owner;
  m_index = other.m_index;
  m_name = other.m_name;
  m_objectType = other.m_objectType;
  m_userLevels = other.m_userLevels;
}

bool CObjectEntryBase::Reset() {
  m_index = 0;
  m_objectType = 0;
  m_name.clear();
  m_userLevels.clear();
  return true;
}

bool CObjectEntryBase::IsClass(const CStdStr<WCHAR>& name) const { return EqualsNoCase(m_className, name); }

namespace {

// The number the conversion gives of the text, into `field`; 0 there when it gives none.
template <class Field>
bool TakeNumber(const CStdStr<WCHAR>& text, Field& field,
                bool (CZubDataConversion::*convert)(CStdStr<WCHAR>, Field*, bool)) {
  CZubDataConversion conversion;
  Field value = 0;
  const bool converted = (conversion.*convert)(text, &value, false);
  field = converted ? value : 0;
  return converted;
}

}  // namespace

bool CObjectEntryBase::SetIndexFromText(const CStdStr<WCHAR>& text) {
  return TakeNumber(text, m_index, &CZubDataConversion::HexTextToUInt16);
}

bool CObjectEntryBase::SetObjectTypeFromText(const CStdStr<WCHAR>& text) {
  return TakeNumber(text, m_objectType, &CZubDataConversion::DecTextToUInt8);
}

// ---- CObjectEntry ------------------------------------------------------------------------------------

CObjectEntry::CObjectEntry() { CObjectEntry::SetClassName(); }
CObjectEntry::~CObjectEntry() = default;

void CObjectEntry::SetClassName() { m_className = u"CObjectEntry"; }

CObjectEntry* CObjectEntry::FindEntry(std::uint16_t index, std::uint8_t subIndex) {
  return index == m_index && subIndex == m_subIndex ? this : nullptr;
}

bool CObjectEntry::IsVisible() const {
  return m_owner != nullptr && m_owner->IsObjectVisible(m_name, m_index, m_subIndex);
}

CObjectEntryBase* CObjectEntry::Clone() const {
  auto* copy = new CObjectEntry;
  copy->CopyFrom(*this);
  return copy;
}

bool CObjectEntry::Reset() {
  CObjectEntryBase::Reset();
  m_subIndex = 0;
  m_dataType = kTypeUnknown;
  m_lowLimit.clear();
  m_highLimit.clear();
  m_accessType = kAccessRO;
  m_defaultValue.clear();
  m_pdoMapping = 0;
  m_objFlags = u"0";
  m_unit.clear();
  m_multiplier = 0.0f;
  m_numberFormat = kNumberFormatHex;
  return FreeValue();
}

bool CObjectEntry::FreeValue() {
  m_value.reset();
  m_valueSize = 0;
  return true;
}

bool CObjectEntry::IsSameObject(const CObjectEntry* other) const {
  return other != nullptr && (other == this || (other->m_index == m_index && other->m_subIndex == m_subIndex));
}

void CObjectEntry::CopyFrom(const CObjectEntry& other) {
  if (&other == this) return;
  CopyBase(other);
  m_subIndex = other.m_subIndex;
  m_dataType = other.m_dataType;
  m_accessType = other.m_accessType;
  m_pdoMapping = other.m_pdoMapping;
  m_lowLimit = other.m_lowLimit;
  m_highLimit = other.m_highLimit;
  m_defaultValue = other.m_defaultValue;
  m_objFlags = other.m_objFlags;
  m_numberFormat = other.m_numberFormat;
  m_unit = other.m_unit;
  m_multiplier = other.m_multiplier;
  FreeValue();
  if (other.m_valueSize != 0 && other.m_value) SetValueData(other.m_valueSize, other.m_value.get());
}

bool CObjectEntry::SetSubIndexFromText(const CStdStr<WCHAR>& text) {
  return TakeNumber(text, m_subIndex, &CZubDataConversion::HexTextToUInt8);
}

void CObjectEntry::SetDataTypeFromCode(std::int32_t code) {
  m_dataType = (code >= 1 && code <= 9) || code == kTypeDomain || code == kTypeInt64 || code == kTypeUInt64
                   ? code
                   : kTypeUnknown;
}

bool CObjectEntry::SetDataTypeFromName(const CStdStr<WCHAR>& name) {
  for (const DataTypeName& row : kExactNames) {
    if (name.EqualsText(row.name)) {
      m_dataType = row.code;
      return true;
    }
  }
  if (EqualsNoCase(name, u"Domain")) {
    m_dataType = kTypeDomain;
    return true;
  }
  for (const DataTypeName& row : kIecNames) {
    if (name.EqualsText(row.name)) {
      m_dataType = row.code;
      return true;
    }
  }
  m_dataType = name.Find(u"STRING") >= 0 ? kTypeString : kTypeUnknown;
  return true;
}

void CObjectEntry::GetDataTypeName(CStdStr<WCHAR>& name) const {
  const ObjectDataTypeInfo* row = FindObjectDataType(m_dataType);
  name = row != nullptr ? row->name : u"";
}

std::uint32_t CObjectEntry::GetDataTypeSize() const {
  const ObjectDataTypeInfo* row = FindObjectDataType(m_dataType);
  return row != nullptr ? row->typeSize : 0;
}

void CObjectEntry::GetDataTypeCodeText(CStdStr<WCHAR>& text) const {
  if (m_numberFormat == kNumberFormatDecimal) {
    text.Format(u"%i", m_dataType);
  } else {
    text.Format(u"0x%.2X", static_cast<unsigned>(m_dataType) & 0xFFu);
  }
}

bool CObjectEntry::SetAccessTypeFromText(const CStdStr<WCHAR>& text) {
  for (const DataTypeName& row : kAccessNames) {
    if (EqualsNoCase(text, row.name)) {
      m_accessType = row.code;
      return true;
    }
  }
  m_accessType = kAccessRO;
  return false;
}

bool CObjectEntry::GetAccessTypeText(CStdStr<WCHAR>& text, bool lowerCase) const {
  const AccessText* row = FindAccess(m_accessType);
  if (row == nullptr) {
    text.clear();
    return false;
  }
  text = row->text;
  if (lowerCase) text.MakeLower();
  return true;
}

bool CObjectEntry::GetDcfAccessTypeText(CStdStr<WCHAR>& text) const {
  const AccessText* row = FindAccess(m_accessType);
  if (row == nullptr) {
    text.clear();
    return false;
  }
  text = row->dcf;
  return true;
}

void CObjectEntry::SetObjFlagsFromInt(std::int32_t value) { m_objFlags.Format(u"%i", value); }

std::uint32_t CObjectEntry::GetObjFlagsValue() const {
  CZubDataConversion conversion;
  std::uint32_t value = 0;
  return conversion.DecTextToUInt32(m_objFlags, &value, false) ? value : 0;
}

void CObjectEntry::GetPdoMappingFlagText(CStdStr<WCHAR>& text) const { text = m_pdoMapping != 0 ? u"1" : u"0"; }

void CObjectEntry::SetPdoMappingFromFlagText(const CStdStr<WCHAR>& text) {
  m_pdoMapping = text.EqualsText(u"1") ? 1 : 0;
}

bool CObjectEntry::SetPdoMappingFromText(const CStdStr<WCHAR>& text) {
  for (const char16_t* word : {u"TPDO", u"RPDO", u"default", u"optional"}) {
    if (text.Find(word) >= 0) {
      m_pdoMapping = 1;
      return true;
    }
  }
  if (EqualsNoCase(text, u"t") || EqualsNoCase(text, u"r") || EqualsNoCase(text, u"tr")) {
    m_pdoMapping = 1;
    return true;
  }
  m_pdoMapping = 0;
  return text.Find(u"no") >= 0;
}

void CObjectEntry::GetPdoMappingText(CStdStr<WCHAR>& text) const {
  if (m_pdoMapping == 0) {
    text = u"no";
    return;
  }
  switch (m_accessType) {
    case kAccessRW:
    case kAccessRWR:
    case kAccessRWW: text = u"optional"; break;
    case kAccessWO: text = u"RPDO"; break;
    case kAccessRO: text = u"TPDO"; break;
    default: text = u"no"; break;
  }
}

bool CObjectEntry::SetNumberFormatFromText(const CStdStr<WCHAR>& text) {
  std::size_t first = 0;
  while (first < text.size() && !(text[first] >= u'0' && text[first] <= u'9')) ++first;
  const CStdStr<WCHAR> digits = first < text.size() ? CStdStr<WCHAR>(text.substr(first)) : text;
  if (IsUInt64DecimalText(digits)) {
    m_numberFormat = kNumberFormatDecimal;
    return true;
  }
  if (IsUInt64HexText(digits)) {
    m_numberFormat = kNumberFormatHex;
    return true;
  }
  m_numberFormat = kNumberFormatDecimal;
  return false;
}

bool CObjectEntry::SetValueFromText(const CStdStr<WCHAR>& text) {
  FreeValue();
  CZubDataConversion c;
  switch (m_dataType) {
    case kTypeBoolean: {
      CStdStr<WCHAR> upper(text);
      const std::uint16_t flag = EqualsNoCase(upper, u"TRUE") ? 1 : 0;
      return SetValueData(2, &flag);
    }
    case kTypeString: {
      std::string bytes;
      if (text.empty() || !TextToAnsiBytes(text, bytes)) return false;
      return SetValueData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    case kTypeInt8:
    case kTypeUInt8:
    case kTypeInt16:
    case kTypeUInt16:
    case kTypeInt32:
    case kTypeUInt32:
    case kTypeFloat:
    case kTypeInt64:
    case kTypeUInt64: break;
    default: return false;
  }
  AllocValue(FindObjectDataType(m_dataType)->storedSize);
  void* out = m_value.get();
  switch (m_dataType) {
    case kTypeInt8: return c.TextToInt8(text, static_cast<std::int8_t*>(out), false);
    case kTypeUInt8: return c.TextToUInt8(text, static_cast<std::uint8_t*>(out), false);
    case kTypeInt16: return c.TextToInt16(text, static_cast<std::int16_t*>(out), false);
    case kTypeUInt16: return c.TextToUInt16(text, static_cast<std::uint16_t*>(out), false);
    case kTypeInt32: return c.TextToInt32(text, static_cast<std::int32_t*>(out), false);
    case kTypeUInt32: return c.TextToUInt32(text, static_cast<std::uint32_t*>(out), false);
    case kTypeFloat: return c.TextToFloat(text, static_cast<float*>(out), false);
    case kTypeInt64: return c.TextToInt64(text, static_cast<std::int64_t*>(out), false);
    default: return c.TextToUInt64(text, static_cast<std::uint64_t*>(out), false);
  }
}

bool CObjectEntry::GetValueText(CStdStr<WCHAR>& text) const {
  if (!m_value) return false;
  const std::uint8_t* v = m_value.get();
  if (m_dataType == kTypeBoolean) {
    if (m_valueSize != 1 && m_valueSize != 2) return false;
  } else if (m_dataType != kTypeString && m_valueSize != GetDataTypeSize()) {
    return false;
  }
  if (m_accessType == kAccessWO) {
    text = u"Can't be read!";
    return true;
  }
  const bool hex = m_numberFormat == kNumberFormatHex;
  switch (m_dataType) {
    case kTypeBoolean: {
      const bool set = m_valueSize == 1 ? v[0] != 0 : ReadLittle<std::uint16_t>(v) != 0;
      text = set ? u"TRUE" : u"FALSE";
      return true;
    }
    case kTypeInt8:
      if (hex) {
        text.Format(u"0x%.2X", static_cast<unsigned>(v[0]));
      } else {
        text.Format(u"%i", static_cast<int>(static_cast<std::int8_t>(v[0])));
      }
      return true;
    case kTypeUInt8: text.Format(hex ? u"0x%.2X" : u"%hu", static_cast<unsigned>(v[0])); return true;
    case kTypeInt16:
      if (hex) {
        text.Format(u"0x%.4X", static_cast<unsigned>(ReadLittle<std::uint16_t>(v)));
      } else {
        text.Format(u"%hi", static_cast<int>(ReadLittle<std::int16_t>(v)));
      }
      return true;
    case kTypeUInt16:
      text.Format(hex ? u"0x%.4X" : u"%hu", static_cast<unsigned>(ReadLittle<std::uint16_t>(v)));
      return true;
    case kTypeInt32:
      if (hex) {
        text.Format(u"0x%.8X", ReadLittle<std::uint32_t>(v));
      } else {
        text.Format(u"%i", ReadLittle<std::int32_t>(v));
      }
      return true;
    case kTypeUInt32: text.Format(hex ? u"0x%.8X" : u"%u", ReadLittle<std::uint32_t>(v)); return true;
    case kTypeInt64:
      if (hex) {
        text.Format(u"0x%.16I64X", ReadLittle<std::uint64_t>(v));
      } else {
        text.Format(u"%I64i", ReadLittle<std::int64_t>(v));
      }
      return true;
    case kTypeUInt64: text.Format(hex ? u"0x%.16I64X" : u"%I64u", ReadLittle<std::uint64_t>(v)); return true;
    case kTypeFloat: text = FloatValueText(ReadLittle<float>(v)); return true;
    case kTypeString: text = AnsiBytesToText(v, m_valueSize); return true;
    default: return false;
  }
}

void CObjectEntry::AllocValue(std::uint32_t size) {
  m_valueSize = size;
  m_value.reset(size != 0 ? new std::uint8_t[size]() : nullptr);
}

bool CObjectEntry::SetValueData(std::uint32_t size, const void* bytes) {
  FreeValue();
  if (size == 0 || bytes == nullptr) return false;
  AllocValue(size);
  std::memcpy(m_value.get(), bytes, size);
  return true;
}

bool CObjectEntry::GetValueData(std::uint32_t size, void* out) const {
  if (out == nullptr || !m_value || m_valueSize == 0 || m_valueSize != size || m_accessType == kAccessWO) return false;
  std::memcpy(out, m_value.get(), size);
  return true;
}

bool CObjectEntry::IsSameValue(const CObjectEntry& other) const {
  if (m_valueSize != other.m_valueSize) return false;
  if (m_valueSize == 0) return true;
  return std::memcmp(m_value.get(), other.m_value.get(), m_valueSize) == 0;
}

// ---- CStructuredObjectEntry --------------------------------------------------------------------------

CStructuredObjectEntry::CStructuredObjectEntry() { CStructuredObjectEntry::SetClassName(); }
CStructuredObjectEntry::~CStructuredObjectEntry() = default;

void CStructuredObjectEntry::SetClassName() { m_className = u"CStructuredObjectEntry"; }

bool CStructuredObjectEntry::SetOwner(CObjectFilter* owner) {
  m_owner = owner;
  for (auto& sub : m_subEntries) sub->SetOwner(owner);
  return true;
}

CObjectEntry* CStructuredObjectEntry::FindEntry(std::uint16_t index, std::uint8_t subIndex) {
  for (auto& sub : m_subEntries) {
    if (CObjectEntry* found = sub->FindEntry(index, subIndex)) return found;
  }
  return nullptr;
}

CObjectEntryBase* CStructuredObjectEntry::Clone() const {
  auto* copy = new CStructuredObjectEntry;
  copy->CopyFrom(*this);
  return copy;
}

bool CStructuredObjectEntry::Reset() {
  CObjectEntryBase::Reset();
  RemoveAllSubEntries();
  return true;
}

bool CStructuredObjectEntry::FreeValue() {
  for (auto& sub : m_subEntries) sub->FreeValue();
  return true;
}

void CStructuredObjectEntry::CopyFrom(const CStructuredObjectEntry& other) {
  if (&other == this) return;
  CopyBase(other);
  RemoveAllSubEntries();
  for (const auto& sub : other.m_subEntries) {
    if (CObjectEntryBase* clone = sub->Clone()) m_subEntries.emplace_back(clone);
  }
}

bool CStructuredObjectEntry::AddSubEntry(const CObjectEntryBase* entry) {
  if (entry == nullptr) return false;
  CObjectEntryBase* clone = entry->Clone();
  if (clone == nullptr) return false;
  m_subEntries.emplace_back(clone);
  return true;
}

CObjectEntryWalker* CStructuredObjectEntry::CreateSubEntryWalker() {
  return new CObjectEntryWalker(&m_subEntries, true);
}

// ---- CObjectFilter -----------------------------------------------------------------------------------

bool CObjectFilter::IsNameAllowed(const CStdStr<WCHAR>& name) const {
  if (allowInternal != 0 || name.size() < 8) return true;
  return !EqualsNoCase(name.Left(8), u"Internal");
}

// ---- CObjectEntryWalker ------------------------------------------------------------------------------

CObjectEntryWalker::CObjectEntryWalker(CObjectEntryList* dictionaryEntries) : m_dictionary(dictionaryEntries) {}
CObjectEntryWalker::CObjectEntryWalker(CObjectEntryList* subEntries, bool) : m_subEntries(subEntries) {}
CObjectEntryWalker::~CObjectEntryWalker() = default;

bool CObjectEntryWalker::First() {
  if (m_subEntries != nullptr) {
    m_subPosition = m_subEntries->begin();
    return SettleSubEntries();
  }
  if (m_dictionary == nullptr) return false;
  m_nested.reset();
  m_dictionaryPosition = m_dictionary->begin();
  return SettleDictionary();
}

bool CObjectEntryWalker::Next() {
  if (m_subEntries != nullptr) {
    if (m_subPosition == m_subEntries->end()) return false;
    ++m_subPosition;
    return SettleSubEntries();
  }
  if (m_dictionary == nullptr || m_dictionaryPosition == m_dictionary->end()) return false;
  if (m_nested && m_nested->Next()) return true;
  ++m_dictionaryPosition;
  return SettleDictionary();
}

bool CObjectEntryWalker::SettleSubEntries() {
  while (m_subPosition != m_subEntries->end()) {
    if (*m_subPosition && (*m_subPosition)->IsVisible()) return true;
    ++m_subPosition;
  }
  return false;
}

// Stands on the first entry from the current position that yields a visible plain entry.
bool CObjectEntryWalker::SettleDictionary() {
  while (m_dictionaryPosition != m_dictionary->end()) {
    CObjectEntryBase* entry = m_dictionaryPosition->get();
    if (entry == nullptr) return false;
    if (entry->IsClass(u"CStructuredObjectEntry")) {
      m_nested.reset(static_cast<CStructuredObjectEntry*>(entry)->CreateSubEntryWalker());
      if (m_nested->First()) return true;
    } else if (entry->IsClass(u"CObjectEntry")) {
      m_nested.reset();
      if (entry->IsVisible()) return true;
    } else {
      return false;
    }
    ++m_dictionaryPosition;
  }
  return false;
}

CObjectEntry* CObjectEntryWalker::Current() const {
  if (m_subEntries != nullptr) {
    if (m_subPosition == m_subEntries->end()) return nullptr;
    return dynamic_cast<CObjectEntry*>(m_subPosition->get());
  }
  if (m_nested) return m_nested->Current();
  if (m_dictionary == nullptr || m_dictionaryPosition == m_dictionary->end()) return nullptr;
  CObjectEntryBase* entry = m_dictionaryPosition->get();
  return entry != nullptr && entry->IsClass(u"CObjectEntry") ? static_cast<CObjectEntry*>(entry) : nullptr;
}

// ---- CObjectDictionary -------------------------------------------------------------------------------

CObjectDictionary::CObjectDictionary() = default;
CObjectDictionary::~CObjectDictionary() { RemoveAllEntries(); }

bool CObjectDictionary::AddEntry(const CObjectEntryBase* entry) {
  if (entry == nullptr) return false;
  CObjectEntryBase* clone = entry->Clone();
  if (clone == nullptr) return false;
  clone->SetOwner(&filter);
  m_entries.emplace_back(clone);
  return true;
}

void CObjectDictionary::RemoveAllEntries() { m_entries.clear(); }

bool CObjectDictionary::CopyEntriesFrom(const CObjectDictionary& other) {
  CObjectEntryList copies;
  for (const auto& entry : other.m_entries) {
    CObjectEntryBase* clone = entry->Clone();
    if (clone == nullptr) return false;
    clone->SetOwner(&filter);
    copies.emplace_back(clone);
  }
  m_entries.swap(copies);
  return true;
}

void CObjectDictionary::SwapEntries(CObjectDictionary& other) {
  m_entries.swap(other.m_entries);
  for (auto& entry : m_entries) entry->SetOwner(&filter);
  for (auto& entry : other.m_entries) entry->SetOwner(&other.filter);
}

CObjectEntry* CObjectDictionary::FindEntry(std::uint16_t index, std::uint8_t subIndex) {
  for (auto& entry : m_entries) {
    if (CObjectEntry* found = entry->FindEntry(index, subIndex)) return found;
  }
  return nullptr;
}

CStdStr<WCHAR>& CObjectDictionary::GetEntryName(std::uint16_t index, std::uint8_t subIndex, CStdStr<WCHAR>& name) {
  CObjectEntry* entry = FindEntry(index, subIndex);
  name = entry != nullptr ? entry->GetName() : CStdStr<WCHAR>();
  return name;
}

CObjectEntryWalker* CObjectDictionary::CreateWalker() { return new CObjectEntryWalker(&m_entries); }

CObjectEntryBase* CObjectDictionary::GetEntryAtPosition(Position& position) {
  if (position == m_entries.end()) return nullptr;
  CObjectEntryBase* entry = position->get();
  ++position;
  return entry;
}
