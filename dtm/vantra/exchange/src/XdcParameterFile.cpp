/*
 * Reads and writes CANopen device configurations through one parsed XML document, m_pDocument. The
 * read methods find the slave profile, or an interconnection profile by its number, and hand its
 * body to a helper for the section wanted. Objects are read into a copy of the dictionary, with
 * gaps filled from the parameters of the device profiles. A new file starts from a skeleton whose
 * elements the writers mostly fill rather than create, so LoadSkeleton and then
 * CreateObjectEntries come before WriteObjectDictionary. The changes stay in memory until
 * WriteToFile stores the document.
 */
#include "dtm/vantra/exchange/XdcParameterFile.h"

#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ReaderMessages.h"
#include "XmlNodes.h"
#include "comm/framework/core/CommConstants.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"

using korvel::exchange::IsRunning;
using korvel::exchange::TimeValue;
using namespace korvel::exchange::xml;

namespace {

// ---- the skeleton of a new file -----------------------------------------------------------------------

constexpr char kFileAttributes[] =
    R"( fileName="" fileCreator="" fileCreationDate="" fileCreationTime="" fileModificationDate="")"
    R"( fileModificationTime="" fileModifiedBy="" fileVersion="" supportedLanguages="en")";

// The arguments go into the markup unescaped, so they must be free of characters such as & and <;
// the callers here pass fixed literals.
std::string ProfileHeader(const char* identification, const char* name, const char* classId) {
  return std::string("<ProfileHeader><ProfileIdentification>") + identification +
         "</ProfileIdentification><ProfileRevision>1</ProfileRevision><ProfileName>" + name +
         "</ProfileName><ProfileSource/><ProfileClassID>" + classId +
         "</ProfileClassID><ISO15745Reference><ISO15745Part>1</ISO15745Part><ISO15745Edition>1</ISO15745Edition>"
         "<ProfileTechnology>CANopen</ProfileTechnology></ISO15745Reference></ProfileHeader>";
}

// A new file has two profiles: the device profile with the identity, and the communication profile
// with the object list, the baud rates and the network management. The empty elements matter, as
// most writers fill only what they find: without the children of DeviceIdentity the vendor and
// product texts would be dropped by WriteIdentity, and without CANopenObjectList
// CreateObjectEntries returns 0.
std::string BuildSkeleton() {
  std::string vendorId = korvel::text::Utf16ToUtf8(korvel::comm::kCanOpenVendorId);
  std::string text = R"(<?xml version="1.0"?>)";
  text += R"(<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0")"
          R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
          R"( xsi:schemaLocation="http://www.canopen.org/xml/1.0 CANopen.xsd">)";
  text += "<ISO15745Profile>" + ProfileHeader("CAN device profile", "", "Device");
  text += std::string(R"(<ProfileBody xsi:type="ProfileBody_Device_CANopen")") + kFileAttributes + ">";
  // WriteIdentity fills the version elements by position and does not look at their type, so the
  // order SW, HW, APPNB, APPVER must stay in step with its list of words.
  text += R"(<DeviceIdentity><vendorName readOnly="true"/><vendorID readOnly="true"/>)"
          R"(<productName readOnly="true"/><productID readOnly="true"/><orderNumber readOnly="true"/>)"
          R"(<version versionType="SW" readOnly="true"/><version versionType="HW" readOnly="true"/>)"
          R"(<version versionType="APPNB" readOnly="true"/><version versionType="APPVER" readOnly="true"/>)"
          R"(<specificationRevision readOnly="true">1.0</specificationRevision></DeviceIdentity>)";
  text += R"(<DeviceFunction><capabilities><characteristicsList><characteristic>)"
          R"(<characteristicName><label lang="en"/></characteristicName>)"
          R"(<characteristicContent><label lang="en"/></characteristicContent>)"
          R"(</characteristic></characteristicsList></capabilities></DeviceFunction>)";
  text += "</ProfileBody></ISO15745Profile>";
  text += "<ISO15745Profile>" + ProfileHeader("CAN comm net profile", "Slave", "CommunicationNetwork");
  text += std::string(R"(<ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen")") + kFileAttributes + ">";
  text += R"(<ApplicationLayers communicationEntityType="slave"><identity><vendorID>)" + vendorId +
          R"(</vendorID><productID/></identity><CANopenObjectList/></ApplicationLayers>)";
  text += "<TransportLayers><PhysicalLayer><baudRate/></PhysicalLayer></TransportLayers>";
  // WriteNetworkManagement does not create this element. It leaves selfStartingDevice and
  // SDORequestingDevice alone, so those two keep the values given here.
  text += R"(<NetworkManagement><CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0")"
          R"( selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="8" nrOfTxPDO="8")"
          R"( bootUpSlave="false" layerSettingServiceSlave="false"/>)"
          R"(<deviceCommissioning xmlns="" nodeID="" nodeName="" actualBaudRate="" networkNumber="" networkName="")"
          R"( CANopenManager="FALSE"/></NetworkManagement>)";
  text += "</ProfileBody></ISO15745Profile></ISO15745ProfileContainer>";
  return text;
}

// ---- reading ------------------------------------------------------------------------------------------

// A file date "%Y-%m-%d" read by position: the first four characters, characters 6 and 7, the last two.
bool DatePart(const CStdStr<WCHAR>& text, int first, int count, int& value) {
  // The start can be negative because callers count back from the end of the text: for a text of
  // one character, size - 2 is -1, and the read fails instead of reaching outside the text.
  if (first < 0 || first + count > static_cast<int>(text.size())) return false;
  value = 0;
  for (int i = first; i < first + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  return true;
}

// "2024-03-07" gives 2024 from positions 0 to 3, 3 from positions 5 and 6, and 7 from the last
// two. The separators are not looked at, so "2024/03/07" reads the same, while "2024-3-7" fails
// because "3-" is not a number. The ranges of month and day are not checked here.
bool ReadDate(const CStdStr<WCHAR>& text, TimeValue& time) {
  int year = 0;
  int month = 0;
  int day = 0;
  const int size = static_cast<int>(text.size());
  if (!DatePart(text, 0, 4, year) || !DatePart(text, 5, 2, month) || !DatePart(text, size - 2, 2, day)) return false;
  return korvel::exchange::FromLocalDate(year, month, day, time);
}

// "13:45:09" gives 13 from positions 0 and 1, 45 from positions 3 and 4, and 9 from the last two.
// A text without leading zeros, such as "9:05:00", fails at its second character.
bool ReadTime(const CStdStr<WCHAR>& text, TimeValue& time) {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  const int size = static_cast<int>(text.size());
  if (!DatePart(text, 0, 2, hours) || !DatePart(text, 3, 2, minutes) || !DatePart(text, size - 2, 2, seconds)) {
    return false;
  }
  // The limits are checked here because a std::tm may hold fields out of range, which mktime would
  // carry over into the next minute, hour or day. A leap second, 60, is refused too.
  if (hours > 23 || minutes > 59 || seconds > 59) return false;
  std::tm fields{};
  // Years in std::tm count from 1900, so the time is placed on 1 January 1971. A time just after
  // midnight then lies after the epoch in zones ahead of UTC as well; on 1 January 1970 it would
  // lie before it.
  fields.tm_year = 71;
  fields.tm_mday = 1;
  fields.tm_hour = hours;
  fields.tm_min = minutes;
  fields.tm_sec = seconds;
  return korvel::exchange::FromLocalFields(fields, time);
}

// The midnight of 1 January 1970 in local time: the default of an absent modification date or time.
bool EpochLocal(TimeValue& time) {
  std::tm fields{};
  fields.tm_year = 70;
  fields.tm_mday = 1;
  return korvel::exchange::FromLocalFields(fields, time);
}

// File name, creator, creation date and version are required; the first one missing or unreadable
// ends the read with 0, and what was set before it stays in info. The creation time and the
// modification date and time may be absent and then take EpochLocal, but one that is present and
// malformed fails the read: a fileModificationTime of "9:5" gives 0.
int ReadFileAttributes(Node* body, CFileInfo& info) {
  CStdStr<WCHAR> text;
  if (!ReadAttribute(body, "fileName", text)) return 0;
  info.FileName = text;
  if (!ReadAttribute(body, "fileCreator", text)) return 0;
  info.CreatedBy = text;
  TimeValue time = 0;
  if (!ReadAttribute(body, "fileCreationDate", text) || !ReadDate(text, time)) return 0;
  info.SetCreationDate(&time);
  if (ReadAttribute(body, "fileCreationTime", text) ? !ReadTime(text, time) : !EpochLocal(time)) return 0;
  info.SetCreationTime(&time);
  // Emptied so that the creation time still held in `text` cannot pass for the name when
  // fileModifiedBy is absent.
  text.clear();
  ReadAttribute(body, "fileModifiedBy", text);
  info.ModifiedBy = text;
  if (ReadAttribute(body, "fileModificationDate", text) ? !ReadDate(text, time) : !EpochLocal(time)) return 0;
  info.SetModificationDate(&time);
  if (ReadAttribute(body, "fileModificationTime", text) ? !ReadTime(text, time) : !EpochLocal(time)) return 0;
  info.SetModificationTime(&time);
  if (!ReadAttribute(body, "fileVersion", text)) return 0;
  // Only the low 8 bits are kept: a version of 260 becomes 4.
  info.FileVersion = static_cast<std::uint8_t>(Integer(text));
  info.EDSVersion = u"4.0";
  return 1;
}

// The leading decimal digits of a supported rate ("250 Kbps" is 250); 0 without digits.
std::int32_t LeadingRate(const CStdStr<WCHAR>& text) {
  std::int64_t rate = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // The cap is applied after each digit and in 64 bits, so a long run of digits ends at
    // 0x7FFFFFFF instead of overflowing.
    rate = std::min<std::int64_t>(rate * 10 + (c - u'0'), 0x7FFFFFFF);
  }
  return static_cast<std::int32_t>(rate);
}

