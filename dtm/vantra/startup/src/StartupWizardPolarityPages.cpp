/*
 * Lets the user set the polarity of one digital input or output, chosen by the function key of the
 * page's row and by the side the page stands for. Applies searches the pins and remembers the
 * match with its texts; InitializeControls fills the combo box from it, and Next writes the
 * selected text back and registers the changed entries. The input page adds a deceleration, which
 * exists for one key only. Its entry has to be looked up before the shared refill, since that
 * refill asks for it.
 */
#include "dtm/vantra/startup/StartupWizardPolarityPages.h"

#include <optional>

#include "StartupTexts.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

namespace {

using korvel::parameters::kFormatNamed;

// Registered with the host on each Next, in addition to the entry of the polarity itself.
constexpr std::uint16_t kDigitalLineSetup = 0x4120;
constexpr std::uint16_t kRamp = 0x4110;
constexpr std::uint8_t kInputDeceleration = 3;
// The only key for which the input page shows the deceleration.
constexpr int kStopInput = 5;

}  // namespace

CStartupWizardPolarityPage::CStartupWizardPolarityPage(UINT dialog, bool outputSide, bool embedded)
    : CStartupWizardPage(dialog, embedded), m_bOutputSide(outputSide) {}

// A pin matches if its direction is 1 on the output page or 0 on the input page and its function
// equals the key. For key 5 on the input page, a pin with direction 0 and function 5 is taken,
// while one with direction 1 and function 5 is not.
bool CStartupWizardPolarityPage::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                         CInputsOutputs* inputsOutputs, int key) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  // Cleared first, so that a pin found by an earlier call cannot survive a search without a match.
  m_pSelected = nullptr;
  m_nKey = key;
  if (inputsOutputs != nullptr) {
    // The last pin that carries the key on the page's side.
    for (const auto& pin : inputsOutputs->GetDigitalInputOutputs()) {
      CDigitalInputOutputDirection& side = m_bOutputSide ? pin->GetOutputDirection() : pin->GetInputDirection();
      CParameterReference& direction = pin->GetDirection();
      CParameterReference& function = side.GetParameter();
      std::int64_t directionValue = -1;
      std::int64_t functionValue = 0;
      if (direction.GetEntry() == nullptr || !direction.GetValue(directionValue) ||
          directionValue != (m_bOutputSide ? 1 : 0) || function.GetEntry() == nullptr ||
          !function.GetValue(functionValue) || functionValue != key) {
        continue;
      }
      // Points into the list of inputs and outputs, which must outlive the page's use of it.
      m_pSelected = pin.get();
      side.GetLabel(m_sSideLabel);
      if (!function.GetValueText(m_sFunctionText, kFormatNamed)) m_sFunctionText.clear();
    }
  }
  m_bApplies = m_pSelected != nullptr;
  if (m_bApplies) {
    m_nHelpTopic = TopicFor(key);
  } else if (m_pHost != nullptr) {
    m_pHost->NextFrom(this, false);
  }
  return m_bApplies;
}

BOOL CStartupWizardPolarityPage::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  m_Polarity.SubclassDlgItem(IDC_POLARITY_COMBO, this);
  // As a panel the description goes to its top left.
  static constexpr int kContent[] = {IDC_STARTUP_DESCRIPTION, IDC_POLARITY_LABEL, IDC_POLARITY_COMBO,
                                     IDC_POLARITY_DECELERATION_LABEL, IDC_POLARITY_DECELERATION};
  LayOutAsPanel(IDC_STARTUP_DESCRIPTION, kContent);
  Initialize(true);
  return TRUE;
}

// The order matters: ReadTitle takes the title of the dialog, InitializeControls replaces it with
// the side and function texts, and PlaceTitle then measures the final text.
bool CStartupWizardPolarityPage::Initialize(bool refill) {
  m_bRefillPending = refill && m_bApplies;
  ReadTitle();
  InitializeControls();
  PlaceTitle();
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return true;
}

// Takes the snapshot in any case, without asking ChangesDictionary. InitializeControls does
// nothing here unless Back has requested a refill, so a selection already made stays.
BOOL CStartupWizardPolarityPage::OnSetActive() {
  const BOOL result = CExtPropertyPageHelpProvider::OnSetActive();
  SetStandardButtons();
  if (m_pHost != nullptr) m_pHost->TakeSnapshot();
  InitializeControls();
  return result;
}

