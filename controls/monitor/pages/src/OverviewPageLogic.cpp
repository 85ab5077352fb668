/*
 * Fills the Overview page from the monitor configuration and the parameter dictionary: analog
 * inputs and outputs, digital lines, info register, feedback sources and minimal speed. The slot
 * and line operations hide their panels, let a helper per slot or line edit its widgets and return
 * the members worth showing, and then show the collected list. An empty list therefore means that
 * the panel stays hidden, and a widget taken out of a list stays hidden as well. Configuration
 * words are read as four-bit fields, one for each input, output or line. The page operations run
 * inside a guard and return false, and applying the operation mode ends with the minimal speed
 * update, which may read from the device.
 */
#include "controls/monitor/pages/OverviewPageLogic.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "controls/framework/FrameworkResources.h"
#include "controls/monitor/control/ControllerMonitorControlImpl.h"
#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaResources.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"

namespace korvel::monitor {

namespace {

// The layout widget takes precedence over the action widget. A member with neither yields an empty
// name.
std::u16string NameOf(const CQTSchemaBody::GroupMember& member) {
  Node* node = member.layoutWidget != nullptr ? member.layoutWidget : member.actionWidget;
  return node != nullptr ? korvel::schema::Attribute(node, "name") : std::u16string();
}

bool Named(const CQTSchemaBody::GroupMember& member, std::string_view name) {
  return NameOf(member) == korvel::text::Utf8ToUtf16(std::string(name));
}

Members Of(CControllerMonitorView& view, std::u16string_view group) { return GroupMembers(view, {group}); }
void Append(Members& list, const Members& more) { list.insert(list.end(), more.begin(), more.end()); }

// The buffer holds 64 characters including the terminator, and snprintf cuts longer results. The
// formats passed in are short literals that take one integer.
std::u16string Format(const char* format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return korvel::text::Utf8ToUtf16(buffer);
}

// Field 0 is the lowest: field 1 of 0x00000040 is 4. The shift is done on an unsigned value, so
// field 7 needs no special care.
int Field(std::uint32_t config, int field) { return static_cast<int>((config >> (4 * field)) & 0xF); }

bool HeldBy(std::uint32_t config, int code, std::initializer_list<int> fields) {
  for (int field : fields) {
    if (Field(config, field) == code) return true;
  }
  return false;
}
bool HeldAnywhere(std::uint32_t config, int code) { return HeldBy(config, code, {0, 1, 2, 3, 4, 5, 6, 7}); }

std::u16string ResourceText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  return text;
}
std::u16string NotUsed() { return ResourceText(IDS_SCHEMA_NOT_USED); }

// Gives null both when the view has no dictionary and when the dictionary lacks the entry. Callers
// treat the two alike, as an object that the device does not offer.
CParameterEntry* FindEntry(CControllerMonitorView& view, int index, int subIndex) {
  CParameterDictionary* dictionary = view.GetParameterDictionary();
  return dictionary != nullptr
             ? dictionary->FindEntry(static_cast<std::uint16_t>(index), static_cast<std::uint16_t>(subIndex))
             : nullptr;
}

// The name of the entry's sub-entry at `position`; empty when it has none.
std::u16string SubEntryName(CParameterEntry* entry, int position) {
  // Positions count from 0, and the bounds are checked here so that callers can pass a field
  // number directly. An empty name makes them stop before looking up a text.
  if (entry == nullptr || position < 0 || position >= entry->GetStructMemberCount()) return {};
  return entry->GetStructMemberName(position);
}

std::u16string TableText(const CMonitorTextTable& table, const std::u16string& key) {
  // Looks the key up without inserting it; a missing key gives an empty text.
  auto found = table.GetFirst().find(key);
  return found != table.GetFirst().end() ? found->second : std::u16string();
}

Node* FrameValues(CControllerMonitorView& view) {
  return FindActionProperty(Of(view, u"OV_InfoRegister"), "frame_11", "valueList", true);
}
Node* FrameStatuses(CControllerMonitorView& view) {
  return FindActionProperty(Of(view, u"OV_InfoRegister"), "frame_11", "statusList", false);
}

// The picture of an analog code: the later rule of potentiometer, analog and PWM input wins.
std::u16string AnalogPicture(int code, std::uint32_t config) {
  std::u16string picture;
  // A code can sit in several fields. With 0x00000101, code 1 is in fields 0 and 2, so the analog
  // picture is set first and then replaced by the PWM one. A code found nowhere gives an empty
  // name.
  if (HeldBy(config, code, {3, 4, 5, 6})) picture = u"ico/inout_potentiometer.jpg";
  if (HeldBy(config, code, {0, 1})) picture = u"ico/inout_analog.jpg";
  if (HeldBy(config, code, {2, 7})) picture = u"ico/inout_pwm_input.jpg";
  return picture;
}

struct InputSlot {
  int field;
  const char16_t* name;
  std::string_view nameLabel;
  std::u16string_view panel;
  std::u16string_view control;
  std::string_view functionLabel;
  std::string_view valueField;
  std::string_view pictureButton;
};
// The position in this table is the slot number minus 1, which differs from the configuration
// field. Slots 1 and 2 read fields 0 and 1, slots 3 to 6 read fields 3 to 6. Fields 2 and 7 are
// missing because the PWM and RC servo inputs arrive on digital lines.
constexpr InputSlot kInputSlots[] = {
    {0, u"AI1", "label_38", u"OV_AnalogInput_IO1", u"OV_AnalogInputCtrl_IO1", "label_37", "lineEdit_5", "pushButton_8"},
    {1, u"AI2", "label_22", u"OV_AnalogInput_IO2", u"OV_AnalogInputCtrl_IO2", "label_21", "lineEdit_6", "pushButton_9"},
    {3, u"P1", "label_40", u"OV_AnalogInput_IO3", u"OV_AnalogInputCtrl_IO3", "label_42", "lineEdit_8", "pushButton_22"},
    {4, u"P2", "label_23", u"OV_AnalogInput_IO4", u"OV_AnalogInputCtrl_IO4", "label_29", "lineEdit_7", "pushButton_23"},
    {5, u"P3", "label_44", u"OV_AnalogInput_IO5", u"OV_AnalogInputCtrl_IO5", "label_45", "lineEdit_9", "pushButton_24"},
    {6, u"P4", "label_43", u"OV_AnalogInput_IO6", u"OV_AnalogInputCtrl_IO6", "label_46", "lineEdit_10",
     "pushButton_25"},
};

struct InputFunction {
  int code;
  // Pairs of object index and sub-index to switch off on the info register's frame. Omitted pairs
  // are zero-filled, and index 0 marks them as unused.
  int frameDisabled[2][2];
  int index;
  int subIndex;  // 0 for the set value (by mode) and the speed sensor (by slot)
  const char16_t* link;
};
// Rows are addressed by code minus 1 and must stay in code order without gaps. Code 4, for
// example, takes the fourth row: it disables 0x4144 on the frame and binds 0x3025 with sub-index
// 2.
constexpr InputFunction kInputFunctions[] = {
    {1, {{0x4141, 3}, {0x4140, 3}}, 0x3020, 2, u"properties://controller/setValue"},
    {2, {}, 0x3020, 2, u"properties://controller/currentLimit"},
    {3, {}, 0x3010, 0, u"properties://motorSensors/sensorSpeed"},
    {4, {{0x4144, 3}}, 0x3025, 2, u"properties://controller/offset"},
    {5, {{0x4110, 1}, {0x4110, 2}}, 0x3026, 2, u"properties://controller/speedRamp"},
    {6, {}, 0x3029, 1, u"properties://controller/pGain"},
    {7, {}, 0x3030, 1, u"properties://controller/pGain"},
    {8, {}, 0x3032, 2, u"properties://controller/ixrGain"},
};

// One analog input slot's list, with its texts, picture, link and value binding.
Members UpdateAnalogInputSlot(CControllerMonitorView& view, int slot, const InputSlot& s, std::uint32_t config,
                              const MonitorConfiguration& c) {
  // Without the configuration object nothing can be said about the slot, so an empty list is
  // returned and the panel, hidden by the caller, does not come back.
  CParameterEntry* entry = FindEntry(view, 0x4130, 0);
  if (entry == nullptr) return {};
  Members list = Of(view, s.panel);
  if (list.empty()) return list;
  SetLayoutText(list, s.nameLabel, s.name);
  const std::u16string member = SubEntryName(entry, s.field);
  if (member.empty()) return list;
  // Slots 1 and 2 link to A1 and A2, and slots 3 to 6 to P1 to P4. This link stays for an unused
  // input and is replaced further down when the function has a page of its own.
  SetActionLink(list, s.pictureButton,
                slot <= 2 ? Format("properties://io/analogInputs/A%d", slot)
                          : Format("properties://io/analogInputs/P%d", slot - 2));
  SetLayoutText(list, s.functionLabel, TableText(c.analogInputs, member));
  const int code = Field(config, s.field);
  if (code == 0) {
    SetLayoutText(list, s.functionLabel, NotUsed());
    // An unused input that still has a measured value object is shown disabled and without its
    // value field. If the device lacks that object too, the list is cleared and the slot stays
    // hidden.
    if (FindEntry(view, 0x3010, slot) != nullptr) {
      DisableMembers(list);
      RemoveWidgetsByName(view, list, s.valueField, s.control, true);
    } else {
      list.clear();
    }
    return list;
  }
  SetLayoutIcon(list, s.pictureButton, AnalogPicture(code, config));
  // The field can hold values up to 15 but the function table ends at 8. This check has to come
  // before the table is indexed.
  if (code > 8) {
    RemoveWidgetsByName(view, list, s.valueField, s.control, false);
    return list;
  }
  const InputFunction& f = kInputFunctions[code - 1];
  for (const auto& disabled : f.frameDisabled) {
    // The input now supplies the function, so the fixed objects for it are taken off the frame.
    if (disabled[0] != 0) DisableBoundObject(disabled[0], FrameValues(view), disabled[1]);
  }
  int index = f.index;
  int subIndex = f.subIndex;
  // The set value is read from 0x3020 in mode 1 and from 0x3021 otherwise. The speed sensor has
  // one value per slot, so its sub-index is the slot number instead of the 0 in the table.
  if (code == 1 && c.mode != 1) index = 0x3021;
  if (code == 3) subIndex = slot;
  ActivateBoundObject(view, index, FindActionProperty(list, s.valueField, "valueList", true), subIndex);
  SetActionLink(list, s.pictureButton, f.link);
  return list;
}

struct OutputSlot {
  const char16_t* name;
  std::string_view nameLabel;
  std::u16string_view panel;
  std::u16string_view control;
  std::string_view functionLabel;
  std::string_view valueField;
  std::string_view pictureButton;
  // The object shown for output code 1. It differs between the two outputs, which is why it is
  // kept here and not in the shared object table.
  int fixedValue;
};
constexpr OutputSlot kOutputSlots[] = {
    {u"AO1", "label_51", u"OV_AnalogOutput_IO1", u"OV_AnalogOutputCtrl_IO1", "label_50", "lineEdit_12", "pushButton_26",
     0x4133},
    {u"AO2", "label_53", u"OV_AnalogOutput_IO2", u"OV_AnalogOutputCtrl_IO2", "label_52", "lineEdit_11", "pushButton_27",
     0x4134},
};

Members UpdateAnalogOutputSlot(CControllerMonitorView& view, int n, const OutputSlot& s, int code,
                               const MonitorConfiguration& c) {
  // Follows the same steps as an input slot: no configuration object gives an empty list, and a
  // missing sub-entry name returns the panel with just its name set.
  CParameterEntry* entry = FindEntry(view, 0x4132, 0);
  if (entry == nullptr) return {};
  Members list = Of(view, s.panel);
  if (list.empty()) return list;
  SetLayoutText(list, s.nameLabel, s.name);
  const std::u16string member = SubEntryName(entry, n - 1);
  if (member.empty()) return list;
  SetLayoutText(list, s.functionLabel, TableText(c.analogOutputs, member));
  if (code == 0) {
    SetLayoutText(list, s.functionLabel, NotUsed());
    // An unused output remains visible, disabled and without its value, as long as its own value
    // object exists; otherwise the slot stays hidden.
    if (FindEntry(view, 0x3034, n) != nullptr) {
      DisableMembers(list);
      RemoveWidgetsByName(view, list, s.valueField, s.control, true);
    } else {
      list.clear();
    }
    return list;
  }
  SetLayoutIcon(list, s.pictureButton, u"ico/inout_analog.jpg");
  // Indexed by code minus 1. The first row's index of 0 is a gap filled by the output's own fixed
  // value object, and just its sub-index 3 is used. Code 6 gives 0x3020 with sub-index 2. Codes
  // above 8 keep text and picture but bind no value.
  static constexpr int kObjects[][2] = {{0, 3},      {0x3000, 0}, {0x3001, 0}, {0x3002, 0},
                                        {0x3003, 0}, {0x3020, 2}, {0x3021, 3}, {0x3011, 1}};
  if (code <= 8) {
    const int index = code == 1 ? s.fixedValue : kObjects[code - 1][0];
    ActivateBoundObject(view, index, FindActionProperty(list, s.valueField, "valueList", true), kObjects[code - 1][1]);
  }
  return list;
}

// Covers the four low fields, one for each digital line, and is true as soon as one of them holds
// one of the codes.
bool DigitalLineHolds(std::uint32_t config, std::initializer_list<int> codes) {
  for (int line = 0; line < 4; ++line) {
    for (int code : codes) {
      if (Field(config, line) == code) return true;
    }
  }
  return false;
}

// Whether an entry's condition holds (an entry without one always does); with `refresh`, the entries the
// condition reads are read from the device first.
bool ConditionHolds(CControllerMonitorView& view, CParameterEntry& entry, bool refresh) {
  CParameterConditionalSupport* support = entry.GetConditionalSupport();
  if (support == nullptr) return true;
  if (refresh) {
    std::vector<CParameterEntry*> dependencies;
    support->CollectDependencies(dependencies);
    // The dependencies are reduced to index pairs before the device is read, so no entry pointer
    // collected earlier is used during the refresh. Null dependencies are dropped.
    std::vector<std::pair<int, int>> referenced;
    for (const CParameterEntry* dependency : dependencies) {
      if (dependency != nullptr) referenced.emplace_back(dependency->GetIndex(), dependency->GetSubIndex());
    }
    for (const auto& [index, subIndex] : referenced) COverviewPageLogic::RefreshReferencedEntry(view, index, subIndex);
  }
  // Evaluated after the refresh, so that the condition sees the values just read.
  return support->Evaluate();
}

// --- the digital lines ----------------------------------------------------------------------------------

struct DigitalLine {
  std::u16string_view panel;
  std::u16string_view control;
  std::string_view stateLabel;
  std::string_view nameLabel;
  std::string_view functionLabel;
  std::string_view valueField;
  std::string_view pictureButton;
  std::string_view arrow;
};
// Addressed by line number minus 1. Several labels do not follow the line order, so the names have
// to be taken from here and cannot be computed.
constexpr DigitalLine kDigitalLines[] = {
    {u"OV_DigitalInput_DI1", u"OV_DigitalInputCtrl_DI1", "label_16", "label_2", "label_14", "lineEdit", "pushButton_4",
     "line_16"},
    {u"OV_DigitalInput_DI2", u"OV_DigitalInputCtrl_DI2", "label_5", "label_3", "label_12", "lineEdit_2", "pushButton_5",
     "line_17"},
    {u"OV_DigitalInput_DI3", u"OV_DigitalInputCtrl_DI3", "label_6", "label_4", "label_15", "lineEdit_3", "pushButton_6",
     "line_18"},
    {u"OV_DigitalInput_DI4", u"OV_DigitalInputCtrl_DI4", "label_17", "label_7", "label_13", "lineEdit_4",
     "pushButton_7", "line_19"},
};

bool IsSet(const CMonitorTextTable& table) { return table.GetTag() != CMonitorTextTable::kUnset; }
// Meaningful just for a table that is set. An unset tag would read as 15 in each field, which
// matches none of the function codes.
std::uint32_t Word(const CMonitorTextTable& table) { return static_cast<std::uint32_t>(table.GetTag()); }

// The first line (0 to 3) whose field holds `code`; -1 when none does.
int FirstLineHolding(std::uint32_t config, int code) {
  for (int line = 0; line < 4; ++line) {
    if (Field(config, line) == code) return line;
  }
  return -1;
}

// What a line shows: its name, its picture and its state text, all taken from the configuration copy.
class DigitalLines {
 public:
  DigitalLines(CControllerMonitorView& view, const MonitorConfiguration& c) : view_(view), c_(c) {}

