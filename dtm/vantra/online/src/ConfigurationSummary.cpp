/*
 * Builds an XML text that describes the motor, sensor and input/output settings as tooltips, and
 * publishes it as UTF-16 in a memory block named after the process id. Update drives the chain:
 * BuildXml copies the dictionary and the input and output lists, ties the copied references to the
 * copied dictionary, refreshes the values from the controller and lets the section functions
 * append to one root element; WriteMapping then replaces the block's content. The section
 * functions share one SummaryWriter, whose document holds the nodes and strings until the text is
 * produced. An empty text stands for failure and leaves the block as it was.
 */
#include "dtm/vantra/online/ConfigurationSummary.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "common/XmlParser.h"
#include "platform/text/codec.h"

namespace {

using Node = rapidxml::xml_node<char>;
using Document = rapidxml::xml_document<char>;

constexpr char kMappingStem[] = "D54CC344-E8C7-45E8-BA77-";
// The controller's statusword: the summary reads it first to learn whether the controller answers.
constexpr std::uint16_t kStatuswordIndex = 0x2001;

// SummaryText scans these pairs from the front, so an id entered twice would yield its first text.
struct SummaryTextEntry {
  int id;
  const char16_t* text;
};
// Kept with this module until the device DTM carries them in its resource script.
constexpr SummaryTextEntry kSummaryTexts[] = {
    {196, u"Current at"},
    {199, u"Speed at"},
    {211, u"Ramp at"},
    {223, u"Input"},
    {265, u"Limit"},
    {266, u"Upper Limit"},
    {267, u"Lower Limit"},
    {268, u"CCW"},
    {269, u"CW"},
    {270, u"CCW & CW"},
    {271, u"Low - Above Limit"},
    {272, u"High - Above Limit"},
    {273, u"Low - In Range"},
    {274, u"High - In Range"},
    {319, u"Deceleration"},
    {360, u"Low - Below Limit"},
    {361, u"High - Below Limit"},
    {383, u"Direction"},
    {401, u"Sign:"},
    {402, u"+"},
    {406, u"-"},
    {407, u"+/-"},
    {559, u"Inactive State"},
    {560, u"Active State"},
    {593, u"Temperature at"},
    {658, u"Polarity"},
    {672, u"Korvel"},
    {673, u"inverted"},
    {674, u"Mode"},
};

// Two indices close in from both ends; for text made only of blanks and line ends, first reaches
// last and the result is empty.
std::u16string Trim(const std::u16string& text) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t first = 0, last = text.size();
  while (first < last && space(text[first])) ++first;
  while (last > first && space(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// A value other than 0 or 1 gives an empty text, and WriteEntryLabelAndText then leaves out the
// label as well.
std::u16string PolarityText(std::int64_t value) {
  if (value == 0) return SummaryText(672);
  if (value == 1) return SummaryText(673);
  return {};
}

// A fixed-point number with `decimals` places, a space and the unit when there is one; empty for a
// number that is not finite (it is left out rather than printed as "nan" or "inf").
std::u16string NumberText(double value, int decimals, const std::u16string& unit) {
  if (!std::isfinite(value)) return {};
  // The format string is made at run time: 2 decimals give "%.2f", so 1.5 prints as "1.50". The
  // clamp to 17 keeps the pattern inside its 16 characters and the number inside 400, since the
  // largest double has 309 digits before the point.
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "%%.%if", std::clamp(decimals, 0, 17));
  char text[400];
  std::snprintf(text, sizeof text, pattern, value);
  std::u16string result = korvel::text::Utf8ToUtf16(text);
  if (!unit.empty()) result += u" " + unit;
  return result;
}

// The document under construction; names and values are stored in the document's pool as UTF-8.
class SummaryWriter {
 public:
  // Only a reference to the dictionary is kept, so the dictionary has to outlive the writer.
  explicit SummaryWriter(CParameterDictionary& dictionary) : m_dictionary(dictionary) {}

  Document& Doc() { return m_parser.GetDocument(); }
  XML_PARSER& Parser() { return m_parser; }

  // The node belongs to the document's pool but appears in the output only once a caller appends
  // it; the section functions rely on this when they build a tooltip and then drop it.
  Node* Element(const char* name) { return Doc().allocate_node(rapidxml::node_element, Copy(name)); }
  void Attribute(Node* node, const char* name, const std::u16string& value) {
    node->append_attribute(Doc().allocate_attribute(Copy(name), Copy(korvel::text::Utf16ToUtf8(value))));
  }
  Node* ValueElement(Node* parent, const char* name, const std::u16string& value) {
    Node* node = Element(name);
    node->value(Copy(korvel::text::Utf16ToUtf8(value)));
    parent->append_node(node);
    return node;
  }
  // The tooltip comes back unattached: the caller decides whether it goes under the root.
  Node* Tooltip(const std::u16string& id, const std::u16string& type, const std::u16string& description) {
    Node* tooltip = Element("tooltip");
    Attribute(tooltip, "id", id);
    Attribute(tooltip, "type", type);
    Attribute(tooltip, "description", description);
    return tooltip;
  }

  CParameterEntry* Find(std::uint16_t index, std::uint8_t subIndex) { return m_dictionary.FindEntry(index, subIndex); }

  // The line is attached at once, so it stays in the tooltip as an empty element when no label or
  // text follows.
  Node* WriteLine(Node* tooltip, const char* key) {
    Node* line = Element("line");
    Attribute(line, "description", korvel::text::Utf8ToUtf16(key));
    tooltip->append_node(line);
    return line;
  }

  // Formats 2, 3 and 4 are printed as numbers with the entry's decimals and unit. Other formats
  // use the entry's own text, and the unit delivered beside it is not added. A value that cannot
  // be read gives an empty text.
  std::u16string ValueText(CParameterEntry& entry) {
    int format = 0, decimals = 0;
    entry.GetFormatAndDecimals(format, decimals);
    std::u16string text, unit;
    if (format == 2 || format == 3 || format == 4) {
      double value = 0;
      if (!entry.GetValueAsDouble(value)) return {};
      double m = 1, o = 0;
      // Only the unit text is wanted here; m and o are outputs the call needs and are not applied
      // to the value.
      entry.GetCurrentUnitScaling(m, o, unit);
      return NumberText(value, decimals, unit);
    }
    if (!entry.GetValueText(text, unit, 1)) return {};
    return text;
  }

  // Label and text are written independently: an entry whose value gives no text still gets its
  // label, and a null entry leaves the line empty.
  void WriteEntryLabelAndValue(Node* line, CParameterEntry* entry) {
    if (!entry) return;
    std::u16string label;
    if (entry->GetLabel(label) && !label.empty()) ValueElement(line, "label", label);
    const std::u16string text = ValueText(*entry);
    if (!text.empty()) ValueElement(line, "text", text);
  }

  // All or nothing: without an entry or a text not even the label is written, and the result tells
  // the caller whether the line got its text.
  bool WriteEntryLabelAndText(Node* line, CParameterEntry* entry, const std::u16string& text) {
    if (!entry || text.empty()) return false;
    std::u16string label;
    if (entry->GetLabel(label) && !label.empty()) ValueElement(line, "label", label);
    ValueElement(line, "text", Trim(text));
    return true;
  }

  // The entry serves only as a check that it exists; its own label and value are not read, because
  // the caller supplies both texts.
  bool WriteLabelAndText(Node* line, CParameterEntry* entry, const std::u16string& label, const std::u16string& text) {
    if (!entry || text.empty()) return false;
    ValueElement(line, "label", label);
    ValueElement(line, "text", Trim(text));
    return true;
  }

  // A number in the unit of `entry`: its decimal places, a space and its unit text.
  std::u16string EntryNumber(double value, CParameterEntry* entry) {
    // The number comes from the caller and the entry lends only its format, so calculated points
    // can be shown too: 2.5 with one decimal and the unit V becomes "2.5 V".
    if (!entry) return {};
    int decimals = 0;
    entry->GetUnitDecimalPlaces(decimals);
    double m = 1, o = 0;
    std::u16string unit;
    entry->GetCurrentUnitScaling(m, o, unit);
    return NumberText(value, decimals, unit);
  }

  // The tooltip attributes of the fixed sections: the motor type's number and its named text.
  Node* MotorTooltip(const std::u16string& id, CParameterEntry& motorType) {
    std::int64_t value = 0;
    motorType.GetValue(value);
    // Narrowing to a signed 32-bit number bounds the text at 11 characters, as in "-2147483648",
    // which fits the buffer with its final zero.
    char number[16];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(static_cast<std::int32_t>(value)));
    std::u16string description, unit;
    motorType.GetValueText(description, unit, 6);
    return Tooltip(id, korvel::text::Utf8ToUtf16(number), description);
  }

  // Members are given by position but read by name, so the position is translated first; an empty
  // name counts as a failed read.
  bool MemberValue(CParameterEntry& entry, int member, std::int64_t& value) {
    const std::u16string name = entry.GetStructMemberName(member);
    return !name.empty() && entry.GetStructMemberValue(name, value);
  }

  // The line is attached before the polarity is read, so it stays, without content, when the
  // sensor entry is missing or the value has no polarity text.
  void PolarityLine(Node* tooltip, CParameterEntry* sensor, int member) {
    Node* line = WriteLine(tooltip, "SUBINDEX_SENSOR_POLARITY");
    std::int64_t value = 0;
    if (sensor && MemberValue(*sensor, member, value)) WriteEntryLabelAndText(line, sensor, PolarityText(value));
  }

 private:
  // rapidxml stores pointers to names and values instead of copying them, so text from a temporary
  // string must move into the pool first. The extra character takes the terminating zero along,
  // which rapidxml needs to measure a string given without a length.
  char* Copy(const std::string& text) { return Doc().allocate_string(text.c_str(), text.size() + 1); }

  XML_PARSER m_parser;
  CParameterDictionary& m_dictionary;
};

// The tooltip hangs under the root before its lines are added, which works because nodes are
// linked, not copied. Lines follow the order of the table below, and an entry the dictionary lacks
// leaves its line empty.
void WriteMotorSection(SummaryWriter& w, Node* root) {
  CParameterEntry* motorType = w.Find(0x4000, 0);
  if (!motorType) return;
  Node* tooltip = w.MotorTooltip(u"tt_motor", *motorType);
  root->append_node(tooltip);
  // Starting at -1 means that the pole pair line appears only when the read really delivers 0.
  std::int64_t type = -1;
  motorType->GetValue(type);
  const struct {
    const char* key;
    std::uint8_t subIndex;
  } lines[] = {{"SUBINDEX_SPEED_CONSTANT", 8},          {"SUBINDEX_THERMAL_TIME_CONSTANT_WINDING", 5},
               {"SUBINDEX_POLE_PAIR_NUMBER", 3},        {"SUBINDEX_MAXIMUM_SPEED", 4},
               {"SUBINDEX_CONTINOUS_CURRENT_LIMIT", 1}, {"SUBINDEX_PEAK_CURRENT_LIMIT", 2}};
  for (const auto& line : lines) {
    if (line.subIndex == 3 && type != 0) continue;  // pole pairs only for motor type 0
    w.WriteEntryLabelAndValue(w.WriteLine(tooltip, line.key), w.Find(0x4001, line.subIndex));
  }
}

// This section needs motor type 0 and a readable polarity in member 2 of 0x4010/5. Both are
// checked before the tooltip is made, so a motor of another type adds nothing to the root.
void WriteRotorPositionSection(SummaryWriter& w, Node* root) {
  CParameterEntry* motorType = w.Find(0x4000, 0);
  std::int64_t type = -1;
  if (!motorType || !motorType->GetValue(type) || type != 0) return;
  CParameterEntry* sensor = w.Find(0x4010, 5);
  std::int64_t polarity = 0;
  if (!sensor || !w.MemberValue(*sensor, 2, polarity)) return;
  Node* tooltip = w.MotorTooltip(u"tt_rotorPosition", *motorType);
  w.WriteEntryLabelAndText(w.WriteLine(tooltip, "SUBINDEX_SENSOR_POLARITY"), sensor, PolarityText(polarity));
  root->append_node(tooltip);
}

// The sensor type in 0x4010/2 selects the lines. The tooltip joins the root only at the end, so an
// early return drops the whole section: without a motor type, for type 0 without its sensor entry,
// and for a type outside 0 to 2.
void WriteSpeedSensorSection(SummaryWriter& w, Node* root, std::vector<CSummaryInputOutput>& analogInputs) {
  CParameterEntry* motorType = w.Find(0x4000, 0);
  if (!motorType) return;
  Node* tooltip = w.MotorTooltip(u"tt_speedSensor", *motorType);
  std::int64_t sensorType = -1;
  // A missing entry or a failed read sets the type back to -1, which lands in the default case and
  // leaves the section out.
  if (CParameterEntry* type = w.Find(0x4010, 2); !type || !type->GetValue(sensorType)) sensorType = -1;
  CParameterEntry* sensor = w.Find(0x4010, 5);
  switch (sensorType) {
    case 0:
      if (!sensor) return;
      w.PolarityLine(tooltip, sensor, 1);
      break;
    case 1:
      w.WriteEntryLabelAndValue(w.WriteLine(tooltip, "SUBINDEX_ENCODER_PULSE_NUMBER"), w.Find(0x4010, 3));
      w.PolarityLine(tooltip, sensor, 1);
      break;
    case 2: {
      Node* line = w.WriteLine(tooltip, "SUBINDEX_ANALOG_INPUTS_CONFIGURATION");
      // The analog input that measures the speed: the first without potentiometers whose function is 3.
      if (CParameterEntry* configuration = w.Find(0x4130, 0)) {
        for (const CSummaryInputOutput& input : analogInputs) {
          std::int64_t function = 0;
          if (input.hasPotentiometers || !input.function.GetEntry() || !input.function.GetValue(function) ||
              function != 3)
            continue;
          w.WriteLabelAndText(line, configuration, SummaryText(223), input.name);
          // Leaves the loop over the inputs, not the switch; without it a second input with
          // function 3 would add another label and text to the same line.
          break;
        }
      }
    }
      // Still case 2: the braces above only limit the scope of the line variable, since C++ does
      // not allow the jump to the default label to pass its initialization.
      w.WriteEntryLabelAndValue(w.WriteLine(tooltip, "SUBINDEX_TACHO_CONSTANT"), w.Find(0x4010, 4));
      w.PolarityLine(tooltip, sensor, 0);
      break;
    default: return;
  }
  root->append_node(tooltip);
}

// ---- inputs and outputs ------------------------------------------------------------------------------

std::u16string TooltipId(const std::u16string& name) {
  // Spaces and slashes turn into underscores, so "Digital I/O 1" becomes "tt_Digital_I_O_1". Names
  // that differ only in these characters get the same id.
  std::u16string id = u"tt_" + name;
  for (char16_t& c : id) {
    if (c == u' ' || c == u'/') c = u'_';
  }
  return id;
}

// A reference that was not tied to an entry counts as unreadable; testing the entry first keeps
// GetValue from being called on it.
bool ReadReference(const CParameterReference& reference, std::int64_t& value) {
  return reference.GetEntry() != nullptr && reference.GetValue(value);
}

// The operating mode (0x4020/2); false without the entry.
bool OperatingMode(SummaryWriter& w, std::int64_t& mode) {
  CParameterEntry* entry = w.Find(0x4020, 2);
  return entry && entry->GetValue(mode);
}

// Mode 1 yields the current text, modes from 2 upwards the speed text, and anything lower an empty
// prefix.
std::u16string SetValuePrefix(std::int64_t mode) {
  if (mode == 1) return SummaryText(196);
  if (mode >= 2) return SummaryText(199);
  return {};
}

// The eight entries of an analog relation y = a x + b (S0 a, S1 b, S2/S3 low point, S4/S5 high point,
// S6 the entry of x, S7 the entry of y).
struct AnalogSet {
  CParameterEntry* s[8] = {};
};

// Fills S0 to S5 and S7, and leaves S6 to the caller because x depends on the input or output at
// hand. True only means that the object has a layout: single entries may still be null and have to
// be checked. An object outside the table gives false.
bool LoadSet(SummaryWriter& w, std::uint16_t object, AnalogSet& set) {
  struct Layout {
    std::uint16_t object;
    std::uint8_t sub[6];
    std::uint8_t s7;
  };
  // The six numbers are the subindices of S0 to S5 in that order, since the objects arrange them
  // differently: 0x4133 keeps its low point in 5 and 4 and its high point in 7 and 6. A last
  // number of 0 means that y is described by 0x4110/1 instead of a subindex of the object itself.
  static const Layout kLayouts[] = {{0x4140, {1, 2, 5, 6, 7, 8}, 3},
                                    {0x4141, {1, 2, 5, 6, 7, 8}, 3},
                                    {0x4144, {1, 2, 4, 5, 6, 7}, 3},
                                    {0x4145, {1, 2, 3, 4, 5, 6}, 0},
                                    {0x4133, {1, 2, 5, 4, 7, 6}, 3}};
  for (const Layout& layout : kLayouts) {
    if (layout.object != object) continue;
    for (int i = 0; i < 6; ++i) set.s[i] = w.Find(object, layout.sub[i]);
    set.s[7] = layout.s7 != 0 ? w.Find(object, layout.s7) : w.Find(0x4110, 1);
    return true;
  }
  return false;
}

// Rounds to the nearest multiple of the step, with halves going up: 2.26 with step 0.1 gives
// floor(22.6 + 0.5) = 23 steps, so 2.3, and -2.5 with step 1 gives -2.
double Snap(double value, double step) {
  // A unit without a step leaves the value as it is rather than dividing by zero.
  if (step == 0.0 || !std::isfinite(step) || !std::isfinite(value)) return value;
  return std::floor(value / step + 0.5) * step;
}

// The scaling factor of the entry's current unit serves as the rounding step. The entry is used
// unchecked, so the caller must rule out null first, as WriteAnalogTooltip does for S6 and S7.
double Step(CParameterEntry* entry) {
  double m = 1, o = 0;
  std::u16string unit;
  entry->GetCurrentUnitScaling(m, o, unit);
  return m;
}

// The line y = a x + b with the limits and rounding steps of both sides. The ranges flag is set
// only when both limits were read; without it Fin and Fout answer 0.
struct Relation {
  double a = 0, b = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  double stepX = 0, stepY = 0;
  bool ranges = false;
};

// y for x on the input side; x is moved into what y's range allows.
double Fin(const Relation& r, double& x) {
  if (!r.ranges) return 0;
  double y = r.a * x + r.b;
  // With a = 2, b = 0, y limited to 0..10, steps of 1 and x = 8, y would be 16; x is therefore
  // moved to 10 / 2 = 5 and y becomes 10. The moved x is rounded first and y computed again from
  // it, so that the displayed pair belongs together.
  if (r.a > 0 && (y > r.maxY || y < r.minY)) {
    x = Snap(((y > r.maxY ? r.maxY : r.minY) - r.b) / r.a, r.stepX);
    y = r.b + r.a * x;
  }
  return Snap(y, r.stepY);
}

// x for y on the output side; y is moved into what x's range allows. Without a gain no x gives y:
// the answer is not a number, and the line leaves it out.
double Fout(const Relation& r, double& y) {
  if (!r.ranges) return 0;
  // This test has to precede the division by a. With no gain y equals b whatever x is, so y is set
  // to b, and NumberText later turns the NaN into an empty text.
  if (r.a == 0.0) {
    y = Snap(r.b, r.stepY);
    return std::numeric_limits<double>::quiet_NaN();
  }
  double x = (y - r.b) / r.a;
  // With a = 2, b = 1, x limited to 0..4, steps of 1 and y = 20, x would be 9.5; y is therefore
  // moved to 1 + 2 * 4 = 9 and x becomes 4. As in Fin, the second value is computed again after
  // the first was rounded.
  if (x > r.maxX || (x < r.minX && r.a > 0)) {
    y = Snap(r.b + r.a * (x > r.maxX ? r.maxX : r.minX), r.stepY);
    x = (y - r.b) / r.a;
  }
  return Snap(x, r.stepX);
}

void WriteValuePairLine(SummaryWriter& w, Node* line, double x, double y, CParameterEntry* entryX,
                        CParameterEntry* entryY, const std::u16string& prefix, bool input) {
  const std::u16string numberX = w.EntryNumber(x, entryX), numberY = w.EntryNumber(y, entryY);
  // The known side goes into the label and the resulting side into the text. An input with x = 5
  // V, y = 2 A and the prefix "Current at" reads "Current at 5.0 V" and "2.0 A" at one decimal
  // each; an output swaps x and y.
  const std::u16string& labelNumber = input ? numberX : numberY;
  const std::u16string& textNumber = input ? numberY : numberX;
  // A value that could not be computed is left out of its line.
  if (!labelNumber.empty()) w.ValueElement(line, "label", prefix + u" " + labelNumber);
  if (!Trim(textNumber).empty()) w.ValueElement(line, "text", Trim(textNumber));
}

// Shows an analog relation by its low and high points, taken as stored or else calculated from
// gain, offset and ranges. The caller picks s6, the entry of x. If that, the gain, the offset or
// the entry of y is missing, no tooltip is written.
void WriteAnalogTooltip(SummaryWriter& w, Node* root, const char* key, std::uint16_t setObject,
                        const std::u16string& name, const std::u16string& prefix, bool input, CParameterEntry* s6) {
  AnalogSet set;
  if (!LoadSet(w, setObject, set)) return;
  set.s[6] = s6;
  if (!set.s[0] || !set.s[1] || !set.s[6] || !set.s[7]) return;
  double point[4] = {0, 0, 0, 0};  // xL, yL, xH, yH
  bool stored = true;
  // S2 to S5 fill the points in the order xL, yL, xH, yH. The previous result stands last in the
  // condition, so one failure is remembered while the remaining points are still read.
  for (int i = 0; i < 4; ++i) stored = set.s[2 + i] && set.s[2 + i]->GetValueAsDouble(point[i]) && stored;
  // Four zeros count as no stored points, just like a failed read, and lead to the calculation; a
  // single value other than zero is enough to keep the stored ones.
  if (!stored || (point[0] == 0.0 && point[1] == 0.0 && point[2] == 0.0 && point[3] == 0.0)) {
    Relation r;
    set.s[0]->GetValueAsDouble(r.a);
    set.s[1]->GetValueAsDouble(r.b);
    r.ranges = set.s[6]->GetRange(r.minX, r.maxX) && set.s[7]->GetRange(r.minY, r.maxY);
    r.stepX = Step(set.s[6]);
    r.stepY = Step(set.s[7]);
    point[0] = r.minX;
    point[2] = r.maxX;
    point[1] = r.minY;
    point[3] = r.maxY;
    // The known side starts from the ends of its range, with the low end raised to 0 if negative:
    // an input range of -10..10 begins at x = 0. Fin and Fout take that side by reference and may
    // move it too, so both members of a pair can change here.
    if (input) {
      point[0] = std::max(point[0], 0.0);
      point[1] = Fin(r, point[0]);
      point[3] = Fin(r, point[2]);
    } else {
      point[1] = std::max(point[1], 0.0);
      point[0] = Fout(r, point[1]);
      point[2] = Fout(r, point[3]);
    }
  }
  const std::u16string key16 = korvel::text::Utf8ToUtf16(key);
  Node* tooltip = w.Tooltip(TooltipId(name), key16, name);
  WriteValuePairLine(w, w.WriteLine(tooltip, "PWM_DIGIN1_LOW"), point[0], point[1], set.s[6], set.s[7], prefix, input);
  WriteValuePairLine(w, w.WriteLine(tooltip, "PWM_DIGIN1_HIGH"), point[2], point[3], set.s[6], set.s[7], prefix, input);
  root->append_node(tooltip);
}

// The tooltip of a digital item with its polarity line; null without the polarity's entry. `written`
// tells whether the polarity line got its label and text.
Node* PolarityTooltip(SummaryWriter& w, CSummaryInputOutput& item, const char* key, bool& written) {
  written = false;
  CParameterEntry* entry = item.polarity.GetEntry();
  if (!entry) return nullptr;
  Node* tooltip = w.Tooltip(TooltipId(item.name), korvel::text::Utf8ToUtf16(key), item.name);
  std::u16string text;
  // If this yields no text, the polarity line stays empty and written remains false, while the
  // tooltip is still returned for the caller to judge.
  entry->GetStructMemberValueText(item.polarity.GetMemberId(), text, 6);
  written = w.WriteLabelAndText(w.WriteLine(tooltip, "INDEX_DIGITAL_IO_CONFIGURATION"), entry, SummaryText(658), text);
  return tooltip;
}

// After both lines last holds the result of the active one. With either entry missing nothing is
// written and last keeps what the caller put in, which is the result of the polarity line.
void WriteSelectionLines(SummaryWriter& w, Node* tooltip, const char* key, CParameterEntry* inactive,
                         CParameterEntry* active, bool& last) {
  if (!inactive || !active) return;
  last = w.WriteLabelAndText(w.WriteLine(tooltip, key), inactive, SummaryText(559), w.ValueText(*inactive));
  last = w.WriteLabelAndText(w.WriteLine(tooltip, key), active, SummaryText(560), w.ValueText(*active));
}

// The member is the position of the input's function within 0x4130, and it also selects the entry
// of x: 7 goes with 0x3014, the other position in use, 2, with 0x3004. Without a readable
// operating mode or function there is no tooltip.
void WritePwmTooltip(SummaryWriter& w, Node* root, CSummaryInputOutput& item, int member) {
  CParameterEntry* pwm = w.Find(0x4130, 0);
  std::int64_t mode = 0, function = 0;
  if (!pwm || !OperatingMode(w, mode) || !w.MemberValue(*pwm, member, function)) return;
  CParameterEntry* s6 = w.Find(member == 7 ? 0x3014 : 0x3004, 0);
  switch (function) {
    case 1:
      if (mode == 1 || mode >= 2)
        WriteAnalogTooltip(w, root, "AIF_SET_VALUE", mode == 1 ? 0x4140 : 0x4141, item.name, SetValuePrefix(mode), true,
                           s6);
      break;
    case 2: WriteAnalogTooltip(w, root, "AIF_CURRENT_LIMIT", 0x4140, item.name, SummaryText(196), true, s6); break;
    case 4:
      WriteAnalogTooltip(w, root, "AIF_OFFSET_ADJUST_SET_VALUE", 0x4144, item.name, SetValuePrefix(mode), true, s6);
      break;
    default: break;
  }
}

void WriteDigitalInputs(SummaryWriter& w, Node* root, std::vector<CSummaryInputOutput>& digital) {
  // A pass of its own is needed because the key for function 3 depends on whether some input has
  // function 2, and that input may come later in the list: with one present function 3 is written
  // as DIF_DIRECTION, otherwise as DIF_ENABLE.
  bool anyEnable2 = false;
  for (const CSummaryInputOutput& item : digital) {
    std::int64_t f = 0;
    if (ReadReference(item.inputFunction, f) && f == 2) anyEnable2 = true;
  }
  for (CSummaryInputOutput& item : digital) {
    std::int64_t f = 0;
    if (!ReadReference(item.inputFunction, f) || f < 1 || f > 9) continue;
    bool written = false;
    // For functions whose polarity is all there is to show: a tooltip without polarity text stays
    // unattached and so does not appear.
    auto polarityOnly = [&](const char* key) {
      if (Node* tooltip = PolarityTooltip(w, item, key, written); tooltip && written) root->append_node(tooltip);
    };
    switch (f) {
      case 1:
      case 2: polarityOnly("DIF_ENABLE"); break;
      case 3: polarityOnly(anyEnable2 ? "DIF_DIRECTION" : "DIF_ENABLE"); break;
      case 4: polarityOnly("DIF_DIRECTION"); break;
      case 5: {
        CParameterEntry* deceleration = w.Find(0x4110, 3);
        if (!deceleration) break;
        Node* tooltip = PolarityTooltip(w, item, "DIF_STOP", written);
        if (!tooltip) break;
        // For this function the deceleration line decides whether the tooltip is kept; the result
        // of the polarity line is not consulted.
        const bool last = w.WriteLabelAndText(w.WriteLine(tooltip, "DIF_STOP"), deceleration, SummaryText(319),
                                              w.ValueText(*deceleration));
        if (last) root->append_node(tooltip);
        break;
      }
      case 6: {
        std::int64_t mode = 0;
        if (!OperatingMode(w, mode)) break;
        Node* tooltip = PolarityTooltip(w, item, "AIF_SET_VALUE", written);
        if (!tooltip) break;
        // Starts from the polarity result, which alone decides when the mode is below 1 or a
        // selection entry is missing.
        bool last = written;
        if (mode == 1)
          WriteSelectionLines(w, tooltip, "DIF_SET_VALUE_SELECTION", w.Find(0x4140, 3), w.Find(0x4140, 4), last);
        if (mode >= 2)
          WriteSelectionLines(w, tooltip, "DIF_SET_VALUE_SELECTION", w.Find(0x4141, 3), w.Find(0x4141, 4), last);
        if (last) root->append_node(tooltip);
        break;
      }
      case 7: WritePwmTooltip(w, root, item, 2); break;
      case 8: {
        Node* tooltip = PolarityTooltip(w, item, "AIF_CURRENT_LIMIT", written);
        if (!tooltip) break;
        bool last = written;
        WriteSelectionLines(w, tooltip, "DIF_CURRENT_LIMIT_SELECTION", w.Find(0x4140, 3), w.Find(0x4140, 4), last);
        if (last) root->append_node(tooltip);
        break;
      }
      case 9: WritePwmTooltip(w, root, item, 7); break;
      default: break;
    }
  }
}

// Describes a comparator output by its mode, polarity and limits. Object 0x4125 is worded with
// directions (CCW, CW), the other object passed in, 0x4126, with signs (+, -).
void WriteComparatorTooltip(SummaryWriter& w, Node* root, CSummaryInputOutput& item, const char* key,
                            std::uint16_t object) {
  CParameterEntry* configuration = w.Find(object, 4);
  if (!configuration) return;
  const bool speed = object == 0x4125;
  const std::u16string heading = SummaryText(speed ? 383 : 401), both = SummaryText(speed ? 270 : 407),
                       positive = SummaryText(speed ? 268 : 402), negative = SummaryText(speed ? 269 : 406);
  std::int64_t mode = -1, selection = 0;
  // The mode later indexes modeTexts and, reduced by one, the rows of kPolarityTexts, so this
  // range check must come before both. A further mode would need its own row and limit case.
  if (!w.MemberValue(*configuration, 0, mode) || mode < 0 || mode > 3) return;
  w.MemberValue(*configuration, 1, selection);
  std::vector<std::u16string> modeTexts;
  configuration->GetMemberValueTexts(configuration->GetStructMemberName(0), modeTexts, 1);
  if (static_cast<std::size_t>(mode) >= modeTexts.size() || modeTexts[static_cast<std::size_t>(mode)].empty()) return;

  // Created only after the mode and its text proved usable, so it has content and is attached at
  // the end without looking at what the later lines returned.
  Node* tooltip = w.Tooltip(TooltipId(item.name), korvel::text::Utf8ToUtf16(key), item.name);
  w.WriteLabelAndText(w.WriteLine(tooltip, "INDEX_DIGITAL_IO_CONFIGURATION"), configuration, SummaryText(674),
                      modeTexts[static_cast<std::size_t>(mode)]);
  std::int64_t polarity = -1;
  CParameterEntry* polarityEntry = item.polarity.GetEntry();
  // The polarity is either one member of a structure or the whole value of the entry, depending on
  // whether the reference names a member.
  const bool polarityRead = polarityEntry && (item.polarity.HasMember() ? polarityEntry->GetStructMemberValue(
                                                                              item.polarity.GetMemberId(), polarity)
                                                                        : polarityEntry->GetValue(polarity));
  if (mode >= 1 && polarityRead && (polarity == 0 || polarity == 1)) {
    // Rows are modes 1 to 3 and columns polarity 0 and 1: mode 2 with polarity 1 takes row 1,
    // column 1, which is text 273, "Low - In Range". Mode 0 has no row, hence the test for at
    // least 1 above.
    static const int kPolarityTexts[3][2] = {{272, 271}, {274, 273}, {361, 360}};
    w.WriteLabelAndText(w.WriteLine(tooltip, "INDEX_DIGITAL_IO_CONFIGURATION"), configuration, SummaryText(658),
                        SummaryText(kPolarityTexts[mode - 1][polarity]));
  }
  CParameterEntry* lower = w.Find(object, 1);
  CParameterEntry* upper = w.Find(object, 2);
  CParameterEntry* limit = w.Find(object, 3);
  double v = 0, l = 0;
  switch (mode) {
    case 1:
      if (upper && upper->GetValueAsDouble(v)) {
        // The heading line carries the sign, so the limit is printed as a magnitude: for the speed
        // object -500 gives "CW" and 500, unless the selection is 1, which names both directions.
        w.WriteLabelAndText(w.WriteLine(tooltip, "UPPER_LIMIT"), configuration, heading,
                            selection == 1 ? both : (v < 0 ? negative : positive));
        w.WriteLabelAndText(w.WriteLine(tooltip, "UPPER_LIMIT"), upper, SummaryText(265),
                            w.EntryNumber(std::fabs(v), upper));
      }
      break;
    case 2:
      // Both limits must be readable, otherwise neither appears.
      if (upper && lower && upper->GetValueAsDouble(v) && lower->GetValueAsDouble(l)) {
        w.WriteLabelAndText(w.WriteLine(tooltip, "UPPER_LIMIT"), configuration, heading,
                            selection == 1 ? both : (v < 0 && l < 0 ? negative : positive));
        w.WriteLabelAndText(w.WriteLine(tooltip, "UPPER_LIMIT"), upper, SummaryText(266),
                            w.EntryNumber(std::fabs(v), lower));
        w.WriteLabelAndText(w.WriteLine(tooltip, "LOWER_LIMIT"), lower, SummaryText(267),
                            w.EntryNumber(std::fabs(l), lower));
      }
      break;
    case 3:
      if (limit && limit->GetValueAsDouble(v))
        w.WriteLabelAndText(w.WriteLine(tooltip, "UPPER_LIMIT"), limit, SummaryText(265),
                            w.EntryNumber(std::fabs(v), limit));
      break;
    default: break;
  }
  root->append_node(tooltip);
}

// Walks the same list as WriteDigitalInputs but looks at the output function, so items without a
// readable one are passed over.
void WriteDigitalOutputs(SummaryWriter& w, Node* root, std::vector<CSummaryInputOutput>& digital) {
  for (CSummaryInputOutput& item : digital) {
    std::int64_t g = 0;
    if (!ReadReference(item.outputFunction, g)) continue;
    bool written = false;
    auto polarityOnly = [&](const char* key) {
      if (Node* tooltip = PolarityTooltip(w, item, key, written); tooltip && written) root->append_node(tooltip);
    };
    switch (g) {
      case 1: polarityOnly("DOF_FAULT_READY"); break;
      case 2: WriteComparatorTooltip(w, root, item, "DOF_SPEED_COMPARATOR", 0x4125); break;
      case 3: polarityOnly("DOF_COMMUTATION_FREQ"); break;
      case 4: WriteComparatorTooltip(w, root, item, "DOF_CURRENT_COMPARATOR", 0x4126); break;
      default: break;
    }
  }
}

// The entry of x is the quantity each input refers to. Function 3 writes nothing here, since
// WriteSpeedSensorSection is the one that looks for it.
void WriteAnalogInputs(SummaryWriter& w, Node* root, std::vector<CSummaryInputOutput>& inputs) {
  std::int64_t mode = 0;
  if (!OperatingMode(w, mode)) return;
  for (CSummaryInputOutput& input : inputs) {
    std::int64_t a = 0;
    if (!ReadReference(input.function, a)) continue;
    CParameterEntry* s6 = input.quantity.GetEntry();
    switch (a) {
      case 1:
        if (mode >= 1)
          WriteAnalogTooltip(w, root, "AIF_SET_VALUE", mode == 1 ? 0x4140 : 0x4141, input.name, SetValuePrefix(mode),
                             true, s6);
        break;
      case 2: WriteAnalogTooltip(w, root, "AIF_CURRENT_LIMIT", 0x4140, input.name, SummaryText(196), true, s6); break;
      case 4:
        WriteAnalogTooltip(w, root, "AIF_OFFSET_ADJUST_SET_VALUE", 0x4144, input.name, SetValuePrefix(mode), true, s6);
        break;
      case 5: WriteAnalogTooltip(w, root, "AIF_SPEED_RAMP", 0x4145, input.name, SummaryText(211), true, s6); break;
      default: break;
    }
  }
}

// The operating mode only acts as a gate: if it cannot be read no output is described, but its
// value does not influence the tooltips.
void WriteAnalogOutputs(SummaryWriter& w, Node* root, std::vector<CSummaryInputOutput>& outputs) {
  std::int64_t mode = 0;
  if (!OperatingMode(w, mode)) return;
  for (CSummaryInputOutput& output : outputs) {
    std::int64_t g = 0;
    if (!ReadReference(output.function, g)) continue;
    // The functions share the relation in 0x4133 and differ in the entry of x and the prefix.
    // Passing false for input makes the calculation start from the range of y, the output side.
    switch (g) {
      case 2:
      case 3:
      case 6:
        WriteAnalogTooltip(w, root, "AOF_CURRENT_SET", 0x4133, output.name, SummaryText(196), false, w.Find(0x3000, 0));
        break;
      case 4:
      case 5:
      case 7:
        WriteAnalogTooltip(w, root, "AOF_SPEED_RAMP", 0x4133, output.name, SummaryText(199), false, w.Find(0x3002, 0));
        break;
      case 8:
        WriteAnalogTooltip(w, root, "AOF_TEMP_POWER_STAGE", 0x4133, output.name, SummaryText(593), false,
                           w.Find(0x3011, 1));
        break;
      default: break;
    }
  }
}

}  // namespace

