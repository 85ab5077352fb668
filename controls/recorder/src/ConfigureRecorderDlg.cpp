/*
 * Runs the recorder's settings dialog on private copies of the parameter dictionary and the
 * recorder description, so that edits reach the copies first. SetDictionary comes first, then
 * SetRecorder, which resolves its copy against that dictionary; OnInitDialog afterwards fills the
 * controls from both. Channel changes run through ApplyChannel, which also refreshes the sampling
 * edits, while trigger choices cascade from group to trigger to mode and end by binding the mode's
 * attributes to two value edits. The curve scales live apart from the description, in m_displays,
 * and OnOK writes them to the live chart. Trigger names and acquisition mode are kept in
 * m_settings.
 */
#include "controls/recorder/ConfigureRecorderDlg.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "controls/chart/ChartCtrl.h"
#include "controls/chart/ChartFixDivLineSerie.h"
#include "controls/framework/FrameworkResources.h"
#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/RecorderResources.h"
#include "controls/recorder/RecorderViewModel.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"

namespace {

// The controls of channel row `row` (0-3): check box, combo, its label, Auto Scale, and the Min and Max
// edits with their labels (Min of row 1 is 274, Max 277: the ids are not in steps).
constexpr int kMinEdits[] = {272, 274, 278, 280};
constexpr int kMaxEdits[] = {273, 277, 279, 281};
constexpr int kMinLabels[] = {282, 284, 286, 288};
constexpr int kMaxLabels[] = {283, 285, 287, 289};

// Works only for controls whose ids follow each other row by row: first + 2 gives row 2. The Min
// and Max edits do not, so OnScaleEdit searches their tables instead.
int RowOf(UINT id, int first) { return static_cast<int>(id) - first; }

// Every control of the dialog that takes a number: the curve scales, the sampling, the trigger's limit
// values and the time to the trigger.
constexpr int kNumberEdits[] = {272,
                                273,
                                274,
                                277,
                                278,
                                279,
                                280,
                                281,
                                IDC_SETTINGS_TOTAL_TIME,
                                IDC_SETTINGS_SAMPLING_TIME,
                                IDC_SETTINGS_SAMPLES,
                                IDC_SETTINGS_MAX_VALUE,
                                IDC_SETTINGS_MIN_VALUE,
                                IDC_SETTINGS_TIME_DELAY};

// The trigger controls the acquisition mode enables, in their order on the dialog.
constexpr int kTriggerControls[] = {
    IDC_SETTINGS_TYPE_LABEL,      IDC_SETTINGS_TYPE,       IDC_SETTINGS_TRIGGER_LABEL,    IDC_SETTINGS_TRIGGER,
    IDC_SETTINGS_MODE_LABEL,      IDC_SETTINGS_MODE,       IDC_SETTINGS_MAX_VALUE_LABEL,  IDC_SETTINGS_MAX_VALUE,
    IDC_SETTINGS_MIN_VALUE_LABEL, IDC_SETTINGS_MIN_VALUE,  IDC_SETTINGS_TIME_DELAY_LABEL, IDC_SETTINGS_SLIDER,
    IDC_SETTINGS_PERCENT_0,       IDC_SETTINGS_PERCENT_25, IDC_SETTINGS_PERCENT_50,       IDC_SETTINGS_PERCENT_75,
    IDC_SETTINGS_PERCENT_100};

std::u16string Text(UINT id) { return CRecorderViewModel::ResourceText(id); }

}  // namespace

// Scale edits report on each change, but the times and trigger values only when the edit loses the
// focus, so a half-typed number is not stored in the description. The range handlers receive the
// control id and work out the row or button from it, which ties them to the id order in the
// resources.
BEGIN_MESSAGE_MAP(CConfigureRecorderDlg, CExtStandaloneResizableDialogHelpProvider)
ON_CONTROL_RANGE(BN_CLICKED, IDC_SETTINGS_CHANNEL_ACTIVE, IDC_SETTINGS_CHANNEL_ACTIVE + 3,
                 &CConfigureRecorderDlg::OnChannelActive)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_SETTINGS_CHANNEL_VARIABLE, IDC_SETTINGS_CHANNEL_VARIABLE + 3,
                 &CConfigureRecorderDlg::OnChannelVariable)
ON_CONTROL_RANGE(BN_CLICKED, IDC_SETTINGS_CHANNEL_AUTO_SCALE, IDC_SETTINGS_CHANNEL_AUTO_SCALE + 3,
                 &CConfigureRecorderDlg::OnAutoScale)
ON_CONTROL_RANGE(EN_CHANGE, 272, 281, &CConfigureRecorderDlg::OnScaleEdit)
ON_CBN_SELCHANGE(IDC_SETTINGS_TYPE, &CConfigureRecorderDlg::OnTypeChanged)
ON_CBN_SELCHANGE(IDC_SETTINGS_TRIGGER, &CConfigureRecorderDlg::OnTriggerChanged)
ON_CBN_SELCHANGE(IDC_SETTINGS_MODE, &CConfigureRecorderDlg::OnModeChanged)
ON_EN_KILLFOCUS(IDC_SETTINGS_TOTAL_TIME, &CConfigureRecorderDlg::OnTotalTime)
ON_EN_KILLFOCUS(IDC_SETTINGS_SAMPLING_TIME, &CConfigureRecorderDlg::OnSamplingTime)
ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_SETTINGS_MAX_VALUE, IDC_SETTINGS_MIN_VALUE, &CConfigureRecorderDlg::OnTriggerValue)
ON_CONTROL_RANGE(BN_CLICKED, IDC_SETTINGS_PERCENT_50, IDC_SETTINGS_PERCENT_100, &CConfigureRecorderDlg::OnPercent)
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_SETTINGS_CONTINUOUS, &CConfigureRecorderDlg::OnAcquisitionMode)
ON_BN_CLICKED(IDC_SETTINGS_SINGLE_TRIGGER, &CConfigureRecorderDlg::OnAcquisitionMode)
ON_BN_CLICKED(IDC_SETTINGS_HELP, &CConfigureRecorderDlg::OnHelpButton)
END_MESSAGE_MAP()

