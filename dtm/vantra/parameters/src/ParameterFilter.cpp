#include "dtm/vantra/parameters/ParameterFilter.h"

#include <algorithm>
#include <sstream>

#include "common/XmlReader.h"
#include "common/ZubDataConversion.h"
#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"

using namespace korvel::parameters;

namespace {
std::u16string HexText(unsigned value, int digits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(static_cast<std::size_t>(digits), u'0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return u"0x" + text;
}

template <class T>
bool Contains(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void SerializeWord(CArchive& ar, std::uint16_t& value) {
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(value);
  } else {
    WORD word = 0;
    ar >> word;
    value = word;
  }
}
}  // namespace

void CParameterFilter::Clear() {
  m_visible.clear();
  m_visibleIds.clear();
  m_structured.clear();
  m_structuredIds.clear();
}

void CParameterFilter::SetName(const std::u16string& name) {
  m_name = name;
  m_passAll = false;
}

void CParameterFilter::ShowAll() {
  Clear();
  m_passAll = true;
}

bool CParameterFilter::IsVisible(std::uint16_t index, std::uint8_t subIndex) const {
  return m_passAll || IsVisibleParameter(index, subIndex);
}

bool CParameterFilter::IsStructuredIndex(std::uint16_t index) const {
  return m_passAll || Contains(m_structured, index);
}

bool CParameterFilter::IsVisibleParameter(std::uint16_t index, std::uint8_t subIndex) const {
  const auto found = m_visible.find(index);
  return found != m_visible.end() && Contains(found->second, subIndex);
}

bool CParameterFilter::ContainsVisibleUniqueId(const std::u16string& uniqueId) const {
  return Contains(m_visibleIds, uniqueId);
}

bool CParameterFilter::ContainsStructuredUniqueId(const std::u16string& uniqueId) const {
  return Contains(m_structuredIds, uniqueId);
}

bool CParameterFilter::AddVisibleParameter(const std::u16string& uniqueId, std::uint16_t index, std::uint8_t subIndex) {
  if (!Contains(m_visibleIds, uniqueId)) m_visibleIds.push_back(uniqueId);
  if (!IsVisibleParameter(index, subIndex)) {
    m_passAll = false;
    m_visible[index].push_back(subIndex);
  }
  return true;
}

bool CParameterFilter::AddVisibleParameterText(const std::u16string& indexText, const std::u16string& subIndexText) {
  CZubDataConversion conversion;
  std::uint16_t index = 0;
  std::uint8_t subIndex = 0;
  if (!conversion.HexTextToUInt16(indexText, &index, false) ||
      !conversion.HexTextToUInt8(subIndexText, &subIndex, false))
    return false;
  if (!IsVisibleParameter(index, subIndex)) {
    m_passAll = false;
    m_visible[index].push_back(subIndex);
  }
  return true;
}

bool CParameterFilter::AddStructuredParameter(const std::u16string& uniqueId, std::uint16_t index) {
  if (m_visible.find(index) == m_visible.end()) {
    m_passAll = false;
    m_structured.push_back(index);
  }
  if (!uniqueId.empty() && !Contains(m_structuredIds, uniqueId)) m_structuredIds.push_back(uniqueId);
  return true;
}

bool CParameterFilter::AddStructuredParameterText(const std::u16string& uniqueId, const std::u16string& indexText) {
  std::uint16_t index = 0;
  if (!CZubDataConversion().HexTextToUInt16(indexText, &index, false)) return false;
  return AddStructuredParameter(uniqueId, index);
}

bool CParameterFilter::RemoveVisibleParameter(const std::u16string& uniqueId, std::uint16_t index,
                                              std::uint8_t subIndex) {
  const auto found = m_visible.find(index);
  if (found == m_visible.end()) return false;
  auto& list = found->second;
  const auto position = std::find(list.begin(), list.end(), subIndex);
  if (position == list.end()) return false;
  list.erase(position);
  if (list.empty()) m_visible.erase(found);
  const auto id = std::find(m_visibleIds.begin(), m_visibleIds.end(), uniqueId);
  if (id != m_visibleIds.end()) m_visibleIds.erase(id);
  return true;
}

bool CParameterFilter::RemoveStructuredIndex(std::uint16_t index) {
  const auto found = std::find(m_structured.begin(), m_structured.end(), index);
  if (found == m_structured.end()) return false;
  m_structured.erase(found);
  return true;
}

bool CParameterFilter::RemoveStructuredParameter(std::uint16_t index) {
  RemoveStructuredIndex(index);
  m_visible.erase(index);
  return true;
}

void CParameterFilter::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_name);
    ar.WriteWideString(m_description);
    WriteInt32(ar, static_cast<std::int32_t>(m_structured.size()));
    for (std::uint16_t index : m_structured) SerializeWord(ar, index);
    WriteStringList(ar, m_structuredIds);
    WriteInt32(ar, static_cast<std::int32_t>(m_visible.size()));
    for (const auto& [key, subIndexes] : m_visible) {
      WriteInt32(ar, static_cast<std::int32_t>(subIndexes.size()));
      for (const std::uint8_t subIndex : subIndexes) {
        std::uint16_t index = key;
        SerializeWord(ar, index);
        ar << static_cast<BYTE>(subIndex);
      }
    }
    WriteStringList(ar, m_visibleIds);
    return;
  }
  ShowAll();
  m_name = ar.ReadWideString();
  m_description = ar.ReadWideString();
  const std::int32_t structuredCount = ReadCount(ar, 2);
  for (std::int32_t i = 0; i < structuredCount; ++i) {
    std::uint16_t index = 0;
    SerializeWord(ar, index);
    AddStructuredParameter(std::u16string(), index);
  }
  std::vector<std::u16string> ids;
  ReadStringList(ar, ids);
  for (const auto& id : ids) {
    if (!Contains(m_structuredIds, id)) m_structuredIds.push_back(id);
  }
  const std::int32_t indexCount = ReadCount(ar, 4);
  for (std::int32_t i = 0; i < indexCount; ++i) {
    const std::int32_t pairs = ReadCount(ar, 3);
    for (std::int32_t k = 0; k < pairs; ++k) {
      std::uint16_t index = 0;
      BYTE subIndex = 0;
      SerializeWord(ar, index);
      ar >> subIndex;
      if (!IsVisibleParameter(index, subIndex)) {
        m_passAll = false;
        m_visible[index].push_back(subIndex);
      }
    }
  }
  ReadStringList(ar, ids);
  for (const auto& id : ids) {
    if (!Contains(m_visibleIds, id)) m_visibleIds.push_back(id);
  }
}

