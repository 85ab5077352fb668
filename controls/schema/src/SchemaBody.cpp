// The schema body: documents, the widget tree, the layout and the queries of the page logic.
#include "controls/schema/SchemaBody.h"

#include <QPalette>
#include <QWidget>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/schema/BlockDiagram.h"
#include "controls/schema/LabelWidget.h"
#include "controls/schema/LineEditWidget.h"
#include "controls/schema/SchemaResources.h"
#include "controls/schema/SchemaWidgets.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/scrollview.h"

using korvel::schema::Attribute;
using korvel::schema::Child;
using korvel::schema::Node;
using korvel::schema::Property;
using korvel::schema::Text;

namespace {

// The dialog style bit of the three-dimensional look, which the content of a page area leaves off.
constexpr DWORD kDs3dLook = 0x0004;

// LoadDocument relies on an empty document printing as an empty string, which it takes to mean
// that nothing is loaded yet. Without the no-indenting flag, rapidxml would end even an empty
// document with a line break.
std::string Printed(XML_PARSER& document) {
  std::string printed;
  rapidxml::print(std::back_inserter(printed), document.GetDocument(), rapidxml::print_no_indenting);
  return printed;
}

// The containers' background on a page.
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

// The window's rectangle in its parent's client coordinates.
CRect PlacedRect(const CWnd& window) {
  CRect rect;
  window.GetWindowRect(&rect);
  // A window without a parent keeps its screen coordinates.
  if (const CWnd* parent = window.GetParent()) parent->ScreenToClient(&rect);
  return rect;
}

// Gives the outer size, borders included, whatever the position, so it can be compared with the
// sizes ApplyLayout passed to MoveWindow.
CSize CurrentSize(const CWnd& window) {
  CRect rect;
  window.GetWindowRect(&rect);
  return CSize(rect.Width(), rect.Height());
}

// Keeps the top left corner. MoveWindow expects the parent's client coordinates for a child, which
// is why the current position comes from PlacedRect and not straight from GetWindowRect.
void Resize(CWnd& window, int width, int height) {
  const CRect rect = PlacedRect(window);
  window.MoveWindow(rect.left, rect.top, width, height, TRUE);
}

}  // namespace

using korvel::schema::CQDialogWidget;
using korvel::schema::QArrowWidget;

// OnSize, OnDestroy and OnTimer are reached only through these entries; a new handler needs its
// own line here.
BEGIN_MESSAGE_MAP(CQTSchemaBody, CExtStandaloneResizableDialogHelpProvider)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CQTSchemaBody::CQTSchemaBody(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(IDD_SCHEMA_BODY, parent),
      m_pLayoutDocument(std::make_unique<XML_PARSER>()),
      m_pActionDocument(std::make_unique<XML_PARSER>()) {
  SetResourceModule(korvel::resources::ThisModule());
}

// The records hold plain pointers to the widgets, so they go before the objects they point to.
CQTSchemaBody::~CQTSchemaBody() {
  m_records.clear();
  m_ownedWidgets.clear();
}

BOOL CQTSchemaBody::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  // The timer drives CheckLayout through OnTimer until OnDestroy stops it.
  SetTimer(kLayoutTimer, kLayoutPeriod);
  return TRUE;
}

// The widgets are destroyed while the thread pointer is still set, and the pointer is dropped
// after them. A later SetDocument can build a new tree, whose widgets then get a null thread until
// SetUpdateThread is called.
void CQTSchemaBody::ReleaseWidgets() {
  DestroyWidgets();
  m_pUpdateThread = nullptr;
}

// Passes the thread to widgets that already exist; those built later get m_pUpdateThread in
// BuildWidget. A record whose window could not be created holds null, and dynamic_cast turns null
// into null, so such records drop out here without a separate test.
void CQTSchemaBody::SetUpdateThread(CControllerMonitorUpdateThread* thread) {
  m_pUpdateThread = thread;
  for (const auto& record : m_records) {
    if (auto* block = dynamic_cast<CBlockDiagramElement*>(record->window)) block->AttachUpdateThread(thread);
    if (auto* label = dynamic_cast<CQLabelWidget*>(record->window)) label->AttachUpdateThread(thread);
    if (auto* edit = dynamic_cast<CQLineEditWidget*>(record->window)) {
      // The thread is set before Start, the same order as in BuildWidget.
      edit->SetUpdateThread(thread);
      edit->Start();
    }
  }
}

