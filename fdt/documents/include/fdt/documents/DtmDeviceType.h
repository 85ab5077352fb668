#pragma once
// One kind of device a DTM can represent: the element "fdt:DtmDeviceType" with its identifying attributes,
// access texts, minimum GUI compatibility version and four optional parts (version information, supported
// languages, bus categories, device icon). It stands in the DTM information document, and alone in the DTM
// init document (a new DTM instance for the device type) and the type request document (a request for device
// identifications). Outside the XML it carries the class identifier and the kind of the DTM that declared it.
#include <utility>
#include <vector>

#include "fdt/documents/BusCategory.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/documents/SupportedLanguages.h"
#include "fdt/documents/VersionInformation.h"
#include "fdt/typelib/Fdt100.h"

class CScanIdentification;
class CXmlReader;

// What a DTM fills its device type with.
struct SDeviceTypeData {
  CStdStr<WCHAR> vendor;
  CStdStr<WCHAR> name;
  CStdStr<WCHAR> version;
  WORD minGuiCompatibilityVersion = 0;
  CStdStr<WCHAR> descriptor;
};

struct SBusCategoryData {
  CStdStr<WCHAR> busCategory;
  CStdStr<WCHAR> busCategoryName;
  CStdStr<WCHAR> nodeId;
  // (identifier, name) pairs.
  std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> physicalLayers;
};

class CDtmDeviceType : public XML_PARSER {
 public:
  // The DTM kinds.
  enum { kCommunicationDtm = 1, kDeviceDtm = 2 };

  // Empty texts, then Reset.
  CDtmDeviceType();
  CDtmDeviceType(const CDtmDeviceType&) = delete;
  // Deep copy: texts, values, flags, the minimum GUI compatibility version, the DTM's class identifier and
  // kind, and the four parts (a part absent in the source is absent in the copy).
  CDtmDeviceType& operator=(const CDtmDeviceType& other);
  // A new device type holding a copy.
  virtual std::unique_ptr<CDtmDeviceType> Clone() const;

  // On "fdt:DtmDeviceType" the document reads that element into itself.
  void OnNode() override;

  // Read access "1", write access "0", the five identifying texts empty (the node identifier stays), both
  // values 0, readable, not writable; a new version information, the supported languages with one English
  // language, empty bus categories, no icon; minimum GUI compatibility version 0.
  void Reset();
  // Reset, then the bus categories, the version information's name, vendor, version and descriptor, the icon
  // and the minimum GUI compatibility version from the data.
  void Fill(const SDeviceTypeData& data, const std::vector<SBusCategoryData>& busCategories, LONG iconResourceId);
  // A new icon with an empty path and the resource number as its "ressourceId".
  void SetIcon(LONG resourceId);
  // Appends one bus category per record.
  void SetBusCategories(const std::vector<SBusCategoryData>& busCategories);

  // With the cursor on "fdt:DtmDeviceType": the attributes when present ("fdt:nodeId" for the node
  // identifier; numbers that do not convert leave their values), then each part from its first child
  // element, absent without one. False only for a null parser.
  bool ReadXml(XML_PARSER* parser);
  // Appends "fdt:DtmDeviceType" with its attributes (each when not empty; the minimum GUI compatibility
  // version when not 0) and its present parts; false for a null parser or a failing part.
  bool WriteXml(XML_PARSER* parser) const;
  // The DTM init and type request documents (they differ in the place of "nodeId"); false, with *out
  // untouched, for a null out or a failing part.
  bool GetInitXml(BSTR* out) const;
  bool GetTypeRequestXml(BSTR* out) const;
  // Passes the DTM init document to the DTM's InitNew; true only when the call succeeds and answers true.
  bool InitNewDtm(IDtm* dtm) const;

  // Whether a candidate matches a pattern: every identifying text that both set is equal, and every part
  // that both have agrees (version information equal; languages and bus categories by their list
  // comparison, the candidate's against the pattern's; icons equal). Values, flags, the minimum GUI
  // compatibility version and the DTM's class identifier and kind play no part.
  static bool Matches(const CDtmDeviceType* pattern, const CDtmDeviceType* candidate);

