// The label of a monitor page: picture, fixed text or live value, shortened or anchored.
#include "controls/schema/LabelWidget.h"

#include <QLabel>

#include <cstdio>

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/monitor/MonitoredObject.h"
#include "controls/schema/DiagramItems.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaDocuments.h"

using korvel::schema::Attribute;
using korvel::schema::Child;
using korvel::schema::SameKeyword;
using korvel::schema::Text;
using Node = XML_PARSER::Node;

namespace {

// Searches depth first and tests an element before its children, so the first match in document
// order wins. The depth limit bounds the recursion on deeply nested documents.
Node* FindLabelBelow(Node* parent, std::u16string_view name, std::size_t depth) {
  if (parent == nullptr || depth > XML_PARSER::kMaxElementDepth) return nullptr;
  for (Node* child = parent->first_node("widget"); child != nullptr; child = child->next_sibling("widget")) {
    if (Attribute(child, "class") == u"QLabel" && Attribute(child, "name") == name) return child;
    if (Node* found = FindLabelBelow(child, name, depth + 1)) return found;
  }
  return nullptr;
}

// The top-level action entry of the label.
Node* ActionEntry(XML_PARSER* document, std::u16string_view name) {
  // Only direct children of "ui" are looked at here, whereas FindLabelBelow also finds nested
  // labels in the layout.
  Node* ui = document != nullptr ? document->GetDocument().first_node("ui") : nullptr;
  if (ui == nullptr) return nullptr;
  for (Node* widget = ui->first_node("widget"); widget != nullptr; widget = widget->next_sibling("widget")) {
    if (Attribute(widget, "class") == u"QLabel" && Attribute(widget, "name") == name) return widget;
  }
  return nullptr;
}

// The distance in pixels that Anchor subtracts. An empty text or one that does not start with a
// number gives 4; "12px" gives 12, since sscanf stops at the first character that is no digit.
int Offset(const Node* anchor, const char* attribute) {
  const std::u16string text = Attribute(anchor, attribute);
  if (text.empty()) return 4;
  const std::string narrow(text.begin(), text.end());
  int value = 4;
  return std::sscanf(narrow.c_str(), "%d", &value) == 1 ? value : 4;
}

}  // namespace

BEGIN_MESSAGE_MAP(CQLabelWidget, CStatic)
ON_MESSAGE(kMonitorValueMessage, &CQLabelWidget::OnMonitorValue)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

CQLabelWidget::CQLabelWidget(CQTSchemaBody* schemaBody, std::u16string name)
    : m_pSchemaBody(schemaBody), m_name(std::move(name)) {}

CQLabelWidget::~CQLabelWidget() {
  // The window has to go while this is still a CQLabelWidget: its own OnDestroy then runs and
  // takes back the registration and the timers. In the base destructor that handler would no
  // longer be reached.
  if (m_hWnd != nullptr) DestroyWindow();
}

// With a schema body its document counts, even if it is null; the pointer given to Create serves a
// label without a body. The answer may change between calls, which is why nodes are kept together
// with the document they came from.
XML_PARSER* CQLabelWidget::LayoutDocument() const {
  return m_pSchemaBody != nullptr ? m_pSchemaBody->GetLayoutDocument() : m_pLayout;
}

XML_PARSER* CQLabelWidget::ActionDocument() const {
  return m_pSchemaBody != nullptr ? m_pSchemaBody->GetActionDocument() : m_pAction;
}

BOOL CQLabelWidget::Create(XML_PARSER* layout, XML_PARSER* action, const std::u16string& text, const CRect& rect,
                           CWnd* parent, UINT id, bool picture) {
  m_pLayout = layout;
  m_pAction = action;
  m_bPicture = picture;
  const DWORD style = WS_CHILD | WS_VISIBLE | (picture ? (SS_BITMAP | SS_CENTERIMAGE) : SS_CENTER);
  // On failure only the documents and the picture flag have been stored; no font, registration or
  // timer exists yet.
  if (!CStatic::Create(text.c_str(), style, rect, parent, id)) return FALSE;
  m_creationFont.CreateFont(10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 1 /* DEFAULT_CHARSET */, 0, 0, 0, 0,
                            u"MS Shell Dlg 2");
  SetFont(&m_creationFont, TRUE);
  SetControlColors(RGB(0, 0, 0), RGB(255, 255, 255));
  // The order matters: Bind obtains the key, ValueTick uses it to load a first text, and Anchor
  // comes last because it gives up while m_text is empty.
  Bind();
  ValueTick();
  StartTimers();
  Anchor();
  return TRUE;
}

