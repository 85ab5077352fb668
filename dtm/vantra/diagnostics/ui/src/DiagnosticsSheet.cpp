/*
 * Runs the diagnostics window: the sheet copies the device's parameters, prepares a manager and
 * hosts three pages that share its default and close buttons. The worker's notifications are
 * posted to the sheet's window, so the tree and the execution page change only on the window's own
 * thread. There the execution page turns the current test's state into a view and a button
 * caption. On a failure it keeps the shown causes until the user resumes, then writes the choices
 * back before the run starts again. Closing stops the worker first, then finishes the run and
 * hands the connection back.
 */
#include "dtm/vantra/diagnostics/ui/DiagnosticsSheet.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <tuple>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/DeviceConfiguration.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/ParameterConnections.h"
#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"

using korvel::dtm_vantra::diagnostics::Text;

namespace {

// This table and the three below are parallel: index i in each belongs to row i of the execution
// page, whose constructor joins them. A row added here needs its controls in kViewControls too, or
// the views will not hide them.
constexpr int kCauseLines[4] = {IDC_DIAGNOSTICS_LINE_0, IDC_DIAGNOSTICS_LINE_1, IDC_DIAGNOSTICS_LINE_2,
                                IDC_DIAGNOSTICS_LINE_3};
constexpr int kActionLines[4] = {IDC_DIAGNOSTICS_ACTION_0, IDC_DIAGNOSTICS_ACTION_1, IDC_DIAGNOSTICS_ACTION_2,
                                 IDC_DIAGNOSTICS_ACTION_3};
constexpr int kChoices[4] = {IDC_DIAGNOSTICS_CHOICE_0, IDC_DIAGNOSTICS_CHOICE_1, IDC_DIAGNOSTICS_CHOICE_2,
                             IDC_DIAGNOSTICS_CHOICE_3};
constexpr int kValues[4] = {IDC_DIAGNOSTICS_VALUE_0, IDC_DIAGNOSTICS_VALUE_1, IDC_DIAGNOSTICS_VALUE_2,
                            IDC_DIAGNOSTICS_VALUE_3};
// Every control of the test execution page that a view may show.
constexpr int kViewControls[] = {
    IDC_DIAGNOSTICS_HEADING,  IDC_DIAGNOSTICS_SEPARATOR, IDC_DIAGNOSTICS_LINE_0,    IDC_DIAGNOSTICS_LINE_1,
    IDC_DIAGNOSTICS_LINE_2,   IDC_DIAGNOSTICS_LINE_3,    IDC_DIAGNOSTICS_HEADING_2, IDC_DIAGNOSTICS_SEPARATOR_2,
    IDC_DIAGNOSTICS_PROMPT,   IDC_DIAGNOSTICS_ACTION_0,  IDC_DIAGNOSTICS_ACTION_1,  IDC_DIAGNOSTICS_ACTION_2,
    IDC_DIAGNOSTICS_ACTION_3, IDC_DIAGNOSTICS_CHOICE_0,  IDC_DIAGNOSTICS_CHOICE_1,  IDC_DIAGNOSTICS_CHOICE_2,
    IDC_DIAGNOSTICS_CHOICE_3, IDC_DIAGNOSTICS_VALUE_0,   IDC_DIAGNOSTICS_VALUE_1,   IDC_DIAGNOSTICS_VALUE_2,
    IDC_DIAGNOSTICS_VALUE_3,  IDC_DIAGNOSTICS_INFO_1,    IDC_DIAGNOSTICS_INFO_2,    IDC_DIAGNOSTICS_INFO_3,
    IDC_DIAGNOSTICS_INFO_4};

// The status colours: standby grey, running orange, failed red, passed green.
constexpr COLORREF kStandbyColour = RGB(160, 160, 160);
constexpr COLORREF kRunningColour = RGB(255, 150, 0);
constexpr COLORREF kFailedColour = RGB(247, 47, 47);
constexpr COLORREF kPassedColour = RGB(105, 217, 68);
constexpr UINT kRunningBlinkPeriod = 500;
constexpr BYTE kSwissFamily = 0x20;

// The notes of the test execution page with the icon drawn beside each.
constexpr std::pair<int, WORD> kNoteIcons[] = {{IDC_DIAGNOSTICS_INFO_1, IDI_DIAGNOSTICS_INFORMATION},
                                               {IDC_DIAGNOSTICS_INFO_2, IDI_DIAGNOSTICS_WARNING},
                                               {IDC_DIAGNOSTICS_INFO_3, IDI_DIAGNOSTICS_WARNING},
                                               {IDC_DIAGNOSTICS_INFO_4, IDI_DIAGNOSTICS_WARNING}};

// A control the template lacks is skipped. The pages pass fonts that are their own members, so the
// font lives as long as the page.
void SetControlFont(CWnd& page, int id, const CFont& font) {
  if (CWnd* control = page.GetDlgItem(id)) control->SetFont(&font);
}

// Neither pointer may be null; callers check the test first, and the test was taken from the unit.
std::u16string UnitAndTest(CDiagnosticsUnit* unit, CDiagnosticsTest* test) {
  return unit->GetName() + u" - " + test->GetName();
}

// The unit's decimal places choose between the two number forms: with two places 2.5 becomes
// "2.50", and with none 4 becomes "4". The text starts from the failure's proposed value, which
// fromEntry replaces by the entry's present one. ApplyChoices parses by the same distinction, so
// the two must change together.
std::u16string NumberText(const CDiagnosticsFailure& failure, CParameterEntry* entry, bool fromEntry) {
  int decimals = 0;
  CStdStr<WCHAR> text;
  if (entry->GetUnitDecimalPlaces(decimals) && decimals > 0) {
    double value = failure.GetValueAsDouble();
    if (fromEntry) entry->GetValueAsDouble(value);
    text.Format(u"%.*f", decimals, value);
  } else {
    std::int64_t value = failure.GetValue();
    if (fromEntry) entry->GetValue(value);
    text.Format(u"%lld", static_cast<long long>(value));
  }
  return std::u16string(text.c_str());
}

}  // namespace

// --- the pages' base -------------------------------------------------------------------------------------

