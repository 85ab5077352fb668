/*
 * Turns the monitor configuration into the state of the Controller page's function blocks: which
 * groups are visible, which value objects their widgets are bound to and which status lines are
 * active. Most updates work on a copy of the configuration taken at their start, edit widget
 * properties through the binding helpers and finish by showing or hiding member lists. The analog
 * input update hides the in/out groups first, collects what its functions need and shows that at
 * the end; it alone can report a change, while the other updates return false. The operation mode
 * decides in several updates between a pair of objects, and the one not wanted is usually disabled
 * before the other is activated.
 */
#include "controls/monitor/pages/ControllerPageLogic.h"

#include <array>

#include "controls/monitor/pages/WidgetBinding.h"
#include "controls/schema/SchemaDocuments.h"

namespace korvel::monitor {

namespace {

// The analog function codes of the Controller page.
enum AnalogFunction {
  // Code 3 is left out because no block here belongs to it. The P gain has two codes, and the
  // operation mode decides which one is looked up.
  kSetValue = 1,
  kCurrentLimit = 2,
  kOffset = 4,
  kSpeedRamp = 5,
  kPGainMode1 = 6,
  kPGainMode2 = 7,
  kIxRGain = 8
};

// An analog-input-driven function block: its block group, its in/out group and its four widgets.
struct FunctionBlock {
  std::u16string_view group;
  std::u16string_view ioGroup;
  std::string_view valueWidget;
  std::string_view selectWidget;
  std::string_view textWidget;
  std::string_view iconWidget;
};
// The four widget names follow the field order value, select, text, icon. They share one type, so
// swapped names would compile and put texts into the wrong widget.
constexpr FunctionBlock kSetValueBlock{
    u"AnalogInput_SetValue", u"AnalogInput_SetValue_IO", "frame_6", "label_16", "label_4", "pushButton_4"};
constexpr FunctionBlock kOffsetBlock{u"AnalogInput_Offset", u"AnalogInput_Offset_IO", "frame_5", "label_6", "label_17",
                                     "pushButton_6"};
constexpr FunctionBlock kSpeedRampBlock{
    u"AnalogInput_SpeedRamp", u"AnalogInput_SpeedRamp_IO", "frame_8", "label_7", "label_18", "pushButton_7"};
constexpr FunctionBlock kPGainBlock{u"AnalogInput_PGain", u"AnalogInput_PGain_IO", "frame_13", "label_8",
                                    "label_19",           "pushButton_8"};
constexpr FunctionBlock kIxRGainBlock{
    u"AnalogInput_IxRGain", u"AnalogInput_IxRGain_IO", "frame_14", "label_9", "label_20", "pushButton_9"};
constexpr FunctionBlock kCurrentLimitBlock{u"Current_Limit", u"Current_Limit_IO", "frame_9",
                                           "label_27",       "label_26",          "pushButton_15"};

constexpr std::u16string_view kPwmLimitation = u"SInfoRegister_PWMSetValueInputLimitationActive";
constexpr int kPwmInput = 0x3004;
constexpr int kRcServoInput = 0x3014;
constexpr int kAnalogInputValues = 0x3010;

// Both 0 and 0xFF count as no IxR gain; a value such as 1 makes the block visible.
bool IxRSet(std::uint8_t ixr) { return ixr != 0 && ixr != 0xFF; }

Members Of(CControllerMonitorView& view, std::u16string_view group) { return GroupMembers(view, {group}); }

void Append(Members& list, const Members& more) { list.insert(list.end(), more.begin(), more.end()); }

// Unpacks a block description into the long argument list. Callers take true to mean that an input
// carries the function. The property pointer is optional and may still be null afterwards, so they
// test it before binding anything.
bool Show(CControllerMonitorView& view, int code, AnalogConfig config, const FunctionBlock& block, Members& show,
          bool& changed, Node** property) {
  return ShowAnalogInputFunction(view, code, config, {block.group, block.ioGroup}, &show, block.valueWidget,
                                 block.selectWidget, block.textWidget, block.iconWidget, changed, property);
}

// The value objects of the analog inputs and of both digital-input-borne inputs switched off, in the order
// whose re-enabling leaves only the last one disabled.
void DisableInputObjects(Node* property, const std::vector<int>& lastOnes) {
  for (int sub = 1; sub <= 6; ++sub) DisableBoundObject(kAnalogInputValues, property, sub);
  for (int index : lastOnes) DisableBoundObject(index, property, 0);
}

// The PWM and RC servo status lines of one nibble (the input object X on the in/out widget's list).
void PwmStatusLines(const Members& infoRegister, int nibble, int inputObject, std::uint8_t mode) {
  struct Row {
    int nibble;
    bool notInMode1;
    std::string_view enabled;
    std::string_view inputWidget;
    std::string_view disabled[2];
  };
  // Each row enables the limitation line on the block the input feeds and disables it on the other
  // two. Nibble 4, for instance, enables frame_5 and disables frame_6 and frame_9. A nibble of 2
  // in mode 1 matches no usable row and leaves the lines as the caller set them.
  static constexpr Row kRows[] = {
      {kSetValue, false, "frame_6", "label_16", {"frame_9", "frame_5"}},
      {kCurrentLimit, true, "frame_9", "label_27", {"frame_6", "frame_5"}},
      {kOffset, false, "frame_5", "label_6", {"frame_6", "frame_9"}},
  };
  for (const Row& row : kRows) {
    if (row.nibble != nibble || (row.notInMode1 && mode == 1)) continue;
    SetStatusEnabled(FindActionProperty(infoRegister, row.enabled, "statusList", false), kPwmLimitation);
    if (Node* p = FindActionProperty(infoRegister, row.inputWidget, "valueList", true)) {
      DisableInputObjects(p, {inputObject});
    }
    for (std::string_view widget : row.disabled) {
      SetStatusDisabled(FindActionProperty(infoRegister, widget, "statusList", false), kPwmLimitation);
    }
  }
}

// Reads one four-bit field, counted from the low end: field 2 of 0x00000200 is 2. The shift works
// on an unsigned value, so field 7 comes out without sign bits.
int NibbleOf(std::uint32_t config, int nibble) { return static_cast<int>((config >> (4 * nibble)) & 0xF); }

}  // namespace

bool CControllerPageLogic::UpdateIxRGain(CControllerMonitorView& view) {
  const std::uint8_t ixr = view.WithConfiguration([](MonitorConfiguration& c) { return c.ixr; });
  const Members members = Of(view, kIxRGainBlock.group);
  // One of the two calls receives the block's members and the other an empty list, so the block is
  // either hidden or shown.
  ShowMembers(IxRSet(ixr) ? Members{} : members, SW_HIDE);
  ShowMembers(IxRSet(ixr) ? members : Members{}, SW_SHOW);
  return false;
}

bool CControllerPageLogic::UpdateAnalogInputs(CControllerMonitorView& view) {
  const MonitorConfiguration c = view.GetConfiguration();
  bool changed = false;
  // Leaving before the groups are hidden keeps the page as it is while no analog configuration has
  // been read.
  if (c.analogInputs.GetTag() == CMonitorTextTable::kUnset) return false;
  const AnalogConfig config = static_cast<std::uint32_t>(c.analogInputs.GetTag());
  HideGroups(view, {kIxRGainBlock.ioGroup, kPGainBlock.ioGroup, kSpeedRampBlock.ioGroup, kOffsetBlock.ioGroup,
                    kSetValueBlock.ioGroup, kCurrentLimitBlock.ioGroup});
  // Collected by the calls below and shown in one step at the end, after the in/out groups have
  // been hidden.
  Members show;

  // The set value: without an input the controller's fixed set value of the mode is displayed.
  Node* p = nullptr;
  if (!Show(view, kSetValue, config, kSetValueBlock, show, changed, &p) && p != nullptr) {
    // Mode 1 uses the fixed object 0x4140 and the other modes use 0x4141, both with sub-index 3.
    // In mode 2, therefore, 0x4140 is disabled and 0x4141 activated. The counterpart goes first so
    // that a mode change does not leave both bound.
    const bool speedMode = c.mode == 1;
    DisableBoundObject(speedMode ? 0x4141 : 0x4140, p, 3);
    ActivateBoundObject(view, speedMode ? 0x4140 : 0x4141, p, 3);
  }

  // The offset only applies to a set value that an input carries.
  if (IsAnalogFunctionAssigned(kSetValue, config)) {
    // When the set value comes from an input but the offset does not, the offset block is still
    // shown. Its in/out group was hidden above.
    if (!Show(view, kOffset, config, kOffsetBlock, show, changed, nullptr)) {
      ShowMembers(Of(view, kOffsetBlock.group), SW_SHOW);
    }
  } else {
    ShowMembers(GroupMembers(view, {kOffsetBlock.group, kOffsetBlock.ioGroup}), SW_HIDE);
  }

  Show(view, kSpeedRamp, config, kSpeedRampBlock, show, changed, nullptr);

  // The P gain: read from the controller when an input carries it, else the fixed gain of the mode.
  if (c.mode == 1 || c.mode == 2) {
    const int read = c.mode == 1 ? 0x3029 : 0x3030;
    const int other = c.mode == 1 ? 0x3030 : 0x3029;
    const int fixed = c.mode == 1 ? 0x4200 : (c.analogFunction == 2 ? 0x4202 : 0x4201);
    p = nullptr;
    const bool assigned = Show(view, c.mode == 1 ? kPGainMode1 : kPGainMode2, config, kPGainBlock, show, changed, &p);
    if (p != nullptr) {
      DisableBoundObject(other, p, 1);
      if (assigned) {
        ActivateBoundObject(view, read, p, 1);
      } else {
        DisableBoundObject(read, p, 1);
        ActivateBoundObject(view, fixed, p, 1);
      }
    }
  }

  // Without an IxR gain the function is not evaluated, and its in/out group stays hidden from the
  // start of the update.
  if (IxRSet(c.ixr)) Show(view, kIxRGain, config, kIxRGainBlock, show, changed, nullptr);

  // The limit's value widget switches between the fixed object 0x4140 and the read object 0x3020,
  // which use different sub-indices, 3 and 2. Disabling one with the sub-index of the other would
  // address another binding. Mode 1 skips this step, so the in/out group remains hidden there.
  if (c.mode != 1) {
    p = nullptr;
    if (Show(view, kCurrentLimit, config, kCurrentLimitBlock, show, changed, &p)) {
      if (p != nullptr) {
        DisableBoundObject(0x4140, p, 3);
        ActivateBoundObject(view, 0x3020, p, 2);
      }
    } else {
      if (p != nullptr) {
        DisableBoundObject(0x3020, p, 2);
        ActivateBoundObject(view, 0x4140, p, 3);
      }
      ShowMembers(Of(view, kCurrentLimitBlock.ioGroup), SW_HIDE);
    }
  }

  // The PWM and RC servo inputs on digital input 1 mark the block they feed.
  const Members infoRegister = Of(view, u"InfoRegister");
  // All three lines are cleared before the two inputs are evaluated. Done afterwards, this loop
  // would wipe the lines they had just enabled.
  for (std::string_view widget : {"frame_5", "frame_6", "frame_9"}) {
    SetStatusDisabled(FindActionProperty(infoRegister, widget, "statusList", false), kPwmLimitation);
  }
  // Field 2 holds the analog function of the PWM input and field 7 that of the RC servo input. The
  // configuration was assigned above, so dereferencing it is valid.
  PwmStatusLines(infoRegister, NibbleOf(*config, 2), kPwmInput, c.mode);
  PwmStatusLines(infoRegister, NibbleOf(*config, 7), kRcServoInput, c.mode);

  ShowMembers(show, SW_SHOW);
  return changed;
}

// Builds one list to show and one to hide for the mode and applies them at the end. The value
// objects are rebound while the lists are being built. A mode other than 1, 2 or 3 leaves both
// lists empty, and nothing changes.
bool CControllerPageLogic::UpdateOperationMode(CControllerMonitorView& view) {
  const MonitorConfiguration c = view.GetConfiguration();
  Members show;
  Members hide;
  // Searches the show list for frame_11, so the group that contains the widget must be appended
  // before this is called. The arguments are the line to disable and then the line to enable.
  const auto statusOfController = [&](std::u16string_view off, std::u16string_view on) {
    Node* list = FindActionProperty(show, "frame_11", "statusList", false);
    SetStatusDisabled(list, off);
    SetStatusEnabled(list, on);
  };
  const auto ixrBlock = [&] { Append(IxRSet(c.ixr) ? show : hide, Of(view, kIxRGainBlock.group)); };
  // Mode 3 drops the P gain block and then also runs through the branch it shares with mode 2.
  if (c.mode == 3) {
    Append(hide, Of(view, kPGainBlock.group));
    Append(hide, Of(view, kPGainBlock.ioGroup));
  }
  if (c.mode == 2 || c.mode == 3) {
    // In modes 2 and 3 the set value is bound to 0x3021 and the current limitation line is the
    // active one. Mode 1 mirrors this with 0x3020 and the speed limitation line, and swaps the
    // visibility of the speed ramp and current limit blocks.
    Append(show, Of(view, kSpeedRampBlock.group));
    Append(hide, Of(view, u"OperationMode_Current"));
    ActivateBoundObject(view, 0x3021, FindActionProperty(Of(view, kSetValueBlock.group), "frame_6", "valueList", true),
                        2);
    Append(show, Of(view, u"Controller"));
    ActivateBoundObject(view, 0x3021, FindActionProperty(Of(view, u"Controller"), "frame_11", "valueList", true), 3);
    statusOfController(u"SInfoRegister_SpeedLimitationActive", u"SInfoRegister_CurrentLimitationActive");
    ixrBlock();
    Append(hide, Of(view, kIxRGainBlock.ioGroup));
    Append(show, Of(view, kCurrentLimitBlock.group));
  } else if (c.mode == 1) {
    Append(hide, Of(view, kSpeedRampBlock.group));
    Append(show, Of(view, u"OperationMode_Current"));
    statusOfController(u"SInfoRegister_CurrentLimitationActive", u"SInfoRegister_SpeedLimitationActive");
    ActivateBoundObject(view, 0x3020, FindActionProperty(Of(view, kSetValueBlock.group), "frame_6", "valueList", true),
                        2);
    // The lookup goes through the show list, which by now holds the group appended at the start of
    // this branch.
    ActivateBoundObject(view, 0x3020, FindActionProperty(show, "frame_11", "valueList", true), 3);
    ixrBlock();
    Append(hide, Of(view, kCurrentLimitBlock.group));
    Append(hide, Of(view, kIxRGainBlock.ioGroup));
  }
  // Showing comes before hiding, so a widget that ended up in both lists is hidden.
  ShowMembers(show, SW_SHOW);
  ShowMembers(hide, SW_HIDE);
  return false;
}

bool CControllerPageLogic::UpdateRotorAngleFeedback(CControllerMonitorView& view) {
  const MonitorConfiguration c = view.GetConfiguration();
  // Other rotor feedback values leave the group's visibility untouched instead of hiding it.
  if (c.rotorFeedback == 0 || c.rotorFeedback == 1) {
    ShowMembers(Of(view, u"RotorAngleFeedbackSource"), c.feedback == 1 ? SW_HIDE : SW_SHOW);
  }
  return false;
}

bool CControllerPageLogic::UpdateSpeedFeedback(CControllerMonitorView& view) {
  const MonitorConfiguration c = view.GetConfiguration();
  const Members source = Of(view, u"SpeedFeedbackSource");
  const Members hall = Of(view, u"HallSpeedFeedbackSource");
  enum class Steps { kHideBoth, kSourceOnly, kHallSource };
  Steps steps = Steps::kHideBoth;
  // The speed feedback code is weighed against the motor and rotor feedback, and a combination
  // that does not fit hides both groups. Code 4 with feedback 0 and rotorFeedback 1 shows the Hall
  // source, whereas code 4 with feedback 1 stays at the default.
  switch (c.speedFeedback) {
    case 0:
      if (c.feedback == 0 && c.rotorFeedback == 0) steps = Steps::kHallSource;
      break;
    case 1:
      if (c.rotorFeedback != 1) steps = Steps::kSourceOnly;
      break;
    case 2:
      if (c.feedback == 1) steps = Steps::kSourceOnly;
      break;
    case 4:
      if (c.feedback == 0 && c.rotorFeedback == 1) steps = Steps::kHallSource;
      break;
    default: break;
  }
  switch (steps) {
    case Steps::kHideBoth:
      ShowMembers(source, SW_HIDE);
      ShowMembers(hall, SW_HIDE);
      break;
    case Steps::kSourceOnly:
      ShowMembers(source, SW_SHOW);
      ShowMembers(hall, SW_HIDE);
      break;
    case Steps::kHallSource:
      // The sensors belong to the source too: hidden after it is shown.
      ShowMembers(source, SW_SHOW);
      // The sensors are looked up as a group of their own so that they can be taken away while the
      // rest of the source stays visible.
      ShowMembers(Of(view, u"SpeedFeedbackSensors"), SW_HIDE);
      ShowMembers(hall, SW_SHOW);
      break;
  }
  return false;
}

bool CControllerPageLogic::UpdateInfoRegister(CControllerMonitorView& view) {
  // The bit is the mask for the key, 1 shifted left by it: key 5 goes with 0x20 and key 8 with
  // 0x100. A new row has to keep the two in agreement.
  struct Status {
    std::string_view id;
    int key;
    std::uint32_t bit;
  };
  static constexpr Status kStatuses[] = {
      {"SInfoRegister_PWMSetValueInputLimitationActive", 7, 0x80},
      {"SInfoRegister_CurrentLimitationActive", 5, 0x20},
      {"SInfoRegister_SpeedLimitationActive", 6, 0x40},
      {"SInfoRegister_OutputVoltageSaturated", 8, 0x100},
      {"SInfoRegister_AplifierLimitationActive", 2, 0x04},
      {"SInfoRegister_MotorLimitationActive", 1, 0x02},
  };
  const Members members = Of(view, u"InfoRegister");
  for (const auto& member : members) {
    if (member.actionWidget == nullptr) continue;
    for (Node* property = member.actionWidget->first_node("property"); property != nullptr;
         property = property->next_sibling("property")) {
      auto* name = property->first_attribute("name");
      // rapidxml does not guarantee zero-terminated values, so the text is compared by its stored
      // size.
      if (name == nullptr || std::string_view(name->value(), name->value_size()) != "statusList") continue;
      for (Node* status = property->first_node("status"); status != nullptr; status = status->next_sibling("status")) {
        auto* id = status->first_attribute("id");
        // A status without an id cannot be matched, and one without a picture has nothing to
        // switch, so both are skipped.
        if (id == nullptr || status->first_attribute("img") == nullptr) continue;
        const std::string_view idText(id->value(), id->value_size());
        for (const Status& s : kStatuses) {
          if (s.id != idText) continue;
          // A key without text gets an empty one, which the list keeps from now on.
          const auto [text, value] = view.WithConfiguration(
              [&](MonitorConfiguration& c) { return std::make_pair(c.infoRegisterLabels[s.key], c.infoRegister); });
          // Text and register value come from one access to the configuration and therefore belong
          // together. The text is written whether or not the bit is set; the picture alone tells
          // the state, so a value of 0x20 marks the current limitation as a warning.
          SetElementText(status, text);
          SetAttributeText(
              status, "img",
              (static_cast<std::uint32_t>(value) & s.bit) ? "EDiagramStatus_Warning" : "EDiagramStatus_Disabled");
        }
      }
    }
  }
  return false;
}

}  // namespace korvel::monitor
