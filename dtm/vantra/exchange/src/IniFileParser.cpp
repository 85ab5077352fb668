#include "dtm/vantra/exchange/IniFileParser.h"

#include <algorithm>
#include <array>

#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/support/IniFile.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"

namespace {

using LineEnd = CIniFileParser::LineEnd;

// Token kinds; the numbers choose the error message.
enum TokenKind : int {
  kComment = 1,
  kOpen = 2,
  kClose = 3,
  kEquals = 4,
  kText = 5,
  kLineEnd = 6,
  kLoneCr = 7,
  kLoneLf = 8,
  kEndOfFile = 9,
};

// Windows-1252 byte to character, the undefined bytes kept as their own code.
const std::array<char16_t, 256>& ByteToChar() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      t[b] = korvel::text::Cp1252ToUtf16(std::string_view(&c, 1))[0];
    }
    return t;
  }();
  return table;
}

using Encoding = CIniFileParser::Encoding;

void AppendBytes(std::string& out, std::u16string_view text, Encoding encoding) {
  if (encoding == Encoding::Cp1252) {
    out += korvel::text::Utf16ToCp1252(text, '?');
  } else {
    out += korvel::text::Utf16ToUtf8(text);
  }
}

// Whether a character has its byte in Windows-1252.
bool HasCp1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
  const auto& chars = ByteToChar();
  return std::find(chars.begin() + 0x80, chars.begin() + 0xA0, c) != chars.begin() + 0xA0;
}

bool FitsCp1252Text(std::u16string_view text) { return std::all_of(text.begin(), text.end(), HasCp1252Byte); }

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF) and
// hold at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view bytes) {
  bool beyond = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    beyond = true;
    int length = 0;
    std::uint32_t code = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      code = b & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(length) > bytes.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(length);
  }
  return beyond;
}

// A value written into one line: CR and LF become blanks.
CStdStr<WCHAR> OneLine(const CStdStr<WCHAR>& text) {
  CStdStr<WCHAR> line = text;
  std::replace(line.begin(), line.end(), u'\r', u' ');
  std::replace(line.begin(), line.end(), u'\n', u' ');
  return line;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

// Where the inline comment of a value's line begins: the first ";" after a blank; npos for none.
std::size_t InlineComment(const std::u16string& rest) {
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == u';' && IsBlank(rest[i - 1])) return i;
  }
  return std::u16string::npos;
}

