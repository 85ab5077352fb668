/*
 * Wraps a libxml2 document in a cursor-style reader and adds XSLT transformation, indentation and
 * loading from and saving to a memory file. LoadXml parses the text, walks the whole tree once
 * calling OnNode for each visited node, then puts the cursor back on the root. The Goto methods
 * move that cursor and refresh the cached name, value and attribute lists, which Find_Attribute
 * and the getters read. Navigation turns XmlDomError into an error text in m_sError, while the
 * document, transformation and output methods let it reach the caller. CXmlWinDocumentFile moves
 * bytes between a CMemFile and a parser that it owns or borrows.
 */
#include "common/XmlWinParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <string>

#include "TextHelpers.h"
#include "platform/archive/archive.h"

namespace korvel::common {

// The message is kept twice: as UTF-8 for what() of the base class, and in its wide form so that
// Guarded can store it in m_sError without converting back.
XmlDomError::XmlDomError(HRESULT code, const CStdStr<WCHAR>& message)
    : std::runtime_error(WideToUtf8(message)), code_(code), message_(message) {}

}  // namespace korvel::common

namespace {

using korvel::common::XmlDomError;

// m_sError holds this text, not an empty one, while no error is recorded.
const char16_t* const kSuccess = u"Success";

// A null pointer becomes an empty text, so optional libxml2 strings can be passed in unchecked.
CStdStr<WCHAR> FromXml(const xmlChar* text) {
  return text == nullptr ? CStdStr<WCHAR>() : Utf8ToWide(CStdStr<char>(reinterpret_cast<const char*>(text)));
}

// A node or attribute name with its namespace prefix, as the document object names it.
CStdStr<WCHAR> QualifiedName(const xmlNs* ns, const xmlChar* name) {
  CStdStr<WCHAR> qualified = FromXml(name);
  // A default namespace has no prefix and leaves the name bare. An element written as <x:item> is
  // named "x:item", and the Goto methods compare against that full form.
  if (ns != nullptr && ns->prefix != nullptr) qualified = FromXml(ns->prefix) + u":" + qualified;
  return qualified;
}

CStdStr<WCHAR> ContentOf(const xmlNode* node) {
  // libxml2 returns a newly allocated copy here, which the caller has to release with xmlFree once
  // it is converted.
  xmlChar* content = xmlNodeGetContent(node);
  CStdStr<WCHAR> text = FromXml(content);
  xmlFree(content);
  return text;
}

struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

bool IsText(const xmlNode* node) { return node != nullptr && node->type == XML_TEXT_NODE; }
bool StartsWithLineEnd(const xmlNode* node) {
  return IsText(node) && node->content != nullptr && node->content[0] == '\n';
}

// A new line and `level` tabs: written into `existing` when it is a text node that begins with a new
// line, otherwise as a new text node placed by `place`.
template <typename Place>
void SetIndentation(xmlDoc* document, xmlNode* existing, int level, Place place) {
  const std::string indentation = "\n" + std::string(static_cast<std::size_t>(level), '\t');
  const auto* text = reinterpret_cast<const xmlChar*>(indentation.c_str());
  if (StartsWithLineEnd(existing)) {
    xmlNodeSetContent(existing, text);
  } else {
    // The new node belongs to no tree yet, so `place` must link it into one, which also hands over
    // its ownership.
    place(xmlNewDocText(document, text));
  }
}

// Works depth first and changes only elements that have child elements, so <a>text</a> keeps its
// content as it is. With level 0, <a><b/></a> gets "\n\t" before b and "\n" after it, which puts b
// on its own line and </a> back at the margin.
void IndentChildren(xmlDoc* document, xmlNode* element, int level) {
  bool holdsElements = false;
  for (xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    holdsElements = true;
    // The text goes in before `child`, so the loop's step to child->next is not disturbed.
    // Indentation from an earlier run is found in child->prev and overwritten instead of being
    // added a second time.
    SetIndentation(document, child->prev, level + 1, [child](xmlNode* text) { xmlAddPrevSibling(child, text); });
    IndentChildren(document, child, level + 1);
  }
  if (holdsElements) {
    // The closing tag lines up with its opening tag, hence `level` and not level + 1.
    SetIndentation(document, element->last, level, [element](xmlNode* text) { xmlAddChild(element, text); });
  }
}

}  // namespace

