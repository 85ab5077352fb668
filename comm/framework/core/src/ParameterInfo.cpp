#include "comm/framework/core/ParameterInfo.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "FrameworkText.h"
#include "common/ParameterSet.h"
#include "common/ZubDataConversion.h"
#include "platform/archive/archive.h"

namespace korvel::comm {
namespace {

struct DataType {
  std::uint32_t code;
  std::uint32_t size;
  const char16_t* name;  // null: no name (empty text)
};

// The data types with their element sizes and names in text and XML.
constexpr DataType kDataTypes[] = {
    {kTypeNone, 0, u"Unknown"},  {kTypeBool, 4, u"Bool"},   {kTypeInt8, 1, u"Int8"},     {kTypeInt16, 2, u"Int16"},
    {kTypeInt32, 4, u"Int32"},   {kTypeUInt8, 1, u"UInt8"}, {kTypeUInt16, 2, u"UInt16"}, {kTypeUInt32, 4, u"UInt32"},
    {kTypeFloat, 4, u"Float"},   {kTypeText, 0, nullptr},   {kTypeOctets, 0, u"Void"},   {kTypeInt64, 8, u"Int64"},
    {kTypeUInt64, 8, u"UInt64"},
};

const DataType* FindType(std::uint32_t code) {
  for (const DataType& type : kDataTypes) {
    if (type.code == code) return &type;
  }
  return nullptr;
}

bool IsVariable(std::uint32_t type) { return type == kTypeText || type == kTypeOctets; }

std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, std::uint32_t size) {
  std::uint64_t value = 0;
  for (std::uint32_t i = size; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

void WriteLittleEndian(std::uint8_t* bytes, std::uint64_t value, std::uint32_t size) {
  for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The smallest stored parameter: an empty narrow name (one byte) and seven int32 values.
constexpr ULONGLONG kMinimumParameterBytes = 1 + 7 * 4;

}  // namespace

std::uint32_t ElementSize(std::uint32_t type) {
  const DataType* found = FindType(type);
  return found != nullptr ? found->size : 0;
}

}  // namespace korvel::comm

using namespace korvel::comm;

CParameterBase::~CParameterBase() { FreeValue(); }

void CParameterBase::FreeValue() {
  std::free(m_pValue);
  m_pValue = nullptr;
  m_dValueLength = 0;
  m_dValueCapacity = 0;
}

void CParameterBase::Reset() {
  m_sName.clear();
  m_dIndex = 0;
  m_bEditable = 1;
  m_bVisible = 1;
  m_dType = 0;
  m_dElementCount = 1;
  m_bSecret = false;
  FreeValue();
}

void CParameterBase::MaskValue() {
  if (m_pValue != nullptr) std::memset(m_pValue, '*', m_dValueLength);
}

CParameterBase& CParameterBase::operator=(const CParameterBase& other) {
  if (this == &other) return *this;
  Reset();
  m_sName = other.m_sName;
  m_dIndex = other.m_dIndex;
  m_bEditable = other.m_bEditable;
  m_bVisible = other.m_bVisible;
  m_dType = other.m_dType;
  m_dElementCount = other.m_dElementCount;
  m_bSecret = other.m_bSecret;
  if (other.m_pValue != nullptr && other.m_dValueLength > 0) {
    m_pValue = static_cast<std::uint8_t*>(std::malloc(other.m_dValueLength));
    if (m_pValue == nullptr) throw std::bad_alloc();
    std::memcpy(m_pValue, other.m_pValue, other.m_dValueLength);
    m_dValueLength = other.m_dValueLength;
    m_dValueCapacity = other.m_dValueLength;
  }
  return *this;
}

void CParameterBase::Init(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, std::uint32_t elementCount,
                          bool visible, bool editable) {
  m_dIndex = index;
  m_sName = std::move(name);
  m_dType = type;
  m_dElementCount = elementCount;
  m_bVisible = visible ? 1 : 0;
  m_bEditable = editable ? 1 : 0;
  AllocateValue();
}

void CParameterBase::AllocateValue() {
  FreeValue();
  const std::uint64_t length = std::uint64_t{ElementSize(m_dType)} * m_dElementCount;
  if (length == 0) return;
  // An element count read from a file or a peer may ask for gigabytes; no value is that large.
  if (length > kMaxValueLength) throw std::bad_alloc();
  m_pValue = static_cast<std::uint8_t*>(std::calloc(length, 1));
  if (m_pValue == nullptr) throw std::bad_alloc();
  m_dValueLength = static_cast<std::uint32_t>(length);
  m_dValueCapacity = m_dValueLength;
}

bool CParameterBase::SetData(std::uint32_t length, const void* bytes) {
  if (IsVariable(m_dType)) {
    if (bytes == nullptr || length == 0) {
      FreeValue();
      return true;
    }
    // `length` counts the bytes the source holds, for text too (two bytes a character): callers pass the
    // sizes of their own buffers, and nothing beyond them may be read.
    if (m_pValue == nullptr || length > m_dValueCapacity) {
      FreeValue();
      m_pValue = static_cast<std::uint8_t*>(std::malloc(length));
      if (m_pValue == nullptr) return false;
      m_dValueCapacity = length;
    } else if (length < m_dValueLength) {
      // What the shorter value no longer covers (a secret, perhaps) does not stay behind.
      std::memset(m_pValue + length, 0, m_dValueLength - length);
    }
    std::memcpy(m_pValue, bytes, length);
    m_dValueLength = length;
    return true;
  }
  if (bytes == nullptr || length == 0) return false;
  const std::uint32_t copied = length < m_dValueLength ? length : m_dValueLength;
  if (copied > 0) std::memcpy(m_pValue, bytes, copied);
  return length == m_dValueLength;
}

CStdStr<WCHAR> CParameterBase::GetTypeText() const {
  const DataType* type = FindType(m_dType);
  if (type == nullptr || type->name == nullptr) return {};
  CStdStr<WCHAR> text(type->name);
  if (type->size > 0 && m_dElementCount > 1) text += FormatText(u"[%i]", static_cast<int>(m_dElementCount));
  return text;
}

bool CParameterBase::SetTypeFromText(const CStdStr<WCHAR>& text) {
  FreeValue();
  CStdStr<WCHAR> name = text;
  std::uint32_t count = 1;
  const std::size_t open = text.find(u'[');
  const std::size_t close = text.find(u']');
  if (open != std::u16string::npos && close != std::u16string::npos) {
    name = text.substr(0, open);
    const CStdStr<WCHAR> countText = close > open ? text.substr(open + 1, close - open - 1) : std::u16string();
    CZubDataConversion conversion;
    if (!conversion.DecTextToUInt32(countText, &count, false)) return false;
  }
  m_dElementCount = count;
  const DataType* found = nullptr;
  for (const DataType& type : kDataTypes) {
    // "Unknown" is a shown name only; it is not read back as a type.
    if (type.code != kTypeNone && type.name != nullptr && EqualsNoCase(name, type.name)) found = &type;
  }
  if (found == nullptr) {
    m_dType = kTypeNone;
    return false;
  }
  m_dType = found->code;
  // A count read from a text that no value of a 32-bit length can hold is refused, not thrown.
  try {
    AllocateValue();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

CStdStr<WCHAR> CParameterBase::GetValueAsText() const {
  if (m_pValue == nullptr || m_dValueLength == 0) return {};
  CStdStr<WCHAR> text;
  if (m_dType == kTypeOctets) {
    for (std::uint32_t i = 0; i < m_dValueLength; ++i) {
      if (i > 0) text += u' ';
      text += FormatText(u"0x%.2X", static_cast<unsigned>(m_pValue[i]));
    }
    return text;
  }
  const std::uint32_t size = ElementSize(m_dType);
  // Elements outside the value show nothing but their separator, which the trim removes again; a count
  // taken from an archive may be far larger than the value, so they are not visited.
  const std::uint32_t held = size > 0 ? m_dValueLength / size : 0;
  const std::uint32_t shown = m_dElementCount < held ? m_dElementCount : held;
  for (std::uint32_t i = 0; i < shown; ++i) {
    const std::uint64_t value = ReadLittleEndian(m_pValue + std::uint64_t{i} * size, size);
    switch (size) {
      case 1: text += FormatText(u"0x%.2X", static_cast<unsigned>(value)); break;
      case 2: text += FormatText(u"0x%.4X", static_cast<unsigned>(value)); break;
      case 4:
        text += m_dType == kTypeBool ? CStdStr<WCHAR>(value != 0 ? u"True" : u"False")
                                     : FormatText(u"0x%.8X", static_cast<unsigned>(value));
        break;
      default: text += FormatText(u"0x%.16I64X", static_cast<unsigned long long>(value)); break;
    }
    text += u' ';
  }
  return Trimmed(text);
}

namespace {

template <class T>
using Parser = bool (CZubDataConversion::*)(CStdStr<WCHAR>, T*, bool);

// The bit pattern of a parsed element, as it is stored in the value.
template <class T>
std::uint64_t BitsOf(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    std::uint32_t pattern = 0;
    std::memcpy(&pattern, &value, sizeof pattern);
    return pattern;
  } else {
    return static_cast<std::make_unsigned_t<T>>(value);
  }
}

// A token that begins with "0x" goes to the type's hexadecimal parser, any other to its decimal one.
template <class Hex, class Dec>
bool ParseElement(const CStdStr<WCHAR>& token, bool hex, bool showMessage, Parser<Hex> hexParser, Parser<Dec> decParser,
                  std::uint64_t& bits) {
  CZubDataConversion conversion;
  if (hex) {
    Hex value{};
    if (!(conversion.*hexParser)(token, &value, showMessage)) return false;
    bits = BitsOf(value);
  } else {
    Dec value{};
    if (!(conversion.*decParser)(token, &value, showMessage)) return false;
    bits = BitsOf(value);
  }
  return true;
}

}  // namespace

bool CParameterBase::StoreElement(std::uint32_t position, const CStdStr<WCHAR>& token, bool showMessage) {
  if (token.empty()) return false;
  const bool hex = token.size() >= 2 && token[0] == u'0' && (token[1] == u'x' || token[1] == u'X');
  using C = CZubDataConversion;
  std::uint64_t bits = 0;
  bool parsed = false;
  switch (m_dType) {
    case kTypeBool:
      bits = EqualsNoCase(token, u"True") ? 1 : 0;
      parsed = true;
      break;
    case kTypeInt8: parsed = ParseElement(token, hex, showMessage, &C::HexTextToInt8, &C::DecTextToInt8, bits); break;
    case kTypeInt16:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToInt16, &C::DecTextToInt16, bits);
      break;
    case kTypeInt32:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToInt32, &C::DecTextToInt32, bits);
      break;
    case kTypeUInt8:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToUInt8, &C::DecTextToUInt8, bits);
      break;
    case kTypeUInt16:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToUInt16, &C::DecTextToUInt16, bits);
      break;
    case kTypeUInt32:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToUInt32, &C::DecTextToUInt32, bits);
      break;
    case kTypeFloat:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToFloatBits, &C::DecTextToFloat, bits);
      break;
    case kTypeInt64:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToUInt64, &C::DecTextToInt64, bits);
      break;
    case kTypeUInt64:
      parsed = ParseElement(token, hex, showMessage, &C::HexTextToUInt64, &C::DecTextToUInt64, bits);
      break;
    default: return false;  // text and unknown codes have no parser
  }
  if (!parsed) return false;
  const std::uint32_t size = ElementSize(m_dType);
  if (std::uint64_t{position} + size <= m_dValueLength) WriteLittleEndian(m_pValue + position, bits, size);
  return true;
}

