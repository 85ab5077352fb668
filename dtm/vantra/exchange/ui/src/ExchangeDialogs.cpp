/*
 * Runs the exchange's modal dialogs and carries a process's notices from whatever thread raises
 * them to the dialog's own thread. The progress dialog gives its window to the callback, starts
 * the process through the manager while it opens, and from then on changes only as posted messages
 * arrive; the end message sets the result and a timer closes the dialog. The comment, file and
 * folder dialogs hand their values back only when the user accepts. The manager reaches these
 * dialogs through CExportImportDialogs, and shows its report through a function installed on its
 * report handling.
 */
#include "dtm/vantra/exchange/ui/ExchangeDialogs.h"

#include <sys/stat.h>

#include <filesystem>

#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectEntryForms.h"
#include "dtm/vantra/exchange/ProfileContainerProcesses.h"
#include "dtm/vantra/exchange/ui/ExchangeUiIds.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "platform/text/codec.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"

namespace {

// Both slash directions count, so paths in either notation pass through FileType and DoBrowse
// alike.
bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Both arguments are passed every time. A format with a single %s uses the first and ignores the
// second, which lets the one-file texts and the conversion text share this helper.
CStdStr<WCHAR> Formatted(const CStdStr<WCHAR>& format, const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) {
  CStdStr<WCHAR> text;
  text.Format(format.c_str(), a.c_str(), b.c_str());
  return text;
}

}  // namespace

// ---- the window callback ------------------------------------------------------------------------------

int CParameterExportImportWndCallback::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  // The handle is read once, so the null test and the post see the same value even if another
  // thread clears it in between. Posting does not wait for the dialog to handle the message, so
  // the process is not held up by the user interface.
  HWND window = m_hWnd.load();
  if (window == nullptr) return 0;
  return ::PostMessage(window, message, wParam, lParam) ? 1 : 0;
}

// ---- the progress dialog ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CParameterExportImportProgressDlg, CDialog)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_START, &CParameterExportImportProgressDlg::OnProcessStart)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_END, &CParameterExportImportProgressDlg::OnProcessEnd)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_PROGRESS, &CParameterExportImportProgressDlg::OnProcessProgress)
ON_MESSAGE(WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, &CParameterExportImportProgressDlg::OnProcessText)
ON_BN_CLICKED(IDC_EXCHANGE_STOP, &CParameterExportImportProgressDlg::OnStop)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CParameterExportImportProgressDlg::CParameterExportImportProgressDlg(CWnd* parent)
    : CDialog(IDD_EXCHANGE_PROGRESS, parent), m_pCallback(std::make_unique<CParameterExportImportWndCallback>()) {}

// The window is cleared first, so notices raised while the process is being stopped answer 0 and
// are not posted to a window that is going away. This has to happen in the destructor body,
// because m_pCallback is destroyed right after it.
CParameterExportImportProgressDlg::~CParameterExportImportProgressDlg() {
  m_pCallback->SetWindow(nullptr);
  // The callback goes with the dialog: no process may still hold it.
  StopAndWait();
}

// Must be called before DoModal, since OnInitDialog starts the process from these values. The
// paths are copied, but the manager is only pointed to and must outlive the dialog.
void CParameterExportImportProgressDlg::SetProcess(ProcessKind kind, CParameterExportImportManager* manager,
                                                   bool showMessages, const CStdStr<WCHAR>& path,
                                                   const CStdStr<WCHAR>& target) {
  m_kind = kind;
  m_pManager = manager;
  m_bShowMessages = showMessages;
  m_sPath = path;
  m_sTarget = target;
}