// Called by both Create and AttachUpdateThread, so window and thread may come in either order:
// without a window nothing happens here, and Create starts the timers later.
void CQLabelWidget::StartTimers() {
  if (m_hWnd == nullptr) return;
  if (m_pThread != nullptr) {
    // The period is taken as the thread gives it; ValueTick raises it to at least kMinimumPeriod
    // and sets the timer again if that makes a difference.
    m_period = m_pThread->GetPeriod();
    SetTimer(kValueTimer, m_period);
  }
  // Without a thread the period stays 0: the layer runs such a timer at its shortest interval, never as
  // a timer that fires whenever the loop is idle.
  SetTimer(kAnchorTimer, m_period);
}

void CQLabelWidget::AttachUpdateThread(CControllerMonitorUpdateThread* thread) {
  m_pThread = thread;
  if (m_pThread == nullptr) {
    // Only the value timer stops. A bound label then keeps its last text, because ComputeText
    // returns nothing without a thread and UpdateText ignores an empty text.
    if (m_hWnd != nullptr) KillTimer(kValueTimer);
    return;
  }
  StartTimers();
}

// ---------------------------------------------------------------------------------------------------------
// Binding and texts

Node* CQLabelWidget::FindValueElement() {
  // The node belongs to its document, so the kept node and the kept "not found" are dropped as
  // soon as another document is in place. Otherwise the pointer would lead into the old tree.
  XML_PARSER* document = ActionDocument();
  if (document != m_pActionSeen) {
    m_pActionSeen = document;
    m_pValueElement = nullptr;
    m_bNoValue = false;
  }
  if (m_pValueElement != nullptr || m_bNoValue) return m_pValueElement;
  if (Node* entry = ActionEntry(document, m_name)) {
    for (Node* p = entry->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
      if (Attribute(p, "name") == u"valueList" && p->first_node("value") != nullptr) {
        m_pValueElement = p->first_node("value");
        break;
      }
    }
  }
  // A miss is remembered too, so that the ticks do not search the document again.
  if (m_pValueElement == nullptr) m_bNoValue = true;
  return m_pValueElement;
}

// Null means that the label stays where it was created, in which case Show shortens a text that is
// too long.
Node* CQLabelWidget::FindAnchor() const {
  Node* entry = ActionEntry(ActionDocument(), m_name);
  return entry != nullptr ? korvel::schema::Property(entry, "anchor") : nullptr;
}

// Turns the action document's binding into a key at the thread. The first active object with an
// index and a sub-index element and a non-empty index is used; those before it are skipped.
void CQLabelWidget::Bind() {
  Node* value = FindValueElement();
  if (value == nullptr) return;
  std::u16string index, subIndex;
  if (Node* bind = Child(value, "bind")) {
    for (Node* object = bind->first_node("object"); object != nullptr; object = object->next_sibling("object")) {
      if (!SameKeyword(Attribute(object, "mode"), u"active")) continue;
      Node* indexNode = Child(object, "index");
      Node* subIndexNode = Child(object, "subIndex");
      if (indexNode == nullptr || subIndexNode == nullptr || Text(indexNode).empty()) continue;
      index = Text(indexNode);
      subIndex = Text(subIndexNode);
      break;
    }
  }
  // Without a complete binding the label counts as fixed text: the empty key makes ComputeText
  // read the layout, and m_bNoValue makes ValueTick reload on each tick.
  if (index.empty() || subIndex.empty()) {
    m_key.clear();
    m_bNoValue = true;
    return;
  }
  // Registers once. Without a thread the key stays empty, so a later call tries again.
  if (m_pThread != nullptr && m_key.empty()) m_key = m_pThread->RegisterObject(m_hWnd, index, subIndex);
}

// An empty result means "nothing to show now" and not "clear the label"; UpdateText then leaves
// the old text in place.
std::u16string CQLabelWidget::ComputeText() {
  if (!m_key.empty()) {
    if (m_pThread == nullptr || !m_pThread->IsRunning()) return {};
    CParameterEntry* entry = m_pThread->GetObjectEntry(m_key);
    std::u16string shown;
    if (entry != nullptr) {
      FormatValueWithUnit(*entry, shown);
      return shown;
    }
    // The thread has no entry for the key at the moment: the key is registered again, and the text
    // is left to a later call.
    m_pThread->RegisterObjectKey(m_key, m_hWnd);
    return {};
  }
  return korvel::schema::ReadWidgetText(m_pLayoutNode);
}