  // Needs both the input and the output assignment; if one is missing, the page is left as it was,
  // since the check comes before the panels are hidden.
  bool Run() {
    if (!IsSet(c_.digitalItemC) || !IsSet(c_.digitalItemD)) return false;
    for (const DigitalLine& line : kDigitalLines) HideGroups(view_, {line.panel});
    Members show;
    for (int n = 1; n <= 4; ++n) {
      // The input side is tried first and returns an empty list for a line configured as an
      // output, which sends the line on to the output side. An input line whose list was emptied
      // goes there too, and gets no more than its name set.
      Members list = InputSlot(n, Field(Word(c_.digitalItemC), n - 1));
      if (list.empty()) list = OutputSlot(n, Field(Word(c_.digitalItemD), n - 1));
      Append(show, list);
    }
    ShowMembers(show, SW_SHOW);
    // The lines never change the page's layout.
    return false;
  }

 private:
  bool IsOutput(int n) const { return (Word(c_.digitalPolarity) >> (4 * (n - 1))) & 1u; }

  std::u16string LineName(int n) const { return Format(IsOutput(n) ? "DO%d" : "DI%d", n); }

  // An empty result means that no picture is known, and the icon is then left unchanged.
  std::u16string LinePicture(int code, const CMonitorTextTable& config) const {
    const int line = IsSet(config) ? FirstLineHolding(Word(config), code) : -1;
    if (line < 0 || !IsSet(c_.digitalPolarity)) return {};
    // The line is counted from 0 here, unlike in the direction test, so no 1 is subtracted before
    // the shift.
    const bool falling = (Word(c_.digitalPolarity) >> (4 * line + 1)) & 1u;
    return falling ? u"ico/inout_digital_falling.jpg" : u"ico/inout_digital_rising.jpg";
  }