CXmlWinParser::CXmlWinParser() : m_sError(kSuccess) {}

CXmlWinParser::~CXmlWinParser() {
  // Freeing the document frees its whole tree. m_pRoot and m_pCurrentNode point into that tree and
  // must not be freed on their own.
  if (m_pDocument != nullptr) xmlFreeDoc(m_pDocument);
}

// Gives callers a pointer they need not test. Outside Guarded, as in GetXml, Indent and
// TransformNode, the exception goes on to the caller.
xmlDoc* CXmlWinParser::Document() const {
  if (m_pDocument == nullptr) throw XmlDomError(korvel::common::kXmlDomPointer, u"No XML document.");
  return m_pDocument;
}

bool CXmlWinParser::CreateDocument() {
  if (m_pDocument != nullptr) xmlFreeDoc(m_pDocument);
  // Both pointers refer to nodes of the tree just freed, so they must be cleared along with it.
  m_pRoot = m_pCurrentNode = nullptr;
  m_pDocument = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (m_pDocument == nullptr) {
    m_sError = u"Not enough memory to create the XML document.";
    return false;
  }
  m_sError = kSuccess;
  return true;
}

void CXmlWinParser::ClearNodeInformation() {
  m_sTagText.clear();
  m_sName.clear();
  m_sValue.clear();
  m_AttributeNames.clear();
  m_AttributeValues.clear();
}

bool CXmlWinParser::Reset() {
  const bool created = CreateDocument();
  ClearNodeInformation();
  m_sTagPath.clear();
  // -1 means that no attribute is selected.
  m_nPosition = -1;
  m_nCounter = 0;
  return created;
}

// Sets only the fields that belong to the node's type: an element leaves m_sValue alone, a text
// node leaves the attribute lists alone, and a comment changes none of the cached texts.
// LoadNodeInfo clears everything first for callers that must not see values of the previous node.
void CXmlWinParser::FillNodeInformation(xmlNode* node) {
  m_pCurrentNode = node;
  switch (node->type) {
    case XML_ELEMENT_NODE:
      m_sName = QualifiedName(node->ns, node->name);
      m_sTagText = u"<" + m_sName + u">";
      m_AttributeNames.clear();
      m_AttributeValues.clear();
      // Namespace declarations are attributes of the element in the document object's view.
      for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
        // Declarations come before the ordinary attributes. For <a xmlns:x="u" x:k="1"> the names
        // are "xmlns:x" and "x:k", so Find_Attribute(u"x:k") selects index 1. Both lists must grow
        // together, because one index serves both.
        m_AttributeNames.push_back(ns->prefix == nullptr ? CStdStr<WCHAR>(u"xmlns") : u"xmlns:" + FromXml(ns->prefix));
        m_AttributeValues.push_back(FromXml(ns->href));
      }
      for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        m_AttributeNames.push_back(QualifiedName(attribute->ns, attribute->name));
        m_AttributeValues.push_back(ContentOf(reinterpret_cast<xmlNode*>(attribute)));
      }
      break;
    case XML_TEXT_NODE:
      m_sTagText = u"<#TEXT#>";
      m_sName = u"#TEXT#";
      m_sValue = ContentOf(node);
      break;
    case XML_CDATA_SECTION_NODE:
      m_sTagText = u"<#CDATA#>";
      m_sName = u"#CDATA#";
      m_sValue = ContentOf(node);
      break;
    default: break;
  }
}

// Visits a node before its children. When OnNode runs, the cached fields describe the node and
// m_sTagPath already includes it if it is an element; for a text node the path ends with its
// parent.
void CXmlWinParser::Walk(xmlNode* node) {
  FillNodeInformation(node);
  const bool element = node->type == XML_ELEMENT_NODE;
  if (element) m_sTagPath += m_sTagText;
  OnNode();
  if (!element) return;
  // The parser limits the depth of a document, so the walk's recursion is bounded.
  for (xmlNode* child = node->children; child != nullptr; child = child->next) Walk(child);
  // Undoes the append made before OnNode. A tag name cannot contain '<', so the last one starts
  // the last part: "<a><b>" is cut at index 3 to "<a>".
  const auto cut = m_sTagPath.rfind(u'<');
  if (cut != CStdStr<WCHAR>::npos) m_sTagPath.resize(cut);
}

