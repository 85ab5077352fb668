#include "fdt/documents/CallContext.h"

CStdStr<WCHAR> COperationPhase::GetPhaseText() const {
  switch (m_nPhase) {
    case kNotSupported:
      return u"notSupported";
    case kEngineering:
      return u"engineering";
    case kCommissioning:
      return u"commissioning";
    case kRuntime:
      return u"runtime";
    default:
      return CStdStr<WCHAR>();
  }
}

bool COperationPhase::GetXml(BSTR* out) const {
  const CStdStr<WCHAR> phase = GetPhaseText();
  return korvel::fdt::WriteDocument(
      out, {{u"xmlns", korvel::fdt::kSchemaOperationPhase}, {u"operationPhase", phase.c_str()}},
      [](XML_PARSER&) { return true; });
}

CStdStr<WCHAR> CUserInformation::GetUserLevelText() const {
  switch (m_nUserLevel) {
    case kObserver:
      return u"observer";
    case kOperator:
      return u"operator";
    case kMaintenance:
      return u"maintenance";
    case kPlanningEngineer:
      return u"planningEngineer";
    default:
      return CStdStr<WCHAR>();
  }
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
  BSTR text = nullptr;
  if (!userInformation->GetXml(&text)) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = dtm->Config(text, &answer);
  SysFreeString(text);
  return SUCCEEDED(hr) && answer != VARIANT_FALSE;
}
