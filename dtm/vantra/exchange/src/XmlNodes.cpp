/*
 * Loads, searches, edits and prints the XML documents behind the parameter files. Loading reads
 * the whole file, parses it and refuses what could not be stored again; storing prints the
 * document to a string first and only then replaces the file's content. The editor puts new names
 * and values into the document's own memory, because the nodes keep pointers to their text rather
 * than copies. Node pointers handed out by the profile functions therefore belong to the document
 * and end with it. The profile functions tell the parts of an XDC document apart by their
 * identification text and entity type, accepting the spellings of both format versions.
 */
#include "XmlNodes.h"

#include <algorithm>
#include <cstring>

#include "common/XmlReader.h"
#include "dtm/vantra/exchange/CANopenParameterFile.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ParameterProcess.h"
#include "platform/archive/archive.h"

namespace korvel::exchange::xml {

std::int64_t Integer(const CStdStr<WCHAR>& text) { return korvel::common::ParseXmlNumber(text); }

// Walks outwards from the element, so the nearest declaration of the prefix decides: if it names
// another namespace the answer is false, even when an outer element binds the same prefix to a
// CANopen one.
bool InCANopenNamespace(const Node* node, std::string_view prefix) {
  constexpr std::string_view kNamespaces = "http://www.canopen.org/xml/";
  for (; node != nullptr; node = node->parent()) {
    for (const Attribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
      const std::string_view name(a->name(), a->name_size());
      // The length test makes the two partial tests an exact match with "xmlns:" plus the prefix.
      // For the prefix "co" only a name of 2 + 6 = 8 characters can match, so "xmlns:xco" is
      // passed over.
      if (name.size() == prefix.size() + 6 && name.starts_with("xmlns:") && name.ends_with(prefix)) {
        return std::string_view(a->value(), a->value_size()).starts_with(kNamespaces);
      }
    }
  }
  return false;
}

// Never fails: text without digits gives 0. "0x1A" gives 1 * 16 + 10 = 26, and "1Gh" stops at the
// G and gives 1.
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
    // Held at the 32-bit maximum in each round, so a text of any length neither wraps nor
    // overflows the 64-bit product: "123456789" gives 0xFFFFFFFF.
    value = std::min<std::uint64_t>(value * 16 + digit, 0xFFFFFFFFull);
  }
  // A minus sign yields the two's complement: "-1" becomes 0xFFFFFFFF.
  return negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(value))
                  : static_cast<std::uint32_t>(value);
}

namespace {

// The document's printer: the library's layout (one node per line, indented by tabs, an element's text
// inline), except that an element whose text stands beside children (a comment, an instruction, an
// element) keeps its text, with its children on the same line so that no white space joins the text.
class Printer {
 public:
  // Keeps a reference and appends to the string, so the string must outlive the printer and be
  // emptied by the caller.
  explicit Printer(std::string& out) : m_out(out) {}

  // `inline_` means that white space would become part of an element's text: no indentation and no
  // line end are written, here or in the nodes below.
  void Node(const XML_PARSER::Node* node, int indent, bool inline_) {
    switch (node->type()) {
      case rapidxml::node_document:
        for (const XML_PARSER::Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
          Node(child, indent, inline_);
        }
        break;
      case rapidxml::node_element: Element(node, indent, inline_); break;
      case rapidxml::node_data:
        Indent(indent, inline_);
        Expanded(node->value(), node->value_size(), '\0');
        break;
      case rapidxml::node_cdata: Wrapped(indent, inline_, "<![CDATA[", node->value(), node->value_size(), "]]>"); break;
      case rapidxml::node_declaration:
        Indent(indent, inline_);
        m_out += "<?xml";
        Attributes(node);
        m_out += "?>";
        break;
      case rapidxml::node_comment: Wrapped(indent, inline_, "<!--", node->value(), node->value_size(), "-->"); break;
      case rapidxml::node_doctype:
        Wrapped(indent, inline_, "<!DOCTYPE ", node->value(), node->value_size(), ">");
        break;
      case rapidxml::node_pi:
        Indent(indent, inline_);
        m_out += "<?";
        m_out.append(node->name(), node->name_size());
        m_out += ' ';
        m_out.append(node->value(), node->value_size());
        m_out += "?>";
        break;
    }
    // The document node gets here as well, after its last child has ended its own line, so the
    // printed text ends with an empty line.
    if (!inline_) m_out += '\n';
  }