CDiagnosticsPageBase::CDiagnosticsPageBase(UINT templateId, CDiagnosticsSheet* sheet)
    : CDialog(templateId), m_pSheet(sheet) {
  m_TitleFont.CreateFont(kTitleFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, kSwissFamily,
                         u"MS Shell Dlg 2");
  m_HeadingFont.CreateFont(kHeadingFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, kSwissFamily,
                           u"MS Shell Dlg 2");
}

void CDiagnosticsPageBase::DrawLabelIcon(CPaintDC& dc, WORD icon, int label) {
  CWnd* control = GetDlgItem(label);
  if (control == nullptr || !control->IsWindowVisible() || dc.GetPainter() == nullptr) return;
  CRect rect;
  control->GetWindowRect(&rect);
  // The label's rectangle comes in screen coordinates while the painter works in the page's own. A
  // label at x = 40 gets its icon from 15 to 31.
  ScreenToClient(&rect);
  const QImage image = korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, icon, 16, 16));
  if (!image.isNull()) dc.GetPainter()->drawImage(QRect(rect.left - 25, rect.top, 16, 16), image);
}

// Unlike the drawing, this does not ask whether the label is visible, because the icon of a label
// just hidden has to be erased. The rectangle must match the one in DrawLabelIcon: 25 minus 9
// gives the 16 pixels of width.
void CDiagnosticsPageBase::InvalidateLabelIcon(int label) {
  CWnd* control = GetDlgItem(label);
  if (control == nullptr) return;
  CRect rect;
  control->GetWindowRect(&rect);
  ScreenToClient(&rect);
  const CRect icon(rect.left - 25, rect.top, rect.left - 9, rect.top + 16);
  InvalidateRect(&icon);
}

// --- introduction -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDiagnosticsIntroPage, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDiagnosticsIntroPage::CDiagnosticsIntroPage(CDiagnosticsSheet* sheet)
    : CDiagnosticsPageBase(IDD_DIAGNOSTICS_INTRO, sheet) {}

BOOL CDiagnosticsIntroPage::OnInitDialog() {
  CDialog::OnInitDialog();
  SetControlFont(*this, IDC_DIAGNOSTICS_TITLE, m_TitleFont);
  return TRUE;
}

void CDiagnosticsIntroPage::OnPaint() {
  CPaintDC dc(this);
  DrawLabelIcon(dc, IDI_DIAGNOSTICS_WARNING, IDC_DIAGNOSTICS_INTRO_TEXT_3);
}

void CDiagnosticsIntroPage::OnActivate() { m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_NEXT), true, true); }

// Page numbers follow the order in which the sheet's OnInitDialog creates the pages.
void CDiagnosticsIntroPage::OnDefaultButton() { m_pSheet->SelectPage(1); }

// --- system configuration -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDiagnosticsSystemConfigurationPage, CDialog)
ON_BN_CLICKED(IDC_DIAGNOSTICS_GEARHEAD_NO, &CDiagnosticsSystemConfigurationPage::OnGearhead)
ON_BN_CLICKED(IDC_DIAGNOSTICS_GEARHEAD_YES, &CDiagnosticsSystemConfigurationPage::OnGearhead)
ON_BN_CLICKED(IDC_DIAGNOSTICS_REDUCTION, &CDiagnosticsSystemConfigurationPage::OnRatioKind)
ON_BN_CLICKED(IDC_DIAGNOSTICS_TRANSMISSION, &CDiagnosticsSystemConfigurationPage::OnRatioKind)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDiagnosticsSystemConfigurationPage::CDiagnosticsSystemConfigurationPage(CDiagnosticsSheet* sheet)
    : CDiagnosticsPageBase(IDD_DIAGNOSTICS_SYSTEM_CONFIGURATION, sheet) {}

BOOL CDiagnosticsSystemConfigurationPage::OnInitDialog() {
  CDialog::OnInitDialog();
  SetControlFont(*this, IDC_DIAGNOSTICS_TITLE, m_TitleFont);
  if (CDiagnosticsData* data = m_pSheet->GetDiagnosticsData()) {
    SetDlgItemText(IDC_DIAGNOSTICS_MOTOR_TYPE, data->GetValueText(0x4000, 0).c_str());
    SetDlgItemText(IDC_DIAGNOSTICS_ROTOR_SENSOR, data->GetValueText(0x4010, 1).c_str());
    SetDlgItemText(IDC_DIAGNOSTICS_SPEED_SENSOR, data->GetValueText(0x4010, 2).c_str());
    CParameterEntry* motorType = data->FindEntry(0x4000, 0);
    std::int64_t type = -1;
    // Only a motor type that was read and equals 0 keeps the rotor sensor's line; a missing or
    // unreadable entry is treated like the other types.
    if (motorType == nullptr || !motorType->GetValue(type) || type != 0) {
      // No rotor position sensor to tell of: the speed sensor takes its line.
      CRect line;
      for (const auto& [hidden, moved] :
           {std::pair{IDC_DIAGNOSTICS_ROTOR_SENSOR_LABEL, IDC_DIAGNOSTICS_SPEED_SENSOR_LABEL},
            std::pair{IDC_DIAGNOSTICS_ROTOR_SENSOR, IDC_DIAGNOSTICS_SPEED_SENSOR}}) {
        CWnd* from = GetDlgItem(hidden);
        CWnd* to = GetDlgItem(moved);
        if (from == nullptr || to == nullptr) continue;
        // The line's place is taken from the control being hidden, once for the label and once for
        // its value, so both move together.
        from->GetWindowRect(&line);
        ScreenToClient(&line);
        from->ShowWindow(SW_HIDE);
        to->MoveWindow(&line);
      }
    }
  }
  // The defaults are checked before the two handlers run, since the handlers read these buttons to
  // set the read-only fields, the visible controls and the picture.
  CheckDlgButton(IDC_DIAGNOSTICS_GEARHEAD_NO, BST_CHECKED);
  CheckDlgButton(IDC_DIAGNOSTICS_SENSE_EQUAL, BST_CHECKED);
  CheckDlgButton(IDC_DIAGNOSTICS_REDUCTION, BST_CHECKED);
  OnRatioKind();
  OnGearhead();
  return TRUE;
}

