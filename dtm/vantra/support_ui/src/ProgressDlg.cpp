#include "dtm/vantra/support_ui/ProgressDlg.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "common/MessageDialog.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"

using TextLock = korvel::CLockGuard<korvel::CMutex>;

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_MESSAGE(WM_PROGRESS_TITLE, &CProgressDlg::OnSetTitle)
ON_MESSAGE(WM_PROGRESS_HEADING, &CProgressDlg::OnSetHeading)
ON_MESSAGE(WM_PROGRESS_STATUS, &CProgressDlg::OnSetStatus)
ON_MESSAGE(WM_PROGRESS_RANGE, &CProgressDlg::OnSetRange)
ON_MESSAGE(WM_PROGRESS_POS, &CProgressDlg::OnSetPos)
ON_MESSAGE(WM_PROGRESS_FAILED, &CProgressDlg::OnFailed)
ON_MESSAGE(WM_PROGRESS_DONE, &CProgressDlg::OnDone)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog(IDD_PROGRESS, parent) {
  // The template's own texts until a caller sets others.
  TextLock lock(m_TextLock);
  m_sPendingTitle = u"Progress Dialog";
  m_sPendingHeading = u"Title";
  m_sPendingStatus = u"Processing ...";
}

void CProgressDlg::SetTitleText(const std::u16string& text) {
  TextLock lock(m_TextLock);
  m_sPendingTitle = text;
}

void CProgressDlg::SetHeadingText(const std::u16string& text) {
  TextLock lock(m_TextLock);
  m_sPendingHeading = text;
}

void CProgressDlg::SetStatusText(const std::u16string& text) {
  TextLock lock(m_TextLock);
  m_sPendingStatus = text;
}

void CProgressDlg::SetErrorTexts(const std::u16string& text1, const std::u16string& text2,
                                 const std::u16string& text3) {
  TextLock lock(m_TextLock);
  m_sErrorText1 = text1;
  m_sErrorText2 = text2;
  m_sErrorText3 = text3;
}

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS_BAR, m_Progress);
  DDX_Text(dx, IDC_PROGRESS_HEADING, m_sHeading);
  DDX_Text(dx, IDC_PROGRESS_STATUS, m_sStatus);
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  m_nDialogWidth = client.Width();
  m_nDialogHeight = client.Height() + 20;
  if (CWnd* stop = GetDlgItem(IDC_PROGRESS_STOP)) {
    CRect button;
    stop->GetClientRect(&button);
    m_nStopButtonWidth = button.Width();
  }
  std::u16string title;
  {
    TextLock lock(m_TextLock);
    title = m_sPendingTitle;
    m_sHeading = m_sPendingHeading;
    m_sStatus = m_sPendingStatus;
  }
  SetWindowText(title);
  UpdateData(FALSE);
  return TRUE;
}

BOOL CProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Enter and Escape must not end the dialog: only the worker's messages do.
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CProgressDlg::OnSetTitle(WPARAM, LPARAM) {
  std::u16string title;
  {
    TextLock lock(m_TextLock);
    title = m_sPendingTitle;
  }
  SetWindowText(title);
  return 0;
}

LRESULT CProgressDlg::OnSetHeading(WPARAM, LPARAM) {
  {
    TextLock lock(m_TextLock);
    m_sHeading = m_sPendingHeading;
  }
  UpdateData(FALSE);
  return 0;
}

LRESULT CProgressDlg::OnSetStatus(WPARAM, LPARAM) {
  {
    TextLock lock(m_TextLock);
    m_sStatus = m_sPendingStatus;
  }
  UpdateData(FALSE);
  return 0;
}

LRESULT CProgressDlg::OnSetRange(WPARAM wParam, LPARAM lParam) {
  if (m_Progress.GetSafeHwnd())
    m_Progress.SetRange32(static_cast<int>(static_cast<DWORD>(wParam)), static_cast<int>(static_cast<DWORD>(lParam)));
  return 0;
}

LRESULT CProgressDlg::OnSetPos(WPARAM wParam, LPARAM) {
  if (m_Progress.GetSafeHwnd()) m_Progress.SetPos(static_cast<int>(static_cast<DWORD>(wParam)));
  return 0;
}

LRESULT CProgressDlg::OnFailed(WPARAM wParam, LPARAM) {
  if (wParam != 0) {
    std::u16string text1, text2, text3;
    {
      TextLock lock(m_TextLock);
      text1 = m_sErrorText1;
      text2 = m_sErrorText2;
      text3 = m_sErrorText3;
    }
    if (text1.empty()) {
      text1 = u"Unpredictable error occured.";
      text2.clear();
      text3 = u"Please contact support.";
    }
    ShowMessageDialog(0, CStdStr<WCHAR>(text1.c_str()), CStdStr<WCHAR>(text2.c_str()), CStdStr<WCHAR>(text3.c_str()));
  }
  EndDialog(IDCANCEL);
  return 0;
}

LRESULT CProgressDlg::OnDone(WPARAM, LPARAM) {
  EndDialog(IDOK);
  return 0;
}

CApplicationAdjustmentDlg::CApplicationAdjustmentDlg(CWnd* parent) : CProgressDlg(parent) {}

CApplicationAdjustmentDlg::~CApplicationAdjustmentDlg() {
  if (m_bWaitCursor) QApplication::restoreOverrideCursor();
  m_Thread.Stop();
}

void CApplicationAdjustmentDlg::SetAdjustment(const std::vector<CAdjustableClass*>* steps,
                                              const CFirmwareInfo* firmware) {
  if (!steps || !firmware) return;
  m_Firmware = *firmware;
  m_pSteps = steps;
  m_Thread.SetHost(this);
}

BOOL CApplicationAdjustmentDlg::OnInitDialog() {
  CProgressDlg::OnInitDialog();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const int width = m_nDialogWidth - m_nStopButtonWidth;
    MoveWindow((area.width() - m_nDialogWidth - m_nStopButtonWidth) / 2, (area.height() - m_nDialogHeight) / 2, width,
               m_nDialogHeight);
  }
  if (CWnd* stop = GetDlgItem(IDC_PROGRESS_STOP)) stop->ShowWindow(SW_HIDE);
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  m_bWaitCursor = true;
  m_hPostTarget = m_hWnd;
  m_Thread.SetHost(this);
  m_Thread.Start();
  return TRUE;
}

void CApplicationAdjustmentDlg::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  ::PostMessage(m_hPostTarget, message, wParam, lParam);
}