void CXmlWinParser::LoadNodeInfo(xmlNode* node) {
  ClearNodeInformation();
  FillNodeInformation(node);
}

void CXmlWinParser::RemoveLastPathPart() {
  const auto cut = m_sTagPath.rfind(u'<');
  if (cut != CStdStr<WCHAR>::npos) m_sTagPath.resize(cut);
}

// Runs a navigation step and turns XmlDomError or a failed allocation into m_sError plus the
// `failed` value. A step that simply finds nothing returns normally and leaves m_sError untouched;
// other exception types pass through.
template <typename Result, typename Step>
Result CXmlWinParser::Guarded(Result failed, Step step) {
  try {
    return step();
  } catch (const XmlDomError& error) {
    m_sError = error.Message();
  } catch (const std::bad_alloc&) {
    m_sError = u"Not enough memory.";
  }
  return failed;
}

namespace {
// The node the navigation stands on; a missing one is the document object's null pointer.
xmlNode* Present(xmlNode* node) {
  if (node == nullptr) throw XmlDomError(korvel::common::kXmlDomPointer, u"No current XML node.");
  return node;
}
}  // namespace

bool CXmlWinParser::Goto_Child(const CStdStr<WCHAR>& name) {
  return Guarded(false, [&] {
    xmlNode* current = Present(m_pCurrentNode);
    if (current->type != XML_ELEMENT_NODE) return false;
    // Must come before the loop, since LoadNodeInfo overwrites m_sTagText. During navigation the
    // path names the ancestors of the current node, not the node itself: from root <a> to child b
    // it becomes "<a>".
    m_sTagPath += m_sTagText;
    for (xmlNode* child = current->children; child != nullptr; child = child->next) {
      LoadNodeInfo(child);
      // The comparison uses cached names, so text and CDATA children can be reached as "#TEXT#"
      // and "#CDATA#".
      if (m_sName == name) {
        m_nPosition = -1;
        return true;
      }
    }
    // No child matched: the path and the cursor return to where they were, so a failed call does
    // not move the navigation.
    RemoveLastPathPart();
    LoadNodeInfo(current);
    return false;
  });
}

// Searches forward only. Siblings share their ancestors, so m_sTagPath stays as it is, and a
// failed search puts the cursor back on the starting node. A text node is refused as a starting
// point.
bool CXmlWinParser::Goto_NextSibling(const CStdStr<WCHAR>& name) {
  return Guarded(false, [&] {
    xmlNode* current = Present(m_pCurrentNode);
    if (current->type != XML_ELEMENT_NODE && current->type != XML_CDATA_SECTION_NODE) return false;
    for (xmlNode* sibling = current->next; sibling != nullptr; sibling = sibling->next) {
      LoadNodeInfo(sibling);
      if (m_sName == name) {
        m_nPosition = -1;
        return true;
      }
    }
    LoadNodeInfo(current);
    return false;
  });
}

bool CXmlWinParser::Goto_Parent() {
  return Guarded(false, [&] {
    xmlNode* current = Present(m_pCurrentNode);
    // The root is the upper limit; above it there is only the document node, which is not an
    // element.
    if (current == m_pRoot) return false;
    xmlNode* parent = Present(current->parent);
    if (parent->type != XML_ELEMENT_NODE) return false;
    m_nPosition = -1;
    RemoveLastPathPart();
    LoadNodeInfo(parent);
    return true;
  });
}

bool CXmlWinParser::Find_Attribute(const CStdStr<WCHAR>& name) {
  // Cleared first, so a failed search leaves no earlier selection behind for Get_Attribute_Value.
  m_nPosition = -1;
  for (std::size_t index = 0; index < m_AttributeNames.size(); ++index) {
    if (m_AttributeNames[index] == name) {
      m_nPosition = static_cast<int>(index);
      return true;
    }
  }
  return false;
}

CStdStr<WCHAR> CXmlWinParser::Get_Attribute_Value() {
  m_sError = kSuccess;
  // The sign is tested before the cast, because -1 would turn into a huge unsigned index.
  if (m_nPosition >= 0 && static_cast<std::size_t>(m_nPosition) < m_AttributeValues.size()) {
    return m_AttributeValues[static_cast<std::size_t>(m_nPosition)];
  }
  m_sError = u"CXmlWinParser::Get_Attribute_Value()  : Can't Retrieve an Attribute";
  // Without a selected attribute the error text itself is returned as well as stored, so check the
  // result of Find_Attribute before using the value.
  return m_sError;
}

