// The arrow line, the picture button with the configuration summary's tooltips, the check box with its
// actions, the combo box and the container.
#include "controls/schema/SchemaWidgets.h"

#include <unistd.h>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <rapidxml/rapidxml_print.hpp>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "common/XmlParser.h"
#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/schema/ActionManagers.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaDocuments.h"
#include "dtm/vantra/online/ConfigurationSummary.h"
#include "platform/resources/resources.h"
#include "platform/system/shared_memory.h"
#include "platform/text/codec.h"
#include "platform/ui/msgbox.h"

namespace korvel::schema {

namespace {

// Extended styles of a control that hosts no children of its own but sits among others.
constexpr DWORD kExNoParentNotify = 0x00000004;
constexpr DWORD kExControlParent = 0x00010000;

// The release of a button whose own handler takes it: the press left the button down, which it is no
// longer.
void Release(CButton& button) {
  if (auto* widget = qobject_cast<QAbstractButton*>(button.GetWidget())) widget->setDown(false);
}

// The head: a triangle with a 6-pixel base whose tip angle is 0.7 radian.
constexpr double kHeadBase = 6.0;
constexpr double kHeadAngle = 0.7;

}  // namespace

// Finds the line's end points and the head from the window size alone. A window taller than wide
// is vertical and its line runs along the right edge; otherwise, a square included, it runs along
// the bottom edge. A client of 100 by 10 with "Qt::RightArrow" gives a line from (0, 10) to (100,
// 10). An empty direction draws the same line without a head.
ArrowShape ComputeArrow(const CRect& client, std::u16string_view direction) {
  ArrowShape shape;
  const bool vertical = client.Height() > client.Width();
  const CPoint right{client.right, client.top};
  const CPoint corner{client.right, client.bottom};
  const CPoint left{0, client.bottom};
  if (direction.empty() || direction == u"Qt::RightArrow") {
    shape.start = vertical ? right : left;
    shape.end = corner;
  } else if (direction == u"Qt::LeftArrow") {
    shape.start = corner;
    shape.end = vertical ? right : left;
  } else {
    // An unknown direction returns the default shape, which Draw takes as nothing to draw.
    return shape;
  }
  shape.drawn = true;
  if (direction.empty()) return shape;
  shape.head = true;
  // The angle of the run from start to end, so one calculation serves all four ways the arrow can
  // point.
  const double a =
      std::atan2(static_cast<double>(shape.end.y - shape.start.y), static_cast<double>(shape.end.x - shape.start.x));
  const double h = kHeadAngle / 2.0;
  // The length of the triangle's slanted sides: 3 / sin(0.35) is about 8.7. The two rear corners
  // therefore lie about 8.2 pixels behind the tip and 3 to either side of the line.
  const double r = (kHeadBase / 2.0) / std::sin(h);
  const auto back = [&](double angle) {
    return CPoint{static_cast<int>(shape.end.x - std::cos(angle) * r),
                  static_cast<int>(shape.end.y - std::sin(angle) * r)};
  };
  shape.triangle = {shape.end, back(a - h), back(a + h)};
  return shape;
}

BEGIN_MESSAGE_MAP(QArrowWidget, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

int QArrowWidget::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  // Lines lie under the blocks and buttons they join.
  if (QWidget* widget = GetWidget()) widget->lower();
  return 0;
}

void QArrowWidget::OnPaint() {
  CPaintDC dc(this);
  Draw(dc);
}

// The shape is computed anew on each call, so it follows the window's size and direction without
// any cached state.
void QArrowWidget::Draw(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  const ArrowShape shape = ComputeArrow(client, m_direction);
  if (!shape.drawn) return;
  CPen line(PS_SOLID, 2, kLineColor);
  // The pen found in the context is kept so that it can be put back when drawing ends.
  CPen* oldPen = dc.SelectObject(&line);
  // The device context widens a 2-pixel pen to the right and down; the line lies on the window's right or
  // bottom edge, so it is moved back by one pixel across its run to straddle that edge as a centred pen
  // does, and the pixel inside the window shows.
  const bool vertical = shape.start.x == shape.end.x && shape.start.y != shape.end.y;
  const CPoint across = vertical ? CPoint{-1, 0} : CPoint{0, -1};
  dc.MoveTo(shape.start.x + across.x, shape.start.y + across.y);
  dc.LineTo(shape.end.x + across.x, shape.end.y + across.y);
  if (shape.head) {
    // The head alone shows whether the window is enabled; the line keeps its colour.
    const COLORREF color = IsWindowEnabled() ? kHeadColor : kDisabledHeadColor;
    CPen outline(PS_SOLID, 1, color);
    CBrush fill(color);
    dc.SelectObject(&outline);
    CBrush* oldBrush = dc.SelectObject(&fill);
    const POINT points[3] = {shape.triangle[0], shape.triangle[1], shape.triangle[2]};
    dc.Polygon(points, 3);
    dc.SelectObject(oldBrush);
  }
  dc.SelectObject(oldPen);
}

namespace {

// A view into the document's memory, valid while the document lives. A null node gives an empty
// view.
std::string_view ValueOf(const Node* node) {
  return node == nullptr ? std::string_view{} : std::string_view(node->value(), node->value_size());
}

// Unlike ValueOf this needs a node that is not null. A missing attribute gives an empty view.
std::string_view AttributeOf(const Node* node, const char* name) {
  const rapidxml::xml_attribute<char>* attribute = node->first_attribute(name);
  return attribute == nullptr ? std::string_view{} : std::string_view(attribute->value(), attribute->value_size());
}

// Text as a tooltip holds it: characters XML cannot carry (controls other than tab and line ends, which
// an entity in the summary may have produced) are left out.
std::string Displayable(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    // Bytes from 0x80 up would be negative where char is signed and fail the test below; as
    // unsigned values they pass, which keeps multi-byte UTF-8 characters whole.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept.push_back(c);
  }
  return kept;
}

// An element holding `text` as its text; the document's printer escapes it.
Node* TextElement(rapidxml::xml_document<char>& html, const char* name, const std::string& text) {
  // The node stores a pointer, so the text is copied into the document's pool. The name is not
  // copied and has to outlive the document, which the string literals passed here do.
  const char* value = html.allocate_string(text.data(), text.size());
  return html.allocate_node(rapidxml::node_element, name, value, 0, text.size());
}

}  // namespace

