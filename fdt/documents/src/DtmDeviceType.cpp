/*
 * Describes one device type of a driver and carries it through its uses: filling it from program
 * data, reading and writing it as XML, comparing it with a pattern, starting a driver with it and
 * rating it for a scanned device. Besides simple texts it owns four optional parts: version
 * information, languages, bus categories and icon. A reset creates the first three, but reading
 * XML replaces all four and may leave them null, so the code using them tests for null. Rating
 * goes through the bus categories to their device identifications and keeps the best result.
 */
#include "fdt/documents/DtmDeviceType.h"

#include "common/XmlReader.h"
#include "common/ZubDataConversion.h"
#include "fdt/documents/ScanIdentification.h"

using korvel::fdt::ReadAttribute;
using korvel::fdt::WriteAttributeIfSet;

namespace {

// A deep copy of an optional part.
template <class T>
std::unique_ptr<T> CopyPart(const std::unique_ptr<T>& source) {
  // A missing part stays missing in the copy and does not become an empty one.
  if (!source) return nullptr;
  auto copy = std::make_unique<T>();
  *copy = *source;
  return copy;
}

// Replaces an optional part by the one read from the first child element of that name, or by none.
template <class T>
void ReadPart(XML_PARSER& parser, const WCHAR* name, std::unique_ptr<T>& part) {
  // Dropped before the search, so an absent element leaves null even where a default part existed.
  // Old and new content are never mixed.
  part.reset();
  korvel::fdt::WithFirstChild(parser, name, [&] {
    part = std::make_unique<T>();
    part->ReadXml(&parser);
  });
}

}  // namespace

// Starts from the same defaults that a later reset restores.
CDtmDeviceType::CDtmDeviceType() { Reset(); }

// The parts are copied, so both objects can change independently afterwards. The old parts of this
// object are destroyed, which makes pointers to them invalid.
CDtmDeviceType& CDtmDeviceType::operator=(const CDtmDeviceType& other) {
  if (this == &other) return *this;
  m_sManufacturerId = other.m_sManufacturerId;
  m_sDeviceTypeId = other.m_sDeviceTypeId;
  m_sSubDeviceType = other.m_sSubDeviceType;
  m_sDeviceTypeInformation = other.m_sDeviceTypeInformation;
  m_sClassificationId = other.m_sClassificationId;
  m_sNodeId = other.m_sNodeId;
  m_sReadAccess = other.m_sReadAccess;
  m_sWriteAccess = other.m_sWriteAccess;
  m_dManufacturerId = other.m_dManufacturerId;
  m_dDeviceTypeId = other.m_dDeviceTypeId;
  m_nReadable = other.m_nReadable;
  m_nWritable = other.m_nWritable;
  m_pVersionInformation = CopyPart(other.m_pVersionInformation);
  m_pSupportedLanguages = CopyPart(other.m_pSupportedLanguages);
  m_pBusCategories = CopyPart(other.m_pBusCategories);
  m_pDeviceIcon = CopyPart(other.m_pDeviceIcon);
  m_wMinGuiCompatibilityVersion = other.m_wMinGuiCompatibilityVersion;
  m_nDtmKind = other.m_nDtmKind;
  m_DtmClassId = other.m_DtmClassId;
  return *this;
}

std::unique_ptr<CDtmDeviceType> CDtmDeviceType::Clone() const {
  auto copy = std::make_unique<CDtmDeviceType>();
  *copy = *this;
  return copy;
}

// Lets the object be its own parse target: it fills itself from the matching element and ignores
// other nodes.
void CDtmDeviceType::OnNode() {
  if (korvel::fdt::IsElement(*this, "fdt:DtmDeviceType")) ReadXml(this);
}

// Restores the defaults: readable but not writable, both as text and as number, English as the one
// language, empty version information and bus categories, and no icon. The DTM kind and class id
// are not touched.
void CDtmDeviceType::Reset() {
  m_sReadAccess = u"1";
  m_sWriteAccess = u"0";
  m_sManufacturerId.clear();
  m_sDeviceTypeId.clear();
  m_sSubDeviceType.clear();
  m_sDeviceTypeInformation.clear();
  m_sClassificationId.clear();
  m_dManufacturerId = 0;
  m_dDeviceTypeId = 0;
  m_nReadable = 1;
  m_nWritable = 0;
  m_pVersionInformation = std::make_unique<CVersionInformation>();
  m_pSupportedLanguages = std::make_unique<CSupportedLanguages>();
  m_pSupportedLanguages->Add(new CEnglishLanguage);
  m_pBusCategories = std::make_unique<CBusCategories>();
  m_pDeviceIcon.reset();
  m_wMinGuiCompatibilityVersion = 0;
}

