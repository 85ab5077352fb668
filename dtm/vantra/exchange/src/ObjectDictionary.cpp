#include "dtm/vantra/exchange/ObjectDictionary.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "common/ZubDataConversion.h"
#include "platform/text/codec.h"

namespace korvel::exchange {
namespace {

// Names written, type sizes and the bytes a value set from text holds (0 for the types of any length). A
// Boolean's type size is 1 while a value set from text (or read from a controller) holds 2 bytes; both
// sizes are Boolean values.
constexpr ObjectDataTypeInfo kDataTypes[] = {
    {kTypeUnknown, u"Unknown", 0, 0},
    {kTypeBoolean, u"Boolean", 1, 2},
    {kTypeInt8, u"Int8", 1, 1},
    {kTypeInt16, u"Int16", 2, 2},
    {kTypeInt32, u"Int32", 4, 4},
    {kTypeUInt8, u"UInt8", 1, 1},
    {kTypeUInt16, u"UInt16", 2, 2},
    {kTypeUInt32, u"UInt32", 4, 4},
    {kTypeFloat, u"Float", 4, 4},
    {kTypeString, u"String", 0, 0},
    {kTypeOctetString, u"OctetString", 0, 0},
    {kTypeUnicodeString, u"UnicodeString", 0, 0},
    {kTypeTimeOfDay, u"TimeOfDay", 6, 6},
    {kTypeTimeDifference, u"TimeDifference", 6, 6},
    {kTypeDomain, u"Domain", 0, 0},
    {kTypeInt24, u"Int24", 3, 3},
    {kTypeDouble, u"Double", 8, 8},
    {kTypeInt40, u"Int40", 5, 5},
    {kTypeInt48, u"Int48", 6, 6},
    {kTypeInt56, u"Int56", 7, 7},
    {kTypeInt64, u"Int64", 8, 8},
    {kTypeUInt24, u"UInt24", 3, 3},
    {kTypeUInt40, u"UInt40", 5, 5},
    {kTypeUInt48, u"UInt48", 6, 6},
    {kTypeUInt56, u"UInt56", 7, 7},
    {kTypeUInt64, u"UInt64", 8, 8},
};

// The integer types of every width: their bytes and sign.
struct IntegerType {
  std::int32_t code;
  int bytes;
  bool isSigned;
};
constexpr IntegerType kIntegerTypes[] = {
    {kTypeInt8, 1, true},    {kTypeInt16, 2, true},   {kTypeInt24, 3, true},   {kTypeInt32, 4, true},
    {kTypeInt40, 5, true},   {kTypeInt48, 6, true},   {kTypeInt56, 7, true},   {kTypeInt64, 8, true},
    {kTypeUInt8, 1, false},  {kTypeUInt16, 2, false}, {kTypeUInt24, 3, false}, {kTypeUInt32, 4, false},
    {kTypeUInt40, 5, false}, {kTypeUInt48, 6, false}, {kTypeUInt56, 7, false}, {kTypeUInt64, 8, false},
};

const IntegerType* FindIntegerType(std::int32_t code) {
  for (const IntegerType& row : kIntegerTypes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// Names accepted when reading, in the order they are tried (exact comparison unless noted).
struct DataTypeName {
  const char16_t* name;
  std::int32_t code;
};
constexpr DataTypeName kExactNames[] = {
    {u"Unknown", kTypeUnknown},
    {u"Boolean", kTypeBoolean},
    {u"Int8", kTypeInt8},
    {u"Int16", kTypeInt16},
    {u"Int32", kTypeInt32},
    {u"Int64", kTypeInt64},
    {u"UInt8", kTypeUInt8},
    {u"UInt16", kTypeUInt16},
    {u"UInt32", kTypeUInt32},
    {u"UInt64", kTypeUInt64},
    {u"Float", kTypeFloat},
    {u"String", kTypeString},
    // The names the model writes for the types it gained later.
    {u"OctetString", kTypeOctetString},
    {u"UnicodeString", kTypeUnicodeString},
    {u"TimeOfDay", kTypeTimeOfDay},
    {u"TimeDifference", kTypeTimeDifference},
    {u"Int24", kTypeInt24},
    {u"Double", kTypeDouble},
    {u"Int40", kTypeInt40},
    {u"Int48", kTypeInt48},
    {u"Int56", kTypeInt56},
    {u"UInt24", kTypeUInt24},
    {u"UInt40", kTypeUInt40},
    {u"UInt48", kTypeUInt48},
    {u"UInt56", kTypeUInt56},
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

CStdStr<WCHAR> ForeignDataTypeName(std::int32_t code) {
  struct Named {
    std::int32_t code;
    const char16_t* name;
  };
  static constexpr Named kComplex[] = {
      {0x20, u"PDO_COMMUNICATION_PARAMETER"}, {0x21, u"PDO_MAPPING"}, {0x22, u"SDO_PARAMETER"}, {0x23, u"IDENTITY"}};
  for (const Named& row : kComplex) {
    if (row.code == code) return row.name;
  }
  if (code >= 0x40 && code <= 0x5F) return u"manufacturer-specific";
  if (code >= 0x60 && code <= 0x25F) return u"device profile specific";
  return u"reserved";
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

bool CObjectEntry::SetDataTypeFromCode(std::int32_t code) {
  const bool known = FindObjectDataType(code) != nullptr;
  m_dataType = known ? code : kTypeUnknown;
  return known;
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

namespace {

constexpr std::uint64_t WidthMask(int bytes) {
  return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
}

// An integer text of a type of `bytes` bytes into its bit pattern: decimal, "0x" hexadecimal (the type's
// pattern; a signed type with its top bit set is negative) or, for a signed type, negative hexadecimal.
// The widths of the conversions of the whole model keep their rules; the others take the rules of the
// 64-bit width within their own range.
bool IntegerBits(std::u16string_view text, int bytes, bool isSigned, std::uint64_t& bits) {
  const int width = 8 * bytes;
  const std::uint64_t mask = WidthMask(bytes);
  if (text.size() > 3 && text.substr(0, 3) == u"-0x") {
    std::uint64_t magnitude = 0;
    if (!isSigned || !CZubDataConversion::TextToIntegerBits(text.substr(1), 8, false, magnitude)) return false;
    if (magnitude > (std::uint64_t{1} << (width - 1))) return false;
    bits = (0 - magnitude) & mask;
    return true;
  }
  std::uint64_t value = 0;
  if (bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8) {
    if (!CZubDataConversion::TextToIntegerBits(text, bytes, isSigned, value)) return false;
    bits = value & mask;
    return true;
  }
  const bool hex = text.size() >= 2 && text.substr(0, 2) == u"0x";
  if (!CZubDataConversion::TextToIntegerBits(text, 8, isSigned && !hex, value)) return false;
  if (hex || !isSigned) {
    if ((value & ~mask) != 0) return false;
  } else {
    const auto signedValue = static_cast<std::int64_t>(value);
    const std::int64_t limit = std::int64_t{1} << (width - 1);
    if (signedValue < -limit || signedValue >= limit) return false;
  }
  bits = value & mask;
  return true;
}

// The pattern of a type of `bytes` bytes as a signed number.
std::int64_t SignExtended(std::uint64_t bits, int bytes) {
  if (bytes >= 8) return static_cast<std::int64_t>(bits);
  const std::uint64_t top = std::uint64_t{1} << (8 * bytes - 1);
  return static_cast<std::int64_t>((bits ^ top) - top);
}

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Bytes written as pairs of hexadecimal digits, blanks between the pairs allowed.
bool HexBytes(const CStdStr<WCHAR>& text, std::string& bytes) {
  bytes.clear();
  int high = -1;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t') {
      if (high >= 0) return false;
      continue;
    }
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high << 4 | digit));
      high = -1;
    }
  }
  return high < 0 && !bytes.empty();
}

// A decimal REAL64 text (an optional sign, digits, a point, an exponent) into its value.
bool DecimalDouble(const CStdStr<WCHAR>& text, double& value) {
  std::string narrow;
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    narrow.push_back(static_cast<char>(c));
  }
  if (narrow.empty()) return false;
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  return result.ec == std::errc() && result.ptr == last;
}

// The shortest decimal text that reads back to the same REAL64; an infinity or a NaN as its bits.
CStdStr<WCHAR> DoubleText(double value) {
  CStdStr<WCHAR> text;
  if (!std::isfinite(value)) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    text.Format(u"0x%.16I64X", bits);
    return text;
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  for (const char* p = buffer; p != result.ptr; ++p) text.push_back(static_cast<WCHAR>(*p));
  return text;
}

// TIME_OF_DAY and TIME_DIFFERENCE as the files write them, "days milliseconds": the milliseconds (28 bits)
// in the first four bytes, the days in the two after them.
constexpr std::uint32_t kMillisecondsLimit = 1u << 28;

bool DaysAndMilliseconds(const CStdStr<WCHAR>& text, std::uint8_t out[6]) {
  std::uint64_t fields[2] = {};
  int field = -1;
  bool inNumber = false;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t') {
      inNumber = false;
      continue;
    }
    if (c < u'0' || c > u'9') return false;
    if (!inNumber) {
      if (++field > 1) return false;
      inNumber = true;
    }
    fields[field] = fields[field] * 10 + static_cast<std::uint64_t>(c - u'0');
    if (fields[field] > 0xFFFFFFFFu) return false;
  }
  if (field != 1 || fields[0] > 0xFFFF || fields[1] >= kMillisecondsLimit) return false;
  const auto ms = static_cast<std::uint32_t>(fields[1]);
  const auto days = static_cast<std::uint16_t>(fields[0]);
  std::memcpy(out, &ms, 4);
  std::memcpy(out + 4, &days, 2);
  return true;
}

}  // namespace

