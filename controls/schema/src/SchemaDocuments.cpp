/*
 * Picks the embedded XML documents and pictures of a schema page and reads widget data out of
 * parsed documents. GetResourceText chooses a resource by document name and host frame height,
 * takes its bytes as text and, when the name has a localisation table, passes it through
 * LocaliseDocument, which parses, replaces texts and prints again. The Read functions work on
 * nodes that a caller has parsed; they are built from Child, Property, Attribute and Text, which
 * accept a null node and answer with null or an empty string. A chain of lookups therefore needs
 * no checks between its steps, and a missing element ends as 0, false or empty text.
 */
#include "controls/schema/SchemaDocuments.h"

#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "controls/schema/SchemaResources.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/screens.h"

namespace korvel::schema {

namespace {

// Decimal integers of the documents; anything else (or nothing) reads as 0.
int Number(const std::u16string& text) {
  // from_chars works on narrow characters and takes no leading plus sign, hence the conversion and
  // the skip below.
  const std::string ascii = text::Utf16ToUtf8(text);
  int value = 0;
  const char* first = ascii.data();
  if (!ascii.empty() && ascii[0] == '+') ++first;
  // The result code is ignored: when nothing parses or the number overflows an int, value keeps
  // its 0. Parsing stops at the first character that is not a digit, so "12px" gives 12, while a
  // leading blank gives 0.
  std::from_chars(first, ascii.data() + ascii.size(), value);
  return value;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// rapidxml names come with a length and need not end in a zero, so the comparison goes through a
// sized view. Case matters here, unlike in SameKeyword.
bool NameIs(const Node* node, std::string_view name) {
  return node != nullptr && std::string_view(node->name(), node->name_size()) == name;
}

struct NamedId {
  std::u16string_view name;
  UINT id;
};

// Keys are the image paths as the documents spell them, folder included. PictureResourceId
// compares them without regard to ASCII case.
constexpr NamedId kPictures[] = {
    {u"ico/controller.jpg", IDR_PICTURE_CONTROLLER},
    {u"ico/inout_analog.jpg", IDR_PICTURE_ANALOG},
    {u"ico/inout_digital_rising.jpg", IDR_PICTURE_DIGITAL_RISING},
    {u"ico/inout_potentiometer.jpg", IDR_PICTURE_POTENTIOMETER},
    {u"ico/inout_sensor.jpg", IDR_PICTURE_SENSOR},
    {u"ico/inout_motor.jpg", IDR_PICTURE_MOTOR},
    {u"ico/tool_inout.jpg", IDR_PICTURE_TOOL_INOUT},
    {u"ico/inout_pwm_input.jpg", IDR_PICTURE_PWM_INPUT},
    {u"ico/inout_digital_falling.jpg", IDR_PICTURE_DIGITAL_FALLING},
};

// Keyed by widget name, which is unique only within one page: "frame_6" is the set value here and
// the digital inputs and outputs in kOverview, so the two tables cannot be merged.
constexpr LocalisedWidget kControllerActions[] = {
    {u"frame_12", IDS_SCHEMA_POWER_STAGE}, {u"frame_6", IDS_SCHEMA_SET_VALUE},  {u"frame_9", IDS_SCHEMA_CURRENT_LIMIT},
    {u"frame_5", IDS_SCHEMA_OFFSET},       {u"frame_8", IDS_SCHEMA_SPEED_RAMP}, {u"frame_13", IDS_SCHEMA_GAIN},
    {u"frame_14", IDS_SCHEMA_IXR_FACTOR},  {u"frame_7", IDS_SCHEMA_STOP},
};

constexpr LocalisedWidget kOverview[] = {
    {u"label_25", IDS_SCHEMA_INPUTS_OUTPUTS},  {u"label_20", IDS_SCHEMA_ANALOG_INPUTS},
    {u"label_55", IDS_SCHEMA_ANALOG_OUTPUTS},  {u"label_26", IDS_SCHEMA_CONTROLLER},
    {u"label_28", IDS_SCHEMA_MOTOR_SENSORS},   {u"label_66", IDS_SCHEMA_MOTOR},
    {u"label_69", IDS_SCHEMA_ROTOR_POSITION},  {u"label_65", IDS_SCHEMA_SPEED},
    {u"frame_6", IDS_SCHEMA_DIGITAL_IO},       {u"label_57", IDS_SCHEMA_MODE},
    {u"label_58", IDS_SCHEMA_SET_VALUE_LABEL}, {u"label_59", IDS_SCHEMA_OFFSET_LABEL},
    {u"label_60", IDS_SCHEMA_RAMP_ACC},        {u"label_61", IDS_SCHEMA_RAMP_DEC},
    {u"label_62", IDS_SCHEMA_MIN_SPEED},
};

// The printed text of an element is its data node's: that node takes the value (a new one when there is
// none), and the element's own value with it.
void SetElementText(XML_PARSER& document, Node* element, char* value, std::size_t size) {
  // Nodes store the pointer and not a copy, so value must live as long as the document; Localise
  // takes it from the document's own pool.
  element->value(value, size);
  for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata) {
      child->value(value, size);
      return;
    }
  }
  // Placed first, so that the text precedes any child elements.
  element->prepend_node(document.GetDocument().allocate_node(rapidxml::node_data, nullptr, value, 0, size));
}

// Walks the tree depth first. A widget whose name is in the table gets the localised string both
// in its "label" child and in the "string" of its "text" properties; a widget without an entry, or
// whose string does not load, keeps the text of the document.
void Localise(XML_PARSER& document, Node* element, std::span<const LocalisedWidget> table, std::size_t depth) {
  // The parser bounds the nesting of a document it read; the walk keeps to the same bound.
  if (depth > XML_PARSER::kMaxElementDepth) return;
  for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    if (NameIs(child, "widget")) {
      const std::u16string name = Attribute(child, "name");
      const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.name == name; });
      std::u16string localised;
      if (entry != table.end() && resources::LoadString(entry->stringId, localised, resources::ThisModule())) {
        const std::string utf8 = text::Utf16ToUtf8(localised);
        // One pooled copy serves the label and the properties alike. It is used with its explicit
        // length throughout.
        char* value = document.GetDocument().allocate_string(utf8.data(), utf8.size());
        if (Node* label = Child(child, "label")) SetElementText(document, label, value, utf8.size());
        for (Node* property = child->first_node("property"); property != nullptr;
             property = property->next_sibling("property")) {
          if (Attribute(property, "name") != u"text") continue;
          if (Node* string = Child(property, "string")) SetElementText(document, string, value, utf8.size());
        }
      }
    }
    // Runs for elements other than widgets too, since widgets may sit inside layout elements.
    Localise(document, child, table, depth + 1);
  }
}

}  // namespace

