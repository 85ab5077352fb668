/*
 * Feeds file bytes or a URL into two viewer dialogs, one with a plain edit box and one with an
 * embedded HTML view. The setters just store names, captions and file pointers; reading happens in
 * OnInitDialog, so the files have to stay valid until then. HTML bytes pass through
 * DecodeUtf16Document into the view, which loads a blank document first and pumps events until the
 * document-complete message sets m_bReady. OnSize then keeps each layout in step with its dialog.
 */
#include "dtm/vantra/support_ui/FileViewers.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/resources/resources.h"
#include "platform/system/clock.h"
#include "platform/ui/shell.h"

namespace {

std::u16string LoadText(UINT id, const char16_t* fallback) {
  std::u16string text;
  if (!korvel::resources::LoadString(id, text)) text = fallback;
  return text;
}

// An explicit caption wins; otherwise the name replaces the first %s, so the fallback format and
// the name a.txt give "Content of a.txt". A format without %s comes back unchanged.
std::u16string CaptionFor(const std::u16string& caption, const std::u16string& name) {
  if (!caption.empty()) return caption;
  std::u16string format = LoadText(IDS_CONTENT_OF, u"Content of %s");
  if (const std::size_t at = format.find(u"%s"); at != std::u16string::npos) format.replace(at, 2, name);
  return format;
}

void SetViewerIcon(CWnd* dialog) {
  using korvel::resources::ResId;
  const auto* icon = korvel::resources::FindFile(ResId(korvel::resources::kTypeIcon), ResId(IDI_FILE_VIEWER));
  QWidget* w = dialog->GetWidget();
  if (!icon || !w) return;
  QPixmap pixmap;
  if (pixmap.loadFromData(icon->data.data(), static_cast<uint>(icon->data.size()))) w->setWindowIcon(QIcon(pixmap));
}

const UINT kDocumentComplete = RegisterWindowMessage(u"korvel.html.documentComplete");

// These four schemes count as remote; a file URL or a plain path does not and stays in the view.
bool IsRemote(const std::u16string& url) {
  const QString scheme = QUrl(QString::fromStdU16String(url)).scheme().toLower();
  return scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"mailto";
}

}  // namespace

std::u16string DecodeUtf16Document(const BYTE* data, std::size_t size) {
  std::u16string text;
  if (!data) return text;
  const std::size_t units = size / 2;
  text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    // The low byte comes first: the bytes 41 00 give 0x0041, the letter A.
    const auto unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// ---------------------------------------------------------------------------------------------------------
// CWebBrowserCtrl

bool CWebBrowserCtrl::AttachToPlaceholder(CWnd* host) {
  if (!host || !host->GetSafeHwnd() || m_hWnd) return false;
  m_pHost = host;
  // The handle is kept beside the pointer so that WaitUntilReady can test whether the host still
  // exists without touching its object.
  m_hHost = host->GetSafeHwnd();
  const int id = host->GetDlgCtrlID();
  if (!Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), host, static_cast<UINT>(id))) {
    m_pHost = nullptr;
    m_hHost = nullptr;
    return false;
  }
  SetWindowText(host->GetWindowText());
  return true;
}

bool CWebBrowserCtrl::Navigate(const std::u16string& url) {
  if (!m_hWnd) return false;
  // Only local documents are shown here; anything else is the desktop's to open.
  if (IsRemote(url)) return korvel::ui::ShellOpen(url);
  // Cleared before the load starts, so a completion that arrives during the call is not lost.
  m_bReady = false;
  return HtmlView::Navigate(url) != FALSE;
}

bool CWebBrowserCtrl::SetHtml(const std::u16string& html) {
  if (!m_hWnd || !m_pHost) return false;
  m_bReady = false;
  // The blank document is loaded and awaited first, so its completion is not taken for that of the
  // real one. A timeout (-1) is accepted and loading goes on; only a vanished host (-2) gives up.
  // The method returns without waiting for the real document.
  HtmlView::SetHtml(u"");
  if (WaitUntilReady() == -2) return false;
  m_bReady = false;
  HtmlView::SetHtml(html);
  return true;
}

int CWebBrowserCtrl::WaitUntilReady() {
  if (!m_hWnd || !m_pHost) return 0;
  if (m_bReady) return 0;
  korvel::system::Clock& clock = korvel::system::Clock::Real();
  const std::uint64_t deadline = clock.DeadlineAfter(1000);
  while (clock.Now() < deadline) {
    // The completion arrives as a window message, so events have to be pumped here. That can also
    // run other handlers, even one that closes the dialog, which is why the host is checked right
    // after and before m_bReady.
    QCoreApplication::processEvents();
    if (!IsWindow(m_hHost)) return -2;
    if (m_bReady) return 0;
    clock.Sleep(10);
  }
  return -1;
}

