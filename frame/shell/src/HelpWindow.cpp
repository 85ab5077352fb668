/*
 * Shows a folder of HTML help pages in one window with two panes: contents, keywords or search
 * results on the left, a topic on the right. Display is the way in: it creates the window at the
 * first request, reuses it through g_pHelpWindow afterwards, and runs the table row that belongs
 * to the request. A click on a link comes back through OnNotify, which resolves it with LinkTarget
 * and opens it with ShowTopic. Those two compare paths with m_sFolder as text, so it has to hold a
 * canonical path with a closing slash before a page is shown.
 */
#include "frame/shell/HelpWindow.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "common/Path.h"
#include "common/StreamText.h"
#include "frame/shell/ShellResources.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/dialog.h"
#include "resource.h"

namespace korvel::frame {
namespace {

constexpr UINT kContentsPaneId = 1, kTopicPaneId = 2;
constexpr int kContentsShare = 4;  // the contents pane takes a quarter of the width

// Set in CreateWindowFor once the window exists and cleared in PostNcDestroy, so a pointer other
// than null stands for a window that can still be used.
CHelpWindow* g_pHelpWindow = nullptr;

std::filesystem::path FsPath(const CStdStr<WCHAR>& path) { return std::filesystem::path(WideToUtf8(path).c_str()); }

bool IsRegularFile(const CStdStr<WCHAR>& path) {
  std::error_code error;
  // The overload with an error code does not throw: a path that is absent or cannot be examined
  // gives false.
  return std::filesystem::is_regular_file(FsPath(path), error);
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return korvel::common::ReadRemaining(in);
}

std::u16string EscapeHtml(const std::u16string& text) {
  std::u16string escaped;
  // Each character is taken from the input, so the ampersands written here are not escaped again.
  // A single quote passes unchanged, so an attribute value has to stand in double quotes, as in
  // ShowSearch.
  for (const char16_t c : text) {
    switch (c) {
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'&': escaped += u"&amp;"; break;
      case u'"': escaped += u"&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The text of a page without its markup, and its title (empty when it has none).
void PageTextAndTitle(const std::string& html, QString& text, QString& title) {
  const QString page = QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()));
  const qsizetype open = page.indexOf(QStringLiteral("<title>"), 0, Qt::CaseInsensitive);
  const qsizetype close = open < 0 ? -1 : page.indexOf(QStringLiteral("</title>"), open, Qt::CaseInsensitive);
  // The 7 is the length of the opening title tag. With that tag at 6 and the closing one at 17,
  // mid(13, 4) takes the four characters between them.
  title = open < 0 || close < 0 ? QString() : page.mid(open + 7, close - open - 7).trimmed();
  text.clear();
  bool inTag = false;
  for (const QChar c : page) {
    if (c == u'<') {
      inTag = true;
    } else if (c == u'>') {
      inTag = false;
      // The space keeps words of neighbouring elements apart: without it a heading's last word and
      // the next paragraph's first would be searched as one. The title's own words stay in the
      // text too.
      text += u' ';
    } else if (!inTag) {
      text += c;
    }
  }
}

}  // namespace

bool IsPathInsideFolder(const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& folder) {
  return !folder.empty() && folder.back() == u'/' && path.size() > folder.size() &&
         path.compare(0, folder.size(), folder) == 0;
}

BEGIN_MESSAGE_MAP(CHelpWindow, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

CHelpWindow* CHelpWindow::Current() { return g_pHelpWindow; }

void CHelpWindow::CloseAll() {
  if (g_pHelpWindow != nullptr) g_pHelpWindow->DestroyWindow();
}

void CHelpWindow::PostNcDestroy() {
  // A window that failed before it was recorded must not clear the pointer to another one. Nothing
  // may use the object after the delete below.
  if (g_pHelpWindow == this) g_pHelpWindow = nullptr;
  delete this;
}

CWnd* CHelpWindow::Display(HelpDisplay what, const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& page) {
  if (what == HelpDisplay::kCloseAll) {
    CloseAll();
    return nullptr;
  }
  const CStdStr<WCHAR> canonicalFolder = AppendPathSeparator(CPath::Canonicalize(folder));
  if (canonicalFolder.empty() || canonicalFolder.front() != u'/') return nullptr;
  // Remembered so that a request that fails closes only a window made for it; one that was already
  // open stays.
  const bool created = g_pHelpWindow == nullptr;
  if (created) {
    auto* window = new CHelpWindow;
    if (!window->CreateWindowFor(canonicalFolder)) {
      // A window that exists deletes itself when destroyed.
      if (window->GetSafeHwnd() != nullptr) {
        window->DestroyWindow();
      } else {
        delete window;
      }
      return nullptr;
    }
  }
  // What each request shows in the window (closing all was served above).
  using Row = korvel::DispatchRow<HelpDisplay, bool (*)(CHelpWindow&, const CStdStr<WCHAR>& page)>;
  static constexpr auto kShows = korvel::DispatchTableOf<Row>({
      {HelpDisplay::kTopic,
       [](CHelpWindow& shown, const CStdStr<WCHAR>& topic) {
         // The result is dropped on purpose of the row: the request succeeds or fails by its topic
         // alone, even where the folder has no contents page.
         shown.ShowContentsPage(kHelpContentsPage);
         return shown.ShowTopic(topic);
       }},
      {HelpDisplay::kContents,
       [](CHelpWindow& shown, const CStdStr<WCHAR>&) { return shown.ShowContentsPage(kHelpContentsPage); }},
      {HelpDisplay::kKeywords,
       [](CHelpWindow& shown, const CStdStr<WCHAR>&) { return shown.ShowContentsPage(kHelpKeywordsPage); }},
      {HelpDisplay::kSearch,
       [](CHelpWindow& shown, const CStdStr<WCHAR>&) { return shown.ShowSearch(CStdStr<WCHAR>()); }},
  });
  CHelpWindow* window = g_pHelpWindow;
  // A reused window may have shown another folder, and the rows build and check their paths from
  // this member, so it changes before the dispatch.
  window->m_sFolder = canonicalFolder;
  const bool shown = korvel::Dispatch(kShows.Rows(), what, *window, page);
  if (!shown) {
    if (created) CloseAll();
    return nullptr;
  }
  window->ShowWindow(SW_SHOW);
  // Help asked for while a modal dialog runs (the first-start wizard's Help) is read beside that dialog:
  // the window takes the user's clicks and close request outside the dialog's modality.
  korvel::ui::ExemptFromModality(*window);
  return window;
}

bool CHelpWindow::CreateWindowFor(const CStdStr<WCHAR>& folder) {
  m_sFolder = folder;
  if (!Create(nullptr, reinterpret_cast<LPCWSTR>(ResourceString(IDS_HELP_WINDOW_TITLE).c_str()), WS_OVERLAPPEDWINDOW,
              CRect(80, 60, 980, 700), nullptr, 0)) {
    return false;
  }
  // Recorded before the panes are made: if one of them fails, Display destroys the window and
  // PostNcDestroy clears the pointer again.
  g_pHelpWindow = this;
  if (!m_Contents.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kContentsPaneId) ||
      !m_Topic.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTopicPaneId)) {
    return false;
  }
  CRect client;
  GetClientRect(&client);
  // The panes start with empty rectangles and OnSize ignores sizes that arrive before both exist,
  // so the first layout is done by hand.
  OnSize(0, client.Width(), client.Height());
  return true;
}

void CHelpWindow::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_Contents.GetSafeHwnd() == nullptr || m_Topic.GetSafeHwnd() == nullptr) return;
  const int split = cx / kContentsShare;
  m_Contents.MoveWindow(0, 0, split, cy);
  // The topic takes what the division leaves: a width of 902 gives 225 and 677, with no gap at the
  // right edge.
  m_Topic.MoveWindow(split, 0, cx - split, cy);
}