void CQLabelWidget::UpdateText() {
  const std::u16string text = ComputeText();
  if (text.empty() || text == m_text) return;
  // Done once, with the first text. A "bold" element that is neither "true" nor "false" leaves
  // m_bBold as it was.
  if (!m_bStyled) {
    const std::u16string bold = Text(Child(Child(korvel::schema::Property(m_pLayoutNode, "font"), "font"), "bold"));
    if (bold == u"true") m_bBold = true;
    if (bold == u"false") m_bBold = false;
    // Clearing the type bits removes the bitmap or centring style set by Create and leaves a plain
    // left-aligned text control; Show sets the real alignment.
    ModifyStyle(SS_TYPEMASK | SS_CENTERIMAGE, WS_CLIPSIBLINGS);
    m_bStyled = true;
  }
  m_text = text;
  // The new text may need another size. The mark makes AnchorTick call Anchor, which clears it
  // after a successful move.
  m_bPlace = true;
  Show();
}

void CQLabelWidget::Reload() {
  XML_PARSER* layout = LayoutDocument();
  if (layout != m_pLayoutSeen) {
    m_pLayoutSeen = layout;
    m_pLayoutNode = nullptr;
  }
  if (m_pLayoutNode == nullptr && layout != nullptr) {
    Node* ui = layout->GetDocument().first_node("ui");
    m_pLayoutNode = FindLabelBelow(ui, m_name, 0);
    // The label is not in this layout: nothing is shown, and the next call searches again, as this
    // miss is not remembered.
    if (m_pLayoutNode == nullptr) return;
    UpdateText();
    m_alignment = Text(Child(korvel::schema::Property(m_pLayoutNode, "alignment"), "set"));
    // UpdateText has already shown the text, but before the alignment was read, so it is shown a
    // second time.
    Show();
    return;
  }
  if (m_pLayoutNode != nullptr) UpdateText();
}

// ---------------------------------------------------------------------------------------------------------
// Showing and placing

void CQLabelWidget::SelectPaintFont() {
  const int height =
      m_pSchemaBody != nullptr && korvel::schema::IsLargeFrame(m_pSchemaBody->GetHostFrameHeight()) ? 13 : 12;
  // Show runs on every new text and size, so the font is rebuilt only when its height or weight
  // differs.
  if (m_paintFont.IsValid() && m_paintHeight == height && m_paintBold == m_bBold) return;
  m_paintFont.DeleteObject();
  m_paintFont.CreateFont(height, 0, 0, 0, m_bBold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, 1 /* DEFAULT_CHARSET */,
                         0, 0, 0, 0, u"MS Shell Dlg 2");
  m_paintHeight = height;
  m_paintBold = m_bBold;
}

void CQLabelWidget::Show() {
  if (m_hWnd == nullptr || m_text.empty()) return;
  SelectPaintFont();
  SetFont(&m_paintFont, FALSE);
  SetControlColors(IsWindowEnabled() ? RGB(0, 0, 0) : RGB(0x80, 0x80, 0x80), RGB(255, 255, 255));
  CRect client;
  GetClientRect(&client);
  CClientDC dc(this);
  CFont* previous = dc.SelectObject(&m_paintFont);
  const bool anchored = FindAnchor() != nullptr;
  std::u16string text = m_text;
  // An anchored label is not shortened, because Anchor fits the window to the whole text.
  if (!anchored && dc.GetTextExtent(text).cx > client.Width()) {
    // The room left beside the dots: a client width of 100 with dots 9 wide leaves 100 - 9 - 2 =
    // 89, and characters are dropped from the end until the text fits. If the room is negative,
    // only the dots remain.
    const int room = client.Width() - dc.GetTextExtent(u"...").cx - 2;
    while (!text.empty() && dc.GetTextExtent(text).cx > room) text.pop_back();
    text += u"...";
    if (m_text != m_toolTip) {
      m_toolTip = m_text;
      SetToolTip(m_toolTip);
    }
  }
  // The old font goes back before the device context is released, since a font must not be deleted
  // while selected and SelectPaintFont may delete this one later.
  dc.SelectObject(previous);
  m_shown = text;
  const bool right = m_alignment.find(u"Qt::AlignRight") != std::u16string::npos;
  const bool centred = m_alignment.find(u"Qt::AlignVCenter") != std::u16string::npos;
  if (auto* label = qobject_cast<QLabel*>(GetWidget())) {
    // The text is drawn at 2 pixels from the top (or centred), flush left, or 2 pixels from the right
    // edge when right-aligned and not anchored.
    label->setWordWrap(false);
    label->setAlignment((right && !anchored ? Qt::AlignRight : Qt::AlignLeft) |
                        (centred ? Qt::AlignVCenter : Qt::AlignTop));
    label->setContentsMargins(0, centred ? 0 : 2, right && !anchored ? 2 : 0, 0);
  }
  SetWindowText(text);
  Invalidate();
}

