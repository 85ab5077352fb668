#pragma once
// The small parts of a functions document: the status flags, the icon reference, the FDT application id
// and its list, the MIME type and the "open with" program of a document. Each reads itself from the element
// at the cursor (only the attributes present change it) and, where a DTM writes it, appends its element
// under the cursor and returns the cursor to where it was.
#include <memory>
#include <vector>

#include "fdt/documents/FdtXml.h"
#include "platform/ui/types.h"

class CStatus {
 public:
  // "fdt:nodeId", then "toggle", "checked", "enabled", "hidden", "separator", each when present. A flag is
  // false only for the text "0".
  void ReadXml(XML_PARSER* parser);
  // Appends "Status" with the five flags as "1" or "0" (no node id). False for a null parser.
  bool WriteXml(XML_PARSER* parser) const;

  CStdStr<WCHAR> m_sNodeId;
  LONG m_nToggle = 0;
  LONG m_nChecked = 0;
  LONG m_nEnabled = 1;
  LONG m_nHidden = 0;
  LONG m_nSeparator = 0;
};

class CIcon {
 public:
  CIcon() { Clear(); }

  // "fdt:nodeId", "path", "ressourceId", each when present.
  void ReadXml(XML_PARSER* parser);
  // Appends "Icon": "fdt:nodeId" when not empty, "path" always, "ressourceId" when not empty. False for a
  // null parser.
  bool WriteXml(XML_PARSER* parser) const;
  void Clear();
  // The icon resource numbered by the low 16 bits of the resource id (a decimal text) in the module file at
  // `modulePath`, read as data, at `width` x `height`. Null when the id is no decimal number or 0, or the
  // file has no such sound icon.
  HICON LoadIcon(const CStdStr<WCHAR>& modulePath, int width, int height) const;

  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sPath;
  CStdStr<WCHAR> m_sResourceId;
};

// The FDT application ids, 1 ("fdtAdjustSetValue") to 12 ("fdtOnlineParameterize").
inline constexpr LONG kApplicationIdConfiguration = 4;
// The value of an application-id text, compared without regard to case; 0 for any other text.
LONG ApplicationIdFromText(const CStdStr<WCHAR>& text);
// The text of a value; empty outside 1 to 12.
CStdStr<WCHAR> ApplicationIdToText(LONG value);

class CApplicationId {
 public:
  // "fdt:nodeId" when present; the value from "appId:ApplicationId" or, as the DTMs write it,
  // "applicationId" (the first one present).
  void ReadXml(XML_PARSER* parser);
  // Appends "appId:ApplicationId" with "applicationId" = the value's text. False for a null parser.
  bool WriteXml(XML_PARSER* parser) const;

  CStdStr<WCHAR> m_sNodeId;
  LONG m_nValue = kApplicationIdConfiguration;
};

class CApplicationIds {
 public:
  CApplicationIds() = default;
  CApplicationIds(const CApplicationIds&) = delete;
  // Copies the node id and replaces the list by copies of the other's entries.
  CApplicationIds& operator=(const CApplicationIds& other);

  // With the cursor on "appId:FDTApplicationIds": "fdt:nodeId" when present, then one new entry per
  // "appId:ApplicationId" child, appended.
  void ReadXml(XML_PARSER* parser);

  CStdStr<WCHAR> m_sNodeId;
  korvel::fdt::OwnedList<CApplicationId> m_Ids;
};

class CMimeType {
 public:
  // "mime-type" when present.
  void ReadXml(XML_PARSER* parser);
  CStdStr<WCHAR> m_sMimeType;
};

class COpenWith {
 public:
  CStdStr<WCHAR> m_sProgramName;
};