// Only a dot exactly four characters from the end counts: "C:\a.xml" gives "XML", while "a.html"
// and "a.c" give an empty text. The separator test rejects a dot that belongs to a folder, as in
// "x.a/b", whose last three characters are "a/b". Only the letters a to z are raised; other
// characters stay as they are.
CStdStr<WCHAR> CParameterExportImportProgressDlg::FileType(const CStdStr<WCHAR>& path) {
  const std::size_t n = path.size();
  if (n < 4 || path[n - 4] != u'.') return CStdStr<WCHAR>();
  CStdStr<WCHAR> type = path.substr(n - 3);
  for (char16_t& c : type) {
    if (IsSeparator(c)) return CStdStr<WCHAR>();
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return type;
}

CStdStr<WCHAR> CParameterExportImportProgressDlg::GetText(Text text) const {
  struct Row {
    const char16_t* builtIn[3];
    unsigned ids[3];
  };
  // Rows are indexed by the value of Text and columns by the value of ProcessKind, so a change to
  // the order of either enum must be repeated here. In the File row, the export and import texts
  // take one %s and the conversion text takes two.
  static constexpr Row kRows[] = {
      {{u"Parameter Export", u"Parameter Import", u"Parameter Conversion"},
       {IDS_EXCHANGE_UPLOAD_TITLE, IDS_EXCHANGE_DOWNLOAD_TITLE, IDS_EXCHANGE_CONVERT_TITLE}},
      {{u"Exporting Parameter to %s File", u"Importing Parameter from %s File", u"Converting %s File to %s File"},
       {IDS_EXCHANGE_UPLOAD_FILE, IDS_EXCHANGE_DOWNLOAD_FILE, IDS_EXCHANGE_CONVERT_FILE}},
      {{u"Starting Parameter Export", u"Starting Parameter Import", u"Starting Parameter Conversion"},
       {IDS_EXCHANGE_UPLOAD_START, IDS_EXCHANGE_DOWNLOAD_START, IDS_EXCHANGE_CONVERSION_START}},
      {{u"Parameter Export stopped", u"Parameter Import stopped", u"Parameter Conversion stopped"},
       {IDS_EXCHANGE_UPLOAD_STOPPED, IDS_EXCHANGE_DOWNLOAD_STOPPED, IDS_EXCHANGE_CONVERSION_STOPPED}},
      {{u"Parameter Export successful", u"Parameter Import successful", u"Parameter Conversion successful"},
       {IDS_EXCHANGE_UPLOAD_SUCCEEDED, IDS_EXCHANGE_DOWNLOAD_SUCCEEDED, IDS_EXCHANGE_CONVERSION_SUCCEEDED}},
      {{u"Parameter Export failed", u"Parameter Import failed", u"Parameter Conversion failed"},
       {IDS_EXCHANGE_UPLOAD_FAILED, IDS_EXCHANGE_DOWNLOAD_FAILED, IDS_EXCHANGE_CONVERSION_FAILED}},
  };
  const Row& row = kRows[static_cast<int>(text)];
  const int kind = static_cast<int>(m_kind);
  // Mode 0 takes the built-in English text and mode 1 the string resource; any other mode leaves
  // the format, and so the result, empty. Without a manager the built-in texts are used.
  const int mode = m_pManager != nullptr ? m_pManager->GetTextMode() : 0;
  CStdStr<WCHAR> format;
  if (mode == 0) format = row.builtIn[kind];
  if (mode == 1) format = CStdStr<WCHAR>(row.ids[kind]);
  if (text != Text::File) return format;
  if (m_kind == ProcessKind::Conversion) return Formatted(format, FileType(m_sPath), FileType(m_sTarget));
  return Formatted(format, FileType(m_sPath), CStdStr<WCHAR>());
}

BOOL CParameterExportImportProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Progress.SubclassDlgItem(IDC_EXCHANGE_PROGRESS, this);
  SetWindowText(GetText(Text::Title).c_str());
  SetDlgItemText(IDC_EXCHANGE_FILE_TEXT, GetText(Text::File).c_str());
  SetDlgItemText(IDC_EXCHANGE_PROCESS_TEXT, GetText(Text::Start).c_str());
  m_Progress.SetRange32(0, 1000);
  m_Progress.SetPos(0);
  ShowPercent(0);
  korvel::ui::SetWaitCursorFromAnyThread(true);
  // The callback needs the window before the process starts, or the first notices would be
  // answered with 0 and lost. What is posted during the start waits in the message queue until
  // messages are dispatched again.
  m_pCallback->SetWindow(GetSafeHwnd());
  int started = 0;
  if (m_pManager != nullptr) {
    switch (m_kind) {
      case ProcessKind::Export: started = m_pManager->StartExport(m_sPath, m_pCallback.get(), m_bShowMessages); break;
      case ProcessKind::Import: started = m_pManager->StartImport(m_sPath, m_pCallback.get(), m_bShowMessages); break;
      case ProcessKind::Conversion:
        started = m_pManager->StartConversion(m_sPath, m_sTarget, m_pCallback.get(), m_bShowMessages);
        break;
    }
  }
  korvel::ui::SetWaitCursorFromAnyThread(false);
  // Also reached without a manager, as started then stays 0. With m_bEnded set, a later OnCancel
  // does not try to stop a process that never ran.
  if (!started) {
    m_bEnded = true;
    EndDialog(IDCANCEL);
  }
  return TRUE;
}

