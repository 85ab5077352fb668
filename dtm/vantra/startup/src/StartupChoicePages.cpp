/*
 * Drives four wizard pages that let the user choose the rotor sensor, the speed sensor, the mode
 * of operation and the minimal speed, each by binding dialog controls to entries of a parameter
 * dictionary. Applies decides whether a page takes part and must run before the dialog is set up,
 * because Initialize ties the pending refill to its result. Refill then loads the entries into the
 * controls, change handlers store choices and swap the picture, and OnWizardNext stores what is
 * bound, registers it with the host and lets the host move on. The pages share no members but work
 * on the same dictionary, so later pages read what earlier ones stored. The two sensor pages
 * restore the host's snapshot on Back.
 */
#include "dtm/vantra/startup/StartupChoicePages.h"

#include <optional>

#include "StartupPageCursor.h"
#include "StartupTexts.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/views/host/HostResources.h"
#include "platform/ui/app.h"

namespace korvel::dtm_vantra {

namespace {

constexpr int kOwnFormat = korvel::parameters::kFormatOwn;
// The 16-bit constants are indexes and most 8-bit ones subindexes, used in pairs with FindEntry;
// kMotorType, for example, is looked up with subindex 0.
constexpr std::uint16_t kMotorType = 0x4000;
constexpr std::uint16_t kSensors = 0x4010;
constexpr std::uint8_t kRotorSensor = 1;
constexpr std::uint8_t kSpeedSensor = 2;
constexpr std::uint8_t kEncoderPulses = 3;
constexpr std::uint8_t kTachoConstant = 4;
constexpr std::uint8_t kPolarity = 5;
// All three polarities live in one entry, kSensors/kPolarity, as separate struct members. A
// binding therefore needs its member index set before it is of use, which the page constructors
// do.
constexpr int kTachoPolarityMember = 0;
constexpr int kEncoderPolarityMember = 1;
constexpr int kHallPolarityMember = 2;
constexpr std::uint16_t kAnalogFunctions = 0x4130;
// Value of an analog input's function that makes it the tacho input; 0 is written to take the
// function away again.
constexpr std::int64_t kTachoFunction = 3;
constexpr std::int64_t kEncoder = 1;
constexpr std::int64_t kTacho = 2;
constexpr std::uint16_t kOperation = 0x4020;
constexpr std::uint8_t kMode = 2;
// Modes 1 and 2 keep their variant under this subindex, mode 3 under kOpenLoopVariant;
// OnModeChanged binds one and presets the other.
constexpr std::uint8_t kVariant = 3;
constexpr std::uint8_t kOpenLoopVariant = 4;

// Returns -1 both for a null entry and for a failed read, so callers can pass the result of
// FindEntry straight in and compare with values from 0 upwards. A stored -1 cannot be told from a
// failure.
std::int64_t ValueOf(CParameterEntry* entry) {
  std::int64_t value = -1;
  if (entry == nullptr || !entry->GetValue(value)) return -1;
  return value;
}

// Same convention as ValueOf, for one member of a struct entry: the member's index is turned into
// its name, and -1 stands for no entry or no value.
std::int64_t MemberOf(CParameterEntry* entry, int member) {
  std::int64_t value = -1;
  if (entry == nullptr || !entry->GetStructMemberValue(entry->GetStructMemberName(member), value)) return -1;
  return value;
}

// The controls of a choice page below its frame.
constexpr int kContent[] = {IDC_CHOICE_PROMPT, IDC_CHOICE_TYPE,   IDC_CHOICE_INPUT,  IDC_CHOICE_RADIO1,
                            IDC_CHOICE_RADIO2, IDC_CHOICE_RADIO3, IDC_CHOICE_RADIO4, IDC_CHOICE_PICTURE,
                            IDC_ROW_LABEL1,    IDC_ROW_LABEL2,    IDC_ROW_LABEL3,    IDC_ROW_EDIT1,
                            IDC_ROW_EDIT2,     IDC_STALL_TEXT,    IDC_STALL_RADIO1,  IDC_STALL_RADIO2};

// Detached from its entry and its label: the binding's controls hidden.
void Unbind(CGuiParameter& binding) {
  // The order matters: UpdateControl has to see the missing entry while the label is still
  // attached, or the label would not be hidden along with the control.
  binding.SetEntry(nullptr);
  binding.UpdateControl();
  binding.SetLabel(nullptr);
}

}  // namespace

// --- the shared frame -------------------------------------------------------------------------------------

void CStartupWizardChoicePage::PrepareControls() {
  // The dialog templates differ, so a control may be absent. The handle test keeps a second call
  // from subclassing the same window twice.
  if (GetDlgItem(IDC_CHOICE_PICTURE) != nullptr && m_Picture.m_hWnd == nullptr) {
    m_Picture.SubclassDlgItem(IDC_CHOICE_PICTURE, this);
  }
  if (GetDlgItem(IDC_CHOICE_TYPE) != nullptr && m_TypeCombo.m_hWnd == nullptr) {
    m_TypeCombo.SubclassDlgItem(IDC_CHOICE_TYPE, this);
  }
  // The prompt goes to the panel's top left.
  LayOutAsPanel(IDC_CHOICE_PROMPT, kContent);
}

// Needs the result of Applies: a page that does not apply gets no pending refill, and Refill then
// returns without touching its controls.
bool CStartupWizardChoicePage::Initialize(bool refill) {
  m_bRefillPending = refill && m_bApplies;
  ReadTitle();
  Refill();
  PlaceTitle();
  AttachHelpButton(48, 1, HelpTopic(), 0);
  return true;
}

BOOL CStartupWizardChoicePage::OnSetActive() {
  CExtPropertyPageHelpProvider::OnSetActive();
  UpdateData(TRUE);
  SetStandardButtons();
  // Taken ahead of Refill, because a refill can run the change handlers, and these already store
  // values in the dictionary.
  if (m_pHost != nullptr) m_pHost->TakeSnapshot();
  BeforeRefill();
  // Does nothing on an ordinary revisit: the first successful refill clears the pending flag, and
  // the Back handlers set it again.
  Refill();
  UpdateData(FALSE);
  return TRUE;
}

// Callers rely on a true result to use m_pHost without a test of their own. Validate is not
// reached when the page has no host or does not apply.
bool CStartupWizardChoicePage::MayGoOn() { return m_pHost != nullptr && m_bApplies && Validate(m_bReportErrors); }

// An unbound binding is skipped, so detaching one is enough to keep Next from storing or
// registering it. Needs a host, hence MayGoOn comes first in the callers.
void CStartupWizardChoicePage::Commit(CGuiParameter& binding) {
  if (binding.GetEntry() == nullptr) return;
  binding.StoreValue();
  m_pHost->RegisterEntry(binding.GetEntry());
}

// An id of 0 means no picture: the image is cleared and Refresh is not called.
void CStartupWizardChoicePage::ShowPicture(WORD id) {
  if (m_Picture.m_hWnd == nullptr) return;
  if (id == 0) return m_Picture.ClearImage();
  m_Picture.SetImageId(id);
  m_Picture.Refresh();
}

// --- the rotor position -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardSensorRotor, CStartupWizardChoicePage)
ON_CBN_SELCHANGE(IDC_CHOICE_TYPE, &CStartupWizardSensorRotor::OnTypeChanged)
ON_BN_CLICKED(IDC_CHOICE_RADIO1, &CStartupWizardSensorRotor::OnPolarityClicked)
ON_BN_CLICKED(IDC_CHOICE_RADIO2, &CStartupWizardSensorRotor::OnPolarityClicked)
END_MESSAGE_MAP()

CStartupWizardSensorRotor::CStartupWizardSensorRotor(bool embedded)
    : CStartupWizardChoicePage(IDD_STARTUP_SENSOR_ROTOR, embedded) {
  m_HallPolarity.SetMemberIndex(kHallPolarityMember);
}

bool CStartupWizardSensorRotor::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                        CInputsOutputs* /*inputsOutputs*/, int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  CParameterEntry* motor = dictionary != nullptr ? dictionary->FindEntry(kMotorType, 0) : nullptr;
  // An EC motor only: a DC motor has no rotor position to detect.
  m_bApplies = motor != nullptr && ValueOf(motor) == 0;
  // A page that does not apply passes control on by itself, with false to tell the host so; the
  // caller gets the same answer as the return value.
  if (!m_bApplies && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

BOOL CStartupWizardSensorRotor::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  PrepareControls();
  // The loop counts on the two radio button ids being consecutive.
  for (int n = 0; n < 2; ++n) {
    m_Radios[n].SubclassDlgItem(IDC_CHOICE_RADIO1 + n, this);
    m_HallPolarity.AddRadioButton(&m_Radios[n]);
  }
  m_Sensor.SetControl(&m_TypeCombo);
  Initialize(true);
  return TRUE;
}

void CStartupWizardSensorRotor::Refill() {
  CParameterEntry* sensor = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kSensors, kRotorSensor) : nullptr;
  // The pending flag is tested first and cleared only once entry and combo box are both there, so
  // a refill that comes too early stays pending for the next activation.
  if (!m_bRefillPending || sensor == nullptr || m_TypeCombo.m_hWnd == nullptr) return;
  m_bRefillPending = false;
  m_Sensor.SetEntry(sensor);
  m_Sensor.UpdateControl();
  // Setting up the combo box does not send a selection change, so the handler is called directly
  // to bind the polarity and show the picture.
  OnTypeChanged();
}

