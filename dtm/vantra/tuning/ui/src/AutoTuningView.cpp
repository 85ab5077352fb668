/*
 * Builds one child dialog per regulator step of the run and keeps it in step with the manager. The
 * page copies titles, states and result texts from the manager's steps into the column models, and
 * each column's 200 ms timer carries changes from its model to the screen, so most updates need no
 * direct call. The start button only posts a message to the page, which decides from its running
 * flag whether to begin or abort. A run that has started ends for the page with the finish
 * message, which unlocks the wizard, redraws the charts and returns the device access.
 */
#include "dtm/vantra/tuning/ui/AutoTuningView.h"

#include "common/MessageDialog.h"
#include "dtm/vantra/tuning/ui/TuningResources.h"
#include "platform/resources/resources.h"

namespace korvel::tuning {

namespace {

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

// Gives the child's place in the parent's client coordinates, the system MoveWindow expects for a
// child window; GetWindowRect alone gives screen coordinates.
CRect ChildRect(CWnd& parent, int id) {
  CRect rect;
  if (CWnd* child = parent.GetDlgItem(id)) {
    child->GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
  }
  return rect;
}

// Hands the bitmap resource's bytes to the static control. If the control is not a CStatic or the
// resource is not found, the picture is left as it was.
void ShowBitmap(CWnd& parent, int control, WORD bitmap) {
  auto* picture = dynamic_cast<CStatic*>(parent.GetDlgItem(control));
  const korvel::resources::FileResource* file = korvel::resources::FindFile(
      korvel::resources::ResId(korvel::resources::kTypeBitmap), korvel::resources::ResId(bitmap));
  if (picture != nullptr && file != nullptr) picture->SetImageData(file->data.data(), file->data.size());
}

}  // namespace

// --- column -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAutoTuningColumn, CExtStandaloneResizableDialogHelpProvider)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAutoTuningColumn::CAutoTuningColumn(int index, std::unique_ptr<AutoTuningColumnModel> model)
    : CExtStandaloneResizableDialogHelpProvider(IDD_TUNING_AUTO_COLUMN), m_nIndex(index), m_pModel(std::move(model)) {}

// The order matters: the picture control is subclassed before RefreshPicture draws into it, and
// the timer starts last, when the controls it refreshes are set up.
BOOL CAutoTuningColumn::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  m_nWidth = client.Width();
  m_nHeight = client.Height();
  if (CWnd* separator = GetDlgItem(IDC_TUNING_COLUMN_SEPARATOR)) {
    const CRect line = ChildRect(*this, IDC_TUNING_COLUMN_SEPARATOR);
    // Only the first column keeps its verification label. Later columns hide theirs and run their
    // line from the left edge to 2 pixels past the width, so no gap shows at the border.
    if (m_nIndex > 0) {
      // The separators of neighbouring columns join into one line.
      if (CWnd* label = GetDlgItem(IDC_TUNING_COLUMN_VERIFICATION)) label->ShowWindow(SW_HIDE);
      separator->MoveWindow(0, line.top, m_nWidth + 2, line.Height());
    } else {
      separator->MoveWindow(line.left, line.top, m_nWidth, line.Height());
    }
  }
  m_Picture.SubclassDlgItem(IDC_TUNING_COLUMN_PICTURE, this);
  if (m_pModel) {
    SetDlgItemText(IDC_TUNING_COLUMN_TITLE, m_pModel->title.c_str());
    SetDlgItemText(IDC_TUNING_COLUMN_SUBTITLE, m_pModel->subtitle.c_str());
    // The model only borrows the chart window, which is a member of this column. The pointer stays
    // null if there is no verification or the window could not be created, and UpdateCharts skips
    // such a model.
    if (m_pModel->hasVerification && m_pModel->chart == nullptr) {
      const CRect area = ChildRect(*this, IDC_TUNING_COLUMN_CHART);
      if (m_Chart.Create(nullptr, u"GraphWindow", WS_CHILD | WS_VISIBLE, area, this, 1)) m_pModel->chart = &m_Chart;
    }
  }
  RefreshStepText();
  RefreshPicture();
  SetTimer(kTimer, kTimerPeriod);
  AttachHelpButton(48, 2, 2, 0);
  return TRUE;
}

