// The wizard's download page: the backup, the download and the restore of one update, followed by the
// messages their workers post.
#include <algorithm>

#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/FirmwareUpdateResources.h"
#include "dtm/vantra/firmware/ui/FirmwareUpdateWizard.h"
#include "dtm/vantra/firmware/ui/UpdateHistoryDlg.h"
#include "platform/text/format.h"

namespace {

CStdStr<WCHAR> Text(UINT id) { return CStdStr<WCHAR>(id); }

// Used for the critical warning's text in OnCtlColor.
constexpr COLORREF kWarningColour = RGB(200, 0, 0);
// Progress values above this are no progress (a worker's marker values).
constexpr WPARAM kLargestProgress = 32766;
constexpr DWORD kBackAndFinish = PSWIZB_BACK | PSWIZB_FINISH;

}  // namespace

// Download and parameter workers have their own start, end and text messages, but share OnProgress
// because both report on the page's 0 to 1000 scale.
BEGIN_MESSAGE_MAP(CFirmwareUpdateWizardDownload, CExtPropertyPageHelpProvider)
ON_BN_CLICKED(IDC_FWU_START, &CFirmwareUpdateWizardDownload::OnStart)
ON_BN_CLICKED(IDC_FWU_HISTORY, &CFirmwareUpdateWizardDownload::OnHistory)
ON_MESSAGE(WM_FIRMWARE_DOWNLOAD_START, &CFirmwareUpdateWizardDownload::OnDownloadStart)
ON_MESSAGE(WM_FIRMWARE_DOWNLOAD_END, &CFirmwareUpdateWizardDownload::OnDownloadEnd)
ON_MESSAGE(WM_FIRMWARE_DOWNLOAD_CRITICAL_START, &CFirmwareUpdateWizardDownload::OnCriticalStart)
ON_MESSAGE(WM_FIRMWARE_DOWNLOAD_CRITICAL_STOP, &CFirmwareUpdateWizardDownload::OnCriticalStop)
ON_MESSAGE(WM_FIRMWARE_DOWNLOAD_PROGRESS, &CFirmwareUpdateWizardDownload::OnProgress)
ON_MESSAGE(WM_FIRMWARE_DOWNLOAD_PROCESS_TEXT, &CFirmwareUpdateWizardDownload::OnDownloadText)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_START, &CFirmwareUpdateWizardDownload::OnParameterStart)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_END, &CFirmwareUpdateWizardDownload::OnParameterEnd)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_PROGRESS, &CFirmwareUpdateWizardDownload::OnProgress)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, &CFirmwareUpdateWizardDownload::OnParameterText)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CFirmwareUpdateWizardDownload::CFirmwareUpdateWizardDownload() : CFirmwareUpdatePage(IDD_FIRMWARE_UPDATE_DOWNLOAD) {
  m_BoldFont.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, u"MS Shell Dlg 2");
}

// Attaches the warning and the progress bar to their dialog controls. The warning starts hidden
// and appears when OnCriticalStart runs.
BOOL CFirmwareUpdateWizardDownload::OnInitDialog() {
  CFirmwareUpdatePage::OnInitDialog();
  if (m_Warning.SubclassDlgItem(IDC_FWU_CRITICAL_WARNING, this)) {
    m_Warning.SetBlinkPeriod(800);
    m_Warning.SetFont(&m_BoldFont);
    m_Warning.ShowWindow(SW_HIDE);
  }
  if (m_Progress.SubclassDlgItem(IDC_FWU_PROGRESS, this)) m_Progress.SetRange32(0, 1000);
  return TRUE;
}

// Colours the warning control and leaves the others as they are; no brush is supplied in either
// case.
HBRUSH CFirmwareUpdateWizardDownload::OnCtlColor(CDC* dc, CWnd* wnd, UINT) {
  if (wnd != nullptr && wnd->GetDlgCtrlID() == IDC_FWU_CRITICAL_WARNING) {
    dc->SetTextColor(kWarningColour);
    dc->SelectObject(&m_BoldFont);
  }
  return nullptr;
}

