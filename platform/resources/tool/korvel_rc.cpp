// korvel_rc: the build-time resource compiler.
//
//   korvel_rc --output <module_resources.cpp> [--name <target>] [--program] [--depfile <file>] [-I <dir>]...
//             <script.rc>
//       parses the script, checks every referenced file, and writes the module's generated source.
//   korvel_rc --pack <file> [-I <dir>]... <script.rc>
//       writes a language pack (the binary table) from a translated script.
//
// Exit status 0 on success; 1 with "file:line: message" on standard error for a script that does not
// compile; 2 for a usage error or an output that cannot be written. Outputs are written to a temporary
// name and renamed, so an interrupted build never leaves half a file behind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources/compiler.h"

namespace {

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)) || !out.flush()) {
      std::fprintf(stderr, "korvel_rc: cannot write %s\n", temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::fprintf(stderr, "korvel_rc: cannot rename %s to %s: %s\n", temp.c_str(), path.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

// Make-style dependency line as Ninja reads it: spaces and '#' and '$' escaped.
std::string DepEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: korvel_rc --output <file.cpp> [--name <target>] [--program] [--depfile <file>] [-I <dir>]... "
               "<script.rc>\n       korvel_rc --pack <file> [-I <dir>]... <script.rc>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, pack, name = "module", depfile, script;
  bool program = false;
  std::vector<std::string> includeDirs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string dir;
    if (arg == "--output") {
      if (!value(output)) return Usage();
    } else if (arg == "--pack") {
      if (!value(pack)) return Usage();
    } else if (arg == "--name") {
      if (!value(name)) return Usage();
    } else if (arg == "--depfile") {
      if (!value(depfile)) return Usage();
    } else if (arg == "--program") {
      program = true;
    } else if (arg == "-I") {
      if (!value(dir)) return Usage();
      includeDirs.push_back(dir);
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty() == pack.empty()) return Usage();

  const korvel::resources::CompileResult result = korvel::resources::CompileScript(script, includeDirs);
  if (!result.ok) {
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return 1;
  }
  if (!pack.empty()) {
    const std::vector<BYTE> bytes = korvel::resources::EncodeTable(result.table);
    return WriteFile(pack, bytes.data(), bytes.size()) ? 0 : 2;
  }
  const std::string source = korvel::resources::GenerateModuleSource(result.table, name, program);
  if (!WriteFile(output, source.data(), source.size())) return 2;
  if (!depfile.empty()) {
    std::string deps = DepEscape(output) + ":";
    for (const std::string& input : result.inputs)
      deps += " \\\n  " + DepEscape(std::filesystem::absolute(input).string());
    deps += "\n";
    if (!WriteFile(depfile, deps.data(), deps.size())) return 2;
  }
  return 0;
}
