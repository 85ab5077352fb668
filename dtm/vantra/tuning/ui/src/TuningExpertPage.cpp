/*
 * Runs the expert page, which shows up to three regulators side by side and tunes them in one run.
 * Activating the page ties its columns to the manager's steps and watches the input entries that
 * drive the first column's sliders. Watch callbacks only store a number and post a message, so the
 * controls are changed in message handlers. A start locks the page and hands the poster to the
 * manager; the finished message unlocks it again.
 */
#include <algorithm>

#include "common/MessageDialog.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/tuning/ui/RegulationTuningSheet.h"
#include "dtm/vantra/tuning/ui/TuningResources.h"
#include "platform/resources/resources.h"

namespace korvel::tuning {

namespace {

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

// Priority of the page's online views.
constexpr std::uint32_t kWatchPriority = 5;

}  // namespace

// The ranges cover the buttons of all columns. The handlers look for the column that owns the id,
// and an id that belongs to none has no effect.
BEGIN_MESSAGE_MAP(CTuningExpertPage, CTuningPage)
ON_BN_CLICKED(IDC_TUNING_START, &CTuningExpertPage::OnStart)
ON_CONTROL_RANGE(BN_CLICKED, 113, 120, &CTuningExpertPage::OnIdentify)
ON_CONTROL_RANGE(BN_CLICKED, 161, 164, &CTuningExpertPage::OnShowParameters)
ON_WM_HSCROLL()
ON_MESSAGE(WM_TUNING_FINISHED, &CTuningExpertPage::OnTuningFinished)
ON_MESSAGE(WM_TUNING_STEP_STARTED, &CTuningExpertPage::OnStepStarted)
ON_MESSAGE(WM_TUNING_VALUE_ARRIVED, &CTuningExpertPage::OnValueArrived)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTuningExpertPage::CTuningExpertPage() : CTuningPage(IDD_TUNING_EXPERT) {}

CTuningExpertPage::~CTuningExpertPage() {
  // The poster loses its window first, so a value that still arrives while the watches are being
  // dropped is no longer posted.
  m_Poster.SetWindow(nullptr);
  DropWatches();
}

BOOL CTuningExpertPage::OnInitDialog() {
  CTuningPage::OnInitDialog();
  m_Poster.SetWindow(GetSafeHwnd());
  for (int n = 0; n < 3; ++n) m_Columns[n].Bind(this, kExpertColumns[n]);
  AttachHelpButton(48, 2, 4, 0);
  return TRUE;
}

bool CTuningExpertPage::OnStiffnessValue(double value) {
  // The slider works in half units: 12.5 becomes 25, and 12.7 gives 25.4, which is cut to 25. The
  // number is stored before the post, so the handler finds it in place.
  m_nOnlineStiffness.store(static_cast<std::int32_t>(value * 2.0));
  return m_Poster.Post(WM_TUNING_VALUE_ARRIVED);
}

bool CTuningExpertPage::OnIxrValue(double value) {
  // Kept in whole units, unlike the stiffness, so 12.7 becomes 12.
  m_nOnlineIxr.store(static_cast<std::int32_t>(value));
  return m_Poster.Post(WM_TUNING_VALUE_ARRIVED);
}

// Kind 0 feeds the stiffness and any other kind the Ixr value. A null entry or a failed step
// returns false and leaves no watch behind.
bool CTuningExpertPage::WatchEntry(CParameterEntry* entry, int kind) {
  if (entry == nullptr || m_pConnections == nullptr) return false;
  // The parameter keeps the address of the callback inside this object. Allocating each watch
  // separately keeps that address fixed when m_Watches grows.
  auto watch = std::make_unique<Watch>();
  watch->invokeId = CParameterConnectionManagerBase::NewInvokeId();
  watch->callback.Init(this, kind);
  if (!m_pConnections->ConnectEntry(watch->invokeId, entry->GetIndex(), entry->GetSubIndex(), &watch->parameter) ||
      watch->parameter == nullptr) {
    return false;
  }
  if (!watch->parameter->AddInternalView(watch->invokeId, kWatchPriority, &watch->callback, kViewDouble)) {
    // The entry is already connected at this point, so it has to be disconnected before the watch
    // is thrown away.
    m_pConnections->DisconnectEntry(watch->invokeId, watch->parameter);
    return false;
  }
  // Copied out because the move below empties the watch pointer, while UpdateNow still needs the
  // parameter.
  CConnectedParameter* parameter = watch->parameter;
  m_Watches.push_back(std::move(watch));
  // The present value first; the update thread brings the later ones.
  double value = 0.0;
  entry->GetValueAsDouble(value);
  if (kind == 0) {
    m_nOnlineStiffness.store(static_cast<std::int32_t>(value * 2.0));
  } else {
    m_nOnlineIxr.store(static_cast<std::int32_t>(value));
  }
  m_pConnections->UpdateNow(parameter);
  return true;
}

void CTuningExpertPage::DropWatches() {
  for (auto& watch : m_Watches) {
    if (m_pConnections == nullptr || watch->parameter == nullptr) continue;
    // Undoes WatchEntry in reverse order. The view must be gone before the list is cleared, or the
    // parameter would call a callback that no longer exists.
    watch->parameter->RemoveInternalView(watch->invokeId, &watch->callback);
    m_pConnections->DisconnectEntry(watch->invokeId, watch->parameter);
  }
  m_Watches.clear();
  for (CExpertRegulator& column : m_Columns) {
    column.SetStiffnessLink(false);
    column.SetIxrLink(false);
  }
}

BOOL CTuningExpertPage::OnSetActive() {
  // The columns hold plain pointers to the manager's steps, and the mode page may have built a new
  // list since the last visit, so the old ones are cleared first.
  for (CExpertRegulator& column : m_Columns) column.SetRegulator(nullptr);
  std::size_t steps = 0;
  if (m_pManager != nullptr) {
    for (const auto& step : m_pManager->GetSteps()) {
      ++steps;
      const int column = step->GetColumn();
      // Steps count columns from 1, so column 2 fills m_Columns[1].
      if (column >= 1 && column <= 3) m_Columns[column - 1].SetRegulator(step.get());
    }
  }
  // Each visit starts without watches; otherwise returning to the page would add a second set.
  DropWatches();
  if (m_pSheet != nullptr && m_Columns[0].GetRegulator() != nullptr) {
    // A current regulator takes its stiffness from the input with function 6, the two speed kinds
    // from function 7. Other kinds have no source, and WatchEntry turns the null down.
    const int kind = m_Columns[0].GetRegulator()->GetKind();
    CParameterEntry* stiffness = kind == kKindCurrent ? m_pSheet->GetInputEntry(6)
                                 : kind == kKindSpeedClosedLoop || kind == kKindSpeedCascade
                                     ? m_pSheet->GetInputEntry(7)
                                     : nullptr;
    if (WatchEntry(stiffness, 0)) {
      m_Columns[0].SetStiffnessLink(true);
      SetDlgItemText(IDC_TUNING_INPUT_A, m_pSheet->GetInputNameA().c_str());
    }
  }
  if (m_pSheet != nullptr && WatchEntry(m_pSheet->GetInputEntry(8), 1)) {
    m_Columns[0].SetIxrLink(true);
    SetDlgItemText(IDC_TUNING_INPUT_B, m_pSheet->GetInputNameB().c_str());
  }
  for (CExpertRegulator& column : m_Columns) {
    column.CreateChart(this);
    column.FillChart();
  }
  std::u16string header = Text(IDS_TUNING_EXPERT_TUNING);
  if (CParameterEntry* mode = m_pSheet != nullptr ? m_pSheet->GetDictionaryEntry(0x4020, 2) : nullptr)
    header += u" - " + ValueText(*mode);
  SetDlgItemText(IDC_TUNING_HEADER, header.c_str());
  CRect client;
  GetClientRect(&client);
  // Each step takes a third of the designed width, so 900 with two steps gives 600. The division
  // comes first and drops its remainder: 1000 with three steps gives 999.
  Activate(m_DesignedSize.cx / 3 * static_cast<int>(steps), client.Height(), PSWIZB_BACK | PSWIZB_FINISH);
  // The Start button stays at the right edge of the page, however many columns it has.
  if (CWnd* start = GetDlgItem(IDC_TUNING_START)) {
    CRect place;
    start->GetWindowRect(&place);
    ScreenToClient(&place);
    CRect page;
    GetClientRect(&page);
    // Measured after Activate, so the new width counts: on a page 600 wide, a button of 80 starts
    // at 510. The lower limit of 0 keeps it on a very narrow page.
    start->MoveWindow(std::max(0, page.Width() - place.Width() - 10), place.top, place.Width(), place.Height());
  }
  RefreshColumns();
  return CTuningPage::OnSetActive();
}

void CTuningExpertPage::RefreshColumns() {
  for (CExpertRegulator& column : m_Columns) {
    column.HideAll();
    column.ShowAll();
    column.UpdateTextsAndRanges();
    column.EnableControls(!m_bRunning);
  }
  for (CExpertRegulator& column : m_Columns) {
    column.Exchange(1);
    column.EnableControls(!m_bRunning);
    column.UpdatePicture();
  }
  // Comes last because a slider clips a position outside its range, and the ranges are only set in
  // the first loop.
  RefreshControls();
}

void CTuningExpertPage::RefreshControls() {
  // The online values drive the first column's sliders.
  CExpertRegulator& first = m_Columns[0];
  // A linked value replaces the column's own on every refresh, so the slider follows the input.
  // Without a link the column keeps what the user set.
  if (first.HasStiffnessLink()) first.SetStiffness(m_nOnlineStiffness.load());
  if (first.HasIxrLink()) first.SetIxr(m_nOnlineIxr.load());
  for (CExpertRegulator& column : m_Columns) {
    if (column.GetRegulator() == nullptr) continue;
    CheckDlgButton(column.Controls().identify, column.GetIdentify() != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(column.Controls().stiffness)))
      slider->SetPos(column.GetStiffness());
    // A control id of 0 means that the column has no such slider.
    if (column.Controls().ixr != 0) {
      if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(column.Controls().ixr))) slider->SetPos(column.GetIxr());
    }
  }
}