CConfigureRecorderDlg::CConfigureRecorderDlg(CWnd* parent, CDataRecorderControlImpl* control, CChartCtrl* liveChart)
    : CExtStandaloneResizableDialogHelpProvider(IDD_RECORDER_SETTINGS, parent),
      m_pControl(control),
      m_pLiveChart(liveChart) {
  // The template is this module's, whichever module's state the command runs in.
  SetResourceModule(korvel::resources::ThisModule());
  // One display record per line series of the live chart, from its scale.
  for (std::size_t i = 0; liveChart != nullptr && i < liveChart->GetSeriesCount(); ++i) {
    auto* series = dynamic_cast<CChartFixDivLineSerie*>(liveChart->GetSeriesAt(i));
    if (series == nullptr) continue;
    ChannelDisplay display;
    display.autoScale = series->ValueScale().automatic;
    display.unit = series->ValueScale().unit;
    display.decimals = series->ValueScale().decimals;
    // A series without a name belongs to a channel that is not recorded, as ApplyDisplaySettings
    // clears the name of such a series. Its record keeps the default limits rather than taking the
    // series' range.
    if (!series->GetName().empty()) {
      display.minimum = series->GetChannelMinimum();
      display.maximum = series->GetChannelMaximum();
    }
    m_displays.push_back(display);
  }
}

// The dialog owns both copies, so entry pointers taken from them end here.
CConfigureRecorderDlg::~CConfigureRecorderDlg() {
  // The description points into the dictionary: it goes first.
  m_pRecorder.reset();
  m_pDictionary.reset();
}

// Copies the live dictionary and resolves the references inside the copy, so that the dialog's
// edits go to its own entries. It has to run before SetRecorder, which refuses to work without a
// dictionary.
bool CConfigureRecorderDlg::SetDictionary(const CParameterDictionary& live) {
  m_pDictionary = std::make_unique<CParameterDictionary>(live);
  m_pDictionary->ResolveReferences();
  return true;
}

// Copies the description, relinks the copy and binds it to the copied dictionary. Returns false
// without a dictionary or when resolving fails; the copy is then dropped, so the other methods see
// no recorder instead of one that is half bound.
bool CConfigureRecorderDlg::SetRecorder(const CDataRecorder& live) {
  if (!m_pDictionary) return false;
  m_pRecorder = std::make_unique<CDataRecorder>(live);
  m_pRecorder->Relink();
  if (!m_pRecorder->Resolve(m_pDictionary.get())) {
    m_pRecorder.reset();
    return false;
  }
  return true;
}

// Returns null for a row outside 0 to kChannelRows - 1 or when no recorder is set, so callers can
// pass a row on without testing it first.
CRecorderChannel* CConfigureRecorderDlg::Channel(int row) const {
  if (!m_pRecorder || row < 0 || row >= kChannelRows) return nullptr;
  return m_pRecorder->GetChannel(static_cast<std::size_t>(row));
}

// Gives the entry picked in the row's combo, or null when nothing is picked. The row must be valid
// here, since m_choices is indexed before any test.
CParameterEntry* CConfigureRecorderDlg::ChosenEntry(int row) const {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_CHANNEL_VARIABLE + row));
  const int item = combo != nullptr ? combo->GetCurSel() : -1;
  const auto& choices = m_choices[static_cast<std::size_t>(row)];
  if (item < 0) return nullptr;
  // The item data holds the index into m_choices that FillChannelRows stored, so the lookup does
  // not depend on the item's position in the list.
  const auto index = static_cast<std::size_t>(combo->GetItemData(item));
  return index < choices.size() ? choices[index] : nullptr;
}

void CConfigureRecorderDlg::Show(int id, bool show) {
  if (CWnd* item = GetDlgItem(id)) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CConfigureRecorderDlg::Enable(int id, bool enable) {
  if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable ? TRUE : FALSE);
}

CZubExtEdit* CConfigureRecorderDlg::NumberEdit(int id) {
  return const_cast<CZubExtEdit*>(std::as_const(*this).NumberEdit(id));
}

// m_edits runs parallel to kNumberEdits: the edit at index i is the control kNumberEdits[i]. Null
// comes back for an id not in the table and for an edit that has no window, as before OnInitDialog
// has subclassed it.
const CZubExtEdit* CConfigureRecorderDlg::NumberEdit(int id) const {
  for (std::size_t i = 0; i < std::size(kNumberEdits); ++i) {
    if (kNumberEdits[i] == id) return m_edits[i].GetSafeHwnd() != nullptr ? &m_edits[i] : nullptr;
  }
  return nullptr;
}

// Reads the edit as a double whatever its number kind. Floating edits must yield a finite value;
// the other kinds go through the integer reading and are converted. On a false result callers
// should not use the value.
bool CConfigureRecorderDlg::EditValue(int id, double& value) const {
  const CZubExtEdit* edit = NumberEdit(id);
  if (edit == nullptr) return false;
  int kind = CZubExtEdit::kText;
  edit->GetValueKind(kind);
  std::int64_t whole = 0;
  if (kind == CZubExtEdit::kFloat) return edit->GetFloatValue(value) && std::isfinite(value);
  if (!edit->GetIntegerValue(whole)) return false;
  value = static_cast<double>(whole);
  return true;
}