// An unknown id gives an empty text rather than an error; used as a label it still produces an
// empty label element.
std::u16string SummaryText(int id) {
  for (const SummaryTextEntry& entry : kSummaryTexts) {
    if (entry.id == id) return entry.text;
  }
  return {};
}

// A failed CreateMapping does not stop the construction; WriteMapping then finds no block and
// Update returns false.
CConfigurationSummary::CConfigurationSummary(CConfigurationSource* configuration,
                                             CParameterConnectionManagerBase* connections)
    : m_configuration(configuration), m_connections(connections) {
  CreateMapping();
}

CConfigurationSummary::~CConfigurationSummary() {
  m_mapping.Close();
  m_text.clear();
}

// The process id is appended in upper-case hexadecimal without leading zeros, so process 4660 ends
// in "1234". A reader of the block has to form the name in the same way.
std::string CConfigurationSummary::MappingName(std::uint32_t processId) {
  char id[16];
  std::snprintf(id, sizeof id, "%X", processId);
  return std::string("Local\\") + kMappingStem + id;
}

bool CConfigurationSummary::CreateMapping() {
  if (m_mapping.IsMapped()) return true;
  // The block is created for this user only, and one that exists already is taken only when it is this
  // user's and nobody else may reach it: another local user cannot feed the controls a summary.
  bool existed = false;
  korvel::system::FileMapping mapping;
  if (mapping.Create(MappingName(static_cast<std::uint32_t>(getpid())), kMappingSize, existed) !=
          korvel::system::Status::Ok ||
      mapping.Size() < kMappingSize)
    return false;
  // The member takes over the block only after its creation and size are confirmed, so after a
  // failure it stays unmapped and a later call can try again.
  m_mapping = std::move(mapping);
  return true;
}

