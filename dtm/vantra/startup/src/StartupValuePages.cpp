/*
 * Runs the wizard pages that pick where a value comes from (analog input, PWM, RC servo, fixed
 * values or none) and edit its scaling. The shared base page keeps one view model per slot, and
 * the derived pages supply the models, the slot texts and the test for whether the page is needed.
 * Applies stores the dictionary and the host, OnInitDialog and OnSetActive build the models,
 * FillTypes offers the usable slots and SelectType activates one of them. Next applies the
 * selected model and registers the touched entries with the host; Back drops the assignments and
 * restores the snapshot taken on activation. The slots share one set of combos, labels and edits,
 * so just the selected model may show its row.
 */
#include "dtm/vantra/startup/StartupValuePages.h"

#include "StartupPageCursor.h"
#include "StartupTexts.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/views/host/HostResources.h"
#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

namespace {

constexpr std::uint16_t kLineSetup = 0x4120;
constexpr std::uint16_t kPinFunctions = 0x4121;
constexpr std::uint16_t kAnalogFunctions = 0x4130;
constexpr std::int64_t kPwm = 7;
constexpr std::int64_t kRcServo = 9;
constexpr int kAnalogSlot = 0;
// Holds for the set value and current limit pages, where slot 3 is the pair of fixed values. The
// offset page has its single fixed value there, and the ramp page has no slot 3.
constexpr int kTwoFixedSlot = 3;

// The rows' controls below the type combo.
constexpr int kRowControls[] = {IDC_VALUE_INPUT, IDC_VALUE_STATE,        IDC_ROW_LABEL1,        IDC_ROW_LABEL2,
                                IDC_ROW_LABEL3,  IDC_ROW_EDIT1,          IDC_ROW_EDIT2,         IDC_ROW_EDIT3,
                                IDC_ROW_EDIT4,   IDC_SCALING_SEPARATOR1, IDC_SCALING_SEPARATOR2};
// The prompt and the type combo plus everything in kRowControls. A new row control belongs in both
// lists, or it is laid out but not hidden, or the reverse.
constexpr int kContent[] = {IDC_CHOICE_PROMPT,     IDC_CHOICE_TYPE, IDC_VALUE_INPUT, IDC_VALUE_STATE,
                            IDC_ROW_LABEL1,        IDC_ROW_LABEL2,  IDC_ROW_LABEL3,  IDC_ROW_EDIT1,
                            IDC_ROW_EDIT2,         IDC_ROW_EDIT3,   IDC_ROW_EDIT4,   IDC_SCALING_SEPARATOR1,
                            IDC_SCALING_SEPARATOR2};

std::u16string Text(UINT id) { return std::u16string(StartupText(id).c_str()); }

// The scaling objects of one value: gain, offset, the two points (input, value), the value that bounds it.
std::vector<EntryId> ScalingOf(std::uint16_t index) {
  // Subindex 4 is left out because it is no part of the scaling: the pages use 3 and 4 together as
  // the two fixed values. The order matters, since the models get the list by position;
  // ScalingOf(0x4140) ends with {0x4140, 3}.
  return {{index, 1}, {index, 2}, {index, 5}, {index, 6}, {index, 7}, {index, 8}, {index, 3}};
}

// Same order of meaning as ScalingOf, but this object has its points at 4 to 7 instead of 5 to 8,
// so ScalingOf cannot build it.
const std::vector<EntryId> kOffsetScaling = {{0x4144, 1}, {0x4144, 2}, {0x4144, 4}, {0x4144, 5},
                                             {0x4144, 6}, {0x4144, 7}, {0x4144, 3}};

}  // namespace

// --- the family -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardValuePage, CStartupWizardPage)
ON_CBN_SELCHANGE(IDC_CHOICE_TYPE, &CStartupWizardValuePage::OnTypeChanged)
ON_CBN_SELCHANGE(IDC_VALUE_INPUT, &CStartupWizardValuePage::OnInputChanged)
ON_CBN_SELCHANGE(IDC_VALUE_STATE, &CStartupWizardValuePage::OnStateChanged)
ON_MESSAGE(WM_WIZARD_EDIT_COMMIT, &CStartupWizardValuePage::OnCommit)
END_MESSAGE_MAP()