// Serves both radio buttons and reads only the "yes" one, so it can also be called without a click
// to bring the page into line.
void CDiagnosticsSystemConfigurationPage::OnGearhead() {
  const int show = IsDlgButtonChecked(IDC_DIAGNOSTICS_GEARHEAD_YES) == BST_CHECKED ? SW_SHOW : SW_HIDE;
  for (const int id : {IDC_DIAGNOSTICS_SENSE_QUESTION, IDC_DIAGNOSTICS_GEAR_SENSOR_NOTE,
                       IDC_DIAGNOSTICS_GEAR_POLE_PAIR_NOTE, IDC_DIAGNOSTICS_RATIO_COLON, IDC_DIAGNOSTICS_SENSE_EQUAL,
                       IDC_DIAGNOSTICS_SENSE_INVERSE, IDC_DIAGNOSTICS_REDUCTION, IDC_DIAGNOSTICS_TRANSMISSION,
                       IDC_DIAGNOSTICS_VALUE_0, IDC_DIAGNOSTICS_RATIO_SECOND}) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show);
  }
  // The drive's picture: with a speed sensor when an encoder or a DC tacho is configured.
  CDiagnosticsData* data = m_pSheet->GetDiagnosticsData();
  std::int64_t sensor = -1;
  // A setting that cannot be read counts as no sensor, and so does one other than 1 or 2.
  const bool withSensor = data != nullptr && data->GetSpeedSensorSetting(sensor) && (sensor == 1 || sensor == 2);
  if (show == SW_SHOW) {
    m_nPicture = withSensor ? IDB_DIAGNOSTICS_GEARHEAD_SENSOR : IDB_DIAGNOSTICS_GEARHEAD;
  } else {
    m_nPicture = withSensor ? IDB_DIAGNOSTICS_SENSOR : IDB_DIAGNOSTICS_MOTOR;
  }
  ShowBitmap(GetDlgItem(IDC_DIAGNOSTICS_PICTURE), m_nPicture);
  // The page paints these icons itself, so showing or hiding the labels does not repaint them.
  InvalidateLabelIcon(IDC_DIAGNOSTICS_GEAR_SENSOR_NOTE);
  InvalidateLabelIcon(IDC_DIAGNOSTICS_GEAR_POLE_PAIR_NOTE);
}

void CDiagnosticsSystemConfigurationPage::OnPaint() {
  CPaintDC dc(this);
  DrawLabelIcon(dc, IDI_DIAGNOSTICS_WARNING, IDC_DIAGNOSTICS_GEAR_SENSOR_NOTE);
  DrawLabelIcon(dc, IDI_DIAGNOSTICS_WARNING, IDC_DIAGNOSTICS_GEAR_POLE_PAIR_NOTE);
}

// Each change of kind sets the ratio back to 1.0 : 1 and drops what was typed, so the side that
// becomes read-only always holds 1. A reduction leaves the first number open to the user, a
// transmission the second.
void CDiagnosticsSystemConfigurationPage::OnRatioKind() {
  const bool reduction = IsDlgButtonChecked(IDC_DIAGNOSTICS_TRANSMISSION) != BST_CHECKED;
  SetDlgItemText(IDC_DIAGNOSTICS_VALUE_0, u"1.0");
  SetDlgItemText(IDC_DIAGNOSTICS_RATIO_SECOND, u"1");
  if (auto* first = dynamic_cast<CEdit*>(GetDlgItem(IDC_DIAGNOSTICS_VALUE_0)))
    first->SetReadOnly(reduction ? FALSE : TRUE);
  if (auto* second = dynamic_cast<CEdit*>(GetDlgItem(IDC_DIAGNOSTICS_RATIO_SECOND))) {
    second->SetReadOnly(reduction ? TRUE : FALSE);
  }
}

void CDiagnosticsSystemConfigurationPage::OnActivate() { m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_NEXT), true, true); }

void CDiagnosticsSystemConfigurationPage::OnDefaultButton() { m_pSheet->SelectPage(2); }

// The sheet calls this when the selection changes while this page is shown, also when the same
// page is selected again. The ratio is stored even with no gearhead chosen; its hidden fields then
// still hold what they last showed.
void CDiagnosticsSystemConfigurationPage::OnDeactivate() {
  CDiagnosticsData* data = m_pSheet->GetDiagnosticsData();
  if (data == nullptr) return;
  // Narrows each character for the C number functions. These read up to the first character that
  // does not fit and give 0 for a text without a leading number.
  const auto number = [this](int id) {
    const std::u16string text = GetDlgItemText(id);
    return std::string(text.begin(), text.end());
  };
  data->SetGearheadMounted(IsDlgButtonChecked(IDC_DIAGNOSTICS_GEARHEAD_YES) == BST_CHECKED);
  data->SetSameSenseOfRotation(IsDlgButtonChecked(IDC_DIAGNOSTICS_SENSE_EQUAL) == BST_CHECKED);
  data->SetGearRatioValue(std::strtod(number(IDC_DIAGNOSTICS_VALUE_0).c_str(), nullptr));
  data->SetGearRatioSecondValue(
      static_cast<std::int16_t>(std::strtol(number(IDC_DIAGNOSTICS_RATIO_SECOND).c_str(), nullptr, 10)));
}

// --- test execution ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDiagnosticsTestExecutionPage, CDialog)
ON_WM_CTLCOLOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

CDiagnosticsTestExecutionPage::CDiagnosticsTestExecutionPage(CDiagnosticsSheet* sheet)
    : CDiagnosticsPageBase(IDD_DIAGNOSTICS_TEST_EXECUTION, sheet) {
  // A null failure marks a row with nothing to apply, which is how every row starts.
  for (std::size_t i = 0; i < m_Rows.size(); ++i)
    m_Rows[i] = Row{nullptr, kCauseLines[i], kActionLines[i], kChoices[i], kValues[i]};
}

