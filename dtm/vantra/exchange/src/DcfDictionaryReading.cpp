// The DCF file's object dictionary: the three object lists and the sections of the objects they name,
// read as the files of other tools write them, with a file message for every part not read and every
// part read with a remark.
#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>

#include "DcfSections.h"
#include "common/ZubDataConversion.h"
#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/IniFileParser.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"

using korvel::exchange::IsRunning;
using korvel::exchange::dcf::CSection;
using korvel::exchange::dcf::KeyNumber;
using korvel::exchange::dcf::Place;

namespace {

constexpr const char16_t* kObjectLists[] = {u"MandatoryObjects", u"OptionalObjects", u"ManufacturerObjects"};
constexpr const char16_t* kCommissioningSections[] = {u"DeviceComissioning", u"DeviceCommissioning"};

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  const char16_t f = Folded(c);
  return f >= u'a' && f <= u'f' ? f - u'a' + 10 : -1;
}

// The number of the hexadecimal digits of `text` from `from` to `to`; -1 when one is no digit.
long HexNumber(const CStdStr<WCHAR>& text, std::size_t from, std::size_t to) {
  if (from >= to) return -1;
  long value = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool EndsWithNoCase(const CStdStr<WCHAR>& text, std::size_t from, const char16_t* tail) {
  const std::u16string_view t(tail);
  if (text.size() - from != t.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (Folded(text[from + i]) != t[i]) return false;
  }
  return true;
}

CStdStr<WCHAR> Formatted(unsigned id, auto... values) {
  CStdStr<WCHAR> text;
  text.Format(CStdStr<WCHAR>(id).c_str(), values...);
  return text;
}

// The sections of one object in the file: its own, its sub-objects' by sub-index, and the values and names
// of a compact object.
struct ObjectSections {
  CSection* own = nullptr;
  std::map<int, CSection*> subs;
  CSection* values = nullptr;
  CSection* names = nullptr;
};

// A text relative to the node id: "$NODEID", "$NODEID+n" or "n+$NODEID" (blanks around "+" allowed; n in
// decimal or "0x" hexadecimal). What its resolution gives.
enum class Relative { No, Resolved, NoNodeId, BadForm };

}  // namespace

class CDcfParameterFile::DictionaryReader {
 public:
  DictionaryReader(CDcfParameterFile& file, CObjectDictionary& dictionary, CParameterProcessBase* process,
                   RunningFlag* running)
      : m_file(file), m_parser(*file.m_pParser), m_dictionary(dictionary), m_process(process), m_running(running) {}

  int Read() {
    ScanSections();
    std::uint32_t progress = 0;
    int result = 1;
    for (const char16_t* list : kObjectLists) {
      if (!IsRunning(m_running)) break;
      if (!ReadList(list, progress)) result = 0;
    }
    return result;
  }

 private:
  // Every object's sections, found by their names once: "%.4X", "%.4Xsub%X" (any case), "%.4XValue" and
  // "%.4XName". Of sections of one name, the first counts.
  void ScanSections() {
    for (const auto& element : m_parser.GetElements()) {
      if (!element->IsSection()) continue;
      auto* section = static_cast<CSection*>(element.get());
      const CStdStr<WCHAR>& name = section->GetText();
      if (name.size() < 4) continue;
      const long index = HexNumber(name, 0, 4);
      if (index < 0) continue;
      ObjectSections& object = m_sections[static_cast<std::uint16_t>(index)];
      if (name.size() == 4) {
        if (object.own == nullptr) object.own = section;
      } else if (name.size() > 7 && name.size() <= 9 && EndsWithNoCase(name.Left(7), 4, u"sub")) {
        const long sub = HexNumber(name, 7, name.size());
        if (sub >= 0) object.subs.emplace(static_cast<int>(sub), section);
      } else if (EndsWithNoCase(name, 4, u"value")) {
        if (object.values == nullptr) object.values = section;
      } else if (EndsWithNoCase(name, 4, u"name")) {
        if (object.names == nullptr) object.names = section;
      }
    }
  }

