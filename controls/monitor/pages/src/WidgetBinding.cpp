#include "controls/monitor/pages/WidgetBinding.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/StdString.h"
#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/monitor/MonitorResources.h"
#include "controls/monitor/MonitorValueTable.h"
#include "controls/monitor/control/ControllerMonitorView.h"
#include "controls/schema/SchemaDocuments.h"
#include "platform/resources/resources.h"
#include "platform/ui/wnd.h"

namespace korvel::monitor {

namespace {

using korvel::schema::SameKeyword;

std::string_view NameOf(const Node* node) { return {node->name(), node->name_size()}; }

std::string_view AttributeOf(const Node* node, std::string_view name) {
  if (node == nullptr) return {};
  for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
    if (std::string_view(a->name(), a->name_size()) == name) return {a->value(), a->value_size()};
  }
  return {};
}

bool HasAttribute(const Node* node, std::string_view name) {
  for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
    if (std::string_view(a->name(), a->name_size()) == name) return true;
  }
  return false;
}

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view TextOf(const Node* node) { return node ? std::string_view(node->value(), node->value_size()) : ""; }

// The element children of a node with that name, in order.
template <class Visit>
void ForChildren(Node* node, std::string_view name, Visit&& visit) {
  if (node == nullptr) return;
  for (Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_element && NameOf(child) == name) {
      if (!visit(child)) return;
    }
  }
}

}  // namespace

char* CopyInto(Node* node, std::string_view text) {
  auto* document = node ? node->document() : nullptr;
  if (document == nullptr) return nullptr;
  char* copied = document->allocate_string(nullptr, text.size() + 1);
  std::copy(text.begin(), text.end(), copied);
  copied[text.size()] = '\0';
  return copied;
}

void SetAttributeText(Node* node, std::string_view name, std::string_view value) {
  char* copied = CopyInto(node, value);
  if (copied == nullptr) return;
  auto* document = node->document();
  for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
    if (std::string_view(a->name(), a->name_size()) == name) {
      a->value(copied, value.size());
      return;
    }
  }
  char* copiedName = CopyInto(node, name);
  node->append_attribute(document->allocate_attribute(copiedName, copied, name.size(), value.size()));
}

// The element's own text, in the value the widgets read and in the text node the document prints.
void SetElementText(Node* node, std::string_view text) {
  char* copied = CopyInto(node, text);
  if (copied == nullptr) return;
  node->value(copied, text.size());
  for (Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data) {
      child->value(copied, text.size());
      return;
    }
  }
  if (auto* document = node->document()) {
    node->append_node(document->allocate_node(rapidxml::node_data, nullptr, copied, 0, text.size()));
  }
}