  // How well the device type serves a scanned device: the best support level of the identifications of its
  // bus categories (those whose "busCategory" or "busCategoryName" equals the scan's "IdBusProtocol" without
  // regard to case; every category when the scan names no protocol), a greater level winning, then a longer
  // match length; the first keeps a tie. Level -1 and length 0 when none counts (also for a null scan); the
  // outputs are written when given. True when the level is 0 or more.
  bool GetSupportLevel(const CScanIdentification* scan, int* level, int* length) const;
  // Whether the first bus category of the protocol (exact) has a physical layer of that identifier; false
  // when no category has the protocol.
  bool SupportsPhysicalLayer(const CStdStr<WCHAR>& protocolId, const CStdStr<WCHAR>& physicalLayerId) const;
  // The bus categories into the caller's list (CBusCategories::CopyTo); false without a bus category list.
  bool GetBusCategories(std::vector<CBusCategory*>* list, bool deep) const;

  // The configuration form: an element "DeviceType" holding the version information's configuration form.
  // False without reader or version information, or (reading) without a "DeviceType" child.
  bool WriteConfiguration(CXmlReader* reader) const;
  bool ReadConfiguration(CXmlReader* reader);

  // The version information's "name" and "version"; empty without version information.
  CStdStr<WCHAR> GetName() const;
  CStdStr<WCHAR> GetVersion() const;

  CStdStr<WCHAR> GetManufacturerId() const { return m_sManufacturerId; }
  CStdStr<WCHAR> GetDeviceTypeId() const { return m_sDeviceTypeId; }
  CStdStr<WCHAR> GetSubDeviceType() const { return m_sSubDeviceType; }
  CStdStr<WCHAR> GetDeviceTypeInformation() const { return m_sDeviceTypeInformation; }
  CStdStr<WCHAR> GetClassificationId() const { return m_sClassificationId; }
  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetReadAccess() const { return m_sReadAccess; }
  CStdStr<WCHAR> GetWriteAccess() const { return m_sWriteAccess; }
  DWORD GetManufacturerIdValue() const { return m_dManufacturerId; }
  DWORD GetDeviceTypeIdValue() const { return m_dDeviceTypeId; }
  bool IsReadable() const { return m_nReadable != 0; }
  bool IsWritable() const { return m_nWritable != 0; }
  WORD GetMinGuiCompatibilityVersion() const { return m_wMinGuiCompatibilityVersion; }
  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }
  // Sets the text and, when it converts, its value.
  void SetManufacturerId(const CStdStr<WCHAR>& text);
  void SetDeviceTypeId(const CStdStr<WCHAR>& text);

  CVersionInformation* GetVersionInformation() const { return m_pVersionInformation.get(); }
  CSupportedLanguages* GetSupportedLanguages() const { return m_pSupportedLanguages.get(); }
  CBusCategories* GetBusCategories() const { return m_pBusCategories.get(); }
  CDeviceIcon* GetDeviceIcon() const { return m_pDeviceIcon.get(); }

  LONG GetDtmKind() const { return m_nDtmKind; }
  void SetDtmKind(LONG kind) { m_nDtmKind = kind; }
  CLSID GetDtmClassId() const { return m_DtmClassId; }
  void SetDtmClassId(const CLSID& classId) { m_DtmClassId = classId; }

 private:
  bool WriteElement(XML_PARSER* parser, bool nodeIdAfterAccess) const;
  bool WriteDocumentText(BSTR* out, const WCHAR* schema, bool nodeIdAfterAccess) const;

  CStdStr<WCHAR> m_sManufacturerId;
  CStdStr<WCHAR> m_sDeviceTypeId;
  CStdStr<WCHAR> m_sSubDeviceType;
  CStdStr<WCHAR> m_sDeviceTypeInformation;
  CStdStr<WCHAR> m_sClassificationId;
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sReadAccess;
  CStdStr<WCHAR> m_sWriteAccess;
  DWORD m_dManufacturerId = 0;
  DWORD m_dDeviceTypeId = 0;
  LONG m_nReadable = 1;
  LONG m_nWritable = 0;
  std::unique_ptr<CVersionInformation> m_pVersionInformation;
  std::unique_ptr<CSupportedLanguages> m_pSupportedLanguages;
  std::unique_ptr<CBusCategories> m_pBusCategories;
  std::unique_ptr<CDeviceIcon> m_pDeviceIcon;
  WORD m_wMinGuiCompatibilityVersion = 0;
  LONG m_nDtmKind = 0;
  CLSID m_DtmClassId = GUID_NULL;
};
