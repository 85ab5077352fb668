/*
 * Fills an HTML template with values drawn from an XML description. LoadMapping evaluates the
 * mapping file's XPath expressions against the description at once and stores plain strings, so
 * SetDescription has to come first and a later description does not change them. ApplyMapping then
 * looks for page elements whose whole text is a placeholder and puts in the first non-empty
 * candidate. Mapping texts are read as Windows-1252, the description as UTF-16, and the finished
 * page is UTF-8.
 */
#include "dtm/vantra/views/device/WiringOverviewFill.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xmlsave.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <utility>

#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"

namespace {

using korvel::text::Cp1252ToUtf16;
using korvel::text::Utf16ToCp1252;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;

// Written as an entity because replacements go into the page as HTML source, which SetInnerHtml
// parses.
constexpr char16_t kNoBreakSpace[] = u"&nbsp;";

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, so "TRUE" equals "true" while accented letters must match exactly.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The mapping file's texts are "ANSI" bytes: every byte one Windows-1252 character.
std::u16string MappingText(const char* bytes) { return Cp1252ToUtf16(bytes != nullptr ? bytes : ""); }

// The text of a label, a label key turned into its string when the label says so.
std::u16string LabelText(const pugi::xml_node& label, const std::map<std::u16string, UINT>& keys) {
  std::u16string text = MappingText(label.child_value());
  if (EqualsIgnoringAsciiCase(MappingText(label.attribute("resource").value()), u"true")) {
    const auto key = keys.find(text);
    std::u16string resolved;
    // An unknown key, or one whose string cannot be loaded, leaves the key itself as the text, so
    // the page shows the key's name.
    if (key != keys.end() && korvel::resources::LoadString(key->second, resolved)) text = resolved;
  }
  return text;
}

// pugixml takes its expressions as UTF-8, so the mapping's bytes are converted before the query is
// built.
std::string XPathText(const pugi::xml_node& node) { return Utf16ToUtf8(MappingText(node.child_value())); }

// libxml2 owns its nodes: what a replacement takes out of the page is kept here until the pass is over,
// so the elements listed at its start stay valid (and are recognised as no longer in the page).
class DetachedNodes {
 public:
  ~DetachedNodes() {
    // Freeing a node frees its whole subtree. A node inside a detached subtree is not kept a
    // second time, because ApplyMapping skips elements that have left the page.
    for (xmlNodePtr node : m_Nodes) xmlFreeNode(node);
  }
  void Keep(xmlNodePtr node) { m_Nodes.push_back(node); }

 private:
  std::vector<xmlNodePtr> m_Nodes;
};

struct DocumentDeleter {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

// Parsing does not fetch anything over the network, does not add a document type the page lacks,
// and reports no errors, as templates need not be well formed.
constexpr int kHtmlOptions = HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

// A parent is listed before its children and siblings follow in page order. ApplyMapping relies on
// this to handle the outermost matching element first.
void CollectElements(xmlNodePtr node, std::vector<xmlNodePtr>& elements) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) elements.push_back(node);
    CollectElements(node->children, elements);
  }
}

// Climbs to the topmost ancestor. For an element in the page that is the document itself; for one
// inside a detached subtree it is the node that was unlinked.
bool InDocument(xmlNodePtr node, xmlDocPtr doc) {
  while (node != nullptr && node->parent != nullptr) node = node->parent;
  return node == reinterpret_cast<xmlNodePtr>(doc);
}

std::string TextOf(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  // The content is a copy allocated by libxml2 and must be released with its own function.
  xmlFree(content);
  return text;
}

// The printed children of an element (UTF-8 HTML).
std::string InnerHtml(xmlDocPtr doc, xmlNodePtr element) {
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
  if (out == nullptr) return {};
  for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
    htmlNodeDumpFormatOutput(out, doc, child, "UTF-8", 0);
  }
  // The flush moves pending output into the buffer, and the text is copied out before the close
  // frees it.
  xmlOutputBufferFlush(out);
  std::string html(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
  xmlOutputBufferClose(out);
  return html;
}

