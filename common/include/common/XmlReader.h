#pragma once
// Handles through which classes read and write an XML_PARSER document element by element. CXmlReader
// owns (or borrows) a document and moves a cursor over it; CXmlDocumentFile is the smaller handle of the
// configuration file: a document plus the narrow stream it is written to.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string_view>

#include "common/XmlParser.h"

class CXmlReader {
 public:
  // Creates and owns an empty document.
  CXmlReader();
  // Works on `document`, which belongs to the caller (`borrowed`) or is taken over.
  explicit CXmlReader(XML_PARSER* document, bool borrowed = true);
  ~CXmlReader();
  CXmlReader(const CXmlReader&) = delete;
  CXmlReader& operator=(const CXmlReader&) = delete;

  XML_PARSER* GetDocument() const { return m_pDocument; }

  bool LoadFile(const CStdStr<WCHAR>& path);
  // Reads the stream's whole content and parses it; false for a failed or empty stream.
  bool LoadStream(std::istream* stream);
  // Empties the document and adds the declaration of version 1.0 and encoding utf-8.
  bool AddDeclaration();

  // The `index`-th child element of that name; on failure the cursor stays where it was.
  bool GotoChild(std::u16string_view name, int index = 0);
  bool HasChild(std::u16string_view name, int index = 0);
  bool GotoParent();
  bool AddElement(const CStdStr<WCHAR>& name);
  // Back to the parent, but never above a top-level element.
  bool LeaveElement();
  int CountChildElements();
  int CountChildren(std::u16string_view name);
  bool GetChildNameAt(int index, CStdStr<WCHAR>& name);

  bool GetCurrentText(CStdStr<WCHAR>& text);
  bool ReadElementText(std::u16string_view name, int index, CStdStr<WCHAR>& text);
  // Decimal, or hexadecimal with "0x" or "#x"; the 32-bit pattern of the number.
  bool ReadElementValue(std::u16string_view name, int index, std::uint32_t& value);
  bool ReadElementReal(std::u16string_view name, int index, float& value);
  bool ReadAttribute(std::u16string_view name, CStdStr<WCHAR>& value);
  // As ReadElementValue, saturated to the signed 32-bit range.
  bool ReadAttributeNumber(std::u16string_view name, std::int64_t& value);

  bool SetElementText(const CStdStr<WCHAR>& text);
  bool AddElementWithText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text);
  bool AddElementWithNumber(const CStdStr<WCHAR>& name, std::uint32_t value, bool hex = false);
  bool AddElementWithInt(const CStdStr<WCHAR>& name, std::int32_t value, bool hex = false);
  bool AddElementWithReal(const CStdStr<WCHAR>& name, float value);
  bool SetAttribute(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value);

  // The frame's values. WriteBool appends the element with "true" or "false". WriteNumber64 appends the
  // low 32 bits of `value`: signed decimal ("%i"), or with `hex` "0x" and sixteen upper-case digits of
  // which the first eight are zero. Both answer AddElementWithText.
  bool WriteBool(const CStdStr<WCHAR>& name, bool value);
  bool WriteNumber64(const CStdStr<WCHAR>& name, std::int64_t value, bool hex = false);
  // The `index`-th element's whole text, "true" or "false" in any letter case; false, with `value`
  // untouched, for a missing element or any other text (blanks included).
  bool ReadBool(const CStdStr<WCHAR>& name, int index, bool& value);

  // The reading of the device documents (see XML_PARSER::ParseString).
  // Walks a document another object owns: the own one is deleted, and the root element becomes current.
  void AttachParser(XML_PARSER* parser);
  bool LoadFromMemory(const char* data, int length);
  bool GotoRootElement();
  bool GotoNextSibling(std::u16string_view name);
  bool ReadCurrentText(CStdStr<WCHAR>& text) { return GetCurrentText(text); }
  bool ReadCurrentInt32(int& value);
  // False when the attribute or element is missing (the value untouched); the numbers never fail (a
  // text that is no number reads as 0). Hex8/Hex16 always read base 16, "0x" allowed.
  bool ReadAttributeBool(std::u16string_view name, bool& value);
  bool ReadAttributeInt8(std::u16string_view name, std::int8_t& value);
  bool ReadAttributeInt16(std::u16string_view name, std::int16_t& value);
  bool ReadAttributeInt32(std::u16string_view name, std::int32_t& value);
  bool ReadAttributeInt64(std::u16string_view name, std::int64_t& value);
  bool ReadAttributeHex8(std::u16string_view name, std::uint8_t& value);
  bool ReadAttributeHex16(std::u16string_view name, std::uint16_t& value);
  bool ReadElementInt8(std::u16string_view name, int index, std::int8_t& value);
  bool ReadElementInt16(std::u16string_view name, int index, std::int16_t& value);
  bool ReadElementInt32(std::u16string_view name, int index, std::int32_t& value);
  bool ReadElementFloat(std::u16string_view name, int index, float& value) {
    return ReadElementReal(name, index, value);
  }
  // Entries the children named `childName` stand for: each counts its children named `grandChildName`,
  // or one when it has none.
  int CountChildEntries(std::u16string_view childName, std::u16string_view grandChildName);
  int CountNestedChildren(std::u16string_view childName, std::u16string_view grandChildName) {
    return CountChildEntries(childName, grandChildName);
  }

 private:
  XML_PARSER* m_pDocument;
  bool m_bBorrowed;
  CStdStr<WCHAR> m_sText;
};