// On an element this returns its first direct text child: <a>x<b/>y</a> gives "x". CDATA children
// are skipped, and an element without text gives an empty result without an error.
CStdStr<WCHAR> CXmlWinParser::Get_TextValue() {
  return Guarded(CStdStr<WCHAR>(), [&] {
    if (m_pCurrentNode != nullptr &&
        (m_pCurrentNode->type == XML_TEXT_NODE || m_pCurrentNode->type == XML_CDATA_SECTION_NODE)) {
      return m_sValue;
    }
    if (m_pCurrentNode == nullptr) {
      if (m_pRoot == nullptr) {
        m_sError = u"CXmlWinParser::Get_TextValue() Can't set text on NULL node";
        return CStdStr<WCHAR>();
      }
      LoadNodeInfo(m_pRoot);
    }
    xmlNode* current = m_pCurrentNode;
    for (xmlNode* child = current->children; child != nullptr; child = child->next) {
      if (child->type != XML_TEXT_NODE) continue;
      LoadNodeInfo(child);
      // The copy is needed because reloading the element on the next line clears m_sValue. The
      // reload rebuilds the attribute lists in the same order, so m_nPosition still fits.
      const CStdStr<WCHAR> text = m_sValue;
      LoadNodeInfo(current);
      return text;
    }
    return CStdStr<WCHAR>();
  });
}

bool CXmlWinParser::LoadXml(const CStdStr<WCHAR>& text) {
  // Drops the old content before parsing, so after a parse failure the parser holds an empty
  // document with no root or current node, and not the previous one.
  if (!Reset()) return false;
  const CStdStr<char> utf8 = WideToUtf8(text);
  // No external entities, no DTD loading, no network; the text is UTF-8 whatever its declaration says.
  xmlDoc* parsed = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (parsed == nullptr) return false;
  xmlFreeDoc(m_pDocument);
  m_pDocument = parsed;
  m_pRoot = xmlDocGetRootElement(m_pDocument);
  if (m_pRoot == nullptr) return false;
  Walk(m_pRoot);
  // The walk leaves the cursor on the last node visited; this sets it back to the root, where
  // navigation starts.
  FillNodeInformation(m_pRoot);
  return true;
}

// Stylesheets may neither read nor write files or the network: the forbidding preferences apply to every
// transformation and, as the process default, to the imports read while a stylesheet is compiled.
static xsltSecurityPrefs* ForbiddingPrefs() {
  // Built once, on the first call, and kept for the life of the process, because libxslt goes on
  // using it as its default.
  static xsltSecurityPrefs* const prefs = [] {
    xsltSecurityPrefs* created = xsltNewSecurityPrefs();
    for (const xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
          XSLT_SECPREF_WRITE_NETWORK}) {
      xsltSetSecurityPrefs(created, option, xsltSecurityForbid);
    }
    xsltSetDefaultSecurityPrefs(created);
    return created;
  }();
  return prefs;
}

bool CXmlWinParser::TransformNode(CXmlWinParser& stylesheet, CStdStr<WCHAR>& transformed) {
  return TransformNode(stylesheet, Parameters(), transformed);
}

namespace {
// A text as an XPath string literal: in double or single quotes, or joined with concat() when it holds
// both kinds.
std::string XPathLiteral(const std::string& text) {
  if (text.find('"') == std::string::npos) return "\"" + text + "\"";
  if (text.find('\'') == std::string::npos) return "'" + text + "'";
  // The text has at least one double quote here, so concat() gets three or more arguments. For
  // a"b'c the first pass adds "a" and '"', the second finds no further quote and adds "b'c",
  // giving concat("a", '"', "b'c").
  std::string joined = "concat(";
  std::size_t start = 0;
  for (std::size_t quote = text.find('"');; quote = text.find('"', start)) {
    joined += "\"" + text.substr(start, quote == std::string::npos ? std::string::npos : quote - start) + "\"";
    if (quote == std::string::npos) break;
    joined += ", '\"', ";
    start = quote + 1;
  }
  return joined + ")";
}
}  // namespace