// Replaces the element's children by the nodes of `html` parsed as the content of a body.
void SetInnerHtml(xmlDocPtr doc, xmlNodePtr element, const std::string& html, DetachedNodes& detached) {
  // The wrapper gives the parser a complete page, so the wanted nodes can be found as the children
  // of the body.
  const std::string page = "<html><body>" + html + "</body></html>";
  Document fragment(htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8", kHtmlOptions));
  // The old children are taken out even when the parse failed, in which case the element stays
  // empty.
  while (element->children != nullptr) {
    xmlNodePtr child = element->children;
    xmlUnlinkNode(child);
    detached.Keep(child);
  }
  if (!fragment) return;
  xmlNodePtr root = xmlDocGetRootElement(fragment.get());
  xmlNodePtr body = root != nullptr ? root->children : nullptr;
  while (body != nullptr && !(body->type == XML_ELEMENT_NODE && xmlStrcasecmp(body->name, BAD_CAST "body") == 0)) {
    body = body->next;
  }
  if (body == nullptr || body->children == nullptr) return;
  // The parsed nodes belong to the fragment and are freed with it on return, so the page gets
  // copies of its own.
  xmlNodePtr copy = xmlDocCopyNodeList(doc, body->children);
  if (copy != nullptr) xmlAddChildList(element, copy);
}

void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with) {
  // An empty search text would be found at every position, and the loop would not end.
  if (what.empty()) return;
  // The search goes on behind the inserted text. Replacing "A" by "AA" would otherwise find its
  // own result again and never finish.
  for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

// A file that cannot be opened gives false, while an empty one gives true with no bytes;
// LoadMapping then rejects it.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

CWiringOverviewFill::CWiringOverviewFill() : m_pDescription(std::make_unique<pugi::xml_document>()) {}

// Defined here because destroying the unique_ptr needs the complete pugi::xml_document type.
CWiringOverviewFill::~CWiringOverviewFill() = default;

// The mapping file names its strings by identifier, which does not exist at run time, so this
// table links name and number. A label missing here is shown as its raw name.
std::map<std::u16string, UINT> CWiringOverviewFill::BuildLabelMap() {
  return {{u"IDS_LBL_MOTOR_PLUS", IDS_LBL_MOTOR_PLUS},
          {u"IDS_LBL_MOTOR_MINUS", IDS_LBL_MOTOR_MINUS},
          {u"IDS_LBL_MOTOR_SHIELD", IDS_LBL_MOTOR_SHIELD},
          {u"IDS_LBL_CHANNEL_A_COMPLEMENT", IDS_LBL_CHANNEL_A_COMPLEMENT},
          {u"IDS_LBL_CHANNEL_A", IDS_LBL_CHANNEL_A},
          {u"IDS_LBL_CHANNEL_B_COMPLEMENT", IDS_LBL_CHANNEL_B_COMPLEMENT},
          {u"IDS_LBL_CHANNEL_B", IDS_LBL_CHANNEL_B},
          {u"IDS_LBL_NONE", IDS_LBL_NONE},
          {u"IDS_LBL_PLUS5_VDC_ENCODER", IDS_LBL_PLUS5_VDC_ENCODER},
          {u"IDS_LBL_PLUS5_VDC_AUX", IDS_LBL_PLUS5_VDC_AUX},
          {u"IDS_LBL_GROUND", IDS_LBL_GROUND},
          {u"IDS_LBL_DC_MOTOR_PLUS", IDS_LBL_DC_MOTOR_PLUS},
          {u"IDS_LBL_EC_MOTOR_W1", IDS_LBL_EC_MOTOR_W1},
          {u"IDS_LBL_DC_MOTOR_MINUS", IDS_LBL_DC_MOTOR_MINUS},
          {u"IDS_LBL_EC_MOTOR_W2", IDS_LBL_EC_MOTOR_W2},
          {u"IDS_LBL_EC_MOTOR_W3", IDS_LBL_EC_MOTOR_W3},
          {u"IDS_LBL_DC_MOTOR_DISCONNECTED", IDS_LBL_DC_MOTOR_DISCONNECTED},
          {u"IDS_LBL_HALL_SENSOR1", IDS_LBL_HALL_SENSOR1},
          {u"IDS_LBL_HALL_SENSOR2", IDS_LBL_HALL_SENSOR2},
          {u"IDS_LBL_HALL_SENSOR3", IDS_LBL_HALL_SENSOR3},
          {u"IDS_LBL_HALL_SENSOR_VDC", IDS_LBL_HALL_SENSOR_VDC}};
}

bool CWiringOverviewFill::SetDescription(const std::u16string& description) {
  try {
    // With entity processing off, a value such as "A &amp; B" keeps its escaped form, which suits
    // ApplyMapping because it inserts the value as HTML source.
    m_pDescription->reset();
    // Processing instructions only: no entity and no end-of-line processing.
    m_pDescription->load_buffer(description.data(), description.size() * sizeof(char16_t), pugi::parse_pi,
                                pugi::encoding_utf16_le);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CWiringOverviewFill::LoadMappingFile(const std::string& path) {
  std::string bytes;
  return ReadFileBytes(path, bytes) && LoadMapping(bytes);
}

bool CWiringOverviewFill::LoadMapping(std::string_view bytes) {
  const std::map<std::u16string, UINT> keys = BuildLabelMap();
  try {
    pugi::xml_document mapping;
    // Bytes as they are (the texts are turned into characters through the code page below).
    if (!mapping.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) return false;
    const pugi::xml_node root = mapping.document_element();
    if (!root) return false;
    const pugi::xml_node description = m_pDescription->document_element();
    // Results are gathered in a local map first. An invalid XPath expression throws, and the
    // placeholders loaded earlier then stay as they were.
    PlaceholderMap loaded;
    bool first = true;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
      if (element.type() != pugi::node_element) continue;
      // The first element is taken whatever its name is; later ones have to be called "element".
      const bool take = first || std::string_view(element.name()) == "element";
      first = false;
      if (!take) continue;
      const pugi::xml_attribute id = element.attribute("id");
      if (!id) continue;
      std::vector<std::u16string> candidates;
      // Candidates are stored in order of preference: the XPath value, the first label, then a
      // second label.
      if (const pugi::xml_node xpath = element.child("xpath")) {
        const pugi::xpath_query query(XPathText(xpath).c_str());
        if (description) candidates.push_back(Utf8ToUtf16(query.evaluate_string(description)));
      }
      if (const pugi::xml_node label = element.child("label")) {
        std::u16string text = LabelText(label, keys);
        if (const pugi::xml_attribute condition = label.attribute("condition")) {
          const pugi::xpath_query query(Utf16ToUtf8(MappingText(condition.value())).c_str());
          // A label whose condition is false stays in the list as an empty text, which Replacement
          // passes over in favour of the second label.
          if (!query.evaluate_boolean(description)) text.clear();
        }
        candidates.push_back(std::move(text));
        if (const pugi::xml_node second = label.next_sibling("label")) candidates.push_back(LabelText(second, keys));
      }
      // When an id occurs twice in one file, the later element wins.
      loaded[MappingText(id.value())] = std::move(candidates);
    }
    // Merged into the existing placeholders: equal ids are replaced, and those from earlier
    // mappings remain.
    for (auto& [placeholder, candidates] : loaded) m_Placeholders[placeholder] = std::move(candidates);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// For the candidates "", "" and "None" the result is "None"; when all are empty or there are none,
// it is the no-break space.
std::u16string CWiringOverviewFill::Replacement(const std::vector<std::u16string>& candidates) {
  for (const std::u16string& candidate : candidates) {
    if (!candidate.empty()) return candidate;
  }
  return kNoBreakSpace;
}

std::string CWiringOverviewFill::ApplyMapping(std::string_view templateBytes) const {
  if (templateBytes.empty()) return {};
  // No encoding is passed, so the parser works it out from the template itself.
  Document doc(
      htmlReadMemory(templateBytes.data(), static_cast<int>(templateBytes.size()), nullptr, nullptr, kHtmlOptions));
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) return {};
  try {
    // Lives inside the try block, so its nodes are freed while doc still exists, even after an
    // exception. libxml2 looks at a node's document when freeing it.
    DetachedNodes detached;
    // The elements as the page had them before any replacement, in document order.
    std::vector<xmlNodePtr> elements;
    CollectElements(doc->children, elements);
    for (xmlNodePtr element : elements) {
      // Take a cell holding a bold "X", where X is a placeholder. The cell's text matches first
      // and its content is rebuilt with the bold markup kept. The old bold element is now detached
      // and is skipped here when its turn comes.
      if (!InDocument(element, doc.get())) continue;
      const std::u16string text = Utf8ToUtf16(TextOf(element));
      if (text.empty()) continue;
      // The trip through Windows-1252 brings the page's text into the character set the mapping
      // keys were read in.
      const std::u16string key = Cp1252ToUtf16(Utf16ToCp1252(text));
      const auto placeholder = m_Placeholders.find(key);
      if (placeholder == m_Placeholders.end()) continue;
      std::u16string html = Utf8ToUtf16(InnerHtml(doc.get(), element));
      // Works on the inner markup rather than the plain text, so formatting around the placeholder
      // survives.
      ReplaceAll(html, text, Replacement(placeholder->second));
      SetInnerHtml(doc.get(), element, Utf16ToUtf8(html), detached);
    }
  } catch (const std::exception&) {
    // The pass stops; what was replaced so far is shown.
  }
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
  if (out == nullptr) return {};
  htmlDocContentDumpFormatOutput(out, doc.get(), "UTF-8", 0);
  xmlOutputBufferFlush(out);
  std::string page(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
  xmlOutputBufferClose(out);
  return page;
}