bool CParameterBase::SetValueFromText(const CStdStr<WCHAR>& text, bool showMessage) {
  CStdStr<WCHAR> rest = Trimmed(text);
  if (m_dType == kTypeOctets) {
    std::basic_string<std::uint8_t> octets;
    CZubDataConversion conversion;
    while (!rest.empty()) {
      std::uint8_t byte = 0;
      if (conversion.HexTextToUInt8(NextToken(rest), &byte, showMessage)) octets.push_back(byte);
    }
    // False only when the bytes cannot be stored.
    return SetData(static_cast<std::uint32_t>(octets.size()), octets.empty() ? nullptr : octets.data());
  }
  bool result = false;
  const std::uint32_t size = ElementSize(m_dType);
  for (std::uint32_t i = 0; i < m_dElementCount; ++i) {
    // Once the tokens are used up every further element fails alike; the count alone (from an archive)
    // does not make the loop run on.
    if (rest.empty()) return false;
    // A position past the value (or past 32 bits) is stored nowhere; it must not wrap onto the value.
    const std::uint64_t position = std::uint64_t{i} * size;
    const auto at = static_cast<std::uint32_t>(position < m_dValueLength ? position : m_dValueLength);
    result = StoreElement(at, NextToken(rest), showMessage);
  }
  return result;
}

