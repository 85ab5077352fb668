#include "fdt/wrappers/FdtChannelProtocols.h"

#include "common/XmlReader.h"
#include "common/ZubDataConversion.h"
#include "fdt/documents/ChannelProtocols.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"

using korvel::fdt::ReadAttribute;

bool GetBusCategoryText(const CBusCategory& category, CStdStr<WCHAR>* out) {
  if (out == nullptr) return false;
  *out = category.GetBusCategory();
  return true;
}

// --- CFdtChannelParameters ------------------------------------------------------------------------------

CFdtChannelParameters::CFdtChannelParameters() : m_pVersionInformation(std::make_unique<CVersionInformation>()) {}

void CFdtChannelParameters::OnNode() {
  if (korvel::fdt::IsElement(*this, "FDTChannel")) {
    ReadAttribute(*this, u"fdt:tag", m_sTag);
    ReadAttribute(*this, u"fdt:id", m_sId);
    ReadAttribute(*this, u"description", m_sDescription);
    CStdStr<WCHAR> text;
    if (ReadAttribute(*this, u"internal", text)) SetInternalText(text);
    if (ReadAttribute(*this, u"maxNbOfChilds", text)) SetMaxNbOfChildsText(text);
  } else if (korvel::fdt::IsElement(*this, "FDTChannelType")) {
    korvel::fdt::WithFirstChild(*this, u"fdt:VersionInformation", [this] {
      if (m_pVersionInformation) m_pVersionInformation->ReadXml(this);
    });
  }
}

bool CFdtChannelParameters::GetXml(const CStdStr<WCHAR>& /*text*/, BSTR* out) {
  return korvel::fdt::WriteChannelParameterDocument({m_sId, m_sTag, m_sDescription, m_nInternal != 0,
                                                     static_cast<LONG>(m_dMaxNbOfChilds), m_pVersionInformation.get()},
                                                    out);
}

bool CFdtChannelParameters::SetText(const CStdStr<WCHAR>& /*text*/) { return false; }

bool CFdtChannelParameters::LoadFromChannel(IFdtChannel* channel, const CBusCategory* category) {
  if (channel == nullptr || category == nullptr) return false;
  korvel::com::CComBSTR path;
  if (FAILED(channel->GetChannelPath(&path))) return false;
  m_sProtocolId = category->GetBusCategory();
  m_sChannelPath = CStdStr<WCHAR>(path);
  korvel::com::CComBSTR text;
  return SUCCEEDED(channel->GetChannelParameters(path, korvel::com::CComBSTR(m_sProtocolId), &text)) &&
         ParseXmlFromText(text, this);
}

CStdStr<WCHAR> CFdtChannelParameters::GetDisplayName() const {
  return m_sId.empty() ? CStdStr<WCHAR>(u"Channel") : m_sTag;
}

void CFdtChannelParameters::SetInternalText(const CStdStr<WCHAR>& text) {
  m_nInternal = CompareNoCase(text, u"True") == 0 ? 1 : 0;
}

CStdStr<WCHAR> CFdtChannelParameters::GetMaxNbOfChildsText() const {
  CStdStr<WCHAR> text;
  text.Format(u"%i", static_cast<int>(m_dMaxNbOfChilds));
  return text;
}

void CFdtChannelParameters::SetMaxNbOfChildsText(const CStdStr<WCHAR>& text) {
  std::uint32_t value = 0;
  if (CDataConversionHelper::DecTextToUInt32(text, &value, true)) m_dMaxNbOfChilds = value;
}

// --- CFdtChannelProtocol --------------------------------------------------------------------------------

CFdtChannelProtocol::CFdtChannelProtocol() : m_pChannelParameters(std::make_unique<CFdtChannelParameters>()) {}
CFdtChannelProtocol::~CFdtChannelProtocol() = default;

bool CFdtChannelProtocol::Init(IFdtChannel* channel, const CBusCategory* category) {
  m_pBusCategory.reset();
  if (category == nullptr) return false;
  m_pBusCategory = std::make_unique<CBusCategory>(*category);
  return channel != nullptr && m_pChannelParameters &&
         m_pChannelParameters->LoadFromChannel(channel, m_pBusCategory.get());
}

CStdStr<WCHAR> CFdtChannelProtocol::GetDisplayName() const {
  return m_pChannelParameters ? m_pChannelParameters->GetDisplayName() : CStdStr<WCHAR>(u"Channel");
}

bool CFdtChannelProtocol::HasChannelPath(const CStdStr<WCHAR>& path) const {
  return m_pChannelParameters && CompareNoCase(m_pChannelParameters->GetChannelPath(), path) == 0;
}

// --- CFdtChannelProtocols -------------------------------------------------------------------------------

CFdtChannelProtocols::CFdtChannelProtocols() : m_pBusCategories(std::make_unique<CBusCategories>()) {}

void CFdtChannelProtocols::OnNode() {
  if (m_pBusCategories && korvel::fdt::IsElement(*this, "fdt:BusCategories")) m_pBusCategories->ReadXml(this);
}

bool CFdtChannelProtocols::LoadFromChannel(IFdtCommunication* communication) {
  if (communication == nullptr) return false;
  korvel::com::CComBSTR protocols;
  if (FAILED(communication->GetSupportedProtocols(&protocols))) return false;
  bool result = false;
  if (ParseXmlFromText(protocols, this)) {
    korvel::com::CComPtr<IFdtChannel> channel;
    if (SUCCEEDED(communication->QueryInterface(IID_IFdtChannel, reinterpret_cast<void**>(&channel)))) {
      result = BuildProtocols(channel);
    }
  }
  return result;
}

bool CFdtChannelProtocols::BuildProtocols(IFdtChannel* channel) {
  if (!m_pBusCategories || channel == nullptr) return false;
  DeleteProtocols();
  std::vector<CBusCategory*> categories;
  if (!m_pBusCategories->CopyTo(&categories, false)) return false;
  for (CBusCategory* category : categories) {
    auto protocol = std::make_unique<CFdtChannelProtocol>();
    if (protocol->Init(channel, category)) m_Protocols.push_back(std::move(protocol));
  }
  return true;
}

bool CFdtChannelProtocols::HasChannelPath(const CStdStr<WCHAR>& path) const {
  for (const auto& protocol : m_Protocols) {
    if (protocol->HasChannelPath(path)) return true;
  }
  return false;
}

bool CFdtChannelProtocol::GetMaxChildren(DWORD* maximum) const {
  if (maximum == nullptr || !m_pChannelParameters) return false;
  *maximum = m_pChannelParameters->GetMaxNbOfChilds();
  return true;
}

bool CFdtChannelProtocol::GetProtocolId(CStdStr<WCHAR>* protocolId) const {
  if (protocolId == nullptr || !m_pBusCategory) return false;
  *protocolId = m_pBusCategory->GetBusCategory();
  return true;
}