  std::u16string LineStateText(int code, const CMonitorTextTable& config) const {
    const int line = IsSet(config) ? FirstLineHolding(Word(config), code) : -1;
    if (line < 0 || !IsSet(c_.digitalLabels)) return {};
    // The label keys count from 1 while the line found counts from 0.
    return TableText(c_.digitalLabels, Format("SDigitalInOut%d", line + 1));
  }

  Node* StateValues(const DigitalLine& line) const {
    // The state label is searched in the line's control group, not in the panel list the caller is
    // working on, so removing widgets from that list does not affect it.
    return FindActionProperty(Of(view_, line.control), line.stateLabel, "valueList", false);
  }

  // The texts, icon and link the function left, and for code 0 the line shown disabled without its value.
  void Finish(Members& list, const DigitalLine& line, int code, const CMonitorTextTable& config,
              const std::u16string& picture, const std::u16string& link) {
    // Empty texts mean that nothing was determined, and the widget keeps what it has. A line with
    // code 0 takes none of the three and is marked as not used instead.
    if (code != 0) {
      const std::u16string state = LineStateText(code, config);
      if (!state.empty()) SetLayoutText(list, line.stateLabel, state);
      if (!picture.empty()) SetLayoutIcon(list, line.pictureButton, picture);
      if (!link.empty()) SetActionLink(list, line.pictureButton, link);
      return;
    }
    SetLayoutText(list, line.functionLabel, NotUsed());
    DisableMembers(list);
    RemoveWidgetsByName(view_, list, line.valueField, line.control, true);
  }