// A profile without a baudRate element gives 0; one with an empty baudRate gives 1 and adds
// nothing. The rates are appended, so those already in info stay in front of them, and a
// supportedBaudRate without a value is passed over.
int ReadBaudRates(Node* body, CDeviceInfo& info) {
  Node* rates = Path(body, {"TransportLayers", "PhysicalLayer", "baudRate"});
  if (rates == nullptr) return 0;
  for (Node* rate = Child(rates, "supportedBaudRate"); rate != nullptr; rate = NextNamed(rate, "supportedBaudRate")) {
    CStdStr<WCHAR> value;
    if (ReadAttribute(rate, "value", value))
      info.Baudrates.push_back(std::make_unique<CCanBaudrate>(LeadingRate(value)));
  }
  return 1;
}

// A boolean attribute: only the exact text "true" is true. False when absent.
bool ReadFlag(Node* node, const char* name, int& flag) {
  CStdStr<WCHAR> text;
  if (!ReadAttribute(node, name, text)) return false;
  // "TRUE" and "1" read as 0 here, unlike the CANopenManager attribute in ReadCommissioning, which
  // is compared without regard to case.
  flag = text == u"true" ? 1 : 0;
  return true;
}

// Either the general or the master features are enough. When a profile has both, the master's
// bootUpMaster alone decides the result, whatever the general features gave.
int ReadNetworkManagement(Node* body, CDeviceInfo& info) {
  Node* management = Child(body, "NetworkManagement");
  if (management == nullptr) return 0;
  Node* general = Child(management, "CANopenGeneralFeatures");
  Node* master = Child(management, "CANopenMasterFeatures");
  if (general == nullptr && master == nullptr) return 0;
  int result = 0;
  if (general != nullptr) {
    // The lambda confines an early return to this part: a missing attribute ends the general
    // features, the values read before it stay in info, and the master features below are still
    // read.
    result = [&] {
      CStdStr<WCHAR> text;
      if (!ReadFlag(general, "groupMessaging", info.GroupMessaging)) return 0;
      if (!ReadAttribute(general, "dynamicChannels", text)) return 0;
      info.DynamicChannelsSupported = static_cast<std::uint8_t>(Integer(text));
      if (!ReadAttribute(general, "granularity", text)) return 0;
      info.Granularity = static_cast<std::uint8_t>(Integer(text));
      if (!ReadFlag(general, "bootUpSlave", info.SimpleBootUpSlave)) return 0;
      if (!ReadAttribute(general, "nrOfTxPDO", text)) return 0;
      info.NrOfTXPDO = static_cast<std::uint16_t>(Integer(text));
      if (!ReadAttribute(general, "nrOfRxPDO", text)) return 0;
      info.NrOfRXPDO = static_cast<std::uint16_t>(Integer(text));
      if (!ReadFlag(general, "layerSettingServiceSlave", info.LSS_Supported)) return 0;
      return 1;
    }();
  }
  if (master != nullptr) result = ReadFlag(master, "bootUpMaster", info.SimpleBootUpMaster) ? 1 : 0;
  return result;
}

// Stops at the first element it cannot read and keeps what it has set so far. As orderNumber comes
// last, an identity that lacks only that element still fills the vendor and product fields before
// 0 is returned.
int ReadIdentity(Node* body, CDeviceInfo& info) {
  Node* identity = Child(body, "DeviceIdentity");
  if (identity == nullptr) return 0;
  CStdStr<WCHAR> text;
  if (!ReadElementText(identity, "vendorName", text)) return 0;
  info.VendorName = text;
  if (!ReadElementText(identity, "vendorID", text)) return 0;
  info.VendorNumber = static_cast<std::uint32_t>(Integer(text));
  if (!ReadElementText(identity, "productName", text)) return 0;
  info.ProductName = text;
  if (!ReadElementText(identity, "productID", text)) return 0;
  info.ProductNumber = static_cast<std::uint32_t>(Integer(text));
  // Set to 0 in place of whatever info held, as none of the elements read here gives a revision.
  info.RevisionNumber = 0;
  if (!ReadElementText(identity, "orderNumber", text)) return 0;
  info.OrderCode = text;
  return 1;
}

// All six attributes must be present. They are read in order and stored one by one, so on a result
// of 0 the record can be partly filled and should not be used.
int ReadCommissioning(Node* body, CDeviceCommissioning& commissioning) {
  Node* node = Path(body, {"NetworkManagement", "deviceCommissioning"});
  if (node == nullptr) return 0;
  CStdStr<WCHAR> text;
  if (!ReadAttribute(node, "nodeID", text)) return 0;
  commissioning.NodeID = static_cast<std::uint8_t>(Integer(text));
  if (!ReadAttribute(node, "nodeName", text)) return 0;
  commissioning.NodeName = text;
  if (!ReadAttribute(node, "actualBaudRate", text)) return 0;
  commissioning.Baudrate = static_cast<std::uint32_t>(Integer(text));
  if (!ReadAttribute(node, "networkNumber", text)) return 0;
  commissioning.NetNumber = static_cast<std::uint32_t>(Integer(text));
  if (!ReadAttribute(node, "networkName", text)) return 0;
  commissioning.NetworkName = text;
  // An empty text counts as absent here, while nodeName and networkName are taken without that
  // check.
  if (!ReadAttribute(node, "CANopenManager", text) || text.empty()) return 0;
  commissioning.CANopenManager = CompareNoCase(text, u"true") == 0 ? 1 : 0;
  return 1;
}

// Each dummy element gives one entry: "Dummy0005=1" sets Dummy[4] to 1, as the names count from 1
// and the slots from 0. An entry with none of the seven names is ignored, slots that no entry
// names keep their value, and the result is 1 as soon as dummyUsage exists.
int ReadDummies(Node* body, CDummyUsage& dummy) {
  Node* usage = Path(body, {"ApplicationLayers", "dummyUsage"});
  if (usage == nullptr) return 0;
  for (Node* entry = Child(usage, "dummy"); entry != nullptr; entry = NextNamed(entry, "dummy")) {
    CStdStr<WCHAR> text;
    if (!ReadAttribute(entry, "entry", text)) continue;
    for (int i = 0; i < 7; ++i) {
      CStdStr<WCHAR> key;
      key.Format(u"Dummy%04i", i + 1);
      const auto at = text.find(key);
      if (at == CStdStr<WCHAR>::npos) continue;
      const auto equals = text.find(u'=', at + key.size());
      std::uint32_t value = 0;
      // Without an equals sign the scan starts at the end of the text and the value is 0.
      // Otherwise it takes the digits right behind the sign up to the first other character.
      for (auto p = equals == CStdStr<WCHAR>::npos ? text.size() : equals + 1;
           p < text.size() && text[p] >= u'0' && text[p] <= u'9'; ++p) {
        // The cap after each digit keeps the next multiplication by ten within 32 bits. The slot
        // then takes the low 8 bits of the value.
        value = std::min<std::uint32_t>(value * 10 + (text[p] - u'0'), 0xFFFF);
      }
      dummy.Dummy[i] = static_cast<std::uint8_t>(value);
      break;
    }
  }
  return 1;
}

// ---- the object list ----------------------------------------------------------------------------------

// The PDO mapping texts of the files in the spelling the model takes; any other text as it is.
CStdStr<WCHAR> CanonicalMapping(const CStdStr<WCHAR>& text) {
  // "tpdo" comes back as "TPDO". An unknown word comes back unchanged and is left for
  // SetPdoMappingFromText to accept or refuse.
  for (const char16_t* word : {u"no", u"default", u"optional", u"TPDO", u"RPDO"}) {
    if (CompareNoCase(text, word) == 0) return word;
  }
  return text;
}

// The CANopen data types of the type elements of a device profile's parameters: the elementary types of
// IEC 61131-3 the format names, the bit strings of 8 to 64 bits as the unsigned numbers of their size.
constexpr std::pair<std::string_view, std::uint16_t> kParameterTypes[] = {
    {"BOOL", 0x01},  {"SINT", 0x02},  {"INT", 0x03},    {"DINT", 0x04},      {"USINT", 0x05},   {"UINT", 0x06},
    {"UDINT", 0x07}, {"REAL", 0x08},  {"STRING", 0x09}, {"BITSTRING", 0x0A}, {"WSTRING", 0x0B}, {"LREAL", 0x11},
    {"LINT", 0x15},  {"ULINT", 0x1B}, {"BYTE", 0x05},   {"WORD", 0x06},      {"DWORD", 0x07},   {"LWORD", 0x1B}};

