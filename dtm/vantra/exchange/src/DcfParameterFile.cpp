/*
 * Loads a DCF into a tree of sections held by m_pParser, moves values between that tree and the
 * record classes, and stores the tree again. ReadFromFile or BuildNewFile has to come first, since
 * the methods that read or write one section return 0 while there is no parser. File info, device
 * info and commissioning are described by tables of Field entries, and ReadFields and WriteFields
 * walk the same tables in both directions. Updates change the tree alone; WriteToFile brings it to
 * disk. Before dictionary values are written, compact objects are expanded so that each sub-object
 * has a section to take its value.
 */
#include "dtm/vantra/exchange/DcfParameterFile.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include "DcfSections.h"
#include "common/ZubDataConversion.h"
#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/IniFileParser.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/archive/archive.h"

using korvel::exchange::IsRunning;
using korvel::exchange::TimeValue;
using korvel::exchange::dcf::CSection;
using korvel::exchange::dcf::ListOf;
using korvel::exchange::dcf::ObjectName;
using korvel::exchange::dcf::Place;
using korvel::exchange::dcf::SubObjectName;

namespace {

constexpr char16_t kFileInfo[] = u"FileInfo";
constexpr char16_t kToolInfos[] = u"ToolInfos";
constexpr char16_t kComments[] = u"Comments";
constexpr char16_t kDeviceInfo[] = u"DeviceInfo";
// The spelling with one "m" is the section name searched for and written here. The dictionary
// reader tries this spelling first and then the one with two, so a change here must keep the two
// in step.
constexpr char16_t kCommissioning[] = u"DeviceComissioning";
constexpr char16_t kDummyUsage[] = u"DummyUsage";
constexpr const char16_t* kObjectLists[] = {u"MandatoryObjects", u"OptionalObjects", u"ManufacturerObjects"};
// Each rate becomes a key of its own in the device info, 1000 giving "BaudRate_1000". The order
// here is the order in which the keys are read and written.
constexpr std::int32_t kBaudRates[] = {1000, 800, 500, 250, 125, 50, 20, 10};
constexpr char16_t kDefaultDescription[] = u"Device Configuration File";

// The three lines between the asterisks of a new file's header.
constexpr const char16_t* kHeaderLines[] = {u" Korvel Antriebstechnik", u" Servo drives and motion control",
                                            u" Copyright Korvel Antriebstechnik. All rights reserved."};

// How a key's text is read or written.
enum class Form { Text, UInt8, UInt16, UInt32, Hex32, Time, Date };

// The form of the key decides which member counts: text for Text, time for Time and Date, number
// for the rest. The others keep their defaults, and a value that was never read therefore stores
// as empty, 0 or a zero time.
struct KeyValue {
  CStdStr<WCHAR> text;
  std::uint32_t number = 0;
  TimeValue time = 0;
};

// The parser is asked in the width of the form. UInt8 and UInt16 go through a local of that width
// because KeyValue has a 32-bit number only, and number stays as it was when the read fails.
// UInt32 and Hex32 read alike and differ only in writing.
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
  // Reached only by a value outside the enumerators; each named form returns from the switch.
  return false;
}

// The counterpart of ReadKey. The casts keep only the low bits, so 300 under UInt8 would be
// written as 44; a field's form must be wide enough for every value its member can hold.
bool WriteKey(CSection* section, const CStdStr<WCHAR>& key, Form form, const KeyValue& value, bool insert) {
  // A section that could not be had counts as a failed key, which makes WriteFields return 0 when
  // there is at least one field to write.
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
  // Fills the KeyValue from the record, for writing. Both functions refer to the record itself and
  // not to a copy, so a field list must not outlive the record it was made for.
  std::function<void(KeyValue&)> get;
  std::function<void(const KeyValue&)> set;
};

