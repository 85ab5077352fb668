#pragma once
// The frame's help window: help is a folder of HTML pages (a topic page per window and command, the
// folder's contents page "toc.html" and keyword page "keywords.html"), shown in one top-level window of
// the process with the contents on the left and the topic on the right. Links of both panes open pages
// of the same folder in the topic pane; any other link is refused.
#include <memory>

#include "common/StdString.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/wnd.h"

namespace korvel::frame {

// What the help window is asked to do.
enum class HelpDisplay {
  kTopic,     // the page, with the folder's contents beside it
  kContents,  // the folder's contents page
  kKeywords,  // the folder's keyword page
  kSearch,    // the page listing the folder's pages that contain a query (an empty one lists them all)
  kCloseAll,  // closes the window
};

// The help window's entry point, as the help manager calls it: `folder` is the help folder (with its
// trailing separator), `page` the path of a page inside it (kTopic only). The answer is the window that
// shows the result, null when nothing is shown (the window is then closed).
using HelpWindowEntry = CWnd* (*)(HelpDisplay what, const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& page);

// The contents and keyword pages of a help folder.
inline constexpr const char16_t* kHelpContentsPage = u"toc.html";
inline constexpr const char16_t* kHelpKeywordsPage = u"keywords.html";

// Whether `path` (already lexically canonical) lies inside `folder` (with its trailing separator).
bool IsPathInsideFolder(const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& folder);

class CHelpWindow : public CWnd {
 public:
  // The entry point (a HelpWindowEntry): creates the process's one window when needed.
  static CWnd* Display(HelpDisplay what, const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& page);
  // The open help window, null when none.
  static CHelpWindow* Current();
  // Destroys the window when one is open.
  static void CloseAll();

  // Shows, in the contents pane, the page listing the folder's pages whose text contains `query`
  // without regard to case.
  bool ShowSearch(const CStdStr<WCHAR>& query);
  // Shows a page of the folder in the topic pane; false (nothing changes) for anything outside it or
  // missing.
  bool ShowTopic(const CStdStr<WCHAR>& page);

  korvel::ui::HtmlView& ContentsPane() { return m_Contents; }
  korvel::ui::HtmlView& TopicPane() { return m_Topic; }
  const CStdStr<WCHAR>& GetFolder() const { return m_sFolder; }

  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnSize(UINT type, int cx, int cy);

 protected:
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  CHelpWindow() = default;
  bool CreateWindowFor(const CStdStr<WCHAR>& folder);
  bool ShowContentsPage(const char16_t* name);
  // A link's target inside the folder (href resolved against `base`), empty when refused.
  CStdStr<WCHAR> LinkTarget(const CStdStr<WCHAR>& base, const std::u16string& href) const;

  korvel::ui::HtmlView m_Contents;
  korvel::ui::HtmlView m_Topic;
  CStdStr<WCHAR> m_sFolder;
  CStdStr<WCHAR> m_sContentsBase;  // the folder the contents pane's links are relative to
};

}  // namespace korvel::frame
