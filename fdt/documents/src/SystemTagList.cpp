#include "fdt/documents/SystemTagList.h"

#include "fdt/documents/FdtArchive.h"

using korvel::fdt::ReadAttribute;

// Created by class name only (never stored with a class tag).
KORVEL_IMPLEMENT_SERIAL(CChannelReference, CObject, 0xFFFF)

namespace {

// The "systemTag" of every "DtmSystemTag" of the first "DtmSystemTagList" child, appended in order.
void ReadSystemTags(XML_PARSER& parser, std::vector<CStdStr<WCHAR>>& tags) {
  korvel::fdt::WithFirstChild(parser, u"DtmSystemTagList", [&] {
    korvel::fdt::ForEachChild(parser, u"DtmSystemTag", [&] {
      CStdStr<WCHAR> tag;
      ReadAttribute(parser, u"systemTag", tag);
      tags.push_back(tag);
    });
  });
}

}  // namespace

bool CDtmParentList::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return false;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  korvel::fdt::WithFirstChild(*parser, u"DtmPrimaryParentSystemTag",
                              [&] { ReadAttribute(*parser, u"systemTag", m_sPrimaryParentSystemTag); });
  ReadSystemTags(*parser, m_SystemTags);
  return true;
}

bool CDtmChildList::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return false;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadSystemTags(*parser, m_SystemTags);
  return true;
}

bool CDtmChildList::GetSystemTags(std::vector<CStdStr<WCHAR>>* tags) const {
  if (tags == nullptr) return false;
  *tags = m_SystemTags;
  return true;
}

void CChannelReference::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  ReadAttribute(*parser, u"idref", m_sIdRef);
}

void CChannelReference::Serialize(CArchive& ar) { korvel::fdt::SerializeTexts(ar, {&m_sNodeId, &m_sIdRef}); }

bool CChannelReferences::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return false;
  korvel::fdt::WithFirstChild(*parser, u"fdt:ChannelReferences",
                              [&] { korvel::fdt::AppendChildren(*parser, u"fdt:ChannelReference", m_References); });
  return true;
}

void CDtmSystemTagList::OnNode() {
  if (korvel::fdt::IsElement(*this, "DtmParentList")) {
    m_pParentList = std::make_unique<CDtmParentList>();
    m_pParentList->ReadXml(this);
  } else if (korvel::fdt::IsElement(*this, "DtmChildList")) {
    m_pChildList = std::make_unique<CDtmChildList>();
    m_pChildList->ReadXml(this);
  }
}

// Defined here, so that creating a document never clears its parser's memory block first.
CDtmSystemTagList::CDtmSystemTagList() = default;