LRESULT CTuningExpertPage::OnValueArrived(WPARAM, LPARAM) {
  RefreshControls();
  return 0;
}

// Marks a column for identification and shows it as no longer dimensioned. The link to the cascade
// goes one way: a change to the current loop resets the cascade in the first column, but a change
// to the cascade leaves the current loop alone.
void CTuningExpertPage::MakeUndimensioned(int n) {
  CExpertRegulator& column = m_Columns[n];
  if (column.GetRegulator() == nullptr) return;
  column.SetIdentify(1);
  column.SetSavedState(kStateUndimensioned);
  column.UpdatePicture();
  column.EnableControls(!m_bRunning);
  CRegulator* first = m_Columns[0].GetRegulator();
  // The speed cascade identifies again with its inner current loop.
  if (n > 0 && column.GetRegulator()->GetKind() == kKindCurrent && first != nullptr &&
      first->GetKind() == kKindSpeedCascade) {
    CheckDlgButton(m_Columns[0].Controls().identify, BST_CHECKED);
    m_Columns[0].SetIdentify(1);
    m_Columns[0].SetSavedState(kStateUndimensioned);
    m_Columns[0].UpdatePicture();
    m_Columns[0].EnableControls(!m_bRunning);
  }
}

void CTuningExpertPage::OnIdentify(UINT id) {
  for (int n = 0; n < 3; ++n) {
    if (m_Columns[n].Controls().identify != static_cast<int>(id)) continue;
    if (IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED) MakeUndimensioned(n);
  }
}

