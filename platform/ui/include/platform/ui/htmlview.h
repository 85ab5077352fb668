#pragma once
// HTML view: shows a document (a file, an HTML resource or text), tells its parent when the document is
// complete and when a link is activated (with the link element's class and id), prints and saves.
// Parent notifications (WM_NOTIFY): HTMLN_DOCUMENTCOMPLETE arrives after the document is shown, as a
// posted message, the way a browser control reports it; HTMLN_LINKACTIVATED may be answered with
// *result = 1 to keep the view where it is.
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/ui/wnd.h"

inline constexpr UINT HTMLN_DOCUMENTCOMPLETE = static_cast<UINT>(-1300), HTMLN_LINKACTIVATED = static_cast<UINT>(-1301);

struct NMHTMLDOCUMENT {
  NMHDR hdr;
  const WCHAR* url;  // empty for text set by SetHtml
};
struct NMHTMLLINK {
  NMHDR hdr;
  const WCHAR* href;
  const WCHAR* elementClass;
  const WCHAR* elementId;
};

namespace korvel::ui {

class HtmlView : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // A file path or file URL; relative paths resolve against the current document's folder.
  BOOL Navigate(const std::u16string& url);
  // An HTML resource of a module (the current module when null).
  BOOL NavigateResource(const korvel::resources::ResId& name, HINSTANCE module = nullptr);
  void SetHtml(const std::u16string& html, const std::u16string& baseUrl = {});
  const std::u16string& GetHtml() const { return m_html; }
  const std::u16string& GetUrl() const { return m_url; }
  // Writes the document text (through a temporary file and a rename).
  BOOL SaveAs(const std::string& path) const;
  // Prints through the print dialog; PrintToPdf writes the printed pages to a PDF file.
  BOOL Print();
  BOOL PrintToPdf(const std::string& path) const;
  // Lines printed above and below every page. Codes: &d the date, &t the time, &p the page number, &P the
  // page count, && an ampersand; &b splits the line into a left, a centred and a right part (one &b: left
  // and right).
  struct PageBands {
    std::u16string header, footer;
  };
  BOOL Print(const PageBands& bands);
  BOOL PrintToPdf(const std::string& path, const PageBands& bands) const;

  // Whether the user may select (and drag) the text, and whether the view offers its context menu; both
  // are allowed by default.
  void SetTextSelectable(bool selectable);
  void SetContextMenuAllowed(bool allowed);

  struct Link {
    std::u16string href, elementClass, elementId;
  };
  const std::vector<Link>& GetLinks() const { return m_links; }
  // Activates a link as the user's click does (index into GetLinks()).
  void ActivateLink(std::size_t index);

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Show(const std::u16string& html, const std::u16string& url);
  std::u16string m_html;
  std::u16string m_url;
  std::vector<Link> m_links;
  std::u16string m_completedUrl;
};

// The text a view shows for `html`: every anchor's link pointed at its entry in `links` (filled anew, in the
// order of the anchors) with its href, class and id as the anchor gives them.
std::u16string MarkHtmlLinks(std::u16string_view html, std::vector<HtmlView::Link>& links);

// Finds the link whose element has this id (-1 when none).
int FindHtmlLink(const HtmlView& view, const std::u16string& elementId);

}  // namespace korvel::ui