BOOL CDiagnosticsTestExecutionPage::OnInitDialog() {
  CDialog::OnInitDialog();
  SetControlFont(*this, IDC_DIAGNOSTICS_TITLE, m_TitleFont);
  if (m_Status.SubclassDlgItem(IDC_DIAGNOSTICS_STATUS, this)) {
    m_Status.SetFont(&m_TitleFont);
    m_Status.SetBlinkPeriod(kRunningBlinkPeriod);
  }
  SetControlFont(*this, IDC_DIAGNOSTICS_HEADING, m_HeadingFont);
  SetControlFont(*this, IDC_DIAGNOSTICS_HEADING_2, m_HeadingFont);
  // Comes after the label is subclassed, because SetStatus can steer the blinking only once
  // m_Status has its window.
  StandbyView();
  return TRUE;
}

// Touches just the controls listed in kViewControls, so the title and the status label stay
// visible in every view. The icons beside the notes are painted by the page and are invalidated
// separately.
void CDiagnosticsTestExecutionPage::ShowOnly(std::initializer_list<int> ids) {
  for (const int id : kViewControls) {
    if (CWnd* control = GetDlgItem(id))
      control->ShowWindow(std::find(ids.begin(), ids.end(), id) != ids.end() ? SW_SHOW : SW_HIDE);
  }
  for (const auto& [note, icon] : kNoteIcons) InvalidateLabelIcon(note);
}

// The colour is stored before anything repaints, since OnCtlColor reads it while the label is
// drawn. Blinking starts last, because the stop above it would end it again.
void CDiagnosticsTestExecutionPage::SetStatus(UINT text, COLORREF colour, bool blinking) {
  m_StatusColour = colour;
  SetDlgItemText(IDC_DIAGNOSTICS_STATUS, Text(text).c_str());
  if (m_Status.GetSafeHwnd() == nullptr) return;
  // Stopping leaves the label hidden: a steady status shows it again.
  m_Status.StopBlinking();
  m_Status.ShowWindow(SW_SHOW);
  m_Status.Invalidate();  // takes the new colour
  if (blinking) m_Status.StartBlinking();
}

HBRUSH CDiagnosticsTestExecutionPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT) {
  if (wnd != nullptr && wnd->GetDlgCtrlID() == IDC_DIAGNOSTICS_STATUS) dc->SetTextColor(m_StatusColour);
  return nullptr;
}

void CDiagnosticsTestExecutionPage::OnPaint() {
  CPaintDC dc(this);
  for (const auto& [note, icon] : kNoteIcons) DrawLabelIcon(dc, icon, note);
}

// Sets the title back as well, because a failure view may have put the unit and test there.
void CDiagnosticsTestExecutionPage::StandbyView() {
  ShowOnly({IDC_DIAGNOSTICS_HEADING, IDC_DIAGNOSTICS_SEPARATOR, IDC_DIAGNOSTICS_INFO_1, IDC_DIAGNOSTICS_INFO_2,
            IDC_DIAGNOSTICS_INFO_3, IDC_DIAGNOSTICS_INFO_4});
  SetStatus(IDS_DIAGNOSTICS_STANDBY, kStandbyColour);
  SetDlgItemText(IDC_DIAGNOSTICS_TITLE, Text(IDS_DIAGNOSTICS_PAGE_TEST_EXECUTION).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_HEADING, Text(IDS_DIAGNOSTICS_IMPORTANT_INFORMATION).c_str());
}

// Both pointers may be null: right after a start no test has been reported yet, and the line stays
// empty until the first event names one.
void CDiagnosticsTestExecutionPage::RunningView(CDiagnosticsUnit* unit, CDiagnosticsTest* test) {
  ShowOnly({IDC_DIAGNOSTICS_HEADING, IDC_DIAGNOSTICS_SEPARATOR, IDC_DIAGNOSTICS_LINE_0});
  SetStatus(IDS_DIAGNOSTICS_RUNNING, kRunningColour, true);
  SetDlgItemText(IDC_DIAGNOSTICS_TITLE, Text(IDS_DIAGNOSTICS_PAGE_TEST_EXECUTION).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_HEADING, Text(IDS_DIAGNOSTICS_TEST_IN_PROGRESS).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_LINE_0, unit != nullptr && test != nullptr ? UnitAndTest(unit, test).c_str() : u"");
}

void CDiagnosticsTestExecutionPage::PassedView() {
  ShowOnly({IDC_DIAGNOSTICS_LINE_0});
  SetStatus(IDS_DIAGNOSTICS_PASSED, kPassedColour);
  SetDlgItemText(IDC_DIAGNOSTICS_LINE_0, Text(IDS_DIAGNOSTICS_ALL_PASSED).c_str());
}

// Gathers the controls to show while filling the rows, as their number depends on the case, and
// changes the visibility in one pass at the end.
void CDiagnosticsTestExecutionPage::FailureView(CDiagnosticsUnit* unit, CDiagnosticsTest* test) {
  std::vector<int> shown = {IDC_DIAGNOSTICS_HEADING, IDC_DIAGNOSTICS_SEPARATOR, IDC_DIAGNOSTICS_HEADING_2,
                            IDC_DIAGNOSTICS_SEPARATOR_2};
  SetStatus(IDS_DIAGNOSTICS_FAILED, kFailedColour);
  SetDlgItemText(IDC_DIAGNOSTICS_TITLE, UnitAndTest(unit, test).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_HEADING, Text(IDS_DIAGNOSTICS_FAULT_REASONS).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_HEADING_2, Text(IDS_DIAGNOSTICS_FAULT_REACTIONS).c_str());
  // Null when the test failed without naming a case; the headings then stand without rows.
  const CFailureCase* detected = test->GetDetectedCase();
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    Row& row = m_Rows[i];
    // The rows point into the test's own failures and do not own them. A case of two failures
    // fills rows 0 and 1 and sets rows 2 and 3 to null; failures beyond the fourth row are not
    // shown.
    row.failure = detected != nullptr && i < detected->size() ? (*detected)[i].get() : nullptr;
    if (row.failure == nullptr) continue;
    CDiagnosticsFailure& failure = *row.failure;
    SetDlgItemText(row.cause, failure.GetCauseText().c_str());
    shown.push_back(row.cause);
    // The prompt is shown once for the whole case, with the text of its first failure.
    if (i == 0) {
      SetDlgItemText(IDC_DIAGNOSTICS_PROMPT, failure.GetPromptText().c_str());
      shown.push_back(IDC_DIAGNOSTICS_PROMPT);
    }
    // An action the user can choose goes into the row's choice button, any other into its plain
    // label, so only one of the two is shown.
    const int label = failure.IsSelectable() ? row.choice : row.action;
    SetDlgItemText(label, failure.GetActionText().c_str());
    shown.push_back(label);
    if (failure.IsSelectable()) CheckDlgButton(row.choice, failure.IsSelected() ? BST_CHECKED : BST_UNCHECKED);
    if (failure.HasValue() && failure.GetEntry() != nullptr) {
      std::u16string text, unitText;
      failure.GetEntry()->GetValueText(text, unitText, 0);
      // An editable field starts with the entry's present value for the user to change. A field
      // that is not editable shows the proposed value and is disabled, yet ApplyChoices writes it
      // to the entry on resuming all the same.
      SetDlgItemText(row.value, (NumberText(failure, failure.GetEntry(), failure.IsEditable())).c_str());
      if (CWnd* field = GetDlgItem(row.value)) field->EnableWindow(failure.IsEditable() ? TRUE : FALSE);
      shown.push_back(row.value);
    }
  }
  for (const int id : kViewControls) {
    if (CWnd* control = GetDlgItem(id)) {
      control->ShowWindow(std::find(shown.begin(), shown.end(), id) != shown.end() ? SW_SHOW : SW_HIDE);
    }
  }
}