void CFirmwareUpdateWizardDownload::SetProgress(int perMille) {
  if (m_Progress.GetSafeHwnd() != nullptr) m_Progress.SetPos(perMille);
  // Clamped first, then cut to whole percent: 457 shows as 45 %, 1234 as 100 %.
  const int shown = std::clamp(perMille, 0, 1000) / 10;
  SetDlgItemText(IDC_FWU_PERCENT, korvel::text::Format(u"%i %%", shown).c_str());
}

void CFirmwareUpdateWizardDownload::EnableControls(bool enable) {
  if (CWnd* start = GetDlgItem(IDC_FWU_START)) start->EnableWindow(enable ? TRUE : FALSE);
  // The history stays disabled until a process has started once, since m_bHasRun is set in
  // ProcessStarted.
  if (CWnd* history = GetDlgItem(IDC_FWU_HISTORY)) history->EnableWindow(enable && m_bHasRun ? TRUE : FALSE);
}

// Puts the page back to its state before a run each time it is shown. Without a sheet the page
// refuses activation.
BOOL CFirmwareUpdateWizardDownload::OnSetActive() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return FALSE;
  m_nPhase = kIdle;
  // Both results start at 1, meaning success, and are lowered when a step fails.
  m_nDownloadResult = 1;
  m_nParameterResult = 1;
  sheet->SetWizardButtons(PSWIZB_BACK);
  SetDlgItemText(IDC_FWU_STATUS, Text(IDS_FWU_CLICK_START).c_str());
  SetDlgItemText(IDC_FWU_METHOD, sheet->GetActiveMethodName().c_str());
  SetProgress(0);
  EnableControls(true);
  sheet->EnableClose(true);
  return CFirmwareUpdatePage::OnSetActive();
}

// Starts the first worker and returns; the rest of the run is driven by the messages it posts.
// With default parameters the phases go from download to finished, with kept parameters from
// backup through download and restore to finished.
void CFirmwareUpdateWizardDownload::OnStart() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr || sheet->IsProcessRunning()) return;
  sheet->ClearProcessHistories();
  m_nDownloadResult = 1;
  m_nParameterResult = 1;
  m_bBackupFailed = false;
  sheet->DetectMethodIfAuto();
  // Kept for the whole run, because OnDownloadEnd and ShowResult choose their path by the mode the
  // run was started with.
  m_nMode = sheet->GetParameterMode();
  if (m_nMode == CFirmwareUpdateWizardSheet::kDefaultParameters) {
    sheet->ReadParameterCopy();
    sheet->SaveDeviceSetting();
    // A refusal here ends the start with the phase unchanged, so the user can press Start again.
    if (!sheet->CheckDigitalInputs(1)) return;
    if (!sheet->StartFirmwareDownload(this, true)) {
      // Nothing was started: the controller keeps its firmware.
      m_nDownloadResult = 0;
      Finish(false);
    }
    return;
  }
  if (!sheet->CheckDigitalInputs(0)) return;
  // The backup holds the controller's own input functions.
  sheet->RestoreDeviceSetting(true);
  // On success nothing more happens here: OnParameterStart locks the page and OnParameterEnd
  // launches the download.
  if (!sheet->StartBackup(this, true)) {
    // Without the backup the user asked for no download runs.
    sheet->SaveDeviceSetting();
    m_nDownloadResult = 0;
    m_nParameterResult = 0;
    m_bBackupFailed = true;
    Finish(false);
  }
}

void CFirmwareUpdateWizardDownload::OnHistory() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return;
  CUpdateHistoryDlg history(this);
  history.SetSources(sheet->GetBackupProcess(), sheet->GetDownloadHost(), sheet->GetRestoreProcess());
  history.DoModal();
}

// Common to the three workers: resets the progress and locks the wizard buttons, closing, Start
// and the history. Finish releases them again, so a path that ends a run has to reach Finish.
void CFirmwareUpdateWizardDownload::ProcessStarted() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (m_Progress.GetSafeHwnd() != nullptr) m_Progress.SetRange32(0, 1000);
  SetProgress(0);
  SetDlgItemText(IDC_FWU_STATUS, Text(IDS_FWU_STARTING).c_str());
  if (sheet != nullptr) {
    SetDlgItemText(IDC_FWU_METHOD, sheet->GetActiveMethodName().c_str());
    sheet->SetWizardButtons(0);
    sheet->EnableClose(false);
  }
  m_bHasRun = true;
  EnableControls(false);
}