// Turns the edit into a floating one and sets its format before its value. A minimum above the
// maximum means no range: ShowTime passes 1 and 0 for that.
void CConfigureRecorderDlg::SetEditValue(int id, double value, int decimals, const std::u16string& unit, double minimum,
                                         double maximum) {
  CZubExtEdit* edit = NumberEdit(id);
  if (edit == nullptr) return;
  edit->SetValueKind(CZubExtEdit::kFloat);
  // Keeps the number of places between 0 and 9, so an entry reporting 12 is shown with 9 and one
  // reporting -1 with 0.
  edit->SetDecimalPlaces(std::clamp(decimals, 0, 9));
  edit->SetUnitText(unit);
  // The old range goes first, otherwise a call without limits would leave the previous ones in
  // force.
  edit->ClearRange();
  if (minimum <= maximum) edit->SetFloatRange(minimum, maximum);
  edit->SetFloatValue(value);
}

// The order matters: the edits must be subclassed before NumberEdit can return them, and the rows,
// times and triggers are filled through them. The trigger controls are released last, once the
// radio button and the channel count are known.
BOOL CConfigureRecorderDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  // While this is set, filling the trigger combos does not overwrite m_settings.trigger, which
  // SelectInitialTrigger still has to read.
  m_bInitialising = true;
  SetHelpSink(m_pControl);
  AttachHelpButtonId(kHelpId);
  for (std::size_t i = 0; i < std::size(kNumberEdits); ++i) {
    // A control missing from the template is passed over; its m_edits slot stays without a window
    // and NumberEdit then returns null for it.
    if (GetDlgItem(kNumberEdits[i]) == nullptr) continue;
    m_edits[i].SubclassDlgItem(static_cast<UINT>(kNumberEdits[i]), this);
    m_edits[i].SetValueKind(CZubExtEdit::kFloat);
  }
  // Index 0 is the Max. Value edit and index 1 the Min. Value edit. OnTriggerValue and
  // SelectModeItem rely on the same order.
  m_values[0].SetControl(NumberEdit(IDC_SETTINGS_MAX_VALUE));
  m_values[1].SetControl(NumberEdit(IDC_SETTINGS_MIN_VALUE));
  m_samplingItem.SetControl(NumberEdit(IDC_SETTINGS_SAMPLING_TIME));
  m_samplesItem.SetControl(NumberEdit(IDC_SETTINGS_SAMPLES));
  // The number of samples is shown, not typed, and so is the time delay below. Neither is switched
  // on again by EnableSampling or EnableTriggerControls.
  if (CZubExtEdit* samples = NumberEdit(IDC_SETTINGS_SAMPLES)) samples->SetReadOnly(TRUE);
  Enable(IDC_SETTINGS_SAMPLES, false);
  Enable(IDC_SETTINGS_TIME_DELAY, false);
  if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SETTINGS_SLIDER))) slider->SetRange(0, 100);
  FillChannelRows();
  ShowSamplingEntries();
  ShowTotalTime();
  // Selects the first group as a fallback; SelectInitialTrigger then replaces it if the stored
  // names are still found.
  FillTriggerGroups(false);
  SelectInitialTrigger();
  EnableTriggerControls(false);
  ShowTimeDelay();
  UpdateSliderFromModel();
  CheckRadioButton(IDC_SETTINGS_CONTINUOUS, IDC_SETTINGS_SINGLE_TRIGGER,
                   m_settings.mode == kSingleTrigger ? IDC_SETTINGS_SINGLE_TRIGGER : IDC_SETTINGS_CONTINUOUS);
  // SingleTriggerChosen reads the radio buttons, so this has to follow CheckRadioButton.
  EnableTriggerControls(SingleTriggerChosen() && ActiveChannels() > 0);
  m_bInitialising = false;
  return TRUE;
}

// ---- channel rows --------------------------------------------------------------------------------------

void CConfigureRecorderDlg::ShowRow(int row, bool show) {
  for (int id :
       {IDC_SETTINGS_CHANNEL_GROUP + row, IDC_SETTINGS_CHANNEL_ACTIVE + row, IDC_SETTINGS_CHANNEL_VARIABLE_LABEL + row,
        IDC_SETTINGS_CHANNEL_VARIABLE + row, IDC_SETTINGS_CHANNEL_AUTO_SCALE + row, kMinEdits[row], kMaxEdits[row],
        kMinLabels[row], kMaxLabels[row]}) {
    Show(id, show);
  }
}

// The check box carries two lines, the channel's label and below it its state. Without a channel
// the first line is empty.
void CConfigureRecorderDlg::SetChannelText(int row, bool active) {
  const CRecorderChannel* channel = Channel(row);
  const std::u16string name = channel != nullptr ? channel->GetLabels().GetLabel() : std::u16string();
  SetDlgItemText(IDC_SETTINGS_CHANNEL_ACTIVE + row,
                 (name + u"\n" + Text(active ? IDS_CHANNEL_ACTIVE : IDS_CHANNEL_UNACTIVE)).c_str());
}

// The limits can be typed only when the row is on and Auto Scale is unchecked. Whether the row is
// on is read from the Auto Scale box itself, so EnableRow has to enable or disable that box before
// calling this.
void CConfigureRecorderDlg::EnableScale(int row) {
  auto* autoScale = static_cast<CButton*>(GetDlgItem(IDC_SETTINGS_CHANNEL_AUTO_SCALE + row));
  const bool rowOn = autoScale != nullptr && autoScale->IsWindowEnabled() != FALSE;
  const bool manual = rowOn && autoScale->GetCheck() == 0;
  for (int id : {kMinEdits[row], kMaxEdits[row], kMinLabels[row], kMaxLabels[row]}) Enable(id, manual);
}

void CConfigureRecorderDlg::EnableRow(int row, bool active) {
  Enable(IDC_SETTINGS_CHANNEL_VARIABLE + row, active);
  Enable(IDC_SETTINGS_CHANNEL_VARIABLE_LABEL + row, active);
  Enable(IDC_SETTINGS_CHANNEL_AUTO_SCALE + row, active);
  EnableScale(row);
}

