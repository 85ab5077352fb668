// The resource script compiler: a small preprocessor (#include, #define, conditionals), a lexer with the
// RC string rules and a parser for the statements our scripts use. Errors carry file:line.
#include "platform/resources/compiler.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "platform/resources/symbols.h"
#include "platform/text/codec.h"
#include "platform/version/version.h"

namespace korvel::resources {
namespace {

namespace fs = std::filesystem;

struct CompileError {
  int file;
  int line;
  std::string message;
};

enum class Tok { Ident, Number, String, Punct, Newline, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;     // identifier, punctuation, number digits, raw string contents
  std::u16string wide;  // string value after escapes
  DWORD number = 0;
  int file = 0;
  int line = 0;
  bool spaceBefore = false;  // white space precedes the token (tells "NAME(" from "NAME (" in #define)
};

// Headers of the original platform's SDK that scripts include for the symbols built into symbols.h.
bool IsSdkHeader(std::string name) {
  static const std::set<std::string> kHeaders = {
      "windows.h", "winres.h",  "winresrc.h", "afxres.h", "winver.h",  "verrsrc.h",  "commctrl.h", "richedit.h",
      "dlgs.h",    "winuser.h", "winnt.h",    "prsht.h",  "afxres.rc", "winuser.rh", "ntverp.h",   "sdkddkver.h"};
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return kHeaders.count(fs::path(name).filename().string()) != 0;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// ---- Lexer ---------------------------------------------------------------------------------------------

class Lexer {
 public:
  Lexer(const std::string& text, int file, bool& cp1252) : s_(text), file_(file), cp1252_(cp1252) {}

  Token Next() {
    Token t = Scan();
    t.spaceBefore = space_;
    space_ = false;
    return t;
  }

 private:
  Token Scan() {
    for (;;) {
      if (pos_ >= s_.size()) return Make(Tok::End);
      const char c = s_[pos_];
      if (c == '\n') {
        Token t = Make(Tok::Newline);
        ++pos_;
        ++line_;
        return t;
      }
      if (c == '\\' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == '\n' || s_[pos_ + 1] == '\r')) {
        // Line continuation (directives).
        pos_ += s_[pos_ + 1] == '\r' && pos_ + 2 < s_.size() && s_[pos_ + 2] == '\n' ? 3 : 2;
        ++line_;
        space_ = true;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
        space_ = true;
        continue;
      }
      if (c == '/' && Peek(1) == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
        continue;
      }
      if (c == '/' && Peek(1) == '*') {
        const int startLine = line_;
        pos_ += 2;
        while (pos_ < s_.size() && !(s_[pos_] == '*' && Peek(1) == '/')) {
          if (s_[pos_] == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= s_.size()) throw CompileError{file_, startLine, "unterminated comment"};
        pos_ += 2;
        space_ = true;
        continue;
      }
      if (c == '"') return String(false);
      if ((c == 'L' || c == 'l') && Peek(1) == '"') {
        ++pos_;
        return String(true);
      }
      if (std::isdigit(static_cast<unsigned char>(c))) return Number();
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        Token t = Make(Tok::Ident);
        // Words may be bare file names (res\app.ico), so they take '.', '\' and '/' too.
        while (pos_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.' ||
                s_[pos_] == '\\' || (s_[pos_] == '/' && Peek(1) != '/' && Peek(1) != '*'))) {
          t.text.push_back(s_[pos_++]);
        }
        return t;
      }
      Token t = Make(Tok::Punct);
      t.text = std::string(1, c);
      ++pos_;
      // Two-character operators of #if expressions.
      static const std::set<std::string> kPairs = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
      if (pos_ < s_.size() && kPairs.count(t.text + s_[pos_])) t.text.push_back(s_[pos_++]);
      return t;
    }
  }

  char Peek(std::size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
  Token Make(Tok kind) const {
    Token t;
    t.kind = kind;
    t.file = file_;
    t.line = line_;
    return t;
  }

  Token Number() {
    Token t = Make(Tok::Number);
    std::uint64_t v = 0;
    if (s_[pos_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
      pos_ += 2;
      if (!std::isxdigit(static_cast<unsigned char>(Peek(0)))) throw CompileError{file_, line_, "malformed number"};
      while (std::isxdigit(static_cast<unsigned char>(Peek(0)))) {
        const char d = s_[pos_++];
        v = v * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10));
        if (v > 0xFFFFFFFFull) throw CompileError{file_, line_, "number out of range"};
      }
    } else {
      while (std::isdigit(static_cast<unsigned char>(Peek(0)))) {
        v = v * 10 + static_cast<unsigned>(s_[pos_++] - '0');
        if (v > 0xFFFFFFFFull) throw CompileError{file_, line_, "number out of range"};
      }
    }
    while (Peek(0) == 'L' || Peek(0) == 'l' || Peek(0) == 'U' || Peek(0) == 'u') ++pos_;
    if (std::isalnum(static_cast<unsigned char>(Peek(0))) || Peek(0) == '_') {
      throw CompileError{file_, line_, "malformed number"};
    }
    t.number = static_cast<DWORD>(v);
    t.text = std::to_string(v);
    return t;
  }