CStdStr<WCHAR> CParameterBase::GetIndexText() const { return FormatText(u"%i", static_cast<int>(m_dIndex)); }

void CParameterBase::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_sName << static_cast<DWORD>(m_dIndex) << static_cast<LONG>(m_bEditable) << static_cast<LONG>(m_bVisible)
       << static_cast<DWORD>(m_dType) << static_cast<DWORD>(m_dElementCount) << static_cast<DWORD>(m_dValueLength);
    if (m_dValueLength > 0) ar.Write(m_pValue, m_dValueLength);
    return;
  }
  Reset();
  m_sName = ar.ReadWideString();
  DWORD index = 0, type = 0, count = 0, length = 0;
  LONG editable = 0, visible = 0;
  ar >> index >> editable >> visible >> type >> count >> length;
  m_dIndex = index;
  m_bEditable = editable;
  m_bVisible = visible;
  m_dType = type;
  m_dElementCount = count;
  if (length == 0) return;
  // ReadBytes checks the length against the bytes present before it allocates.
  const std::vector<BYTE> value = ar.ReadBytes(length);
  m_pValue = static_cast<std::uint8_t*>(std::malloc(length));
  if (m_pValue == nullptr) throw std::bad_alloc();
  std::memcpy(m_pValue, value.data(), length);
  m_dValueLength = length;
  m_dValueCapacity = length;
}