// Replaces the row's limits, unit and decimals by those of the entry, in the edits and in the
// display record. The autoScale flag stays as the user set it.
void CConfigureRecorderDlg::SetChannelScale(int row, CParameterEntry& entry) {
  double minimum = 0;
  double maximum = 0;
  entry.GetRange(minimum, maximum);
  double multiplier = 1;
  double offset = 0;
  std::u16string unit;
  entry.GetCurrentUnitScaling(multiplier, offset, unit);
  int decimals = 0;
  entry.GetUnitDecimalPlaces(decimals);
  SetEditValue(kMinEdits[row], minimum, decimals, unit);
  SetEditValue(kMaxEdits[row], maximum, decimals, unit);
  // A row without a line series in the live chart has no display record; only its edits are
  // filled.
  if (static_cast<std::size_t>(row) >= m_displays.size()) return;
  ChannelDisplay& display = m_displays[static_cast<std::size_t>(row)];
  display.unit = unit;
  display.minimum = minimum;
  display.maximum = maximum;
  display.decimals = decimals;
  // The limits are read back from the edits, so the record agrees with what they hold. Where an
  // edit gives no number, the entry's own limit stays.
  double value = 0;
  if (EditValue(kMinEdits[row], value)) display.minimum = value;
  if (EditValue(kMaxEdits[row], value)) display.maximum = value;
}

// Hides all rows, then shows and fills one for each channel up to the first missing one. Each row
// gets its choices, check box, caption and scale, and only then its enabled state.
void CConfigureRecorderDlg::FillChannelRows() {
  for (int row = 0; row < kChannelRows; ++row) ShowRow(row, false);
  for (int row = 0; row < kChannelRows; ++row) {
    CRecorderChannel* channel = Channel(row);
    if (channel == nullptr) break;
    ShowRow(row, true);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_CHANNEL_VARIABLE + row));
    auto& choices = m_choices[static_cast<std::size_t>(row)];
    choices.clear();
    channel->CollectSelectableEntries(std::u16string(), choices);
    CParameterEntry* selected = nullptr;
    // A channel counts as active here only if it also hands out a selected entry.
    const bool active = channel->GetSelectedEntry(selected) && selected != nullptr;
    int chosen = 0;
    if (combo != nullptr) {
      combo->ResetContent();
      for (std::size_t i = 0; i < choices.size(); ++i) {
        const int item = combo->AddString(choices[i]->GetLabels().GetLabel().c_str());
        // Links the combo item to its entry for ChosenEntry.
        combo->SetItemData(item, i);
        if (active && choices[i] == selected) chosen = item;
      }
      // An inactive channel preselects an item as well, so that checking its box has an entry to
      // activate. With no choices the combo stays without a selection, and ChosenEntry returns
      // null.
      combo->SetCurSel(choices.empty() ? -1 : chosen);
    }
    if (auto* check = static_cast<CButton*>(GetDlgItem(IDC_SETTINGS_CHANNEL_ACTIVE + row))) check->SetCheck(active);
    SetChannelText(row, active);
    if (static_cast<std::size_t>(row) < m_displays.size()) {
      ChannelDisplay& display = m_displays[static_cast<std::size_t>(row)];
      if (auto* autoScale = static_cast<CButton*>(GetDlgItem(IDC_SETTINGS_CHANNEL_AUTO_SCALE + row)))
        autoScale->SetCheck(display.autoScale ? 1 : 0);
      // Equal limits, such as 0 and 0, stand for a scale not set yet, and the chosen entry's range
      // is taken. Otherwise the limits read from the chart are shown.
      if (display.minimum == display.maximum) {
        if (CParameterEntry* entry = ChosenEntry(row)) SetChannelScale(row, *entry);
      } else {
        SetEditValue(kMinEdits[row], display.minimum, display.decimals, display.unit);
        SetEditValue(kMaxEdits[row], display.maximum, display.decimals, display.unit);
      }
    }
    // Last, because EnableScale looks at the Auto Scale check set above.
    EnableRow(row, active);
  }
  EnableSampling();
}

int CConfigureRecorderDlg::ActiveChannels() const { return m_pRecorder ? m_pRecorder->CountSelectedChannels() : 0; }

// Without an active channel there is nothing to sample, so the times and the acquisition mode are
// locked.
void CConfigureRecorderDlg::EnableSampling() {
  const bool any = ActiveChannels() > 0;
  for (int id : {IDC_SETTINGS_TOTAL_TIME, IDC_SETTINGS_TOTAL_TIME_LABEL, IDC_SETTINGS_SAMPLING_TIME,
                 IDC_SETTINGS_SAMPLING_TIME_LABEL, IDC_SETTINGS_SAMPLES_LABEL, IDC_SETTINGS_CONTINUOUS,
                 IDC_SETTINGS_SINGLE_TRIGGER}) {
    Enable(id, any);
  }
}

// Keeps the active channels together at the front, rows 0 to count - 1. The check box has already
// changed when the click arrives, so a refused click has to be undone by hand.
bool CConfigureRecorderDlg::CheckChannelOrder(int row) {
  // Channels are switched on from the first one up and off from the last one down.
  const int count = ActiveChannels();
  // With two active channels, row 2 may be switched on and row 1 off. Row 3 is refused as too far
  // up, and row 0 because row 1 is still on.
  if (row == count || row + 1 == count) return true;
  const bool tooFar = row > count;
  if (auto* check = static_cast<CButton*>(GetDlgItem(IDC_SETTINGS_CHANNEL_ACTIVE + row)))
    check->SetCheck(tooFar ? 0 : 1);
  const std::string format =
      korvel::text::Utf16ToUtf8(Text(tooFar ? IDS_RECORDER_ACTIVATE_FIRST : IDS_RECORDER_DEACTIVATE_FIRST));
  // The resource string serves as the format and receives one int, the channel number counted from
  // 1. With two active channels that is 3 when row 3 was clicked, the next to switch on, and 2
  // when row 0 was clicked, the one to switch off first.
  char text[256];
  std::snprintf(text, sizeof text, format.c_str(), tooFar ? count + 1 : count);
  MessageBox(korvel::text::Utf8ToUtf16(text).c_str(),
             Text(tooFar ? IDS_RECORDER_CHANNEL_ACTIVATION : IDS_RECORDER_CHANNEL_DEACTIVATION).c_str(),
             MB_OK | MB_ICONWARNING);
  return false;
}