// Whole percents, rounded down and capped: 457 shows "45%", 999 shows "99%", and anything above
// 1000 shows "100%".
void CParameterExportImportProgressDlg::ShowPercent(unsigned perMille) {
  CStdStr<WCHAR> percent;
  percent.Format(u"%i%%", static_cast<int>(std::min(perMille, 1000u) / 10));
  SetDlgItemText(IDC_EXCHANGE_PERCENT, percent.c_str());
}

LRESULT CParameterExportImportProgressDlg::OnProcessStart(WPARAM, LPARAM) {
  m_Progress.SetRange32(0, 1000);
  m_Progress.SetPos(0);
  ShowPercent(0);
  SetDlgItemText(IDC_EXCHANGE_PROCESS_TEXT, GetText(Text::Start).c_str());
  return 0;
}

LRESULT CParameterExportImportProgressDlg::OnProcessProgress(WPARAM wParam, LPARAM) {
  // Values from 32767 up are dropped, and the bar and the label keep their last state.
  if (wParam >= 32767) return 0;
  m_Progress.SetPos(static_cast<int>(wParam));
  ShowPercent(static_cast<unsigned>(wParam));
  return 0;
}

LRESULT CParameterExportImportProgressDlg::OnProcessText(WPARAM wParam, LPARAM) {
  CStdStr<WCHAR> text;
  // An id the manager has no text for leaves the previous line standing.
  if (m_pManager != nullptr && m_pManager->GetExportImportProcessText(static_cast<std::uint32_t>(wParam), text)) {
    SetDlgItemText(IDC_EXCHANGE_PROCESS_TEXT, text.c_str());
  }
  return 0;
}

LRESULT CParameterExportImportProgressDlg::OnProcessEnd(WPARAM wParam, LPARAM lParam) {
  if (CWnd* stop = GetDlgItem(IDC_EXCHANGE_STOP)) stop->EnableWindow(FALSE);
  m_Progress.SetPos(1000);
  ShowPercent(1000);
  // A stop takes precedence in the text: with both values nonzero the dialog says "stopped". The
  // dialog's result below depends on wParam alone.
  const Text end = lParam != 0 ? Text::Stopped : (wParam != 0 ? Text::Succeeded : Text::Failed);
  SetDlgItemText(IDC_EXCHANGE_PROCESS_TEXT, GetText(end).c_str());
  // From here on OnCancel no longer stops the process, and the timer closes the dialog with the
  // result kept in m_endResult.
  m_bEnded = true;
  m_endResult = wParam != 0 ? IDOK : IDCANCEL;
  SetTimer(kEndTimer, kEndPause);
  return 0;
}

void CParameterExportImportProgressDlg::OnTimer(UINT_PTR id) {
  if (id != kEndTimer) return;
  // A window timer keeps firing until it is killed, so it is removed before the dialog ends.
  KillTimer(kEndTimer);
  EndDialog(m_endResult);
}

// Only asks the manager to stop; it neither closes the dialog nor sets m_bEnded. After a click on
// the button the dialog stays open until the end message arrives.
void CParameterExportImportProgressDlg::OnStop() {
  if (m_pManager == nullptr) return;
  switch (m_kind) {
    case ProcessKind::Export: m_pManager->StopExport(); break;
    case ProcessKind::Import: m_pManager->StopImport(); break;
    case ProcessKind::Conversion: m_pManager->StopConversion(); break;
  }
}

void CParameterExportImportProgressDlg::StopAndWait() {
  if (m_pManager != nullptr && m_pManager->IsProcessRunning()) OnStop();
}

void CParameterExportImportProgressDlg::OnOK() {
  // Enter does not end the dialog; the end of the process does.
}

void CParameterExportImportProgressDlg::OnCancel() {
  if (!m_bEnded) StopAndWait();
  KillTimer(kEndTimer);
  EndDialog(IDCANCEL);
}

void CParameterExportImportProgressDlg::OnClose() { OnCancel(); }

// ---- the comment dialog -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CParameterExportInfoDlg, CDialog)
ON_EN_CHANGE(IDC_EXCHANGE_DESCRIPTION, &CParameterExportInfoDlg::OnDescriptionChange)
END_MESSAGE_MAP()