// A field bound to a member of a record: a text as text, a number at the form's width.
template <class Member>
Field Bind(const char16_t* key, Form form, Member& member) {
  // The choice is made at compile time, because the casts of the number branch would not compile
  // for a text member. The form plays no part here; it takes effect later in ReadKey and WriteKey.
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
  // Two fields share one time value, so storing goes through the record's own setter for the part.
  // A plain assignment would let the date key, read later into a fresh KeyValue, replace what the
  // time key had stored.
  return {key, form, [&time](KeyValue& v) { v.time = time; },
          [set = std::move(set)](const KeyValue& v) { set(&v.time); }};
}

// The order matters twice. ReadFields stops at the first key it cannot read, so without
// "EDSVersion" the name, version and revision are already stored and nothing from the description
// on is. BuildNewFile also swaps the entries at positions 3 and 4, which must stay "EDSVersion"
// and "Description".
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

// The list has 22 keys: six on the product, eight baud rates and eight on capabilities. Reading
// needs every one of them, as a single key that is missing ends ReadFields with 0.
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
    // A baud rate has no member to bind, so it goes through the record's methods. It is written as
    // 1 or 0, and when read any number other than 0 means supported. The rate is captured by value
    // because the loop variable is gone when the functions run.
    fields.push_back({key, Form::UInt8,
                      [&info, rate](KeyValue& v) { v.number = info.IsBaudrateSupported(rate) ? 1 : 0; },
                      [&info, rate](const KeyValue& v) { info.SetBaudrate(rate, v.number != 0); }});
  }
  // The elements of a braced list are const, so each is copied into the loop variable, and that
  // copy is then moved into the vector.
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

// Seven keys, all of them required when reading. A section that lacks only "LSS_SerialNumber"
// still gives 0, with the six members before it already stored.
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

// Why a section or key of a record cannot be read, as a file message of `file`.
void ReportUnreadKey(CParameterFile& file, CIniFileParser& parser, const CStdStr<WCHAR>& section,
                     const CStdStr<WCHAR>& key) {
  // Called after a read has failed. It repeats the lookups from the outside in to learn which step
  // failed: the section, the key in it, or the conversion of the text. Callers with no key to name
  // pass an empty one only after FindSection has failed, so the first branch answers them.
  CStdStr<WCHAR> text;
  CStdStr<WCHAR> value;
  if (!parser.FindSection(section)) {
    text.Format(CStdStr<WCHAR>(IDS_EXCHANGE_DCF_NO_SECTION).c_str(), section.c_str());
  } else if (!parser.GetValue(section, key, value)) {
    text.Format(CStdStr<WCHAR>(IDS_EXCHANGE_DCF_NO_KEY).c_str(), key.c_str());
  } else {
    text.Format(CStdStr<WCHAR>(IDS_EXCHANGE_DCF_NOT_A_NUMBER).c_str(), key.c_str(), value.c_str());
  }
  file.ReportFileMessage(1, Place(section), 0xFFFF, 0xFF, text);
}

// The keys of `fields` read from `section` in order and stored at once. A key missing or not
// convertible ends the reading with 0, with its reason in the report; a cleared flag ends it with 1 (the
// rest stored from empty values when asked).
int ReadFields(CParameterFile& file, CIniFileParser& parser, const CStdStr<WCHAR>& section,
               const std::vector<Field>& fields, RunningFlag* running, WhenStopped stopped) {
  for (const Field& field : fields) {
    // A fresh value for each field. With StoreEmpty a stopped reading stores just this default,
    // and nothing of the field before can leak into the next.
    KeyValue value;
    if (IsRunning(running)) {
      if (!ReadKey(parser, section, field.key, field.form, value)) {
        ReportUnreadKey(file, parser, section, field.key);
        // The fields before this one keep what was read, so after 0 the record may be partly
        // filled.
        return 0;
      }
    } else if (stopped == WhenStopped::Stop) {
      return 1;
    }
    // Reached after a successful read, or with the empty value once the flag is cleared under
    // StoreEmpty. The loop then goes on, so the remaining members are emptied instead of keeping
    // older content.
    field.set(value);
  }
  return 1;
}

