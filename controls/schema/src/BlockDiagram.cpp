// The block diagram element and its body.
#include "controls/schema/BlockDiagram.h"

#include <QPainter>
#include <rapidxml/rapidxml_print.hpp>

#include <cstdio>
#include <exception>
#include <iterator>

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/schema/LineEditWidget.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaFrame.h"
#include "controls/schema/SchemaResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/image.h"
#include "platform/ui/msgbox.h"

using korvel::schema::Attribute;
using korvel::schema::Child;
using korvel::schema::SameKeyword;
using korvel::schema::Text;
using Node = XML_PARSER::Node;

namespace {

constexpr int kIconSize = 16;

// Parses the leading integer and gives 0 when there is none: "12px" yields 12, "px" yields 0. Each
// UTF-16 unit is cut to a char, which is enough for digits and signs.
int ToInt(const std::u16string& text) {
  std::string narrow(text.begin(), text.end());
  int value = 0;
  return std::sscanf(narrow.c_str(), "%d", &value) == 1 ? value : 0;
}

void ReadPadding(const Node* node, int& left, int& top, int& right, int& bottom) {
  left = ToInt(Attribute(node, "padding-left"));
  top = ToInt(Attribute(node, "padding-top"));
  right = ToInt(Attribute(node, "padding-right"));
  bottom = ToInt(Attribute(node, "padding-bottom"));
}

// Adds the "object" children of a "bind" element to the binding.
void AddObjects(CDiagramValue& value, const Node* bind, CControllerMonitorUpdateThread* thread) {
  // Without a "bind" element the value keeps only the default text it was constructed with.
  if (bind == nullptr) return;
  for (Node* object = bind->first_node("object"); object != nullptr; object = object->next_sibling("object")) {
    const std::u16string mode = Attribute(object, "mode");
    value.AddObject(SameKeyword(mode, u"active"), Text(Child(object, "index")), Text(Child(object, "subIndex")),
                    Text(Child(object, "default")), SameKeyword(Attribute(object, "type"), u"write"),
                    SameKeyword(mode, u"disabled"), thread);
  }
}

// The 16 x 16 icon drawn at (x, y) onto the body's white.
void DrawIcon(CDC& dc, int x, int y, WORD id) {
  // An id of 0 is how StatusIcon and ValueIcon say that there is nothing to draw.
  if (id == 0) return;
  HICON icon = korvel::ui::LoadSharedIcon(korvel::resources::ThisModule(), id, kIconSize, kIconSize);
  if (icon == nullptr) return;
  QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
  // RGB32 holds no transparency, so the white fill is what shows through the transparent parts of
  // the icon.
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(QRect(0, 0, kIconSize, kIconSize), korvel::ui::IconImage(icon));
  }
  CBitmap bitmap;
  bitmap.SetImage(std::move(image));
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&bitmap);
  dc.BitBlt(x, y, kIconSize, kIconSize, &memory, 0, 0, SRCCOPY);
  // The old bitmap goes back first, so that the local bitmap is no longer selected when it is
  // destroyed.
  if (old != nullptr) memory.SelectObject(old);
  memory.DeleteDC();
}

WORD StatusIcon(EDiagramStatus image) {
  switch (image) {
    case EDiagramStatus::Enabled: return IDI_DIAGRAM_STATUS_ENABLED;
    case EDiagramStatus::Disabled: return IDI_DIAGRAM_STATUS_DISABLED;
    case EDiagramStatus::Warning: return IDI_DIAGRAM_STATUS_WARNING;
    case EDiagramStatus::None: break;
  }
  return 0;
}

WORD ValueIcon(EDiagramValue image) {
  switch (image) {
    case EDiagramValue::Upright: return IDI_DIAGRAM_VALUE_UPRIGHT;
    case EDiagramValue::Downright: return IDI_DIAGRAM_VALUE_DOWNRIGHT;
    case EDiagramValue::Standard: break;
  }
  return 0;
}

}  // namespace

namespace korvel::schema {
// The corner sizes are the full width and height of the corner ellipse, so a cornerWidth of 10
// rounds over 5 pixels.
void SetRoundedRegion(CWnd& window, int width, int height, int cornerWidth, int cornerHeight, bool redraw) {
  CRgn region;
  region.CreateRoundRectRgn(0, 0, width, height, cornerWidth, cornerHeight);
  window.SetWindowRgn(&region, redraw ? TRUE : FALSE);
}
}  // namespace korvel::schema

// ---------------------------------------------------------------------------------------------------------
// CBlockDiagramBody