// Without force this toggles the channel; with force it activates it anew, which OnChannelVariable
// uses to swap the variable of a running channel. The sampling controls are refreshed in either
// case, since they depend on the channels.
void CConfigureRecorderDlg::ApplyChannel(int row, bool force) {
  CRecorderChannel* channel = Channel(row);
  if (channel == nullptr) return;
  CParameterEntry* chosen = ChosenEntry(row);
  if (channel->IsActive() && !force) {
    channel->Deactivate();
    SetChannelText(row, false);
    EnableRow(row, false);
  } else if (chosen != nullptr && channel->Activate(*chosen)) {
    // A new variable brings its own range. Switching a channel back on keeps limits that were
    // already set, and only equal ones are replaced by the entry's range.
    if (force ||
        (static_cast<std::size_t>(row) < m_displays.size() &&
         m_displays[static_cast<std::size_t>(row)].minimum == m_displays[static_cast<std::size_t>(row)].maximum)) {
      SetChannelScale(row, *chosen);
    }
    SetChannelText(row, true);
    EnableRow(row, true);
  }
  ShowSamplingEntries();
  ShowTotalTime();
  EnableSampling();
}

// The order test comes first, so a refused click leaves the description untouched. Afterwards the
// triggers are listed again with the selection kept, and the slider and delay are read back from
// the buffer.
void CConfigureRecorderDlg::OnChannelActive(UINT id) {
  const int row = RowOf(id, IDC_SETTINGS_CHANNEL_ACTIVE);
  if (!CheckChannelOrder(row)) return;
  ApplyChannel(row, false);
  FillTriggerGroups(true);
  EnableTriggerControls(ActiveChannels() > 0 && SingleTriggerChosen());
  UpdateSliderFromModel();
  ShowTimeDelay();
}

void CConfigureRecorderDlg::OnChannelVariable(UINT id) {
  const int row = RowOf(id, IDC_SETTINGS_CHANNEL_VARIABLE);
  // The variable of an inactive channel is only a choice in the combo; it reaches the description
  // when the channel is switched on.
  if (Channel(row) == nullptr || !Channel(row)->IsActive()) return;
  ApplyChannel(row, true);
  FillTriggerGroups(true);
}

void CConfigureRecorderDlg::OnAutoScale(UINT id) {
  const int row = RowOf(id, IDC_SETTINGS_CHANNEL_AUTO_SCALE);
  auto* box = static_cast<CButton*>(GetDlgItem(id));
  if (box != nullptr && static_cast<std::size_t>(row) < m_displays.size())
    m_displays[static_cast<std::size_t>(row)].autoScale = box->GetCheck() != 0;
  EnableScale(row);
}

// Finds the row by comparing the id with both tables, because the handled range 272 to 281 also
// covers 275 and 276, which belong to neither. For example, 277 is the Max edit of row 1. Text
// that is not a number yet leaves the last valid limit in place.
void CConfigureRecorderDlg::OnScaleEdit(UINT id) {
  for (int row = 0; row < kChannelRows && static_cast<std::size_t>(row) < m_displays.size(); ++row) {
    double value = 0;
    if (static_cast<int>(id) == kMinEdits[row] && EditValue(kMinEdits[row], value))
      m_displays[static_cast<std::size_t>(row)].minimum = value;
    if (static_cast<int>(id) == kMaxEdits[row] && EditValue(kMaxEdits[row], value))
      m_displays[static_cast<std::size_t>(row)].maximum = value;
  }
}

// ---- sampling ------------------------------------------------------------------------------------------

void CConfigureRecorderDlg::ShowSamplingEntries() {
  CRecorderBuffer* buffer = m_pRecorder ? m_pRecorder->GetBuffer() : nullptr;
  if (buffer == nullptr) return;
  // The edits take the entries' kind, unit and range.
  m_samplingItem.SetEntry(buffer->Get(CRecorderBuffer::kSamplingPeriod).GetEntry());
  m_samplesItem.SetEntry(buffer->Get(CRecorderBuffer::kMaxNbOfSamples).GetEntry());
  m_samplingItem.UpdateControl();
  m_samplesItem.UpdateControl();
}

// Shows a time that the getter reads from the buffer, with the decimals of the sampling period's
// entry. If the getter fails, the edit keeps its contents.
void CConfigureRecorderDlg::ShowTime(int id, bool (CRecorderBuffer::*get)(double&, std::u16string&) const) {
  CRecorderBuffer* buffer = m_pRecorder ? m_pRecorder->GetBuffer() : nullptr;
  double time = 0;
  std::u16string unit;
  if (buffer == nullptr || !(buffer->*get)(time, unit)) return;
  int decimals = 0;
  if (CParameterEntry* period = buffer->Get(CRecorderBuffer::kSamplingPeriod).GetEntry())
    period->GetUnitDecimalPlaces(decimals);
  // The total time may be typed: it carries the range the sampling period allows.
  double minimum = 1;
  double maximum = 0;
  // A failed call may have changed the limits, so they are set back to 1 and 0, which SetEditValue
  // takes as no range.
  if (id == IDC_SETTINGS_TOTAL_TIME && !buffer->GetTotalTimeRange(minimum, maximum)) {
    minimum = 1;
    maximum = 0;
  }
  SetEditValue(id, time, decimals, unit, minimum, maximum);
}