// The m_hostFrameHeight callback, when set, takes precedence over the measured monitor height.
// LoadDocument passes the result on when it asks for a document's text.
int CQTSchemaBody::GetHostFrameHeight() const {
  return m_hostFrameHeight ? m_hostFrameHeight() : korvel::schema::GetMonitorWorkHeight(this);
}

// ---------------------------------------------------------------------------------------------------------
// Documents

void CQTSchemaBody::SetDocument(const std::u16string& pageName, bool force) {
  // Stays false while the documents and the widget tree are being exchanged and becomes true again
  // at the end, even when nothing has changed.
  m_bReady = false;
  if (pageName != m_pageName) {
    m_pageName = pageName;
    // Another page must be fetched anew: without force, LoadDocument would print the old page's
    // document, find it equal to the last text and keep it.
    force = true;
  }
  const bool layoutChanged = LoadDocument(m_pLayoutDocument, m_lastLayoutText, m_pageName, force);
  // Both loads run before their results are combined. Calling them inside the condition below
  // would skip the action document whenever the layout document had changed.
  const bool actionChanged =
      LoadDocument(m_pActionDocument, m_lastActionText, korvel::schema::ActionDocumentName(m_pageName), force);
  if (layoutChanged || actionChanged) {
    DestroyWidgets();
    if (m_pRoot == nullptr) {
      // Drawing is off while the windows are created one by one, so no half-built page is shown.
      // Nothing was painted meanwhile, hence the Invalidate afterwards.
      SetRedraw(FALSE);
      BuildWidgets();
      SetRedraw(TRUE);
      Invalidate();
    }
  }
  m_bReady = true;
}