// The stored text is replaced even when building fails, whereas the block changes only if there is
// a text and it fits.
bool CConfigurationSummary::Update(bool adjust) {
  m_text = BuildXml(adjust);
  if (m_text.empty()) return false;
  return WriteMapping();
}

bool CConfigurationSummary::WriteMapping() {
  // A longer text would be cut into a malformed document: the block keeps its previous summary.
  if (!m_mapping.IsMapped() || m_text.size() > kMaximumLength) return false;
  auto* bytes = static_cast<std::uint8_t*>(m_mapping.Data());
  std::size_t at = 0;
  // The low byte goes first whatever the byte order of the machine, so 'A' is stored as 41 00.
  for (char16_t unit : m_text) {
    bytes[at++] = static_cast<std::uint8_t>(unit & 0xFF);
    bytes[at++] = static_cast<std::uint8_t>(unit >> 8);
  }
  // Clearing the rest ends the text and removes what a longer earlier summary left behind. The
  // subtraction relies on kMaximumLength characters taking no more than kMappingSize bytes;
  // raising one without the other would make it wrap around.
  std::memset(bytes + at, 0, kMappingSize - at);
  return true;
}

// The dictionary copy is held here until the text is finished, because the writer and the resolved
// references point into it. Each return before the end yields an empty text, which Update reports
// as failure.
std::u16string CConfigurationSummary::BuildXml(bool adjust) {
  if (!m_configuration) return {};
  auto dictionary = std::make_unique<CParameterDictionary>();
  CSummaryInputsOutputs io;
  if (!m_configuration->CopyParameterDictionary(*dictionary) || !m_configuration->HasDeviceIdentity() ||
      !m_configuration->CopyInputsOutputs(io) || !m_connections)
    return {};
  // The copies' references reach the copied dictionary, whose values are read below.
  for (auto* list : {&io.digital, &io.analogInputs, &io.analogOutputs}) {
    for (CSummaryInputOutput& item : *list) {
      for (CParameterReference* reference :
           {&item.function, &item.quantity, &item.inputFunction, &item.outputFunction, &item.polarity})
        dictionary->ResolveReference(reference, nullptr);
    }
  }
  // Values the controller does not give stay as the copy holds them. A controller that does not answer its
  // statusword (one left in its download mode, say) is not asked for every other value in turn, each read
  // waiting its time-out on the thread that wants the summary.
  CParameterEntry* statusword = dictionary->FindEntry(kStatuswordIndex, 0);
  // When the dictionary has no statusword there is nothing to probe with, and the full read goes
  // ahead.
  if (statusword == nullptr || m_connections->ReadEntry(statusword, nullptr, 0))
    m_connections->ReadAllEntries(dictionary.get(), nullptr, nullptr, 0);
  // Done even when the values were not read, because the number texts take their unit and step
  // from these entries.
  m_connections->RefreshUnits(dictionary.get());
  // The configuration in 0x4130 is a requirement for the summary as a whole: without it no
  // document is started.
  if (!dictionary->FindEntry(0x4130, 0)) return {};

  SummaryWriter w(*dictionary);
  // The declaration names UTF-8 because the writer stores its strings that way; GetXmlText
  // delivers wide characters, which is what WriteMapping splits into bytes.
  w.Parser().SetDeclarationAttribute(u"version", u"1.0");
  w.Parser().SetDeclarationAttribute(u"encoding", u"utf-8");
  Node* root = w.Element("configuration");
  w.Attribute(root, "type", adjust ? u"adjust" : u"update");
  // The order of these calls is the order of the tooltips in the document, as each section appends
  // to the end of the root.
  WriteMotorSection(w, root);
  WriteRotorPositionSection(w, root);
  WriteSpeedSensorSection(w, root, io.analogInputs);
  if (!io.digital.empty()) {
    WriteDigitalInputs(w, root, io.digital);
    WriteDigitalOutputs(w, root, io.digital);
  }
  WriteAnalogInputs(w, root, io.analogInputs);
  WriteAnalogOutputs(w, root, io.analogOutputs);
  // The root may join the document last because its nodes already come from the same pool; it has
  // to be attached before GetXmlText, or the text would lack it.
  w.Doc().append_node(root);
  CStdStr<WCHAR> text;
  if (!w.Parser().GetXmlText(text)) return {};
  return text;
}