void CDiagnosticsTestExecutionPage::ChosenActionView(CDiagnosticsUnit* unit, CDiagnosticsTest* test) {
  ShowOnly({IDC_DIAGNOSTICS_HEADING, IDC_DIAGNOSTICS_SEPARATOR, IDC_DIAGNOSTICS_LINE_0, IDC_DIAGNOSTICS_LINE_1,
            IDC_DIAGNOSTICS_LINE_2});
  SetStatus(IDS_DIAGNOSTICS_FAILED, kFailedColour);
  SetDlgItemText(IDC_DIAGNOSTICS_TITLE, Text(IDS_DIAGNOSTICS_PAGE_TEST_EXECUTION).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_HEADING, UnitAndTest(unit, test).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_LINE_0, Text(IDS_DIAGNOSTICS_CHOSEN_ACTION).c_str());
  // Stays empty when nothing is selected, and the line below then holds just the tab.
  std::u16string action;
  if (const CFailureCase* detected = test->GetDetectedCase()) {
    for (const auto& failure : *detected) {
      if (failure->IsSelected()) action = failure->GetActionText();  // the last selected one
    }
  }
  SetDlgItemText(IDC_DIAGNOSTICS_LINE_1, (u"\t" + action).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_LINE_2, Text(IDS_DIAGNOSTICS_CLOSE_AND_SET_UP).c_str());
}

void CDiagnosticsTestExecutionPage::UnrecoverableView() {
  ShowOnly({IDC_DIAGNOSTICS_HEADING, IDC_DIAGNOSTICS_SEPARATOR, IDC_DIAGNOSTICS_LINE_0, IDC_DIAGNOSTICS_LINE_1});
  SetStatus(IDS_DIAGNOSTICS_FAILED, kFailedColour);
  SetDlgItemText(IDC_DIAGNOSTICS_TITLE, Text(IDS_DIAGNOSTICS_PAGE_TEST_EXECUTION).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_HEADING, Text(IDS_DIAGNOSTICS_UNRECOVERABLE).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_LINE_0, Text(IDS_DIAGNOSTICS_UNRECOVERABLE_TEXT).c_str());
  SetDlgItemText(IDC_DIAGNOSTICS_LINE_1, Text(IDS_DIAGNOSTICS_CLOSE_AND_SOLVE).c_str());
}

// The pages share the sheet's two buttons, so coming back here has to restore the caption and
// enabling that belong to the present state. The cases must agree with what OnRunEvent and
// OnDefaultButton set.
void CDiagnosticsTestExecutionPage::OnActivate() {
  CDiagnosticsManager* manager = m_pSheet->GetManager();
  // A current unit means that a run was already begun, so standby offers to resume it rather than
  // to start.
  const bool resumable = manager != nullptr && manager->GetCurrentUnit() != nullptr;
  switch (m_nState) {
    case kStandby:
      m_pSheet->SetButtons(Text(resumable ? IDS_DIAGNOSTICS_RESUME_TESTS : IDS_DIAGNOSTICS_START_TESTS), true, true);
      break;
    case kWaitingForUser: m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_RESUME_TESTS), true, true); break;
    case kPassed: m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_ABORT_TESTS), false, true); break;
    // While the run is going, aborting is offered and closing is not.
    case kRunning: m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_ABORT_TESTS), true, false); break;
    default: m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_RESUME_TESTS), false, true); break;
  }
}

// Carries the controls of the last failure view into the failures and the parameter entries. It
// has to run before the worker is started again, so that the resumed tests work with the new
// values.
void CDiagnosticsTestExecutionPage::ApplyChoices() {
  for (Row& row : m_Rows) {
    if (row.failure == nullptr) continue;
    CDiagnosticsFailure& failure = *row.failure;
    if (failure.IsSelectable()) failure.SetSelected(IsDlgButtonChecked(row.choice) == BST_CHECKED);
    // The value is written whether or not the row's action is selected, as the two are independent
    // of each other.
    if (failure.HasValue() && failure.GetEntry() != nullptr) {
      CParameterEntry* entry = failure.GetEntry();
      const std::u16string text = GetDlgItemText(row.value);
      const std::string narrow(text.begin(), text.end());
      int decimals = 0;
      // The same distinction as in NumberText: "2.50" is read as a double for a unit with
      // decimals, "4" as an integer otherwise.
      if (entry->GetUnitDecimalPlaces(decimals) && decimals > 0) {
        entry->SetValueDouble(std::strtod(narrow.c_str(), nullptr));
      } else {
        entry->SetValue(std::strtoll(narrow.c_str(), nullptr, 10));
      }
    }
    // Cleared so that a later call cannot apply the same row a second time.
    row.failure = nullptr;
  }
}