struct CXmlDocumentFile {
  XML_PARSER* m_pDocument = nullptr;
  std::ostream* m_pOutput = nullptr;
  bool m_bBorrowed = false;

  ~CXmlDocumentFile() { ReleaseOwnedParser(); }
  void ReleaseOwnedParser();
  // Prints the document and writes it as UTF-8 (no byte-order mark, no NUL) to the output stream.
  bool WriteXmlDocumentToStream();
  bool ClearDocument();
  bool ImportNodeAtPath(CXmlDocumentFile& source, const CStdStr<WCHAR>& sourcePath, int index,
                        const CStdStr<WCHAR>& destinationPath);
  bool RemoveNodeAtPath(const CStdStr<WCHAR>& path);
};

// The builder through which the device code writes documents: elements and attributes added at a cursor,
// then the whole document written as UTF-8 (no byte-order mark) into the output stream.
class CXmlDocumentWriter : public CXmlDocumentFile {
 public:
  // Builds into a new document of its own.
  CXmlDocumentWriter();
  CXmlDocumentWriter(const CXmlDocumentWriter&) = delete;
  CXmlDocumentWriter& operator=(const CXmlDocumentWriter&) = delete;

  // Deletes the own document and builds into `parser` (owned by the caller); false for null.
  bool AttachParser(XML_PARSER* parser);
  XML_PARSER* GetParser() const { return m_pDocument; }
  void SetOutputStream(std::ostream* stream) { m_pOutput = stream; }

  // Leaves only a declaration of version 1.0 and encoding utf-8.
  bool AddDeclaration();
  // Removes every node; the next element becomes the root.
  bool ClearDocument();
  bool AddElement(const CStdStr<WCHAR>& name);
  bool SetElementText(const CStdStr<WCHAR>& text);
  bool LeaveElement();
  bool AddElementWithText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text);
  bool AddElementWithNumber(const CStdStr<WCHAR>& name, std::uint32_t value, bool hex);
  bool AddElementWithSigned(const CStdStr<WCHAR>& name, std::int32_t value, bool hex);
  bool AddElementWithReal(const CStdStr<WCHAR>& name, double value);
  bool SetAttributeText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value);
  bool SetAttributeBool(const CStdStr<WCHAR>& name, bool value);
  bool SetAttributeNumber8(const CStdStr<WCHAR>& name, std::uint8_t value, bool hex);
  bool SetAttributeNumber16(const CStdStr<WCHAR>& name, std::uint16_t value, bool hex);
  bool SetAttributeNumber32(const CStdStr<WCHAR>& name, std::uint32_t value, bool hex);
  bool SetAttributeSigned32(const CStdStr<WCHAR>& name, std::int32_t value, bool hex);
  using CXmlDocumentFile::ImportNodeAtPath;
  bool ImportNodeAtPath(const CXmlReader& source, const CStdStr<WCHAR>& sourcePath, int index,
                        const CStdStr<WCHAR>& targetPath);
  bool ImportNodeAtPath(const CXmlDocumentWriter& source, const CStdStr<WCHAR>& sourcePath, int index,
                        const CStdStr<WCHAR>& targetPath);
  bool WriteToStream() { return WriteXmlDocumentToStream(); }
};

// The number rules of the device documents: lower case, "#x" read as "0x", then base 16 after "0x" or
// base 10 (leading blanks and a sign accepted, reading stops at the first character that is no digit),
// saturated to the signed 32-bit range, and the low bits stored (the 64-bit form sign-extends). Always
// true: a text that is no number reads as 0.
bool ParseInt8(CStdStr<WCHAR> text, std::int8_t& value);
bool ParseInt16(CStdStr<WCHAR> text, std::int16_t& value);
bool ParseInt32(CStdStr<WCHAR> text, std::int32_t& value);
bool ParseInt64(CStdStr<WCHAR> text, std::int64_t& value);
// value := the text is "true" in any case; returns whether the text is not empty.
bool ParseBool(CStdStr<WCHAR> text, bool& value);
bool WStringEquals(const std::u16string& left, const std::u16string& right);
// Compares with A-Z folded to a-z; the difference of the first differing pair (the end counts as 0), so
// 0 means equal.
int CompareNoCase(const std::u16string& left, const std::u16string& right);

namespace korvel::common {
// The number rule of element values: lower case, "#x" read as "0x", then base 16 after "0x" or base 10,
// with leading blanks and a sign accepted and reading stopped at the first character that is no digit.
// Saturates at the 64-bit limits.
std::int64_t ParseXmlNumber(const CStdStr<WCHAR>& text);
// The same rule on a UTF-8 text: a byte of a character beyond ASCII ends the number as that character would.
std::int64_t ParseXmlNumber(std::string_view utf8);
}  // namespace korvel::common