std::u16string Trimmed(std::u16string text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The value of a key line from the rest of its line after "=": a value in double quotes is the text
// between the first quote and the last one, whatever it holds; any other value runs up to an inline
// comment (a ";" after a blank); blanks around the value are not part of it.
std::u16string ValueOfRest(const std::u16string& rest) {
  std::size_t first = 0;
  while (first < rest.size() && IsBlank(rest[first])) ++first;
  if (first < rest.size() && rest[first] == u'"') {
    const std::size_t close = rest.rfind(u'"');
    if (close > first) {
      std::size_t after = close + 1;
      while (after < rest.size() && IsBlank(rest[after])) ++after;
      if (after == rest.size() || rest[after] == u';') return rest.substr(first + 1, close - first - 1);
    }
  }
  return Trimmed(rest.substr(0, InlineComment(rest)));
}

// The form a value is written in, so that the reader gives back the value itself: in double quotes when
// its blanks at either end, a ";" after a blank or a quote at its start would be read otherwise.
CStdStr<WCHAR> WrittenValue(const CStdStr<WCHAR>& value) {
  const bool quoted = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == u'"' ||
                                         InlineComment(value) != std::u16string::npos);
  return quoted ? CStdStr<WCHAR>(u"\"" + value + u"\"") : value;
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Folded(const CStdStr<WCHAR>& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldAscii(c);
  return out;
}

bool EqualNoCase(const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

const char* EndBytes(LineEnd end) { return end == LineEnd::Lf ? "\n" : (end == LineEnd::CrLf ? "\r\n" : ""); }

// Steps a list iterator round: after the last element comes the first.
template <class List>
typename List::iterator NextRound(List& list, typename List::iterator it) {
  ++it;
  return it == list.end() ? list.begin() : it;
}

// The first element at or after the cursor, going round, that `matches` takes; the cursor stays on it.
// The end of the list when none does (the cursor is then where it started).
template <class List, class Matches>
typename List::iterator FindRound(List& list, typename List::iterator& cursor, Matches matches) {
  if (list.empty()) return list.end();
  if (cursor == list.end()) cursor = list.begin();
  auto it = cursor;
  do {
    if (matches(**it)) {
      cursor = it;
      return it;
    }
    it = NextRound(list, it);
  } while (it != cursor);
  return list.end();
}

}  // namespace

// ---- reading: characters and tokens --------------------------------------------------------------------

struct CIniFileParser::Token {
  int kind = kEndOfFile;
  CStdStr<WCHAR> text;
  int line = 1;
  int column = 1;
  LineEnd end = LineEnd::None;  // of a line end token
  std::size_t start = 0;        // the offset of its first byte
};

// The characters of the whole file, held in memory so that the encoding is known before the first line
// (the bytes decide it) and a line can be taken back as it was. The byte read last can be given back.
class CIniFileParser::Reader {
 public:
  Reader(std::string bytes, Encoding encoding, std::size_t start)
      : m_bytes(std::move(bytes)), m_encoding(encoding), m_begin(start), m_position(start) {}

  int Get() {
    if (m_position >= m_bytes.size()) return -1;
    m_lastLine = m_line;
    m_lastColumn = m_column;
    const auto c = static_cast<unsigned char>(m_bytes[m_position++]);
    if (c == '\n') {
      ++m_line;
      m_column = 1;
    } else if (m_encoding == Encoding::Cp1252 || (c & 0xC0) != 0x80) {
      // A character of UTF-8 counts once, at its first byte.
      ++m_column;
    }
    return c;
  }

  // Gives the byte read last back; the position (line and column) returns to it.
  void PushBack() {
    if (m_position > 0) --m_position;
    m_line = m_lastLine;
    m_column = m_lastColumn;
  }

  std::size_t Position() const { return m_position; }

  // The characters of the bytes from `from` to `to`.
  std::u16string Text(std::size_t from, std::size_t to) const {
    const std::string_view bytes(m_bytes.data() + from, to - from);
    if (m_encoding != Encoding::Cp1252) return korvel::text::Utf8ToUtf16(bytes);
    const auto& chars = ByteToChar();
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = chars[static_cast<unsigned char>(bytes[i])];
    return text;
  }

  // The start of the line that holds the byte at `offset` (the first line starts after a byte-order mark).
  std::size_t LineStart(std::size_t offset) const {
    if (offset <= m_begin) return m_begin;
    const std::size_t newline = m_bytes.rfind('\n', offset - 1);
    return newline == std::string::npos || newline < m_begin ? m_begin : newline + 1;
  }

  // Blanks after the last line end, taken once as a last line: their text, or false when there are none
  // (or they were taken).
  bool TakeTrailingBlanks(std::size_t lineStart, std::u16string& text) {
    if (m_trailingTaken || !AreBlanks(lineStart, m_bytes.size())) return false;
    m_trailingTaken = true;
    text = Text(lineStart, m_bytes.size());
    return true;
  }

  bool IsBlankAt(std::size_t offset) const {
    return offset < m_bytes.size() && (m_bytes[offset] == ' ' || m_bytes[offset] == '\t');
  }

  // Whether the bytes from `from` to `to` are blanks, at least one.
  bool AreBlanks(std::size_t from, std::size_t to) const {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i) {
      if (!IsBlankAt(i)) return false;
    }
    return true;
  }

  Token Next(bool skipBlanks) {
    Token token;
    int c = Get();
    while (skipBlanks && (c == ' ' || c == '\t')) c = Get();
    token.line = c < 0 ? m_line : m_lastLine;
    token.column = c < 0 ? m_column : m_lastColumn;
    token.start = c < 0 ? m_position : m_position - 1;
    // The symbols of the syntax, each a token of its own.
    static constexpr std::pair<int, TokenKind> kSymbols[] = {
        {';', kComment}, {'[', kOpen}, {']', kClose}, {'=', kEquals}};
    for (const auto& [symbol, kind] : kSymbols) {
      if (c == symbol) {
        token.kind = kind;
        token.text = CStdStr<WCHAR>(1, static_cast<char16_t>(symbol));
        return token;
      }
    }
    switch (c) {
      case -1: token.kind = kEndOfFile; return token;
      case '\n':
        token.kind = kLineEnd;
        token.end = LineEnd::Lf;
        token.text = u"\n";
        return token;
      case '\r': {
        const int next = Get();
        if (next == '\n') {
          token.kind = kLineEnd;
          token.end = LineEnd::CrLf;
          token.text = u"\r\n";
          return token;
        }
        if (next >= 0) PushBack();
        token.kind = kLoneCr;
        token.text = u"\r";
        return token;
      }
      default: break;
    }
    token.kind = kText;
    while (c >= 0 && c != '\r' && c != '\n' && c != ';' && c != '=' && c != '[' && c != ']') c = Get();
    if (c >= 0) PushBack();
    std::u16string text = Text(token.start, m_position);
    while (!text.empty() &&
           (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\v' || text.back() == u'\f')) {
      text.pop_back();
    }
    token.text = std::move(text);
    return token;
  }

 private:
  std::string m_bytes;
  Encoding m_encoding;
  std::size_t m_begin = 0;
  std::size_t m_position = 0;
  bool m_trailingTaken = false;
  int m_line = 1;
  int m_column = 1;
  int m_lastLine = 1;
  int m_lastColumn = 1;
};

// ---- elements ---------------------------------------------------------------------------------------

bool CIniFileParser::CLine::WriteRead(std::string& out, Encoding encoding) const {
  if (!m_bRead) return false;
  AppendBytes(out, m_read, encoding);
  return true;
}

int CIniFileParser::CComment::WriteElement(std::string& out, Encoding encoding) const {
  if (WriteRead(out, encoding)) return 1;
  out += ';';
  AppendBytes(out, m_text, encoding);
  return 1;
}

int CIniFileParser::CEmptyLine::WriteElement(std::string& out, Encoding encoding) const {
  WriteRead(out, encoding);
  return 1;
}

int CIniFileParser::CSectionLine::WriteElement(std::string& out, Encoding encoding) const {
  if (WriteRead(out, encoding)) return 1;
  AppendBytes(out, OneLine(m_text), encoding);
  out += '=';
  AppendBytes(out, WrittenValue(OneLine(m_value)), encoding);
  return 1;
}

int CIniFileParser::CSectionComment::WriteElement(std::string& out, Encoding encoding) const {
  if (WriteRead(out, encoding)) return 1;
  out += ';';
  AppendBytes(out, m_text, encoding);
  return 1;
}

int CIniFileParser::CSectionEmptyLine::WriteElement(std::string& out, Encoding encoding) const {
  WriteRead(out, encoding);
  return 1;
}

int CIniFileParser::CSection::WriteElement(std::string& out, Encoding encoding) const {
  if (!WriteRead(out, encoding)) {
    out += '[';
    AppendBytes(out, OneLine(m_text), encoding);
    out += ']';
  }
  LineEnd previous = end;
  for (const auto& element : m_elements) {
    // A line read without an end (the file's last) gets one when something follows it.
    out += EndBytes(previous == LineEnd::None ? LineEnd::CrLf : previous);
    if (!element->WriteElement(out, encoding)) return 0;
    previous = element->end;
  }
  return 1;
}

bool CIniFileParser::CSection::FindLine(const CStdStr<WCHAR>& key, CSectionLine** line) {
  const auto found = FindRound(m_elements, m_lineCursor, [&key](const CSectionElement& element) {
    return element.IsLine() && EqualNoCase(element.GetText(), key);
  });
  if (found == m_elements.end()) return false;
  if (line != nullptr) *line = static_cast<CSectionLine*>(found->get());
  return true;
}

CIniFileParser::CSectionLine* CIniFileParser::CSection::AddLine(const CStdStr<WCHAR>& key, const CStdStr<WCHAR>& value,
                                                                bool insert) {
  auto line = std::make_unique<CSectionLine>(key, value);
  CSectionLine* added = line.get();
  auto place = m_elements.end();
  if (insert) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
      if ((*it)->IsLine()) place = std::next(it);
    }
  }
  m_elements.insert(place, std::move(line));
  return added;
}