// Finds the summary's "tooltip" element for the key and turns its "line" children into a
// two-column HTML table. Empty input, a summary that does not parse, an unknown key and a tooltip
// without usable lines all give an empty string, which the caller takes as no tooltip.
std::u16string BuildSummaryTooltip(std::u16string_view summary, std::u16string_view key, bool functional) {
  if (summary.empty() || key.empty()) return {};
  auto parser = std::make_unique<XML_PARSER>();
  if (!parser->ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(summary).c_str()))) return {};
  const Node* root = parser->GetDocument().first_node("configuration");
  if (root == nullptr) return {};
  const std::string wanted = korvel::text::Utf16ToUtf8(key);
  const Node* tooltip = nullptr;
  for (const Node* child = root->first_node("tooltip"); child != nullptr; child = child->next_sibling("tooltip")) {
    // Functional keys are matched against the "type" attribute, others against "id". The first
    // match wins.
    if (AttributeOf(child, functional ? "type" : "id") == wanted) {
      tooltip = child;
      break;
    }
  }
  if (tooltip == nullptr) return {};

  // A rapidxml document holds a large first memory block inside the object itself, so it is
  // allocated on the heap instead of the stack.
  auto html = std::make_unique<rapidxml::xml_document<char>>();
  Node* page = html->allocate_node(rapidxml::node_element, "html");
  Node* table = html->allocate_node(rapidxml::node_element, "table");
  table->append_attribute(html->allocate_attribute("border", "0"));
  page->append_node(table);
  html->append_node(page);
  bool anyRow = false;
  for (const Node* line = tooltip->first_node("line"); line != nullptr; line = line->next_sibling("line")) {
    const Node* labelNode = line->first_node("label");
    const std::string text = Displayable(ValueOf(line->first_node("text")));
    // A line without text is dropped, and so is one whose label element is present but empty.
    if (text.empty()) continue;
    Node* row = nullptr;
    if (labelNode != nullptr) {
      std::string label = Displayable(ValueOf(labelNode));
      if (label.empty()) continue;
      // The colon is added only where the summary did not write it: "Speed" and "Speed:" both show
      // as "Speed:".
      if (label.back() != ':') label.push_back(':');
      row = html->allocate_node(rapidxml::node_element, "tr");
      Node* first = TextElement(*html, "td", label);
      first->append_attribute(html->allocate_attribute("style", "padding-right:4px;"));
      row->append_node(first);
      row->append_node(TextElement(*html, "td", text));
    } else {
      row = html->allocate_node(rapidxml::node_element, "tr");
      Node* cell = TextElement(*html, "td", text);
      // Text without a label spans both columns, so it does not widen the label column.
      cell->append_attribute(html->allocate_attribute("colspan", "2"));
      row->append_node(cell);
    }
    table->append_node(row);
    anyRow = true;
  }
  if (!anyRow) return {};
  std::string printed;
  rapidxml::print(std::back_inserter(printed), *html, rapidxml::print_no_indenting);
  return korvel::text::Utf8ToUtf16(printed);
}

