#include "XmlNodes.h"

#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <iterator>

#include "common/XmlReader.h"
#include "dtm/vantra/exchange/CANopenParameterFile.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ParameterProcess.h"
#include "platform/archive/archive.h"

namespace korvel::exchange::xml {

std::int64_t Integer(const CStdStr<WCHAR>& text) { return korvel::common::ParseXmlNumber(text); }

std::uint32_t Hex(const CStdStr<WCHAR>& text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == u' ' || (text[pos] >= u'\t' && text[pos] <= u'\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) negative = text[pos++] == u'-';
  if (pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) pos += 2;
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char16_t c = text[pos];
    unsigned digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    value = std::min<std::uint64_t>(value * 16 + digit, 0xFFFFFFFFull);
  }
  return negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(value))
                  : static_cast<std::uint32_t>(value);
}

bool PrintDocument(XML_PARSER& document, std::string& text) {
  try {
    text.clear();
    rapidxml::print(std::back_inserter(text), document.GetDocument());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int LoadDocument(CParameterFile& owner, CParameterProcessBase* process, CFile* file,
                 std::unique_ptr<XML_PARSER>& document, std::string* xml) {
  document = std::make_unique<XML_PARSER>();
  if (file == nullptr) return 0;
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_LOADING_FILE), process);
  std::string bytes;
  if (!korvel::exchange::ReadWholeFile(*file, bytes)) return 0;
  std::string text = korvel::exchange::XmlTextOf(bytes);
  if (!document->ParseString(text)) {
    document = std::make_unique<XML_PARSER>();
    owner.ReportFileError(1, file->GetFileName(), CStdStr<WCHAR>(IDS_EXCHANGE_PARSE_FAILED));
    return 0;
  }
  if (xml != nullptr) *xml = std::move(text);
  return 1;
}

int StoreDocument(CParameterFile& owner, CParameterProcessBase* process, CFile* file, XML_PARSER* document) {
  if (document == nullptr || file == nullptr) return 0;
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_STORING_FILE), process);
  std::string text;
  if (!PrintDocument(*document, text) || !korvel::exchange::ReplaceFileContent(*file, text)) {
    owner.ReportFileError(2, file->GetFileName(), CStdStr<WCHAR>(IDS_EXCHANGE_ERROR_STORING_FILE));
    return 0;
  }
  return 1;
}

char* Editor::Copy(const CStdStr<WCHAR>& text) {
  const CStdStr<char> utf8 = WideToUtf8(text);
  return m_document.GetDocument().allocate_string(utf8.c_str(), utf8.size() + 1);
}

void Editor::SetAttribute(Node* node, const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) {
  const CStdStr<char> utf8Name = WideToUtf8(name);
  for (Attribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
    if (std::string_view(attribute->name(), attribute->name_size()) == std::string_view(utf8Name)) {
      attribute->value(Copy(value));
      return;
    }
  }
  node->append_attribute(m_document.GetDocument().allocate_attribute(Copy(name), Copy(value)));
}

void Editor::SetText(Node* node, const CStdStr<WCHAR>& text) { node->value(Copy(text)); }

Node* Editor::Append(Node* parent, const CStdStr<WCHAR>& name) {
  Node* element = m_document.GetDocument().allocate_node(rapidxml::node_element, Copy(name));
  parent->append_node(element);
  return element;
}

namespace {

CStdStr<WCHAR> Identification(const Node* profile) {
  CStdStr<WCHAR> text;
  ReadElementText(Child(profile, "ProfileHeader"), "ProfileIdentification", text);
  return text;
}

CStdStr<WCHAR> EntityType(Node* profile) {
  CStdStr<WCHAR> text;
  ReadAttribute(Path(profile, {"ProfileBody", "ApplicationLayers"}), "communicationEntityType", text);
  return text;
}

}  // namespace

std::vector<Node*> Profiles(XML_PARSER* document) {
  std::vector<Node*> profiles;
  if (document == nullptr) return profiles;
  Node* root = document->GetDocument().first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  for (Node* profile = Child(root, "ISO15745Profile"); profile != nullptr;
       profile = NextNamed(profile, "ISO15745Profile")) {
    profiles.push_back(profile);
  }
  return profiles;
}

bool IsProfile(const Node* profile, ProfileKind kind) {
  const CStdStr<WCHAR> identification = Identification(profile);
  if (kind == ProfileKind::Device) return CompareNoCase(identification, u"CAN device profile") == 0;
  if (CompareNoCase(identification, u"CAN Comm Net Profile") != 0) return false;
  const CStdStr<WCHAR> type = EntityType(const_cast<Node*>(profile));
  return type.find(kind == ProfileKind::Slave ? u"slave" : u"interconnection") != CStdStr<WCHAR>::npos;
}

Node* FindProfile(XML_PARSER* document, ProfileKind kind, int node) {
  int seen = 0;
  for (Node* profile : Profiles(document)) {
    if (!IsProfile(profile, kind)) continue;
    if (kind != ProfileKind::Interconnection || seen++ == node) return profile;
  }
  return nullptr;
}

}  // namespace korvel::exchange::xml
