/*
 * Runs the recorder's chart page: two charts in one place, a list of curves with scale and offset
 * edits, cursors, and the buttons that start and stop recording. Curve data comes from the view
 * model into m_curves, and the same index names a curve, its series in the chart, its colour and
 * the data of its list row. Drawing and list work go to the chart m_pActive points to, so that
 * pointer must be switched before the curves are rebuilt. Recording is done by the control's two
 * threads, with m_nMode choosing between them. Recorder objects are reached under the view's data
 * lock.
 */
#include "controls/recorder/DataRecorderDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/chart/ChartCursor.h"
#include "controls/chart/ChartFixDivAxis.h"
#include "controls/chart/ChartFixDivLineSerie.h"
#include "controls/chart/ChartLegend.h"
#include "controls/recorder/ConfigureRecorderDlg.h"
#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/RecorderMessages.h"
#include "controls/recorder/RecorderResources.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/views.h"

using namespace korvel::recorder;

// Both display radio buttons share one handler, because ApplyDisplayMode reads which of them is
// checked rather than being told.
BEGIN_MESSAGE_MAP(CDataRecorderDlg, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_RECORDER_START, &CDataRecorderDlg::OnStart)
ON_BN_CLICKED(IDC_RECORDER_STOP, &CDataRecorderDlg::OnStop)
ON_BN_CLICKED(IDC_RECORDER_FORCE_TRIGGER, &CDataRecorderDlg::OnForceTrigger)
ON_BN_CLICKED(IDC_RECORDER_LINEAR, &CDataRecorderDlg::OnDisplayMode)
ON_BN_CLICKED(IDC_RECORDER_SAMPLE_HOLD, &CDataRecorderDlg::OnDisplayMode)
ON_BN_CLICKED(IDC_RECORDER_CURSOR_OFF, &CDataRecorderDlg::OnCursorOff)
ON_BN_CLICKED(IDC_RECORDER_CURSOR_ON, &CDataRecorderDlg::OnCursorOn)
ON_BN_CLICKED(IDC_RECORDER_AUTO_SCALE, &CDataRecorderDlg::OnAutoScale)
ON_BN_CLICKED(IDC_RECORDER_SETTINGS, &CDataRecorderDlg::OnSettings)
ON_BN_CLICKED(IDC_RECORDER_HELP, &CDataRecorderDlg::OnHelpButton)
ON_MESSAGE(WM_COMMANDHELP, &CDataRecorderDlg::OnCommandHelp)
ON_EN_KILLFOCUS(IDC_RECORDER_SCALE, &CDataRecorderDlg::OnScaleKillFocus)
ON_EN_KILLFOCUS(IDC_RECORDER_OFFSET, &CDataRecorderDlg::OnOffsetKillFocus)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_RECORDER_CURVES, &CDataRecorderDlg::OnCurveListChanged)
ON_NOTIFY(UDN_DELTAPOS, IDC_RECORDER_SCALE_SPIN, &CDataRecorderDlg::OnScaleSpin)
ON_NOTIFY(UDN_DELTAPOS, IDC_RECORDER_OFFSET_SPIN, &CDataRecorderDlg::OnOffsetSpin)
ON_MESSAGE(CChartCtrl::kZoomChangedMessage, &CDataRecorderDlg::OnChartZoomChanged)
END_MESSAGE_MAP()

COLORREF CDataRecorderDlg::CurveColour(std::size_t channel) {
  // A COLORREF holds blue, green and red from the high byte down, so 0x0000FF is red and 0xFF4607
  // is a blue. A channel past the fourth is drawn black.
  static constexpr COLORREF kColours[] = {0x00D8FF, 0x0000FF, 0xFF4607, 0x00D200};
  return channel < std::size(kColours) ? kColours[channel] : 0x000000;
}

CDataRecorderDlg::CDataRecorderDlg(CRecorderViewModel* view, CDataRecorderControlImpl* control)
    : CDialog(IDD_RECORDER_CHART), m_pView(view), m_pControl(control) {}

bool CDataRecorderDlg::CreateChart(CChartCtrl& chart, int id, const CRect& place) {
  // When the window cannot be created, the legend and axes are left out and the chart keeps no
  // window handle. That is why other methods test GetSafeHwnd before they draw.
  if (!chart.Create(CChartCtrl::kClassName, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, place, this,
                    static_cast<UINT>(id))) {
    return false;
  }
  chart.EnsureFixDivLegend();
  AddFixDivAxis(chart, true, 10);
  AddFixDivAxis(chart, false, 8);
  chart.Redraw();
  return true;
}

