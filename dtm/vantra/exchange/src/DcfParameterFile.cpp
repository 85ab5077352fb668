#include "dtm/vantra/exchange/DcfParameterFile.h"

#include <functional>
#include <map>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/ZubDataConversion.h"
#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/IniFileParser.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/archive/archive.h"

using korvel::exchange::IsRunning;
using korvel::exchange::TimeValue;
using CSection = CIniFileParser::CSection;

namespace {

constexpr char16_t kFileInfo[] = u"FileInfo";
constexpr char16_t kToolInfos[] = u"ToolInfos";
constexpr char16_t kComments[] = u"Comments";
constexpr char16_t kDeviceInfo[] = u"DeviceInfo";
constexpr char16_t kCommissioning[] = u"DeviceComissioning";
constexpr char16_t kDummyUsage[] = u"DummyUsage";
constexpr const char16_t* kObjectLists[] = {u"MandatoryObjects", u"OptionalObjects", u"ManufacturerObjects"};
constexpr std::int32_t kBaudRates[] = {1000, 800, 500, 250, 125, 50, 20, 10};
constexpr char16_t kDefaultDescription[] = u"Device Configuration File";

// The three lines between the asterisks of a new file's header.
constexpr const char16_t* kHeaderLines[] = {u" Korvel Antriebstechnik", u" Servo drives and motion control",
                                            u" Copyright Korvel Antriebstechnik. All rights reserved."};

// How a key's text is read or written.
enum class Form { Text, UInt8, UInt16, UInt32, Hex32, Time, Date };

struct KeyValue {
  CStdStr<WCHAR> text;
  std::uint32_t number = 0;
  TimeValue time = 0;
};

bool ReadKey(CIniFileParser& parser, const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, Form form,
             KeyValue& value) {
  switch (form) {
    case Form::Text: return parser.GetValue(section, key, value.text);
    case Form::UInt8: {
      std::uint8_t v = 0;
      if (!parser.GetUInt8(section, key, v)) return false;
      value.number = v;
      return true;
    }
    case Form::UInt16: {
      std::uint16_t v = 0;
      if (!parser.GetUInt16(section, key, v)) return false;
      value.number = v;
      return true;
    }
    case Form::UInt32:
    case Form::Hex32: return parser.GetUInt32(section, key, value.number);
    case Form::Time: return parser.GetTime(section, key, value.time);
    case Form::Date: return parser.GetDate(section, key, value.time);
  }
  return false;
}

bool WriteKey(CSection* section, const CStdStr<WCHAR>& key, Form form, const KeyValue& value, bool insert) {
  if (section == nullptr) return false;
  switch (form) {
    case Form::Text: return section->SetString(key, value.text, insert);
    case Form::UInt8: return section->SetUInt8(key, static_cast<std::uint8_t>(value.number), false, insert);
    case Form::UInt16: return section->SetUInt16(key, static_cast<std::uint16_t>(value.number), false, insert);
    case Form::UInt32: return section->SetUInt32(key, value.number, false, insert);
    case Form::Hex32: return section->SetUInt32(key, value.number, true, insert);
    case Form::Time: return section->SetTime(key, value.time, insert);
    case Form::Date: return section->SetDate(key, value.time, insert);
  }
  return false;
}

// One key of a section record: its name, its form, and how the record gives and takes its value.
struct Field {
  CStdStr<WCHAR> key;
  Form form;
  std::function<void(KeyValue&)> get;
  std::function<void(const KeyValue&)> set;
};

// A field bound to a member of a record: a text as text, a number at the form's width.
template <class Member>
Field Bind(const char16_t* key, Form form, Member& member) {
  if constexpr (std::is_same_v<Member, CStdStr<WCHAR>>) {
    return {key, form, [&member](KeyValue& v) { v.text = member; }, [&member](const KeyValue& v) { member = v.text; }};
  } else {
    return {key, form, [&member](KeyValue& v) { v.number = static_cast<std::uint32_t>(member); },
            [&member](const KeyValue& v) { member = static_cast<Member>(v.number); }};
  }
}

// A time or date field of a record that keeps both in one time value.
Field Moment(const char16_t* key, Form form, const korvel::exchange::TimeValue& time,
             std::function<void(const korvel::exchange::TimeValue*)> set) {
  return {key, form, [&time](KeyValue& v) { v.time = time; },
          [set = std::move(set)](const KeyValue& v) { set(&v.time); }};
}

std::vector<Field> FileInfoFields(CFileInfo& info) {
  return {
      Bind(u"FileName", Form::Text, info.FileName),
      Bind(u"FileVersion", Form::UInt8, info.FileVersion),
      Bind(u"FileRevision", Form::UInt8, info.FileRevision),
      Bind(u"EDSVersion", Form::Text, info.EDSVersion),
      Bind(u"Description", Form::Text, info.Description),
      Moment(u"CreationTime", Form::Time, info.CreationTime, [&info](auto* t) { info.SetCreationTime(t); }),
      Moment(u"CreationDate", Form::Date, info.CreationTime, [&info](auto* t) { info.SetCreationDate(t); }),
      Bind(u"CreatedBy", Form::Text, info.CreatedBy),
      Moment(u"ModificationTime", Form::Time, info.ModificationTime, [&info](auto* t) { info.SetModificationTime(t); }),
      Moment(u"ModificationDate", Form::Date, info.ModificationTime, [&info](auto* t) { info.SetModificationDate(t); }),
      Bind(u"ModifiedBy", Form::Text, info.ModifiedBy)};
}

std::vector<Field> DeviceInfoFields(CDeviceInfo& info) {
  std::vector<Field> fields = {Bind(u"VendorName", Form::Text, info.VendorName),
                               Bind(u"VendorNumber", Form::Hex32, info.VendorNumber),
                               Bind(u"ProductName", Form::Text, info.ProductName),
                               Bind(u"ProductNumber", Form::Hex32, info.ProductNumber),
                               Bind(u"RevisionNumber", Form::Hex32, info.RevisionNumber),
                               Bind(u"OrderCode", Form::Text, info.OrderCode)};
  for (const std::int32_t rate : kBaudRates) {
    CStdStr<WCHAR> key;
    key.Format(u"BaudRate_%i", rate);
    fields.push_back({key, Form::UInt8,
                      [&info, rate](KeyValue& v) { v.number = info.IsBaudrateSupported(rate) ? 1 : 0; },
                      [&info, rate](const KeyValue& v) { info.SetBaudrate(rate, v.number != 0); }});
  }
  for (Field field :
       {Bind(u"SimpleBootUpMaster", Form::UInt8, info.SimpleBootUpMaster),
        Bind(u"SimpleBootUpSlave", Form::UInt8, info.SimpleBootUpSlave),
        Bind(u"Granularity", Form::UInt8, info.Granularity),
        Bind(u"DynamicChannelsSupported", Form::UInt8, info.DynamicChannelsSupported),
        Bind(u"GroupMessaging", Form::UInt8, info.GroupMessaging), Bind(u"NrOfRXPDO", Form::UInt32, info.NrOfRXPDO),
        Bind(u"NrOfTXPDO", Form::UInt32, info.NrOfTXPDO), Bind(u"LSS_Supported", Form::UInt8, info.LSS_Supported)}) {
    fields.push_back(std::move(field));
  }
  return fields;
}

std::vector<Field> CommissioningFields(CDeviceCommissioning& c) {
  return {Bind(u"NodeID", Form::UInt8, c.NodeID),
          Bind(u"NodeName", Form::Text, c.NodeName),
          Bind(u"Baudrate", Form::UInt32, c.Baudrate),
          Bind(u"NetNumber", Form::UInt32, c.NetNumber),
          Bind(u"NetworkName", Form::Text, c.NetworkName),
          Bind(u"CANopenManager", Form::UInt8, c.CANopenManager),
          Bind(u"LSS_SerialNumber", Form::UInt32, c.LSS_SerialNumber)};
}

// What a record's reading does when the running flag was cleared on the way.
enum class WhenStopped { StoreEmpty, Stop };

// The keys of `fields` read from `section` in order and stored at once. A key missing or not
// convertible ends the reading with 0; a cleared flag ends it with 1 (the rest stored from empty values
// when asked).
int ReadFields(CIniFileParser& parser, const CStdStr<WCHAR>& section, const std::vector<Field>& fields,
               RunningFlag* running, WhenStopped stopped) {
  for (const Field& field : fields) {
    KeyValue value;
    if (IsRunning(running)) {
      if (!ReadKey(parser, section, field.key, field.form, value)) return 0;
    } else if (stopped == WhenStopped::Stop) {
      return 1;
    }
    field.set(value);
  }
  return 1;
}

// The keys of `fields` set in `section` in order, each only while running and while all before it
// succeeded.
int WriteFields(CSection* section, const std::vector<Field>& fields, RunningFlag* running, bool insert) {
  for (const Field& field : fields) {
    if (!IsRunning(running)) return 1;
    KeyValue value;
    field.get(value);
    if (!WriteKey(section, field.key, field.form, value, insert)) return 0;
  }
  return 1;
}

CStdStr<WCHAR> ObjectName(std::uint16_t index) {
  CStdStr<WCHAR> name;
  name.Format(u"%.4X", static_cast<unsigned>(index));
  return name;
}

CStdStr<WCHAR> SubObjectName(std::uint16_t index, std::uint8_t subIndex) {
  CStdStr<WCHAR> name;
  name.Format(u"%.4Xsub%X", static_cast<unsigned>(index), static_cast<unsigned>(subIndex));
  return name;
}

// The list of an index: 0 mandatory, 1 optional, 2 manufacturer.
int ListOf(std::uint16_t index) {
  if (index == 0x1000 || index == 0x1001 || index == 0x1018) return 0;
  if (index >= 0x2000 && index <= 0x5FFF) return 2;
  return 1;
}

// The number of a key of the section by the files' number rules; `fallback` when the key is missing or
// its text is no number.
template <class Number>
Number KeyNumber(CSection* section, const char16_t* key, std::type_identity_t<Number> fallback,
                 bool (*convert)(const CStdStr<WCHAR>&, Number&)) {
  CStdStr<WCHAR> text;
  Number value = 0;
  return CIniFileParser::GetValue(section, key, text) && convert(text, value) ? value : fallback;
}

// The decimal number a key names exactly as "%u" writes it; false for any other text.
bool KeyNumber(const CStdStr<WCHAR>& key, std::uint32_t& number) {
  if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == u'0')) return false;
  std::uint64_t value = 0;
  for (char16_t c : key) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  if (value > 0xFFFFFFFFu) return false;
  number = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

