#include "fdt/documents/CallContext.h"

namespace {

constexpr const WCHAR* kPhaseTexts[] = {u"notSupported", u"engineering", u"commissioning", u"runtime"};
// By user level, from 1.
constexpr const WCHAR* kUserLevelTexts[] = {u"observer", u"operator", u"maintenance", u"planningEngineer"};

// The text of `index` in the table; empty outside it.
template <std::size_t N>
CStdStr<WCHAR> TextAt(const WCHAR* const (&table)[N], LONG index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? CStdStr<WCHAR>(table[index]) : CStdStr<WCHAR>();
}

}  // namespace

CStdStr<WCHAR> COperationPhase::GetPhaseText() const { return TextAt(kPhaseTexts, m_nPhase); }

bool COperationPhase::GetXml(BSTR* out) const {
  const CStdStr<WCHAR> phase = GetPhaseText();
  return korvel::fdt::WriteDocument(
      out, {{u"xmlns", korvel::fdt::kSchemaOperationPhase}, {u"operationPhase", phase.c_str()}},
      [](XML_PARSER&) { return true; });
}

CStdStr<WCHAR> CUserInformation::GetUserLevelText() const {
  return m_nUserLevel >= 1 ? TextAt(kUserLevelTexts, m_nUserLevel - 1) : CStdStr<WCHAR>();
}

bool CUserInformation::GetXml(BSTR* out) const {
  using namespace korvel::fdt;
  return WriteDocument(out, {{u"xmlns", kSchemaUserInformation}, {u"xmlns:fdt", kSchemaDataTypes}},
                       [this](XML_PARSER& document) {
                         document.AddChildElement(u"FDTUserInformation");
                         WriteAttributeIfSet(document, u"projectName", m_sProjectName);
                         WriteAttributeIfSet(document, u"userName", m_sUserName);
                         WriteAttributeIfSet(document, u"userLevel", GetUserLevelText());
                         ReturnToParent(document);
                         return true;
                       });
}

bool CUserInformation::SendToDtm(const CUserInformation* userInformation, IDtm* dtm) {
  if (userInformation == nullptr || dtm == nullptr) return false;
  korvel::com::CComBSTR text;
  if (!userInformation->GetXml(&text)) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = dtm->Config(text, &answer);
  return SUCCEEDED(hr) && answer != VARIANT_FALSE;
}