void CDiagnosticsTestExecutionPage::OnDefaultButton() {
  switch (m_nState) {
    // Resuming after a failure is a start with the choices applied first.
    case kWaitingForUser: ApplyChoices(); [[fallthrough]];
    case kStandby:
      // The worker reports through posted messages, which are handled only after this function has
      // returned. The state and view set below therefore cannot overwrite the first event of the
      // new run.
      m_pSheet->StartRun();
      m_nState = kRunning;
      RunningView(nullptr, nullptr);
      m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_ABORT_TESTS), true, false);
      break;
    case kRunning:
      // Both buttons are disabled before the stop, because stopping waits for the worker; the
      // second call releases them once it has ended.
      m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_RESUME_TESTS), false, false);
      m_pSheet->StopRun();
      m_nState = kStandby;
      StandbyView();
      m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_RESUME_TESTS), true, true);
      break;
    default: break;
  }
}

void CDiagnosticsTestExecutionPage::OnRunEvent(CDiagnosticsUnit* unit, int code) {
  // An ended or unrecoverable run is final, so notifications still in the queue must not replace
  // its view.
  if (m_nState == kFinished) return;
  const bool selected = m_pSheet->IsSelected(this);
  switch (code) {
    // Not a run event: the sheet passes 0 while it opens, to bring up the first view.
    case 0: StandbyView(); break;
    case kNotifyTestStarted:
    case kNotifyTestEnded: {
      // The message carries only a code, so the test is looked up when the message is handled.
      // What is shown follows from the test's state then, which is why started and ended share one
      // branch. A test that has passed changes nothing here; the view waits for the next event.
      CDiagnosticsTest* test = unit != nullptr ? unit->GetCurrentTest() : nullptr;
      if (test == nullptr) break;
      if (test->GetState() == CDiagnosticsTest::kFailed) {
        m_nState = kWaitingForUser;
        // Another page may be in front and own the buttons. The state is kept regardless, and
        // OnActivate sets the buttons when the user returns.
        if (selected) m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_RESUME_TESTS), true, true);
        FailureView(unit, test);
      } else if (test->GetState() == CDiagnosticsTest::kRunning && !m_pSheet->GetManager()->IsWorking() &&
                 m_pSheet->GetManager()->GetState() != CDiagnosticsManager::kRunning) {
        // The run ended in a test that found no verdict (a measurement that failed): it can be resumed.
        m_nState = kStandby;
        StandbyView();
        if (selected) m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_RESUME_TESTS), true, true);
      } else if (test->GetState() == CDiagnosticsTest::kRunning) {
        m_nState = kRunning;
        if (selected) m_pSheet->SetButtons(Text(IDS_DIAGNOSTICS_ABORT_TESTS), true, false);
        RunningView(unit, test);
      }
      break;
    }
    case kNotifyRunPassed:
      m_pSheet->SetButtons(std::u16string(), false, true);
      PassedView();
      m_nState = kPassed;
      break;
    case kNotifyRunEndedByAction: {
      CDiagnosticsTest* test = unit != nullptr ? unit->GetCurrentTest() : nullptr;
      if (test == nullptr) break;
      m_pSheet->SetButtons(std::u16string(), false, true);
      ChosenActionView(unit, test);
      m_nState = kFinished;
      break;
    }
    case kNotifyUnrecoverable:
      m_pSheet->SetButtons(std::u16string(), false, true);
      UnrecoverableView();
      m_nState = kFinished;
      // Stops last, when the state is already kFinished and anything the worker still posted will
      // be ignored.
      m_pSheet->StopRun();
      break;
    default: break;
  }
}

// --- the sheet --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDiagnosticsSheet, CDialog)
ON_MESSAGE(kDiagnosticsNotifyMessage, &CDiagnosticsSheet::OnDiagnosticsNotify)
ON_LBN_SELCHANGE(IDC_DIAGNOSTICS_PAGE_LIST, &CDiagnosticsSheet::OnPageSelected)
ON_BN_CLICKED(IDC_DIAGNOSTICS_DEFAULT, &CDiagnosticsSheet::OnDefaultButton)
ON_BN_CLICKED(IDC_DIAGNOSTICS_CLOSE, &CDiagnosticsSheet::OnClose)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDiagnosticsSheet::CDiagnosticsSheet()
    : CDialog(IDD_DIAGNOSTICS_SHEET),
      m_pIntro(std::make_unique<CDiagnosticsIntroPage>(this)),
      m_pConfiguration(std::make_unique<CDiagnosticsSystemConfigurationPage>(this)),
      m_pExecution(std::make_unique<CDiagnosticsTestExecutionPage>(this)) {}

// Clearing the handle alone would not do: the worker may still be using the manager and the
// dialogs, which are members of this object.
CDiagnosticsSheet::~CDiagnosticsSheet() {
  // The worker posts to this window: it posts no more and ends before the window goes.
  m_hNotifyWindow.store(nullptr);
  if (m_pManager) m_pManager->Stop();
}

// Works on copies taken inside the model callback, so the run does not depend on the
// configuration's own dictionary afterwards. The result is true also for a window without a
// prepared run; false comes only from the preparation itself.
bool CDiagnosticsSheet::Initialize(CDtmVantraDeviceTypeImpl* deviceType) {
  m_pDeviceType = deviceType;
  m_pManager = std::make_unique<CDiagnosticsManager>();
  CDeviceConfiguration* configuration = deviceType != nullptr ? deviceType->GetConfigurationManager() : nullptr;
  CParameterConnectionManagerBase* connections =
      deviceType != nullptr ? deviceType->GetParameterConnections() : nullptr;
  bool copied = false;
  if (configuration != nullptr) {
    configuration->WithModel([&](const CConfigurationModel& model) {
      if (model.dictionary == nullptr || model.inputsOutputs == nullptr) return;
      m_Dictionary = *model.dictionary;
      m_InputsOutputs = *model.inputsOutputs;
      copied = true;
    });
  }
  // Without the model or the connections the window opens without a prepared run.
  if (!copied || connections == nullptr) return true;
  // The copied inputs and outputs must be resolved against this window's dictionary, not the one
  // they were copied from, before the values are read into it.
  m_Dictionary.ResolveReferences();
  m_InputsOutputs.Resolve(&m_Dictionary);
  // A failed read only leaves out the refresh of the units; the run is prepared all the same.
  if (connections->ReadAllEntries(&m_Dictionary, nullptr, nullptr, 0)) connections->RefreshUnits(&m_Dictionary);
  return Initialize(connections, &m_Dictionary);
}