bool CXmlWinParser::TransformNode(CXmlWinParser& stylesheet, const Parameters& parameters,
                                  CStdStr<WCHAR>& transformed) {
  std::vector<std::string> texts;
  for (const auto& [name, value] : parameters) {
    texts.push_back(WideToUtf8(name));
    // libxslt evaluates these parameter values as XPath expressions, so a plain text has to be
    // quoted to arrive as a string.
    texts.push_back(XPathLiteral(WideToUtf8(value)));
  }
  std::vector<const char*> parameterList;
  // Pointers are taken only after `texts` is complete; further growth could move the strings and
  // leave the pointers dangling. libxslt expects alternating names and values, ended by a null
  // pointer.
  for (const std::string& text : texts) parameterList.push_back(text.c_str());
  parameterList.push_back(nullptr);
  xmlDoc* source = Document();
  // Called before the stylesheet is compiled, because compiling already relies on the process
  // default set there.
  xsltSecurityPrefs* prefs = ForbiddingPrefs();
  // A compiled stylesheet owns its document and frees it, and compiling may alter the tree. The
  // deep copy leaves the document of `stylesheet` intact and reusable.
  xmlDoc* styleCopy = xmlCopyDoc(stylesheet.Document(), 1);
  if (styleCopy == nullptr) throw XmlDomError(korvel::common::kXmlDomFail, u"The stylesheet cannot be copied.");
  const std::unique_ptr<xsltStylesheet, decltype(&xsltFreeStylesheet)> style(xsltParseStylesheetDoc(styleCopy),
                                                                             xsltFreeStylesheet);
  if (style == nullptr) {
    // When compiling fails, no stylesheet exists to own the copy, so it is freed here.
    xmlFreeDoc(styleCopy);
    throw XmlDomError(korvel::common::kXmlDomFail, u"The stylesheet is not valid.");
  }
  const std::unique_ptr<xsltTransformContext, decltype(&xsltFreeTransformContext)> context(
      xsltNewTransformContext(style.get(), source), xsltFreeTransformContext);
  if (context == nullptr || prefs == nullptr) throw XmlDomError(korvel::common::kXmlDomFail, u"Out of memory.");
  xsltSetCtxtSecurityPrefs(prefs, context.get());
  // Declared after the context and the stylesheet, so it is destroyed before them; the result can
  // share strings with both.
  const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> result(
      xsltApplyStylesheetUser(style.get(), source, parameterList.data(), nullptr, nullptr, context.get()), xmlFreeDoc);
  if (result == nullptr || context->state != XSLT_STATE_OK) {
    throw XmlDomError(korvel::common::kXmlDomFail, u"The transformation failed.");
  }
  // The result is handed over as text, so it is written in UTF-8 whatever the stylesheet's output says.
  if (style->encoding != nullptr) {
    // The stylesheet frees this field itself, so the replacement must be an allocated copy and not
    // the literal.
    xmlFree(style->encoding);
    style->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
  }
  xmlChar* bytes = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&bytes, &length, result.get(), style.get()) != 0) {
    throw XmlDomError(korvel::common::kXmlDomFail, u"The transformation result cannot be written.");
  }
  // Takes over the buffer before the conversions below, which may throw. An empty result can leave
  // `bytes` null even though the call succeeded; it becomes an empty text.
  const std::unique_ptr<xmlChar, XmlFree> owned(bytes);
  const CStdStr<char> text(bytes == nullptr ? std::string() : std::string(reinterpret_cast<char*>(bytes), length));
  transformed = Utf8ToWide(text);
  return true;
}

// The result is complete as text before `output` is reset, so `output` may be this parser or the
// stylesheet's. A failed transformation throws; false means that the result did not parse as XML,
// as with plain text output.
bool CXmlWinParser::Transform(CXmlWinParser& output, CXmlWinParser& stylesheet) {
  CStdStr<WCHAR> text;
  TransformNode(stylesheet, text);
  return output.LoadXml(text);
}

void CXmlWinParser::Indent() {
  xmlDoc* document = Document();
  xmlNode* root = xmlDocGetRootElement(document);
  if (root != nullptr) IndentChildren(document, root, 0);
}