  // RC string rules: "" is a quote; \a \b \f \n \r \t \v \\ \" \' escapes; \ooo octal (up to 3 digits);
  // \x with up to 4 hex digits in wide strings and 2 in narrow ones. Other text is in the script's code
  // page (UTF-8, or Windows-1252 after #pragma code_page(1252)).
  Token String(bool wide) {
    Token t = Make(Tok::String);
    ++pos_;  // opening quote
    std::string run;
    const auto flush = [&] {
      t.wide += cp1252_ ? text::Cp1252ToUtf16(run) : text::Utf8ToUtf16(run);
      run.clear();
    };
    for (;;) {
      if (pos_ >= s_.size() || s_[pos_] == '\n') throw CompileError{file_, t.line, "unterminated string"};
      const char c = s_[pos_++];
      if (c == '"') {
        if (Peek(0) == '"') {
          run.push_back('"');
          t.text += "\"\"";
          ++pos_;
          continue;
        }
        break;
      }
      t.text.push_back(c);
      if (c != '\\') {
        run.push_back(c);
        continue;
      }
      if (pos_ >= s_.size()) throw CompileError{file_, t.line, "unterminated string"};
      const char e = s_[pos_++];
      t.text.push_back(e);
      static const std::map<char, char16_t> kSimple = {{'a', 7}, {'b', 8},  {'f', 12},     {'n', 10},   {'r', 13},
                                                       {'t', 9}, {'v', 11}, {'\\', u'\\'}, {'"', u'"'}, {'\'', u'\''}};
      if (const auto it = kSimple.find(e); it != kSimple.end()) {
        flush();
        t.wide.push_back(it->second);
      } else if (e >= '0' && e <= '7') {
        unsigned v = static_cast<unsigned>(e - '0');
        for (int i = 0; i < 2 && Peek(0) >= '0' && Peek(0) <= '7'; ++i)
          v = v * 8 + static_cast<unsigned>(s_[pos_++] - '0');
        flush();
        t.wide.push_back(static_cast<char16_t>(v));
      } else if (e == 'x' || e == 'X') {
        unsigned v = 0;
        int digits = 0;
        while (digits < (wide ? 4 : 2) && std::isxdigit(static_cast<unsigned char>(Peek(0)))) {
          const char d = s_[pos_++];
          v = v * 16 + static_cast<unsigned>(
                           std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10));
          ++digits;
        }
        if (digits == 0) throw CompileError{file_, t.line, "\\x without hexadecimal digits"};
        flush();
        t.wide.push_back(static_cast<char16_t>(v));
      } else {
        // Not an escape: the backslash stays, as the original compiler keeps it.
        run.push_back('\\');
        run.push_back(e);
      }
    }
    flush();
    return t;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  int file_;
  int line_ = 1;
  bool space_ = false;
  bool& cp1252_;
};

// ---- Preprocessor ----------------------------------------------------------------------------------------

class Preprocessor {
 public:
  Preprocessor(std::vector<std::string>& files, std::vector<std::string> includeDirs)
      : files_(files), includeDirs_(std::move(includeDirs)) {}

  std::vector<Token> Run(const std::string& path) {
    Include(path, 0, 0);
    Token end;
    end.kind = Tok::End;
    end.file = 0;
    end.line = lastLine_;
    out_.push_back(end);
    return std::move(out_);
  }

 private:
  struct Macro {
    std::vector<Token> body;
    bool functionLike = false;
  };
  struct Cond {
    bool active;  // this branch is being compiled
    bool taken;   // some branch of the group has been compiled
    bool parentActive;
  };

  static std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return ok ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : std::string();
  }