  void Refuse(const CStdStr<WCHAR>& place, std::uint16_t index, std::uint8_t subIndex, const CStdStr<WCHAR>& text) {
    m_file.ReportFileMessage(1, place, index, subIndex, text);
  }
  void Remark(const CStdStr<WCHAR>& place, std::uint16_t index, std::uint8_t subIndex, const CStdStr<WCHAR>& text) {
    m_file.ReportFileMessage(2, place, index, subIndex, text);
  }

  void Advance(std::uint32_t& progress, std::uint32_t steps) {
    progress += steps;
    if (m_process != nullptr) {
      m_process->ReportProgress(progress);
      std::this_thread::yield();
    }
  }

  // One object list: "SupportedObjects", then the keys 1, 2 ... with the indexes of the objects, read in
  // their order. Keys beyond "SupportedObjects" are read too; a key that is missing below it only counts
  // for the progress.
  int ReadList(const CStdStr<WCHAR>& name, std::uint32_t& progress) {
    // Of lists given twice, the first counts (as for the objects' sections), whatever was read before.
    CSection* section = m_parser.FirstSection(name);
    std::uint32_t count = 0;
    int result = 1;
    if (section == nullptr) {
      Refuse(Place(name), 0xFFFF, 0xFF, Formatted(IDS_EXCHANGE_DCF_NO_SECTION, name.c_str()));
      return 0;
    }
    CStdStr<WCHAR> supported;
    if (!CIniFileParser::GetValue(section, u"SupportedObjects", supported)) {
      Refuse(Place(name), 0xFFFF, 0xFF, Formatted(IDS_EXCHANGE_DCF_NO_KEY, u"SupportedObjects"));
      result = 0;
    } else if (!CAsciiDataConversion::TextToUInt32(supported, count)) {
      Refuse(Place(name), 0xFFFF, 0xFF,
             Formatted(IDS_EXCHANGE_DCF_NOT_A_NUMBER, u"SupportedObjects", supported.c_str()));
      result = 0;
      count = 0;
    }
    std::map<std::uint32_t, const CIniFileParser::CSectionLine*> keys;
    for (const auto& element : section->GetElements()) {
      std::uint32_t number = 0;
      if (element->IsLine() && KeyNumber(element->GetText(), number) && number >= 1) {
        keys.emplace(number, static_cast<const CIniFileParser::CSectionLine*>(element.get()));
      }
    }
    if (!keys.empty() && keys.rbegin()->first > count && result != 0) {
      Remark(Place(name), 0xFFFF, 0xFF, Formatted(IDS_EXCHANGE_DCF_BEYOND_SUPPORTED, count, keys.rbegin()->first));
    }
    std::uint32_t done = 0;
    for (const auto& [number, line] : keys) {
      if (!IsRunning(m_running)) return 0;
      if (number <= count && number - done > 1) Advance(progress, number - done - 1);
      std::uint16_t index = 0;
      if (!CAsciiDataConversion::TextToUInt16(line->GetValue(), index)) {
        Refuse(Place(name), 0xFFFF, 0xFF,
               Formatted(IDS_EXCHANGE_DCF_NO_OBJECT_INDEX, line->GetText().c_str(), line->GetValue().c_str()));
      } else if (!m_read.insert(index).second) {
        Remark(Place(name), index, 0xFF, Formatted(IDS_EXCHANGE_DCF_LISTED_AGAIN, static_cast<unsigned>(index)));
      } else if (!ReadObject(name, index)) {
        result = 0;
      }
      Advance(progress, 1);
      done = std::max(done, std::min(number, count));
    }
    if (result != 0 && !IsRunning(m_running) && done < count) result = 0;
    if (done < count) Advance(progress, count - done);
    return result;
  }

