/*
 * Lists the steps that a backup, a firmware download and a restore left behind, one grid row per
 * step, and shows a process's report when the second column of its row is clicked. SetSources has
 * to succeed before the dialog opens, since OnInitDialog builds the grid and at once fills it
 * source by source through AddRows, ReadSteps and AddRow. Once the grid window exists, m_Rows,
 * m_Buttons and the grid rows grow in step, so one index means the same step in all three. A click
 * relies on this: the grid row's index picks the button that PressReport presses.
 */
#include "dtm/vantra/firmware/ui/UpdateHistoryDlg.h"

#include <QIcon>
#include <QPixmap>
#include <algorithm>

#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/FirmwareUpdateResources.h"
#include "platform/ui/image.h"

namespace {

bool AddIcon(CImageList& images, WORD id) {
  const QImage image = korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, id, 16, 16));
  return !image.isNull() && images.Add(QIcon(QPixmap::fromImage(image))) >= 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHistoryGridWnd, CExtGridWndHelpProvider)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

bool CHistoryGridWnd::Setup(CWnd* parent, const RECT& place, UINT id) {
  if (!Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, parent, id, korvel::ui::kGridWindowInput)) return false;
  SetColumns({{std::u16string(CStdStr<WCHAR>(IDS_FWU_HISTORY_NAME).c_str()), 368}, {std::u16string(), 68}});
  m_Images.Create(16, 16);
  // Cells refer to these images by position, so the order failed, passed, report has to agree with
  // kFailedImage, kPassedImage and kReportImage.
  AddIcon(m_Images, IDI_UPDATE_STEP_FAILED);
  AddIcon(m_Images, IDI_UPDATE_STEP_PASSED);
  AddIcon(m_Images, IDI_FIRMWARE_UPDATE_INFO);
  SetImageList(&m_Images);
  return true;
}

void CHistoryGridWnd::OnLButtonDown(UINT, CPoint point) {
  HGRIDROW row = nullptr;
  int column = -1;
  if (onClick && CellFromPoint(point, &row, &column, nullptr)) onClick(row, column);
}

bool CCellReportButton::Press() const { return m_pProcess != nullptr && m_pProcess->ShowReport() != 0; }

CUpdateHistoryDlg::CUpdateHistoryDlg(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(IDD_UPDATE_HISTORY, parent) {}

// Takes all three sources or none: a refused call leaves the members as they were, which is why
// OnInitDialog tests m_pBackup alone. The objects are used for as long as the dialog runs and must
// outlive it.
bool CUpdateHistoryDlg::SetSources(CParameterExportImportManager* backup, CDownloadHost* host,
                                   CParameterExportImportManager* restore) {
  if (backup == nullptr || host == nullptr || restore == nullptr) return false;
  m_pBackup = backup;
  m_pHost = host;
  m_pRestore = restore;
  return true;
}

void CUpdateHistoryDlg::AddRow(const std::u16string& text, bool passed, CParameterExportImportManager* report) {
  const bool hasReport = report != nullptr && report->HasReport() != 0;
  m_Rows.push_back(Row{text, passed, hasReport});
  // A row without a report still gets a null entry; skipping it would shift the later buttons to
  // the wrong rows.
  m_Buttons.push_back(hasReport ? std::make_unique<CCellReportButton>(report) : nullptr);
  if (m_Grid.GetSafeHwnd() == nullptr) return;
  HGRIDROW row = m_Grid.InsertRow();
  m_Grid.SetCellText(row, 0, text);
  m_Grid.SetCellImage(row, 0, passed ? CHistoryGridWnd::kPassedImage : CHistoryGridWnd::kFailedImage);
  if (hasReport) {
    m_Grid.SetCellText(row, 1, std::u16string(CStdStr<WCHAR>(IDS_FWU_REPORT).c_str()));
    m_Grid.SetCellImage(row, 1, CHistoryGridWnd::kReportImage);
  }
}

// Returns false when the source cannot list its ids. A single step whose text cannot be read is
// dropped and the rest are kept, so true may come with fewer steps than ids, or none.
bool CUpdateHistoryDlg::ReadSteps(Source source, std::vector<Step>& steps) {
  steps.clear();
  if (source == Source::kDownload) {
    std::vector<DWORD> ids;
    if (m_pHost->GetDownloadHistory(ids) == 0) return false;
    for (const DWORD id : ids) {
      std::u16string text;
      int result = 0;
      if (m_pHost->GetHistoryText(id, text, &result) != 0) steps.push_back(Step{id, text, result == 1});
    }
    return true;
  }
  CParameterExportImportManager* process = source == Source::kBackup ? m_pBackup : m_pRestore;
  std::vector<std::uint32_t> ids;
  if (process->GetProcessMessageIds(ids) == 0) return false;
  for (const std::uint32_t id : ids) {
    CStdStr<WCHAR> text;
    bool isError = false;
    if (process->GetProcessMessage(id, text, isError) != 0) {
      steps.push_back(Step{id, std::u16string(text.c_str()), !isError});
    }
  }
  return true;
}

// Each call sorts its own source's steps, so ids are compared within one source and the groups
// stay apart: 5, 2, 9 is shown as 2, 5, 9.
bool CUpdateHistoryDlg::AddRows(Source source, CParameterExportImportManager* report) {
  std::vector<Step> steps;
  if (!ReadSteps(source, steps)) return false;
  // The ids are the order of the steps, whatever order a source lists them in.
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.id < b.id; });
  for (const Step& step : steps) AddRow(step.text, step.passed, report);
  return true;
}

BOOL CUpdateHistoryDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  CRect place(7, 7, 293, 171);
  if (CWnd* placeholder = GetDlgItem(IDC_UPDATE_HISTORY_GRID)) {
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    placeholder->ShowWindow(SW_HIDE);
  }
  // The hidden placeholder remains a child window under its own id, so the grid takes the next
  // one.
  m_Grid.Setup(this, place, IDC_UPDATE_HISTORY_GRID + 1);
  m_Grid.onClick = [this](HGRIDROW row, int column) {
    if (column == 1) PressReport(m_Grid.GetRowIndex(row));
  };
  if (m_pBackup == nullptr) return TRUE;
  AddRows(Source::kBackup, m_pBackup);
  // The download's steps only when the host has a method that ran, the restore's only after them.
  if (AddRows(Source::kDownload, nullptr)) AddRows(Source::kRestore, m_pRestore);
  return TRUE;
}

// The negative test comes before the cast to an unsigned index. A row outside the list or with a
// null button gives false.
bool CUpdateHistoryDlg::PressReport(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= m_Buttons.size() || !m_Buttons[static_cast<std::size_t>(row)]) {
    return false;
  }
  return m_Buttons[static_cast<std::size_t>(row)]->Press();
}
