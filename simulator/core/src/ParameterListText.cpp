#include "simulator/core/ParameterListText.h"

#include <algorithm>

namespace korvel::simulator {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameChar(char c) { return !IsSpace(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '?' && c != '!'; }

std::string Escaped(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (char c : value) {
    if (c == '&') {
      text += "&amp;";
    } else if (c == '<') {
      text += "&lt;";
    } else if (c == '>') {
      text += "&gt;";
    } else {
      text += c;
    }
  }
  return text;
}

// Moves `at` behind the next `end`; false when the text ends first.
bool SkipPast(std::string_view text, std::size_t& at, std::string_view end) {
  const std::size_t found = text.find(end, at);
  if (found == kNone) return false;
  at = found + end.size();
  return true;
}

// Moves `at` behind the '>' that closes a declaration such as a document type: brackets nest, quoted
// texts are skipped whole.
bool SkipDeclaration(std::string_view text, std::size_t& at) {
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"' || c == '\'') {
      const std::size_t close = text.find(c, at + 1);
      if (close == kNone) return false;
      at = close;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      ++at;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CParameterListText::Parse(std::string_view text) {
  m_Text = text;
  m_Elements.clear();
  m_Parameters.clear();
  m_Edits.clear();
  m_Set.clear();

  std::vector<std::size_t> open;  // the elements whose end tag has not come yet
  std::size_t root = kNone;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != kNone) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      at += 4;
      if (!SkipPast(text, at, "-->")) return false;
    } else if (rest.starts_with("<?")) {
      at += 2;
      if (!SkipPast(text, at, "?>")) return false;
    } else if (rest.starts_with("<![CDATA[")) {
      if (open.empty()) return false;
      at += 9;
      if (!SkipPast(text, at, "]]>")) return false;
    } else if (rest.starts_with("<!")) {
      at += 2;
      if (!open.empty() || !SkipDeclaration(text, at)) return false;
    } else if (rest.starts_with("</")) {
      std::size_t p = at + 2;
      const std::size_t nameStart = p;
      while (p < text.size() && IsNameChar(text[p])) ++p;
      const std::string_view name = text.substr(nameStart, p - nameStart);
      while (p < text.size() && IsSpace(text[p])) ++p;
      if (open.empty() || p == text.size() || text[p] != '>' || m_Elements[open.back()].name != name) return false;
      m_Elements[open.back()].end = p + 1;
      open.pop_back();
      at = p + 1;
    } else {
      std::size_t p = at + 1;
      const std::size_t nameStart = p;
      while (p < text.size() && IsNameChar(text[p])) ++p;
      if (p == nameStart) return false;
      Element element;
      element.start = at;
      element.name = text.substr(nameStart, p - nameStart);
      bool closesItself = false;
      for (;;) {
        while (p < text.size() && IsSpace(text[p])) ++p;
        if (p == text.size()) return false;
        if (text[p] == '>') break;
        if (text.substr(p).starts_with("/>")) {
          closesItself = true;
          ++p;
          break;
        }
        // An attribute: its name, '=', and its value in either kind of quotes.
        const std::size_t attributeName = p;
        while (p < text.size() && IsNameChar(text[p])) ++p;
        if (p == attributeName) return false;
        while (p < text.size() && IsSpace(text[p])) ++p;
        if (p == text.size() || text[p] != '=') return false;
        ++p;
        while (p < text.size() && IsSpace(text[p])) ++p;
        if (p == text.size() || (text[p] != '"' && text[p] != '\'')) return false;
        const std::size_t close = text.find(text[p], p + 1);
        if (close == kNone) return false;
        p = close + 1;
      }
      const std::size_t index = m_Elements.size();
      if (open.empty()) {
        if (root == kNone) root = index;
      } else {
        m_Elements[open.back()].children.push_back(index);
      }
      if (closesItself) element.end = p + 1;
      m_Elements.push_back(std::move(element));
      if (!closesItself) open.push_back(index);
      at = p + 1;
    }
  }
  if (!open.empty() || root == kNone) return false;

  std::size_t list = root;
  for (std::string_view step : {"Profile", "ProfileBody", "ApplicationProcess", "parameterList"}) {
    list = FirstChild(list, step);
    if (list == kNone) return false;
  }
  for (std::size_t child : m_Elements[list].children) {
    if (m_Elements[child].name == "parameter") m_Parameters.push_back(child);
  }
  m_Set.assign(m_Parameters.size(), false);
  return true;
}

std::size_t CParameterListText::FirstChild(std::size_t parent, std::string_view name) const {
  for (std::size_t child : m_Elements[parent].children) {
    if (m_Elements[child].name == name) return child;
  }
  return kNone;
}

std::string CParameterListText::LineLead(std::size_t element) const {
  std::size_t from = m_Elements[element].start;
  while (from > 0 && (m_Text[from - 1] == ' ' || m_Text[from - 1] == '\t')) --from;
  if (from == 0 || m_Text[from - 1] != '\n') return {};
  const bool crlf = from >= 2 && m_Text[from - 2] == '\r';
  return std::string(crlf ? "\r\n" : "\n") + std::string(m_Text.substr(from, m_Elements[element].start - from));
}

bool CParameterListText::SetActualValue(std::size_t ordinal, std::string_view value, bool base64) {
  if (ordinal >= m_Parameters.size() || m_Set[ordinal]) return false;
  m_Set[ordinal] = true;
  const std::size_t parameter = m_Parameters[ordinal];
  std::string element = base64 ? "<actualValue encoding=\"base64\">" : "<actualValue>";
  element += Escaped(value);
  element += "</actualValue>";
  if (const std::size_t actual = FirstChild(parameter, "actualValue"); actual != kNone) {
    m_Edits.push_back({m_Elements[actual].start, m_Elements[actual].end - m_Elements[actual].start, element});
    return true;
  }
  std::size_t anchor = FirstChild(parameter, "defaultValue");
  if (anchor == kNone && !m_Elements[parameter].children.empty()) anchor = m_Elements[parameter].children.back();
  if (anchor == kNone) return false;  // no parameter the reader takes: it has an "index" child at least
  m_Edits.push_back({m_Elements[anchor].end, 0, LineLead(anchor) + element});
  return true;
}

std::string CParameterListText::Result() const {
  std::vector<const Edit*> edits;
  for (const Edit& edit : m_Edits) edits.push_back(&edit);
  std::sort(edits.begin(), edits.end(), [](const Edit* a, const Edit* b) { return a->at < b->at; });
  std::string result;
  result.reserve(m_Text.size() + 64 * edits.size());
  std::size_t copied = 0;
  for (const Edit* edit : edits) {
    result.append(m_Text.substr(copied, edit->at - copied));
    result += edit->text;
    copied = edit->at + edit->length;
  }
  result.append(m_Text.substr(copied));
  return result;
}

}  // namespace korvel::simulator