CStartupWizardValuePage::CStartupWizardValuePage(UINT templateId, bool embedded, int slotCount)
    : CStartupWizardPage(templateId, embedded) {
  // The slots start out null and their number stays fixed; CreateModels fills them later. A slot
  // may stay null, so code that walks the models has to test for it.
  m_Models.resize(static_cast<std::size_t>(slotCount));
}

// Finds something to do only where PostNcDestroy has not already emptied the slots. The edits and
// combos are members and still exist while this body runs.
CStartupWizardValuePage::~CStartupWizardValuePage() {
  for (auto& model : m_Models) {
    if (model != nullptr) model->Deactivate();
  }
}

// Answers null both for a slot out of range and for an empty one, so callers need a single test.
CInputsOutputsViewModelBase* CStartupWizardValuePage::Model(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(m_Models.size())) return nullptr;
  return m_Models[static_cast<std::size_t>(slot)].get();
}

bool CStartupWizardValuePage::Restrict() { return !IsInStartupWizard(this); }

bool CStartupWizardValuePage::Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs,
                                      int /*key*/) {
  m_pDictionary = dictionary;
  m_pInputsOutputs = inputsOutputs;
  // The host has to be known before PageApplies runs, because the offset page registers entries
  // with it from there.
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_bApplies = PageApplies();
  // A page that is not needed hands control on at once; the false tells the host that the page did
  // not apply.
  if (!m_bApplies && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

void CStartupWizardValuePage::Keep(int slot, std::unique_ptr<CInputsOutputsViewModelBase> model,
                                   bool needsInputsOutputs) {
  // A model that fails to initialise is dropped and its slot stays null. The type is then not
  // offered, and the next CreateModels tries again.
  if (!model->Init(m_pDictionary, needsInputsOutputs ? m_pInputsOutputs : nullptr, Restrict())) {
    model->Deactivate();
    return;
  }
  m_Models[static_cast<std::size_t>(slot)] = std::move(model);
}

void CStartupWizardValuePage::MakeScaling(int slot, std::int64_t pinFunction, CComboBox* selection,
                                          std::int64_t function, const std::vector<EntryId>& mode1,
                                          const std::vector<EntryId>& otherModes, UINT captionMode1,
                                          UINT captionOtherModes) {
  // CreateModels runs on creation and on each activation. A filled slot is left alone, and without
  // the dictionary, the inputs and outputs or the window the slot waits for a later call.
  if (Model(slot) != nullptr || m_pDictionary == nullptr || m_pInputsOutputs == nullptr || m_hWnd == nullptr) return;
  std::unique_ptr<CScalingInputViewModel> model;
  // Pin function 0 means an analog input. PWM and RC servo share one model class and differ in the
  // pin function set below, 7 or 9.
  if (pinFunction == 0) {
    model = std::make_unique<CAnalogInputViewModel>();
  } else {
    model = std::make_unique<CPwmViewModel>();
  }
  model->SetSelectionCombo(selection);
  for (int label : {IDC_ROW_LABEL1, IDC_ROW_LABEL2, IDC_ROW_LABEL3, IDC_SCALING_SEPARATOR1, IDC_SCALING_SEPARATOR2})
    model->AddLabel(GetDlgItem(label));
  for (auto& edit : m_Edits) model->AddEdit(&edit);
  // The first list serves operating mode 1 and the second the other modes. On the set value page
  // that is 0x4140 with the current caption against 0x4141 with the speed caption.
  model->SetEntryIdsMode1(mode1);
  model->SetEntryIdsOtherModes(otherModes);
  model->SetCaptionMode1(Text(captionMode1));
  model->SetCaptionOtherModes(Text(captionOtherModes));
  model->SetFunctionValue(function);
  if (pinFunction != 0) model->SetPinFunctionValue(pinFunction);
  Keep(slot, std::move(model), true);
}

void CStartupWizardValuePage::MakeTwoFixed(int slot, std::int64_t pinFunction, const std::vector<EntryId>& mode1,
                                           const std::vector<EntryId>& otherModes) {
  if (Model(slot) != nullptr || m_pDictionary == nullptr || m_pInputsOutputs == nullptr || m_hWnd == nullptr) return;
  auto model = std::make_unique<C2FixedValuesViewModel>();
  model->SetRowControls(&m_InputCombo, &m_StateCombo);
  for (int label : {IDC_ROW_LABEL1, IDC_ROW_LABEL2, IDC_ROW_LABEL3}) model->AddLabel(GetDlgItem(label));
  // Indexes into m_Edits count from 0, so 1 and 3 are IDC_ROW_EDIT2 and IDC_ROW_EDIT4.
  model->AddEdit(&m_Edits[1]);
  model->AddEdit(&m_Edits[3]);
  model->SetEntryIdsMode1(mode1);
  model->SetEntryIdsOtherModes(otherModes);
  model->SetPinFunctionValue(pinFunction);
  Keep(slot, std::move(model), true);
}

void CStartupWizardValuePage::MakeFixed(int slot, const std::vector<int>& labels, const std::vector<int>& edits,
                                        const std::vector<EntryId>& mode1, const std::vector<EntryId>& otherModes,
                                        bool caption) {
  // Unlike the other two makers this one does not ask for the inputs and outputs: a fixed value
  // uses no pin, so it can be offered without them. Keep accordingly passes null to Init.
  if (Model(slot) != nullptr || m_pDictionary == nullptr || m_hWnd == nullptr) return;
  auto model = std::make_unique<CFixedValueViewModel>();
  for (int label : labels) model->AddLabel(GetDlgItem(label));
  for (int edit : edits) model->AddEdit(&m_Edits[edit]);
  model->SetEntryIdsMode1(mode1);
  model->SetEntryIdsOtherModes(otherModes);
  if (caption) model->SetCaption(m_sTitle);
  Keep(slot, std::move(model), false);
}

BOOL CStartupWizardValuePage::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  m_TypeCombo.SubclassDlgItem(IDC_CHOICE_TYPE, this);
  m_InputCombo.SubclassDlgItem(IDC_VALUE_INPUT, this);
  if (GetDlgItem(IDC_VALUE_STATE) != nullptr) m_StateCombo.SubclassDlgItem(IDC_VALUE_STATE, this);
  // Relies on the four edit ids being consecutive, IDC_ROW_EDIT1 to IDC_ROW_EDIT1 + 3.
  for (int n = 0; n < 4; ++n) m_Edits[n].SubclassDlgItem(IDC_ROW_EDIT1 + n, this);
  // The prompt goes to the panel's top left.
  LayOutAsPanel(IDC_CHOICE_PROMPT, kContent);
  // Comes before CreateModels because MakeFixed hands m_sTitle to the model as its caption.
  ReadTitle();
  CreateModels();
  Initialize(true);
  return TRUE;
}

bool CStartupWizardValuePage::Initialize(bool refill) {
  // The request stays pending while there is no window, and OnSetActive then carries it out. A
  // page that does not apply is not refilled.
  m_bRefillPending = refill && m_bApplies;
  if (m_bRefillPending && m_TypeCombo.m_hWnd != nullptr) FillTypes();
  PlaceTitle();
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return true;
}

BOOL CStartupWizardValuePage::OnSetActive() {
  CExtPropertyPageHelpProvider::OnSetActive();
  UpdateData(TRUE);
  SetStandardButtons();
  // Taken before the models are touched, since filling the types clears assignments. This is the
  // state that OnWizardBack returns to.
  if (m_pHost != nullptr) m_pHost->TakeSnapshot();
  // The working copies may have come after the page was made.
  CreateModels();
  for (auto& model : m_Models) {
    // Lifts the fixing that CommitModels left on the selected model, so the page can be edited
    // when the user comes back to it.
    if (model != nullptr) model->SetFixed(false);
  }
  // Without a pending refill the type chosen earlier stays selected.
  if (m_bRefillPending) FillTypes();
  UpdateData(FALSE);
  return TRUE;
}

void CStartupWizardValuePage::HideRows() {
  for (int id : kRowControls) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
}

// Offers the slots whose model reports that it can be used and preselects the one in use. If
// several are in use the last wins; if none is, the last item is taken, which is the fixed value
// where that is offered.
void CStartupWizardValuePage::FillTypes() {
  m_bRefillPending = false;
  m_TypeCombo.ResetContent();
  int selected = -1;
  for (int slot = 0; slot < static_cast<int>(m_Models.size()); ++slot) {
    CInputsOutputsViewModelBase* model = Model(slot);
    if (model == nullptr || !model->DetectUse()) continue;
    const int item = m_TypeCombo.AddString(SlotText(slot).c_str());
    // Item and slot numbers drift apart once a slot is skipped, so the item carries its slot. If
    // slots 1 and 2 are unusable, slot 3 becomes item 1.
    m_TypeCombo.SetItemData(item, static_cast<DWORD_PTR>(slot));
    if (model->IsInUse()) selected = item;
  }
  if (m_TypeCombo.GetCount() == 0) return HideRows();
  m_TypeCombo.SetCurSel(selected >= 0 ? selected : m_TypeCombo.GetCount() - 1);
  SelectType(true);
}

// With keepSelected the chosen slot keeps the assignment it already has, as when the page is
// filled. Without it, after a change by the user, the chosen slot is cleared too and starts
// afresh.
void CStartupWizardValuePage::SelectType(bool keepSelected) {
  const int item = m_TypeCombo.GetCurSel();
  if (item < 0) return;
  m_nSelectedType = static_cast<int>(m_TypeCombo.GetItemData(item));
  // Hides the controls of all rows first, so that nothing of the previous type stays visible
  // beside the row of the new one.
  HideRows();
  for (int slot = 0; slot < static_cast<int>(m_Models.size()); ++slot) {
    if (keepSelected && slot == m_nSelectedType) continue;
    if (CInputsOutputsViewModelBase* model = Model(slot)) model->ClearAssignment();
  }
  // Activated last, after the other slots have given up their assignments.
  if (CInputsOutputsViewModelBase* model = Model(m_nSelectedType)) model->Activate();
}

void CStartupWizardValuePage::OnTypeChanged() {
  const int item = m_TypeCombo.GetCurSel();
  if (item < 0) return;
  const int slot = static_cast<int>(m_TypeCombo.GetItemData(item));
  // The scaling left behind keeps its points as its description.
  if (slot != m_nSelectedType) {
    // Has to run before SelectType, which overwrites m_nSelectedType and clears the old model's
    // assignment.
    if (CInputsOutputsViewModelBase* old = Model(m_nSelectedType)) old->StoreAsPoints();
  }
  SelectType(false);
}

void CStartupWizardValuePage::OnInputChanged() {
  // For the pair of fixed values the input combo makes the assignment. The scalings of slots 0 to
  // 2 use the state combo instead, which OnStateChanged serves.
  if (m_nSelectedType != kTwoFixedSlot) return;
  if (CInputsOutputsViewModelBase* model = Model(m_nSelectedType)) model->AssignSelection();
}

void CStartupWizardValuePage::OnStateChanged() {
  if (m_nSelectedType < kAnalogSlot || m_nSelectedType >= kTwoFixedSlot) return;
  if (CInputsOutputsViewModelBase* model = Model(m_nSelectedType)) model->AssignSelection();
}

// The message carries the changed control in lParam. Slots share the edits, so the control is
// offered to each model and not just to the selected one.
LRESULT CStartupWizardValuePage::OnCommit(WPARAM /*wParam*/, LPARAM lParam) {
  auto* control = reinterpret_cast<CWnd*>(lParam);
  if (control == nullptr) return 0;
  for (auto& model : m_Models) {
    if (model != nullptr) model->OnControlChanged(control);
  }
  return 0;
}

bool CStartupWizardValuePage::Validate(bool report) {
  // The range check belongs to the wizard; elsewhere the page passes without asking the models. In
  // the wizard the first invalid model ends the check, so at most one message appears.
  if (!IsInStartupWizard(this)) return true;
  for (auto& model : m_Models) {
    if (model == nullptr || model->IsValid()) continue;
    if (report) ShowMessageDialog(0, StartupText(IDS_STARTUP_RANGE_CHECK_ERROR));
    return false;
  }
  return true;
}

// Stops at the first model that refuses and returns false. A page without models returns true.
bool CStartupWizardValuePage::FixInputs(bool fix) {
  bool result = true;
  for (auto& model : m_Models) {
    if (model == nullptr) continue;
    result = model->SetFixed(fix);
    if (!result) break;
  }
  return result;
}

bool CStartupWizardValuePage::CommitSelected() { return CommitModels(); }

// Needs a host, which OnWizardNext has checked. Only the selected model is applied, but the
// entries of all models are registered, because clearing the other slots may have changed theirs
// as well.
bool CStartupWizardValuePage::CommitModels() {
  CInputsOutputsViewModelBase* selected = Model(m_nSelectedType);
  if (selected == nullptr || !selected->Apply()) return false;
  for (auto& model : m_Models) {
    if (model == nullptr) continue;
    std::vector<CParameterEntry*> entries;
    model->CollectEntries(entries);
    for (CParameterEntry* entry : entries) {
      if (entry != nullptr) m_pHost->RegisterEntry(entry);
    }
  }
  selected->SetFixed(true);
  return true;
}

// Returns -1 on every path, which keeps the property sheet from turning the page itself; moving on
// is left to the host's NextFrom.
LRESULT CStartupWizardValuePage::OnWizardNext() {
  if (m_pHost == nullptr || !m_bApplies || !Validate(m_bReportErrors)) return -1;
  CPageCursor cursor(m_bInWizard);
  // A source that cannot commit keeps the page, silently.
  if (CommitSelected()) m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

LRESULT CStartupWizardValuePage::OnWizardBack() {
  if (m_pHost == nullptr) return -1;
  CPageCursor cursor(m_bInWizard);
  for (auto& model : m_Models) {
    if (model == nullptr) continue;
    // Pages with m_bReleaseFirst release each model's marks just before clearing it. The others
    // clear all models first and release the marks in the second loop.
    if (m_bReleaseFirst) model->ReleaseFixedMarks();
    model->ClearAssignment();
  }
  for (auto& model : m_Models) {
    if (model != nullptr && !m_bReleaseFirst) model->ReleaseFixedMarks();
  }
  // Next does nothing until Applies has set this again, and the pending refill makes the next
  // activation read the types anew.
  m_bApplies = false;
  m_bRefillPending = true;
  // Restored after the models have been cleared, so the values of the snapshot are the ones that
  // remain.
  m_pHost->RestoreSnapshot();
  m_pHost->Back();
  return -1;
}

void CStartupWizardValuePage::PostNcDestroy() {
  // The models point at the page's controls: they go first.
  for (auto& model : m_Models) {
    if (model != nullptr) model->Deactivate();
    model.reset();
  }
  CStartupWizardPage::PostNcDestroy();
}

// --- set value --------------------------------------------------------------------------------------------

CStartupWizardSetValue::CStartupWizardSetValue(bool embedded)
    : CStartupWizardValuePage(IDD_STARTUP_SET_VALUE, embedded, 5) {}

// The slot numbers are tied to SlotText, which adds them to a string id, and to kTwoFixedSlot;
// changing the order means changing those too.
void CStartupWizardSetValue::CreateModels() {
  const auto current = ScalingOf(0x4140), speed = ScalingOf(0x4141);
  MakeScaling(0, 0, &m_StateCombo, 1, current, speed, IDS_SCALING_CURRENT_AT, IDS_SCALING_SPEED_AT);
  MakeScaling(1, kPwm, &m_StateCombo, 1, current, speed, IDS_SCALING_CURRENT_AT, IDS_SCALING_SPEED_AT);
  MakeScaling(2, kRcServo, &m_StateCombo, 1, current, speed, IDS_SCALING_CURRENT_AT, IDS_SCALING_SPEED_AT);
  MakeTwoFixed(3, 6, {{0x4140, 3}, {0x4140, 4}}, {{0x4141, 3}, {0x4141, 4}});
  MakeFixed(4, {IDC_ROW_LABEL2}, {1}, {{0x4140, 3}}, {{0x4141, 3}}, true);
}

std::u16string CStartupWizardSetValue::SlotText(int slot) const {
  // Needs five consecutive string ids in slot order: slot 3 takes IDS_VALUE_ANALOG_SET_VALUE + 3.
  return Text(static_cast<UINT>(IDS_VALUE_ANALOG_SET_VALUE + slot));
}

// --- current limit ----------------------------------------------------------------------------------------

CStartupWizardCurrentLimit::CStartupWizardCurrentLimit(bool embedded)
    : CStartupWizardValuePage(IDD_STARTUP_CURRENT_LIMIT, embedded, 5) {}

// In mode 1 the set value page itself works on 0x4140, the object this page uses for the limit.
// The limit is therefore asked for from mode 2 on.
bool CStartupWizardCurrentLimit::PageApplies() { return OperatingMode(m_pDictionary) >= 2; }

void CStartupWizardCurrentLimit::CreateModels() {
  const auto current = ScalingOf(0x4140);
  // Both lists are the same because the limit is a current in every mode where the page applies.
  MakeScaling(0, 0, &m_StateCombo, 2, current, current, IDS_SCALING_CURRENT_AT, IDS_SCALING_CURRENT_AT);
  MakeScaling(1, kPwm, &m_StateCombo, 2, current, current, IDS_SCALING_CURRENT_AT, IDS_SCALING_CURRENT_AT);
  MakeScaling(2, kRcServo, &m_StateCombo, 2, current, current, IDS_SCALING_CURRENT_AT, IDS_SCALING_CURRENT_AT);
  MakeTwoFixed(3, 8, {{0x4140, 3}, {0x4140, 4}}, {{0x4140, 3}, {0x4140, 4}});
  MakeFixed(4, {IDC_ROW_LABEL2}, {1}, {{0x4140, 3}}, {{0x4140, 3}}, true);
}

std::u16string CStartupWizardCurrentLimit::SlotText(int slot) const {
  return Text(static_cast<UINT>(IDS_VALUE_ANALOG_CURRENT_LIMIT + slot));
}

// --- offset -----------------------------------------------------------------------------------------------

CStartupWizardOffset::CStartupWizardOffset(bool embedded) : CStartupWizardValuePage(IDD_STARTUP_OFFSET, embedded, 4) {}

// The page is needed as soon as one of the eight analog function members holds 1. Otherwise the
// test has a side effect: it removes an offset assignment left from before.
bool CStartupWizardOffset::PageApplies() {
  CParameterEntry* functions = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kAnalogFunctions, 0) : nullptr;
  for (int member = 0; functions != nullptr && member < 8; ++member) {
    std::int64_t value = 0;
    if (functions->GetStructMemberValue(functions->GetStructMemberName(member), value) && value == 1) return true;
  }
  // No set value from an analog input: no offset either.
  CleanUp();
  if (m_pHost != nullptr && m_pDictionary != nullptr) {
    for (std::uint16_t index : {kLineSetup, kPinFunctions, kAnalogFunctions}) {
      // The page is about to be skipped and will not reach CommitModels, so the entries that
      // CleanUp may have changed are registered here.
      if (CParameterEntry* entry = m_pDictionary->FindEntry(index, 0)) m_pHost->RegisterEntry(entry);
    }
  }
  return false;
}

void CStartupWizardOffset::CleanUp() {
  CParameterEntry* functions = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kAnalogFunctions, 0) : nullptr;
  for (int member = 0; functions != nullptr && member < 8; ++member) {
    const std::u16string name = functions->GetStructMemberName(member);
    std::int64_t value = 0;
    // 4 is the function value that CreateModels gives the offset scalings.
    if (!functions->GetStructMemberValue(name, value) || value != 4) continue;
    functions->SetStructMemberValue(name, 0);
    // The PWM and RC-servo members take their input from the first digital pin: that pin is freed too.
    CParameterEntry* pins = m_pDictionary->FindEntry(kPinFunctions, 0);
    const std::u16string first = pins != nullptr ? pins->GetStructMemberName(0) : std::u16string();
    std::int64_t pin = 0;
    if ((member == 2 || member == 7) && pins != nullptr && pins->GetStructMemberValue(first, pin) && pin == kPwm)
      pins->SetStructMemberValue(first, 0);
    return;
  }
}

