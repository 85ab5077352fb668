// The arrow line and the configuration summary's tooltips.
#include "controls/schema/SchemaWidgets.h"

#include <unistd.h>
#include <QWidget>
#include <rapidxml/rapidxml_print.hpp>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "common/XmlParser.h"
#include "dtm/vantra/online/ConfigurationSummary.h"
#include "platform/system/shared_memory.h"
#include "platform/text/codec.h"

namespace korvel::schema {

namespace {

// The head: a triangle with a 6-pixel base whose tip angle is 0.7 radian.
constexpr double kHeadBase = 6.0;
constexpr double kHeadAngle = 0.7;

}  // namespace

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
    return shape;
  }
  shape.drawn = true;
  if (direction.empty()) return shape;
  shape.head = true;
  const double a =
      std::atan2(static_cast<double>(shape.end.y - shape.start.y), static_cast<double>(shape.end.x - shape.start.x));
  const double h = kHeadAngle / 2.0;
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

void QArrowWidget::Draw(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  const ArrowShape shape = ComputeArrow(client, m_direction);
  if (!shape.drawn) return;
  CPen line(PS_SOLID, 2, kLineColor);
  CPen* oldPen = dc.SelectObject(&line);
  // The device context widens a 2-pixel pen to the right and down; the line lies on the window's right or
  // bottom edge, so it is moved back by one pixel across its run to straddle that edge as a centred pen
  // does, and the pixel inside the window shows.
  const bool vertical = shape.start.x == shape.end.x && shape.start.y != shape.end.y;
  const CPoint across = vertical ? CPoint{-1, 0} : CPoint{0, -1};
  dc.MoveTo(shape.start.x + across.x, shape.start.y + across.y);
  dc.LineTo(shape.end.x + across.x, shape.end.y + across.y);
  if (shape.head) {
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

using Node = rapidxml::xml_node<char>;

std::string_view ValueOf(const Node* node) {
  return node == nullptr ? std::string_view{} : std::string_view(node->value(), node->value_size());
}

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
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept.push_back(c);
  }
  return kept;
}

// An element holding `text` as its text; the document's printer escapes it.
Node* TextElement(rapidxml::xml_document<char>& html, const char* name, const std::string& text) {
  const char* value = html.allocate_string(text.data(), text.size());
  return html.allocate_node(rapidxml::node_element, name, value, 0, text.size());
}

}  // namespace

std::u16string BuildSummaryTooltip(std::u16string_view summary, std::u16string_view key, bool functional) {
  if (summary.empty() || key.empty()) return {};
  auto parser = std::make_unique<XML_PARSER>();
  if (!parser->ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(summary).c_str()))) return {};
  const Node* root = parser->GetDocument().first_node("configuration");
  if (root == nullptr) return {};
  const std::string wanted = korvel::text::Utf16ToUtf8(key);
  const Node* tooltip = nullptr;
  for (const Node* child = root->first_node("tooltip"); child != nullptr; child = child->next_sibling("tooltip")) {
    if (AttributeOf(child, functional ? "type" : "id") == wanted) {
      tooltip = child;
      break;
    }
  }
  if (tooltip == nullptr) return {};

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
    if (text.empty()) continue;
    Node* row = nullptr;
    if (labelNode != nullptr) {
      std::string label = Displayable(ValueOf(labelNode));
      if (label.empty()) continue;
      if (label.back() != ':') label.push_back(':');
      row = html->allocate_node(rapidxml::node_element, "tr");
      Node* first = TextElement(*html, "td", label);
      first->append_attribute(html->allocate_attribute("style", "padding-right:4px;"));
      row->append_node(first);
      row->append_node(TextElement(*html, "td", text));
    } else {
      row = html->allocate_node(rapidxml::node_element, "tr");
      Node* cell = TextElement(*html, "td", text);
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

std::u16string SummaryFromBytes(const unsigned char* data, std::size_t size) {
  std::u16string text;
  if (data == nullptr) return text;
  const std::size_t units = std::min(size, CConfigurationSummary::kMappingSize) / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::u16string ReadConfigurationSummary() {
  korvel::system::FileMapping mapping;
  const std::string name = CConfigurationSummary::MappingName(static_cast<std::uint32_t>(::getpid()));
  if (mapping.Open(name, korvel::system::FileMapping::Access::ReadOnly) != korvel::system::Status::Ok) return {};
  return SummaryFromBytes(static_cast<const unsigned char*>(mapping.Data()), mapping.Size());
}

}  // namespace korvel::schema