BOOL CDataRecorderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_help.SetHelpSink(m_pControl);
  m_help.AttachHelpButtonId(CConfigureRecorderDlg::kHelpId);
  CRect place;
  if (CWnd* marker = GetDlgItem(IDC_RECORDER_CHART_PLACE)) {
    marker->GetWindowRect(&place);
    // GetWindowRect answers in screen coordinates, while a child window is placed in those of its
    // parent.
    ScreenToClient(&place);
  }
  // Both charts get the same rectangle, as only one is shown at a time. The import chart is tried
  // only when the live chart was created.
  if (CreateChart(m_live, IDC_RECORDER_LIVE_CHART, place)) CreateChart(m_import, IDC_RECORDER_IMPORT_CHART, place);
  if (CListCtrl* list = Curves()) {
    CRect client;
    list->GetClientRect(&client);
    std::u16string heading;
    korvel::resources::LoadString(IDS_RECORDER_CURVE, heading);
    list->InsertColumn(0, heading.c_str(), LVCFMT_LEFT, client.Width());
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    // From here on OnCurveListChanged takes notifications; before this the list has no column yet.
    m_bListReady = true;
  }
  for (int spin : {IDC_RECORDER_SCALE_SPIN, IDC_RECORDER_OFFSET_SPIN}) {
    if (auto* control = static_cast<CSpinButtonCtrl*>(GetDlgItem(spin))) control->SetRange32(-32768, 32767);
  }
  m_anchors.Start(*this);
  // Both charts get equal anchors, the hidden one too, so they still cover the same area when they
  // are swapped after a resize.
  m_anchors.Add(*this, IDC_RECORDER_LIVE_CHART, 0, 0, 100, 100);
  m_anchors.Add(*this, IDC_RECORDER_IMPORT_CHART, 0, 0, 100, 100);
  for (int id : {IDC_RECORDER_DISPLAY_GROUP, IDC_RECORDER_LINEAR, IDC_RECORDER_SAMPLE_HOLD, IDC_RECORDER_VERTICAL_GROUP,
                 IDC_RECORDER_CURVES_LABEL, IDC_RECORDER_CURVES, IDC_RECORDER_CURVE_NAME, IDC_RECORDER_AUTO_SCALE,
                 IDC_RECORDER_SCALE_LABEL, IDC_RECORDER_SCALE, IDC_RECORDER_SCALE_SPIN, IDC_RECORDER_OFFSET_LABEL,
                 IDC_RECORDER_OFFSET, IDC_RECORDER_OFFSET_SPIN, IDC_RECORDER_CURSOR_GROUP, IDC_RECORDER_CURSOR_OFF,
                 IDC_RECORDER_CURSOR_ON}) {
    m_anchors.Add(*this, id, 100, 0, 100, 0);
  }
  for (int id : {IDC_RECORDER_START, IDC_RECORDER_STOP, IDC_RECORDER_FORCE_TRIGGER}) {
    m_anchors.Add(*this, id, 0, 100, 0, 100);
  }
  for (int id : {IDC_RECORDER_SETTINGS, IDC_RECORDER_HELP}) m_anchors.Add(*this, id, 100, 100, 100, 100);
  CheckRadioButton(IDC_RECORDER_LINEAR, IDC_RECORDER_SAMPLE_HOLD, IDC_RECORDER_LINEAR);
  CheckRadioButton(IDC_RECORDER_CURSOR_OFF, IDC_RECORDER_CURSOR_ON, IDC_RECORDER_CURSOR_OFF);
  if (m_import.GetSafeHwnd() != nullptr) m_import.ShowWindow(SW_HIDE);
  return TRUE;
}

void CDataRecorderDlg::OnSize(UINT, int cx, int cy) { m_anchors.Apply(*this, cx, cy); }

CListCtrl* CDataRecorderDlg::Curves() const { return static_cast<CListCtrl*>(GetDlgItem(IDC_RECORDER_CURVES)); }

CChartFixDivLineSerie* CDataRecorderDlg::Series(int index) const {
  // A negative index means no curve and gives null, as does a series of another kind. Callers can
  // therefore pass on -1 without a test of their own.
  if (index < 0) return nullptr;
  return dynamic_cast<CChartFixDivLineSerie*>(m_pActive->GetSeriesAt(static_cast<std::size_t>(index)));
}

int CDataRecorderDlg::SelectedItem() const {
  CListCtrl* list = Curves();
  const int selected = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  // With nothing selected this answers row 0, even for an empty list, so callers check the item
  // count before they use the row.
  return selected < 0 ? 0 : selected;
}

bool CDataRecorderDlg::HasChannels() const {
  for (const auto& curve : m_curves) {
    // A curve without a label is an unused channel slot as far as this dialog goes: it gets no
    // list row and does not enable the controls.
    if (!curve.label.empty()) return true;
  }
  return false;
}

void CDataRecorderDlg::Enable(int id, bool enable) {
  if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable ? TRUE : FALSE);
}

void CDataRecorderDlg::RebuildCurves() {
  if (m_pView == nullptr || m_pActive->GetSafeHwnd() == nullptr) return;
  m_curves = m_pView->CollectCurves();
  m_pActive->RemoveAllSeries();
  double total = 0;
  for (const auto& curve : m_curves) {
    // The last time of a curve is taken as its greatest, so times must ascend. All curves share
    // the longest range: ends at 40 and 100 give 0 to 100 for both, and without any data the range
    // is 0 to 1.
    if (!curve.times.empty()) total = std::max(total, curve.times.back());
  }
  for (std::size_t i = 0; i < m_curves.size(); ++i) {
    CChartFixDivLineSerie* series = m_pActive->AddSeries();
    if (series == nullptr) continue;
    series->SetPenWidth(1);
    series->SetPenStyle(0);
    series->SetColour(CurveColour(i));
    series->TimeScale().automatic = false;
    series->SetTimeRange(0, total > 0 ? total : 1);
    series->TimeScale().decimals = 0;
    // The scale group is reset as a whole, so the unit has to be set after this line or it would
    // be wiped.
    series->ValueScale() = SChartScaleGroup{};
    series->SetName(m_curves[i].label);
    series->ValueScale().unit = m_curves[i].unit;
  }
  // New series do not know the chosen display mode yet, so it is applied once they all exist.
  ApplyDisplayMode();
  Enable(IDC_RECORDER_LINEAR, HasChannels());
  Enable(IDC_RECORDER_SAMPLE_HOLD, HasChannels());
  FillList();
  Enable(IDC_RECORDER_CURSOR_OFF, HasChannels());
  Enable(IDC_RECORDER_CURSOR_ON, HasChannels());
  // Rebuilding the live chart puts the mode back to continuous. A rebuild of the import chart
  // leaves the mode alone.
  if (m_pActive == &m_live) m_nMode = kContinuous;
  UpdateButtons();
}

