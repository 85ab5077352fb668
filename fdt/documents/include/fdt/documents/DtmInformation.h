#pragma once
// How a DTM describes itself: the DTM information document with its FDT version, its own version
// information and the device types it can represent. A DTM fills one and hands out its text; the frame loads
// a DTM's text into one and asks the DTM for the device identifications of each device type and protocol.
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/documents/VersionInformation.h"
#include "fdt/typelib/Fdt100.h"

class CDtmInformation : public XML_PARSER {
 public:
  // No device types, a new version information, empty FDT version texts.
  CDtmInformation();
  CDtmInformation(const CDtmInformation&) = delete;
  // Replaces the device types by copies of the other's and copies the FDT version and the version
  // information (texts and flags); the tree is not copied.
  CDtmInformation& operator=(const CDtmInformation& other);

  // Loading: "DtmInfo" gives the FDT version and the version information from its first "FDTVersion" and
  // "fdt:VersionInformation" children; every "fdt:DtmDeviceType", wherever it stands, is appended as a new
  // device type (loading does not empty the list).
  void OnNode() override;

  // FDT version 1.2 and the version information's default texts; the device types stay.
  void Clear();
  // Takes over the device type; 1.
  int AddDeviceType(CDtmDeviceType* deviceType);
  // The document: root "FDT", "DtmInfo" with "FDTVersion", "fdt:VersionInformation" and "DtmDeviceTypes"
  // (one "fdt:DtmDeviceType" per device type). False, with *out untouched, for a null out or a failing part.
  bool GetXml(BSTR* out) const;
  // Loads the DTM's information text, then, when the DTM offers IDtmInformation2, the identifications of
  // every bus category of every device type (a failing query leaves that category's identifications as they
  // were). False for a null interface, a failing call or text that does not load.
  bool LoadFromDtm(IDtmInformation* dtm);
  // The first device type that the pattern matches (the pattern as the first operand of Matches); null for a
  // null pattern or when none matches.
  CDtmDeviceType* FindMatchingDeviceType(const CDtmDeviceType* pattern) const;
  // The first device type whose version information has the pattern's "name" and "vendor"; device types
  // without version information are passed over. Null for a null pattern, a pattern without version
  // information, or no match.
  CDtmDeviceType* FindDeviceType(const CDtmDeviceType* pattern) const;

  // Appends one "DtmInfo" element (FDT version, version information, "DtmDeviceTypes" with every device
  // type) under the target's current element and returns the target to that element. The parts' results
  // are not checked: false only without a target.
  bool WriteDtmInfo(XML_PARSER* target) const;
  // Appends every device type (the objects themselves) to the caller's list in order; false without list.
  bool GetDeviceTypes(std::vector<CDtmDeviceType*>* list) const;
  // Store the class identifier or the kind of the DTM on every device type; true.
  bool SetDtmClassId(const CLSID& classId);
  bool SetDtmKind(LONG kind);

  const korvel::fdt::OwnedList<CDtmDeviceType>& GetDeviceTypes() const { return m_DeviceTypes; }
  CVersionInformation& GetVersionInformation() { return m_VersionInformation; }
  const CVersionInformation& GetVersionInformation() const { return m_VersionInformation; }
  CFdtVersion& GetFdtVersion() { return m_FdtVersion; }
  const CFdtVersion& GetFdtVersion() const { return m_FdtVersion; }

 private:
  korvel::fdt::OwnedList<CDtmDeviceType> m_DeviceTypes;
  CVersionInformation m_VersionInformation;
  CFdtVersion m_FdtVersion;
};