  Members InputSlot(int n, int code) {
    const DigitalLine& line = kDigitalLines[n - 1];
    Members list = Of(view_, line.panel);
    if (list.empty()) return list;
    SetLayoutText(list, line.nameLabel, LineName(n));
    std::u16string picture = LinePicture(code, c_.digitalItemC);
    // The empty list tells the caller to treat the line as an output. The name has already been
    // set by then, and the output side writes the same one again.
    if (IsOutput(n)) return {};
    SetArrowDirection(FindActionProperty(list, line.arrow, "direction", false), true);
    std::u16string link;
    // The function can replace the edge picture and supplies the link, so both are applied
    // afterwards, in the closing step.
    picture = InputFunction(list, n, code, picture, link);
    Finish(list, line, code, c_.digitalItemC, picture, link);
    return list;
  }

  // Returns the picture to use and passes the link back through its last parameter. Without the
  // configuration object the list is emptied, which takes the line out of the input display.
  std::u16string InputFunction(Members& list, int n, int code, std::u16string picture, std::u16string& link) {
    const DigitalLine& line = kDigitalLines[n - 1];
    CParameterEntry* entry = FindEntry(view_, 0x4121, 0);
    if (entry == nullptr) {
      list.clear();
      return picture;
    }
    const std::u16string member = SubEntryName(entry, n - 1);
    if (member.empty()) return picture;
    // The general link to the line. It stays for stop, for codes without a case and for PWM or RC
    // servo inputs with no matching analog function.
    link = Format("properties://io/digitalIO/D%d", n);
    std::u16string function;
    std::u16string valueText;
    if (c_.digitalTableA.IsSet()) {
      function = TableText(c_.digitalItemC, member);
      // Looks up the value text by the function label found just before, so both come from the
      // same assignment.
      c_.digitalTableA.LabelOfValue(function, valueText);
    }
    Node* state = StateValues(line);
    // Bindings left from an earlier function are removed before the switch. Without this, a line
    // changed from a PWM input to an enable would keep showing the old value.
    DisableBoundObject(0x3004, state, 0);
    DisableBoundObject(0x3014, state, 0);
    Node* values = FindActionProperty(list, line.valueField, "valueList", false);
    for (int index : {0x3020, 0x3021, 0x3025}) DisableBoundObject(index, values, 2);
    const int setValue = c_.mode == 1 ? 0x3020 : 0x3021;
    switch (code) {
      case 1:
      case 2:
      case 3:
      case 4: link = u"properties://controller/enable"; break;
      case 5: break;
      case 6:
        ActivateBoundObject(view_, setValue, values, 2);
        link = u"properties://controller/setValue";
        break;
      case 7:
      case 9: {
        const bool pwm = code == 7;
        const std::uint32_t analog = Word(c_.analogInputs);
        // The line tells that a PWM or RC servo signal arrives, and the analog word tells what it
        // controls. With code 7 and an analog word of 0x00000200 the result is 2: in mode 2 the
        // line shows 0x3020 and links to the current limit, while in mode 1 it gets the link
        // alone.
        const int a = Field(analog, pwm ? 2 : 7);
        if (std::u16string analogPicture = AnalogPicture(a, analog); !analogPicture.empty()) picture = analogPicture;
        ActivateBoundObject(view_, pwm ? 0x3004 : 0x3014, state, 0);
        if (IsSet(c_.analogInputs)) {
          function += u" - " + TableText(c_.analogInputs, pwm ? u"SAnalogInputConfigurations_PWMDI1"
                                                              : u"SAnalogInputConfigurations_RcServoDI1");
        }
        if (a == 1 || a == 2) {
          Node* frame = FrameValues(view_);
          // The signal replaces the fixed set value, so both of its possible objects are taken off
          // the frame without asking for the mode.
          DisableBoundObject(0x4141, frame, 3);
          DisableBoundObject(0x4140, frame, 3);
          if (a == 1) ActivateBoundObject(view_, setValue, values, 2);
          if (a == 2 && c_.mode != 1) ActivateBoundObject(view_, 0x3020, values, 2);
          link = a == 1 ? u"properties://controller/setValue" : u"properties://controller/currentLimit";
        } else if (a == 4) {
          DisableBoundObject(0x4144, FrameValues(view_), 3);
          ActivateBoundObject(view_, 0x3025, values, 2);
          link = u"properties://controller/offset";
        }
        break;
      }
      case 8:
        ActivateBoundObject(view_, 0x3020, values, 2);
        link = u"properties://controller/currentLimit";
        break;
      // Covers code 0 and codes from 10 up. The value field leaves the list and so stays hidden
      // with the panel.
      default: RemoveWidgetsByName(view_, list, line.valueField, line.control, false); break;
    }
    // Written after the switch because the PWM and RC servo case extends the text with the analog
    // function. An empty text leaves the label as it is.
    if (!function.empty()) SetLayoutText(list, line.functionLabel, function);
    if (!valueText.empty()) SetLayoutText(list, line.valueField, valueText);
    return picture;
  }