namespace {

std::string Utf8(const std::u16string& text) { return WideToUtf8(CStdStr<WCHAR>(text)); }

bool WindowExists(const CQTSchemaBody::GroupMember& member) {
  return member.window != nullptr && ::IsWindow(member.window->GetSafeHwnd());
}

// The element's first child element of that name.
Node* ChildOf(Node* node, std::string_view name) { return korvel::schema::Child(node, name); }

// The "property" child of `widget` named `property`.
Node* NamedProperty(Node* widget, std::string_view property) {
  Node* found = nullptr;
  ForChildren(widget, "property", [&](Node* p) {
    if (AttributeOf(p, "name") == property) {
      found = p;
      return false;
    }
    return true;
  });
  return found;
}

// The nibbles of the analog input configuration, with what each input is called.
struct AnalogInput {
  int nibble;
  int inputNumber;
  const char16_t* name;  // null: the digital input's placeholder
  const char16_t* configId;
  const char16_t* image;
};
constexpr std::array<AnalogInput, 8> kAnalogInputs{{
    {0, 1, u"AI1", u"SAnalogInputConfigurations_AI1", u"ico/inout_analog.jpg"},
    {1, 2, u"AI2", u"SAnalogInputConfigurations_AI2", u"ico/inout_analog.jpg"},
    {2, 0, nullptr, u"SAnalogInputConfigurations_PWMDI1", u"ico/inout_pwm_input.jpg"},
    {3, 3, u"P1", u"SAnalogInputConfigurations_P1", u"ico/inout_potentiometer.jpg"},
    {4, 4, u"P2", u"SAnalogInputConfigurations_P2", u"ico/inout_potentiometer.jpg"},
    {5, 5, u"P3", u"SAnalogInputConfigurations_P3", u"ico/inout_potentiometer.jpg"},
    {6, 6, u"P4", u"SAnalogInputConfigurations_P4", u"ico/inout_potentiometer.jpg"},
    {7, 0, nullptr, u"SAnalogInputConfigurations_RcServoDI1", u"ico/inout_pwm_input.jpg"},
}};
// The orders in which the inputs are tested (the last match wins).
constexpr std::array<int, 8> kNameOrder{0, 1, 3, 4, 5, 6, 2, 7};
constexpr std::array<int, 8> kConfigOrder{3, 4, 5, 6, 0, 1, 2, 7};

int Nibble(std::uint32_t word, int nibble) { return static_cast<int>((word >> (4 * nibble)) & 0xF); }

// The input of the last nibble in `order` that carries code; null when none.
const AnalogInput* MatchInput(AnalogConfig config, int code, const std::array<int, 8>& order) {
  if (!config) return nullptr;
  const AnalogInput* match = nullptr;
  for (int nibble : order) {
    if (Nibble(*config, nibble) == code) match = &kAnalogInputs[nibble];
  }
  return match;
}

std::u16string InputName(const AnalogInput& input) {
  if (input.name != nullptr) return input.name;
  std::u16string text;
  korvel::resources::LoadString(IDS_MONITOR_DIGITAL_INPUT_UNKNOWN, text, korvel::resources::ThisModule());
  return text;
}

// The first channel (0 to 3) whose nibble carries code; -1 when none.
int FirstChannel(int code, std::uint16_t word) {
  for (int channel = 0; channel < 4; ++channel) {
    if (Nibble(word, channel) == code) return channel;
  }
  return -1;
}

std::string Hex(const char* format, int value) {
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  return text;
}

// Every bound object of a value list, in order.
template <class Visit>
void ForObjects(Node* property, Visit&& visit) {
  bool go = true;
  ForChildren(property, "value", [&](Node* value) {
    ForChildren(value, "bind", [&](Node* bind) {
      ForChildren(bind, "object", [&](Node* object) { return go = visit(object); });
      return go;
    });
    return go;
  });
}

bool ObjectAt(Node* object, std::string_view index, std::string_view subIndex) {
  return (index.empty() || SameAscii(TextOf(ChildOf(object, "index")), index)) &&
         SameAscii(TextOf(ChildOf(object, "subIndex")), subIndex);
}

bool ActivateWhere(Node* property, std::string_view index, std::string_view subIndex) {
  bool activated = false;
  ForObjects(property, [&](Node* object) {
    if (ObjectAt(object, index, subIndex)) {
      SetAttributeText(object, "mode", "active");
      activated = true;
      return false;
    }
    if (AttributeOf(object, "mode") == "active") SetAttributeText(object, "mode", "enabled");
    return true;
  });
  return activated;
}

bool SetStatusMode(Node* statusList, std::u16string_view id, std::string_view mode) {
  bool matched = false;
  ForChildren(statusList, "status", [&](Node* status) {
    if (SameKeyword(korvel::schema::Attribute(status, "id"), id)) {
      SetAttributeText(status, "mode", mode);
      matched = true;
    }
    return true;
  });
  return matched;
}

}  // namespace

bool IsAnalogFunctionAssigned(int code, AnalogConfig inputConfig) {
  if (!inputConfig) return false;
  for (int nibble = 0; nibble < 8; ++nibble) {
    if (Nibble(*inputConfig, nibble) == code) return true;
  }
  return false;
}

bool IsDigitalFunctionAssigned(int code, DigitalConfig dioConfig) {
  return dioConfig && FirstChannel(code, *dioConfig) >= 0;
}

std::u16string GetAnalogOutputName(int index) {
  if (index == 0) return u"AO1";
  if (index == 1) return u"AO2";
  return {};
}

std::u16string GetAnalogInputName(int index) {
  if (index < 0 || index > 6 || index == 2) return {};
  return kAnalogInputs[index].name;
}

std::u16string GetAnalogInputNameOfFunction(AnalogConfig inputConfig, int code) {
  const AnalogInput* input = MatchInput(inputConfig, code, kNameOrder);
  return input ? InputName(*input) : std::u16string();
}

std::u16string GetAnalogInputConfigId(int code, AnalogConfig inputConfig) {
  const AnalogInput* input = MatchInput(inputConfig, code, kConfigOrder);
  return input ? input->configId : std::u16string();
}