void CTuningExpertPage::OnHScroll(UINT code, UINT /*position*/, CScrollBar* bar) {
  // A stiffness slider let go.
  if (code != TB_ENDTRACK || bar == nullptr) return;
  for (int n = 0; n < 3; ++n) {
    if (bar->GetDlgCtrlID() != m_Columns[n].Controls().stiffness) continue;
    // A slider reports its movement through the scroll bar pointer, so the cast goes by way of the
    // common window class to reach the real control.
    if (auto* slider = dynamic_cast<CSliderCtrl*>(static_cast<CWnd*>(bar))) m_Columns[n].SetStiffness(slider->GetPos());
    // Set here because MakeUndimensioned ticks only the first column's box, and only for a
    // cascade.
    CheckDlgButton(m_Columns[n].Controls().identify, BST_CHECKED);
    MakeUndimensioned(n);
  }
}

void CTuningExpertPage::OnShowParameters(UINT id) {
  for (int n = 0; n < 3; ++n) {
    if (m_Columns[n].Controls().parameters != static_cast<int>(id)) continue;
    for (CExpertRegulator& column : m_Columns) column.Exchange(0);
    m_Columns[n].OpenParameters(m_pSheet);
    for (CExpertRegulator& column : m_Columns) column.Exchange(1);
    for (CExpertRegulator& column : m_Columns) column.UpdatePicture();
    RefreshControls();
  }
}

