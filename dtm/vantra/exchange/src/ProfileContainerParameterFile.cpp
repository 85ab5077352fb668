#include "dtm/vantra/exchange/ProfileContainerParameterFile.h"

#include <map>

#include "XmlNodes.h"
#include "common/XmlParser.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/exchange/CANopenParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterFilter.h"
#include "platform/archive/archive.h"

using korvel::exchange::IsRunning;
using korvel::exchange::TimeValue;
using namespace korvel::exchange::xml;

namespace {

constexpr char16_t kSecurityCode[] = u"/ProfileContainer/Profile/ProfileHeader/SecurityCode";
constexpr char16_t kDeviceManager[] = u"/ProfileContainer/Profile/ProfileBody/DeviceManager";
constexpr char16_t kDeviceHardware[] = u"/ProfileContainer/Profile/ProfileBody/DeviceHardware";
constexpr char16_t kTemplateList[] = u"/ProfileContainer/Profile/ProfileBody/ApplicationProcess/templateList";
constexpr char16_t kGroupList[] = u"/ProfileContainer/Profile/ProfileBody/ApplicationProcess/parameterGroupList";
constexpr char16_t kParameterList[] = u"/ProfileContainer/Profile/ProfileBody/ApplicationProcess/parameterList";

Node* Root(XML_PARSER& document) {
  Node* root = document.GetDocument().first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  return root;
}

Node* ProfileBody(XML_PARSER* document) {
  return document == nullptr ? nullptr : Path(Root(*document), {"Profile", "ProfileBody"});
}

// Removes every child of that name, or only the first one.
void RemoveChildren(Node* node, std::string_view name, bool all) {
  while (Node* child = Child(node, name)) {
    node->remove_node(child);
    if (!all) break;
  }
}

// Walks the parameter list from its first "parameter": a kept parameter is trimmed and the walk moves to
// the next "parameter"; any other node goes with its subtree and the walk takes the node that followed it,
// so a comment after a removed parameter goes too.
template <class Keep, class Trim>
void WalkParameters(XML_PARSER& document, Keep keep, Trim trim) {
  Node* list = document.FindNodeAtPath(kParameterList, 0);
  Node* node = Child(list, "parameter");
  while (node != nullptr) {
    if (node->type() == rapidxml::node_element && keep(node)) {
      trim(node);
      node = NextNamed(node, "parameter");
      continue;
    }
    Node* next = node->next_sibling();
    list->remove_node(node);
    node = next;
  }
}

// "d.m.Y": day, month and year as decimal numbers before, between and after the first two full stops.
bool ReadHeaderDate(const CStdStr<WCHAR>& text, TimeValue& time) {
  const auto first = text.find(u'.');
  const auto second = first == CStdStr<WCHAR>::npos ? first : text.find(u'.', first + 1);
  if (text.empty() || second == CStdStr<WCHAR>::npos) return false;
  const auto number = [](const CStdStr<WCHAR>& part) {
    std::int64_t value = 0;
    std::size_t i = 0;
    while (i < part.size() && part[i] == u' ') ++i;
    for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i)
      value = std::min<std::int64_t>(value * 10 + (part[i] - u'0'), 100000);
    return static_cast<int>(value);
  };
  const int day = number(CStdStr<WCHAR>(text.substr(0, first)));
  const int month = number(CStdStr<WCHAR>(text.substr(first + 1, second - first - 1)));
  const int year = number(CStdStr<WCHAR>(text.substr(second + 1)));
  return korvel::exchange::FromLocalDate(year, month, day, time);
}

std::uint16_t NumberOf(const Node* parameter, std::string_view name, bool& found) {
  CStdStr<WCHAR> text;
  found = ReadElementText(parameter, name, text);
  return static_cast<std::uint16_t>(Integer(text));
}

CStdStr<WCHAR> Decimal(int number) {
  CStdStr<WCHAR> text;
  text.Format(u"%i", number);
  return text;
}

// The element's text alone: its children (the text as read) go, so that the new text is what is stored.
void ReplaceText(Editor& editor, Node* element, const CStdStr<WCHAR>& text) {
  element->remove_all_nodes();
  editor.SetText(element, text);
}