  int ReadObject(const CStdStr<WCHAR>& list, std::uint16_t index) {
    const auto found = m_sections.find(index);
    if (found == m_sections.end() || found->second.own == nullptr) {
      const CStdStr<WCHAR> name = korvel::exchange::dcf::ObjectName(index);
      Refuse(Place(list), index, 0xFF,
             Formatted(IDS_EXCHANGE_DCF_LISTED_WITHOUT_SECTION, static_cast<unsigned>(index), name.c_str()));
      return 0;
    }
    const ObjectSections& sections = found->second;
    // Up to 256: sub-indexes 0 to 255.
    std::uint16_t subNumber = 0;
    if (CIniFileParser::GetValue(sections.own, u"SubNumber", m_text) &&
        CAsciiDataConversion::TextToUInt16(m_text, subNumber) && subNumber > 0 && subNumber <= 256) {
      const bool anyNamed = std::any_of(sections.subs.begin(), sections.subs.end(),
                                        [](const auto& sub) { return sub.second->FindLine(u"ParameterName"); });
      if (anyNamed) return ReadStructured(index, sections, subNumber);
      // Not one of the sub-objects it counts is in the file: the object is read from its own section, as
      // the file would be written again (an object without sub-objects is no record in the format).
      for (const auto& [sub, section] : sections.subs) {
        Refuse(Place(section->GetText()), index, static_cast<std::uint8_t>(sub),
               CStdStr<WCHAR>(IDS_EXCHANGE_DCF_SUB_NO_NAME));
      }
      Remark(Place(sections.own->GetText()), index, 0xFF,
             Formatted(IDS_EXCHANGE_DCF_SUBNUMBER, static_cast<unsigned>(subNumber), 0u));
    }
    std::uint8_t compact = 0;
    if (CIniFileParser::GetValue(sections.own, u"CompactSubObj", m_text) &&
        CAsciiDataConversion::TextToUInt8(m_text, compact)) {
      return ReadCompact(index, sections, compact);
    }
    if (!IsRunning(m_running)) return 1;
    CObjectEntry entry;
    if (!ReadEntry(entry, index, 0, *sections.own)) {
      m_file.ReportEntryError(&entry, 4, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
      return 0;
    }
    return m_dictionary.AddEntry(&entry) ? 1 : 0;
  }

  // Index, name and object type of a structured object; a missing name is reported.
  bool ReadHead(std::uint16_t index, CSection& own, CStructuredObjectEntry& structure) {
    structure.SetIndex(index);
    CStdStr<WCHAR> text;
    if (!CIniFileParser::GetValue(&own, u"ParameterName", text)) {
      m_file.ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
      Refuse(Place(own.GetText()), index, 0xFF, CStdStr<WCHAR>(IDS_EXCHANGE_DCF_NO_NAME));
      return false;
    }
    structure.SetName(text);
    structure.SetObjectType(KeyNumber(&own, u"ObjectType", 7, &CAsciiDataConversion::TextToUInt8));
    return true;
  }

  bool AddStructure(CStructuredObjectEntry& structure) {
    if (!IsRunning(m_running)) return true;
    if (m_dictionary.AddEntry(&structure)) return true;
    m_file.ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
    return false;
  }

  // A record or array stored explicitly: every sub-object section of the object, in the order of the
  // sub-indexes, also those missing between others or lying beyond "SubNumber".
  int ReadStructured(std::uint16_t index, const ObjectSections& sections, unsigned subNumber) {
    CStructuredObjectEntry structure;
    structure.Reset();
    if (!IsRunning(m_running)) return 1;
    if (!ReadHead(index, *sections.own, structure)) return 0;
    int result = 1;
    unsigned read = 0;
    for (const auto& [sub, section] : sections.subs) {
      if (!IsRunning(m_running)) return 0;
      const auto subIndex = static_cast<std::uint8_t>(sub);
      if (!section->FindLine(u"ParameterName")) {
        Refuse(Place(section->GetText()), index, subIndex, CStdStr<WCHAR>(IDS_EXCHANGE_DCF_SUB_NO_NAME));
        continue;
      }
      ++read;
      CObjectEntry entry;
      if (!ReadEntry(entry, index, subIndex, *section)) {
        m_file.ReportEntryError(&entry, 4, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
        result = 0;
        continue;
      }
      structure.AddSubEntry(&entry);
    }
    if (read != subNumber) {
      Remark(Place(sections.own->GetText()), index, 0xFF,
             Formatted(IDS_EXCHANGE_DCF_SUBNUMBER, static_cast<unsigned>(subNumber), read));
    }
    if (result == 0) return 0;
    return AddStructure(structure) ? 1 : 0;
  }

  // An array stored compactly: sub-index 0 with the number of entries, and the entries alike, named and
  // valued by the object's "Name" and "Value" sections where those give them.
  int ReadCompact(std::uint16_t index, const ObjectSections& sections, std::uint8_t count) {
    CSection& own = *sections.own;
    CStructuredObjectEntry structure;
    structure.Reset();
    if (!IsRunning(m_running)) return 1;
    if (!ReadHead(index, own, structure)) return 0;
    const CStdStr<WCHAR> objectName = structure.GetName();
    if (!IsRunning(m_running)) return 1;
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetObjectType(7);
    int result = 1;
    ReadDataType(entry, own, 0, CStdStr<WCHAR>());
    const std::int32_t dataType = entry.GetDataType();
    CStdStr<WCHAR> access;
    CStdStr<WCHAR> objFlags;
    CIniFileParser::GetValue(&own, u"AccessType", access);
    CIniFileParser::GetValue(&own, u"ObjFlags", objFlags);
    const CStdStr<WCHAR> lowLimit = Text(own, u"LowLimit");
    const CStdStr<WCHAR> highLimit = Text(own, u"HighLimit");
    const CStdStr<WCHAR> defaultValue = Text(own, u"DefaultValue");
    const std::uint8_t pdoMapping = KeyNumber(&own, u"PDOMapping", 0, &CAsciiDataConversion::TextToUInt8);
    if (!IsRunning(m_running)) return 1;

    // Sub-index 0 holds the number of entries: the other tools' N entries after it, the descriptions' N in
    // all.
    const int last = m_file.m_bOutsideFile ? count : count - 1;
    entry.SetSubIndex(0);
    entry.SetName(u"Internal Number of Entries");
    entry.SetDataTypeFromName(u"UInt8");
    entry.SetAccessTypeFromText(u"ro");
    CStdStr<WCHAR> entries;
    entries.Format(u"%i", last);
    entry.SetDefaultValue(entries);
    if (IsRunning(m_running) && !structure.AddSubEntry(&entry)) result = 0;
    entry.SetDataTypeFromCode(dataType);
    entry.SetAccessTypeFromText(access);
    entry.SetDefaultValue(defaultValue);
    // The entries show their values in the number format of their default, as they do once written out in
    // sections of their own; without a default that gives one, those sections give the data type in
    // hexadecimal, the format the entries keep.
    if (CObjectEntry probe; !defaultValue.empty() && probe.SetNumberFormatFromText(defaultValue)) {
      entry.SetNumberFormatFromText(defaultValue);
    }
    entry.SetPdoMapping(pdoMapping);
    entry.SetObjFlags(objFlags);
    entry.SetLowLimit(lowLimit);
    entry.SetHighLimit(highLimit);
    // The entries the count gives, and those the values and names give beyond it.
    std::set<int> subs;
    for (int sub = 1; sub <= last; ++sub) subs.insert(sub);
    const auto values = korvel::exchange::dcf::NumberedLines(sections.values);
    const auto names = korvel::exchange::dcf::NumberedLines(sections.names);
    for (const auto* given : {&values, &names}) {
      for (const auto& [sub, line] : *given) {
        if (sub <= last || !subs.insert(sub).second) continue;
        const CSection* section = given == &values ? sections.values : sections.names;
        Remark(Place(section->GetText()), index, static_cast<std::uint8_t>(sub),
               Formatted(IDS_EXCHANGE_DCF_COMPACT_BEYOND, static_cast<unsigned>(sub), static_cast<unsigned>(last)));
      }
    }
    for (const int sub : subs) {
      if (result == 0 || !IsRunning(m_running)) break;
      entry.SetSubIndex(static_cast<std::uint8_t>(sub));
      CStdStr<WCHAR> name;
      name.Format(u"%s %i", objectName.c_str(), sub);
      if (const auto given = names.find(sub); given != names.end()) name = given->second->GetValue();
      entry.SetName(name);
      entry.FreeValue();
      if (const auto given = values.find(sub);
          given != values.end() && !TakeValue(entry, given->second->GetValue(), *sections.values)) {
        m_file.ReportEntryError(&entry, 4, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
        return 0;
      }
      if (!structure.AddSubEntry(&entry)) result = 0;
    }
    if (result == 0) {
      if (IsRunning(m_running))
        m_file.ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
      return 0;
    }
    return AddStructure(structure) ? 1 : 0;
  }

  // The data type of the section; a type the dictionary cannot hold is reported, and refuses the object
  // when a value of it is given.
  bool ReadDataType(CObjectEntry& entry, CSection& section, std::uint8_t subIndex, const CStdStr<WCHAR>& value) {
    CStdStr<WCHAR> text;
    std::uint16_t code = 0;
    if (!CIniFileParser::GetValue(&section, u"DataType", text) || !CAsciiDataConversion::TextToUInt16(text, code)) {
      code = 0;
    }
    if (entry.SetDataTypeFromCode(code)) return true;
    const CStdStr<WCHAR> typeName = korvel::exchange::ForeignDataTypeName(code);
    if (!value.empty()) {
      Refuse(
          Place(section.GetText()), entry.GetIndex(), subIndex,
          Formatted(IDS_EXCHANGE_DCF_FOREIGN_TYPE_VALUE, static_cast<unsigned>(code), typeName.c_str(), value.c_str()));
      return false;
    }
    Remark(Place(section.GetText()), entry.GetIndex(), subIndex,
           Formatted(IDS_EXCHANGE_DCF_FOREIGN_TYPE, static_cast<unsigned>(code), typeName.c_str()));
    return true;
  }

  // A text key of the section (empty when missing) with a value relative to the node id resolved where
  // the node id is known (else kept as it is).
  CStdStr<WCHAR> Text(CSection& section, const char16_t* key) {
    CStdStr<WCHAR> text;
    CIniFileParser::GetValue(&section, key, text);
    CStdStr<WCHAR> resolved;
    if (Resolve(text, resolved) == Relative::Resolved) return resolved;
    return text;
  }

  // The value of a "ParameterValue" (or a compact object's value) into the entry; false, with the reason in
  // the report, when it cannot be taken.
  bool TakeValue(CObjectEntry& entry, const CStdStr<WCHAR>& text, CSection& section) {
    const std::uint16_t index = entry.GetIndex();
    const std::uint8_t subIndex = entry.GetSubIndex();
    CStdStr<WCHAR> value;
    switch (Resolve(text, value)) {
      case Relative::No: value = text; break;
      case Relative::Resolved: break;
      case Relative::NoNodeId:
        Refuse(Place(section.GetText()), index, subIndex, Formatted(IDS_EXCHANGE_DCF_NODEID_NONE, text.c_str()));
        return false;
      case Relative::BadForm:
        Refuse(Place(section.GetText()), index, subIndex, Formatted(IDS_EXCHANGE_DCF_NODEID_FORM, text.c_str()));
        return false;
    }
    if (entry.SetValueFromText(value)) return true;
    entry.FreeValue();
    CStdStr<WCHAR> typeName;
    entry.GetDataTypeName(typeName);
    Refuse(Place(section.GetText()), index, subIndex,
           Formatted(IDS_EXCHANGE_DCF_BAD_VALUE, text.c_str(), typeName.c_str()));
    return false;
  }

  // The entry of a plain object or a sub-object from its section.
  bool ReadEntry(CObjectEntry& entry, std::uint16_t index, std::uint8_t subIndex, CSection& section) {
    entry.Reset();
    if (!IsRunning(m_running)) return true;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    CStdStr<WCHAR> text;
    if (!CIniFileParser::GetValue(&section, u"ParameterName", text)) {
      Refuse(Place(section.GetText()), index, subIndex, CStdStr<WCHAR>(IDS_EXCHANGE_DCF_NO_NAME));
      return false;
    }
    entry.SetName(text);
    if (!IsRunning(m_running)) return true;
    entry.SetObjectType(KeyNumber(&section, u"ObjectType", 7, &CAsciiDataConversion::TextToUInt8));
    if (!IsRunning(m_running)) return true;
    CStdStr<WCHAR> parameterValue;
    CIniFileParser::GetValue(&section, u"ParameterValue", parameterValue);
    CStdStr<WCHAR> dataTypeText;
    const bool hasDataType = CIniFileParser::GetValue(&section, u"DataType", dataTypeText);
    if (!ReadDataType(entry, section, subIndex, parameterValue)) return false;
    if (!IsRunning(m_running)) return true;
    entry.SetLowLimit(Text(section, u"LowLimit"));
    entry.SetHighLimit(Text(section, u"HighLimit"));
    if (!IsRunning(m_running)) return true;
    CStdStr<WCHAR> access(u"ro");
    CIniFileParser::GetValue(&section, u"AccessType", access);
    if (!entry.SetAccessTypeFromText(access)) {
      Refuse(Place(section.GetText()), index, subIndex, Formatted(IDS_EXCHANGE_DCF_BAD_ACCESS, access.c_str()));
      return false;
    }
    if (!IsRunning(m_running)) return true;
    CStdStr<WCHAR> defaultValue;
    const bool hasDefault = CIniFileParser::GetValue(&section, u"DefaultValue", defaultValue);
    if (hasDefault) defaultValue = Text(section, u"DefaultValue");
    entry.SetDefaultValue(defaultValue);
    if (!IsRunning(m_running)) return true;
    entry.SetPdoMapping(KeyNumber(&section, u"PDOMapping", 0, &CAsciiDataConversion::TextToUInt8));
    if (!IsRunning(m_running)) return true;
    entry.SetObjFlagsFromInt(
        static_cast<std::int32_t>(KeyNumber(&section, u"ObjFlags", 0, &CAsciiDataConversion::TextToUInt32)));
    if (!IsRunning(m_running)) return true;
    if (!parameterValue.empty() && !TakeValue(entry, parameterValue, section)) return false;
    // A domain's content in a file of its own is never taken from the path the file gives.
    CStdStr<WCHAR> download;
    if (entry.GetDataType() == korvel::exchange::kTypeDomain &&
        CIniFileParser::GetValue(&section, u"DownloadFile", download) && !download.empty()) {
      Refuse(Place(section.GetText()), index, subIndex, Formatted(IDS_EXCHANGE_DCF_DOWNLOAD_FILE, download.c_str()));
    }
    if (!hasDefault || !entry.SetNumberFormatFromText(defaultValue)) {
      if (hasDataType) entry.SetNumberFormatFromText(dataTypeText);
    }
    return true;
  }

  // ---- values relative to the node id ------------------------------------------------------------------

  // The node id the file's values are relative to: the commissioning's "NodeID" (either spelling of the
  // section, decimal or hexadecimal) when it is from 1 to 127, else the target device's; 0 for none. Looked
  // for once, when the first such value comes.
  std::uint8_t NodeId() {
    if (m_nodeIdKnown) return m_nodeId;
    m_nodeIdKnown = true;
    // The remarks stand at the commissioning, where the node id is missing.
    CStdStr<WCHAR> place = Place(kCommissioningSections[0]);
    for (const char16_t* name : kCommissioningSections) {
      CSection* section = m_parser.FirstSection(name);
      CStdStr<WCHAR> text;
      if (section != nullptr) place = Place(section->GetText());
      if (section == nullptr || !CIniFileParser::GetValue(section, u"NodeID", text)) continue;
      std::uint8_t node = 0;
      if (CAsciiDataConversion::TextToUInt8(text, node) && node >= 1 && node <= 127) {
        m_nodeId = node;
        return m_nodeId;
      }
      Remark(place, 0xFFFF, 0xFF, Formatted(IDS_EXCHANGE_DCF_NODEID_RANGE, text.c_str()));
      break;
    }
    const std::uint8_t target = m_file.m_targetNodeId;
    if (target >= 1 && target <= 127) {
      m_nodeId = target;
      Remark(place, 0xFFFF, 0xFF, Formatted(IDS_EXCHANGE_DCF_NODEID_DEVICE, static_cast<unsigned>(target)));
    }
    return m_nodeId;
  }

  Relative Resolve(const CStdStr<WCHAR>& text, CStdStr<WCHAR>& resolved) {
    static constexpr std::u16string_view kNodeId = u"$nodeid";
    std::u16string folded(text);
    for (char16_t& c : folded) c = Folded(c);
    const std::size_t at = folded.find(kNodeId);
    if (at == std::u16string::npos) return Relative::No;
    // The other side of "+", in decimal or "0x" hexadecimal; none for "$NODEID" alone.
    const auto trimmed = [](std::u16string part) {
      const auto first = part.find_first_not_of(u" \t");
      const auto last = part.find_last_not_of(u" \t");
      return first == std::u16string::npos ? std::u16string() : part.substr(first, last - first + 1);
    };
    const std::u16string before = trimmed(folded.substr(0, at));
    const std::u16string after = trimmed(folded.substr(at + kNodeId.size()));
    std::u16string literal;
    if (before.empty() && after.empty()) {
      literal = u"0";
    } else if (before.empty() && after.size() > 1 && after[0] == u'+') {
      literal = trimmed(after.substr(1));
    } else if (after.empty() && before.size() > 1 && before.back() == u'+') {
      literal = trimmed(before.substr(0, before.size() - 1));
    } else {
      return Relative::BadForm;
    }
    const bool hex = literal.size() > 2 && literal[0] == u'0' && literal[1] == u'x';
    std::uint64_t number = 0;
    if (!CZubDataConversion::TextToIntegerBits(literal, 8, false, number)) return Relative::BadForm;
    const std::uint8_t node = NodeId();
    if (node == 0) return Relative::NoNodeId;
    const std::uint64_t sum = number + node;
    if (hex) {
      // As many digits as the number had, more when the sum needs them.
      resolved.Format(u"0x%.*I64X", static_cast<int>(literal.size() - 2), sum);
    } else {
      resolved.Format(u"%I64u", sum);
    }
    return Relative::Resolved;
  }

  CDcfParameterFile& m_file;
  CIniFileParser& m_parser;
  CObjectDictionary& m_dictionary;
  CParameterProcessBase* m_process;
  RunningFlag* m_running;
  std::unordered_map<std::uint16_t, ObjectSections> m_sections;
  std::set<std::uint16_t> m_read;
  bool m_nodeIdKnown = false;
  std::uint8_t m_nodeId = 0;
  CStdStr<WCHAR> m_text;
};

int CDcfParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                            RunningFlag* running) {
  if (!m_pParser || dictionary == nullptr) return 0;
  AddProcessTextTo(u"Reading ObjectDictionary from File", process);
  return ReadIntoCopy(*dictionary, [&](CObjectDictionary& into) {
    into.RemoveAllEntries();
    DictionaryReader reader(*this, into, process, running);
    return reader.Read();
  });
}