void CStartupWizardSensorRotor::ShowHallPicture() {
  // An unbound polarity reads as -1 and so takes the path without a picture.
  const std::int64_t member = MemberOf(m_HallPolarity.GetEntry(), kHallPolarityMember);
  if (member == 0 || member == 1) return ShowPicture(member == 0 ? IDB_HALL_NORMAL : IDB_HALL_INVERTED);
  // Neither polarity: no picture, and no redraw either.
  if (m_Picture.m_hWnd != nullptr) m_Picture.ClearImage();
}

void CStartupWizardSensorRotor::OnTypeChanged() {
  // The polarity starts out detached on every change and is bound again for sensor 0 alone. Going
  // from 0 to 1 therefore hides the radio buttons, and Commit later passes the polarity over.
  Unbind(m_HallPolarity);
  m_Sensor.StoreValue();
  // Read back from the entry after the store, so the page follows the value the entry really holds
  // and not the combo box position.
  const std::int64_t sensor = ValueOf(m_Sensor.GetEntry());
  if (sensor == 0) {
    m_HallPolarity.SetLabel(GetDlgItem(IDC_ROW_LABEL1));
    m_HallPolarity.SetEntry(m_pDictionary->FindEntry(kSensors, kPolarity));
    m_HallPolarity.UpdateControl();
    ShowHallPicture();
  } else if (sensor == 1) {
    ShowPicture(IDB_BACK_EMF);
  }
}