BEGIN_MESSAGE_MAP(CBlockDiagramBody, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_BN_CLICKED(CBlockDiagramBody::kLinkButtonId, &CBlockDiagramBody::OnLinkClicked)
// Only the first five values' up-down controls step their fields.
ON_NOTIFY_RANGE(UDN_DELTAPOS, CBlockDiagramBody::kFirstSpinId, CBlockDiagramBody::kFirstSpinId + 4,
                &CBlockDiagramBody::OnDeltaPos)
END_MESSAGE_MAP()

CBlockDiagramBody::CBlockDiagramBody(UINT id, int cornerWidth, int cornerHeight)
    : m_id(id), m_cornerWidth(cornerWidth), m_cornerHeight(cornerHeight) {}

// The window is destroyed here, while the object is still a complete CBlockDiagramBody, so that
// its own OnDestroy handler and the members it uses are still available.
CBlockDiagramBody::~CBlockDiagramBody() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// The members are set before CWnd::Create because OnCreate runs inside that call and already reads
// m_link and m_pValues. The three lists stay the property of the element; the body keeps plain
// pointers and sees every later change to them.
BOOL CBlockDiagramBody::Create(CBlockDiagramElement* element, DiagramLabels* labels, DiagramValues* values,
                               DiagramStatuses* statuses, const std::u16string& link) {
  m_pElement = element;
  m_pLabels = labels;
  m_pValues = values;
  m_pStatuses = statuses;
  m_link = link;
  return CWnd::Create(nullptr, u"ZubBlockDiagramBody", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                      CRect(0, 0, 300, 200), element, m_id);
}

// Chooses between the two sets of row heights and button sizes. Without an element or a schema
// body the small set applies.
bool CBlockDiagramBody::IsLarge() const {
  const CQTSchemaBody* schema = m_pElement != nullptr ? m_pElement->GetSchemaBody() : nullptr;
  return schema != nullptr && korvel::schema::IsLargeFrame(schema->GetHostFrameHeight());
}

int CBlockDiagramBody::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) {
    MessageBox(u"CBlockDiagramBody::OnCreate failed!", nullptr, MB_OK);
    return -1;
  }
  if (!m_link.empty()) {
    auto button = std::make_unique<CButton>();
    if (button->Create(u"", WS_CHILD | BS_FLAT | BS_ICON, CRect(0, 0, 12, 12), this, kLinkButtonId)) {
      button->SetIcon(
          korvel::ui::LoadSharedIcon(korvel::resources::ThisModule(), IDI_DIAGRAM_LINK, kIconSize, kIconSize));
      button->ShowWindow(SW_SHOW);
      m_pLinkButton = std::move(button);
    }
  }
  if (m_pValues != nullptr) {
    // Fields are made for the values that are writable at this moment. RefreshValueEdits later
    // binds these fields to new values but creates none.
    for (std::size_t i = 0; i < m_pValues->size(); ++i) {
      if ((*m_pValues)[i]->IsWritable()) CreateValueEdit(i);
    }
  }
  // The size the body is created at is laid out as a later resize would be (the window system reports
  // no size after creation): a body created at its final size gets its link button and stretched value
  // fields too.
  CRect client;
  GetClientRect(&client);
  OnSize(0 /* SIZE_RESTORED */, client.Width(), client.Height());
  Invalidate();
  return 0;
}

// Builds the edit field and up-down control for one writable value and files them under the spin's
// id, so index 2 is found again as kFirstSpinId + 2. Top and height set here last; PlaceValueEdits
// later changes only the right edge of the field and the position and width of the spin.
void CBlockDiagramBody::CreateValueEdit(std::size_t index) {
  CDiagramValue& value = *(*m_pValues)[index];
  CRect client;
  GetClientRect(&client);
  const bool large = IsLarge();
  const int editHeight = large ? 18 : 14, firstTop = large ? 28 : 24, rowStep = large ? 20 : 16;
  CRect edit, spin;
  if (value.HasPadding()) {
    // With padding, paddingRight is the strip kept for the spin: in a client 300 wide with
    // paddingRight 40, the field ends at 260 and the spin starts there. paddingBottom adds to the
    // field's height.
    edit = CRect(value.paddingLeft, value.paddingTop, client.Width() - value.paddingRight,
                 value.paddingTop + value.paddingBottom + editHeight);
    spin = CRect(client.Width() - value.paddingRight, edit.top, client.Width() - value.paddingRight + 16, edit.bottom);
  } else {
    // Rows follow the value's index: index 2 starts at 24 + 2 * 16 = 56 in the small layout and at
    // 28 + 2 * 20 = 68 in the large one. rowStep must equal the advance DrawValue makes for a
    // writable value, or fields and icons drift apart.
    const int top = firstTop + static_cast<int>(index) * rowStep;
    edit = CRect(value.GetImage() != EDiagramValue::Standard ? 30 : 10, top, 110, top + editHeight);
    spin = CRect(110, top, 126, top + editHeight);
  }
  const UINT id = static_cast<UINT>(index);
  auto field = std::make_unique<CQLineEditWidget>();
  if (m_pElement != nullptr && m_pElement->GetSchemaBody() != nullptr) {
    field->SetHostFrameHeight(m_pElement->GetSchemaBody()->GetHostFrameHeight());
  }
  if (!field->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, edit, this, kFirstEditId + id)) return;
  field->AttachValue(&value);
  auto updown = std::make_unique<CSpinButtonCtrl>();
  if (!updown->Create(WS_CHILD | WS_VISIBLE, spin, this, kFirstSpinId + id)) return;
  field->ApplyAlignment();
  field->ShowText(value.GetDisplayText(), false);
  field->Start();
  // Stored last, so m_edits holds complete pairs only. If either window fails to be created, the
  // early return destroys what was made and this value has no field.
  m_edits[kFirstSpinId + id] = ValueEdit{std::move(updown), std::move(field), index};
}