// Puts the label above another widget, flush with its right edge. With the target's right at 200
// and top at 50, a text of 40 by 12 and offsets of 4, x is 156 and y is 34; the size of 44 by 16
// then ends exactly at 200 and 50.
void CQLabelWidget::Anchor() {
  Node* anchor = FindAnchor();
  if (anchor == nullptr || m_text.empty() || m_pSchemaBody == nullptr) return;
  if (anchor->first_attribute("type") == nullptr) return;
  Node* target = anchor->first_node("widget");
  if (target == nullptr) return;
  CWnd* window = m_pSchemaBody->FindWidgetWindow(Attribute(target, "class"), Attribute(target, "name"));
  if (window == nullptr || window->m_hWnd == nullptr) return;
  CRect placed;
  window->GetWindowRect(&placed);
  // SetWindowPos counts from the parent's client area, so the screen rectangle is converted first.
  // The label must share its parent with the target for the position to fit.
  if (CWnd* parent = window->GetParent()) parent->ScreenToClient(&placed);
  CClientDC dc(this);
  CFont font;
  CFont* previous =
      SelectSchemaFont(this, &dc, font, m_bBold, IsWindowEnabled() != FALSE, m_pSchemaBody->GetHostFrameHeight());
  const CSize size = dc.GetTextExtent(m_text);
  // "font" is declared after "dc" and so is destroyed first; the previous font must be selected
  // again before that.
  dc.SelectObject(previous);
  const int x = placed.right - size.cx - Offset(anchor, "offsetH");
  const int y = placed.top - size.cy - Offset(anchor, "offsetV");
  // After a failed move, as after the early returns above, m_bPlace is not cleared, so a pending
  // placement is tried again on the next AnchorTick.
  if (!SetWindowPos(nullptr, x, y, size.cx + 4, size.cy + 4, 0)) return;
  m_bPlace = false;
  m_pSchemaBody->Invalidate();
  Show();
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void CQLabelWidget::ValueTick() {
  if (CControllerMonitorUpdateThread::IsSuspendedFor(m_pThread)) return;
  FindValueElement();
  if (!m_bNoValue) {
    if (m_pThread != nullptr) {
      // The thread's period can change while the label lives; the timer is only set again when the
      // bounded value differs.
      const UINT period = std::max<UINT>(m_pThread->GetPeriod(), kMinimumPeriod);
      if (period != m_period) {
        m_period = period;
        if (m_hWnd != nullptr) SetTimer(kValueTimer, m_period);
      }
    }
    Bind();
    if (!m_key.empty() && m_pThread != nullptr && m_pThread->IsRunning()) m_pThread->RegisterObjectKey(m_key, m_hWnd);
    // A bound label loads here once; its later texts come through OnMonitorValue. A label without
    // a value takes the Reload below on each tick instead, and so also follows a change of the
    // layout document.
    if (!m_bLoaded) {
      Reload();
      m_bLoaded = true;
    }
    return;
  }
  Reload();
}

void CQLabelWidget::AnchorTick() {
  if (CControllerMonitorUpdateThread::IsSuspendedFor(m_pThread)) return;
  if (m_bPlace) Anchor();
}

void CQLabelWidget::OnTimer(UINT_PTR id) {
  if (id == kValueTimer) ValueTick();
  if (id == kAnchorTimer) AnchorTick();
}

LRESULT CQLabelWidget::OnMonitorValue(WPARAM, LPARAM) {
  Reload();
  return 0;
}

void CQLabelWidget::OnSize(UINT type, int cx, int cy) {
  CStatic::OnSize(type, cx, cy);
  // The width decides how much of the text fits, so the shortening is worked out again from the
  // full m_text.
  if (!m_text.empty()) Show();
}

void CQLabelWidget::OnDestroy() {
  // Must come before the base handler, while m_hWnd still names the window that was registered.
  if (m_pThread != nullptr && !m_key.empty()) m_pThread->UnregisterWindow(m_key, m_hWnd);
  KillTimer(kValueTimer);
  KillTimer(kAnchorTimer);
  CStatic::OnDestroy();
}