// Returns true only when the document was replaced, which makes SetDocument rebuild the tree.
// Without force, the text is the document's own printed form, so a document edited in memory
// differs from lastText, is parsed again and counts as changed, while an untouched one returns
// false. The text source or the resource is asked only when the document is empty or force is set.
bool CQTSchemaBody::LoadDocument(std::unique_ptr<XML_PARSER>& document, std::string& lastText,
                                 const std::u16string& name, bool force) {
  std::string text = Printed(*document);
  if (text.empty() || force) {
    text = m_textSource ? m_textSource(name, GetHostFrameHeight())
                        : korvel::schema::GetResourceText(name, GetHostFrameHeight());
  }
  // No text from the source leaves both the document and lastText as they were.
  if (text.empty()) return false;
  if (text == lastText && !force) return false;
  // A text that does not parse (a replaced resource, an edit gone wrong) changes nothing: the document
  // goes back to the text last parsed, which the tree was built from.
  auto parsed = std::make_unique<XML_PARSER>();
  // Parsing goes into a separate parser, so a failure can't damage the current document halfway.
  if (!parsed->ParseText(CStdStr<char>(text.c_str()))) {
    auto previous = std::make_unique<XML_PARSER>();
    if (!lastText.empty() && previous->ParseText(CStdStr<char>(lastText.c_str()))) document = std::move(previous);
    return false;
  }
  document = std::move(parsed);
  // Kept as printed, the form the next comparison prints the document in: a resource written with
  // indentation compares equal to its own unchanged document.
  lastText = Printed(*document);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The widget tree

UINT CQTSchemaBody::NextControlId(const std::u16string& name) {
  // The counter is raised before use; DestroyWidgets therefore resets it to kFirstControlId - 1,
  // and the next tree starts at kFirstControlId again. When two widgets share a name, m_controlIds
  // keeps the id of the later one.
  const UINT id = ++m_nNextControlId;
  m_controlIds[name] = id;
  return id;
}

// The first top-level widget whose window can be created becomes the root, and those after it are
// not built. The root is held in m_pRoot and not in m_records, so FindWidgetWindow and
// GetGroupMembers do not find it.
void CQTSchemaBody::BuildWidgets() {
  Node* ui = m_pLayoutDocument->GetDocument().first_node("ui");
  if (ui == nullptr) return;
  for (Node* element = ui->first_node("widget"); element != nullptr; element = element->next_sibling("widget")) {
    bool owned = true;
    CWnd* root = BuildWidget(element, this, owned);
    if (root == nullptr) continue;
    m_pRoot = std::make_unique<WidgetRecord>();
    m_pRoot->window = root;
    m_pRoot->owned = owned;
    m_pRoot->className = Attribute(element, "class");
    m_pRoot->name = Attribute(element, "name");
    break;
  }
}

// Creates the window for one layout element, then its children through BuildChildren, which calls
// back here for each. The layout element gives geometry and text; the action document gives the
// enabled, active and show states. An unknown class or a failed creation returns null, and the
// elements nested below are then not built. The owned result is false only for scroll areas, whose
// objects are deleted with their windows.
CWnd* CQTSchemaBody::BuildWidget(Node* element, CWnd* parent, bool& owned) {
  const std::u16string className = Attribute(element, "class");
  const std::u16string name = Attribute(element, "name");
  // A missing property reads as empty text, so a widget is enabled and shown unless the action
  // document says exactly "false".
  const bool enabled = GetActionPropertyText(className, name, "enabled") != u"false";
  // An "always" here overrides the enabled state: with enabled "false" and active "always", the
  // EnableWindow call below still gets TRUE.
  const bool active = korvel::schema::SameKeyword(GetActionPropertyText(className, name, "active"), u"always");
  const int show = GetActionPropertyText(className, name, "show") == u"false" ? SW_HIDE : SW_SHOW;
  const CRect rect = korvel::schema::ReadWidgetGeometry(element);
  const std::u16string text = korvel::schema::ReadWidgetText(element);
  owned = true;
  bool inheritsFont = true;
  CWnd* window = nullptr;
  // Set only when nested widgets belong in another window than the one created here.
  CWnd* childParent = nullptr;
  std::unique_ptr<CWnd> object;

  if (className == u"QDialog") {
    auto dialog = std::make_unique<CQDialogWidget>(IDD_SCHEMA_DIALOG);
    if (dialog->Create(IDD_SCHEMA_DIALOG, parent)) {
      dialog->SetBackgroundColor(kWhite);
      dialog->ShowWindow(SW_HIDE);
      dialog->MoveWindow(&rect, FALSE);
      object = std::move(dialog);
    }
  } else if (className == u"QWidget") {
    const UINT id = NextControlId(name);
    auto dialog = std::make_unique<CQDialogWidget>(IDD_SCHEMA_BODY);
    if (dialog->Create(IDD_SCHEMA_BODY, parent)) {
      dialog->SetDlgCtrlID(static_cast<int>(id));
      dialog->SetBackgroundColor(kWhite);
      dialog->ShowWindow(SW_HIDE);
      if (auto* area = dynamic_cast<CScrollView*>(parent)) {
        // Uses the right and bottom edges, not width and height, so the content's offset can be
        // scrolled to as well: content at x 10 that is 500 wide gives 510.
        area->SetScrollSizes(MM_TEXT, CSize(rect.right, rect.bottom));
        dialog->ModifyStyle(kDs3dLook, 0);
      }
      dialog->MoveWindow(&rect, FALSE);
      object = std::move(dialog);
    }
  } else if (className == u"QFrame") {
    const UINT id = NextControlId(name);
    auto block = std::make_unique<CBlockDiagramElement>(this, nullptr, name, id);
    // The thread is set before Create, for labels and line edits too, so it is already there when
    // the window comes into being.
    block->SetUpdateThread(m_pUpdateThread);
    if (block->Create(parent)) {
      block->ShowWindow(SW_HIDE);
      block->MoveWindow(&rect, FALSE);
      // The widgets nested in the block are placed in its body.
      if (block->GetBody() != nullptr) childParent = block->GetBody();
      object = std::move(block);
    }
  } else if (className == u"QScrollArea") {
    const UINT id = NextControlId(name);
    auto* area = new korvel::schema::CColorFormView;  // goes with its window
    if (area->Create(nullptr, nullptr, WS_CHILD, rect, parent, AFX_IDW_PANE_FIRST)) {
      area->SetBackgroundColor(kWhite);
      area->SetDlgCtrlID(static_cast<int>(id));
      area->MoveWindow(&rect, FALSE);
      area->ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
      const CSize extent = korvel::schema::ReadScrollExtent(element);
      // A QWidget built inside the area later sets the scroll sizes again from its own rectangle.
      if (extent.cy > 42) area->SetScrollSizes(MM_TEXT, extent);
      // The object variable stays null, which keeps the area out of m_ownedWidgets; an entry there
      // would delete it a second time.
      window = area;
      owned = false;
    }
  } else if (className == u"QPushButton") {
    const UINT id = NextControlId(name);
    auto button = std::make_unique<korvel::schema::QButtonWidget>(m_pActionDocument->GetDocument().first_node("ui"),
                                                                  this, element);
    // Created disabled and without WS_VISIBLE; the common steps at the end of this method set both
    // states.
    if (button->Create(text.c_str(), WS_CHILD | WS_DISABLED | WS_GROUP | WS_TABSTOP, rect, parent, id)) {
      object = std::move(button);
    }
  } else if (className == u"QLabel") {
    const UINT id = NextControlId(name);
    inheritsFont = false;
    const std::u16string picture = Text(Child(Property(element, "pixmap"), "pixmap"));
    auto label = std::make_unique<CQLabelWidget>(this, name);
    label->SetUpdateThread(m_pUpdateThread);
    if (label->Create(nullptr, nullptr, text, rect, parent, id, !picture.empty())) {
      if (!picture.empty()) {
        // A picture that cannot be decoded leaves the label without one.
        std::unique_ptr<CBitmap> natural = LoadSchemaImage(picture);
        // Two scalings follow each other: LoadSchemaImage gives the picture at its natural size,
        // and this call fits it to the label's rectangle, without keeping the proportions. A null
        // picture passes through as null.
        if (std::unique_ptr<CBitmap> stretched = StretchSchemaBitmap(label.get(), natural.get(), rect)) {
          label->SetImage(stretched->Image());
        }
      }
      object = std::move(label);
    }
  } else if (className == u"QComboBox") {
    const UINT id = NextControlId(name);
    inheritsFont = false;
    auto combo = std::make_unique<korvel::schema::QComboBoxWidget>(name);
    if (combo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rect, parent, id)) {
      combo->ShowWindow(SW_HIDE);
      const std::vector<std::u16string> items = korvel::schema::ReadComboItems(element);
      for (const std::u16string& item : items) combo->AddString(item.c_str());
      // The first item is selected only if there is one; an empty list leaves the box without a
      // selection.
      if (!items.empty()) combo->SetCurSel(0);
      object = std::move(combo);
    }
  } else if (className == u"QLineEdit") {
    const UINT id = NextControlId(name);
    inheritsFont = false;
    auto edit = std::make_unique<CQLineEditWidget>(this, nullptr, nullptr, name);
    edit->SetUpdateThread(m_pUpdateThread);
    if (edit->Create(WS_CHILD | WS_BORDER, rect, parent, id)) {
      edit->ApplyAlignment();
      edit->ShowText(text, false);
      if (korvel::schema::ReadReadOnly(element)) edit->SetReadOnly(TRUE);
      // Started last, once alignment, text and the read-only state are in place.
      edit->Start();
      object = std::move(edit);
    }
  } else if (className == u"QCheckBox") {
    const UINT id = NextControlId(name);
    inheritsFont = false;
    auto box = std::make_unique<korvel::schema::QCheckboxWidget>(this, element);
    if (box->Create(text.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_CHECKBOX, rect, parent, id)) {
      box->ShowWindow(SW_HIDE);
      if (Text(Child(Property(element, "checked"), "bool")) == u"true") box->SetCheck(BST_CHECKED);
      object = std::move(box);
    }
  } else if (className == u"Line") {
    const UINT id = NextControlId(name);
    // The last matching action entry is the one used, in line with the other queries, where later
    // entries come first. Without an entry the geometry is read from the layout element alone.
    const korvel::schema::LineGeometry line = korvel::schema::ReadLineGeometry(
        element, ActionWidgets(className, name).empty() ? nullptr : ActionWidgets(className, name).back());
    auto arrow = std::make_unique<QArrowWidget>(line.direction);
    if (arrow->Create(nullptr, text.c_str(), WS_CHILD | SS_CENTER, line.band, parent, id)) object = std::move(arrow);
  }
  if (object != nullptr) {
    window = object.get();
    // Moving the unique_ptr into the vector does not move the widget, so the raw pointer in window
    // stays valid, also when the vector grows while children are built.
    m_ownedWidgets.push_back(std::move(object));
  }
  if (window == nullptr) return nullptr;
  window->ShowWindow(SW_HIDE);
  // Labels, combo boxes, line edits and check boxes clear inheritsFont and are left out here.
  if (inheritsFont) {
    if (CFont* font = parent->GetFont()) window->SetFont(font, TRUE);
  }
  if (window != this) window->ShowWindow(show);
  window->EnableWindow(enabled || active ? TRUE : FALSE);
  window->UpdateWindow();
  // Children come last because they need this window, or the block's body, as an existing parent.
  BuildChildren(element, childParent != nullptr ? childParent : window);
  return window;
}

