#include "fdt/wrappers/DtmSideFunctions.h"

#include <algorithm>

#include "common/XmlReader.h"
#include "common/ZubDataConversion.h"
#include "fdt/wrappers/FunctionText.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"

using korvel::fdt::ReadAttribute;

bool SendApplicationClosed(IDtmFunctionHost* dtm, const CStdStr<WCHAR>& invokeId) {
  if (dtm == nullptr) return false;
  korvel::com::CComPtr<IDtmEvents> events;
  events.Attach(dtm->GetFrameEvents());
  if (!events) return false;
  return SUCCEEDED(events->OnApplicationClosed(korvel::com::CComBSTR(invokeId)));
}

void CEventApplicationClosedThread::SetContext(IDtmFunctionHost* dtm, const CStdStr<WCHAR>& invokeId) {
  m_pDtm = dtm;
  m_sInvokeId = invokeId;
}

DWORD CEventApplicationClosedThread::Run() {
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    m_pClock->Sleep(10);
    SendApplicationClosed(m_pDtm, m_sInvokeId);
    CoUninitialize();
  }
  m_bRunning = FALSE;
  return 0;
}

CSynchronousFunctionHandling::~CSynchronousFunctionHandling() { m_Thread.Stop(); }

bool CSynchronousFunctionHandling::Invoke(const CStdStr<WCHAR>& invokeId) {
  if (invokeId.empty()) return false;
  // One report at a time: a report still on its way is finished first.
  m_Thread.Stop();
  m_Thread.SetContext(m_pDtm, invokeId);
  m_Thread.Start();
  return true;
}

// --- CDtmFunctionBaseImpl -------------------------------------------------------------------------------

void CDtmFunctionBaseImpl::SetDtm(IDtmFunctionHost* dtm) {
  m_pDtm = dtm;
  if (m_pFunctionHandling) m_pFunctionHandling->SetDtm(dtm);
}

CDtmFunctionBaseImpl* CDtmFunctionBaseImpl::FindByName(const CStdStr<WCHAR>& name) {
  return CompareNoCase(m_sName, name) == 0 ? this : nullptr;
}

CDtmFunctionBaseImpl* CDtmFunctionBaseImpl::FindByInvokeId(const CStdStr<WCHAR>& invokeId) {
  return m_sInvokeId == invokeId ? this : nullptr;
}

void CDtmFunctionBaseImpl::SetFunctionHandling(CFunctionHandling* handling) {
  m_pFunctionHandling.reset(handling);
  if (m_pFunctionHandling) m_pFunctionHandling->SetDtm(m_pDtm);
}

void CDtmFunctionBaseImpl::CreateSynchronousHandling(korvel::system::Clock& clock) {
  SetFunctionHandling(new CSynchronousFunctionHandling(clock));
}

bool CDtmFunctionBaseImpl::FinishFunction() {
  if (!m_pFunctionHandling || !m_pFunctionHandling->Invoke(m_sInvokeId)) return false;
  m_sInvokeId.clear();
  return true;
}

// --- CDtmFunctionsImpl ----------------------------------------------------------------------------------

void CDtmFunctionsImpl::SetTexts(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& label, const CStdStr<WCHAR>& help) {
  m_sName = name;
  m_sLabel = label;
  m_sHelp = help;
}

void CDtmFunctionsImpl::Add(CDtmFunctionBaseImpl* function) {
  if (function) m_Members.emplace_back(function);
}

void CDtmFunctionsImpl::Propagate(LONG value) {
  for (auto& member : m_Members) member->Propagate(value);
}

void CDtmFunctionsImpl::SetDtm(IDtmFunctionHost* dtm) {
  for (auto& member : m_Members) member->SetDtm(dtm);
}

LONG CDtmFunctionsImpl::CountFunctions() const {
  LONG count = 0;
  for (const auto& member : m_Members) count += member->CountFunctions();
  return count;
}

template <class Find>
CDtmFunctionBaseImpl* CDtmFunctionsImpl::FirstFound(Find find) {
  for (auto& member : m_Members) {
    if (CDtmFunctionBaseImpl* found = find(*member)) return found;
  }
  return nullptr;
}