void CDataRecorderDlg::FillList() {
  CListCtrl* list = Curves();
  if (list == nullptr) return;
  // Filling the list raises change notifications. While this flag is false OnCurveListChanged
  // ignores them, so half-filled rows do not move the selection or the edits.
  m_bListIdle = false;
  list->DeleteAllItems();
  int row = 0;
  for (std::size_t i = 0; i < m_pActive->GetSeriesCount(); ++i) {
    const int index = static_cast<int>(i);
    CChartFixDivLineSerie* series = Series(index);
    if (series != nullptr && !series->GetName().empty()) {
      const int item = list->InsertItem(row++, series->GetName().c_str());
      // The row keeps the series index, since rows and series drift apart when a series has no
      // name. With series 0 and 2 named, rows 0 and 1 carry 0 and 2.
      list->SetItemData(item, i);
      list->SetCheck(item, TRUE);
      ShowCurve(index);
      if (i == 0) {
        list->SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // The notification from the line above is ignored, so the name, check box and edits are
        // set by a direct call.
        SelectCurve(0);
      }
    } else {
      HideCurve(index);
      if (i == 0) SelectCurve(-1);
    }
  }
  m_pActive->Redraw();
  m_bListIdle = true;
}

void CDataRecorderDlg::ShowCurve(int index) {
  CChartFixDivLineSerie* series = Series(index);
  if (series == nullptr || index >= static_cast<int>(m_curves.size())) return;
  const auto& curve = m_curves[static_cast<std::size_t>(index)];
  series->SetVisible(true);
  // One count, taken from values, serves both arrays, so times must hold at least as many entries
  // as values.
  series->SetPoints(curve.times.data(), curve.values.data(), static_cast<std::uint32_t>(curve.values.size()));
}

void CDataRecorderDlg::HideCurve(int index) {
  CChartFixDivLineSerie* series = Series(index);
  if (series == nullptr) return;
  series->SetVisible(false);
  // The points are dropped along with the visibility. ShowCurve hands them over again from
  // m_curves when the curve returns.
  series->SetPoints(nullptr, nullptr, 0);
}

void CDataRecorderDlg::ReloadCurves() {
  CListCtrl* list = Curves();
  if (list == nullptr || m_pView == nullptr) return;
  m_bListIdle = false;
  // Only the data is fetched anew. Unlike FillList, this keeps the rows, their check marks and the
  // selection, so it can run while a recording is going on.
  m_curves = m_pView->CollectCurves();
  for (int item = 0; item < list->GetItemCount(); ++item) {
    const int index = static_cast<int>(list->GetItemData(item));
    if (list->GetCheck(item)) {
      ShowCurve(index);
    } else {
      HideCurve(index);
    }
  }
  m_pActive->Redraw();
  CChartFixDivLineSerie* series =
      Series(list->GetItemCount() > 0 ? static_cast<int>(list->GetItemData(SelectedItem())) : -1);
  if (series == nullptr) {
    UpdateScaleEdits(nullptr);
  } else if (series->ValueScale().automatic) {
    UpdateScaleEdits(series);
  }
  m_bListIdle = true;
}

void CDataRecorderDlg::ApplyDisplayMode() {
  const bool hold = GetCheckedRadioButton(IDC_RECORDER_LINEAR, IDC_RECORDER_SAMPLE_HOLD) == IDC_RECORDER_SAMPLE_HOLD;
  // Only the active chart follows the radio buttons, so this has to be called again after
  // m_pActive is switched.
  for (std::size_t i = 0; i < m_pActive->GetSeriesCount(); ++i) {
    if (CChartFixDivLineSerie* series = Series(static_cast<int>(i))) series->SetSampleAndHold(hold);
  }
  if (m_pActive->GetSafeHwnd() != nullptr) m_pActive->Redraw();
}

void CDataRecorderDlg::EnablePanel(bool curveSelected, bool automatic) {
  const bool channels = HasChannels();
  for (int id : {IDC_RECORDER_CURVES_LABEL, IDC_RECORDER_CURVE_NAME, IDC_RECORDER_SCALE_LABEL,
                 IDC_RECORDER_OFFSET_LABEL, IDC_RECORDER_CURVES}) {
    Enable(id, channels);
  }
  // The check box needs a usable curve, and the edits also need automatic scaling to be off, since
  // the values they show are then computed by the chart.
  Enable(IDC_RECORDER_AUTO_SCALE, channels && curveSelected);
  for (int id : {IDC_RECORDER_SCALE, IDC_RECORDER_SCALE_SPIN, IDC_RECORDER_OFFSET, IDC_RECORDER_OFFSET_SPIN}) {
    Enable(id, channels && curveSelected && !automatic);
  }
}