// The height of the frame around the monitor control. The search starts at the window's parent and
// climbs until the predicate accepts a window, then goes three parents further up. With no
// predicate, no match or too few parents, the frame is null and the work area height is used
// instead.
int GetHostFrameHeight(const CWnd* window, const std::function<bool(const CWnd*)>& isMonitorControl) {
  const CWnd* control = window != nullptr ? window->GetParent() : nullptr;
  while (control != nullptr && !(isMonitorControl && isMonitorControl(control))) control = control->GetParent();
  const CWnd* frame = control;
  for (int up = 0; up < 3 && frame != nullptr; ++up) frame = frame->GetParent();
  WINDOWPLACEMENT placement{};
  if (frame != nullptr && frame->GetWindowPlacement(&placement)) {
    // The normal position is the restored one, so a maximised or minimised frame still reports its
    // restored height. A height of 0 counts as unknown.
    const int height = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
    if (height != 0) return height;
  }
  return GetMonitorWorkHeight(window);
}

// Falls back to the height of the virtual screen when there is no work area or it is empty.
int GetMonitorWorkHeight(const CWnd* window) {
  RECT area{};
  if (GetNearestWorkArea(window, &area) && area.bottom != area.top) return std::abs(area.bottom - area.top);
  return GetVirtualScreenHeight();
}