CDcfParameterFile::CDcfParameterFile() { SetFormat(u"CDcfParameterFile", kDefaultDescription, u"dcf", true); }

CDcfParameterFile::~CDcfParameterFile() = default;

// ---- loading and storing ------------------------------------------------------------------------------

int CDcfParameterFile::ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  m_pParser.reset();
  if (file == nullptr) return 0;
  m_pParser = std::make_unique<CIniFileParser>();
  NoteLoaded(file);
  m_pParser->AttachFile(file);
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_LOADING_FILE), process);
  m_pParser->showErrors = 0;
  if (m_pParser->Load()) return 1;
  return ReportParserError(1, *file, IDS_EXCHANGE_PARSE_FAILED);
}

int CDcfParameterFile::ReportParserError(std::int32_t kind, CFile& file, unsigned fallbackId) {
  CStdStr<WCHAR> text;
  m_pParser->GetErrorText(text);
  if (text.empty()) text = CStdStr<WCHAR>(fallbackId);
  ReportFileError(kind, NameOf(&file), text);
  return 0;
}

int CDcfParameterFile::WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  if (!m_pParser || file == nullptr) return 0;
  m_pParser->AttachFile(file);
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_STORING_FILE), process);
  if (m_pParser->Save()) return 1;
  return ReportParserError(2, *file, IDS_EXCHANGE_ERROR_STORING_FILE);
}