void CDataRecorderDlg::SelectCurve(int index) {
  CChartFixDivLineSerie* series = Series(index);
  // Remembers whose values the edits show. OnCurveListChanged needs it to give typed values to the
  // curve they were meant for, as the list's selection may already have moved on.
  m_nEditSeries = series != nullptr ? index : -1;
  CListCtrl* list = Curves();
  auto* autoScale = static_cast<CButton*>(GetDlgItem(IDC_RECORDER_AUTO_SCALE));
  if (series == nullptr) {
    SetDlgItemText(IDC_RECORDER_CURVE_NAME, u"");
    if (autoScale != nullptr) autoScale->SetCheck(0);
    EnablePanel(false, false);
    SetEditValue(IDC_RECORDER_SCALE, 0);
    SetEditValue(IDC_RECORDER_OFFSET, 0);
    return;
  }
  int item = -1;
  for (int row = 0; list != nullptr && row < list->GetItemCount(); ++row) {
    // The row is looked up by its stored series index, because row numbers skip series without a
    // name.
    if (static_cast<int>(list->GetItemData(row)) == index) item = row;
  }
  SetDlgItemText(IDC_RECORDER_CURVE_NAME, series->GetName().c_str());
  const bool checked = item >= 0 && list->GetCheck(item);
  if (checked) {
    const bool automatic = series->ValueScale().automatic;
    if (autoScale != nullptr) autoScale->SetCheck(automatic ? 1 : 0);
    EnablePanel(true, automatic);
  } else {
    if (autoScale != nullptr) autoScale->SetCheck(0);
    EnablePanel(false, false);
  }
  UpdateScaleEdits(checked ? series : nullptr);
}

void CDataRecorderDlg::UpdateScaleEdits(CChartFixDivLineSerie* series) {
  SetEditValue(IDC_RECORDER_SCALE, series != nullptr ? series->ValueScale().perDivision : 0);
  SetEditValue(IDC_RECORDER_OFFSET, series != nullptr ? series->ValueScale().origin : 0);
}

bool CDataRecorderDlg::EditValue(int id, double& value) const {
  CWnd* edit = GetDlgItem(id);
  if (edit == nullptr) return false;
  const std::string text = korvel::text::Utf16ToUtf8(edit->GetWindowText());
  char* end = nullptr;
  // Parsing stops at the first character that does not fit, so "12abc" gives 12. Text without a
  // leading number is refused, and so are "nan" and an overflow such as "1e999". The value is
  // written even when the result is false.
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && std::isfinite(value);
}

void CDataRecorderDlg::SetEditValue(int id, double value) {
  char text[64];
  // The %g format keeps six significant digits, so 1234567 is shown as 1.23457e+06. It also drops
  // trailing zeros, and the text stays well within the buffer.
  std::snprintf(text, sizeof text, "%g", value);
  SetDlgItemText(id, korvel::text::Utf8ToUtf16(text).c_str());
}

void CDataRecorderDlg::ApplyScale() {
  CListCtrl* list = Curves();
  if (list == nullptr || list->GetItemCount() == 0) return;
  CChartFixDivLineSerie* series = Series(static_cast<int>(list->GetItemData(SelectedItem())));
  double value = 0;
  // Text that is not a number is left standing in the edit, and the scale stays as it was. An
  // equal value returns early and spares a redraw.
  if (series == nullptr || !EditValue(IDC_RECORDER_SCALE, value) || value == series->ValueScale().perDivision) return;
  series->ValueScale().perDivision = value;
  m_pActive->Redraw();
  // Writes the accepted value back, so that an entry such as "12abc" is replaced by the 12 that
  // was applied.
  UpdateScaleEdits(series);
}

void CDataRecorderDlg::ApplyOffset() {
  CListCtrl* list = Curves();
  if (list == nullptr || list->GetItemCount() == 0) return;
  CChartFixDivLineSerie* series = Series(static_cast<int>(list->GetItemData(SelectedItem())));
  double value = 0;
  // Follows the same rules as ApplyScale, but for the origin of the value scale.
  if (series == nullptr || !EditValue(IDC_RECORDER_OFFSET, value) || value == series->ValueScale().origin) return;
  series->ValueScale().origin = value;
  m_pActive->Redraw();
  UpdateScaleEdits(series);
}

void CDataRecorderDlg::OnScaleKillFocus() {
  if (m_bSelectionChanged) {
    m_bSelectionChanged = false;
    return;
  }
  ApplyScale();
}

void CDataRecorderDlg::OnOffsetKillFocus() {
  if (m_bSelectionChanged) {
    m_bSelectionChanged = false;
    return;
  }
  ApplyOffset();
}

void CDataRecorderDlg::OnScaleSpin(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  double value = 0;
  if (EditValue(IDC_RECORDER_SCALE, value)) {
    // The step is added to the value in the edit, not to the spin control's own integer position,
    // so fractions survive: 2.5 with a step of 1 becomes 3.5.
    SetEditValue(IDC_RECORDER_SCALE, value + change->iDelta);
    ApplyScale();
  }
  *result = 0;
}

void CDataRecorderDlg::OnOffsetSpin(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  double value = 0;
  if (EditValue(IDC_RECORDER_OFFSET, value)) {
    SetEditValue(IDC_RECORDER_OFFSET, value + change->iDelta);
    ApplyOffset();
  }
  *result = 0;
}

BOOL CDataRecorderDlg::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
    CWnd* focus = GetFocus();
    // Enter does not take the focus away, so the focus handlers would not apply the value. The key
    // still goes on to the base class afterwards.
    if (focus != nullptr && focus == GetDlgItem(IDC_RECORDER_SCALE)) ApplyScale();
    if (focus != nullptr && focus == GetDlgItem(IDC_RECORDER_OFFSET)) ApplyOffset();
  }
  return CDialog::PreTranslateMessage(message);
}

