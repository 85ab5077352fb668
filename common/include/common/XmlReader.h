#pragma once
// Handles through which classes read and write an XML_PARSER document element by element. CXmlReader
// owns (or borrows) a document and moves a cursor over it; CXmlDocumentFile is the smaller handle of the
// configuration file: a document plus the narrow stream it is written to.
#include <cstdint>
#include <istream>
#include <ostream>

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
  bool GotoChild(const CStdStr<WCHAR>& name, int index = 0);
  bool HasChild(const CStdStr<WCHAR>& name, int index = 0);
  bool GotoParent();
  bool AddElement(const CStdStr<WCHAR>& name);
  // Back to the parent, but never above a top-level element.
  bool LeaveElement();
  int CountChildElements();
  int CountChildren(const CStdStr<WCHAR>& name);
  bool GetChildNameAt(int index, CStdStr<WCHAR>& name);

  bool GetCurrentText(CStdStr<WCHAR>& text);
  bool ReadElementText(const CStdStr<WCHAR>& name, int index, CStdStr<WCHAR>& text);
  // Decimal, or hexadecimal with "0x" or "#x"; the 32-bit pattern of the number.
  bool ReadElementValue(const CStdStr<WCHAR>& name, int index, std::uint32_t& value);
  bool ReadElementReal(const CStdStr<WCHAR>& name, int index, float& value);
  bool ReadAttribute(const CStdStr<WCHAR>& name, CStdStr<WCHAR>& value);
  // As ReadElementValue, saturated to the signed 32-bit range.
  bool ReadAttributeNumber(const CStdStr<WCHAR>& name, std::int64_t& value);

  bool SetElementText(const CStdStr<WCHAR>& text);
  bool AddElementWithText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text);
  bool AddElementWithNumber(const CStdStr<WCHAR>& name, std::uint32_t value, bool hex = false);
  bool AddElementWithInt(const CStdStr<WCHAR>& name, std::int32_t value, bool hex = false);
  bool AddElementWithReal(const CStdStr<WCHAR>& name, float value);
  bool SetAttribute(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value);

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

namespace korvel::common {
// The number rule of element values: lower case, "#x" read as "0x", then base 16 after "0x" or base 10,
// with leading blanks and a sign accepted and reading stopped at the first character that is no digit.
// Saturates at the 64-bit limits.
std::int64_t ParseXmlNumber(const CStdStr<WCHAR>& text);
}  // namespace korvel::common