CIniFileParser::CSectionComment* CIniFileParser::CSection::AddComment(const CStdStr<WCHAR>& text) {
  m_elements.push_back(std::make_unique<CSectionComment>(text));
  return static_cast<CSectionComment*>(m_elements.back().get());
}

CIniFileParser::CSectionEmptyLine* CIniFileParser::CSection::AddEmptyLine() {
  m_elements.push_back(std::make_unique<CSectionEmptyLine>());
  return static_cast<CSectionEmptyLine*>(m_elements.back().get());
}

bool CIniFileParser::CSection::SetString(const CStdStr<WCHAR>& key, const CStdStr<WCHAR>& text, bool insert) {
  CSectionLine* line = nullptr;
  if (FindLine(key, &line)) {
    line->SetValue(text);
  } else {
    AddLine(key, text, insert);
  }
  return true;
}

bool CIniFileParser::CSection::SetUInt8(const CStdStr<WCHAR>& key, std::uint8_t value, bool hex, bool insert) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.2X" : u"%hu", static_cast<unsigned>(value));
  return SetString(key, text, insert);
}

bool CIniFileParser::CSection::SetUInt16(const CStdStr<WCHAR>& key, std::uint16_t value, bool hex, bool insert) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.4X" : u"%hu", static_cast<unsigned>(value));
  return SetString(key, text, insert);
}

