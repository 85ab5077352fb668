#pragma once
// One communication type of a bus category: the element "fdt:CommunicationTypeEntry" with its node identifier
// and the type text, from which the entry derives whether the type is supported (0) or required (1).
#include "common/StdString.h"
#include "common/XmlParser.h"
#include "platform/archive/archive.h"

class CCommunicationTypeEntry : public CObject {
  KORVEL_DECLARE_SERIAL(CCommunicationTypeEntry)

 public:
  enum { kSupported = 0, kRequired = 1 };

  CCommunicationTypeEntry() = default;

  // Appends "fdt:CommunicationTypeEntry" with "nodeId" and "communicationType", each when not empty (the
  // value itself does not travel); false for a null parser.
  bool WriteXml(XML_PARSER* parser) const;
  // "nodeId" and "communicationType" (with its value) when present. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Stores the text; the value is 1 for "required" in any case, 0 for every other text.
  void SetCommunicationType(const CStdStr<WCHAR>& type);
  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }
  // Equal node identifiers, equal type texts (exact) and equal values.
  bool IsEqual(const CCommunicationTypeEntry& other) const;
  // The node identifier and the type text, then the value as a 16-bit word. Loading changes nothing unless
  // the whole image was read; a damaged image raises CArchiveException.
  void Serialize(CArchive& ar) override;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetCommunicationType() const { return m_sCommunicationType; }
  LONG GetCommunicationTypeValue() const { return m_nCommunicationType; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sCommunicationType;
  LONG m_nCommunicationType = kSupported;
};
