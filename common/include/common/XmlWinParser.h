#pragma once
// Reading XML through the DOM document object (libxml2 here, with XSLT by libxslt) instead of the
// library's own XML_PARSER: a text is loaded and walked node by node while the current node's tag text,
// name, value and attributes are kept; a document can be transformed with another one as stylesheet and
// given back as text. Loading never resolves external resources and never touches the network;
// stylesheets may neither read nor write files or the network.
//
// As with the document object it stands for, failed DOM operations raise korvel::common::XmlDomError,
// which callers catch; only CreateDocument and the element navigation turn their errors into their
// results and the error text.
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/StdString.h"

struct _xmlDoc;
struct _xmlNode;
class CMemFile;

namespace korvel::common {

inline constexpr HRESULT kXmlDomFail = static_cast<HRESULT>(0x80004005);     // E_FAIL
inline constexpr HRESULT kXmlDomPointer = static_cast<HRESULT>(0x80004003);  // E_POINTER

class XmlDomError : public std::runtime_error {
 public:
  XmlDomError(HRESULT code, const CStdStr<WCHAR>& message);
  HRESULT Code() const { return code_; }
  const CStdStr<WCHAR>& Message() const { return message_; }

 private:
  HRESULT code_;
  CStdStr<WCHAR> message_;
};

}  // namespace korvel::common

class CXmlWinParser {
 public:
  CXmlWinParser();
  virtual ~CXmlWinParser();
  CXmlWinParser(const CXmlWinParser&) = delete;
  CXmlWinParser& operator=(const CXmlWinParser&) = delete;

  // Called for every node of the walk after loading, with that node's information filled in.
  virtual void OnNode() {}

  // Replaces the document by a new, empty one; false (with the error text) when none can be created.
  bool CreateDocument();
  // A new document and empty node information.
  bool Reset();
  // Loads `text` (its encoding declaration is not followed: the text is already decoded) and walks it.
  bool LoadXml(const CStdStr<WCHAR>& text);
  // Transforms this document with `stylesheet`'s document and loads the result into `output`.
  bool Transform(CXmlWinParser& output, CXmlWinParser& stylesheet);
  // Transforms this document with `stylesheet`'s document and gives the result as text (in the form the
  // stylesheet's output method writes); failures raise XmlDomError.
  bool TransformNode(CXmlWinParser& stylesheet, CStdStr<WCHAR>& result);
  // The same with top-level parameters of the stylesheet, each given as a plain string (never evaluated).
  using Parameters = std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>>;
  bool TransformNode(CXmlWinParser& stylesheet, const Parameters& parameters, CStdStr<WCHAR>& result);
  // Indents the document in place: a new line and one tab per level before every element below the root.
  void Indent();
  // The document as XML text (with its declaration).
  CStdStr<WCHAR> GetXml() const;

  // Element navigation (for looking entries up in small tables). No exception leaves these: a failing
  // step answers false (or an empty text) and keeps its reason as the error text.
  // The first child named `name` (exact) of the current element becomes current, with no attribute
  // selected; the current tag is added to the tag path, and taken off again when there is no such child.
  bool Goto_Child(const CStdStr<WCHAR>& name);
  // The next sibling named `name` of the current element (or CDATA section) becomes current.
  bool Goto_NextSibling(const CStdStr<WCHAR>& name);
  // The parent becomes current; false on the root element.
  bool Goto_Parent();
  // Selects the current element's first attribute named `name` (exact); false and none selected without.
  bool Find_Attribute(const CStdStr<WCHAR>& name);
  // The selected attribute's value; without one, the error text, which is also given as the value.
  CStdStr<WCHAR> Get_Attribute_Value();
  // The current text or CDATA node's value, else the first text child's (CDATA children are passed
  // over); empty when there is none. Without a current node the root element becomes current.
  CStdStr<WCHAR> Get_TextValue();

  const CStdStr<WCHAR>& GetTagText() const { return m_sTagText; }
  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  const CStdStr<WCHAR>& GetTagPath() const { return m_sTagPath; }
  const CStdStr<WCHAR>& GetValue() const { return m_sValue; }
  const CStdStr<WCHAR>& GetErrorText() const { return m_sError; }
  const std::vector<CStdStr<WCHAR>>& GetAttributeNames() const { return m_AttributeNames; }
  const std::vector<CStdStr<WCHAR>>& GetAttributeValues() const { return m_AttributeValues; }

 private:
  void ClearNodeInformation();
  void FillNodeInformation(_xmlNode* node);
  void Walk(_xmlNode* node);
  // The node's information alone (an element's value is empty), as the navigation shows it.
  void LoadNodeInfo(_xmlNode* node);
  void RemoveLastPathPart();
  // Runs a navigation step; a DOM failure inside it becomes `failed` with its text kept.
  template <typename Result, typename Step>
  Result Guarded(Result failed, Step step);
  _xmlDoc* Document() const;

  CStdStr<WCHAR> m_sTagText;
  CStdStr<WCHAR> m_sName;
  CStdStr<WCHAR> m_sTagPath;
  CStdStr<WCHAR> m_sValue;
  _xmlDoc* m_pDocument = nullptr;
  _xmlNode* m_pRoot = nullptr;
  _xmlNode* m_pCurrentNode = nullptr;
  CStdStr<WCHAR> m_sError;
  std::vector<CStdStr<WCHAR>> m_AttributeNames;
  std::vector<CStdStr<WCHAR>> m_AttributeValues;
  int m_nPosition = -1;
  int m_nCounter = 0;
};

// Ties a CXmlWinParser to a memory file for loading and saving (the configuration converter's file).
class CXmlWinDocumentFile {
 public:
  CXmlWinDocumentFile();
  explicit CXmlWinDocumentFile(CXmlWinParser* parser, bool borrowed = true);
  ~CXmlWinDocumentFile();
  CXmlWinDocumentFile(const CXmlWinDocumentFile&) = delete;
  CXmlWinDocumentFile& operator=(const CXmlWinDocumentFile&) = delete;

  void AttachFile(CMemFile* file, const CStdStr<WCHAR>& fileName = CStdStr<WCHAR>());
  // Reads the file (or the attached one) as UTF-8; a declaration at the start is replaced by the plain
  // version declaration, so a byte-order mark and an encoding name are dropped with it.
  bool LoadFromFile(CMemFile* file = nullptr);
  // Indents the document and writes its text as UTF-8 in place of the file's content.
  bool SaveToFile();

  CXmlWinParser* GetParser() const { return m_pParser; }
  // Puts `parser` in place of the current one, deleting that one when it was owned; null leaves none.
  void SetParser(CXmlWinParser* parser, bool borrowed);
  const CStdStr<WCHAR>& GetFileName() const { return m_sFileName; }

 private:
  CXmlWinParser* m_pParser;
  bool m_bBorrowed;
  CMemFile* m_pFile = nullptr;
  CStdStr<WCHAR> m_sFileName;
};
