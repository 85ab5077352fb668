#pragma once
// INI-style text files read into an ordered list of elements and written back with every comment and
// blank line where it stood, so that a file can be read, changed in place and stored again with its
// layout intact; lookup by section and key (ignoring the case of ASCII letters) and typed access through
// the value texts of the DCF files. The DCF reader and writer use it.
//
// The text is UTF-8 when the file's bytes are valid UTF-8 and hold characters beyond ASCII (or begin with
// its byte-order mark), else 8-bit Windows-1252, the five undefined bytes held as U+0081, U+008D, U+008F,
// U+0090 and U+009D, so every byte read and written back is the same byte. Written in Windows-1252, a
// character without a byte is written as "?", unless the parser is told to write the whole file as UTF-8
// then. A line ends with CR LF or with LF alone; every line read keeps its end and is written back with
// it, new lines get CR LF. A line read is written back as it was, byte for byte (blanks around "=", an
// inline comment after a value included), until its value is changed. A CR or LF inside a value is
// written as a blank, so that a value cannot start a key or a section of its own when the file is read
// again.
//
// A parser belongs to one thread at a time and takes no lock. The file is the caller's: the parser seeks,
// reads, cuts and writes it, and never opens or closes it.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ExchangeTime.h"

class CFile;

class CIniFileParser {
 public:
  // How a line ended in the file: CR LF, LF, or not at all (the file's last line).
  enum class LineEnd : std::uint8_t { CrLf, Lf, None };
  // How the file's characters are bytes.
  enum class Encoding : std::uint8_t { Cp1252, Utf8, Utf8WithMark };

  // What every line of the file keeps: its end, and the line as the file held it when writing the
  // element's own text would not give it back (kept until the element changes).
  class CLine {
   public:
    LineEnd end = LineEnd::CrLf;
    void KeepRead(std::u16string line) {
      m_read = std::move(line);
      m_bRead = true;
    }
    void ForgetRead() {
      m_read.clear();
      m_bRead = false;
    }

   protected:
    // Appends the line as it was read when it is kept; false when it is not.
    bool WriteRead(std::string& out, Encoding encoding) const;

   private:
    std::u16string m_read;
    bool m_bRead = false;
  };

  class CElement : public CLine {
   public:
    explicit CElement(CStdStr<WCHAR> text = {}) : m_text(std::move(text)) {}
    virtual ~CElement() = default;
    virtual int IsSection() const { return 0; }
    virtual int IsComment() const { return 0; }
    virtual int IsEmptyLine() const { return 0; }
    // Appends the element's lines (without the last line end) to `out` as bytes of `encoding`.
    virtual int WriteElement(std::string& out, Encoding encoding) const = 0;

    const CStdStr<WCHAR>& GetText() const { return m_text; }

   protected:
    CStdStr<WCHAR> m_text;
  };

  class CComment : public CElement {
   public:
    using CElement::CElement;
    int IsComment() const override { return 1; }
    int WriteElement(std::string& out, Encoding encoding) const override;
  };

  class CEmptyLine : public CElement {
   public:
    int IsEmptyLine() const override { return 1; }
    int WriteElement(std::string& out, Encoding encoding) const override;
  };

  class CSectionElement : public CLine {
   public:
    explicit CSectionElement(CStdStr<WCHAR> text = {}) : m_text(std::move(text)) {}
    virtual ~CSectionElement() = default;
    virtual int IsLine() const { return 0; }
    virtual int IsEmptyLine() const { return 0; }
    virtual int IsComment() const { return 0; }
    virtual int WriteElement(std::string& out, Encoding encoding) const = 0;

    const CStdStr<WCHAR>& GetText() const { return m_text; }

   protected:
    CStdStr<WCHAR> m_text;
  };