void CTuningExpertPage::OnStart() {
  if (m_bRunning) {
    // Aborting only raises a flag. The page stays in its running state until the finished message
    // arrives, so the controls remain locked and cancelling is still refused.
    if (m_pManager != nullptr) m_pManager->SetAbort(true);
    SetDlgItemText(IDC_TUNING_START, Text(IDS_TUNING_START).c_str());
    if (m_pSheet != nullptr) m_pSheet->SetDeviceAccess(true);
    return;
  }
  if (m_pManager == nullptr || m_pSheet == nullptr) return;
  if (ShowMessageDialog(1, Text(IDS_TUNING_SYSTEM_WILL_MOVE), CStdStr<WCHAR>(), Text(IDS_TUNING_RUN_FREELY),
                        Text(IDS_TUNING_CONTINUE)) != korvel::common::IDYES) {
    return;
  }
  for (CExpertRegulator& column : m_Columns) column.Exchange(0);
  for (CExpertRegulator& column : m_Columns) column.EnableControls(false);
  m_pSheet->EnableWizardButtons(false);
  // The connection is taken before the mask is cleared, because clearing it writes to the
  // controller. False leaves the mask saved at the opening untouched.
  m_pSheet->SetDeviceAccess(false);
  m_pSheet->ClearObject4122(false);
  // If the manager does not start, the locks and the connection are undone right here, since no
  // finished message will follow.
  if (!m_pManager->Start(&m_Poster)) {
    for (CExpertRegulator& column : m_Columns) column.EnableControls(true);
    m_pSheet->EnableWizardButtons(true);
    m_pSheet->SetDeviceAccess(true);
    return;
  }
  // The worker's messages are posted to this thread, so the finished handler cannot run before the
  // busy state has been set.
  SetBusy(true);
  SetDlgItemText(IDC_TUNING_START, Text(IDS_TUNING_ABORT).c_str());
}

LRESULT CTuningExpertPage::OnStepStarted(WPARAM, LPARAM) {
  for (CExpertRegulator& column : m_Columns) {
    if (column.GetRegulator() == nullptr) continue;
    column.SetSavedState(column.GetRegulator()->GetState());
    column.UpdatePicture();
  }
  RefreshControls();
  return 0;
}

LRESULT CTuningExpertPage::OnTuningFinished(WPARAM, LPARAM) {
  if (m_pSheet != nullptr) m_pSheet->EnableWizardButtons(true);
  SetDlgItemText(IDC_TUNING_START, Text(IDS_TUNING_START).c_str());
  // Must come before RefreshColumns, which enables the controls according to m_bRunning.
  SetBusy(false);
  RefreshColumns();
  for (CExpertRegulator& column : m_Columns) column.FillChart();
  if (m_pSheet != nullptr) m_pSheet->SetDeviceAccess(true);
  return 1;
}

void CTuningExpertPage::SetBusy(bool busy) {
  m_bRunning = busy;
  // The Start button is spared because it serves as the abort button during a run.
  ShowBusyCursor(busy, GetDlgItem(IDC_TUNING_START));
}

LRESULT CTuningExpertPage::OnWizardBack() { return IDD_TUNING_MODE; }

BOOL CTuningExpertPage::OnWizardFinish() {
  // The inputs are checked first, because FinishTuning puts the mask back and with it the
  // functions of the inputs. FALSE keeps the wizard open.
  if (m_pSheet == nullptr || !m_pSheet->EnsureInputsDisable(false)) return FALSE;
  return m_pSheet->FinishTuning() ? TRUE : FALSE;
}

// The sheet asks this before it restores the backup, so a run has to end or be aborted before
// cancelling works.
BOOL CTuningExpertPage::OnQueryCancel() { return m_bRunning ? FALSE : TRUE; }

void CTuningExpertPage::OnDestroy() { DropWatches(); }

}  // namespace korvel::tuning
