/*
 * Edits the parameters of one regulator column by hand in a modal dialog. The caller sets the
 * context first; initialisation then binds the rows to their controls and loads them, keeping a
 * copy of the values and of the regulator's state. The check box changes that state at once,
 * whereas typed text reaches the entries with OK, which then writes them through the sheet. Cancel
 * puts the copied state and values back.
 */
#include "dtm/vantra/tuning/ui/DimensioningParameterDlg.h"

#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/tuning/ui/ExpertRegulator.h"
#include "dtm/vantra/tuning/ui/RegulationTuningSheet.h"
#include "dtm/vantra/tuning/ui/TuningResources.h"

namespace korvel::tuning {

namespace {

CRect ChildRect(CWnd& parent, int id) {
  CRect rect;
  if (CWnd* child = parent.GetDlgItem(id)) {
    child->GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
  }
  return rect;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDimensioningParameterDlg, CExtStandaloneResizableDialogHelpProvider)
ON_BN_CLICKED(IDC_TUNING_DIMENSION_MANUALLY, &CDimensioningParameterDlg::OnDimensionManually)
END_MESSAGE_MAP()

CDimensioningParameterDlg::CDimensioningParameterDlg()
    : CExtStandaloneResizableDialogHelpProvider(IDD_TUNING_DIMENSIONING) {}

CDimensioningParameterDlg::~CDimensioningParameterDlg() = default;

// Must run before DoModal(), since OnInitDialog() leads to OnShown(), which reads both pointers.
// Either may be null: without a column there is no regulator to ask, and m_nManual becomes 0.
void CDimensioningParameterDlg::SetContext(CExpertRegulator* column, CRegulationTuningSheet* sheet) {
  m_pColumn = column;
  m_pSheet = sheet;
  CRegulator* regulator = column != nullptr ? column->GetRegulator() : nullptr;
  m_nManual = regulator != nullptr && regulator->GetState() == kStateManuallyDimensioned ? 1 : 0;
}

BOOL CDimensioningParameterDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  for (std::size_t n = 0; n < kRows.size(); ++n) {
    m_Edits[n].SubclassDlgItem(static_cast<UINT>(kRows[n].second), this);
    m_Rows[n].SetLabel(GetDlgItem(kRows[n].first));
    m_Rows[n].SetControl(&m_Edits[n]);
  }
  // Runs last because it fills the rows and hides unused ones, which needs the labels and edits
  // attached above.
  OnShown();
  return TRUE;
}

void CDimensioningParameterDlg::OnShown() {
  CRegulator* regulator = m_pColumn != nullptr ? m_pColumn->GetRegulator() : nullptr;
  // -1 stands for no regulator; OnCancel() restores a state only from 0 upwards.
  m_nSavedState = regulator != nullptr ? regulator->GetState() : -1;
  m_Backup.clear();
  if (m_pColumn != nullptr) {
    // Copies instead of pointers, because OnOK() changes these same entries and a failed write can
    // still be followed by Cancel.
    for (const auto& [key, entry] : m_pColumn->GetParameters())
      m_Backup[key] = std::make_unique<CParameterEntry>(*entry);
  }
  const int count = m_pColumn != nullptr ? static_cast<int>(m_pColumn->GetParameters().size()) : 0;
  const int spare = static_cast<int>(kRows.size()) - count;
  // m_bShortened limits this to one time, as a second pass would shift the already moved controls
  // again. With two spare rows and labels 20 pixels apart, shift is 40.
  if (spare > 0 && !m_bShortened) {
    // The rows without parameter go: what is below them moves up and the dialog becomes lower.
    const int shift = spare * (ChildRect(*this, kRows[1].first).top - ChildRect(*this, kRows[0].first).top);
    for (const int id : {IDC_TUNING_DIMENSION_MANUALLY, IDC_TUNING_DIMENSIONING_SEPARATOR, IDOK, IDCANCEL}) {
      CWnd* control = GetDlgItem(id);
      if (control == nullptr) continue;
      const CRect place = ChildRect(*this, id);
      control->MoveWindow(place.left, place.top - shift, place.Width(), place.Height());
    }
    CRect frame;
    GetWindowRect(&frame);
    CRect client;
    GetClientRect(&client);
    MoveWindow(frame.left, frame.top, client.Width(), client.Height() - shift);
    m_bShortened = true;
  }
  std::size_t row = 0;
  if (m_pColumn != nullptr) {
    for (const auto& [key, entry] : m_pColumn->GetParameters()) {
      // Parameters beyond the last row get no edit, but OnOK() still writes them.
      if (row == m_Rows.size()) break;
      m_Rows[row++].SetEntry(entry);
    }
  }
  for (; row < m_Rows.size(); ++row) m_Rows[row].SetEntry(nullptr);
  for (CGuiParameterEdit& binding : m_Rows) {
    if (binding.GetEntry() != nullptr) {
      binding.UpdateControl();
    } else {
      binding.Hide();
    }
  }
  EnableRows();
  if (m_pColumn != nullptr && m_pSheet != nullptr) {
    if (CWnd* subtitle = m_pSheet->GetExpertPage().GetDlgItem(m_pColumn->Controls().subtitle))
      SetDlgItemText(IDC_TUNING_HEADER, subtitle->GetWindowText().c_str());
    if (CWnd* caption = GetDlgItem(IDC_TUNING_HEADER)) caption->SetFont(m_pSheet->GetHeaderFont());
  }
  CheckDlgButton(IDC_TUNING_DIMENSION_MANUALLY, m_nManual != 0 ? BST_CHECKED : BST_UNCHECKED);
  AttachHelpButton(48, 2, 6, 0);
}

// With manual entry off, the rows are reloaded from their entries before they are locked, so text
// typed but not stored is dropped.
void CDimensioningParameterDlg::EnableRows() {
  if (m_nManual == 0) {
    for (CGuiParameterEdit& binding : m_Rows) {
      if (binding.GetEntry() != nullptr) binding.UpdateControl();
    }
  }
  for (CExtEditHelpContextMenuProvider& edit : m_Edits) {
    if (edit.GetSafeHwnd() != nullptr) edit.EnableWindow(m_nManual != 0 ? TRUE : FALSE);
  }
  Invalidate();
}

void CDimensioningParameterDlg::OnDimensionManually() {
  m_nManual = IsDlgButtonChecked(IDC_TUNING_DIMENSION_MANUALLY) == BST_CHECKED ? 1 : 0;
  if (CRegulator* regulator = m_pColumn != nullptr ? m_pColumn->GetRegulator() : nullptr) {
    // Unticking returns to the state found on opening, unless that was the manual one itself: then
    // the regulator becomes undimensioned, since going back would leave it manual.
    const std::int32_t restored = m_nSavedState == kStateManuallyDimensioned ? kStateUndimensioned : m_nSavedState;
    regulator->SetState(m_nManual != 0 ? kStateManuallyDimensioned : restored);
  }
  CheckDlgButton(IDC_TUNING_DIMENSION_MANUALLY, m_nManual != 0 ? BST_CHECKED : BST_UNCHECKED);
  EnableRows();
}

void CDimensioningParameterDlg::OnOK() {
  // The rows are stored before the first write. If a write then fails, the entries keep the new
  // values while m_Backup still holds those from opening.
  for (CGuiParameterEdit& binding : m_Rows) {
    if (binding.GetEntry() != nullptr) binding.StoreValue();
  }
  if (m_pColumn != nullptr && m_pSheet != nullptr) {
    for (const auto& [key, entry] : m_pColumn->GetParameters()) {
      // A failed write keeps the dialog open: the user may try again or cancel.
      if (!m_pSheet->WriteEntryWithReport(entry)) return;
    }
  }
  EndDialog(IDOK);
}

void CDimensioningParameterDlg::OnCancel() {
  if (CRegulator* regulator = m_pColumn != nullptr ? m_pColumn->GetRegulator() : nullptr) {
    if (m_nSavedState >= 0) regulator->SetState(m_nSavedState);
  }
  if (m_pColumn != nullptr) {
    // Matched by key, so a copy whose entry has gone from the column is skipped.
    for (const auto& [key, copy] : m_Backup) {
      const auto found = m_pColumn->GetParameters().find(key);
      if (found != m_pColumn->GetParameters().end() && found->second != nullptr)
        found->second->SetActualValue(*copy->GetActualValue());
    }
  }
  EndDialog(IDCANCEL);
}

}  // namespace korvel::tuning
