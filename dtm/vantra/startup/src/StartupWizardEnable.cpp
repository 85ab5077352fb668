#include "dtm/vantra/startup/StartupWizardEnable.h"

#include <algorithm>

#include "StartupPageCursor.h"
#include "StartupTexts.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "platform/ui/app.h"
#include "platform/ui/image.h"

namespace korvel::dtm_vantra {

namespace {

constexpr std::uint16_t kLineSetup = 0x4120;
constexpr std::uint16_t kPinFunctions = 0x4121;
constexpr std::uint16_t kAnalogFunctions = 0x4130;
constexpr std::uint16_t kOutputSetup = 0x4123;
constexpr int kTypeCount = 5;
constexpr int kWarningDuration = 10000;

// Per type: its text, the functions of its two rows, its wiring, and whether it needs two pins.
struct EnableType {
  UINT text;
  std::int64_t rows[2];
  WORD picture;
  bool twoPins;
};
constexpr EnableType kTypes[kTypeCount] = {
    {IDS_ENABLE_TYPE_ENABLE, {1, 0}, IDB_ENABLE, false},
    {IDS_ENABLE_TYPE_DIRECTION, {1, 4}, IDB_ENABLE_DIRECTION, true},
    {IDS_ENABLE_TYPE_CW, {2, 0}, IDB_ENABLE_CW, false},
    {IDS_ENABLE_TYPE_CCW, {3, 0}, IDB_ENABLE_CCW, false},
    {IDS_ENABLE_TYPE_CW_CCW, {2, 3}, IDB_ENABLE_CW_CCW, true},
};

constexpr int kContent[] = {IDC_CHOICE_PROMPT, IDC_CHOICE_TYPE,   IDC_ENABLE_WARNING, IDC_ROW_LABEL1,
                            IDC_ROW_LABEL2,    IDC_VALUE_INPUT,   IDC_VALUE_STATE,    IDC_ENABLE_INPUT2,
                            IDC_ENABLE_LEVEL2, IDC_CHOICE_PICTURE};

std::u16string Text(UINT id) { return std::u16string(StartupText(id).c_str()); }

}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardEnable, CStartupWizardPage)
ON_CBN_SELCHANGE(IDC_CHOICE_TYPE, &CStartupWizardEnable::OnTypeChanged)
ON_CBN_SELCHANGE(IDC_VALUE_INPUT, &CStartupWizardEnable::OnFirstInputChanged)
ON_CBN_SELCHANGE(IDC_ENABLE_INPUT2, &CStartupWizardEnable::OnSecondInputChanged)
ON_CBN_SELCHANGE(IDC_VALUE_STATE, &CStartupWizardEnable::OnFirstLevelChanged)
ON_CBN_SELCHANGE(IDC_ENABLE_LEVEL2, &CStartupWizardEnable::OnSecondLevelChanged)
ON_WM_TIMER()
END_MESSAGE_MAP()

CStartupWizardEnable::CStartupWizardEnable(bool embedded)
    : CStartupWizardPage(IDD_STARTUP_ENABLE, embedded), CDigitalInputViewModel(2, true) {}

CStartupWizardEnable::~CStartupWizardEnable() = default;

bool CStartupWizardEnable::Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs,
                                   int /*key*/) {
  if (m_pHost == nullptr) FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  m_pInputsOutputs = inputsOutputs;
  m_bApplies = inputsOutputs != nullptr;
  return m_bApplies;
}

bool CStartupWizardEnable::GetCandidateValues(std::vector<std::int64_t>& values) {
  values = {0, 1, 2, 3, 4};
  return true;
}

bool CStartupWizardEnable::GetRowFunctionValues(std::vector<std::int64_t>& values) {
  const int type = SelectedType();
  if (type < 0) return false;
  values = {0, 0};
  if (type < kTypeCount) values = {kTypes[type].rows[0], kTypes[type].rows[1]};
  return values[0] != 0 || values[1] != 0;
}

int CStartupWizardEnable::SelectedType() const {
  if (m_TypeCombo.m_hWnd == nullptr || m_TypeCombo.GetCurSel() < 0) return -1;
  return static_cast<int>(m_TypeCombo.GetItemData(m_TypeCombo.GetCurSel()));
}

BOOL CStartupWizardEnable::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  m_TypeCombo.SubclassDlgItem(IDC_CHOICE_TYPE, this);
  m_Picture.SubclassDlgItem(IDC_CHOICE_PICTURE, this);
  m_Warning.SubclassDlgItem(IDC_ENABLE_WARNING, this);
  // The rows' controls are the model's own.
  m_InputCombos[0]->SubclassDlgItem(IDC_VALUE_INPUT, this);
  m_StateCombos[0]->SubclassDlgItem(IDC_VALUE_STATE, this);
  m_RowLabels[0]->SubclassDlgItem(IDC_ROW_LABEL1, this);
  m_InputCombos[1]->SubclassDlgItem(IDC_ENABLE_INPUT2, this);
  m_StateCombos[1]->SubclassDlgItem(IDC_ENABLE_LEVEL2, this);
  m_RowLabels[1]->SubclassDlgItem(IDC_ROW_LABEL2, this);
  LayOutAsPanel(IDC_CHOICE_PROMPT, kContent);
  if (m_pDictionary != nullptr) m_pDictionary->AddCallbackToAll(this);
  Initialize(true);
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return TRUE;
}