// Hides the label for a regulator without verification. Otherwise it writes the text only when it
// differs, because the timer comes by five times a second and would repaint the label each time.
void CAutoTuningColumn::RefreshStepText() {
  CWnd* label = GetDlgItem(IDC_TUNING_COLUMN_STEP);
  if (label == nullptr || !m_pModel) return;
  if (!m_pModel->hasVerification) {
    label->ShowWindow(SW_HIDE);
    return;
  }
  if (label->GetWindowText() != m_pModel->stepText) label->SetWindowText(m_pModel->stepText.c_str());
}

// Acts only on a change of state, so the timer does not restart the picture's animation at every
// tick. The shown state starts at -1, which makes the first call draw for any state from 0 to 4.
void CAutoTuningColumn::RefreshPicture() {
  if (!m_pModel || m_pModel->state == m_nShownState) return;
  m_nShownState = m_pModel->state;
  ShowStatePicture(m_Picture, m_nShownState);
}

void CAutoTuningColumn::Refresh() {
  Invalidate();
  RefreshStepText();
  // Forgetting the shown state forces the picture to be set again even though the model's state is
  // unchanged.
  m_nShownState = -1;
  RefreshPicture();
}

void CAutoTuningColumn::OnTimer(UINT_PTR id) {
  if (id != kTimer || !m_pModel) return;
  if (m_pModel->hasVerification) RefreshStepText();
  RefreshPicture();
}

void CAutoTuningColumn::OnDestroy() {
  KillTimer(kTimer);
  m_Picture.Stop();
}

// --- view ---------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAutoTuningView, CExtStandaloneResizableDialogHelpProvider)
ON_BN_CLICKED(IDC_TUNING_START, &CAutoTuningView::OnStart)
ON_WM_SIZE()
END_MESSAGE_MAP()

CAutoTuningView::CAutoTuningView() : CExtStandaloneResizableDialogHelpProvider(IDD_TUNING_AUTO_VIEW) {}

// Removes the columns while the view is still complete, as they are its child windows.
CAutoTuningView::~CAutoTuningView() { RemoveAllColumns(); }

BOOL CAutoTuningView::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  SetDlgItemText(IDC_TUNING_VIEW_STATUS, Text(IDS_TUNING_STATUS_DISPLAY).c_str());
  SetDlgItemText(IDC_TUNING_VIEW_UNDIMENSIONED, Text(IDS_TUNING_UNDIMENSIONED).c_str());
  SetDlgItemText(IDC_TUNING_VIEW_DIMENSIONED, Text(IDS_TUNING_DIMENSIONED).c_str());
  SetDlgItemText(IDC_TUNING_START, Text(IDS_TUNING_START).c_str());
  ShowBitmap(*this, IDC_TUNING_VIEW_RED, IDB_TUNING_RED);
  ShowBitmap(*this, IDC_TUNING_VIEW_GREEN, IDB_TUNING_GREEN);
  AttachHelpButton(48, 2, 2, 0);
  return TRUE;
}

// Takes over the model on success, leaving the caller's pointer null. Without a window or a model
// it returns false and touches nothing.
bool CAutoTuningView::AddColumn(std::unique_ptr<AutoTuningColumnModel>& model) {
  if (GetSafeHwnd() == nullptr || !model) return false;
  const int y = ChildRect(*this, IDC_TUNING_VIEW_CONTROLLER).bottom + 16;
  auto column = std::make_unique<CAutoTuningColumn>(GetColumnCount(), std::move(model));
  if (!column->Create(IDD_TUNING_AUTO_COLUMN, this)) {
    model.reset(column->GetModel());
    return false;
  }
  // The column is not in the list yet, so the count is its own index: the first gets id 600, the
  // second 601.
  column->SetDlgCtrlID(kFirstColumnId + GetColumnCount());
  int x = 4;
  if (!m_Columns.empty()) {
    CRect last;
    m_Columns.back()->GetWindowRect(&last);
    ScreenToClient(&last);
    x = last.right;
  }
  CRect place;
  column->GetWindowRect(&place);
  column->MoveWindow(x, y, place.Width(), place.Height());
  column->ShowWindow(SW_SHOW);
  CRect columnClient;
  column->GetClientRect(&columnClient);
  m_Columns.push_back(std::move(column));
  CRect client;
  GetClientRect(&client);
  // The new column is already counted here. With columns 200 wide, the second one makes the view
  // (200 + 4) * 2 = 408 wide, and a parent of 412 or less is set to 412.
  const int width = (columnClient.Width() + 4) * GetColumnCount();
  CRect own;
  GetWindowRect(&own);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&own);
  MoveWindow(own.left, own.top, width, client.Height());
  if (CWnd* parent = GetParent()) {
    CRect parentRect;
    parent->GetWindowRect(&parentRect);
    if (width + 4 >= parentRect.Width()) {
      CRect parentPlace = parentRect;
      // The parent's rectangle is in screen coordinates; if the parent is itself a child, it must
      // be moved in its own parent's coordinates.
      if (CWnd* grand = parent->GetParent()) grand->ScreenToClient(&parentPlace);
      parent->MoveWindow(parentPlace.left, parentPlace.top, width + 4, parentRect.Height());
    }
  }
  return true;
}