// Stretches the fields to the body's width, keeping their left, top and height. At width 300
// without padding the inset is 26: a field starting at 10 becomes 264 wide and ends at 274, where
// the 12 pixel spin begins.
void CBlockDiagramBody::PlaceValueEdits(int width) {
  if (m_pValues == nullptr) return;
  for (auto& [id, pair] : m_edits) {
    // The value list may have been read again and become shorter since the fields were made, so an
    // index can point past its end.
    if (pair.index >= m_pValues->size() || pair.edit->m_hWnd == nullptr) continue;
    const CDiagramValue& value = *(*m_pValues)[pair.index];
    const int inset = value.HasPadding() ? value.paddingRight : 26;
    CRect rect;
    pair.edit->GetWindowRect(&rect);
    ScreenToClient(&rect);
    pair.edit->MoveWindow(rect.left, rect.top, width - inset - rect.left, rect.Height(), TRUE);
    pair.spin->GetWindowRect(&rect);
    ScreenToClient(&rect);
    pair.spin->MoveWindow(width - inset, rect.top, 12, rect.Height(), TRUE);
  }
}

CQLineEditWidget* CBlockDiagramBody::GetValueEdit(UINT spinId) const {
  const auto found = m_edits.find(spinId);
  return found != m_edits.end() ? found->second.edit.get() : nullptr;
}

CSpinButtonCtrl* CBlockDiagramBody::GetValueSpin(UINT spinId) const {
  const auto found = m_edits.find(spinId);
  return found != m_edits.end() ? found->second.spin.get() : nullptr;
}

// Pairs fields and values by position: after the element has rebuilt its list, the field made for
// index i takes the new value i. This must follow each rebuild, since DetachValueEdits left the
// fields without a value. A visible field is rebound; a hidden one is attached and started if it
// is not yet shown.
void CBlockDiagramBody::RefreshValueEdits() {
  if (m_pValues == nullptr) return;
  for (std::size_t i = 0; i < m_pValues->size(); ++i) {
    CDiagramValue* value = (*m_pValues)[i].get();
    if (!value->IsWritable()) continue;
    CQLineEditWidget* field = GetValueEdit(kFirstSpinId + static_cast<UINT>(i));
    if (field == nullptr || field->m_hWnd == nullptr) continue;
    if (field->IsWindowVisible()) {
      field->RebindValue(value);
    } else {
      field->AttachValue(value);
      if (!field->IsShown()) field->Start();
    }
  }
}

// Has to run before the values are destroyed, because the fields hold plain pointers to them. Each
// field is first removed from its value's windows and then bound to nothing; RefreshValueEdits can
// bind it again.
void CBlockDiagramBody::DetachValueEdits() {
  for (auto& [id, pair] : m_edits) {
    CQLineEditWidget* field = pair.edit.get();
    if (field->m_hWnd == nullptr || field->GetBoundValue() == nullptr) continue;
    field->GetBoundValue()->RemoveWindow(field->m_hWnd);
    field->RebindValue(nullptr);
  }
}

// Steps the field that shares the spin's id and commits the result at once. Kinds other than
// decimal, hexadecimal and float are left as they are.
void CBlockDiagramBody::OnDeltaPos(UINT id, NMHDR* header, LRESULT* result) {
  *result = 0;
  CQLineEditWidget* field = GetValueEdit(id);
  if (field == nullptr) return;
  if (!field->IsShown()) field->Start();
  const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  int kind = -1;
  if (!field->GetValueKind(kind)) return;
  if (kind == CZubExtEdit::kDecimal || kind == CZubExtEdit::kHexadecimal) {
    std::int64_t current = 0;
    // Naming the base class calls its reader directly, even if CQLineEditWidget has one of its
    // own.
    field->CZubExtEdit::GetIntegerValue(current);
    // The delta is subtracted: an iDelta of -1 takes 5 to 6, and +1 takes it to 4.
    field->SetIntegerValue(current - delta);
    field->Commit();
  } else if (kind == CZubExtEdit::kFloat) {
    double current = 0;
    field->GetFloatValue(current);
    field->SetFloatValue(current - delta);
    field->Commit();
  }
}

// Invalidates the drawing area without the margins: in a 300 x 200 client it ends at 296 and 186.
// The link button is a child window that the body's own painting leaves out, so it is redrawn
// separately. Before the window exists this does nothing, which lets the element call it during
// its own creation.
void CBlockDiagramBody::InvalidateContent() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  const CRect content(kOriginX, kOriginY, client.right - 4, client.bottom - 14);
  InvalidateRect(&content, TRUE);
  if (m_pLinkButton != nullptr && m_pLinkButton->m_hWnd != nullptr) m_pLinkButton->RedrawWindow();
}