void CStartupWizardSensorRotor::OnPolarityClicked() {
  if (m_Sensor.GetEntry() == nullptr || m_HallPolarity.GetEntry() == nullptr || ValueOf(m_Sensor.GetEntry()) != 0) {
    return;
  }
  // Stored before the picture is chosen, since ShowHallPicture reads the polarity from the entry
  // and not from the buttons.
  m_HallPolarity.StoreValue();
  ShowHallPicture();
}

LRESULT CStartupWizardSensorRotor::OnWizardNext() {
  // Each path returns -1, which keeps the property sheet from turning the page itself; the move is
  // made by the host in NextFrom.
  if (!MayGoOn()) return -1;
  CPageCursor cursor(m_bInWizard);
  Commit(m_Sensor);
  Commit(m_HallPolarity);
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

LRESULT CStartupWizardSensorRotor::OnWizardBack() {
  if (m_pHost == nullptr) return -1;
  CPageCursor cursor(m_bInWizard);
  // With this flag down MayGoOn refuses until Applies has run again, and the pending refill makes
  // the next activation load the restored values.
  m_bApplies = false;
  m_bRefillPending = true;
  if (m_pDictionary != nullptr) m_pHost->UnregisterEntry(m_pDictionary->FindEntry(kSensors, kRotorSensor));
  m_pHost->RestoreSnapshot();
  m_pHost->Back();
  return -1;
}

// --- the speed sensor -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardSensorSpeed, CStartupWizardChoicePage)
ON_CBN_SELCHANGE(IDC_CHOICE_TYPE, &CStartupWizardSensorSpeed::OnTypeChanged)
ON_CBN_SELCHANGE(IDC_CHOICE_INPUT, &CStartupWizardSensorSpeed::OnTachoInputChanged)
ON_BN_CLICKED(IDC_CHOICE_RADIO1, &CStartupWizardSensorSpeed::OnPolarityClicked)
ON_BN_CLICKED(IDC_CHOICE_RADIO2, &CStartupWizardSensorSpeed::OnPolarityClicked)
ON_BN_CLICKED(IDC_CHOICE_RADIO3, &CStartupWizardSensorSpeed::OnPolarityClicked)
ON_BN_CLICKED(IDC_CHOICE_RADIO4, &CStartupWizardSensorSpeed::OnPolarityClicked)
ON_EN_CHANGE(IDC_ROW_EDIT1, &CStartupWizardSensorSpeed::OnPulseChanged)
END_MESSAGE_MAP()

CStartupWizardSensorSpeed::CStartupWizardSensorSpeed(bool embedded)
    : CStartupWizardChoicePage(IDD_STARTUP_SENSOR_SPEED, embedded) {
  m_EncoderPolarity.SetMemberIndex(kEncoderPolarityMember);
  m_TachoPolarity.SetMemberIndex(kTachoPolarityMember);
}

// The batch was handed the address of m_ItemList, a member of this page, so it is detached while
// that list still exists.
CStartupWizardSensorSpeed::~CStartupWizardSensorSpeed() { m_Batch.Attach(nullptr, nullptr); }

// The bindings that depend on the chosen sensor. m_Sensor is left out on purpose: OnTypeChanged
// unbinds everything listed here but must keep the sensor itself bound.
std::vector<CGuiParameter*> CStartupWizardSensorSpeed::Bindings() {
  return {&m_TachoInput, &m_EncoderPolarity, &m_TachoPolarity, &m_Pulses, &m_TachoConstant};
}

bool CStartupWizardSensorSpeed::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                        CInputsOutputs* inputsOutputs, int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  CParameterEntry* sensor = dictionary != nullptr ? dictionary->FindEntry(kSensors, kSpeedSensor) : nullptr;
  std::vector<std::int64_t> allowed;
  // With fewer than two allowed values there is nothing to choose: {1} skips the page, {0, 1}
  // shows it. The dictionary and the inputs are kept only when the page applies.
  m_bApplies = sensor != nullptr && sensor->GetAllowedValues(allowed) && allowed.size() >= 2;
  if (m_bApplies) {
    m_pDictionary = dictionary;
    dictionary->AddCallbackToAll(this);
    m_pInputsOutputs = inputsOutputs;
  } else if (m_pHost != nullptr) {
    m_pHost->NextFrom(this, false);
  }
  return m_bApplies;
}