// The keys of `fields` set in `section` in order, each only while running and while all before it
// succeeded.
int WriteFields(CSection* section, const std::vector<Field>& fields, RunningFlag* running, bool insert) {
  for (const Field& field : fields) {
    // A cleared flag gives 1, the same as a complete section; 0 is kept for a key that could not
    // be set.
    if (!IsRunning(running)) return 1;
    KeyValue value;
    field.get(value);
    if (!WriteKey(section, field.key, field.form, value, insert)) return 0;
  }
  return 1;
}

}  // namespace

CDcfParameterFile::CDcfParameterFile() { SetFormat(u"CDcfParameterFile", kDefaultDescription, u"dcf", true); }

CDcfParameterFile::~CDcfParameterFile() = default;

// ---- loading and storing ------------------------------------------------------------------------------

int CDcfParameterFile::ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  // The document held before is dropped first, even when no file is given. After a call with a
  // null file the section methods find no parser and return 0.
  m_pParser.reset();
  if (file == nullptr) return 0;
  m_pParser = std::make_unique<CIniFileParser>();
  NoteLoaded(file);
  m_pParser->AttachFile(file);
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_LOADING_FILE), process);
  // The parser's own error display is turned off before loading; a failure is reported through
  // ReportParserError instead.
  m_pParser->showErrors = 0;
  m_pParser->utf8WhenNeeded = true;
  // The parser stays in place after a failure, because ReportParserError takes the error text from
  // it.
  if (!m_pParser->Load()) return ReportParserError(1, *file, IDS_EXCHANGE_PARSE_FAILED);
  // Can only add a remark; the result of the loading does not depend on it.
  CheckFileInfo();
  return 1;
}

// Accepts digits, one point and digits. "4.0" passes; "301" has no point and "4.0.1" has a second
// one in its latter part, so both get the remark. The file is read on in either case.
void CDcfParameterFile::CheckFileInfo() {
  // The version of the format, "major.minor"; some tools write a profile number there.
  CStdStr<WCHAR> version;
  // A file without the key gets no remark here; ReadFileInfo reports it when that section is read.
  if (!m_pParser->GetValue(kFileInfo, u"EDSVersion", version)) return;
  const auto point = version.find(u'.');
  // An empty range is refused before all_of is asked, as all_of is true for no characters. Without
  // that test ".0" and "4." would pass as versions.
  const auto digits = [&](std::size_t from, std::size_t to) {
    return from < to && std::all_of(version.begin() + static_cast<std::ptrdiff_t>(from),
                                    version.begin() + static_cast<std::ptrdiff_t>(to),
                                    [](char16_t c) { return c >= u'0' && c <= u'9'; });
  };
  if (point != CStdStr<WCHAR>::npos && digits(0, point) && digits(point + 1, version.size())) return;
  CStdStr<WCHAR> text;
  text.Format(CStdStr<WCHAR>(IDS_EXCHANGE_DCF_EDS_VERSION).c_str(), version.c_str());
  ReportFileMessage(2, Place(kFileInfo), 0xFFFF, 0xFF, text);
}

// Prefers the parser's own text and takes the resource text only when that is empty. It returns 0
// every time, so callers can end with its result. The kind is 1 from loading and 2 from storing.
int CDcfParameterFile::ReportParserError(std::int32_t kind, CFile& file, unsigned fallbackId) {
  CStdStr<WCHAR> text;
  m_pParser->GetErrorText(text);
  if (text.empty()) text = CStdStr<WCHAR>(fallbackId);
  ReportFileError(kind, NameOf(&file), text);
  return 0;
}

// Saves the tree as it stands, with all updates made since it was loaded or built. The file given
// here is attached in place of the one the parser had, so a document may be stored elsewhere than
// it came from.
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
  return ReadFields(*this, *m_pParser, kFileInfo, FileInfoFields(*info), running, WhenStopped::StoreEmpty);
}

int CDcfParameterFile::ReadToolInfos(CParameterProcessBase*, CToolInfos* infos, RunningFlag* running) {
  if (!m_pParser || infos == nullptr) return 0;
  CStdStr<WCHAR> text;
  // With a cleared flag the lookup is skipped and the empty text is stored with result 1, the way
  // StoreEmpty works in ReadFields.
  if (IsRunning(running) && !m_pParser->GetValue(kToolInfos, u"ToolVersion", text)) {
    ReportUnreadKey(*this, *m_pParser, kToolInfos, u"ToolVersion");
    return 0;
  }
  infos->ToolVersion = text;
  return 1;
}