// Reads UTF-16 stored low byte first, up to a zero unit or the end of the data: the bytes 41 00 42
// 00 00 00 give "AB". Combining single bytes makes the result independent of the data's alignment
// and of the machine's byte order.
std::u16string SummaryFromBytes(const unsigned char* data, std::size_t size) {
  std::u16string text;
  if (data == nullptr) return text;
  // Limited by both the given size and the mapping's fixed size. The division drops an odd last
  // byte, so the loop does not read past the end when no zero follows.
  const std::size_t units = std::min(size, CConfigurationSummary::kMappingSize) / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// The mapping's name is formed from this process's own id, so the summary read is the one
// published under that id. The text is copied out before the mapping object goes out of scope; a
// mapping that cannot be opened reads as an empty summary.
std::u16string ReadConfigurationSummary() {
  korvel::system::FileMapping mapping;
  const std::string name = CConfigurationSummary::MappingName(static_cast<std::uint32_t>(::getpid()));
  if (mapping.Open(name, korvel::system::FileMapping::Access::ReadOnly) != korvel::system::Status::Ok) return {};
  return SummaryFromBytes(static_cast<const unsigned char*>(mapping.Data()), mapping.Size());
}

namespace {

std::u16string Trimmed(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  // For text that is entirely blank, first has reached last and the result is empty.
  return std::u16string(text.substr(first, last - first));
}

// The layout's icon: the "iconset" of the "icon" property, or its "normaloff" picture when it has one.
std::u16string IconPath(const Node* layoutNode) {
  // Child, Property and Text accept null, so a layout without an icon ends as an empty path.
  const Node* iconset = Child(Property(layoutNode, "icon"), "iconset");
  if (const Node* normal = Child(iconset, "normaloff")) return Text(normal);
  return Text(iconset);
}

// The text of the last "property" child of that name (names in any case); null when there is none.
const Node* LastProperty(const Node* widget, std::u16string_view name) {
  // With duplicates the last one counts, so a later property overrides an earlier one. The node is
  // returned, and callers read its text themselves.
  const Node* found = nullptr;
  if (widget == nullptr) return found;
  for (const Node* property = widget->first_node("property"); property != nullptr;
       property = property->next_sibling("property")) {
    if (SameKeyword(Attribute(property, "name"), name)) found = property;
  }
  return found;
}

}  // namespace

QImage GreyAndLighten(const QImage& image) {
  // In this format each pixel is one QRgb, which the cast below relies on. The conversion result
  // is changed, not the caller's image.
  QImage grey = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const int luminance = qGray(line[x]);
      // Moves the grey value halfway to white: 0 becomes 127, 100 becomes 177 and 255 stays.
      // Transparency is kept.
      const int lightened = luminance + (255 - luminance) / 2;
      line[x] = qRgba(lightened, lightened, lightened, qAlpha(line[x]));
    }
  }
  return grey;
}