BOOL CWebBrowserCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == kDocumentComplete) m_bReady = true;
  return HtmlView::OnWndMsg(message, wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------------------------
// CShowFileContentDlg

BEGIN_MESSAGE_MAP(CShowFileContentDlg, CExtStandaloneResizableDialogHelpProvider)
ON_WM_SIZE()
END_MESSAGE_MAP()

CShowFileContentDlg::CShowFileContentDlg(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(IDD_SHOW_FILE_CONTENT, parent),
      m_sDocumentName(LoadText(IDS_UNKNOWN_FILE, u"Unknown File")) {}

void CShowFileContentDlg::SetDocument(const std::u16string& name, CFile* file, const std::u16string& caption) {
  m_sDocumentName = name;
  m_pFirstFile = file;
  m_sCaption = caption;
}

void CShowFileContentDlg::SetDocumentFile(const std::u16string& name, CFile* file) {
  m_sDocumentName = name;
  m_pSecondFile = file;
}

void CShowFileContentDlg::DoDataExchange(CDataExchange* dx) {
  CExtStandaloneResizableDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_ExitButton);
  DDX_Text(dx, IDC_FILE_CONTENT, m_sContent);
}

BOOL CShowFileContentDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  SetWindowText(CaptionFor(m_sCaption, m_sDocumentName));
  SetTabStops();
  if (CFile* file = m_pFirstFile ? m_pFirstFile : m_pSecondFile) {
    // Fetches the box's present text into m_sContent; the file's characters are appended to it.
    // The box is refilled only after a complete read.
    UpdateData(TRUE);
    bool complete = true;
    try {
      file->SeekToBegin();
      const ULONGLONG length = file->GetLength();
      for (ULONGLONG i = 0; i < length; ++i) {
        BYTE byte = 0;
        if (file->Read(&byte, 1) != 1) {
          complete = false;
          break;
        }
        m_sContent.push_back(static_cast<char16_t>(byte));  // ISO 8859-1: one byte, one character
      }
    } catch (...) {
      complete = false;
    }
    if (complete) UpdateData(FALSE);
  }
  // The text box stretches with the dialog; the Exit button stays centred at the bottom.
  CRect client, text, exit;
  GetClientRect(&client);
  if (CWnd* box = GetDlgItem(IDC_FILE_CONTENT)) {
    box->GetWindowRect(&text);
    ScreenToClient(&text);
    // Four distances, not a rectangle. A box from 10 to 390 in a client 400 wide stores 10 and 10;
    // at cx 500 OnSize makes it 500 - 10 - 10 = 480 wide.
    m_TextMargins = CRect(text.left, text.top, client.right - text.right, client.bottom - text.bottom);
  }
  if (CWnd* button = GetDlgItem(IDOK)) {
    button->GetWindowRect(&exit);
    ScreenToClient(&exit);
    // The x part is relative to the middle and usually negative: left 162 in a client 400 wide
    // gives -38, so at cx 500 the button starts at 212.
    m_ExitOffset = CPoint(exit.left - client.Width() / 2, client.bottom - exit.top);
  }
  // Size messages can arrive before the distances above are measured; OnSize ignores them until
  // this is set.
  m_bLaidOut = true;
  SetViewerIcon(this);
  return TRUE;
}

void CShowFileContentDlg::SetTabStops() {
  // Columns of the read-me tables, in dialog units (a quarter of the font's average character width).
  CWnd* box = GetDlgItem(IDC_FILE_CONTENT);
  auto* edit = box ? qobject_cast<QPlainTextEdit*>(box->GetWidget()) : nullptr;
  if (!edit) return;
  const qreal unit = QFontMetricsF(edit->font()).averageCharWidth() / 4.0;
  QList<QTextOption::Tab> tabs;
  // With an average character width of 8 the unit is 2, so the first stops fall at 10, 74 and 114
  // pixels.
  for (int stop : {5, 37, 57, 240, 320, 380}) tabs.append(QTextOption::Tab(stop * unit, QTextOption::LeftTab));
  QTextOption option = edit->document()->defaultTextOption();
  option.setTabs(tabs);
  edit->document()->setDefaultTextOption(option);
}

