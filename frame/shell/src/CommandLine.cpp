#include "frame/shell/CommandLine.h"

#include <cwctype>

namespace {

constexpr char16_t kCleanupSwitch[] = u"-cleanup";
constexpr char16_t kShowGuiSwitch[] = u"-showGui";

bool IsBlank(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

}  // namespace

bool CCommandLine::Process(bool* endProgram) {
  if (m_CommandLine.empty()) {
    if (endProgram != nullptr) *endProgram = false;
    return false;
  }
  if (m_pOwner != nullptr) m_pOwner->HideMainWindow();
  const bool cleanedUp = HandleCleanup();
  HandleShowGui(endProgram);
  return cleanedUp;
}

bool CCommandLine::FindSwitch(const std::u16string& switchText, std::u16string* argument) const {
  if (switchText.empty()) return false;
  const std::size_t at = m_CommandLine.find(switchText);
  if (at == std::u16string::npos) return false;
  const std::size_t begin = at + switchText.size();
  std::size_t end = m_CommandLine.find(u'-', at + 1);
  if (end == std::u16string::npos) end = m_CommandLine.size();
  std::u16string text = end > begin ? m_CommandLine.substr(begin, end - begin) : std::u16string();
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  text.erase(0, first);
  for (char16_t bracket : {u'[', u']'}) {
    if (const std::size_t pos = text.find(bracket); pos != std::u16string::npos) text.erase(pos, 1);
  }
  if (argument != nullptr) *argument = text;
  return true;
}

bool CCommandLine::HandleCleanup() {
  std::u16string argument;
  if (m_pOwner == nullptr || !FindSwitch(kCleanupSwitch, &argument)) return false;
  return m_pOwner->CleanUp(argument);
}

bool CCommandLine::HandleShowGui(bool* endProgram) const {
  if (endProgram == nullptr) return false;
  *endProgram = !FindSwitch(kShowGuiSwitch, nullptr);
  return true;
}