LRESULT CFirmwareUpdateWizardDownload::OnDownloadStart(WPARAM, LPARAM) {
  m_nPhase = kDownload;
  ProcessStarted();
  return 0;
}

// Backup and restore post the same message, so the phase before it tells them apart: from idle or
// finished it is the backup, after the download it is the restore.
LRESULT CFirmwareUpdateWizardDownload::OnParameterStart(WPARAM, LPARAM) {
  if (m_nPhase == kIdle || m_nPhase == kFinished) {
    m_nPhase = kBackup;
  } else if (m_nPhase == kDownload) {
    m_nPhase = kRestore;
  }
  ProcessStarted();
  return 0;
}

LRESULT CFirmwareUpdateWizardDownload::OnProgress(WPARAM value, LPARAM) {
  // WPARAM is unsigned, so a negative marker arrives as a very large value and is dropped here as
  // well.
  if (value > kLargestProgress) return 0;
  SetProgress(static_cast<int>(value));
  return 0;
}

LRESULT CFirmwareUpdateWizardDownload::OnDownloadText(WPARAM id, LPARAM) {
  if (CFirmwareUpdateWizardSheet* sheet = Sheet())
    SetDlgItemText(IDC_FWU_STATUS, sheet->GetDownloadText(static_cast<DWORD>(id)).c_str());
  return 0;
}

LRESULT CFirmwareUpdateWizardDownload::OnParameterText(WPARAM id, LPARAM) {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  // The text lookup needs to know the direction, backup or restore; in other phases the id has no
  // meaning and is ignored.
  if (sheet == nullptr || (m_nPhase != kBackup && m_nPhase != kRestore)) return 0;
  SetDlgItemText(IDC_FWU_STATUS, sheet->GetParameterText(m_nPhase == kBackup, static_cast<DWORD>(id)).c_str());
  return 0;
}

// Pairs with OnCriticalStop; m_bCritical records that the stop is still due, which OnDownloadEnd
// checks.
LRESULT CFirmwareUpdateWizardDownload::OnCriticalStart(WPARAM, LPARAM) {
  m_bCritical = true;
  m_Warning.StartBlinking();
  m_Warning.ShowWindow(SW_SHOW);
  return 0;
}

LRESULT CFirmwareUpdateWizardDownload::OnCriticalStop(WPARAM, LPARAM) {
  m_bCritical = false;
  m_Warning.StopBlinking();
  return 0;
}

// Decides what follows the download. A result other than 1 skips the parameter steps; default mode
// restores the defaults right here, and keep mode starts the restore worker and leaves the ending
// to OnParameterEnd.
LRESULT CFirmwareUpdateWizardDownload::OnDownloadEnd(WPARAM result, LPARAM) {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return 0;
  m_nDownloadResult = static_cast<int>(result);
  // A download can end without its stop message having arrived; the warning must not go on
  // blinking then.
  if (m_bCritical) OnCriticalStop(0, 0);
  if (m_nDownloadResult == 1) {
    if (m_nMode == CFirmwareUpdateWizardSheet::kDefaultParameters) {
      sheet->ReadParameterCopy();
      sheet->SaveDeviceSetting();
      if (!sheet->RestoreDefaults()) m_nParameterResult = 0;
      sheet->ReadParameterCopy();
      sheet->SaveDeviceSetting();
    } else {
      // The parameter copy and device setting are read again after the new firmware is in place,
      // before the restore begins.
      sheet->ReadParameterCopy();
      sheet->SaveDeviceSetting();
      if (sheet->StartRestore(this, true)) {
        if (CDownloadHost* host = sheet->GetDownloadHost()) host->EnableAutoMethodDetection(1);
        // Finish must not run yet: it would unlock the page while the restore is working.
        return 0;
      }
      m_nParameterResult = 0;
    }
  }
  // A failed download, or a restore that did not start: the backup stays where the result names it.
  Finish(false);
  return 0;
}