void CStartupWizardOffset::CreateModels() {
  MakeScaling(0, 0, &m_InputCombo, 4, kOffsetScaling, kOffsetScaling, IDS_SCALING_CURRENT_AT, IDS_SCALING_SPEED_AT);
  MakeScaling(1, kPwm, &m_InputCombo, 4, kOffsetScaling, kOffsetScaling, IDS_SCALING_CURRENT_AT, IDS_SCALING_SPEED_AT);
  MakeScaling(2, kRcServo, &m_InputCombo, 4, kOffsetScaling, kOffsetScaling, IDS_SCALING_CURRENT_AT,
              IDS_SCALING_SPEED_AT);
  // Slot 3 is the single fixed value here, as this page offers no pair.
  MakeFixed(3, {IDC_ROW_LABEL2}, {1}, {{0x4144, 3}}, {{0x4144, 3}}, true);
}

std::u16string CStartupWizardOffset::SlotText(int slot) const {
  return Text(static_cast<UINT>(IDS_VALUE_ANALOG_OFFSET + slot));
}

// The scalings on this page choose their input through the input combo, so slots 0 to 2 are served
// here. The base test for slot 3 would hit the fixed value instead.
void CStartupWizardOffset::OnInputChanged() {
  if (m_nSelectedType < kAnalogSlot || m_nSelectedType >= 3) return;
  if (CInputsOutputsViewModelBase* model = Model(m_nSelectedType)) model->AssignSelection();
}