// Moves the slider to the share of samples before the trigger that the buffer holds. If the buffer
// cannot give it, the position stays.
void CConfigureRecorderDlg::UpdateSliderFromModel() {
  auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SETTINGS_SLIDER));
  CRecorderBuffer* buffer = m_pRecorder ? m_pRecorder->GetBuffer() : nullptr;
  if (slider == nullptr) return;
  slider->SetRange(0, 100);
  // Ticks at 25, 50 and 75.
  slider->SetTicFreq(25);
  std::int32_t percent = 0;
  if (buffer != nullptr && buffer->GetPrecedingRatio(percent)) slider->SetPos(percent);
}

void CConfigureRecorderDlg::OnTotalTime() {
  CRecorderBuffer* buffer = m_pRecorder ? m_pRecorder->GetBuffer() : nullptr;
  double total = 0;
  // A total the model cannot turn into a sampling period leaves the edits as they are.
  if (buffer == nullptr || !EditValue(IDC_SETTINGS_TOTAL_TIME, total) || !buffer->SetTotalTime(total)) return;
  // One new total changes the sampling period and what follows from it, so all dependent controls
  // are read back from the buffer, the total included.
  ShowSamplingEntries();
  ShowTimeDelay();
  UpdateSliderFromModel();
  ShowTotalTime();
}

void CConfigureRecorderDlg::OnSamplingTime() {
  // A period outside its range or not a number is kept in the edit, not stored.
  if (m_samplingItem.GetEntry() == nullptr || !m_samplingItem.StoreValue()) return;
  ShowSamplingEntries();
  ShowTimeDelay();
  UpdateSliderFromModel();
  ShowTotalTime();
}

// The buttons' ids are not in rising percentage: index 0 is 50 and index 1 is 25, so button 252
// moves the slider to 25. The table must keep the order of the ids.
void CConfigureRecorderDlg::OnPercent(UINT id) {
  static constexpr int kPercent[] = {50, 25, 75, 0, 100};  // buttons 251-255
  const int index = static_cast<int>(id) - IDC_SETTINGS_PERCENT_50;
  auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SETTINGS_SLIDER));
  CRecorderBuffer* buffer = m_pRecorder ? m_pRecorder->GetBuffer() : nullptr;
  if (slider == nullptr || index < 0 || index > 4) return;
  slider->SetPos(kPercent[index]);
  // The ratio goes through the slider to the buffer and is then read back, so the slider ends
  // where the buffer stands.
  if (buffer != nullptr) buffer->SetPrecedingRatio(slider->GetPos());
  ShowTimeDelay();
  UpdateSliderFromModel();
}

// Stores the ratio once, when the movement ends, not at every step of a drag. The framework passes
// a slider as a CScrollBar pointer, hence the cast, which is used only for comparing.
void CConfigureRecorderDlg::OnHScroll(UINT code, UINT, CScrollBar* bar) {
  auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SETTINGS_SLIDER));
  if (slider == nullptr || reinterpret_cast<CWnd*>(bar) != slider || code != SB_ENDSCROLL) return;
  CRecorderBuffer* buffer = m_pRecorder ? m_pRecorder->GetBuffer() : nullptr;
  if (buffer != nullptr) buffer->SetPrecedingRatio(slider->GetPos());
  ShowTimeDelay();
  UpdateSliderFromModel();
}

// ---- trigger -------------------------------------------------------------------------------------------

bool CConfigureRecorderDlg::SingleTriggerChosen() const {
  return GetCheckedRadioButton(IDC_SETTINGS_CONTINUOUS, IDC_SETTINGS_SINGLE_TRIGGER) == IDC_SETTINGS_SINGLE_TRIGGER;
}

void CConfigureRecorderDlg::EnableTriggerControls(bool enable) {
  for (int id : kTriggerControls) Enable(id, enable);
}

// The channel count is not tested here, because EnableSampling disables both radio buttons while
// no channel is active.
void CConfigureRecorderDlg::OnAcquisitionMode() { EnableTriggerControls(SingleTriggerChosen()); }

// Also unbinds the entries, so that OnTriggerValue cannot store a leftover text into an attribute
// of the previous mode.
void CConfigureRecorderDlg::HideTriggerValues() {
  for (int id :
       {IDC_SETTINGS_MAX_VALUE, IDC_SETTINGS_MAX_VALUE_LABEL, IDC_SETTINGS_MIN_VALUE, IDC_SETTINGS_MIN_VALUE_LABEL}) {
    Show(id, false);
  }
  for (auto& item : m_values) item.SetEntry(nullptr);
}

// Lists the groups again and runs the selection cascade. Positions in the combo are used as
// indexes into GetTriggerGroups, so the list must keep that order; the trigger and mode combos
// follow the same rule.
void CConfigureRecorderDlg::FillTriggerGroups(bool keepSelection) {
  auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_TYPE));
  if (types == nullptr || !m_pRecorder) return;
  // The selection is read before ResetContent, which would lose it.
  const int keptGroup = keepSelection ? types->GetCurSel() : -1;
  const int keptTrigger = m_pGroup != nullptr ? m_pGroup->GetSelectedTriggerIndex() : -1;
  const int keptMode = m_pGroup != nullptr ? m_pGroup->GetSelectedModeIndex() : -1;
  types->ResetContent();
  for (const auto& group : m_pRecorder->GetTriggerGroups()) types->AddString(group->GetLabels().GetLabel().c_str());
  if (types->GetCount() == 0) return;
  // Falls back to the first group when the kept index no longer exists, for example index 2 with
  // two groups left.
  types->SetCurSel(keptGroup >= 0 && keptGroup < types->GetCount() ? keptGroup : 0);
  if (keepSelection && m_pGroup != nullptr && keptTrigger >= 0) m_pGroup->Select(keptTrigger, keptMode);
  SelectGroup();
}