// With zorder entries, widgets are built in the order of those entries, and a child that no entry
// names is not built at all. Without them, document order applies. Names pick the first child that
// matches.
void CQTSchemaBody::BuildChildren(Node* element, CWnd* parent) {
  const auto build = [&](Node* child) {
    auto record = std::make_unique<WidgetRecord>();
    record->className = Attribute(child, "class");
    record->name = Attribute(child, "name");
    bool owned = true;
    record->window = BuildWidget(child, parent, owned);
    record->owned = owned;
    // Added after BuildWidget returns, so nested widgets stand before their container in
    // m_records: a frame F with a label L gives L, then F. A widget whose window failed still gets
    // a record, with a null window.
    m_records.push_back(std::move(record));
  };
  if (Child(element, "zorder") != nullptr) {
    for (Node* order = element->first_node("zorder"); order != nullptr; order = order->next_sibling("zorder")) {
      const std::u16string wanted = Text(order);
      for (Node* child = element->first_node("widget"); child != nullptr; child = child->next_sibling("widget")) {
        if (Attribute(child, "name") == wanted) {
          build(child);
          break;
        }
      }
    }
    return;
  }
  for (Node* child = element->first_node("widget"); child != nullptr; child = child->next_sibling("widget"))
    build(child);
}

// Destroying the root window takes all child windows with it, and only then are the C++ objects
// released, so their destructors meet no live window. Without a root it does nothing, which makes
// a second call harmless, as when OnDestroy follows ReleaseWidgets.
void CQTSchemaBody::DestroyWidgets() {
  if (m_pRoot == nullptr) return;
  CWnd* root = m_pRoot->window;
  if (root != nullptr && root->m_hWnd != nullptr && root->DestroyWindow()) {
    // The scroll areas went with their windows; every other object goes now.
    m_records.clear();
    m_ownedWidgets.clear();
    m_controlIds.clear();
    m_nNextControlId = kFirstControlId - 1;
  }
  m_pRoot.reset();
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void CQTSchemaBody::OnSize(UINT type, int cx, int cy) {
  CExtStandaloneResizableDialogHelpProvider::OnSize(type, cx, cy);
  LayoutToSize(cx, cy, false);
}

// The same size twice is laid out once unless force is set. CheckLayout calls ApplyLayout
// directly, since it repeats the last size on purpose.
void CQTSchemaBody::LayoutToSize(int width, int height, bool force) {
  if (!force && m_lastRequested == CSize(width, height)) return;
  ApplyLayout(width, height);
}

// Pairs each scroll area that the action document types as "Qt::Header" with the first area that
// is not a header. Several headers would share that one page, and a header without a page is left
// out. Areas without a window are ignored, so callers may use both windows unchecked.
std::vector<std::pair<CQTSchemaBody::WidgetRecord*, CQTSchemaBody::WidgetRecord*>> CQTSchemaBody::HeaderAndPageAreas() {
  std::vector<WidgetRecord*> areas;
  for (const auto& record : m_records) {
    if (record->window != nullptr && record->className == u"QScrollArea") areas.push_back(record.get());
  }
  std::vector<std::pair<WidgetRecord*, WidgetRecord*>> pairs;
  for (WidgetRecord* header : areas) {
    if (GetWidgetType(header->className, header->name) != u"Qt::Header") continue;
    const auto page = std::find_if(areas.begin(), areas.end(), [this](WidgetRecord* area) {
      return GetWidgetType(area->className, area->name) != u"Qt::Header";
    });
    if (page != areas.end()) pairs.emplace_back(header, *page);
  }
  return pairs;
}

void CQTSchemaBody::ApplyLayout(int width, int height) {
  // Stored before the root is looked up, so a size that arrives before any tree exists is kept.
  // CheckLayout later finds the new root at another size and applies the stored one.
  m_lastRequested = CSize(width, height);
  CWnd* root = GetRootWindow();
  if (root != nullptr && root->m_hWnd != nullptr) {
    Resize(*root, width, height);
    m_appliedRoot = CSize(width, height);
  }
  for (auto [header, page] : HeaderAndPageAreas()) {
    const CRect headerRect = PlacedRect(*header->window);
    const int hh = headerRect.Height(), hw = headerRect.Width();
    // The page's own size is taken once, before its first move. Reading it at each layout would
    // take an already narrowed page as the original, and it could never grow back.
    if (!page->initialTaken) {
      page->initial = PlacedRect(*page->window);
      page->initialTaken = true;
    }
    const int ow = page->initial.Width(), oh = page->initial.Height();
    const int x = std::max(0, (width - ow) / 2);
    int total = oh + hh;
    // For a request of 1000 by 900, a page of 800 by 600 and a header 50 high, x is 100, total is
    // 650 and y is 125.
    int y = (height - total) / 2;
    if (y < hh + 1) {
      y = 0;
      total = total + hh + 1;
    }
    const int pageWidth = width < ow ? width : ow;
    // With the same areas and a height of 700, y starts at 25, below 51, so it becomes 0 and total
    // rises to 701. That exceeds 700, so total is cut to 700 - 50 - 1 = 649.
    if (total > height) total = height - hh - 1;
    Resize(*header->window, hw, hh);
    m_appliedHeader = CSize(hw, hh);
    page->window->MoveWindow(x, y, pageWidth, total, TRUE);
    // The applied sizes are what CheckLayout compares with the real windows; a change to the
    // placement has to be stored here too, or each timer tick would lay the page out again.
    m_appliedPage = CRect(x, y, x + pageWidth, y + total);
    header->window->UpdateWindow();
    page->window->UpdateWindow();
  }
  if (root != nullptr && root->m_hWnd != nullptr) root->UpdateWindow();
}

void CQTSchemaBody::OnTimer(UINT_PTR id) {
  if (id != kLayoutTimer) return;
  // While the thread counts as suspended the check is skipped, and a later tick makes up for it.
  if (CControllerMonitorUpdateThread::IsSuspendedFor(m_pUpdateThread)) return;
  CheckLayout();
}

// Compares the real windows with what ApplyLayout last stored and repeats the layout on a
// difference. This also fits a newly built tree to the window, since SetDocument itself does no
// layout.
void CQTSchemaBody::CheckLayout() {
  CWnd* root = GetRootWindow();
  if (root == nullptr || root->m_hWnd == nullptr) return;
  bool drift = PlacedRect(*root) != CRect(0, 0, m_appliedRoot.cx, m_appliedRoot.cy);
  for (auto [header, page] : HeaderAndPageAreas()) {
    drift = drift || CurrentSize(*header->window) != m_appliedHeader ||
            CurrentSize(*page->window) != CSize(m_appliedPage.Width(), m_appliedPage.Height());
  }
  // Laid out again for the size last asked for (before any request there is nothing to repair).
  if (drift && m_lastRequested != CSize(0, 0)) ApplyLayout(m_lastRequested.cx, m_lastRequested.cy);
}

// The timer stops before the widgets go, so no further layout check is scheduled for them. At
// WM_DESTROY the child windows still exist, which lets DestroyWidgets take the tree down in its
// own order.
void CQTSchemaBody::OnDestroy() {
  m_pUpdateThread = nullptr;
  KillTimer(kLayoutTimer);
  DestroyWidgets();
  CExtStandaloneResizableDialogHelpProvider::OnDestroy();
}

// ---------------------------------------------------------------------------------------------------------
// Queries

std::vector<Node*> CQTSchemaBody::ActionWidgets(std::u16string_view className, std::u16string_view name) const {
  // Only widgets directly below "ui" are looked at, in document order. Class and name must both
  // match, and several entries for one widget are all returned.
  std::vector<Node*> found;
  Node* ui = m_pActionDocument->GetDocument().first_node("ui");
  if (ui == nullptr) return found;
  for (Node* widget = ui->first_node("widget"); widget != nullptr; widget = widget->next_sibling("widget")) {
    if (Attribute(widget, "class") == className && Attribute(widget, "name") == name) found.push_back(widget);
  }
  return found;
}

std::u16string CQTSchemaBody::GetActionPropertyText(std::u16string_view className, std::u16string_view name,
                                                    std::string_view property) const {
  const std::vector<Node*> widgets = ActionWidgets(className, name);
  // Searched from the last entry back, so a later entry overrides an earlier one property by
  // property. If the first entry sets enabled to "false" and the second only sets show, enabled
  // still reads "false". An absent property and an empty one both give empty text.
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    if (Node* p = Property(*it, property)) return Text(p);
  }
  return {};
}