void CDataRecorderDlg::ToggleAutoScale() {
  CListCtrl* list = Curves();
  auto* check = static_cast<CButton*>(GetDlgItem(IDC_RECORDER_AUTO_SCALE));
  if (list == nullptr || check == nullptr || list->GetItemCount() == 0) return;
  CChartFixDivLineSerie* series = Series(static_cast<int>(list->GetItemData(SelectedItem())));
  const bool automatic = check->GetCheck() != 0;
  // When the check box already agrees with the series there is nothing to do.
  if (series == nullptr || series->ValueScale().automatic == automatic) return;
  series->ValueScale().automatic = automatic;
  // The scale is computed before the axes and the edits are refreshed, so that they show the new
  // values. When automatic scaling is switched off, the last values stay and become the starting
  // point for the user's own.
  if (automatic) series->RefreshAutoScale(false);
  m_pActive->RefreshAllAxes();
  m_pActive->Redraw();
  EnablePanel(true, automatic);
  UpdateScaleEdits(series);
}

void CDataRecorderDlg::OnCurveListChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  // Ignores notifications sent before the list is set up, and those caused by this dialog's own
  // changes to it.
  if (m_pView == nullptr || !m_bListReady || !m_bListIdle) return;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  CListCtrl* list = Curves();
  // A negative item means the change applies to all rows, so there is no single row to look up.
  if (list == nullptr || change->iItem < 0) return;
  const int index = static_cast<int>(list->GetItemData(change->iItem));
  // The check box lives in the state image bits, with 0x1000 for unchecked and 0x2000 for checked.
  // A difference between the old and new bits therefore means that the user ticked or cleared a
  // row.
  if ((change->uNewState & LVIS_STATEIMAGEMASK) != 0 &&
      (change->uNewState & LVIS_STATEIMAGEMASK) != (change->uOldState & LVIS_STATEIMAGEMASK)) {
    // Selecting the row below would raise this notification again. The flag stops that, and
    // SelectCurve is called directly once it is set back.
    m_bListIdle = false;
    for (int item = 0; item < list->GetItemCount(); ++item) {
      const int shown = static_cast<int>(list->GetItemData(item));
      if (list->GetCheck(item)) {
        ShowCurve(shown);
      } else {
        HideCurve(shown);
      }
    }
    m_pActive->Redraw();
    list->SetItemState(change->iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_bListIdle = true;
    // Runs whether or not the row was selected before, because the panel also depends on the check
    // mark that has just changed.
    SelectCurve(index);
    UpdateButtons();
  } else if ((change->uOldState & LVIS_SELECTED) != 0 && (change->uNewState & LVIS_SELECTED) == 0) {
    // A value typed for this curve takes effect on it when the user clicks another one.
    m_bSelectionChanged = true;
    ApplyEditsTo(m_nEditSeries);
  } else if ((change->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) != 0 &&
             (change->uOldState & (LVIS_SELECTED | LVIS_FOCUSED)) == 0) {
    m_bSelectionChanged = true;
    // The edits still show the curve selected before (whichever of the two changes comes first).
    if (m_nEditSeries != index) ApplyEditsTo(m_nEditSeries);
    SelectCurve(index);
  }
}

void CDataRecorderDlg::ApplyEditsTo(int index) {
  CChartFixDivLineSerie* series = Series(index);
  double scale = 0;
  double offset = 0;
  // Both edits must parse or neither is applied. A curve on automatic scale is skipped, as its
  // values come from the chart and not from the user.
  if (series == nullptr || series->ValueScale().automatic || !EditValue(IDC_RECORDER_SCALE, scale) ||
      !EditValue(IDC_RECORDER_OFFSET, offset)) {
    return;
  }
  if (scale != series->ValueScale().perDivision || offset != series->ValueScale().origin) {
    series->ValueScale().perDivision = scale;
    series->ValueScale().origin = offset;
    m_pActive->Redraw();
  }
}

LRESULT CDataRecorderDlg::OnChartZoomChanged(WPARAM, LPARAM) {
  CListCtrl* list = Curves();
  // Selecting the current curve again reloads the check box and the edits from its series, so they
  // match the scale after the zoom.
  SelectCurve(list != nullptr && list->GetItemCount() > 0 ? static_cast<int>(list->GetItemData(SelectedItem())) : 0);
  return 0;
}

void CDataRecorderDlg::OnRecorderStatus(std::uint32_t status, bool updateButtons, bool reloadCurves) {
  // Stored before UpdateButtons, which tests the triggered bit in it.
  m_nLastStatus = status;
  if (updateButtons) UpdateButtons();
  if (reloadCurves) ReloadCurves();
}

void CDataRecorderDlg::UpdateButtons() {
  const bool online = m_pControl != nullptr && m_pControl->IsOnline();
  const bool running = m_pControl != nullptr && m_pControl->IsAcquiring();
  const bool channels = HasChannels();
  Enable(IDC_RECORDER_START, online && channels && !running);
  Enable(IDC_RECORDER_STOP, online && channels && running);
  // Forcing a trigger makes sense only while a single-trigger recording still waits, so the button
  // goes off as soon as the status carries kStatusTriggered.
  Enable(IDC_RECORDER_FORCE_TRIGGER, running && m_nMode == kSingleTrigger && (m_nLastStatus & kStatusTriggered) == 0);
  Enable(IDC_RECORDER_SETTINGS, online);
  // Set only while a recording runs. After a stop the chart keeps the last setting, so the mark of
  // a finished recording is not changed by this call.
  if (running) m_live.SetTriggerCursorActive(m_nMode == kSingleTrigger);
}

void CDataRecorderDlg::StartRecording() {
  if (m_pActive != &m_live) {
    if (m_pView != nullptr) m_pView->RestoreLiveData();
    m_pActive = &m_live;
    // Works on m_pActive, so it must follow the switch. The user may have changed the display mode
    // while the import chart was active, and the live series did not follow then.
    ApplyDisplayMode();
    m_import.ShowWindow(SW_HIDE);
    m_live.ShowWindow(SW_SHOW);
  }
  FillList();
  StartAcquisition();
}