BEGIN_MESSAGE_MAP(QButtonWidget, CButton)
ON_WM_TIMER()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

QButtonWidget::QButtonWidget(Node* actionRoot, CQTSchemaBody* body, Node* layoutNode)
    : m_pBody(body), m_pLayoutNode(layoutNode) {
  // The button is described in two documents: the layout node gives its look, and the action
  // widget with the same name and class gives its link and tooltip. The first match is used. Both
  // nodes are kept as plain pointers and read again on later ticks, so their documents must
  // outlive the button. Without a match the link and tooltip key stay empty, and those features
  // are skipped.
  const std::u16string name = Attribute(layoutNode, "name");
  if (actionRoot == nullptr) return;
  for (Node* widget = actionRoot->first_node("widget"); widget != nullptr; widget = widget->next_sibling("widget")) {
    if (!SameKeyword(Attribute(widget, "name"), name) || !SameKeyword(Attribute(widget, "class"), u"QPushButton")) {
      continue;
    }
    m_link = Text(Child(widget, "link"));
    const Node* tooltip = Child(widget, "tooltip");
    m_tooltipKey = Text(tooltip);
    m_functional = SameKeyword(Attribute(tooltip, "func"), u"true");
    m_pActionNode = widget;
    break;
  }
}

QButtonWidget::~QButtonWidget() = default;

// Returns the picture for the icon path now in the layout node and loads it only when that path
// differs from the remembered one. The button owns the bitmap, and the returned pointer is good
// until the next load replaces it.
CBitmap* QButtonWidget::LoadIcon() {
  const std::u16string path = IconPath(m_pLayoutNode);
  if (SameKeyword(path, m_iconPath)) return m_pIcon.get();
  const std::u16string trimmed = Trimmed(path);
  std::unique_ptr<CBitmap> loaded;
  if (!trimmed.empty() && m_pBody != nullptr) loaded = m_pBody->LoadSchemaImage(trimmed);
  if (loaded == nullptr) {
    // Retried on the next tick: the path is kept only with a picture.
    m_pIcon.reset();
    return nullptr;
  }
  // The untrimmed path is remembered, because that is what the comparison at the top uses.
  m_iconPath = path;
  m_pIcon = std::move(loaded);
  return m_pIcon.get();
}

void QButtonWidget::ShowIcon(const QImage& image) {
  // Recorded even when there is no button widget, since Tick decides about clearing and greying by
  // this image.
  m_shown = image;
  auto* button = qobject_cast<QAbstractButton*>(GetWidget());
  if (button == nullptr) return;
  if (image.isNull()) {
    button->setIcon(QIcon());
    return;
  }
  button->setIcon(QIcon(QPixmap::fromImage(image)));
  button->setIconSize(image.size());
}

BOOL QButtonWidget::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Controls are made without a creation message: the button's own creation runs here.
  if (!CButton::Create(caption, style | WS_CLIPSIBLINGS, rect, parent, id)) return FALSE;
  ModifyStyle(WS_CLIPCHILDREN, 0);
  ModifyStyleEx(0, kExNoParentNotify | kExControlParent);
  // Only the fields that OnCreate reads are filled in: position, size and caption.
  CREATESTRUCT create{};
  create.x = rect.left;
  create.y = rect.top;
  create.cx = rect.right - rect.left;
  create.cy = rect.bottom - rect.top;
  create.lpszName = caption;
  return OnCreate(&create) == -1 ? FALSE : TRUE;
}

