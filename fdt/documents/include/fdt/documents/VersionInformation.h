#pragma once
// The "fdt:VersionInformation" element of a DTM or a device type (name, vendor, version, date, descriptor,
// node identifier and access texts), with its short form in the DTM configuration file, and the DTM
// information's "FDTVersion" element.
#include "common/StdString.h"
#include "common/XmlParser.h"

class CXmlReader;

class CVersionInformation {
 public:
  CVersionInformation() = default;
  virtual ~CVersionInformation() = default;

  // The eight texts back to their defaults: name "Device", read access "1", write access "0", the others
  // empty. The flags keep their values.
  void Reset();
  void Set(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& vendor, const CStdStr<WCHAR>& version,
           const CStdStr<WCHAR>& descriptor);

  // Reads the element at the cursor: each text whose attribute is present; readable := 1 unless
  // "readAccess" is "0", writable := 0 unless "writeAccess" is "1". Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Appends "fdt:VersionInformation" with "nodeId", "readAccess", "writeAccess", "name", "vendor",
  // "version", "date", "descriptor", each when not empty. False for a null parser.
  bool WriteXml(XML_PARSER* parser) const;
  // The configuration form: an element "VersionInformation" with the children "Name", "Vendor" and
  // "Version". Writing is true only when every element was added; reading is false without the element or
  // at the first missing child (the texts read before it are kept).
  bool WriteConfiguration(CXmlReader* reader) const;
  bool ReadConfiguration(CXmlReader* reader);

  // All eight texts equal (exact); the flags play no part.
  bool operator==(const CVersionInformation& other) const;
  // Equal "name" and "vendor"; false for a null other.
  bool IsSameProduct(const CVersionInformation* other) const;

  CStdStr<WCHAR> GetName() const { return m_sName; }
  CStdStr<WCHAR> GetVendor() const { return m_sVendor; }
  CStdStr<WCHAR> GetVersion() const { return m_sVersion; }
  CStdStr<WCHAR> GetDescriptor() const { return m_sDescriptor; }
  CStdStr<WCHAR> GetDate() const { return m_sDate; }
  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetReadAccess() const { return m_sReadAccess; }
  CStdStr<WCHAR> GetWriteAccess() const { return m_sWriteAccess; }
  bool IsReadable() const { return m_nReadable != 0; }
  bool IsWritable() const { return m_nWritable != 0; }
  void SetDate(const CStdStr<WCHAR>& date) { m_sDate = date; }
  // The access texts alone; the flags keep their values.
  void SetAccess(const CStdStr<WCHAR>& readAccess, const CStdStr<WCHAR>& writeAccess) {
    m_sReadAccess = readAccess;
    m_sWriteAccess = writeAccess;
  }
  void SetNodeId(const CStdStr<WCHAR>& nodeId) { m_sNodeId = nodeId; }

 private:
  CStdStr<WCHAR> m_sName = u"Device";
  CStdStr<WCHAR> m_sVendor;
  CStdStr<WCHAR> m_sVersion;
  CStdStr<WCHAR> m_sDescriptor;
  CStdStr<WCHAR> m_sDate;
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sReadAccess = u"1";
  CStdStr<WCHAR> m_sWriteAccess = u"0";
  LONG m_nReadable = 1;
  LONG m_nWritable = 0;
};

class CFdtVersion {
 public:
  virtual ~CFdtVersion() = default;

  // "major" and "minor", each when present. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Appends "FDTVersion" with "major" and "minor", both written also when empty; false for a null parser.
  bool WriteXml(XML_PARSER* parser) const;

  void Set(const CStdStr<WCHAR>& major, const CStdStr<WCHAR>& minor) {
    m_sMajor = major;
    m_sMinor = minor;
  }
  CStdStr<WCHAR> GetMajor() const { return m_sMajor; }
  CStdStr<WCHAR> GetMinor() const { return m_sMinor; }

 private:
  CStdStr<WCHAR> m_sMinor;
  CStdStr<WCHAR> m_sMajor;
};