// --- speed ramp -------------------------------------------------------------------------------------------

namespace {

constexpr std::uint16_t kRamp = 0x4110;
// A slot number without a model: the page has three slots and CreateModels fills 0 and 1, so
// Model(2) is null.
constexpr int kNoRamp = 2;

// A missing or unreadable entry gives -1, so it is not mistaken for a ramp of 0.
double RampValue(CParameterEntry* entry) {
  double value = -1;
  return entry != nullptr && entry->GetValueAsDouble(value) ? value : -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardRamp, CStartupWizardValuePage)
ON_EN_CHANGE(IDC_ROW_EDIT2, &CStartupWizardRamp::OnAccelerationChanged)
END_MESSAGE_MAP()

CStartupWizardRamp::CStartupWizardRamp(bool embedded) : CStartupWizardValuePage(IDD_STARTUP_RAMP, embedded, 3) {
  m_bReleaseFirst = true;
}

bool CStartupWizardRamp::PageApplies() { return OperatingMode(m_pDictionary) >= 2; }

void CStartupWizardRamp::CreateModels() {
  const std::vector<EntryId> scaling = {{0x4145, 1}, {0x4145, 2}, {0x4145, 3}, {0x4145, 4},
                                        {0x4145, 5}, {0x4145, 6}, {kRamp, 1}};
  MakeScaling(0, 0, &m_InputCombo, 5, scaling, scaling, IDS_SCALING_RAMP_AT, IDS_SCALING_RAMP_AT);
  const std::vector<EntryId> fixed = {{kRamp, 1}, {kRamp, 2}};
  // Acceleration goes to m_Edits[1] and deceleration to m_Edits[3], the pair that
  // OnAccelerationChanged relies on. No caption is passed because SelectType writes the two
  // labels.
  MakeFixed(1, {IDC_ROW_LABEL2, IDC_ROW_LABEL3}, {1, 3}, fixed, fixed, false);
}

std::u16string CStartupWizardRamp::SlotText(int slot) const {
  return Text(static_cast<UINT>(IDS_VALUE_ANALOG_RAMP + slot));
}

void CStartupWizardRamp::FillTypes() {
  m_bRefillPending = false;
  m_TypeCombo.ResetContent();
  SetDlgItemText(IDC_ROW_LABEL1, (Text(IDS_IO_GRID_INPUT) + u":").c_str());
  int selected = -1;
  for (int slot = 0; slot < kNoRamp; ++slot) {
    CInputsOutputsViewModelBase* model = Model(slot);
    if (model == nullptr || !model->DetectUse()) continue;
    const int item = m_TypeCombo.AddString(SlotText(slot).c_str());
    m_TypeCombo.SetItemData(item, static_cast<DWORD_PTR>(slot));
    // The analog ramp is preselected only when in use; otherwise the fixed ramp is, without asking
    // whether it is in use.
    if ((slot == 0 && model->IsInUse()) || (slot == 1 && selected < 0)) selected = item;
  }
  // "No ramp" is always offered and always last. With analog as item 0, fixed as item 1 and this
  // as item 2, a selected fixed ramp of 0 and 0 becomes item 2, since 2 == 1 + 1. An analog ramp
  // in use stays, since 2 is not 0 + 1.
  const int none = m_TypeCombo.AddString(SlotText(kNoRamp).c_str());
  m_TypeCombo.SetItemData(none, static_cast<DWORD_PTR>(kNoRamp));
  m_pAcceleration = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kRamp, 1) : nullptr;
  m_pDeceleration = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kRamp, 2) : nullptr;
  // A ramp of 0 both ways is no ramp.
  if (selected < 0 || (none == selected + 1 && RampValue(m_pAcceleration) == 0 && RampValue(m_pDeceleration) == 0))
    selected = none;
  m_TypeCombo.SetCurSel(selected);
  SelectType(true);
}

