#include "fdt/wrappers/FunctionParts.h"

#include <array>

#include "common/XmlReader.h"
#include "common/ZubDataConversion.h"
#include "fdt/wrappers/FunctionText.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"

using korvel::fdt::ReadAttribute;

namespace {

// The boolean attributes of the functions document: false only for "0".
void ReadFlag(XML_PARSER& parser, const WCHAR* name, LONG& flag) {
  CStdStr<WCHAR> text;
  if (ReadAttribute(parser, name, text)) flag = korvel::fdt::FlagFromText(text);
}

constexpr std::array<const WCHAR*, 12> kApplicationIds = {
    u"fdtAdjustSetValue", u"fdtAssetManagement",   u"fdtAuditTrail", u"fdtConfiguration",  u"fdtDiagnosis",
    u"fdtForce",          u"fdtManagement",        u"fdtObserve",    u"fdtOfflineCompare", u"fdtOfflineParameterize",
    u"fdtOnlineCompare",  u"fdtOnlineParameterize"};

}  // namespace

// --- CStatus --------------------------------------------------------------------------------------------

void CStatus::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadFlag(*parser, u"toggle", m_nToggle);
  ReadFlag(*parser, u"checked", m_nChecked);
  ReadFlag(*parser, u"enabled", m_nEnabled);
  ReadFlag(*parser, u"hidden", m_nHidden);
  ReadFlag(*parser, u"separator", m_nSeparator);
}

bool CStatus::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr || !parser->AddChildElement(u"Status")) return false;
  using korvel::fdt::FlagText;
  parser->SetAttribute(u"toggle", FlagText(m_nToggle));
  parser->SetAttribute(u"checked", FlagText(m_nChecked));
  parser->SetAttribute(u"enabled", FlagText(m_nEnabled));
  parser->SetAttribute(u"hidden", FlagText(m_nHidden));
  parser->SetAttribute(u"separator", FlagText(m_nSeparator));
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

// --- CIcon ----------------------------------------------------------------------------------------------

void CIcon::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadAttribute(*parser, u"path", m_sPath);
  ReadAttribute(*parser, u"ressourceId", m_sResourceId);
}

bool CIcon::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr || !parser->AddChildElement(u"Icon")) return false;
  korvel::fdt::WriteAttributeIfSet(*parser, u"fdt:nodeId", m_sNodeId);
  parser->SetAttribute(u"path", m_sPath);
  korvel::fdt::WriteAttributeIfSet(*parser, u"ressourceId", m_sResourceId);
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

void CIcon::Clear() {
  m_sNodeId.clear();
  m_sPath.clear();
  m_sResourceId.clear();
}

HICON CIcon::LoadIcon(const CStdStr<WCHAR>& modulePath, int width, int height) const {
  std::uint32_t number = 0;
  if (!CDataConversionHelper::DecTextToUInt32(m_sResourceId, &number, false)) return nullptr;
  return korvel::fdt::LoadIconFromModuleFile(modulePath, static_cast<WORD>(number), width, height);
}

// --- application ids ------------------------------------------------------------------------------------

LONG ApplicationIdFromText(const CStdStr<WCHAR>& text) {
  for (std::size_t i = 0; i < kApplicationIds.size(); ++i) {
    if (CompareNoCase(text, kApplicationIds[i]) == 0) return static_cast<LONG>(i + 1);
  }
  return 0;
}

CStdStr<WCHAR> ApplicationIdToText(LONG value) {
  if (value < 1 || value > static_cast<LONG>(kApplicationIds.size())) return CStdStr<WCHAR>();
  return kApplicationIds[static_cast<std::size_t>(value - 1)];
}

void CApplicationId::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  CStdStr<WCHAR> text;
  if (ReadAttribute(*parser, u"appId:ApplicationId", text) || ReadAttribute(*parser, u"applicationId", text)) {
    m_nValue = ApplicationIdFromText(text);
  }
}

bool CApplicationId::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr || !parser->AddChildElement(u"appId:ApplicationId")) return false;
  parser->SetAttribute(u"applicationId", ApplicationIdToText(m_nValue));
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

CApplicationIds& CApplicationIds::operator=(const CApplicationIds& other) {
  if (this == &other) return *this;
  m_sNodeId = other.m_sNodeId;
  korvel::fdt::CopyOwnedList(m_Ids, other.m_Ids);
  return *this;
}

void CApplicationIds::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  korvel::fdt::AppendChildren(*parser, u"appId:ApplicationId", m_Ids);
}

void CMimeType::ReadXml(XML_PARSER* parser) {
  if (parser != nullptr) ReadAttribute(*parser, u"mime-type", m_sMimeType);
}