// Destroys the windows before the objects, so that each column's OnDestroy still runs on a whole
// object and can stop its timer and picture. Pointers to models or charts obtained earlier are
// invalid afterwards.
void CAutoTuningView::RemoveAllColumns() {
  for (auto& column : m_Columns) {
    if (column->GetSafeHwnd() != nullptr) column->DestroyWindow();
  }
  m_Columns.clear();
}

void CAutoTuningView::RefreshColumns() {
  for (auto& column : m_Columns) column->Refresh();
}

// Joins the two texts into the key by which steps and columns are matched, for example "Current"
// and "Axis 1" into "Current@Axis 1". Both sides must build it here, or the lookup finds nothing.
std::u16string CAutoTuningView::MakeColumnKey(const std::u16string& title, const std::u16string& subtitle) {
  return title + u"@" + subtitle;
}

// Returns the first column whose key matches, or null. The model stays owned by its column, so the
// pointer must not be kept beyond RemoveAllColumns.
AutoTuningColumnModel* CAutoTuningView::FindColumnModel(const std::u16string& key) const {
  for (const auto& column : m_Columns) {
    AutoTuningColumnModel* model = column->GetModel();
    if (model != nullptr && MakeColumnKey(model->title, model->subtitle) == key) return model;
  }
  return nullptr;
}

void CAutoTuningView::SetCaption(const std::u16string& text) { SetDlgItemText(IDC_TUNING_HEADER, text.c_str()); }

void CAutoTuningView::SetCaptionFont(CFont* font) {
  if (CWnd* caption = GetDlgItem(IDC_TUNING_HEADER)) caption->SetFont(font);
}

void CAutoTuningView::ResetStartButton() {
  if (CWnd* button = GetDlgItem(IDC_TUNING_START)) {
    button->EnableWindow(TRUE);
    button->SetWindowText(Text(IDS_TUNING_START).c_str());
  }
}

// Changes the caption at once, before the page has decided anything. The page therefore has to
// call ResetStartButton on each path where no run starts.
void CAutoTuningView::OnStart() {
  SetDlgItemText(IDC_TUNING_START, Text(IDS_TUNING_ABORT).c_str());
  if (CWnd* parent = GetParent()) ::PostMessage(parent->GetSafeHwnd(), WM_TUNING_START_OR_ABORT, 0, 0);
}

// Stretches the separator and keeps the button 16 pixels from the right edge, but never closer
// than 8 pixels to the "dimensioned" label. If that does not fit, the view widens itself and asks
// the page for more room.
void CAutoTuningView::OnSize(UINT /*type*/, int cx, int cy) {
  CWnd* separator = GetDlgItem(IDC_TUNING_VIEW_SEPARATOR);
  CWnd* button = GetDlgItem(IDC_TUNING_START);
  if (separator == nullptr || button == nullptr) return;
  const CRect line = ChildRect(*this, IDC_TUNING_VIEW_SEPARATOR);
  separator->MoveWindow(line.left, line.top, std::max(0, cx - line.left - 16), line.Height());
  const CRect place = ChildRect(*this, IDC_TUNING_START);
  // With cx 300, a button 80 wide and the label ending at 250, x is max(204, 258) = 258 and the
  // needed width 354, so the view is widened. A following size message with cx 354 gives 258 and
  // 354 again and returns, which ends the widening.
  const int x = std::max(cx - place.Width() - 16, ChildRect(*this, IDC_TUNING_VIEW_DIMENSIONED).right + 8);
  button->MoveWindow(x, place.top, place.Width(), place.Height());
  const int needed = x + place.Width() + 16;
  if (cx >= needed) return;
  CRect own;
  GetWindowRect(&own);
  CWnd* parent = GetParent();
  if (parent != nullptr) parent->ScreenToClient(&own);
  MoveWindow(own.left, own.top, needed, cy);
  if (parent == nullptr) return;
  CRect parentRect;
  parent->GetWindowRect(&parentRect);
  // Nothing is requested when the parent is already wide enough.
  if (parentRect.Width() > needed + 4) return;
  auto* size = new std::pair<int, int>(needed + 4, parentRect.Height());
  // The receiver frees the pair; a post that fails leaves it here.
  if (::PostMessage(parent->GetSafeHwnd(), WM_TUNING_SIZE_REQUEST, 0, reinterpret_cast<LPARAM>(size)) == FALSE) {
    delete size;
  }
}