bool CParameterBase::WriteXml(CXXMLFile::CElement* parent, CXXMLFile* document) const {
  if (parent == nullptr || document == nullptr) return false;
  CXXMLFile::CElement* element = AddNamedChild(parent, ElementName());
  if (element == nullptr) return false;
  element->SetAttribute(u"Id", GetIndexText());
  element->SetAttribute(u"Name", m_sName);
  element->SetAttribute(u"Type", GetTypeText());
  element->SetAttribute(u"Value", GetValueAsText());
  if (HasEditableAttribute() && m_bEditable == 0) element->SetAttribute(u"Editable", u"False");
  if (m_bVisible == 0) element->SetAttribute(u"Visible", u"False");
  return true;
}

bool CParameterBase::ReadXml(CXXMLFile::CElement* element, CXXMLFile* document) {
  if (element == nullptr || document == nullptr || !EqualsNoCase(element->m_sText, ElementName())) return false;
  CStdStr<WCHAR> text;
  std::int32_t index = 0;
  CZubDataConversion conversion;
  if (!FindAttribute(element, u"Id", &text) || !conversion.DecTextToInt32(text, &index, false)) return false;
  m_dIndex = static_cast<std::uint32_t>(index);
  if (!FindAttribute(element, u"Name", &text)) return false;
  m_sName = text;
  if (!FindAttribute(element, u"Type", &text) || !SetTypeFromText(text)) return false;
  if (!FindAttribute(element, u"Value", &text) || !SetValueFromText(text, false)) return false;
  m_bVisible = !FindAttribute(element, u"Visible", &text) || EqualsNoCase(text, u"True");
  if (HasEditableAttribute()) m_bEditable = !FindAttribute(element, u"Editable", &text) || EqualsNoCase(text, u"True");
  return true;
}

CParameterInfo::~CParameterInfo() {
  DeleteParameters();
  DeleteReturnParameters();
}

void CParameterInfo::DeleteParameters() { korvel::common::DeleteAllOwned(m_Parameters); }
void CParameterInfo::DeleteReturnParameters() { korvel::common::DeleteAllOwned(m_ReturnParameters); }

CParameterInfo& CParameterInfo::operator=(const CParameterInfo& other) {
  if (this == &other) return *this;
  DeleteParameters();
  DeleteReturnParameters();
  for (const CParameter* parameter : other.m_Parameters) {
    auto* copy = new CParameter;
    *copy = *parameter;
    m_Parameters.push_back(copy);
  }
  for (const CReturnParameter* parameter : other.m_ReturnParameters) {
    auto* copy = new CReturnParameter;
    copy->Assign(*parameter);
    m_ReturnParameters.push_back(copy);
  }
  return *this;
}