std::u16string ActionDocumentName(std::u16string_view layoutName) {
  // Cuts at the first "ui" in the name: "Overview.ui" becomes "Overview.ac". Without a match find
  // returns npos, the whole name stays and "ac" is appended to it.
  const std::size_t at = layoutName.find(u"ui");
  return std::u16string(layoutName.substr(0, at)) + u"ac";
}

// Names are compared exactly, case included. The controller's action document has a single
// version, whereas the other three come in a large and a compact one. 0 means that the name is
// unknown, which GetResourceText turns into empty text.
UINT DocumentResourceId(std::u16string_view name, int hostFrameHeight) {
  const bool large = IsLargeFrame(hostFrameHeight);
  if (name == u"ControllerMonitorView.ac") return IDR_SCHEMA_CONTROLLER_AC;
  if (name == kControllerPage) return large ? IDR_SCHEMA_CONTROLLER_UI_LARGE : IDR_SCHEMA_CONTROLLER_UI_COMPACT;
  if (name == u"Overview.ac") return large ? IDR_SCHEMA_OVERVIEW_AC_LARGE : IDR_SCHEMA_OVERVIEW_AC_COMPACT;
  if (name == kOverviewPage) return large ? IDR_SCHEMA_OVERVIEW_UI_LARGE : IDR_SCHEMA_OVERVIEW_UI_COMPACT;
  return 0;
}

UINT PictureResourceId(std::u16string_view imageName) {
  for (const NamedId& picture : kPictures) {
    if (SameKeyword(picture.name, imageName)) return picture.id;
  }
  return 0;
}

// The controller's layout document has no table and so is handed out as stored. The returned span
// points at static data and stays valid.
std::span<const LocalisedWidget> LocalisationTable(std::u16string_view name) {
  if (name == u"ControllerMonitorView.ac") return kControllerActions;
  if (name == u"Overview.ac" || name == kOverviewPage) return kOverview;
  return {};
}

std::string ResourceText(const char16_t* type, UINT id) {
  const resources::FileResource* file =
      resources::FindFile(resources::ResId::Named(type), static_cast<WORD>(id), resources::ThisModule());
  if (file == nullptr) return {};
  // The text ends at the first zero byte, so padding behind it does not reach the parser; without
  // a zero the whole resource is taken.
  const auto zero = std::find(file->data.begin(), file->data.end(), BYTE{0});
  return std::string(file->data.begin(), zero);
}

std::string GetResourceText(std::u16string_view name, int hostFrameHeight) {
  const UINT id = DocumentResourceId(name, hostFrameHeight);
  if (id == 0) return {};
  std::string text = ResourceText(u"XML", id);
  if (text.empty()) return text;
  const auto table = LocalisationTable(name);
  return table.empty() ? text : LocaliseDocument(text, table);
}

std::string LocaliseDocument(const std::string& text, std::span<const LocalisedWidget> table) {
  auto document = std::make_unique<XML_PARSER>();
  // A document that does not parse is returned unchanged, so the caller still gets its
  // untranslated text.
  if (!document->ParseText(CStdStr<char>(text.c_str()))) return text;
  // The "ui" root counts as depth 1. A document without it is printed back with no text replaced.
  if (Node* ui = document->GetDocument().first_node("ui")) Localise(*document, ui, table, 1);
  std::string printed;
  // Indenting is switched off because it would add whitespace between the elements.
  rapidxml::print(std::back_inserter(printed), document->GetDocument(), rapidxml::print_no_indenting);
  return printed;
}

// Looks at direct children and returns the first match.
Node* Child(const Node* node, std::string_view name) {
  if (node == nullptr) return nullptr;
  for (Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_element && NameIs(child, name)) return child;
  }
  return nullptr;
}

// The first direct "property" child whose name attribute matches exactly. LastProperty in the
// widgets' code differs on both points: it takes the last one and ignores case.
Node* Property(const Node* widget, std::string_view name) {
  if (widget == nullptr) return nullptr;
  for (Node* child = widget->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_element && NameIs(child, "property") &&
        Attribute(child, "name") == text::Utf8ToUtf16(name)) {
      return child;
    }
  }
  return nullptr;
}

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart.
std::u16string Attribute(const Node* node, std::string_view name) {
  if (node == nullptr) return {};
  for (auto* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
    if (std::string_view(attribute->name(), attribute->name_size()) == name) {
      std::u16string out;
      XML_PARSER::DecodeText(attribute->value(), attribute->value_size(), out);
      return out;
    }
  }
  return {};
}

