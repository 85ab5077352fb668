#include "dtm/vantra/views/device/WiringOverviewViewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTextBrowser>
#include <algorithm>
#include <filesystem>

#include "WiringOverviewBanner.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/shell.h"

namespace {

using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;

constexpr char16_t kStyleSheet[] =
    u"A{text-decoration:none;color:#424B5C;font-weight:bold} A:hover{color:#FF0000} body {  font-family:Arial;  "
    u"font-size:12px;  color:#000000;  margin-top:0px;  margin-left:0px;  margin-bottom:0px;  margin-right:0px;  "
    u"height:100%; } A.TopNavigation{ font-size:12px;  padding-left:10px; text-decoration:none; color:#424B5C; } "
    u"A.TopNavigation:hover{  color:#FF0000;  text-decoration:none; } A.TopNavigationActive{ font-size:12px;  "
    u"padding-left:10px; text-decoration:none; color:#FF0000; }";

constexpr char16_t kPrintHeader[] = u"&d &t&b &p / &P";
constexpr char16_t kSaveFilter[] = u"Htm Files (*.htm)|*.htm|Html Files (*.html)|*.html|All Files (*.*)|*.*||";

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

std::u16string Blanks(int count) { return std::u16string(static_cast<std::size_t>(count), u' '); }

std::u16string MenuMarkup() {
  std::u16string markup =
      u"<div id=\"topMenu\"><table cellpadding=\"0\" cellspacing=\"0\" height=\"100%\" border=\"0\" ID=\"Table2\" "
      u"style=\"table-layout:fixed\"><tr height=\"66\">";
  markup += Blanks(12);
  markup +=
      u"<td valign=\"top\" style=\"font-family:Arial;font-size:12px;color:#000000;\"><img alt=\"Embedded Image\" "
      u"width=\"862\" height=\"66\" \tsrc=\"data:image/jpeg;base64,";
  markup += Utf8ToUtf16(WiringOverviewBannerBase64());
  markup += u"\" /></td>";
  markup += Blanks(12);
  markup +=
      u"</tr><tr style=\"padding-right:5px\"><td valign=\"top\" style=\"padding-top:2px;padding-bottom:3px\">"
      u"<table cellpadding=\"0\" cellspacing=\"0\" width=\"862\" border=\"0\" style=\"table-layout:auto\" ><tr>"
      u"<td align=\"left\" style=\"font-family:Arial;font-size:12px;color:#000000;\"><a class=\"TopNavigation\" "
      u"href=\"#\" ID=\"ButtonPrint\" target=\"\">";
  markup += Text(IDS_WIRING_OVERVIEW_PRINT);
  markup += u"</a><a class=\"TopNavigation\" href=\"#\" target=\"\" ID=\"ButtonSave\" >";
  markup += Text(IDS_WIRING_OVERVIEW_SAVE);
  markup += u"</a><a class=\"TopNavigation\" href=\"#\" ID=\"ButtonCancel\" target=\"\">";
  markup += Text(IDS_WIRING_OVERVIEW_CLOSE);
  markup += u"</a></td></tr></table>" + Blanks(8) + u"</td></tr></table></div>";
  return markup;
}

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

// The end of the start tag `<name ...>` (just past '>'), npos without one.
std::size_t StartTagEnd(const std::u16string& page, const std::u16string& name) {
  const std::u16string lower = Lower(page);
  for (std::size_t at = lower.find(u"<" + name); at != std::u16string::npos; at = lower.find(u"<" + name, at + 1)) {
    const std::size_t next = at + 1 + name.size();
    if (next < lower.size() && (lower[next] == u'>' || lower[next] == u' ' || lower[next] == u'\t' ||
                                lower[next] == u'\n' || lower[next] == u'\r' || lower[next] == u'/')) {
      const std::size_t close = lower.find(u'>', next);
      return close == std::u16string::npos ? close : close + 1;
    }
  }
  return std::u16string::npos;
}

void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with) {
  for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

bool IsLink(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

// Copies one regular file by content; neither side is followed through a link.
bool CopyFileContent(const std::string& source, const std::string& destination) {
  const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return false;
  }
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  char buffer[5120];
  bool complete = true;
  for (;;) {
    const ssize_t read = ::read(in, buffer, sizeof buffer);
    if (read <= 0) {
      complete = read == 0;
      break;
    }
    for (ssize_t done = 0; done < read;) {
      const ssize_t written = ::write(out, buffer + done, static_cast<std::size_t>(read - done));
      if (written <= 0) {
        complete = false;
        break;
      }
      done += written;
    }
    if (!complete) break;
  }
  ::close(in);
  return ::close(out) == 0 && complete;
}

void CopyTree(const std::filesystem::path& source, const std::filesystem::path& destination,
              const std::string& skippedExtension) {
  std::error_code error;
  if (IsLink(destination)) return;
  std::filesystem::create_directories(destination, error);
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(destination, error))) return;
  for (std::filesystem::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (skippedExtension.size() >= 4 && name.size() >= 4 &&
        name.compare(name.size() - 4, 4, skippedExtension, skippedExtension.size() - 4, 4) == 0) {
      continue;
    }
    std::error_code statusError;
    const std::filesystem::file_status status = it->symlink_status(statusError);
    if (statusError) continue;
    if (std::filesystem::is_directory(status)) {
      CopyTree(it->path(), destination / name, skippedExtension);
    } else if (std::filesystem::is_regular_file(status) && !IsLink(destination / name)) {
      CopyFileContent(it->path().string(), (destination / name).string());
    }
  }
}

}  // namespace