namespace {

// The comment lines into the record; the reason a part cannot be read goes to `reporter`'s report when
// one is given.
int ReadCommentLines(CIniFileParser& parser, CComments& comments, RunningFlag* running, CParameterFile* reporter) {
  // Gives 0 so that a caller can report and set its result in one step. The two firmware version
  // methods pass no reporter, which keeps their look at the comments out of the report.
  const auto unread = [&](const CStdStr<WCHAR>& key) {
    if (reporter != nullptr) ReportUnreadKey(*reporter, parser, kComments, key);
    return 0;
  };
  // Tested whatever the flag says, so a file without the section gives 0 even when the reading was
  // already stopped.
  if (!parser.FindSection(kComments)) return unread(CStdStr<WCHAR>());
  int result = 1;
  std::uint32_t count = 0;
  if (IsRunning(running)) {
    if (!parser.GetUInt32(kComments, u"Lines", count)) {
      result = unread(u"Lines");
      // With no count the loop below has nothing to do, and the result is already 0.
      count = 0;
    } else if (IsRunning(running)) {
      comments.Lines = static_cast<std::uint16_t>(count);
    }
  }
  for (std::uint32_t i = 1; i <= count && result != 0 && IsRunning(running); ++i) {
    CStdStr<WCHAR> key;
    key.Format(u"Line%u", i);
    CStdStr<WCHAR> line;
    if (!parser.GetValue(kComments, key, line)) {
      result = unread(key);
      break;
    }
    comments.AddLine(line);
  }
  return result;
}

}  // namespace

int CDcfParameterFile::ReadComments(CParameterProcessBase*, CComments* comments, RunningFlag* running) {
  if (!m_pParser || comments == nullptr) return 0;
  return ReadCommentLines(*m_pParser, *comments, running, this);
}

int CDcfParameterFile::ReadDeviceInfo(CParameterProcessBase*, CDeviceInfo* info, RunningFlag* running) {
  if (!m_pParser || info == nullptr) return 0;
  // Asked for before ReadFields, which would return 1 under a cleared flag without looking for the
  // section.
  if (!m_pParser->FindSection(kDeviceInfo)) {
    ReportUnreadKey(*this, *m_pParser, kDeviceInfo, CStdStr<WCHAR>());
    return 0;
  }
  // Stop leaves the members not yet read as they were, where the file info and the commissioning
  // are emptied instead.
  return ReadFields(*this, *m_pParser, kDeviceInfo, DeviceInfoFields(*info), running, WhenStopped::Stop);
}

int CDcfParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning* commissioning,
                                               RunningFlag* running) {
  if (!m_pParser || commissioning == nullptr) return 0;
  return ReadFields(*this, *m_pParser, kCommissioning, CommissioningFields(*commissioning), running,
                    WhenStopped::StoreEmpty);
}

int CDcfParameterFile::ReadDummyUsage(CDummyUsage* dummy, RunningFlag* running) {
  if (!m_pParser || dummy == nullptr) return 0;
  if (!m_pParser->FindSection(kDummyUsage)) {
    ReportUnreadKey(*this, *m_pParser, kDummyUsage, CStdStr<WCHAR>());
    return 0;
  }
  // Slots 0 to 6 belong to the keys "Dummy0001" to "Dummy0007". A stop leaves the slots from there
  // on unchanged.
  for (int i = 0; i < 7; ++i) {
    if (!IsRunning(running)) break;
    CStdStr<WCHAR> key;
    key.Format(u"Dummy%04i", i + 1);
    std::uint8_t value = 0;
    // A key that is missing or no number counts as 0 and is no failure, unlike the keys of the
    // other records. BuildNewFile may leave such keys out when it is stopped.
    if (!m_pParser->GetUInt8(kDummyUsage, key, value)) value = 0;
    dummy->Dummy[i] = value;
  }
  return 1;
}

