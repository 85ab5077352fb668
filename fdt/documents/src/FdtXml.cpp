#include "fdt/documents/FdtXml.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <new>

#include "common/XmlReader.h"

bool ParseXmlFromText(const WCHAR* text, XML_PARSER* document) {
  if (text == nullptr || document == nullptr) return false;
  const std::u16string_view wide(text);
  // Documents are mostly ASCII: copied unit by unit, and converted as a whole only when they are not.
  CStdStr<char> utf8(wide.size(), '\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] >= 0x80) {
      utf8 = WideToUtf8(CStdStr<WCHAR>(wide));
      break;
    }
    utf8[i] = static_cast<char>(wide[i]);
  }
  return document->ParseText(utf8);
}

namespace korvel::fdt {

bool IsElementNode(const XML_PARSER& parser) {
  const XML_PARSER::Node* node = parser.GetCurrentNode();
  return node != nullptr && node->type() == rapidxml::node_element;
}

bool IsElement(const XML_PARSER& parser, std::string_view name) {
  if (!IsElementNode(parser)) return false;
  const XML_PARSER::Node* node = parser.GetCurrentNode();
  return std::string_view(node->name(), node->name_size()) == name;
}

bool ReadAttribute(XML_PARSER& parser, const WCHAR* name, CStdStr<WCHAR>& text) {
  if (!parser.FindAttribute(name)) return false;
  text = parser.GetAttributeValue();
  return true;
}

void WriteAttributeIfSet(XML_PARSER& parser, const WCHAR* name, const CStdStr<WCHAR>& text) {
  if (!text.empty()) parser.SetAttribute(name, text);
}

void ReturnToParent(XML_PARSER& parser) {
  const XML_PARSER::Node* node = parser.GetCurrentNode();
  const XML_PARSER::Node* parent = node != nullptr ? node->parent() : nullptr;
  if (parent == nullptr || parent->type() != rapidxml::node_element) {
    parser.GotoRootElement();
  } else {
    parser.GotoParent();
  }
}

void ForEachChild(XML_PARSER& parser, const WCHAR* name, const std::function<void()>& read) {
  if (!parser.GotoChild(name)) return;
  do {
    read();
  } while (parser.GotoNextSibling(name));
  parser.GotoParent();
}

bool WithFirstChild(XML_PARSER& parser, const WCHAR* name, const std::function<void()>& read) {
  if (!parser.GotoChild(name)) return false;
  read();
  parser.GotoParent();
  return true;
}

bool WriteDocument(BSTR* out, std::initializer_list<RootAttribute> attributes,
                   const std::function<bool(XML_PARSER&)>& body) {
  if (out == nullptr) return false;
  // The parser keeps its first memory block inside the object: too large for the stack.
  auto document = std::make_unique<XML_PARSER>();
  document->Clear();
  document->InsertChildElement(u"FDT");
  for (const RootAttribute& attribute : attributes) document->SetAttribute(attribute.name, attribute.value);
  if (!body(*document)) return false;
  CStdStr<WCHAR> text;
  if (!document->GetXmlText(text)) return false;
  BSTR result = korvel::com::NewBstr(text);
  if (result == nullptr) return false;
  *out = result;
  return true;
}

bool IsReadDenied(const CStdStr<WCHAR>& readAccess) { return CompareNoCase(readAccess, u"0") == 0; }
bool IsWriteGranted(const CStdStr<WCHAR>& writeAccess) { return CompareNoCase(writeAccess, u"1") == 0; }

}  // namespace korvel::fdt