CParameterExportInfoDlg::CParameterExportInfoDlg(CWnd* parent) : CDialog(IDD_EXCHANGE_COMMENT, parent) {}

BOOL CParameterExportInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // An empty name is filled with the logged-on user's; a name set by the caller is kept.
  if (m_sCreatedBy.empty()) m_sCreatedBy = korvel::exchange::GetLogonUserName();
  SetDlgItemText(IDC_EXCHANGE_CREATED_BY, m_sCreatedBy.c_str());
  // The flag keeps a change notice caused by filling the box from reaching LimitDescription. A
  // preset text that is too long is therefore cut at the first edit or on OK, not while the dialog
  // opens.
  m_bLimiting = true;
  SetDlgItemText(IDC_EXCHANGE_DESCRIPTION, m_sDescription.c_str());
  m_bLimiting = false;
  if (CWnd* description = GetDlgItem(IDC_EXCHANGE_DESCRIPTION)) description->EnableWindow(m_bEditable ? TRUE : FALSE);
  return TRUE;
}

// The length is counted as the box holds it, so a line break stored as carriage return and line
// feed uses two of the 243 places. A text of 250 characters brings up the message and loses its
// last 7.
void CParameterExportInfoDlg::LimitDescription() {
  const std::u16string text = GetDlgItemText(IDC_EXCHANGE_DESCRIPTION);
  if (text.size() <= kMaxDescription) return;
  ShowMessageDialog(3, CStdStr<WCHAR>(IDS_EXCHANGE_COMMENT_TOO_LONG));
  m_bLimiting = true;
  SetDlgItemText(IDC_EXCHANGE_DESCRIPTION, text.substr(0, kMaxDescription).c_str());
  m_bLimiting = false;
}

void CParameterExportInfoDlg::OnDescriptionChange() {
  if (!m_bLimiting) LimitDescription();
}

void CParameterExportInfoDlg::OnOK() {
  // Enter inside a box does not close the dialog.
  CWnd* focus = CWnd::GetFocus();
  if (focus != nullptr &&
      (focus == GetDlgItem(IDC_EXCHANGE_CREATED_BY) || focus == GetDlgItem(IDC_EXCHANGE_DESCRIPTION))) {
    return;
  }
  // Repeated here because a preset text that was never edited has not been checked yet.
  LimitDescription();
  m_sCreatedBy = GetDlgItemText(IDC_EXCHANGE_CREATED_BY);
  const std::u16string text = GetDlgItemText(IDC_EXCHANGE_DESCRIPTION);
  CStdStr<WCHAR> description;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The carriage return of a pair is skipped and its line feed becomes the blank, so "a\r\nb"
    // gives "a b" and not two blanks. A lone carriage return or line feed also becomes one blank.
    // The text can only get shorter, so it stays within the limit.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    description.push_back(text[i] == u'\n' || text[i] == u'\r' ? u' ' : text[i]);
  }
  m_sDescription = description;
  EndDialog(IDOK);
}

// ---- the dialogs the manager asks for -------------------------------------------------------------------

bool CExportImportDialogs::RunCommentDialog(bool editable, CStdStr<WCHAR>& createdBy, CStdStr<WCHAR>& description) {
  // The caller's texts are changed only after OK; on cancel they keep what they held.
  CParameterExportInfoDlg dialog;
  dialog.m_sCreatedBy = createdBy;
  dialog.m_sDescription = description;
  dialog.m_bEditable = editable;
  if (dialog.DoModal() != IDOK) return false;
  createdBy = dialog.m_sCreatedBy;
  description = dialog.m_sDescription;
  return true;
}

bool CExportImportDialogs::RunProgressDialog(CParameterExportImportManager& manager, ProcessKind kind,
                                             const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& target,
                                             bool showMessages) {
  // DoModal returns only once the dialog has ended, so the dialog and its callback can live on the
  // stack for the whole process.
  CParameterExportImportProgressDlg dialog;
  dialog.SetProcess(kind, &manager, showMessages, path, target);
  return dialog.DoModal() == IDOK;
}

