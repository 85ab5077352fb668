/*
 * Finds the simulator's socket by scanning the runtime folder, then runs the Python client on it
 * as a child process. The child's output becomes the returned lines, and its failures become
 * non-fatal expectations, so the caller still gets the lines.
 */
#include "testing/pipe_reader/PipeReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "testing/support/ChildProcess.h"

namespace korvel::testing {

std::string SimulatorPipeName() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr && *runtime != '\0'
                                 ? std::string(runtime) + "/korvel/pipe"
                                 : "/tmp/korvel-" + std::to_string(::geteuid()) + "/pipe";
  std::error_code error;
  // With the error_code overload a folder that can't be opened gives an empty range, so the result
  // is an empty name and not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_socket()) return entry.path().filename().string();
  }
  return {};
}

std::vector<std::string> PipeReader(std::vector<std::string> arguments, PipeExit exit) {
  arguments.insert(arguments.begin(), {PYTHON, PIPE_READER, SimulatorPipeName()});
  const ChildResult result = RunChild(arguments);
  EXPECT_EQ(result.errors, "");
  if (exit == PipeExit::Success) {
    EXPECT_EQ(result.exitCode, 0) << result.output;
  }
  std::vector<std::string> lines;
  std::istringstream output(result.output);
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  return lines;
}

}  // namespace korvel::testing