// A parameter that stands for a range of sub-indexes ("minSubIndex" to "maxSubIndex") becomes one parameter
// per sub-index, as the controller's description gives them to the dictionary: the first keeps its id, the
// others get "_1", "_2", ..., every label gets " [0]", " [1]", ..., and "subIndex" takes the bounds' place.
// Only so does each sub-index have an element of its own that its value is written into, found and read
// back by (index, subindex). A range whose lower bound exceeds its upper one gives no parameter and goes; a
// "minSubIndex" without its upper bound is the parameter's sub-index when it has no "subIndex".
void SplitSubIndexRanges(XML_PARSER& document) {
  document.GotoRootElement();
  Node* list = document.FindNodeAtPath(kParameterList, 0);
  Editor editor(document);
  for (Node* node = Child(list, "parameter"); node != nullptr;) {
    Node* const next = NextNamed(node, "parameter");
    Node* const low = Child(node, "minSubIndex");
    Node* const high = Child(node, "maxSubIndex");
    if (low != nullptr && high == nullptr && Child(node, "subIndex") == nullptr) low->name("subIndex");
    if (low == nullptr || high == nullptr) {
      node = next;
      continue;
    }
    const auto first = static_cast<std::uint8_t>(Integer(TextOf(low)));
    const auto last = static_cast<std::uint8_t>(Integer(TextOf(high)));
    CStdStr<WCHAR> id;
    const bool hasId = ReadAttribute(node, "uniqueID", id);
    for (int subIndex = first; subIndex <= last; ++subIndex) {
      Node* copy = document.GetDocument().clone_node(node);
      RemoveChildren(copy, "subIndex", true);
      RemoveChildren(copy, "maxSubIndex", true);
      Node* number = Child(copy, "minSubIndex");
      number->name("subIndex");
      const CStdStr<WCHAR> offset = Decimal(subIndex - first);
      ReplaceText(editor, number, Decimal(subIndex));
      if (hasId && subIndex > first) editor.SetAttribute(copy, u"uniqueID", id + u"_" + offset);
      for (Node* label = Child(copy, "label"); label != nullptr; label = NextNamed(label, "label")) {
        ReplaceText(editor, label, TextOf(label) + u" [" + offset + u"]");
      }
      list->insert_node(node, copy);
    }
    list->remove_node(node);
    node = next;
  }
}

}  // namespace

CProfileContainerParameterFile::CProfileContainerParameterFile(Family family) : m_family(family) { m_bAscii = 1; }

CProfileContainerParameterFile::~CProfileContainerParameterFile() = default;

int CProfileContainerParameterFile::ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  return LoadAndReduce(process, file, nullptr);
}

int CProfileContainerParameterFile::LoadAndReduce(CParameterProcessBase* process, CFile* file, std::string* text) {
  if (!LoadDocument(*this, process, file, m_pDocument, text)) return 0;
  // The application process holds each of its lists once: of a list given twice only the first is read,
  // and the file would be written back other than it was read.
  if (Node* application = Path(ProfileBody(m_pDocument.get()), {"ApplicationProcess"})) {
    for (const char* name : {"dataTypeList", "templateList", "parameterList"}) {
      Node* first = Child(application, name);
      if (first != nullptr && NextNamed(first, name) != nullptr) {
        m_pDocument = std::make_unique<XML_PARSER>();
        ReportFileError(1, NameOf(file), CStdStr<WCHAR>(IDS_EXCHANGE_PARSE_FAILED));
        return 0;
      }
    }
  }
  // Before the reduction, so that each sub-index of a range passes its tests by its own id.
  SplitSubIndexRanges(*m_pDocument);
  Reduce();
  return 1;
}

int CProfileContainerParameterFile::WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  return StoreDocument(*this, process, file, m_pDocument.get());
}

int CProfileContainerParameterFile::ReadFileHeader(CEddFileInfo& info) {
  Node* body = ProfileBody(m_pDocument.get());
  if (body == nullptr) return 0;
  CStdStr<WCHAR> text;
  info.FileCreator.clear();
  ReadAttribute(body, "fileCreator", info.FileCreator);
  info.FileName.clear();
  ReadAttribute(body, "fileName", info.FileName);
  TimeValue date = 0;
  if (!ReadAttribute(body, "fileCreationDate", text) || !ReadHeaderDate(text, date)) {
    date = korvel::exchange::CurrentTime();
  }
  info.SetCreationDate(&date);
  return 1;
}