namespace {

// The four version words of the comment lines into `words` (a word without its line stays); whether the
// software version's line was there and read.
bool VersionWords(const CComments& comments, std::uint16_t* const words[4]) {
  // The position of a prefix is the position of its word: software, hardware, application number,
  // application version. Both callers build their pointers in this order.
  static constexpr const char16_t* kPrefixes[] = {u"Software Version:", u"Hardware Version:", u"Application Number:",
                                                  u"Application Version:"};
  CZubDataConversion conversion;
  bool software = false;
  for (int i = 0; i < 4; ++i) {
    CStdStr<WCHAR> text;
    if (!comments.FindLine(kPrefixes[i], true, text)) continue;
    std::uint16_t value = 0;
    // The versions are read as hexadecimal digits. Text that does not convert is treated like a
    // line that is not there, and the word keeps its value.
    if (!conversion.HexTextToUInt16(text, &value, false)) continue;
    *words[i] = value;
    // Only position 0 counts. Comments that give the other three words but no software version
    // still return false.
    software = software || i == 0;
  }
  return software;
}

}  // namespace

// The result tells whether the comment lines could be read, not whether they hold versions. A word
// without a line keeps what the caller put there, so callers should set all four beforehand.
int CDcfParameterFile::GetFirmwareVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                                          std::uint16_t& applicationNumber, std::uint16_t& applicationVersion) {
  if (!m_pParser) return 0;
  CComments comments;
  // A flag of its own, set from the start, so this short look at the comments cannot be cut off by
  // a cancelled transfer.
  RunningFlag running{TRUE};
  if (!ReadCommentLines(*m_pParser, comments, &running, nullptr)) return 0;
  std::uint16_t* const words[4] = {&softwareVersion, &hardwareVersion, &applicationNumber, &applicationVersion};
  VersionWords(comments, words);
  return 1;
}

bool CDcfParameterFile::GetImportFirmwareVersion(std::uint16_t words[4],
                                                 const std::function<bool(std::uint16_t[4])>& current) {
  // The lines the comments hold, up to one that is missing.
  CComments comments;
  RunningFlag running{TRUE};
  if (m_pParser) ReadCommentLines(*m_pParser, comments, &running, nullptr);
  // Read into a local array first. If the software version is not there, the other words found are
  // dropped and do not mix with those `current` gives. If it is there, a word without its line is
  // handed over as 0.
  std::uint16_t read[4] = {};
  std::uint16_t* const slots[4] = {&read[0], &read[1], &read[2], &read[3]};
  if (VersionWords(comments, slots)) {
    std::copy(read, read + 4, words);
    return true;
  }
  // A file of unknown version: its values are taken as they are, as those of the controller's version.
  const bool section = m_pParser && m_pParser->FindSection(kComments);
  ReportFileMessage(2, Place(kComments), 0xFFFF, 0xFF,
                    CStdStr<WCHAR>(section ? IDS_EXCHANGE_DCF_NO_VERSION_LINE : IDS_EXCHANGE_DCF_NO_COMMENTS));
  // Its answer is the result, so false here means that neither the file nor the controller gave a
  // version.
  return current(words);
}

// ---- building a new file -------------------------------------------------------------------------------