Node* CQTSchemaBody::GetActionProperty(std::u16string_view className, std::u16string_view name,
                                       std::string_view property) const {
  const std::vector<Node*> widgets = ActionWidgets(className, name);
  // Looks at the last entry alone and does not fall back to earlier ones, unlike
  // GetActionPropertyText.
  return widgets.empty() ? nullptr : Property(widgets.back(), property);
}

std::u16string CQTSchemaBody::GetLineDirection(std::u16string_view className, std::u16string_view name) const {
  const std::vector<Node*> widgets = ActionWidgets(className, name);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    // The value sits in an "enum" child and not in the property's own text, which is why
    // GetActionPropertyText is not used here.
    if (Node* p = Property(*it, "direction")) return Text(Child(p, "enum"));
  }
  return {};
}

std::u16string CQTSchemaBody::GetWidgetType(std::u16string_view className, std::u16string_view name) const {
  const std::vector<Node*> widgets = ActionWidgets(className, name);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    if (Node* p = Property(*it, "type")) return Text(Child(p, "enum"));
  }
  return {};
}

// Returns the first record that matches. Null can mean either no such widget or one whose window
// could not be created.
CWnd* CQTSchemaBody::FindWidgetWindow(std::u16string_view className, std::u16string_view name) const {
  for (const auto& record : m_records) {
    if (record->className == className && record->name == name) return record->window;
  }
  return nullptr;
}

