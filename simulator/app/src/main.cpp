// The simulator program: one controller played on a named pipe, started by the named-pipe driver as
//   VantraSimulator -pn:\\.\pipe\NAME -cf:<simulation file>
#include "simulator/app/SimulatorDialog.h"

int main(int argc, char** argv) { return korvel::simulator::RunSimulatorProgram(argc, argv); }
