/*
 * Reads XML-like text into a tree of elements, texts and comments, and writes such a tree back as
 * indented text. An element named ?root? stands above the document's own parts and is not written
 * out itself. m_pTree owns the whole tree, while m_pRoot is the element Parse is filling and the
 * one Write starts from, so Parse has to arrive back at the top before the result can be written.
 * Trouble is told by the return value and by the lines in m_Messages, which Parse and Write empty
 * when they start.
 */
#include "common/XXMLFile.h"

#include "TextHelpers.h"

namespace {

const char16_t* const kRootName = u"?root?";

using korvel::common::IsBlank;

// The second loop stops at first, so a text of nothing but blanks gives an empty string.
CStdStr<WCHAR> Trim(const CStdStr<WCHAR>& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Parse turns "\r\n" into "\n" beforehand, so counting line feeds is enough.
int CountLineEnds(const CStdStr<WCHAR>& text) {
  int count = 0;
  for (const WCHAR c : text) count += c == u'\n';
  return count;
}

// A backslash that ends an attribute value would join the closing quote ("\"" reads as a quote), so it is
// written as a character reference.
const char16_t* const kBackslashReference = u"&#92;";

}  // namespace

CXXMLFile::CElement::~CElement() {
  // The subtree is released without recursion: each element hands its children over to the list being
  // released before it is deleted, so a deeply nested tree cannot exhaust the stack.
  std::list<CElementPart*> pending;
  pending.splice(pending.end(), *this);
  while (!pending.empty()) {
    CElementPart* part = pending.front();
    pending.pop_front();
    if (auto* element = dynamic_cast<CElement*>(part)) pending.splice(pending.end(), *element);
    // The children are already on the pending list, so the destructor run here finds an empty list
    // and goes no deeper.
    delete part;
  }
}

// The new element belongs to its parent, which deletes it. It comes without a name; the caller
// sets m_sText. A kind other than 0 holds no children and gives null.
CXXMLFile::CElement* CXXMLFile::CElement::AddChildElement() {
  if (m_nKind != 0) return nullptr;
  auto* element = new CElement;
  element->m_pParent = this;
  push_back(element);
  return element;
}

// The entity table serves both directions: Decode goes from name to character, Encode from
// character to name. Names in m_NoEndTag must be in lower case, because HasNoEndTag folds a name
// before looking it up.
CXXMLFile::CXXMLFile()
    : m_Entities{{u"&amp;", u'&'}, {u"&apos;", u'\''}, {u"&gt;", u'>'},
                 {u"&lt;", u'<'},  {u"&nbsp;", u' '},  {u"&quot;", u'"'}},
      m_NoEndTag{u"br"} {
  m_pTree = m_pRoot = new CElement;
  m_pRoot->m_sText = kRootName;
}

// Deletion starts at m_pTree because m_pRoot may point to an element deep inside the tree.
CXXMLFile::~CXXMLFile() { delete m_pTree; }

// Returns the element where the last Parse stopped, which is the top when every element was
// closed. After a text that closed ?root? itself, m_pRoot is null; a new empty tree then replaces
// the old one, and pointers into the old tree become invalid.
CXXMLFile::CElement* CXXMLFile::GetRoot() {
  if (m_pRoot == nullptr) {
    delete m_pTree;
    m_pTree = m_pRoot = new CElement;
    m_pRoot->m_sText = kRootName;
  }
  return m_pRoot;
}

void CXXMLFile::Message(const char16_t* format, int line) {
  CStdStr<WCHAR> message;
  message.Format(format, line);
  m_Messages.push_back(message);
}

bool CXXMLFile::HasNoEndTag(const CStdStr<WCHAR>& name) const {
  return m_NoEndTag.count(korvel::common::ToLowerAscii(name)) != 0;
}

// Goes over the text once and never rereads its own output, so "&amp;lt;" becomes "&lt;" and not
// "<". An ampersand that starts no known entity is copied as it stands.
CStdStr<WCHAR> CXXMLFile::Decode(const CStdStr<WCHAR>& text, bool attribute) const {
  CStdStr<WCHAR> out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    bool replaced = false;
    if (text[pos] == u'&') {
      for (const auto& [entity, character] : m_Entities) {
        if (text.compare(pos, entity.size(), entity) == 0) {
          out.push_back(character);
          pos += entity.size();
          replaced = true;
          break;
        }
      }
      const std::size_t referenceLength = std::char_traits<char16_t>::length(kBackslashReference);
      if (!replaced && attribute && text.compare(pos, referenceLength, kBackslashReference) == 0) {
        out.push_back(u'\\');
        pos += referenceLength;
        replaced = true;
      }
    }
    if (!replaced) out.push_back(text[pos++]);
  }
  return out;
}