std::u16string GetAnalogInputImage(int code, AnalogConfig inputConfig) {
  const AnalogInput* input = MatchInput(inputConfig, code, kConfigOrder);
  return input ? input->image : std::u16string();
}

std::u16string GetDigitalIoName(int index, DigitalConfig dioDirections) {
  const bool output = dioDirections && index >= 0 && index < 4 && (*dioDirections >> (4 * index)) & 1;
  const std::string text = Hex(output ? "DO%u" : "DI%u", index + 1);
  return {text.begin(), text.end()};
}

std::u16string GetDigitalIoNameOfFunction(int code, DigitalConfig dioFunctions, DigitalConfig dioDirections) {
  if (!dioFunctions) return {};
  int channel = -1;
  for (int c = 0; c < 4; ++c) {
    if (Nibble(*dioFunctions, c) == code) channel = c;
  }
  return channel < 0 ? std::u16string() : GetDigitalIoName(channel, dioDirections);
}

std::u16string GetDigitalInOutLabel(CControllerMonitorView& view, int code, DigitalConfig dioFunctions) {
  if (!dioFunctions) return {};
  const int channel = FirstChannel(code, *dioFunctions);
  if (channel < 0) return {};
  const std::u16string id = u"SDigitalInOut" + std::u16string(1, static_cast<char16_t>(u'1' + channel));
  return view.WithConfiguration([&](MonitorConfiguration& c) {
    std::u16string label;
    if (c.digitalLabels.GetTag() != CMonitorTextTable::kUnset) FindLabel(c.digitalLabels.GetFirst(), id, label);
    return label;
  });
}

std::u16string GetDigitalEdgeImage(CControllerMonitorView& view, int code, DigitalConfig dioFunctions) {
  if (!dioFunctions) return {};
  const int channel = FirstChannel(code, *dioFunctions);
  if (channel < 0) return {};
  const int polarity = view.WithConfiguration([](MonitorConfiguration& c) { return c.digitalPolarity.GetTag(); });
  if (polarity == CMonitorTextTable::kUnset) return {};
  const bool falling = (static_cast<std::uint32_t>(polarity) >> (4 * channel + 1)) & 1;
  return falling ? u"ico/inout_digital_falling.jpg" : u"ico/inout_digital_rising.jpg";
}

Node* FindLayoutProperty(const Members& members, std::string_view widget, std::string_view property) {
  Node* found = nullptr;
  for (const auto& member : members) {
    if (!WindowExists(member) || member.layoutWidget == nullptr) continue;
    if (AttributeOf(member.layoutWidget, "name") != widget) continue;
    if (Node* p = NamedProperty(member.layoutWidget, property)) found = p;
  }
  return found;
}

Node* FindActionProperty(const Members& members, std::string_view widget, std::string_view property, bool create) {
  Node* found = nullptr;
  Node* firstElement = nullptr;
  for (const auto& member : members) {
    if (!WindowExists(member) || member.actionWidget == nullptr) continue;
    if (AttributeOf(member.actionWidget, "name") != widget) continue;
    if (firstElement == nullptr && member.actionWidget->document() != nullptr) firstElement = member.actionWidget;
    if (Node* p = NamedProperty(member.actionWidget, property)) found = p;
  }
  if (found == nullptr && create && firstElement != nullptr) {
    auto* document = firstElement->document();
    Node* p = document->allocate_node(rapidxml::node_element, "property");
    firstElement->append_node(p);
    SetAttributeText(p, "name", property);
    found = p;
  }
  return found;
}

namespace {
// The action property of one member's own element.
void SetMemberProperty(const CQTSchemaBody::GroupMember& member, std::string_view property, std::string_view text) {
  if (member.actionWidget == nullptr) return;
  const std::string_view name = AttributeOf(member.actionWidget, "name");
  if (Node* p = FindActionProperty(Members{member}, name, property, true)) SetElementText(p, text);
}
}  // namespace

void ShowMembers(const Members& members, int command) {
  for (const auto& member : members) {
    if (!WindowExists(member)) continue;
    if (command == SW_SHOW) member.window->Invalidate(TRUE);
    member.window->ShowWindow(command);
  }
  for (const auto& member : members) {
    if (WindowExists(member)) SetMemberProperty(member, "show", command == SW_SHOW ? "true" : "false");
  }
}