bool CIniFileParser::CSection::SetUInt32(const CStdStr<WCHAR>& key, std::uint32_t value, bool hex, bool insert) {
  CStdStr<WCHAR> text;
  text.Format(hex ? u"0x%.8X" : u"%u", value);
  return SetString(key, text, insert);
}

bool CIniFileParser::CSection::SetDate(const CStdStr<WCHAR>& key, korvel::exchange::TimeValue time, bool insert) {
  CStdStr<WCHAR> text;
  CAsciiDataConversion::DateToText(time, text);
  return SetString(key, text, insert);
}

bool CIniFileParser::CSection::SetTime(const CStdStr<WCHAR>& key, korvel::exchange::TimeValue time, bool insert) {
  CStdStr<WCHAR> text;
  CAsciiDataConversion::TimeToText(time, text);
  return SetString(key, text, insert);
}

// ---- the parser ---------------------------------------------------------------------------------------

CIniFileParser::CIniFileParser() = default;
CIniFileParser::~CIniFileParser() = default;

void CIniFileParser::Reset() {
  m_elements.clear();
  m_sectionNames.clear();
  m_sErrorText.clear();
  m_sectionCursor = m_elements.end();
}

bool CIniFileParser::Load() {
  if (m_pFile == nullptr || m_bFileAttached == 0) return false;
  Reset();
  m_encoding = Encoding::Cp1252;
  std::string bytes;
  try {
    m_pFile->SeekToBegin();
    std::vector<char> block(static_cast<std::size_t>(kBufferCapacity));
    for (UINT got = m_pFile->Read(block.data(), kBufferCapacity); got > 0;
         got = m_pFile->Read(block.data(), kBufferCapacity)) {
      bytes.append(block.data(), got);
    }
  } catch (const CException&) {
    // A file that cannot be read to its end ends the load like a syntax error without a report.
    return false;
  }
  std::size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    m_encoding = Encoding::Utf8WithMark;
    start = 3;
  } else if (IsUtf8BeyondAscii(bytes)) {
    m_encoding = Encoding::Utf8;
  }
  Reader reader(std::move(bytes), m_encoding, start);
  return LoadLines(reader);
}