  Members OutputSlot(int n, int code) {
    const DigitalLine& line = kDigitalLines[n - 1];
    Members list = Of(view_, line.panel);
    if (list.empty()) return list;
    SetLayoutText(list, line.nameLabel, LineName(n));
    std::u16string picture = LinePicture(code, c_.digitalItemD);
    // Reached by an input line when the input side gave no list. It returns with the name set and
    // without output texts or an arrow.
    if (!IsOutput(n)) return list;
    SetArrowDirection(FindActionProperty(list, line.arrow, "direction", false), false);
    std::u16string link;
    picture = OutputFunction(list, n, code, picture, link);
    Finish(list, line, code, c_.digitalItemD, picture, link);
    return list;
  }

  // The output counterpart of the input function, with its own configuration object and text
  // table. The link stays the general one of the line, whatever the code.
  std::u16string OutputFunction(Members& list, int n, int code, std::u16string picture, std::u16string& link) {
    const DigitalLine& line = kDigitalLines[n - 1];
    CParameterEntry* entry = FindEntry(view_, 0x4123, 0);
    if (entry == nullptr) {
      list.clear();
      return picture;
    }
    const std::u16string member = SubEntryName(entry, n - 1);
    if (member.empty()) return picture;
    link = Format("properties://io/digitalIO/D%d", n);
    std::u16string function;
    std::u16string state;
    if (c_.digitalTableB.IsSet()) {
      function = TableText(c_.digitalItemD, member);
      c_.digitalTableB.LabelOfValue(function, state);
    }
    Node* stateValues = StateValues(line);
    DisableBoundObject(0x3005, stateValues, 5);
    Node* values = FindActionProperty(list, line.valueField, "valueList", false);
    for (int index : {0x3020, 0x3021, 0x3025}) DisableBoundObject(index, values, 2);
    bool active = false;
    if (code == 1 || code == 2 || code == 4) {
      // The bit position equals the function code, so code 2 tests the mask 0x4 of the output
      // state.
      active = (c_.digitalTableB.GetValue() >> code) & 1u;
    } else if (code == 3) {
      CParameterEntry* pwm = FindEntry(view_, 0x3005, 5);
      // The PWM value is bound if its entry exists and its condition holds. The condition is
      // judged on the values at hand, without reading from the device.
      if (pwm != nullptr && ConditionHolds(view_, *pwm, false)) ActivateBoundObject(view_, 0x3005, stateValues, 5);
      picture = u"ico/inout_pwm_input.jpg";
    } else {
      RemoveWidgetsByName(view_, list, line.valueField, line.control, false);
    }
    if (!function.empty()) SetLayoutText(list, line.functionLabel, function);
    // The text from the table has priority; the active or inactive wording fills in when the table
    // gave none.
    if (state.empty()) state = ResourceText(active ? IDS_CHANNEL_ACTIVE : IDS_CHANNEL_UNACTIVE);
    SetLayoutText(list, line.valueField, state);
    return picture;
  }

