/*
 * Shows the last page of the startup wizard: a table of caption and value rows read from the
 * parameter dictionary and the inputs and outputs, plus two options kept by the host. Applies
 * stores the host and both data sources, and the other methods test these pointers before using
 * them or rely on a caller that did. The table is rebuilt whenever the page becomes active, while
 * the options are loaded once, when the dialog is created. Finish runs a chain of checks, writes
 * and a final store through the host, and the first failure stops it and keeps the page open.
 */
#include "dtm/vantra/startup/StartupWizardSummary.h"

#include <optional>

#include "StartupTexts.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/FunctionResources.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"

namespace korvel::dtm_vantra {

namespace {

// Parallel to kValues: the same position in both arrays is one row of the page, so the two lists
// must keep the same order. If kRows grows without new ids here, the extra elements become 0.
constexpr std::array<int, CStartupWizardSummary::kRows> kCaptions = {
    IDC_SUMMARY_CAPTION1, IDC_SUMMARY_CAPTION2, IDC_SUMMARY_CAPTION3, IDC_SUMMARY_CAPTION4,
    IDC_SUMMARY_CAPTION5, IDC_SUMMARY_CAPTION6, IDC_SUMMARY_CAPTION7};
constexpr std::array<int, CStartupWizardSummary::kRows> kValues = {
    IDC_SUMMARY_VALUE1, IDC_SUMMARY_VALUE2, IDC_SUMMARY_VALUE3, IDC_SUMMARY_VALUE4,
    IDC_SUMMARY_VALUE5, IDC_SUMMARY_VALUE6, IDC_SUMMARY_VALUE7};

constexpr std::uint16_t kMotorTypeIndex = 0x4000;
constexpr std::uint16_t kSensorIndex = 0x4010;

// A digital pin's input function code; -1 without a readable function.
std::int64_t InputFunction(CDigitalInputOutput& pin) {
  // -1 equals none of the codes FillSummary looks for, so a pin without a readable function is
  // passed over there.
  std::int64_t code = -1;
  CParameterReference& function = pin.GetInputDirection().GetParameter();
  if (function.GetUniqueId().empty() || !function.GetValue(code)) return -1;
  return code;
}

std::u16string Label(CDigitalInputOutputDirection& direction) {
  std::u16string label;
  direction.GetLabel(label);
  return label;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardSummary, CStartupWizardPage)
ON_BN_CLICKED(IDC_SUMMARY_WIRING_OVERVIEW, &CStartupWizardSummary::OnWiringOverview)
END_MESSAGE_MAP()

CStartupWizardSummary::CStartupWizardSummary(bool embedded) : CStartupWizardPage(IDD_STARTUP_SUMMARY, embedded) {}

// Accepts in every case, so the summary is never skipped on account of the device. The pointers
// are stored as given and must stay valid while the page uses them.
bool CStartupWizardSummary::Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs,
                                    int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  m_pInputsOutputs = inputsOutputs;
  m_bApplies = true;
  return true;
}

BOOL CStartupWizardSummary::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  ReadTitle();
  // OnSetActive does not repeat this call, so ticks changed but not yet stored are not overwritten
  // when the user returns to the page.
  LoadOptions();
  PlaceTitle();
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return TRUE;
}

void CStartupWizardSummary::ReadTitle() {
  CStartupWizardPage::ReadTitle();
  if (auto* wiring = static_cast<CButton*>(GetDlgItem(IDC_SUMMARY_WIRING_OVERVIEW))) {
    wiring->SetIcon(korvel::ui::LoadSharedIcon(nullptr, IDI_WIRING_OVERVIEW, 24, 24));
  }
}

BOOL CStartupWizardSummary::OnSetActive() {
  CExtPropertyPageHelpProvider::OnSetActive();
  FillSummary();
  SetStandardButtons(PSWIZB_FINISH);
  return TRUE;
}

