/*
 * Holds one communication type entry, a node id plus a type, and moves it between XML and a binary
 * archive. The type is kept twice: as the text that was read, which goes back into XML unchanged,
 * and as a number derived from it. Setting the type updates both, while loading from an archive
 * restores each from its own stored value.
 */
#include "fdt/documents/CommunicationTypeEntry.h"

#include <string_view>

#include "common/XmlReader.h"
#include "fdt/documents/FdtArchive.h"
#include "fdt/documents/FdtXml.h"

using korvel::fdt::ReadAttribute;
using korvel::fdt::WriteAttributeIfSet;

// Created by class name only (never stored with a class tag).
KORVEL_IMPLEMENT_SERIAL(CCommunicationTypeEntry, CObject, 0xFFFF)

bool CCommunicationTypeEntry::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:CommunicationTypeEntry");
  WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  WriteAttributeIfSet(*parser, u"communicationType", m_sCommunicationType);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CCommunicationTypeEntry::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  CStdStr<WCHAR> type;
  // Without the attribute, both the type text and its number keep their earlier values.
  if (ReadAttribute(*parser, u"communicationType", type)) SetCommunicationType(type);
}

// The comparison ignores case, and only "required" gives kRequired. An unknown or empty text
// counts as kSupported, yet the text itself is kept as given.
void CCommunicationTypeEntry::SetCommunicationType(const CStdStr<WCHAR>& type) {
  m_sCommunicationType = type;
  if (CompareNoCase(type, u"supported") == 0) {
    m_nCommunicationType = kSupported;
  } else {
    m_nCommunicationType = CompareNoCase(type, u"required") == 0 ? kRequired : kSupported;
  }
}

bool CCommunicationTypeEntry::IsEqual(const CCommunicationTypeEntry& other) const {
  if (this == &other) return true;
  // The other's type text counts up to its first NUL character.
  const std::u16string_view otherType(other.m_sCommunicationType.c_str());
  return m_sNodeId == other.m_sNodeId && std::u16string_view(m_sCommunicationType) == otherType &&
         m_nCommunicationType == other.m_nCommunicationType;
}

void CCommunicationTypeEntry::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    korvel::fdt::WriteTexts(ar, {&m_sNodeId, &m_sCommunicationType});
    ar << static_cast<WORD>(m_nCommunicationType);
    return;
  }
  // Reading must follow the order of storing: the two texts first, node id before type, then the
  // number as a WORD.
  std::vector<std::u16string> texts = korvel::fdt::ReadTexts(ar, 2);
  WORD value = 0;
  ar >> value;
  m_sNodeId = texts[0];
  m_sCommunicationType = texts[1];
  m_nCommunicationType = value;
}