bool CopyWiringFolder(const std::string& source, const std::string& destination, const std::string& skippedExtension) {
  std::error_code error;
  const std::filesystem::path from = std::filesystem::weakly_canonical(source, error);
  if (error) return false;
  const std::filesystem::path to = std::filesystem::weakly_canonical(destination, error);
  if (error) return false;
  // A destination in the source tree would copy files onto themselves or into the tree being copied.
  const auto mismatch = std::mismatch(from.begin(), from.end(), to.begin(), to.end());
  if (mismatch.first == from.end()) return true;
  CopyTree(from, to, skippedExtension);
  return true;
}

// --- the band -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWiringOverviewTopMenu, CDialog)
ON_NOTIFY(HTMLN_LINKACTIVATED, kWiringPageId, &CWiringOverviewTopMenu::OnLinkActivated)
ON_WM_SIZE()
END_MESSAGE_MAP()

CWiringOverviewTopMenu::CWiringOverviewTopMenu(CWnd* parent) : CDialog(IDD_WIRING_OVERVIEW_TOP_MENU, parent) {}

std::u16string CWiringOverviewTopMenu::InsertTopMenu(const std::u16string& page) {
  std::size_t body = StartTagEnd(page, u"body");
  if (body == std::u16string::npos) return page;
  std::u16string built = page;
  const std::u16string style = u"<style type=\"text/css\">" + std::u16string(kStyleSheet) + u"</style>";
  const std::size_t headEnd = Lower(built).find(u"</head>");
  if (headEnd != std::u16string::npos && headEnd < body) {
    built.insert(headEnd, style);
    body += style.size();
  } else {
    built.insert(body, style);
    body += style.size();
  }
  built.insert(body, MenuMarkup());
  return built;
}

bool CWiringOverviewTopMenu::LoadBand() {
  using korvel::resources::ResId;
  const korvel::resources::FileResource* page =
      korvel::resources::FindFile(ResId(korvel::resources::kTypeHtml), ResId(IDR_WIRING_OVERVIEW_TOP_MENU));
  if (page == nullptr || !m_View.GetSafeHwnd()) return false;
  const std::string bytes(page->data.begin(), page->data.end());
  m_View.SetHtml(InsertTopMenu(Utf8ToUtf16(bytes)));
  return true;
}

BOOL CWiringOverviewTopMenu::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  if (m_View.Create(WS_CHILD | WS_VISIBLE, client, this, kWiringPageId)) {
    m_View.SetTextSelectable(false);
    m_View.SetContextMenuAllowed(false);
    // The band is as high as its banner and links: no margin, no scroll bars.
    if (auto* browser = qobject_cast<QTextBrowser*>(m_View.GetWidget())) {
      browser->setFrameShape(QFrame::NoFrame);
      browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      browser->document()->setDocumentMargin(0);
    }
    LoadBand();
  }
  return TRUE;
}

void CWiringOverviewTopMenu::OnLink(const std::u16string& elementId) {
  UINT message = 0;
  if (elementId == u"ButtonPrint") {
    message = WM_WIRING_PRINT;
  } else if (elementId == u"ButtonSave") {
    message = WM_WIRING_SAVE;
  } else if (elementId == u"ButtonCancel") {
    message = WM_WIRING_CLOSE;
  }
  CWnd* parent = GetParent();
  if (message != 0 && parent != nullptr && ::IsWindow(parent->GetSafeHwnd())) parent->PostMessage(message, 0, 0);
}

void CWiringOverviewTopMenu::OnLinkActivated(NMHDR* header, LRESULT* result) {
  const auto* link = reinterpret_cast<const NMHTMLLINK*>(header);
  OnLink(link->elementId != nullptr ? link->elementId : u"");
  *result = 1;  // the link's own target is not followed
}

void CWiringOverviewTopMenu::OnSize(UINT, int cx, int cy) {
  if (m_View.GetSafeHwnd()) m_View.MoveWindow(0, 0, cx, cy);
}

// --- the viewer -----------------------------------------------------------------------------------------------