  void Include(const std::string& path, int fromFile, int fromLine) {
    if (depth_ > 32) throw CompileError{fromFile, fromLine, "#include nested too deeply"};
    bool ok = false;
    std::string text = ReadFile(path, ok);
    if (!ok) throw CompileError{fromFile, fromLine, "cannot read '" + path + "'"};
    // Scripts saved by Windows editors start with a byte order mark, and some are UTF-16.
    if (text.starts_with("\xEF\xBB\xBF")) {
      text.erase(0, 3);
    } else if (text.starts_with("\xFF\xFE")) {
      std::u16string wide((text.size() - 2) / 2, u'\0');
      for (std::size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 + 2 * i]) |
                                        (static_cast<unsigned char>(text[3 + 2 * i]) << 8));
      }
      text = text::Utf16ToUtf8(wide);
    }
    const int file = static_cast<int>(files_.size());
    files_.push_back(path);
    ++depth_;
    bool cp1252 = false;
    Lexer lex(text, file, cp1252);
    const std::size_t condDepth = conds_.size();
    bool lineStart = true;
    for (;;) {
      Token t = lex.Next();
      if (t.kind == Tok::End) {
        lastLine_ = t.line;
        break;
      }
      if (t.kind == Tok::Newline) {
        lineStart = true;
        continue;
      }
      if (lineStart && t.kind == Tok::Punct && t.text == "#") {
        std::vector<Token> line;
        for (Token d = lex.Next(); d.kind != Tok::Newline && d.kind != Tok::End; d = lex.Next()) line.push_back(d);
        Directive(line, t, file, cp1252);
        continue;  // the newline ending the directive was consumed
      }
      lineStart = false;
      if (Active()) Emit(t, 0);
    }
    if (conds_.size() != condDepth) throw CompileError{file, lastLine_, "#if without #endif"};
    --depth_;
  }

  bool Active() const { return conds_.empty() || conds_.back().active; }

  void Emit(const Token& t, int depth) {
    if (t.kind == Tok::Ident) {
      const auto it = macros_.find(t.text);
      if (it != macros_.end()) {
        if (it->second.functionLike)
          throw CompileError{t.file, t.line, "function-like macro '" + t.text + "' is not supported"};
        if (depth > 64) throw CompileError{t.file, t.line, "macro '" + t.text + "' expands recursively"};
        for (Token b : it->second.body) {
          b.file = t.file;
          b.line = t.line;
          Emit(b, depth + 1);
        }
        return;
      }
    }
    out_.push_back(t);
  }

  void Directive(const std::vector<Token>& line, const Token& hash, int file, bool& cp1252) {
    if (line.empty()) return;  // a lone '#'
    const std::string name = line[0].text;
    const auto fail = [&](const std::string& msg) { throw CompileError{file, hash.line, msg}; };
    if (name == "ifdef" || name == "ifndef") {
      if (line.size() < 2 || line[1].kind != Tok::Ident) fail("#" + name + " needs a name");
      const bool defined = macros_.count(line[1].text) != 0;
      PushCond(name == "ifdef" ? defined : !defined);
    } else if (name == "if") {
      PushCond(Active() && EvalCondition(line, 1, file, hash.line));
    } else if (name == "elif") {
      if (conds_.empty()) fail("#elif without #if");
      Cond& c = conds_.back();
      const bool take = c.parentActive && !c.taken && EvalCondition(line, 1, file, hash.line);
      c.active = take;
      c.taken = c.taken || take;
    } else if (name == "else") {
      if (conds_.empty()) fail("#else without #if");
      Cond& c = conds_.back();
      c.active = c.parentActive && !c.taken;
      c.taken = true;
    } else if (name == "endif") {
      if (conds_.empty()) fail("#endif without #if");
      conds_.pop_back();
    } else if (!Active()) {
      return;  // other directives in a skipped branch are not looked at
    } else if (name == "define") {
      if (line.size() < 2 || line[1].kind != Tok::Ident) fail("#define needs a name");
      Macro m;
      std::size_t bodyStart = 2;
      // NAME( directly after the name makes a function-like macro; we record it so a use is reported.
      if (line.size() > 2 && line[2].kind == Tok::Punct && line[2].text == "(" && !line[2].spaceBefore) {
        m.functionLike = true;
      }
      m.body.assign(line.begin() + static_cast<std::ptrdiff_t>(bodyStart), line.end());
      macros_[line[1].text] = std::move(m);
    } else if (name == "undef") {
      if (line.size() < 2) fail("#undef needs a name");
      macros_.erase(line[1].text);
    } else if (name == "include") {
      if (line.size() < 2) fail("#include needs a file name");
      std::string target;
      bool quoted = line[1].kind == Tok::String;
      if (quoted) {
        target = line[1].text;
      } else if (line[1].text == "<") {
        for (std::size_t i = 2; i < line.size() && line[i].text != ">"; ++i) target += line[i].text;
      } else {
        fail("#include needs \"file\" or <file>");
      }
      std::replace(target.begin(), target.end(), '\\', '/');
      const auto found =
          Resolve(target, quoted ? fs::path(files_[static_cast<std::size_t>(file)]).parent_path() : fs::path());
      if (found) {
        Include(*found, file, hash.line);
      } else if (!IsSdkHeader(target)) {
        fail("cannot find include file '" + target + "'");
      }
    } else if (name == "pragma") {
      // code_page(1252) switches the narrow text of this file to Windows-1252; others are ignored.
      if (line.size() >= 5 && line[1].text == "code_page" && line[3].kind == Tok::Number) {
        cp1252 = line[3].number == 1252;
      }
    } else if (name == "error") {
      fail("#error");
    } else if (name == "line") {
      return;
    } else {
      fail("unknown directive #" + name);
    }
  }

  void PushCond(bool value) {
    const bool parent = Active();
    conds_.push_back({parent && value, parent && value, parent});
  }

  // #if expression: defined(X), numbers, macros; undefined names count 0 as in C.
  bool EvalCondition(const std::vector<Token>& line, std::size_t from, int file, int lineNo) {
    std::vector<Token> expr;
    for (std::size_t i = from; i < line.size(); ++i) {
      if (line[i].kind == Tok::Ident && line[i].text == "defined") {
        std::size_t j = i + 1;
        const bool paren = j < line.size() && line[j].text == "(";
        if (paren) ++j;
        if (j >= line.size() || line[j].kind != Tok::Ident) throw CompileError{file, lineNo, "defined needs a name"};
        Token n = line[j];
        n.kind = Tok::Number;
        n.number = macros_.count(line[j].text) ? 1 : 0;
        expr.push_back(n);
        i = paren ? j + 1 : j;
        continue;
      }
      Expand(line[i], expr, 0);
    }
    std::size_t pos = 0;
    const long long v = CondOr(expr, pos, file, lineNo);
    if (pos != expr.size()) throw CompileError{file, lineNo, "malformed #if expression"};
    return v != 0;
  }

  void Expand(const Token& t, std::vector<Token>& out, int depth) {
    const auto it = t.kind == Tok::Ident ? macros_.find(t.text) : macros_.end();
    if (it == macros_.end() || it->second.functionLike || depth > 64) {
      out.push_back(t);
      return;
    }
    for (const Token& b : it->second.body) Expand(b, out, depth + 1);
  }

  long long CondPrimary(const std::vector<Token>& e, std::size_t& p, int file, int line) {
    if (p >= e.size()) throw CompileError{file, line, "malformed #if expression"};
    const Token& t = e[p++];
    if (t.kind == Tok::Number) return t.number;
    if (t.kind == Tok::Ident) {
      DWORD v = 0;
      return FindSymbol(t.text, v) ? v : 0;
    }
    if (t.text == "(") {
      const long long v = CondOr(e, p, file, line);
      if (p >= e.size() || e[p++].text != ")") throw CompileError{file, line, "missing ')' in #if"};
      return v;
    }
    if (t.text == "!") return !CondPrimary(e, p, file, line);
    if (t.text == "-") return -CondPrimary(e, p, file, line);
    if (t.text == "~") return ~CondPrimary(e, p, file, line);
    throw CompileError{file, line, "malformed #if expression"};
  }
  long long CondCompare(const std::vector<Token>& e, std::size_t& p, int file, int line) {
    long long v = CondPrimary(e, p, file, line);
    while (p < e.size() && e[p].kind == Tok::Punct) {
      const std::string op = e[p].text;
      if (op != "==" && op != "!=" && op != "<" && op != ">" && op != "<=" && op != ">=" && op != "+" && op != "-" &&
          op != "|" && op != "&") {
        break;
      }
      ++p;
      const long long r = CondPrimary(e, p, file, line);
      v = op == "=="   ? v == r
          : op == "!=" ? v != r
          : op == "<"  ? v < r
          : op == ">"  ? v > r
          : op == "<=" ? v <= r
          : op == ">=" ? v >= r
          : op == "+"  ? v + r
          : op == "-"  ? v - r
          : op == "|"  ? (v | r)
                       : (v & r);
    }
    return v;
  }
  // || (isOr) over && over the comparisons.
  long long CondLogic(const std::vector<Token>& e, std::size_t& p, int file, int line, bool isOr) {
    const auto operand = [&] { return isOr ? CondLogic(e, p, file, line, false) : CondCompare(e, p, file, line); };
    long long v = operand();
    while (p < e.size() && e[p].text == (isOr ? "||" : "&&")) {
      ++p;
      const long long r = operand();
      v = isOr ? (v || r) : (v && r);
    }
    return v;
  }
  long long CondOr(const std::vector<Token>& e, std::size_t& p, int file, int line) {
    return CondLogic(e, p, file, line, true);
  }

 public:
  std::optional<std::string> Resolve(const std::string& name, const fs::path& relativeTo) const {
    std::vector<fs::path> candidates;
    if (fs::path(name).is_absolute()) {
      candidates.push_back(name);
    } else {
      if (!relativeTo.empty()) candidates.push_back(relativeTo / name);
      for (const auto& dir : includeDirs_) candidates.push_back(fs::path(dir) / name);
    }
    for (const auto& c : candidates) {
      std::error_code ec;
      if (fs::is_regular_file(c, ec)) return c.lexically_normal().string();
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string>& files_;
  std::vector<std::string> includeDirs_;
  std::map<std::string, Macro> macros_;
  std::vector<Cond> conds_;
  std::vector<Token> out_;
  int depth_ = 0;
  int lastLine_ = 0;
};

// ---- Parser --------------------------------------------------------------------------------------------

struct ControlKind {
  const char* keyword;
  const char16_t* className;
  DWORD defaultStyle;
  bool hasText;
};

// Control statements and the styles the original compiler gives them (before WS_CHILD | WS_VISIBLE).
constexpr DWORD kGroup = 0x00020000, kTabStop = 0x00010000, kBorder = 0x00800000;
constexpr ControlKind kControls[] = {
    {"LTEXT", u"STATIC", 0x0000 | kGroup, true},
    {"RTEXT", u"STATIC", 0x0002 | kGroup, true},
    {"CTEXT", u"STATIC", 0x0001 | kGroup, true},
    {"PUSHBUTTON", u"BUTTON", 0x0000 | kTabStop, true},
    {"DEFPUSHBUTTON", u"BUTTON", 0x0001 | kTabStop, true},
    {"PUSHBOX", u"BUTTON", 0x000A | kTabStop, true},
    {"CHECKBOX", u"BUTTON", 0x0002 | kTabStop, true},
    {"AUTOCHECKBOX", u"BUTTON", 0x0003 | kTabStop, true},
    {"STATE3", u"BUTTON", 0x0005 | kTabStop, true},
    {"AUTO3STATE", u"BUTTON", 0x0006 | kTabStop, true},
    {"RADIOBUTTON", u"BUTTON", 0x0004 | kTabStop, true},
    {"AUTORADIOBUTTON", u"BUTTON", 0x0009 | kTabStop, true},
    {"GROUPBOX", u"BUTTON", 0x0007, true},
    {"EDITTEXT", u"EDIT", 0x0000 | kBorder | kTabStop, false},
    {"COMBOBOX", u"COMBOBOX", 0x0001 | kTabStop, false},
    {"LISTBOX", u"LISTBOX", 0x0001 | kBorder, false},
    {"SCROLLBAR", u"SCROLLBAR", 0x0000, false},
    {"ICON", u"STATIC", 0x0003, true},
};

constexpr DWORD kChildVisible = 0x40000000 | 0x10000000;
constexpr DWORD kCaption = 0x00C00000, kSetFont = 0x40;
constexpr DWORD kDefaultDialogStyle = 0x80000000 | 0x00800000 | 0x00080000;  // WS_POPUP|WS_BORDER|WS_SYSMENU

const char16_t* ClassFromAtom(DWORD atom) {
  switch (atom) {
    case 0x80: return u"BUTTON";
    case 0x81: return u"EDIT";
    case 0x82: return u"STATIC";
    case 0x83: return u"LISTBOX";
    case 0x84: return u"SCROLLBAR";
    case 0x85: return u"COMBOBOX";
    default: return nullptr;
  }
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, const std::vector<std::string>& files, const Preprocessor& pp,
         CompileResult& result)
      : t_(std::move(tokens)), files_(files), pp_(pp), r_(result) {}

  void Run() {
    while (Peek().kind != Tok::End) Statement();
  }

 private:
  // -- token helpers --
  const Token& Peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  const Token& Next() {
    const Token& t = Peek();
    if (p_ < t_.size() - 1) ++p_;
    return t;
  }
  [[noreturn]] void Fail(const Token& at, const std::string& msg) const { throw CompileError{at.file, at.line, msg}; }
  bool IsWord(const Token& t, const char* word) const { return t.kind == Tok::Ident && Upper(t.text) == word; }
  bool IsPunct(const Token& t, const char* p) const { return t.kind == Tok::Punct && t.text == p; }
  bool IsBegin(const Token& t) const { return IsWord(t, "BEGIN") || IsPunct(t, "{"); }
  bool IsEnd(const Token& t) const { return IsWord(t, "END") || IsPunct(t, "}"); }
  void OptionalComma() {
    if (IsPunct(Peek(), ",")) Next();
  }
  bool AcceptComma() {
    if (!IsPunct(Peek(), ",")) return false;
    Next();
    return true;
  }
  void ExpectBegin() {
    if (!IsBegin(Peek())) Fail(Peek(), "expected BEGIN, found '" + Describe(Peek()) + "'");
    Next();
  }
  // Memory flags and common options of a resource, then its BEGIN.
  void ResourceHeader() {
    SkipMemoryFlags();
    while (CommonOption()) {
    }
    ExpectBegin();
  }
  // True while a BEGIN ... END block has more items; consumes the END. The end of the file fails.
  bool MoreItems(const char* what) {
    if (IsEnd(Peek())) {
      Next();
      return false;
    }
    if (Peek().kind == Tok::End) Fail(Peek(), std::string(what) + " without END");
    return true;
  }
  std::u16string ExpectString(const char* what) {
    if (Peek().kind != Tok::String)
      Fail(Peek(), std::string("expected ") + what + ", found '" + Describe(Peek()) + "'");
    return Next().wide;
  }
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "end of file";
      case Tok::String: return "\"" + t.text + "\"";
      default: return t.text;
    }
  }

  // -- expressions: | & + - ~ NOT, parentheses, numbers and the built-in symbols --
  DWORD Expr() { return Or(); }
  DWORD Or() {
    DWORD v = And();
    while (IsPunct(Peek(), "|")) {
      Next();
      v |= And();
    }
    return v;
  }
  DWORD And() {
    DWORD v = Add();
    while (IsPunct(Peek(), "&")) {
      Next();
      v &= Add();
    }
    return v;
  }
  DWORD Add() {
    DWORD v = Unary();
    while (IsPunct(Peek(), "+") || IsPunct(Peek(), "-")) {
      const bool plus = Next().text == "+";
      const DWORD r = Unary();
      v = plus ? v + r : v - r;
    }
    return v;
  }
  DWORD Unary() {
    const Token& t = Peek();
    if (IsPunct(t, "-")) {
      Next();
      return 0u - Unary();
    }
    if (IsPunct(t, "~")) {
      Next();
      return ~Unary();
    }
    if (IsWord(t, "NOT")) {
      // NOT X clears X from the style being built (it contributes nothing to the value itself).
      Next();
      notMask_ |= Unary();
      return 0;
    }
    return Primary();
  }
  DWORD Primary() {
    const Token& t = Next();
    if (t.kind == Tok::Number) return t.number;
    if (IsPunct(t, "(")) {
      const DWORD v = Expr();
      if (!IsPunct(Peek(), ")")) Fail(Peek(), "expected ')'");
      Next();
      return v;
    }
    if (t.kind == Tok::Ident) {
      DWORD v = 0;
      if (FindSymbol(t.text, v)) return v;
      Fail(t, "undefined symbol '" + t.text + "'");
    }
    Fail(t, "expected a number, found '" + Describe(t) + "'");
  }
  SHORT Coord() { return static_cast<SHORT>(Expr()); }
  // A style expression applied to `base`: named bits are added, NOT bits removed.
  DWORD Style(DWORD base) {
    notMask_ = 0;
    const DWORD v = Expr();
    return (base | v) & ~notMask_;
  }
  bool StartsExpr(const Token& t) const {
    DWORD v = 0;
    return t.kind == Tok::Number || IsPunct(t, "(") || IsPunct(t, "-") || IsPunct(t, "~") ||
           (t.kind == Tok::Ident && FindSymbol(t.text, v));
  }

  // A resource name: a number (expression) or a name.
  ResId Name() {
    const Token& t = Peek();
    if (StartsExpr(t)) {
      const DWORD v = Expr();
      if (v > 0xFFFF) Fail(t, "resource id " + std::to_string(v) + " is larger than 65535");
      return ResId(static_cast<WORD>(v));
    }
    if (t.kind == Tok::Ident) return ResId::Named(text::Utf8ToUtf16(Next().text));
    if (t.kind == Tok::String) return ResId::Named(Next().wide);
    Fail(t, "expected a resource name, found '" + Describe(t) + "'");
  }

  void SkipMemoryFlags() {
    static const std::set<std::string> kFlags = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                                 "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
    while (Peek().kind == Tok::Ident && kFlags.count(Upper(Peek().text))) Next();
  }

  WORD Language() {
    const DWORD primary = Expr();
    OptionalComma();
    const DWORD sub = Expr();
    return static_cast<WORD>((sub << 10) | (primary & 0x3FF));
  }
  void SetLanguage(WORD lang) {
    if (!haveLanguage_) {
      r_.table.language = lang;
      haveLanguage_ = true;
    }
  }
  // LANGUAGE, CHARACTERISTICS and VERSION before a resource's BEGIN; true when one was consumed.
  bool CommonOption() {
    if (IsWord(Peek(), "LANGUAGE")) {
      Next();
      SetLanguage(Language());
      return true;
    }
    if (IsWord(Peek(), "CHARACTERISTICS") || IsWord(Peek(), "VERSION")) {
      Next();
      Expr();
      return true;
    }
    return false;
  }

  // -- statements --
  void Statement() {
    const Token& first = Peek();
    if (IsWord(first, "LANGUAGE")) {
      Next();
      SetLanguage(Language());
      return;
    }
    if (IsWord(first, "STRINGTABLE")) {
      Next();
      StringTable();
      return;
    }
    const Token nameTok = first;
    const ResId name = Name();
    const Token typeTok = Next();
    const std::string type = typeTok.kind == Tok::Ident ? Upper(typeTok.text) : "";
    if (type == "DIALOG" || type == "DIALOGEX") return Dialog(name, type == "DIALOGEX", nameTok);
    if (type == "MENU" || type == "MENUEX") return MenuStatement(name, type == "MENUEX", nameTok);
    if (type == "ACCELERATORS") return Accelerators(name, nameTok);
    if (type == "VERSIONINFO") return VersionInfoStatement(typeTok);
    static const std::map<std::string, WORD> kFileTypes = {{"ICON", kTypeIcon},     {"BITMAP", kTypeBitmap},
                                                           {"CURSOR", kTypeCursor}, {"HTML", kTypeHtml},
                                                           {"RCDATA", kTypeRcData}, {"MANIFEST", kTypeManifest}};
    ResId fileType;
    if (const auto it = kFileTypes.find(type); it != kFileTypes.end()) {
      fileType = ResId(it->second);
    } else if (typeTok.kind == Tok::Ident) {
      fileType = ResId::Named(text::Utf8ToUtf16(typeTok.text));
    } else if (typeTok.kind == Tok::String) {
      fileType = ResId::Named(typeTok.wide);
    } else if (typeTok.kind == Tok::Number) {
      if (typeTok.number == 0 || typeTok.number > 0xFFFF) Fail(typeTok, "resource type out of range");
      fileType = ResId(static_cast<WORD>(typeTok.number));
    } else {
      Fail(nameTok, "unknown statement '" + Describe(nameTok) + "'");
    }
    SkipMemoryFlags();
    // A custom type is followed by its file name; anything else means the statement is not one we know.
    const Token& fileTok = Peek();
    if (fileTok.kind != Tok::String && !(fileTok.kind == Tok::Ident && fileTok.text.find('.') != std::string::npos)) {
      Fail(typeTok, typeTok.kind == Tok::Ident && kFileTypes.count(type) == 0
                        ? "unknown statement '" + typeTok.text + "'"
                        : "expected a file name after '" + Describe(typeTok) + "'");
    }
    Next();
    FileStatement(fileType, name, fileTok);
  }

  void FileStatement(const ResId& type, const ResId& name, const Token& fileTok) {
    std::string file = fileTok.kind == Tok::String ? text::Utf16ToUtf8(fileTok.wide) : fileTok.text;
    std::replace(file.begin(), file.end(), '\\', '/');
    const auto path = pp_.Resolve(file, fs::path(files_[static_cast<std::size_t>(fileTok.file)]).parent_path());
    if (!path) Fail(fileTok, "cannot find file '" + file + "'");
    std::ifstream in(*path, std::ios::binary);
    if (!in) Fail(fileTok, "cannot read file '" + *path + "'");
    FileResource res;
    res.type = type;
    res.name = name;
    res.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (const FileResource& f : r_.table.files) {
      if (f.type == type && f.name == name)
        Fail(fileTok, "resource '" + file + "' duplicates an earlier type and name");
    }
    r_.inputs.push_back(*path);
    r_.table.files.push_back(std::move(res));
  }

  void StringTable() {
    ResourceHeader();
    while (MoreItems("STRINGTABLE")) {
      const Token at = Peek();
      const DWORD id = Expr();
      if (id > 0xFFFF) Fail(at, "string id " + std::to_string(id) + " is larger than 65535");
      OptionalComma();
      std::u16string text = ExpectString("a string");
      if (!r_.table.strings.emplace(id, std::move(text)).second) {
        Fail(at, "string id " + std::to_string(id) + " is defined twice");
      }
    }
  }

  template <typename Item>
  void CheckUnique(const std::vector<Item>& items, const ResId& id, const Token& at, const char* what) {
    for (const Item& i : items) {
      if (i.id == id) Fail(at, std::string(what) + " '" + Describe(at) + "' is defined twice");
    }
  }

  void Dialog(const ResId& name, bool extended, const Token& at) {
    CheckUnique(r_.table.dialogs, name, at, "dialog");
    DialogTemplate d;
    d.id = name;
    d.extended = extended;
    SkipMemoryFlags();
    d.x = Coord();
    OptionalComma();
    d.y = Coord();
    OptionalComma();
    d.cx = Coord();
    OptionalComma();
    d.cy = Coord();
    if (extended && AcceptComma()) d.helpId = Expr();
    d.style = kDefaultDialogStyle;
    for (;;) {
      const Token& t = Peek();
      if (IsBegin(t)) break;
      if (CommonOption()) continue;
      const std::string word = t.kind == Tok::Ident ? Upper(t.text) : "";
      Next();
      if (word == "STYLE") {
        d.style = Style(0);
      } else if (word == "EXSTYLE") {
        d.exStyle = Style(0);
      } else if (word == "CAPTION") {
        d.caption = ExpectString("a caption");
        d.style |= kCaption;
      } else if (word == "FONT") {
        d.fontSize = static_cast<WORD>(Expr());
        OptionalComma();
        d.fontFace = ExpectString("a font name");
        if (AcceptComma()) {
          d.fontWeight = static_cast<WORD>(Expr());
          if (AcceptComma()) {
            d.fontItalic = Expr() != 0;
            if (AcceptComma()) d.fontCharset = static_cast<BYTE>(Expr());
          }
        }
      } else if (word == "MENU") {
        d.menu = Name();
      } else if (word == "CLASS") {
        if (Peek().kind == Tok::String) {
          d.className = Next().wide;
        } else {
          const Token c = Peek();
          const DWORD atom = Expr();
          const char16_t* cls = ClassFromAtom(atom);
          if (!cls) Fail(c, "unknown class " + std::to_string(atom));
          d.className = cls;
        }
      } else {
        Fail(t, "unknown dialog statement '" + Describe(t) + "'");
      }
    }
    // The caption and the font switch their style bits on whatever STYLE said, as the original compiler does.
    if (!d.caption.empty()) d.style |= kCaption;
    if (d.fontSize != 0 || !d.fontFace.empty()) d.style |= kSetFont;
    ExpectBegin();
    while (MoreItems("DIALOG")) d.controls.push_back(Control(extended));
    r_.table.dialogs.push_back(std::move(d));
  }

  // The text of a control: a string, or (ICON statements, icon statics) a resource id or name.
  void ControlText(DialogControl& c, bool iconStatement) {
    const Token& t = Peek();
    if (t.kind == Tok::String && !iconStatement) {
      c.text = Next().wide;
      return;
    }
    c.textIsResource = true;
    c.textResource = Name();
  }

  DialogControl Control(bool extended) {
    const Token kw = Next();
    const std::string word = kw.kind == Tok::Ident ? Upper(kw.text) : "";
    DialogControl c;
    if (word == "CONTROL") {
      if (Peek().kind == Tok::String) {
        c.text = Next().wide;
      } else {
        ControlText(c, false);
      }
      OptionalComma();
      c.id = static_cast<INT>(Expr());
      OptionalComma();
      const Token cls = Peek();
      if (cls.kind == Tok::String) {
        c.className = Next().wide;
      } else if (cls.kind == Tok::Ident && !StartsExpr(cls)) {
        c.className = text::Utf8ToUtf16(Upper(Next().text));
      } else {
        const char16_t* name = ClassFromAtom(Expr());
        if (!name) Fail(cls, "unknown control class");
        c.className = name;
      }
      OptionalComma();
      c.style = Style(kChildVisible);
      OptionalComma();
      Rect(c);
      Trailing(c, extended, false);
      return c;
    }
    const auto* kind = std::find_if(std::begin(kControls), std::end(kControls),
                                    [&](const ControlKind& k) { return word == k.keyword; });
    if (kind == std::end(kControls)) Fail(kw, "unknown control statement '" + Describe(kw) + "'");
    c.className = kind->className;
    const bool icon = word == "ICON";
    if (kind->hasText) {
      ControlText(c, icon);
      OptionalComma();
    }
    c.id = static_cast<INT>(Expr());
    OptionalComma();
    c.x = Coord();
    OptionalComma();
    c.y = Coord();
    c.style = kChildVisible | kind->defaultStyle;
    if (icon) {
      // ICON text, id, x, y [, cx, cy [, style [, exstyle]]]: the size follows the icon.
      if (AcceptComma()) {
        c.cx = Coord();
        OptionalComma();
        c.cy = Coord();
        Trailing(c, extended, true);
      }
      return c;
    }
    OptionalComma();
    c.cx = Coord();
    OptionalComma();
    c.cy = Coord();
    Trailing(c, extended, true);
    return c;
  }

  void Rect(DialogControl& c) {
    c.x = Coord();
    OptionalComma();
    c.y = Coord();
    OptionalComma();
    c.cx = Coord();
    OptionalComma();
    c.cy = Coord();
  }

  // [, style] [, exstyle] [, helpId] after the rectangle.
  void Trailing(DialogControl& c, bool extended, bool withStyle) {
    if (withStyle) {
      if (!AcceptComma()) return;
      c.style = Style(c.style);
    }
    if (!AcceptComma()) return;
    c.exStyle = Style(0);
    if (extended && AcceptComma()) c.helpId = Expr();
  }

  void MenuStatement(const ResId& name, bool extended, const Token& at) {
    CheckUnique(r_.table.menus, name, at, "menu");
    Menu m;
    m.id = name;
    m.extended = extended;
    ResourceHeader();
    MenuItems(m.items, extended, 0);
    r_.table.menus.push_back(std::move(m));
  }

  void MenuItems(std::vector<MenuItem>& items, bool extended, int depth) {
    if (depth > 16) Fail(Peek(), "menus nested too deeply");
    for (;;) {
      const Token t = Next();
      if (IsEnd(t)) return;
      const std::string word = t.kind == Tok::Ident ? Upper(t.text) : "";
      if (word != "MENUITEM" && word != "POPUP")
        Fail(t, "expected MENUITEM, POPUP or END, found '" + Describe(t) + "'");
      MenuItem item;
      if (word == "MENUITEM" && IsWord(Peek(), "SEPARATOR")) {
        Next();
        item.flags = kMenuSeparator;
        items.push_back(std::move(item));
        continue;
      }
      item.text = ExpectString("a menu text");
      const bool popup = word == "POPUP";
      if (extended) {
        // MENUEX: "text" [, id [, type [, state [, helpId]]]] with the numbers as written.
        if (AcceptComma()) {
          item.id = Expr();
          if (AcceptComma()) {
            item.flags |= Expr();
            if (AcceptComma()) {
              item.flags |= Expr();
              if (popup && AcceptComma()) item.helpId = Expr();
            }
          }
        }
      } else {
        if (!popup) {
          OptionalComma();
          item.id = Expr();
        }
        MenuOptions(item);
      }
      if (popup) {
        item.flags |= kMenuPopup;
        ExpectBegin();
        MenuItems(item.children, extended, depth + 1);
      }
      items.push_back(std::move(item));
    }
  }

  void MenuOptions(MenuItem& item) {
    static const std::map<std::string, DWORD> kOptions = {{"GRAYED", kMenuGrayed},   {"INACTIVE", kMenuDisabled},
                                                          {"CHECKED", kMenuChecked}, {"MENUBARBREAK", kMenuBarBreak},
                                                          {"MENUBREAK", kMenuBreak}, {"HELP", kMenuHelp}};
    for (;;) {
      std::size_t ahead = IsPunct(Peek(), ",") ? 1 : 0;
      const Token& t = Peek(ahead);
      const auto it = t.kind == Tok::Ident ? kOptions.find(Upper(t.text)) : kOptions.end();
      if (it == kOptions.end()) {
        if (ahead) Fail(t, "unknown menu option '" + Describe(t) + "'");
        return;
      }
      p_ += ahead + 1;
      item.flags |= it->second;
    }
  }

  void Accelerators(const ResId& name, const Token& at) {
    CheckUnique(r_.table.accelerators, name, at, "accelerator table");
    AcceleratorTable table;
    table.id = name;
    ResourceHeader();
    while (MoreItems("ACCELERATORS")) {
      const Token ev = Peek();
      Accelerator a;
      std::u16string keyText;
      DWORD key = 0;
      if (ev.kind == Tok::String) {
        keyText = Next().wide;
      } else {
        key = Expr();
      }
      OptionalComma();
      const DWORD cmd = Expr();
      if (cmd > 0xFFFF) Fail(ev, "command id larger than 65535");
      a.command = static_cast<WORD>(cmd);
      bool ascii = false;
      static const std::map<std::string, BYTE> kFlags = {{"VIRTKEY", kAccelVirtKey}, {"NOINVERT", kAccelNoInvert},
                                                         {"SHIFT", kAccelShift},     {"CONTROL", kAccelControl},
                                                         {"ALT", kAccelAlt},         {"ASCII", 0}};
      while (IsPunct(Peek(), ",")) {
        Next();
        const Token f = Next();
        const auto it = f.kind == Tok::Ident ? kFlags.find(Upper(f.text)) : kFlags.end();
        if (it == kFlags.end()) Fail(f, "unknown accelerator option '" + Describe(f) + "'");
        if (Upper(f.text) == "ASCII") ascii = true;
        a.flags |= it->second;
      }
      if (ascii && (a.flags & kAccelVirtKey)) Fail(ev, "accelerator is both ASCII and VIRTKEY");
      if (ev.kind == Tok::String) {
        if (keyText.size() == 2 && keyText[0] == u'^') {
          const char16_t c = keyText[1] >= u'a' && keyText[1] <= u'z' ? keyText[1] - 32 : keyText[1];
          if (c < u'@' || c > u'_') Fail(ev, "invalid control character in accelerator");
          key = c - u'@';  // "^C" is character 3
        } else if (keyText.size() == 1) {
          key = keyText[0];
          if ((a.flags & kAccelVirtKey) && key >= u'a' && key <= u'z') key -= 32;
        } else {
          Fail(ev, "accelerator key must be one character or ^X");
        }
      }
      if (key > 0xFFFF) Fail(ev, "accelerator key out of range");
      a.key = static_cast<WORD>(key);
      table.entries.push_back(a);
    }
    r_.table.accelerators.push_back(std::move(table));
  }

  void VersionInfoStatement(const Token& at) {
    if (haveVersion_) Fail(at, "VERSIONINFO is defined twice");
    haveVersion_ = true;
    version::VersionInfo v;
    for (;;) {
      const Token t = Peek();
      if (IsBegin(t)) break;
      const std::string word = t.kind == Tok::Ident ? Upper(t.text) : "";
      Next();
      if (word == "FILEVERSION" || word == "PRODUCTVERSION") {
        WORD* parts = word == "FILEVERSION" ? v.fileVersion : v.productVersion;
        for (int i = 0; i < 4; ++i) {
          if (i > 0 && !AcceptComma()) break;
          const DWORD n = Expr();
          if (n > 0xFFFF) Fail(t, "version number larger than 65535");
          parts[i] = static_cast<WORD>(n);
        }
      } else if (word == "FILEFLAGSMASK") {
        v.fileFlagsMask = Expr();
      } else if (word == "FILEFLAGS") {
        v.fileFlags = Expr();
      } else if (word == "FILEOS") {
        v.fileOS = Expr();
      } else if (word == "FILETYPE") {
        v.fileType = Expr();
      } else if (word == "FILESUBTYPE") {
        v.fileSubtype = Expr();
      } else {
        Fail(t, "unknown VERSIONINFO statement '" + Describe(t) + "'");
      }
    }
    ExpectBegin();
    while (!IsEnd(Peek())) {
      const Token b = Next();
      if (!IsWord(b, "BLOCK")) Fail(b, "expected BLOCK, found '" + Describe(b) + "'");
      const std::u16string block = ExpectString("a block name");
      ExpectBegin();
      if (block == u"StringFileInfo") {
        while (!IsEnd(Peek())) {
          const Token tb = Next();
          if (!IsWord(tb, "BLOCK")) Fail(tb, "expected BLOCK, found '" + Describe(tb) + "'");
          version::VersionInfo::StringTable table;
          table.key = ExpectString("a language block name");
          ExpectBegin();
          while (!IsEnd(Peek())) {
            const Token val = Next();
            if (!IsWord(val, "VALUE")) Fail(val, "expected VALUE, found '" + Describe(val) + "'");
            std::u16string key = ExpectString("a value name");
            OptionalComma();
            std::u16string text = ExpectString("a value text");
            // Scripts often end version texts with an explicit "\0"; the block adds its own.
            while (!text.empty() && text.back() == 0) text.pop_back();
            table.values.emplace_back(std::move(key), std::move(text));
          }
          Next();
          v.stringTables.push_back(std::move(table));
        }
      } else if (block == u"VarFileInfo") {
        while (!IsEnd(Peek())) {
          const Token val = Next();
          if (!IsWord(val, "VALUE")) Fail(val, "expected VALUE, found '" + Describe(val) + "'");
          if (ExpectString("a value name") != u"Translation") Fail(val, "VarFileInfo holds only \"Translation\"");
          while (AcceptComma()) {
            const DWORD lang = Expr();
            OptionalComma();
            const DWORD cp = Expr();
            v.translations.emplace_back(static_cast<WORD>(lang), static_cast<WORD>(cp));
          }
        }
      } else {
        Fail(b, "unknown version block \"" + text::Utf16ToUtf8(block) + "\"");
      }
      Next();
    }
    Next();
    r_.table.versionBlock = version::BuildVersionBlock(v);
    if (r_.table.versionBlock.size() > 0xFFFF) Fail(at, "version record larger than 64 KiB");
  }

  std::vector<Token> t_;
  std::size_t p_ = 0;
  const std::vector<std::string>& files_;
  const Preprocessor& pp_;
  CompileResult& r_;
  DWORD notMask_ = 0;
  bool haveLanguage_ = false;
  bool haveVersion_ = false;
};

