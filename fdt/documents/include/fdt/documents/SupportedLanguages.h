#pragma once
// Two parts of a device type: the languages the DTM offers for it ("fdt:SupportedLanguages") and its icon
// ("fdt:DeviceIcon", by file path or by resource number).
#include "fdt/documents/FdtXml.h"
#include "fdt/documents/Language.h"

class CSupportedLanguages {
 public:
  CSupportedLanguages() = default;
  virtual ~CSupportedLanguages() = default;
  CSupportedLanguages& operator=(const CSupportedLanguages& other);

  // "nodeId" when present, then every "fdt:LanguageId" child appended as a new language (the list is not
  // emptied first). Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Appends "fdt:SupportedLanguages" ("nodeId" when not empty) with one element per language; false for a
  // null parser or a failing language.
  bool WriteXml(XML_PARSER* parser) const;
  // The list comparison of device-type matching: lists with different node identifiers count as equal;
  // otherwise every language of this list must have an equal language in the other.
  bool IsEqual(const CSupportedLanguages& other) const;

  void DeleteAll() { m_Languages.clear(); }
  // Takes over the language.
  void Add(CLanguage* language) { m_Languages.emplace_back(language); }
  const korvel::fdt::OwnedList<CLanguage>& GetLanguages() const { return m_Languages; }
  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }

 private:
  korvel::fdt::OwnedList<CLanguage> m_Languages;
  CStdStr<WCHAR> m_sNodeId;
};

class CDeviceIcon {
 public:
  virtual ~CDeviceIcon() = default;

  // "nodeId", "path" and "ressourceId", each when present. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Appends "fdt:DeviceIcon" with "nodeId" (when not empty), "path" (always) and "ressourceId" (when not
  // empty); false for a null parser.
  bool WriteXml(XML_PARSER* parser) const;
  bool operator==(const CDeviceIcon& other) const;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetPath() const { return m_sPath; }
  CStdStr<WCHAR> GetResourceId() const { return m_sResourceId; }
  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }
  void SetPath(const CStdStr<WCHAR>& path) { m_sPath = path; }
  void SetResourceId(const CStdStr<WCHAR>& resourceId) { m_sResourceId = resourceId; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sPath;
  CStdStr<WCHAR> m_sResourceId;
};