// --- page ---------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTuningAutoPage, CTuningPage)
ON_MESSAGE(WM_TUNING_START_OR_ABORT, &CTuningAutoPage::OnStartOrAbort)
ON_MESSAGE(WM_TUNING_SIZE_REQUEST, &CTuningAutoPage::OnViewSizeRequest)
ON_MESSAGE(WM_TUNING_FINISHED, &CTuningAutoPage::OnTuningFinished)
ON_MESSAGE(WM_TUNING_STEP_STARTED, &CTuningAutoPage::OnRegulatorStateChanged)
END_MESSAGE_MAP()

CTuningAutoPage::CTuningAutoPage() : CTuningPage(IDD_TUNING_AUTO) {}

// The manager's worker posts through this poster, so the window is taken from it before the page's
// members go.
CTuningAutoPage::~CTuningAutoPage() { m_Poster.SetWindow(nullptr); }

// The poster gets its window here because the handle does not exist before the dialog is created.
BOOL CTuningAutoPage::OnInitDialog() {
  CTuningPage::OnInitDialog();
  m_Poster.SetWindow(GetSafeHwnd());
  if (m_View.Create(IDD_TUNING_AUTO_VIEW, this)) {
    m_View.SetDlgCtrlID(IDD_TUNING_AUTO_VIEW);
    CRect client;
    GetClientRect(&client);
    m_View.MoveWindow(0, 0, client.Width(), client.Height());
    m_View.ShowWindow(SW_SHOW);
    // The view starts without width: its columns widen it.
    CRect viewClient;
    m_View.GetClientRect(&viewClient);
    m_View.MoveWindow(0, 0, 0, viewClient.Height());
  }
  AttachHelpButton(48, 2, 2, 0);
  return TRUE;
}

BOOL CTuningAutoPage::OnSetActive() {
  CRect client;
  GetClientRect(&client);
  Activate(client.Width(), client.Height(), PSWIZB_BACK | PSWIZB_FINISH);
  m_View.SetCaption(Text(IDS_TUNING_AUTO_TUNING));
  if (m_pSheet != nullptr) m_View.SetCaptionFont(m_pSheet->GetHeaderFont());
  // Existing columns are reused, so returning to the page keeps them; only their charts, texts and
  // pictures are brought up to date. The charts come first because UpdateCharts also sets the step
  // texts that RefreshColumns shows.
  if (m_View.GetColumnCount() > 0) {
    UpdateCharts();
    m_View.RefreshColumns();
    return CTuningPage::OnSetActive();
  }
  if (m_pManager != nullptr) {
    for (const auto& step : m_pManager->GetSteps()) {
      auto model = std::make_unique<AutoTuningColumnModel>();
      model->title = step->GetTitle();
      model->subtitle = step->GetSubtitle();
      model->state = step->GetState();
      if (CVerification* verification = step->GetVerification()) {
        model->hasVerification = true;
        model->stepText = verification->GetResultText();
      }
      // A model whose column could not be made goes here.
      m_View.AddColumn(model);
    }
  }
  return CTuningPage::OnSetActive();
}

// One message serves both purposes, and m_bRunning tells them apart. An abort is only a request:
// the flag stays set until the finish message arrives, so the wizard cannot be cancelled in
// between.
LRESULT CTuningAutoPage::OnStartOrAbort(WPARAM, LPARAM) {
  if (m_bRunning) {
    if (m_pManager != nullptr) m_pManager->SetAbort(true);
    if (m_pSheet != nullptr) m_pSheet->SetDeviceAccess(true);
    return 0;
  }
  const int answer = ShowMessageDialog(1, Text(IDS_TUNING_SYSTEM_WILL_MOVE), CStdStr<WCHAR>(),
                                       Text(IDS_TUNING_RUN_FREELY), Text(IDS_TUNING_CONTINUE), CStdStr<WCHAR>());
  // Any answer but yes leaves the controller untouched and only restores the button's caption.
  if (answer != korvel::common::IDYES || m_pManager == nullptr || m_pSheet == nullptr) {
    m_View.ResetStartButton();
    return 0;
  }
  // The wizard is locked and the connection taken from the other users before the input mask is
  // cleared and the worker started.
  m_pSheet->EnableWizardButtons(false);
  m_pSheet->SetDeviceAccess(false);
  m_pSheet->ClearObject4122(false);
  // If the run does not start, this branch itself unlocks the wizard and returns the access, the
  // work that OnTuningFinished does after a run.
  if (!m_pManager->Start(&m_Poster)) {
    m_pSheet->EnableWizardButtons(true);
    m_View.ResetStartButton();
    m_pSheet->SetDeviceAccess(true);
    return 0;
  }
  SetBusy(true);
  return 0;
}