int CProfileContainerParameterFile::WriteFileHeader(const CEddFileInfo& info) {
  Node* body = ProfileBody(m_pDocument.get());
  if (body == nullptr) return 0;
  Editor editor(*m_pDocument);
  editor.SetAttribute(body, u"fileCreator", info.FileCreator);
  editor.SetAttribute(body, u"fileName", info.FileName);
  const CStdStr<WCHAR> date = korvel::exchange::FormatLocalTime(info.CreationTime, "%d.%m.%Y");
  editor.SetAttribute(body, u"fileCreationDate", date);
  return date.empty() ? 0 : 1;
}

bool CProfileContainerParameterFile::ValueText(CParameterEntry& entry, CStdStr<WCHAR>& text,
                                               CStdStr<WCHAR>& encoding) const {
  // The raw value in the entry's format (fixed and named forms as decimal numbers), with as many decimal
  // places as it takes to read back to the same value, so that an import writes what was exported. A value
  // that no such text gives back (the reader takes the text in the form its type and encoding decide) is
  // written in base64 with its encoding.
  const CParameterValue& value = entry.ActualValue();
  int format = value.GetFormat();
  if (format == korvel::parameters::kFormatNamed ||
      (m_family == Family::Persistent && format == korvel::parameters::kFormatFixed)) {
    format = korvel::parameters::kFormatDecimal;
  }
  // Both roads of the reader: the text converted into an entry that has its type already (an inline type),
  // and a read text given its type afterwards (a type by reference).
  const auto readsBack = [&](const std::u16string& candidate, const std::u16string& candidateEncoding) {
    CParameterValue reading;
    reading.AssignReference(CParameterReference(), candidate, candidateEncoding, u"1", u"0");
    CParameterValue typed;
    typed.SetDataType(value.GetDataType());
    CParameterValue referred(reading);
    return reading.ParseTextInto(typed) && typed.HasEqualData(value) && referred.SetDataType(value.GetDataType()) &&
           referred.HasEqualData(value);
  };
  std::u16string out;
  std::u16string first;
  const bool base64 = format == korvel::parameters::kFormatBase64;
  for (int decimals = 0; decimals <= (base64 ? 0 : 17); ++decimals) {
    if (!value.FormatText(format, decimals, out, 1.0, 0.0)) return false;
    if (decimals == 0) first = out;
    if (readsBack(out, base64 ? u"base64" : u"")) {
      text = out;
      encoding = base64 ? u"base64" : u"";
      return true;
    }
  }
  // The value's bytes in base64 (arrays show their elements as numbers but read only base64 text).
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!base64 && value.GetData(data, size) && EncodeBase64Text(data, size, out) && readsBack(out, u"base64")) {
    text = out;
    encoding = u"base64";
    return true;
  }
  // A value that nothing gives back (a number out of its type's range) is written as it formats.
  text = first;
  encoding = base64 ? u"base64" : u"";
  return true;
}

