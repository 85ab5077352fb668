#pragma once
// What the monitor's page logic edits: the decoders of the controller's in/out configuration words, and
// the edits of a page's layout and action documents and of its widget windows (texts, icons, the objects a
// value widget displays, status lines, visibility). Everything runs in the window thread on the view's
// current page. Texts written into an element are copied into the memory of the element's document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/schema/SchemaBody.h"

class CControllerMonitorView;

namespace korvel::monitor {

using Node = CQTSchemaBody::Node;
using Members = std::vector<CQTSchemaBody::GroupMember>;
// The analog input configuration (eight 4-bit function codes) and the digital in/out words (four).
using AnalogConfig = std::optional<std::uint32_t>;
using DigitalConfig = std::optional<std::uint16_t>;

// An element's text and an attribute (created when missing), copied into the element's document; an
// element outside a document is left as it is.
char* CopyInto(Node* node, std::string_view text);
void SetElementText(Node* node, std::string_view text);
void SetAttributeText(Node* node, std::string_view name, std::string_view value);

// Decoders.
bool IsAnalogFunctionAssigned(int code, AnalogConfig inputConfig);
bool IsDigitalFunctionAssigned(int code, DigitalConfig dioConfig);
std::u16string GetAnalogOutputName(int index);
std::u16string GetAnalogInputName(int index);
std::u16string GetAnalogInputNameOfFunction(AnalogConfig inputConfig, int code);
std::u16string GetAnalogInputConfigId(int code, AnalogConfig inputConfig);
std::u16string GetAnalogInputImage(int code, AnalogConfig inputConfig);
std::u16string GetDigitalIoName(int index, DigitalConfig dioDirections);
std::u16string GetDigitalIoNameOfFunction(int code, DigitalConfig dioFunctions, DigitalConfig dioDirections);
std::u16string GetDigitalInOutLabel(CControllerMonitorView& view, int code, DigitalConfig dioFunctions);
std::u16string GetDigitalEdgeImage(CControllerMonitorView& view, int code, DigitalConfig dioFunctions);

// Document and window edits over a group's members (members without a window are skipped).
Node* FindLayoutProperty(const Members& members, std::string_view widget, std::string_view property);
Node* FindActionProperty(const Members& members, std::string_view widget, std::string_view property, bool create);
void ShowMembers(const Members& members, int command);
void DisableMembers(const Members& members);
bool SetLayoutText(const Members& members, std::string_view widget, const std::u16string& text);
bool SetLayoutIcon(const Members& members, std::string_view widget, const std::u16string& image);
bool SetActionLink(const Members& members, std::string_view widget, const std::u16string& link);
bool SelectAnalogInputValue(AnalogConfig inputConfig, const Members& members, std::string_view widget, int code);
bool HasAnalogInputLabel(CControllerMonitorView& view, std::u16string_view group, std::string_view widget,
                         const std::u16string& id);
// The members of the groups on the view's current page, joined in order.
Members GroupMembers(CControllerMonitorView& view, const std::vector<std::u16string_view>& groups);
void HideGroups(CControllerMonitorView& view, const std::vector<std::u16string_view>& groups);
Node* ClearGroupLabelList(CControllerMonitorView& view, std::u16string_view group, Members& membersOut);
Node* ClearValueList(const Members& members);
bool SetStatusEnabled(Node* statusList, std::u16string_view id);
bool SetStatusDisabled(Node* statusList, std::u16string_view id);
bool SetArrowDirection(Node* element, bool right);

// Which controller object a value widget displays.
bool ActivateBoundObjectBySubIndex(Node* property, int subIndex);
bool ActivateBoundObject(CControllerMonitorView& view, int index, Node* property, int subIndex);
bool ActivateBoundObjectByAddress(Node* property, int index, int subIndex);
bool DisableBoundObject(int index, Node* property, int subIndex);
bool DisableBoundObjectByAddress(Node* property, int index, int subIndex);
bool IsWriteSourceActive(Node* property);
bool SwitchValueSource(Node* property, bool toWrite);

// One analog-input-driven function of a page: true when an input carries it (the input's name, picture and
// value object shown, the function's value widget displaying the read object); otherwise the value widget
// displays the write object. `changedOut` is set when a value widget switched its source, `propertyOut`
// receives the value widget's value list.
bool ShowAnalogInputFunction(CControllerMonitorView& view, int code, AnalogConfig inputConfig,
                             const std::vector<std::u16string_view>& groups, Members* members,
                             std::string_view valueWidget, std::string_view selectWidget, std::string_view textWidget,
                             std::string_view iconWidget, bool& changedOut, Node** propertyOut);

}  // namespace korvel::monitor