namespace {
template <class Parameter>
Parameter* FindByIndex(const std::list<Parameter*>& parameters, std::uint32_t index) {
  for (Parameter* parameter : parameters) {
    if (parameter->GetIndex() == index) return parameter;
  }
  return nullptr;
}

bool CopyValue(const CParameterBase* parameter, void* buffer, std::uint32_t length) {
  if (parameter == nullptr || buffer == nullptr || length == 0) return false;
  const std::uint32_t available = parameter->GetValueLength();
  const std::uint32_t copied = length < available ? length : available;
  if (copied > 0) std::memcpy(buffer, parameter->GetValue(), copied);
  return available >= length;
}

template <class Parameter>
void StoreList(CArchive& ar, const std::list<Parameter*>& parameters) {
  ar << static_cast<DWORD>(parameters.size());
  for (Parameter* parameter : parameters) parameter->Serialize(ar);
}

template <class Parameter>
void LoadList(CArchive& ar, std::list<Parameter*>& parameters) {
  korvel::common::DeleteAllOwned(parameters);
  DWORD count = 0;
  ar >> count;
  // A count that the remaining bytes cannot hold is refused before any parameter is made.
  ar.EnsureAvailable(ULONGLONG{count} * kMinimumParameterBytes);
  for (DWORD i = 0; i < count; ++i) {
    auto* parameter = new Parameter;
    parameters.push_back(parameter);
    parameter->Serialize(ar);
  }
}

template <class Parameter>
bool WriteList(const std::list<Parameter*>& parameters, CXXMLFile::CElement* parent, CXXMLFile* document,
               bool visibleOnly, bool& written) {
  bool result = true;
  for (const Parameter* parameter : parameters) {
    if (visibleOnly && !parameter->IsVisible()) continue;
    if (parameter->WriteXml(parent, document)) {
      written = true;
    } else {
      result = false;
    }
  }
  return result;
}

template <class Parameter>
bool ReadInto(std::list<Parameter*>& parameters, CXXMLFile::CElement* element, CXXMLFile* document) {
  auto* parameter = new Parameter;
  if (!parameter->ReadXml(element, document)) {
    delete parameter;
    return false;
  }
  parameters.push_back(parameter);
  return true;
}
}  // namespace

CParameter* CParameterInfo::FindParameter(std::uint32_t index) const { return FindByIndex(m_Parameters, index); }
CReturnParameter* CParameterInfo::FindReturnParameter(std::uint32_t index) const {
  return FindByIndex(m_ReturnParameters, index);
}

namespace {
template <class Parameter>
Parameter* FindOrAppend(std::list<Parameter*>& parameters, std::uint32_t index) {
  if (Parameter* existing = FindByIndex(parameters, index)) return existing;
  auto* parameter = new Parameter;
  parameters.push_back(parameter);
  return parameter;
}
}  // namespace

CParameter* CParameterInfo::FindOrAppendParameter(std::uint32_t index) { return FindOrAppend(m_Parameters, index); }
CReturnParameter* CParameterInfo::FindOrAppendReturnParameter(std::uint32_t index) {
  return FindOrAppend(m_ReturnParameters, index);
}

bool CParameterInfo::GetParameterData(std::uint32_t index, void* buffer, std::uint32_t length) const {
  return CopyValue(FindParameter(index), buffer, length);
}

bool CParameterInfo::GetReturnParameterData(std::uint32_t index, void* buffer, std::uint32_t length) const {
  return CopyValue(FindReturnParameter(index), buffer, length);
}

void CParameterInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreList(ar, m_Parameters);
    StoreList(ar, m_ReturnParameters);
  } else {
    LoadList(ar, m_Parameters);
    LoadList(ar, m_ReturnParameters);
  }
}

bool CParameterInfo::WriteXml(CXXMLFile::CElement* parent, CXXMLFile* document, bool visibleOnly) const {
  if (parent == nullptr || document == nullptr) return false;
  CXXMLFile::CElement* element = AddNamedChild(parent, u"ParameterInfo");
  if (element == nullptr) return false;
  bool written = false;
  bool result = WriteList(m_Parameters, element, document, visibleOnly, written);
  result = WriteList(m_ReturnParameters, element, document, visibleOnly, written) && result;
  if (!written) RemoveChild(parent, element);
  return result;
}

bool CParameterInfo::ReadXml(CXXMLFile::CElement* element, CXXMLFile* document) {
  if (element == nullptr || document == nullptr || !EqualsNoCase(element->m_sText, u"ParameterInfo")) return false;
  for (CXXMLFile::CElementPart* part : *element) {
    if (part->m_nKind != 0) continue;
    auto* child = static_cast<CXXMLFile::CElement*>(part);
    if (EqualsNoCase(child->m_sText, u"Parameter")) {
      if (!ReadInto(m_Parameters, child, document)) return false;
    } else if (EqualsNoCase(child->m_sText, u"ReturnParameter")) {
      if (!ReadInto(m_ReturnParameters, child, document)) return false;
    }
  }
  return true;
}