int QButtonWidget::OnCreate(LPCREATESTRUCT create) {
  m_rect = CRect(create->x, create->y, create->x + create->cx, create->y + create->cy);
  m_iconArea = m_rect;
  if (create->lpszName != nullptr && create->lpszName[0] != 0) {
    // With a caption the picture gets a 16 by 16 area beside the text; without one it may fill the
    // button. The scaling below takes off 2 pixels each way, so a captioned button shows 14 by 14
    // and a bare one of 40 by 30 shows 38 by 28. The lower bound of 1 keeps very small buttons
    // from asking for an empty image.
    m_iconArea = CRect(m_rect.left, m_rect.top, m_rect.left + 16, m_rect.top + 16);
  }
  if (CBitmap* icon = LoadIcon()) {
    ShowIcon(icon->Image()
                 .scaled(std::max(1, m_iconArea.Width() - 2), std::max(1, m_iconArea.Height() - 2),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32));
  }
  // Run once directly, so that a disabled button is already grey before the first timer message.
  Tick();
  SetTimer(kTimerId, kTickMs, nullptr);
  ModifyStyle(0, BS_FLAT);
  if (auto* button = qobject_cast<QAbstractButton*>(GetWidget())) {
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setFlat(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, Qt::white);
    button->setPalette(palette);
  }
  return 0;
}

void QButtonWidget::OnTimer(UINT_PTR id) {
  if (id == kTimerId) Tick();
}

// Brings the button in line with its two nodes, whose contents may change while the page is open.
// It first replaces the picture if the path changed, then greys it if the action node says so.
void QButtonWidget::Tick() {
  // While updates are suspended, neither the picture nor its greying changes.
  if (CControllerMonitorUpdateThread::IsSuspendedFor(m_pBody != nullptr ? m_pBody->GetUpdateThread() : nullptr)) return;
  CBitmap* before = m_pIcon.get();
  CBitmap* now = LoadIcon();
  // Comparing addresses is enough: a replacement is loaded while the old bitmap still exists, so
  // the two differ. The second test clears a picture that is still showing although no bitmap is
  // left.
  if (now != before || (now == nullptr && !m_shown.isNull())) {
    // A new picture arrives in colour, so it has to be greyed again if the rule below still
    // applies.
    m_greyed = false;
    ShowIcon(now == nullptr ? QImage()
                            : now->Image()
                                  .scaled(std::max(1, m_iconArea.Width() - 2), std::max(1, m_iconArea.Height() - 2),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32));
  }
  const Node* active = LastProperty(m_pActionNode, u"active");
  const Node* enabled = LastProperty(m_pActionNode, u"enabled");
  // Both properties are needed for a decision; with either one missing the picture stays as it is.
  if (active == nullptr || enabled == nullptr) return;
  if (SameKeyword(Text(active), u"always") && SameKeyword(Text(enabled), u"false")) {
    // Greying works on the image being shown, so it must happen once for each picture. Repeated on
    // every tick it would fade towards white: 100, then 177, then 216.
    if (!m_shown.isNull() && !m_greyed) {
      ShowIcon(GreyAndLighten(m_shown));
      m_greyed = true;
      ++m_greyings;
    }
    return;
  }
  m_greyed = false;
}

void QButtonWidget::OnLButtonUp(UINT flags, CPoint point) {
  // Posted, so the link is opened from the message queue and not in the middle of this mouse
  // handling.
  if (!m_link.empty()) PostOpenLink(this, m_link);
  CButton::OnLButtonUp(flags, point);
  Release(*this);
}

// Refreshes the tooltip before the base class handles the move. The summary is read on each move,
// but the table is rebuilt only when the summary differs from the last one used.
void QButtonWidget::OnMouseMove(UINT flags, CPoint point) {
  if (!m_tooltipKey.empty()) {
    const std::u16string summary = ReadConfigurationSummary();
    if (!summary.empty() && summary != m_summarySnapshot) {
      const std::u16string html = BuildSummaryTooltip(summary, m_tooltipKey, m_functional);
      if (!html.empty()) {
        // A changed summary can still give the same table; the tooltip is then left alone.
        if (html != m_tooltipText) {
          // Rich text: the table renders as local HTML; its texts were escaped when it was built.
          SetToolTip(html);
          m_tooltipText = html;
        }
        // Stored only after a table was built. A summary without an entry for this key is thus
        // tried again on the next move.
        m_summarySnapshot = summary;
      }
    }
  }
  CButton::OnMouseMove(flags, point);
}

}  // namespace korvel::schema

