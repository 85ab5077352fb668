// The fake CAN providers come first on the driver search path of every test process (the shared test
// main gives each process its own registry and runtime folder). Set at static initialisation, before any
// test or the driver loader reads the environment.
#include <cstdlib>

namespace {

[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_CAN_DIR, 1);

}  // namespace