BOOL CStartupWizardSensorSpeed::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  PrepareControls();
  for (int n = 0; n < 2; ++n) m_Edits[n].SubclassDlgItem(IDC_ROW_EDIT1 + n, this);
  m_InputCombo.SubclassDlgItem(IDC_CHOICE_INPUT, this);
  // The radio buttons are taken in pairs, so ids need to be consecutive only within a pair: n = 1
  // gives RADIO1 + 1, and n = 3 gives RADIO3 + 1.
  for (int n = 0; n < 4; ++n)
    m_Radios[n].SubclassDlgItem(n < 2 ? IDC_CHOICE_RADIO1 + n : IDC_CHOICE_RADIO3 + n - 2, this);
  m_EncoderPolarity.AddRadioButton(&m_Radios[0]);
  m_EncoderPolarity.AddRadioButton(&m_Radios[1]);
  m_TachoPolarity.AddRadioButton(&m_Radios[2]);
  m_TachoPolarity.AddRadioButton(&m_Radios[3]);
  m_Sensor.SetControl(&m_TypeCombo);
  Initialize(true);
  return TRUE;
}

// Binds the three tacho rows but leaves their display to the caller. It runs again on each change
// to the tacho because OnTypeChanged has detached them, and it needs m_Candidates filled. The row
// labels are shared with the encoder rows, so those must be unbound first.
void CStartupWizardSensorSpeed::PrepareTacho() {
  m_TachoInput.SetLabel(GetDlgItem(IDC_ROW_LABEL1));
  m_TachoInput.SetControl(&m_InputCombo);
  m_TachoInput.SetInputs(m_Candidates);
  m_TachoInput.SetFunctionValue(kTachoFunction);
  m_TachoInput.SetEntry(m_pDictionary->FindEntry(kAnalogFunctions, 0));
  m_TachoInput.SetLabelText(StartupText(IDS_IO_GRID_INPUT).c_str());
  m_TachoConstant.SetLabel(GetDlgItem(IDC_ROW_LABEL2));
  m_TachoConstant.SetControl(&m_Edits[1]);
  m_TachoConstant.SetEntry(m_pDictionary->FindEntry(kSensors, kTachoConstant));
  m_TachoPolarity.SetLabel(GetDlgItem(IDC_ROW_LABEL3));
  m_TachoPolarity.SetEntry(m_pDictionary->FindEntry(kSensors, kPolarity));
}

void CStartupWizardSensorSpeed::Refill() {
  if (!m_bRefillPending || m_pHost == nullptr || m_TypeCombo.m_hWnd == nullptr) return;
  // Cleared before the sensor is looked up, so a dictionary without that entry is not asked again
  // at each activation.
  m_bRefillPending = false;
  CParameterEntry* sensor = m_pDictionary->FindEntry(kSensors, kSpeedSensor);
  if (sensor == nullptr) return;
  m_Sensor.SetEntry(sensor);
  m_Sensor.UpdateControl();
  if (m_pInputsOutputs != nullptr) {
    // m_Items owns the batch items while m_ItemList holds plain pointers to them for the batch;
    // the two have to be rebuilt together.
    m_Items.clear();
    m_ItemList.clear();
    for (const auto& input : m_pInputsOutputs->GetAnalogInputs()) {
      m_Items.push_back(std::make_unique<CAnalogInputBatchItem>(input.get()));
      m_ItemList.push_back(m_Items.back().get());
    }
    m_Batch.Attach(m_pDictionary->FindEntry(kAnalogFunctions, 0), &m_ItemList);
    // Quiet is the resting state of the batch from here on; writes that should be noticed lift it
    // briefly, as in WriteLoud.
    m_Batch.SetQuiet();
    m_Candidates.clear();
    std::vector<CParameterBatchItem*> selectable;
    if (m_Batch.CollectItemsAllowingValue(kTachoFunction, selectable)) {
      // The cast holds because every item given to the batch was created above as a
      // CAnalogInputBatchItem.
      for (CParameterBatchItem* item : selectable)
        m_Candidates.push_back(static_cast<CAnalogInputBatchItem*>(item)->Input());
      PrepareTacho();
      m_TachoInput.UpdateControl();
    }
  }
  if (m_Candidates.empty()) {
    // No input can take a DC tacho: the choice goes.
    std::vector<std::int64_t> allowed;
    sensor->GetAllowedValues(allowed);
    // Takes the position in the allowed values as the position in the combo box. With {0, 1, 2, 3}
    // the tacho is at n = 2, so item 2 is deleted.
    for (std::size_t n = 0; n < allowed.size(); ++n) {
      if (allowed[n] != kTacho) continue;
      // Asked before the deletion, which can itself change the selection.
      const bool selected = m_TypeCombo.GetCurSel() == static_cast<int>(n);
      m_TypeCombo.DeleteString(static_cast<UINT>(n));
      // Falls back to the first remaining choice; the OnTypeChanged call below then stores it in
      // the entry.
      if (selected) m_TypeCombo.SetCurSel(0);
      break;
    }
  }
  OnTypeChanged();
}

void CStartupWizardSensorSpeed::ShowPolarityPicture(int member, WORD normal, WORD inverted) {
  const std::int64_t value = MemberOf(m_pDictionary->FindEntry(kSensors, kPolarity), member);
  // Any value but 0 and 1, including the -1 of a failed read, gives id 0 and so clears the
  // picture.
  ShowPicture(value == 0 ? normal : value == 1 ? inverted : 0);
}

