#pragma once
// Shared pieces of the driver handle tests.
#include <filesystem>
#include <fstream>

#include "testing/support/IsolatedTest.h"
#include "testing/support/text/WideText.h"

namespace korvel::comm::testing {

using korvel::testing::IsolatedEnvironment;
using korvel::testing::Narrow;
using korvel::testing::TempFolder;
using korvel::testing::Wide;

}  // namespace korvel::comm::testing