void DisableMembers(const Members& members) {
  for (const auto& member : members) {
    if (!WindowExists(member)) continue;
    const Node* active = member.actionWidget ? NamedProperty(member.actionWidget, "active") : nullptr;
    member.window->EnableWindow(active != nullptr && SameAscii(TextOf(active), "always"));
    member.window->Invalidate(TRUE);
  }
  for (const auto& member : members) {
    if (WindowExists(member)) SetMemberProperty(member, "enabled", "false");
  }
}

bool SetLayoutText(const Members& members, std::string_view widget, const std::u16string& text) {
  Node* target = ChildOf(FindLayoutProperty(members, widget, "text"), "string");
  if (target == nullptr) return false;
  SetElementText(target, Utf8(text));
  return true;
}

bool SetLayoutIcon(const Members& members, std::string_view widget, const std::u16string& image) {
  Node* iconset = ChildOf(FindLayoutProperty(members, widget, "icon"), "iconset");
  if (iconset == nullptr) return false;
  const std::string text = Utf8(image);
  SetElementText(iconset, text);
  if (Node* normal = ChildOf(iconset, "normaloff")) SetElementText(normal, text);
  return true;
}

bool SetActionLink(const Members& members, std::string_view widget, const std::u16string& link) {
  for (const auto& member : members) {
    if (!WindowExists(member) || member.actionWidget == nullptr) continue;
    if (!SameAscii(AttributeOf(member.actionWidget, "name"), widget)) continue;
    Node* target = ChildOf(member.actionWidget, "link");
    if (target == nullptr) return false;
    SetElementText(target, Utf8(link));
    return true;
  }
  return false;
}

bool SelectAnalogInputValue(AnalogConfig inputConfig, const Members& members, std::string_view widget, int code) {
  Node* property = FindActionProperty(members, widget, "valueList", true);
  if (property == nullptr) return false;
  const AnalogInput* input = MatchInput(inputConfig, code, kConfigOrder);
  return ActivateBoundObjectBySubIndex(property, input ? input->inputNumber : 0);
}

Members GroupMembers(CControllerMonitorView& view, const std::vector<std::u16string_view>& groups) {
  Members joined;
  if (CQTSchemaBody* page = view.GetCurrentPage()) {
    for (std::u16string_view group : groups) {
      for (const auto& member : page->GetGroupMembers(group)) joined.push_back(member);
    }
  }
  return joined;
}

bool HasAnalogInputLabel(CControllerMonitorView& view, std::u16string_view group, std::string_view widget,
                         const std::u16string& id) {
  const bool known = view.WithConfiguration([&](MonitorConfiguration& c) {
    return c.analogInputs.GetTag() != CMonitorTextTable::kUnset && c.analogInputs.GetFirst().count(id) != 0;
  });
  if (!known) return false;
  for (const auto& member : GroupMembers(view, {group})) {
    if (member.actionWidget != nullptr && member.actionWidget->document() != nullptr &&
        AttributeOf(member.actionWidget, "name") == widget && ChildOf(member.actionWidget, "label") != nullptr) {
      return true;
    }
  }
  return false;
}

void HideGroups(CControllerMonitorView& view, const std::vector<std::u16string_view>& groups) {
  ShowMembers(GroupMembers(view, groups), SW_HIDE);
}

Node* ClearGroupLabelList(CControllerMonitorView& view, std::u16string_view group, Members& membersOut) {
  membersOut = GroupMembers(view, {group});
  // The captions of a group's block: a group may list its in/out widgets before the block that has them.
  for (const auto& member : membersOut) {
    if (Node* list = member.actionWidget ? ChildOf(member.actionWidget, "labelList") : nullptr) {
      list->remove_all_nodes();
      return list;
    }
  }
  return nullptr;
}

Node* ClearValueList(const Members& members) {
  for (const auto& member : members) {
    if (member.actionWidget == nullptr) continue;
    if (Node* list = NamedProperty(member.actionWidget, "valueList")) {
      list->remove_all_nodes();
      return list;
    }
  }
  return nullptr;
}

bool SetStatusEnabled(Node* statusList, std::u16string_view id) { return SetStatusMode(statusList, id, "enabled"); }
bool SetStatusDisabled(Node* statusList, std::u16string_view id) { return SetStatusMode(statusList, id, "disabled"); }

bool SetArrowDirection(Node* element, bool right) {
  Node* target = ChildOf(element, "enum");
  if (target == nullptr) return false;
  SetElementText(target, right ? "Qt::RightArrow" : "Qt::LeftArrow");
  return true;
}

bool ActivateBoundObjectBySubIndex(Node* property, int subIndex) {
  return ActivateWhere(property, {}, Hex("0x%.2X", subIndex));
}