void AppendBytesLiteral(std::string& out, const BYTE* data, std::size_t size) {
  static const char* kDigits = "01234567";
  out += "\"";
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0 && i % 40 == 0) out += "\"\n    \"";
    const BYTE b = data[i];
    out += '\\';
    out += kDigits[(b >> 6) & 7];
    out += kDigits[(b >> 3) & 7];
    out += kDigits[b & 7];
  }
  out += "\"";
}

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

}  // namespace

CompileResult CompileScript(const std::string& scriptPath, const std::vector<std::string>& includeDirs) {
  CompileResult result;
  std::vector<std::string> files;
  Preprocessor pp(files, includeDirs);
  try {
    std::vector<Token> tokens = pp.Run(scriptPath);
    Parser parser(std::move(tokens), files, pp, result);
    parser.Run();
    result.ok = true;
  } catch (const CompileError& e) {
    const std::string file = e.file >= 0 && static_cast<std::size_t>(e.file) < files.size()
                                 ? files[static_cast<std::size_t>(e.file)]
                                 : scriptPath;
    result.error = file + ":" + std::to_string(e.line) + ": " + e.message;
    result.ok = false;
  }
  result.inputs.insert(result.inputs.begin(), files.begin(), files.end());
  return result;
}

std::string GenerateModuleSource(const ResourceTable& table, const std::string& moduleName, bool isProgram) {
  ResourceTable embedded = table;
  embedded.versionBlock.clear();  // the version block lives in its own section, read from there
  const std::vector<BYTE> encoded = EncodeTable(embedded);
  std::string out;
  out += "// Generated by korvel_rc: the resources of " + moduleName + ". Do not edit.\n";
  out += "#include \"platform/resources/resources.h\"\n\nnamespace {\n\n";
  // The table lives in its own section, behind its length (eight bytes, little-endian), where readers of
  // the binary file find it without loading the module.
  std::vector<BYTE> section(8);
  for (int i = 0; i < 8; ++i) section[static_cast<std::size_t>(i)] = static_cast<BYTE>(encoded.size() >> (8 * i));
  section.insert(section.end(), encoded.begin(), encoded.end());
  out += "alignas(8) __attribute__((section(\"" + std::string(kResourceSectionName) +
         "\"), used)) const BYTE kSection[] =\n    ";
  AppendBytesLiteral(out, section.data(), section.size());
  out += ";\n\n";
  if (!table.versionBlock.empty()) {
    out += "// The version record, where readers of the binary file find it.\n";
    out += "alignas(4) __attribute__((section(\".korvel_version\"), used)) const BYTE kVersion[] =\n    ";
    AppendBytesLiteral(out, table.versionBlock.data(), table.versionBlock.size());
    out += ";\n";
    out += "constexpr std::size_t kVersionSize = sizeof(kVersion) - 1;\n\n";
  } else {
    out += "constexpr const BYTE* kVersion = nullptr;\nconstexpr std::size_t kVersionSize = 0;\n\n";
  }
  // Constant-initialised, so ThisModule() works even from other static initialisers of the module.
  out +=
      "constinit const korvel::resources::ModuleImage kImage{kSection + 8, sizeof(kSection) - 9, kVersion,\n"
      "                                                     kVersionSize,\n"
      "                                                     " +
      CString(moduleName) + "};\n\n";
  if (isProgram) {
    out += "// The program's own resources answer when no module guard is active.\n";
    out +=
        "__attribute__((constructor)) void RegisterProgramModule() {\n"
        "  korvel::resources::SetProcessModule(korvel::resources::ThisModule());\n}\n\n";
  }
  out += "}  // namespace\n\n";
  out +=
      "HINSTANCE korvel::resources::ThisModule() {\n"
      "  static const HINSTANCE handle = korvel::resources::RegisterModule(&kImage);\n"
      "  return handle;\n}\n";
  return out;
}

}  // namespace korvel::resources
