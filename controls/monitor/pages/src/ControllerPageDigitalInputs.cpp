// The Controller page's digital inputs: which function each of the four digital in/out channels carries,
// shown by the enable, direction and stop widgets and, for the channels feeding the analog blocks, by the
// blocks' in/out widgets and bound objects.
#include "common/StdString.h"
#include "controls/monitor/MonitorResources.h"
#include "controls/monitor/pages/ControllerPageLogic.h"
#include "controls/monitor/pages/WidgetBinding.h"
#include "controls/schema/SchemaResources.h"
#include "platform/resources/resources.h"

namespace korvel::monitor {

namespace {

// These codes are compared with the four-bit field of each channel in the configuration word, so a
// word of 0x0041 reads as enable on the first channel and direction on the second.
enum DigitalFunction {
  kEnable = 1,
  kEnableCw = 2,
  kEnableCcw = 3,
  kDirection = 4,
  kStop = 5,
  kFeedsSetValue = 6,
  kPwmInput = 7,
  kFeedsCurrentLimit = 8,
  kRcServoInput = 9,
};

// A group with the widgets that receive a channel's label, edge picture and name.
struct WidgetSet {
  std::u16string_view group;
  std::string_view label;
  std::string_view picture;
  std::string_view name;
};
// The five sets fix which position a function occupies. The plain enable and the clockwise enable
// use the first position and the direction uses the second, while the counterclockwise enable
// picks one of the two at run time.
constexpr WidgetSet kFirstEnable{u"DigitalInput_Enable_DI1", "label_10", "pushButton_10", "label_21"};
constexpr WidgetSet kSecondEnable{u"DigitalInput_Enable_DI2", "label_11", "pushButton_11", "label_22"};
constexpr WidgetSet kStopSet{u"DigitalInput_Stop", "label_15", "pushButton_5", "label_5"};
constexpr WidgetSet kSetValueIo{u"AnalogInput_SetValue_IO", "label_16", "pushButton_4", "label_4"};
constexpr WidgetSet kCurrentLimitIo{u"Current_Limit_IO", "label_27", "pushButton_15", "label_26"};

std::string Utf8(const std::u16string& text) { return WideToUtf8(CStdStr<WCHAR>(text)); }

std::string ResourceUtf8(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  return Utf8(text);
}

// rapidxml keeps the name pointer without copying the characters, so the name must outlive the
// document; the callers pass string literals. An empty text leaves the element without content but
// still adds it, which is how blank list entries are made.
Node* AppendElement(Node* parent, const char* name, std::string_view text) {
  auto* document = parent->document();
  Node* element = document->allocate_node(rapidxml::node_element, name);
  parent->append_node(element);
  if (!text.empty()) SetElementText(element, text);
  return element;
}

// Made for a single update. It keeps references to the view and the configuration, so both must
// outlive it, and it gathers in one flag whether a block's value source was switched.
class DigitalInputs {
 public:
  DigitalInputs(CControllerMonitorView& view, const MonitorConfiguration& c)
      : view_(view),
        c_(c),
        // The low word of an unset item (-1) has the nibble 0xF on every channel, which no function code
        // matches: no channel counts as assigned.
        functions_(static_cast<std::uint16_t>(c.digitalItemC.GetTag() & 0xFFFF)),
        directions_(static_cast<std::uint16_t>(c.digitalPolarity.GetTag() & 0xFFFF)) {}