bool CStartupWizardEnable::Initialize(bool refill) {
  m_bRefillPending = refill && m_bApplies;
  ReadTitle();
  if (m_bRefillPending && m_hWnd != nullptr) {
    BindEntries();
    SelectDetectedType();
  }
  PlaceTitle();
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return true;
}

void CStartupWizardEnable::BindEntries() {
  if (!m_bRefillPending || m_pDictionary == nullptr || m_pInputsOutputs == nullptr) return;
  m_bRefillPending = false;
  m_pLineSetup = m_pDictionary->FindEntry(kLineSetup, 0);
  SetEntries(m_pDictionary->FindEntry(kPinFunctions, 0), m_pDictionary->FindEntry(kAnalogFunctions, 0));
  if (m_pAssignment != nullptr) AddWatchedEntry(m_pAssignment);
  ReleaseFixedMarks();
  std::vector<CDigitalInputOutput*> pins;
  for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) pins.push_back(pin.get());
  Bind(pins, !IsInStartupWizard(this));
}

int CStartupWizardEnable::DetectType() const {
  if (m_pInputsOutputs == nullptr) return 0;
  bool held[5] = {};
  for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
    // A pin that works as an output enables nothing; where both sides select through one value, what it
    // holds is its output's function, which the rows would otherwise copy onto free pins.
    std::int64_t direction = -1;
    std::int64_t function = 0;
    if (!pin->GetDirection().GetValue(direction) || direction != 0) continue;
    if (pin->GetInputDirection().GetParameter().GetValue(function) && function >= 1 && function <= 4)
      held[function] = true;
  }
  if (held[1]) return held[4] ? 1 : 0;
  if (held[2]) return held[3] ? 4 : 2;
  return held[3] ? 3 : 0;
}

void CStartupWizardEnable::SelectDetectedType() {
  if (m_TypeCombo.m_hWnd == nullptr) return;
  m_TypeCombo.ResetContent();
  const bool twoPins = GetCandidateCount() > 1;
  for (int type = 0; type < kTypeCount; ++type) {
    if (kTypes[type].twoPins && !twoPins) continue;
    const int item = m_TypeCombo.AddString(Text(kTypes[type].text).c_str());
    m_TypeCombo.SetItemData(item, static_cast<DWORD_PTR>(type));
  }
  const int detected = DetectType();
  for (int item = 0; item < m_TypeCombo.GetCount(); ++item) {
    if (static_cast<int>(m_TypeCombo.GetItemData(item)) != detected) continue;
    m_TypeCombo.SetCurSel(item);
    ShowTypePicture(detected);
    CDigitalInputViewModel::Activate();
    return;
  }
  // The type the pins hold is not offered (one pin only): nothing until the user picks one.
}

void CStartupWizardEnable::ShowTypePicture(int type) {
  if (m_Picture.m_hWnd == nullptr) return;
  if (type >= 0 && type < kTypeCount) m_Picture.SetImageId(kTypes[type].picture);
  m_Picture.Refresh();
}

bool CStartupWizardEnable::FixInputs(bool fix) { return SetFixed(fix); }

BOOL CStartupWizardEnable::OnSetActive() {
  CExtPropertyPageHelpProvider::OnSetActive();
  UpdateData(TRUE);
  SetStandardButtons();
  if (m_pHost != nullptr) m_pHost->TakeSnapshot();
  FixInputs(false);
  BindEntries();
  SelectDetectedType();
  UpdateData(FALSE);
  RefreshHints();
  return TRUE;
}

