#include "dtm/vantra/startup/StartupWizardComparatorPage.h"

#include <cmath>
#include <optional>

#include "StartupTexts.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

namespace {

using korvel::parameters::kFormatNamed;

constexpr std::uint16_t kDigitalLineSetup = 0x4120;
constexpr std::uint8_t kLowerLimit = 1;
constexpr std::uint8_t kUpperLimit = 2;
constexpr std::uint8_t kBelowLimit = 3;
constexpr std::uint8_t kConfiguration = 4;

enum Mode { kOff = 0, kAbove = 1, kInRange = 2, kBelow = 3 };
// The direction (or sign) list: the first, the second (the limits negated) or both.
constexpr int kOpposite = 1;
constexpr int kBoth = 2;

struct Comparator {
  int key;
  std::uint16_t object;
  UINT directions[3];
  UINT caption;
};
constexpr Comparator kComparators[] = {
    {2, 0x4125, {IDS_COMPARATOR_CCW, IDS_COMPARATOR_CW, IDS_COMPARATOR_CCW_AND_CW}, IDS_COMPARATOR_DIRECTION},
    {4, 0x4126, {IDS_COMPARATOR_PLUS, IDS_COMPARATOR_MINUS, IDS_COMPARATOR_PLUS_MINUS}, IDS_COMPARATOR_SIGN},
};
// The polarity items of modes 1 to 3: high, then low.
constexpr UINT kPolarities[3][2] = {{IDS_COMPARATOR_HIGH_ABOVE, IDS_COMPARATOR_LOW_ABOVE},
                                    {IDS_COMPARATOR_HIGH_IN_RANGE, IDS_COMPARATOR_LOW_IN_RANGE},
                                    {IDS_COMPARATOR_HIGH_BELOW, IDS_COMPARATOR_LOW_BELOW}};
// The controls the mode row is followed by; the embedded layout moves these with the description.
constexpr int kContent[] = {IDC_COMPARATOR_MODE_LABEL,  IDC_COMPARATOR_POLARITY_LABEL, IDC_COMPARATOR_DIRECTION_LABEL,
                            IDC_COMPARATOR_FIRST_LABEL, IDC_COMPARATOR_SECOND_LABEL,   IDC_COMPARATOR_FIRST,
                            IDC_COMPARATOR_SECOND,      IDC_COMPARATOR_MODE,           IDC_COMPARATOR_POLARITY,
                            IDC_COMPARATOR_DIRECTION,   IDC_STARTUP_DESCRIPTION};

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

double ValueOf(CParameterEntry* entry) {
  double value = 0;
  if (entry == nullptr || !entry->GetValueAsDouble(value) || !std::isfinite(value)) return 0;
  return value;
}

int DecimalsOf(CParameterEntry* entry) {
  int decimals = 0;
  if (entry == nullptr || !entry->GetUnitDecimalPlaces(decimals)) return 0;
  return std::clamp(decimals, 0, 15);
}

std::u16string UnitTextOf(CParameterEntry* entry) {
  double multiplier = 1, offset = 0;
  std::u16string text;
  if (entry == nullptr || !entry->GetCurrentUnitScaling(multiplier, offset, text)) return {};
  return text;
}

// The field set up for a limit of `entry`: its decimals and unit, the range 0 to the entry's maximum (or the
// entry's own range), and `value`.
void SetUpField(CStartupWizardEdit& field, CParameterEntry* entry, bool fromZero, double value) {
  field.SetDecimalPlaces(DecimalsOf(entry));
  double minimum = 0, maximum = 0;
  if (entry != nullptr && entry->GetRange(minimum, maximum)) {
    field.SetFloatRange(fromZero ? 0 : minimum, maximum);
  } else {
    field.ClearRange();
  }
  field.SetUnitText(UnitTextOf(entry));
  field.SetFloatValue(value);
}

const Comparator* ComparatorOf(int key) {
  for (const auto& comparator : kComparators) {
    if (comparator.key == key) return &comparator;
  }
  return nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardSpeedCurrentComparator, CStartupWizardPage)
ON_CBN_SELCHANGE(IDC_COMPARATOR_MODE, &CStartupWizardSpeedCurrentComparator::OnModeChanged)
ON_MESSAGE(WM_WIZARD_EDIT_COMMIT, &CStartupWizardSpeedCurrentComparator::OnValueCommit)
END_MESSAGE_MAP()

CStartupWizardSpeedCurrentComparator::CStartupWizardSpeedCurrentComparator(bool embedded)
    : CStartupWizardPage(IDD_STARTUP_COMPARATOR, embedded) {}

bool CStartupWizardSpeedCurrentComparator::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                                   CInputsOutputs* inputsOutputs, int key) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  m_nKey = key;
  m_pSelected = nullptr;
  if (inputsOutputs != nullptr) {
    // The last pin whose output side carries the key, whichever way the pin works now.
    for (const auto& pin : inputsOutputs->GetDigitalInputOutputs()) {
      CDigitalInputOutputDirection& side = pin->GetOutputDirection();
      CParameterReference& function = side.GetParameter();
      std::int64_t value = 0;
      if (function.GetEntry() == nullptr || !function.GetValue(value) || value != key) continue;
      m_pSelected = pin.get();
      side.GetLabel(m_sSideLabel);
      if (!function.GetValueText(m_sFunctionText, kFormatNamed)) m_sFunctionText.clear();
    }
  }
  m_bApplies = m_pSelected != nullptr;
  if (!m_bApplies && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

BOOL CStartupWizardSpeedCurrentComparator::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  m_Mode.SubclassDlgItem(IDC_COMPARATOR_MODE, this);
  m_Polarity.SubclassDlgItem(IDC_COMPARATOR_POLARITY, this);
  m_Direction.SubclassDlgItem(IDC_COMPARATOR_DIRECTION, this);
  m_First.SubclassDlgItem(IDC_COMPARATOR_FIRST, this);
  m_Second.SubclassDlgItem(IDC_COMPARATOR_SECOND, this);
  // The description goes to the panel's top left.
  LayOutAsPanel(IDC_STARTUP_DESCRIPTION, kContent);
  Initialize(true);
  return TRUE;
}

