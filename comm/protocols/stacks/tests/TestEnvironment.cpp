// The fake FTDI and CAN providers come first on the driver search path of every test process, and the
// named-pipe port starts the fake simulator (the shared test main gives each process its own registry and
// runtime folder). Set at static initialisation, before any test or the driver loader reads the
// environment.
#include <cstdlib>

namespace {

[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR ":" FAKE_CAN_DIR, 1);
[[maybe_unused]] const int kSimulatorSet = ::setenv("KORVEL_SIMULATOR_PROGRAM", FAKE_SIMULATOR, 1);

}  // namespace
