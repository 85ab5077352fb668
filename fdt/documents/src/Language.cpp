#include "fdt/documents/Language.h"

#include "common/ZubDataConversion.h"
#include "fdt/documents/FdtArchive.h"
#include "fdt/documents/FdtXml.h"

using korvel::fdt::ReadAttribute;
using korvel::fdt::WriteAttributeIfSet;

// Created by class name only (never stored with a class tag).
KORVEL_IMPLEMENT_SERIAL(CLanguage, CObject, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CEnglishLanguage, CLanguage, 0xFFFF)

void CLanguage::SetLanguage(LONG languageId) {
  m_nLanguageId = languageId;
  switch (languageId) {
    case 1031: m_sLanguageName = u"German"; break;
    case 1033: m_sLanguageName = u"English"; break;
    default: m_sLanguageName = u"Unknown"; break;
  }
}

bool CLanguage::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return false;
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  ReadAttribute(*parser, u"languageId", m_sLanguageIdText);
  std::uint32_t languageId = 0;
  if (CDataConversionHelper::DecTextToUInt32(m_sLanguageIdText, &languageId, false)) {
    SetLanguage(static_cast<LONG>(languageId));
  }
  return true;
}

bool CLanguage::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:LanguageId");
  WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  WriteAttributeIfSet(*parser, u"languageId", m_sLanguageIdText);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CLanguage::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_nLanguageId;
    korvel::fdt::WriteTexts(ar, {&m_sLanguageName, &m_sNodeId, &m_sLanguageIdText});
    return;
  }
  LONG languageId = 0;
  ar >> languageId;
  std::vector<std::u16string> texts = korvel::fdt::ReadTexts(ar, 3);
  m_nLanguageId = languageId;
  m_sLanguageName = texts[0];
  m_sNodeId = texts[1];
  m_sLanguageIdText = texts[2];
}

bool CLanguage::operator==(const CLanguage& other) const {
  if (this == &other) return true;
  return m_nLanguageId == other.m_nLanguageId && m_sLanguageName == other.m_sLanguageName &&
         m_sNodeId == other.m_sNodeId && m_sLanguageIdText == other.m_sLanguageIdText;
}

CEnglishLanguage::CEnglishLanguage() {
  m_sLanguageIdText = u"1033";
  SetLanguage(1033);
}