// The written declaration names UTF-8 although the returned text is wide; it becomes accurate once
// the text is converted to UTF-8, as SaveToFile does.
CStdStr<WCHAR> CXmlWinParser::GetXml() const {
  xmlChar* bytes = nullptr;
  int length = 0;
  xmlDocDumpMemoryEnc(Document(), &bytes, &length, "UTF-8");
  if (bytes == nullptr) throw XmlDomError(korvel::common::kXmlDomFail, u"The document cannot be written.");
  const std::unique_ptr<xmlChar, XmlFree> owned(bytes);
  return Utf8ToWide(CStdStr<char>(std::string(reinterpret_cast<char*>(bytes), length)));
}

CXmlWinDocumentFile::CXmlWinDocumentFile() : m_pParser(new CXmlWinParser), m_bBorrowed(false) {}

void CXmlWinDocumentFile::SetParser(CXmlWinParser* parser, bool borrowed) {
  // Setting the same parser again changes only who owns it. Without this case, an owned parser
  // would be deleted and then stored as a dangling pointer.
  if (parser == m_pParser) {
    m_bBorrowed = borrowed;
    return;
  }
  if (!m_bBorrowed) delete m_pParser;
  m_pParser = parser;
  m_bBorrowed = borrowed;
}

CXmlWinDocumentFile::CXmlWinDocumentFile(CXmlWinParser* parser, bool borrowed)
    : m_pParser(parser), m_bBorrowed(borrowed) {}

CXmlWinDocumentFile::~CXmlWinDocumentFile() {
  if (!m_bBorrowed) delete m_pParser;
}

// Stores the pointer without taking ownership: the destructor does not delete the file, so it must
// outlive later loads and saves that use it.
void CXmlWinDocumentFile::AttachFile(CMemFile* file, const CStdStr<WCHAR>& fileName) {
  m_pFile = file;
  m_sFileName = fileName;
}

bool CXmlWinDocumentFile::LoadFromFile(CMemFile* file) {
  // A file passed in is used for this call only; the attached one stands in when none is given.
  if (file == nullptr) file = m_pFile;
  if (m_pParser == nullptr || file == nullptr) return false;
  m_pParser->Reset();
  const ULONGLONG length = file->GetLength();
  // Keeps the length within a signed 32-bit range, so the casts to UINT below lose nothing.
  if (length > 0x7FFFFFFF) return false;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  file->SeekToBegin();
  if (file->Read(bytes.data(), static_cast<UINT>(length)) != length) return false;
  CStdStr<WCHAR> text = Utf8ToWide(CStdStr<char>(bytes));
  // Only a declaration that opens the text is replaced (after a byte-order mark and blanks): an
  // instruction further in must not take the elements before it along.
  std::size_t start = 0;
  if (start < text.size() && text[start] == u'\uFEFF') ++start;
  while (start < text.size() && korvel::common::IsBlank(text[start])) ++start;
  const std::size_t close = text.find(u"?>", start);
  // The character after "<?xml" must be a blank or '?', which keeps "<?xml-stylesheet" from being
  // taken for a declaration.
  if (text.compare(start, 5, u"<?xml") == 0 && start + 5 < text.size() &&
      (text[start + 5] == u'?' || korvel::common::IsBlank(text[start + 5])) && close != CStdStr<WCHAR>::npos) {
    // <?xml version="1.0" encoding="ISO-8859-1"?><a/> becomes <?xml version="1.0"?><a/>. Any mark
    // or blanks in front are dropped too, as XML allows nothing before a declaration.
    text = u"<?xml version=\"1.0\"?>" + CStdStr<WCHAR>(text.substr(close + 2));
  }
  return m_pParser->LoadXml(text);
}

bool CXmlWinDocumentFile::SaveToFile() {
  if (m_pFile == nullptr || m_pParser == nullptr) return false;
  // Changes the parser's own tree, so the added line breaks are also there for later navigation.
  m_pParser->Indent();
  const CStdStr<char> bytes = WideToUtf8(m_pParser->GetXml());
  // The file is emptied only after the text has been built, so an exception from Indent or GetXml
  // leaves its old content in place. Without this step, a shorter document would be followed by
  // the tail of the old one.
  m_pFile->SetLength(0);
  m_pFile->SeekToBegin();
  m_pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
  return true;
}
