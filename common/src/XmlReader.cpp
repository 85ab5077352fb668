/*
 * Gives typed access to an XML document held by an XML_PARSER: names and indexes move a cursor,
 * and texts and attributes are turned into numbers and truth values or made from them. The cursor
 * lives in the parser, so a reader and a writer on the same parser share one position. GotoChild
 * and AddElement leave the cursor on the element they reached, to be followed by GotoParent or
 * LeaveElement, while the calls that read a child's text climb back to its parent. A document is
 * either owned and deleted here, or borrowed and left to the caller.
 */
#include "common/XmlReader.h"

#include <locale.h>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "TextHelpers.h"

namespace korvel::common {

namespace {

// The number rule on the units of a text: lower case first; a text that starts with "#x" reads every "#"
// as "0".
template <class Unit>
std::int64_t ParseNumberUnits(const Unit* units, std::size_t size) {
  const auto at = [&](std::size_t pos) -> char16_t {
    char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(units[pos]));
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return c;
  };
  // Thus "#x1F" is read like "0x1f" and gives 31.
  const bool sharpHex = size >= 2 && at(0) == u'#' && at(1) == u'x';
  const auto unit = [&](std::size_t pos) -> char16_t {
    const char16_t c = at(pos);
    return sharpHex && c == u'#' ? u'0' : c;
  };
  // The first two units settle the base, before blanks and a sign are passed over: "0x10" gives
  // 16, while "-0x10" is read in base 10, stops at the x and gives 0.
  const bool hex = size >= 2 && unit(0) == u'0' && unit(1) == u'x';
  std::size_t pos = 0;
  while (pos < size && (unit(pos) == u' ' || (unit(pos) >= u'\t' && unit(pos) <= u'\r'))) ++pos;
  bool negative = false;
  if (pos < size && (unit(pos) == u'-' || unit(pos) == u'+')) negative = unit(pos++) == u'-';
  if (hex && pos + 1 < size && unit(pos) == u'0' && unit(pos + 1) == u'x') pos += 2;
  const unsigned base = hex ? 16 : 10;
  std::uint64_t magnitude = 0;
  bool saturated = false;
  for (; pos < size; ++pos) {
    const char16_t c = unit(pos);
    unsigned digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (hex && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      break;
    }
    // Once an overflow is seen, saturated stays set and further digits no longer change the
    // magnitude.
    saturated = saturated || __builtin_mul_overflow(magnitude, base, &magnitude) ||
                __builtin_add_overflow(magnitude, digit, &magnitude);
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A magnitude of 2^63 fits only with a minus sign. It lands here as well and gives the minimum,
  // which is its exact value; so the negation below cannot overflow.
  if (saturated || magnitude > kMax) {
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace

// A text without digits gives 0, so callers cannot tell it from a written zero.
std::int64_t ParseXmlNumber(const CStdStr<WCHAR>& text) { return ParseNumberUnits(text.data(), text.size()); }

// The short path and ParseNumberUnits must give the same number for the same text, so a change to
// the rule belongs in both. The short path starts on a digit, hence there is no sign and it
// saturates only upward.
std::int64_t ParseXmlNumber(std::string_view utf8) {
  // The forms the documents nearly always hold, a decimal number or "0x" and hexadecimal digits, read in
  // one pass over the bytes; the rule as a whole decides on the others (blanks, a sign, "#x").
  if (!utf8.empty() && utf8[0] >= '0' && utf8[0] <= '9') {
    const bool hex = utf8.size() >= 2 && utf8[0] == '0' && (utf8[1] | 0x20) == 'x';
    const unsigned base = hex ? 16 : 10;
    std::uint64_t magnitude = 0;
    bool saturated = false;
    for (std::size_t pos = hex ? 2 : 0; pos < utf8.size(); ++pos) {
      const char c = utf8[pos];
      // Setting bit 0x20 turns A to F into a to f; the range test below admits no other
      // characters.
      const char lower = static_cast<char>(c | 0x20);
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (hex && lower >= 'a' && lower <= 'f') {
        digit = static_cast<unsigned>(lower - 'a' + 10);
      } else {
        break;
      }
      saturated = saturated || __builtin_mul_overflow(magnitude, base, &magnitude) ||
                  __builtin_add_overflow(magnitude, digit, &magnitude);
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return saturated || magnitude > kMax ? std::numeric_limits<std::int64_t>::max()
                                         : static_cast<std::int64_t>(magnitude);
  }
  // Bytes beyond ASCII stand for characters that are no digit, blank or sign: the number ends there.
  std::size_t size = 0;
  while (size < utf8.size() && static_cast<unsigned char>(utf8[size]) < 0x80) ++size;
  return ParseNumberUnits(utf8.data(), size);
}

}  // namespace korvel::common

CXmlReader::CXmlReader() : m_pDocument(new XML_PARSER), m_bBorrowed(false) {}

// With borrowed set the document stays the caller's and must live as long as the reader uses it.
// Otherwise the reader takes it over and deletes it.
CXmlReader::CXmlReader(XML_PARSER* document, bool borrowed) : m_pDocument(document), m_bBorrowed(borrowed) {}

CXmlReader::~CXmlReader() {
  if (!m_bBorrowed) delete m_pDocument;
}

// After a successful load the cursor is on the document's first node, which can be the
// declaration. GotoRootElement moves it on to the first element.
bool CXmlReader::LoadFile(const CStdStr<WCHAR>& path) {
  if (m_pDocument == nullptr) return false;
  m_pDocument->Clear();
  return m_pDocument->LoadFile(path);
}

// The stream must be able to seek, because its size is taken from its end position. It is read
// from the start whatever its position was; an empty stream, or one that cannot tell its position,
// is refused.
bool CXmlReader::LoadStream(std::istream* stream) {
  if (m_pDocument == nullptr) return false;
  m_pDocument->Clear();
  if (stream == nullptr || !*stream) return false;
  stream->seekg(0, std::ios::end);
  const std::streamoff size = stream->tellg();
  if (size <= 0) return false;
  stream->seekg(0, std::ios::beg);
  std::string content(static_cast<std::size_t>(size), '\0');
  if (!stream->read(content.data(), size)) return false;
  return m_pDocument->ParseText(CStdStr<char>(content));
}

bool CXmlReader::AddDeclaration() {
  if (m_pDocument == nullptr) return false;
  m_pDocument->Clear();
  // The first call creates the declaration node; the second finds it as the document's first node
  // and adds to it. The document has to be empty before, or the attributes would go to whatever
  // node comes first.
  m_pDocument->SetDeclarationAttribute(u"xml", u"version", u"1.0");
  m_pDocument->SetDeclarationAttribute(u"xml", u"encoding", u"utf-8");
  return true;
}

// index counts from 0 among the children of that name: index 2 goes to the first match and then
// two matches further. With too few matches the cursor returns to where it was. An index below 0
// acts like 0.
bool CXmlReader::GotoChild(std::u16string_view name, int index) {
  if (m_pDocument == nullptr) return false;
  XML_PARSER::Node* start = m_pDocument->GetCurrentNode();
  if (!m_pDocument->GotoChild(name)) return false;
  for (int i = 0; i < index; ++i) {
    if (!m_pDocument->GotoNextSibling(name)) {
      m_pDocument->SetCurrentNode(start);
      return false;
    }
  }
  return true;
}

// Runs the real move and then undoes it, so the cursor is unchanged whatever the answer.
bool CXmlReader::HasChild(std::u16string_view name, int index) {
  if (m_pDocument == nullptr) return false;
  XML_PARSER::Node* start = m_pDocument->GetCurrentNode();
  const bool found = GotoChild(name, index);
  m_pDocument->SetCurrentNode(start);
  return found;
}

bool CXmlReader::GotoParent() { return m_pDocument != nullptr && m_pDocument->GotoParent(); }

bool CXmlReader::AddElement(const CStdStr<WCHAR>& name) {
  return m_pDocument != nullptr && m_pDocument->AddChildElement(name);
}

// The cursor does not climb from a top-level element to the document. After the root is left, the
// next AddElement therefore still goes inside it, which keeps the document to one root element.
// The result is true in each case.
bool CXmlReader::LeaveElement() {
  if (m_pDocument == nullptr) return true;
  XML_PARSER::Node* current = m_pDocument->GetCurrentNode();
  if (current != nullptr && current->parent() == &m_pDocument->GetDocument()) return true;
  m_pDocument->GotoParent();
  return true;
}

// Counts child nodes of every type, not just elements: in a document loaded with LoadFile,
// "<a>text</a>" has one child, its data node. A null cursor is first set to the root element and
// stays there.
int CXmlReader::CountChildElements() {
  if (m_pDocument == nullptr) return 0;
  if (m_pDocument->GetCurrentNode() == nullptr) m_pDocument->GotoRootElement();
  int count = 0;
  for (auto* child = m_pDocument->GetCurrentNode()->first_node(); child != nullptr; child = child->next_sibling()) {
    ++count;
  }
  return count;
}

int CXmlReader::CountChildren(std::u16string_view name) {
  if (m_pDocument == nullptr) return 0;
  XML_PARSER::Node* start = m_pDocument->GetCurrentNode();
  int count = 0;
  if (m_pDocument->GotoChild(name)) {
    count = 1;
    while (m_pDocument->GotoNextSibling(name)) ++count;
  }
  m_pDocument->SetCurrentNode(start);
  return count;
}

// index runs over the same nodes that CountChildElements counts, so a node without a name gives an
// empty name and still returns true.
bool CXmlReader::GetChildNameAt(int index, CStdStr<WCHAR>& name) {
  if (m_pDocument == nullptr || index < 0) return false;
  if (m_pDocument->GetCurrentNode() == nullptr) m_pDocument->GotoRootElement();
  XML_PARSER::Node* start = m_pDocument->GetCurrentNode();
  XML_PARSER::Node* child = start->first_node();
  for (int i = 0; i < index && child != nullptr; ++i) child = child->next_sibling();
  if (child == nullptr) return false;
  // GetElementName reads the node under the cursor, so the cursor visits the child for a moment.
  m_pDocument->SetCurrentNode(child);
  name = m_pDocument->GetElementName();
  m_pDocument->SetCurrentNode(start);
  return true;
}

// Returns true even without a document, in which case text keeps its old content.
bool CXmlReader::GetCurrentText(CStdStr<WCHAR>& text) {
  if (m_pDocument != nullptr) text = m_pDocument->GetElementText();
  return true;
}

// The other element readers build on this one. A missing child returns false and leaves text
// alone; after a hit, the climb to the parent puts the cursor back for the next read.
bool CXmlReader::ReadElementText(std::u16string_view name, int index, CStdStr<WCHAR>& text) {
  if (!GotoChild(name, index)) return false;
  text = m_pDocument->GetElementText();
  m_pDocument->GotoParent();
  return true;
}

bool CXmlReader::ReadElementValue(std::u16string_view name, int index, std::uint32_t& value) {
  CStdStr<WCHAR> text;
  if (!ReadElementText(name, index, text)) return false;
  // The cast keeps the low 32 bits: "-1" gives 0xFFFFFFFF and "0x100000000" gives 0.
  value = static_cast<std::uint32_t>(korvel::common::ParseXmlNumber(text));
  return true;
}

bool CXmlReader::ReadElementReal(std::u16string_view name, int index, float& value) {
  CStdStr<WCHAR> text;
  if (!ReadElementText(name, index, text)) return false;
  // Number text is always read in the "C" locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // The decimal point is a dot whatever the process locale is. A text that is no number gives 0
  // and still counts as read.
  value = static_cast<float>(strtod_l(WideToUtf8(text).c_str(), nullptr, cLocale));
  return true;
}

bool CXmlReader::ReadAttribute(std::u16string_view name, CStdStr<WCHAR>& value) {
  // FindAttribute has to run first, as GetAttributeValue reads the attribute it remembered.
  if (m_pDocument == nullptr || !m_pDocument->FindAttribute(name)) return false;
  value = m_pDocument->GetAttributeValue();
  return true;
}

bool CXmlReader::ReadAttributeNumber(std::u16string_view name, std::int64_t& value) {
  CStdStr<WCHAR> text;
  if (!ReadAttribute(name, text)) return false;
  const std::int64_t number = korvel::common::ParseXmlNumber(text);
  // Unlike ReadElementValue, which cuts off high bits, this clamps to the signed 32-bit range
  // although value is wider: "4294967295" gives 2147483647.
  value = std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return true;
}

// The parser ignores an empty text, and also any text while the cursor is on no element; the
// result is true all the same.
bool CXmlReader::SetElementText(const CStdStr<WCHAR>& text) {
  if (m_pDocument == nullptr) return false;
  m_pDocument->SetText(text);
  return true;
}

// AddElement moves the cursor into the new element, SetElementText fills it and LeaveElement
// climbs out, so successive calls make siblings. If the new element is the root itself, the cursor
// stays on it and the next call makes a child.
bool CXmlReader::AddElementWithText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text) {
  return AddElement(name) && SetElementText(text) && LeaveElement();
}

// Hexadecimal output has at least eight digits: 255 is written as 0x000000FF, which ParseXmlNumber
// reads back.
bool CXmlReader::AddElementWithNumber(const CStdStr<WCHAR>& name, std::uint32_t value, bool hex) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.8X" : u"%u", value);
  return AddElementWithText(name, text);
}

// A negative value in hexadecimal shows its 32-bit pattern: -1 becomes 0xFFFFFFFF.
bool CXmlReader::AddElementWithInt(const CStdStr<WCHAR>& name, std::int32_t value, bool hex) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.8X" : u"%i", value);
  return AddElementWithText(name, text);
}

bool CXmlReader::AddElementWithReal(const CStdStr<WCHAR>& name, float value) {
  CStdStr<WCHAR> text;
  text.FormatFloat(u"%.6f", value);
  return AddElementWithText(name, text);
}

bool CXmlReader::SetAttribute(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) {
  return m_pDocument != nullptr && m_pDocument->SetAttribute(name, value);
}

bool CXmlReader::WriteBool(const CStdStr<WCHAR>& name, bool value) {
  return AddElementWithText(name, value ? u"true" : u"false");
}

// Example: 0x100000005 is written as 5 in decimal and as 0x0000000000000005 in hexadecimal. In
// decimal the low half is taken as signed, so 4294967295 becomes -1.
bool CXmlReader::WriteNumber64(const CStdStr<WCHAR>& name, std::int64_t value, bool hex) {
  // Only the low 32 bits are written: the reader of range values parses 32 bits.
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
  CStdStr<WCHAR> text;
  if (hex) {
    text.Format(u"0x%.16X", low);
  } else {
    text.Format(u"%i", static_cast<std::int32_t>(low));
  }
  return AddElementWithText(name, text);
}

// Only "true" and "false" are accepted, in any letter case. Another text returns false and leaves
// value unchanged, unlike ParseBool, which reads it as false.
bool CXmlReader::ReadBool(const CStdStr<WCHAR>& name, int index, bool& value) {
  CStdStr<WCHAR> text;
  if (!ReadElementText(name, index, text)) return false;
  text.MakeLower();
  if (text == u"true") {
    value = true;
  } else if (text == u"false") {
    value = false;
  } else {
    return false;
  }
  return true;
}

// The pointer is set to null in both cases, so a second call does nothing and later calls see that
// there is no document.
void CXmlDocumentFile::ReleaseOwnedParser() {
  if (!m_bBorrowed) delete m_pDocument;
  m_pDocument = nullptr;
}

// Writes the document as UTF-8. The result is the state of the stream after writing, so a failed
// write returns false.
bool CXmlDocumentFile::WriteXmlDocumentToStream() {
  if (m_pOutput == nullptr || m_pDocument == nullptr) return false;
  CStdStr<WCHAR> text;
  if (!m_pDocument->GetXmlText(text)) return false;
  const CStdStr<char> bytes = WideToUtf8(text);
  m_pOutput->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(*m_pOutput);
}

bool CXmlDocumentFile::ClearDocument() {
  if (m_pDocument == nullptr) return false;
  m_pDocument->Clear();
  return true;
}

// The node is cloned with its texts into this document's own memory, so the source may change or
// end afterwards. A destination path of "/" means the document itself; any other path must lead to
// an existing node.
bool CXmlDocumentFile::ImportNodeAtPath(CXmlDocumentFile& source, const CStdStr<WCHAR>& sourcePath, int index,
                                        const CStdStr<WCHAR>& destinationPath) {
  if (m_pDocument == nullptr || source.m_pDocument == nullptr) return false;
  return m_pDocument->ImportNode(*source.m_pDocument, sourcePath, index, destinationPath);
}

bool CXmlDocumentFile::RemoveNodeAtPath(const CStdStr<WCHAR>& path) {
  return m_pDocument != nullptr && m_pDocument->RemoveNodeAtPath(path);
}

namespace {

// "3000000000" gives 2147483647 here rather than wrapping to a negative number.
std::int32_t ParseLong32(const CStdStr<WCHAR>& text) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(korvel::common::ParseXmlNumber(text),
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A hexadecimal text as the C library reads one in base 16: leading blanks, a sign and "0x" allowed,
// reading stops at the first character that is no digit, saturated to the signed 32-bit range.
std::uint32_t ParseHex32(const CStdStr<WCHAR>& original) {
  const CStdStr<WCHAR> text = korvel::common::ToLowerAscii(original);
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == u' ' || (text[pos] >= u'\t' && text[pos] <= u'\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) negative = text[pos++] == u'-';
  if (text.compare(pos, 2, u"0x") == 0) pos += 2;
  std::int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const WCHAR c = text[pos];
    const int digit = c >= u'0' && c <= u'9' ? c - u'0' : (c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1);
    if (digit < 0) break;
    // The cap of 2^32 keeps long texts from overflowing the 64-bit magnitude. It lies outside the
    // signed 32-bit range on either side, so the clamp below gives the same result as the full
    // number would.
    magnitude = std::min<std::int64_t>(magnitude * 16 + digit, std::int64_t{1} << 32);
  }
  // "FFFFFFFF" is limited to 0x7FFFFFFF, while "-1" becomes 0xFFFFFFFF through the final cast.
  const std::int64_t value =
      std::clamp<std::int64_t>(negative ? -magnitude : magnitude, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// The number is limited to 32 bits first and then cut to its low 8 bits: "200" gives -56 and "300"
// gives 44. The result is true for any text, and one without digits gives 0.
bool ParseInt8(CStdStr<WCHAR> text, std::int8_t& value) {
  value = static_cast<std::int8_t>(ParseLong32(text));
  return true;
}
bool ParseInt16(CStdStr<WCHAR> text, std::int16_t& value) {
  value = static_cast<std::int16_t>(ParseLong32(text));
  return true;
}
bool ParseInt32(CStdStr<WCHAR> text, std::int32_t& value) {
  value = ParseLong32(text);
  return true;
}
// The 32-bit limit holds here too: "5000000000" gives 2147483647.
bool ParseInt64(CStdStr<WCHAR> text, std::int64_t& value) {
  value = ParseLong32(text);
  return true;
}

// value is set in every case. An empty text gives false and also returns false; any text other
// than "true" gives false but counts as read.
bool ParseBool(CStdStr<WCHAR> text, bool& value) {
  value = korvel::common::ToLowerAscii(text) == u"true";
  return !text.empty();
}

bool WStringEquals(const std::u16string& left, const std::u16string& right) { return left == right; }

// The end of a text counts as 0, so a shorter text sorts before a longer one that starts with it:
// "ab" against "abc" gives 0 - 99 = -99. The loop has no condition of its own; equal texts leave
// it when both have ended.
int CompareNoCase(const std::u16string& left, const std::u16string& right) {
  for (std::size_t i = 0;; ++i) {
    const int a = i < left.size() ? korvel::common::FoldAscii(left[i]) : 0;
    const int b = i < right.size() ? korvel::common::FoldAscii(right[i]) : 0;
    if (a != b || a == 0) return a - b;
  }
}

// Deletes an owned document first, so parser must not be that same document. The caller keeps
// ownership of parser. Null is allowed and leaves the reader without a document.
void CXmlReader::AttachParser(XML_PARSER* parser) {
  if (!m_bBorrowed) delete m_pDocument;
  m_pDocument = parser;
  m_bBorrowed = true;
  if (m_pDocument != nullptr) GotoRootElement();
}

// data must end with a zero, because the parser measures the text itself; length only tells an
// empty buffer from a filled one. This parse keeps comments but makes no data nodes, unlike
// LoadFile and LoadStream, which affects what CountChildElements returns.
bool CXmlReader::LoadFromMemory(const char* data, int length) {
  return m_pDocument != nullptr && m_pDocument->ParseBuffer(data, length);
}

// Passes over a declaration or comment before the first element. In a document without elements
// the cursor goes to the document node.
bool CXmlReader::GotoRootElement() {
  if (m_pDocument != nullptr) m_pDocument->GotoRootElement();
  return true;
}

bool CXmlReader::GotoNextSibling(std::u16string_view name) {
  return m_pDocument != nullptr && m_pDocument->GotoNextSibling(name);
}

bool CXmlReader::ReadCurrentInt32(int& value) {
  if (m_pDocument == nullptr) return false;
  value = ParseLong32(m_pDocument->GetElementText());
  return true;
}

// Returns false for a missing attribute, where value stays as it was, and for an empty one, where
// value becomes false.
bool CXmlReader::ReadAttributeBool(std::u16string_view name, bool& value) {
  CStdStr<WCHAR> text;
  return ReadAttribute(name, text) && ParseBool(text, value);
}

bool CXmlReader::ReadAttributeInt8(std::u16string_view name, std::int8_t& value) {
  CStdStr<WCHAR> text;
  return ReadAttribute(name, text) && ParseInt8(text, value);
}
bool CXmlReader::ReadAttributeInt16(std::u16string_view name, std::int16_t& value) {
  CStdStr<WCHAR> text;
  return ReadAttribute(name, text) && ParseInt16(text, value);
}
bool CXmlReader::ReadAttributeInt32(std::u16string_view name, std::int32_t& value) {
  CStdStr<WCHAR> text;
  return ReadAttribute(name, text) && ParseInt32(text, value);
}
bool CXmlReader::ReadAttributeInt64(std::u16string_view name, std::int64_t& value) {
  CStdStr<WCHAR> text;
  return ReadAttribute(name, text) && ParseInt64(text, value);
}

bool CXmlReader::ReadAttributeHex8(std::u16string_view name, std::uint8_t& value) {
  CStdStr<WCHAR> text;
  if (!ReadAttribute(name, text)) return false;
  // Keeps the low 8 bits of the number: "1FF" gives 0xFF.
  value = static_cast<std::uint8_t>(ParseHex32(text));
  return true;
}
bool CXmlReader::ReadAttributeHex16(std::u16string_view name, std::uint16_t& value) {
  CStdStr<WCHAR> text;
  if (!ReadAttribute(name, text)) return false;
  value = static_cast<std::uint16_t>(ParseHex32(text));
  return true;
}

bool CXmlReader::ReadElementInt8(std::u16string_view name, int index, std::int8_t& value) {
  CStdStr<WCHAR> text;
  return ReadElementText(name, index, text) && ParseInt8(text, value);
}
bool CXmlReader::ReadElementInt16(std::u16string_view name, int index, std::int16_t& value) {
  CStdStr<WCHAR> text;
  return ReadElementText(name, index, text) && ParseInt16(text, value);
}
bool CXmlReader::ReadElementInt32(std::u16string_view name, int index, std::int32_t& value) {
  CStdStr<WCHAR> text;
  return ReadElementText(name, index, text) && ParseInt32(text, value);
}

// A child without grandchildren of the given name counts as one entry itself. Three children with
// 2, 0 and 3 such grandchildren give 2 + 1 + 3 = 6.
int CXmlReader::CountChildEntries(std::u16string_view childName, std::u16string_view grandChildName) {
  if (m_pDocument == nullptr) return 0;
  XML_PARSER::Node* start = m_pDocument->GetCurrentNode();
  int count = 0;
  for (int i = 0; GotoChild(childName, i); ++i) {
    const int nested = CountChildren(grandChildName);
    count += nested > 0 ? nested : 1;
    // GotoChild searches below the cursor, so the cursor must be back at the start before the next
    // index is tried.
    m_pDocument->SetCurrentNode(start);
  }
  // A failed first search may have moved a null cursor to the root element; this sets it back.
  m_pDocument->SetCurrentNode(start);
  return count;
}

CXmlDocumentWriter::CXmlDocumentWriter() {
  m_pDocument = new XML_PARSER;
  m_bBorrowed = false;
}

// The former document is let go even when parser is null, and the writer then has none. The cursor
// is not moved, so new elements go where the parser's cursor already stands.
bool CXmlDocumentWriter::AttachParser(XML_PARSER* parser) {
  ReleaseOwnedParser();
  if (parser == nullptr) return false;
  m_pDocument = parser;
  m_bBorrowed = true;
  return true;
}

bool CXmlDocumentWriter::AddDeclaration() {
  if (m_pDocument == nullptr || !CXmlReader(m_pDocument).AddDeclaration()) return false;
  // The cursor must not stay on a node that was just removed: the next element becomes the root.
  m_pDocument->SetCurrentNode(nullptr);
  return true;
}
// The reader made here lasts for one call only, but the move into the new element remains because
// the cursor belongs to the parser.
bool CXmlDocumentWriter::AddElement(const CStdStr<WCHAR>& name) {
  return m_pDocument != nullptr && CXmlReader(m_pDocument).AddElement(name);
}
bool CXmlDocumentWriter::SetElementText(const CStdStr<WCHAR>& text) {
  return m_pDocument != nullptr && CXmlReader(m_pDocument).SetElementText(text);
}
bool CXmlDocumentWriter::LeaveElement() { return m_pDocument != nullptr && CXmlReader(m_pDocument).LeaveElement(); }
bool CXmlDocumentWriter::AddElementWithText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text) {
  return AddElement(name) && SetElementText(text) && LeaveElement();
}
bool CXmlDocumentWriter::AddElementWithNumber(const CStdStr<WCHAR>& name, std::uint32_t value, bool hex) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.8X" : u"%u", value);
  return AddElementWithText(name, text);
}
bool CXmlDocumentWriter::AddElementWithSigned(const CStdStr<WCHAR>& name, std::int32_t value, bool hex) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.8X" : u"%i", value);
  return AddElementWithText(name, text);
}
bool CXmlDocumentWriter::AddElementWithReal(const CStdStr<WCHAR>& name, double value) {
  CStdStr<WCHAR> text;
  text.Format(u"%.6f", value);
  return AddElementWithText(name, text);
}
bool CXmlDocumentWriter::SetAttributeText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) {
  return m_pDocument != nullptr && m_pDocument->SetAttribute(name, value);
}
// The text is in capitals, unlike that of CXmlReader::WriteBool; ReadAttributeBool accepts both,
// since ParseBool folds the letter case.
bool CXmlDocumentWriter::SetAttributeBool(const CStdStr<WCHAR>& name, bool value) {
  return SetAttributeText(name, value ? u"TRUE" : u"FALSE");
}
// Goes through the 32-bit form, so an 8-bit value also gets eight hexadecimal digits: 15 becomes
// 0x0000000F.
bool CXmlDocumentWriter::SetAttributeNumber8(const CStdStr<WCHAR>& name, std::uint8_t value, bool hex) {
  return SetAttributeNumber32(name, value, hex);
}
bool CXmlDocumentWriter::SetAttributeNumber16(const CStdStr<WCHAR>& name, std::uint16_t value, bool hex) {
  return SetAttributeNumber32(name, value, hex);
}
bool CXmlDocumentWriter::SetAttributeNumber32(const CStdStr<WCHAR>& name, std::uint32_t value, bool hex) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.8X" : u"%u", value);
  return SetAttributeText(name, text);
}
bool CXmlDocumentWriter::SetAttributeSigned32(const CStdStr<WCHAR>& name, std::int32_t value, bool hex) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.8X" : u"%i", value);
  return SetAttributeText(name, text);
}
bool CXmlDocumentWriter::ImportNodeAtPath(const CXmlReader& source, const CStdStr<WCHAR>& sourcePath, int index,
                                          const CStdStr<WCHAR>& targetPath) {
  return m_pDocument != nullptr && m_pDocument->ImportNodeAtPath(source.GetDocument(), sourcePath, index, targetPath);
}
bool CXmlDocumentWriter::ImportNodeAtPath(const CXmlDocumentWriter& source, const CStdStr<WCHAR>& sourcePath, int index,
                                          const CStdStr<WCHAR>& targetPath) {
  return m_pDocument != nullptr && m_pDocument->ImportNodeAtPath(source.m_pDocument, sourcePath, index, targetPath);
}

bool CXmlDocumentWriter::ClearDocument() {
  if (!CXmlDocumentFile::ClearDocument()) return false;
  // With a null cursor and no elements left, the next AddElement appends to the document itself
  // and so creates a new root.
  m_pDocument->SetCurrentNode(nullptr);
  return true;
}