// Ignores its argument: the selected slot is not cleared here, even when the user changes the
// type.
void CStartupWizardRamp::SelectType(bool /*keepSelected*/) {
  const int item = m_TypeCombo.GetCurSel();
  if (item < 0) return;
  m_nSelectedType = static_cast<int>(m_TypeCombo.GetItemData(item));
  HideRows();
  for (int slot = 0; slot < static_cast<int>(m_Models.size()); ++slot) {
    if (slot == m_nSelectedType) continue;
    if (CInputsOutputsViewModelBase* model = Model(slot)) model->ClearAssignment();
  }
  // Set before Activate, because filling an edit can itself raise a change notice. For the analog
  // ramp the same edit holds a scaling field, which must not be copied to the deceleration.
  m_bFixed = m_nSelectedType != 0;
  if (m_nSelectedType == 0) {
    if (CInputsOutputsViewModelBase* model = Model(0)) model->Activate();
    return;
  }
  if (m_nSelectedType == 1) {
    if (RampValue(m_pAcceleration) == 0 && RampValue(m_pDeceleration) == 0) {
      // From no ramp to a fixed one: the description's defaults.
      for (CParameterEntry* entry : {m_pAcceleration, m_pDeceleration}) {
        double value = 0;
        std::u16string unit;
        // Written before Activate, so the model starts from the defaults and not from 0, which
        // would mean no ramp.
        if (entry != nullptr && entry->GetDefaultNumber(value, unit)) entry->SetValueDouble(value);
      }
    }
    if (CInputsOutputsViewModelBase* model = Model(1)) model->Activate();
    SetDlgItemText(IDC_ROW_LABEL2, (Text(IDS_STARTUP_ACCELERATION) + u":").c_str());
    SetDlgItemText(IDC_ROW_LABEL3, (Text(IDS_STARTUP_DECELERATION) + u":").c_str());
    return;
  }
  for (CParameterEntry* entry : {m_pAcceleration, m_pDeceleration}) {
    // Zero in both entries is how "no ramp" is stored, and FillTypes recognises it by that.
    if (entry != nullptr) entry->SetValueDouble(0);
  }
}

