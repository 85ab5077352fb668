// A test that hangs is ended by ctest's time-out with nothing to show where it stood. The hang report
// watches each test: one that is still running after KORVEL_HANG_REPORT_SECONDS (100 by default, 0 switches
// it off) has the stacks of all the process's threads written to standard error by gdb, while the hang is
// still there to see. The wait is real time on purpose: it stands beside ctest's own real-time limit.
#pragma once

#include <gtest/gtest.h>

namespace korvel::testing {

// Appends the hang report to the test program's listeners.
void InstallHangReport();

}  // namespace korvel::testing
