#pragma once
// A fixture that gives each test a private temporary folder and moves this process's registry and runtime
// folder (pipes, locks) into it, so the cases of one program start from empty state.
#include <gtest/gtest.h>

#include <string>

#include "testing/support/TempFolder.h"

namespace korvel::testing {

class IsolatedEnvironment : public ::testing::Test {
 protected:
  void SetUp() override;

  TempFolder temp_;
};

}  // namespace korvel::testing