void CBlockDiagramBody::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // The region is rebuilt only when the size really changes, so a repeated size message, such as
  // one that follows the direct call in OnCreate, costs no extra redraw. The button and fields are
  // placed every time.
  if (CSize(cx, cy) != m_lastSize) {
    m_lastSize = CSize(cx, cy);
    korvel::schema::SetRoundedRegion(*this, cx, cy, m_cornerWidth, m_cornerHeight, true);
  }
  if (m_pLinkButton != nullptr && m_pLinkButton->m_hWnd != nullptr) {
    if (IsLarge()) {
      m_pLinkButton->MoveWindow(cx - 18, cy - 22, 18, 18, TRUE);
    } else {
      m_pLinkButton->MoveWindow(cx - 16, cy - 18, 16, 14, TRUE);
    }
  }
  PlaceValueEdits(cx);
}

void CBlockDiagramBody::OnLinkClicked() { korvel::schema::PostOpenLink(this, m_link); }

// Takes down the child controls while the body's window still exists. Clearing m_pValues makes
// PlaceValueEdits, RefreshValueEdits and Draw skip the values if they are still called afterwards.
void CBlockDiagramBody::OnDestroy() {
  for (auto& [id, pair] : m_edits) {
    pair.edit.reset();
    if (pair.spin->m_hWnd != nullptr) pair.spin->DestroyWindow();
  }
  m_edits.clear();
  m_pLinkButton.reset();
  m_pValues = nullptr;
  CWnd::OnDestroy();
}

void CBlockDiagramBody::OnPaint() {
  CPaintDC paint(this);
  paint.SetBkColor(kBackground);
  CRect client;
  GetClientRect(&client);
  CZubMemDC dc(&paint);
  Draw(dc, client);
}

// Draws top to bottom with m_draw as a shared cursor that each step leaves where the next one
// begins. Labels must come first: DrawLabels stores their positions, and DrawValue lines up
// horizontal values with them. Labels use the bold font, values and statuses the regular one.
void CBlockDiagramBody::Draw(CDC& dc, const CRect& client) {
  CQTSchemaBody* schema = m_pElement != nullptr ? m_pElement->GetSchemaBody() : nullptr;
  const int frameHeight = schema != nullptr ? schema->GetHostFrameHeight() : 0;
  CFont bold;
  CFont* previous = schema != nullptr ? SelectSchemaFont(this, &dc, bold, true, true, frameHeight) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  m_draw = CPoint(kOriginX, kOriginY);
  DrawLabels(dc, client);
  // The bold font has to leave the device context before DeleteObject may free it.
  if (schema != nullptr) dc.SelectObject(previous);
  bold.DeleteObject();
  CFont regular;
  if (schema != nullptr) previous = SelectSchemaFont(this, &dc, regular, false, true, frameHeight);

  m_draw.y += Gap();
  m_draw.x += 2;
  // Rebuilt on each paint, with one entry per value in list order.
  m_valuePositions.clear();
  if (m_pValues != nullptr) {
    for (std::size_t i = 0; i < m_pValues->size(); ++i) DrawValue(dc, client, i);
    m_draw.y += Gap();
    for (const auto& value : *m_pValues) {
      // Each writable value adds a further gap before the statuses, on top of the single gap after
      // the list.
      if (value->IsWritable()) m_draw.y += Gap();
    }
  }
  DrawStatuses(dc);
  if (schema != nullptr) dc.SelectObject(previous);
}

// Vertical labels go one below the other, each moving the cursor down by its text height plus a
// gap. Horizontal ones share a line in equal columns: with a client 300 wide, a gap of 6 and three
// labels, each column is 294 / 3 = 98 wide.
void CBlockDiagramBody::DrawLabels(CDC& dc, const CRect& client) {
  if (m_pLabels == nullptr || m_pLabels->empty()) return;
  m_draw = CPoint(kOriginX, kOriginY - 2);
  const unsigned count = static_cast<unsigned>(m_pLabels->size());
  for (const auto& label : *m_pLabels) {
    const std::u16string text = label->GetText();
    // Kept on the label because DrawValue takes the column of a horizontal value from it.
    label->x = m_draw.x;
    label->y = m_draw.y;
    dc.TextOut(m_draw.x, m_draw.y, text);
    const CSize size = dc.GetTextExtent(text);
    if (label->GetDirection() == CDiagramLabel::kVertical) {
      m_draw.y += size.cy + Gap() + 2;
    } else {
      m_draw.x += static_cast<int>(static_cast<unsigned>(client.Width() - Gap()) / count);
    }
  }
  m_draw.x = kOriginX;
}