// 1025 is also the dialog's "set default button" message: mapped here, it never reaches the dialog's own
// handling.
BEGIN_MESSAGE_MAP(CWiringOverviewViewer, CDialog)
ON_MESSAGE(WM_WIRING_SAVE, &CWiringOverviewViewer::OnSaveRequest)
ON_MESSAGE(WM_WIRING_PRINT, &CWiringOverviewViewer::OnPrintRequest)
ON_MESSAGE(WM_WIRING_CLOSE, &CWiringOverviewViewer::OnCloseRequest)
ON_NOTIFY(HTMLN_LINKACTIVATED, kWiringPageId, &CWiringOverviewViewer::OnLinkActivated)
ON_WM_SIZE()
END_MESSAGE_MAP()

CWiringOverviewViewer::CWiringOverviewViewer() : CDialog(IDD_WIRING_OVERVIEW_VIEWER, nullptr) {}

bool CWiringOverviewViewer::SetTemplate(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string::npos) return false;
  m_sTemplateFile = path;
  m_sTemplateFolder = path.substr(0, slash);
  m_sTemplateName = path.substr(slash + 1);
  std::u16string mapping = m_sTemplateName;
  ReplaceAll(mapping, u".html", u".xml");
  ReplaceAll(mapping, u".htm", u".xml");
  m_sMappingFile = m_sTemplateFolder + u"/" + mapping;
  return true;
}

bool CWiringOverviewViewer::SetDescription(const std::u16string& description) {
  return m_Fill.SetDescription(description);
}

bool CWiringOverviewViewer::LoadTemplate() {
  std::string bytes;
  if (m_sTemplateFile.empty() || !ReadFileBytes(Utf16ToUtf8(m_sTemplateFile), bytes) || !m_View.GetSafeHwnd()) {
    return false;
  }
  // Relative addresses of the page resolve against the template's folder (the process's current folder
  // stays as it is).
  const std::string page = m_Fill.LoadMappingFile(Utf16ToUtf8(m_sMappingFile))
                               ? m_Fill.ApplyMapping(bytes)
                               : CWiringOverviewFill().ApplyMapping(bytes);
  m_View.SetHtml(Utf8ToUtf16(page), m_sTemplateFile);
  return true;
}

INT_PTR CWiringOverviewViewer::DoModal() {
  int lifted = 0;
  for (; QApplication::overrideCursor() != nullptr && lifted < 64; ++lifted) QApplication::restoreOverrideCursor();
  const INT_PTR result = CDialog::DoModal();
  for (int i = 0; i < lifted; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
  return result;
}

void CWiringOverviewViewer::Layout(int cx, int cy) {
  if (m_View.GetSafeHwnd()) m_View.MoveWindow(0, kWiringTopMenuHeight, cx, std::max(0, cy - kWiringTopMenuHeight));
  if (m_TopMenu.GetSafeHwnd()) m_TopMenu.MoveWindow(0, 0, cx, kWiringTopMenuHeight);
}

BOOL CWiringOverviewViewer::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  if (m_View.Create(WS_CHILD | WS_VISIBLE, CRect(0, kWiringTopMenuHeight, client.Width(), client.Height()), this,
                    kWiringPageId)) {
    m_View.SetContextMenuAllowed(false);
  }
  if (m_TopMenu.Create(IDD_WIRING_OVERVIEW_TOP_MENU, this)) m_TopMenu.ShowWindow(SW_SHOW);
  Layout(client.Width(), client.Height());
  LoadTemplate();
  return TRUE;
}

bool CWiringOverviewViewer::SavePage(const std::u16string& path) {
  if (!m_View.GetSafeHwnd() || !m_View.SaveAs(Utf16ToUtf8(path))) return false;
  const std::filesystem::path saved(Utf16ToUtf8(path));
  CopyWiringFolder(Utf16ToUtf8(m_sTemplateFolder), saved.parent_path().string(), ".htm");
  return true;
}

bool CWiringOverviewViewer::PrintPage(const std::string& pdfPath) {
  if (!m_View.GetSafeHwnd()) return false;
  const korvel::ui::HtmlView::PageBands bands{kPrintHeader, Text(IDS_WIRING_OVERVIEW_FOOTER)};
  return (pdfPath.empty() ? m_View.Print(bands) : m_View.PrintToPdf(pdfPath, bands)) != FALSE;
}

LRESULT CWiringOverviewViewer::OnSaveRequest(WPARAM, LPARAM) {
  CFileDialog dialog(FALSE, u"html", nullptr, 0, kSaveFilter, this);
  if (dialog.DoModal() == IDOK) SavePage(dialog.GetPathName());
  return 0;
}

LRESULT CWiringOverviewViewer::OnPrintRequest(WPARAM, LPARAM) {
  PrintPage();
  return 0;
}

LRESULT CWiringOverviewViewer::OnCloseRequest(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

void CWiringOverviewViewer::OnLinkActivated(NMHDR*, LRESULT* result) {
  *result = 1;  // the page follows no link out of itself
}

void CWiringOverviewViewer::OnSize(UINT, int cx, int cy) { Layout(cx, cy); }
