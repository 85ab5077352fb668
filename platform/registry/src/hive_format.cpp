// A hive file is UTF-8 text, one record a line, written in full on every change:
//
//   KORVEL REGISTRY HIVE 1
//   V "name" <type> <data>          values of the hive's root key
//   K "name" "name" ...             a key, by its full path of names from the root; its parent came before
//   V "name" <type> <data>          values of that key, in their enumeration order
//   ...
//   END
//
// <type> is the value type in decimal. <data> is either a quoted text, used for the string types when the
// byte count is even (the UTF-16 units, terminating zeros included, so the bytes come back exactly), or
// 'x' followed by the bytes in hexadecimal (every other value; 'x' alone for no data).
// Inside quotes: printable ASCII as it is, other characters as UTF-8, and the escapes \\ \" \0 \t \n \r
// and \uXXXX (any other control character and any lone surrogate half), so any name and any data survive.
// The closing END line tells a complete file from a cut one. Blank lines (empty, or spaces and tabs only)
// are skipped wherever they are, as a hand-edited file may have them; they are never written. Anything
// else makes the file damaged.
#include "hive_format.h"

#include <charconv>
#include <cstdint>

#include "platform/registry/registry.h"

namespace korvel::registry::detail {

namespace {

constexpr std::string_view kHeader = "KORVEL REGISTRY HIVE 1";
constexpr std::string_view kEnd = "END";
constexpr char kHex[] = "0123456789abcdef";

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendQuoted(std::string& out, std::u16string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    switch (c) {
      case u'\\': out += "\\\\"; continue;
      case u'"': out += "\\\""; continue;
      case 0: out += "\\0"; continue;
      case u'\t': out += "\\t"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      default: break;
    }
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (c < 0x20 || c == 0x7F || high || low) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    } else {
      AppendUtf8(out, c);
    }
  }
  out += '"';
}