void CStartupWizardSensorSpeed::OnTypeChanged() {
  // Encoder and tacho use the same labels for different rows, so all bindings let go before one
  // set is attached again.
  for (CGuiParameter* binding : Bindings()) Unbind(*binding);
  m_Sensor.StoreValue();
  m_InputCombo.ResetContent();
  // Marks that no tacho input is in effect; OnTachoInputChanged does nothing while this is -1.
  m_nPreviousTachoItem = -1;
  const std::int64_t sensor = ValueOf(m_Sensor.GetEntry());
  if (sensor < 0 || sensor > 3) return;
  if (sensor == 0 || sensor == 3) return ShowPicture(0);
  if (sensor == kEncoder) {
    m_Pulses.SetLabel(GetDlgItem(IDC_ROW_LABEL1));
    m_Pulses.SetControl(&m_Edits[0]);
    m_Pulses.SetEntry(m_pDictionary->FindEntry(kSensors, kEncoderPulses));
    AddWatchedEntry(m_Pulses.GetEntry());
    m_EncoderPolarity.SetLabel(GetDlgItem(IDC_ROW_LABEL2));
    m_EncoderPolarity.SetEntry(m_pDictionary->FindEntry(kSensors, kPolarity));
    AddWatchedEntry(m_EncoderPolarity.GetEntry());
    m_Pulses.UpdateControl();
    m_EncoderPolarity.UpdateControl();
    return ShowPolarityPicture(kEncoderPolarityMember, IDB_ENCODER_NORMAL, IDB_ENCODER_INVERTED);
  }
  if (m_Candidates.empty()) return;
  PrepareTacho();
  AddWatchedEntry(m_TachoInput.GetEntry());
  AddWatchedEntry(m_TachoConstant.GetEntry());
  m_TachoInput.UpdateControl();
  m_TachoConstant.UpdateControl();
  m_TachoPolarity.UpdateControl();
  // Set to the current selection so that the direct call below gets past its -1 test. With item 1
  // selected, that call writes 0 and then 3 to item 1, which gives the function to the preselected
  // input without a click.
  m_nPreviousTachoItem = m_InputCombo.GetCurSel();
  ShowPolarityPicture(kTachoPolarityMember, IDB_TACHO_FALLING, IDB_TACHO_RISING);
  OnTachoInputChanged();
}

// Lifts the quiet state for this one write and sets it again afterwards, whatever SetValue
// returned. ValueChanged tests that state for changes of the tacho function entry. A null
// reference is ignored.
void CStartupWizardSensorSpeed::WriteLoud(CParameterReference* reference, std::int64_t value) {
  if (reference == nullptr) return;
  m_Batch.ClearQuiet();
  reference->SetValue(value);
  m_Batch.SetQuiet();
}

void CStartupWizardSensorSpeed::OnTachoInputChanged() {
  const int selected = m_InputCombo.GetCurSel();
  if (selected < 0 || m_nPreviousTachoItem == -1) return;
  // The function moves from the input chosen before (right after the choice of the tacho, the same one).
  WriteLoud(reinterpret_cast<CParameterReference*>(m_InputCombo.GetItemData(m_nPreviousTachoItem)), 0);
  // Remembered so that the next change knows which input to clear: going from item 0 to item 2
  // writes 0 to item 0, then 3 to item 2.
  m_nPreviousTachoItem = selected;
  // Has to be the second write: when the old and the new item are the same, the opposite order
  // would leave the input at 0.
  WriteLoud(reinterpret_cast<CParameterReference*>(m_InputCombo.GetItemData(selected)), kTachoFunction);
}

void CStartupWizardSensorSpeed::OnPolarityClicked() {
  if (m_Sensor.GetEntry() == nullptr) return;
  const std::int64_t sensor = ValueOf(m_Sensor.GetEntry());
  // The sensor decides which pair of buttons counts, and the entry test skips a tacho that could
  // not be bound for want of a candidate input.
  if (sensor == kEncoder && m_EncoderPolarity.GetEntry() != nullptr) {
    m_EncoderPolarity.StoreValue();
    ShowPolarityPicture(kEncoderPolarityMember, IDB_ENCODER_NORMAL, IDB_ENCODER_INVERTED);
  } else if (sensor == kTacho && m_TachoPolarity.GetEntry() != nullptr) {
    m_TachoPolarity.StoreValue();
    ShowPolarityPicture(kTachoPolarityMember, IDB_TACHO_FALLING, IDB_TACHO_RISING);
  }
}

void CStartupWizardSensorSpeed::OnPulseChanged() {
  // What the user types; the binding's own refill writes the edit silently and sends nothing.
  if (m_Pulses.GetEntry() == nullptr) return;
  m_Pulses.StoreValue();
}

// Fixes or releases the input selected for the tacho. m_FixedInputs changes only after the
// reference has accepted the call, so the list names inputs this page really fixed. False means
// nothing was bound or selected, or the reference refused.
bool CStartupWizardSensorSpeed::FixInputs(bool fix) {
  const int selected = m_InputCombo.m_hWnd != nullptr ? m_InputCombo.GetCurSel() : -1;
  if (m_TachoInput.GetEntry() == nullptr || selected < 0) return false;
  auto* reference = reinterpret_cast<CParameterReference*>(m_InputCombo.GetItemData(selected));
  if (reference == nullptr) return false;
  if (fix) {
    if (!reference->SetFixed()) return false;
    m_FixedInputs.push_back(reference);
    return true;
  }
  if (!reference->ClearFixed()) return false;
  std::erase(m_FixedInputs, reference);
  return true;
}