bool CHelpWindow::ShowContentsPage(const char16_t* name) {
  const CStdStr<WCHAR> path = m_sFolder + name;
  if (!IsRegularFile(path)) return false;
  m_sContentsBase = m_sFolder;
  return m_Contents.Navigate(path) != FALSE;
}

bool CHelpWindow::ShowTopic(const CStdStr<WCHAR>& page) {
  const CStdStr<WCHAR> path = CPath::Canonicalize(page);
  if (!IsPathInsideFolder(path, m_sFolder) || !IsRegularFile(path)) return false;
  return m_Topic.Navigate(path) != FALSE;
}

// An empty query is contained in any text, so the search request, which passes one, lists the
// folder's pages. Without hits the page has an empty list and the result is still true.
bool CHelpWindow::ShowSearch(const CStdStr<WCHAR>& query) {
  const QString wanted = QString::fromStdU16String(query);
  struct Hit {
    std::u16string relative, title;
  };
  std::vector<Hit> hits;
  std::error_code error;
  const std::filesystem::path root = FsPath(m_sFolder);
  // Symbolic links are not followed: the pages listed are those that lie in the folder.
  for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    // is_regular_file looks through a link at its target, so links need the second test. Both
    // calls write to error, but increment sets it anew before the loop condition reads it.
    if (!entry->is_regular_file(error) || entry->is_symlink(error)) continue;
    const std::filesystem::path& file = entry->path();
    if (file.extension() != ".html") continue;
    const std::u16string relative = std::filesystem::relative(file, root, error).generic_u16string();
    if (relative == kHelpContentsPage || relative == kHelpKeywordsPage) continue;
    QString text, title;
    PageTextAndTitle(ReadFileText(file), text, title);
    if (!text.contains(wanted, Qt::CaseInsensitive)) continue;
    hits.push_back({relative, title.isEmpty() ? relative : title.toStdU16String()});
  }
  // A directory walk has no defined order; sorting by path keeps the list the same from one search
  // to the next.
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.relative < b.relative; });
  const std::u16string heading = EscapeHtml(ResourceString(IDS_HELP_SEARCH_TITLE));
  std::u16string html = u"<html><head><title>" + heading + u"</title></head><body><h3>" + heading + u"</h3>";
  if (!query.empty()) html += u"<p><b>" + EscapeHtml(query) + u"</b></p>";
  html += u"<ul>";
  for (const Hit& hit : hits) {
    html += u"<li><a href=\"" + EscapeHtml(hit.relative) + u"\">" + EscapeHtml(hit.title) + u"</a></li>";
  }
  html += u"</ul></body></html>";
  m_sContentsBase = m_sFolder;
  m_Contents.SetHtml(html, m_sFolder);
  return true;
}