bool ActivateBoundObject(CControllerMonitorView& view, int index, Node* property, int subIndex) {
  if ((index == 0x3020 || index == 0x3021 || index == 0x3025) && subIndex == 2) {
    CQTSchemaBody* page = view.GetCurrentPage();
    if (CControllerMonitorUpdateThread* thread = page ? page->GetUpdateThread() : nullptr) {
      thread->MarkChanged(static_cast<WORD>(index), static_cast<WORD>(subIndex));
    }
  }
  return ActivateBoundObjectByAddress(property, index, subIndex);
}

bool ActivateBoundObjectByAddress(Node* property, int index, int subIndex) {
  return ActivateWhere(property, Hex("0x%.4X", index), Hex("0x%.2X", subIndex));
}

bool DisableBoundObject(int index, Node* property, int subIndex) {
  return DisableBoundObjectByAddress(property, index, subIndex);
}

bool DisableBoundObjectByAddress(Node* property, int index, int subIndex) {
  const std::string indexText = Hex("0x%.4X", index);
  const std::string subIndexText = Hex("0x%.2X", subIndex);
  bool matched = false;
  ForObjects(property, [&](Node* object) {
    if (ObjectAt(object, indexText, subIndexText)) {
      SetAttributeText(object, "mode", "disabled");
      matched = true;
    } else if (AttributeOf(object, "mode") == "disabled") {
      SetAttributeText(object, "mode", "enabled");
    }
    return true;
  });
  return matched;
}

bool IsWriteSourceActive(Node* property) {
  Node* last = nullptr;
  ForChildren(property, "value", [&](Node* value) {
    last = value;
    return true;
  });
  bool active = false;
  ForChildren(last, "bind", [&](Node* bind) {
    ForChildren(bind, "object", [&](Node* object) {
      const std::string_view mode = AttributeOf(object, "mode");
      if (mode != "disabled" && mode == "active" && AttributeOf(object, "type") == "write") active = true;
      return !active;
    });
    return !active;
  });
  return active;
}

bool SwitchValueSource(Node* property, bool toWrite) {
  if (property == nullptr || IsWriteSourceActive(property) == toWrite) return false;
  const std::string_view wanted = toWrite ? "write" : "read";
  // Every object after the one activated is enabled too: an object of the other source left active behind
  // it would keep the list answering as switched, and the widget would show two sources.
  bool activated = false;
  ForObjects(property, [&](Node* object) {
    const std::string_view mode = AttributeOf(object, "mode");
    if (mode == "disabled") return true;
    if (!activated && AttributeOf(object, "type") == wanted) {
      SetAttributeText(object, "mode", "active");
      activated = true;
    } else if (HasAttribute(object, "mode")) {
      SetAttributeText(object, "mode", "enabled");
    }
    return true;
  });
  return activated;
}

bool ShowAnalogInputFunction(CControllerMonitorView& view, int code, AnalogConfig inputConfig,
                             const std::vector<std::u16string_view>& groups, Members* members,
                             std::string_view valueWidget, std::string_view selectWidget, std::string_view textWidget,
                             std::string_view iconWidget, bool& changedOut, Node** propertyOut) {
  if (inputConfig && members != nullptr && IsAnalogFunctionAssigned(code, inputConfig)) {
    const Members joined = GroupMembers(view, groups);
    members->insert(members->end(), joined.begin(), joined.end());
    SelectAnalogInputValue(inputConfig, *members, selectWidget, code);
    SetLayoutText(*members, textWidget, GetAnalogInputNameOfFunction(inputConfig, code));
    SetLayoutIcon(*members, iconWidget, GetAnalogInputImage(code, inputConfig));
    Node* found = nullptr;
    for (std::u16string_view group : groups) {
      found = FindActionProperty(GroupMembers(view, {group}), valueWidget, "valueList", true);
      if (found == nullptr) continue;
      if (SwitchValueSource(found, false)) changedOut = true;
      break;
    }
    if (propertyOut != nullptr) *propertyOut = found;
    return true;
  }
  for (std::u16string_view group : groups) {
    Node* found = FindActionProperty(GroupMembers(view, {group}), valueWidget, "valueList", true);
    if (found == nullptr) continue;
    if (SwitchValueSource(found, true)) changedOut = true;
    if (propertyOut != nullptr) {
      *propertyOut = found;
      break;
    }
  }
  return false;
}

}  // namespace korvel::monitor
