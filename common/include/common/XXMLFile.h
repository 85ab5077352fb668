#pragma once
// A small tree of elements, texts and comments with a lenient reader and an indenting writer, for the
// short XML texts the library builds in memory (journal records, parameter and command descriptions).
// Wide strings only; no files, no encodings. Problems are reported as numbered-line messages.
#include <list>
#include <map>
#include <set>
#include <vector>

#include "common/StdString.h"

class CXXMLFile {
 public:
  class CElement;

  class CElementPart {
   public:
    explicit CElementPart(int kind) : m_nKind(kind) {}
    virtual ~CElementPart() = default;
    CElementPart(const CElementPart&) = delete;
    CElementPart& operator=(const CElementPart&) = delete;

    CElement* m_pParent = nullptr;
    CStdStr<WCHAR> m_sText;  // the element's name, the text's or the comment's content
    int m_nKind;             // 0 element, 1 text, 2 comment
  };

  // An element and its children in document order (owned); attributes kept in name order.
  class CElement : public CElementPart, public std::list<CElementPart*> {
   public:
    CElement() : CElementPart(0) {}
    ~CElement() override;
    // A new element with an empty name appended as the last child; the caller names it.
    CElement* AddChildElement();
    void SetAttribute(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) { m_Attributes[name] = value; }

    std::map<CStdStr<WCHAR>, CStdStr<WCHAR>> m_Attributes;
  };

  class CText : public CElementPart {
   public:
    CText() : CElementPart(1) {}
  };

  class CComment : public CElementPart {
   public:
    CComment() : CElementPart(2) {}
  };

  CXXMLFile();
  virtual ~CXXMLFile();
  CXXMLFile(const CXXMLFile&) = delete;
  CXXMLFile& operator=(const CXXMLFile&) = delete;

  // Replaces the tree by the one read from `text`; true unless an error stopped the reading.
  bool Parse(const CStdStr<WCHAR>& text);
  // Replaces `out` by the text of the tree; false when the tree cannot be written or `out` is null.
  bool Write(CStdStr<WCHAR>* out);
  // The root element ("?root?", whose children are the document's top-level nodes). After a reading that
  // left elements open, the innermost open element.
  CElement* GetRoot();

  const std::vector<CStdStr<WCHAR>>& GetMessages() const { return m_Messages; }

 private:
  void Message(const char16_t* format, int line);
  CStdStr<WCHAR> Decode(const CStdStr<WCHAR>& text, bool attribute) const;
  CStdStr<WCHAR> Encode(const CStdStr<WCHAR>& text) const;
  void WritePart(const CElementPart* part, int depth, bool alone, CStdStr<WCHAR>& out) const;
  bool HasNoEndTag(const CStdStr<WCHAR>& name) const;

  std::vector<CStdStr<WCHAR>> m_Messages;
  CElement* m_pRoot = nullptr;  // during Parse, the reader's current element
  CElement* m_pTree = nullptr;  // the "?root?" element that owns the whole tree
  std::vector<std::pair<CStdStr<WCHAR>, WCHAR>> m_Entities;
  std::set<CStdStr<WCHAR>> m_NoEndTag;
};