namespace {

// The bytes a line ends with, from the line end token (none at the end of the file).
std::size_t EndLength(LineEnd end) { return end == LineEnd::CrLf ? 2 : (end == LineEnd::Lf ? 1 : 0); }

// Keeps the line as it was read when the element's own text would write it otherwise.
template <class Element>
void KeepWhenOther(Element& element, std::u16string read, std::u16string_view written) {
  if (read != written) element.KeepRead(std::move(read));
}

}  // namespace

bool CIniFileParser::LoadLines(Reader& reader) {
  while (true) {
    const Token token = reader.Next(true);
    const std::size_t lineStart = reader.LineStart(token.start);
    switch (token.kind) {
      case kOpen: {
        CSection* section = nullptr;
        if (!ReadSectionHeader(reader, lineStart, section)) return false;
        if (!ReadSectionBody(reader, *section)) return false;
        break;
      }
      case kComment: {
        CStdStr<WCHAR> text;
        CLine read;
        ReadComment(reader, lineStart, text, read);
        auto comment = std::make_unique<CComment>(text);
        static_cast<CLine&>(*comment) = read;
        m_elements.push_back(std::move(comment));
        break;
      }
      case kLineEnd: {
        auto blank = std::make_unique<CEmptyLine>();
        blank->end = token.end;
        KeepWhenOther(*blank, reader.Text(lineStart, token.start), u"");
        m_elements.push_back(std::move(blank));
        break;
      }
      case kEndOfFile: {
        // Blanks after the last line end are a last line of their own.
        std::u16string blanks;
        if (reader.TakeTrailingBlanks(lineStart, blanks)) {
          auto blank = std::make_unique<CEmptyLine>();
          blank->end = LineEnd::None;
          blank->KeepRead(std::move(blanks));
          m_elements.push_back(std::move(blank));
        }
        return true;
      }
      default: return false;
    }
  }
}

bool CIniFileParser::ReadSectionHeader(Reader& reader, std::size_t lineStart, CSection*& section) {
  const Token name = reader.Next(true);
  if (name.kind != kText) {
    ReportError(name);
    return false;
  }
  const Token close = reader.Next(true);
  if (close.kind != kClose) {
    ReportError(close);
    return false;
  }
  section = AddSection(name.text);
  // The rest of the line is skipped.
  while (true) {
    const Token rest = reader.Next(true);
    if (rest.kind == kLineEnd) {
      section->end = rest.end;
      KeepWhenOther(*section, reader.Text(lineStart, rest.start), u"[" + std::u16string(OneLine(name.text)) + u"]");
      return true;
    }
    if (rest.kind == kEndOfFile) {
      section->end = LineEnd::None;
      ReportError(rest);
      return false;
    }
  }
}

bool CIniFileParser::ReadSectionBody(Reader& reader, CSection& section) {
  while (true) {
    const Token token = reader.Next(true);
    const std::size_t lineStart = reader.LineStart(token.start);
    switch (token.kind) {
      case kText:
        // Blanks alone (a vertical tab, a form feed) are no key, as "=" at the start of a line is none:
        // taken as the empty key, the line would be written as "=", which no longer reads.
        if (token.text.empty()) {
          ReportError(reader.Next(true));
          return false;
        }
        if (!ReadKeyLine(reader, section, lineStart, token)) {
          ReportError(token, token.text);
          return false;
        }
        break;
      case kComment: {
        CStdStr<WCHAR> text;
        CLine read;
        ReadComment(reader, lineStart, text, read);
        static_cast<CLine&>(*section.AddComment(text)) = read;
        break;
      }
      case kLineEnd: {
        CSectionEmptyLine* blank = section.AddEmptyLine();
        blank->end = token.end;
        KeepWhenOther(*blank, reader.Text(lineStart, token.start), u"");
        break;
      }
      case kEndOfFile: {
        std::u16string blanks;
        if (reader.TakeTrailingBlanks(lineStart, blanks)) {
          CSectionEmptyLine* blank = section.AddEmptyLine();
          blank->end = LineEnd::None;
          blank->KeepRead(std::move(blanks));
        }
        return true;
      }
      case kOpen: reader.PushBack(); return true;
      default: ReportError(token); return false;
    }
  }
}