void AppendData(std::string& out, DWORD type, const std::vector<BYTE>& data) {
  if (IsStringType(type) && data.size() % 2 == 0) {
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    AppendQuoted(out, units);
    return;
  }
  out += 'x';
  for (BYTE b : data) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

void WriteKey(std::string& out, const Key& key, std::vector<const Key*>& path) {
  if (!path.empty()) {
    out += 'K';
    for (const Key* k : path) {
      out += ' ';
      AppendQuoted(out, k->name);
    }
    out += '\n';
  }
  for (const Value& v : key.values) {
    out += "V ";
    AppendQuoted(out, v.name);
    out += ' ';
    out += std::to_string(v.type);
    out += ' ';
    AppendData(out, v.type, v.data);
    out += '\n';
  }
  for (const Key& sub : key.subkeys) {
    if (sub.isVolatile) continue;
    path.push_back(&sub);
    WriteKey(out, sub, path);
    path.pop_back();
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one line's fields from left to right; every reader returns false on the first thing out of place.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : s_(line) {}

  bool AtEnd() const { return pos_ == s_.size(); }

  bool Space() {
    if (pos_ >= s_.size() || s_[pos_] != ' ') return false;
    ++pos_;
    return true;
  }

  bool Quoted(std::u16string& out) {
    out.clear();
    if (pos_ >= s_.size() || s_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (!Escape(out)) return false;
      } else if (c < 0x80) {
        if (c < 0x20 || c == 0x7F) return false;
        out += static_cast<char16_t>(c);
        ++pos_;
      } else if (!Utf8(out)) {
        return false;
      }
    }
    return false;  // no closing quote
  }

  bool Number(DWORD& out) {
    const char* first = s_.data() + pos_;
    const char* last = s_.data() + s_.size();
    if (first == last || *first < '0' || *first > '9') return false;
    auto [ptr, ec] = std::from_chars(first, last, out, 10);
    if (ec != std::errc()) return false;
    pos_ += static_cast<std::size_t>(ptr - first);
    return true;
  }

  bool Data(DWORD type, std::vector<BYTE>& out) {
    out.clear();
    if (pos_ < s_.size() && s_[pos_] == '"') {
      std::u16string units;
      if (!IsStringType(type) || !Quoted(units)) return false;
      out.reserve(units.size() * 2);
      for (char16_t u : units) {
        out.push_back(static_cast<BYTE>(u & 0xFF));
        out.push_back(static_cast<BYTE>(u >> 8));
      }
      return true;
    }
    if (pos_ >= s_.size() || s_[pos_] != 'x') return false;
    ++pos_;
    while (pos_ < s_.size()) {
      if (pos_ + 1 >= s_.size()) return false;
      const int hi = HexDigit(s_[pos_]);
      const int lo = HexDigit(s_[pos_ + 1]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<BYTE>(hi << 4 | lo));
      pos_ += 2;
    }
    return true;
  }

 private:
  bool Escape(std::u16string& out) {
    if (pos_ + 1 >= s_.size()) return false;
    const char e = s_[pos_ + 1];
    pos_ += 2;
    switch (e) {
      case '\\': out += u'\\'; return true;
      case '"': out += u'"'; return true;
      case '0': out += u'\0'; return true;
      case 't': out += u'\t'; return true;
      case 'n': out += u'\n'; return true;
      case 'r': out += u'\r'; return true;
      case 'u': {
        if (pos_ + 4 > s_.size()) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
          const int d = HexDigit(s_[pos_ + i]);
          if (d < 0) return false;
          v = v << 4 | static_cast<unsigned>(d);
        }
        pos_ += 4;
        out += static_cast<char16_t>(v);
        return true;
      }
      default: return false;
    }
  }

  // One strictly well-formed UTF-8 sequence of a character outside ASCII.
  bool Utf8(std::u16string& out) {
    const unsigned char lead = static_cast<unsigned char>(s_[pos_]);
    int extra;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (pos_ + static_cast<std::size_t>(extra) >= s_.size()) return false;
    for (int i = 1; i <= extra; ++i) {
      const unsigned char t = static_cast<unsigned char>(s_[pos_ + i]);
      if ((t & 0xC0) != 0x80) return false;
      c = c << 6 | (t & 0x3F);
    }
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    pos_ += static_cast<std::size_t>(extra) + 1;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// A line a person may leave when editing the file by hand: nothing, or only spaces and tabs.
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool ReadKeyLine(LineReader& r, Key& root, Key*& current) {
  std::vector<std::u16string> names;
  while (!r.AtEnd()) {
    std::u16string name;
    if (!r.Space() || !r.Quoted(name) || name.empty()) return false;
    names.push_back(std::move(name));
  }
  if (names.empty()) return false;
  Key* parent = &root;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    parent = parent->FindSubkey(Fold(names[i]));
    if (parent == nullptr) return false;  // a parent that did not come before
  }
  if (parent->FindSubkey(Fold(names.back())) != nullptr) return false;  // the same key twice
  current = &parent->AddSubkey(names.back(), false);
  return true;
}

bool ReadValueLine(LineReader& r, Key& key) {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!r.Space() || !r.Quoted(name) || !r.Space() || !r.Number(type) || !r.Space() || !r.Data(type, data) || !r.AtEnd())
    return false;
  if (key.FindValue(Fold(name)) != nullptr) return false;
  key.SetValue(name, type, std::move(data));
  return true;
}

}  // namespace

std::string WriteHiveText(const Key& root) {
  std::string out(kHeader);
  out += '\n';
  std::vector<const Key*> path;
  WriteKey(out, root, path);
  out += kEnd;
  out += '\n';
  return out;
}

bool ReadHiveText(std::string_view text, Key& root, std::string& error) {
  std::size_t lineNo = 0;
  bool headed = false;
  bool ended = false;
  Key* current = &root;
  while (!text.empty()) {
    ++lineNo;
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      error = "line " + std::to_string(lineNo) + ": cut off";
      return false;
    }
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    if (IsBlank(line)) continue;
    if (ended) {
      error = "line " + std::to_string(lineNo) + ": text after the end";
      return false;
    }
    bool ok;
    if (!headed) {
      ok = headed = line == kHeader;
    } else if (line == kEnd) {
      ended = true;
      ok = true;
    } else {
      LineReader r(line.substr(1));
      ok = (line[0] == 'K' && ReadKeyLine(r, root, current)) || (line[0] == 'V' && ReadValueLine(r, *current));
    }
    if (!ok) {
      error = "line " + std::to_string(lineNo) + (headed ? ": malformed" : ": not a hive file");
      return false;
    }
  }
  if (!ended) {
    error = lineNo == 0 ? "empty file" : "cut off after line " + std::to_string(lineNo);
    return false;
  }
  return true;
}

}  // namespace korvel::registry::detail
