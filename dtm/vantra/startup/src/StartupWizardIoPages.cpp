#include "dtm/vantra/startup/StartupWizardIoPages.h"

#include <optional>

#include "dtm/vantra/startup/StartupResources.h"
#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

namespace {

// The structured entry whose members say what a PWM or RC-servo input drives, and the function objects.
constexpr std::uint16_t kAnalogSelections = 0x4130;
constexpr std::uint16_t kDigitalFunctions = 0x4120;
constexpr std::uint16_t kDigitalDirections = 0x4121;
constexpr std::uint16_t kDigitalConfiguration = 0x4123;
constexpr std::uint16_t kAnalogOutputFunctions = 0x4132;

}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardIoListPage, CStartupWizardPage)
ON_MESSAGE(WM_IO_FUNCTION_CHANGED, &CStartupWizardIoListPage::OnFunctionReport)
ON_MESSAGE(WM_IO_ROW_SELECTED, &CStartupWizardIoListPage::OnGridReport)
END_MESSAGE_MAP()

CStartupWizardIoListPage::CStartupWizardIoListPage(UINT dialog, BYTE helpTopic,
                                                   std::vector<std::pair<std::uint16_t, std::uint8_t>> registered,
                                                   bool embedded)
    : CStartupWizardPage(dialog, embedded), m_nHelpTopic(helpTopic), m_Registered(std::move(registered)) {
  RegisterIoGridClass();
}

bool CStartupWizardIoListPage::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                       CInputsOutputs* inputsOutputs, int /*key*/) {
  m_pDictionary = dictionary;
  m_pInputsOutputs = inputsOutputs;
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_bApplies = m_pInputsOutputs != nullptr && HasElements();
  if (!m_bApplies && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

BOOL CStartupWizardIoListPage::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  Grid().SubclassDlgItem(IDC_IO_FUNCTION_GRID, this);
  ReadTitle();
  InitializeGrid();
  PlaceTitle();
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return TRUE;
}

BOOL CStartupWizardIoListPage::OnSetActive() {
  const BOOL result = CExtPropertyPageHelpProvider::OnSetActive();
  SetStandardButtons();
  if (m_pHost != nullptr) m_pHost->TakeSnapshot();
  InitializeGrid();
  return result;
}

void CStartupWizardIoListPage::InitializeGrid() {
  if (!m_bRefillPending || Grid().m_hWnd == nullptr) return;
  m_bRefillPending = false;
  if (m_pHost != nullptr) Grid().SetHelpSink(m_pHost->GetHelpSink());
  FillGrid();
}

LRESULT CStartupWizardIoListPage::OnWizardNext() {
  if (m_pHost == nullptr || !m_bApplies || !Validate(m_bReportErrors)) return -1;
  std::optional<CWaitCursor> cursor;
  if (m_bInWizard) cursor.emplace();
  for (const auto& [index, subIndex] : m_Registered) {
    m_pHost->RegisterEntry(m_pDictionary != nullptr ? m_pDictionary->FindEntry(index, subIndex) : nullptr);
  }
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

LRESULT CStartupWizardIoListPage::OnFunctionReport(WPARAM, LPARAM changed) {
  if (changed == 0 || m_pHost == nullptr) return 0;
  std::vector<CParameterEntry*> entries;
  CollectChanged(changed, entries);
  for (CParameterEntry* entry : entries) m_pHost->RegisterEntry(entry);
  return 0;
}

// --- the three lists --------------------------------------------------------------------------------------

CStartupWizardDigitalInOutList::CStartupWizardDigitalInOutList(bool embedded)
    : CStartupWizardIoListPage(IDD_STARTUP_DIGITAL_IO_LIST, 16,
                               {{kDigitalFunctions, 0}, {kDigitalDirections, 0}, {kDigitalConfiguration, 0}},
                               embedded) {}

bool CStartupWizardDigitalInOutList::HasElements() const { return !m_pInputsOutputs->GetDigitalInputOutputs().empty(); }

bool CStartupWizardDigitalInOutList::FillGrid() {
  if (m_pInputsOutputs == nullptr || m_pDictionary == nullptr) return false;
  return m_Grid.Fill(&m_pInputsOutputs->GetDigitalInputOutputs(), m_pDictionary->FindEntry(kAnalogSelections, 0));
}

CStartupWizardAnalogInList::CStartupWizardAnalogInList(bool embedded)
    : CStartupWizardIoListPage(IDD_STARTUP_ANALOG_IN_LIST, 22, {{kAnalogSelections, 0}}, embedded) {}

void CStartupWizardDigitalInOutList::CollectChanged(LPARAM changed, std::vector<CParameterEntry*>& entries) {
  auto* pin = reinterpret_cast<CDigitalInputOutput*>(changed);
  entries = {pin->GetDirection().GetEntry(), pin->GetMask().GetEntry(),
             pin->GetInputDirection().GetParameter().GetEntry(), pin->GetOutputDirection().GetParameter().GetEntry()};
}

bool CStartupWizardAnalogInList::HasElements() const { return !m_pInputsOutputs->GetAnalogInputs().empty(); }

bool CStartupWizardAnalogInList::FillGrid() {
  if (m_pInputsOutputs == nullptr) return false;
  return m_Grid.Fill(&m_pInputsOutputs->GetAnalogInputs(), dynamic_cast<CWnd*>(m_pHost));
}

CStartupWizardAnalogOutList::CStartupWizardAnalogOutList(bool embedded)
    : CStartupWizardIoListPage(IDD_STARTUP_ANALOG_OUT_LIST, 26, {{kAnalogOutputFunctions, 0}}, embedded) {}

void CStartupWizardAnalogInList::CollectChanged(LPARAM changed, std::vector<CParameterEntry*>& entries) {
  entries = {reinterpret_cast<CParameterReference*>(changed)->GetEntry()};
}

bool CStartupWizardAnalogOutList::HasElements() const { return !m_pInputsOutputs->GetAnalogOutputs().empty(); }

bool CStartupWizardAnalogOutList::FillGrid() {
  if (m_pInputsOutputs == nullptr) return false;
  return m_Grid.Fill(&m_pInputsOutputs->GetAnalogOutputs(), nullptr);
}

void CStartupWizardAnalogOutList::CollectChanged(LPARAM changed, std::vector<CParameterEntry*>& entries) {
  entries = {reinterpret_cast<CParameterReference*>(changed)->GetEntry()};
}

}  // namespace korvel::dtm_vantra
