#pragma once
// The drive plant (testing/drive_plant) as the controller of the peer program: its side file,
// "<simulation file>.behaviour", chooses it with a first line "plant" and holds, one line each:
//   set <index> <sub> <value>   an object's value at the start, the plant's or the simulation file's
//                               (numbers as C literals)
//   hall-wiring <a> <b> <c>     the Hall sensor each of the three inputs carries (0..2); read again whenever
//                               the file changes, as a user rewires the motor while the program runs
// Requests for the objects the plant models (the diagnostics objects, the disable bit and the modes) are
// the plant's; every other request is the simulated objects' of the simulation file. Every object write
// the program takes is appended to "<simulation file>.writes" ("index/sub=value", hexadecimal).
#include <signal.h>

#include "simulator/core/CommandLine.h"

namespace korvel::testing {

// Serves the plant on the pipe until SIGTERM; 3 when the side file or the simulation file cannot be used.
int ServePlantBehaviour(const korvel::simulator::SimulatorArguments& arguments, const sigset_t& signals);
// Whether the side file chooses the plant.
bool ChoosesPlant(const std::string& sideFile);

}  // namespace korvel::testing
