#pragma once
// The documents the controller monitor's pages are built from, and the readers of their elements. A page
// is a layout document (".ui": a widget tree with pixel geometry, texts, pictures and lines, in the element
// vocabulary of user-interface designer files) and an action document (".ac": annotations of the same
// widgets, matched by class and name: visibility, groups, bound controller objects, status lines, links).
// Both are "XML" resources of the controls' module, in a compact and a large variant chosen by the height
// of the frame that hosts the monitor; texts of listed widgets are replaced by the string table's, so that
// a page follows the language of the module's texts.
//
// Element and attribute names compare exactly; the keyword values the pages use ("true", "false",
// "always", picture names, ...) without regard to case. A missing element or attribute reads as an empty
// text. Texts are UTF-8 in the documents and UTF-16 here.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/XmlParser.h"
#include "platform/ui/types.h"
#include "platform/ui/wnd.h"

namespace korvel::schema {

using Node = XML_PARSER::Node;

// The names of the monitor's two pages (their layout documents).
inline constexpr std::u16string_view kOverviewPage = u"Overview.ui";
inline constexpr std::u16string_view kControllerPage = u"ControllerMonitorView.ui";

// Above this host frame height (pixels) the large variants (documents, fonts, layout constants) are used.
inline constexpr int kCompactFrameHeightLimit = 646;
inline bool IsLargeFrame(int hostFrameHeight) { return hostFrameHeight > kCompactFrameHeightLimit; }

// The height that chooses the variants for a window of the monitor: from the window's parent up to the
// first window that is the monitor control (`isMonitorControl`), then three parents further up (the frame
// that hosts the control's view), that window's normal (restored) height. Without such a window, or when
// that height is 0, GetMonitorWorkHeight.
int GetHostFrameHeight(const CWnd* window, const std::function<bool(const CWnd*)>& isMonitorControl);
// The height of the work area of the screen nearest to the window; when that is 0, the virtual screen's.
int GetMonitorWorkHeight(const CWnd* window);

// The action document's name of a layout document: the name up to its first "ui", then "ac".
std::u16string ActionDocumentName(std::u16string_view layoutName);
// The "XML" resource of a document for the host frame height; 0 for a name that is no document.
UINT DocumentResourceId(std::u16string_view name, int hostFrameHeight);
// The "JPEG" resource of a picture name (compared without regard to case); 0 for any other name.
UINT PictureResourceId(std::u16string_view imageName);

// One widget whose texts the string table gives.
struct LocalisedWidget {
  std::u16string_view name;
  UINT stringId;
};
// The localisation table of a document (empty for the controller page's layout and unknown names).
std::span<const LocalisedWidget> LocalisationTable(std::u16string_view name);

// The text of the named document for the host frame height, localised; empty for a name that is no
// document or a resource that is missing or empty. The resource is the controls module's own.
std::string GetResourceText(std::u16string_view name, int hostFrameHeight);
// The bytes of a resource up to the first zero byte (empty when it is missing).
std::string ResourceText(const char16_t* type, UINT id);
// Every widget below "ui" whose name is in the table gets the string of its id (when it loads) as the
// value of its first "label" child and of the first "string" of each "property" "text"; the document is
// printed again without indentation. A text that does not parse is returned as it is.
std::string LocaliseDocument(const std::string& text, std::span<const LocalisedWidget> table);

// Element readers. `widget` is a "widget" element of a document.
// The first child element of that name (null when there is none or `node` is null).
Node* Child(const Node* node, std::string_view name);
// The first "property" child whose "name" is `name`.
Node* Property(const Node* widget, std::string_view name);
// An attribute's or element's text (empty when missing).
std::u16string Attribute(const Node* node, std::string_view name);
std::u16string Text(const Node* node);
// Equal without regard to ASCII case.
bool SameKeyword(std::u16string_view a, std::u16string_view b);

// "geometry" / "rect" relative to the parent: (x, y, x + width, y + height); empty at 0,0 without one.
CRect ReadWidgetGeometry(const Node* widget);
// "text" / "string".
std::u16string ReadWidgetText(const Node* widget);
// The "text" / "string" of every "item", in order.
std::vector<std::u16string> ReadComboItems(const Node* widget);
// "readOnly" / "bool" is "true".
bool ReadReadOnly(const Node* widget);
// A "Line": the band of its line width across the middle of its rectangle (rows for a horizontal line,
// columns for a vertical one), and its arrow direction: the layout's "direction" / "enum", else the
// "direction" / "enum" of its action widget (may be null).
struct LineGeometry {
  CRect band;
  bool horizontal = false;
  std::u16string direction;
};
LineGeometry ReadLineGeometry(const Node* widget, const Node* actionWidget);
// The widgets inside a scroll area's "widget" children: their largest right and bottom edges.
CSize ReadScrollExtent(const Node* scrollArea);

}  // namespace korvel::schema