CDtmFunctionBaseImpl* CDtmFunctionsImpl::FindGroupByName(const CStdStr<WCHAR>& name) {
  if (m_sName == name) return this;
  return FirstFound([&](CDtmFunctionBaseImpl& member) { return member.FindGroupByName(name); });
}

CDtmFunctionBaseImpl* CDtmFunctionsImpl::FindByName(const CStdStr<WCHAR>& name) {
  return FirstFound([&](CDtmFunctionBaseImpl& member) { return member.FindByName(name); });
}

CDtmFunctionBaseImpl* CDtmFunctionsImpl::FindByFunctionId(LONG id) {
  return FirstFound([&](CDtmFunctionBaseImpl& member) { return member.FindByFunctionId(id); });
}

CDtmFunctionBaseImpl* CDtmFunctionsImpl::FindByInvokeId(const CStdStr<WCHAR>& invokeId) {
  return FirstFound([&](CDtmFunctionBaseImpl& member) { return member.FindByInvokeId(invokeId); });
}

bool CDtmFunctionsImpl::WriteXml(XML_PARSER* parser) const {
  if (m_Members.empty()) return true;
  if (parser == nullptr || !parser->AddChildElement(u"Functions")) return false;
  parser->SetAttribute(u"label", m_sLabel);
  parser->SetAttribute(u"fdt:name", m_sName);
  parser->SetAttribute(u"help", m_sHelp);
  if (!m_Status.WriteXml(parser)) return false;
  for (const auto& member : m_Members) {
    if (!member->WriteXml(parser)) return false;
  }
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CDtmFunctionsImpl::Show() { return ForEachMember(&CDtmFunctionBaseImpl::Show); }
bool CDtmFunctionsImpl::Hide() { return ForEachMember(&CDtmFunctionBaseImpl::Hide); }
bool CDtmFunctionsImpl::Disable() { return ForEachMember(&CDtmFunctionBaseImpl::Disable); }
bool CDtmFunctionsImpl::Enable() { return ForEachMember(&CDtmFunctionBaseImpl::Enable); }

bool CDtmFunctionsImpl::ForEachMember(bool (CDtmFunctionBaseImpl::*operation)()) {
  for (auto& member : m_Members) ((*member).*operation)();
  return true;
}

CDtmFunctionBaseImpl* CDtmFunctionsImpl::FindFunctionByCall(const WCHAR* functionCall) {
  return FindByFunctionCall(this, functionCall);
}

bool CDtmFunctionsImpl::StartApplicationByCall(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall,
                                               const CStdStr<WCHAR>& argument) {
  CDtmFunctionBaseImpl* function = FindByFunctionCall(this, functionCall);
  return function != nullptr && function->StartApplication(invokeId, argument);
}

bool CDtmFunctionsImpl::InvokeFunctionByCall(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall) {
  CDtmFunctionBaseImpl* function = FindByFunctionCall(this, functionCall);
  return function != nullptr && function->InvokeFunction(invokeId);
}

bool CDtmFunctionsImpl::ExitApplicationByInvokeId(const CStdStr<WCHAR>& invokeId) {
  CDtmFunctionBaseImpl* function = FindByInvokeId(invokeId);
  return function != nullptr && function->ExitApplication(true);
}

bool CDtmFunctionsImpl::GetXml(BSTR* out) const { return WriteFunctionsDocument(this, out); }

bool WriteFunctionsDocument(const CDtmFunctionsImpl* root, BSTR* out) {
  if (root == nullptr) return false;
  using korvel::fdt::kSchemaApplicationId;
  using korvel::fdt::kSchemaDataTypes;
  return korvel::fdt::WriteDocument(out,
                                    {{u"xmlns", u"x-schema:DTMFunctionsSchema.xml"},
                                     {u"xmlns:fdt", kSchemaDataTypes},
                                     {u"xmlns:appId", kSchemaApplicationId}},
                                    [root](XML_PARSER& parser) { return root->WriteXml(&parser); });
}

CDtmFunctionBaseImpl* FindByFunctionCall(CDtmFunctionsImpl* root, const WCHAR* functionCall) {
  if (root == nullptr) return nullptr;
  auto call = std::make_unique<CDtmFunctionCallImpl>();
  LONG id = 0;
  if (!ParseXmlFromText(functionCall, call.get()) || !call->GetFunctionId(&id)) return nullptr;
  return root->FindByFunctionId(id);
}

// --- CDtmStandardFunctionImpl ---------------------------------------------------------------------------

void CDtmStandardFunctionImpl::Reset() {
  m_sName.clear();
  m_sHelp.clear();
  m_nFunctionId = 0;
  m_ApplicationId.m_nValue = 4;
  m_SupportedValues.clear();
  m_nRunning = 0;
  m_nPrintable = 0;
  m_nResizable = 0;
  m_Icon.Clear();
  m_Status = CStatus();
}

void CDtmStandardFunctionImpl::SetDefinition(const SStandardFunctionDefinition& definition) {
  m_sName = definition.name;
  m_ApplicationId.m_nValue = definition.applicationId;
  m_sHelp = definition.help;
}

void CDtmStandardFunctionImpl::FillSupportedValues() {
  for (LONG value = 0; value <= 4; ++value) {
    if (!IsSupported(value)) m_SupportedValues.push_back(value);
  }
}

bool CDtmStandardFunctionImpl::IsSupported(LONG value) const {
  return std::find(m_SupportedValues.begin(), m_SupportedValues.end(), value) != m_SupportedValues.end();
}

bool CDtmStandardFunctionImpl::WriteXml(XML_PARSER* parser) const {
  if (parser == nullptr || !parser->AddChildElement(u"StandardFunction")) return false;
  using korvel::fdt::FlagText;
  parser->SetAttribute(u"fdt:name", m_sName);
  parser->SetAttribute(u"help", m_sHelp);
  parser->SetAttribute(u"printableStandardFunction", FlagText(m_nPrintable));
  parser->SetAttribute(u"resizableStandardFunction", FlagText(m_nResizable));
  CStdStr<WCHAR> id;
  id.Format(u"%i", m_nFunctionId);
  parser->SetAttribute(u"functionId", id);
  if (!m_Status.WriteXml(parser) || !m_Icon.WriteXml(parser) || !m_ApplicationId.WriteXml(parser)) return false;
  korvel::fdt::ReturnToParent(*parser);
  return true;
}

bool CDtmStandardFunctionImpl::Show() {
  m_Status.m_nHidden = 0;
  return true;
}

bool CDtmStandardFunctionImpl::Hide() {
  m_Status.m_nHidden = 1;
  return true;
}

bool CDtmStandardFunctionImpl::Disable() {
  m_Status.m_nEnabled = 0;
  return true;
}

bool CDtmStandardFunctionImpl::Enable() {
  m_Status.m_nEnabled = 1;
  return true;
}

bool CDtmStandardFunctionImpl::GetKind(LONG* kind) const {
  if (kind == nullptr) return false;
  *kind = 1;
  return true;
}

bool CDtmStandardFunctionImpl::GetFunctionId(LONG* id) const {
  if (id == nullptr) return false;
  *id = m_nFunctionId;
  return true;
}

// --- CDtmFunctionCallImpl -------------------------------------------------------------------------------

CDtmFunctionCallImpl::CDtmFunctionCallImpl() = default;

void CDtmFunctionCallImpl::OnNode() {
  if (!korvel::fdt::IsElement(*this, "FDTFunctionCall")) return;
  ReadAttribute(*this, u"fdt:nodeId", m_sNodeId);
  ReadAttribute(*this, u"func:functionId", m_sFunctionId);
  ReadAttribute(*this, u"ops:operationPhase", m_sOperationPhase);
  m_pApplicationId.reset();
  korvel::fdt::WithFirstChild(*this, u"appId:ApplicationId", [this] {
    m_pApplicationId = std::make_unique<CApplicationId>();
    m_pApplicationId->ReadXml(this);
  });
}

bool CDtmFunctionCallImpl::GetFunctionId(LONG* id) const {
  // A call names its function by a number: a text without a digit ("", "-") names none, although the
  // conversion would make it 0.
  if (id == nullptr || m_sFunctionId.find_first_of(u"0123456789") == CStdStr<WCHAR>::npos) return false;
  std::int32_t value = 0;
  if (!CDataConversionHelper::DecTextToInt32(m_sFunctionId, &value, false)) return false;
  *id = value;
  return true;
}
