// Writes the firmware package of the simulated controller: the reference device description the simulation
// file is made from, under the version words the simulator reports. Usage: <program> <package path>.
#include <cstdio>

#include "testing/firmware_package/FirmwarePackage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <package path>\n", argc > 0 ? argv[0] : "simulator_firmware_package");
    return 2;
  }
  if (!korvel::testing::WriteFirmwarePackage(argv[1], korvel::testing::FirmwarePackageVariant::SimulationIdentity)) {
    std::fprintf(stderr, "cannot write the package %s\n", argv[1]);
    return 1;
  }
  return 0;
}