// ---- reading the sections -----------------------------------------------------------------------------

int CDcfParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo* info, RunningFlag* running) {
  if (!m_pParser || info == nullptr) return 0;
  return ReadFields(*m_pParser, kFileInfo, FileInfoFields(*info), running, WhenStopped::StoreEmpty);
}

int CDcfParameterFile::ReadToolInfos(CParameterProcessBase*, CToolInfos* infos, RunningFlag* running) {
  if (!m_pParser || infos == nullptr) return 0;
  CStdStr<WCHAR> text;
  if (IsRunning(running) && !m_pParser->GetValue(kToolInfos, u"ToolVersion", text)) return 0;
  infos->ToolVersion = text;
  return 1;
}

int CDcfParameterFile::ReadComments(CParameterProcessBase*, CComments* comments, RunningFlag* running) {
  if (!m_pParser || comments == nullptr || !m_pParser->FindSection(kComments)) return 0;
  int result = 1;
  std::uint32_t count = 0;
  if (IsRunning(running)) {
    if (!m_pParser->GetUInt32(kComments, u"Lines", count)) {
      result = 0;
      count = 0;
    } else if (IsRunning(running)) {
      comments->Lines = static_cast<std::uint16_t>(count);
    }
  }
  for (std::uint32_t i = 1; i <= count && result != 0 && IsRunning(running); ++i) {
    CStdStr<WCHAR> key;
    key.Format(u"Line%u", i);
    CStdStr<WCHAR> line;
    if (!m_pParser->GetValue(kComments, key, line)) {
      result = 0;
      break;
    }
    comments->AddLine(line);
  }
  return result;
}

int CDcfParameterFile::ReadDeviceInfo(CParameterProcessBase*, CDeviceInfo* info, RunningFlag* running) {
  if (!m_pParser || info == nullptr || !m_pParser->FindSection(kDeviceInfo)) return 0;
  return ReadFields(*m_pParser, kDeviceInfo, DeviceInfoFields(*info), running, WhenStopped::Stop);
}

int CDcfParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning* commissioning,
                                               RunningFlag* running) {
  if (!m_pParser || commissioning == nullptr) return 0;
  return ReadFields(*m_pParser, kCommissioning, CommissioningFields(*commissioning), running, WhenStopped::StoreEmpty);
}

int CDcfParameterFile::ReadDummyUsage(CDummyUsage* dummy, RunningFlag* running) {
  if (!m_pParser || dummy == nullptr || !m_pParser->FindSection(kDummyUsage)) return 0;
  for (int i = 0; i < 7; ++i) {
    if (!IsRunning(running)) break;
    CStdStr<WCHAR> key;
    key.Format(u"Dummy%04i", i + 1);
    std::uint8_t value = 0;
    if (!m_pParser->GetUInt8(kDummyUsage, key, value)) value = 0;
    dummy->Dummy[i] = value;
  }
  return 1;
}

int CDcfParameterFile::GetFirmwareVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                                          std::uint16_t& applicationNumber, std::uint16_t& applicationVersion) {
  CComments comments;
  RunningFlag running{TRUE};
  if (!ReadComments(nullptr, &comments, &running)) return 0;
  const std::pair<const char16_t*, std::uint16_t*> words[] = {{u"Software Version:", &softwareVersion},
                                                              {u"Hardware Version:", &hardwareVersion},
                                                              {u"Application Number:", &applicationNumber},
                                                              {u"Application Version:", &applicationVersion}};
  CZubDataConversion conversion;
  for (const auto& [prefix, word] : words) {
    CStdStr<WCHAR> text;
    if (!comments.FindLine(prefix, true, text)) continue;
    std::uint16_t value = 0;
    if (conversion.HexTextToUInt16(text, &value, false)) *word = value;
  }
  return 1;
}