bool CDiagnosticsSheet::Initialize(CParameterConnectionManagerBase* connections,
                                   const CParameterDictionary* dictionary) {
  // The manager exists already when the device type's overload calls this one.
  if (!m_pManager) m_pManager = std::make_unique<CDiagnosticsManager>();
  m_pManager->GetData().SetMovementDialogs(&m_MovementDialogs);
  // Remembered because StartRun and the finishing in Close depend on it.
  m_bPrepared = m_pManager->Initialize(connections, dictionary, this);
  return m_bPrepared;
}

// A code that arrives before the window is up or after its handle was cleared is dropped. Posting
// does not wait for the window, so the worker goes on at once.
void CDiagnosticsSheet::PostDiagnosticsNotify(int code) {
  // The worker's thread touches nothing of the window but its handle, taken when the window came up.
  if (const HWND window = m_hNotifyWindow.load())
    ::PostMessage(window, kDiagnosticsNotifyMessage, static_cast<WPARAM>(code), 0);
}

BOOL CDiagnosticsSheet::OnInitDialog() {
  CDialog::OnInitDialog();
  m_hNotifyWindow.store(GetSafeHwnd());
  SetIcon(korvel::ui::LoadSharedIcon(nullptr, IDI_DIAGNOSTICS_WINDOW, 16, 16), FALSE);
  // Close holds the counterparts of these two calls: it releases the connection after a finished
  // run and reports the tool closed.
  if (m_pDeviceType != nullptr) {
    m_pDeviceType->OnModalToolOpened();
    m_pDeviceType->AcquireConnection(false, true);
  }
  CRect area;
  if (CWnd* group = GetDlgItem(IDC_DIAGNOSTICS_PAGE_AREA)) {
    group->GetWindowRect(&area);
    ScreenToClient(&area);
    area = CRect(area.left + 4, area.top + 12, area.right - 4, area.bottom - 4);
  }
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_DIAGNOSTICS_PAGE_LIST));
  const std::tuple<CDiagnosticsPageBase*, UINT, UINT> pages[] = {
      {m_pIntro.get(), IDD_DIAGNOSTICS_INTRO, IDS_DIAGNOSTICS_PAGE_INTRODUCTION},
      {m_pConfiguration.get(), IDD_DIAGNOSTICS_SYSTEM_CONFIGURATION, IDS_DIAGNOSTICS_PAGE_SYSTEM_CONFIGURATION},
      {m_pExecution.get(), IDD_DIAGNOSTICS_TEST_EXECUTION, IDS_DIAGNOSTICS_PAGE_TEST_EXECUTION}};
  for (const auto& [page, dialog, name] : pages) {
    // A page that cannot be created is left out of both m_Pages and the list. That keeps the index
    // in the list equal to the index in m_Pages, on which the page selection relies.
    if (!page->Create(dialog, this)) continue;
    page->MoveWindow(&area);
    m_Pages.push_back(page);
    if (list != nullptr) {
      const int index = list->AddString(Text(name).c_str());
      list->SetItemData(index, reinterpret_cast<DWORD_PTR>(page));
    }
  }
  if (m_Tree.SubclassDlgItem(IDC_DIAGNOSTICS_TREE, this) && m_pManager) {
    m_StateImages.Create(16, 16);
    // The order is fixed by the states: RefreshTree uses the state's number directly as the index
    // of the image.
    for (const WORD id :
         {IDI_DIAGNOSTICS_NOT_RUN, IDI_DIAGNOSTICS_FAILED, IDI_DIAGNOSTICS_PASSED, IDI_DIAGNOSTICS_RUNNING}) {
      m_StateImages.Add(
          QIcon(QPixmap::fromImage(korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, id, 16, 16)))));
    }
    m_Tree.SetImageList(&m_StateImages);
    for (const auto& unit : m_pManager->GetUnits()) {
      const HTREEITEM root = m_Tree.InsertItem(unit->GetName().c_str());
      // The address serves as the key by which RefreshTree finds the unit or test again, so the
      // manager must keep its objects for as long as the tree is shown.
      m_TreeItems.emplace_back(root, unit.get());
      for (const auto& test : unit->GetTests())
        m_TreeItems.emplace_back(m_Tree.InsertItem(test->GetName().c_str(), root), test.get());
      m_Tree.Expand(root, TVE_EXPAND);
    }
  }
  // Needs the pages created above; the execution page then gets its first view although the
  // introduction is in front.
  SelectPage(0);
  RefreshTree();
  m_pExecution->OnRunEvent(m_pManager ? m_pManager->GetCurrentUnit() : nullptr, 0);
  return TRUE;
}

// Calls the handler itself, so the switch does not depend on the list reporting a selection made
// by code.
void CDiagnosticsSheet::SelectPage(int index) {
  if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_DIAGNOSTICS_PAGE_LIST))) list->SetCurSel(index);
  OnPageSelected();
}

void CDiagnosticsSheet::OnPageSelected() {
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_DIAGNOSTICS_PAGE_LIST));
  const int index = list != nullptr ? list->GetCurSel() : -1;
  // All pages share one area, so they are hidden before the chosen one is shown.
  for (CDiagnosticsPageBase* page : m_Pages) page->ShowWindow(SW_HIDE);
  // The page left behind stores its answers before the next one is activated and can use them.
  if (m_pShown != nullptr) m_pShown->OnDeactivate();
  m_pShown = nullptr;
  // No selection gives -1; no page is shown then, and m_pShown stays null.
  if (index < 0 || static_cast<std::size_t>(index) >= m_Pages.size()) return;
  m_pShown = m_Pages[static_cast<std::size_t>(index)];
  m_pShown->ShowWindow(SW_SHOW);
  m_pShown->OnActivate();
}