  // Hides the enable groups first and then shows those whose function a channel carries, so a
  // function that lost its channel disappears without a branch of its own.
  bool Run() {
    HideGroups(view_, {kFirstEnable.group, kSecondEnable.group, u"DigitalInput_Stop_IO"});
    Members members;
    // The member list starts empty and is handed on to the next call, so the caption list has to
    // be cleared before the value list.
    Node* captions = ClearGroupLabelList(view_, u"EnableDirection", members);
    Node* values = ClearValueList(members);

    if (Assigned(kEnable)) {
      Fill(kFirstEnable, kEnable);
      AddCaption(captions, ResourceUtf8(IDS_MONITOR_ENABLE));
      AddValue(captions, values, u"SDigitalInputsFunctionalities_Enable");
      ShowMembers(Of(kFirstEnable.group), SW_SHOW);
    }
    if (Assigned(kDirection)) {
      Fill(kSecondEnable, kDirection);
      // Direction belongs in the second position. If no enable caption was added, a blank one
      // takes the first place: with direction alone the list becomes blank, direction, and with
      // enable present it becomes enable, direction. The value list gets the same treatment below.
      if (captions != nullptr && captions->first_node("label") == nullptr) AddCaption(captions, {});
      AddCaption(captions, ResourceUtf8(IDS_MONITOR_DIRECTION));
      if (values != nullptr && values->first_node("value") == nullptr) AddBlankValue(captions, values);
      AddValue(captions, values, u"SDigitalInputsFunctionalities_Direction");
      ShowMembers(Of(kSecondEnable.group), SW_SHOW);
    }
    if (Assigned(kEnableCw)) {
      Fill(kFirstEnable, kEnableCw);
      AddCaption(captions, ResourceUtf8(IDS_MONITOR_ENABLE_CW));
      AddValue(captions, values, u"SDigitalInputsFunctionalities_EnableCW");
      ShowMembers(Of(kFirstEnable.group), SW_SHOW);
    }
    if (Assigned(kEnableCcw)) {
      // The second position is used when the clockwise enable already holds the first; on its own,
      // the counterclockwise enable moves up to the first.
      const WidgetSet& position = Assigned(kEnableCw) ? kSecondEnable : kFirstEnable;
      Fill(position, kEnableCcw);
      AddCaption(captions, ResourceUtf8(IDS_MONITOR_ENABLE_CCW));
      if (values != nullptr && values->first_node("value") == nullptr) AddBlankValue(captions, values);
      AddValue(captions, values, u"SDigitalInputsFunctionalities_EnableCCW");
      ShowMembers(Of(position.group), SW_SHOW);
    }
    if (Assigned(kStop)) {
      Fill(kStopSet, kStop);
      Members stop;
      Node* stopCaptions = ClearGroupLabelList(view_, kStopSet.group, stop);
      Node* stopValues = ClearValueList(stop);
      if (stopCaptions != nullptr && stopCaptions->document() != nullptr) {
        AddCaption(stopCaptions, {});
        AddCaption(stopCaptions, ResourceUtf8(IDS_SCHEMA_STOP));
        AddValue(stopCaptions, stopValues, u"SDigitalInputsFunctionalities_Stop");
      }
      ShowMembers(Of(kStopSet.group), SW_SHOW);
    }
    if (Assigned(kFeedsSetValue))
      FeedAnalogBlock(kSetValueIo, kFeedsSetValue, u"AnalogInput_SetValue", "frame_6", 0x3021);
    // An unset tag has 0xF in its fields, so the analog functions are read from the word only
    // after this check. The two inputs have fields of their own: bits 8 to 11 for PWM and bits 28
    // to 31 for RC servo.
    const bool labels = c_.analogInputs.GetTag() != CMonitorTextTable::kUnset;
    const auto config = static_cast<std::uint32_t>(c_.analogInputs.GetTag());
    if (Assigned(kPwmInput) && labels) BorneInput(kPwmInput, (config >> 8) & 0xF, 0x3004);
    if (Assigned(kRcServoInput) && labels) BorneInput(kRcServoInput, (config >> 28) & 0xF, 0x3014);
    if (Assigned(kFeedsCurrentLimit)) {
      FeedAnalogBlock(kCurrentLimitIo, kFeedsCurrentLimit, u"Current_Limit", "frame_9", 0x3020);
    }
    return changed_;
  }

 private:
  bool Assigned(int code) const { return IsDigitalFunctionAssigned(code, functions_); }
  Members Of(std::u16string_view group) const { return GroupMembers(view_, {group}); }

  // Writes the same three facts for whichever function it is given: the channel's label, the
  // picture of its edge and its name. The group is looked up by the set, so a function can be
  // drawn in either enable position.
  void Fill(const WidgetSet& set, int code) {
    const Members members = Of(set.group);
    SetLayoutText(members, set.label, GetDigitalInOutLabel(view_, code, functions_));
    SetLayoutIcon(members, set.picture, GetDigitalEdgeImage(view_, code, functions_));
    SetLayoutText(members, set.name, GetDigitalIoNameOfFunction(code, functions_, directions_));
  }