// Looks up the stored names in the description and selects what they denote. An unknown group or
// trigger leaves the fallback selection; an unknown or empty mode name gives the first mode, and a
// trigger without modes gives -1.
void CConfigureRecorderDlg::SelectInitialTrigger() {
  if (!m_pRecorder || m_settings.group.empty() || m_settings.trigger.empty()) return;
  const auto& groups = m_pRecorder->GetTriggerGroups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g]->GetLabels().GetLabel() != m_settings.group) continue;
    const int trigger = groups[g]->FindTrigger(m_settings.trigger);
    if (trigger < 0) return;
    const auto& modes = groups[g]->GetTriggers()[static_cast<std::size_t>(trigger)]->GetModes();
    int mode = -1;
    if (!modes.empty()) {
      mode = m_settings.triggerMode.empty()
                 ? 0
                 : CTriggerGroup::FindMode(*groups[g]->GetTriggers()[static_cast<std::size_t>(trigger)],
                                           m_settings.triggerMode);
      if (mode < 0) mode = 0;
    }
    // Selects in the model before the combos are filled, because SelectGroup takes the trigger to
    // show from the group's selected index.
    groups[g]->Select(trigger, mode);
    if (auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_TYPE))) types->SetCurSel(static_cast<int>(g));
    SelectGroup();
    return;
  }
}

// First step of the cascade: sets m_pGroup from the group combo, lists its triggers and goes on to
// SelectTriggerItem. The steps call each other directly, because setting a combo's selection from
// code sends no change notification.
void CConfigureRecorderDlg::SelectGroup() {
  HideTriggerValues();
  auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_TYPE));
  auto* triggers = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_TRIGGER));
  const int group = types != nullptr ? types->GetCurSel() : -1;
  // Cleared before the tests, so that an early return leaves no group chosen instead of the
  // previous one.
  m_pGroup = nullptr;
  if (!m_pRecorder || group < 0 || static_cast<std::size_t>(group) >= m_pRecorder->GetTriggerGroups().size() ||
      triggers == nullptr) {
    return;
  }
  m_pGroup = m_pRecorder->GetTriggerGroups()[static_cast<std::size_t>(group)].get();
  triggers->ResetContent();
  for (const auto& trigger : m_pGroup->GetTriggers()) {
    std::u16string name;
    trigger->GetDisplayName(name);
    triggers->AddString(name.c_str());
  }
  const int selected = m_pGroup->GetSelectedTriggerIndex();
  triggers->SetCurSel(selected >= 0 && selected < triggers->GetCount() ? selected : 0);
  SelectTriggerItem();
}

void CConfigureRecorderDlg::SelectTriggerItem() {
  HideTriggerValues();
  auto* triggers = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_TRIGGER));
  auto* modes = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_MODE));
  const int index = triggers != nullptr ? triggers->GetCurSel() : -1;
  if (m_pGroup == nullptr || index < 0 || static_cast<std::size_t>(index) >= m_pGroup->GetTriggers().size() ||
      modes == nullptr) {
    return;
  }
  const CTriggerBase& trigger = *m_pGroup->GetTriggers()[static_cast<std::size_t>(index)];
  if (!m_bInitialising) m_settings.trigger = triggers->GetLBText(index);
  modes->ResetContent();
  for (const auto& mode : trigger.GetModes()) modes->AddString(mode->GetLabels().GetLabel().c_str());
  if (!trigger.GetModes().empty()) {
    Show(IDC_SETTINGS_MODE, true);
    Show(IDC_SETTINGS_MODE_LABEL, true);
    // The group's mode index belongs to its selected trigger only. For any other trigger the list
    // starts at the first mode.
    const int current = m_pGroup->GetSelectedTriggerIndex() == index ? m_pGroup->GetSelectedModeIndex() : -1;
    modes->SetCurSel(current >= 0 && current < modes->GetCount() ? current : 0);
    SelectModeItem();
    return;
  }
  // A trigger without modes is chosen as it is.
  if (!m_bInitialising) m_pGroup->Select(index, -1);
  m_settings.triggerMode.clear();
  Show(IDC_SETTINGS_MODE, false);
  Show(IDC_SETTINGS_MODE_LABEL, false);
}

// Last step of the cascade: selects trigger and mode in the group, then binds the mode's
// attributes to the value edits. They start hidden and are shown one by one, so an early return
// leaves none of them visible.
void CConfigureRecorderDlg::SelectModeItem() {
  HideTriggerValues();
  auto* triggers = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_TRIGGER));
  auto* modes = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_MODE));
  const int trigger = triggers != nullptr ? triggers->GetCurSel() : -1;
  const int mode = modes != nullptr ? modes->GetCurSel() : -1;
  if (m_pGroup == nullptr || trigger < 0 || mode < 0) return;
  if (!m_bInitialising) {
    m_settings.triggerMode = modes->GetLBText(mode);
    // If the group refuses the pair, the value edits stay hidden and unbound.
    if (!m_pGroup->Select(trigger, mode)) return;
  } else if (m_pGroup->GetSelectedTriggerIndex() != trigger || m_pGroup->GetSelectedModeIndex() != mode) {
    m_pGroup->Select(trigger, mode);
  }
  CTriggerMode* chosen = m_pGroup->GetSelectedMode();
  CTriggerConfiguration* configuration = chosen != nullptr ? chosen->GetConfiguration() : nullptr;
  if (configuration == nullptr) return;
  // The mode's first two attributes go to the Max. and Min. Value edits, the label taking the name.
  const int edits[] = {IDC_SETTINGS_MAX_VALUE, IDC_SETTINGS_MIN_VALUE};
  const int labels[] = {IDC_SETTINGS_MAX_VALUE_LABEL, IDC_SETTINGS_MIN_VALUE_LABEL};
  const auto& attributes = configuration->GetAttributes();
  // A mode with one attribute uses the Max. Value edit alone, and the other stays hidden.
  // Attributes beyond the second have no edit.
  for (std::size_t i = 0; i < 2 && i < attributes.size(); ++i) {
    CParameterEntry* holder = attributes[i]->GetValueHolder();
    if (holder == nullptr) continue;
    std::u16string name = attributes[i]->GetLabels().GetLabel();
    // Keeps the text before the first colon or line break: "Level: high" becomes "Level".
    if (const auto cut = name.find_first_of(u":\n"); cut != std::u16string::npos) name.resize(cut);
    // The edit takes the attribute's kind (integer, floating or text), unit and range.
    m_values[i].SetLabelAndText(GetDlgItem(labels[i]), name);
    m_values[i].SetEntry(holder);
    m_values[i].UpdateControl();
    m_values[i].Show();
    Show(edits[i], true);
  }
}

