#pragma once
// The resource script compiler: parses a module's resource script (a subset of the RC language) into the
// structured table, and writes the generated C++ source that embeds it into the module. Used at build time
// by the host tool korvel_rc and by tests; modules do not link it.
#include <string>
#include <vector>

#include "platform/resources/resources.h"

namespace korvel::resources {

struct CompileResult {
  bool ok = false;
  std::string error;                // "file:line: message" when !ok
  ResourceTable table;              // with file resources read and the version block built
  std::vector<std::string> inputs;  // every file read: the script, its includes, referenced files
};

// Parses the script; file names and quoted #includes resolve relative to the including file, then
// against `includeDirs`. A missing referenced file, an unknown statement, an undefined symbol or a syntax
// error fails with file:line. Headers of the original platform's SDK (windows.h, afxres.h, ...) may be
// included and are skipped when absent, because their symbols are built in (symbols.h).
CompileResult CompileScript(const std::string& scriptPath, const std::vector<std::string>& includeDirs = {});

// The generated source of a module: its encoded table, its version block in the ".korvel_version"
// section, ThisModule(), and for a program the registration as the process module.
std::string GenerateModuleSource(const ResourceTable& table, const std::string& moduleName, bool isProgram);

}  // namespace korvel::resources