std::u16string Text(const Node* node) {
  if (node == nullptr) return {};
  std::u16string out;
  XML_PARSER::DecodeText(node->value(), node->value_size(), out);
  return out;
}

// Folds only A to Z; other letters must match exactly. The sizes are compared first because
// std::equal reads as many characters from b as a has.
bool SameKeyword(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// The document stores position and size, the result holds edges: x 10, y 20, width 100, height 30
// give (10, 20, 110, 50). Missing parts count as 0.
CRect ReadWidgetGeometry(const Node* widget) {
  const Node* rect = Child(Property(widget, "geometry"), "rect");
  if (rect == nullptr) return CRect(0, 0, 0, 0);
  const int x = Number(Text(Child(rect, "x")));
  const int y = Number(Text(Child(rect, "y")));
  return CRect(x, y, x + Number(Text(Child(rect, "width"))), y + Number(Text(Child(rect, "height"))));
}

std::u16string ReadWidgetText(const Node* widget) { return Text(Child(Property(widget, "text"), "string")); }

std::vector<std::u16string> ReadComboItems(const Node* widget) {
  std::vector<std::u16string> items;
  if (widget == nullptr) return items;
  // An item without text still adds an empty string, so positions in the list match those in the
  // document.
  for (Node* item = widget->first_node("item"); item != nullptr; item = item->next_sibling("item")) {
    items.push_back(ReadWidgetText(item));
  }
  return items;
}

bool ReadReadOnly(const Node* widget) { return Text(Child(Property(widget, "readOnly"), "bool")) == u"true"; }

// Narrows the widget's rectangle to a band of the line's width, centred across its run. Any
// orientation other than "Qt::Horizontal" is treated as vertical.
LineGeometry ReadLineGeometry(const Node* widget, const Node* actionWidget) {
  LineGeometry line;
  const CRect rect = ReadWidgetGeometry(widget);
  const int width = Number(Text(Child(Property(widget, "lineWidth"), "number")));
  line.horizontal = Text(Child(Property(widget, "orientation"), "enum")) == u"Qt::Horizontal";
  line.band = rect;
  if (line.horizontal) {
    // Both halves are integer divisions: top 20, bottom 40 and width 3 give 20 + 10 - 1 = 29, and
    // the band ends at 32.
    line.band.top = rect.top + (rect.bottom - rect.top) / 2 - width / 2;
    line.band.bottom = line.band.top + width;
  } else {
    line.band.left = rect.left + (rect.right - rect.left) / 2 - width / 2;
    line.band.right = line.band.left + width;
  }
  line.direction = Text(Child(Property(widget, "direction"), "enum"));
  // The layout's own direction wins; the action document is asked when the layout gives none.
  if (line.direction.empty()) line.direction = Text(Child(Property(actionWidget, "direction"), "enum"));
  return line;
}

// The right and bottom limits of the widgets two levels below the scroll area, as the larger of
// each edge: rectangles ending at (300, 120) and (200, 480) give (300, 480). The offset of the
// widget between them is not added. The extent starts at 0, so it cannot become negative.
CSize ReadScrollExtent(const Node* scrollArea) {
  CSize extent(0, 0);
  if (scrollArea == nullptr) return extent;
  for (Node* content = scrollArea->first_node("widget"); content != nullptr;
       content = content->next_sibling("widget")) {
    for (Node* inner = content->first_node("widget"); inner != nullptr; inner = inner->next_sibling("widget")) {
      const CRect rect = ReadWidgetGeometry(inner);
      extent.cx = std::max<LONG>(extent.cx, rect.right);
      extent.cy = std::max<LONG>(extent.cy, rect.bottom);
    }
  }
  return extent;
}

}  // namespace korvel::schema