void CConfigureRecorderDlg::OnTriggerValue(UINT id) {
  // A value the edit cannot take (not a number, outside the range) leaves the attribute as it was.
  CGuiParameterEdit& item = m_values[id == IDC_SETTINGS_MAX_VALUE ? 0 : 1];
  if (item.GetEntry() != nullptr) item.StoreValue();
}

// ---- OK ------------------------------------------------------------------------------------------------

BOOL CConfigureRecorderDlg::PreTranslateMessage(MSG* message) {
  // Caught before the dialog's own key handling, which would turn Return into the default button.
  if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
    // Return in a value edit takes the value at once instead of closing the dialog.
    CWnd* focus = GetFocus();
    for (int id : kNumberEdits) {
      if (focus == nullptr || focus != GetDlgItem(id)) continue;
      if (id == IDC_SETTINGS_TOTAL_TIME) OnTotalTime();
      if (id == IDC_SETTINGS_SAMPLING_TIME) OnSamplingTime();
      if (id == IDC_SETTINGS_MAX_VALUE || id == IDC_SETTINGS_MIN_VALUE) OnTriggerValue(static_cast<UINT>(id));
      // The key is consumed for all number edits. The scale edits need no call, since OnScaleEdit
      // has followed each change.
      return TRUE;
    }
  }
  return CExtStandaloneResizableDialogHelpProvider::PreTranslateMessage(message);
}

// Gathers the last values and the chosen names while the controls still exist, updates the live
// chart and only then lets the base class close the dialog.
void CConfigureRecorderDlg::OnOK() {
  m_settings.mode = SingleTriggerChosen() ? kSingleTrigger : kContinuous;
  // The edits' last values, as leaving them would take them.
  OnTriggerValue(IDC_SETTINGS_MAX_VALUE);
  OnTriggerValue(IDC_SETTINGS_MIN_VALUE);
  auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_SETTINGS_TYPE));
  // Without a selected trigger the names already in m_settings stay as they are.
  if (m_pGroup != nullptr && types != nullptr && types->GetCurSel() >= 0 && m_pGroup->GetSelectedTriggerIndex() >= 0) {
    m_pGroup->Select(m_pGroup->GetSelectedTriggerIndex(), m_pGroup->GetSelectedModeIndex());
    m_settings.group = m_pGroup->GetLabels().GetLabel();
    m_settings.trigger.clear();
    if (const CTriggerBase* trigger = m_pGroup->GetSelectedTrigger()) trigger->GetDisplayName(m_settings.trigger);
    const CTriggerMode* mode = m_pGroup->GetSelectedMode();
    m_settings.triggerMode = mode != nullptr ? mode->GetLabels().GetLabel() : std::u16string();
  }
  ApplyDisplaySettings();
  CExtStandaloneResizableDialogHelpProvider::OnOK();
}

// Copies the display records to the chart's series, where series i belongs to channel i. It does
// nothing without a live chart or a recorder.
void CConfigureRecorderDlg::ApplyDisplaySettings() {
  if (m_pLiveChart == nullptr || !m_pRecorder) return;
  double total = 0;
  std::u16string unit;
  // The total stays 0 without a buffer, and the series then keep their time range.
  if (CRecorderBuffer* buffer = m_pRecorder->GetBuffer()) buffer->GetTotalTime(total, unit);
  for (std::size_t i = 0; i < m_displays.size() && i < m_pLiveChart->GetSeriesCount(); ++i) {
    auto* series = dynamic_cast<CChartFixDivLineSerie*>(m_pLiveChart->GetSeriesAt(i));
    CRecorderChannel* channel = Channel(static_cast<int>(i));
    if (series == nullptr || channel == nullptr) continue;
    CParameterEntry* entry = nullptr;
    if (!channel->GetSelectedEntry(entry) || entry == nullptr) {
      // The empty name marks the series as unused; the constructor tests for it when the dialog is
      // next opened.
      series->SetName(u"");
      continue;
    }
    if (total > 0) series->SetTimeRange(0, total);
    const ChannelDisplay& display = m_displays[i];
    series->SetName(entry->GetLabels().GetLabel());
    series->ValueScale().unit = display.unit;
    series->ValueScale().automatic = display.autoScale;
    series->ValueScale().decimals = display.decimals;
    // Typed limits count only with Auto Scale off and in rising order. A minimum of 10 with a
    // maximum of 5 leaves the series' range as it was.
    if (!display.autoScale && display.maximum > display.minimum)
      series->SetValueRange(display.minimum, display.maximum);
    double minimum = 0;
    double maximum = 0;
    if (entry->GetRange(minimum, maximum)) series->SetChannelRange(minimum, maximum);
  }
  m_pLiveChart->Redraw();
}

// The list comes from the dialog's copy of the description, so its pointers must be used while the
// dialog object exists. Without a recorder it is empty.
std::vector<CParameterEntry*> CConfigureRecorderDlg::CollectConfigurationEntries() const {
  std::vector<CParameterEntry*> list;
  if (m_pRecorder) m_pRecorder->CollectConfigurationEntries(list);
  return list;
}