  class CSectionLine : public CSectionElement {
   public:
    CSectionLine(CStdStr<WCHAR> key, CStdStr<WCHAR> value)
        : CSectionElement(std::move(key)), m_value(std::move(value)) {}
    int IsLine() const override { return 1; }
    int WriteElement(std::string& out, Encoding encoding) const override;
    const CStdStr<WCHAR>& GetValue() const { return m_value; }
    // A new value (another text than the line holds) writes the line anew.
    void SetValue(const CStdStr<WCHAR>& value) {
      if (value == m_value) return;
      m_value = value;
      ForgetRead();
    }

   private:
    CStdStr<WCHAR> m_value;
  };

  class CSectionComment : public CSectionElement {
   public:
    using CSectionElement::CSectionElement;
    int IsComment() const override { return 1; }
    int WriteElement(std::string& out, Encoding encoding) const override;
  };

  class CSectionEmptyLine : public CSectionElement {
   public:
    int IsEmptyLine() const override { return 1; }
    int WriteElement(std::string& out, Encoding encoding) const override;
  };

  class CSection : public CElement {
   public:
    using Elements = std::list<std::unique_ptr<CSectionElement>>;
    using CElement::CElement;
    int IsSection() const override { return 1; }
    int WriteElement(std::string& out, Encoding encoding) const override;

    // The key line of `key` (ASCII case ignored), searched from the line of the last hit onwards and
    // round; the line cursor stays on the hit.
    bool FindLine(const CStdStr<WCHAR>& key, CSectionLine** line = nullptr);
    // A new key line: appended (insert 0), or placed after the last key line, before trailing comments
    // and blank lines (insert 1; appended when the section has no key line).
    CSectionLine* AddLine(const CStdStr<WCHAR>& key, const CStdStr<WCHAR>& value, bool insert);
    CSectionComment* AddComment(const CStdStr<WCHAR>& text);
    CSectionEmptyLine* AddEmptyLine();
    // The value of `key` replaced in place, or a new line (AddLine with `insert`). Numbers: "0x%.2X",
    // "0x%.4X", "0x%.8X" with `hex`, else decimal.
    bool SetString(const CStdStr<WCHAR>& key, const CStdStr<WCHAR>& text, bool insert);
    bool SetUInt8(const CStdStr<WCHAR>& key, std::uint8_t value, bool hex, bool insert);
    bool SetUInt16(const CStdStr<WCHAR>& key, std::uint16_t value, bool hex, bool insert);
    bool SetUInt32(const CStdStr<WCHAR>& key, std::uint32_t value, bool hex, bool insert);
    // "%m-%d-%Y" and "%I:%M%p" of the time.
    bool SetDate(const CStdStr<WCHAR>& key, korvel::exchange::TimeValue time, bool insert);
    bool SetTime(const CStdStr<WCHAR>& key, korvel::exchange::TimeValue time, bool insert);

    const Elements& GetElements() const { return m_elements; }

   private:
    friend class CIniFileParser;
    Elements m_elements;
    Elements::iterator m_lineCursor = m_elements.end();
  };

  using Elements = std::list<std::unique_ptr<CElement>>;

  CIniFileParser();
  ~CIniFileParser();
  CIniFileParser(const CIniFileParser&) = delete;
  CIniFileParser& operator=(const CIniFileParser&) = delete;

  // The file Load reads and Save writes; `attached` must be 1 as well.
  void AttachFile(CFile* file) {
    m_pFile = file;
    m_bFileAttached = file != nullptr ? 1 : 0;
  }
  // Reads the whole attached file into the element list (what was there before goes) and takes the
  // file's encoding from its bytes. True when the file was read to its end without a syntax error; after
  // a failure the elements read so far stay and the error text holds the last report (empty for a
  // top-level line that begins with anything but "[", ";" or a line end).
  bool Load();
  // Writes the elements to the attached file from its start, in the encoding of the file read (Windows-1252
  // for a new one), and cuts the file there. False, nothing thrown, when there is no file or the file
  // refuses a write (the error text is then empty).
  bool Save();
  Encoding GetEncoding() const { return m_encoding; }
  // Whether a file in Windows-1252 whose texts hold a character without a byte is written whole as UTF-8
  // (which the reader then recognises) instead of with "?" for that character.
  bool utf8WhenNeeded = false;
  void GetErrorText(CStdStr<WCHAR>& text) const { text = m_sErrorText; }