bool CIniFileParser::ReadKeyLine(Reader& reader, CSection& section, std::size_t lineStart, const Token& key) {
  const Token equals = reader.Next(true);
  if (equals.kind != kEquals) {
    ReportError(equals, key.text);
    return false;
  }
  // The value is the rest of the line (the token rules are a key's), up to a lone CR, which drops what
  // follows it on the line.
  const std::size_t restStart = reader.Position();
  std::size_t restEnd = restStart;
  bool cut = false;
  LineEnd end = LineEnd::None;
  std::size_t lineEnd = restStart;
  for (int c = reader.Get(); c >= 0; c = reader.Get()) {
    if (c == '\n') {
      end = LineEnd::Lf;
      break;
    }
    if (c == '\r') {
      const int next = reader.Get();
      if (next == '\n') {
        end = LineEnd::CrLf;
        break;
      }
      if (next >= 0) reader.PushBack();
      cut = true;
      continue;
    }
    if (!cut) restEnd = reader.Position();
  }
  lineEnd = reader.Position() - EndLength(end);
  const std::u16string rest = reader.Text(restStart, restEnd);
  if (end == LineEnd::None && !cut && Trimmed(rest).empty()) {
    // The file ends after "=" and blanks: it was cut off there.
    ReportError(reader.Next(true));
    return false;
  }
  CStdStr<WCHAR> value(ValueOfRest(rest));
  // A line in the form the writer gives (the key at its start, "=" right after it, the value alone) is
  // written from its key and value; any other is kept as it was read.
  const bool plain = !cut && key.start == lineStart && !reader.IsBlankAt(equals.start - 1) &&
                     rest == static_cast<const std::u16string&>(value) && WrittenValue(value) == value;
  CSectionLine* line = section.AddLine(key.text, value, false);
  line->end = end;
  if (!plain) line->KeepRead(reader.Text(lineStart, lineEnd));
  return true;
}

void CIniFileParser::ReadComment(Reader& reader, std::size_t lineStart, CStdStr<WCHAR>& text, CLine& line) {
  std::u16string joined;
  std::size_t lineEnd = 0;
  while (true) {
    const Token token = reader.Next(false);
    if (token.kind == kLineEnd || token.kind == kEndOfFile) {
      line.end = token.kind == kLineEnd ? token.end : LineEnd::None;
      lineEnd = token.start;
      break;
    }
    joined += token.text;
  }
  text = std::move(joined);
  const std::u16string read = reader.Text(lineStart, lineEnd);
  if (read != u";" + std::u16string(text)) line.KeepRead(read);
}

void CIniFileParser::ReportError(const Token& token) { ReportError(token, token.text); }

void CIniFileParser::ReportError(const Token& token, const CStdStr<WCHAR>& text) {
  unsigned id = IDS_INI_BAD_SYMBOL;
  if (token.kind == kLineEnd) id = IDS_INI_NEW_LINE;
  if (token.kind == kLoneCr) id = IDS_INI_CARRIAGE_RETURN;
  if (token.kind == kLoneLf) id = IDS_INI_LINE_FEED;
  if (token.kind == kEndOfFile) id = IDS_INI_END_OF_FILE;
  const CStdStr<WCHAR> format(id);
  m_sErrorText.clear();
  if (id == IDS_INI_BAD_SYMBOL) {
    m_sErrorText.Format(format.c_str(), token.line, token.column, text.c_str());
  } else {
    m_sErrorText.Format(format.c_str(), token.line, token.column);
  }
  if (showErrors == 1) ShowMessageDialog(0, m_sErrorText);
}

