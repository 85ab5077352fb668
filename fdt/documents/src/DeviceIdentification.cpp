/*
 * Reads the identification data that describes which devices a driver supports and rates a scanned
 * device against it. An identification has a fixed set of named values and a free list of further
 * values, each holding either a literal or a list of patterns. A rating asks every ranked fixed
 * value first and then the free ones; one refusal ends it. What remains is a level, telling how
 * specific the most specific match was, and the length of the matched text.
 */
#include "fdt/documents/DeviceIdentification.h"

#include "common/XmlReader.h"
#include "fdt/documents/ScanIdentification.h"

using korvel::fdt::ReadAttribute;

void CDeviceIdentRegExpr::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"match", m_sMatch);
  ReadAttribute(*parser, u"nomatch", m_sNoMatch);
}

bool CDeviceIdentValue::SetKindAndName(LONG kind, const CStdStr<WCHAR>& name) {
  m_nKind = kind;
  m_sName = name;
  return true;
}

bool CDeviceIdentValue::SetProtocolSpecificName(const CStdStr<WCHAR>& name) {
  m_sProtocolSpecificName = name;
  return true;
}

bool CDeviceIdentValue::SetValue(const CStdStr<WCHAR>& value) {
  m_sValue = value;
  return true;
}

void CDeviceIdentValue::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  // Only values of kind 1 take their name from the XML. The fixed values are created with kind 0
  // and keep the name given to them then.
  if (m_nKind == 1) ReadAttribute(*parser, u"ident:name", m_sName);
  ReadAttribute(*parser, u"ident:value", m_sValue);
  ReadAttribute(*parser, u"ident:protocolSpecificName", m_sProtocolSpecificName);
  // Emptied first, because the patterns found are appended; reading twice would otherwise pile
  // them up.
  m_RegExprs.clear();
  korvel::fdt::AppendChildren(*parser, u"ident:RegExpr", m_RegExprs);
}

CDeviceIdentValue& CDeviceIdentValue::Assign(const CDeviceIdentValue& source) {
  if (this == &source) return *this;
  m_nKind = source.m_nKind;
  m_sName = source.m_sName;
  m_sValue = source.m_sValue;
  m_sProtocolSpecificName = source.m_sProtocolSpecificName;
  // The patterns are owned objects, so the list is copied with its contents and not shared with
  // the source.
  korvel::fdt::CopyOwnedList(m_RegExprs, source.m_RegExprs);
  return *this;
}

void CDeviceIdentValues::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  m_Values.clear();
  korvel::fdt::AppendChildren(*parser, u"IdValue", m_Values);
}

CDeviceIdentValues* CDeviceIdentValues::CopyTo(CDeviceIdentValues* target) const {
  // A null target or this object itself is handed back untouched.
  if (target == nullptr || target == this) return target;
  korvel::fdt::CopyOwnedList(target->m_Values, m_Values);
  return target;
}

// The index is also the slot in m_pFixed, and the names double as the XML element names, so the
// order here must stay in step with the index constants. An index outside the range gives null.
const WCHAR* CDeviceIdentification::FixedValueName(int index) {
  static constexpr const WCHAR* kNames[kFixedValueCount] = {u"IdBusProtocol",      u"IdBusProtocolVersion",
                                                            u"IdManufacturer",     u"IdTypeID",
                                                            u"IdSoftwareRevision", u"IdHardwareRevision"};
  return index >= 0 && index < kFixedValueCount ? kNames[index] : nullptr;
}

CDeviceIdentification::CDeviceIdentification() : m_pIdValues(std::make_unique<CDeviceIdentValues>()) {
  for (int i = 0; i < kFixedValueCount; ++i) {
    m_pFixed[i] = std::make_unique<CDeviceIdentValue>();
    m_pFixed[i]->SetKindAndName(0, FixedValueName(i));
  }
}

CDeviceIdentification& CDeviceIdentification::operator=(const CDeviceIdentification& other) {
  if (this == &other) return *this;
  m_sSupportLevel = other.m_sSupportLevel;
  for (int i = 0; i < kFixedValueCount; ++i) {
    // Copies into the existing value objects and does not replace them, so pointers obtained from
    // GetFixedValue stay valid across an assignment.
    if (m_pFixed[i] && other.m_pFixed[i]) m_pFixed[i]->Assign(*other.m_pFixed[i]);
  }
  if (m_pIdValues && other.m_pIdValues) other.m_pIdValues->CopyTo(m_pIdValues.get());
  return *this;
}

void CDeviceIdentification::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"ident:DTMSupportLevel", m_sSupportLevel);
  for (int i = 0; i < kFixedValueCount; ++i) {
    // A fixed value whose element is absent is not read and keeps what it had.
    korvel::fdt::WithFirstChild(*parser, FixedValueName(i), [&] { m_pFixed[i]->ReadXml(parser); });
  }
  korvel::fdt::WithFirstChild(*parser, u"IdValues", [&] { m_pIdValues->ReadXml(parser); });
}

const CDeviceIdentValue* CDeviceIdentification::GetFixedValue(int index) const {
  return index >= 0 && index < kFixedValueCount ? m_pFixed[index].get() : nullptr;
}

