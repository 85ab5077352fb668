/*
 * Edits the motor type and six motor values on a property page, through bindings that connect each
 * control with a dictionary entry. Refresh binds the entries and fills the controls, a change of
 * type is stored at once and rebinds the rows, and Apply stores the rest and registers the entries
 * with the host. Refresh must have run before Apply or the show and hide handlers do anything.
 */
#include "dtm/vantra/views/properties/PageMotor.h"

#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/views/properties/PropertiesManager.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace korvel::dtm_vantra {

namespace {

// The rows' edits and labels in the order of the entries.
constexpr std::array<int, CPageMotor::kRows> kEdits = {IDC_MOTOR_SPEED_CONSTANT,  IDC_MOTOR_THERMAL_TIME,
                                                       IDC_MOTOR_POLE_PAIRS,      IDC_MOTOR_MAX_SPEED,
                                                       IDC_MOTOR_NOMINAL_CURRENT, IDC_MOTOR_MAX_CURRENT};
constexpr std::array<int, CPageMotor::kRows> kLabels = {IDC_MOTOR_SPEED_CONSTANT_LABEL,  IDC_MOTOR_THERMAL_TIME_LABEL,
                                                        IDC_MOTOR_POLE_PAIRS_LABEL,      IDC_MOTOR_MAX_SPEED_LABEL,
                                                        IDC_MOTOR_NOMINAL_CURRENT_LABEL, IDC_MOTOR_MAX_CURRENT_LABEL};
// Index into kEdits, kLabels and kEntries alike; all three must keep the same row order.
constexpr std::size_t kPolePairsRow = 2;
constexpr std::int64_t kDcMotor = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CPageMotor, CPageBase)
ON_CBN_SELCHANGE(IDC_MOTOR_TYPE, &CPageMotor::OnMotorTypeChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPageMotor::CPageMotor(CWnd* host) : CPageBase(IDD_PAGE_MOTOR, host) {
  // The bindings get the addresses of the member controls here, before any window exists.
  // OnInitDialog attaches the windows later.
  for (std::size_t row = 0; row < kRows; ++row) {
    m_Bindings[row].SetLabel(&m_Labels[row]);
    m_Bindings[row].SetControl(&m_Edits[row]);
  }
  m_ComboBinding.SetControl(&m_Combo);
}

CPageMotor::~CPageMotor() {
  // Destroyed while this class's message map is still in force, so that OnDestroy runs and removes
  // the dictionary callback.
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CPageMotor::OnInitDialog() {
  CPageBase::OnInitDialog();
  for (std::size_t row = 0; row < kRows; ++row) {
    m_Edits[row].SubclassDlgItem(kEdits[row], this);
    m_Labels[row].SubclassDlgItem(kLabels[row], this);
  }
  m_Combo.SubclassDlgItem(IDC_MOTOR_TYPE, this);
  m_TypePrompt.SubclassDlgItem(IDC_MOTOR_TYPE_PROMPT, this);
  m_DataPrompt.SubclassDlgItem(IDC_MOTOR_DATA_PROMPT, this);
  m_SystemPrompt.SubclassDlgItem(IDC_MOTOR_SYSTEM_PROMPT, this);
  AttachHelpButton(48, 1, 5, 0);
  return TRUE;
}

// Connects the rows with the entries that suit the present motor type. m_pDictionary must not be
// null. An unreadable type counts as not DC, so the pole pairs row is bound.
void CPageMotor::Rebind() {
  bool dc = false;
  if (CParameterEntry* type = m_pDictionary->FindEntry(kMotorTypeIndex, 0)) {
    std::int64_t value = 0;
    dc = type->GetValue(value) && value == kDcMotor;
  }
  // All rows are released first, so one skipped below keeps no entry from the previous type. For
  // type 1 the pole pairs row ends up unbound, and Apply passes over it.
  for (CGuiParameterEdit& binding : m_Bindings) binding.SetEntry(nullptr);
  for (std::size_t row = 0; row < kRows; ++row) {
    if (row == kPolePairsRow && dc) continue;
    CParameterEntry* entry = m_pDictionary->FindEntry(kEntries[row].first, kEntries[row].second);
    if (entry == nullptr) continue;
    AddWatchedEntry(entry);
    m_Bindings[row].SetEntry(entry);
  }
  for (CGuiParameterEdit& binding : m_Bindings) binding.UpdateControl();
}

bool CPageMotor::Refresh(bool /*full*/) {
  if (m_pDictionary == nullptr || m_hWnd == nullptr) return true;
  m_pDictionary->AddCallbackToAll(this);
  Rebind();
  std::size_t choices = 0;
  if (CParameterEntry* type = m_pDictionary->FindEntry(kMotorTypeIndex, 0)) {
    std::vector<std::u16string> texts;
    type->GetAllowedValueTexts(texts, korvel::parameters::kFormatOwn);
    choices = texts.size();
    m_ComboBinding.SetEntry(type);
    // The combo box must show the entry's value before MotorTypeChanged runs, because that stores
    // the combo box's choice back into the entry.
    m_ComboBinding.UpdateControl();
    MotorTypeChanged();
  }
  // With one choice or none, including a missing type entry, there is nothing to select. The combo
  // box is hidden and the rows below move up into its place.
  if (choices <= 1) {
    m_Combo.ShowWindow(SW_HIDE);
    m_Combo.EnableWindow(FALSE);
    m_TypePrompt.ShowWindow(SW_HIDE);
    m_TypePrompt.EnableWindow(FALSE);
    Compact();
  }
  m_bFilled = true;
  return true;
}

void CPageMotor::Compact() {
  // Refresh runs at each showing of the page, and the controls would move up again each time
  // without this guard.
  if (m_bCompacted) return;
  m_bCompacted = true;
  CRect type, data;
  m_TypePrompt.GetWindowRect(&type);
  m_DataPrompt.GetWindowRect(&data);
  // Both tops are screen coordinates, so their difference is the distance to move. With the type
  // prompt at 240 and the data prompt at 300, the controls go up by 60.
  const int up = data.top - type.top;
  auto move = [&](CWnd& control) {
    if (control.m_hWnd == nullptr) return;
    CRect place;
    control.GetWindowRect(&place);
    ScreenToClient(&place);
    place.OffsetRect(0, -up);
    control.MoveWindow(&place, TRUE);
  };
  for (std::size_t row = 0; row < kRows; ++row) {
    move(m_Edits[row]);
    move(m_Labels[row]);
  }
  move(m_TypePrompt);
  move(m_DataPrompt);
  move(m_SystemPrompt);
}

void CPageMotor::MotorTypeChanged() {
  CParameterEntry* type = m_ComboBinding.GetEntry();
  if (type == nullptr) return;
  // Stored first, because both the value read below and Rebind take the type from the entry, not
  // from the combo box.
  m_ComboBinding.StoreValue();
  std::int64_t value = 0;
  // -1 keeps an unreadable type from being handled as type 0, which would release analog inputs.
  if (!type->GetValue(value)) value = -1;
  if (auto* view = dynamic_cast<CPropertiesManager*>(m_pHostWindow)) {
    if (value == 0) view->ReleaseFunction3AnalogInputs();
    view->QueueRotorPositionUpdate(this, value == 0);
  }
  Rebind();
}

void CPageMotor::OnMotorTypeChange() { MotorTypeChanged(); }

bool CPageMotor::Apply(bool /*keepShown*/) {
  if (!m_bFilled) return true;
  // Checked before anything is stored, so a refused Apply changes no entry.
  if (m_pHost == nullptr || !CanLeave()) return false;
  if (m_ComboBinding.GetEntry() != nullptr) {
    m_ComboBinding.StoreValue();
    m_pHost->RegisterEntry(m_ComboBinding.GetEntry());
  }
  for (CGuiParameterEdit& binding : m_Bindings) {
    if (binding.GetEntry() == nullptr) continue;
    binding.StoreValue();
    m_pHost->RegisterEntry(binding.GetEntry());
  }
  return true;
}

bool CPageMotor::ValueChanged(CParameterEntry* entry) {
  for (CGuiParameterEdit& binding : m_Bindings) {
    // Unbound rows have a null entry, so without the null test a null argument would match one of
    // them.
    if (entry != nullptr && binding.GetEntry() == entry) {
      binding.UpdateControl();
      break;
    }
  }
  return true;
}

void CPageMotor::OnShowPage() {
  if (m_bFilled && m_pHost != nullptr) Refresh(false);
}

void CPageMotor::OnHidePage() {
  if (m_bFilled) Apply(false);
}

void CPageMotor::OnDestroy() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  Default();
}

}  // namespace korvel::dtm_vantra