// A parameter's access in the form of an object's access type.
constexpr std::pair<std::u16string_view, const char16_t*> kParameterAccess[] = {
    {u"const", u"const"},        {u"read", u"ro"},
    {u"write", u"wo"},           {u"readWrite", u"rw"},
    {u"readWriteInput", u"rww"}, {u"readWriteOutput", u"rwr"}};

// How many enumerations and derived types one parameter's type is followed through.
constexpr int kMaxTypeReferences = 8;

// The device profiles' parameters and data types by their unique ids: what an object or sub-object of a
// communication profile that refers to a parameter ("uniqueIDRef") takes from it where the object names
// nothing of its own (data type, access, default and actual value, limits).
class Parameters {
 public:
  // Walks the device profiles once and indexes their parameters and types by id. The index holds
  // string views and node pointers, not copies, so the document must stay in place and unchanged
  // for as long as this object is used.
  explicit Parameters(XML_PARSER* document) {
    for (Node* profile : Profiles(document)) {
      if (!IsProfile(profile, ProfileKind::Device)) continue;
      Node* process = Path(profile, {"ProfileBody", "ApplicationProcess"});
      Node* list = Child(process, "parameterList");
      for (Node* parameter = Child(list, "parameter"); parameter != nullptr;
           parameter = NextNamed(parameter, "parameter")) {
        Add(m_parameters, parameter);
      }
      Node* types = Child(process, "dataTypeList");
      // Types stand in the list under different element names, such as enum and derived, so the
      // children are taken whatever their name; the node type check leaves out text and comments.
      for (Node* type = types != nullptr ? types->first_node() : nullptr; type != nullptr;
           type = type->next_sibling()) {
        if (type->type() == rapidxml::node_element) Add(m_types, type);
      }
    }
  }

  // The parameter the element refers to; null when it refers to none. `missing` names a reference to a
  // parameter the file does not hold.
  const Node* Of(const Node* element, CStdStr<WCHAR>& missing) const {
    // An element without a reference and one with a broken reference both give null. Only the
    // broken one writes `missing`, which is how ReadEntry tells them apart.
    const std::optional<std::string_view> id = AttributeBytes(element, "uniqueIDRef");
    if (!id) return nullptr;
    const Node* parameter = Find(m_parameters, *id);
    if (parameter == nullptr) missing = Decode(id->data(), id->size());
    return parameter;
  }

  // The CANopen data type of a parameter's type element, or of the elementary type of the enumeration or
  // derived type it refers to; 0 without one (an array or a record has none).
  std::uint16_t DataTypeOf(const Node* parameter, int depth = 0) const {
    // The children are tried in file order, and the first type element or dataTypeIDRef decides;
    // others, such as labels, are passed over. A parameter that refers to an enum holding a USINT
    // goes one level down and gives 0x05.
    for (Node* child = parameter->first_node(); child != nullptr; child = child->next_sibling()) {
      for (const auto& [name, code] : kParameterTypes) {
        if (IsElement(child, name)) return code;
      }
      if (!IsElement(child, "dataTypeIDRef")) continue;
      const std::optional<std::string_view> id = AttributeBytes(child, "uniqueIDRef");
      const Node* type = id ? Find(m_types, *id) : nullptr;
      // The depth bound ends circular references: for a parameter whose type is one of two derived
      // types that name each other, eight references are followed and the ninth gives 0. A
      // reference to a type that is not in the file gives 0 as well.
      if (type == nullptr || depth >= kMaxTypeReferences || !(IsElement(type, "enum") || IsElement(type, "derived"))) {
        return 0;
      }
      return DataTypeOf(type, depth + 1);
    }
    return 0;
  }

  // The "value" of the parameter's child element of that name (defaultValue, actualValue).
  static bool ReadValue(const Node* parameter, std::string_view element, CStdStr<WCHAR>& value) {
    return ReadAttribute(Child(parameter, element), "value", value);
  }

  // The limits of the first range of the parameter's allowed values.
  static bool ReadLimit(const Node* parameter, std::string_view bound, CStdStr<WCHAR>& value) {
    // The cast is there for Path, which is given a non-const node; the element it finds is only
    // read.
    return ReadAttribute(Path(const_cast<Node*>(parameter), {"allowedValues", "range", bound}), "value", value);
  }

 private:
  using Index = std::unordered_map<std::string_view, const Node*>;

  static void Add(Index& index, const Node* node) {
    // try_emplace keeps the first element of an id, so a second one with the same uniqueID is
    // never found. An element without an id is left out, as nothing could refer to it.
    if (const std::optional<std::string_view> id = AttributeBytes(node, "uniqueID")) index.try_emplace(*id, node);
  }
  static const Node* Find(const Index& index, std::string_view id) {
    const auto found = index.find(id);
    return found != index.end() ? found->second : nullptr;
  }

  Index m_parameters;
  Index m_types;
};

// Where an entry stands, for the reasons a refusal gives.
CStdStr<WCHAR> EntryPlace(const CObjectEntry& entry, bool member) {
  CStdStr<WCHAR> text;
  if (member) {
    // Index 0x1018 with sub-index 2 reads "object 0x1018 sub-index 0x02".
    text.Format(u"object 0x%.4X sub-index 0x%.2X", static_cast<unsigned>(entry.GetIndex()),
                static_cast<unsigned>(entry.GetSubIndex()));
  } else {
    text.Format(u"object 0x%.4X", static_cast<unsigned>(entry.GetIndex()));
  }
  return text;
}

CStdStr<WCHAR> DataTypeText(const CObjectEntry& entry) {
  CStdStr<WCHAR> name;
  entry.GetDataTypeName(name);
  return name;
}

// Reads the objects of one object list into a dictionary; an object it cannot read ends the list with the
// reason, in words a user understands, and what it reads only in part is reported as it reads.
class ListReader {
 public:
  // Read also stands for a repeated object that was passed over. Failed ends the list, with the
  // cause in Reason(). Stopped means that the running flag was cleared in the middle of an object.
  enum class Result { Read, Failed, Stopped };

  // The file and the parameters are held by reference and must outlive the reader. A reader serves
  // one list, since the indexes it has seen gather in m_indexes and are not cleared.
  ListReader(CXdcParameterFile& file, const Parameters& parameters, RunningFlag* running)
      : m_file(file), m_parameters(parameters), m_running(running) {}

  Result ReadObject(Node* object, int position, CObjectDictionary& dictionary);
  const CStdStr<WCHAR>& Reason() const { return m_reason; }

 private:
  bool ReadEntry(Node* node, CObjectEntry& entry, bool member, const CStdStr<WCHAR>& generatedName);
  // Returns false every time, so that a check can set the reason and leave in one return. The
  // reason stays until the next refusal.
  bool Refuse(const CStdStr<WCHAR>& reason) {
    m_reason = reason;
    return false;
  }
  // Unlike Refuse, this only records a message; reading goes on afterwards.
  void NotRead(const CObjectEntry& entry, const CStdStr<WCHAR>& reason) {
    korvel::exchange::ReportObjectNotRead(m_file, entry.GetIndex(), entry.GetSubIndex(), entry.GetName(), reason);
  }

  CXdcParameterFile& m_file;
  const Parameters& m_parameters;
  RunningFlag* m_running;
  CStdStr<WCHAR> m_reason;
  std::set<std::uint16_t> m_indexes;  // the objects of the list read so far
};