void CDataRecorderDlg::StartAcquisition() {
  if (m_pControl == nullptr || !HasChannels()) return;
  if (m_nMode == kContinuous) {
    CParameterViewConnectionManager* connections = m_pControl->GetConnectionManager();
    const BYTE stop[2] = {0, 0};
    ULONG errorCode = 0;
    // The recorder control object is set to 0 before continuous mode begins. If that write fails
    // the thread is not started, and UpdateButtons leaves Start enabled.
    if (connections != nullptr && connections->WriteObject(kRecorderControlObject, 0, stop, 2, &errorCode, false)) {
      m_pControl->GetContinuousThread().StartOnce();
    }
  } else {
    // The continuous thread is stopped before the single-trigger thread starts, so that the two do
    // not record at the same time.
    m_pControl->GetContinuousThread().StopIfRunning();
    m_pControl->GetSingleTriggerThread().StartOnce();
  }
  UpdateButtons();
}

void CDataRecorderDlg::StopRecording() {
  if (m_pControl == nullptr) return;
  if (m_nMode == kContinuous) {
    m_pControl->GetContinuousThread().StopIfRunning();
  } else {
    // The thread is told to stop before 0 is written to the control object. In continuous mode
    // nothing is written here, because StartAcquisition has already written that 0.
    m_pControl->GetSingleTriggerThread().StopIfRunning();
    if (CParameterViewConnectionManager* connections = m_pControl->GetConnectionManager()) {
      const BYTE stop[2] = {0, 0};
      ULONG errorCode = 0;
      connections->WriteObject(kRecorderControlObject, 0, stop, 2, &errorCode, false);
    }
  }
  UpdateButtons();
}

void CDataRecorderDlg::ForceTrigger() {
  if (m_pControl == nullptr || m_pControl->GetConnectionManager() == nullptr) return;
  const BYTE now[2] = {kRecorderStartNow, 0};
  ULONG errorCode = 0;
  // The outcome of the write is not looked at. Whether a trigger may be forced is decided by
  // UpdateButtons, which enables the button, and not checked again here.
  m_pControl->GetConnectionManager()->WriteObject(kRecorderControlObject, 0, now, 2, &errorCode, false);
}

void CDataRecorderDlg::CursorOn() {
  // Both charts get a cursor, so it is there as well after a switch between them. Each pair holds
  // a pointer to the member with the cursor's number, so the assignment below reaches the member;
  // -1 means no cursor.
  for (auto [chart, id] : {std::pair{&m_live, &m_nCursorLive}, std::pair{&m_import, &m_nCursorImport}}) {
    if (chart->GetSafeHwnd() == nullptr || chart->HasDragLineCursors() || *id >= 0) continue;
    CChartXYDragLineCursor* cursor = chart->AddDragLineCursor();
    if (cursor == nullptr) continue;
    cursor->CentreInPlot();
    *id = static_cast<int>(cursor->GetId());
    chart->Redraw();
  }
}

void CDataRecorderDlg::CursorOff() {
  for (auto [chart, id] : {std::pair{&m_live, &m_nCursorLive}, std::pair{&m_import, &m_nCursorImport}}) {
    if (*id >= 0) chart->RemoveDragLineCursor(static_cast<std::uint32_t>(*id));
    // The flag and the number are reset even for a chart without a window, so a later CursorOn
    // starts from a clean state.
    chart->SetDragLineCursorsPresent(false);
    *id = -1;
    if (chart->GetSafeHwnd() != nullptr) chart->Redraw();
  }
}

void CDataRecorderDlg::SetColourScheme(bool dark) {
  for (CChartCtrl* chart : {&m_live, &m_import}) {
    // The scheme is set even without a window, but applied only where there is one to draw.
    chart->SetColourScheme(dark ? CChartCtrl::kDarkScheme : CChartCtrl::kLightScheme);
    if (chart->GetSafeHwnd() != nullptr) chart->ApplyColourScheme();
  }
}

void CDataRecorderDlg::ShowImportChart() {
  // Has to come before RebuildCurves, which would otherwise put the imported curves into the live
  // chart and reset the mode.
  m_pActive = &m_import;
  m_live.ShowWindow(SW_HIDE);
  m_import.ShowWindow(SW_SHOW);
}