  // The section named `name` (ASCII case ignored), searched from the last hit onwards and round; with
  // duplicate names the next one at or after the cursor.
  bool FindSection(const CStdStr<WCHAR>& name, CSection** section = nullptr);
  // The first section named `name` (ASCII case ignored), whatever was looked up before; none when there is
  // no such section. Of sections of one name, the first is the one a file's reading and its update take.
  CSection* FirstSection(const CStdStr<WCHAR>& name) const;
  // The names of all sections in file order, only those matching `filter` as a wildcard pattern when it
  // is not empty; false only without a list.
  bool GetSectionNames(std::vector<CStdStr<WCHAR>>* names, const CStdStr<WCHAR>& filter);
  // The nearest section before the section cursor (for the first section, or without cursor, the last
  // section of the file); the cursor moves there. False when there is none.
  bool GetPreviousSectionName(CStdStr<WCHAR>& name);
  CSection* AddSection(const CStdStr<WCHAR>& name);
  CComment* AddComment(const CStdStr<WCHAR>& text);
  CEmptyLine* AddEmptyLine();
  // A new empty section directly after the first section named `existing`; first in the file when there
  // is none of that name.
  CSection* InsertSectionAfter(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& existing);
  // Destroys the first section named `name` (ASCII case ignored); the section cursor is cleared.
  bool RemoveSection(const CStdStr<WCHAR>& name);

  bool GetValue(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, CStdStr<WCHAR>& value);
  static bool GetValue(CSection* section, const CStdStr<WCHAR>& key, CStdStr<WCHAR>& value);
  // The value converted by the number rules of the files (decimal, "0x" hexadecimal, leading-zero octal);
  // false when missing or not convertible.
  bool GetUInt8(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, std::uint8_t& value);
  bool GetUInt16(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, std::uint16_t& value);
  bool GetUInt32(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, std::uint32_t& value);
  bool GetDate(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, korvel::exchange::TimeValue& time);
  bool GetTime(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, korvel::exchange::TimeValue& time);

  const Elements& GetElements() const { return m_elements; }

  std::int32_t showErrors = 1;

  // The size of the read buffer.
  static constexpr int kBufferCapacity = 10000;

 private:
  struct Token;
  class Reader;

  void Reset();
  bool LoadLines(Reader& reader);
  bool ReadSectionHeader(Reader& reader, std::size_t lineStart, CSection*& section);
  bool ReadSectionBody(Reader& reader, CSection& section);
  bool ReadKeyLine(Reader& reader, CSection& section, std::size_t lineStart, const Token& key);
  void ReadComment(Reader& reader, std::size_t lineStart, CStdStr<WCHAR>& text, CLine& line);
  // The elements as bytes of `encoding`; false when an element cannot be written.
  bool WriteElements(std::string& out, Encoding encoding) const;
  // Whether every text of the elements has its bytes in Windows-1252.
  bool FitsCp1252() const;
  void ReportError(const Token& token, const CStdStr<WCHAR>& text);
  void ReportError(const Token& token);
  // The section bookkeeping of the names (for the quick answer that a name is absent).
  void NoteSectionAdded(const CStdStr<WCHAR>& name);
  void NoteSectionRemoved(const CStdStr<WCHAR>& name);

  CFile* m_pFile = nullptr;
  std::int32_t m_bFileAttached = 0;
  Elements m_elements;
  Elements::iterator m_sectionCursor = m_elements.end();
  CStdStr<WCHAR> m_sErrorText;
  std::unordered_map<std::u16string, int> m_sectionNames;  // lower-cased name -> sections of that name
  Encoding m_encoding = Encoding::Cp1252;
};
