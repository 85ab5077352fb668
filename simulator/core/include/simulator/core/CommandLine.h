#pragma once
// The simulator's command line: "-pn:" the pipe to serve, "-cf:" the simulation file. Each switch may
// start with '-' or '/', its letters in any case; given twice, the later one wins.
#include <string>
#include <string_view>
#include <vector>

namespace korvel::simulator {

struct SimulatorArguments {
  std::string pipePath;        // as given, e.g. "\\.\pipe\IPC1"
  std::string simulationFile;  // as given
};

SimulatorArguments ParseSimulatorArguments(const std::vector<std::string>& arguments);

// True for "\\.\pipe\" (any letter case of "pipe") followed by a plain name: letters, digits, '-', '_'
// and '.', without "..". The pipe is created under that name in the user's own pipe folder, so anything
// that could reach another path is refused.
bool IsPlainPipePath(std::string_view pipePath);

}  // namespace korvel::simulator