namespace {
Node* FindWidgetBelow(Node* parent, std::u16string_view className, std::u16string_view name, std::size_t depth) {
  // The recursion is bounded, so a deeply nested document can't exhaust the stack.
  if (depth > XML_PARSER::kMaxElementDepth) return nullptr;
  for (Node* child = parent->first_node("widget"); child != nullptr; child = child->next_sibling("widget")) {
    if (Attribute(child, "class") == className && Attribute(child, "name") == name) return child;
    // Each child is compared before its descendants, and these before the next sibling, so the
    // first match in document order wins.
    if (Node* found = FindWidgetBelow(child, className, name, depth + 1)) return found;
  }
  return nullptr;
}
}  // namespace

Node* CQTSchemaBody::FindLayoutWidget(std::u16string_view className, std::u16string_view name) const {
  Node* ui = m_pLayoutDocument->GetDocument().first_node("ui");
  Node* root = ui != nullptr ? ui->first_node("widget") : nullptr;
  // The search starts below the root widget, so the root itself is not found, just as it is
  // missing from m_records.
  return root != nullptr ? FindWidgetBelow(root, className, name, 0) : nullptr;
}

// Joins three sources for each member: the built window, the layout node and the action node. A
// widget with two action entries in the group is listed twice, and the window may be null. The
// nodes belong to the current documents, so the result should not be kept across a SetDocument
// call.
std::vector<CQTSchemaBody::GroupMember> CQTSchemaBody::GetGroupMembers(std::u16string_view group) const {
  std::vector<GroupMember> members;
  Node* ui = m_pActionDocument->GetDocument().first_node("ui");
  if (ui == nullptr) return members;
  for (Node* action = ui->first_node("widget"); action != nullptr; action = action->next_sibling("widget")) {
    const std::u16string className = Attribute(action, "class");
    const std::u16string name = Attribute(action, "name");
    for (Node* p = action->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
      if (Attribute(p, "name") != u"group" || Text(p) != group) continue;
      for (const auto& record : m_records) {
        if (record->className == className && record->name == name) {
          members.push_back({record->window, FindLayoutWidget(className, name), action});
        }
      }
    }
  }
  return members;
}