// The attribute set of a plain object or a sub-object, what the element does not name taken from the
// parameter it refers to; false, with the reason, when the entry cannot take it. A cleared running flag
// ends it early (true). A sub-object without a name takes `generatedName`.
bool ListReader::ReadEntry(Node* node, CObjectEntry& entry, bool member, const CStdStr<WCHAR>& generatedName) {
  // The steps build on each other. The name comes first because the reports take it from the
  // entry, the data type comes before the value that must fit it, and the PDO mapping comes before
  // the access type that it refines.
  RunningFlag* running = m_running;
  CStdStr<WCHAR> text;
  CStdStr<WCHAR> missing;
  const Node* parameter = m_parameters.Of(node, missing);
  // The element's own attribute, else what the parameter gives.
  const auto attribute = [&](std::string_view name, const auto& fromParameter, CStdStr<WCHAR>& value) {
    // The parameter is asked only when the element lacks the attribute. The null check here also
    // covers the lambdas passed in, which use `parameter` without one of their own.
    return ReadAttribute(node, name, value) || (parameter != nullptr && fromParameter(value));
  };
  // Used for objFlags, for which nothing is taken from the parameter; an absent attribute gives 0
  // there.
  const auto none = [](CStdStr<WCHAR>&) { return false; };
  // A stop returns true with the entry only partly filled, so the caller must ask the flag again
  // before it adds the entry, as ReadObject does.
  if (!IsRunning(running)) return true;
  if (ReadAttribute(node, "name", text)) {
    entry.SetName(text);
  } else if (!generatedName.empty()) {
    entry.SetName(generatedName);
  } else {
    return Refuse(EntryPlace(entry, member) + u" has no name");
  }
  if (!missing.empty()) NotRead(entry, u"the parameter \"" + missing + u"\" it refers to is not in the file");
  if (!IsRunning(running)) return true;
  if (!ReadAttribute(node, "objectType", text)) return Refuse(EntryPlace(entry, member) + u" has no object type");
  entry.SetObjectType(static_cast<std::uint8_t>(Integer(text)));
  if (!IsRunning(running)) return true;
  CStdStr<WCHAR> dataType;
  std::uint16_t code = 0;
  // The parameter's type counts only when the element has no dataType attribute. If neither gives
  // one, the code stays 0 and dataType stays empty.
  if (ReadAttribute(node, "dataType", dataType)) {
    code = static_cast<std::uint16_t>(Hex(dataType));
  } else if (parameter != nullptr && (code = m_parameters.DataTypeOf(parameter)) != 0) {
    // In the form the attribute has, for the number format of an entry without default.
    dataType.Format(u"%.2X", static_cast<unsigned>(code));
  }
  entry.SetDataTypeFromCode(code);
  // The type is read back after it was set: a difference means the entry did not take the code.
  // Code 0 says that no type was given and is not a loss.
  const bool typeLost = code != 0 && entry.GetDataType() != code;
  if (typeLost) {
    CStdStr<WCHAR> reason;
    reason.Format(u"the data type 0x%.2X is not supported: the object is read without its type",
                  static_cast<unsigned>(code));
    NotRead(entry, reason);
  }
  if (!IsRunning(running)) return true;
  // Until here `text` holds the object type. The clearing keeps that number from becoming the
  // limit of an entry that has no lowLimit.
  text.clear();
  attribute(
      "lowLimit", [&](CStdStr<WCHAR>& v) { return Parameters::ReadLimit(parameter, "minValue", v); }, text);
  entry.SetLowLimit(text);
  text.clear();
  attribute(
      "highLimit", [&](CStdStr<WCHAR>& v) { return Parameters::ReadLimit(parameter, "maxValue", v); }, text);
  entry.SetHighLimit(text);
  if (!IsRunning(running)) return true;
  // "no" stands when the attribute is absent; the parameter is not asked. The text is kept as the
  // file spells it, for the message below and for the comparison with the access type.
  CStdStr<WCHAR> mapping(u"no");
  ReadAttribute(node, "PDOmapping", mapping);
  if (!entry.SetPdoMappingFromText(CanonicalMapping(mapping))) {
    return Refuse(EntryPlace(entry, member) + u": the PDO mapping \"" + mapping +
                  u"\" is none of no, default, optional, TPDO and RPDO");
  }
  if (!IsRunning(running)) return true;
  // The access is "ro" unless the element or its parameter gives another.
  CStdStr<WCHAR> access(u"ro");
  attribute(
      "accessType",
      [&](CStdStr<WCHAR>& v) {
        if (!ReadAttribute(parameter, "access", v)) return false;
        for (const auto& [form, objectForm] : kParameterAccess) {
          // None of the object forms equals a later parameter form, so the loop may run on after a
          // hit: "readWriteInput" becomes "rww" and stays so. A word outside the table goes on
          // unchanged to SetAccessTypeFromText.
          if (v == form) v = objectForm;
        }
        return true;
      },
      access);
  // A plain rw takes its direction from the mapping: with TPDO it becomes rwr, with RPDO it
  // becomes rww, and with no, default or optional it stays rw. Access types other than rw are not
  // changed by the mapping.
  if (CompareNoCase(access, u"rw") == 0) {
    if (CompareNoCase(mapping, u"TPDO") == 0) access = u"rwr";
    if (CompareNoCase(mapping, u"RPDO") == 0) access = u"rww";
  }
  if (!entry.SetAccessTypeFromText(access)) {
    return Refuse(EntryPlace(entry, member) + u": the access type \"" + access +
                  u"\" is none of rw, rwr, rww, wo, ro and const");
  }
  if (!IsRunning(running)) return true;
  CStdStr<WCHAR> defaultValue;
  // Whether a default was found is kept for the last step, where the spelling of the default is
  // tried first for the number format.
  const bool hasDefault = attribute(
      "defaultValue", [&](CStdStr<WCHAR>& v) { return Parameters::ReadValue(parameter, "defaultValue", v); },
      defaultValue);
  entry.SetDefaultValue(defaultValue);
  if (!IsRunning(running)) return true;
  text.clear();
  attribute(
      "actualValue", [&](CStdStr<WCHAR>& v) { return Parameters::ReadValue(parameter, "actualValue", v); }, text);
  // When the data type was lost, the value is reported and left out while the entry is still read.
  // Otherwise a value that the entry does not take refuses the whole entry. An empty text sets no
  // value at all.
  if (!text.empty() && typeLost) {
    NotRead(entry, u"the value \"" + text + u"\" is not read: the object's data type is not supported");
  } else if (!text.empty() && !entry.SetValueFromText(text)) {
    const CStdStr<WCHAR> type = DataTypeText(entry);
    return Refuse(
        EntryPlace(entry, member) + u": the value \"" + text + u"\" does not fit " +
        (type.empty() || code == 0 ? CStdStr<WCHAR>(u"an object without a data type") : u"the data type " + type));
  }
  if (!IsRunning(running)) return true;
  text.clear();
  entry.SetObjFlagsFromInt(attribute("objFlags", none, text) ? static_cast<std::int32_t>(Integer(text)) : 0);
  if (!IsRunning(running)) return true;
  // The spelling of the default gives the number format. Without a default, or when its form is
  // not taken, the text of the data type is tried, which is why a code found through the parameter
  // was formatted into dataType above.
  if (!hasDefault || !entry.SetNumberFormatFromText(defaultValue)) entry.SetNumberFormatFromText(dataType);
  return true;
}

// Without sub-objects an object becomes a plain entry at sub-index 0; with them it becomes a
// structured entry whose members are each read by ReadEntry. Index, name and object type are
// checked before the test for repeats, so a repeated object that lacks one of them ends the list
// instead of being passed over.
ListReader::Result ListReader::ReadObject(Node* object, int position, CObjectDictionary& dictionary) {
  CStdStr<WCHAR> indexText;
  CStdStr<WCHAR> name;
  CStdStr<WCHAR> typeText;
  CStdStr<WCHAR> reason;
  // Without an index the object can only be named by its place in the list, which the message
  // counts from 1.
  if (!ReadAttribute(object, "index", indexText)) {
    reason.Format(u"object number %i of the object list has no index", position + 1);
    Refuse(reason);
    return Result::Failed;
  }
  const auto index = static_cast<std::uint16_t>(Hex(indexText));
  // `head` only carries the index and name for messages; it is not added to the dictionary.
  CObjectEntry head;
  head.SetIndex(index);
  if (!ReadAttribute(object, "name", name)) {
    Refuse(EntryPlace(head, false) + u" has no name");
    return Result::Failed;
  }
  if (!ReadAttribute(object, "objectType", typeText)) {
    Refuse(EntryPlace(head, false) + u" has no object type");
    return Result::Failed;
  }
  // An object given twice would be two entries of one index: the first is the object.
  if (!m_indexes.insert(index).second) {
    head.SetName(name);
    NotRead(head, u"the object is given more than once in the object list: only its first definition is read");
    return Result::Read;
  }
  const CStdStr<WCHAR> failedReading(IDS_EXCHANGE_READ_PARAMETER_FAILED);
  const CStdStr<WCHAR> internalError(IDS_EXCHANGE_INTERNAL_ERROR);
  const CStdStr<WCHAR> notAdded(u" cannot be added to the dictionary");
  Node* sub = Child(object, "CANopenSubObject");
  if (sub == nullptr) {
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetSubIndex(0);
    // The generated name is empty because an object without a name was already refused above.
    if (!ReadEntry(object, entry, false, CStdStr<WCHAR>())) {
      m_file.ReportEntryError(&entry, 4, failedReading);
      return Result::Failed;
    }
    // ReadEntry returns true on a stop too, so the flag is asked here; otherwise a half-read entry
    // would get into the dictionary.
    if (!IsRunning(m_running)) return Result::Stopped;
    if (!dictionary.AddEntry(&entry)) {
      m_file.ReportEntryError(&entry, 4, internalError);
      Refuse(EntryPlace(entry, false) + notAdded);
      return Result::Failed;
    }
    return Result::Read;
  }
  // From the object itself the structure takes only index, name and object type; data types,
  // limits, access and values come with its members.
  CStructuredObjectEntry structure;
  structure.SetIndex(index);
  structure.SetName(name);
  structure.SetObjectType(static_cast<std::uint8_t>(Integer(typeText)));
  std::set<std::uint8_t> subIndexes;
  for (; sub != nullptr; sub = NextNamed(sub, "CANopenSubObject")) {
    CObjectEntry member;
    member.SetIndex(index);
    CStdStr<WCHAR> subIndex;
    const bool hasSubIndex = ReadAttribute(sub, "subIndex", subIndex);
    // Sub-indexes are hexadecimal in the file: "0A" is sub-index 10.
    if (hasSubIndex) member.SetSubIndex(static_cast<std::uint8_t>(Hex(subIndex)));
    if (hasSubIndex && !subIndexes.insert(member.GetSubIndex()).second) {
      CStdStr<WCHAR> subName;
      ReadAttribute(sub, "name", subName);
      member.SetName(subName);
      NotRead(member, u"the sub-index is given more than once in the object: only its first sub-object is read");
      continue;
    }
    // A sub-object without a name is named as the entries of a compact object are.
    CStdStr<WCHAR> generated;
    // The number in a generated name is decimal: sub-index 0x0A of an object named Mapping becomes
    // "Mapping 10".
    generated.Format(u"%s %i", name.c_str(), static_cast<int>(member.GetSubIndex()));
    // Set ahead of the next test, which then skips ReadEntry and so cannot replace this reason
    // with another.
    if (!hasSubIndex) Refuse(u"a sub-object of " + EntryPlace(head, false) + u" has no sub-index");
    if (!hasSubIndex || !ReadEntry(sub, member, true, generated)) {
      m_file.ReportEntryError(&member, 4, failedReading);
      return Result::Failed;
    }
    if (!IsRunning(m_running)) return Result::Stopped;
    if (!structure.AddSubEntry(&member)) {
      m_file.ReportEntryError(&member, 4, internalError);
      Refuse(EntryPlace(member, true) + notAdded);
      return Result::Failed;
    }
  }
  // The structure is added only after its last member, so an object whose reading fails or is
  // stopped leaves no part of itself behind.
  if (!dictionary.AddEntry(&structure)) {
    m_file.ReportStructuredEntryError(&structure, internalError);
    Refuse(EntryPlace(head, false) + notAdded);
    return Result::Failed;
  }
  return Result::Read;
}