bool CStartupWizardRamp::CommitSelected() {
  // "No ramp" has no model, and CommitModels would return false and hold the page. Its two entries
  // are registered directly instead.
  if (Model(m_nSelectedType) != nullptr) return CommitModels();
  for (CParameterEntry* entry : {m_pAcceleration, m_pDeceleration}) {
    if (entry != nullptr) m_pHost->RegisterEntry(entry);
  }
  return true;
}

void CStartupWizardRamp::OnInputChanged() {
  if (m_nSelectedType != 0) return;
  if (CInputsOutputsViewModelBase* model = Model(0)) model->AssignSelection();
}

// A new acceleration is copied to the deceleration, which can still be changed afterwards without
// affecting the acceleration.
void CStartupWizardRamp::OnAccelerationChanged() {
  if (!m_bFixed) return;
  CZubExtEdit& acceleration = m_Edits[1];
  CZubExtEdit& deceleration = m_Edits[3];
  int kind = CZubExtEdit::kText;
  if (!acceleration.GetValueKind(kind)) return;
  // Decimal and hexadecimal both travel as integers and floats as doubles, so the number is not
  // reparsed from text. Any other kind leaves the deceleration as it is.
  if (kind == CZubExtEdit::kDecimal || kind == CZubExtEdit::kHexadecimal) {
    std::int64_t value = 0;
    if (acceleration.GetIntegerValue(value)) deceleration.SetIntegerValue(value);
  } else if (kind == CZubExtEdit::kFloat) {
    double value = 0;
    if (acceleration.GetFloatValue(value)) deceleration.SetFloatValue(value);
  }
}

}  // namespace korvel::dtm_vantra
