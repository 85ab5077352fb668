#include "testing/startup_pages/ScriptedPage.h"

#include <array>
#include <utility>

#include "dtm/vantra/startup/StartupWizardSummary.h"
#include "testing/startup_pages/StartupPagesIds.h"

namespace startup_pages {

using korvel::dtm_vantra::CStartupWizardPage;
using korvel::dtm_vantra::StartupPageRow;

namespace {

std::vector<std::string>* g_log = nullptr;

template <int N>
std::unique_ptr<CStartupWizardPage> MakeScripted() {
  return std::make_unique<CScriptedPage>("P" + std::to_string(N), g_log);
}

template <std::size_t... N>
constexpr auto Makers(std::index_sequence<N...>) {
  return std::array<std::unique_ptr<CStartupWizardPage> (*)(), sizeof...(N)>{&MakeScripted<static_cast<int>(N)>...};
}
constexpr auto kMakers = Makers(std::make_index_sequence<25>());

std::unique_ptr<CStartupWizardPage> MakeSummary() {
  return std::make_unique<korvel::dtm_vantra::CStartupWizardSummary>();
}

}  // namespace

void SetScriptedLog(std::vector<std::string>* log) { g_log = log; }

CScriptedPage::CScriptedPage(std::string name, std::vector<std::string>* log, bool embedded)
    : CStartupWizardPage(IDD_SCRIPTED_PAGE, embedded), m_Name(std::move(name)), m_pLog(log) {}

void CScriptedPage::Log(const std::string& call) const {
  if (m_pLog != nullptr) m_pLog->push_back(m_Name + ":" + call);
}

bool CScriptedPage::Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* /*inputsOutputs*/,
                            int key) {
  Log("Applies(" + std::to_string(key) + ")");
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  m_bApplies = script.applies;
  if (!m_bApplies && script.passOnWhenSkipped && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

bool CScriptedPage::Validate(bool report) {
  Log("Validate");
  return script.valid && CStartupWizardPage::Validate(report);
}

BOOL CScriptedPage::OnInitDialog() {
  static constexpr int kEdits[] = {IDC_SCRIPTED_EDIT1, IDC_SCRIPTED_EDIT2, IDC_SCRIPTED_EDIT3};
  static constexpr int kLabels[] = {IDC_SCRIPTED_LABEL1, IDC_SCRIPTED_LABEL2, IDC_SCRIPTED_LABEL3};
  for (std::size_t i = 0; i < 3; ++i) {
    edits[i].SubclassDlgItem(kEdits[i], this);
    bindings[i].SetControl(&edits[i]);
    bindings[i].SetLabel(GetDlgItem(kLabels[i]));
  }
  return CStartupWizardPage::OnInitDialog();
}

BOOL CScriptedPage::OnSetActive() {
  Log("SetActive");
  return CStartupWizardPage::OnSetActive();
}

LRESULT CScriptedPage::OnWizardNext() {
  Log("Next");
  return CStartupWizardPage::OnWizardNext();
}

LRESULT CScriptedPage::OnWizardBack() {
  Log("Back");
  return CStartupWizardPage::OnWizardBack();
}

ScriptedTable::ScriptedTable(const std::vector<int>& numbers, bool summary) {
  for (const int number : numbers) {
    const bool real = summary && number == korvel::dtm_vantra::kSummaryPageNumber;
    m_Rows.push_back(StartupPageRow{number, IDD_SCRIPTED_PAGE, number, real ? &MakeSummary : kMakers.at(number)});
  }
}

CScriptedPage* ScriptedTable::Page(korvel::dtm_vantra::CStartupWizardSheet& sheet, int number) {
  return dynamic_cast<CScriptedPage*>(sheet.FindPage(number));
}

}  // namespace startup_pages

namespace startup_pages {

std::vector<std::u16string>& RecordingSheets::Captions() {
  static std::vector<std::u16string> captions;
  return captions;
}

bool& RecordingSheets::Attaches() {
  static bool attaches = true;
  return attaches;
}

bool RecordingSheets::Run(CDtmVantraDeviceTypeImpl& /*owner*/, const CStdStr<WCHAR>& caption) {
  Captions().emplace_back(caption.c_str());
  return Attaches();
}

}  // namespace startup_pages
