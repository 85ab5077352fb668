#include "dtm/vantra/online/ConfigurationSummary.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/XmlParser.h"
#include "platform/text/codec.h"

namespace {

using Node = rapidxml::xml_node<char>;
using Document = rapidxml::xml_document<char>;

constexpr char kMappingStem[] = "D54CC344-E8C7-45E8-BA77-";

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

std::u16string Trim(const std::u16string& text) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t first = 0, last = text.size();
  while (first < last && space(text[first])) ++first;
  while (last > first && space(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::u16string PolarityText(std::int64_t value) {
  if (value == 0) return SummaryText(672);
  if (value == 1) return SummaryText(673);
  return {};
}

// A fixed-point number with `decimals` places, a space and the unit when there is one; empty for a
// number that is not finite (it is left out rather than printed as "nan" or "inf").
std::u16string NumberText(double value, int decimals, const std::u16string& unit) {
  if (!std::isfinite(value)) return {};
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
  explicit SummaryWriter(CParameterDictionary& dictionary) : m_dictionary(dictionary) {}

  Document& Doc() { return m_parser.GetDocument(); }
  XML_PARSER& Parser() { return m_parser; }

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
  Node* Tooltip(const std::u16string& id, const std::u16string& type, const std::u16string& description) {
    Node* tooltip = Element("tooltip");
    Attribute(tooltip, "id", id);
    Attribute(tooltip, "type", type);
    Attribute(tooltip, "description", description);
    return tooltip;
  }

  CParameterEntry* Find(std::uint16_t index, std::uint8_t subIndex) { return m_dictionary.FindEntry(index, subIndex); }

  Node* WriteLine(Node* tooltip, const char* key) {
    Node* line = Element("line");
    Attribute(line, "description", korvel::text::Utf8ToUtf16(key));
    tooltip->append_node(line);
    return line;
  }

  std::u16string ValueText(CParameterEntry& entry) {
    int format = 0, decimals = 0;
    entry.GetFormatAndDecimals(format, decimals);
    std::u16string text, unit;
    if (format == 2 || format == 3 || format == 4) {
      double value = 0;
      if (!entry.GetValueAsDouble(value)) return {};
      double m = 1, o = 0;
      entry.GetCurrentUnitScaling(m, o, unit);
      return NumberText(value, decimals, unit);
    }
    if (!entry.GetValueText(text, unit, 1)) return {};
    return text;
  }

  void WriteEntryLabelAndValue(Node* line, CParameterEntry* entry) {
    if (!entry) return;
    std::u16string label;
    if (entry->GetLabel(label) && !label.empty()) ValueElement(line, "label", label);
    const std::u16string text = ValueText(*entry);
    if (!text.empty()) ValueElement(line, "text", text);
  }

  bool WriteEntryLabelAndText(Node* line, CParameterEntry* entry, const std::u16string& text) {
    if (!entry || text.empty()) return false;
    std::u16string label;
    if (entry->GetLabel(label) && !label.empty()) ValueElement(line, "label", label);
    ValueElement(line, "text", Trim(text));
    return true;
  }

  // The tooltip attributes of the fixed sections: the motor type's number and its named text.
  Node* MotorTooltip(const std::u16string& id, CParameterEntry& motorType) {
    std::int64_t value = 0;
    motorType.GetValue(value);
    char number[16];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(static_cast<std::int32_t>(value)));
    std::u16string description, unit;
    motorType.GetValueText(description, unit, 6);
    return Tooltip(id, korvel::text::Utf8ToUtf16(number), description);
  }

  bool MemberValue(CParameterEntry& entry, int member, std::int64_t& value) {
    const std::u16string name = entry.GetStructMemberName(member);
    return !name.empty() && entry.GetStructMemberValue(name, value);
  }

  void PolarityLine(Node* tooltip, CParameterEntry* sensor, int member) {
    Node* line = WriteLine(tooltip, "SUBINDEX_SENSOR_POLARITY");
    std::int64_t value = 0;
    if (sensor && MemberValue(*sensor, member, value)) WriteEntryLabelAndText(line, sensor, PolarityText(value));
  }

 private:
  char* Copy(const std::string& text) { return Doc().allocate_string(text.c_str(), text.size() + 1); }

  XML_PARSER m_parser;
  CParameterDictionary& m_dictionary;
};

void WriteMotorSection(SummaryWriter& w, Node* root) {
  CParameterEntry* motorType = w.Find(0x4000, 0);
  if (!motorType) return;
  Node* tooltip = w.MotorTooltip(u"tt_motor", *motorType);
  root->append_node(tooltip);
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

void WriteSpeedSensorSection(SummaryWriter& w, Node* root) {
  CParameterEntry* motorType = w.Find(0x4000, 0);
  if (!motorType) return;
  Node* tooltip = w.MotorTooltip(u"tt_speedSensor", *motorType);
  std::int64_t sensorType = -1;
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
    case 2:
      // The analog input that measures the speed is named here once the input/output model is wired in.
      w.WriteLine(tooltip, "SUBINDEX_ANALOG_INPUTS_CONFIGURATION");
      w.WriteEntryLabelAndValue(w.WriteLine(tooltip, "SUBINDEX_TACHO_CONSTANT"), w.Find(0x4010, 4));
      w.PolarityLine(tooltip, sensor, 0);
      break;
    default: return;
  }
  root->append_node(tooltip);
}

}  // namespace

std::u16string SummaryText(int id) {
  for (const SummaryTextEntry& entry : kSummaryTexts) {
    if (entry.id == id) return entry.text;
  }
  return {};
}

CConfigurationSummary::CConfigurationSummary(CConfigurationSource* configuration,
                                             CParameterConnectionManagerBase* connections)
    : m_configuration(configuration), m_connections(connections) {
  CreateMapping();
}

CConfigurationSummary::~CConfigurationSummary() {
  m_mapping.Close();
  m_text.clear();
}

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
  m_mapping = std::move(mapping);
  return true;
}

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
  for (char16_t unit : m_text) {
    bytes[at++] = static_cast<std::uint8_t>(unit & 0xFF);
    bytes[at++] = static_cast<std::uint8_t>(unit >> 8);
  }
  std::memset(bytes + at, 0, kMappingSize - at);
  return true;
}

std::u16string CConfigurationSummary::BuildXml(bool adjust) {
  if (!m_configuration) return {};
  auto dictionary = std::make_unique<CParameterDictionary>();
  if (!m_configuration->CopyParameterDictionary(*dictionary) || !m_configuration->HasDeviceIdentity() ||
      !m_configuration->HasInputsOutputs() || !m_connections)
    return {};
  // Values the controller does not give stay as the copy holds them.
  m_connections->ReadAllEntries(dictionary.get(), nullptr, nullptr, 0);
  m_connections->RefreshUnits(dictionary.get());
  if (!dictionary->FindEntry(0x4130, 0)) return {};

  SummaryWriter w(*dictionary);
  w.Parser().SetDeclarationAttribute(u"version", u"1.0");
  w.Parser().SetDeclarationAttribute(u"encoding", u"utf-8");
  Node* root = w.Element("configuration");
  w.Attribute(root, "type", adjust ? u"adjust" : u"update");
  WriteMotorSection(w, root);
  WriteRotorPositionSection(w, root);
  WriteSpeedSensorSection(w, root);
  w.Doc().append_node(root);
  CStdStr<WCHAR> text;
  if (!w.Parser().GetXmlText(text)) return {};
  return text;
}