void CDataRecorderDlg::OpenSettings() {
  if (m_pControl == nullptr || m_pView == nullptr) return;
  CWaitCursor wait;
  // Recording ends before the dialog opens and is not resumed when the user cancels or the dialog
  // cannot be filled.
  StopRecording();
  CConfigureRecorderDlg dialog(this, m_pControl, &m_live);
  dialog.SetSettings({m_nMode, m_sTriggerGroup, m_sTrigger, m_sTriggerMode});
  {
    // The lock covers only the hand-over to the dialog. Holding it during DoModal would block
    // other users of the data for as long as the dialog is open.
    korvel::CLockGuard guard(m_pView->DataLock());
    CParameterDictionary* dictionary = m_pView->GetCurrentDictionary();
    CDataRecorder* recorder = m_pView->GetCurrentRecorder();
    if (dictionary == nullptr || recorder == nullptr || !dialog.SetDictionary(*dictionary) ||
        !dialog.SetRecorder(*recorder)) {
      return;
    }
  }
  if (dialog.DoModal() != IDOK) return;
  const std::vector<CParameterEntry*> entries = dialog.CollectConfigurationEntries();
  // The new settings count only when the view and the controller both took them.
  if (m_pView->CopyEntryValues(entries) && m_pControl->ApplyRecorderConfiguration(entries)) {
    const CConfigureRecorderDlg::Settings& chosen = dialog.GetSettings();
    m_nMode = chosen.mode;
    m_sTriggerGroup = chosen.group;
    m_sTrigger = chosen.trigger;
    m_sTriggerMode = chosen.triggerMode;
  }
  if (m_pActive != &m_live) {
    m_pView->RestoreLiveData();
    m_pActive = &m_live;
    m_import.ShowWindow(SW_HIDE);
    m_live.ShowWindow(SW_SHOW);
  }
  ApplyDisplayMode();
  // Calling RebuildCurves here instead would set the mode back to kContinuous and lose a
  // single-trigger choice made in the dialog.
  m_curves = m_pView->CollectCurves();
  FillList();
  Enable(IDC_RECORDER_LINEAR, HasChannels());
  Enable(IDC_RECORDER_SAMPLE_HOLD, HasChannels());
  Enable(IDC_RECORDER_CURSOR_OFF, HasChannels());
  Enable(IDC_RECORDER_CURSOR_ON, HasChannels());
  UpdateLegendTexts();
  m_live.Redraw();
  StartAcquisition();
  // After the start, so that a single-trigger recording shows its mark at once.
  UpdateTriggerCursor();
}

const CTriggerBase* CDataRecorderDlg::ChosenTrigger(const CDataRecorder& recorder, const CTriggerMode** mode) const {
  // The result and the mode point into the recorder, so callers must hold the data lock for as
  // long as they use them.
  if (mode != nullptr) *mode = nullptr;
  const CTriggerGroup* group = nullptr;
  for (const auto& candidate : recorder.GetTriggerGroups()) {
    // The first group is taken as the default and replaced when a label matches. With groups A, B
    // and C, the name B gives B, and an unknown name gives A. Trigger and mode fall back to their
    // first entry in the same way.
    if (group == nullptr || candidate->GetLabels().GetLabel() == m_sTriggerGroup) group = candidate.get();
  }
  if (group == nullptr || group->GetTriggers().empty()) return nullptr;
  const int index = group->FindTrigger(m_sTrigger);
  const CTriggerBase& trigger = *group->GetTriggers()[static_cast<std::size_t>(index >= 0 ? index : 0)];
  if (mode != nullptr && !trigger.GetModes().empty()) {
    const int chosen = CTriggerGroup::FindMode(trigger, m_sTriggerMode);
    *mode = trigger.GetModes()[static_cast<std::size_t>(chosen >= 0 ? chosen : 0)].get();
  }
  return &trigger;
}

void CDataRecorderDlg::UpdateTriggerCursor() {
  // The old mark goes first, so repeated calls do not pile up cursors and a call without a running
  // single-trigger recording simply removes it.
  if (m_nTriggerCursor >= 0) m_live.RemoveTriggerCursor(static_cast<std::uint32_t>(m_nTriggerCursor));
  m_nTriggerCursor = -1;
  if (m_pControl == nullptr || m_pView == nullptr || !m_pControl->GetSingleTriggerThread().IsRunning() ||
      m_live.GetSafeHwnd() == nullptr) {
    m_live.Redraw();
    return;
  }
  CChartTriggerCursor* cursor = m_live.AddTriggerCursor();
  if (cursor == nullptr) return;
  m_nTriggerCursor = static_cast<int>(cursor->GetId());
  double delay = 0;
  double total = 0;
  // The channels the trigger watches: the cursor takes the colour of the first one shown.
  std::vector<const CRecorderChannel*> watched;
  // The pointers are collected under the lock, but after it they are only compared as addresses
  // and not followed.
  std::vector<const CRecorderChannel*> channels;
  {
    korvel::CLockGuard guard(m_pView->DataLock());
    CDataRecorder* recorder = m_pView->GetCurrentRecorder();
    CRecorderBuffer* buffer = recorder != nullptr ? recorder->GetBuffer() : nullptr;
    std::u16string unit;
    // Without a buffer, delay and total both stay 0.
    if (buffer != nullptr) {
      buffer->GetTimeDelay(delay, unit);
      buffer->GetTotalTime(total, unit);
    }
    const CTriggerMode* mode = nullptr;
    const CTriggerBase* trigger = recorder != nullptr ? ChosenTrigger(*recorder, &mode) : nullptr;
    if (const auto* channelTrigger = dynamic_cast<const CTriggerChannel*>(trigger))
      watched.push_back(channelTrigger->GetChannel().GetChannel());
    // A condition can sit on the trigger itself or on its chosen mode, so both configurations are
    // searched.
    for (const CTriggerConfiguration* configuration : {trigger != nullptr ? trigger->GetConfiguration() : nullptr,
                                                       mode != nullptr ? mode->GetConfiguration() : nullptr}) {
      if (configuration == nullptr) continue;
      for (const auto& condition : configuration->GetConditions()) {
        if (const CRecorderChannelReference* reference = condition->GetSelectedChannel())
          watched.push_back(reference->GetChannel());
      }
    }
    // The list ends at the first null channel and so holds none. A null pointer in watched, from a
    // reference without a channel, can therefore match nothing.
    for (std::size_t i = 0; recorder != nullptr && recorder->GetChannel(i) != nullptr; ++i)
      channels.push_back(recorder->GetChannel(i));
  }
  for (std::size_t i = 0; i < m_live.GetSeriesCount(); ++i) {
    // Each series of the live chart gets the delay, including hidden ones, so a curve ticked later
    // already has the right trigger time.
    if (auto* series = dynamic_cast<CChartFixDivLineSerie*>(m_live.GetSeriesAt(i))) series->SetTriggerTime(delay);
  }
  if (CListCtrl* list = Curves()) {
    for (int item = 0; item < list->GetItemCount(); ++item) {
      const auto index = static_cast<std::size_t>(list->GetItemData(item));
      // Rows are tried from the top, and the first that is ticked and watched gives the colour. If
      // none fits, the cursor keeps the colour it was created with.
      if (!list->GetCheck(item) || index >= channels.size() ||
          std::find(watched.begin(), watched.end(), channels[index]) == watched.end()) {
        continue;
      }
      cursor->SetColour(CurveColour(index));
      break;
    }
  }
  cursor->SetTriggerPosition(delay, 0, total);
  m_live.Redraw();
}