// The object list of a communication profile into the dictionary; a list that cannot be read is refused
// with its reason (`noProfile` when the profile is missing), and the dictionary keeps what it held.
int ReadObjectList(CXdcParameterFile& file, Node* profile, const CStdStr<WCHAR>& noProfile,
                   CParameterProcessBase* process, CObjectDictionary* dictionary, RunningFlag* running) {
  // A missing dictionary or document gives 0 without a message. The checks after this one concern
  // the content of the file and are reported as a refusal.
  if (dictionary == nullptr || file.GetDocument() == nullptr) return 0;
  const auto refuse = [&](const CStdStr<WCHAR>& reason) {
    korvel::exchange::ReportFileRefused(file, file.GetMessageFileName(), reason);
    return 0;
  };
  if (profile == nullptr) return refuse(noProfile);
  Node* list = Path(profile, {"ProfileBody", "ApplicationLayers", "CANopenObjectList"});
  if (list == nullptr) return refuse(u"the communication profile of the file holds no CANopen object list");
  AddProcessTextTo(u"Reading ObjectDictionary from File", process);
  // Built once for the whole list and declared before the reader, which keeps a reference to it.
  const Parameters parameters(file.GetDocument());
  ListReader reader(file, parameters, running);
  const int result = CCANopenParameterFile::ReadIntoCopy(*dictionary, [&](CObjectDictionary& into) {
    // This empties the copy that is handed in, not the caller's dictionary, which must survive a
    // refusal further down.
    into.RemoveAllEntries();
    Node* object = Child(list, "CANopenObject");
    if (object == nullptr) return refuse(u"the CANopen object list of the file holds no object");
    for (int position = 0; object != nullptr && IsRunning(running);
         object = NextNamed(object, "CANopenObject"), ++position) {
      const ListReader::Result read = reader.ReadObject(object, position, into);
      if (read == ListReader::Result::Failed) return refuse(reader.Reason());
      // A stop is not a refusal: nothing is reported, and the callback returns 1 with the objects
      // read up to then.
      if (read == ListReader::Result::Stopped) break;
    }
    return 1;
  });
  return result;
}

// Serves plain objects and sub-objects alike, with object type and flags in decimal and the data
// type in hexadecimal: data type 0x07 is written as "07" and flags of 1 as "0001". The actual
// value is not written here; WriteObjectValues adds it to the finished elements.
void WriteEntryAttributes(Editor& editor, Node* node, const CObjectEntry& entry) {
  CStdStr<WCHAR> text;
  editor.SetAttribute(node, u"name", entry.GetName());
  text.Format(u"%i", static_cast<int>(entry.GetObjectType()));
  editor.SetAttribute(node, u"objectType", text);
  text.Format(u"%.2X", static_cast<unsigned>(entry.GetDataType()));
  editor.SetAttribute(node, u"dataType", text);
  // The limits where the entry has them, in the place the format gives them.
  if (!entry.GetLowLimit().empty()) editor.SetAttribute(node, u"lowLimit", entry.GetLowLimit());
  if (!entry.GetHighLimit().empty()) editor.SetAttribute(node, u"highLimit", entry.GetHighLimit());
  // rwr and rww as themselves: written as rw they would come back as plain read-write entries.
  entry.GetDcfAccessTypeText(text);
  editor.SetAttribute(node, u"accessType", text);
  editor.SetAttribute(node, u"defaultValue", entry.GetDefaultValue());
  entry.GetPdoMappingText(text);
  editor.SetAttribute(node, u"PDOmapping", text);
  text.Format(u"%.4i", static_cast<int>(entry.GetObjFlagsValue()));
  editor.SetAttribute(node, u"objFlags", text);
}

// The value writer's cursor over the objects and sub-objects of a list, in the order of the file; it
// never rests on an object that has sub-objects. A position whose index or subindex is missing is a
// failed step.
class ListCursor {
 public:
  // Flattens the list into one slot for each plain object and each sub-object. An object 1000
  // without sub-objects, followed by an object 1018 with the sub-objects 00 and 01, gives three
  // slots: 1000/0, 1018/0 and 1018/1.
  explicit ListCursor(Node* list) {
    for (Node* object = Child(list, "CANopenObject"); object != nullptr; object = NextNamed(object, "CANopenObject")) {
      CStdStr<WCHAR> text;
      const bool hasIndex = ReadAttribute(object, "index", text);
      const auto index = static_cast<std::uint16_t>(Hex(text));
      Node* sub = Child(object, "CANopenSubObject");
      if (sub == nullptr) {
        m_slots.push_back({object, hasIndex, index, 0});
        continue;
      }
      for (; sub != nullptr; sub = NextNamed(sub, "CANopenSubObject")) {
        const bool hasSub = ReadAttribute(sub, "subIndex", text);
        // A sub-object has a position only when its own subIndex and the index of its object are
        // both there. Otherwise `ok` is false and the numbers in the slot must not be used.
        m_slots.push_back({sub, hasIndex && hasSub, index, static_cast<std::uint8_t>(Hex(text))});
      }
    }
  }

  bool Empty() const { return m_slots.empty(); }

  // The element of that position, searched from the element of the last hit on and round.
  Node* Seek(std::uint16_t index, std::uint8_t subIndex, RunningFlag* running) {
    if (m_slots.empty()) return nullptr;
    const auto matches = [&](const Slot& slot) { return slot.ok && slot.index == index && slot.subIndex == subIndex; };
    // The last hit is tried first; before any hit this is the first slot.
    if (matches(m_slots[m_position])) return m_slots[m_position].node;
    const std::size_t start = m_position;
    std::size_t position = start;
    while (true) {
      // Steps on from the last hit and wraps round at the end, so entries that come in file order
      // are each found after one step. A full circle, a slot without a position or a cleared flag
      // ends the search with null and leaves m_position where it was.
      position = (position + 1) % m_slots.size();
      if (position == start || !m_slots[position].ok || !IsRunning(running)) return nullptr;
      if (matches(m_slots[position])) {
        m_position = position;
        return m_slots[position].node;
      }
    }
  }

 private:
  struct Slot {
    Node* node;
    bool ok;
    std::uint16_t index;
    std::uint8_t subIndex;
  };
  // The nodes belong to the document, so the cursor must not outlive it, and no object may be
  // removed from the list while the cursor is in use.
  std::vector<Slot> m_slots;
  std::size_t m_position = 0;
};

// The objects of a dictionary that a file does not hold, with their sub-entries: of objects that share an
// index the file holds the first, as a reader takes only the first of two.
std::set<const CObjectEntryBase*> LaterOfTheirIndex(const CObjectDictionary& dictionary) {
  std::set<const CObjectEntryBase*> later;
  std::set<std::uint16_t> indexes;
  for (const auto& entry : dictionary.GetEntries()) {
    // Of two entries with index 0x2000 the first only records the index; the second goes into the
    // set together with its sub-entries. The sub-entries are needed because WriteObjectValues
    // walks them one by one and looks each up by its address.
    if (indexes.insert(entry->GetIndex()).second) continue;
    later.insert(entry.get());
    if (entry->IsClass(u"CStructuredObjectEntry")) {
      for (const auto& sub : static_cast<const CStructuredObjectEntry&>(*entry).GetSubEntries())
        later.insert(sub.get());
    }
  }
  return later;
}