LRESULT CTuningAutoPage::OnViewSizeRequest(WPARAM, LPARAM lParam) {
  // Takes ownership of the pair first, so it is freed on each return, also when the request is
  // dropped because there are no columns yet.
  std::unique_ptr<std::pair<int, int>> size(reinterpret_cast<std::pair<int, int>*>(lParam));
  if (!size || m_View.GetColumnCount() == 0) return 0;
  CRect view;
  m_View.GetWindowRect(&view);
  if (m_pSheet != nullptr) m_pSheet->ResizeToPage(this, view.Width() - 16, view.Height());
  return 0;
}

// Runs on the page's own thread through the posted message. Texts that UpdateCharts sets after the
// refresh reach the labels at the next timer tick.
LRESULT CTuningAutoPage::OnTuningFinished(WPARAM, LPARAM) {
  if (m_pSheet != nullptr) m_pSheet->EnableWizardButtons(true);
  m_View.ResetStartButton();
  m_View.RefreshColumns();
  UpdateCharts();
  SetBusy(false);
  if (m_pSheet != nullptr) m_pSheet->SetDeviceAccess(true);
  return 1;
}

// Copies the states of all steps rather than one, as the message does not say which regulator
// changed. Only the models are written here; the pictures follow at the columns' next tick.
LRESULT CTuningAutoPage::OnRegulatorStateChanged(WPARAM, LPARAM) {
  if (m_View.GetColumnCount() == 0 || m_pManager == nullptr) return 0;
  for (const auto& step : m_pManager->GetSteps()) {
    AutoTuningColumnModel* model =
        m_View.FindColumnModel(CAutoTuningView::MakeColumnKey(step->GetTitle(), step->GetSubtitle()));
    if (model != nullptr) model->state = step->GetState();
  }
  return 0;
}

// Redraws the chart model and the result text of each step that has both a verification and a
// chart window; the others are passed over.
void CTuningAutoPage::UpdateCharts() {
  if (m_View.GetColumnCount() == 0 || m_pManager == nullptr) return;
  for (const auto& step : m_pManager->GetSteps()) {
    CVerification* verification = step->GetVerification();
    if (verification == nullptr) continue;
    AutoTuningColumnModel* model =
        m_View.FindColumnModel(CAutoTuningView::MakeColumnKey(step->GetTitle(), step->GetSubtitle()));
    if (model == nullptr || model->chart == nullptr) continue;
    verification->DrawChart(model->chart->Model());
    model->chart->Invalidate();
    model->stepText = verification->GetResultText();
  }
}

// Sets the flag and the wait cursor together; the start button is spared because it is the way to
// abort.
void CTuningAutoPage::SetBusy(bool busy) {
  m_bRunning = busy;
  ShowBusyCursor(busy, m_View.GetDlgItem(IDC_TUNING_START));
}

// Dropping the columns makes the next activation build them anew from the manager's steps, which
// may differ after another choice on the type page. The returned id names the page to go to.
LRESULT CTuningAutoPage::OnWizardBack() {
  m_View.RemoveAllColumns();
  return IDD_TUNING_TYPE;
}

// FALSE keeps the wizard open, either because the inputs check did not pass or because finishing
// failed. The check comes first, so nothing is finished when it fails.
BOOL CTuningAutoPage::OnWizardFinish() {
  if (m_pSheet == nullptr || !m_pSheet->EnsureInputsDisable(false)) return FALSE;
  return m_pSheet->FinishTuning() ? TRUE : FALSE;
}

// Refuses Cancel during a run; the user has to abort and wait for the finish message first.
BOOL CTuningAutoPage::OnQueryCancel() { return m_bRunning ? FALSE : TRUE; }

}  // namespace korvel::tuning