bool CStartupWizardSensorSpeed::ValueChanged(CParameterEntry* entry) {
  if (m_Batch.IsQuiet() && entry != nullptr && entry == m_TachoInput.GetEntry()) return true;
  if (auto* plain = dynamic_cast<CParameterEntry*>(entry)) {
    // Keeps the two edits in step with changes made to their entries elsewhere; an entry shown by
    // neither is passed over.
    for (CGuiParameterEdit* binding : {&m_Pulses, &m_TachoConstant}) {
      if (binding->GetEntry() == plain) {
        binding->UpdateControl();
        break;
      }
    }
  }
  return true;
}

LRESULT CStartupWizardSensorSpeed::OnWizardNext() {
  if (!MayGoOn()) return -1;
  CPageCursor cursor(m_bInWizard);
  Commit(m_Sensor);
  // Only the set bound for the current sensor is stored here, as Commit skips the others.
  for (CGuiParameter* binding : Bindings()) Commit(*binding);
  if (ValueOf(m_Sensor.GetEntry()) != kTacho) {
    // Another sensor: the input that held the tacho is free again.
    CParameterBatchItem* holder = nullptr;
    // Searches the batch and not m_TachoInput, which is unbound when the sensor is not the tacho.
    if (!m_ItemList.empty() && m_Batch.FindItemWithValue(kTachoFunction, holder) && holder != nullptr) {
      CParameterReference* reference = static_cast<CAnalogInputBatchItem*>(holder)->Input()->GetParameterReference();
      m_Batch.ClearQuiet();
      reference->SetValue(0);
      if (reference->IsFixed()) reference->ClearFixed();
      m_Batch.SetQuiet();
      std::erase(m_FixedInputs, reference);
      // Registered by hand for the same reason: with the tacho input unbound, Commit did not
      // register the function entry that was just changed.
      if (CParameterEntry* functions = reference->GetEntry()) m_pHost->RegisterEntry(functions);
    }
  } else {
    FixInputs(true);
  }
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

void CStartupWizardSensorSpeed::ReleaseFixedInputs() {
  for (CParameterReference* reference : m_FixedInputs) {
    if (!reference->IsFixed()) continue;
    // A failure leaves the list as it is, so a later call goes through it again and passes over
    // the references that are no longer fixed.
    if (!reference->ClearFixed() || !reference->SetValue(0)) return;
  }
  m_FixedInputs.clear();
}

LRESULT CStartupWizardSensorSpeed::OnWizardBack() {
  if (m_pHost == nullptr) return -1;
  CPageCursor cursor(m_bInWizard);
  m_bApplies = false;
  m_bRefillPending = true;
  // Comes before RestoreSnapshot, so the zeros written here cannot overwrite restored values.
  ReleaseFixedInputs();
  m_pHost->RestoreSnapshot();
  m_pHost->Back();
  return -1;
}

// --- the mode of operation --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStartupWizardOperationMode, CStartupWizardChoicePage)
ON_CBN_SELCHANGE(IDC_CHOICE_TYPE, &CStartupWizardOperationMode::OnModeChanged)
END_MESSAGE_MAP()

CStartupWizardOperationMode::CStartupWizardOperationMode(bool embedded)
    : CStartupWizardChoicePage(IDD_STARTUP_OPERATION_MODE, embedded) {}

// There is always a mode to choose, so the page never skips itself. A null dictionary is accepted
// here and caught in Refill.
bool CStartupWizardOperationMode::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                          CInputsOutputs* /*inputsOutputs*/, int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  m_bApplies = true;
  return true;
}

BOOL CStartupWizardOperationMode::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  PrepareControls();
  for (int n = 0; n < 2; ++n) {
    m_Radios[n].SubclassDlgItem(IDC_CHOICE_RADIO1 + n, this);
    m_Variant.AddRadioButton(&m_Radios[n]);
  }
  m_Mode.SetControl(&m_TypeCombo);
  Initialize(true);
  return TRUE;
}

void CStartupWizardOperationMode::Refill() {
  if (!m_bRefillPending || m_pHost == nullptr || m_pDictionary == nullptr || m_TypeCombo.m_hWnd == nullptr) return;
  m_bRefillPending = false;
  CParameterEntry* mode = m_pDictionary->FindEntry(kOperation, kMode);
  if (mode == nullptr) return;
  m_Mode.SetEntry(mode);
  m_Mode.UpdateControl();
  OnModeChanged();
}

std::int64_t CStartupWizardOperationMode::Read(std::uint16_t index, std::uint8_t subIndex) const {
  return m_pDictionary != nullptr ? ValueOf(m_pDictionary->FindEntry(index, subIndex)) : -1;
}

// Sets an entry to the first of its allowed values by way of the text, reading and writing in the
// same format. An entry that is missing or offers no texts is left unchanged. Needs a dictionary.
void CStartupWizardOperationMode::SetFirstAllowed(std::uint16_t index, std::uint8_t subIndex) {
  CParameterEntry* entry = m_pDictionary->FindEntry(index, subIndex);
  std::vector<std::u16string> texts;
  if (entry == nullptr || !entry->GetAllowedValueTexts(texts, kOwnFormat) || texts.empty()) return;
  entry->SetValueFromText(texts.front(), kOwnFormat);
}