int CProfileContainerParameterFile::WriteActualValues(CParameterDictionary& dictionary, RunningFlag* running) {
  Node* body = ProfileBody(m_pDocument.get());
  if (body == nullptr) return 0;
  CApplicationProcess work;
  if (!work.SetParameterDictionary(dictionary)) return 0;
  Node* list = Path(body, {"ApplicationProcess", "parameterList"});
  Node* current = Child(list, "parameter");
  if (current == nullptr) return 1;
  Editor editor(*m_pDocument);

  // The element of (index, subindex), searched from the element of the last hit on and round to it.
  const auto find = [&](std::uint16_t index, std::uint8_t subIndex) -> Node* {
    bool hasIndex = false;
    bool hasSub = false;
    const std::uint16_t startIndex = NumberOf(current, "index", hasIndex);
    const auto startSub = static_cast<std::uint8_t>(NumberOf(current, "subIndex", hasSub));
    if (!hasIndex || !hasSub) return nullptr;
    if (startIndex == index && startSub == subIndex) return current;
    std::uint16_t lastIndex = 0xFFFF;
    std::uint8_t lastSub = 0xFF;
    Node* node = current;
    while (true) {
      if (!IsRunning(running) || (startIndex == lastIndex && startSub == lastSub)) return nullptr;
      Node* next = NextNamed(node, "parameter");
      node = next != nullptr ? next : Child(list, "parameter");
      if (node == nullptr) return nullptr;
      lastIndex = NumberOf(node, "index", hasIndex);
      lastSub = static_cast<std::uint8_t>(NumberOf(node, "subIndex", hasSub));
      if (!hasIndex || !hasSub) return nullptr;
      if (lastIndex == index && lastSub == subIndex) {
        current = node;
        return node;
      }
    }
  };

  bool failed = false;
  CParameterEntryIterator it(*work.GetDictionary());
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    if (entry == nullptr || !entry->IsPersistent()) continue;
    if (failed || !IsRunning(running)) return 0;
    CStdStr<WCHAR> text;
    Node* element = find(entry->GetIndex(), entry->GetSubIndex());
    if (element == nullptr) {
      failed = true;
      if (m_pReportHandling != nullptr) {
        std::u16string label;
        entry->GetLabel(label);
        std::u16string value;
        std::u16string unit;
        entry->GetValueText(value, unit, korvel::parameters::kFormatOwn);
        m_pReportHandling->AddObjectError(3, entry->GetIndex(), entry->GetSubIndex(), label, value, -1,
                                          CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
      }
      continue;
    }
    CStdStr<WCHAR> encoding;
    if (!ValueText(*entry, text, encoding)) continue;
    Node* actual = editor.Append(element, u"actualValue");
    editor.SetText(actual, text);
    if (!encoding.empty()) editor.SetAttribute(actual, u"encoding", encoding);
  }
  return failed ? 0 : 1;
}

// ---- the flags family ----------------------------------------------------------------------------------

CFlagsParameterFile::CFlagsParameterFile(bool filterRequired)
    : CProfileContainerParameterFile(Family::Flags), m_bFilterRequired(filterRequired) {}

CFlagsParameterFile::~CFlagsParameterFile() = default;

int CFlagsParameterFile::SetFilter(const CParameterFilter& filter) {
  m_pFilter = std::make_unique<CParameterFilter>(filter);
  return 1;
}

int CFlagsParameterFile::GetFilter(CParameterDictionary& dictionary) const {
  if (!m_pFilter || m_pFilter->PassesAll()) return 0;
  return dictionary.SetFilter(*m_pFilter) ? 1 : 0;
}

int CFlagsParameterFile::Reduce() {
  if (!m_pDocument) return 0;
  XML_PARSER& document = *m_pDocument;
  document.GotoRootElement();
  // Every copy of each section goes: a file that gives one twice is reduced, and stored, as it is read again.
  for (const char16_t* path : {kSecurityCode, kDeviceManager, kDeviceHardware}) {
    while (document.RemoveNodeAtPath(path)) {
    }
  }
  // The backup mark of every flags template; the template list stays in the document.
  std::map<std::u16string, bool> backup;
  for (Node* flags = Child(document.FindNodeAtPath(kTemplateList, 0), "flags"); flags != nullptr;
       flags = NextNamed(flags, "flags")) {
    CStdStr<WCHAR> id;
    ReadAttribute(flags, "uniqueID", id);
    CStdStr<WCHAR> text;
    const bool mark = ReadElementText(flags, "Backup", text) && text == u"1";
    backup.try_emplace(id, mark);
  }
  while (document.RemoveNodeAtPath(kGroupList)) {
  }
  const auto keep = [&](Node* parameter) {
    CStdStr<WCHAR> id;
    ReadAttribute(parameter, "uniqueID", id);
    if (m_pFilter) {
      if (!m_pFilter->ContainsVisibleUniqueId(id) && !m_pFilter->ContainsStructuredUniqueId(id)) return false;
    } else if (m_bFilterRequired) {
      return false;
    }
    CStdStr<WCHAR> reference;
    if (!ReadAttribute(Child(parameter, "flagsIDRef"), "uniqueIDRef", reference)) return false;
    const auto found = backup.find(reference);
    return found != backup.end() && found->second;
  };
  const auto trim = [](Node* parameter) {
    RemoveChildren(parameter, "allowedValuesIDRef", true);
    RemoveChildren(parameter, "allowedValues", true);
    RemoveChildren(parameter, "userLevels", false);
  };
  WalkParameters(document, keep, trim);
  return 1;
}
