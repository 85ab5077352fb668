#include "fdt/documents/BusCategory.h"

#include "fdt/documents/FdtArchive.h"

using korvel::fdt::ReadAttribute;
using korvel::fdt::WriteAttributeIfSet;

// Created by class name only (never stored with a class tag).
KORVEL_IMPLEMENT_SERIAL(CPhysicalLayer, CObject, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CBusCategory, CObject, 0xFFFF)

namespace {

// The smallest archive images: two empty texts and a word; two empty texts; three empty texts and two
// empty counts.
constexpr ULONGLONG kMinimumEntryBytes = 2 * korvel::fdt::kMinimumTextBytes + 2;
constexpr ULONGLONG kMinimumLayerBytes = 2 * korvel::fdt::kMinimumTextBytes;

}  // namespace

void CPhysicalLayer::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"physicalLayer", m_sId);
  ReadAttribute(*parser, u"physicalLayerName", m_sName);
}

bool CPhysicalLayer::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:PhysicalLayer");
  WriteAttributeIfSet(*parser, u"physicalLayer", m_sId);
  WriteAttributeIfSet(*parser, u"physicalLayerName", m_sName);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CPhysicalLayer::Serialize(CArchive& ar) { korvel::fdt::SerializeTexts(ar, {&m_sId, &m_sName}); }

CBusCategory::CBusCategory() : m_pIdentifications(std::make_unique<CDeviceIdentifications>()) {}

CBusCategory& CBusCategory::operator=(const CBusCategory& other) {
  if (this == &other) return *this;
  korvel::fdt::CopyOwnedList(m_CommunicationTypes, other.m_CommunicationTypes);
  korvel::fdt::CopyOwnedList(m_PhysicalLayers, other.m_PhysicalLayers);
  m_sNodeId = other.m_sNodeId;
  m_sBusCategory = other.m_sBusCategory;
  m_sBusCategoryName = other.m_sBusCategoryName;
  if (m_pIdentifications && other.m_pIdentifications) other.m_pIdentifications->CopyTo(m_pIdentifications.get());
  return *this;
}

void CBusCategory::SetPhysicalLayers(const std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>>& layers) {
  m_PhysicalLayers.clear();
  for (const auto& [id, name] : layers) m_PhysicalLayers.push_back(std::make_unique<CPhysicalLayer>(id, name));
}

bool CBusCategory::GetPhysicalLayers(std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>>* layers) const {
  if (layers == nullptr) return false;
  layers->clear();
  for (const auto& layer : m_PhysicalLayers) layers->emplace_back(layer->GetId(), layer->GetName());
  return true;
}

bool CBusCategory::HasPhysicalLayer(const CStdStr<WCHAR>& physicalLayerId) const {
  for (const auto& layer : m_PhysicalLayers) {
    if (layer->GetId() == physicalLayerId) return true;
  }
  return false;
}

bool CBusCategory::HasBusCategory(const CStdStr<WCHAR>& protocolId) const {
  return !m_sBusCategory.empty() && !protocolId.empty() && m_sBusCategory == protocolId;
}

void CBusCategory::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  ReadAttribute(*parser, u"busCategory", m_sBusCategory);
  ReadAttribute(*parser, u"busCategoryName", m_sBusCategoryName);
  korvel::fdt::AppendChildren(*parser, u"fdt:CommunicationTypeEntry", m_CommunicationTypes);
  korvel::fdt::AppendChildren(*parser, u"fdt:PhysicalLayer", m_PhysicalLayers);
}