// The host does the page change itself, so -1 is returned on both paths to keep the property sheet
// from moving as well.
LRESULT CStartupWizardSummary::OnWizardBack() {
  if (m_pHost == nullptr) return -1;
  std::optional<CWaitCursor> cursor;
  if (m_bInWizard) cursor.emplace();
  m_bApplies = false;
  m_pHost->Back();
  return -1;
}

void CStartupWizardSummary::OnWiringOverview() {
  if (m_pHost != nullptr) m_pHost->ShowWiringOverview(m_pDictionary, m_pInputsOutputs);
}

void CStartupWizardSummary::LoadOptions() {
  if (m_pHost == nullptr) return;
  CheckDlgButton(IDC_SUMMARY_SHOW_WIZARD, m_pHost->GetShowStartupWizard() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_SUMMARY_REGULATION_TUNING, m_pHost->GetShowRegulationTuning() ? BST_CHECKED : BST_UNCHECKED);
}

void CStartupWizardSummary::StoreOptions() {
  if (m_pHost == nullptr) return;
  m_pHost->SetShowStartupWizard(IsDlgButtonChecked(IDC_SUMMARY_SHOW_WIZARD) == BST_CHECKED);
  m_pHost->SetShowRegulationTuning(IsDlgButtonChecked(IDC_SUMMARY_REGULATION_TUNING) == BST_CHECKED);
  if (CWnd* box = GetDlgItem(IDC_SUMMARY_SHOW_WIZARD)) box->SetFocus();
}

// Advances row only when something was written. Once the table is full, further rows are dropped
// and row stays at the array size, which also ends the clearing loop in FillSummary.
void CStartupWizardSummary::FillRow(std::size_t& row, const std::u16string& caption, const std::u16string& value) {
  if (row >= kCaptions.size()) return;
  SetDlgItemText(kCaptions[row], caption.c_str());
  SetDlgItemText(kValues[row], value.c_str());
  ++row;
}

// An entry that is not found takes no row, so the following rows move up instead of leaving a gap.
// An empty caption means the entry's own label is used.
void CStartupWizardSummary::FillEntryRow(std::size_t& row, std::uint16_t index, std::uint8_t subIndex,
                                         const std::u16string& caption) {
  CParameterEntry* entry = m_pDictionary != nullptr ? m_pDictionary->FindEntry(index, subIndex) : nullptr;
  if (entry == nullptr) return;
  std::u16string label = caption;
  if (label.empty()) entry->GetLabel(label);
  std::u16string value;
  std::u16string unit;
  entry->GetValueText(value, unit, korvel::parameters::kFormatOwn);
  FillRow(row, label + u":", value);
}