LRESULT CFirmwareUpdateWizardDownload::OnParameterEnd(WPARAM result, LPARAM) {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr) return 0;
  // The first result other than 1 sticks. If the backup reports 2 and the restore later reports 1,
  // the stored value stays 2.
  if (m_nParameterResult == 1) m_nParameterResult = static_cast<int>(result);
  if (m_nPhase == kBackup) {
    sheet->ReadParameterCopy();
    sheet->SaveDeviceSetting();
    // Evaluated left to right: the download is started only after a usable backup and an accepted
    // input check. Returning here leaves the page locked for the next worker.
    if (result != 0 && sheet->CheckDigitalInputs(1) && sheet->StartFirmwareDownload(this, true)) return 0;
    // No download ran: the controller still holds the parameters, and a failed backup is no backup.
    m_bBackupFailed = result == 0;
    m_nDownloadResult = 0;
    Finish(true);
  } else if (m_nPhase == kRestore) {
    sheet->ReadParameterCopy();
    sheet->SaveDeviceSetting();
    // Only a restore that succeeded makes the backup superfluous.
    Finish(result == 1);
  }
  return 0;
}

// Ends a run on success and failure alike. The backup is deleted before ShowResult, because that
// asks whether the file still exists and would otherwise name a file about to vanish.
void CFirmwareUpdateWizardDownload::Finish(bool deleteBackup) {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  m_nPhase = kFinished;
  if (sheet != nullptr && deleteBackup) sheet->DeleteBackupFile();
  SetProgress(1000);
  ShowResult();
  if (sheet != nullptr) {
    sheet->SetWizardButtons(kBackAndFinish);
    sheet->EnableClose(true);
    if (CDownloadHost* host = sheet->GetDownloadHost()) host->EnableAutoMethodDetection(1);
  }
  EnableControls(true);
}

// A download result of 0 outranks the parameter result, which matters only once the firmware was
// written. Notes on a failed or kept backup are appended on lines of their own.
void CFirmwareUpdateWizardDownload::ShowResult() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  std::u16string text = (m_nDownloadResult == 0    ? Text(IDS_FWU_FAILED)
                         : m_nParameterResult == 1 ? Text(IDS_FWU_SUCCEEDED)
                                                   : Text(IDS_FWU_PARAMETERS_FAILED))
                            .c_str();
  if (m_bBackupFailed) text += std::u16string(u"\n") + Text(IDS_FWU_BACKUP_FAILED).c_str();
  // In default mode the run makes no backup, so a file that happens to exist is not mentioned.
  if (sheet != nullptr && m_nMode == CFirmwareUpdateWizardSheet::kKeepParameters && sheet->BackupFileExists()) {
    text += u"\n" + korvel::text::Format(Text(IDS_FWU_BACKUP_KEPT).c_str(), sheet->GetBackupFilePath().c_str());
  }
  SetDlgItemText(IDC_FWU_STATUS, text.c_str());
}

LRESULT CFirmwareUpdateWizardDownload::OnWizardBack() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  // The phase is tested as well as the worker, since between one worker's end and the next one's
  // start message the run is not over. Returning -1 keeps the page.
  if (sheet == nullptr || sheet->IsProcessRunning() || (m_nPhase != kIdle && m_nPhase != kFinished)) return -1;
  sheet->DetectMethodIfAuto();
  // Goes back to the page that led here: the latest firmware is taken on the options page, any
  // other on the selection page.
  return sheet->GetFirmwareMode() == CFirmwareUpdateWizardSheet::kLatestFirmware ? IDD_FIRMWARE_UPDATE_OPTIONS
                                                                                 : IDD_FIRMWARE_UPDATE_SELECTION;
}

BOOL CFirmwareUpdateWizardDownload::OnWizardFinish() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet == nullptr || sheet->IsProcessRunning() || (m_nPhase != kIdle && m_nPhase != kFinished)) return FALSE;
  // A refused input check keeps the wizard open.
  return sheet->CheckDigitalInputs(0) ? TRUE : FALSE;
}

BOOL CFirmwareUpdateWizardDownload::OnQueryCancel() {
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (sheet != nullptr && sheet->IsProcessRunning()) return FALSE;
  // Cancelling is possible before a run and after it, not between its phases.
  return m_nPhase == kIdle || m_nPhase == kFinished ? TRUE : FALSE;
}