// Value i belongs to label i, and values beyond the last label fall back to the first. With one
// label and three values, all three follow label 0.
CDiagramLabel* CBlockDiagramBody::LabelOfValue(std::size_t index) const {
  if (m_pLabels == nullptr || m_pLabels->empty()) return nullptr;
  return index < m_pLabels->size() ? (*m_pLabels)[index].get() : (*m_pLabels)[0].get();
}

// Draws a read-only value as text. For a writable one only the icon is drawn, since its edit field
// shows the text; the cursor still moves down by one row.
void CBlockDiagramBody::DrawValue(CDC& dc, const CRect& client, std::size_t index) {
  CDiagramValue& value = *(*m_pValues)[index];
  const std::u16string text = value.GetDisplayText();
  CSize size = dc.GetTextExtent(text);
  // An empty text may measure no height. Measuring "0" instead keeps a full line for it in a
  // vertical list.
  if (size.cy == 0) size = dc.GetTextExtent(u"0");
  const CDiagramLabel* label = LabelOfValue(index);
  const bool horizontal = label != nullptr && label->GetDirection() == CDiagramLabel::kHorizontal;
  // The offset from the cursor to the label's column. Without an icon x equals m_draw.x, so x +
  // column is exactly label->x.
  const int column = horizontal ? label->x - m_draw.x : 0;
  const bool writable = value.IsWritable();
  int x = m_draw.x;
  int y = m_draw.y;
  const WORD icon = ValueIcon(value.GetImage());
  if (icon != 0) {
    x = 40;
    // In a body less than 100 high, icon and text move closer together: a read-only text starts at
    // 36 instead of 40 and 4 pixels lower.
    if (client.Height() < 100) {
      x = writable ? 26 : 36;
      y += writable ? 2 : 4;
    }
  }
  CPoint at(0, 0);
  if (!writable) {
    const int lineHeight = IsLarge() ? 20 : 16;
    // Horizontal labels leave the cursor on their own line, so the value is placed one line height
    // below it.
    at = horizontal ? CPoint(x + column, y + lineHeight) : CPoint(x, y);
    dc.TextOut(at.x, at.y, text);
  }
  // Writable values record (0, 0), which keeps the indexes of this list equal to those of the
  // values.
  m_valuePositions.push_back(at);
  if (icon != 0) {
    if (writable) {
      DrawIcon(dc, 10, m_draw.y + (IsLarge() ? 8 : 0), icon);
    } else {
      DrawIcon(dc, 20, m_draw.y, icon);
    }
  }
  if (writable) {
    // These steps match rowStep in CreateValueEdit. A value under a horizontal label does not move
    // the cursor, so its neighbours stay on the same line.
    m_draw.y += IsLarge() ? 20 : 16;
  } else if (label != nullptr && label->GetDirection() == CDiagramLabel::kVertical) {
    m_draw.y += size.cy + 4;
  }
}

// Draws each status as an icon with its text 18 pixels to the right, and records the text as
// drawn, shortened or not, together with its position.
void CBlockDiagramBody::DrawStatuses(CDC& dc) {
  m_statusTexts.clear();
  m_statusPositions.clear();
  if (m_pStatuses == nullptr) return;
  CRect button(0, 0, 0, 0);
  const bool hasButton = m_pLinkButton != nullptr && m_pLinkButton->m_hWnd != nullptr;
  if (hasButton) {
    m_pLinkButton->GetWindowRect(&button);
    ScreenToClient(&button);
  }
  for (std::size_t k = 0; k < m_pStatuses->size(); ++k) {
    const CDiagramStatus& status = *(*m_pStatuses)[k];
    int x = m_draw.x;
    if (status.HasPadding()) {
      x = status.paddingLeft;
      // Only the first status can set the starting height. Padding on later ones changes their x,
      // while y keeps running down the list.
      if (k == 0) m_draw = CPoint(status.paddingLeft, status.paddingTop);
    }
    const int y = m_draw.y;
    std::u16string text = status.text;
    // A line counts as beside the button if its top or the point 12 pixels below lies within the
    // button's height. With a button from 182 to 196, a line at y 175 reaches 187 and is checked;
    // one at 160 is not.
    const bool underButton =
        hasButton && ((y >= button.top && y <= button.bottom) || (y + 12 >= button.top && y + 12 <= button.bottom));
    if (underButton) {
      // With the button at 284 and x at 10, 256 pixels remain. If the dots are 9 wide, characters
      // are dropped from the end until the text fits 256 - 9 - 2 = 245. With very little room only
      // the dots are left.
      const int space = button.left - (x + 18);
      const int ellipsis = dc.GetTextExtent(u"...").cx;
      if (dc.GetTextExtent(text).cx > space) {
        while (!text.empty() && dc.GetTextExtent(text).cx > space - ellipsis - 2) text.pop_back();
        text += u"...";
      }
    }
    dc.TextOut(x + 18, y, text);
    DrawIcon(dc, x, y, StatusIcon(status.image));
    m_statusTexts.push_back(text);
    m_statusPositions.emplace_back(x + 18, y);
    m_draw.y += status.paddingBottom + 16;
  }
}