 private:
  static bool IsBlank(const char* text, std::size_t size) {
    // Empty text counts as blank too, which sends an element with children but no text to the
    // indented layout.
    return std::all_of(text, text + size, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
  }

  void Element(const XML_PARSER::Node* node, int indent, bool inline_) {
    Indent(indent, inline_);
    m_out += '<';
    m_out.append(node->name(), node->name_size());
    Attributes(node);
    const XML_PARSER::Node* child = node->first_node();
    // An element with neither text nor children is closed in its start tag, whichever way the file
    // had written it.
    if (node->value_size() == 0 && child == nullptr) {
      m_out += "/>";
      return;
    }
    m_out += '>';
    if (child == nullptr) {
      Expanded(node->value(), node->value_size(), '\0');
    } else if (child->next_sibling() == nullptr && child->type() == rapidxml::node_data) {
      Expanded(child->value(), child->value_size(), '\0');
    } else if (inline_ || !IsBlank(node->value(), node->value_size())) {
      // Text beside children: the text, then the children on its line.
      Expanded(node->value(), node->value_size(), '\0');
      for (; child != nullptr; child = child->next_sibling()) Node(child, 0, true);
    } else {
      m_out += '\n';
      // Blank text beside children is dropped here and replaced by the printer's own line breaks
      // and tabs, so printing a loaded document again does not pile up white space.
      for (; child != nullptr; child = child->next_sibling()) Node(child, indent + 1, false);
      Indent(indent, false);
    }
    m_out += "</";
    m_out.append(node->name(), node->name_size());
    m_out += '>';
  }

  void Attributes(const XML_PARSER::Node* node) {
    for (const XML_PARSER::Attribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
      if (a->name() == nullptr || a->value() == nullptr) continue;
      m_out += ' ';
      m_out.append(a->name(), a->name_size());
      m_out += '=';
      // The quote is chosen to keep the value readable: a value with a double quote is put in
      // single quotes, its double quotes stay as they are and its apostrophes become entities.
      // Other values get double quotes and keep their apostrophes.
      const bool quoted = std::memchr(a->value(), '"', a->value_size()) != nullptr;
      const char quote = quoted ? '\'' : '"';
      m_out += quote;
      Expanded(a->value(), a->value_size(), quoted ? '"' : '\'');
      m_out += quote;
    }
  }

  // The text goes out unchanged, because entities are not recognised inside CDATA sections and
  // comments; escaping it would change the content.
  void Wrapped(int indent, bool inline_, const char* open, const char* text, std::size_t size, const char* close) {
    Indent(indent, inline_);
    m_out += open;
    m_out.append(text, size);
    m_out += close;
  }

  void Indent(int indent, bool inline_) {
    if (!inline_) m_out.append(static_cast<std::size_t>(indent), '\t');
  }

  // The text with the five characters of the markup as entities, except `kept`.
  void Expanded(const char* text, std::size_t size, char kept) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = text[i];
      // Callers pass a zero byte as `kept` to exempt none of the five characters.
      if (c == kept) {
        m_out += c;
        continue;
      }
      switch (c) {
        case '<': m_out += "&lt;"; break;
        case '>': m_out += "&gt;"; break;
        case '\'': m_out += "&apos;"; break;
        case '"': m_out += "&quot;"; break;
        case '&': m_out += "&amp;"; break;
        default: m_out += c;
      }
    }
  }

  std::string& m_out;
};

// True when a name, a text or an attribute of the document holds a zero byte: what the parser made of
// a character reference to code 0 or of an instruction whose data follows its target without a blank.
// Stored, such a document would end at that byte.
bool HoldsZeroByte(const XML_PARSER::Node* node) {
  const auto zero = [](const char* text, std::size_t size) {
    return size != 0 && std::memchr(text, '\0', size) != nullptr;
  };
  if (zero(node->name(), node->name_size()) || zero(node->value(), node->value_size())) return true;
  for (const XML_PARSER::Attribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
    if (zero(a->name(), a->name_size()) || zero(a->value(), a->value_size())) return true;
  }
  // Descends one call level per level of nesting, and ends at the first hit.
  for (const XML_PARSER::Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
    if (HoldsZeroByte(child)) return true;
  }
  return false;
}

}  // namespace

// An exception while printing, such as running out of memory, becomes false; `text` may then hold
// only part of the document and must not be used.
bool PrintDocument(XML_PARSER& document, std::string& text) {
  try {
    text.clear();
    Printer(text).Node(&document.GetDocument(), 0, false);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Returns 1 only with a parsed document. On every 0 the caller still owns a new, empty document,
// never the previous one, so node pointers taken from the old document are invalid after any call.
int LoadDocument(CParameterFile& owner, CParameterProcessBase* process, CFile* file,
                 std::unique_ptr<XML_PARSER>& document, std::string* xml) {
  document = std::make_unique<XML_PARSER>();
  if (file == nullptr) return 0;
  owner.NoteLoaded(file);
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_LOADING_FILE), process);
  std::string bytes;
  // A failed read returns 0 without a parse error being reported from here.
  if (!korvel::exchange::ReadWholeFile(*file, bytes)) return 0;
  std::string text = korvel::exchange::XmlTextOf(bytes);
  // The zero byte check needs the parsed tree, since a character reference turns into the byte
  // only during parsing. The rejected document is replaced, so nothing of it can be used by
  // mistake.
  if (!document->ParseString(text) || HoldsZeroByte(&document->GetDocument())) {
    document = std::make_unique<XML_PARSER>();
    owner.ReportFileError(1, owner.NameOf(file), CStdStr<WCHAR>(IDS_EXCHANGE_PARSE_FAILED));
    return 0;
  }
  // Handed over only after success; a caller's string is unchanged when loading fails.
  if (xml != nullptr) *xml = std::move(text);
  return 1;
}