// ---------------------------------------------------------------------------------------------------------
// Check box, combo box and container

namespace korvel::schema {

BEGIN_MESSAGE_MAP(QCheckboxWidget, CButton)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

QCheckboxWidget::QCheckboxWidget(CQTSchemaBody* body, Node* layoutNode)
    : m_name(Attribute(layoutNode, "name")),
      m_pActions(std::make_unique<CQCheckBoxActionsManager>(body, this, m_name)) {}

QCheckboxWidget::~QCheckboxWidget() = default;

// The box toggles itself here, after the base handling and the release. Any state other than
// checked becomes checked.
void QCheckboxWidget::OnLButtonUp(UINT flags, CPoint point) {
  CButton::OnLButtonUp(flags, point);
  Release(*this);
  const int before = GetCheck();
  SetCheck(before == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  // The actions receive the state from before the click, while the control already shows the new
  // one.
  m_pActions->OnClicked(before);
}

BEGIN_MESSAGE_MAP(QComboBoxWidget, CComboBox)
ON_CONTROL_REFLECT(CBN_SELCHANGE, &QComboBoxWidget::OnSelChange)
END_MESSAGE_MAP()

void QComboBoxWidget::OnSelChange() {
  const int selected = GetCurSel();
  // A negative index means that nothing is selected, so there is no item text to fetch.
  if (selected < 0) return;
  std::u16string item;
  GetLBText(selected, item);
  // For a box named "mode" with "Speed" selected the message reads: id='mode', value='Speed'.
  const std::u16string text = u"id='" + m_name + u"', value='" + item + u"'";
  MessageBox(text.c_str(), nullptr, MB_OK);
}

namespace {

// Dialog styles of a container among the page's widgets: a control of its parent, no idle messages.
constexpr DWORD kDsNoIdleMessages = 0x0100;

// Taken from the application's palette, so containers start in the same colour as the buttons of
// the current theme.
COLORREF ButtonFace() {
  const QColor face = QGuiApplication::palette().color(QPalette::Button);
  return RGB(face.red(), face.green(), face.blue());
}

void FillBackground(CWnd& window, COLORREF color) {
  QWidget* widget = window.GetWidget();
  if (widget == nullptr) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  widget->setPalette(palette);
  // A child widget does not paint its own background by default, so setting the palette colour
  // alone would not show.
  widget->setAutoFillBackground(true);
}

}  // namespace

// The resource module is set before Create is called, because that is when the dialog template is
// looked up.
CQDialogWidget::CQDialogWidget(UINT templateId) : CDialog(templateId), m_background(ButtonFace()) {
  SetResourceModule(korvel::resources::ThisModule());
}

BOOL CQDialogWidget::Create(UINT templateId, CWnd* parent) {
  if (!CDialog::Create(templateId, parent)) return FALSE;
  ModifyStyle(0, DS_CONTROL | kDsNoIdleMessages);
  // Applied after creation, since the palette belongs to a widget that does not exist earlier.
  SetBackgroundColor(m_background);
  return TRUE;
}

// May be called before the window exists: the colour is stored, and Create applies it.
void CQDialogWidget::SetBackgroundColor(COLORREF color) {
  m_background = color;
  FillBackground(*this, color);
}

CColorFormView::CColorFormView() : m_background(ButtonFace()) {}

BOOL CColorFormView::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                            void* context) {
  if (!CScrollView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
  // Applies the stored colour now that there is a widget to take it, as in CQDialogWidget.
  SetBackgroundColor(m_background);
  return TRUE;
}

void CColorFormView::SetBackgroundColor(COLORREF color) {
  m_background = color;
  FillBackground(*this, color);
}

}  // namespace korvel::schema