// ---------------------------------------------------------------------------------------------------------
// CBlockDiagramElement

BEGIN_MESSAGE_MAP(CBlockDiagramElement, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBlockDiagramElement::CBlockDiagramElement(CQTSchemaBody* schemaBody, XML_PARSER* document, std::u16string name,
                                           UINT id)
    : m_pSchemaBody(schemaBody), m_pDocument(document), m_name(std::move(name)), m_id(id) {}

// Destroying the window runs OnDestroy, which detaches the fields and frees the body.
// ReleaseContent then clears what is left, and also covers an element whose window was never
// created.
CBlockDiagramElement::~CBlockDiagramElement() {
  if (m_hWnd != nullptr) DestroyWindow();
  ReleaseContent();
}

// With a schema body, its document is the one used, even if that is null. m_pDocument serves only
// an element without a body.
XML_PARSER* CBlockDiagramElement::ActionDocument() const {
  return m_pSchemaBody != nullptr ? m_pSchemaBody->GetActionDocument() : m_pDocument;
}

BOOL CBlockDiagramElement::Create(CWnd* parent) {
  // Loaded before the window is created because OnCreate hands the corner sizes and the link to
  // the body. The result is ignored on purpose of the flow here: an element without a definition
  // still gets its window.
  LoadDefinition();
  return CWnd::Create(nullptr, (u"Element_" + m_name).c_str(),
                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CRect(0, 0, 300, 200), parent, m_id);
}

// Returns the first "widget" directly under "ui" that has this element's name and class QFrame, or
// null.
Node* CBlockDiagramElement::FindDefinition() const {
  XML_PARSER* document = ActionDocument();
  if (document == nullptr) return nullptr;
  Node* ui = document->GetDocument().first_node("ui");
  if (ui == nullptr) return nullptr;
  for (Node* widget = ui->first_node("widget"); widget != nullptr; widget = widget->next_sibling("widget")) {
    if (SameKeyword(Attribute(widget, "name"), m_name) && SameKeyword(Attribute(widget, "class"), u"QFrame"))
      return widget;
  }
  return nullptr;
}

bool CBlockDiagramElement::LoadDefinition() {
  Node* definition = FindDefinition();
  if (definition == nullptr) return false;
  try {
    if (Node* colour = Child(Child(definition, "border"), "color")) {
      const std::u16string text = Text(colour);
      const std::string narrow(text.begin(), text.end());
      unsigned r = 0, g = 0, b = 0;
      // Six hex digits give the border colour: "FF8000" becomes red 255, green 128, blue 0. If
      // fewer than three parts can be read, m_border keeps its earlier value.
      if (std::sscanf(narrow.c_str(), "%2x%2x%2x", &r, &g, &b) == 3) m_border = RGB(r, g, b);
    }
    if (Node* geometry = Child(definition, "geometry")) {
      if (Node* x3 = Child(geometry, "x3")) m_cornerWidth = ToInt(Text(x3));
      if (Node* y3 = Child(geometry, "y3")) m_cornerHeight = ToInt(Text(y3));
    }
    m_link = Text(Child(definition, "link"));
    ReadContent(definition, m_labels, m_values, m_statuses);
  } catch (const std::exception& e) {
    const std::string what = e.what();
    MessageBox(std::u16string(what.begin(), what.end()).c_str(), nullptr, MB_OK);
  }
  // Set even after an exception, so whatever was read up to then stays in use. m_definitionText is
  // not filled here, so the first SyncDefinition sees a difference and reads the content again,
  // this time with the update thread then attached.
  m_pDefinition = definition;
  m_pDefinitionDocument = ActionDocument();
  return true;
}

// Appends to the lists it is given and clears nothing, so callers pass empty ones. SyncDefinition
// uses it both to fill the members and to fill temporary lists for comparison. A single "label"
// comes before those of "labelList", which decides the label index each value is paired with.
void CBlockDiagramElement::ReadContent(Node* definition, DiagramLabels& labels, DiagramValues& values,
                                       DiagramStatuses& statuses) const {
  if (Node* label = Child(definition, "label")) {
    auto item = std::make_unique<CDiagramLabel>(CDiagramLabel::kVertical, Text(label));
    if (Node* bind = Child(label, "bind")) {
      Node* first = bind->first_node("object");
      // A label's binding shows the default of its first object; with no object it starts empty.
      auto binding = std::make_unique<CDiagramValue>(first != nullptr ? Text(Child(first, "default")) : u"");
      AddObjects(*binding, bind, m_pThread);
      item->SetBinding(std::move(binding));
    }
    labels.push_back(std::move(item));
  }
  if (Node* list = Child(definition, "labelList")) {
    const int direction = SameKeyword(Attribute(list, "direction"), u"horizontal") ? CDiagramLabel::kHorizontal
                                                                                   : CDiagramLabel::kVertical;
    for (Node* label = list->first_node("label"); label != nullptr; label = label->next_sibling("label")) {
      labels.push_back(std::make_unique<CDiagramLabel>(direction, Text(label)));
    }
  }
  for (Node* p = definition->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
    const std::u16string name = Attribute(p, "name");
    if (name == u"valueList") {
      for (Node* v = p->first_node("value"); v != nullptr; v = v->next_sibling("value")) {
        auto value =
            std::make_unique<CDiagramValue>(Text(Child(v, "default")), DiagramValueFromText(Attribute(v, "img")));
        AddObjects(*value, Child(v, "bind"), m_pThread);
        ReadPadding(v, value->paddingLeft, value->paddingTop, value->paddingRight, value->paddingBottom);
        value->SetAlignment(Attribute(v, "alignment"));
        values.push_back(std::move(value));
      }
    } else if (name == u"statusList") {
      for (Node* s = p->first_node("status"); s != nullptr; s = s->next_sibling("status")) {
        // Disabled statuses are left out altogether, so they take no line, and the first enabled
        // one sets the starting height in DrawStatuses.
        if (SameKeyword(Attribute(s, "mode"), u"disabled")) continue;
        auto status = std::make_unique<CDiagramStatus>();
        status->text = Text(s);
        status->image = DiagramStatusFromText(Attribute(s, "img"));
        ReadPadding(s, status->paddingLeft, status->paddingTop, status->paddingRight, status->paddingBottom);
        statuses.push_back(std::move(status));
      }
    }
  }
}

void CBlockDiagramElement::ReleaseContent() {
  // The fields must let go first, as the values they point to are destroyed just below.
  if (m_pBody != nullptr) m_pBody->DetachValueEdits();
  m_labels.clear();
  m_values.clear();
  m_statuses.clear();
}

namespace {
// The definition as printed with tabs, one node per line: the whole text, however long.
std::string PrintDefinition(const Node* node) {
  std::string printed;
  rapidxml::print(std::back_inserter(printed), *node, 0);
  return printed;
}

// Compares by position, so the same entries in another order count as different.
template <class T, class Same>
bool SameLists(const std::vector<std::unique_ptr<T>>& mine, const std::vector<std::unique_ptr<T>>& read, Same same) {
  if (mine.size() != read.size()) return false;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!same(*mine[i], *read[i])) return false;
  }
  return true;
}
}  // namespace