// Runs for the nodes visited during parsing; other elements are passed over, and each
// identification found is added at the end.
void CDeviceIdentifications::OnNode() {
  if (!korvel::fdt::IsElement(*this, "DeviceIdentification")) return;
  auto identification = std::make_unique<CDeviceIdentification>();
  identification->ReadXml(this);
  m_Identifications.push_back(std::move(identification));
}

CDeviceIdentifications* CDeviceIdentifications::CopyTo(CDeviceIdentifications* target) const {
  if (target == nullptr || target == this) return target;
  korvel::fdt::CopyOwnedList(target->m_Identifications, m_Identifications);
  return target;
}

// Defined here, so that creating a document never clears its parser's memory block first.
CDeviceIdentifications::CDeviceIdentifications() = default;

// --- rating a scanned device ----------------------------------------------------------------------------

namespace {

// An empty prefix fits every text, which is why the pattern match tests for empty patterns before
// it calls this.
bool StartsWith(const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The fixed values that take part, by rank 1 to 5: (identification's index, scan's index).
constexpr std::pair<int, int> kRankedValues[] = {
    {CDeviceIdentification::kBusProtocol, CScanIdentification::kBusProtocol},
    {CDeviceIdentification::kManufacturer, CScanIdentification::kManufacturer},
    {CDeviceIdentification::kTypeId, CScanIdentification::kTypeId},
    {CDeviceIdentification::kSoftwareRevision, CScanIdentification::kSoftwareRevision},
    {CDeviceIdentification::kHardwareRevision, CScanIdentification::kHardwareRevision},
};

}  // namespace

// Both patterns are plain prefixes, compared with regard to case. With match "12" and nomatch
// "123", the text "1245" is accepted with length 2 and "1234" is refused. An empty pattern sets no
// condition, and an empty match pattern reports length 0. The length is written only on success.
bool CDeviceIdentRegExpr::Match(const CStdStr<WCHAR>& text, int* length) const {
  if (!m_sMatch.empty() && !StartsWith(text, m_sMatch)) return false;
  if (!m_sNoMatch.empty() && StartsWith(text, m_sNoMatch)) return false;
  if (length) *length = static_cast<int>(m_sMatch.size());
  return true;
}

// The order of the tests matters. A literal equal to the scanned text, ignoring case, wins with
// its full length; any other non-empty literal refuses. An empty literal without patterns accepts
// everything with length 0, and with patterns the first one that fits decides. A missing scan
// value is refused even by such an open value.
bool CDeviceIdentValue::Match(const CScanIdentValue* scanValue, int* length) const {
  if (scanValue == nullptr) return false;
  const CStdStr<WCHAR> scanned = scanValue->GetValue();
  if (CompareNoCase(m_sValue, scanned) == 0) {
    if (length) *length = static_cast<int>(m_sValue.size());
    return true;
  }
  if (!m_sValue.empty()) return false;
  if (m_RegExprs.empty()) {
    if (length) *length = 0;
    return true;
  }
  for (const auto& pattern : m_RegExprs) {
    if (pattern->Match(scanned, length)) return true;
  }
  return false;
}

// Every listed value must accept its counterpart of the same name in the scan. The index is the
// position, counted from 1, of the last value that matched with a length above 0; values accepted
// with length 0 still count as positions. If there is no such value, index and length stay as the
// caller set them.
bool CDeviceIdentification::MatchIdValues(const CScanIdentification* scan, int* index, int* length) const {
  if (scan == nullptr || index == nullptr || length == nullptr) return false;
  if (!m_pIdValues) return true;
  int position = 0;
  for (const auto& value : m_pIdValues->GetValues()) {
    ++position;
    int matched = 0;
    if (!value->Match(scan->FindIdValue(value->GetName()), &matched)) return false;
    if (matched > 0) {
      *index = position;
      *length = matched;
    }
  }
  return true;
}

bool CDeviceIdentification::Match(const CScanIdentification* scan, int* level, int* length) const {
  if (scan == nullptr) return false;
  int lengths[std::size(kRankedValues)] = {};
  // All ranked values must match, but the bus protocol version is not among them and has no
  // influence.
  for (std::size_t rank = 0; rank < std::size(kRankedValues); ++rank) {
    const auto [own, scanned] = kRankedValues[rank];
    if (!m_pFixed[own]->Match(scan->GetFixedValue(scanned), &lengths[rank])) return false;
  }
  int valueIndex = 0, valueLength = 0;
  if (!MatchIdValues(scan, &valueIndex, &valueLength)) return false;
  // Level -1 stays if everything matched only through open values of length 0. The match itself is
  // still a success then.
  int bestLevel = -1, bestLength = 0;
  // Higher ranks overwrite lower ones, so the most specific match counts and not the longest. A
  // manufacturer match of length 4 (rank 2) and a type id match of length 2 (rank 3) give level 3,
  // length 2.
  for (std::size_t rank = 0; rank < std::size(kRankedValues); ++rank) {
    if (lengths[rank] > 0) {
      bestLevel = static_cast<int>(rank) + 1;
      bestLength = lengths[rank];
    }
  }
  // Free values outrank the fixed ones: a match at the second position gives level 5 + 2 = 7.
  if (valueLength > 0) {
    bestLevel = static_cast<int>(std::size(kRankedValues)) + valueIndex;
    bestLength = valueLength;
  }
  if (level) *level = bestLevel;
  if (length) *length = bestLength;
  return true;
}