// ---- reading the object dictionary --------------------------------------------------------------------

int CDcfParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                            RunningFlag* running) {
  if (!m_pParser || dictionary == nullptr) return 0;
  AddProcessTextTo(u"Reading ObjectDictionary from File", process);
  return ReadIntoCopy(*dictionary, [&](CObjectDictionary& into) {
    into.RemoveAllEntries();
    std::uint32_t progress = 0;
    for (const char16_t* list : kObjectLists) {
      if (!IsRunning(running)) break;
      if (!ReadListSection(list, into, progress, process, running)) return 0;
    }
    return 1;
  });
}

int CDcfParameterFile::ReadListSection(const CStdStr<WCHAR>& name, CObjectDictionary& dictionary,
                                       std::uint32_t& progress, CParameterProcessBase* process, RunningFlag* running) {
  std::uint32_t count = 0;
  int result = 1;
  if (IsRunning(running) && !m_pParser->GetUInt32(name, u"SupportedObjects", count)) {
    count = 0;
    result = 0;
  }
  // The keys 1 to count that the section holds; a listed number without its key is skipped and only
  // counts for the progress, so a count far beyond the keys present costs nothing.
  std::map<std::uint32_t, CStdStr<WCHAR>> keys;
  CSection* section = nullptr;
  if (count != 0 && m_pParser->FindSection(name, &section)) {
    for (const auto& element : section->GetElements()) {
      std::uint32_t number = 0;
      if (element->IsLine() && KeyNumber(element->GetText(), number) && number >= 1 && number <= count) {
        keys.emplace(number, element->GetText());
      }
    }
  }
  const auto advance = [&](std::uint32_t to) {
    progress += to;
    if (process != nullptr) {
      process->ReportProgress(progress);
      std::this_thread::yield();
    }
  };
  std::uint32_t done = 0;
  for (const auto& [number, key] : keys) {
    if (result == 0 || !IsRunning(running)) {
      result = 0;
      break;
    }
    if (number - done > 1) advance(number - done - 1);
    std::uint16_t index = 0;
    if (IsRunning(running) && m_pParser->GetUInt16(name, key, index) && IsRunning(running)) {
      if (!ReadObject(index, dictionary, running)) result = 0;
    }
    advance(1);
    done = number;
  }
  if (result != 0 && !IsRunning(running) && done < count) result = 0;
  if (done < count) advance(count - done);
  return result;
}