// Sets actualValue on elements that are already in the list and creates none. After LoadSkeleton
// the list is empty until CreateObjectEntries has run, and an empty list returns 1 with nothing
// written. When writing ends early with 0, the values set before that stay in the document.
int WriteObjectValues(CXdcParameterFile& file, Node* profile, CParameterProcessBase* process,
                      CObjectDictionary* dictionary, RunningFlag* running) {
  Node* layers = Path(profile, {"ProfileBody", "ApplicationLayers"});
  if (layers == nullptr || dictionary == nullptr || file.GetDocument() == nullptr) return 0;
  ListCursor cursor(Child(layers, "CANopenObjectList"));
  if (cursor.Empty()) return 1;
  AddProcessTextTo(u"Writing ObjectDictionary to File", process);
  Editor editor(*file.GetDocument());
  const std::set<const CObjectEntryBase*> later = LaterOfTheirIndex(*dictionary);
  std::unique_ptr<CObjectEntryWalker> walker(dictionary->CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    if (!IsRunning(running)) return 0;
    CObjectEntry* entry = walker->Current();
    // A later entry of the same index would find the element of the first and replace its value.
    if (later.count(entry) != 0) continue;
    Node* element = cursor.Seek(entry->GetIndex(), entry->GetSubIndex(), running);
    if (element == nullptr) {
      file.ReportEntryError(entry, 3, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
      return 0;
    }
    CStdStr<WCHAR> value;
    // When no text is given for the entry, the element keeps the actualValue it has, if any.
    if (korvel::exchange::FileValueText(*entry, value)) editor.SetAttribute(element, u"actualValue", value);
  }
  return 1;
}

}  // namespace

CXdcParameterFile::CXdcParameterFile() {
  SetFormat(u"CXdcParameterFile", u"CANopen Device Configuration", u"xdc", true);
}

CXdcParameterFile::~CXdcParameterFile() = default;

// Built on the first call and kept, so the reference stays valid until the program ends.
const std::string& CXdcParameterFile::SkeletonText() {
  static const std::string text = BuildSkeleton();
  return text;
}

CStdStr<WCHAR> CXdcParameterFile::FormatLocalTime(TimeValue time, const char* format) {
  CStdStr<WCHAR> text = korvel::exchange::FormatLocalTime(time, format);
  // Whatever the format yields, no more than 128 characters are kept.
  if (text.size() > 128) text.resize(128);
  return text;
}

// The name is stored before the document is loaded, so that messages from the loading can already
// give it. Without a file it is emptied, and a name from an earlier read does not linger in later
// messages.
int CXdcParameterFile::ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  m_sReadFrom = file != nullptr ? CStdStr<WCHAR>(file->GetFileName()) : CStdStr<WCHAR>();
  return LoadDocument(*this, process, file, m_pDocument);
}

// The write methods below change only the document in memory; this is where it is handed over to
// be stored in the file.
int CXdcParameterFile::WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  return StoreDocument(*this, process, file, m_pDocument.get());
}

// Replaces the document held so far, so changes to it that were not stored are gone. For a new
// file this comes before the other writers, which work on the document it leaves.
int CXdcParameterFile::LoadSkeleton(CParameterProcessBase* process) {
  m_pDocument = std::make_unique<XML_PARSER>();
  AddProcessTextTo(u"Loading Skeleton", process);
  if (m_pDocument->ParseString(SkeletonText())) return 1;
  ReportFileError(1, u"Raw Skeleton", CStdStr<WCHAR>(IDS_EXCHANGE_PARSE_FAILED));
  return 0;
}

// ---- reading ------------------------------------------------------------------------------------------

int CXdcParameterFile::ReadComments(CParameterProcessBase*, CComments* comments, RunningFlag*) {
  Node* identity = Path(FindProfile(m_pDocument.get(), ProfileKind::Device), {"ProfileBody", "DeviceIdentity"});
  if (identity == nullptr || comments == nullptr) return 0;
  comments->Clear();
  comments->Lines = 0;
  static constexpr std::pair<std::u16string_view, const char16_t*> kLines[] = {{u"SW", u"Software Version: %s"},
                                                                               {u"HW", u"Hardware Version: %s"},
                                                                               {u"APPNB", u"Application Number: %s"},
                                                                               {u"APPVER", u"Application Version: %s"}};
  // Each version element of a known type gives one line, in file order: type SW with the text
  // 0x2130 becomes "Software Version: 0x2130". The types are compared exactly, so "sw" or a
  // missing versionType gives no line, and Lines counts just the lines added.
  for (Node* version = Child(identity, "version"); version != nullptr; version = NextNamed(version, "version")) {
    CStdStr<WCHAR> type;
    ReadAttribute(version, "versionType", type);
    for (const auto& [name, form] : kLines) {
      if (type != name) continue;
      CStdStr<WCHAR> line;
      line.Format(form, TextOf(version).c_str());
      comments->AddLine(line);
      ++comments->Lines;
    }
  }
  return 1;
}

namespace {

// The device data of the device profiles and of one communication profile, the profile read last
// deciding the result.
int ReadDeviceData(XML_PARSER* document, Node* communication, CDeviceInfo& info) {
  // The device profiles fill the identity, and the profile passed as `communication` fills the
  // baud rates and the network management. If that profile stands last and has no baudRate, the
  // result is 0 although the identity was read; if `communication` is null, the identity alone
  // decides.
  int result = 0;
  for (Node* profile : Profiles(document)) {
    Node* body = Child(profile, "ProfileBody");
    if (body == nullptr) continue;
    if (IsProfile(profile, ProfileKind::Device)) result = ReadIdentity(body, info);
    if (profile == communication) {
      // Both parts are read before their results are combined, so that missing baud rates do not
      // keep the network management from being read.
      const int rates = ReadBaudRates(body, info);
      const int management = ReadNetworkManagement(body, info);
      result = rates && management ? 1 : 0;
    }
  }
  return result;
}

}  // namespace

int CXdcParameterFile::ReadDeviceInfo(CParameterProcessBase*, CDeviceInfo* info, RunningFlag*) {
  if (!m_pDocument || info == nullptr) return 0;
  return ReadDeviceData(m_pDocument.get(), FindProfile(m_pDocument.get(), ProfileKind::Slave), *info);
}

// Rates and network features come from the interconnection profile of the node, while the identity
// still comes from the device profiles of the file.
int CXdcParameterFile::ReadNodeDeviceInfo(int node, CDeviceInfo* info, RunningFlag*) {
  if (!m_pDocument || info == nullptr) return 0;
  return ReadDeviceData(m_pDocument.get(), FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), *info);
}

int CXdcParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo* info, RunningFlag*) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Slave), "ProfileBody");
  return body != nullptr && info != nullptr ? ReadFileAttributes(body, *info) : 0;
}

int CXdcParameterFile::ReadNodeFileInfo(CParameterProcessBase*, int node, CFileInfo* info, RunningFlag*) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), "ProfileBody");
  return body != nullptr && info != nullptr ? ReadFileAttributes(body, *info) : 0;
}

int CXdcParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning* commissioning,
                                               RunningFlag*) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Slave), "ProfileBody");
  return body != nullptr && commissioning != nullptr ? ReadCommissioning(body, *commissioning) : 0;
}

int CXdcParameterFile::ReadNodeDeviceCommissioning(int node, CDeviceCommissioning* commissioning, RunningFlag*) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), "ProfileBody");
  return body != nullptr && commissioning != nullptr ? ReadCommissioning(body, *commissioning) : 0;
}

int CXdcParameterFile::ReadDummyUsage(CDummyUsage* dummy) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Slave), "ProfileBody");
  return body != nullptr && dummy != nullptr ? ReadDummies(body, *dummy) : 0;
}

int CXdcParameterFile::ReadNodeDummyUsage(int node, CDummyUsage* dummy) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), "ProfileBody");
  return body != nullptr && dummy != nullptr ? ReadDummies(body, *dummy) : 0;
}

// Takes it as given that the record could not be read and only looks whether the profile body is
// there, to choose the wording. A negative node means the slave profile. Other nodes count from 0
// while the text counts from 1: node 0 is "interconnection profile number 1".
void CXdcParameterFile::ReportNetworkRecordMissing(int node, bool dummyUsage) {
  Node* body = Child(node < 0 ? FindProfile(m_pDocument.get(), ProfileKind::Slave)
                              : FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node),
                     "ProfileBody");
  CStdStr<WCHAR> reason;
  if (node < 0) {
    reason = u"the communication profile of the file";
  } else {
    reason.Format(u"interconnection profile number %i of the file", node + 1);
  }
  if (body == nullptr) {
    reason += u" is not there";
  } else if (dummyUsage) {
    reason += u" has no dummyUsage";
  } else {
    reason +=
        u" has no complete deviceCommissioning (nodeID, nodeName, actualBaudRate, networkNumber, networkName "
        u"and CANopenManager)";
  }
  korvel::exchange::ReportFileRefused(*this, GetMessageFileName(), reason);
}

