#pragma once
// Shared pieces of the driver handle tests.
#include "testing/support/IsolatedTest.h"

namespace korvel::comm::testing {

using korvel::testing::IsolatedEnvironment;
using korvel::testing::Narrow;
using korvel::testing::TempFolder;
using korvel::testing::Wide;

}  // namespace korvel::comm::testing