LRESULT CStartupWizardEnable::OnWizardNext() {
  if (m_pHost == nullptr || !m_bApplies || !Validate(m_bReportErrors)) return -1;
  CPageCursor cursor(m_bInWizard);
  ApplyRows();
  for (std::uint16_t index : {kPinFunctions, kLineSetup, kOutputSetup}) {
    if (CParameterEntry* entry = m_pDictionary != nullptr ? m_pDictionary->FindEntry(index, 0) : nullptr)
      m_pHost->RegisterEntry(entry);
  }
  // The objects of the pins' own that the rows set (function, direction, mask, polarity), where the
  // description keeps them there: the controller would keep the old functions under masks computed from the
  // new ones.
  if (m_pInputsOutputs != nullptr) {
    for (const auto& pin : m_pInputsOutputs->GetDigitalInputOutputs()) {
      for (CParameterEntry* entry : {pin->GetInputDirection().GetParameter().GetEntry(), pin->GetDirection().GetEntry(),
                                     pin->GetMask().GetEntry(), pin->GetPolarity().GetEntry()}) {
        if (entry != nullptr) m_pHost->RegisterEntry(entry);
      }
    }
  }
  std::vector<CParameterEntry*> pins;
  CollectRowPinEntries(pins);
  for (CParameterEntry* entry : pins) m_pHost->RegisterEntry(entry);
  FixInputs(true);
  StopBlinking();
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

LRESULT CStartupWizardEnable::OnWizardBack() {
  if (m_pHost == nullptr) return -1;
  CPageCursor cursor(m_bInWizard);
  FixInputs(false);
  StopBlinking();
  m_pHost->RestoreSnapshot();
  m_bApplies = false;
  m_bRefillPending = true;
  m_pHost->Back();
  return -1;
}

BOOL CStartupWizardEnable::OnKillActive() {
  if (m_bBlinking && m_Warning.m_hWnd != nullptr) m_Warning.ShowWindow(SW_SHOW);
  StopBlinking();
  return CStartupWizardPage::OnKillActive();
}

void CStartupWizardEnable::OnTypeChanged() {
  const int type = SelectedType();
  if (type >= 0) {
    ApplyRows();
    ShowTypePicture(type);
    CDigitalInputViewModel::Activate();
  }
  RefreshHints();
}

void CStartupWizardEnable::OnFirstInputChanged() {
  OnRowInputChanged(0);
  RefreshHints();
}

void CStartupWizardEnable::OnSecondInputChanged() {
  OnRowInputChanged(1);
  RefreshHints();
}

void CStartupWizardEnable::OnFirstLevelChanged() { ApplyRowState(0); }

void CStartupWizardEnable::OnSecondLevelChanged() { ApplyRowState(1); }

bool CStartupWizardEnable::MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) {
  OnAssignmentChanged(entry, member);
  return true;
}

std::u16string CStartupWizardEnable::RowText(std::int64_t value) {
  std::u16string text = CDigitalInputViewModel::RowText(value);
  if (!text.empty() && !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return text;
  switch (value) {
    case 1: return Text(IDS_ENABLE_TYPE_ENABLE);
    case 2: return Text(IDS_ENABLE_TYPE_CW);
    case 3: return Text(IDS_ENABLE_TYPE_CCW);
    case 4: {
      text = Text(IDS_COMPARATOR_DIRECTION);
      if (!text.empty() && text.back() == u':') text.pop_back();
      return text;
    }
    default: return text;
  }
}

void CStartupWizardEnable::RefreshHints() {
  if (m_Warning.m_hWnd == nullptr) return;
  if (!m_bWarningPrepared) {
    m_bWarningPrepared = true;
    m_Warning.SetIcon(korvel::ui::LoadSharedIcon(nullptr, IDI_ENABLE_WARNING, 16, 16));
  }
  std::u16string warning;
  for (int row = 0; row < m_nRows && warning.empty(); ++row) {
    CComboBox* combo = m_InputCombos[static_cast<std::size_t>(row)];
    CDigitalInputOutput* pin = RowPin(row);
    if (pin == nullptr || combo == nullptr || !combo->IsWindowVisible() || !IsFirstDigitalInput(pin->GetId())) continue;
    const std::u16string label = PinText(*pin);
    // The module's own text with the pin's label in place of its one "%s".
    warning = Text(IDS_ENABLE_WARNING_PWM);
    if (const auto place = warning.find(u"%s"); place != std::u16string::npos) warning.replace(place, 2, label);
  }
  // The toolkit's delays: it shows the tip at once when the pointer rests on the warning.
  m_Warning.SetToolTip(warning, Text(IDS_ENABLE_WARNING_TITLE), kWarningDuration);
  StopBlinking();
  m_Warning.ShowWindow(warning.empty() ? SW_HIDE : SW_SHOW);
  if (warning.empty()) return;
  m_bBlinking = SetTimer(kBlinkTimer, kBlinkPeriod) != 0;
}

void CStartupWizardEnable::StopBlinking() {
  if (m_bBlinking && m_hWnd != nullptr) KillTimer(kBlinkTimer);
  m_bBlinking = false;
  m_nBlinks = 0;
}

void CStartupWizardEnable::OnTimer(UINT_PTR id) {
  if (id != kBlinkTimer || !m_bBlinking) return;
  if (!IsWindowVisible()) {
    // Hidden meanwhile (an embedded panel hides without its page being told): the blink ends here.
    StopBlinking();
    return;
  }
  // Hidden after an even count, shown after an odd one: two blinks, ending visible.
  m_Warning.ShowWindow(m_nBlinks % 2 == 0 ? SW_HIDE : SW_SHOW);
  if (++m_nBlinks < 4) return;
  StopBlinking();
  m_Warning.ShowWindow(SW_SHOW);
}

BOOL CStartupWizardEnable::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // No tick reaches a hidden page, nor one whose window goes.
  if ((message == WM_SHOWWINDOW && wParam == FALSE) || message == WM_DESTROY) {
    if (m_bBlinking && m_Warning.m_hWnd != nullptr) m_Warning.ShowWindow(SW_SHOW);
    StopBlinking();
  }
  return CStartupWizardPage::OnWndMsg(message, wParam, lParam, result);
}

}  // namespace korvel::dtm_vantra