int CDcfParameterFile::ReadObject(std::uint16_t index, CObjectDictionary& dictionary, RunningFlag* running) {
  const CStdStr<WCHAR> name = ObjectName(index);
  if (!m_pParser->FindSection(name)) return 0;
  std::uint8_t subNumber = 0;
  if (m_pParser->GetUInt8(name, u"SubNumber", subNumber) && subNumber > 0) {
    return ReadStructuredObject(index, subNumber, dictionary, running);
  }
  std::uint8_t compact = 0;
  if (m_pParser->GetUInt8(name, u"CompactSubObj", compact))
    return ReadCompactObject(index, compact, dictionary, running);
  if (!IsRunning(running)) return 1;
  CObjectEntry entry;
  if (!ReadEntry(entry, index, 0, true, running)) {
    ReportEntryError(&entry, 4, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
    return 0;
  }
  return dictionary.AddEntry(&entry) ? 1 : 0;
}

bool CDcfParameterFile::ReadObjectHead(std::uint16_t index, CStructuredObjectEntry& structure) {
  const CStdStr<WCHAR> name = ObjectName(index);
  structure.SetIndex(index);
  CStdStr<WCHAR> text;
  if (!m_pParser->GetValue(name, u"ParameterName", text)) {
    ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
    return false;
  }
  structure.SetName(text);
  std::uint8_t type = 7;
  if (!m_pParser->GetUInt8(name, u"ObjectType", type)) type = 7;
  structure.SetObjectType(type);
  return true;
}

int CDcfParameterFile::ReadStructuredObject(std::uint16_t index, std::uint8_t subNumber, CObjectDictionary& dictionary,
                                            RunningFlag* running) {
  CStructuredObjectEntry structure;
  structure.Reset();
  if (!IsRunning(running)) return 1;
  if (!ReadObjectHead(index, structure)) return 0;
  int found = 0;
  for (int sub = 0; sub <= 255 && found < subNumber; ++sub) {
    if (!IsRunning(running)) return 0;
    const CStdStr<WCHAR> subName = SubObjectName(index, static_cast<std::uint8_t>(sub));
    CSection* section = nullptr;
    if (!m_pParser->FindSection(subName, &section) || !section->FindLine(u"ParameterName")) continue;
    ++found;
    CObjectEntry entry;
    if (!ReadEntry(entry, index, static_cast<std::uint8_t>(sub), false, running)) {
      ReportEntryError(&entry, 4, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
      return 0;
    }
    structure.AddSubEntry(&entry);
  }
  if (found < subNumber) {
    ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
    return 0;
  }
  if (IsRunning(running) && !dictionary.AddEntry(&structure)) {
    ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
    return 0;
  }
  return 1;
}

int CDcfParameterFile::ReadCompactObject(std::uint16_t index, std::uint8_t count, CObjectDictionary& dictionary,
                                         RunningFlag* running) {
  const CStdStr<WCHAR> name = ObjectName(index);
  CStructuredObjectEntry structure;
  structure.Reset();
  if (!IsRunning(running)) return 1;
  if (!ReadObjectHead(index, structure)) return 0;
  const CStdStr<WCHAR> objectName = structure.GetName();
  if (!IsRunning(running)) return 1;
  std::uint16_t dataType = 0;
  if (!m_pParser->GetUInt16(name, u"DataType", dataType)) dataType = 0;
  CStdStr<WCHAR> lowLimit;
  CStdStr<WCHAR> highLimit;
  CStdStr<WCHAR> access;
  CStdStr<WCHAR> defaultValue;
  CStdStr<WCHAR> objFlags;
  m_pParser->GetValue(name, u"LowLimit", lowLimit);
  m_pParser->GetValue(name, u"HighLimit", highLimit);
  m_pParser->GetValue(name, u"AccessType", access);
  m_pParser->GetValue(name, u"DefaultValue", defaultValue);
  std::uint8_t pdoMapping = 0;
  if (!m_pParser->GetUInt8(name, u"PDOMapping", pdoMapping)) pdoMapping = 0;
  m_pParser->GetValue(name, u"ObjFlags", objFlags);
  if (!IsRunning(running)) return 1;

  // The expansion: sub-index 0 holds the number of entries, 1 to count - 1 the compact object's values.
  bool expanded = true;
  CObjectEntry entry;
  entry.SetIndex(index);
  entry.SetObjectType(7);
  entry.SetSubIndex(0);
  entry.SetName(u"Internal Number of Entries");
  entry.SetDataTypeFromName(u"UInt8");
  entry.SetAccessTypeFromText(u"ro");
  CStdStr<WCHAR> entries;
  entries.Format(u"%i", static_cast<int>(count) - 1);
  entry.SetDefaultValue(entries);
  if (IsRunning(running) && !structure.AddSubEntry(&entry)) expanded = false;
  entry.SetDataTypeFromCode(dataType);
  entry.SetAccessTypeFromText(access);
  entry.SetDefaultValue(defaultValue);
  entry.SetPdoMapping(pdoMapping);
  entry.SetObjFlags(objFlags);
  entry.SetLowLimit(lowLimit);
  entry.SetHighLimit(highLimit);
  for (int sub = 1; sub < count && expanded; ++sub) {
    entry.SetSubIndex(static_cast<std::uint8_t>(sub));
    CStdStr<WCHAR> subName;
    subName.Format(u"%s %i", objectName.c_str(), sub);
    entry.SetName(subName);
    if (!IsRunning(running) || !structure.AddSubEntry(&entry)) expanded = false;
  }
  if (!expanded) {
    if (IsRunning(running)) ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
    return 0;
  }
  if (IsRunning(running) && !dictionary.AddEntry(&structure)) {
    ReportStructuredEntryError(&structure, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
    return 0;
  }
  return 1;
}

int CDcfParameterFile::ReadEntry(CObjectEntry& entry, std::uint16_t index, std::uint8_t subIndex, bool own,
                                 RunningFlag* running) {
  entry.Reset();
  const CStdStr<WCHAR> name = own ? ObjectName(index) : SubObjectName(index, subIndex);
  CSection* section = nullptr;
  if (!m_pParser->FindSection(name, &section)) return 1;
  if (!IsRunning(running)) return 1;
  entry.SetIndex(index);
  entry.SetSubIndex(subIndex);
  CStdStr<WCHAR> text;
  if (!CIniFileParser::GetValue(section, u"ParameterName", text)) return 0;
  entry.SetName(text);
  if (!IsRunning(running)) return 1;
  entry.SetObjectType(KeyNumber(section, u"ObjectType", 7, &CAsciiDataConversion::TextToUInt8));
  if (!IsRunning(running)) return 1;
  CStdStr<WCHAR> dataTypeText;
  const bool hasDataType = CIniFileParser::GetValue(section, u"DataType", dataTypeText);
  std::uint16_t dataType = 0;
  if (!hasDataType || !CAsciiDataConversion::TextToUInt16(dataTypeText, dataType)) dataType = 0;
  entry.SetDataTypeFromCode(dataType);
  if (!IsRunning(running)) return 1;
  text.clear();
  CIniFileParser::GetValue(section, u"LowLimit", text);
  entry.SetLowLimit(text);
  text.clear();
  CIniFileParser::GetValue(section, u"HighLimit", text);
  entry.SetHighLimit(text);
  if (!IsRunning(running)) return 1;
  CStdStr<WCHAR> access(u"ro");
  CIniFileParser::GetValue(section, u"AccessType", access);
  if (!entry.SetAccessTypeFromText(access)) return 0;
  if (!IsRunning(running)) return 1;
  CStdStr<WCHAR> defaultValue;
  const bool hasDefault = CIniFileParser::GetValue(section, u"DefaultValue", defaultValue);
  entry.SetDefaultValue(defaultValue);
  if (!IsRunning(running)) return 1;
  entry.SetPdoMapping(KeyNumber(section, u"PDOMapping", 0, &CAsciiDataConversion::TextToUInt8));
  if (!IsRunning(running)) return 1;
  entry.SetObjFlagsFromInt(
      static_cast<std::int32_t>(KeyNumber(section, u"ObjFlags", 0, &CAsciiDataConversion::TextToUInt32)));
  if (!IsRunning(running)) return 1;
  text.clear();
  CIniFileParser::GetValue(section, u"ParameterValue", text);
  if (!text.empty() && !entry.SetValueFromText(text)) return 0;
  if (!hasDefault || !entry.SetNumberFormatFromText(defaultValue)) {
    if (hasDataType) entry.SetNumberFormatFromText(dataTypeText);
  }
  return 1;
}

// ---- building a new file -------------------------------------------------------------------------------

int CDcfParameterFile::BuildNewFile(CFileInfo* fileInfo, CToolInfos* toolInfos, CDeviceCommissioning* commissioning,
                                    CComments* comments, CDeviceInfo* deviceInfo, CDummyUsage* dummy,
                                    CObjectDictionary* dictionary, RunningFlag* running) {
  m_pParser = std::make_unique<CIniFileParser>();
  if (fileInfo == nullptr || toolInfos == nullptr || commissioning == nullptr || comments == nullptr ||
      deviceInfo == nullptr || dummy == nullptr || dictionary == nullptr) {
    return 0;
  }
  CIniFileParser& parser = *m_pParser;
  const CStdStr<WCHAR> stars(65, u'*');
  parser.AddComment(stars);
  for (const char16_t* line : kHeaderLines) parser.AddComment(line);
  parser.AddComment(stars);
  parser.AddEmptyLine();

  if (fileInfo->Description.empty()) fileInfo->Description = kDefaultDescription;
  std::vector<Field> fileFields = FileInfoFields(*fileInfo);
  // A new file names the description before the version of the format.
  std::swap(fileFields[3], fileFields[4]);
  const int fileResult = WriteFields(parser.AddSection(kFileInfo), fileFields, nullptr, false);
  parser.AddEmptyLine();
  if (!fileResult) return 0;

  const int toolResult = parser.AddSection(kToolInfos)->SetString(u"ToolVersion", toolInfos->ToolVersion, false);
  parser.AddEmptyLine();
  if (!toolResult) return 0;

  CSection* commentSection = parser.AddSection(kComments);
  commentSection->SetString(u"Lines", u"4", false);
  for (std::uint16_t i = 0; i < 4; ++i) {
    CStdStr<WCHAR> key;
    key.Format(u"Line%i", i + 1);
    commentSection->SetString(key, comments->GetLine(i), false);
  }
  parser.AddEmptyLine();

  const int deviceResult = WriteFields(parser.AddSection(kDeviceInfo), DeviceInfoFields(*deviceInfo), running, false);
  parser.AddEmptyLine();
  if (!deviceResult) return 0;

  const int commissioningResult =
      WriteFields(parser.AddSection(kCommissioning), CommissioningFields(*commissioning), nullptr, false);
  parser.AddEmptyLine();
  if (!commissioningResult) return 0;

  CSection* dummySection = parser.AddSection(kDummyUsage);
  for (int i = 0; i < 7 && IsRunning(running); ++i) {
    CStdStr<WCHAR> key;
    key.Format(u"Dummy%04i", i + 1);
    dummySection->SetUInt8(key, dummy->Dummy[i], false, false);
  }
  parser.AddEmptyLine();

  return AddObjectSections(*dictionary, running);
}

namespace {

// The entry keys of a new file's section: name and object type always, the others when not empty.
void AddEntryKeys(CSection& section, const CObjectEntry& entry) {
  section.SetString(u"ParameterName", entry.GetName(), false);
  section.SetUInt8(u"ObjectType", entry.GetObjectType(), true, false);
  CStdStr<WCHAR> dataType;
  entry.GetDataTypeCodeText(dataType);
  CStdStr<WCHAR> access;
  entry.GetDcfAccessTypeText(access);
  CStdStr<WCHAR> pdoMapping;
  entry.GetPdoMappingFlagText(pdoMapping);
  CStdStr<WCHAR> value;
  korvel::exchange::FileValueText(entry, value);
  const std::pair<const char16_t*, CStdStr<WCHAR>> keys[] = {{u"DataType", dataType},
                                                             {u"AccessType", access},
                                                             {u"DefaultValue", entry.GetDefaultValue()},
                                                             {u"LowLimit", entry.GetLowLimit()},
                                                             {u"HighLimit", entry.GetHighLimit()},
                                                             {u"PDOMapping", pdoMapping},
                                                             {u"ObjFlags", entry.GetObjFlags()},
                                                             {u"ParameterValue", value}};
  for (const auto& [key, text] : keys) {
    if (!text.empty()) section.SetString(key, text, false);
  }
}

}  // namespace

int CDcfParameterFile::AddObjectSections(CObjectDictionary& dictionary, RunningFlag* running) {
  CIniFileParser& parser = *m_pParser;
  const CStdStr<WCHAR> stars(66, u'*');
  parser.AddComment(stars);
  parser.AddComment(u" Object Dictionary");
  parser.AddComment(stars);
  parser.AddEmptyLine();
  for (int list = 0; list < 3; ++list) {
    CSection* section = parser.AddSection(kObjectLists[list]);
    section->SetUInt32(u"SupportedObjects", 0, false, false);
    std::uint32_t count = 0;
    for (const auto& entry : dictionary.GetEntries()) {
      if (!IsRunning(running)) break;
      if (ListOf(entry->GetIndex()) != list) continue;
      CStdStr<WCHAR> key;
      key.Format(u"%u", ++count);
      section->SetUInt16(key, entry->GetIndex(), true, false);
    }
    section->SetUInt32(u"SupportedObjects", count, false, false);
    parser.AddEmptyLine();
  }
  for (const auto& entry : dictionary.GetEntries()) {
    if (!IsRunning(running)) break;
    if (entry->IsClass(u"CObjectEntry")) {
      AddEntryKeys(*parser.AddSection(ObjectName(entry->GetIndex())), static_cast<const CObjectEntry&>(*entry));
      parser.AddEmptyLine();
      continue;
    }
    auto& structure = static_cast<CStructuredObjectEntry&>(*entry);
    // The sub-object sections are those of the visible sub-entries; "SubNumber" counts them, so that the
    // file reads back.
    std::vector<CObjectEntry*> visible;
    std::unique_ptr<CObjectEntryWalker> walker(structure.CreateSubEntryWalker());
    for (bool more = walker->First(); more; more = walker->Next()) visible.push_back(walker->Current());
    CSection* section = parser.AddSection(ObjectName(structure.GetIndex()));
    section->SetUInt32(u"SubNumber", static_cast<std::uint32_t>(visible.size()), false, false);
    section->SetString(u"ParameterName", structure.GetName(), false);
    section->SetUInt8(u"ObjectType", structure.GetObjectType(), true, false);
    parser.AddEmptyLine();
    for (CObjectEntry* sub : visible) {
      AddEntryKeys(*parser.AddSection(SubObjectName(sub->GetIndex(), sub->GetSubIndex())), *sub);
      parser.AddEmptyLine();
    }
  }
  return 1;
}

// ---- updating a loaded file ----------------------------------------------------------------------------

namespace {

// The section of `name`, inserted after `after` (first in the file when that is missing) when the file
// has none.
CSection* SectionToUpdate(CIniFileParser& parser, const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& after) {
  CSection* section = nullptr;
  if (parser.FindSection(name, &section)) return section;
  return parser.InsertSectionAfter(name, after);
}

}  // namespace

int CDcfParameterFile::WriteFileInfo(CParameterProcessBase*, CFileInfo* info, RunningFlag* running) {
  if (!m_pParser || info == nullptr) return 0;
  return WriteFields(SectionToUpdate(*m_pParser, kFileInfo, u""), FileInfoFields(*info), running, true);
}

int CDcfParameterFile::WriteDeviceInfo(CParameterProcessBase*, CDeviceInfo* info, RunningFlag* running) {
  if (!m_pParser || info == nullptr) return 0;
  return WriteFields(SectionToUpdate(*m_pParser, kDeviceInfo, u""), DeviceInfoFields(*info), running, true);
}

int CDcfParameterFile::WriteToolInfos(CParameterProcessBase*, CToolInfos* infos, RunningFlag* running) {
  if (!m_pParser || infos == nullptr) return 0;
  CSection* section = SectionToUpdate(*m_pParser, kToolInfos, kFileInfo);
  if (IsRunning(running) && !section->SetString(u"ToolVersion", infos->ToolVersion, true)) return 0;
  section->AddEmptyLine();
  return 1;
}

int CDcfParameterFile::WriteDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning* commissioning,
                                                RunningFlag* running) {
  if (!m_pParser || commissioning == nullptr) return 0;
  return WriteFields(SectionToUpdate(*m_pParser, kCommissioning, kDeviceInfo), CommissioningFields(*commissioning),
                     running, true);
}

int CDcfParameterFile::WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                             RunningFlag* running) {
  if (!m_pParser || dictionary == nullptr) return 0;
  AddProcessTextTo(u"Writing ObjectDictionary to File", process);
  if (IsRunning(running) && !ExpandCompactObjects(running)) {
    ReportObjectError(CStdStr<WCHAR>(IDS_EXCHANGE_COMPACT_OBJECTS_FAILED));
    return 0;
  }
  std::unique_ptr<CObjectEntryWalker> walker(dictionary->CreateWalker());
  int result = 1;
  for (bool more = walker->First(); more; more = walker->Next()) {
    if (result == 0 || !IsRunning(running)) return 0;
    CObjectEntry* entry = walker->Current();
    if (!WriteEntryValue(*entry)) {
      ReportEntryError(entry, 3, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
      result = 0;
    }
  }
  return result;
}

int CDcfParameterFile::WriteEntryValue(CObjectEntry& entry) {
  CSection* section = nullptr;
  if (!m_pParser->FindSection(SubObjectName(entry.GetIndex(), entry.GetSubIndex()), &section) &&
      (entry.GetSubIndex() != 0 || !m_pParser->FindSection(ObjectName(entry.GetIndex()), &section))) {
    return 0;
  }
  CStdStr<WCHAR> value;
  if (!korvel::exchange::FileValueText(entry, value)) return 1;
  return section->SetString(u"ParameterValue", value, true) ? 1 : 0;
}

int CDcfParameterFile::ExpandCompactObjects(RunningFlag* running) {
  std::vector<CStdStr<WCHAR>> names;
  if (!m_pParser->GetSectionNames(&names, CStdStr<WCHAR>())) return 0;
  for (const CStdStr<WCHAR>& name : names) {
    if (!IsRunning(running)) break;
    std::uint8_t count = 0;
    if (m_pParser->GetUInt8(name, u"CompactSubObj", count) && !ExpandSection(name, count, running)) return 0;
  }
  return 1;
}

int CDcfParameterFile::ExpandSection(const CStdStr<WCHAR>& name, std::uint8_t count, RunningFlag* running) {
  CIniFileParser& parser = *m_pParser;
  CStdStr<WCHAR> anchor;
  if (!parser.FindSection(name) || !parser.GetPreviousSectionName(anchor) || !parser.FindSection(anchor)) return 0;
  CStdStr<WCHAR> objectName;
  std::uint8_t objectType = 0;
  std::uint16_t dataType = 0;
  CStdStr<WCHAR> lowLimit;
  CStdStr<WCHAR> highLimit;
  CStdStr<WCHAR> access;
  CStdStr<WCHAR> defaultValue;
  std::uint8_t pdoMapping = 0;
  CStdStr<WCHAR> objFlags;
  if (!IsRunning(running)) return 1;
  if (!parser.GetValue(name, u"ParameterName", objectName)) return 0;
  // The sections written out are read as the compact object was: an object type the reader took as 7, and
  // an access type outside the six as the "ro" it was read with.
  if (!parser.GetUInt8(name, u"ObjectType", objectType)) objectType = 7;
  if (!parser.GetUInt16(name, u"DataType", dataType)) dataType = 0;
  parser.GetValue(name, u"LowLimit", lowLimit);
  parser.GetValue(name, u"HighLimit", highLimit);
  parser.GetValue(name, u"AccessType", access);
  if (CObjectEntry reading; !access.empty() && !reading.SetAccessTypeFromText(access)) {
    reading.GetDcfAccessTypeText(access);
  }
  parser.GetValue(name, u"DefaultValue", defaultValue);
  if (!parser.GetUInt8(name, u"PDOMapping", pdoMapping)) pdoMapping = 0;
  parser.GetValue(name, u"ObjFlags", objFlags);
  if (!parser.RemoveSection(name)) return 0;
  if (!IsRunning(running)) return 1;

  CSection* section = parser.InsertSectionAfter(name, anchor);
  section->SetUInt8(u"SubNumber", count, false, true);
  section->SetString(u"ParameterName", objectName, true);
  section->SetUInt8(u"ObjectType", objectType, false, true);
  section->AddEmptyLine();

  CStdStr<WCHAR> previous = name;
  CStdStr<WCHAR> subName;
  subName.Format(u"%ssub%X", name.c_str(), 0u);
  section = parser.InsertSectionAfter(subName, previous);
  section->SetString(u"ParameterName", u"Internal Object Number of Entries", true);
  section->SetUInt8(u"ObjectType", 7, false, true);
  section->SetUInt16(u"DataType", korvel::exchange::kTypeUInt8, true, true);
  section->SetString(u"AccessType", u"ro", true);
  section->SetUInt8(u"DefaultValue", static_cast<std::uint8_t>(count - 1), false, true);
  section->SetUInt8(u"PDOMapping", 0, false, true);
  section->AddEmptyLine();
  previous = subName;
  for (unsigned sub = 1; sub < count; ++sub) {
    subName.Format(u"%ssub%X", name.c_str(), sub);
    section = parser.InsertSectionAfter(subName, previous);
    CStdStr<WCHAR> subObjectName;
    subObjectName.Format(u"%s %i", objectName.c_str(), static_cast<int>(sub));
    section->SetString(u"ParameterName", subObjectName, true);
    section->SetUInt8(u"ObjectType", 7, false, true);
    if (dataType != 0) section->SetUInt16(u"DataType", dataType, true, true);
    const std::pair<const char16_t*, const CStdStr<WCHAR>*> texts[] = {{u"LowLimit", &lowLimit},
                                                                       {u"HighLimit", &highLimit},
                                                                       {u"AccessType", &access},
                                                                       {u"DefaultValue", &defaultValue}};
    for (const auto& [key, text] : texts) {
      if (!text->empty()) section->SetString(key, *text, true);
    }
    section->SetUInt8(u"PDOMapping", pdoMapping, false, true);
    if (!objFlags.empty()) section->SetString(u"ObjFlags", objFlags, true);
    section->AddEmptyLine();
    previous = subName;
  }
  return 1;
}