Node* CQTSchemaBody::FindGroupMember(std::u16string_view group, std::u16string_view name) const {
  for (const GroupMember& member : GetGroupMembers(group)) {
    // The class is not compared: with equal names in one group, the first in action document order
    // is returned.
    if (Attribute(member.actionWidget, "name") == name) return member.actionWidget;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Pictures and fonts

std::unique_ptr<CBitmap> CQTSchemaBody::LoadSchemaImage(std::u16string_view imageName) {
  const std::u16string key(imageName);
  auto cached = m_pictures.find(key);
  if (cached == m_pictures.end()) {
    const UINT id = korvel::schema::PictureResourceId(imageName);
    if (id == 0) return nullptr;
    const korvel::resources::FileResource* file = korvel::resources::FindFile(
        korvel::resources::ResId::Named(u"JPEG"), static_cast<WORD>(id), korvel::resources::ThisModule());
    if (file == nullptr) return nullptr;
    ++m_nPictureDecodes;
    QImage image = CBitmap::DecodeData(file->data.data(), file->data.size());
    // Failures are not stored in m_pictures, so the next request for the same name tries again,
    // and m_nPictureDecodes counts those attempts too.
    if (image.isNull()) return nullptr;
    cached = m_pictures.emplace(key, std::move(image)).first;
  }
  const QImage& picture = cached->second;
  // The natural size: the picture's physical size at the screen's logical resolution (its pixel size when
  // it gives no density).
  CClientDC screen(this);
  const auto natural = [](int pixels, int dotsPerMeter, int logicalPerInch) {
    if (dotsPerMeter <= 0) return pixels;
    // For 300 pixels at 11811 dots per meter this is about 2540 hundredths of a millimeter, one
    // inch, which gives 96 pixels on a screen with 96 per inch.
    const double hundredthsOfMm = pixels * 100000.0 / dotsPerMeter;
    return static_cast<int>(std::lround(logicalPerInch * hundredthsOfMm / 2540.0));
  };
  const int width = natural(picture.width(), picture.dotsPerMeterX(), screen.GetDeviceCaps(LOGPIXELSX));
  const int height = natural(picture.height(), picture.dotsPerMeterY(), screen.GetDeviceCaps(LOGPIXELSY));
  if (width <= 0 || height <= 0) return nullptr;
  auto bitmap = std::make_unique<CBitmap>();
  // The cache keeps the decoded picture unscaled; scaling works from it on each call and so loses
  // no quality over repeated calls.
  bitmap->SetImage(width == picture.width() && height == picture.height()
                       ? picture
                       : picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return bitmap;
}

std::unique_ptr<CBitmap> StretchSchemaBitmap(CWnd* window, CBitmap* source, const CRect& rect) {
  if (window == nullptr || window->m_hWnd == nullptr || source == nullptr || !source->IsValid()) return nullptr;
  const int width = rect.Width(), height = rect.Height();
  // The size comes from the layout document, so it is limited before a bitmap of that size is
  // allocated.
  if (width <= 0 || height <= 0 || width > CQTSchemaBody::kMaxPictureSide || height > CQTSchemaBody::kMaxPictureSide) {
    return nullptr;
  }
  CClientDC windowDc(window);
  CDC from, to;
  from.CreateCompatibleDC(&windowDc);
  to.CreateCompatibleDC(&windowDc);
  auto stretched = std::make_unique<CBitmap>();
  // Made compatible with the window's DC: a new memory DC holds a one-by-one monochrome bitmap,
  // and a bitmap compatible with that would lose its colors.
  if (!stretched->CreateCompatibleBitmap(&windowDc, width, height)) return nullptr;
  CBitmap* oldFrom = from.SelectObject(source);
  CBitmap* oldTo = to.SelectObject(stretched.get());
  const CSize size = source->GetBitmapSize();
  to.StretchBlt(0, 0, width, height, &from, 0, 0, size.cx, size.cy, SRCCOPY);
  // The former bitmaps are selected back before the DCs go, so neither the source nor the result
  // is still held by a DC when the caller uses it.
  if (oldFrom != nullptr) from.SelectObject(oldFrom);
  if (oldTo != nullptr) to.SelectObject(oldTo);
  from.DeleteDC();
  to.DeleteDC();
  return stretched;
}

// Creates the font in the caller's object and selects it into dc. The caller keeps font alive
// while it is selected and puts the returned font back before destroying it. Bold changes only the
// weight; active chooses black over gray text, and the text color is not restored here.
CFont* SelectSchemaFont(CWnd*, CDC* dc, CFont& font, bool bold, bool active, int hostFrameHeight) {
  font.CreateFont(korvel::schema::IsLargeFrame(hostFrameHeight) ? 13 : 12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                  FALSE, FALSE, 1 /* DEFAULT_CHARSET */, 0, 0, 0, 0, u"MS Shell Dlg 2");
  CFont* previous = dc->SelectObject(&font);
  dc->SetTextColor(active ? RGB(0, 0, 0) : RGB(128, 128, 128));
  return previous;
}
