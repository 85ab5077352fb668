#pragma once
// Helpers of the resource tests over the shared test support: a private temporary folder and running the
// resource compiler.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace korvel::resources::test {

// A temporary folder whose files are named by Path(name).
class TempDir : public korvel::testing::TempFolder {
 public:
  std::string Path(const std::string& name) const { return File(name); }
};

inline std::string ReadAll(const std::string& path) { return korvel::testing::ReadFile(path); }

struct RunResult {
  int exitCode = -1;
  std::string stderrText;
};

// Runs a program with an argument vector (no shell); standard error is collected.
inline RunResult Run(const std::vector<std::string>& args, const TempDir&) {
  const korvel::testing::ChildResult child = korvel::testing::RunChild(args);
  return {child.exitCode, child.errors};
}

}  // namespace korvel::resources::test
