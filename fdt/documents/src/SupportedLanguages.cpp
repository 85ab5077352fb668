#include "fdt/documents/SupportedLanguages.h"

using korvel::fdt::ReadAttribute;
using korvel::fdt::WriteAttributeIfSet;

CSupportedLanguages& CSupportedLanguages::operator=(const CSupportedLanguages& other) {
  if (this == &other) return *this;
  // Every copy is a plain language, whatever the class of its source.
  korvel::fdt::OwnedList<CLanguage> copies;
  for (const auto& language : other.m_Languages) copies.push_back(std::make_unique<CLanguage>(*language));
  m_Languages = std::move(copies);
  m_sNodeId = other.m_sNodeId;
  return *this;
}

void CSupportedLanguages::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  korvel::fdt::AppendChildren(*parser, u"fdt:LanguageId", m_Languages);
}

bool CSupportedLanguages::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:SupportedLanguages");
  WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  if (!korvel::fdt::WriteEach(m_Languages, *parser)) return false;
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CSupportedLanguages::IsEqual(const CSupportedLanguages& other) const {
  return m_sNodeId != other.m_sNodeId ||
         korvel::fdt::EveryElementFoundIn(m_Languages, other.m_Languages,
                                          [](const CLanguage& a, const CLanguage& b) { return a == b; });
}

void CDeviceIcon::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  ReadAttribute(*parser, u"path", m_sPath);
  ReadAttribute(*parser, u"ressourceId", m_sResourceId);
}

bool CDeviceIcon::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:DeviceIcon");
  WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  parser->SetAttribute(u"path", m_sPath);
  WriteAttributeIfSet(*parser, u"ressourceId", m_sResourceId);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CDeviceIcon::operator==(const CDeviceIcon& other) const {
  return m_sNodeId == other.m_sNodeId && m_sPath == other.m_sPath && m_sResourceId == other.m_sResourceId;
}