// Each interconnection profile is one node, so a file with only a slave profile gives 0. The
// return value is 1 in either case, and `count` may be null.
int CXdcParameterFile::GetNodeCount(std::int32_t* count) {
  std::int32_t nodes = 0;
  for (Node* profile : Profiles(m_pDocument.get())) {
    if (IsProfile(profile, ProfileKind::Interconnection)) ++nodes;
  }
  if (count != nullptr) *count = nodes;
  return 1;
}

int CXdcParameterFile::GetFirmwareVersion(std::uint16_t& softwareVersion, std::uint16_t& hardwareVersion,
                                          std::uint16_t& applicationNumber, std::uint16_t& applicationVersion) {
  CDeviceInfo info;
  RunningFlag running{TRUE};
  if (!ReadDeviceInfo(nullptr, &info, &running)) return 0;
  // The words stand in the device profile's identity: without it the file's version is unknown (not 0).
  bool identity = false;
  for (Node* profile : Profiles(m_pDocument.get())) {
    // Read into a scratch record, as only the success matters here. The result of ReadDeviceInfo
    // cannot tell it, because there the last profile decides, and that may be the communication
    // profile.
    CDeviceInfo read;
    if (IsProfile(profile, ProfileKind::Device) && ReadIdentity(Child(profile, "ProfileBody"), read)) identity = true;
  }
  if (!identity) return 0;
  // The product number carries two words: 0x21300102 gives software version 0x2130 from the high
  // half and application number 0x0102 from the low half.
  softwareVersion = static_cast<std::uint16_t>(info.ProductNumber >> 16);
  hardwareVersion = static_cast<std::uint16_t>(info.RevisionNumber >> 16);
  applicationNumber = static_cast<std::uint16_t>(info.ProductNumber);
  applicationVersion = static_cast<std::uint16_t>(info.RevisionNumber);
  return 1;
}

int CXdcParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                            RunningFlag* running) {
  return ReadObjectList(*this, FindProfile(m_pDocument.get(), ProfileKind::Slave),
                        u"no CANopen communication profile in the file", process, dictionary, running);
}

int CXdcParameterFile::ReadNodeObjectDictionary(CParameterProcessBase* process, int node, CObjectDictionary* dictionary,
                                                RunningFlag* running) {
  // Worded beforehand because ReadObjectList gets only the profile, not the number of the node;
  // the number is shown counted from 1.
  CStdStr<WCHAR> noProfile;
  noProfile.Format(u"the file has no interconnection profile %i", node + 1);
  return ReadObjectList(*this, FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), noProfile, process,
                        dictionary, running);
}

// ---- writing ------------------------------------------------------------------------------------------

int CXdcParameterFile::CreateObjectEntries(CObjectDictionary* dictionary, CParameterProcessBase* process) {
  Node* list = Path(FindProfile(m_pDocument.get(), ProfileKind::Slave),
                    {"ProfileBody", "ApplicationLayers", "CANopenObjectList"});
  if (list == nullptr || dictionary == nullptr) return 0;
  AddProcessTextTo(u"Creating ObjectEntries in File", process);
  Editor editor(*m_pDocument);
  const std::set<const CObjectEntryBase*> later = LaterOfTheirIndex(*dictionary);
  for (const auto& entry : dictionary->GetEntries()) {
    if (later.count(entry.get()) != 0) continue;
    // Objects are appended to what the list already holds. The method suits the empty list of a
    // skeleton; a second call would put each object into the file twice.
    Node* object = editor.Append(list, u"CANopenObject");
    CStdStr<WCHAR> text;
    text.Format(u"%.4X", static_cast<unsigned>(entry->GetIndex()));
    editor.SetAttribute(object, u"index", text);
    // Whatever is not a plain entry is cast to a structured one without a further check, so a
    // third class of entry would need a branch of its own before the cast.
    if (entry->IsClass(u"CObjectEntry")) {
      WriteEntryAttributes(editor, object, static_cast<const CObjectEntry&>(*entry));
      continue;
    }
    auto& structure = static_cast<CStructuredObjectEntry&>(*entry);
    editor.SetAttribute(object, u"name", structure.GetName());
    text.Format(u"%i", static_cast<int>(structure.GetObjectType()));
    editor.SetAttribute(object, u"objectType", text);
    // subNumber is the count of sub-entries in decimal, while the index above and the sub-indexes
    // below are hexadecimal.
    text.Format(u"%i", structure.GetEntryCount());
    editor.SetAttribute(object, u"subNumber", text);
    std::unique_ptr<CObjectEntryWalker> walker(structure.CreateSubEntryWalker());
    for (bool more = walker->First(); more; more = walker->Next()) {
      const CObjectEntry& member = *walker->Current();
      Node* sub = editor.Append(object, u"CANopenSubObject");
      // Two hexadecimal digits, as ReadObject expects: sub-index 10 is written as "0A".
      text.Format(u"%.2X", static_cast<unsigned>(member.GetSubIndex()));
      editor.SetAttribute(sub, u"subIndex", text);
      WriteEntryAttributes(editor, sub, member);
    }
  }
  return 1;
}