bool CParameterFilter::WriteXml(CXmlDocumentWriter& writer) const {
  XML_PARSER* document = writer.GetParser();
  if (document == nullptr) return false;
  XML_PARSER::Node* start = document->GetCurrentNode();
  const auto write = [&]() {
    if (!writer.AddElement(u"ParameterFilter")) return false;
    if (!writer.AddElementWithText(u"Name", m_name) || !writer.AddElementWithText(u"Description", m_description))
      return false;
    const std::size_t structuredPairs = std::min(m_structured.size(), m_structuredIds.size());
    for (std::size_t i = 0; i < structuredPairs; ++i) {
      if (!writer.AddElement(u"StructuredParameter") || !writer.AddElementWithText(u"UniqueId", m_structuredIds[i]) ||
          !writer.AddElementWithText(u"Index", HexText(m_structured[i], 4)) || !writer.LeaveElement())
        return false;
    }
    std::size_t n = 0;
    for (const auto& [index, subIndexes] : m_visible) {
      for (const std::uint8_t subIndex : subIndexes) {
        if (n >= m_visibleIds.size()) return true;
        if (!writer.AddElement(u"VisibleParameter") || !writer.AddElementWithText(u"UniqueId", m_visibleIds[n]) ||
            !writer.AddElementWithText(u"Index", HexText(index, 4)) ||
            !writer.AddElementWithText(u"SubIndex", HexText(subIndex, 2)) || !writer.LeaveElement())
          return false;
        ++n;
      }
    }
    return true;
  };
  const bool ok = write();
  document->SetCurrentNode(start);
  return ok;
}

bool CParameterFilter::ReadXml(CXmlReader& reader, int n) {
  ShowAll();
  XML_PARSER* document = reader.GetDocument();
  if (document == nullptr) return false;
  XML_PARSER::Node* start = document->GetCurrentNode();
  if (!reader.GotoChild(u"ParameterFilter", n)) return false;
  const auto read = [&]() {
    CStdStr<WCHAR> text;
    if (!reader.ReadElementText(u"Name", 0, text)) return false;
    m_name = text;
    if (!reader.ReadElementText(u"Description", 0, text)) return false;
    m_description = text;
    bool ok = true;
    for (int k = 0; reader.GotoChild(u"StructuredParameter", k); ++k) {
      CStdStr<WCHAR> uniqueId;
      CStdStr<WCHAR> index;
      reader.ReadElementText(u"UniqueId", 0, uniqueId);
      // An element without its index names no parameter: it is skipped, not filled from the one before.
      if (!reader.ReadElementText(u"Index", 0, index) || !AddStructuredParameterText(uniqueId, index)) ok = false;
      reader.GotoParent();
    }
    if (!ok) return false;
    for (int k = 0; reader.GotoChild(u"VisibleParameter", k); ++k) {
      CStdStr<WCHAR> uniqueId;
      CStdStr<WCHAR> index;
      CStdStr<WCHAR> subIndex;
      reader.ReadElementText(u"UniqueId", 0, uniqueId);
      if (!reader.ReadElementText(u"Index", 0, index) || !reader.ReadElementText(u"SubIndex", 0, subIndex)) {
        ok = false;
      } else {
        if (!Contains(m_visibleIds, static_cast<const std::u16string&>(uniqueId))) m_visibleIds.push_back(uniqueId);
        if (!AddVisibleParameterText(index, subIndex)) ok = false;
      }
      reader.GotoParent();
    }
    return ok;
  };
  const bool ok = read();
  document->SetCurrentNode(start);
  return ok;
}

bool CParameterFilter::GetXmlText(std::u16string* text) const {
  if (text == nullptr) return false;
  CXmlDocumentWriter writer;
  std::ostringstream stream;
  writer.SetOutputStream(&stream);
  if (!writer.AddDeclaration() || !WriteXml(writer) || !writer.WriteToStream()) return false;
  *text = korvel::text::Utf8ToUtf16(stream.str());
  return true;
}
