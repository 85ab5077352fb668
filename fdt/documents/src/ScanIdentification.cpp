#include "fdt/documents/ScanIdentification.h"

using korvel::fdt::ReadAttribute;

namespace {

// A scan identification document: its three schema references, then what `body` writes under the root.
bool WriteScanDocument(BSTR* out, const std::function<bool(XML_PARSER&)>& body) {
  using namespace korvel::fdt;
  return WriteDocument(
      out, {{u"xmlns", kSchemaScanIdent}, {u"xmlns:ident", kSchemaIdent}, {u"xmlns:fdt", kSchemaDataTypes}}, body);
}

CStdStr<WCHAR> HexText(DWORD value) {
  CStdStr<WCHAR> text;
  text.Format(u"0x%.8X", value);
  return text;
}

}  // namespace

bool CScanIdentValue::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  if (m_nKind == 0) {
    parser->AddChildElement(m_sName);
  } else {
    parser->AddChildElement(u"IdValue");
    parser->SetAttribute(u"ident:name", m_sName);
  }
  parser->SetAttribute(u"ident:value", m_sValue);
  parser->SetAttribute(u"ident:protocolSpecificName", m_sProtocolSpecificName);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CScanIdentValue::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  if (m_nKind == 1) ReadAttribute(*parser, u"ident:name", m_sName);
  ReadAttribute(*parser, u"ident:value", m_sValue);
  ReadAttribute(*parser, u"ident:protocolSpecificName", m_sProtocolSpecificName);
}

bool CScanIdentValues::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"IdValues");
  if (!korvel::fdt::WriteEach(m_Values, *parser)) return false;
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CScanIdentValues::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  m_Values.clear();
  korvel::fdt::AppendChildren(*parser, u"IdValue", m_Values);
}

const WCHAR* CScanIdentification::FixedValueName(int index) {
  static constexpr const WCHAR* kNames[kFixedValueCount] = {
      u"IdBusProtocol",      u"IdBusProtocolVersion", u"IdAddress",   u"IdManufacturer", u"IdTypeID",
      u"IdSoftwareRevision", u"IdHardwareRevision",   u"IdDeviceTag", u"IdSerialNumber"};
  return index >= 0 && index < kFixedValueCount ? kNames[index] : nullptr;
}

CScanIdentification::CScanIdentification() : m_pIdValues(std::make_unique<CScanIdentValues>()) {
  for (int i = 0; i < kFixedValueCount; ++i) {
    m_pFixed[i] = std::make_unique<CScanIdentValue>();
    m_pFixed[i]->SetKindAndName(0, FixedValueName(i));
  }
}

void CScanIdentification::OnNode() {
  if (korvel::fdt::IsElementNode(*this)) ReadXml(this);
}

void CScanIdentification::SetFixed(int index, const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value) {
  if (!m_pFixed[index]) return;
  m_pFixed[index]->SetProtocolSpecificName(protocolSpecificName);
  m_pFixed[index]->SetValue(value);
}

void CScanIdentification::SetIdBusProtocol(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value) {
  SetFixed(kBusProtocol, protocolSpecificName, value);
}
void CScanIdentification::SetIdBusProtocolVersion(const CStdStr<WCHAR>& protocolSpecificName,
                                                  const CStdStr<WCHAR>& value) {
  SetFixed(kBusProtocolVersion, protocolSpecificName, value);
}
void CScanIdentification::SetIdAddress(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value) {
  SetFixed(kAddress, protocolSpecificName, value);
}
void CScanIdentification::SetIdManufacturer(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value) {
  SetFixed(kManufacturer, protocolSpecificName, value);
}
void CScanIdentification::SetIdTypeID(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value) {
  SetFixed(kTypeId, protocolSpecificName, value);
}
void CScanIdentification::SetIdSerialNumber(const CStdStr<WCHAR>& protocolSpecificName, const CStdStr<WCHAR>& value) {
  SetFixed(kSerialNumber, protocolSpecificName, value);
}

void CScanIdentification::AddIdValue(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& protocolSpecificName,
                                     const CStdStr<WCHAR>& value) {
  if (!m_pIdValues) return;
  auto generic = std::make_unique<CScanIdentValue>();
  generic->SetKindAndName(1, name);
  generic->SetProtocolSpecificName(protocolSpecificName);
  generic->SetValue(value);
  m_pIdValues->Add(generic.release());
}