void CDtmDeviceType::Fill(const SDeviceTypeData& data, const std::vector<SBusCategoryData>& busCategories,
                          LONG iconResourceId) {
  // Must come first: it creates the version information used below, and it empties the bus
  // categories, to which the next step only appends.
  Reset();
  SetBusCategories(busCategories);
  m_pVersionInformation->Set(data.name, data.vendor, data.version, data.descriptor);
  SetIcon(iconResourceId);
  m_wMinGuiCompatibilityVersion = data.minGuiCompatibilityVersion;
}

void CDtmDeviceType::SetIcon(LONG resourceId) {
  m_pDeviceIcon = std::make_unique<CDeviceIcon>();
  CStdStr<WCHAR> text;
  // The icon is kept as text, so resource id 101 is stored as "101".
  text.Format(u"%i", resourceId);
  m_pDeviceIcon->SetResourceId(text);
}

void CDtmDeviceType::SetBusCategories(const std::vector<SBusCategoryData>& busCategories) {
  if (!m_pBusCategories) m_pBusCategories = std::make_unique<CBusCategories>();
  // Adds to the categories already present; a caller who wants to replace them has to reset first.
  for (const SBusCategoryData& data : busCategories) {
    auto category = std::make_unique<CBusCategory>();
    category->SetNodeId(data.nodeId);
    category->SetBusCategory(data.busCategory);
    category->SetBusCategoryName(data.busCategoryName);
    category->SetPhysicalLayers(data.physicalLayers);
    // The category list takes over the ownership that release gives up here.
    m_pBusCategories->Add(category.release());
  }
}

// The text is what gets written and compared; the number is derived from it and kept beside it, so
// the two should be set only together.
void CDtmDeviceType::SetManufacturerId(const CStdStr<WCHAR>& text) {
  m_sManufacturerId = text;
  CDataConversionHelper::TextToValue(text, &m_dManufacturerId, false);
}

void CDtmDeviceType::SetDeviceTypeId(const CStdStr<WCHAR>& text) {
  m_sDeviceTypeId = text;
  CDataConversionHelper::TextToValue(text, &m_dDeviceTypeId, false);
}

// Attributes that are absent keep their current values, whereas the parts at the end are replaced
// in any case. The only failure is a null parser.
bool CDtmDeviceType::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return false;
  CStdStr<WCHAR> text;
  if (ReadAttribute(*parser, u"manufacturerId", text)) SetManufacturerId(text);
  if (ReadAttribute(*parser, u"deviceTypeId", text)) SetDeviceTypeId(text);
  ReadAttribute(*parser, u"subDeviceType", m_sSubDeviceType);
  ReadAttribute(*parser, u"deviceTypeInformation", m_sDeviceTypeInformation);
  ReadAttribute(*parser, u"classificationId", m_sClassificationId);
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  // Only a denial changes the flag. An absent attribute or any other text leaves it alone, so the
  // default of 1 stands.
  if (ReadAttribute(*parser, u"readAccess", m_sReadAccess) && korvel::fdt::IsReadDenied(m_sReadAccess)) {
    m_nReadable = 0;
  }
  // The reverse of read access: the default is 0, and only an explicit grant sets the flag.
  if (ReadAttribute(*parser, u"writeAccess", m_sWriteAccess) && korvel::fdt::IsWriteGranted(m_sWriteAccess)) {
    m_nWritable = 1;
  }
  if (ReadAttribute(*parser, u"minGuiCompatibilityVersion", text)) {
    std::uint32_t version = 0;
    // A text that cannot be converted leaves the earlier version in place.
    if (CDataConversionHelper::DecTextToUInt32(text, &version, false)) {
      m_wMinGuiCompatibilityVersion = static_cast<WORD>(version);
    }
  }
  ReadPart(*parser, u"fdt:VersionInformation", m_pVersionInformation);
  ReadPart(*parser, u"fdt:SupportedLanguages", m_pSupportedLanguages);
  ReadPart(*parser, u"fdt:BusCategories", m_pBusCategories);
  ReadPart(*parser, u"fdt:DeviceIcon", m_pDeviceIcon);
  return true;
}