bool CBusCategory::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:BusCategory");
  WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  WriteAttributeIfSet(*parser, u"busCategory", m_sBusCategory);
  WriteAttributeIfSet(*parser, u"busCategoryName", m_sBusCategoryName);
  if (!korvel::fdt::WriteEach(m_CommunicationTypes, *parser)) return false;
  if (!korvel::fdt::WriteEach(m_PhysicalLayers, *parser)) return false;
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CBusCategory::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    korvel::fdt::WriteTexts(ar, {&m_sNodeId, &m_sBusCategory, &m_sBusCategoryName});
    korvel::fdt::WriteElementCount(ar, m_CommunicationTypes.size());
    for (const auto& entry : m_CommunicationTypes) entry->Serialize(ar);
    korvel::fdt::WriteElementCount(ar, m_PhysicalLayers.size());
    for (const auto& layer : m_PhysicalLayers) layer->Serialize(ar);
    return;
  }
  std::vector<std::u16string> texts = korvel::fdt::ReadTexts(ar, 3);
  korvel::fdt::OwnedList<CCommunicationTypeEntry> entries;
  const LONG entryCount = korvel::fdt::ReadElementCount(ar, kMinimumEntryBytes);
  for (LONG i = 0; i < entryCount; ++i) {
    auto entry = std::make_unique<CCommunicationTypeEntry>();
    entry->Serialize(ar);
    entries.push_back(std::move(entry));
  }
  korvel::fdt::OwnedList<CPhysicalLayer> layers;
  const LONG layerCount = korvel::fdt::ReadElementCount(ar, kMinimumLayerBytes);
  for (LONG i = 0; i < layerCount; ++i) {
    auto layer = std::make_unique<CPhysicalLayer>();
    layer->Serialize(ar);
    layers.push_back(std::move(layer));
  }
  m_sNodeId = texts[0];
  m_sBusCategory = texts[1];
  m_sBusCategoryName = texts[2];
  for (auto& entry : entries) m_CommunicationTypes.push_back(std::move(entry));
  for (auto& layer : layers) m_PhysicalLayers.push_back(std::move(layer));
}

bool CBusCategory::IsEqual(const CBusCategory& other) const {
  return m_sNodeId == other.m_sNodeId && m_sBusCategory == other.m_sBusCategory &&
         m_sBusCategoryName == other.m_sBusCategoryName &&
         korvel::fdt::EveryElementFoundIn(
             m_CommunicationTypes, other.m_CommunicationTypes,
             [](const CCommunicationTypeEntry& a, const CCommunicationTypeEntry& b) { return a.IsEqual(b); });
}

CBusCategories& CBusCategories::operator=(const CBusCategories& other) {
  if (this == &other) return *this;
  korvel::fdt::CopyOwnedList(m_Categories, other.m_Categories);
  m_sNodeId = other.m_sNodeId;
  return *this;
}

void CBusCategories::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"nodeId", m_sNodeId);
  korvel::fdt::AppendChildren(*parser, u"fdt:BusCategory", m_Categories);
}

bool CBusCategories::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr) return false;
  parser->AddChildElement(u"fdt:BusCategories");
  WriteAttributeIfSet(*parser, u"nodeId", m_sNodeId);
  if (!korvel::fdt::WriteEach(m_Categories, *parser)) return false;
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CBusCategories::CopyTo(std::vector<CBusCategory*>* list, bool deep) const {
  if (list == nullptr) return false;
  list->clear();
  for (const auto& category : m_Categories) list->push_back(deep ? new CBusCategory(*category) : category.get());
  return true;
}

bool CBusCategories::IsEqual(const CBusCategories& other) const {
  return m_sNodeId != other.m_sNodeId ||
         korvel::fdt::EveryElementFoundIn(m_Categories, other.m_Categories,
                                          [](const CBusCategory& a, const CBusCategory& b) { return a.IsEqual(b); });
}

bool CBusCategories::QueryIdentifications(IDtmInformation2* information, const CStdStr<WCHAR>& typeRequest) {
  bool all = true;
  for (const auto& category : m_Categories) {
    CDeviceIdentifications* identifications = category->GetDeviceIdentifications();
    if (identifications == nullptr) continue;
    if (information == nullptr) {
      all = false;
      continue;
    }
    const korvel::com::CComBSTR request(typeRequest);
    const korvel::com::CComBSTR protocolId(category->GetBusCategory());
    korvel::com::CComBSTR answer;
    const HRESULT hr = information->GetDeviceIdentificationInformation(request, protocolId, &answer);
    const bool loaded = SUCCEEDED(hr) && ParseXmlFromText(answer, identifications);
    all = all && loaded;
  }
  return all;
}