bool CDiagnosticsSheet::IsSelected(const CDiagnosticsPageBase* page) const {
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_DIAGNOSTICS_PAGE_LIST));
  const int index = list != nullptr ? list->GetCurSel() : -1;
  return index >= 0 && static_cast<std::size_t>(index) < m_Pages.size() &&
         m_Pages[static_cast<std::size_t>(index)] == page;
}

void CDiagnosticsSheet::OnDefaultButton() {
  for (CDiagnosticsPageBase* page : m_Pages) {
    if (IsSelected(page)) {
      page->OnDefaultButton();
      return;
    }
  }
}

// An empty text keeps the present caption, as the final views do when they only disable the
// button.
void CDiagnosticsSheet::SetButtons(const std::u16string& text, bool defaultEnabled, bool closeEnabled) {
  if (!text.empty()) SetDlgItemText(IDC_DIAGNOSTICS_DEFAULT, text.c_str());
  if (CWnd* button = GetDlgItem(IDC_DIAGNOSTICS_DEFAULT)) button->EnableWindow(defaultEnabled ? TRUE : FALSE);
  if (CWnd* button = GetDlgItem(IDC_DIAGNOSTICS_CLOSE)) button->EnableWindow(closeEnabled ? TRUE : FALSE);
}

bool CDiagnosticsSheet::StartRun() {
  // A window without a prepared run has nothing to start; it shows the running view all the same.
  return m_bPrepared && m_pManager->Start() != 0;
}

void CDiagnosticsSheet::StopRun() {
  if (m_pManager) m_pManager->Stop();
}

LRESULT CDiagnosticsSheet::OnDiagnosticsNotify(WPARAM code, LPARAM) {
  if (static_cast<int>(code) == kNotifyAbortTests) {
    if (m_MovementDialogs.IsOpen()) {
      // Told while a movement dialog's modal loop runs below: stopping waits for the worker, which waits for
      // that loop. The run is told to stop now and the abort taken once the loop has unwound.
      if (m_pManager) m_pManager->RequestStop();
      PostMessage(kDiagnosticsNotifyMessage, code, 0);
      return 0;
    }
    // The default button aborts only in the running state. In standby it would start a run, so an
    // abort that arrives late has to be dropped.
    if (m_pExecution->GetState() == CDiagnosticsTestExecutionPage::kRunning) m_pExecution->OnDefaultButton();
    return 0;
  }
  // The tree follows every notification, also after the execution page has reached its final view.
  RefreshTree();
  m_pExecution->OnRunEvent(m_pManager ? m_pManager->GetCurrentUnit() : nullptr, static_cast<int>(code));
  return 0;
}

// Matches each item by address against the units and their tests; an item without a match keeps
// state 0. The manager is used without a check because items are created only when there is one.
void CDiagnosticsSheet::RefreshTree() {
  for (const auto& [item, object] : m_TreeItems) {
    int state = 0;
    for (const auto& unit : m_pManager->GetUnits()) {
      if (unit.get() == object) state = unit->GetState();
      for (const auto& test : unit->GetTests()) {
        if (test.get() == object) state = test->GetState();
      }
    }
    // The state is the image index, for the selected look as for the normal one.
    m_Tree.SetItemImage(item, state, state);
  }
}

// Returns false whenever the window has to stay open for now, and true once everything is handed
// back and the dialog may end.
bool CDiagnosticsSheet::Close() {
  if (m_MovementDialogs.IsOpen() && m_pManager) {
    // The worker waits in a movement dialog whose modal loop runs below this call: waiting for the worker
    // here would wait for ever. The stop closes the dialog; the window closes once that loop has unwound.
    m_pManager->RequestStop();
    PostMessage(WM_CLOSE);
    return false;
  }
  // The worker must have ended before the inputs are checked and the run is finished.
  StopRun();
  if (m_pDeviceType != nullptr) {
    // Asks again after each OK until the check succeeds; any other answer gives up closing.
    for (;;) {
      CStdStr<WCHAR> message;
      if (m_pDeviceType->CheckDigitalInputsState(m_InputsOutputs.GetDigitalInputOutputs(), &message, false)) break;
      if (ShowMessageDialog(1, Text(IDS_DIAGNOSTICS_INPUTS_WILL_ENABLE), message,
                            Text(IDS_DIAGNOSTICS_SET_INPUTS_DISABLED)) != korvel::common::IDOK) {
        return false;  // the window stays open
      }
    }
  }
  // Finish stands before the device type in the condition, so a prepared run is finished also in a
  // window without one. What follows depends on its success.
  if (m_bPrepared && m_pManager->Finish() && m_pDeviceType != nullptr) {
    DWORD errorCode = 0;
    // A failure to store is only reported; the connection is still released and the window still
    // closes.
    if (!m_pDeviceType->SaveParameters(&errorCode)) ShowMessageDialog(0, Text(IDS_DIAGNOSTICS_STORE_FAILED));
    m_pDeviceType->ShowControlInFrame(0);
    // The release is tried first, and the refresh starts only if it succeeded and the connection
    // is idle afterwards.
    if (m_pDeviceType->ReleaseConnection(true, true) && m_pDeviceType->IsConnectionIdle()) {
      m_pDeviceType->RequestStartRefresh();
    }
  }
  // Reached only when the window really closes; the early returns above skip it, so it answers the
  // opening in OnInitDialog once.
  if (m_pDeviceType != nullptr) m_pDeviceType->OnModalToolClosed();
  return true;
}

void CDiagnosticsSheet::OnClose() {
  if (Close()) EndDialog(IDCANCEL);
}

// Left empty because the base class would end the dialog on Enter, past the stopping and restoring
// in Close.
void CDiagnosticsSheet::OnOK() {}

// Escape takes the same way as the close button, so it cannot skip the clean-up either.
void CDiagnosticsSheet::OnCancel() { OnClose(); }

namespace korvel::dtm_vantra {

bool RunDiagnostics(CDtmVantraDeviceTypeImpl& deviceType, const CStdStr<WCHAR>& /*caption*/) {
  // The window keeps its own caption.
  CDiagnosticsSheet sheet;
  // False only when the preparation of the run failed. A device without a model still gets the
  // window, and the function then returns true.
  if (!sheet.Initialize(&deviceType)) return false;
  sheet.DoModal();
  return true;
}

}  // namespace korvel::dtm_vantra