int CDcfParameterFile::BuildNewFile(CFileInfo* fileInfo, CToolInfos* toolInfos, CDeviceCommissioning* commissioning,
                                    CComments* comments, CDeviceInfo* deviceInfo, CDummyUsage* dummy,
                                    CObjectDictionary* dictionary, RunningFlag* running) {
  // The new tree replaces the loaded one before the records are checked. A call with a null record
  // returns 0 and leaves an empty document behind.
  m_pParser = std::make_unique<CIniFileParser>();
  m_pParser->utf8WhenNeeded = true;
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

  // Changes the caller's record as well, so the default description is still there after the call.
  if (fileInfo->Description.empty()) fileInfo->Description = kDefaultDescription;
  // Positions 3 and 4 are swapped before writing. Only the order in a new file changes; ReadFields
  // looks keys up by name and reads either order.
  std::vector<Field> fileFields = FileInfoFields(*fileInfo);
  // A new file names the description before the version of the format.
  std::swap(fileFields[3], fileFields[4]);
  // Written without the caller's flag, as is the commissioning further down, so a cancel cannot
  // leave either section half filled.
  const int fileResult = WriteFields(parser.AddSection(kFileInfo), fileFields, nullptr, false);
  parser.AddEmptyLine();
  if (!fileResult) return 0;

  const int toolResult = parser.AddSection(kToolInfos)->SetString(u"ToolVersion", toolInfos->ToolVersion, false);
  parser.AddEmptyLine();
  if (!toolResult) return 0;

  CSection* commentSection = parser.AddSection(kComments);
  // Always 4, matching the four keys the loop writes, whatever count the record holds. A higher
  // number would make ReadCommentLines fail on the first line that is not there.
  commentSection->SetString(u"Lines", u"4", false);
  for (std::uint16_t i = 0; i < 4; ++i) {
    CStdStr<WCHAR> key;
    key.Format(u"Line%i", i + 1);
    // Lines are counted from 0 in the record and from 1 in the file: GetLine(0) becomes "Line1".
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
  // The result is not needed here. A text left empty keeps "ParameterValue" out of the section.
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
    // A key left out takes the reader's default when the file comes back: "ro" for the access
    // type, 0 for the PDO mapping, no value for "ParameterValue".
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
  // One section per object: of entries that share an index, the first one.
  std::vector<CObjectEntryBase*> objects;
  // The insertion succeeds once per index, so the first entry in dictionary order is kept. Without
  // this an index could be listed twice and have two sections, of which the reader takes only the
  // first.
  std::set<std::uint16_t> indexes;
  for (const auto& entry : dictionary.GetEntries()) {
    if (indexes.insert(entry->GetIndex()).second) objects.push_back(entry.get());
  }
  // ListOf gives a position in kObjectLists, so the order of that array decides which list an
  // object is written to.
  for (int list = 0; list < 3; ++list) {
    CSection* section = parser.AddSection(kObjectLists[list]);
    // Set to 0 ahead of the numbered keys so that it stands before them, and set again after the
    // loop, when the count is known. After a stop it still agrees with the keys written.
    section->SetUInt32(u"SupportedObjects", 0, false, false);
    std::uint32_t count = 0;
    for (const CObjectEntryBase* entry : objects) {
      if (!IsRunning(running)) break;
      if (ListOf(entry->GetIndex()) != list) continue;
      CStdStr<WCHAR> key;
      // Keys run from 1 without gaps. Three matching objects give the keys 1, 2 and 3 and
      // "SupportedObjects" 3, the form ReadList expects.
      key.Format(u"%u", ++count);
      section->SetUInt16(key, entry->GetIndex(), true, false);
    }
    section->SetUInt32(u"SupportedObjects", count, false, false);
    parser.AddEmptyLine();
  }
  for (CObjectEntryBase* entry : objects) {
    if (!IsRunning(running)) break;
    // The class name decides the cast. Whatever is no CObjectEntry is taken for a
    // CStructuredObjectEntry below, so a further entry class would need a branch of its own.
    if (entry->IsClass(u"CObjectEntry")) {
      AddEntryKeys(*parser.AddSection(ObjectName(entry->GetIndex())), static_cast<const CObjectEntry&>(*entry));
      parser.AddEmptyLine();
      continue;
    }
    auto& structure = static_cast<CStructuredObjectEntry&>(*entry);
    // The sub-object sections are those of the visible sub-entries; "SubNumber" counts them, so that the
    // file reads back.
    std::vector<CObjectEntry*> visible;
    // The walker is created for the caller, and the unique_ptr deletes it at the end of each pass.
    // The visible entries are collected first because their number goes into the object's own
    // section, ahead of theirs.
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

// Like the other updates, this changes only the tree in memory. Keys and sections the record does
// not know stay as the loaded file had them.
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
  // Has to come before the values. A compact object has one section for all its entries, so
  // WriteEntryValue would find none for sub-index 1 and the whole writing would fail.
  if (IsRunning(running) && !ExpandCompactObjects(running)) {
    ReportObjectError(CStdStr<WCHAR>(IDS_EXCHANGE_COMPACT_OBJECTS_FAILED));
    return 0;
  }
  std::unique_ptr<CObjectEntryWalker> walker(dictionary->CreateWalker());
  int result = 1;
  for (bool more = walker->First(); more; more = walker->Next()) {
    // The first failure ends the writing. Values set before it stay in the tree, though the result
    // is 0.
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
  // The section the reading took the entry from: the first of its name.
  CSection* section = m_pParser->FirstSection(SubObjectName(entry.GetIndex(), entry.GetSubIndex()));
  if (section == nullptr && entry.GetSubIndex() == 0) section = m_pParser->FirstSection(ObjectName(entry.GetIndex()));
  if (section == nullptr) return 0;
  CStdStr<WCHAR> value;
  // An entry with no text to write counts as done, and the value already in the file stays.
  if (!korvel::exchange::FileValueText(entry, value)) return 1;
  return section->SetString(u"ParameterValue", value, true) ? 1 : 0;
}

int CDcfParameterFile::ExpandCompactObjects(RunningFlag* running) {
  std::vector<CStdStr<WCHAR>> names;
  // The names are copied before the loop, since ExpandSection removes and inserts sections while
  // it runs.
  if (!m_pParser->GetSectionNames(&names, CStdStr<WCHAR>())) return 0;
  for (const CStdStr<WCHAR>& name : names) {
    if (!IsRunning(running)) break;
    std::uint8_t count = 0;
    // A section without a readable "CompactSubObj" is passed over. An expanded object carries
    // "SubNumber" instead, so a second call finds nothing left to expand.
    if (m_pParser->GetUInt8(name, u"CompactSubObj", count) && !ExpandSection(name, count, running)) return 0;
  }
  return 1;
}

int CDcfParameterFile::ExpandSection(const CStdStr<WCHAR>& name, std::uint8_t count, RunningFlag* running) {
  CIniFileParser& parser = *m_pParser;
  CStdStr<WCHAR> anchor;
  // The section before this one is remembered by name, for the object is removed and put back at
  // the same place. This has to happen before the removal, while the position can still be found.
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
  // Checked before anything is changed, so an object without a name is refused with its section
  // still in place.
  if (!parser.GetValue(name, u"ParameterName", objectName)) return 0;
  // The sections written out are read as the compact object was: an object type the reader took as 7, and
  // an access type outside the six as the "ro" it was read with.
  if (!parser.GetUInt8(name, u"ObjectType", objectType)) objectType = 7;
  if (!parser.GetUInt16(name, u"DataType", dataType)) dataType = 0;
  parser.GetValue(name, u"LowLimit", lowLimit);
  parser.GetValue(name, u"HighLimit", highLimit);
  parser.GetValue(name, u"AccessType", access);
  // The probe entry is fresh, so after a refusal it gives the access type a new entry starts with.
  // A text it accepts is kept as the file spells it.
  if (CObjectEntry reading; !access.empty() && !reading.SetAccessTypeFromText(access)) {
    reading.GetDcfAccessTypeText(access);
  }
  parser.GetValue(name, u"DefaultValue", defaultValue);
  if (!parser.GetUInt8(name, u"PDOMapping", pdoMapping)) pdoMapping = 0;
  parser.GetValue(name, u"ObjFlags", objFlags);
  // All keys of the compact section must be in the locals by now; the removal takes them away.
  if (!parser.RemoveSection(name)) return 0;
  if (!IsRunning(running)) return 1;

  // The entries after sub-index 0: 1 to N in the files of other tools (sub-index 0 holds N), with the names
  // and values their sections give, also beyond N; 1 to N-1 in the controllers' descriptions.
  const auto values = korvel::exchange::dcf::NumberedLines(parser.FirstSection(name + u"Value"));
  const auto names = korvel::exchange::dcf::NumberedLines(parser.FirstSection(name + u"Name"));
  // With "CompactSubObj" 3 the last sub-index is 3 in another tool's file and 2 in a controller's
  // description. The test for 0 keeps the unsigned subtraction from wrapping round to a huge
  // count.
  const unsigned last = m_bOutsideFile ? count : (count == 0 ? 0u : count - 1u);
  std::map<unsigned, std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> entries;  // sub-index -> name, value
  // Naming the key creates an empty pair, so each counted sub-index gets a section even without a
  // name or value. The lines below may add more: count 2 with a value for 5 gives 1, 2 and 5.
  for (unsigned sub = 1; sub <= last; ++sub) entries[sub];
  if (m_bOutsideFile) {
    for (const auto& [sub, line] : values) entries[static_cast<unsigned>(sub)].second = line->GetValue();
    for (const auto& [sub, line] : names) entries[static_cast<unsigned>(sub)].first = line->GetValue();
    // Removed only after the texts were copied into `entries`, since the numbered lines belong to
    // these sections.
    parser.RemoveSection(name + u"Value");
    parser.RemoveSection(name + u"Name");
  }

  CSection* section = parser.InsertSectionAfter(name, anchor);
  if (m_bOutsideFile) {
    // One more than the entries, for sub-index 0. A count of 255 gives 256, which needs the 16-bit
    // form and is the most ReadObject accepts. In a controller's description the count already
    // includes sub-index 0.
    section->SetUInt16(u"SubNumber", static_cast<std::uint16_t>(entries.size() + 1), false, true);
  } else {
    section->SetUInt8(u"SubNumber", count, false, true);
  }
  section->SetString(u"ParameterName", objectName, true);
  section->SetUInt8(u"ObjectType", objectType, false, true);
  section->AddEmptyLine();

  CStdStr<WCHAR> previous = name;
  CStdStr<WCHAR> subName;
  // Sub-indexes are hexadecimal in section names, so 10 becomes "subA"; ScanSections reads them
  // back the same way.
  subName.Format(u"%ssub%X", name.c_str(), 0u);
  section = parser.InsertSectionAfter(subName, previous);
  section->SetString(u"ParameterName", u"Internal Object Number of Entries", true);
  section->SetUInt8(u"ObjectType", 7, false, true);
  section->SetUInt16(u"DataType", korvel::exchange::kTypeUInt8, true, true);
  section->SetString(u"AccessType", u"ro", true);
  // The value of sub-index 0 is the last sub-index the count gives: for 3 it is 3 in another
  // tool's file and 2 in a description, as ReadCompact sets it.
  section->SetUInt8(u"DefaultValue", m_bOutsideFile ? count : static_cast<std::uint8_t>(count - 1), false, true);
  section->SetUInt8(u"PDOMapping", 0, false, true);
  section->AddEmptyLine();
  previous = subName;
  // The map runs in rising order, and each section is inserted after the previous one. Inserting
  // all of them after the object's own section would turn the order round.
  for (const auto& [sub, given] : entries) {
    subName.Format(u"%ssub%X", name.c_str(), sub);
    section = parser.InsertSectionAfter(subName, previous);
    CStdStr<WCHAR> subObjectName = given.first;
    // An entry without a name of its own gets the object's name and its sub-index in decimal, the
    // same text ReadCompact builds.
    if (subObjectName.empty()) subObjectName.Format(u"%s %i", objectName.c_str(), static_cast<int>(sub));
    section->SetString(u"ParameterName", subObjectName, true);
    section->SetUInt8(u"ObjectType", 7, false, true);
    // 0 stands for a type that was missing or could not be read. It is left out, and the reader
    // again takes the missing key as 0.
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
    // Keeps the value the compact form gave. WriteObjectDictionary afterwards sets the
    // dictionary's value over it for the entries it holds.
    if (!given.second.empty()) section->SetString(u"ParameterValue", given.second, true);
    section->AddEmptyLine();
    previous = subName;
  }
  return 1;
}