  CControllerMonitorView& view_;
  const MonitorConfiguration& c_;
};

// Runs a page operation so that no exception leaves the window message handler that called it.
template <class Operation>
bool Guarded(Operation&& operation) {
  // An exception ends the operation midway, and widget edits made up to then remain. The caller
  // gets false, the same result as after a normal run.
  try {
    return operation();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Moves every match and keeps the order in both lists. Callers use it to take a widget out of the
// list to show and put it into one to hide, which keeps a later show from bringing it back.
bool MoveWidgetByName(Members& from, std::string_view name, Members& to) {
  bool moved = false;
  for (auto it = from.begin(); it != from.end();) {
    if (Named(*it, name)) {
      to.push_back(*it);
      it = from.erase(it);
      moved = true;
    } else {
      ++it;
    }
  }
  return moved;
}

void RemoveWidgetsByName(CControllerMonitorView& view, Members& list, std::string_view name, std::u16string_view group,
                         bool withGroup) {
  // Erases the first match and returns at once, since the iterator is invalid after the erase.
  auto removeFirst = [&list](std::u16string_view widget) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (NameOf(*it) == widget) {
        list.erase(it);
        return;
      }
    }
  };
  // Only the given list changes, not the page: the widget is left out when the list is disabled or
  // shown later. With the group flag set, the members of the control group are taken out by name
  // as well.
  removeFirst(korvel::text::Utf8ToUtf16(std::string(name)));
  if (!withGroup) return;
  for (const auto& member : Of(view, group)) removeFirst(NameOf(member));
}

bool COverviewPageLogic::ShowAnalogInputs(CControllerMonitorView& view) {
  return Guarded([&] {
    const MonitorConfiguration c = view.GetConfiguration();
    if (c.analogInputs.GetTag() == CMonitorTextTable::kUnset) return false;
    const auto config = static_cast<std::uint32_t>(c.analogInputs.GetTag());
    // The panels are hidden before the slots are evaluated, so slots that return an empty list
    // stay invisible.
    for (const InputSlot& s : kInputSlots) HideGroups(view, {s.panel});
    Members show;
    for (int slot = 1; slot <= 6; ++slot) {
      Append(show, UpdateAnalogInputSlot(view, slot, kInputSlots[slot - 1], config, c));
    }
    Append(show, Of(view, u"OV_InfoRegister_Edit"));
    for (int code = 1; code <= 8; ++code) {
      // The loop deals with functions that no input carries: their fixed values go back on the
      // frame and the widgets for input values are hidden.
      if (HeldAnywhere(config, code)) continue;
      Members hide;
      Node* frame = FrameValues(view);
      if (code == 1 && c.digitalItemC.GetTag() != CMonitorTextTable::kUnset) {
        // Digital codes 6 and 8 stand for a set value and a current limit fed by a digital line.
        // In that case neither fixed set value object may stay on the frame. Otherwise the one for
        // the mode is bound: 0x4140 in mode 1, 0x4141 in the others.
        if (DigitalLineHolds(static_cast<std::uint32_t>(c.digitalItemC.GetTag()), {6, 8})) {
          DisableBoundObject(0x4141, frame, 3);
          DisableBoundObject(0x4140, frame, 3);
        } else {
          MoveWidgetByName(show, "lineEdit_14", hide);
          DisableBoundObject(0x4144, frame, 3);
          const bool speed = c.mode == 1;
          ActivateBoundObject(view, speed ? 0x4140 : 0x4141, frame, 3);
          DisableBoundObject(speed ? 0x4141 : 0x4140, frame, 3);
        }
      } else if (code == 4) {
        MoveWidgetByName(show, "lineEdit_15", hide);
        const Members setValue = Of(view, u"OV_InfoRegister_SetValue");
        // The fixed offset is displayed just when the set value comes from an input. Without such
        // an input, the offset object is disabled and the set value group hidden.
        if (HeldAnywhere(config, 1)) {
          ActivateBoundObject(view, 0x4144, frame, 3);
          Append(show, setValue);
        } else {
          DisableBoundObject(0x4144, frame, 3);
          Append(hide, setValue);
        }
      } else if (code == 5) {
        // The ramp group is added before the moves, so that they search its widgets too. Mode 1
        // additionally hides two labels.
        Append(show, Of(view, u"OV_InfoRegister_Ramp"));
        MoveWidgetByName(show, "lineEdit_16", hide);
        MoveWidgetByName(show, "lineEdit_17", hide);
        if (c.mode == 1) {
          MoveWidgetByName(show, "label_60", hide);
          MoveWidgetByName(show, "label_61", hide);
        }
      }
      // The list to hide is applied in each round, ahead of the final show. This works because the
      // moved widgets are no longer in the list that is shown.
      ShowMembers(hide, SW_HIDE);
    }
    Node* statuses = FrameStatuses(view);
    constexpr std::u16string_view kPwm = u"SInfoRegister_PWMSetValueInputLimitationActive";
    // Cleared first and then enabled if the PWM or RC servo field holds the set value, current
    // limit or offset, codes 1, 2 and 4. A word of 0x20000000 enables it through field 7.
    SetStatusDisabled(statuses, kPwm);
    for (int field : {2, 7}) {
      if (HeldBy(config, 1, {field}) || HeldBy(config, 2, {field}) || HeldBy(config, 4, {field})) {
        SetStatusEnabled(statuses, kPwm);
      }
    }
    ShowMembers(show, SW_SHOW);
    return false;
  });
}

bool COverviewPageLogic::ShowDigitalLines(CControllerMonitorView& view) {
  return Guarded([&] {
    const MonitorConfiguration c = view.GetConfiguration();
    // The copy outlives the call, which the temporary object relies on because it stores a
    // reference to it.
    return DigitalLines(view, c).Run();
  });
}

bool COverviewPageLogic::ShowAnalogOutputs(CControllerMonitorView& view) {
  return Guarded([&] {
    const MonitorConfiguration c = view.GetConfiguration();
    if (c.analogOutputs.GetTag() == CMonitorTextTable::kUnset) return false;
    const auto config = static_cast<std::uint32_t>(c.analogOutputs.GetTag());
    // Hidden first, so that an output whose helper returns no members is not left over from an
    // earlier update.
    HideGroups(view, {kOutputSlots[0].panel, kOutputSlots[1].panel});
    Members show = UpdateAnalogOutputSlot(view, 1, kOutputSlots[0], Field(config, 0), c);
    Append(show, UpdateAnalogOutputSlot(view, 2, kOutputSlots[1], Field(config, 1), c));
    ShowMembers(show, SW_SHOW);
    return false;
  });
}

bool COverviewPageLogic::ShowInfoRegister(CControllerMonitorView& view) {
  return Guarded([&] {
    static constexpr std::pair<std::u16string_view, int> kBits[] = {
        {u"SInfoRegister_MotorLimitationActive", 1},
        {u"SInfoRegister_AplifierLimitationActive", 2},
        {u"SInfoRegister_CurrentLimitationActive", 5},
        {u"SInfoRegister_SpeedLimitationActive", 6},
        {u"SInfoRegister_PWMSetValueInputLimitationActive", 7},
        {u"SInfoRegister_OutputVoltageSaturated", 8}};
    const auto [value, labels] = view.WithConfiguration([](MonitorConfiguration& c) {
      // Adds an empty text for the keys that have none and leaves existing texts alone. The lookup
      // further down uses at(), which would throw for a missing key.
      for (const auto& bit : kBits) c.infoRegisterLabels.try_emplace(bit.second);
      return std::make_pair(static_cast<std::uint32_t>(c.infoRegister), c.infoRegisterLabels);
    });
    // Works on the copies of value and texts taken above, so the lines drawn in one pass agree
    // with each other.
    for (const auto& member : Of(view, u"OV_InfoRegister")) {
      if (member.actionWidget == nullptr || member.actionWidget->document() == nullptr) continue;
      for (Node* p = member.actionWidget->first_node("property"); p; p = p->next_sibling("property")) {
        if (korvel::schema::Attribute(p, "name") != u"statusList") continue;
        for (Node* s = p->first_node("status"); s; s = s->next_sibling("status")) {
          if (s->first_attribute("id") == nullptr || s->first_attribute("img") == nullptr) continue;
          const std::u16string id = korvel::schema::Attribute(s, "id");
          for (const auto& [statusId, bit] : kBits) {
            if (id != statusId) continue;
            SetElementText(s, labels.at(bit));
            // The number in the table is the bit position itself: a value of 0x40 has bit 6 set
            // and marks the speed limitation as a warning.
            SetAttributeText(s, "img", (value >> bit) & 1u ? "EDiagramStatus_Warning" : "EDiagramStatus_Disabled");
          }
        }
      }
    }
    return false;
  });
}

bool COverviewPageLogic::ShowHallSensors(CControllerMonitorView& view) {
  return Guarded([&] {
    const MonitorConfiguration c = view.GetConfiguration();
    int command = SW_SHOW;
    Members list;
    Members hide;
    // For other rotor feedback values the list stays empty, and the calls below change nothing.
    if (c.rotorFeedback == 0 || c.rotorFeedback == 1) {
      list = Of(view, u"OV_HallSensors");
      if (FindEntry(view, 0x4010, 1) == nullptr) command = SW_HIDE;
    }
    // The field is taken out before the group is shown or hidden and is hidden in either case.
    MoveWidgetByName(list, "lineEdit_21", hide);
    // The sensors need their object in the dictionary and a feedback other than 1; failing one of
    // these hides the group.
    if (command == SW_SHOW && c.feedback == 1) command = SW_HIDE;
    ShowMembers(list, command);
    ShowMembers(hide, SW_HIDE);
    return false;
  });
}

bool COverviewPageLogic::ShowSpeedFeedback(CControllerMonitorView& view) {
  return Guarded([&] {
    const MonitorConfiguration c = view.GetConfiguration();
    // The third state exists for the sensor group, which is hidden when the Hall source applies
    // and is otherwise not given a visibility of its own.
    enum { kShown, kHidden, kUntouched };
    int f = kHidden;
    int s = kUntouched;
    int h = kHidden;
    const int motor = c.feedback;
    const int rotor = c.rotorFeedback;
    // With speedFeedback 0 and both feedbacks 0, the source and the Hall group are shown and the
    // sensors hidden. With speedFeedback 1 and rotorFeedback 1, the starting values stand and both
    // groups are hidden.
    switch (c.speedFeedback) {
      case 0:
        if (motor == 0 && rotor == 0) f = kShown, s = kHidden, h = kShown;
        break;
      case 1:
        if (rotor != 1) f = kShown;
        break;
      case 2:
        if (motor == 1) f = kShown;
        break;
      case 4:
        if (motor == 0 && rotor == 1) f = kShown, s = kHidden, h = kShown;
        break;
      default: break;
    }
    // The order matters: the source group is shown before the sensors are hidden, so sensors that
    // belong to both end up hidden.
    const std::pair<std::u16string_view, int> groups[] = {
        {u"OV_SpeedFeedback", f}, {u"OV_SpeedFeedbackSensors", s}, {u"OV_HallSpeedFeedback", h}};
    for (const auto& [group, state] : groups) {
      if (state != kUntouched) ShowMembers(Of(view, group), state == kShown ? SW_SHOW : SW_HIDE);
    }
    return false;
  });
}

bool COverviewPageLogic::ApplyOperationMode(CControllerMonitorView& view) {
  return Guarded([&] {
    const Members info = Of(view, u"OV_InfoRegister");
    // Without the info register group there is nothing to rebind, and the minimal speed update at
    // the end is skipped as well.
    if (info.empty()) return false;
    Members minimal = Of(view, u"OV_InfoRegister_MinimalSpeed");
    Members hide;
    const std::uint8_t mode = view.WithConfiguration([](MonitorConfiguration& c) { return c.mode; });
    Node* statuses = FindActionProperty(info, "frame_11", "statusList", false);
    Node* frame = FindActionProperty(info, "frame_11", "valueList", true);
    Node* setValue = FindActionProperty(info, "lineEdit_14", "valueList", true);
    // Mode 1 swaps the limitation lines, shows the fixed value 0x4140 in place of 0x4141 and takes
    // both 0x4110 ramp values off the frame. Modes 2 and 3 swap the lines and the set value the
    // other way round.
    if (mode == 1) {
      SetStatusDisabled(statuses, u"SInfoRegister_CurrentLimitationActive");
      SetStatusEnabled(statuses, u"SInfoRegister_SpeedLimitationActive");
      DisableBoundObject(0x4141, frame, 3);
      DisableBoundObject(0x4110, frame, 1);
      DisableBoundObject(0x4110, frame, 2);
      ActivateBoundObject(view, 0x4140, frame, 3);
      ActivateBoundObject(view, 0x3020, setValue, 3);
      // The ramp group is added so that the two labels can be found. The list serves the search
      // and is not shown itself; just the moved labels are hidden.
      Append(minimal, Of(view, u"OV_InfoRegister_Ramp"));
      MoveWidgetByName(minimal, "label_60", hide);
      MoveWidgetByName(minimal, "label_61", hide);
    } else if (mode == 2 || mode == 3) {
      SetStatusDisabled(statuses, u"SInfoRegister_SpeedLimitationActive");
      SetStatusEnabled(statuses, u"SInfoRegister_CurrentLimitationActive");
      DisableBoundObject(0x4140, frame, 3);
      ActivateBoundObject(view, 0x4141, frame, 3);
      ActivateBoundObject(view, 0x3021, setValue, 3);
    }
    ShowMembers(hide, SW_HIDE);
    // Runs for every mode once the group exists. It has a guard of its own, so a standard
    // exception thrown there ends that update and not this one.
    ShowMinimalSpeed(view);
    return false;
  });
}

bool COverviewPageLogic::ShowMinimalSpeed(CControllerMonitorView& view) {
  return Guarded([&] {
    Members minimal = Of(view, u"OV_InfoRegister_MinimalSpeed");
    Members hide;
    CParameterEntry* entry = FindEntry(view, 0x4111, 0);
    // The entries the condition reads are fetched from the device first, so this call can involve
    // communication. A missing entry counts as a condition that does not hold.
    const bool holds = entry != nullptr && ConditionHolds(view, *entry, true);
    if (!holds) {
      // The info register members are added so that the field and the frame can be found. Of this
      // list, just the two moved widgets are hidden. When the condition holds, nothing is touched.
      Append(minimal, Of(view, u"OV_InfoRegister"));
      MoveWidgetByName(minimal, "lineEdit_18", hide);
      DisableBoundObject(0x4111, FindActionProperty(minimal, "frame_11", "valueList", true), 0);
      MoveWidgetByName(minimal, "label_62", hide);
    }
    ShowMembers(hide, SW_HIDE);
    return false;
  });
}

void COverviewPageLogic::RefreshReferencedEntry(CControllerMonitorView& view, int index, int subIndex) {
  CParameterEntry* entry = FindEntry(view, index, subIndex);
  CControllerMonitorControlImpl* logic = view.GetControlLogic();
  CParameterViewConnectionManager* manager = logic != nullptr ? logic->GetConnectionManager() : nullptr;
  if (manager == nullptr) return;
  CViewConnectedParameter* parameter = nullptr;
  // A failed connection ends here, before there is anything to disconnect.
  if (!manager->Connect(static_cast<WORD>(index), static_cast<BYTE>(subIndex), &parameter) || parameter == nullptr) {
    return;
  }
  ULONG error = 0;
  ULONG read = 0;
  // With no entry of its own in the view's dictionary the value read has nowhere to go.
  if (parameter->ReadValue(&error, &read, false) && entry != nullptr) {
    parameter->WithEntry([&](CParameterEntry& copy) {
      // The value is taken over as raw bytes inside the callback, while the entry that supplies
      // the data pointer is at hand. If it has no data, the view's entry keeps its old value.
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (copy.GetValueData(data, size) && data != nullptr) entry->SetValueFromData(data, size);
      return true;
    });
  }
  // Reached after a failed read as well, so that the connection made above is given back.
  manager->Disconnect(parameter);
}

}  // namespace korvel::monitor