void CStartupWizardOperationMode::BindVariant(std::uint16_t subIndex, bool markDefault) {
  m_Variant.SetEntry(m_pDictionary->FindEntry(kOperation, static_cast<std::uint8_t>(subIndex)));
  m_Variant.SetMarkDefault(markDefault);
  m_Variant.UpdateControl();
  // Stores what the buttons show right away, so the entry agrees with the page even if the user
  // never clicks a variant.
  m_Variant.StoreValue();
}

void CStartupWizardOperationMode::OnModeChanged() {
  // Motor and speed sensor come from the dictionary, where the earlier choices are stored;
  // together with the mode they select the picture.
  const std::int64_t motor = Read(kMotorType, 0);
  const std::int64_t sensor = Read(kSensors, kSpeedSensor);
  // Detached first, so that a mode outside 1 to 3 leaves no variant bound and Next commits the
  // mode alone.
  m_Variant.SetEntry(nullptr);
  m_Variant.UpdateControl();
  m_Mode.StoreValue();
  const std::int64_t mode = m_Mode.GetEntry() != nullptr ? ValueOf(m_Mode.GetEntry()) : -1;
  WORD picture = 0;
  if (mode == 1 || mode == 2) {
    if (mode == 1) {
      picture = motor == 0 ? IDB_LOOP_CURRENT_EC : motor == 1 ? IDB_LOOP_CURRENT_DC : 0;
    } else if (motor == 0) {
      // For example, mode 2 with motor 0 and sensor 1 shows IDB_LOOP_SPEED_EC_ENCODER, binds the
      // variant under subindex 3 and sets subindex 4 to its first allowed value.
      picture = sensor == 0 ? IDB_LOOP_SPEED_EC_HALL : sensor == 1 ? IDB_LOOP_SPEED_EC_ENCODER : IDB_LOOP_SPEED_EC_EMF;
    } else if (motor == 1) {
      picture = sensor == 1 ? IDB_LOOP_SPEED_DC_ENCODER : IDB_LOOP_SPEED_DC_TACHO;
    }
    BindVariant(kVariant, true);
    SetFirstAllowed(kOperation, kOpenLoopVariant);
  } else if (mode == 3) {
    // Mode 3 swaps the roles: subindex 4 is bound to the buttons and subindex 3 gets its first
    // allowed value.
    picture = motor == 0 ? (sensor == 4 ? IDB_LOOP_OPEN_EC : IDB_LOOP_OPEN_EC_HALL) : motor == 1 ? IDB_LOOP_OPEN_DC : 0;
    SetFirstAllowed(kOperation, kVariant);
    BindVariant(kOpenLoopVariant, false);
  }
  // Tested only now, so the variants are stored even on a page without a picture control.
  if (m_Picture.m_hWnd == nullptr) return;
  if (picture == 0) {
    m_Picture.ClearImage();
  } else {
    m_Picture.SetImageId(picture);
  }
  m_Picture.Refresh();
}

LRESULT CStartupWizardOperationMode::OnWizardNext() {
  if (!MayGoOn()) return -1;
  CPageCursor cursor(m_bInWizard);
  Commit(m_Mode);
  Commit(m_Variant);
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

// --- the minimal speed ------------------------------------------------------------------------------------

namespace {
constexpr std::uint16_t kMinimalSpeed = 0x4111;
constexpr std::uint16_t kErrors = 0x2003;
constexpr std::uint8_t kErrorDetails = 3;
constexpr int kStallMember = 9;
constexpr std::int64_t kSensorless = 4;

// Treats an entry that is present but not supported like a missing one. The null result can go
// straight into ValueOf, where it becomes -1.
CParameterEntry* Supported(CParameterDictionary* dictionary, std::uint16_t index, std::uint8_t subIndex) {
  CParameterEntry* entry = dictionary != nullptr ? dictionary->FindEntry(index, subIndex) : nullptr;
  return entry != nullptr && entry->IsSupported() ? entry : nullptr;
}
}  // namespace

BEGIN_MESSAGE_MAP(CStartupWizardMinimalSpeed, CStartupWizardChoicePage)
ON_MESSAGE(WM_WIZARD_EDIT_COMMIT, &CStartupWizardMinimalSpeed::OnCommit)
END_MESSAGE_MAP()

CStartupWizardMinimalSpeed::CStartupWizardMinimalSpeed(bool embedded)
    : CStartupWizardChoicePage(IDD_STARTUP_MINIMAL_SPEED, embedded) {
  m_Stall.SetMemberIndex(kStallMember);
}

bool CStartupWizardMinimalSpeed::Applies(CWnd* hostWindow, CParameterDictionary* dictionary,
                                         CInputsOutputs* /*inputsOutputs*/, int /*key*/) {
  FindHost(this, &m_pHost, &m_bInWizard, hostWindow);
  m_pDictionary = dictionary;
  if (dictionary != nullptr) dictionary->AddCallbackToAll(this);
  CParameterEntry* minimal = Supported(dictionary, kMinimalSpeed, 0);
  m_bApplies = minimal != nullptr;
  m_bStall = false;
  if (m_bApplies) {
    AddWatchedEntry(minimal);
    m_MinimalSpeed.SetEntry(minimal);
    // The stall behaviour only while the sensor is of type 4: bound then, and unbound (hidden) otherwise,
    // so that Next never stores or registers what the page no longer shows.
    m_Stall.SetEntry(nullptr);
    if (ValueOf(Supported(dictionary, kSensors, kSpeedSensor)) == kSensorless) {
      CParameterEntry* details = Supported(dictionary, kErrors, kErrorDetails);
      // With sensor type 4 both entries are required: if the error details are not supported the
      // whole page is skipped, not just its stall part.
      m_bApplies = details != nullptr;
      m_bStall = m_bApplies;
      if (details != nullptr) {
        AddWatchedEntry(details);
        m_Stall.SetEntry(details);
      }
    }
  }
  if (!m_bApplies && m_pHost != nullptr) m_pHost->NextFrom(this, false);
  return m_bApplies;
}

BOOL CStartupWizardMinimalSpeed::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  // Has to be read before Initialize, which replaces the text in the dialog through ReadTitle.
  if (CWnd* title = GetDlgItem(IDC_STARTUP_TITLE)) m_sTemplateTitle = title->GetWindowText();
  PrepareControls();
  m_Edit.SubclassDlgItem(IDC_ROW_EDIT1, this);
  m_MinimalSpeed.SetControl(&m_Edit);
  m_MinimalSpeed.SetLabel(GetDlgItem(IDC_ROW_LABEL1));
  for (int n = 0; n < 2; ++n) {
    m_Radios[n].SubclassDlgItem(IDC_STALL_RADIO1 + n, this);
    m_Stall.AddRadioButton(&m_Radios[n]);
  }
  Initialize(true);
  return TRUE;
}