// Shared by all written forms, which differ only in whether nodeId stands before or after the
// access attributes. If a part fails, the parser is still inside the element that was begun, so
// the caller has to give up the document and not go on writing to it.
bool CDtmDeviceType::WriteElement(XML_PARSER* parser, bool nodeIdAfterAccess) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:DtmDeviceType");
  WriteAttributeIfSet(*parser, u"manufacturerId", m_sManufacturerId);
  WriteAttributeIfSet(*parser, u"deviceTypeId", m_sDeviceTypeId);
  WriteAttributeIfSet(*parser, u"subDeviceType", m_sSubDeviceType);
  WriteAttributeIfSet(*parser, u"deviceTypeInformation", m_sDeviceTypeInformation);
  WriteAttributeIfSet(*parser, u"classificationId", m_sClassificationId);
  if (!nodeIdAfterAccess) WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  WriteAttributeIfSet(*parser, u"readAccess", m_sReadAccess);
  WriteAttributeIfSet(*parser, u"writeAccess", m_sWriteAccess);
  if (nodeIdAfterAccess) WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  // Zero stands for no required version, so the attribute is left out.
  if (m_wMinGuiCompatibilityVersion != 0) {
    CStdStr<WCHAR> version;
    version.Format(u"%i", static_cast<int>(m_wMinGuiCompatibilityVersion));
    parser->SetAttribute(u"minGuiCompatibilityVersion", version);
  }
  if (m_pVersionInformation && !m_pVersionInformation->WriteXml(parser)) return false;
  if (m_pSupportedLanguages && !m_pSupportedLanguages->WriteXml(parser)) return false;
  if (m_pBusCategories && !m_pBusCategories->WriteXml(parser)) return false;
  if (m_pDeviceIcon && !m_pDeviceIcon->WriteXml(parser)) return false;
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CDtmDeviceType::WriteXml(XML_PARSER* parser) const { return WriteElement(parser, false); }

// Makes a document of its own around the element. The given schema becomes the default namespace,
// while the two prefixed namespaces are the same for every use.
bool CDtmDeviceType::WriteDocumentText(BSTR* out, const WCHAR* schema, bool nodeIdAfterAccess) const {
  using namespace korvel::fdt;
  return WriteDocument(
      out, {{u"xmlns", schema}, {u"xmlns:fdt", kSchemaDataTypes}, {u"xmlns:dtminfo", kSchemaDtmInformation}},
      [&](XML_PARSER& document) { return WriteElement(&document, nodeIdAfterAccess); });
}

bool CDtmDeviceType::GetInitXml(BSTR* out) const { return WriteDocumentText(out, korvel::fdt::kSchemaDtmInit, false); }

bool CDtmDeviceType::GetTypeRequestXml(BSTR* out) const {
  return WriteDocumentText(out, korvel::fdt::kSchemaTypeRequest, true);
}

// Success needs both answers: the call itself must not fail, and the driver must report something
// other than VARIANT_FALSE. The result is preset to false, so a driver that does not set it counts
// as having refused.
bool CDtmDeviceType::InitNewDtm(IDtm* dtm) const {
  if (dtm == nullptr) return false;
  korvel::com::CComBSTR text;
  if (!GetInitXml(&text)) return false;
  VARIANT_BOOL result = VARIANT_FALSE;
  const HRESULT hr = dtm->InitNew(text, &result);
  return SUCCEEDED(hr) && result != VARIANT_FALSE;
}

// Compares only what both sides state. A missing part or an empty text on either side is no
// obstacle: id "17" matches an empty id but not "18". Two descriptions with little content
// therefore match easily. Null on either side never matches.
bool CDtmDeviceType::Matches(const CDtmDeviceType* pattern, const CDtmDeviceType* candidate) {
  if (pattern == nullptr || candidate == nullptr) return false;
  if (pattern == candidate) return true;
  const auto differ = [](const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) {
    // True only for two non-empty, unequal texts.
    return !a.empty() && !b.empty() && a != b;
  };
  if (differ(pattern->m_sManufacturerId, candidate->m_sManufacturerId) ||
      differ(pattern->m_sDeviceTypeId, candidate->m_sDeviceTypeId) ||
      differ(pattern->m_sSubDeviceType, candidate->m_sSubDeviceType) ||
      differ(pattern->m_sDeviceTypeInformation, candidate->m_sDeviceTypeInformation) ||
      differ(pattern->m_sClassificationId, candidate->m_sClassificationId) ||
      differ(pattern->m_sNodeId, candidate->m_sNodeId) || differ(pattern->m_sReadAccess, candidate->m_sReadAccess) ||
      differ(pattern->m_sWriteAccess, candidate->m_sWriteAccess)) {
    return false;
  }
  if (pattern->m_pVersionInformation && candidate->m_pVersionInformation &&
      !(*pattern->m_pVersionInformation == *candidate->m_pVersionInformation)) {
    return false;
  }
  if (pattern->m_pSupportedLanguages && candidate->m_pSupportedLanguages &&
      !candidate->m_pSupportedLanguages->IsEqual(*pattern->m_pSupportedLanguages)) {
    return false;
  }
  if (pattern->m_pBusCategories && candidate->m_pBusCategories &&
      !candidate->m_pBusCategories->IsEqual(*pattern->m_pBusCategories)) {
    return false;
  }
  if (pattern->m_pDeviceIcon && candidate->m_pDeviceIcon && !(*pattern->m_pDeviceIcon == *candidate->m_pDeviceIcon)) {
    return false;
  }
  return true;
}