bool CStartupWizardSpeedCurrentComparator::Initialize(bool refill) {
  m_bRefillPending = refill && m_bApplies;
  ReadTitle();
  InitializeControls();
  PlaceTitle();
  if (ComparatorOf(m_nKey) != nullptr) AttachHelpButton(48, 1, HelpTopic(), 0);
  return true;
}

BOOL CStartupWizardSpeedCurrentComparator::OnSetActive() {
  const BOOL result = CExtPropertyPageHelpProvider::OnSetActive();
  SetStandardButtons();
  if (m_pHost != nullptr) m_pHost->TakeSnapshot();
  InitializeControls();
  return result;
}

void CStartupWizardSpeedCurrentComparator::Show(int id, bool show) {
  if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

std::int64_t CStartupWizardSpeedCurrentComparator::ConfigurationMember(const std::u16string& member) const {
  std::int64_t value = 0;
  if (m_pConfiguration == nullptr || member.empty() || !m_pConfiguration->GetStructMemberValue(member, value)) return 0;
  return value;
}

void CStartupWizardSpeedCurrentComparator::InitializeControls() {
  if (!m_bRefillPending || m_pSelected == nullptr || m_hWnd == nullptr) return;
  m_bRefillPending = false;
  m_sTitle = m_sSideLabel + u" - " + m_sFunctionText;
  SetDlgItemText(IDC_STARTUP_TITLE, m_sTitle.c_str());
  m_Mode.ResetContent();
  m_Direction.ResetContent();
  m_pConfiguration = m_pLower = m_pUpper = m_pBelow = nullptr;
  // Another key looks up nothing: the hosts pass only the two comparators'.
  if (const Comparator* comparator = ComparatorOf(m_nKey); comparator != nullptr && m_pDictionary != nullptr) {
    m_pConfiguration = m_pDictionary->FindEntry(comparator->object, kConfiguration);
    m_pLower = m_pDictionary->FindEntry(comparator->object, kLowerLimit);
    m_pUpper = m_pDictionary->FindEntry(comparator->object, kUpperLimit);
    m_pBelow = m_pDictionary->FindEntry(comparator->object, kBelowLimit);
    for (UINT item : comparator->directions) m_Direction.AddString(Text(item).c_str());
    SetDlgItemText(IDC_COMPARATOR_DIRECTION_LABEL, Text(comparator->caption).c_str());
  }
  m_sModeMember = m_pConfiguration != nullptr ? m_pConfiguration->GetStructMemberName(0) : std::u16string();
  m_sBothMember = m_pConfiguration != nullptr ? m_pConfiguration->GetStructMemberName(1) : std::u16string();
  std::vector<std::u16string> modes;
  if (m_pConfiguration != nullptr && !m_sModeMember.empty() &&
      m_pConfiguration->GetMemberValueTexts(m_sModeMember, modes, kFormatNamed)) {
    for (const auto& text : modes) m_Mode.AddString(text.c_str());
  }
  if (m_Mode.SetCurSel(static_cast<int>(ConfigurationMember(m_sModeMember))) < 0) m_Mode.SetCurSel(0);
  m_First.SetValueKind(CZubExtEdit::kFloat);
  m_Second.SetValueKind(CZubExtEdit::kFloat);
  OnModeChanged();
}

void CStartupWizardSpeedCurrentComparator::OnModeChanged() {
  int polarity = m_Polarity.GetCurSel();
  if (polarity < 0 && m_pSelected != nullptr && m_pSelected->GetPolarity().GetEntry() != nullptr) {
    std::int64_t value = -1;
    if (m_pSelected->GetPolarity().GetValue(value)) polarity = static_cast<int>(value);
  }
  m_Polarity.ResetContent();
  const int mode = m_Mode.GetCurSel();
  if (mode < kOff || mode > kBelow) return;
  const bool shown = mode != kOff;
  for (int id :
       {IDC_COMPARATOR_POLARITY, IDC_COMPARATOR_POLARITY_LABEL, IDC_COMPARATOR_FIRST, IDC_COMPARATOR_FIRST_LABEL}) {
    Show(id, shown);
  }
  for (int id : {IDC_COMPARATOR_DIRECTION, IDC_COMPARATOR_DIRECTION_LABEL})
    Show(id, mode == kAbove || mode == kInRange);
  for (int id : {IDC_COMPARATOR_SECOND, IDC_COMPARATOR_SECOND_LABEL}) Show(id, mode == kInRange);
  if (!shown) return;
  for (UINT item : kPolarities[mode - 1]) m_Polarity.AddString(Text(item).c_str());
  m_Polarity.SetCurSel(polarity);
  const bool both = ConfigurationMember(m_sBothMember) == 1;
  const double upper = ValueOf(m_pUpper);
  double maximum = 0, minimum = 0;
  if (m_pUpper == nullptr || !m_pUpper->GetRange(minimum, maximum)) maximum = 0;
  SetDlgItemText(IDC_COMPARATOR_FIRST_LABEL,
                 (Text(mode == kInRange ? IDS_COMPARATOR_UPPER_LIMIT : IDS_COMPARATOR_LIMIT) + u":").c_str());
  if (mode == kAbove) {
    SetUpField(m_First, m_pUpper, true, std::fabs(upper));
    m_Direction.SetCurSel(both ? kBoth : upper < 0 ? kOpposite : 0);
  } else if (mode == kInRange) {
    const double lower = ValueOf(m_pLower);
    SetDlgItemText(IDC_COMPARATOR_SECOND_LABEL, (Text(IDS_COMPARATOR_LOWER_LIMIT) + u":").c_str());
    // Both limits negative: the range of the other direction, its larger magnitude the upper limit.
    const bool opposite = !both && upper < 0 && lower < 0;
    SetUpField(m_First, m_pUpper, true, std::fabs(opposite ? lower : upper));
    SetUpField(m_Second, m_pLower, true, std::fabs(opposite ? upper : lower));
    if (m_pLower != nullptr && m_pUpper != nullptr) m_Second.SetFloatRange(0, maximum);
    m_Direction.SetCurSel(both ? kBoth : opposite ? kOpposite : 0);
  } else {
    SetUpField(m_First, m_pBelow, false, ValueOf(m_pBelow));
  }
}

bool CStartupWizardSpeedCurrentComparator::WriteLimit(CParameterEntry* target) {
  if (target == nullptr) return false;
  const int mode = m_Mode.GetCurSel();
  const bool opposite = m_Direction.GetCurSel() == kOpposite;
  double a = 0, b = 0;
  const bool aValid = m_First.IsValueValid() && m_First.GetFloatValue(a) && std::isfinite(a);
  const bool bValid = m_Second.IsValueValid() && m_Second.GetFloatValue(b) && std::isfinite(b);
  std::optional<double> value;
  if (mode == kAbove && target == m_pUpper && aValid) {
    value = opposite ? -a : a;
  } else if (mode == kInRange && target == m_pUpper && (opposite ? bValid : aValid)) {
    value = opposite ? -b : a;
  } else if (mode == kInRange && target == m_pLower && (opposite ? aValid : bValid)) {
    value = opposite ? -a : b;
  } else if (mode == kBelow && target == m_pBelow && aValid) {
    value = a;
  }
  return value && target->SetValueDouble(*value);
}

LRESULT CStartupWizardSpeedCurrentComparator::OnValueCommit(WPARAM, LPARAM lParam) {
  auto* field = reinterpret_cast<CWnd*>(lParam);
  const int mode = m_Mode.GetCurSel();
  if (field == &m_First) {
    WriteLimit(mode == kBelow ? m_pBelow : m_pUpper);
  } else if (field == &m_Second && mode == kInRange) {
    WriteLimit(m_pLower);
  }
  return 0;
}

bool CStartupWizardSpeedCurrentComparator::Validate(bool report) {
  if (!IsInStartupWizard(this)) return true;
  for (CStartupWizardEdit* field : {&m_First, &m_Second}) {
    if (field->m_hWnd != nullptr && field->IsWindowVisible() && !field->IsValueValid()) {
      if (report) ShowMessageDialog(0, StartupText(IDS_STARTUP_RANGE_CHECK_ERROR));
      return false;
    }
  }
  return true;
}

LRESULT CStartupWizardSpeedCurrentComparator::OnWizardNext() {
  if (m_pHost == nullptr || !Validate(m_bReportErrors)) return -1;
  std::optional<CWaitCursor> cursor;
  if (m_bInWizard) cursor.emplace();
  if (m_pConfiguration != nullptr) {
    if (const int mode = m_Mode.GetCurSel(); mode >= 0 && !m_sModeMember.empty()) {
      m_pConfiguration->SetStructMemberValue(m_sModeMember, mode);
    }
    if (!m_sBothMember.empty()) {
      m_pConfiguration->SetStructMemberValue(m_sBothMember, m_Direction.GetCurSel() == kBoth ? 1 : 0);
    }
  }
  for (CParameterEntry* limit : {m_pUpper, m_pLower, m_pBelow}) WriteLimit(limit);
  if (const int polarity = m_Polarity.GetCurSel(); polarity >= 0 && m_pSelected != nullptr) {
    // Written with the page's objects: the polarity may be an object of its own.
    if (m_pSelected->GetPolarity().SetValue(polarity)) m_pHost->RegisterEntry(m_pSelected->GetPolarity().GetEntry());
  }
  m_pHost->RegisterEntry(m_pDictionary != nullptr ? m_pDictionary->FindEntry(kDigitalLineSetup, 0) : nullptr);
  for (CParameterEntry* entry : {m_pConfiguration, m_pLower, m_pUpper, m_pBelow}) m_pHost->RegisterEntry(entry);
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

LRESULT CStartupWizardSpeedCurrentComparator::OnWizardBack() {
  if (m_pHost != nullptr) {
    std::optional<CWaitCursor> cursor;
    if (m_bInWizard) cursor.emplace();
    for (CParameterEntry* entry : {m_pConfiguration, m_pLower, m_pUpper, m_pBelow}) m_pHost->UnregisterEntry(entry);
  }
  return CStartupWizardPage::OnWizardBack();
}

void CStartupWizardSpeedCurrentComparator::OnCancel() {
  // The base sets the same result again before it cancels.
  if (m_pHost != nullptr) m_pHost->SetResultCode(1);
  CStartupWizardPage::OnCancel();
}

}  // namespace korvel::dtm_vantra