CStdStr<WCHAR> CHelpWindow::LinkTarget(const CStdStr<WCHAR>& base, const std::u16string& href) const {
  std::u16string target = href.substr(0, href.find(u'#'));
  // Pages link to pages by relative paths; a scheme or an absolute path leaves the help.
  if (target.empty() || target.find(u':') != std::u16string::npos || target.front() == u'/' ||
      target.front() == u'\\') {
    return CStdStr<WCHAR>();
  }
  // Resolving comes before the inside test, which sees only text. From the base /help/a/ the link
  // ../b.html#part becomes /help/b.html and passes; a link that climbs out of the folder gives an
  // empty string.
  const CStdStr<WCHAR> resolved = CPath::Canonicalize(AppendPathSeparator(base) + target);
  return IsPathInsideFolder(resolved, m_sFolder) ? resolved : CStdStr<WCHAR>();
}

BOOL CHelpWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr || header->code != HTMLN_LINKACTIVATED) return CWnd::OnNotify(wParam, lParam, result);
  const auto* link = reinterpret_cast<const NMHTMLLINK*>(lParam);
  CStdStr<WCHAR> base = m_sContentsBase;
  // A link in a topic is relative to that topic's own location, one in the contents pane to the
  // base stored when its page was set.
  if (header->hwndFrom == m_Topic.GetSafeHwnd()) base = CPath(CStdStr<WCHAR>(m_Topic.GetUrl())).GetLocation();
  // The window follows the links itself: the panes never leave the help folder.
  *result = 1;
  if (link->href != nullptr && link->href[0] != u'#') {
    const CStdStr<WCHAR> target = LinkTarget(base, link->href);
    // Links of both panes open in the topic pane, so the contents or search results stay in view.
    if (!target.empty()) ShowTopic(target);
  }
  return TRUE;
}

}  // namespace korvel::frame
