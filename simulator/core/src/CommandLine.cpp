#include "simulator/core/CommandLine.h"

namespace korvel::simulator {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

SimulatorArguments ParseSimulatorArguments(const std::vector<std::string>& arguments) {
  SimulatorArguments result;
  for (const std::string& argument : arguments) {
    if (argument.size() < 4 || (argument[0] != '-' && argument[0] != '/')) continue;
    const std::string_view body = std::string_view(argument).substr(1);
    if (StartsWithNoCase(body, "pn:")) result.pipePath = argument.substr(4);
    if (StartsWithNoCase(body, "cf:")) result.simulationFile = argument.substr(4);
  }
  return result;
}

bool IsPlainPipePath(std::string_view pipePath) {
  constexpr std::string_view kPrefix = "\\\\.\\pipe\\";
  if (!StartsWithNoCase(pipePath, kPrefix)) return false;
  const std::string_view name = pipePath.substr(kPrefix.size());
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

}  // namespace korvel::simulator