bool CDtmDeviceType::WriteConfiguration(CXmlReader* reader) const {
  if (reader == nullptr || !m_pVersionInformation) return false;
  if (!reader->AddElement(u"DeviceType")) return false;
  const bool written = m_pVersionInformation->WriteConfiguration(reader);
  // LeaveElement stands first in the condition, so the element is left even if writing its content
  // failed. In the other order, the reader would stay inside it.
  return reader->LeaveElement() && written;
}

bool CDtmDeviceType::ReadConfiguration(CXmlReader* reader) {
  if (reader == nullptr || !m_pVersionInformation || !reader->GotoChild(u"DeviceType")) return false;
  const bool read = m_pVersionInformation->ReadConfiguration(reader);
  // Goes back up whether or not the read succeeded, so the caller finds the reader where it was.
  reader->GotoParent();
  return read;
}

CStdStr<WCHAR> CDtmDeviceType::GetName() const {
  return m_pVersionInformation ? m_pVersionInformation->GetName() : CStdStr<WCHAR>();
}

CStdStr<WCHAR> CDtmDeviceType::GetVersion() const {
  return m_pVersionInformation ? m_pVersionInformation->GetVersion() : CStdStr<WCHAR>();
}

// Searches all suitable bus categories for the best rating. A higher level wins whatever its
// length, and length decides only between equal levels: (3, 2), (3, 5) and (2, 9) give (3, 5).
// Both outputs are written even on failure, as -1 and 0. A match that rests only on open values
// has level -1 and so does not count as support.
bool CDtmDeviceType::GetSupportLevel(const CScanIdentification* scan, int* level, int* length) const {
  int bestLevel = -1, bestLength = 0;
  if (scan != nullptr && m_pBusCategories) {
    const CStdStr<WCHAR> protocol = scan->GetIdBusProtocol();
    for (const auto& category : m_pBusCategories->GetCategories()) {
      // The scanned protocol may equal the category's id or its name, ignoring case. A scan
      // without a protocol rules out no category.
      if (!protocol.empty() && CompareNoCase(protocol, category->GetBusCategory()) != 0 &&
          CompareNoCase(protocol, category->GetBusCategoryName()) != 0)
        continue;
      const CDeviceIdentifications* identifications = category->GetDeviceIdentifications();
      if (identifications == nullptr) continue;
      for (const auto& identification : identifications->GetIdentifications()) {
        int matchedLevel = -1, matchedLength = 0;
        if (!identification->Match(scan, &matchedLevel, &matchedLength)) continue;
        if (matchedLevel > bestLevel) {
          bestLevel = matchedLevel;
          bestLength = matchedLength;
        } else if (matchedLevel == bestLevel && matchedLength > bestLength) {
          bestLength = matchedLength;
        }
      }
    }
  }
  if (level) *level = bestLevel;
  if (length) *length = bestLength;
  return bestLevel >= 0;
}

bool CDtmDeviceType::SupportsPhysicalLayer(const CStdStr<WCHAR>& protocolId,
                                           const CStdStr<WCHAR>& physicalLayerId) const {
  if (!m_pBusCategories) return false;
  for (const auto& category : m_pBusCategories->GetCategories()) {
    // The first category with this id decides alone; a further one with the same id is not asked.
    if (category->GetBusCategory() == protocolId) return category->HasPhysicalLayer(physicalLayerId);
  }
  return false;
}

bool CDtmDeviceType::GetBusCategories(std::vector<CBusCategory*>* list, bool deep) const {
  return m_pBusCategories && m_pBusCategories->CopyTo(list, deep);
}
