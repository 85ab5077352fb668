#pragma once
// One user-interface language of a device type: the element "fdt:LanguageId" of "fdt:SupportedLanguages".
// A language also travels in the class library's archive. CEnglishLanguage is the language a new device type
// supports: English, 1033.
#include "common/StdString.h"
#include "common/XmlParser.h"
#include "platform/archive/archive.h"

class CLanguage : public CObject {
  KORVEL_DECLARE_SERIAL(CLanguage)

 public:
  CLanguage() = default;

  // Stores the Windows language identifier and sets the name: "German" (1031), "English" (1033) or
  // "Unknown".
  void SetLanguage(LONG languageId);
  // Reads "nodeId" and "languageId" when present, then takes the identifier from the identifier text when
  // that is a decimal number (otherwise identifier and name stay). False only for a null parser.
  bool ReadXml(XML_PARSER* parser);
  // Appends "fdt:LanguageId" with "nodeId" and "languageId", each when not empty; false for a null parser.
  bool WriteXml(XML_PARSER* parser) const;
  // The identifier as a 32-bit integer, then the name, the node identifier and the identifier text.
  // Loading changes nothing unless the whole image was read; a damaged image raises CArchiveException.
  void Serialize(CArchive& ar) override;

  // Equal identifiers and equal name, node identifier and identifier text (exact).
  bool operator==(const CLanguage& other) const;

  LONG GetLanguageId() const { return m_nLanguageId; }
  CStdStr<WCHAR> GetLanguageName() const { return m_sLanguageName; }
  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetLanguageIdText() const { return m_sLanguageIdText; }
  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }
  void SetLanguageIdText(const CStdStr<WCHAR>& text) { m_sLanguageIdText = text; }

 protected:
  LONG m_nLanguageId = 0;
  CStdStr<WCHAR> m_sLanguageName;
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sLanguageIdText;
};

class CEnglishLanguage : public CLanguage {
  KORVEL_DECLARE_SERIAL(CEnglishLanguage)

 public:
  CEnglishLanguage();
};