bool CObjectEntry::SetValueFromText(const CStdStr<WCHAR>& text) {
  FreeValue();
  CZubDataConversion c;
  if (const IntegerType* integer = FindIntegerType(m_dataType)) {
    std::uint64_t bits = 0;
    if (!IntegerBits(text, integer->bytes, integer->isSigned, bits)) {
      // The value stays allocated, as the typed conversions always left it.
      AllocValue(static_cast<std::uint32_t>(integer->bytes));
      return false;
    }
    return SetValueData(static_cast<std::uint32_t>(integer->bytes), &bits);
  }
  switch (m_dataType) {
    case kTypeBoolean: {
      CStdStr<WCHAR> upper(text);
      std::uint64_t number = 0;
      const bool set = EqualsNoCase(upper, u"TRUE") ||
                       (CZubDataConversion::TextToIntegerBits(text, 8, false, number) && number != 0);
      const std::uint16_t flag = set ? 1 : 0;
      return SetValueData(2, &flag);
    }
    case kTypeString: {
      std::string bytes;
      if (text.empty() || !TextToAnsiBytes(text, bytes)) return false;
      return SetValueData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    case kTypeUnicodeString: {
      if (text.empty()) return false;
      std::string bytes;
      for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
      }
      return SetValueData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    case kTypeOctetString:
    case kTypeDomain: {
      std::string bytes;
      if (!HexBytes(text, bytes)) return false;
      return SetValueData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    case kTypeTimeOfDay:
    case kTypeTimeDifference: {
      std::uint8_t bytes[6] = {};
      if (!DaysAndMilliseconds(text, bytes)) return false;
      return SetValueData(6, bytes);
    }
    case kTypeFloat: AllocValue(4); return c.TextToFloat(text, reinterpret_cast<float*>(m_value.get()), false);
    case kTypeDouble: {
      double value = 0;
      std::uint64_t bits = 0;
      if (text.size() >= 2 && text.substr(0, 2) == u"0x") {
        if (!CZubDataConversion::TextToIntegerBits(text, 8, false, bits)) return false;
        return SetValueData(8, &bits);
      }
      if (!DecimalDouble(text, value)) return false;
      return SetValueData(8, &value);
    }
    default: return false;
  }
}

bool CObjectEntry::GetValueText(CStdStr<WCHAR>& text) const {
  if (!m_value) return false;
  if (m_accessType == kAccessWO) {
    if (!GetStoredValueText(text)) return false;
    text = u"Can't be read!";
    return true;
  }
  return GetStoredValueText(text);
}

bool CObjectEntry::GetStoredValueText(CStdStr<WCHAR>& text) const {
  if (!m_value) return false;
  const std::uint8_t* v = m_value.get();
  const std::uint32_t typeSize = GetDataTypeSize();
  if (m_dataType == kTypeBoolean) {
    if (m_valueSize != 1 && m_valueSize != 2) return false;
  } else if (typeSize != 0 && m_valueSize != typeSize) {
    return false;
  }
  const bool hex = m_numberFormat == kNumberFormatHex;
  if (const IntegerType* integer = FindIntegerType(m_dataType)) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, v, static_cast<std::size_t>(integer->bytes));
    if (hex) {
      text.Format(u"0x%.*I64X", 2 * integer->bytes, bits);
    } else if (integer->isSigned) {
      text.Format(u"%I64i", SignExtended(bits, integer->bytes));
    } else {
      text.Format(u"%I64u", bits);
    }
    return true;
  }
  switch (m_dataType) {
    case kTypeBoolean: {
      const bool set = m_valueSize == 1 ? v[0] != 0 : ReadLittle<std::uint16_t>(v) != 0;
      text = set ? u"TRUE" : u"FALSE";
      return true;
    }
    case kTypeFloat: text = FloatValueText(ReadLittle<float>(v)); return true;
    case kTypeDouble: text = DoubleText(ReadLittle<double>(v)); return true;
    case kTypeString: text = AnsiBytesToText(v, m_valueSize); return true;
    case kTypeUnicodeString: {
      if (m_valueSize % 2 != 0) return false;
      text.clear();
      for (std::uint32_t i = 0; i < m_valueSize; i += 2) text.push_back(static_cast<char16_t>(v[i] | (v[i + 1] << 8)));
      return true;
    }
    case kTypeOctetString:
    case kTypeDomain: {
      text.clear();
      for (std::uint32_t i = 0; i < m_valueSize; ++i) {
        CStdStr<WCHAR> pair;
        pair.Format(u"%.2X", static_cast<unsigned>(v[i]));
        text += pair;
      }
      return true;
    }
    case kTypeTimeOfDay:
    case kTypeTimeDifference:
      text.Format(u"%u %u", static_cast<unsigned>(ReadLittle<std::uint16_t>(v + 4)),
                  ReadLittle<std::uint32_t>(v) & (kMillisecondsLimit - 1));
      return true;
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