// Brings the lists in line with the XML. If the node's printed text has changed, or there is no
// node yet, the lists are thrown away and read again. If the text is the same, the current lists
// are only compared with a fresh reading, and a difference sets m_bChanged for Tick.
void CBlockDiagramElement::SyncDefinition() {
  XML_PARSER* document = ActionDocument();
  if (document == nullptr) return;
  // A document replaced under the element (a reload that kept the tree) holds none of the old nodes.
  if (m_pDefinition != nullptr && document != m_pDefinitionDocument) {
    m_pDefinition = nullptr;
    // The emptied text makes the next call find a difference, which sets m_bChanged for the new
    // definition.
    m_definitionText.clear();
  }
  bool textChanged = false;
  if (m_pDefinition != nullptr) {
    std::string printed = PrintDefinition(m_pDefinition);
    if (printed != m_definitionText) {
      m_definitionText = std::move(printed);
      m_bChanged = true;
      textChanged = true;
    }
  }
  if (m_pDefinition != nullptr && !textChanged) {
    DiagramLabels labels;
    DiagramValues values;
    DiagramStatuses statuses;
    ReadContent(m_pDefinition, labels, values, statuses);
    const bool same =
        SameLists(m_labels, labels, [](const CDiagramLabel& a, const CDiagramLabel& b) { return a.SameAs(b); }) &&
        SameLists(m_values, values, [](const CDiagramValue& a, const CDiagramValue& b) { return a == b; }) &&
        SameLists(m_statuses, statuses, [](const CDiagramStatus& a, const CDiagramStatus& b) { return a.SameAs(b); });
    if (!same) m_bChanged = true;
    if (m_bChanged && m_pBody != nullptr) m_pBody->RefreshValueEdits();
    return;
  }
  // From here on pointers to the old labels, values and statuses are invalid. If no definition is
  // found, the lists stay empty.
  ReleaseContent();
  if (m_pDefinition == nullptr) {
    if (Node* found = FindDefinition()) {
      m_pDefinition = found;
      m_pDefinitionDocument = document;
    }
  }
  if (m_pDefinition != nullptr) ReadContent(m_pDefinition, m_labels, m_values, m_statuses);
  if (m_pBody != nullptr) m_pBody->RefreshValueEdits();
}

void CBlockDiagramElement::Repaint() {
  ++m_nRepaints;
  if (m_pBody != nullptr) m_pBody->InvalidateContent();
}