  static void AddCaption(Node* captions, std::string_view text) {
    if (captions != nullptr && captions->document() != nullptr) AppendElement(captions, "label", text);
  }
  static void AddBlankValue(Node* captions, Node* values) {
    if (captions == nullptr || captions->document() == nullptr || values == nullptr) return;
    AppendElement(AppendElement(values, "value", {}), "default", {});
  }
  // The value element is appended even when the table is unset or has no such label; its text is
  // then empty. Leaving it out would shift later values against their captions. Without a usable
  // caption list nothing is added, which keeps the two lists in step.
  void AddValue(Node* captions, Node* values, const std::u16string& id) {
    if (captions == nullptr || captions->document() == nullptr || values == nullptr) return;
    std::u16string label;
    if (c_.digitalTableA.IsSet()) FindLabel(c_.digitalTableA.GetLabels(), id, label);
    AppendElement(AppendElement(values, "value", {}), "default", Utf8(label));
  }

  // A channel feeding the set value or the current limit: the in/out widget shows the channel instead of an
  // analog input, and the block displays the controller's read object.
  void FeedAnalogBlock(const WidgetSet& io, int code, std::u16string_view blockGroup, std::string_view block,
                       int readIndex) {
    const Members members = Of(io.group);
    if (Node* p = FindActionProperty(members, io.label, "valueList", true)) {
      // The in/out widget may still be bound to an analog input, sub-indices 1 to 6, or to the PWM
      // or RC servo object. These are switched off before the widget is filled with the digital
      // channel.
      for (int sub = 1; sub <= 6; ++sub) DisableBoundObject(0x3010, p, sub);
      DisableBoundObject(0x3004, p, 0);
      DisableBoundObject(0x3014, p, 0);
    }
    Fill(io, code);
    if (Node* p = FindActionProperty(Of(blockGroup), block, "valueList", false)) {
      SwitchValueSource(p, false);
      // In mode 1 the value source is still switched and reported as changed, but the read object
      // is not activated.
      if (c_.mode != 1) ActivateBoundObject(view_, readIndex, p, 2);
      changed_ = true;
    }
    ShowMembers(members, SW_SHOW);
  }

  // The PWM or RC servo input on a digital input, by the analog function its nibble gives it.
  void BorneInput(int code, std::uint32_t nibble, int inputObject) {
    struct Row {
      std::uint32_t nibble;
      bool notInMode1;
      std::u16string_view blockGroup;
      std::string_view block;
      bool activateSetValue;
      std::u16string_view ioGroup;
      std::string_view nameWidget;
      std::string_view inputWidget;
    };
    // The row codes 1, 2 and 4 are distinct, so a nibble selects at most one row and other values
    // do nothing. For example, a configuration word of 0x00000200 gives the PWM input nibble 2,
    // the current limit row, which is skipped in mode 1.
    static constexpr Row kRows[] = {
        {1, false, u"AnalogInput_SetValue", "frame_6", true, u"AnalogInput_SetValue_IO", "label_4", "label_16"},
        {2, true, u"Current_Limit", "frame_9", false, u"Current_Limit_IO", "label_26", "label_27"},
        {4, false, u"AnalogInput_Offset", "frame_5", false, u"AnalogInput_Offset_IO", "label_17", "label_6"},
    };
    for (const Row& row : kRows) {
      if (row.nibble != nibble || (row.notInMode1 && c_.mode == 1)) continue;
      if (Node* p = FindActionProperty(Of(row.blockGroup), row.block, "valueList", false)) {
        SwitchValueSource(p, false);
        if (row.activateSetValue && c_.mode != 1) ActivateBoundObject(view_, 0x3021, p, 2);
        changed_ = true;
      }
      // The name and the input object are set even if the block's value list was not found,
      // because they belong to a different group.
      const Members io = Of(row.ioGroup);
      SetLayoutText(io, row.nameWidget, GetDigitalIoNameOfFunction(code, functions_, directions_));
      if (Node* p = FindActionProperty(io, row.inputWidget, "valueList", false)) {
        ActivateBoundObject(view_, inputObject, p, 0);
      }
    }
  }

  CControllerMonitorView& view_;
  // Refers to the caller's copy, so one run sees the same configuration from start to end.
  const MonitorConfiguration& c_;
  DigitalConfig functions_;
  DigitalConfig directions_;
  // Becomes true once a block's value list has been found and switched, and is the result of the
  // run.
  bool changed_ = false;
};

}  // namespace

bool CControllerPageLogic::UpdateDigitalInputs(CControllerMonitorView& view) {
  // The local copy lives until the return statement is finished, which covers the references held
  // by the temporary object.
  const MonitorConfiguration c = view.GetConfiguration();
  return DigitalInputs(view, c).Run();
}

}  // namespace korvel::monitor