bool CIniFileParser::WriteElements(std::string& out, Encoding encoding) const {
  if (encoding == Encoding::Utf8WithMark) out += "\xEF\xBB\xBF";
  bool first = true;
  LineEnd pending = LineEnd::None;
  for (const auto& element : m_elements) {
    if (!first) out += EndBytes(pending == LineEnd::None ? LineEnd::CrLf : pending);
    first = false;
    if (!element->WriteElement(out, encoding)) return false;
    pending = element->end;
    if (element->IsSection()) {
      const auto& lines = static_cast<const CSection&>(*element).GetElements();
      if (!lines.empty()) pending = lines.back()->end;
    }
  }
  if (!first) out += EndBytes(pending);
  return true;
}

bool CIniFileParser::FitsCp1252() const {
  const auto fits = [](const auto& element) {
    if (!FitsCp1252Text(element.GetText())) return false;
    if (!element.IsLine()) return true;
    return FitsCp1252Text(static_cast<const CSectionLine&>(element).GetValue());
  };
  for (const auto& element : m_elements) {
    if (!FitsCp1252Text(element->GetText())) return false;
    if (!element->IsSection()) continue;
    for (const auto& line : static_cast<const CSection&>(*element).GetElements()) {
      if (!fits(*line)) return false;
    }
  }
  return true;
}

bool CIniFileParser::Save() {
  m_sErrorText.clear();
  if (m_pFile == nullptr || m_bFileAttached == 0) return false;
  // A line kept as it was read came from the file's own encoding, which holds its characters; a text the
  // parser was given may need UTF-8.
  if (m_encoding == Encoding::Cp1252 && utf8WhenNeeded && !FitsCp1252()) m_encoding = Encoding::Utf8;
  std::string out;
  if (!WriteElements(out, m_encoding)) return false;
  // Windows-1252 bytes that happen to form UTF-8 beyond ASCII ("â‚¬" is the UTF-8 of "€") would be read
  // back as UTF-8 and change the texts: such a file is written as UTF-8.
  if (m_encoding == Encoding::Cp1252 && utf8WhenNeeded && IsUtf8BeyondAscii(out)) {
    m_encoding = Encoding::Utf8;
    out.clear();
    if (!WriteElements(out, m_encoding)) return false;
  }
  try {
    m_pFile->SeekToBegin();
    m_pFile->SetLength(0);
    if (!out.empty()) m_pFile->Write(out.data(), static_cast<UINT>(out.size()));
    return true;
  } catch (const CException&) {
    return false;
  }
}

void CIniFileParser::NoteSectionAdded(const CStdStr<WCHAR>& name) { ++m_sectionNames[Folded(name)]; }

void CIniFileParser::NoteSectionRemoved(const CStdStr<WCHAR>& name) {
  auto found = m_sectionNames.find(Folded(name));
  if (found != m_sectionNames.end() && --found->second <= 0) m_sectionNames.erase(found);
}

bool CIniFileParser::FindSection(const CStdStr<WCHAR>& name, CSection** section) {
  // A name that no section has is answered at once; the cursor stays where it was, as after a round.
  if (m_sectionNames.find(Folded(name)) == m_sectionNames.end()) return false;
  const auto found = FindRound(m_elements, m_sectionCursor, [&name](const CElement& element) {
    return element.IsSection() && EqualNoCase(element.GetText(), name);
  });
  if (found == m_elements.end()) return false;
  if (section != nullptr) *section = static_cast<CSection*>(found->get());
  return true;
}

CIniFileParser::CSection* CIniFileParser::FirstSection(const CStdStr<WCHAR>& name) const {
  if (m_sectionNames.find(Folded(name)) == m_sectionNames.end()) return nullptr;
  for (const auto& element : m_elements) {
    if (element->IsSection() && EqualNoCase(element->GetText(), name)) return static_cast<CSection*>(element.get());
  }
  return nullptr;
}

