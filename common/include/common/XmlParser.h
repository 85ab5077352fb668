#pragma once
// The XML document class of the system: one parsed document in memory with a current node and a current
// attribute through which callers navigate, read and write. Storage is a rapidxml document whose texts
// live in its memory pool as UTF-8; names and values cross this interface as wide strings. Element names
// compare exactly; IsElementName compares the tag text "<name>". The object holds its pool's first
// block, so create it on the heap.
#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/StdString.h"

class XML_PARSER {
 public:
  using Node = rapidxml::xml_node<char>;
  using Attribute = rapidxml::xml_attribute<char>;
  using Document = rapidxml::xml_document<char>;

  // The deepest nesting of elements a document may have: deeper text is refused as a syntax error, and
  // readers that descend one call level per element level stop there too.
  static constexpr std::size_t kMaxElementDepth = 1000;

  XML_PARSER();
  virtual ~XML_PARSER();
  XML_PARSER(const XML_PARSER&) = delete;
  XML_PARSER& operator=(const XML_PARSER&) = delete;

  // Called once for every node visited after a successful parse, with that node current. Unless a
  // derived class replaces it, it calls OnNodeParsed, the name the device documents override.
  virtual void OnNode() { OnNodeParsed(); }
  virtual void OnNodeParsed() {}

  // Detaches every top-level node and attribute; the current node is not changed.
  void Clear();
  bool LoadFile(const CStdStr<WCHAR>& path);
  // Replaces the document by the one parsed from `text` (UTF-8); false on a syntax error, after which
  // the document is unusable until the next successful parse.
  bool ParseText(const CStdStr<char>& text);
  // The device documents' reading: comments, the document type and processing instructions become
  // nodes, CDATA sections and text runs after an element's first are dropped, and a closing tag must
  // repeat its opening tag's name. `data` is NUL-terminated; false for null data or a length of 0.
  bool ParseString(const std::string& text);
  bool ParseBuffer(const char* data, int length);
  // The whole document printed with one tab of indentation per level.
  bool GetXmlText(CStdStr<WCHAR>& text);

  Node* GotoRootElement();
  bool GotoParent();
  bool GotoChild(std::u16string_view name);
  bool GotoNextSibling(std::u16string_view name);
  bool IsElementName(const CStdStr<WCHAR>& tagText) const;
  CStdStr<WCHAR> GetTagText() const;
  CStdStr<WCHAR> GetElementName() const;
  CStdStr<WCHAR> GetElementText() const;
  CStdStr<WCHAR> GetElementTag() const { return GetTagText(); }
  CStdStr<WCHAR> GetText() const { return GetElementText(); }

  bool FindAttribute(std::u16string_view name);
  CStdStr<WCHAR> GetAttributeValue();
  bool SetAttribute(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value);

  bool AddChildElement(const CStdStr<WCHAR>& name);
  bool InsertChildElement(const CStdStr<WCHAR>& name);
  // Sets the current element's own value; an empty text keeps the old one.
  void SetText(const CStdStr<WCHAR>& text);
  bool SetDeclarationAttribute(const CStdStr<WCHAR>& nodeName, const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value);
  // On the document's first node; an empty document gets an XML declaration first.
  bool SetDeclarationAttribute(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) {
    return SetDeclarationAttribute(u"xml", name, value);
  }
  // The first child of that name is detached and its parent becomes current; false when there is none.
  bool RemoveChildElement(const CStdStr<WCHAR>& name);
  bool RemoveChildElements(const CStdStr<WCHAR>& name);
  // The parameter files' name of the same operation: every child of that name goes; always true.
  bool RemoveAllChildElements(const CStdStr<WCHAR>& name) { return RemoveChildElements(name); }

  // Paths are names separated by "/" from the document's top level; empty segments are skipped.
  // `index` moves that many times to the next sibling of the last segment's name.
  Node* FindNodeAtPath(const CStdStr<WCHAR>& path, int index);
  // Makes the node FindNodeAtPath finds current; false, and the current node unchanged, when none.
  bool SelectPath(const CStdStr<WCHAR>& path, int index);
  bool RemoveNodeAtPath(const CStdStr<WCHAR>& path);
  // Appends a node of this document that is not linked anywhere; "/" is the document's top level.
  bool AppendNodeAtPath(Node* node, const CStdStr<WCHAR>& path);
  // A deep copy of a node of another document, made entirely in this document's pool.
  Node* CloneNode(const Node* node);
  bool CloneNodeAtPath(XML_PARSER& target, Node*& clone, const CStdStr<WCHAR>& path, int index);
  bool ImportNode(XML_PARSER& source, const CStdStr<WCHAR>& sourcePath, int index,
                  const CStdStr<WCHAR>& destinationPath);
  bool ImportNodeAtPath(XML_PARSER* source, const CStdStr<WCHAR>& sourcePath, int index,
                        const CStdStr<WCHAR>& destinationPath) {
    return source != nullptr && ImportNode(*source, sourcePath, index, destinationPath);
  }

  // A text of the document (an element's value or an attribute's) in UTF-16, as every reading operation
  // decodes it: up to the first zero of an ASCII text, else the whole text decoded from UTF-8.
  static void DecodeText(const char* text, std::size_t size, std::u16string& out);

  Node* GetCurrentNode() const { return m_pCurrentNode; }
  void SetCurrentNode(Node* node) { m_pCurrentNode = node; }
  Document& GetDocument() { return m_Document; }

 protected:
  // Visits the subtree of `element` depth first, each child current in turn, calling OnNode.
  void ForEachElement(Node* element);

 private:
  char* CopyText(const CStdStr<WCHAR>& text);
  template <int Flags>
  bool Parse(const char* text, std::size_t size);

  Document m_Document;
  Node* m_pCurrentNode = nullptr;
  Attribute* m_pCurrentAttribute = nullptr;
  CStdStr<WCHAR> m_sSpare;
  [[maybe_unused]] int m_nReserved = 0;
};