void CStartupWizardSummary::FillSummary() {
  if (m_hWnd == nullptr) return;
  std::size_t row = 0;
  if (m_pDictionary != nullptr) {
    FillEntryRow(row, CPropertiesManagerBase::kModeIndex, 2);
    // Stays 0 when the motor entry is missing or cannot be read, so the rotor position row appears
    // in those cases too; a motor type of 1, for example, leaves it out.
    std::int64_t motorType = 0;
    if (CParameterEntry* motor = m_pDictionary->FindEntry(kMotorTypeIndex, 0)) {
      FillEntryRow(row, kMotorTypeIndex, 0);
      if (!motor->GetValue(motorType)) motorType = 0;
    }
    if (motorType == 0)
      FillEntryRow(row, kSensorIndex, 1, std::u16string(StartupText(IDS_STARTUP_ROTOR_POSITION).c_str()));
    FillEntryRow(row, kSensorIndex, 2);
  }
  if (m_pInputsOutputs != nullptr) {
    // The set value's source: an analog input set to the set value, else a PWM or RC-servo pin whose member
    // of the analog functions marks it as the set value.
    std::u16string source;
    for (const auto& input : m_pInputsOutputs->GetAnalogInputs()) {
      std::int64_t code = 0;
      if (input->GetFunctionalitySelection().GetValue(code) && code == 1) {
        input->GetLabel(source);
        break;
      }
    }
    CParameterEntry* selections =
        m_pDictionary != nullptr ? m_pDictionary->FindEntry(CPropertiesManagerBase::kAnalogFunctionsIndex, 0) : nullptr;
    for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
      // An analog source already found wins over the pins, and without the selections entry no pin
      // can be confirmed as the source.
      if (!source.empty() || selections == nullptr) break;
      const std::int64_t code = InputFunction(*pin);
      if (code != 7 && code != 9) continue;
      std::int64_t flag = 0;
      // The pin's code picks the member: 7 reads member 2 and 9 reads member 7. A pin with code 7
      // counts only if member 2 holds 1; with 4 there, the search goes on to the next pin.
      if (selections->GetStructMemberValue(selections->GetStructMemberName(code == 7 ? 2 : 7), flag) && flag == 1) {
        source = Label(pin->GetInputDirection());
      }
    }
    if (!source.empty()) FillRow(row, std::u16string(StartupText(IDS_STARTUP_SET_VALUE).c_str()) + u":", source);
    // The first enabling input and the first direction input.
    for (const auto& codes : {std::pair<int, int>{1, 3}, std::pair<int, int>{4, 2}}) {
      // Within a pair the pin order decides, not the code order. With pins coded 3, 1 and 2, the
      // first pair shows the pin with 3 and the second the pin with 2.
      for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
        const std::int64_t code = InputFunction(*pin);
        if (code != codes.first && code != codes.second) continue;
        std::u16string function;
        pin->GetInputDirection().GetParameter().GetValueText(function, korvel::parameters::kFormatNamed);
        FillRow(row, function + u":", Label(pin->GetInputDirection()));
        break;
      }
    }
  }
  while (row < kCaptions.size()) FillRow(row, std::u16string(), std::u16string());
}

// Needs a host, which OnWizardFinish has checked. The order matters: entries, then the masks, then
// the store, so nothing is stored after a failed write. Steps already done are not undone here
// when a later one fails.
bool CStartupWizardSummary::WriteConfiguration() {
  std::uint32_t errorCode = 0;
  CParameterEntry* failed = nullptr;
  if (!m_pHost->WriteRegisteredEntries(&errorCode, &failed)) {
    std::u16string detail;
    m_pHost->FormatWriteError(&detail, errorCode, failed);
    ShowMessageDialog(0, StartupText(IDS_STARTUP_WRITE_FAILED), CStdStr<WCHAR>(detail.c_str()));
    return false;
  }
  // The masks are written only if they could be computed; both failures give the same message.
  if (!m_pHost->ComputeInputOutputMasks() || !m_pHost->WriteInputOutputMasks(true)) {
    ShowMessageDialog(0, StartupText(IDS_STARTUP_ENABLE_IO_FAILED));
    return false;
  }
  if (!m_pHost->StoreParameters()) {
    ShowMessageDialog(0, StartupText(IDS_PARAMETERS_SAVE_FAILED));
    return false;
  }
  m_pHost->ShowControlInFrame();
  return true;
}

BOOL CStartupWizardSummary::OnWizardFinish() {
  if (m_pHost == nullptr) return FALSE;
  bool result = false;
  {
    std::optional<CWaitCursor> cursor;
    if (m_bInWizard) cursor.emplace();
    const bool safe = m_pHost->CheckDigitalInputStates(false);
    // Runs before the connection check, so the two options reach the host even if that check then
    // fails.
    if (safe) StoreOptions();
    // A failed connection check writes nothing and keeps the page open, as every other failure of Finish.
    if (safe && m_pHost->CheckCommunication(true)) result = WriteConfiguration();
  }
  // Set only after the whole chain succeeded, and after the block above has ended the wait cursor.
  if (result) m_pHost->SetResultCode(2);
  return result ? TRUE : FALSE;
}

}  // namespace korvel::dtm_vantra