bool CExportImportDialogs::ChooseFile(bool save, const CStdStr<WCHAR>& filter, const CStdStr<WCHAR>& title,
                                      const CStdStr<WCHAR>& defaultExtension, const CStdStr<WCHAR>& folder,
                                      CStdStr<WCHAR>& path) {
  // The class library's filter string separates with "|" where the manager's list has NUL characters.
  std::u16string bars(filter.begin(), filter.end());
  // The copy above is made from the iterators because the list holds NUL characters, and a copy
  // from c_str() would end at the first one. "A\0*.a\0" becomes "A|*.a|".
  for (char16_t& c : bars) {
    if (c == u'\0') c = u'|';
  }
  // The incoming path is offered as the first file name, and it is replaced only when the user
  // confirms. Empty texts are passed as null, which means no default extension and no suggested
  // name.
  CFileDialog dialog(save ? FALSE : TRUE, defaultExtension.empty() ? nullptr : defaultExtension.c_str(),
                     path.empty() ? nullptr : path.c_str(), OFN_HIDEREADONLY, bars.c_str());
  if (!title.empty()) dialog.m_ofn.lpstrTitle = title;
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return false;
  path = dialog.GetPathName();
  return true;
}

// ---- the folder chooser -------------------------------------------------------------------------------

bool CDirDialog::SelChanged(const std::string&, CStdStr<WCHAR>& status) {
  status.clear();
  return true;
}

bool CDirDialog::DoBrowse(CWnd* parent) {
  CStdStr<WCHAR> initial = m_strInitDir;
  while (!initial.empty() && (initial.back() == u' ' || initial.back() == u'\t')) initial.pop_back();
  if (!initial.empty() && IsSeparator(initial.back())) initial.pop_back();
  std::filesystem::path root;
  if (!m_strRoot.empty()) {
    std::error_code error;
    // The root is made canonical so that it can be compared with the choice below, whatever links
    // or ".." parts either of them contains. This check comes before the chooser opens, so a bad
    // root ends the call without showing anything.
    root = std::filesystem::weakly_canonical(korvel::text::Utf16ToUtf8(m_strRoot), error);
    if (error || !std::filesystem::is_directory(root, error)) return false;
    if (initial.empty()) initial = m_strRoot;
  }
  const CStdStr<WCHAR> caption =
      !m_strWindowTitle.empty() ? m_strWindowTitle : (!m_strTitle.empty() ? m_strTitle : CStdStr<WCHAR>(u"Open"));
  const std::u16string chosen = korvel::ui::BrowseForFolder(parent, caption, initial);
  if (chosen.empty()) return false;
  if (!root.empty()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(korvel::text::Utf16ToUtf8(chosen), error);
    if (error) return false;
    // The comparison goes by path components, not by leading characters. With root /data/p, the
    // choice /data/p/x gives "x" and passes, the root itself gives "." and passes, and /data/p2
    // gives "../p2" and is refused. An empty result means the two paths have no relation, such as
    // different drives.
    const auto relative = folder.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return false;
  }
  // Keeps the text the chooser returned, up to 259 characters, and not the canonical form used for
  // the check.
  m_strPath = chosen.substr(0, 259);
  m_iImageIndex = 0;
  return true;
}

// ---- the drag of an object entry ----------------------------------------------------------------------

UINT ObjectEntryClipboardFormat() { return RegisterClipboardFormat(korvel::exchange::kObjectEntryFormat); }

// The format is looked up again for each drag; registering a name that already exists returns the
// same number.
bool DragObjectEntry(CWnd* source) {
  korvel::ui::StartDrag(source, ObjectEntryClipboardFormat(), {korvel::exchange::kObjectEntryDragByte});
  return true;
}

// ---- the report viewer --------------------------------------------------------------------------------

void InstallReportViewer(CParameterExportImportManager& manager) {
  // Without report handling no viewer is installed. The function below captures nothing, so it
  // does not depend on this call's locals when it runs later.
  CParameterExportImportReportHandling* report = manager.GetReportHandling();
  if (report == nullptr) return;
  report->SetViewer([](CMemFile& file, const CStdStr<WCHAR>& title, int width, int height, bool html) {
    // Rewinds first, so the viewer starts at the first byte wherever earlier writing or reading
    // left the position.
    file.SeekToBegin();
    if (html) {
      CShowHtmlFileContentDlg dialog;
      dialog.SetDocument(title, &file, title);
      dialog.SetSize(width, height);
      // DoModal gives -1 when the dialog could not be created, so true means the report was shown,
      // however the user closed it. Only the HTML viewer takes the requested width and height.
      return dialog.DoModal() != -1;
    }
    CShowFileContentDlg dialog;
    dialog.SetDocument(title, &file, title);
    return dialog.DoModal() != -1;
  });
}