// Follows the thread's period but never goes below kMinimumPeriod. With a running timer, m_period
// changes only once the old timer is stopped; otherwise the next tick tries again.
void CBlockDiagramElement::AdjustPeriod() {
  if (m_pThread == nullptr) return;
  const UINT period = std::max<UINT>(m_pThread->GetPeriod(), kMinimumPeriod);
  if (period == m_period) return;
  if (m_bTimer && m_hWnd != nullptr) {
    if (KillTimer(GetTimerId())) {
      m_period = period;
      SetTimer(GetTimerId(), m_period);
    }
  } else {
    m_period = period;
  }
}

// Needs both a thread and a window, which may arrive in either order, so AttachUpdateThread and
// OnCreate both call it. A timer that already runs is left alone.
void CBlockDiagramElement::StartTimer() {
  if (m_pThread == nullptr || m_hWnd == nullptr || m_bTimer) return;
  m_period = std::max<UINT>(m_pThread->GetPeriod(), kMinimumPeriod);
  m_bTimer = SetTimer(GetTimerId(), m_period) != 0;
}

void CBlockDiagramElement::AttachUpdateThread(CControllerMonitorUpdateThread* thread) {
  m_pThread = thread;
  if (m_pThread == nullptr) {
    if (m_bTimer && m_hWnd != nullptr) KillTimer(GetTimerId());
    m_bTimer = false;
    return;
  }
  StartTimer();
}

// One polling step, run by the timer and once from OnCreate. The lists are synchronised before
// anything is read from them, because that may replace every value. Each step asks for one repaint
// at most and returns after it.
void CBlockDiagramElement::Tick() {
  if (CControllerMonitorUpdateThread::IsSuspendedFor(m_pThread)) return;
  AdjustPeriod();
  if (m_pThread == nullptr || !m_pThread->IsRunning()) return;
  SyncDefinition();
  if (m_bChanged) {
    bool any = false;
    // Refresh stands on the left of || so that it runs for every value; the other way round, the
    // first change would stop the rest from refreshing. Label bindings are refreshed only if no
    // value reported a change.
    for (const auto& value : m_values) any = value->Refresh() || any;
    if (!any) {
      for (const auto& label : m_labels) {
        if (CDiagramValue* binding = label->GetBinding()) any = binding->Refresh() || any;
      }
    }
    m_bChanged = false;
    if (any) {
      Repaint();
      return;
    }
  }
  // With no refreshed change to show, the active objects are polled, and the first one that has
  // changed is enough to repaint the whole body.
  for (const auto& value : m_values) {
    CDiagramObject* active = value->GetActiveObject();
    if (active != nullptr && active->HasChanged()) {
      Repaint();
      return;
    }
  }
  for (const auto& label : m_labels) {
    CDiagramValue* binding = label->GetBinding();
    CDiagramObject* active = binding != nullptr ? binding->GetActiveObject() : nullptr;
    if (active != nullptr && active->HasChanged()) {
      Repaint();
      return;
    }
  }
  for (const auto& status : m_statuses) {
    if (status->redraw) {
      Repaint();
      return;
    }
  }
}

int CBlockDiagramElement::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  m_pBody = std::make_unique<CBlockDiagramBody>(m_id + 100, m_cornerWidth, m_cornerHeight);
  Invalidate();
  // Runs before the body has a window, so the lists are up to date when the body creates its
  // fields from them. The body object exists already but has no value list or window yet, so the
  // calls Tick makes on it return at once.
  Tick();
  StartTimer();
  if (!m_pBody->Create(this, &m_labels, &m_values, &m_statuses, m_link)) {
    // Returning -1 makes the creation of the element's window fail as well.
    m_pBody.reset();
    return -1;
  }
  return 0;
}

void CBlockDiagramElement::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Fills the whole client area, but the body covers all except the outer 2 pixels, and that rim
  // is the visible border.
  dc.FillSolidRect(&client, m_border);
}

void CBlockDiagramElement::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (CSize(cx, cy) != m_lastSize) {
    m_lastSize = CSize(cx, cy);
    korvel::schema::SetRoundedRegion(*this, cx, cy, m_cornerWidth, m_cornerHeight, false);
  }
  // In a 300 x 200 element the body is 296 x 196, placed at (2, 2).
  if (m_pBody != nullptr && m_pBody->m_hWnd != nullptr) m_pBody->MoveWindow(2, 2, cx - 4, cy - 4, TRUE);
}

void CBlockDiagramElement::OnTimer(UINT_PTR id) {
  if (id == GetTimerId()) Tick();
}

// Order matters: the thread and timer go first so that no further tick reads the lists, then the
// fields are detached, and only then are the values they pointed to destroyed. The body's window
// follows while the element still has its own.
void CBlockDiagramElement::OnDestroy() {
  m_pThread = nullptr;
  if (m_bTimer) KillTimer(GetTimerId());
  m_bTimer = false;
  if (m_pBody != nullptr) m_pBody->DetachValueEdits();
  m_values.clear();
  m_labels.clear();
  if (m_pBody != nullptr && m_pBody->m_hWnd != nullptr) m_pBody->DestroyWindow();
  m_pBody.reset();
  CWnd::OnDestroy();
}