void CShowFileContentDlg::OnSize(UINT, int cx, int cy) {
  if (!m_bLaidOut) return;
  if (CWnd* box = GetDlgItem(IDC_FILE_CONTENT))
    box->MoveWindow(m_TextMargins.left, m_TextMargins.top, cx - m_TextMargins.right - m_TextMargins.left,
                    cy - m_TextMargins.bottom - m_TextMargins.top);
  if (CWnd* button = GetDlgItem(IDOK)) {
    CRect exit;
    button->GetWindowRect(&exit);
    button->MoveWindow(cx / 2 + m_ExitOffset.x, cy - m_ExitOffset.y, exit.Width(), exit.Height());
  }
}

// ---------------------------------------------------------------------------------------------------------
// CShowHtmlFileContentDlg

BEGIN_MESSAGE_MAP(CShowHtmlFileContentDlg, CExtStandaloneResizableDialogHelpProvider)
ON_WM_SIZE()
END_MESSAGE_MAP()

CShowHtmlFileContentDlg::CShowHtmlFileContentDlg(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(IDD_SHOW_HTML_FILE_CONTENT, parent),
      m_sDocumentName(LoadText(IDS_UNKNOWN_FILE, u"Unknown File")) {}

void CShowHtmlFileContentDlg::SetDocumentUrl(const std::u16string& name, const std::u16string& url,
                                             const std::u16string& caption) {
  m_sDocumentName = name;
  m_sUrl = url;
  m_sCaption = caption;
}

void CShowHtmlFileContentDlg::SetDocument(const std::u16string& name, CFile* file, const std::u16string& caption) {
  m_sDocumentName = name;
  m_pFirstFile = file;
  m_sCaption = caption;
}

void CShowHtmlFileContentDlg::SetDocumentFile(const std::u16string& name, const std::u16string& caption, CFile* file) {
  m_sDocumentName = name;
  m_sCaption = caption;
  m_pSecondFile = file;
}

void CShowHtmlFileContentDlg::SetSize(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
}

void CShowHtmlFileContentDlg::DoDataExchange(CDataExchange* dx) {
  CExtStandaloneResizableDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_ExitButton);
}

BOOL CShowHtmlFileContentDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  SetWindowText(CaptionFor(m_sCaption, m_sDocumentName));
  SetViewerIcon(this);
  m_Browser.AttachToPlaceholder(this);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    MoveWindow((area.width() - m_nWidth) / 2, (area.height() - m_nHeight) / 2, m_nWidth, m_nHeight);
  }
  // Measured after the move, because the view is created with an empty rectangle and gets its
  // first real size from this layout at the latest.
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  LoadContent();
  QApplication::restoreOverrideCursor();
  return TRUE;
}

void CShowHtmlFileContentDlg::LoadContent() {
  // A file takes precedence over a URL, and the file from SetDocumentFile over the one from
  // SetDocument, the reverse of the text dialog.
  CFile* file = m_pSecondFile ? m_pSecondFile : m_pFirstFile;
  if (!file) {
    if (!m_sUrl.empty()) m_Browser.Navigate(m_sUrl);
    return;
  }
  std::vector<BYTE> bytes;
  try {
    file->SeekToBegin();
    const ULONGLONG length = file->GetLength();
    bytes.resize(static_cast<std::size_t>(length));
    const UINT read = bytes.empty() ? 0 : file->Read(bytes.data(), static_cast<UINT>(bytes.size()));
    // A short read keeps the bytes that arrived and shows them; an exception leaves an empty
    // document instead.
    bytes.resize(read);
  } catch (...) {
    bytes.clear();
  }
  m_sHtml = DecodeUtf16Document(bytes.data(), bytes.size());
  m_Browser.SetHtml(m_sHtml);
  UpdateData(FALSE);
}

void CShowHtmlFileContentDlg::Layout(int cx, int cy) {
  // For a client of 750 x 500 the view is 730 x 440 and ends at 450; the button starts at 338,
  // 464, which leaves 14 pixels above and below it.
  if (m_Browser.GetSafeHwnd()) m_Browser.MoveWindow(10, 10, cx - 20, cy - 60);
  if (CWnd* button = GetDlgItem(IDOK)) button->MoveWindow(cx / 2 - 37, cy - 36, 75, 22);
}

// Needs no flag for early size messages, since Layout checks that the view and the button exist
// and uses no measured values.
void CShowHtmlFileContentDlg::OnSize(UINT, int cx, int cy) { Layout(cx, cy); }
