#pragma once
// The DTMs above and below a DTM in the frame's topology, named by system tags ("DtmParentList" and
// "DtmChildList" of the system tag list document), and the channels a device is connected to
// ("fdt:ChannelReferences" of the DTM parameter document).
#include <vector>

#include "fdt/documents/FdtXml.h"
#include "platform/archive/archive.h"

class CDtmParentList {
 public:
  virtual ~CDtmParentList() = default;

  // With the cursor on "DtmParentList": "fdt:nodeId", the "systemTag" of the first
  // "DtmPrimaryParentSystemTag" child, and one system tag per "DtmSystemTag" of the first "DtmSystemTagList"
  // child (empty for one without "systemTag"), each when present. The cursor stays. False for a null parser.
  bool ReadXml(XML_PARSER* parser);

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetPrimaryParentSystemTag() const { return m_sPrimaryParentSystemTag; }
  const std::vector<CStdStr<WCHAR>>& GetSystemTags() const { return m_SystemTags; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sPrimaryParentSystemTag;
  std::vector<CStdStr<WCHAR>> m_SystemTags;
};

class CDtmChildList {
 public:
  virtual ~CDtmChildList() = default;

  // As the parent list, without a primary parent.
  bool ReadXml(XML_PARSER* parser);
  // Empties the array, then copies every system tag into it in order; false for a null array.
  bool GetSystemTags(std::vector<CStdStr<WCHAR>>* tags) const;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  std::vector<CStdStr<WCHAR>> m_SystemTags;
};

class CChannelReference : public CObject {
  KORVEL_DECLARE_SERIAL(CChannelReference)

 public:
  CChannelReference() = default;

  // "nodeId" and "idref", each when present. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // The node identifier, then the referenced identifier; loading changes nothing unless both were read.
  void Serialize(CArchive& ar) override;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetIdRef() const { return m_sIdRef; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sIdRef;
};

class CChannelReferences {
 public:
  virtual ~CChannelReferences() = default;

  // With the cursor on the element that holds "fdt:ChannelReferences" (a device): appends one reference per
  // "fdt:ChannelReference" child of the first "fdt:ChannelReferences" (existing references stay). The cursor
  // stays. False for a null parser.
  bool ReadXml(XML_PARSER* parser);
  void DeleteAll() { m_References.clear(); }

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  const korvel::fdt::OwnedList<CChannelReference>& GetReferences() const { return m_References; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  korvel::fdt::OwnedList<CChannelReference> m_References;
};

// The topology's answer about a DTM's neighbours: each "DtmParentList" or "DtmChildList" element of a loaded
// text replaces the parent or child list by a new one read from it.
class CDtmSystemTagList : public XML_PARSER {
 public:
  CDtmSystemTagList();
  CDtmSystemTagList(const CDtmSystemTagList&) = delete;
  CDtmSystemTagList& operator=(const CDtmSystemTagList&) = delete;

  void OnNode() override;

  // Null until the element was read.
  const CDtmParentList* GetParentList() const { return m_pParentList.get(); }
  const CDtmChildList* GetChildList() const { return m_pChildList.get(); }

 private:
  std::unique_ptr<CDtmParentList> m_pParentList;
  std::unique_ptr<CDtmChildList> m_pChildList;
};
