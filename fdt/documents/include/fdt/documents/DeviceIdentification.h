#pragma once
// How a device of a device type identifies itself on the bus for one protocol, as a DTM reports it for a
// bus category: "DeviceIdentification" elements with fixed values ("IdBusProtocol", "IdManufacturer", ...),
// generic values ("IdValues"/"IdValue") and, per value, "ident:RegExpr" match and no-match patterns. The
// classes read and copy these elements and rate a scanned device against them (the frame's choice of the
// DTM that serves a device found by a bus scan); nothing here writes them.
//
// Rating: a value that matched counts with the length of the text that decided it (its match length). The
// support level of a matching identification is the rank of the deepest value that matched with a length
// above 0: 1 "IdBusProtocol", 2 "IdManufacturer", 3 "IdTypeID", 4 "IdSoftwareRevision", 5
// "IdHardwareRevision", 5 + n the n-th generic value (1-based); -1 when no value matched with a length.
// "IdBusProtocolVersion" takes no part.
#include "fdt/documents/FdtXml.h"

class CScanIdentification;
class CScanIdentValue;

class CDeviceIdentRegExpr {
 public:
  virtual ~CDeviceIdentRegExpr() = default;

  // "match", then "nomatch", each replacing its text only when present. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);

  // A pattern is a pair of prefixes, not a regular expression: the text matches when it begins with "match"
  // (or "match" is empty) and does not begin with "nomatch" (or "nomatch" is empty), both compared
  // case-sensitively. The match length is the length of "match"; written only on a match and when given.
  bool Match(const CStdStr<WCHAR>& text, int* length) const;

  CStdStr<WCHAR> GetMatch() const { return m_sMatch; }
  CStdStr<WCHAR> GetNoMatch() const { return m_sNoMatch; }
  void Set(const CStdStr<WCHAR>& match, const CStdStr<WCHAR>& noMatch) {
    m_sMatch = match;
    m_sNoMatch = noMatch;
  }

 private:
  CStdStr<WCHAR> m_sMatch;
  CStdStr<WCHAR> m_sNoMatch;
};

// One value. A fixed value (kind 0) is the element named by its name; a generic value (kind 1, the default)
// is an "IdValue" element that carries its name in "ident:name".
class CDeviceIdentValue {
 public:
  CDeviceIdentValue() = default;
  CDeviceIdentValue(const CDeviceIdentValue& other) { Assign(other); }
  CDeviceIdentValue& operator=(const CDeviceIdentValue& other) { return Assign(other); }
  virtual ~CDeviceIdentValue() = default;

  bool SetKindAndName(LONG kind, const CStdStr<WCHAR>& name);
  bool SetProtocolSpecificName(const CStdStr<WCHAR>& name);
  bool SetValue(const CStdStr<WCHAR>& value);
  // Reads the value's element at the cursor: "ident:name" (generic values only), "ident:value" and
  // "ident:protocolSpecificName" when present; the patterns are replaced by the element's "ident:RegExpr"
  // children. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);
  // Copies kind, name, value, protocol-specific name and the patterns; nothing for the object itself.
  CDeviceIdentValue& Assign(const CDeviceIdentValue& source);
  // The scanned value against this one: equal texts without regard to case match with the length of this
  // value's text; otherwise a non-empty value does not match; an empty value without patterns matches
  // anything with length 0; else the first pattern that matches the scanned text decides. A null scanned
  // value does not match. The length is written only on a match and when given.
  bool Match(const CScanIdentValue* scanValue, int* length) const;

  LONG GetKind() const { return m_nKind; }
  CStdStr<WCHAR> GetName() const { return m_sName; }
  CStdStr<WCHAR> GetProtocolSpecificName() const { return m_sProtocolSpecificName; }
  CStdStr<WCHAR> GetValue() const { return m_sValue; }
  const korvel::fdt::OwnedList<CDeviceIdentRegExpr>& GetRegExprs() const { return m_RegExprs; }

 private:
  LONG m_nKind = 1;
  CStdStr<WCHAR> m_sName;
  CStdStr<WCHAR> m_sProtocolSpecificName;
  CStdStr<WCHAR> m_sValue;
  korvel::fdt::OwnedList<CDeviceIdentRegExpr> m_RegExprs;
};

// The generic values of one identification, in document order.
class CDeviceIdentValues {
 public:
  virtual ~CDeviceIdentValues() = default;

  // With the cursor on "IdValues": empties the list, then appends a generic value per "IdValue" child.
  void ReadXml(XML_PARSER* parser);
  // Empties the target and fills it with copies of this list's values; returns the target (unchanged when
  // it is this list).
  CDeviceIdentValues* CopyTo(CDeviceIdentValues* target) const;
  void DeleteAll() { m_Values.clear(); }
  const korvel::fdt::OwnedList<CDeviceIdentValue>& GetValues() const { return m_Values; }

 private:
  korvel::fdt::OwnedList<CDeviceIdentValue> m_Values;
};

class CDeviceIdentification {
 public:
  // The fixed values, in the order they are read.
  enum FixedValue { kBusProtocol, kBusProtocolVersion, kManufacturer, kTypeId, kSoftwareRevision, kHardwareRevision };
  static constexpr int kFixedValueCount = 6;
  static const WCHAR* FixedValueName(int index);

  // The six fixed values, each named by its element, and an empty list of generic values.
  CDeviceIdentification();
  CDeviceIdentification(const CDeviceIdentification& other) : CDeviceIdentification() { *this = other; }
  CDeviceIdentification& operator=(const CDeviceIdentification& other);
  virtual ~CDeviceIdentification() = default;

  // With the cursor on "DeviceIdentification": "ident:DTMSupportLevel" when present, each fixed value from
  // the first child of its name, the generic values from "IdValues". Missing children leave their values as
  // they were. Nothing for a null parser.
  void ReadXml(XML_PARSER* parser);

  // Whether the scanned device matches every fixed value taking part and every generic value (a generic value
  // that the scan lacks fails the identification); the support level and its match length (see the top of
  // this header) are written when given. No scan: no match.
  bool Match(const CScanIdentification* scan, int* level, int* length) const;
  // The generic values against the scan's: each must be found by name and match. The 1-based position and
  // match length of the last one that matched with a length above 0 are written; without generic values the
  // outputs stay as they were. False without scan or either output.
  bool MatchIdValues(const CScanIdentification* scan, int* index, int* length) const;

  CStdStr<WCHAR> GetSupportLevel() const { return m_sSupportLevel; }
  const CDeviceIdentValue* GetFixedValue(int index) const;
  const CDeviceIdentValues* GetIdValues() const { return m_pIdValues.get(); }

 private:
  CStdStr<WCHAR> m_sSupportLevel;
  std::unique_ptr<CDeviceIdentValue> m_pFixed[kFixedValueCount];
  std::unique_ptr<CDeviceIdentValues> m_pIdValues;
};

// The device identifications that a DTM reports for one bus category: every "DeviceIdentification" element
// of a loaded text, wherever it stands, appended in document order (loading does not empty the list).
class CDeviceIdentifications : public XML_PARSER {
 public:
  CDeviceIdentifications();
  void OnNode() override;

  bool DeleteAll() {
    m_Identifications.clear();
    return true;
  }
  // Empties the target's list and fills it with copies of this document's identifications (the tree is not
  // copied); returns the target (unchanged when it is this document).
  CDeviceIdentifications* CopyTo(CDeviceIdentifications* target) const;
  const korvel::fdt::OwnedList<CDeviceIdentification>& GetIdentifications() const { return m_Identifications; }

 private:
  korvel::fdt::OwnedList<CDeviceIdentification> m_Identifications;
};
