#pragma once
// The protocols of a device type or of a channel: "fdt:BusCategories" with its "fdt:BusCategory" elements,
// each naming a protocol by its identifier ("busCategory") with its communication types and physical
// layers. A bus category also owns the device identifications a DTM reports for that protocol (never part
// of its element or of its archive image).
#include <utility>
#include <vector>

#include "fdt/documents/CommunicationTypeEntry.h"
#include "fdt/documents/DeviceIdentification.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/typelib/Fdt100.h"
#include "platform/archive/archive.h"

class CPhysicalLayer : public CObject {
  KORVEL_DECLARE_SERIAL(CPhysicalLayer)

 public:
  CPhysicalLayer() = default;
  CPhysicalLayer(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& name) : m_sId(id), m_sName(name) {}

  // "physicalLayer" and "physicalLayerName" when present. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Appends "fdt:PhysicalLayer" with both attributes, each when not empty; false for a null parser.
  bool WriteXml(XML_PARSER* parser) const;
  // The identifier, then the name; loading changes nothing unless both were read.
  void Serialize(CArchive& ar) override;

  CStdStr<WCHAR> GetId() const { return m_sId; }
  CStdStr<WCHAR> GetName() const { return m_sName; }

 private:
  CStdStr<WCHAR> m_sId;
  CStdStr<WCHAR> m_sName;
};

class CBusCategory : public CObject {
  KORVEL_DECLARE_SERIAL(CBusCategory)

 public:
  // Empty texts and lists, and an empty identification document.
  CBusCategory();
  CBusCategory(const CBusCategory& other) : CBusCategory() { *this = other; }
  // Copies the texts, the communication types and physical layers, and the identifications.
  CBusCategory& operator=(const CBusCategory& other);

  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }
  void SetBusCategory(const CStdStr<WCHAR>& busCategory) { m_sBusCategory = busCategory; }
  void SetBusCategoryName(const CStdStr<WCHAR>& name) { m_sBusCategoryName = name; }
  // Replaces the physical layers by one per (identifier, name) pair.
  void SetPhysicalLayers(const std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>>& layers);
  // Takes over the entry.
  void AddCommunicationType(CCommunicationTypeEntry* entry) { m_CommunicationTypes.emplace_back(entry); }
  // Whether this category's protocol identifier is `protocolId`; never for an empty identifier on either side.
  bool HasBusCategory(const CStdStr<WCHAR>& protocolId) const;
  // Empties the vector and appends one (identifier, name) pair per physical layer in order; true.
  bool GetPhysicalLayers(std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>>* layers) const;
  // Whether a physical layer has exactly this identifier (case-sensitive).
  bool HasPhysicalLayer(const CStdStr<WCHAR>& physicalLayerId) const;

  // With the cursor on "fdt:BusCategory": the three attributes when present, then every
  // "fdt:CommunicationTypeEntry" and every "fdt:PhysicalLayer" child appended (the lists are not emptied
  // first). Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Appends "fdt:BusCategory" ("nodeId", "busCategory", "busCategoryName" when not empty), its communication
  // types, then its physical layers; false for a null parser or a failing child.
  bool WriteXml(XML_PARSER* parser) const;
  // The three texts, the count and entries of the communication types, the count and entries of the physical
  // layers; loading appends the entries. A damaged or truncated image (a count that the rest cannot hold
  // fails before anything is made) raises CArchiveException and leaves the category as it was.
  void Serialize(CArchive& ar) override;
  // Equal texts, and every communication type of this category has an equal one in the other's list.
  bool IsEqual(const CBusCategory& other) const;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetBusCategory() const { return m_sBusCategory; }
  CStdStr<WCHAR> GetBusCategoryName() const { return m_sBusCategoryName; }
  const korvel::fdt::OwnedList<CCommunicationTypeEntry>& GetCommunicationTypes() const { return m_CommunicationTypes; }
  const korvel::fdt::OwnedList<CPhysicalLayer>& GetPhysicalLayers() const { return m_PhysicalLayers; }
  CDeviceIdentifications* GetDeviceIdentifications() const { return m_pIdentifications.get(); }

 private:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sBusCategory;
  CStdStr<WCHAR> m_sBusCategoryName;
  korvel::fdt::OwnedList<CCommunicationTypeEntry> m_CommunicationTypes;
  korvel::fdt::OwnedList<CPhysicalLayer> m_PhysicalLayers;
  std::unique_ptr<CDeviceIdentifications> m_pIdentifications;
};

class CBusCategories {
 public:
  CBusCategories() = default;
  virtual ~CBusCategories() = default;
  CBusCategories& operator=(const CBusCategories& other);

  // With the cursor on "fdt:BusCategories": "nodeId" when present, then every "fdt:BusCategory" child
  // appended. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Appends "fdt:BusCategories" ("nodeId" when not empty) with one element per category; false for a null
  // parser or a failing category.
  bool WriteXml(XML_PARSER* parser) const;
  // Replaces the pointers the list holds (deleting nothing) by this list's categories: the categories
  // themselves, which stay owned here, or with `deep` new copies that the caller owns. False for a null list.
  bool CopyTo(std::vector<CBusCategory*>* list, bool deep) const;
  // The list comparison of device-type matching: lists with different node identifiers count as equal;
  // otherwise every category of this list must have an equal category in the other.
  bool IsEqual(const CBusCategories& other) const;
  // For each category in order, asks the DTM for the identifications of the category's protocol with the
  // type request and loads the answer into the category's identification document. True only when every
  // category got an answer loaded (a null interface fails each; an empty list gives true).
  bool QueryIdentifications(IDtmInformation2* information, const CStdStr<WCHAR>& typeRequest);

  void DeleteAll() { m_Categories.clear(); }
  // Takes over the category.
  void Add(CBusCategory* category) { m_Categories.emplace_back(category); }
  const korvel::fdt::OwnedList<CBusCategory>& GetCategories() const { return m_Categories; }
  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  korvel::fdt::OwnedList<CBusCategory> m_Categories;
};