namespace {

// Fills the elements it finds and adds none; a profile without DeviceIdentity still gives 1.
// Vendor and product number are written with eight hexadecimal digits, so a number of 26 becomes
// 0x0000001A.
int WriteIdentity(Editor& editor, Node* profile, const CDeviceInfo& info) {
  if (Node* name = Path(profile, {"ProfileHeader", "ProfileName"})) editor.SetText(name, info.ProductName);
  Node* identity = Path(profile, {"ProfileBody", "DeviceIdentity"});
  if (identity == nullptr) return 1;
  CStdStr<WCHAR> vendor;
  vendor.Format(u"0x%.8X", info.VendorNumber);
  CStdStr<WCHAR> product;
  product.Format(u"0x%.8X", info.ProductNumber);
  const std::pair<const char*, CStdStr<WCHAR>> texts[] = {{"vendorName", info.VendorName},
                                                          {"vendorID", vendor},
                                                          {"productName", info.ProductName},
                                                          {"productID", product},
                                                          {"orderNumber", info.OrderCode}};
  for (const auto& [name, text] : texts) {
    if (Node* element = Child(identity, name)) editor.SetText(element, text);
  }
  // The words stand in the order of the skeleton's version elements, SW, HW, APPNB and APPVER,
  // since the loop below goes by position. A product number of 0x21300102 puts 0x2130 into the
  // first element and 0x0102 into the third; the second and fourth come from the revision number.
  const std::uint16_t words[] = {
      static_cast<std::uint16_t>(info.ProductNumber >> 16), static_cast<std::uint16_t>(info.RevisionNumber >> 16),
      static_cast<std::uint16_t>(info.ProductNumber), static_cast<std::uint16_t>(info.RevisionNumber)};
  Node* version = Child(identity, "version");
  for (std::uint16_t word : words) {
    // With fewer than four version elements the leading words are written and the rest are
    // dropped.
    if (version == nullptr) break;
    CStdStr<WCHAR> text;
    text.Format(u"0x%.4X", static_cast<unsigned>(word));
    editor.SetText(version, text);
    version = NextNamed(version, "version");
  }
  return 1;
}

// The baudRate elements already there are removed and one new element is built, so writing twice
// does not double the rates. The number comes first in the text, as in "250 Kbps", because
// LeadingRate reads digits only up to the first other character. Without a PhysicalLayer nothing
// is written and the result is 0.
int WriteBaudRates(Editor& editor, Node* body, const CDeviceInfo& info) {
  Node* physical = Path(body, {"TransportLayers", "PhysicalLayer"});
  if (physical == nullptr) return 0;
  while (Node* old = Child(physical, "baudRate")) physical->remove_node(old);
  Node* rates = editor.Append(physical, u"baudRate");
  for (const auto& rate : info.Baudrates) {
    CStdStr<WCHAR> text;
    text.Format(u"%i Kbps", rate->Baudrate);
    editor.SetAttribute(editor.Append(rates, u"supportedBaudRate"), u"value", text);
  }
  return 1;
}

// Only the value 1 is true; 2 or -1 is written as "false". The lower case is needed, since
// ReadFlag accepts nothing but "true".
CStdStr<WCHAR> Flag(int flag) { return flag == 1 ? u"true" : u"false"; }

CStdStr<WCHAR> Unsigned(unsigned value) {
  CStdStr<WCHAR> text;
  text.Format(u"%u", value);
  return text;
}

// Writes the attributes that ReadNetworkManagement reads back. The feature elements are not
// created: the result is 1 when at least one of them is there, and 0 when neither is.
int WriteNetworkManagement(Editor& editor, Node* body, const CDeviceInfo& info) {
  Node* management = Child(body, "NetworkManagement");
  if (management == nullptr) return 0;
  int result = 0;
  if (Node* general = Child(management, "CANopenGeneralFeatures")) {
    result = 1;
    editor.SetAttribute(general, u"groupMessaging", Flag(info.GroupMessaging));
    editor.SetAttribute(general, u"dynamicChannels",
                        Unsigned(static_cast<std::uint8_t>(info.DynamicChannelsSupported)));
    editor.SetAttribute(general, u"granularity", Unsigned(info.Granularity));
    editor.SetAttribute(general, u"bootUpSlave", Flag(info.SimpleBootUpSlave));
    editor.SetAttribute(general, u"nrOfTxPDO", Unsigned(info.NrOfTXPDO));
    editor.SetAttribute(general, u"nrOfRxPDO", Unsigned(info.NrOfRXPDO));
    editor.SetAttribute(general, u"layerSettingServiceSlave", Flag(info.LSS_Supported));
  }
  if (Node* master = Child(management, "CANopenMasterFeatures")) {
    result = 1;
    editor.SetAttribute(master, u"bootUpMaster", Flag(info.SimpleBootUpMaster));
  }
  return result;
}

// With `identity` false, as for a node, the device profiles are left untouched, so a node's data
// cannot replace the identity in the file. As in ReadDeviceData the profile handled last decides
// the result, and it is 0 when no profile was written.
int WriteDeviceData(XML_PARSER& document, Node* communication, const CDeviceInfo& info, bool identity) {
  Editor editor(document);
  int result = 0;
  for (Node* profile : Profiles(&document)) {
    if (identity && IsProfile(profile, ProfileKind::Device)) result = WriteIdentity(editor, profile, info);
    Node* body = Child(profile, "ProfileBody");
    if (profile == communication && body != nullptr) {
      const int rates = WriteBaudRates(editor, body, info);
      const int management = WriteNetworkManagement(editor, body, info);
      result = rates && management ? 1 : 0;
    }
  }
  return result;
}

// Each stored time goes into two attributes, once in the date format and once in the time format,
// so the creation date and creation time in the file come from the same moment; the modification
// pair works the same way.
int WriteFileAttributes(Editor& editor, Node* body, const CFileInfo& info) {
  if (body == nullptr) return 0;
  editor.SetAttribute(body, u"fileName", info.FileName);
  editor.SetAttribute(body, u"fileCreator", info.CreatedBy);
  editor.SetAttribute(body, u"fileCreationDate",
                      CXdcParameterFile::FormatLocalTime(info.CreationTime, korvel::exchange::kXmlDateFormat));
  editor.SetAttribute(body, u"fileCreationTime",
                      CXdcParameterFile::FormatLocalTime(info.CreationTime, korvel::exchange::kXmlTimeFormat));
  editor.SetAttribute(body, u"fileModifiedBy", info.ModifiedBy);
  editor.SetAttribute(body, u"fileModificationDate",
                      CXdcParameterFile::FormatLocalTime(info.ModificationTime, korvel::exchange::kXmlDateFormat));
  editor.SetAttribute(body, u"fileModificationTime",
                      CXdcParameterFile::FormatLocalTime(info.ModificationTime, korvel::exchange::kXmlTimeFormat));
  editor.SetAttribute(body, u"fileVersion", Unsigned(info.FileVersion));
  return 1;
}

// Only NetworkManagement has to exist; deviceCommissioning is added when it is missing. All six
// attributes are written, because ReadCommissioning gives 0 for a record that lacks one of them.
int WriteCommissioning(Editor& editor, Node* body, const CDeviceCommissioning& commissioning) {
  Node* management = Child(body, "NetworkManagement");
  if (management == nullptr) return 0;
  Node* node = Child(management, "deviceCommissioning");
  if (node == nullptr) node = editor.Append(management, u"deviceCommissioning");
  editor.SetAttribute(node, u"nodeID", Unsigned(commissioning.NodeID));
  editor.SetAttribute(node, u"nodeName", commissioning.NodeName);
  editor.SetAttribute(node, u"actualBaudRate", Unsigned(commissioning.Baudrate));
  editor.SetAttribute(node, u"networkNumber", Unsigned(commissioning.NetNumber));
  editor.SetAttribute(node, u"networkName", commissioning.NetworkName);
  // Capitals, as in the skeleton; ReadCommissioning compares this attribute without regard to
  // case.
  editor.SetAttribute(node, u"CANopenManager", commissioning.CANopenManager == 1 ? u"TRUE" : u"FALSE");
  return 1;
}

// The old dummyUsage elements are removed first, so that earlier entries do not stand beside the
// new ones. All seven slots are written, those holding 0 included: slot 4 with the value 1 becomes
// "Dummy0005=1", which ReadDummies puts back into slot 4.
int WriteDummies(Editor& editor, Node* body, const CDummyUsage& dummy) {
  Node* layers = Child(body, "ApplicationLayers");
  if (layers == nullptr) return 0;
  while (Node* old = Child(layers, "dummyUsage")) layers->remove_node(old);
  Node* usage = editor.Append(layers, u"dummyUsage");
  for (int i = 0; i < 7; ++i) {
    CStdStr<WCHAR> text;
    text.Format(u"Dummy%04i=%i", i + 1, static_cast<int>(dummy.Dummy[i]));
    editor.SetAttribute(editor.Append(usage, u"dummy"), u"entry", text);
  }
  return 1;
}

}  // namespace

int CXdcParameterFile::WriteDeviceInfo(CParameterProcessBase*, CDeviceInfo* info, RunningFlag*) {
  if (!m_pDocument || info == nullptr) return 0;
  return WriteDeviceData(*m_pDocument, FindProfile(m_pDocument.get(), ProfileKind::Slave), *info, true);
}

int CXdcParameterFile::WriteNodeDeviceInfo(int node, CDeviceInfo* info, RunningFlag*) {
  if (!m_pDocument || info == nullptr) return 0;
  return WriteDeviceData(*m_pDocument, FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), *info,
                         false);
}

// Only the body of the slave profile gets these attributes, the same one ReadFileInfo reads; the
// device profile keeps the attributes it has.
int CXdcParameterFile::WriteFileInfo(CParameterProcessBase*, CFileInfo* info, RunningFlag*) {
  if (!m_pDocument || info == nullptr) return 0;
  Editor editor(*m_pDocument);
  return WriteFileAttributes(editor, Child(FindProfile(m_pDocument.get(), ProfileKind::Slave), "ProfileBody"), *info);
}

int CXdcParameterFile::WriteNodeFileInfo(int node, CFileInfo* info, RunningFlag*) {
  if (!m_pDocument || info == nullptr) return 0;
  Editor editor(*m_pDocument);
  return WriteFileAttributes(
      editor, Child(FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), "ProfileBody"), *info);
}

int CXdcParameterFile::WriteDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning* commissioning,
                                                RunningFlag*) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Slave), "ProfileBody");
  if (body == nullptr || commissioning == nullptr) return 0;
  Editor editor(*m_pDocument);
  return WriteCommissioning(editor, body, *commissioning);
}

int CXdcParameterFile::WriteNodeDeviceCommissioning(int node, CDeviceCommissioning* commissioning, RunningFlag*) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), "ProfileBody");
  if (body == nullptr || commissioning == nullptr) return 0;
  Editor editor(*m_pDocument);
  return WriteCommissioning(editor, body, *commissioning);
}

int CXdcParameterFile::WriteDummyUsage(CDummyUsage* dummy) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Slave), "ProfileBody");
  if (body == nullptr || dummy == nullptr) return 0;
  Editor editor(*m_pDocument);
  return WriteDummies(editor, body, *dummy);
}

int CXdcParameterFile::WriteNodeDummyUsage(int node, CDummyUsage* dummy) {
  Node* body = Child(FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), "ProfileBody");
  if (body == nullptr || dummy == nullptr) return 0;
  Editor editor(*m_pDocument);
  return WriteDummies(editor, body, *dummy);
}

// Changes the actual values alone; names, types, limits and defaults stay as the file or
// CreateObjectEntries gave them.
int CXdcParameterFile::WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                             RunningFlag* running) {
  return WriteObjectValues(*this, FindProfile(m_pDocument.get(), ProfileKind::Slave), process, dictionary, running);
}

// CreateObjectEntries fills only the slave profile, so the object list of the node's profile must
// already hold the objects that are to be written.
int CXdcParameterFile::WriteNodeObjectDictionary(CParameterProcessBase* process, int node,
                                                 CObjectDictionary* dictionary, RunningFlag* running) {
  return WriteObjectValues(*this, FindProfile(m_pDocument.get(), ProfileKind::Interconnection, node), process,
                           dictionary, running);
}

// m_sReadFrom is set by ReadFromFile; while it is empty, the description of the format is used as
// the name.
CStdStr<WCHAR> CXdcParameterFile::GetMessageFileName() const {
  return korvel::exchange::MessageFileName(*this, m_sReadFrom);
}