namespace {

// The name of the variable a trigger watches: a channel trigger's recorded variable, a parameter trigger's
// parameter, else the parameter its conditions compare; empty without one.
std::u16string TriggerVariable(const CTriggerBase& trigger, const CTriggerMode* mode) {
  const CParameterEntry* entry = nullptr;
  if (const auto* channelTrigger = dynamic_cast<const CTriggerChannel*>(&trigger)) {
    CParameterEntry* selected = nullptr;
    // A channel without a selected entry leaves entry null, and the search goes on in the
    // conditions below.
    if (const CRecorderChannel* channel = channelTrigger->GetChannel().GetChannel();
        channel != nullptr && channel->GetSelectedEntry(selected)) {
      entry = selected;
    }
  } else if (const auto* parameterTrigger = dynamic_cast<const CTriggerParameter*>(&trigger)) {
    entry = parameterTrigger->GetParameter().GetEntry();
  }
  for (const CTriggerConfiguration* configuration :
       {trigger.GetConfiguration(), mode != nullptr ? mode->GetConfiguration() : nullptr}) {
    // The first entry found wins, and the trigger's own configuration comes before that of the
    // mode.
    if (entry != nullptr || configuration == nullptr) continue;
    for (const auto& condition : configuration->GetConditions()) {
      if (entry == nullptr && condition->GetSelectedParameter() != nullptr)
        entry = condition->GetSelectedParameter()->GetEntry();
    }
  }
  std::u16string name;
  if (entry != nullptr) entry->GetLabel(name);
  return name;
}

}  // namespace

void CDataRecorderDlg::UpdateLegendTexts() {
  CChartFixDivLegend* legend = m_live.GetFixDivLegend();
  if (legend == nullptr || m_pView == nullptr) return;
  // The texts are cleared before the checks that follow, so a missing recorder or trigger leaves
  // an empty legend instead of the previous trigger's texts.
  legend->ClearTriggerConditions();
  legend->SetTriggerDescription(u"");
  legend->SetTriggerVariableDescription(u"");
  legend->SetTriggerTimeText(u"");
  // Held to the end of the method, because the trigger, its conditions and their parameter entries
  // are all reached through the recorder.
  korvel::CLockGuard guard(m_pView->DataLock());
  CDataRecorder* recorder = m_pView->GetCurrentRecorder();
  if (recorder == nullptr) return;
  const CTriggerMode* chosen = nullptr;
  const CTriggerBase* trigger = ChosenTrigger(*recorder, &chosen);
  if (trigger == nullptr) return;
  std::u16string name;
  trigger->GetDisplayName(name);
  legend->SetTriggerDescription(name);
  legend->SetTriggerVariableDescription(TriggerVariable(*trigger, chosen));
  // The limit values the user gave the trigger's conditions, each as the controller holds it, in its unit
  // and with its decimals.
  for (const CTriggerConfiguration* configuration :
       {trigger->GetConfiguration(), chosen != nullptr ? chosen->GetConfiguration() : nullptr}) {
    if (configuration == nullptr) continue;
    for (const auto& condition : configuration->GetConditions()) {
      std::vector<CTriggerConditionValue*> values;
      condition->CollectValues(values);
      for (const CTriggerConditionValue* limit : values) {
        CParameterEntry* entry = limit->GetParameter().GetEntry();
        double value = 0;
        // A value without an attribute, without an entry or without a number to show is passed
        // over, and the others are still listed.
        if (limit->GetAttribute() == nullptr || entry == nullptr || !entry->GetValueAsDouble(value)) continue;
        int decimals = 0;
        entry->GetUnitDecimalPlaces(decimals);
        double multiplier = 1;
        double offset = 0;
        std::u16string unit;
        entry->GetCurrentUnitScaling(multiplier, offset, unit);
        char text[64];
        // The clamp keeps the precision in a sensible range: 12 becomes 9 and -1 becomes 0. A
        // negative precision would make the format fall back to six decimals.
        std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), value);
        const std::u16string number = korvel::text::Utf8ToUtf16(text);
        legend->AddTriggerCondition(
            unit.empty() ? number : limit->GetAttribute()->GetLabels().GetLabel() + u": " + number + u" " + unit);
      }
    }
  }
  double delay = 0;
  std::u16string unit;
  // The time line is filled only when the buffer can tell its delay. The number is rounded to a
  // whole one, so 12.7 with the unit ms reads "13 ms".
  if (CRecorderBuffer* buffer = recorder->GetBuffer(); buffer != nullptr && buffer->GetTimeDelay(delay, unit)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", delay);
    legend->SetTriggerTimeText(korvel::text::Utf8ToUtf16(text) + (unit.empty() ? u"" : u" " + unit));
  }
}