int StoreDocument(CParameterFile& owner, CParameterProcessBase* process, CFile* file, XML_PARSER* document) {
  if (document == nullptr || file == nullptr) return 0;
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_STORING_FILE), process);
  std::string text;
  // The order protects the file: if printing fails, ReplaceFileContent is not called and the old
  // content stays.
  if (!PrintDocument(*document, text) || !korvel::exchange::ReplaceFileContent(*file, text)) {
    owner.ReportFileError(2, owner.NameOf(file), CStdStr<WCHAR>(IDS_EXCHANGE_ERROR_STORING_FILE));
    return 0;
  }
  return 1;
}

// The result lives in the document's memory pool and is freed with the document, never singly.
// Replaced texts stay in the pool until then.
char* Editor::Copy(const CStdStr<WCHAR>& text) {
  const CStdStr<char> utf8 = WideToUtf8(text);
  // The terminating zero is copied too: the setters and allocators below are given no length and
  // measure the text up to it. A zero inside the text would cut it there.
  return m_document.GetDocument().allocate_string(utf8.c_str(), utf8.size() + 1);
}

// `node` must not be null and must belong to this editor's document, or it could outlive the
// memory its new texts lie in.
void Editor::SetAttribute(Node* node, const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) {
  const CStdStr<char> utf8Name = WideToUtf8(name);
  for (Attribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
    // Names are compared byte for byte, case and prefix included, so a differently written name is
    // appended as a second attribute.
    if (std::string_view(attribute->name(), attribute->name_size()) == std::string_view(utf8Name)) {
      attribute->value(Copy(value));
      return;
    }
  }
  node->append_attribute(m_document.GetDocument().allocate_attribute(Copy(name), Copy(value)));
}

// Replaces the value only; child elements and attributes stay.
void Editor::SetText(Node* node, const CStdStr<WCHAR>& text) { node->value(Copy(text)); }

// The name is taken as given: under a parent with a namespace prefix the caller has to include the
// prefix itself.
Node* Editor::Append(Node* parent, const CStdStr<WCHAR>& name) {
  Node* element = m_document.GetDocument().allocate_node(rapidxml::node_element, Copy(name));
  parent->append_node(element);
  return element;
}

namespace {

// Empty when the header or the identification is missing, and an empty text matches neither kind
// of profile.
CStdStr<WCHAR> Identification(const Node* profile) {
  CStdStr<WCHAR> text;
  ReadElementText(Child(profile, "ProfileHeader"), "ProfileIdentification", text);
  return text;
}

// The communication entity type of a profile's application layers: "slave" when they name none, the
// default of the schema (CiA 311 version 1.0 files leave it out).
CStdStr<WCHAR> EntityType(Node* profile) {
  CStdStr<WCHAR> text;
  Node* layers = Path(profile, {"ProfileBody", "ApplicationLayers"});
  // The default applies only when the layers element exists without the attribute. Without the
  // element the text stays empty, and the profile is neither slave nor interconnection.
  if (layers != nullptr && !ReadAttribute(layers, "communicationEntityType", text)) text = u"slave";
  return text;
}

// The identifications of the two profiles in the versions 1.0 and 1.1 of the format.
bool IsIdentification(const CStdStr<WCHAR>& text, const char16_t* v10, const char16_t* v11) {
  return CompareNoCase(text, v10) == 0 || CompareNoCase(text, v11) == 0;
}

}  // namespace

// Looks only at direct children of the root element; a missing document or root gives an empty
// list.
std::vector<Node*> Profiles(XML_PARSER* document) {
  std::vector<Node*> profiles;
  if (document == nullptr) return profiles;
  // The first node can be a declaration or a comment, so the loop below moves on to the first
  // element.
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
  if (kind == ProfileKind::Device) {
    return IsIdentification(identification, u"CAN device profile", u"CANopen device profile");
  }
  if (!IsIdentification(identification, u"CAN Comm Net Profile", u"CANopen communication network profile")) {
    return false;
  }
  // The cast is needed because Path takes and returns nodes that can be changed; nothing is
  // changed here.
  const CStdStr<WCHAR> type = EntityType(const_cast<Node*>(profile));
  // A search within the text, not a comparison: a type naming both words makes the profile match
  // both kinds.
  return type.find(kind == ProfileKind::Slave ? u"slave" : u"interconnection") != CStdStr<WCHAR>::npos;
}

// Null when no profile matches, or when `node` is not below the number of interconnection
// profiles. The other kinds ignore `node`.
Node* FindProfile(XML_PARSER* document, ProfileKind kind, int node) {
  int seen = 0;
  for (Node* profile : Profiles(document)) {
    if (!IsProfile(profile, kind)) continue;
    // `seen` counts interconnection profiles only, as the left side ends the test for other kinds.
    // With `node` 1 the first one compares 0 and is passed over, the second compares 1 and is
    // returned.
    if (kind != ProfileKind::Interconnection || seen++ == node) return profile;
  }
  return nullptr;
}

}  // namespace korvel::exchange::xml