bool CIniFileParser::GetSectionNames(std::vector<CStdStr<WCHAR>>* names, const CStdStr<WCHAR>& filter) {
  if (names == nullptr) return false;
  names->clear();
  for (const auto& element : m_elements) {
    if (!element->IsSection()) continue;
    if (!filter.empty() && !MatchWildcard(element->GetText(), filter)) continue;
    names->push_back(element->GetText());
  }
  return true;
}

bool CIniFileParser::GetPreviousSectionName(CStdStr<WCHAR>& name) {
  if (m_elements.empty()) return false;
  auto it = m_sectionCursor;
  if (it == m_elements.end() || it == m_elements.begin()) {
    it = std::prev(m_elements.end());
  } else {
    --it;
  }
  while (true) {
    if ((*it)->IsSection()) {
      name = (*it)->GetText();
      m_sectionCursor = it;
      return true;
    }
    if (it == m_elements.begin()) return false;
    --it;
  }
}

CIniFileParser::CSection* CIniFileParser::AddSection(const CStdStr<WCHAR>& name) {
  m_elements.push_back(std::make_unique<CSection>(name));
  NoteSectionAdded(name);
  return static_cast<CSection*>(m_elements.back().get());
}

CIniFileParser::CComment* CIniFileParser::AddComment(const CStdStr<WCHAR>& text) {
  m_elements.push_back(std::make_unique<CComment>(text));
  return static_cast<CComment*>(m_elements.back().get());
}

CIniFileParser::CEmptyLine* CIniFileParser::AddEmptyLine() {
  m_elements.push_back(std::make_unique<CEmptyLine>());
  return static_cast<CEmptyLine*>(m_elements.back().get());
}

CIniFileParser::CSection* CIniFileParser::InsertSectionAfter(const CStdStr<WCHAR>& name,
                                                             const CStdStr<WCHAR>& existing) {
  auto place = m_elements.begin();
  for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
    if ((*it)->IsSection() && EqualNoCase((*it)->GetText(), existing)) {
      place = std::next(it);
      break;
    }
  }
  auto inserted = m_elements.insert(place, std::make_unique<CSection>(name));
  NoteSectionAdded(name);
  return static_cast<CSection*>(inserted->get());
}

bool CIniFileParser::RemoveSection(const CStdStr<WCHAR>& name) {
  for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
    if (!(*it)->IsSection() || !EqualNoCase((*it)->GetText(), name)) continue;
    NoteSectionRemoved((*it)->GetText());
    m_elements.erase(it);
    m_sectionCursor = m_elements.end();
    return true;
  }
  return false;
}

bool CIniFileParser::GetValue(CSection* section, const CStdStr<WCHAR>& key, CStdStr<WCHAR>& value) {
  CSectionLine* line = nullptr;
  if (section == nullptr || !section->FindLine(key, &line)) return false;
  value = line->GetValue();
  return true;
}

bool CIniFileParser::GetValue(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, CStdStr<WCHAR>& value) {
  CSection* found = nullptr;
  return FindSection(section, &found) && GetValue(found, key, value);
}

bool CIniFileParser::GetUInt8(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, std::uint8_t& value) {
  CStdStr<WCHAR> text;
  return GetValue(section, key, text) && CAsciiDataConversion::TextToUInt8(text, value);
}

bool CIniFileParser::GetUInt16(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, std::uint16_t& value) {
  CStdStr<WCHAR> text;
  return GetValue(section, key, text) && CAsciiDataConversion::TextToUInt16(text, value);
}

bool CIniFileParser::GetUInt32(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key, std::uint32_t& value) {
  CStdStr<WCHAR> text;
  return GetValue(section, key, text) && CAsciiDataConversion::TextToUInt32(text, value);
}

bool CIniFileParser::GetDate(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key,
                             korvel::exchange::TimeValue& time) {
  CStdStr<WCHAR> text;
  return GetValue(section, key, text) && CAsciiDataConversion::TextToDate(text, time);
}

bool CIniFileParser::GetTime(const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key,
                             korvel::exchange::TimeValue& time) {
  CStdStr<WCHAR> text;
  return GetValue(section, key, text) && CAsciiDataConversion::TextToTime(text, time);
}