void CStartupWizardMinimalSpeed::ReadTitle() {
  CStartupWizardPage::ReadTitle();
  if (m_sTemplateTitle.empty()) return;
  // Built anew from the template text each time; adding to the current title would repeat the
  // stall suffix on every visit.
  m_sTitle = m_sTemplateTitle;
  if (m_bStall) m_sTitle += u"/" + std::u16string(StartupText(IDS_STARTUP_STALL_BEHAVIOR).c_str());
  SetDlgItemText(IDC_STARTUP_TITLE, m_sTitle.c_str());
  if (CWnd* text = GetDlgItem(IDC_STALL_TEXT)) text->ShowWindow(m_bStall ? SW_SHOW : SW_HIDE);
}

void CStartupWizardMinimalSpeed::ShowEntries() {
  m_MinimalSpeed.UpdateControl();
  m_Stall.UpdateControl();
}

// Only redraws: unlike on the other pages, the entries were already bound in Applies.
void CStartupWizardMinimalSpeed::Refill() {
  if (!m_bRefillPending || m_Edit.m_hWnd == nullptr) return;
  m_bRefillPending = false;
  ShowEntries();
}

void CStartupWizardMinimalSpeed::BeforeRefill() {
  // The title and the stall behaviour follow the sensor chosen since the last visit.
  ReadTitle();
  PlaceTitle();
  // When a refill is pending, the Refill that follows updates both controls. Otherwise only the
  // stall buttons need it, since Applies may have bound or unbound them since the last visit.
  if (!m_bRefillPending) m_Stall.UpdateControl();
}

bool CStartupWizardMinimalSpeed::ValueChanged(CParameterEntry* entry) {
  // Without this test a null entry would match m_Stall whenever that is unbound.
  if (entry == nullptr) return true;
  if (entry == m_MinimalSpeed.GetEntry()) {
    m_MinimalSpeed.UpdateControl();
  } else if (entry == m_Stall.GetEntry()) {
    m_Stall.UpdateControl();
  }
  return true;
}

LRESULT CStartupWizardMinimalSpeed::OnCommit(WPARAM /*wParam*/, LPARAM lParam) {
  // The message carries the sending control in lParam, and that decides which binding stores its
  // value; a control belonging to neither is ignored.
  auto* control = reinterpret_cast<CWnd*>(lParam);
  if (control == nullptr) return 0;
  if (m_MinimalSpeed.IsControl(control) && m_MinimalSpeed.GetEntry() != nullptr) {
    m_MinimalSpeed.StoreValue();
  } else if (m_Stall.OwnsButton(control) && m_Stall.GetEntry() != nullptr) {
    m_Stall.StoreValue();
  }
  return 0;
}

LRESULT CStartupWizardMinimalSpeed::OnWizardNext() {
  if (m_pHost == nullptr || !m_bApplies || !Validate(m_bReportErrors)) return -1;
  CPageCursor cursor(m_bInWizard);
  if (m_MinimalSpeed.GetEntry() != nullptr) {
    // Stored again although OnCommit does so too, so that text not yet committed by the edit also
    // reaches the entry before it is registered.
    m_MinimalSpeed.StoreValue();
    m_pHost->RegisterEntry(m_MinimalSpeed.GetEntry());
  }
  if (m_Stall.GetEntry() != nullptr) {
    m_Stall.StoreValue();
    m_pHost->RegisterEntry(m_Stall.GetEntry());
  }
  m_pHost->NextFrom(this, m_bApplies);
  return -1;
}

}  // namespace korvel::dtm_vantra