CStdStr<WCHAR> CXXMLFile::Encode(const CStdStr<WCHAR>& text) const {
  CStdStr<WCHAR> out;
  for (const WCHAR c : text) {
    bool replaced = false;
    for (const auto& [entity, character] : m_Entities) {
      if (c == character) {
        out += entity;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(c);
  }
  return out;
}

// Replaces the tree with the one read from input. A syntax error returns false and leaves the
// parts read so far in the tree. Elements still open at the end are no error here: "<a>" returns
// true with m_pRoot on a, and Write then refuses the tree by its name. Empty input gives an empty
// tree.
bool CXXMLFile::Parse(const CStdStr<WCHAR>& input) {
  m_Messages.clear();
  delete m_pTree;
  m_pTree = m_pRoot = new CElement;
  m_pRoot->m_sText = kRootName;

  CStdStr<WCHAR> text = input;
  text.Replace(u"\r\n", u"\n");
  int line = 1;
  std::size_t pos = 0;
  const std::size_t npos = CStdStr<WCHAR>::npos;
  const auto fail = [&](const char16_t* format) {
    Message(format, line);
    return false;
  };

  while (pos < text.size()) {
    const std::size_t open = text.find(u'<', pos);
    if (open == npos) {
      Message(u"Warning at line %i: There's some text before EOF, ignoring.", line);
      return true;
    }
    // Blank text between tags becomes a part too, so the children of an indented document include
    // texts as well as elements.
    const CStdStr<WCHAR> between = Decode(text.substr(pos, open - pos), false);
    if (!between.empty()) {
      if (m_pRoot != nullptr) {
        auto* part = new CText;
        part->m_sText = between;
        part->m_pParent = m_pRoot;
        m_pRoot->push_back(part);
        line += CountLineEnds(between);
      } else {
        Message(u"Warning at line %i: No tag active but text found, must be at the start, ignoring.", line);
      }
    }
    if (open + 1 >= text.size()) return fail(u"Error at line %i: Tag started buf EOF found.");
    pos = open + 1;

    if (text.compare(pos, 3, u"!--") == 0) {
      // The search starts behind the opening "!--", so its dashes cannot count as part of the end
      // and the length below cannot become negative.
      const std::size_t close = text.find(u"-->", pos + 3);
      if (close == npos) return fail(u"Error at line %i: Comment tag unclosed.");
      if (m_pRoot != nullptr) {
        auto* part = new CComment;
        part->m_sText = text.substr(pos + 3, close - pos - 3);
        part->m_pParent = m_pRoot;
        m_pRoot->push_back(part);
        line += CountLineEnds(part->m_sText);
      } else {
        Message(u"Warning at line %i: No tag active but text found, ignoring.", line);
      }
      pos = close + 3;
      continue;
    }

    if (text[pos] == u'?') {
      // Declarations and processing instructions are passed over; they leave no part in the tree
      // and are not written back.
      const std::size_t close = text.find(u"?>", pos + 1);
      if (close == npos) return fail(u"Error at line %i: Tag <? unclosed.");
      pos = close + 2;
      continue;
    }

    if (text[pos] == u'/') {
      const std::size_t close = text.find(u'>', pos);
      if (close == npos) return fail(u"Error at line %i: Tag unclosed.");
      const CStdStr<WCHAR> name = Trim(text.substr(pos + 1, close - pos - 1));
      if (m_pRoot == nullptr) return fail(u"Error at line %i: Closing tag when no tag???.");
      // Case matters here: "</A>" does not close "<a>".
      if (name != m_pRoot->m_sText) return fail(u"Error at line %i: Closing tag differs from open tag.");
      m_pRoot = m_pRoot->m_pParent;
      pos = close + 1;
      continue;
    }

    // An opening tag.
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) return fail(u"Error at line %i: Unspected EOF.");
    const std::size_t nameEnd = text.find_first_of(u" \t\r\n/>", pos);
    if (nameEnd == npos) return fail(u"Error at line %i: Unspected EOF.");
    // After the closing tag of the root itself there is no element to hold a new one.
    if (m_pRoot == nullptr) return fail(u"Error at line %i: Opening tag when no tag active.");
    CElement* element = m_pRoot->AddChildElement();
    element->m_sText = text.substr(pos, nameEnd - pos);
    m_pRoot = element;
    pos = nameEnd;

    while (true) {
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      if (pos >= text.size()) return fail(u"Error at line %i: Unspected EOF.");
      if (text[pos] == u'>') {
        ++pos;
        if (HasNoEndTag(element->m_sText)) m_pRoot = element->m_pParent;
        break;
      }
      if (text.compare(pos, 2, u"/>") == 0) {
        pos += 2;
        m_pRoot = element->m_pParent;
        break;
      }
      const std::size_t equals = text.find(u"=\"", pos);
      if (equals == npos) return fail(u"Error at line %i: Unspected value form.");
      const CStdStr<WCHAR> name = Trim(text.substr(pos, equals - pos));
      CStdStr<WCHAR> value;
      std::size_t i = equals + 2;
      for (; i < text.size() && text[i] != u'"'; ++i) {
        // The backslash of \" is dropped and the quote joins the value. Any other backslash stays,
        // so C:\dir is read unchanged.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'"') ++i;
        value.push_back(text[i]);
      }
      if (i >= text.size()) return fail(u"Error at line %i: Unspected EOF.");
      // Decoding waits until the closing quote is found, so a quote written as &quot; cannot end
      // the value.
      element->SetAttribute(name, Decode(value, true));
      pos = i + 1;
    }
  }
  return true;
}

// The tree is checked before out is cleared, so a refused tree leaves the caller's text as it was.
bool CXXMLFile::Write(CStdStr<WCHAR>* out) {
  m_Messages.clear();
  if (out == nullptr) return false;
  if (m_pRoot == nullptr) {
    m_Messages.push_back(u"Error: NULL tree.");
    return false;
  }
  if (m_pRoot->m_nKind != 0) {
    m_Messages.push_back(u"Error: tree root is not an Element.");
    return false;
  }
  if (m_pRoot->m_sText != kRootName) {
    m_Messages.push_back(u"Error: tree root is not named ?root?");
    return false;
  }
  out->clear();
  for (const CElementPart* part : *m_pRoot) WritePart(part, 0, false, *out);
  return true;
}

// alone is set for a part without siblings. Such a text stays on the line of its tags, since a
// line end and indent would become part of it on the next read. Other parts start a new line,
// indented one space per level: b alone inside a gives "<a>", a line end and " <b/></a>".
void CXXMLFile::WritePart(const CElementPart* part, int depth, bool alone, CStdStr<WCHAR>& out) const {
  if (part->m_nKind != 1 || !alone) {
    if (!out.empty()) out += u"\n";
    out.append(static_cast<std::size_t>(depth), u' ');
  }
  switch (part->m_nKind) {
    case 0: {
      const auto* element = static_cast<const CElement*>(part);
      out += u"<" + element->m_sText;
      for (const auto& [name, value] : element->m_Attributes) {
        // Values are escaped so that the reader gives back exactly what was written.
        CStdStr<WCHAR> escaped = value;
        // The ampersand must go first; later it would also change the entities put in by the other
        // steps, turning "&lt;" into "&amp;lt;".
        escaped.Replace(u"&", u"&amp;");
        escaped.Replace(u"<", u"&lt;");
        escaped.Replace(u">", u"&gt;");
        escaped.Replace(u"\"", u"&quot;");
        if (!escaped.empty() && escaped.back() == u'\\')
          escaped = escaped.Left(escaped.GetLength() - 1) + kBackslashReference;
        out += u" " + name + u"=\"" + escaped + u"\"";
      }
      if (element->empty()) {
        out += HasNoEndTag(element->m_sText) ? u">" : u"/>";
        break;
      }
      out += u">";
      const bool single = element->size() == 1;
      for (const CElementPart* child : *element) WritePart(child, depth + 1, single, out);
      if (!single) {
        out += u"\n";
        out.append(static_cast<std::size_t>(depth), u' ');
      }
      out += u"</" + element->m_sText + u">";
      break;
    }
    case 2: out += u"<!--" + part->m_sText + u"-->"; break;
    default: {
      // The collapsed copy only tells whether the text is blank. What gets written comes from the
      // part itself, with its inner blanks.
      CStdStr<WCHAR> collapsed = part->m_sText;
      for (WCHAR& c : collapsed) {
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
      }
      while (collapsed.Replace(u"  ", u" ") > 0) {
      }
      if (!collapsed.empty() && collapsed != u" ") out += Encode(part->m_sText);
      break;
    }
  }
}