void CStartupWizardPolarityPage::InitializeControls() {
  if (!m_bRefillPending || m_pSelected == nullptr) return;
  m_sTitle = m_sSideLabel + u" - " + m_sFunctionText;
  SetDlgItemText(IDC_STARTUP_TITLE, m_sTitle.c_str());
  // A refill after Back would otherwise add the texts a second time.
  m_Polarity.ResetContent();
  CParameterReference& polarity = m_pSelected->GetPolarity();
  std::vector<std::u16string> texts;
  if (CParameterEntry* entry = polarity.GetEntry();
      entry != nullptr && entry->GetMemberValueTexts(polarity.GetMemberId(), texts, kFormatNamed)) {
    for (const auto& text : texts) m_Polarity.AddString(text.c_str());
    std::u16string current;
    // The item that begins with the current value's text.
    if (polarity.GetValueText(current, kFormatNamed)) m_Polarity.SelectString(-1, current.c_str());
  }
  // Must run before RefillControls, because ShownEntries depends on the entry it looks up.
  InitializeOwnControls();
  // The bindings (the deceleration) from the working dictionary; clears the pending refill.
  RefillControls();
  // RefillControls returns early without a host and leaves the request set, so it is cleared here
  // too.
  m_bRefillPending = false;
}

// With nothing selected the index is negative and the polarity stays as it is. The entry is
// registered only if the text was accepted.
void CStartupWizardPolarityPage::WritePolarity() {
  const int selected = m_Polarity.GetCurSel();
  if (selected < 0 || m_pSelected == nullptr) return;
  CParameterReference& polarity = m_pSelected->GetPolarity();
  // Written with the page's objects: the polarity may be an object of its own.
  if (polarity.SetValueText(m_Polarity.GetLBText(selected), kFormatNamed) && m_pHost != nullptr)
    m_pHost->RegisterEntry(polarity.GetEntry());
}

LRESULT CStartupWizardPolarityPage::OnWizardNext() {
  // Everything is checked before the first write, so a refused Next changes neither the polarity
  // nor the deceleration.
  if (m_pHost == nullptr || !m_bApplies || !Validate(m_bReportErrors)) return -1;
  std::optional<CWaitCursor> cursor;
  if (m_bInWizard) cursor.emplace();
  WritePolarity();
  // The deceleration written and registered (input page).
  StoreControls();
  m_pHost->RegisterEntry(m_pDictionary != nullptr ? m_pDictionary->FindEntry(kDigitalLineSetup, 0) : nullptr);
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

// --- the input page ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardDigitalInputPolarity, CStartupWizardPolarityPage)
ON_MESSAGE(WM_WIZARD_EDIT_COMMIT, &CStartupWizardDigitalInputPolarity::OnDecelerationCommit)
END_MESSAGE_MAP()

CStartupWizardDigitalInputPolarity::CStartupWizardDigitalInputPolarity(bool embedded)
    : CStartupWizardPolarityPage(IDD_STARTUP_INPUT_POLARITY, false, embedded) {}

// The binding is connected first, since the base call already shows or hides it.
BOOL CStartupWizardDigitalInputPolarity::OnInitDialog() {
  m_Deceleration.SubclassDlgItem(IDC_POLARITY_DECELERATION, this);
  m_Binding.SetControl(&m_Deceleration);
  m_Binding.SetLabelAndText(GetDlgItem(IDC_POLARITY_DECELERATION_LABEL), StartupText(IDS_STARTUP_DECELERATION).c_str());
  return CStartupWizardPolarityPage::OnInitDialog();
}

// An empty list leaves the binding without an entry, and Validate then passes over it.
std::vector<std::pair<std::uint16_t, std::uint8_t>> CStartupWizardDigitalInputPolarity::ShownEntries() {
  if (m_pDeceleration == nullptr) return {};
  return {{kRamp, kInputDeceleration}};
}

void CStartupWizardDigitalInputPolarity::InitializeOwnControls() {
  m_pDeceleration =
      m_nKey == kStopInput && m_pDictionary != nullptr ? m_pDictionary->FindEntry(kRamp, kInputDeceleration) : nullptr;
  // Without the entry the deceleration is hidden: an edit without entry could never be valid.
  if (m_pDeceleration == nullptr) {
    m_Binding.SetEntry(nullptr);
    m_Binding.Hide();
    return;
  }
  m_Binding.Show();
}

// Takes the place of the shared commit handler for this page. A value out of range is not stored
// but stays in the edit, where Validate stops the user at Next in the wizard.
LRESULT CStartupWizardDigitalInputPolarity::OnDecelerationCommit(WPARAM, LPARAM lParam) {
  if (reinterpret_cast<CWnd*>(lParam) == &m_Deceleration && m_Binding.GetEntry() != nullptr &&
      m_Deceleration.IsValueValid()) {
    m_Binding.StoreValue();
  }
  return 0;
}

// --- the output page --------------------------------------------------------------------------------------

CStartupWizardDigitalOutputPolarity::CStartupWizardDigitalOutputPolarity(bool embedded)
    : CStartupWizardPolarityPage(IDD_STARTUP_OUTPUT_POLARITY, true, embedded) {}

}  // namespace korvel::dtm_vantra
