#pragma once
// What a bus scan found, as the communication DTM tells the frame: one "ScanIdentification" per device with
// nine fixed values (protocol, address, manufacturer, type, serial number, ...) and generic values
// ("IdValues"/"IdValue"), alone or in the "ScanIdentifications" list of one bus category. The same classes
// read the texts back on the frame's side.
#include "fdt/documents/FdtXml.h"

// One value: a fixed value (kind 0) is the element named by its name, a generic value (kind 1, the default)
// an "IdValue" element carrying its name in "ident:name".
class CScanIdentValue {
 public:
  virtual ~CScanIdentValue() = default;

  void SetKindAndName(LONG kind, const CStdStr<WCHAR>& name) {
    m_nKind = kind;
    m_sName = name;
  }
  void SetProtocolSpecificName(const CStdStr<WCHAR>& name) { m_sProtocolSpecificName = name; }
  void SetValue(const CStdStr<WCHAR>& value) { m_sValue = value; }
  // Appends the value's element with "ident:name" (generic values), "ident:value" and
  // "ident:protocolSpecificName", all written also when empty; false for a null parser.
  bool WriteXml(XML_PARSER* parser) const;
  // Reads the attributes of the value's element at the cursor, each when present ("ident:name" for generic
  // values only). Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);

  LONG GetKind() const { return m_nKind; }
  CStdStr<WCHAR> GetName() const { return m_sName; }
  CStdStr<WCHAR> GetProtocolSpecificName() const { return m_sProtocolSpecificName; }
  CStdStr<WCHAR> GetValue() const { return m_sValue; }

 private:
  LONG m_nKind = 1;
  CStdStr<WCHAR> m_sName;
  CStdStr<WCHAR> m_sProtocolSpecificName;
  CStdStr<WCHAR> m_sValue;
};

class CScanIdentValues {
 public:
  virtual ~CScanIdentValues() = default;

  // Appends "IdValues" with one element per value; false for a null parser or a failing value.
  bool WriteXml(XML_PARSER* parser) const;
  // With the cursor on "IdValues": empties the list, then appends a generic value per "IdValue" child.
  void ReadXml(XML_PARSER* parser);
  void DeleteAll() { m_Values.clear(); }
  // Takes over the value.
  void Add(CScanIdentValue* value) { m_Values.emplace_back(value); }
  const korvel::fdt::OwnedList<CScanIdentValue>& GetValues() const { return m_Values; }

 private:
  korvel::fdt::OwnedList<CScanIdentValue> m_Values;
};

class CScanIdentification : public XML_PARSER {
 public:
  // The fixed values, in the order they are written.
  enum FixedValue {
    kBusProtocol,
    kBusProtocolVersion,
    kAddress,
    kManufacturer,
    kTypeId,
    kSoftwareRevision,
    kHardwareRevision,
    kDeviceTag,
    kSerialNumber
  };
  static constexpr int kFixedValueCount = 9;
  static const WCHAR* FixedValueName(int index);

  // The nine fixed values, each named by its element and empty, and no generic values.
  CScanIdentification();
  CScanIdentification(const CScanIdentification&) = delete;
  CScanIdentification& operator=(const CScanIdentification&) = delete;

  // Reads every visited element as a "ScanIdentification" (only that element has the children read).
  void OnNode() override;

  void SetIdBusProtocol(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);
  void SetIdBusProtocolVersion(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);
  void SetIdAddress(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);
  void SetIdManufacturer(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);
  void SetIdTypeID(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);
  void SetIdSerialNumber(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);
  // Appends a generic value.
  void AddIdValue(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);
  // Fills the values from a scanned device (numbers as "0x%.8X"); the generic values "IdDeviceName",
  // "IdAliasName", "IdProductCode" and "IdRevision" are appended. Always true.
  bool SetScannedDevice(const CStdStr<WCHAR>& protocolStackName, const CStdStr<WCHAR>& address, DWORD vendorId,
                        DWORD deviceType, const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& aliasName,
                        DWORD productCode, DWORD revisionNumber, DWORD serialNumber);

  // The document of this device alone: root "FDT" with "ScanIdentification" directly under it. False, with
  // *out untouched, for a null out or a failing part.
  bool GetXml(BSTR* out) const;
  // Appends "ScanIdentification" ("configuredState" always "notApplicable"), the nine fixed values and
  // "IdValues"; false for a null parser or a failing value.
  bool WriteXml(XML_PARSER* parser) const;
  // With the cursor on "ScanIdentification": "configuredState" when present, each fixed value from the first
  // child of its name, and the generic values from "IdValues" when that child exists (an empty "IdValues"
  // empties them). Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);

  // The first generic value whose name is exactly `name` (case-sensitive); null when there is none.
  const CScanIdentValue* FindIdValue(const CStdStr<WCHAR>& name) const;
  // The value texts of "IdBusProtocol" and "IdAddress".
  CStdStr<WCHAR> GetIdBusProtocol() const;
  CStdStr<WCHAR> GetIdAddress() const;

  CStdStr<WCHAR> GetConfiguredState() const { return m_sConfiguredState; }
  const CScanIdentValue* GetFixedValue(int index) const;
  const CScanIdentValues* GetIdValues() const { return m_pIdValues.get(); }

 private:
  void SetFixed(int index, const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value);

  CStdStr<WCHAR> m_sConfiguredState;
  std::unique_ptr<CScanIdentValue> m_pFixed[kFixedValueCount];
  std::unique_ptr<CScanIdentValues> m_pIdValues;
};

class CScanIdentifications : public XML_PARSER {
 public:
  CScanIdentifications();
  CScanIdentifications(const CScanIdentifications&) = delete;
  CScanIdentifications& operator=(const CScanIdentifications&) = delete;

  // "ScanIdentifications" gives the bus category and result state when present; every "ScanIdentification"
  // is appended as a new identification (loading does not empty the list).
  void OnNode() override;

  void SetBusCategory(const CStdStr<WCHAR>& busCategory) { m_sBusCategory = busCategory; }
  // Takes over the identification.
  void Add(CScanIdentification* identification) { m_Identifications.emplace_back(identification); }
  // Root "FDT", "ScanIdentifications" ("fdt:busCategory" written also when empty, "resultState" "final"),
  // then each identification. False, with *out untouched, for a null out or a failing identification.
  bool GetXml(BSTR* out) const;

  // The number of identifications, and the one at a 0-based index in document order (null out of range).
  int GetCount() const { return static_cast<int>(m_Identifications.size()); }
  CScanIdentification* GetAt(int index) const;
  // Forgets every identification (before a new scan result is loaded).
  void DeleteAll() { m_Identifications.clear(); }

  CStdStr<WCHAR> GetBusCategory() const { return m_sBusCategory; }
  CStdStr<WCHAR> GetResultState() const { return m_sResultState; }
  const korvel::fdt::OwnedList<CScanIdentification>& GetIdentifications() const { return m_Identifications; }

 private:
  CStdStr<WCHAR> m_sBusCategory;
  CStdStr<WCHAR> m_sResultState;
  korvel::fdt::OwnedList<CScanIdentification> m_Identifications;
};