bool CScanIdentification::SetScannedDevice(const CStdStr<WCHAR>& protocolStackName, const CStdStr<WCHAR>& address,
                                           DWORD vendorId, DWORD deviceType, const CStdStr<WCHAR>& deviceName,
                                           const CStdStr<WCHAR>& aliasName, DWORD productCode, DWORD revisionNumber,
                                           DWORD serialNumber) {
  SetIdBusProtocol(u"ProtocolStack", protocolStackName);
  SetIdBusProtocolVersion(u"Version", CStdStr<WCHAR>());
  SetIdAddress(u"Address", address);
  SetIdManufacturer(u"VendorId", HexText(vendorId));
  SetIdTypeID(u"DeviceType", HexText(deviceType));
  SetIdSerialNumber(u"SerialNumber", HexText(serialNumber));
  AddIdValue(u"IdDeviceName", u"DeviceName", deviceName);
  AddIdValue(u"IdAliasName", u"AliasName", aliasName);
  AddIdValue(u"IdProductCode", u"ProductCode", HexText(productCode));
  AddIdValue(u"IdRevision", u"RevisionNumber", HexText(revisionNumber));
  return true;
}

bool CScanIdentification::GetXml(BSTR* out) const {
  return WriteScanDocument(out, [this](XML_PARSER& document) { return WriteXml(&document); });
}

bool CScanIdentification::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"ScanIdentification");
  parser->SetAttribute(u"configuredState", u"notApplicable");
  for (const auto& value : m_pFixed) {
    if (value && !value->WriteXml(parser)) return false;
  }
  if (m_pIdValues && !m_pIdValues->WriteXml(parser)) return false;
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CScanIdentification::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"configuredState", m_sConfiguredState);
  for (int i = 0; i < kFixedValueCount; ++i) {
    if (!m_pFixed[i]) continue;
    korvel::fdt::WithFirstChild(*parser, FixedValueName(i), [&] { m_pFixed[i]->ReadXml(parser); });
  }
  if (m_pIdValues) korvel::fdt::WithFirstChild(*parser, u"IdValues", [&] { m_pIdValues->ReadXml(parser); });
}

const CScanIdentValue* CScanIdentification::GetFixedValue(int index) const {
  return index >= 0 && index < kFixedValueCount ? m_pFixed[index].get() : nullptr;
}

void CScanIdentifications::OnNode() {
  if (korvel::fdt::IsElement(*this, "ScanIdentifications")) {
    ReadAttribute(*this, u"fdt:busCategory", m_sBusCategory);
    ReadAttribute(*this, u"resultState", m_sResultState);
  } else if (korvel::fdt::IsElement(*this, "ScanIdentification")) {
    auto identification = std::make_unique<CScanIdentification>();
    identification->ReadXml(this);
    m_Identifications.push_back(std::move(identification));
  }
}

bool CScanIdentifications::GetXml(BSTR* out) const {
  return WriteScanDocument(out, [this](XML_PARSER& document) {
    document.AddChildElement(u"ScanIdentifications");
    document.SetAttribute(u"fdt:busCategory", m_sBusCategory);
    document.SetAttribute(u"resultState", u"final");
    for (const auto& identification : m_Identifications) {
      if (!identification->WriteXml(&document)) return false;
    }
    korvel::fdt::ReturnToParent(document);
    return true;
  });
}

// Defined here, so that creating a document never clears its parser's memory block first.
CScanIdentifications::CScanIdentifications() = default;

const CScanIdentValue* CScanIdentification::FindIdValue(const CStdStr<WCHAR>& name) const {
  if (!m_pIdValues) return nullptr;
  for (const auto& value : m_pIdValues->GetValues()) {
    if (value->GetName() == name) return value.get();
  }
  return nullptr;
}

CStdStr<WCHAR> CScanIdentification::GetIdBusProtocol() const { return m_pFixed[kBusProtocol]->GetValue(); }
CStdStr<WCHAR> CScanIdentification::GetIdAddress() const { return m_pFixed[kAddress]->GetValue(); }

CScanIdentification* CScanIdentifications::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_Identifications[static_cast<std::size_t>(index)].get();
}
